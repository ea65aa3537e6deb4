/*
 * Shows one row of traffic and row counts for each open table of a session, in a tool window with
 * its own context menu. UpdateStats walks the session's open tables under their read lock, works
 * out what changed since the previous pass, sorts, then lets Redraw bring the list into line. A
 * row keeps only the table's uid and figures, so captions, flags and replicas are looked up again
 * by uid under that lock whenever they are needed. Sorting goes through Resort, which leaves the
 * figures alone, while table commands start from SelectedTable and act through the session or the
 * table's view.
 */
#include "resources/HelpTopics.h"
#include "tableviews/TableStatsDlg.h"

#include "app/ChildFrames.h"
#include "controls/LoopGuard.h"
#include "app/VormlinkApp.h"
#include "controls/ListWindowParts.h"
#include "controls/CommandIds.h"
#include "controls/ListCtrlEx.h"
#include "controls/WindowOpacity.h"
#include "controls/WindowPlacement.h"
#include "core/ScaledDecimal.h"
#include "core/Separators.h"
#include "platform/Profile.h"
#include "resources/strings/StringTable.h"
#include "session/OpenTables.h"
#include "session/RequestSocket.h"
#include "session/SessionHost.h"
#include "session/SlotArray.h"
#include "tablemodel/CellColors.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/Security.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/OrderbookOptions.h"
#include "tableviews/ViewExport.h"
#include "tableviews/export/TableExport.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("Dialogs\\TableStatsDlg");
// Both arrays are indexed by column and read in the constructor's column loop. A column added
// without an entry here would silently get zero, because the language fills up a short
// initialiser.
constexpr int kWidths[CTableStatsDlg::ColumnCount] = {100, 30, 60, 50, 50, 50, 40};
constexpr int kAligns[CTableStatsDlg::ColumnCount] = {0, 0, 1, 1, 1, 1, 1};
// Handles with these two table ids are left out by both passes of UpdateStats, whatever the
// hide-empty setting says.
constexpr int32_t kUpdateInfo = 720;
constexpr int32_t kUpdateData = 721;

// Decides which tables a rebuild lists. A handle without a replica has nothing to count and stays
// out. The incremental pass in UpdateStats repeats these conditions inline, so a change here has
// to be made there as well.
bool Shown(const TABLEHANDLE& entry, bool hideEmpty)
{
    if (entry.tableId == kUpdateInfo || entry.tableId == kUpdateData || !entry.replica)
        return false;
    return !(hideEmpty && entry.replica->GetCount() == 0);
}

// Linear search by uid, null when the table has gone. The caller holds the session's
// m_openTablesLock and uses the result only while holding it, since the pointer leads to the
// session's own entry.
const TABLEHANDLE* EntryOf(const CRequestSocket& s, int32_t uid)
{
    for (const auto& entry : s.m_openTables)
        if (entry && entry->uid == uid)
            return entry.get();
    return nullptr;
}

// Asks for the digit grouping setting on every call, so a changed setting shows up with the next
// Redraw, where the new text differs from the one in the cell.
QString Count(int64_t value)
{
    return FormatScaled(value, 0, DigitGrouping() != 0, true);
}

// Being at namespace scope, this is constructed during static initialisation. The dialog itself is
// made only when the registered factory is called, with the frame as its parent.
const CShellRegistrar registrar([] {
    RegisterToolWindow(ToolWindow::TableStats, [](QWidget* frame) -> QWidget* { return new CTableStatsDlg(frame); });
});

} // namespace

