#include "resources/ResourceImages.h"

#include <QFile>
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
    case 5022: return QPoint(16, 16);  // column divider: the gap between the two bars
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
