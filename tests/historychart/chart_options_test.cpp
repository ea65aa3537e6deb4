// The context menus of a history chart, the options sheet it opens for a
// pane, the price or an indicator line, its pages, and the indicators
// dialog. A "CHART" window over the suite's 300 daily bars at a fixed size;
// menus are read through the menu runner instead of being run, and the
// modal sheets and dialogs are driven from their own loops.
#include "support/ChartFixture.h"

#include "app/OptionsPages.h"
#include "controls/ColorPicker.h"
#include "controls/ComboBoxAuto.h"
#include "controls/CommandIds.h"
#include "controls/ControlSettings.h"
#include "controls/ListCtrlEx.h"
#include "controls/ListWindowParts.h"
#include "controls/NumEdit.h"
#include "controls/StylePicker.h"
#include "historychart/ChartOptions.h"
#include "historychart/HistoryIndicatorTables.h"
#include "historychart/IndicatorsDlg.h"
#include "historychart/OptionsPages.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "session/SlotMessages.h"
#include "tests/support/RealInput.h"
#include "tests/core/support/PinnedTimeZone.h"
#include "tests/support/ModalDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <optional>

namespace {

// A left click at the middle of a control, through its window, as a trader's.
void ClickOn(QWidget* control)
{
    // The reason in `why` is filled in by Click and streamed after the check has been evaluated,
    // so it appears only with a failure. The check is non-fatal: after a missed click the caller
    // goes on, and its later expectations fail too.
    QString why;
    EXPECT_TRUE(realinput::Click(control, QPoint(), Qt::LeftButton, Qt::NoModifier, &why)) << why.toStdString();
}

// A choice made in the open list of a drop-down box.
void PickIn(QComboBox* combo, const QString& text)
{
    // Picks by the entry's visible text, so callers pass itemText(n) rather than an index. As in
    // ClickOn, a failed pick is reported and the caller continues.
    QString why;
    EXPECT_TRUE(realinput::Pick(combo, text, &why)) << why.toStdString();
}

using namespace chartfix;

// The symbol of an indicator id, for the pictures' names.
const char16_t* HistoryIndicatorPrefsOf(int id)
{
    // A linear search that returns the first row with this id. An id without a row gives the
    // literal "none", so the result is not null and can be handed straight to QString::fromUtf16.
    for (const INDPREF& pref : HistoryIndicatorPrefs)
        if (pref.IndID == id)
            return pref.Abbreviation;
    return u"none";
}

// What a context menu held when it would have shown.
struct MenuSeen {
    QString title;
    QStringList items;                 // every command item's text, pop-ups walked
    // Two items with the same id share one entry, and the one walked last decides its state. Tests
    // read it with at(), which throws when the menu has no such command.
    std::map<int, bool> enabled;       // by command id
};

// Records the menu depth first, in menu order: the items of a pop-up land where the pop-up stands,
// and the pop-up's own row is left out. Actions whose command id is 0 are skipped. The tests that
// slice `items` by position, such as mid(0, 9), rely on this flattening.
void Walk(QMenu* menu, MenuSeen& seen)
{
    for (QAction* a : menu->actions()) {
        if (a->menu())
            Walk(a->menu(), seen);
        else if (const int id = CommandId(a); id != 0) {
            seen.items << a->text();
            seen.enabled[id] = a->isEnabled();
        }
    }
}

// Fixture for a chart over daily bars. A test calls Open first, since Plot, Find, RightClick and
// OnSheet all go through m_view. Context menus end in the recorder installed by SetUp, while
// sheets and dialogs run their real loops and are driven by OnModal. The selection set on the view
// before a sheet opens helps decide its caption, pages and first page.
class ChartOptions : public CChartFixture {
protected:
    void SetUp() override
    {
        CChartFixture::SetUp();
        // The sheets and dialogs of this suite run their own loops.
        SetChartDialogRunner({});
        // A failed ASSERT here leaves SetUp at once, and GoogleTest then skips the test body but
        // still runs TearDown.
        ASSERT_TRUE(Start());
        m_record = WriteDailyBarsFolder(m_folder);
        m_store.m_bNewChartSettings = true;
        // The recorder stands in for running the menu, so a right click returns without blocking.
        // It captures `this`, so TearDown has to put the previous runner back before the fixture
        // is destroyed.
        m_oldRunner = SetContextMenuRunner([this](QMenu* menu, const QPoint&) {
            MenuSeen seen;
            seen.title = menu->title();
            Walk(menu, seen);
            // The record is stored before m_onMenu runs, so it shows the menu as it came up even
            // when the hook then chooses a command from it.
            m_menus.push_back(seen);
            if (m_onMenu)
                m_onMenu(menu);
        });
    }
    void TearDown() override
    {
        // The recorder refers to this fixture, so it is taken out before anything else is torn
        // down.
        SetContextMenuRunner(m_oldRunner);
        // The lock test switches both of these on and does not switch them off itself. Clearing
        // them here also covers a test that stopped early at a failed ASSERT.
        SetTerminalLocked(false);
        SetLockScreenOption(false);
        CChartFixture::TearDown();
    }
    // Opens the chart, gives it a fixed size and time range, and lays it out. Returns null when no
    // window came up, which is why each test asserts on the result before it touches the view.
    CChartView* Open()
    {
        m_frame = OpenMetaStock(m_folder.Path(), m_record);
        if (!m_frame)
            return nullptr;
        m_frame->show();
        // The points that Find returns depend on the window's size, so it is fixed. The events are
        // pumped before the range is set, so that the resize has been handled by then.
        m_frame->resize(1000, 660);
        PumpEvents();
        m_view = m_frame->View();
        // With automatic scaling and scrolling left on, the time range set below could move. Of
        // the 300 bars, 240 to 304 shows roughly the last sixty plus a little room past the end,
        // so objects the tests place at 250, 270 and 290 are in view.
        Plot().m_bAutoScaleX = false;
        m_view->m_nAutoScrollX = 0;
        Plot().m_bAutoScrollX = false;
        Plot().SetTimeRange(240, 304, false);
        Lay();
        return m_view;
    }
    CPlot& Plot() const { return m_view->m_plot; }
    // grab() paints the widget synchronously and the picture is thrown away. Call it after a
    // change to what the plot shows and before Find or a read of a laid-out rectangle, so that
    // neither works on the previous layout.
    void Lay() const { Plot().grab(); }
    QPoint Px(int pane, double time, double value) const { return Plot().ValueToPointD(pane, time, value); }

    // A point of the plot where the hit test answers `want` (and the
    // index, when given); none found fails the test.
    std::optional<QPoint> Find(ChartHit want, std::function<bool(int pane, int index)> also = {}) const
    {
        // Scans rows from the top and each row from the left, at every second pixel, so the result
        // is the topmost and then leftmost match. A target has to span two pixels in both
        // directions to be sure of being met.
        for (int y = 1; y < Plot().height() - 1; y += 2) {
            for (int x = 1; x < Plot().width() - 1; x += 2) {
                // Reset for each point, so that a hit test which leaves them untouched cannot pass
                // on the pane or index of the point before to `also`.
                int pane = -1, index = -1;
                int32_t t = 0;
                double v = 0;
                if (m_view->HitTest(QPoint(x, y), pane, index, t, v) == want && (!also || also(pane, index)))
                    return QPoint(x, y);
            }
        }
        // The failure is recorded without ending the test, because this function returns a value.
        // A caller that wants to go on has to check the optional first.
        ADD_FAILURE() << "no point of hit " << int(want);
        return std::nullopt;
    }
    // The right click at a point of the plot; the menu it showed, if any.
    std::optional<MenuSeen> RightClick(QPoint p)
    {
        // Emptied first, so that a menu from an earlier click cannot be taken for this one's.
        // sendEvent delivers synchronously, so the recorder has already run when m_menus is looked
        // at; an empty list means that no menu would have shown.
        m_menus.clear();
        QContextMenuEvent e(QContextMenuEvent::Mouse, p, Plot().mapToGlobal(p));
        QApplication::sendEvent(&Plot(), &e);
        if (m_menus.empty())
            return std::nullopt;
        return m_menus.back();
    }

