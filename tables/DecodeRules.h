#pragma once
// How a row class says which exchange field goes into which member, and how.
//
// Each row class declares its decode trees as data: one entry per FieldCode
// naming the member, the parse rule (how the value's bytes become the member's
// value) and the stamp rule (what a change does to the replica's counters and
// the row's change map). The field decoder (CTableList::SetRowField) runs the
// entry. The entry builders check at compile time that the member's type is
// the one the parse rule stores.
//
//   static const DecodeTree tree{
//       DecodeText<&CLUser::USERID>(FieldCode::USERID, StampRule::None),
//       DecodeTrimmedText<&CLUser::USERNAME>(FieldCode::USERNAME, StampRule::None),
//       DecodeRevId(), DecodeRevId2(),
//   };
#include "core/TimeValue.h"
#include "core/iface/MicexCodes.h"
#include "tables/FixedPoint.h"
#include "tables/Item.h"
#include "tables/SharedText.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <vector>

class CTableList;
class CMicexField;

// Readers of one field's value bytes, shared by the field decoder and the
// rules of row classes. None reads past `width` bytes at `value`.
namespace field_values {

// Little-endian value of the first min(width, sizeof(T)) bytes; bytes the
// field does not have read as zero.
template <class T>
T LoadLittleEndian(const char* value, qsizetype width)
{
    if constexpr (std::endian::native == std::endian::little) {
        if (width >= qsizetype(sizeof(T))) {
            T v;
            std::memcpy(&v, value, sizeof v);
            return v;
        }
    }
    unsigned char bytes[sizeof(T)] = {};
    if (width > 0)
        std::memcpy(bytes, value, size_t(std::min<qsizetype>(width, qsizetype(sizeof(T)))));
    std::make_unsigned_t<T> u = 0;
    for (size_t i = sizeof(T); i-- > 0;)
        u = std::make_unsigned_t<T>((u << 8) | bytes[i]);
    return T(u);
}

// An IEEE double stored little-endian; a short field reads its missing bytes
// as zero.
inline double LoadDouble(const char* value, qsizetype width)
{
    const uint64_t bits = LoadLittleEndian<uint64_t>(value, width);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Bytes of a text value: up to the first zero byte within the width.
inline qsizetype TextLength(const char* value, qsizetype width)
{
    if (width <= 0)
        return 0;
    // Codes and sides are a few bytes wide: a loop costs less than a call.
    if (width <= 16) {
        qsizetype n = 0;
        while (n < width && value[n])
            ++n;
        return n;
    }
    const void* zero = std::memchr(value, 0, size_t(width));
    return zero ? static_cast<const char*>(zero) - value : width;
}

// The runtime's text-to-number reading of a float text: leading white space,
// an optional sign, the longest number; 0 when there is none. Independent of
// the locale.
double ParseFloatText(const char* value, qsizetype n);

// Whether the stored text equals `n` value bytes as the stored text would
// convert back to code page 1251. Bytes 0x80-0x9F are stored as "?", so a
// value holding them never compares equal.
bool SameText(const QString& stored, const char* value, qsizetype n);
// The `n` value bytes through the program's code page table (empty for n <= 0).
void StoreText(QString& member, const char* value, qsizetype n);

} // namespace field_values

enum class ParseRule : uint8_t {
    // Text values (interface mode 0; `Text` and `TrimmedText` serve both modes).
    Text,
    TrimmedText,
    IntegerText,
    Int64Text,
    WideIntegerText,
    DecimalText,
    DateText,
    TimeText,
    FloatText,
    // Binary values (any other interface mode), little-endian.
    Byte,
    Int32,
    Int64,
    IntegerByType,
    IntegerByWidth,
    UnsignedIntegerByWidth,
    // Four bytes (or fewer) as a signed 32-bit value into a 64-bit member (a
    // time or an amount).
    Int32Widened,
    Double,
    FixedPoint,
    // The fields many tables share: header members.
    RevId,
    RevId2,
    RowState,
    // A nested MONEY / SHARES block into the row's three element slots.
    Nested,
    // A rule of one class: the entry's custom function parses and stores.
    Custom,
};

// The `date text` (YYYYMMDD, local midnight) and `time text` (HHMMSS, today
// local) values of a text-mode field. A value that cannot be (month 13,
// hour 25) is "no date" / "no time" (0) and one log line: one bad value costs
// neither the rest of its row nor the rest of the block. A zero year, month or
// day is "no date" without a log line; a time field not six wide is 0.
TimeValue DateTextOrNone(const char* value, int width, int fieldCode);
TimeValue TimeTextOrNone(const char* value, int width, int fieldCode);

enum class StampRule : uint8_t {
    Row,          // a change raises the row sequence
    Field,        // a change raises the field sequence and enters the change map
    FieldNoMap,   // a change raises the field sequence only
    AlwaysField,  // every store raises the field sequence
    None,
};

// Entry flags: the class-specific change mark 0x40 of the row header.
enum : uint8_t {
    kDecodeMarkOnChange = 0x01,  // set 0x40 when the value changed
    kDecodeMarkOnDelete = 0x02,  // ROWSTATE: set 0x40 when the deleted bit turns on
};

// C++ type of the member an entry writes.
enum class MemberType : uint8_t { None, Text, U8, I32, I64, F64, Fixed, Custom };

// What a custom rule is given: the value's bytes (exactly `width` of them; the
// custom rule may not read further) and the replica that reads the row.
struct FieldInput {
    CTableList* list;
    const CMicexField* field;
    const char* value;
    int width;
    int fieldType;
    int fieldCode;
    bool textMode;
};
// Parses and stores; returns whether the value changed (the entry's stamp
// rule then runs as for any other rule).
using CustomRule = bool (*)(CItem& row, const FieldInput& input);
// Reads a nested block of `length` bytes (the 32-bit length word included)
// into the row's element slots.
using NestedRule = void (*)(CTableList& list, CItem& row, const char* value, qsizetype length);

struct FieldDecoder {
    int32_t fieldCode = 0;
    ParseRule parse = ParseRule::Text;
    StampRule stamp = StampRule::None;
    uint8_t flags = 0;
    MemberType memberType = MemberType::None;
    // The member lies in the row itself (not in a group of it).
    bool inRow = true;
    // A text member is a SharedText: `member` gives the SharedText, `view`
    // the text it reads as.
    bool sharedText = false;
    void* (*member)(CItem&) = nullptr;
    // The member for reading: nothing is made for it.
    const void* (*view)(const CItem&) = nullptr;
    CustomRule custom = nullptr;
    NestedRule nested = nullptr;

