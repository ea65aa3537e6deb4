// The context menus of the history chart and the two requests behind its
// item properties and its indicators: the menu comes from what lies under
// the pointer, the options sheet opens with a caption and a first page that
// fit the item, and the indicators dialog adds the chosen indicators.
#include "historychart/ChartView.h"

#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "controls/CommandIds.h"
#include "controls/ControlSettings.h"
#include "controls/ListWindowParts.h"
#include "historychart/ChartOptions.h"
#include "historychart/HistoryChartFrame.h"
#include "historychart/HistoryIndicatorTables.h"
#include "historychart/IndicatorsDlg.h"
#include "resources/strings/StringTable.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <initializer_list>

namespace {

// One item of a menu table: a command, a separator (id 0, no text), a
// pop-up of its own items or one of the compression pop-ups (id below 0).
enum : int { kPriceCompression = -1, kPlotCompression = -2 };
// The text pointer is tested first when a menu is built, so an entry without text is a separator
// whatever its other fields hold. An initializer_list doesn't own its elements: copying an entry,
// as the tables do with kAxisMenu, copies a view of the same array, so that array must outlive the
// use of the copy.
struct MenuEntry {
    const char* text = nullptr;
    int id = 0;
    std::initializer_list<MenuEntry> items = {};
};

// Declared ahead because the building is mutually recursive: AddEntries calls AddCompression for
// the negative ids, and the compression helpers add their items through AddEntries.
void AddEntries(QMenu& menu, std::initializer_list<MenuEntry> entries);

// The intraday periods from the m-th on (1 s, 2 s, 5 s ... 60 min).
void AddIntradayPeriods(QMenu& menu, int first)
{
    // The order is part of the command numbering: the position is added to 37098, so "1 s" sends
    // 37098, "5 s" 37100 and "60 min" 37109. Inserting or moving a text changes the command of the
    // ones after it.
    static const char* const kPeriods[] = {"1 s",   "2 s",   "5 s",    "10 s",   "30 s",   "1 min",
                                           "2 min", "5 min", "10 min", "15 min", "30 min", "60 min"};
    // The bound 12 is the length of kPeriods and has to change together with the table.
    for (int m = first; m < 12; ++m)
        AddEntries(menu, {{kPeriods[m], 37098 + m}});
}

// The "Compression" pop-ups: the price's every intraday period, the plot's
// from 5 s on under "Intraday" and the history periods.
void AddCompression(QMenu& menu, int kind)
{
    // The price items go straight into the pop-up, without an "Intraday" level. A kind other than
    // kPriceCompression gets the plot's layout below.
    if (kind == kPriceCompression) {
        AddIntradayPeriods(menu, 0);
        return;
    }
    // Starting at index 2 leaves out "1 s" and "2 s", yet the ids still match the price menu's:
    // the first item here is "5 s" with 37100 in both.
    AddIntradayPeriods(*menu.addMenu(QStringLiteral("Intraday")), 2);
    AddEntries(menu, {{"Daily", 37116}, {"Weekly", 37117}, {"Monthly", 37118}, {"Quarterly", 37119}, {"Yearly", 37120}});
}

// Appends the entries to the menu in table order and descends into pop-ups by calling itself. What
// is already in the menu stays.
void AddEntries(QMenu& menu, std::initializer_list<MenuEntry> entries)
{
    for (const MenuEntry& e : entries) {
        // The order of the tests matters. A separator and an entry with items both have id 0, so
        // the missing text must be recognised first. An entry with items has its id ignored, as
        // its action only opens the pop-up.
        if (!e.text) {
            menu.addSeparator();
        } else if (e.id < 0) {
            AddCompression(*menu.addMenu(QString::fromUtf8(e.text)), e.id);
        } else if (e.items.size() != 0) {
            QMenu* sub = menu.addMenu(QString::fromUtf8(e.text));
            AddEntries(*sub, e.items);
        } else {
            // The id stored on the action is what CollectCommandActions later reads to tell
            // commands from other items.
            SetCommandId(menu.addAction(QString::fromUtf8(e.text)), e.id);
        }
    }
}

// The default field values already spell a separator: no text, id 0 and no items.
const MenuEntry kSeparator{};

// The axis and period pop-ups the "Plot" and "Price" menus share.
const MenuEntry kAxisMenu{"Axis", 0, {{"Left Axis", 37017}, {"Right Axis", 37020}, {"Time Axis", 37036}}};

// Fills the menu for a click on a pane's free area. It is the one menu here that asks for
// kPlotCompression, and so offers the daily to yearly periods.
void BuildPlotMenu(QMenu& menu)
{
    AddEntries(menu, {{"Auto Y-scaling", 37010},
                      {"Grid", 37032},
                      {"Minor Grid", 37033},
                      {"Gradient Fill", 37039},
                      {"Options...", 37047},
                      kSeparator,
                      {"Insert",
                       0,
                       {{"New Pane", 37147},
                        {"Indicator...", 37149},
                        kSeparator,
                        {"Horizontal Line", 37140},
                        {"Vertical Line", 37142},
                        {"Trendline", 37144}}},
                      {"Delete Pane", 37148},
                      {"Edit Data...", 37153},
                      kSeparator,
                      {"Security Details", 37045},
                      kAxisMenu,
                      {"Compression", kPlotCompression},
                      {"Current Date Only", 37048},
                      kSeparator,
                      {"Toolbar", 32777},
                      {"Statusbar", 32776}});
}

// Fills the menu for a click on the price series. Its "Options..." sends 37042, whereas the same
// text sends 37047 in the plot menu and 37044 in the indicator menu, so the text doesn't identify
// the command.
void BuildPriceMenu(QMenu& menu)
{
    AddEntries(menu, {{"Data Points", 37016},
                      {"Options...", 37042},
                      kSeparator,
                      kAxisMenu,
                      {"Compression", kPriceCompression},
                      {"Current Date Only", 37048},
                      kSeparator,
                      {"Toolbar", 32777},
                      {"Statusbar", 32776}});
}

// Every command item of the menu and its pop-ups.
void CollectCommandActions(QMenu* menu, QList<QAction*>& items)
{
    // An action that opens a pop-up is replaced by the contents of that pop-up and isn't listed
    // itself. An action whose command id reads as 0 is left out.
    for (QAction* action : menu->actions()) {
        if (action->menu())
            CollectCommandActions(action->menu(), items);
        else if (CommandId(action) != 0)
            items.append(action);
    }
}

} // namespace

