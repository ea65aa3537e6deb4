// Trade rows: the four decode trees, the trade-number and side rules of text
// mode, the narrow quantity fields, the trade value and the own-trade marks
// that ALL_TRADES rows get from the TRADES replica.
#include "support/RowTesting.h"
#include "trading_expectations.h"

#include "tables/RowFactory.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tools/testkit/BlockWriter.h"
#include "tools/testkit/IfaceWriter.h"


#include <limits>
#include <memory>

using conformance::CheckConformance;
using rowtest::Apply;
using rowtest::LE;
using rowtest::ModeList;
namespace FC = FieldCode;

// The flag is true for text and false for binary, as in ModeList, so each list of expected fields
// must be passed with the flag of its own mode.
TEST(TradeRows, DecodeTreesFollowTheFieldTables)
{
    using namespace trading_expectations;
    CheckConformance(CLBaseTrade::kKind, true, AllTradesTextFields());
    CheckConformance(CLBaseTrade::kKind, false, AllTradesBinaryFields());
    CheckConformance(CLTrade::kKind, true, TradesTextFields());
    CheckConformance(CLTrade::kKind, false, TradesBinaryFields());
}

TEST(TradeRows, FactoryAndDefaults)
{
    std::unique_ptr<CItem> all(RowFactory::CreateForTable(TableCode::ALL_TRADES));
    std::unique_ptr<CItem> own(RowFactory::CreateForTable(TableCode::TRADES));
    ASSERT_TRUE(all && own);
    EXPECT_STREQ(all->GetRuntimeClassName(), "CLBaseTrade");
    EXPECT_STREQ(own->GetRuntimeClassName(), "CLTrade");
    // The kinds are written out as numbers, not taken from kKind, so that renumbering a class
    // fails here.
    EXPECT_EQ(all->m_nKind, 18);
    EXPECT_EQ(own->m_nKind, 5);
    // An ALL_TRADES row starts with the trade type T, an own trade with 0, although CLTrade is
    // built on CLBaseTrade and shares the member.
    EXPECT_EQ(static_cast<CLBaseTrade&>(*all).TRADETYPE, 'T');
    EXPECT_EQ(static_cast<CLTrade&>(*own).TRADETYPE, 0);
}

// Only the single bytes B and S set a side bit. The value reaches the decoder with its full width,
// so B with a trailing blank is a two-byte text that matches neither side: it is stored in BUYSELL
// as sent and m_nState stays 0.
TEST(TradeRows, TextSideBitsOnlyForExactSides)
{
    struct Case {
        const char* side;
        uint8_t bits;
    } cases[] = {{"B", 0x40}, {"S", 0x80}, {"B ", 0}, {"X", 0}, {"", 0}};
    for (const Case& c : cases) {
        ModeList list(true);
        CLBaseTrade t;
        ASSERT_EQ(Apply(list, t, FC::BUYSELL, QByteArray(c.side)), 1);
        EXPECT_EQ(t.m_nState, c.bits) << "'" << c.side << "'";
        EXPECT_EQ(t.BUYSELL, QLatin1String(c.side));
    }
    // Never cleared by the decoder; binary mode and own trades set nothing.
    ModeList text(true);
    CLBaseTrade t;
    Apply(text, t, FC::BUYSELL, "B");
    Apply(text, t, FC::BUYSELL, "S");
    EXPECT_EQ(t.m_nState, 0xC0);
    ModeList binary(false);
    CLBaseTrade b;
    Apply(binary, b, FC::BUYSELL, "S");
    EXPECT_EQ(b.m_nState, 0);
    CLTrade own;
    Apply(text, own, FC::BUYSELL, "S");
    EXPECT_EQ(own.m_nState, 0);
}

