// Order-book and bar rows: decode trees, the level id, quantities read as
// unsigned, quiet refreshes, and the copies that drop the own order numbers.
#include "support/RowTesting.h"
#include "trading_expectations.h"

#include "tables/RowFactory.h"
#include "tables/rows/Quote.h"
#include "tools/testkit/BlockWriter.h"
#include "tools/testkit/IfaceWriter.h"

#include <cmath>
#include <memory>

using conformance::CheckConformance;
using rowtest::Apply;
using rowtest::LE;
using rowtest::ModeList;
namespace FC = FieldCode;

// CheckConformance holds the decode tree of a class, picked by its kind and the mode flag, against
// an expected list; true stands for text mode, false for binary. Quotes need a list for each mode,
// while bars must match the same BarFields() in both, so a change made to one mode of CLBar alone
// fails here.
TEST(QuoteRows, DecodeTreesFollowTheFieldTables)
{
    using namespace trading_expectations;
    CheckConformance(CLQuotation::kKind, true, QuoteTextFields());
    CheckConformance(CLQuotation::kKind, false, QuoteBinaryFields());
    CheckConformance(CLBar::kKind, false, BarFields());
    CheckConformance(CLBar::kKind, true, BarFields());
}

TEST(QuoteRows, FactoryKinds)
{
    struct Case {
        int32_t tableCode;
        const char* className;
        // Several table codes share one class: 32 to 35 must all give CLBar with kind 21, so the
        // kind tells the class and not the table a row came from.
        uint8_t kind;
    } cases[] = {{TableCode::ORDERBOOK, "CLQuotation", 8}, {32, "CLBar", 21}, {33, "CLBar", 21},
                 {34, "CLBar", 21}, {35, "CLBar", 21}};
    for (const Case& c : cases) {
        std::unique_ptr<CItem> row(RowFactory::CreateForTable(c.tableCode));
        ASSERT_NE(row, nullptr) << c.tableCode;
        EXPECT_STREQ(row->GetRuntimeClassName(), c.className);
        EXPECT_EQ(row->m_nKind, c.kind);
    }
}