// Sets the title and adds the items for one pair of menu and pop-up numbers. An unknown pair
// returns false and leaves the menu untouched, so the caller can drop it without showing anything.
bool BuildChartMenu(int menuId, int popup, QMenu& menu)
{
    // Both numbers are packed into one case label: menu 189 with pop-up 3 gives 189 * 100 + 3 =
    // 18903, the indicator menu. The pop-up number has to stay below 100, or it would run into the
    // next menu's labels.
    switch (menuId * 100 + popup) {
    case 19000:
        menu.setTitle(QStringLiteral("Plot"));
        BuildPlotMenu(menu);
        return true;
    case 18900:
        menu.setTitle(QStringLiteral("Price"));
        BuildPriceMenu(menu);
        return true;
    case 18903:
        menu.setTitle(QStringLiteral("Indicator"));
        AddEntries(menu, {{"Insert Indicator...", 37149},
                          {"Change Indicator...", 37154},
                          {"Delete Indicator", 37150},
                          kSeparator,
                          {"Data Points", 37016},
                          {"Options...", 37044}});
        return true;
    case 18904:
        menu.setTitle(QStringLiteral("Legend"));
        AddEntries(menu, {{"Insert Indicator...", 37149},
                          {"Change Indicator...", 37154},
                          {"Delete Indicator", 37150},
                          kSeparator,
                          {"Legend Options...", 37152}});
        return true;
    case 18905:
        menu.setTitle(QStringLiteral("LeftAxis"));
        AddEntries(menu, {{"Left Axis", 37017}});
        return true;
    case 18906:
        menu.setTitle(QStringLiteral("RightAxis"));
        AddEntries(menu, {{"Right Axis", 37020}, {"Security Details", 37045}});
        return true;
    case 18908:
        menu.setTitle(QStringLiteral("Info"));
        // Qt shows the part of the text after the tab in the menu's shortcut column. It is text
        // only and sets no shortcut on the action.
        AddEntries(menu, {{"Right Axis\tR", 37020}, {"Security Details\tI", 37045}, {"My Trades Only\tM", 37046}});
        return true;
    case 19100:
        menu.setTitle(QStringLiteral("0. Marker"));
        // The marker, time marker and trendline menus share 37040 for their properties but have
        // separate delete commands: 37141, 37143 and 37145.
        AddEntries(menu, {{"Marker Properties...", 37040}, {"Delete", 37141}});
        return true;
    case 19101:
        menu.setTitle(QStringLiteral("1. Time Marker"));
        AddEntries(menu, {{"Time Marker Properties...", 37040}, {"Delete", 37143}});
        return true;
    case 19102:
        menu.setTitle(QStringLiteral("2. Trendline"));
        AddEntries(menu, {{"Trendline Properties...", 37040}, {"Delete", 37145}});
        return true;
    default:
        return false;
    }
}

