// The indicator model: the two built-in tables, the mapping of ids and
// kinds, the lookups every indicator makes in its own copy of the tables,
// what a new indicator starts as, and the titles made from kind and
// parameters.
#include "support/IndicatorTest.h"

#include "charts/IndicatorTables.h"

#include <QString>

#include <set>

namespace {

// Turns a table's zero-terminated UTF-16 text into a QString for comparison. A null pointer
// becomes a null QString, which compares equal to an empty one, so a missing name shows up as a
// failed comparison instead of a crash.
QString Text(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// Row order is part of the contract here: both tables are walked side by side, and row n must
// carry the same id and the same placement in each.
TEST(IndicatorTables, BothTablesHold46RowsWithTheSameIdsInOrder)
{
    const CGraphIndicator indicator;
    // These must be ASSERTs, since the loop below indexes rows 0 to 45 of both tables and would
    // read past the end of a shorter one.
    ASSERT_EQ(indicator.m_defaults.size(), 46u);
    ASSERT_EQ(indicator.m_prefs.size(), 46u);
    // Holds the ids 0 to 44, each once, plus 91. That leaves 45 as a gap, which other tests use as
    // an id without a row.
    const int ids[46] = {6,  16, 17, 33, 29, 24, 21, 7,  18, 36, 15, 38, 43, 26, 44, 91, 39, 22, 27, 2, 3,  14, 19,
                         8,  11, 10, 31, 42, 13, 32, 0,  12, 35, 20, 5,  34, 41, 4,  25, 23, 28, 30, 9, 1, 37, 40};
    std::set<int> distinct;
    for (int row = 0; row < 46; ++row) {
        EXPECT_EQ(indicator.m_prefs[size_t(row)].IndID, ids[row]) << "row " << row;
        EXPECT_EQ(indicator.m_defaults[size_t(row)].IndID, ids[row]) << "row " << row;
        EXPECT_EQ(indicator.m_defaults[size_t(row)].Placement, indicator.m_prefs[size_t(row)].Placement) << row;
        EXPECT_EQ(indicator.m_defaults[size_t(row)].Reserved, 1) << row;
        distinct.insert(ids[row]);
    }
    // Checks the expected list itself: a repeated id above would shrink the set below 46 even if
    // the tables repeated it too.
    EXPECT_EQ(distinct.size(), 46u);
}

TEST(IndicatorTables, SpotRowsCarryTheirLooksLevelsAndBounds)
{
    const CGraphIndicator indicator;
    INDPREF aroon;
    // The lookup returns its row through the second argument, so a failed one has to stop the test
    // before the fields are read.
    ASSERT_TRUE(indicator.FindIndicatorPref(IND_AROON, aroon));
    EXPECT_EQ(Text(aroon.Abbreviation), QStringLiteral("AROON"));
    EXPECT_EQ(Text(aroon.FullName), QStringLiteral("Aroon"));
    ASSERT_EQ(aroon.LineCount, 2);
    ASSERT_NE(aroon.Lines, nullptr);
    EXPECT_STREQ(aroon.Lines[0].Name, "Up");
    EXPECT_EQ(aroon.Lines[0].LineColor, 0x000000FFu);
    EXPECT_EQ(aroon.Lines[0].LineStyle, 0);
    EXPECT_EQ(aroon.Lines[0].LineWidth, 1);
    EXPECT_STREQ(aroon.Lines[1].Name, "Down");
    EXPECT_EQ(aroon.Lines[1].LineColor, 0x000000FFu);
    // Both lines share one colour, so the style, 0 against 2, is what tells Down from Up.
    EXPECT_EQ(aroon.Lines[1].LineStyle, 2);
    EXPECT_EQ(aroon.Lines[1].LineColorUp, kAutomaticColour);
    ASSERT_EQ(aroon.LevelCount, 2);
    EXPECT_EQ(aroon.Levels[0].Value, 30.0);
    EXPECT_EQ(aroon.Levels[1].Value, 70.0);
    EXPECT_EQ(aroon.Levels[1].Color, 0x00FF0000u);
    EXPECT_EQ(aroon.Levels[1].Style, 2);
    EXPECT_EQ(aroon.AutoMin, -1);
    EXPECT_EQ(aroon.AutoMax, -1);
    // The fixed bounds leave 5 units on either side of Aroon's 0 to 100 range. Williams %R below
    // does the same around -100 to 0, giving -105 and 5.
    EXPECT_EQ(aroon.FixedMin, -5.0f);
    EXPECT_EQ(aroon.FixedMax, 105.0f);
    EXPECT_EQ(aroon.Decimals, -5);
    EXPECT_EQ(aroon.Defaults, nullptr);

    INDPREF volume;
    ASSERT_TRUE(indicator.FindIndicatorPref(IND_V, volume));
    EXPECT_EQ(volume.Placement, 2);
    ASSERT_NE(volume.Lines, nullptr);
    EXPECT_EQ(volume.Lines[0].BarStyle, 4);
    EXPECT_STREQ(volume.Lines[0].Name, "");
    EXPECT_EQ(volume.AutoMin, 0);
    EXPECT_EQ(volume.AutoMax, 1);

    INDPREF ichimoku;
    ASSERT_TRUE(indicator.FindIndicatorPref(IND_IKH, ichimoku));
    ASSERT_EQ(ichimoku.LineCount, 5);
    EXPECT_STREQ(ichimoku.Lines[4].Name, "Span B");
    EXPECT_EQ(ichimoku.Lines[4].LineColor, 0x00FF00FFu);

    INDPREF williams;
    ASSERT_TRUE(indicator.FindIndicatorPref(IND_WR, williams));
    EXPECT_EQ(Text(williams.Abbreviation), QStringLiteral("W%R"));
    EXPECT_EQ(williams.FixedMin, -105.0f);
    EXPECT_EQ(williams.FixedMax, 5.0f);
    EXPECT_EQ(williams.Levels[1].Value, -80.0);

    INDPREF plain;
    ASSERT_TRUE(indicator.FindIndicatorPref(IND_ADX, plain));
    // A null Lines pointer is a valid row, so code that walks the lines must test the pointer
    // before using it. Levels behaves the same way when LevelCount is 0.
    EXPECT_EQ(plain.Lines, nullptr) << "one line with the default look";
    EXPECT_EQ(plain.LevelCount, 0);
    EXPECT_EQ(plain.Levels, nullptr);

    INDPARAMS sar;
    ASSERT_TRUE(indicator.FindIndicatorParams(IND_SAR, sar));
    // The expected values are 0.02 and 0.2 rounded to float and then widened to double. The
    // comparison is exact, so a table storing the double 0.02 would fail here.
    EXPECT_EQ(sar.InitialStep, 0.019999999552965164);
    EXPECT_EQ(sar.MaximumStep, 0.20000000298023224);
    INDPARAMS smi;
    ASSERT_TRUE(indicator.FindIndicatorParams(IND_SMI, smi));
    EXPECT_EQ(smi.Periods4, 3);
    EXPECT_EQ(smi.AverageMethod, 1);
    EXPECT_EQ(smi.Level1, -40.0f);
    INDPARAMS bands;
    ASSERT_TRUE(indicator.FindIndicatorParams(IND_BB, bands));
    EXPECT_EQ(bands.Deviations, 2.0);
    EXPECT_EQ(bands.Periods1, 20);
    INDPARAMS volumeParams;
    ASSERT_TRUE(indicator.FindIndicatorParams(IND_V, volumeParams));
    EXPECT_EQ(volumeParams.PriceField, 6);
}

TEST(IndicatorTables, IdsAndKindsMapBothWays)
{
    struct Case {
        // Kinds run from 0 to 40. The first one past the end, 41, and the negative -1 both give
        // the id -1.
        int kind, id;
    } const kinds[] = {{39, 30}, {0, 6}, {23, 2}, {40, 42}, {26, 34}, {38, 1}, {41, -1}, {-1, -1}};
    for (const Case& c : kinds)
        EXPECT_EQ(IndicatorKindToId(c.kind), c.id) << "kind " << c.kind;
    struct Back {
        // Ids without a kind of their own fall back to kind 23. This covers 45 and -7, which have
        // no row, and also 0, 9, 37, 40 and 91, which do have rows.
        int id, kind;
    } const ids[] = {{30, 39}, {6, 0}, {2, 23}, {42, 40}, {91, 23}, {45, 23}, {0, 23}, {9, 23}, {37, 23}, {40, 23}, {-7, 23}};
    for (const Back& c : ids)
        EXPECT_EQ(IndicatorIdToKind(c.id), c.kind) << "id " << c.id;
    // Only this direction survives a round trip, for example 39 to 30 and back to 39. Starting
    // from an id can lose it: 91 gives kind 23, which gives id 2.
    for (int kind = 0; kind < kIndicatorKindCount; ++kind)
        EXPECT_EQ(IndicatorIdToKind(IndicatorKindToId(kind)), kind) << "kind " << kind;
}

TEST(IndicatorTables, FillingTwiceDoublesTheTableAndLookupsKeepTheFirstRow)
{
    CGraphIndicator indicator;
    // A changed first row of the moving average must win over the second.
    for (INDPARAMS& row : indicator.m_defaults)
        if (row.IndID == IND_MA)
            row.Periods1 = 77;
    // The constructor has already filled both tables, and these calls append instead of replacing,
    // so 46 rows become 92. The appended moving average row has the built-in 25 periods, so a
    // lookup that took the last match would return 25, not 77.
    indicator.GraphIndicatorDefaultsTable();
    indicator.GraphIndicatorNamesTable();
    EXPECT_EQ(indicator.m_defaults.size(), 92u);
    EXPECT_EQ(indicator.m_prefs.size(), 92u);
    INDPARAMS found;
    ASSERT_TRUE(indicator.FindIndicatorParams(IND_MA, found));
    EXPECT_EQ(found.Periods1, 77);

    // An id without a row leaves the record as it was.
    INDPARAMS kept;
    kept.Periods1 = 5;
    EXPECT_FALSE(indicator.FindIndicatorParams(45, kept));
    EXPECT_EQ(kept.Periods1, 5);
    INDPREF keptPref;
    keptPref.Decimals = 3;
    EXPECT_FALSE(indicator.FindIndicatorPref(-1, keptPref));
    EXPECT_EQ(keptPref.Decimals, 3);
}

TEST(IndicatorTables, EachIndicatorOwnsItsTables)
{
    CGraphIndicator first;
    const CGraphIndicator second;
    first.m_defaults.clear();
    EXPECT_EQ(second.m_defaults.size(), 46u);
    INDPARAMS p;
    EXPECT_TRUE(second.FindIndicatorParams(IND_RSI, p));
    // An emptied table makes the lookup return false; it does not fall back to a shared copy of
    // the built-in rows.
    EXPECT_FALSE(first.FindIndicatorParams(IND_RSI, p));
}

TEST(IndicatorTables, ANewIndicatorIsAVisibleUnselectedMovingAverageLine)
{
    CGraph parent;
    const CGraphIndicator made(&parent, 4);
    const CGraphIndicator plain;
    // Both constructors must give the same starting state; only the parent and the id, checked
    // after the loop, may differ.
    for (const CGraphIndicator* indicator : {&made, &plain}) {
        EXPECT_EQ(indicator->m_nKind, IK_MA);
        EXPECT_EQ(indicator->m_strName, QStringLiteral("MA"));
        EXPECT_EQ(indicator->m_bIsIndicator, 1);
        EXPECT_EQ(indicator->m_nGraphType, 2);
        EXPECT_TRUE(indicator->IsVisible());
        EXPECT_EQ(indicator->m_bSelected, 0);
        EXPECT_FALSE(indicator->m_bRangeValid);
        EXPECT_EQ(indicator->m_params.IndID, IND_MA);
        EXPECT_EQ(indicator->m_params.Periods1, 25);
        EXPECT_EQ(indicator->m_pref.IndID, IND_MA);
        EXPECT_EQ(Text(indicator->m_pref.FullName), QStringLiteral("Moving Average"));
        EXPECT_TRUE(indicator->m_output[0].empty());
    }
    EXPECT_EQ(made.m_pParent, &parent);
    EXPECT_EQ(made.m_nId, 4);
    EXPECT_EQ(plain.m_pParent, nullptr);
    EXPECT_EQ(plain.m_nId, 0);
}

TEST(IndicatorTables, ChangingTheKindReloadsParametersAndLooks)
{
    CGraphIndicator indicator;
    // Set to a value that differs from the stochastic's 5, so the check below proves that SetKind
    // overwrites edited parameters with the table row.
    indicator.m_params.Periods1 = 3;
    indicator.SetKind(IK_STOCH);
    EXPECT_EQ(indicator.m_params.IndID, IND_STOCH);
    EXPECT_EQ(indicator.m_params.Periods1, 5);
    EXPECT_EQ(indicator.m_pref.LineCount, 2);
    EXPECT_EQ(indicator.GetAbbreviation(), QStringLiteral("STOCH"));
    // A kind without an id keeps the records it had.
    indicator.SetKind(57);
    EXPECT_EQ(indicator.m_params.IndID, IND_STOCH);
    EXPECT_EQ(indicator.m_pref.IndID, IND_STOCH);
    // The kind did change to 57 while both records still describe the stochastic. The abbreviation
    // is therefore found from the kind, not read from m_pref, which would still give STOCH.
    EXPECT_EQ(indicator.GetAbbreviation(), QString());
    EXPECT_EQ(indicator.GetKindAbbreviation(IK_VHF), QStringLiteral("VHF"));
}

TEST(IndicatorTables, TitlesFollowTheKindsFormats)
{
    struct Case {
        IndicatorKind kind;
        // Edits the parameters before the title is made; null keeps the table defaults. The
        // lambdas below capture nothing, so they convert to this plain function pointer.
        void (*change)(INDPARAMS&);
        const char* title;
    } const cases[] = {
        {IK_MA, nullptr, "MA (C, 25, S)"},
        {IK_MA, [](INDPARAMS& p) { p.FullRange = 1; }, "MA (C, FR, S)"},
        {IK_MA, [](INDPARAMS& p) { p.PriceField = 9; }, "MA (, 25, S)"},
        {IK_MA, [](INDPARAMS& p) { p.AverageMethod = 2; p.PriceField = 4; }, "MA (M, 25, TRI)"},
        {IK_MA, [](INDPARAMS& p) { p.AverageMethod = 12; }, "MA (C, 25, )"},
        {IK_V, [](INDPARAMS& p) { p.VolumeInTrades = 1; }, "V (VT)"},
        {IK_V, nullptr, "V (V)"},
        {IK_SAR, nullptr, "SAR (0.02, 0.2)"},
        {IK_UO, nullptr, "UO (7, 14, 28)"},
        {IK_AD, nullptr, "AD"},
        {IK_CAD, nullptr, "CAD"},
        {IK_ADXR, nullptr, "ADXR (14)"},
        {IK_FISH, nullptr, "FISH (M, 10)"},
        {IK_EFI, nullptr, "EFI (2, S)"},
        {IK_OBV, nullptr, "OBV (C)"},
        {IK_MACD, nullptr, "MACD (C, 12, 26, 9, S)"},
        {IK_IFT, nullptr, "IFT (C, 6, 6, S)"},
        {IK_SMI, nullptr, "SMI (C, 5, 3, 3, 3, E)"},
        {IK_VPI, nullptr, "VPI (13, 20, S)"},
        {IK_BB, [](INDPARAMS& p) { p.AverageMethod = 6; }, "BB (C, 20, W)"},
        {IK_RSI, [](INDPARAMS& p) { p.AverageMethod = 5; p.PriceField = 5; }, "RSI (T, 14, SM)"},
    };
    // The change has to follow SetKind, which reloads m_params and would wipe it out. Unknown
    // codes leave an empty place between the separators, as in "MA (, 25, S)" for price field 9,
    // and the SAR steps stored as floats print in short form as 0.02 and 0.2.
    for (const Case& c : cases) {
        CGraphIndicator indicator;
        indicator.SetKind(c.kind);
        if (c.change)
            c.change(indicator.m_params);
        EXPECT_EQ(indicator.GetText(), QString::fromLatin1(c.title)) << c.title;
    }
    // A kind outside the table titles itself as a moving average would,
    // with no abbreviation.
    CGraphIndicator stray;
    // Written directly, without SetKind, so the parameters remain those of the moving average. The
    // title starts with a space because the empty abbreviation is still followed by the separator.
    stray.m_nKind = 41;
    EXPECT_EQ(stray.GetText(), QStringLiteral(" (C, 25, S)"));
}

TEST(IndicatorTables, ACaptionIsTheTextWhateverTheKind)
{
    // The braced list needs one common element type, so the constants are cast to match the plain
    // 41.
    for (IndicatorKind kind : {IndicatorKind(IK_MA), IndicatorKind(IK_SAR), IndicatorKind(IK_AD), 41}) {
        CGraphIndicator indicator;
        indicator.m_nKind = kind;
        indicator.m_strCaption = QStringLiteral("  my line ");
        // The caption comes back with its leading and trailing spaces untouched, and no parameters
        // are appended to it.
        EXPECT_EQ(indicator.GetText(), QStringLiteral("  my line "));
    }
}

TEST(IndicatorTables, LettersOfPriceFieldsAndMethods)
{
    const char* prices[] = {"O", "H", "L", "C", "M", "T", "V", "", ""};
    for (int code = 0; code < 9; ++code) {
        INDPARAMS p;
        // The last round stands for -1, so the codes just outside both ends of the valid range 0
        // to 6 are checked: 7 and -1 both give empty text.
        p.PriceField = code == 8 ? -1 : code;
        EXPECT_EQ(PriceFieldLetters(p), QString::fromLatin1(prices[code])) << code;
    }
    const char* methods[] = {"S", "E", "TRI", "EP", "A", "SM", "W", ""};
    // Methods 0 to 6 have letters, and 7, the first beyond them, gives empty text.
    for (int method = 0; method < 8; ++method)
        EXPECT_EQ(AverageMethodLetters(method), QString::fromLatin1(methods[method])) << method;
}

} // namespace
