#pragma once
// The one reader of a number at the start of a text, as the C library's
// integer readers take one: white space, an optional sign (where the number
// may have one), then decimal digits up to the first other character.
// Callers choose what a number too large for them becomes (cut to a limit,
// wrapped, an error).
#include <QStringView>
#include <cstdint>

struct LeadingDecimal {
    uint64_t value = 0;     // the digits' value modulo 2^64 (0 when none)
    bool negative = false;  // a "-" came before the digits
    bool overflow = false;  // the digits' value does not fit 64 bits
    qsizetype digits = 0;   // how many digits were read
};

enum class DecimalSign { Allowed, NotAllowed };

// With NotAllowed a sign is no digit: "+5" and "-5" read no number.
LeadingDecimal ReadLeadingDecimal(QStringView text, DecimalSign sign = DecimalSign::Allowed);

// The number cut to the 32-bit range, as the terminal reads port numbers.
int32_t LeadingInt32(QStringView text);
// A number without a sign (version parts); one larger than the limit is the
// limit.
uint64_t LeadingUnsigned(QStringView text, uint64_t limit);
