// A slot's side of its windows, against a host that keeps a list of windows:
// the document sections and keys, which records saving writes and where,
// restoring the saved order books (a removed security closes its window
// instead), the lookups that close one window at a time, the messages
// window that opens itself for a new message, the login pane and the
// data-loaded notice.
#include "support/Replicas.h"
#include "support/SessionHarness.h"

#include "core/iface/MicexCodes.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/MessageRows.h"
#include "tables/rows/Security.h"

#include <gtest/gtest.h>

namespace {

// Keeps a window list for the session code to query and records the calls it makes as short
// strings for the tests to compare. Opening a security window adds to the list, but opening a
// table window is only noted in the base class's m_tableWindows. A test that needs such a window
// to exist afterwards has to call Add itself.
class CWindowHost : public CFakeHost {
public:
    // The slot is kept beside the info because that is where Add and OpenSecurityWindow put it;
    // the info's own slot field is filled in only on the copies that AllWindows returns.
    struct Window {
        int slot = 0;
        SlotWindowInfo info;
    };
    std::vector<SlotWindowInfo> AllWindows() const override
    {
        std::vector<SlotWindowInfo> list;
        for (const Window& w : m_windows) {
            list.push_back(w.info);
            // Without this the filter in SlotWindows would compare the slot number of an info that
            // was never given one.
            list.back().slot = w.slot;
        }
        return list;
    }
    std::vector<SlotWindowInfo> SlotWindows(int slot) const override
    {
        // Starts from AllWindows so that the slot is filled in, and keeps the order in which the
        // windows were added, which the expected call lists rely on.
        std::vector<SlotWindowInfo> list = AllWindows();
        std::erase_if(list, [slot](const SlotWindowInfo& w) { return w.slot != slot; });
        return list;
    }
    void CloseSlotWindow(quintptr id) override
    {
        // The name has to be taken before the window is erased; afterwards Name would find nothing
        // and record "?".
        m_closed.push_back(Name(id));
        std::erase_if(m_windows, [id](const Window& w) { return w.info.id == id; });
    }
    void ActivateSlotWindow(quintptr id) override { m_activated.push_back(Name(id)); }
    // The sign tells showing from hiding: "NEWS+" is shown, "NEWS-" is hidden.
    void ShowSlotWindow(quintptr id, bool show) override { m_shown.push_back(Name(id) + (show ? "+" : "-")); }
    void ReshowSlotWindow(quintptr id) override { m_reshown.push_back(Name(id)); }
    void SetSlotWindowSpace(quintptr id, int space) override { m_spaces.push_back(Name(id) + "@" + std::to_string(space)); }
    void OpenSecurityWindow(int slot, const QString& kind, const QString& board, const QString& code, bool positioned,
                            const QPoint& screenPoint, int visible) override
    {
        (void)positioned;
        (void)screenPoint;
        // Records kind, board with trimmed code, and visibility, as in "ORDERBOOK:TQBRSBER:1". The
        // code kept in the window itself below is not trimmed.
        m_opened.push_back((kind + u':' + board + code.trimmed() + u':' + QString::number(visible)).toStdString());
        Window w;
        w.slot = slot;
        w.info.id = ++m_nNextId;
        w.info.registeredName = kind;
        w.info.tableName = kind == QLatin1String("ORDERBOOK") ? kind : QString();
        // A book's frame shows its parameter text, a chart's its code.
        w.info.security = kind == QLatin1String("ORDERBOOK") && m_securityOf ? m_securityOf(board, code) : code;
        w.info.board = board;
        w.info.code = code;
        w.info.visible = visible != 0;
        // A new window lands in the space last passed to SetCurrentSpace, so a caller that wants a
        // saved space must switch to it before opening.
        w.info.space = m_nSpace;
        m_windows.push_back(w);
    }
    void SetCurrentSpace(int space) override { m_nSpace = space; }
    void FlashMainWindow() override { ++m_nFlashes; }
    void FitLoginPane(const QString& text) override { m_fitted.append(text); }
    // What reached the views, "name:message,wparam,lparam"; the notices to
    // charts "name:notice/slot".
    void PostToWindowView(quintptr id, int message, int wparam, int lparam) override
    {
        m_posted.push_back(Notice(id, message, wparam, lparam));
    }
    void SendToWindowView(quintptr id, int message, int wparam, int lparam) override
    {
        m_sent.push_back(Notice(id, message, wparam, lparam));
    }
    void UpdateWindowViewTitle(quintptr id) override { m_titled.push_back(Name(id)); }
    void RepaintWindowView(quintptr id) override { m_repainted.push_back(Name(id)); }
    void NotifyWindowChart(quintptr id, ChartNotice notice, int slot) override
    {
        m_charts.push_back(Name(id) + ':' + std::to_string(int(notice)) + '/' + std::to_string(slot));
    }
    void PostToSlotDialogs(int slot, int message, int wparam, int lparam) override
    {
        // Dialog and options notices are kept as numbers in the order slot, message, wparam,
        // lparam, since there is no window name to show.
        m_dialogs.push_back({slot, message, wparam, lparam});
    }
    void PostToOptionsDialog(int slot, int message, int wparam, int lparam) override
    {
        m_options.push_back({slot, message, wparam, lparam});
    }
    std::string Notice(quintptr id, int message, int wparam, int lparam) const
    {
        return Name(id) + ':' + std::to_string(message) + ',' + std::to_string(wparam) + ',' + std::to_string(lparam);
    }

