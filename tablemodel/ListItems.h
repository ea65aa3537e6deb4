#pragma once
// The visible rows of a replica bound to a list view ("list items"): item i
// shows RowAt(i).
//
// The items live in a counted B+tree: leaves of up to 16 rows under inner
// nodes that know how many items each child holds. Finding item i, finding
// the item of a row, inserting and removing anywhere are O(log n), so a table
// of ten million rows takes a block of new rows at their sorted places without
// moving the rest. A row finds its item through the row header's auxiliary
// value, which names its leaf (four bytes of every row's header, where the
// list too would take eight): the leaf is searched for the row, so a stale
// value (a leaf of another list, or of one emptied since) finds nothing. A sorted list may keep each item's sort key
// beside it, so that sorted places are found without reading rows.
//
// The view is told through an IListSink. Inside a batch (a block parsed with
// painting off) appends and trims at the top are gathered and reported once
// at Flush: one removal at the top and one insertion at the end per block.
#include "tablemodel/ListSink.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class CItem;

class CListItems {
public:
    // A sort key an item may keep: the sort's order of its row as one number
    // (smaller first; equal for rows a stable sort keeps in their order).
    struct ItemKey {
        int64_t v = 0;
        bool operator<(const ItemKey& other) const { return v < other.v; }
    };

    CListItems();
    ~CListItems();
    CListItems(const CListItems&) = delete;
    CListItems& operator=(const CListItems&) = delete;

    // The view told of changes; null tells nobody. Setting one forgets the
    // items (the new view starts empty).
    void SetSink(IListSink* sink);
    IListSink* Sink() const { return m_sink; }

    int Count() const { return int(m_count); }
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
    // The row of the item changed: the view asks for its cells again. Unless
    // `tracked` (the next sort is told of the row and places it again), the
    // items from it on no longer count as sorted.
    void Changed(int index, bool tracked = false);
    // Repaint requests.
    void Invalidate(int index);
    void InvalidateAll();

    // Orders the items by `less` (a strict weak order of rows); stable.
    template <class Less>
    void Sort(Less less)
    {
        Flush();
        std::vector<CItem*> rows = Rows();
        std::stable_sort(rows.begin(), rows.end(), less);
        Build(rows, nullptr);
        m_sortedPrefix = Count();
        if (m_sink && Count() > 0)
            m_sink->ItemsReordered();
    }
    // Item i shows the row item order[i] showed: one pass rebuilds the
    // list, one notice tells the view. `order` must be a permutation of
    // 0..Count()-1 (anything else is ignored). With keys kept, keys[i] is the
    // key of the row item i showed before.
    void Reorder(const std::vector<int>& order, const std::vector<ItemKey>* keys = nullptr);
    // Items from SortedPrefix() on, taken in the order `tail` gives (item
    // indexes, each of them once), go before prefix item `before[i]`
    // (non-decreasing; SortedPrefix() for the end). One notice tells the
    // view. Anything inconsistent is ignored.
    void MergeSortedTail(const std::vector<int>& tail, const std::vector<int>& before);
    // Items 0..SortedPrefix()-1 are still in the order the last sort gave
    // them: since then items were only appended or removed.
    int SortedPrefix() const { return std::min(m_sortedPrefix, Count()); }

    // --- Sorted lists that keep their keys ---------------------------------
    // Items keep sort keys from now on (set by Reorder and Resort); off
    // forgets them. Either way the items are rebuilt with keys of 0.
    void KeepKeys(bool on);
    bool KeepsKeys() const { return m_keepKeys; }
    // Sorts the kept-key items again after some rows changed and items were
    // added since the last sort, as a stable sort of the items now would:
    // the items of `changed` (rows whose values changed; their keys now in
    // `changedKeys`; rows without an item are left out) move among the sorted
    // ones, then the items from SortedPrefix() on, taken in the order `tail`
    // gives (0 is item SortedPrefix(); `tailKeys[i]` the key of tail item i),
    // go to their places. One notice tells the view.
    void Resort(const std::vector<CItem*>& changed, const std::vector<ItemKey>& changedKeys,
                const std::vector<int>& tail, const std::vector<ItemKey>& tailKeys);

