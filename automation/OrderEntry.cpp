/*
 * Turns the flat arguments of clients into order and pair records and hands these to the
 * transaction senders. SendClientOrder answers at once with a ready reply when the end time, the
 * slot or the security fails its check, and takes the price scale from the security it found.
 * SendClientMove needs the slot alone: its offset converts order numbers on the way out and again
 * in the reply callback.
 */
#include "automation/OrderEntry.h"

#include "automation/AutomationDate.h"
#include "automation/AutomationHost.h"
#include "automation/AutomationSlot.h"
#include "automation/SfeResult.h"
#include "core/RoundScaled.h"
#include "tables/rows/Order.h"
#include "tables/rows/Pair.h"
#include "tables/rows/Security.h"

namespace {

// 10^9 is the largest power of ten that an int32_t holds; one more step would overflow.
constexpr int kMaxScaleDigits = 9;

QString NotNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

int32_t SecurityScale(const CLSecurity& security)
{
    // DECIMALS of 2 gives 1 * 10 * 10 = 100; a negative count never enters the loop, and 12 stops
    // after nine turns.
    int32_t scale = 1;
    for (int32_t i = 0; i < security.DECIMALS && i < kMaxScaleDigits; ++i)
        scale *= 10;
    return scale;
}

ClientOrderArgs MakeClientOrderArgs(const QString& Account, const QString& BuySell, const QString& MktLimit,
                                    const QString& SplitFlag, const QString& ImmCancel, const QString& EnterType,
                                    const QString& SecBoard, const QString& SecCode, const QString& IssueCode,
                                    double Price, int64_t Amount, const QString& BrokerRef, const QString& ExtRef)
{
    // hidden, stopType, endTime and alertPrice keep their defaults here, so an iceberg or stop
    // order needs them set on the result.
    ClientOrderArgs a;
    a.account = Account;
    a.buySell = BuySell;
    a.mktLimit = MktLimit;
    a.splitFlag = SplitFlag;
    a.immCancel = ImmCancel;
    a.enterType = EnterType;
    a.secBoard = SecBoard;
    a.secCode = SecCode;
    a.issueCode = IssueCode;
    a.price = Price;
    a.amount = Amount;
    a.brokerRef = BrokerRef;
    a.extRef = ExtRef;
    return a;
}

void FillClientOrder(CLOrder& order, const ClientOrderArgs& args, int32_t scale, bool stopOrder)
{
    order.ACCOUNT = NotNull(args.account);
    order.BUYSELL = NotNull(args.buySell);
    order.MKTLIMIT = NotNull(args.mktLimit);
    order.SPLITFLAG = NotNull(args.splitFlag);
    order.IMMCANCEL = NotNull(args.immCancel);
    order.ENTERTYPE = NotNull(args.enterType);
    order.SECBOARD = NotNull(args.secBoard);
    order.SECCODE = NotNull(args.secCode);
    order.ISSUECODE = NotNull(args.issueCode);
    // A price of 12.5 at scale 100 is stored as 1250, so the scale must come from the same
    // security the order names.
    order.PRICE = RoundScaled(args.price, scale);
    order.QUANTITY = args.amount;
    order.HIDDEN = args.hidden;
    order.BROKERREF = NotNull(args.brokerRef);
    order.EXTREF = NotNull(args.extRef);
    if (stopOrder) {
        order.Terms().STOPTYPE = NotNull(args.stopType);
        // SendClientOrder has already refused an end without a date; the 0 is left for a direct
        // caller of this function.
        order.Terms().ENDTIME = VariantToTime(args.endTime).value_or(0);
        order.Terms().ALERTPRICE = RoundScaled(args.alertPrice, scale);
    }
}

SfeFuture SendClientOrder(int32_t slotIndex, const ClientOrderArgs& args, bool stopOrder)
{
    // A stop order's end that names no date is refused before anything is
    // checked or sent: its time is never made up.
    if (stopOrder && !VariantToTime(args.endTime))
        return ReadySfeReply(SfeCodeReply(SFE_OK, E_INVALIDARG));
    IAutomationSlot* slot = AutomationSlotAt(slotIndex);
    if (!slot)
        return ReadySfeReply(SfeCodeReply(SFE_WRONGSLOTID));
    const CLSecurity* security = slot->FindSecurity(NotNull(args.secBoard), NotNull(args.secCode));
    if (!security)
        return ReadySfeReply(SfeCodeReply(SFE_WRONGSECURITY));
    CLOrder order;
    FillClientOrder(order, args, SecurityScale(*security), stopOrder);
    // The methods have no order-number result.
    auto hideNumber = [](SfeReply& reply) { reply.orderNo = 0; };
    return stopOrder ? SendStopOrderTransaction(slotIndex, order, hideNumber)
                     : SendOrderTransaction(slotIndex, order, hideNumber);
}

SfeFuture SendClientMove(int32_t slotIndex, const ClientMoveArgs& args, bool onlyWhenDone)
{
    IAutomationSlot* slot = AutomationSlotAt(slotIndex);
    if (!slot) {
        SfeReply reply = SfeCodeReply(SFE_WRONGSLOTID);
        reply.orderNo1 = args.orderNo1;
        reply.orderNo2 = args.orderNo2;
        return ReadySfeReply(reply);
    }
    // With an offset of 1000, a client's number 1005 goes out as 5.
    const int64_t offset = slot->OrdersOffset();
    CLPair pair;
    pair.MODE = args.mode;
    pair.ORDERNO = ClientToExchangeOrderNo(args.orderNo1, offset);
    pair.PRICE = args.price1;
    pair.QUANTITY = args.amount1;
    pair.EXTREF = NotNull(args.extRef1);
    pair.ORDERNO2 = ClientToExchangeOrderNo(args.orderNo2, offset);
    pair.PRICE2 = args.price2;
    pair.QUANTITY2 = args.amount2;
    pair.EXTREF2 = NotNull(args.extRef2);
    // The callback captures the slot's index, not its pointer, because the reply may come after
    // the slot has gone.
    return SendMoveOrdersTransaction(slotIndex, pair, [slotIndex, onlyWhenDone](SfeReply& reply) {
        // A failed hr clears both numbers in either mode; a non-zero retCode does so only under
        // onlyWhenDone.
        if (reply.hr != S_OK || (onlyWhenDone && reply.retCode != SFE_OK)) {
            reply.orderNo1 = reply.orderNo2 = 0;
            return;
        }
        // Looked up afresh for the current offset; without a slot the offset is 0 and the reply's
        // numbers are handed back unshifted.
        IAutomationSlot* slot = AutomationSlotAt(slotIndex);
        ReadMovedNumbers(reply.numbers, slot ? slot->OrdersOffset() : 0, reply.orderNo1, reply.orderNo2);
    });
}
