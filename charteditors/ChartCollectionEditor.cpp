/*
 * Edits the properties of the open chart windows in one modal dialog that is kept and reused
 * between runs. EditFrom collects the charts, DoModal fills the list and the property grid, and a
 * grid edit is stored at once in the selected charts. Apply then brings the windows into line with
 * the list. Two lists of raw chart pointers are shared by the methods: m_items holds what the list
 * shows, row for row, and m_known the charts that have windows. Both are refilled from the open
 * frames, and OnChartDestroyed drops a dying chart from them.
 */
#include "charteditors/ChartCollectionEditor.h"

#include "app/ChildFrames.h"
#include "app/VormlinkApp.h"
#include "charteditors/OpenChartDlg.h"
#include "charts/Chart.h"
#include "charts/ChartFrame.h"
#include "charts/ChartView2.h"
#include "controls/ControlSettings.h"
#include "controls/ListCtrlEx.h"
#include "controls/LogFont.h"
#include "controls/PropertyGrid.h"
#include "controls/WindowPlacement.h"
#include "platform/HappensBefore.h"
#include "platform/Profile.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

// The numbers serve as indexes: into kCaptions, as the order FillProperties adds the grid items,
// and as the positions in m_rows that OnPropertyChanged turns back into a row. A new setting needs
// its place in both lists, and kRefresh has to stay last because the loops end there.
enum Row { kName, kCaption, kActive, kVisible, kSpace, kCurrentPage, kTileMode, kFont, kSystemFont, kSystemMenu,
           kPageSelector, kRefresh };
const char* const kCaptions[] = {"Name", "Caption", "Active", "Visible", "Space ID", "Current Page", "Tile Mode",
                                 "Font", "Use System Font", "Show System Menu", "Show Page Selector",
                                 "Refresh Period"};

// Fields are converted to plain bool, int, text or bytes, so that values of two charts can be
// compared as variants of one type. Font mode 0 reads the font pair of the chart pane, another
// mode that of the info pane; the other rows ignore it.
QVariant Value(const CChart& c, int row, int fontMode)
{
    switch (row) {
    case kName: return c.m_strName;
    case kCaption: return c.m_strCaption;
    case kActive: return bool(c.m_bActive);
    case kVisible: return bool(c.m_bVisible);
    case kSpace: return int(c.m_nSpace);
    case kCurrentPage: return int(c.m_nCurrentPage);
    case kTileMode: return int(c.m_nTileMode);
    case kFont: return fontMode == 0 ? c.m_lfChart : c.m_lfInfo;
    case kSystemFont: return bool(fontMode == 0 ? c.m_bUseSystemFont : c.m_bUseSystemFontInfo);
    case kSystemMenu: return bool(c.m_bShowSystemMenu);
    case kPageSelector: return bool(c.m_bShowPageSelector);
    case kRefresh: return int(c.m_nRefreshPeriod);
    }
    return {};
}

// Writes the value and does what the setting asks at once.
void Store(CChart& c, int row, int fontMode, const QVariant& v)
{
    // The name has no case and falls to the default: windows are opened, closed and matched by it,
    // so the editor does not change it.
    switch (row) {
    case kCaption:
        c.m_strCaption = v.toString();
        c.UpdateTitleAndReset();
        break;
    case kActive: c.m_bActive = v.toBool(); break;
    case kVisible: c.m_bVisible = v.toBool(); break;
    case kSpace:
        c.m_nSpace = v.toInt();
        c.ApplySpaceToHost();
        break;
    case kCurrentPage: c.m_nCurrentPage = v.toInt(); break;
    case kTileMode: c.m_nTileMode = v.toInt(); break;
    case kFont:
    case kSystemFont:
        if (row == kFont)
            (fontMode == 0 ? c.m_lfChart : c.m_lfInfo) = v.toByteArray();
        else
            (fontMode == 0 ? c.m_bUseSystemFont : c.m_bUseSystemFontInfo) = v.toBool();
        // Fonts are rebuilt before the repaint is asked for, whether the font itself or the system
        // font switch changed, or the chart would be drawn with the old ones.
        c.CreateFonts();
        c.InvalidateAll();
        break;
    case kSystemMenu:
        c.m_bShowSystemMenu = v.toBool();
        c.UpdateSystemMenu();
        break;
    case kPageSelector: c.m_bShowPageSelector = v.toBool(); break;
    case kRefresh: c.m_nRefreshPeriod = v.toInt(); break;
    default: break;
    }
}

