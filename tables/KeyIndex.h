#pragma once
// The key map of a replica: row key to row, O(1) by key.
//
// Keys are the code page 1251 bytes of the row's key text with 0x80-0x9F
// folded to '?', so two keys are equal exactly when their UTF-16 texts are.
// A table keyed by one integer field (trade and order numbers) files its rows
// by that integer instead: its key texts are the integer's decimal digits, and
// the map answers for those texts as for any other.
//
// The map is split into small tables chosen by the key's hash, each growing
// or splitting on its own: adding a key never rehashes more than one small
// table, so a map of ten million rows grows without a pause. Text keys live
// in an arena of small pieces (each key after its length), so a million
// keyed rows cost tens of megabytes, not one heap block per key; the space of
// erased keys is taken back once it outweighs the live keys.
#include "tables/Item.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <bit>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace keyindex_detail {

// Slots of the two kinds of key.
struct IntSlot {
    int64_t key = 0;
    CItem* row = nullptr;
};
struct TextSlot {
    CItem* row = nullptr;
    uint32_t hash = 0;
    uint32_t offset = 0;  // of the key's length in the arena
};

// A hash table split into small tables by the low bits of the key's hash
// (extendible hashing): a small table that fills up grows or splits in two.
// Slots are looked up with a probe function given by the owner.
template <class Slot>
class SplitTable {
public:
    // Slots a small table grows to before it splits.
    static constexpr uint32_t kLargestTable = 1024;

    SplitTable() { Reset(0); }

    // The slot of the key (`same` tells it), or the empty slot where it would
    // go; never null.
    template <class Same>
    Slot* Probe(uint64_t hash, Same&& same) const;
    // Makes room for one more key of that hash; a following Probe gives its slot.
    template <class HashOf>
    void Reserve(uint64_t hash, HashOf&& hashOf);
    // Empties a slot Probe found, keeping every probe chain unbroken.
    template <class HashOf>
    void Erase(Slot* slot, HashOf&& hashOf);
    // A slot Probe gave for that hash was filled.
    void Added(uint64_t hash)
    {
        ++TableOf(hash)->count;
        ++m_count;
    }

    // Empty, sized for `expected` keys.
    void Reset(qsizetype expected);
    qsizetype Count() const { return m_count; }
    qsizetype SlotCount() const { return m_slots; }

    template <class F>
    void ForEach(F&& f) const
    {
        for (const auto& t : m_tables)
            for (uint32_t i = 0; i < t->capacity; ++i)
                if (t->cells[i].row)
                    f(t->cells[i]);
    }
    template <class F>
    void ForEachMutable(F&& f)
    {
        for (const auto& t : m_tables)
            for (uint32_t i = 0; i < t->capacity; ++i)
                if (t->cells[i].row)
                    f(t->cells[i]);
    }

private:
    struct Table {
        uint8_t depth = 0;  // low hash bits all its keys share
        uint32_t count = 0;
        uint32_t capacity = 0;
        std::unique_ptr<Slot[]> cells;
    };
    // The slot a hash starts at: the top bits of its upper half.
    static uint32_t Home(uint64_t hash, uint32_t capacity)
    {
        return uint32_t(hash >> 32) >> (32 - std::countr_zero(capacity));
    }
    Table* TableOf(uint64_t hash) const { return m_directory[size_t(hash & (m_directory.size() - 1))]; }
    Table* NewTable(uint8_t depth, uint32_t capacity);
    template <class HashOf>
    void Place(Table& t, const Slot& s, HashOf&& hashOf);
    template <class HashOf>
    void Grow(Table& t, HashOf&& hashOf);
    template <class HashOf>
    void Split(Table& t, uint64_t hash, HashOf&& hashOf);

    std::vector<Table*> m_directory;
    std::vector<std::unique_ptr<Table>> m_tables;
    uint8_t m_depth = 0;
    qsizetype m_count = 0;
    qsizetype m_slots = 0;
};

// Integer keys that come as a rising run (trade and order numbers): the row
// of key base + i is cell i, in pieces of kPieceCells cells, four bytes a
// key where a hash table takes twenty and more. The run reaches past its end
// only while at least a quarter of its cells stay filled (and a piece's
// worth more), so that numbers with gaps cost no more than a hash table;
// other keys are not the run's. Pieces emptied at the front (a capped table
// dropping its oldest rows) go back, and the run starts where the next piece
// does.
//
// A cell holds its row's distance in eight-byte steps from the piece's first
// row: rows made one after another lie close together. A row too far from
// it (or not on an eight-byte boundary) is kept in the piece's list of far
// rows instead, its cell marked so.
class IntegerRun {
public:
    static constexpr uint64_t kPieceCells = 8192;

