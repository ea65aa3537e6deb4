// The built-in indicator tables: names and looks (46 rows) and default
// parameters (46 rows in the same order and with the same ids).
#include "charts/IndicatorTables.h"

namespace {

// Supplies fixed indicator data to both numberings. The line and level arrays come first, because
// rows of kPrefs point into them; kDefaults then gives the starting parameters for the same rows,
// and kKindIds ties each computation kind to its table id. Callers reach the tables through two
// accessors that hand out the first row, and convert between id and kind with two lookups that
// both read kKindIds. Nothing here changes at run time. kAuto marks a line's up, down and empty
// colours as automatic.
constexpr COLORREF kAuto = kAutomaticColour;

// Each level array is paired with a LevelCount typed by hand in kPrefs, so adding or removing a
// level means changing both. The same values appear as Level1 to Level3 in kDefaults and have to
// be kept in step there too.
const INDLEVEL kLevelsAD[1] = {
    {0.0, 0x00FF0000, 2, 1},
};
// Both lines share one colour, so the pen style alone tells them apart: Up is solid (0) and Down
// is dotted (2).
const INDLINE kLinesAROON[2] = {
    {"Up", 0x000000FF, kAuto, kAuto, kAuto, 0, 1, 0},
    {"Down", 0x000000FF, kAuto, kAuto, kAuto, 2, 1, 0},
};
const INDLEVEL kLevelsAROON[2] = {
    {30.0, 0x00FF0000, 2, 1},
    {70.0, 0x00FF0000, 2, 1},
};
// The order is middle, upper, lower, as in kLinesKC. The bands share the middle line's colour and
// differ from it by the dotted style.
const INDLINE kLinesBB[3] = {
    {"Middle", 0x00800080, kAuto, kAuto, kAuto, 0, 1, 0},
    {"Upper", 0x00800080, kAuto, kAuto, kAuto, 2, 1, 0},
    {"Lower", 0x00800080, kAuto, kAuto, kAuto, 2, 1, 0},
};
const INDLEVEL kLevelsCAD[1] = {
    {0.0, 0x00FF0000, 2, 1},
};
const INDLEVEL kLevelsCCI[1] = {
    {0.0, 0x00FF0000, 2, 1},
};
// Three levels fill all the level fields an INDPARAMS record has; a fourth could be listed here
// but would have no counterpart in kDefaults.
const INDLEVEL kLevelsCMO[3] = {
    {-50.0, 0x00FF0000, 2, 1},
    {0.0, 0x00FF0000, 2, 1},
    {50.0, 0x00FF0000, 2, 1},
};
const INDLEVEL kLevelsEFI[1] = {
    {0.0, 0x00FF0000, 2, 1},
};
const INDLEVEL kLevelsFO[1] = {
    {0.0, 0x00FF0000, 2, 1},
};
const INDLEVEL kLevelsIFT[2] = {
    {-0.5, 0x00FF0000, 2, 1},
    {0.5, 0x00FF0000, 2, 1},
};
// Five lines is the most an indicator type may have, and this is the one array here that reaches
// it.
const INDLINE kLinesIKH[5] = {
    {"Standard", 0x000000FF, kAuto, kAuto, kAuto, 0, 1, 0},
    {"Turning", 0x00000000, kAuto, kAuto, kAuto, 0, 1, 0},
    {"Delayed", 0x00FF0000, kAuto, kAuto, kAuto, 0, 1, 0},
    {"Span A", 0x00008080, kAuto, kAuto, kAuto, 2, 1, 0},
    {"Span B", 0x00FF00FF, kAuto, kAuto, kAuto, 2, 1, 0},
};
const INDLINE kLinesKC[3] = {
    {"Middle", 0x00008080, kAuto, kAuto, kAuto, 0, 1, 0},
    {"Upper", 0x00008080, kAuto, kAuto, kAuto, 2, 1, 0},
    {"Lower", 0x00008080, kAuto, kAuto, kAuto, 2, 1, 0},
};
const INDLEVEL kLevelsLRS[1] = {
    {0.0, 0x00FF0000, 2, 1},
};
const INDLINE kLinesMACD[2] = {
    {"", 0x000000FF, kAuto, kAuto, kAuto, 0, 1, 0},
    {"Signal", 0x000000FF, kAuto, kAuto, kAuto, 2, 1, 0},
};
const INDLEVEL kLevelsMACD[1] = {
    {0.0, 0x00FF0000, 2, 1},
};
const INDLEVEL kLevelsMFI[2] = {
    {20.0, 0x00FF0000, 2, 1},
    {80.0, 0x00FF0000, 2, 1},
};
// The guide sits at 100 rather than at 0 as for ROC; Level1 of the MOM row in kDefaults carries
// the same 100.
const INDLEVEL kLevelsMOM[1] = {
    {100.0, 0x00FF0000, 2, 1},
};
// The two lines look exactly alike, so only their names and their order in the array distinguish
// them.
const INDLINE kLinesPC[2] = {
    {"Upper", 0x00808080, kAuto, kAuto, kAuto, 0, 1, 0},
    {"Lower", 0x00808080, kAuto, kAuto, kAuto, 0, 1, 0},
};
// Here both lines are dotted and the colour separates them, the reverse of the AROON pair.
const INDLINE kLinesVPI[2] = {
    {"Upper", 0x000000FF, kAuto, kAuto, kAuto, 2, 1, 0},
    {"Lower", 0x0000C000, kAuto, kAuto, kAuto, 2, 1, 0},
};
const INDLEVEL kLevelsPO[1] = {
    {0.0, 0x00FF0000, 2, 1},
};
// One of three line arrays with a BarStyle other than 0: 3 here, 1 for SAR and 4 for V. The field
// is read by the history chart.
const INDLINE kLinesPrice[1] = {
    {"", 0x00FF0000, kAuto, kAuto, kAuto, 0, 1, 3},
};
const INDLEVEL kLevelsQSTK[1] = {
    {0.0, 0x00FF0000, 2, 1},
};
const INDLEVEL kLevelsROC[1] = {
    {0.0, 0x00FF0000, 2, 1},
};
const INDLEVEL kLevelsRSI[2] = {
    {30.0, 0x00FF0000, 2, 1},
    {70.0, 0x00FF0000, 2, 1},
};
// The only line wider than one pixel: it is 3 wide, with the dotted pen style.
const INDLINE kLinesSAR[1] = {
    {"", 0x000000FF, kAuto, kAuto, kAuto, 2, 3, 1},
};
const INDLINE kLinesSMI[2] = {
    {"", 0x000000FF, kAuto, kAuto, kAuto, 0, 1, 0},
    {"Signal", 0x00000000, kAuto, kAuto, kAuto, 2, 1, 0},
};
const INDLEVEL kLevelsSMI[2] = {
    {-40.0, 0x00FF0000, 2, 1},
    {40.0, 0x00FF0000, 2, 1},
};
const INDLINE kLinesSTOCH[2] = {
    {"", 0x000000FF, kAuto, kAuto, kAuto, 0, 1, 0},
    {"Signal", 0x000000FF, kAuto, kAuto, kAuto, 2, 1, 0},
};
const INDLEVEL kLevelsSTOCH[2] = {
    {20.0, 0x00FF0000, 2, 1},
    {80.0, 0x00FF0000, 2, 1},
};
const INDLEVEL kLevelsTRIX[1] = {
    {0.0, 0x00FF0000, 2, 1},
};
const INDLEVEL kLevelsUO[1] = {
    {50.0, 0x00FF0000, 2, 1},
};
const INDLEVEL kLevelsVOL[1] = {
    {0.0, 0x00FF0000, 2, 1},
};
const INDLINE kLinesV[1] = {
    {"", 0x00FF0000, kAuto, kAuto, kAuto, 0, 1, 4},
};
const INDLEVEL kLevelsWAD[1] = {
    {0.0, 0x00FF0000, 2, 1},
};
// Listed from -20 down to -80, unlike the other pairs, which ascend. Level1 and Level2 of the W%R
// row in kDefaults follow the same order.
const INDLEVEL kLevelsWPctR[2] = {
    {-20.0, 0x00FF0000, 2, 1},
    {-80.0, 0x00FF0000, 2, 1},
};

// Fields are given by position, so inserting or moving a member of INDPREF shifts the values in
// every row. LineCount and LevelCount must equal the lengths of the arrays beside them. Rows are
// not sorted by id, nor strictly by name (VPI stands between PC and PDI), so a search has to
// compare ids. Defaults is null throughout, which sends readers to kDefaults. For V, AutoMin 0
// with FixedMin 0 holds the axis bottom at zero while the top follows the data; for RSI, -1 leaves
// the choice to the pane, with -5 to 105 as the fixed bounds.
const INDPREF kPrefs[kIndicatorTableRows] = {
    {6, 0, nullptr, 1, nullptr, -6, -1, 1, kLevelsAD, 1, 1, 0.0f, 0.0f, u"AD", u"Accumulation/Distribution"},
    {16, 0, nullptr, 1, nullptr, -5, -1, 0, nullptr, 1, 1, 0.0f, 0.0f, u"ADX", u"Directional Movement ADX"},
    {17, 0, nullptr, 1, nullptr, -5, -1, 0, nullptr, 1, 1, 0.0f, 0.0f, u"ADXR", u"Directional Movement ADXR"},
    {33, 1, nullptr, 1, nullptr, -5, -1, 0, nullptr, 1, 1, 0.0f, 0.0f, u"AMA", u"Adaptive Moving Average"},
    {29, 0, kLinesAROON, 2, nullptr, -5, -1, 2, kLevelsAROON, -1, -1, -5.0f, 105.0f, u"AROON", u"Aroon"},
    {24, 0, nullptr, 1, nullptr, -5, -1, 0, nullptr, 1, 1, 0.0f, 0.0f, u"ATR", u"Average True Range"},
    {21, 1, kLinesBB, 3, nullptr, -5, -1, 0, nullptr, 1, 1, 0.0f, 0.0f, u"BB", u"Bollinger Bands"},
    {7, 0, nullptr, 1, nullptr, -6, 1, 1, kLevelsCAD, 1, 1, 0.0f, 0.0f, u"CAD", u"Chaikin A/D Oscillator"},
    {18, 0, nullptr, 1, nullptr, -5, -1, 1, kLevelsCCI, 1, 1, 0.0f, 0.0f, u"CCI", u"Commodity Channel Index"},
    {36, 0, nullptr, 1, nullptr, -5, -1, 3, kLevelsCMO, 1, 1, 0.0f, 0.0f, u"CMO", u"Chande Momentum Oscillator"},
    {15, 0, nullptr, 1, nullptr, -5, -1, 0, nullptr, 1, 1, 0.0f, 0.0f, u"DX", u"Directional Movement DX"},
    {38, 0, nullptr, 1, nullptr, -5, -2, 1, kLevelsEFI, 1, 1, 0.0f, 0.0f, u"EFI", u"Elder's Force Index"},
    {43, 0, nullptr, 1, nullptr, -5, -2, 0, nullptr, 1, 1, 0.0f, 0.0f, u"FISH", u"Fisher Transform"},
    {26, 0, nullptr, 1, nullptr, -5, -2, 1, kLevelsFO, 1, 1, 0.0f, 0.0f, u"FO", u"Forecast Oscillator"},
    {44, 0, nullptr, 1, nullptr, -5, -1, 2, kLevelsIFT, -1, -1, -5.0f, 105.0f, u"IFT", u"Inverse Fisher Transform RSI"},
    {91, 1, kLinesIKH, 5, nullptr, -5, -1, 0, nullptr, 1, 1, 0.0f, 0.0f, u"IKH", u"Ichimoku Kinko Hyo"},
    {39, 1, kLinesKC, 3, nullptr, -5, -1, 0, nullptr, 1, 1, 0.0f, 0.0f, u"KC", u"Keltner Channels"},
    {22, 1, nullptr, 1, nullptr, -5, -1, 0, nullptr, 1, 1, 0.0f, 0.0f, u"LRI", u"Linear Regression Indicator"},
    {27, 0, nullptr, 1, nullptr, -5, -2, 1, kLevelsLRS, 1, 1, 0.0f, 0.0f, u"LRS", u"Linear Regression Slope"},
    {2, 1, nullptr, 1, nullptr, -5, -1, 0, nullptr, 1, 1, 0.0f, 0.0f, u"MA", u"Moving Average"},
    {3, 0, kLinesMACD, 2, nullptr, -5, -2, 1, kLevelsMACD, 1, 1, 0.0f, 0.0f, u"MACD", u"MA Convergence/Divergence"},
    {14, 0, nullptr, 1, nullptr, -5, -1, 0, nullptr, 1, 1, 0.0f, 0.0f, u"MDI", u"Directional Movement -DI"},
    {19, 0, nullptr, 1, nullptr, -5, -1, 2, kLevelsMFI, -1, -1, -5.0f, 105.0f, u"MFI", u"Money Flow Index"},
    {8, 0, nullptr, 1, nullptr, -5, -1, 1, kLevelsMOM, 1, 1, 0.0f, 0.0f, u"MOM", u"Momentum"},
    {11, 0, nullptr, 1, nullptr, -6, -2, 0, nullptr, 1, 1, 0.0f, 0.0f, u"NVI", u"Negative Volume Index"},
    {10, 0, nullptr, 1, nullptr, -6, 0, 0, nullptr, 1, 1, 0.0f, 0.0f, u"OBV", u"On Balance Volume"},
    {31, 1, kLinesPC, 2, nullptr, -5, -1, 0, nullptr, 1, 1, 0.0f, 0.0f, u"PC", u"Price Channel"},
    {42, 1, kLinesVPI, 2, nullptr, -5, -1, 0, nullptr, 1, 1, 0.0f, 0.0f, u"VPI", u"Volatility Profit Indicator"},
    {13, 0, nullptr, 1, nullptr, -5, -1, 0, nullptr, 1, 1, 0.0f, 0.0f, u"PDI", u"Directional Movement +DI"},
    {32, 0, nullptr, 1, nullptr, -5, -1, 1, kLevelsPO, 1, 1, 0.0f, 0.0f, u"PO", u"Price Oscillator"},
    {0, 1, kLinesPrice, 1, nullptr, -5, -1, 0, nullptr, 1, 1, 0.0f, 0.0f, u"Price", u"Price"},
    {12, 0, nullptr, 1, nullptr, -6, 2, 0, nullptr, 1, 1, 0.0f, 0.0f, u"PVI", u"Positive Volume Index"},
    {35, 0, nullptr, 1, nullptr, -5, -2, 1, kLevelsQSTK, 1, 1, 0.0f, 0.0f, u"QSTK", u"QStick"},
    {20, 0, nullptr, 1, nullptr, -5, -1, 1, kLevelsROC, 1, 1, 0.0f, 0.0f, u"ROC", u"Price ROC"},
    {5, 0, nullptr, 1, nullptr, -5, -1, 2, kLevelsRSI, -1, -1, -5.0f, 105.0f, u"RSI", u"Relative Strength Index"},
    {34, 1, kLinesSAR, 1, nullptr, -5, -1, 0, nullptr, 1, 1, 0.0f, 0.0f, u"SAR", u"Parabolic SAR"},
    {41, 0, kLinesSMI, 2, nullptr, -5, -1, 2, kLevelsSMI, -1, -1, -105.0f, 105.0f, u"SMI", u"Stochastic Momentum Index"},
    {4, 0, kLinesSTOCH, 2, nullptr, -5, -1, 2, kLevelsSTOCH, -1, -1, -5.0f, 105.0f, u"STOCH", u"Stochastic Oscillator"},
    {25, 0, nullptr, 1, nullptr, -5, -2, 1, kLevelsTRIX, 1, 1, 0.0f, 0.0f, u"TRIX", u"Triple Smoothed EMA"},
    {23, 1, nullptr, 1, nullptr, -5, -1, 0, nullptr, 1, 1, 0.0f, 0.0f, u"TSF", u"Time Series Forecast"},
    {28, 0, nullptr, 1, nullptr, -5, -1, 1, kLevelsUO, 1, 1, 0.0f, 0.0f, u"UO", u"Ultimate Oscillator"},
    {30, 0, nullptr, 1, nullptr, -5, -1, 0, nullptr, 1, 1, 0.0f, 0.0f, u"VHF", u"Vertical Horizontal Filter"},
    {9, 0, nullptr, 1, nullptr, -6, 0, 1, kLevelsVOL, 1, 1, 0.0f, 0.0f, u"VOL", u"Volume Oscillator"},
    {1, 2, kLinesV, 1, nullptr, -6, 0, 0, nullptr, 0, 1, 0.0f, 0.0f, u"V", u"Volume"},
    {37, 0, nullptr, 1, nullptr, -6, -1, 1, kLevelsWAD, 1, 1, 0.0f, 0.0f, u"WAD", u"Williams' Acc/Dist"},
    {40, 0, nullptr, 1, nullptr, -5, -1, 2, kLevelsWPctR, -1, -1, -105.0f, 5.0f, u"W%R", u"Williams' %R"},
};

// A row of defaults: every field not given is 0 and the carried int is 1.
constexpr INDPARAMS Row(int32_t id, int32_t placement, int32_t p1, int32_t p2, int32_t p3, int32_t p4,
                        int32_t priceField, int32_t method, float l1, float l2, float l3, double deviations,
                        int32_t polyOrder, double initialStep = 0, double maximumStep = 0)
{
    // The member initialisers have already filled p, so fields without an argument keep their
    // defaults: no shifts, all flags off, and RatioMethod 0, which means differences as a percent.
    // They also let Row run at compile time, so kDefaults is complete before any start-up code can
    // read it.
    INDPARAMS p;
    p.IndID = id;
    p.Placement = placement;
    p.Periods1 = p1;
    p.Periods2 = p2;
    p.Periods3 = p3;
    p.Periods4 = p4;
    p.PriceField = priceField;
    p.AverageMethod = method;
    p.Level1 = l1;
    p.Level2 = l2;
    p.Level3 = l3;
    p.Deviations = deviations;
    // Only the SAR row passes the two steps. It converts them from float, so the stored step is
    // about 0.01999999955 rather than the double 0.02; writing plain 0.02 there would slightly
    // change the computed values.
    p.InitialStep = initialStep;
    p.MaximumStep = maximumStep;
    p.PolyOrder = polyOrder;
    return p;
}

// Row n must describe the same indicator as row n of kPrefs: CIndicatorPrototypes::Build takes
// parameters and names by one shared row number, so a row moved in one table alone would give an
// indicator another's name. Placement is stated in both tables and agrees in every row. A level of
// 0 looks the same as an unused one; LevelCount in kPrefs tells them apart, as with CCI (one level
// at 0) and ADX (none). A row left out would not stop compilation: the array would end in a
// default record with id 0, the id of Price.
const INDPARAMS kDefaults[kIndicatorTableRows] = {
    Row(6, 0, 0, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // AD
    Row(16, 0, 14, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // ADX
    Row(17, 0, 14, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // ADXR
    Row(33, 1, 10, 2, 30, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // AMA
    Row(29, 0, 14, 0, 0, 0, 3, 0, 30.0f, 70.0f, 0.0f, 0.0, 0),  // AROON
    Row(24, 0, 14, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // ATR
    Row(21, 1, 20, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 2.0, 0),  // BB
    Row(7, 0, 14, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // CAD
    Row(18, 0, 14, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // CCI
    Row(36, 0, 20, 0, 0, 0, 3, 0, -50.0f, 0.0f, 50.0f, 0.0, 0),  // CMO
    Row(15, 0, 14, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // DX
    Row(38, 0, 2, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // EFI
    Row(43, 0, 10, 0, 0, 0, 4, 0, 0.0f, 0.0f, 0.0f, 0.0, 1),  // FISH
    Row(26, 0, 5, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 1),  // FO
    Row(44, 0, 6, 6, 0, 0, 3, 0, -0.5f, 0.5f, 0.0f, 0.0, 0),  // IFT
    Row(91, 1, 9, 26, 52, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // IKH
    Row(39, 1, 20, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 2.0, 0),  // KC
    Row(22, 1, 14, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 1),  // LRI
    Row(27, 0, 14, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 1),  // LRS
    Row(2, 1, 25, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // MA
    Row(3, 0, 12, 26, 9, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // MACD
    Row(14, 0, 14, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // MDI
    Row(19, 0, 14, 0, 0, 0, 3, 0, 20.0f, 80.0f, 0.0f, 0.0, 0),  // MFI
    Row(8, 0, 14, 0, 0, 0, 3, 0, 100.0f, 0.0f, 0.0f, 0.0, 0),  // MOM
    Row(11, 0, 0, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // NVI
    Row(10, 0, 0, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // OBV
    Row(31, 1, 10, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // PC
    Row(42, 1, 13, 20, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 2.0, 0),  // VPI
    Row(13, 0, 14, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // PDI
    Row(32, 0, 1, 25, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // PO
    Row(0, 1, 0, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // Price
    Row(12, 0, 0, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // PVI
    Row(35, 0, 8, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // QSTK
    Row(20, 0, 12, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // ROC
    Row(5, 0, 14, 0, 0, 0, 3, 0, 30.0f, 70.0f, 0.0f, 0.0, 0),  // RSI
    Row(34, 1, 0, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0, double(0.02f), double(0.2f)),  // SAR
    Row(41, 0, 5, 3, 3, 3, 3, 1, -40.0f, 40.0f, 0.0f, 0.0, 0),  // SMI
    Row(4, 0, 5, 3, 3, 0, 3, 0, 20.0f, 80.0f, 0.0f, 0.0, 0),  // STOCH
    Row(25, 0, 12, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // TRIX
    Row(23, 1, 14, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 1),  // TSF
    Row(28, 0, 7, 14, 28, 0, 3, 0, 50.0f, 0.0f, 0.0f, 0.0, 0),  // UO
    Row(30, 0, 28, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // VHF
    Row(9, 0, 1, 25, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // VOL
    Row(1, 2, 0, 0, 0, 0, 6, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // V
    Row(37, 0, 0, 0, 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0, 0),  // WAD
    Row(40, 0, 14, 0, 0, 0, 3, 0, -20.0f, -80.0f, 0.0f, 0.0, 0),  // W%R
};

// The id of every kind, by kind.
const IndicatorId kKindIds[kIndicatorKindCount] = {
    6, // 0 AD
    33, // 1 AMA
    29, // 2 AROON
    24, // 3 ATR
    21, // 4 BB
    7, // 5 CAD
    18, // 6 CCI
    36, // 7 CMO
    13, // 8 PDI
    14, // 9 MDI
    15, // 10 DX
    16, // 11 ADX
    17, // 12 ADXR
    38, // 13 EFI
    43, // 14 FISH
    26, // 15 FO
    44, // 16 IFT
    39, // 17 KC
    22, // 18 LRI
    27, // 19 LRS
    3, // 20 MACD
    8, // 21 MOM
    19, // 22 MFI
    2, // 23 MA
    11, // 24 NVI
    10, // 25 OBV
    34, // 26 SAR
    12, // 27 PVI
    31, // 28 PC
    32, // 29 PO
    35, // 30 QSTK
    20, // 31 ROC
    5, // 32 RSI
    41, // 33 SMI
    4, // 34 STOCH
    23, // 35 TSF
    25, // 36 TRIX
    28, // 37 UO
    1, // 38 V
    30, // 39 VHF
    42, // 40 VPI
};

} // namespace

// The pointer leads to kIndicatorTableRows records that live as long as the program. The caller
// does not own them and must keep to that count, since no end marker follows the last row.
const INDPARAMS* BuiltInIndicatorDefaults() { return kDefaults; }
const INDPREF* BuiltInIndicatorPrefs() { return kPrefs; }

// Reads the id straight from kKindIds, using the kind as the index. That works only while the
// array keeps the order of the IK_ enumerators; a kind inserted in the enum needs its id at the
// same position. For example, IK_MACD is 20 and kKindIds[20] is 3, IND_MACD.
IndicatorId IndicatorKindToId(IndicatorKind kind)
{
    // The range test comes first, so a bad kind never indexes the array. The result is then -1,
    // which no table row uses.
    return kind >= 0 && kind < kIndicatorKindCount ? kKindIds[kind] : -1;
}

// Searches kKindIds for the id, the reverse of IndicatorKindToId. Every kind survives the trip to
// an id and back, since no id occurs twice, but not every id does: 0, 9, 37, 40 and 91 have no
// kind. Id 9 gives IK_MA (23), and converting 23 back gives 2, not 9. CIndicatorPrototypes::Build
// relies on that mismatch to skip such rows.
IndicatorKind IndicatorIdToKind(IndicatorId id)
{
    // A scan is needed because the ids are in kind order, not ascending; with 41 entries it stays
    // short.
    for (IndicatorKind kind = 0; kind < kIndicatorKindCount; ++kind)
        if (kKindIds[kind] == id)
            return kind;
    // An unknown id, -1 included, is reported as the moving average and not as an error. A caller
    // that must tell it from a real IND_MA has to convert the result back and compare.
    return IK_MA;
}
