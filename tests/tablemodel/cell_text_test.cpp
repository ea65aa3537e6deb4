// Cell texts of the row kinds, table-driven: each case builds one row, asks
// one column, and says what the window shows.
#include "core/iface/CodeDictionary.h"
#include "support/Header.h"
#include "tablemodel/Columns.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Clearing.h"
#include "tables/rows/Client.h"
#include "tables/rows/Depository.h"
#include "tables/rows/Derivatives.h"
#include "tables/rows/Holding.h"
#include "tables/rows/MessageRows.h"
#include "tables/rows/Order.h"
#include "tables/rows/Positions.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Reference.h"
#include "tables/rows/Settlement.h"
#include "tables/rows/Trade.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using model::PinnedEnvironment;

// 31.01.2024 23:59:59 in the pinned zone (UTC+3).
constexpr TimeValue kJan31 = 1706734799;

// Stands in for the session with answers that a case can change through the public fields below.
// The table asks for them when a cell is formatted, so a setting made just before the call takes
// effect.
class CellSession : public model::FakeSession {
public:
    TableTimeSettings TimeSettings() const override { return time; }
    int64_t OrdersOffset() const override { return ordersOffset; }
    // Ignores which security is asked about and answers just for type P, so every row shares the
    // one put, and a null put means that the call has no partner.
    CLSecurity* FindOption(const CLSecurity*, QChar type) override { return type == QLatin1Char('P') ? put : nullptr; }
    // USD is answered with its own code; other codes fall through to the base class.
    QString GetCurrencyName(const QString& code) const override
    {
        return code == QLatin1String("USD") ? code : FakeSession::GetCurrencyName(code);
    }
    // Currencies other than USD have rate 1, which leaves their amounts as they are.
    double GetCurrencyRate(const QString& code) const override { return code == QLatin1String("USD") ? usdRate : 1.0; }
    QString Language() const override { return language; }
    int64_t GetMaxLotsByMoney(const CLHolding*) override { return maxLots; }

    // The clock difference is taken off the stored time: 10 turns 23:59:59 into 23:59:49. The
    // trade date of the risk rates ignores it, and a difference of 86400, a whole day, still shows
    // 31.01.24.
    TableTimeSettings time;
    // Added to the numbers of orders but not of stop orders: 12 with an offset of 1000 reads 1,012
    // in the one and 12 in the other. An order number of 0 stays blank and does not become 1,000.
    int64_t ordersOffset = 0;
    // Not owned; it points to a row that the test itself keeps.
    CLSecurity* put = nullptr;
    // Amounts are divided by the rate: 123456 is 1,234.56 in the row's currency and 617.28 at rate
    // 2, shown with four decimals. A rate of 0 gives an empty cell, not a division by zero.
    double usdRate = 2.0;
    // RUS selects a board's BOARDNAME; with the empty default its LATNAME is shown.
    QString language;
    // A count of -1 means not applicable and leaves the cell empty. 42 with one lot decimal reads
    // 4.2.
    int64_t maxLots = -1;
};

// Builds an interface description in memory, writes it out as bytes and loads it back, so the
// tables get their enumerations by the same loading call that takes a serialized description.
std::unique_ptr<CMicexIface> EnumIface()
{
    testkit::IfaceDescription d;
    d.name = QStringLiteral("MTE Structure");
    // Each constant is a code, a space and the text to show: S becomes Suspended. Codes missing
    // here, such as Z for the status or Q for the contract type, are what the fallback tests use.
    d.enumTypes = {{QStringLiteral("secstatus"), {}, 1, 0, {QStringLiteral("A Active"), QStringLiteral("S Suspended")}},
                   {QStringLiteral("exectype"), {}, 1, 0, {QStringLiteral("D Delivery")}}};
    // Fields get an enumeration by naming its type. TRADINGSTATUS further down is left without
    // one, and so its cell shows the bare code T.
    auto status = testkit::F("STATUS", 1, 26);
    status.enumType = QStringLiteral("secstatus");
    auto exec = testkit::F("EXECTYPE", 1, 26);
    exec.enumType = QStringLiteral("exectype");
    d.tables = {{QStringLiteral("SECURITIES"), {}, 0, {},
                 {testkit::F("SECBOARD", 4, 26, true), testkit::F("SECCODE", 12, 26, true), status,
                  testkit::F("TRADINGSTATUS", 1, 26)}},
                {QStringLiteral("CONTRACTS"), {}, 0, {}, {testkit::F("CONCODE", 8, 26, true), exec}}};
    // This buffer ends with the function while the loaded interface is returned, so the interface
    // must not depend on the bytes afterwards.
    const QByteArray bytes = testkit::WriteIfaceDescription(d);
    auto iface = std::make_unique<CMicexIface>();
    iface->Load(bytes.constData(), bytes.constData() + bytes.size());
    return iface;
}

