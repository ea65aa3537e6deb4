#include "tablemodel/ListItems.h"

#include "tables/Item.h"
#include "tables/RowMemory.h"

#include <cstring>
#include <new>

CListItems::CListItems() = default;

CListItems::~CListItems()
{
    // The rows may be gone already: the tree is freed without reading them.
    Clear();
}

namespace {
// Where a leaf's keys start in the leaf's block.
template <class Leaf, class Key>
constexpr size_t KeysOffset()
{
    return (sizeof(Leaf) + alignof(Key) - 1) / alignof(Key) * alignof(Key);
}


// A binary search over a node's keys waits for each line it reads in turn;
// asked for all at once, the lines of a node come in about the time of one.
// In a list of millions the lower nodes are rarely in the cache.
void Fetch(const void* from, size_t bytes)
{
    const char* p = static_cast<const char*>(from);
    for (const char* const end = p + bytes; p < end; p += 64)
        __builtin_prefetch(p);
}

// The same for a size known here: the lines are asked for one after the
// other, without a loop around each.
template <size_t Bytes>
[[gnu::always_inline]] inline void Fetch(const void* from)
{
    const char* p = static_cast<const char*>(from);
#pragma GCC unroll 16
    for (size_t at = 0; at < Bytes; at += 64)
        __builtin_prefetch(p + at);
}

// The number of keys from `keys` on, of `count`, for which `before` holds
// (it holds for a first run of them and for none after): the place the
// search is for. The steps do not branch on the keys: a processor cannot
// guess where a key goes, and a wrong guess at each of a search's five
// steps costs more than the step.
template <class Before>
[[gnu::always_inline]] inline int PlaceOf(const CListItems::ItemKey* keys, int count, const Before& before)
{
    if (count <= 0)
        return 0;
    const CListItems::ItemKey* base = keys;
    int n = count;
    while (n > 1) {
        const int half = n / 2;
        base += before(base[half]) ? half : 0;
        n -= half;
    }
    return int(base - keys) + (before(*base) ? 1 : 0);
}

// The place after every key that does not go after `key`: where a new item
// of that key goes, after its equals.
[[gnu::always_inline]] inline int PlaceAfter(const CListItems::ItemKey* keys, int count,
                                             const CListItems::ItemKey& key)
{
    return PlaceOf(keys, count, [&key](const CListItems::ItemKey& k) { return !(key < k); });
}
} // namespace

// --- The tree ---------------------------------------------------------------------------------

CListItems::Leaf* CListItems::NewLeaf()
{
    // A leaf and its keys are one block: a search reads both, and in a list
    // of millions each block it meets is a page the processor must look up.
    constexpr size_t kKeysAt = KeysOffset<Leaf, ItemKey>();
    static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= alignof(ItemKey));
    // Nodes come from a pool of their own (see rowmemory::AllocateNode): a
    // list of millions grows by a leaf every few rows, and the pool's pages
    // are made before a leaf needs them, where fresh heap pages would fault
    // in the middle of a block; huge ones spare a sorted insertion most of
    // its page look-ups.
    char* block = static_cast<char*>(rowmemory::AllocateNode(LeafBytes(m_keepKeys)));
    auto* leaf = new (block) Leaf;
    if (m_keepKeys)
        leaf->keys = new (block + kKeysAt) ItemKey[kLeaf]();
    if (!m_freeIds.empty()) {
        leaf->id = m_freeIds.back();
        m_freeIds.pop_back();
        m_leaves[leaf->id] = leaf;
    } else {
        // A row names its leaf by id + 1 in 31 bits (see Tag).
        if (m_leaves.size() >= size_t(INT32_MAX) - 1) {
            DeleteLeaf(leaf);
            throw std::bad_alloc();
        }
        leaf->id = uint32_t(m_leaves.size());
        m_leaves.push_back(leaf);
    }
    return leaf;
}

size_t CListItems::LeafBytes(bool keys)
{
    return KeysOffset<Leaf, ItemKey>() + (keys ? sizeof(ItemKey) * kLeaf : 0);
}

CListItems::Inner* CListItems::NewInner()
{
    return new (rowmemory::AllocateNode(sizeof(Inner))) Inner;
}

void CListItems::DeleteInner(Inner* inner)
{
    inner->~Inner();
    rowmemory::ReleaseNode(inner, sizeof(Inner));
}

void CListItems::FreeLeaf(Leaf* leaf)
{
    m_leaves[leaf->id] = nullptr;
    m_freeIds.push_back(leaf->id);
    DeleteLeaf(leaf);
}

void CListItems::DeleteLeaf(Leaf* leaf)
{
    // The keys are plain numbers: nothing of theirs to end.
    const bool keys = leaf->keys != nullptr;
    leaf->~Leaf();
    rowmemory::ReleaseNode(leaf, LeafBytes(keys));
}

