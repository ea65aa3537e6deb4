#pragma once
// What a client receives for each field of a catalogue table: the value's
// kind, the member of the row record it comes from and how it is scaled.
// The rules are data, one list per table (RowRulesData.cpp); one converter
// (CComTable::RowToVariants) walks them, whatever the table.
//
// A field the table offers but whose rule list does not name has no source
// in the rows: it is sent as a 32-bit 0.
#include "tables/DecodeRules.h"
#include "tables/Item.h"

#include <cstdint>
#include <span>
#include <type_traits>

enum class ValueRule : uint8_t {
    RowId,              // I4: the row id (the client's RowID)
    Integer,            // I4: a 32-bit or one-byte integer
    Integer64,          // I8
    OrderNumber,        // I8: the gateway's number plus the slot's OrdersOffset; 0 for a number below 1
    Scaled,             // R8: the integer divided by the table's scale
    ByServerType,       // R8: the amount divided by the divisor of the field's server type
    Divided,            // R8: the integer divided by a fixed divisor (1: converted as is)
    PositionAmount,     // R8: divided by 100 when the slot's positions are precise, else as is
    RecordDouble,       // R8: the row's double as stored
    Text,               // BSTR
    OneCharacter,       // BSTR of the one character the row holds; "" for a NUL
    SecurityShortName,  // BSTR: the short name, else "[" + the trimmed security code + "]"
    LinkedShortName,    // BSTR: the linked securities row's short name, else the row's own
    Time,               // DATE of a time value; Empty for 0
    RowState,           // UI1: the row's state byte
};

struct FieldRule {
    int32_t fieldCode;
    ValueRule rule;
    MemberType type;  // of the member: I32, I64, U8, F64 or Text
    int32_t divisor;  // Divided only
    const void* (*member)(const CItem& row);
    // A text member that is a SharedText: the member itself (else null).
    const SharedText* (*sharedText)(const CItem& row);
};

struct TableRules {
    int32_t tableCode;
    const char* name;
    // Whether a row is of the table's record class; rows of another class
    // are never read through the table's member list.
    bool (*isRow)(const CItem& row);
    // The decimals whose power of ten scales the table's prices; null: the
    // table has no scale (1).
    int32_t (*decimals)(const CItem& row);
    const FieldRule* rules;  // ascending field codes
    int32_t count;

    std::span<const FieldRule> Rules() const { return {rules, size_t(count)}; }
};

// The rule lists of the 24 catalogue tables, in catalogue order.
std::span<const TableRules> GetRowRules();
// The list of that TableCode, or null.
const TableRules* FindRowRules(int32_t tableCode);
// The rule of the field, or null when the table gives it no source.
const FieldRule* FindFieldRule(const TableRules& table, int32_t fieldCode);

// 10 to the decimals as a double, the decimals clamped to 0..18: a row's
// DECIMALS is whatever the server sent, and a wider count has no 64-bit scale.
double AutomationScale(int32_t decimals);
// The divisor of an amount by the server's type of its field: 100 for types
// 20 and 21, the table's scale for 22 and 23, nothing (1) for any other type
// and for 0 (not described).
double ServerTypeDivisor(int32_t serverType, double scale);

// Where each scaled table finds its decimals.
namespace row_decimals {
int32_t Security(const CItem& row);        // the row's DECIMALS
int32_t Order(const CItem& row);           // the decimals the order row carries for its security
int32_t TradeSecurity(const CItem& row);   // DECIMALS of the linked securities row; 0 without one
int32_t Quote(const CItem& row);           // the decimals the quote row carries
int32_t Index(const CItem& row);           // the index's DECIMALS
} // namespace row_decimals

namespace row_rules_detail {

// A member of the row or of one of its groups (GroupMember, read as its
// defaults when never made).
template <auto M>
const void* MemberAt(const CItem& row)
{
    return decode_detail::View<M>(row);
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

template <auto M>
const SharedText* SharedTextAt(const CItem& row)
{
    return &decode_detail::MemberTraits<M>::View(row);
}

template <class C>
bool IsRowOf(const CItem& row)
{
    return dynamic_cast<const C*>(&row) != nullptr;
}

} // namespace row_rules_detail

// One rule; the member's type must suit the rule (checked when compiled).
template <ValueRule R, auto M>
constexpr FieldRule Rule(int32_t fieldCode, int32_t divisor = 1)
{
    using T = typename decode_detail::MemberTraits<M>::Type;
    constexpr MemberType type = row_rules_detail::TypeOf<T>();
    if constexpr (R == ValueRule::RowId || R == ValueRule::Integer)
        static_assert(type == MemberType::I32 || type == MemberType::U8);
    else if constexpr (R == ValueRule::Integer64 || R == ValueRule::Scaled || R == ValueRule::Divided)
        static_assert(type == MemberType::I32 || type == MemberType::I64);
    else if constexpr (R == ValueRule::OrderNumber || R == ValueRule::ByServerType || R == ValueRule::PositionAmount
                       || R == ValueRule::Time)
        static_assert(type == MemberType::I64);
    else if constexpr (R == ValueRule::RecordDouble)
        static_assert(type == MemberType::F64);
    else if constexpr (R == ValueRule::OneCharacter || R == ValueRule::RowState)
        static_assert(type == MemberType::U8);
    else
        static_assert(type == MemberType::Text);
    const SharedText* (*sharedText)(const CItem&) = nullptr;
    if constexpr (std::is_same_v<T, SharedText>)
        sharedText = &row_rules_detail::SharedTextAt<M>;
    return FieldRule{fieldCode, R, type, divisor, &row_rules_detail::MemberAt<M>, sharedText};
}
