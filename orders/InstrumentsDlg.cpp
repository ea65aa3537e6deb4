/*
 * Lets the user mark securities to be added to or removed from those in use, sends one transaction
 * for each marked row and offers to reload the session's tables on closing. The marks and results
 * live in the session's own CLSecurity rows; the two lists are views built from them by FillList
 * and hold plain pointers to the rows. Marking changes the state bits and refills both lists, and
 * OnExecute later turns the bits into transactions. Because the session can free its rows
 * meanwhile, each list remembers the release counter of its last fill, and RowOf checks it before
 * giving out a pointer.
 */
#include "orders/InstrumentsDlg.h"

#include "app/AppMessageBox.h"
#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "controls/ControlSettings.h"
#include "controls/ListCtrlEx.h"
#include "controls/ListModel.h"
#include "controls/StatusBarPanes.h"
#include "controls/WindowPlacement.h"
#include "controls/WindowUtils.h"
#include "core/ScaledDecimal.h"
#include "core/iface/MicexCodes.h"
#include "orders/DialogColumns.h"
#include "platform/Exceptions.h"
#include "platform/Profile.h"
#include "resources/HelpTopics.h"
#include "resources/strings/StringTable.h"
#include "session/RequestSocket.h"
#include "session/SessionHost.h"
#include "session/SlotMessages.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Security.h"
#include "tables/rows/TransactionParams.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr uint8_t kRemovedBit = 0x01;
constexpr uint8_t kHiddenBit = 0x10;
constexpr int kColumns = 5;
constexpr int kWidths[kColumns] = {60, 5, 120, 5, 200};

bool InUse(const CLSecurity& row)
{
    // Either bit is enough to take a row out of use, so a row that is merely hidden can still be
    // offered for adding.
    return (row.m_nState & (kRemovedBit | kHiddenBit)) == 0;
}

QString CellText(const CLSecurity& row, int column)
{
    // These column numbers are shared by the headings, the widths and the sorting, so a change of
    // order here must be made in kWidths and in the heading strings too.
    switch (column) {
    case 0: return row.SECBOARD;
    case 1: return row.SECCODE;
    case 2: return row.GetDisplayName();
    case 3: return row.SECNAME;
    case 4: return row.InstrumentResult;
    default: return QString();
    }
}

// The state picture of a row: 1/2 marked, 3/4 executed, 5/6 failed (odd
// numbers for adding, even for removal); 0 for anything else.
int StateImage(const CLSecurity& row)
{
    const uint8_t s = row.InstrumentState;
    // A mark gets a picture only while it still asks for a change: once an added row is in use,
    // its picture goes although the mark is still set.
    const bool add = (s & (kInstrumentAdd | kInstrumentRemove)) == kInstrumentAdd && !InUse(row);
    const bool remove = (s & (kInstrumentAdd | kInstrumentRemove)) == kInstrumentRemove && InUse(row);
    if (!add && !remove)
        return 0;
    // Failure is tested before execution. A failed removal gives 5 + 1 = 6, an executed addition 3
    // + 0 = 3.
    const int base = (s & kInstrumentFailed) ? 5 : (s & kInstrumentDone) ? 3 : 1;
    return base + (remove ? 1 : 0);
}

// Boxes 15 pixels wide: grey when marked, yellow when executed, red when
// failed; a plus for adding, a minus for removal, crossed when failed.
QList<QPixmap> StateImages()
{
    QList<QPixmap> images;
    QPixmap blank(15, 15);
    blank.fill(Qt::transparent);
    // The blank picture takes index 0, so that the number StateImage returns can serve directly as
    // an index into this list.
    images << blank;
    const QColor fills[3] = {QColor(192, 192, 192), QColor(255, 255, 0), QColor(255, 0, 0)};
    // The nesting fixes the order: kind 2 with sign 1 lands at 1 + 2 * 2 + 1 = 6, the failed
    // removal. Swapping the loops would show wrong pictures.
    for (int kind = 0; kind < 3; ++kind) {
        for (int sign = 0; sign < 2; ++sign) {
            QPixmap p(15, 15);
            p.fill(Qt::transparent);
            QPainter dc(&p);
            dc.setPen(Qt::black);
            dc.setBrush(fills[kind]);
            dc.drawRect(1, 1, 12, 12);
            dc.setPen(QPen(kind == 0 ? QColor(0, 0, 255) : Qt::black, 2));
            dc.drawLine(4, 7, 10, 7);
            if (sign == 0)
                dc.drawLine(7, 4, 7, 10);
            if (kind == 2) {
                dc.setPen(QPen(Qt::white, 1));
                dc.drawLine(3, 3, 11, 11);
            }
            images << p;
        }
    }
    return images;
}

