#include "controls/WindowPlacement.h"

#include "platform/Profile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtEndian>

namespace {

const QString WpEntry = QStringLiteral("WP");

void PutWord(QByteArray& out, int offset, int32_t value)
{
    qToLittleEndian<int32_t>(value, out.data() + offset);
}

int32_t Word(const QByteArray& in, int offset)
{
    return qFromLittleEndian<int32_t>(in.constData() + offset);
}

bool OnSomeScreen(const QRect& rect)
{
    const auto screens = QGuiApplication::screens();
    for (const QScreen* screen : screens)
        if (screen->geometry().intersects(rect))
            return true;
    return false;
}

} // namespace

QByteArray EncodeWindowPlacement(const WindowPlacement& p)
{
    QByteArray out(WindowPlacement::Size, '\0');
    PutWord(out, 0, WindowPlacement::Size);
    PutWord(out, 4, int32_t(p.flags));
    PutWord(out, 8, p.showCmd);
    PutWord(out, 12, p.minPosition.x());
    PutWord(out, 16, p.minPosition.y());
    PutWord(out, 20, p.maxPosition.x());
    PutWord(out, 24, p.maxPosition.y());
    // The rectangle's right and bottom edges lie outside it.
    PutWord(out, 28, p.normal.left());
    PutWord(out, 32, p.normal.top());
    PutWord(out, 36, p.normal.left() + p.normal.width());
    PutWord(out, 40, p.normal.top() + p.normal.height());
    return out;
}

bool DecodeWindowPlacement(const QByteArray& bytes, WindowPlacement& placement)
{
    if (bytes.size() != WindowPlacement::Size || Word(bytes, 0) != WindowPlacement::Size)
        return false;
    WindowPlacement p;
    p.flags = uint32_t(Word(bytes, 4));
    p.showCmd = Word(bytes, 8);
    p.minPosition = QPoint(Word(bytes, 12), Word(bytes, 16));
    p.maxPosition = QPoint(Word(bytes, 20), Word(bytes, 24));
    const int64_t left = Word(bytes, 28), top = Word(bytes, 32), right = Word(bytes, 36), bottom = Word(bytes, 40);
    // No window grows past the largest widget size: a rectangle beyond it
    // would be cut to a window that may no longer reach any screen.
    if (right <= left || bottom <= top || right - left > QWIDGETSIZE_MAX || bottom - top > QWIDGETSIZE_MAX)
        return false;
    p.normal = QRect(int(left), int(top), int(right - left), int(bottom - top));
    if (!OnSomeScreen(p.normal))
        return false;
    placement = p;
    return true;
}

WindowPlacement CurrentWindowPlacement(const QWidget* window)
{
    WindowPlacement p;
    if (!window)
        return p;
    p.normal = window->isMaximized() || window->isMinimized() ? window->normalGeometry() : window->geometry();
    if (p.normal.isEmpty())
        p.normal = window->geometry();
    p.showCmd = window->isMaximized()   ? WindowPlacement::ShowMaximized
                : window->isMinimized() ? WindowPlacement::ShowMinimized
                                        : WindowPlacement::ShowNormal;
    return p;
}

void SaveWindowPlacement(const QString& section, const QWidget* window)
{
    if (CProfile* profile = AppProfile(); profile && window)
        profile->WriteProfileBinary(section, WpEntry, EncodeWindowPlacement(CurrentWindowPlacement(window)));
}

bool RestoreWindowPlacement(const QString& section, QWidget* window)
{
    const CProfile* profile = AppProfile();
    QByteArray bytes;
    WindowPlacement p;
    if (!profile || !window || !profile->GetProfileBinary(section, WpEntry, bytes) || !DecodeWindowPlacement(bytes, p))
        return false;
    window->setGeometry(p.normal);
    return true;
}
