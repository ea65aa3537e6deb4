// The chart host view's commands: pages, graphs, indicators, tools, axes,
// periods and printing, the filter commands it passes to the table above,
// the chart's menus, and the horizontal wheel.
#include "app/ChildFrames.h"
#include "charts/ChartEditors.h"
#include "charts/ChartLayout.h"
#include "charts/ChartPage.h"
#include "charts/ChartView2.h"
#include "charts/GraphIndicator.h"
#include "charts/IndicatorPrototypes.h"
#include "core/iface/MicexCodes.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"
#include "session/SlotMessages.h"
#include "tableviews/FilterCommands.h"
#include "tableviews/MteView.h"
#include "tableviews/ViewCommands.h"

#include <QAction>
#include <QCollator>
#include <QCoreApplication>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The texts of the commands: their menu texts, else their prompts.
struct CommandText {
    int id;
    const char* text;
};
// These texts serve the actions made by Action(); a menu entry carries wording of its own. The
// search is linear and the first match wins, so an id listed twice would show its first text.
constexpr CommandText kTexts[] = {
    {kCmdAddGraph, "Add Graph..."},
    {kCmdEditGraph, "Edit Graph..."},
    {kCmdRemoveGraph, "Remove Graph"},
    {kCmdAddIndicator, "Add Indicator..."},
    {kCmdEditIndicator, "Edit Indicator..."},
    {kCmdRemoveIndicator, "Remove Indicator"},
    {kCmdRemoveAllIndicators, "Remove All Indicators"},
    {kCmdRightAxis, "Right Axis"},
    {kCmdTimeAxis, "Time Axis"},
    {kCmdLegend, "Legend"},
    {kCmdNavigator, "Navigator"},
    {kCmdToolbar, "Toolbar"},
    {kCmdChartOrderbook, "Show/hide the Chart Orderbook"},
    {kCmdAddBuyOrder, "Add a buy order"},
    {kCmdAddSellOrder, "Add a sell order"},
    {kCmdRemoveOrders, "Remove selected orders"},
    {kCmdChartProperties, "Chart Properties..."},
    {kCmdPageProperties, "Page Properties..."},
    {kCmdChartPane, "Chart Pane"},
    {kCmdInfoPane, "Info Pane"},
    {kCmdSecurityDetails, "Security Details"},
    {kCmdDisplaySelected, "Display Selected Items"},
    {kCmdDisplayHot, "Display Hot Items"},
    {kCmdNewPane, "New Pane"},
    {kCmdAutoYScaling, "Auto Y-scaling"},
    {kCmdGrid, "Grid"},
    {kCmdMinorGrid, "Minor Grid"},
    {kCmdDecreaseTimeFrame, "Decrease time frame"},
    {kCmdIncreaseTimeFrame, "Increase time frame"},
    {kCmdCandlesticks, "Candlesticks"},
    {kCmdBars, "Bars"},
    {kCmdLine, "Line"},
    {kCmdPrint, "Print..."},
    {kCmdPrintDirect, "Print..."},
    {kCmdPrintPreview, "Print Preview"},
};

// The sources are tried in order: the table above, the toolbar's part names, then the filter
// menus. An id found in none of them gets an empty text, and so does a toolbar button number
// beyond the toolbar's parts.
QString DefaultText(int id)
{
    for (const CommandText& c : kTexts)
        if (c.id == id)
            return QString::fromLatin1(c.text);
    // Part 0 of the toolbar is not a numbered button, so the index is shifted by one: 34400 takes
    // part 1 and 34415 takes part 16. The names come from a default toolbar built once, so the
    // text is found even when the chart has no page.
    if (id >= kCmdToolbarButton1 && id <= kCmdToolbarButton16) {
        static const CChartToolbar names;
        const size_t part = size_t(id - kCmdToolbarButton1 + 1);
        return part < names.Parts.size() ? names.Parts[part].Name : QString();
    }
    for (const FilterMenu& menu : FilterMenus())
        for (const FilterMenuItem& item : menu.items)
            if (item.id == id && item.text)
                return QString::fromLatin1(item.text);
    return QString();
}

// One entry of a menu: a command with the text it has there, or a separator.
struct MenuEntry {
    // Zero marks a separator; its text is null and must not be read.
    int id;
    const char* text;
};
struct MenuOfChart {
    const char* name;
    std::vector<MenuEntry> entries;
};

