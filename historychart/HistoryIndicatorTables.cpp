// The history chart's two tables of the 43 indicators it draws: names,
// lines, level lines and pane scaling, and the parameters a new indicator
// starts with; rows in the order the indicators dialog lists them.
#include "historychart/HistoryIndicatorTables.h"

namespace {

// Constant data that the history chart reads for each indicator; nothing here computes. The small
// arrays name an indicator's lines and its level lines, and HistoryIndicatorPrefs points into
// them, each pointer paired with a count that has to equal the array's length.
// HistoryIndicatorParams holds the periods, price field and levels a new indicator starts with,
// row for row beside the first table. The order within a line array must follow the order in which
// CIndicatorCalc fills its lines, since both are addressed by position. The arrays have static
// storage, so the pointers in the table stay good for the whole run.
constexpr COLORREF kAuto = kAutomaticColour;

// The accumulation total starts from 0 and can run to either side of it, so the level parts a net
// gain from a net loss since the first bar.
const INDLEVEL kLevelsAD[] = {{0.0, 0xFF0000, 2, 1}};
const INDLINE kLinesAroon[] = {
    {"Up", 0x0000FF, kAuto, kAuto, kAuto, 0, 1, 0},
    {"Down", 0x0000FF, kAuto, kAuto, kAuto, 2, 1, 0},
};
// The same 30 and 70 stand in the Aroon row of the parameters, so change both together. With 14
// periods a high 4 bars old gives (1 - 4/14) * 100 = 71.4, just over the upper level, and one 10
// bars old gives 28.6, just under the lower.
const INDLEVEL kLevelsAroon[] = {{30.0, 0xFF0000, 2, 1}, {70.0, 0xFF0000, 2, 1}};
// Middle, Upper, Lower is the order of m_out[0] to m_out[2] in ComputeBands. Reordering the names
// would put them on the wrong lines.
const INDLINE kLinesBB[] = {
    {"Middle", 0x800080, kAuto, kAuto, kAuto, 0, 1, 0},
    {"Upper", 0x800080, kAuto, kAuto, kAuto, 2, 1, 0},
    {"Lower", 0x800080, kAuto, kAuto, kAuto, 2, 1, 0},
};
// The oscillator is a 3-period average minus a 10-period one, so it crosses 0 where the two meet.
const INDLEVEL kLevelsCAD[] = {{0.0, 0xFF0000, 2, 1}};
// The value is 0 where the typical price equals its own average, and also where the mean deviation
// is 0.
const INDLEVEL kLevelsCCI[] = {{0.0, 0xFF0000, 2, 1}};
// Values run from -100 to 100. Gains of 3 against losses of 1 in the window give (3 - 1) / (3 + 1)
// * 100 = 50, the upper level; the reverse gives -50, the lower.
const INDLEVEL kLevelsCMO[] = {{-50.0, 0xFF0000, 2, 1}, {0.0, 0xFF0000, 2, 1}, {50.0, 0xFF0000, 2, 1}};
// Before averaging, each value is the change of the close times the volume, so its sign follows
// the direction of the close.
const INDLEVEL kLevelsEFI[] = {{0.0, 0xFF0000, 2, 1}};
// Above 0 the price lies over the end of its fitted line, below 0 under it.
const INDLEVEL kLevelsFO[] = {{0.0, 0xFF0000, 2, 1}};
const INDLINE kLinesIKH[] = {
    {"Kijun-sen", 0x0000FF, kAuto, kAuto, kAuto, 0, 1, 0},
    {"Tenkan-sen", 0x000000, kAuto, kAuto, kAuto, 0, 1, 0},
    {"Chinkou Span", 0xFF0000, kAuto, kAuto, kAuto, 0, 1, 0},
    {"Senkou Span A", 0x008080, kAuto, kAuto, kAuto, 2, 1, 0},
    {"Senkou Span B", 0xFF00FF, kAuto, kAuto, kAuto, 2, 1, 0},
};
// Keltner lines come from the same ComputeBands as the Bollinger ones, so they need the same
// Middle, Upper, Lower order.
const INDLINE kLinesKC[] = {
    {"Middle", 0x008080, kAuto, kAuto, kAuto, 0, 1, 0},
    {"Upper", 0x008080, kAuto, kAuto, kAuto, 2, 1, 0},
    {"Lower", 0x008080, kAuto, kAuto, kAuto, 2, 1, 0},
};
// The slope is positive while the fitted line rises and negative while it falls, so 0 marks the
// turn.
const INDLEVEL kLevelsLRS[] = {{0.0, 0xFF0000, 2, 1}};
const INDLINE kLinesMACD[] = {
    {"", 0x0000FF, kAuto, kAuto, kAuto, 0, 1, 0},
    {"Signal", 0x0000FF, kAuto, kAuto, kAuto, 2, 1, 0},
};
// The line is at 0 where the first and the second average are equal.
const INDLEVEL kLevelsMACD[] = {{0.0, 0xFF0000, 2, 1}};
// Momentum is a ratio times 100, so 100 and not 0 means an unchanged price: 55 against an earlier
// 50 gives 110. Bars without an earlier price are given 100 as well and so lie on this level.
const INDLEVEL kLevelsMOM[] = {{100.0, 0xFF0000, 2, 1}};
// Positive flow four times the negative gives 100 - 100 / (4 + 1) = 80, and a quarter of it gives
// 100 - 100 / 1.25 = 20. The parameters repeat both numbers.
const INDLEVEL kLevelsMFI[] = {{20.0, 0xFF0000, 2, 1}, {80.0, 0xFF0000, 2, 1}};
// One of the three single-line indicators that have a line array of their own, with Price and
// Volume; the other single-line rows pass nullptr. Its last two values, 3 and 1, differ from the 1
// and 0 of the multi-line arrays.
const INDLINE kLinesSAR[] = {
    {"", 0x0000FF, kAuto, kAuto, kAuto, 0, 3, 1},
};
// ComputePC sets the highest high first and the lowest low second. There is no middle line, so the
// row's LineCount is 2 and not 3 as for the bands.
const INDLINE kLinesPC[] = {
    {"Upper", 0x808080, kAuto, kAuto, kAuto, 0, 1, 0},
    {"Lower", 0x808080, kAuto, kAuto, kAuto, 0, 1, 0},
};
// At 0 the two averages of the close are equal, whether the result is taken as a percentage or as
// a plain difference.
const INDLEVEL kLevelsPO[] = {{0.0, 0xFF0000, 2, 1}};
// CIndicatorCalc::Compute has no case for the price and returns false for it, so this line's data
// does not come from there.
const INDLINE kLinesPrice[] = {
    {"", 0xFF0000, kAuto, kAuto, kAuto, 0, 1, 3},
};
// The value averages close minus open, so above 0 the rising bars outweigh the falling ones in the
// average.
const INDLEVEL kLevelsQSTK[] = {{0.0, 0xFF0000, 2, 1}};
// At 0 the price equals the one Periods1 bars earlier, in percentage and in difference mode alike.
const INDLEVEL kLevelsROC[] = {{0.0, 0xFF0000, 2, 1}};
// Average gains of 7 against average losses of 3 give 100 - 100 * 3 / 10 = 70, the upper level;
// swapped they give 30. The RSI parameters repeat both.
const INDLEVEL kLevelsRSI[] = {{30.0, 0xFF0000, 2, 1}, {70.0, 0xFF0000, 2, 1}};
const INDLINE kLinesSMI[] = {
    {"", 0x0000FF, kAuto, kAuto, kAuto, 0, 1, 0},
    {"Signal", 0x000000, kAuto, kAuto, kAuto, 2, 1, 0},
};
// Values run from -100 to 100. A close held at 70% of the range is 0.2 of the range above its
// middle, and 200 * 0.2 = 40 is the upper level; at 30% it is -40.
const INDLEVEL kLevelsSMI[] = {{-40.0, 0xFF0000, 2, 1}, {40.0, 0xFF0000, 2, 1}};
const INDLINE kLinesSTOCH[] = {
    {"", 0x0000FF, kAuto, kAuto, kAuto, 0, 1, 0},
    {"Signal", 0x0000FF, kAuto, kAuto, kAuto, 2, 1, 0},
};
// A close 80% of the way from the window's lowest low to its highest high lies on the upper level,
// one at 20% on the lower.
const INDLEVEL kLevelsSTOCH[] = {{20.0, 0xFF0000, 2, 1}, {80.0, 0xFF0000, 2, 1}};
// At 0 the triple average did not move from the bar before; above it the average is rising.
const INDLEVEL kLevelsTRIX[] = {{0.0, 0xFF0000, 2, 1}};
// The oscillator runs from 0 to 100, and 50 means closes halfway up their true ranges over all
// three periods.
const INDLEVEL kLevelsUO[] = {{50.0, 0xFF0000, 2, 1}};
// At 0 the two volume averages are equal; above it the first, by default the shorter, is the
// larger.
const INDLEVEL kLevelsVOL[] = {{0.0, 0xFF0000, 2, 1}};
// One line of volumes. ComputeVolume also attaches a second array to it that tells for each bar
// whether it closed above, below or at its open.
const INDLINE kLinesV[] = {
    {"", 0xFF0000, kAuto, kAuto, kAuto, 0, 1, 4},
};
// The running total starts at 0 on the first bar, so the level shows on which side of that start
// it stands.
const INDLEVEL kLevelsWAD[] = {{0.0, 0xFF0000, 2, 1}};
// Values run from -100 at the window's low to 0 at its high, so -20 is the upper level and stands
// first, unlike the other level arrays, which ascend. The parameters keep the same order in Level1
// and Level2.
const INDLEVEL kLevelsWPR[] = {{-20.0, 0xFF0000, 2, 1}, {-80.0, 0xFF0000, 2, 1}};

} // namespace

