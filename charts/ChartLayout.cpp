// The chart pane's layout: pages from the tile mode and their weights,
// then inside every page its plot, panes, scales, tools and marks.
#include "charts/ChartLayout.h"

#include "charts/Chart.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Gaps between the parts of a page, in pixels.
constexpr int kPaneGap = 3;             // between the price pane and an indicator pane
constexpr int kIndicatorLabelRows = 6;  // label rows an indicator pane keeps room for
constexpr int kScrollThickness = 4;     // the page's scroll bars
constexpr int kOrderbookWidth = 140;    // what a shown order book takes at the page's right edge
constexpr int kMarkHalf = 4;            // a mark is a 9 x 9 square around its point
constexpr int kInspectorArrow = 15;     // the period arrows' width
constexpr int kNavigatorAir = 4;        // the navigator's strip besides its height
constexpr int kLeastToolSide = 20;      // what a drag leaves of a tool's width or height

int Clamp(int value, int low, int high)
{
    return std::max(low, std::min(value, high));
}

// A rectangle of the given size moved inside `bounds` (its top-left kept
// when it fits).
Edges KeepInside(Edges r, const Edges& bounds)
{
    if (r.right > bounds.right)
        r.Offset(bounds.right - r.right, 0);
    if (r.bottom > bounds.bottom)
        r.Offset(0, bounds.bottom - r.bottom);
    if (r.left < bounds.left)
        r.Offset(bounds.left - r.left, 0);
    if (r.top < bounds.top)
        r.Offset(0, bounds.top - r.top);
    r.right = std::min(r.right, bounds.right);
    r.bottom = std::min(r.bottom, bounds.bottom);
    return r;
}

// The tool's Rect and LayoutRect, as the placement operations keep them.
void Place(CChartTool& tool, const Edges& r)
{
    tool.Rect = r;
    tool.LayoutRect = r;
}

// The newest value of an indicator's first line; false when it has none.
bool LastIndicatorValue(const CGraphIndicator& indicator, double& value)
{
    const CDoubleArray& line = indicator.m_output[0];
    for (auto it = line.rbegin(); it != line.rend(); ++it) {
        if (std::isfinite(*it)) {
            value = *it;
            return true;
        }
    }
    return false;
}

// A price as the scale writes it, with the graph's decimals.
QString PriceText(double value, int decimals)
{
    return QString::number(value, 'f', std::clamp(decimals, 0, 8));
}

} // namespace

double GraphLastValue(const CGraph& graph)
{
    const CBar& bar = graph.m_bars.back();
    switch (graph.m_nLastValueField) {
    case 0:
        return bar.m_dOpen;
    case 1:
        return bar.m_dHigh;
    case 2:
        return bar.m_dLow;
    case 4:
        return (bar.m_dHigh + bar.m_dLow) / 2;
    case 5:
        return (bar.m_dHigh + bar.m_dLow + bar.m_dClose) / 3;
    default:
        return bar.m_dClose;
    }
}

QString IndicatorValueText(const CGraphIndicator& indicator, double value)
{
    // On the prices an indicator writes as its graph does.
    const int decimals = indicator.m_params.Placement == 1 && indicator.m_pParent ? indicator.m_pParent->m_nDecimals
                                                                                  : indicator.m_pref.Decimals;
    return PriceText(value, decimals);
}

namespace {

// The page bar of a time: the last page bar starting at or before it;
// -1 before the first.
int64_t PageBarOfTime(const std::vector<CBar>& bars, int64_t time)
{
    auto it = std::upper_bound(bars.begin(), bars.end(), time,
                               [](int64_t t, const CBar& bar) { return t < bar.m_nStart; });
    return int64_t(it - bars.begin()) - 1;
}

// The x of a mark at a time: its bar's centre; marks older than the
// first shown bar or newer than the last keep to the plot's edges.
int MarkX(const CChartPage& page, const CPageLayout& layout, int64_t time)
{
    const int64_t bar = PageBarOfTime(page.m_bars, time);
    if (layout.shownBars <= 0)
        return layout.plot.right - kMarkHalf - 2;
    if (bar < layout.firstBar)
        return layout.plot.left + kMarkHalf + 1;
    if (bar >= layout.firstBar + layout.shownBars)
        return layout.plot.right - kMarkHalf - 2;
    return layout.BarX(bar);
}

// A mark's square and its label: the default label stands right of the
// mark, a moved one at its offset from the mark.
template <class Mark>
void PlaceMark(Mark& mark, int x, int y, bool labelShown, const QString& text, const ChartMetrics& metrics,
               const Edges& pane)
{
    // A price beyond the scale stands on the pane's edge.
    y = Clamp(y, pane.top, pane.bottom - 1);
    mark.m_ptMark = QPoint(x, y);
    mark.m_rcMark = Edges(x - kMarkHalf, y - kMarkHalf, x + kMarkHalf + 1, y + kMarkHalf + 1);
    if (!labelShown) {
        mark.m_rcLabel.SetEmpty();
        return;
    }
    const int w = metrics.TextWidth(text) + 8;
    const int h = metrics.fontHeight + 4;
    QPoint topLeft(x + kMarkHalf + 6, y - h / 2);
    // Near the right edge the default label turns to the mark's left.
    if (topLeft.x() + w > pane.right && x - kMarkHalf - 6 - w >= pane.left)
        topLeft.setX(x - kMarkHalf - 6 - w);
    if (!mark.m_bDefaultLabel)
        topLeft = QPoint(x, y) + mark.m_ptLabelOffset;
    mark.m_rcLabel = Edges(topLeft.x(), topLeft.y(), topLeft.x() + w, topLeft.y() + h);
}

void Unplace(CMarkDisplay& mark)
{
    mark.m_rcMark.SetEmpty();
    mark.m_rcLabel.SetEmpty();
}

// An order's status as the ORDERS table writes it: matched, withdrawn
// (killed), else still active.
enum class OrderState { Active, Executed, Removed };

OrderState StateOf(const COrder& mark)
{
    const QString status = mark.m_strStatus.trimmed().toUpper();
    if (status == QLatin1String("M"))
        return OrderState::Executed;
    if (status == QLatin1String("W") || status == QLatin1String("C") || status == QLatin1String("K"))
        return OrderState::Removed;
    return OrderState::Active;
}

// --- the parts of a page ---------------------------------------------------------------------------

struct PageContext {
    CChartPage& page;
    const ChartMetrics& metrics;
    CPageLayout& layout;
    int fh;
    QSize reserve = QSize();            // the page selector's room in the price pane's strip
    // Where the tools at their first places stand in the price pane's strip.
    std::vector<std::pair<const CChartTool*, QPoint>> headPlaces;

