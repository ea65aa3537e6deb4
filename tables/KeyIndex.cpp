/*
 * Maps byte-string keys to row pointers, filing each entry in one of four places: a dense run of
 * cells for rising integers, a split hash table for other integers, another for texts, and a lone
 * pointer for the empty key. Text slots carry a hash and an offset, while the key bytes sit in an
 * arena that is rewritten once erased keys outweigh live ones. Insertion into a hash table makes
 * room before it probes, since growing and splitting move slots; a slot pointer is good only until
 * the next reserve or erase. A null row marks an empty place everywhere.
 */
#include "tables/KeyIndex.h"

#include "core/Cp1251.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>

namespace keyindex_detail {

namespace {
// Capacities start from this power of two and only double, which the probe masks and the bit shift
// in Home rely on.
constexpr uint32_t kSmallestTable = 8;

uint32_t CapacityFor(qsizetype keys, uint32_t largest)
{
    // At most three quarters full.
    const qsizetype needed = keys + keys / 3 + 1;
    uint32_t cap = kSmallestTable;
    while (cap < needed && cap < largest)
        cap *= 2;
    return cap;
}
} // namespace

template <class Slot>
typename SplitTable<Slot>::Table* SplitTable<Slot>::NewTable(uint8_t depth, uint32_t capacity)
{
    auto t = std::make_unique<Table>();
    t->depth = depth;
    t->capacity = capacity;
    t->cells.reset(new Slot[capacity]());
    // Callers that later replace the cells correct this total themselves.
    m_slots += capacity;
    m_tables.push_back(std::move(t));
    return m_tables.back().get();
}

template <class Slot>
void SplitTable<Slot>::Reset(qsizetype expected)
{
    m_tables.clear();
    m_directory.clear();
    m_count = 0;
    m_slots = 0;
    expected = std::max<qsizetype>(expected, 0);
    // Enough small tables of the largest size for the keys to come.
    const qsizetype perTable = kLargestTable / 2;
    uint8_t depth = 0;
    while ((qsizetype(1) << depth) * perTable < expected && depth < 24)
        ++depth;
    m_depth = depth;
    const uint32_t capacity = depth > 0 ? kLargestTable : CapacityFor(expected, kLargestTable);
    m_directory.resize(size_t(1) << depth);
    for (size_t i = 0; i < m_directory.size(); ++i)
        m_directory[i] = NewTable(depth, capacity);
}

template <class Slot>
template <class Same>
Slot* SplitTable<Slot>::Probe(uint64_t hash, Same&& same) const
{
    // The low bits of the hash pick the table and the upper half picks the slot, so keys that
    // share a table still spread inside it. The walk ends because Reserve leaves at least a
    // quarter of each table empty.
    Table& t = *TableOf(hash);
    const uint32_t mask = t.capacity - 1;
    uint32_t i = Home(hash, t.capacity);
    for (;;) {
        Slot& s = t.cells[i];
        if (!s.row || same(s))
            return &s;
        i = (i + 1) & mask;
    }
}

template <class Slot>
template <class HashOf>
void SplitTable<Slot>::Place(Table& t, const Slot& s, HashOf&& hashOf)
{
    // Rehashing only: the entries moved are distinct, so no keys are compared, and the map's total
    // count does not change.
    const uint32_t mask = t.capacity - 1;
    uint32_t i = Home(hashOf(s), t.capacity);
    while (t.cells[i].row)
        i = (i + 1) & mask;
    t.cells[i] = s;
    ++t.count;
}

template <class Slot>
template <class HashOf>
void SplitTable<Slot>::Grow(Table& t, HashOf&& hashOf)
{
    std::unique_ptr<Slot[]> old(t.cells.release());
    const uint32_t oldCapacity = t.capacity;
    // The capacity must change before the entries are placed, because their home slots are
    // computed from it.
    t.capacity *= 2;
    t.cells.reset(new Slot[t.capacity]());
    t.count = 0;
    m_slots += oldCapacity;
    for (uint32_t i = 0; i < oldCapacity; ++i)
        if (old[i].row)
            Place(t, old[i], hashOf);
}

template <class Slot>
template <class HashOf>
void SplitTable<Slot>::Split(Table& t, uint64_t hash, HashOf&& hashOf)
{
    if (t.depth == m_depth) {
        // Twice the directory: each table is named by two entries.
        const size_t n = m_directory.size();
        m_directory.resize(n * 2);
        std::copy(m_directory.begin(), m_directory.begin() + qsizetype(n), m_directory.begin() + qsizetype(n));
        ++m_depth;
    }
    // The first hash bit the table's keys did not yet have to share; it decides which half each
    // key goes to.
    const uint64_t bit = uint64_t(1) << t.depth;
    ++t.depth;
    // Each half is sized for what it takes, so that a split that leaves one
    // half nearly empty costs that half a small table, not a large one.
    uint32_t highCount = 0;
    for (uint32_t i = 0; i < t.capacity; ++i)
        if (t.cells[i].row && (hashOf(t.cells[i]) & bit))
            ++highCount;
    // The extra one leaves room for the key being reserved, whichever half it falls in. The
    // reference t stays good while m_tables grows, as the vector holds pointers to the tables.
    Table* high = NewTable(t.depth, CapacityFor(highCount + 1, kLargestTable));
    std::unique_ptr<Slot[]> old(t.cells.release());
    const uint32_t oldCapacity = t.capacity;
    t.capacity = CapacityFor(t.count - highCount + 1, kLargestTable);
    m_slots += qsizetype(t.capacity) - qsizetype(oldCapacity);
    t.cells.reset(new Slot[t.capacity]());
    t.count = 0;
    for (uint32_t i = 0; i < oldCapacity; ++i) {
        if (!old[i].row)
            continue;
        Place((hashOf(old[i]) & bit) ? *high : t, old[i], hashOf);
    }
    // The entries that named the table are those whose low bits are the
    // hash's: every (bit * 2)-th from the one of the high half.
    for (size_t i = size_t(hash & (bit - 1)) | size_t(bit); i < m_directory.size(); i += size_t(bit) * 2)
        m_directory[i] = high;
}

template <class Slot>
template <class HashOf>
void SplitTable<Slot>::Reserve(uint64_t hash, HashOf&& hashOf)
{
    // Checked again after each step, because a split can send all the keys to the same half and
    // leave it as full as before. A table of 1024 slots takes its 768th key (768 * 4 = 1024 * 3)
    // and splits before the 769th.
    for (;;) {
        Table& t = *TableOf(hash);
        if ((t.count + 1) * 4 <= t.capacity * 3)
            return;
        if (t.capacity < kLargestTable)
            Grow(t, hashOf);
        else
            Split(t, hash, hashOf);
    }
}

template <class Slot>
template <class HashOf>
void SplitTable<Slot>::Erase(Slot* slot, HashOf&& hashOf)
{
    // Backward-shift deletion keeps every probe chain unbroken.
    Table& t = *TableOf(hashOf(*slot));
    const uint32_t mask = t.capacity - 1;
    uint32_t hole = uint32_t(slot - t.cells.get());
    uint32_t i = (hole + 1) & mask;
    while (t.cells[i].row) {
        const uint32_t home = Home(hashOf(t.cells[i]), t.capacity);
        // Move the entry into the hole when its home is not between the hole
        // (exclusive) and its slot (inclusive) going round the table.
        const bool homeInRange = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
        if (!homeInRange) {
            t.cells[hole] = t.cells[i];
            hole = i;
        }
        i = (i + 1) & mask;
    }
    t.cells[hole] = Slot{};
    --t.count;
    --m_count;
}

// The header's inline constructor calls Reset, whose body is here, so both kinds are instantiated
// for other files to link to. This does not cover member templates such as Probe; those are
// generated by their uses below.
template class SplitTable<IntSlot>;
template class SplitTable<TextSlot>;

void IntegerRun::Filled(int64_t key, int delta)
{
    const uint64_t at = uint64_t(key) - uint64_t(m_base);
    // The newest piece is reached without indexing the deque: with a capacity of 16384, offsets
    // from 8192 up take m_last and 8191 takes piece 0.
    Piece& piece = at + kPieceCells >= m_capacity ? *m_last : m_pieces[size_t(at / kPieceCells)];
    // A delta of -1 becomes the largest unsigned value, and the wrapping sum is one less.
    piece.filled += uint32_t(delta);
    m_count += delta;
    if (m_count == 0) {
        // With no rows left the span goes to zero, so the next key may start the run anywhere.
        Clear();
        return;
    }
    // Emptied pieces at the front go; the run then starts after them.
    while (m_pieces.front().filled == 0) {
        m_pieces.pop_front();
        m_base = int64_t(uint64_t(m_base) + kPieceCells);
        m_span -= kPieceCells;
        m_capacity -= kPieceCells;
    }
}

void IntegerRun::Set(int64_t key, CItem* row)
{
    const uint64_t at = uint64_t(key) - uint64_t(m_base);
    Piece& piece = at + kPieceCells >= m_capacity ? *m_last : m_pieces[size_t(at / kPieceCells)];
    const uint32_t i = uint32_t(at % kPieceCells);
    // The old far entry goes first, so that a cell has at most one and FarRow cannot return a
    // replaced row.
    if (piece.cells[i] == kFar)
        std::erase_if(piece.far, [i](const std::pair<uint32_t, CItem*>& f) { return f.first == i; });
    if (!row) {
        piece.cells[i] = 0;
        return;
    }
    const uintptr_t address = reinterpret_cast<uintptr_t>(row);
    if (piece.base == 0)
        piece.base = address - 8;
    const intptr_t distance = intptr_t(address - piece.base);
    const intptr_t steps = distance / 8;
    // A row 64 bytes after the first has distance 72 and step 9, and Get turns that back into base
    // + 72. Rows at lower addresses get negative steps; a step of 0 or one equal to kFar would be
    // misread, so such rows go to the far list.
    if (distance % 8 == 0 && steps != 0 && steps > intptr_t(kFar) && steps <= INT32_MAX) {
        piece.cells[i] = int32_t(steps);
        return;
    }
    piece.cells[i] = kFar;
    piece.far.emplace_back(i, row);
}

qsizetype IntegerRun::MemoryBytes() const
{
    qsizetype bytes = Cells() * qsizetype(sizeof(int32_t));
    for (const Piece& piece : m_pieces)
        bytes += qsizetype(piece.far.capacity() * sizeof(piece.far[0]));
    return bytes;
}

void IntegerRun::Clear()
{
    m_pieces.clear();
    m_last = nullptr;
    m_capacity = 0;
    m_base = 0;
    m_span = 0;
    m_count = 0;
}

} // namespace keyindex_detail