// The list is built on the first call and then shared. The same command may read differently from
// menu to menu: the chart pane command is "Show Chart Pane" in "Info" and "Chart Pane" in
// "InfoOnly". The names are the keys that CreateMenu looks up and MenuNameAt returns, so a renamed
// menu has to change there too.
const std::vector<MenuOfChart>& ChartMenus()
{
    static const std::vector<MenuOfChart> menus = {
        {"Pane",
         {{kCmdAddGraph, "Add Graph..."}, {kCmdAddIndicator, "Add Indicator..."}, {0, nullptr},
          {kCmdRightAxis, "Right Axis"}, {kCmdTimeAxis, "Time Axis"}, {kCmdGrid, "Grid"}, {kCmdMinorGrid, "Minor Grid"},
          {kCmdAutoYScaling, "Auto Y-scaling"}, {0, nullptr}, {kCmdLegend, "Legend"}, {kCmdNavigator, "Navigator"},
          {kCmdToolbar, "Toolbar"}, {0, nullptr}, {kCmdNewPane, "New Pane"}, {kCmdPageProperties, "Page Properties..."},
          {kCmdChartProperties, "Chart Properties..."}, {0, nullptr}, {kCmdInfoPane, "Info Pane"}, {0, nullptr},
          {kCmdPrint, "Print..."}, {kCmdPrintPreview, "Print Preview"}}},
        {"Item",
         {{kCmdEditGraph, "Edit Graph..."}, {kCmdRemoveGraph, "Remove Graph"}, {0, nullptr},
          {kCmdCandlesticks, "Candlesticks"}, {kCmdBars, "Bars"}, {kCmdLine, "Line"}, {0, nullptr},
          {kCmdAddIndicator, "Add Indicator..."}, {kCmdRemoveAllIndicators, "Remove All Indicators"}, {0, nullptr},
          {kCmdPageProperties, "Page Properties..."}}},
        {"Indicator",
         {{kCmdEditIndicator, "Edit Indicator..."}, {kCmdRemoveIndicator, "Remove Indicator"},
          {kCmdRemoveAllIndicators, "Remove All Indicators"}, {0, nullptr},
          {kCmdPageProperties, "Page Properties..."}}},
        {"Info",
         {{kCmdDisplaySelected, "Display Selected Items"}, {kCmdDisplayHot, "Display Hot Items"}, {0, nullptr},
          {kCmdChartPane, "Show Chart Pane"}, {kCmdChartProperties, "Info Pane Properties..."}, {0, nullptr},
          {kCmdPrint, "Print..."}, {kCmdPrintPreview, "Print Preview"}}},
        {"InfoOnly",
         {{kCmdDisplaySelected, "Display Selected Items"}, {kCmdDisplayHot, "Display Hot Items"}, {0, nullptr},
          {kCmdChartPane, "Chart Pane"}, {kCmdInfoPane, "Info Pane"}, {0, nullptr},
          {kCmdChartProperties, "Info Pane Properties..."}, {0, nullptr}, {kCmdPrint, "Print..."},
          {kCmdPrintPreview, "Print Preview"}}},
        {"Embedded",
         {{kCmdSecurityDetails, "Security Details"}, {0, nullptr}, {kCmdDisplaySelected, "Display Selected Items"},
          {kCmdDisplayHot, "Display Hot Items"}}},
    };
    return menus;
}

// The filter commands of the table above.
std::vector<int> PassedFilterCommands()
{
    std::vector<int> ids = {filtercmd::NoFilter, filtercmd::Checked, filtercmd::FilterHot, filtercmd::NonZero,
                            filtercmd::Bid,      filtercmd::Offer};
    // The loop takes in every number from USD to SLV, so the ids between them must stay
    // consecutive and must all be filter commands of the table.
    for (int id = filtercmd::USD; id <= filtercmd::SLV; ++id)
        ids.push_back(id);
    ids.insert(ids.end(), {filtercmd::Today, filtercmd::Tomorrow, filtercmd::Bonds, filtercmd::Currency,
                           filtercmd::Shares, filtercmd::Futures, filtercmd::Options, filtercmd::Standard,
                           filtercmd::MainSpot, 32789});
    return ids;
}

// The toolbar button of that number (the first part of code 35 that has it).
CElement* ToolbarButton(CChartPage& page, int number)
{
    for (CElement& part : page.m_Toolbar.Parts)
        if (part.Code == kPartToolbarButton && part.Index == number)
            return &part;
    return nullptr;
}

bool AnyGraphSelected(const CChartPage* page)
{
    return page && std::any_of(page->m_graphs.begin(), page->m_graphs.end(),
                               [](const auto& graph) { return graph->m_bSelected != 0; });
}

// The graph's bar in the column of x holds the row y, give or take a few
// pixels: the pointer is on the graph's drawing.
bool BarUnder(const CPageLayout& layout, const CGraph& graph, int x, int y)
{
    // A graph without a valid scale cannot turn prices into rows, and a point outside its pane
    // cannot be on its bars, so both end the test before any bar is looked at.
    const CPaneScale* scale = layout.ScaleOf(&graph);
    if (!scale || !scale->valid || !PtInRect(scale->pane, x, y))
        return false;
    const int64_t pageBar = layout.BarAt(x);
    constexpr int kSlack = 4;
    for (const CBar& bar : graph.m_bars) {
        if (bar.m_nPageBar != pageBar)
            continue;
        // Rows grow downwards, so the high gives the upper edge and the low the lower one. With
        // the high at row 100 and the low at row 140, rows 96 to 144 count as on the bar. The
        // slack also keeps a bar whose high equals its low within reach of the pointer.
        const int top = scale->ValueToY(bar.m_dHigh) - kSlack;
        const int bottom = scale->ValueToY(bar.m_dLow) + kSlack;
        return y >= top && y <= bottom;
    }
    return false;
}