    // The place of a tool in the strip; false when it stands on its own.
    bool HeadPlace(const CChartTool& tool, QPoint& at) const
    {
        for (const auto& [t, p] : headPlaces)
            if (t == &tool) {
                at = p;
                return true;
            }
        return false;
    }
};

// The width of the price scale: the widest price label the page's graphs
// and indicators may write, with room for the tick.
int PriceScaleWidth(CChartPage& page, const ChartMetrics& metrics)
{
    int widest = metrics.TextWidth(QStringLiteral("00000.00"));
    for (const auto& graph : page.m_graphs) {
        if (!graph->IsVisible() || graph->m_bars.empty())
            continue;
        const CGraphScale* scale = graph->GetScaleRange();
        const double extreme = std::max(std::fabs(scale->m_dPriceMax), std::fabs(scale->m_dPriceMin));
        widest = std::max(widest, metrics.TextWidth(PriceText(extreme, graph->m_nDecimals)));
    }
    return widest + 14;
}

// The value range of an indicator that has a pane of its own: its fixed
// bounds where its kind fixes them, else its outputs' range.
bool OwnPaneRange(const CGraphIndicator& indicator, double& minimum, double& maximum)
{
    bool have = indicator.m_bRangeValid;
    minimum = indicator.m_dRangeMin;
    maximum = indicator.m_dRangeMax;
    if (indicator.m_pref.AutoMin == 0) {
        minimum = have ? std::min(minimum, double(indicator.m_pref.FixedMin)) : indicator.m_pref.FixedMin;
        have = true;
    }
    if (indicator.m_pref.AutoMax == 0) {
        maximum = have && indicator.m_bRangeValid ? std::max(maximum, double(indicator.m_pref.FixedMax))
                                                  : indicator.m_pref.FixedMax;
        have = true;
    }
    if (!have)
        return false;
    if (maximum - minimum <= 0) {
        maximum += std::fabs(maximum) * 0.001 + 0.001;
        minimum -= std::fabs(minimum) * 0.001 + 0.001;
    }
    return true;
}

// The largest volume of the graph's bars shown.
double ShownVolumeMax(const CGraph& graph, const CPageLayout& layout)
{
    double top = 0;
    const int64_t last = layout.firstBar + layout.shownBars;
    // Graph bars are in time order: walk back from the newest shown.
    for (auto it = graph.m_bars.rbegin(); it != graph.m_bars.rend(); ++it) {
        if (it->m_nPageBar >= last)
            continue;
        if (it->m_nPageBar < layout.firstBar)
            break;
        top = std::max(top, it->m_dVolume);
    }
    return top;
}

void LayoutBars(PageContext& c)
{
    CChartPage& page = c.page;
    CPageLayout& l = c.layout;
    const int64_t n = int64_t(page.m_bars.size());
    const int64_t head = std::clamp<int64_t>(page.m_nHeadSize, 0, n);
    int64_t shown = n - head;
    if (page.m_nTailSize != INT_MAX)
        shown = std::clamp<int64_t>(page.m_nTailSize, 0, n - head);
    l.barCount = n;
    l.shownBars = shown;
    l.firstBar = n - head - shown;
    l.barWidth = 0;
    l.barLeft = l.plot.left;
    if (shown <= 0)
        return;
    l.barWidth = double(l.plot.Width()) / double(shown);
    const double widest = CPageLayout::MaxBarWidth(l.digitWidth);
    if (l.barWidth > widest) {
        l.barWidth = widest;
        l.barLeft = double(l.plot.right) - double(shown) * widest;
    }
}

// The values keep off a pane's edges: the range grows by a few pixels'
// worth above and below, so that the highest and lowest bars and a line on
// a fixed bound stand inside the pane, clear of its frame.
void AddValueMargin(CPaneScale& scale)
{
    const int h = scale.pane.Height();
    const int margin = std::clamp(h / 20, 2, 12);
    const double range = scale.maximum - scale.minimum;
    if (!scale.valid || !(range > 0) || h - 1 <= 2 * margin + 4)
        return;
    const double perPixel = range / double(h - 1 - 2 * margin);
    scale.maximum += margin * perPixel;
    scale.minimum -= margin * perPixel;
}

Edges InspectorRect(const PageContext& c, QPoint at);
Edges ToolbarRect(CChartToolbar& bar, QPoint at);
bool AtFirstPlace(const CChartTool& tool, QPoint place);

// The first places of the tools that stand in the price pane's strip.
constexpr QPoint kInspectorPlace(0, 0);
constexpr QPoint kToolbarPlace(0, 20);
constexpr QPoint kLegendPlace(0, 40);
constexpr QPoint kLegend2Place(4, 4);
constexpr int kHeadGap = 6;     // between things side by side in a strip

// A legend's size: a row per entry; its depth boxes outside it, on the right.
QSize LegendSize(const PageContext& c, const std::vector<QString>& texts, const std::vector<QString>& outside)
{
    if (texts.empty())
        return QSize();
    const int rowHeight = c.fh + 3;
    const int box = std::max(7, c.fh - 5);
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, c.metrics.TextWidth(text));
    int outsideWidth = 0;
    for (const QString& text : outside)
        outsideWidth = std::max(outsideWidth, c.metrics.TextWidth(text) + 8);
    return QSize(4 + box + 5 + widest + 6 + (outsideWidth ? outsideWidth + 3 : 0), int(texts.size()) * rowHeight + 4);
}

std::vector<QString> GraphTexts(const CChartPage& page)
{
    std::vector<QString> texts;
    for (const auto& graph : page.m_graphs)
        texts.push_back(graph->GetText());
    return texts;
}

std::vector<QString> DepthTexts(const CChartPage& page)
{
    std::vector<QString> texts;
    if (page.m_bEnableHistory)
        for (const auto& graph : page.m_graphs)
            texts.push_back(QString::number(graph->m_nHistoryDepth));
    return texts;
}

std::vector<QString> IndicatorTexts(CChartPage& page)
{
    std::vector<QString> texts;
    if (CGraph* current = page.GetCurrentGraph())
        for (const auto& indicator : current->m_indicators)
            texts.push_back(indicator->GetText());
    return texts;
}

