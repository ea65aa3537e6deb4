// The display filter: which rows a table window shows, table by table.
#include "support/Model.h"
#include "tables/rows/Clearing.h"
#include "tables/rows/Holding.h"
#include "tables/rows/Order.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Trade.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Puts hand-made rows through CTableBase::FilterRow one at a time and checks whether each is
// shown. Use sets the table code, which decides the tests that apply, and the session, whose
// client, market, issues and option pairs enter some of the answers. No description or view is
// needed. The switches on the table keep their values from call to call, so the order of steps
// within a test matters, while each test starts with a fresh table and session.
class Filter : public ::testing::Test {
protected:
    // May be called again within a test to judge the same filter texts for another table, since it
    // leaves the switches as they are.
    void Use(int tableCode)
    {
        t.m_nTableCode = tableCode;
        t.SetSession(&session);
    }

    // Side and board are fixed, so only status and amounts vary. The security is left unlinked,
    // and a test that filters on it sets the link itself.
    static std::unique_ptr<CLOrder> Order(const char* status, int64_t quantity, int64_t hidden, int64_t balance)
    {
        auto o = std::make_unique<CLOrder>();
        o->STATUS = QString::fromLatin1(status);
        o->QUANTITY = quantity;
        o->HIDDEN = hidden;
        o->BALANCE = balance;
        o->BUYSELL = QStringLiteral("B");
        o->SECBOARD = QStringLiteral("TQBR");
        return o;
    }

    // One trade is the default because FilterNonZero starts switched on and hides a security
    // without trades.
    static std::unique_ptr<CLSecurity> Security(const char* board, const char* name, int trades = 1)
    {
        auto s = std::make_unique<CLSecurity>();
        s->SECBOARD = QString::fromLatin1(board);
        s->SHORTNAME = QString::fromLatin1(name);
        s->NUMTRADES = trades;
        return s;
    }

    // Declared before the table, so it outlives the table that points to it.
    model::FakeSession session;
    CTableBase t;
};

TEST_F(Filter, OrderStatesAndTheCountOfTestsInForce)
{
    Use(TableCode::ORDERS);
    // Each balance is tried with one of the two switches on and the other off, so a row shown by
    // the wrong switch is noticed.
    struct Case {
        int64_t balance;
        int active;
        int partial;
        bool shown;
    };
    // QUANTITY 10, HIDDEN 0: a balance of 10 is untouched, of 4 partly filled.
    const Case cases[] = {
        {10, 0, 1, false},
        {10, 1, 0, true},
        {4, 0, 1, true},
        {4, 1, 0, false},
    };
    for (const Case& c : cases) {
        auto o = Order("O", 10, 0, c.balance);
        t.FilterActive = c.active;
        t.FilterPartial = c.partial;
        EXPECT_EQ(t.FilterRow(o.get()), c.shown) << "balance " << c.balance << " active " << c.active;
    }

    // Each switch that is off counts up to the test that decides.
    t.FilterActive = t.FilterPartial = 1;
    // With all the switches that concern it on, the order passes and nothing is counted.
    t.FilterPrevious = 1;
    auto o = Order("M", 10, 0, 0);
    EXPECT_TRUE(t.FilterRow(o.get()));
    EXPECT_EQ(t.m_nExcludedStatusCount, 0);
    t.FilterCleared = 0;
    t.FilterBuy = 0;
    EXPECT_FALSE(t.FilterRow(o.get())) << "a buy order with buys hidden";
    // FilterCleared is off and counts 1 without hiding this order. FilterBuy is off, counts 2 and
    // hides it.
    EXPECT_EQ(t.m_nExcludedStatusCount, 2);
    t.ShowAll = 1;
    EXPECT_TRUE(t.FilterRow(o.get()));
    // ShowAll skips these tests, so the count goes back to 0 although both switches are still off.
    EXPECT_EQ(t.m_nExcludedStatusCount, 0);
}

