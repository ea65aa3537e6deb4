// Order rows: the three decode trees, the rules only orders have (status,
// action, withdrawal and update times, broker reference and client code,
// blank discounts, quantities by width) and how orders are copied.
#include "support/RowTesting.h"
#include "trading_expectations.h"

#include "tables/RowFactory.h"
#include "tables/rows/Order.h"
#include "tools/testkit/BlockWriter.h"
#include "tools/testkit/IfaceWriter.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <array>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>

using conformance::CheckConformance;
using rowtest::Apply;
using rowtest::LE;
using rowtest::ModeList;
namespace FC = FieldCode;

namespace {

// A member or accessor of an order, read as a number.
template <auto M>
int64_t Get(const CLOrder& o)
{
    // std::invoke accepts a pointer to a data member and a pointer to a const accessor alike, so
    // one template covers both. Each instantiation has the same plain signature, which lets the
    // case tables below hold them as function pointers. Widening to int64_t keeps the sign of
    // narrower members, so INT32_MIN in a 32-bit discount still compares equal to INT32_MIN.
    return int64_t(std::invoke(M, o));
}

// googletest builds a new fixture for each test, so the pinned day is in place before a test body
// runs and gone after it. The expected epoch seconds below depend on it: a field such as "101500"
// carries a time of day and no date, and the date comes from the pinned day.
class OrderRows : public testing::Test {
protected:
    const rowtest::PinnedDay m_day;
};

} // namespace

TEST_F(OrderRows, DecodeTreesFollowTheFieldTables)
{
    // The second argument chooses the tree, true for text and false for binary. The same kind is
    // checked against two different tables because the trees differ in stamping and number formats
    // as well as in the field list.
    CheckConformance(CLOrder::kKind, true, trading_expectations::OrderTextFields());
    CheckConformance(CLOrder::kKind, false, trading_expectations::OrderBinaryFields());
    // Stop orders have one binary tree whatever the list's mode.
    CheckConformance(CLStopOrder::kKind, false, trading_expectations::StopOrderFields());
    CheckConformance(CLStopOrder::kKind, true, trading_expectations::StopOrderFields());
}

// Three table codes share one class and one kind, so the table code cannot be recovered from the
// row's kind. Only STOPORDERS gives the derived class, which shows in the class name, the kind and
// the OrderClass text.
TEST_F(OrderRows, FactoryMakesOrdersForTheOrderTablesAndStopOrdersForStopOrders)
{
    struct Case {
        int32_t tableCode;
        const char* className;
        uint8_t kind;
        const char* orderClass;
    } cases[] = {
        {TableCode::ORDERS, "CLOrder", 4, ""},
        {TableCode::NEGDEALS, "CLOrder", 4, ""},
        {TableCode::QUOTES, "CLOrder", 4, ""},
        {TableCode::STOPORDERS, "CLStopOrder", 107, "S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tableCode);
        // CreateForTable returns a raw pointer that the caller owns, so it goes straight into a
        // unique_ptr. The null check has to be an ASSERT because the lines after it dereference
        // the row.
        std::unique_ptr<CItem> row(RowFactory::CreateForTable(c.tableCode));
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->GetRuntimeClassName(), c.className);
        EXPECT_EQ(row->m_nKind, c.kind);
        const CLOrder& o = static_cast<const CLOrder&>(*row);
        EXPECT_EQ(o.OrderClass, QLatin1String(c.orderClass));
        // 1706691600 is 12:00:00 MSK on 2024-01-31. It lies 6300 seconds, or one hour and 45
        // minutes, after the 10:15:00 value 1706685300 used in the time tests below.
        EXPECT_EQ(o.ORDERTIME, 1706691600) << "a new order is stamped with the current time (pinned)";
        EXPECT_EQ(o.PRICE, 0);
        EXPECT_EQ(o.SecurityRow, nullptr);
    }
}