// Turns a field's name into the code that a column carries as its id; 0 means the table has no
// such field. The check is an EXPECT because GoogleTest's fatal assertions cannot be used in a
// function that returns a value. A failure names the field, and the test goes on with code 0.
int32_t Code(int32_t table, const char* name)
{
    const int32_t code = ResolveFieldCode(table, QString::fromLatin1(name));
    EXPECT_NE(code, 0) << name;
    return code;
}

// Binds a table to the SECURITIES description and to the changeable session. Text asks the table
// for one cell of a row built by the test; the row need not belong to the bound table, because its
// own class decides how the cell is formatted.
class CellText : public ::testing::Test {
protected:
    CellText()
    {
        // The interface must exist before Bind, which takes a reference to it.
        iface = EnumIface();
        model::Bind(table, *iface, "SECURITIES", &session);
    }
    // This body runs before any member is destroyed, so the table lets go of the session while the
    // session is still alive.
    ~CellText() override { table.SetSession(nullptr); }

    // Keeps apart a cell that exists but is empty, has true with an empty text, and a column that
    // the row kind does not provide, has false.
    struct Result {
        bool has;
        QString text;
    };
    // A fieldType of -1 stands for a column with no particular type; only the time stamps of some
    // tables need one.
    Result Text(CItem& row, int64_t id, int fieldType = -1)
    {
        BASEFIELD column;
        column.id = id;
        column.fieldType = fieldType;
        // A marker that no cell produces: if it is still there after a false result, the call left
        // the caller's string alone.
        QString text = QStringLiteral("untouched");
        const bool has = table.GetCellText(&row, &column, text);
        return {has, text};
    }

    // First member, so the pinned time zone is in force before the others are built and until they
    // are gone.
    PinnedEnvironment env;
    std::unique_ptr<CMicexIface> iface;
    CellSession session;
    // Last member and hence the first to be destroyed, ahead of the session and the interface it
    // was bound to.
    CTableBase table;
};

struct Case {
    const char* what;
    // Makes a new row at each call and hands its ownership to the caller.
    std::function<CItem*()> row;
    int64_t column;
    // An empty string is a different expectation from null: the cell exists and shows nothing.
    const char* expected;  // null: the cell has no text
    // Runs after the loop has put all switches back to their defaults, so a case names just what
    // it changes.
    std::function<void(CTableBase&, CellSession&)> setup = nullptr;
    int fieldType = -1;
};

constexpr int32_t kSec = TableCode::SECURITIES;
constexpr int32_t kOrd = TableCode::ORDERS;

// Wraps a filling function into a factory for rows of one class. The class must be named in the
// call, since it cannot be deduced from a lambda. The filler is copied into the factory, which
// therefore outlives the expression that made it.
template <class Row>
std::function<CItem*()> Make(std::function<void(Row&)> fill)
{
    return [fill] {
        auto* r = new Row;
        fill(*r);
        return r;
    };
}