    template <class T>
    T* MemberOf(CItem& row) const { return static_cast<T*>(member(row)); }
};

// One decode tree: the entries of one class in one interface mode.
class DecodeTree {
public:
    DecodeTree(std::initializer_list<FieldDecoder> entries) : m_entries(entries)
    {
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [](const FieldDecoder& a, const FieldDecoder& b) { return a.fieldCode < b.fieldCode; });
    }
    // Null when the class does not decode the FieldCode.
    const FieldDecoder* Find(int32_t fieldCode) const
    {
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), fieldCode,
                                   [](const FieldDecoder& e, int32_t code) { return e.fieldCode < code; });
        return it != m_entries.end() && it->fieldCode == fieldCode ? &*it : nullptr;
    }
    const std::vector<FieldDecoder>& Entries() const { return m_entries; }

private:
    std::vector<FieldDecoder> m_entries;
};

// A member of a group of fields that a row class keeps apart from its other
// members and makes when one of them arrives (a RowGroup): the rule tables
// name it like a member of the row. Make is the class's member function that
// gives the group for writing (making it), View the one that gives it for
// reading (the defaults when it was never made), M the member of the group.
template <auto Make, auto View, auto M>
struct GroupMember {};

namespace decode_detail {
template <class M>
struct MemberPointerTraits;
template <class C, class T>
struct MemberPointerTraits<T C::*> {
    using Class = C;
    using Type = T;
};
template <class F>
struct MemberFunctionClass;
template <class C, class R>
struct MemberFunctionClass<R (C::*)()> {
    using Class = C;
};

// The class, type and place of what a rule names: a member of the row, or a
// member of one of its groups.
template <class P, auto M>
struct MemberTraitsOf {
    using Class = typename MemberPointerTraits<P>::Class;
    using Type = typename MemberPointerTraits<P>::Type;
    static constexpr bool kInRow = true;
    static Type& Ref(CItem& row) { return static_cast<Class&>(row).*M; }
    static const Type& View(const CItem& row) { return static_cast<const Class&>(row).*M; }
};
template <auto Make, auto ViewOf, auto M, auto Value>
struct MemberTraitsOf<GroupMember<Make, ViewOf, M>, Value> {
    using Class = typename MemberFunctionClass<decltype(Make)>::Class;
    using Type = typename MemberPointerTraits<decltype(M)>::Type;
    static constexpr bool kInRow = false;
    static Type& Ref(CItem& row) { return (static_cast<Class&>(row).*Make)().*M; }
    static const Type& View(const CItem& row) { return (static_cast<const Class&>(row).*ViewOf)().*M; }
};
template <auto M>
using MemberTraits = MemberTraitsOf<std::remove_cv_t<decltype(M)>, M>;

// Where the rule's member is, for writing: a group is made for it.
template <auto M>
void* Access(CItem& row)
{
    static_assert(std::is_base_of_v<CItem, typename MemberTraits<M>::Class>, "member of a row class");
    return &MemberTraits<M>::Ref(row);
}
// Where the rule's member is, for reading: a group never made reads as its defaults.
template <auto M>
const void* View(const CItem& row)
{
    if constexpr (std::is_same_v<typename MemberTraits<M>::Type, SharedText>)
        return &MemberTraits<M>::View(row).Text();
    else
        return &MemberTraits<M>::View(row);
}

template <class T>
constexpr MemberType TypeOf()
{
    if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, SharedText>) return MemberType::Text;
    else if constexpr (std::is_same_v<T, uint8_t>) return MemberType::U8;
    else if constexpr (std::is_same_v<T, int32_t>) return MemberType::I32;
    else if constexpr (std::is_same_v<T, int64_t>) return MemberType::I64;
    else if constexpr (std::is_same_v<T, double>) return MemberType::F64;
    else if constexpr (std::is_same_v<T, FixedPoint>) return MemberType::Fixed;
    else return MemberType::None;
}

