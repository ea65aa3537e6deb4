// The plot, chart and structure openers and commands, and the saved
// real-time chart windows.
#include "support/ShellFixture.h"

#include "app/ChartCommands.h"
#include "controls/CommandIds.h"
#include "session/RequestSocket.h"
#include "tests/support/Screenshot.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMdiArea>

namespace {

// What a chart folder would register: a frame that records how it was made.
struct Made {
    QString kind, name, caption;
    int slot;
    // The record, folder and flag are taken from the application object while the window is being
    // built, not from the window parameters, so an entry shows what a real chart would have found
    // there at that moment.
    master_record record;
    QString folder;
    int metastock;
};
// Entries are added in the order the windows are made and stay after a window closes, so the size
// counts windows made, not windows open. A test that starts the application twice clears it
// between the runs.
std::vector<Made> g_made;

class CRecordingFrame : public CChildFrameBase {
public:
    void UpdateCommandStates() override {}
    CRecordingFrame(int slot, const PendingWindowParams& params, QMdiArea* area) : CChildFrameBase(slot, params)
    {
        // The application has a single m_masterRecord for all windows, so it must be read here in
        // the constructor: once several charts have been opened it can no longer tell which
        // security each of them was given.
        const CVormlinkApp* app = CVormlinkApp::Instance();
        g_made.push_back({params.kind, params.settingsName, params.caption, slot, app->m_masterRecord,
                          app->m_strMetastockFolder, app->m_bMetastock});
        setWidget(new QLabel(params.kind + u' ' + params.settingsName));
        setWindowTitle(params.caption.isEmpty() ? params.kind : params.caption);
        // The area becomes the Qt parent and so the owner of the frame, which is why the factories
        // can return a plain new that no test deletes.
        area->addSubWindow(this);
        resize(260, 160);
    }
};

// Fixture that has the three chart kinds build recording frames. A test prepares the profile,
// starts the application, runs a command or opener, then checks g_made for what was asked for and
// the profile for what was saved.
class ChartCommands : public CShellFixture {
protected:
    void SetUp() override
    {
        CShellFixture::SetUp();
        g_made.clear();
        // The registrations are not tied to one application object, so a test may destroy the
        // application and start another without registering again.
        for (const char* kind : {kKindPlot, kKindChart, kKindRealTimeChart})
            RegisterWindowFactory(QString::fromLatin1(kind), [](QMdiArea* area, int slot, const PendingWindowParams& params)
                                                                 -> CChildFrameBase* { return new CRecordingFrame(slot, params, area); });
        Prepare([](CProfile& p) { p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("Zoomed"), 0); });
    }
    void TearDown() override
    {
        CShellFixture::TearDown();
        for (const char* kind : {kKindPlot, kKindChart, kKindRealTimeChart})
            RegisterWindowFactory(QString::fromLatin1(kind), {});
        // The MetaStock test's hook captures that test's locals by reference. Emptying it here
        // works even when a failed ASSERT has left the test early.
        SetMetaStockDataDialogHook({});
    }
    // Writes the entries of one saved window. A null caption leaves the Caption entry out
    // altogether. The name is joined to the path as it is, so it must hold no slash; GetChartKey
    // makes the key for names that do.
    void SaveChart(CProfile& p, const QString& name, const char* caption, int zorder)
    {
        const QString key = QStringLiteral("Charts2\\Global\\") + name;
        if (caption)
            p.WriteProfileString(key, QStringLiteral("Caption"), QString::fromLatin1(caption));
        p.WriteProfileInt(key, QStringLiteral("ZOrder"), zorder);
        p.WriteProfileInt(key, QStringLiteral("x0"), 10);
    }
    // Gives "name=caption" for each frame in the order of creation, so comparing the list checks
    // names, captions and order together.
    QStringList MadeNames() const
    {
        QStringList names;
        for (const Made& m : g_made)
            names << m.name + u'=' + m.caption;
        return names;
    }
    // Puts a slot into the ready state by setting its fields directly, with no server involved.
    // With allTrades it also adds an open ALL_TRADES entry, which Plot needs; the slot's list owns
    // the entry, and the entry points at the slot's own m_ALL_TRADES.
    void MakeReady(int slot, bool allTrades)
    {
        CRequestSocket* s = App().GetSlot(slot);
        s->m_bClosed = 0;
        s->m_bLoggedIn = 1;
        s->m_nState = SS_READY;
        if (allTrades)
            s->m_openTables.push_back(std::make_unique<TABLEHANDLE>(0, &s->m_ALL_TRADES, 6, QStringLiteral("ALL_TRADES"),
                                                                    QString(), kNoTableLimit, 0, 0, 0, 0));
    }
};

