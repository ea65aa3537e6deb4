// The chart host view in a real-time chart window, offscreen: the panes and
// the data pass, the commands and their update rules, the horizontal wheel,
// graphs of securities, the editors (faked here) and printing. The slots are
// connected sessions whose replicas the tests fill.
#include "support/ChartTest.h"
#include "support/ChartMenuInput.h"
#include "support/LiveDataTest.h"

#include "app/ShellRegistry.h"
#include "charts/ChartEditors.h"
#include "charts/ChartFrame.h"
#include "charts/ChartLayout.h"
#include "charts/ChartPage.h"
#include "charts/ChartView2.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"
#include "charts/IndicatorPrototypes.h"
#include "core/iface/MicexCodes.h"
#include "session/SlotMessages.h"
#include "tables/rows/Security.h"
#include "tests/support/EventWait.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QPaintEngine>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

namespace {

// --- The editors, faked ------------------------------------------------------------------------------------

struct FakeAddGraph : CAddGraphDlg {
    explicit FakeAddGraph(std::vector<AddGraphEntry> entries) : m_entries(std::move(entries)) {}
    // Returns at once without a window, and the command then goes on to take Entries(). A test
    // therefore decides the outcome beforehand through the list it gave the constructor.
    int DoModal(QWidget*) override { return 1; }
    std::vector<AddGraphEntry> Entries() const override { return m_entries; }
    std::vector<AddGraphEntry> m_entries;
};

// Notes what the view hands to the graph editor. FreeItems empties the flags, so focused describes
// the latest filling only, in the order the graphs were added.
struct FakeGraphEditor : CGraphCollection {
    void FreeItems() override { focused.clear(); }
    void SetOwner(CChart* c, int s, uint8_t) override
    {
        chart = c;
        slot = s;
    }
    void AddItem(const CGraph& graph) override { focused.push_back(graph.m_bFocused != 0); }
    int DoModal(QWidget*) override { return result; }
    CChart* chart = nullptr;
    int slot = -2;
    std::vector<bool> focused;
    int result = 1;
};

// The indicator chooser: picks the prototypes at the given places.
struct FakeChooser : CIndicatorCollection {
    explicit FakeChooser(std::vector<size_t> picks) : m_picks(std::move(picks)) {}
    void FreeItems() override { m_items.clear(); }
    void SetCurrentIndex(int) override {}
    void SetOwner(CChart*, CGraph*, int) override {}
    // Keeps the caller's own objects, not copies, because DoModal answers by writing m_bSelected
    // into them. The pointers are good only as long as the caller's indicators live.
    void AddItem(CGraphIndicator& indicator) override { m_items.push_back(&indicator); }
    int DoModal(QWidget*) override
    {
        // Places count in the order of the AddItem calls. With picks {0, 2} and four items the
        // flags become 1, 0, 1, 0. Items not picked are cleared explicitly, so an earlier
        // selection can't pass for a choice, and a pick beyond the list selects nothing.
        for (size_t i = 0; i < m_items.size(); ++i)
            m_items[i]->m_bSelected = std::find(m_picks.begin(), m_picks.end(), i) != m_picks.end() ? 1 : 0;
        return 1;
    }
    bool IsCheckMode() const override { return false; }
    std::vector<size_t> m_picks;
    std::vector<CGraphIndicator*> m_items;
};

// Keeps what it was given where the test reads it after the editor goes.
struct FakePageEditor : CPageCollection {
    // Holds a reference, so the vector has to outlive the editor. FakeEditors passes its own
    // pagesSelected, which stays readable after the view has dropped the editor.
    explicit FakePageEditor(std::vector<bool>& selected) : m_selected(selected) {}
    void FreeItems() override { m_selected.clear(); }
    void AddItem(const CChartPage& page) override { m_selected.push_back(page.m_bSelected != 0); }
    int DoModal(QWidget*) override { return 1; }
    std::vector<bool>& m_selected;
};

// The editors the view reaches through SetChartEditors. The graph and indicator editors are
// members lent by reference and keep their state between openings. The Add Graph dialog and the
// indicator chooser are made anew per call from copies of addGraph and picks, so a test must fill
// those two before it triggers the command.
struct FakeEditors : IChartEditors {
    std::unique_ptr<CAddGraphDlg> CreateAddGraphDialog(CChart&, int) override
    {
        return std::make_unique<FakeAddGraph>(addGraph);
    }
    CGraphCollection& GraphEditor() override { return graphs; }
    CIndicatorCollection& IndicatorEditor() override { return indicators; }
    std::unique_ptr<CIndicatorCollection> CreateIndicatorChooser() override { return std::make_unique<FakeChooser>(picks); }
    std::unique_ptr<CPageCollection> CreatePageEditor(CChart&) override
    {
        // Counts editors created, whether or not DoModal is then run on them.
        ++pageEditors;
        return std::make_unique<FakePageEditor>(pagesSelected);
    }
    bool EditSecurities(QWidget*, int, std::vector<CLSecurity*>&) override { return false; }
    bool EditChartWindows(QWidget*, CChart& chart, bool infoPane) override
    {
        chartWindows.push_back({&chart, infoPane});
        return true;
    }

