// Sorting of a table window's rows by one column. Each sort computes one key
// per item (exact scaled values, folded texts, security names, the paired
// put looked up once), sorts stably and hands the view one reordering. After
// a block that only appended rows, the new items are sorted on their own and
// merged into the sorted ones, which gives what a full sort would.
#include "tablemodel/TableBase.h"

#include "core/iface/MicexCodes.h"
#include "core/iface/MicexIface.h"
#include "tablemodel/CellFunctions.h"
#include "tablemodel/ValueFormat.h"
#include "tables/rows/Holding.h"
#include "tables/rows/KeyRows.h"
#include "tables/rows/Order.h"
#include "tables/rows/Reports.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tables/rows/UsTrade.h"

#include <algorithm>
#include <limits>
#include <cstring>
#include <numeric>

namespace {

constexpr int kOptionsMarket = 5;

// How two keys compare.
enum class KeyKind : uint8_t {
    Equal,       // no rule: every row equal
    Text,
    Integer,
    Descending,  // an integer, larger first (the natural order of the rating)
    Scaled,      // a mantissa with its decimals
    Float,
    Fixed,
    Pair,        // two integers: time, then microseconds
};

// One item's key; kept small, as a sort makes one per item. Texts, needed by
// text sorts only, are kept beside the keys.
struct SortKey {
    int64_t a = 0;         // integer, mantissa, time; the bits of a double
    int64_t b = 0;         // microseconds of a time
    int32_t decimals = 0;
    int32_t scale = 1;
    // The row has no value for this sort (a paired column without its put,
    // a row of another kind): it goes after those that have one.
    bool missing = false;
};

double DoubleOf(const SortKey& k)
{
    double d;
    std::memcpy(&d, &k.a, sizeof d);
    return d;
}

KeyKind KindOf(rowrules::SortKind k)
{
    using rowrules::SortKind;
    switch (k) {
    case SortKind::Text:
    case SortKind::Name:
        return KeyKind::Text;
    case SortKind::Integer:
    case SortKind::Value:
        return KeyKind::Integer;
    case SortKind::Scaled:
    case SortKind::TradeValue:
    case SortKind::OptionPrice:
        return KeyKind::Scaled;
    case SortKind::Float:
        return KeyKind::Float;
    case SortKind::Fixed:
    case SortKind::FixedValue:
        return KeyKind::Fixed;
    case SortKind::OrderTime:
        return KeyKind::Pair;
    case SortKind::None:
        break;
    }
    return KeyKind::Equal;
}

int64_t IntegerOf(const void* p, MemberType type)
{
    switch (type) {
    case MemberType::I32: return *static_cast<const int32_t*>(p);
    case MemberType::I64: return *static_cast<const int64_t*>(p);
    case MemberType::U8: return *static_cast<const uint8_t*>(p);
    default: return 0;
    }
}

int Compare(KeyKind kind, const SortKey& x, const QString& xText, const SortKey& y, const QString& yText)
{
    if (x.missing || y.missing)
        return x.missing == y.missing ? 0 : (x.missing ? 1 : -1);
    switch (kind) {
    case KeyKind::Equal:
        return 0;
    case KeyKind::Text: {
        const int c = xText.compare(yText);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case KeyKind::Integer:
        return x.a < y.a ? -1 : (x.a > y.a ? 1 : 0);
    case KeyKind::Descending:
        return x.a > y.a ? -1 : (x.a < y.a ? 1 : 0);
    case KeyKind::Scaled:
        return CompareScaledInt64(x.a, x.decimals, y.a, y.decimals);
    case KeyKind::Float: {
        const double dx = DoubleOf(x);
        const double dy = DoubleOf(y);
        return dx == dy ? 0 : (dx > dy ? 1 : -1);
    }
    case KeyKind::Fixed: {
        const FixedPoint fx{x.a, uint8_t(x.decimals), x.scale};
        const FixedPoint fy{y.a, uint8_t(y.decimals), y.scale};
        if (FixedValueEquals(fx, fy))
            return 0;
        return FixedValueGreater(fx, fy) ? 1 : -1;
    }
    case KeyKind::Pair:
        if (x.a != y.a)
            return x.a < y.a ? -1 : 1;
        return x.b < y.b ? -1 : (x.b > y.b ? 1 : 0);
    }
    return 0;
}

// The key maker of one sort: the rule chosen once by the kind of the table's
// rows and the sort field.
class KeyMaker {
public:
    KeyMaker(const CTableBase::SortContext& context, uint8_t kind) : m_context(context), m_kind(kind)
    {
        if (context.sortField == 0) {
            m_keyKind = NaturalKind(kind);
            return;
        }
        m_rule = rowrules::FindSortRule(kind, int32_t(context.sortField & 0x7FFFFFFF));
        m_keyKind = m_rule ? KindOf(m_rule->kind) : KeyKind::Equal;
        // Broker-server amounts of field types 20 and 21 carry two decimals.
        m_fixedDecimals = context.fieldType == 20 || context.fieldType == 21 ? 2 : -1;
    }

    KeyKind Kind() const { return m_keyKind; }

    // The key of one row; a text key goes to `text`.
    void Make(const CItem* row, SortKey& key, QString& text) const
    {
        key = SortKey();
        if (!row || row->m_nKind != m_kind) {
            key.missing = true;
            return;
        }
        if (m_context.paired && row->m_nKind == CLSecurity::kKind) {
            CLSecurity* put = m_context.session
                                  ? m_context.session->FindOption(static_cast<const CLSecurity*>(row), QLatin1Char('P'))
                                  : nullptr;
            if (!put) {
                key.missing = true;
                return;
            }
            row = put;
        }
        if (m_context.sortField == 0) {
            Natural(*row, key, text);
            return;
        }
        if (!m_rule)
            return;
        const rowrules::SortRule& r = *m_rule;
        using rowrules::SortKind;
        switch (r.kind) {
        case SortKind::Text:
            text = static_cast<const QString*>(r.member(*row))->toLower();
            break;
        case SortKind::Name:
            text = r.name(*row).toLower();
            break;
        case SortKind::Integer:
            key.a = IntegerOf(r.member(*row), r.type);
            break;
        case SortKind::Value:
            key.a = r.value(*row);
            break;
        case SortKind::Scaled:
            key.a = IntegerOf(r.member(*row), r.type);
            key.decimals = Decimals(*row);
            break;
        case SortKind::TradeValue:
            key.a = static_cast<const CLBaseTrade*>(row)->GetValue();
            key.decimals = Decimals(*row);
            break;
        case SortKind::OptionPrice: {
            const auto* s = static_cast<const CLSecurity*>(row);
            key.a = s->UserVolatilityOn ? s->CalcOptionPrice() : s->OPTPRICE;
            key.decimals = Decimals(*row);
            break;
        }
        case SortKind::Float:
            std::memcpy(&key.a, r.member(*row), sizeof(double));
            break;
        case SortKind::Fixed:
        case SortKind::FixedValue: {
            const FixedPoint f = r.kind == SortKind::Fixed ? *static_cast<const FixedPoint*>(r.member(*row)) : r.fixed(*row);
            key.a = f.mantissa;
            key.decimals = f.decimals;
            key.scale = f.scale;
            break;
        }
        case SortKind::OrderTime:
            key.a = IntegerOf(r.member(*row), r.type);
            key.b = *static_cast<const int32_t*>(r.aux(*row));
            break;
        case SortKind::None:
            break;
        }
    }

private:
    int Decimals(const CItem& row) const
    {
        return m_fixedDecimals >= 0 ? m_fixedDecimals : rowrules::PriceDecimalsOf(row);
    }

    static KeyKind NaturalKind(uint8_t kind)
    {
        switch (kind) {
        case CLHolding::kKind:
            return KeyKind::Text;
        case CLRating::kKind:
            return KeyKind::Descending;
        default:
            return KeyKind::Integer;
        }
    }

    static void Natural(const CItem& row, SortKey& key, QString& text)
    {
        switch (row.m_nKind) {
        case CLOrder::kKind:
        case CLStopOrder::kKind:
            key.a = static_cast<const CLOrder&>(row).ORDERNO;
            return;
        case CLTrade::kKind:
        case CLBaseTrade::kKind:
            key.a = static_cast<const CLBaseTrade&>(row).TRADENO;
            return;
        case CLReport::kKind:
            key.a = static_cast<const CLReport&>(row).REPORTNO;
            return;
        case CLUsTrade::kKind:
            key.a = static_cast<const CLUsTrade&>(row).TRADENO;
            return;
        case CLHolding::kKind:
            text = static_cast<const CLHolding&>(row).SECCODE.toLower();
            return;
        case CLRating::kKind:
            key.a = static_cast<const CLRating&>(row).PORTFOLIO;
            return;
        default:
            key.a = row.m_nId;
            return;
        }
    }

    const CTableBase::SortContext& m_context;
    uint8_t m_kind;
    const rowrules::SortRule* m_rule = nullptr;
    KeyKind m_keyKind = KeyKind::Equal;
    int m_fixedDecimals = -1;
};

// The kinds of key the list items keep: those one number orders as the sort
// does. Floats (whose NaNs order with nothing), decimal value records and
// texts are compared from the rows each time.
bool KeptKind(KeyKind kind)
{
    return kind == KeyKind::Integer || kind == KeyKind::Descending || kind == KeyKind::Scaled || kind == KeyKind::Pair;
}

// A key of a kept kind as the number the list items keep: smaller goes
// first in the sort's direction, equal keys are equal. Eight bytes a key keep
// a list's items small; false for a key they do not hold exactly (a value of
// more than 9 decimals or too large at 9, a time past 2038, the extremes of
// a 64-bit value).
bool ToItemKey(KeyKind kind, bool descending, const SortKey& k, CListItems::ItemKey& out)
{
    static constexpr int64_t kPow10[10] = {1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL,
        100000000LL, 1000000000LL};
    // A row without a value goes after every row with one (before them all
    // when descending): present values keep clear of both ends.
    constexpr int64_t kMissing = std::numeric_limits<int64_t>::max();
    int64_t v = 0;
    if (k.missing) {
        v = kMissing;
    } else {
        switch (kind) {
        case KeyKind::Integer:
            v = k.a;
            break;
        case KeyKind::Descending:
            if (k.a == std::numeric_limits<int64_t>::min())
                return false;
            v = -k.a;
            break;
        case KeyKind::Scaled:
            // Every value at 9 decimals: exact, as the comparison is.
            if (k.decimals < 0 || k.decimals > 9 || __builtin_mul_overflow(k.a, kPow10[9 - k.decimals], &v))
                return false;
            break;
        case KeyKind::Pair:
            if (k.a < INT32_MIN || k.a > INT32_MAX || k.b < INT32_MIN || k.b > INT32_MAX)
                return false;
            v = int64_t(uint64_t(k.a) << 32 | uint64_t(k.b - int64_t(INT32_MIN)));
            break;
        default:
            return false;
        }
        if (v == kMissing || v <= -kMissing)
            return false;
    }
    out.v = descending ? -v : v;
    return true;
}

// Keys of at most this many items stay allocated between sorts.
constexpr size_t kScratchKept = 1 << 16;

using Numbered = std::vector<std::pair<uint64_t, int>>;

// Places 0..n-1 ordered by their kept numbers, equal numbers in place order,
// as sorting (number, place) pairs would: a pass over the pairs for each
// byte in which the numbers differ (a block's prices differ in three or
// four), instead of n log n comparisons.
void OrderByNumbers(const std::vector<CListItems::ItemKey>& numbers, std::vector<int>& order, Numbered& pairs,
                    Numbered& spare)
{
    const size_t n = numbers.size();
    pairs.resize(n);
    spare.resize(n);
    // Signed numbers as unsigned ones of the same order.
    constexpr uint64_t kSign = uint64_t(1) << 63;
    uint64_t everyOne = ~uint64_t(0);
    uint64_t anyOne = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t u = uint64_t(numbers[i].v) ^ kSign;
        pairs[i] = {u, int(i)};
        everyOne &= u;
        anyOne |= u;
    }
    const uint64_t differ = anyOne ^ everyOne;
    for (int shift = 0; shift < 64; shift += 8) {
        if (((differ >> shift) & 0xFF) == 0)
            continue;
        size_t start[257] = {};
        for (const auto& p : pairs)
            ++start[((p.first >> shift) & 0xFF) + 1];
        for (int d = 0; d < 256; ++d)
            start[d + 1] += start[d];
        // Stable: a pass keeps the order the earlier passes gave.
        for (const auto& p : pairs)
            spare[start[(p.first >> shift) & 0xFF]++] = p;
        pairs.swap(spare);
    }
    order.resize(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = pairs[i].second;
}

} // namespace

struct CTableBase::SortScratch {
    std::vector<SortKey> keys;
    std::vector<QString> texts;
    std::vector<int> order;
    Numbered numbered;  // kept numbers and their items, and a second buffer for ordering them
    Numbered numberedSpare;
    std::vector<CListItems::ItemKey> tailKeys;  // of the rows added since the last sort
    std::vector<CListItems::ItemKey> changedKeys;
};

void CTableBase::SortScratchDeleter::operator()(SortScratch* p) const
{
    delete p;
}

// --- Sort state ----------------------------------------------------------------------------

void CTableBase::OnColumnClick(int position)
{
    int direction = 1;
    if (position == m_nSortColumn) {
        direction = m_nSortDir + 1;
        if (direction > 1)
            direction = -1;
    }
    m_nSortColumn = position;
    m_nSortDir = direction;
    Sort();
}

void CTableBase::SetSort(int position, int direction)
{
    m_nSortColumn = position;
    m_nSortDir = direction;
    Sort();
}

CTableBase::SortContext CTableBase::MakeSortContext() const
{
    SortContext c;
    c.tableCode = m_nTableCode;
    c.table = this;
    c.session = m_pSession;
    const QString name = GetColumnName(m_nSortColumn);
    const CMicexMessage* table = FindTableDesc(m_strTableName);
    const CMicexField* field = table && !name.isEmpty() ? table->GetOutFields().Find(name) : nullptr;
    if (field) {
        c.sortField = field->m_nCode;
        c.fieldType = field->m_nType;
    } else if (!name.isEmpty()) {
        const DEFAULTCOLUMN* first = nullptr;
        int count = 0;
        if (GetDefaultColumns(first, count))
            for (int i = 0; i < count; ++i)
                if (first[i].name == name)
                    c.sortField = first[i].id;
    }
    c.columnId = GetColumnFieldId(m_nSortColumn);
    c.paired = m_nTableCode == TableCode::SECURITIES && (c.columnId & kPairedBit) && m_pSession
                       && m_pSession->MarketNumber() == kOptionsMarket && Alternate
                   ? 1
                   : 0;
    return c;
}

int CTableBase::CompareRows(const CItem* a, const CItem* b, const SortContext& context) const
{
    if (!a || !b || a->m_nKind != b->m_nKind)
        return 0;
    const KeyMaker maker(context, a->m_nKind);
    SortKey ka;
    SortKey kb;
    QString ta;
    QString tb;
    maker.Make(a, ka, ta);
    maker.Make(b, kb, tb);
    // A paired row without its put compares equal to anything.
    if (ka.missing || kb.missing)
        return 0;
    return Compare(maker.Kind(), ka, ta, kb, tb);
}

void CTableBase::Sort()
{
    const CMicexMessage* table = FindTableDesc(m_strTableName);
    if (!table || table->GetOutFields().GetCount() == 0 || !m_pSession || !m_pSession->HasSocketObject())
        return;
    SortContext context = MakeSortContext();
    IListSink* sink = m_items.Sink();
    if (sink)
        sink->SetSortArrow(m_nSortDir != 0 ? m_nSortColumn : -1, m_nSortDir == 1);
    if (m_nSortColumn < 0)
        m_nSortDir = 0;
    if (m_nSortDir == 0)
        context.sortField = 0;
    const int n = m_items.Count();
    if (!sink || n == 0) {
        m_bSortedOnce = false;
        return;
    }

    // The rows of a table are of one kind; the first item's decides.
    const CItem* first = m_items.RowAt(0);
    const KeyMaker maker(context, first ? first->m_nKind : 0);
    const KeyKind kind = maker.Kind();
    // The buffers stay with the table: a large table sorted after every
    // block would otherwise fetch fresh pages from the system each time.
    if (!m_sortScratch)
        m_sortScratch.reset(new SortScratch);
    std::vector<SortKey>& keys = m_sortScratch->keys;
    std::vector<QString>& texts = m_sortScratch->texts;
    const bool textual = kind == KeyKind::Text;
    static const QString kNoText;
    const bool descending = m_nSortDir == -1;
    const auto before = [&](const SortKey& x, const QString& xText, const SortKey& y, const QString& yText) {
        const int c = Compare(kind, x, textual ? xText : kNoText, y, textual ? yText : kNoText);
        return descending ? c > 0 : c < 0;
    };
    // Keys that are numbers stay with the items, so that the rows of later
    // blocks find their places without the sorted rows being read again.
    const SortSignature signature{context.sortField, context.columnId, context.paired, context.fieldType, m_nSortDir};
    if (m_bSortKeysUnkept && !(m_unkeptSort == signature))
        m_bSortKeysUnkept = false;
    const bool keepKeys = KeptKind(kind) && !m_bSortKeysUnkept;
    if (keepKeys != m_items.KeepsKeys()) {
        m_items.KeepKeys(keepKeys);
        m_bRowsChangedSinceSort = true;
    }

    const int prefix = m_items.SortedPrefix();
    // Keys of the items from `from` on.
    const auto makeKeys = [&](int from) {
        const int count = n - from;
        keys.resize(size_t(count));
        texts.assign(textual ? size_t(count) : 0, QString());
        QString unused;
        for (int i = 0; i < count; ++i)
            maker.Make(m_items.RowAt(from + i), keys[size_t(i)], textual ? texts[size_t(i)] : unused);
    };
    const auto less = [&](int x, int y) {
        return before(keys[size_t(x)], textual ? texts[size_t(x)] : kNoText, keys[size_t(y)],
                      textual ? texts[size_t(y)] : kNoText);
    };
    std::vector<int>& order = m_sortScratch->order;
    // The keys of the items from `from` on, and their stable order in `order`.
    const auto sortFrom = [&](int from) {
        makeKeys(from);
        order.resize(size_t(n - from));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), less);
    };
    const bool incremental = m_bSortedOnce && signature == m_lastSort && !m_bRowsChangedSinceSort && prefix > 0;
    bool done = false;
    if (incremental && keepKeys) {
        // Rows that changed move among the sorted ones and the rows added
        // since the last sort are put in their places: a block costs its own
        // rows and a search per row, not the table.
        std::vector<CItem*> changed;
        changed.swap(m_changedSinceSort);
        if (prefix >= n && changed.empty())
            return;  // nothing new since the last sort
        makeKeys(prefix);
        const int added = n - prefix;
        std::vector<CListItems::ItemKey>& tailKeys = m_sortScratch->tailKeys;
        tailKeys.resize(static_cast<size_t>(added));
        bool fit = true;
        for (int i = 0; i < added; ++i)
            fit = ToItemKey(kind, descending, keys[size_t(i)], tailKeys[size_t(i)]) && fit;
        // The kept numbers order as the sort does: the new rows are ordered
        // by them (equal numbers keep their order, as a stable sort would).
        if (fit) {
            Numbered& numbered = m_sortScratch->numbered;
            Numbered& spare = m_sortScratch->numberedSpare;
            OrderByNumbers(tailKeys, order, numbered, spare);
            if (numbered.capacity() > kScratchKept) {
                Numbered().swap(numbered);
                Numbered().swap(spare);
            }
        } else {
            order.resize(size_t(added));
            std::iota(order.begin(), order.end(), 0);
        }
        std::vector<CListItems::ItemKey>& changedKeys = m_sortScratch->changedKeys;
        changedKeys.resize(changed.size());
        SortKey key;
        QString unused;
        for (size_t i = 0; i < changed.size(); ++i) {
            maker.Make(changed[i], key, unused);
            fit = ToItemKey(kind, descending, key, changedKeys[i]) && fit;
        }
        if (fit) {
            m_items.Resort(changed, changedKeys, order, tailKeys);
            done = true;
        }
    } else if (incremental && m_changedSinceSort.empty()) {
        if (prefix >= n)
            return;  // nothing new since the last sort
        // Only rows were added: the new items are sorted among themselves
        // and each finds its place in the sorted ones by a binary search, so
        // a block costs its own rows and a few keys per row, not the table.
        sortFrom(prefix);
        const int added = n - prefix;
        std::vector<int> tail(static_cast<size_t>(added));
        std::vector<int> places(static_cast<size_t>(added));
        SortKey probe;
        QString probeText;
        int low = 0;
        for (int k = 0; k < added; ++k) {
            const int t = order[size_t(k)];
            const QString& text = textual ? texts[size_t(t)] : kNoText;
            // After every sorted item it does not go before: equal keys keep
            // the older rows first, as a full stable sort would.
            int l = low;
            int h = prefix;
            while (l < h) {
                const int mid = l + (h - l) / 2;
                maker.Make(m_items.RowAt(mid), probe, probeText);
                if (before(keys[size_t(t)], text, probe, probeText))
                    h = mid;
                else
                    l = mid + 1;
            }
            tail[size_t(k)] = prefix + t;
            places[size_t(k)] = l;
            low = l;
        }
        m_items.MergeSortedTail(tail, places);
        done = true;
    }
    if (!done) {
        sortFrom(0);
        std::vector<CListItems::ItemKey> itemKeys;
        bool fit = keepKeys;
        if (keepKeys) {
            itemKeys.resize(size_t(n));
            for (int i = 0; i < n && fit; ++i)
                fit = ToItemKey(kind, descending, keys[size_t(i)], itemKeys[size_t(i)]);
        }
        if (!fit && keepKeys) {
            // A key the items cannot keep: this sort goes without kept keys,
            // and so do its next blocks.
            m_items.KeepKeys(false);
            m_items.Reorder(order);
            m_bSortKeysUnkept = true;
            m_unkeptSort = signature;
        } else {
            m_items.Reorder(order, keepKeys ? &itemKeys : nullptr);
        }
    }
    texts.clear();
    // A table sorted once in full keeps no buffers of its size.
    if (keys.capacity() > kScratchKept) {
        std::vector<SortKey>().swap(keys);
        std::vector<int>().swap(order);
    }
    if (m_sortScratch->tailKeys.capacity() > kScratchKept)
        std::vector<CListItems::ItemKey>().swap(m_sortScratch->tailKeys);
    if (m_sortScratch->changedKeys.capacity() > kScratchKept)
        std::vector<CListItems::ItemKey>().swap(m_sortScratch->changedKeys);
    m_changedSinceSort.clear();
    m_lastSort = signature;
    m_bSortedOnce = true;
    m_bRowsChangedSinceSort = false;
}
