// What a replica keeps beside its rows after each read (active orders, list
// flags from the profile, the broker server's client map and its links) and
// the entry of the terminal's own orders into an order table.
#include "support/BrokerIface.h"
#include "support/RowTesting.h"

#include "platform/Profile.h"
#include "tables/TableList.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Client.h"
#include "tables/rows/Depository.h"
#include "tables/rows/Holding.h"
#include "tables/rows/Order.h"
#include "tables/rows/Security.h"
#include "tools/testkit/BlockWriter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using broker::Field;
using rowtest::Replica;
using testkit::BlockWriter;

namespace {

// Describes just enough tables to reach each way an order can be keyed: by its number alone, by a
// board and a number, or not at all. TRADES stands for a table that takes no orders, and the last
// two tables serve the profile flags.
std::unique_ptr<CMicexIface> LoadTradingIface()
{
    auto F = [](const char* name, char kind, bool key = false) { return Field(name, kind, false, key); };
    // Text fields need an explicit size because key text depends on it: the four characters of
    // SECBOARD become the four blanks in front of 77 in OrderKeyText.
    auto Text = [](const char* name, int size, bool key = false) {
        testkit::FieldDescription f = Field(name, 't', false, key);
        f.size = size;
        return f;
    };
    testkit::IfaceDescription d;
    d.name = QStringLiteral("Trading Structure");
    // ORDERS is the one table flagged clearable, and the one in this interface that a test sends a
    // clear to. NEGDEALS puts SECBOARD ahead of ORDERNO in its key, and QUOTES marks no field as a
    // key; several tests below depend on both.
    d.tables = {
        {QStringLiteral("ORDERS"), {}, testkit::TableClearable, {},
         {F("ORDERNO", 'l', true), Text("STATUS", 1), Text("SECCODE", 12)}},
        {QStringLiteral("STOPORDERS"), {}, 0, {}, {F("ORDERNO", 'l', true), Text("STATUS", 1)}},
        {QStringLiteral("NEGDEALS"), {}, 0, {}, {Text("SECBOARD", 4, true), F("ORDERNO", 'l', true)}},
        {QStringLiteral("QUOTES"), {}, 0, {}, {F("ORDERNO", 'l'), Text("STATUS", 1)}},
        {QStringLiteral("TRADES"), {}, 0, {}, {F("TRADENO", 'l', true), Text("BUYSELL", 1)}},
        {QStringLiteral("SECURITIES"), {}, 0, {}, {Text("SECBOARD", 4, true), Text("SECCODE", 12, true)}},
        {QStringLiteral("INDEXES"), {}, 0, {}, {Text("INDEXCODE", 10, true)}},
    };
    return rowtest::Load(d);
}

class RowProcessing : public testing::Test {
protected:
    void SetUp() override
    {
        trading = LoadTradingIface();
        brokerIface = broker::LoadIface();
    }
    // The profile is set for the whole process, while the one a test installs is a local of that
    // test. Resetting it here also covers a test that a failed ASSERT ends early, so the next one
    // does not start with a pointer to a destroyed profile.
    void TearDown() override { SetAppProfile(nullptr); }

    static CLOrder Order(int64_t orderNo, const char* status)
    {
        CLOrder order;
        order.ORDERNO = orderNo;
        order.STATUS = QString::fromLatin1(status);
        return order;
    }

    // Replicas are locals of the test bodies, so they are destroyed before these members and the
    // interface they were built from outlives them.
    std::unique_ptr<CMicexIface> trading;
    std::unique_ptr<CMicexIface> brokerIface;
};

} // namespace