// The table stays bound to SECURITIES for all the cases, although the rows are of many classes and
// the column codes come from many tables. What varies is the row, the column and the few switches
// that a setup changes.
TEST_F(CellText, FormatsOfTheRowKinds)
{
    const auto sec = [](std::function<void(CLSecurity&)> f) { return Make<CLSecurity>(std::move(f)); };
    const auto order = [](std::function<void(CLOrder&)> f) { return Make<CLOrder>(std::move(f)); };
    const auto level = [](std::function<void(CLQuotation&)> f) { return Make<CLQuotation>(std::move(f)); };
    const auto pos = [](std::function<void(CLPositions&)> f) { return Make<CLPositions>(std::move(f)); };
    // The separators are set through free functions and would carry over into the following cases
    // if the loop did not reset them.
    const auto commaDecimals = [](CTableBase&, CellSession&) {
        SetDecimalSeparator(QStringLiteral(","));
        SetThousandsSeparator(QStringLiteral(" "));
    };
    // The paired bit is the sign bit of the 32-bit id. Going through int32_t before widening
    // extends the sign, so the 64-bit id is negative, with its upper half filled with ones.
    const int64_t paired = int64_t(int32_t(OwnColumn::OPTPRICE | INT32_MIN));

    // Stored numbers are integers scaled by the decimals of the row: BID 12345 with two decimals
    // reads 123.45. A price change needs a last price or the reporting-market flag, otherwise it
    // is blank. RCN1 is the difference of the margins, 500 - 200 = 300, shown as 3.00, and only
    // with a category. The inflow ratio is 250 of 1000, 25.00 percent, and blank when the total is
    // 0. A planned commission of 100 below the commission of 300 stops at 0.00 and does not go
    // negative.
    const Case cases[] = {
        // Securities.
        {"change without a last price", sec([](CLSecurity& s) { s.CHANGE = -150; s.DECIMALS = 2; }), Code(kSec, "CHANGE"), ""},
        {"change percent without a last price", sec([](CLSecurity& s) { s.ChangePercent = -1500; }), OwnColumn::CHANGEP, ""},
        {"change with a last price, comma decimals",
         sec([](CLSecurity& s) { s.CHANGE = -150; s.LAST = 10000; s.DECIMALS = 2; }), Code(kSec, "CHANGE"), "-1,50",
         commaDecimals},
        {"change of a reporting-market security", sec([](CLSecurity& s) { s.CHANGE = 5; s.ReptMarket = 1; }),
         Code(kSec, "CHANGE"), "+5"},
        {"bid 0", sec([](CLSecurity& s) { s.DECIMALS = 2; }), Code(kSec, "BID"), ""},
        {"bid with decimals", sec([](CLSecurity& s) { s.BID = 12345; s.DECIMALS = 2; }), Code(kSec, "BID"), "123.45"},
        {"quantity of lots", sec([](CLSecurity& s) { s.QTY = 1500; s.LOTDECIMALS = 1; }), Code(kSec, "QUANTITY"), "150.0"},
        {"flags", sec([](CLSecurity& s) { s.FLAGS = 31; }), Code(kSec, "FLAGS"), "0x0000001F"},
        {"futures number ungrouped", sec([](CLSecurity& s) { s.FUTID = 1234567; }), Code(kSec, "FUTID"), "1234567"},
        {"value today grouped", sec([](CLSecurity& s) { s.VALTODAY = 1234567; }), Code(kSec, "VALTODAY"), "1,234,567"},
        {"short name with underscores", sec([](CLSecurity& s) { s.SHORTNAME = QStringLiteral("Big_Co"); }),
         Code(kSec, "SHORTNAME"), "Big Co"},
        {"empty short name", sec([](CLSecurity& s) { s.SECCODE = QStringLiteral("XYZ "); }), Code(kSec, "SHORTNAME"), "[XYZ]"},
        {"status constant", sec([](CLSecurity& s) { s.STATUS = QStringLiteral("S"); }), Code(kSec, "STATUS"), "Suspended"},
        {"status the type lacks", sec([](CLSecurity& s) { s.STATUS = QStringLiteral("Z"); }), Code(kSec, "STATUS"), ""},
        {"status field without a type", sec([](CLSecurity& s) { s.TRADINGSTATUS = QStringLiteral("T"); }),
         Code(kSec, "TRADINGSTATUS"), "T"},
        {"volatility curve", sec([](CLSecurity& s) { s.VOLATA = 0.125; }), Code(kSec, "VOLATA"), "0.125"},
        {"price factor not finite", sec([](CLSecurity& s) { s.BPRICEFACTOR = std::numeric_limits<double>::infinity(); }),
         Code(kSec, "BPRICEFACTOR"), ""},
        {"export entry", sec([](CLSecurity& s) { s.PersonalExport = 1; s.PersonalSymbol = QStringLiteral("GAZ"); s.PersonalRow = 4; }),
         OwnColumn::EXPORT, "GAZ, 4"},
        {"paired column without a put", sec([](CLSecurity&) {}), paired, ""},
        {"column the kind does not list", sec([](CLSecurity&) {}), Code(kOrd, "BALANCE"), nullptr},
        {"history bar", Make<CLBar>([](CLBar& b) { b.OPEN = 1; }), Code(kSec, "OPEN"), nullptr},

        // Orders and stop orders.
        {"order number 0", order([](CLOrder&) {}), Code(kOrd, "ORDERNO"), "", [](CTableBase&, CellSession& s) { s.ordersOffset = 1000; }},
        {"order number with the offset", order([](CLOrder& o) { o.ORDERNO = 12; }), Code(kOrd, "ORDERNO"), "1,012",
         [](CTableBase&, CellSession& s) { s.ordersOffset = 1000; }},
        {"stop order number without the offset", Make<CLStopOrder>([](CLStopOrder& o) { o.ORDERNO = 12; }),
         Code(TableCode::STOPORDERS, "ORDERNO"), "12", [](CTableBase&, CellSession& s) { s.ordersOffset = 1000; }},
        {"repo rate of a repo order", order([](CLOrder& o) { o.SETTLECODE = QStringLiteral("Rb"); o.PriceDecimals = 2; }),
         Code(kOrd, "REPORATE"), "0.00"},
        {"repo rate of another order", order([](CLOrder& o) { o.SETTLECODE = QStringLiteral("T0"); o.PriceDecimals = 2; }),
         Code(kOrd, "REPORATE"), ""},
        {"absent discount", order([](CLOrder& o) { o.Terms().LOWERDISCOUNT = INT32_MIN; }), Code(kOrd, "LOWERDISCOUNT"), ""},
        {"discount", order([](CLOrder& o) { o.Terms().LOWERDISCOUNT = -100; o.PriceDecimals = 2; }), Code(kOrd, "LOWERDISCOUNT"), "-1.00"},
        {"order time with microseconds and date", order([](CLOrder& o) { o.ORDERTIME = kJan31; o.MICROSECONDS = 123; }),
         Code(kOrd, "ORDERTIME"), "31.01.24 23:59:59.000123",
         [](CTableBase& t, CellSession&) { t.ShowMicroseconds = 1; t.ShowDate = 1; }},
        {"no order time", order([](CLOrder& o) { o.ORDERTIME = 0; }), Code(kOrd, "ORDERTIME"), "",
         [](CTableBase& t, CellSession&) { t.ShowMicroseconds = 1; t.ShowDate = 1; }},
        {"order time shifted by the session", order([](CLOrder& o) { o.ORDERTIME = kJan31; }), Code(kOrd, "ORDERTIME"),
         "23:59:49", [](CTableBase&, CellSession& s) { s.time.clockDifference = 10; }},
        {"order's security name", order([](CLOrder& o) { o.SecurityName = QStringLiteral("Big Co"); }), OwnColumn::SHORTNAME, "Big Co"},

        // Trades.
        {"price of a trade without security", Make<CLTrade>([](CLTrade& t) { t.PRICE = 12345; }),
         Code(TableCode::TRADES, "PRICE"), "12,345"},
        {"name of a trade without security", Make<CLBaseTrade>([](CLBaseTrade& t) { t.SECCODE = QStringLiteral("A_B"); }),
         OwnColumn::SHORTNAME, "[A B]"},
        {"start discount of all trades", Make<CLBaseTrade>([](CLBaseTrade& t) { t.Details().STARTDISCOUNT = 7; }),
         Code(TableCode::ALL_TRADES, "STARTDISCOUNT"), ""},

        // Order book levels.
        {"own volume over quantity",
         level([](CLQuotation& q) { q.BUYSELL = QStringLiteral("B"); q.QUANTITY = 10; q.OwnBalance = 3; q.CumQuantity = 25; }),
         Code(TableCode::ORDERBOOK, "QUANTITY"), "3/10",
         [](CTableBase& t, CellSession&) { t.Extended = 1; t.ExtendedMode = 2; }},
        {"aggregated quantity",
         level([](CLQuotation& q) { q.BUYSELL = QStringLiteral("B"); q.QUANTITY = 10; q.OwnBalance = 3; q.CumQuantity = 25; }),
         Code(TableCode::ORDERBOOK, "QUANTITY"), "25",
         [](CTableBase& t, CellSession&) { t.Extended = 1; t.ExtendedMode = 2; t.Extended2 = 1; }},
        {"bid quantity of a sell level", level([](CLQuotation& q) { q.BUYSELL = QStringLiteral("S"); q.QUANTITY = 10; }),
         OwnColumn::QUANTITYBUY, ""},
        {"offer quantity of a sell level", level([](CLQuotation& q) { q.BUYSELL = QStringLiteral("S"); q.QUANTITY = 10; }),
         OwnColumn::QUANTITYSELL, "10"},
        {"board of a level", level([](CLQuotation& q) { q.SECBOARD = QStringLiteral("TQBR"); }),
         Code(TableCode::ORDERBOOK, "SECBOARD"), nullptr},
        {"board of a level, two columns", level([](CLQuotation& q) { q.SECBOARD = QStringLiteral("TQBR"); }),
         Code(TableCode::ORDERBOOK, "SECBOARD"), "TQBR", [](CTableBase& t, CellSession&) { t.TechDetail = 1; }},

        // Money positions.
        {"money in the row's currency", pos([](CLPositions& p) { p.VALUE = 123456; }), Code(TableCode::POSITIONS, "VALUE"), "1,234.56"},
        {"money in dollars", pos([](CLPositions& p) { p.VALUE = 123456; }), Code(TableCode::POSITIONS, "VALUE"),
         "$617.2800", [](CTableBase& t, CellSession&) { t.CurrCode = QStringLiteral("USD"); }},
        {"money at a rate of 0", pos([](CLPositions& p) { p.VALUE = 123456; }), Code(TableCode::POSITIONS, "VALUE"), "",
         [](CTableBase& t, CellSession& s) { t.CurrCode = QStringLiteral("USD"); s.usdRate = 0; }},
        {"margin level of a row without margin", pos([](CLPositions& p) { p.MARGINLEVEL = 1500; }),
         Code(TableCode::POSITIONS, "MARGINLEVEL"), ""},
        {"minimal margin level", pos([](CLPositions& p) { p.MARGINTRADING = 1; p.MARGINLEVEL = INT32_MIN; }),
         Code(TableCode::POSITIONS, "MARGINLEVEL"), "*MIN*"},
        {"margin level", pos([](CLPositions& p) { p.USEMARGINLEVEL = 1; p.MARGINLEVEL = 1500; }),
         Code(TableCode::POSITIONS, "MARGINLEVEL"), "1.500"},
        {"RCN1 without category", pos([](CLPositions& p) { p.ACTMARGIN = 500; p.INITIALMARGIN = 200; }), OwnColumn::RCN1, ""},
        {"RCN1", pos([](CLPositions& p) { p.CATEGORY = 2; p.ACTMARGIN = 500; p.INITIALMARGIN = 200; }), OwnColumn::RCN1, "3.00"},
        {"planned commission below the commission",
         pos([](CLPositions& p) { p.PLANNEDCOMMISSION = 100; p.COMMISSION = 300; }),
         Code(TableCode::POSITIONS, "PLANNEDCOMMISSION"), "0.00"},

        // Broker-server rows.
        {"totals row client", Make<CAClient>([](CAClient&) {}), Code(TableCode::SVR_CLIENTS, "CLIENTID"), "- - -"},
        {"totals row firm", Make<CAClient>([](CAClient&) {}), Code(TableCode::SVR_CLIENTS, "FIRMID"), "- - -"},
        {"password", Make<CAClient>([](CAClient& c) { c.PASSWORD = QStringLiteral("secret"); }),
         Code(TableCode::SVR_CLIENTS, "PASSWORD"), "********"},
        {"lower price limit", Make<CAClient>([](CAClient& c) { c.LPRICELIMIT = 10; }),
         Code(TableCode::SVR_CLIENTS, "LPRICELIMIT"), "-10%"},
        {"broker reference of a client without one", Make<CAClient>([](CAClient& c) { c.LOGIN = QStringLiteral("ivan"); }),
         Code(TableCode::SVR_CLIENTS, "BROKERREF"), "[ivan]"},
        {"inflow ratio without traffic", Make<CAConnection>([](CAConnection& c) { c.REALIN = 5; }),
         Code(TableCode::SVR_CONNECTIONS, "RATIOIN"), ""},
        {"inflow ratio", Make<CAConnection>([](CAConnection& c) { c.REALIN = 250; c.TOTALIN = 1000; }),
         Code(TableCode::SVR_CONNECTIONS, "RATIOIN"), "25.00"},
        {"security position without a client", Make<CAPositions>([](CAPositions& p) { p.SECCODE = QStringLiteral("GAZP"); }),
         Code(TableCode::SVR_POSITIONS, "SECCODE"), "- - -"},

        // Reference and clearing tables.
        {"cross rate text", Make<CLCurrency>([](CLCurrency& c) { c.CROSSRATE = QStringLiteral("10025"); }),
         Code(TableCode::CURRENCY, "CROSSRATE"), "1.0025"},
        {"board's Latin name", Make<CLBoard>([](CLBoard& b) { b.BOARDNAME = QStringLiteral("Main"); b.LATNAME = QStringLiteral("Latin"); }),
         Code(TableCode::BOARDS, "BOARDNAME"), "Latin"},
        {"board's name in Russian", Make<CLBoard>([](CLBoard& b) { b.BOARDNAME = QStringLiteral("Main"); b.LATNAME = QStringLiteral("Latin"); }),
         Code(TableCode::BOARDS, "BOARDNAME"), "Main", [](CTableBase&, CellSession& s) { s.language = QStringLiteral("RUS"); }},
        {"shift -999", Make<CLClrPositions>([](CLClrPositions& p) { p.SHIFT = -999; }), Code(TableCode::CLR_POSITIONS, "SHIFT"), ""},
        {"shift 0", Make<CLClrPositions>([](CLClrPositions&) {}), Code(TableCode::CLR_POSITIONS, "SHIFT"), "0"},
        {"amount of a money instrument",
         Make<CLClrPositions>([](CLClrPositions& p) { p.INSTTYPE = 2; p.OPENBAL = FixedPoint::Make(12500, 3); }),
         Code(TableCode::CLR_POSITIONS, "OPENBAL"), "12.50"},
        {"event without a time", Make<CLEvent>([](CLEvent& e) { e.TIME2 = 5; }), Code(TableCode::SVR_EVENTS, "TIME"), ""},
        {"event's second time", Make<CLEvent>([](CLEvent& e) { e.TIME = kJan31; e.TIME2 = 5; }), Code(TableCode::SVR_EVENTS, "TIME2"), ""},
        {"event time with milliseconds", Make<CLEvent>([](CLEvent& e) { e.TIME = kJan31; e.TIME2 = 5; }),
         Code(TableCode::SVR_EVENTS, "TIME"), "23:59:59.005"},
        {"asset rate of many decimals", Make<CLAsset>([](CLAsset& a) { a.DISCOUNT_L = FixedPoint::Make(1500000000000LL, 12); }),
         Code(TableCode::ASSETS, "DISCOUNT_L"), "1.5"},
        {"trade date in plain local time", Make<CLIndRiskRates>([](CLIndRiskRates& r) { r.TRADEDATE = kJan31; }),
         Code(TableCode::IND_RISK_RATES, "TRADEDATE"), "31.01.24",
         [](CTableBase&, CellSession& s) { s.time.clockDifference = 86400; }},
        {"holdings' lots to buy not applicable", Make<CLHolding>([](CLHolding&) {}), OwnColumn::BUYSAVAIL, ""},
        {"holdings' lots to buy", Make<CLHolding>([](CLHolding& h) { h.LotDecimals = 1; }), OwnColumn::BUYSAVAIL, "4.2",
         [](CTableBase&, CellSession& s) { s.maxLots = 42; }},
    };
    // Table and session are shared by all cases, so each round first restores every setting that
    // some setup changes. A new case that touches another setting has to add its reset here, or
    // the cases after it will inherit the change.
    for (const Case& c : cases) {
        // Adds the case's description to a failure message, which would otherwise name just the
        // common line in the loop.
        SCOPED_TRACE(c.what);
        table.ShowMicroseconds = table.ShowDate = 0;
        table.Extended = table.ExtendedMode = table.Extended2 = table.TechDetail = 0;
        table.CurrCode.clear();
        session.time = {};
        session.ordersOffset = 0;
        session.usdRate = 2.0;
        session.language.clear();
        session.maxLots = -1;
        // Point and comma are what the expected texts assume unless a case installs others.
        SetDecimalSeparator(QStringLiteral("."));
        SetThousandsSeparator(QStringLiteral(","));
        // Has to come after the resets, which would undo it, and before the cell is asked for.
        if (c.setup)
            c.setup(table, session);
        // Takes over the row that the factory allocated, so it is freed at the end of the round.
        std::unique_ptr<CItem> row(c.row());
        const Result r = Text(*row, c.column, c.fieldType);
        if (!c.expected) {
            EXPECT_FALSE(r.has);
            // A false result must also leave the output string as it was.
            EXPECT_EQ(r.text, QStringLiteral("untouched"));
        } else {
            EXPECT_TRUE(r.has);
            EXPECT_EQ(r.text, QString::fromUtf8(c.expected));
        }
    }
}

