/*
 * Turns a page's colour settings into the colours, pens and brushes its charts paint with. The
 * page functions first resolve the automatic colour, then reduce it to one brightness level and
 * build the result from that level alone, so the original hue is lost. Nothing is stored here.
 */
#include "charts/ChartColors.h"

#include "charts/ChartPage.h"
#include "controls/ColorRef.h"

#include <algorithm>

namespace {

int Clamp255(int value)
{
    return std::clamp(value, 0, 255);
}

COLORREF Grey(int level)
{
    return RGB(level, level, level);
}

} // namespace

COLORREF ChartPageBackground(const CChartPage* page)
{
    const COLORREF background = page ? page->m_crBackground : kAutomaticColour;
    return background == kAutomaticColour ? GetSystemColours().window : background;
}

COLORREF ChartResolveColour(const CChartPage* page, COLORREF colour)
{
    return colour == kAutomaticColour ? ChartPageBackground(page) : colour;
}

// Only the background is resolved. An automatic `colour` would be read by its zero channels, as
// black, so callers resolve it first.
COLORREF ChartBlendColor(COLORREF background, COLORREF colour, int contrast, int saturation)
{
    if (background == kAutomaticColour)
        background = GetSystemColours().window;
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    // Green weighs most: pure red gives 2 * 255 / 7 = 72, pure green 145.
    const int grey = (2 * r + 4 * g + b) / 7;
    const int s = std::clamp(saturation, 0, 100);
    const int t = std::clamp(100 - contrast, 0, 100);
    // Integer steps that drop their fraction toward zero, channel by channel.
    auto blend = [&](int channel, int backgroundChannel) {
        const int saturated = grey + (channel - grey) * s / 100;
        // Saturation comes first, then the fade. Channel 200 with grey 100 at saturation 50 gives
        // 150; over a background of 255 at contrast 80, t is 20 and the result 150 + 105 * 20 /
        // 100 = 171.
        return Clamp255(saturated + (backgroundChannel - saturated) * t / 100);
    };
    return RGB(blend(r, GetRValue(background)), blend(g, GetGValue(background)), blend(b, GetBValue(background)));
}

COLORREF ChartContrastColor(const CChartPage* page, COLORREF colour)
{
    const int level = ColourBrightness(ChartResolveColour(page, colour));
    // Level 50 gives grey 194; from level 111 on the sum is capped at 255.
    return level >= 128 ? RGB(0, 0, 0) : Grey(std::min(255, level + 144));
}

COLORREF ChartShadeColor(const CChartPage* page, COLORREF colour)
{
    const int level = ColourBrightness(ChartResolveColour(page, colour));
    return level < 128 ? Grey(std::min(255, level + 64)) : Grey(std::max(0, level - 64));
}

COLORREF ChartHighlightColor(const CChartPage* page, COLORREF colour)
{
    const COLORREF c = ChartResolveColour(page, colour);
    const int level = (GetRValue(c) + 8 * GetGValue(c) + GetBValue(c)) / 10;
    if (level < 32)
        return RGB(std::min(255, level + 46), std::min(255, level + 69), std::min(255, level + 115));
    if (level < 128)
        return RGB(std::min(255, level + 23), std::min(255, level + 46), std::min(255, level + 92));
    // Blue stays the strongest channel in all three bands: level 20 gives (66, 89, 135), level 200
    // gives (154, 177, 200).
    return RGB(std::max(0, level - 46), std::max(0, level - 23), level);
}

QPen ChartPen(COLORREF colour, int width, Qt::PenStyle style)
{
    QPen pen(ColorFromRef(colour));
    pen.setStyle(style);
    // Qt draws width 0 as a cosmetic pen, one pixel at any scale.
    pen.setWidth(std::max(0, width));
    return pen;
}

QBrush ChartBrush(COLORREF colour)
{
    return QBrush(ColorFromRef(colour));
}