// The order matters: the columns are described first, then the saved layout is loaded over them,
// then the sort state is read from the list, and only then does UpdateStats fill and sort the
// rows.
CTableStatsDlg::CTableStatsDlg(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("ctl254"));
    m_list = new CListCtrlEx(this);
    m_list->setObjectName(QStringLiteral("ctl1441"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->m_bPerCellColors = true;
    m_list->SetGridLines(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { ShowTableWindow(); });
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { OnColumnClick(c); });
    // Redraw paints the selection as a blue tint in the cell colours, so a change of selection
    // needs a redraw. When the tint is not being shown, nothing would look different and the work
    // is skipped.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_bShowSelAlways || m_list->hasFocus())
            Redraw();
    });

    CProfile* profile = AppProfile();
    // Stays false without a profile as well as without a saved place. Both cases get the fixed
    // geometry below and the one-time fit to the contents.
    const bool placed = profile && RestoreWindowPlacement(kSection, this);
    if (!placed)
        setGeometry(450, 150, 400, 300);
    for (int c = 0; c < ColumnCount; ++c) {
        LCCOLUMNEX column;
        column.nStringID = unsigned(2500 + c);
        column.nFormat = kAligns[c];
        // Only the part of the string before its first line break counts as the heading for the
        // width; anything after it would make the column too wide.
        column.nWidth = DefaultColumnWidth(m_list, kWidths[c], LoadResString(2500 + c).section(u'\n', 0, 0));
        column.nOrder = c;
        m_list->m_arrColumns.push_back(column);
    }
    m_list->LoadColumns(kSection);
    // Draggable gridlines are on by default: they are switched on here unless the profile already
    // holds an entry with the user's choice.
    if (!profile || !profile->HasEntry(kSection + QStringLiteral("\\Columns"), QStringLiteral("DraggableGridlines")))
        m_list->m_bDraggableGridlines = true;
    // The direction is 1 for ascending, -1 for descending and 0 for unsorted. With no sort column
    // it is forced to 0, which SortRows takes as uid order.
    m_nSortColumn = m_list->GetSortColumn();
    m_nSortDir = m_nSortColumn >= 0 ? m_list->GetSortState(m_nSortColumn) : 0;
    if (profile) {
        m_bHideEmptyRows = profile->GetProfileInt(kSection, QStringLiteral("HideEmptyRows"), 0) != 0;
        m_bHighlightChanges = profile->GetProfileInt(kSection, QStringLiteral("HighlightChanges"), 1) != 0;
        m_nOpacity = profile->GetProfileInt(QStringLiteral("Initialization"), QStringLiteral("TableStatsOpacity"), 100);
    }
    SetWindowOpacity(this, m_nOpacity);
    UpdateStats(true);
    // A first opening shows every column whole.
    if (!placed) {
        FitWindowToList(this, kSection, m_list, 16);
        // Fitted once now and once more later, by FitOnceShown, when the window is visible and has
        // rows.
        m_bFitWhenShown = true;
    }
}

// The list is a child widget and is still alive in this body, since Qt deletes children in the
// base class destructor. The opacity is missing here because keyPressEvent writes it at the moment
// it changes.
CTableStatsDlg::~CTableStatsDlg()
{
    if (CProfile* profile = AppProfile()) {
        SaveWindowPlacement(kSection, this);
        m_list->SaveColumns(kSection);
        profile->WriteProfileInt(kSection, QStringLiteral("HideEmptyRows"), m_bHideEmptyRows ? 1 : 0);
        profile->WriteProfileInt(kSection, QStringLiteral("ShowSelAlways"), m_bShowSelAlways ? 1 : 0);
        profile->WriteProfileInt(kSection, QStringLiteral("HighlightChanges"), m_bHighlightChanges ? 1 : 0);
    }
}

// A session set on the dialog wins; otherwise the application's current one is used. The answer
// can differ from one call to the next and may be null, so each method asks again and checks it.
CRequestSocket* CTableStatsDlg::Session() const
{
    if (m_pSession)
        return m_pSession;
    const CVormlinkApp* app = CVormlinkApp::Instance();
    return app ? app->CurrentSession() : nullptr;
}

// With rebuild set, all rows start over with zeroed figures. Without it, each known row is
// compared with its replica and the differences become the change columns. Each such pass moves
// the baseline, so a second call with no traffic in between turns the changes to 0 and takes the
// highlights away.
void CTableStatsDlg::UpdateStats(bool rebuild)
{
    CRequestSocket* s = Session();
    if (!s) {
        m_rows.clear();
        Redraw();
        return;
    }
    {
        // The enclosing braces release this lock before Redraw, which takes the same lock itself.
        // SortRows reads the replicas and therefore has to stay inside.
        CReadWriteLockGuard guard(s->m_openTablesLock, CReadWriteLockGuard::Read);
        if (rebuild) {
            m_rows.clear();
            for (const auto& entry : s->m_openTables)
                if (entry && Shown(*entry, m_bHideEmptyRows)) {
                    TABLESTATROW row;
                    row.uid = entry->uid;
                    m_rows.push_back(row);
                }
        } else {
            // Built by walking the open tables rather than the old rows, so the row of a table
            // that has closed is dropped simply by not being visited.
            std::vector<TABLESTATROW> next;
            for (const auto& entry : s->m_openTables) {
                if (!entry || entry->tableId == kUpdateInfo || entry->tableId == kUpdateData || !entry->replica)
                    continue;
                const CTableBase& replica = *entry->replica;
                auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                          [&](const TABLESTATROW& r) { return r.uid == entry->uid; });
                // A hidden row loses its baseline with its figures. When the table has rows again,
                // it comes back as a new, zeroed row.
                if (m_bHideEmptyRows && replica.GetCount() == 0)
                    continue;   // a found row goes with the pass
                if (found == m_rows.end()) {
                    // A table that came since: a zeroed row after the last one kept.
                    TABLESTATROW row;
                    row.uid = entry->uid;
                    next.push_back(row);
                    continue;
                }
                TABLESTATROW row = *found;
                const int64_t bytes = replica.m_nTotalBytes;
                const int64_t rows = replica.GetCount();
                const int64_t received = replica.m_nTotalRows;
                // Each change has to be taken before the stored figure is overwritten. With
                // row.bytes at 500 and a replica now at 620, bytesChange becomes 120 and row.bytes
                // 620; a new row starts at 0, so its first comparison gives the full 620.
                row.bytesChange = bytes - row.bytes;
                row.bytes = bytes;
                row.rowsChange = rows - row.rows;
                row.rows = rows;
                row.receivedRowsChange = received - row.receivedRows;
                row.receivedRows = received;
                next.push_back(row);
            }
            m_rows = std::move(next);
        }
        SortRows(*s);
    }
    Redraw();
    // Comes after Redraw because the fit is to what the list contains.
    FitOnceShown();
}

