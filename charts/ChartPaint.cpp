// How the chart window paints: through a back buffer of the area asked
// for, the in-place editor left alone; the scroll-bar tools and the text
// items every text of the chart goes through.
#include "charts/Chart.h"
#include "charts/ChartPaint.h"
#include "controls/ColorRef.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

// GDI's Rectangle: the pen's outline on the edges' inside, the brush within.
void OutlinedRect(QPainter& dc, const Edges& r, const QPen& pen, const QBrush& brush)
{
    // A rectangle with no extent would give the outline below a negative width or height, so it
    // paints nothing.
    if (r.IsEmpty())
        return;
    dc.fillRect(r.Pixels(), brush);
    dc.setPen(pen);
    dc.setBrush(Qt::NoBrush);
    // With a one-pixel pen drawRect covers one pixel more than the rectangle's size each way,
    // hence the minus one: left 5 and width 10 paint columns 5 to 14.
    dc.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
}

// A frame one pixel wide on the edges' inside.
void FrameRect(QPainter& dc, const Edges& r, COLORREF colour)
{
    if (r.IsEmpty())
        return;
    dc.setPen(QPen(ColorFromRef(colour), 1));
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
}

// A line from (x0, y0) up to, not including, (x1, y1), as GDI draws it.
void LineUpTo(QPainter& dc, int x0, int y0, int x1, int y1)
{
    if (x0 == x1 && y0 == y1)
        return;
    // Qt paints the end pixel too, so an end to the right or below is drawn back by one: (10, 5)
    // to (20, 5) paints x 10 to 19.
    dc.drawLine(x0, y0, x1 - (x1 > x0 ? 1 : 0), y1 - (y1 > y0 ? 1 : 0));
}

} // namespace

// --- CFastMemDC ---------------------------------------------------------------------------------

CFastMemDC::CFastMemDC(QPainter* target, const QRect& box, COLORREF background) : CMemDC2(target, box)
{
    if (!IsOffScreen())
        return;
    QPainter& dc = *Painter();
    if (background == RGB(255, 255, 255) || background == RGB(0, 0, 0)) {
        // White and black are set outright, whatever the buffer held.
        dc.save();
        dc.setCompositionMode(QPainter::CompositionMode_Source);
        // Only white and black get here, so any value but 0 means white.
        dc.fillRect(Rect(), background ? Qt::white : Qt::black);
        dc.restore();
    } else {
        dc.fillRect(Rect(), ColorFromRef(background));
    }
}

// --- The paint handler -----------------------------------------------------------------------------

void CChart::paintEvent(QPaintEvent* event)
{
    OnPaint(event->rect());
}

// The clip goes on the window's painter before the buffer is built over it, and the client
// rectangle is renewed before Draw runs.
void CChart::OnPaint(const QRect& area)
{
    QPainter paint(this);
    if (QWidget* editor = m_pInPlaceEdit.data(); editor && editor->isVisible()) {
        // The editor paints itself: its rectangle stays as it is.
        paint.setClipRegion(QRegion(area).subtracted(QRegion(editor->geometry())));
    }
    // Declared after `paint`, so it is destroyed first, while the painter it was given still
    // exists.
    CFastMemDC dc(&paint, area, m_crBackground);
    // Taken from the whole widget, not from `area`: a partial repaint must not shrink the chart's
    // idea of its size.
    m_rcClient = Edges::FromPixels(rect());
    Draw(*dc);
}

// --- Text items and scroll-bar tools -----------------------------------------------------------------

int CChart::DrawTextItem(CChart* chart, QPainter& dc, int x, int y, const QString& text, COLORREF colour,
                         const QFont* font, int* maxRight, int width, unsigned format)
{
    (void)chart;
    // The font stays set on the painter after the call; null keeps the one already there.
    if (font)
        dc.setFont(*font);
    // Measured only after setFont, as these are the metrics of the painter's current font.
    const QFontMetrics metrics = dc.fontMetrics();
    const int textWidth = metrics.horizontalAdvance(text);
    // Width 0 means as wide as the text: at x 10 a text of 42 pixels ends at 52, while width 60
    // makes it end at 70.
    const Edges item(x, y, width != 0 ? x + width : x + textWidth, y + metrics.height());
    if (dc.backgroundMode() == Qt::OpaqueMode)
        dc.fillRect(item.Pixels(), dc.background());
    dc.setPen(ColorFromRef(colour));
    const Qt::Alignment horizontal = (format & kTextRight) ? Qt::AlignRight : Qt::AlignLeft;
    // Without Qt::TextDontClip a text wider than the given width is cut at the rectangle.
    dc.drawText(item.Pixels(), int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), text);
    // The value only ever grows, so one variable passed through several items ends up with the
    // furthest right edge.
    if (maxRight && item.right > *maxRight)
        *maxRight = item.right;
    return item.right;
}