// A window sizes a time-of-day column by the text its date and microseconds
// switches give every row of it; no other column has such a text.
TEST_F(CellText, TimeColumnSampleIsTheTimeAsTheWindowsSwitchesShowIt)
{
    // The sample depends on the table code, the column and the two switches, with no row involved.
    struct SampleCase {
        const char* what;
        int32_t table;
        const char* field;
        int fieldType;
        uint8_t microseconds, date;
        const char* expected;
    };
    // The sample moment, 28.12.2028 18:58:58 UTC, in the pinned zone.
    const SampleCase cases[] = {
        {"order time", kOrd, "ORDERTIME", -1, 0, 0, "21:58:58"},
        {"order time with its date", kOrd, "ORDERTIME", -1, 0, 1, "28.12.28 21:58:58"},
        {"order time with both", kOrd, "ORDERTIME", -1, 1, 1, "28.12.28 21:58:58.888888"},
        {"trade time with its date", TableCode::ALL_TRADES, "TRADETIME", -1, 0, 1, "28.12.28 21:58:58"},
        {"time stamp in milliseconds", TableCode::RISK_RATES, "TIME", 0x27, 1, 0, "21:58:58.888888"},
        {"stamp that is a plain number", TableCode::RISK_RATES, "TIME", 0x26, 0, 1, ""},
        {"a price", kOrd, "PRICE", -1, 1, 1, ""},
        {"a security's code", kSec, "SECCODE", -1, 1, 1, ""},
    };
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.what);
        // No row is passed here, so the table code has to say which table the column's id belongs
        // to.
        table.m_nTableCode = c.table;
        table.ShowMicroseconds = c.microseconds;
        table.ShowDate = c.date;
        BASEFIELD column;
        column.id = Code(c.table, c.field);
        column.fieldType = c.fieldType;
        EXPECT_EQ(table.TimeColumnSample(column), QString::fromLatin1(c.expected));
    }
    // The session's clock shifts it as it shifts the cells.
    table.m_nTableCode = kOrd;
    // The last case left both switches on; they are cleared so that the shift alone changes the
    // text.
    table.ShowMicroseconds = table.ShowDate = 0;
    // Ten seconds off the sample, 21:58:58 to 21:58:48, so the measured text follows the same
    // clock as the cells.
    session.time.clockDifference = 10;
    BASEFIELD column;
    column.id = Code(kOrd, "ORDERTIME");
    EXPECT_EQ(table.TimeColumnSample(column), QStringLiteral("21:58:48"));
}