using keyindex_detail::IntSlot;
using keyindex_detail::TextSlot;

namespace {
uint64_t Mix64(uint64_t x)
{
    // Each step can be undone (a shift folded in by xor, a multiplication by an odd number), so
    // different inputs give different results.
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return x;
}
} // namespace

KeyIndex::KeyIndex() = default;
KeyIndex::~KeyIndex() = default;

uint64_t KeyIndex::HashOfText(std::string_view key)
{
    const size_t h = std::hash<std::string_view>{}(key);
    // Folded to 32 bits because that is what a TextSlot stores; later rehashing works from the
    // stored value alone.
    return uint32_t(h ^ (h >> 32));
}

uint64_t KeyIndex::HashOfInteger(int64_t key)
{
    // Trade and order numbers come in runs: each run of 256 neighbouring
    // numbers shares one small table (chosen by a hash of the run, the lower
    // half) and lies in it in order (its place in the run, the top bits of
    // the upper half), so that filling and finding a run touches neighbouring
    // memory. A table holds at most 768 keys: no run can overfill one.
    const uint64_t u = uint64_t(key);
    // The key's low byte ends up as the top byte of the hash, which Home reads first. In a table
    // of 1024 slots, ten bits are used: low byte 5 starts at one of slots 20 to 23, low byte 6 at
    // 24 to 27, the mixed bits choosing among the four.
    const uint64_t place = (u & 255) << 24 | (Mix64(u) & 0xFFFFFF);
    return (Mix64(u >> 8) & 0xFFFFFFFFull) | place << 32;
}