    // Runs what opens the modal dialog D and acts on it in its loop; the
    // action closes it.
    template <class D>
    void OnModal(const std::function<void()>& open, const std::function<void(D&)>& act)
    {
        // The action is registered before open() because open() may not return until the dialog
        // has closed. A failed ASSERT inside `act` leaves only `act`: `acted` is still set and the
        // dialog still closed, so the loop cannot hang on it.
        bool acted = false;
        WhenModalDialog<D>([&](D& d) {
            act(d);
            acted = true;
            // A dialog that `act` closed itself, by OK for example, keeps its result. One left
            // open is rejected here, so an action that clicks nothing ends the sheet as Cancel
            // would.
            if (d.isVisible())
                d.reject();
        });
        open();
        // Fails the test when the dialog never came: a QTRY_ macro would
        // only return from this helper.
        EXPECT_TRUE(testwait::Until([&] { return acted; }, 10000)) << "the dialog never opened";
        PumpEvents();
    }
    // The sheet of a request, acted on.
    void OnSheet(int pane, int series, const std::function<void(CChartOptions&)>& act)
    {
        // Series -1 asks for the sheet of a pane, and -1 for both asks for that of the whole
        // chart. The request does not set the selection, so callers prepare that beforehand.
        OnModal<CChartOptions>([&] { m_view->OnItemProperties(pane, series); }, act);
    }
    static QStringList Tabs(const CChartOptions& sheet)
    {
        QStringList t;
        for (int i = 0; i < sheet.Tabs()->count(); ++i)
            t << sheet.Tabs()->tabText(i);
        return t;
    }
    static QString ActiveTab(const CChartOptions& sheet) { return sheet.Tabs()->tabText(sheet.ActiveIndex()); }
    // A control of a dialog; on a sheet, of its active page first (the
    // pages share their ids).
    template <class W = QWidget>
    static W* Ctl(QWidget& w, int id)
    {
        // Controls are found by the object name "ctl" plus the id. The active page goes first
        // because a box such as Auto Apply exists on several pages under one id; buttons of the
        // sheet itself, such as OK, are found by the fallback. Switch to the wanted page before
        // calling this. A control that is not a W does not match on the page.
        if (auto* sheet = qobject_cast<CChartOptions*>(&w); sheet && sheet->ActivePage())
            if (W* own = sheet->ActivePage()->findChild<W*>(QStringLiteral("ctl%1").arg(id)))
                return own;
        return DialogCtl<W>(w, id);
    }
    // The indicator's first line and its series index.
    static int LineOf(CPlotIndicator* indicator, int k = 0) { return indicator->GetLine(k)->m_nIndex; }
    // Makes the indicator's line the selection, as a click does.
    void SelectLine(CPlotIndicator* indicator, int k = 0)
    {
        // SelectSeries is given no pane, so the pane that holds the indicator is made current
        // separately.
        m_view->m_nCurrentPane = indicator->m_nPane;
        m_view->SelectSeries(LineOf(indicator, k), true);
    }
    // The numbered controls a page shows, by name.
    static QStringList VisibleCtls(QWidget* page)
    {
        // isVisibleTo(page) asks whether a control would show if the page did, so the answer does
        // not depend on the page being on screen. Widgets without a "ctl" name, plain labels for
        // instance, are ignored. Sorting makes the result independent of creation order, and with
        // four-digit ids it is numeric order as well.
        QStringList shown;
        for (QWidget* w : page->findChildren<QWidget*>())
            if (w->objectName().startsWith(QLatin1String("ctl")) && w->isVisibleTo(page))
                shown << w->objectName();
        shown.sort();
        return shown;
    }
    static QStringList Items(QComboBox* combo)
    {
        QStringList t;
        for (int i = 0; i < combo->count(); ++i)
            t << combo->itemText(i);
        return t;
    }

    // Describes the daily bars written into m_folder by SetUp; Open needs both.
    master_record m_record;
    Folder m_folder;
    CHistoryChartFrame* m_frame = nullptr;
    CChartView* m_view = nullptr;
    // Menus recorded since the last RightClick began, oldest first.
    std::vector<MenuSeen> m_menus;
    // Optional hook run on the live menu after it was recorded; empty means that the menu is only
    // recorded. It stays set for the rest of the test.
    std::function<void(QMenu*)> m_onMenu;
    ContextMenuRunner m_oldRunner;
};

} // namespace

// --- Context menus ----------------------------------------------------------------------------------------------------

TEST_F(ChartOptions, ARightClickShowsTheMenuOfWhatLiesUnderThePointer)
{
    ASSERT_NE(Open(), nullptr);
    // Pane -1 gives the indicator a pane of its own, whose number is then read back from m_nPane.
    // Pane 0 is the main pane with the price.
    CPlotIndicator* rsi = m_view->AddIndicator(-1, IND_RSI, false);
    ASSERT_NE(rsi, nullptr);
    m_view->ApplyIndicatorPaneSettings(rsi->m_nPane);
    m_view->RecalcAllPanes();
    const int m = m_view->AddMarker(0, 45);
    const int tm = m_view->AddTimeMarker(270);
    _VALUE a, b;
    a.time = 250;
    a.value = 20;
    b.time = 290;
    b.value = 60;
    const int tl = m_view->AddTrendline(0, a, b);
    // The left axis and the side panel have to be showing, or Find would meet no point with
    // HitLeftAxis or HitInfoPanel. Lay then gives both their place.
    m_view->m_nLeftAxis = 1;
    Plot().m_bLeftAxis = true;
    Plot().m_sidePanel.m_bVisible = true;
    Lay();
    // The static counter gives each picture its own name, the first being chart_menu_1_Plot.
    // title() returns a copy, so stripping spaces and dots leaves the menu's title alone. The menu
    // is not shown here, hence adjustSize before the picture.
    m_onMenu = [](QMenu* menu) {
        static int n = 0;
        menu->adjustSize();
        Shot(menu, QStringLiteral("chart_menu_%1_%2").arg(++n).arg(menu->title().remove(u' ').remove(u'.')));
    };

    struct Case {
        const char* what;
        ChartHit hit;
        // Narrows the search to one object when several give the same hit; left empty, the first
        // point with the hit will do.
        std::function<bool(int, int)> also;
        const char* title;   // null: no menu
    };
    const int rsiLine = LineOf(rsi);
    const Case cases[] = {
        {"empty pane", ChartHit::HitPane, {}, "Plot"},
        {"price", ChartHit::HitSeries, [](int, int i) { return i == 0; }, "Price"},
        {"indicator line", ChartHit::HitSeries, [rsiLine](int, int i) { return i == rsiLine; }, "Indicator"},
        {"legend", ChartHit::HitLegend, {}, "Legend"},
        {"left axis", ChartHit::HitLeftAxis, {}, "LeftAxis"},
        {"right axis", ChartHit::HitRightAxis, {}, "RightAxis"},
        {"panel", ChartHit::HitInfoPanel, {}, "Info"},
        {"marker", ChartHit::HitMarker, [m](int, int i) { return i == m; }, "0. Marker"},
        {"time marker", ChartHit::HitTimeMarker, [tm](int, int i) { return i == tm; }, "1. Time Marker"},
        {"trend line", ChartHit::HitTrendline, [tl](int, int i) { return i == tl; }, "2. Trendline"},
        {"pane buttons", ChartHit::HitPaneButtons, {}, nullptr},
    };
    // A case whose target is not found has already been reported by Find and is skipped, so the
    // other cases still run.
    for (const Case& c : cases) {
        const std::optional<QPoint> p = Find(c.hit, c.also);
        if (!p)
            continue;
        const std::optional<MenuSeen> seen = RightClick(*p);
        if (!c.title) {
            EXPECT_FALSE(seen.has_value()) << c.what;
            continue;
        }
        ASSERT_TRUE(seen.has_value()) << c.what;
        EXPECT_EQ(seen->title, QString::fromLatin1(c.title)) << c.what;
        // Painted again after each click, because a right click can change the selection and the
        // next Find has to see the result.
        Lay();
    }
    // Outside every pane no menu shows.
    EXPECT_FALSE(RightClick(QPoint(Plot().width() - 1, Plot().height() - 1)).has_value());

    // The "Plot" menu lists its items in the menu's order.
    const std::optional<MenuSeen> plot = RightClick(*Find(ChartHit::HitPane));
    ASSERT_TRUE(plot.has_value());
    EXPECT_EQ(plot->items.mid(0, 9), (QStringList{"Auto Y-scaling", "Grid", "Minor Grid", "Gradient Fill", "Options...",
                                                  "New Pane", "Indicator...", "Horizontal Line", "Vertical Line"}));
    // Command 37010 toggles a pane's m_bAutoScaleY, as AChosenMenuCommandRunsThroughTheView shows
    // by choosing it.
    EXPECT_TRUE(plot->enabled.at(37010));
    // Its periods: intraday from 5 s on, then the history periods; the price's from 1 s.
    const QStringList periods = plot->items.mid(plot->items.indexOf(QStringLiteral("5 s")), 15);
    // The fifteen periods are ten intraday ones, at positions 0 to 9 with "60 min" last, followed
    // by five history periods. mid(9) therefore begins with "60 min" and checks the place where
    // the two groups meet.
    EXPECT_EQ(periods.first(), QStringLiteral("5 s"));
    EXPECT_EQ(periods.mid(9), (QStringList{"60 min", "Daily", "Weekly", "Monthly", "Quarterly", "Yearly"}));
    const std::optional<MenuSeen> price = RightClick(*Find(ChartHit::HitSeries, [](int, int i) { return i == 0; }));
    ASSERT_TRUE(price.has_value());
    EXPECT_EQ(price->items.mid(0, 3), (QStringList{"Data Points", "Options...", "Left Axis"}));
    // Twelve periods from position 5: position 5 is "1 s" and position 16 is "60 min". That is two
    // short periods more than the ten intraday ones of the "Plot" menu.
    EXPECT_EQ(price->items.mid(5, 12).first(), QStringLiteral("1 s"));
    EXPECT_EQ(price->items.mid(5, 12).last(), QStringLiteral("60 min"));
    // "My Trades Only" of a MetaStock chart has nothing to show, even while
    // the slot marks the trader's own trades in its received trades.
    CRequestSocket* slot = GetSlot(0);
    ASSERT_NE(slot, nullptr);
    slot->m_bMarkOwnTrades = 1;
    slot->m_TRADES.m_bFirstBlock = 0;
    const std::optional<MenuSeen> info = RightClick(*Find(ChartHit::HitInfoPanel));
    ASSERT_TRUE(info.has_value());
    // In a QMenu the text after a tab is drawn as the item's key, so "Right Axis\tR" shows R in
    // the column on the right.
    EXPECT_EQ(info->items, (QStringList{"Right Axis\tR", "Security Details\tI", "My Trades Only\tM"}));
    EXPECT_FALSE(info->enabled.at(37046));
}