TEST_F(Filter, OwnClientRestrictionAndNegotiatedDealOrigins)
{
    Use(TableCode::NEGDEALS);
    // With all three origins let through, only the client can decide in the first part.
    t.FilterIn = t.FilterOut = t.FilterLocal = 1;
    // The part before the slash is the client and is what gets compared. C1/desk and C1/other are
    // the same client, C1 and C2 are not.
    session.brokerRef = QStringLiteral("C1/desk");
    auto o = Order("O", 10, 0, 10);
    o->BROKERREF = QStringLiteral("C2/desk");
    EXPECT_FALSE(t.FilterRow(o.get())) << "another client's deal";
    session.seesOtherClients = true;
    EXPECT_TRUE(t.FilterRow(o.get()));
    session.seesOtherClients = false;
    o->BROKERREF = QStringLiteral("C1/other");
    EXPECT_TRUE(t.FilterRow(o.get())) << "the same client, another comment";
    session.brokerRef = QStringLiteral("c1/desk");
    o->BROKERREF = QStringLiteral("C1/");
    EXPECT_TRUE(t.FilterRow(o.get())) << "entered orders carry the client code upper-cased";
    // Puts the client back so that the cases below depend on the origin alone.
    session.brokerRef = QStringLiteral("C1/desk");

    struct Case {
        int own, offered;
        // A pointer to a member lets the loop below switch the fields by address and compare them
        // with the expected one.
        int CTableBase::*hiddenBy;  // the one switch that hides the deal
    };
    const Case cases[] = {
        {1, 0, &CTableBase::FilterOut}, {0, 1, &CTableBase::FilterIn}, {1, 1, &CTableBase::FilterLocal}};
    for (const Case& c : cases) {
        // The two flags together give the origin: own only is hidden by FilterOut, offered only by
        // FilterIn, and both by FilterLocal alone.
        o->DialogFlag1 = c.own;
        o->DialogFlag2 = c.offered;
        // One switch at a time is turned off and then on again, so each answer depends on a single
        // switch. The deal must vanish for the one named in the case and stay for the other two.
        for (int CTableBase::*sw : {&CTableBase::FilterIn, &CTableBase::FilterOut, &CTableBase::FilterLocal}) {
            t.*sw = 0;
            EXPECT_EQ(t.FilterRow(o.get()), sw != c.hiddenBy) << c.own << c.offered;
            t.*sw = 1;
        }
    }
}

TEST_F(Filter, StopLossHiddenWhateverItsStatus)
{
    Use(TableCode::STOPORDERS);
    auto s = std::make_unique<CLStopOrder>();
    // The stop type belongs to the order's terms and not to the row itself.
    s->Terms().STOPTYPE = QStringLiteral("L");
    s->BUYSELL = QStringLiteral("S");
    for (const char* status : {"O", "M", "W", "R", "E"}) {
        s->STATUS = QString::fromLatin1(status);
        // Switched on again in each round, because the round before left it off. Being shown first
        // proves that the status alone does not hide the row.
        t.FilterStopLoss = 1;
        EXPECT_TRUE(t.FilterRow(s.get())) << status;
        t.FilterStopLoss = 0;
        EXPECT_FALSE(t.FilterRow(s.get())) << status;
    }
}

TEST_F(Filter, BoardNamesAndMasks)
{
    Use(TableCode::SECURITIES);
    struct Case {
        const char* list;
        int wildcards;
        const char* board;
        bool shown;
    };
    // A name must match whole, so TQB does not pass for TQBR, and case is ignored. A leading minus
    // shuts a board out: -TQBR,TQTF hides TQBR and shows TQTF. Among masks the exclusion wins over
    // an earlier match, so TQ*,-TQTF hides TQTF although TQ* fits it.
    const Case cases[] = {
        {"TQBR,TQTF", 0, "TQBR", true},
        {"TQBR,TQTF", 0, "tqtf", true},
        {"TQBR,TQTF", 0, "TQB", false},
        {"TQBR,TQTF", 0, "SPBX", false},
        {"-TQBR,TQTF", 0, "TQBR", false},
        {"-TQBR,TQTF", 0, "TQTF", true},
        {"TQ*", 0, "TQBR", false},  // a name list takes no masks
        {"TQ*", 1, "TQBR", true},
        {"TQ*,-TQTF", 1, "TQTF", false},
    };
    for (const Case& c : cases) {
        auto s = Security(c.board, "SBER");
        t.FilterBoardID = QString::fromLatin1(c.list);
        t.FilterBoardsWc = c.wildcards;
        EXPECT_EQ(t.FilterRow(s.get()), c.shown) << c.list << " on " << c.board;
    }

    // The compiled list follows the text, also one changed in place.
    auto s = Security("TQBR", "SBER");
    t.FilterBoardsWc = 0;
    t.FilterBoardID = QStringLiteral("TQBR");
    EXPECT_TRUE(t.FilterRow(s.get()));
    // Turns the text into TQBX without assigning a new string. A compiled list that was renewed
    // only on assignment would still show TQBR here.
    t.FilterBoardID[3] = QLatin1Char('X');
    EXPECT_FALSE(t.FilterRow(s.get()));
    t.FilterBoardID = QStringLiteral("TQBR");
    EXPECT_TRUE(t.FilterRow(s.get()));
    t.FilterBoardsWc = 1;
    t.FilterBoardID = QStringLiteral("TQ??");
    EXPECT_TRUE(t.FilterRow(s.get()));
    t.FilterBoardsWc = 0;
    EXPECT_FALSE(t.FilterRow(s.get())) << "the wildcard switch alone changes the answer";
}

