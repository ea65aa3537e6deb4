// Link-up of rows to the slot's reference data, the client-code set, the
// update offer, and the links that must follow a reloaded securities table.
#include "support/Model.h"

#include "tables/rows/AccountRows.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Derivatives.h"
#include "tables/rows/Holding.h"
#include "tables/rows/Order.h"
#include "tables/rows/Reference.h"
#include "tables/rows/Reports.h"
#include "tables/rows/Trade.h"
#include "tables/rows/Updates.h"

#include <gtest/gtest.h>

using namespace model;
using testkit::BlockWriter;

namespace {

// Common ground for the linking tests: a securities replica with SBER (number 1, 2 decimals) and
// GAZP (number 2, 3 decimals) on board TQBR, and a session through which rows of other tables find
// them. Later expectations such as PriceDecimals 3 for GAZP rest on these numbers.
class Link : public testing::Test {
protected:
    void SetUp() override
    {
        // The interface description comes first because Bind looks the table up in it. The session
        // gets its securities pointer last, and a failed assertion here ends SetUp and keeps the
        // test body from running.
        iface = LoadIface();
        Bind(securities, *iface, "SECURITIES", &session);
        ASSERT_EQ(Apply(securities, Securities(*iface, {{"TQBR", "SBER", 1, 2}, {"TQBR", "GAZP", 2, 3}}), true), 1);
        session.securities = &securities;
    }
    // Builds a block with one trade that names its security by number alone, so board and code can
    // reach the row only through the link. Applying the same number twice updates the trade.
    QByteArray AllTrade(int64_t no, int secId)
    {
        BlockWriter w(Table(*iface, "ALL_TRADES"), false);
        w.FullRow({{"TRADENO", no}, {"SECID", secId}, {"PRICE", 10}});
        return w.Block();
    }

    // Members are destroyed in reverse order, so the replica goes before the session and the
    // interface it was bound to. Keep this order when adding fields.
    std::unique_ptr<CMicexIface> iface;
    FakeSession session;
    CSecuritiesList securities;
};

// The percentage is kept in thousandths: change * 100000 / previous price. For -15 and 1000 that
// is -1500, meaning -1.5 %. Halves round away from zero: 1/200000 gives 0.5 and becomes 1,
// -1/200000 becomes -1, while 1/300000 gives 0.33 and becomes 0.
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
    // Both rows travel in one block: the first sets -1500, and the second has a zero divisor, so
    // its change of 40 must not touch that result.
    w.FullRow({{"SECBOARD", "TQBR"}, {"SECCODE", "SBER"}, {"CHANGE", 40}, {"PREVPRICE", 0}});
    ASSERT_EQ(Apply(securities, w.Block()), 1);
    EXPECT_EQ(session.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("SBER"), true)->ChangePercent, -1500);

    CTableBase indexes;
    Bind(indexes, *iface, "INDEXES", &session);
    BlockWriter ix(Table(*iface, "INDEXES"), false);
    // An index brings no change of its own here; it follows from the two values: 985 - 1000 = -15,
    // and -15 * 100000 / 1000 = -1500.
    ix.FullRow({{"INDEXCODE", "IMOEX"}, {"CURRENTVALUE", 985}, {"LASTVALUE", 1000}});
    ASSERT_EQ(Apply(indexes, ix.Block()), 1);
    EXPECT_EQ(static_cast<CLIndex*>(indexes.GetHead())->ChangeRatio, -1500);
}

// Nothing is applied in this test, so the members checked must have been filled while SetUp loaded
// the table.
TEST_F(Link, NewSecurityGetsItsDerivedMembers)
{
    const CLSecurity* s = session.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("SBER"), true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->KeyText, QStringLiteral("TQBRSBER"));   // four board characters, then the code
    EXPECT_EQ(s->BoardListed, 1) << "an empty base-board list passes every board";
    EXPECT_EQ(s->IsCrossRate, 0);
}