TEST_F(RowProcessing, ActiveOrdersFollowFillsAndWithdrawals)
{
    Replica list(*trading, "ORDERS");
    struct Step {
        std::vector<std::pair<int, const char*>> rows;  // ORDERNO, STATUS
        std::vector<int64_t> active;
        // The running total of order rows read, repeats included, and not the number of orders
        // held.
        int64_t counted;
    };
    // The steps build on each other in one replica. The total grows by the rows of each block: 3,
    // then 5, 7 and 8, although only four different orders are ever sent. Order 1 leaves the
    // active set when filled and comes back when it is sent as "O" again.
    const Step steps[] = {
        {{{1, "O"}, {2, "O"}, {3, "W"}}, {1, 2}, 3},
        {{{1, "M"}, {2, "O"}}, {2}, 5},      // 1 filled
        {{{2, "W"}, {4, "O"}}, {4}, 7},      // 2 withdrawn, 4 new
        {{{1, "O"}}, {1, 4}, 8},             // an order active again
    };
    for (const Step& s : steps) {
        BlockWriter w(*list.m_pTable, false);
        for (const auto& [no, status] : s.rows)
            w.PartialRow({{"ORDERNO", no}, {"STATUS", status}});
        ASSERT_EQ(list.Apply(w.Block()), 1) << list.m_strError.toStdString();
        // Sorting keeps the comparison independent of the order in which the map returns its keys.
        QList<int64_t> keys = list.m_activeOrders.keys();
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(std::vector<int64_t>(keys.begin(), keys.end()), s.active);
        for (int64_t no : s.active)
            EXPECT_EQ(static_cast<CLOrder*>(list.m_activeOrders.value(no))->ORDERNO, no);
        EXPECT_EQ(list.m_nOrderRows, s.counted);
    }
    // A clear empties the map with the rows.
    BlockWriter w(*list.m_pTable, false);
    // Orders 1 and 4 are still active at this point. The one new order is a withdrawn one, so an
    // empty map can only mean that the clear removed the old entries.
    w.PartialRow({{"ORDERNO", 9}, {"STATUS", "W"}});
    ASSERT_EQ(list.Apply(w.Block(true)), 1);
    EXPECT_TRUE(list.m_activeOrders.isEmpty());
    // The total starts again with the clear: 1, not 9.
    EXPECT_EQ(list.m_nOrderRows, 1);
}

// An own order is looked up by its key first. Only a miss adds a row, with its stamp, its place in
// the visible count and m_bNew set; a hit returns the existing row with m_bNew back at 0.
TEST_F(RowProcessing, AddingAnOwnOrderTwiceKeepsOneRow)
{
    Replica list(*trading, "ORDERS");
    const int64_t rowSeq = list.m_nRowSeq;
    CItem* first = list.AddOrderRow(Order(123, "O"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_bNew, 1);
    EXPECT_EQ(first->m_nId, 0);
    EXPECT_EQ(first->m_nRowSeq, rowSeq + 1);
    EXPECT_EQ(list.m_nVisibleRows, 1);
    EXPECT_EQ(list.FindRowByKey(QStringLiteral("123")), first);

    // Two of these marks belong to a single read and one does not, so the second call has to clear
    // some and keep the other.
    first->m_nMarks = kMarkClassChange | kMarkStateChanged | kMarkOwnBuy;
    // The status differs on purpose: the row must still say "O" afterwards, because only a read
    // from the exchange may change it.
    CItem* second = list.AddOrderRow(Order(123, "W"));
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->m_bNew, 0);
    EXPECT_EQ(second->m_nMarks, kMarkOwnBuy) << "the per-read marks are cleared";
    EXPECT_EQ(static_cast<CLOrder*>(second)->STATUS, QStringLiteral("O")) << "a row found is not overwritten";
    EXPECT_EQ(list.GetCount(), 1);
    // Finding the row is not a change, so neither the row sequence nor the visible count moves.
    EXPECT_EQ(list.m_nRowSeq, rowSeq + 1);
    EXPECT_EQ(list.m_nVisibleRows, 1);

    // The exchange's row of the same order updates that row.
    BlockWriter w(*list.m_pTable, false);
    // The block's row has the same key, 123, so it lands in the row added by hand. The pointer
    // kept in first stays valid and shows the new status.
    w.PartialRow({{"ORDERNO", 123}, {"STATUS", "M"}});
    ASSERT_EQ(list.Apply(w.Block()), 1);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(static_cast<CLOrder*>(first)->STATUS, QStringLiteral("M"));
}