void CListItems::FreeTree(Node* node, int height)
{
    if (!node)
        return;
    if (height == 0) {
        DeleteLeaf(static_cast<Leaf*>(node));
        return;
    }
    auto* inner = static_cast<Inner*>(node);
    for (int i = 0; i < inner->count; ++i)
        FreeTree(inner->child[i], height - 1);
    DeleteInner(inner);
}

void CListItems::Clear()
{
    FreeTree(m_root, m_height);
    m_root = nullptr;
    m_height = 0;
    m_count = 0;
    m_first = m_last = nullptr;
    m_leaves.clear();
    m_freeIds.clear();
    Touched();
}

void CListItems::Tag(CItem* row, const Leaf* leaf) const
{
    row->m_nAux = int32_t(leaf->id + 1);
}

std::vector<CItem*> CListItems::Rows() const
{
    std::vector<CItem*> rows;
    rows.reserve(size_t(m_count));
    for (const Leaf* leaf = m_first; leaf; leaf = leaf->next)
        rows.insert(rows.end(), leaf->rows, leaf->rows + leaf->count);
    return rows;
}

void CListItems::Build(const std::vector<CItem*>& rows, const ItemKey* keys)
{
    Clear();
    if (rows.empty())
        return;
    // Full leaves, then full inner levels above them.
    std::vector<Node*> level;
    std::vector<int64_t> sizes;
    Leaf* prev = nullptr;
    for (size_t i = 0; i < rows.size(); i += kLeaf) {
        Leaf* leaf = NewLeaf();
        leaf->count = int(std::min<size_t>(kLeaf, rows.size() - i));
        for (int k = 0; k < leaf->count; ++k) {
            leaf->rows[k] = rows[i + size_t(k)];
            Tag(leaf->rows[k], leaf);
        }
        if (m_keepKeys && keys)
            std::memcpy(leaf->keys, keys + i, sizeof(ItemKey) * size_t(leaf->count));
        leaf->prev = prev;
        if (prev)
            prev->next = leaf;
        else
            m_first = leaf;
        prev = leaf;
        level.push_back(leaf);
        sizes.push_back(leaf->count);
    }
    m_last = prev;
    int height = 0;
    while (level.size() > 1) {
        std::vector<Node*> up;
        std::vector<int64_t> upSizes;
        for (size_t i = 0; i < level.size(); i += kFan) {
            auto* inner = NewInner();
            inner->overLeaves = height == 0;
            inner->count = int(std::min<size_t>(kFan, level.size() - i));
            int64_t total = 0;
            for (int k = 0; k < inner->count; ++k) {
                Node* child = level[i + size_t(k)];
                inner->child[k] = child;
                inner->size[k] = sizes[i + size_t(k)];
                child->parent = inner;
                child->slot = k;
                total += inner->size[k];
                if (m_keepKeys)
                    inner->first[k] = FirstKey(child, height);
            }
            up.push_back(inner);
            upSizes.push_back(total);
        }
        level.swap(up);
        sizes.swap(upSizes);
        ++height;
    }
    m_root = level.front();
    m_height = height;
    m_count = int64_t(rows.size());
}

const CListItems::ItemKey& CListItems::FirstKey(const Node* node, int height) const
{
    return height == 0 ? static_cast<const Leaf*>(node)->keys[0] : static_cast<const Inner*>(node)->first[0];
}

CListItems::Leaf* CListItems::LeafOf(int64_t index, int& offset) const
{
    Node* node = m_root;
    for (int h = m_height; h > 0; --h) {
        const auto* inner = static_cast<const Inner*>(node);
        int k = 0;
        while (k < inner->count - 1 && index >= inner->size[k]) {
            index -= inner->size[k];
            ++k;
        }
        node = inner->child[k];
    }
    offset = int(index);
    return static_cast<Leaf*>(node);
}

int64_t CListItems::StartOf(const Leaf* leaf) const
{
    int64_t start = 0;
    for (const Node* node = leaf; node->parent; node = node->parent)
        for (int k = 0; k < node->slot; ++k)
            start += node->parent->size[k];
    return start;
}

void CListItems::AddToSizes(Node* node, int64_t delta)
{
    for (Node* n = node; n->parent; n = n->parent)
        n->parent->size[n->slot] += delta;
}

void CListItems::FirstKeyChanged(Leaf* leaf)
{
    if (!m_keepKeys || leaf->count == 0)
        return;
    const ItemKey* key = &leaf->keys[0];
    for (Node* n = leaf; n->parent; n = n->parent) {
        n->parent->first[n->slot] = *key;
        if (n->slot != 0)
            break;
    }
}

void CListItems::InsertChild(Inner* parent, int slot, Node* child, int64_t size)
{
    for (int k = parent->count; k > slot; --k) {
        parent->child[k] = parent->child[k - 1];
        parent->size[k] = parent->size[k - 1];
        if (m_keepKeys)
            parent->first[k] = parent->first[k - 1];
        parent->child[k]->slot = k;
    }
    parent->child[slot] = child;
    parent->size[slot] = size;
    child->parent = parent;
    child->slot = slot;
    ++parent->count;
}