// A file time counts steps of 100 ns from 1601, 11644473600 seconds before the Unix epoch, so the
// expected stamp is (1706691600 + 11644473600) x 10000000 = 133511652000000000.
TEST(TradeRows, TextTradeNumberCopiesTheNumberAndStampsArrival)
{
    // Has to stand before the first decode, because the arrival stamp is taken from the wall clock
    // at that moment.
    const rowtest::PinnedDay day;
    // The pinned wall clock, 2024-01-31 09:00:00 UTC, as a file time.
    constexpr int64_t kPinnedFileTime = 133511652000000000LL;
    for (uint8_t kind : {CLBaseTrade::kKind, CLTrade::kKind}) {
        ModeList list(true);
        std::unique_ptr<CItem> row(RowFactory::ClassOfKind(kind)->create());
        CLBaseTrade& t = static_cast<CLBaseTrade&>(*row);
        ASSERT_EQ(Apply(list, t, FC::TRADENO, "        123"), 1);
        EXPECT_EQ(t.TRADENO, 123);
        EXPECT_EQ(t.REALTRADENO(), 123);
        EXPECT_EQ(t.SYSTIME(), kPinnedFileTime);
        // Decoding the same number again refreshes the arrival stamp.
        t.Details().SYSTIME = 1;
        t.Details().REALTRADENO = 5;
        // TRADENO is already 123 here, so a decoder that skipped an unchanged number would leave
        // the planted 1 and 5 in place.
        ASSERT_EQ(Apply(list, t, FC::TRADENO, "        123"), 1);
        EXPECT_EQ(t.SYSTIME(), kPinnedFileTime);
        EXPECT_EQ(t.REALTRADENO(), 123);
        EXPECT_EQ(list.m_nRowSeq + list.m_nFieldSeq, 0);
    }
}

// Values are sent low byte first: 0x10 0x27 is 0x2710, or 10000. Trade numbers and quantities
// widen without a sign, so four 0xFF bytes give 4294967295 and not -1, while the 32-bit times keep
// their sign and INT32_MIN stays negative in the 64-bit member.
TEST(TradeRows, BinaryNarrowQuantitiesAndWidenedTimes)
{
    struct Case {
        const char* name;
        int32_t code;
        QByteArray value;
        int32_t type;
        const void* (*member)(const CItem&);  // of a 64-bit member
        int64_t expected;
    } cases[] = {
        {"QUANTITY_2 of 0x10 0x27", FC::QUANTITY_2, QByteArray("\x10\x27", 2), 27, &decode_detail::View<&CLBaseTrade::QUANTITY>, 10000},
        {"QUANTITY_2 is unsigned", FC::QUANTITY_2, QByteArray("\xff\xff", 2), 27, &decode_detail::View<&CLBaseTrade::QUANTITY>, 65535},
        {"QUANTITY_1 is unsigned", FC::QUANTITY_1, QByteArray("\xc8", 1), 16, &decode_detail::View<&CLBaseTrade::QUANTITY>, 200},
        {"QUANTITY is unsigned", FC::QUANTITY, LE<int32_t>(-1), 18, &decode_detail::View<&CLBaseTrade::QUANTITY>, 4294967295LL},
        {"TRADENO above 32 bits", FC::TRADENO, LE<int64_t>(9000000000LL), 19, &decode_detail::View<&CLBaseTrade::TRADENO>, 9000000000LL},
        {"TRADETIME sign-extended", FC::TRADETIME, LE<int32_t>(INT32_MIN), 18, &decode_detail::View<&CLBaseTrade::TRADETIME>, INT32_MIN},
        {"SETTLEDATE widened", FC::SETTLEDATE, LE<int32_t>(1700000000), 18, &decode_detail::View<trade_details::SETTLEDATE>, 1700000000},
    };
    for (uint8_t kind : {CLBaseTrade::kKind, CLTrade::kKind}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", kind " << int(kind));
            ModeList list(false);
            std::unique_ptr<CItem> row(RowFactory::ClassOfKind(kind)->create());
            CLBaseTrade& t = static_cast<CLBaseTrade&>(*row);
            ASSERT_EQ(Apply(list, t, c.code, c.value, c.type), 1);
            // Reads eight bytes through an untyped pointer, so a new case may name only an int64_t
            // member; a narrower one would be read past its end.
            EXPECT_EQ(*static_cast<const int64_t*>(c.member(t)), c.expected);
            EXPECT_EQ(list.m_nRowSeq + list.m_nFieldSeq, 0);
        }
    }
}