// --- The context menu ---------------------------------------------------------------------------------------------

void CChartView::OnContextMenu(QWidget* window, QPoint screenPoint)
{
    (void)window;
    // Leaving here, before anything is changed, keeps the tool, the selection and the menu target
    // as they were while input is locked.
    if (InputLocked())
        return;
    // Only an indicator's series or a legend item fills these in below. For any other hit both
    // stay -1, so no target is left over from an earlier menu.
    m_nMenuPane = -1;
    m_nMenuItem = -1;
    // The hit test works in the plot's coordinates, while the menu is opened at the original
    // screen point.
    const QPoint pt = m_plot.mapFromGlobal(screenPoint);
    // A right click ends the drawing tool; the kind of element it draws stays.
    m_nToolMode = 0;
    ClearSelection();

    int pane = -1, index = -1;
    int32_t time = 0;
    double value = 0;
    const ChartHit hit = HitTest(pt, pane, index, time, value);
    // This is assigned whatever was hit, so a click that finds no pane replaces the earlier
    // current pane too.
    m_nCurrentPane = pane;
    int menuId = 0, popup = 0;
    switch (hit) {
    case ChartHit::HitNone:
    case ChartHit::HitPaneButtons:
    case ChartHit::HitTimeAxis:
        break;
    case ChartHit::HitPane:
        ClearSelection();
        SelectPane(m_nCurrentPane, true);
        menuId = 190;
        break;
    case ChartHit::HitSeries:
        m_nSelectedSeries = index;
        SelectPane(m_nCurrentPane, true);
        SelectSeries(index, true);
        // Series 0 is the price and gets its own menu, 18900. Higher numbers are indicators: they
        // get 18903 and are recorded as the menu's target.
        if (index == 0) {
            menuId = 189;
        } else {
            m_nMenuPane = m_nCurrentPane;
            m_nMenuItem = index;
            menuId = 189;
            popup = 3;
        }
        break;
    case ChartHit::HitMarker:
        m_nSelectedMarker = index;
        SelectPane(m_nCurrentPane, true);
        SelectMarker(m_nCurrentPane, index, true);
        menuId = 191;
        break;
    case ChartHit::HitTimeMarker:
        m_nSelectedTimeMarker = index;
        SelectPane(m_nCurrentPane, true);
        SelectTimeMarker(index, true);
        menuId = 191;
        popup = 1;
        break;
    case ChartHit::HitTrendline:
    case ChartHit::HitTrendlineStart:
    case ChartHit::HitTrendlineEnd:
    case ChartHit::HitChannelUpper:
    case ChartHit::HitChannelLower:
    case ChartHit::HitChannelMedian: {
        // The start point is part 1 and the end point part 2. A hit on the line itself or on one
        // of the channel lines counts as part 3.
        const int part = hit == ChartHit::HitTrendlineStart ? 1 : hit == ChartHit::HitTrendlineEnd ? 2 : 3;
        m_nSelectedTrendline = index;
        SelectPane(m_nCurrentPane, true);
        SelectTrendline(m_nCurrentPane, index, part);
        menuId = 191;
        popup = 2;
        break;
    }
    case ChartHit::HitLegend:
        SelectPane(m_nCurrentPane, true);
        SelectLegendItem(m_nCurrentPane, index);
        m_nMenuPane = m_nCurrentPane;
        m_nMenuItem = index;
        menuId = 189;
        popup = 4;
        break;
    // The axes and the info panel select nothing, so the selection cleared above stays empty while
    // their menus show.
    case ChartHit::HitLeftAxis:
        menuId = 189;
        popup = 5;
        break;
    case ChartHit::HitRightAxis:
        menuId = 189;
        popup = 6;
        break;
    case ChartHit::HitInfoPanel:
        menuId = 189;
        popup = 8;
        break;
    }
    // This comes before the test for a menu because the tool and the selection have changed even
    // when there is nothing to show.
    RefreshPointer();
    m_plot.update();
    if (menuId == 0)
        return;

    // The menu belongs to the main window, whose menu manager dresses it.
    CVormlinkApp* app = CVormlinkApp::Instance();
    CMainFrame* main = app ? app->MainFrame() : nullptr;
    QMenu menu(main ? static_cast<QWidget*>(main) : this);
    if (!BuildChartMenu(menuId, popup, menu))
        return;
    if (main)
        main->MenuManager().AttachMenu(&menu);
    // The items take their states as the tool bars do; "Toolbar" is the frame's.
    QList<QAction*> items;
    // The pop-ups are flattened first so that one UpdateActions call reaches the nested commands
    // as well.
    CollectCommandActions(&menu, items);
    UpdateActions(items);
    // Only the plot and price menus contain this command, so for the others the search finds
    // nothing.
    if (QAction* toolbar = FindCommand(&menu, 32777)) {
        bool shown = false;
        toolbar->setEnabled(MenuCommandState(32777, &shown));
        toolbar->setCheckable(true);
        toolbar->setChecked(shown);
    }
    // The pointer turns null if the view is destroyed, and the handler then does nothing. The
    // handler has to be connected before the menu runs.
    QPointer<CChartView> self(this);
    ConnectMenuCommands(&menu, this, [self](int id) {
        // The state may have changed since the menu showed: ask again.
        if (self && self->MenuCommandState(id, nullptr))
            self->RunMenuCommand(id);
    });
    RunContextMenu(&menu, screenPoint);
}

