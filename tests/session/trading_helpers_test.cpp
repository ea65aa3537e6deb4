// The slot's trading helpers: currency securities and rates, enumeration
// constants of transaction fields, the user's own orders and their local
// withdrawal, broker references, the default trade account, and the lots a
// client can still buy or sell from money, position and holding rows.
#include "support/Replicas.h"
#include "support/SessionHarness.h"

#include "core/iface/MicexIface.h"
#include "tables/rows/AccountRows.h"
#include "tables/rows/Holding.h"
#include "tables/rows/Order.h"
#include "tables/rows/Positions.h"
#include "tables/rows/Reference.h"
#include "tables/rows/Security.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// These tests put rows, switches or interface descriptions into slot 2 and check what its trading
// helpers make of them. Currency lookups need securities that are both appended and mapped,
// enumeration lookups need the gateway descriptions loaded, and order rows need a bound replica. A
// local withdrawal also posts a message to the host's sink, so that test has to run the event
// loop. The derived fixture for available lots adds a position, a security and a holding that
// refer to one another by broker reference, board and code.
class TradingHelpers : public ::testing::Test {
protected:
    // Board and code are set before the row is appended and mapped. Prices can be filled in
    // afterwards through the returned pointer, since the helpers read them from the row at each
    // call.
    CLSecurity* AddSecurity(CSecuritiesList& list, const QString& board, const QString& code)
    {
        auto* row = new CLSecurity();
        row->SECBOARD = board;
        row->SECCODE = code;
        list.AddTail(row);
        list.MapRow(row);
        return row;
    }

    CSessionEnvironment m_env;
    CRequestSocket& m_s = m_env.Slot(2);
};

TEST_F(TradingHelpers, CurrencyRatesComeFromTheQuotingSecurity)
{
    // The code is padded to twelve characters, the length of USD000UTSTOM below.
    CLSecurity* gbp = AddSecurity(m_s.m_CROSSRATES, QStringLiteral("CETS"), QStringLiteral("GBPRUB_TOM  "));
    // Prices are integers scaled by DECIMALS: 7512 with two decimals is 75.12.
    gbp->PREVPRICE = 7512;
    gbp->DECIMALS = 2;
    EXPECT_EQ(m_s.GetCurrencySecurity(QStringLiteral("GBP")), gbp) << "the two trailing blanks belong to the code";
    EXPECT_DOUBLE_EQ(m_s.GetCurrencyRate(QStringLiteral("GBP")), 75.12) << "PREVPRICE stands in for a LAST of 0";
    gbp->LAST = 8000;
    // LAST is now set and takes over from PREVPRICE: 8000 is 80.00, and divided by a face value of
    // 2 it gives 40.
    gbp->FACEVALUE = 2.0;
    EXPECT_DOUBLE_EQ(m_s.GetCurrencyRate(QStringLiteral("GBPX")), 40.0) << "three letters; divided by the face value";
    EXPECT_EQ(m_s.GetCurrencyName(QStringLiteral("GBP")), QStringLiteral("GBP"));

    // CHF has no security here and still gets 1.0, so a rate of 1 does not prove the currency is
    // the rouble. GetCurrencyName tells them apart: it returns an empty string for CHF.
    for (const char* rouble : {"", "RUB", "SUR", "SURx", "CHF"})
        EXPECT_DOUBLE_EQ(m_s.GetCurrencyRate(QString::fromLatin1(rouble)), 1.0) << rouble;
    EXPECT_EQ(m_s.GetCurrencyName(QStringLiteral("SUR_ANY")), QStringLiteral("RUB"));
    EXPECT_EQ(m_s.GetCurrencyName(QStringLiteral("RUB")), QStringLiteral("RUB"));
    EXPECT_EQ(m_s.GetCurrencyName(QStringLiteral("CHF")), QString());

    // The currency market quotes its pairs in SECURITIES.
    CLSecurity* usd = AddSecurity(m_s.m_SECURITIES, QStringLiteral("CETS"), QStringLiteral("USD000UTSTOM"));
    EXPECT_EQ(m_s.GetCurrencySecurity(QStringLiteral("USD")), nullptr);
    // The server name decides which one list is searched. After the switch USD is found in
    // SECURITIES, while GBP, still present in CROSSRATES, no longer is.
    m_s.m_strServerName = QStringLiteral("MICEX_CUR");
    EXPECT_EQ(m_s.GetCurrencySecurity(QStringLiteral("USD")), usd);
    EXPECT_EQ(m_s.GetCurrencySecurity(QStringLiteral("GBP")), nullptr);
}

