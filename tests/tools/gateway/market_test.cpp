// The gateway's market: orders, stop orders, deals, messages and updates with
// their effects on every table they touch, the refusals a real exchange would
// give, and replay of a scenario.
#include "core/iface/MicexIface.h"
#include "tools/gateway/Market.h"
#include "tools/testkit/TransactionText.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using gateway::CMarket;
using gateway::TransactionOutcome;
using Row = QMap<QString, QString>;

// The test framework builds a fresh fixture per test, so orders entered in one test leave no trace
// in the next. Both interfaces are loaded from descriptions the market itself hands out, which
// keeps the parameter texts built here in step with the layouts the market reads.
class MarketFixture : public ::testing::Test {
protected:
    MarketFixture()
    {
        // Load takes a begin and an end pointer, so both must come from one named array. Calling
        // MteDescription() separately for each would give pointers into two different arrays.
        const QByteArray mte = m_market.MteDescription();
        m_exchange.Load(mte.constData(), mte.constData() + mte.size());
        const QByteArray cli = m_market.CliDescription();
        m_broker.Load(cli.constData(), cli.constData() + cli.size());
        // This is a copy, so a test may change the money or the client id of m_user and hand it to
        // Execute without touching the default users.
        m_user = gateway::DefaultUsers().first();
    }

    // Lays the named values out as the fixed text that this interface's transaction expects. The
    // null check is an EXPECT because an ASSERT cannot stand in a function that returns a value;
    // an unknown name is therefore reported, but the call goes on.
    static QString Params(const CMicexIface& iface, const QString& name, const std::map<QString, QString>& values)
    {
        EXPECT_NE(iface.FindTransaction(name), nullptr) << name.toStdString();
        return testkit::TransactionParams(iface, name, values);
    }

    // Enters an order through the exchange layout. A price of 0 turns it into a market order
    // (MKTLIMIT "M"), any other price into a limited one ("L"). Prices are whole numbers in the
    // security's smallest decimal, so 10000 means 100.00 at two decimals. The outcome is returned
    // unchecked, and the calling test decides what to expect of it.
    TransactionOutcome Order(const QString& side, const QString& code, int64_t price, int64_t quantity,
                             const QString& immCancel = QStringLiteral(" "), const QString& board = QStringLiteral("TQBR"))
    {
        return m_market.Execute(QStringLiteral("ORDER"),
                                Params(m_exchange, QStringLiteral("ORDER"),
                                       {{"ACCOUNT", m_user.account}, {"BUYSELL", side}, {"MKTLIMIT", price ? "L" : "M"},
                                        {"IMMCANCEL", immCancel}, {"SECBOARD", board}, {"SECCODE", code},
                                        {"PRICE", QString::number(price)}, {"QUANTITY", QString::number(quantity)}}),
                                m_user);
    }

    // The row of a table whose field has that value (an empty row when none).
    Row Find(const QString& table, const char* field, const QString& value) const
    {
        // The rows are asked for under the current client id of m_user. A test that changes the id
        // sees the tables of the new client from then on, not those of the old one.
        for (const Row& r : m_market.Rows(table, m_user.clientId))
            if (r.value(QLatin1String(field)) == value)
                return r;
        // Reading a field of the empty row gives an empty string, and toLongLong() makes 0 of
        // that. A missing row therefore looks like a zero amount to Money() and Holding(), not
        // like an error.
        return {};
    }
    // Keeps the rows in the order the table gives them; the update test relies on this to see
    // which block comes first.
    QList<Row> All(const QString& table, const char* field, const QString& value) const
    {
        QList<Row> out;
        for (const Row& r : m_market.Rows(table, m_user.clientId))
            if (r.value(QLatin1String(field)) == value)
                out.append(r);
        return out;
    }
    // Looks for the code on the TQBR board, the one Order() uses by default. Matching the code
    // alone could pick up the row of another board.
    Row Security(const QString& code) const
    {
        for (const Row& r : m_market.Rows(QStringLiteral("SECURITIES")))
            if (r.value(QStringLiteral("SECBOARD")) == QLatin1String("TQBR") && r.value(QStringLiteral("SECCODE")) == code)
                return r;
        return {};
    }
    // The user's money in kopecks, read afresh from the table on each call, so a value taken
    // before an order can be compared with one taken after it.
    int64_t Money() const { return Find(QStringLiteral("POSITIONS"), "TAG", QStringLiteral("EQTV")).value(QStringLiteral("CURRENTPOS")).toLongLong(); }
    // Counted in pieces, not lots. The field is spelled CURENTPOS in this table, unlike CURRENTPOS
    // in POSITIONS; a name that is not in the row would quietly read as 0.
    int64_t Holding(const QString& code) const { return Find(QStringLiteral("FIRM_HOLDING_TOTAL"), "SECCODE", code).value(QStringLiteral("CURENTPOS")).toLongLong(); }

