// The order record object: its properties, the optional values, Load, the
// order-number offset and the methods that send transactions.
#include "automation/SfxObjects.h"

#include "automation/AutomationSlot.h"
#include "automation/ComEventSwitches.h"
#include "automation/OrderEntry.h"
#include "automation/SfeResult.h"
#include "core/LogTrace.h"
#include "core/RoundScaled.h"
#include "platform/automation/ObjectFactory.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

using F = SfxFamily;

// Dispatch ids of the properties the class serves itself. Each one ties a CustomProp row of the
// table below to its case in GetCustom and, if it can be written, in PutCustom, so a new id needs
// all of these. An id with no case ends in DISP_E_MEMBERNOTFOUND.
enum OrderDispid : int32_t {
    kOrderNo = 3,
    kPrice2 = 24,
    kValue = 27,
    kRepoRate = 34,
    kRefundRate = 35,
    kRepoTerm = 39,
    kStartDiscount = 40,
    kLowerDiscount = 41,
    kUpperDiscount = 42,
    kRepoOrderValue = 45,
    kNumbers = 50,
};

// One row per property: name, dispatch id and the path of member pointers to the value. Prices and
// amounts go through the m_d doubles kept beside the record, because the record holds them as
// scaled integers. Prop checks at compile time that the member's type suits the family, so a wrong
// pairing fails to build. Automation clients may bind by id, so existing ids must keep their
// meaning.
const SfxProperty kOrderProperties[] = {
    Prop<F::Int32, &CSfxRecord::m_nSlotID>("SlotID", 1),
    Prop<F::Text, &CSfxOrder::m_record, &CLOrder::OrderClass>("OrderMode", 2),
    CustomProp("OrderNo", kOrderNo),
    Prop<F::Date, &CSfxOrder::m_record, &CLOrder::ORDERTIME>("Time", 4),
    Prop<F::Text, &CSfxOrder::m_record, &CLOrder::MKTLIMIT>("MktLimit", 5),
    Prop<F::Text, &CSfxOrder::m_record, &CLOrder::BUYSELL>("BuySell", 6),
    Prop<F::Text, &CSfxOrder::m_record, &CLOrder::SPLITFLAG>("SplitFlag", 7),
    Prop<F::Text, &CSfxOrder::m_record, &CLOrder::IMMCANCEL>("ImmCancel", 8),
    Prop<F::Text, &CSfxOrder::m_record, &CLOrder::ACCOUNT>("Account", 9),
    Prop<F::Text, &CSfxOrder::m_record, &CLOrder::USERID>("UserID", 10),
    Prop<F::Text, &CSfxOrder::m_record, &CLOrder::FIRMID>("FirmID", 11),
    Prop<F::Text, &CSfxOrder::m_record, &CLOrder::CPFIRMID>("CpFirmID", 12),
    Prop<F::Text, &CSfxOrder::m_record, &CLOrder::CPBROKERREF>("CpBrokerRef", 13),
    Prop<F::Text, &CSfxOrder::m_record, &CLOrder::SECBOARD>("SecBoard", 14),
    Prop<F::Text, &CSfxOrder::m_record, &CLOrder::SECCODE>("SecCode", 15),
    Prop<F::Text, &CSfxOrder::m_record, &CLOrder::ISSUECODE>("IssueCode", 16),
    Prop<F::Text, &CSfxOrder::m_record, &CLOrder::STATUS>("Status", 17),
    Prop<F::Text, &CSfxOrder::m_record, &CLOrder::BROKERREF>("BrokerRef", 18),
    Prop<F::Text, &CSfxOrder::m_record, &CLOrder::MATCHREF>("MatchRef", 19),
    Prop<F::Text, &CSfxOrder::m_record, &CLOrder::ENTERTYPE>("EnterType", 20),
    Prop<F::Text, &CSfxOrder::m_record, &CLOrder::PERIOD>("Period", 21),
    Prop<F::Text, &CSfxOrder::m_record, &CLOrder::SETTLECODE>("SettleCode", 22),
    Prop<F::DerivedDouble, &CSfxOrder::m_dPrice>("Price", 23),
    CustomProp("Price2", kPrice2),
    Prop<F::Int64, &CSfxOrder::m_record, &CLOrder::QUANTITY>("Quantity", 25),
    Prop<F::Int64, &CSfxOrder::m_record, &CLOrder::BALANCE>("Balance", 26),
    CustomProp("Value", kValue),
    Prop<F::DerivedDouble, &CSfxOrder::m_dAccruedInt>("AccruedInt", 28),
    Prop<F::Hundredths, &CSfxOrder::m_record, order_terms::YIELD>("Yield", 29),
    Prop<F::Text, &CSfxOrder::m_record, order_terms::STOPTYPE>("StopType", 30),
    Prop<F::DerivedDouble, &CSfxOrder::m_dAlertPrice>("AlertPrice", 31),
    Prop<F::Date, &CSfxOrder::m_record, order_terms::ENDTIME>("EndTime", 32),
    Prop<F::Text, &CSfxOrder::m_record, &CLOrder::EXTREF>("ExtRef", 33),
    CustomProp("RepoRate", kRepoRate),
    CustomProp("RefundRate", kRefundRate),
    Prop<F::Text, &CSfxOrder::m_record, order_terms::REPOENTRY>("RepoPriceType", 36),
    Prop<F::DerivedDouble, &CSfxOrder::m_dRepoValue>("RepoValue", 37),
    Prop<F::DerivedDouble, &CSfxOrder::m_dRepo2Value>("Repo2Value", 38),
    CustomProp("RepoTerm", kRepoTerm),
    CustomProp("StartDiscount", kStartDiscount),
    CustomProp("LowerDiscount", kLowerDiscount),
    CustomProp("UpperDiscount", kUpperDiscount),
    Prop<F::Text, &CSfxOrder::m_record, order_terms::BLOCKSECURITIES>("BlockSecurities", 43),
    Prop<F::Text, &CSfxOrder::m_record, order_terms::MARKETMAKER>("MarketMaker", 44),
    CustomProp("RepoOrderValue", kRepoOrderValue),
    CustomProp("Numbers", kNumbers, true),
    Prop<F::Int64, &CSfxOrder::m_record, &CLOrder::HIDDEN>("Hidden", 51),
};

