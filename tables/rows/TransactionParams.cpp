/*
 * Writes the input parameters of an exchange transaction as one fixed-width text.
 * BuildTransactionParams finds the transaction's layout, picks by table code an encoder bound to
 * the source row, and calls it for each input field in layout order. An encoder maps the field
 * code to a member and passes it to a formatting helper, or returns nullopt for a field that stays
 * blank. Values that do not fit are never shortened silently: a text throws, a number becomes a
 * run of "#". The source is only read, and its class must match the transaction.
 */
#include "tables/rows/TransactionParams.h"

#include "core/ProtocolValues.h"
#include "core/iface/MicexIface.h"
#include "core/ScaledDecimal.h"
#include "platform/Exceptions.h"
#include "tables/rows/KeyRows.h"
#include "tables/rows/MessageRows.h"
#include "tables/rows/Order.h"
#include "tables/rows/Pair.h"
#include "tables/rows/Security.h"

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace FC = FieldCode;
namespace TC = TableCode;

namespace {

// A negative width counts as zero and gives an empty text; the helpers below treat field sizes the
// same way.
QString Blanks(int width)
{
    return QString(qMax(width, 0), QLatin1Char(' '));
}

// The mark of a number that cannot be sent. It fills the field's width, so the fields after it
// keep their places.
QString Overflow(int width)
{
    return QString(qMax(width, 0), QLatin1Char('#'));
}

// Left-aligned and blank-padded. Only blanks may be cut: a text that does
// not fit would reach the exchange as a different value (another account, a
// shortened reference), so the transaction is refused instead.
QString Text(const QString& text, const CMicexField& field)
{
    // With a width of 3, "ABC" followed by two blanks passes as "ABC", while "ABCD" throws. The
    // exception leaves BuildTransactionParams as well, so no partly built text is returned.
    const int width = qMax(field.m_nSize, 0);
    if (text.size() > width) {
        for (qsizetype i = width; i < text.size(); ++i) {
            if (text.at(i) != QLatin1Char(' '))
                throw CFieldTooLongException(int32_t(field.m_nCode), field.m_strName, width);
        }
    }
    return PadToWidth(text, width, QLatin1Char(' '));
}

// Zero-padded digits with d implied decimals; all "#" when it does not fit.
QString Number(int64_t value, const CMicexField& field, int decimals = 0)
{
    QString digits;
    AssignInt64(digits, value);
    return FormatFixedNumber(digits, qMax(field.m_nSize, 0), qMax(decimals, 0));
}

// The same format for 32-bit members, with the same clamping of a negative size or negative
// decimals to zero.
QString Number32(int32_t value, const CMicexField& field, int decimals = 0)
{
    QString digits;
    AssignInt(digits, value);
    return FormatFixedNumber(digits, qMax(field.m_nSize, 0), qMax(decimals, 0));
}

// The presence text decides, not the number: a 0 goes out as digits when the text is not empty,
// and any number is left blank when it is empty. This keeps an entered zero apart from a term that
// was never entered.
QString PresentNumber(const QString& presence, int64_t value, const CMicexField& field, int decimals = 0)
{
    return presence.isEmpty() ? Blanks(field.m_nSize) : Number(value, field, decimals);
}

// For quantities without a presence text: zero and negative values count as not given and leave
// the field blank.
QString PositiveNumber(int64_t value, const CMicexField& field)
{
    return value > 0 ? Number(value, field) : Blanks(field.m_nSize);
}

// Seconds since 1970 as a signed 32-bit number. A time outside that range
// cannot be sent; it is never cut to its low 32 bits.
QString TimeNumber(int64_t time, const CMicexField& field)
{
    // The check comes before the cast to 32 bits. 2147483647 still goes out as digits, 2147483648
    // becomes "#"; without the check the cast would turn it into a negative time.
    if (time < std::numeric_limits<int32_t>::min() || time > std::numeric_limits<int32_t>::max())
        return Overflow(field.m_nSize);
    return Number32(int32_t(time), field);
}

// "%.5f", left-aligned. Only trailing zeros of the fraction may be cut to
// fit; a value that would lose a significant digit is all "#".
QString DoubleNumber(double value, const CMicexField& field)
{
    const int width = qMax(field.m_nSize, 0);
    // Infinity and NaN would print as short words that might fit the field, so they are caught
    // before formatting.
    if (!std::isfinite(value))
        return Overflow(width);
    // Five decimals are fixed here, so a finer value is rounded before the fit is judged: 0.000001
    // becomes 0.00000.
    const QString text = QString::asprintf("%.5f", value);
    if (text.size() <= width)
        return PadToWidth(text, width, QLatin1Char(' '));
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0 || point > width)
        return Overflow(width);
    // Looks at each character that would be cut. 1.5 prints as "1.50000": at width 4 the three
    // lost characters are zeros and "1.50" is sent, at width 2 the lost part begins with 5 and the
    // field becomes "##".
    for (qsizetype i = width; i < text.size(); ++i)
        if (text.at(i) != QLatin1Char('0'))
            return Overflow(width);
    return text.left(width);
}