// The indicator's value in the column of x lies within a few pixels of y.
bool LineUnder(const CPageLayout& layout, const CGraphIndicator& indicator, int x, int y)
{
    const CPaneScale* scale = layout.ScaleOf(&indicator);
    if (!scale || !scale->valid || !PtInRect(scale->pane, x, y))
        return false;
    const int64_t pageBar = layout.BarAt(x);
    // The indicator has no columns of its own: its outputs run parallel to the parent graph's
    // bars, and the bar's index in the parent finds the value in each output. Without a parent
    // there is nothing to match the column against.
    const CGraph* parent = indicator.m_pParent;
    if (!parent)
        return false;
    constexpr int kSlack = 4;
    for (size_t i = 0; i < parent->m_bars.size(); ++i) {
        if (parent->m_bars[i].m_nPageBar != pageBar)
            continue;
        // An output may be shorter than the bars or hold the empty value where it has no result;
        // both are passed over. One output close enough to y is sufficient. Once the column's bar
        // has been found the answer is final, so the search does not go on to later bars.
        for (const CDoubleArray& output : indicator.m_output)
            if (i < output.size() && output[i] != kIndicatorEmpty && std::abs(scale->ValueToY(output[i]) - y) <= kSlack)
                return true;
        return false;
    }
    return false;
}

void PostActivateTable(int slot, int table)
{
    ISessionHost* host = GetSessionHost();
    PostSlotMessage(host ? host->MessageTarget() : nullptr, WM_SLOT_ACTIVATETABLE, slot, table);
}

} // namespace

// --- The command table ------------------------------------------------------------------------------------

CChartPage* CChartView2::ChartPage() const
{
    // Commands built on this do nothing and are disabled while the info pane shows. The ones that
    // ask the chart for its current page directly keep working in both panes.
    return m_chart.m_nPaneMode == 0 ? m_chart.GetCurrentPage() : nullptr;
}

bool CChartView2::FrameVisible() const
{
    // The frame is held by a QPointer, which turns null when the frame is destroyed, so the state
    // rules can still ask after that.
    return m_pFrame && m_pFrame->isVisible();
}

void CChartView2::RepaintPage(CChartPage* page)
{
    m_chart.RepaintPage(page);
}

