// The marks and tools drawn over a chart page's graphs. Every tool keeps to
// its laid-out rectangle (the painter is clipped to it), takes its colours
// from its own settings or the page's background, and draws its texts
// through the chart's text items, so that a dark page gets light texts.
#include "charts/ToolDraw.h"

#include "charts/Chart.h"
#include "charts/ChartColors.h"
#include "charts/ChartLayout.h"
#include "charts/ChartPage.h"
#include "charts/ChartTools.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"
#include "controls/ColorRef.h"
#include "resources/ToolbarResources.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Security.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Saves the painter on entry, clipped to `clip` when one is given, and
// restores it on every way out.
class PainterScope {
public:
    explicit PainterScope(QPainter& p, const Edges& clip = Edges()) : m_p(p)
    {
        m_p.save();
        if (!clip.IsEmpty())
            m_p.setClipRect(clip.Pixels(), Qt::IntersectClip);
    }
    ~PainterScope() { m_p.restore(); }
    PainterScope(const PainterScope&) = delete;
    PainterScope& operator=(const PainterScope&) = delete;

private:
    QPainter& m_p;
};

QColor Colour(COLORREF c, double opacityPercent = 100.0)
{
    QColor colour = ColorFromRef(c);
    colour.setAlphaF(std::clamp(opacityPercent, 0.0, 100.0) / 100.0);
    return colour;
}

// A tool is drawn when it shows and has somewhere to be, and not on paper
// when it asks to be left out of prints.
bool ToolShows(const CChartTool& tool, const Edges& area, const ToolDrawContext& ctx)
{
    return tool.IsVisible() && !area.IsEmpty() && !(ctx.printing && tool.HideWhenPrinting);
}

