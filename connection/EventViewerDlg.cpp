/*
 * Shows log records in a sortable list window. Notices arrive as events and queue in m_pending;
 * one posted flush passes the burst to AddRecords, which applies the size cap and inserts through
 * CEventListModel. The model holds pointers only: m_rows keeps them sorted, m_arrival keeps the
 * order of coming so the oldest leave first, and m_tail holds extra end rows during InsertBatch.
 * The sort choice lives in the list's header, so ApplySort must follow each change to carry it
 * into the model. Records are ignored until InitWindow has set m_bInitDone.
 */
#include "connection/EventViewerDlg.h"

#include "connection/ConnectionHost.h"
#include "controls/CommandIds.h"
#include "controls/ListCtrlEx.h"
#include "controls/ListRoles.h"
#include "controls/WindowPlacement.h"
#include "core/EventList.h"
#include "platform/Profile.h"
#include "resources/HelpTopics.h"
#include "resources/ResourceImages.h"
#include "resources/strings/StringTable.h"
#include "tablemodel/CellColors.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QToolTip>

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

const QString CEventViewerDlg::kSection = QStringLiteral("Dialogs\\EventViewerDlg");

namespace {

// Start values of one column. The string id gives the title and is also the command id that shows
// or hides the column, so it must be unique and must not collide with the menu's own ids.
struct ColumnDefault {
    unsigned stringId;
    int format;
    // A base for DefaultColumnWidth, which also gets the title; not used as it stands.
    int width;
    bool visible;
};
// The position in this table is the column number that EventCellText and CompareEvents switch on,
// so the three change together. The event text has to stay last: with eight entries
// kEventTextColumn is 7.
constexpr ColumnDefault kColumns[] = {
    {2750, 1, 40, true},  {2751, 0, 80, true},  {2752, 0, 100, true}, {2753, 1, 40, false},
    {2754, 1, 80, true},  {2755, 0, 40, false}, {2756, 0, 40, false}, {2757, 0, 250, true},
};
constexpr int kEventColumns = int(sizeof(kColumns) / sizeof(kColumns[0]));
constexpr int kEventTextColumn = kEventColumns - 1;
// Limits what a cell shows, not what is stored; sorting and the tooltip use the whole text.
constexpr int kMaxEventText = 255;

// The function-local static registers the type once, on first use, so the posted event and the
// test in event() see the same number.
QEvent::Type FlushEventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// Compares instead of subtracting, so extreme values cannot overflow. Order(3, 5) gives -1 and
// Order(5, 5) gives 0.
template <class T>
int Order(T a, T b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

// TIME counts seconds since 1970; Qt turns it into the local time zone.
QDateTime LocalTime(const CLEventEx& record)
{
    return QDateTime::fromSecsSinceEpoch(record.TIME);
}

QColor FromRef(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A COLORREF has no alpha channel, so transparency is lost on the way through ToRef and FromRef.
COLORREF ToRef(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

} // namespace

QString EventCellText(const CLEventEx& record, int column)
{
    switch (column) {
    case 0: return QString::number(record.m_nId);
    case 1: return LocalTime(record).toString(QStringLiteral("dd.MM.yy"));
    case 2:
        // TIME2 is padded to three digits: 7 becomes "007", giving a text such as 12:30:05.007.
        return LocalTime(record).toString(QStringLiteral("HH:mm:ss."))
               + QStringLiteral("%1").arg(record.TIME2, 3, 10, QLatin1Char('0'));
    // Slot 0 is a slot like any other; only "no slot" (-1) stays empty.
    case 3: return record.m_nSlot >= 0 ? QString::number(record.m_nSlot) : QString();
    // The cast keeps a negative id from printing with a minus sign; 4660 shows as 00001234.
    case 4: return QStringLiteral("%1").arg(uint32_t(record.m_nThreadId), 8, 16, QLatin1Char('0'));
    case 5: return record.SOURCE;
    case 6: return record.CATEGORY;
    case 7: return record.EVENT.left(kMaxEventText);
    default: return QString();
    }
}

// Only the sign of the result counts. The cases have to follow the columns of EventCellText, but
// they compare raw values and not cell texts, so number 10 comes after 9.
int CompareEvents(const CLEventEx& a, const CLEventEx& b, int column)
{
    switch (column) {
    case 0: return Order(a.m_nId, b.m_nId);
    case 1:
    case 2:
        // The date and time columns share one key, the full time stamp: sorting by date also
        // orders the events within a day. Equal stamps fall back to the record number.
        if (int o = Order(a.TIME, b.TIME))
            return o;
        if (int o = Order(a.TIME2, b.TIME2))
            return o;
        return Order(a.m_nId, b.m_nId);
    // As an unsigned value the "no slot" -1 becomes 4294967295, so such records come after all
    // real slots in ascending order.
    case 3: return Order(uint32_t(a.m_nSlot), uint32_t(b.m_nSlot));
    case 4: return Order(uint32_t(a.m_nThreadId), uint32_t(b.m_nThreadId));
    case 5: return a.SOURCE.compare(b.SOURCE, Qt::CaseInsensitive);
    case 6: return a.CATEGORY.compare(b.CATEGORY, Qt::CaseInsensitive);
    case 7: return a.EVENT.compare(b.EVENT, Qt::CaseInsensitive);
    default: return 0;
    }
}

// --- model ---------------------------------------------------------------------------------

bool CEventListModel::Order::operator()(const CLEventEx* a, const CLEventEx* b) const
{
    // A negative column means unsorted and goes straight to the record numbers.
    if (column >= 0) {
        const int o = CompareEvents(*a, *b, column);
        if (o != 0)
            return ascending ? o < 0 : o > 0;
    }
    // Equal keys (and no sort at all) keep the order of the numbers, which
    // is the order the records were written in.
    if (a->m_nId != b->m_nId)
        return a->m_nId < b->m_nId;
    // The last resort for two records with the same number. Without it they would count as one key
    // and the index could not tell them apart.
    return a < b;
}

CEventListModel::CEventListModel(QObject* parent) : CColumnStoreModel(parent), m_rows(std::make_unique<Index>()) {}

int CEventListModel::rowCount(const QModelIndex& parent) const
{
    // The tail counts as rows too, so the number matches what RecordAt can deliver at each stage
    // of InsertBatch. A valid parent has no children, because the list is flat.
    return parent.isValid() ? 0 : int(m_rows->size() + m_tail.size());
}

// Sorted rows come first, the tail after them. With five sorted records and two in the tail, row 6
// gives m_tail[1] and row 7 gives null.
CLEventEx* CEventListModel::RecordAt(int row) const
{
    if (row < 0)
        return nullptr;
    if (size_t(row) < m_rows->size())
        return *m_rows->find_by_order(size_t(row));
    const size_t tail = size_t(row) - m_rows->size();
    return tail < m_tail.size() ? m_tail[tail] : nullptr;
}

int CEventListModel::RowOf(CLEventEx* record) const
{
    if (!record)
        return -1;
    // Presence is tested first, because order_of_key also answers for an absent record, with the
    // place it would take.
    if (m_rows->find(record) != m_rows->end())
        return int(m_rows->order_of_key(record));
    const auto tail = std::find(m_tail.begin(), m_tail.end(), record);
    return tail == m_tail.end() ? -1 : int(m_rows->size() + size_t(tail - m_tail.begin()));
}

// Turns persistent indexes into records while the old layout still holds. Once the rows have
// moved, the old row numbers would lead to other records.
std::vector<CLEventEx*> CEventListModel::HeldRecords(const QModelIndexList& held) const
{
    std::vector<CLEventEx*> records;
    records.reserve(size_t(held.size()));
    for (const QModelIndex& index : held)
        records.push_back(RecordAt(index.row()));
    return records;
}

// Re-sorts through a layout change and not a reset, so the selection and the current row stay with
// their records.
void CEventListModel::SetSort(int column, bool ascending)
{
    Order order;
    order.column = column;
    order.ascending = ascending;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    const std::vector<CLEventEx*> held = HeldRecords(from);
    // The comparison is fixed when an index is built, so a new order needs a new index. The old
    // one stays in place until all records are copied.
    auto rows = std::make_unique<Index>(order);
    for (CLEventEx* record : *m_rows)
        rows->insert(record);
    m_rows = std::move(rows);
    // Kept for Clear, which builds its empty index with the same order.
    m_order = order;
    QModelIndexList to;
    to.reserve(from.size());
    for (qsizetype i = 0; i < from.size(); ++i) {
        // Looks the record up in the new index, so m_rows must have been replaced by now.
        const int row = RowOf(held[size_t(i)]);
        to.append(row >= 0 ? createIndex(row, from[i].column()) : QModelIndex());
    }
    // Has to come before layoutChanged: views read their persistent indexes again on that signal.
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Returns the row the record took, or -1 for null or a record already shown.
int CEventListModel::Insert(CLEventEx* record)
{
    if (!record || m_rows->find(record) != m_rows->end())
        return -1;
    // The number of records that sort before the new one is the row it will take. It is needed
    // before the insertion, because beginInsertRows announces the change in advance.
    const int row = int(m_rows->order_of_key(record));
    beginInsertRows(QModelIndex(), row, row);
    m_rows->insert(record);
    m_arrival.push_back(record);
    endInsertRows();
    return row;
}

// Adds a whole burst with at most one insertion, one layout change and one removal, however many
// records it has. Returns how many of the batch are shown at the end. `keep` is the largest number
// of records left, at least 1.
int CEventListModel::InsertBatch(const std::vector<CLEventEx*>& records, size_t keep)
{
    // The new records, each once, none shown already.
    std::vector<CLEventEx*> added;
    added.reserve(records.size());
    {
        // Catches a record that occurs twice within the batch; the lookup in m_rows catches those
        // shown before.
        std::unordered_set<CLEventEx*> seen;
        seen.reserve(records.size());
        for (CLEventEx* record : records)
            if (record && seen.insert(record).second && m_rows->find(record) == m_rows->end())
                added.push_back(record);
    }
    // As if they came one by one: the oldest of those shown leave first,
    // then the oldest of the batch, which then never show at all.
    keep = std::max<size_t>(keep, 1);
    // With 90 records shown, 130 new and keep 100, the total is 220 and 120 must leave: all 90
    // shown, then the 30 oldest of the batch, so 100 are added.
    const size_t total = m_arrival.size() + added.size();
    const size_t leaving = total > keep ? total - keep : 0;
    const size_t gone = std::min(leaving, m_arrival.size());
    if (leaving > gone)
        added.erase(added.begin(), added.begin() + std::ptrdiff_t(leaving - gone));
    if (added.empty() && gone == 0)
        return 0;

    // 1. The new records join at the end, in the order they came.
    const int shown = int(m_rows->size());
    if (!added.empty()) {
        beginInsertRows(QModelIndex(), shown, shown + int(added.size()) - 1);
        // Assigned between the begin and end calls, because rowCount() grows with the tail at this
        // moment.
        m_tail = added;
        endInsertRows();
    }

    // 2. One re-layout: the new records move to their sorted places and
    // those on their way out gather at the end.
    std::vector<CLEventEx*> leavers(m_arrival.begin(), m_arrival.begin() + std::ptrdiff_t(gone));
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    const std::vector<CLEventEx*> held = HeldRecords(from);
    // Inside a layout change the row count must stay the same. The leavers go from the index to
    // the tail while the new records go the other way: 90 + 100 rows before, 100 + 90 after.
    for (CLEventEx* record : leavers)
        m_rows->erase(record);
    for (CLEventEx* record : m_tail)
        m_rows->insert(record);
    m_tail = leavers;
    // Saves the linear search through the tail that RowOf would do for each persistent index.
    std::unordered_map<CLEventEx*, int> leaverRows;
    leaverRows.reserve(m_tail.size());
    for (size_t i = 0; i < m_tail.size(); ++i)
        leaverRows.emplace(m_tail[i], int(m_rows->size() + i));
    QModelIndexList to;
    to.reserve(from.size());
    for (qsizetype i = 0; i < from.size(); ++i) {
        CLEventEx* record = held[size_t(i)];
        int row = -1;
        if (const auto leaver = leaverRows.find(record); leaver != leaverRows.end())
            row = leaver->second;
        else if (record && m_rows->find(record) != m_rows->end())
            row = int(m_rows->order_of_key(record));
        to.append(row >= 0 ? createIndex(row, from[i].column()) : QModelIndex());
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);

    // 3. The records on their way out leave from the end.
    if (!m_tail.empty()) {
        const int first = int(m_rows->size());
        // The leavers form one unbroken block at the end, so a single removal covers them wherever
        // they stood in the sort.
        beginRemoveRows(QModelIndex(), first, first + int(m_tail.size()) - 1);
        m_tail.clear();
        endRemoveRows();
    }
    // The front of m_arrival holds just these `gone` records. It is trimmed last, after the
    // leavers were copied from it.
    m_arrival.erase(m_arrival.begin(), m_arrival.begin() + std::ptrdiff_t(gone));
    m_arrival.insert(m_arrival.end(), added.begin(), added.end());
    return int(added.size());
}

// Removes the record that came first, whatever row the sort gave it. False means that nothing was
// left to remove.
bool CEventListModel::RemoveOldest()
{
    if (m_arrival.empty())
        return false;
    CLEventEx* oldest = m_arrival.front();
    const int row = RowOf(oldest);
    m_arrival.pop_front();
    // A record missing from the rows still counts as progress, since it has left m_arrival; a loop
    // of removals goes on.
    if (row < 0)
        return true;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows->erase(oldest);
    endRemoveRows();
    return true;
}

// Forgets the pointers without deleting the records and keeps the sort. m_tail needs no clearing,
// because InsertBatch empties it before it returns.
void CEventListModel::Clear()
{
    beginResetModel();
    m_rows = std::make_unique<Index>(m_order);
    m_arrival.clear();
    endResetModel();
}

QVariant CEventListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const CLEventEx* record = RecordAt(index.row());
    if (!record)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: return EventCellText(*record, index.column());
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        // Without a callback no row is tinted. The text colour is derived from the final
        // background, so it also suits a tinted row.
        const bool tinted = m_tinted && m_tinted(index.row());
        const COLORREF back = tinted ? TintBlue(ToRef(m_background)) : ToRef(m_background);
        return role == Qt::BackgroundRole ? FromRef(back) : FromRef(ContrastGrayText(back));
    }
    // The whole text, however long: the cell may show only its start.
    case Qt::ToolTipRole: return index.column() == kEventTextColumn ? QVariant(record->EVENT) : QVariant();
    case ItemDataRole: return QVariant::fromValue(static_cast<void*>(const_cast<CLEventEx*>(record)));
    default: return QVariant();
    }
}

// --- window ---------------------------------------------------------------------------------

CEventViewerDlg::CEventViewerDlg(QWidget* parent) : CResizableDialog(parent)
{
    setObjectName(QStringLiteral("EventViewerDlg"));
    setWindowTitle(LoadResString(2318));
    setModal(false);
    m_pList = new CListCtrlEx(this);
    m_pList->setObjectName(QStringLiteral("ctl%1").arg(kControlList));
    m_pModel = new CEventListModel(this);
    m_pList->setModel(m_pModel);
    m_pList->setItemDelegate(new CModelSelectionDelegate(m_pList->itemDelegate(), m_pList));
    setFocusProxy(m_pList);
    // Comes last, because it works on the list, the model and the selection model set up above.
    InitWindow();
}

CEventViewerDlg::~CEventViewerDlg()
{
    // No notice may reach a window that is going.
    if (GetEventViewerWindow() == this)
        SetEventViewerWindow(nullptr);
    // Runs in the destructor's body, while the list still exists; the base class deletes the child
    // widgets only afterwards.
    SaveState();
}

void CEventViewerDlg::InitWindow()
{
    hide();
    resize(200, 100);
    // The list fills the small start size exactly, so the anchors set below keep it filling the
    // window at later sizes.
    m_pList->setGeometry(rect());
    CResizableDialog::OnInitDialog();
    SetWindowOpacity(this, ConnectionHost().EventViewerOpacity());
    setWindowIcon(QIcon(LoadResIcon(kIconWindow)));
    AddAnchor(m_pList, AnchorTopLeft, AnchorBottomRight);

    m_pList->SetGridLines(true);
    m_pList->m_bDraggableGridlines = true;
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->horizontalHeader()->setSectionsMovable(true);
    m_pModel->m_background = m_pList->palette().color(QPalette::Base);
    // A selected row is tinted while the list has the focus, or at any time when the option is on.
    // The flags are read at each call, so changing one only needs a repaint.
    m_pModel->m_tinted = [this](int row) {
        const bool shown = m_bShowSelAlways || m_pList->hasFocus();
        return shown && m_pList->selectionModel()
               && m_pList->selectionModel()->isRowSelected(row, QModelIndex());
    };

    QByteArray placement;
    // No stored placement means the window opens for the first time; showEvent then widens it
    // once.
    m_bFitOnShow = !AppProfile() || !AppProfile()->GetProfileBinary(kSection, QStringLiteral("WP"), placement);
    RestoreToolWindow(this, kSection, QRect(50, 200, 590, 280));
    for (int i = 0; i < kEventColumns; ++i) {
        LCCOLUMNEX column;
        column.nStringID = kColumns[i].stringId;
        column.nFormat = kColumns[i].format;
        // Only the part of the string before the first line break is the title that has to fit.
        column.nWidth = DefaultColumnWidth(m_pList, kColumns[i].width,
                                           LoadResString(kColumns[i].stringId).section(QLatin1Char('\n'), 0, 0));
        column.nOrder = i;
        column.bVisible = kColumns[i].visible;
        m_pList->m_arrColumns.push_back(column);
    }
    // Needs the column table filled above, since the stored layout is applied to these entries.
    m_pList->LoadColumns(kSection);
    // Opened the first time: its columns, a screenful of events and room
    // for their texts.
    FitWindowToList(this, kSection, m_pList, 16, QSize(760, 0));
    const CProfile* profile = AppProfile();
    // Set once more after LoadColumns: without a stored entry the gridlines are draggable,
    // whatever loading left in the flag.
    if (!profile || !profile->HasEntry(kSection + QStringLiteral("\\Columns"), QStringLiteral("DraggableGridlines")))
        m_pList->m_bDraggableGridlines = true;
    m_bShowSelAlways = profile && profile->GetProfileInt(kSection, QStringLiteral("ShowSelAlways"), 0) != 0;
    connect(m_pList->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { OnColumnClick(c); });
    m_pList->installEventFilter(this);
    m_pList->viewport()->installEventFilter(this);
    // Opens AddRecord, AddRecords, SaveState and the column fitting on resize, which do nothing
    // before this point.
    m_bInitDone = true;
    // Carries the sort held by the header into the model, which knows nothing of the header.
    ApplySort();
    SetTitle();
}

void CEventViewerDlg::SaveState()
{
    // A window that was never fully set up must not overwrite the stored placement and columns.
    if (!m_bInitDone)
        return;
    SaveWindowPlacement(kSection, this);
    m_pList->SaveColumns(kSection);
}

void CEventViewerDlg::SetTitle()
{
    setWindowTitle(QStringLiteral("%1 (%2)").arg(LoadResString(2318)).arg(m_pModel->rowCount()));
}

void CEventViewerDlg::ApplySort()
{
    bool ascending = true;
    const int column = m_pList->GetFlatHeader()->GetSortColumn(&ascending);
    // Without a sort column the direction means nothing, so ascending is passed and the rows
    // follow the record numbers.
    m_pModel->SetSort(column, column < 0 || ascending);
}

void CEventViewerDlg::AddRecord(CLEventEx* record)
{
    if (!record || !m_bInitDone)
        return;
    const IConnectionHost& host = ConnectionHost();
    if (host.LimitEventsSize()) {
        // Makes room before inserting: with a cap of 100 and 100 rows, one leaves. A cap of 0 or
        // less empties the list, and the new record is still shown.
        while (m_pModel->rowCount() > 0 && m_pModel->rowCount() >= host.MaxEventsSize())
            m_pModel->RemoveOldest();
    }
    // Taken after the trimming, so the row number and the count belong to the same state of the
    // list.
    const int remembered = SelectedRow();
    const int before = m_pModel->rowCount();
    if (m_pModel->Insert(record) < 0)
        return;
    ShowAdded(remembered, before);
}

void CEventViewerDlg::AddRecords(const std::vector<CLEventEx*>& records)
{
    if (!m_bInitDone || records.empty())
        return;
    if (records.size() == 1) {
        AddRecord(records.front());
        return;
    }
    const IConnectionHost& host = ConnectionHost();
    // A negative cap becomes 0, which InsertBatch raises to 1. Without a limit the largest size_t
    // is passed, so nothing has to leave.
    const size_t keep = host.LimitEventsSize() ? size_t(std::max(host.MaxEventsSize(), 0))
                                               : std::numeric_limits<size_t>::max();
    int remembered = SelectedRow();
    // Remembered as a record and not only as a row, to find out after the batch whether it is
    // still shown. No selection gives row -1 and so null.
    CLEventEx* selected = m_pModel->RecordAt(remembered);
    const int before = m_pModel->rowCount();
    if (m_pModel->InsertBatch(records, keep) == 0)
        return;
    // The row stays selected by its place (the newest followed), unless
    // its record left with the cap: then nothing is.
    bool ascending = true;
    // GetSortColumn fills `ascending` before && reads it, so the order of these conditions
    // matters. It is worked out before the insertion, while `before` still describes the list.
    const bool followsNewest =
        m_pList->GetFlatHeader()->GetSortColumn(&ascending) == 0 && ascending && remembered == before - 1;
    if (selected && !followsNewest && m_pModel->RowOf(selected) < 0) {
        remembered = -1;
        // Not the neighbour the view would pick in its place.
        m_pList->selectionModel()->clear();
    }
    ShowAdded(remembered, before);
}

int CEventViewerDlg::SelectedRow() const
{
    const QModelIndexList selected = m_pList->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

// `remembered` is the selected row and `before` the row count, both from before the insertion.
// With 100 rows, row 99 selected and five records added in ascending number order, the selection
// moves on to row 104.
void CEventViewerDlg::ShowAdded(int remembered, int before)
{
    QItemSelectionModel* selection = m_pList->selectionModel();
    const int last = m_pModel->rowCount() - 1;
    int reference = last;
    bool ascending = true;
    if (m_pList->GetFlatHeader()->GetSortColumn(&ascending) == 0) {
        // Sorted by number in descending order, the newest record is at the top, so the view
        // scrolls there. For other sorts the last row is the reference.
        if (!ascending)
            reference = 0;
        else if (remembered >= 0 && remembered == before - 1)
            remembered = last;   // the newest row was selected: follow it
    }
    if (remembered >= 0 && remembered <= last) {
        const QModelIndex index = m_pModel->index(remembered, 0);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_pList->scrollTo(index);
    } else {
        // Nothing is selected, so only the view moves and the selection stays empty.
        m_pList->scrollTo(m_pModel->index(reference, 0));
    }
    m_pList->ApplyAutosize();
    SetTitle();
}

// An empty m_pending doubles as the sign that a flush has to be posted. ClearAll can empty it
// while a flush is still on its way; a second one is then posted, and whichever finds no records
// does nothing.
void CEventViewerDlg::QueueRecord(CLEventEx* record)
{
    if (!record)
        return;
    // The first notice of the turn posts the flush: it runs after every
    // notice already waiting, so a burst is shown at once.
    if (m_pending.empty())
        QCoreApplication::postEvent(this, new QEvent(FlushEventType()));
    m_pending.push_back(record);
}

void CEventViewerDlg::FlushPending()
{
    std::vector<CLEventEx*> records;
    // Swapped out before the records are shown, so a notice that comes in meanwhile finds the
    // queue empty and posts its own flush.
    records.swap(m_pending);
    AddRecords(records);
}

void CEventViewerDlg::ClearAll()
{
    // Records that came before the command go with the rest.
    m_pending.clear();
    m_pModel->Clear();
    SetTitle();
}

// Clicks on one header go from ascending to descending to unsorted. A click on another column
// starts again with ascending.
void CEventViewerDlg::OnColumnClick(int column)
{
    if (column != m_pList->GetSortColumn())
        m_pList->SetSortColumn(column, true);
    else if (m_pList->GetSortState(column) == 1)
        m_pList->SetSortColumn(column, false);
    else
        m_pList->SetSortColumn(-1, true);
    ApplySort();
}

bool CEventViewerDlg::event(QEvent* e)
{
    if (CLogEventMessage* notice = CLogEventMessage::From(this, e)) {
        QueueRecord(notice->Record());
        return true;
    }
    if (e->type() == FlushEventType()) {
        FlushPending();
        return true;
    }
    return CResizableDialog::event(e);
}

// Closing only hides the window. Its records and sort stay, and it goes on collecting notices
// while hidden.
void CEventViewerDlg::closeEvent(QCloseEvent* e)
{
    e->ignore();
    hide();
}

// Gives the event text what the other columns leave free: with a viewport of 700 and 340 used by
// the others it gets 360, but never less than its default width.
void CEventViewerDlg::FitEventColumn()
{
    if (!m_pList->IsColumnVisible(kEventTextColumn))
        return;
    // Only while the Event column is the last one shown.
    const QHeaderView* header = m_pList->horizontalHeader();
    const int place = header->visualIndex(kEventTextColumn);
    int others = 0;
    for (int c = 0; c < header->count(); ++c) {
        if (c == kEventTextColumn)
            continue;
        // A visible column to the right of the text ends the fitting; hidden ones have size 0 and
        // do not count.
        if (header->visualIndex(c) > place && header->sectionSize(c) > 0)
            return;
        others += header->sectionSize(c);
    }
    const int least = DefaultColumnWidth(m_pList, kColumns[kEventTextColumn].width,
                                         LoadResString(kColumns[kEventTextColumn].stringId).section(QLatin1Char('\n'), 0, 0));
    const int width = std::max(m_pList->viewport()->width() - others, least);
    if (width != header->sectionSize(kEventTextColumn))
        m_pList->SetColumnWidth(kEventTextColumn, width);
}

// Widens the window until the longest event text fits, within the screen. It never makes the
// window narrower.
void CEventViewerDlg::FitWindowToEvents()
{
    if (!m_pList->IsColumnVisible(kEventTextColumn))
        return;
    QString widest;
    int widestWidth = 0;
    const QFontMetrics metrics = m_pList->fontMetrics();
    for (int row = 0; row < m_pModel->rowCount(); ++row) {
        const QString text = EventCellText(*m_pModel->RecordAt(row), kEventTextColumn);
        // Measured in pixels, since in a proportional font the text with the most characters need
        // not be the widest.
        const int width = metrics.horizontalAdvance(text);
        if (width > widestWidth) {
            widestWidth = width;
            widest = text;
        }
    }
    const int wanted = DefaultColumnWidth(m_pList, kColumns[kEventTextColumn].width,
                                          LoadResString(kColumns[kEventTextColumn].stringId).section(QLatin1Char('\n'), 0, 0),
                                          widest);
    const int more = wanted - m_pList->horizontalHeader()->sectionSize(kEventTextColumn);
    if (more <= 0)
        return;
    int width = this->width() + more;
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        // The frame's borders are taken off as well, because resize() sets the inner width. With
        // the screen ending at 1919, the frame starting at 1000 and 16 of borders, the limit is
        // 1920 - 1000 - 16 = 904.
        width = std::min(width, room.right() + 1 - frameGeometry().left() - (frameGeometry().width() - this->width()));
    }
    if (width > this->width())
        resize(width, height());
}

void CEventViewerDlg::showEvent(QShowEvent* e)
{
    CResizableDialog::showEvent(e);
    if (m_bFitOnShow && m_bInitDone) {
        // Cleared first, so the fitting happens once; later shows keep the size the user chose.
        m_bFitOnShow = false;
        FitWindowToEvents();
    }
}

// Shows the whole event text as a tip when the cell cuts it, either at 255 characters or by its
// width. Returns whether a tip is shown.
bool CEventViewerDlg::ShowCutText(const QPoint& pos, const QPoint& globalPos)
{
    const QModelIndex index = m_pList->indexAt(pos);
    const QString whole = index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
    const QRect cell = m_pList->visualRect(index);
    // A text that shows whole needs no tip.
    const bool cut = whole != index.data().toString() || DefaultColumnWidth(m_pList, 0, QString(), whole) > cell.width();
    // Other columns and empty space deliver an empty text and end here too. Hiding removes a tip
    // left over from the cell the mouse was on before.
    if (whole.isEmpty() || !cut) {
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(globalPos, whole, m_pList->viewport(), cell);
    return true;
}

bool CEventViewerDlg::eventFilter(QObject* watched, QEvent* e)
{
    // Does not return, so the list still handles the resize itself.
    if (watched == m_pList->viewport() && e->type() == QEvent::Resize && m_bInitDone)
        FitEventColumn();
    if (watched == m_pList->viewport() && e->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(e);
        ShowCutText(help->pos(), help->globalPos());
        // Consumed even when no tip was shown; otherwise the view would show its own tip for texts
        // that fit.
        return true;
    }
    if (watched == m_pList) {
        if (e->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(e);
            if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
                // The viewer has no page of its own: help opens where the
                // main window's help does, at the contents.
                ConnectionHost().ShowHelpTopic(HelpPage(HelpFor::Contents));
                return true;
            }
            int opacity = ConnectionHost().EventViewerOpacity();
            // `opacity` goes in as the current value and comes back stepped when the key is one of
            // the opacity keys. Other keys fall through to the list.
            if (StepOpacityKey(key, opacity)) {
                ConnectionHost().SetEventViewerOpacity(opacity);
                SetWindowOpacity(this, opacity);
                return true;
            }
        } else if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
            // The tint depends on the focus but no model data changed, so the repaint has to be
            // asked for.
            m_pList->viewport()->update();
        }
    }
    return CResizableDialog::eventFilter(watched, e);
}

