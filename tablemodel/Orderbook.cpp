// Order books: blocks parsed into a bound view, the user's own active orders
// merged into the levels (and, where asked, levels of their own for orders at
// prices nobody else quotes), the best quotes marked and the quantities
// summed outwards from them.
#include "tablemodel/TableBase.h"

#include "core/TextHelpers.h"
#include "core/iface/MicexCodes.h"
#include "tables/DecodeRules.h"
#include "tables/rows/Order.h"
#include "tables/rows/Quote.h"

#include <QMutexLocker>

namespace {

// Matches only a text of exactly one character, so an empty or padded side is neither buy nor
// sell.
bool Is(const QString& text, char16_t c)
{
    return text.size() == 1 && text.at(0) == QChar(c);
}

// Checks the kind before the cast, and a null row gives null, so callers need just one test of the
// result.
CLQuotation* Quote(CItem* row)
{
    return row && row->m_nKind == CLQuotation::kKind ? static_cast<CLQuotation*>(row) : nullptr;
}

// Takes no null: callers test the row first.
bool Deleted(const CItem* row)
{
    return (row->m_nState & kStateDeleted) != 0;
}

// A negative QUANTITY is the only thing that tells a level added by MergeOwnOrdersImpl, which
// stores -1, from one of the exchange. Whatever else stored a negative quantity in a quote would
// make RemoveSyntheticLevels delete it.
bool Synthetic(CItem* row)
{
    const CLQuotation* q = Quote(row);
    return q && q->QUANTITY < 0;
}

// Whether the book lists its prices from the highest down (offers first, as
// the exchange sends them) rather than from the lowest up.
bool Descending(const std::vector<CItem*>& rows)
{
    // Only the first and last live rows with a price are compared: 105 at the head and 100 at the
    // tail mean descending. Deleted rows and rows with price 0 say nothing about the order.
    const CLQuotation* first = nullptr;
    const CLQuotation* last = nullptr;
    for (CItem* r : rows) {
        const CLQuotation* q = Quote(r);
        if (!q || Deleted(q) || q->PRICE == 0)
            continue;
        if (!first)
            first = q;
        last = q;
    }
    if (!first)
        return true;
    if (first->PRICE != last->PRICE)
        return first->PRICE > last->PRICE;
    // One price alone shows no direction, so the side decides: a bid at the head fits a book that
    // runs from the lowest price up, where bids come before offers.
    return !Is(first->BUYSELL, u'B');
}

// Moves the cursor past a block without applying it: past its head and the
// rows its count word announces, as far as they are there.
void SkipBlock(const char*& cursor, const char* end)
{
    // A block shorter than its 8-byte head leaves the cursor where it was.
    const char* p = cursor;
    if (!p || end - p < 8)
        return;
    // The low 30 bits are the row count. The bits above are flags, one of which ParseOrderbook
    // tests as 0x40000000, and must not be counted as rows.
    const uint32_t rows = field_values::LoadLittleEndian<uint32_t>(p + 4, 4) & 0x3FFFFFFFu;
    p += 8;
    for (uint32_t i = 0; i < rows; ++i) {
        // Each row starts with one byte for the number of fields and four for the data length.
        if (end - p < 5)
            break;
        const int fields = uint8_t(p[0]);
        const int32_t length = field_values::LoadLittleEndian<int32_t>(p + 1, 4);
        const qsizetype room = end - p - 5;
        // Subtracting from the room left, rather than adding up the sizes, keeps a huge length
        // from overflowing. The test of fields comes first so that room - fields cannot go
        // negative.
        if (length < 0 || fields > room || length > room - fields)
            break;
        // With 3 fields and a length of 20 the cursor moves 5 + 3 + 20 = 28 bytes.
        p += 5 + fields + length;
    }
    cursor = p;
}

} // namespace

// --- Own orders ---------------------------------------------------------------------------------