namespace {
// The items under a node whose parent does not count them yet.
int64_t SizeOfNode(const void* node, bool leaf, int leafCount, const int64_t* sizes, int children)
{
    if (leaf)
        return leafCount;
    int64_t total = 0;
    for (int k = 0; k < children; ++k)
        total += sizes[k];
    (void)node;
    return total;
}
} // namespace

CListItems::Inner* CListItems::ParentWithRoom(Node* node, int64_t size)
{
    if (!node->parent) {
        // The root gets a new root above it, counting its `size` items.
        auto* root = NewInner();
        root->overLeaves = m_height == 0;
        root->count = 1;
        root->child[0] = node;
        root->size[0] = size;
        node->parent = root;
        node->slot = 0;
        if (m_keepKeys)
            root->first[0] = FirstKey(node, m_height);
        m_root = root;
        ++m_height;
    }
    if (node->parent->count == kFan)
        SplitInner(node->parent);
    return node->parent;
}

void CListItems::SplitInner(Inner* inner)
{
    auto* high = NewInner();
    high->overLeaves = inner->overLeaves;
    const int keep = inner->count / 2;
    int64_t moved = 0;
    for (int k = keep; k < inner->count; ++k) {
        const int j = k - keep;
        high->child[j] = inner->child[k];
        high->size[j] = inner->size[k];
        if (m_keepKeys)
            high->first[j] = inner->first[k];
        high->child[j]->parent = high;
        high->child[j]->slot = j;
        moved += inner->size[k];
    }
    high->count = inner->count - keep;
    inner->count = keep;
    Inner* parent = ParentWithRoom(inner, SizeOfNode(inner, false, 0, inner->size, inner->count) + moved);
    parent->size[inner->slot] -= moved;
    InsertChild(parent, inner->slot + 1, high, moved);
    if (m_keepKeys)
        parent->first[high->slot] = high->first[0];
}

CListItems::Leaf* CListItems::RoomFor(Leaf* leaf, int& offset)
{
    // Split where the row goes when that keeps more than half: the items
    // before it rarely see another row there (rows of a price sorted list
    // arrive at the end of their price's run), so they stay a full leaf,
    // and fewer items move. The split leaf keeps at least half. A place
    // after the leaf's last item moves nothing: an empty leaf after it
    // takes the row, so that rows arriving at one place (the end of the
    // list, the end of a run of equal keys) fill leaf after leaf.
    SplitLeaf(leaf, std::max(leaf->count / 2, offset));
    if (offset > leaf->count || leaf->count == kLeaf) {
        offset -= leaf->count;
        return leaf->next;
    }
    return leaf;
}

void CListItems::SplitLeaf(Leaf* leaf, int keep)
{
    const int moved = leaf->count - keep;
    // The moved rows are named anew in their headers, which in a list of
    // millions are rarely in the cache: asked for together, first.
    for (int k = keep; k < leaf->count; ++k)
        __builtin_prefetch(&leaf->rows[k]->m_nAux, 1);
    Leaf* high = NewLeaf();
    for (int k = 0; k < moved; ++k) {
        high->rows[k] = leaf->rows[keep + k];
        Tag(high->rows[k], high);
    }
    if (m_keepKeys)
        std::memcpy(high->keys, leaf->keys + keep, sizeof(ItemKey) * size_t(moved));
    high->count = moved;
    leaf->count = keep;
    high->prev = leaf;
    high->next = leaf->next;
    if (leaf->next)
        leaf->next->prev = high;
    else
        m_last = high;
    leaf->next = high;
    Inner* parent = ParentWithRoom(leaf, keep + moved);
    parent->size[leaf->slot] -= moved;
    InsertChild(parent, leaf->slot + 1, high, moved);
    if (m_keepKeys)
        parent->first[high->slot] = high->keys[0];
}

void CListItems::InsertIntoLeaf(Leaf* leaf, int offset, CItem* row, const ItemKey* key)
{
    std::memmove(leaf->rows + offset + 1, leaf->rows + offset, sizeof(CItem*) * size_t(leaf->count - offset));
    leaf->rows[offset] = row;
    if (m_keepKeys) {
        std::memmove(leaf->keys + offset + 1, leaf->keys + offset,
                     sizeof(ItemKey) * size_t(leaf->count - offset));
        leaf->keys[offset] = key ? *key : ItemKey();
    }
    ++leaf->count;
    Tag(row, leaf);
    AddToSizes(leaf, 1);
    ++m_count;
    if (offset == 0)
        FirstKeyChanged(leaf);
}