// --- Item properties and indicators ------------------------------------------------------------------------------

void CChartView::OnChartRequest(int message, int wparam, int lparam)
{
    // For item properties the two parameters are the pane and the series. For indicators only the
    // first is passed on. Other messages are ignored.
    if (message == WM_CHART_ITEMPROPERTIES)
        OnItemProperties(wparam, lparam);
    else if (message == WM_CHART_INDICATORS)
        OnInsertIndicators(wparam);
}

namespace {

// Runs a modal dialog of the view as the application's open options
// dialog, which a new session of the slot closes.
template <class Dialog>
int RunAsOptionsDialog(Dialog& dialog)
{
    CVormlinkApp* app = CVormlinkApp::Instance();
    if (app)
        app->m_pOptionsWindow = &dialog;
    const int result = dialog.DoModal();
    // The pointer is cleared only while it still names this dialog. If another one was registered
    // during the modal run, that entry must survive.
    if (app && app->m_pOptionsWindow == &dialog)
        app->m_pOptionsWindow = nullptr;
    return result;
}

} // namespace

// Records the item on the view, then opens the options sheet for it. Series -1 stands for a pane
// or the whole plot, 0 for the price, and 1 up to kSlots - 1 for indicators. Other numbers open
// nothing. The result is 0 in every case.
int CChartView::OnItemProperties(int pane, int series)
{
    m_nSelectedSeries = series;
    QString caption;
    int startPage = 0;
    if (series == -1) {
        // A selected marker wins over a time marker, and that over a trendline. With none of them
        // selected the sheet opens at the remembered pane page.
        startPage = m_nSelectedMarker != -1       ? 1
                    : m_nSelectedTimeMarker != -1 ? 2
                    : m_nSelectedTrendline != -1  ? 3
                                                  : m_nPaneOptionsPage;
        m_nSelectedItemId = -1;
        m_pSelectedIndicator = nullptr;
        // Pane -1, meaning no particular pane, takes string 2246, the price's pane 0 takes 2247
        // and the other panes take 2248.
        const int id = pane == -1 ? 2246 : pane == 0 ? 2247 : 2248;
        caption = LoadResString(id);
    } else if (series == 0) {
        m_nSelectedItemId = 0;
        m_pSelectedIndicator = nullptr;
        caption = QStringLiteral("Price Properties");
        startPage = m_nOptionsPage;
    } else if (series >= 1 && series < CPlot::kSlots) {
        // A slot may hold no indicator. The request then ends without a sheet, with the selected
        // item id set back to -1.
        m_pSelectedIndicator = GetSeriesIndicator(series);
        if (!m_pSelectedIndicator) {
            m_nSelectedItemId = -1;
            return 0;
        }
        m_nSelectedItemId = m_pSelectedIndicator->m_nIndicatorId;
        INDPREF pref;
        const QString fullName = FindIndicatorPref(m_nSelectedItemId, pref) ? QString::fromUtf16(pref.FullName)
                                                                             : m_pSelectedIndicator->m_strFullName;
        // With a full name "Average" and a series name "AVG 10" the caption reads "Average (AVG
        // 10) Properties". The full name comes from the stored preference if there is one, else
        // from the indicator itself.
        caption = fullName + QStringLiteral(" (") + m_plot.m_series[series].m_strName + QStringLiteral(") Properties");
        startPage = m_nOptionsPage;
    } else {
        return 0;
    }
    try {
        CChartOptions sheet(caption, this, startPage);
        RunAsOptionsDialog(sheet);
    } catch (...) {
        // A sheet that cannot be built or run leaves the chart as it is.
    }
    return 0;
}