TEST_F(RowProcessing, OwnOrdersKeepTheirKind)
{
    Replica orders(*trading, "ORDERS");
    CItem* order = orders.AddOrderRow(Order(5, "O"));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->m_nKind, 4);
    EXPECT_STREQ(order->GetRuntimeClassName(), "CLOrder");

    // A stop order is routed with its kind set to that of the stop orders.
    Replica stops(*trading, "STOPORDERS");
    CLOrder stop = Order(6, "O");
    // The argument is still a plain CLOrder object with another kind in its header, yet the row
    // that comes back is a CLStopOrder of kind 107.
    stop.m_nKind = CLStopOrder::kKind;
    CItem* row = stops.AddOrderRow(stop);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->m_nKind, 107);
    EXPECT_STREQ(row->GetRuntimeClassName(), "CLStopOrder");
    EXPECT_EQ(static_cast<CLOrder*>(row)->ORDERNO, 6);
    EXPECT_EQ(stops.FindRowByKey(QStringLiteral("6")), row);

    // A table without key fields takes every order as a new row.
    Replica quotes(*trading, "QUOTES");
    // Without a key there is nothing to find an earlier row by, so the same order number gives two
    // rows, with ids 0 and 1, and the key index stays empty.
    CItem* q1 = quotes.AddOrderRow(Order(7, "O"));
    CItem* q2 = quotes.AddOrderRow(Order(7, "O"));
    ASSERT_NE(q1, nullptr);
    ASSERT_NE(q2, nullptr);
    EXPECT_NE(q1, q2);
    EXPECT_EQ(q2->m_nId, 1);
    EXPECT_EQ(quotes.KeyCount(), 0);
}

TEST_F(RowProcessing, TablesThatHoldNoOrdersRefuseThem)
{
    Replica trades(*trading, "TRADES");
    // A refusal returns null, sets m_nError to 1 and leaves the table as it was: no row, no key
    // and no step of the row sequence.
    EXPECT_EQ(trades.AddOrderRow(Order(1, "O")), nullptr);
    EXPECT_EQ(trades.m_nError, 1);
    EXPECT_EQ(trades.m_strError, QStringLiteral("Insufficient memory for table 5"));
    EXPECT_EQ(trades.GetCount(), 0);
    EXPECT_EQ(trades.KeyCount(), 0);
    EXPECT_EQ(trades.m_nRowSeq, 0);

    // A later success clears the error.
    Replica orders(*trading, "ORDERS");
    // An old error is planted first, so that the zero and the empty text below must come from the
    // successful call.
    orders.m_nError = 3;
    orders.m_strError = QStringLiteral("old");
    ASSERT_NE(orders.AddOrderRow(Order(1, "O")), nullptr);
    EXPECT_EQ(orders.m_nError, 0);
    EXPECT_TRUE(orders.m_strError.isEmpty());
}

TEST_F(RowProcessing, OrderKeyText)
{
    struct Case {
        const char* table;
        int64_t orderNo;
        const char* key;
    };
    // The number goes into the key as plain decimal digits with its sign and no padding. Other key
    // fields contribute only blanks, so NEGDEALS gives four blanks for SECBOARD and then 77.
    const Case cases[] = {
        {"ORDERS", 123, "123"},
        {"ORDERS", -9, "-9"},
        {"ORDERS", 9223372036854775807LL, "9223372036854775807"},
        {"STOPORDERS", 45, "45"},
        {"NEGDEALS", 77, "    77"},  // a key field other than ORDERNO is blanks of its width
        {"QUOTES", 77, ""},         // no key fields
        {"TRADES", 77, ""},         // not an order table
    };
    for (const Case& c : cases) {
        Replica list(*trading, c.table);
        EXPECT_EQ(list.BuildOrderKey(Order(c.orderNo, "O")), QString::fromLatin1(c.key)) << c.table;
    }
    // This list has a table code but was never set up from an interface, so it has no key fields
    // to build from, and the result is empty.
    CTableList bare;
    bare.m_nTableCode = 4;
    EXPECT_TRUE(bare.BuildOrderKey(Order(1, "O")).isEmpty());
}

