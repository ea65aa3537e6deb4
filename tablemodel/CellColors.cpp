/*
 * Works out text colours and tinted cell backgrounds from a background colour and one shared
 * system palette. An automatic background is first replaced by the palette's window colour. Most
 * of the contrast functions and some tints then reduce it to a brightness from 0 to 255 and split
 * at 128 into a light and a dark case; the other tints shift the channels one by one, so the
 * result still follows the background's own hue. Nothing is cached, so a new palette affects only
 * the calls made after it is set.
 */
#include "tablemodel/CellColors.h"

#include <algorithm>

namespace {

// GetSystemColours returns a reference to this very object, so a reference kept by a caller shows
// the new values after SetSystemColours.
SystemColours g_system;

int Clamp(int v)
{
    return std::clamp(v, 0, 255);
}

COLORREF Resolved(COLORREF c)
{
    // Only the exact automatic value is replaced; any other word passes through, and its top byte
    // is ignored when the channels are read.
    return c == kAutomaticColour ? g_system.window : c;
}

COLORREF Grey(int y)
{
    return RGB(Clamp(y), Clamp(y), Clamp(y));
}

bool IsLight(int y)
{
    return y >= 128;
}

} // namespace

const SystemColours& GetSystemColours()
{
    return g_system;
}

void SetSystemColours(const SystemColours& colours)
{
    g_system = colours;
}

int ColourBrightness(COLORREF colour)
{
    const COLORREF c = Resolved(colour);
    // The weights 1, 3 and 1 add up to 5, so white stays 255. Pure green gives 765 / 5 = 153 and
    // counts as light; pure red or blue gives 51 and counts as dark.
    return (GetRValue(c) + 3 * GetGValue(c) + GetBValue(c)) / 5;
}

bool IsDarkerThan(COLORREF colour, int threshold)
{
    return ColourBrightness(colour) < threshold;
}

COLORREF ContrastText(COLORREF background)
{
    return IsLight(ColourBrightness(background)) ? RGB(0, 0, 0) : RGB(255, 255, 255);
}

COLORREF ContrastGrayText(COLORREF background)
{
    const int y = ColourBrightness(background);
    // Black gives grey 144; from brightness 111 upwards the sum reaches the cap and the text is
    // white.
    return IsLight(y) ? RGB(0, 0, 0) : Grey(std::min(y + 144, 255));
}

COLORREF ContrastShade64(COLORREF background)
{
    const int y = ColourBrightness(background);
    // Both cases land between 64 and 191: 128 becomes 64 and 127 becomes 191.
    return Grey(IsLight(y) ? y - 64 : y + 64);
}

COLORREF ContrastShade32(COLORREF background)
{
    const int y = ColourBrightness(background);
    return Grey(IsLight(y) ? y - 32 : y + 32);
}

COLORREF ContrastRed(COLORREF background)
{
    const int y = ColourBrightness(background);
    return IsLight(y) ? RGB(255, 0, 0) : RGB(255, y / 2 + 64, y / 2 + 64);
}

COLORREF ContrastGreen(COLORREF background)
{
    return IsLight(ColourBrightness(background)) ? RGB(0, 96, 0) : RGB(0, 255, 0);
}

COLORREF ContrastBlue(COLORREF background)
{
    const int y = ColourBrightness(background);
    return IsLight(y) ? RGB(0, 0, 255) : RGB(y / 2 + 64, y / 2 + 64, 255);
}

COLORREF ContrastSlateBlue(COLORREF background)
{
    const int y = ColourBrightness(background);
    return IsLight(y) ? RGB(64, 64, 192) : RGB(Clamp(y + 64), Clamp(y + 64), Clamp(y + 128));
}

COLORREF ContrastTeal(COLORREF background)
{
    const int y = ColourBrightness(background);
    return IsLight(y) ? RGB(0, 160, 112) : RGB(y / 2 + 64, Clamp(y + 128), Clamp(y + 128));
}

COLORREF ContrastDarkTeal(COLORREF background)
{
    const int y = ColourBrightness(background);
    return IsLight(y) ? RGB(0, 92, 64) : RGB(y / 2 + 64, std::min(y + 160, 255), std::min(y + 160, 255));
}

COLORREF ContrastOrange(COLORREF background)
{
    return IsLight(ColourBrightness(background)) ? RGB(255, 128, 0) : RGB(192, 128, 0);
}

