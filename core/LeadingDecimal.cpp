/*
 * Reads the number at the start of a text in one digit loop, which also notes overflow, and lets
 * two wrappers cut the result to their own range; a text without digits gives 0.
 */
#include "core/LeadingDecimal.h"

#include <limits>

LeadingDecimal ReadLeadingDecimal(QStringView text, DecimalSign sign)
{
    LeadingDecimal out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    if (sign == DecimalSign::Allowed && i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        out.negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            break;
        const unsigned digit = unsigned(c - u'0');
        uint64_t next = 0;
        if (__builtin_mul_overflow(out.value, uint64_t(10), &next) || __builtin_add_overflow(next, digit, &next))
            out.overflow = true;
        // The text "18446744073709551616" sets overflow and leaves 0 here.
        out.value = out.value * 10u + digit;   // wraps, as unsigned arithmetic does
        ++out.digits;
    }
    // A lone "-" is no negative number.
    if (out.digits == 0)
        out.negative = false;
    return out;
}

int32_t LeadingInt32(QStringView text)
{
    const LeadingDecimal d = ReadLeadingDecimal(text);
    constexpr uint64_t kMax = uint64_t(std::numeric_limits<int32_t>::max());
    // One bound serves both signs: 2147483648 after a "-" exceeds it and gets the minimum, which
    // is its exact value.
    if (d.negative)
        return d.overflow || d.value > kMax ? std::numeric_limits<int32_t>::min() : -int32_t(d.value);
    return d.overflow || d.value > kMax ? std::numeric_limits<int32_t>::max() : int32_t(d.value);
}

uint64_t LeadingUnsigned(QStringView text, uint64_t limit)
{
    const LeadingDecimal d = ReadLeadingDecimal(text, DecimalSign::NotAllowed);
    return d.overflow || d.value > limit ? limit : d.value;
}