    std::vector<AddGraphEntry> addGraph;
    std::vector<std::pair<CChart*, bool>> chartWindows;
    FakeGraphEditor graphs;
    // Has no picks, so running it deselects each indicator it was given.
    FakeChooser indicators{{}};
    std::vector<size_t> picks;
    int pageEditors = 0;
    std::vector<bool> pagesSelected;
};

// --- A device that keeps the texts drawn on it ------------------------------------------------------------

class TextEngine : public QPaintEngine {
public:
    // Claiming all features keeps QPainter from emulating any of them through other drawing calls.
    TextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    // The position is stored as the painter passes it. updateState drops the painter's state, so
    // no transformation is applied to it here.
    void drawTextItem(const QPointF& p, const QTextItem& item) override { texts.push_back({p, item.text()}); }
    Type type() const override { return QPaintEngine::User; }
    std::vector<std::pair<QPointF, QString>> texts;
};

class TextDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &m_engine; }
    std::vector<std::pair<QPointF, QString>>& Texts() { return m_engine.texts; }

protected:
    // An A4 sheet at 300 dots an inch: 210 mm / 25.4 * 300 is 2480 dots across, and 297 mm gives
    // 3508 down. Tests that print on this device use the same size for their rectangle.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return 2480;
        case PdmHeight: return 3508;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 300;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        // Qt divides this metric by the same factor to get the fractional pixel ratio, so
        // returning the factor itself means a ratio of exactly 1.0.
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 1;
        }
    }

private:
    // paintEngine() is const but has to hand out a pointer through which the painter changes the
    // engine, hence mutable.
    mutable TextEngine m_engine;
};

// --- The fixture ---------------------------------------------------------------------------------------------

class ChartView : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureChartApplication(); }
    void SetUp() override
    {
        // The colours, the slot array and the editors are global settings, put in place before
        // OpenChartWindow so that the window finds them from its construction on.
        SetSystemColours(PinnedColours());
        SetSlotArray(&m_slots);
        SetChartEditors(&m_editors);
        m_area.resize(900, 600);
        m_area.show();
        m_frame = OpenChartWindow(m_area, QStringLiteral("Chart1"));
        m_view = m_frame->View();
        m_sber = m_slots.AddSecurity(1, QStringLiteral("TQBR"), QStringLiteral("SBER"), 2, 1);
        m_gazp = m_slots.AddSecurity(1, QStringLiteral("TQBR"), QStringLiteral("GAZP"), 2, 1);
    }
    void TearDown() override
    {
        // The window goes first, while the slot array and the editors it may use are still
        // installed. The globals are cleared afterwards because they point at members of this
        // fixture, which die with the test.
        m_frame->SetNoSave(true);
        delete m_frame;
        SetChartEditors(nullptr);
        SetSlotArray(nullptr);
        SetSystemColours(SystemColours());
    }
    CChart& Chart() { return m_view->Chart(); }
    CChartPage& Page() { return *Chart().GetCurrentPage(); }
    CmdState State(int id) { return m_view->Commands().State(id); }
    // The command clicked in the chart's menu that holds it, opened by a
    // right click where that menu opens.
    void Trigger(int id)
    {
        ChooseInChartMenu(*m_view, MenuOf(id), id);
    }
    // Names the menu through which Trigger reaches a command. The pane shown counts first: in the
    // info pane each id maps to InfoOnly, so a command absent from that menu can't be triggered
    // there. In the chart pane an id without a case falls to Pane, so a test that triggers another
    // command of the Item or Indicator menu needs a case here.
    QString MenuOf(int id)
    {
        if (Chart().m_nPaneMode == 1)
            return QStringLiteral("InfoOnly");
        switch (id) {
        case kCmdChartPane: return QStringLiteral("Info");
        case kCmdEditGraph:
        case kCmdRemoveGraph:
        case kCmdLine: return QStringLiteral("Item");
        case kCmdRemoveIndicator: return QStringLiteral("Indicator");
        default: return QStringLiteral("Pane");
        }
    }
    // A new window starts in the info pane, so tests of pages, graphs and their menus call this
    // first. It goes through the menu like any other command.
    void ChartPane() { Trigger(kCmdChartPane); }

    LiveSlots m_slots{3};
    PostedMessages m_host;
    FakeEditors m_editors;
    QMdiArea m_area;
    CChartFrame* m_frame = nullptr;
    CChartView2* m_view = nullptr;
    CLSecurity* m_sber = nullptr;
    CLSecurity* m_gazp = nullptr;
};

