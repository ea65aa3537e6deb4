/*
 * Converts prepared orders to and from the text of their list and file columns, and holds the
 * table that describes those columns. A column number ties the parts together: it indexes the
 * table, selects the heading and picks the order field to write. In the other direction, times,
 * prices and quantities are read by small hand-written number readers that stop at the first
 * foreign character and hold or refuse values that are too large. The built-in table is constant;
 * a second, writable copy is shared by the whole process.
 */
#include "orders/PreparedOrder.h"

#include "core/DateTimeText.h"
#include "core/ProtocolValues.h"
#include "core/ScaledDecimal.h"
#include "platform/Exceptions.h"
#include "resources/strings/StringTable.h"
#include "session/RequestSocket.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

// Entry i must describe the PreparedColumn with value i, as PRICE at index 9 does for kColPrice. A
// new column needs its enum value, its entry here at the same place and a case in
// PreparedColumnText.
constexpr LSTCOL kDefaultColumns[kPreparedColumnCount] = {
    {"TYPE", 2614, 0, 40, -1},          {"ACCOUNT", 2600, 0, 100, -1},    {"BUYSELL", 2601, 0, 80, -1},
    {"MKTLIMIT", 2602, 0, 40, -1},      {"SPLITFLAG", 2603, 0, 40, -1},   {"IMMCANCEL", 2604, 0, 40, -1},
    {"SECBOARD", 2606, 0, 80, -1},      {"SECCODE", 2607, 0, 100, -1},    {"SHORTNAME", 2620, 0, 100, -1},
    {"PRICE", 2608, 1, 100, -1},        {"QUANTITY", 2609, 1, 100, -1},   {"BROKERREF", 2610, 0, 120, -1},
    {"MATCHREF", 2611, 0, 120, -1},     {"EXTREF", 2622, 0, 120, -1},     {"CPFIRMID", 2612, 0, 100, -1},
    {"SETTLECODE", 2613, 0, 40, -1},    {"ORDERENDTIME", 2625, 0, 100, -1}, {"ALERTPRICE", 2617, 1, 100, -1},
    {"STOPTYPE", 2618, 0, 40, -1},      {"ENDTIME", 2619, 0, 100, -1},    {"STATUS", 2615, 0, 40, -1},
    {"RESULT", 2616, 0, 400, -1},
};

// The leading decimal number of a text as the C library reads one: blanks,
// a sign, digits, a point, digits, an exponent. Kept as digits so that
// 12.345 rounds as written, not as its nearest double.
struct DecimalDigits {
    bool negative = false;
    QString digits;     // mantissa digits, leading zeros dropped
    int64_t exponent = 0;  // value = digits x 10^exponent
};

// Traced for "-0.05e1": both zeros are dropped, the two decimals bring the exponent to -2 and e1
// raises it to -1, leaving negative, digits "5", exponent -1, which is -0.5. Zero and a text
// without a number both come back with empty digits.
DecimalDigits ReadDecimal(const QString& text)
{
    DecimalDigits d;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        d.negative = text.at(i++) == QLatin1Char('-');
    bool any = false;
    auto digit = [&](qsizetype k) { return k < n && text.at(k) >= QLatin1Char('0') && text.at(k) <= QLatin1Char('9'); };
    for (; digit(i); ++i) {
        any = true;
        if (!d.digits.isEmpty() || text.at(i) != QLatin1Char('0'))
            d.digits += text.at(i);
    }
    if (i < n && text.at(i) == QLatin1Char('.')) {
        for (++i; digit(i); ++i) {
            any = true;
            if (!d.digits.isEmpty() || text.at(i) != QLatin1Char('0'))
                d.digits += text.at(i);
            // Counts a dropped zero too, since it still moves the point: 0.05 must become 5 x
            // 10^-2.
            --d.exponent;
        }
    }
    if (any && i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        // A separate index looks ahead, so an "e" with no digits after it is ignored: "5e+" reads
        // as 5.
        qsizetype k = i + 1;
        bool negativeExp = false;
        if (k < n && (text.at(k) == QLatin1Char('-') || text.at(k) == QLatin1Char('+')))
            negativeExp = text.at(k++) == QLatin1Char('-');
        if (digit(k)) {
            // Held at 100000 so that a long run of exponent digits cannot overflow.
            int64_t e = 0;
            for (; digit(k); ++k)
                e = qMin<int64_t>(e * 10 + (text.at(k).unicode() - '0'), 100000);
            d.exponent += negativeExp ? -e : e;
        }
    }
    return d;
}

int64_t AtoI64(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    int64_t value = 0;
    for (; i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        const int d = text.at(i).unicode() - '0';
        // Tested before multiplying, so the product never overflows. After 922337203685477580 a 7
        // still fits, while an 8 returns the limit; with a minus sign that limit is exactly the
        // value written.
        if (value > (std::numeric_limits<int64_t>::max() - d) / 10)
            return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
        value = value * 10 + d;
    }
    return negative ? -value : value;
}

