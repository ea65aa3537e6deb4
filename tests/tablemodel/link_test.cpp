// Link-up of rows to the slot's reference data, the client-code set, the
// update offer, and the links that must follow a reloaded securities table.
#include "support/Model.h"

#include "tables/rows/BoardRows.h"
#include "tables/rows/Order.h"
#include "tables/rows/Trade.h"
#include "tables/rows/Updates.h"

#include <gtest/gtest.h>

using namespace model;
using testkit::BlockWriter;

namespace {

class Link : public testing::Test {
protected:
    void SetUp() override
    {
        iface = LoadIface();
        Bind(securities, *iface, "SECURITIES", &session);
        ASSERT_EQ(Apply(securities, Securities(*iface, {{"TQBR", "SBER", 1, 2}, {"TQBR", "GAZP", 2, 3}}), true), 1);
        session.securities = &securities;
    }
    QByteArray AllTrade(int64_t no, int secId)
    {
        BlockWriter w(Table(*iface, "ALL_TRADES"), false);
        w.FullRow({{"TRADENO", no}, {"SECID", secId}, {"PRICE", 10}});
        return w.Block();
    }

    std::unique_ptr<CMicexIface> iface;
    FakeSession session;
    CTableBase securities;
};

TEST_F(Link, ChangePercentOfSecuritiesAndIndexes)
{
    struct Case {
        int change;
        int prevPrice;
        int expected;
    };
    const Case cases[] = {
        {-15, 1000, -1500}, {1, 300000, 0}, {1, 200000, 1}, {-1, 200000, -1}, {3, 7, 42857}, {0, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.change << "/" << c.prevPrice);
        BlockWriter w(Table(*iface, "SECURITIES"), false);
        w.FullRow({{"SECBOARD", "TQBR"}, {"SECCODE", "SBER"}, {"CHANGE", c.change}, {"PREVPRICE", c.prevPrice}});
        ASSERT_EQ(Apply(securities, w.Block()), 1);
        EXPECT_EQ(session.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("SBER"), true)->ChangePercent,
                  c.expected);
    }
    // Without a previous price the last percentage stays.
    BlockWriter w(Table(*iface, "SECURITIES"), false);
    w.FullRow({{"SECBOARD", "TQBR"}, {"SECCODE", "SBER"}, {"CHANGE", -15}, {"PREVPRICE", 1000}});
    w.FullRow({{"SECBOARD", "TQBR"}, {"SECCODE", "SBER"}, {"CHANGE", 40}, {"PREVPRICE", 0}});
    ASSERT_EQ(Apply(securities, w.Block()), 1);
    EXPECT_EQ(session.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("SBER"), true)->ChangePercent, -1500);

    CTableBase indexes;
    Bind(indexes, *iface, "INDEXES", &session);
    BlockWriter ix(Table(*iface, "INDEXES"), false);
    ix.FullRow({{"INDEXCODE", "IMOEX"}, {"CURRENTVALUE", 985}, {"LASTVALUE", 1000}});
    ASSERT_EQ(Apply(indexes, ix.Block()), 1);
    EXPECT_EQ(static_cast<CLIndex*>(indexes.GetHead())->ChangeRatio, -1500);
}

TEST_F(Link, NewSecurityGetsItsDerivedMembers)
{
    const CLSecurity* s = session.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("SBER"), true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->KeyText, MakeSecurityKey(QStringLiteral("TQBR"), QStringLiteral("SBER")));
    EXPECT_EQ(s->BoardListed, 1) << "an empty base-board list passes every board";
    EXPECT_EQ(s->IsCrossRate, 0);
}