// An integer of any of the client's integer kinds.
bool IntegerOf(const Variant& v, int64_t& out)
{
    // The kinds are tried one at a time and widened to 64 bits. A double, text or empty value
    // matches none of them and leaves out untouched, which is why the callers set it to 0 first.
    if (const auto* x = v.If<int16_t>())
        out = *x;
    else if (const auto* x = v.If<int32_t>())
        out = *x;
    else if (const auto* x = v.If<int64_t>())
        out = *x;
    else if (const auto* x = v.If<uint8_t>())
        out = *x;
    else
        return false;
    return true;
}

// Turns a stored order number into the one clients see, saturating instead of wrapping. With the
// number 5 below the 64-bit maximum and an offset of 10, the result is the maximum itself.
int64_t PlusOffset(int64_t number, int64_t offset)
{
    int64_t shown = 0;
    // A sum can overflow only when both operands have the same sign, so the sign of number alone
    // tells which limit was passed.
    if (__builtin_add_overflow(number, offset, &shown))
        return number > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return shown;
}

// Word for the trace lines only. The results are padded to four characters so that the text after
// them lines up.
QString SideWord(const QString& buySell)
{
    if (buySell == QLatin1String("B"))
        return QStringLiteral("Buy ");
    if (buySell == QLatin1String("S"))
        return QStringLiteral("Sell");
    return QStringLiteral("??? ");
}

// Word for the trace lines of a stop order. A single blank is a value of its own here; an empty
// text falls through to "Undefined".
QString StopWord(const QString& stopType)
{
    if (stopType == QLatin1String(" "))
        return QStringLiteral("Inactive");
    if (stopType == QLatin1String("B"))
        return QStringLiteral("Buffered");
    if (stopType == QLatin1String("L"))
        return QStringLiteral("StopLoss");
    if (stopType == QLatin1String("P"))
        return QStringLiteral("TakeProfit");
    return QStringLiteral("Undefined");
}

// Formats a price with the security's number of decimals for the trace. The count is held within 0
// to 9 before it becomes part of the format: 2 gives "%.2f", while 12 gives "%.9f".
QString PriceText(double price, int32_t decimals)
{
    const QByteArray format = QByteArray("%.") + QByteArray::number(qBound(0, decimals, 9)) + "f";
    return QString::asprintf(format.constData(), price);
}

} // namespace