TEST_F(OrderRows, ActionSetsTheStatusInEveryTree)
{
    // The whole text is matched, not just its first character: "+" gives "O", but "+A" falls
    // through to "?" like any unknown action. An empty action also gives "?" and does not leave
    // the earlier status standing.
    struct Case {
        const char* action;
        const char* status;
    } cases[] = {{"+", "O"}, {"-", "W"}, {"D", "M"}, {"X", "?"}, {"+A", "?"}, {"", "?"}};
    for (bool textMode : {true, false}) {
        for (uint8_t kind : {CLOrder::kKind, CLStopOrder::kKind}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " text " << textMode << " action '"
                                                << c.action << "'");
                ModeList list(textMode);
                std::unique_ptr<CItem> row(RowFactory::ClassOfKind(kind)->create());
                CLOrder& o = static_cast<CLOrder&>(*row);
                // The status starts as "O" so that the five other outcomes show up as a change.
                // For "+" the text ends as it began, and the stamp expected below must still be
                // given, which is how stamping without comparing is told apart from stamping on
                // change.
                o.STATUS = QStringLiteral("O");
                ASSERT_EQ(Apply(list, o, FC::ACTION, QByteArray(c.action)), 1);
                EXPECT_EQ(o.STATUS, QLatin1String(c.status));
                EXPECT_EQ(list.m_nFieldSeq, 1) << "ACTION always stamps the field sequence";
            }
        }
    }
}

TEST_F(OrderRows, TextStatusTradedShowsActive)
{
    // One list serves both text steps, so its field sequence adds up: one for "T" and one for "W"
    // makes the 2 checked below. The order starts with no status set here, so the "O" can only
    // come from the translated "T".
    ModeList list(true);
    CLOrder o;
    ASSERT_EQ(Apply(list, o, FC::STATUS, "T"), 1);
    EXPECT_EQ(o.STATUS, QStringLiteral("O"));
    ASSERT_EQ(Apply(list, o, FC::STATUS, "W"), 1);
    EXPECT_EQ(o.STATUS, QStringLiteral("W"));
    EXPECT_EQ(list.m_nFieldSeq, 2);
    // The binary tree stores the status as sent.
    ModeList binary(false);
    // The order still holds "W" from the text steps, so reading "T" here shows that the binary
    // tree overwrites it without the translation to "O". The two lists keep separate counters.
    ASSERT_EQ(Apply(binary, o, FC::STATUS, "T"), 1);
    EXPECT_EQ(o.STATUS, QStringLiteral("T"));
}

TEST_F(OrderRows, TextWithdrawalAndUpdateTimes)
{
    // Midnight MSK of the pinned day is 1706648400. "101500" adds 10*3600 + 15*60 = 36900 seconds,
    // giving 1706685300, and "235959" adds 86399, giving 1706734799. "000000" means no time here,
    // not midnight, so it yields 0 and not 1706648400. "246000" has hour 24 and minute 60, and
    // "106100" has minute 61, so both also yield 0.
    struct Case {
        const char* withdraw;
        int64_t expected;
    } cases[] = {{"000000", 0}, {"      ", 0}, {"101500", 1706685300}, {"235959", 1706734799},  // 2024-01-31 10:15:00 and 23:59:59 MSK
                   {"246000", 0}, {"106100", 0}};  // impossible times are no time
    for (const Case& c : cases) {
        ModeList list(true);
        CLOrder o;
        // A nonzero start value separates a field that was decoded to 0 from one that was skipped.
        // Without it the four cases expecting 0 would pass even if the decoder left the member
        // alone.
        o.WITHDRAWTIME = 12345;
        ASSERT_EQ(Apply(list, o, FC::WITHDRAWTIME, QByteArray(c.withdraw)), 1);
        EXPECT_EQ(o.WITHDRAWTIME, c.expected) << c.withdraw;
    }

    // UPDATETIME after STATUS "W" is also the withdrawal time; before it, not.
    ModeList list(true);
    CLOrder afterStatus;
    ASSERT_EQ(Apply(list, afterStatus, FC::STATUS, "W"), 1);
    ASSERT_EQ(Apply(list, afterStatus, FC::UPDATETIME, "101500"), 1);
    EXPECT_EQ(afterStatus.UPDATETIME, 1706685300);  // 2024-01-31 10:15:00 MSK
    EXPECT_EQ(afterStatus.WITHDRAWTIME, 1706685300);  // 2024-01-31 10:15:00 MSK

    // The withdrawal time is settled while UPDATETIME is being decoded, from the status held at
    // that moment. A "W" that arrives later does not look back at the update time already stored,
    // so the order of fields in a row affects the result.
    CLOrder beforeStatus;
    ASSERT_EQ(Apply(list, beforeStatus, FC::UPDATETIME, "101500"), 1);
    ASSERT_EQ(Apply(list, beforeStatus, FC::STATUS, "W"), 1);
    EXPECT_EQ(beforeStatus.UPDATETIME, 1706685300);  // 2024-01-31 10:15:00 MSK
    EXPECT_EQ(beforeStatus.WITHDRAWTIME, 0);
}