// One decoded commission must reach both COMMISSION and CommissionCopy. The same row is decoded in
// text and then in binary mode, so the -3 also proves that 1250 is overwritten in both.
TEST(TradeRows, CommissionFillsBothMembersAndTextBrokerReference)
{
    ModeList text(true);
    CLTrade t;
    ASSERT_EQ(Apply(text, t, FC::COMMISSION, "  1250"), 1);
    EXPECT_EQ(t.COMMISSION, 1250);
    EXPECT_EQ(t.CommissionCopy, 1250);
    ModeList binary(false);
    ASSERT_EQ(Apply(binary, t, FC::COMMISSION, LE<int32_t>(-3), 18), 1);
    EXPECT_EQ(t.COMMISSION, -3);
    EXPECT_EQ(t.CommissionCopy, -3);

    // The broker reference of own trades falls back to the client code.
    CLTrade r;
    // The reference comes first and the client code second; K7 must then replace the #5 and lose
    // the blanks on both sides.
    ASSERT_EQ(Apply(text, r, FC::BROKERREF, "#5   "), 1);
    ASSERT_EQ(Apply(text, r, FC::CLIENTCODE, " K7 "), 1);
    EXPECT_EQ(r.BROKERREF, QStringLiteral("K7"));
    EXPECT_EQ(r.CLIENTCODE, QStringLiteral("K7"));
    // Binary mode: BROKERID is the client code, the reference is kept as sent.
    CLTrade b;
    ASSERT_EQ(Apply(binary, b, FC::BROKERID, "K8"), 1);
    // Here the order is reversed, and the reference must not fall back to K8; only its trailing
    // blanks go.
    ASSERT_EQ(Apply(binary, b, FC::BROKERREF, "#5  "), 1);
    EXPECT_EQ(b.CLIENTCODE, QStringLiteral("K8"));
    EXPECT_EQ(b.BROKERREF, QStringLiteral("#5"));
}

TEST(TradeRows, TextOwnTradesNeverStampButAllTradesPriceDoes)
{
    ModeList own(true);
    CLTrade t;
    for (int32_t code : {FC::PRICE, FC::QUANTITY, FC::REPORATE, FC::TRADINGSESSION})
        ASSERT_EQ(Apply(own, t, code, "  123"), 1);
    EXPECT_EQ(own.m_nRowSeq + own.m_nFieldSeq, 0);

    ModeList all(true);
    CLBaseTrade a;
    ASSERT_EQ(Apply(all, a, FC::PRICE, "  123"), 1);
    // The list's counter goes from 0 to 1 and the row takes that number as its own stamp.
    EXPECT_EQ(all.m_nRowSeq, 1);
    EXPECT_EQ(a.m_nRowSeq, 1);
}

