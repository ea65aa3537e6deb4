/*
 * Answers which class a row kind or table code has, and creates or copies rows accordingly.
 * Lookups go through an index built once from the kind table, whose entries it points into.
 */
#include "tables/RowFactory.h"

#include <array>

namespace {

struct KindIndex {
    std::array<const RowKindEntry*, 256> byKind{};
    QHash<int32_t, const RowKindEntry*> byTable;

    KindIndex()
    {
        for (const RowKindEntry& e : RowFactory::Kinds()) {
            byKind[e.kind] = &e;
            // A zero marks an unused place among the four codes; a code listed twice goes to the
            // later entry.
            for (int32_t code : e.tableCodes)
                if (code != 0)
                    byTable.insert(code, &e);
        }
    }
};

const KindIndex& Index()
{
    // Built on the first lookup; C++ makes that initialization thread-safe.
    static const KindIndex index;
    return index;
}

} // namespace

const RowKindEntry* RowFactory::FindKind(uint8_t kind)
{
    return Index().byKind[kind];
}

const RowClassInfo* RowFactory::ClassOfKind(uint8_t kind)
{
    const RowKindEntry* e = FindKind(kind);
    return e && e->info ? e->info() : nullptr;
}

const RowKindEntry* RowFactory::KindForTable(int32_t tableCode)
{
    if (tableCode == 0)
        return nullptr;
    return Index().byTable.value(tableCode, nullptr);
}

CItem* RowFactory::CreateForTable(int32_t tableCode)
{
    const RowKindEntry* e = KindForTable(tableCode);
    if (!e || !e->info)
        return nullptr;
    return e->info()->create();
}

CItem* RowFactory::Clone(const CItem* row)
{
    if (!row)
        return nullptr;
    const RowKindEntry* e = FindKind(row->m_nKind);
    if (e && e->copy == RowCopy::OwnCopy && e->info)
        return e->info()->copy(*row);
    // Copies only the CItem part; fields of a derived class are left behind.
    return new CItem(*row);
}