// Trade 1 names a loaded security and is shown; trade 2 names number 9, which no security has yet.
// The row is still stored and found by its key, it just gets no item in the visible list.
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
    // This is an ordinary update, not a full load, and the session lists no dependents here, so
    // the waiting trade is not looked at again until its own next block.
    w.FullRow({{"SECBOARD", "TQBR"}, {"SECCODE", "VTBR"}, {"SECID", 9}});
    ASSERT_EQ(Apply(securities, w.Block()), 1);
    EXPECT_EQ(t.FindItemByRow(unknown), -1);
    // The same TRADENO must reach the row object already held in `unknown`, since the checks below
    // read the link and the item through that pointer.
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
    // Security 1 exists, so the link succeeds. The deleted state that came with the row must
    // survive this, although holdings use the same bit as their unlinked mark and clear it on
    // linking.
    w.FullRow({{"TRADENO", int64_t(5)}, {"SECID", 1}, {"ROWSTATE", 0x01}});
    ASSERT_EQ(Apply(t, w.Block()), 1);
    const CItem* row = t.GetHead();
    EXPECT_TRUE(row->m_nState & kStateDeleted);
}

// A full load replaces the security rows, so pointers held by trades and orders would dangle. The
// replicas named in session.dependents must have their links renewed or set to null as part of the
// load.
TEST_F(Link, ReloadedSecuritiesLeaveNoDanglingLinks)
{
    CTableBase trades;
    Bind(trades, *iface, "ALL_TRADES", &session);
    CTableBase orders;
    Bind(orders, *iface, "ORDERS", &session);
    // Must be set before the reload: it is through this list that the securities table reaches the
    // rows that point into it.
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
    // The trades themselves were not reloaded, so both are still found by key; what changed is
    // where they point and whether they are shown.
    auto* sber = static_cast<CLBaseTrade*>(trades.FindRowByKey(QStringLiteral("1")));
    auto* gazp = static_cast<CLBaseTrade*>(trades.FindRowByKey(QStringLiteral("2")));
    EXPECT_EQ(sber->SecurityRow, session.FindSecurityById(1, true));
    // The old SBER row had 2 decimals and the new one has 4, so this value tells the new row from
    // the old one.
    EXPECT_EQ(sber->SecurityRow->DECIMALS, 4);
    EXPECT_EQ(gazp->SecurityRow, nullptr);
    EXPECT_EQ(static_cast<CLOrder*>(orders.GetHead())->SecurityRow, nullptr);
    EXPECT_EQ(trades.Items().Count(), 1) << "the trade of the vanished security is hidden again";
    EXPECT_EQ(view.shown, 1);
}

// The number goes before the texts: row 1 carries number 2 with a board and code that match
// nothing, yet links to GAZP and takes its code. Row 2 has no number and is found by board and
// code. Row 3 has an unknown number, row 4 has neither, and both stay unlinked.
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

// A security's name is remembered for the orders that follow: a renamed
// security gives the next orders its new name, orders of another security
// their own, and orders already linked keep the name they took.
TEST_F(Link, OrdersTakeTheNameTheirSecurityHasNow)
{
    CTableBase t;
    Bind(t, *iface, "ORDERS", &session);
    int64_t next = 1;
    // Sends the security again under the same board and code, which changes the existing row's
    // short name instead of adding a security.
    const auto rename = [&](const char* code, const char* shortName) {
        BlockWriter w(Table(*iface, "SECURITIES"), false);
        w.FullRow({{"SECBOARD", "TQBR"}, {"SECCODE", code}, {"SHORTNAME", shortName}});
        ASSERT_EQ(Apply(securities, w.Block()), 1);
    };
    const auto order = [&](const char* code) {
        BlockWriter w(Table(*iface, "ORDERS"), false);
        // A fresh ORDERNO each time makes the block add a row, so the tail returned below is the
        // order just sent. A repeated number would update an earlier one.
        w.FullRow({{"ORDERNO", next++}, {"SECBOARD", "TQBR"}, {"SECCODE", code}});
        EXPECT_EQ(Apply(t, w.Block()), 1);
        return static_cast<const CLOrder*>(t.GetTail());
    };
    rename("GAZP", "Gaz_prom");
    rename("SBER", "Sber_bank");
    // This pointer is used again at the end of the test, after more orders and a rename, to show
    // that a linked order is not given the new name.
    const CLOrder* first = order("GAZP");
    EXPECT_EQ(first->SecurityName, QStringLiteral("Gaz prom"));
    EXPECT_EQ(order("SBER")->SecurityName, QStringLiteral("Sber bank"));
    // Going GAZP, SBER, GAZP would expose a remembered name handed to an order of the wrong
    // security. Underscores in the short name turn into spaces on the way.
    EXPECT_EQ(order("GAZP")->SecurityName, QStringLiteral("Gaz prom"));
    rename("GAZP", "Gazprom_2");
    EXPECT_EQ(order("GAZP")->SecurityName, QStringLiteral("Gazprom 2"));
    EXPECT_EQ(order("SBER")->SecurityName, QStringLiteral("Sber bank"));
    EXPECT_EQ(first->SecurityName, QStringLiteral("Gaz prom"));
}

