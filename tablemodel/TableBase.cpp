/*
 * Keeps the rows of one server table, fills them from binary blocks and mirrors them as items of
 * an optional list view. ParseData chooses the path: without a sink _ParseData just stores rows
 * and sends notices, with one ParseIntoView also maintains items, sorting, selection and sound,
 * and an order book shown in a view goes to ParseOrderbook. On the two block paths each row is
 * read under m_cs, tracked if it is an order, linked, and then announced to the session's row
 * notices. Items point at rows, so an item has to go before its row does. Rows changed between
 * sorts are collected so that the next sort can move a few instead of ordering the whole table.
 */
#include "tablemodel/TableBase.h"

#include "core/iface/MicexCodes.h"
#include "core/iface/MicexIface.h"
#include "platform/Exceptions.h"
#include "tables/rows/Depository.h"
#include "tables/rows/Order.h"
#include "tables/rows/Security.h"

#include <QMutexLocker>

#include <cstring>


namespace {

// Fallback for tables that have no m_pBeeper of their own. Nothing here deletes it, so whoever
// sets it must keep it alive or set it back to null.
IBeeper* g_beeper = nullptr;

// Serves both as the length of a beep and as the pause after it.
constexpr int kBeepMs = 50;

} // namespace

void SetDefaultBeeper(IBeeper* beeper) { g_beeper = beeper; }
IBeeper* DefaultBeeper() { return g_beeper; }

// Matches on the first three characters, so a longer code such as "SUR1" still gives "RUB". A code
// with any other prefix gives an empty string, which callers must expect.
QString ITableSession::GetCurrencyName(const QString& code) const
{
    if (code.isEmpty())
        return QString();
    const QString three = code.left(3);
    if (three == QLatin1String("SUR") || three == QLatin1String("RUB"))
        return QStringLiteral("RUB");
    return QString();
}

// The slot number is padded with zeros to two digits: slot 3 gives "Documents\03" and slot 12
// gives "Documents\12".
QString ITableSession::DocumentSection() const
{
    return QStringLiteral("Documents\\%1").arg(SlotNumber(), 2, 10, QLatin1Char('0'));
}

CTableBase::CTableBase()
{
    m_clientCodes.reserve(10);
}

CTableBase::~CTableBase()
{
    // The session may be going away with its replicas: it hears nothing more.
    m_pSession = nullptr;
    // With the sink and the session both cleared, the row removal that follows reaches neither the
    // view nor ReferenceRowsRemoving.
    m_items.SetSink(nullptr);
    RemoveAllRows();
}

// --- Small helpers -----------------------------------------------------------------

int CTableBase::SlotNumber() const
{
    return m_pSession ? m_pSession->SlotNumber() : 0;
}

// Null when there is no session or the session has no listener, so callers test the result before
// firing.
IRowNotices* CTableBase::Notices() const
{
    return m_pSession ? m_pSession->RowNotices() : nullptr;
}

void CTableBase::LogError(const QString& text) const
{
    if (m_pSession && m_pSession->LogErrors())
        m_pSession->Log(text);
}

// Rows of these tables are the ones other replicas may link to. The answer decides whether the
// session is told when rows go away or have been loaded again.
bool CTableBase::IsReferenceTable() const
{
    switch (m_nTableCode) {
    case TableCode::SECURITIES:
    case TableCode::CROSSRATES:
    case TableCode::BOARDS:
    case TableCode::CROSSBOARDS:
        return true;
    default:
        return false;
    }
}

// Limits the items in the view, not the rows in the replica. Zero means no limit, and since
// callers test for a value above zero, a negative setting has the same effect.
int CTableBase::ItemCap() const
{
    if (!m_pSession)
        return 0;
    const TableSessionSettings s = m_pSession->Settings();
    switch (m_nTableCode) {
    case TableCode::TRADES: return s.lastTrades;
    case TableCode::ALL_TRADES: return s.lastAllTrades;
    case TableCode::NEWS: return s.lastNews;
    default: return 0;
    }
}

// --- Binding and descriptions ------------------------------------------------------------

