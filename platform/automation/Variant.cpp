/*
 * Reports the kind of a stored value and compares two values, both according to the alternative
 * the variant currently holds.
 */
#include "platform/automation/Variant.h"

VarType Variant::Type() const
{
    // Each stored type has an overload that matches it exactly, so an int16_t is reported as I2
    // and not promoted to I4.
    struct Visitor {
        VarType operator()(const EmptyValue&) const { return VarType::Empty; }
        VarType operator()(int16_t) const { return VarType::I2; }
        VarType operator()(int32_t) const { return VarType::I4; }
        VarType operator()(int64_t) const { return VarType::I8; }
        VarType operator()(double) const { return VarType::R8; }
        VarType operator()(uint8_t) const { return VarType::UI1; }
        VarType operator()(bool) const { return VarType::Bool; }
        VarType operator()(const QString&) const { return VarType::BStr; }
        VarType operator()(const DateValue&) const { return VarType::Date; }
        VarType operator()(const ObjectRef<AutomationObject>&) const { return VarType::Dispatch; }
        VarType operator()(const NullUnknown&) const { return VarType::Unknown; }
        VarType operator()(const Array&) const { return VarType::ArrayOfVariant; }
    };
    return std::visit(Visitor{}, m_v);
}

bool Variant::operator==(const Variant& other) const
{
    // Texts compare with their nullness: a null text is not an empty one.
    if (const QString* a = If<QString>()) {
        const QString* b = other.If<QString>();
        return b && a->isNull() == b->isNull() && *a == *b;
    }
    // Kinds must match as well as values: I2 5 differs from I4 5. Arrays compare element by
    // element through this same operator, so the rule for null texts holds inside them too.
    return m_v == other.m_v;
}