    // Gathering of appends and top trims while painting is off.
    void BeginBatch() { m_batching = true; }
    // Reports what was gathered; the batch goes on.
    void Flush();
    // Flush and stop gathering.
    void EndBatch();
    bool InBatch() const { return m_batching; }

private:
    // Small nodes: an insertion into a list of millions waits for every
    // line of its leaf and of the nodes above it that it reads. A leaf of
    // sixteen rows and their keys is five lines, all of which an insertion
    // reads or moves; one of 32 is nine, of which it needs about seven.
    static constexpr int kLeaf = 16;   // rows a leaf holds
    static constexpr int kFan = 32;    // children an inner node holds
    struct Inner;
    struct Node {
        Inner* parent = nullptr;
        int slot = 0;  // its place among its parent's children
    };
    // What a search reads first (the count and where the keys are) shares
    // the node's first cache line: a descent through a list of millions
    // meets most nodes outside the cache.
    struct Leaf : Node {
        int count = 0;
        uint32_t id = 0;
        ItemKey* keys = nullptr;  // when keys are kept: in the leaf's own block, after it
        Leaf* prev = nullptr;
        Leaf* next = nullptr;
        CItem* rows[kLeaf];
    };
    // The first keys start in the node's first cache line and are part of
    // the node: a search through a list of millions waits for each block it
    // meets, and a node's keys in a block of their own would double that.
    struct Inner : Node {
        int count = 0;  // children
        bool overLeaves = false;
        ItemKey first[kFan];  // the first key under each child, when keys are kept
        Node* child[kFan];
        int64_t size[kFan];  // items under each child
    };

    // The tree, without telling the view.
    std::vector<CItem*> Rows() const;
    void Build(const std::vector<CItem*>& rows, const ItemKey* keys);
    void Clear();
    // The bytes of a leaf's block, with room for its keys or without.
    static size_t LeafBytes(bool keys);
    Leaf* NewLeaf();
    static Inner* NewInner();
    static void DeleteInner(Inner* inner);
    void FreeLeaf(Leaf* leaf);
    static void DeleteLeaf(Leaf* leaf);
    void FreeTree(Node* node, int height);
    void Tag(CItem* row, const Leaf* leaf) const;
    Leaf* LeafOf(int64_t index, int& offset) const;
    int64_t StartOf(const Leaf* leaf) const;
    const ItemKey& FirstKey(const Node* node, int height) const;
    void AddToSizes(Node* node, int64_t delta);
    void FirstKeyChanged(Leaf* leaf);
    void InsertRaw(int64_t index, CItem* row, const ItemKey* key);
    void InsertIntoLeaf(Leaf* leaf, int offset, CItem* row, const ItemKey* key);
    void InsertChild(Inner* parent, int slot, Node* child, int64_t size);
    void SplitLeaf(Leaf* leaf, int keep);
    // Room in a full leaf for an item at `offset`: the leaf (split, or a new
    // one after it) the item goes into, and its offset there.
    Leaf* RoomFor(Leaf* leaf, int& offset);
    // The parent a node's new sibling goes into: a new root above the node
    // (holding `size` items) when it is the root, split first when full.
    Inner* ParentWithRoom(Node* node, int64_t size);
    void SplitInner(Inner* inner);
    CItem* RemoveRaw(int64_t index);
    void RemoveRange(int64_t from, int64_t count);
    void RemoveNode(Node* node);
    // The leaf and offset of the first item whose key goes after `key`
    // (upper) or does not go before it (lower), and that item's index.
    Leaf* Bound(const ItemKey& key, bool upper, int& offset, int64_t* index) const;
    int64_t UpperBound(const ItemKey& key) const;
    // Inserts the row where UpperBound would find, in one descent.
    void InsertByKey(CItem* row, const ItemKey& key);
    int64_t LowerBound(const ItemKey& key) const;
    // Inserts rows[i] with keys[i] as InsertByKey would, one after the other.
    void InsertByKeys(CItem* const* rows, const ItemKey* keys, size_t n);
    void Touched() { m_cacheLeaf = nullptr; }

    void MarkRemoved(int index);
    // Items the view still shows out of those it was told of.
    int KnownPresent() const { return m_sinkCount - m_pendingTrim; }

    Node* m_root = nullptr;
    int m_height = 0;  // 0: the root is a leaf
    int64_t m_count = 0;
    Leaf* m_first = nullptr;
    Leaf* m_last = nullptr;
    std::vector<Leaf*> m_leaves;  // by id
    std::vector<uint32_t> m_freeIds;
    bool m_keepKeys = false;
    // The leaf RowAt found last and its first item's index.
    mutable const Leaf* m_cacheLeaf = nullptr;
    mutable int64_t m_cacheStart = 0;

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