TEST_F(RowProcessing, NewSecuritiesAndIndexesTakeTheirListFlagsFromTheProfile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CProfile profile(dir.filePath(QStringLiteral("profile.ini")));
    // The section names the list and the table, and the entry is the row's key fields run
    // together: TQBR and GAZP make TQBRGAZP. SBER gets no entry, so it shows the defaults,
    // personal and not hot.
    profile.WriteProfileInt(QStringLiteral("PersonalLists\\SECURITIES"), QStringLiteral("TQBRGAZP"), 0);
    profile.WriteProfileInt(QStringLiteral("HotLists\\SECURITIES"), QStringLiteral("TQBRGAZP"), 1);
    profile.WriteProfileInt(QStringLiteral("PersonalLists\\INDEXES"), QStringLiteral("IMOEX"), 0);
    SetAppProfile(&profile);

    Replica securities(*trading, "SECURITIES");
    BlockWriter w(*securities.m_pTable, false);
    w.FullRow({{"SECBOARD", "TQBR"}, {"SECCODE", "SBER"}});
    w.FullRow({{"SECBOARD", "TQBR"}, {"SECCODE", "GAZP"}});
    ASSERT_EQ(securities.Apply(w.Block()), 1) << securities.m_strError.toStdString();
    auto* sber = static_cast<CLSecurity*>(securities.GetAt(0));
    auto* gazp = static_cast<CLSecurity*>(securities.GetAt(1));
    EXPECT_EQ(sber->m_bPersonal, 1);
    EXPECT_EQ(sber->m_bHot, 0);
    EXPECT_EQ(gazp->m_bPersonal, 0);
    EXPECT_EQ(gazp->m_bHot, 1);

    // An updated row keeps the flags it has.
    profile.WriteProfileInt(QStringLiteral("HotLists\\SECURITIES"), QStringLiteral("TQBRSBER"), 1);
    gazp->m_bPersonal = 1;
    ASSERT_EQ(securities.Apply(w.Block()), 1);
    EXPECT_EQ(sber->m_bHot, 0);
    EXPECT_EQ(gazp->m_bPersonal, 1);

    Replica indexes(*trading, "INDEXES");
    BlockWriter wi(*indexes.m_pTable, false);
    wi.FullRow({{"INDEXCODE", "IMOEX"}});
    wi.FullRow({{"INDEXCODE", "RTSI"}});
    ASSERT_EQ(indexes.Apply(wi.Block()), 1);
    // An index is looked up by INDEXCODE alone. RTSI has no entry and so falls back to personal.
    EXPECT_EQ(indexes.GetAt(0)->m_bPersonal, 0);
    EXPECT_EQ(indexes.GetAt(1)->m_bPersonal, 1);

    // Without a profile a new security is personal and not hot.
    SetAppProfile(nullptr);
    Replica fresh(*trading, "SECURITIES");
    ASSERT_EQ(fresh.Apply(w.Block()), 1);
    // Row 1 is GAZP, whose entries would give 0 and 1; the opposite values show that nothing was
    // taken from the earlier profile.
    EXPECT_EQ(fresh.GetAt(1)->m_bPersonal, 1);
    EXPECT_EQ(fresh.GetAt(1)->m_bHot, 0);
}

TEST_F(RowProcessing, ClientsAreMappedByNumberInTheirOwnTable)
{
    Replica clients(*brokerIface, "SVR_CLIENTS");
    BlockWriter w(*clients.m_pTable, false);
    w.PartialRow({{"CLIENTID", 42}, {"LOGIN", "alpha"}});
    w.PartialRow({{"CLIENTID", 43}, {"LOGIN", "beta"}});
    ASSERT_EQ(clients.Apply(w.Block(true)), 1) << clients.m_strError.toStdString();
    ASSERT_EQ(clients.m_clientMap.size(), 2);
    // The total row takes index 0, so the first client is at index 1. The map holds pointers to
    // the rows themselves, not copies.
    EXPECT_EQ(clients.m_clientMap.value(42), clients.GetAt(1));
    EXPECT_EQ(clients.m_clientMap.value(43), clients.GetAt(2));
    EXPECT_FALSE(clients.m_clientMap.contains(0)) << "the total row is not a client";

    // Holding and depository rows live in replicas of their own, whose
    // client maps stay empty: they are read normally and linked nowhere.
    Replica holdings(*brokerIface, "HOLDING");
    BlockWriter wh(*holdings.m_pTable, false);
    wh.PartialRow({{"CLIENTID", 42}, {"SECCODE", "SBER"}, {"CURRENTPOS", 10}});
    ASSERT_EQ(holdings.Apply(wh.Block()), 1);
    Replica accounts(*brokerIface, "DEPOACCOUNTS");
    BlockWriter wd(*accounts.m_pTable, false);
    wd.PartialRow({{"CLIENTID", 42}, {"DEPOID", "A1"}});
    ASSERT_EQ(accounts.Apply(wd.Block()), 1);
    EXPECT_EQ(holdings.GetCount(), 1);
    EXPECT_EQ(accounts.GetCount(), 1);
    // The holding and the account read above both carry this client's number, but the lookup goes
    // through the map of the replica that read them, which is empty, so the client gets no link
    // and no stamp.
    auto* client = static_cast<CAClient*>(clients.m_clientMap.value(42));
    EXPECT_TRUE(client->m_holdings.isEmpty());
    EXPECT_TRUE(client->m_depoAccounts.isEmpty());
    EXPECT_EQ(client->m_nHoldingsRowSeq, 0);
    EXPECT_EQ(client->m_nHoldingsFieldSeq, 0);
    EXPECT_TRUE(holdings.m_clientMap.isEmpty());

    // A clear empties the map with the rows.
    w.Reset();
    w.PartialRow({{"CLIENTID", 44}});
    ASSERT_EQ(clients.Apply(w.Block(true)), 1);
    EXPECT_EQ(clients.m_clientMap.keys(), QList<int64_t>{44});
}