// Whether the second legend stands in the strip: at its first place, or
// beside a first legend that stands there and holds it.
bool Legend2InHead(const CChartPage& page, bool legendInHead)
{
    if (page.m_Legend.Magneted && page.m_Legend.IsVisible())
        return legendInHead;
    return AtFirstPlace(page.m_Legend2, kLegend2Place);
}

// The price pane's strip: the tools at their first places and the room
// for the page selector in rows from the left, the captions of the current
// graph and of its indicators on the prices at the right; a row that is
// full goes on below. Returns the strip's height.
int LayoutPriceHead(PageContext& c, const Edges& pane)
{
    CChartPage& page = c.page;
    CPageLayout& l = c.layout;
    c.headPlaces.clear();
    l.reserved.SetEmpty();
    l.captions.clear();
    struct Item {
        const CChartTool* tool;     // null: the selector's room
        QSize size;
    };
    std::vector<Item> items;
    if (page.m_Inspector.IsVisible() && AtFirstPlace(page.m_Inspector, kInspectorPlace))
        items.push_back({&page.m_Inspector, InspectorRect(c, QPoint()).Pixels().size()});
    if (c.reserve.isValid() && !c.reserve.isEmpty())
        items.push_back({nullptr, c.reserve});
    if (page.m_Toolbar.IsVisible() && AtFirstPlace(page.m_Toolbar, kToolbarPlace))
        items.push_back({&page.m_Toolbar, ToolbarRect(page.m_Toolbar, QPoint()).Pixels().size()});
    const bool legendInHead = page.m_Legend.IsVisible() && AtFirstPlace(page.m_Legend, kLegendPlace) &&
                              !page.m_graphs.empty();
    if (legendInHead)
        items.push_back({&page.m_Legend, LegendSize(c, GraphTexts(page), DepthTexts(page))});
    const std::vector<QString> indicators = IndicatorTexts(page);
    if (page.m_Legend2.IsVisible() && !indicators.empty() && Legend2InHead(page, legendInHead))
        items.push_back({&page.m_Legend2, LegendSize(c, indicators, {})});

    // The captions: the current graph, then its indicators drawn on the prices.
    std::vector<std::pair<const CGraph*, int>> captions;
    CGraph* current = page.GetCurrentGraph();
    if (current) {
        captions.emplace_back(current, c.metrics.TextWidth(GraphCaption(page, *current)) + 8);
        if (current->IsVisible())
            for (const auto& indicator : current->m_indicators)
                if (indicator->IsVisible() && indicator->m_params.Placement != 0)
                    captions.emplace_back(indicator.get(), c.metrics.TextWidth(indicator->GetText()) + 8);
    }
    int captionWidth = 0;
    for (const auto& caption : captions)
        captionWidth += caption.second + (captionWidth ? 2 : 0);
    const int captionHeight = c.fh + 2;

    const int left = pane.left + 2, right = pane.right - 2;
    // The captions first, at the right of the first row: they always show
    // (a narrow pane clips them rather than giving up a row of bars).
    const int width = std::min(captionWidth, right - left);
    int y = pane.top + 2, rowHeight = 0;
    if (!captions.empty()) {
        int at = right - width;
        for (const auto& [item, w] : captions) {
            const int boxRight = std::min(at + w, right);
            if (boxRight - at > 8)
                l.captions.push_back({item, Edges(at, y, boxRight, y + captionHeight)});
            at = boxRight + 2;
        }
        rowHeight = captionHeight;
    }
    // The tools from the left, beside the captions, then in rows below.
    int x = left, rowRight = captions.empty() ? right : right - width - kHeadGap;
    for (const Item& item : items) {
        if ((x > left || rowRight < right) && x + item.size.width() > rowRight) {
            y += rowHeight + 2;
            x = left;
            rowHeight = 0;
            rowRight = right;
        }
        if (item.tool)
            c.headPlaces.emplace_back(item.tool, QPoint(x, y));
        else
            l.reserved = Edges(x, y, x + item.size.width(), y + item.size.height());
        x += item.size.width() + kHeadGap;
        rowHeight = std::max(rowHeight, item.size.height());
    }
    const int height = y + rowHeight + 2 - pane.top;
    // However much the strip holds, the bars keep half the pane.
    return std::min(height, pane.Height() / 2);
}

