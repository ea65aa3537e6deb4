/*
 * Converts between decimal text, floating values and integers scaled by 10^d, where 12.34 at d = 2
 * is 1234. Floating input is first written as its shortest decimal text and scaled digit by digit
 * in ScaleDecimalText; typed text is split at the locale's decimal separator and put together with
 * checked integer arithmetic. The scaled formatters end in FormatScaled, which reads the
 * separators at each call, and the general ones in FormatG. Numbers out of range leave the scaling
 * and parsing paths as CInvalidArgException. The rest are small helpers that assign, append or pad
 * text, and the builder of a cache file name.
 */
#include "core/ScaledDecimal.h"

#include "core/Cp1251.h"
#include "core/LeadingDecimal.h"
#include "core/Separators.h"
#include "platform/Exceptions.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// 10^18 is the largest power of ten that fits int64_t, so PowerOfTen cannot overflow once
// CheckDecimals has passed d.
constexpr int kMaxDecimals = 18;
// The limit is the same for both signs, which leaves out the type's minimum; a result can
// therefore be negated without overflow.
constexpr uint64_t kMagnitudeLimit = uint64_t(std::numeric_limits<int64_t>::max());

[[noreturn]] void ThrowOutOfRange()
{
    throw CInvalidArgException(QStringLiteral("Invalid argument: number out of range"));
}

void CheckDecimals(int d)
{
    if (d < 0 || d > kMaxDecimals)
        throw CInvalidArgException(QStringLiteral("Invalid argument: number of decimals"));
}

// Scales the decimal text that to_chars gives (shortest round trip: an
// optional "-", digits with an optional ".", an optional exponent) by 10^d,
// rounding half away from zero on the exact decimal digits.
int64_t ScaleDecimalText(const char* begin, const char* end, int d)
{
    const char* p = begin;
    bool negative = false;
    if (p < end && *p == '-') {
        negative = true;
        ++p;
    }
    // The loop keeps the number as digits times 10^exponent. Leading zeros are not stored, but
    // those behind the point still lower the exponent: "0.05" becomes the digit 5 with exponent
    // -2.
    char digits[64];
    int count = 0;
    int exponent = 0;
    bool inFraction = false;
    for (; p < end && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            inFraction = true;
            continue;
        }
        if (count == 0 && *p == '0') {
            if (inFraction)
                --exponent;
            continue;
        }
        if (count < int(sizeof(digits))) {
            digits[count++] = *p;
            if (inFraction)
                --exponent;
        } else if (!inFraction) {
            ++exponent;
        }
    }
    if (p < end) {
        int e = 0;
        // from_chars accepts a "-" but not a "+", so the plus of "1e+20" has to be stepped over.
        const char* q = p + 1;
        if (q < end && *q == '+')
            ++q;
        std::from_chars(q, end, e);
        exponent += e;
    }
    // A negative shift means that digits fall off the right end, and the first one dropped decides
    // the rounding. 1.005 at d = 2 has digits 1005, exponent -3 and shift -1: three digits stay,
    // the dropped 5 rounds 100 up to 101. With 0.005 none stay and the 5 still gives 1; with
    // 0.0005 keep is -1 and the result is 0.
    const int shift = exponent + d;
    int keep = count;
    bool roundUp = false;
    if (shift < 0) {
        keep = count + shift;
        if (keep >= 0 && keep < count)
            roundUp = digits[keep] >= '5';
        if (keep < 0)
            keep = 0;
    }
    // 128 bits hold ten times the limit plus a digit, so each step can be tested after it is done.
    unsigned __int128 value = 0;
    for (int i = 0; i < keep; ++i) {
        value = value * 10 + unsigned(digits[i] - '0');
        if (value > kMagnitudeLimit)
            ThrowOutOfRange();
    }
    // A huge exponent does not make this loop long: a nonzero value passes the limit and throws
    // within 19 rounds.
    for (int i = 0; i < shift; ++i) {
        if (value == 0)
            break;
        value *= 10;
        if (value > kMagnitudeLimit)
            ThrowOutOfRange();
    }
    if (roundUp && ++value > kMagnitudeLimit)
        ThrowOutOfRange();
    const int64_t magnitude = int64_t(uint64_t(value));
    return negative ? -magnitude : magnitude;
}