void CChartView2::AddCommands()
{
    CCommandTable& c = m_commands;
    // The page is looked up at each call and not kept, because pages are added and removed while
    // the command table lives on. The handlers below test the result again, even where the state
    // rule already disables the command.
    auto page = [this] { return m_chart.GetCurrentPage(); };

    // Pages, graphs and indicators.
    // A chart whose last page was removed has nowhere to put a graph and
    // no page to edit: New Pane gives it one.
    auto needsPage = [page](CmdState& s) {
        s.Enable(true);
        s.GreyIf(!page(), QStringLiteral("The chart has no page: New Pane adds one"));
    };
    c.Add(kCmdAddGraph, [this] { OnAddGraph(); }, needsPage);
    c.Add(kCmdEditGraph, [this] { EditGraphs(); }, needsPage);
    c.Add(kCmdRemoveGraph, [this] { RemoveCurrentGraph(); },
          [page](CmdState& s) { s.Enable(page() && !page()->m_graphs.empty()); });
    c.Add(kCmdAddIndicator, [this] { OnAddIndicator(); }, [page](CmdState& s) { s.Enable(page() != nullptr); });
    // Edit and Remove share this rule. It counts the selected indicators of the whole page, which
    // is why MenuNameAt selects the indicator under the pointer before its menu opens.
    auto selectedIndicators = [page](CmdState& s) { s.Enable(page() && page()->CountSelectedIndicators() > 0); };
    c.Add(kCmdEditIndicator, [this] { EditIndicators(); }, selectedIndicators);
    c.Add(kCmdRemoveIndicator, [this, page] {
        if (CChartPage* p = page()) {
            p->RemoveSelectedIndicators();
            RepaintPage(p);
        }
    }, selectedIndicators);
    c.Add(kCmdRemoveAllIndicators, [this, page] {
        if (CChartPage* p = page()) {
            p->RemoveAllIndicators();
            RepaintPage(p);
        }
    }, [page](CmdState& s) { s.Enable(AnyGraphSelected(page())); });

    // Axes and tools of the page.
    auto axis = [this, page](int id, uint8_t CChartPage::*flag) {
        // One body serves both axes: the flag is a pointer to member, applied to whichever page is
        // current when the command runs. The toolbar's buttons are synchronised after the flag has
        // changed and before the repaint, so that they are drawn with the new state.
        m_commands.Add(id, [this, page, flag] {
            if (CChartPage* p = page()) {
                p->*flag = p->*flag ? 0 : 1;
                p->SyncToolbarButtons();
                RepaintPage(p);
            }
        }, [page, flag](CmdState& s) {
            CChartPage* p = page();
            s.Enable(p != nullptr);
            s.SetCheck(p && p->*flag);
        });
    };
    axis(kCmdRightAxis, &CChartPage::m_bYAxisVisible);
    axis(kCmdTimeAxis, &CChartPage::m_bXAxisVisible);
    using ToolOf = CChartTool& (*)(CChartPage&);
    // The tool is reached through a plain function and not a pointer to member, so members of
    // different tool types can share one body as long as each converts to CChartTool. The lambdas
    // passed in must therefore capture nothing.
    auto tool = [this, page](int id, ToolOf of) {
        m_commands.Add(id, [this, page, of] {
            if (CChartPage* p = page()) {
                CChartTool& t = of(*p);
                t.SetVisible(!t.IsVisible());
                RepaintPage(p);
            }
        }, [page, of](CmdState& s) {
            CChartPage* p = page();
            s.Enable(p != nullptr);
            s.SetCheck(p && of(*p).IsVisible());
        });
    };
    tool(kCmdLegend, [](CChartPage& p) -> CChartTool& { return p.m_Legend; });
    // The legend lists the page's graphs: without any it draws nothing.
    m_commands.Add(kCmdLegend, {}, [page](CmdState& s) {
        // This rule carries no action of its own: the toggle is the one given by the tool() call
        // before it. It repeats that call's enabled and checked states and adds the greying, so a
        // change to one should be carried over to the other.
        CChartPage* p = page();
        s.Enable(p != nullptr);
        s.SetCheck(p && p->m_Legend.IsVisible());
        s.GreyIf(p && p->m_graphs.empty(), QStringLiteral("The page has no graphs to list"));
    });
    tool(kCmdNavigator, [](CChartPage& p) -> CChartTool& { return p.m_Navigator; });
    tool(kCmdToolbar, [](CChartPage& p) -> CChartTool& { return p.m_Toolbar; });

    // Commands that stand in the menus without a function here.
    c.Add(kCmdChartOrderbook, [] {}, [](CmdState& s) {
        s.Enable(false);
        s.SetCheck(false);
    });
    for (int id : {int(kCmdAddBuyOrder), int(kCmdAddSellOrder), int(kCmdRemoveOrders)})
        c.Add(id, [] {}, [](CmdState& s) { s.Enable(false); });
    c.Add(kCmdChartProperties, [this] {
        // The last argument tells the editor which pane is showing: true for the info pane, false
        // for the chart pane.
        if (IChartEditors* editors = GetChartEditors())
            editors->EditChartWindows(this, m_chart, m_chart.m_nPaneMode == 1);
    }, [](CmdState& s) { s.Enable(true); });
    c.Add(kCmdPageProperties, [this] { OnPageProperties(); }, needsPage);

    // Panes and the info list.
    c.Add(kCmdChartPane, [this] {
        m_chart.m_nPaneMode = 0;
        m_chart.RefreshOrderbookPages();
        m_chart.InvalidateAll();
    }, [](CmdState& s) { s.Enable(true); });
    c.Add(kCmdInfoPane, [this] {
        // The mode has to change before the list is synchronised, because the list is filled only
        // in the info pane. The other way round, the pane would open with the rows it had before.
        m_chart.m_nPaneMode = 1;
        SyncWithSecuritiesTable();
        m_chart.InvalidateAll();
    }, [this](CmdState& s) {
        s.Enable(true);
        s.GreyIf(m_chart.m_nPaneMode == 1, QStringLiteral("The info pane is shown"));
    });
    c.Add(kCmdSecurityDetails, [this] {
        if (m_chart.m_nPaneMode == 1) {
            m_chart.m_nPaneMode = 0;
        } else {
            m_chart.m_nPaneMode = 1;
            SyncWithSecuritiesTable();
        }
        m_chart.InvalidateAll();
    }, [this](CmdState& s) {
        // The frame's visibility is tested first, which also rules out a null frame before its
        // window kind is read. A window that is only a chart has no table above it, so the command
        // stays disabled there.
        s.Enable(FrameVisible() && m_pFrame->WindowKind() != QLatin1String(kKindRealTimeChart));
        s.SetCheck(m_chart.m_nPaneMode == 1);
    });
    auto listSwitch = [this](int id, int32_t CChart::*flag) {
        m_commands.Add(id, [this, flag] {
            // The switch decides which rows the info pane lists, so the list is synchronised with
            // the table at once instead of waiting for the table's next change.
            m_chart.*flag = m_chart.*flag ? 0 : 1;
            SyncWithSecuritiesTable();
        }, [this, flag](CmdState& s) {
            s.Enable(true);
            s.SetCheck(m_chart.*flag != 0);
            // Only the info pane under a securities table lists its rows.
            CMteView* table = FindTableView();
            s.GreyIf(!table
                         || (table->TableName() != QLatin1String("SECURITIES")
                             && table->TableName() != QLatin1String("CROSSRATES")),
                     QStringLiteral("Only a chart under a securities table lists securities"));
        });
    };
    listSwitch(kCmdDisplaySelected, &CChart::m_nDisplaySelectedItems);
    listSwitch(kCmdDisplayHot, &CChart::m_nDisplayHotItems);
    c.Add(kCmdNewPane, [this] { m_chart.AddNewPage(); },
          [this](CmdState& s) { s.Enable(m_chart.m_nPaneMode == 0 && FrameVisible()); });

    // Settings of the page in the chart pane, each with its toolbar button.
    auto pageSwitch = [this](int id, uint8_t CChartPage::*flag, int button) {
        // The last parameter is the number of the matching toolbar button, compared with the
        // part's Index and not with its position among the parts. The button's check mark is a
        // second copy of the flag and has to be set with it, since the command may come from a
        // menu.
        m_commands.Add(id, [this, id, flag, button] {
            CChartPage* p = ChartPage();
            if (!p)
                return;
            p->*flag = p->*flag ? 0 : 1;
            if (CElement* b = ToolbarButton(*p, button))
                b->Checked = p->*flag != 0;
            if (id == kCmdAutoYScaling) {
                // The book's mid price keeps its place on the new scale.
                p->TrackOrderbookMid(true);
                p->UpdateMidPriceOffset();
            }
            RepaintPage(p);
        }, [this, flag](CmdState& s) {
            CChartPage* p = ChartPage();
            s.Enable(p && FrameVisible());
            s.SetCheck(p && p->*flag);
        });
    };
    pageSwitch(kCmdAutoYScaling, &CChartPage::m_bUseOnPageMinMax, 10);
    pageSwitch(kCmdGrid, &CChartPage::m_bGridLines, 8);
    pageSwitch(kCmdMinorGrid, &CChartPage::m_bMinorGridLines, 9);
    // The grid lines stand at the price scale's values and between the
    // bars' days: a page with no bars has neither to draw them at.
    for (const auto& [id, flag] : {std::pair{int(kCmdGrid), &CChartPage::m_bGridLines},
                                   std::pair{int(kCmdMinorGrid), &CChartPage::m_bMinorGridLines}}) {
        // A structured binding is copied into a variable of the lambda's
        // own: clang 14, which builds the fuzz targets, captures no binding.
        m_commands.Add(id, {}, [this, flag = flag](CmdState& s) {
            // As with the legend, only the state rule is given here and the toggle stays with
            // pageSwitch above. One graph with a bar is enough to leave the grid available.
            CChartPage* p = ChartPage();
            s.Enable(p && FrameVisible());
            s.SetCheck(p && p->*flag);
            const bool bars = p && std::any_of(p->m_graphs.begin(), p->m_graphs.end(),
                                               [](const auto& g) { return !g->m_bars.empty(); });
            // The greying asks for a page first: without one the command is simply disabled, and a
            // reason that speaks of the page's prices would not fit.
            s.GreyIf(p && !bars, QStringLiteral("The page has no prices to draw a grid on"));
        });
    }

    // The page's period, one step down or up.
    auto period = [this](int id, int step) {
        m_commands.Add(id, [this, step] {
            CChartPage* p = ChartPage();
            if (!p)
                return;
            // The step is tested before anything changes, so at the shortest period a step of -1
            // gives -1 and the page keeps its data. The valid indexes run from 0 to kPeriodCount -
            // 1.
            const int next = p->m_nPeriodIndex + step;
            if (next < 0 || next > kPeriodCount - 1)
                return;
            // The index and the interval in seconds describe the same period and must change
            // together. The data is reset after both are set, so that what is rebuilt uses the new
            // interval.
            p->m_nPeriodIndex = next;
            p->m_nInterval = PeriodIndexToSeconds(next);
            p->ResetData();
            RepaintPage(p);
        }, [this, step](CmdState& s) {
            const CChartPage* p = ChartPage();
            // No page gives -1, which fails the same range test as a step below the first period.
            const int next = p ? p->m_nPeriodIndex + step : -1;
            s.Enable(p && next >= 0 && next <= kPeriodCount - 1 && FrameVisible());
        });
    };
    period(kCmdDecreaseTimeFrame, -1);
    period(kCmdIncreaseTimeFrame, +1);

    // The look of the current graph.
    auto graphType = [this](int id, int type) {
        // The three types exclude each other: the check compares the graph's type with this
        // command's, so at most one of them is checked. The colours are updated after the type is
        // set and before the repaint.
        m_commands.Add(id, [this, type] {
            CChartPage* p = ChartPage();
            CGraph* g = p ? p->GetCurrentGraph() : nullptr;
            if (!g)
                return;
            g->m_nGraphType = type;
            g->UpdateColors();
            RepaintPage(p);
        }, [this, type](CmdState& s) {
            CChartPage* p = ChartPage();
            CGraph* g = p ? p->GetCurrentGraph() : nullptr;
            s.Enable(g && FrameVisible());
            s.SetCheck(g && g->m_nGraphType == type);
        });
    };
    graphType(kCmdCandlesticks, 0);
    graphType(kCmdBars, 1);
    graphType(kCmdLine, 2);

    // The page toolbar's buttons.
    for (int id = kCmdToolbarButton1; id <= kCmdToolbarButton16; ++id) {
        const int n = id - kCmdToolbarButton1;
        c.Add(id, [this, page, n] {
            CChartPage* p = page();
            // The first part is not one of these buttons, so a toolbar of 17 parts has buttons 0
            // to 15. The state rule below makes the same test, and the two have to agree.
            if (!p || n >= int(p->m_Toolbar.Parts.size()) - 1)
                return;
            if (CElement* part = p->m_Toolbar.NthButton(n)) {
                // The command shows or hides the button on the toolbar; it does not press it. That
                // is why the check mark follows Shown and not Checked.
                part->Shown = !part->Shown;
                RepaintPage(p);
            }
        }, [page, n](CmdState& s) {
            CChartPage* p = page();
            CElement* part = p && n < int(p->m_Toolbar.Parts.size()) - 1 ? p->m_Toolbar.NthButton(n) : nullptr;
            s.Enable(part != nullptr);
            s.SetCheck(part && part->Shown);
        });
    }

    c.Add(kCmdPrint, [this] { OnPrintCommand(false); }, [](CmdState& s) { s.Enable(true); });
    c.Add(kCmdPrintDirect, [this] { OnPrintCommand(false); }, [](CmdState& s) { s.Enable(true); });
    c.Add(kCmdPrintPreview, [this] { OnPrintCommand(true); }, [](CmdState& s) { s.Enable(true); });
    AddFilterCommands();
}

