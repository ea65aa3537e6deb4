#include "tables/TextPool.h"

#include "core/Cp1251.h"
#include "tables/SharedText.h"

#include <algorithm>
#include <bit>
#include <cstring>

static_assert(TextPool::kLongest % 8 == 0, "keys are whole words");

uint32_t TextPool::HashOf(const Key& key)
{
    uint64_t h = key.words[0] ^ (key.words[1] * 0x9E3779B97F4A7C15ull) ^ (key.words[2] * 0xC2B2AE3D27D4EB4Full)
                 ^ key.length;
    // The values differ in a few bytes anywhere in their words: every bit
    // must reach the low bits a table slot is taken from.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return uint32_t(h) | 1;  // 0 marks an empty entry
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
        m_entries[j] = old[i];
    }
}

sharedtext::Ref TextPool::Intern(const char* value, qsizetype n, qsizetype readable)
{
    // A full pool is a field whose values do not repeat: it is left alone.
    if (n <= 0 || n > kLongest || m_count >= m_most)
        return {};
    // Assembled in registers: a copy to memory read back as words would
    // wait for the copy to land. A field's width usually covers whole
    // words: one load, the bytes past the value masked off.
    const auto word = [value, n, readable](qsizetype from) {
        uint64_t w = 0;
        if (std::endian::native == std::endian::little && readable - from >= 8) {
            std::memcpy(&w, value + from, 8);
            if (n - from < 8)
                w &= (uint64_t(1) << ((n - from) * 8)) - 1;
            return w;
        }
        for (qsizetype i = from, to = std::min<qsizetype>(n, from + 8); i < to; ++i)
            w |= uint64_t(uint8_t(value[i])) << ((i - from) * 8);
        return w;
    };
    Key key;
    key.words[0] = word(0);
    key.words[1] = n > 8 ? word(8) : 0;
    key.words[2] = n > 16 ? word(16) : 0;
    key.length = uint32_t(n);
    if (m_last && m_last->key == key)
        return m_last->text;
    const uint32_t hash = HashOf(key);
    if (const Entry* e = Find(key, hash))
        return e->text;
    return Add(key, hash, value, n);
}

sharedtext::Ref TextPool::Add(const Key& key, uint32_t hash, const char* value, qsizetype n)
{
    QString text;
    AssignCp1251(text, value, n);
    const sharedtext::Ref shared = sharedtext::Share(text);
    if (!shared.text)
        return {};
    if ((m_count + 1) * 2 > m_capacity)
        Grow();
    uint32_t j = hash & (m_capacity - 1);
    while (m_entries[j].hash)
        j = (j + 1) & (m_capacity - 1);
    Entry& e = m_entries[j];
    e.key = key;
    e.hash = hash;
    e.textLength = uint32_t(n);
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