template <typename Float>
int64_t ScaleFloating(Float x, int d)
{
    CheckDecimals(d);
    if (!std::isfinite(x))
        ThrowOutOfRange();
    if (x == 0)
        return 0;
    char buffer[64];
    // The result code needs no test: the shortest form of a double takes at most 24 characters,
    // well within the buffer.
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), x);
    return ScaleDecimalText(buffer, r.ptr, d);
}

// Reads a decimal number as the run-time's 64-bit reader does (leading white
// space, an optional sign, digits up to the first non-digit); a value beyond
// the 64-bit range throws instead of being cut to the limit.
int64_t ReadInt64(const QString& text)
{
    const LeadingDecimal d = ReadLeadingDecimal(text);
    if (d.overflow || d.value > kMagnitudeLimit)
        ThrowOutOfRange();
    return d.negative ? -int64_t(d.value) : int64_t(d.value);
}

// Treats the type's minimum as overflow too, like CheckedAdd, so that ParseScaledDecimal can
// negate the result.
int64_t CheckedMultiply(int64_t a, int64_t b)
{
    int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r) || r == std::numeric_limits<int64_t>::min())
        ThrowOutOfRange();
    return r;
}

int64_t CheckedAdd(int64_t a, int64_t b)
{
    int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r) || r == std::numeric_limits<int64_t>::min())
        ThrowOutOfRange();
    return r;
}

// Does not check d itself; the caller must have limited it to kMaxDecimals.
int64_t PowerOfTen(int d)
{
    int64_t f = 1;
    for (int i = 0; i < d; ++i)
        f *= 10;
    return f;
}

QString FormatG(double x, int digits)
{
    return QString::asprintf("%.*g", digits, x);
}

} // namespace

int64_t ScaleToInt(float x, int d)
{
    return ScaleFloating(x, d);
}

// Divides in double and narrows once at the end: 12345 at d = 2 gives 123.45. With d of 0 or less
// the value is returned unscaled.
float ScaleToFloat(int64_t v, int d)
{
    if (d <= 0)
        return float(v);
    return float(double(v) / std::pow(10.0, d));
}