// Which member types each parse rule may store into.
constexpr bool RuleAccepts(ParseRule rule, MemberType type)
{
    switch (rule) {
    case ParseRule::Text:
    case ParseRule::TrimmedText:
        return type == MemberType::Text;
    case ParseRule::IntegerText:
    case ParseRule::Int32:
        return type == MemberType::I32;
    case ParseRule::Int64Text:
    case ParseRule::WideIntegerText:
    case ParseRule::DateText:
    case ParseRule::TimeText:
    case ParseRule::Int64:
    case ParseRule::IntegerByType:
    case ParseRule::IntegerByWidth:
    case ParseRule::UnsignedIntegerByWidth:
    case ParseRule::Int32Widened:
        return type == MemberType::I64;
    case ParseRule::DecimalText:
        return type == MemberType::I32 || type == MemberType::I64;
    case ParseRule::Byte:
        return type == MemberType::U8 || type == MemberType::I32;
    case ParseRule::FloatText:
    case ParseRule::Double:
        return type == MemberType::F64;
    case ParseRule::FixedPoint:
        return type == MemberType::Fixed;
    default:
        return false;
    }
}
} // namespace decode_detail

// The general builder: rule R stores into member M.
template <ParseRule R, auto M>
constexpr FieldDecoder DecodeField(int32_t fieldCode, StampRule stamp, uint8_t flags = 0)
{
    using T = typename decode_detail::MemberTraits<M>::Type;
    constexpr MemberType type = decode_detail::TypeOf<T>();
    static_assert(decode_detail::RuleAccepts(R, type), "the parse rule does not store into this member type");
    FieldDecoder d;
    d.fieldCode = fieldCode;
    d.parse = R;
    d.stamp = stamp;
    d.flags = flags;
    d.memberType = type;
    d.inRow = decode_detail::MemberTraits<M>::kInRow;
    d.sharedText = std::is_same_v<T, SharedText>;
    d.member = &decode_detail::Access<M>;
    d.view = &decode_detail::View<M>;
    return d;
}

