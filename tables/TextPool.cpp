#include "tables/TextPool.h"

#include "core/Cp1251.h"
#include "tables/SharedText.h"

#include <cstring>

uint32_t TextPool::HashOf(const char* value, qsizetype n)
{
    // FNV-1a: the values are a few bytes long.
    uint32_t h = 2166136261u;
    for (qsizetype i = 0; i < n; ++i)
        h = (h ^ uint8_t(value[i])) * 16777619u;
    return h | 1;  // 0 marks an empty entry
}

void TextPool::Grow()
{
    m_last = nullptr;
    const uint32_t oldCapacity = m_capacity;
    std::unique_ptr<Entry[]> old(m_entries.release());
    m_capacity = oldCapacity ? oldCapacity * 2 : 16;
    m_entries.reset(new Entry[m_capacity]);
    for (uint32_t i = 0; i < oldCapacity; ++i) {
        if (!old[i].hash)
            continue;
        uint32_t j = old[i].hash & (m_capacity - 1);
        while (m_entries[j].hash)
            j = (j + 1) & (m_capacity - 1);
        Entry& e = m_entries[j];
        e.hash = old[i].hash;
        e.length = old[i].length;
        std::memcpy(e.bytes, old[i].bytes, old[i].length);
        e.text = old[i].text;
    }
}

const QString* TextPool::Intern(const char* value, qsizetype n)
{
    // A full pool is a field whose values do not repeat: it is left alone.
    if (n <= 0 || n > kLongest || m_count >= m_most)
        return nullptr;
    if (m_last && m_last->length == n && std::memcmp(m_last->bytes, value, size_t(n)) == 0)
        return m_last->text;
    const uint32_t hash = HashOf(value, n);
    if (m_capacity) {
        for (uint32_t j = hash & (m_capacity - 1);; j = (j + 1) & (m_capacity - 1)) {
            const Entry& e = m_entries[j];
            if (!e.hash)
                break;
            if (e.hash == hash && e.length == n && std::memcmp(e.bytes, value, size_t(n)) == 0) {
                m_last = &e;
                return e.text;
            }
        }
    }
    QString text;
    AssignCp1251(text, value, n);
    const QString* shared = sharedtext::Intern(text);
    if (!shared)
        return nullptr;
    if ((m_count + 1) * 2 > m_capacity)
        Grow();
    uint32_t j = hash & (m_capacity - 1);
    while (m_entries[j].hash)
        j = (j + 1) & (m_capacity - 1);
    Entry& e = m_entries[j];
    e.hash = hash;
    e.length = uint8_t(n);
    std::memcpy(e.bytes, value, size_t(n));
    e.text = shared;
    ++m_count;
    m_last = &e;
    return shared;
}

void TextPool::Clear()
{
    m_entries.reset();
    m_last = nullptr;
    m_capacity = 0;
    m_count = 0;
}