    CMarket m_market{gateway::Scenario()};
    CMicexIface m_exchange;
    CMicexIface m_broker;
    gateway::User m_user;
};

TEST_F(MarketFixture, ALimitBuyCrossingTheBestOfferTradesConsistentlyEverywhere)
{
    // The state before the order is read first, and the checks below compare differences. They
    // hold whatever money, pieces and trades the scenario starts with.
    const Row before = Security(QStringLiteral("BRVK"));
    const int64_t offer = before.value(QStringLiteral("OFFER")).toLongLong();
    // Without an offer the price would be 0, and Order() would then send a market order instead of
    // the limited one this test is about.
    ASSERT_GT(offer, 0);
    const int64_t money = Money();
    const int64_t pieces = Holding(QStringLiteral("BRVK"));
    const int64_t allTrades = m_market.Rows(QStringLiteral("ALL_TRADES")).size();

    const TransactionOutcome out = Order(QStringLiteral("B"), QStringLiteral("BRVK"), offer, 1);
    // A positive result is the number of the new order. The lookups below depend on it, so the
    // test stops here when the order was refused.
    ASSERT_GT(out.result, 0) << out.message.toStdString();
    EXPECT_EQ(out.numbers, QString::number(out.result));
    EXPECT_EQ(out.iface, QStringLiteral("exchange"));

    const Row order = Find(QStringLiteral("ORDERS"), "ORDERNO", QString::number(out.result));
    // "M" together with a balance of 0 means the order was filled completely.
    EXPECT_EQ(order.value(QStringLiteral("STATUS")), QStringLiteral("M"));
    EXPECT_EQ(order.value(QStringLiteral("BALANCE")), QStringLiteral("0"));
    const QList<Row> trades = All(QStringLiteral("TRADES"), "ORDERNO", QString::number(out.result));
    // Exactly one trade is expected for one lot at the best offer. Stopping here also keeps
    // first() from being called on an empty list.
    ASSERT_EQ(trades.size(), 1);
    const Row& trade = trades.first();
    EXPECT_EQ(trade.value(QStringLiteral("PRICE")).toLongLong(), offer);
    EXPECT_EQ(trade.value(QStringLiteral("QUANTITY")), QStringLiteral("1"));
    EXPECT_EQ(trade.value(QStringLiteral("BUYSELL")), QStringLiteral("B"));
    // The same TRADENO links the user's own trade to its row among the trades of the whole market.
    const Row market = Find(QStringLiteral("ALL_TRADES"), "TRADENO", trade.value(QStringLiteral("TRADENO")));
    EXPECT_EQ(market.value(QStringLiteral("PRICE")).toLongLong(), offer) << "the own trade is one of all trades";
    EXPECT_EQ(m_market.Rows(QStringLiteral("ALL_TRADES")).size(), allTrades + 1);
    EXPECT_EQ(Security(QStringLiteral("BRVK")).value(QStringLiteral("LAST")).toLongLong(), offer);

    // One lot of 10 shares at two decimals: money in kopecks is price x 10;
    // the commission is 0.05 % of it.
    const int64_t value = offer * 10;
    // With an offer of 10000 (100.00), the value is 100000 kopecks and the commission 100000 * 5 /
    // 10000 = 50, so the money falls by 100050. The division is in whole numbers and drops any
    // fraction of a kopeck; the expectation must be computed the same way as the commission on the
    // trade.
    EXPECT_EQ(Money(), money - value - value * 5 / 10000);
    // One lot was ordered, but the holding grows by the 10 pieces in it.
    EXPECT_EQ(Holding(QStringLiteral("BRVK")), pieces + 10);
    EXPECT_EQ(trade.value(QStringLiteral("COMMISSION")).toLongLong(), value * 5 / 10000);
    EXPECT_FALSE(All(QStringLiteral("REPORTS"), "SECCODE", QStringLiteral("BRVK")).isEmpty());
}

