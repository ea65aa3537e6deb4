#pragma once
// The "WP" value that dialogs and frames keep in their profile sections: a
// 44-byte window placement (length, flags, show command, minimised and
// maximised positions, normal rectangle; 32-bit little-endian words), the
// layout the profiles always held. One helper for every window that keeps
// one, so that all of them treat a damaged value alike.
#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>

class QWidget;

struct WindowPlacement {
    static constexpr int Size = 44;
    enum ShowCommand : int { Hide = 0, ShowNormal = 1, ShowMinimized = 2, ShowMaximized = 3 };

    uint32_t flags = 0;
    int showCmd = ShowNormal;
    QPoint minPosition{-1, -1};
    QPoint maxPosition{-1, -1};
    QRect normal;   // the window's rectangle when neither minimised nor maximised
};

QByteArray EncodeWindowPlacement(const WindowPlacement& placement);
// False unless the bytes are exactly one placement whose length word is 44
// and whose normal rectangle is not empty, no larger than a window can be,
// and lies at least partly on a screen (a value from another monitor layout
// would put the window out of reach).
bool DecodeWindowPlacement(const QByteArray& bytes, WindowPlacement& placement);

// The rectangle moved inside the area, its size kept where the area holds
// it and cut to the area's where not: a window placed there shows its title
// bar and all its edges.
QRect FitInside(const QRect& rect, const QRect& area);

// The placement of a top-level window as it stands now.
WindowPlacement CurrentWindowPlacement(const QWidget* window);
// Writes "WP" of the window into the profile section.
void SaveWindowPlacement(const QString& section, const QWidget* window);
// Reads "WP" from the section and moves the window to its normal rectangle,
// without showing it. False (window untouched) when the value is missing or
// is not a usable placement.
bool RestoreWindowPlacement(const QString& section, QWidget* window);