TEST_F(ChartView, NewWindowShowsTheInfoPaneWhereThePassAndBookRequestsDoNothing)
{
    ASSERT_NE(m_view, nullptr);
    EXPECT_EQ(m_frame->ViewKind(), SlotViewKind::RealTimeChart);
    EXPECT_TRUE(m_view->HasActiveChart());
    EXPECT_EQ(Chart().m_nPaneMode, 1);
    EXPECT_EQ(Chart().objectName(), QStringLiteral("ctl311"));
    m_view->AddSecurityToChart(1, *m_sber);
    // One trade in each of two neighbouring minutes. The pass at the end of the test makes two
    // bars of them, which shows that the empty graph before it was due to the pane and not to
    // missing data.
    m_slots.AddTrade(1, m_sber, LocalTime(2026, 12, 11, 10, 0, 5), 25010, 10);
    m_slots.AddTrade(1, m_sber, LocalTime(2026, 12, 11, 10, 1, 5), 25020, 5);
    // With the book visible and its own orders wanted, the info pane is the one thing left to hold
    // the request back. The same notice posts a message once the chart pane is shown.
    Page().m_Orderbook.SetVisible(true);
    Page().m_Orderbook.m_bOwnOrders = 1;

    // The session's notices: one pass waits however many arrive.
    m_frame->NotifyChart(ChartNotice::LiveData, 1);
    m_frame->NotifyChart(ChartNotice::LiveData, 1);
    EXPECT_TRUE(m_view->IsLiveDataPending());
    // The pass is queued as an event for the view. Delivering the view's posted events runs it
    // here and now, without waiting on an event loop.
    QCoreApplication::sendPostedEvents(m_view);
    EXPECT_FALSE(m_view->IsLiveDataPending());
    m_frame->NotifyChart(ChartNotice::PostOrderbookRefresh, 1);
    EXPECT_TRUE(Page().m_graphs[0]->m_bars.empty());
    EXPECT_TRUE(m_host.Delivered().empty());
    // A window of its own has no table above to list securities from: its
    // pane says so and where the chart is, in the top band, not blank.
    EXPECT_TRUE(Chart().m_strEmptyInfo.contains(QStringLiteral("choose Chart Pane"))) << Chart().m_strEmptyInfo.toStdString();
    const QImage pane = Chart().grab().toImage();
    // The background is sampled at the middle of the width, 20 rows above the bottom, away from
    // the words. The loop then counts differing pixels in the top band of the left half, starting
    // a few pixels in so that the pane's edge isn't counted as ink.
    const QRgb background = pane.pixel(pane.width() / 2, pane.height() - 20);
    int inked = 0;
    for (int y = 6; y < std::min(pane.height(), 60); ++y)
        for (int x = 8; x < pane.width() / 2; ++x)
            inked += pane.pixel(x, y) != background ? 1 : 0;
    EXPECT_GT(inked, 100) << "the pane's words are drawn";
    SaveChartScreenshot(m_frame, QStringLiteral("chart_view_info_pane"));

    ChartPane();
    EXPECT_EQ(Chart().m_nPaneMode, 0);
    m_frame->NotifyChart(ChartNotice::LiveData, 1);
    QCoreApplication::sendPostedEvents(m_view);
    EXPECT_EQ(Page().m_graphs[0]->m_bars.size(), 2u);
    m_frame->NotifyChart(ChartNotice::PostOrderbookRefresh, 1);
    const auto posted = m_host.Delivered();
    // Exactly one message: the notice sent in the info pane posted nothing, and this one asks for
    // the orders table once.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, WM_SLOT_ACTIVATETABLE);
    EXPECT_EQ(posted[0].value, int(TableCode::ORDERS));
}

TEST_F(ChartView, RefreshTimerFollowsTheChartsPeriodNeverBelowFifty)
{
    // The timer is looked up by its object name, so renaming it in the view makes this test fail.
    auto* timer = m_view->findChild<QTimer*>(QStringLiteral("timer513"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), Chart().m_nRefreshPeriod);
    // A changed period takes effect when the timer next fires.
    Chart().m_nRefreshPeriod = 10;
    // The timer picks up the period when it fires, so the test has to wait for the old interval to
    // run out. A period of 10 is under the floor and gives kMinimumRefreshPeriod; 120 is above it
    // and is taken as it is.
    ASSERT_TRUE(testwait::Until([timer] { return timer->interval() == kMinimumRefreshPeriod; }));
    Chart().m_nRefreshPeriod = 120;
    ASSERT_TRUE(testwait::Until([timer] { return timer->interval() == 120; }));
}

TEST_F(ChartView, ChartMessagesRenewTheCaptionAndTheToolbarTexts)
{
    const QString caption = QStringLiteral("  Brenvik minutes ");
    // The blanks at both ends must be trimmed before the text becomes the title. The event carries
    // a pointer to the string, which works because sendEvent returns only after the view has
    // handled it.
    CChartCaptionEvent named(&caption);
    QCoreApplication::sendEvent(m_view, &named);
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Brenvik minutes"));
    const QString none;
    // An empty caption is no caption: the title set by the first event has to stay.
    CChartCaptionEvent unnamed(&none);
    QCoreApplication::sendEvent(m_view, &unnamed);
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Brenvik minutes"));

    // The toolbar's buttons take their texts from the string table again.
    std::vector<QString> texts;
    for (CElement& part : Page().m_Toolbar.Parts)
        if (part.Code == kPartToolbarButton) {
            // The texts are remembered and then spoiled, so a button that the reload skips shows
            // up as "stale" below.
            texts.push_back(part.Name);
            part.Name = QStringLiteral("stale");
        }
    ASSERT_FALSE(texts.empty());
    CChartMessageEvent reload(WM_CHART_RELOADTEXTS);
    QCoreApplication::sendEvent(m_view, &reload);
    size_t k = 0;
    for (const CElement& part : Page().m_Toolbar.Parts)
        if (part.Code == kPartToolbarButton) {
            // Texts are matched by position, so the reload must leave the buttons in their order
            // and number as well as give each its own text back.
            EXPECT_EQ(part.Name, texts[k++]);
        }
}

