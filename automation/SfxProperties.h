#pragma once
// The properties of the record objects as data: name, dispatch id, family
// (how the value is converted between the client and the record) and where
// the value lives (a member of the record copy or of the object itself).
// The lists are generated per class (SfxPropertyData.cpp); the record base
// (SfxObjects.h) serves every property through them, by dispatch id with a
// typed accessor per family, or by name.
#include "tables/DecodeRules.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

class CSfxRecord;

enum class SfxFamily : uint8_t {
    Text,           // text; a null text put stores the empty text
    BoardText,      // text; a put is padded with blanks or cut to four characters
    OneCharacter,   // text of the one byte the record holds; a put keeps the first character's low 8 bits
    Int32,          // 32-bit integer
    Int64,          // 64-bit integer
    OrderNumber,    // 64-bit order number as clients see it: plus the slot's OrdersOffset
    Flag,           // VARIANT_BOOL over a 32-bit integer: reads the stored value, a put stores 1 or 0
    Hundredths,     // double over an integer of hundredths
    Thousandths,    // double over an integer of thousandths
    Unscaled,       // double over an integer; a put rounds half away from zero
    RecordDouble,   // a double of the record
    DerivedDouble,  // a double the object keeps beside the record
    Date,           // automation date over a time value
    Custom,         // served by the class itself (GetCustom, PutCustom): values with rules of their own
};

struct SfxProperty {
    const char* name;
    int32_t dispid;
    SfxFamily family;
    MemberType type;  // of the member the value lives in
    bool readOnly;
    void* (*member)(CSfxRecord& object);
    // The text member is a SharedText rather than a QString.
    bool sharedText = false;
};

namespace sfx_detail {

template <class M>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
    using Class = C;
    using Type = T;
};

template <class T>
T& Follow(T& value)
{
    return value;
}
template <auto M, auto... Rest, class T>
auto& Follow(T& value)
{
    // A member of one of the row's groups (made when reached).
    if constexpr (!decode_detail::MemberTraits<M>::kInRow)
        return Follow<Rest...>(decode_detail::MemberTraits<M>::Ref(value));
    else
        return Follow<Rest...>(value.*M);
}

// The member a path of member pointers leads to, from the object class the
// first one belongs to.
template <auto First, auto... Rest>
auto& Reach(CSfxRecord& object)
{
    using Object = typename MemberOf<decltype(First)>::Class;
    return Follow<Rest...>(static_cast<Object&>(object).*First);
}

template <auto... Path>
void* PathAt(CSfxRecord& object)
{
    return &Reach<Path...>(object);
}

template <size_t Index, auto... Path>
void* ElementAt(CSfxRecord& object)
{
    return &Reach<Path...>(object)[Index];
}

template <class T>
constexpr MemberType TypeOf()
{
    if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, SharedText>)
        return MemberType::Text;
    else if constexpr (std::is_same_v<T, uint8_t>)
        return MemberType::U8;
    else if constexpr (std::is_same_v<T, int32_t>)
        return MemberType::I32;
    else if constexpr (std::is_same_v<T, int64_t>)
        return MemberType::I64;
    else if constexpr (std::is_same_v<T, double>)
        return MemberType::F64;
    else
        return MemberType::None;
}

template <SfxFamily F, MemberType T>
constexpr bool Suits()
{
    switch (F) {
    case SfxFamily::Text:
    case SfxFamily::BoardText:
        return T == MemberType::Text;
    case SfxFamily::OneCharacter:
        return T == MemberType::U8;
    case SfxFamily::Int32:
    case SfxFamily::Flag:
        return T == MemberType::I32;
    case SfxFamily::Int64:
    case SfxFamily::OrderNumber:
    case SfxFamily::Date:
        return T == MemberType::I64;
    case SfxFamily::Hundredths:
    case SfxFamily::Thousandths:
    case SfxFamily::Unscaled:
        return T == MemberType::I32 || T == MemberType::I64;
    case SfxFamily::RecordDouble:
    case SfxFamily::DerivedDouble:
        return T == MemberType::F64;
    case SfxFamily::Custom:
        return T == MemberType::None;
    }
    return false;
}

} // namespace sfx_detail

// A property whose value lives at the end of a path of members from the
// record object (its class's own members, then into the record copy).
template <SfxFamily F, auto... Path>
constexpr SfxProperty Prop(const char* name, int32_t dispid, bool readOnly = false)
{
    using T = std::remove_cvref_t<decltype(sfx_detail::Reach<Path...>(std::declval<CSfxRecord&>()))>;
    constexpr MemberType type = sfx_detail::TypeOf<T>();
    static_assert(sfx_detail::Suits<F, type>(), "the member does not suit the family");
    return SfxProperty{name, dispid, F, type, readOnly, &sfx_detail::PathAt<Path...>, std::is_same_v<T, SharedText>};
}

// A property whose value is one element of an array member.
template <SfxFamily F, size_t Index, auto... Path>
constexpr SfxProperty PropAt(const char* name, int32_t dispid, bool readOnly = false)
{
    using T = std::remove_cvref_t<decltype(sfx_detail::Reach<Path...>(std::declval<CSfxRecord&>())[Index])>;
    constexpr MemberType type = sfx_detail::TypeOf<T>();
    static_assert(sfx_detail::Suits<F, type>(), "the member does not suit the family");
    return SfxProperty{name, dispid, F, type, readOnly, &sfx_detail::ElementAt<Index, Path...>,
                       std::is_same_v<T, SharedText>};
}

namespace sfx_detail {
inline void* NoMember(CSfxRecord&)
{
    return nullptr;
}
} // namespace sfx_detail

// A property the class serves itself: its value lives in no single member.
constexpr SfxProperty CustomProp(const char* name, int32_t dispid, bool readOnly = false)
{
    return SfxProperty{name, dispid, SfxFamily::Custom, MemberType::None, readOnly, &sfx_detail::NoMember};
}