// What is filed as client code depends on the part of the session's reference before the slash.
// With session C1/x the row C1/comment has the same first part, so its rest, "comment", is filed;
// with C2/x the first parts differ and nothing is filed. When both are plain C1, one entry is
// still made.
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
        // Set before the block is applied, because the reference is read while the order is
        // linked. The table below is new for each case, so codes of an earlier case cannot remain
        // in the set.
        session.brokerRef = QString::fromLatin1(c.sessionRef);
        CTableBase t;
        Bind(t, *iface, "ORDERS", &session);
        BlockWriter w(Table(*iface, "ORDERS"), false);
        w.FullRow({{"ORDERNO", int64_t(1)}, {"SECBOARD", "TQBR"}, {"SECCODE", "GAZP"}, {"BROKERREF", c.rowRef}});
        ASSERT_EQ(Apply(t, w.Block()), 1);
        QStringList codes = t.m_clientCodes.values();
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
        // Reduces the result to -1, 0 or 1, since just its sign matters and its size may vary.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(UpdateOffer, StartsTheCheckOncePerRunForANewerUpdater)
{
    // The mark that a check was started belongs to the process, not to the session, so it must be
    // cleared here or an earlier test could suppress the check expected below.
    ResetUpdateCheckStarted();
    FakeSession s;
    s.autoCheck = true;
    CTableBase t;
    // LinkRow chooses its work by the table code and reads the session, so setting these two is
    // enough and no Bind is needed.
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
    // Without this second reset the once-per-run mark alone would hold the count at 1, and the
    // autoCheck switch would not be tested.
    ResetUpdateCheckStarted();
    s.autoCheck = false;
    CLUpdateInfo row;
    row.VERSION = QStringLiteral("9.0");
    row.FILENAME = QStringLiteral("update.exe");
    t.LinkRow(&row);
    EXPECT_EQ(s.updateChecks, 1) << "not without AutoCheckForUpdates";
}

} // namespace

