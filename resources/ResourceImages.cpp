#include "resources/ResourceImages.h"

#include <QFile>
#include <QImage>
#include <QPoint>

namespace {

QString ImagePath(const char* kind, int id)
{
    return QStringLiteral(":/images/%1%2.png").arg(QLatin1String(kind)).arg(id);
}

QPixmap Load(const char* kind, int id)
{
    const QString path = ImagePath(kind, id);
    return QFile::exists(path) ? QPixmap(path) : QPixmap();
}

// Where each cursor points; a cursor not listed points at its centre.
QPoint HotSpot(int id, const QPixmap& picture)
{
    switch (id) {
    case 5020:                         // row divider
    case 5022: return QPoint(16, 16);  // column divider: the gap between the two bars
    case 205:
    case 5024:
    case 5025:                       // the row-drag cursors
    case 5028:                       // the history chart's pointers: over a series,
    case 5030:                       // the ordinary one,
    case 5047:                       // and dragging a series to move
    case 5048: return QPoint(1, 1);  // or to copy it: the arrow's tip
    case 5031:                       // the drawing tools: the middle of the cross
    case 5033:
    case 5035:
    case 5036:
    case 5037: return QPoint(11, 11);
    case 5032:                       // the copying moves: the middle of the arrows
    case 5034:
    case 5039:
    case 5041:
    case 5042: return QPoint(13, 13);
    case 5044:                       // the magnifier: the middle of the lens
    case 5045:
    case 5046: return QPoint(12, 12);
    default: return QPoint(picture.width() / 2, picture.height() / 2);
    }
}

} // namespace

QPixmap LoadResBitmap(int id)
{
    return Load("bitmap", id);
}

QPixmap LoadResIcon(int id)
{
    return Load("icon", id);
}

QList<QPixmap> LoadResImageStrip(int id, int imageWidth, QRgb transparent)
{
    QList<QPixmap> images;
    const QPixmap strip = LoadResBitmap(id);
    if (strip.isNull() || imageWidth <= 0)
        return images;
    QImage image = strip.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == (transparent & 0x00FFFFFF))
                line[x] = 0;
    }
    for (int x = 0; x + imageWidth <= image.width(); x += imageWidth)
        images.append(QPixmap::fromImage(image.copy(x, 0, imageWidth, image.height())));
    return images;
}

bool HasResCursor(int id)
{
    return QFile::exists(ImagePath("cursor", id));
}

QCursor LoadResCursor(int id, Qt::CursorShape fallback)
{
    const QPixmap picture = Load("cursor", id);
    if (picture.isNull())
        return QCursor(fallback);
    const QPoint hot = HotSpot(id, picture);
    return QCursor(picture, hot.x(), hot.y());
}
