#pragma once
// A value as automation clients send and receive it: one of a fixed set of
// kinds, each with the type number clients know. Empty is a kind of its own
// (a missing value, a missing date); a text may be null (no text at all) as
// well as empty; a date is a day count from 30 December 1899 whose fraction
// is the time of day; an object is a counted reference; arrays are one-
// dimensional, indexed from 0, and hold values of any kind.
#include "platform/automation/AutomationObject.h"

#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

// Type numbers of the kinds, as clients see them.
enum class VarType : uint16_t {
    Empty = 0,
    I2 = 2,
    I4 = 3,
    R8 = 5,
    Date = 7,
    BStr = 8,
    Dispatch = 9,
    Bool = 11,
    Unknown = 13,
    UI1 = 17,
    I8 = 20,
    ArrayOfVariant = 0x200C,  // array flag 0x2000 with element kind 12 (any value)
};

class Variant {
public:
    struct EmptyValue {
        bool operator==(const EmptyValue&) const = default;
    };
    struct DateValue {
        double days = 0;
        bool operator==(const DateValue&) const = default;
    };
    struct NullUnknown {
        bool operator==(const NullUnknown&) const = default;
    };
    using Array = std::vector<Variant>;

    Variant() = default;

    static Variant I2(int16_t v) { return Variant(Storage(std::in_place_type<int16_t>, v)); }
    static Variant I4(int32_t v) { return Variant(Storage(std::in_place_type<int32_t>, v)); }
    static Variant I8(int64_t v) { return Variant(Storage(std::in_place_type<int64_t>, v)); }
    static Variant R8(double v) { return Variant(Storage(std::in_place_type<double>, v)); }
    static Variant UI1(uint8_t v) { return Variant(Storage(std::in_place_type<uint8_t>, v)); }
    static Variant Bool(bool v) { return Variant(Storage(std::in_place_type<bool>, v)); }
    // A null QString is the null text.
    static Variant Text(const QString& v) { return Variant(Storage(std::in_place_type<QString>, v)); }
    static Variant Date(double days) { return Variant(Storage(std::in_place_type<DateValue>, DateValue{days})); }
    // An object reference; a null reference is a null object.
    static Variant Object(ObjectRef<AutomationObject> v)
    { return Variant(Storage(std::in_place_type<ObjectRef<AutomationObject>>, std::move(v))); }
    static Variant NullUnknownValue() { return Variant(Storage(std::in_place_type<NullUnknown>)); }
    static Variant FromArray(Array items) { return Variant(Storage(std::in_place_type<Array>, std::move(items))); }

    VarType Type() const;
    bool IsEmpty() const { return std::holds_alternative<EmptyValue>(m_v); }
    void Clear() { m_v = EmptyValue{}; }

    // The value when the variant holds that kind, else null. Kinds: int16_t
    // (I2), int32_t (I4), int64_t (I8), double (R8), uint8_t (UI1), bool,
    // QString (BStr), DateValue, ObjectRef<AutomationObject> (Dispatch),
    // NullUnknown, Array.
    template <class T>
    const T* If() const { return std::get_if<T>(&m_v); }
    template <class T>
    T* If() { return std::get_if<T>(&m_v); }

    // Elements of an array; null for any other kind.
    const Array* Items() const { return If<Array>(); }

    bool operator==(const Variant& other) const;

private:
    using Storage = std::variant<EmptyValue, int16_t, int32_t, int64_t, double, uint8_t, bool, QString, DateValue,
                                 ObjectRef<AutomationObject>, NullUnknown, Array>;
    explicit Variant(Storage v) : m_v(std::move(v)) {}

    Storage m_v;
};
