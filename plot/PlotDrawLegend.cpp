// The indicator legend of a pane and the side panel with the security's
// quote and the latest trades of the main series.
#include "plot/Plot.h"

#include "controls/ColorRef.h"
#include "controls/GridDrawing.h"
#include "core/ScaledDecimal.h"
#include "plot/PlotTime.h"
#include "tables/rows/Security.h"

#include <QPainter>

#include <algorithm>

using griddraw::GdiPen;
using griddraw::Line;
namespace DT = GridDT;

// Measures all rows first, then places the box, then paints, because the box width depends on the
// widest name. Drawing also changes state: m_rect and the m_rcLegend of each indicator are updated
// to where things ended up.
void CPlot::DrawLegend(QPainter* dc, int index)
{
    CPlotPane& pane = m_panes[index];
    CPlotLegendItem& legend = pane.m_legend;
    // A pane without indicators has nothing to list: no empty box.
    if (!legend.m_bVisible || pane.m_indicators.isEmpty())
        return;
    const int W = m_rcPlot.Width(), H = m_rcPlot.Height();
    const int fh = m_nFontHeight;
    Edges r = legend.m_rect;
    // A right-hand legend goes through Mirrored here and again when m_rect is stored, so the
    // placing in between can work from the left edge for both kinds.
    if (legend.m_bRight)
        r = Mirrored(r, W, 1);
    r.Normalize();

    const QSize sample = Extent(dc, QStringLiteral("TRIX"));
    // The sample's width is the least the names column gets, however short the names are.
    int width = sample.width();
    int lastHeight = sample.height();
    int y = 0;
    for (CPlotIndicator* indicator : pane.m_indicators) {
        const QSize e = Extent(dc, indicator->m_strShortName);
        // Rows are relative to the top left of the box. The right edge is provisional: the drawing
        // loop replaces it with the full width, which is not known until the last name is
        // measured.
        indicator->m_rcLegend = Edges(0, y, e.width(), y + e.height());
        y += e.height();
        width = std::max(width, e.width());
        lastHeight = e.height();
    }
    // Room for the tick scales with the font: 10 pixels at a font height of 13, 15 at 20. The same
    // amount moves the text right in the drawing loop, so the two must stay equal.
    const bool checks = legend.m_bVisibility && !m_bPrinting;
    if (checks)
        width += fh * 10 / 13;
    // At a font height of 13 this is 20 pixels: the sample starts 18 before the right edge and is
    // 16 long, leaving 2 on either side.
    if (legend.m_bLinePattern)
        width += fh * 20 / 13;
    // Only the left and top of the old rectangle count; the size is worked out anew at each draw.
    // Three names 14 pixels high give 42 + 14 = 56, the last 14 being the extra row below the
    // names.
    Edges box(r.left, r.top, r.left + width, r.top + y + lastHeight);
    if (legend.m_bMovable) {
        // Growing the box before it is pushed inside keeps room for the background and the frame,
        // which reach up to 4 pixels beyond it sideways and 2 up and down.
        box.Inflate(5, 2);
        PushInside(box, W, H);
        box.Deflate(5, 2);
    }
    // A legend over a title it does not write itself goes below the title,
    // where both can be read (as on the right it goes below the button box).
    int belowTitle = 0;
    if (!pane.m_strTitle.isEmpty() && !LegendWrites(pane, pane.m_strTitle)) {
        const QSize extent = Extent(dc, pane.m_strTitle);
        const Edges title(4, 0, extent.width() + 4, extent.height());   // where the title is drawn
        // The title only counts as an obstacle when the pane is large enough to hold it.
        const bool titled = H >= extent.height() && W >= extent.width() + 4;
        const bool over = box.left < title.right && box.right > title.left && box.top < title.bottom && box.bottom > title.top;
        // The move is dropped if the box would then leave the pane. With the box from 0 to 60 and
        // a title 16 high, the new bottom is 76, which needs H of at least 76.
        if (titled && over && box.bottom + title.bottom - box.top <= H)
            belowTitle = title.bottom - box.top;
    }
    box.Offset(0, belowTitle);

    dc->save();
    // The text colour is a member of the plot, so dc->restore() does not bring it back; it has to
    // be kept and set again by hand.
    const COLORREF previous = m_crTextNow;
    Edges onScreen = box;
    onScreen.Offset(m_rcPlot.left, m_rcPlot.top);
    COLORREF text = legend.m_crText;
    if (!legend.m_bTransparent) {
        SetBkMode(dc, true);
        Edges back = onScreen;
        back.Inflate(3, 1);
        griddraw::Fill(dc, back, ColorFromRef(legend.m_crBackground));
        SetBkColor(dc, legend.m_crBackground);
        // Text of exactly the background's colour would vanish, so its bits are inverted: white
        // 0xFFFFFF becomes black 0. The transparent case compares with the pane's background
        // instead, as that is what shows through.
        if (text == legend.m_crBackground)
            text ^= 0xFFFFFF;
    } else {
        SetBkMode(dc, false);
        if (text == pane.m_crBackground)
            text ^= 0xFFFFFF;
    }
    SetTextColor(text);
    if (legend.m_bBorder) {
        Edges frame = onScreen;
        // One pixel more than the background on each side, so the frame surrounds the fill.
        frame.Inflate(4, 2);
        const COLORREF border = legend.m_crBorder == pane.m_crBackground ? text ^ 0xFFFFFF : legend.m_crBorder;
        griddraw::Frame(dc, frame, ColorFromRef(border));
    }

    for (CPlotIndicator* indicator : pane.m_indicators) {
        // Each row is widened to the whole box, so its rectangle covers the tick and the line
        // sample as well as the name. This comes before the skip below, so hidden indicators get
        // it too.
        indicator->m_rcLegend.left = 0;
        indicator->m_rcLegend.right = width;
        Edges entry = indicator->m_rcLegend;
        entry.Offset(box.left + m_rcPlot.left, box.top + m_rcPlot.top);
        // On paper a hidden indicator is left out, but its row stays blank, as the heights were
        // summed with it. On the screen its name remains, without a tick.
        if (!indicator->m_bVisible && m_bPrinting)
            continue;
        Edges textBox = entry;
        if (checks) {
            if (indicator->m_bVisible) {
                dc->setPen(GdiPen(griddraw::PS_SOLID, 1, ColorFromRef(text)));
                Line(dc, entry.left + 1, entry.top + 5, entry.left + 3, entry.bottom - 4);
                Line(dc, entry.left + 3, entry.bottom - 4, entry.left + 8, entry.top + 2);
            }
            textBox.left += fh * 10 / 13;
        }
        Text(dc, textBox, indicator->m_strShortName, DT::VCENTER);
        if (legend.m_bLinePattern) {
            const int lines = int(indicator->m_lines.size());
            // Centres the group of samples on the row. At a font height of 13 the step is 2, so
            // three lines in a row from 0 to 14 are drawn at 5, 7 and 9.
            int row = (entry.top + entry.bottom) / 2 - lines + 1;
            for (const CPlotSeries* line : indicator->m_lines) {
                DrawLegendSample(dc, *line, QPoint(entry.right - fh * 18 / 13, row), fh * 16 / 13);
                row += fh * 2 / 13;
            }
        }
        if ((indicator->m_nFlags & CPlotIndicator::kFocusFlag) && !m_bPrinting) {
            Edges focus = entry;
            focus.Inflate(2, 0);
            griddraw::DrawFocusRect(dc, focus);
        }
    }
    // The row below the names stays part of the box (a press there is on
    // the legend) but shows nothing: a focus frame around an empty row,
    // while no entry has the focus, only reads as a box left empty.

    // A printed page's title is of the printer's size: the screen's place stays.
    Edges kept = box;
    if (m_bPrinting)
        kept.Offset(0, -belowTitle);
    // Storing the moved box means that the next draw on the screen starts below the title, finds
    // no overlap and does not move it again.
    legend.m_rect = legend.m_bRight ? Mirrored(kept, W, 1) : kept;
    dc->restore();
    SetTextColor(previous);
    RestoreTextState(dc);
    SetBkColor(dc, GetSystemColours().window);
}

