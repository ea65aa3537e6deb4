#include "tables/MappedList.h"

void CRowLookupMaps::Map(CItem* row, int64_t secId, const QString& key, const QString& code, const CObListEx& list)
{
    if (!row)
        return;
    if (m_entries.contains(row))
        Unmap(row, list);
    Entry e;
    e.bySecId = secId != 0;
    e.id = e.bySecId ? secId : row->m_nId;
    e.key = key;
    e.code = code;
    (e.bySecId ? m_secIdMap : m_rowIdMap).insert(e.id, row);
    m_keyMap.insert(key, row);
    if (!m_codeMap.contains(code))
        m_codeMap.insert(code, row);
    m_entries.insert(row, std::move(e));
}

void CRowLookupMaps::Unmap(const CItem* row, const CObListEx& list)
{
    const auto it = m_entries.constFind(row);
    if (it == m_entries.cend())
        return;
    const Entry e = it.value();
    m_entries.erase(it);

    QHash<int64_t, CItem*>& ids = e.bySecId ? m_secIdMap : m_rowIdMap;
    if (const auto id = ids.constFind(e.id); id != ids.cend() && id.value() == row)
        ids.erase(id);
    if (const auto key = m_keyMap.constFind(e.key); key != m_keyMap.cend() && key.value() == row)
        m_keyMap.erase(key);
    if (const auto code = m_codeMap.constFind(e.code); code != m_codeMap.cend() && code.value() == row) {
        m_codeMap.erase(code);
        // A lookup by code alone still finds the security while a row of
        // that code is left.
        for (CItem* other : list) {
            if (other == row)
                continue;
            const auto o = m_entries.constFind(other);
            if (o != m_entries.cend() && o.value().code == e.code) {
                m_codeMap.insert(e.code, other);
                break;
            }
        }
    }
}

void CRowLookupMaps::Clear()
{
    m_secIdMap.clear();
    m_rowIdMap.clear();
    m_keyMap.clear();
    m_codeMap.clear();
    m_entries.clear();
}

CItem* CRowLookupMaps::FindById(int64_t id) const
{
    if (CItem* row = m_secIdMap.value(id, nullptr))
        return row;
    return m_rowIdMap.value(id, nullptr);
}
