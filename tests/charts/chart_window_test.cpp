// The chart window: creation, pages, the title sent to its host, the host
// frame's system menu and space, the cursors, the in-place editor, and the
// display settings in the "Charts2" tree.
#include "support/ChartTest.h"
#include "tests/core/support/QStringPrinter.h"
#include "tests/support/EventLogTail.h"

#include "app/ChildFrames.h"
#include "app/VormlinkApp.h"
#include "charts/Chart.h"
#include "charts/ChartFrame.h"
#include "charts/ChartHost.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"
#include "controls/LogFont.h"
#include "core/EventList.h"
#include "platform/Profile.h"
#include "tests/support/RealInput.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMutexLocker>
#include <QStyleOptionTitleBar>
#include <QPointer>
#include <QSplitter>
#include <QTemporaryDir>

#include <limits>
#include <utility>

namespace {

// A window frame with nothing of its own: the chart view is all it holds.
class CBareFrame : public CChildFrameBase {
public:
    using CChildFrameBase::CChildFrameBase;
    // Left empty, so the tests see the frame's flags and menu without command handling mixed in.
    void UpdateCommandStates() override {}
};

// A host view as the chart sees it: counts its data passes and keeps the
// captions and titles it was given.
class HostView : public QWidget, public IChartHost {
public:
    // Counts the call and does no work, so a test can compare the number of passes with the number
    // of pages it had reset.
    void RefreshLiveData() override { ++passes; }
    void SetDocumentTitle(const QString& title) override { titles << title; }
    bool event(QEvent* e) override
    {
        // The cast below holds only once the type has matched. The event carries a pointer to the
        // caption, so the text is copied into the list while the event is being delivered.
        // Returning true ends the handling here.
        if (e->type() == CChartCaptionEvent::EventType()) {
            captions << *static_cast<CChartCaptionEvent*>(e)->m_pCaption;
            return true;
        }
        return QWidget::event(e);
    }
    int passes = 0;
    QStringList titles;
    QStringList captions;
};

// A window that hosts a chart without being a host view (the chart editor's).
class OtherHost : public QWidget {
public:
    bool event(QEvent* e) override
    {
        // Notes the caption and then lets QWidget see the event too. This class has no IChartHost,
        // so a chart can send it a caption event but cannot reach a title or data pass through it.
        if (e->type() == CChartCaptionEvent::EventType())
            captions << *static_cast<CChartCaptionEvent*>(e)->m_pCaption;
        return QWidget::event(e);
    }
    QStringList captions;
};

// Each test gets a fresh fixture object, and with it a new temporary directory and an empty
// profile, so settings written by one test are not there for the next.
class ChartWindow : public ChartTest {
protected:
    // Runs once, before the first test of the suite, because no QWidget can be constructed before
    // the application object exists.
    static void SetUpTestSuite() { EnsureChartApplication(); }

    void SetUp() override
    {
        ChartTest::SetUp();
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs against
        // a profile that has no directory.
        ASSERT_TRUE(m_dir.isValid());
        m_profile = std::make_unique<CProfile>(m_dir.filePath(QStringLiteral("profile.ini")));
        // The application receives a raw pointer while the fixture keeps ownership, which is why
        // TearDown has to take it back.
        SetAppProfile(m_profile.get());
    }
    void TearDown() override
    {
        // Cleared while m_profile is still alive, since the fixture's members are destroyed only
        // after TearDown; otherwise the application would be left with a dangling pointer.
        SetAppProfile(nullptr);
        ChartTest::TearDown();
    }

    // A chart window as the shell makes it: a frame in the MDI area, the host
    // view in it (in a splitter when asked), the chart a child of the host.
    struct Window {
        // The area is a member and owns the rest through Qt's parent chain: frame, host and chart
        // are deleted with it. The raw pointers below are for access only and must not be deleted
        // by a test.
        QMdiArea area;
        CChildFrameBase* frame = nullptr;
        HostView* host = nullptr;
        CChart* chart = nullptr;
    };
    std::unique_ptr<Window> MakeWindow(bool inSplitter = false)
    {
        // The steps go from the outside in: the frame gets its widget, the area takes the frame,
        // both are shown, and the chart is created last, when its parent is already in place.
        auto w = std::make_unique<Window>();
        w->area.resize(640, 440);
        PendingWindowParams params;
        params.kind = QString::fromLatin1(kKindRealTimeChart);
        w->frame = new CBareFrame(-1, params);
        w->host = new HostView;
        if (inSplitter) {
            auto* splitter = new QSplitter(Qt::Vertical);
            // An empty pane above the host. With it the host's parent is the splitter and not the
            // frame, so a search for the host's frame has to climb more than one level.
            splitter->addWidget(new QWidget);
            splitter->addWidget(w->host);
            w->frame->setWidget(splitter);
        } else {
            w->frame->setWidget(w->host);
        }
        w->area.addSubWindow(w->frame);
        w->frame->setWindowTitle(QStringLiteral("Chart1"));
        w->frame->resize(600, 400);
        // The area has to be shown as well as the frame, because isVisible() is true only when all
        // the ancestors are visible; several tests check it on the frame.
        w->area.show();
        w->frame->show();
        w->chart = new CChart;
        // A non-fatal check, because the fatal ASSERT macros return without a value and so cannot
        // be used in a function that returns one.
        EXPECT_EQ(w->chart->Create(WS_CHILD | WS_VISIBLE, Edges(0, 0, 580, 360), w->host, 1001), 1);
        // The host is set apart from the parent widget. Other tests rely on this and give a chart
        // a host without creating its window at all.
        w->chart->m_pHost = w->host;
        return w;
    }

    // Looks an entry up by the id kept in the action's data. Null means that the entry is not in
    // the menu, which is what the tests check after a removal. An action without data reads as 0,
    // so 0 is no usable id here.
    static QAction* Command(QMenu* menu, int id)
    {
        for (QAction* a : menu->actions())
            if (a->data().toInt() == id)
                return a;
        return nullptr;
    }