void CChartView2::AddFilterCommands()
{
    for (int id : PassedFilterCommands()) {
        // The table view is looked up each time the command runs or its state is asked for, so no
        // pointer to it is kept in the command table. With no table above, running the command
        // does nothing and its state is disabled.
        m_commands.Add(id, [this, id] {
            if (CMteView* view = FindTableView())
                RunViewCommand(*view, id);
        }, [this, id](CmdState& s) {
            CMteView* view = FindTableView();
            if (!view) {
                s.Enable(false);
                return;
            }
            bool enabled = false, checked = false;
            ViewCommandState(*view, id, enabled, checked);
            s.Enable(enabled);
            s.SetCheck(checked);
        });
    }
}

QAction* CChartView2::Action(int id)
{
    // Each id has one action, kept for the life of the view, which is also its parent. Later calls
    // return the same object without refreshing its state; UpdateActions does that for all of
    // them.
    if (auto it = m_actions.find(id); it != m_actions.end())
        return it->second;
    auto* action = new QAction(DefaultText(id), this);
    action->setObjectName(QStringLiteral("ctl%1").arg(id));
    action->setData(id);
    // The action holds only the id and goes through the command table, so it runs whatever handler
    // the table has for that id at the time.
    connect(action, &QAction::triggered, this, [this, id] { m_commands.Execute(id); });
    m_actions.emplace(id, action);
    ApplyCommandState(*action, m_commands.State(id), DefaultText(id), QString());
    return action;
}