void CTableStatsDlg::FitOnceShown()
{
    // The tables' names come with the session, after the window was made:
    // the first time it is seen with rows, a window without a saved place
    // fits them too.
    if (!m_bFitWhenShown || !isVisible() || m_rows.empty())
        return;
    m_bFitWhenShown = false;
    FitWindowToList(this, kSection, m_list, 16);
}

// Reads one sort key per row into a temporary list, sorts that and copies the rows back. The
// caller holds the read lock, as the keys come from the live replicas. A row whose table has gone
// keeps an empty text and the number 0, and is sorted by those.
void CTableStatsDlg::SortRows(const CRequestSocket& s)
{
    // Keys are read once, under the caller's read lock.
    struct Keyed {
        TABLESTATROW row;
        QString text;
        int64_t number = 0;
    };
    std::vector<Keyed> keyed;
    for (const TABLESTATROW& row : m_rows) {
        Keyed k{row, QString(), 0};
        if (const TABLEHANDLE* entry = EntryOf(s, row.uid); entry && entry->replica) {
            const CTableBase& replica = *entry->replica;
            switch (m_nSortColumn) {
            case ColTable: k.text = replica.GetTableCaption(); break;
            case ColType:
                // The same letters in the same order as the type cell in Redraw, so the sort
                // follows what is displayed: a table with flagR and refresh sorts as "RU". The two
                // places must change together.
                k.text = QString(entry->openAtStart ? QStringLiteral("S") : QString())
                         + (entry->flagR ? QStringLiteral("R") : QString())
                         + (entry->refresh ? QStringLiteral("U") : QString());
                break;
            case ColBytes: k.number = replica.m_nTotalBytes; break;
            case ColChange: k.number = row.bytesChange; break;
            case ColRows: k.number = replica.GetCount(); break;
            case ColChangedRows: k.number = row.receivedRowsChange; break;
            case ColAutoSave: k.number = replica.AutoExport ? 1 : 0; break;
            default: break;
            }
        }
        keyed.push_back(std::move(k));
    }
    const int column = m_nSortColumn;
    // A direction left over without a column counts as unsorted.
    const int dir = column < 0 ? 0 : m_nSortDir;
    // The sort is stable, so rows with equal keys keep the order they had in m_rows. Unsorted
    // means ascending uid.
    std::stable_sort(keyed.begin(), keyed.end(), [column, dir](const Keyed& a, const Keyed& b) {
        if (dir == 0)
            return a.row.uid < b.row.uid;
        int c = 0;
        if (column == ColTable || column == ColType)
            c = QString::compare(a.text, b.text, Qt::CaseInsensitive);
        else
            c = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
        // Descending tests for greater instead of negating the ascending result. Negation would
        // make equal rows each come before the other, which breaks the strict ordering
        // std::stable_sort requires.
        return dir > 0 ? c < 0 : c > 0;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        m_rows[i] = keyed[i].row;
    // Set only when it changed: the heading repaints for it.
    const int shownColumn = dir == 0 ? -1 : column;
    if (m_list->GetSortColumn() != shownColumn || (shownColumn >= 0 && m_list->GetSortState(shownColumn) != dir))
        m_list->SetSortColumn(shownColumn, dir > 0);
}

// Clicks on one heading go through ascending, descending and unsorted. The third click also clears
// the column to -1, so a fourth click on the same heading takes the other branch and starts at
// ascending again.
void CTableStatsDlg::OnColumnClick(int column)
{
    if (column == m_nSortColumn) {
        m_nSortDir = m_nSortDir == 1 ? -1 : m_nSortDir == -1 ? 0 : 1;
        if (m_nSortDir == 0)
            m_nSortColumn = -1;
    } else {
        m_nSortColumn = column;
        m_nSortDir = 1;
    }
    Resort();
}

// Sorts and redraws without touching the figures, so the changes and their highlights survive a
// new sort order. UpdateStats would recompute them.
void CTableStatsDlg::Resort()
{
    if (CRequestSocket* s = Session()) {
        CReadWriteLockGuard guard(s->m_openTablesLock, CReadWriteLockGuard::Read);
        SortRows(*s);
    }
    Redraw();
}

QString CTableStatsDlg::CellText(int row, int column) const
{
    return m_list->GetItemText(row, column);
}

// Works back from the cell's background colour. Redraw lays the yellow over either the plain
// background or the blue of a selected row, so both results are tested; the tints must be nested
// here just as they are there.
bool CTableStatsDlg::Highlighted(int row, int column) const
{
    LVCellColors colours;
    if (!m_list->GetCellColors(row, column, colours))
        return false;
    const COLORREF back = m_list->GetBkColor();
    return colours.crBack == TintYellow64(back) || colours.crBack == TintYellow64(TintBlue(back));
}

void CTableStatsDlg::Redraw()
{
    // Refreshes come with every block of every table: the rows the list
    // already shows are set in place, only the cells whose text or colour
    // changed, and rows are added or taken away at the end as the count
    // changed, so a refresh repaints what changed rather than the list.
    const std::vector<int> selected = [this] {
        // Taken before any row is removed or replaced, as those steps alter the selection.
        std::vector<int> rows;
        for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
            rows.push_back(index.row());
        return rows;
    }();
    const bool selectionShown = m_bShowSelAlways || m_list->hasFocus();
    // The constructor connects selectionChanged to this method. Without the blocker, removing rows
    // or selecting one below could start a second Redraw inside this one.
    QSignalBlocker quiet(m_list->selectionModel());
    CRequestSocket* s = Session();
    // Without a session the list is emptied, whatever m_rows still holds.
    const int shown = s ? int(m_rows.size()) : 0;
    const int had = m_list->GetItemCount();
    if (had > shown)
        m_list->model()->removeRows(shown, had - shown);
    for (int n = had; n < shown; ++n)
        m_list->InsertItem(n, QString());
    if (s) {
        CReadWriteLockGuard guard(s->m_openTablesLock, CReadWriteLockGuard::Read);
        const COLORREF listBack = m_list->GetBkColor();
        int n = 0;
        for (const TABLESTATROW& row : m_rows) {
            const TABLEHANDLE* entry = EntryOf(*s, row.uid);
            // Possible because the lock was free between the sort and this point, and because
            // Redraw also runs alone, long after the last UpdateStats.
            if (!entry || !entry->replica) {
                // A table gone meanwhile: a blank row, as a new one is.
                if (n < had) {
                    // Deleting the row drops its selection, so it is noted first and restored on
                    // the blank row. Rows from had onwards were inserted blank just above and need
                    // none of this.
                    const bool wasSelected = std::find(selected.begin(), selected.end(), n) != selected.end();
                    m_list->DeleteItem(n);
                    m_list->InsertItem(n, QString());
                    if (wasSelected)
                        m_list->selectionModel()->select(m_list->model()->index(n, 0),
                                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
                }
                ++n;
                continue;
            }
            const CTableBase& replica = *entry->replica;
            QString name = replica.GetTableCaption();
            if (name.isEmpty())
                name = entry->tableName;
            // A table of this name is kept per security, so its params are needed to tell one book
            // from another, both in the caption and in the window lookup below.
            const bool book = entry->tableName == QLatin1String("ORDERBOOK");
            if (book)
                if (const CLSecurity* security = s->FindSecurityByKey(entry->params, false))
                    name += QStringLiteral(" (%1)").arg(security->GetDisplayName());
            QString type;
            if (entry->openAtStart)
                type += u'S';
            if (entry->flagR)
                type += u'R';
            if (entry->refresh)
                type += u'U';
            // Indexed by column, like the array of changes below; both must follow the column
            // order.
            const QString texts[ColumnCount] = {
                name,
                type,
                Count(replica.m_nTotalBytes),
                Count(row.bytesChange),
                Count(replica.GetCount()),
                Count(row.receivedRowsChange),
                replica.AutoExport ? QString::number(replica.AutoExportPeriod) : QString(),
            };
            // A cell is highlighted when its entry is not 0, so a fall counts as well as a rise.
            // The byte total and its change light up together. If m_nTotalRows goes from 40 to 50
            // while GetCount stays at 30, the row count stays plain and the received rows show 10,
            // highlighted.
            const int64_t changes[ColumnCount] = {0, 0, row.bytesChange, row.bytesChange, row.rowsChange,
                                                  row.receivedRowsChange, 0};
            const bool rowSelected = selectionShown && std::find(selected.begin(), selected.end(), n) != selected.end();
            const COLORREF back = rowSelected ? TintBlue(listBack) : listBack;
            // The table's name tells whether the slot shows it in a window,
            // and whether it is a table the slot can show at all.
            SlotWindowInfo window;
            const bool hasWindow = s->GetTableWindow(entry->tableName, book ? entry->params : QString(), false, &window);
            const bool known = s->GetTableCounter(entry->tableName) != nullptr;
            // Settled before the text colour, which is derived from it. For a selected row with a
            // window the blue is applied twice, so the name still stands out from the rest of the
            // row.
            const COLORREF nameBack = hasWindow ? TintBlue(back) : back;
            COLORREF nameText = ColorAutomatic;
            // The first match decides. A table that is not opened gets its colour whether or not
            // it has a window; an opened one is then tested for being unknown to the slot, and
            // only after that for a visible or a hidden window. An opened, known table without a
            // window keeps the automatic colour.
            if (!entry->opened)
                nameText = known ? ContrastShade64(nameBack) : ContrastTan(nameBack);
            else if (!known)
                nameText = ContrastBrown(nameBack);
            else if (hasWindow)
                nameText = window.visible ? ContrastBlue(nameBack) : ContrastMagenta(nameBack);
            for (int c = 0; c < ColumnCount; ++c) {
                if (m_list->GetItemText(n, c) != texts[c])
                    m_list->SetItemText(n, c, texts[c]);
                LVCellColors colours;
                if (c == ColTable) {
                    colours.crBack = nameBack;
                    colours.crText = nameText;
                } else {
                    // Yellow goes over the row's own background, so a changed cell in a selected
                    // row still differs from its neighbours.
                    colours.crBack = m_bHighlightChanges && changes[c] != 0 ? TintYellow64(back) : back;
                    colours.crText = entry->opened ? ContrastGrayText(colours.crBack) : ContrastShade64(colours.crBack);
                }
                LVCellColors was;
                if (!m_list->GetCellColors(n, c, was) || was.crBack != colours.crBack || was.crText != colours.crText) {
                    m_list->SetCellColors(n, c, colours);
                    // The colours are the list's own record, not the model's:
                    // the cell is repainted here.
                    m_list->update(m_list->model()->index(n, c));
                }
            }
            ++n;
        }
    }
    UpdateTitle();
}

void CTableStatsDlg::UpdateTitle()
{
    const CRequestSocket* s = Session();
    const QString title = QStringLiteral("%1: %2 (%3)")
                              .arg(s ? s->GetCaption() : QString(), QStringLiteral("Table Statistics"))
                              .arg(m_rows.size());
    // Refreshes are frequent, so the title is set only when its text differs.
    if (windowTitle() != title)
        setWindowTitle(title);
}

// Looks up the table behind the selected row. Empty when nothing is selected, there is no session,
// the row lies beyond m_rows, or the table has closed since. It takes the read lock itself, and
// its callers here hold none.
std::optional<CTableStatsDlg::Selected> CTableStatsDlg::SelectedTable() const
{
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    CRequestSocket* s = Session();
    if (selected.isEmpty() || !s || size_t(selected.front().row()) >= m_rows.size())
        return std::nullopt;
    CReadWriteLockGuard guard(s->m_openTablesLock, CReadWriteLockGuard::Read);
    const TABLEHANDLE* entry = EntryOf(*s, m_rows[size_t(selected.front().row())].uid);
    if (!entry || !entry->replica)
        return std::nullopt;
    return Selected{entry->tableName, entry->params, entry->replica};
}

// Finds the first frame in the session's slot whose view shows exactly this replica, or null when
// no window does. The slot is compared because the list of frames is not limited to one session.
CMteView* CTableStatsDlg::ViewOf(const CTableBase* replica) const
{
    const CRequestSocket* s = Session();
    if (!replica || !s)
        return nullptr;
    for (CChildFrameBase* base : ChildFrames()) {
        auto* frame = qobject_cast<CChildFrame*>(base);
        if (frame && frame->SlotIndex() == s->m_nSlot && frame->View() && frame->View()->Replica() == replica)
            return frame->View();
    }
    return nullptr;
}

// A row out of range leaves nothing selected.
void CTableStatsDlg::SelectRow(int row)
{
    m_list->clearSelection();
    if (row >= 0 && row < m_list->GetItemCount())
        m_list->selectionModel()->select(m_list->model()->index(row, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool CTableStatsDlg::HasWindow(const QString& table, const QString& book) const
{
    const CRequestSocket* s = Session();
    return s && s->HasTableWindow(table, book) != 0;
}

// A table other than a book can be shown if it already has a window or if the session has a
// replica to bind a new one to.
bool CTableStatsDlg::CanShow(const Selected& table) const
{
    CRequestSocket* s = Session();
    if (!s)
        return false;
    // A book's window is brought up, never opened, from here.
    if (table.table == QLatin1String("ORDERBOOK"))
        return HasWindow(table.table, table.params);
    return HasWindow(table.table, QString()) || BindingReplica(*s, table.table, QString()) != nullptr;
}

void CTableStatsDlg::ShowTableWindow()
{
    const std::optional<Selected> table = SelectedTable();
    CRequestSocket* s = Session();
    // The menu greys the command under the same condition, but a double click comes straight here
    // and needs its own check.
    if (!table || !s || !CanShow(*table))
        return;
    if (table->table == QLatin1String("ORDERBOOK"))
        s->ActivateTableWindow(table->table, table->params);
    else
        s->ShowTableWindows(table->table, true);
}

void CTableStatsDlg::HideTableWindow()
{
    const std::optional<Selected> table = SelectedTable();
    CRequestSocket* s = Session();
    // Hiding a table that has no window must not open one, which is what
    // the session does for a table without windows.
    if (table && s && HasWindow(table->table, QString()))
        s->ShowTableWindows(table->table, false);
    Redraw();
}

void CTableStatsDlg::CloseTableWindow()
{
    const std::optional<Selected> table = SelectedTable();
    const CRequestSocket* s = Session();
    if (!table || !s)
        return;
    // Posted: the window closes after the menu has ended, and only if its
    // slot is still there.
    const int slot = s->m_nSlot;
    // The slot number is captured instead of the session pointer, and GetSlot is asked again when
    // the call runs. The table is copied because the local optional is gone by then. With the
    // dialog as context object, Qt drops the call if the dialog is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, slot, table = *table] {
            if (CRequestSocket* session = GetSlot(slot)) {
                session->CloseTableWindows(table.table, table.params);
                Redraw();
            }
        },
        Qt::QueuedConnection);
}

void CTableStatsDlg::ToggleAutoSave()
{
    const std::optional<Selected> table = SelectedTable();
    CMteView* view = table ? ViewOf(table->replica) : nullptr;
    CTableExport* exporter = view ? ViewExporter(*view) : nullptr;
    if (!exporter)
        return;
    // The new state comes from the replica and is written to both, so they agree afterwards even
    // if they differed before. The list and the menu's check mark read the replica's flag. Without
    // a view there is no exporter, and nothing changes.
    const int on = table->replica->AutoExport ? 0 : 1;
    exporter->AutoExport = on;
    table->replica->AutoExport = on;
    Redraw();
}

void CTableStatsDlg::OpenTableProperties()
{
    const std::optional<Selected> table = SelectedTable();
    CRequestSocket* s = Session();
    CVormlinkApp* app = CVormlinkApp::Instance();
    if (!table || !s || !app)
        return;
    if (app->m_settings.newOptionsStyle) {
        CMteView* view = ViewOf(table->replica);
        COrderbookOptions dialog(s->m_nSlot, table->replica, view, this);
        // Points at a dialog on the stack, so it must be cleared as soon as DoModal returns,
        // before the dialog goes out of scope.
        app->m_pOptionsWindow = &dialog;
        // The dialog edits the table's window too: a window ended meanwhile
        // cancels it.
        loopguard::SetShownOver(&dialog, view);
        dialog.DoModal();
        app->m_pOptionsWindow = nullptr;
    } else {
        constexpr int kTablesPage = 2;
        app->RunOptionsSheet(this, s->m_nSlot, kTablesPage, table->table);
    }
    UpdateStats(false);
}

// The dialog object lives on with its rows and settings. Placement and columns are written to the
// profile by the destructor, not here.
void CTableStatsDlg::closeEvent(QCloseEvent* event)
{
    // Closing only hides the tool window.
    event->ignore();
    hide();
}

void CTableStatsDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        if (CVormlinkApp* app = CVormlinkApp::Instance())
            app->ShowHelpTopic(HelpPage(HelpFor::TableStatistics));
        return;
    }
    if (StepOpacityKey(event, m_nOpacity)) {
        SetWindowOpacity(this, m_nOpacity);
        if (CVormlinkApp* app = CVormlinkApp::Instance())
            app->m_settings.tableStatsOpacity = m_nOpacity;
        // Saved at once, since the destructor does not write the opacity.
        if (CProfile* profile = AppProfile())
            profile->WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("TableStatsOpacity"), m_nOpacity);
        return;
    }
    // Other keys keep their usual meaning in a dialog; Escape, for one, hides it through QDialog.
    QDialog::keyPressEvent(event);
}

bool CTableStatsDlg::event(QEvent* event)
{
    // Starts the statistics afresh, with zeroed figures for every table listed.
    if (event->type() == QEvent::Type(1130)) {
        UpdateStats(true);
        return true;
    }
    if (event->type() == QEvent::Type(1134)) {
        // The language changed: headings and tips come again from the strings.
        m_list->ReloadColumnTexts();
        Resort();
        return true;
    }
    // Not consumed: QDialog has to see the Show event too.
    if (event->type() == QEvent::Show)
        FitOnceShown();
    return QDialog::event(event);
}

void CTableStatsDlg::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu = BuildContextMenu(event->globalPos());
    UpdateMenu(menu.get());
    RunContextMenu(menu.get(), event->globalPos());
    // Cleared last, because the header sort commands and their enabling use this point to find the
    // column that was clicked.
    m_contextPoint.reset();
}

