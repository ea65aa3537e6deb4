#include "tableviews/TableStatsDlg.h"

#include "app/VormlinkApp.h"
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
#include "tablemodel/CellColors.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/Security.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("Dialogs\\TableStatsDlg");
constexpr int kWidths[CTableStatsDlg::ColumnCount] = {100, 30, 60, 50, 50, 50, 40};
constexpr int kAligns[CTableStatsDlg::ColumnCount] = {0, 0, 1, 1, 1, 1, 1};
constexpr int32_t kUpdateInfo = 720;
constexpr int32_t kUpdateData = 721;

bool Shown(const TABLEHANDLE& entry, bool hideEmpty)
{
    if (entry.tableId == kUpdateInfo || entry.tableId == kUpdateData || !entry.replica)
        return false;
    return !(hideEmpty && entry.replica->GetCount() == 0);
}

const TABLEHANDLE* EntryOf(const CRequestSocket& s, int32_t uid)
{
    for (const auto& entry : s.m_openTables)
        if (entry && entry->uid == uid)
            return entry.get();
    return nullptr;
}

QString Count(int64_t value)
{
    return FormatScaled(value, 0, DigitGrouping() != 0, true);
}

const CShellRegistrar registrar([] {
    RegisterToolWindow(ToolWindow::TableStats, [](QWidget* frame) -> QWidget* { return new CTableStatsDlg(frame); });
});

} // namespace

CTableStatsDlg::CTableStatsDlg(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("ctl254"));
    m_list = new CListCtrlEx(this);
    m_list->setObjectName(QStringLiteral("ctl1441"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->m_bPerCellColors = true;
    m_list->m_bDraggableGridlines = true;
    m_list->SetGridLines(true);
    for (int c = 0; c < ColumnCount; ++c) {
        const QString text = LoadResString(2500 + c);
        m_list->InsertColumn(c, text.section(u'\n', 0, 0), text.section(u'\n', 1), kAligns[c], kWidths[c], c);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { ShowTableWindow(); });
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { OnColumnClick(c); });

    CProfile* profile = AppProfile();
    if (!profile || !RestoreWindowPlacement(kSection, this))
        setGeometry(450, 150, 400, 300);
    if (profile) {
        m_list->LoadColumns(kSection);
        m_bHideEmptyRows = profile->GetProfileInt(kSection, QStringLiteral("HideEmptyRows"), 0) != 0;
        m_bHighlightChanges = profile->GetProfileInt(kSection, QStringLiteral("HighlightChanges"), 1) != 0;
        m_nOpacity = profile->GetProfileInt(QStringLiteral("Initialization"), QStringLiteral("TableStatsOpacity"), 100);
    }
    SetWindowOpacity(this, m_nOpacity);
    UpdateStats(true);
}

CTableStatsDlg::~CTableStatsDlg()
{
    if (CProfile* profile = AppProfile()) {
        SaveWindowPlacement(kSection, this);
        m_list->SaveColumns(kSection);
        profile->WriteProfileInt(kSection, QStringLiteral("HideEmptyRows"), m_bHideEmptyRows ? 1 : 0);
        profile->WriteProfileInt(kSection, QStringLiteral("ShowSelAlways"), 0);
        profile->WriteProfileInt(kSection, QStringLiteral("HighlightChanges"), m_bHighlightChanges ? 1 : 0);
    }
}

CRequestSocket* CTableStatsDlg::Session() const
{
    if (m_pSession)
        return m_pSession;
    const CVormlinkApp* app = CVormlinkApp::Instance();
    return app ? app->CurrentSession() : nullptr;
}