// Just the exact text "Y" sends "M"; an empty or any other value sends blanks.
QString MarketMakerFlag(const QString& value, const CMicexField& field)
{
    return Text(value == QLatin1String("Y") ? QStringLiteral("M") : QStringLiteral(" "), field);
}

// --- Sources -----------------------------------------------------------------

template <class T>
const T& SourceAs(const CItem& source, const char* className, int32_t tableCode)
{
    // Checks the real class of the source, so a wrong record is refused before a field is read
    // from it. The class name serves the message alone, and the result refers to the caller's own
    // object.
    const T* typed = dynamic_cast<const T*>(&source);
    if (!typed)
        throw CInvalidArgException(QStringLiteral("Invalid argument: transaction %1 takes a %2 record, not %3")
                                       .arg(tableCode)
                                       .arg(QLatin1String(className))
                                       .arg(QLatin1String(source.GetRuntimeClassName())));
    return *typed;
}

// The segment of one field; nullopt for a field the transaction leaves blank.
using Segment = std::optional<QString>;

// ENDTIME and ORDERENDTIME both send the ORDERENDTIME member here, while a stop order has a
// separate ENDTIME. The decimals d apply to PRICE alone. HIDDEN goes out as digits even when it is
// 0, and ORDERVALUE is blank unless its entry text is present.
Segment OrderField(const CLOrder& o, const CMicexField& f, int d)
{
    switch (f.m_nCode) {
    case FC::SECBOARD: return Text(o.SECBOARD, f);
    case FC::SECCODE: return Text(o.SECCODE, f);
    case FC::MKTLIMIT: return Text(o.MKTLIMIT, f);
    case FC::BUYSELL: return Text(o.BUYSELL, f);
    case FC::SPLITFLAG: return Text(o.SPLITFLAG, f);
    case FC::IMMCANCEL: return Text(o.IMMCANCEL, f);
    case FC::BROKERREF: return Text(o.BROKERREF, f);
    case FC::ACCOUNT: return Text(o.ACCOUNT, f);
    case FC::PRICE: return Number32(o.PRICE, f, d);
    case FC::QUANTITY: return Number(o.QUANTITY, f);
    case FC::ENTERTYPE: return Text(o.ENTERTYPE, f);
    case FC::ENDTIME: return TimeNumber(o.ORDERENDTIME, f);
    case FC::EXTREF: return Text(o.EXTREF, f);
    case FC::CLIENTCODE: return Text(o.TxClientCode, f);
    case FC::MMORDER: return MarketMakerFlag(o.MARKETMAKER(), f);
    case FC::ORDERENDTIME: return TimeNumber(o.ORDERENDTIME, f);
    case FC::HIDDEN: return Number(o.HIDDEN, f);
    case FC::ORDERVALUE: return PresentNumber(o.EntryView().OrderValueText, o.ORDERVALUE, f);
    case FC::ISSUECODE: return Text(o.ISSUECODE, f);
    default: return std::nullopt;
    }
}