// The caller owns the menu although the dialog is its Qt parent. Deleting it through the
// unique_ptr takes it off the parent's list, so it is not deleted twice.
std::unique_ptr<QMenu> CTableStatsDlg::BuildContextMenu(const QPoint& globalPoint)
{
    m_contextPoint = globalPoint;
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("Tables"));
    auto add = [&](const QString& text, int id, bool checkable = false) {
        QAction* action = menu->addAction(text);
        SetCommandId(action, id);
        action->setCheckable(checkable);
        return action;
    };
    QAction* show = add(QStringLiteral("Show Table Window"), ID_SHOW_TABLE);
    QFont bold = show->font();
    bold.setBold(true);
    show->setFont(bold);
    menu->setDefaultAction(show);
    add(QStringLiteral("Hide Table Window"), ID_HIDE_TABLE);
    add(QStringLiteral("Close Table Window"), ID_CLOSE_TABLE);
    menu->addSeparator();
    add(QStringLiteral("Auto Save"), ID_AUTO_SAVE, true);
    add(QStringLiteral("Table Properties..."), ID_TABLE_PROPERTIES);
    menu->addSeparator();
    add(QStringLiteral("Hide Empty Rows"), ID_HIDE_EMPTY_ROWS, true);
    add(QStringLiteral("Show Selection Always"), ID_SHOW_SEL_ALWAYS, true);
    add(QStringLiteral("Highlight Changes"), ID_HIGHLIGHT_CHANGES, true);
    menu->addSeparator();
    QAction* resize = add(QStringLiteral("Resize To Fit"), ID_COLUMNS_RESIZE);
    add(QStringLiteral("Default Settings"), ID_COLUMNS_DEFAULT);
    add(QStringLiteral("Draggable Gridlines"), ID_COLUMNS_DRAGGABLE, true);
    InsertVisibilityMenu(menu.get(), m_list, resize);
    InsertHeaderSortItems(menu.get(), m_list, m_list->HeaderHitTest(globalPoint));
    ConnectMenuCommands(menu.get(), this, [this](int id) { OnCommand(id); });
    return menu;
}