TEST_F(Filter, StarSecurityTextSkippedForTradesOnly)
{
    // Without wildcards "*" names only an empty name: elsewhere it hides.
    t.FilterSecCode = QStringLiteral("*");
    // With wildcards off the star is compared as a name, and SBER is not that name. The trade
    // tables skip the test for this text, while ORDERS applies it and hides the row.
    t.FilterSecsWc = 0;
    auto sec = Security("TQBR", "SBER");

    Use(TableCode::TRADES);
    auto trade = std::make_unique<CLTrade>();
    trade->SecurityRow = sec.get();
    EXPECT_TRUE(t.FilterRow(trade.get()));

    Use(TableCode::ALL_TRADES);
    auto all = std::make_unique<CLBaseTrade>();
    // The trade has a code but no linked security, so it shows that the text is skipped before any
    // link is needed.
    all->SECCODE = QStringLiteral("GAZP");
    EXPECT_TRUE(t.FilterRow(all.get())) << "unlinked trades too";

    Use(TableCode::ORDERS);
    auto o = Order("O", 10, 0, 10);
    o->SecurityRow = sec.get();
    EXPECT_FALSE(t.FilterRow(o.get()));
}

// A security text names a security whole, by its code or by its name
// whatever the name holds (a comma, quotes, a mask's characters); any other
// text is a list of masks or names, as before. Every table that filters on
// a security reads it so.
TEST_F(Filter, SecurityTextNamesOneSecurityByCodeOrWholeName)
{
    // The comma would split this name in two if it were read as a list, so the whole text has to
    // be compared with the name first.
    const QString name = QString::fromUtf8("Древа,\"А\"");
    struct Case {
        QString text;
        int wildcards;
        bool shown;
    };
    // Code and name are compared without regard to case, and blanks around the text are dropped,
    // so the padded drva finds DRVA. Only when the whole text fits neither is it read as a list,
    // where the mask Др* matches the start of the name.
    const Case cases[] = {
        {name, 1, true},
        {name, 0, true},
        {QString::fromUtf8("древа,\"а\""), 1, true},   // case ignored, as for names
        {QStringLiteral("DRVA"), 1, true},             // the code a choice in the list stores
        {QStringLiteral(" drva "), 0, true},
        {QString::fromUtf8("Древа"), 1, false},        // a part is not the name
        {QStringLiteral("DRV"), 1, false},
        {QString::fromUtf8("Др*,KRLN"), 1, true},      // a list of masks still works
        {QString::fromUtf8("-Др*"), 1, false},
        {QStringLiteral("KRLN"), 1, false},
    };
    auto security = std::make_unique<CLSecurity>();
    security->SECBOARD = QStringLiteral("TQBR");
    security->SECCODE = QStringLiteral("DRVA");
    security->SHORTNAME = name;
    security->NUMTRADES = 1;
    auto order = Order("O", 10, 0, 10);
    order->SECCODE = security->SECCODE;
    order->SecurityRow = security.get();
    auto trade = std::make_unique<CLTrade>();
    trade->SECCODE = security->SECCODE;
    trade->SecurityRow = security.get();
    auto all = std::make_unique<CLBaseTrade>();
    all->SECBOARD = QStringLiteral("TQBR");
    all->SECCODE = security->SECCODE;
    all->SecurityRow = security.get();
    // The pointers are borrowed from the owners above. All four rows lead to the same security, so
    // each case must give the same answer in every table.
    const std::pair<int, CItem*> rows[] = {{TableCode::SECURITIES, security.get()},
                                           {TableCode::ORDERS, order.get()},
                                           {TableCode::TRADES, trade.get()},
                                           {TableCode::ALL_TRADES, all.get()}};
    for (const auto& [table, row] : rows) {
        Use(table);
        for (const Case& c : cases) {
            t.FilterSecCode = c.text;
            t.FilterSecsWc = c.wildcards;
            EXPECT_EQ(t.FilterRow(row), c.shown) << "table " << table << ": " << c.text.toStdString();
        }
    }

    // A trade whose security the slot does not know is named by its code.
    Use(TableCode::ALL_TRADES);
    // The name is reached through the linked security, while the code is on the trade itself.
    // Without the link DRVA still matches and the name no longer does.
    all->SecurityRow = nullptr;
    t.FilterSecCode = QStringLiteral("DRVA");
    EXPECT_TRUE(t.FilterRow(all.get()));
    t.FilterSecCode = name;
    EXPECT_FALSE(t.FilterRow(all.get()));
}