    // Puts a window in place as if it had been open already, so nothing is recorded as a call. The
    // name PLOT overrides the view argument: such a window is a real-time chart and has no table
    // name.
    quintptr Add(int slot, const QString& name, const QString& security = QString(), bool visible = true, int space = 0,
                 SlotViewKind view = SlotViewKind::Table)
    {
        Window w;
        w.slot = slot;
        // Ids start at 1 and are not reused after a close, so an old id cannot come to mean a
        // newer window.
        w.info.id = ++m_nNextId;
        w.info.registeredName = name;
        w.info.tableName = name == QLatin1String("PLOT") ? QString() : name;
        w.info.view = name == QLatin1String("PLOT") ? SlotViewKind::RealTimeChart : view;
        w.info.security = security;
        w.info.visible = visible;
        w.info.space = space;
        m_windows.push_back(w);
        return w.info.id;
    }
    // Gives the registered name alone, or with the trimmed security after a slash, as in
    // "ORDERBOOK/TQBRSBER". Two windows with the same name and security look the same in the
    // recorded lists.
    std::string Name(quintptr id) const
    {
        for (const Window& w : m_windows)
            if (w.info.id == id)
                return (w.info.registeredName + (w.info.security.isEmpty() ? QString() : u'/' + w.info.security.trimmed()))
                    .toStdString();
        return "?";
    }

    // Turns board and code into the text a book's frame shows. While it is unset, a book opened
    // here shows its bare code instead.
    std::function<QString(const QString& board, const QString& code)> m_securityOf;
    std::vector<Window> m_windows;
    quintptr m_nNextId = 0;
    int m_nSpace = 0;
    int m_nFlashes = 0;
    QStringList m_fitted;
    std::vector<std::string> m_closed, m_activated, m_shown, m_reshown, m_spaces, m_opened;
    std::vector<std::string> m_posted, m_sent, m_titled, m_repainted, m_charts;
    std::vector<std::array<int, 4>> m_dialogs, m_options;
};

// Runs slot 3 against the window-keeping host in place of the environment's own. The profile still
// comes from the environment, so saved records and window calls can be checked side by side.
class SlotWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSessionHost(&m_host);
        // The tests hand the loaded broker description to BindReplica, so it has to be in place
        // before their bodies run.
        LoadGatewayIface(gateway::Iface::Broker, m_s.m_brokerIface);
        LoadGatewayIface(gateway::Iface::Exchange, m_s.m_exchangeIface);
        // Answers with the slot's own SecurityVariant text, so that a book opened through the host
        // can later be found by that text. Board and code must match exactly, blanks included; an
        // unknown pair gives an empty text.
        m_host.m_securityOf = [this](const QString& board, const QString& code) {
            for (CItem* item : m_s.m_SECURITIES)
                if (auto* row = static_cast<CLSecurity*>(item); row->SECBOARD == board && row->SECCODE == code)
                    return m_s.SecurityVariant(*row);
            return QString();
        };
    }
    // m_host is declared after m_env and so is destroyed first. Without this the session would
    // still point at it while the environment is torn down.
    void TearDown() override { SetSessionHost(&m_env.m_host); }

    CProfile& Profile() { return *m_env.m_profile; }
    // Sets the start setting and then derives the sections from it. The Socket entry is written
    // first by default, because a slot without that mark falls back to the common section; passing
    // false leaves the profile as it is.
    void LoadSections(int start, bool socketWritten = true)
    {
        if (socketWritten)
            Profile().WriteProfileInt(QStringLiteral("Documents\\03"), QStringLiteral("Socket"), 3);
        m_s.m_nStartSection = start;
        m_s.LoadDocumentSections();
    }
    // Appends a row to the slot's securities and returns it for use in SecurityVariant. The order
    // of the calls is the order in which the slot walks the rows.
    CLSecurity* AddSecurity(const char* board, const char* code, uint8_t state = 0)
    {
        auto* row = new CLSecurity();
        row->SECBOARD = QString::fromLatin1(board);
        row->SECCODE = QString::fromLatin1(code);
        row->m_nState = state;
        m_s.m_SECURITIES.AddTail(row);
        return row;
    }
    // The fallback of -99 is a value that no test expects, so a missing entry fails the comparison
    // instead of passing as 0.
    int Read(const QString& section, const char* entry, int fallback = -99)
    {
        return Profile().GetProfileInt(section, QString::fromLatin1(entry), fallback);
    }

    CSessionEnvironment m_env;
    // Initialized from m_env, so it must stay declared after it.
    CRequestSocket& m_s = m_env.Slot(3);
    CWindowHost m_host;
};