// In a contract a code missing from the enumeration is shown as it is, Q here, whereas the status
// Z of a security in the case table above gives an empty cell.
TEST_F(CellText, EnumerationFallsBackToTheCodeOnlyForContracts)
{
    // Replaces the fixture's binding, since the enumeration of EXECTYPE is attached to the
    // CONTRACTS description.
    model::Bind(table, *iface, "CONTRACTS", &session);
    CLContract c;
    c.EXECTYPE = QStringLiteral("Q");
    EXPECT_EQ(Text(c, Code(TableCode::CONTRACTS, "EXECTYPE")).text, QStringLiteral("Q"));
    c.EXECTYPE = QStringLiteral("D");
    EXPECT_EQ(Text(c, Code(TableCode::CONTRACTS, "EXECTYPE")).text, QStringLiteral("Delivery"));
}

// The call is left at its defaults, so every non-empty text below can only come from the put.
TEST_F(CellText, PairedColumnsShowThePut)
{
    CLSecurity call;
    CLSecurity put;
    // The underscore stays in a paired name, while a security's own short name column turns it
    // into a space.
    put.SHORTNAME = QStringLiteral("Put_1");
    put.BID = 1250;
    // Scales the put's prices: BID 1250 reads 12.50 and OPTPRICE 1234 reads 12.34. The offer was
    // never set, and its cell is empty.
    put.DECIMALS = 2;
    put.OPTPRICE = 1234;
    put.VOLATILITY = 3050;
    put.DaysToExpiry = 12;
    session.put = &put;
    // Same sign-extended id as in the case table, made here for any column.
    const auto paired = [](int32_t id) { return int64_t(int32_t(id | INT32_MIN)); };
    EXPECT_EQ(Text(call, paired(OwnColumn::SHORTNAME)).text, QStringLiteral("Put_1"));
    EXPECT_EQ(Text(call, paired(OwnColumn::BID)).text, QStringLiteral("12.50"));
    EXPECT_EQ(Text(call, paired(OwnColumn::OFFER)).text, QString());
    EXPECT_EQ(Text(call, paired(OwnColumn::OPTPRICE)).text, QStringLiteral("12.34"));
    EXPECT_EQ(Text(call, paired(OwnColumn::VOLATILITY)).text, QStringLiteral("30.50"));
    EXPECT_EQ(Text(call, paired(OwnColumn::DAYSTOEXEC)).text, QStringLiteral("12"));
    // Another row kind has no paired cells.
    CLOrder order;
    // The column is refused altogether, which differs from the empty text that a security without
    // a put returns.
    EXPECT_FALSE(Text(order, paired(OwnColumn::BID)).has);
}