int KeyIndex::IntegerText(int64_t key, char* digits)
{
    // The longest value, the most negative one, takes 20 characters, so 24 always suffice and
    // leave room for the side letter NumberText adds. No terminating zero is written.
    const auto [end, ec] = std::to_chars(digits, digits + 24, key);
    (void)ec;
    return int(end - digits);
}

int KeyIndex::NumberText(int64_t key, char* digits) const
{
    if (!m_sideKeys)
        return IntegerText(key, digits);
    // Undoes SideNumber: 15 gives "7S" and 14 gives "7B".
    const int n = IntegerText(key >> 1, digits);
    digits[n] = key & 1 ? 'S' : 'B';
    return n + 1;
}

bool KeyIndex::IntegerOfKey(std::string_view key, int64_t& value)
{
    if (key.empty() || key.size() > 20)
        return false;
    // Parsing stops at the first character that is not a digit, hence the check of the end; a
    // number too large for 64 bits is reported through ec.
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), value);
    if (ec != std::errc() || end != key.data() + key.size())
        return false;
    // Only the text the number is written as: no sign of zero, no leading zeros.
    char digits[24];
    // "007" parses to 7, which is written "7", so it is refused and stays a text key. Otherwise it
    // would share an entry with "7" and ForEach could not give its text back. The value may be
    // written even when the result is false.
    return std::string_view(digits, size_t(IntegerText(value, digits))) == key;
}