// Paints the two edge lines and the thumb, stores the painted rectangles in the zone, and last
// paints the hot part over them.
void CChart::DrawScrollZone(CChart* chart, QPainter& dc, CScrollZone* zone, COLORREF background)
{
    (void)chart;
    if (!zone || zone->Rect.IsEmpty())
        return;
    const COLORREF bg = background != kAutomaticColour ? background : GetSystemColours().window;
    const QBrush track(ColorFromRef(ContrastShade32(bg)));
    const QPen edge(ColorFromRef(ContrastShade64(bg)), 1);
    const Edges& r = zone->Rect;
    const bool horizontal = zone->Orientation == 0;
    const int length = horizontal ? r.Width() : r.Height();
    // The range's ends as pixel offsets along the bar, cut to whole pixels. A range of 0 to 200
    // out of 200 gives 0 and the full length; a total of 0 gives 0 for both, so the thumb has no
    // length and is not painted.
    const int a = zone->RangeTotal != 0 ? int(zone->RangeStart / zone->RangeTotal * length) : 0;
    const int b = zone->RangeTotal != 0 ? int(zone->RangeEnd / zone->RangeTotal * length) : 0;

    dc.save();
    // The one-pixel lines and outlines here count on whole pixels, which smoothing would blur.
    dc.setRenderHint(QPainter::Antialiasing, false);
    Edges thumb;
    if (horizontal) {
        dc.setPen(edge);
        LineUpTo(dc, r.left, r.top, r.right, r.top);
        LineUpTo(dc, r.left, r.bottom, r.right, r.bottom);
        // The second line lies on r.bottom itself, so thumb and layout reach one further to take
        // it in: top 100 and bottom 116 put lines on rows 100 and 116, and the thumb covers both.
        thumb = Edges(r.left + a, r.top, r.left + b, r.bottom + 1);
        zone->LayoutRect = Edges(r.left, r.top, r.right, r.bottom + 1);
    } else {
        dc.setPen(edge);
        LineUpTo(dc, r.left, r.top, r.left, r.bottom);
        LineUpTo(dc, r.right, r.top, r.right, r.bottom);
        // The same turned round: here the extra pixel is on the right.
        thumb = Edges(r.left, r.top + a, r.right + 1, r.top + b);
        zone->LayoutRect = Edges(r.left, r.top, r.right + 1, r.bottom);
    }
    OutlinedRect(dc, thumb, edge, track);
    zone->SetPartRect(kPartScrollBorder, 0, zone->LayoutRect);
    zone->SetPartRect(kPartScrollThumb, 3, thumb);
    // The grips are the outer three pixels of the thumb at each end, inside its rectangle.
    if (zone->ThumbGrips) {
        if (horizontal) {
            zone->SetPartRect(kPartScrollThumbBeginning, 4, Edges(thumb.left, thumb.top, thumb.left + 3, thumb.bottom));
            zone->SetPartRect(kPartScrollThumbEnd, 5, Edges(thumb.right - 3, thumb.top, thumb.right, thumb.bottom));
        } else {
            zone->SetPartRect(kPartScrollThumbBeginning, 4, Edges(thumb.left, thumb.top, thumb.right, thumb.top + 3));
            zone->SetPartRect(kPartScrollThumbEnd, 5, Edges(thumb.left, thumb.bottom - 3, thumb.right, thumb.bottom));
        }
    }

    // The part under the mouse.
    const COLORREF frame = zone->Colors[4] != kAutomaticColour ? zone->Colors[4] : ContrastGrayText(bg);
    for (const CElement& part : zone->Parts) {
        if (part.Index != zone->HotPart)
            continue;
        // With the mouse on part 0 it is the thumb that gets the frame, its fill unchanged; on the
        // thumb itself (3) the fill changes as well.
        if (part.Index == 0) {
            dc.fillRect(thumb.Pixels(), track);
            FrameRect(dc, thumb, frame);
        } else if (part.Index == 3) {
            dc.fillRect(thumb.Pixels(), ColorFromRef(ContrastShade64(bg)));
            FrameRect(dc, thumb, ContrastText(bg));
        } else {
            FrameRect(dc, part.Rect, frame);
        }
    }
    dc.restore();
}
