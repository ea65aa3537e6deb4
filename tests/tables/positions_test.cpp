// Money positions: the field tables of both modes, the text-mode hundredths,
// fields that share a member, and the nested MONEY elements.
#include "support/BrokerIface.h"
#include "support/RowTesting.h"
#include "support/Conformance.h"

#include "tables/RowFactory.h"
#include "tables/TableList.h"
#include "tables/rows/Positions.h"
#include "tools/testkit/BlockWriter.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace conformance;
using testkit::BlockValue;
using testkit::BlockWriter;

namespace {

// The field tables as written down for the classes.
std::vector<ExpectedField> PositionTextFields()
{
    // Each entry ties a field code to a reader, a member and a stamping rule. Codes 56 and 1848
    // share TAG, and 1515 and 1851 share FREE, so a change to one entry has to be weighed against
    // its twin. The seven custom entries are the amounts whose scaling depends on the field type;
    // a later test checks their values and stamps. No text entry stamps the row sequence.
    return {
        Expect<R::IntegerText, &CLPositions::CLIENTID>(1001, S::None),
        Expect<R::Text, &CLPositions::TRDACCID>(66, S::None),
        Expect<R::Text, &CLPositions::FIRMID>(37, S::None),
        Expect<R::Text, &CLPositions::TARIFFID>(1648, S::None),
        Expect<R::Text, &CLPositions::CURRCODE>(55, S::None),
        Expect<R::Text, &CLPositions::TAG>(56, S::None),
        Expect<R::Text, &CLPositions::TAG>(1848, S::None),
        Expect<R::Text, &CLPositions::BANKACCID>(1598, S::None),
        Expect<R::TrimmedText, &CLPositions::DESCRIPTION>(57, S::None),
        Expect<R::Int64Text, &CLPositions::PORTFOLIO>(1503, S::AlwaysField),
        Expect<R::Int64Text, &CLPositions::VALUE>(23, S::AlwaysField),
        Expect<R::Int64Text, &CLPositions::COMMISSION>(1585, S::AlwaysField),
        Expect<R::Int64Text, &CLPositions::COMMISSION2>(1650, S::AlwaysField),
        Expect<R::Int64Text, &CLPositions::PLANNEDCOMMISSION>(1651, S::AlwaysField),
        Expect<R::Int64Text, &CLPositions::PLANNEDCOMMISSION2>(1652, S::AlwaysField),
        Expect<R::Int64Text, &CLPositions::PROFIT>(1588, S::AlwaysField),
        Expect<R::Int64Text, &CLPositions::FREE>(1515, S::AlwaysField),
        Expect<R::Int64Text, &CLPositions::FREE>(1851, S::AlwaysField),
        Expect<R::Int64Text, &CLPositions::FREEFORSHORTING>(1580, S::AlwaysField),
        Expect<R::Int64Text, &CLPositions::FREEFORMARGIN>(1581, S::AlwaysField),
        Expect<R::Int64Text, &CLPositions::FREEFORNONMARGIN>(1582, S::AlwaysField),
        Expect<R::Int64Text, &CLPositions::OPENBAL>(1850, S::AlwaysField),
        Expect<R::Int64Text, &CLPositions::CURRENTPOS>(1847, S::AlwaysField),
        Expect<R::Int64Text, &CLPositions::CBPLUSED>(1843, S::AlwaysField),
        Expect<R::Int64Text, &CLPositions::CBPLPLANNED>(1844, S::AlwaysField),
        Expect<R::Int64Text, &CLPositions::VARMARGIN>(1845, S::AlwaysField),
        Expect<R::Int64Text, &CLPositions::VARMARGINOPT>(1891, S::AlwaysField),
        Expect<R::Int64Text, &CLPositions::VARMARGINREAL>(1890, S::AlwaysField),
        Expect<R::Int64Text, &CLPositions::LIQUIDITY>(1849, S::AlwaysField),
        Expect<R::Int64Text, &CLPositions::GUARANTEE>(1885, S::AlwaysField),
        Expect<R::Int64Text, &CLPositions::SURPLUS>(1852, S::AlwaysField),
        Expect<R::Int64Text, &CLPositions::RESERVED>(1853, S::AlwaysField),
        Expect<R::Int64Text, &CLPositions::MINUS>(1602, S::AlwaysField),
        ExpectCustom(51, S::None),
        ExpectCustom(60, S::None),
        ExpectCustom(59, S::AlwaysField),
        ExpectCustom(58, S::AlwaysField),
        ExpectCustom(62, S::AlwaysField),
        ExpectCustom(63, S::AlwaysField),
        ExpectCustom(64, S::AlwaysField),
        Expect<R::IntegerText, &CLPositions::MARGINTRADING>(1517, S::None),
        Expect<R::IntegerText, &CLPositions::USEMARGINLEVEL>(1578, S::None),
        Expect<R::IntegerText, &CLPositions::MARGINLIMIT>(1579, S::None),
        Expect<R::IntegerText, &CLPositions::QCLEVEL>(1616, S::None),
        Expect<R::IntegerText, &CLPositions::MARGIN>(1501, S::AlwaysField),
        Expect<R::IntegerText, &CLPositions::CURRENTMARGIN>(1514, S::AlwaysField),
        Expect<R::IntegerText, &CLPositions::CURRENTMARGIN2>(1516, S::AlwaysField),
        Expect<R::IntegerText, &CLPositions::MARGINLEVEL>(1555, S::AlwaysField),
        Expect<R::IntegerText, &CLPositions::MARGINLEVELPLANNED>(1600, S::AlwaysField),
        Expect<R::Byte, &CLPositions::AUTOUPDATELIMIT>(1926, S::AlwaysField),
        Expect<R::Byte, &CLPositions::NOFUTDISCOUNT>(1931, S::AlwaysField),
        Expect<R::Byte, &CLPositions::CHECKLIMIT>(1932, S::AlwaysField),
    };
}

std::vector<ExpectedField> PositionBinaryFields()
{
    // The seven custom amounts of the text table are plain 64-bit reads here, with no scaling.
    // OPENBAL is filled by two codes with different stamps, 51 for the row and 1850 for the field,
    // so the stamp depends on the code that carried the value and not on the member. From 1537
    // onwards the codes have no entry in the text table. Code 300 carries the nested money
    // elements.
    return {
        Expect<R::Int32, &CLPositions::CLIENTID>(1001, S::Row),
        Expect<R::Text, &CLPositions::TRDACCID>(66, S::Row),
        Expect<R::Text, &CLPositions::FIRMID>(37, S::Row),
        Expect<R::Text, &CLPositions::TARIFFID>(1648, S::Row),
        Expect<R::Text, &CLPositions::CURRCODE>(55, S::Row),
        Expect<R::Text, &CLPositions::TAG>(56, S::Row),
        Expect<R::Text, &CLPositions::TAG>(1848, S::Row),
        Expect<R::Text, &CLPositions::BANKACCID>(1598, S::Row),
        Expect<R::Text, &CLPositions::DESCRIPTION>(57, S::Row),
        Expect<R::Int64, &CLPositions::PORTFOLIO>(1503, S::Field),
        Expect<R::Int64, &CLPositions::VALUE>(23, S::Field),
        Expect<R::Int64, &CLPositions::COMMISSION>(1585, S::Field),
        Expect<R::Int64, &CLPositions::COMMISSION2>(1650, S::Field),
        Expect<R::Int64, &CLPositions::PLANNEDCOMMISSION>(1651, S::Field),
        Expect<R::Int64, &CLPositions::PLANNEDCOMMISSION2>(1652, S::Field),
        Expect<R::Int64, &CLPositions::PROFIT>(1588, S::Field),
        Expect<R::Int64, &CLPositions::FREE>(1515, S::Field),
        Expect<R::Int64, &CLPositions::FREE>(1851, S::Field),
        Expect<R::Int64, &CLPositions::FREEFORSHORTING>(1580, S::Field),
        Expect<R::Int64, &CLPositions::FREEFORMARGIN>(1581, S::Field),
        Expect<R::Int64, &CLPositions::FREEFORNONMARGIN>(1582, S::Field),
        Expect<R::Int64, &CLPositions::OPENBAL>(1850, S::Field),
        Expect<R::Int64, &CLPositions::CURRENTPOS>(1847, S::Field),
        Expect<R::Int64, &CLPositions::CBPLUSED>(1843, S::Field),
        Expect<R::Int64, &CLPositions::CBPLPLANNED>(1844, S::Field),
        Expect<R::Int64, &CLPositions::VARMARGIN>(1845, S::Field),
        Expect<R::Int64, &CLPositions::VARMARGINOPT>(1891, S::Field),
        Expect<R::Int64, &CLPositions::VARMARGINREAL>(1890, S::Field),
        Expect<R::Int64, &CLPositions::LIQUIDITY>(1849, S::Field),
        Expect<R::Int64, &CLPositions::GUARANTEE>(1885, S::Field),
        Expect<R::Int64, &CLPositions::SURPLUS>(1852, S::Field),
        Expect<R::Int64, &CLPositions::RESERVED>(1853, S::Field),
        Expect<R::Int64, &CLPositions::MINUS>(1602, S::Field),
        Expect<R::Int64, &CLPositions::OPENBAL>(51, S::Row),
        Expect<R::Int64, &CLPositions::LIMIT1>(60, S::Row),
        Expect<R::Int64, &CLPositions::PLANNEDPOS>(59, S::Field),
        Expect<R::Int64, &CLPositions::CURRENTPOS>(58, S::Field),
        Expect<R::Int64, &CLPositions::ORDERBUY>(62, S::Field),
        Expect<R::Int64, &CLPositions::ORDERSELL>(63, S::Field),
        Expect<R::Int64, &CLPositions::NETTO>(64, S::Field),
        Expect<R::Byte, &CLPositions::MARGINTRADING>(1517, S::Row),
        Expect<R::Byte, &CLPositions::USEMARGINLEVEL>(1578, S::Row),
        Expect<R::Int32, &CLPositions::MARGINLIMIT>(1579, S::Row),
        Expect<R::Int32, &CLPositions::QCLEVEL>(1616, S::Row),
        Expect<R::Int32, &CLPositions::MARGIN>(1501, S::Field),
        Expect<R::Int32, &CLPositions::CURRENTMARGIN>(1514, S::Field),
        Expect<R::Int32, &CLPositions::CURRENTMARGIN2>(1516, S::Field),
        Expect<R::Int32, &CLPositions::MARGINLEVEL>(1555, S::Field),
        Expect<R::Int32, &CLPositions::MARGINLEVELPLANNED>(1600, S::Field),
        Expect<R::Byte, &CLPositions::AUTOUPDATELIMIT>(1926, S::Field),
        Expect<R::Byte, &CLPositions::NOFUTDISCOUNT>(1931, S::Field),
        Expect<R::Byte, &CLPositions::CHECKLIMIT>(1932, S::Field),
        Expect<R::Int32, &CLPositions::CATEGORY>(1537, S::Field),
        Expect<R::Int32, &CLPositions::USDRATE>(1685, S::Field),
        Expect<R::Byte, &CLPositions::M1371>(1906, S::Field),
        Expect<R::Byte, &CLPositions::PORTFOLIOSTATUS>(1914, S::Field),
        Expect<R::Byte, &CLPositions::PORTFOLIOSTATUST1>(1920, S::Field),
        Expect<R::Int64, &CLPositions::ACTMARGIN>(1907, S::Field),
        Expect<R::Int64, &CLPositions::INITIALMARGIN>(1908, S::Field),
        Expect<R::Int64, &CLPositions::MINMARGIN>(1909, S::Field),
        Expect<R::Int64, &CLPositions::INITIALMARGINPLANNED>(1910, S::Field),
        Expect<R::Int64, &CLPositions::ACTMARGINT1>(1916, S::Field),
        Expect<R::Int64, &CLPositions::INITIALMARGINT1>(1917, S::Field),
        Expect<R::Int64, &CLPositions::MINMARGINT1>(1918, S::Field),
        Expect<R::Int64, &CLPositions::INITIALMARGINPLANNEDT1>(1919, S::Field),
        Expect<R::Int64, &CLPositions::OPENBALT0>(101, S::Row),
        Expect<R::Int64, &CLPositions::LIMIT1T0>(105, S::Row),
        Expect<R::Int64, &CLPositions::OPENBALT1>(201, S::Row),
        Expect<R::Int64, &CLPositions::LIMIT1T1>(205, S::Row),
        Expect<R::Int64, &CLPositions::PLANNEDPOST0>(106, S::Field),
        Expect<R::Int64, &CLPositions::CURRENTPOST0>(103, S::Field),
        Expect<R::Int64, &CLPositions::ORDERBUYT0>(107, S::Field),
        Expect<R::Int64, &CLPositions::ORDERSELLT0>(108, S::Field),
        Expect<R::Int64, &CLPositions::NETTOT0>(109, S::Field),
        Expect<R::Int64, &CLPositions::PLANNEDPOST1>(206, S::Field),
        Expect<R::Int64, &CLPositions::CURRENTPOST1>(203, S::Field),
        Expect<R::Int64, &CLPositions::ORDERBUYT1>(207, S::Field),
        Expect<R::Int64, &CLPositions::ORDERSELLT1>(208, S::Field),
        Expect<R::Int64, &CLPositions::NETTOT1>(209, S::Field),
        Expect<R::Text, &CLPositions::BASECURRCODE>(2023, S::Row),
        Expect<R::Double, &CLPositions::BASERATE>(2024, S::Field),
        ExpectNested(300),
        ExpectRowState(),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

std::vector<ExpectedField> MoneyFields()
{
    // Elements stamp the row sequence for their amounts too, whereas the same codes in a binary
    // position, such as 58 or 1588, stamp the field sequence. Copying an entry from the position
    // table into this one would therefore bring in the wrong stamp.
    return {
        Expect<R::Int32, &CMoney::TN>(1915, S::Row),
        Expect<R::Int32, &CMoney::CLIENTID>(1001, S::Row),
        Expect<R::Int32, &CMoney::MARGINLEVEL>(1555, S::Row),
        Expect<R::Int32, &CMoney::MARGINLEVELPLANNED>(1600, S::Row),
        Expect<R::Int64, &CMoney::OPENBAL>(51, S::Row),
        Expect<R::Int64, &CMoney::CURRENTPOS>(58, S::Row),
        Expect<R::Int64, &CMoney::MIN>(1013, S::Row),
        Expect<R::Int64, &CMoney::PLANNEDPOS>(59, S::Row),
        Expect<R::Int64, &CMoney::ORDERBUY>(62, S::Row),
        Expect<R::Int64, &CMoney::ORDERSELL>(63, S::Row),
        Expect<R::Int64, &CMoney::NETTO>(64, S::Row),
        Expect<R::Int64, &CMoney::PROFIT>(1588, S::Row),
        Expect<R::Int64, &CMoney::FREE>(1515, S::Row),
        Expect<R::Int64, &CMoney::FREEFORSHORTING>(1580, S::Row),
        Expect<R::Int64, &CMoney::FREEFORMARGIN>(1581, S::Row),
        Expect<R::Int64, &CMoney::FREEFORNONMARGIN>(1582, S::Row),
        Expect<R::Int64, &CMoney::ACTMARGIN>(1907, S::Row),
        Expect<R::Int64, &CMoney::INITIALMARGIN>(1908, S::Row),
        Expect<R::Int64, &CMoney::MINMARGIN>(1909, S::Row),
        Expect<R::Int64, &CMoney::INITIALMARGINPLANNED>(1910, S::Row),
        Expect<R::Byte, &CMoney::PORTFOLIOSTATUS>(1914, S::Row),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

} // namespace

TEST(PositionRows, DecodeAsTheirFieldTablesSay)
{
    // Kind 7 is the position and has a table for each mode. The flag in second place selects the
    // tree, as it does for orders.
    CheckConformance(7, true, PositionTextFields());
    CheckConformance(7, false, PositionBinaryFields());
    // Money elements have one set of rules, used in either mode.
    CheckConformance(25, false, MoneyFields());
    CheckConformance(25, true, MoneyFields());
}

TEST(PositionRows, FactoryMakesPositionRowsForTheirTablesWithTheDefaults)
{
    // The three table codes give the same class, so a fresh list is set to each code in turn and
    // asked for a row. CreateRow picks the class from m_nTableCode alone here, since nothing else
    // on the list is set.
    for (int32_t code : {10, 41, 702}) {
        SCOPED_TRACE(code);
        CTableList list;
        list.m_nTableCode = code;
        std::unique_ptr<CItem> row(list.CreateRow());
        ASSERT_NE(row, nullptr);
        // The dynamic_cast checks the real class of the row, and the ASSERT after it protects the
        // member reads. The kind is compared separately because it is a plain value that could
        // disagree with the class.
        auto* pos = dynamic_cast<CLPositions*>(row.get());
        ASSERT_NE(pos, nullptr);
        EXPECT_EQ(pos->m_nKind, 7);
        EXPECT_EQ(pos->BASECURRCODE, QStringLiteral("RUB"));
        EXPECT_EQ(pos->BASERATE, 1.0);
        // The defaults are not all zero: currency "RUB", rate 1.0 and guarantee 100000 stand until
        // a field replaces them. Text rows carry no base currency or rate, so there the first two
        // remain in force.
        EXPECT_EQ(pos->GUARANTEE, 100000);
        // A new slot has TN 0 whatever its position in the array. TN becomes meaningful when an
        // element has been stored, so a TN of 0 in slot 1 or 2 marks a slot that nothing has
        // filled.
        for (const CMoney& slot : pos->TNMONEY) {
            EXPECT_EQ(slot.m_nKind, 25);
            EXPECT_EQ(slot.TN, 0);
            EXPECT_EQ(slot.m_bPersonal, 1);
        }
    }
    // The element tables themselves hold no rows.
    for (int32_t code : {118, 119}) {
        // 118 and 119 are the codes that introduce nested element groups. Their contents are
        // stored inside a position, so a list with such a code gets a null pointer in place of a
        // row, and callers have to allow for that.
        CTableList list;
        list.m_nTableCode = code;
        EXPECT_EQ(list.CreateRow(), nullptr) << code;
    }
}

// Text-mode position amounts always hold hundredths.
TEST(PositionRows, TextModeAmountsBecomeHundredthsByFieldType)
{
    // Scaling by 100 reaches this limit early: 92233720368547758 * 100 = 9223372036854775800 still
    // fits, while 92233720368547759 * 100 would pass 9223372036854775807 and is held there. On the
    // negative side the result stops at -kMax, one above the smallest int64_t. Type 2 is not
    // multiplied, so large values come through as they are.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    struct Case {
        int32_t code;
        const char* bytes;
        int32_t type;
        // The value the member holds before decoding. With type 3 the 7 must still be there
        // afterwards, and with type 0 the 5, which a start value of 0 could not tell apart from a
        // field decoded as zero.
        int64_t before;
        int64_t stored;
        // True for the codes that stamp the field sequence, which they do even when the type
        // leaves the member untouched. Codes 51 and 60 store their value without any stamp.
        bool fieldStamp;
    };
    const Case cases[] = {
        {58, "      1234", 1, 7, 123400, true},   // integer text: scaled
        {58, "      1234", 2, 7, 1234, true},     // two implied decimals: as read
        {58, "      1234", 3, 7, 7, true},        // other types: member kept, stamp still given
        {58, "     -1234", 1, 0, -123400, true},
        {59, "        12", 1, 0, 1200, true},
        {62, "        12", 2, 0, 12, true},
        {63, "        12", 0, 5, 5, true},
        {64, "        12", 1, 0, 1200, true},
        {51, "      1234", 1, 0, 123400, false},  // OPENBAL and LIMIT1 never stamp
        {60, "      1234", 2, 0, 1234, false},
        // Scaling saturates instead of overflowing.
        {58, "  9223372036854775807", 1, 0, kMax, true},
        {58, "     92233720368547759", 1, 0, kMax, true},
        {58, "    -92233720368547759", 1, 0, -kMax, true},
        {58, "     92233720368547758", 1, 0, 9223372036854775800LL, true},  // the largest that fits
        {58, "      92233720368547758", 2, 0, 92233720368547758LL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " '" << c.bytes << "' type " << c.type);
        CTableList list;
        // Mode 0 makes the list use the text tree. The scaling under test belongs to that tree; in
        // binary mode the same codes are stored as read.
        list.m_nIfaceMode = 0;
        CLPositions row;
        // Maps the code to the member it fills, so one loop can preset the member and check it
        // afterwards. The last branch takes whatever is left, which for these cases is code 60, so
        // a new code added to the table needs its own branch here.
        int64_t CLPositions::*member = c.code == 58   ? &CLPositions::CURRENTPOS
                                       : c.code == 59 ? &CLPositions::PLANNEDPOS
                                       : c.code == 62 ? &CLPositions::ORDERBUY
                                       : c.code == 63 ? &CLPositions::ORDERSELL
                                       : c.code == 64 ? &CLPositions::NETTO
                                       : c.code == 51 ? &CLPositions::OPENBAL
                                                      : &CLPositions::LIMIT1;
        row.*member = c.before;
        ASSERT_EQ(rowtest::Apply(list, row, c.code, QByteArray(c.bytes), c.type), 1);
        EXPECT_EQ(row.*member, c.stored);
        EXPECT_EQ(list.m_nFieldSeq, c.fieldStamp ? 1 : 0);
        // These text amounts move at most the field sequence. The row sequence stays at 0 and the
        // change map stays empty even where the stored value is different, so code that looks for
        // changed positions in text mode cannot rely on the map.
        EXPECT_EQ(list.m_nRowSeq, 0);
        EXPECT_TRUE(row.m_changeMap.IsEmpty());
    }
}

TEST(PositionRows, TextModeSkipsWhatOnlyBinaryRowsCarry)
{
    CTableList list;
    list.m_nIfaceMode = 0;
    CLPositions row;
    // Each pair holds a code and bytes that would alter the row if they were decoded. None of the
    // codes appears in the text table above. The values are nonzero or non-default where possible,
    // so that a field taken by mistake would show in the checks that follow.
    const std::pair<int32_t, QByteArray> skipped[] = {
        {2023, "USD"}, {2024, rowtest::LE<double>(2.5)}, {1537, rowtest::LE<int32_t>(3)},
        {101, rowtest::LE<int64_t>(5)}, {106, rowtest::LE<int64_t>(5)}, {1907, rowtest::LE<int64_t>(5)},
        {300, rowtest::LE<int32_t>(0)}, {4100, QByteArray(1, '\x01')}, {7003, rowtest::LE<int64_t>(9)},
        {1628, "1"}, {34, "REF"},
    };
    // A skipped field still returns 1, the same result as a decoded one. Skipping is thus not an
    // error, and the return value does not tell a caller whether a member was filled.
    for (const auto& [code, bytes] : skipped)
        EXPECT_EQ(rowtest::Apply(list, row, code, bytes), 1) << code;
    EXPECT_EQ(row.BASECURRCODE, QStringLiteral("RUB"));
    EXPECT_EQ(row.BASERATE, 1.0);
    EXPECT_EQ(row.CATEGORY, 0);
    EXPECT_EQ(row.OPENBALT0, 0);
    EXPECT_EQ(row.m_nState, 0);
    EXPECT_EQ(row.REVID(), 0);
    EXPECT_TRUE(row.BROKERREF.isEmpty());
    EXPECT_EQ(list.m_nRowSeq + list.m_nFieldSeq, 0);
    EXPECT_EQ(row.GUARANTEE, 100000);
    // The counterpart to the skipped fields: code 1885 does have a text entry, so it replaces the
    // default of 100000 with 250. It also shows that the row was able to take fields all along,
    // and that the untouched defaults above are due to the codes.
    ASSERT_EQ(rowtest::Apply(list, row, 1885, "   250"), 1);
    EXPECT_EQ(row.GUARANTEE, 250);
}

// Two fields that fill one member: whichever the row carries later wins.
TEST(PositionRows, OfTwoFieldsForOneMemberTheLaterInTheRowWins)
{
    for (bool textMode : {false, true}) {
        SCOPED_TRACE(textMode ? "text mode" : "binary mode");
        const auto iface = broker::LoadIface(textMode);
        // In text mode OPENBAL and CURRENTPOS arrive as integer texts and are
        // kept in hundredths; their second names are plain numbers.
        const int64_t hundredths = textMode ? 100 : 1;
        // Two field names that fill the same member. The pair is written in both orders below, so
        // the winner can be shown to depend on position in the row and not on the name.
        struct Pair {
            const char* first;
            const char* second;
        };
        const Pair pairs[] = {{"TAG", "ACCCODE"}, {"FREE", "FREE2"}, {"OPENBAL", "PREVLIMIT"},
                              {"CURRENTPOS", "CBPLIMIT"}};
        for (const Pair& p : pairs) {
            for (bool swapped : {false, true}) {
                // After these two lines a is the field written first and b the one written second,
                // whatever order the pair was declared in. The expectations below are all phrased
                // in terms of b.
                const char* a = swapped ? p.second : p.first;
                const char* b = swapped ? p.first : p.second;
                SCOPED_TRACE(testing::Message() << a << " then " << b);
                // The list mode must agree with the loaded description and with the writer: 0 goes
                // with text and 2 with binary. The list is new for each order of the pair, so the
                // value of an earlier run cannot decide the outcome.
                rowtest::Replica list(*iface, "POSITIONS", textMode ? 0 : 2);
                BlockWriter w(*list.m_pTable, textMode);
                // Tests p.first and not a, so the answer stays the same when the pair is swapped.
                // For the TAG pair each field is sent its own name as the value, and the text left
                // in the member then says which field came last.
                const bool text = QByteArray(p.first) == "TAG";
                if (text)
                    w.PartialRow({{"CLIENTID", 1}, {a, BlockValue(a)}, {b, BlockValue(b)}});
                else
                    w.PartialRow({{"CLIENTID", 1}, {a, 11}, {b, 22}});
                ASSERT_EQ(list.Apply(w.Block()), 1) << list.m_strError.toStdString();
                auto* row = static_cast<CLPositions*>(list.GetHead());
                ASSERT_NE(row, nullptr);
                if (text) {
                    EXPECT_EQ(row->TAG.trimmed(), QString::fromLatin1(b));  // text-mode texts keep their padding
                    continue;
                }
                // The member follows from the first name of the pair even in the swapped run,
                // because both names fill the same one. The final branch covers the CURRENTPOS
                // pair.
                const int64_t stored = p.first == QByteArray("FREE") ? row->FREE
                                       : p.first == QByteArray("OPENBAL") ? row->OPENBAL
                                                                          : row->CURRENTPOS;
                const bool scaled = QByteArray(b) == "OPENBAL" || QByteArray(b) == "CURRENTPOS";
                // The factor depends on the name that came last. In text mode PREVLIMIT then
                // OPENBAL gives 22 * 100 = 2200, while OPENBAL then PREVLIMIT gives 22. FREE is
                // not scaled under either of its names, and in binary mode the result is 22
                // throughout.
                EXPECT_EQ(stored, 22 * (scaled ? hundredths : 1));
            }
        }
    }
}

class MoneyElements : public testing::Test {
protected:
    void SetUp() override { iface = broker::LoadIface(); }

    // One POSITIONS row of client 1 carrying the given nested value.
    int Read(rowtest::Replica& list, const QByteArray& nested)
    {
        BlockWriter w(*list.m_pTable, false);
        // The nested value is placed between two ordinary fields on purpose. FREE can come out as
        // 77 only if the reader leaves the nested part at exactly its declared end, so tests with
        // damaged groups check it as well. Calling Read twice on one list updates the same row, as
        // the key is client 1 both times.
        w.PartialRow({{"CLIENTID", 1}, {"TNMONEY", BlockValue::Raw(nested)}, {"FREE", 77}});
        return list.Apply(w.Block());
    }
    QByteArray Group(const std::vector<testkit::RowValues>& rows, int32_t code = 118)
    {
        // Builds the group with the MONEY table's own fields, so the names used in the tests must
        // exist in that table. The default code of 118 is the one whose elements go into the
        // slots.
        return BlockWriter::NestedGroup(*iface->FindTable(QStringLiteral("MONEY")), code, rows);
    }

    // The lists made in the tests keep a pointer to this description and to a table found in it.
    // Being a fixture member, it outlives the lists, which are local to the test bodies.
    std::unique_ptr<CMicexIface> iface;
};

TEST_F(MoneyElements, GoIntoTheSlotTheirIndexNamesAndOthersAreDropped)
{
    rowtest::Replica list(*iface, "POSITIONS");
    // The index picks the slot, not the order of arrival, so elements for TN 0 and 2 leave slot 1
    // unused. The values 3, -1 and 1000000 lie outside the slots; they have to be refused before
    // the array is indexed, or the store would write outside it. A refused element does not fail
    // the block, as the result is still 1.
    ASSERT_EQ(Read(list, Group({{{"TN", 0}, {"CURRENTPOS", 10}, {"CLIENTID", 1}},
                                {{"TN", 2}, {"CURRENTPOS", 30}, {"MARGINLEVEL", 5}},
                                {{"TN", 3}, {"CURRENTPOS", 40}},
                                {{"TN", -1}, {"CURRENTPOS", 50}},
                                {{"TN", 1000000}, {"CURRENTPOS", 60}}})),
              1)
        << list.m_strError.toStdString();
    auto* row = static_cast<CLPositions*>(list.GetHead());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->TNMONEY[0].CURRENTPOS, 10);
    EXPECT_EQ(row->TNMONEY[0].CLIENTID, 1);
    // Slot 1 got no element and must look new. This would fail if elements were packed one after
    // another without regard to TN.
    EXPECT_EQ(row->TNMONEY[1].CURRENTPOS, 0);
    EXPECT_EQ(row->TNMONEY[1].TN, 0);
    EXPECT_EQ(row->TNMONEY[2].CURRENTPOS, 30);
    EXPECT_EQ(row->TNMONEY[2].TN, 2);
    EXPECT_EQ(row->TNMONEY[2].MARGINLEVEL, 5);
    // The fields after the nested value were still read in their place.
    EXPECT_EQ(row->FREE, 77);
    // The elements' stamps moved the reading list's row counter.
    EXPECT_GT(row->TNMONEY[2].m_nRowSeq, row->TNMONEY[0].m_nRowSeq);
}

TEST_F(MoneyElements, AnElementReplacesItsSlotWholeHeaderIncluded)
{
    rowtest::Replica list(*iface, "POSITIONS");
    ASSERT_EQ(Read(list, Group({{{"TN", 1}, {"OPENBAL", 99}, {"CURRENTPOS", 1}}})), 1);
    auto* row = static_cast<CLPositions*>(list.GetHead());
    // The stamp is copied out before the second read because the row is updated in place, and the
    // reference to the slot would show the new stamp afterwards. The same row pointer stays in use
    // across both reads.
    const int64_t firstSeq = row->TNMONEY[1].m_nRowSeq;
    ASSERT_EQ(row->TNMONEY[1].OPENBAL, 99);

    // The second element leaves OPENBAL out. Since the slot is replaced whole, the 99 from the
    // first read goes back to 0, so a sender that mentions just the changed fields of an element
    // would lose the others. The kind and the stamp in the element's header are replaced along
    // with its values.
    ASSERT_EQ(Read(list, Group({{{"TN", 1}, {"CURRENTPOS", 2}, {"REVID", 5}}})), 1);
    const CMoney& slot = row->TNMONEY[1];
    EXPECT_EQ(slot.OPENBAL, 0) << "the new element is a fresh one, not a merge";
    EXPECT_EQ(slot.CURRENTPOS, 2);
    EXPECT_EQ(slot.REVID(), 5);
    EXPECT_EQ(slot.TN, 1);
    EXPECT_EQ(slot.m_nKind, 25);
    EXPECT_GT(slot.m_nRowSeq, firstSeq);
}

TEST_F(MoneyElements, GroupsThatCarryNothingUsableChangeNoSlot)
{
    // Builds a nested value by hand so that its header can contradict its contents. After a
    // four-byte length come four 32-bit numbers: the number of groups, the code and two row counts
    // a and b. The row bytes follow them.
    auto withHeader = [](int32_t groups, int32_t code, int32_t a, int32_t b, const QByteArray& rows) {
        QByteArray body = rowtest::LE<int32_t>(groups) + rowtest::LE<int32_t>(code) + rowtest::LE<int32_t>(a)
                          + rowtest::LE<int32_t>(b) + rows;
        // The length counts the 16 header bytes and the rows but not its own four bytes. It stays
        // truthful in these cases, which is what allows the reader to get past a group it cannot
        // use.
        return rowtest::LE<int32_t>(int32_t(body.size())) + body;
    };
    // Removes the first 20 bytes, four of length and 16 of header, and leaves the bytes of one
    // valid element. Because the element itself is good, a slot that stays empty must be due to
    // the header around it.
    const QByteArray element = Group({{{"TN", 0}, {"CURRENTPOS", 10}}}).mid(20);
    struct Case {
        const char* what;
        QByteArray nested;
    };
    // The smaller of the two row counts applies, so 1 and 0 mean no rows, and -5 and 1 mean none
    // either. A length of 6 leaves room for just the group count and two more bytes, too little
    // for a header. In the last case two rows are announced, but after one whole element only
    // seven bytes remain for the second.
    const Case cases[] = {
        {"no groups", withHeader(0, 118, 1, 1, element)},
        {"negative group count", withHeader(-1, 118, 1, 1, element)},
        {"the SHARES code", withHeader(1, 119, 1, 1, element)},
        {"no rows by the smaller count", withHeader(1, 118, 1, 0, element)},
        {"negative row count", withHeader(1, 118, -5, 1, element)},
        {"empty value", rowtest::LE<int32_t>(0)},
        {"header cut short", rowtest::LE<int32_t>(6) + rowtest::LE<int32_t>(1) + QByteArray(2, '\0')},
        {"a row that runs past the group", withHeader(1, 118, 2, 2, element + QByteArray("\x02\x40\0\0\0\0\0", 7))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rowtest::Replica list(*iface, "POSITIONS");
        ASSERT_EQ(Read(list, c.nested), 1) << list.m_strError.toStdString();
        auto* row = static_cast<CLPositions*>(list.GetHead());
        // Elements are stored as they are read, so the complete first row stays in its slot when
        // the second turns out to be cut off. There is no return to the state before the group.
        // The case is recognised by its text, so the wording here and in the table must stay the
        // same.
        const bool firstApplied = QByteArray(c.what) == "a row that runs past the group";
        EXPECT_EQ(row->TNMONEY[0].CURRENTPOS, firstApplied ? 10 : 0);
        // Whatever is wrong inside the group, reading goes on after the declared length and FREE
        // is still found. The block as a whole succeeds in each of these cases.
        EXPECT_EQ(row->FREE, 77);
    }
}

TEST_F(MoneyElements, ANestedLengthBeyondTheRowStopsTheBlock)
{
    rowtest::Replica list(*iface, "POSITIONS");
    const QByteArray nested = Group({{{"TN", 0}, {"CURRENTPOS", 10}}});
    QByteArray lying = nested;
    // Here the length itself is false: it claims 1000 bytes more than the nested value has. That
    // differs from the damaged groups above, where the length was right and the reader could skip
    // to the next field; now there is no reliable place to continue from.
    const int32_t tooLong = int32_t(nested.size()) + 1000;
    // Overwrites just the four-byte length at the front. The group header and the element behind
    // it remain valid, so the refusal can come only from the length.
    std::memcpy(lying.data(), &tooLong, 4);
    EXPECT_EQ(Read(list, lying), 0);
    EXPECT_NE(list.m_nError, 0);
    // The row being read is not kept either, although its CLIENTID came before the nested value
    // and was readable. A caller that gets 0 should expect an error code and no half-filled new
    // row.
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(MoneyElements, ElementsNeedTheMoneyTableInTheDescription)
{
    rowtest::Replica list(*iface, "POSITIONS");
    const QByteArray nested = Group({{{"TN", 0}, {"CURRENTPOS", 10}}});
    // The pointer is cleared after the list was set up and the group was built, so the POSITIONS
    // table is still at hand and the outer row decodes as usual. Just the lookup of the element's
    // own field list fails, which leaves the slot at 0 while the block still returns 1.
    list.m_pIface = nullptr;  // no description to find MONEY in
    ASSERT_EQ(Read(list, nested), 1);
    EXPECT_EQ(static_cast<CLPositions*>(list.GetHead())->TNMONEY[0].CURRENTPOS, 0);
}

TEST(PositionRows, CopyCarriesTheSlotsButNeverTheChangeMap)
{
    CLPositions source;
    source.CLIENTID = 4;
    source.TAG = QStringLiteral("T");
    source.m_nPositionValue1 = 11;
    source.TNMONEY[2].TN = 2;
    // The slot gets a value, a header flag and a revision number, which live in different parts of
    // the element. Checking all three on the copy shows that a slot is carried over whole and not
    // merely its amounts.
    source.TNMONEY[2].FREE = 500;
    source.TNMONEY[2].m_nElemFlag = 1;
    source.TNMONEY[2].Revisions().REVID = 3;
    source.m_changeMap.Set(1515, 9);
    // Unlike the other members set here, m_nAux is not carried over and reads 0 in the copy, just
    // as the change map starts out empty. Code that needs it on a copied position has to set it
    // again.
    source.m_nAux = 5;

    CLPositions copy(source);
    EXPECT_EQ(copy.CLIENTID, 4);
    EXPECT_EQ(copy.TAG, QStringLiteral("T"));
    EXPECT_EQ(copy.m_nPositionValue1, 11);
    EXPECT_EQ(copy.TNMONEY[2].FREE, 500);
    EXPECT_EQ(copy.TNMONEY[2].m_nElemFlag, 1);
    EXPECT_EQ(copy.TNMONEY[2].REVID(), 3);
    EXPECT_TRUE(copy.m_changeMap.IsEmpty());
    EXPECT_EQ(copy.m_nAux, 0);

    CLPositions target;
    target.m_changeMap.Set(58, 4);
    target = source;
    EXPECT_EQ(target.TNMONEY[2].TN, 2);
    // Assignment brings in the slots of the source but leaves the target's own map as it was: code
    // 58 keeps its 4 and code 1515 does not appear. The map therefore says nothing about what the
    // assignment changed.
    EXPECT_EQ(target.m_changeMap.Get(58), 4);
    EXPECT_FALSE(target.m_changeMap.Contains(1515));

    // The factory's clone is the class's own copy.
    std::unique_ptr<CItem> clone(RowFactory::Clone(&source));
    // A clone made as the base class would compile and run just as well, so the real type is
    // checked first. The cast after it can then read the slot, where the 500 shows that the array
    // came along.
    ASSERT_NE(dynamic_cast<CLPositions*>(clone.get()), nullptr);
    EXPECT_EQ(static_cast<CLPositions*>(clone.get())->TNMONEY[2].FREE, 500);
}