// Places go by ZOrder, lowest first, so Second (0) opens before First (1), and a count of 1 opens
// Second alone. Nameless also has ZOrder 0, which shows that an entry without a caption does not
// use up one of the counted places.
TEST_F(ChartCommands, SavedChartsReopenInTheirOrderUpToTheCountAndNeedACaption)
{
    struct Case {
        int count;
        QStringList opened;
    };
    // A damaged count opens no more than the windows saved, at once.
    const Case cases[] = {{2, {QStringLiteral("Second=Bonds"), QStringLiteral("First=Shares")}},
                          {1, {QStringLiteral("Second=Bonds")}},
                          {0, {}},
                          {2147483647, {QStringLiteral("Second=Bonds"), QStringLiteral("First=Shares")}},
                          {-2147483647 - 1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        g_made.clear();
        // The whole tree is written again in every round, because a run that ends can leave its
        // own count and places in the profile.
        Prepare([this, &c](CProfile& p) {
            p.WriteProfileInt(QStringLiteral("Charts2\\Global"), QStringLiteral("Charts"), c.count);
            SaveChart(p, QStringLiteral("First"), "Shares", 1);
            SaveChart(p, QStringLiteral("Second"), "Bonds", 0);
            SaveChart(p, QStringLiteral("Nameless"), nullptr, 0);   // no caption: never reopened
            // Saved when it was made, closed before any exit: it has no place.
            p.WriteProfileString(QStringLiteral("Charts2\\Global\\Made"), QStringLiteral("Caption"),
                                 QStringLiteral("Metals"));
        });
        ASSERT_TRUE(Start());
        // Called directly, so the windows exist by the next line. The tests that leave the
        // restoring to the start itself must pump events before they look.
        App().RestoreChartWindows();
        EXPECT_EQ(MadeNames(), c.opened);
        for (const Made& m : g_made) {
            EXPECT_EQ(m.kind, QString::fromLatin1(kKindRealTimeChart));
            EXPECT_EQ(m.slot, -1) << "a real-time chart belongs to no slot";
        }
        if (c.count == 2)
            SaveScreenshot(&Frame(), QStringLiteral("app_restored_charts"));
        m_app->ExitInstance();
        m_app.reset();
    }
}

// Spot is opened first and Futures second, then Spot is activated, so from bottom to top the stack
// is Futures, Spot. The exit saves that as ZOrder 0 and 1, and reopening in rising order puts Spot
// on top again.
TEST_F(ChartCommands, ChartWindowsOpenAtCloseReopenAtTheNextStartInTheirOrder)
{
    // A window saved by an earlier run and closed since.
    Prepare([this](CProfile& p) { SaveChart(p, QStringLiteral("Old"), "Bonds", 0); });
    ASSERT_TRUE(Start());
    PumpEvents();
    // Old has both a caption and a place, yet stays closed because the profile holds no Charts
    // count. The events are pumped first so that a restore waiting in the queue would have run by
    // now.
    EXPECT_TRUE(g_made.empty()) << "no chart windows were counted open";
    for (const char* name : {"Spot", "Futures"}) {
        App().Pending().settingsName = QString::fromLatin1(name);
        App().Pending().caption = QString::fromLatin1(name) + QStringLiteral(" prices");
        App().OpenChartWindow(true);
    }
    // The first one opened is brought to the top.
    CChildFrameBase* spot = Frame().FindChartFrame(QStringLiteral("Spot"));
    ASSERT_NE(spot, nullptr);
    Frame().MdiArea()->setActiveSubWindow(spot);
    Stop();
    auto profile = ReadProfile();
    const QString tree = QStringLiteral("Charts2\\Global");
    EXPECT_EQ(profile->GetProfileInt(tree, QStringLiteral("Charts"), -1), 2);
    // The default of -2 is neither a place nor the -1 of a window without one, so a missing entry
    // fails the check.
    EXPECT_EQ(profile->GetProfileInt(tree + QStringLiteral("\\Futures"), QStringLiteral("ZOrder"), -2), 0);
    EXPECT_EQ(profile->GetProfileInt(tree + QStringLiteral("\\Spot"), QStringLiteral("ZOrder"), -2), 1);
    EXPECT_EQ(profile->GetProfileString(tree + QStringLiteral("\\Spot"), QStringLiteral("Caption")),
              QStringLiteral("Spot prices"));
    // Old went in with ZOrder 0, so the exit has to rewrite the keys of windows that are not open
    // too; otherwise Old would share place 0 with Futures.
    EXPECT_EQ(profile->GetProfileInt(tree + QStringLiteral("\\Old"), QStringLiteral("ZOrder"), -2), -1)
        << "a window that was not open gets no place";
    EXPECT_TRUE(profile->HasEntry(tree + QStringLiteral("\\Spot"), QStringLiteral("WP")));

    // The next start reopens them, the one on top last.
    m_app.reset();
    m_bStopped = false;
    g_made.clear();
    ASSERT_TRUE(Start());
    // Waits for the two expected windows, then pumps once more so that a surplus third would be
    // there for the exact comparison.
    ASSERT_TRUE(PumpUntil([] { return g_made.size() >= 2; }));
    PumpEvents();
    EXPECT_EQ(MadeNames(), (QStringList{QStringLiteral("Futures=Futures prices"), QStringLiteral("Spot=Spot prices")}));
}

// A chart's name may hold "/" and "\\" (and an escape's "%"): saved under a
// key of its own, it is listed and reopened as it was named.
TEST_F(ChartCommands, ChartNamesWithSlashesAreSavedAndRestoredIntact)
{
    // A backslash separates levels of a profile key, so a raw one would split the name. The last
    // name already looks escaped: if "%" itself were not escaped on saving, "x%5Cy%25" would come
    // back as "x\y%".
    const QStringList names = {QStringLiteral("Spot/Futures"), QStringLiteral("Bonds\\Repo"), QStringLiteral("50% \\ /"),
                               QStringLiteral("x%5Cy%25")};
    ASSERT_TRUE(Start());
    for (const QString& name : names) {
        App().Pending().settingsName = name;
        App().Pending().caption = name + QStringLiteral(" prices");
        App().OpenChartWindow(true);
    }
    Stop();
    auto profile = ReadProfile();
    QStringList listed;
    // The keys directly under the tree are turned back into names. A name written with a raw
    // backslash would be listed by its first part alone and fail the comparison; both lists are
    // sorted because order is checked only after the restart.
    for (const QString& key : profile->SubSections(QStringLiteral("Charts2\\Global")))
        listed << ChartNameOfKey(key);
    listed.sort();
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(listed, sorted) << "one key per window, none nested";
    for (const QString& name : names)
        EXPECT_EQ(profile->GetProfileString(CVormlinkApp::GetChartKey(name), QStringLiteral("Caption")),
                  name + QStringLiteral(" prices"))
            << name.toStdString();
    EXPECT_EQ(CVormlinkApp::GetChartKey(QStringLiteral("Old")), QStringLiteral("Charts2\\Global\\Old"))
        << "a name without them keeps its key";

    m_app.reset();
    m_bStopped = false;
    g_made.clear();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(PumpUntil([&] { return g_made.size() >= size_t(names.size()); }));
    PumpEvents();
    QStringList expected;
    for (const QString& name : names)
        expected << name + u'=' + name + QStringLiteral(" prices");
    // No window was activated after the last one opened, so the stacking order is the order of
    // opening and the names return in the order of the list.
    EXPECT_EQ(MadeNames(), expected);
}

TEST_F(ChartCommands, ChartWindowsAreCountedNamedAndClosedByName)
{
    ASSERT_TRUE(Start());
    // The result is the number of chart windows open, the new one included. An unnamed window
    // counts, and so does a second window of the same name.
    EXPECT_EQ(App().OpenChartWindow(true), 1);
    App().Pending().settingsName = QStringLiteral("Spot");
    EXPECT_EQ(App().OpenChartWindow(true), 2);
    App().Pending().settingsName = QStringLiteral("Spot");
    EXPECT_EQ(App().OpenChartWindow(false), 3);
    ASSERT_EQ(g_made.size(), 3u);
    EXPECT_TRUE(App().Pending().settingsName.isEmpty()) << "the pending name is used once";

    CChildFrameBase* spot = App().MainFrame()->FindChartFrame(QStringLiteral("Spot"));
    ASSERT_NE(spot, nullptr);
    spot->setWindowTitle(QStringLiteral("Spot prices"));
    // The number makes the key, Chart4, and the caption saved is the window's present title, which
    // is why the title is set first. The frame still answers to "Spot" afterwards, since the close
    // below takes it as well.
    App().NameChartWindow(spot, 4);
    // The application is still running, so its profile has to be written out before ReadProfile
    // can see the new entries.
    AppProfile()->Flush();
    auto profile = ReadProfile();
    EXPECT_EQ(profile->GetProfileString(QStringLiteral("Charts2\\Global\\Chart4"), QStringLiteral("Caption"), QString()),
              QStringLiteral("Spot prices"));
    EXPECT_TRUE(profile->HasEntry(QStringLiteral("Charts2\\Global\\Chart4"), QStringLiteral("WP")));

    // Both windows named "Spot" close, once the posted closes are handled.
    App().CloseChartWindow(QStringLiteral("Spot"));
    EXPECT_NE(App().MainFrame()->FindChartFrame(QStringLiteral("Spot")), nullptr) << "closing is posted";
    EXPECT_TRUE(PumpUntil([&] { return !App().MainFrame()->FindChartFrame(QStringLiteral("Spot")); }));
    int charts = 0;
    for (CChildFrameBase* frame : ChildFrames())
        charts += frame->WindowKind() == QLatin1String(kKindRealTimeChart);
    // Of the three windows the two named Spot are gone and the unnamed one is left.
    EXPECT_EQ(charts, 1);
    App().CloseChartWindow(QStringLiteral("none"));
    PumpEvents();
    EXPECT_EQ(int(ChildFrames().size()), 1);
}

TEST_F(ChartCommands, PlotOpensThenHidesAndShowsItsWindowsInTurn)
{
    ASSERT_TRUE(Start());
    MakeReady(0, false);
    // Execute returns true although no window opens: the result says that the command ran, not
    // that it had an effect.
    EXPECT_TRUE(App().Commands().Execute(33953));
    EXPECT_TRUE(g_made.empty()) << "no ALL_TRADES entry: nothing";

    MakeReady(1, true);
    // Plot works on the current slot, so slot 1 must be made current before the command runs.
    App().SetCurrentSlot(1);
    App().m_bMetastock = 1;
    ASSERT_TRUE(App().Commands().Execute(33953));
    ASSERT_EQ(g_made.size(), 1u);
    EXPECT_EQ(g_made[0].kind, QString::fromLatin1(kKindPlot));
    EXPECT_EQ(g_made[0].slot, 1);
    CChildFrameBase* plot = FindTableFrames(1, QString::fromLatin1(kKindPlot)).value(0);
    ASSERT_NE(plot, nullptr);
    EXPECT_TRUE(plot->isVisible());
    EXPECT_TRUE(App().Commands().State(33953).checked);
    // The window is already visible after the first command, so the next three hide it, show it
    // and hide it again. The check mark follows, and the count of frames made stays at one because
    // the same window is reused.
    const bool expected[] = {false, true, false};
    for (bool visible : expected) {
        ASSERT_TRUE(App().Commands().Execute(33953));
        EXPECT_EQ(plot->isVisible(), visible);
        EXPECT_EQ(App().Commands().State(33953).checked, visible);
    }
    EXPECT_EQ(g_made.size(), 1u);
}

TEST_F(ChartCommands, MetaStockDataOpensOneHistoryChartPerSecurity)
{
    ASSERT_TRUE(Start());
    std::vector<master_record> records;
    for (const char* symbol : {"AAA", "BBB", "CCC"}) {
        master_record r;
        // Taken before the push, so the records get indexes 0, 1 and 2 and each differs from the
        // others in index as well as symbol.
        r.index = uint16_t(records.size());
        r.SetSymbol(QString::fromLatin1(symbol));
        records.push_back(r);
    }
    bool ok = false;
    // The hook fills the selection even when it returns false, so the first run shows that a
    // cancelled selection is ignored. It captures ok by reference, which lets the same hook accept
    // the second time.
    SetMetaStockDataDialogHook([&](QWidget*, int slot, MetaStockSelection& selection) {
        EXPECT_EQ(slot, 0);
        selection.folder = QStringLiteral("/data/ms");
        selection.records = records;
        return ok;
    });
    ASSERT_TRUE(App().Commands().Execute(33957));
    EXPECT_TRUE(g_made.empty()) << "Cancel changes nothing";
    EXPECT_EQ(App().m_bMetastock, 0);
    ok = true;
    ASSERT_TRUE(App().Commands().Execute(33957));
    ASSERT_EQ(g_made.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(g_made[i].kind, QString::fromLatin1(kKindChart));
        EXPECT_EQ(g_made[i].record, records[i]);
        EXPECT_EQ(g_made[i].folder, QStringLiteral("/data/ms"));
        // The flag has to be set before the first frame is built, since each frame copies it in
        // its constructor.
        EXPECT_EQ(g_made[i].metastock, 1);
    }
}

TEST_F(ChartCommands, NewSecurityAndNewChartRunTheirDialogsOnceTheDialogsAreThere)
{
    ASSERT_TRUE(Start());
    // Without the dialog libraries both stand greyed.
    EXPECT_FALSE(App().Commands().State(33958).enabled);
    EXPECT_FALSE(App().Commands().State(34098).enabled);

    QString answer;
    int ran = 0;
    // An empty answer plays Cancel. The folder is overwritten in that case too, so "/before"
    // surviving the first run proves that the application takes the folder over only when the hook
    // returns true.
    SetNewMetaStockSecurityHook([&](QWidget* owner, int slot, QString& folder) {
        EXPECT_EQ(owner, App().MainFrame());
        EXPECT_EQ(slot, App().CurrentSlot());
        ++ran;
        folder = answer;
        return !answer.isEmpty();
    });
    QWidget* chartsOwner = nullptr;
    SetChartWindowsDialogHook([&](QWidget* owner) { chartsOwner = owner; });
    EXPECT_TRUE(App().Commands().State(33958).enabled);
    EXPECT_TRUE(App().Commands().State(34098).enabled);

    App().m_strMetastockFolder = QStringLiteral("/before");
    ASSERT_TRUE(App().Commands().Execute(33958));
    EXPECT_EQ(App().m_strMetastockFolder, QStringLiteral("/before")) << "cancelled: nothing remembered";
    answer = QStringLiteral("/data/new");
    ASSERT_TRUE(App().Commands().Execute(33958));
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(App().m_strMetastockFolder, QStringLiteral("/data/new")) << "the folder the security went into";
    ASSERT_TRUE(App().Commands().Execute(34098));
    EXPECT_EQ(chartsOwner, App().MainFrame());
    // Both hooks capture locals of this test by reference, so they are removed before those locals
    // go out of scope.
    SetNewMetaStockSecurityHook({});
    SetChartWindowsDialogHook({});

    // The Charts menu carries both.
    QStringList items;
    // Each item is listed with its command id and text in menu order, so a moved, renamed or
    // renumbered item fails the comparison.
    for (QAction* top : Frame().menuBar()->actions())
        if (top->menu() && top->text() == QStringLiteral("&Charts"))
            for (QAction* a : top->menu()->actions())
                items << QStringLiteral("%1 %2").arg(CommandId(a)).arg(a->text());
    EXPECT_EQ(items, (QStringList{QStringLiteral("34098 New Chart..."), QStringLiteral("33953 Plot"),
                                  QStringLiteral("33957 Open MetaStock Data..."), QStringLiteral("33958 New Security"),
                                  QStringLiteral("32957 Open Structure")}));
}

TEST_F(ChartCommands, StructureWaitsForReady)
{
    ASSERT_TRUE(Start());
    EXPECT_FALSE(App().Commands().State(32957).enabled);
    MakeReady(0, false);
    // The slot stays ready while this flag changes, so the two checks show that being ready is not
    // enough, and that the command's state is worked out anew on each call.
    App().GetSlot(0)->m_bRight15 = 1;
    EXPECT_FALSE(App().Commands().State(32957).enabled) << "the server withholds the structure";
    App().GetSlot(0)->m_bRight15 = 0;
    ASSERT_TRUE(App().Commands().State(32957).enabled);
    ASSERT_TRUE(App().Commands().Execute(32957));
    CChildFrameBase* structure = nullptr;
    // The structure window is not one of the kinds the fixture records, so it is looked for among
    // the open frames by its kind instead of in g_made.
    for (CChildFrameBase* frame : ChildFrames())
        if (frame->WindowKind() == QLatin1String(kKindMain))
            structure = frame;
    ASSERT_NE(structure, nullptr);
    EXPECT_EQ(structure->SlotIndex(), 0);
    EXPECT_TRUE(structure->isVisible());
}

} // namespace