QPushButton* Button(const QString& text, int id, const QString& tip, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QStringLiteral("ctl%1").arg(id));
    b->setToolTip(tip);
    // Without this, a button in a QDialog becomes the default one when it gets the focus, and
    // Enter would press it instead of Execute.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Only builds and wires the controls; columns, settings and rows wait for OnInitDialog. The
// session and the sender are kept by reference, and m_exchange points into the session, so both
// must outlive the dialog.
CInstrumentsDlg::CInstrumentsDlg(CRequestSocket& session, ITransactionSender& sender, QWidget* parent)
    : QDialog(parent), m_session(session), m_sender(sender), m_exchange(&session.m_exchangeIface)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    m_board = new QComboBox(this);
    m_board->setObjectName(QStringLiteral("ctl1228"));
    m_board->setEditable(true);
    m_boardName = new QLineEdit(this);
    m_boardName->setObjectName(QStringLiteral("ctl1583"));
    m_boardName->setReadOnly(true);
    m_reset = Button(QStringLiteral("Reset"), 3, QString(), this);
    m_execute = Button(QStringLiteral("Execute"), 1, QString(), this);
    m_execute->setDefault(true);
    m_cancel = Button(QStringLiteral("Cancel"), 2, QString(), this);
    m_add = Button(QStringLiteral(">"), 1501, QStringLiteral("Add selected instruments"), this);
    m_addAll = Button(QStringLiteral(">>"), 1502, QStringLiteral("Add all visible instruments"), this);
    m_remove = Button(QStringLiteral("<"), 1577, QStringLiteral("Delete selected instruments"), this);
    m_removeAll = Button(QStringLiteral("<<"), 1578, QStringLiteral("Delete all visible instruments"), this);
    m_resetVisible = Button(QStringLiteral("R"), 1579, QStringLiteral("Reset visible instruments"), this);
    const int ids[2] = {1574, 1575};
    for (int i = 0; i < 2; ++i) {
        auto* list = new CListCtrlEx(this);
        list->setObjectName(QStringLiteral("ctl%1").arg(ids[i]));
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->SetGridLines(true);
        list->m_bDraggableGridlines = true;
        list->ListModel()->SetImageList(StateImages());
        // The filter sees the keys pressed in the lists before the lists do, for Ctrl+A and the
        // input lock.
        list->installEventFilter(this);
        m_lists[i] = list;
    }
    for (QPushButton* b : {m_add, m_addAll, m_remove, m_removeAll, m_resetVisible})
        b->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral(">>")) + 24);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Board:"), this));
    top->addWidget(m_board);
    top->addWidget(m_boardName, 1);
    top->addWidget(m_reset);
    top->addWidget(m_execute);
    top->addWidget(m_cancel);

    auto* marks = new QVBoxLayout;
    marks->addStretch(1);
    for (QPushButton* b : {m_add, m_addAll, m_remove, m_removeAll, m_resetVisible})
        marks->addWidget(b);
    marks->addStretch(1);

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("All Instruments:"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("In Use:"), this), 0, 2);
    lists->addWidget(m_lists[0], 1, 0);
    lists->addLayout(marks, 1, 1);
    lists->addWidget(m_lists[1], 1, 2);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(lists, 1);
    resize(760, 420);

    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(false); });
    connect(m_addAll, &QPushButton::clicked, this, [this] { OnAdd(true); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(false); });
    connect(m_removeAll, &QPushButton::clicked, this, [this] { OnRemove(true); });
    connect(m_resetVisible, &QPushButton::clicked, this, [this] { OnResetVisible(); });
    connect(m_reset, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(m_execute, &QPushButton::clicked, this, [this] { OnExecute(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_lists[0], &QAbstractItemView::doubleClicked, this, [this] { OnAdd(false); });
    connect(m_lists[1], &QAbstractItemView::doubleClicked, this, [this] { OnRemove(false); });
    // The board box is editable, so both a choice and typing must be followed. One action can
    // raise both signals; OnBoardChange ignores the second because the filter is then unchanged.
    connect(m_board, &QComboBox::currentIndexChanged, this, [this] { OnBoardChange(); });
    connect(m_board, &QComboBox::editTextChanged, this, [this] { OnBoardChange(); });
}

CInstrumentsDlg::~CInstrumentsDlg()
{
    UnregisterSlotDialog(this, m_session.m_nSlot);
    UnregisterSlotWindow(m_session.m_nSlot, this);
    // Covers a dialog destroyed without passing through done(), such as one deleted by its parent;
    // m_bOffered prevents a second question.
    if (m_bInitialized && !m_bOffered)
        OfferReload();
    // The marks go with the window.
    for (CLSecurity* row : Securities()) {
        row->InstrumentState &= kInstrumentKeep;
        row->InstrumentResult.clear();
    }
    // A dialog that was never shown has not loaded its settings, and saving would overwrite the
    // stored board and sorting with unloaded values.
    if (m_bInitialized)
        SaveSettings();
    if (ISessionHost* host = GetSessionHost()) {
        host->SetCurrentSlot(m_session.m_nSlot);
        host->RefillSlotCombo();
    }
}

// Collects the session's rows anew at each call. The pointers are borrowed from the table and hold
// only until it frees its rows, so the result must not be kept. Items of another type are left
// out.
std::vector<CLSecurity*> CInstrumentsDlg::Securities() const
{
    std::vector<CLSecurity*> rows;
    for (CItem* item : m_session.m_SECURITIES)
        if (auto* s = dynamic_cast<CLSecurity*>(item))
            rows.push_back(s);
    return rows;
}

void CInstrumentsDlg::showEvent(QShowEvent* event)
{
    // Runs before the base class handles the event, so the dialog appears with its lists filled
    // and its saved placement restored.
    OnInitDialog();
    QDialog::showEvent(event);
}

void CInstrumentsDlg::OnInitDialog()
{
    // A dialog can be shown more than once; a second pass would insert the columns and connect the
    // signals again.
    if (m_bInitialized)
        return;
    m_bInitialized = true;
    ApplyModalDialogOpacity(this);
    RegisterSlotWindow(m_session.m_nSlot, this);
    // Registered as a dialog of the slot too, so that the slot's data
    // notices reach it.
    RegisterSlotDialog(this, m_session.m_nSlot);
    // Must come before the board box and the lists are filled, since both depend on the board, the
    // activity filter and the sorting read here.
    LoadSettings();
    setWindowTitle(QStringLiteral("%1: %2").arg(m_session.GetCaption(), LoadResString(2590)));
    // Without a broker reference the lists can be viewed, filtered and sorted, but nothing can be
    // marked or executed.
    m_bEdit = !m_session.m_strBrokerRef.isEmpty();
    for (int i = 0; i < 2; ++i)
        for (int c = 0; c < kColumns; ++c) {
            // One string holds two parts split at the first line break: "Code\nSecurity code"
            // would give "Code" as the first text argument and "Security code" as the second.
            const QString text = LoadResString(2580 + c);
            m_lists[i]->InsertColumn(c, text.section(QLatin1Char('\n'), 0, 0), text.section(QLatin1Char('\n'), 1), 0,
                                     StoredColumnWidth(ColumnsSection(i), c, kWidths[c]), c);
        }
    {
        // Filling the box would otherwise raise its change signals, and OnBoardChange could
        // replace the board just loaded from the settings before the box has settled on it.
        const QSignalBlocker quiet(m_board);
        FillBoardCombo<CLBoard>(m_board, m_session.m_BOARDS, QString(), m_strBoard);
        // The list keeps each board's id and name: the session may read the
        // boards again while the dialog is open.
        for (int i = 0; i < m_board->count(); ++i)
            if (const CLBoard* listed = ComboItemRow<CLBoard>(m_board, i))
                m_board->setItemData(i, QStringList{listed->BOARDID, listed->BOARDNAME});
    }
    for (CListCtrlEx* list : m_lists)
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateButtons(); });
    for (int i = 0; i < 2; ++i)
        connect(m_lists[i]->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this, i](int column) { OnColumnClick(i, column); });
    FillAllList();
    FillInUseList();
    // The name is shown only with a filter in force; with an empty m_strBoard the lists cover
    // every board, whatever item the box stands on.
    if (const QStringList board = m_board->currentData().toStringList(); board.size() == 2 && !m_strBoard.isEmpty())
        m_boardName->setText(board[1]);
    UpdateButtons();
}