void LayoutPanes(PageContext& c)
{
    CChartPage& page = c.page;
    CPageLayout& l = c.layout;
    std::vector<CGraphIndicator*> own;
    bool volume = false;
    for (const auto& graph : page.m_graphs) {
        if (!graph->IsVisible())
            continue;
        for (const auto& indicator : graph->m_indicators) {
            if (!indicator->IsVisible())
                continue;
            if (indicator->m_params.Placement == 0)
                own.push_back(indicator.get());
            else if (indicator->m_params.Placement == 2)
                volume = true;
        }
    }
    const Edges& plot = l.plot;
    // The price pane keeps three shares, every indicator pane one. Where
    // the plot has room for it with half of it left to the prices, an
    // indicator pane takes at least its caption's strip and six label rows,
    // so that an oscillator's scale reads 20, 40, 60 and 80.
    const int n = int(own.size());
    int paneHeight = n ? plot.Height() / (3 + n) : 0;
    if (n) {
        const int readable = kPaneGap + c.fh + 4 + kIndicatorLabelRows * c.fh;
        if (readable * n <= plot.Height() / 2)
            paneHeight = std::max(paneHeight, readable);
    }
    const int priceHeight = plot.Height() - n * paneHeight;
    l.pricePane = Edges(plot.left, plot.top, plot.right, plot.top + priceHeight);
    l.indicatorPanes.clear();
    l.indicatorHeads.clear();
    int y = l.pricePane.bottom;
    for (size_t i = 0; i < own.size(); ++i) {
        const int bottom = i + 1 == own.size() ? plot.bottom : y + paneHeight;
        const Edges pane(plot.left, std::min(y + kPaneGap, bottom), plot.right, bottom);
        l.indicatorPanes.push_back(pane);
        // A pane too low for a caption and its values shows its values alone.
        const int head = pane.Height() >= 2 * (c.fh + 4) ? c.fh + 4 : 0;
        l.indicatorHeads.push_back(head ? Edges(pane.left, pane.top, pane.right, pane.top + head) : Edges());
        y = bottom;
    }
    const int priceHead = LayoutPriceHead(c, l.pricePane);
    l.priceHead = Edges(l.pricePane.left, l.pricePane.top, l.pricePane.right, l.pricePane.top + priceHead);
    // The graphs' values below the strip.
    const Edges priceValues(l.pricePane.left, l.priceHead.bottom, l.pricePane.right, l.pricePane.bottom);
    if (volume) {
        const int h = std::max(8, l.pricePane.Height() / 5);
        l.volumeRow = Edges(plot.left, l.pricePane.bottom - h, plot.right, l.pricePane.bottom);
    } else {
        l.volumeRow.SetEmpty();
    }

    // Every item's pane and range.
    l.scales.clear();
    size_t next = 0;
    for (const auto& graph : page.m_graphs) {
        graph->m_rcLayout = graph->IsVisible() ? priceValues : Edges();
        if (graph->IsVisible()) {
            CPaneScale scale;
            scale.item = graph.get();
            scale.pane = priceValues;
            page.GetGraphRange(graph.get(), scale.minimum, scale.maximum);
            scale.valid = scale.maximum > scale.minimum && !graph->m_bars.empty();
            AddValueMargin(scale);
            l.scales.push_back(scale);
        }
        for (const auto& indicator : graph->m_indicators) {
            CGraphIndicator& ind = *indicator;
            if (!graph->IsVisible() || !ind.IsVisible()) {
                ind.m_rcLayout.SetEmpty();
                continue;
            }
            CPaneScale scale;
            scale.item = &ind;
            switch (ind.m_params.Placement) {
            case 0:
                if (next < l.indicatorPanes.size()) {
                    scale.pane = l.indicatorPanes[next];
                    const Edges& head = l.indicatorHeads[next];
                    if (!head.IsEmpty()) {
                        scale.pane.top = head.bottom;
                        // Its caption.
                        const int w = std::min(c.metrics.TextWidth(ind.GetText()) + 8, head.Width() - 4);
                        if (w > 8)
                            l.captions.push_back({&ind, Edges(head.left + 2, head.top + 1, head.left + 2 + w,
                                                              head.top + 1 + c.fh + 2)});
                    }
                    ++next;
                }
                scale.valid = OwnPaneRange(ind, scale.minimum, scale.maximum);
                AddValueMargin(scale);
                break;
            case 2:
                scale.pane = l.volumeRow;
                scale.minimum = 0;
                scale.maximum = ShownVolumeMax(*graph, l);
                scale.valid = scale.maximum > 0;
                break;
            default:
                scale.pane = priceValues;
                page.GetGraphRange(&ind, scale.minimum, scale.maximum);
                scale.valid = scale.maximum > scale.minimum;
                AddValueMargin(scale);
                break;
            }
            ind.m_rcLayout = scale.pane;
            l.scales.push_back(scale);
        }
    }
}

// The toolbar: its shown buttons side by side, as the hit test counts them.
Edges ToolbarRect(CChartToolbar& bar, QPoint at)
{
    int shown = 0;
    for (const CElement& part : bar.Parts)
        shown += part.Code == kPartToolbarButton && part.Shown;
    return Edges(at.x(), at.y(), at.x() + shown * bar.m_nButtonWidth, at.y() + bar.m_nButtonHeight);
}

void PlaceToolbarParts(CChartToolbar& bar)
{
    const Edges& r = bar.Rect;
    int s = 0;
    for (CElement& part : bar.Parts) {
        if (part.Code == kPartToolbarBorder) {
            part.Rect = r;
        } else if (part.Code == kPartToolbarButton) {
            if (part.Shown) {
                part.Rect = Edges(r.left + s, r.top, r.left + s + bar.m_nButtonWidth, r.bottom);
                s += bar.m_nButtonWidth;
            } else {
                part.Rect.SetEmpty();
            }
        }
    }
}

// The inspector: the period between its two arrows; the period list,
// while open, hangs below the period.
Edges InspectorRect(const PageContext& c, QPoint at)
{
    int widest = 0;
    for (int i = 0; i < kPeriodCount; ++i)
        widest = std::max(widest, c.metrics.TextWidth(PeriodIndexToName(i)));
    const int w = 2 * kInspectorArrow + widest + 12;
    return Edges(at.x(), at.y(), at.x() + w, at.y() + c.fh + 6);
}

void PlaceInspectorParts(PageContext& c)
{
    CInspector& inspector = c.page.m_Inspector;
    const Edges& r = inspector.Rect;
    inspector.m_rcFrame = r;
    const int rowHeight = c.fh + 2;
    bool open = false;
    for (const CElement& part : inspector.Parts)
        open |= part.Code == kPartInspector && part.Index == 6 && part.Open;
    // The list shows as many periods as fit below the tool inside the page.
    const int room = std::max(0, (c.layout.page.bottom - r.bottom - 2) / rowHeight);
    const int rows = std::min(kPeriodCount, room);
    const bool scrolls = rows < kPeriodCount;
    const Edges list(r.left, r.bottom, r.right, r.bottom + rows * rowHeight + 2);
    inspector.m_nPeriodRowsShown = rows;
    inspector.m_bPeriodListScrolls = scrolls;
    inspector.m_nFirstPeriodRow = std::clamp(inspector.m_nFirstPeriodRow, 0, kPeriodCount - rows);
    const int firstRow = inspector.m_nFirstPeriodRow;
    inspector.m_periodRects.clear();
    for (CElement& part : inspector.Parts) {
        part.Rect.SetEmpty();
        if (part.Code != kPartInspector)
            continue;
        switch (part.Index) {
        case 1:
            part.Rect = Edges(r.left + 1, r.top + 1, r.left + 1 + kInspectorArrow, r.bottom - 1);
            break;
        case 2:
            part.Rect = Edges(r.right - 1 - kInspectorArrow, r.top + 1, r.right - 1, r.bottom - 1);
            break;
        case 6:
            part.Rect = Edges(r.left + 1 + kInspectorArrow, r.top + 1, r.right - 1 - kInspectorArrow, r.bottom - 1);
            break;
        case 3:
            if (open && scrolls && rows > 0)
                part.Rect = Edges(list.right - 10, list.top + 10, list.right, list.bottom - 10);
            break;
        case 4:
            if (open && scrolls && rows > 0)
                part.Rect = Edges(list.right - 10, list.top, list.right, list.top + 10);
            break;
        case 5:
            if (open && scrolls && rows > 0)
                part.Rect = Edges(list.right - 10, list.bottom - 10, list.right, list.bottom);
            break;
        default:
            if (open && part.Index >= 7 && part.Index <= 17) {
                const int row = part.Index - 7 - firstRow;
                if (row >= 0 && row < rows) {
                    const int top = list.top + 1 + row * rowHeight;
                    part.Rect = Edges(list.left, top, list.right - (scrolls ? 10 : 0), top + rowHeight);
                    inspector.m_periodRects.push_back(part.Rect);
                }
            }
            break;
        }
    }
}