void CListItems::InsertRaw(int64_t index, CItem* row, const ItemKey* key)
{
    Touched();
    if (index == m_count && m_last && m_last->count < kLeaf) {
        // Appending with room in the last leaf: no search.
        InsertIntoLeaf(m_last, m_last->count, row, key);
        return;
    }
    if (!m_root) {
        Leaf* leaf = NewLeaf();
        m_root = leaf;
        m_height = 0;
        m_first = m_last = leaf;
    }
    int offset = 0;
    Leaf* leaf = LeafOf(index, offset);
    if (leaf->count == kLeaf)
        leaf = RoomFor(leaf, offset);
    InsertIntoLeaf(leaf, offset, row, key);
}

void CListItems::RemoveNode(Node* node)
{
    Inner* parent = node->parent;
    if (!parent) {
        // The root goes: the list is empty.
        FreeTree(node, m_height);
        if (m_height == 0) {
            // The root leaf was freed without its id given back.
            m_leaves.clear();
            m_freeIds.clear();
        }
        m_root = nullptr;
        m_height = 0;
        m_first = m_last = nullptr;
        return;
    }
    const int slot = node->slot;
    for (int k = slot; k + 1 < parent->count; ++k) {
        parent->child[k] = parent->child[k + 1];
        parent->size[k] = parent->size[k + 1];
        if (m_keepKeys)
            parent->first[k] = parent->first[k + 1];
        parent->child[k]->slot = k;
    }
    --parent->count;
    if (parent->overLeaves) {
        auto* leaf = static_cast<Leaf*>(node);
        if (leaf->prev)
            leaf->prev->next = leaf->next;
        else
            m_first = leaf->next;
        if (leaf->next)
            leaf->next->prev = leaf->prev;
        else
            m_last = leaf->prev;
        FreeLeaf(leaf);
    } else {
        DeleteInner(static_cast<Inner*>(node));
    }
    if (parent->count == 0) {
        RemoveNode(parent);
        return;
    }
    if (slot == 0 && m_keepKeys) {
        // The parent's first key is its new first child's.
        const ItemKey first = parent->first[0];
        for (Node* n = parent; n->parent; n = n->parent) {
            n->parent->first[n->slot] = first;
            if (n->slot != 0)
                break;
        }
    }
    // A root with one child hands the tree down to it.
    while (m_height > 0 && static_cast<Inner*>(m_root)->count == 1) {
        auto* root = static_cast<Inner*>(m_root);
        m_root = root->child[0];
        m_root->parent = nullptr;
        m_root->slot = 0;
        DeleteInner(root);
        --m_height;
    }
}

CItem* CListItems::RemoveRaw(int64_t index)
{
    Touched();
    int offset = 0;
    Leaf* leaf = LeafOf(index, offset);
    CItem* row = leaf->rows[offset];
    row->m_nAux = 0;
    std::memmove(leaf->rows + offset, leaf->rows + offset + 1, sizeof(CItem*) * size_t(leaf->count - offset - 1));
    if (m_keepKeys)
        std::memmove(leaf->keys + offset, leaf->keys + offset + 1,
                     sizeof(ItemKey) * size_t(leaf->count - offset - 1));
    --leaf->count;
    AddToSizes(leaf, -1);
    --m_count;
    if (leaf->count == 0) {
        RemoveNode(leaf);
        return row;
    }
    if (offset == 0)
        FirstKeyChanged(leaf);
    // A thin leaf takes in its next neighbour under the same parent, so that
    // removals do not leave a tree of near-empty leaves.
    Leaf* next = leaf->next;
    if (leaf->count < kLeaf / 4 && next && next->parent == leaf->parent
        && leaf->count + next->count <= kLeaf * 3 / 4) {
        const int n = next->count;
        for (int k = 0; k < n; ++k) {
            leaf->rows[leaf->count + k] = next->rows[k];
            Tag(next->rows[k], leaf);
        }
        if (m_keepKeys)
            std::memcpy(leaf->keys + leaf->count, next->keys, sizeof(ItemKey) * size_t(n));
        leaf->count += n;
        next->count = 0;
        leaf->parent->size[leaf->slot] += n;
        next->parent->size[next->slot] -= n;
        RemoveNode(next);
    }
    return row;
}

void CListItems::RemoveRange(int64_t from, int64_t count)
{
    Touched();
    while (count > 0 && from < m_count) {
        int offset = 0;
        Leaf* leaf = LeafOf(from, offset);
        const int take = int(std::min<int64_t>(count, leaf->count - offset));
        for (int k = offset; k < offset + take; ++k)
            leaf->rows[k]->m_nAux = 0;
        std::memmove(leaf->rows + offset, leaf->rows + offset + take,
                     sizeof(CItem*) * size_t(leaf->count - offset - take));
        if (m_keepKeys)
            std::memmove(leaf->keys + offset, leaf->keys + offset + take,
                         sizeof(ItemKey) * size_t(leaf->count - offset - take));
        leaf->count -= take;
        AddToSizes(leaf, -take);
        m_count -= take;
        count -= take;
        if (leaf->count == 0)
            RemoveNode(leaf);
        else if (offset == 0)
            FirstKeyChanged(leaf);
    }
}