// ---- Optional values ------------------------------------------------------------------

void VariantToOptionalDouble(const Variant& value, double& number, QString& mark)
{
    // The number and its mark are always set together. The mark is the value's text, and an empty
    // mark means "not given". A put of 0 therefore stores the mark "0" and reads back as 0, while
    // a put of text or of an empty value clears the mark and reads back as empty text.
    int64_t integer = 0;
    if (const double* d = value.If<double>()) {
        number = *d;
    } else if (IntegerOf(value, integer)) {
        number = double(integer);
    } else {
        number = 0;
        mark.clear();
        return;
    }
    // Twelve significant digits hide binary rounding noise: 0.1 + 0.2 becomes "0.3" in the mark,
    // while number keeps the full double.
    mark = QString::asprintf("%.12g", number);
}

// Integer counterpart of VariantToOptionalDouble, with the same rule for the mark. Doubles and
// integers are narrowed to 32 bits in different ways, see the two branches.
void VariantToOptionalInt(const Variant& value, int32_t& number, QString& mark)
{
    int64_t integer = 0;
    if (const double* d = value.If<double>()) {
        // Truncated toward zero; a value beyond 32 bits is clamped, never undefined.
        const double t = *d;
        // The NaN test has to come first: every ordered comparison with NaN is false, so it would
        // otherwise reach the cast, which is undefined for it. Examples: -2.9 gives -2, and 3e9
        // gives 2147483647.
        number = t != t ? 0
                 : t >= 2147483647.0 ? std::numeric_limits<int32_t>::max()
                 : t <= -2147483648.0 ? std::numeric_limits<int32_t>::min()
                                      : int32_t(t);
    } else if (IntegerOf(value, integer)) {
        // Integers keep their low 32 bits and are not clamped: 4294967301 becomes 5. The mark is
        // made afterwards from the narrowed number, so the two agree.
        number = int32_t(uint32_t(uint64_t(integer)));
    } else {
        number = 0;
        mark.clear();
        return;
    }
    mark = QString::asprintf("%d", number);
}

// The mark alone decides what the client reads; the number is not looked at when the mark is
// empty. Code that sets one of these numbers without its mark therefore does not make the property
// appear as given.
Variant OptionalDoubleToVariant(double number, const QString& mark)
{
    return mark.isEmpty() ? Variant::Text(QStringLiteral("")) : Variant::R8(number);
}

Variant OptionalIntToVariant(int32_t number, const QString& mark)
{
    return mark.isEmpty() ? Variant::Text(QStringLiteral("")) : Variant::I4(number);
}

// ---- Order object -------------------------------------------------------------------------

CSfxOrder::CSfxOrder()
{
    // An order record starts at the current time for order entry; a record
    // object's copy starts empty.
    m_record.ORDERTIME = 0;
}

// The span refers to the table at namespace scope, so it stays valid independently of this
// object's lifetime.
std::span<const SfxProperty> CSfxOrder::Properties() const
{
    return kOrderProperties;
}

HResult CSfxOrder::FinalConstruct()
{
    // The defaults are set whatever the base returns, and its result is passed on unchanged. They
    // describe a normal buy order, so a client that sets nothing else still has an OrderMode that
    // Load, Add and Delete accept.
    const HResult hr = CSfxRecord::FinalConstruct();
    m_record.OrderClass = QStringLiteral("N");
    m_record.BUYSELL = QStringLiteral("B");
    m_record.MKTLIMIT = QStringLiteral("L");
    m_record.SPLITFLAG = QStringLiteral("S");
    m_record.IMMCANCEL = QStringLiteral(" ");
    m_record.ENTERTYPE = QStringLiteral("P");
    m_record.Terms().REPOENTRY = QStringLiteral("1");
    m_record.Terms().BLOCKSECURITIES = QStringLiteral("N");
    return hr;
}