    // Whether the run covers the key.
    bool Covers(int64_t key) const { return uint64_t(key) - uint64_t(m_base) < m_span; }
    // The row of a covered key, or null.
    CItem* Get(int64_t key) const
    {
        const uint64_t at = uint64_t(key) - uint64_t(m_base);
        const Piece& piece = m_pieces[size_t(at / kPieceCells)];
        const uint32_t i = uint32_t(at % kPieceCells);
        const int32_t cell = piece.cells[i];
        if (cell == 0)
            return nullptr;
        if (cell == kFar)
            return piece.FarRow(i);
        return reinterpret_cast<CItem*>(piece.base + uintptr_t(intptr_t(cell) * 8));
    }
    // Puts the row (null: none) in the cell of a covered key.
    void Set(int64_t key, CItem* row);
    // Covers a key past the run's end that its last piece has room for (the
    // usual next trade or order number, or the next of a few apart); false
    // otherwise. Only when no key the run would take over is held elsewhere
    // (see Reach); the cells past the end are empty.
    bool Next(int64_t key)
    {
        const uint64_t at = uint64_t(key) - uint64_t(m_base);
        if (m_span == 0 || at < m_span || at >= m_capacity)
            return false;
        m_span = at + 1;
        return true;
    }
    // Whether the run may cover the key, which it does not yet (any key
    // starts an empty run).
    bool CanReach(int64_t key) const
    {
        const uint64_t at = uint64_t(key) - uint64_t(m_base);
        return m_span == 0 || (at >= m_span && at < 4 * uint64_t(m_count + 1) + kPieceCells);
    }
    // Covers every key up to `key` (CanReach said so); `taken(k)` gives the
    // row a newly covered key k had elsewhere, or null.
    template <class Taken>
    void Reach(int64_t key, Taken&& taken);
    // The cell of a covered key was filled or emptied.
    void Filled(int64_t key, int delta);
    qsizetype Count() const { return m_count; }
    qsizetype Cells() const { return qsizetype(m_pieces.size() * kPieceCells); }
    // Bytes the pieces hold.
    qsizetype MemoryBytes() const;
    void Clear();

    template <class F>
    void ForEach(F&& f) const
    {
        for (uint64_t at = 0; at < m_span; ++at) {
            const int64_t key = int64_t(uint64_t(m_base) + at);
            if (CItem* row = Get(key))
                f(key, row);
        }
    }

private:
    // The cell of a row kept in the piece's far rows.
    static constexpr int32_t kFar = INT32_MIN;
    struct Piece {
        std::unique_ptr<int32_t[]> cells;
        uint32_t filled = 0;
        uintptr_t base = 0;  // eight bytes before the piece's first row
        std::vector<std::pair<uint32_t, CItem*>> far;
        CItem* FarRow(uint32_t i) const
        {
            for (const auto& [at, row] : far)
                if (at == i)
                    return row;
            return nullptr;
        }
    };
    std::deque<Piece> m_pieces;
    Piece* m_last = nullptr;  // the newest piece (a deque keeps its place)
    uint64_t m_capacity = 0;  // keys the pieces have cells for, from m_base on
    int64_t m_base = 0;
    uint64_t m_span = 0;  // keys covered from m_base on
    qsizetype m_count = 0;
};

template <class Taken>
void IntegerRun::Reach(int64_t key, Taken&& taken)
{
    if (m_span == 0) {
        Clear();
        m_base = key;
    }
    const uint64_t last = uint64_t(key) - uint64_t(m_base);
    while (m_capacity <= last) {
        m_pieces.push_back({std::unique_ptr<int32_t[]>(new int32_t[kPieceCells]()), 0, 0, {}});
        m_last = &m_pieces.back();
        m_capacity += kPieceCells;
    }
    for (uint64_t at = m_span; at <= last; ++at) {
        const int64_t k = int64_t(uint64_t(m_base) + at);
        m_span = at + 1;
        if (CItem* row = taken(k)) {
            Set(k, row);
            Filled(k, 1);
        }
    }
}

} // namespace keyindex_detail

class KeyIndex {
public:
    KeyIndex();
    ~KeyIndex();
    KeyIndex(const KeyIndex&) = delete;
    KeyIndex& operator=(const KeyIndex&) = delete;