void CChartView2::UpdateActions()
{
    // Only actions made by Action() are kept here. A menu's own actions are separate objects, even
    // where they share the name "ctl<id>", and are refreshed when their menu opens.
    for (auto& [id, action] : m_actions)
        ApplyCommandState(*action, m_commands.State(id), DefaultText(id), QString());
}

QMenu* CChartView2::CreateMenu(const QString& name, QWidget* parent)
{
    const auto& menus = ChartMenus();
    // The name must match exactly, including its case. An unknown name returns null before any
    // menu is made, so the caller has nothing to dispose of.
    const auto found = std::find_if(menus.begin(), menus.end(), [&name](const MenuOfChart& m) {
        return name == QLatin1String(m.name);
    });
    if (found == menus.end())
        return nullptr;
    auto* menu = new QMenu(name, parent);
    menu->setObjectName(QStringLiteral("menu") + name);
    std::vector<std::pair<int, QAction*>> items;
    for (const MenuEntry& entry : found->entries) {
        if (entry.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromLatin1(entry.text));
        action->setObjectName(QStringLiteral("ctl%1").arg(entry.id));
        action->setData(entry.id);
        const int id = entry.id;
        connect(action, &QAction::triggered, this, [this, id] { m_commands.Execute(id); });
        items.emplace_back(id, action);
    }
    // The lambda holds copies of the ids and pointers to actions that the menu owns, so it must
    // not outlive the menu; it is connected to the menu's own signal and ends with it. Passing
    // back the action's present text keeps the wording of this menu instead of the default one.
    auto update = [this, items] {
        for (const auto& [id, action] : items)
            ApplyCommandState(*action, m_commands.State(id), action->text(), QString());
    };
    // The states are applied once now, so that they are right for anyone who reads the menu before
    // it is shown, and again at each opening because page, selection and pane may have changed
    // since.
    update();
    connect(menu, &QMenu::aboutToShow, this, update);
    return menu;
}

// --- The menu of the point ------------------------------------------------------------------------------

QString CChartView2::MenuNameAt(const QPoint& chartPoint)
{
    const QString pane = QStringLiteral("Pane");
    if (m_chart.m_nPaneMode == 1)
        return QStringLiteral("InfoOnly");
    // The chart is asked first and the page second. A hit of kind none that still names a page
    // means the point lies on that page and on none of the chart's own elements; any other result
    // gets the general menu.
    const HitRecord chartHit = m_chart.HitTest(chartPoint);
    CChartPage* page = chartHit.Kind == kHitNone ? chartHit.Page : nullptr;
    if (!page)
        return pane;
    const int x = chartPoint.x(), y = chartPoint.y();
    const HitRecord r = page->HitTest(x, y);
    CGraph* graph = nullptr;
    CGraphIndicator* indicator = nullptr;
    switch (r.Kind) {
    case kHitLegendItem:
    case kHitLegendItemBox:
    case kHitDepthBox:
    case kHitLabel1:
        graph = r.Graph;
        break;
    // These hits may belong to a graph or to one of its indicators, so both pointers are taken.
    // Where the indicator is null the answer further down becomes "Item".
    case kHitLegend2Item:
    case kHitLegend2ItemBox:
    case kHitLabel2:
    case kHitPriceScale:
        graph = r.Graph;
        indicator = r.Indicator;
        break;
    case kHitPlot: {
        // An indicator of a pane of its own owns its pane; elsewhere the
        // drawing under the pointer decides, indicators above the graphs.
        const CPageLayout& layout = page->m_layout;
        for (const auto& g : page->m_graphs) {
            for (const auto& ind : g->m_indicators) {
                // Hidden graphs and indicators are passed over, and so are indicators whose layout
                // rectangle is empty, since they have no place on the page where the pointer could
                // meet them.
                if (!g->IsVisible() || !ind->IsVisible() || ind->m_rcLayout.IsEmpty())
                    continue;
                const bool ownPane = ind->m_params.Placement == 0 || ind->m_params.Placement == 2;
                if (ownPane ? PtInRect(ind->m_rcLayout, x, y) : LineUnder(layout, *ind, x, y)) {
                    graph = g.get();
                    indicator = ind.get();
                    break;
                }
            }
            // The break above leaves only the loop over one graph's indicators; this one ends the
            // loop over the graphs, so a later graph cannot replace the first indicator found.
            if (indicator)
                break;
        }
        if (!indicator) {
            // The current graph first: it is drawn over the others.
            CGraph* current = page->GetCurrentGraph();
            if (current && current->IsVisible() && BarUnder(layout, *current, x, y))
                graph = current;
            for (size_t i = 0; !graph && i < page->m_graphs.size(); ++i)
                if (page->m_graphs[i]->IsVisible() && BarUnder(layout, *page->m_graphs[i], x, y))
                    graph = page->m_graphs[i].get();
        }
        break;
    }
    default:
        break;
    }
    // Up to here nothing has been changed: a point over empty background leaves the current graph
    // and the selection as they were.
    if (!graph)
        return pane;
    // The page keeps its current graph as an index, so the pointer is turned into a position. This
    // also makes sure that the graph found by the hit test is still among the page's graphs.
    const auto at = std::find_if(page->m_graphs.begin(), page->m_graphs.end(),
                                 [graph](const auto& g) { return g.get() == graph; });
    if (at == page->m_graphs.end())
        return pane;
    page->m_nCurrentGraph = int32_t(at - page->m_graphs.begin());
    if (indicator) {
        const auto found = std::find_if(graph->m_indicators.begin(), graph->m_indicators.end(),
                                        [indicator](const auto& i) { return i.get() == indicator; });
        if (found == graph->m_indicators.end())
            return pane;
        graph->m_nCurrentIndicator = int32_t(found - graph->m_indicators.begin());
        // What the menu's commands act on: the indicator under the pointer.
        if (!indicator->m_bSelected)
            graph->ClearIndicatorSelection();
        // An indicator that is already selected keeps the rest of the selection, so the menu's
        // commands act on the whole group. With A and B of one graph selected, a click on A leaves
        // both selected, while a click on C clears that graph's selection and leaves only C.
        indicator->m_bSelected = 1;
    }
    page->UpdateGraphStyles();
    RepaintPage(page);
    return indicator ? QStringLiteral("Indicator") : QStringLiteral("Item");
}