// A legend: one row per entry, a box and the entry's text; the depth
// boxes, where shown, stand outside its frame on the entries' rows.
void PlaceLegend(PageContext& c, CLegend& legend, const std::vector<QString>& texts, QPoint at,
                 const std::vector<QString>& outside)
{
    legend.m_itemRects.clear();
    legend.m_itemBoxRects.clear();
    legend.m_outsideBoxRects.clear();
    if (texts.empty()) {
        Place(legend, Edges());
        legend.m_rcFrame.SetEmpty();
        return;
    }
    const int rowHeight = c.fh + 3;
    const int box = std::max(7, c.fh - 5);
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, c.metrics.TextWidth(text));
    const int w = 4 + box + 5 + widest + 6;
    const int h = int(texts.size()) * rowHeight + 4;
    Edges r(at.x(), at.y(), at.x() + w, at.y() + h);
    int outsideWidth = 0;
    for (const QString& text : outside)
        outsideWidth = std::max(outsideWidth, c.metrics.TextWidth(text) + 8);
    // The depth boxes go with the legend: the whole keeps inside the page.
    Edges whole = r;
    whole.right += outsideWidth ? outsideWidth + 3 : 0;
    whole = KeepInside(whole, c.layout.page);
    r = Edges(whole.left, whole.top, std::min(whole.left + w, whole.right), std::min(whole.top + h, whole.bottom));
    Place(legend, r);
    legend.m_rcFrame = r;
    for (size_t i = 0; i < texts.size(); ++i) {
        const int top = r.top + 2 + int(i) * rowHeight;
        const int mid = top + rowHeight / 2;
        legend.m_itemBoxRects.push_back(Edges(r.left + 4, mid - box / 2, r.left + 4 + box, mid - box / 2 + box));
        legend.m_itemRects.push_back(Edges(r.left + 4 + box + 3, top, r.right - 2, top + rowHeight));
        if (i < outside.size() && outsideWidth)
            legend.m_outsideBoxRects.push_back(Edges(r.right + 3, top, r.right + 3 + outsideWidth, top + rowHeight));
    }
}

// A page without graphs has no history to navigate: an empty box would
// only stand for a tool that does nothing.
bool NavigatorShows(const CChartPage& page)
{
    return page.m_Navigator.IsVisible() && !page.m_graphs.empty();
}

void PlaceNavigator(PageContext& c)
{
    CNavigator& nav = c.page.m_Navigator;
    const CPageLayout& l = c.layout;
    // In its strip under the time axis: the trader's size, and his move along the strip.
    const Edges& strip = l.navigatorStrip;
    Edges r(l.plot.left + nav.Position.x(), strip.top + 2, l.plot.left + nav.Position.x() + nav.Size.width(),
            strip.top + 2 + nav.Size.height());
    r = KeepInside(r, strip.IsEmpty() ? l.page : strip);
    Place(nav, r);
    const int w = r.Width();
    if (l.barCount > 0 && w > 0) {
        nav.m_nTailStartX = r.left + int(l.firstBar * w / l.barCount);
        nav.m_nTailEndX = r.left + int((l.firstBar + l.shownBars) * w / l.barCount);
    } else {
        nav.m_nTailStartX = -1;
        nav.m_nTailEndX = -1;
    }
    // The navigator's height stands for the data range: the margins'
    // lines are where the margin drags put them.
    const int h = r.Height();
    const int lower = r.top + h - 1 - int(std::lround(c.page.GetYMin() * (h - 1) / 100));
    const int upper = r.top + int(std::lround((100 - c.page.GetYMax()) * (h - 1) / 100));
    nav.m_nYMinLine = lower;
    nav.m_nYMaxLine = upper;
    nav.m_rcYMin = Edges(r.right - 14, lower - 3, r.right - 4, lower + 4);
    nav.m_rcYMax = Edges(r.right - 14, upper - 3, r.right - 4, upper + 4);
}

bool AtFirstPlace(const CChartTool& tool, QPoint place)
{
    return tool.Position == place;
}

void LayoutTools(PageContext& c)
{
    CChartPage& page = c.page;
    CPageLayout& l = c.layout;
    const QPoint origin(l.plot.left, l.plot.top);
    const Edges& bounds = l.page;
    // A tool at its first place stands in the price pane's strip; one the
    // trader moved, where he put it.
    auto placeOf = [&](const CChartTool& tool) {
        QPoint at;
        return c.HeadPlace(tool, at) ? at : origin + tool.Position;
    };

    if (page.m_Inspector.IsVisible())
        Place(page.m_Inspector, KeepInside(InspectorRect(c, placeOf(page.m_Inspector)), bounds));
    else
        Place(page.m_Inspector, Edges());
    PlaceInspectorParts(c);

    if (page.m_Toolbar.IsVisible())
        Place(page.m_Toolbar, KeepInside(ToolbarRect(page.m_Toolbar, placeOf(page.m_Toolbar)), bounds));
    else
        Place(page.m_Toolbar, Edges());
    PlaceToolbarParts(page.m_Toolbar);

    const std::vector<QString> graphs = GraphTexts(page), depths = DepthTexts(page);
    if (page.m_Legend.IsVisible())
        PlaceLegend(c, page.m_Legend, graphs, placeOf(page.m_Legend), depths);
    else
        PlaceLegend(c, page.m_Legend, {}, origin, {});

    const std::vector<QString> indicators = IndicatorTexts(page);
    if (page.m_Legend2.IsVisible()) {
        QPoint at = placeOf(page.m_Legend2);
        QPoint inHead;
        // Magneted: the second legend keeps beside the first, past its depth boxes.
        if (!c.HeadPlace(page.m_Legend2, inHead) && page.m_Legend.Magneted && page.m_Legend.IsVisible() &&
            !page.m_Legend.Rect.IsEmpty()) {
            int right = page.m_Legend.Rect.right;
            for (const Edges& box : page.m_Legend.m_outsideBoxRects)
                right = std::max(right, box.right);
            at = QPoint(right + 4, page.m_Legend.Rect.top);
        }
        PlaceLegend(c, page.m_Legend2, indicators, at, {});
    } else {
        PlaceLegend(c, page.m_Legend2, {}, origin, {});
    }

    PlaceNavigator(c);
    if (!NavigatorShows(page))
        Place(page.m_Navigator, Edges());
}