// Adds nothing unless the dialog ends with OK. The target pane is the one held by the dialog, not
// the one in the request.
int CChartView::OnInsertIndicators(int pane)
{
    CIndicatorsDlg dialog(this);
    dialog.m_nRowCount = kHistoryIndicatorRows;
    if (RunAsOptionsDialog(dialog) != CIndicatorsDlg::IDOK)
        return 0;
    (void)pane;
    for (int id : dialog.m_chosenIndicators) {
        // An indicator that can't be added is skipped and the remaining choices are still tried.
        CPlotIndicator* indicator = AddIndicator(dialog.m_nInsertPane, id, false);
        if (!indicator)
            continue;
        // Each new indicator's own pane takes its scaling and title: a new
        // pane would otherwise have neither.
        ApplyIndicatorPaneSettings(indicator->m_nPane);
        RecalcIndicator(indicator, false);
    }
    // One repaint after the loop covers all the indicators added.
    m_plot.update();
    return 0;
}

// --- The menus' commands ------------------------------------------------------------------------------------------

bool CChartView::MenuCommandState(int id, bool* checked)
{
    // "Toolbar" belongs to the window's frame.
    if (id == 32777) {
        // The caller may pass null when it needs only the enabled state, as the menu's handler
        // does. Without a frame the command reads as unchecked and disabled.
        if (checked)
            *checked = m_pFrame && m_pFrame->ToolbarShown();
        return m_pFrame != nullptr;
    }
    const CmdState state = m_commands.State(id);
    if (checked)
        *checked = state.checked;
    // A command the view does not handle shows disabled.
    return state.enabled && m_commands.HasHandler(id);
}

bool CChartView::RunMenuCommand(int id)
{
    // The frame's command is taken out here just as in MenuCommandState, and the two must agree on
    // it. This method doesn't test the state itself, so the context menu asks for it first.
    if (id == 32777) {
        if (m_pFrame)
            m_pFrame->OnToolbar();
        return m_pFrame != nullptr;
    }
    return m_commands.Execute(id);
}