void CTableBase::AttachView(IListSink* sink)
{
    // The sink has to be set first, because RefreshView returns at once without one.
    m_items.SetSink(sink);
    RefreshView(true, true);
}

// The rows stay in place. Later blocks take the _ParseData path until a view is attached again.
void CTableBase::DetachView()
{
    m_items.SetSink(nullptr);
}

const CMicexMessage* CTableBase::FindTableDesc(const QString& tableName) const
{
    // A table the broker server serves without the exchange describing it
    // (risk rates, positions and the like) is still described, by the broker
    // server: without it the table would neither sort nor know its fields' types.
    const CMicexMessage* table = m_pExchangeIface ? m_pExchangeIface->FindTable(tableName) : nullptr;
    // The exchange's description wins when both interfaces know the table.
    if (!table && m_pBrokerIface)
        table = m_pBrokerIface->FindTable(tableName);
    return table;
}

// Null means either that neither interface describes the table or that the table has no output
// field with this id.
const CMicexField* CTableBase::FindFieldDesc(int fieldCode) const
{
    const CMicexMessage* table = FindTableDesc(m_strTableName);
    if (!table)
        return nullptr;
    return table->GetOutFields().FindById(fieldCode);
}

QString CTableBase::GetTableCaption() const
{
    const CMicexMessage* table = FindTableDesc(m_strTableName);
    QString caption = table ? table->GetDisplayName() : QString();
    // One of board and security code is enough to try the lookup. If the security isn't found, the
    // caption stays without the name in brackets.
    if (m_pSession && !(m_strOrderbookBoard.isEmpty() && m_strOrderbookSecCode.isEmpty())) {
        if (const CLSecurity* s = m_pSession->FindSecurity(m_strOrderbookBoard, m_strOrderbookSecCode, false))
            caption += QStringLiteral(" (") + s->GetDisplayName() + QLatin1Char(')');
    }
    return caption;
}

// --- Rows ----------------------------------------------------------------------------------

void CTableBase::RemoveAllRows()
{
    // No item may outlive its row, and no other replica may keep a link into
    // rows about to be freed.
    if (m_items.Count() > 0)
        m_items.RemoveAll();
    // Told while the rows still exist, so that links into them can be dropped before they are
    // freed. An empty table has nothing to announce.
    if (!IsEmpty() && IsReferenceTable() && m_pSession)
        m_pSession->ReferenceRowsRemoving(*this);
    // These members hold row pointers or row positions, which would be stale once the base class
    // has freed the rows.
    m_pLastRow = nullptr;
    m_nOldestScan = 0;
    m_nSyntheticLevels = 0;
    ForgetChangedRows();
    CMteList::RemoveAllRows();
}

// Returns -1 when there is no row at the position, otherwise what the base class returns for the
// removal.
int CTableBase::RemoveRowAt(qsizetype position)
{
    CItem* row = GetAt(position);
    if (!row)
        return -1;
    // The caller deletes the item first; an item left over would point at a
    // freed row.
    const int item = m_items.IndexOf(row);
    if (item >= 0)
        m_items.RemoveAt(item);
    if (m_pLastRow == row)
        m_pLastRow = nullptr;
    // Later rows move down by one, so a remembered scan position could skip a row that still has
    // an item.
    m_nOldestScan = 0;
    // The list of changed rows may hold the pointer about to be freed. Clearing it costs a whole
    // sort next time.
    ForgetChangedRows();
    // Rows of other replicas may point at this one: they drop their links
    // before it goes and link again to what is left.
    const bool reference = IsReferenceTable() && m_pSession;
    if (reference)
        m_pSession->ReferenceRowsRemoving(*this);
    const int id = CMteList::RemoveRowAt(position);
    if (reference)
        m_pSession->ReferenceRowsLoaded(*this);
    return id;
}

// Adds the list item for the total row at once, because this row doesn't come through ParseRow.
// Just the positions table applies its filter here; elsewhere the row is shown whenever the base
// class makes one.
CItem* CTableBase::CreateTotalRow()
{
    CItem* row = CMteList::CreateTotalRow();
    if (!row)
        return nullptr;
    RowItemRecord record;
    record.rowId = row->m_nId;
    record.isNew = 1;
    record.hidden = m_nTableCode == TableCode::SVR_POSITIONS && !FilterRow(row) ? 1 : 0;
    record.row = row;
    UpdateListItem(record, true);
    return row;
}