// A rectangle's outline on its inner pixels.
void Outline(QPainter& p, const Edges& r, const QColor& colour)
{
    if (r.IsEmpty())
        return;
    p.setPen(QPen(colour, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
}

int TextHeight(QPainter& p, const ToolDrawContext& ctx)
{
    return ctx.font ? QFontMetrics(*ctx.font, p.device()).height() : p.fontMetrics().height();
}

// One line of text vertically centred in the rows of `r`.
int TextIn(QPainter& p, const ToolDrawContext& ctx, const Edges& r, const QString& text, COLORREF colour,
           unsigned format = CChart::kTextLeft)
{
    const int top = r.top + (r.Height() - TextHeight(p, ctx)) / 2;
    return CChart::DrawTextItem(ctx.chart, p, r.left, top, text, colour, ctx.font, nullptr,
                                format == CChart::kTextRight ? r.Width() : 0, format);
}

QString FormatPrice(double price, int decimals)
{
    return QString::number(price, 'f', std::clamp(decimals, 0, 10));
}

// Buy and sell colours that read on the page's background.
COLORREF BuyColour(COLORREF back) { return ContrastGreen(back); }
COLORREF SellColour(COLORREF back) { return ContrastRed(back); }

// --- Marks -------------------------------------------------------------------------------------

// An order still standing: neither matched nor withdrawn (the page shows
// those by their own switches).
bool IsStanding(const COrder& order)
{
    const QString status = order.m_strStatus.trimmed().toUpper();
    return status.isEmpty() || status == QLatin1String("O");
}

// A label box: the page's background, framed in the mark's colour, the
// text in the page's contrast colour.
void DrawLabel(QPainter& p, const ToolDrawContext& ctx, const Edges& r, const QString& text, COLORREF frame,
               COLORREF back, COLORREF textColour)
{
    if (r.IsEmpty())
        return;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(r.Pixels(), Colour(back));
    Outline(p, r, Colour(frame));
    Edges inner = r;
    inner.Deflate(3, 0);
    p.save();
    p.setClipRect(r.Pixels(), Qt::IntersectClip);
    TextIn(p, ctx, inner, text, textColour);
    p.restore();
}

void DrawOrderMark(QPainter& p, CChartPage& page, CGraph& graph, COrder& order, const ToolDrawContext& ctx)
{
    const COLORREF back = ChartPageBackground(&page);
    const COLORREF side = order.m_bSell ? SellColour(back) : BuyColour(back);
    const bool standing = IsStanding(order);
    const int y = int(std::lround(ToolPriceToY(page, &graph, order.m_dPrice, ctx)));
    const Edges plot = ToolPaneScale(page, &graph).pane;
    // The price line across the graph's pane: dashed while the order
    // stands, dotted and faded once it is done with.
    if (!plot.IsEmpty() && y >= plot.top && y < plot.bottom) {
        p.setRenderHint(QPainter::Antialiasing, false);
        QPen line(Colour(side, standing ? 100.0 : 60.0), 1,
                  standing ? Qt::DashLine : Qt::DotLine);
        p.setPen(line);
        p.drawLine(plot.left, y, plot.right - 1, y);
    }
    // The mark: a tag pointing left at the order's time.
    const Edges& tag = order.m_rcMark;
    if (!tag.IsEmpty()) {
        const int mid = tag.top + tag.Height() / 2;
        QPainterPath arrow;
        arrow.moveTo(tag.left, mid);
        arrow.lineTo(tag.left + tag.Height() / 2, tag.top);
        arrow.lineTo(tag.right, tag.top);
        arrow.lineTo(tag.right, tag.bottom);
        arrow.lineTo(tag.left + tag.Height() / 2, tag.bottom);
        arrow.closeSubpath();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(Colour(side, standing ? 100.0 : 55.0));
        p.drawPath(arrow);
    }
    if (IsOrderLabelShown(page, order))
        DrawLabel(p, ctx, order.m_rcLabel, OrderMarkText(order), side, back, ChartContrastColor(&page, kAutomaticColour));
}

void DrawTradeMark(QPainter& p, CChartPage& page, CTrade& trade, const ToolDrawContext& ctx)
{
    const COLORREF back = ChartPageBackground(&page);
    const COLORREF side = trade.m_bSell ? SellColour(back) : BuyColour(back);
    const Edges& r = trade.m_rcMark;
    if (!r.IsEmpty()) {
        // A buy points up from below its price, a sell down from above.
        QPolygon triangle;
        if (trade.m_bSell)
            triangle << QPoint(r.left, r.top) << QPoint(r.right - 1, r.top) << QPoint(r.left + r.Width() / 2, r.bottom - 1);
        else
            triangle << QPoint(r.left + r.Width() / 2, r.top) << QPoint(r.right - 1, r.bottom - 1) << QPoint(r.left, r.bottom - 1);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(Colour(ChartContrastColor(&page, kAutomaticColour)), 1));
        p.setBrush(Colour(side));
        p.drawPolygon(triangle);
    }
    if (page.m_bShowTradeLabels || trade.m_bOpen)
        DrawLabel(p, ctx, trade.m_rcLabel, TradeMarkText(trade), side, back, ChartContrastColor(&page, kAutomaticColour));
}

// --- Panels (legends, inspector, navigator, toolbar) ---------------------------------------------------

// A tool's face and frame; the active tool of the page (the one the keys
// act on) is framed in the text colour, the others in the shade.
void DrawPanel(QPainter& p, const CChartPage& page, const CChartTool& tool, const Edges& r)
{
    const COLORREF back = tool.GetBackColor();
    p.fillRect(r.Pixels(), Colour(back, tool.Opacity));
    Outline(p, r, Colour(tool.Active ? ChartContrastColor(&page, back) : ChartShadeColor(&page, back)));
}

// A small button with a triangle pointing its way.
enum class Arrow { Left, Right, Up, Down };

void DrawArrowButton(QPainter& p, const Edges& r, Arrow arrow, COLORREF face, COLORREF ink, bool hot)
{
    if (r.IsEmpty())
        return;
    p.fillRect(r.Pixels(), Colour(face));
    if (hot)
        Outline(p, r, Colour(ink));
    const double cx = r.left + r.Width() / 2.0, cy = r.top + r.Height() / 2.0;
    const double a = std::max(2.0, std::min(r.Width(), r.Height()) / 4.0);
    QPolygonF triangle;
    switch (arrow) {
    case Arrow::Left: triangle << QPointF(cx - a / 2, cy) << QPointF(cx + a / 2, cy - a) << QPointF(cx + a / 2, cy + a); break;
    case Arrow::Right: triangle << QPointF(cx + a / 2, cy) << QPointF(cx - a / 2, cy - a) << QPointF(cx - a / 2, cy + a); break;
    case Arrow::Up: triangle << QPointF(cx, cy - a / 2) << QPointF(cx - a, cy + a / 2) << QPointF(cx + a, cy + a / 2); break;
    case Arrow::Down: triangle << QPointF(cx, cy + a / 2) << QPointF(cx - a, cy - a / 2) << QPointF(cx + a, cy - a / 2); break;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(Colour(ink));
    p.drawPolygon(triangle);
    p.restore();
}

// A selected tool offers its grips: small squares the pointer can take,
// 5 x 5 around each point, where the hit test looks for them.
bool BorderSelected(const CChartTool& tool, int borderCode)
{
    for (const CElement& part : tool.Parts)
        if (part.Code == borderCode)
            return part.Selected;
    return false;
}

void DrawGrips(QPainter& p, const CChartPage& page, const CChartTool& tool, int borderCode, bool all)
{
    const Edges& r = tool.LayoutRect;
    if (r.IsEmpty() || !BorderSelected(tool, borderCode))
        return;
    const int mx = r.left + (r.right - r.left) / 2, my = r.top + (r.bottom - r.top) / 2;
    std::vector<QPoint> points{{r.left, my}};
    if (all)
        points.insert(points.end(), {{r.right, my}, {mx, r.top}, {mx, r.bottom}, {r.left, r.top},
                                     {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}});
    const COLORREF back = tool.GetBackColor();
    PainterScope scope(p, page.m_rcPage);
    for (const QPoint& at : points) {
        const Edges grip(at.x() - 2, at.y() - 2, at.x() + 3, at.y() + 3);
        p.fillRect(grip.Pixels(), Colour(ChartContrastColor(&page, back)));
        Outline(p, grip, Colour(back));
    }
}

// The pictures of the toolbar's buttons: position i of the strip is the
// picture of the button whose string id is the i-th id of toolbar 317
// (the strip's first picture is the toolbar's own mark).
struct ToolbarPictures {
    ToolbarResource resource;
    bool loaded = false;
};

const ToolbarPictures& Pictures()
{
    static const ToolbarPictures pictures = [] {
        ToolbarPictures result;
        result.loaded = LoadResToolbar(CChartToolbar::kBitmapId, result.resource);
        return result;
    }();
    return pictures;
}

// The strip position of a button; -1 when the toolbar text does not name it.
int PicturePosition(const CElement& button)
{
    const ToolbarPictures& pictures = Pictures();
    if (!pictures.loaded)
        return button.Index;
    const auto& ids = pictures.resource.commands;
    const auto found = std::find(ids.begin(), ids.end(), int(button.TextId));
    return found == ids.end() ? -1 : int(found - ids.begin()) + 1;
}

// Picture `position` of the strip. The strip's corner colour is its
// background and becomes see-through, so that a pressed or hovered face
// shows behind; on a dark face the dark grey strokes turn light and the
// colours stay.
QImage ButtonPicture(const QImage& strip, int position, int size, bool dark)
{
    QImage image = strip.copy(position * size, 0, size, size).convertToFormat(QImage::Format_ARGB32);
    const QRgb key = strip.pixel(0, 0) & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        auto* px = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = px[x];
            if ((c & 0xFFFFFF) == key)
                px[x] = 0;
            else if (dark && qGray(c) < 90 && qAbs(qRed(c) - qBlue(c)) < 40 && qAbs(qRed(c) - qGreen(c)) < 40)
                px[x] = qRgba(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c), qAlpha(c));
        }
    }
    return image;
}

} // namespace