TEST_F(ChartView, TimeFrameCommandsStopAtTheEndsOfThePeriods)
{
    ChartPane();
    struct Case {
        int index;
        // The two ends of the periods and one in the middle. At 0 there is nothing shorter, at 10
        // nothing longer, and at 5 both commands work.
        bool down, up;
    } cases[] = {{0, false, true}, {5, true, true}, {10, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Page().m_nPeriodIndex = c.index;
        EXPECT_EQ(State(kCmdDecreaseTimeFrame).enabled, c.down);
        EXPECT_EQ(State(kCmdIncreaseTimeFrame).enabled, c.up);
        // Run even where the command is disabled: from 0 the index must stay 0, while 5 becomes 4
        // and 10 becomes 9. The page's interval has to agree with the index after each run.
        m_view->Commands().Execute(kCmdDecreaseTimeFrame);
        EXPECT_EQ(Page().m_nPeriodIndex, c.down ? c.index - 1 : c.index);
        EXPECT_EQ(Page().m_nInterval, PeriodIndexToSeconds(Page().m_nPeriodIndex));
    }
    // In the info pane there is no chart page to act on.
    Trigger(kCmdInfoPane);
    // Period 5 has neighbours on both sides, so only the info pane can be what disables the
    // command here.
    Page().m_nPeriodIndex = 5;
    EXPECT_FALSE(State(kCmdIncreaseTimeFrame).enabled);
    EXPECT_FALSE(State(kCmdGrid).enabled);
}

TEST_F(ChartView, HorizontalWheelMovesTheNavigatorsEnds)
{
    ChartPane();
    CChartPage& page = Page();
    // Twenty bars set the limits checked below: the head runs from 0 to 20, while the tail may
    // reach 21. The bars are left blank because only their number matters.
    page.m_bars.resize(20);
    page.m_Navigator.Active = true;
    // Marks the navigator's parts with this code and unmarks the others, so one end at a time is
    // under the wheel.
    auto select = [&page](int code) {
        for (CElement& part : page.m_Navigator.Parts)
            part.Selected = part.Code == code;
    };
    // The turn is given in the x part of the angle delta, with y at 0, so this is a purely
    // horizontal wheel. A positive turn shrinks the selected end and a negative one enlarges it.
    auto wheel = [this](int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at(50, 50);
        QWheelEvent event(at, Chart().mapToGlobal(at), QPoint(), QPoint(delta, 0), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&Chart(), &event);
    };
    select(kPartTailEnd);
    page.m_nHeadSize = 5;
    wheel(60, Qt::NoModifier);
    EXPECT_EQ(page.m_nHeadSize, 4);
    wheel(-60, Qt::NoModifier);
    EXPECT_EQ(page.m_nHeadSize, 5);
    wheel(60, Qt::ShiftModifier);
    EXPECT_EQ(page.m_nHeadSize, 0);   // never below 0
    wheel(-240, Qt::ShiftModifier);
    EXPECT_EQ(page.m_nHeadSize, 20);  // nor above the bars

    select(kPartTailStart);
    page.m_nTailSize = 3;
    // Without Shift a turn of 120 moves the end by one bar, just as a turn of 60 did above. With
    // Shift the same turn moves it by ten, from 4 to 14.
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(page.m_nTailSize, 4);
    wheel(-120, Qt::ShiftModifier);
    EXPECT_EQ(page.m_nTailSize, 14);
    // 14 and ten more would be 24, which is cut to 21.
    wheel(-120, Qt::ShiftModifier);
    EXPECT_EQ(page.m_nTailSize, 21);  // past the bars: one more than there are

    // Nothing selected: the ends stay; the inspector steps the period instead.
    select(0);
    wheel(120, Qt::NoModifier);
    EXPECT_EQ(page.m_nHeadSize, 20);
    page.m_Navigator.Active = false;
    page.m_Inspector.Active = true;
    // Set to the last period, so a positive turn has nowhere to go. The negative turn then steps
    // down to 9, and a delta of 30 is enough for a whole step.
    page.m_nPeriodIndex = 10;
    wheel(120, Qt::NoModifier);
    EXPECT_EQ(page.m_nPeriodIndex, 10);
    wheel(-30, Qt::NoModifier);
    EXPECT_EQ(page.m_nPeriodIndex, 9);
}

TEST_F(ChartView, SecurityAddedTwiceMakesTwoGraphsThatGoTogether)
{
    m_view->AddSecurityToChart(1, *m_sber);
    m_view->AddSecurityToChart(1, *m_gazp);
    m_view->AddSecurityToChart(1, *m_sber);
    ASSERT_EQ(Page().m_graphs.size(), 3u);
    // The key is the class code followed by the security code. Adding the same security again
    // gives a second graph with the same key, and the ids run on in the order of adding, so the
    // third graph has id 3.
    EXPECT_EQ(Page().m_graphs[0]->m_strKey, QStringLiteral("TQBRSBER"));
    EXPECT_EQ(Page().m_graphs[2]->m_nId, 3);
    // Colours from the page's palette, one after the other.
    EXPECT_EQ(Page().m_graphs[0]->m_crUp, Page().m_styles[0].m_crUp);
    EXPECT_EQ(Page().m_graphs[2]->m_crUp, Page().m_styles[2].m_crUp);
    // Removal goes by security and not by graph: both SBER graphs leave in one call and only GAZP
    // remains.
    m_view->RemoveSecurityFromChart(*m_sber);
    ASSERT_EQ(Page().m_graphs.size(), 1u);
    EXPECT_EQ(Page().m_graphs[0]->m_strKey, QStringLiteral("TQBRGAZP"));
    EXPECT_EQ(State(kCmdRemoveGraph).enabled, true);
    // The graph's menu is the chart pane's.
    ChartPane();
    Trigger(kCmdRemoveGraph);
    EXPECT_TRUE(Page().m_graphs.empty());
    EXPECT_FALSE(State(kCmdRemoveGraph).enabled);
}

TEST_F(ChartView, ToolbarCommandsToggleTheButtonsInOrder)
{
    std::vector<CElement*> buttons;
    // The pointers lead into the toolbar's own list and are read again after each command, so the
    // commands have to change Shown in place and must not rebuild the list.
    for (CElement& part : Page().m_Toolbar.Parts)
        if (part.Code == kPartToolbarButton)
            buttons.push_back(&part);
    ASSERT_GE(buttons.size(), 16u);
    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE(n);
        std::vector<bool> shown;
        for (const CElement* button : buttons)
            shown.push_back(button->Shown);
        // The sixteen command ids are consecutive and follow the order of the buttons: command n
        // belongs to the n-th button, and its check mark tells whether that button is shown.
        EXPECT_EQ(State(kCmdToolbarButton1 + n).checked, shown[size_t(n)]);
        // No menu holds these commands: they are run as the view runs them.
        ASSERT_TRUE(m_view->Commands().Execute(kCmdToolbarButton1 + n));
        shown[size_t(n)] = !shown[size_t(n)];
        // The whole row is compared, so a command that also changed a neighbouring button would
        // fail.
        for (size_t k = 0; k < buttons.size(); ++k)
            EXPECT_EQ(buttons[k]->Shown, shown[k]) << k;
    }
}