// A positive VALUE is returned as sent: 777, although 10 x 25 would be 250. Otherwise a share is
// worth quantity x lot x price, 10 x 100 x 25 = 25000, with the lot left out for market kinds 4
// and 5. Bonds and options also take in face value and multiplier, divide by the lot divider and
// by 100, and add 0.5 before the cut: 1 x 1 x 1 x 50 / 100 + 0.5 = 1. Products beyond 64 bits stop
// at the largest int64_t.
TEST(TradeRows, Value)
{
    // The security's values stand in this order: lot size, lot divider, market kind, type, face
    // value, multiplier.
    struct Case {
        const char* name;
        int64_t value;
        int64_t quantity;
        int32_t price;
        bool withSecurity;
        TradeSecurityFacts security;
        int64_t expected;
    } cases[] = {
        {"VALUE sent", 777, 10, 25, false, {}, 777},
        {"no security", 0, 10, 25, false, {}, 0},
        {"share, lot 100", 0, 10, 25, true, {100, 1, 0, "S", 0, 1}, 25000},
        {"market kind 4 ignores the lot", 0, 10, 25, true, {100, 1, 4, "S", 0, 1}, 250},
        {"market kind 5 ignores the lot", 0, 10, 25, true, {100, 1, 5, "S", 0, 1}, 250},
        {"negative VALUE is computed", -1, 3, 7, true, {2, 1, 0, "", 0, 1}, 42},
        // 2 x 1 x 9950 x 1000 x 1.0 / 1 / 100 + 0.5 = 199000.5 -> 199000
        {"bond", 0, 2, 9950, true, {1, 1, 0, "B", 1000.0, 1.0}, 199000},
        // 1 x 10 x 333 x 100 x 1.5 / 3 / 100 + 0.5 = 1665.5 -> 1665
        {"option with divider and multiplier", 0, 1, 333, true, {10, 3, 0, "O", 100.0, 1.5}, 1665},
        {"bond rounds half up", 0, 1, 1, true, {1, 1, 0, "B", 50.0, 1.0}, 1},
        {"bond without lot divider", 0, 2, 9950, true, {1, 0, 0, "B", 1000.0, 1.0}, 0},
        {"huge share value saturates", 0, std::numeric_limits<int64_t>::max() / 2, 1000, true, {1000, 1, 0, "S", 0, 1},
         std::numeric_limits<int64_t>::max()},
        {"huge bond value saturates", 0, std::numeric_limits<int64_t>::max() / 2, 1000, true,
         {1000, 1, 0, "B", 1e9, 1}, std::numeric_limits<int64_t>::max()},
    };
    for (const Case& c : cases) {
        CLBaseTrade t;
        t.VALUE = c.value;
        t.QUANTITY = c.quantity;
        t.PRICE = c.price;
        EXPECT_EQ(t.GetValue(c.withSecurity ? &c.security : nullptr), c.expected) << c.name;
    }

    // Through the linked securities row.
    CLSecurity share;
    share.LOTSIZE = 100;
    share.TYPE = QStringLiteral("S");
    CLBaseTrade t;
    t.QUANTITY = 10;
    t.PRICE = 25;
    EXPECT_EQ(t.GetValue(), 0);
    t.SecurityRow = &share;
    EXPECT_EQ(t.GetValue(), 25000);
    // LOTSIZE is left at its default, which is the factor 1 in the products below.
    CLSecurity bond;
    bond.TYPE = QStringLiteral("B");
    bond.FACEVALUE = 1000.0;
    bond.LOTDIVIDER = 0;
    t.SecurityRow = &bond;
    EXPECT_EQ(t.GetValue(), 0) << "a zero lot divider gives no value";
    bond.LOTDIVIDER = 1;
    EXPECT_EQ(t.GetValue(), 2500);  // 10 x 1 x 25 x 1000 / 100
    // The security's face-value multiplier: 10 x 1 x 25 x 1000 x 0.25 / 100.
    bond.AuxFactor1 = 0.25;
    EXPECT_EQ(t.GetValue(), 625);
    bond.TYPE = QStringLiteral("S");
    EXPECT_EQ(t.GetValue(), 250) << "a share's value ignores face value and multiplier";
    bond.TYPE = QStringLiteral("O");
    bond.AuxFactor2 = 4.0;
    bond.AuxFactor3 = 4.0;
    // Counting either 4.0 would raise the 625 to 2500.
    EXPECT_EQ(t.GetValue(), 625) << "only the face-value multiplier counts";
}

TEST(TradeRows, CopiesCarryEveryMember)
{
    CLTrade t;
    t.TRADENO = 99;
    t.SECCODE = QStringLiteral("SBER");
    t.TRADETYPE = 'N';
    t.COMMISSION = 4;
    t.CommissionCopy = 4;
    t.Aux().AuxText7 = QStringLiteral("x");
    t.Details().YIELD = 729;
    t.ISSUENUMBER = QStringLiteral("1-01");
    t.m_nId = 3;
    std::unique_ptr<CItem> clone(RowFactory::Clone(&t));
    // Asserted before the cast below, since reading another class as a CLTrade would be undefined.
    ASSERT_STREQ(clone->GetRuntimeClassName(), "CLTrade");
    const CLTrade& c = static_cast<const CLTrade&>(*clone);
    EXPECT_EQ(c.m_nKind, CLTrade::kKind);
    EXPECT_EQ(c.TRADENO, 99);
    EXPECT_EQ(c.SECCODE, QStringLiteral("SBER"));
    EXPECT_EQ(c.TRADETYPE, 'N');
    EXPECT_EQ(c.CommissionCopy, 4);
    EXPECT_EQ(c.AuxView().AuxText7, QStringLiteral("x"));
    EXPECT_EQ(c.YIELD(), 729) << "the kept-apart fields are copied too";
    EXPECT_EQ(c.ISSUENUMBER, QStringLiteral("1-01"));
    EXPECT_EQ(c.m_nId, 3);
}