// Reading a computed cell changes state: it raises the table's sequence number and stamps it on
// the row. This happens while a cell is being fetched, so it must send the view no notice.
TEST_F(CellText, ComputedHoldingCellsMarkTheRowWithoutTellingTheView)
{
    model::HeaderSink sink;
    table.AttachView(&sink);
    CLHolding h;
    h.TODAYBUY = 5;
    // The check works with the difference, so the number the table starts from does not matter.
    const int64_t before = table.m_nFieldSeq;
    EXPECT_EQ(Text(h, Code(TableCode::HOLDING, "TODAYBUY")).text, QStringLiteral("5"));
    EXPECT_EQ(Text(h, Code(TableCode::HOLDING, "TODAYBUY")).text, QStringLiteral("5"));
    // Each read counts, even the second one of an unchanged value, and the row carries the latest
    // number.
    EXPECT_EQ(table.m_nFieldSeq, before + 2);
    EXPECT_EQ(h.m_nFieldSeq, table.m_nFieldSeq);
    // A plain cell counts nothing.
    Text(h, Code(TableCode::HOLDING, "OPENBAL"));
    // OPENBAL is taken straight from the row, so the number stays at two above the start.
    EXPECT_EQ(table.m_nFieldSeq, before + 2);
    EXPECT_EQ(sink.changeNotices + sink.invalidations + sink.fullInvalidations, 0);
    // The sink is a local and is destroyed before the fixture's table, which would otherwise keep
    // pointing to it.
    table.DetachView();
}