TEST_F(ChartView, AddGraphActivatesTheSlotsTablesAndPlacesTheGraph)
{
    // Only the first entry can become a graph. The second names a security that slot 1 doesn't
    // have and the third a slot that isn't there; both must be passed over without stopping the
    // rest.
    m_editors.addGraph = {{1, QStringLiteral("TQBR"), QStringLiteral("GAZP"), QStringLiteral("MICEX"), 3, true},
                          {1, QStringLiteral("TQBR"), QStringLiteral("NONE"), QString(), 0, false},
                          {7, QStringLiteral("TQBR"), QStringLiteral("SBER"), QString(), 0, false}};
    EXPECT_TRUE(State(kCmdAddGraph).enabled);
    // Add Graph... is in the chart pane's menu.
    ChartPane();
    Trigger(kCmdAddGraph);
    ASSERT_EQ(Page().m_graphs.size(), 1u);
    EXPECT_EQ(Page().m_graphs[0]->m_strKey, QStringLiteral("TQBRGAZP"));
    // The history the dialog asked for is the graph's.
    EXPECT_EQ(Page().m_graphs[0]->m_nHistoryDepth, 3);
    EXPECT_EQ(Page().m_graphs[0]->m_bSkipEmptySessions, 1);
    EXPECT_EQ(Page().m_graphs[0]->m_strHistoryMarket, QStringLiteral("MICEX"));
    EXPECT_EQ(Page().m_bResetMark, 1);
    std::vector<int64_t> tables;
    for (const auto& m : m_host.Delivered()) {
        EXPECT_EQ(m.id, WM_SLOT_ACTIVATETABLE);
        EXPECT_EQ(m.slot, 1);
        tables.push_back(m.value);
    }
    // The tables are asked for in this order and once each, although two of the entries name slot
    // 1. Nothing is posted for slot 7.
    EXPECT_EQ(tables, (std::vector<int64_t>{6, 32, 33, 34, 35}));
}

TEST_F(ChartView, CommandsWithoutAFunctionAreAlwaysDisabled)
{
    // The info pane is tried first because a new window starts in it. The second round switches to
    // the chart pane, and the checks after the loop run there.
    for (bool chartPane : {false, true}) {
        if (chartPane)
            ChartPane();
        for (int id : {34131, 36006, 36007, 37301}) {
            SCOPED_TRACE(id);
            EXPECT_FALSE(State(id).enabled);
            // The action is checked as well as the state, since the action is what menus show.
            EXPECT_FALSE(m_view->Action(id)->isEnabled());
        }
    }
    // A stand-alone window has no table above: the pane switch and the
    // filters are off.
    EXPECT_FALSE(State(kCmdSecurityDetails).enabled);
    EXPECT_FALSE(State(34023).enabled);
}

TEST_F(ChartView, EditorsGetThePagesGraphsAndIndicatorPicks)
{
    m_view->AddSecurityToChart(1, *m_sber);
    m_view->AddSecurityToChart(1, *m_gazp);
    Page().m_nCurrentGraph = 1;
    // The menus of graphs and indicators are the chart pane's; the right
    // click goes on the second graph.
    ChartPane();
    // Both graphs open a menu of the same name, so the name can't tell them apart. The condition
    // accepts the click only where it has made the second graph the current one.
    ChooseInChartMenu(*m_view, QStringLiteral("Item"), kCmdEditGraph, [this] { return Page().m_nCurrentGraph == 1; });
    EXPECT_EQ(m_editors.graphs.chart, &Chart());
    EXPECT_EQ(m_editors.graphs.focused, (std::vector<bool>{false, true}));

    // The application's prototypes, as its start-up builds them.
    IndicatorPrototypes().Build();
    ASSERT_GT(IndicatorPrototypes().List().size(), 2u);
    m_editors.picks = {0, 2};
    Trigger(kCmdAddIndicator);
    ASSERT_EQ(Page().GetCurrentGraph()->m_indicators.size(), 2u);
    // Clears the selection first, so that the change in Edit Indicator's state can only come from
    // the flag set by hand next.
    for (const auto& indicator : Page().GetCurrentGraph()->m_indicators)
        indicator->m_bSelected = 0;
    EXPECT_FALSE(State(kCmdEditIndicator).enabled);
    Page().GetCurrentGraph()->m_indicators[1]->m_bSelected = 1;
    EXPECT_TRUE(State(kCmdEditIndicator).enabled);
    // The right click on the second indicator.
    CGraph* current = Page().GetCurrentGraph();
    // Used only in the condition that looks for the click point. The command then removes this
    // indicator, so the pointer must not be followed afterwards.
    CGraphIndicator* second = current->m_indicators[1].get();
    ChooseInChartMenu(*m_view, QStringLiteral("Indicator"), kCmdRemoveIndicator, [this, current, second] {
        return Page().GetCurrentGraph() == current && second->m_bSelected && !current->m_indicators[0]->m_bSelected;
    });
    EXPECT_EQ(Page().GetCurrentGraph()->m_indicators.size(), 1u);

    Chart().AddNewPage();
    Trigger(kCmdPageProperties);
    EXPECT_EQ(m_editors.pageEditors, 1);
    // The expected flags are worked out from the current page, so the test doesn't depend on
    // whether adding a page also switches to it.
    std::vector<bool> expected(Chart().m_pages.size(), false);
    expected[size_t(Chart().m_nCurrentPage)] = true;
    EXPECT_EQ(m_editors.pagesSelected, expected);
}