CListItems::Leaf* CListItems::Bound(const ItemKey& key, bool upper, int& offset, int64_t* index) const
{
    // Upper: the place after every item whose key does not go after `key`;
    // lower: after every item whose key goes before it.
    const auto before = [&](const ItemKey& k) { return upper ? !(key < k) : k < key; };
    int64_t at = 0;
    Node* node = m_root;
    for (int h = m_height; h > 0; --h) {
        const auto* inner = static_cast<const Inner*>(node);
        Fetch(inner->first, sizeof(ItemKey) * size_t(inner->count));
        // The last child whose first key is before the place.
        const int k = std::max(PlaceOf(inner->first, inner->count, before) - 1, 0);
        if (index)
            for (int j = 0; j < k; ++j)
                at += inner->size[j];
        node = inner->child[k];
    }
    auto* leaf = static_cast<Leaf*>(node);
    // The whole leaf, its keys after it, is asked for before its count is
    // read: the search and the insertion that follows read from all of it.
    Fetch(leaf, KeysOffset<Leaf, ItemKey>() + sizeof(ItemKey) * kLeaf);
    offset = PlaceOf(leaf->keys, leaf->count, before);
    if (index)
        *index = at + offset;
    return leaf;
}

int64_t CListItems::UpperBound(const ItemKey& key) const
{
    int64_t index = 0;
    int offset = 0;
    if (m_root)
        Bound(key, true, offset, &index);
    return index;
}

int64_t CListItems::LowerBound(const ItemKey& key) const
{
    int64_t index = 0;
    int offset = 0;
    if (m_root)
        Bound(key, false, offset, &index);
    return index;
}

void CListItems::InsertByKey(CItem* row, const ItemKey& key)
{
    // Where UpperBound finds, found and filled in one descent.
    if (!m_root) {
        InsertRaw(0, row, &key);
        return;
    }
    Touched();
    int offset = 0;
    Leaf* leaf = Bound(key, true, offset, nullptr);
    if (leaf->count == kLeaf)
        leaf = RoomFor(leaf, offset);
    InsertIntoLeaf(leaf, offset, row, &key);
}

void CListItems::InsertByKeys(CItem* const* rows, const ItemKey* keys, size_t n)
{
    // A few descents at a time, level by level: the nodes each of them needs
    // next are asked for together, so that their waits overlap instead of
    // adding up. An insertion may split a leaf another of the group found:
    // a split moves items only into a new leaf right after the one split, so
    // that row's place is then the leaf it found or one split off it. No
    // other leaf's first key falls meanwhile (only the first leaf's can).
    constexpr size_t kGroup = 16;
    constexpr size_t kLeafBytes = KeysOffset<Leaf, ItemKey>() + sizeof(ItemKey) * kLeaf;
    // An inner node's counts are not read on the way down.
    constexpr size_t kInnerBytes = sizeof(Inner) - sizeof(Inner::size);
    size_t i = 0;
    while (i < n) {
        if (m_height == 0) {
            InsertByKey(rows[i], keys[i]);
            ++i;
            continue;
        }
        Touched();
        const size_t group = std::min(kGroup, n - i);
        Node* at[kGroup];
        for (size_t j = 0; j < group; ++j)
            at[j] = m_root;
        for (int h = m_height; h > 0; --h) {
            for (size_t j = 0; j < group; ++j) {
                const auto* inner = static_cast<const Inner*>(at[j]);
                // The last child whose first key does not go after the key.
                const int k = std::max(PlaceAfter(inner->first, inner->count, keys[i + j]) - 1, 0);
                at[j] = inner->child[k];
                // Keys in order share their upper nodes: a node the one
                // before found is on its way already.
                if (j > 0 && at[j] == at[j - 1])
                    continue;
                // The insertion counts its item in the child's count: asked
                // for now, with the node's other lines, not when it is written.
                __builtin_prefetch(&inner->size[k], 1);
                if (h > 1)
                    Fetch<kInnerBytes>(at[j]);
                else
                    Fetch<kLeafBytes>(at[j]);
            }
        }
        // Only a leaf split off in this group can be the place of a later
        // key instead of the one its descent found.
        const Leaf* made[kGroup];
        size_t splits = 0;
        const auto madeHere = [&](const Leaf* leaf) { return std::find(made, made + splits, leaf) != made + splits; };
        for (size_t j = 0; j < group; ++j) {
            const ItemKey& key = keys[i + j];
            auto* leaf = static_cast<Leaf*>(at[j]);
            while (splits > 0 && leaf->next && madeHere(leaf->next) && !(key < leaf->next->keys[0]))
                leaf = leaf->next;
            int offset = PlaceAfter(leaf->keys, leaf->count, key);
            if (leaf->count == kLeaf) {
                Leaf* full = leaf;
                leaf = RoomFor(full, offset);
                made[splits++] = full->next;
            }
            InsertIntoLeaf(leaf, offset, rows[i + j], &key);
        }
        i += group;
    }
}