QString Section(const QString& name)
{
    return QStringLiteral("Dialogs\\%1").arg(name);
}

} // namespace

// The page item borrows the page editor by raw pointer, so the editor has to be constructed before
// the item and outlive it.
CChartCollectionEditor::CChartCollectionEditor()
    : m_pPageEditor(std::make_unique<CPageCollectionEditor>(nullptr)), m_pageItem(m_pPageEditor.get())
{
    setObjectName(QStringLiteral("dlg313"));
    m_c = BuildCollectionEditorControls(this);
    resize(m_c.designSize);
    m_pTimer = new QTimer(this);
    m_pTimer->setSingleShot(true);
    m_pTimer->setInterval(kTrackingDelayMs);
    connect(m_pTimer, &QTimer::timeout, this, &CChartCollectionEditor::OnTimer);
    connect(m_c.grid, &CPropertyGrid::PropertyChanged, this, &CChartCollectionEditor::OnPropertyChanged);
    connect(m_c.apply, &QPushButton::clicked, this, &CChartCollectionEditor::Apply);
    connect(m_c.addNew, &QPushButton::clicked, this, &CChartCollectionEditor::OnAdd);
    connect(m_c.remove, &QPushButton::clicked, this, &CChartCollectionEditor::OnRemove);
    connect(m_c.ok, &QPushButton::clicked, this, &CChartCollectionEditor::accept);
    connect(m_c.cancel, &QPushButton::clicked, this, &CChartCollectionEditor::reject);
    // A child of the list's viewport, so the note lies over the empty rows and moves with the
    // list.
    m_pClosedNote = new QLabel(m_c.list->viewport());
    m_pClosedNote->setObjectName(QStringLiteral("chartClosedNote"));
    m_pClosedNote->setAlignment(Qt::AlignCenter);
    m_pClosedNote->setWordWrap(true);
    m_pClosedNote->setMargin(8);
    m_pClosedNote->hide();
    // The editor outlives its runs, and so does this connection; the flag keeps selection changes
    // outside a run from starting the timer.
    connect(m_c.list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_bOpen)
            m_pTimer->start();   // one rebuild after a burst of changes
    });
}

CChartCollectionEditor::~CChartCollectionEditor() = default;

// The setup runs before each exec and not once, since the same editor object is opened again with
// other charts.
int CChartCollectionEditor::DoModal()
{
    OnInitDialog();
    return exec();
}

bool CChartCollectionEditor::EditFrom(QWidget* owner, CChart& chart, bool infoPane)
{
    m_pOwnChart = &chart;
    // The address is kept apart from the pointer for comparison alone. A set address beside a
    // pointer that has become null tells RefillFromOpenWindows that the chart is gone.
    m_pOwnAddress = &chart;
    // Copied now, because the note about a closed chart needs the caption when the chart can no
    // longer be asked.
    m_strOwnCaption = chart.GetDisplayName();
    m_bOwnChartClosed = false;
    RefillFromOpenWindows();
    // Marks the chart the command came from and clears marks of earlier runs; FillList(true) turns
    // the mark into the selected row.
    for (CChart* c : m_items)
        c->m_bSelectedInEditor = c == &chart ? 1 : 0;
    m_nFontMode = infoPane ? 1 : 0;
    // Titled as the command that opened it: "Chart Properties..." from the
    // chart pane, "Info Pane Properties..." from the info pane.
    m_strTitle = infoPane ? QStringLiteral("Info Pane Properties") : QStringLiteral("Chart Properties");
    setWindowTitle(m_strTitle);
    m_bCanAddRemove = true;
    // The application keeps the editor, so no window parents it: it opens
    // over the owner's window until its own place is saved.
    if (owner && !isVisible())
        move(owner->window()->geometry().center() - rect().center());
    const int result = DoModal();
    // The charts live on without the editor, so no pointer to them is kept past the run. A chart
    // destroyed later finds nothing to remove here.
    m_items.clear();
    m_known.clear();
    m_pageItem.m_pChart = nullptr;
    m_pOwnChart = nullptr;
    m_pOwnAddress = nullptr;
    m_bOwnChartClosed = false;
    m_pClosedNote->hide();
    return result == QDialog::Accepted;
}