TEST_F(Link, AllTradeOfUnknownSecurityStaysHiddenUntilAnUpdateLinksIt)
{
    CTableBase t;
    Bind(t, *iface, "ALL_TRADES", &session);
    RecordingSink view;
    t.AttachView(&view);
    ASSERT_EQ(Apply(t, AllTrade(1, 1)), 1);
    ASSERT_EQ(Apply(t, AllTrade(2, 9)), 1);
    auto* unknown = static_cast<CLBaseTrade*>(t.FindRowByKey(QStringLiteral("2")));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->SecurityRow, nullptr);
    EXPECT_EQ(t.Items().Count(), 1);
    EXPECT_EQ(t.FindItemByRow(unknown), -1);
    EXPECT_EQ(t.m_nVisibleRows, 1);

    // The security arrives; the trade shows with its next update.
    BlockWriter w(Table(*iface, "SECURITIES"), false);
    w.FullRow({{"SECBOARD", "TQBR"}, {"SECCODE", "VTBR"}, {"SECID", 9}});
    ASSERT_EQ(Apply(securities, w.Block()), 1);
    EXPECT_EQ(t.FindItemByRow(unknown), -1);
    ASSERT_EQ(Apply(t, AllTrade(2, 9)), 1);
    EXPECT_NE(t.FindItemByRow(unknown), -1);
    ASSERT_NE(unknown->SecurityRow, nullptr);
    EXPECT_EQ(unknown->SECCODE, QStringLiteral("VTBR")) << "board and code come from the security";
    EXPECT_EQ(view.shown, 2);
    EXPECT_EQ(t.m_nVisibleRows, 2);
}

TEST_F(Link, ServerDeletedTradeStaysDeletedWhenLinked)
{
    CTableBase t;
    Bind(t, *iface, "ALL_TRADES", &session);
    BlockWriter w(Table(*iface, "ALL_TRADES"), false);
    w.FullRow({{"TRADENO", int64_t(5)}, {"SECID", 1}, {"ROWSTATE", 0x01}});
    ASSERT_EQ(Apply(t, w.Block()), 1);
    const CItem* row = t.GetHead();
    EXPECT_TRUE(row->m_nState & kStateDeleted);
}

TEST_F(Link, ReloadedSecuritiesLeaveNoDanglingLinks)
{
    CTableBase trades;
    Bind(trades, *iface, "ALL_TRADES", &session);
    CTableBase orders;
    Bind(orders, *iface, "ORDERS", &session);
    session.dependents = {&trades, &orders};
    RecordingSink view;
    trades.AttachView(&view);
    ASSERT_EQ(Apply(trades, AllTrade(1, 1)), 1);
    ASSERT_EQ(Apply(trades, AllTrade(2, 2)), 1);
    BlockWriter ow(Table(*iface, "ORDERS"), false);
    ow.FullRow({{"ORDERNO", int64_t(7)}, {"SECID", 2}, {"STATUS", "O"}});
    ASSERT_EQ(Apply(orders, ow.Block()), 1);

    // GAZP is gone from the new securities table, SBER comes back as a new row.
    ASSERT_EQ(Apply(securities, Securities(*iface, {{"TQBR", "SBER", 1, 4}}), true), 1);
    auto* sber = static_cast<CLBaseTrade*>(trades.FindRowByKey(QStringLiteral("1")));
    auto* gazp = static_cast<CLBaseTrade*>(trades.FindRowByKey(QStringLiteral("2")));
    EXPECT_EQ(sber->SecurityRow, session.FindSecurityById(1, true));
    EXPECT_EQ(sber->SecurityRow->DECIMALS, 4);
    EXPECT_EQ(gazp->SecurityRow, nullptr);
    EXPECT_EQ(static_cast<CLOrder*>(orders.GetHead())->SecurityRow, nullptr);
    EXPECT_EQ(trades.Items().Count(), 1) << "the trade of the vanished security is hidden again";
    EXPECT_EQ(view.shown, 1);
}