QString CInstrumentsDlg::SettingsSection() const
{
    // The slot number is part of the section, so each slot keeps its own board, placement, sorting
    // and widths.
    return QStringLiteral("Dialogs\\Instruments\\") + FormatUInt02(uint32_t(m_session.m_nSlot));
}

QString CInstrumentsDlg::ColumnsSection(int list) const
{
    return SettingsSection() + (list == 0 ? QStringLiteral("\\Columns1") : QStringLiteral("\\Columns2"));
}

void CInstrumentsDlg::LoadSettings()
{
    const CProfile* profile = AppProfile();
    if (!profile)
        return;
    const QString section = SettingsSection();
    m_strBoard = profile->GetProfileString(section, QStringLiteral("CurrentSecBoard"), QString());
    // With nothing stored the default 1 applies, so inactive securities are left out.
    m_bActiveOnly = profile->GetProfileInt(section, QStringLiteral("ActiveSecuritesOnly"), 1) != 0;
    RestoreWindowPlacement(section, this);
    for (int i = 0; i < 2; ++i) {
        // Column -1 means no sorting. The direction is 1 for ascending, -1 for descending and 0
        // for the order of row ids.
        m_sortColumn[i] = profile->GetProfileInt(ColumnsSection(i), QStringLiteral("CurrentColumn"), -1);
        m_sortDir[i] = profile->GetProfileInt(ColumnsSection(i), QStringLiteral("SortDir"), 0);
    }
}

