/*
 * Supplies stateless drawing helpers for a grid: pens built from GDI style codes, rectangles and
 * focus rings painted by inverting pixels, axis step selection, rounded integer scaling and text
 * measurement. The two inverting routines share a check on the paint engine and draw nothing where
 * it lacks raster operations. Both restore the painter's state, and repeating either call with the
 * same edges undoes it.
 */
#include "controls/GridDrawing.h"

#include <cmath>

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPolygon>

#include <climits>
#include <cstdint>
#include <cstdlib>

QPen griddraw::GdiPen(int style, int width, const QColor& color)
{
    if (style == PS_NULL)
        return QPen(Qt::NoPen);
    if (width > 1) {
        // Patterns are for thin pens only; a wide patterned pen is solid.
        return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    }
    // Width 0 and the cosmetic flag keep the line one pixel wide under any painter transform. Flat
    // caps stop dashes from growing into their gaps. An unlisted style stays solid.
    QPen pen(color, 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setCosmetic(true);
    // Dash and gap lengths of the thin patterned pens, in pixels.
    switch (style) {
    case PS_DASH: pen.setDashPattern({18, 6}); break;
    case PS_DOT: pen.setDashPattern({3, 3}); break;
    case PS_DASHDOT: pen.setDashPattern({9, 6, 3, 6}); break;
    case PS_DASHDOTDOT: pen.setDashPattern({9, 3, 3, 3, 3, 3}); break;
    default: break;
    }
    return pen;
}

namespace {

bool HasRasterOps(const QPainter* dc)
{
    const QPaintEngine* engine = dc->paintEngine();
    return engine && engine->hasFeature(QPaintEngine::RasterOpModes);
}

} // namespace

void griddraw::InvertRect(QPainter* dc, const Edges& e)
{
    if (e.IsEmpty() || !HasRasterOps(dc))
        return;
    dc->save();
    dc->setCompositionMode(QPainter::RasterOp_NotDestination);
    dc->fillRect(e.Pixels(), Qt::black);
    dc->restore();
}

void griddraw::DrawFocusRect(QPainter* dc, const Edges& e)
{
    if (e.IsEmpty() || !HasRasterOps(dc))
        return;
    // The pixels of the ring whose coordinates add up to an even number.
    QPolygon dots;
    // Parity uses absolute coordinates, so a second call picks the same pixels and erases the
    // ring.
    auto dot = [&dots](int x, int y) {
        if (((x + y) & 1) == 0)
            dots << QPoint(x, y);
    };
    const int r = e.right - 1, b = e.bottom - 1;
    for (int x = e.left; x <= r; ++x) {
        dot(x, e.top);
        // A ring one pixel high or wide must add each point once, since a pixel inverted twice
        // would vanish.
        if (b != e.top)
            dot(x, b);
    }
    for (int y = e.top + 1; y < b; ++y) {
        dot(e.left, y);
        if (r != e.left)
            dot(r, y);
    }
    dc->save();
    dc->setCompositionMode(QPainter::RasterOp_NotDestination);
    QPen pen(Qt::black, 0);
    pen.setCosmetic(true);
    dc->setPen(pen);
    dc->drawPoints(dots);
    dc->restore();
}

bool griddraw::ValueAxisSteps(int height, double range, int fontHeight, double& minor, double& major)
{
    const int H = height;
    const double vpp = range / H;
    if (!(vpp > 0))
        return false;
    // Starts from a power of ten, then walks the 1-2-5 series until the major step has a suitable
    // pixel height. With height 400, range 100 and fontHeight 13, f is 1 and spans 4 pixels; 2
    // gives 8 and 5 gives 20, so major is 5 and minor 1.
    double f = std::pow(10.0, std::trunc(std::log10(vpp * 10)));
    const int s = fontHeight / 13;
    double step = f;
    const double p = H * f / range / s;
    // Each pass ends when its factor no longer moves (a scale of no size).
    if (p < 20) {
        for (int n = 0; n < 1000; ++n) {
            if (n % 3 == 0) {
                step = 2 * f;
            } else if (n % 3 == 1) {
                step = 5 * f;
            } else {
                f *= 10;
                step = f;
            }
            if (H * step / range / s >= 20 || !std::isfinite(step))
                break;
        }
    } else if (p >= 40) {
        // Shrinks through f/2, f/5 and f/10, stopping at the first step under 40 pixels.
        for (int n = 0; n < 1000; ++n) {
            if (n % 3 == 0) {
                step = f / 2;
            } else if (n % 3 == 1) {
                step = f / 5;
            } else {
                f /= 10;
                step = f;
            }
            if (H * step / range < 40 || step == 0)
                break;
        }
    }
    minor = step / 5;
    major = 5 * minor;
    return minor > 0 && std::isfinite(major);
}

// Computes a * b / c in 64 bits, rounding to nearest: -7 * 1 / 2 gives -4. A zero divisor or
// overflow returns -1, which can also be a genuine result.
int griddraw::MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const int64_t product = int64_t(a) * int64_t(b);
    const int64_t half = std::llabs(int64_t(c)) / 2;
    // Half away from zero on the magnitude, then the sign of the quotient.
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = (std::llabs(product) + half) / std::llabs(int64_t(c));
    const int64_t result = negative ? -magnitude : magnitude;
    if (result > INT_MAX || result < INT_MIN)
        return -1;
    return int(result);
}

// Height comes from the font alone, so empty text still has a full line's height.
QSize griddraw::TextExtent(const QPainter* dc, const QString& text)
{
    const QFontMetrics fm(dc->font(), dc->device());
    return QSize(fm.horizontalAdvance(text), fm.height());
}
