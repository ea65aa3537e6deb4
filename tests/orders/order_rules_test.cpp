// The order window's rules without its widgets: price expressions, the time
// conversion, Page Up / Page Down limits, value mode, new-order defaults,
// list admission, control states and the caption.
#include "orders/EnumValues.h"
#include "orders/OrderRules.h"
#include "core/CalendarTime.h"
#include "orders/OrderTime.h"
#include "orders/PriceExpression.h"
#include "platform/Exceptions.h"
#include "support/OrderFixture.h"
#include "tables/rows/BoardRows.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orderfixture;

namespace {

// Each test builds its inputs by hand, as a security row, a settings struct or a set of control
// inputs, passes them to free functions and compares what comes back. No window, connection or
// stored setting takes part. Prices are whole numbers scaled by the security's decimals, and a
// price, amount or time of 0 stands for an empty value, so many fallback checks work by clearing
// one field to 0 and looking for the next source. Sample values are mostly chosen to differ, so
// that reading the wrong field shows up as a wrong number.
CLSecurity PricedSecurity()
{
    // The expression cases read these prices as hundredths: "12.34" becomes 1234, and "prev+0.5"
    // turns 40000 into 40050.
    CLSecurity s = MakeSecurity(QStringLiteral("TQBR"), QStringLiteral("GAZP"), 2);
    s.LAST = 10000;
    s.WAPRICE = 20000;
    s.PREVWAPRICE = 30000;
    s.PREVPRICE = 40000;
    // LOWOFFER must differ from LOW: "low+5%" gives 525 from the 500 here, but would give 630 from
    // the 600 in LOW.
    s.LOWOFFER = 500;
    s.LOW = 600;
    // The two market prices differ so that "prevmarket" (7000) and "market" (7100) can be told
    // apart.
    s.MARKETPRICE = 7000;
    s.MARKETPRICETODAY = 7100;
    s.HIGH = 9000;
    s.HIGHBID = 8900;
    return s;
}

struct ExpressionCase {
    // Only the pointer is kept, so the text has to outlive the registered cases; string literals
    // do.
    const char* text;
    // In the security's scaled units. 0 stands both for a text without a number and for a result
    // that does not fit 32 bits.
    int32_t expected;
};

// Names the case by its text in the test list rather than by its bytes.
void PrintTo(const ExpressionCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class PriceExpressionTest : public testing::TestWithParam<ExpressionCase> {
protected:
    // As a fixture member it is built before each case and destroyed after it, because GoogleTest
    // creates a new fixture object for every parameter.
    PinnedEnvironment env;
};

TEST_P(PriceExpressionTest, GivesThePriceOfTheKeywordMovedByTheRest)
{
    const CLSecurity s = PricedSecurity();
    EXPECT_EQ(EvaluatePriceExpression(s, QString::fromLatin1(GetParam().text)), GetParam().expected)
        << GetParam().text;
}

// The percentage step is cut, not the finished price: 0.333% of 10000 is 33.3, cut to 33, which
// leaves 9967, whereas cutting 9966.7 would give 9966. The "WAPRICE-1%" case also shows that
// letter case and surrounding spaces do not matter: 20000 less 200 is 19800.
INSTANTIATE_TEST_SUITE_P(
    Keywords, PriceExpressionTest,
    testing::Values(ExpressionCase{"last", 10000},
                    ExpressionCase{"  WAPRICE-1% ", 19800},
                    // "low" takes the lowest offer, like "lowoffer".
                    ExpressionCase{"low+5%", 525}, ExpressionCase{"lowoffer+5%", 525},
                    // A keyword that begins another must not take its place.
                    ExpressionCase{"prevwaprice", 30000}, ExpressionCase{"prevprice", 40000},
                    ExpressionCase{"prev+0.5", 40050}, ExpressionCase{"prevmarket", 7000},
                    ExpressionCase{"market", 7100}, ExpressionCase{"highbid", 8900}, ExpressionCase{"high", 9000},
                    // Percentages are cut toward zero.
                    ExpressionCase{"last-0.333%", 9967}, ExpressionCase{" last +1.5%", 10150},
                    // No keyword: the text as a number ("bid" holds none).
                    ExpressionCase{"bid", 0}, ExpressionCase{"12.34", 1234}, ExpressionCase{"", 0},
                    // Results that are no 32-bit price.
                    ExpressionCase{"last+1e12%", 0}, ExpressionCase{"99999999999", 0},
                    ExpressionCase{"last+99999999999999999999999", 0}));

TEST(InitialPriceExpression, BuyAndSellReadTheirOwnFixedValues)
{
    PinnedEnvironment env;
    CLSecurity s = PricedSecurity();
    s.AuxText2 = QStringLiteral("waprice-1%");  // "_FixedBuyValue"
    s.AuxText3 = QStringLiteral("last+0.10");   // "_FixedSellValue"
    // The two texts use different keywords, so a mix-up of the sides cannot pass: 20000 less 1% is
    // 19800 for the buy, and 10000 plus 0.10, or 10 units, is 10010 for the sell.
    EXPECT_EQ(EvaluateInitialBuyPrice(s), 19800);
    EXPECT_EQ(EvaluateInitialSellPrice(s), 10010);
}

// --- Time conversion ------------------------------------------------------------------

TEST(OrderTime, ModeZeroMovesByTheServerClockOffsetAndBack)
{
    // The members are the server clock difference in seconds, the mode and the exchange's offset
    // from UTC in hours. Mode 0 uses only the first, subtracting it on the way to local time and
    // adding it on the way back.
    const TableTimeSettings mode0{120, 0, 0};
    EXPECT_EQ(ServerToLocalTime(mode0, 1'000'000), 999'880);
    EXPECT_EQ(LocalToServerTime(mode0, 999'880), 1'000'000);
    // Zero means no time and must stay zero both ways; moving it by the difference would turn an
    // empty field into a real-looking time of -120 or 120.
    EXPECT_EQ(ServerToLocalTime(mode0, 0), 0);
    EXPECT_EQ(LocalToServerTime(mode0, 0), 0);
    // Mode 1 leaves times alone even though both a difference and an hour offset are set.
    const TableTimeSettings other{120, 1, 5};
    EXPECT_EQ(ServerToLocalTime(other, 1'000'000), 1'000'000);
    EXPECT_EQ(LocalToServerTime(other, 1'000'000), 1'000'000);
}

TEST(OrderTime, ModeTwoShowsTheExchangeClockInTheLocalCalendar)
{
    // POSIX zone strings count westward, so "MSK-3" is three hours ahead of UTC.
    PinnedEnvironment env("MSK-3");
    const TableTimeSettings exchangeAtPlus5{0, 2, 5};
    const TimeValue t = 1'278'064'800;  // 2010-07-02 10:00:00 UTC
    const TimeValue local = ServerToLocalTime(exchangeAtPlus5, t);
    // The exchange is at +5 and the terminal at +3, so the value moves by the two hours between
    // them. Read in the local zone, 10:00 UTC then shows as 15:00, the exchange's own clock.
    EXPECT_EQ(local, t + 2 * 3600);
    EXPECT_EQ(LocalTimeOfDay(local), QTime(15, 0, 0));
    EXPECT_EQ(LocalToServerTime(exchangeAtPlus5, local), t);
    EXPECT_EQ(ServerToLocalTime(exchangeAtPlus5, 0), 0);
}

TEST(OrderTime, ModeTwoFollowsTheTerminalsSummerTime)
{
    // Central Europe was at +1 in 1970 and is at +2 in summer: the exchange's
    // 13:00 (at +3) must read 13:00 in July and in January alike.
    PinnedEnvironment env("CET-1CEST,M3.5.0,M10.5.0/3");
    const TableTimeSettings moscow{0, 2, 3};
    for (const TimeValue t : {TimeValue(1'278'064'800), TimeValue(1'262'599'200)}) {  // 10:00 UTC, 2 Jul and 4 Jan 2010
        // The shift has to use the zone offset in force on the date itself. In July the terminal
        // is at +2, so the time moves one hour to 11:00 UTC; in January it is at +1, so it moves
        // two hours to 12:00 UTC. Both read 13:00 locally, and one fixed shift would fail one of
        // the dates.
        const TimeValue local = ServerToLocalTime(moscow, t);
        EXPECT_EQ(LocalTimeOfDay(local), QTime(13, 0, 0)) << t;
        EXPECT_EQ(LocalToServerTime(moscow, local), t) << t;
    }
}

// Whatever time and clock difference arrive, no conversion overflows: a
// time off the calendar, or one the difference moves off it, is no time
// (shown empty); the rest stay calendar times the date code can take apart.
TEST(OrderTime, AbsurdTimesAndDifferencesGiveNoTimeAndNeverOverflow)
{
    PinnedEnvironment env;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // The negative of this value does not fit in int64_t, so a conversion may not simply negate
    // the difference before checking its range.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // kWidestClockDifference spans the whole calendar: the last check of this test moves
    // kFirstCalendarTime by it and lands exactly on kLastCalendarTime.
    const int64_t differences[] = {0,       120,        -86400,         kWidestClockDifference, -kWidestClockDifference,
                                   kMax,    kMin,       kMax / 2,       kMin / 2,
                                   // 86400 less a zero time of the year 9999 or 1900, as a login gives it.
                                   86400 - 253402297199, 86400 + 2208999600};
    // The extreme hour counts overflow a 32-bit int once multiplied by 3600, so the product has to
    // be formed in 64 bits.
    const int hours[] = {0, 3, -11, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    // Both calendar limits appear together with the second just outside them, which pins the
    // limits themselves as valid times.
    const TimeValue times[] = {1,        -1,        1'278'064'800,      kMax,           kMax - 86400, kMin,
                               kMin + 1, kFirstCalendarTime, kLastCalendarTime, kFirstCalendarTime - 1,
                               kLastCalendarTime + 1};
    for (const int mode : {0, 1, 2}) {
        for (const int64_t difference : differences) {
            for (const int offset : hours) {
                const TableTimeSettings settings{difference, mode, offset};
                for (const TimeValue t : times) {
                    // Names the combination in any failure message; without it a failure in these
                    // nested loops would not say which inputs caused it.
                    SCOPED_TRACE(testing::Message() << "mode " << mode << " difference " << difference << " hours "
                                                    << offset << " t " << t);
                    for (const TimeValue converted : {ServerToLocalTime(settings, t), LocalToServerTime(settings, t)}) {
                        EXPECT_TRUE(converted == 0 || IsCalendarTime(converted)) << converted;
                        // A time that starts off the calendar must give 0 in every mode and
                        // direction, even if the difference would have moved it back onto the
                        // calendar.
                        if (!IsCalendarTime(t)) {
                            EXPECT_EQ(converted, 0);
                        }
                        // Zero must read as an invalid date and not as 1 January 1970, so that an
                        // empty time stays empty on screen.
                        EXPECT_EQ(LocalDateOf(converted).isValid(), converted != 0);
                        (void)LocalTimeOfDay(converted);
                    }
                    // A day for an end time switched on, even when now is moved off the calendar.
                    if (IsCalendarTime(t)) {
                        // A time of 0 has an invalid date, and LocalTimeFromPickers throws on one,
                        // so the end of the day cannot be built blindly from the converted time.
                        EXPECT_NO_THROW((void)EndOfTerminalDay(settings, t));
                    }
                }
            }
        }
    }
    // Off the calendar before any arithmetic.
    EXPECT_EQ(ServerToLocalTime(TableTimeSettings{86400 - 253402297199, 0, 0}, kMax - 5), 0);
    EXPECT_EQ(LocalDateOf(kMax), QDate());
    EXPECT_EQ(FormatGmtTime(kMax, "%Y"), QString());
    // An ordinary difference still moves an ordinary time.
    EXPECT_EQ(ServerToLocalTime(TableTimeSettings{-kWidestClockDifference, 0, 0}, kFirstCalendarTime), kLastCalendarTime);
}

TEST(OrderTime, GmtTextAndPickerTimes)
{
    PinnedEnvironment env("MSK-3");
    // 86400 seconds is exactly one day after the epoch. The pinned zone is three hours ahead, so
    // text formatted in local time would show 03:00:00 instead of midnight.
    EXPECT_EQ(FormatGmtTime(86400, "%Y.%m.%d %H:%M:%S"), QStringLiteral("1970.01.02 00:00:00"));
    EXPECT_EQ(FormatGmtTimeW(86400, QStringLiteral("%d.%m.%y")), QStringLiteral("02.01.70"));
    EXPECT_EQ(FormatGmtTime(86400, ""), QString());

    // Date and time are taken as local and must come back unchanged through the two local readers.
    const TimeValue t = LocalTimeFromPickers(QDate(2010, 3, 5), QTime(10, 30, 15));
    EXPECT_EQ(LocalDateOf(t), QDate(2010, 3, 5));
    EXPECT_EQ(LocalTimeOfDay(t), QTime(10, 30, 15));
    // The date and the time are each left out once with the other half valid, so both need their
    // own check.
    EXPECT_THROW(LocalTimeFromPickers(QDate(), QTime(10, 0)), CInvalidArgException);
    EXPECT_THROW(LocalTimeFromPickers(QDate(2010, 3, 5), QTime()), CInvalidArgException);

    // With no difference and mode 0 the terminal's day is the day of t, and the result is its last
    // second, not the following midnight.
    const TimeValue end = EndOfTerminalDay({0, 0, 0}, t);
    EXPECT_EQ(LocalDateOf(end), QDate(2010, 3, 5));
    EXPECT_EQ(LocalTimeOfDay(end), QTime(23, 59, 59));
}

// --- Prices and amounts ------------------------------------------------------------------

TEST(PriceLimits, MoveTheReferencePriceByThePercentages)
{
    CLSecurity s = MakeSecurity(QStringLiteral("TQBR"), QStringLiteral("SBER"));
    s.WAPRICE = 10000;
    s.OPEN = 5000;
    // The first percentage widens upward and the second downward, both from WAPRICE: 10000 plus
    // 10% is 11000, and 10000 less 5% is 9500. OPEN is set as well but must be ignored while
    // WAPRICE is not 0.
    const auto limits = GetPriceLimits(s, 10, 5);
    // The limits are optional, and the lines below dereference them, so the test has to stop here
    // if there are none.
    ASSERT_TRUE(limits);
    EXPECT_EQ(limits->upper, 11000);
    EXPECT_EQ(limits->lower, 9500);

    s.WAPRICE = 0;
    // With WAPRICE at 0 the base becomes 5000, and 10% more is 5500.
    EXPECT_EQ(GetPriceLimits(s, 10, 0)->upper, 5500);  // OPEN next
    s.OPEN = 0;
    s.PREVWAPRICE = 2000;
    EXPECT_EQ(GetPriceLimits(s, 0, 50)->lower, 1000);  // then PREVWAPRICE
    // Two zero percentages mean that no limits are wanted, even though a reference price of 2000
    // is there.
    EXPECT_FALSE(GetPriceLimits(s, 0, 0));
    s.PREVWAPRICE = 0;
    // Percentages without any reference price give no limits rather than limits of 0.
    EXPECT_FALSE(GetPriceLimits(s, 10, 10));
}

TEST(PriceLimits, LargePricesDoNotOverflow)
{
    CLSecurity s = MakeSecurity(QStringLiteral("TQBR"), QStringLiteral("SBER"));
    // The price fits 32 bits but the limit does not: half as much again is 3,000,000,000, above
    // the 2,147,483,647 an int32_t can hold. Both the arithmetic and the result need a wider type.
    s.WAPRICE = 2'000'000'000;
    EXPECT_EQ(GetPriceLimits(s, 50, 0)->upper, 3'000'000'000);
}

TEST(ValueMode, AmountFromOrderValue)
{
    // The value is divided by price times the third argument: 100000 / (25 * 10) = 400. The fourth
    // argument scales the result, so 10 in its place gives 4000.
    EXPECT_EQ(AmountFromOrderValue(100000, 25.0, 10, 1), 400);
    EXPECT_EQ(AmountFromOrderValue(100000, 25.0, 10, 10), 4000);
    EXPECT_EQ(AmountFromOrderValue(100, 30.0, 1, 1), 3);  // cut, not rounded
    // Each factor is set to 0 in turn, and a negative value follows; all give an amount of 0
    // instead of a division by zero or a negative amount.
    EXPECT_EQ(AmountFromOrderValue(100000, 0.0, 10, 1), 0);
    EXPECT_EQ(AmountFromOrderValue(100000, 25.0, 0, 1), 0);
    EXPECT_EQ(AmountFromOrderValue(100000, 25.0, 10, 0), 0);
    EXPECT_EQ(AmountFromOrderValue(-100, 25.0, 1, 1), 0);
    // The quotient is about 1e40, far beyond int64_t. Converting such a double to an integer is
    // undefined behaviour, so the range has to be checked before the cast.
    EXPECT_EQ(AmountFromOrderValue(1e30, 1e-10, 1, 1), 0);
}

TEST(ChosenSecurity, ProposesTheOppositeQuoteThenAveragePrices)
{
    CLSecurity s = MakeSecurity(QStringLiteral("TQBR"), QStringLiteral("SBER"));
    s.BID = 100;
    s.OFFER = 101;
    s.WAPRICE = 102;
    s.PREVWAPRICE = 103;
    EXPECT_EQ(PriceOfChosenSecurity(s, kSideBuy), 100);
    EXPECT_EQ(PriceOfChosenSecurity(s, kSideSell), 101);
    s.BID = 0;
    // A missing bid falls back to WAPRICE (102), not to the other side's quote (101).
    EXPECT_EQ(PriceOfChosenSecurity(s, kSideBuy), 102);
    s.WAPRICE = 0;
    EXPECT_EQ(PriceOfChosenSecurity(s, kSideBuy), 103);
}

// The table windows preset the quote the order would meet, the reverse of
// what choosing a security in the window proposes.
TEST(OpenedSecurity, PresetsTheQuoteTheOrderMeetsThenAveragePrices)
{
    CLSecurity s = MakeSecurity(QStringLiteral("TQBR"), QStringLiteral("SBER"));
    s.BID = 100;
    s.OFFER = 101;
    s.WAPRICE = 102;
    s.PREVWAPRICE = 103;
    EXPECT_EQ(PriceOfOpenedSecurity(s, kSideBuy), 101);
    EXPECT_EQ(PriceOfOpenedSecurity(s, kSideSell), 100);
    // Only the buy price depends on the offer, so clearing it moves the buy to WAPRICE and leaves
    // the sell at the bid.
    s.OFFER = 0;
    EXPECT_EQ(PriceOfOpenedSecurity(s, kSideBuy), 102);
    EXPECT_EQ(PriceOfOpenedSecurity(s, kSideSell), 100);
    s.WAPRICE = 0;
    EXPECT_EQ(PriceOfOpenedSecurity(s, kSideBuy), 103);
}

// --- Defaults of a new order ----------------------------------------------------------------

TEST(NewOrderDefaults, KindFromTheSessionOrTheSavedValues)
{
    NewOrderSettings s;
    s.initialOrderType = 2;
    s.savedMktLimit = 0;
    s.savedImmCancel = 1;
    // A nonzero initialMktLimit is the order kind plus one, so 1 gives kind 0 and 2 gives kind 1.
    // The immCancel index is then taken from initialOrderType as it stands.
    s.initialMktLimit = 1;
    EXPECT_EQ(InitialKindOfNewOrder(s).orderKind, 0);
    EXPECT_EQ(InitialKindOfNewOrder(s).immCancelIndex, 2);
    s.initialMktLimit = 2;
    EXPECT_EQ(InitialKindOfNewOrder(s).orderKind, 1);
    // Zero switches both results to the saved values: the index becomes 1 from savedImmCancel
    // although initialOrderType is still 2.
    s.initialMktLimit = 0;
    EXPECT_EQ(InitialKindOfNewOrder(s).orderKind, 0);
    EXPECT_EQ(InitialKindOfNewOrder(s).immCancelIndex, 1);
}

TEST(NewOrderDefaults, AmountBySecurityModeThenSession)
{
    struct Case {
        // A securityMode of 0 hands the choice to the session type; the other modes here override
        // it, which is why {1, 2} gives 0 and not the session's 25.
        int securityMode, sessionType;
        int64_t expected;
    };
    const Case cases[] = {
        {0, 0, 0}, {0, 1, 7}, {0, 2, 25},  // the session decides: empty, unchanged, fixed
        {1, 2, 0}, {2, 2, 7}, {3, 0, 40},  // the security's own: empty, automatic, fixed
    };
    for (const Case& c : cases) {
        CLSecurity sec = MakeSecurity(QStringLiteral("TQBR"), QStringLiteral("SBER"));
        sec.AuxValue23 = c.securityMode;  // "_InitialAmountMode"
        sec.AuxValue24 = 40;              // "_FixedAmountValue"
        NewOrderSettings s;
        s.initialAmountType = c.sessionType;
        s.fixedAmount = 25;
        // The last argument is the amount to keep, returned for "unchanged" and "automatic". As 7,
        // 25 and 40 all differ, each result shows where it came from.
        EXPECT_EQ(InitialAmountOfNewOrder(&sec, s, 7), c.expected) << c.securityMode << " " << c.sessionType;
    }
    // Without a security the session settings decide, and their default keeps the amount passed
    // in.
    EXPECT_EQ(InitialAmountOfNewOrder(nullptr, NewOrderSettings{}, 7), 7);
}

TEST(NewOrderDefaults, PriceBySideModeThenSession)
{
    PinnedEnvironment env;
    CLSecurity sec = PricedSecurity();
    // Buy and sell have separate modes: 3 evaluates the side's own expression, here "last" for
    // 10000, while 1 gives 0 whatever the session says.
    sec.AuxValue21 = 3;  // buy: fixed
    sec.AuxText2 = QStringLiteral("last");
    sec.AuxValue22 = 1;  // sell: empty
    NewOrderSettings s;
    EXPECT_EQ(InitialPriceOfNewOrder(&sec, kSideBuy, s, 555), 10000);
    EXPECT_EQ(InitialPriceOfNewOrder(&sec, kSideSell, s, 555), 0);
    // Mode 0 hands the price to the session, whose default setting keeps the 555 passed in;
    // setting initialPriceType to 0 below empties it.
    sec.AuxValue22 = 0;
    EXPECT_EQ(InitialPriceOfNewOrder(&sec, kSideSell, s, 555), 555);
    s.initialPriceType = 0;
    EXPECT_EQ(InitialPriceOfNewOrder(&sec, kSideSell, s, 555), 0);
    EXPECT_EQ(InitialPriceOfNewOrder(nullptr, kSideSell, s, 555), 0);
}

// --- Lists ----------------------------------------------------------------------------------

TEST(OrderLists, BoardsAndSecuritiesByMarketAndBoardFilter)
{
    CLBoard fond;
    fond.BOARDID = QStringLiteral("TQBR");
    // The lower case and trailing space are deliberate: the market must still match "FOND" in the
    // list.
    fond.MARKETID = QStringLiteral("fond ");
    CLBoard forts = fond;
    forts.MARKETID = QStringLiteral("FORTS");
    // A board that names no market passes the market filter instead of dropping out of the list.
    CLBoard noMarket = fond;
    noMarket.MARKETID.clear();
    const QString markets = QStringLiteral("FOND,CURR,MIX,FNDT");
    EXPECT_TRUE(BoardOffered(fond, markets, QString()));
    EXPECT_FALSE(BoardOffered(forts, markets, QString()));
    EXPECT_TRUE(BoardOffered(noMarket, markets, QString()));
    // With no market list the board list decides, and TQBR is not in it.
    EXPECT_FALSE(BoardOffered(fond, QString(), QStringLiteral("EQRP,NADM")));

    CLSecurity s = MakeSecurity(QStringLiteral("EQRP"), QStringLiteral("GAZP"));
    s.MARKETCODE = QStringLiteral("FOND");
    EXPECT_TRUE(SecurityOffered(s, QString(), QStringLiteral("EQRP,NADM"), QString()));
    // The last argument narrows the list to one board, on top of the market filter: EQRP passes
    // and TQBR is refused.
    EXPECT_TRUE(SecurityOffered(s, markets, QString(), QStringLiteral("EQRP")));
    EXPECT_FALSE(SecurityOffered(s, markets, QString(), QStringLiteral("TQBR")));
    // A hidden row is refused even though its market matches and no board is chosen.
    s.m_nState = kStateHidden;
    EXPECT_FALSE(SecurityOffered(s, markets, QString(), QString()));

    s.PersonalExport = 1;
    EXPECT_EQ(SecurityItemText(s), QStringLiteral("GAZP ao [exp]"));
    // Without a short name the security code stands in, in brackets, so that the list has no blank
    // entry.
    s.SHORTNAME.clear();
    s.PersonalExport = 0;
    EXPECT_EQ(SecurityItemText(s), QStringLiteral("[GAZP]"));
}

// --- Control states ---------------------------------------------------------------------------

OrderControlInputs MicexLimitedBuy()
{
    // Side and order kind keep the struct's defaults; the tests that depend on another value set
    // it themselves.
    OrderControlInputs in;
    in.hasSecurity = true;
    in.server = QStringLiteral("MICEX");
    in.stopOrdersAvailable = true;
    in.marketLimitOffered = true;
    return in;
}

TEST(OrderControls, WithoutSecurityTheValuesAreEmptyAndDisabled)
{
    OrderControlInputs in = MicexLimitedBuy();
    in.hasSecurity = false;
    const OrderControlStates c = ComputeOrderControls(in);
    // An edit has to be blank as well as disabled, or it would go on showing a value that belongs
    // to no security.
    for (const ControlState* edit : {&c.amount, &c.price, &c.trigger}) {
        EXPECT_FALSE(edit->enabled);
        EXPECT_TRUE(edit->blank);
    }
    EXPECT_FALSE(c.hidden.visible);
    EXPECT_FALSE(c.stopType.enabled);
    EXPECT_TRUE(c.stopEndPickers.blank);
}

TEST(OrderControls, MarketShowsMarketInAReadOnlyPrice)
{
    OrderControlInputs in = MicexLimitedBuy();
    // Checked before the kind is changed, so that the market text is shown to come from the kind
    // alone.
    EXPECT_FALSE(ComputeOrderControls(in).priceShowsMarket);
    in.orderKind = kKindMarket;
    const OrderControlStates c = ComputeOrderControls(in);
    EXPECT_TRUE(c.priceShowsMarket);
    EXPECT_TRUE(c.price.readOnly);
    EXPECT_FALSE(c.iceberg.visible);  // a market order is never an iceberg
}

TEST(OrderControls, TriggerPriceOnlyForStopTypesPAndL)
{
    OrderControlInputs in = MicexLimitedBuy();
    in.stopMode = true;
    for (const char* code : {"P", "L"}) {
        in.stopTypeCode = QString::fromLatin1(code);
        const OrderControlStates c = ComputeOrderControls(in);
        EXPECT_TRUE(c.trigger.enabled && !c.trigger.blank) << code;
    }
    // A blank stop type empties the trigger price but leaves the type list enabled, as that list
    // is where P or L gets chosen.
    in.stopTypeCode = QStringLiteral(" ");
    OrderControlStates c = ComputeOrderControls(in);
    EXPECT_FALSE(c.trigger.enabled);
    EXPECT_TRUE(c.trigger.blank);
    EXPECT_TRUE(c.stopType.enabled);
    EXPECT_TRUE(c.stopEndPickers.blank);
    // The end pickers stay blank until the end time is switched on, even in stop mode.
    in.stopEndOn = true;
    EXPECT_FALSE(ComputeOrderControls(in).stopEndPickers.blank);
    // stopEndOn is still true here, so leaving stop mode must disable the end check by itself.
    in.stopMode = false;
    c = ComputeOrderControls(in);
    EXPECT_FALSE(c.stopType.enabled);
    EXPECT_FALSE(c.stopEndCheck.enabled);
}

TEST(OrderControls, IcebergByServerAndSupport)
{
    struct Case {
        const char* server;
        // -1 leaves the decision to the server name, while 1 and 0 force it: 1 brings the iceberg
        // check to TEST and 0 removes it from MICEX. For SPBEX_FUT even 1 does not, and the
        // order-end controls are shown instead.
        int support;
        bool iceberg;    // the check is shown
        bool orderEnd;   // the order-end controls are shown
    };
    const Case cases[] = {
        {"MICEX", -1, true, false},     {"MICEX_CUR", -1, true, false}, {"TEST", -1, false, false},
        {"TEST", 1, true, false},       {"MICEX", 0, false, false},     {"SPBEX_FUT", 1, false, true},
        {"SPBEX_OPT", -1, false, true},
    };
    for (const Case& k : cases) {
        OrderControlInputs in = MicexLimitedBuy();
        in.server = QString::fromLatin1(k.server);
        in.icebergSupport = k.support;
        // The hidden amount needs the iceberg option to be on, so it is set in every row; the
        // field must still vanish wherever the check itself is not shown.
        in.iceberg = true;
        const OrderControlStates c = ComputeOrderControls(in);
        EXPECT_EQ(c.iceberg.visible, k.iceberg) << k.server << k.support;
        EXPECT_EQ(c.hidden.visible, k.iceberg) << k.server << k.support;
        EXPECT_EQ(c.orderEndCheck.visible, k.orderEnd) << k.server;
    }
}

TEST(OrderControls, CcpRepoModeHidesStopAndHiddenControls)
{
    OrderControlInputs in = MicexLimitedBuy();
    // Stop mode and iceberg are switched on as well, to show that this mode overrides them.
    in.ccpRepoMode = true;
    in.stopMode = true;
    in.iceberg = true;
    const OrderControlStates c = ComputeOrderControls(in);
    for (const ControlState* s : {&c.hidden, &c.trigger, &c.stopType, &c.stopEndCheck, &c.stopEndPickers}) {
        EXPECT_FALSE(s->visible);
        EXPECT_FALSE(s->enabled);
    }
    EXPECT_FALSE(c.stopCheck.visible);
}

TEST(OrderControls, ModeControls)
{
    OrderControlInputs in = MicexLimitedBuy();
    in.changing = true;
    in.side = kSideSell;
    in.issuesAvailable = true;
    // On a sell with depo accounts listed, their list takes the place of the account ID field; the
    // switch to buy below reverses that and also hides the issues.
    in.depoAccountsListed = true;
    OrderControlStates c = ComputeOrderControls(in);
    EXPECT_FALSE(c.lockedLists.enabled);
    EXPECT_TRUE(c.issues.visible);
    EXPECT_TRUE(c.depoAccounts.visible);
    EXPECT_FALSE(c.accountId.visible);
    EXPECT_FALSE(c.comment.visible);
    // A comment field that is not offered is blanked too, not merely hidden.
    EXPECT_TRUE(c.comment.blank);

    in.enableSubRef = true;
    in.side = kSideBuy;
    c = ComputeOrderControls(in);
    EXPECT_TRUE(c.comment.visible && c.comment.enabled);
    EXPECT_FALSE(c.depoAccounts.visible);
    EXPECT_TRUE(c.accountId.visible && c.accountId.readOnly);
    EXPECT_FALSE(c.issues.visible);
    EXPECT_FALSE(c.marketMaker.visible);

    // The interface decides whether the market or limit choice is offered, and a null interface
    // counts as not offering it.
    EXPECT_TRUE(MarketLimitOffered(&BrokerIface()));
    EXPECT_FALSE(MarketLimitOffered(nullptr));
}

TEST(OrderLists, ValueListsOfTheOrderTransactions)
{
    const std::vector<EnumChoice> imm =
        FieldEnumChoices(ExchangeIface(), QStringLiteral("ORDER"), QStringLiteral("IMMCANCEL"));
    // The size is asserted because the lines below index the list.
    ASSERT_EQ(imm.size(), 3u);
    EXPECT_EQ(imm[0].code, QStringLiteral(" "));
    EXPECT_EQ(imm[0].text, QStringLiteral("Put in queue"));
    EXPECT_EQ(imm[2].code, QStringLiteral("W"));
    const std::vector<EnumChoice> stops =
        FieldEnumChoices(BrokerIface(), QStringLiteral("STOPORDER"), QStringLiteral("STOPTYPE"));
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_EQ(stops[1].code, QStringLiteral("L"));
    EXPECT_EQ(stops[1].text, QStringLiteral("Stop loss"));
    // A transaction and field that yield no value list give an empty list rather than an error, so
    // callers can fill a control from it directly.
    EXPECT_TRUE(FieldEnumChoices(ExchangeIface(), QStringLiteral("STOPORDER"), QStringLiteral("STOPTYPE")).empty());
    EXPECT_TRUE(FieldEnumChoices(ExchangeIface(), QStringLiteral("ORDER"), QStringLiteral("ACCOUNT")).empty());
    // A code outside the list gives -1, which cannot be mistaken for the first entry at index 0.
    EXPECT_EQ(FieldEnumValueIndex(ExchangeIface(), QStringLiteral("ORDER"), QStringLiteral("BUYSELL"),
                                  QStringLiteral("X")),
              -1);
    // An order read from its table holds the blank code trimmed.
    for (const QString& blank : {QStringLiteral(" "), QString()})
        EXPECT_EQ(FieldEnumValueIndex(ExchangeIface(), QStringLiteral("ORDER"), QStringLiteral("IMMCANCEL"), blank), 0);
    // This call takes the name of the value type, where the calls above take a transaction and a
    // field.
    EXPECT_EQ(FormatEnumValue(BrokerIface(), QStringLiteral("TMktLimit"), QStringLiteral("M")),
              QStringLiteral("Market"));
}

TEST(OrderOkRule, NeedsAccountSecurityAmountAndClientAndSaysWhichIsMissing)
{
    const struct {
        const char* what;
        bool ready;
        const char* account;
        // Used only when account is empty: the first row passes on "L01" alone, and "no account at
        // all" fails because both are empty.
        const char* defaultAccount;
        bool security;
        int64_t amount;
        const char* client;
        const char* blocker;   // "" when OK is enabled
    } cases[] = {
        {"all there, the default account", true, "", "L01", true, 1, "C1", ""},
        {"not ready", false, "A", "", true, 1, "C1", "Connecting: orders can be sent once the slot is ready"},
        {"no account at all", true, "", "", true, 1, "C1", "Choose the account ID the order is entered for"},
        {"no security", true, "A", "", false, 1, "C1", "Choose the security to trade"},
        {"amount 0", true, "A", "", true, 0, "C1", "Enter an amount above 0"},
        {"no client", true, "A", "", true, 1, "", "Choose the client account"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString account = QString::fromLatin1(c.account), fallback = QString::fromLatin1(c.defaultAccount);
        const QString client = QString::fromLatin1(c.client);
        EXPECT_EQ(OrderOkBlocker(c.ready, account, fallback, c.security, c.amount, client), QString::fromLatin1(c.blocker));
        // The enabled state must agree with the message: OK is enabled exactly when the expected
        // blocker is an empty string, tested by its first character.
        EXPECT_EQ(OrderOkEnabled(c.ready, account, fallback, c.security, c.amount, client), *c.blocker == 0);
    }
}

TEST(OrderValueRange, SaysTheRangeAtTheValuesDecimalsWithGrouping)
{
    // The upper bound is the largest 32-bit value, 2,147,483,647, written at the field's decimals,
    // so two decimals give 21,474,836.47. The last argument is the minimum in the same units, so 1
    // reads as 0.01.
    EXPECT_EQ(ValueRangeText(QStringLiteral("price"), 2, 1), QStringLiteral("The price must be between 0.01 and 21,474,836.47"));
    EXPECT_EQ(ValueRangeText(QStringLiteral("amount"), 0, 1), QStringLiteral("The amount must be between 1 and 2,147,483,647"));
    EXPECT_EQ(ValueRangeText(QStringLiteral("hidden amount"), 0, 0),
              QStringLiteral("The hidden amount must be between 0 and 2,147,483,647"));
}

TEST(NumberFieldBlocker, SaysWhatTheFieldTakesInTheTradersWords)
{
    struct Case {
        const char* what;
        // Changes the wording only when no decimals are allowed: "whole lots" for an amount and
        // "whole numbers" for a price.
        bool lots;
        int decimals;
        NumberTextFault fault;
        const char* text;
    };
    const Case cases[] = {
        {"amount", true, 0, NumberTextFault::None, ""},
        {"amount", true, 0, NumberTextFault::ExtraDecimals, "The amount takes whole lots only"},
        {"amount", true, 1, NumberTextFault::ExtraDecimals, "The amount takes at most one decimal"},
        {"amount", true, 3, NumberTextFault::ExtraDecimals, "The amount takes at most 3 decimals"},
        {"price", false, 0, NumberTextFault::ExtraDecimals, "The price takes whole numbers only"},
        {"price", false, 2, NumberTextFault::ExtraDecimals, "The price takes at most 2 decimals"},
        {"price", false, 2, NumberTextFault::OutOfRange, "The price must be between 0.01 and 21,474,836.47"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The 1 is the smallest allowed value in scaled units, which the out-of-range message
        // shows as 0.01 at two decimals.
        EXPECT_EQ(NumberFieldBlocker(QString::fromLatin1(c.what), c.lots, c.decimals, 1, c.fault),
                  QString::fromLatin1(c.text));
    }
}

TEST(OrderWindowTexts, CommentFitsTheBrokerReferenceAndCaptionNamesModeAndSide)
{
    // One place is kept between reference and comment: 10 less 3 for "ABC" less 1 leaves 6
    // characters.
    EXPECT_EQ(FitComment(QStringLiteral("ABC"), QStringLiteral("0123456789"), 10), QStringLiteral("012345"));
    EXPECT_EQ(FitComment(QStringLiteral("ABC"), QStringLiteral("01"), 10), QStringLiteral("01"));
    // The reference is already longer than the limit, so the room left is negative and must be
    // treated as none.
    EXPECT_EQ(FitComment(QStringLiteral("ABCDEFGHIJKL"), QStringLiteral("01"), 10), QString());

    // Until the slot is ready the caption says only that it is waiting, whatever the mode and
    // side.
    EXPECT_EQ(OrderWindowCaption(QStringLiteral("Slot 1"), false, true, true, kSideSell),
              QStringLiteral("Slot 1: Waiting..."));
    EXPECT_EQ(OrderWindowCaption(QStringLiteral("Slot 1"), true, true, true, kSideSell),
              QStringLiteral("Slot 1: Change CCP Repo Order (Sell)"));
    EXPECT_EQ(OrderWindowCaption(QStringLiteral("01"), true, false, false, kSideBuy),
              QStringLiteral("01: Add Order (Buy)"));
}

} // namespace