TEST_F(TradingHelpers, EnumerationConstantsOfTransactionFields)
{
    LoadGatewayIface(gateway::Iface::Broker, m_s.m_brokerIface);
    LoadGatewayIface(gateway::Iface::Exchange, m_s.m_exchangeIface);
    const CMicexMessages& transactions = m_s.m_brokerIface.GetTransactions();
    const CMicexField* field = nullptr;
    QString transaction;
    // Looks for the first input field whose enumeration has at least two constants, because the
    // checks below use the one at index 1. Testing field in both conditions ends both loops at the
    // first hit.
    for (qsizetype i = 0; i < transactions.GetCount() && !field; ++i)
        for (qsizetype j = 0; j < transactions.GetAt(i)->GetInFields().GetCount() && !field; ++j)
            if (const CMicexField* f = transactions.GetAt(i)->GetInFields().GetAt(j); f->m_pEnumType
                && f->m_pEnumType->m_constants.size() > 1) {
                field = f;
                transaction = transactions.GetAt(i)->m_strName;
            }
    ASSERT_NE(field, nullptr) << "the gateway's description has an enumerated input field";
    const CMicexEnumType* type = field->m_pEnumType;
    EXPECT_EQ(m_s.FindClientFieldEnum(transaction, field->m_strName), type);
    EXPECT_EQ(m_s.FindClientFieldEnum(transaction, field->m_strName.toLower()), nullptr) << "names compare exactly";
    // Index 1 is a more telling result than 0, which a default value could also produce; an
    // unknown code gives -1.
    const QString second = type->GetValueCode(1);
    EXPECT_EQ(m_s.GetEnumValueIndex(transaction, field->m_strName, second), 1);
    EXPECT_EQ(m_s.GetEnumValueIndex(transaction, field->m_strName, QStringLiteral("\x01")), -1);
    EXPECT_EQ(m_s.FormatEnumValue(type->m_strName, second), type->GetValueText(second));
    EXPECT_EQ(m_s.FormatEnumValue(type->m_strName.toLower(), second), QString());
    // The same transaction and field may have no enumeration on this side, so the checks run only
    // when one is found. FormatMteFieldValue goes from index to code, the reverse of
    // GetEnumValueIndex, and an index out of range gives an empty string.
    if (m_s.FindMteFieldEnum(transaction, field->m_strName)) {
        EXPECT_EQ(m_s.FormatMteFieldValue(transaction, field->m_strName, 1),
                  m_s.FindMteFieldEnum(transaction, field->m_strName)->GetValueCode(1));
        EXPECT_EQ(m_s.FormatMteFieldValue(transaction, field->m_strName, 999), QString());
    }
}

TEST_F(TradingHelpers, OwnOrdersAreFoundAndWithdrawnLocally)
{
    CMicexIface exchange, broker;
    LoadGatewayIface(gateway::Iface::Exchange, exchange);
    LoadGatewayIface(gateway::Iface::Broker, broker);
    CLOrder stop;
    stop.OrderClass = QStringLiteral("S");
    stop.ORDERNO = 5;
    // The replica has not been bound yet, so both calls must cope with that and report that
    // nothing was found.
    EXPECT_EQ(m_s.RemoveOwnOrder(&stop), 0) << "an unbound replica";
    EXPECT_EQ(m_s.FindOwnOrder(&stop), nullptr);
    EXPECT_EQ(stop.m_nKind, 107) << "the record becomes a stop order even when nothing is found";

    // Binding has to come before AddOrderRow, which is expected to return a row.
    ASSERT_TRUE(BindReplica(m_s.m_ORDERS, exchange, QStringLiteral("ORDERS")));
    CLOrder order;
    order.OrderClass = QStringLiteral("N");
    // Larger than 32 bits can hold, so the lookup must carry the order number in full.
    order.ORDERNO = 6000000001LL;
    order.STATUS = QStringLiteral("A");
    // Set beforehand so that the withdrawal can be seen to clear this bit.
    order.m_nState = 0x20;
    CItem* row = m_s.m_ORDERS.AddOrderRow(order);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(m_s.FindOwnOrder(&order), row);

    EXPECT_EQ(m_s.RemoveOwnOrder(&order), 1);
    // The checks read the replica's row, not the local record that was passed in as the key.
    auto* own = static_cast<CLOrder*>(row);
    EXPECT_EQ(own->STATUS, QStringLiteral("W"));
    EXPECT_EQ(own->m_nState & 0x20, 0);
    // The notice arrives through the event loop, so its count can only be checked after pumping.
    ASSERT_TRUE(PumpUntil([&] { return m_env.m_host.m_sink.Count(WM_SLOT_OWNORDERS) == 1; }));
    // Already withdrawn: looked up, nothing posted.
    EXPECT_EQ(m_s.RemoveOwnOrder(&order), 1);
    // Gives an unwanted second notice the chance to arrive before the count is checked again.
    PumpEvents();
    EXPECT_EQ(m_env.m_host.m_sink.Count(WM_SLOT_OWNORDERS), 1);

    CLOrder deal;
    deal.OrderClass = QStringLiteral("A");
    EXPECT_EQ(m_s.RemoveOwnOrder(&deal), 0);
    EXPECT_EQ(m_s.RemoveOwnOrder(nullptr), 0);
    // The row stays in the replica; the state bit alone takes it out of the lookup.
    row->m_nState |= kStateHidden;
    EXPECT_EQ(m_s.FindOwnOrder(&order), nullptr) << "a hidden row is no own order";
}