TEST_F(OrderRows, TextBrokerReferenceFallsBackToTheClientCode)
{
    // One field as it would arrive in a row. The steps of a case are applied in list order to the
    // same order object, and that sequence is part of what is tested, because BROKERREF and
    // CLIENTCODE influence each other.
    struct Step {
        int32_t code;
        const char* value;
    };
    // A reference that starts with "#" or is blank counts as no reference, so a client code
    // decoded afterwards fills both members: "#12" then "C1" gives "C1" and "C1". In the reverse
    // sequence the "#" reference ends with both members empty. A plain reference such as "ABC" is
    // trimmed and survives a later client code.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* brokerRef;
        const char* clientCode;
    } cases[] = {
        {"reference with # then client code", {{FC::BROKERREF, "#12       "}, {FC::CLIENTCODE, "C1   "}}, "C1", "C1"},
        {"plain reference stays", {{FC::BROKERREF, "  ABC     "}, {FC::CLIENTCODE, "C1   "}}, "ABC", "C1"},
        {"client code then reference with #", {{FC::CLIENTCODE, "C1   "}, {FC::BROKERREF, "#12       "}}, "", ""},
        {"empty client code keeps the old one",
         {{FC::CLIENTCODE, "C1   "}, {FC::CLIENTCODE, "     "}, {FC::BROKERREF, "R"}}, "R", ""},
        {"blank reference", {{FC::BROKERREF, "          "}, {FC::CLIENTCODE, " C2  "}}, "C2", "C2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list and the order are new for each case, so a client code or reference left by one
        // case cannot act as the fallback in the next.
        ModeList list(true);
        CLOrder o;
        for (const Step& s : c.steps)
            ASSERT_EQ(Apply(list, o, s.code, QByteArray(s.value)), 1);
        EXPECT_EQ(o.BROKERREF, QLatin1String(c.brokerRef));
        EXPECT_EQ(o.CLIENTCODE, QLatin1String(c.clientCode));
        EXPECT_EQ(list.m_nRowSeq + list.m_nFieldSeq, 0) << "neither field stamps";
    }
}

TEST_F(OrderRows, BlankDiscountsHaveNoValue)
{
    // A leading space makes the whole field blank even when digits follow: " 125" gives INT32_MIN
    // while "0125" gives 125. INT32_MIN stands for no value, which keeps a genuine zero discount
    // distinct from a missing one. A minus sign in first place is read as part of the number, so
    // "-7" gives -7.
    struct Case {
        int32_t code;
        int64_t (*member)(const CLOrder&);
        const char* value;
        int32_t expected;
    } cases[] = {
        {FC::STARTDISCOUNT, Get<&CLOrder::STARTDISCOUNT>, "    ", INT32_MIN},
        {FC::STARTDISCOUNT, Get<&CLOrder::STARTDISCOUNT>, " 125", INT32_MIN},
        {FC::STARTDISCOUNT, Get<&CLOrder::STARTDISCOUNT>, "0125", 125},
        {FC::LOWERDISCOUNT, Get<&CLOrder::LOWERDISCOUNT>, " 0", INT32_MIN},
        {FC::UPPERDISCOUNT, Get<&CLOrder::UPPERDISCOUNT>, "-7", -7},
        {FC::ORIGINDISCOUNT, Get<&CLOrder::ORIGINDISCOUNT>, "  ", INT32_MIN},
        {FC::ORIGINDISCOUNT, Get<&CLOrder::ORIGINDISCOUNT>, "000000001234", 1234},
    };
    for (const Case& c : cases) {
        ModeList list(true);
        CLOrder o;
        ASSERT_EQ(Apply(list, o, c.code, QByteArray(c.value)), 1);
        EXPECT_EQ(c.member(o), c.expected) << c.code << " '" << c.value << "'";
        // A blank discount stamps the field sequence just as a number does. A decoder that
        // returned early on a blank would leave the counter at 0 here.
        EXPECT_EQ(list.m_nFieldSeq, 1);
    }
}