// --- Graphs and their editors ---------------------------------------------------------------------------

void CChartView2::RemoveCurrentGraph()
{
    CChartPage* page = m_chart.GetCurrentPage();
    if (!page || !page->GetCurrentGraph())
        return;
    // The index is used without a range test of its own: the check above that there is a current
    // graph stands in for it and must stay in front. The layout rectangles are cleared before the
    // repaint because they were worked out with the removed graph in place.
    page->m_graphs.erase(page->m_graphs.begin() + page->m_nCurrentGraph);
    page->ClearLayoutRects();
    RepaintPage(page);
}

void CChartView2::EditGraphs()
{
    CChartPage* page = m_chart.GetCurrentPage();
    if (page && page->RunGraphEditor(&m_chart, m_nSlot))
        RepaintPage(page);
}

void CChartView2::EditIndicators()
{
    CChartPage* page = m_chart.GetCurrentPage();
    CGraph* graph = page ? page->GetCurrentGraph() : nullptr;
    // A graph can come only from a page, so testing the graph covers the page as well. The page is
    // repainted only when the editor reports success.
    if (graph && page->RunIndicatorEditor(graph, &m_chart, m_nSlot))
        RepaintPage(page);
}

void CChartView2::OnAddIndicator()
{
    CChartPage* page = m_chart.GetCurrentPage();
    IChartEditors* editors = GetChartEditors();
    if (!page || !editors)
        return;
    std::unique_ptr<CIndicatorCollection> chooser = editors->CreateIndicatorChooser();
    if (!chooser)
        return;
    // The chooser works on the shared prototypes themselves, not on copies: the marks it leaves on
    // them are what the loop after the dialog reads.
    const auto& prototypes = IndicatorPrototypes().List();
    chooser->SetOwner(&m_chart, nullptr, m_nSlot);
    // The list reads in the order of the names it shows, not of the
    // abbreviations the prototypes are kept by; what is picked still goes
    // onto the page in the prototypes' order.
    std::vector<CGraphIndicator*> shown;
    // Only pointers are sorted, so the prototypes keep their own order and their owner.
    for (const auto& prototype : prototypes)
        shown.push_back(prototype.get());
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Digits compare as numbers, so a name ending in 9 comes before the same name ending in 10.
    // The stable sort leaves equal names in the prototypes' order.
    collator.setNumericMode(true);
    std::stable_sort(shown.begin(), shown.end(), [&collator](const CGraphIndicator* a, const CGraphIndicator* b) {
        return collator.compare(a->GetText(), b->GetText()) < 0;
    });
    for (CGraphIndicator* prototype : shown)
        chooser->AddItem(*prototype);
    if (chooser->DoModal(this) != 1)
        return;
    // The chooser can pick by check marks or by selection, and the mode decides which of the two
    // flags counts. The other flag is ignored, even if it is set.
    const bool checkMode = chooser->IsCheckMode();
    for (const auto& prototype : prototypes)
        if (checkMode ? prototype->m_bMarked : prototype->m_bSelected)
            page->AddIndicatorFromPrototype(*prototype, QString());
    RepaintPage(page);
}