TEST_F(Link, TradeLinksBySecurityNumberOrByBoardAndCode)
{
    CTableBase t;
    Bind(t, *iface, "TRADES", &session);
    BlockWriter w(Table(*iface, "TRADES"), false);
    w.FullRow({{"TRADENO", int64_t(1)}, {"SECID", 2}, {"SECBOARD", "XXXX"}, {"SECCODE", "OLD"}});
    w.FullRow({{"TRADENO", int64_t(2)}, {"SECBOARD", "TQBR"}, {"SECCODE", "SBER"}});
    w.FullRow({{"TRADENO", int64_t(3)}, {"SECID", 77}});
    w.FullRow({{"TRADENO", int64_t(4)}});
    ASSERT_EQ(Apply(t, w.Block()), 1);
    const auto row = [&](int no) { return static_cast<CLTrade*>(t.FindRowByKey(QString::number(no))); };
    EXPECT_EQ(row(1)->SecurityRow, session.FindSecurityById(2, true));
    EXPECT_EQ(row(1)->SECCODE, QStringLiteral("GAZP"));
    EXPECT_EQ(row(2)->SecurityRow, session.FindSecurityById(1, true));
    EXPECT_EQ(row(3)->SecurityRow, nullptr);
    EXPECT_EQ(row(4)->SecurityRow, nullptr);
    EXPECT_TRUE(row(4)->SECCODE.isEmpty()) << "an own trade that is not linked keeps its texts";
    EXPECT_TRUE(row(4)->IsVisible()) << "own trades are never hidden for a missing security";
}

TEST_F(Link, OrdersTakeNameDecimalsAndClientCodes)
{
    struct Case {
        const char* sessionRef;
        const char* rowRef;
        QStringList codes;
    };
    const Case cases[] = {
        {"", "C1/comment", {"C1"}},
        {"C1/x", "C1/comment", {"comment"}},
        {"C2/x", "C1/comment", {}},
        {"C1", "C1", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rowRef);
        session.brokerRef = QString::fromLatin1(c.sessionRef);
        CTableBase t;
        Bind(t, *iface, "ORDERS", &session);
        BlockWriter w(Table(*iface, "ORDERS"), false);
        w.FullRow({{"ORDERNO", int64_t(1)}, {"SECBOARD", "TQBR"}, {"SECCODE", "GAZP"}, {"BROKERREF", c.rowRef}});
        ASSERT_EQ(Apply(t, w.Block()), 1);
        QStringList codes = t.m_clientCodes.keys();
        EXPECT_EQ(codes, c.codes);
        const auto* order = static_cast<CLOrder*>(t.GetHead());
        EXPECT_EQ(order->PriceDecimals, 3);
        EXPECT_EQ(order->SecurityName, QStringLiteral("GAZP"));
        EXPECT_NE(order->SecurityRow, nullptr);
    }
}

TEST(UpdateOffer, VersionsCompareByDottedParts)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"6.1.0.0", "6.0.151.1", 1},
        {"6.0.151.1 beta", "6.0.151.1", 0},
        {"6.0.151.2", "6.0.151.1", 1},
        {"6.0.99", "6.0.151.1", -1},
        {"6.0.151", "6.0.151.0", 0},
        {"", "6.0.151.1", -1},
        {"7", "6.99.99.99", 1},
        {"6.0.1x.5", "6.0.1.5", 0},
    };
    for (const Case& c : cases) {
        const int r = CompareVersionTexts(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(UpdateOffer, StartsTheCheckOncePerRunForANewerUpdater)
{
    ResetUpdateCheckStarted();
    FakeSession s;
    s.autoCheck = true;
    CTableBase t;
    t.m_nTableCode = TableCode::UPDATE_INFO;
    t.SetSession(&s);
    struct Case {
        const char* version;
        const char* file;
        int checks;
    };
    const Case cases[] = {
        {"6.0.151.1 release", "update.exe", 0},  // not newer
        {"6.1.0.0", "setup.exe", 0},             // another file
        {"6.1.0.0", "update.exe", 1},
        {"6.2.0.0", "update.exe", 1},            // once per run
    };
    for (const Case& c : cases) {
        CLUpdateInfo row;
        row.VERSION = QString::fromLatin1(c.version);
        row.FILENAME = QString::fromLatin1(c.file);
        EXPECT_EQ(t.LinkRow(&row), 1);
        EXPECT_EQ(s.updateChecks, c.checks) << c.version << " " << c.file;
    }
    ResetUpdateCheckStarted();
    s.autoCheck = false;
    CLUpdateInfo row;
    row.VERSION = QStringLiteral("9.0");
    row.FILENAME = QStringLiteral("update.exe");
    t.LinkRow(&row);
    EXPECT_EQ(s.updateChecks, 1) << "not without AutoCheckForUpdates";
}

} // namespace
