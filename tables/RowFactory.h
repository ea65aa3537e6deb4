#pragma once
// The row factory: which class a replica's rows are (by TableCode), and what
// each row kind is (its class, how it is copied, whether the decoder knows it).
//
// The kind table (RowKinds.cpp) lists every kind the program has. A kind whose
// class is written is marked READY there; its class provides:
//   static constexpr uint8_t kKind;
//   static const DecodeTree& BinaryTree();   // interface mode != 0
//   static const DecodeTree& TextTree();     // interface mode 0 (may return BinaryTree())
//   a default and a copy constructor; optionally a `ChangeMap m_changeMap` member
//   (or one of a class derived from ChangeMap),
// and its .cpp says VL_DEFINE_ROW_CLASS(ClassName). A kind that is not READY
// gets no rows: the factory refuses it and the decoder skips it.
#include "tables/DecodeRules.h"
#include "tables/Item.h"

#include <concepts>
#include <cstdint>
#include <span>

struct RowClassInfo {
    const char* className;
    CItem* (*create)();
    CItem* (*copy)(const CItem&);
    const DecodeTree& (*binaryTree)();
    const DecodeTree& (*textTree)();
    // Null when the class keeps no change map.
    ChangeMap* (*changeMap)(CItem&);
    // Whether the object really is of the class (or derived from it).
    bool (*isA)(const CItem&);

    const DecodeTree& Tree(bool textMode) const { return textMode ? textTree() : binaryTree(); }
};

template <class T>
RowClassInfo MakeRowClassInfo(const char* name)
{
    static_assert(std::is_base_of_v<CItem, T>, "a row class derives from CItem");
    static_assert(alignof(T) <= rowmemory::RowPool::kGrain, "the row memory aligns rows to its grain");
    RowClassInfo info{};
    info.className = name;
    info.create = []() -> CItem* { return new T(); };
    info.copy = [](const CItem& row) -> CItem* { return new T(static_cast<const T&>(row)); };
    info.isA = [](const CItem& row) { return RowCast<T>(&row) != nullptr; };
    info.binaryTree = &T::BinaryTree;
    info.textTree = &T::TextTree;
    if constexpr (requires(T& t) { requires std::derived_from<std::remove_cvref_t<decltype(t.m_changeMap)>, ChangeMap>; })
        info.changeMap = [](CItem& row) -> ChangeMap* { return &static_cast<T&>(row).m_changeMap; };
    else
        info.changeMap = nullptr;
    return info;
}

// In the row class's .cpp: defines the accessor the kind table refers to.
#define VL_DEFINE_ROW_CLASS(C)                                              \
    const RowClassInfo* RowClass_##C()                                      \
    {                                                                       \
        static const RowClassInfo info = MakeRowClassInfo<C>(#C);           \
        return &info;                                                       \
    }

enum class RowCopy : uint8_t { OwnCopy, HeaderCopy };

struct RowKindEntry {
    uint8_t kind;
    const char* className;
    RowCopy copy;
    bool decoded;  // the field decoder handles the kind
    // Null until the class is written.
    const RowClassInfo* (*info)();
    int32_t tableCodes[4];
};

namespace RowFactory {
// Every kind of the program, in kind order.
std::span<const RowKindEntry> Kinds();
// Null for a kind the program does not have.
const RowKindEntry* FindKind(uint8_t kind);
// Null for a kind the program does not have or whose class is not written.
const RowClassInfo* ClassOfKind(uint8_t kind);
// The kind whose rows a table of that TableCode holds; null for none.
const RowKindEntry* KindForTable(int32_t tableCode);
// A new empty row for a table of that TableCode (unlinked, caller owns it);
// null when the table holds no rows or its class is not written.
CItem* CreateForTable(int32_t tableCode);
// A copy by the row's kind: the class's copy, or a bare header for the
// header-copy kinds and for any kind without a written class. Null for null.
CItem* Clone(const CItem* row);
} // namespace RowFactory