// --- Prices to rows ---------------------------------------------------------------------------------

CPaneScale ToolPaneScale(CChartPage& page, CGraph* graph)
{
    if (const CPaneScale* laidOut = page.m_layout.ScaleOf(graph))
        return *laidOut;
    CPaneScale scale;
    scale.item = graph;
    scale.pane = graph && !graph->m_rcLayout.IsEmpty() ? graph->m_rcLayout : page.m_rcPlot;
    scale.valid = page.GetGraphRange(graph, scale.minimum, scale.maximum) > 0 && !scale.pane.IsEmpty();
    return scale;
}

double ToolPriceToY(CChartPage& page, CGraph* graph, double price, const ToolDrawContext& ctx)
{
    if (ctx.priceToY)
        return ctx.priceToY(graph, price);
    return ToolPaneScale(page, graph).ValueToY(price);
}

// --- Order and trade marks -------------------------------------------------------------------------

void DrawOrderMarks(QPainter& p, CChartPage& page, CGraph& graph, const ToolDrawContext& ctx)
{
    if (!graph.IsVisible())
        return;
    PainterScope scope(p, page.m_rcPage);
    for (COrder& order : graph.m_orders)
        if (IsOrderMarkShown(page, order))
            DrawOrderMark(p, page, graph, order, ctx);
    if (page.m_bShowTrades)
        for (CTrade& trade : graph.m_trades)
            DrawTradeMark(p, page, trade, ctx);
}

// --- Order book -------------------------------------------------------------------------------------