// The filter sits on the whole application, which is why it is there just while the editor is
// shown; hideEvent takes it off. A repeated show does not double it, as Qt moves an installed
// filter and does not add it twice.
void CChartCollectionEditor::showEvent(QShowEvent* event)
{
    QApplication::instance()->installEventFilter(this);
    CResizableDialog::showEvent(event);
}

void CChartCollectionEditor::hideEvent(QHideEvent* event)
{
    QApplication::instance()->removeEventFilter(this);
    CResizableDialog::hideEvent(event);
}

bool CChartCollectionEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Shown, the editor sees the application's events before their
    // receivers: what other threads posted is taken over before the event's
    // type is read (platform/HappensBefore.h).
    TakeOver(watched);
    // The note is no part of a layout, so it has to be resized by hand with the viewport it
    // covers.
    if (event->type() == QEvent::Resize && watched == m_c.list->viewport() && m_pClosedNote->isVisible())
        m_pClosedNote->setGeometry(m_c.list->viewport()->rect());
    auto* widget = qobject_cast<QWidget*>(watched);
    // Keys of the whole application pass here, so those of widgets outside this dialog are left
    // alone.
    if (event->type() == QEvent::KeyPress && widget && (widget == this || isAncestorOf(widget))) {
        auto* key = static_cast<QKeyEvent*>(event);
        // While input is locked, returning true swallows the key; Pause is let through.
        if (InputLocked() && key->key() != Qt::Key_Pause)
            return true;
        // The modifiers must be Ctrl alone, so Ctrl+Shift+A passes on. The focus may be on the
        // list or on a child of it, hence both tests; in the grid the key keeps its usual meaning.
        if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier
            && (widget == m_c.list || m_c.list->isAncestorOf(widget))) {
            m_c.list->selectAll();
            return true;
        }
    }
    return CResizableDialog::eventFilter(watched, event);
}

bool CChartCollectionEditor::OnInitDialog()
{
    // The base setup and the anchors belong to the widgets, which survive from run to run, so they
    // are done in the first one alone.
    if (!IsInitDone()) {
        CResizableDialog::OnInitDialog();
        AnchorCollectionEditorControls(this);
    }
    ApplyModalDialogOpacity(this);
    m_bOpen = true;
    m_c.list->SetGridLines(true);
    m_c.list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The column also survives earlier runs; a second insert would add another beside it.
    if (m_c.list->GetColumnCount() == 0)
        m_c.list->InsertColumn(0, QStringLiteral("Name"), QStringLiteral("Name"), 0, 160, 0);
    m_c.grid->SetGutterColor(RefFromColor(QApplication::palette().color(QPalette::Button)));
    m_c.grid->SetBoolTexts(QStringLiteral("True"), QStringLiteral("False"));
    m_c.grid->SetBoldModified(true);
    m_c.addAndClose->setVisible(!m_bEditMode);
    m_c.trackSelection->setVisible(false);
    // The order matters: the grid is filled from the list's selection, and LoadState expands the
    // section that FillProperties has just created.
    FillList(true);
    FillProperties();
    LoadState();
    m_bModified = false;
    m_c.apply->setEnabled(false);
    return true;
}

// Applies whatever the auto-apply box says, so OK leaves no window behind the list.
void CChartCollectionEditor::accept()
{
    Apply();
    CResizableDialog::accept();
}

// Accepting and rejecting a QDialog both end here, so the layout is saved either way. Clearing
// m_bOpen first makes a second call skip the saving and keeps late selection changes from starting
// the timer. The boxes are read before SaveState, which writes the members.
void CChartCollectionEditor::done(int result)
{
    CResizableDialog::done(result);
    if (m_bOpen) {
        m_bOpen = false;
        m_pTimer->stop();
        DoDataExchange(true);
        SaveState();
    }
}

void CChartCollectionEditor::DoDataExchange(bool save)
{
    if (save) {
        m_bAutoApply = m_c.autoApply->isChecked();
        m_bTrackSelection = m_c.trackSelection->isChecked();
    } else {
        m_c.autoApply->setChecked(m_bAutoApply);
        m_c.trackSelection->setChecked(m_bTrackSelection);
    }
}