// Optional terms follow their entry texts, so an untouched repo term stays blank instead of going
// out as 0. QUANTITY and HIDDEN have no such text here and must be positive to be sent. The
// decimals d apply to both prices, REPORATE and the three discounts, but not to REFUNDRATE,
// REPOTERM or REPOORDERVALUE.
Segment NegDealField(const CLOrder& o, const CMicexField& f, int d)
{
    switch (f.m_nCode) {
    case FC::SECBOARD: return Text(o.SECBOARD, f);
    case FC::SECCODE: return Text(o.SECCODE, f);
    case FC::BUYSELL: return Text(o.BUYSELL, f);
    case FC::BROKERREF: return Text(o.BROKERREF, f);
    case FC::ACCOUNT: return Text(o.ACCOUNT, f);
    case FC::PRICE: return Number32(o.PRICE, f, d);
    case FC::QUANTITY: return PositiveNumber(o.QUANTITY, f);
    case FC::SETTLECODE: return Text(o.SETTLECODE, f);
    case FC::PRICE2: return PresentNumber(o.EntryView().Price2Text, o.PRICE2, f, d);
    case FC::CPFIRMID: return Text(o.CPFIRMID, f);
    case FC::MATCHREF: return Text(o.MATCHREF, f);
    case FC::CPBROKERREF: return Text(o.CPBROKERREF, f);
    case FC::EXTREF: return Text(o.EXTREF, f);
    case FC::REPORATE: return PresentNumber(o.EntryView().RepoRateText, o.REPORATE(), f, d);
    case FC::REPOTERM: return PresentNumber(o.EntryView().RepoTermText, o.REPOTERM(), f);
    case FC::STARTDISCOUNT: return PresentNumber(o.EntryView().StartDiscountText, o.STARTDISCOUNT(), f, d);
    case FC::CLIENTCODE: return Text(o.TxClientCode, f);
    case FC::REFUNDRATE: return PresentNumber(o.EntryView().RefundRateText, o.REFUNDRATE(), f);
    case FC::REPOORDERVALUE: return PresentNumber(o.EntryView().OrderValueText, o.ORDERVALUE, f);
    case FC::LOWERDISCOUNT: return PresentNumber(o.EntryView().LowerDiscountText, o.LOWERDISCOUNT(), f, d);
    case FC::UPPERDISCOUNT: return PresentNumber(o.EntryView().UpperDiscountText, o.UPPERDISCOUNT(), f, d);
    case FC::BLOCKSECURITIES: return Text(o.BLOCKSECURITIES(), f);
    case FC::HIDDEN: return PositiveNumber(o.HIDDEN, f);
    case FC::ISSUECODE: return Text(o.ISSUECODE, f);
    default: return std::nullopt;  // ACCEPTEDQUOTENO, ACCEPTEDORDERNO and the rest
    }
}

// Stop orders send prices as whole scaled integers whatever the flag.
Segment StopOrderField(const CLOrder& o, const CMicexField& f)
{
    // Takes no decimals argument, which keeps the caller's flag away from PRICE and ALERTPRICE.
    // Codes that plain orders fill but this list lacks, such as CLIENTCODE and HIDDEN, are left
    // blank.
    switch (f.m_nCode) {
    case FC::SECBOARD: return Text(o.SECBOARD, f);
    case FC::SECCODE: return Text(o.SECCODE, f);
    case FC::MKTLIMIT: return Text(o.MKTLIMIT, f);
    case FC::BUYSELL: return Text(o.BUYSELL, f);
    case FC::SPLITFLAG: return Text(o.SPLITFLAG, f);
    case FC::IMMCANCEL: return Text(o.IMMCANCEL, f);
    case FC::BROKERREF: return Text(o.BROKERREF, f);
    case FC::ACCOUNT: return Text(o.ACCOUNT, f);
    case FC::PRICE: return Number32(o.PRICE, f);
    case FC::QUANTITY: return Number(o.QUANTITY, f);
    case FC::ENTERTYPE: return Text(o.ENTERTYPE, f);
    case FC::ALERTPRICE: return Number32(o.ALERTPRICE(), f);
    case FC::STOPTYPE: return Text(o.STOPTYPE(), f);
    case FC::ENDTIME: return TimeNumber(o.ENDTIME(), f);
    case FC::EXTREF: return Text(o.EXTREF, f);
    case FC::MMORDER: return MarketMakerFlag(o.MARKETMAKER(), f);
    case FC::ORDERENDTIME: return TimeNumber(o.ORDERENDTIME, f);
    default: return std::nullopt;
    }
}

