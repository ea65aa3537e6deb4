#pragma once
// Colours of table cells, and the contrast and tint functions that choose a
// foreground or a tinted background to suit a background that may be light
// or dark. Charts, the field chooser and the event viewer use the same
// functions, so they are free functions of their own.
//
// Colours are 0x00BBGGRR words; 0xFF000000 means "automatic": where a
// function takes a background that may be automatic, the system window colour
// stands for it. The system colours come from a palette the application
// fills from its own (tests set theirs); no Qt GUI type is needed here.
#include <cstdint>

using COLORREF = uint32_t;

inline constexpr COLORREF kAutomaticColour = 0xFF000000u;

constexpr COLORREF RGB(int r, int g, int b)
{
    return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}
constexpr int GetRValue(COLORREF c) { return int(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return int((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return int((c >> 16) & 0xFF); }

// The system colours the cell colours fall back on.
struct SystemColours {
    COLORREF window = RGB(255, 255, 255);
    COLORREF windowText = RGB(0, 0, 0);
    COLORREF grayText = RGB(109, 109, 109);
    COLORREF buttonText = RGB(0, 0, 0);
    COLORREF buttonFace = RGB(240, 240, 240);
    COLORREF light3D = RGB(227, 227, 227);   // the lit edge of raised parts
    COLORREF shadow3D = RGB(160, 160, 160);  // the shaded edge of raised parts
    COLORREF scrollBar = RGB(200, 200, 200); // the track of scroll bars
};
// The palette in force (the defaults above until the application sets one).
const SystemColours& GetSystemColours();
void SetSystemColours(const SystemColours& colours);

// A cell's colours, in and out.
struct CELLCOLOR {
    COLORREF text = kAutomaticColour;
    COLORREF background = kAutomaticColour;
};

// Brightness (R + 3G + B) / 5 of a colour, the automatic one read as the
// system window colour.
int ColourBrightness(COLORREF colour);
// The brightness is below the threshold.
bool IsDarkerThan(COLORREF colour, int threshold);

// Foregrounds for a background.
COLORREF ContrastText(COLORREF background);
COLORREF ContrastGrayText(COLORREF background);
COLORREF ContrastShade64(COLORREF background);
COLORREF ContrastShade32(COLORREF background);
COLORREF ContrastRed(COLORREF background);
COLORREF ContrastGreen(COLORREF background);
COLORREF ContrastBlue(COLORREF background);
COLORREF ContrastSlateBlue(COLORREF background);
COLORREF ContrastTeal(COLORREF background);
COLORREF ContrastDarkTeal(COLORREF background);
COLORREF ContrastOrange(COLORREF background);
COLORREF ContrastRust(COLORREF background);
COLORREF ContrastBrown(COLORREF background);
COLORREF ContrastTan(COLORREF background);
COLORREF ContrastMagenta(COLORREF background);
// Black or white text for a given (never automatic) colour.
COLORREF ContrastBlackWhite(COLORREF colour);

// Tinted backgrounds.
COLORREF TintRed32(COLORREF background);
COLORREF TintGreen32(COLORREF background);
COLORREF TintYellow64(COLORREF background);
COLORREF TintOrange(COLORREF background);
COLORREF TintBlue(COLORREF background);
COLORREF TintCyan(COLORREF background);
COLORREF TintMagenta(COLORREF background);

// A text colour made lighter when the background is dark.
COLORREF LightenOnDark(COLORREF text, COLORREF background);
// Backgrounds of the best offer and the best bid of an order book.
COLORREF OfferMarkColour(bool highlighted);
COLORREF BidMarkColour(bool highlighted);
