#include "tablemodel/ListItems.h"

#include "tables/Item.h"

namespace {
// Below this many trimmed slots the array is not compacted.
constexpr size_t kCompactMin = 1024;
// Rows sought along the moved items before the whole index is rebuilt.
constexpr int kScansBeforeRebuild = 4;
} // namespace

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
    return m_items[m_head + size_t(index)];
}

int CListItems::IndexOf(const CItem* row) const
{
    if (!row)
        return -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto it = m_pos.constFind(row);
        // Every item's row has an entry, if perhaps an old one: a row
        // without one has no item, and a new row costs no rebuild.
        if (it == m_pos.constEnd())
            return -1;
        const int64_t physical = it.value() - m_base;
        if (physical >= int64_t(m_head) && physical < int64_t(m_items.size()) && m_items[size_t(physical)] == row)
            return int(physical - int64_t(m_head));
        if (m_dirtyFrom == SIZE_MAX)
            break;
        // A few rows are sought faster along the moved part than the whole
        // index is rebuilt; many call for the rebuild.
        if (m_nScans < kScansBeforeRebuild) {
            ++m_nScans;
            const auto from = m_items.begin() + qsizetype(std::max(m_dirtyFrom, m_head));
            const auto found = std::find(from, m_items.end(), row);
            if (found == m_items.end())
                return -1;
            const size_t where = size_t(found - m_items.begin());
            m_pos.insert(row, m_base + int64_t(where));
            return int(where - m_head);
        }
        Rebuild();
    }
    return -1;
}

void CListItems::Rebuild() const
{
    for (size_t i = std::max(m_dirtyFrom, m_head); i < m_items.size(); ++i)
        m_pos.insert(m_items[i], m_base + int64_t(i));
    m_dirtyFrom = SIZE_MAX;
    m_nScans = 0;
}

int CListItems::Append(CItem* row)
{
    m_items.push_back(row);
    const size_t physical = m_items.size() - 1;
    m_pos.insert(row, m_base + int64_t(physical));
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
    const size_t physical = m_head + size_t(index);
    m_items.insert(m_items.begin() + qsizetype(physical), row);
    // The items after it moved up one: their positions are rebuilt on demand.
    MarkDirty(physical + 1);
    m_pos.insert(row, m_base + int64_t(physical));
    m_sortedPrefix = std::min(m_sortedPrefix, index);
    if (m_sink) {
        m_sink->ItemsInserted(index, 1);
        ++m_sinkCount;
    }
    return index;
}

void CListItems::RemoveAt(int index)
{
    if (index < 0 || index >= Count())
        return;
    const size_t physical = m_head + size_t(index);
    const CItem* row = m_items[physical];
    const auto it = m_pos.find(row);
    if (it != m_pos.end() && it.value() == m_base + int64_t(physical))
        m_pos.erase(it);
    m_items.erase(m_items.begin() + qsizetype(physical));
    MarkDirty(physical);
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

void CListItems::RemoveFront(int count)
{
    count = std::min(count, Count());
    if (count <= 0)
        return;
    for (size_t i = m_head; i < m_head + size_t(count); ++i) {
        const auto it = m_pos.find(m_items[i]);
        if (it != m_pos.end() && it.value() == m_base + int64_t(i))
            m_pos.erase(it);
    }
    m_head += size_t(count);
    m_sortedPrefix = std::max(0, m_sortedPrefix - count);
    Compact();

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

void CListItems::Compact()
{
    if (m_head < kCompactMin || m_head * 2 < m_items.size())
        return;
    m_items.erase(m_items.begin(), m_items.begin() + qsizetype(m_head));
    m_base += int64_t(m_head);
    if (m_dirtyFrom != SIZE_MAX)
        m_dirtyFrom = m_dirtyFrom > m_head ? m_dirtyFrom - m_head : 0;
    m_head = 0;
}

void CListItems::Truncate(int count)
{
    count = std::max(count, 0);
    const int excess = Count() - count;
    if (excess <= 0)
        return;
    for (size_t i = m_head + size_t(count); i < m_items.size(); ++i) {
        const auto it = m_pos.find(m_items[i]);
        if (it != m_pos.end() && it.value() == m_base + int64_t(i))
            m_pos.erase(it);
    }
    m_items.resize(m_head + size_t(count));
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
    m_items.clear();
    m_head = 0;
    m_base = 0;
    m_pos.clear();
    m_dirtyFrom = SIZE_MAX;
    m_nScans = 0;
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
    const size_t physical = m_head + size_t(index);
    CItem* old = m_items[physical];
    m_sortedPrefix = std::min(m_sortedPrefix, index);
    if (old != row) {
        const auto it = m_pos.find(old);
        if (it != m_pos.end() && it.value() == m_base + int64_t(physical))
            m_pos.erase(it);
        m_items[physical] = row;
        m_pos.insert(row, m_base + int64_t(physical));
    }
    Changed(index);
}

void CListItems::Changed(int index)
{
    if (index < 0 || index >= Count() || !m_sink)
        return;
    // The row's values changed: its place in a sorted list may have too.
    m_sortedPrefix = std::min(m_sortedPrefix, index);
    if (m_batching) {
        m_changed.push_back(m_items[m_head + size_t(index)]);
        return;
    }
    m_sink->ItemsChanged(index, index);
}

void CListItems::Invalidate(int index)
{
    if (index < 0 || index >= Count() || !m_sink)
        return;
    if (m_batching) {
        m_invalidated.push_back(m_items[m_head + size_t(index)]);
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

void CListItems::Reorder(const std::vector<int>& order)
{
    const int n = Count();
    if (int(order.size()) != n)
        return;
    Flush();
    std::vector<CItem*> sorted(static_cast<size_t>(n), nullptr);
    std::vector<char> taken(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const int from = order[size_t(i)];
        if (from < 0 || from >= n || taken[size_t(from)])
            return;
        taken[size_t(from)] = 1;
        sorted[size_t(i)] = m_items[m_head + size_t(from)];
    }
    // Drop the trimmed head while at it: the index is rebuilt anyway.
    m_base += int64_t(m_head);
    m_head = 0;
    m_items.swap(sorted);
    m_pos.clear();
    m_pos.reserve(n);
    for (size_t i = 0; i < m_items.size(); ++i)
        m_pos.insert(m_items[i], m_base + int64_t(i));
    m_dirtyFrom = SIZE_MAX;
    m_nScans = 0;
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
    // Only the part from the first insertion on moves.
    const size_t first = size_t(before.front());
    std::vector<CItem*> moved(m_items.begin() + qsizetype(m_head + first), m_items.end());
    size_t out = m_head + first;
    size_t from = 0;   // next prefix item of `moved`
    const size_t prefixLeft = size_t(prefix) - first;
    for (size_t i = 0; i < tail.size(); ++i) {
        const size_t upTo = size_t(before[i]) - first;
        while (from < upTo)
            m_items[out++] = moved[from++];
        // The new items' own places are known: finding them costs no rebuild.
        CItem* row = moved[prefixLeft + size_t(tail[i] - prefix)];
        m_pos.insert(row, m_base + int64_t(out));
        m_items[out++] = row;
    }
    while (from < prefixLeft)
        m_items[out++] = moved[from++];
    MarkDirty(m_head + first);
    m_sortedPrefix = n;
    if (m_sink)
        m_sink->ItemsReordered();
}