namespace {
// The text cells' hash: the stored 32 bits spread over 64.
uint64_t SpreadText(uint32_t hash)
{
    // The table needs well-spread bits in both halves: the low ones for the directory, the upper
    // ones for the home slot.
    return Mix64(hash);
}
} // namespace

namespace {
// The key stored at `p`: a little-endian base-128 length, then the bytes.
std::string_view StoredKey(const char* p)
{
    // Bytes AC 02 read as 0x2C + (2 << 7) = 300. The view returned points into the arena and dies
    // with its piece.
    size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t b = uint8_t(*p++);
        length |= size_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
    }
    return {p, length};
}
} // namespace

std::string_view KeyIndex::KeyOf(const TextSlot& s) const
{
    // The upper 16 bits of the offset are the piece and the lower 16 the position: 0x00030010 is
    // byte 16 of piece 3.
    return StoredKey(m_pieces[s.offset >> 16].get() + (s.offset & 0xFFFF));
}

uint32_t KeyIndex::Append(std::string_view key)
{
    // Seven bits go into each byte, so ten bytes hold any 64-bit length.
    char length[10];
    size_t lengthBytes = 0;
    for (size_t n = key.size();;) {
        const uint8_t b = uint8_t(n & 0x7F);
        n >>= 7;
        length[lengthBytes++] = char(n ? b | 0x80 : b);
        if (!n)
            break;
    }
    const size_t need = lengthBytes + key.size();
    // The piece number must fit in 16 bits of the offset. Compacting comes before a position is
    // chosen, because it replaces all the pieces.
    if (m_dead > 0 && m_pieces.size() >= 0xFFFF)
        Compact();
    if (m_pieces.size() >= 0xFFFF)
        throw CMemoryException();
    size_t piece;
    size_t at = 0;
    if (need > kPiece) {
        // A key of its own size; the next key starts a new piece.
        m_pieces.emplace_back(new char[need]);
        m_pieceBytes += qsizetype(need);
        // Marking the newest piece as full keeps the next key from being placed after this one, in
        // a piece with no room for it.
        m_pieceUsed = kPiece;
        piece = m_pieces.size() - 1;
    } else {
        if (m_pieceUsed + need > kPiece) {
            m_pieces.emplace_back(new char[kPiece]);
            m_pieceBytes += qsizetype(kPiece);
            m_pieceUsed = 0;
        }
        piece = m_pieces.size() - 1;
        at = m_pieceUsed;
        m_pieceUsed += need;
    }
    char* p = m_pieces[piece].get() + at;
    std::memcpy(p, length, lengthBytes);
    std::memcpy(p + lengthBytes, key.data(), key.size());
    m_arenaBytes += qsizetype(need);
    return uint32_t(piece << 16 | at);
}

