/*
 * Keeps rows findable by number, key text and code, with one record per row of what it was entered
 * under. Map writes that record and Unmap undoes the row's entries from it, so the two must stay
 * in step. IdMap holds the numbers, in a vector for small ones and a hash for the rest. Nothing
 * here deletes a row or takes a lock.
 */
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
    (e.bySecId ? m_secIds : m_rowIds).Insert(e.id, row);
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
    // A copy, because the erase destroys the stored entry while its id, key and code are still
    // needed below.
    const Entry e = it.value();
    m_entries.erase(it);

    (e.bySecId ? m_secIds : m_rowIds).Erase(e.id, row);
    // A later row may have taken over this key; its entry then stays.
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
    m_secIds.Clear();
    m_rowIds.Clear();
    m_keyMap.clear();
    m_codeMap.clear();
    m_entries.clear();
}

void CRowLookupMaps::IdMap::Insert(int64_t id, CItem* row)
{
    // The unsigned cast turns a negative id into a huge one, so it goes to the hash and never
    // indexes the vector: 65535 is direct, 65536 and -1 are hashed.
    if (uint64_t(id) >= uint64_t(kDirect)) {
        m_other.insert(id, row);
        return;
    }
    if (uint64_t(id) >= m_direct.size())
        m_direct.resize(size_t(id) + 1, nullptr);
    CItem*& cell = m_direct[size_t(id)];
    // Replacing a row leaves the count alone; only filling an empty cell raises it.
    if (!cell)
        ++m_directCount;
    cell = row;
}

void CRowLookupMaps::IdMap::Erase(int64_t id, const CItem* row)
{
    if (uint64_t(id) >= uint64_t(kDirect)) {
        if (const auto it = m_other.constFind(id); it != m_other.cend() && it.value() == row)
            m_other.erase(it);
        return;
    }
    if (uint64_t(id) < m_direct.size() && m_direct[size_t(id)] == row) {
        m_direct[size_t(id)] = nullptr;
        --m_directCount;
    }
}

void CRowLookupMaps::IdMap::Clear()
{
    m_direct.clear();
    m_directCount = 0;
    m_other.clear();
}