TEST_F(OrderRows, BinaryNumbersByWidth)
{
    // How wide a number is read, and whether its sign survives, depends on the row kind together
    // with the type code. Kind 4 reads -5 in four bytes as -5, while kind 107 reads the same bytes
    // as 2^32 - 5 = 4294967291. The same split holds for ORDERNO, where the stop order turns
    // 3000000000 into a positive number and the plain order keeps -1 negative.
    struct Case {
        const char* name;
        uint8_t kind;
        int32_t code;
        // The member may differ from the field's name: ENDTIME lands in ENDTIME for kind 107 but
        // in ORDERENDTIME for kind 4. Naming the member in each case pins down that routing along
        // with the value.
        int64_t (*member)(const CLOrder&);
        // The 12-byte HIDDEN value is an eight-byte number followed by four bytes of 0x7f. The
        // filler would spoil the result if anything past the first eight bytes were used.
        QByteArray value;
        // 37 and 0x25 are the same type code, and the two cases using it differ by kind: the stop
        // order reads four bytes and widens INT32_MIN with its sign, while the plain order reads
        // eight bytes and keeps 5000000000, which would not fit in four.
        int32_t type;
        // The two-byte balance is widened without its sign: -2 is stored as FE FF and comes out as
        // 0xFFFE, or 65534. Replacing that read with a signed one would change the value.
        int64_t expected;
    } cases[] = {
        {"quantity -5 in 4 bytes", 4, FC::QUANTITY, Get<&CLOrder::QUANTITY>, LE<int32_t>(-5), 18, -5},
        {"quantity in 8 bytes", 4, FC::QUANTITY, Get<&CLOrder::QUANTITY>, LE<int64_t>(5000000000LL), 19, 5000000000LL},
        {"hidden in 12 bytes reads 64 bits", 4, FC::HIDDEN, Get<&CLOrder::HIDDEN>,
         LE<int64_t>(-6000000000LL) + QByteArray(4, '\x7f'), 19, -6000000000LL},
        {"balance in 2 bytes", 4, FC::BALANCE, Get<&CLOrder::BALANCE>, LE<int16_t>(-2), 27, 0xFFFE},
        {"stop quantity is unsigned", 107, FC::QUANTITY, Get<&CLOrder::QUANTITY>, LE<int32_t>(-5), 18, 4294967291LL},
        {"stop order number is unsigned", 107, FC::ORDERNO, Get<&CLOrder::ORDERNO>, LE<uint32_t>(3000000000u), 18,
         3000000000LL},
        {"order number by width", 4, FC::ORDERNO, Get<&CLOrder::ORDERNO>, LE<int32_t>(-1), 18, -1},
        {"stop order time int32 widened", 107, FC::ORDERTIME, Get<&CLOrder::ORDERTIME>, LE<int32_t>(INT32_MIN), 37,
         INT32_MIN},
        {"stop end time into ENDTIME", 107, FC::ENDTIME, Get<&CLOrder::ENDTIME>, LE<int32_t>(1700000000), 18, 1700000000},
        {"order end time from ENDTIME", 4, FC::ENDTIME, Get<&CLOrder::ORDERENDTIME>, LE<int32_t>(1700000000), 18,
         1700000000},
        {"order time of type 0x25 takes 8 bytes", 4, FC::ORDERTIME, Get<&CLOrder::ORDERTIME>, LE<int64_t>(5000000000LL),
         0x25, 5000000000LL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModeList list(false);
        std::unique_ptr<CItem> row(RowFactory::ClassOfKind(c.kind)->create());
        CLOrder& o = static_cast<CLOrder&>(*row);
        ASSERT_EQ(Apply(list, o, c.code, c.value, c.type), 1);
        EXPECT_EQ(c.member(o), c.expected);
    }
}

TEST_F(OrderRows, UnchangedLargeOrderNumberDoesNotMoveTheRowSequence)
{
    ModeList list(false);
    CLOrder o;
    // 3000000000 is above the signed 32-bit maximum of 2147483647. If the old and new numbers were
    // compared after narrowing only one of them, the second Apply would see a difference that is
    // not there and move the row sequence.
    const QByteArray number = LE<int64_t>(3000000000LL);
    ASSERT_EQ(Apply(list, o, FC::ORDERNO, number, 19), 1);
    EXPECT_EQ(o.ORDERNO, 3000000000LL);
    EXPECT_EQ(list.m_nRowSeq, 1);
    ASSERT_EQ(Apply(list, o, FC::ORDERNO, number, 19), 1);
    EXPECT_EQ(list.m_nRowSeq, 1);
    // Only the high half differs: still a change.
    ASSERT_EQ(Apply(list, o, FC::ORDERNO, LE<int64_t>(3000000000LL + (int64_t(1) << 32)), 19), 1);
    // The new number is 3000000000 + 4294967296 = 7294967296. Its low 32 bits equal those of the
    // stored number, so a comparison of the low half alone would miss the change and leave the
    // counter at 1.
    EXPECT_EQ(list.m_nRowSeq, 2);
}

TEST_F(OrderRows, CopiesKeepKindAndMembersButNeverTheChangeMap)
{
    CLOrder source;
    source.m_nKind = CLOrder::kKind;
    source.TRADINGSESSION = 3;
    source.ORDERNO = 77;
    source.BROKERREF = QStringLiteral("ref");
    source.TxClientCode = QStringLiteral("C9");
    source.PriceDecimals = 2;
    // Aux() gives access for writing and AuxView() for reading. The auxiliary values are reached
    // through accessors and not as direct members, so the copy is checked separately for carrying
    // them.
    source.Aux().AuxText7 = QStringLiteral("aux");
    source.Aux().AuxValue6 = 6;
    source.m_nId = 12;
    source.m_nRowSeq = 40;
    // This entry must not reach the copy or the assigned target. It uses PRICE, while the target
    // below has an entry for QUANTITY, so a map that was copied, merged or cleared would each fail
    // a different check.
    source.m_changeMap.Set(FC::PRICE, 5);

    CLOrder copy(source);
    EXPECT_EQ(copy.m_nKind, CLOrder::kKind);
    EXPECT_EQ(copy.TRADINGSESSION, 3);
    EXPECT_EQ(copy.ORDERNO, 77);
    EXPECT_EQ(copy.BROKERREF, QStringLiteral("ref"));
    EXPECT_EQ(copy.TxClientCode, QStringLiteral("C9"));
    EXPECT_EQ(copy.AuxView().AuxText7, QStringLiteral("aux"));
    EXPECT_EQ(copy.AuxView().AuxValue6, 6);
    EXPECT_EQ(copy.m_nId, 12);
    EXPECT_EQ(copy.m_nRowSeq, 40);
    EXPECT_TRUE(copy.m_changeMap.IsEmpty());

    // Construction and assignment treat the map differently: a copy starts with an empty one,
    // while an assigned row keeps the entries it already had. The value 9 set here must therefore
    // outlive the assignment.
    CLOrder target;
    target.m_changeMap.Set(FC::QUANTITY, 9);
    target = source;
    EXPECT_EQ(target.ORDERNO, 77);
    EXPECT_EQ(target.m_changeMap.Get(FC::QUANTITY), 9) << "assignment leaves the target's map";
    EXPECT_FALSE(target.m_changeMap.Contains(FC::PRICE));

    // A stop order made from an ORDERS row keeps kind 4 until the caller sets 107.
    CLStopOrder stop(source);
    EXPECT_EQ(stop.m_nKind, CLOrder::kKind);
    EXPECT_EQ(stop.ORDERNO, 77);

    // The factory's clone of a stop order row is a stop order.
    CLStopOrder stopRow;
    // ALERTPRICE belongs to the stop order's own terms, not to the CLOrder part. A clone that
    // copied just the base class would lose the 15 and report the wrong class name.
    stopRow.Terms().ALERTPRICE = 15;
    std::unique_ptr<CItem> clone(RowFactory::Clone(&stopRow));
    EXPECT_STREQ(clone->GetRuntimeClassName(), "CLStopOrder");
    EXPECT_EQ(clone->m_nKind, CLStopOrder::kKind);
    EXPECT_EQ(static_cast<CLStopOrder&>(*clone).ALERTPRICE(), 15);
    EXPECT_EQ(static_cast<CLStopOrder&>(*clone).OrderClass, QStringLiteral("S"));
}

// Texts of a block's rows are taken by their bytes: a value met before (on
// this row or another) is not measured again, yet a row changes, and is
// stamped, only when its text does.
TEST_F(OrderRows, BlockTextsChangeARowOnlyWhenTheirTextDoes)
{
    using rowtest::F;
    // STATUS and ACCOUNT stand for the two ways a text change is recorded. A changed STATUS shows
    // in the row's change map, and a changed ACCOUNT moves m_nRowSeq, so the steps can tell which
    // of the two was judged different.
    testkit::IfaceDescription d;
    d.name = QStringLiteral("Orders");
    d.tables = {{QStringLiteral("ORDERS"), {}, 0, {},
                 {F("ORDERNO", 8, 19, true), F("STATUS", 1, 26), F("ACCOUNT", 12, 26)}}};
    const auto iface = rowtest::Load(d);
    rowtest::Replica list(*iface, "ORDERS");
    // Packs the given rows into one block, in the order listed, and applies it to the shared list.
    // Rows are matched on ORDERNO, the key field, so sending order 1 again updates the existing
    // row.
    const auto apply = [&](std::initializer_list<std::array<const char*, 3>> rows) {
        testkit::BlockWriter w(*list.m_pTable, false);
        for (const auto& r : rows)
            w.FullRow({{"ORDERNO", int64_t(std::atoi(r[0]))}, {"STATUS", r[1]}, {"ACCOUNT", r[2]}});
        return list.Apply(w.Block());
    };
    ASSERT_EQ(apply({{"1", "O", "L01"}, {"2", "O", "L01"}}), 1) << list.m_strError.toStdString();
    // The pointer is found once and used through all the steps. That works because later blocks
    // update order 1 in place and do not replace its object.
    CLOrder* one = nullptr;
    for (CItem* r : list)
        if (static_cast<CLOrder*>(r)->ORDERNO == 1)
            one = static_cast<CLOrder*>(r);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->STATUS, QStringLiteral("O"));

    // The steps build on one another: each compares with the state the step before it left. "Empty
    // again" is unchanged just because the step before it already emptied the status, so steps
    // cannot be reordered or removed on their own. Order 1 comes last so that a text from order 2
    // is the most recent one met, which must not pass for order 1's old value.
    struct Step {
        const char* name;
        std::initializer_list<std::array<const char*, 3>> rows;  // order 1 last
        const char* status;
        const char* account;
        bool statusChanged;
        // In the empty account step both flags are true, as the status goes from "" back to "O"
        // while the account goes from "L01" to "". "L01-00000F00" has 12 characters and fills the
        // field completely, leaving no padding to mark where the text ends.
        bool accountChanged;
    } steps[] = {
        {"the same texts again", {{"1", "O", "L01"}}, "O", "L01", false, false},
        {"another row's texts in between", {{"2", "M", "L02"}, {"1", "O", "L01"}}, "O", "L01", false, false},
        {"a new status", {{"1", "M", "L01"}}, "M", "L01", true, false},
        {"back to the status before", {{"1", "O", "L01"}}, "O", "L01", true, false},
        {"an empty status", {{"1", "", "L01"}}, "", "L01", true, false},
        {"empty again", {{"1", "", "L01"}}, "", "L01", false, false},
        {"an empty account", {{"1", "O", ""}}, "O", "", true, true},
        {"an account as wide as its field", {{"2", "O", "L01-00000F00"}, {"1", "O", "L01-00000F00"}}, "O",
         "L01-00000F00", false, true},
        {"the same wide account", {{"1", "O", "L01-00000F00"}}, "O", "L01-00000F00", false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Both stamps have to be read before the block is applied, since the same row object is
        // updated in place. Comparing for inequality later keeps the test independent of the
        // actual counter values.
        const int64_t statusStamp = one->m_changeMap.Get(FC::STATUS);
        const int64_t rowStamp = one->m_nRowSeq;
        ASSERT_EQ(apply(s.rows), 1) << list.m_strError.toStdString();
        EXPECT_EQ(one->STATUS, QString::fromLatin1(s.status));
        EXPECT_EQ(one->ACCOUNT, QString::fromLatin1(s.account));
        EXPECT_EQ(one->m_changeMap.Get(FC::STATUS) != statusStamp, s.statusChanged);
        EXPECT_EQ(one->m_nRowSeq != rowStamp, s.accountChanged);
    }
}

// Rows of every field in the description's order (how rows are inserted) are
// read by steps worked out once per description; rows naming their fields go
// field by field. Both must leave the same rows, stamps and change maps, and
// the steps must follow a field list loaded again in place.
TEST_F(OrderRows, RowsOfEveryFieldDecodeAsRowsNamingTheirFields)
{
    using rowtest::F;
    // NOSUCHFIELD has no member in an order, yet its six bytes sit between BALANCE and BROKERREF.
    // Both ways of decoding must step over them, or the two texts after it would be read from the
    // wrong offset.
    testkit::IfaceDescription d;
    d.name = QStringLiteral("Orders");
    d.tables = {{QStringLiteral("ORDERS"), {}, 0, {},
                 {F("ORDERNO", 8, 19, true), F("ORDERTIME", 4, 18), F("STATUS", 1, 26), F("BUYSELL", 1, 26),
                  F("SECCODE", 12, 26), F("PRICE", 4, 18), F("QUANTITY", 8, 19), F("BALANCE", 8, 19),
                  F("NOSUCHFIELD", 6, 26), F("BROKERREF", 20, 26), F("ACCOUNT", 12, 26)}}};
    const auto iface = rowtest::Load(d);
    // Two lists built on one description receive the same data in two block formats. Each keeps
    // its own rows and counters, so any difference in decoding remains visible after every block.
    rowtest::Replica every(*iface, "ORDERS");
    rowtest::Replica named(*iface, "ORDERS");
    const CMicexMessage& table = *every.m_pTable;

    // The same rows both ways.
    const auto apply = [&](const std::vector<testkit::RowValues>& rows) {
        testkit::BlockWriter full(table, false);
        testkit::BlockWriter indexed(table, false);
        const CMicexFields& fields = table.GetOutFields();
        for (const testkit::RowValues& row : rows) {
            full.FullRow(row);
            std::vector<std::pair<int, QByteArray>> values;
            for (qsizetype i = 0; i < fields.GetCount(); ++i) {
                const CMicexField& f = *fields.GetAt(i);
                // A field the row does not mention is sent as zero bytes of its full width. The
                // indexed row therefore names every field of the description, with the same
                // positions and encodings as its full-row counterpart.
                QByteArray v(f.m_nSize, '\0');
                for (const auto& [name, value] : row)
                    if (name == f.m_strName)
                        v = value.Encode(f, false);
                values.emplace_back(int(i), v);
            }
            indexed.IndexedRow(values);
        }
        ASSERT_EQ(every.Apply(full.Block()), 1) << every.m_strError.toStdString();
        ASSERT_EQ(named.Apply(indexed.Block()), 1) << named.m_strError.toStdString();
    };
    // An ASSERT inside a lambda leaves just the lambda, so the callers wrap this in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well. The count is asserted first because the
    // loop indexes both lists by the same position.
    const auto expectSame = [&] {
        ASSERT_EQ(every.GetCount(), named.GetCount());
        EXPECT_EQ(every.m_nRowSeq, named.m_nRowSeq);
        EXPECT_EQ(every.m_nFieldSeq, named.m_nFieldSeq);
        for (qsizetype i = 0; i < every.GetCount(); ++i) {
            const auto* a = static_cast<const CLOrder*>(every.GetAt(i));
            const auto* b = static_cast<const CLOrder*>(named.GetAt(i));
            SCOPED_TRACE(testing::Message() << "order " << a->ORDERNO);
            EXPECT_EQ(a->ORDERNO, b->ORDERNO);
            EXPECT_EQ(a->ORDERTIME, b->ORDERTIME);
            EXPECT_EQ(a->STATUS, b->STATUS);
            EXPECT_EQ(a->BUYSELL, b->BUYSELL);
            EXPECT_EQ(a->SECCODE, b->SECCODE);
            EXPECT_EQ(a->PRICE, b->PRICE);
            EXPECT_EQ(a->QUANTITY, b->QUANTITY);
            EXPECT_EQ(a->BALANCE, b->BALANCE);
            EXPECT_EQ(a->BROKERREF, b->BROKERREF);
            EXPECT_EQ(a->ACCOUNT, b->ACCOUNT);
            EXPECT_EQ(a->m_nRowSeq, b->m_nRowSeq);
            EXPECT_EQ(a->m_nFieldSeq, b->m_nFieldSeq);
            EXPECT_EQ(a->m_nMarks, b->m_nMarks);
            EXPECT_EQ(a->m_changeMap.Entries(), b->m_changeMap.Entries());
        }
    };
    const auto order = [](int64_t no, const char* status, const char* side, const char* code, int price,
                          int64_t quantity, int64_t balance, const char* ref) {
        // ORDERTIME is derived from the number, 1706680000 + no, so each order has its own value,
        // such as 1706680001 for order 1. A time read into the wrong row would then be noticed.
        return testkit::RowValues{{"ORDERNO", no},           {"ORDERTIME", int64_t(1706680000 + no)},
                                  {"STATUS", status},        {"BUYSELL", side},
                                  {"SECCODE", code},         {"PRICE", price},
                                  {"QUANTITY", quantity},    {"BALANCE", balance},
                                  {"NOSUCHFIELD", "xyz"},    {"BROKERREF", ref},
                                  {"ACCOUNT", "L01-00000F00"}};
    };
    apply({order(1, "O", "B", "SBER", 25010, 10, 10, "C1//1"), order(2, "O", "S", "GAZP", 16000, 5, 5, "C2//2"),
           order(3, "M", "B", "SBER", 25000, 7, 0, "")});
    ASSERT_NO_FATAL_FAILURE(expectSame());
    // Comparing the lists with each other would also pass if both were wrong in the same way, so a
    // few members are checked against literal values too.
    EXPECT_EQ(static_cast<const CLOrder*>(every.GetAt(0))->ORDERTIME, 1706680001);
    EXPECT_EQ(static_cast<const CLOrder*>(every.GetAt(1))->SECCODE, QStringLiteral("GAZP"));

    // Changed and unchanged values, the side and code flipping back, a new row.
    apply({order(1, "M", "B", "SBER", 25010, 10, 0, "C1//1"), order(2, "O", "S", "GAZP", 16000, 5, 5, "C2//2"),
           order(3, "M", "S", "GAZP", 24990, 8, 0, "C3//3"), order(4, "O", "B", "SBER", 25020, 1, 1, "C1//4")});
    ASSERT_NO_FATAL_FAILURE(expectSame());
    // Order 3 is at index 2 and went from quantity 7 to 8 while its status stayed "M" and its
    // balance 0. Order 2 was sent unchanged in the same block, so stamping on change and leaving
    // alone are both covered.
    EXPECT_EQ(static_cast<const CLOrder*>(every.GetAt(2))->QUANTITY, 8);

    // The description's fields loaded again in place, PRICE and SECCODE
    // trading places: the rows must land in the right members.
    auto& fields = const_cast<CMicexFields&>(table.GetOutFields());
    // Holds copies of the attributes needed to build a field again. They are taken out first
    // because RemoveAll empties the list they are read from.
    struct Kept {
        QString name;
        int32_t size, type, key;
    };
    std::vector<Kept> kept;
    for (qsizetype i = 0; i < fields.GetCount(); ++i)
        kept.push_back({fields.GetAt(i)->m_strName, fields.GetAt(i)->m_nSize, fields.GetAt(i)->m_nType,
                        fields.GetAt(i)->m_bKey});
    // Indexes 4 and 5 are SECCODE with 12 bytes and PRICE with 4. The fields before them take 8 +
    // 4 + 1 + 1 = 14 bytes, so SECCODE moves from offset 14 to 18 and PRICE from 26 to 14. The
    // fields after the pair keep their offsets, since the two still take 16 bytes together.
    std::swap(kept[4], kept[5]);
    fields.RemoveAll();
    for (const Kept& k : kept) {
        auto f = std::make_unique<CMicexField>();
        f->m_strName = k.name;
        f->m_nSize = k.size;
        f->m_nType = k.type;
        f->m_bKey = k.key;
        // The id is resolved from the name for this table code, so the name must be set before
        // this call, and the call made before the field is handed over to the list.
        f->ResolveId(table.m_nTableCode);
        fields.Add(std::move(f));
    }
    // The key details are set by hand to match the rebuilt list: ORDERNO is still the sole key
    // field, at index 0 and offset 0, and is 8 bytes wide. The swap does not touch it, so existing
    // rows can still be matched.
    fields.m_nLastKeyField = 0;
    fields.m_nLastKeyOffset = 0;
    fields.m_nKeySize = kept[0].size;
    // Steps kept from the old layout would take the four price bytes as the start of the code.
    // Both block formats are written from the new field list, so matching results with the right
    // code and price mean the swap was noticed.
    apply({order(5, "O", "S", "LKOH", 70000, 3, 3, "C5//5")});
    ASSERT_NO_FATAL_FAILURE(expectSame());
    const auto* five = static_cast<const CLOrder*>(every.GetAt(4));
    EXPECT_EQ(five->SECCODE, QStringLiteral("LKOH"));
    EXPECT_EQ(five->PRICE, 70000);
}