void KeyIndex::Compact()
{
    std::vector<std::unique_ptr<char[]>> old;
    // The old pieces stay alive until the walk below has copied every live key out of them, so
    // both copies are held for a while.
    old.swap(m_pieces);
    m_pieceUsed = kPiece;
    m_arenaBytes = 0;
    m_pieceBytes = 0;
    // Must be zero before the walk: Append compacts only when there are dead bytes, so the calls
    // below cannot start another compaction.
    m_dead = 0;
    m_text.ForEachMutable(
        [&](TextSlot& s) { s.offset = Append(StoredKey(old[s.offset >> 16].get() + (s.offset & 0xFFFF))); });
}

TextSlot* KeyIndex::ProbeText(std::string_view key, uint64_t hash) const
{
    const uint32_t h = uint32_t(hash);
    // The stored hash is compared first, so the arena is read only for slots whose full 32 bits
    // match.
    return const_cast<TextSlot*>(
        m_text.Probe(SpreadText(h), [&](const TextSlot& s) { return s.hash == h && KeyOf(s) == key; }));
}

CItem* KeyIndex::Find(std::string_view key) const
{
    if (key.empty())
        return m_emptyKeyRow;
    int64_t number;
    if (NumberOf(key, number))
        return FindInteger(number);
    if (m_text.Count() == 0)
        return nullptr;
    // A miss ends on an empty slot, whose row is null, so hit and miss need no separate handling.
    return ProbeText(key, HashOfText(key))->row;
}

TextSlot* KeyIndex::ReserveText(std::string_view key, uint64_t hash)
{
    // Room is made even when the key turns out to be present. Probing has to follow, as making
    // room may move every slot of the table.
    m_text.Reserve(SpreadText(uint32_t(hash)), [](const TextSlot& t) { return SpreadText(t.hash); });
    return ProbeText(key, hash);
}

void KeyIndex::FillText(std::string_view key, uint64_t hash, CItem* row)
{
    // Appending may compact the arena, which moves no slot.
    const uint32_t offset = Append(key);
    TextSlot* s = ProbeText(key, hash);
    s->hash = uint32_t(hash);
    s->offset = offset;
    s->row = row;
    m_text.Added(SpreadText(uint32_t(hash)));
}

void KeyIndex::Insert(std::string_view key, CItem* row)
{
    // Ignored rather than treated as an erasure: a row already filed under the key stays.
    if (!row)
        return;
    int64_t number;
    if (key.empty()) {
        m_emptyKeyRow = row;
    } else if (NumberOf(key, number)) {
        InsertInteger(number, row);
    } else {
        const uint64_t hash = HashOfText(key);
        TextSlot* s = ReserveText(key, hash);
        if (s->row)
            s->row = row;
        else
            FillText(key, hash, row);
    }
}

void KeyIndex::InsertInteger(int64_t key, CItem* row)
{
    if (!row)
        return;
    if (RunCovers(key)) {
        // Only a cell that was empty adds to the count; replacing a row leaves it alone.
        if (!m_run.Get(key))
            m_run.Filled(key, 1);
        m_run.Set(key, row);
        return;
    }
    IntSlot* s = ReserveInteger(key);
    if (!s->row) {
        s->key = key;
        m_ints.Added(HashOfInteger(key));
    }
    s->row = row;
}

