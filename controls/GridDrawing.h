#pragma once
// Drawing helpers of the grid control and its cells. Rectangles here carry
// the numbers the grid's layout works with: right and bottom are the first
// pixel outside (a cell rectangle of the grid, whose right and bottom are its
// last pixel, is therefore drawn "widened by one" by passing it as is).
#include "controls/ColorRef.h"
#include "controls/GridTypes.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QRect>

namespace griddraw {

// The edges as numbers, right and bottom exclusive.
struct Edges {
    int left = 0, top = 0, right = 0, bottom = 0;

    Edges() = default;
    Edges(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    // A grid rectangle (right and bottom its last pixel) taken by its numbers.
    static Edges Of(const QRect& r) { return {r.left(), r.top(), r.right(), r.bottom()}; }

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // The pixels covered, as Qt counts them.
    QRect Pixels() const { return QRect(left, top, right - left, bottom - top); }
    void Deflate(int dx, int dy)
    {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
    }
    void Offset(int dx, int dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
};

inline QColor SysColor(QPalette::ColorRole role)
{
    return QApplication::palette().color(QPalette::Active, role);
}

inline void Fill(QPainter* dc, const Edges& e, const QColor& color)
{
    if (!e.IsEmpty())
        dc->fillRect(e.Pixels(), color);
}

// A one-pixel frame on the outermost pixels of `e`.
inline void Frame(QPainter* dc, const Edges& e, const QColor& color)
{
    if (e.IsEmpty())
        return;
    dc->save();
    dc->setPen(QPen(color, 0));
    dc->setBrush(Qt::NoBrush);
    dc->drawRect(QRect(e.left, e.top, e.Width() - 1, e.Height() - 1));
    dc->restore();
}

inline void Line(QPainter* dc, int x1, int y1, int x2, int y2)
{
    dc->drawLine(x1, y1, x2, y2);
}

// Qt alignment and text flags of a cell format.
int QtTextFlags(unsigned format);

// Draws `text` into `e` as the format asks: alignment, single line or word
// wrap, end ellipsis, clipping (unless NOCLIP); a rotated font turns the text
// and its rectangle with it.
void DrawText(QPainter* dc, const Edges& e, const QString& text, unsigned format, int escapement = 0);

} // namespace griddraw