// A row's position is not its id: the first row has IndID 6, so look rows up by IndID. LineCount
// agrees with CIndicatorCalc::LineCount for each id. Six rows have AutoMin and AutoMax at -1 and a
// fixed scale that leaves 5 beyond the possible values: 0 to 100 becomes -5 to 105, the SMI's -100
// to 100 becomes -105 to 105, and W%R's -100 to 0 becomes -105 to 5. Fewer than 43 rows would
// still compile and leave default rows at the end, so add or remove rows together with
// kHistoryIndicatorRows.
const INDPREF HistoryIndicatorPrefs[kHistoryIndicatorRows] = {
    {.IndID = 6, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -6,
     .RoundPower = -1, .LevelCount = 1, .Levels = kLevelsAD, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"AD", .FullName = u"Accumulation/Distribution"},
    {.IndID = 16, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 0, .Levels = nullptr, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"ADX", .FullName = u"Directional Movement ADX"},
    {.IndID = 17, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 0, .Levels = nullptr, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"ADXR", .FullName = u"Directional Movement ADXR"},
    {.IndID = 33, .Placement = 1, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 0, .Levels = nullptr, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"AMA", .FullName = u"Adaptive Moving Average"},
    {.IndID = 29, .Placement = 0, .Lines = kLinesAroon, .LineCount = 2, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 2, .Levels = kLevelsAroon, .AutoMin = -1, .AutoMax = -1, .FixedMin = -5.0f,
     .FixedMax = 105.0f, .Abbreviation = u"Aroon", .FullName = u"Aroon"},
    {.IndID = 24, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 0, .Levels = nullptr, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"ATR", .FullName = u"Average True Range"},
    {.IndID = 21, .Placement = 1, .Lines = kLinesBB, .LineCount = 3, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 0, .Levels = nullptr, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"BB", .FullName = u"Bollinger Bands"},
    {.IndID = 7, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -6,
     .RoundPower = 1, .LevelCount = 1, .Levels = kLevelsCAD, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"CAD", .FullName = u"Chaikin A/D Oscillator"},
    {.IndID = 18, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 1, .Levels = kLevelsCCI, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"CCI", .FullName = u"Commodity Channel Index"},
    {.IndID = 36, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 3, .Levels = kLevelsCMO, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"CMO", .FullName = u"Chande Momentum Oscillator"},
    {.IndID = 15, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 0, .Levels = nullptr, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"DX", .FullName = u"Directional Movement DX"},
    {.IndID = 38, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -2, .LevelCount = 1, .Levels = kLevelsEFI, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"EFI", .FullName = u"Elder's Force Index"},
    {.IndID = 26, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -2, .LevelCount = 1, .Levels = kLevelsFO, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"FO", .FullName = u"Forecast Oscillator"},
    {.IndID = 91, .Placement = 1, .Lines = kLinesIKH, .LineCount = 5, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 0, .Levels = nullptr, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"IKH", .FullName = u"Ichimoku Kinko Hyo"},
    {.IndID = 39, .Placement = 1, .Lines = kLinesKC, .LineCount = 3, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 0, .Levels = nullptr, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"KC", .FullName = u"Keltner Channels"},
    {.IndID = 22, .Placement = 1, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 0, .Levels = nullptr, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"LRI", .FullName = u"Linear Regression Indicator"},
    {.IndID = 27, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -2, .LevelCount = 1, .Levels = kLevelsLRS, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"LRS", .FullName = u"Linear Regression Slope"},
    {.IndID = 2, .Placement = 1, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 0, .Levels = nullptr, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"MA", .FullName = u"Moving Average"},
    {.IndID = 3, .Placement = 0, .Lines = kLinesMACD, .LineCount = 2, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -2, .LevelCount = 1, .Levels = kLevelsMACD, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"MACD", .FullName = u"MA Convergence/Divergence"},
    {.IndID = 14, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 0, .Levels = nullptr, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"MDI", .FullName = u"Directional Movement -DI"},
    {.IndID = 8, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 1, .Levels = kLevelsMOM, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"MOM", .FullName = u"Momentum"},
    {.IndID = 19, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 2, .Levels = kLevelsMFI, .AutoMin = -1, .AutoMax = -1, .FixedMin = -5.0f,
     .FixedMax = 105.0f, .Abbreviation = u"MFI", .FullName = u"Money Flow Index"},
    {.IndID = 11, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -6,
     .RoundPower = -2, .LevelCount = 0, .Levels = nullptr, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"NVI", .FullName = u"Negative Volume Index"},
    {.IndID = 10, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -6,
     .RoundPower = 0, .LevelCount = 0, .Levels = nullptr, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"OBV", .FullName = u"On Balance Volume"},
    {.IndID = 34, .Placement = 1, .Lines = kLinesSAR, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 0, .Levels = nullptr, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"SAR", .FullName = u"Parabolic SAR"},
    {.IndID = 12, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -6,
     .RoundPower = 2, .LevelCount = 0, .Levels = nullptr, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"PVI", .FullName = u"Positive Volume Index"},
    {.IndID = 31, .Placement = 1, .Lines = kLinesPC, .LineCount = 2, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 0, .Levels = nullptr, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"PC", .FullName = u"Price Channel"},
    {.IndID = 13, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 0, .Levels = nullptr, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"PDI", .FullName = u"Directional Movement +DI"},
    {.IndID = 32, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 1, .Levels = kLevelsPO, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"PO", .FullName = u"Price Oscillator"},
    {.IndID = 0, .Placement = 1, .Lines = kLinesPrice, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 0, .Levels = nullptr, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"Price", .FullName = u"Price"},
    {.IndID = 35, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -2, .LevelCount = 1, .Levels = kLevelsQSTK, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"QSTK", .FullName = u"QStick"},
    {.IndID = 20, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 1, .Levels = kLevelsROC, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"ROC", .FullName = u"Price ROC"},
    {.IndID = 5, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 2, .Levels = kLevelsRSI, .AutoMin = -1, .AutoMax = -1, .FixedMin = -5.0f,
     .FixedMax = 105.0f, .Abbreviation = u"RSI", .FullName = u"Relative Strength Index"},
    {.IndID = 41, .Placement = 0, .Lines = kLinesSMI, .LineCount = 2, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 2, .Levels = kLevelsSMI, .AutoMin = -1, .AutoMax = -1, .FixedMin = -105.0f,
     .FixedMax = 105.0f, .Abbreviation = u"SMI", .FullName = u"Stochastic Momentum Index"},
    {.IndID = 4, .Placement = 0, .Lines = kLinesSTOCH, .LineCount = 2, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 2, .Levels = kLevelsSTOCH, .AutoMin = -1, .AutoMax = -1, .FixedMin = -5.0f,
     .FixedMax = 105.0f, .Abbreviation = u"STOCH", .FullName = u"Stochastic Oscillator"},
    {.IndID = 23, .Placement = 1, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 0, .Levels = nullptr, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"TSF", .FullName = u"Time Series Forecast"},
    {.IndID = 25, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -2, .LevelCount = 1, .Levels = kLevelsTRIX, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"TRIX", .FullName = u"Triple Smoothed EMA"},
    {.IndID = 28, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 1, .Levels = kLevelsUO, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"UO", .FullName = u"Ultimate Oscillator"},
    {.IndID = 30, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 0, .Levels = nullptr, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"VHF", .FullName = u"Vertical Horizontal Filter"},
    {.IndID = 9, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -6,
     .RoundPower = 0, .LevelCount = 1, .Levels = kLevelsVOL, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"VOL", .FullName = u"Volume Oscillator"},
    {.IndID = 1, .Placement = 2, .Lines = kLinesV, .LineCount = 1, .Defaults = nullptr, .Decimals = -6,
     .RoundPower = 0, .LevelCount = 0, .Levels = nullptr, .AutoMin = 0, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"V", .FullName = u"Volume"},
    {.IndID = 37, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -6,
     .RoundPower = -1, .LevelCount = 1, .Levels = kLevelsWAD, .AutoMin = 1, .AutoMax = 1, .FixedMin = 0.0f,
     .FixedMax = 0.0f, .Abbreviation = u"WAD", .FullName = u"Williams' Acc/Dist"},
    {.IndID = 40, .Placement = 0, .Lines = nullptr, .LineCount = 1, .Defaults = nullptr, .Decimals = -5,
     .RoundPower = -1, .LevelCount = 2, .Levels = kLevelsWPR, .AutoMin = -1, .AutoMax = -1, .FixedMin = -105.0f,
     .FixedMax = 5.0f, .Abbreviation = u"W%R", .FullName = u"Williams' %R"},
};

