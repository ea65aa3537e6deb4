#include "controls/GridDrawing.h"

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
    auto dot = [&dots](int x, int y) {
        if (((x + y) & 1) == 0)
            dots << QPoint(x, y);
    };
    const int r = e.right - 1, b = e.bottom - 1;
    for (int x = e.left; x <= r; ++x) {
        dot(x, e.top);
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

QSize griddraw::TextExtent(const QPainter* dc, const QString& text)
{
    const QFontMetrics fm(dc->font(), dc->device());
    return QSize(fm.horizontalAdvance(text), fm.height());
}