// --- menu and commands --------------------------------------------------------------------------

std::unique_ptr<QMenu> CEventViewerDlg::BuildContextMenu(const QPoint& globalPoint)
{
    // Remembered for the sort commands, which find their column from this point after the menu was
    // used.
    m_contextPoint = globalPoint;
    // Owned by the caller alone: it may outlive or die before the window.
    auto menu = std::make_unique<QMenu>();
    auto add = [](QMenu* into, const QString& text, int id, bool checkable = false) {
        QAction* action = into->addAction(text);
        SetCommandId(action, id);
        action->setCheckable(checkable);
        return action;
    };
    QMenu* m = menu.get();
    add(m, QStringLiteral("Clear All Events"), ID_CLEAR_ALL);
    m->addSeparator();
    QMenu* rows = m->addMenu(QStringLiteral("Rows"));
    add(rows, QStringLiteral("Show Selection Always"), ID_SHOW_SEL_ALWAYS, true);
    QMenu* columns = m->addMenu(QStringLiteral("Columns"));
    QAction* resize = add(columns, QStringLiteral("Resize To Fit"), ID_COLUMNS_RESIZE);
    add(columns, QStringLiteral("Default Settings"), ID_COLUMNS_DEFAULT);
    columns->addSeparator();
    add(columns, QStringLiteral("Autosizing Columns"), ID_COLUMNS_AUTOSIZE, true);
    add(columns, QStringLiteral("Draggable Gridlines"), ID_COLUMNS_DRAGGABLE, true);
    add(m, QStringLiteral("Options..."), ID_OPTIONS);
    InsertHeaderSortItems(m, m_pList, m_pList->HeaderHitTest(globalPoint));
    QMenu* visibility = InsertVisibilityMenu(columns, m_pList, resize);
    (void)visibility;
    ConnectMenuCommands(m, this, [this](int id) { OnCommand(id); });
    return menu;
}

