#pragma once
// The small value helpers under cell text and sorting: exact three-way
// comparison of scaled integers with different decimals, the decimal value
// records of the broker-server tables, time stamps in their several
// encodings, number texts whose decimals follow the column's field type, and
// currency symbols. None keeps state; all run per visible cell or per sort
// comparison.
#include "core/TimeValue.h"
#include "tables/FixedPoint.h"

#include <QString>

#include <cstdint>

struct BASEFIELD;

// -1, 0 or 1 for a * 10^-decimalsA against b * 10^-decimalsB, exactly: a
// count of decimals of 0 or less counts as 0, and values that differ in any
// digit are unequal.
int CompareScaledInt(int32_t a, int32_t decimalsA, int32_t b, int32_t decimalsB);
int CompareScaledInt64(int64_t a, int32_t decimalsA, int64_t b, int32_t decimalsB);

// The right value is brought to the left's decimals (truncating toward zero
// when the left has fewer), then the mantissas compare: 1.00 equals 1.004.
bool FixedValueEquals(const FixedPoint& left, const FixedPoint& right);
bool FixedValueGreater(const FixedPoint& left, const FixedPoint& right);
// target -= subtrahend, in the larger of the two decimals; a subtrahend of
// mantissa 0 leaves the target as it is. Returns the target.
FixedPoint& FixedValueSubtract(FixedPoint& target, const FixedPoint& subtrahend);

// A time value in whole seconds and the rest in 100-nanosecond units
// (0..9,999,999); {0, 0} means no time.
struct TIMEPARTS {
    int64_t seconds = 0;
    int64_t remainder = 0;
    friend bool operator==(const TIMEPARTS&, const TIMEPARTS&) = default;
};
TIMEPARTS MillisecondsToTimeParts(int64_t milliseconds);
TIMEPARTS NanosecondsToTimeParts(int64_t nanoseconds);
// A file time (100 ns since 1601, UTC) as local calendar time; {0, 0} when
// the system cannot represent it.
TIMEPARTS FileTimeToLocalParts(int64_t fileTime);
// YYYYMMDDhhmmssmmm as local time. A part out of range (a year of 1900 or
// less or above 9999 included) gives {0, 0}; a day the month lacks rolls over.
TIMEPARTS DecodePackedDateTime(uint64_t packed);

// The decimals a column's field type gives a number: below 20 none, 20 and 21
// two, 22 and 23 those passed in, above 23 none.
int DecimalsByType(int fieldType, int decimals);
QString FormatScaledIntByType(const BASEFIELD& column, int32_t value, int decimals);
QString FormatScaledByType(const BASEFIELD& column, int64_t value, int decimals);
QString FormatScaledPositiveIntByType(const BASEFIELD& column, int32_t value, int decimals);
QString FormatScaledPositiveByType(const BASEFIELD& column, int64_t value, int decimals);
QString FormatScaledNonZeroByType(const BASEFIELD& column, int64_t value, int decimals);

// "%.15g" of mantissa / scale; a record of scale 0 (which no decoder builds)
// is shown from its decimals. Always "." and no grouping.
QString FormatFixedValueG15(const FixedPoint& value);
// "%.*f" with that many decimals (rounding as the C library does), "%.15g"
// for a negative count.
QString FormatFixedValue(const FixedPoint& value, int decimals);
// A plain number text ("-30000.5") with the digits before its point grouped
// by the thousands separator when digit grouping is on ("-30,000.5"), as the
// scaled numbers of other tables show; a text in exponent form or anything
// else that is not a plain number stays as it is.
QString GroupedNumberText(const QString& text);

// The symbol of a three-letter currency code (exact, case-sensitive), "" for
// any other text.
QString CurrencySymbol(const QString& code);