// A TRADES row marks the ALL_TRADES row of the same number as own, by side.
TEST(TradeRows, OwnTradeMarks)
{
    using rowtest::F;
    // Both tables get the same four fields, and every market row is sent as B. The sell marks can
    // therefore come only from the TRADES rows, not from the side of the market row itself.
    testkit::IfaceDescription d;
    d.name = QStringLiteral("Trades");
    const std::vector<testkit::FieldDescription> fields{F("TRADENO", 8, 19, true), F("BUYSELL", 1, 26),
                                                         F("PRICE", 4, 18), F("QUANTITY", 4, 18)};
    d.tables = {{QStringLiteral("TRADES"), {}, 0, {}, fields}, {QStringLiteral("ALL_TRADES"), {}, 0, {}, fields}};
    const auto iface = rowtest::Load(d);
    // The replicas keep pointers to iface and, for ALL_TRADES, to trades; this order of
    // declaration destroys each object after those that point to it.
    rowtest::Replica trades(*iface, "TRADES");
    rowtest::Replica all(*iface, "ALL_TRADES");
    all.m_pTrades = &trades;

    testkit::BlockWriter own(*trades.m_pTable, false);
    own.FullRow({{"TRADENO", int64_t(5000000001LL)}, {"BUYSELL", "S"}, {"PRICE", 10}, {"QUANTITY", 1}});
    own.FullRow({{"TRADENO", int64_t(7)}, {"BUYSELL", "B"}, {"PRICE", 10}, {"QUANTITY", 1}});
    // Number 8 comes once as a buy and once as a sell, and its market row must carry both marks.
    own.FullRow({{"TRADENO", int64_t(8)}, {"BUYSELL", "B"}, {"PRICE", 10}, {"QUANTITY", 1}});
    own.FullRow({{"TRADENO", int64_t(8)}, {"BUYSELL", "S"}, {"PRICE", 10}, {"QUANTITY", 1}});
    ASSERT_EQ(trades.Apply(own.Block()), 1) << trades.m_strError.toStdString();

    testkit::BlockWriter market(*all.m_pTable, false);
    for (int64_t no : {int64_t(5000000001LL), int64_t(7), int64_t(8), int64_t(9), int64_t(5000000000LL)})
        market.FullRow({{"TRADENO", no}, {"BUYSELL", "B"}, {"PRICE", 10}, {"QUANTITY", 1}});
    ASSERT_EQ(all.Apply(market.Block()), 1) << all.m_strError.toStdString();

    struct Expect {
        int64_t tradeNo;
        uint8_t marks;
    } expected[] = {{5000000001LL, kMarkOwnSell}, {7, kMarkOwnBuy}, {8, kMarkOwnBuy | kMarkOwnSell}, {9, 0},
                    {5000000000LL, 0}};
    ASSERT_EQ(all.GetCount(), 5);
    for (const Expect& e : expected) {
        const CItem* row = nullptr;
        // Found by number, so the test does not depend on the order in which the replica holds its
        // rows.
        for (CItem* r : all)
            if (static_cast<CLBaseTrade*>(r)->TRADENO == e.tradeNo)
                row = r;
        ASSERT_NE(row, nullptr) << e.tradeNo;
        // Only the two own-trade bits are compared; other bits of m_nMarks are left out.
        EXPECT_EQ(row->m_nMarks & (kMarkOwnBuy | kMarkOwnSell), e.marks) << "trade " << e.tradeNo;
    }
}