int RefreshOrderbookRows(CChartPage& page)
{
    COrderbookArray& rows = page.m_Orderbook.m_rows;
    rows.m_items.clear();
    rows.m_map.clear();
    CGraph* graph = page.GetCurrentGraph();
    CRequestSocket* slot = graph && page.m_Orderbook.IsVisible() ? GetSlot(graph->m_nSlot) : nullptr;
    const CLSecurity* security = slot ? slot->FindSecurityByKey(graph->m_strKey, false) : nullptr;
    CTableBase* book = security ? slot->FindOrderbookTable(graph->m_strKey) : nullptr;
    if (!book)
        return 0;
    const double scale = std::pow(10.0, security->DECIMALS);
    for (const CItem* item : *book) {
        const auto* q = dynamic_cast<const CLQuotation*>(item);
        if (!q || (q->m_nState & kStateDeleted))
            continue;
        COrderbookItem row;
        row.m_dPrice = double(q->PRICE) / scale;
        row.m_nQuantity = q->QUANTITY;
        row.m_nOwnQuantity = q->OwnBalance;
        row.m_bSell = q->BUYSELL.startsWith(QLatin1Char('B')) ? 0 : 1;
        graph->m_nMaxBookQuantity = std::max({graph->m_nMaxBookQuantity, row.m_nQuantity, row.m_nOwnQuantity});
        rows.m_items.push_back(row);
    }
    // A ladder: the highest price on top, asks above bids.
    std::stable_sort(rows.m_items.begin(), rows.m_items.end(),
                     [](const COrderbookItem& a, const COrderbookItem& b) { return a.m_dPrice > b.m_dPrice; });
    for (COrderbookItem& row : rows.m_items)
        rows.m_map.insert(std::llround(row.m_dPrice * scale), &row);
    return int(rows.m_items.size());
}

void DrawOrderbook(QPainter& p, CChartPage& page, const ToolDrawContext& ctx)
{
    COrderbook& tool = page.m_Orderbook;
    const Edges& r = tool.m_rcBook;
    CGraph* graph = page.GetCurrentGraph();
    if (!ToolShows(tool, r, ctx) || !graph)
        return;
    PainterScope scope(p, r);
    const COLORREF back = tool.GetBackColor();
    p.fillRect(r.Pixels(), Colour(back, tool.Opacity));
    const COLORREF ink = ChartContrastColor(&page, back);
    // Its left edge parts it from the price scale, in the text colour while
    // the book is the active tool.
    p.setPen(QPen(Colour(tool.Active ? ink : ChartShadeColor(&page, back)), 1));
    p.drawLine(r.left, r.top, r.left, r.bottom - 1);

    const auto& rows = tool.m_rows.m_items;
    int64_t largest = graph->m_nMaxBookQuantity;
    for (const COrderbookItem& row : rows)
        largest = std::max({largest, row.m_nQuantity, row.m_nOwnQuantity});
    if (rows.empty() || largest <= 0)
        return;

    // The rows the layout counted, from the first shown, each a line of the
    // chart font: the price at the left, the quantity as a bar from the
    // right with its number over it, the own part of it underlined in full
    // colour.
    const int rowHeight = page.m_layout.fontHeight + 1;
    const int first = std::clamp(tool.m_nFirstRow, 0, int(rows.size()));
    const int width = r.Width() - 2;
    for (int i = first; i < int(rows.size()); ++i) {
        const int top = r.top + 1 + (i - first) * rowHeight;
        if (top >= r.bottom)
            break;
        const COrderbookItem& row = rows[size_t(i)];
        const Edges band(r.left + 1, top, r.right - 1, top + rowHeight);
        const COLORREF side = row.m_bSell ? SellColour(back) : BuyColour(back);
        const auto barOf = [&](int64_t quantity) {
            const int length = int(std::lround(double(std::max<int64_t>(quantity, 0)) / double(largest) * width));
            return Edges(band.right - length, band.top, band.right, band.bottom - 1);
        };
        p.fillRect(barOf(row.m_nQuantity).Pixels(), Colour(ChartBlendColor(back, side, 45, 100)));
        if (row.m_nOwnQuantity > 0) {
            // The own part underlines the bar, leaving its number readable.
            Edges own = barOf(row.m_nOwnQuantity);
            own.top = std::max(own.top, own.bottom - 3);
            p.fillRect(own.Pixels(), Colour(side));
        }
        // The spread lies between the last ask and the first bid.
        if (i > first && row.m_bSell == 0 && rows[size_t(i) - 1].m_bSell != 0) {
            p.setPen(QPen(Colour(ink), 1));
            p.drawLine(band.left, band.top - 1, band.right - 1, band.top - 1);
        }
        Edges text = band;
        text.Deflate(3, 0);
        TextIn(p, ctx, text, FormatPrice(row.m_dPrice, graph->m_nDecimals), ink);
        TextIn(p, ctx, text, QString::number(row.m_nQuantity), ink, CChart::kTextRight);
    }
}

// --- Legends ----------------------------------------------------------------------------------------