    // Null when no row has the key.
    CItem* Find(std::string_view key) const;
    // Enters the row under the key, replacing the row the key had.
    void Insert(std::string_view key, CItem* row);
    // The key's row; when there is none, the row `make` returns is entered
    // under the key (`added` set). Null when `make` gives none: nothing is
    // entered then. The key is looked up once.
    template <class Make>
    CItem* FindOrAdd(std::string_view key, Make&& make, bool& added)
    {
        added = false;
        int64_t number;
        if (key.empty())
            return Filled(m_emptyKeyRow, make, added);
        if (NumberOf(key, number))
            return FindOrAddInteger(number, make, added);
        const uint64_t hash = HashOfText(key);
        keyindex_detail::TextSlot* s = ReserveText(key, hash);
        if (s->row)
            return s->row;
        CItem* row = make();
        if (!row)
            return nullptr;
        FillText(key, hash, row);
        added = true;
        return row;
    }
    // Removes the entry of the key; false when there is none.
    bool Erase(std::string_view key);
    // Removes the entry of the key when it names the row; false otherwise.
    bool EraseIfRow(std::string_view key, const CItem* row);
    // Removes every entry that points at the row (a walk of the table: for
    // when the row's key is not known).
    qsizetype EraseRow(const CItem* row);
    // Empties the map and sizes it for the expected number of keys.
    void Reset(qsizetype expected);
    // Empties the map.
    void Clear();

    // Keys that are the decimal text of one integer are kept as that integer
    // (a table keyed by one integer field). The entries are kept either way.
    void SetIntegerKeys(bool on);
    bool IntegerKeys() const { return m_integerKeys; }
    // Integer keys, and with `sides` the keys that are the decimal text of a
    // number from 0 to 2^62 - 1 followed by "B" or "S" (a table keyed by
    // number and side) kept as the integer SideNumber gives, instead of the
    // plain numbers. The entries are kept either way.
    void KeepKeys(bool integers, bool sides);
    // The integer a number-and-side key is kept as; false when the number
    // is out of range or the side is not "B" or "S" (the key is a text then).
    static bool SideNumber(int64_t number, char side, int64_t& value)
    {
        if (number < 0 || number >= (int64_t(1) << 62) || (side != 'B' && side != 'S'))
            return false;
        value = number * 2 + (side == 'S' ? 1 : 0);
        return true;
    }
    // The integer key's row and place (integer keys only).
    CItem* FindInteger(int64_t key) const;
    template <class Make>
    CItem* FindOrAddInteger(int64_t key, Make&& make, bool& added)
    {
        added = false;
        if (RunCovers(key)) {
            if (CItem* row = m_run.Get(key))
                return row;
            CItem* row = make();
            if (!row)
                return nullptr;
            m_run.Set(key, row);
            m_run.Filled(key, 1);
            added = true;
            return row;
        }
        keyindex_detail::IntSlot* s = ReserveInteger(key);
        if (s->row)
            return s->row;
        CItem* row = make();
        if (!row)
            return nullptr;
        s->key = key;
        s->row = row;
        m_ints.Added(HashOfInteger(key));
        added = true;
        return row;
    }
    bool EraseInteger(int64_t key);
    // Enters the row under the integer key, replacing the row the key had
    // (integer keys only; a null row enters nothing).
    void InsertInteger(int64_t key, CItem* row);

    qsizetype Count() const;
    // Slots of the map.
    qsizetype Capacity() const;
    // Bytes the map holds (cells and key arena).
    qsizetype MemoryBytes() const;
    // Arena bytes of keys that were erased and not yet taken back.
    qsizetype DeadBytes() const { return m_dead; }

    // Calls f(key bytes, row) for every entry, in no particular order.
    template <class F>
    void ForEach(F&& f) const
    {
        if (m_emptyKeyRow)
            f(std::string_view(), m_emptyKeyRow);
        m_text.ForEach([&](const keyindex_detail::TextSlot& s) { f(KeyOf(s), s.row); });
        const auto integer = [&](int64_t key, CItem* row) {
            char digits[24];
            f(std::string_view(digits, size_t(NumberText(key, digits))), row);
        };
        m_ints.ForEach([&](const keyindex_detail::IntSlot& s) { integer(s.key, s.row); });
        m_run.ForEach(integer);
    }

    // Calls f(key, row) for every integer entry, in no particular order.
    template <class F>
    void ForEachInteger(F&& f) const
    {
        m_ints.ForEach([&](const keyindex_detail::IntSlot& s) { f(s.key, s.row); });
        m_run.ForEach(f);
    }

