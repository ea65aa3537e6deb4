#pragma once
// Drawing helpers of the grid control and its cells. Rectangles here carry
// the numbers the grid's layout works with: right and bottom are the first
// pixel outside (a cell rectangle of the grid, whose right and bottom are its
// last pixel, is therefore drawn "widened by one" by passing it as is).
#include "controls/ColorRef.h"
#include "controls/GridTypes.h"
#include "platform/Edges.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QRect>
#include <QSize>

namespace griddraw {

// The edges as numbers, right and bottom exclusive.
using ::Edges;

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

// --- The device primitives the plots draw with, so that their pixels come
// out as the window system's own calls put them: nothing antialiased, thin
// pens one device pixel wide, lines and polylines without their end pixel.

// Pen styles as settings store them.
enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5, PS_INSIDEFRAME = 6 };

// The pen of a style, width and colour: up to one pixel wide a one-pixel
// cosmetic pen with the style's dashes (in opaque mode the gaps take the
// background colour); wider, a solid pen with round ends (dashes exist only
// for thin pens); PS_NULL draws nothing; an unknown style is solid.
QPen GdiPen(int style, int width, const QColor& color);

inline void Polyline(QPainter* dc, const QPoint* points, int count)
{
    if (count >= 2)
        dc->drawPolyline(points, count);
}

// Outline with the pen, inside with the brush, overlaps filled (winding).
inline void Polygon(QPainter* dc, const QPoint* points, int count)
{
    if (count >= 2)
        dc->drawPolygon(points, count, Qt::WindingFill);
}

// The ellipse inscribed in `e`, outlined with the pen and filled with the brush.
inline void Ellipse(QPainter* dc, const Edges& e)
{
    if (!e.IsEmpty())
        dc->drawEllipse(QRect(e.left, e.top, e.Width() - 1, e.Height() - 1));
}

// Inverts every pixel of `e` (NOT destination); nothing on devices without
// raster operations (printers).
void InvertRect(QPainter* dc, const Edges& e);

// The dotted focus frame: every other pixel of the outermost ring of `e`
// inverted, so a second call takes it away again.
void DrawFocusRect(QPainter* dc, const Edges& e);

// The value axis's steps over a scale `height` pixels high showing `range`
// (max - min): the step between labels keeps 20 to 40 pixels (per 13
// pixels of font height), taken from 1, 2 and 5 times a power
// of ten. `minor` is a fifth of `major`. False when the scale has no size.
bool ValueAxisSteps(int height, double range, int fontHeight, double& minor, double& major);

// a * b / c on 64 bits, rounded half away from zero; -1 when c is 0 or the
// result does not fit.
int MulDiv(int a, int b, int c);

// Width of the text and height of a line in the painter's font, measured
// for its device.
QSize TextExtent(const QPainter* dc, const QString& text);

// Qt alignment and text flags of a cell format.
int QtTextFlags(unsigned format);

// Draws `text` into `e` as the format asks: alignment, single line or word
// wrap, end ellipsis, clipping (unless NOCLIP); a rotated font turns the text
// and its rectangle with it.
void DrawText(QPainter* dc, const Edges& e, const QString& text, unsigned format, int escapement = 0);

} // namespace griddraw