// --- Items --------------------------------------------------------------------------------------

void CListItems::SetSink(IListSink* sink)
{
    m_sink = nullptr;
    RemoveAll();
    m_sink = sink;
    m_batching = false;
    m_sinkCount = 0;
}

CItem* CListItems::RowAt(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    const Leaf* leaf = m_cacheLeaf;
    if (leaf && index >= m_cacheStart && index < m_cacheStart + leaf->count)
        return leaf->rows[index - m_cacheStart];
    if (leaf && index == m_cacheStart + leaf->count && leaf->next) {
        // The next item of a walk.
        m_cacheStart += leaf->count;
        m_cacheLeaf = leaf->next;
        return m_cacheLeaf->rows[0];
    }
    int offset = 0;
    leaf = LeafOf(index, offset);
    m_cacheLeaf = leaf;
    m_cacheStart = index - offset;
    return leaf->rows[offset];
}

int CListItems::IndexOf(const CItem* row) const
{
    if (!row)
        return -1;
    // The value names a leaf by its id: one of this list's, or of another
    // list, or of one emptied since. Only a leaf that holds the row answers.
    const uint32_t named = uint32_t(row->m_nAux);
    if (named == 0)
        return -1;
    const uint32_t id = named - 1;
    if (id >= m_leaves.size() || !m_leaves[id])
        return -1;
    const Leaf* leaf = m_leaves[id];
    const auto it = std::find(leaf->rows, leaf->rows + leaf->count, row);
    if (it == leaf->rows + leaf->count)
        return -1;
    return int(StartOf(leaf) + (it - leaf->rows));
}

int CListItems::Append(CItem* row)
{
    InsertRaw(m_count, row, nullptr);
    const int index = Count() - 1;
    if (m_batching)
        ++m_pendingAppend;
    else if (m_sink) {
        m_sink->ItemsInserted(index, 1);
        ++m_sinkCount;
    }
    return index;
}

int CListItems::Insert(int index, CItem* row)
{
    index = std::clamp(index, 0, Count());
    if (index == Count())
        return Append(row);
    if (m_batching)
        Flush();
    InsertRaw(index, row, nullptr);
    m_sortedPrefix = std::min(m_sortedPrefix, index);
    if (m_sink) {
        m_sink->ItemsInserted(index, 1);
        ++m_sinkCount;
    }
    return index;
}

void CListItems::MarkRemoved(int index)
{
    if (index < m_sortedPrefix)
        --m_sortedPrefix;
    if (m_batching) {
        if (index >= KnownPresent()) {
            --m_pendingAppend;
            return;
        }
        if (m_sink)
            m_sink->ItemsRemoved(index + m_pendingTrim, 1);
        --m_sinkCount;
        return;
    }
    if (m_sink) {
        m_sink->ItemsRemoved(index, 1);
        --m_sinkCount;
    }
}

void CListItems::RemoveAt(int index)
{
    if (index < 0 || index >= Count())
        return;
    RemoveRaw(index);
    MarkRemoved(index);
}

void CListItems::RemoveFront(int count)
{
    count = std::min(count, Count());
    if (count <= 0)
        return;
    RemoveRange(0, count);
    m_sortedPrefix = std::max(0, m_sortedPrefix - count);

    if (m_batching) {
        const int known = KnownPresent();
        if (count <= known) {
            m_pendingTrim += count;
        } else {
            m_pendingAppend -= count - known;
            m_pendingTrim += known;
        }
        return;
    }
    if (m_sink) {
        m_sink->ItemsRemoved(0, count);
        m_sinkCount -= count;
    }
}

void CListItems::Truncate(int count)
{
    count = std::max(count, 0);
    const int excess = Count() - count;
    if (excess <= 0)
        return;
    RemoveRange(count, excess);
    m_sortedPrefix = std::min(m_sortedPrefix, count);

    int known = excess;
    if (m_batching) {
        const int fromPending = std::min(excess, m_pendingAppend);
        m_pendingAppend -= fromPending;
        known = excess - fromPending;
        if (known > 0 && m_sink)
            m_sink->ItemsRemoved(count + m_pendingTrim, known);
    } else if (m_sink) {
        m_sink->ItemsRemoved(count, known);
    }
    m_sinkCount -= known;
}

void CListItems::RemoveAll()
{
    const bool hadItems = Count() > 0 || m_sinkCount > 0;
    Clear();
    m_sortedPrefix = 0;
    m_sinkCount = 0;
    m_pendingTrim = 0;
    m_pendingAppend = 0;
    m_changed.clear();
    m_invalidated.clear();
    if (m_sink && hadItems)
        m_sink->AllItemsRemoved();
}