TEST_F(SlotWindows, SectionsFollowTheStartSettingAndKeysTakeTheSecurityOnlyForBooksAndCharts)
{
    struct Case {
        int start;
        const char* own;
        const char* startSection;
    };
    // Only the start section moves with the setting: -2 means the slot's own, -1 the common one,
    // and 7 that of slot 7. The slot's own section is "Documents\\03" in all three cases.
    for (const Case& c : {Case{-2, "Documents\\03", "Documents\\03"}, Case{-1, "Documents\\03", "Documents"},
                          Case{7, "Documents\\03", "Documents\\07"}}) {
        LoadSections(c.start);
        EXPECT_EQ(m_s.m_strDocSection, QLatin1String(c.own)) << c.start;
        EXPECT_EQ(m_s.m_strStartDocSection, QLatin1String(c.startSection)) << c.start;
    }
    // The key is made of section, window name, security and entry, with empty parts left out and
    // the security trimmed. ORDERS is not a book or chart, so the security passed for it below
    // does not appear.
    EXPECT_EQ(m_s.GetDocumentKey(QStringLiteral("ORDERBOOK"), QString(), QStringLiteral("  TQBRSBER  ")),
              QStringLiteral("Documents\\03\\ORDERBOOK\\TQBRSBER"));
    EXPECT_EQ(m_s.GetDocumentKey(QStringLiteral("ORDERS"), QStringLiteral("Columns"), QStringLiteral("TQBRSBER")),
              QStringLiteral("Documents\\03\\ORDERS\\Columns"));
    EXPECT_EQ(m_s.GetDocumentKey(QStringLiteral("PLOT"), QStringLiteral("x"), QStringLiteral("SBER")),
              QStringLiteral("Documents\\03\\PLOT\\SBER\\x"));

    // A slot whose section was never marked keeps its windows in the common
    // section for this run, and marks it for the next.
    Profile().DeleteProfileEntry(QStringLiteral("Documents\\03"));
    LoadSections(-2, false);
    EXPECT_EQ(m_s.m_strDocSection, QStringLiteral("Documents"));
    EXPECT_EQ(Read(QStringLiteral("Documents\\03"), "Socket"), 3);
}

TEST_F(SlotWindows, SavingWritesEachBookUnderItsSecurityAndAClosingBookOnlyItsOwn)
{
    LoadSections(-2);
    const QString book = QStringLiteral("Documents\\03\\ORDERBOOK");
    m_host.Add(3, QStringLiteral("ORDERBOOK"), QStringLiteral("TQBRSBER  "), true, 2);
    m_host.Add(3, QStringLiteral("ORDERBOOK"), QStringLiteral("TQBRGAZP  "), false, 0);
    m_host.Add(4, QStringLiteral("ORDERBOOK"), QStringLiteral("TQBRLKOH  "), true, 0);   // another slot's
    m_host.Add(3, QStringLiteral("SECURITIES"), QString(), true, 5);

    // With 0 and no security, one call records each book of this slot under its own key. A hidden
    // book is saved as not visible but still not closed, because its window exists.
    m_s.SaveWindowState(QStringLiteral("ORDERBOOK"), 0);
    EXPECT_EQ(Read(book + QStringLiteral("\\TQBRSBER"), "IsVisible"), 1);
    EXPECT_EQ(Read(book + QStringLiteral("\\TQBRSBER"), "Closed"), 0);
    EXPECT_EQ(Read(book + QStringLiteral("\\TQBRSBER"), "SpaceID"), 2);
    EXPECT_EQ(Read(book + QStringLiteral("\\TQBRGAZP"), "IsVisible"), 0);
    // The whole section is checked, since slot 4's book must leave no trace under slot 3.
    EXPECT_FALSE(Profile().HasSection(book + QStringLiteral("\\TQBRLKOH")));
    EXPECT_FALSE(Profile().HasEntry(book, QStringLiteral("Closed"))) << "books write under their securities only";

    // The user closes one book: the other keeps its record.
    m_s.SaveWindowState(QStringLiteral("ORDERBOOK"), 1, QStringLiteral("TQBRSBER  "));
    // The security is passed with trailing blanks, as the window has it, and still reaches the
    // trimmed key written above.
    EXPECT_EQ(Read(book + QStringLiteral("\\TQBRSBER"), "Closed"), 1);
    EXPECT_EQ(Read(book + QStringLiteral("\\TQBRGAZP"), "Closed"), 0);

    m_s.SaveWindowState(QStringLiteral("SECURITIES"), 0);
    EXPECT_EQ(Read(QStringLiteral("Documents\\03\\SECURITIES"), "SpaceID"), 5);
    // There is no TRADES window, so although the call does not say "closing" the record becomes
    // hidden, closed and in space 0.
    m_s.SaveWindowState(QStringLiteral("TRADES"), 0);
    EXPECT_EQ(Read(QStringLiteral("Documents\\03\\TRADES"), "IsVisible"), 0);
    EXPECT_EQ(Read(QStringLiteral("Documents\\03\\TRADES"), "Closed"), 1);
    EXPECT_EQ(Read(QStringLiteral("Documents\\03\\TRADES"), "SpaceID"), 0);

    // With this off, SaveWindowState returns without writing, so NEWS does not even get a section.
    m_s.m_bSaveOnClose = 0;
    m_s.SaveWindowState(QStringLiteral("NEWS"), 0);
    EXPECT_FALSE(Profile().HasSection(QStringLiteral("Documents\\03\\NEWS")));
}