TEST_F(Filter, CurrencyAndSettlement)
{
    struct Case {
        int table;
        const char* market;
        const char* name;
        std::function<void(CTableBase&)> set;
        bool shown;
    };
    // Both helpers ask for dollars and differ only in the settlement they let through.
    auto tom = [](CTableBase& t) { t.FilterUSD = 1, t.FilterTOM = 1, t.FilterTOD = 0; };
    auto tod = [](CTableBase& t) { t.FilterUSD = 1, t.FilterTOM = 0, t.FilterTOD = 1; };
    // Settlement is read from the end of the name after blanks are dropped. In USDRUBTODTOM the
    // first TOD starts at index 6 and would have to start at 9 to be the ending, so the row is
    // hidden.
    const Case cases[] = {
        {TableCode::CROSSRATES, "", "USDRUB_TOM", tom, true},
        {TableCode::CROSSRATES, "", "USDRUB_TOM", tod, false},
        {TableCode::CROSSRATES, "", "EURUSD_TOM", tom, false},  // USD is not at the start
        {TableCode::CROSSRATES, "", "USDRUB_TMS", tom, true},
        {TableCode::SECURITIES, "MICEX_CUR", "USDRUBTODTOM", tod, false},  // the first TOD is not at the end
        {TableCode::SECURITIES, "MICEX_CUR", "  USDRUB_TOD ", tod, true},
        {TableCode::SECURITIES, "MICEX_CUR", "EURRUB_TOM", tod, false},  // no currency test outside cross rates
        {TableCode::SECURITIES, "MICEX", "EURRUB_TOM", tod, true},        // settlement only on the currency market
    };
    for (const Case& c : cases) {
        // A table of its own for each case keeps the switches of one case from reaching the next.
        CTableBase table;
        table.m_nTableCode = c.table;
        table.SetSession(&session);
        // Set after the session was handed over, so the filter has to ask for the market when it
        // judges a row and not remember it from SetSession.
        session.marketName = QString::fromLatin1(c.market);
        c.set(table);
        auto s = Security("CETS", c.name);
        EXPECT_EQ(table.FilterRow(s.get()), c.shown) << c.name;
    }
}

TEST_F(Filter, ActivityOfSecuritiesAndOptionPairs)
{
    Use(TableCode::SECURITIES);
    auto idle = Security("TQBR", "IDLE", 0);
    EXPECT_FALSE(t.FilterRow(idle.get())) << "no trades with FilterNonZero";
    t.FilterNonZero = 0;
    t.FilterBid = 1;
    idle->BID = 5;
    EXPECT_TRUE(t.FilterRow(idle.get())) << "a bid is activity when bids are asked for";

    // The option board shows calls only, active when their put is.
    session.marketNumber = 5;
    t.Alternate = 1;
    t.FilterNonZero = 1;
    t.FilterBid = 0;
    auto call = Security("SPBOPT", "C100", 0);
    call->CALLPUT = 'C';
    auto put = Security("SPBOPT", "P100", 3);
    put->CALLPUT = 'P';
    // The put is hidden in spite of its three trades, because a row of the board stands for a
    // call.
    EXPECT_FALSE(t.FilterRow(put.get()));
    EXPECT_FALSE(t.FilterRow(call.get())) << "without a put of its own the call is idle";
    // The session holds the pairing, not the rows. Once paired, the call with no trades of its own
    // counts as active through the put's three.
    session.puts.insert(call.get(), put.get());
    EXPECT_TRUE(t.FilterRow(call.get()));
}