TEST_F(ChartView, MenusCarryTheCommandsWithTheirStates)
{
    for (const char* name : {"Pane", "Item", "Indicator", "Info", "InfoOnly", "Embedded"}) {
        // The menu is a child of the view but is owned here. Deleting it first is fine in Qt: a
        // child that is destroyed takes itself off its parent's list.
        std::unique_ptr<QMenu> menu(m_view->CreateMenu(QString::fromLatin1(name), m_view));
        ASSERT_NE(menu, nullptr) << name;
        EXPECT_FALSE(menu->actions().isEmpty());
    }
    EXPECT_EQ(m_view->CreateMenu(QStringLiteral("Other"), m_view), nullptr);
    std::unique_ptr<QMenu> menu(m_view->CreateMenu(QStringLiteral("InfoOnly"), m_view));
    // Menu items are found by an object name made of "ctl" and the command's number.
    auto* selected = menu->findChild<QAction*>(QStringLiteral("ctl34145"));
    auto* hot = menu->findChild<QAction*>(QStringLiteral("ctl34146"));
    auto* info = menu->findChild<QAction*>(QStringLiteral("ctl34113"));
    auto* chartPane = menu->findChild<QAction*>(QStringLiteral("ctl34114"));
    ASSERT_NE(selected, nullptr);
    ASSERT_NE(hot, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(selected->text(), QStringLiteral("Display Selected Items"));
    // The check mark shows the setting even while the item is disabled: greying takes away the
    // click, not the state.
    EXPECT_TRUE(selected->isChecked());
    // A chart window of its own lists no securities, and its info pane is
    // what it shows: these items would change nothing, and say why.
    struct Greyed {
        QAction* item;
        const char* reason;
    };
    for (const Greyed& g : {Greyed{selected, "Only a chart under a securities table lists securities"},
                            Greyed{hot, "Only a chart under a securities table lists securities"},
                            Greyed{info, "The info pane is shown"}}) {
        SCOPED_TRACE(g.item->text().toStdString());
        EXPECT_FALSE(g.item->isEnabled());
        EXPECT_EQ(g.item->toolTip(), QString::fromLatin1(g.reason));
        EXPECT_EQ(g.item->statusTip(), QString::fromLatin1(g.reason));
    }
    EXPECT_TRUE(menu->toolTipsVisible());
    // A click on the greyed item runs nothing.
    const realinput::MenuResult greyed =
        realinput::RightClickAndChoose(&Chart(), Chart().rect().center(), {realinput::Item(34145)});
    EXPECT_EQ(greyed.menu, QStringLiteral("menuInfoOnly"));
    EXPECT_FALSE(greyed.chosen);
    EXPECT_TRUE(greyed.why.contains(QStringLiteral("greyed"))) << greyed.why.toStdString();
    EXPECT_EQ(Chart().m_nDisplaySelectedItems, 1);
    // popup() returns at once, so the test waits until the menu is visible before taking its
    // picture.
    menu->popup(m_view->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(testwait::Until([&menu] { return menu->isVisible(); }));
    SaveChartScreenshot(menu.get(), QStringLiteral("chart_view_menu_info_only"));
    menu->close();

    // In the chart pane Info Pane turns the window back to it and says what
    // it does again.
    ASSERT_NE(chartPane, nullptr);
    ChartPane();
    ASSERT_EQ(Chart().m_nPaneMode, 0);
    std::unique_ptr<QMenu> pane(m_view->CreateMenu(QStringLiteral("Pane"), m_view));
    auto* infoItem = pane->findChild<QAction*>(QStringLiteral("ctl34113"));
    ASSERT_NE(infoItem, nullptr);
    EXPECT_TRUE(infoItem->isEnabled());
    EXPECT_EQ(infoItem->toolTip(), QStringLiteral("Info Pane"));
    Trigger(kCmdInfoPane);
    EXPECT_EQ(Chart().m_nPaneMode, 1);
}

// A page with a graph of a few minutes' bars and an RSI in a pane of its
// own, laid out as the window paints it.
class ChartViewMenus : public ChartView {
protected:
    // The order matters: the prototypes are built before the RSI is looked up, and the chart pane
    // is shown before the pass, which makes no bars in the info pane. Painting comes last, because
    // the points the tests click are computed from the layout it leaves behind.
    void SetUp() override
    {
        ChartView::SetUp();
        IndicatorPrototypes().Build();
        m_view->AddSecurityToChart(1, *m_sber);
        const int32_t prices[] = {25010, 25100, 24950, 25200, 25150, 25300, 25250, 25400};
        for (int i = 0; i < 8; ++i)
            m_slots.AddTrade(1, m_sber, LocalTime(2026, 12, 11, 10, i, 5), prices[i], 10);
        const auto& prototypes = IndicatorPrototypes().List();
        const auto rsi = std::find_if(prototypes.begin(), prototypes.end(),
                                      [](const auto& p) { return p->m_nKind == IK_RSI; });
        ASSERT_NE(rsi, prototypes.end());
        Page().AddIndicatorFromPrototype(**rsi, QString());
        ChartPane();
        m_frame->NotifyChart(ChartNotice::LiveData, 1);
        QCoreApplication::sendPostedEvents(m_view);
        ASSERT_FALSE(Page().m_graphs[0]->m_bars.empty());
        Laid();
    }
    // Paints the chart, which lays the page out.
    void Laid() { Chart().grab(); }
    CGraph& Graph() { return *Page().m_graphs[0]; }
    CGraphIndicator& Rsi() { return *Graph().m_indicators[0]; }
    // Over the middle of the graph's last bar.
    QPoint OnLastBar()
    {
        // Reads the layout of the last painting. After a change to the bars or the pane, call
        // Laid() first or the point will be off the bar.
        const CPageLayout& l = Page().m_layout;
        const CBar& bar = Graph().m_bars.back();
        const CPaneScale* scale = l.ScaleOf(&Graph());
        return QPoint(l.BarX(bar.m_nPageBar), scale->ValueToY((bar.m_dHigh + bar.m_dLow) / 2));
    }
    static QPoint Centre(const Edges& r) { return r.Pixels().center(); }
};

TEST_F(ChartViewMenus, RightClickOffersTheMenuOfWhatLiesUnderThePointer)
{
    const CPageLayout& layout = Page().m_layout;
    ASSERT_FALSE(Rsi().m_rcLayout.IsEmpty()) << "the RSI has a pane of its own";
    ASSERT_FALSE(Page().m_Legend.m_itemRects.empty());
    // A corner of the price pane far from the bars, which stand at the right.
    const QPoint emptyPrice(layout.pricePane.left + 3, layout.pricePane.top + 3);
    struct Case {
        const char* what;
        QPoint point;
        const char* menu;
    };
    const Case cases[] = {
        {"the graph's candle", OnLastBar(), "Item"},
        {"the graph's legend entry", Centre(Page().m_Legend.m_itemRects[0]), "Item"},
        {"the RSI's pane", Centre(Rsi().m_rcLayout), "Indicator"},
        {"the price pane away from the bars", emptyPrice, "Pane"},
        {"the time axis", Centre(layout.timeAxis), "Pane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both values are set wrong before each case: the RSI unselected and a current graph that
        // doesn't exist. MenuNameAt is therefore more than a query. It makes the graph under the
        // pointer current and selects the indicator there, which the menu's commands rely on.
        Rsi().m_bSelected = 0;
        Page().m_nCurrentGraph = 5;
        EXPECT_EQ(m_view->MenuNameAt(c.point), QString::fromLatin1(c.menu));
        if (QString::fromLatin1(c.menu) != QStringLiteral("Pane")) {
            EXPECT_EQ(Page().GetCurrentGraph(), &Graph()) << "the graph under the pointer is the current one";
        }
        // The indicator menu's commands act on the indicator under the pointer.
        EXPECT_EQ(Rsi().m_bSelected != 0, QString::fromLatin1(c.menu) == QStringLiteral("Indicator"));
        EXPECT_EQ(State(kCmdEditIndicator).enabled, QString::fromLatin1(c.menu) == QStringLiteral("Indicator"));
    }

    // The info pane keeps its own menu; a chart without pages offers the pane's.
    Trigger(kCmdInfoPane);
    EXPECT_EQ(m_view->MenuNameAt(OnLastBar()), QStringLiteral("InfoOnly"));
    ChartPane();
    // With the pages gone, Page(), Graph(), Rsi() and the layout reference above no longer lead
    // anywhere, so only the chart and the view are used from here on.
    Chart().m_pages.clear();
    Laid();
    EXPECT_EQ(m_view->MenuNameAt(QPoint(50, 50)), QStringLiteral("Pane"));
}

TEST_F(ChartViewMenus, TheMenuShownIsTheOneOfThePointAndItsLookChangesThePicture)
{
    // The pop-up that opens at the click, recorded and closed.
    QString shown;
    QStringList texts;
    // Must be called before the click. The menu holds up sendEvent until it is closed, and the
    // zero timer fires meanwhile, reads the menu and closes it. If no menu opened, shown stays
    // empty and the check after the click fails.
    auto catchMenu = [&shown, &texts] {
        QTimer::singleShot(0, [&shown, &texts] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            shown = menu->objectName();
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    texts << action->text();
            // Dropping the first four letters turns "menuItem" into "item" for the picture's name.
            SaveChartScreenshot(menu, QStringLiteral("chart_view_menu_") + shown.mid(4).toLower());
            menu->close();
        });
    };
    const QPoint at = OnLastBar();
    catchMenu();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, Chart().mapToGlobal(at));
    QCoreApplication::sendEvent(&Chart(), &click);
    EXPECT_EQ(shown, QStringLiteral("menuItem"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Candlesticks")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Page Properties...")));

    shown.clear();
    texts.clear();
    catchMenu();
    const QPoint onRsi = Centre(Rsi().m_rcLayout);
    QContextMenuEvent rsiClick(QContextMenuEvent::Mouse, onRsi, Chart().mapToGlobal(onRsi));
    QCoreApplication::sendEvent(&Chart(), &rsiClick);
    EXPECT_EQ(shown, QStringLiteral("menuIndicator"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Page Properties...")));

    // Candlesticks to a line: the item menu's look is the graph's picture.
    const QImage candles = Chart().grab().toImage();
    Trigger(kCmdLine);
    EXPECT_EQ(Graph().m_nGraphType, 2);
    const QImage line = Chart().grab().toImage();
    EXPECT_NE(candles, line);
    SaveChartScreenshot(&Chart(), QStringLiteral("chart_view_menus_line"));
}

TEST_F(ChartViewMenus, ChartPropertiesOpenTheChartWindowEditorWithTheFontOfThePane)
{
    EXPECT_TRUE(State(kCmdChartProperties).enabled);
    // The same command twice, first from the chart pane's menu and then from the info pane's, as
    // MenuOf follows the pane shown. Each opening adds one pair to chartWindows, so the order of
    // the pairs is the order of the clicks.
    Trigger(kCmdChartProperties);
    Trigger(kCmdInfoPane);
    Trigger(kCmdChartProperties);
    ASSERT_EQ(m_editors.chartWindows.size(), 2u);
    EXPECT_EQ(m_editors.chartWindows[0], std::make_pair(&Chart(), false)) << "chart pane: the chart font";
    EXPECT_EQ(m_editors.chartWindows[1], std::make_pair(&Chart(), true)) << "info pane: the information font";
}

TEST_F(ChartView, PageSwitchesThatWouldDrawNothingAreGreyedWithTheReason)
{
    ChartPane();
    struct Case {
        int id;
        const char* reason;
    };
    const Case cases[] = {{kCmdLegend, "The page has no graphs to list"},
                          {kCmdGrid, "The page has no prices to draw a grid on"},
                          {kCmdMinorGrid, "The page has no prices to draw a grid on"}};
    // An empty page: no graph to list, no scale or days to draw lines at.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_FALSE(State(c.id).enabled);
        EXPECT_EQ(State(c.id).reason, QString::fromLatin1(c.reason));
    }
    // A graph makes the legend worth showing; its bars the grid.
    m_view->AddSecurityToChart(1, *m_sber);
    EXPECT_TRUE(State(kCmdLegend).enabled);
    // A graph alone isn't enough for the grid. It has no bars until the trades below are turned
    // into them, and so no prices to place lines at.
    EXPECT_FALSE(State(kCmdGrid).enabled);
    m_slots.AddTrade(1, m_sber, LocalTime(2026, 12, 11, 10, 0, 5), 25010, 10);
    m_slots.AddTrade(1, m_sber, LocalTime(2026, 12, 11, 10, 1, 5), 25020, 5);
    m_frame->NotifyChart(ChartNotice::LiveData, 1);
    QCoreApplication::sendPostedEvents(m_view);
    ASSERT_FALSE(Page().m_graphs[0]->m_bars.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_TRUE(State(c.id).enabled);
        // The reason must be emptied when the command becomes enabled, or the menu would go on
        // explaining a state that is over.
        EXPECT_TRUE(State(c.id).reason.isEmpty());
    }
    // Remembered rather than assumed, so the test holds whichever way the switch starts.
    const uint8_t minor = Page().m_bMinorGridLines;
    Trigger(kCmdMinorGrid);
    EXPECT_NE(Page().m_bMinorGridLines, minor);
}

TEST_F(ChartView, AChartWithoutPagesGreysWhatNeedsAPageUntilNewPaneAddsOne)
{
    ChartPane();
    // From here until New Pane has run there is no current page, and Page() would dereference
    // null; only Chart() may be used in between.
    ASSERT_TRUE(Chart().RemovePage(Page().m_nId));
    ASSERT_EQ(Chart().GetCurrentPage(), nullptr);
    for (int id : {kCmdAddGraph, kCmdEditGraph, kCmdPageProperties}) {
        SCOPED_TRACE(id);
        // Carries the states over to the actions. Without it the tooltip compared below could
        // still be the one from before the page was removed.
        m_view->UpdateActions();
        EXPECT_FALSE(State(id).enabled);
        EXPECT_EQ(State(id).reason, QStringLiteral("The chart has no page: New Pane adds one"));
        EXPECT_EQ(m_view->Action(id)->toolTip(), State(id).reason);
    }
    ASSERT_TRUE(State(kCmdNewPane).enabled);
    Trigger(kCmdNewPane);
    ASSERT_NE(Chart().GetCurrentPage(), nullptr);
    for (int id : {kCmdAddGraph, kCmdEditGraph, kCmdPageProperties}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(State(id).enabled);
    }
    // The page New Pane added has to be usable and not merely present: a graph can be placed on it
    // through the dialog.
    m_editors.addGraph = {{1, QStringLiteral("TQBR"), QStringLiteral("SBER"), QString(), 0, false}};
    Trigger(kCmdAddGraph);
    EXPECT_EQ(Page().m_graphs.size(), 1u);
}

TEST_F(ChartView, PrintedPageCarriesTheFooter)
{
    TextDevice device;
    {
        QPainter dc(&device);
        m_view->OnPrint(dc, QRect(0, 0, 2480, 3508));
    }
    ASSERT_EQ(device.Texts().size(), 1u);   // string 1005 is blank: nothing on the right
    static const QRegularExpression footer(
        QStringLiteral("^Printed by .+, \\d\\d\\.\\d\\d\\.\\d{4}  \\d\\d:\\d\\d:\\d\\d$"));
    EXPECT_TRUE(footer.match(device.Texts()[0].second).hasMatch()) << device.Texts()[0].second.toStdString();
    // On a sheet of 3508 dots this puts the footer in the lowest 208, under 18 mm at 300 dots an
    // inch.
    EXPECT_GT(device.Texts()[0].first.y(), 3300);
    // The chart is drawn above the footer, then gets its screen fonts back.
    EXPECT_EQ(Chart().m_bPrinting, 0);
    // Printing lays the chart out for the sheet, so its client rectangle has to be the widget's
    // own again afterwards, or the next painting would use the paper's size.
    EXPECT_EQ(Chart().m_rcClient, Edges::FromPixels(Chart().rect()));

    // Declared before the writer, so the writer is destroyed first and has let go of its file when
    // the directory is removed.
    QTemporaryDir dir;
    QPdfWriter pdf(dir.filePath(QStringLiteral("chart.pdf")));
    EXPECT_TRUE(m_view->PrintTo(pdf));
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("chart.pdf"))).size(), 0);
}

} // namespace