void CInstrumentsDlg::SaveSettings()
{
    CProfile* profile = AppProfile();
    if (!profile)
        return;
    const QString section = SettingsSection();
    profile->WriteProfileString(section, QStringLiteral("CurrentSecBoard"), m_strBoard);
    profile->WriteProfileInt(section, QStringLiteral("ActiveSecuritesOnly"), m_bActiveOnly ? 1 : 0);
    SaveWindowPlacement(section, this);
    for (int i = 0; i < 2; ++i) {
        SaveColumnWidths(ColumnsSection(i), *m_lists[i]);
        profile->WriteProfileInt(ColumnsSection(i), QStringLiteral("CurrentColumn"), m_sortColumn[i]);
        profile->WriteProfileInt(ColumnsSection(i), QStringLiteral("SortDir"), m_sortDir[i]);
    }
}

// Updates the cells in place, which keeps the selection and the scroll position, as long as the
// rows behind the lists still exist. No row changes lists or sort position here, even if its new
// values would put it elsewhere.
void CInstrumentsDlg::RefreshTexts()
{
    // Read again since the lists were filled: they are filled anew.
    for (int i = 0; i < 2; ++i)
        if (m_session.m_SECURITIES.RowsReleased() != m_nListedFreed[i]) {
            FillAllList();
            FillInUseList();
            UpdateButtons();
            return;
        }
    for (int i = 0; i < 2; ++i) {
        CListCtrlEx* view = m_lists[i];
        for (int r = 0; r < view->GetItemCount(); ++r) {
            const CLSecurity* row = RowOf(i, r);
            if (!row)
                continue;
            view->model()->setData(view->model()->index(r, 0), StateImage(*row), Qt::DecorationRole);
            for (int c = 0; c < kColumns; ++c)
                view->SetItemText(r, c, CellText(*row, c));
        }
        view->viewport()->update();
    }
}