namespace {

// Beside the first legend's entries, while the page loads history, each
// graph's history depth in days (-1: the page's), where a press opens its
// editor.
void DrawDepthBoxes(QPainter& p, CChartPage& page, const CLegend& legend, const ToolDrawContext& ctx)
{
    if (&legend != &page.m_Legend)
        return;
    PainterScope scope(p, page.m_rcPage);
    const COLORREF back = legend.GetBackColor();
    const COLORREF ink = ChartContrastColor(&page, back);
    for (size_t i = 0; i < legend.m_outsideBoxRects.size() && i < page.m_graphs.size(); ++i) {
        const Edges& box = legend.m_outsideBoxRects[i];
        if (box.IsEmpty())
            continue;
        p.fillRect(box.Pixels(), Colour(back, legend.Opacity));
        Outline(p, box, Colour(ChartShadeColor(&page, back)));
        Edges text = box;
        text.Deflate(4, 0);
        TextIn(p, ctx, text, QString::number(page.m_graphs[i]->m_nHistoryDepth), ink, CChart::kTextRight);
    }
}

} // namespace

void DrawLegend(QPainter& p, CChartPage& page, CLegend& legend, const ToolDrawContext& ctx)
{
    const Edges& r = legend.LayoutRect;
    if (!ToolShows(legend, r, ctx))
        return;
    DrawDepthBoxes(p, page, legend, ctx);
    PainterScope scope(p, r);
    const COLORREF ink = ChartContrastColor(&page, legend.GetBackColor());
    DrawPanel(p, page, legend, r);

    // The first legend names the graphs; the second the current graph's
    // indicators.
    const bool graphs = &legend == &page.m_Legend;
    CGraph* current = page.GetCurrentGraph();
    const size_t count = graphs ? page.m_graphs.size() : (current ? current->m_indicators.size() : 0);
    for (size_t i = 0; i < count; ++i) {
        CGraph* entry = graphs ? page.m_graphs[i].get() : current->m_indicators[i].get();
        const bool isCurrent = graphs ? entry == current : int(i) == current->m_nCurrentIndicator;
        const COLORREF colour = entry->m_crEffective[0];
        if (i < legend.m_itemRects.size()) {
            const Edges& item = legend.m_itemRects[i];
            if (isCurrent)
                p.fillRect(item.Pixels(), Colour(ChartHighlightColor(&page, legend.GetBackColor())));
            if (legend.HotPart == int64_t(i))   // the entry under the pointer
                Outline(p, item, Colour(ChartShadeColor(&page, legend.GetBackColor())));
            Edges text = item;
            text.Deflate(2, 0);
            TextIn(p, ctx, text, entry->GetText(), entry->IsVisible() ? ink : ChartShadeColor(&page, legend.GetBackColor()));
        }
        if (i < legend.m_itemBoxRects.size()) {
            // The colour box, crossed out while the entry is hidden.
            Edges box = legend.m_itemBoxRects[i];
            box.Deflate(1, 1);
            if (!box.IsEmpty()) {
                p.fillRect(box.Pixels(), entry->IsVisible() ? Colour(colour) : Colour(legend.GetBackColor()));
                Outline(p, box, Colour(entry->IsVisible() ? ink : ChartShadeColor(&page, legend.GetBackColor())));
                if (!entry->IsVisible()) {
                    p.setPen(QPen(Colour(colour), 1));
                    p.drawLine(box.left, box.top, box.right - 1, box.bottom - 1);
                }
            }
        }
    }
}

// --- Navigator --------------------------------------------------------------------------------------