TEST_F(RowProcessing, ARowWhoseClientIsInTheMapIsLinkedToIt)
{
    // The links themselves, for a list whose client map does hold the client.
    Replica list(*brokerIface, "SVR_CLIENTS");
    CAClient client;
    client.CLIENTID = 42;
    // The client is put into the map by hand and ProcessReadRow is called directly, so the linking
    // is tested without reading a block.
    list.m_clientMap.insert(42, &client);
    // The two sequences get different values so that a mix-up between the two stamps on the client
    // would show.
    list.m_nRowSeq = 17;
    list.m_nFieldSeq = 29;

    CLHolding holding;
    holding.CLIENTID = 42;
    holding.SECCODE = QStringLiteral("SBER");
    holding.m_bNew = 1;
    // A new holding is linked under its SECCODE, and the client takes over both of the list's
    // sequences, 17 and 29.
    list.ProcessReadRow(holding);
    EXPECT_EQ(client.m_holdings.value(QStringLiteral("SBER")), &holding);
    EXPECT_EQ(client.m_nHoldingsRowSeq, 17);
    EXPECT_EQ(client.m_nHoldingsFieldSeq, 29);

    // Read again: no new link, but the stamps follow the list.
    CLHolding other;
    other.CLIENTID = 42;
    other.SECCODE = QStringLiteral("GAZP");
    // Only a new row is linked. This one is not new, so GAZP stays out of the map, while the
    // client's row stamp still moves from 17 to 18.
    other.m_bNew = 0;
    list.m_nRowSeq = 18;
    list.ProcessReadRow(other);
    EXPECT_FALSE(client.m_holdings.contains(QStringLiteral("GAZP")));
    EXPECT_EQ(client.m_nHoldingsRowSeq, 18);

    // A holding of a client the map does not hold changes nobody.
    CLHolding stranger;
    // Client 7 is not in the map, so the row is passed over: the stamp of client 42 stays at 18
    // although the list is at 19.
    stranger.CLIENTID = 7;
    stranger.m_bNew = 1;
    list.m_nRowSeq = 19;
    list.ProcessReadRow(stranger);
    EXPECT_EQ(client.m_nHoldingsRowSeq, 18);

    CLDepoAccount a1;
    a1.CLIENTID = 42;
    a1.DEPOID = QStringLiteral("A1");
    a1.m_bNew = 1;
    // The copy keeps the client number and m_bNew = 1, so it is linked as a new row as well; only
    // the account differs.
    CLDepoAccount b2 = a1;
    b2.DEPOID = QStringLiteral("B2");
    list.ProcessReadRow(a1);
    list.ProcessReadRow(b2);
    // The key is the client number padded with zeros to ten digits, a blank and the DEPOID, so 42
    // and A1 give "0000000042 A1".
    EXPECT_EQ(client.m_depoAccounts.value(QStringLiteral("0000000042 A1")), &a1);
    EXPECT_EQ(client.m_depoAccounts.value(QStringLiteral("0000000042 B2")), &b2);
    EXPECT_EQ(client.m_depoAccounts.size(), 2);
    // The client was declared after the list and is destroyed before it, so the map is emptied
    // first and the list does not end holding a pointer to a dead object.
    list.m_clientMap.clear();
}
