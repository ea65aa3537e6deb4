/*
 * Turns an existing order or deal record into the editable entry a window starts from. Coded
 * fields such as BUYSELL first become positions in the session's value lists, and the side, kind
 * or direction follows from the position. An order's end times pass from the exchange's clock to
 * the terminal's before they are split into date and time. Both loaders store a pointer to the
 * source record in the entry, so the record has to outlive it.
 */
#include "orders/OrderLoad.h"

#include "core/ScaledDecimal.h"
#include "core/LogTrace.h"
#include "core/TextHelpers.h"
#include "orders/EnumValues.h"
#include "orders/OrderTime.h"
#include "tables/rows/Security.h"

#include <limits>

// The first description that has a list for the field settles the answer: a code missing from the
// broker's list is not looked up in the exchange's.
int OrderValuePosition(const OrderSessionValues& session, const QString& transaction, const QString& field,
                       const QString& code)
{
    for (const CMicexIface* iface : {session.broker, session.exchange}) {
        if (iface && FindFieldEnum(*iface, transaction, field))
            return FieldEnumValueIndex(*iface, transaction, field, code);
    }
    return -1;
}

// Position 1 means sell and everything else, -1 included, counts as buy. With the opposite
// requested, 1 gives buy while 0 and -1 give sell.
int SideOfRecord(int buySellPosition, bool opposite)
{
    if (opposite)
        return buySellPosition == 1 ? kSideBuy : kSideSell;
    return buySellPosition == 1 ? kSideSell : kSideBuy;
}

namespace {

// The terminal time of a time the gateway sent; 0, with a log line, for one
// that has no place in the calendar (shown as no time).
TimeValue TerminalTimeOf(const TableTimeSettings& settings, const CLOrder& o, const char* field, TimeValue t)
{
    const TimeValue local = ServerToLocalTime(settings, t);
    if (local == 0)
        LogTrace("Order %lld: %s %lld lies outside the calendar and is shown as no time", (long long)o.ORDERNO, field,
                 (long long)t);
    return local;
}

} // namespace

LoadedOrder LoadOrderEntry(const CLOrder& o, bool stopMode, bool iceberg, const OrderSessionValues& s,
                           TimeValue nowUtc)
{
    LoadedOrder l;
    l.ccpRepoMode = IsCcpBoard(o.SECBOARD, s.ccpOrderBoards);
    l.transaction = l.ccpRepoMode ? QStringLiteral("CCP_REPO_ORDER") : QStringLiteral("ORDER");
    OrderEntry& e = l.entry;
    e.sourceOrder = &o;
    e.stopMode = stopMode;
    e.iceberg = iceberg;
    e.side = OrderValuePosition(s, l.transaction, QStringLiteral("BUYSELL"), o.BUYSELL) == 1 ? kSideSell : kSideBuy;
    e.orderKind = OrderValuePosition(s, l.transaction, QStringLiteral("MKTLIMIT"), o.MKTLIMIT) == 0 ? kKindMarket
                                                                                                   : kKindLimited;
    // A code without a position yields -1, which is no usable list index, so it falls back to the
    // first value.
    e.immCancelIndex = qMax(0, OrderValuePosition(s, l.transaction, QStringLiteral("IMMCANCEL"), o.IMMCANCEL));
    e.marketMaker = o.MARKETMAKER() == QLatin1String("Y");

    // With QUANTITY 100 and BALANCE 40 the amount is 40, the part still open. With QUANTITY 100
    // and BALANCE 500 it stays 100, and an iceberg order gets the other 400 as hidden below.
    e.amount = stopMode ? o.QUANTITY : qMin(o.QUANTITY, o.BALANCE);
    const bool hiddenKept = iceberg && !stopMode && e.orderKind == kKindLimited && e.immCancelIndex == 0;
    // The gateway's numbers may lie anywhere in 64 bits: a hidden part
    // beyond them is none.
    int64_t hidden = 0;
    e.hidden = hiddenKept && !__builtin_sub_overflow(o.BALANCE, o.QUANTITY, &hidden) ? qMax<int64_t>(0, hidden) : 0;
    e.price = o.PRICE;
    e.triggerPrice = o.ALERTPRICE();
    e.stopTypeCode = o.STOPTYPE();

    const TimeValue orderEnd = o.ORDERENDTIME < 1 ? 0 : TerminalTimeOf(s.time, o, "ORDERENDTIME", o.ORDERENDTIME);
    if (orderEnd == 0) {
        e.orderEndOn = false;
        e.orderEndTime = QTime(0, 0, 0);
        // If the current time cannot be converted either, the unconverted UTC value supplies the
        // date, so the picker still gets a day.
        const TimeValue today = ServerToLocalTime(s.time, nowUtc);
        e.orderEndDate = LocalDateOf(today != 0 ? today : nowUtc);
    } else {
        e.orderEndOn = true;
        e.orderEndDate = LocalDateOf(orderEnd);
        e.orderEndTime = LocalTimeOfDay(orderEnd);
    }
    const TimeValue stopEnd = o.ENDTIME() == 0 ? 0 : TerminalTimeOf(s.time, o, "ENDTIME", o.ENDTIME());
    e.stopEndOn = stopEnd != 0;
    e.stopEndDate = LocalDateOf(stopEnd);
    e.stopEndTime = LocalTimeOfDay(stopEnd);

    l.board = o.SECBOARD;
    l.secCode = o.SECCODE;
    l.issueCode = o.ISSUECODE;
    e.issueCode = o.ISSUECODE;
    e.clientCode = TextBeforeSlash(o.BROKERREF);
    e.comment = TextAfterSlash(o.BROKERREF);
    e.tradeAccount = o.ACCOUNT;
    return l;
}