bool CInstrumentsDlg::event(QEvent* event)
{
    if (SlotMessageEvent* m = SlotMessageEvent::From(this, event)) {
        const auto* table = m->PayloadAs<CTableCodePayload>();
        // Messages of the slot that do not concern loaded securities are consumed here without any
        // effect.
        if (m->Message() != WM_SLOT_DATALOADED || !table || table->m_nTableCode != TableCode::SECURITIES)
            return true;
        if (m->Value() == 1) {
            // Updated rows show in the lists' cells; which list a row is in
            // changes only when the user acts.
            RefreshTexts();
        } else {
            // The rows were loaded anew (from the cache file): the lists'
            // rows are gone, so both lists are filled from the new ones.
            FillAllList();
            FillInUseList();
            UpdateButtons();
        }
        return true;
    }
    return QDialog::event(event);
}

// Decides whether a row passes the filters shared by both lists. An empty board lets all boards
// through.
bool CInstrumentsDlg::Listed(const CLSecurity& row) const
{
    if (!m_strBoard.isEmpty() && row.SECBOARD != m_strBoard)
        return false;
    // Only a status of exactly one blank counts as inactive; an empty status does not match it and
    // the row stays listed.
    if (m_bActiveOnly && row.TRADINGSTATUS == QLatin1String(" "))
        return false;
    return true;
}

// Rebuilds one list from the session's rows: it picks them, sorts them and replaces the list's
// whole contents. Since the items are deleted first, the selection is lost, so callers that
// changed marks also call UpdateButtons.
void CInstrumentsDlg::FillList(int list)
{
    std::vector<CLSecurity*> rows;
    for (CLSecurity* row : Securities()) {
        if (!Listed(*row))
            continue;
        const uint8_t s = row->InstrumentState;
        // A marked row is listed on the side it is going to. A hidden row without marks is in list
        // 0; marked for adding it moves to list 1 at once, before anything is sent. A row with the
        // removed bit never enters list 0, and appears in list 1 only when marked for adding.
        const bool take = list == 0 ? (row->m_nState & kRemovedBit) == 0
                                          && ((s & kInstrumentRemove) || (!InUse(*row) && !(s & kInstrumentAdd)))
                                    : (s & kInstrumentAdd) || (InUse(*row) && !(s & kInstrumentRemove));
        if (take)
            rows.push_back(row);
    }
    const int column = m_sortColumn[list];
    // Without a column the direction must be 0 whatever was stored, or the comparison below would
    // read the cells of column -1.
    const int dir = column < 0 ? 0 : m_sortDir[list];
    if (dir == 0) {
        std::stable_sort(rows.begin(), rows.end(), [](const CLSecurity* a, const CLSecurity* b) { return a->m_nId < b->m_nId; });
    } else {
        // Cells are compared as text without regard to case. Rows with equal cells keep the
        // session's order, as the sort is stable in both directions.
        std::stable_sort(rows.begin(), rows.end(), [column, dir](const CLSecurity* a, const CLSecurity* b) {
            const int c = QString::compare(CellText(*a, column), CellText(*b, column), Qt::CaseInsensitive);
            return dir > 0 ? c < 0 : c > 0;
        });
    }
    CListCtrlEx* view = m_lists[list];
    // Noted together with the pointers stored below. RowOf trusts those pointers only while this
    // number is unchanged, so the two must be renewed together.
    m_nListedFreed[list] = m_session.m_SECURITIES.RowsReleased();
    view->setUpdatesEnabled(false);
    view->DeleteAllItems();
    int n = 0;
    for (CLSecurity* row : rows) {
        // The row's address goes into the item's data as an integer, from which RowOf converts it
        // back.
        view->SetOrInsertItem(CellText(*row, 0), n, 0, -1, StateImage(*row),
                              qint64(reinterpret_cast<quintptr>(row)));
        for (int c = 1; c < kColumns; ++c)
            view->SetItemText(n, c, CellText(*row, c));
        ++n;
    }
    // Column -1 takes the sort mark off the heading when the list is in the order of row ids.
    view->GetFlatHeader()->SetSortColumn(dir == 0 ? -1 : column, dir > 0);
    view->setUpdatesEnabled(true);
}

void CInstrumentsDlg::FillAllList()
{
    FillList(0);
}

void CInstrumentsDlg::FillInUseList()
{
    FillList(1);
}