TEST_F(TradingHelpers, BrokerReferencesAndTheDefaultTradeAccount)
{
    m_s.m_strBrokerRef = QStringLiteral("ABC/01");
    m_s.m_bRight15 = 1;
    // The restriction holds only while m_bRight15 and m_bDisableSubtrading are both set. Then
    // ABC/01 admits ABC/02 and refuses ABD; with either one cleared, ABD passes too.
    m_s.m_bDisableSubtrading = 1;
    EXPECT_EQ(m_s.IsBrokerRefAllowed(QStringLiteral("ABC/02")), 1);
    EXPECT_EQ(m_s.IsBrokerRefAllowed(QStringLiteral("ABD")), 0);
    m_s.m_bDisableSubtrading = 0;
    EXPECT_EQ(m_s.IsBrokerRefAllowed(QStringLiteral("ABD")), 1);
    m_s.m_bDisableSubtrading = 1;
    m_s.m_bRight15 = 0;
    EXPECT_EQ(m_s.IsBrokerRefAllowed(QStringLiteral("ABD")), 1);

    // Replaces the whole account list, keeping the given order, which matters because the choice
    // depends on row position.
    auto accounts = [&](std::initializer_list<std::pair<const char*, const char*>> rows) {
        m_s.m_TRDACC.RemoveAllRows();
        for (const auto& [id, type] : rows) {
            auto* row = new CLAccount();
            row->TRDACCID = QString::fromLatin1(id);
            row->TYPE = QString::fromLatin1(type);
            m_s.m_TRDACC.AddTail(row);
        }
    };
    accounts({{"A1", "A"}, {"C1", "C"}, {"C2", "C"}});
    m_s.SetDefaultTradeAccount();
    EXPECT_EQ(m_s.m_strDefTrdAccID, QStringLiteral("C1")) << "the first client account";
    // No row of type C this time, and the default is still C1 from the step before. It gives way
    // to B1.
    accounts({{"A1", "A"}, {"B1", "B"}});
    m_s.SetDefaultTradeAccount();
    EXPECT_EQ(m_s.m_strDefTrdAccID, QStringLiteral("B1")) << "with a broker reference the candidate replaces it: the last row";
    // With this right set the default stays B1, although the list now holds only C9: the stored
    // value is not checked against the accounts.
    m_s.m_bRight2 = 1;
    accounts({{"C9", "C"}});
    m_s.SetDefaultTradeAccount();
    EXPECT_EQ(m_s.m_strDefTrdAccID, QStringLiteral("B1")) << "kept while it is set";
}

// The common starting point is one lot costing 250.00: LAST 2500 with two decimals is 25.00, times
// a lot size of 10, over a divider of 1. The holding belongs to no replica; the helpers reach the
// security through its board and code.
class AvailableLots : public TradingHelpers {
protected:
    // The last test calls this again after emptying the lists, so it must build fresh rows each
    // time. It does not reset the margin switches or the quantities in m_holding.
    void SetUp() override
    {
        m_s.m_strBrokerRef = QStringLiteral("C01");
        m_position = new CLPositions();
        m_position->BROKERREF = QStringLiteral("C01");
        m_s.m_POSITIONS.AddTail(m_position);
        m_security = AddSecurity(m_s.m_SECURITIES, QStringLiteral("TQBR"), QStringLiteral("SBER"));
        m_security->LAST = 2500;
        m_security->DECIMALS = 2;
        m_security->LOTSIZE = 10;
        m_security->LOTDIVIDER = 1;
        m_holding.SECBOARD = QStringLiteral("TQBR");
        m_holding.SECCODE = QStringLiteral("SBER");
    }
    CLPositions* m_position = nullptr;
    CLSecurity* m_security = nullptr;
    CLHolding m_holding;
};