// Four securities cover the outcomes: one saved open, one closed by the user, one removed while
// its window is open, and one without a saved record, for which nothing is opened.
TEST_F(SlotWindows, RestoringOpensSavedBooksAndClosesThoseOfRemovedSecurities)
{
    LoadSections(-2);
    CLSecurity* sber = AddSecurity("TQBR", "SBER");
    CLSecurity* gazp = AddSecurity("TQBR", "GAZP");
    CLSecurity* gone = AddSecurity("TQBR", "LKOH", kStateDeleted);
    AddSecurity("TQBR", "MGNT");
    const QString pSber = m_s.SecurityVariant(*sber);
    const QString pGazp = m_s.SecurityVariant(*gazp);
    const QString pGone = m_s.SecurityVariant(*gone);
    // An empty text would make the save helper write to the common ORDERBOOK key and the checks
    // below would prove nothing.
    ASSERT_FALSE(pSber.isEmpty());
    const QString base = QStringLiteral("Documents\\03\\ORDERBOOK\\");
    // Writes a saved record the way a previous run would have left it. A depth of 0 writes no
    // MaxSize entry.
    auto save = [&](const QString& p, int visible, int closed, int space, int depth) {
        const QString key = base + p.trimmed();
        Profile().WriteProfileInt(key, QStringLiteral("IsVisible"), visible);
        Profile().WriteProfileInt(key, QStringLiteral("Closed"), closed);
        Profile().WriteProfileInt(key, QStringLiteral("SpaceID"), space);
        if (depth)
            Profile().WriteProfileInt(key, QStringLiteral("MaxSize"), depth);
    };
    save(pSber, 1, 0, 3, 5);
    save(pGazp, 1, 1, 0, 0);   // closed by the user
    save(pGone, 1, 0, 0, 0);
    // The removed security's window must already be open, since closing it is what the restore is
    // expected to do.
    m_host.Add(3, QStringLiteral("ORDERBOOK"), pGone);

    m_s.RestoreOrderbookWindows();
    // The record for the removed security says visible and not closed, yet its row state decides:
    // the window is closed and does not appear among the opened ones.
    EXPECT_EQ(m_host.m_closed, std::vector<std::string>{"ORDERBOOK/" + pGone.trimmed().toStdString()});
    EXPECT_EQ(m_host.m_opened, std::vector<std::string>{"ORDERBOOK:TQBRSBER:1"});
    EXPECT_EQ(m_host.m_nSpace, 3) << "the saved space became the current one";
    ASSERT_NE(m_s.FindOrderbookTable(pSber), nullptr);
    EXPECT_EQ(m_s.FindOrderbookTable(pGazp), nullptr);
    // The book's entry waits for the worker with the saved depth.
    std::lock_guard guard(m_s.m_tableChangesLock);
    ASSERT_EQ(m_s.m_tableChanges.size(), 1u);
    EXPECT_EQ(m_s.m_tableChanges.front().entry->maxSize, 5);
    EXPECT_EQ(m_s.m_strCurrentSecCode, QStringLiteral("MGNT")) << "the walk leaves the last visited row current";
}