namespace {

// Adds a cross-check of the lookup maps against the rows, to be called after each kind of change
// to the replica.
class MappedReplica : public Link {
protected:
    // Every map entry is a row of the replica, and every row of the replica
    // is mapped once.
    void ExpectMapsMatchRows(const CSecuritiesList& list)
    {
        const CRowLookupMaps& maps = list.Maps();
        // Equal counts together with the row-by-row check below rule out leftovers: an entry for a
        // removed row would make the number of mapped rows larger than the list.
        EXPECT_EQ(maps.MappedRows(), list.GetCount());
        for (CItem* row : list) {
            auto* s = static_cast<CLSecurity*>(row);
            EXPECT_TRUE(maps.IsMapped(s));
            EXPECT_EQ(maps.FindByKey(s->GetKey()), s);
        }
        // The key and number maps are counted separately, as a stale entry could sit in one of
        // them alone. A row without SECID still counts in the second, since it is entered there
        // under its row id.
        EXPECT_EQ(maps.KeyEntries(), list.GetCount());
        EXPECT_EQ(maps.IdEntries(), list.GetCount());
    }
};

TEST_F(MappedReplica, SecuritiesBlockFillsTheReplicasOwnMaps)
{
    EXPECT_STREQ(securities.GetRuntimeClassName(), "CMappedList<CLSecurity>");
    ASSERT_EQ(CMappedRows::Of(&securities), static_cast<CMappedRows*>(&securities));
    CLSecurity* gazp = securities.FindById(2);
    ASSERT_NE(gazp, nullptr);
    EXPECT_EQ(gazp->SECCODE, QStringLiteral("GAZP"));
    // With no board given the code alone decides, which matters below once a second board lists
    // GAZP too.
    EXPECT_EQ(securities.FindSecurity(QString(), QStringLiteral("GAZP")), gazp);
    EXPECT_EQ(securities.FindByKey(QStringLiteral("TQBRGAZP")), gazp);
    EXPECT_EQ(securities.FindRow(2), gazp) << "found by SECID, not by a walk";
    ExpectMapsMatchRows(securities);

    // A row read again is not entered twice; a new one is entered once.
    BlockWriter w(Table(*iface, "SECURITIES"), false);
    w.FullRow({{"SECBOARD", "TQBR"}, {"SECCODE", "GAZP"}, {"SECID", 2}, {"DECIMALS", 3}});
    // Same code on another board makes another key, so this is a new row, while the one before it
    // updates GAZP. SECID 0 means no number, which sends the row to the row id instead.
    w.FullRow({{"SECBOARD", "TQTF"}, {"SECCODE", "GAZP"}, {"SECID", 0}});
    ASSERT_EQ(Apply(securities, w.Block()), 1);
    ExpectMapsMatchRows(securities);
    const CLSecurity* second = securities.FindSecurity(QStringLiteral("TQTF"), QStringLiteral("GAZP"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(securities.Maps().FindByRowId(second->m_nId), second) << "no SECID: by row id";
    EXPECT_EQ(securities.FindSecurity(QString(), QStringLiteral("GAZP")), gazp) << "the first keeps the code";

    CTableBase plain;
    EXPECT_EQ(CMappedRows::Of(&plain), nullptr);
}

// Removes one row by position and one by id, then reloads twice and clears, checking after each
// step that neither the maps nor the trades still lead to a freed security.
TEST_F(MappedReplica, RemovedOrClearedRowsLeaveNoMapEntryAndNoLinkBehind)
{
    CTableBase trades;
    Bind(trades, *iface, "ALL_TRADES", &session);
    session.dependents = {&trades};
    ASSERT_EQ(Apply(trades, AllTrade(1, 1)), 1);
    ASSERT_EQ(Apply(trades, AllTrade(2, 2)), 1);
    RecordingSink view;
    // Set before the view is attached, so that both securities are counted as shown from the
    // start.
    securities.FilterNonZero = 0;  // securities without trades shown too
    securities.AttachView(&view);
    ASSERT_EQ(view.shown, 2);

    // By position (the view's item goes with it) and by row id.
    const CLSecurity* sber = securities.FindById(1);
    ASSERT_EQ(securities.GetAt(0), sber);
    // The id is copied now because the row no longer exists once RemoveRowAt has returned it.
    const int sberId = sber->m_nId;
    EXPECT_EQ(securities.RemoveRowAt(0), sberId);  // sber is freed here
    // Looks the trade up again on each call, so it reads the link as it stands after the latest
    // removal.
    const auto linkOf = [&](int no) {
        return static_cast<CLBaseTrade*>(trades.FindRowByKey(QString::number(no)))->SecurityRow;
    };
    EXPECT_EQ(linkOf(1), nullptr) << "no trade keeps a link to the removed security";
    EXPECT_EQ(linkOf(2), securities.FindById(2)) << "the others are linked again";
    EXPECT_EQ(securities.FindById(1), nullptr);
    EXPECT_EQ(securities.FindSecurity(QString(), QStringLiteral("SBER")), nullptr);
    EXPECT_EQ(view.shown, 1);
    ExpectMapsMatchRows(securities);
    const int gazpId = securities.FindById(2)->m_nId;
    // An id that no row has removes nothing and returns 0. RemoveRow reports success as 0 or 1,
    // whereas RemoveRowAt returns the id of the removed row.
    EXPECT_EQ(securities.RemoveRow(gazpId + 100), 0);
    EXPECT_EQ(securities.RemoveRow(gazpId), 1);
    EXPECT_EQ(securities.FindById(2), nullptr);
    EXPECT_EQ(linkOf(2), nullptr);
    ExpectMapsMatchRows(securities);

    // A full load clears the maps and every dependent link, then maps anew.
    ASSERT_EQ(Apply(securities, Securities(*iface, {{"TQBR", "SBER", 1, 2}, {"TQBR", "GAZP", 2, 3}}), true), 1);
    ExpectMapsMatchRows(securities);
    // Both links were null after the removals above, so the full load has to find the securities
    // again by number, not merely repair old pointers.
    for (CItem* r : trades)
        EXPECT_EQ(static_cast<CLBaseTrade*>(r)->SecurityRow, securities.FindById(static_cast<CLBaseTrade*>(r)->SECID));
    // Neither number 1 nor 2 is in this table, so both trades must lose the links they have just
    // regained.
    ASSERT_EQ(Apply(securities, Securities(*iface, {{"TQBR", "VTBR", 9, 2}}), true), 1);
    ExpectMapsMatchRows(securities);
    EXPECT_EQ(securities.FindById(1), nullptr);
    for (CItem* r : trades)
        EXPECT_EQ(static_cast<CLBaseTrade*>(r)->SecurityRow, nullptr);
    securities.RemoveAllRows();
    EXPECT_EQ(securities.Maps().MappedRows(), 0);
    EXPECT_EQ(securities.FindSecurity(QString(), QStringLiteral("VTBR")), nullptr);
}

TEST_F(MappedReplica, ClientCodesAreFiledOnlyInAReplicaWithMaps)
{
    const auto addCode = [](CTableBase& t, const char* code) {
        auto* row = new CLClientCode;
        row->CLIENTCODE = QString::fromLatin1(code);
        // The count before the row is added serves as its id: C1 gets 0 and C2 gets 1, which is
        // why row id 1 finds c2 below.
        row->m_nId = int(t.GetCount());
        static_cast<CObListEx&>(t).AddTail(row);
        return row;
    };
    CSecuritiesList codes;
    codes.m_nTableCode = TableCode::CLIENTCODES;
    codes.SetSession(&session);
    CLClientCode* c1 = addCode(codes, "C1");
    CLClientCode* c2 = addCode(codes, "C2");
    // The rows were put into the list by hand; it is linking that files a client code in the maps,
    // under its row id and its code.
    EXPECT_EQ(codes.LinkRow(c1), 1);
    EXPECT_EQ(codes.LinkRow(c2), 1);
    EXPECT_EQ(codes.Maps().FindByRowId(1), c2);
    EXPECT_EQ(codes.Maps().FindByKey(QStringLiteral("C1")), c1);
    EXPECT_EQ(codes.Maps().FindByCode(QStringLiteral("C2")), c2);
    // Frees c1, so from here on the code is looked up by text and the pointer is not used.
    codes.RemoveRowAt(0);
    EXPECT_EQ(codes.Maps().FindByKey(QStringLiteral("C1")), nullptr);
    EXPECT_EQ(codes.Maps().MappedRows(), 1);

    CTableBase plain;
    plain.m_nTableCode = TableCode::CLIENTCODES;
    plain.SetSession(&session);
    EXPECT_EQ(plain.LinkRow(addCode(plain, "C3")), 1) << "a replica without maps is not touched";
}

// A holding's SECCODE is matched against the security's SHORTNAME, here Gazprom_ao, not against
// its code GAZP. The issue number comes from the session's own table and is filled in even when no
// security is found.
TEST_F(Link, HoldingsTakeBrokerRefSecurityNameDecimalsAndIssueNumber)
{
    CLSecurity* gazp = securities.FindById(2);
    gazp->SHORTNAME = QStringLiteral("Gazprom_ao");
    gazp->LOTDECIMALS = 1;
    session.brokerRef = QStringLiteral("MC0001/A");
    session.issues.insert(QStringLiteral("I1"), QStringLiteral("1-02-00028-A"));
    struct Case {
        const char* name;
        const char* seccode;
        bool seesOthers;
        const char* expectedRef;
        bool linked;
    };
    const Case cases[] = {
        {"own positions", "Gazprom_ao", false, "MC0001/A", true},
        {"other clients' positions", "Gazprom_ao", true, "OTHER/1", true},
        {"unknown security", "NOPE", false, "MC0001/A", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Decides whose reference the holding shows: when false, the session's MC0001/A replaces
        // OTHER/1; when true, the row keeps its own.
        session.seesOtherPositions = c.seesOthers;
        CTableBase t;
        t.m_nTableCode = TableCode::HOLDING;
        t.SetSession(&session);
        CLHolding h;
        h.SECCODE = QString::fromLatin1(c.seccode);
        h.BROKERREF = QStringLiteral("OTHER/1");
        h.ISSUECODE = QStringLiteral("I1");
        // A board that differs from the security's shows whether linking replaced it: TQBR when
        // linked, OWN when not.
        h.SECBOARD = QStringLiteral("OWN");
        EXPECT_EQ(t.LinkRow(&h), 1);
        EXPECT_EQ(h.BROKERREF, QString::fromLatin1(c.expectedRef));
        EXPECT_EQ(h.ISSUENUMBER, QStringLiteral("1-02-00028-A"));
        EXPECT_EQ(bool(h.m_nState & kStateDeleted), !c.linked) << "unlinked mark";
        EXPECT_EQ(h.SECBOARD, c.linked ? QStringLiteral("TQBR") : QStringLiteral("OWN"));
        EXPECT_EQ(h.SHORTNAME, c.linked ? QStringLiteral("Gazprom ao") : QString());
        EXPECT_EQ(h.PriceDecimals, c.linked ? 3 : 0);
        EXPECT_EQ(h.LotDecimals, c.linked ? 1 : 0);
    }

    // A holding whose security turns up later is shown again.
    CTableBase t;
    t.m_nTableCode = TableCode::HOLDING;
    t.SetSession(&session);
    CLHolding h;
    h.SECCODE = QStringLiteral("Later");
    t.LinkRow(&h);
    EXPECT_TRUE(h.m_nState & kStateDeleted);
    // Gives the security the name the holding asks for. Linking the same row again must then clear
    // the mark set by the first, failed attempt.
    gazp->SHORTNAME = QStringLiteral("Later");
    t.LinkRow(&h);
    EXPECT_FALSE(h.m_nState & kStateDeleted);
}

// These rows are linked with a code and no board. A security that is hidden counts as not found,
// and the decimals then stay at 0.
TEST_F(Link, CommonRowsTakeDecimalsOfAShownSecurityByCodeAlone)
{
    CTableBase t;
    t.m_nTableCode = TableCode::COMMON;
    t.SetSession(&session);
    securities.FindById(2)->LOTDECIMALS = 2;
    CLCommon row;
    row.SECCODE = QStringLiteral("GAZP");
    EXPECT_EQ(t.LinkRow(&row), 1);
    EXPECT_EQ(row.PriceDecimals, 3);
    EXPECT_EQ(row.LotDecimals, 2);

    CLCommon hidden;
    hidden.SECCODE = QStringLiteral("SBER");
    // FindById still returns a hidden row, so the skipping happens in the search made for the
    // common row, not in the maps.
    securities.FindById(1)->m_nState |= kStateHidden;
    EXPECT_EQ(t.LinkRow(&hidden), 1);
    EXPECT_EQ(hidden.PriceDecimals, 0) << "a hidden security is skipped";
    CLCommon unknown;
    unknown.SECCODE = QStringLiteral("NOPE");
    t.LinkRow(&unknown);
    EXPECT_EQ(unknown.LotDecimals, 0);
}

TEST_F(Link, ReportAndReferenceRowsLinkTheSecurityRowAndDropItWithTheSecurities)
{
    CTableBase reports;
    reports.m_nTableCode = TableCode::REPORTS;
    reports.SetSession(&session);
    auto* report = new CLReport;
    report->SECBOARD = QStringLiteral("TQBR");
    report->SECCODE = QStringLiteral("GAZP");
    // The row has to be in the list, not just passed to LinkRow: the reload below drops links by
    // going through the rows of the dependent replicas.
    static_cast<CObListEx&>(reports).AddTail(report);
    CTableBase nite;
    nite.m_nTableCode = TableCode::NITE_SECURITIES;
    nite.SetSession(&session);
    auto* niteRow = new CLNiteSecurity;
    niteRow->SECBOARD = QStringLiteral("TQBR");
    niteRow->SECCODE = QStringLiteral("GAZP");
    static_cast<CObListEx&>(nite).AddTail(niteRow);
    ASSERT_EQ(reports.LinkRow(report), 1);
    ASSERT_EQ(nite.LinkRow(niteRow), 1);
    CLSecurity* gazp = securities.FindById(2);
    EXPECT_EQ(report->LinkedSecurity, gazp);
    EXPECT_EQ(report->SecurityDecimals, 3);
    EXPECT_EQ(niteRow->LinkedSecurity, gazp);
    EXPECT_EQ(niteRow->GetSecurityText(), QStringLiteral("GAZP"));

    session.dependents = {&reports, &nite};
    // GAZP is missing from this load and its row is gone afterwards, so `gazp` must not be used
    // below; the rows must hold null instead.
    ASSERT_EQ(Apply(securities, Securities(*iface, {{"TQBR", "SBER", 1, 2}}), true), 1);
    EXPECT_EQ(report->LinkedSecurity, nullptr);
    EXPECT_EQ(niteRow->LinkedSecurity, nullptr);
    // Without a link the text falls back to the row's own code in brackets, so the name stays
    // readable after the security has gone.
    EXPECT_EQ(niteRow->GetSecurityText(), QStringLiteral("[GAZP]"));
}

} // namespace