// Clamps instead of cutting off the high bits: a year typed as 4294967298 becomes the largest int
// and is refused later, where a plain cast would turn it into 2.
int AtoI(const QString& text)
{
    return int(std::clamp<int64_t>(AtoI64(text), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString TextWithoutBreaks(QString text, PreparedTextUse use)
{
    // A TAB or line break inside a value would shift the columns of its line
    // when the file is read again.
    if (use == PreparedTextUse::File) {
        for (QChar& c : text)
            if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                c = QLatin1Char(' ');
    }
    return text;
}

QString Price(int64_t value, int decimals, PreparedTextUse use)
{
    // 10^18 is the largest power of ten a signed 64-bit integer holds.
    const int d = qBound(0, decimals, 18);
    if (use == PreparedTextUse::File)
        return FormatScaled(value, d, false, true);
    return value > 0 ? FormatScaled(value, d, true, true) : QString();
}

} // namespace

const LSTCOL* DefaultPreparedColumns()
{
    return kDefaultColumns;
}

// Copied from the built-in table on the first call and kept until the process ends, so the pointer
// stays valid and what one caller writes is seen by the next.
LSTCOL* PreparedColumns()
{
    static std::array<LSTCOL, kPreparedColumnCount> shared = [] {
        std::array<LSTCOL, kPreparedColumnCount> a{};
        for (int i = 0; i < kPreparedColumnCount; ++i)
            a[size_t(i)] = kDefaultColumns[i];
        return a;
    }();
    return shared.data();
}

int FindPreparedColumn(const QString& name)
{
    for (int i = 0; i < kPreparedColumnCount; ++i)
        if (name == QLatin1String(kDefaultColumns[i].name))
            return i;
    return -1;
}

QString PreparedColumnHeading(int column)
{
    if (column < 0 || column >= kPreparedColumnCount)
        return QString();
    return LoadResString(kDefaultColumns[column].stringId).section(QLatin1Char('\n'), 0, 0);
}

// Takes everything after the first line feed, so a tooltip may span several lines; a string
// without one is all heading and gives an empty tooltip.
QString PreparedColumnTooltip(int column)
{
    if (column < 0 || column >= kPreparedColumnCount)
        return QString();
    return LoadResString(kDefaultColumns[column].stringId).section(QLatin1Char('\n'), 1);
}

QString PreparedColumnText(const CPreparedOrder& o, int column, PreparedTextUse use)
{
    switch (column) {
    case kColType: return TextWithoutBreaks(o.OrderClass, use);
    case kColAccount: return TextWithoutBreaks(o.ACCOUNT, use);
    case kColBuySell: return TextWithoutBreaks(o.BUYSELL, use);
    case kColMktLimit: return TextWithoutBreaks(o.MKTLIMIT, use);
    case kColSplitFlag: return TextWithoutBreaks(o.SPLITFLAG, use);
    case kColImmCancel: return TextWithoutBreaks(o.IMMCANCEL, use);
    case kColSecBoard: return TextWithoutBreaks(o.SECBOARD, use);
    case kColSecCode: return TextWithoutBreaks(o.SECCODE, use);
    case kColShortName: return TextWithoutBreaks(o.ShortName, use);
    case kColPrice: return Price(o.PRICE, o.PriceDecimals, use);
    case kColQuantity:
        // Plain digits, because ParsePreparedQuantity stops at a group separator: "1 000" would be
        // read back as 1.
        if (use == PreparedTextUse::File)
            return QString::number(o.QUANTITY);
        return o.QUANTITY > 0 ? FormatScaled(o.QUANTITY, 0, true, true) : QString();
    case kColBrokerRef: return TextWithoutBreaks(o.BROKERREF, use);
    case kColMatchRef: return TextWithoutBreaks(o.MATCHREF, use);
    case kColExtRef: return TextWithoutBreaks(o.EXTREF, use);
    case kColCpFirmId: return TextWithoutBreaks(o.CPFIRMID, use);
    case kColSettleCode: return TextWithoutBreaks(o.SETTLECODE, use);
    case kColOrderEndTime: return FormatDateTimeShort(o.ORDERENDTIME, 0, 1, 0);
    case kColAlertPrice: return Price(o.ALERTPRICE(), o.PriceDecimals, use);
    case kColStopType: return TextWithoutBreaks(o.STOPTYPE(), use);
    case kColEndTime: return FormatDateTimeShort(o.ENDTIME(), 0, 1, 0);
    case kColStatus: return TextWithoutBreaks(o.Status, use);
    case kColResult: return TextWithoutBreaks(o.Result, use);
    default: return QString();
    }
}

std::optional<uint32_t> PreparedRowTextColor(const QString& status)
{
    if (status == QLatin1String("O"))
        return 0x000000u;
    if (status == QLatin1String("M"))
        return 0x808080u;
    if (status == QLatin1String("E"))
        return 0x0000FFu;
    return std::nullopt;
}

// Traced for "05.03.24 9:30": the dots at 2 and 5 and the blank at 8 give day 5, month 3 and year
// 24, which becomes 2024; the single colon then gives hour 9 and minute 30, with seconds left at
// 0.
TimeValue ParseOrderTime(const QString& text)
{
    const qsizetype dot1 = text.indexOf(QLatin1Char('.'));
    const qsizetype dot2 = dot1 < 0 ? -1 : text.indexOf(QLatin1Char('.'), dot1 + 1);
    if (dot2 < 0)
        return 0;
    const int day = AtoI(text.left(dot1));
    const int month = AtoI(text.mid(dot1 + 1, dot2 - dot1 - 1));
    const qsizetype blank = text.indexOf(QLatin1Char(' '), dot2 + 1);
    int year = AtoI(blank < 0 ? text.mid(dot2 + 1) : text.mid(dot2 + 1, blank - dot2 - 1));
    // Years 38 to 69 match neither short range and fall to the last test, where being below 1970
    // gives no time.
    if (year >= 0 && year <= 37)
        year += 2000;
    else if (year >= 70 && year <= 99)
        year += 1900;
    else if (year < 1970 || year > 2037)
        return 0;

    int hour = 0, minute = 0, second = 0;
    if (blank >= 0) {
        const QString rest = text.mid(blank + 1);
        const qsizetype colon1 = rest.indexOf(QLatin1Char(':'));
        const qsizetype colon2 = colon1 < 0 ? -1 : rest.indexOf(QLatin1Char(':'), colon1 + 1);
        if (colon2 >= 0) {
            hour = AtoI(rest.left(colon1));
            minute = AtoI(rest.mid(colon1 + 1, colon2 - colon1 - 1));
            second = AtoI(rest.mid(colon2 + 1));
        } else if (colon1 >= 0) {
            hour = AtoI(rest.left(colon1));
            minute = AtoI(rest.mid(colon1 + 1));
        }
    }
    // East of UTC the first hours of 1970 lie before the epoch: no time, as
    // the file written from it would read back, and never a negative time
    // for the exchange.
    const TimeValue t = LocalTimeOf(year, month, day, hour, minute, second);
    return t < 0 ? 0 : t;
}

// Traced for "12,345" with 2 decimals: digits "12345" and exponent -3 give a shift of -1, so four
// digits are kept as 1234 and the dropped 5 rounds it up to 1235.
std::optional<int32_t> ParsePreparedPrice(const QString& text, int decimals)
{
    QString t = text;
    // Commas cannot serve as group separators: "1,234.5" becomes "1.234.5" and is read as 1.234.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const DecimalDigits d = ReadDecimal(t);
    if (d.digits.isEmpty())
        return 0;
    const int64_t shift = d.exponent + qBound(0, decimals, 18);
    const int64_t n = d.digits.size();
    // Leading zeros are gone, so n + shift is the number of integer digits after scaling. This
    // test also bounds the loops below, keeping the magnitude well within 64 bits even for a huge
    // exponent.
    if (n + shift > 10)
        return std::nullopt;  // more integer digits than any 32-bit value has
    int64_t magnitude = 0;
    // Zero or negative for values below one unit. With 2 decimals "0.005" keeps 0 digits and its 5
    // rounds up to 1, while "0.0009" gives -1: its first digit lies beyond the rounding place, so
    // no digit is looked up and the result is 0.
    const int64_t keep = qMin(n, n + shift);
    for (int64_t i = 0; i < keep; ++i)
        magnitude = magnitude * 10 + (d.digits.at(i).unicode() - '0');
    for (int64_t i = 0; i < shift; ++i)
        magnitude *= 10;
    if (keep >= 0 && keep < n && d.digits.at(keep) >= QLatin1Char('5'))
        ++magnitude;  // half away from zero
    const int64_t value = d.negative ? -magnitude : magnitude;
    // Checked after rounding and with the sign applied, so a carry past the limit is caught and
    // -2147483648 is accepted while 2147483648 is not.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(value);
}

// Exponents are not understood here, unlike in prices: "1e3" gives 1.
int64_t ParsePreparedQuantity(const QString& text)
{
    return AtoI64(text);
}

// The session keeps ownership, so the pointers hold only as long as it keeps the items. Entries
// that are null or of another class are left out, so a position in the result may differ from the
// one in the session's own list.
std::vector<CPreparedOrder*> PreparedOrdersOf(CRequestSocket& session)
{
    std::vector<CPreparedOrder*> out;
    out.reserve(session.m_preparedOrders.size());
    for (const std::unique_ptr<CObject>& object : session.m_preparedOrders)
        if (auto* item = dynamic_cast<CPreparedOrder*>(object.get()))
            out.push_back(item);
    return out;
}