void CChartCollectionEditor::SaveState()
{
    CProfile* profile = AppProfile();
    if (!profile)
        return;
    const QString section = Section(m_strName);
    profile->WriteProfileInt(section, QStringLiteral("GutterWidth"), m_c.grid->GetGutterWidth());
    profile->WriteProfileInt(section, QStringLiteral("DisplayMode"), m_c.grid->GetDisplayMode());
    // Stored as expanded, the opposite of what the grid reports, and read back in that sense by
    // LoadState.
    profile->WriteProfileInt(section, QStringLiteral("ExpandSpecific"), m_c.grid->IsSectionCollapsed(m_nSection) ? 0 : 1);
    profile->WriteProfileInt(section, QStringLiteral("AutoApply"), m_bAutoApply ? 1 : 0);
    profile->WriteProfileInt(section, QStringLiteral("TrackSelection"), m_bTrackSelection ? 1 : 0);
    SaveWindowPlacement(section, this);
}

void CChartCollectionEditor::LoadState()
{
    const CProfile* profile = AppProfile();
    const QString section = Section(m_strName);
    // Without a profile the fallback is used, so the rest of the method needs no test for one.
    auto read = [&](const char* entry, int fallback) {
        return profile ? profile->GetProfileInt(section, QString::fromLatin1(entry), fallback) : fallback;
    };
    RestoreWindowPlacement(section, this);
    // A missing entry reads as -1 and leaves the grid's own width; 0 is a width like any other.
    if (const int gutter = read("GutterWidth", -1); gutter >= 0)
        m_c.grid->SetGutterWidth(gutter);
    m_c.grid->SetDisplayMode(read("DisplayMode", m_c.grid->GetDisplayMode()));
    m_c.grid->ExpandSection(m_nSection, read("ExpandSpecific", 1) != 0);
    m_bAutoApply = read("AutoApply", 0) != 0;
    m_bTrackSelection = read("TrackSelection", 0) != 0;
    // Puts the loaded values into the boxes. Otherwise the next DoDataExchange(true) would
    // overwrite them with what the boxes showed before.
    DoDataExchange(false);
}

// --- list and grid ---------------------------------------------------------------------------------------

void CChartCollectionEditor::FillList(bool select)
{
    // Clearing and reselecting would otherwise start the timer and rebuild the grid a second time;
    // callers that need the grid refreshed call FillProperties themselves.
    const QSignalBlocker quiet(m_c.list->selectionModel());
    m_c.list->DeleteAllItems();
    bool focused = false;
    for (size_t i = 0; i < m_items.size(); ++i) {
        CChart* chart = m_items[i];
        const int row = m_c.list->InsertItem(int(i), chart->GetDisplayName());
        // The row keeps a bare pointer that SelectedCharts reads back, so the list must be
        // refilled as soon as one of its charts is gone.
        m_c.list->SetItemData(row, QVariant::fromValue(static_cast<void*>(chart)));
        if (select && chart->m_bSelectedInEditor) {
            const QModelIndex index = m_c.list->model()->index(row, 0);
            m_c.list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // The topmost marked row becomes the current one. NoUpdate moves the focus without
            // touching the selection, so several marked charts stay selected.
            if (!focused) {
                m_c.list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
                focused = true;
            }
        }
    }
    m_c.list->FitColumnsToContents();
    ShowClosedNote();
}

void CChartCollectionEditor::ShowClosedNote()
{
    // The chart the trader opened the editor from was closed or deleted
    // under it (from "Chart Windows", or by its slot's session ending) and
    // nothing else is left to list: the list says what happened instead of
    // standing empty beside a grid of names without values.
    if (!m_bOwnChartClosed || !m_items.empty()) {
        m_pClosedNote->hide();
        return;
    }
    // The caption is the copy EditFrom made, as the chart itself may no longer exist.
    m_pClosedNote->setText(QStringLiteral("The chart \"%1\" was closed.\nThere is nothing left to edit.").arg(m_strOwnCaption));
    m_pClosedNote->setGeometry(m_c.list->viewport()->rect());
    m_pClosedNote->show();
    m_pClosedNote->raise();
}

std::vector<CChart*> CChartCollectionEditor::SelectedCharts() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_c.list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Qt does not promise the order of selected rows. Sorted, the first chart is the topmost one,
    // and its values are the ones FillProperties puts into the grid.
    std::sort(rows.begin(), rows.end());
    std::vector<CChart*> charts;
    for (int row : rows)
        if (auto* chart = static_cast<CChart*>(m_c.list->GetItemData(row).value<void*>()))
            charts.push_back(chart);
    return charts;
}