void CListItems::SetRowAt(int index, CItem* row)
{
    if (index < 0 || index >= Count())
        return;
    int offset = 0;
    Leaf* leaf = LeafOf(index, offset);
    CItem* old = leaf->rows[offset];
    m_sortedPrefix = std::min(m_sortedPrefix, index);
    if (old != row) {
        old->m_nAux = 0;
        leaf->rows[offset] = row;
        Tag(row, leaf);
    }
    Changed(index);
}

void CListItems::Changed(int index, bool tracked)
{
    if (index < 0 || index >= Count() || !m_sink)
        return;
    // The row's values changed: its place in a sorted list may have too.
    if (!tracked)
        m_sortedPrefix = std::min(m_sortedPrefix, index);
    if (m_batching) {
        m_changed.push_back(RowAt(index));
        return;
    }
    m_sink->ItemsChanged(index, index);
}

void CListItems::Invalidate(int index)
{
    if (index < 0 || index >= Count() || !m_sink)
        return;
    if (m_batching) {
        m_invalidated.push_back(RowAt(index));
        return;
    }
    m_sink->InvalidateItem(index);
}

void CListItems::InvalidateAll()
{
    if (!m_sink)
        return;
    if (m_batching) {
        m_invalidateAll = true;
        return;
    }
    m_sink->InvalidateAll();
}

void CListItems::Flush()
{
    if (!m_sink) {
        m_pendingTrim = m_pendingAppend = 0;
        m_changed.clear();
        m_invalidated.clear();
        m_invalidateAll = false;
        return;
    }
    if (m_pendingTrim > 0) {
        m_sink->ItemsRemoved(0, m_pendingTrim);
        m_sinkCount -= m_pendingTrim;
        m_pendingTrim = 0;
    }
    if (m_pendingAppend > 0) {
        m_sink->ItemsInserted(m_sinkCount, m_pendingAppend);
        m_sinkCount += m_pendingAppend;
        m_pendingAppend = 0;
    }
    // Rows whose items went meanwhile have none and are left out.
    int low = INT32_MAX;
    int high = -1;
    for (CItem* row : m_changed) {
        const int i = IndexOf(row);
        if (i >= 0) {
            low = std::min(low, i);
            high = std::max(high, i);
        }
    }
    m_changed.clear();
    if (high >= 0)
        m_sink->ItemsChanged(low, high);
    if (m_invalidateAll) {
        m_sink->InvalidateAll();
        m_invalidated.clear();
    } else {
        for (CItem* row : m_invalidated) {
            const int i = IndexOf(row);
            if (i >= 0)
                m_sink->InvalidateItem(i);
        }
        m_invalidated.clear();
    }
    m_invalidateAll = false;
}

void CListItems::EndBatch()
{
    Flush();
    m_batching = false;
}

// --- Sorting ------------------------------------------------------------------------------------

void CListItems::KeepKeys(bool on)
{
    if (on == m_keepKeys)
        return;
    // The tree is rebuilt with or without room for keys; the keys start as 0.
    const std::vector<CItem*> rows = Rows();
    m_keepKeys = on;
    Build(rows, nullptr);
}

void CListItems::Reorder(const std::vector<int>& order, const std::vector<ItemKey>* keys)
{
    const int n = Count();
    if (int(order.size()) != n || (keys && int(keys->size()) != n))
        return;
    Flush();
    const std::vector<CItem*> rows = Rows();
    std::vector<CItem*> sorted(static_cast<size_t>(n), nullptr);
    std::vector<ItemKey> sortedKeys(keys && m_keepKeys ? size_t(n) : 0);
    std::vector<char> taken(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const int from = order[size_t(i)];
        if (from < 0 || from >= n || taken[size_t(from)])
            return;
        taken[size_t(from)] = 1;
        sorted[size_t(i)] = rows[size_t(from)];
        if (!sortedKeys.empty())
            sortedKeys[size_t(i)] = (*keys)[size_t(from)];
    }
    Build(sorted, sortedKeys.empty() ? nullptr : sortedKeys.data());
    m_sortedPrefix = n;
    if (m_sink && n > 0)
        m_sink->ItemsReordered();
}

