/*
 * Builds the parameter text of order and withdrawal transactions and, on request, sends it. The
 * session's settings are gathered into one value object, a transaction name is chosen, and that
 * name selects either the full order builder or the short withdrawal builder. A failed build
 * carries its error text back and nothing is sent. After a successful send, a newly entered order
 * is given its number and handed to the sender as an own order.
 */
#include "orders/OrderParams.h"

#include "core/TextHelpers.h"
#include "core/ProtocolValues.h"
#include "core/iface/MicexIface.h"
#include "orders/EnumValues.h"
#include "orders/OrderRules.h"
#include "orders/OrderStrings.h"
#include "orders/OrderTime.h"
#include "platform/Exceptions.h"
#include "resources/strings/StringTable.h"
#include "session/RequestSocket.h"
#include "tables/rows/Security.h"
#include "tables/rows/TransactionParams.h"

#include <limits>
#include <optional>

namespace {

const QString kOrder = QStringLiteral("ORDER");
const QString kCcpRepoOrder = QStringLiteral("CCP_REPO_ORDER");
const QString kStopOrder = QStringLiteral("STOPORDER");
const QString kWdOrder = QStringLiteral("WD_ORDER_BY_NUMBER");
const QString kWdStopOrder = QStringLiteral("WD_STOPORDER_BY_NUMBER");

QString Text(int id)
{
    return LoadResString(id);
}

// The resource text serves as a printf format, so its only conversion may be one %s, which takes
// the field name.
QString FieldText(int id, const char* field)
{
    return QString::asprintf(Text(id).toUtf8().constData(), field);
}

// Guards the narrowing casts and the 32-bit range of the values sent: 2147483647 passes,
// 2147483648 is refused instead of wrapping to a negative number.
bool Fits32(int64_t value)
{
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// An end time of the window in the exchange's time; nullopt when the
// pickers make no time.
std::optional<TimeValue> EndTime(bool on, const QDate& date, const QTime& time, const TableTimeSettings& settings)
{
    // Switched off gives 0, meaning no end time, which callers must keep apart from nullopt, the
    // sign of a bad date or time.
    if (!on)
        return TimeValue(0);
    try {
        return LocalToServerTime(settings, LocalTimeFromPickers(date, time));
    } catch (const CInvalidArgException&) {
        return std::nullopt;
    }
}

OrderBuild Failed(QString error)
{
    OrderBuild b;
    b.error = std::move(error);
    return b;
}

// Fills an order record from the entry, checking each number before it is stored, and then lets
// the chosen description format it. The first failed check ends the build with its own message.
OrderBuild BuildOrder(const QString& transaction, const OrderEntry& e, const OrderSessionValues& s)
{
    // A stop order is laid out by the broker-server description and the others by the exchange's.
    // The exchange description is required in each case, because the codes below come from it.
    const CMicexIface* iface = transaction == kStopOrder ? s.broker : s.exchange;
    if (!e.security || !iface || !s.exchange)
        return Failed(Text(IDS_NOT_SUPPORTED));
    CLOrder o;
    o.ACCOUNT = e.tradeAccount.isEmpty() ? s.defTrdAccId : e.tradeAccount;
    if (o.ACCOUNT.isEmpty())
        return Failed(Text(IDS_NOT_SUPPORTED));

    // The value lists of ORDER in the exchange description decide the codes
    // of all three transactions.
    const CMicexIface& x = *s.exchange;
    const bool limited = e.orderKind == kKindLimited;
    // The side and the order kind are used directly as positions in the value lists, so their
    // constants must agree with the list order that loading relies on, where position 1 of BUYSELL
    // is sell.
    o.BUYSELL = FieldEnumValueAt(x, kOrder, QStringLiteral("BUYSELL"), e.side);
    o.MKTLIMIT = FieldEnumValueAt(x, kOrder, QStringLiteral("MKTLIMIT"), e.orderKind);
    o.SPLITFLAG = FieldEnumValueAt(x, kOrder, QStringLiteral("SPLITFLAG"), 0);
    // An order that is not limited takes the first value, whatever index the entry still holds.
    o.IMMCANCEL = FieldEnumValueAt(x, kOrder, QStringLiteral("IMMCANCEL"), limited ? e.immCancelIndex : 0);
    o.ENTERTYPE = FieldEnumValueAt(x, kOrder, QStringLiteral("PRICEYIELDENTERTYPE"), 0);
    if (s.marketMakerAllowed)
        o.Terms().MARKETMAKER = e.marketMaker ? QStringLiteral("Y") : QStringLiteral("N");

    o.SECBOARD = e.security->SECBOARD;
    o.SECCODE = e.security->SECCODE;
    // The issue code goes out only with a sell; for a buy it is blanked even if the entry has one.
    o.ISSUECODE = e.side == kSideSell ? e.issueCode : QString();
    o.PriceDecimals = e.security->DECIMALS;
    o.LotDecimals = e.security->LOTDECIMALS;

    // Without a limit the price is sent as 0, so a number left over in the entry cannot fail the
    // range check.
    const int64_t price = limited ? e.price : 0;
    const int priceDecimals = e.security->DECIMALS;
    if (!Fits32(price))
        return Failed(ValueRangeText(QStringLiteral("price"), priceDecimals, 1));
    o.PRICE = int32_t(price);
    o.Terms().STOPTYPE = e.stopTypeCode;

    const std::optional<TimeValue> endTime = EndTime(e.stopEndOn, e.stopEndDate, e.stopEndTime, s.time);
    if (!endTime)
        return Failed(FieldText(IDS_FIELD_BAD_TIME, "The stop end"));
    o.Terms().ENDTIME = *endTime;
    const std::optional<TimeValue> orderEnd = EndTime(e.orderEndOn, e.orderEndDate, e.orderEndTime, s.time);
    if (!orderEnd)
        return Failed(FieldText(IDS_FIELD_BAD_TIME, "The order end"));
    o.ORDERENDTIME = *orderEnd;

    if (!Fits32(e.triggerPrice))
        return Failed(ValueRangeText(QStringLiteral("trigger price"), priceDecimals, 1));
    o.Terms().ALERTPRICE = int32_t(e.triggerPrice);
    if (!Fits32(e.amount))
        return Failed(ValueRangeText(QStringLiteral("amount"), e.security->LOTDECIMALS, 1));
    o.QUANTITY = e.amount;
    // A new order has nothing filled yet, so its balance starts equal to its quantity.
    o.BALANCE = e.amount;
    // These are the conditions under which loading keeps a hidden part. Change both places
    // together, or a loaded hidden amount would be dropped on sending.
    const bool hiddenSent = e.iceberg && !e.stopMode && limited && e.immCancelIndex == 0;
    const int64_t hidden = hiddenSent ? e.hidden : 0;
    if (!Fits32(hidden))
        return Failed(ValueRangeText(QStringLiteral("hidden amount"), e.security->LOTDECIMALS, 0));
    o.HIDDEN = hidden;

    // The reference has room for one text beside the client code. When sub-references are off and
    // depo accounts are listed, the depo account takes that place and the comment is not sent.
    o.BROKERREF = (s.enableSubRef || !e.depoAccountsListed) ? MakeBrokerRef(e.clientCode, e.comment)
                                                             : MakeBrokerRef(e.clientCode, e.depoAccount);

    OrderBuild b;
    b.order = o;
    // Set before the parameters are built, so it says only that the record is filled; whether the
    // build succeeded is told by ok.
    b.recordFilled = true;
    const int32_t code = transaction == kStopOrder ? TableCode::STOPORDER
                         : transaction == kCcpRepoOrder ? TableCode::CCP_REPO_ORDER
                                                        : TableCode::ORDER;
    try {
        b.params = BuildTransactionParams(*iface, code, o, 0);
    } catch (const CInvalidArgException& error) {
        // A text longer than its field (an account or reference the
        // description cannot carry).
        b.error = error.GetErrorMessage();
        return b;
    }
    b.ok = !b.params.isEmpty();
    if (!b.ok)
        b.error = Text(IDS_NOT_SUPPORTED);
    return b;
}

} // namespace

// The two description pointers refer into the session, so the result must not outlive it. The
// other values are copies and do not follow later changes of the settings.
OrderSessionValues OrderSessionValuesOf(const CRequestSocket& session)
{
    OrderSessionValues v;
    v.exchange = &session.m_exchangeIface;
    v.broker = &session.m_brokerIface;
    v.defTrdAccId = session.m_strDefTrdAccID;
    v.enableSubRef = session.m_bEnableSubRef != 0;
    v.marketMakerAllowed = session.m_bRight3 != 0;
    v.ccpOrderBoards = session.m_strCcpOrderBoards;
    v.ccpNegDealBoards = session.m_strCcpNegDealBoards;
    v.marketNumber = session.m_nMarketId;
    v.time.clockDifference = session.m_nZeroTime;
    v.time.mode = session.m_nTimeZoneMode;
    v.time.offsetHours = session.m_nTimeZoneOffset;
    return v;
}

// Stop mode wins: a stop order on a CCP repo board still goes out as STOPORDER.
QString ChooseOrderTransaction(bool stopMode, bool ccpRepoMode)
{
    if (stopMode)
        return kStopOrder;
    return ccpRepoMode ? kCcpRepoOrder : kOrder;
}

bool IsCcpBoard(const QString& board, const QString& boards)
{
    // An empty list would pass every board and turn every order into a CCP
    // repo order; the setting names the CCP boards, so empty names none.
    if (boards.trimmed().isEmpty())
        return false;
    return MatchFilterList(board, boards);
}

QString OrderTypeLetter(const QString& transaction)
{
    if (transaction == kOrder || transaction == kCcpRepoOrder)
        return QStringLiteral("N");
    if (transaction == kStopOrder)
        return QStringLiteral("S");
    return QString();
}

// Writes the input fields one after another in the order of the description, with no separator.
// Fields other than ORDERNO are formatted from an empty value and not skipped, so each keeps its
// place in the text.
bool BuildWithdrawalByNumber(const CMicexIface* iface, const QString& transaction, int64_t orderNo, QString& params)
{
    params.clear();
    if (!iface || iface->GetTransactions().IsEmpty())
        return false;
    const CMicexMessage* message = iface->FindTransaction(transaction);
    if (!message)
        return true;
    const CMicexFields& fields = message->GetInFields();
    if (fields.IsEmpty())
        return false;
    for (qsizetype i = 0; i < fields.GetCount(); ++i) {
        const CMicexField* f = fields.GetAt(i);
        const QString value = f->m_strName == QLatin1String("ORDERNO") ? QString::number(orderNo) : QString();
        params += FormatFieldValue(value, f->m_nType, f->m_nSize);
    }
    return true;
}

OrderBuild BuildOrderParams(const QString& transaction, const OrderEntry& entry, const OrderSessionValues& session)
{
    if (transaction == kOrder || transaction == kCcpRepoOrder || transaction == kStopOrder)
        return BuildOrder(transaction, entry, session);
    if (transaction == kWdOrder || transaction == kWdStopOrder) {
        // A withdrawal takes nothing from the entry but the number of its source order, so without
        // that record there is nothing to withdraw.
        if (!entry.sourceOrder)
            return Failed(Text(IDS_NOT_SUPPORTED));
        OrderBuild b;
        const CMicexIface* iface = transaction == kWdOrder ? session.exchange : session.broker;
        b.ok = BuildWithdrawalByNumber(iface, transaction, entry.sourceOrder->ORDERNO, b.params);
        if (!b.ok)
            b.error = Text(IDS_NOT_SUPPORTED);
        return b;
    }
    return Failed(Text(IDS_NOT_SUPPORTED));
}

// Result -99 means the transaction never reached the sender, with the reason in the text;
// otherwise the result is the sender's own, or 0 when only preparing.
OrderExecution ExecuteOrder(const QString& transaction, const OrderEntry& entry, const OrderSessionValues& session,
                            ITransactionSender* sender, bool prepareOnly)
{
    OrderExecution x;
    x.build = BuildOrderParams(transaction, entry, session);
    if (!x.build.ok) {
        x.result = -99;
        x.text = x.build.error.isEmpty() ? Text(IDS_NOT_SUPPORTED) : x.build.error;
        return x;
    }
    // This comes before the sender check, so a caller that only wants the parameters may pass no
    // sender.
    if (prepareOnly) {
        x.result = 0;
        x.text = Text(IDS_SUCCESSFULL);
        return x;
    }
    if (!sender) {
        x.result = -99;
        x.text = Text(IDS_NOT_SUPPORTED);
        return x;
    }
    QString numbers;
    x.result = sender->ExecuteTransaction(transaction, x.build.params, x.text, numbers);
    // A result of 0 or more is taken as the order number: 12345 becomes ORDERNO 12345. Withdrawals
    // leave recordFilled unset and so add no own order.
    if (x.result >= 0 && x.build.recordFilled) {
        x.build.order.OrderClass = OrderTypeLetter(transaction);
        x.build.order.ORDERNO = x.result;
        sender->AddOwnOrder(x.build.order, numbers);
    }
    return x;
}
