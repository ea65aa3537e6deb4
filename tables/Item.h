#pragma once
// The row header every table row carries, and the row lists.
//
// A row is an object of a class derived from CItem; the replica that holds it
// deletes it through the virtual destructor. The header keeps what the engine
// and the viewers need whatever the row's class: the id, the one-byte kind that
// says which class the row is, change marks, the server's row state and the
// two change sequences that let a viewer find what changed since it last drew.
#include "platform/Object.h"
#include "tables/RowGroup.h"
#include "tables/RowMemory.h"
#include "tables/RowRevisions.h"

#include <QHash>
#include <QList>
#include <QRecursiveMutex>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <typeinfo>
#include <vector>

// A row's stamp in its list: the list's append count when the row was added
// at the tail (the 1-based index then, for a list that never lost a row);
// negative for rows added at the head; 0 for a row in no list. Stamps rise
// along the list, so a reader that keeps the stamp of the last row it read
// finds its place again whatever rows were removed meanwhile.
using ListPosition = qsizetype;

// Header bits of CItem::m_nMarks.
enum : uint8_t {
    kMarkOwnBuy = 0x01,
    kMarkOwnSell = 0x02,
    kMarkDeletedChanged = 0x08,
    kMarkClassChange = 0x40,
    kMarkStateChanged = 0x80,
    // Cleared before every read of the row.
    kMarksKeptAcrossReads = 0x37,
};

// Header bits of CItem::m_nState as the server sends them in ROWSTATE.
enum : uint8_t {
    kStateDeleted = 0x01,
    kStateNotCounted = 0x08,
    kStateHidden = 0x10,
    kStateTransient = 0x20,
};

class CItem : public CObject {
public:
    VL_DECLARE_RUNTIME_CLASS(CItem)

    CItem() = default;
    explicit CItem(uint8_t kind) : m_nKind(kind) {}
    // A copy carries the header, never the auxiliary value.
    CItem(const CItem& other) : CObject() { CopyHeader(other); }
    CItem& operator=(const CItem& other)
    {
        if (this != &other)
            CopyHeader(other);
        return *this;
    }
    ~CItem() override { rowrevisions::Release(m_revisions); }