TEST_F(ChartOptions, ALegendsBorderGreysChangeIndicatorAndTheLockShowsNoMenu)
{
    ASSERT_NE(Open(), nullptr);
    CPlotIndicator* rsi = m_view->AddIndicator(-1, IND_RSI, false);
    ASSERT_NE(rsi, nullptr);
    m_view->RecalcAllPanes();
    Lay();
    const int pane = rsi->m_nPane;
    // A legend hit carries the index of the entry under the pointer, or a negative one on the
    // border. Both points are looked up before the first click, while the layout is the one just
    // painted.
    const std::optional<QPoint> item = Find(ChartHit::HitLegend, [pane](int k, int i) { return k == pane && i >= 0; });
    const std::optional<QPoint> border = Find(ChartHit::HitLegend, [pane](int k, int i) { return k == pane && i < 0; });
    ASSERT_TRUE(item && border);
    std::optional<MenuSeen> seen = RightClick(*item);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->title, QStringLiteral("Legend"));
    EXPECT_TRUE(seen->enabled.at(37154));
    // The view keeps the clicked pane, and in m_nMenuItem the legend entry. After the click on the
    // border the entry is negative, which goes with the greyed command 37154.
    EXPECT_EQ(m_view->m_nMenuPane, pane);
    seen = RightClick(*border);
    ASSERT_TRUE(seen.has_value());
    EXPECT_FALSE(seen->enabled.at(37154));
    EXPECT_LT(m_view->m_nMenuItem, 0);

    // The marker tool ends with a right click on an empty pane, which shows "Plot".
    m_view->OnInsertMarker();
    ASSERT_EQ(m_view->m_nToolMode, 1);
    const std::optional<QPoint> empty = Find(ChartHit::HitPane);
    seen = RightClick(*empty);
    // One right click does both things: it puts the tool mode back from 1 to 0 and still shows the
    // pane's menu.
    EXPECT_EQ(m_view->m_nToolMode, 0);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->title, QStringLiteral("Plot"));

    // This very point showed "Plot" a moment ago, so the missing menu comes from the lock and not
    // from the place clicked.
    SetLockScreenOption(true);
    SetTerminalLocked(true);
    EXPECT_FALSE(RightClick(*empty).has_value());
}

TEST_F(ChartOptions, AChosenMenuCommandRunsThroughTheView)
{
    ASSERT_NE(Open(), nullptr);
    const std::optional<QPoint> empty = Find(ChartHit::HitPane, [](int k, int) { return k == 0; });
    ASSERT_TRUE(empty);
    // The state is remembered instead of assumed, so the check below asks for a toggle and holds
    // whatever the pane started with.
    const bool autoScale = Plot().m_panes[0].m_bAutoScaleY;
    m_onMenu = [](QMenu* menu) {
        // Chosen by a click at its row in the open menu.
        QString why;
        // The path lists the items to go through from the top menu down to the command, so the
        // click also reaches a command that sits in a pop-up.
        const QList<realinput::Item> path = realinput::PathTo(menu, FindCommand(menu, 37010));
        ASSERT_FALSE(path.isEmpty()) << "no item 37010 in the menu";
        // popup() shows the menu and returns at once, where exec() would block, so the click can
        // follow in the same callback. By the time RightClick returns, the command has run.
        menu->popup(QCursor::pos());
        EXPECT_TRUE(realinput::ChooseInOpenMenu(menu, path, realinput::By::Mouse, &why))
            << why.toStdString();
    };
    ASSERT_TRUE(RightClick(*empty).has_value());
    EXPECT_NE(Plot().m_panes[0].m_bAutoScaleY, autoScale);
    EXPECT_EQ(m_view->m_nCurrentPane, 0);
}

// --- Item properties --------------------------------------------------------------------------------------------------

TEST_F(ChartOptions, TheSheetFitsTheItemWithItsCaptionPagesAndFirstPage)
{
    ASSERT_NE(Open(), nullptr);
    // The bands are drawn over the price in pane 0, while the accumulation line gets a pane of its
    // own. The cases below thus have a line in the main pane and one outside it.
    CPlotIndicator* bb = m_view->AddIndicator(0, IND_BB, false);
    CPlotIndicator* ad = m_view->AddIndicator(-1, IND_AD, false);
    ASSERT_TRUE(bb && ad);
    m_view->RecalcAllPanes();
    const int m = m_view->AddMarker(0, 45);
    const int tm = m_view->AddTimeMarker(270);
    Lay();
    const QStringList paneTabs = {"Pane", "Markers", "Time Markers", "Trendlines", "Legend"};

    // A double-clicked marker of the main pane: its pane's sheet on "Markers".
    const std::optional<QPoint> onMarker = Find(ChartHit::HitMarker, [m](int k, int i) { return k == 0 && i == m; });
    ASSERT_TRUE(onMarker);
    // The sheet runs its loop inside the handling of the double click, so mouseDClick comes back
    // after the sheet has closed.
    OnModal<CChartOptions>([&] { QTest::mouseDClick(&Plot(), Qt::LeftButton, {}, *onMarker); },
                           [&](CChartOptions& sheet) {
                               Shot(&sheet, QStringLiteral("chart_options_markers"));
                               EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Main Pane Properties"));
                               EXPECT_EQ(Tabs(sheet), paneTabs);
                               EXPECT_EQ(ActiveTab(sheet), QStringLiteral("Markers"));
                           });

    // Enter on the upper band: the indicator's name and the line's.
    SelectLine(bb, 1);
    OnModal<CChartOptions>([&] { QTest::keyClick(&Plot(), Qt::Key_Return); },
                           [&](CChartOptions& sheet) {
                               Shot(&sheet, QStringLiteral("chart_options_bb"));
                               EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Bollinger Bands (BB Upper) Properties"));
                               EXPECT_EQ(Tabs(sheet), (QStringList{"Parameters", "Data Series"}));
                           });

    // `select` prepares the view, `pane` and `series` form the request, and the rest is what the
    // sheet must show. The selection counts beside the request: two cases ask for pane 0 or 1 with
    // series -1 and open on different pages because of what is selected.
    struct Case {
        const char* what;
        std::function<void()> select;
        int pane, series;
        const char* caption;
        QStringList tabs;
        const char* active;
    };
    const Case cases[] = {
        {"no pane", [&] { m_view->ClearSelection(); m_view->m_nCurrentPane = -1; }, -1, -1, "Chart Properties",
         {"Data Series"}, "Data Series"},
        {"accumulation", [&] { SelectLine(ad); }, ad->m_nPane, LineOf(ad), "Accumulation/Distribution (AD) Properties",
         {"Data Series"}, "Data Series"},
        {"time marker", [&] { m_view->m_nCurrentPane = 1; m_view->SelectTimeMarker(tm, true); }, 1, -1,
         "Indicator Pane Properties", paneTabs, "Time Markers"},
        {"marker and time marker",
         [&] {
             // Both fields are written directly, so a marker and a time marker are selected at
             // once. The sheet then opens on "Markers": of the two, the marker decides.
             m_view->m_nCurrentPane = 0;
             m_view->m_nSelectedMarker = m;
             m_view->m_nSelectedTimeMarker = tm;
         },
         0, -1, "Main Pane Properties", paneTabs, "Markers"},
    };
    for (const Case& c : cases) {
        // Has to come before OnSheet, because caption and first page are settled when the sheet
        // opens.
        c.select();
        OnSheet(c.pane, c.series, [&](CChartOptions& sheet) {
            EXPECT_EQ(sheet.windowTitle(), QString::fromLatin1(c.caption)) << c.what;
            EXPECT_EQ(Tabs(sheet), c.tabs) << c.what;
            EXPECT_EQ(ActiveTab(sheet), QString::fromLatin1(c.active)) << c.what;
        });
    }
    // The Data Series page of the whole chart has nothing to load.
    m_view->ClearSelection();
    m_view->m_nCurrentPane = -1;
    OnSheet(-1, -1, [&](CChartOptions& sheet) {
        Shot(&sheet, QStringLiteral("chart_options_chart"));
        EXPECT_FALSE(Ctl<QComboBox>(sheet, CChartSeries::IDC_LINE)->isEnabled());
        EXPECT_EQ(Ctl<QComboBox>(sheet, CChartSeries::IDC_STYLE)->count(), 0);
    });
}

TEST_F(ChartOptions, PagesRecordWhereTheNextSheetOpensAndAStartPastTheEndOpensTheLast)
{
    ASSERT_NE(Open(), nullptr);
    m_view->m_nCurrentPane = 0;
    m_view->SelectSeries(0, true);
    // Series sheets keep their page in m_nOptionsPage and pane sheets in m_nPaneOptionsPage, so
    // neither kind moves the other's starting page.
    m_view->m_nOptionsPage = 0;
    OnSheet(0, 0, [&](CChartOptions& sheet) {
        Shot(&sheet, QStringLiteral("chart_options_price"));
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Price Properties"));
        EXPECT_EQ(ActiveTab(sheet), QStringLiteral("Parameters"));
    });
    // The Price page records 1: the next series sheet opens on "Data Series".
    EXPECT_EQ(m_view->m_nOptionsPage, 1);

    CPlotIndicator* ad = m_view->AddIndicator(-1, IND_AD, false);
    m_view->RecalcAllPanes();
    SelectLine(ad);
    // This indicator's sheet has a single page, so a start at 5 lies past the end and opens page
    // 0, the last one there is.
    m_view->m_nOptionsPage = 5;
    OnSheet(ad->m_nPane, LineOf(ad), [&](CChartOptions& sheet) {
        EXPECT_EQ(sheet.PageCount(), 1);
        EXPECT_EQ(ActiveTab(sheet), QStringLiteral("Data Series"));
    });

    // A pane sheet remembers the last page shown.
    m_view->ClearSelection();
    m_view->m_nCurrentPane = 0;
    m_view->m_nPaneOptionsPage = 0;
    // Page 4 is "Legend", the fifth of Pane, Markers, Time Markers, Trendlines and Legend. The
    // action closes nothing, so OnModal rejects the sheet: the page is remembered on Cancel as
    // well.
    OnSheet(0, -1, [&](CChartOptions& sheet) { sheet.SetActivePage(4); });
    EXPECT_EQ(m_view->m_nPaneOptionsPage, 4);
    OnSheet(0, -1, [&](CChartOptions& sheet) {
        EXPECT_EQ(ActiveTab(sheet), QStringLiteral("Legend"));
        Shot(&sheet, QStringLiteral("chart_options_legend"));
    });
}

