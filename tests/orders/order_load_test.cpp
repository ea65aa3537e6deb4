// Filling the order and deal windows from existing records: what a changed
// order, a picked book row and a changed or offered deal open with, and that
// a loaded order rebuilds into the order it came from.
#include "orders/OrderLoad.h"
#include "support/OrderFixture.h"

#include "core/CalendarTime.h"
#include "core/EventList.h"
#include "core/ProtocolValues.h"
#include "orders/OrderTime.h"
#include "platform/Clock.h"
#include "session/RequestSocket.h"
#include "tables/rows/Settlement.h"
#include "tests/support/EventLogTail.h"

#include <QDateTime>
#include <QMutexLocker>

#include <limits>

#include <gtest/gtest.h>

using namespace orderfixture;

namespace {

CLOrder PartlyFilledSell()
{
    CLOrder o;
    o.ORDERNO = 901;
    o.SECBOARD = QStringLiteral("TQBR");
    o.SECCODE = QStringLiteral("GAZP");
    o.ISSUECODE = QStringLiteral("ISS1");
    o.BUYSELL = QStringLiteral("S");
    o.MKTLIMIT = QStringLiteral("L");
    o.IMMCANCEL = QStringLiteral(" ");
    o.ACCOUNT = QStringLiteral("L01-00000F00");
    o.BROKERREF = QStringLiteral("C1/note");
    o.PRICE = 2550;
    o.QUANTITY = 10;
    o.BALANCE = 4;
    o.ORDERENDTIME = 1267772400;  // 05.03.10 10:00 at +3
    o.Terms().MARKETMAKER = QStringLiteral("Y");
    return o;
}

TEST(OrderLoad, AChangedOrderOpensWithWhatIsLeftOfIt)
{
    PinnedEnvironment env;
    const OrderSessionValues session = GatewaySession();
    const CLOrder order = PartlyFilledSell();
    const LoadedOrder l = LoadOrderEntry(order, false, false, session, 1267772400);
    EXPECT_EQ(l.transaction, QStringLiteral("ORDER"));
    EXPECT_FALSE(l.ccpRepoMode);
    EXPECT_EQ(l.entry.side, kSideSell);
    EXPECT_EQ(l.entry.orderKind, kKindLimited);
    EXPECT_EQ(l.entry.immCancelIndex, 0);  // put in queue
    EXPECT_EQ(l.entry.amount, 4);  // the balance
    EXPECT_EQ(l.entry.hidden, 0);
    EXPECT_TRUE(l.entry.marketMaker);
    EXPECT_TRUE(l.entry.orderEndOn);
    EXPECT_EQ(l.entry.orderEndDate, QDate(2010, 3, 5));
    EXPECT_EQ(l.entry.orderEndTime, QTime(10, 0));
    EXPECT_FALSE(l.entry.stopEndOn);
    EXPECT_EQ(l.entry.clientCode, QStringLiteral("C1"));
    EXPECT_EQ(l.entry.comment, QStringLiteral("note"));
    EXPECT_EQ(l.entry.tradeAccount, QStringLiteral("L01-00000F00"));
    EXPECT_EQ(l.secCode, QStringLiteral("GAZP"));

    // Re-entered as it was left.
    CLSecurity security = MakeSecurity(QStringLiteral("TQBR"), QStringLiteral("GAZP"));
    OrderEntry entry = l.entry;
    entry.security = &security;
    const OrderBuild b = BuildOrderParams(l.transaction, entry, session);
    ASSERT_TRUE(b.ok) << b.error.toStdString();
    EXPECT_EQ(b.order.BUYSELL, order.BUYSELL);
    EXPECT_EQ(b.order.IMMCANCEL, order.IMMCANCEL);
    EXPECT_EQ(b.order.MKTLIMIT, order.MKTLIMIT);
    EXPECT_EQ(b.order.ISSUECODE, order.ISSUECODE);
    EXPECT_EQ(b.order.PRICE, order.PRICE);
    EXPECT_EQ(b.order.QUANTITY, 4);
    EXPECT_EQ(b.order.ORDERENDTIME, order.ORDERENDTIME);
    EXPECT_EQ(b.order.BROKERREF, QStringLiteral("C1/NOTE"));
}

TEST(OrderLoad, StopOrdersKeepTheirQuantityAndEndTimeAndCcpBoardsTheirTransaction)
{
    PinnedEnvironment env;
    const OrderSessionValues session = GatewaySession();
    CLOrder order = PartlyFilledSell();
    order.SECBOARD = QStringLiteral("EQRP");
    order.ORDERENDTIME = 0;
    order.Terms().ENDTIME = 1267774215;
    order.Terms().STOPTYPE = QStringLiteral("P");
    order.Terms().ALERTPRICE = 2600;
    order.Terms().MARKETMAKER = QStringLiteral("N");
    const LoadedOrder l = LoadOrderEntry(order, true, true, session, 1267772400);
    EXPECT_EQ(l.transaction, QStringLiteral("CCP_REPO_ORDER"));
    EXPECT_TRUE(l.ccpRepoMode);
    EXPECT_EQ(l.entry.amount, 10);
    EXPECT_EQ(l.entry.triggerPrice, 2600);
    EXPECT_EQ(l.entry.stopTypeCode, QStringLiteral("P"));
    EXPECT_TRUE(l.entry.stopEndOn);
    EXPECT_EQ(l.entry.stopEndTime, QTime(10, 30, 15));
    EXPECT_FALSE(l.entry.orderEndOn);
    EXPECT_EQ(l.entry.orderEndDate, QDate(2010, 3, 5));  // today
    EXPECT_FALSE(l.entry.marketMaker);

    // An iceberg keeps its hidden part only as a limited order of the first
    // immediate-cancel value.
    CLOrder iceberg = PartlyFilledSell();
    iceberg.QUANTITY = 3;
    iceberg.BALANCE = 10;
    EXPECT_EQ(LoadOrderEntry(iceberg, false, true, session, 0).entry.hidden, 7);
    EXPECT_EQ(LoadOrderEntry(iceberg, false, false, session, 0).entry.hidden, 0);
    iceberg.IMMCANCEL = QStringLiteral("W");
    const LoadedOrder cancelsItsBalance = LoadOrderEntry(iceberg, false, true, session, 0);
    EXPECT_EQ(cancelsItsBalance.entry.immCancelIndex, 2);
    EXPECT_EQ(cancelsItsBalance.entry.hidden, 0);
}

// An ORDERS row with an end time near the top of the 64-bit range, after a
// login whose zero time lies in the year 9999 (the order window's clock
// difference then is about -2.5e11 s): the end times are no times, shown
// off, with a log line naming the field; nothing overflows.
TEST(OrderLoad, EndTimesOffTheCalendarAreShownAsNoneWithALogLine)
{
    PinnedEnvironment env;
    OrderSessionValues session = GatewaySession();
    session.time.mode = 0;
    session.time.clockDifference = 86400 - ParseIsoDateTime(QStringLiteral("9999-12-31 23:59:59"));
    for (const TimeValue end : {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max() - 86400,
                                kLastCalendarTime + 1}) {
        SCOPED_TRACE(end);
        CLOrder order = PartlyFilledSell();
        order.ORDERENDTIME = end;
        order.Terms().ENDTIME = end;
        const qsizetype before = testlog::EventCount();
        const LoadedOrder l = LoadOrderEntry(order, false, false, session, 1267772400);
        EXPECT_FALSE(l.entry.orderEndOn);
        EXPECT_FALSE(l.entry.stopEndOn);
        EXPECT_EQ(l.entry.orderEndDate, QDate(2010, 3, 5)) << "today, as for an order without an end time";
        const QStringList logged = testlog::EventsSince(before);
        ASSERT_EQ(logged.size(), 2) << logged.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(logged[0].contains(QLatin1String("ORDERENDTIME"))) << logged[0].toStdString();
        EXPECT_TRUE(logged[1].contains(QLatin1String("ENDTIME"))) << logged[1].toStdString();
    }
}

// Absurd system times from the gateway through the slot's clock, then
// through the order window's conversions: a time off the calendar, or one
// further from the terminal's clock than the kept 32-bit difference holds
// (71 years ahead), is logged and ignored (the kept difference
// stays, never one cut to fit); any other is kept as measured, and no time
// converted through it overflows.
TEST(ServerClock, AbsurdServerTimesAreIgnoredOrBoundedAndConversionsStayInTheCalendar)
{
    PinnedEnvironment env;
    CRequestSocket session;
    auto* row = new CLSysTime;
    session.m_TESYSTIME.AddTail(row);
    session.m_appliedPassTick = uint32_t(session.Clock().NowMs());
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    row->TIME = now + 3600;
    session.UpdateServerTimeOffset();
    ASSERT_NEAR(double(session.m_nServerTimeOffset), 3600.0, 2.0);

    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    struct Case {
        TimeValue server;
        bool kept;         // the earlier difference stays
        bool logged;
    };
    constexpr int64_t kYear = 31556952;  // seconds in a mean Gregorian year
    const Case cases[] = {
        {kMax, true, true},
        {kMax - 1000, true, true},
        {kLastCalendarTime + 1, true, true},
        {kLastCalendarTime, true, true},            // beyond the 32-bit difference
        {now + 71 * kYear, true, true},
        {now + 60 * kYear, false, false},           // far, but kept as it is
        {now - 3 * 3600, false, false},             // an ordinary clock moves it
        {-5, true, false},                          // no time at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        const int before = session.m_nServerTimeOffset;
        const qsizetype events = testlog::EventCount();
        row->TIME = c.server;
        session.UpdateServerTimeOffset();
        if (c.kept) {
            EXPECT_EQ(session.m_nServerTimeOffset, before);
        } else {
            EXPECT_NEAR(double(session.m_nServerTimeOffset), double(c.server - now), 2.0) << "as measured";
        }
        EXPECT_EQ(testlog::EventCount() > events, c.logged) << testlog::EventsSince(events).join(QLatin1Char('|')).toStdString();
        session.UpdateServerTime();
        const TableTimeSettings settings = session.TimeSettings();
        for (const TimeValue t : {TimeValue(now), kMax, kMax - 86400, kLastCalendarTime, kFirstCalendarTime}) {
            for (const TimeValue converted : {ServerToLocalTime(settings, t), LocalToServerTime(settings, t)})
                EXPECT_TRUE(converted == 0 || IsCalendarTime(converted)) << t << " -> " << converted;
        }
        EXPECT_NE(ServerToLocalTime(settings, now), 0);
    }
}

TEST(OrderLoad, SideOfABookRow)
{
    EXPECT_EQ(SideOfRecord(0, false), kSideBuy);
    EXPECT_EQ(SideOfRecord(1, false), kSideSell);
    EXPECT_EQ(SideOfRecord(1, true), kSideBuy);   // an offer opens a buy
    EXPECT_EQ(SideOfRecord(0, true), kSideSell);
    EXPECT_EQ(SideOfRecord(-1, true), kSideSell);
    EXPECT_EQ(OrderValuePosition(GatewaySession(), QStringLiteral("ORDER"), QStringLiteral("BUYSELL"),
                                 QStringLiteral("S")),
              1);
}

TEST(DealLoad, AnOfferedDealIsWorkedOnWithItsFirmsExchanged)
{
    PinnedEnvironment env;
    CLOrder deal;
    deal.ORDERNO = 77;
    deal.SECBOARD = QStringLiteral("RPMA");
    deal.SECCODE = QStringLiteral("SU26");
    deal.BUYSELL = QStringLiteral("S");
    deal.FIRMID = QStringLiteral("MC0001");
    deal.CPFIRMID = QStringLiteral("MC0002");
    deal.MATCHREF = QStringLiteral("M9");
    deal.BROKERREF = QStringLiteral("C7/x");
    deal.ACCOUNT = QStringLiteral("L02");
    deal.QUANTITY = 5;
    deal.PRICE = 10050;
    deal.Terms().REPOVALUE = 123456;
    deal.Terms().STARTDISCOUNT = std::numeric_limits<int32_t>::min();
    deal.Terms().LOWERDISCOUNT = 70000;
    deal.DialogFlag2 = 1;  // addressed to us
    const CLSecurity security = MakeSecurity(QStringLiteral("RPMA"), QStringLiteral("SU26"), 4);
    const LoadedDeal l = LoadDealEntry(deal, false, GatewaySession(), &security);
    EXPECT_TRUE(l.offered);
    EXPECT_EQ(l.working.FIRMID, QStringLiteral("MC0002"));
    EXPECT_EQ(l.working.CPFIRMID, QStringLiteral("MC0001"));
    EXPECT_EQ(l.confirmatorFirmId, QStringLiteral("MC0001"));  // the firm that offered it
    EXPECT_TRUE(l.entry.clientCode.isEmpty());
    EXPECT_TRUE(l.tradeAccount.isEmpty());
    EXPECT_EQ(l.entry.matchRef, QStringLiteral("M9"));
    EXPECT_EQ(l.entry.direction, kSideSell);
    EXPECT_EQ(l.entry.repoValue, 1234);  // REPOVALUE in the security's four decimals: 12.3456
    EXPECT_TRUE(l.entry.startDiscountText.isEmpty());
    EXPECT_EQ(l.entry.lowerDiscountText, QStringLiteral("7.0000"));

    deal.DialogFlag1 = 1;  // our own: changed, not accepted
    const LoadedDeal own = LoadDealEntry(deal, true, GatewaySession(), &security);
    EXPECT_FALSE(own.offered);
    EXPECT_EQ(own.entry.clientCode, QStringLiteral("C7"));
    EXPECT_EQ(own.confirmatorFirmId, QStringLiteral("MC0002"));
    EXPECT_TRUE(own.entry.matchRef.isEmpty());
    EXPECT_EQ(own.entry.direction, kSideBuy);  // CCP mode reads the side reversed
}

} // namespace