// Each row has the IndID and Placement of the same row above. Fields not named keep the record's
// defaults; for CMO that is Level2, between -50 and 50. Levels other than 0 repeat the level
// arrays. Some values do not reach the computation: CAD averages over a fixed 3 and 10 whatever
// Periods1 says, and EFI, QSTK and V read fixed bar fields whatever PriceField says. The period
// order is that of the Compute methods: for SMI, Periods2 and Periods4 smooth and Periods3 makes
// the signal.
const INDPARAMS HistoryIndicatorParams[kHistoryIndicatorRows] = {
    {.IndID = 6, .Placement = 0, .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // AD
    {.IndID = 16, .Placement = 0, .Periods1 = 14, .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // ADX
    {.IndID = 17, .Placement = 0, .Periods1 = 14, .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // ADXR
    {.IndID = 33, .Placement = 1, .Periods1 = 10, .Periods2 = 2, .Periods3 = 30,
     .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // AMA
    {.IndID = 29, .Placement = 0, .Periods1 = 14, .PriceField = 3, .Level1 = 30.0f,
     .Level2 = 70.0f, .PolyOrder = 0, .Reserved = 1},  // Aroon
    {.IndID = 24, .Placement = 0, .Periods1 = 14, .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // ATR
    {.IndID = 21, .Placement = 1, .Periods1 = 20, .PriceField = 3,
     .Deviations = 2.0, .PolyOrder = 0, .Reserved = 1},  // BB
    {.IndID = 7, .Placement = 0, .Periods1 = 14, .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // CAD
    {.IndID = 18, .Placement = 0, .Periods1 = 14, .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // CCI
    {.IndID = 36, .Placement = 0, .Periods1 = 20, .PriceField = 3, .Level1 = -50.0f,
     .Level3 = 50.0f, .PolyOrder = 0, .Reserved = 1},  // CMO
    {.IndID = 15, .Placement = 0, .Periods1 = 14, .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // DX
    {.IndID = 38, .Placement = 0, .Periods1 = 2, .PriceField = 0, .PolyOrder = 0, .Reserved = 1},  // EFI
    {.IndID = 26, .Placement = 0, .Periods1 = 5, .Periods2 = 3,
     .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // FO
    {.IndID = 91, .Placement = 1, .Periods1 = 9, .Periods2 = 26, .Periods3 = 52,
     .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // IKH
    {.IndID = 39, .Placement = 1, .Periods1 = 20, .PriceField = 3,
     .Deviations = 2.0, .PolyOrder = 0, .Reserved = 1},  // KC
    {.IndID = 22, .Placement = 1, .Periods1 = 14, .PriceField = 3, .PolyOrder = 1, .Reserved = 1},  // LRI
    {.IndID = 27, .Placement = 0, .Periods1 = 14, .PriceField = 3, .PolyOrder = 1, .Reserved = 1},  // LRS
    {.IndID = 2, .Placement = 1, .Periods1 = 25, .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // MA
    {.IndID = 3, .Placement = 0, .Periods1 = 12, .Periods2 = 26, .Periods3 = 9,
     .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // MACD
    {.IndID = 14, .Placement = 0, .Periods1 = 14, .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // MDI
    {.IndID = 8, .Placement = 0, .Periods1 = 14, .PriceField = 3,
     .Level1 = 100.0f, .PolyOrder = 0, .Reserved = 1},  // MOM
    {.IndID = 19, .Placement = 0, .Periods1 = 14, .PriceField = 3, .Level1 = 20.0f,
     .Level2 = 80.0f, .PolyOrder = 0, .Reserved = 1},  // MFI
    {.IndID = 11, .Placement = 0, .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // NVI
    {.IndID = 10, .Placement = 0, .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // OBV
    {.IndID = 34, .Placement = 1, .PriceField = 3, .InitialStep = 0.02,
     .MaximumStep = 0.2, .PolyOrder = 0, .Reserved = 1},  // SAR
    {.IndID = 12, .Placement = 0, .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // PVI
    {.IndID = 31, .Placement = 1, .Periods1 = 10, .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // PC
    {.IndID = 13, .Placement = 0, .Periods1 = 14, .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // PDI
    {.IndID = 32, .Placement = 0, .Periods1 = 1, .Periods2 = 25,
     .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // PO
    {.IndID = 0, .Placement = 1, .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // Price
    {.IndID = 35, .Placement = 0, .Periods1 = 8, .PriceField = 0, .PolyOrder = 0, .Reserved = 1},  // QSTK
    {.IndID = 20, .Placement = 0, .Periods1 = 12, .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // ROC
    {.IndID = 5, .Placement = 0, .Periods1 = 14, .PriceField = 3, .Level1 = 30.0f,
     .Level2 = 70.0f, .PolyOrder = 0, .Reserved = 1},  // RSI
    {.IndID = 41, .Placement = 0, .Periods1 = 5, .Periods2 = 3, .Periods3 = 3, .Periods4 = 3,
     .PriceField = 3, .Level1 = -40.0f, .Level2 = 40.0f, .PolyOrder = 0, .Reserved = 1},  // SMI
    {.IndID = 4, .Placement = 0, .Periods1 = 5, .Periods2 = 3, .Periods3 = 3, .PriceField = 3,
     .Level1 = 20.0f, .Level2 = 80.0f, .PolyOrder = 0, .Reserved = 1},  // STOCH
    {.IndID = 23, .Placement = 1, .Periods1 = 14, .PriceField = 3, .PolyOrder = 1, .Reserved = 1},  // TSF
    {.IndID = 25, .Placement = 0, .Periods1 = 12, .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // TRIX
    {.IndID = 28, .Placement = 0, .Periods1 = 7, .Periods2 = 14, .Periods3 = 28,
     .PriceField = 3, .Level1 = 50.0f, .PolyOrder = 0, .Reserved = 1},  // UO
    {.IndID = 30, .Placement = 0, .Periods1 = 28, .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // VHF
    {.IndID = 9, .Placement = 0, .Periods1 = 1, .Periods2 = 25,
     .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // VOL
    {.IndID = 1, .Placement = 2, .PriceField = 6, .PolyOrder = 0, .Reserved = 1},  // V
    {.IndID = 37, .Placement = 0, .PriceField = 3, .PolyOrder = 0, .Reserved = 1},  // WAD
    {.IndID = 40, .Placement = 0, .Periods1 = 14, .PriceField = 3, .Level1 = -20.0f,
     .Level2 = -80.0f, .PolyOrder = 0, .Reserved = 1},  // W%R
};