CItem* CTableBase::CloneRow(const CItem* row) const
{
    return CMteList::CloneRow(row);
}

// --- Parse path ------------------------------------------------------------------------------

void CTableBase::EmptyForBlock(qsizetype rows, bool withItems)
{
    // Items go first because they point at the rows that ClearForBlock discards. The path without
    // a view passes false.
    if (withItems)
        m_items.RemoveAll();
    ClearForBlock(rows);
}

// Keeps m_activeOrders in step with the latest status: an order with status "O" is entered under
// its number, and one with another status is taken out. The map holds plain row pointers.
void CTableBase::TrackActiveOrder(CItem* row)
{
    if (row->m_nKind != CLOrder::kKind || !RowCast<CLOrder>(row))
        return;
    auto* order = static_cast<CLOrder*>(row);
    if (order->STATUS == QLatin1String("O"))
        m_activeOrders.insert(order->ORDERNO, row);
    else
        m_activeOrders.remove(order->ORDERNO);
    // Counts order rows as they are parsed, so an order that is updated twice after its arrival
    // adds three.
    ++m_nOrderRows;
}

void CTableBase::FireRowNotice(CItem* row, bool isNew)
{
    IRowNotices* n = Notices();
    if (!n)
        return;
    // A new row is announced as added even if it arrives deleted. An existing row counts as a
    // deletion just in the update that sets its deleted state; a later change to the same deleted
    // row is an ordinary update.
    if (isNew)
        n->FireAddRow(m_nTableCode, m_strParams, row);
    else if ((row->m_nMarks & kMarkDeletedChanged) && (row->m_nState & kStateDeleted))
        n->FireDeleteRow(m_nTableCode, m_strParams, row);
    else
        n->FireUpdateRow(m_nTableCode, m_strParams, row);
}

int CTableBase::ParseRow(const char*& cursor, const char* end, int index, int fullLoad, int clear, CItem*& row)
{
    // The lock is held for one row, not for the block, so another holder of m_cs can get in
    // between rows.
    QMutexLocker lock(&m_cs);
    row = nullptr;
    if (!ReadRow(cursor, end, index, fullLoad, clear, row) || !row)
        return 0;

    TrackActiveOrder(row);
    if (!row->m_bNew)
        NoteChangedRow(row);
    if (row->m_bNew) {
        ReadProfileLists(row);
        // Rows that arrive deleted or hidden are left out of the counts, so they cause no sound in
        // BeepForBlock.
        const bool shown = (row->m_nState & (kStateDeleted | kStateHidden)) == 0;
        if (row->m_nKind == CLOrder::kKind && shown)
            ++m_nNewOrders;
        if (m_nTableCode == TableCode::TRADES && row->m_nKind == 5 && shown)
            ++m_nNewTrades;
    }
    // Links are set before the filter and the notices run, so both see the row with its links in
    // place.
    LinkRow(row);

    RowItemRecord record;
    record.rowId = row->m_nId;
    record.isNew = row->m_bNew;
    record.hidden = FilterRow(row) ? 0 : 1;
    record.row = row;

    // On this path order book rows and hidden rows send no row notice.
    if (m_nTableCode != TableCode::ORDERBOOK && !(row->m_nState & kStateHidden))
        FireRowNotice(row, row->m_bNew != 0);

    // A row with a negative id gets no list item from here.
    if (record.rowId >= 0 && m_items.Sink()) {
        // An order that only changed keeps its item while no status filter is
        // in force; one the filter now rejects loses it whatever the count.
        const bool keepItem = !record.isNew && m_nTableCode == TableCode::ORDERS && m_nExcludedStatusCount == 0
                              && !record.hidden && m_items.IndexOf(row) >= 0;
        if (!keepItem)
            UpdateListItem(record, fullLoad != 0);
    }
    return 1;
}

