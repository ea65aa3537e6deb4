// Clearing positions and risk-rate rows: the field tables, fixed-point values
// that follow the server's decimals, and the row id that IND_RISK_RATES sends.
#include "support/BrokerIface.h"
#include "support/RowTesting.h"
#include "support/Conformance.h"

#include "tables/RowFactory.h"
#include "tables/TableList.h"
#include "tables/rows/Clearing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace conformance;

namespace {

// Checks how three kinds of clearing row take their values from the server. The functions in the
// unnamed namespace pair each server code with a reader, a member and a scope, which tells whether
// a change counts for the row or for a field, and the first test hands these lists to
// CheckConformance. The tests on changing values build a bare CTableList in interface mode 2, push
// one value at a time through rowtest::Apply and read back the member and the counters. Those
// counters live in the list and carry over from call to call, so the expected numbers depend on
// the order of the calls.
std::vector<ExpectedField> ClrPositionFields()
{
    return {
        Expect<R::Text, &CLClrPositions::ENTITYID>(1972, S::Row),
        Expect<R::Text, &CLClrPositions::SECCODE>(2, S::Row),
        Expect<R::Byte, &CLClrPositions::ENTITYTYPE>(1973, S::Row),
        Expect<R::Byte, &CLClrPositions::INSTTYPE>(1979, S::Row),
        Expect<R::Int32, &CLClrPositions::SHIFT>(1974, S::Row),
        Expect<R::Int32, &CLClrPositions::SESSIONID>(1033, S::Field),
        Expect<R::Int32, &CLClrPositions::CLEARINGID>(1980, S::Field),
        Expect<R::Int64, &CLClrPositions::TRANSFERID>(1983, S::Field),
        Expect<R::FixedPoint, &CLClrPositions::OPENBAL>(51, S::Field),
        Expect<R::FixedPoint, &CLClrPositions::CURRENTPOS>(58, S::Field),
        Expect<R::FixedPoint, &CLClrPositions::CLEARAMOUNT>(1987, S::Field),
        Expect<R::FixedPoint, &CLClrPositions::AMOUNTBUY>(1975, S::Field),
        Expect<R::FixedPoint, &CLClrPositions::AMOUNTSELL>(1976, S::Field),
        Expect<R::FixedPoint, &CLClrPositions::VALUEBUY>(1977, S::Field),
        Expect<R::FixedPoint, &CLClrPositions::VALUESELL>(1978, S::Field),
        ExpectRowState(),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// SESSIONID and CLEARINGID are row-scoped here, while the same codes 1033 and 1980 are
// field-scoped for positions. A code therefore does not settle the scope, and entries cannot be
// copied from one table to the other unchecked.
std::vector<ExpectedField> RiskRateFields()
{
    return {
        Expect<R::Int64, &CLRiskRates::CURRENCYID>(1662, S::Row),
        Expect<R::Text, &CLRiskRates::SECCODE>(2, S::Row),
        Expect<R::Byte, &CLRiskRates::INSTTYPE>(1979, S::Row),
        Expect<R::Int32, &CLRiskRates::SESSIONID>(1033, S::Row),
        Expect<R::Int32, &CLRiskRates::CLEARINGID>(1980, S::Row),
        Expect<R::Int64, &CLRiskRates::TIME>(1504, S::Field),
        Expect<R::FixedPoint, &CLRiskRates::PRICE>(38, S::Field),
        Expect<R::FixedPoint, &CLRiskRates::RATEDOWN>(1982, S::Field),
        Expect<R::FixedPoint, &CLRiskRates::RATEUP>(1981, S::Field),
        ExpectRowState(),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// Code 1042 names no member because its value goes into m_nId. ExpectRowState is left out since
// these rows ignore code 4100, and CURRENCYID is text here although code 1662 is a 64-bit integer
// for CLRiskRates.
std::vector<ExpectedField> IndRiskRateFields()
{
    return {
        ExpectCustom(1042, S::Row),
        Expect<R::Text, &CLIndRiskRates::MARKETID>(80, S::Row),
        Expect<R::Text, &CLIndRiskRates::SECCODE>(2, S::Row),
        Expect<R::Text, &CLIndRiskRates::GROUP>(1682, S::Row),
        Expect<R::Text, &CLIndRiskRates::ISIN>(1667, S::Row),
        Expect<R::Text, &CLIndRiskRates::CURRENCYID>(1662, S::Row),
        Expect<R::IntegerByType, &CLIndRiskRates::TRADEDATE>(1717, S::Row),
        Expect<R::Double, &CLIndRiskRates::DISCOUNT_SYM>(2019, S::Field),
        Expect<R::Double, &CLIndRiskRates::DISCOUNT_L>(1911, S::Field),
        Expect<R::Double, &CLIndRiskRates::DISCOUNT_H>(1912, S::Field),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

} // namespace

TEST(ClearingRows, DecodeAsTheirFieldTablesSayInEitherMode)
{
    for (bool textMode : {false, true}) {
        // The first argument is the row kind, not the table code: the factory test reaches the
        // same classes through 703, 704 and 707.
        CheckConformance(215, textMode, ClrPositionFields());
        CheckConformance(216, textMode, RiskRateFields());
        CheckConformance(219, textMode, IndRiskRateFields());
    }
}

TEST(ClearingRows, FactoryMakesEachTableItsClass)
{
    const std::pair<int32_t, const char*> cases[] = {
        {703, "CLClrPositions"}, {704, "CLRiskRates"}, {707, "CLIndRiskRates"}};
    for (const auto& [code, name] : cases) {
        CTableList list;
        // CreateRow picks the class from this code, so it has to be set first.
        list.m_nTableCode = code;
        std::unique_ptr<CItem> row(list.CreateRow());
        ASSERT_NE(row, nullptr) << code;
        EXPECT_STREQ(row->GetRuntimeClassName(), name);
    }
    // A fresh rate reads as zero with scale 1 before any value arrives.
    CLRiskRates rates;
    EXPECT_EQ(rates.PRICE, FixedPoint::Make(0, 0));
    // The scale is ten to the power of the decimals: none give 1, and the four in the copy test
    // give 10000.
    EXPECT_EQ(rates.PRICE.scale, 1);
}

// A value counts as changed only if it still differs once it is brought to the decimals the row
// already holds.
TEST(ClearingRows, FixedPointTakesTheServersDecimalsAndStampsOnlyRealChanges)
{
    struct Case {
        FixedPoint before;
        int64_t mantissa;
        uint8_t decimals;
        bool changed;
    };
    // With 1500 at 3 decimals, a sent 151 at 2 becomes 1510 and differs. With 1500 at 2 decimals,
    // a sent 15001 at 3 is cut to 1500 and matches.
    const Case cases[] = {
        {FixedPoint::Make(1500, 3), 150, 2, false},  // 1.500 and 1.50
        {FixedPoint::Make(1500, 2), 15000, 3, false},
        {FixedPoint::Make(1500, 3), 151, 2, true},
        {FixedPoint::Make(1500, 2), 15001, 3, false},  // the extra digit is dropped before comparing
        {FixedPoint::Make(0, 0), 0, 4, false},
        {FixedPoint::Make(7, 0), 7, 0, false},
        {FixedPoint::Make(7, 0), -7, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before.mantissa << "/" << int(c.before.decimals) << " <- "
                                        << c.mantissa << "/" << int(c.decimals));
        // A new list for each case starts m_nFieldSeq at 0, so the check below can expect exactly
        // 1 or 0.
        CTableList list;
        list.m_nIfaceMode = 2;
        CLClrPositions row;
        row.OPENBAL = c.before;
        // Apply returns 1 for an unchanged value too, so its result says nothing about whether a
        // change was counted.
        ASSERT_EQ(rowtest::Apply(list, row, 51, rowtest::Fixed(c.mantissa, c.decimals), 0x22), 1);
        // The sent value replaces the old one even when nothing is stamped: after 15001 at 3
        // decimals the row holds 15.001 instead of 15.00, with no entry in the change map.
        EXPECT_EQ(row.OPENBAL, FixedPoint::Make(c.mantissa, c.decimals));
        EXPECT_EQ(list.m_nFieldSeq, c.changed ? 1 : 0);
        EXPECT_EQ(row.m_changeMap.Contains(51), c.changed);
    }
}

TEST(ClearingRows, IndividualRatesTakeTheirRowIdAndDateFromTheServer)
{
    CTableList list;
    list.m_nIfaceMode = 2;
    CLIndRiskRates row;
    ASSERT_EQ(rowtest::Apply(list, row, 1042, rowtest::LE<int32_t>(31337), 18), 1);
    EXPECT_EQ(row.m_nId, 31337);
    EXPECT_EQ(list.m_nRowSeq, 1);
    // The row is stamped with the number that the list's counter has just reached.
    EXPECT_EQ(row.m_nRowSeq, 1);
    ASSERT_EQ(rowtest::Apply(list, row, 1042, rowtest::LE<int32_t>(31337), 18), 1);
    EXPECT_EQ(list.m_nRowSeq, 1) << "an unchanged id is no change";
    // A negative id is stored as it stands and counts as a second change.
    ASSERT_EQ(rowtest::Apply(list, row, 1042, rowtest::LE<int32_t>(-2), 18), 1);
    EXPECT_EQ(row.m_nId, -2);
    EXPECT_EQ(list.m_nRowSeq, 2);

    // TRADEDATE: 64 bits for type 0x25, else 32 bits sign-extended.
    ASSERT_EQ(rowtest::Apply(list, row, 1717, rowtest::LE<int32_t>(-1), 18), 1);
    EXPECT_EQ(row.TRADEDATE, -1);
    ASSERT_EQ(rowtest::Apply(list, row, 1717, rowtest::LE<int64_t>(5000000000LL), 0x25), 1);
    EXPECT_EQ(row.TRADEDATE, 5000000000LL);
    // Type 19 reads only the low four of these eight little-endian bytes: 5000000000 - 4294967296
    // = 705032704.
    ASSERT_EQ(rowtest::Apply(list, row, 1717, rowtest::LE<int64_t>(5000000000LL), 19), 1);
    EXPECT_EQ(row.TRADEDATE, int64_t(int32_t(uint32_t(5000000000ULL))));

    // No ROWSTATE for these rows.
    ASSERT_EQ(rowtest::Apply(list, row, 4100, QByteArray(1, '\x01'), 16), 1);
    EXPECT_EQ(row.m_nState, 0);
}

// A NaN compares unequal even to itself, so sending the same bytes again still looks like a new
// value.
TEST(ClearingRows, ADiscountThatIsNotANumberCountsAsAChangeEveryTime)
{
    CTableList list;
    list.m_nIfaceMode = 2;
    CLIndRiskRates row;
    // The row must not be new here, because a change to a new row can count in the list without
    // entering the row's change map, as the connection rows show.
    row.m_bNew = 0;
    const QByteArray nan = rowtest::LE<double>(std::numeric_limits<double>::quiet_NaN());
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(rowtest::Apply(list, row, 1911, nan, 0x21), 1);
        EXPECT_TRUE(std::isnan(row.DISCOUNT_L));
        EXPECT_EQ(list.m_nFieldSeq, i);
        // The map keeps the list's number for the latest change, so the entry is overwritten with
        // 1, 2 and then 3.
        EXPECT_EQ(row.m_changeMap.Get(1911), i);
    }
}

// The two ways of copying treat the map differently: a copy-constructed row starts with an empty
// one, while assignment leaves the target's own entries in place and brings none over.
TEST(ClearingRows, CopyCarriesFixedPointsWholeButNeverTheChangeMap)
{
    CLRiskRates source;
    source.PRICE = FixedPoint::Make(12345, 4);
    source.m_nRiskValue1 = 6;
    source.m_changeMap.Set(38, 2);
    CLRiskRates copy(source);
    EXPECT_EQ(copy.PRICE, FixedPoint::Make(12345, 4));
    EXPECT_EQ(copy.m_nRiskValue1, 6);
    EXPECT_TRUE(copy.m_changeMap.IsEmpty());
    CLRiskRates target;
    // This entry uses a code the source lacks, so the checks below can tell a kept map from a
    // replaced or merged one.
    target.m_changeMap.Set(1504, 1);
    target = source;
    EXPECT_EQ(target.PRICE.scale, 10000);
    EXPECT_TRUE(target.m_changeMap.Contains(1504));
    EXPECT_FALSE(target.m_changeMap.Contains(38));
}