void LayoutScrollBars(PageContext& c)
{
    CChartPage& page = c.page;
    CPageLayout& l = c.layout;
    CScrollZone& bars = page.m_HScroll;
    if (bars.IsVisible() && l.plot.Width() > 0) {
        bars.Rect = Edges(l.plot.left, l.plot.bottom + 1, l.plot.right, l.plot.bottom + 1 + kScrollThickness);
        bars.LayoutRect = Edges(bars.Rect.left, bars.Rect.top, bars.Rect.right, bars.Rect.bottom + 1);
    } else {
        bars.Rect.SetEmpty();
        bars.LayoutRect.SetEmpty();
    }
    bars.RangeTotal = double(l.barCount);
    bars.RangeStart = double(l.firstBar);
    bars.RangeEnd = double(l.firstBar + l.shownBars);

    // The order book's rows: as many as its area holds, from the first shown.
    COrderbook& orderbook = page.m_Orderbook;
    const Edges& book = orderbook.m_rcBook;
    orderbook.m_nTotalRows = int32_t(orderbook.m_rows.m_items.size());
    orderbook.m_nRowsShown = book.IsEmpty() ? 0 : std::max(0, (book.Height() - 2) / (c.fh + 1));
    orderbook.m_nFirstRow = std::clamp(orderbook.m_nFirstRow, 0,
                                       std::max(0, orderbook.m_nTotalRows - orderbook.m_nRowsShown));
    CScrollZone& rows = page.m_VScroll;
    rows.RangeTotal = double(orderbook.m_nTotalRows);
    rows.RangeStart = double(orderbook.m_nFirstRow);
    rows.RangeEnd = double(std::min(orderbook.m_nTotalRows, orderbook.m_nFirstRow + orderbook.m_nRowsShown));
    if (rows.IsVisible() && !book.IsEmpty()) {
        rows.Rect = Edges(book.right - 1 - kScrollThickness, book.top, book.right - 1, book.bottom);
        rows.LayoutRect = Edges(rows.Rect.left, rows.Rect.top, rows.Rect.right + 1, rows.Rect.bottom);
    } else {
        rows.Rect.SetEmpty();
        rows.LayoutRect.SetEmpty();
    }
}

// Labels of one pane that overlap are moved apart: downward in the order
// of their rows, then back up from the pane's bottom where that overflowed.
void SpreadLabels(std::vector<std::pair<Edges*, Edges>>& labels)
{
    std::stable_sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) {
        if (a.second.top != b.second.top)
            return a.second.top < b.second.top;
        return a.first->top < b.first->top;
    });
    for (size_t begin = 0; begin < labels.size();) {
        size_t end = begin + 1;
        while (end < labels.size() && labels[end].second == labels[begin].second)
            ++end;
        const Edges& pane = labels[begin].second;
        for (size_t i = begin + 1; i < end; ++i) {
            Edges& box = *labels[i].first;
            const int floor = labels[i - 1].first->bottom;
            if (box.top < floor)
                box.Offset(0, floor - box.top);
        }
        for (size_t i = end; i-- > begin;) {
            Edges& box = *labels[i].first;
            const int ceiling = i + 1 < end ? labels[i + 1].first->top : pane.bottom;
            if (box.bottom > ceiling)
                box.Offset(0, ceiling - box.bottom);
        }
        begin = end;
    }
}

void LayoutLabels(PageContext& c)
{
    CChartPage& page = c.page;
    const CPageLayout& l = c.layout;
    const int fh = c.fh;
    // Last values on the price scale: each label centred on its value.
    auto label = [&](const CPaneScale* scale, double value, const QString& text) {
        if (!scale || !scale->valid || l.priceScale.IsEmpty())
            return Edges();
        const int y = Clamp(scale->ValueToY(value), scale->pane.top + fh / 2, scale->pane.bottom - fh / 2 - 1);
        const int w = std::min(l.priceScale.Width() - 2, c.metrics.TextWidth(text) + 10);
        return Edges(l.plot.right + 1, y - fh / 2 - 1, l.plot.right + 1 + w, y - fh / 2 - 1 + fh + 2);
    };
    // Labels sharing a pane are set apart afterwards, in the order of their rows.
    std::vector<std::pair<Edges*, Edges>> placed;
    auto settle = [&](Edges* box, const Edges& pane) {
        if (!box->IsEmpty())
            placed.emplace_back(box, pane);
    };
    CGraph* current = page.GetCurrentGraph();
    std::vector<CGraph*> order;
    if (current)
        order.push_back(current);
    for (const auto& graph : page.m_graphs)
        if (graph.get() != current)
            order.push_back(graph.get());
    for (CGraph* graph : order) {
        graph->m_rcLabel.SetEmpty();
        if (graph->IsVisible() && graph->m_bShowLastValue && !graph->m_bars.empty()) {
            const double v = GraphLastValue(*graph);
            graph->m_rcLabel = label(l.ScaleOf(graph), v, PriceText(v, graph->m_nDecimals));
            settle(&graph->m_rcLabel, l.pricePane);
        }
    }
    for (CGraph* graph : order) {
        for (const auto& indicator : graph->m_indicators) {
            indicator->m_rcLabel.SetEmpty();
            double v = 0;
            // The volume row has no scale of its own to label.
            if (!graph->IsVisible() || !indicator->IsVisible() || !indicator->m_bShowLastValue ||
                indicator->m_params.Placement == 2 || !LastIndicatorValue(*indicator, v))
                continue;
            const CPaneScale* scale = l.ScaleOf(indicator.get());
            indicator->m_rcLabel = label(scale, v, IndicatorValueText(*indicator, v));
            if (scale)
                settle(&indicator->m_rcLabel, scale->pane);
        }
    }

    SpreadLabels(placed);

    // The page's titles are the captions of the current graph and of its
    // current indicator, wherever their strips hold them.
    page.m_rcLabel1 = current ? l.CaptionOf(current) : Edges();
    CGraphIndicator* indicator = current ? current->GetCurrentIndicator() : nullptr;
    page.m_rcLabel2 = indicator ? l.CaptionOf(indicator) : Edges();
}