// Counterpart of ParseRow for a table without a view: same lock and same row steps, but no filter,
// no items and no counting for sounds.
bool CTableBase::ParseRowLocked(const char*& cursor, const char* end, int index, int fullLoad, int clear,
                                CItem*& row)
{
    QMutexLocker lock(&m_cs);
    row = nullptr;
    if (!ReadRow(cursor, end, index, fullLoad, clear, row) || !row)
        return false;
    AfterRowUpdate(row);
    return true;
}

// Does the bookkeeping a row needs after its fields have been read. It takes no lock itself;
// ParseRowLocked calls it with m_cs held.
bool CTableBase::AfterRowUpdate(CItem* row)
{
    if (!row)
        return false;
    TrackActiveOrder(row);
    if (row->m_bNew)
        ReadProfileLists(row);
    else
        NoteChangedRow(row);
    LinkRow(row);
    if (!(row->m_nState & kStateHidden))
        FireRowNotice(row, row->m_bNew != 0);
    return true;
}

int CTableBase::ParseData(const char*& cursor, const char* end, int fullLoad)
{
    // Reset for each block, so that the sounds reflect this block alone.
    m_nNewOrders = 0;
    m_nNewTrades = 0;

    // Without a view the session is notified even when the block failed, and the error is logged
    // after that. The notification carries 0 for a full load and 1 for an update.
    if (!m_items.Sink()) {
        const int result = _ParseData(cursor, end, fullLoad);
        if (m_pSession)
            m_pSession->NotifyDataLoaded(fullLoad ? 0 : 1, m_nTableCode);
        if (!result)
            LogError(QStringLiteral("%1: **Error** CTableBase::_ParseData: %2").arg(SlotNumber()).arg(m_strError));
        return result;
    }

    if (m_nTableCode == TableCode::ORDERBOOK)
        return ParseOrderbook(cursor, end, fullLoad);

    try {
        return ParseIntoView(cursor, end, fullLoad != 0);
    } catch (...) {
        LogError(QStringLiteral("%1: **Error** CTableBase::ParseData: Exception occurred").arg(SlotNumber()));
        // The view must not stay frozen with painting off.
        if (m_items.InBatch()) {
            m_items.EndBatch();
            m_items.Sink()->SetRedraw(true);
        }
        return 0;
    }
}

namespace {
// The rows of a block being parsed, in a buffer kept from block to block on
// the parsing thread: a fresh one for every block of ten thousand rows costs
// a fault on each of its pages. A block parsed meanwhile (re-entered) gets a
// buffer of its own.
class BlockRows {
public:
    // Swapping leaves an empty vector in the thread's slot, which is what a nested block finds and
    // uses. The expected count is clamped at zero before it becomes an unsigned size.
    explicit BlockRows(qsizetype expected)
    {
        rows.swap(Kept());
        rows.clear();
        rows.reserve(size_t(std::max<qsizetype>(expected, 0)));
    }
    ~BlockRows()
    {
        rows.clear();
        // A buffer that grew beyond 65536 entries is freed instead of being held for the life of
        // the thread. After nested blocks the outer buffer takes the slot back and the inner one
        // is freed with the outer object.
        if (rows.capacity() <= kKeptRows)
            Kept().swap(rows);
    }
    BlockRows(const BlockRows&) = delete;
    BlockRows& operator=(const BlockRows&) = delete;

    std::vector<CItem*> rows;

private:
    static constexpr size_t kKeptRows = size_t(1) << 16;
    static std::vector<CItem*>& Kept()
    {
        thread_local std::vector<CItem*> kept;
        return kept;
    }
};
} // namespace

