#pragma once
// How each row kind shows and sorts its fields, as data: per row kind one
// entry per field name (the name as the exchange spells it, alternatives
// joined by '|'), naming the member, the text format or sort rule and where
// the decimals come from. Irregular cells are small functions. The names are
// resolved to FieldCodes in the row kind's own tables at first use, so a
// name that means different codes in different tables (QUANTITY) lands on
// the right one; a name the dictionary lacks falls back to the program's own
// column ids, and one that still resolves nowhere is reported.
#include "tables/DecodeRules.h"
#include "tables/FixedPoint.h"
#include "tables/Item.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>
#include <type_traits>

class CTableBase;
class ITableSession;
struct BASEFIELD;

namespace rowrules {

using Access = const void* (*)(const CItem&);

// A member of the row or of one of its groups (GroupMember); a group never
// made reads as its defaults.
template <auto M>
const void* Read(const CItem& row)
{
    static_assert(std::is_base_of_v<CItem, typename decode_detail::MemberTraits<M>::Class>, "member of a row class");
    return decode_detail::View<M>(row);
}

template <auto M>
constexpr MemberType TypeOfMember()
{
    return decode_detail::TypeOf<typename decode_detail::MemberTraits<M>::Type>();
}

// --- Cell text -----------------------------------------------------------------

enum class Fmt : uint8_t {
    Text,               // the stored text
    TextTrimRight,      // trailing white space removed
    TextTrimmed,        // both ends trimmed
    Enum,               // the enumerated type's text of the stored code
    EnumChar,           // the same for a one-character code
    EnumOrCode,         // the enumeration, or the stored code when it gives ""
    Int,                // "%d"
    UInt,               // "%u"
    Long,               // "%ld"
    Int64,              // "%I64d"
    DashBelow1,         // "- - -" below 1, else "%d"
    Number,             // scaled number, 0 shown
    NumberPositive,     // "" unless above 0
    NumberNonZero,      // "" for 0
    NumberNonNegative,  // "" below 0
    NumberPositiveNoGroup,
    NumberUnlessMin,    // "" for the smallest 32-bit value (absent)
    ShiftNumber,        // "" for -999
    Signed,             // "+" before values above 0
    RepoNumber,         // a repo row shows 0, another row "" for 0
    Real,               // a double rounded to d decimals; d < 0: "%.15g"
    RealPositive,
    G15,
    G15Positive,
    ByType,             // decimals by the column's field type
    ByTypePositive,
    ByTypeNonZero,
    Fixed,              // a decimal value record with d decimals
    FixedG15,
    FixedByInstType,    // d decimals when INSTTYPE is 2, else "%.15g"
    Time,
    Date,
    ShortDate,
    ShortDateTime,
    TimeOfDay,          // time, microseconds and date as the window asks
    TimeStamp,          // a 64-bit stamp decoded by the column's field type
    CheckMark,
    Money,              // hundredths in the window's currency
    MinOrNumber,        // "*MIN*" for the smallest 32-bit value, else a number
    MinOrMoney,         // "*MIN*" for the smallest 32-bit value, else money
    OrderNumber,        // "" below 1, else the number plus the orders offset
    Hex32,              // "0x%08x"
    Hex64,              // "0x%08llX"
    Micro06,            // "%06d"
    Empty,              // always a cell, always ""
    Unstored,           // the row keeps no value for the field: ""
    Custom,
};

// Where a number's decimals come from: a constant, or the row kind's price
// decimals, quantity decimals or their sum.
enum class Dec : uint8_t { Const, Price, Qty, PriceQty };

// A condition before the format: rows that fail it show "".
enum class Cond : uint8_t {
    None,
    MarginRow,  // MARGINTRADING or USEMARGINLEVEL set
    Category,   // CATEGORY 1 or more
};

struct CellContext {
    CTableBase& table;
    CItem& row;
    const BASEFIELD& column;
    ITableSession& session;
    int priceDecimals;
    int qtyDecimals;
};
// Writes the text; false when the cell has none.
using CellFunction = bool (*)(const CellContext& c, QString& text);

struct CellRule {
    Fmt fmt = Fmt::Unstored;
    Dec dec = Dec::Const;
    int8_t decimals = 0;
    Cond cond = Cond::None;
    bool marksChanged = false;  // rendering marks the row as just updated
    MemberType type = MemberType::None;
    Access member = nullptr;
    Access aux = nullptr;       // the microseconds of a time of day
    CellFunction custom = nullptr;
};

constexpr bool FormatAccepts(Fmt f, MemberType t)
{
    using M = MemberType;
    const bool integer = t == M::I32 || t == M::I64 || t == M::U8;
    switch (f) {
    case Fmt::Text:
    case Fmt::TextTrimRight:
    case Fmt::TextTrimmed:
    case Fmt::Enum:
    case Fmt::EnumOrCode:
        return t == M::Text;
    case Fmt::EnumChar:
        return t == M::Text || t == M::U8;
    case Fmt::Real:
    case Fmt::RealPositive:
    case Fmt::G15:
    case Fmt::G15Positive:
        return t == M::F64;
    case Fmt::Fixed:
    case Fmt::FixedG15:
    case Fmt::FixedByInstType:
        return t == M::Fixed;
    case Fmt::Empty:
    case Fmt::Unstored:
    case Fmt::Custom:
        return t == M::None;
    default:
        return integer;
    }
}

template <auto M>
constexpr CellRule Cell(Fmt f, Dec d = Dec::Const, int k = 0)
{
    CellRule r;
    r.fmt = f;
    r.dec = d;
    r.decimals = int8_t(k);
    r.type = TypeOfMember<M>();
    r.member = &Read<M>;
    return r;
}

template <auto M, auto U>
constexpr CellRule TimeOfDay()
{
    static_assert(TypeOfMember<M>() == MemberType::I64 && TypeOfMember<U>() == MemberType::I32,
                  "a time value and its microseconds");
    CellRule r = Cell<M>(Fmt::TimeOfDay);
    r.aux = &Read<U>;
    return r;
}

constexpr CellRule Custom(CellFunction f)
{
    CellRule r;
    r.fmt = Fmt::Custom;
    r.custom = f;
    return r;
}

constexpr CellRule Empty()
{
    CellRule r;
    r.fmt = Fmt::Empty;
    return r;
}

constexpr CellRule Unstored()
{
    CellRule r;
    r.fmt = Fmt::Unstored;
    return r;
}

constexpr CellRule Marked(CellRule r)
{
    r.marksChanged = true;
    return r;
}

constexpr CellRule When(Cond c, CellRule r)
{
    r.cond = c;
    return r;
}

struct CellSource {
    const char* names;
    CellRule rule;
};

// --- Sorting ----------------------------------------------------------------------

enum class SortKind : uint8_t {
    None,         // no stored value: equal
    Text,         // folded to lower case, character by character
    Integer,      // signed
    Scaled,       // scaled by the row's price decimals (2 for field types 20, 21)
    Float,
    Fixed,        // decimal value record
    Name,         // a text the row computes (security names), folded
    TradeValue,   // CLBaseTrade::GetValue, scaled
    OptionPrice,  // the user's theoretical price or the received OPTPRICE, scaled
    OrderTime,    // the time, then its microseconds
    Value,        // a 64-bit integer the row computes
    FixedValue,   // a decimal value record the row computes
};

struct SortRule {
    SortKind kind = SortKind::None;
    MemberType type = MemberType::None;
    Access member = nullptr;
    Access aux = nullptr;
    QString (*name)(const CItem&) = nullptr;
    int64_t (*value)(const CItem&) = nullptr;
    FixedPoint (*fixed)(const CItem&) = nullptr;
};

constexpr bool SortAccepts(SortKind k, MemberType t)
{
    using M = MemberType;
    switch (k) {
    case SortKind::Text:
        return t == M::Text;
    case SortKind::Integer:
    case SortKind::Scaled:
        return t == M::I32 || t == M::I64 || t == M::U8;
    case SortKind::Float:
        return t == M::F64;
    case SortKind::Fixed:
        return t == M::Fixed;
    default:
        return false;
    }
}

template <auto M>
constexpr SortRule SortBy(SortKind k)
{
    SortRule r;
    r.kind = k;
    r.type = TypeOfMember<M>();
    r.member = &Read<M>;
    return r;
}

template <auto M, auto U>
constexpr SortRule SortOrderTime()
{
    SortRule r = SortBy<M>(SortKind::Integer);
    r.kind = SortKind::OrderTime;
    r.aux = &Read<U>;
    return r;
}

constexpr SortRule SortName(QString (*f)(const CItem&))
{
    SortRule r;
    r.kind = SortKind::Name;
    r.name = f;
    return r;
}

constexpr SortRule SortValue(int64_t (*f)(const CItem&))
{
    SortRule r;
    r.kind = SortKind::Value;
    r.value = f;
    return r;
}

constexpr SortRule SortFixed(FixedPoint (*f)(const CItem&))
{
    SortRule r;
    r.kind = SortKind::FixedValue;
    r.fixed = f;
    return r;
}

constexpr SortRule SortTradeValue()
{
    SortRule r;
    r.kind = SortKind::TradeValue;
    return r;
}

constexpr SortRule SortOptionPrice()
{
    SortRule r;
    r.kind = SortKind::OptionPrice;
    return r;
}

constexpr SortRule SortUnstored() { return SortRule{}; }

struct SortSource {
    const char* names;
    SortRule rule;
};

// --- Row kinds ---------------------------------------------------------------------

struct RowKindSource {
    uint8_t kind;
    std::span<const int32_t> tables;     // the TableCodes whose rows are of the kind
    std::span<const CellSource> cells;
    std::span<const SortSource> sorts;   // empty: the kind has no sort rules
};

// The generated data.
std::span<const RowKindSource> RowKindSources();
// The paired put columns of the option board (ids with bit 31).
std::span<const CellSource> PairedCellSources();

// The rules of a row kind, resolved; null when the kind has none or the
// field is not listed.
const CellRule* FindCellRule(uint8_t kind, int32_t fieldId);
const CellRule* FindPairedCellRule(int32_t fieldId);
const SortRule* FindSortRule(uint8_t kind, int32_t fieldId);
// Whether the kind shows cells / sorts at all.
bool HasCellRules(uint8_t kind);
bool HasSortRules(uint8_t kind);
// "cell <kind>: NAME" / "sort <kind>: NAME" of every name that resolved to no
// code in its kind's tables: a member the table model fills itself where the
// dictionary gives the kind's tables no such field.
QStringList UnresolvedRuleNames();
// The number of field entries of a kind as listed, and the FieldCodes they
// resolved to (sorted), for checking the data.
int CellSourceCount(uint8_t kind);
std::vector<int32_t> CellFieldCodes(uint8_t kind);
std::vector<int32_t> SortFieldCodes(uint8_t kind);

// The own column id of a name the dictionary lacks, 0 when it is none.
int32_t OwnColumnId(const QString& name);

} // namespace rowrules