void DrawNavigator(QPainter& p, CChartPage& page, CNavigator& navigator, const ToolDrawContext& ctx)
{
    const Edges& r = navigator.LayoutRect;
    if (!ToolShows(navigator, r, ctx))
        return;
    PainterScope scope(p, r);
    const COLORREF back = navigator.GetBackColor();
    const COLORREF ink = ChartContrastColor(&page, back);
    const COLORREF shade = ChartShadeColor(&page, back);
    DrawPanel(p, page, navigator, r);

    // The current graph's closes over the whole history, at most one bar
    // per pixel column so that a long history costs no more than the tool
    // is wide. Across, bars stand where the page's bars put the tail lines;
    // up, the tool's height is the graph's data range, as for the margins'
    // lines.
    Edges face = r;
    face.Deflate(1, 1);
    CGraph* graph = page.GetCurrentGraph();
    if (graph && !graph->m_bars.empty() && !face.IsEmpty()) {
        const auto& bars = graph->m_bars;
        const size_t n = bars.size();
        const size_t stride = std::max<size_t>(1, n / size_t(std::max(1, r.Width())));
        std::vector<size_t> picked;
        picked.reserve(n / stride + 2);
        for (size_t i = 0; i < n; i += stride)
            picked.push_back(i);
        if (picked.back() != n - 1)
            picked.push_back(n - 1);
        const CGraphScale* range = graph->GetScaleRange();
        double low = range->m_dPriceMin, high = range->m_dPriceMax;
        if (!(high > low)) {
            low = high = bars[picked.front()].m_dClose;
            for (const size_t i : picked) {
                low = std::min(low, bars[i].m_dClose);
                high = std::max(high, bars[i].m_dClose);
            }
        }
        const double span = high > low ? high - low : 1.0;
        const int64_t pageBars = int64_t(page.m_bars.size());
        const int h = r.Height();
        auto xOf = [&](size_t i) {
            const int64_t at = bars[i].m_nPageBar;
            if (pageBars > 0 && at >= 0 && at < pageBars)
                return double(r.left) + double(at) * r.Width() / double(pageBars);
            return double(r.left) + (n > 1 ? double(i) / double(n - 1) * (r.Width() - 1) : 0.0);
        };
        QPolygonF line;
        line.reserve(int(picked.size()));
        for (const size_t i : picked)
            line << QPointF(xOf(i), r.top + h - 1 - (bars[i].m_dClose - low) / span * (h - 1));
        QPolygonF area = line;
        area << QPointF(line.back().x(), face.bottom) << QPointF(line.front().x(), face.bottom);
        PainterScope inside(p, face);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(Colour(ChartBlendColor(back, graph->m_crEffective[0], 20, 100)));
        p.drawPolygon(area);
        p.setPen(QPen(Colour(graph->m_crEffective[0]), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(line);
    }

    // What lies outside the shown tail is veiled; the tail's two ends are
    // lines a drag moves, the margins' levels dashed lines with their
    // handles.
    const int start = navigator.m_nTailStartX, end = navigator.m_nTailEndX;
    const QColor veil = Colour(shade, 45.0);
    if (start > face.left)
        p.fillRect(QRect(face.left, face.top, std::min(start, face.right) - face.left, face.Height()), veil);
    if (end >= 0 && end < face.right)
        p.fillRect(QRect(std::max(end, face.left), face.top, face.right - std::max(end, face.left), face.Height()), veil);
    p.setPen(QPen(Colour(ink), 2));
    for (const int x : {start, end})
        if (x >= 0)
            p.drawLine(x, face.top, x, face.bottom - 1);
    p.setPen(QPen(Colour(ink, 60.0), 1, Qt::DashLine));
    for (const Edges* handle : {&navigator.m_rcYMin, &navigator.m_rcYMax}) {
        if (handle->IsEmpty())
            continue;
        const int y = handle->top + handle->Height() / 2;
        p.drawLine(face.left, y, handle->left - 1, y);
    }
    for (const Edges* handle : {&navigator.m_rcYMin, &navigator.m_rcYMax}) {
        if (handle->IsEmpty())
            continue;
        p.fillRect(handle->Pixels(), Colour(ChartHighlightColor(&page, back)));
        Outline(p, *handle, Colour(ink));
    }
}

// --- Inspector --------------------------------------------------------------------------------------

void DrawInspector(QPainter& p, CChartPage& page, CInspector& inspector, const ToolDrawContext& ctx)
{
    const Edges& r = inspector.LayoutRect;
    if (!ToolShows(inspector, r, ctx))
        return;
    PainterScope scope(p);
    const COLORREF back = inspector.GetBackColor();
    const COLORREF ink = ChartContrastColor(&page, back);
    const COLORREF shade = ChartShadeColor(&page, back);
    const COLORREF face = ChartHighlightColor(&page, back);
    auto partRect = [&inspector](int index) {
        for (const CElement& part : inspector.Parts)
            if (part.Code == kPartInspector && part.Index == index)
                return part.Rect;
        return Edges();
    };
    CGraph* graph = page.GetCurrentGraph();
    const int period = graph ? graph->m_nPeriodIndex : page.m_nPeriodIndex;

    // The period between its two steppers, at the parts' places.
    p.save();
    p.setClipRect(r.Pixels(), Qt::IntersectClip);
    DrawPanel(p, page, inspector, r);
    DrawArrowButton(p, partRect(1), Arrow::Left, face, ink, inspector.HotPart == 1);
    DrawArrowButton(p, partRect(2), Arrow::Right, face, ink, inspector.HotPart == 2);
    const Edges edit = partRect(6);
    if (!edit.IsEmpty()) {
        Outline(p, edit, Colour(inspector.HotPart == 6 ? ink : shade));
        Edges text = edit;
        text.Deflate(4, 0);
        TextIn(p, ctx, text, PeriodIndexToName(period), ink);
    }
    // Below it, where the tool is taller, the current graph and its last bar.
    const int line = TextHeight(p, ctx);
    int y = std::max(edit.bottom, r.top) + 2;
    auto textLine = [&](const QString& text) {
        if (y + line > r.bottom - 2)
            return;
        CChart::DrawTextItem(ctx.chart, p, r.left + 4, y, text, ink, ctx.font, nullptr, 0, CChart::kTextLeft);
        y += line;
    };
    if (graph) {
        textLine(graph->GetText());
        if (!graph->m_bars.empty()) {
            const CBar& bar = graph->m_bars.back();
            const int d = graph->m_nDecimals;
            textLine(QStringLiteral("O %1  H %2").arg(FormatPrice(bar.m_dOpen, d), FormatPrice(bar.m_dHigh, d)));
            textLine(QStringLiteral("L %1  C %2").arg(FormatPrice(bar.m_dLow, d), FormatPrice(bar.m_dClose, d)));
            textLine(QStringLiteral("V %1").arg(QString::number(bar.m_dVolume, 'f', 0)));
        }
    }
    p.restore();

    // The open period list hangs below the tool: the rows the layout gave
    // it, and its scroll bar when not all periods fit.
    Edges list;
    for (int i = 0; i < kPeriodCount; ++i) {
        const Edges item = partRect(7 + i);
        if (item.IsEmpty())
            continue;
        list = list.IsEmpty() ? item : Edges(std::min(list.left, item.left), std::min(list.top, item.top),
                                             std::max(list.right, item.right), std::max(list.bottom, item.bottom));
        const bool chosen = i == period || inspector.HotPart == 7 + i;
        p.fillRect(item.Pixels(), Colour(chosen ? face : back));
        Edges text = item;
        text.Deflate(4, 0);
        TextIn(p, ctx, text, PeriodIndexToName(i), ink);
    }
    const Edges track = partRect(3), up = partRect(4), down = partRect(5);
    if (!track.IsEmpty()) {
        p.fillRect(track.Pixels(), Colour(ChartShadeColor(&page, back), 35.0));
        DrawArrowButton(p, up, Arrow::Up, face, ink, inspector.HotPart == 4);
        DrawArrowButton(p, down, Arrow::Down, face, ink, inspector.HotPart == 5);
        list.right = std::max(list.right, track.right);
    }
    if (!list.IsEmpty()) {
        list.Inflate(0, 1);
        Outline(p, list, Colour(shade));
    }
}

// --- Toolbar ----------------------------------------------------------------------------------------

void DrawToolbar(QPainter& p, CChartPage& page, CChartToolbar& toolbar)
{
    const Edges& r = toolbar.LayoutRect;
    if (!toolbar.IsVisible() || r.IsEmpty())
        return;
    PainterScope scope(p, r);
    const COLORREF back = toolbar.GetBackColor();
    const COLORREF shade = ChartShadeColor(&page, back);
    // A checked button is pressed in: an accent face and frame that no
    // picture of the strip uses, so that it reads over any of them.
    const COLORREF accent = IsDarkerThan(back, 128) ? RGB(110, 170, 255) : RGB(0, 90, 200);
    const COLORREF checked = ChartBlendColor(back, accent, 30, 100);
    DrawPanel(p, page, toolbar, r);

    // The shown buttons side by side from the left edge, as the hit test
    // lays them out; the hit test's slot number is the button's place among
    // all buttons.
    const int w = toolbar.m_nButtonWidth, h = toolbar.m_nButtonHeight;
    const bool dark = IsDarkerThan(back, 128);
    int s = 0, j = 0;
    for (const CElement& part : toolbar.Parts) {
        if (part.Code != kPartToolbarButton)
            continue;
        const int slot = j++;
        if (!part.Shown)
            continue;
        // The layout's slot when it placed one, else the hit test's.
        const Edges slotRect = part.Rect.IsEmpty() ? Edges(r.left + s, r.top, r.left + s + w, r.bottom) : part.Rect;
        const Edges button(slotRect.left + 1, slotRect.top + 1, slotRect.right - 1, std::min(slotRect.bottom, slotRect.top + h) - 1);
        s += w;
        if (part.Checked || toolbar.HotPart == slot) {
            p.fillRect(button.Pixels(), Colour(part.Checked ? checked : back));
            Outline(p, button, Colour(part.Checked ? accent : shade));
        }
        const int picture = PicturePosition(part);
        if (picture < 0 || toolbar.m_bitmap.isNull())
            continue;
        const QImage image = ButtonPicture(toolbar.m_bitmap, picture, h, dark);
        const int x = slotRect.left + (slotRect.Width() - image.width()) / 2;
        const int y = slotRect.top + (slotRect.Height() - image.height()) / 2;
        p.drawImage(x, y, image);
    }
}

// --- Page selector ----------------------------------------------------------------------------------

void DrawPageSelector(QPainter& p, CChart& chart, const ToolDrawContext& ctx)
{
    CPageSelector& selector = chart.m_PageSelector;
    const Edges& r = selector.LayoutRect;
    if (!ToolShows(selector, r, ctx) || !chart.m_bShowPageSelector)
        return;
    PainterScope scope(p, r);
    const COLORREF back = chart.m_crBackground;
    const COLORREF ink = ContrastText(back);
    const COLORREF shade = ContrastShade64(back);
    p.fillRect(r.Pixels(), Colour(ContrastShade32(back)));
    const int pages = int(chart.m_pages.size());
    for (size_t i = 0; i < selector.m_tabRects.size(); ++i) {
        const Edges& tab = selector.m_tabRects[i];
        if (tab.IsEmpty())
            continue;
        const int index = int(i);
        const bool current = index < pages ? chart.m_nTileMode == 0 && index == chart.m_nCurrentPage
                                           : chart.m_nTileMode == index - pages + 1;
        const bool hot = selector.m_nHotTab == index;
        p.fillRect(tab.Pixels(), Colour(current ? back : hot ? ChartHighlightColor(nullptr, back) : ContrastShade32(back)));
        Outline(p, tab, Colour(current || hot ? ink : shade));
        if (index < pages) {
            Edges text = tab;
            text.Deflate(3, 0);
            p.save();
            p.setClipRect(tab.Pixels(), Qt::IntersectClip);
            QFont font = ctx.font ? *ctx.font : p.font();
            font.setBold(current);
            // A tab too narrow for the page's name shows its number.
            QString name = chart.m_pages[i]->GetText();
            if (QFontMetrics(font, p.device()).horizontalAdvance(name) > text.Width())
                name = QString::number(index + 1);
            TextIn(p, ToolDrawContext{ctx.chart, &font, ctx.printing, {}}, text, name, ink);
            p.restore();
            continue;
        }
        // The tile tabs show their arrangement: rows, columns, a matrix.
        Edges icon = tab;
        const int side = std::min(tab.Width(), tab.Height()) - 6;
        icon = Edges(tab.left + (tab.Width() - side) / 2, tab.top + (tab.Height() - side) / 2,
                     tab.left + (tab.Width() - side) / 2 + side, tab.top + (tab.Height() - side) / 2 + side);
        if (icon.IsEmpty())
            continue;
        Outline(p, icon, Colour(ink));
        p.setPen(QPen(Colour(ink), 1));
        const int mx = icon.left + icon.Width() / 2, my = icon.top + icon.Height() / 2;
        const int mode = index - pages + 1;
        if (mode == 1 || mode == 3)
            p.drawLine(icon.left, my, icon.right - 1, my);
        if (mode == 2 || mode == 3)
            p.drawLine(mx, icon.top, mx, icon.bottom - 1);
    }
    Outline(p, r, Colour(shade));
}

// --- The whole page ---------------------------------------------------------------------------------

void DrawPageTools(QPainter& p, CChartPage& page, const ToolDrawContext& ctx)
{
    PainterScope scope(p);
    // The current graph's marks last, over the others: they are the ones
    // the pointer picks.
    CGraph* current = page.GetCurrentGraph();
    for (const auto& graph : page.m_graphs)
        if (graph.get() != current)
            DrawOrderMarks(p, page, *graph, ctx);
    if (current)
        DrawOrderMarks(p, page, *current, ctx);
    DrawOrderbook(p, page, ctx);
    for (CScrollZone* zone : {&page.m_HScroll, &page.m_VScroll})
        if (zone->IsVisible() && !(ctx.printing && zone->HideWhenPrinting))
            CChart::DrawScrollZone(ctx.chart, p, zone, ChartPageBackground(&page));
    DrawNavigator(p, page, page.m_Navigator, ctx);
    DrawLegend(p, page, page.m_Legend, ctx);
    if (page.m_Legend.IsVisible())
        DrawLegend(p, page, page.m_Legend2, ctx);
    DrawInspector(p, page, page.m_Inspector, ctx);
    if (!ctx.printing)
        DrawToolbar(p, page, page.m_Toolbar);
    // The grips of the selected tools, over everything; never on paper.
    if (ctx.printing)
        return;
    const struct {
        const CChartTool* tool;
        int border;
        bool all;
    } grips[] = {{&page.m_Navigator, kPartNavigatorBorder, true}, {&page.m_Toolbar, kPartToolbarBorder, false},
                 {&page.m_Inspector, kPartInspectorBorder, false}, {&page.m_HScroll, kPartScrollBorder, false},
                 {&page.m_VScroll, kPartScrollBorder, false}};
    for (const auto& g : grips)
        if (g.tool->IsVisible())
            DrawGrips(p, page, *g.tool, g.border, g.all);
}