// The four transactions routed here all name their order by ORDERNO. WD_NEGDEAL can also send the
// user and firm; for the other three those fields stay blank.
Segment WithdrawField(int32_t tableCode, const CLOrder& o, const CMicexField& f)
{
    if (f.m_nCode == FC::ORDERNO)
        return Number(o.ORDERNO, f);
    if (tableCode == TC::WD_NEGDEAL) {
        if (f.m_nCode == FC::USERID)
            return Text(o.USERID, f);
        if (f.m_nCode == FC::FIRMID)
            return Text(o.FIRMID, f);
    }
    return std::nullopt;
}

Segment MessageField(int32_t tableCode, const CLMessage& m, const CMicexField& f)
{
    // MESSAGENO has two meanings: a deletion sends the message's own number, a sent message puts
    // the number it replies to in the same field. Deletion therefore has to be handled before the
    // switch.
    if (tableCode == TC::MESSAGE_DELETE)
        return f.m_nCode == FC::MESSAGENO ? Segment(Number32(m.MESSAGENO, f)) : std::nullopt;
    switch (f.m_nCode) {
    case FC::URGENCY: return Text(m.URGENCY, f);
    case FC::USERIDTO: return Number32(m.CLIENTIDTO, f);
    case FC::FIRMIDTO: return Number32(m.FIRMIDTO, f);
    case FC::MESSAGE: return Text(m.MSGTEXT, f);
    case FC::MESSAGENO: return Number32(m.REPLYTO, f);
    default: return std::nullopt;
    }
}

// Adding and deleting an instrument share this encoder. The DEPOID field takes its text from
// DEPOCODE.
Segment InstrumentField(const CLSecurity& s, const CMicexField& f)
{
    switch (f.m_nCode) {
    case FC::SECBOARD: return Text(s.SECBOARD, f);
    case FC::SECCODE: return Text(s.SECCODE, f);
    case FC::DEPOID: return Text(s.DEPOCODE, f);
    default: return std::nullopt;
    }
}

// A value that is too long is refused rather than cut, which matters most for LOGIN and PASSWORD.
// The exception names the field and its width but does not contain the value.
Segment PlayerField(const CLPlayer& p, const CMicexField& f)
{
    switch (f.m_nCode) {
    case FC::LOGIN: return Text(p.LOGIN, f);
    case FC::PASSWORD: return Text(p.PASSWORD, f);
    case FC::FULLNAME: return Text(p.FULLNAME, f);
    case FC::NICKNAME: return Text(p.NICKNAME, f);
    case FC::DOCUMENT: return Text(p.DOCUMENT, f);
    case FC::SERIES: return Text(p.SERIES, f);
    case FC::NUMBER: return Text(p.NUMBER, f);
    case FC::EMAIL: return Text(p.EMAIL, f);
    case FC::CATEGORY: return Number32(p.CATEGORY, f);
    default: return std::nullopt;
    }
}

// Prices of a pair are floating-point numbers and go out with a decimal point, unlike the scaled
// integers of the order encoders. Quantities here are 32-bit, order numbers 64-bit.
Segment PairField(const CLPair& p, const CMicexField& f)
{
    switch (f.m_nCode) {
    case FC::MODE: return Number32(p.MODE, f);
    case FC::ORDERNO: return Number(p.ORDERNO, f);
    case FC::PRICE: return DoubleNumber(p.PRICE, f);
    case FC::QUANTITY: return Number32(p.QUANTITY, f);
    case FC::EXTREF: return Text(p.EXTREF, f);
    case FC::ORDERNO2: return Number(p.ORDERNO2, f);
    case FC::PRICE2: return DoubleNumber(p.PRICE2, f);
    case FC::QUANTITY2: return Number32(p.QUANTITY2, f);
    case FC::EXTREF2: return Text(p.EXTREF2, f);
    default: return std::nullopt;
    }
}

} // namespace