// Shorthands for the common rules.
template <auto M>
constexpr FieldDecoder DecodeText(int32_t code, StampRule stamp, uint8_t flags = 0)
{ return DecodeField<ParseRule::Text, M>(code, stamp, flags); }
template <auto M>
constexpr FieldDecoder DecodeTrimmedText(int32_t code, StampRule stamp, uint8_t flags = 0)
{ return DecodeField<ParseRule::TrimmedText, M>(code, stamp, flags); }
template <auto M>
constexpr FieldDecoder DecodeInt32(int32_t code, StampRule stamp, uint8_t flags = 0)
{ return DecodeField<ParseRule::Int32, M>(code, stamp, flags); }
template <auto M>
constexpr FieldDecoder DecodeInt64(int32_t code, StampRule stamp, uint8_t flags = 0)
{ return DecodeField<ParseRule::Int64, M>(code, stamp, flags); }
template <auto M>
constexpr FieldDecoder DecodeInt32Widened(int32_t code, StampRule stamp, uint8_t flags = 0)
{ return DecodeField<ParseRule::Int32Widened, M>(code, stamp, flags); }

// REVID / REVID2 (eight bytes as a signed 64-bit value in either mode, row
// stamp) and ROWSTATE (the server's state byte) into the row header.
namespace decode_detail {
// An entry into a member of the row header: the header's own rule, row stamp.
template <ParseRule R, auto M>
FieldDecoder HeaderEntry(int32_t fieldCode, uint8_t flags)
{
    FieldDecoder d;
    d.fieldCode = fieldCode;
    d.parse = R;
    d.stamp = StampRule::Row;
    d.flags = flags;
    d.memberType = TypeOf<typename MemberTraits<M>::Type>();
    d.inRow = MemberTraits<M>::kInRow;
    d.member = &Access<M>;
    d.view = &View<M>;
    return d;
}
} // namespace decode_detail

// The revision numbers as the rules name them.
namespace revision_ids {
template <auto M>
inline constexpr GroupMember<&CItem::Revisions, &CItem::RevisionsView, M> In{};
inline constexpr auto REVID = In<&RevisionIds::REVID>;
inline constexpr auto REVID2 = In<&RevisionIds::REVID2>;
} // namespace revision_ids

inline FieldDecoder DecodeRevId(uint8_t flags = 0)
{
    return decode_detail::HeaderEntry<ParseRule::RevId, revision_ids::REVID>(FieldCode::REVID, flags);
}
inline FieldDecoder DecodeRevId2(uint8_t flags = 0)
{
    return decode_detail::HeaderEntry<ParseRule::RevId2, revision_ids::REVID2>(FieldCode::REVID2, flags);
}
inline FieldDecoder DecodeRowState(uint8_t flags = 0)
{
    return decode_detail::HeaderEntry<ParseRule::RowState, &CItem::m_nState>(FieldCode::ROWSTATE, flags);
}

// A rule of one class. The stamp rule runs when `rule` reports a change.
inline FieldDecoder DecodeCustom(int32_t code, CustomRule rule, StampRule stamp, uint8_t flags = 0)
{
    FieldDecoder d;
    d.fieldCode = code;
    d.parse = ParseRule::Custom;
    d.stamp = stamp;
    d.flags = flags;
    d.memberType = MemberType::Custom;
    d.custom = rule;
    return d;
}

// A nested element block (TNMONEY, TNSHARES). The field's width becomes the
// block's length word + 4; the elements stamp through their own fields.
inline FieldDecoder DecodeNested(int32_t code, NestedRule rule)
{
    FieldDecoder d;
    d.fieldCode = code;
    d.parse = ParseRule::Nested;
    d.stamp = StampRule::None;
    d.memberType = MemberType::Custom;
    d.nested = rule;
    return d;
}