void CTableStatsDlg::UpdateMenu(QMenu* menu)
{
    UpdateMenuCommands(menu, [this](int id, bool* checked) { return IsCommandEnabled(id, checked); });
}

// Returns whether a command can run and, through checked when that is not null, whether it carries
// a mark. An id not handled here comes out disabled and unmarked.
bool CTableStatsDlg::IsCommandEnabled(int id, bool* checked)
{
    bool mark = false;
    bool enabled = true;
    const int selected = int(m_list->selectionModel()->selectedRows().size());
    switch (id) {
    case ID_SHOW_TABLE:
    case ID_HIDE_TABLE:
    case ID_CLOSE_TABLE: {
        // Greyed where it would do nothing: a table no window shows (the
        // window would close before it was seen), a book whose window is
        // not open, a window to hide or close that is not there. Hide hides
        // every window of the table (every book's), Close the row's own.
        const std::optional<Selected> table = selected > 0 ? SelectedTable() : std::nullopt;
        if (!table)
            enabled = false;
        else if (id == ID_SHOW_TABLE)
            enabled = CanShow(*table);
        else
            enabled = HasWindow(table->table, id == ID_HIDE_TABLE ? QString() : table->params);
        break;
    }
    case ID_AUTO_SAVE: {
        const std::optional<Selected> table = selected == 1 ? SelectedTable() : std::nullopt;
        // Needs a view because ToggleAutoSave reaches the exporter through it. The mark is set
        // independently, so a greyed entry still tells the replica's state.
        enabled = table && ViewOf(table->replica) != nullptr;
        mark = table && table->replica->AutoExport != 0;
        break;
    }
    case ID_TABLE_PROPERTIES: enabled = selected == 1; break;
    case ID_HIDE_EMPTY_ROWS: mark = m_bHideEmptyRows; break;
    case ID_SHOW_SEL_ALWAYS: mark = m_bShowSelAlways; break;
    case ID_HIGHLIGHT_CHANGES: mark = m_bHighlightChanges; break;
    case ID_COLUMNS_DRAGGABLE: mark = m_list->m_bDraggableGridlines; break;
    case ID_COLUMNS_RESIZE:
    case ID_COLUMNS_DEFAULT: break;
    case ID_SORT_ASCENDING:
    case ID_SORT_DESCENDING:
    case ID_SORT_NONE:
        enabled = HeaderSortCommandEnabled(m_list, m_contextPoint ? m_list->HeaderHitTest(*m_contextPoint) : -1, id);
        break;
    default:
        // The ids from 2500 on stand for the columns and toggle their visibility: 2503 is column
        // 3, and with seven columns 2506 is the last one accepted.
        enabled = id >= 2500 && id < 2500 + ColumnCount;
        mark = enabled && m_list->IsColumnVisible(id - 2500);
        break;
    }
    if (checked)
        *checked = mark;
    return enabled;
}