QString FormatScaled(int64_t v, int d, bool group, bool localeDecimal)
{
    // Subtracting in unsigned arithmetic gives the right magnitude even for the smallest int64_t,
    // which has no positive counterpart.
    const uint64_t magnitude = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    QString text = QString::number(magnitude);
    // n is the number of digits before the point. It drops to 0 or below when the value is under
    // one: 5 at d = 2 has n = -1, gets two zeros in front, "005", and becomes "0.05".
    qsizetype n = text.size() - (d > 0 ? d : 0);
    if (d > 0) {
        qsizetype point = n;
        if (n <= 0) {
            text.prepend(QString(1 - n, QLatin1Char('0')));
            point = 1;
        }
        QChar separator = QLatin1Char('.');
        if (localeDecimal) {
            const QString locale = DecimalSeparator();
            if (!locale.isEmpty())
                separator = locale.at(0);
        }
        text.insert(point, separator);
    }
    if (group && DigitGrouping()) {
        const QString thousands = ThousandsSeparator();
        if (!thousands.isEmpty()) {
            // Runs from right to left, so an insertion does not move the places still to come, and
            // the decimals lie beyond n. With 1234567 at d = 2, n is 5 and one separator goes in
            // at 2: 12, 345 and the decimals 67.
            for (qsizetype at = n - 3; at > 0; at -= 3)
                text.insert(at, thousands.at(0));
        }
    }
    // Added last, since the positions above count digits alone.
    if (v < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

int64_t ParseScaledDecimal(const QString& input, int d)
{
    CheckDecimals(d);
    QString text = input.trimmed();
    const QString thousands = ThousandsSeparator();
    if (!thousands.isEmpty())
        text.remove(thousands);
    // The sign is taken off first and put back on the finished sum. Left in the whole part it
    // would be lost for "-0.5", and "-1.25" at d = 2 would add up as -100 + 25.
    bool negative = false;
    if (text.startsWith(QLatin1Char('-'))) {
        negative = true;
        text.remove(0, 1);
    }
    const QString decimal = DecimalSeparator();
    qsizetype point = -1;
    for (qsizetype i = 0; i < text.size() && point < 0; ++i) {
        if (decimal.contains(text.at(i)))
            point = i;
    }
    const int64_t factor = PowerOfTen(d);
    int64_t result = 0;
    if (point >= 0) {
        // Exactly d digits are taken, by cutting and not rounding, or by filling with zeros. At d
        // = 2, "1.239" gives 100 + 23 = 123 and "1.5" gives 100 + 50 = 150.
        QString fraction = text.mid(point + 1).left(d);
        fraction.append(QString(d - fraction.size(), QLatin1Char('0')));
        result = CheckedAdd(CheckedMultiply(ReadInt64(text.left(point)), factor), ReadInt64(fraction));
    } else {
        result = CheckedMultiply(ReadInt64(text), factor);
    }
    return negative ? -result : result;
}

// A negative d asks for -d significant digits in "%g" style, so -6 prints like "%.6g". Otherwise x
// is scaled as a float, not through FormatDoubleScaled, to keep its own shortest digits.
QString FormatFloatScaled(float x, int d, bool group, bool localeDecimal)
{
    if (d < 0)
        return FormatG(double(x), -d);
    return FormatScaled(ScaleFloating(x, d), d, group, localeDecimal);
}

QString FormatDoubleScaled(double x, int d, bool group, bool localeDecimal)
{
    if (d < 0)
        return FormatG(x, -d);
    return FormatScaled(ScaleFloating(x, d), d, group, localeDecimal);
}

QString FormatScaledInt(int32_t v, int d, bool group, bool localeDecimal)
{
    return FormatScaled(v, d, group, localeDecimal);
}

QString FormatScaledSigned(int64_t v, int d, bool group, bool localeDecimal)
{
    // Zero gets no sign; a negative value already carries its minus from FormatScaled.
    QString text = FormatScaled(v, d, group, localeDecimal);
    if (v > 0)
        text.prepend(QLatin1Char('+'));
    return text;
}

QString FormatScaledSignedInt(int32_t v, int d, bool group, bool localeDecimal)
{
    return FormatScaledSigned(v, d, group, localeDecimal);
}

QString FormatScaledPositive(int64_t v, int d, bool group, bool localeDecimal)
{
    return v > 0 ? FormatScaled(v, d, group, localeDecimal) : QString();
}

QString FormatScaledNonNegative(int64_t v, int d, bool group, bool localeDecimal)
{
    return v >= 0 ? FormatScaled(v, d, group, localeDecimal) : QString();
}

QString FormatScaledNonZero(int64_t v, int d, bool group, bool localeDecimal)
{
    return v != 0 ? FormatScaled(v, d, group, localeDecimal) : QString();
}

QString FormatScaledPositiveInt(int32_t v, int d, bool group, bool localeDecimal)
{
    return FormatScaledPositive(v, d, group, localeDecimal);
}

QString FormatScaledNonNegativeInt(int32_t v, int d, bool group, bool localeDecimal)
{
    return FormatScaledNonNegative(v, d, group, localeDecimal);
}

QString FormatScaledNonZeroInt(int32_t v, int d, bool group, bool localeDecimal)
{
    return FormatScaledNonZero(v, d, group, localeDecimal);
}

// The sign is tested before rounding, so 0.001 at d = 2 gives a zero with two decimals, not an
// empty text. A NaN fails the comparison and gives an empty text instead of throwing.
QString FormatDoubleScaledPositive(double x, int d, bool group, bool localeDecimal)
{
    return x > 0 ? FormatDoubleScaled(x, d, group, localeDecimal) : QString();
}

QString FormatDoubleG6(double x)
{
    return FormatG(x, 6);
}

QString FormatDoubleG15(double x)
{
    return FormatG(x, 15);
}

QString FormatDoubleG15Positive(double x)
{
    return x > 0 ? FormatG(x, 15) : QString();
}

QString& AssignInt(QString& text, int32_t value) { return text = QString::number(value); }
QString& AssignUInt(QString& text, uint32_t value) { return text = QString::number(value); }
QString& AssignLong(QString& text, int32_t value) { return text = QString::number(value); }
QString& AssignInt64(QString& text, int64_t value) { return text = QString::number(value); }
QString& AssignHex32(QString& text, uint32_t value)
{
    // 255 gives "0x000000ff", with lower-case digits.
    return text = QStringLiteral("0x") + FormatHex08(value);
}
QString& AppendInt(QString& text, int32_t value) { return text += QString::number(value); }
QString& AppendUInt(QString& text, uint32_t value) { return text += QString::number(value); }
QString& AppendLong(QString& text, int32_t value) { return text += QString::number(value); }
QString& AppendInt64(QString& text, int64_t value) { return text += QString::number(value); }

// A null pointer empties the text here, whereas AppendAnsi leaves it as it was.
QString& AssignAnsi(QString& text, const char* bytes)
{
    return text = bytes ? Cp1251ToString(bytes, qsizetype(std::strlen(bytes))) : QString();
}

QString& AppendAnsi(QString& text, const char* bytes)
{
    if (bytes)
        text += Cp1251ToString(bytes, qsizetype(std::strlen(bytes)));
    return text;
}

QString& AssignString(QString& text, const QString& other) { return text = other; }
QString& AppendString(QString& text, const QString& other) { return text += other; }

// The widths of this group are minimums: 7 gives "07", but 123 keeps its three digits.
QString FormatUInt02(uint32_t value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }
QString FormatUInt03(uint32_t value) { return QStringLiteral("%1").arg(value, 3, 10, QLatin1Char('0')); }
QString FormatHex02(uint32_t value) { return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')); }
QString FormatHex04(uint32_t value) { return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')); }
QString FormatHex08(uint32_t value) { return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')); }

namespace {

// One part of the server address as the run-time's integer reader takes it
// (leading white space, optional sign, digits); the address value is only a
// file-name key, so parts wrap into 32 bits like the accumulator.
uint32_t ReadAddressPart(QStringView part)
{
    const LeadingDecimal d = ReadLeadingDecimal(part);
    const uint32_t value = uint32_t(d.value);
    // Unsigned negation wraps modulo 2^32, so a part with a minus is well defined too.
    return d.negative ? 0u - value : value;
}

} // namespace

QString MakeTableCacheName(uint32_t slot, const QString& serverAddress, uint32_t port, uint32_t session,
                           uint32_t tableId)
{
    // Each part shifts the earlier ones up by one byte: parts 1, 2, 3 and 4 give 01020304 in hex.
    // Parts above 255 carry into the byte before, and more than four push the first ones out.
    uint32_t address = 0;
    QStringView rest(serverAddress);
    for (;;) {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        if (dot <= 0) {
            // No further dot, or an empty part: the rest is the last part.
            address = address * 256u + ReadAddressPart(rest);
            break;
        }
        address = address * 256u + ReadAddressPart(rest.left(dot));
        rest = rest.mid(dot + 1);
    }
    // The name has 20 characters as long as slot and tableId are below 256 and port and session
    // below 65536; larger values lengthen it. Changing the order or a width changes the name under
    // which a table is looked up.
    return FormatHex02(slot) + FormatHex08(address) + FormatHex04(port) + FormatHex04(session) + FormatHex02(tableId);
}