TEST_F(AvailableLots, PlainAccountsBuyWithPlannedMoneyAndSellWhatTheyHold)
{
    // Money is in hundredths: 10,000.00 over 250.00 a lot gives 40.
    m_position->PLANNEDPOS = 1000000;   // 10,000.00
    EXPECT_EQ(m_s.GetBuysAvailable(&m_holding), 40) << "lot cost 250";
    m_holding.CURRENTPOS = 30;
    // Lots already planned for sale are taken off what is held: 30 - 4 = 26.
    m_holding.PLANNEDPOSSELL = 4;
    EXPECT_EQ(m_s.GetSellsAvailable(&m_holding), 26);

    // A bond's price is a percentage of its face value plus the coupon.
    m_security->TYPE = QStringLiteral("B");
    m_security->FaceValueScaled = 100000;   // 1000.00
    m_security->LAST = 10150;               // 101.50
    m_security->ACCRUEDINT = 1234;          // 12.34
    m_security->LOTSIZE = 1;
    // One bond costs 1000.00 * 101.50% + 12.34 = 1027.34. The extra 0.50 buys nothing, as the
    // count is rounded down to whole lots.
    m_position->PLANNEDPOS = 102734 * 3 + 50;   // three lots of 1027.34 and a little
    EXPECT_EQ(m_s.GetBuysAvailable(&m_holding), 3);
}

TEST_F(AvailableLots, MarginAccountsSellUpToTheShortingLimit)
{
    m_s.m_bUseMarginLevel = 1;
    m_security->MARGINSTATUS = QStringLiteral("A");
    m_security->SHORTINGLIMIT = 20;
    m_position->FREEFORSHORTING = 50 * 25000;   // enough for 50 lots of 250.00
    // The 30 lots held plus the shorting limit of 20 make 50, which the free money also just
    // covers.
    m_holding.CURRENTPOS = 30;
    EXPECT_EQ(m_s.GetSellsAvailable(&m_holding), 50);
    // A short position adds nothing to sell, but it is not taken off the limit either: the result
    // is 20, not 15.
    m_holding.CURRENTPOS = -5;
    EXPECT_EQ(m_s.GetSellsAvailable(&m_holding), 20);
    m_security->DISABLESHORTING = 1;
    m_holding.CURRENTPOS = 30;
    EXPECT_EQ(m_s.GetSellsAvailable(&m_holding), 30) << "no shorting: what is held";

    // Money for 10 lots, plus the 5 needed to close the short position, gives the 15 expected
    // below.
    m_position->FREEFORMARGIN = 10 * 25000;
    m_security->DISABLESHORTING = 0;
    m_holding.CURRENTPOS = -5;
    EXPECT_EQ(m_s.GetBuysAvailable(&m_holding), 15) << "the short position is bought back on top";
    m_security->MARGINSTATUS = QStringLiteral("B");
    // With status B the money comes from FREEFORNONMARGIN, and the 5 short lots, still in the
    // holding, are no longer added: 4, not 9.
    m_position->FREEFORNONMARGIN = 4 * 25000;
    EXPECT_EQ(m_s.GetBuysAvailable(&m_holding), 4) << "not marginable under this switch";
}

TEST_F(AvailableLots, EitherHelperIsNotApplicableWithoutItsInputs)
{
    m_position->PLANNEDPOS = 1000000;
    // Shows that the untouched setup works, so a -1 below can be put down to the one thing each
    // case spoils.
    ASSERT_EQ(m_s.GetBuysAvailable(&m_holding), 40);
    auto* self = this;
    // The lambdas go through self and read m_security when they run. A copy of the pointer taken
    // here would be stale once the loop rebuilds the rows.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"both margin switches", [self] { self->m_s.m_bMarginTrading = 1; self->m_s.m_bUseMarginLevel = 1; }},
        {"no last price", [self] { self->m_security->LAST = 0; }},
        {"no lot size", [self] { self->m_security->LOTSIZE = 0; }},
        {"no lot divider", [self] { self->m_security->LOTDIVIDER = -1; }},
        {"no position row", [self] { self->m_s.m_strBrokerRef = QStringLiteral("C77"); }},
        {"no security", [self] { self->m_holding.SECCODE = QStringLiteral("NONE"); }},
    };
    for (const auto& [what, spoil] : cases) {
        // SetUp leaves these switches alone, so the first case would otherwise spoil all the later
        // ones.
        m_s.m_bMarginTrading = m_s.m_bUseMarginLevel = 0;
        // Without clearing, the old position and security would stay in the lists beside the new
        // ones. From here until SetUp returns, m_position and m_security must not be used.
        m_s.m_POSITIONS.RemoveAllRows();
        m_s.m_SECURITIES.RemoveAllRows();
        SetUp();
        m_position->PLANNEDPOS = 1000000;
        // Has to follow SetUp, which would otherwise undo the change, for instance by restoring
        // the broker reference or SECCODE.
        spoil();
        EXPECT_EQ(m_s.GetBuysAvailable(&m_holding), -1) << what;
        EXPECT_EQ(m_s.GetSellsAvailable(&m_holding), -1) << what;
    }
    EXPECT_EQ(m_s.GetBuysAvailable(nullptr), -1);
}

} // namespace