// Gives the session's row behind a line of a list, or null when the table has released rows since
// the list was filled. Callers must skip a null; the stored address is not even read in that case.
CLSecurity* CInstrumentsDlg::RowOf(int list, int row) const
{
    if (m_session.m_SECURITIES.RowsReleased() != m_nListedFreed[list])
        return nullptr;
    return reinterpret_cast<CLSecurity*>(quintptr(m_lists[list]->GetItemData(row).toLongLong()));
}

int CInstrumentsDlg::CountPendingChanges() const
{
    int n = 0;
    // A failed row still counts, because its mark is set and it is not done. This keeps Execute
    // available for another try.
    for (const CLSecurity* row : Securities())
        if ((row->InstrumentState & (kInstrumentAdd | kInstrumentRemove)) && !(row->InstrumentState & kInstrumentDone))
            ++n;
    return n;
}

// Must follow whatever changes the marks, the lists' contents or the selection, since OnExecute
// relies on the state of its button instead of checking the conditions itself.
void CInstrumentsDlg::UpdateButtons()
{
    const bool pending = CountPendingChanges() > 0;
    m_add->setEnabled(m_bEdit && m_lists[0]->selectionModel()->hasSelection());
    m_addAll->setEnabled(m_bEdit && m_lists[0]->GetItemCount() > 0);
    m_remove->setEnabled(m_bEdit && m_lists[1]->selectionModel()->hasSelection());
    m_removeAll->setEnabled(m_bEdit && m_lists[1]->GetItemCount() > 0);
    m_execute->setEnabled(m_bEdit && pending);
    m_reset->setEnabled(m_bEdit && pending);
    m_resetVisible->setEnabled(true);
    m_cancel->setEnabled(true);
    // Once a transaction has been tried, closing takes nothing back, and the button stops reading
    // as a cancellation. The text stays so until the dialog ends.
    if (m_nAdds + m_nRemovals > 0)
        m_cancel->setText(QStringLiteral("OK"));
}

// Changes the state bits of the selected or of all rows in one list, then refills both, because a
// marked row moves to the other side.
void CInstrumentsDlg::Mark(int list, bool all, uint8_t set, uint8_t clear)
{
    CListCtrlEx* view = m_lists[list];
    // The line numbers are gathered before any mark changes, and the lists are refilled only after
    // the last one, so the numbers stay valid throughout the loop.
    std::vector<int> rows;
    if (all) {
        for (int r = 0; r < view->GetItemCount(); ++r)
            rows.push_back(r);
    } else {
        for (const QModelIndex& index : view->selectionModel()->selectedRows())
            rows.push_back(index.row());
    }
    // Old bits are cleared before new ones are set. A row in use with a failed removal, marked for
    // adding again, loses the removal and failure bits and keeps only the add mark; OnExecute then
    // finds it already in use and drops that mark without sending anything.
    for (int r : rows)
        if (CLSecurity* row = RowOf(list, r))
            row->InstrumentState = uint8_t((row->InstrumentState & ~clear) | set);
    FillAllList();
    FillInUseList();
    UpdateButtons();
}

void CInstrumentsDlg::OnAdd(bool all)
{
    // The opposite mark is cleared along with any earlier outcome, so a row never carries both
    // marks from here and an executed one can be sent again.
    if (m_bEdit)
        Mark(0, all, kInstrumentAdd, kInstrumentRemove | kInstrumentDone | kInstrumentFailed);
}

void CInstrumentsDlg::OnRemove(bool all)
{
    if (m_bEdit)
        Mark(1, all, kInstrumentRemove, kInstrumentAdd | kInstrumentDone | kInstrumentFailed);
}

// Clears the marks and results of the rows now in the two lists. Rows hidden by the board or
// activity filter keep theirs, unlike in OnReset. The button stays enabled even when editing is
// not allowed.
void CInstrumentsDlg::OnResetVisible()
{
    m_session.CountVisibleRows(m_session.m_SECURITIES);
    m_session.UpdateWindowTitles();
    // The bits are changed while the lists still show the old division; refilling inside the loop
    // would shift the lines under the index.
    for (int list = 0; list < 2; ++list)
        for (int r = 0; r < m_lists[list]->GetItemCount(); ++r)
            if (CLSecurity* row = RowOf(list, r)) {
                row->InstrumentState &= kInstrumentKeep;
                row->InstrumentResult.clear();
            }
    FillAllList();
    FillInUseList();
    UpdateButtons();
}

