/*
 * Keeps a window's rectangle in the profile. Saving takes the window's present placement, packs it
 * into words and writes the bytes; restoring reads and checks them, and only then touches the
 * window. The encoder and the decoder share one word order, so a change in one needs the same
 * change in the other.
 */
#include "controls/WindowPlacement.h"

#include "platform/Profile.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QIODevice>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <array>

namespace {

const QString WpEntry = QStringLiteral("WP");

bool OnSomeScreen(const QRect& rect)
{
    const auto screens = QGuiApplication::screens();
    for (const QScreen* screen : screens)
        if (screen->geometry().intersects(rect))
            return true;
    return false;
}

} // namespace

// Edges are stored as left plus width, since QRect::right() is one less: x 100 and width 300 store
// 400.
QByteArray EncodeWindowPlacement(const WindowPlacement& p)
{
    // The rectangle's right and bottom edges lie outside it.
    const std::array<int32_t, WindowPlacement::Size / 4> words = {
        WindowPlacement::Size, int32_t(p.flags), p.showCmd,
        p.minPosition.x(), p.minPosition.y(), p.maxPosition.x(), p.maxPosition.y(),
        p.normal.left(), p.normal.top(), p.normal.left() + p.normal.width(), p.normal.top() + p.normal.height(),
    };
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    // QDataStream is big-endian unless told otherwise.
    stream.setByteOrder(QDataStream::LittleEndian);
    for (const int32_t word : words)
        stream << qint32(word);
    return out;
}

bool DecodeWindowPlacement(const QByteArray& bytes, WindowPlacement& placement)
{
    // The words are read through a stream rather than from the bytes' own
    // memory: an optimiser that cannot see the size check before a raw read
    // takes the read for one past an empty array.
    if (bytes.size() != WindowPlacement::Size)
        return false;
    std::array<qint32, WindowPlacement::Size / 4> words{};
    QDataStream stream(bytes);
    stream.setByteOrder(QDataStream::LittleEndian);
    for (qint32& word : words)
        stream >> word;
    if (stream.status() != QDataStream::Ok || words[0] != WindowPlacement::Size)
        return false;
    WindowPlacement p;
    p.flags = uint32_t(words[1]);
    p.showCmd = words[2];
    p.minPosition = QPoint(words[3], words[4]);
    p.maxPosition = QPoint(words[5], words[6]);
    // Held in 64 bits because right minus left can overflow 32 bits when damaged bytes put the
    // edges far apart.
    const int64_t left = words[7], top = words[8], right = words[9], bottom = words[10];
    // No window grows past the largest widget size: a rectangle beyond it
    // would be cut to a window that may no longer reach any screen.
    if (right <= left || bottom <= top || right - left > QWIDGETSIZE_MAX || bottom - top > QWIDGETSIZE_MAX)
        return false;
    p.normal = QRect(int(left), int(top), int(right - left), int(bottom - top));
    if (!OnSomeScreen(p.normal))
        return false;
    // Assigned only here, so a refused value leaves the caller's placement as it was.
    placement = p;
    return true;
}

QRect FitInside(const QRect& rect, const QRect& area)
{
    if (area.isEmpty())
        return rect;
    // The size is cut first; otherwise the upper bound given to std::clamp could fall below the
    // lower one, which is undefined. In an area from 0 to 1280, a rectangle at 1200 and 300 wide
    // moves to 980.
    QRect fitted(rect.topLeft(), rect.size().boundedTo(area.size()));
    fitted.moveLeft(std::clamp(fitted.left(), area.left(), area.left() + area.width() - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), area.top(), area.top() + area.height() - fitted.height()));
    return fitted;
}

WindowPlacement CurrentWindowPlacement(const QWidget* window)
{
    WindowPlacement p;
    if (!window)
        return p;
    p.normal = window->isMaximized() || window->isMinimized() ? window->normalGeometry() : window->geometry();
    // normalGeometry() can be empty, and DecodeWindowPlacement would refuse an empty rectangle.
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
    // Both geometry() and setGeometry() leave out the window frame, so saving and restoring does
    // not shift the window by the frame's width.
    window->setGeometry(p.normal);
    return true;
}
