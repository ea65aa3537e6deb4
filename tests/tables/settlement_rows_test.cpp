// Settlement, currency, session and time rows: field tables of both modes,
// the text-mode assembly of the trading system's time from DATE and TIME,
// accrued interest text, session times by type and impossible dates in a block.
#include "support/Conformance.h"
#include "support/Fixture.h"
#include "support/RowClassSuite.h"
#include "support/RowTesting.h"

#include "core/iface/MicexCodes.h"
#include "tables/RowFactory.h"
#include "tables/TableList.h"
#include "tables/rows/Settlement.h"
#include "tools/testkit/BlockWriter.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

using namespace conformance;
using rowtest::Code;
using rowtest::Decoder;
using rowtest::LE;

namespace {

// These numbers go to Code() as its first argument, so a field name used by two tables, such as
// SETTLECODE in kSettle and kSecSettle, is looked up separately for each.
constexpr int32_t kTradeTime = 16, kSysTime = 18, kSettle = 19, kSecSettle = 28, kCurrency = 31, kSessions = 506;

// The texts are read alike in both modes; only the dates and the revision fields differ. Every
// field of this table's own expects S::None, which the settlement code test below confirms by
// finding both list sequences still at 0 after a code and two dates.
std::vector<ExpectedField> SettleCodeFields(bool text)
{
    using C = CLSettleCode;
    const int32_t t = kSettle;
    std::vector<ExpectedField> f{
        Expect<R::Text, &C::SETTLECODE>(Code(t, "SETTLECODE"), S::None),
        Expect<R::Text, &C::DESCRIPTION>(Code(t, "DESCRIPTION"), S::None),
    };
    // Text mode parses a date such as 20240131 into the seconds of Moscow midnight, 1706648400.
    // Binary mode takes a 32-bit integer and widens it with its sign, so -1 stays -1. The revision
    // fields are expected in binary mode only.
    if (text) {
        f.push_back(Expect<R::DateText, &C::SETTLEDATE>(Code(t, "SETTLEDATE"), S::None));
        f.push_back(Expect<R::DateText, &C::SETTLEDATE2>(Code(t, "SETTLEDATE2"), S::None));
    } else {
        f.push_back(Expect<R::Int32Widened, &C::SETTLEDATE>(Code(t, "SETTLEDATE"), S::None));
        f.push_back(Expect<R::Int32Widened, &C::SETTLEDATE2>(Code(t, "SETTLEDATE2"), S::None));
        f.push_back(ExpectRevId());
        f.push_back(ExpectRevId2());
    }
    return f;
}

// The two modes differ in stamps as well as in readers: the board, security and settlement codes
// and REPOTERM stamp nothing in text mode but the row in binary mode. PRICE2 and REPORATE are
// decimal text in one mode and 32-bit integers in the other, so the two lists cannot share
// entries.
std::vector<ExpectedField> SecSettleCodeFields(bool text)
{
    using C = CLSecSettleCode;
    const int32_t t = kSecSettle;
    if (text)
        return {
            // ACCRUEDINT and ACCRUEDINT2 are custom entries in text mode because their result
            // depends on the field type passed along with the bytes;
            // TextAccruedInterestByFieldType covers their values.
            Expect<R::Text, &C::SECBOARD>(Code(t, "SECBOARD"), S::None),
            Expect<R::Text, &C::SECCODE>(Code(t, "SECCODE"), S::None),
            Expect<R::Text, &C::SETTLECODE>(Code(t, "SETTLECODE"), S::None),
            Expect<R::IntegerText, &C::REPOTERM>(Code(t, "REPOTERM"), S::None),
            ExpectCustom(Code(t, "ACCRUEDINT"), S::AlwaysField),
            ExpectCustom(Code(t, "ACCRUEDINT2"), S::AlwaysField),
            Expect<R::DecimalText, &C::PRICE2>(Code(t, "PRICE2"), S::AlwaysField),
            Expect<R::DecimalText, &C::REPORATE>(Code(t, "REPORATE"), S::AlwaysField),
            Expect<R::DateText, &C::SETTLEDATE>(Code(t, "SETTLEDATE"), S::AlwaysField),
            Expect<R::DateText, &C::SETTLEDATE2>(Code(t, "SETTLEDATE2"), S::AlwaysField),
        };
    return {
        Expect<R::Text, &C::SECBOARD>(Code(t, "SECBOARD"), S::Row),
        Expect<R::Text, &C::SECCODE>(Code(t, "SECCODE"), S::Row),
        Expect<R::Text, &C::SETTLECODE>(Code(t, "SETTLECODE"), S::Row),
        Expect<R::Int32, &C::REPOTERM>(Code(t, "REPOTERM"), S::Row),
        Expect<R::Double, &C::ACCRUEDINT>(Code(t, "ACCRUEDINT"), S::Field),
        Expect<R::Double, &C::ACCRUEDINT2>(Code(t, "ACCRUEDINT2"), S::Field),
        Expect<R::Int32, &C::PRICE2>(Code(t, "PRICE2"), S::Field),
        Expect<R::Int32, &C::REPORATE>(Code(t, "REPORATE"), S::Field),
        Expect<R::IntegerByType, &C::SETTLEDATE>(Code(t, "SETTLEDATE"), S::Field),
        Expect<R::IntegerByType, &C::SETTLEDATE2>(Code(t, "SETTLEDATE2"), S::Field),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

std::vector<ExpectedField> CurrencyFields(bool text)
{
    using C = CLCurrency;
    const int32_t t = kCurrency;
    std::vector<ExpectedField> f{
        Expect<R::Text, &C::CURRCODE>(Code(t, "CURRCODE"), S::None),
        Expect<R::Text, &C::CURRENCYNAME>(Code(t, "CURRENCYNAME"), S::None),
        Expect<R::Text, &C::CROSSRATE>(Code(t, "CROSSRATE"), S::None),
        Expect<R::Text, &C::ASSET>(Code(t, "ASSET"), S::None),
    };
    if (!text) {
        f.push_back(ExpectRevId());
        f.push_back(ExpectRevId2());
    }
    return f;
}

// The mode argument has no name because one list serves both modes; it stays in the signature so
// that the function fits the same pointer in kClasses as the others. SESSIONID alone among the
// session's own fields stamps the row, the rest stamp the field.
std::vector<ExpectedField> SessionFields(bool)
{
    using C = CLSession;
    const int32_t t = kSessions;
    const S fs = S::Field;
    return {
        Expect<R::Int32, &C::SESSIONID>(Code(t, "SESSIONID"), S::Row),
        Expect<R::Int32, &C::STATE>(Code(t, "STATE"), fs),
        Expect<R::Int32, &C::OPTSESSIONID>(Code(t, "OPTSESSIONID"), fs),
        Expect<R::Int32, &C::INTERCLSTATE>(Code(t, "INTERCLSTATE"), fs),
        Expect<R::Byte, &C::EVENINGON>(Code(t, "EVENINGON"), fs),
        Expect<R::Byte, &C::MORNINGON>(Code(t, "MORNINGON"), fs),
        Expect<R::Byte, &C::CLEARED>(Code(t, "CLEARED"), fs),
        Expect<R::IntegerByType, &C::BEGIN>(Code(t, "BEGIN"), fs),
        Expect<R::IntegerByType, &C::END>(Code(t, "END"), fs),
        Expect<R::IntegerByType, &C::INTERCLBEGIN>(Code(t, "INTERCLBEGIN"), fs),
        Expect<R::IntegerByType, &C::INTERCLEND>(Code(t, "INTERCLEND"), fs),
        Expect<R::IntegerByType, &C::EVENINGBEGIN>(Code(t, "EVENINGBEGIN"), fs),
        Expect<R::IntegerByType, &C::EVENINGEND>(Code(t, "EVENINGEND"), fs),
        Expect<R::IntegerByType, &C::MORNINGBEGIN>(Code(t, "MORNINGBEGIN"), fs),
        Expect<R::IntegerByType, &C::MORNINGEND>(Code(t, "MORNINGEND"), fs),
        Expect<R::IntegerByType, &C::POSTRANSFERBEGIN>(Code(t, "POSTRANSFERBEGIN"), fs),
        Expect<R::IntegerByType, &C::POSTRANSFEREND>(Code(t, "POSTRANSFEREND"), fs),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// In text mode DATE and TIME both end up in the single member TIME, which no plain one-field
// reader can express, hence the custom entries. In binary mode TIME arrives whole, and it and the
// load figures all stamp the row.
std::vector<ExpectedField> SysTimeFields(bool text)
{
    using C = CLSysTime;
    const int32_t t = kSysTime;
    if (text)
        return {ExpectCustom(Code(t, "TIME"), S::None), ExpectCustom(Code(t, "DATE"), S::None)};
    return {
        Expect<R::IntegerByType, &C::TIME>(Code(t, "TIME"), S::Row),
        Expect<R::Int32, &C::MEMORYUSAGE>(Code(t, "MEMORYUSAGE"), S::Row),
        Expect<R::Int32, &C::CPUUSAGE>(Code(t, "CPUUSAGE"), S::Row),
        Expect<R::Int32, &C::CURRENTCONNECTIONS>(Code(t, "CURRENTCONNECTIONS"), S::Row),
        Expect<R::Int32, &C::ACTIVECONNECTIONS>(Code(t, "ACTIVECONNECTIONS"), S::Row),
        Expect<R::Int32, &C::TOTALCONNECTIONS>(Code(t, "TOTALCONNECTIONS"), S::Row),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// Only STATUS and TIME carry a field stamp in either mode. The three texts before them stamp
// nothing in text mode and the row in binary mode.
std::vector<ExpectedField> TradeTimeFields(bool text)
{
    using C = CLTradeTime;
    const int32_t t = kTradeTime;
    if (text)
        return {
            Expect<R::Text, &C::INSTRID>(Code(t, "INSTRID"), S::None),
            Expect<R::Text, &C::BOARDID>(Code(t, "BOARDID"), S::None),
            Expect<R::Text, &C::TYPE>(Code(t, "TYPE"), S::None),
            Expect<R::Text, &C::STATUS>(Code(t, "STATUS"), S::AlwaysField),
            Expect<R::TimeText, &C::TIME>(Code(t, "TIME"), S::AlwaysField),
        };
    return {
        Expect<R::Text, &C::INSTRID>(Code(t, "INSTRID"), S::Row),
        Expect<R::Text, &C::BOARDID>(Code(t, "BOARDID"), S::Row),
        Expect<R::Text, &C::TYPE>(Code(t, "TYPE"), S::Row),
        Expect<R::Text, &C::STATUS>(Code(t, "STATUS"), S::Field),
        Expect<R::IntegerByType, &C::TIME>(Code(t, "TIME"), S::Field),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// Each entry ties a class name and table number to the function that builds its expected fields. A
// builder is stored as a pointer, so a new one must take the bool and return the vector even if
// its list is the same in both modes.
const rowclass::ClassCase kClasses[] = {
    {"CLTradeTime", 14, kTradeTime, &TradeTimeFields, true},
    {"CLSysTime", 16, kSysTime, &SysTimeFields, true},
    {"CLSettleCode", 17, kSettle, &SettleCodeFields, true},
    {"CLCurrency", 20, kCurrency, &CurrencyFields, true},
    {"CLSecSettleCode", 27, kSecSettle, &SecSettleCodeFields, false},
    {"CLSession", 205, kSessions, &SessionFields, true},
};

} // namespace

VL_ROW_CLASS_SUITE(SettlementRowClass, kClasses);

TEST(SettlementRows, SystemTimeDateAndTimeMayArriveInEitherOrder)
{
    // The day has to be pinned before a row is constructed, because a new CLSysTime takes its time
    // from the clock. The row therefore starts at 12:00 on 2024-01-31, and both orders must end at
    // midnight 1706648400 plus 34200 seconds, which is 1706682600. A DATE that arrives second must
    // not wipe the 09:30 already set.
    const rowtest::PinnedDay day;
    const int64_t expected = 1706682600;  // 2024-01-31 09:30:00 MSK
    const int32_t date = Code(kSysTime, "DATE");
    const int32_t time = Code(kSysTime, "TIME");
    for (bool dateFirst : {true, false}) {
        SCOPED_TRACE(dateFirst ? "DATE first" : "TIME first");
        Decoder d(true);
        CLSysTime row;
        row.m_bNew = 0;
        if (dateFirst) {
            ASSERT_EQ(d.Apply(row, date, "20240131"), 1);
            ASSERT_EQ(d.Apply(row, time, "093000"), 1);
        } else {
            ASSERT_EQ(d.Apply(row, time, "093000"), 1);
            ASSERT_EQ(d.Apply(row, date, "20240131"), 1);
        }
        EXPECT_EQ(row.TIME, expected);
        // Adding the two counters checks both in one line: the system clock ticking must advance
        // neither the row nor the field sequence of the list.
        EXPECT_EQ(d.list.m_nRowSeq + d.list.m_nFieldSeq, 0) << "no sequence moves";
        EXPECT_EQ(row.m_nRowSeq + row.m_nFieldSeq, 0);
    }
}

// A value that is no date or time is still consumed with result 1, so decoding goes on, but the
// member keeps what it had.
TEST(SettlementRows, SystemTimeKeepsItsTimeForADateOrTimeThatIsNone)
{
    const rowtest::PinnedDay day;
    const int64_t start = 1706682600;  // 2024-01-31 09:30:00 MSK
    struct Case {
        const char* field;
        const char* value;
    };
    // The dates fail by month 13, day 0, all zeros and a missing digit; the times fail by hour 25
    // and a missing digit.
    const Case cases[] = {
        {"DATE", "20241301"}, {"DATE", "20240100"}, {"DATE", "00000000"}, {"DATE", "2024013"},
        {"TIME", "256000"},   {"TIME", "09300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " " << c.value);
        Decoder d(true);
        CLSysTime row;
        row.TIME = start;
        ASSERT_EQ(d.Apply(row, Code(kSysTime, c.field), c.value), 1);
        EXPECT_EQ(row.TIME, start);
    }
}

// Each of the two row-stamped fields takes a new number, so the row sequence goes from 1 to 2 when
// TIME follows CPUUSAGE.
TEST(SettlementRows, BrokerSystemTimeLoadFiguresMoveTheRowSequence)
{
    Decoder d(false);
    CLSysTime row;
    ASSERT_EQ(d.Apply(row, Code(kSysTime, "CPUUSAGE"), LE<int32_t>(35)), 1);
    EXPECT_EQ(row.CPUUSAGE, 35);
    EXPECT_EQ(row.m_nRowSeq, 1);
    ASSERT_EQ(d.Apply(row, Code(kSysTime, "TIME"), LE<int64_t>(1706682600), 0x25), 1);  // 2024-01-31 09:30:00 MSK
    EXPECT_EQ(row.TIME, 1706682600);  // 2024-01-31 09:30:00 MSK
    EXPECT_EQ(row.m_nRowSeq, 2);
}

TEST(SettlementRows, NewClockRowsShowTheLocalClockAndCopiesKeepTheirTime)
{
    const rowtest::PinnedDay day;
    CLSysTime sys;
    CLTradeTime trade;
    EXPECT_EQ(sys.TIME, 1706691600);   // the pinned clock: 2024-01-31 12:00:00 MSK
    EXPECT_EQ(trade.TIME, 1706691600);
    // Values far from the pinned clock show that copying takes the source's time: a copy that read
    // the clock again would hold 1706691600 instead of 1000 or 2000.
    sys.TIME = 1000;
    trade.TIME = 2000;
    // The mark is set on the source only to prove that a copy starts with an empty change map.
    trade.m_changeMap.Set(FieldCode::STATUS, 3);
    CLSysTime sysCopy(sys);
    CLTradeTime tradeCopy(trade);
    EXPECT_EQ(sysCopy.TIME, 1000);
    EXPECT_EQ(tradeCopy.TIME, 2000);
    EXPECT_TRUE(tradeCopy.m_changeMap.IsEmpty());
}

TEST(SettlementRows, SettlementCodesStampNothingButTheBrokerServersRevId)
{
    const rowtest::PinnedDay day;
    Decoder text(true);
    CLSettleCode row;
    ASSERT_EQ(text.Apply(row, Code(kSettle, "SETTLECODE"), "T0  "), 1);
    ASSERT_EQ(text.Apply(row, Code(kSettle, "SETTLEDATE"), "20240131"), 1);
    EXPECT_EQ(row.SETTLEDATE, 1706648400);  // 2024-01-31 00:00:00 MSK
    EXPECT_EQ(text.list.m_nRowSeq + text.list.m_nFieldSeq, 0);

    // The second decoder has its own list, so its sequences are counted apart from the text
    // decoder's although the row is reused.
    Decoder bin(false);
    // The value -1 checks the sign: widening it without one would give 4294967295.
    ASSERT_EQ(bin.Apply(row, Code(kSettle, "SETTLEDATE2"), LE<int32_t>(-1)), 1);
    EXPECT_EQ(row.SETTLEDATE2, -1);
    EXPECT_EQ(bin.list.m_nRowSeq + bin.list.m_nFieldSeq, 0);
    ASSERT_EQ(bin.Apply(row, FieldCode::REVID2, LE<int64_t>(4)), 1);
    EXPECT_EQ(bin.list.m_nRowSeq, 1);
}

TEST(SettlementRows, TextAccruedInterestByFieldType)
{
    struct Case {
        const char* text;
        int type;
        double expected;
    };
    // Leading zeros and spaces are skipped, a number ends at the first character that cannot
    // belong to it, so 12.5abc gives 12.5, and a text without a number gives 0.
    const Case cases[] = {
        {"000012345", 3, 12345.0}, {"   -12345", 3, -12345.0}, {"123.45", 0, 123.45},
        {" 123.45  ", 2, 123.45},  {"12.5abc", 4, 12.5},       {"abc", 0, 0.0},
        {"", 0, 0.0},
    };
    for (const Case& c : cases) {
        for (const char* name : {"ACCRUEDINT", "ACCRUEDINT2"}) {
            SCOPED_TRACE(testing::Message() << name << " \"" << c.text << "\" type " << c.type);
            Decoder d(true);
            CLSecSettleCode row;
            // The preset 99 makes the zero cases meaningful, since an untouched member would still
            // read 99.
            row.ACCRUEDINT = row.ACCRUEDINT2 = 99;
            ASSERT_EQ(d.Apply(row, Code(kSecSettle, name), QByteArray(c.text), c.type), 1);
            EXPECT_DOUBLE_EQ(std::string(name) == "ACCRUEDINT" ? row.ACCRUEDINT : row.ACCRUEDINT2, c.expected);
            EXPECT_EQ(d.list.m_nFieldSeq, 1);
        }
    }
}

TEST(SettlementRows, SessionTimesByTypeAndClearedEntersTheMapOnlyOnAnExistingRow)
{
    Decoder d(false);
    CLSession row;
    row.m_bNew = 1;
    // The field type decides the width. This value has zeros in its low 32 bits, so a four-byte
    // read would give 0; END then checks that a four-byte value keeps its sign.
    ASSERT_EQ(d.Apply(row, Code(kSessions, "BEGIN"), LE<int64_t>(0x0000000200000000LL), 0x25), 1);
    ASSERT_EQ(d.Apply(row, Code(kSessions, "END"), LE<int32_t>(-10), 18), 1);
    EXPECT_EQ(row.BEGIN, 0x0000000200000000LL);
    EXPECT_EQ(row.END, -10);
    ASSERT_EQ(d.Apply(row, Code(kSessions, "CLEARED"), QByteArray(1, '\x01')), 1);
    EXPECT_EQ(row.CLEARED, 1);
    EXPECT_TRUE(row.m_changeMap.IsEmpty()) << "the read that created the row";

    // The same field is sent again with the row now marked as existing. This time its change map
    // entry and the row's field sequence must both equal the list's current field sequence.
    row.m_bNew = 0;
    ASSERT_EQ(d.Apply(row, Code(kSessions, "CLEARED"), QByteArray(1, '\x02')), 1);
    EXPECT_EQ(row.m_changeMap.Get(Code(kSessions, "CLEARED")), d.list.m_nFieldSeq);
    EXPECT_EQ(row.m_nFieldSeq, d.list.m_nFieldSeq);
}

TEST(SettlementRows, AnImpossibleDateIsNoDateAndTheBlockReadsOn)
{
    const rowtest::PinnedDay day;
    auto iface = fixture::LoadTextTimesIface();
    rowtest::Replica list(*iface, "SEC_SETTLECODE", 0);

    testkit::BlockWriter w(*list.m_pTable, true);
    // Month 13 and day 99 make the first date impossible, while 20240229 is valid because 2024 is
    // a leap year. REPOTERM differs per row, so a reader that lost its place after the bad date
    // would show up.
    w.FullRow({{"SECBOARD", "TQBR"}, {"SECCODE", "AAA"}, {"SETTLEDATE", "20241399"}, {"REPOTERM", 7}});
    w.FullRow({{"SECBOARD", "TQBR"}, {"SECCODE", "BBB"}, {"SETTLEDATE", "20240229"}, {"REPOTERM", 8}});
    ASSERT_EQ(list.Apply(w.Block()), 1) << list.m_strError.toStdString();
    ASSERT_EQ(list.GetCount(), 2);
    auto* a = dynamic_cast<CLSecSettleCode*>(list.GetAt(0));
    auto* b = dynamic_cast<CLSecSettleCode*>(list.GetAt(1));
    ASSERT_TRUE(a && b);
    // A row in a block ends with 0 for an impossible date, unlike CLSysTime, which keeps its
    // earlier time.
    EXPECT_EQ(a->SETTLEDATE, 0);
    EXPECT_EQ(a->REPOTERM, 7) << "the rest of the row is read";
    // This is Moscow midnight of 2024-02-29: 1706648400 for January 31 plus 29 days of 86400
    // seconds.
    EXPECT_EQ(b->SETTLEDATE, 1709154000);
    EXPECT_EQ(b->REPOTERM, 8);
}