void CTableBase::RemoveSyntheticLevels()
{
    // Looks first, so that a book without added levels is neither locked nor relinked.
    bool any = false;
    for (CItem* r : *this) {
        if (Synthetic(r)) {
            any = true;
            break;
        }
    }
    m_nSyntheticLevels = 0;
    if (!any)
        return;
    // Automation threads read rows under the replica's lock.
    QMutexLocker lock(&m_cs);
    // Taking rows from the tail stores them backwards, and the reverse walk below puts them back
    // in order: A, B, C is kept as C, B, A and added again as A, B, C.
    std::vector<CItem*> rows;
    rows.reserve(size_t(GetCount()));
    while (!IsEmpty())
        rows.push_back(RemoveTail());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        CItem* r = *it;
        if (!Synthetic(r)) {
            AddTail(r);
            continue;
        }
        // The item has to go before the row is deleted, or the view's list would keep a dangling
        // pointer. A level merged without a view has no item, hence the test.
        const int item = m_items.IndexOf(r);
        if (item >= 0)
            m_items.RemoveAt(item);
        // The last parsed row must not point at a deleted one either.
        if (m_pLastRow == r)
            m_pLastRow = nullptr;
        --m_nVisibleRows;
        delete r;
        ForgetChangedRows();
    }
}

// Rebuilds the own sums on the quotes from the session's active orders. With ExtendedMode 0 it
// also adds a level for an order whose price no live row shows. toView decides whether such levels
// become items as well.
void CTableBase::MergeOwnOrdersImpl(bool toView)
{
    if (m_nTableCode != TableCode::ORDERBOOK)
        return;
    // Every merge starts from the book as the exchange sent it: a level of an
    // order withdrawn since the last merge goes now, not at the next block.
    RemoveSyntheticLevels();
    // Tested after the removal, so that switching Extended off still takes the added levels away.
    if (!Extended)
        return;
    toView = toView && m_items.Sink();

    // Locked only now because RemoveSyntheticLevels, called above, locks m_cs itself and has
    // released it on return.
    QMutexLocker lock(&m_cs);
    // New levels are placed in this copy; the list itself is relinked at the end, and only if one
    // was added.
    std::vector<CItem*> rows(begin(), end());
    for (CItem* r : rows) {
        if (CLQuotation* q = Quote(r)) {
            // The loop over the orders adds to these, so without the reset each merge would count
            // the same orders again.
            q->OwnCount = 0;
            q->OwnBalance = 0;
            q->OwnOrders.clear();
        }
    }

    const IntegerRowMap* orders = m_pSession ? m_pSession->ActiveOrders() : nullptr;
    bool inserted = false;
    if (orders && !orders->isEmpty()) {
        const QString brokerId = m_pSession->BrokerId();
        const QString brokerRef = m_pSession->BrokerRef();
        // Settled once, from the exchange's rows, before any level is added.
        const bool descending = Descending(rows);
        // In list order: whether price a is listed after price b.
        auto after = [descending](int32_t a, int32_t b) { return descending ? a < b : a > b; };
        // The first quote lends its name and lot decimals to new levels, as an order row is not
        // asked for them. In an empty book it stays null and the level keeps its defaults.
        const CLQuotation* model = nullptr;
        for (CItem* r : rows)
            if ((model = Quote(r)) != nullptr)
                break;

        std::vector<const CItem*> active;
        active.reserve(size_t(orders->size()));
        orders->ForEach([&active](int64_t, const CItem* row) { active.push_back(row); });
        for (const CItem* row : active) {
            const auto* o = dynamic_cast<const CLOrder*>(row);
            if (!o)
                continue;
            if (o->SECBOARD != m_strOrderbookBoard || CompareTrimmed(o->SECCODE, m_strOrderbookSecCode) != 0)
                continue;
            // An order is dropped only when both settings are filled in and neither matches: a
            // matching client code is enough, and so is a matching reference before the slash.
            if (!brokerId.isEmpty() && CompareTrimmed(o->CLIENTCODE, brokerId) != 0 && !brokerRef.isEmpty()
                && !SameBeforeSlash(o->BROKERREF, brokerRef))
                continue;
            const bool buy = Is(o->BUYSELL, u'B');
            if (!buy && !Is(o->BUYSELL, u'S'))
                continue;

            // Other modes add no levels and only sum orders onto rows already there.
            if (ExtendedMode == 0) {
                // Buys are looked for from the head, sells from the tail;
                // either way the new level keeps the book in price order.
                bool exists = false;
                // Used when the search finds no row to stop at: a buy then goes to the tail, a
                // sell to the head.
                size_t place = buy ? rows.size() : 0;
                if (buy) {
                    // In a book listed 105, 104, 102, 100 a buy at 101 passes the first three and
                    // stops at 100, so its place is 3, just before that row.
                    for (size_t i = 0; i < rows.size(); ++i) {
                        const CLQuotation* q = Quote(rows[i]);
                        if (!q || Deleted(q))
                            continue;
                        // Any live row at this price will do, whichever its side. It may be a
                        // level added for an earlier order in this loop, so two orders at one
                        // price share a level.
                        if (q->PRICE == o->PRICE) {
                            exists = true;
                            break;
                        }
                        if (after(q->PRICE, o->PRICE)) {
                            place = i;
                            break;
                        }
                    }
                } else {
                    // The decrement sits in the condition because i is unsigned: the loop ends
                    // after index 0 without wrapping round.
                    for (size_t i = rows.size(); i-- > 0;) {
                        const CLQuotation* q = Quote(rows[i]);
                        if (!q || Deleted(q))
                            continue;
                        if (q->PRICE == o->PRICE) {
                            exists = true;
                            break;
                        }
                        if (after(o->PRICE, q->PRICE)) {
                            // The new level goes behind the row found. In the book 105, 104, 102,
                            // 100 a sell at 103 walks up from 100, stops at 104 (index 1) and gets
                            // place 2.
                            place = i + 1;
                            break;
                        }
                    }
                }
                if (!exists) {
                    auto* level = new CLQuotation;
                    level->SECBOARD = o->SECBOARD;
                    level->SECCODE = o->SECCODE;
                    level->BUYSELL = o->BUYSELL;
                    level->PRICE = o->PRICE;
                    level->PriceDecimals = o->PriceDecimals;
                    // This -1 is the mark Synthetic looks for. It also keeps the level out of the
                    // running sums in MarkBestQuotes.
                    level->QUANTITY = -1;
                    level->CumQuantity = -1;
                    if (model) {
                        level->SecurityName = model->SecurityName;
                        level->LotDecimals = model->LotDecimals;
                    }
                    // Until the relink below, the level is in this vector and perhaps in the
                    // view's items, but not yet in the list that will hold it.
                    rows.insert(rows.begin() + qsizetype(place), level);
                    ++m_nSyntheticLevels;
                    ++m_nVisibleRows;
                    inserted = true;
                    if (toView) {
                        // Items stand for the rows that are not deleted.
                        int item = 0;
                        // A place among the rows is not an item position: with place 3 and one
                        // deleted row before it, the item goes in at 2.
                        for (size_t i = 0; i < place; ++i)
                            item += Deleted(rows[i]) ? 0 : 1;
                        m_items.Insert(item, level);
                    }
                }
            }

            // A level added just above is in rows too, so it gets its order's balance here like
            // any other. Price and side must both match.
            for (CItem* r : rows) {
                CLQuotation* q = Quote(r);
                if (q && q->PRICE == o->PRICE && q->BUYSELL == o->BUYSELL) {
                    q->OwnBalance += o->BALANCE;
                    q->OwnCount += 1;
                    q->OwnOrders.append(o->ORDERNO);
                }
            }
        }
    }

    // The rows are only unlinked and linked again, now with the new levels among them; none is
    // deleted.
    if (inserted) {
        while (!IsEmpty())
            RemoveTail();
        for (CItem* r : rows)
            AddTail(r);
    }
    // Added and removed levels shift the rows, so the ids are dealt out again from 1 in list
    // order.
    int id = 0;
    for (CItem* r : *this)
        r->m_nId = ++id;
}