int CChartCollectionEditor::RowItemId(const QString& caption) const
{
    for (const auto& [text, id] : m_rows)
        if (text == caption)
            return id;
    return -1;
}

void CChartCollectionEditor::FillProperties()
{
    CPropertyGrid* grid = m_c.grid;
    // Asked before the reset, which discards the sections, and put back at the end, so a section
    // the trader folded stays folded. A negative section means none was made yet.
    const bool collapsed = m_nSection >= 0 && grid->IsSectionCollapsed(m_nSection);
    grid->ResetContents();
    m_rows.clear();
    m_nSection = grid->AddSection(QStringLiteral("Basic"));
    const std::vector<CChart*> selected = SelectedCharts();
    // With no chart left the grid shows no names without values.
    for (int row = kName; row <= kRefresh && !m_items.empty(); ++row) {
        QVariant value;
        bool undefined = selected.empty();
        // A cell is undefined when nothing is selected or the selected charts disagree. With
        // refresh periods of 500 and 1000 the cell receives 500 but is marked undefined; with 500
        // and 500 it is an ordinary value. The comparison stops at the first difference.
        if (!selected.empty()) {
            value = Value(*selected.front(), row, m_nFontMode);
            for (size_t k = 1; k < selected.size() && !undefined; ++k)
                undefined = Value(*selected[k], row, m_nFontMode) != value;   // texts exactly, fonts by bytes
        }
        const QString caption = QString::fromLatin1(kCaptions[row]);
        int id = -1;
        switch (row) {
        case kName: id = grid->AddStringItem(m_nSection, caption, value.toString(), false, undefined); break;
        case kCaption: id = grid->AddStringItem(m_nSection, caption, value.toString(), true, undefined); break;
        case kSpace:
            id = grid->AddComboItem(m_nSection, caption, SpaceIdChoices(), value.toInt(), true, undefined);
            break;
        case kCurrentPage:
            id = grid->AddIntItem(m_nSection, caption, value.toInt(), QStringLiteral("%d"), true, undefined);
            break;
        case kTileMode:
            id = grid->AddComboItem(m_nSection, caption,
                                    {QStringLiteral("Full"), QStringLiteral("Horizontal"), QStringLiteral("Vertical"),
                                     QStringLiteral("Matrix")},
                                    value.toInt(), true, undefined);
            break;
        case kFont: {
            QFont font;
            FontFromLogFont(value.toByteArray(), font);
            id = grid->AddFontItem(m_nSection, caption, font, true, undefined);
            break;
        }
        case kRefresh:
            id = grid->AddIntItem(m_nSection, caption, value.toInt(), QStringLiteral("%d ms"), true, undefined);
            break;
        // The rows without a case of their own are the switches, from Active to Show Page
        // Selector, which are plain booleans.
        default: id = grid->AddBoolItem(m_nSection, caption, value.toBool(), true, undefined); break;
        }
        // Added in the order of Row, one per pass, so that the position in m_rows is the row
        // number.
        m_rows.emplace_back(caption, id);
    }
    m_pageItem.m_pChart = nullptr;
    // Pages belong to one chart, so the item appears for a single selection. It comes after
    // kRefresh, at index 12, beyond the rows that OnPropertyChanged stores.
    if (selected.size() == 1) {
        m_pageItem.m_pChart = selected.front();
        m_rows.emplace_back(QStringLiteral("Pages"),
                            grid->AddCustomItem(m_nSection, QStringLiteral("Pages"), &m_pageItem, true, false));
    }
    grid->ExpandSection(m_nSection, !collapsed);
    setWindowTitle(m_strTitle);

    const int count = m_c.list->GetItemCount();
    std::vector<int> rows;
    for (const QModelIndex& index : m_c.list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Moving needs exactly one row. Of three rows, the first cannot go up (0 > 0 fails) and the
    // last cannot go down (2 < 2 fails).
    const bool one = rows.size() == 1;
    m_c.up->setEnabled(m_bCanReorder && one && rows.front() > 0);
    m_c.dn->setEnabled(m_bCanReorder && one && rows.front() < count - 1);
    grid->SetEditable(m_bEditMode && !rows.empty());
    const bool infoFont = m_nFontMode == 1;
    // Opened for the info pane, the editor offers its settings but no adding, removing or
    // resetting of charts.
    m_c.addNew->setEnabled(!infoFont && m_bCanAddRemove);
    // Remove and Reset act on the selected charts: with none (the list
    // emptied by a chart closed under the editor) they would do nothing.
    m_c.remove->setEnabled(!infoFont && m_bCanAddRemove && !rows.empty());
    m_c.reset->setEnabled(!infoFont && !rows.empty());
    m_c.trackSelection->setVisible(false);
    grid->RecalcLayout();
    grid->viewport()->update();
}

void CChartCollectionEditor::OnTimer()
{
    m_pTimer->stop();
    DoDataExchange(true);
    FillProperties();
}

void CChartCollectionEditor::OnPropertyChanged(int itemId, qint64 value)
{
    (void)value;
    // Brings m_bAutoApply up to date before it is tested at the end.
    DoDataExchange(true);
    int row = -1;
    // Turns the grid's id back into a Row by position. The bound leaves out the Pages item, so its
    // change stores nothing here but still counts as a modification below.
    for (size_t i = 0; i < m_rows.size() && i <= size_t(kRefresh); ++i)
        if (m_rows[i].second == itemId)
            row = int(i);
    // Leaves out both an id that was not found, -1, and the name, 0.
    if (row > kName) {
        CPropertyGrid* grid = m_c.grid;
        QVariant entered;
        bool ok = false;
        switch (row) {
        case kCaption: {
            QString text;
            ok = grid->GetItemText(itemId, text);
            entered = text;
            break;
        }
        case kSpace:
        case kCurrentPage:
        case kTileMode:
        case kRefresh: {
            int n = 0;
            ok = grid->GetItemInt(itemId, n);
            entered = n;
            break;
        }
        case kFont: {
            QFont font;
            ok = grid->GetItemFont(itemId, font);
            entered = LogFontFromFont(font);
            break;
        }
        default: {
            bool on = false;
            ok = grid->GetItemBool(itemId, on);
            entered = on;
            break;
        }
        }
        // A value the grid cannot deliver is dropped. Otherwise it goes to each selected chart, so
        // one edit also makes charts that disagreed equal in this setting.
        if (ok)
            for (CChart* chart : SelectedCharts())
                Store(*chart, row, m_nFontMode, entered);
    }
    if (m_bAutoApply)
        Apply();
    else {
        m_bModified = true;
        m_c.apply->setEnabled(true);
    }
}

// --- applying ------------------------------------------------------------------------------------------

void CChartCollectionEditor::Apply()
{
    // The wait cursor is pushed on a stack, so the restore at the end must stay paired with it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DoDataExchange(true);
    ApplyItems();
    const int rows = m_c.list->GetItemCount();
    for (size_t i = 0; i < m_items.size(); ++i) {
        // Row i shows item i; the test covers a list that has fewer rows than there are items
        // after ApplyItems. The name is written again because an edited caption may change it.
        if (int(i) < rows)
            m_c.list->SetItemText(int(i), 0, m_items[i]->GetDisplayName());
        // A chart without a created window has nothing to repaint.
        if (m_items[i]->IsCreated())
            m_items[i]->InvalidateAll();
    }
    m_c.list->viewport()->update();
    m_c.grid->AcceptChanges();
    m_c.grid->viewport()->update();
    m_bModified = false;
    m_c.apply->setEnabled(false);
    QApplication::restoreOverrideCursor();
}

void CChartCollectionEditor::ApplyItems()
{
    // Charts are paired by name and not by address, so an item may be a different object from the
    // chart its window shows.
    auto known = [this](const QString& name) -> CChart* {
        for (CChart* chart : m_known)
            if (chart->m_strName == name)
                return chart;
        return nullptr;
    };
    CVormlinkApp* app = CVormlinkApp::Instance();
    // Charts the list has and no window shows: opened under their name.
    for (CChart* chart : m_items) {
        if (known(chart->m_strName))
            continue;
        if (app) {
            // The pending settings tell the new window which chart to show, so they are filled
            // before the window is opened.
            app->Pending().settingsName = chart->m_strName;
            app->Pending().caption = chart->m_strCaption;
            app->OpenChartWindow(true);
        }
        // Entered as known even without an application, so the passes below find it by name and
        // treat it as its own counterpart.
        m_known.push_back(chart);
    }
    // Windows whose chart left the list: closed.
    for (size_t k = m_known.size(); k-- > 0;) {
        const QString name = m_known[k]->m_strName;
        const bool listed = std::any_of(m_items.begin(), m_items.end(), [&](const CChart* c) { return c->m_strName == name; });
        if (!listed && app)
            app->CloseChartWindow(name);
    }
    for (size_t j = 0; j < m_items.size(); ++j) {
        CChart* item = m_items[j];
        CChart* counterpart = known(item->m_strName);
        if (!counterpart)
            continue;
        // If both are the same object, the edits are already in it. Otherwise the differences are
        // looked at before CopyEditorSettings, as the two are alike afterwards and nothing would
        // show what has to be rebuilt.
        if (counterpart != item) {
            const bool fontMode0 = m_nFontMode == 0;
            uint8_t& useA = fontMode0 ? item->m_bUseSystemFont : item->m_bUseSystemFontInfo;
            uint8_t& useB = fontMode0 ? counterpart->m_bUseSystemFont : counterpart->m_bUseSystemFontInfo;
            const QByteArray& lfA = fontMode0 ? item->m_lfChart : item->m_lfInfo;
            const QByteArray& lfB = fontMode0 ? counterpart->m_lfChart : counterpart->m_lfInfo;
            if (useA != useB) {
                item->CreateFonts();
                item->InvalidateAll();
            }
            // A font chosen by hand switches the system font off on both sides, or it would not be
            // used. The timer then refills the grid, where that switch is shown.
            if (lfA != lfB) {
                useA = useB = 0;
                item->CreateFonts();
                item->InvalidateAll();
                m_pTimer->start();
            }
            if (item->m_bShowSystemMenu != counterpart->m_bShowSystemMenu)
                item->UpdateSystemMenu();
            counterpart->CopyEditorSettings(*item);
        }
        // The frame follows "Visible".
        if (CChildFrameBase* frame = counterpart->HostFrame(); frame && frame->isVisible() != bool(counterpart->m_bVisible))
            frame->setVisible(counterpart->m_bVisible != 0);
        // Swaps the counterpart to position j, so m_known takes on the order of the list. With
        // items A, B and known B, A, the first pass swaps them and the second finds B in place.
        const auto at = std::find(m_known.begin(), m_known.end(), counterpart);
        if (at != m_known.end() && size_t(at - m_known.begin()) != j && j < m_known.size())
            std::iter_swap(at, m_known.begin() + std::ptrdiff_t(j));
    }
}

// --- Remove and Add ----------------------------------------------------------------------------------------

void CChartCollectionEditor::RefillFromOpenWindows()
{
    // Starts afresh from the frames and not from the old lists, so windows opened or closed
    // meanwhile are taken into account. Frames that show no chart view, or whose view has no saved
    // mark, are passed over.
    m_items.clear();
    m_known.clear();
    for (CChildFrameBase* f : ChildFrames()) {
        auto* frame = dynamic_cast<CChartFrame*>(f);
        CChartView2* view = frame ? frame->View() : nullptr;
        if (!view || !view->SavedMark())
            continue;
        m_items.push_back(&view->Chart());
        m_known.push_back(&view->Chart());
    }
    // The chart the editor was opened from stays listed while it lives,
    // though no saved window shows it; a chart whose window is ending
    // (hidden, out of every list, waiting for its menus and dialogs to
    // return) is gone for the trader, and nothing is written into it.
    CChart* own = m_pOwnChart.data();
    CChildFrameBase* ownFrame = own ? own->HostFrame() : nullptr;
    if (m_pOwnAddress && (!own || (ownFrame && ownFrame->IsEnding()))) {
        m_bOwnChartClosed = true;
        own = nullptr;
    }
    // Added at the end of both lists; being in m_known keeps ApplyItems from opening another
    // window for it.
    if (own && std::find(m_items.begin(), m_items.end(), own) == m_items.end()) {
        m_items.push_back(own);
        m_known.push_back(own);
    }
    // Refills meet the same charts again and again; the unique connection keeps one destruction
    // from calling the slot several times.
    for (CChart* chart : m_items)
        connect(chart, &QObject::destroyed, this, &CChartCollectionEditor::OnChartDestroyed, Qt::UniqueConnection);
}

void CChartCollectionEditor::OnChartDestroyed(QObject* object)
{
    // Only the address is compared: the chart is already half destroyed.
    auto gone = [object](const CChart* chart) { return static_cast<const QObject*>(chart) == object; };
    // Worked out before the entries are erased, for afterwards no list would show that the chart
    // had been there.
    const bool listed = std::any_of(m_items.begin(), m_items.end(), gone)
                        || std::any_of(m_known.begin(), m_known.end(), gone);
    if (m_pOwnAddress && object == m_pOwnAddress)
        m_bOwnChartClosed = true;
    std::erase_if(m_items, gone);
    std::erase_if(m_known, gone);
    // The page item holds its own pointer, which the erasing above does not reach.
    if (m_pageItem.m_pChart && gone(m_pageItem.m_pChart))
        m_pageItem.m_pChart = nullptr;
    // A window closed under the open editor (by "Chart Windows", or a new
    // session closing the slot's windows) leaves its row at once: the list
    // and the grid never draw a chart that is gone.
    if (listed && m_bOpen) {
        // The remaining charts keep their marks, so FillList selects them again by
        // m_bSelectedInEditor before the grid reads the selection.
        FillList(true);
        FillProperties();
    }
}

void CChartCollectionEditor::OnRemove()
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_c.list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    if (rows.empty())
        return;
    // In rising order, so that mark ends one above the lowest removed row.
    std::sort(rows.begin(), rows.end());
    int mark = -1;
    CVormlinkApp* app = CVormlinkApp::Instance();
    for (int row : rows) {
        auto* chart = static_cast<CChart*>(m_c.list->GetItemData(row).value<void*>());
        if (chart && app)
            app->CloseChartWindow(chart->m_strName);
        mark = row - 1;
    }
    // Read from the frames and not by deleting rows, so a chart whose window stayed open remains
    // listed.
    RefillFromOpenWindows();
    for (CChart* chart : m_items)
        chart->m_bSelectedInEditor = 0;
    // Keeps the selection near the removed row. Removing row 2 of four gives mark 1 and selects
    // row 1; removing row 0 gives -1, raised to 0, the new top. With nothing left the upper limit
    // is -1 and no chart is marked.
    const int at = std::min(int(m_items.size()) - 1, std::max(0, mark));
    if (at >= 0)
        m_items[size_t(at)]->m_bSelectedInEditor = 1;
    FillList(true);
    FillProperties();
}