void CChartView2::OnAddGraph()
{
    CChartPage* page = m_chart.GetCurrentPage();
    IChartEditors* editors = GetChartEditors();
    if (!page || !editors)
        return;
    std::unique_ptr<CAddGraphDlg> dialog = editors->CreateAddGraphDialog(m_chart, m_nSlot);
    if (!dialog || dialog->DoModal(this) != 1)
        return;
    for (const AddGraphEntry& entry : dialog->Entries()) {
        // Each entry names its own slot, so one dialog can add securities from several. An entry
        // whose slot or security cannot be found is skipped and the others still go on.
        CRequestSocket* slot = GetSlot(entry.slot);
        const CLSecurity* row = slot ? slot->FindSecurity(entry.board, entry.code, false) : nullptr;
        if (!row)
            continue;
        // The history the dialog asked for: the graph loads it once the page
        // reads its rows.
        if (CGraph* graph = AddSecurityToChart(entry.slot, *row)) {
            // A negative depth is taken as 0. These settings must be in place before the reset and
            // the reload below, since the graph uses them when its history is loaded.
            graph->m_nHistoryDepth = std::max(entry.historyDepth, 0);
            graph->m_bSkipEmptySessions = entry.skipEmptySessions ? 1 : 0;
            graph->m_strHistoryMarket = entry.market.trimmed();
        }
        for (int table : {int(TableCode::ALL_TRADES), int(TableCode::HISTORY), int(TableCode::HISTORY_DAILY),
                          int(TableCode::FE_HISTORY), int(TableCode::FE_HISTORY_DAILY)})
            PostActivateTable(entry.slot, table);
    }
    // The reset reads the page's rows once; the pass after it only what
    // arrived since.
    page->ResetData();
    page->m_bResetMark = 1;
    // The event is sent and not posted: it is handled before the next line runs, so the styles are
    // updated on the reloaded page. It can live on the stack for the same reason, as sendEvent
    // does not take ownership.
    CChartMessageEvent reload(WM_CHART_RELOAD);
    QCoreApplication::sendEvent(this, &reload);
    page->UpdateGraphStyles();
    m_chart.InvalidateAll();
}

void CChartView2::OnPageProperties()
{
    if (m_chart.GetCurrentPage())
        m_chart.EditPages(nullptr);
}

// --- The horizontal wheel ---------------------------------------------------------------------------------

void CChartView2::OnHorizontalWheel(int delta, Qt::KeyboardModifiers modifiers)
{
    CChartPage* page = m_chart.GetCurrentPage();
    if (!page || delta == 0)
        return;
    // A wheel notch is 120 units. The division drops fractions, so a small movement still counts
    // as one step in its direction: 60 gives 1, -60 gives -1 and 240 gives 2. With Shift, 240
    // moves 20 bars.
    int64_t step = delta / 120;
    if (step == 0)
        step = delta > 0 ? 1 : -1;
    const int64_t shifted = (modifiers & Qt::ShiftModifier) ? 10 * step : step;
    const int64_t bars = int64_t(page->m_bars.size());
    auto selected = [page](int code) {
        const auto& parts = page->m_Navigator.Parts;
        return std::any_of(parts.begin(), parts.end(),
                           [code](const CElement& part) { return part.Code == code && part.Selected; });
    };
    // The navigator comes first, so the inspector gets the wheel only while the navigator is not
    // active. If neither of the navigator's bounds is selected, the wheel changes nothing and no
    // repaint follows.
    if (page->m_Navigator.Active) {
        if (selected(kPartTailEnd)) {
            // A positive delta makes the size smaller. With 200 bars and a head of 5, one notch
            // with Shift gives -5, which is held at 0; in the other direction it stops at 200.
            page->m_nHeadSize = int32_t(std::clamp<int64_t>(int64_t(page->m_nHeadSize) - shifted, 0, bars));
        } else if (selected(kPartTailStart)) {
            int64_t tail = std::max<int64_t>(int64_t(page->m_nTailSize) - shifted, 0);
            // The tail may go one past the number of bars, unlike the head. With 200 bars and a
            // tail of 195, ten steps of negative delta give 205, which becomes 201. The sums are
            // made in 64 bits and cut to the range of an int only when stored.
            if (tail > bars)
                tail = bars + 1;
            page->m_nTailSize = int32_t(std::min<int64_t>(tail, INT_MAX));
        } else {
            return;
        }
    } else if (page->m_Inspector.Active) {
        // Only the direction counts here: one event moves one period, however large the delta and
        // with or without Shift. At either end the index stays the same, and the test below then
        // spares the page a reset of its data.
        const int next = std::clamp(page->m_nPeriodIndex + (delta < 0 ? -1 : 1), 0, kPeriodCount - 1);
        if (next != page->m_nPeriodIndex) {
            page->m_nPeriodIndex = next;
            page->m_nInterval = PeriodIndexToSeconds(next);
            page->ResetData();
        }
    } else {
        return;
    }
    RepaintPage(page);
}

// --- Printing ---------------------------------------------------------------------------------------------

void CChartView2::OnPrintCommand(bool preview)
{
    QPrinter printer(QPrinter::HighResolution);
    if (preview) {
        QPrintPreviewDialog dialog(&printer, this);
        // The preview asks for the pages while exec() runs and may ask again, for instance after
        // the page setup changes, so PrintTo must be able to run more than once for one command.
        // The printer is declared before the dialog because the dialog keeps a pointer to it.
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintTo(*p); });
        dialog.exec();
        return;
    }
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintTo(printer);
}