// Drops the marks and results of all the session's securities, including those the filters keep
// out of sight. Transactions already executed are not undone, and their counts stay for the reload
// offer.
void CInstrumentsDlg::OnReset()
{
    for (CLSecurity* row : Securities()) {
        row->InstrumentState &= kInstrumentKeep;
        row->InstrumentResult.clear();
    }
    FillAllList();
    FillInUseList();
    UpdateButtons();
}

void CInstrumentsDlg::OnBoardChange()
{
    const int index = m_board->currentIndex();
    // The item counts only if its text is still what the edit shows. A half-typed board therefore
    // gives an empty list of strings, hence an empty filter, and the lists show every board until
    // the text matches again.
    const QStringList board = index >= 0 && m_board->itemText(index) == m_board->currentText()
                                  ? m_board->itemData(index).toStringList()
                                  : QStringList();
    const QString filter = board.size() == 2 ? board[0] : QString();
    // Typing that leaves the filter as it was must not refill the lists, which would lose the
    // selection.
    if (filter == m_strBoard)
        return;
    m_strBoard = filter;
    m_boardName->setText(board.size() == 2 ? board[1] : QString());
    FillAllList();
    FillInUseList();
    UpdateButtons();
}

void CInstrumentsDlg::OnColumnClick(int list, int column)
{
    if (m_sortColumn[list] == column) {
        // Repeated clicks on one heading go from 1 to -1, then to 0 and back to 1: ascending,
        // descending, order of row ids, ascending again.
        m_sortDir[list] = m_sortDir[list] == 1 ? -1 : m_sortDir[list] == -1 ? 0 : 1;
    } else {
        m_sortColumn[list] = column;
        m_sortDir[list] = 1;
    }
    // Sorting affects this list alone; the other keeps its own column and direction.
    FillList(list);
}

// Sends the marked rows one after another and records the outcome in each row. A failure does not
// stop the rest. Rows outside the current filter are sent too, as the loop goes over all the
// session's securities and not over the lists.
void CInstrumentsDlg::OnExecute()
{
    if (!m_execute->isEnabled())
        return;
    if (ISessionHost* host = GetSessionHost())
        host->BeginWaitCursor();
    // A row already executed is not sent again; a failed one is retried.
    auto pending = [](const CLSecurity& row) {
        // Exactly one of the two marks must be set; a row with both would not say what to send and
        // is passed over.
        const uint8_t marks = row.InstrumentState & (kInstrumentAdd | kInstrumentRemove);
        return (marks == kInstrumentAdd || marks == kInstrumentRemove) && !(row.InstrumentState & kInstrumentDone);
    };
    const std::vector<CLSecurity*> securities = Securities();
    // Counted beforehand with the same test as the loop, so the progress bar takes one step for
    // each counted row.
    const int count = int(std::count_if(securities.begin(), securities.end(), [&](const CLSecurity* r) { return pending(*r); }));
    const CVormlinkApp* app = CVormlinkApp::Instance();
    CProgressBar progress(app && app->MainFrame() ? app->MainFrame()->PaneBar() : nullptr, LoadResString(2329), 50,
                          count, true);
    for (CLSecurity* row : securities) {
        if (!pending(*row))
            continue;
        // Each row moves the bar on when it is done with, whatever came of it.
        struct Step {
            CProgressBar& bar;
            ~Step() { bar.StepIt(); }
        } step{progress};
        const uint8_t marks = row->InstrumentState & (kInstrumentAdd | kInstrumentRemove);
        const bool add = marks == kInstrumentAdd;
        // True when a row to be added is already in use, or one to be removed is already out of
        // use. This can happen when an update arrived after the row was marked.
        if (add == InUse(*row)) {
            // The exchange already has it as asked: only the mark goes.
            row->InstrumentState &= kInstrumentKeep;
            row->InstrumentResult.clear();
            continue;
        }
        const QString name = add ? QStringLiteral("INSTRUMENT_ADD") : QStringLiteral("INSTRUMENT_DELETE");
        QString params, reply, numbers;
        // The negative start value stands when nothing could be sent, so such a row ends up marked
        // as failed.
        int64_t result = -99;
        // A value that cannot be put into the parameters fails this row only: its message becomes
        // the reply, params stays empty and the loop goes on.
        try {
            if (m_exchange)
                params = BuildTransactionParams(*m_exchange, add ? TableCode::INSTRUMENT_ADD : TableCode::INSTRUMENT_DELETE,
                                                *row, 0);
        } catch (const CInvalidArgException& error) {
            reply = error.GetErrorMessage();
        }
        // Empty parameters are never sent. If no exception left a message, the general text fills
        // the result column, so that the failure does not stand there without a word.
        if (!params.isEmpty())
            result = m_sender.ExecuteTransaction(name, params, reply, numbers);
        else if (reply.isEmpty())
            reply = QStringLiteral("Internal Error");
        // The earlier outcome must go first. Otherwise a retried row that succeeds would carry
        // both bits, and StateImage, which tests failure first, would still draw it red.
        row->InstrumentState &= uint8_t(~(kInstrumentDone | kInstrumentFailed));
        // Zero counts as success. The add or remove mark itself stays, so the row keeps its place
        // in the list it was moved to and shows its outcome there.
        row->InstrumentState |= result >= 0 ? kInstrumentDone : kInstrumentFailed;
        row->InstrumentResult = reply;
        (add ? m_nAdds : m_nRemovals)++;
    }
    FillAllList();
    FillInUseList();
    UpdateButtons();
    if (ISessionHost* host = GetSessionHost())
        host->EndWaitCursor();
}