// Uses the same conditions as the drawing loop of DrawLegend: a hidden indicator's name is written
// on the screen but not in print. If those conditions change there, they must change here.
bool CPlot::LegendWrites(const CPlotPane& pane, const QString& name) const
{
    if (!pane.m_legend.m_bVisible)
        return false;
    for (const CPlotIndicator* indicator : pane.m_indicators)
        if ((indicator->m_bVisible || !m_bPrinting) && indicator->m_strShortName == name)
            return true;
    return false;
}

void CPlot::DrawLegendSample(QPainter* dc, const CPlotSeries& series, QPoint start, int length)
{
    dc->save();
    // This style is drawn as separate dots, one every 4 pixels, with a solid pen; a length of 16
    // gives dots at 0, 4, 8 and 12. Other styles use the pen's own pattern.
    if (series.m_nBarStyle == 1) {
        dc->setPen(GdiPen(griddraw::PS_SOLID, series.m_nPenWidth, ColorFromRef(series.m_crLine)));
        for (int i = 0; i < length; i += 4)
            Line(dc, start.x() + i, start.y(), start.x() + i + 1, start.y());
    } else {
        dc->setPen(GdiPen(series.m_nPenStyle, series.m_nPenWidth, ColorFromRef(series.m_crLine)));
        Line(dc, start.x(), start.y(), start.x() + length, start.y());
    }
    dc->restore();
}