void CTableStatsDlg::OnCommand(int id)
{
    switch (id) {
    case ID_SHOW_TABLE: ShowTableWindow(); return;
    case ID_HIDE_TABLE: HideTableWindow(); return;
    case ID_CLOSE_TABLE: CloseTableWindow(); return;
    case ID_AUTO_SAVE: ToggleAutoSave(); return;
    case ID_TABLE_PROPERTIES: OpenTableProperties(); return;
    case ID_HIDE_EMPTY_ROWS:
        m_bHideEmptyRows = !m_bHideEmptyRows;
        // Applies the setting immediately. The pass without a rebuild keeps the baselines of the
        // rows that stay, though their changes are measured anew.
        UpdateStats(false);
        return;
    case ID_SHOW_SEL_ALWAYS:
        m_bShowSelAlways = !m_bShowSelAlways;
        Redraw();
        return;
    case ID_HIGHLIGHT_CHANGES:
        m_bHighlightChanges = !m_bHighlightChanges;
        Resort();
        return;
    case ID_COLUMNS_RESIZE: m_list->AutoSizeColumns(); return;
    case ID_COLUMNS_DEFAULT: m_list->ApplyColumnLayout(); return;
    case ID_COLUMNS_DRAGGABLE: m_list->m_bDraggableGridlines = !m_list->m_bDraggableGridlines; return;
    case ID_SORT_ASCENDING:
    case ID_SORT_DESCENDING:
    case ID_SORT_NONE: {
        const int column = m_contextPoint ? m_list->HeaderHitTest(*m_contextPoint) : -1;
        // Removing the sort needs no column. The two directions do: if the menu was not opened
        // over a heading, column is -1 and the present sort stays.
        if (id == ID_SORT_NONE) {
            m_nSortColumn = -1;
            m_nSortDir = 0;
        } else if (column >= 0) {
            m_nSortColumn = column;
            m_nSortDir = id == ID_SORT_ASCENDING ? 1 : -1;
        }
        Resort();
        return;
    }
    default:
        if (id >= 2500 && id < 2500 + ColumnCount) {
            const int column = id - 2500;
            m_list->ShowColumn(column, !m_list->IsColumnVisible(column));
            m_list->UpdateHeaderTips();
        }
        return;
    }
}
