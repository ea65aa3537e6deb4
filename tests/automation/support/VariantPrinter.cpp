/*
 * Puts a Variant's kind and value into the message of a failed GoogleTest check.
 */
#include "support/VariantPrinter.h"

#include <iomanip>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in Variant's namespace.
void PrintTo(const Variant& v, std::ostream* os)
{
    *os << "kind " << int(v.Type()) << ' ';
    // A kind that no branch matches prints its number alone. A uint8_t is widened to int, or it
    // would print as a character.
    if (const auto* x = v.If<int16_t>())
        *os << *x;
    else if (const auto* x = v.If<int32_t>())
        *os << *x;
    else if (const auto* x = v.If<int64_t>())
        *os << *x;
    else if (const auto* x = v.If<double>())
        *os << std::setprecision(17) << *x;
    else if (const auto* x = v.If<uint8_t>())
        *os << int(*x);
    else if (const auto* x = v.If<bool>())
        *os << (*x ? "true" : "false");
    else if (const auto* x = v.If<QString>())
        *os << '"' << x->toStdString() << '"' << (x->isNull() ? " (null)" : "");
    else if (const auto* x = v.If<Variant::DateValue>())
        *os << std::setprecision(17) << x->days;
    else if (const auto* x = v.Items())
        *os << x->size() << " items";
}