int CTableBase::ParseIntoView(const char*& cursor, const char* end, bool fullLoad)
{
    IListSink* sink = m_items.Sink();
    const char* const start = cursor;
    bool clear = false;
    int32_t rows = 0;
    // A result of zero or more from the head settles the block and is returned as it is; a
    // negative one means there are rows to read.
    if (const int decided = ReadBlockHead(cursor, end, fullLoad, clear, rows); decided >= 0)
        return decided;

    const int selected = sink->SelectedItem();
    // A connection keeps its selection by its id across a rebuilt table.
    bool hadConnection = false;
    // The id is copied because the row behind the selected item may be freed when the block
    // empties the table.
    int32_t selectedConnection = 0;
    if (m_nTableCode == TableCode::SVR_CONNECTIONS)
        if (const auto* c = dynamic_cast<const CAConnection*>(m_items.RowAt(selected))) {
            hadConnection = true;
            selectedConnection = c->CONNECTIONID;
        }
    const int horizontal = sink->HorizontalPosition();
    const int top = sink->TopIndex();
    // Rows begin 8 bytes after the start of the block. From here on they are read through c, and
    // cursor is set at the end.
    const char* c = start + 8;

    sink->SetRedraw(false);
    m_items.BeginBatch();

    // A positional table is rebuilt by every block, other tables by a full load or when the head
    // asks for clearing.
    const bool emptied = m_bPositional || clear || fullLoad;
    bool replEndOwed = false;
    if (emptied) {
        // Size the key map for the rows the block can hold, not for what an
        // untrusted count word claims.
        EmptyForBlock(std::min<qsizetype>(rows, (end - c) / 5), true);
        if (IRowNotices* n = Notices())
            n->FireClearTable(m_nTableCode, m_strParams);
        // A full load sends no replication begin or end. An update that empties the table sends
        // both, and gets a total row just when the head asked for clearing.
        if (fullLoad) {
            CreateTotalRow();
        } else {
            if (IRowNotices* n = Notices())
                n->FireReplBegin(m_nTableCode, m_strParams);
            replEndOwed = true;
            if (clear)
                CreateTotalRow();
        }
    }

    // A double-buffered view is repainted once at the end, so the invalidation of single items is
    // skipped until then.
    const bool fastPaint = sink->IsDoubleBuffered() && FastRedraw;
    int result = 1;
    CItem* lastRow = nullptr;
    // A row takes at least 5 bytes, so the bytes left bound the reservation: a count of 1000000
    // with 500 bytes left reserves 100 entries.
    BlockRows parsed(std::min<qsizetype>(rows, (end - c) / 5));
    std::vector<CItem*>& block = parsed.rows;
    for (int32_t i = 0; i < rows; ++i) {
        if (m_bCancel) {
            // The request is used up here; left set, it would also stop the next block. Rows
            // already read stay in the table.
            m_bCancel = 0;
            result = 0;
            LogError(QStringLiteral("%1: **Error** CTableBase::ParseData: Forcefully cancelled in table %2")
                         .arg(SlotNumber())
                         .arg(m_nTableCode));
            break;
        }
        CItem* row = nullptr;
        if (!ParseRow(c, end, i, fullLoad ? 1 : 0, clear ? 1 : 0, row)) {
            result = 0;
            break;
        }
        lastRow = row;
        block.push_back(row);
        // Row ids of a positional table run one ahead of the items: id 1 is item 0. Id 0 therefore
        // has no item to invalidate.
        if (m_bPositional && row->m_nId > 0 && !fastPaint)
            m_items.Invalidate(row->m_nId - 1);
    }

    // Runs after a cancelled or failed block too, with the rows that were read.
    AddBlockToFile(block);
    if (replEndOwed)
        if (IRowNotices* n = Notices())
            n->FireReplEnd(m_nTableCode, m_strParams);
    m_nLastParseResult = result;
    m_pLastRow = lastRow;
    // The rebuild replaced the rows, so replicas that link to this table get the chance to link to
    // the new ones.
    if (emptied && IsReferenceTable() && m_pSession)
        m_pSession->ReferenceRowsLoaded(*this);

    m_items.Flush();
    if (m_nSortDir != 0)
        Sort();
    // Comes after the sort, since sorting decides which item the newest row has.
    if (FindNewRow)
        ShowNewestRow();
    int restore = selected;
    if (hadConnection) {
        for (int i = 0; i < m_items.Count(); ++i) {
            const auto* c = dynamic_cast<const CAConnection*>(m_items.RowAt(i));
            if (c && c->CONNECTIONID == selectedConnection) {
                restore = i;
                break;
            }
        }
    }
    // Selection is put back just after a rebuild. It is dropped if nothing was selected before
    // (-1) or the list is now too short for the old index.
    if (emptied && restore != -1 && restore < m_items.Count())
        sink->SelectItem(restore);
    m_items.EndBatch();
    sink->SetRedraw(true);
    if (emptied && m_items.Count() > 0)
        sink->ScrollTo(horizontal, top);
    // Makes up for the item invalidations that were skipped while the rows were read.
    if (fastPaint)
        sink->InvalidateAll();

    if (m_pSession)
        m_pSession->NotifyDataLoaded(fullLoad ? 0 : 1, m_nTableCode);
    BeepForBlock();

    // The rows after a failed one cannot be located: the cursor stays where
    // reading stopped.
    m_nTotalBytes += (c - start) + 4;
    cursor = c;
    return result;
}