TEST_F(ChartOptions, HelpFollowsTheActivePageAndTheIndicator)
{
    ASSERT_NE(Open(), nullptr);
    CPlotIndicator* rsi = m_view->AddIndicator(-1, IND_RSI, false);
    CPlotIndicator* vol = m_view->AddIndicator(-1, IND_VOL, false);
    m_view->RecalcAllPanes();
    // The page number is written into both starting-page fields below, so a case does not have to
    // say whether its request leads to a series sheet or a pane sheet.
    struct Case {
        const char* what;
        std::function<void()> select;
        int pane, series, page;
        const char* topic;   // "" none
        bool indicatorSection;
    };
    const Case cases[] = {
        {"price", [&] { m_view->m_nCurrentPane = 0; m_view->SelectSeries(0, true); }, 0, 0, 0, "", false},
        {"price series", [&] { m_view->m_nCurrentPane = 0; m_view->SelectSeries(0, true); }, 0, 0, 1,
         "graf118-ind.htm#prin", false},
        {"rsi", [&] { SelectLine(rsi); }, rsi->m_nPane, LineOf(rsi), 0, "rsi.htm", true},
        {"rsi series", [&] { SelectLine(rsi); }, rsi->m_nPane, LineOf(rsi), 1, "graf118-ind.htm#prin", false},
        {"vol", [&] { SelectLine(vol); }, vol->m_nPane, LineOf(vol), 0, "graf118main.htm", false},
        {"pane", [&] { m_view->ClearSelection(); m_view->m_nCurrentPane = 0; }, 0, -1, 0, "graf118nastr.htm#ustpr", false},
        {"trend lines", [&] { m_view->ClearSelection(); m_view->m_nCurrentPane = 0; }, 0, -1, 3, "graf118nastr.htm#tren",
         false},
    };
    for (const Case& c : cases) {
        c.select();
        m_view->m_nOptionsPage = c.page;
        m_view->m_nPaneOptionsPage = c.page;
        OnSheet(c.pane, c.series, [&](CChartOptions& sheet) {
            bool section = false;
            // The topic comes back as the result, and the flag that tells whether it belongs to
            // the indicator section through the pointer. Among these cases the flag is set for
            // RSI's parameters and not for the volume oscillator's, whose topic is a general page.
            EXPECT_EQ(sheet.ActiveHelpTopic(&section), QString::fromLatin1(c.topic)) << c.what;
            EXPECT_EQ(section, c.indicatorSection) << c.what;
            // Help is grey, and says why, exactly where there is no topic.
            QPushButton* help = Ctl<QPushButton>(sheet, CChartOptions::IDHELP);
            // `*c.topic != 0` looks at the first character, so it is false exactly for the empty
            // topic. The button must then be grey and carry a tooltip; with a topic it must be
            // enabled and have none.
            EXPECT_EQ(help->isEnabled(), *c.topic != 0) << c.what;
            EXPECT_EQ(help->toolTip().isEmpty(), *c.topic != 0) << c.what;
            // Compared as std::string because comparing the two char pointers would compare
            // addresses, not texts.
            if (std::string(c.what) == "price") {
                // The tab beside it has a topic: choosing it lights Help.
                QTabBar* tabs = sheet.Tabs()->tabBar();
                QString why;
                EXPECT_TRUE(realinput::Click(tabs, tabs->tabRect(1).center(), Qt::LeftButton, Qt::NoModifier, &why))
                    << why.toStdString();
                EXPECT_EQ(sheet.ActiveIndex(), 1);
                EXPECT_TRUE(help->isEnabled());
                EXPECT_TRUE(help->toolTip().isEmpty());
                Shot(&sheet, QStringLiteral("chart_options_help_series"));
            }
        });
    }
}

TEST_F(ChartOptions, ApplyWritesAtOnceCancelUndoesNothingAndAPageNeverShownAppliesNothing)
{
    ASSERT_NE(Open(), nullptr);
    m_view->ClearSelection();
    m_view->m_nCurrentPane = 0;
    m_view->m_nPaneOptionsPage = 0;
    // The pane page and the legend page each have their own Auto Apply setting on the view. Both
    // are switched off so that a click on a box changes nothing on the chart until Apply or OK.
    m_view->m_nPaneAutoApply = 0;
    m_view->m_nLegendAutoApply = 0;
    // The expectations compare with these starting values, so the test holds for either default.
    // The grid goes from its start to the opposite with Apply in the first sheet and back again
    // with Auto Apply in the last.
    const bool grid = Plot().m_panes[0].m_bGrid;
    const bool legend = Plot().m_panes[0].m_legend.m_bTransparent;
    OnSheet(0, -1, [&](CChartOptions& sheet) {
        Shot(&sheet, QStringLiteral("chart_options_pane"));
        QPushButton* apply = Ctl<QPushButton>(sheet, CChartOptions::ID_APPLY_NOW);
        EXPECT_FALSE(apply->isEnabled());
        ClickOn(Ctl<QCheckBox>(sheet, CChartPane::IDC_GRID));
        EXPECT_TRUE(apply->isEnabled());
        ClickOn(apply);
        EXPECT_NE(Plot().m_panes[0].m_bGrid, grid);
        // The Legend page is loaded but never shown.
        sheet.LegendPage().m_nTransparent = legend ? 0 : 1;
        ClickOn(Ctl<QPushButton>(sheet, CChartOptions::IDCANCEL));
    });
    // The change went in with Apply, and the Cancel that followed did not take it back.
    EXPECT_NE(Plot().m_panes[0].m_bGrid, grid);
    OnSheet(0, -1, [&](CChartOptions& sheet) {
        // Set on the page object directly, so the Legend tab is not opened. OK leaves the pane's
        // legend as it was although the loaded page holds a different value: a page has to have
        // been shown for OK to write it.
        sheet.LegendPage().m_nTransparent = legend ? 0 : 1;
        ClickOn(Ctl<QPushButton>(sheet, CChartOptions::IDOK));
    });
    EXPECT_EQ(Plot().m_panes[0].m_legend.m_bTransparent, legend);

    // With Auto Apply each change is written at once.
    OnSheet(0, -1, [&](CChartOptions& sheet) {
        ClickOn(Ctl<QCheckBox>(sheet, CChartOptionsPage::IDC_AUTO_APPLY));
        ClickOn(Ctl<QCheckBox>(sheet, CChartPane::IDC_GRID));
        // Checked before a button is pressed, so the write must have come from the click on the
        // box itself.
        EXPECT_EQ(Plot().m_panes[0].m_bGrid, grid);
        ClickOn(Ctl<QPushButton>(sheet, CChartOptions::IDCANCEL));
    });
    EXPECT_EQ(Plot().m_panes[0].m_bGrid, grid);
    // The Auto Apply choice is kept on the view even though the sheet was cancelled, so the next
    // pane sheet starts with it on.
    EXPECT_EQ(m_view->m_nPaneAutoApply, 1);
}

TEST_F(ChartOptions, NewPaneOpensTheDialogForItUnlessAllPanesAreInUse)
{
    ASSERT_NE(Open(), nullptr);
    OnModal<CIndicatorsDlg>([&] { m_view->OnNewPane(); },
                            [&](CIndicatorsDlg& dialog) {
                                // OnNewPane has already created the pane and made it current when
                                // the dialog comes up, and the dialog preselects that pane. Pane 0
                                // is the main one, so a new pane has a number above 0.
                                const int pane = m_view->m_nCurrentPane;
                                EXPECT_GT(pane, 0);
                                EXPECT_EQ(dialog.PaneCombo()->currentData().toInt(), pane);
                            });
    // Uses up the free panes: the loop ends when CreatePane reports that it has none left.
    while (m_view->CreatePane()) {
    }
    int dialogs = 0;
    // No dialog is expected from here on. Should one open all the same, this runner counts it and
    // answers Rejected, so the test fails on the count instead of waiting in a modal loop.
    SetChartDialogRunner([&](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    });
    const int current = m_view->m_nCurrentPane;
    m_view->OnNewPane();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(m_view->m_nCurrentPane, current);
}

// --- Indicators dialog --------------------------------------------------------------------------------------------------