// Serves the reads of the Custom rows. The optional values pair a double of the object with its
// mark in the record; r is const, so the marks are read through the View accessors, while
// PutCustom writes them through Entry, Aux and Terms.
HResult CSfxOrder::GetCustom(const SfxProperty& property, Variant* value)
{
    if (!value)
        return E_POINTER;
    const CLOrder& r = m_record;
    switch (property.dispid) {
    case kOrderNo: {
        const IAutomationSlot* slot = Slot();
        if (!slot)
            return E_FAIL;
        // Stop-order numbers are shown as stored; other order numbers get the slot's offset. With
        // ORDERNO 5 and an offset of 1000 the client reads 1005 for a normal order and 5 for a
        // stop order.
        const bool stop = r.OrderClass == QLatin1String("S");
        *value = Variant::I8(stop ? r.ORDERNO : PlusOffset(r.ORDERNO, slot->OrdersOffset()));
        return S_OK;
    }
    case kPrice2:
        *value = OptionalDoubleToVariant(m_dPrice2, r.EntryView().Price2Text);
        return S_OK;
    case kValue:
        *value = OptionalDoubleToVariant(m_dValue, r.AuxView().AuxText2);
        return S_OK;
    case kRepoRate:
        *value = OptionalDoubleToVariant(m_dRepoRate, r.EntryView().RepoRateText);
        return S_OK;
    case kRefundRate:
        *value = OptionalDoubleToVariant(m_dRefundRate, r.EntryView().RefundRateText);
        return S_OK;
    case kRepoTerm:
        *value = OptionalIntToVariant(r.REPOTERM(), r.EntryView().RepoTermText);
        return S_OK;
    case kStartDiscount:
        *value = OptionalDoubleToVariant(m_dStartDiscount, r.EntryView().StartDiscountText);
        return S_OK;
    case kLowerDiscount:
        *value = OptionalDoubleToVariant(m_dLowerDiscount, r.EntryView().LowerDiscountText);
        return S_OK;
    case kUpperDiscount:
        *value = OptionalDoubleToVariant(m_dUpperDiscount, r.EntryView().UpperDiscountText);
        return S_OK;
    case kRepoOrderValue:
        *value = OptionalDoubleToVariant(m_dRepoOrderValue, r.EntryView().OrderValueText);
        return S_OK;
    case kNumbers: {
        const IAutomationSlot* slot = Slot();
        // Without a slot there is no offset to apply, so the read ends with S_FALSE and value is
        // left unwritten. OrderNo answers the same condition with E_FAIL.
        if (!slot)
            return S_FALSE;
        // Each number from the start of what is left, then everything up to
        // the next blank, comma, semicolon or tab dropped. Stop-order
        // numbers are the gateway's own, as everywhere else.
        const int64_t offset = r.OrderClass == QLatin1String("S") ? 0 : slot->OrdersOffset();
        const QByteArray text = m_strNumbers.toLatin1();
        const char* p = text.constData();
        const char* const end = p + text.size();
        Variant::Array numbers;
        // For example "12,x7;30" with an offset of 1000 gives 1012 and 1030: strtoll yields 0 for
        // "x7", and numbers that are not positive are dropped. The terminating zero of the
        // QByteArray stops strtoll at the end of the text. If nothing is left, the client gets an
        // empty value and not an empty array.
        while (p < end) {
            const int64_t n = std::strtoll(p, nullptr, 10);
            const char* next = p;
            while (next < end && std::strchr(" ,;\t", *next) == nullptr)
                ++next;
            p = next < end ? next + 1 : end;
            if (n > 0)
                numbers.push_back(Variant::I8(PlusOffset(n, offset)));
        }
        *value = numbers.empty() ? Variant() : Variant::FromArray(std::move(numbers));
        return S_OK;
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// Writes the Custom rows. Numbers has no case here, in line with its read-only mark in the table.
HResult CSfxOrder::PutCustom(const SfxProperty& property, const Variant& value)
{
    CLOrder& r = m_record;
    switch (property.dispid) {
    case kOrderNo: {
        const IAutomationSlot* slot = Slot();
        if (!slot)
            return E_FAIL;
        int64_t number = 0;
        // Only integers are accepted for an order number. A double or a text is refused and leaves
        // ORDERNO as it was.
        if (!IntegerOf(value, number))
            return DISP_E_TYPEMISMATCH;
        // The conversion goes by the OrderClass held at this moment, and a later change of
        // OrderMode does not convert the number again. When the slot has an offset, OrderMode must
        // therefore be put before OrderNo.
        r.ORDERNO = r.OrderClass == QLatin1String("S") ? number : ClientToExchangeOrderNo(number, slot->OrdersOffset());
        return S_OK;
    }
    case kPrice2:
        VariantToOptionalDouble(value, m_dPrice2, r.Entry().Price2Text);
        return S_OK;
    case kValue:
        VariantToOptionalDouble(value, m_dValue, r.Aux().AuxText2);
        return S_OK;
    case kRepoRate:
        VariantToOptionalDouble(value, m_dRepoRate, r.Entry().RepoRateText);
        return S_OK;
    case kRefundRate:
        VariantToOptionalDouble(value, m_dRefundRate, r.Entry().RefundRateText);
        return S_OK;
    case kRepoTerm:
        VariantToOptionalInt(value, r.Terms().REPOTERM, r.Entry().RepoTermText);
        return S_OK;
    case kStartDiscount:
        VariantToOptionalDouble(value, m_dStartDiscount, r.Entry().StartDiscountText);
        return S_OK;
    case kLowerDiscount:
        VariantToOptionalDouble(value, m_dLowerDiscount, r.Entry().LowerDiscountText);
        return S_OK;
    case kUpperDiscount:
        VariantToOptionalDouble(value, m_dUpperDiscount, r.Entry().UpperDiscountText);
        return S_OK;
    case kRepoOrderValue:
        VariantToOptionalDouble(value, m_dRepoOrderValue, r.Entry().OrderValueText);
        return S_OK;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// Takes over a table row and derives the doubles that clients read from its scaled integers. With
// a scale of 100, a PRICE of 12345 becomes 123.45. Scale is a divisor and must not be zero.
void CSfxOrder::CopyFromRow(const CLOrder& row, double scale)
{
    m_record = row;
    m_dPrice = row.PRICE / scale;
    m_dPrice2 = row.PRICE2 / scale;
    m_dValue = row.VALUE / scale;
    m_dAccruedInt = row.ACCRUEDINT() / scale;
    m_dRepoRate = row.REPORATE() / scale;
    // The refund rate, like the order value below, is held in hundredths whatever the security, so
    // it is divided by a fixed 100 and not by scale.
    m_dRefundRate = row.REFUNDRATE() / 100.0;
    m_dRepoOrderValue = row.ORDERVALUE / 100.0;
    m_dRepoValue = row.REPOVALUE() / scale;
    m_dRepo2Value = row.REPO2VALUE() / scale;
    m_dStartDiscount = row.STARTDISCOUNT() / scale;
    m_dLowerDiscount = row.LOWERDISCOUNT() / scale;
    m_dUpperDiscount = row.UPPERDISCOUNT() / scale;
    m_dAlertPrice = row.ALERTPRICE() / scale;
}

// Replaces the record with the slot's row for the current OrderMode and ORDERNO, so both must be
// set first. The outcome is told in pRetCode; the HRESULT is S_FALSE when no row could be taken
// and S_OK once one was copied, even if its security is unknown.
HResult CSfxOrder::Load(int32_t* pRetCode)
{
    if (!pRetCode)
        return E_POINTER;
    IAutomationSlot* slot = Slot();
    if (!slot) {
        SetSfeResult(SFE_WRONGSLOTID, pRetCode, nullptr);
        return S_FALSE;
    }
    // Held as a copy because m_record is overwritten below, and the mode is needed again after
    // that.
    const QString mode = m_record.OrderClass;
    const CLOrder* row = nullptr;
    if (mode == QLatin1String("N"))
        row = slot->FindOrderByNumber(m_record.ORDERNO);
    else if (mode == QLatin1String("S"))
        row = slot->FindStopOrder(m_record.ORDERNO);
    // Also reached for a mode other than "N" or "S", since no lookup is made for it. The record
    // keeps its former content.
    if (!row) {
        SetSfeResult(SFE_OBJECTNOTFOUND, pRetCode, nullptr);
        return S_FALSE;
    }
    // The security is looked up by the row's own board and code, not by what the client had set,
    // because it supplies the scale for the row's prices. Without it only the record is copied and
    // the derived doubles keep their earlier values.
    const CLSecurity* security = slot->FindSecurity(row->SECBOARD, row->SECCODE);
    if (security)
        CopyFromRow(*row, SecurityScale(*security));
    else
        m_record = *row;
    // The copy stays the kind it was loaded as, whatever the row's own mark:
    // the order's Delete and Activate go by it.
    m_record.OrderClass = mode;
    if (!security) {
        SetSfeResult(SFE_WRONGSECURITY, pRetCode, nullptr);
        return S_OK;
    }
    SetSfeResult(SFE_OK, pRetCode, nullptr);
    return S_OK;
}

// Sends the record as a new order or stop order, depending on OrderMode. Problems found before
// sending come back as a future that is already complete, so the caller handles both outcomes in
// the same way.
SfeFuture CSfxOrder::Add()
{
    // Cleared before any check, so that numbers from an earlier call cannot be taken for the
    // result of this one, even if it returns early.
    m_strNumbers.clear();
    IAutomationSlot* slot = Slot();
    if (!slot)
        return ReadySfeReply(SfeCodeReply(SFE_WRONGSLOTID));
    const CLSecurity* security = slot->FindSecurity(m_record.SECBOARD, m_record.SECCODE);
    if (!security)
        return ReadySfeReply(SfeCodeReply(SFE_WRONGSECURITY));
    const bool order = m_record.OrderClass == QLatin1String("N");
    const bool stop = m_record.OrderClass == QLatin1String("S");
    if (!order && !stop)
        return ReadySfeReply(SfeCodeReply(SFE_METHODNOTIMPLEMENTED));

    const int32_t scale = SecurityScale(*security);
    // The client's price lives in m_dPrice, so the scaled integer in the record has to be brought
    // up to date before sending. This needs the security's scale, which is why an unknown security
    // is refused earlier. Stop orders do the same for the alert price.
    m_record.PRICE = RoundScaled(m_dPrice, scale);
    const QString price = PriceText(m_dPrice, security->DECIMALS);
    const QByteArray side = SideWord(m_record.BUYSELL).toUtf8();
    QByteArray stopWord;
    if (stop) {
        m_record.Terms().ALERTPRICE = RoundScaled(m_dAlertPrice, scale);
        stopWord = StopWord(m_record.STOPTYPE()).toUtf8();
        if (ComLogCommon()) {
            const QString alert = PriceText(m_dAlertPrice, security->DECIMALS);
            LogTrace("%d: SfxOrder::Add%s (%s)", m_nSlotID, stopWord.constData(),
                     QString::asprintf("%s %s.%s, Price=%s, AlertPrice=%s, Quantity=%lld, BR='%s'", side.constData(),
                                       m_record.SECBOARD.toUtf8().constData(), m_record.SECCODE.toUtf8().constData(),
                                       price.toUtf8().constData(), alert.toUtf8().constData(),
                                       static_cast<long long>(m_record.QUANTITY),
                                       m_record.BROKERREF.toUtf8().constData()));
        }
    } else if (ComLogCommon()) {
        LogTrace("%d: SfxOrder::Add (%s)", m_nSlotID,
                 QString::asprintf("%s %s.%s, Price=%s, Quantity=%lld, Hidden=%lld, BR='%s'", side.constData(),
                                   m_record.SECBOARD.toUtf8().constData(), m_record.SECCODE.toUtf8().constData(),
                                   price.toUtf8().constData(), static_cast<long long>(m_record.QUANTITY),
                                   static_cast<long long>(m_record.HIDDEN), m_record.BROKERREF.toUtf8().constData()));
    }

    // The order stays alive until its reply is in, even when the client
    // releases it first; the continuation, and with it this reference, ends
    // on the user-interface thread, where the object's last release may run.
    ObjectRef<CSfxOrder> self(this);
    // The lambda runs after Add has returned, so it holds stopWord by value. ORDERNO changes only
    // if the transaction was sent and its result is not negative; otherwise the earlier number
    // stays. The numbers text is taken in either case and is what the Numbers property later
    // splits up.
    auto finish = [self, stopWord](SfeReply& reply) {
        if (reply.sent && reply.result >= 0)
            self->m_record.ORDERNO = reply.result;
        self->m_strNumbers = reply.numbers;
        if (ComLogCommon())
            LogTrace("%d: SfxOrder::Add%s Finished (OrderNo=%lld, ResultMsg='%s', RetCode=%d)", self->m_nSlotID,
                     stopWord.constData(), static_cast<long long>(reply.orderNo), reply.resultMsg, reply.retCode);
    };
    return stop ? SendStopOrderTransaction(m_nSlotID, m_record, finish)
                : SendOrderTransaction(m_nSlotID, m_record, finish);
}

// Changing an order through this object is not supported: the call only reports that through
// SetSfeResult, and the first argument is ignored.
HResult CSfxOrder::Change(int64_t*, QString* pResultMsg, int32_t* pRetCode)
{
    return SetSfeResult(SFE_METHODNOTIMPLEMENTED, pRetCode, pResultMsg);
}

// Withdraws the order or stop order the record names by ORDERNO. The kind is taken from
// OrderClass, which is why Load restores the mode after copying a row.
SfeFuture CSfxOrder::Delete()
{
    m_strNumbers.clear();
    IAutomationSlot* slot = Slot();
    if (!slot)
        return ReadySfeReply(SfeCodeReply(SFE_WRONGSLOTID));
    const bool stop = m_record.OrderClass == QLatin1String("S");
    if (!stop && m_record.OrderClass != QLatin1String("N"))
        return ReadySfeReply(SfeCodeReply(SFE_METHODNOTIMPLEMENTED));
    const char* what = stop ? "DeleteStop" : "Delete";
    // Number for the trace only, in the form the client sees. The transaction gets the record with
    // its stored number.
    const int64_t shown = stop ? m_record.ORDERNO : PlusOffset(m_record.ORDERNO, slot->OrdersOffset());
    if (ComLogCommon())
        LogTrace("%d: SfxOrder::%s (OrderNo=%lld)", m_nSlotID, what, static_cast<long long>(shown));
    const int32_t slotId = m_nSlotID;
    // Unlike in Add, the reply changes nothing in the object, so the lambda copies the values it
    // prints and holds no reference to the object. The pointer what may be captured as it is,
    // because it points to a string literal.
    auto finish = [slotId, what, shown](SfeReply& reply) {
        if (ComLogCommon())
            LogTrace("%d: SfxOrder::%s Finished (OrderNo=%lld, ResultMsg='%s', RetCode=%d)", slotId, what,
                     static_cast<long long>(shown), reply.resultMsg, reply.retCode);
    };
    return stop ? SendDeleteStopOrderTransaction(m_nSlotID, m_record, finish)
                : SendDeleteOrderTransaction(m_nSlotID, m_record, finish);
}

// Applies to stop orders alone; any other mode is answered with SFE_METHODNOTIMPLEMENTED and
// nothing is sent.
SfeFuture CSfxOrder::Activate()
{
    m_strNumbers.clear();
    IAutomationSlot* slot = Slot();
    if (!slot)
        return ReadySfeReply(SfeCodeReply(SFE_WRONGSLOTID));
    if (m_record.OrderClass != QLatin1String("S"))
        return ReadySfeReply(SfeCodeReply(SFE_METHODNOTIMPLEMENTED));
    const int64_t shown = PlusOffset(m_record.ORDERNO, slot->OrdersOffset());
    if (ComLogCommon())
        LogTrace("%d: SfxOrder::ActivateStop (OrderNo=%lld)", m_nSlotID, static_cast<long long>(shown));
    const int32_t slotId = m_nSlotID;
    return SendActivateStopOrderTransaction(m_nSlotID, m_record, [slotId, shown](SfeReply& reply) {
        if (ComLogCommon())
            LogTrace("%d: SfxOrder::ActivateStop Finished (OrderNo=%lld, ResultMsg='%s', RetCode=%d)", slotId,
                     static_cast<long long>(shown), reply.resultMsg, reply.retCode);
    });
}

// Works purely from its arguments and the slot id: the record and the numbers of an earlier Add
// are neither read nor changed. No slot or order check is made here before the arguments are
// handed to SendClientMove.
SfeFuture CSfxOrder::MoveOrders(int32_t Mode, int64_t OrderNo1, double Price1, int32_t Amount1,
                                const QString& ExtRef1, int64_t OrderNo2, double Price2, int32_t Amount2,
                                const QString& ExtRef2)
{
    return SendClientMove(m_nSlotID,
                          ClientMoveArgs{Mode, OrderNo1, Price1, Amount1, ExtRef1, OrderNo2, Price2, Amount2, ExtRef2},
                          false);
}