// Lays out the quote table first and hangs the trade list below it. Both measure their texts
// before painting, and the widths found for the list may widen the panel at the end.
void CPlot::DrawSidePanel(QPainter* dc)
{
    if (!m_sidePanel.m_bVisible)
        return;
    const SystemColours& sys = GetSystemColours();
    const Edges panel = m_rcSide;
    const int hr = Extent(dc, QStringLiteral("0")).height();
    dc->save();
    griddraw::Fill(dc, Edges(panel.left, m_rcDraw.top, panel.right, m_rcDraw.bottom + 2), ColorFromRef(sys.window));
    // Rows of their own colours carry their texts without boxes.
    SetBkMode(dc, false);
    const COLORREF previous = m_crTextNow;
    const CLSecurity* sec = m_sidePanel.m_pSecurity;
    // Without a security there are no decimals to format prices with, so the trades are left out
    // too and the painter's state is put back before leaving.
    if (!sec) {
        SetTextColor(RGB(255, 0, 0));
        Text(dc, Edges(panel.left, 1, panel.right, hr + 1), QStringLiteral("No Security Data"),
             DT::CENTER | DT::VCENTER);
        SetTextColor(previous);
        RestoreTextState(dc);
        dc->restore();
        return;
    }

    const int dec = sec->DECIMALS;
    // Without a last price the change and the percentage are left blank rather than shown as
    // numbers.
    const bool priced = sec->LAST >= 1;
    const QString labels[7] = {QStringLiteral("Open"), QStringLiteral("High"),     QStringLiteral("Low"),
                               QStringLiteral("Last"), QStringLiteral("Change  "), QStringLiteral("Chg %"),
                               QStringLiteral("Volume  ")};
    // The order must match labels, and the row numbers tested below (1, 2, 4 and 5) depend on it.
    // Prices use the security's decimals, the percentage a fixed 3 and the volume none.
    const QString values[7] = {
        FormatScaledPositiveInt(sec->OPEN, dec, true, true),
        FormatScaledPositiveInt(sec->HIGH, dec, true, true),
        FormatScaledPositiveInt(sec->LOW, dec, true, true),
        FormatScaledPositiveInt(sec->LAST, dec, true, true),
        priced ? FormatScaledInt(sec->CHANGE, dec, true, true) : QString(),
        priced ? FormatScaledInt(sec->ChangePercent, 3, true, true) : QString(),
        FormatScaledPositive(sec->VOLTODAY, 0, true, true),
    };
    int lw = 0, vw = 0;
    for (int i = 0; i < 7; ++i) {
        lw = std::max(lw, Extent(dc, labels[i]).width());
        vw = std::max(vw, Extent(dc, values[i]).width());
    }
    griddraw::Frame(dc, Edges(panel.left, panel.top, panel.right, panel.top + 7 * hr + 2), ColorFromRef(sys.windowText));
    const Edges inner(panel.left + 4, panel.top + 1, panel.right - 4, panel.bottom);
    for (int i = 0; i < 7; ++i) {
        const int y = inner.top + i * hr;
        COLORREF back = i % 2 == 0 ? sys.window : RGB(240, 240, 240);
        // A last price at the day's high or low tints that row. LOW must be below HIGH, or a day
        // with a single price would tint both.
        if (sec->LAST > 0 && sec->LOW < sec->HIGH) {
            if (i == 1 && sec->LAST == sec->HIGH)
                back = RGB(224, 255, 224);
            if (i == 2 && sec->LAST == sec->LOW)
                back = RGB(255, 224, 224);
        }
        griddraw::Fill(dc, Edges(inner.left - 3, y, inner.right + 3, y + hr), ColorFromRef(back));
        SetTextColor(0);
        Text(dc, Edges(inner.left, y, inner.left + lw, y + hr), labels[i], DT::VCENTER);
        COLORREF valueColor = 0;
        // Both change rows take their colour from ChangePercent, so they cannot disagree.
        if (i == 4 || i == 5)
            valueColor = sec->ChangePercent > 0 ? RGB(0, 96, 0) : sec->ChangePercent < 0 ? RGB(255, 0, 0) : 0;
        SetTextColor(valueColor);
        Text(dc, Edges(inner.right - vw, y, inner.right, y + hr), values[i], DT::RIGHT | DT::VCENTER);
    }

    const int headerTop = inner.top + 7 * hr + 2;
    const int listTop = headerTop + hr;
    struct Row {
        QString time, price, quantity;
        int marks;
    };
    std::vector<Row> rows;
    const QString timeHead = QStringLiteral("Time"), priceHead = QStringLiteral("   Price"),
                  qtyHead = QStringLiteral("   Qty  ");
    int tw = Extent(dc, timeHead).width(), pw = Extent(dc, priceHead).width(), qw = Extent(dc, qtyHead).width();
    const CPlotSeries& main = m_series[0];
    // Goes from the newest point back and stops when the panel is full. y advances only for rows
    // that are kept, so filtered trades take no space.
    for (int32_t i = main.m_nEnd - 1, y = listTop; i >= main.m_nFirst && y < inner.bottom; --i) {
        const _VALUE& p = main.m_points[i];
        if (m_sidePanel.m_bMyTradesOnly && (p.flags & 3) == 0)
            continue;
        Row row{TimeAxisText(p.time, true),
                QStringLiteral("   ") + FormatFloatScaled(p.value, dec, true, true),
                QStringLiteral("   ") + FormatFloatScaled(p.weight, 0, true, true) + QStringLiteral("  "), p.flags & 3};
        // The columns widen to the longest text, which is why rows are collected first and painted
        // afterwards.
        tw = std::max(tw, Extent(dc, row.time).width());
        pw = std::max(pw, Extent(dc, row.price).width());
        qw = std::max(qw, Extent(dc, row.quantity).width());
        rows.push_back(std::move(row));
        y += hr;
    }
    griddraw::Fill(dc, Edges(inner.left - 3, headerTop, inner.right + 3, headerTop + hr), ColorFromRef(RGB(255, 255, 192)));
    const int L = inner.left + 4;
    SetTextColor(0);
    Text(dc, Edges(L, headerTop, L + tw, headerTop + hr), timeHead, DT::VCENTER);
    Text(dc, Edges(L + tw, headerTop, L + tw + pw, headerTop + hr), priceHead, DT::RIGHT | DT::VCENTER);
    Text(dc, Edges(L + tw + pw, headerTop, L + tw + pw + qw, headerTop + hr), qtyHead, DT::RIGHT | DT::VCENTER);
    // This tests the series, not the rows: if the filter removes every trade, the list stays empty
    // without a message.
    if (!main.HasPoints()) {
        SetTextColor(RGB(255, 0, 0));
        Text(dc, Edges(L, listTop, L + tw + pw + qw, listTop + hr), QStringLiteral("No Trades Data"), DT::VCENTER);
    } else {
        int y = listTop;
        for (const Row& row : rows) {
            const Edges mark(L - 6, y + hr / 2 - 2, L - 1, y + hr / 2 + 3);
            // Indexed by the two low flag bits: 1 is green, 2 red and 3, both bits, yellow. Entry
            // 0 is a filler, as unmarked rows draw no square.
            static const COLORREF fills[4] = {0, RGB(0, 255, 0), RGB(255, 0, 0), RGB(255, 255, 0)};
            static const COLORREF frames[4] = {0, RGB(0, 128, 0), RGB(128, 0, 0), RGB(128, 128, 0)};
            if (row.marks != 0) {
                griddraw::Fill(dc, mark, ColorFromRef(fills[row.marks]));
                griddraw::Frame(dc, mark, ColorFromRef(frames[row.marks]));
            }
            SetTextColor(0);
            Text(dc, Edges(L, y, L + tw, y + hr), row.time, DT::VCENTER);
            Text(dc, Edges(L + tw, y, L + tw + pw, y + hr), row.price, DT::RIGHT | DT::VCENTER);
            Text(dc, Edges(L + tw + pw, y, L + tw + pw + qw, y + hr), row.quantity, DT::RIGHT | DT::VCENTER);
            y += hr;
        }
    }
    SetTextColor(previous);
    RestoreTextState(dc);
    dc->restore();
    const int needed = tw + pw + qw + 4;
    // The width only grows here, and a repaint is requested only when it did. Painting the same
    // texts again finds enough width, so the requests come to an end.
    if (m_sidePanel.m_nWidth < needed) {
        m_sidePanel.m_nWidth = needed;
        update();
    }
}