void KeyIndex::EraseTextSlot(TextSlot* slot)
{
    {
        const std::string_view key = KeyOf(*slot);
        const char* start = m_pieces[slot->offset >> 16].get() + (slot->offset & 0xFFFF);
        // Counts the length bytes as well as the key, matching what Append added to m_arenaBytes.
        // It is measured before the erasure, which overwrites the slot.
        m_dead += (key.data() + key.size()) - start;
    }
    m_text.Erase(slot, [](const TextSlot& t) { return SpreadText(t.hash); });
    // Erased keys are taken back once they are the larger part of the arena:
    // each byte is copied at most once per byte erased, so erasing stays O(1)
    // on average.
    if (m_text.Count() == 0) {
        m_pieces.clear();
        m_pieceUsed = kPiece;
        m_arenaBytes = 0;
        m_pieceBytes = 0;
        m_dead = 0;
    } else if (m_dead >= 4096 && m_dead * 2 > m_arenaBytes) {
        // With 10000 bytes used, this happens at 5001 dead bytes; with 6000 used, the floor of
        // 4096 decides, so small arenas are not copied for little gain.
        Compact();
    }
}

bool KeyIndex::Erase(std::string_view key)
{
    if (key.empty()) {
        const bool had = m_emptyKeyRow != nullptr;
        m_emptyKeyRow = nullptr;
        return had;
    }
    int64_t number;
    if (NumberOf(key, number))
        return EraseInteger(number);
    if (m_text.Count() == 0)
        return false;
    TextSlot* s = ProbeText(key, HashOfText(key));
    if (!s->row)
        return false;
    EraseTextSlot(s);
    return true;
}

bool KeyIndex::EraseIfRow(std::string_view key, const CItem* row)
{
    // Without the null check, a null row would match a key that is absent, as Find returns null
    // for both.
    if (!row || Find(key) != row)
        return false;
    return Erase(key);
}

qsizetype KeyIndex::EraseRow(const CItem* row)
{
    if (!row)
        return 0;
    // The keys first, then the erasures: erasing moves cells about.
    std::vector<int64_t> numbers;
    // Copies, not views: erasing one key may compact or drop the arena the others point into.
    std::vector<std::string> texts;
    m_ints.ForEach([&](const IntSlot& s) {
        if (s.row == row)
            numbers.push_back(s.key);
    });
    m_run.ForEach([&](int64_t key, const CItem* r) {
        if (r == row)
            numbers.push_back(key);
    });
    m_text.ForEach([&](const TextSlot& s) {
        if (s.row == row)
            texts.emplace_back(KeyOf(s));
    });
    qsizetype erased = 0;
    if (m_emptyKeyRow == row) {
        m_emptyKeyRow = nullptr;
        ++erased;
    }
    for (int64_t n : numbers)
        erased += EraseInteger(n) ? 1 : 0;
    for (const std::string& t : texts) {
        // Looked up afresh each time, since the previous erasure may have shifted this key to
        // another slot.
        TextSlot* s = ProbeText(t, HashOfText(t));
        if (s->row) {
            EraseTextSlot(s);
            ++erased;
        }
    }
    return erased;
}

void KeyIndex::Reset(qsizetype expected)
{
    m_run.Clear();
    // Only the table for the expected kind of key is sized ahead; the other starts at its smallest
    // and still takes keys that do not fit the mode.
    m_ints.Reset(m_integerKeys ? expected : 0);
    m_text.Reset(m_integerKeys ? 0 : expected);
    m_pieces.clear();
    m_pieceUsed = kPiece;
    m_arenaBytes = 0;
    m_pieceBytes = 0;
    m_dead = 0;
    m_emptyKeyRow = nullptr;
}

void KeyIndex::Clear()
{
    Reset(0);
}

void KeyIndex::SetIntegerKeys(bool on)
{
    KeepKeys(on, false);
}

void KeyIndex::KeepKeys(bool integers, bool sides)
{
    if (integers == m_integerKeys && sides == m_sideKeys)
        return;
    // The entries move to the tables of the other kind.
    std::vector<std::pair<std::string, CItem*>> entries;
    // The keys are taken as text while the old flags still hold, because NumberText reads
    // m_sideKeys: integer 15 is "15" in one mode and "7S" in the other.
    ForEach([&](std::string_view key, CItem* row) { entries.emplace_back(std::string(key), row); });
    m_integerKeys = integers;
    m_sideKeys = sides;
    // Follows the flags, which Reset uses to choose the table to size and Insert to choose where
    // each key goes.
    Reset(qsizetype(entries.size()));
    for (const auto& [key, row] : entries)
        Insert(key, row);
}