void LayoutMarks(PageContext& c)
{
    CChartPage& page = c.page;
    const CPageLayout& l = c.layout;
    for (const auto& graph : page.m_graphs) {
        const CPaneScale* scale = graph->IsVisible() ? l.ScaleOf(graph.get()) : nullptr;
        for (COrder& mark : graph->m_orders) {
            if (!scale || !scale->valid || !IsOrderMarkShown(page, mark)) {
                Unplace(mark);
                continue;
            }
            PlaceMark(mark, MarkX(page, l, mark.m_nTime), scale->ValueToY(mark.m_dPrice),
                      IsOrderLabelShown(page, mark), OrderMarkText(mark), c.metrics, scale->pane);
        }
        for (CTrade& mark : graph->m_trades) {
            if (!scale || !scale->valid || !page.m_bShowTrades) {
                Unplace(mark);
                continue;
            }
            PlaceMark(mark, MarkX(page, l, mark.m_nTime), scale->ValueToY(mark.m_dPrice),
                      page.m_bShowTradeLabels || mark.m_bOpen, TradeMarkText(mark), c.metrics, scale->pane);
        }
    }
}

} // namespace

// --- metrics and scales ------------------------------------------------------------------------------

int ChartMetrics::TextWidth(const QString& text) const
{
    return measure ? measure(text) : int(text.size()) * digitWidth;
}

ChartMetrics ChartMetrics::FromFont(const QFont& font, QPaintDevice* device)
{
    ChartMetrics m;
    const QFontMetrics fm = device ? QFontMetrics(font, device) : QFontMetrics(font);
    m.fontHeight = fm.height();
    int digit = 0;
    for (QChar ch = u'0'; ch <= u'9'; ch = QChar(ch.unicode() + 1))
        digit = std::max(digit, fm.horizontalAdvance(ch));
    m.digitWidth = digit;
    m.measure = [fm](const QString& text) { return fm.horizontalAdvance(text); };
    return m;
}

int CPaneScale::ValueToY(double value) const
{
    const double range = maximum - minimum;
    if (!(range > 0))
        return pane.bottom - 1;
    const double y = pane.bottom - 1 - (value - minimum) / range * (pane.Height() - 1);
    return int(std::lround(std::clamp(y, double(INT_MIN / 2), double(INT_MAX / 2))));
}

double CPaneScale::YToValue(int y) const
{
    if (pane.Height() <= 1)
        return minimum;
    return minimum + double(pane.bottom - 1 - y) / (pane.Height() - 1) * (maximum - minimum);
}

double CPageLayout::MaxBarWidth(int digitWidth)
{
    return 4.0 * std::max(digitWidth, 2);
}

int CPageLayout::BarX(int64_t pageBar) const
{
    return int(std::floor(barLeft + (double(pageBar - firstBar) + 0.5) * barWidth));
}

int64_t CPageLayout::BarAt(int x) const
{
    if (!(barWidth > 0))
        return firstBar;
    return firstBar + int64_t(std::floor((x - barLeft) / barWidth));
}

const CPaneScale* CPageLayout::ScaleOf(const CGraph* item) const
{
    for (const CPaneScale& scale : scales)
        if (scale.item == item)
            return &scale;
    return nullptr;
}

Edges CPageLayout::CaptionOf(const CGraph* item) const
{
    for (const Caption& caption : captions)
        if (caption.item == item)
            return caption.box;
    return Edges();
}

QString GraphCaption(const CChartPage& page, const CGraph& graph)
{
    return graph.GetText() + QLatin1String(", ") + PeriodIndexToName(page.m_nPeriodIndex);
}

// --- marks -------------------------------------------------------------------------------------------

QString OrderMarkText(const COrder& mark)
{
    // The side, what is left of the quantity (of all of it once part is
    // filled) and the price.
    const QString quantity = mark.m_nBalance != mark.m_nQuantity && mark.m_nBalance > 0
                                 ? QStringLiteral("%1/%2").arg(mark.m_nBalance).arg(mark.m_nQuantity)
                                 : QString::number(mark.m_nQuantity);
    return QStringLiteral("%1 %2 @ %3")
        .arg(mark.m_bSell ? QLatin1String("S") : QLatin1String("B"), quantity, PriceText(mark.m_dPrice, mark.m_nDecimals));
}

QString TradeMarkText(const CTrade& mark)
{
    return QStringLiteral("%1 %2 @ %3")
        .arg(mark.m_bSell ? QLatin1String("S") : QLatin1String("B"))
        .arg(mark.m_nQuantity)
        .arg(PriceText(mark.m_dPrice, mark.m_nDecimals));
}

bool IsOrderMarkShown(const CChartPage& page, const COrder& mark)
{
    switch (StateOf(mark)) {
    case OrderState::Executed:
        return page.m_bShowExecutedOrders;
    case OrderState::Removed:
        return page.m_bShowRemovedOrders;
    default:
        return page.m_bShowOrders;
    }
}

bool IsOrderLabelShown(const CChartPage& page, const COrder& mark)
{
    if (mark.m_bOpen)
        return true;
    switch (StateOf(mark)) {
    case OrderState::Executed:
        return page.m_bShowExecutedOrderLabels;
    case OrderState::Removed:
        return page.m_bShowRemovedOrderLabels;
    default:
        return page.m_bShowOrderLabels;
    }
}

// --- the page -------------------------------------------------------------------------------------

void LayoutPage(CChartPage& page, const ChartMetrics& metrics, QSize reserve)
{
    CPageLayout& l = page.m_layout;
    PageContext c{page, metrics, l, metrics.fontHeight, reserve, {}};
    l.fontHeight = metrics.fontHeight;
    l.digitWidth = metrics.digitWidth;
    const Edges p = page.m_rcPage;
    l.page = p;
    if (p.IsEmpty()) {
        page.m_rcPlot.SetEmpty();
        l.plot.SetEmpty();
        return;
    }

    // The right edge: the order book, then the price scale.
    COrderbook& book = page.m_Orderbook;
    book.m_nRightWidth = book.IsVisible() ? std::min(kOrderbookWidth, p.Width() / 3) : 0;
    const int scaleWidth = page.m_bYAxisVisible ? PriceScaleWidth(page, metrics) : page.m_nMarginX;
    const int timeHeight = page.m_bXAxisVisible ? metrics.fontHeight + 6 : page.m_nMarginY;
    const int scrollHeight = page.m_HScroll.IsVisible() ? kScrollThickness + 2 : 0;
    // The navigator's strip at the page's foot: its height and a little air,
    // never more than a third of the page.
    const int navigatorHeight =
        NavigatorShows(page) ? std::clamp(page.m_Navigator.Size.height() + kNavigatorAir, 0, p.Height() / 3) : 0;

    Edges plot(p.left + page.m_nMarginX, p.top + page.m_nMarginY, p.right - book.m_nRightWidth - scaleWidth,
               p.bottom - timeHeight - scrollHeight - navigatorHeight);
    // However small the page, the plot keeps an area.
    plot.right = std::max(plot.right, plot.left + 10);
    plot.bottom = std::max(plot.bottom, plot.top + 10);
    page.m_rcPlot = plot;
    l.plot = plot;
    const int scrollBottom = plot.bottom + scrollHeight;
    const int stripTop = std::min(scrollBottom + timeHeight, p.bottom);
    l.timeAxis = page.m_bXAxisVisible ? Edges(plot.left, scrollBottom, plot.right, stripTop) : Edges();
    l.navigatorStrip = navigatorHeight ? Edges(p.left, stripTop, p.right - book.m_nRightWidth, p.bottom) : Edges();
    l.priceScale = page.m_bYAxisVisible ? Edges(plot.right, p.top, p.right - book.m_nRightWidth, p.bottom) : Edges();

    if (book.IsVisible()) {
        book.m_rcBook = Edges(p.right - book.m_nRightWidth, plot.top, p.right, plot.bottom);
        Place(book, book.m_rcBook);
    } else {
        book.m_rcBook.SetEmpty();
        Place(book, Edges());
    }

    LayoutBars(c);
    LayoutPanes(c);
    LayoutScrollBars(c);
    LayoutTools(c);
    LayoutLabels(c);
    LayoutMarks(c);
}

