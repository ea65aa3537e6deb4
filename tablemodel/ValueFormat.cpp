/*
 * Compares, subtracts and formats decimal numbers held as an integer and a count of decimals, and
 * splits 64-bit time stamps into whole seconds and 100 ns units. Comparisons and subtraction bring
 * both operands to a common scale in 128-bit integers, so no binary rounding enters; doubles
 * appear only when a fixed value is turned into text. The ByType formatters first let the column's
 * field type settle the decimals, then hand over to the shared scaled formatters. The functions
 * here keep no state between calls.
 */
#include "tablemodel/ValueFormat.h"

#include "core/ProtocolValues.h"
#include "core/ScaledDecimal.h"
#include "core/Separators.h"
#include "tablemodel/Columns.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

using Wide = __int128;

constexpr int kMaxWidePower = 38;  // 10^38 < 2^127

Wide Pow10Wide(int n)
{
    Wide p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

int Sign(Wide v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// a * 10^-da against b * 10^-db. The one with fewer decimals is raised to the
// other's scale; past 10^19 a non-zero raised value outweighs any 64-bit one.
int CompareExact(int64_t a, int da, int64_t b, int db)
{
    da = std::max(da, 0);
    db = std::max(db, 0);
    Wide wa = a;
    Wide wb = b;
    if (da < db) {
        const int diff = db - da;
        // Up to 19 places the product still fits: 2^63 * 10^19 is about 9.2e37, below the 128-bit
        // limit of about 1.7e38. Beyond that only signs matter, and a zero on the raised side
        // leaves the answer to the other operand.
        if (diff > 19)
            return a != 0 ? Sign(wa) : -Sign(wb);
        wa *= Pow10Wide(diff);
    } else if (db < da) {
        const int diff = da - db;
        if (diff > 19)
            return b != 0 ? -Sign(wb) : Sign(wa);
        wb *= Pow10Wide(diff);
    }
    return wa > wb ? 1 : (wa < wb ? -1 : 0);
}

// The right mantissa at the left's decimals: truncated toward zero when the
// left has fewer, raised when it has more. `overflow` says that the raised
// value lies outside every 64-bit value (its sign is the right's).
Wide RescaledRight(const FixedPoint& left, const FixedPoint& right, bool& overflow)
{
    overflow = false;
    const int dl = left.decimals;
    const int dr = right.decimals;
    if (dl == dr)
        return right.mantissa;
    if (dl < dr) {
        const int diff = dr - dl;
        // A 64-bit mantissa stays below 10^19, so dividing by 10^19 or more would always give 0.
        if (diff > 18)
            return 0;
        return Wide(right.mantissa) / Pow10Wide(diff);
    }
    const int diff = dl - dr;
    if (right.mantissa != 0 && diff > 19) {
        overflow = true;
        return right.mantissa > 0 ? 1 : -1;
    }
    return Wide(right.mantissa) * Pow10Wide(diff);
}

bool FitsInt64(Wide v)
{
    return v >= Wide(INT64_MIN) && v <= Wide(INT64_MAX);
}

// One value at `decimals`, or the nearest it fits at with fewer decimals.
FixedPoint FittedValue(int64_t m1, int d1, int64_t m2, int d2, int decimals)
{
    // m1 * 10^-d1 - m2 * 10^-d2 expressed at `decimals` (finer parts cut).
    for (int d = decimals; d >= 0; --d) {
        auto at = [d](int64_t m, int dm, bool& ok) -> Wide {
            ok = true;
            if (dm <= d) {
                const int up = d - dm;
                if (m == 0)
                    return 0;
                if (up > 19) {
                    // Raising a non-zero value by more than 19 places cannot fit, so this scale is
                    // rejected through the flag and the 0 returned is not used as a value.
                    ok = false;
                    return 0;
                }
                return Wide(m) * Pow10Wide(up);
            }
            const int down = dm - d;
            return down > 18 ? Wide(0) : Wide(m) / Pow10Wide(down);
        };
        bool ok1 = true;
        bool ok2 = true;
        const Wide v = at(m1, d1, ok1) - at(m2, d2, ok2);
        if (ok1 && ok2 && FitsInt64(v))
            return FixedPoint::Make(int64_t(v), uint8_t(d));
    }
    // Not even whole units fit: the nearest 64-bit value.
    return FixedPoint::Make(Wide(m1) > Wide(m2) ? INT64_MAX : INT64_MIN, 0);
}

QString FormatG15(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return QString::fromLatin1(buffer);
}

double FixedAsDouble(const FixedPoint& value)
{
    // A zero scale must not reach the division, so the divisor is then rebuilt from the decimals.
    if (value.scale != 0)
        return double(value.mantissa) / double(value.scale);
    // A scale that did not fit 32 bits: the decimals say it all.
    return double(value.mantissa) / std::pow(10.0, double(value.decimals));
}

} // namespace

int CompareScaledInt(int32_t a, int32_t decimalsA, int32_t b, int32_t decimalsB)
{
    return CompareExact(a, decimalsA, b, decimalsB);
}

int CompareScaledInt64(int64_t a, int32_t decimalsA, int64_t b, int32_t decimalsB)
{
    return CompareExact(a, decimalsA, b, decimalsB);
}

// The left operand's decimals decide the precision, so the order of arguments matters: 1.2 equals
// 1.25 because 125 is cut to 12, while 1.25 does not equal 1.2 because 120 is compared with 125.
bool FixedValueEquals(const FixedPoint& left, const FixedPoint& right)
{
    bool overflow = false;
    const Wide r = RescaledRight(left, right, overflow);
    return !overflow && Wide(left.mantissa) == r;
}

bool FixedValueGreater(const FixedPoint& left, const FixedPoint& right)
{
    bool overflow = false;
    const Wide r = RescaledRight(left, right, overflow);
    // The right value is then beyond any left mantissa, and r carries just its sign: the left is
    // greater exactly when the right is negative.
    if (overflow)
        return r < 0;
    return Wide(left.mantissa) > r;
}

FixedPoint& FixedValueSubtract(FixedPoint& target, const FixedPoint& subtrahend)
{
    // Returning early keeps the target's own decimals; subtracting a zero with more decimals does
    // not widen it.
    if (subtrahend.mantissa == 0)
        return target;
    const int decimals = std::max(target.decimals, subtrahend.decimals);
    target = FittedValue(target.mantissa, target.decimals, subtrahend.mantissa, subtrahend.decimals, decimals);
    return target;
}

// The second part counts 100 ns units: 1500 ms gives 1 second and 5000000 units.
TIMEPARTS MillisecondsToTimeParts(int64_t milliseconds)
{
    return {milliseconds / 1000, (milliseconds % 1000) * 10000};
}

// Digits finer than 100 ns are cut: 1500000150 ns gives 1 second and 5000001 units.
TIMEPARTS NanosecondsToTimeParts(int64_t nanoseconds)
{
    return {nanoseconds / 1000000000, (nanoseconds % 1000000000) / 100};
}

TIMEPARTS FileTimeToLocalParts(int64_t fileTime)
{
    // 100 ns units since 1601-01-01 UTC; 11644473600 s lie before 1970.
    constexpr int64_t kUnitsPerSecond = 10000000;
    constexpr int64_t kEpochDifference = 11644473600LL;
    const int64_t utc = fileTime / kUnitsPerSecond - kEpochDifference;
    const std::time_t t = std::time_t(utc);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return {};
    // The local wall-clock reading taken as if it were UTC, as a local file
    // time converted to a calendar time would be.
    const int64_t seconds = int64_t(timegm(&local));
    // The fraction comes from the original stamp, since the calendar conversion carries whole
    // seconds only.
    return {seconds, fileTime % kUnitsPerSecond};
}

// Peels decimal digits off the low end, milliseconds first: 20240315103045123 is 15 March 2024,
// 10:30:45 and 123 ms, which become 1230000 units. The order of the divisions is the layout
// itself. Zero or out-of-range parts give an empty result.
TIMEPARTS DecodePackedDateTime(uint64_t packed)
{
    const uint64_t millis = packed % 1000;
    packed /= 1000;
    const uint64_t second = packed % 100;
    packed /= 100;
    const uint64_t minute = packed % 100;
    packed /= 100;
    const uint64_t hour = packed % 100;
    packed /= 100;
    const uint64_t day = packed % 100;
    packed /= 100;
    const uint64_t month = packed % 100;
    const uint64_t year = packed / 100;
    // Checked while still unsigned 64-bit, so the year is known to be small before it is narrowed
    // to int.
    if (second > 59 || minute > 59 || hour > 23 || day < 1 || day > 31 || month < 1 || month > 12 || year <= 1900
        || year > 9999)
        return {};
    try {
        return {LocalTimeOf(int(year), int(month), int(day), int(hour), int(minute), int(second)),
                int64_t(millis) * 10000};
    } catch (...) {
        return {};
    }
}

// Types 20 and 21 have 2 decimals whatever the caller passes, 22 and 23 take the caller's count,
// and the rest are whole numbers.
int DecimalsByType(int fieldType, int decimals)
{
    if (fieldType < 20)
        return 0;
    if (fieldType <= 21)
        return 2;
    if (fieldType <= 23)
        return decimals;
    return 0;
}

QString FormatScaledIntByType(const BASEFIELD& column, int32_t value, int decimals)
{
    return FormatScaledInt(value, DecimalsByType(column.fieldType, decimals), true, true);
}

QString FormatScaledByType(const BASEFIELD& column, int64_t value, int decimals)
{
    return FormatScaled(value, DecimalsByType(column.fieldType, decimals), true, true);
}

QString FormatScaledPositiveIntByType(const BASEFIELD& column, int32_t value, int decimals)
{
    return FormatScaledPositiveInt(value, DecimalsByType(column.fieldType, decimals), true, true);
}

QString FormatScaledPositiveByType(const BASEFIELD& column, int64_t value, int decimals)
{
    return FormatScaledPositive(value, DecimalsByType(column.fieldType, decimals), true, true);
}

QString FormatScaledNonZeroByType(const BASEFIELD& column, int64_t value, int decimals)
{
    return FormatScaledNonZero(value, DecimalsByType(column.fieldType, decimals), true, true);
}

QString FormatFixedValueG15(const FixedPoint& value)
{
    return FormatG15(FixedAsDouble(value));
}

// Negative decimals ask for up to 15 significant digits instead of a fixed count.
QString FormatFixedValue(const FixedPoint& value, int decimals)
{
    if (decimals < 0)
        return FormatFixedValueG15(value);
    char buffer[400];
    // The cap of 60 decimals keeps even the largest double, 309 digits before the point, within
    // the buffer.
    std::snprintf(buffer, sizeof buffer, "%.*f", std::min(decimals, 60), FixedAsDouble(value));
    return QString::fromLatin1(buffer);
}

QString GroupedNumberText(const QString& text)
{
    const QString thousands = ThousandsSeparator();
    if (!DigitGrouping() || thousands.isEmpty())
        return text;
    const qsizetype first = text.startsWith(u'-') ? 1 : 0;
    qsizetype end = first;
    while (end < text.size() && text[end].isDigit())
        ++end;
    if (end == first)
        return text;
    // Only a plain number: its digits, then nothing or a point and digits.
    if (end < text.size()) {
        if (text[end] != u'.')
            return text;
        // Exponent forms such as "1e+15" have already been returned unchanged; this loop turns
        // away anything but digits after the point.
        for (qsizetype i = end + 1; i < text.size(); ++i)
            if (!text[i].isDigit())
                return text;
    }
    QString grouped = text;
    // Works from right to left so that insertions do not shift the positions still to come:
    // "-1234567.50" becomes "-1234,567.50", then "-1,234,567.50" with a comma. Stopping above the
    // first digit avoids a leading separator in "123".
    for (qsizetype at = end - 3; at > first; at -= 3)
        grouped.insert(at, thousands.at(0));
    return grouped;
}

QString CurrencySymbol(const QString& code)
{
    struct Entry {
        const char* code;
        const char16_t* symbol;
    };
    // GBP is the pound sign; the lira sign would name another currency.
    static constexpr Entry kSymbols[] = {
        {"USD", u"$"},      {"EUR", u"\u20AC"}, {"GBP", u"\u00A3"}, {"CHF", u"Fr"},
        {"JPY", u"\u00A5"}, {"CNY", u"\u5143"}, {"HKD", u"HK$"},    {"TRY", u"\u20BA"},
        {"UAH", u"\u20B4"}, {"BYN", u"Br"},     {"KZT", u"\u20B8"},
    };
    for (const Entry& e : kSymbols)
        if (code == QLatin1String(e.code))
            return QString::fromUtf16(e.symbol);
    // A code outside the table, or in another letter case, gives an empty text.
    return QString();
}
