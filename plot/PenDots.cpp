#include "plot/PenDots.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace {

// Below this many dots stroking each costs less than making the stamp.
constexpr int kStampFrom = 16;

bool IsWhole(qreal v)
{
    return std::floor(v) == v && std::fabs(v) < 1e9;
}

// Whether a copy of a dot stroked elsewhere has the pixels of the dot: an
// aliased solid fill in an opaque colour on a raster device, moved by whole
// pixels and nothing else, is the same set of pixels wherever it lands.
bool StampIsExact(const QPainter* dc)
{
    const QPaintEngine* engine = dc->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return false;
    if (dc->testRenderHint(QPainter::Antialiasing) || dc->compositionMode() != QPainter::CompositionMode_SourceOver
        || dc->opacity() != 1.0)
        return false;
    const QPen& pen = dc->pen();
    if (pen.style() != Qt::SolidLine || pen.isCosmetic() || !(pen.widthF() > 1) || pen.widthF() > 64
        || pen.brush().style() != Qt::SolidPattern || pen.color().alpha() != 255)
        return false;
    const QTransform t = dc->deviceTransform();
    return t.type() <= QTransform::TxTranslate && IsWhole(t.dx()) && IsWhole(t.dy());
}

} // namespace

void DrawPenDots(QPainter* dc, const QPoint* points, int count)
{
    if (count <= 0 || dc->pen().style() == Qt::NoPen)
        return;
    if (count < kStampFrom || !StampIsExact(dc)) {
        for (int i = 0; i < count; ++i)
            dc->drawLine(points[i].x(), points[i].y(), points[i].x() + 1, points[i].y());
        return;
    }
    // The dot at (o, o) of a square that holds it with a margin on every side.
    const int o = int(std::ceil(dc->pen().widthF())) + 2;
    QImage stamp(2 * o + 2, 2 * o + 2, QImage::Format_ARGB32_Premultiplied);
    stamp.fill(Qt::transparent);
    {
        QPainter p(&stamp);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(dc->pen());
        p.drawLine(o, o, o + 1, o);
    }
    for (int i = 0; i < count; ++i)
        dc->drawImage(points[i].x() - o, points[i].y() - o, stamp);
}