TEST_F(SlotWindows, ShowingABookTwiceActivatesItsWindowAndDepthFallsBackToTheDefaults)
{
    LoadSections(-2);
    CLSecurity* sber = AddSecurity("TQBR", "SBER");
    const QString p = m_s.SecurityVariant(*sber);
    // Saved under _Default, not under the security, so it applies to a book that has no record of
    // its own. The depth of 99 passed below loses to this 7.
    Profile().WriteProfileInt(QStringLiteral("Documents\\03\\ORDERBOOK\\_Default"), QStringLiteral("MaxSize"), 7);
    m_s.ShowOrderbook(p, 99, 0, 0, 0, 1, -1);
    {
        // The inner block releases the lock before the next ShowOrderbook call, which works on the
        // same book and may need it.
        std::lock_guard guard(m_s.m_tableChangesLock);
        ASSERT_EQ(m_s.m_tableChanges.size(), 1u);
        EXPECT_EQ(m_s.m_tableChanges.front().entry->maxSize, 7) << "a new book takes the saved default, not the argument";
    }
    EXPECT_EQ(m_host.m_opened.size(), 1u);
    m_s.ShowOrderbook(p, 99, 0, 0, 0, 1, 4);
    EXPECT_EQ(m_host.m_opened.size(), 1u) << "the window it has is activated";
    EXPECT_EQ(m_host.m_activated, std::vector<std::string>{"ORDERBOOK/TQBRSBER"});
    // Only the second call passes a space, 4, so only that one is recorded; the -1 of the first
    // call moves nothing.
    EXPECT_EQ(m_host.m_spaces, std::vector<std::string>{"ORDERBOOK/TQBRSBER@4"});
    EXPECT_EQ(m_s.m_orderbooks.size(), 1u);
}

TEST_F(SlotWindows, LookupsMatchByNameAndForBooksAndChartsBySecurity)
{
    m_host.Add(3, QStringLiteral("TRADES"));
    m_host.Add(3, QStringLiteral("TRADES"));
    m_host.Add(3, QStringLiteral("ORDERBOOK"), QStringLiteral("A"));
    m_host.Add(5, QStringLiteral("NEWS"));
    // The security is ignored for a plain table, so any text finds TRADES. For a book it must
    // match, as the next line shows, and an empty one matches whichever book is there.
    EXPECT_EQ(m_s.HasTableWindow(QStringLiteral("TRADES"), QStringLiteral("whatever")), 1);
    EXPECT_EQ(m_s.HasTableWindow(QStringLiteral("ORDERBOOK"), QStringLiteral("B")), 0);
    EXPECT_EQ(m_s.HasTableWindow(QStringLiteral("ORDERBOOK"), QString()), 1);
    EXPECT_EQ(m_s.HasTableWindow(QStringLiteral("NEWS"), QString()), 0) << "another slot's window";
    EXPECT_EQ(m_s.CountTableWindows(QStringLiteral("TRADES"), QString()), 2);

    // The result tells whether a window was closed, so a caller that wants them all gone has to
    // repeat the call until it returns 0.
    EXPECT_EQ(m_s.CloseTableWindows(QStringLiteral("TRADES"), QString()), 1);
    EXPECT_EQ(m_s.CountTableWindows(QStringLiteral("TRADES"), QString()), 1) << "one window per call";
    EXPECT_EQ(m_s.CloseTableWindows(QStringLiteral("ORDERBOOK"), QStringLiteral("B")), 0);

    // A table without a window of this slot gets one, even when other
    // slots show it.
    m_s.ShowTableWindows(QStringLiteral("NEWS"), true);
    EXPECT_EQ(m_host.m_tableWindows, QStringList{QStringLiteral("NEWS")});
    m_s.ShowTableWindows(QStringLiteral("TRADES"), false);
    // Only one entry, because one of the two TRADES windows was closed above.
    EXPECT_EQ(m_host.m_shown, std::vector<std::string>{"TRADES-"});

    // The result points at the table's shown flag and can be written through, as the view menu
    // test does. A name without such a flag gives null, so callers must check before using it.
    EXPECT_NE(m_s.GetTableCounter(QStringLiteral("LIQUID_SECURITIES")), nullptr);
    EXPECT_EQ(m_s.GetTableCounter(QStringLiteral("ASSETS")), nullptr);
}

