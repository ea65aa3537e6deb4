#pragma once
// The visible rows of a replica bound to a list view ("list items"): item i
// shows RowAt(i). Finding the item of a row is O(1): every row maps to the
// absolute position it was appended at, checked against the item array before
// use, and rebuilt lazily after a sort or a delete in the middle. Trimming the
// oldest items of a capped table only moves the head of the array.
//
// The view is told through an IListSink. Inside a batch (a block parsed with
// painting off) appends and trims at the top are gathered and reported once
// at Flush: one removal at the top and one insertion at the end per block.
#include "tablemodel/ListSink.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <vector>

class CItem;

class CListItems {
public:
    CListItems() = default;
    CListItems(const CListItems&) = delete;
    CListItems& operator=(const CListItems&) = delete;

    // The view told of changes; null tells nobody. Setting one forgets the
    // items (the new view starts empty).
    void SetSink(IListSink* sink);
    IListSink* Sink() const { return m_sink; }

    int Count() const { return int(m_items.size() - m_head); }
    // Null outside 0..Count()-1.
    CItem* RowAt(int index) const;
    // The item of the row, or -1.
    int IndexOf(const CItem* row) const;

    // Appends an item for the row; its index.
    int Append(CItem* row);
    // Inserts an item for the row before item `index` (clamped to 0..Count();
    // Count() appends); its index. Inside a batch what was gathered is
    // reported first, so that the view sees the insertion where it happens.
    int Insert(int index, CItem* row);
    // Removes one item.
    void RemoveAt(int index);
    // Removes the first `count` items (the oldest of a capped table).
    void RemoveFront(int count);
    // Removes items from the end until at most `count` remain.
    void Truncate(int count);
    void RemoveAll();
    // Item `index` shows `row` from now on (its cells are asked again).
    void SetRowAt(int index, CItem* row);
    // The row of the item changed: the view asks for its cells again.
    void Changed(int index);
    // Repaint requests.
    void Invalidate(int index);
    void InvalidateAll();

    // Orders the items by `less` (a strict weak order of rows); stable.
    template <class Less>
    void Sort(Less less)
    {
        Flush();
        std::stable_sort(m_items.begin() + qsizetype(m_head), m_items.end(), less);
        MarkDirty(m_head);
        m_sortedPrefix = Count();
        if (m_sink && Count() > 0)
            m_sink->ItemsReordered();
    }
    // Item i shows the row item order[i] showed: one pass rebuilds the
    // row-to-item index, one notice tells the view. `order` must be a
    // permutation of 0..Count()-1 (anything else is ignored).
    void Reorder(const std::vector<int>& order);
    // Items from SortedPrefix() on, taken in the order `tail` gives (item
    // indexes, each of them once), go before prefix item `before[i]`
    // (non-decreasing; SortedPrefix() for the end). One pass moves the items;
    // the row index is mended on demand from the first moved item on; one
    // notice tells the view. Anything inconsistent is ignored.
    void MergeSortedTail(const std::vector<int>& tail, const std::vector<int>& before);
    // Items 0..SortedPrefix()-1 are still in the order the last sort gave
    // them: since then items were only appended or removed.
    int SortedPrefix() const { return std::min(m_sortedPrefix, Count()); }

    // Gathering of appends and top trims while painting is off.
    void BeginBatch() { m_batching = true; }
    // Reports what was gathered; the batch goes on.
    void Flush();
    // Flush and stop gathering.
    void EndBatch();
    bool InBatch() const { return m_batching; }

private:
    void Rebuild() const;
    void MarkDirty(size_t physical) { m_dirtyFrom = std::min(m_dirtyFrom, physical); }
    void Compact();
    // Items the view still shows out of those it was told of.
    int KnownPresent() const { return m_sinkCount - m_pendingTrim; }

    std::vector<CItem*> m_items;
    size_t m_head = 0;        // physical index of item 0
    int64_t m_base = 0;       // absolute position of m_items[0]
    mutable QHash<const CItem*, int64_t> m_pos;
    mutable size_t m_dirtyFrom = SIZE_MAX;  // physical index from which m_pos may be wrong
    mutable int m_nScans = 0;              // rows sought without the index since it was right

    IListSink* m_sink = nullptr;
    bool m_batching = false;
    int m_sinkCount = 0;      // items the view was told of
    int m_pendingTrim = 0;    // of those, removed from the top, not yet told
    int m_pendingAppend = 0;  // appended at the end, not yet told
    int m_sortedPrefix = 0;
    std::vector<CItem*> m_changed;
    std::vector<CItem*> m_invalidated;
    bool m_invalidateAll = false;
};