void CEventViewerDlg::UpdateMenu(QMenu* menu)
{
    UpdateMenuCommands(menu, [this](int id, bool* checked) { return IsCommandEnabled(id, checked); });
}

// Tells whether a command can run and, if `checked` is given, whether its menu item carries a
// mark. OnCommand asks without it.
bool CEventViewerDlg::IsCommandEnabled(int id, bool* checked)
{
    bool mark = false;
    bool enabled = true;
    switch (id) {
    case ID_SHOW_SEL_ALWAYS: mark = m_bShowSelAlways; break;
    case ID_COLUMNS_AUTOSIZE: mark = m_pList->m_bAutosizingColumns; break;
    case ID_COLUMNS_DRAGGABLE: mark = m_pList->m_bDraggableGridlines; break;
    case ID_SORT_ASCENDING:
    case ID_SORT_DESCENDING:
    case ID_SORT_NONE:
        enabled = HeaderSortCommandEnabled(m_pList, m_contextPoint ? m_pList->HeaderHitTest(*m_contextPoint) : -1, id);
        break;
    default:
        // Column commands use the column's string id: 2753 stands for column 3, which is marked
        // while visible. An id that matches no column stays enabled and unmarked.
        for (size_t c = 0; c < m_pList->m_arrColumns.size(); ++c)
            if (int(m_pList->m_arrColumns[c].nStringID) == id)
                mark = m_pList->IsColumnVisible(int(c));
        break;
    }
    if (checked)
        *checked = mark;
    return enabled;
}