TEST_F(SlotWindows, ANewMessageOpensTheMessagesWindowOnce)
{
    BindReplica(m_s.m_BCMESSAGES, m_s.m_brokerIface, QStringLiteral("BCMESSAGES"));
    // The check compares this number with the last one the slot has handled. Since 12 is newer,
    // the window opens, the slot remembers 12, the urgent flag is cleared and the main window
    // flashes once.
    m_s.m_BCMESSAGES.m_nLastMessageNo = 12;
    m_s.m_BCMESSAGES.m_bUrgentMessage = 1;
    m_s.CheckNewMessages();
    EXPECT_EQ(m_host.m_tableWindows, QStringList{QStringLiteral("BCMESSAGES")});
    EXPECT_EQ(m_s.m_nLastMessageNo, 12);
    EXPECT_EQ(m_s.m_BCMESSAGES.m_bUrgentMessage, 0);
    EXPECT_EQ(m_host.m_nFlashes, 1);

    // No newer row: nothing, even with the flag set again.
    m_s.m_BCMESSAGES.m_bUrgentMessage = 1;
    m_s.CheckNewMessages();
    EXPECT_EQ(m_host.m_tableWindows.size(), 1);

    // A newer one with a window present shows that window.
    m_host.Add(3, QStringLiteral("BCMESSAGES"), QString(), false);
    m_s.m_BCMESSAGES.m_nLastMessageNo = 13;
    m_s.CheckNewMessages();
    EXPECT_EQ(m_host.m_tableWindows.size(), 1);
    EXPECT_EQ(m_host.m_shown, std::vector<std::string>{"BCMESSAGES+"});
    EXPECT_EQ(m_host.m_activated, std::vector<std::string>{"BCMESSAGES"});
}

TEST_F(SlotWindows, LoginPaneNamesTheBrokerReferenceOrTheLogin)
{
    // The pane belongs to the current slot, so the slot has to be made current before its text can
    // appear.
    m_host.m_nCurrentSlot = 3;
    m_s.m_strLogin = QStringLiteral("demo");
    m_s.m_bLoggedIn = 1;
    m_s.UpdateLoginPane();
    EXPECT_EQ(m_host.m_panes.value(kPaneLogin), QStringLiteral("[demo]"));
    // The reference takes precedence over the login and is cut at the slash, so "C01/x" shows as
    // "C01". The square brackets appear only around a login.
    m_s.m_strBrokerRef = QStringLiteral("C01/x");
    m_s.UpdateLoginPane();
    EXPECT_EQ(m_host.m_panes.value(kPaneLogin), QStringLiteral("C01"));
    EXPECT_EQ(m_host.m_fitted, (QStringList{QStringLiteral("[demo]"), QStringLiteral("C01")}));
    m_s.m_bLoggedIn = 0;
    m_s.UpdateLoginPane();
    EXPECT_EQ(m_host.m_panes.value(kPaneLogin), QString());
    // Another slot's pane is not this slot's business.
    m_host.m_nCurrentSlot = 4;
    // The pane is already empty from the logout above. Logging in while slot 4 is current must
    // leave it so.
    m_s.m_bLoggedIn = 1;
    m_s.UpdateLoginPane();
    EXPECT_EQ(m_host.m_panes.value(kPaneLogin), QString());
}

// Windows of slot 3 and one of slot 4, one of each kind of view.
class SlotViews : public SlotWindows {
protected:
    // The base SetUp comes first because it installs the host. The windows take positions 0 to 5
    // of the list in this order, and the tests below rely on that, both for the order of the
    // recorded calls and for the positions of windows they add.
    void SetUp() override
    {
        SlotWindows::SetUp();
        m_host.Add(3, QStringLiteral("SECURITIES"));
        m_host.Add(3, QStringLiteral("CHART"), QString(), true, 0, SlotViewKind::HistoryChart);
        m_host.Add(3, QStringLiteral("PLOT"), QStringLiteral("SBER"));
        // A window without a view, there to show that messages and title updates pass it by.
        m_host.Add(3, QStringLiteral("MAIN"), QString(), true, 0, SlotViewKind::None);
        m_host.Add(4, QStringLiteral("TRADES"));
        m_host.Add(4, QStringLiteral("PLOT"), QStringLiteral("GAZP"));
    }
    // Builds the same text as the host's Notice, but from a window name, so expected entries can
    // be written without ids.
    static std::string N(const char* window, int message, int wparam, int lparam)
    {
        return std::string(window) + ':' + std::to_string(message) + ',' + std::to_string(wparam) + ','
               + std::to_string(lparam);
    }
};