TEST_F(ChartOptions, TheDialogListsTheTableAndHandsBackTheChosenIdsAndPane)
{
    ASSERT_NE(Open(), nullptr);
    // A stored width of 600 that the dialog does not take over as it stands: the first column is
    // expected at 200 below.
    AppProfile()->WriteProfileInt(QStringLiteral("Dialogs\\IndicatorsDlg\\Columns"), QStringLiteral("Width0"), 600);
    // Only the main pane and pane 3 in use, pane 3 current.
    for (int k = 1; k < CPlot::kPanes; ++k)
        if (k != 3 && Plot().m_panes[k].m_bInUse)
            m_view->RemovePane(k);
    // Marked as in use by the flag alone, without an indicator in it. That is enough for the pane
    // list, which shows "Pane 3" after "New Pane" and "Main Pane".
    Plot().m_panes[3].m_bInUse = true;
    m_view->m_nCurrentPane = 3;
    CIndicatorsDlg dialog(m_view);
    // The row count comes from the caller and has to be set before DoModal. With the history
    // table's count the list holds rows 0 to 42.
    dialog.m_nRowCount = kHistoryIndicatorRows;
    OnModal<CIndicatorsDlg>([&] { dialog.DoModal(); },
                            [&](CIndicatorsDlg& d) {
                                Shot(&d, QStringLiteral("chart_indicators_dialog"));
                                CListCtrlEx* list = d.List();
                                ASSERT_EQ(list->GetItemCount(), 43);
                                EXPECT_EQ(list->GetItemText(0, 1), QStringLiteral("AD"));
                                EXPECT_EQ(list->GetItemText(42, 1), QStringLiteral("W%R"));
                                EXPECT_EQ(list->GetColumnText(0), QStringLiteral("Name"));
                                EXPECT_EQ(list->GetColumnText(1), QStringLiteral("Symbol"));
                                EXPECT_EQ(list->GetColumnWidth(0), 200);
                                EXPECT_EQ(Items(d.PaneCombo()), (QStringList{"New Pane", "Main Pane", "Pane 3"}));
                                EXPECT_EQ(d.PaneCombo()->currentText(), QStringLiteral("Pane 3"));
                                // The dialog opens with a row already selected, which would
                                // otherwise be returned along with the two chosen here.
                                list->selectionModel()->clearSelection();
                                for (int r = 0; r < list->GetItemCount(); ++r) {
                                    // Each row carries its indicator's id as item data, so the
                                    // rows are found by id and not by position. The plain Select
                                    // flag adds to the selection, so both rows end up chosen.
                                    const int id = list->GetItemData(r).toInt();
                                    if (id == IND_MA || id == IND_RSI)
                                        list->selectionModel()->select(list->model()->index(r, 0),
                                                                       QItemSelectionModel::Select |
                                                                           QItemSelectionModel::Rows);
                                }
                                ClickOn(Ctl<QPushButton>(d, CIndicatorsDlg::IDOK));
                            });
    // The ids come back in list order, MA before RSI. The last of them is the one stored as
    // CurrentIndicator, which the next opening selects.
    EXPECT_EQ(dialog.m_chosenIndicators, (QList<int>{IND_MA, IND_RSI}));
    EXPECT_EQ(dialog.m_nInsertPane, 3);
    EXPECT_EQ(AppProfile()->GetProfileInt(QStringLiteral("Dialogs\\IndicatorsDlg"), QStringLiteral("CurrentIndicator"), -1),
              IND_RSI);

    // The next opening selects RSI; a current pane not in use offers "New Pane".
    m_view->m_nCurrentPane = 7;
    CIndicatorsDlg again(m_view);
    again.m_nRowCount = kHistoryIndicatorRows;
    OnModal<CIndicatorsDlg>([&] { again.DoModal(); },
                            [&](CIndicatorsDlg& d) {
                                const QModelIndexList rows = d.List()->selectionModel()->selectedRows();
                                ASSERT_EQ(rows.size(), 1);
                                EXPECT_EQ(d.List()->GetItemData(rows[0].row()).toInt(), IND_RSI);
                                EXPECT_EQ(d.PaneCombo()->currentText(), QStringLiteral("New Pane"));
                                ClickOn(Ctl<QPushButton>(d, CIndicatorsDlg::IDOK));
                            });
    EXPECT_EQ(again.m_nInsertPane, -1);
}

TEST_F(ChartOptions, InsertedIndicatorsGetTheirOwnPanesScalingAndTitle)
{
    ASSERT_NE(Open(), nullptr);
    // The stored id makes the dialog open with RSI selected, so OK can be clicked without choosing
    // a row.
    AppProfile()->WriteProfileInt(QStringLiteral("Dialogs\\IndicatorsDlg"), QStringLiteral("CurrentIndicator"), IND_RSI);
    const QList<int> before = m_view->PanesInUse();
    m_view->m_nCurrentPane = 0;
    OnModal<CIndicatorsDlg>([&] { m_view->OnInsertIndicators(0); },
                            [&](CIndicatorsDlg& d) {
                                PickIn(d.PaneCombo(), d.PaneCombo()->itemText(0));   // "New Pane"
                                ClickOn(Ctl<QPushButton>(d, CIndicatorsDlg::IDOK));
                            });
    const QList<int> after = m_view->PanesInUse();
    ASSERT_EQ(after.size(), before.size() + 1);
    // The new pane is taken to be the last in the list of panes in use; the size check just above
    // makes sure that exactly one was added.
    const CPlotPane& pane = Plot().m_panes[after.back()];
    EXPECT_EQ(pane.m_strTitle, QStringLiteral("RSI"));
    EXPECT_FALSE(pane.m_bAutoMin);
    // RSI runs from 0 to 100, so the fixed scale of -5 to 105 leaves a margin of 5 at either end
    // and keeps the extremes off the pane's edges.
    EXPECT_FLOAT_EQ(pane.m_fFixedMin, -5);
    EXPECT_FLOAT_EQ(pane.m_fFixedMax, 105);
    ASSERT_EQ(pane.m_indicators.size(), 1);
    // An end above 0 means that the line holds values: the indicator was computed as part of
    // inserting it, without a separate recalculation here.
    EXPECT_GT(pane.m_indicators[0]->GetLine(0)->m_nEnd, 0);
}

// --- Indicator pages ------------------------------------------------------------------------------------------------------

TEST_F(ChartOptions, TheMovingAveragePageAdaptsToItsIndicator)
{
    ASSERT_NE(Open(), nullptr);
    CPlotIndicator* rsi = m_view->AddIndicator(-1, IND_RSI, false);
    CPlotIndicator* mfi = m_view->AddIndicator(-1, IND_MFI, false);
    m_view->RecalcAllPanes();
    // A reference into the indicator's own parameters, so the checks after each sheet read what OK
    // has just stored.
    INDPARAMS& p = CChartView::IndicatorParams(rsi);
    // The stored code is not the position in the list: the list has a third entry, "Smoothing",
    // yet code 2 selects nothing.
    p.AverageMethod = 2;   // no entry of RSI's list
    p.VolumeAdjusted = 1;
    SelectLine(rsi);
    m_view->m_nOptionsPage = 0;
    OnSheet(rsi->m_nPane, LineOf(rsi), [&](CChartOptions& sheet) {
        Shot(&sheet, QStringLiteral("chart_page_rsi"));
        auto* method = Ctl<QComboBox>(sheet, CChartIndicatorPage::IDC_METHOD);
        EXPECT_EQ(Items(method), (QStringList{"Simple", "Exponential", "Smoothing"}));
        EXPECT_EQ(method->currentIndex(), -1);
        EXPECT_TRUE(Ctl(sheet, CChartMa::IDC_FULL_RANGE)->isHidden());
        // Only "Simple" shows the volume adjustment.
        EXPECT_TRUE(Ctl(sheet, CChartMa::IDC_VOLUME_ADJUSTED)->isHidden());
        ClickOn(Ctl<QPushButton>(sheet, CChartOptions::IDOK));
    });
    // With nothing selected, OK on this page stores 1, the code of "Exponential". The MACD page
    // behaves differently and keeps a code that it does not list.
    EXPECT_EQ(p.AverageMethod, 1);
    EXPECT_EQ(p.VolumeAdjusted, 1);

    // "Simple" shows "Volume Adjusted"; "Exponential" hides it, and OK still stores it.
    p.AverageMethod = 0;
    OnSheet(rsi->m_nPane, LineOf(rsi), [&](CChartOptions& sheet) {
        auto* method = Ctl<QComboBox>(sheet, CChartIndicatorPage::IDC_METHOD);
        auto* volume = Ctl<QCheckBox>(sheet, CChartMa::IDC_VOLUME_ADJUSTED);
        EXPECT_EQ(method->currentIndex(), 0);
        EXPECT_FALSE(volume->isHidden());
        // The flag was 1, so this click clears it. The pick of "Exponential" then hides the box,
        // and OK must still store the cleared value: 1 becomes 0 although the box is out of sight.
        ClickOn(volume);
        PickIn(method, method->itemText(1));
        EXPECT_TRUE(volume->isHidden());
        ClickOn(Ctl<QPushButton>(sheet, CChartOptions::IDOK));
    });
    EXPECT_EQ(p.AverageMethod, 1);
    EXPECT_EQ(p.VolumeAdjusted, 0);

    SelectLine(mfi);
    OnSheet(mfi->m_nPane, LineOf(mfi), [&](CChartOptions& sheet) {
        Shot(&sheet, QStringLiteral("chart_page_mfi"));
        // Nothing but the period, its spin button and one more control shows here, while RSI also
        // offers the averaging method on the same kind of page.
        EXPECT_EQ(VisibleCtls(sheet.ParametersPage()), (QStringList{"ctl1326", "ctl1327", "ctl1332"}));
    });
}

TEST_F(ChartOptions, PeriodsStepByOneNotBelowZeroAndBandsShowTheirDecimals)
{
    ASSERT_NE(Open(), nullptr);
    CPlotIndicator* bb = m_view->AddIndicator(0, IND_BB, false);
    CPlotIndicator* sar = m_view->AddIndicator(0, IND_SAR, false);
    m_view->RecalcAllPanes();
    CChartView::IndicatorParams(bb).Periods1 = 5;
    CChartView::IndicatorParams(bb).Deviations = 2.0;
    SelectLine(bb);
    m_view->m_nOptionsPage = 0;
    OnSheet(0, LineOf(bb), [&](CChartOptions& sheet) {
        Shot(&sheet, QStringLiteral("chart_page_bb"));
        auto* periods = Ctl<QLineEdit>(sheet, 1326);
        auto* spin = Ctl<CStepUpDown>(sheet, 1327);
        // From 5, one step down gives 4. The text is then set to 0, where a further step down
        // leaves it at 0: the period's spin button stops there.
        spin->Step(-1);
        EXPECT_EQ(periods->text(), QStringLiteral("4"));
        periods->setText(QStringLiteral("0"));
        spin->Step(-1);
        EXPECT_EQ(periods->text(), QStringLiteral("0"));
        auto* deviations = Ctl<QLineEdit>(sheet, CChartBb::IDC_DEVIATIONS);
        EXPECT_EQ(deviations->text(), FormatDeviations(2.0));
        // The text goes through FormatDeviations because the decimal separator is the user's. One
        // step up from 2.5 gives 3, which has no decimals and can be compared as plain text.
        deviations->setText(FormatDeviations(2.5));
        Ctl<CStepUpDown>(sheet, CChartBb::IDC_DEVIATIONS_SPIN)->Step(1);
        EXPECT_EQ(deviations->text(), QStringLiteral("3"));
        // The horizontal shift goes below 0.
        auto* shift = Ctl<QLineEdit>(sheet, CChartBb::IDC_HSHIFT);
        shift->setText(QStringLiteral("0"));
        Ctl<CStepUpDown>(sheet, CChartBb::IDC_HSHIFT_SPIN)->Step(-1);
        EXPECT_EQ(shift->text(), QStringLiteral("-1"));
        ClickOn(Ctl<QPushButton>(sheet, CChartOptions::IDOK));
    });
    // OK stores what the fields showed last: period 0, deviations 3 and shift -1. The negative
    // shift is kept, whereas the period stopped at 0.
    EXPECT_EQ(CChartView::IndicatorParams(bb).Periods1, 0);
    EXPECT_DOUBLE_EQ(CChartView::IndicatorParams(bb).Deviations, 3.0);
    EXPECT_EQ(CChartView::IndicatorParams(bb).HShift, -1);

    CChartView::IndicatorParams(sar).InitialStep = 0.02;
    SelectLine(sar);
    OnSheet(0, LineOf(sar), [&](CChartOptions& sheet) {
        Shot(&sheet, QStringLiteral("chart_page_sar"));
        // The edit keeps the step as an integer scaled by 10000, so 0.02 is 200, and the 300 set
        // below stands for 0.03.
        EXPECT_EQ(Ctl<CNumEdit>(sheet, CChartSar::IDC_STEP)->m_nValue, 200);
        Ctl<CNumEdit>(sheet, CChartSar::IDC_STEP)->m_nValue = 300;
        ClickOn(Ctl<QPushButton>(sheet, CChartOptions::IDOK));
    });
    // The value passes through a float on its way back. double(0.03f) differs from the double 0.03
    // by more than EXPECT_DOUBLE_EQ tolerates, so the expected value has to take the same way.
    EXPECT_DOUBLE_EQ(CChartView::IndicatorParams(sar).InitialStep, double(0.03f));
}

