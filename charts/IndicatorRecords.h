#pragma once
// The indicator numbering and the records both chart engines share: the
// parameters of one indicator and the names and looks of one indicator
// type. The real-time charts and the history chart keep tables of their own
// of these records. No Qt type is used here, so any folder may include it.
#include "tablemodel/CellColors.h"

#include <cstdint>

// The shared indicator number (0 to 44 and 91), the key of the tables.
using IndicatorId = int32_t;
enum : IndicatorId {
    IND_PRICE = 0,
    IND_V = 1,
    IND_MA = 2,
    IND_MACD = 3,
    IND_STOCH = 4,
    IND_RSI = 5,
    IND_AD = 6,
    IND_CAD = 7,
    IND_MOM = 8,
    IND_VOL = 9,
    IND_OBV = 10,
    IND_NVI = 11,
    IND_PVI = 12,
    IND_PDI = 13,
    IND_MDI = 14,
    IND_DX = 15,
    IND_ADX = 16,
    IND_ADXR = 17,
    IND_CCI = 18,
    IND_MFI = 19,
    IND_ROC = 20,
    IND_BB = 21,
    IND_LRI = 22,
    IND_TSF = 23,
    IND_ATR = 24,
    IND_TRIX = 25,
    IND_FO = 26,
    IND_LRS = 27,
    IND_UO = 28,
    IND_AROON = 29,
    IND_VHF = 30,
    IND_PC = 31,
    IND_PO = 32,
    IND_AMA = 33,
    IND_SAR = 34,
    IND_QSTK = 35,
    IND_CMO = 36,
    IND_WAD = 37,
    IND_EFI = 38,
    IND_KC = 39,
    IND_WR = 40,     // "W%R"
    IND_SMI = 41,
    IND_VPI = 42,
    IND_FISH = 43,
    IND_IFT = 44,
    IND_IKH = 91,
};

// The real-time engine's own numbering, which selects the computation and
// the title; the moving average is the default.
using IndicatorKind = int32_t;
enum : IndicatorKind {
    IK_AD = 0,
    IK_AMA,
    IK_AROON,
    IK_ATR,
    IK_BB,
    IK_CAD,
    IK_CCI,
    IK_CMO,
    IK_PDI,
    IK_MDI,
    IK_DX,
    IK_ADX,
    IK_ADXR,
    IK_EFI,
    IK_FISH,
    IK_FO,
    IK_IFT,
    IK_KC,
    IK_LRI,
    IK_LRS,
    IK_MACD,
    IK_MOM,
    IK_MFI,
    IK_MA,
    IK_NVI,
    IK_OBV,
    IK_SAR,
    IK_PVI,
    IK_PC,
    IK_PO,
    IK_QSTK,
    IK_ROC,
    IK_RSI,
    IK_SMI,
    IK_STOCH,
    IK_TSF,
    IK_TRIX,
    IK_UO,
    IK_V,
    IK_VHF,
    IK_VPI,
};
inline constexpr int32_t kIndicatorKindCount = 41;

// Bar values by price field code: open, high, low, close, median
// (high + low) / 2, typical (high + low + close) / 3, volume.
enum : int32_t { PF_OPEN = 0, PF_HIGH, PF_LOW, PF_CLOSE, PF_MEDIAN, PF_TYPICAL, PF_VOLUME };
// Average methods: simple, exponential, triangular, endpoint, adaptive,
// smoothing, weighted.
enum : int32_t { AM_SIMPLE = 0, AM_EXPONENTIAL, AM_TRIANGULAR, AM_ENDPOINT, AM_ADAPTIVE, AM_SMOOTHING, AM_WEIGHTED };

// The parameters of one indicator.
struct INDPARAMS {
    IndicatorId IndID = 0;
    int32_t Placement = 0;       // 1 the parent's price scale, 2 the volume row, 0 a scale of its own
    int32_t Periods1 = 0;        // periods in bars
    int32_t Periods2 = 0;
    int32_t Periods3 = 0;
    int32_t Periods4 = 0;
    int32_t PriceField = 0;
    int32_t AverageMethod = 0;
    int32_t RatioMethod = 0;     // a difference as a percent (0) or as it is
    int32_t HShift = 0;          // "Horizontal Shift", bars
    float VShift = 0;
    float Level1 = 0;            // guide levels
    float Level2 = 0;
    float Level3 = 0;
    double Deviations = 0;       // band width multiplier
    double InitialStep = 0;      // stop and reversal: acceleration step
    double MaximumStep = 0;      // and its ceiling
    int32_t PolyOrder = 0;       // degree of the regression polynomial
    int32_t Reserved = 1;        // 1 in every built-in row; the history chart's to read
    uint8_t FullRange = 0;       // averages of bar prices over all bars
    uint8_t VolumeAdjusted = 0;  // simple averages weight each bar by its volume
    uint8_t Oscillator = 0;      // two lines shown as their difference
    uint8_t VolumeInTrades = 0;  // volume is the bar's trade count
    uint8_t Attached = 0;        // the history chart's
    int32_t AutoApply = 0;       // the history chart's
};

// One output line of an indicator type.
struct INDLINE {
    const char* Name;            // "" for an unnamed line
    COLORREF LineColor;
    COLORREF LineColorUp;        // 0xFF000000: automatic
    COLORREF LineColorDown;
    COLORREF LineColorEmpty;
    int32_t LineStyle;           // pen style: 0 solid, 2 dotted
    int32_t LineWidth;           // pixels
    int32_t BarStyle;            // the history chart's drawing style
};

// One guide level.
struct INDLEVEL {
    double Value;
    COLORREF Color;
    int32_t Style;               // pen style
    int32_t Width;
};

// The names and looks of one indicator type. The texts and arrays are
// constant: copies of a record point to the same ones.
struct INDPREF {
    IndicatorId IndID = 0;
    int32_t Placement = 0;       // as in INDPARAMS
    const INDLINE* Lines = nullptr;      // null: lines with the default look
    int32_t LineCount = 1;       // output lines, 1 to 5
    const INDPARAMS* Defaults = nullptr; // parameters a new indicator starts from; null: the defaults table's
    int32_t Decimals = 0;        // value-axis decimals and rounding power of the pane showing it
    int32_t RoundPower = 0;
    int32_t LevelCount = 0;
    const INDLEVEL* Levels = nullptr;
    int32_t AutoMin = 1;         // the pane's bounds follow the data: 1 yes, 0 no, -1 the pane's setting
    int32_t AutoMax = 1;
    float FixedMin = 0;          // the bounds while they do not follow the data
    float FixedMax = 0;
    const char16_t* Abbreviation = u"";  // the short name, also the default name
    const char16_t* FullName = u"";
};