TEST_F(SlotViews, MessagesReachTheSlotsViewsByTheirKind)
{
    // Any number that differs from the data-loaded message will do here; it stands for messages
    // without special treatment.
    const int other = WM_SLOT_DATALOADED + 7;
    // History charts hear of ALL_TRADES and SECURITIES blocks and of the
    // instruments' change; other messages are for table views alone.
    m_s.SendToViews(WM_SLOT_DATALOADED, 1, TableCode::SECURITIES);
    m_s.SendToViews(WM_SLOT_DATALOADED, 0, TableCode::ALL_TRADES);
    // ORDERS is not one of the tables that history charts follow, so this call adds a single
    // entry, for the SECURITIES window.
    m_s.SendToViews(WM_SLOT_DATALOADED, 0, TableCode::ORDERS);
    m_s.SendToViews(other, 2, TableCode::ALL_TRADES);
    m_s.SendToViews(WM_VIEW_INSTRUMENTSCHANGED, 0, 0);
    // Five calls give 2 + 2 + 1 + 1 + 2 = 8 entries, in call order and within a call in window
    // order. The windows of slot 4 do not appear.
    EXPECT_EQ(m_host.m_sent, (std::vector<std::string>{N("SECURITIES", WM_SLOT_DATALOADED, 1, TableCode::SECURITIES),
                                                       N("CHART", WM_SLOT_DATALOADED, 1, TableCode::SECURITIES),
                                                       N("SECURITIES", WM_SLOT_DATALOADED, 0, TableCode::ALL_TRADES),
                                                       N("CHART", WM_SLOT_DATALOADED, 0, TableCode::ALL_TRADES),
                                                       N("SECURITIES", WM_SLOT_DATALOADED, 0, TableCode::ORDERS),
                                                       N("SECURITIES", other, 2, TableCode::ALL_TRADES),
                                                       N("SECURITIES", WM_VIEW_INSTRUMENTSCHANGED, 0, 0),
                                                       N("CHART", WM_VIEW_INSTRUMENTSCHANGED, 0, 0)}));
    // Posted messages reach table views and history charts, never a
    // real-time chart or another window.
    m_s.PostToViews(other, 5, 6);
    EXPECT_EQ(m_host.m_posted, (std::vector<std::string>{N("SECURITIES", other, 5, 6), N("CHART", other, 5, 6)}));
    // A new message or news row brought into view is posted the same way,
    // naming its table.
    m_host.m_posted.clear();
    // The table code travels in wparam with 0 in lparam, unlike the data-loaded message, which has
    // its table in lparam.
    m_s.PostNewTextRow(TableCode::NEWS);
    EXPECT_EQ(m_host.m_posted, (std::vector<std::string>{N("SECURITIES", WM_VIEW_NEWTEXTROW, TableCode::NEWS, 0),
                                                         N("CHART", WM_VIEW_NEWTEXTROW, TableCode::NEWS, 0)}));

    // The data-loaded notice goes to the views, then the slot's dialogs and
    // the options dialog.
    m_host.m_sent.clear();
    m_s.NotifyDataLoaded(1, TableCode::ALL_TRADES);
    EXPECT_EQ(m_host.m_sent, (std::vector<std::string>{N("SECURITIES", WM_SLOT_DATALOADED, 1, TableCode::ALL_TRADES),
                                                       N("CHART", WM_SLOT_DATALOADED, 1, TableCode::ALL_TRADES)}));
    // The slot number comes first, so dialogs can tell which slot the data belongs to. Status and
    // table are the same two numbers that the views received.
    const std::array<int, 4> notice{3, WM_SLOT_DATALOADED, 1, TableCode::ALL_TRADES};
    EXPECT_EQ(m_host.m_dialogs, (std::vector<std::array<int, 4>>{notice}));
    EXPECT_EQ(m_host.m_options, (std::vector<std::array<int, 4>>{notice}));
}

TEST_F(SlotViews, TitlesAndChartNoticesReachTheirWindows)
{
    m_s.UpdateWindowTitles();
    // Real-time charts and the window without a view are left out, and so are the windows of slot
    // 4.
    EXPECT_EQ(m_host.m_titled, (std::vector<std::string>{"SECURITIES", "CHART"}));
    m_host.m_titled.clear();
    m_s.UpdateChartTitles();
    EXPECT_EQ(m_host.m_titled, std::vector<std::string>{"CHART"});

    // Repainting concerns every slot's windows.
    CRequestSocket::RefreshChartWindows();
    EXPECT_EQ(m_host.m_repainted, (std::vector<std::string>{"SECURITIES", "TRADES"}));
    EXPECT_EQ(m_host.m_charts, (std::vector<std::string>{"PLOT/SBER:0/3", "PLOT/GAZP:0/4"}));

    // Order books: every chart is asked, with this slot's number, first to
    // refresh and then to request them; a window of securities lends the
    // chart pane it shows, a window of another table or without a pane
    // lends nothing and the walk goes on past it.
    m_host.m_charts.clear();
    const quintptr pane = m_host.Add(4, QStringLiteral("NEWS"));
    const quintptr trades = m_host.Add(3, QStringLiteral("TRADES"));
    m_host.Add(3, QStringLiteral("BCMESSAGES"));
    // Positions 6 and 7 are the NEWS and TRADES windows just added behind the six from SetUp. The
    // pointers are taken only after the last Add, because growing the vector can move its
    // elements.
    for (SlotWindowInfo* info : {&m_host.m_windows[6].info, &m_host.m_windows[7].info})
        info->activeChart = true;
    ASSERT_EQ(m_host.m_windows[6].info.id, pane);
    ASSERT_EQ(m_host.m_windows[7].info.id, trades);
    m_s.RefreshChartOrderbooks();
    // Notice 1 reaches all the charts before notice 2 reaches the first. The number after the
    // slash is 3 throughout, the calling slot, even for the windows of slot 4.
    EXPECT_EQ(m_host.m_charts, (std::vector<std::string>{"PLOT/SBER:1/3", "PLOT/GAZP:1/3", "NEWS:1/3",
                                                         "PLOT/SBER:2/3", "PLOT/GAZP:2/3", "NEWS:2/3"}));
}