    // Rows come from the row memory (see RowMemory.h). Every row is deleted
    // through its virtual destructor, which hands back the size it had.
    static void* operator new(std::size_t size) { return rowmemory::Allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { rowmemory::Release(p, size); }

    // The header copy every row copy does.
    void CopyHeader(const CItem& other)
    {
        m_nId = other.m_nId;
        m_nKind = other.m_nKind;
        m_nMarks = other.m_nMarks;
        m_nMark = other.m_nMark;
        m_nState = other.m_nState;
        m_bPersonal = other.m_bPersonal;
        m_bHot = other.m_bHot;
        m_bNew = other.m_bNew;
        m_bDeleted = other.m_bDeleted;
        m_nRowSeq = other.m_nRowSeq;
        m_nFieldSeq = other.m_nFieldSeq;
        if (other.m_revisions) {
            Revisions() = rowrevisions::At(other.m_revisions);
        } else if (m_revisions) {
            rowrevisions::Release(m_revisions);
            m_revisions = 0;
        }
    }

    // Neither deleted nor hidden.
    bool IsVisible() const { return (m_nState & (kStateDeleted | kStateHidden)) == 0; }

    int32_t m_nId = 0;
    // Four bytes: the list stamps its rows again before a stamp would pass
    // them (CObListEx::SetLastStamp).
    int32_t m_pos = 0;
    // The list's change counters (m_nRowSeq, m_nFieldSeq) when the row last
    // changed, as four bytes: the engine only writes them, and a change map
    // keeps the list's whole counter.
    int32_t m_nRowSeq = 0;
    int32_t m_nFieldSeq = 0;
    // Owned by whoever uses it; the engine neither sets nor copies it (the
    // table model's list items find a row's item by it).
    int32_t m_nAux = 0;

private:
    // A handle in the revision store (RowRevisions.h), 0 until the table
    // sends a revision: four bytes where a pointer would take eight.
    uint32_t m_revisions = 0;

public:
    // The one-byte members last, the flags as bits: a row class whose first
    // members are bytes (a trade's) puts them in the header's last three.
    uint8_t m_nKind = 0;
    uint8_t m_nMarks = 0;
    uint8_t m_nMark = 0;
    uint8_t m_nState = 0;
    uint8_t m_bPersonal : 1 = 1;
    uint8_t m_bHot : 1 = 0;
    uint8_t m_bNew : 1 = 0;
    uint8_t m_bDeleted : 1 = 0;

    // REVID and REVID2: 0 until the row's table sends them.
    int64_t REVID() const { return RevisionsView().REVID; }
    int64_t REVID2() const { return RevisionsView().REVID2; }
    // For writing: made when missing.
    RevisionIds& Revisions()
    {
        if (!m_revisions)
            m_revisions = rowrevisions::Make();
        return rowrevisions::At(m_revisions);
    }
    const RevisionIds& RevisionsView() const
    {
        static const RevisionIds none;
        return m_revisions ? rowrevisions::At(m_revisions) : none;
    }
};

// Every row of every table carries the header: ten million rows of all
// trades are 80 MB more for each eight bytes it grows. A row class's members
// start where the header's own end, so three bytes still fit in its size.
namespace item_detail {
struct ThreeBytes : CItem {
    uint8_t bytes[3];
};
} // namespace item_detail
static_assert(sizeof(void*) != 8 || sizeof(CItem) == 40, "the row header grew");
static_assert(sizeof(void*) != 8 || sizeof(item_detail::ThreeBytes) == 40,
              "a row class's first bytes no longer fill the header's tail");

// dynamic_cast<T*>(row), with the answer for the row's class remembered by
// the thread: the rows a replica reads are of one class, and a cast a class
// fails walks that class's whole hierarchy every time (a block of ten
// thousand rows asks several such questions of every row). A class whose T
// part does not start where the row starts is cast every time.
template <class T>
T* RowCast(CItem* row)
{
    if (!row)
        return nullptr;
    // A few classes: one question meets rows of the replica being read and
    // rows it links to (an order and its security) in turn.
    struct Seen {
        const std::type_info* type[4] = {};
        bool is[4] = {};
        unsigned next = 0;
    };
    thread_local Seen seen;
    const std::type_info* type = &typeid(*row);
    for (unsigned i = 0; i < 4; ++i)
        if (seen.type[i] == type)
            return seen.is[i] ? static_cast<T*>(row) : nullptr;
    T* cast = dynamic_cast<T*>(row);
    if (!cast || static_cast<void*>(cast) == static_cast<void*>(row)) {
        const unsigned i = seen.next++ % 4;
        seen.type[i] = type;
        seen.is[i] = cast != nullptr;
    }
    return cast;
}
template <class T>
const T* RowCast(const CItem* row)
{
    return RowCast<T>(const_cast<CItem*>(row));
}

// Per-field change map of a row class that tracks field changes: FieldCode to
// the list's field sequence at the field's last change. A copy of a row never
// carries it: copying constructs an empty map and assigning leaves the target's.
class ChangeMap {
public:
    ChangeMap() = default;
    ChangeMap(const ChangeMap&) {}
    ChangeMap& operator=(const ChangeMap&) { return *this; }
    // A row class may keep a variant (entries it starts with, say).
    virtual ~ChangeMap() = default;

    virtual void Set(int fieldCode, int64_t fieldSeq) { m_map.insert(fieldCode, fieldSeq); }
    // 0 when the field has no recorded change.
    virtual int64_t Get(int fieldCode) const { return m_map.value(fieldCode, 0); }
    virtual bool Contains(int fieldCode) const { return m_map.contains(fieldCode); }
    virtual qsizetype Count() const { return m_map.size(); }
    virtual bool IsEmpty() const { return m_map.isEmpty(); }
    virtual void Clear() { m_map.clear(); }
    const QHash<int, int64_t>& Entries() const { return m_map; }

private:
    QHash<int, int64_t> m_map;
};

// The list of rows with its lock and change counters. It does not own the rows:
// the replica built on it does.
class CObListEx : public CObject {
public:
    VL_DECLARE_RUNTIME_CLASS(CObListEx)