QString BuildTransactionParams(const CMicexIface& iface, int32_t tableCode, const CItem& source, int32_t decimals)
{
    // An unknown transaction gives an empty text, as does a table code that the switch below does
    // not handle. A source of the wrong class throws instead.
    const CMicexMessage* transaction = iface.FindTransactionById(tableCode);
    if (!transaction)
        return QString();

    // The encoder of one input field for this transaction and source.
    std::function<Segment(const CMicexField&)> encode;
    // The encoders hold references into the source, which is sound because they are used up before
    // this function returns.
    switch (tableCode) {
    case TC::ORDER:
    case TC::CCP_REPO_ORDER: {
        const CLOrder& o = SourceAs<CLOrder>(source, "CLOrder", tableCode);
        // The decimals argument works as a flag: any value but 0 selects the order's own
        // PriceDecimals, so 1 and 4 have the same effect.
        const int d = decimals != 0 ? o.PriceDecimals : 0;
        encode = [&o, d](const CMicexField& f) { return OrderField(o, f, d); };
        break;
    }
    case TC::NEGDEAL:
    case TC::REPO_NEGDEAL:
    case TC::EXT_REPO_NEGDEAL:
    case TC::CCP_REPO_NEGDEAL: {
        const CLOrder& o = SourceAs<CLOrder>(source, "CLOrder", tableCode);
        const int d = decimals != 0 ? o.PriceDecimals : 0;
        encode = [&o, d](const CMicexField& f) { return NegDealField(o, f, d); };
        break;
    }
    case TC::STOPORDER: {
        const CLOrder& o = SourceAs<CLOrder>(source, "CLOrder", tableCode);
        encode = [&o](const CMicexField& f) { return StopOrderField(o, f); };
        break;
    }
    case TC::WD_NEGDEAL:
    case TC::WD_ORDER_BY_NUMBER:
    case TC::WD_STOPORDER_BY_NUMBER:
    case TC::STOPORDER_ACTIVATE: {
        const CLOrder& o = SourceAs<CLOrder>(source, "CLOrder", tableCode);
        encode = [&o, tableCode](const CMicexField& f) { return WithdrawField(tableCode, o, f); };
        break;
    }
    case TC::MESSAGE_SEND:
    case TC::MESSAGE_DELETE: {
        const CLMessage& m = SourceAs<CLMessage>(source, "CLMessage", tableCode);
        encode = [&m, tableCode](const CMicexField& f) { return MessageField(tableCode, m, f); };
        break;
    }
    case TC::INSTRUMENT_ADD:
    case TC::INSTRUMENT_DELETE: {
        const CLSecurity& s = SourceAs<CLSecurity>(source, "CLSecurity", tableCode);
        encode = [&s](const CMicexField& f) { return InstrumentField(s, f); };
        break;
    }
    case TC::REGISTER_PLAYER: {
        const CLPlayer& p = SourceAs<CLPlayer>(source, "CLPlayer", tableCode);
        encode = [&p](const CMicexField& f) { return PlayerField(p, f); };
        break;
    }
    case TC::MOVE_ORDERS: {
        const CLPair& p = SourceAs<CLPair>(source, "CLPair", tableCode);
        encode = [&p](const CMicexField& f) { return PairField(p, f); };
        break;
    }
    default:
        return QString();
    }

    const CMicexFields& fields = transaction->GetInFields();
    QString text;
    text.reserve(fields.GetRecordSize());
    // The layout sets the order of the segments, and there are no separators between them. A field
    // without a segment must still add its blanks: with fields of 4 and 3 characters, leaving out
    // the first would move the second from offset 4 to offset 0.
    for (qsizetype i = 0, n = fields.GetCount(); i < n; ++i) {
        const CMicexField& field = *fields.GetAt(i);
        const Segment segment = encode(field);
        text += segment ? *segment : Blanks(field.m_nSize);
    }
    return text;
}

// Keeps the field's code and name beside the message, so a handler can tell which field was too
// long without taking the text apart.
CFieldTooLongException::CFieldTooLongException(int32_t fieldCode, const QString& fieldName, int width)
    : CInvalidArgException(QStringLiteral("Invalid argument: the value of %1 is longer than its field (%2 characters)")
                               .arg(fieldName)
                               .arg(width))
    , m_nField(fieldCode)
    , m_strFieldName(fieldName)
{
}