namespace {

// Marks a discount that has no value. It has to be tested before formatting, or the field would
// show a huge negative number.
constexpr int32_t kAbsent = std::numeric_limits<int32_t>::min();

// The cap of 18 matches the largest power of ten that fits in a signed 64-bit integer.
QString Shown(int64_t value, int decimals)
{
    return FormatScaled(value, qBound(0, decimals, 18), false, true);
}

} // namespace

LoadedDeal LoadDealEntry(const CLOrder& deal, bool ccpMode, const OrderSessionValues& s, const CLSecurity* security)
{
    LoadedDeal l;
    DealEntry& e = l.entry;
    e.ccpMode = ccpMode;
    e.security = security;
    const int decimals = security ? security->DECIMALS : 2;
    e.direction =
        LoadedDealDirection(OrderValuePosition(s, QStringLiteral("ORDER"), QStringLiteral("BUYSELL"), deal.BUYSELL),
                            ccpMode);
    e.amount = deal.QUANTITY;
    e.price = deal.PRICE;
    e.price2 = deal.PRICE2;
    e.repoRate = deal.REPORATE();
    e.refundRate = deal.REFUNDRATE();
    e.repoTerm = deal.REPOTERM();
    e.startDiscount = deal.STARTDISCOUNT();
    e.lowerDiscount = deal.LOWERDISCOUNT();
    e.upperDiscount = deal.UPPERDISCOUNT();
    // The value is brought to two decimals here, which is why its text below is formatted with 2
    // and not with the security's decimals.
    e.repoValue = RepoValueInTwoDecimals(deal.REPOVALUE(), s.broker, security);
    // The edits show the loaded values, so the optional ones are sent; an
    // absent discount shows empty.
    e.price2Text = Shown(e.price2, decimals);
    e.repoRateText = Shown(e.repoRate, decimals);
    e.refundRateText = Shown(e.refundRate, 2);
    e.repoTermText = QString::number(e.repoTerm);
    e.repoValueText = Shown(e.repoValue, 2);
    e.startDiscountText = e.startDiscount == kAbsent ? QString() : Shown(e.startDiscount, decimals);
    e.lowerDiscountText = e.lowerDiscount == kAbsent ? QString() : Shown(e.lowerDiscount, decimals);
    e.upperDiscountText = e.upperDiscount == kAbsent ? QString() : Shown(e.upperDiscount, decimals);

    l.board = deal.SECBOARD;
    l.secCode = deal.SECCODE;
    e.clientCode = TextBeforeSlash(deal.BROKERREF);
    e.comment = TextAfterSlash(deal.BROKERREF);
    l.tradeAccount = deal.ACCOUNT;
    e.accountIdText = deal.ACCOUNT;
    e.sourceOrder = &deal;
    l.confirmatorFirmId = deal.CPFIRMID;

    l.offered = deal.DialogFlag1 == 0 && deal.DialogFlag2 != 0;
    if (l.offered) {
        l.working = deal;
        std::swap(l.working.FIRMID, l.working.CPFIRMID);
        // After the exchange this is the firm that was FIRMID in the deal: with FIRMID A and
        // CPFIRMID B, the confirmator becomes A.
        l.confirmatorFirmId = l.working.CPFIRMID;
        // The client code, comment and account copied above came from the offered record, so they
        // are emptied for the user to enter their own.
        e.clientCode.clear();
        e.comment.clear();
        l.tradeAccount.clear();
        e.accountIdText.clear();
        e.matchRef = deal.MATCHREF;
    }
    return l;
}