void CListItems::MergeSortedTail(const std::vector<int>& tail, const std::vector<int>& before)
{
    Flush();
    const int n = Count();
    const int prefix = SortedPrefix();
    if (tail.size() != before.size() || int(tail.size()) != n - prefix || tail.empty())
        return;
    std::vector<char> taken(tail.size(), 0);
    int last = 0;
    for (size_t i = 0; i < tail.size(); ++i) {
        const int t = tail[i];
        const int b = before[i];
        if (t < prefix || t >= n || taken[size_t(t - prefix)] || b < last || b > prefix)
            return;
        taken[size_t(t - prefix)] = 1;
        last = b;
    }
    std::vector<CItem*> rows(tail.size());
    for (size_t i = 0; i < tail.size(); ++i)
        rows[i] = RowAt(prefix + int(i));
    RemoveRange(prefix, n - prefix);
    // Each goes before prefix item before[i], after the ones placed before it.
    for (size_t i = 0; i < tail.size(); ++i)
        InsertRaw(before[i] + int64_t(i), rows[size_t(tail[i] - prefix)], nullptr);
    m_sortedPrefix = n;
    if (m_sink)
        m_sink->ItemsReordered();
}

namespace {

// Resort's buffers, kept from block to block on the thread that sorts
// (while they are small): fresh ones cost a fault on each of their pages
// every block.
struct ResortScratch {
    struct Moved {
        CItem* row;
        CListItems::ItemKey key;
        int64_t was;     // its item before
        int64_t target;  // its place among the items that stay
    };
    std::vector<char> taken;
    std::vector<CItem*> tailRows;
    std::vector<Moved> moved;
    std::vector<CItem*> ordered;
    std::vector<CListItems::ItemKey> orderedKeys;

    // Buffers of at most this many items stay between blocks.
    static constexpr size_t kKept = size_t(1) << 16;
    void Trim()
    {
        if (taken.capacity() > kKept || moved.capacity() > kKept) {
            std::vector<char>().swap(taken);
            std::vector<CItem*>().swap(tailRows);
            std::vector<Moved>().swap(moved);
            std::vector<CItem*>().swap(ordered);
            std::vector<CListItems::ItemKey>().swap(orderedKeys);
        }
    }
};

} // namespace

void CListItems::Resort(const std::vector<CItem*>& changed, const std::vector<ItemKey>& changedKeys,
                        const std::vector<int>& tail, const std::vector<ItemKey>& tailKeys)
{
    Flush();
    const int n = Count();
    const int prefix = SortedPrefix();
    if (!m_keepKeys || changed.size() != changedKeys.size() || tail.size() != tailKeys.size()
        || int(tail.size()) != n - prefix)
        return;
    thread_local ResortScratch scratch;
    std::vector<char>& taken = scratch.taken;
    taken.assign(tail.size(), 0);
    for (int t : tail) {
        if (t < 0 || t >= n - prefix || taken[size_t(t)]) {
            scratch.Trim();
            return;
        }
        taken[size_t(t)] = 1;
    }
    std::vector<CItem*>& tailRows = scratch.tailRows;
    tailRows.resize(tail.size());
    for (size_t i = 0; i < tail.size(); ++i)
        tailRows[i] = RowAt(prefix + int(i));
    RemoveRange(prefix, n - prefix);

    // Changed rows among the sorted items move where a stable sort puts
    // them: among the items of their key, after those that were before them.
    using Moved = ResortScratch::Moved;
    std::vector<Moved>& moved = scratch.moved;
    moved.clear();
    for (size_t i = 0; i < changed.size(); ++i) {
        const int at = IndexOf(changed[i]);
        if (at >= 0)
            moved.push_back({changed[i], changedKeys[i], at, 0});
    }
    std::sort(moved.begin(), moved.end(), [](const Moved& x, const Moved& y) { return x.was < y.was; });
    moved.erase(std::unique(moved.begin(), moved.end(), [](const Moved& x, const Moved& y) { return x.was == y.was; }),
                moved.end());
    for (size_t i = moved.size(); i-- > 0;)
        RemoveRaw(moved[i].was);
    for (size_t i = 0; i < moved.size(); ++i) {
        const int64_t stayingBefore = moved[i].was - int64_t(i);
        moved[i].target = std::clamp(stayingBefore, LowerBound(moved[i].key), UpperBound(moved[i].key));
    }
    std::stable_sort(moved.begin(), moved.end(), [&](const Moved& x, const Moved& y) {
        return x.target != y.target ? x.target < y.target : x.key < y.key;
    });
    for (size_t i = 0; i < moved.size(); ++i)
        InsertRaw(moved[i].target + int64_t(i), moved[i].row, &moved[i].key);

    // The added items, in their own sorted order, each after every item that
    // does not go after it: the older rows first among equals.
    std::vector<CItem*>& ordered = scratch.ordered;
    std::vector<ItemKey>& orderedKeys = scratch.orderedKeys;
    ordered.resize(tail.size());
    orderedKeys.resize(tail.size());
    for (size_t i = 0; i < tail.size(); ++i) {
        ordered[i] = tailRows[size_t(tail[i])];
        orderedKeys[i] = tailKeys[size_t(tail[i])];
    }
    InsertByKeys(ordered.data(), orderedKeys.data(), ordered.size());
    scratch.Trim();
    m_sortedPrefix = Count();
    if (m_sink && Count() > 0)
        m_sink->ItemsReordered();
}