TEST_F(Filter, OwnTradesOfAllTrades)
{
    Use(TableCode::ALL_TRADES);
    t.FilterMyTrades = 1;
    auto mine = std::make_unique<CLBaseTrade>();
    mine->TRADENO = 7;
    // A mark set beforehand shows whether the filter adds its own mark or overwrites what is
    // there.
    mine->m_nMarks = kMarkDeletedChanged;
    auto other = std::make_unique<CLBaseTrade>();
    other->TRADENO = 8;
    EXPECT_FALSE(t.FilterRow(mine.get())) << "without a TRADES replica nothing is the user's";
    EXPECT_FALSE(t.FilterRow(other.get()));

    CTableList trades;
    auto own = std::make_unique<CLTrade>();
    // The key is the trade number doubled plus the side, here 7 * 2 + 1 = 15. Trade 8 would need a
    // key of at least 16, so it is not found.
    trades.m_tradeMap.insert(7 * 2 + 1, own.get());  // an own sell
    t.m_pTrades = &trades;
    EXPECT_TRUE(t.FilterRow(mine.get()));
    // FilterRow changes the row it judges: finding the own trade stores its side among the marks.
    EXPECT_EQ(mine->m_nMarks, kMarkDeletedChanged | kMarkOwnSell) << "the mark is stored, other marks kept";
    EXPECT_FALSE(t.FilterRow(other.get()));
    t.FilterMyTrades = 0;
    EXPECT_TRUE(t.FilterRow(other.get()));
}

TEST_F(Filter, ShiftTextOfClearingPositions)
{
    Use(TableCode::CLR_POSITIONS);
    // The row carries nothing but a shift, so the test for non-zero amounts is switched off to let
    // the shift text decide.
    t.FilterNonZero = 0;
    auto row = std::make_unique<CLClrPositions>();
    struct Case {
        int32_t shift;
        const char* filter;
        bool shown;
    };
    // A negative shift is written with an m instead of a minus sign, so -2 reads m2 and 2 reads 2.
    // The text must fit sign and number, and in m# the last character stands for the digit.
    const Case cases[] = {{-2, "m2", true}, {2, "m2", false}, {2, "2", true}, {-2, "2", false}, {-2, "m#", true}};
    for (const Case& c : cases) {
        row->SHIFT = c.shift;
        t.m_strShiftFilter = QString::fromLatin1(c.filter);
        EXPECT_EQ(t.FilterRow(row.get()), c.shown) << c.shift << " " << c.filter;
    }
}

TEST_F(Filter, HoldingsByIssueOrBySecurity)
{
    Use(TableCode::HOLDING);
    t.FilterNonZero = 0;
    auto bySecurity = std::make_unique<CLHolding>();
    auto byIssue = std::make_unique<CLHolding>();
    // The issue code is the only difference between the two rows.
    byIssue->ISSUECODE = QStringLiteral("RU000A");
    EXPECT_TRUE(t.FilterRow(bySecurity.get()) && t.FilterRow(byIssue.get())) << "no ISSUES: both";
    // From here Extended chooses the kind: 0 shows holdings without an issue code, 1 those with
    // one, so a row appears in just one of the two views.
    session.issuesInUse = true;
    EXPECT_TRUE(t.FilterRow(bySecurity.get()));
    EXPECT_FALSE(t.FilterRow(byIssue.get()));
    t.Extended = 1;
    EXPECT_FALSE(t.FilterRow(bySecurity.get()));
    EXPECT_TRUE(t.FilterRow(byIssue.get()));
}

TEST_F(Filter, ShowAllKeepsRemovedRowsAndOwnLevelsOut)
{
    // ShowAll lets the security pass without trades, but the state of a row is checked regardless
    // of it.
    t.ShowAll = 1;
    Use(TableCode::SECURITIES);
    auto s = Security("TQBR", "SBER", 0);
    EXPECT_TRUE(t.FilterRow(s.get()));
    for (uint8_t state : {kStateDeleted, kStateHidden}) {
        s->m_nState = state;
        EXPECT_FALSE(t.FilterRow(s.get()));
    }
    // A null row counts as not shown, even with ShowAll on.
    EXPECT_FALSE(t.FilterRow(nullptr));

    Use(TableCode::ORDERBOOK);
    auto level = std::make_unique<CLQuotation>();
    // A quantity of -1 marks a level that ShowAll does not bring back. Only the extended layout
    // shows it.
    level->QUANTITY = -1;
    EXPECT_FALSE(t.FilterRow(level.get()));
    t.Extended = 1;
    EXPECT_TRUE(t.FilterRow(level.get()));
}

} // namespace