// The operands have different scales: 500 with two decimals is 5.00 and 125 with one is 12.5. Sold
// minus bought gives -7.50. Any rescaling needed for the subtraction must not be written back to
// the row, which the last two checks guard.
TEST_F(CellText, NettoLeavesTheRowAsItWas)
{
    CLClrPositions p;
    p.VALUESELL = FixedPoint::Make(500, 2);
    p.VALUEBUY = FixedPoint::Make(125, 1);
    EXPECT_EQ(Text(p, OwnColumn::NETTO).text, QStringLiteral("-7.50"));
    EXPECT_EQ(p.VALUESELL, FixedPoint::Make(500, 2));
    EXPECT_EQ(p.VALUEBUY, FixedPoint::Make(125, 1));
}

// The field type decides how the same stored integer is read: 0x27 as milliseconds, 0x28 as
// nanoseconds, 0x26 as a plain number and 0x25 as the decimal digits of a date and time.
TEST_F(CellText, TimeStampsByFieldType)
{
    CLRiskRates r;
    const int32_t time = Code(TableCode::RISK_RATES, "TIME");
    // Whole seconds times 1000 plus half a second, 1706734799500. The fraction shows up as .500000
    // once microseconds are switched on.
    r.TIME = kJan31 * 1000 + 500;
    EXPECT_EQ(Text(r, time, 0x27).text, QStringLiteral("23:59:59"));
    table.ShowMicroseconds = 1;
    EXPECT_EQ(Text(r, time, 0x27).text, QStringLiteral("23:59:59.500000"));
    table.ShowDate = 1;
    // As nanoseconds the number is 1706.7347995 seconds after the start of 1970, which is 00:28:26
    // UTC and 03:28:26 in the pinned zone. Digits past the microsecond are cut off, not rounded.
    EXPECT_EQ(Text(r, time, 0x28).text, QStringLiteral("01.01.70 03:28:26.734799"));
    // The number is ungrouped, and the date and microseconds switches, both still on, have no
    // effect on it.
    EXPECT_EQ(Text(r, time, 0x26).text, QStringLiteral("1706734799500"));
    r.TIME = 20240132235959999LL;  // day 32: no time at all
    EXPECT_EQ(Text(r, time, 0x25).text, QString());
    // Year, month, day, hour, minute, second and milliseconds side by side. The digits are already
    // local time, so no three hours are added, and 999 milliseconds read .999000.
    r.TIME = 20240131235959999LL;
    EXPECT_EQ(Text(r, time, 0x25).text, QStringLiteral("31.01.24 23:59:59.999000"));
}

// Without a session even a plain text column is refused: the call returns false where an empty
// field would give true. Resolving the field code needs no session, so that part still works.
TEST_F(CellText, NoSessionNoCell)
{
    CLSecurity s;
    table.SetSession(nullptr);
    EXPECT_FALSE(Text(s, Code(kSec, "SECBOARD")).has);
}

} // namespace
