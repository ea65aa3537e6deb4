// Board, market and index rows: their field tables in both modes, the index
// value's tick and change, and copies.
#include "support/Conformance.h"
#include "support/RowTesting.h"

#include "core/iface/MicexIface.h"
#include "tables/RowFactory.h"
#include "tables/TableList.h"
#include "tables/rows/BoardRows.h"

#include <gtest/gtest.h>

#include <memory>

using namespace conformance;
using rowtest::Apply;
using rowtest::LE;
using rowtest::ModeList;

namespace {

// Each entry pairs a field code with the reader, the member it fills and the stamp a change
// causes. STATUS alone is field-stamped here; the descriptive columns move the whole row.
std::vector<ExpectedField> BoardTextFields()
{
    return {
        Expect<R::Text, &CLBoard::BOARDID>(78, S::Row),
        Expect<R::TrimmedText, &CLBoard::BOARDNAME>(79, S::Row),
        Expect<R::TrimmedText, &CLBoard::LATNAME>(1672, S::Row),
        Expect<R::Text, &CLBoard::STATUS>(6, S::Field),
        Expect<R::Text, &CLBoard::MARKETID>(80, S::Row),
    };
}

// Binary mode keeps all the text-mode entries and adds to them, so a change to the shared five
// affects both expectations. ExpectCustom fixes only a code and a stamp; it names no reader or
// member.
std::vector<ExpectedField> BoardBinaryFields()
{
    std::vector<ExpectedField> f = BoardTextFields();
    f.insert(f.end(), {
        Expect<R::Text, &CLBoard::DAYCURRENCY>(5000, S::Field),
        ExpectCustom(5001, S::Field),
        Expect<R::Text, &CLBoard::RANGE>(5002, S::Field),
        Expect<R::Text, &CLBoard::SPREAD>(5003, S::Field),
        Expect<R::Text, &CLBoard::LIMITS>(5004, S::Field),
        Expect<R::Text, &CLBoard::QUOTE>(5005, S::Field),
        Expect<R::Text, &CLBoard::TAUCTION>(5006, S::Field),
        Expect<R::Text, &CLBoard::TBQ>(5007, S::Field),
        Expect<R::Text, &CLBoard::TQUOTE>(5008, S::Field),
        Expect<R::Text, &CLBoard::TRULES>(5009, S::Field),
        Expect<R::Text, &CLBoard::TTRADE>(5010, S::Field),
        ExpectRevId(),
        ExpectRevId2(),
    });
    return f;
}

// Used for both modes, as the market row reads the same fields either way. STATUS is row-stamped
// here, unlike the board's.
std::vector<ExpectedField> MarketFields()
{
    return {
        Expect<R::Text, &CLMarket::MARKETID>(80, S::Row),
        Expect<R::TrimmedText, &CLMarket::MARKETNAME>(77, S::Row),
        Expect<R::Text, &CLMarket::STATUS>(6, S::Row),
        Expect<R::TrimmedText, &CLMarket::LATNAME>(1672, S::Row),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// Text mode leaves the descriptive columns unstamped and stamps the values on each read, changed
// or not. Field 22 is custom only here, because its text has to be scaled by the row's decimals.
std::vector<ExpectedField> IndexTextFields()
{
    return {
        Expect<R::Text, &CLIndex::INDEXBOARD>(72, S::None),
        Expect<R::Text, &CLIndex::INDEXCODE>(73, S::None),
        Expect<R::Text, &CLIndex::NAME>(74, S::None),
        Expect<R::TrimmedText, &CLIndex::SHORTNAME>(5, S::None),
        Expect<R::IntegerText, &CLIndex::DECIMALS>(13, S::None),
        Expect<R::DecimalText, &CLIndex::LASTVALUE>(76, S::AlwaysField),
        ExpectCustom(75, S::AlwaysField),
        Expect<R::DecimalText, &CLIndex::LOW>(18, S::AlwaysField),
        Expect<R::DecimalText, &CLIndex::HIGH>(17, S::AlwaysField),
        ExpectCustom(22, S::AlwaysField),
        Expect<R::TimeText, &CLIndex::TIME>(1504, S::None),
        Expect<R::Int64Text, &CLIndex::CAPITALIZATION>(1927, S::AlwaysField),
        Expect<R::IntegerText, &CLIndex::INDEXCROSSRATE>(1685, S::AlwaysField),
    };
}

// Unlike text mode, values are stamped only when they change, field 22 is stored as it arrives,
// and CHANGE is a field of its own instead of only a computed result.
std::vector<ExpectedField> IndexBinaryFields()
{
    return {
        Expect<R::Text, &CLIndex::INDEXBOARD>(72, S::Row),
        Expect<R::Text, &CLIndex::INDEXCODE>(73, S::Row),
        Expect<R::Text, &CLIndex::NAME>(74, S::Row),
        Expect<R::TrimmedText, &CLIndex::SHORTNAME>(5, S::Row),
        Expect<R::Byte, &CLIndex::DECIMALS>(13, S::Row),
        Expect<R::Int32, &CLIndex::LASTVALUE>(76, S::Field),
        ExpectCustom(75, S::Field),
        Expect<R::Int32, &CLIndex::LOW>(18, S::Field),
        Expect<R::Int32, &CLIndex::HIGH>(17, S::Field),
        Expect<R::Int64, &CLIndex::VALTODAY>(22, S::Field),
        Expect<R::IntegerByType, &CLIndex::TIME>(1504, S::Field),
        Expect<R::Int64, &CLIndex::CAPITALIZATION>(1927, S::Field),
        Expect<R::Int32, &CLIndex::INDEXCROSSRATE>(1685, S::Field),
        Expect<R::Int32, &CLIndex::CHANGE>(1546, S::Field),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

} // namespace

// The second argument selects the mode, true for text and false for binary.
TEST(BoardRows, Conformance)
{
    CheckConformance(CLBoard::kKind, true, BoardTextFields());
    CheckConformance(CLBoard::kKind, false, BoardBinaryFields());
    CheckConformance(CLMarket::kKind, true, MarketFields());
    CheckConformance(CLMarket::kKind, false, MarketFields());
    CheckConformance(CLIndex::kKind, true, IndexTextFields());
    CheckConformance(CLIndex::kKind, false, IndexBinaryFields());
}

// Ordinary boards and cross boards share one row class, so both tables must give kind 11. The
// factory hands over ownership, hence the unique_ptr.
TEST(BoardRows, FactoryMakesTheRowsOfTheirTables)
{
    struct Case {
        int32_t table;
        uint8_t kind;
    } cases[] = {{TableCode::BOARDS, 11}, {TableCode::CROSSBOARDS, 11}, {TableCode::MARKETS, 12},
                 {TableCode::INDEXES, 10}};
    for (const Case& c : cases) {
        std::unique_ptr<CItem> row(RowFactory::CreateForTable(c.table));
        ASSERT_NE(row, nullptr) << c.table;
        EXPECT_EQ(row->m_nKind, c.kind);
    }
}

// The field arrives as 32 bits and is kept in 64. The sign must survive the widening, which the -3
// checks.
TEST(BoardRows, DayVolumeIsWidenedAndComparedInItsLowBits)
{
    ModeList list(false);
    CLBoard b;
    ASSERT_EQ(Apply(list, b, FieldCode::DAYVOLUME, LE<int32_t>(-3), 18), 1);
    EXPECT_EQ(b.DAYVOLUME, -3);
    EXPECT_EQ(b.m_changeMap.Get(FieldCode::DAYVOLUME), 1);
    // The low 32 bits of this value are 9, the same as the number about to arrive. The comparison
    // sees no difference and the counter stays at 1, yet the stored value is still overwritten
    // with 9.
    b.DAYVOLUME = (1LL << 32) + 9;
    ASSERT_EQ(Apply(list, b, FieldCode::DAYVOLUME, LE<int32_t>(9), 18), 1);
    EXPECT_EQ(b.DAYVOLUME, 9);
    EXPECT_EQ(list.m_nFieldSeq, 1) << "a change above bit 31 alone is no change";
}

// TickDelta is the step from the previous value and is held for a while so that it can be seen;
// CHANGE and ChangeRatio compare with LASTVALUE instead. Both modes must give the same results.
TEST(IndexRow, TickAndChangeOfTheValue)
{
    for (bool textMode : {false, true}) {
        SCOPED_TRACE(textMode ? "text mode" : "binary mode");
        ModeList list(textMode);
        // Builds the same number for either mode: 9 characters padded on the left, or 4
        // little-endian bytes. The type passed to Apply has to match.
        auto value = [&](int v) { return textMode ? QByteArray::number(v).rightJustified(9, ' ') : LE<int32_t>(v); };
        const int type = textMode ? 3 : 18;
        CLIndex x;
        x.m_bNew = 1;
        // LASTVALUE has to be read first, since the change is computed when CURRENTVALUE arrives:
        // 150000 - 148000 = 2000, and 2000 * 1000000 / 148000 = 13513 after truncation.
        ASSERT_EQ(Apply(list, x, FieldCode::LASTVALUE, value(148000), type), 1);
        ASSERT_EQ(Apply(list, x, FieldCode::CURRENTVALUE, value(150000), type), 1);
        // For a new row the first value becomes the base, so there is no tick yet. Otherwise the
        // whole index value would appear as a jump.
        EXPECT_EQ(x.TickBase, 150000);
        EXPECT_EQ(x.TickDelta, 0);
        EXPECT_EQ(x.CHANGE, 2000);
        EXPECT_EQ(x.ChangeRatio, 13513);

        x.m_bNew = 0;
        // 150500 - 150000 gives a tick of 500 and starts the countdown at 5, while the change from
        // LASTVALUE grows to 2500.
        ASSERT_EQ(Apply(list, x, FieldCode::CURRENTVALUE, value(150500), type), 1);
        EXPECT_EQ(x.TickDelta, 500);
        EXPECT_EQ(x.TickCountdown, 5);
        EXPECT_EQ(x.CHANGE, 2500);
        // Repeated equal values count down from 4 to 0 and keep the tick. Reaching 0 does not
        // clear it yet.
        for (int read = 1; read <= 5; ++read) {
            ASSERT_EQ(Apply(list, x, FieldCode::CURRENTVALUE, value(150500), type), 1);
            EXPECT_EQ(x.TickCountdown, 5 - read);
            EXPECT_EQ(x.TickDelta, 500);
        }
        // The sixth equal read finds the countdown at 0 and only now clears the tick.
        ASSERT_EQ(Apply(list, x, FieldCode::CURRENTVALUE, value(150500), type), 1);
        EXPECT_EQ(x.TickDelta, 0);
        EXPECT_EQ(x.TickCountdown, 0);
    }
}

// The ratio is the change times 1000000 divided by the previous value, so 3000 on 150000 gives
// 20000, which is 2 percent. With 100000000 as the change the product is 10^14, far beyond 32
// bits.
TEST(IndexRow, ChangeRatioCases)
{
    struct Case {
        const char* name;
        int32_t last, current;
        int32_t change, ratio;
    } cases[] = {
        {"30.00 points on 1500.00", 150000, 153000, 3000, 20000},
        {"a fall truncates toward zero", 148000, 146000, -2000, -13513},
        {"large values in 64 bits", 2000000000, 2100000000, 100000000, 50000},
        {"no previous value", 0, 150000, 7, 9},
        {"negative previous value", -5, 150000, 7, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModeList list(false);
        CLIndex x;
        x.LASTVALUE = c.last;
        // Marker values for the last two cases: with a previous value of zero or below nothing is
        // computed, so 7 and 9 must still be there.
        x.CHANGE = 7;
        x.ChangeRatio = 9;
        ASSERT_EQ(Apply(list, x, FieldCode::CURRENTVALUE, LE<int32_t>(c.current), 18), 1);
        EXPECT_EQ(x.CHANGE, c.change);
        EXPECT_EQ(x.ChangeRatio, c.ratio);
    }
}

// Text mode multiplies by ten to the power of DECIMALS: 1234 with 2 decimals becomes 123400. The
// decimals therefore have to be stored before the value is read.
TEST(IndexRow, TextValueTodayScaledByTheStoredDecimals)
{
    ModeList text(true);
    CLIndex x;
    ASSERT_EQ(Apply(text, x, FieldCode::DECIMALS, " 2", 1), 1);
    ASSERT_EQ(Apply(text, x, FieldCode::VALTODAY, "      1234", 1), 1);
    EXPECT_EQ(x.VALTODAY, 123400);
    x.DECIMALS = 30;
    ASSERT_EQ(Apply(text, x, FieldCode::VALTODAY, "      1234", 1), 1);
    EXPECT_EQ(x.VALTODAY, INT64_MAX) << "a product past 64 bits saturates";

    ModeList binary(false);
    CLIndex y;
    // Set to show that binary mode ignores it: 1234 stays 1234.
    y.DECIMALS = 2;
    ASSERT_EQ(Apply(binary, y, FieldCode::VALTODAY, LE<int64_t>(1234), 19), 1);
    EXPECT_EQ(y.VALTODAY, 1234);
}

// LASTVALUE carries the always-field stamp in text mode. The second, equal value advances both the
// list's and the row's counter, so a moved counter does not prove that the value differs.
TEST(IndexRow, UnchangedTextValueStillAdvancesTheFieldCounter)
{
    ModeList list(true);
    CLIndex x;
    ASSERT_EQ(Apply(list, x, FieldCode::LASTVALUE, "   148000", 3), 1);
    ASSERT_EQ(Apply(list, x, FieldCode::LASTVALUE, "   148000", 3), 1);
    EXPECT_EQ(list.m_nFieldSeq, 2);
    EXPECT_EQ(x.m_nFieldSeq, 2);
    EXPECT_TRUE(x.m_changeMap.IsEmpty()) << "the always-field stamp writes no map";
}

TEST(BoardRows, CopiesCarryTextsAndNumbersButNoChangeMap)
{
    CLBoard board;
    board.m_nId = 3;
    board.BOARDID = QStringLiteral("TQBR");
    board.TTRADE = QStringLiteral("T");
    board.DAYVOLUME = 77;
    board.AuxValue8 = 8;
    // Gives the source a non-empty map; without it the check that the copy's map is empty would
    // pass even if maps were copied.
    board.m_changeMap.Set(FieldCode::STATUS, 5);
    const CLBoard boardCopy(board);
    EXPECT_EQ(boardCopy.m_nKind, 11);
    EXPECT_EQ(boardCopy.m_nId, 3);
    EXPECT_EQ(boardCopy.BOARDID, QStringLiteral("TQBR"));
    EXPECT_EQ(boardCopy.TTRADE, QStringLiteral("T"));
    EXPECT_EQ(boardCopy.DAYVOLUME, 77);
    EXPECT_EQ(boardCopy.AuxValue8, 8);
    EXPECT_TRUE(boardCopy.m_changeMap.IsEmpty());

    CLMarket market;
    market.MARKETID = QStringLiteral("FOND");
    market.LATNAME = QStringLiteral("Equities");
    // Clone works through the base pointer and returns an object the caller owns. The dynamic_cast
    // checks that the copy has the market's real class and is not a bare CItem.
    std::unique_ptr<CItem> marketCopy(RowFactory::Clone(&market));
    ASSERT_NE(dynamic_cast<CLMarket*>(marketCopy.get()), nullptr);
    EXPECT_EQ(static_cast<CLMarket&>(*marketCopy).LATNAME, QStringLiteral("Equities"));

    // The source is a CXIndex but the copy is a plain CLIndex, so the copy must report kind 10 and
    // still carry the values, including the computed tick and ratio.
    CXIndex index;
    index.INDEXCODE = QStringLiteral("IMOEX");
    index.CURRENTVALUE = 300000;
    index.TickDelta = 5;
    index.ChangeRatio = 11;
    index.TIME = 1700000000;
    index.m_changeMap.Set(FieldCode::HIGH, 2);
    const CLIndex indexCopy(index);
    EXPECT_EQ(indexCopy.m_nKind, 10);
    EXPECT_EQ(indexCopy.INDEXCODE, QStringLiteral("IMOEX"));
    EXPECT_EQ(indexCopy.CURRENTVALUE, 300000);
    EXPECT_EQ(indexCopy.TickDelta, 5);
    EXPECT_EQ(indexCopy.ChangeRatio, 11);
    EXPECT_EQ(indexCopy.TIME, 1700000000);
    EXPECT_TRUE(indexCopy.m_changeMap.IsEmpty());
}