// However many orders or trades a block brought, it sounds once for orders and twice for trades,
// each according to its own setting. Nothing sounds without a session or a beeper.
void CTableBase::BeepForBlock()
{
    if (!m_pSession)
        return;
    IBeeper* beeper = m_pBeeper ? m_pBeeper : g_beeper;
    if (!beeper)
        return;
    const TableSessionSettings s = m_pSession->Settings();
    if (s.beepOnOrders && m_nNewOrders > 0) {
        beeper->Beep(s.beepOnOrdersFreq, kBeepMs);
        beeper->Pause(kBeepMs);
    }
    if (s.beepOnTrades && m_nNewTrades > 0) {
        for (int i = 0; i < 2; ++i) {
            beeper->Beep(s.beepOnTradesFreq, kBeepMs);
            beeper->Pause(kBeepMs);
        }
    }
}

int CTableBase::_ParseData(const char*& cursor, const char* end, int fullLoad)
{
    m_pLastRow = nullptr;
    m_strError.clear();
    m_nError = kTableErrorNone;

    const char* const start = cursor;
    bool clear = false;
    int32_t rows = 0;
    if (const int decided = ReadBlockHead(cursor, end, fullLoad != 0, clear, rows); decided >= 0)
        return decided;
    const char* c = start + 8;

    IRowNotices* n = Notices();
    // The block that empties a whole-table table: one row of no fields.
    if (m_bPositional && rows == 1 && end - c >= 5 && c[0] == 0 && field_values::LoadLittleEndian<int32_t>(c + 1, 4) == 0) {
        // No rows are stored, but listeners still get the clear notice and, for an update, a
        // matching begin and end.
        EmptyForBlock(0, false);
        if (n) {
            n->FireClearTable(m_nTableCode, m_strParams);
            if (!fullLoad) {
                n->FireReplBegin(m_nTableCode, m_strParams);
                n->FireReplEnd(m_nTableCode, m_strParams);
            }
        }
        if (IsReferenceTable() && m_pSession)
            m_pSession->ReferenceRowsLoaded(*this);
        // The empty row is 5 bytes long: one byte and a four-byte zero.
        cursor = c + 5;
        return 1;
    }

    const bool emptied = fullLoad || m_bPositional || clear;
    bool replEndOwed = false;
    if (emptied) {
        EmptyForBlock(std::min<qsizetype>(rows, (end - c) / 5), false);
        if (n) {
            n->FireClearTable(m_nTableCode, m_strParams);
            if (!fullLoad) {
                n->FireReplBegin(m_nTableCode, m_strParams);
                replEndOwed = true;
            }
        }
    }
    // The base version is called directly, because there are no items to update on this path.
    if (fullLoad || clear)
        CMteList::CreateTotalRow();

    int result = 1;
    BlockRows parsed(std::min<qsizetype>(rows, (end - c) / 5));
    std::vector<CItem*>& block = parsed.rows;
    for (int32_t i = 0; i < rows; ++i) {
        if (m_bCancel) {
            m_bCancel = 0;
            result = 0;
            break;
        }
        CItem* row = nullptr;
        if (!ParseRowLocked(c, end, -1, fullLoad, clear ? 1 : 0, row)) {
            // A cancel request that arrived during the failing row is dropped with the block, so
            // it can't stop the next one.
            m_bCancel = 0;
            result = 0;
            break;
        }
        m_pLastRow = row;
        block.push_back(row);
    }

    // Rows read before a failure stay in the replica and so go to the file
    // too; automation gets the end of the replication it was told began.
    AddBlockToFile(block);
    // Own orders are merged once the block's levels are in.
    if (m_nTableCode == TableCode::ORDERBOOK)
        MergeOwnOrders();
    if (replEndOwed && n)
        n->FireReplEnd(m_nTableCode, m_strParams);
    if (emptied && IsReferenceTable() && m_pSession)
        m_pSession->ReferenceRowsLoaded(*this);
    // Unlike ParseIntoView, a failure returns here without counting the bytes or moving the cursor
    // past the rows that were read.
    if (!result)
        return 0;
    m_nTotalBytes += (c - start) + 4;
    cursor = c;
    return 1;
}