CItem* KeyIndex::FindInteger(int64_t key) const
{
    // The run's answer is final, even when null: a key it covers is never in the hash table as
    // well.
    if (m_run.Covers(key))
        return m_run.Get(key);
    if (m_ints.Count() == 0)
        return nullptr;
    return m_ints.Probe(HashOfInteger(key), [key](const IntSlot& s) { return s.key == key; })->row;
}

IntSlot* KeyIndex::ReserveInteger(int64_t key)
{
    const uint64_t hash = HashOfInteger(key);
    m_ints.Reserve(hash, [](const IntSlot& t) { return HashOfInteger(t.key); });
    // An unused slot also has key 0, so callers tell presence by the row and not by the key.
    return m_ints.Probe(hash, [key](const IntSlot& s) { return s.key == key; });
}

bool KeyIndex::RunCovers(int64_t key)
{
    if (m_run.Covers(key))
        return true;
    // Nothing in the hash table for the run to take over on its way.
    if (m_ints.Count() == 0 && m_run.Next(key))
        return true;
    // With 1000 rows in the run, offsets up to 4 * 1001 + 8192 - 1 = 12195 can be reached. A key
    // below the base wraps to a huge offset and is refused, unless the run is empty.
    if (!m_run.CanReach(key))
        return false;
    // A key the run comes to leaves the hash table.
    m_run.Reach(key, [this](int64_t k) -> CItem* {
        if (m_ints.Count() == 0)
            return nullptr;
        IntSlot* s = m_ints.Probe(HashOfInteger(k), [k](const IntSlot& t) { return t.key == k; });
        CItem* row = s->row;
        if (row)
            m_ints.Erase(s, [](const IntSlot& t) { return HashOfInteger(t.key); });
        return row;
    });
    return true;
}

bool KeyIndex::EraseInteger(int64_t key)
{
    if (m_run.Covers(key)) {
        if (!m_run.Get(key))
            return false;
        // The cell is emptied before the count drops, because Filled may free its piece or clear
        // the whole run.
        m_run.Set(key, nullptr);
        m_run.Filled(key, -1);
        return true;
    }
    if (m_ints.Count() == 0)
        return false;
    IntSlot* s = m_ints.Probe(HashOfInteger(key), [key](const IntSlot& t) { return t.key == key; });
    if (!s->row)
        return false;
    m_ints.Erase(s, [](const IntSlot& t) { return HashOfInteger(t.key); });
    return true;
}

qsizetype KeyIndex::Count() const
{
    return m_run.Count() + m_ints.Count() + m_text.Count() + (m_emptyKeyRow ? 1 : 0);
}

qsizetype KeyIndex::Capacity() const
{
    return m_run.Cells() + m_ints.SlotCount() + m_text.SlotCount();
}

qsizetype KeyIndex::MemoryBytes() const
{
    // Arena pieces count in full, with their dead and unused bytes; the directories and table
    // headers are left out.
    return m_run.MemoryBytes() + m_ints.SlotCount() * qsizetype(sizeof(IntSlot))
           + m_text.SlotCount() * qsizetype(sizeof(TextSlot))
           + m_pieceBytes;
}

bool KeyIndex::KeyFromText(const QString& text, QByteArray& key)
{
    static const QHash<char16_t, uint8_t> reverse = [] {
        QHash<char16_t, uint8_t> map;
        // Walking downwards lets the lowest byte win when two bytes give the same character, as a
        // later insert replaces the earlier one. Bytes 0x80 to 0x9F are left out, so a character
        // found only there has no key.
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
        // When a later character fails, the key is left holding the bytes converted so far, so
        // callers should use it only on true.
        key.append(char(*it));
    }
    return true;
}

QString KeyIndex::TextFromKey(std::string_view key)
{
    QString text;
    // The length is passed along because a view need not end in a zero byte.
    AssignCp1251(text, key.data(), qsizetype(key.size()));
    return text;
}