TEST_F(MarketFixture, MarketAndImmediateOrdersNeverRest)
{
    struct Case {
        const char* what;
        const char* immCancel;
        int64_t quantity;
        const char* status;   // of the order after it was entered
        bool traded;
    };
    // An order that finds too little in the book ends as "W" in two ways: fill or kill trades
    // nothing, while cancelling the balance trades what there is and withdraws the rest. The
    // status alone cannot tell these apart, which is why each case also says whether trades are
    // expected.
    const Case cases[] = {
        {"market, cancel the balance", "W", 1, "M", true},
        {"market, put in queue: still never rests", " ", 1, "M", true},
        {"market, fill or kill, more than the book holds", "N", 10000000, "W", false},
        {"market, more than the book holds: the balance goes", "W", 5000, "W", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_user.money = 1000000000000;   // enough for any of them
        // The distance of c from the start of the array is its index, so the cases run as clients
        // 50 to 53. Find() and All() use the same id and so look at the tables of the client that
        // has just entered the order. The market itself is shared by the cases.
        m_user.clientId = 50 + int(&c - cases);
        const TransactionOutcome out = Order(QStringLiteral("B"), QStringLiteral("KRLN"), 0, c.quantity, QLatin1String(c.immCancel));
        // The order that is killed without a trade gets a number too: it was accepted and then
        // withdrawn, which is different from being refused.
        ASSERT_GT(out.result, 0) << out.message.toStdString();
        const Row order = Find(QStringLiteral("ORDERS"), "ORDERNO", QString::number(out.result));
        EXPECT_EQ(order.value(QStringLiteral("STATUS")), QLatin1String(c.status));
        EXPECT_EQ(order.value(QStringLiteral("MKTLIMIT")), QStringLiteral("M"));
        EXPECT_EQ(All(QStringLiteral("TRADES"), "ORDERNO", QString::number(out.result)).isEmpty(), !c.traded);
    }
    // A limited order with the same kinds: only "put in queue" rests.
    const int64_t bid = Security(QStringLiteral("KRLN")).value(QStringLiteral("BID")).toLongLong();
    // Takes back the changed money and client id, so the limited orders below are entered by the
    // ordinary user.
    m_user = gateway::DefaultUsers().first();
    // A buy 100 units below the best bid cannot meet an offer, so whether it stays in the book
    // depends on its IMMCANCEL kind alone: a blank leaves it active ("O"), "W" withdraws it at
    // once.
    const TransactionOutcome queued = Order(QStringLiteral("B"), QStringLiteral("KRLN"), bid - 100, 1, QStringLiteral(" "));
    EXPECT_EQ(Find(QStringLiteral("ORDERS"), "ORDERNO", QString::number(queued.result)).value(QStringLiteral("STATUS")), QStringLiteral("O"));
    const TransactionOutcome cancelled = Order(QStringLiteral("B"), QStringLiteral("KRLN"), bid - 100, 1, QStringLiteral("W"));
    EXPECT_EQ(Find(QStringLiteral("ORDERS"), "ORDERNO", QString::number(cancelled.result)).value(QStringLiteral("STATUS")), QStringLiteral("W"));
}

TEST_F(MarketFixture, WithdrawalsByNumberInEitherLayoutAndByFilter)
{
    const int64_t bid = Security(QStringLiteral("OKNA")).value(QStringLiteral("BID")).toLongLong();
    // Enters a buy or sell of one lot and returns its number. The prices passed in lie below the
    // best bid, so these buys stay active until they are withdrawn.
    auto rest = [&](const char* side, const char* code, int64_t price) {
        const TransactionOutcome out = Order(QLatin1String(side), QLatin1String(code), price, 1);
        EXPECT_GT(out.result, 0) << out.message.toStdString();
        return out.result;
    };
    const int64_t a = rest("B", "OKNA", bid - 50);
    const int64_t b = rest("B", "OKNA", bid - 60);
    const int64_t c = rest("B", "OKNA", bid - 70);
    const int64_t d = rest("B", "ZRNO", Security(QStringLiteral("ZRNO")).value(QStringLiteral("BID")).toLongLong() - 50);
    // ORDERBUY is read while the four buys are still active; the withdrawals below would change
    // what it shows.
    const int64_t money = Find(QStringLiteral("POSITIONS"), "TAG", QStringLiteral("EQTV")).value(QStringLiteral("ORDERBUY")).toLongLong();
    EXPECT_GT(money, 0) << "active buys hold money back";

    // The same transaction is sent once in the exchange layout and once in the broker layout.
    // Execute gets only the name, the text and the user, so it has to tell the layout from the
    // text, and out.iface shows which one it recognised.
    for (const auto& [iface, no] : {std::pair{&m_exchange, a}, std::pair{&m_broker, b}}) {
        const QString params = Params(*iface, QStringLiteral("WD_ORDER_BY_NUMBER"), {{"ORDERNO", QString::number(no)}});
        const TransactionOutcome out = m_market.Execute(QStringLiteral("WD_ORDER_BY_NUMBER"), params, m_user);
        // A withdrawal reports success as 0, because it creates no order whose number could be
        // returned.
        EXPECT_EQ(out.result, 0) << out.message.toStdString();
        EXPECT_EQ(out.iface, iface == &m_exchange ? QStringLiteral("exchange") : QStringLiteral("broker"));
        EXPECT_EQ(Find(QStringLiteral("ORDERS"), "ORDERNO", QString::number(no)).value(QStringLiteral("STATUS")), QStringLiteral("W"));
        // Sending the identical text again must be refused, since the order is no longer active.
        EXPECT_EQ(m_market.Execute(QStringLiteral("WD_ORDER_BY_NUMBER"), params, m_user).result, -18) << "withdrawn once only";
    }
    // By now a and b are withdrawn, so c is the one left of the three OKNA buys entered above. The
    // ZRNO order d is a buy as well; the security code is what keeps it out of the filter.
    const TransactionOutcome filtered = m_market.Execute(
        QStringLiteral("WD_ORDERS"), Params(m_exchange, QStringLiteral("WD_ORDERS"), {{"BUYSELL", "B"}, {"SECCODE", "OKNA"}}), m_user);
    EXPECT_EQ(filtered.result, 0);
    EXPECT_EQ(Find(QStringLiteral("ORDERS"), "ORDERNO", QString::number(c)).value(QStringLiteral("STATUS")), QStringLiteral("W"));
    EXPECT_EQ(Find(QStringLiteral("ORDERS"), "ORDERNO", QString::number(d)).value(QStringLiteral("STATUS")), QStringLiteral("O"))
        << "the filter names OKNA only";
}

TEST_F(MarketFixture, StopOrdersRestActivateOnACrossAndCanBeWithdrawnOrActivated)
{
    // Places a stop that buys one lot at the market once the alert price is reached. MKTLIMIT "M"
    // goes with a PRICE of 0, so the alert price is the single price that matters here.
    auto stop = [&](int64_t alert, const char* type) {
        const TransactionOutcome out = m_market.Execute(
            QStringLiteral("STOPORDER"),
            Params(m_broker, QStringLiteral("STOPORDER"),
                   {{"ACCOUNT", m_user.account}, {"BUYSELL", "B"}, {"MKTLIMIT", "M"}, {"IMMCANCEL", "W"}, {"SECBOARD", "TQBR"},
                    {"SECCODE", "TLMR"}, {"PRICE", "0"}, {"QUANTITY", "1"}, {"ALERTPRICE", QString::number(alert)},
                    {"STOPTYPE", QLatin1String(type)}}),
            m_user);
        EXPECT_GT(out.result, 0) << out.message.toStdString();
        EXPECT_EQ(out.iface, QStringLiteral("broker"));
        return out.result;
    };
    // Reads the table again on each call, so the loop below notices when the stop fires.
    auto status = [&](int64_t no) { return Find(QStringLiteral("STOPORDERS"), "ORDERNO", QString::number(no)).value(QStringLiteral("STATUS")); };
    const int64_t last = Security(QStringLiteral("TLMR")).value(QStringLiteral("LAST")).toLongLong();
    // The three alerts are spread so that buying pressure reaches the first and leaves the others
    // resting. With a last price of 5000 they would stand at 5003, 15000 and 20000.
    const int64_t crossing = stop(last + 3, "L");   // three price steps up
    const int64_t far = stop(last * 3, "L");
    const int64_t other = stop(last * 4, " ");
    EXPECT_EQ(status(crossing), QStringLiteral("O"));

    // Buying at the market lifts the price through the alert price.
    for (int i = 0; i < 20 && status(crossing) == QLatin1String("O"); ++i)
        Order(QStringLiteral("B"), QStringLiteral("TLMR"), 0, 20, QStringLiteral("W"));
    // The loop gives up after 20 market orders of 20 lots, so this check is what tells a stop that
    // fired from a loop that ran out.
    EXPECT_EQ(status(crossing), QStringLiteral("M"));
    EXPECT_EQ(status(far), QStringLiteral("O"));
    // Counted after the loop, so that the market orders and whatever the first stop entered are
    // already included and the activation below must account for exactly one more row.
    const qsizetype ordersBefore = m_market.Rows(QStringLiteral("ORDERS"), m_user.clientId).size();

    const TransactionOutcome activated = m_market.Execute(
        QStringLiteral("STOPORDER_ACTIVATE"), Params(m_broker, QStringLiteral("STOPORDER_ACTIVATE"), {{"ORDERNO", QString::number(far)}}), m_user);
    EXPECT_EQ(activated.result, 0) << activated.message.toStdString();
    EXPECT_EQ(status(far), QStringLiteral("M"));
    EXPECT_EQ(m_market.Rows(QStringLiteral("ORDERS"), m_user.clientId).size(), ordersBefore + 1) << "activation enters its order";

    // The third stop is still resting, which a withdrawal needs. Repeating it is refused with -18,
    // just as for ordinary orders.
    const QString withdraw = Params(m_broker, QStringLiteral("WD_STOPORDER_BY_NUMBER"), {{"ORDERNO", QString::number(other)}});
    EXPECT_EQ(m_market.Execute(QStringLiteral("WD_STOPORDER_BY_NUMBER"), withdraw, m_user).result, 0);
    EXPECT_EQ(status(other), QStringLiteral("W"));
    EXPECT_EQ(m_market.Execute(QStringLiteral("WD_STOPORDER_BY_NUMBER"), withdraw, m_user).result, -18);
}

TEST_F(MarketFixture, APlainStopWithoutTriggerFiresAtItsLimitPriceAndOthersNeedOne)
{
    // The order window sends no trigger for a plain stop (its trigger field
    // is greyed): the limit price stands for it. A stop loss, a take profit
    // or a plain stop at the market has nothing to stand for it.
    struct Case {
        const char* what;
        const char* type;
        const char* mktLimit;
        const char* price;
        bool placed;
    };
    // Each case sends an ALERTPRICE of 0. The type and the limit price then decide: a blank type
    // with a limit price is placed, the others are refused.
    const Case cases[] = {
        {"plain stop, limited", " ", "L", "10000", true},
        {"stop loss", "L", "L", "10000", false},
        {"take profit", "P", "L", "10000", false},
        {"plain stop at the market", " ", "M", "0", false},
    };
    for (const Case& c : cases) {
        const TransactionOutcome out = m_market.Execute(
            QStringLiteral("STOPORDER"),
            Params(m_broker, QStringLiteral("STOPORDER"),
                   {{"ACCOUNT", m_user.account}, {"BUYSELL", "B"}, {"MKTLIMIT", QLatin1String(c.mktLimit)}, {"IMMCANCEL", " "},
                    {"SECBOARD", "TQBR"}, {"SECCODE", "BRVK"}, {"PRICE", QLatin1String(c.price)}, {"QUANTITY", "1"},
                    {"ALERTPRICE", "0"}, {"STOPTYPE", QLatin1String(c.type)}}),
            m_user);
        if (c.placed) {
            ASSERT_GT(out.result, 0) << c.what << ": " << out.message.toStdString();
            const Row row = Find(QStringLiteral("STOPORDERS"), "ORDERNO", QString::number(out.result));
            // The trigger was sent as 0, so it must have been filled in from the limit of 10000.
            // Two empty values from a missing row would be equal too; the STATUS check that
            // follows rules that out.
            EXPECT_EQ(row.value(QStringLiteral("ALERTPRICE")), row.value(QStringLiteral("PRICE"))) << c.what;
            EXPECT_EQ(row.value(QStringLiteral("STATUS")), QStringLiteral("O")) << c.what;
        } else {
            EXPECT_LT(out.result, 0) << c.what;
            EXPECT_EQ(out.message, QStringLiteral("A stop order needs an alert price")) << c.what;
        }
    }
}

TEST_F(MarketFixture, RefusalsSayWhyAsARealExchangeWould)
{
    struct Case {
        const char* what;
        QString name;
        std::map<QString, QString> values;
        int64_t result;
        const char* says;
    };
    // A valid order to start from. Each case below spoils it in one respect, so the refusal can be
    // put down to that.
    const std::map<QString, QString> good = {{"ACCOUNT", "L01-00000F00"}, {"BUYSELL", "B"}, {"MKTLIMIT", "L"}, {"SECBOARD", "TQBR"},
                                             {"SECCODE", "BRVK"}, {"PRICE", "10000"}, {"QUANTITY", "1"}};
    // Returns a changed copy, so one case does not leak into the next. An existing field is
    // replaced, not added a second time.
    auto with = [&](const char* field, const char* value) {
        std::map<QString, QString> v = good;
        v[QLatin1String(field)] = QLatin1String(value);
        return v;
    };
    std::map<QString, QString> sellUnheld = with("SECCODE", "AMBR");
    sellUnheld[QStringLiteral("BUYSELL")] = QStringLiteral("S");
    // At three decimals a step of 0.005 is 5 units. The price 23411 (23.411) leaves 1 over and is
    // refused, while 23410 or 23415 would fit.
    std::map<QString, QString> offStep = with("SECCODE", "VLTR");   // steps by 0.005 at three decimals
    offStep[QStringLiteral("PRICE")] = QStringLiteral("23411");
    // Refusals in the manner of the exchange carry -18 and a text. The text is compared by a
    // telling part only, so its other wording may change without breaking the test.
    const Case cases[] = {
        {"unknown security", QStringLiteral("ORDER"), with("SECCODE", "NOSUCH"), -18, "not traded"},
        {"zero quantity", QStringLiteral("ORDER"), with("QUANTITY", "0"), -18, "quantity"},
        {"quantity that is no number", QStringLiteral("ORDER"), with("QUANTITY", "####"), -18, "quantity"},
        {"no money for it", QStringLiteral("ORDER"), with("QUANTITY", "9999999"), -18, "Insufficient funds"},
        {"selling what is not held", QStringLiteral("ORDER"), sellUnheld, -18, "Insufficient securities"},
        {"price off the price step", QStringLiteral("ORDER"), offStep, -18, "price step"},
        {"side that is neither", QStringLiteral("ORDER"), with("BUYSELL", "X"), -18, "Side"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TransactionOutcome out = m_market.Execute(c.name, Params(m_exchange, c.name, c.values), m_user);
        EXPECT_EQ(out.result, c.result) << out.message.toStdString();
        EXPECT_TRUE(out.message.contains(QLatin1String(c.says))) << out.message.toStdString();
    }
    // "short" has fewer characters than any ORDER layout needs, so neither interface can be
    // recognised and iface stays empty. Results below -89 mark failures of the gateway itself, as
    // opposed to the -18 of an order that was understood and turned down.
    const TransactionOutcome shortText = m_market.Execute(QStringLiteral("ORDER"), QStringLiteral("short"), m_user);
    EXPECT_LT(shortText.result, -89) << "shown to the user as the gateway's own text";
    EXPECT_TRUE(shortText.message.contains(QLatin1String("characters")));
    EXPECT_TRUE(shortText.iface.isEmpty());
    const TransactionOutcome unknown = m_market.Execute(QStringLiteral("NO_SUCH"), QString(), m_user);
    EXPECT_LT(unknown.result, -89);
}

TEST_F(MarketFixture, MessagesDealsPlayersAndInstruments)
{
    const TransactionOutcome sent = m_market.Execute(
        QStringLiteral("MESSAGE_SEND"),
        Params(m_broker, QStringLiteral("MESSAGE_SEND"), {{"URGENCY", "N"}, {"USERIDTO", "2"}, {"MESSAGE", "Lunch at noon?"}}), m_user);
    EXPECT_EQ(sent.result, 0) << sent.message.toStdString();
    // Sending returns 0 and not a number, so the message is found again by its text.
    const Row message = Find(QStringLiteral("BCMESSAGES"), "MSGTEXT", QStringLiteral("Lunch at noon?"));
    EXPECT_EQ(message.value(QStringLiteral("FROMUSER")), QStringLiteral("demo"));
    // The receiver is sent as USERIDTO and comes back in the table as CLIENTIDTO.
    EXPECT_EQ(message.value(QStringLiteral("CLIENTIDTO")), QStringLiteral("2"));

    // A deal another firm offers is accepted by the deal that answers it.
    Row offer;
    // Looks for an active offer to sell. The loop runs to the end, so the last matching row is the
    // one answered.
    for (const Row& r : m_market.Rows(QStringLiteral("NEGDEALS")))
        if (r.value(QStringLiteral("BUYSELL")) == QLatin1String("S") && r.value(QStringLiteral("STATUS")) == QLatin1String("O"))
            offer = r;
    // An empty row would fill the answering deal with blank fields, and the failure would then
    // show up far from its cause.
    ASSERT_FALSE(offer.isEmpty());
    // The answer mirrors the offer: the opposite side with the same board, security, price,
    // quantity and MATCHREF, and the offering firm's FIRMID as the counterparty.
    const TransactionOutcome deal = m_market.Execute(
        QStringLiteral("NEGDEAL"),
        Params(m_exchange, QStringLiteral("NEGDEAL"),
               {{"ACCOUNT", m_user.account}, {"BUYSELL", "B"}, {"SECBOARD", offer.value(QStringLiteral("SECBOARD"))},
                {"SECCODE", offer.value(QStringLiteral("SECCODE"))}, {"PRICE", offer.value(QStringLiteral("PRICE"))},
                {"QUANTITY", offer.value(QStringLiteral("QUANTITY"))}, {"MATCHREF", offer.value(QStringLiteral("MATCHREF"))},
                {"CPFIRMID", offer.value(QStringLiteral("FIRMID"))}}),
        m_user);
    ASSERT_GT(deal.result, 0) << deal.message.toStdString();
    // Both sides must turn to "M", the offer that was there before and the answer under its own
    // new number.
    EXPECT_EQ(Find(QStringLiteral("NEGDEALS"), "ORDERNO", offer.value(QStringLiteral("ORDERNO"))).value(QStringLiteral("STATUS")), QStringLiteral("M"));
    EXPECT_EQ(Find(QStringLiteral("NEGDEALS"), "ORDERNO", QString::number(deal.result)).value(QStringLiteral("STATUS")), QStringLiteral("M"));
    EXPECT_FALSE(All(QStringLiteral("TRADES"), "SECBOARD", offer.value(QStringLiteral("SECBOARD"))).isEmpty());

    const QString player = Params(m_broker, QStringLiteral("REGISTER_PLAYER"), {{"LOGIN", "demo"}, {"NICKNAME", "Tidewater"}, {"CATEGORY", "1"}});
    EXPECT_EQ(m_market.Execute(QStringLiteral("REGISTER_PLAYER"), player, m_user).result, 0);
    EXPECT_FALSE(Find(QStringLiteral("RATING"), "NICKNAME", QStringLiteral("Tidewater")).isEmpty());
    // The very same text succeeded a moment ago, so the refusal comes from the nickname now being
    // registered.
    EXPECT_EQ(m_market.Execute(QStringLiteral("REGISTER_PLAYER"), player, m_user).result, -18) << "a nickname is taken once";

    // An instrument with a position stays; one without goes.
    auto instrument = [&](const char* name, const char* code) {
        return m_market.Execute(QLatin1String(name),
                                Params(m_exchange, QLatin1String(name), {{"SECBOARD", "TQBR"}, {"SECCODE", code}, {"DEPOID", m_user.depoAccount}}),
                                m_user).result;
    };
    EXPECT_EQ(instrument("INSTRUMENT_ADD", "PLSK"), 0);
    EXPECT_EQ(instrument("INSTRUMENT_DELETE", "PLSK"), 0);
    EXPECT_EQ(instrument("INSTRUMENT_DELETE", "BRVK"), -18);
}

TEST_F(MarketFixture, UpdateOffersInCheckedHexChunks)
{
    // The pattern repeats after 256 bytes, and 1000 is no multiple of 256, so the five chunks
    // differ: the first starts with byte 3, the second with 91. A chunk put in the wrong place
    // therefore shows when the whole is compared.
    QByteArray content(5000, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 + 3);
    struct Case {
        const char* what;
        // The BLOCKID whose check value must fail, or -1 for none.
        int corrupt;
        bool outOfOrder;
        bool hidden;
    };
    const Case cases[] = {{"plain", -1, false, false}, {"a corrupt chunk", 2, false, false}, {"out of order", -1, true, false},
                          {"hidden", -1, false, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gateway::UpdateOffer offer;
        // The offers pile up in the same market, so each needs its own id (U1 to U4) for the
        // lookups below to find the right rows.
        offer.updateId = QStringLiteral("U%1").arg(++n);
        offer.content = content;
        offer.chunks = 5;
        offer.corruptChunk = c.corrupt;
        offer.outOfOrder = c.outOfOrder;
        offer.hidden = c.hidden;
        m_market.OfferUpdate(offer);
        const Row info = Find(QStringLiteral("UPDATE_INFO"), "UPDATEID", offer.updateId);
        EXPECT_EQ(info.value(QStringLiteral("TOTALBLOCKS")), QStringLiteral("5"));
        EXPECT_EQ(info.value(QStringLiteral("SIZE")), QStringLiteral("5000"));
        // A hidden offer is still listed, with its blocks; ROWSTATE 16 is what sets it apart.
        EXPECT_EQ(info.value(QStringLiteral("ROWSTATE")), c.hidden ? QStringLiteral("16") : QStringLiteral("0"));
        const QList<Row> blocks = All(QStringLiteral("UPDATE_DATA"), "UPDATEID", offer.updateId);
        ASSERT_EQ(blocks.size(), 5);
        // Rows come in sending order. Out of order, the last block leads, so a reader has to go by
        // BLOCKID and not by row position.
        EXPECT_EQ(blocks.first().value(QStringLiteral("BLOCKID")), c.outOfOrder ? QStringLiteral("4") : QStringLiteral("0"));
        QByteArray assembled(5000, '\0');
        for (const Row& b : blocks) {
            const QByteArray bytes = QByteArray::fromHex(b.value(QStringLiteral("DATA")).toLatin1());
            // The CRC is read as 64 bits and then cut to 32, since half of the possible values do
            // not fit a signed 32-bit number. Written as -1 or as 4294967295, it gives the same
            // check value.
            const bool checks = uint32_t(b.value(QStringLiteral("CRC")).toLongLong()) == gateway::UpdateBlockCrc(bytes);
            // With corrupt at -1 this demands that every block checks; with 2, that block 2 fails
            // and the other four pass.
            EXPECT_EQ(checks, b.value(QStringLiteral("BLOCKID")).toInt() != c.corrupt) << "block " << b.value(QStringLiteral("BLOCKID")).toStdString();
            // 5000 bytes in 5 chunks make 1000 each, so block 3 goes to offset 3000. Replacing as
            // many bytes as are put in keeps the total length unchanged.
            assembled.replace(b.value(QStringLiteral("BLOCKID")).toInt() * 1000, bytes.size(), bytes);
        }
        if (c.corrupt < 0) {
            EXPECT_EQ(assembled, content);
        }
    }
    // The check value is the CRC-32 register, not inverted at the end.
    EXPECT_EQ(gateway::UpdateBlockCrc(QByteArray("123456789")), ~0xCBF43926u);
}

// Same scenario, same steps and transactions: the same tables, row for row.
TEST(MarketReplay, SameSeedSameTables)
{
    // Plays one fixed course of events: 50 steps, an order, 50 more steps. The date is set as
    // well, so two runs can differ by nothing but the seed.
    auto run = [](uint32_t seed) {
        gateway::Scenario s;
        s.seed = seed;
        s.date = QDate(2024, 3, 15);
        auto market = std::make_unique<CMarket>(s);
        market->Step(50);
        const QByteArray mte = market->MteDescription();
        CMicexIface exchange;
        exchange.Load(mte.constData(), mte.constData() + mte.size());
        const CMicexMessage* order = exchange.FindTransaction(QStringLiteral("ORDER"));
        QString params;
        // Builds the text from the layout itself, field by field in its order, each padded to its
        // full width. Fields not named here become blanks, so the text has the length Execute
        // expects.
        for (qsizetype i = 0; i < order->GetInFields().GetCount(); ++i) {
            const CMicexField* f = order->GetInFields().GetAt(i);
            const QString v = f->m_strName == QLatin1String("BUYSELL") ? QStringLiteral("B")
                              : f->m_strName == QLatin1String("SECBOARD") ? QStringLiteral("TQBR")
                              : f->m_strName == QLatin1String("SECCODE") ? QStringLiteral("NRDS")
                              : f->m_strName == QLatin1String("QUANTITY") ? QStringLiteral("2")
                              : f->m_strName == QLatin1String("PRICE") ? QStringLiteral("0") : QString();
            params += v.leftJustified(f->m_nSize, QLatin1Char(' '));
        }
        market->Execute(QStringLiteral("ORDER"), params, gateway::DefaultUsers().first());
        market->Step(50);
        return market;
    };
    const auto a = run(7);
    const auto b = run(7);
    const auto c = run(8);
    // Whole tables are compared, so a row that is missing, changed or in another place fails the
    // test under the table's name.
    for (const char* table : {"SECURITIES", "ALL_TRADES", "ORDERS", "TRADES", "POSITIONS", "INDEXES", "NEWS", "HISTORY"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(a->Rows(QLatin1String(table)), b->Rows(QLatin1String(table)));
    }
    // Guards against a market that ignores its seed, which would pass the comparisons above.
    EXPECT_NE(a->Rows(QStringLiteral("ALL_TRADES")), c->Rows(QStringLiteral("ALL_TRADES")));
}

} // namespace
