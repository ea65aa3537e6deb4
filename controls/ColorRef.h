#pragma once
// Colours as the controls store and exchange them: 32-bit 0x00BBGGRR words,
// with two reserved values (automatic, none), so that settings and owners
// keep the numbers they always had.
#include <QColor>
#include <cstdint>

using ColorRef = uint32_t;

constexpr ColorRef ColorAutomatic = 0xFF000000u;  // "use the control's own colour"
constexpr ColorRef ColorNone = 0xFFFFFFFFu;        // -1: no colour at all

constexpr ColorRef RgbRef(int r, int g, int b)
{
    return ColorRef(r & 0xFF) | (ColorRef(g & 0xFF) << 8) | (ColorRef(b & 0xFF) << 16);
}
constexpr int RefRed(ColorRef c) { return int(c & 0xFF); }
constexpr int RefGreen(ColorRef c) { return int((c >> 8) & 0xFF); }
constexpr int RefBlue(ColorRef c) { return int((c >> 16) & 0xFF); }

inline QColor ColorFromRef(ColorRef c)
{
    return QColor(RefRed(c), RefGreen(c), RefBlue(c));
}
inline ColorRef RefFromColor(const QColor& c)
{
    return RgbRef(c.red(), c.green(), c.blue());
}