// The step ParseOrderbook uses inside its own batch; flushing, marking and sorting are left to it.
void CTableBase::MergeOwnOrdersToView()
{
    MergeOwnOrdersImpl(true);
}

// The merge on its own, for use outside a block: it does the flush, marks, sort and repaint that
// ParseOrderbook otherwise does.
void CTableBase::MergeOwnOrders()
{
    IListSink* sink = m_items.Sink();
    if (!sink || m_nTableCode != TableCode::ORDERBOOK) {
        MergeOwnOrdersImpl(false);
        return;
    }
    // A bound book keeps one item per shown level, and its marks and sums
    // follow the levels the merge added or took away.
    MergeOwnOrdersImpl(true);
    // MarkBestQuotes hands item positions to the sink, so the view must first have heard of the
    // items added or removed.
    m_items.Flush();
    MarkBestQuotes();
    if (m_nSortDir != 0)
        Sort();
    sink->InvalidateAll();
}

// --- Best quotes ----------------------------------------------------------------------------------

void CTableBase::MarkBestQuotes()
{
    // Works on items, not on the row list, so it needs a bound view and takes the rows in the
    // order shown.
    IListSink* sink = m_items.Sink();
    if (!sink)
        return;
    const int n = m_items.Count();
    int bestBid = -1, farBid = -1, bestOffer = -1, farOffer = -1;
    int32_t bestBidPrice = 0, farBidPrice = 0, bestOfferPrice = 0, farOfferPrice = 0;
    for (int i = 0; i < n; ++i) {
        CLQuotation* q = Quote(m_items.RowAt(i));
        if (!q || Deleted(q))
            continue;
        // Old marks go from every live quote, even one without a price, since the best may have
        // moved since the last call.
        q->m_nMarks &= uint8_t(~(kMarkOwnBuy | kMarkOwnSell));
        if (q->PRICE == 0)
            continue;
        if (Is(q->BUYSELL, u'B')) {
            // Levels added for own orders compete too, as only the price counts. Among equal bids
            // the later item wins, among equal offers the earlier.
            if (bestBid < 0 || q->PRICE >= bestBidPrice) {
                bestBid = i;
                bestBidPrice = q->PRICE;
            }
            if (farBid < 0 || q->PRICE <= farBidPrice) {
                farBid = i;
                farBidPrice = q->PRICE;
            }
        } else if (Is(q->BUYSELL, u'S')) {
            if (bestOffer < 0 || q->PRICE < bestOfferPrice) {
                bestOffer = i;
                bestOfferPrice = q->PRICE;
            }
            if (farOffer < 0 || q->PRICE > farOfferPrice) {
                farOffer = i;
                farOfferPrice = q->PRICE;
            }
        }
    }
    // Bit 0 marks the best bid, bit 1 the best offer.
    if (bestBid >= 0)
        Quote(m_items.RowAt(bestBid))->m_nMarks |= 0x01;
    if (bestOffer >= 0)
        Quote(m_items.RowAt(bestOffer))->m_nMarks |= 0x02;

    // The bid is preferred when both options are set; the offer gets the focus if no bid was
    // found.
    int focus = -1;
    if (FindBestBuy && bestBid >= 0)
        focus = bestBid;
    else if (FindBestSell && bestOffer >= 0)
        focus = bestOffer;
    if (focus >= 0) {
        sink->FocusItem(focus);
        // Centred: first the rows above, then those below, then the item.
        const int half = std::max(sink->ItemsPerPage(), 0) / 2;
        // With 10 items per page and the focus on 20, half is 5: items 16 and 25 are shown first,
        // which fills the page around 20. Both ends are clamped to the list.
        sink->EnsureVisible(std::max(focus - half + 1, 0));
        sink->EnsureVisible(std::min(focus + half, n - 1));
        sink->EnsureVisible(focus);
    }

    // Walks from the best quote to the end of the list, passing over deleted rows and the other
    // side. Bids of 5, -1 and 7 get the sums 5, -1 and 12.
    auto accumulate = [this, n](int from, int step, char16_t side) {
        int64_t total = 0;
        for (int i = from; i >= 0 && i < n; i += step) {
            CLQuotation* q = Quote(m_items.RowAt(i));
            if (!q || Deleted(q) || !Is(q->BUYSELL, side))
                continue;
            if (q->QUANTITY < 1) {
                q->CumQuantity = -1;
            } else {
                total += q->QUANTITY;
                q->CumQuantity = total;
            }
        }
    };
    // The sums run towards the farthest price. With the best bid at item 2 and the farthest at 4
    // the step is +1, in a book listed the other way round -1.
    if (bestBid >= 0)
        accumulate(bestBid, farBid < bestBid ? -1 : 1, u'B');
    if (bestOffer >= 0)
        accumulate(bestOffer, farOffer > bestOffer ? 1 : -1, u'S');
}

