#include "tables/KeyIndex.h"

#include "core/Cp1251.h"

#include <algorithm>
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
    Slot& s = m_slots[size_t(Probe(key, hash))];
    if (s.row) {
        s.row = row;
        return;
    }
    s.row = row;
    s.hash = hash;
    s.length = uint32_t(key.size());
    s.offset = m_arena.size();
    m_arena.insert(m_arena.end(), key.begin(), key.end());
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

void KeyIndex::EraseAt(qsizetype index)
{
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
}

bool KeyIndex::Erase(std::string_view key)
{
    const qsizetype i = Probe(key, HashOf(key));
    if (!m_slots[size_t(i)].row)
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
}

void KeyIndex::Clear()
{
    std::fill(m_slots.begin(), m_slots.end(), Slot{});
    m_arena.clear();
    m_count = 0;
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