    // The key of a UTF-16 key text; false when a character has no code page
    // 1251 byte in the program's table (no row can have such a key).
    static bool KeyFromText(const QString& text, QByteArray& key);
    static QString TextFromKey(std::string_view key);
    // The integer whose decimal text the key is ("-0" or "007" are not).
    static bool IntegerOfKey(std::string_view key, int64_t& value);

private:
    static uint64_t HashOfText(std::string_view key);
    static uint64_t HashOfInteger(int64_t key);
    static int IntegerText(int64_t key, char* digits);
    // The key an integer entry was filed under, and back.
    int NumberText(int64_t key, char* digits) const;
    bool NumberOf(std::string_view key, int64_t& value) const
    {
        if (!m_integerKeys)
            return false;
        if (!m_sideKeys)
            return IntegerOfKey(key, value);
        return key.size() >= 2 && IntegerOfKey(key.substr(0, key.size() - 1), value)
               && SideNumber(value, key.back(), value);
    }
    std::string_view KeyOf(const keyindex_detail::TextSlot& s) const;
    // The slot of the key, or the empty slot a new key of it takes (room for
    // one more key is made first, so that filling it moves nothing).
    keyindex_detail::TextSlot* ReserveText(std::string_view key, uint64_t hash);
    void FillText(std::string_view key, uint64_t hash, CItem* row);
    keyindex_detail::IntSlot* ReserveInteger(int64_t key);
    // Whether the key is the run's, the run reaching it first when it can;
    // false when the key is the hash table's.
    bool RunCovers(int64_t key);
    template <class Make>
    static CItem* Filled(CItem*& place, Make& make, bool& added)
    {
        if (!place) {
            place = make();
            added = place != nullptr;
        }
        return place;
    }
    keyindex_detail::TextSlot* ProbeText(std::string_view key, uint64_t hash) const;
    uint32_t Append(std::string_view key);
    void Compact();
    void EraseTextSlot(keyindex_detail::TextSlot* slot);

    // An integer key is the run's while the run covers it, else the table's.
    keyindex_detail::IntegerRun m_run;
    keyindex_detail::SplitTable<keyindex_detail::IntSlot> m_ints;
    keyindex_detail::SplitTable<keyindex_detail::TextSlot> m_text;
    // The key texts in pieces of kPiece bytes; a key longer than a piece gets
    // a piece of its own. An offset is piece * 65536 + position.
    static constexpr size_t kPiece = 32768;
    std::vector<std::unique_ptr<char[]>> m_pieces;
    size_t m_pieceUsed = kPiece;  // bytes used of the newest piece
    qsizetype m_arenaBytes = 0;  // used
    qsizetype m_pieceBytes = 0;  // held
    qsizetype m_dead = 0;
    CItem* m_emptyKeyRow = nullptr;  // the row filed under the empty key
    bool m_integerKeys = false;
    bool m_sideKeys = false;
};

// Rows filed by a 64-bit number (own trades by number and side): the integer
// part of a key map, eight bytes a row while the numbers rise and never a
// pause to grow, under the calls of a hash map of numbers to rows.
class IntegerRowMap {
public:
    IntegerRowMap() { m_keys.SetIntegerKeys(true); }
    // A null row enters nothing: the key reads as absent.
    void insert(int64_t key, CItem* row)
    {
        if (row)
            m_keys.InsertInteger(key, row);
        else
            m_keys.EraseInteger(key);
    }
    CItem* value(int64_t key, CItem* absent = nullptr) const
    {
        CItem* row = m_keys.FindInteger(key);
        return row ? row : absent;
    }
    bool contains(int64_t key) const { return m_keys.FindInteger(key) != nullptr; }
    bool remove(int64_t key) { return m_keys.EraseInteger(key); }
    // Removes every key that names the row (a walk of the map).
    qsizetype RemoveRow(const CItem* row) { return m_keys.EraseRow(row); }
    void clear() { m_keys.Clear(); }
    bool isEmpty() const { return m_keys.Count() == 0; }
    qsizetype size() const { return m_keys.Count(); }
    // Calls f(key, row) for every entry, in no particular order.
    template <class F>
    void ForEach(F&& f) const
    {
        m_keys.ForEachInteger(f);
    }
    QList<int64_t> keys() const
    {
        QList<int64_t> out;
        out.reserve(size());
        ForEach([&out](int64_t key, const CItem*) { out.append(key); });
        return out;
    }

private:
    KeyIndex m_keys;
};