void CChartCollectionEditor::OnAdd()
{
    // Names and not pointers are remembered across the dialog, since a chart listed now may be
    // destroyed before it returns.
    QStringList names;
    for (const CChart* chart : m_items)
        names << chart->m_strName;
    QStringList selected;
    for (const CChart* chart : SelectedCharts())
        selected << chart->m_strName;
    COpenChartDlg dialog(nullptr, 0, true);
    const bool opened = dialog.DoModal() == QDialog::Accepted;
    // Cancelled or not, the dialog may have closed or deleted windows of
    // listed charts: the list follows the windows open now.
    RefillFromOpenWindows();
    // After OK the charts that were not listed before are selected, which are the newly opened
    // ones. After Cancel the earlier selection is restored by name.
    for (CChart* chart : m_items)
        chart->m_bSelectedInEditor =
            (opened ? !names.contains(chart->m_strName) : selected.contains(chart->m_strName)) ? 1 : 0;
    FillList(true);
    FillProperties();
    if (!opened)
        return;
    if (m_bAutoApply)
        Apply();
    else {
        m_bModified = true;
        m_c.apply->setEnabled(true);
    }
}

// --- the chart count ---------------------------------------------------------------------------------------

QString CChartCollectionItem::Text(int count)
{
    if (count >= 2)
        return QStringLiteral("%1 Charts").arg(count);
    if (count == 1)
        return QStringLiteral("%1 Chart)").arg(count);
    return QStringLiteral("No Charts");
}

// Counts frames that have a chart view, whether saved or not, so the number may be larger than the
// rows the editor lists.
int CChartCollectionItem::OpenCharts()
{
    int count = 0;
    for (CChildFrameBase* f : ChildFrames())
        if (auto* frame = dynamic_cast<CChartFrame*>(f); frame && frame->View())
            ++count;
    return count;
}

// Counts the windows anew at each paint, so the text follows them without being told. The left
// margin is the grid's own, to line up with its other values, and a text too long for the cell
// ends in dots.
void CChartCollectionItem::Draw(QPainter& dc, const QRect& rect, bool)
{
    QRect r = rect;
    r.setLeft(r.left() + CPropertyGrid::TextMargin);
    dc.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                dc.fontMetrics().elidedText(Text(OpenCharts()), Qt::ElideRight, r.width()));
}
