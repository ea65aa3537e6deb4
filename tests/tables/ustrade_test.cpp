// Trade report rows: the field tables of both modes, the change map, the
// time texts and the widened 32-bit quantity.
#include "support/BrokerIface.h"
#include "support/RowTesting.h"
#include "support/Conformance.h"

#include "core/ProtocolValues.h"
#include "tables/RowFactory.h"
#include "tables/TableList.h"
#include "tables/rows/UsTrade.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

using namespace conformance;

namespace {

// Checks how raw field bytes become members of a CLUsTrade row. Two lists of expected fields, one
// for text mode and one for binary mode, go to CheckConformance, which holds the row's real tables
// against them. The other decoding tests push bytes through rowtest::Apply into a row and a
// CTableList, then look at the stored value, the list's m_nFieldSeq counter and the row's change
// map. That counter lives in the list and grows with each stored change, so the expected numbers
// depend on starting with a fresh list and on the order of the Apply calls.
std::vector<ExpectedField> UsTradeTextFields()
{
    // The codes do not ascend, so find an entry by its code and not by its place. Code 1721 is
    // SETTLETIME, given as custom because it reads unlike the TimeText fields: "000000" leaves it
    // at zero, where CLEARINGTIME and CONFIRMTIME take midnight. TimeTexts checks the values it
    // must give.
    return {
        Expect<R::Int64Text, &CLUsTrade::TRADENO>(45, S::None),
        Expect<R::Text, &CLUsTrade::SECBOARD>(1, S::None),
        Expect<R::Text, &CLUsTrade::SECCODE>(2, S::None),
        Expect<R::Text, &CLUsTrade::BUYSELL>(31, S::None),
        Expect<R::DecimalText, &CLUsTrade::PRICE>(38, S::AlwaysField),
        Expect<R::WideIntegerText, &CLUsTrade::QUANTITY>(39, S::AlwaysField),
        Expect<R::Int64Text, &CLUsTrade::VALUE>(23, S::AlwaysField),
        Expect<R::Text, &CLUsTrade::FIRMID>(37, S::None),
        Expect<R::Text, &CLUsTrade::TRDACCID>(66, S::None),
        Expect<R::Text, &CLUsTrade::STATUS>(6, S::AlwaysField),
        Expect<R::Int64Text, &CLUsTrade::ACCRUEDINT>(41, S::AlwaysField),
        Expect<R::Text, &CLUsTrade::BROKERREF>(34, S::None),
        Expect<R::WideIntegerText, &CLUsTrade::BALANCE>(40, S::AlwaysField),
        Expect<R::Text, &CLUsTrade::TYPE>(67, S::None),
        Expect<R::Int64Text, &CLUsTrade::ORDERNO>(28, S::None),
        Expect<R::Text, &CLUsTrade::SETTLECODE>(1563, S::None),
        Expect<R::DateText, &CLUsTrade::TRADEDATE>(1717, S::None),
        Expect<R::DateText, &CLUsTrade::SETTLEDATE>(1567, S::None),
        Expect<R::Text, &CLUsTrade::CPFIRMID>(1569, S::None),
        Expect<R::Text, &CLUsTrade::CPTRDACCID>(1711, S::None),
        Expect<R::Int64Text, &CLUsTrade::REPORTNO>(1712, S::AlwaysField),
        Expect<R::Int64Text, &CLUsTrade::CPREPORTNO>(1718, S::AlwaysField),
        Expect<R::Int64Text, &CLUsTrade::REPOTRADENO>(1719, S::None),
        Expect<R::DecimalText, &CLUsTrade::PRICE1>(1720, S::AlwaysField),
        Expect<R::DecimalText, &CLUsTrade::REPORATE>(1624, S::AlwaysField),
        Expect<R::DecimalText, &CLUsTrade::PRICE2>(1568, S::AlwaysField),
        Expect<R::Int64Text, &CLUsTrade::COMMISSION>(1585, S::AlwaysField),
        ExpectCustom(1721, S::AlwaysField),
        Expect<R::Int64Text, &CLUsTrade::AMOUNT>(1722, S::AlwaysField),
        Expect<R::Int64Text, &CLUsTrade::REPOVALUE>(1656, S::AlwaysField),
        Expect<R::IntegerText, &CLUsTrade::REPOTERM>(1629, S::AlwaysField),
        Expect<R::Int64Text, &CLUsTrade::REPO2VALUE>(1657, S::AlwaysField),
        Expect<R::Int64Text, &CLUsTrade::RETURNVALUE>(1723, S::AlwaysField),
        Expect<R::DecimalText, &CLUsTrade::DISCOUNT>(1724, S::AlwaysField),
        Expect<R::DecimalText, &CLUsTrade::LOWERDISCOUNT>(1641, S::AlwaysField),
        Expect<R::DecimalText, &CLUsTrade::UPPERDISCOUNT>(1642, S::AlwaysField),
        Expect<R::Text, &CLUsTrade::BLOCKSECURITIES>(1643, S::AlwaysField),
        Expect<R::Text, &CLUsTrade::URGENCYFLAG>(1725, S::AlwaysField),
        Expect<R::Text, &CLUsTrade::OPERATIONTYPE>(1726, S::None),
        Expect<R::DecimalText, &CLUsTrade::EXPECTEDDISCOUNT>(1727, S::AlwaysField),
        Expect<R::WideIntegerText, &CLUsTrade::EXPECTEDQUANTITY>(1728, S::AlwaysField),
        Expect<R::Int64Text, &CLUsTrade::EXPECTEDREPOVALUE>(1729, S::AlwaysField),
        Expect<R::Int64Text, &CLUsTrade::EXPECTEDREPO2VALUE>(1730, S::AlwaysField),
        Expect<R::Int64Text, &CLUsTrade::EXPECTEDRETURNVALUE>(1731, S::AlwaysField),
        Expect<R::Text, &CLUsTrade::CLIENTCODE>(1633, S::None),
        Expect<R::Text, &CLUsTrade::NEXTDAYSETTLE>(1732, S::AlwaysField),
        Expect<R::DateText, &CLUsTrade::REPOTRADEDATE>(1733, S::AlwaysField),
        Expect<R::Text, &CLUsTrade::EXTREF>(1596, S::None),
        Expect<R::Text, &CLUsTrade::SETTLED>(1734, S::AlwaysField),
        Expect<R::Text, &CLUsTrade::CLEARINGTYPE>(1735, S::AlwaysField),
        Expect<R::TimeText, &CLUsTrade::CLEARINGTIME>(1736, S::AlwaysField),
        Expect<R::Int64Text, &CLUsTrade::REPORTCOMMISSION>(1737, S::AlwaysField),
        Expect<R::Int64Text, &CLUsTrade::COUPONPAYMENT>(1738, S::AlwaysField),
        Expect<R::DateText, &CLUsTrade::COUPONPAYMENTDATE>(1739, S::AlwaysField),
        Expect<R::Int64Text, &CLUsTrade::PRINCIPALPAYMENT>(1740, S::AlwaysField),
        Expect<R::DateText, &CLUsTrade::PRINCIPALPAYMENTDATE>(1741, S::AlwaysField),
        Expect<R::Text, &CLUsTrade::CONFIRMED>(1742, S::AlwaysField),
        Expect<R::Text, &CLUsTrade::CPCONFIRMED>(1743, S::AlwaysField),
        Expect<R::Int64Text, &CLUsTrade::CONFIRMREPORT>(1744, S::AlwaysField),
        Expect<R::TimeText, &CLUsTrade::CONFIRMTIME>(1745, S::AlwaysField),
        Expect<R::Text, &CLUsTrade::BANKACCID>(1598, S::None),
        Expect<R::Int64Text, &CLUsTrade::PRECISEBALANCE>(1746, S::AlwaysField),
    };
}

// Pairs the same codes and members as the text list with binary readers, so a field added to one
// list belongs in the other too. Three entries for row bookkeeping follow the last column; the
// text list has none of them.
std::vector<ExpectedField> UsTradeBinaryFields()
{
    // Text fields marked None become Row here and those marked AlwaysField become Field, with two
    // exceptions: TRADEDATE and SETTLEDATE are None in text but Field in binary. The quantities
    // also part ways: QUANTITY and BALANCE choose their reader by width, while EXPECTEDQUANTITY is
    // read as 32 bits and widened, although text mode treats all three alike.
    return {
        Expect<R::Int64, &CLUsTrade::TRADENO>(45, S::Row),
        Expect<R::Text, &CLUsTrade::SECBOARD>(1, S::Row),
        Expect<R::Text, &CLUsTrade::SECCODE>(2, S::Row),
        Expect<R::Text, &CLUsTrade::BUYSELL>(31, S::Row),
        Expect<R::Int32, &CLUsTrade::PRICE>(38, S::Field),
        Expect<R::IntegerByWidth, &CLUsTrade::QUANTITY>(39, S::Field),
        Expect<R::Int64, &CLUsTrade::VALUE>(23, S::Field),
        Expect<R::Text, &CLUsTrade::FIRMID>(37, S::Row),
        Expect<R::Text, &CLUsTrade::TRDACCID>(66, S::Row),
        Expect<R::Text, &CLUsTrade::STATUS>(6, S::Field),
        Expect<R::Int64, &CLUsTrade::ACCRUEDINT>(41, S::Field),
        Expect<R::Text, &CLUsTrade::BROKERREF>(34, S::Row),
        Expect<R::IntegerByWidth, &CLUsTrade::BALANCE>(40, S::Field),
        Expect<R::Text, &CLUsTrade::TYPE>(67, S::Row),
        Expect<R::Int64, &CLUsTrade::ORDERNO>(28, S::Row),
        Expect<R::Text, &CLUsTrade::SETTLECODE>(1563, S::Row),
        Expect<R::IntegerByType, &CLUsTrade::TRADEDATE>(1717, S::Field),
        Expect<R::IntegerByType, &CLUsTrade::SETTLEDATE>(1567, S::Field),
        Expect<R::Text, &CLUsTrade::CPFIRMID>(1569, S::Row),
        Expect<R::Text, &CLUsTrade::CPTRDACCID>(1711, S::Row),
        Expect<R::Int64, &CLUsTrade::REPORTNO>(1712, S::Field),
        Expect<R::Int64, &CLUsTrade::CPREPORTNO>(1718, S::Field),
        Expect<R::Int64, &CLUsTrade::REPOTRADENO>(1719, S::Row),
        Expect<R::Int32, &CLUsTrade::PRICE1>(1720, S::Field),
        Expect<R::Int32, &CLUsTrade::REPORATE>(1624, S::Field),
        Expect<R::Int32, &CLUsTrade::PRICE2>(1568, S::Field),
        Expect<R::Int64, &CLUsTrade::COMMISSION>(1585, S::Field),
        Expect<R::IntegerByType, &CLUsTrade::SETTLETIME>(1721, S::Field),
        Expect<R::Int64, &CLUsTrade::AMOUNT>(1722, S::Field),
        Expect<R::Int64, &CLUsTrade::REPOVALUE>(1656, S::Field),
        Expect<R::Int32, &CLUsTrade::REPOTERM>(1629, S::Field),
        Expect<R::Int64, &CLUsTrade::REPO2VALUE>(1657, S::Field),
        Expect<R::Int64, &CLUsTrade::RETURNVALUE>(1723, S::Field),
        Expect<R::Int32, &CLUsTrade::DISCOUNT>(1724, S::Field),
        Expect<R::Int32, &CLUsTrade::LOWERDISCOUNT>(1641, S::Field),
        Expect<R::Int32, &CLUsTrade::UPPERDISCOUNT>(1642, S::Field),
        Expect<R::Text, &CLUsTrade::BLOCKSECURITIES>(1643, S::Field),
        Expect<R::Text, &CLUsTrade::URGENCYFLAG>(1725, S::Field),
        Expect<R::Text, &CLUsTrade::OPERATIONTYPE>(1726, S::Row),
        Expect<R::Int32, &CLUsTrade::EXPECTEDDISCOUNT>(1727, S::Field),
        Expect<R::Int32Widened, &CLUsTrade::EXPECTEDQUANTITY>(1728, S::Field),
        Expect<R::Int64, &CLUsTrade::EXPECTEDREPOVALUE>(1729, S::Field),
        Expect<R::Int64, &CLUsTrade::EXPECTEDREPO2VALUE>(1730, S::Field),
        Expect<R::Int64, &CLUsTrade::EXPECTEDRETURNVALUE>(1731, S::Field),
        Expect<R::Text, &CLUsTrade::CLIENTCODE>(1633, S::Row),
        Expect<R::Text, &CLUsTrade::NEXTDAYSETTLE>(1732, S::Field),
        Expect<R::IntegerByType, &CLUsTrade::REPOTRADEDATE>(1733, S::Field),
        Expect<R::Text, &CLUsTrade::EXTREF>(1596, S::Row),
        Expect<R::Text, &CLUsTrade::SETTLED>(1734, S::Field),
        Expect<R::Text, &CLUsTrade::CLEARINGTYPE>(1735, S::Field),
        Expect<R::IntegerByType, &CLUsTrade::CLEARINGTIME>(1736, S::Field),
        Expect<R::Int64, &CLUsTrade::REPORTCOMMISSION>(1737, S::Field),
        Expect<R::Int64, &CLUsTrade::COUPONPAYMENT>(1738, S::Field),
        Expect<R::IntegerByType, &CLUsTrade::COUPONPAYMENTDATE>(1739, S::Field),
        Expect<R::Int64, &CLUsTrade::PRINCIPALPAYMENT>(1740, S::Field),
        Expect<R::IntegerByType, &CLUsTrade::PRINCIPALPAYMENTDATE>(1741, S::Field),
        Expect<R::Text, &CLUsTrade::CONFIRMED>(1742, S::Field),
        Expect<R::Text, &CLUsTrade::CPCONFIRMED>(1743, S::Field),
        Expect<R::Int64, &CLUsTrade::CONFIRMREPORT>(1744, S::Field),
        Expect<R::IntegerByType, &CLUsTrade::CONFIRMTIME>(1745, S::Field),
        Expect<R::Text, &CLUsTrade::BANKACCID>(1598, S::Row),
        Expect<R::Int64, &CLUsTrade::PRECISEBALANCE>(1746, S::Field),
        ExpectRowState(),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// Shared by all the tests below; it adds nothing but the pinned day, and each test builds its own
// lists and rows.
class UsTradeRows : public testing::Test {
protected:
    // Lives from before the test body until after it, because the times TimeTexts computes up
    // front must fall on the same day as those Apply stores later.
    const rowtest::PinnedDay m_day;
};

} // namespace

TEST_F(UsTradeRows, DecodeAsTheirFieldTablesSay)
{
    // The flag selects the mode, true for text and false for binary, and has to match the list
    // passed beside it.
    CheckConformance(23, true, UsTradeTextFields());
    CheckConformance(23, false, UsTradeBinaryFields());
    CTableList list;
    // Table code and row kind are separate numbers: the list creates the row class from code 36,
    // while the row it returns carries kind 23, the one given to CheckConformance above.
    list.m_nTableCode = 36;
    std::unique_ptr<CItem> row(list.CreateRow());
    // Stops the test here on null, since the next lines call through the pointer.
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->GetRuntimeClassName(), "CLUsTrade");
    EXPECT_EQ(row->m_nKind, 23);
}

TEST_F(UsTradeRows, ChangeMapIsWrittenOnlyAfterTheReadThatCreatesTheRow)
{
    CTableList list;
    // Mode 2 makes Apply take the bytes as little-endian integers. The text list further down
    // keeps the default mode and reads characters instead.
    list.m_nIfaceMode = 2;
    CLUsTrade row;
    // Marks the row as being created by this read. Its fields then have no earlier value to differ
    // from, so the counters move to 1 but the map gets no entry.
    row.m_bNew = 1;
    ASSERT_EQ(rowtest::Apply(list, row, 38, rowtest::LE<int32_t>(10150), 18), 1);
    EXPECT_EQ(list.m_nFieldSeq, 1);
    EXPECT_EQ(row.m_nFieldSeq, 1);
    EXPECT_TRUE(row.m_changeMap.IsEmpty());

    // From here the row counts as existing, so a change is recorded under its field code with the
    // list's new counter value. Going from 10150 to 10175 is the second change this list sees,
    // hence 2 for code 38.
    row.m_bNew = 0;
    ASSERT_EQ(rowtest::Apply(list, row, 38, rowtest::LE<int32_t>(10175), 18), 1);
    EXPECT_EQ(row.PRICE, 10175);
    EXPECT_EQ(row.m_changeMap.Get(38), 2);

    // A 64-bit balance beyond 32 bits that arrives unchanged moves nothing.
    const QByteArray big = rowtest::LE<int64_t>(5000000000LL);
    ASSERT_EQ(rowtest::Apply(list, row, 40, big, 19), 1);
    // Shows that all eight bytes were read: the low 32 bits alone would give 705032704.
    EXPECT_EQ(row.BALANCE, 5000000000LL);
    EXPECT_EQ(list.m_nFieldSeq, 3);
    // Apply returns 1 again although nothing changed, so its result tells that the field was read
    // and not that it differs. The counter stays at 3, and so does the map entry for code 40.
    ASSERT_EQ(rowtest::Apply(list, row, 40, big, 19), 1);
    EXPECT_EQ(list.m_nFieldSeq, 3);
    EXPECT_EQ(row.m_changeMap.Get(40), 3);

    // Text mode never uses the change map.
    CTableList textList;
    CLUsTrade textRow;
    // The leading blanks are skipped and the digits stored as the same integer the binary read
    // gives. The counter still moves to 1, so a change in text mode shows there even though the
    // map stays empty.
    ASSERT_EQ(rowtest::Apply(textList, textRow, 38, "   10150", 3), 1);
    EXPECT_EQ(textRow.PRICE, 10150);
    EXPECT_EQ(textList.m_nFieldSeq, 1);
    EXPECT_TRUE(textRow.m_changeMap.IsEmpty());
}

TEST_F(UsTradeRows, TimeTexts)
{
    // The expected values are full times on the pinned day, not seconds since midnight, so they
    // are computed and not written as constants.
    const TimeValue midnight = ParseFixedTime("000000", 0, 6);
    const TimeValue nineThirty = ParseFixedTime("093000", 0, 6);
    // Zero stands for no time. Were midnight zero as well, the cases below could not tell a
    // missing time from a midnight one.
    ASSERT_NE(midnight, 0);
    struct Case {
        int32_t code;
        QByteArray bytes;
        TimeValue expected;
    };
    // Code 1721 needs six digits: "0930" gives zero whether it comes as four bytes or padded with
    // nulls to six. The padded case passes its length because a QByteArray built from a plain
    // literal would end at the first null.
    const Case cases[] = {
        // SETTLETIME: "000000" and blanks mean no time.
        {1721, "      ", 0},
        {1721, "000000", 0},
        {1721, "093000", nineThirty},
        {1721, "0930", 0},
        {1721, QByteArray("0930\0\0", 6), 0},
        // CLEARINGTIME, CONFIRMTIME: a blank time is today's midnight.
        {1736, "      ", midnight},
        {1745, "093000", nineThirty},
        {1745, "000000", midnight},
    };
    for (const Case& c : cases) {
        // The bytes print as a C string, so the null-padded case shows as 0930, just like the
        // four-byte one.
        SCOPED_TRACE(testing::Message() << c.code << " '" << c.bytes.constData() << "'");
        CTableList list;
        CLUsTrade row;
        // A value no case expects. A zero found afterwards was therefore written by the read, and
        // each case is a real change, which the counter check at the end of the loop relies on.
        row.SETTLETIME = row.CLEARINGTIME = row.CONFIRMTIME = 12345;
        ASSERT_EQ(rowtest::Apply(list, row, c.code, c.bytes), 1);
        // Codes other than 1721 and 1736 fall through to CONFIRMTIME, so a case for another time
        // field needs its own branch here.
        const TimeValue stored = c.code == 1721 ? row.SETTLETIME : c.code == 1736 ? row.CLEARINGTIME : row.CONFIRMTIME;
        EXPECT_EQ(stored, c.expected);
        EXPECT_EQ(list.m_nFieldSeq, 1);
    }
    // An impossible time or date is none; the read goes on.
    CTableList list;
    CLUsTrade row;
    row.SETTLETIME = 12345;
    // Hour 25 does not exist. The old 12345 is replaced by zero and not kept, and Apply still
    // reports 1.
    ASSERT_EQ(rowtest::Apply(list, row, 1721, "250000"), 1);
    EXPECT_EQ(row.SETTLETIME, 0);
    row.TRADEDATE = 12345;
    // Month 13 in a year, month, day text: the date is handled like the impossible time.
    ASSERT_EQ(rowtest::Apply(list, row, 1717, "20241301"), 1);
    EXPECT_EQ(row.TRADEDATE, 0);
}

// Covers the sign, the upper limit, and fields that are wider or narrower than four bytes.
TEST_F(UsTradeRows, ExpectedQuantityIsAWidenedThirtyTwoBitValue)
{
    struct Case {
        QByteArray bytes;
        int64_t expected;
    };
    // The sign must survive the widening: -5 read as unsigned would become 4294967291. In
    // 0x1FFFFFFFF the low half is 0xFFFFFFFF, which is -1, and the bit above it is dropped. Two
    // bytes of 0x01 give 0x0101, or 257, so the missing high bytes count as zero.
    const Case cases[] = {
        {rowtest::LE<int32_t>(-5), -5},
        {rowtest::LE<int32_t>(2147483647), 2147483647},
        // Only the low 32 bits of a wider field are read.
        {rowtest::LE<int64_t>(0x1FFFFFFFFLL), -1},
        {QByteArray(2, '\x01'), 0x0101},
    };
    for (const Case& c : cases) {
        // A new list for each case starts the counter afresh, which is why the map entry is 1
        // every time.
        CTableList list;
        list.m_nIfaceMode = 2;
        CLUsTrade row;
        // Without this the row could pass for a new one, and the change map would stay empty.
        row.m_bNew = 0;
        ASSERT_EQ(rowtest::Apply(list, row, 1728, c.bytes, 18), 1);
        EXPECT_EQ(row.EXPECTEDQUANTITY, c.expected);
        EXPECT_EQ(row.m_changeMap.Get(1728), 1);
    }
}

// Field values and the security pointer carry over to a clone, but the record of changes does not.
TEST_F(UsTradeRows, CopyHasAnEmptyChangeMapAndTheSameSecurity)
{
    CLUsTrade source;
    source.TRADENO = 77;
    // The clone must hold this very address: the security is shared between the rows, not copied
    // with them.
    source.SecurityRow = reinterpret_cast<CLSecurity*>(&source);  // any address: never dereferenced
    source.PriceDecimals = 2;
    source.AuxValue4 = 3;
    // Gives the source a filled map, so that the empty one in the copy proves Clone left it
    // behind.
    source.m_changeMap.Set(38, 5);
    std::unique_ptr<CItem> clone(RowFactory::Clone(&source));
    // Borrows the clone as its real type; the unique_ptr keeps ownership.
    auto* copy = dynamic_cast<CLUsTrade*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->TRADENO, 77);
    EXPECT_EQ(copy->SecurityRow, source.SecurityRow);
    EXPECT_EQ(copy->PriceDecimals, 2);
    EXPECT_EQ(copy->AuxValue4, 3);
    EXPECT_TRUE(copy->m_changeMap.IsEmpty());
}