    // Declared before the profile and so destroyed after it: the profile object is gone before its
    // directory is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<CProfile> m_profile;
};

TEST_F(ChartWindow, CreateKeepsAFiftyPixelClientAndTakesTheBorderOutOfTheStyle)
{
    struct Case {
        uint32_t style;
        Edges rect;
        int border;
        Edges client;
    };
    // The client rectangle starts at 0,0 and its height is raised to 50 when it would be less. The
    // first case is 210 - 10 = 200 wide and 50 - 20 = 30 high, which gives 200 by 50; the second
    // is 80 high and stays so; the third has no height at all and still gets 50.
    const Case cases[] = {
        {WS_CHILD | WS_BORDER, {10, 20, 210, 50}, 1, {0, 0, 200, 50}},
        {WS_CHILD, {0, 0, 300, 80}, 0, {0, 0, 300, 80}},
        {WS_CHILD | WS_VISIBLE, {5, 5, 105, 5}, 0, {0, 0, 100, 50}},
    };
    for (const Case& c : cases) {
        QWidget parent;
        parent.resize(400, 300);
        CChart chart;
        ASSERT_EQ(chart.Create(c.style, c.rect, &parent, 77), 1);
        EXPECT_EQ(chart.m_nBorder, c.border);
        EXPECT_EQ(chart.m_rcClient, c.client);
        // The fifty-pixel minimum belongs to m_rcClient alone. The widget keeps the rectangle it
        // was given, so the client area can be higher than the widget.
        EXPECT_EQ(chart.geometry(), c.rect.Pixels()) << "no frame of its own, whatever the border";
        EXPECT_EQ(chart.objectName(), QStringLiteral("ctl77"));
        EXPECT_EQ(chart.parentWidget(), &parent);
        // The parent is never shown, so isVisible() would be false in all three cases.
        // isVisibleTo() asks whether the chart would appear along with its parent, and that
        // follows the style bit.
        EXPECT_EQ(chart.isVisibleTo(&parent), (c.style & WS_VISIBLE) != 0);
        EXPECT_EQ(chart.Create(c.style, c.rect, &parent, 77), 0) << "made once";
        // The chart lives on the stack, so its parent must not be the one to delete it. Detaching
        // it keeps this true whatever the order of the two declarations.
        chart.setParent(nullptr);
    }
    CChart orphan;
    // Without a parent the creation fails with 0, and the chart stays in the state of one that was
    // never created.
    EXPECT_EQ(orphan.Create(WS_CHILD, Edges(0, 0, 10, 10), nullptr, 1), 0);
    EXPECT_FALSE(orphan.IsCreated());
}

TEST_F(ChartWindow, DefaultsOfANewChart)
{
    const CChart chart;
    // -1 stands for no page, and GetCurrentPage() turns it into null instead of indexing the empty
    // list.
    EXPECT_EQ(chart.m_nCurrentPage, -1);
    EXPECT_EQ(chart.GetCurrentPage(), nullptr);
    EXPECT_EQ(chart.NextPageId(), 1);
    EXPECT_EQ(chart.m_nPaneMode, 0);
    EXPECT_EQ(chart.m_nRefreshPeriod, 2000);
    EXPECT_EQ(chart.m_crBackground, 0xFFFFFFu) << "the window colour at construction";
    // 92 bytes is the one length a stored font record may have; the test with records of 91 and 93
    // bytes shows both being ignored.
    EXPECT_EQ(chart.m_lfChart, QByteArray(92, '\0'));
    EXPECT_EQ(chart.m_VScroll.Id, 10);
    EXPECT_EQ(chart.m_VScroll.Orientation, 1);
    EXPECT_EQ(chart.m_VScroll.Rect, Edges(88, 3, 98, 78));
    EXPECT_EQ(chart.m_HScroll.Id, 0) << "never placed";
    EXPECT_FALSE(chart.IsCreated());
}

TEST_F(ChartWindow, NewPagesTakeTheNextIdAndEveryPossibleSlot)
{
    auto w = MakeWindow();
    CChart& chart = *w->chart;
    chart.m_pages.push_back(std::make_unique<CChartPage>(&chart, 1, QString(), QString()));
    // The ids 1 and 4 leave a gap on purpose. The next id is the highest plus one, 4 + 1 = 5,
    // where counting the pages would give 3 and filling the gap would give 2.
    chart.m_pages.push_back(std::make_unique<CChartPage>(&chart, 4, QString(), QString()));
    // Taken just before the call, so the check below measures what AddNewPage adds and not what
    // the counter held already.
    const int64_t before = chart.m_pages[0]->m_nRepaintCounter;
    CChartPage* page = chart.AddNewPage();
    ASSERT_EQ(chart.m_pages.size(), 3u);
    EXPECT_EQ(chart.m_pages.back().get(), page);
    EXPECT_EQ(page->m_nId, 5);
    EXPECT_EQ(page->GetText(), QStringLiteral("Page 5"));
    EXPECT_EQ(page->m_pChart, &chart);
    // The slots are all there from the start, so a graph's slot number can index the array without
    // growing it first.
    EXPECT_EQ(page->m_chartSlots.size(), 100u);
    EXPECT_EQ(chart.m_pages[0]->m_nRepaintCounter, before + 1) << "every page repaints";
    // This value comes from the id, 5 - 1 = 4, and not from the position: the new page sits at
    // index 2. The two differ as soon as the ids have a gap.
    EXPECT_EQ(chart.m_nInvalidatedPage, 4) << "the last page's id - 1";

    // The current page is an index into the list, not an id. Index 2 is the third and last page; 3
    // equals the size and gives null, not a read past the end.
    chart.m_nCurrentPage = 2;
    EXPECT_EQ(chart.GetCurrentPage(), page);
    chart.m_nCurrentPage = 3;
    EXPECT_EQ(chart.GetCurrentPage(), nullptr);
}

TEST_F(ChartWindow, TitleGoesToTheHostWithTheCaptionAsStored)
{
    struct Case {
        const char* name;
        const char* caption;
        QStringList titles;
        QStringList captions;
    };
    // The title is the caption with its outer spaces removed, or the chart's name when nothing
    // remains. Two spaces trim to nothing, so the title is "Chart3"; " Bonds " gives "Bonds". The
    // caption event carries the untrimmed text in both cases.
    const Case cases[] = {
        {"Chart3", "  ", {"Chart3"}, {"  "}},
        {"Chart3", " Bonds ", {"Bonds"}, {" Bonds "}},
        {"", "  ", {}, {}},     // no title: the host hears nothing
    };
    for (const Case& c : cases) {
        // A new window for each case, because HostView only adds to its lists and its counter.
        auto w = MakeWindow();
        CChart& chart = *w->chart;
        chart.m_strName = QString::fromLatin1(c.name);
        chart.m_strCaption = QString::fromLatin1(c.caption);
        chart.AddNewPage();
        chart.AddNewPage();
        chart.UpdateTitleAndReset();
        EXPECT_EQ(w->host->titles, c.titles) << c.name << "|" << c.caption;
        EXPECT_EQ(w->host->captions, c.captions);
        // The count starts at zero with the window, so two passes for two pages also means that
        // adding the pages ran none. It holds in the third case too: a missing title silences the
        // caption but not the data reset.
        EXPECT_EQ(w->host->passes, 2) << "each page reset runs the host's data pass";
        for (const auto& page : chart.m_pages)
            EXPECT_EQ(page->m_bDataChanged, 1);
    }

    // A host that is no host view gets the caption, and no data pass.
    OtherHost editor;
    CChart chart;
    chart.m_strName = QStringLiteral("Chart9");
    // The chart is never created as a window here; the host pointer alone is enough for the
    // caption to be sent.
    chart.m_pHost = &editor;
    chart.AddNewPage();
    chart.UpdateTitleAndReset();
    // The chart has a name but no caption, so there is a title and one event goes out, carrying
    // the empty caption as stored.
    EXPECT_EQ(editor.captions, QStringList{QString()});
    // ChartHost() yields only a host that implements IChartHost, so null here is what keeps the
    // reset from asking for a data pass.
    EXPECT_EQ(chart.ChartHost(), nullptr);
}

TEST_F(ChartWindow, PageResetRebindsGraphsAndStartsTheSlotsOver)
{
    // The graph below is bound by this key alone. Its name is left unset, so "Gazprom" can reach
    // it only by a lookup during the reset.
    const QString key = m_slots.AddSecurity(QStringLiteral("TQBR"), QStringLiteral("GAZP"), QStringLiteral("Gazprom"), 2, 1);
    auto w = MakeWindow();
    CChartPage* page = w->chart->AddNewPage();
    // Set on the page and not on the graph: the reset has to hand both values down to the graphs.
    page->m_nInterval = 3600;
    page->m_nPeriodIndex = 6;
    page->m_bars.push_back(CBar());
    page->m_nFirstBarTime = 3600;
    // Filled with nonzero values so that clearing shows. The trade position must go back to 0,
    // while the session, 3, must survive the reset.
    page->m_chartSlots[1] = CChartSlot{5, 6, 7, 3};
    page->m_graphs.push_back(std::make_unique<CGraph>(1));
    // The reference stays good if the vector grows, because the vector holds pointers and the
    // graph itself does not move.
    CGraph& graph = *page->m_graphs.back();
    graph.m_pPage = page;
    graph.m_nSlot = 1;
    graph.m_strKey = key;
    // Colours are stored with red in the lowest byte, so 0x0000FF is pure red, QColor(255, 0, 0)
    // in the check on the pen. The pens do not follow this field by themselves; the reset rebuilds
    // them.
    graph.m_crUp = 0x0000FF;
    page->ResetData();
    EXPECT_EQ(graph.m_nInterval, 3600);
    EXPECT_EQ(graph.m_nPeriodIndex, 6);
    EXPECT_EQ(graph.m_strName, QStringLiteral("Gazprom"));
    EXPECT_TRUE(page->m_bars.empty());
    EXPECT_EQ(page->m_nFirstBarTime, 0);
    EXPECT_EQ(page->m_chartSlots[1].m_posTrades, 0);
    EXPECT_EQ(page->m_chartSlots[1].m_nSession, 3);
    EXPECT_EQ(graph.m_plainPens[0].color(), QColor(255, 0, 0)) << "styles remade";
    EXPECT_EQ(w->host->passes, 1);
}

TEST_F(ChartWindow, SystemMenuEntriesAndButtonsFollowTheSwitch)
{
    // Run for both layouts, so the frame is found whether the host sits directly in it or inside a
    // splitter.
    for (bool inSplitter : {false, true}) {
        auto w = MakeWindow(inSplitter);
        CChart& chart = *w->chart;
        ASSERT_EQ(chart.HostFrame(), w->frame);
        QMenu* menu = w->frame->systemMenu();
        ASSERT_NE(menu, nullptr);
        // Counted while both entries are present; the checks below are relative to this number and
        // do not depend on what else the menu holds.
        const qsizetype entries = menu->actions().size();

        // Setting the field changes nothing yet; UpdateSystemMenu() carries it over to the menu
        // and the frame's buttons.
        chart.m_bShowSystemMenu = 0;
        chart.UpdateSystemMenu();
        // 61472 is the id of Minimize and 61488 that of Maximize, as the text checks further down
        // show.
        EXPECT_EQ(Command(menu, 61472), nullptr);
        EXPECT_EQ(Command(menu, 61488), nullptr);
        EXPECT_EQ(menu->actions().size(), entries - 2);
        EXPECT_FALSE(w->frame->windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(w->frame->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(w->frame->windowFlags() & Qt::WindowCloseButtonHint) << "the other buttons stay";
        // Changing a widget's window flags makes Qt hide it, so the update has to show the frame
        // again or the window would vanish from the area.
        EXPECT_TRUE(w->frame->isVisible()) << "shown again after the style change";
        if (!inSplitter)
            SaveChartScreenshot(&w->area, QStringLiteral("frame_without_minimize_maximize"));

        chart.m_bShowSystemMenu = 1;
        chart.UpdateSystemMenu();
        const QList<QAction*> actions = menu->actions();
        // Fatal, because the lines below index entries 3 and 4. The removed entries must return to
        // these positions and not be appended at the end.
        ASSERT_EQ(actions.size(), entries);
        EXPECT_EQ(actions[3]->data().toInt(), 61472);
        EXPECT_EQ(actions[3]->text(), QStringLiteral("Minimize"));
        EXPECT_EQ(actions[4]->data().toInt(), 61488);
        EXPECT_EQ(actions[4]->text(), QStringLiteral("Maximize"));
        EXPECT_TRUE(w->frame->windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_TRUE(w->frame->windowFlags() & Qt::WindowMaximizeButtonHint);
        if (!inSplitter)
            SaveChartScreenshot(&w->area, QStringLiteral("frame_with_minimize_maximize"));

        // Nothing to change: the entries stay single.
        chart.UpdateSystemMenu();
        // A second update with the same switch must not insert the two entries again.
        EXPECT_EQ(menu->actions().size(), entries);
        // A right click on the title bar opens the menu; Maximize clicked there.
        QStyleOptionTitleBar option;
        option.initFrom(w->frame);
        // The height comes from the style in use, so the click lands in the middle of the title
        // bar under any theme. Half the width keeps it clear of the buttons at the ends.
        const int titleHeight = w->frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, w->frame);
        bool maximized = false;
        QString why;
        // The callback receives the menu that really opened, and it must be the same object the
        // chart edited. The reference captures are used while PressRight runs, so the locals
        // outlive them.
        EXPECT_TRUE(realinput::PressRight(w->frame, QPoint(w->frame->width() / 2, titleHeight / 2), [&](QMenu& open) {
            EXPECT_EQ(&open, menu);
            maximized = realinput::ChooseInOpenMenu(&open, {realinput::Item(QStringLiteral("Maximize"))},
                                                    realinput::By::Mouse, &why);
        }, &why)) << why.toStdString();
        EXPECT_TRUE(maximized) << why.toStdString();
        // Finding the entry by its text is not enough: the action that was put back must also act
        // on the frame.
        EXPECT_TRUE(w->frame->isMaximized()) << "the inserted entry works";
    }
}

TEST_F(ChartWindow, AHiddenFrameStaysHiddenAfterItsStyleChanges)
{
    auto w = MakeWindow();
    // The counterpart of the visibility check in the test above: the frame is shown again after
    // the flag change only if it was shown before it.
    w->frame->SetShownFlag(false);
    w->chart->m_bShowSystemMenu = 0;
    w->chart->UpdateSystemMenu();
    EXPECT_FALSE(w->frame->isVisible());
}

TEST_F(ChartWindow, SystemMenuAndSpaceLeaveOtherHostsAlone)
{
    OtherHost editor;
    CChart chart;
    chart.m_pHost = &editor;
    chart.m_bShowSystemMenu = 0;
    // The host is a plain widget with no chart frame around it, so this call and the next must
    // return without touching anything.
    chart.UpdateSystemMenu();     // no host view: nothing to do
    chart.ApplySpaceToHost();
    EXPECT_EQ(chart.HostFrame(), nullptr);

    auto w = MakeWindow();
    w->chart->m_nSpace = 3;
    // Hidden first to show the difference from UpdateSystemMenu(): applying the space makes a
    // hidden frame visible, while the menu update leaves it hidden.
    w->frame->hide();
    w->chart->ApplySpaceToHost();
    EXPECT_EQ(w->frame->Space(), 3);
    EXPECT_TRUE(w->frame->isVisible());
}

TEST_F(ChartWindow, CursorsByRole)
{
    auto w = MakeWindow();
    const CChart& chart = *w->chart;
    for (ChartCursor role : {ChartCursor::RowDivider, ChartCursor::ColumnDivider}) {
        const QCursor& cursor = chart.GetCursor(role);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
        EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
        // 16,16 is the centre of the 32 by 32 picture, so the active point lies on the divider
        // being dragged.
        EXPECT_EQ(cursor.hotSpot(), QPoint(16, 16)) << "the gap between the two lines";
    }
    EXPECT_EQ(chart.GetCursor(ChartCursor::Hand).shape(), Qt::PointingHandCursor);
    EXPECT_EQ(chart.GetCursor(ChartCursor::Move).shape(), Qt::SizeAllCursor);
    EXPECT_EQ(chart.GetCursor(ChartCursor::SizeUpDown).shape(), Qt::SizeVerCursor);
    EXPECT_EQ(chart.GetCursor(ChartCursor::Cross).shape(), Qt::CrossCursor);
    // In milliseconds, so a tooltip stays for about 33 seconds.
    EXPECT_EQ(chart.toolTipDuration(), 32767);
    // The row divider is the column divider turned a quarter.
    const QImage row = chart.GetCursor(ChartCursor::RowDivider).pixmap().toImage();
    const QImage column = chart.GetCursor(ChartCursor::ColumnDivider).pixmap().toImage();
    // A sample of one pixel: turning the picture swaps the axes, so what is at 16,5 in one cursor
    // is at 5,16 in the other.
    EXPECT_EQ(row.pixel(16, 5), column.pixel(5, 16));
}

TEST_F(ChartWindow, TheInPlaceEditorIsClosedAndFreed)
{
    auto w = MakeWindow();
    // A QPointer turns null when its object is destroyed, so it can be asked after the deletion,
    // where a raw pointer could not.
    QPointer<QLineEdit> editor = new QLineEdit(w->chart);
    w->chart->m_pInPlaceEdit = editor.data();
    w->chart->CloseInPlaceEditor();
    // The editor must be gone by the time the call returns; the test never runs the event loop to
    // let a later deletion happen.
    EXPECT_TRUE(editor.isNull());
    EXPECT_TRUE(w->chart->m_pInPlaceEdit.isNull());
    w->chart->CloseInPlaceEditor();   // none open: nothing
}

TEST_F(ChartWindow, RunTimeClassTest)
{
    CChart chart;
    QWidget plain;
    QWidget* asWidget = &chart;
    // The cast goes by the meta-object, so it recognises a chart held as a plain QWidget pointer
    // and refuses a widget that is none.
    EXPECT_NE(qobject_cast<CChart*>(asWidget), nullptr);
    EXPECT_EQ(qobject_cast<CChart*>(&plain), nullptr);
}

// --- Settings --------------------------------------------------------------------------------------------

TEST_F(ChartWindow, SettingsSectionBySlotNameAndSubsection)
{
    struct Case {
        int slot;
        const char* name;
        const char* subsection;
        const char* key;
    };
    // A slot of 0 or more gives a two-digit section, so 2 becomes 02, and a negative one gives
    // Global. The name is added only under Global or when it is exactly CROSSRATES, which is why
    // slot 7 with "Chart3" is just 07. A subsection always comes last, and empty parts add no
    // separator.
    const Case cases[] = {
        {2, "Chart3", "", "Charts2\\02"},
        {-1, "Chart3", "", "Charts2\\Global\\Chart3"},
        {12, "CROSSRATES", "", "Charts2\\12\\CROSSRATES"},
        {-1, "", "", "Charts2\\Global"},
        {-1, "", "Fonts", "Charts2\\Global\\Fonts"},
        {-1, "Chart3", "Fonts", "Charts2\\Global\\Chart3\\Fonts"},
        {12, "CROSSRATES", "Fonts", "Charts2\\12\\CROSSRATES\\Fonts"},
        {7, "Chart3", "Fonts", "Charts2\\07\\Fonts"},
        {7, "crossrates", "", "Charts2\\07"},       // the name is compared exactly
        {99, "", "", "Charts2\\99"},
    };
    for (const Case& c : cases) {
        CChart chart;
        chart.m_nSlot = c.slot;
        chart.m_strName = QString::fromLatin1(c.name);
        EXPECT_EQ(chart.BuildSettingsKey(QString::fromLatin1(c.subsection)), QString::fromLatin1(c.key));
        // For a chart without a slot the application builds the same section on its own. The two
        // must agree, or one would miss the settings the other has written.
        if (c.slot < 0 && !*c.subsection) {
            EXPECT_EQ(chart.BuildSettingsKey(QString()), CVormlinkApp::GetChartKey(chart.m_strName))
                << "the application's tree of chart windows";
        }
    }
}

TEST_F(ChartWindow, LoadingReadsTheSwitchesAndShowsTheInfoPane)
{
    const QString section = QStringLiteral("Charts2\\02");
    m_profile->WriteProfileInt(section, QStringLiteral("ShowSystemMenu"), 5);
    m_profile->WriteProfileInt(section, QStringLiteral("ShowPageSelector"), 0);
    m_profile->WriteProfileInt(section, QStringLiteral("DisplaySelectedItems"), 7);
    m_profile->WriteProfileInt(section, QStringLiteral("DisplayHotItems"), 3);
    m_profile->WriteProfileInt(section, QStringLiteral("CurrentPage"), 2);
    m_profile->WriteProfileInt(section, QStringLiteral("TileMode"), 3);

    CChart chart;
    chart.m_nSlot = 2;
    chart.m_strName = QStringLiteral("Chart3");
    // Set to the opposite of what is expected, so the 1 found below can only have come from the
    // profile.
    chart.m_bShowSystemMenu = 0;
    chart.LoadSettings();
    // Loading switches the pane mode from its initial 0 to 1. No key for it was written above, so
    // this is the work of the load itself.
    EXPECT_EQ(chart.m_nPaneMode, 1);
    EXPECT_EQ(chart.m_bShowSystemMenu, 1) << "any nonzero value is on";
    EXPECT_EQ(chart.m_bShowPageSelector, 0);
    EXPECT_EQ(chart.m_nDisplaySelectedItems, 7) << "stored as read";
    EXPECT_EQ(chart.m_nDisplayHotItems, 3);
    EXPECT_EQ(chart.m_nCurrentPage, 2);
    EXPECT_EQ(chart.m_nTileMode, 3);

    chart.SaveSettings();
    // The 5 in the profile has been replaced by the normalised 1. The default of -1 would show up
    // if the key were missing.
    EXPECT_EQ(m_profile->GetProfileInt(section, QStringLiteral("ShowSystemMenu"), -1), 1);

    // Nothing stored: page 0, the values the chart had.
    CChart fresh;
    fresh.m_nSlot = 5;
    fresh.m_nTileMode = 2;
    // The current page and the tile mode behave differently when nothing is stored: the page falls
    // back to 0 whatever the chart had, 4 here, while the tile mode keeps its own value of 2.
    fresh.m_nCurrentPage = 4;
    fresh.LoadSettings();
    EXPECT_EQ(fresh.m_nCurrentPage, 0);
    EXPECT_EQ(fresh.m_nTileMode, 2);
    EXPECT_EQ(fresh.m_nDisplaySelectedItems, 1);
    EXPECT_EQ(fresh.m_nPaneMode, 1);
}

TEST_F(ChartWindow, EverySavedValueIsReadBackOnReopen)
{
    QFont face(QStringLiteral("DejaVu Sans"));
    face.setPixelSize(15);
    face.setBold(true);
    QFont info(QStringLiteral("DejaVu Sans"));
    info.setPixelSize(11);
    info.setItalic(true);
    {
        // The block destroys the first chart before the second one loads, so the values can travel
        // only through the profile.
        CChart chart;
        chart.m_strName = QStringLiteral("Chart4");
        chart.m_lfChart = LogFontFromFont(face);
        chart.m_lfInfo = LogFontFromFont(info);
        // Both switches are off because with a switch on the font built is the system's and the
        // stored description would not show in it.
        chart.m_bUseSystemFont = 0;
        chart.m_bUseSystemFontInfo = 0;
        chart.m_nCurrentPage = 1;
        chart.m_nTileMode = 2;
        chart.m_bShowPageSelector = 0;
        chart.SaveSettings();
    }
    CChart reopened;
    reopened.m_strName = QStringLiteral("Chart4");
    reopened.LoadSettings();
    // The record is compared byte for byte, and the checks on the fonts then show that
    // LoadSettings also rebuilds them from the records.
    EXPECT_EQ(reopened.m_lfChart, LogFontFromFont(face));
    EXPECT_EQ(reopened.m_bUseSystemFont, 0);
    EXPECT_EQ(reopened.m_bUseSystemFontInfo, 0);
    EXPECT_EQ(reopened.m_fontChart.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(reopened.m_fontChart.pixelSize(), 15);
    EXPECT_TRUE(reopened.m_fontChart.bold());
    EXPECT_EQ(reopened.m_fontInfo.pixelSize(), 11);
    EXPECT_TRUE(reopened.m_fontInfo.italic());
    EXPECT_EQ(reopened.m_nCurrentPage, 1);
    EXPECT_EQ(reopened.m_nTileMode, 2);
    EXPECT_EQ(reopened.m_bShowPageSelector, 0);
}

TEST_F(ChartWindow, PagesGraphsAndIndicatorsComeBackWithTheChart)
{
    {
        CChart chart;
        chart.m_strName = QStringLiteral("Chart5");
        chart.AddNewPage();
        CChartPage* second = chart.AddNewPage();
        second->m_strCaption = QStringLiteral("Five minutes");
        second->m_nPeriodIndex = 1;
        second->m_nInterval = 300;
        second->m_bGridLines = 0;
        // Hidden on the second page only. The legend of that page stays visible, so the check on
        // it further down shows that each element keeps its own state.
        second->m_Navigator.SetVisible(false);
        chart.m_pages[0]->m_Navigator.Position = QPoint(140, 0);
        chart.m_pages[0]->m_Navigator.Size = QSize(220, 40);
        CGraph* graph = second->NewGraph(1, QStringLiteral("TQBRSBER"), 0, QStringLiteral("Sber"), QString());
        graph->m_strCaption = QStringLiteral("Sberbank");
        graph->m_nGraphType = 2;
        graph->m_crUp = 0x123456;
        graph->m_nHistoryDepth = 3;
        graph->m_bSkipEmptySessions = 1;
        graph->m_strHistoryServer = QStringLiteral("127.0.0.1:4100");
        graph->m_dYMax = 87.5;
        CGraphIndicator rsi(graph, 0);
        rsi.SetKind(IK_RSI);
        rsi.m_params.Periods1 = 21;
        // The call returns the copy owned by the graph. The colour is set on that copy; the local
        // indicator is not the one that gets saved.
        graph->AddIndicatorCopy(rsi, QStringLiteral("Slow RSI"))->m_crUp = 0x00FF00;
        second->m_nCurrentGraph = 0;
        // The pane mode is saved with the pages, not with the settings: SaveSettings() is never
        // called in this test.
        chart.m_nPaneMode = 0;
        chart.SavePages();
    }
    CChart reopened;
    reopened.m_strName = QStringLiteral("Chart5");
    // The order matters. LoadSettings() sets the pane mode to 1, and LoadPages() then puts back
    // the stored 0; the other way round the pane the chart was left in would be lost.
    reopened.LoadSettings();
    ASSERT_TRUE(reopened.LoadPages());
    EXPECT_EQ(reopened.m_nPaneMode, 0) << "the pane it was left in";
    ASSERT_EQ(reopened.m_pages.size(), 2u);
    const CChartPage& page = *reopened.m_pages[1];
    EXPECT_EQ(page.m_nId, 2);
    EXPECT_EQ(page.m_strCaption, QStringLiteral("Five minutes"));
    EXPECT_EQ(page.m_nPeriodIndex, 1);
    EXPECT_EQ(page.m_nInterval, 300);
    EXPECT_EQ(page.m_bGridLines, 0);
    EXPECT_FALSE(page.m_Navigator.IsVisible());
    EXPECT_TRUE(page.m_Legend.IsVisible());
    // The trader's move and size of the first page's navigator.
    EXPECT_EQ(reopened.m_pages[0]->m_Navigator.Position.x(), 140);
    EXPECT_EQ(reopened.m_pages[0]->m_Navigator.Size, QSize(220, 40));
    ASSERT_EQ(page.m_graphs.size(), 1u);
    const CGraph& graph = *page.m_graphs[0];
    EXPECT_EQ(graph.m_strKey, QStringLiteral("TQBRSBER"));
    EXPECT_EQ(graph.m_nSlot, 1);
    EXPECT_EQ(graph.m_strName, QStringLiteral("Sber"));
    EXPECT_EQ(graph.m_strCaption, QStringLiteral("Sberbank"));
    EXPECT_EQ(graph.m_nGraphType, 2);
    EXPECT_EQ(graph.m_crUp, 0x123456u);
    EXPECT_EQ(graph.m_nHistoryDepth, 3);
    EXPECT_EQ(graph.m_bSkipEmptySessions, 1);
    EXPECT_EQ(graph.m_strHistoryServer, QStringLiteral("127.0.0.1:4100"));
    EXPECT_EQ(graph.m_dYMax, 87.5);
    // The links to the owner are not data from the profile but must point into the newly loaded
    // tree: graph to page here, and indicator to graph below.
    EXPECT_EQ(graph.m_pPage, &page);
    ASSERT_EQ(graph.m_indicators.size(), 1u);
    const CGraphIndicator& indicator = *graph.m_indicators[0];
    EXPECT_EQ(indicator.m_nKind, IK_RSI);
    EXPECT_EQ(indicator.m_params.Periods1, 21);
    EXPECT_EQ(indicator.m_strCaption, QStringLiteral("Slow RSI"));
    EXPECT_EQ(indicator.m_crUp, 0x00FF00u);
    EXPECT_EQ(indicator.m_pParent, &graph);

    // A chart that saved no pages keeps the ones it has.
    CChart other;
    other.m_strName = QStringLiteral("Chart6");
    other.AddNewPage();
    // False means that nothing was stored, and the page list must then be left as it was.
    EXPECT_FALSE(other.LoadPages());
    EXPECT_EQ(other.m_pages.size(), 1u);
}

namespace {

// The client log's texts since `from`, one a line.
QString ChartLogSince(qsizetype from)
{
    return testlog::EventsSince(from).join(QLatin1Char('\n'));
}

} // namespace

TEST_F(ChartWindow, StoredPagesAreReadWithinBounds)
{
    const QString base = QStringLiteral("Charts2\\Global\\Chart7\\Pages");
    // The count promises two billion pages while just Page0 is stored, so the loader has to stop
    // at what exists.
    m_profile->WriteProfileInt(base, QStringLiteral("Count"), 2000000000);
    m_profile->WriteProfileInt(base + QStringLiteral("\\Page0"), QStringLiteral("Count"), 1);
    const QString graph = base + QStringLiteral("\\Page0\\Graph0");
    m_profile->WriteProfileString(graph, QStringLiteral("Key"), QStringLiteral("TQBRGAZP"));
    m_profile->WriteProfileString(graph, QStringLiteral("YMax"), QStringLiteral("not a number"));
    m_profile->WriteProfileInt(graph, QStringLiteral("Count"), 2);
    // An indicator of an unknown kind, and one whose parameters are cut short.
    m_profile->WriteProfileInt(graph + QStringLiteral("\\Indicator0"), QStringLiteral("Kind"), 99);
    m_profile->WriteProfileInt(graph + QStringLiteral("\\Indicator1"), QStringLiteral("Kind"), IK_RSI);
    // Seven bytes are too few for a whole parameter record, so the record is dropped as a unit and
    // not copied in part.
    m_profile->WriteProfileBinary(graph + QStringLiteral("\\Indicator1"), QStringLiteral("Params"), QByteArray(7, '\x7F'));
    // A navigator moved and sized past any screen, and one too small to grip.
    const QString page = base + QStringLiteral("\\Page0");
    // Positions and sizes are brought into range, not refused: -2000000000 becomes -16384, the
    // width of 3 becomes 20 and the height of 2000000000 becomes 16384. The log keeps the values
    // as they were read.
    m_profile->WriteProfileInt(page, QStringLiteral("NavigatorX"), -2000000000);
    m_profile->WriteProfileInt(page, QStringLiteral("NavigatorWidth"), 3);
    m_profile->WriteProfileInt(page, QStringLiteral("NavigatorHeight"), 2000000000);
    // Taken before the load, so the log checked below holds only what this load wrote.
    const qsizetype logged = testlog::EventCount();
    CChart chart;
    chart.m_strName = QStringLiteral("Chart7");
    ASSERT_TRUE(chart.LoadPages());
    const CNavigator& navigator = chart.m_pages[0]->m_Navigator;
    EXPECT_EQ(navigator.Position.x(), -16384);
    EXPECT_EQ(navigator.Size, QSize(20, 16384));
    const QString log = ChartLogSince(logged);
    for (const char* entry : {"NavigatorX -2000000000", "NavigatorWidth 3", "NavigatorHeight 2000000000"})
        EXPECT_TRUE(log.contains(QString::fromLatin1(entry))) << entry << " in " << log.toStdString();
    EXPECT_EQ(chart.m_pages.size(), 1u) << "no page beyond those stored";
    ASSERT_EQ(chart.m_pages[0]->m_graphs.size(), 1u);
    const CGraph& g = *chart.m_pages[0]->m_graphs[0];
    EXPECT_EQ(g.m_dYMax, 100.0) << "an unreadable value keeps the default";
    ASSERT_EQ(g.m_indicators.size(), 1u) << "the unknown kind is left out";
    // The expected parameters are asked of a new indicator of the same kind, so the test need not
    // repeat their values. The one that was loaded is stored Indicator1, now at index 0 because
    // Indicator0 was left out.
    CGraphIndicator fresh;
    fresh.SetKind(IK_RSI);
    EXPECT_EQ(g.m_indicators[0]->m_params.Periods1, fresh.m_params.Periods1) << "the kind's own parameters";
}

namespace {

// Adds up the graphs over all pages, to compare with a limit that applies to the whole window.
size_t LoadedGraphs(const CChart& chart)
{
    size_t n = 0;
    for (const auto& page : chart.m_pages)
        n += page->m_graphs.size();
    return n;
}

size_t LoadedIndicators(const CChart& chart)
{
    size_t n = 0;
    for (const auto& page : chart.m_pages)
        for (const auto& graph : page->m_graphs)
            n += graph->m_indicators.size();
    return n;
}

} // namespace

// A damaged profile costs no more than a window's worth: one page entry of
// a few bytes whose count announces 1000 graphs makes none (they are not
// stored), and pages full of stored graphs and indicators are cut per
// graph, per page and per window, each cut logged with its key.
TEST_F(ChartWindow, DamagedPagesLoadABoundedNumberOfGraphsAndIndicators)
{
    const QString base = QStringLiteral("Charts2\\Global\\Chart8\\Pages");
    m_profile->WriteProfileInt(base, QStringLiteral("Count"), 1);
    // The count is all that is written for this page; no Graph0 section exists below it.
    m_profile->WriteProfileInt(base + QStringLiteral("\\Page0"), QStringLiteral("Count"), 1000);
    {
        CChart chart;
        chart.m_strName = QStringLiteral("Chart8");
        ASSERT_TRUE(chart.LoadPages());
        ASSERT_EQ(chart.m_pages.size(), 1u);
        EXPECT_EQ(LoadedGraphs(chart), 0u) << "a count beyond the graphs stored makes none";
    }

    // Three pages of 40 stored graphs; the first ten graphs of the first
    // page with 20 stored indicators each, all counts saying 1000.
    const QString full = QStringLiteral("Charts2\\Global\\Chart9\\Pages");
    m_profile->WriteProfileInt(full, QStringLiteral("Count"), 1000);
    // 120 graphs and 200 indicators are stored in all, more than each of the limits, so every cut
    // has something to remove.
    for (int i = 0; i < 3; ++i) {
        const QString page = full + QStringLiteral("\\Page%1").arg(i);
        m_profile->WriteProfileInt(page, QStringLiteral("Count"), 1000);
        for (int j = 0; j < 40; ++j) {
            const QString graph = page + QStringLiteral("\\Graph%1").arg(j);
            m_profile->WriteProfileString(graph, QStringLiteral("Key"), QStringLiteral("TQBRGAZP"));
            m_profile->WriteProfileInt(graph, QStringLiteral("Count"), 1000);
            // The loop's condition also picks the place: outside the first ten graphs of page 0 it
            // is false at once, and no indicators are written.
            for (int k = 0; i == 0 && j < 10 && k < 20; ++k)
                m_profile->WriteProfileInt(graph + QStringLiteral("\\Indicator%1").arg(k), QStringLiteral("Kind"), IK_MA);
        }
    }
    const qsizetype before = testlog::EventCount();
    CChart chart;
    chart.m_strName = QStringLiteral("Chart9");
    ASSERT_TRUE(chart.LoadPages());
    ASSERT_EQ(chart.m_pages.size(), 3u);
    EXPECT_EQ(chart.m_pages[0]->m_graphs.size(), 32u) << "graphs per page";
    EXPECT_EQ(chart.m_pages[1]->m_graphs.size(), 32u);
    // The first two pages use up the window's allowance, 32 + 32 = 64 graphs, so the third page is
    // made but stays empty.
    EXPECT_EQ(chart.m_pages[2]->m_graphs.size(), 0u) << "graphs per window";
    EXPECT_EQ(chart.m_pages[0]->m_graphs[0]->m_indicators.size(), 16u) << "indicators per graph";
    // Eight graphs of 16 indicators reach 128. Graphs 0 to 7 are therefore full, and graphs 8 and
    // 9 get none although 20 are stored for each; the log names Graph8\Indicator0 as the first one
    // refused.
    EXPECT_EQ(LoadedIndicators(chart), 128u) << "indicators per window";
    EXPECT_EQ(chart.m_pages[0]->m_graphs[9]->m_indicators.size(), 0u);
    const QString logged = ChartLogSince(before);
    for (const char* key : {"Chart9\\Pages\\Count 1000 cut to 32", "Chart9\\Pages\\Page0\\Count 1000 cut to 32",
                            "Chart9\\Pages\\Page0\\Graph0\\Count 1000 cut to 16",
                            "Chart9\\Pages\\Page2\\Graph0 not loaded", "Chart9\\Pages\\Page0\\Graph8\\Indicator0 not loaded"})
        EXPECT_TRUE(logged.contains(QLatin1String(key))) << key << "\n" << logged.toStdString();
}

// Stored parameters an indicator cannot compute with (a period at the top
// of the int range for the adaptive average) are not taken: the kind's own
// stay, with a log line.
TEST_F(ChartWindow, StoredIndicatorParametersOutOfRangeKeepTheKindsOwn)
{
    const QString base = QStringLiteral("Charts2\\Global\\Chart10\\Pages");
    m_profile->WriteProfileInt(base, QStringLiteral("Count"), 1);
    m_profile->WriteProfileInt(base + QStringLiteral("\\Page0"), QStringLiteral("Count"), 1);
    const QString graph = base + QStringLiteral("\\Page0\\Graph0");
    m_profile->WriteProfileString(graph, QStringLiteral("Key"), QStringLiteral("TQBRGAZP"));
    m_profile->WriteProfileInt(graph, QStringLiteral("Count"), 2);
    CGraphIndicator kind;
    kind.SetKind(IK_MA);
    // Starts from the kind's own parameters, so the record differs from a good one in just the two
    // fields set below.
    INDPARAMS extreme = kind.m_params;
    extreme.Periods1 = std::numeric_limits<int32_t>::max();
    extreme.AverageMethod = AM_ADAPTIVE;
    INDPARAMS fine = kind.m_params;
    fine.Periods1 = 50;
    for (const auto& [n, params] : {std::pair{0, extreme}, std::pair{1, fine}}) {
        const QString section = graph + QStringLiteral("\\Indicator%1").arg(n);
        m_profile->WriteProfileInt(section, QStringLiteral("Kind"), IK_MA);
        // The record is the structure's bytes as they lie in memory, so a change to the layout of
        // INDPARAMS also changes what stored profiles mean.
        m_profile->WriteProfileBinary(section, QStringLiteral("Params"),
                                      QByteArray(reinterpret_cast<const char*>(&params), sizeof params));
    }
    const qsizetype before = testlog::EventCount();
    CChart chart;
    chart.m_strName = QStringLiteral("Chart10");
    ASSERT_TRUE(chart.LoadPages());
    // Bad parameters do not cost the indicator itself: both are loaded, the first with the
    // parameters of its kind.
    ASSERT_EQ(LoadedIndicators(chart), 2u);
    const CGraph& g = *chart.m_pages[0]->m_graphs[0];
    EXPECT_EQ(g.m_indicators[0]->m_params.Periods1, kind.m_params.Periods1);
    // The averaging method is dropped along with the period, so a refused record is not mixed with
    // the defaults.
    EXPECT_EQ(g.m_indicators[0]->m_params.AverageMethod, kind.m_params.AverageMethod);
    EXPECT_EQ(g.m_indicators[1]->m_params.Periods1, 50) << "parameters in range are taken";
    EXPECT_TRUE(ChartLogSince(before).contains(QLatin1String("Graph0\\Indicator0\\Params out of range")))
        << ChartLogSince(before).toStdString();
}

// The corners a chart window was saved with are checked before a width is
// made of them: the far ends of the int range make no frame.
TEST_F(ChartWindow, SavedFramesBeyondAnyScreenAreNotUsed)
{
    const QString section = QStringLiteral("Charts2\\Global\\Chart11");
    struct Case {
        int x0, y0, x1, y1;
        bool used;
    };
    const int kMin = std::numeric_limits<int>::min();
    const int kMax = std::numeric_limits<int>::max();
    // The width kMax - kMin does not fit an int, so the corners have to be judged before they are
    // subtracted. Equal x corners make a frame without width and are refused as well. Negative
    // corners alone are fine: -200 to 600 is a frame 800 wide.
    const Case cases[] = {
        {kMin, 0, kMax, 400, false}, {0, kMin, 600, kMax, false}, {kMax, kMax, kMin, kMin, false},
        {10, 20, 10, 400, false},    {-200, -100, 600, 400, true}, {10, 20, 610, 420, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << ' ' << c.y0 << ' ' << c.x1 << ' ' << c.y1);
        m_profile->WriteProfileInt(section, QStringLiteral("x0"), c.x0);
        m_profile->WriteProfileInt(section, QStringLiteral("y0"), c.y0);
        m_profile->WriteProfileInt(section, QStringLiteral("x1"), c.x1);
        m_profile->WriteProfileInt(section, QStringLiteral("y1"), c.y1);
        // A recognisable starting value: when the stored corners are refused, the caller's
        // rectangle must come back unchanged.
        QRect frame(5, 6, 300, 200);
        EXPECT_EQ(ReadSavedChartFrame(*m_profile, section, frame), c.used);
        // The stored right and bottom edges lie just outside the frame, while QRect takes its last
        // pixel inside, hence the - 1. Corners 10,20 and 610,420 give pixels 10 to 609 and 20 to
        // 419, a frame of 600 by 400.
        EXPECT_EQ(frame, c.used ? QRect(QPoint(c.x0, c.y0), QPoint(c.x1 - 1, c.y1 - 1)) : QRect(5, 6, 300, 200));
    }
}

TEST_F(ChartWindow, AFontRecordOfAnotherSizeIsIgnored)
{
    const QString section = QStringLiteral("Charts2\\Global\\Chart5");
    // One byte short here and one byte long below, so the length has to match exactly and a longer
    // record is not cut to fit.
    m_profile->WriteProfileBinary(section, QStringLiteral("LF"), QByteArray(91, 'x'));
    m_profile->WriteProfileBinary(section, QStringLiteral("LFInfo"), QByteArray(93, 'x'));
    CChart chart;
    chart.m_strName = QStringLiteral("Chart5");
    chart.LoadSettings();
    EXPECT_EQ(chart.m_lfChart, QByteArray(92, '\0'));
    EXPECT_EQ(chart.m_lfInfo, QByteArray(92, '\0'));
}

TEST_F(ChartWindow, TheSystemFontSwitchHidesTheStoredDescription)
{
    QFont face(QStringLiteral("DejaVu Sans"));
    face.setPixelSize(23);
    CChart chart;
    chart.m_lfChart = LogFontFromFont(face);
    chart.CreateFonts();
    EXPECT_NE(chart.m_fontChart.pixelSize(), 23) << "the system's GUI font while the switch is on";
    // The switch is read when the fonts are made, so CreateFonts() has to run again before the
    // stored description takes effect.
    chart.m_bUseSystemFont = 0;
    chart.CreateFonts();
    EXPECT_EQ(chart.m_fontChart.pixelSize(), 23);
    EXPECT_EQ(chart.m_lfChart, LogFontFromFont(face)) << "the description itself never changes";
}

TEST_F(ChartWindow, LoadingAppliesTheSystemMenuSwitchToTheFrame)
{
    auto w = MakeWindow();
    // The chart has neither a name nor a slot, so its section is plain Charts2\Global.
    m_profile->WriteProfileInt(QStringLiteral("Charts2\\Global"), QStringLiteral("ShowSystemMenu"), 0);
    // No call to UpdateSystemMenu() follows; loading has to pass the switch on to the frame
    // itself.
    w->chart->LoadSettings();
    EXPECT_EQ(Command(w->frame->systemMenu(), 61472), nullptr);
    EXPECT_FALSE(w->frame->windowFlags() & Qt::WindowMaximizeButtonHint);
}

} // namespace