// Acts on the header under the point where the menu was opened. Without such a point, or away from
// the header, there is no column and nothing happens.
void CEventViewerDlg::OnSortCommand(int id)
{
    const int column = m_contextPoint ? m_pList->HeaderHitTest(*m_contextPoint) : -1;
    if (column < 0)
        return;
    if (id == ID_SORT_NONE)
        m_pList->SetSortColumn(-1, true);
    else
        m_pList->SetSortColumn(column, id == ID_SORT_ASCENDING);
    ApplySort();
}

void CEventViewerDlg::OnCommand(int id)
{
    // Asked again here, so a disabled sort command has no effect however it was sent.
    if (!IsCommandEnabled(id))
        return;
    IConnectionHost& host = ConnectionHost();
    switch (id) {
    case ID_CLEAR_ALL: ClearAll(); break;
    case ID_SHOW_SEL_ALWAYS:
        m_bShowSelAlways = !m_bShowSelAlways;
        // The option only changes how the selected row is painted, so a repaint is enough.
        m_pList->viewport()->update();
        break;
    case ID_COLUMNS_RESIZE: m_pList->AutoSizeColumns(); break;
    case ID_COLUMNS_DEFAULT: m_pList->ApplyColumnLayout(); break;
    case ID_COLUMNS_AUTOSIZE:
        m_pList->m_bAutosizingColumns = !m_pList->m_bAutosizingColumns;
        m_pList->ApplyAutosize();
        break;
    case ID_COLUMNS_DRAGGABLE: m_pList->m_bDraggableGridlines = !m_pList->m_bDraggableGridlines; break;
    case ID_SORT_ASCENDING:
    case ID_SORT_DESCENDING:
    case ID_SORT_NONE: OnSortCommand(id); break;
    case ID_OPTIONS:
        if (host.NewOptionsStyle())
            host.RunMainProperties();
        else
            host.RunOptionsSheet(host.CurrentSlot(), 2008, 6);
        break;
    default:
        for (size_t c = 0; c < m_pList->m_arrColumns.size(); ++c) {
            if (int(m_pList->m_arrColumns[c].nStringID) == id) {
                // Toggles the column whose string id is the command id, the counterpart of the
                // mark set in IsCommandEnabled.
                m_pList->ShowColumn(int(c), !m_pList->IsColumnVisible(int(c)));
                m_pList->UpdateHeaderTips();
            }
        }
        break;
    }
}

void CEventViewerDlg::contextMenuEvent(QContextMenuEvent* e)
{
    std::unique_ptr<QMenu> menu = BuildContextMenu(e->globalPos());
    // Marks and enabled states are set after building and right before showing, so they match the
    // current state.
    UpdateMenu(menu.get());
    RunContextMenu(menu.get(), e->globalPos());
    e->accept();
}

int CEventViewerDlg::SortColumn() const
{
    return m_pList->GetSortColumn();
}

int CEventViewerDlg::SortState(int column) const
{
    return m_pList->GetSortState(column);
}