TEST_F(ChartOptions, PagesShowTheFieldsOfTheirIndicatorAndKeepCodesTheirListsLack)
{
    ASSERT_NE(Open(), nullptr);
    struct Case {
        int id;
        QStringList visible;   // the ctl names shown
    };
    const Case cases[] = {
        {IND_STOCH, {"ctl1332", "ctl1341", "ctl1342", "ctl1343", "ctl1344", "ctl1345", "ctl1346"}},
        {IND_SMI, {"ctl1332", "ctl1341", "ctl1342", "ctl1343", "ctl1344", "ctl1345", "ctl1346", "ctl1347", "ctl1348", "ctl1472"}},
        {IND_AROON, {"ctl1326", "ctl1327", "ctl1332", "ctl1388"}},
        {IND_CCI, {"ctl1326", "ctl1327", "ctl1332"}},
        {IND_MACD, {"ctl1326", "ctl1327", "ctl1328", "ctl1329", "ctl1331", "ctl1332", "ctl1334", "ctl1335", "ctl1337", "ctl1388"}},
        {IND_V, {"ctl1332", "ctl1431"}},
        {IND_MOM, {"ctl1326", "ctl1327", "ctl1328", "ctl1332"}},
        {IND_OBV, {"ctl1328", "ctl1332"}},
        {IND_ROC, {"ctl1326", "ctl1327", "ctl1328", "ctl1332", "ctl1386", "ctl1387"}},
        {IND_UO, {"ctl1332", "ctl1396", "ctl1397", "ctl1398", "ctl1399", "ctl1400", "ctl1401"}},
        {IND_AMA, {"ctl1326", "ctl1327", "ctl1328", "ctl1332", "ctl1445", "ctl1446", "ctl1447", "ctl1448"}},
        {IND_PO, {"ctl1329", "ctl1331", "ctl1332", "ctl1334", "ctl1335", "ctl1337", "ctl1386", "ctl1387"}},
        {IND_KC, {"ctl1326", "ctl1327", "ctl1328", "ctl1332", "ctl1335", "ctl1392", "ctl1393", "ctl1394", "ctl1395"}},
        {IND_SAR, {"ctl1332", "ctl1393", "ctl1396", "ctl1449", "ctl1450"}},
        {IND_ATR, {"ctl1326", "ctl1327", "ctl1332", "ctl1335", "ctl1390"}},
    };
    for (const Case& c : cases) {
        // Each indicator gets its own pane and is removed with it at the end of the round, so the
        // cases do not add up to more panes than the plot has.
        CPlotIndicator* indicator = m_view->AddIndicator(-1, c.id, false);
        ASSERT_NE(indicator, nullptr) << c.id;
        m_view->RecalcIndicator(indicator, false);
        SelectLine(indicator);
        // Set again for each round, because pages record where the next sheet opens and this check
        // needs the parameters page.
        m_view->m_nOptionsPage = 0;
        OnSheet(indicator->m_nPane, LineOf(indicator), [&](CChartOptions& sheet) {
            EXPECT_EQ(VisibleCtls(sheet.ParametersPage()), c.visible) << c.id;
            Shot(&sheet, QStringLiteral("chart_page_%1").arg(QString::fromUtf16(HistoryIndicatorPrefsOf(c.id))));
        });
        m_view->RemoveIndicator(indicator, true);
    }

    // A MACD method the list lacks stays as it was.
    CPlotIndicator* macd = m_view->AddIndicator(-1, IND_MACD, false);
    // The list has no entry for code 5, so it shows no selection. OK must leave the stored code
    // alone instead of replacing it with some listed one.
    CChartView::IndicatorParams(macd).AverageMethod = 5;
    m_view->RecalcIndicator(macd, false);
    SelectLine(macd);
    OnSheet(macd->m_nPane, LineOf(macd), [&](CChartOptions& sheet) {
        EXPECT_EQ(Ctl<QComboBox>(sheet, CChartIndicatorPage::IDC_METHOD)->currentIndex(), -1);
        ClickOn(Ctl<QPushButton>(sheet, CChartOptions::IDOK));
    });
    EXPECT_EQ(CChartView::IndicatorParams(macd).AverageMethod, 5);
}

TEST_F(ChartOptions, TheVolumeOscillatorsPageRecomputesItsWholePane)
{
    ASSERT_NE(Open(), nullptr);
    CPlotIndicator* vol = m_view->AddIndicator(-1, IND_VOL, false);
    // Put into the same pane as the first indicator, so that it can show whether more than the
    // edited indicator is recomputed.
    CPlotIndicator* po = m_view->AddIndicator(vol->m_nPane, IND_PO, false);
    m_view->RecalcAllPanes();
    // The emptied line serves as a probe: its end is 0 until something recomputes it. The check
    // below makes sure of that start, since otherwise the final expectation would prove nothing.
    po->GetLine(0)->Clear();
    ASSERT_EQ(po->GetLine(0)->m_nEnd, 0);
    SelectLine(vol);
    m_view->m_nOptionsPage = 0;
    OnSheet(vol->m_nPane, LineOf(vol), [&](CChartOptions& sheet) {
        Shot(&sheet, QStringLiteral("chart_page_vol"));
        // No field was changed, so OK alone sets off the recalculation, and it reaches the
        // neighbour in the pane as well.
        ClickOn(Ctl<QPushButton>(sheet, CChartOptions::IDOK));
    });
    EXPECT_GT(po->GetLine(0)->m_nEnd, 0);
}

// --- Display pages ------------------------------------------------------------------------------------------------------

TEST_F(ChartOptions, TheDataSeriesPageOffersTheStylesAndColoursOfItsSeries)
{
    ASSERT_NE(Open(), nullptr);
    CPlotIndicator* ma = m_view->AddIndicator(0, IND_MA, false);
    CPlotIndicator* volume = m_view->AddIndicator(-1, IND_V, false);
    ASSERT_TRUE(ma && volume);
    m_view->RecalcAllPanes();
    m_view->m_nOptionsPage = 1;
    // Off, so that the click on the nodes box further down stays on the page and is not written to
    // the series.
    m_view->m_nSeriesAutoApply = 0;

    m_view->m_nCurrentPane = 0;
    m_view->SelectSeries(0, true);
    OnSheet(0, 0, [&](CChartOptions& sheet) {
        Shot(&sheet, QStringLiteral("chart_page_series_price"));
        EXPECT_EQ(Items(Ctl<QComboBox>(sheet, CChartSeries::IDC_STYLE)),
                  (QStringList{"Candlesticks", "Bars", "Line", "Invisible"}));
        EXPECT_FALSE(Ctl(sheet, CChartSeries::IDC_COLOR_UP)->isHidden());
        // A daily chart is compressed: its bars cannot be linked.
        EXPECT_TRUE(Ctl(sheet, CChartSeries::IDC_LINKED)->isHidden());
    });

    SelectLine(volume);
    OnSheet(volume->m_nPane, LineOf(volume), [&](CChartOptions& sheet) {
        EXPECT_FALSE(Ctl(sheet, CChartSeries::IDC_COLOR_DOWN)->isHidden());
    });

    SelectLine(ma);
    const int line = LineOf(ma);
    // Values different from those that "Automatic" stores, so the final checks can tell a write
    // from an untouched series.
    Plot().m_series[line].m_nPenStyle = 2;
    Plot().m_series[line].m_nPenWidth = 3;
    OnSheet(0, line, [&](CChartOptions& sheet) {
        Shot(&sheet, QStringLiteral("chart_page_series_ma"));
        EXPECT_EQ(Items(Ctl<QComboBox>(sheet, CChartSeries::IDC_STYLE)), (QStringList{"Line", "Dots", "Histogram", "Invisible"}));
        EXPECT_TRUE(Ctl(sheet, CChartSeries::IDC_COLOR_EMPTY)->isHidden());
        // Typed and not applied: gone after a tab switch.
        auto* nodes = Ctl<QCheckBox>(sheet, CChartSeries::IDC_NODES);
        const bool was = nodes->isChecked();
        ClickOn(nodes);
        // Going to the parameters page and back loads the page from the series again, which drops
        // the unapplied click.
        sheet.SetActivePage(0);
        sheet.SetActivePage(1);
        EXPECT_EQ(nodes->isChecked(), was);
        // "Automatic" stores the default style and a width of 1.
        Ctl<CStyleButton>(sheet, CChartSeries::IDC_PEN)->SetStyle(-1);
        ClickOn(Ctl<QPushButton>(sheet, CChartOptions::IDOK));
    });
    EXPECT_EQ(Plot().m_series[line].m_nPenStyle, 0);
    EXPECT_EQ(Plot().m_series[line].m_nPenWidth, 1);
}