TEST(QuoteRows, BinaryLevelIdAndUnsignedQuantity)
{
    // Each case applies a single field to a fresh row, so the column of the other field stays 0.
    // The byte 0xC8 must read as 200, where a signed read would give -56, yet a four-byte id keeps
    // its sign and -2 stays -2. For QUANTITY, four bytes of 0xFF widen to 4294967295, while eight
    // bytes of 0xFF fill the whole int64_t and read as -1.
    struct Case {
        const char* name;
        int32_t code;
        QByteArray value;
        int32_t type;
        int64_t quantity;
        int32_t id;
    } cases[] = {
        {"one-byte id 200", FC::ID, QByteArray("\xc8", 1), 16, 0, 200},
        {"four-byte id", FC::ID, LE<int32_t>(70000), 18, 0, 70000},
        {"four-byte id negative", FC::ID, LE<int32_t>(-2), 18, 0, -2},
        {"quantity all 0xFF", FC::QUANTITY, LE<uint32_t>(0xFFFFFFFFu), 18, 4294967295LL, 0},
        {"quantity in 8 bytes", FC::QUANTITY, LE<int64_t>(-1), 19, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModeList list(false);
        CLQuotation q;
        ASSERT_EQ(Apply(list, q, c.code, c.value, c.type), 1);
        EXPECT_EQ(q.QUANTITY, c.quantity);
        EXPECT_EQ(q.m_nId, c.id);
        EXPECT_EQ(list.m_nRowSeq + list.m_nFieldSeq, 0);
    }
}

TEST(QuoteRows, RefreshOfALevelMovesNoSequence)
{
    ModeList list(true);
    CLQuotation q;
    ASSERT_EQ(Apply(list, q, FC::PRICE, "   10050"), 1);
    ASSERT_EQ(Apply(list, q, FC::QUANTITY, "        15"), 1);
    // A real change from 15 to 40 and not a mere repeat, so a compare-then-stamp rule would raise
    // a sequence at this step.
    ASSERT_EQ(Apply(list, q, FC::QUANTITY, "        40"), 1);
    EXPECT_EQ(q.PRICE, 10050);
    EXPECT_EQ(q.QUANTITY, 40);
    EXPECT_EQ(list.m_nRowSeq + list.m_nFieldSeq, 0);
    EXPECT_EQ(q.m_nRowSeq + q.m_nFieldSeq, 0);
}

TEST(QuoteRows, CopyKeepsOwnTotalsButNotOwnOrderNumbers)
{
    CLQuotation q;
    q.SECCODE = QStringLiteral("GAZP");
    q.PRICE = 101;
    q.OwnBalance = 30;
    q.OwnCount = 2;
    // The count of 2 agrees with this list, but a copy keeps the count beside an empty list, so
    // code that works on copies must not expect OwnCount to equal the size of OwnOrders.
    q.OwnOrders = {11, 12};
    q.CumQuantity = 500;
    q.AuxValue3 = 3;
    q.m_nMarks = kMarkOwnBuy;

    CLQuotation copy(q);
    EXPECT_EQ(copy.SECCODE, QStringLiteral("GAZP"));
    EXPECT_EQ(copy.PRICE, 101);
    EXPECT_EQ(copy.OwnBalance, 30);
    EXPECT_EQ(copy.OwnCount, 2);
    EXPECT_EQ(copy.CumQuantity, 500);
    EXPECT_EQ(copy.AuxValue3, 3);
    EXPECT_EQ(copy.m_nMarks, kMarkOwnBuy);
    EXPECT_TRUE(copy.OwnOrders.isEmpty());

    CLQuotation target;
    // The 99 tells three outcomes apart: a cleared list, a copied {11, 12}, and the untouched list
    // that assignment must leave.
    target.OwnOrders = {99};
    target = q;
    EXPECT_EQ(target.OwnOrders, QList<int64_t>{99}) << "assignment leaves the target's own orders";

    std::unique_ptr<CItem> clone(RowFactory::Clone(&q));
    EXPECT_TRUE(static_cast<CLQuotation&>(*clone).OwnOrders.isEmpty());
    EXPECT_EQ(static_cast<CLQuotation&>(*clone).OwnCount, 2);
}

TEST(QuoteRows, BarsCompareBeforeStamping)
{
    ModeList list(false);
    CLBar bar;
    ASSERT_EQ(Apply(list, bar, FC::HIGH, LE<double>(12.5), 0x21), 1);
    ASSERT_EQ(Apply(list, bar, FC::LOW, LE<double>(11.25), 0x21), 1);
    EXPECT_EQ(bar.LOW, 11.25);
    EXPECT_EQ(bar.HIGH, 12.5);
    // One row stamp for each changed field, HIGH and then LOW. Both values are exact in binary, so
    // plain equality is enough.
    EXPECT_EQ(list.m_nRowSeq, 2);
    // The same values again: no stamp.
    ASSERT_EQ(Apply(list, bar, FC::HIGH, LE<double>(12.5), 0x21), 1);
    ASSERT_EQ(Apply(list, bar, FC::LOW, LE<double>(11.25), 0x21), 1);
    EXPECT_EQ(list.m_nRowSeq, 2);
    // NaN never equals itself, so it stamps every read.
    ASSERT_EQ(Apply(list, bar, FC::CLOSE, LE<double>(std::nan("")), 0x21), 1);
    ASSERT_EQ(Apply(list, bar, FC::CLOSE, LE<double>(std::nan("")), 0x21), 1);
    EXPECT_EQ(list.m_nRowSeq, 4);
}

// The history table of the second market names no bar field: its rows take
// only REVID and REVID2.
TEST(QuoteRows, SecondMarketHistoryRowsTakeOnlyRevisions)
{
    using rowtest::F;
    testkit::IfaceDescription d;
    d.name = QStringLiteral("History");
    d.tables = {{QStringLiteral("FE_HISTORY"), {}, 0, {},
                 {F("RECID", 8, 19, true), F("OPEN", 8, 0x21), F("CLOSE", 8, 0x21), F("REVID", 8, 19),
                  F("REVID2", 8, 19)}}};
    const auto iface = rowtest::Load(d);
    rowtest::Replica list(*iface, "FE_HISTORY");
    testkit::BlockWriter w(*list.m_pTable, false);
    // RECID, OPEN and CLOSE are sent with non-zero values, so the zeros expected below show that
    // they were not stored in the row.
    w.FullRow({{"RECID", int64_t(5)}, {"OPEN", 1.5}, {"CLOSE", 2.5}, {"REVID", int64_t(70)}, {"REVID2", int64_t(71)}});
    ASSERT_EQ(list.Apply(w.Block()), 1) << list.m_strError.toStdString();
    ASSERT_EQ(list.GetCount(), 1);
    const CLBar& bar = static_cast<const CLBar&>(*list.GetHead());
    EXPECT_EQ(bar.RECID, 0);
    EXPECT_EQ(bar.OPEN, 0.0);
    EXPECT_EQ(bar.CLOSE, 0.0);
    EXPECT_EQ(bar.REVID(), 70);
    EXPECT_EQ(bar.REVID2(), 71);
}