void CTableBase::NoteChangedRow(CItem* row)
{
    // The next sort already covers the whole table, so there is no use in recording single rows.
    if (m_bRowsChangedSinceSort)
        return;
    // A few changed rows move to their places at the next sort; many call
    // for a sort of the whole table.
    if (m_nSortDir != 0 && m_changedSinceSort.size() < size_t(m_items.Count()) / 8 + 64)
        m_changedSinceSort.push_back(row);
    else
        ForgetChangedRows();
}

// Forgets which rows changed, not that something changed: the flag makes the next sort take the
// whole table.
void CTableBase::ForgetChangedRows()
{
    m_changedSinceSort.clear();
    m_bRowsChangedSinceSort = true;
}

// --- List items ----------------------------------------------------------------------------------

int CTableBase::UpdateListItem(const RowItemRecord& record, bool quiet)
{
    // The result is the index of the row's item, or -1 when the row has none after the call.
    if (!m_items.Sink() || !record.row)
        return -1;
    const int existing = m_items.IndexOf(record.row);
    // A row that the filter has come to reject loses the item it had.
    if (record.hidden) {
        if (existing >= 0)
            m_items.RemoveAt(existing);
        return -1;
    }
    if (!record.isNew && existing >= 0) {
        // The parse told the sort of the changed row.
        m_items.Changed(existing, true);
        const bool fastPaint = m_items.Sink()->IsDoubleBuffered() && FastRedraw;
        if (!fastPaint && !quiet)
            m_items.Invalidate(existing);
        return existing;
    }
    if (existing >= 0)
        return existing;  // a row has at most one item
    // Room is made before appending, so the count ends at the cap. With a cap of 80 and 100 items,
    // 21 go from the front and the new one makes 80.
    const int cap = ItemCap();
    if (cap > 0 && m_items.Count() >= cap) {
        // The oldest rows give way, wherever a sort has put their items.
        if (m_nSortDir != 0) {
            while (m_items.Count() >= cap)
                RemoveOldestItem();
        } else {
            m_items.RemoveFront(m_items.Count() - cap + 1);
        }
    }
    return m_items.Append(record.row);
}

// Walks the rows in replica order and removes the first item found, since in a sorted view the
// oldest row can be anywhere. m_nOldestScan remembers where to go on, so repeated calls don't
// search the same leading rows again.
void CTableBase::RemoveOldestItem()
{
    if (m_nOldestScan > GetCount())
        m_nOldestScan = 0;
    for (qsizetype i = m_nOldestScan; i < GetCount(); ++i) {
        const int item = m_items.IndexOf(GetAt(i));
        if (item >= 0) {
            m_items.RemoveAt(item);
            m_nOldestScan = i + 1;
            return;
        }
    }
    // No row from the scan position on had an item. The front item goes instead, so that the
    // caller's loop still makes progress.
    m_nOldestScan = 0;
    m_items.RemoveFront(1);
}

