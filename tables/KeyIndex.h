#pragma once
// The key map of a replica: row key bytes to row, O(1) by key.
//
// Keys are the code page 1251 bytes of the row's key text with 0x80-0x9F
// folded to '?', so two keys are equal exactly when their UTF-16 texts are.
// The bytes live in one arena (each key after its length) and each slot is 16
// bytes, so a million keyed rows cost tens of megabytes, not one heap block
// per key. The space of erased keys is taken back once it outweighs the live
// keys, so a table that drops old rows as new ones come stays bounded.
#include "tables/Item.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

class KeyIndex {
public:
    KeyIndex() { Reset(0); }

    // Null when no row has the key.
    CItem* Find(std::string_view key) const;
    // Enters the row under the key, replacing the row the key had.
    void Insert(std::string_view key, CItem* row);
    // Removes the entry of the key; false when there is none.
    bool Erase(std::string_view key);
    // Removes the entry of the key when it names the row; false otherwise.
    bool EraseIfRow(std::string_view key, const CItem* row);
    // Removes every entry that points at the row (a walk of the table: for
    // when the row's key is not known).
    qsizetype EraseRow(const CItem* row);
    // Empties the map and sizes it for the expected number of keys.
    void Reset(qsizetype expected);
    // Empties the map, keeping its size.
    void Clear();

    qsizetype Count() const { return m_count; }
    qsizetype Capacity() const { return qsizetype(m_slots.size()); }
    // Bytes the map holds (slots and key arena).
    qsizetype MemoryBytes() const { return qsizetype(m_slots.capacity() * sizeof(Slot) + m_arena.capacity()); }
    // Arena bytes of keys that were erased and not yet taken back.
    qsizetype DeadBytes() const { return m_dead; }

    // Calls f(key bytes, row) for every entry, in no particular order.
    template <class F>
    void ForEach(F&& f) const
    {
        for (const Slot& s : m_slots)
            if (s.row)
                f(KeyOf(s), s.row);
    }

    // The key of a UTF-16 key text; false when a character has no code page
    // 1251 byte in the program's table (no row can have such a key).
    static bool KeyFromText(const QString& text, QByteArray& key);
    static QString TextFromKey(std::string_view key);

private:
    struct Slot {
        CItem* row = nullptr;
        uint32_t hash = 0;
        uint32_t offset = 0;  // of the key's length in the arena
    };

    static uint32_t HashOf(std::string_view key);
    std::string_view KeyOf(const Slot& s) const;
    qsizetype Probe(std::string_view key, uint32_t hash) const;
    void Grow();
    void EraseAt(qsizetype index);
    uint32_t Append(std::string_view key);
    void Compact();

    std::vector<Slot> m_slots;
    std::vector<char> m_arena;
    qsizetype m_count = 0;
    qsizetype m_dead = 0;
};