TEST_F(SlotWindows, TheViewMenuOpensThenHidesAndShowsATablesWindows)
{
    BindReplica(m_s.m_ALL_TRADES, m_s.m_brokerIface, QStringLiteral("ALL_TRADES"));
    // Makes an entry for the slot's list of open tables, which the menu command searches. Only the
    // table id and the name differ between entries.
    auto entry = [](int tableId, const char* name) {
        return std::make_unique<TABLEHANDLE>(-1, nullptr, tableId, QString::fromLatin1(name), QString(), 100, 0, 0, 0,
                                             1);
    };
    m_s.m_openTables.push_back(entry(TableCode::NEWS, "NEWS"));
    m_s.m_openTables.push_back(entry(TableCode::ALL_TRADES, "ALL_TRADES"));
    // Starts on another slot so that the switch to slot 3 made by the command can be seen.
    m_host.m_nCurrentSlot = 0;
    // The activations queued for the worker's next round.
    auto activated = [this] {
        std::vector<int> ids;
        std::lock_guard guard(m_s.m_tableChangesLock);
        for (const auto& change : m_s.m_tableChanges)
            if (change.kind == TableHandleChange::Activate && change.active == 1)
                ids.push_back(change.tableId);
        return ids;
    };

    // A name without a shown flag, or a table without an entry: nothing.
    m_s.ToggleTableWindow(QStringLiteral("ASSETS"));
    m_s.ToggleTableWindow(QStringLiteral("TRADES"));
    EXPECT_TRUE(m_host.m_tableWindows.isEmpty());

    // The first command activates the table and opens a window for this slot.
    m_s.ToggleTableWindow(QStringLiteral("NEWS"));
    // The table is activated through the queue, not directly, so its entry changes only when the
    // worker takes up the request.
    EXPECT_EQ(activated(), std::vector<int>{TableCode::NEWS});
    EXPECT_EQ(m_host.m_tableWindows, QStringList{QStringLiteral("NEWS")});
    EXPECT_EQ(m_host.m_nCurrentSlot.load(), 3);
    // The host noted the request but created no window, so one is added by hand. Without it each
    // later command would open another.
    const quintptr news = m_host.Add(3, QStringLiteral("NEWS"));

    // While one of its windows is the active child the command inverts the
    // flag; otherwise it shows them.
    struct Step {
        bool active;
        int flagBefore;
        const char* shown;
        int flagAfter;
    };
    for (const Step& step : {Step{true, 1, "NEWS-", 0}, Step{true, 0, "NEWS+", 1}, Step{false, 1, "NEWS+", 1},
                             Step{false, 0, "NEWS+", 1}}) {
        // The last window in the list is the NEWS window added above, as the id check after the
        // loop confirms. Window state and flag are both set anew, so no step depends on the one
        // before.
        m_host.m_windows.back().info.active = step.active;
        *m_s.GetTableCounter(QStringLiteral("NEWS")) = step.flagBefore;
        m_host.m_shown.clear();
        m_s.ToggleTableWindow(QStringLiteral("NEWS"));
        EXPECT_EQ(m_host.m_shown, std::vector<std::string>{step.shown}) << step.active << step.flagBefore;
        EXPECT_EQ(*m_s.GetTableCounter(QStringLiteral("NEWS")), step.flagAfter);
    }
    EXPECT_EQ(m_host.m_tableWindows.size(), 1) << "no second window";
    EXPECT_EQ(m_host.m_windows.back().info.id, news);

    // A replica's command: the same with its own table.
    m_s.ToggleReplicaWindow(m_s.m_ALL_TRADES);
    // The activation for ALL_TRADES comes last in the queue, behind those left by the NEWS
    // commands.
    EXPECT_EQ(activated().back(), TableCode::ALL_TRADES);
    EXPECT_EQ(m_host.m_tableWindows.back(), QStringLiteral("ALL_TRADES"));
}

} // namespace
