#include "tables/KeyIndex.h"

#include "core/Cp1251.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace {
constexpr qsizetype kMinCapacity = 16;

qsizetype CapacityFor(qsizetype expected)
{
    // Keep the table at most three quarters full.
    qsizetype needed = expected + expected / 3 + 1;
    qsizetype cap = kMinCapacity;
    while (cap < needed)
        cap *= 2;
    return cap;
}
} // namespace

uint32_t KeyIndex::HashOf(std::string_view key)
{
    size_t h = std::hash<std::string_view>{}(key);
    return uint32_t(h ^ (h >> 32));
}

qsizetype KeyIndex::Probe(std::string_view key, uint32_t hash) const
{
    const qsizetype mask = Capacity() - 1;
    qsizetype i = qsizetype(hash) & mask;
    for (;;) {
        const Slot& s = m_slots[size_t(i)];
        if (!s.row)
            return i;
        if (s.hash == hash && KeyOf(s) == key)
            return i;
        i = (i + 1) & mask;
    }
}

std::string_view KeyIndex::KeyOf(const Slot& s) const
{
    // The length is a little-endian base-128 number before the bytes.
    const char* p = m_arena.data() + s.offset;
    size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t b = uint8_t(*p++);
        length |= size_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
    }
    return {p, length};
}

uint32_t KeyIndex::Append(std::string_view key)
{
    if (m_dead > 0 && m_arena.size() + key.size() + 10 > UINT32_MAX)
        Compact();
    if (m_arena.size() + key.size() + 10 > UINT32_MAX)
        throw CMemoryException();
    const uint32_t offset = uint32_t(m_arena.size());
    size_t length = key.size();
    do {
        const uint8_t b = uint8_t(length & 0x7F);
        length >>= 7;
        m_arena.push_back(char(length ? b | 0x80 : b));
    } while (length);
    m_arena.insert(m_arena.end(), key.begin(), key.end());
    return offset;
}

CItem* KeyIndex::Find(std::string_view key) const
{
    return m_slots[size_t(Probe(key, HashOf(key)))].row;
}

void KeyIndex::Insert(std::string_view key, CItem* row)
{
    if (!row)
        return;
    if ((m_count + 1) * 4 > Capacity() * 3)
        Grow();
    const uint32_t hash = HashOf(key);
    const qsizetype i = Probe(key, hash);
    if (m_slots[size_t(i)].row) {
        m_slots[size_t(i)].row = row;
        return;
    }
    const uint32_t offset = Append(key);  // may move every offset: look the slot up after it
    Slot& s = m_slots[size_t(i)];
    s.row = row;
    s.hash = hash;
    s.offset = offset;
    ++m_count;
}

void KeyIndex::Grow()
{
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(old.size() * 2, Slot{});
    const qsizetype mask = Capacity() - 1;
    for (const Slot& s : old) {
        if (!s.row)
            continue;
        qsizetype i = qsizetype(s.hash) & mask;
        while (m_slots[size_t(i)].row)
            i = (i + 1) & mask;
        m_slots[size_t(i)] = s;
    }
}

void KeyIndex::Compact()
{
    std::vector<char> arena;
    arena.reserve(m_arena.size() - size_t(m_dead));
    for (Slot& s : m_slots) {
        if (!s.row)
            continue;
        const std::string_view key = KeyOf(s);
        const char* entry = m_arena.data() + s.offset;
        const uint32_t offset = uint32_t(arena.size());
        arena.insert(arena.end(), entry, key.data() + key.size());
        s.offset = offset;
    }
    m_arena.swap(arena);
    m_dead = 0;
}

void KeyIndex::EraseAt(qsizetype index)
{
    {
        const std::string_view key = KeyOf(m_slots[size_t(index)]);
        m_dead += (key.data() + key.size()) - (m_arena.data() + m_slots[size_t(index)].offset);
    }
    // Backward-shift deletion keeps every probe chain unbroken.
    const qsizetype mask = Capacity() - 1;
    qsizetype hole = index;
    qsizetype i = (index + 1) & mask;
    while (m_slots[size_t(i)].row) {
        const qsizetype home = qsizetype(m_slots[size_t(i)].hash) & mask;
        // Move the entry into the hole when its home is not between the hole
        // (exclusive) and its slot (inclusive) going round the table.
        const bool homeInRange = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
        if (!homeInRange) {
            m_slots[size_t(hole)] = m_slots[size_t(i)];
            hole = i;
        }
        i = (i + 1) & mask;
    }
    m_slots[size_t(hole)] = Slot{};
    --m_count;
    // Erased keys are taken back once they are the larger part of the arena:
    // each byte is copied at most once per byte erased, so erasing stays O(1)
    // on average.
    if (m_count == 0) {
        m_arena.clear();
        m_dead = 0;
    } else if (m_dead >= 4096 && m_dead * 2 > qsizetype(m_arena.size())) {
        Compact();
    }
}

bool KeyIndex::Erase(std::string_view key)
{
    const qsizetype i = Probe(key, HashOf(key));
    if (!m_slots[size_t(i)].row)
        return false;
    EraseAt(i);
    return true;
}

bool KeyIndex::EraseIfRow(std::string_view key, const CItem* row)
{
    const qsizetype i = Probe(key, HashOf(key));
    if (!row || m_slots[size_t(i)].row != row)
        return false;
    EraseAt(i);
    return true;
}

qsizetype KeyIndex::EraseRow(const CItem* row)
{
    qsizetype erased = 0;
    for (qsizetype i = 0; i < Capacity();) {
        if (m_slots[size_t(i)].row == row) {
            EraseAt(i);
            ++erased;
            // The shift may have moved another entry into slot i.
            continue;
        }
        ++i;
    }
    return erased;
}

void KeyIndex::Reset(qsizetype expected)
{
    m_slots.assign(size_t(CapacityFor(expected < 0 ? 0 : expected)), Slot{});
    m_arena.clear();
    m_count = 0;
    m_dead = 0;
}

void KeyIndex::Clear()
{
    std::fill(m_slots.begin(), m_slots.end(), Slot{});
    m_arena.clear();
    m_count = 0;
    m_dead = 0;
}

bool KeyIndex::KeyFromText(const QString& text, QByteArray& key)
{
    static const QHash<char16_t, uint8_t> reverse = [] {
        QHash<char16_t, uint8_t> map;
        for (int b = 0xFF; b >= 1; --b) {
            if (b >= 0x80 && b <= 0x9F)
                continue;
            map.insert(Cp1251ToWChar(uint8_t(b)).unicode(), uint8_t(b));
        }
        return map;
    }();
    key.clear();
    key.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u != 0 && u < 0x80) {
            key.append(char(u));
            continue;
        }
        auto it = reverse.constFind(u);
        if (it == reverse.constEnd())
            return false;
        key.append(char(*it));
    }
    return true;
}

QString KeyIndex::TextFromKey(std::string_view key)
{
    QString text;
    AssignCp1251(text, key.data(), qsizetype(key.size()));
    return text;
}