COLORREF ContrastRust(COLORREF background)
{
    return IsLight(ColourBrightness(background)) ? RGB(192, 64, 0) : RGB(255, 144, 0);
}

COLORREF ContrastBrown(COLORREF background)
{
    return IsLight(ColourBrightness(background)) ? RGB(128, 64, 0) : RGB(224, 128, 0);
}

COLORREF ContrastTan(COLORREF background)
{
    return IsLight(ColourBrightness(background)) ? RGB(224, 192, 128) : RGB(96, 64, 0);
}

COLORREF ContrastMagenta(COLORREF background)
{
    return IsLight(ColourBrightness(background)) ? RGB(255, 0, 255) : RGB(192, 96, 192);
}

COLORREF ContrastBlackWhite(COLORREF colour)
{
    // Reads the channels directly, without Resolved, and one strong channel is enough for black
    // text: pure red gets black, while blue alone must reach 192.
    if (GetRValue(colour) >= 144 || GetGValue(colour) >= 144 || GetBValue(colour) >= 192)
        return RGB(0, 0, 0);
    return RGB(255, 255, 255);
}

COLORREF TintRed32(COLORREF background)
{
    const int y = ColourBrightness(background);
    // Needs no clamp: a light brightness is at least 128 and a dark one at most 127, so the
    // results stay within 96 to 255. RGB masks each channel, so a larger step could wrap round.
    return IsLight(y) ? RGB(y, y - 32, y - 32) : RGB(y + 32, y, y);
}

COLORREF TintGreen32(COLORREF background)
{
    const int y = ColourBrightness(background);
    return IsLight(y) ? RGB(y - 32, y, y - 32) : RGB(y, y + 32, y);
}

COLORREF TintYellow64(COLORREF background)
{
    const int y = ColourBrightness(background);
    return IsLight(y) ? RGB(y, y, y - 64) : RGB(y + 64, y + 64, y + 32);
}

COLORREF TintOrange(COLORREF background)
{
    const int y = ColourBrightness(background);
    return IsLight(y) ? RGB(y, y - 32, y - 64) : RGB(y + 64, y + 48, y + 32);
}

COLORREF TintBlue(COLORREF background)
{
    const COLORREF c = Resolved(background);
    const int r = GetRValue(c);
    const int g = GetGValue(c);
    const int b = GetBValue(c);
    // Weighted towards green: a selection must show on every background.
    const int d = (r + 8 * g + b) / 10;
    if (d < 32)
        return RGB(Clamp(r + 32), Clamp(g + 48), Clamp(b + 80));
    // One channel may be high although the weighted sum is low, hence the clamps: pure blue has d
    // = 25, and its 255 + 80 is held at 255.
    if (d < 128)
        return RGB(Clamp(r + 16), Clamp(g + 32), Clamp(b + 64));
    return RGB(Clamp(r - 32), Clamp(g - 16), b);
}

COLORREF TintCyan(COLORREF background)
{
    const COLORREF c = Resolved(background);
    const int r = GetRValue(c);
    const int g = GetGValue(c);
    const int b = GetBValue(c);
    if (IsLight(ColourBrightness(c)))
        return RGB(std::max(r - 64, 0), g, b);
    return RGB(r, std::min(g + 32, 255), std::min(b + 32, 255));
}

COLORREF TintMagenta(COLORREF background)
{
    const COLORREF c = Resolved(background);
    const int r = GetRValue(c);
    const int g = GetGValue(c);
    const int b = GetBValue(c);
    if (IsLight(ColourBrightness(c)))
        return RGB(r, std::max(g - 64, 0), b);
    return RGB(std::min(r + 32, 255), g, std::min(b + 32, 255));
}

COLORREF LightenOnDark(COLORREF text, COLORREF background)
{
    const COLORREF bg = Resolved(background);
    // Uses its own weights and limit, not ColourBrightness: a grey of 140 is light for
    // ContrastText but still dark here.
    if ((GetRValue(bg) + 2 * GetGValue(bg) + GetBValue(bg)) / 4 >= 144)
        return text;
    return RGB(std::min(GetRValue(text) + 144, 255), std::min(GetGValue(text) + 144, 255),
               std::min(GetBValue(text) + 144, 255));
}

COLORREF OfferMarkColour(bool highlighted)
{
    return highlighted ? RGB(128, 0, 128) : RGB(128, 0, 0);
}

COLORREF BidMarkColour(bool highlighted)
{
    return highlighted ? RGB(0, 128, 128) : RGB(0, 128, 0);
}