// --- Blocks ---------------------------------------------------------------------------------------

int CTableBase::ParseOrderbook(const char*& cursor, const char* end, int fullLoad)
{
    // Without a view there is nothing to mark or select, and the general parser does the work.
    IListSink* sink = m_items.Sink();
    if (!sink)
        return _ParseData(cursor, end, fullLoad);
    if (m_pSession && !m_pSession->IsConnected()) {
        // Nothing is applied, but a grouped reply's next block must still be
        // read from its own start.
        SkipBlock(cursor, end);
        return 0;
    }
    bool redrawOff = false;
    try {
        // Read before any row moves, since the position may mean another level afterwards.
        const int selected = sink->SelectedItem();
        bool anchored = false;
        int32_t anchorPrice = 0;
        QString anchorSide;
        // The selection is to follow its price and side instead of its position.
        if (AnchorSelection) {
            if (const CLQuotation* q = Quote(m_items.RowAt(selected))) {
                anchored = true;
                anchorPrice = q->PRICE;
                anchorSide = q->BUYSELL;
            }
        }
        m_pLastRow = nullptr;
        m_strError.clear();
        m_nError = kTableErrorNone;

        // Kept because the flags are read again from the head and the byte count is taken from
        // here.
        const char* const start = cursor;
        bool clear = false;
        int32_t rows = 0;
        // A result of 0 or more is final and goes straight to the caller; a negative one means the
        // rows are still to be read.
        if (const int decided = ReadBlockHead(cursor, end, fullLoad != 0, clear, rows); decided >= 0)
            return decided;
        // A block of changes only leaves the rows it does not name in place,
        // now and from then on.
        const bool changesOnly = (field_values::LoadLittleEndian<uint32_t>(start + 4, 4) & 0x40000000u) != 0;
        if (changesOnly)
            m_bPositional = 0;
        const char* c = start + 8;

        redrawOff = (FastRedraw && !sink->IsDoubleBuffered()) || (Extended && ExtendedMode != 2);
        if (redrawOff)
            sink->SetRedraw(false);
        m_items.BeginBatch();

        // Added levels must be gone before parsing: ParseRow gets the row's number in the block,
        // and the trimming below compares the row count with the rows read.
        RemoveSyntheticLevels();
        if (fullLoad || clear)
            CreateTotalRow();

        int result = 1;
        int32_t reached = 0;
        CItem* lastRow = nullptr;
        // A cancel or a bad row ends the loop with result 0, but the steps below still run, so the
        // view shows the rows read so far.
        for (; reached < rows; ++reached) {
            if (m_bCancel) {
                // The request is used up here, or the next block would be cancelled too.
                m_bCancel = 0;
                result = 0;
                LogError(QStringLiteral("%1: **Error** CTableBase::ParseOrderbook: Forcefully cancelled in table %2")
                             .arg(SlotNumber())
                             .arg(m_nTableCode));
                break;
            }
            CItem* row = nullptr;
            if (!ParseRow(c, end, reached, fullLoad, clear ? 1 : 0, row)) {
                result = 0;
                LogError(QStringLiteral("%1: **Error** CTableBase::ParseOrderbook: %2").arg(SlotNumber()).arg(m_strError));
                break;
            }
            lastRow = row;
        }
        m_nLastParseResult = result;
        m_pLastRow = lastRow;

        // The block is the whole book, so what lies beyond it is stale: 20 rows before and 15 read
        // means rows 19 down to 15 go, from the end so that the indexes hold.
        if (!changesOnly)
            while (GetCount() > reached)
                RemoveRowAt(GetCount() - 1);
        m_items.Flush();

        MergeOwnOrdersToView();

        // Automation clients get the whole book after every block.
        if (IRowNotices* n = Notices()) {
            // Sent after the merge, so clients also get the own sums and the added levels.
            n->FireClearTable(m_nTableCode, m_strParams);
            n->FireReplBegin(m_nTableCode, m_strParams);
            for (CItem* row : *this)
                n->FireAddRow(m_nTableCode, m_strParams, row);
            n->FireReplEnd(m_nTableCode, m_strParams);
        }

        m_items.Flush();
        MarkBestQuotes();
        if (m_nSortDir != 0)
            Sort();
        if (FindNewRow)
            ShowNewestRow();

        // Falls back to the old position if the anchored level is no longer in the book.
        int restore = selected;
        if (anchored) {
            for (int i = 0; i < m_items.Count(); ++i) {
                const CLQuotation* q = Quote(m_items.RowAt(i));
                if (q && q->PRICE == anchorPrice && q->BUYSELL == anchorSide) {
                    restore = i;
                    break;
                }
            }
        }
        m_items.EndBatch();
        // The book may have become shorter than the old position.
        if (restore != -1 && restore < m_items.Count())
            sink->SelectItem(restore);
        sink->SetRedraw(true);
        sink->InvalidateAll();
        if (m_pSession)
            m_pSession->NotifyDataLoaded(fullLoad ? 0 : 1, m_nTableCode);

        m_nTotalBytes += (c - start) + 4;
        cursor = c;
        return result;
    } catch (...) {
        // The exception may have come before the batch was opened or after it was closed, hence
        // the test. Painting is switched on again, or the view would stay frozen.
        LogError(QStringLiteral("%1: **Error** CTableBase::ParseOrderbook: Exception occurred").arg(SlotNumber()));
        if (m_items.InBatch())
            m_items.EndBatch();
        sink->SetRedraw(true);
        return 0;
    }
}