    CObListEx() = default;
    ~CObListEx() override = default;
    CObListEx(const CObListEx&) = delete;
    CObListEx& operator=(const CObListEx&) = delete;

    qsizetype GetCount() const { return qsizetype(m_rows.size()); }
    bool IsEmpty() const { return m_rows.empty(); }
    // Null for a position outside the list.
    CItem* GetAt(qsizetype position) const
    {
        return position >= 0 && position < GetCount() ? m_rows[size_t(position)] : nullptr;
    }
    CItem* GetHead() const { return m_rows.empty() ? nullptr : m_rows.front(); }
    CItem* GetTail() const { return m_rows.empty() ? nullptr : m_rows.back(); }
    void AddTail(CItem* row)
    {
        if (m_nAppended >= m_nLastStamp)
            Restamp();
        row->m_pos = int32_t(++m_nAppended);
        m_rows.push_back(row);
    }
    void AddHead(CItem* row)
    {
        if (m_nPrepended >= m_nLastStamp)
            Restamp();
        row->m_pos = int32_t(-++m_nPrepended);
        m_rows.insert(m_rows.begin(), row);
    }
    // The largest stamp a row takes (a row holds four bytes of it). Once a
    // new row would pass it the rows are stamped again from 1 and the clear
    // count rises, as if the list had been emptied and filled again: a
    // reader's stamp from before names no row. Tests lower it.
    void SetLastStamp(ListPosition last) { m_nLastStamp = std::clamp<ListPosition>(last, 1, INT32_MAX); }
    // The position of the first row stamped after `stamp` (GetCount() when
    // none is): where a reader that last read the row of that stamp goes on.
    qsizetype FindAfter(ListPosition stamp) const
    {
        if (m_rows.empty() || m_rows.back()->m_pos <= stamp)
            return GetCount();
        const auto first = std::upper_bound(m_rows.begin(), m_rows.end(), stamp,
                                            [](ListPosition s, const CItem* row) { return s < row->m_pos; });
        return qsizetype(first - m_rows.begin());
    }
    CItem* RemoveTail()
    {
        CItem* row = m_rows.back();
        m_rows.pop_back();
        return row;
    }
    // Unlinks the node at the position; the caller checked it. Either end
    // is O(1): capped tables drop their oldest rows from the head.
    void RemoveAt(qsizetype position) { m_rows.erase(m_rows.begin() + position); }
    // Kept for callers that know the count to come; the list grows in
    // fixed-size pieces and never copies what it holds.
    void Reserve(qsizetype) {}

    auto begin() const { return m_rows.begin(); }
    auto end() const { return m_rows.end(); }

    // Re-entrant: the session's walkers may call back into code that locks again.
    mutable QRecursiveMutex m_cs;
    int64_t m_nRowSeq = 0;
    int64_t m_nFieldSeq = 0;
    // Raised each time the replica is emptied: a reader's stamps from before
    // name rows that are gone.
    int64_t m_nClearCount = 0;
    // Kept for the table model.
    int64_t m_nModelValues[5] = {0, 0, 0, 0, 0};

private:
    void Restamp()
    {
        m_nAppended = 0;
        m_nPrepended = 0;
        for (CItem* row : m_rows)
            row->m_pos = int32_t(++m_nAppended);
        ++m_nClearCount;
    }

    // From the node pool: the ten million rows of a trading day need 20,000
    // pages of pointers, made ahead by its thread.
    std::deque<CItem*, rowmemory::NodeAllocator<CItem*>> m_rows;
    ListPosition m_nAppended = 0;
    ListPosition m_nPrepended = 0;
    ListPosition m_nLastStamp = INT32_MAX;
};