void KeepNavigatorInStrip(CChartPage& page)
{
    const Edges& p = page.m_rcPage;
    const Edges& plot = page.m_layout.plot;
    if (p.IsEmpty() || plot.IsEmpty())
        return;
    CNavigator& nav = page.m_Navigator;
    const int stripLeft = p.left;
    const int stripRight = p.right - page.m_Orderbook.m_nRightWidth;
    const int widest = std::max(kLeastToolSide, stripRight - stripLeft);
    const int tallest = std::max(kLeastToolSide, p.Height() / 3 - kNavigatorAir);
    const int width = std::clamp(nav.Size.width(), kLeastToolSide, widest);
    const int height = std::clamp(nav.Size.height(), kLeastToolSide, tallest);
    nav.Size = QSize(width, height);
    const int lowest = stripLeft - plot.left;
    nav.Position.setX(std::clamp(nav.Position.x(), lowest, std::max(lowest, stripRight - plot.left - width)));
    nav.Position.setY(0);
}

// --- the chart -------------------------------------------------------------------------------------

void LayoutChart(CChart& chart, const Edges& client, const ChartMetrics& metrics)
{
    // The pages: the whole client for the current one, or the visible
    // pages sharing it by their weights.
    std::vector<CChartPage*> shown;
    for (const auto& page : chart.m_pages) {
        page->m_rcPage.SetEmpty();
        if (page->IsVisible())
            shown.push_back(page.get());
    }
    const int n = int(shown.size());
    switch (chart.m_nTileMode) {
    case 1:
    case 2: {
        const bool rows = chart.m_nTileMode == 1;
        double total = 0;
        for (CChartPage* page : shown)
            total += rows ? page->m_dRowWeight : page->m_dColumnWeight;
        const int extent = rows ? client.Height() : client.Width();
        double sum = 0;
        int start = rows ? client.top : client.left;
        for (int i = 0; i < n; ++i) {
            sum += rows ? shown[size_t(i)]->m_dRowWeight : shown[size_t(i)]->m_dColumnWeight;
            const int origin = rows ? client.top : client.left;
            const int end = i + 1 == n || !(total > 0) ? origin + extent
                                                      : origin + int(std::lround(extent * sum / total));
            shown[size_t(i)]->m_rcPage = rows ? Edges(client.left, start, client.right, end)
                                              : Edges(start, client.top, end, client.bottom);
            start = end;
        }
        break;
    }
    case 3: {
        if (n == 0)
            break;
        const int columns = int(std::ceil(std::sqrt(double(n))));
        const int rowCount = (n + columns - 1) / columns;
        for (int i = 0; i < n; ++i) {
            const int row = i / columns, column = i % columns;
            shown[size_t(i)]->m_rcPage =
                Edges(client.left + client.Width() * column / columns, client.top + client.Height() * row / rowCount,
                      client.left + client.Width() * (column + 1) / columns,
                      client.top + client.Height() * (row + 1) / rowCount);
        }
        break;
    }
    default:
        if (CChartPage* current = chart.GetCurrentPage())
            current->m_rcPage = client;
        break;
    }
    // The page selector: a tab per page, then the three tile modes. At its
    // first place it stands in the strip of the page at the client's top
    // left, which keeps room for it.
    CPageSelector& selector = chart.m_PageSelector;
    const int tabs = int(chart.m_pages.size()) + 3;
    const int tabWidth = std::max(selector.m_nTabWidth, metrics.TextWidth(QString::number(chart.m_pages.size())) + 8);
    const int tabHeight = std::max(selector.m_nTabHeight, metrics.fontHeight + 4);
    const QSize selectorSize(tabs * tabWidth + 2, tabHeight + 2);
    const bool selectorInHead = chart.m_bShowPageSelector && AtFirstPlace(selector, QPoint(88, 3));
    CChartPage* host = nullptr;
    for (const auto& page : chart.m_pages)
        if (!host && !page->m_rcPage.IsEmpty() && page->m_rcPage.left == client.left &&
            page->m_rcPage.top == client.top)
            host = page.get();
    for (const auto& page : chart.m_pages)
        LayoutPage(*page, metrics, selectorInHead && page.get() == host ? selectorSize : QSize());

    selector.m_tabRects.clear();
    if (chart.m_bShowPageSelector) {
        const int w = tabWidth;
        Edges r(client.left + selector.Position.x(), client.top + selector.Position.y(),
                client.left + selector.Position.x() + selectorSize.width(),
                client.top + selector.Position.y() + selectorSize.height());
        if (selectorInHead && host && !host->m_layout.reserved.IsEmpty())
            r = host->m_layout.reserved;
        r = KeepInside(r, client);
        Place(selector, r);
        for (int i = 0; i < tabs; ++i)
            selector.m_tabRects.push_back(Edges(r.left + 1 + i * w, r.top + 1, r.left + 1 + (i + 1) * w, r.bottom - 1));
        selector.SetPartRect(kPartSelectorBorder, 0, r);
    } else {
        Place(selector, Edges());
        selector.SetPartRect(kPartSelectorBorder, 0, Edges());
    }
}