// Overwrites the item at the index, or appends when the index is past the last item. RefreshView
// calls it with rising indices.
void CTableBase::SetListItemAt(int index, const RowItemRecord& record)
{
    if (index < m_items.Count()) {
        // The item shows the record's row from now on; keeping the old row
        // would show rows the filter no longer passes.
        m_items.SetRowAt(index, record.row);
        const bool fastPaint = m_items.Sink() && m_items.Sink()->IsDoubleBuffered() && FastRedraw;
        if (!fastPaint)
            m_items.Invalidate(index);
        return;
    }
    // With a cap of 100 and 150 rows to show, the first 100 fill the list and each later row
    // pushes out the front item, leaving the last 100.
    const int cap = ItemCap();
    if (cap > 0 && m_items.Count() >= cap)
        m_items.RemoveFront(m_items.Count() - cap + 1);
    m_items.Append(record.row);
}

void CTableBase::RefreshView(bool clear, bool scroll)
{
    (void)scroll;  // the view keeps its place by itself
    IListSink* sink = m_items.Sink();
    // A view without columns has nothing to show yet, so its items are left alone.
    if (!sink || sink->HeaderColumnCount() <= 0)
        return;
    sink->SetRedraw(false);
    m_items.BeginBatch();
    if (clear)
        m_items.RemoveAll();
    // The merge below adds the own-order levels again.
    if (m_nTableCode == TableCode::ORDERBOOK)
        RemoveSyntheticLevels();
    m_nOldestScan = 0;
    // Items are reassigned to rows below, so the next sort has to order the whole table.
    ForgetChangedRows();
    // Counts the rows that pass the filter. If 30 pass where 100 items stood, the first 30 are
    // overwritten and the truncation drops the other 70.
    int i = 0;
    for (CItem* row : *this) {
        if (!FilterRow(row))
            continue;
        RowItemRecord record;
        record.rowId = row->m_nId;
        record.isNew = clear ? 1 : 0;
        record.row = row;
        SetListItemAt(i, record);
        ++i;
    }
    // A capped table keeps only its newest items.
    m_items.Truncate(std::min(i, m_items.Count()));
    // The order matters for the book: items are flushed, own orders are merged in, a second flush
    // follows, and then the best quotes are marked with the own levels included.
    m_items.Flush();
    if (m_nTableCode == TableCode::ORDERBOOK) {
        MergeOwnOrdersToView();
        m_items.Flush();
        MarkBestQuotes();
    }
    if (m_nSortDir != 0)
        Sort();
    m_items.EndBatch();
    sink->SetRedraw(true);
}

// Uses the row id as a position in the replica, so an id outside 0 to GetCount() - 1 gives -1, as
// does a row without an item.
int CTableBase::FindItemByRowId(int rowId) const
{
    if (rowId < 0 || rowId >= GetCount())
        return -1;
    return m_items.IndexOf(GetAt(rowId));
}

void CTableBase::ShowNewestRow()
{
    IListSink* sink = m_items.Sink();
    if (!sink)
        return;
    int item;
    // In a sorted view the newest row is found through the last row of the replica; otherwise it
    // is the last item. If the filter hides that last row, a sorted view doesn't move.
    if (m_nSortDir != 0) {
        const CItem* last = GetTail();
        item = last ? FindItemByRowId(last->m_nId) : -1;
    } else {
        item = m_items.Count() - 1;
    }
    if (item < 0)
        return;
    switch (m_nTableCode) {
    case TableCode::ORDERS:
    case TableCode::TRADES:
    case TableCode::ALL_TRADES:
    case TableCode::NEGDEALS:
    case TableCode::QUOTES:
    case TableCode::REPORTS:
    case TableCode::USTRADES:
    case TableCode::STOPORDERS:
    case TableCode::SVR_EVENTS:
        sink->EnsureVisible(item);
        break;
    // Here the new row is also selected, replacing the user's selection, while the tables above
    // are just scrolled to it.
    case TableCode::MESSAGES:
    case TableCode::NEWS:
        sink->ClearSelection();
        sink->SelectItem(item);
        sink->EnsureVisible(item);
        // The message and news windows show the new row's text.
        if (m_pSession)
            m_pSession->PostNewTextRow(m_nTableCode);
        break;
    default:
        break;
    }
}