TEST_F(ChartOptions, StyleValuesKeepWidthsUpToFifteen)
{
    const struct {
        // The cases cover -1, which gives style 0 and width 1, a width of 0, which is read back as
        // 1, and widths up to 15, which come back unchanged. Packing style 3 with width 15, for
        // example, must split into 3 and 15.
        int32_t value, style, width;
    } cases[] = {{-1, 0, 1}, {MakeStyleValue(2, 0), 2, 1}, {MakeStyleValue(1, 3), 1, 3}, {MakeStyleValue(4, 8), 4, 8},
                 {MakeStyleValue(3, 15), 3, 15}};
    for (const auto& c : cases) {
        const PenOfStyle pen = SplitStyleValue(c.value, 0);
        EXPECT_EQ(pen.style, c.style) << c.value;
        EXPECT_EQ(pen.width, c.width) << c.value;
    }
    // Deviations read with the user's separator or a point.
    EXPECT_DOUBLE_EQ(ParseDeviations(FormatDeviations(2.5)), 2.5);
    EXPECT_DOUBLE_EQ(ParseDeviations(QStringLiteral("2.5")), 2.5);
    // Text that is not a number reads as 0 and raises no error.
    EXPECT_DOUBLE_EQ(ParseDeviations(QStringLiteral("x")), 0.0);
}

TEST_F(ChartOptions, UpRightPutsEachLegendBelowItsOwnSystemMenu)
{
    ASSERT_NE(Open(), nullptr);
    CPlotIndicator* rsi = m_view->AddIndicator(-1, IND_RSI, false);
    m_view->RecalcAllPanes();
    // One pane has its buttons showing and the other does not, so a single click on the page has
    // to give two different positions. Lay then puts the buttons in place, whose rectangle is used
    // in the check below.
    Plot().m_panes[0].m_buttons.m_bVisible = true;
    Plot().m_panes[rsi->m_nPane].m_buttons.m_bVisible = false;
    Lay();
    m_view->ClearSelection();
    m_view->m_nCurrentPane = 0;
    m_view->m_nPaneOptionsPage = 4;
    OnSheet(0, -1, [&](CChartOptions& sheet) {
        // Ticked before the up-right button, so that OK applies the placement to the indicator's
        // pane too and not just to pane 0.
        ClickOn(Ctl<QCheckBox>(sheet, CChartLegend::IDC_ALL_PANES));
        ClickOn(Ctl<QPushButton>(sheet, CChartLegend::IDC_UP_RIGHT));
        EXPECT_TRUE(Ctl<QCheckBox>(sheet, CChartLegend::IDC_RIGHT)->isChecked());
        ClickOn(Ctl<QPushButton>(sheet, CChartOptions::IDOK));
    });
    // A freshly made legend item supplies the default position, so the test does not spell out its
    // numbers.
    const Edges standard = CPlotLegendItem(CPlotLegendItem::Legend).m_rect;
    const CPlotPane& main = Plot().m_panes[0];
    // The legend starts one pixel below the buttons, kept apart by the default top. With a default
    // top of 4 and buttons ending at 20, for instance, it would start at 25. The pane without
    // visible buttons keeps the default top alone.
    EXPECT_EQ(main.m_legend.m_rect.top, standard.top + main.m_buttons.m_rect.bottom + 1);
    EXPECT_TRUE(main.m_legend.m_bRight);
    const CPlotPane& other = Plot().m_panes[rsi->m_nPane];
    EXPECT_EQ(other.m_legend.m_rect.top, standard.top);
    EXPECT_TRUE(other.m_legend.m_bRight);
}

// --- Chart-object pages ---------------------------------------------------------------------------------------------------

TEST_F(ChartOptions, ObjectListsSortByTheirTextsAndClearAllKeepsLevelLines)
{
    ASSERT_NE(Open(), nullptr);
    CPlotIndicator* rsi = m_view->AddIndicator(-1, IND_RSI, false);
    m_view->ApplyIndicatorPaneSettings(rsi->m_nPane);
    m_view->RecalcAllPanes();
    // Without decimals the markers list as "5", "10" and "100". Sorted as text they come out as
    // "10", "100", "5", which neither numeric order nor the order of adding would give.
    Plot().m_panes[0].m_nDecimals = 0;
    for (float v : {5.f, 10.f, 100.f})
        m_view->AddMarker(0, v);
    // Ten lines are needed to tell the orders apart: sorted as text, "10" comes between "1" and
    // "2".
    for (int k = 0; k < 10; ++k) {
        _VALUE a, b;
        a.time = 250 + k;
        a.value = 20;
        b.time = 280;
        b.value = 30;
        m_view->AddTrendline(0, a, b);
    }
    m_view->ClearSelection();
    m_view->m_nCurrentPane = 0;
    // With no marker remembered in the template and none selected, the page has to choose for
    // itself, and it takes the first one in use.
    m_view->m_markerTemplate.m_nIndex = -1;
    m_view->m_nPaneOptionsPage = 1;
    OnSheet(0, -1, [&](CChartOptions& sheet) {
        EXPECT_EQ(Items(Ctl<QComboBox>(sheet, CChartMarker::IDC_LINE)), (QStringList{"10", "100", "5"}));
        // The first marker in use is chosen and selected on the chart.
        EXPECT_EQ(m_view->m_nSelectedMarker, sheet.MarkerPage().Shown());
        EXPECT_GE(sheet.MarkerPage().Shown(), 0);
        sheet.SetActivePage(3);
        const QStringList lines = Items(Ctl<QComboBox>(sheet, CChartTline::IDC_LINE));
        ASSERT_EQ(lines.size(), 10);
        EXPECT_EQ(lines.mid(0, 3), (QStringList{"1", "10", "2"}));
        Shot(&sheet, QStringLiteral("chart_options_trendlines"));
    });

    // The RSI pane's levels stay in its list after "Clear All".
    m_view->ClearSelection();
    m_view->m_nCurrentPane = rsi->m_nPane;
    m_view->AddMarker(rsi->m_nPane, 50);
    int levels = 0;
    // Level lines are markers in use that are not the user's. They came with
    // ApplyIndicatorPaneSettings above, and the user's marker at 50 is left out of this count.
    for (const CPlotMarker& m : Plot().m_panes[rsi->m_nPane].m_markers)
        levels += m.m_bInUse && !m.m_bUserMarker ? 1 : 0;
    ASSERT_GT(levels, 0);
    m_view->m_nPaneOptionsPage = 1;
    OnSheet(rsi->m_nPane, -1, [&](CChartOptions& sheet) {
        auto* list = Ctl<QComboBox>(sheet, CChartMarker::IDC_LINE);
        EXPECT_EQ(list->count(), levels + 1);
        ClickOn(Ctl<QPushButton>(sheet, CChartObjectPage::IDC_CLEAR_ALL));
        // The list is shorter by one at once, without Apply: the user's marker is gone and the
        // levels remain.
        EXPECT_EQ(list->count(), levels);
    });
}

TEST_F(ChartOptions, AutoTrendDecidesWhatTheTrendlinePageEdits)
{
    ASSERT_NE(Open(), nullptr);
    _VALUE a, b;
    a.time = 250;
    a.value = 20;
    b.time = 290;
    b.value = 30;
    const int t = m_view->AddTrendline(0, a, b);
    // An order that the list lacks leaves its box without a selection, and OK then stores 0. So 9
    // becomes 0 here, in contrast to the MACD method, which is kept.
    Plot().m_panes[0].m_trendlines[t].m_nOrder = 9;   // no entry of the list
    m_view->ClearSelection();
    m_view->m_nCurrentPane = 0;
    m_view->SelectTrendline(0, t, 3);
    OnSheet(0, -1, [&](CChartOptions& sheet) {
        EXPECT_EQ(ActiveTab(sheet), QStringLiteral("Trendlines"));
        auto* order = Ctl<QComboBox>(sheet, CChartTline::IDC_ORDER);
        EXPECT_EQ(order->currentIndex(), -1);
        auto* value = Ctl<CNumEdit>(sheet, CChartTline::IDC_START_VALUE);
        // Without Auto Trend the line's points are typed by hand and the order has no use, so the
        // value can be edited and the order is grey. The click below swaps the two.
        EXPECT_FALSE(value->isReadOnly());
        EXPECT_FALSE(order->isEnabled());
        ClickOn(Ctl<QCheckBox>(sheet, CChartTline::IDC_AUTO_TREND));
        EXPECT_TRUE(value->isReadOnly());
        EXPECT_TRUE(order->isEnabled());
        EXPECT_TRUE(Ctl(sheet, CChartTline::IDC_CHANNEL)->isEnabled());
        // The symmetry box depends on two others: Auto Trend enables the channel box, and ticking
        // the channel enables this one.
        EXPECT_FALSE(Ctl(sheet, CChartTline::IDC_SYMM)->isEnabled());
        ClickOn(Ctl<QCheckBox>(sheet, CChartTline::IDC_CHANNEL));
        EXPECT_TRUE(Ctl(sheet, CChartTline::IDC_SYMM)->isEnabled());
        // Auto Trend is switched off again before OK. The channel flag ticked in between is still
        // stored, as the last check shows.
        ClickOn(Ctl<QCheckBox>(sheet, CChartTline::IDC_AUTO_TREND));
        ClickOn(Ctl<QPushButton>(sheet, CChartOptions::IDOK));
    });
    EXPECT_EQ(Plot().m_panes[0].m_trendlines[t].m_nOrder, 0);
    EXPECT_TRUE(Plot().m_panes[0].m_trendlines[t].m_bAutoChannel);
}