// Asks once whether to reload the session's data after transactions were tried, and starts the
// reloads on a yes. Any other answer leaves the tables as they are.
void CInstrumentsDlg::OfferReload()
{
    // Set before the question opens, so that neither done() nor the destructor can ask again,
    // whatever the answer is.
    m_bOffered = true;
    if (m_nAdds + m_nRemovals == 0)
        return;
    AppBox box;
    box.caption = QStringLiteral("%1: %2").arg(m_session.GetCaption(), LoadResString(2590));
    box.text = LoadResString(2591);
    box.buttons = BoxButtons::YesNo;
    box.icon = HostIcon::Warning;
    if (ShowAppBox(nullptr, box) != kAnswerYes)
        return;
    const int32_t all = 0x7FFFFFFF;
    // This table is read again only after a removal was tried, and ahead of the others; additions
    // alone do not need it here.
    if (m_nRemovals > 0)
        m_session.ReloadTable(9, QString(), all);
    m_session.RestoreOrderbookWindows();
    m_session.RestorePlotWindows();
    for (int32_t table : {4, 107, 5, 6})
        m_session.ReloadTable(table, QString(), all);
    m_session.CountVisibleRows(m_session.m_SECURITIES);
    // The views are told last, once the reloads have been requested and the visible rows counted.
    m_session.SendToViews(WM_VIEW_INSTRUMENTSCHANGED, 0, 0);
}

// accept() and reject() both end here in QDialog, so every ordinary way of closing passes the
// reload offer while the dialog still exists.
void CInstrumentsDlg::done(int result)
{
    if (m_bInitialized && !m_bOffered)
        OfferReload();
    QDialog::done(result);
}

void CInstrumentsDlg::keyPressEvent(QKeyEvent* event)
{
    // Only F1 without modifiers opens help. Other keys go on to QDialog, which handles Escape and
    // Enter.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        if (CVormlinkApp* app = CVormlinkApp::Instance())
            app->ShowHelpTopic(HelpPage(HelpFor::Instruments));
        return;
    }
    QDialog::keyPressEvent(event);
}

// Watches the two lists only. Returning true stops a key before it reaches the list.
bool CInstrumentsDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tested before the input lock, so selecting all works even while input is locked; it
        // changes no marks.
        if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier)) {
            if (auto* list = qobject_cast<CListCtrlEx*>(watched))
                list->selectAll();
            return true;
        }
        // While input is locked all other keys are swallowed except Pause, which goes on to normal
        // handling.
        if (InputLocked() && key->key() != Qt::Key_Pause)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