void CTableStatsDlg::UpdateStats(bool rebuild)
{
    CRequestSocket* s = Session();
    if (!s) {
        m_rows.clear();
        Redraw();
        return;
    }
    {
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
            std::vector<TABLESTATROW> next;
            for (const auto& entry : s->m_openTables) {
                if (!entry || entry->tableId == kUpdateInfo || entry->tableId == kUpdateData || !entry->replica)
                    continue;
                const CTableBase& replica = *entry->replica;
                auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                          [&](const TABLESTATROW& r) { return r.uid == entry->uid; });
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
}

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
    const int dir = column < 0 ? 0 : m_nSortDir;
    std::stable_sort(keyed.begin(), keyed.end(), [column, dir](const Keyed& a, const Keyed& b) {
        if (dir == 0)
            return a.row.uid < b.row.uid;
        int c = 0;
        if (column == ColTable || column == ColType)
            c = QString::compare(a.text, b.text, Qt::CaseInsensitive);
        else
            c = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
        return dir > 0 ? c < 0 : c > 0;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        m_rows[i] = keyed[i].row;
    m_list->SetSortColumn(dir == 0 ? -1 : column, dir > 0);
}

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

bool CTableStatsDlg::Highlighted(int row, int column) const
{
    LVCellColors colours;
    if (!m_list->GetCellColors(row, column, colours))
        return false;
    const COLORREF back = m_list->GetBkColor();
    return colours.crBack == TintYellow64(back);
}

void CTableStatsDlg::Redraw()
{
    const std::vector<int> selected = [this] {
        std::vector<int> rows;
        for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
            rows.push_back(index.row());
        return rows;
    }();
    m_list->setUpdatesEnabled(false);
    m_list->DeleteAllItems();
    CRequestSocket* s = Session();
    if (s) {
        CReadWriteLockGuard guard(s->m_openTablesLock, CReadWriteLockGuard::Read);
        const COLORREF back = m_list->GetBkColor();
        int n = 0;
        for (const TABLESTATROW& row : m_rows) {
            const TABLEHANDLE* entry = EntryOf(*s, row.uid);
            m_list->InsertItem(n, QString());
            if (!entry || !entry->replica) {
                ++n;
                continue;
            }
            const CTableBase& replica = *entry->replica;
            QString name = replica.GetTableCaption();
            if (name.isEmpty())
                name = entry->tableName;
            if (entry->tableName == QLatin1String("ORDERBOOK"))
                if (const CLSecurity* security = s->FindSecurityByKey(entry->params, false))
                    name += QStringLiteral(" (%1)").arg(security->GetDisplayName());
            QString type;
            if (entry->openAtStart)
                type += u'S';
            if (entry->flagR)
                type += u'R';
            if (entry->refresh)
                type += u'U';
            const QString texts[ColumnCount] = {
                name,
                type,
                Count(replica.m_nTotalBytes),
                Count(row.bytesChange),
                Count(replica.GetCount()),
                Count(row.receivedRowsChange),
                replica.AutoExport ? QString::number(replica.AutoExportPeriod) : QString(),
            };
            const int64_t changes[ColumnCount] = {0, 0, row.bytesChange, row.bytesChange, row.rowsChange,
                                                  row.receivedRowsChange, 0};
            const COLORREF text = entry->opened ? ColorAutomatic : ContrastShade64(back);
            for (int c = 0; c < ColumnCount; ++c) {
                m_list->SetItemText(n, c, texts[c]);
                LVCellColors colours;
                colours.crBack = m_bHighlightChanges && changes[c] != 0 ? TintYellow64(back) : ColorAutomatic;
                colours.crText = c == ColTable ? text : entry->opened ? ContrastGrayText(back) : ContrastShade64(back);
                m_list->SetCellColors(n, c, colours);
            }
            ++n;
        }
    }
    for (int r : selected)
        if (r < m_list->GetItemCount())
            m_list->selectionModel()->select(m_list->model()->index(r, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_list->setUpdatesEnabled(true);
    UpdateTitle();
}

void CTableStatsDlg::UpdateTitle()
{
    const CRequestSocket* s = Session();
    const QString title = QStringLiteral("%1: %2 (%3)")
                              .arg(s ? s->GetCaption() : QString(), QStringLiteral("Table Statistics"))
                              .arg(m_rows.size());
    if (windowTitle() != title)
        setWindowTitle(title);
}

void CTableStatsDlg::ShowTableWindow()
{
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    CRequestSocket* s = Session();
    ISessionHost* host = GetSessionHost();
    if (selected.isEmpty() || !s || !host)
        return;
    QString name;
    {
        CReadWriteLockGuard guard(s->m_openTablesLock, CReadWriteLockGuard::Read);
        if (const TABLEHANDLE* entry = EntryOf(*s, m_rows[size_t(selected.front().row())].uid))
            name = entry->tableName;
    }
    if (!name.isEmpty() && name != QLatin1String("ORDERBOOK"))
        host->OpenTableWindow(s->m_nSlot, name, 1, 0);
}

void CTableStatsDlg::closeEvent(QCloseEvent* event)
{
    // Closing only hides the tool window.
    event->ignore();
    hide();
}

void CTableStatsDlg::ChangeOpacity(int step)
{
    m_nOpacity = std::clamp(m_nOpacity + step, 10, 100);
    SetWindowOpacity(this, m_nOpacity);
    if (CVormlinkApp* app = CVormlinkApp::Instance())
        app->m_settings.tableStatsOpacity = m_nOpacity;
    if (CProfile* profile = AppProfile())
        profile->WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("TableStatsOpacity"), m_nOpacity);
}

void CTableStatsDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal) {
            ChangeOpacity(10);
            return;
        }
        if (event->key() == Qt::Key_Minus) {
            ChangeOpacity(-10);
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

bool CTableStatsDlg::event(QEvent* event)
{
    if (event->type() == QEvent::Type(1130)) {
        UpdateStats(true);
        return true;
    }
    return QDialog::event(event);
}

void CTableStatsDlg::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    const bool selected = m_list->selectionModel()->hasSelection();
    QAction* show = menu.addAction(QStringLiteral("Show Table Window"), this, [this] { ShowTableWindow(); });
    show->setEnabled(selected);
    menu.setDefaultAction(show);
    menu.addSeparator();
    QAction* hide = menu.addAction(QStringLiteral("Hide Empty Rows"), this, [this] {
        m_bHideEmptyRows = !m_bHideEmptyRows;
        UpdateStats(false);
    });
    hide->setCheckable(true);
    hide->setChecked(m_bHideEmptyRows);
    QAction* highlight = menu.addAction(QStringLiteral("Highlight Changes"), this, [this] {
        m_bHighlightChanges = !m_bHighlightChanges;
        Redraw();
    });
    highlight->setCheckable(true);
    highlight->setChecked(m_bHighlightChanges);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Resize To Fit"), this, [this] { m_list->AutoSizeColumns(); });
    menu.addAction(QStringLiteral("Default Settings"), this, [this] { m_list->ApplyColumnLayout(); });
    menu.exec(event->globalPos());
}