TEST_F(ChartOptions, OkOnMarkersRecomputesThePanesAndOnTimeMarkersNothing)
{
    ASSERT_NE(Open(), nullptr);
    CPlotIndicator* rsi = m_view->AddIndicator(-1, IND_RSI, false);
    m_view->RecalcAllPanes();
    const int tm = m_view->AddTimeMarker(270);
    const int m = m_view->AddMarker(0, 45);
    m_view->ClearSelection();
    m_view->m_nCurrentPane = 0;
    m_view->SelectTimeMarker(tm, true);
    // Emptied as a probe: the line keeps its end at 0 through the time marker's OK and is filled
    // again by the marker's.
    rsi->GetLine(0)->Clear();
    OnSheet(0, -1, [&](CChartOptions& sheet) {
        EXPECT_EQ(ActiveTab(sheet), QStringLiteral("Time Markers"));
        Shot(&sheet, QStringLiteral("chart_options_time_markers"));
        // A bar number lists as its bar's date.
        EXPECT_EQ(Items(Ctl<QComboBox>(sheet, CChartTimeMarker::IDC_LINE)),
                  QStringList{m_view->TimeToDate(270).toString(QStringLiteral("dd.MM.yyyy"))});
        Ctl<QLineEdit>(sheet, CChartObjectPage::IDC_CAPTION)->setText(QStringLiteral("Close"));
        ClickOn(Ctl<QCheckBox>(sheet, CChartObjectPage::IDC_SHOW_CAPTION));
        ClickOn(Ctl<QPushButton>(sheet, CChartOptions::IDOK));
    });
    EXPECT_EQ(rsi->GetLine(0)->m_nEnd, 0);
    EXPECT_TRUE(Plot().m_timeMarkers[tm].m_bShowCaption);
    EXPECT_EQ(Plot().m_timeMarkers[tm].m_strCaption, QStringLiteral("Close"));

    m_view->SelectMarker(0, m, true);
    // The marker just selected brings up "Markers", although the sheet before this one was on
    // "Time Markers".
    OnSheet(0, -1, [&](CChartOptions& sheet) {
        EXPECT_EQ(ActiveTab(sheet), QStringLiteral("Markers"));
        auto* value = Ctl<CNumEdit>(sheet, CChartMarker::IDC_VALUE);
        value->setText(QStringLiteral("47"));
        ClickOn(Ctl<QPushButton>(sheet, CChartOptions::IDOK));
    });
    EXPECT_GT(rsi->GetLine(0)->m_nEnd, 0);
    EXPECT_FLOAT_EQ(Plot().m_panes[0].m_markers[m].m_fValue, 47.f);
    // OK copies the edited value into the view's marker template as well as into the marker
    // itself.
    EXPECT_FLOAT_EQ(m_view->m_markerTemplate.m_fValue, 47.f);
}

TEST_F(ChartOptions, ANewSessionEndsTheSheetAsCancelAndTheSheetComesBackWhereItWas)
{
    ASSERT_NE(Open(), nullptr);
    m_view->ClearSelection();
    m_view->m_nCurrentPane = 0;
    m_view->m_nPaneOptionsPage = 0;
    // Off, so the click on the grid box stays on the page. Otherwise the grid would change at once
    // and the check after the sheet could not show that the new session discarded it.
    m_view->m_nPaneAutoApply = 0;
    AppProfile()->WriteProfileInt(QStringLiteral("ChartOptions"), QStringLiteral("Left"), 30);
    AppProfile()->WriteProfileInt(QStringLiteral("ChartOptions"), QStringLiteral("Top"), 40);
    const bool grid = Plot().m_panes[0].m_bGrid;
    OnSheet(0, -1, [&](CChartOptions& sheet) {
        EXPECT_EQ(App().m_pOptionsWindow.data(), &sheet);
        EXPECT_EQ(sheet.pos(), QPoint(30, 40));
        ClickOn(Ctl<QCheckBox>(sheet, CChartPane::IDC_GRID));
        SlotMessageEvent newSession(WM_SLOT_NEWSESSION, 0);
        // Delivered synchronously, so the sheet has closed itself by the next line and OnModal
        // finds nothing left to reject.
        QApplication::sendEvent(&sheet, &newSession);
        EXPECT_FALSE(sheet.isVisible());
    });
    EXPECT_EQ(Plot().m_panes[0].m_bGrid, grid);
    // The application's pointer to the open sheet is null again once the sheet is gone.
    EXPECT_EQ(App().m_pOptionsWindow.data(), nullptr);
    EXPECT_EQ(AppProfile()->GetProfileInt(QStringLiteral("ChartOptions"), QStringLiteral("Left"), -1), 30);

    // A left edge on a monitor left of the first one is not restored.
    AppProfile()->WriteProfileInt(QStringLiteral("ChartOptions"), QStringLiteral("Left"), -200);
    OnSheet(0, -1, [&](CChartOptions& sheet) { EXPECT_GE(sheet.pos().x(), 0); });
}

// --- A trades chart ---------------------------------------------------------------------------------------------------

namespace {

// A "PLOT" window over trades of one day, in 60-second bars.
class TradesChartOptions : public CChartFixture {
protected:
    void SetUp() override
    {
        // Unlike ChartOptions, this fixture leaves the context menu runner alone, so it needs no
        // TearDown of its own.
        CChartFixture::SetUp();
        SetChartDialogRunner({});
        ASSERT_TRUE(Start());
        m_s = App().GetSlot(0);
        ASSERT_NE(m_s, nullptr);
        // The trades below carry a fixed day in the past, which a restriction to the current date
        // would leave out.
        m_s->m_bCurrentDateOnly = 0;
        AddBoard(*m_s, QStringLiteral("TQBR"));
        AddSecurity(*m_s, QStringLiteral("TQBR"), QStringLiteral("BRVK"), QStringLiteral("Brenvik_Shipyards"));
        const QDateTime day(QDate(2024, 3, 11), QTime(10, 0));
        // In 60-second bars from 10:00, the trades at 5 and 50 seconds share the first bar, the
        // one at 70 opens the second, and the one at 180 falls into the minute from 10:03. The
        // first bar closes at the second trade's price, 10100, and the second opens at 10500, a
        // gap that linking can close.
        const int secs[] = {5, 50, 70, 180};
        const int32_t prices[] = {10000, 10100, 10500, 10300};
        for (int i = 0; i < 4; ++i)
            AddTrade(*m_s, i + 1, day.addSecs(secs[i]).toSecsSinceEpoch(), QStringLiteral("TQBR"),
                     QStringLiteral("BRVK"), prices[i], 10);
    }

    // As a member it takes effect before SetUp runs, where the local time 10:00 is turned into
    // seconds since the epoch. The bars therefore come out the same on machines in other time
    // zones.
    PinnedTimeZone m_tz{"Europe/Moscow"};
    CRequestSocket* m_s = nullptr;
};

} // namespace

TEST_F(TradesChartOptions, LinkedRebuildsThePriceBarsAtEachClickOnlyWithAutoApply)
{
    CHistoryChartFrame* frame = OpenPlot(QStringLiteral("TQBR"), QStringLiteral("BRVK"));
    ASSERT_NE(frame, nullptr);
    CChartView& view = *frame->View();
    ASSERT_EQ(view.m_plot.GetCompression(), 'X');
    // Refers to the series itself, so the checks see its bars as they are after each rebuild. The
    // opening price below is copied, because the first rebuild changes it.
    const CPlotSeries& price = view.m_plot.m_series[0];
    ASSERT_GE(price.m_nBarCount, 2);
    const float open = price.m_bars[1].open;
    view.m_nCurrentPane = 0;
    view.SelectSeries(0, true);
    view.m_nOptionsPage = 1;
    // Runs one series sheet with the given Auto Apply setting. OnItemProperties returns after the
    // sheet has closed, so `acted` can be checked directly. The Linked box is looked up on the
    // series page itself, and `act` is skipped when it is missing.
    auto run = [&](int autoApply, const std::function<void(CChartOptions&, QCheckBox*)>& act) {
        view.m_nSeriesAutoApply = autoApply;
        bool acted = false;
        WhenModalDialog<CChartOptions>([&](CChartOptions& sheet) {
            auto* linked = sheet.SeriesPage().findChild<QCheckBox*>(QStringLiteral("ctl%1").arg(CChartSeries::IDC_LINKED));
            EXPECT_TRUE(linked && !linked->isHidden());
            if (linked)
                act(sheet, linked);
            acted = true;
            if (sheet.isVisible())
                sheet.reject();
        });
        view.OnItemProperties(0, 0);
        EXPECT_TRUE(acted);
    };
    // With Auto Apply each click rebuilds: the second bar opens at the first one's close.
    run(1, [&](CChartOptions& sheet, QCheckBox* linked) {
        Shot(&sheet, QStringLiteral("chart_page_series_trades"));
        ClickOn(linked);
        // Linked, the second bar opens at the price of the 10100 trade, the first bar's close, and
        // not at that of the 10500 trade, its own first.
        EXPECT_FLOAT_EQ(price.m_bars[1].open, price.m_bars[0].close);
        // An impossible high planted in the bar: a rebuild from the trades replaces it, so it
        // shows whether the next click rebuilt anything. The same value serves the opposite
        // purpose in the second run.
        view.m_plot.m_series[0].m_bars[1].high = 999;
        ClickOn(linked);
        EXPECT_FLOAT_EQ(price.m_bars[1].open, open);
        EXPECT_LT(price.m_bars[1].high, 999);
    });
    // Without it, two clicks and OK leave the bars as they were.
    view.m_plot.m_series[0].m_bars[1].high = 999;
    run(0, [&](CChartOptions& sheet, QCheckBox* linked) {
        // The two clicks bring the box back to where it started, so OK finds the linking unchanged
        // and rebuilds nothing. The planted 999 must survive both the clicks and the OK.
        ClickOn(linked);
        ClickOn(linked);
        ClickOn(sheet.findChild<QPushButton*>(QStringLiteral("ctl%1").arg(CChartOptions::IDOK)));
    });
    EXPECT_FLOAT_EQ(price.m_bars[1].high, 999);
}
