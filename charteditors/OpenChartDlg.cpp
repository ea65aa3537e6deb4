/*
 * Lists the charts saved in the profile in a modal dialog and lets the user open, create, show,
 * close or delete them. DoModal prepares the controls before the event loop starts, and done
 * stores the layout when the dialog ends. The profile is the source of the list: LoadEntries reads
 * it into m_entries, FillList turns each entry into a row, and UpdateButtons derives the caption
 * field and buttons from the selection. Actions that change a chart's state repeat these three
 * steps in that order. They carry the selection across by name, because row numbers may shift.
 */
#include "charteditors/OpenChartDlg.h"

#include "app/AppMessageBox.h"
#include "app/ChartCommands.h"
#include "app/ChildFrames.h"
#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "charts/Chart.h"
#include "charts/ChartPage.h"
#include "charts/ChartFrame.h"
#include "charts/ChartView2.h"
#include "controls/ControlSettings.h"
#include "controls/ListCtrlEx.h"
#include "controls/WindowPlacement.h"
#include "platform/Profile.h"

#include <QApplication>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

namespace {

const QString kStateSection = QStringLiteral("Dialogs\\OpenChartDlg");
constexpr int kMaxText = 255;   // names and captions the saved tree keeps

// A wait cursor for the length of one action.
struct WaitCursor {
    // Override cursors form a stack in Qt, so the restore in the destructor must match this call
    // on each way out of the action, early returns included.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

COpenChartDlg::COpenChartDlg(QWidget* parent, int mode, bool closeAfterAction)
    : CResizableDialog(parent), m_nMode(mode), m_bCloseAfterAction(closeAfterAction)
{
    setObjectName(QStringLiteral("dlg319"));
    auto button = [this](int id, const QString& text, int y) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QStringLiteral("ctl%1").arg(id));
        // Qt lets an auto-default button take over Return when it gets the focus. Turning that off
        // leaves the choice to OnCaptionChanged, which switches the default between Create and
        // Open.
        b->setAutoDefault(false);
        b->setGeometry(392, y, 104, 26);
        return b;
    };
    auto* label = new QLabel(QStringLiteral("New Chart Caption:"), this);
    label->setGeometry(10, 10, 372, 18);
    m_pCaption = new QLineEdit(this);
    m_pCaption->setObjectName(QStringLiteral("ctl%1").arg(IDC_CAPTION));
    m_pCaption->setGeometry(10, 30, 372, 24);
    m_pCaption->setMaxLength(kMaxText);
    label->setBuddy(m_pCaption);
    m_pList = new CListCtrlEx(this);
    m_pList->setObjectName(QStringLiteral("ctl%1").arg(IDC_LIST));
    m_pList->setGeometry(10, 62, 372, 250);

    m_pOk = button(1, QStringLiteral("Open"), 10);
    m_pOk->setDefault(true);
    m_pCreate = button(IDC_CREATE, QStringLiteral("Create"), 42);
    m_pCloseWindows = button(IDC_CLOSE_WINDOWS, QStringLiteral("Close Windows"), 74);
    m_pDelete = button(IDC_DELETE, QStringLiteral("Delete..."), 106);
    m_pShow = button(IDC_SHOW, QStringLiteral("Show"), 138);
    m_pCancel = button(2, QStringLiteral("Cancel"), 180);
    resize(506, 322);

    connect(m_pOk, &QPushButton::clicked, this, &COpenChartDlg::OnOK);
    connect(m_pCreate, &QPushButton::clicked, this, &COpenChartDlg::OnCreate);
    connect(m_pCloseWindows, &QPushButton::clicked, this, &COpenChartDlg::OnCloseWindows);
    connect(m_pDelete, &QPushButton::clicked, this, &COpenChartDlg::OnDelete);
    connect(m_pShow, &QPushButton::clicked, this, &COpenChartDlg::OnShow);
    connect(m_pCancel, &QPushButton::clicked, this, &COpenChartDlg::reject);
    connect(m_pCaption, &QLineEdit::textChanged, this, &COpenChartDlg::OnCaptionChanged);
    // The clicked index is dropped, because OnOK works from the selected rows.
    connect(m_pList, &QAbstractItemView::doubleClicked, this, [this] { OnOK(); });
    connect(m_pList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &COpenChartDlg::UpdateButtons);
}

COpenChartDlg::~COpenChartDlg() = default;

// An empty chart name yields the section above the single charts, whose subsections LoadEntries
// walks through.
QString COpenChartDlg::TreeKey()
{
    return CVormlinkApp::GetChartKey(QString());
}

int COpenChartDlg::DoModal()
{
    // Runs before exec so that the list and the button states are ready when the dialog appears. A
    // further call during the same run returns at once because of m_bOpen.
    OnInitDialog();
    return exec();
}

bool COpenChartDlg::OnInitDialog()
{
    // The flag stays set from here until done clears it, so one run initialises once, while a
    // later DoModal on the same object reads the profile anew.
    if (m_bOpen)
        return true;
    m_bOpen = true;
    CResizableDialog::OnInitDialog();
    setWindowTitle(m_nMode == 0 ? QStringLiteral("Chart Windows") : QStringLiteral("Chart Bars"));
    ApplyModalDialogOpacity(this);
    for (int id : {int(IDC_CREATE), 1, int(IDC_CLOSE_WINDOWS), int(IDC_DELETE), int(IDC_SHOW), 2})
        AddAnchor(id, AnchorTopRight);
    AddAnchor(IDC_CAPTION, AnchorTopLeft, AnchorTopRight);
    AddAnchor(IDC_LIST, AnchorTopLeft, AnchorBottomRight);

    RestoreWindowPlacement(kStateSection, this);
    const int unit = QFontMetrics(font()).horizontalAdvance(QLatin1Char('0'));
    struct Column {
        const char* heading;
        const char* tip;
        int align;
        int units;
    };
    // The order is that of the cases in ColumnText, and FillList writes exactly these four
    // columns. A new column has to be added in all three places.
    static const Column columns[] = {
        {"Name", "Chart Name", 0, 12},
        {"Caption", "Chart Caption", 0, 12},
        {"Status", "Chart Status", 0, 7},
        {"Space ID", "Space ID", 2, 5},
    };
    // The columns outlive a run of the dialog, so a second DoModal must not insert them again.
    if (m_pList->GetColumnCount() == 0) {
        int i = 0;
        for (const Column& c : columns) {
            // With a digit 7 pixels wide, "Name" gets 12 * 7 = 84 plus a margin of 14, so 98. If
            // "Space ID" measures 52 pixels, it exceeds 5 * 7 = 35 and the width becomes 52 + 14 =
            // 66.
            const QString heading = QString::fromLatin1(c.heading);
            // Never narrower than the heading itself.
            const int width = std::max(c.units * unit, QFontMetrics(font()).horizontalAdvance(heading)) + 2 * unit;
            m_pList->InsertColumn(i, heading, QString::fromLatin1(c.tip), c.align, width, i);
            ++i;
        }
    }
    m_pList->SetGridLines(true);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->LoadColumns(kStateSection);

    LoadEntries();
    FillList();
    UpdateButtons();
    // Needed in addition to UpdateButtons: QLineEdit emits textChanged only when the text differs,
    // so setting an empty caption on an empty field would leave Create unchecked.
    OnCaptionChanged();
    if (m_nMode == 1)
        m_pList->setFocus();
    return true;
}

void COpenChartDlg::done(int result)
{
    // Cancel and the window's close button arrive here too, through reject, so the placement and
    // columns are kept whatever the result. The flag prevents saving a layout that was never set
    // up.
    if (m_bOpen) {
        SaveWindowPlacement(kStateSection, this);
        m_pList->SaveColumns(kStateSection);
        m_bOpen = false;
    }
    CResizableDialog::done(result);
}

// --- entries and list ---------------------------------------------------------------------------

CChildFrameBase* COpenChartDlg::FindFrame(const QString& name)
{
    // Null stands for "not open" to the callers, and it also covers a missing application or main
    // window.
    CVormlinkApp* app = CVormlinkApp::Instance();
    CMainFrame* main = app ? app->MainFrame() : nullptr;
    return main ? main->FindChartFrame(name) : nullptr;
}

// Rebuilds m_entries from scratch, and in mode 1 or without a profile leaves it empty. The rows
// still show the old entries until FillList runs, so the two calls belong together.
void COpenChartDlg::LoadEntries()
{
    m_entries.clear();
    const CProfile* profile = AppProfile();
    if (!profile || m_nMode != 0)
        return;
    const QString tree = TreeKey();
    for (const QString& stored : profile->SubSections(tree)) {
        const QString name = ChartNameOfKey(stored);
        // An overlong name is skipped rather than cut, since a shortened name would lead to a
        // different key: 255 characters pass, 256 do not. Captions are only displayed and can be
        // cut.
        if (name.isEmpty() || name.size() > kMaxText)
            continue;
        const QString key = CVormlinkApp::GetChartKey(name);
        // A key without a caption holds no saved window.
        if (!profile->HasEntry(key, QStringLiteral("Caption")))
            continue;
        Entry entry;
        entry.name = name;
        entry.caption = profile->GetProfileString(key, QStringLiteral("Caption")).left(kMaxText);
        entry.spaceId = profile->GetProfileInt(key, QStringLiteral("SpaceID"), 0);
        // An open window's caption is its title now, renamed or not.
        const CChildFrameBase* frame = FindFrame(name);
        // The open state is a snapshot taken here. Actions that open or close windows must load
        // the entries again for the status column and buttons to follow.
        entry.opened = frame != nullptr;
        if (frame)
            entry.caption = frame->windowTitle().left(kMaxText);
        m_entries.push_back(entry);
    }
}

QString COpenChartDlg::ColumnText(const Entry& entry, int column) const
{
    switch (column) {
    case 0: return entry.name;
    case 1: return entry.caption;
    case 2:
        if (m_nMode == 0)
            return entry.opened ? QStringLiteral("Opened") : QString();
        return entry.opened ? QStringLiteral("Visible") : QStringLiteral("Hidden");
    // A space id below 1, including the 0 used when the profile has no value, shows as "*"; an id
    // of 3 shows as "3".
    case 3: return entry.spaceId < 1 ? QStringLiteral("*") : QString::number(entry.spaceId);
    }
    return QString();
}

// Refills the list but keeps the scroll position and, by row number, the topmost selected row.
// With rows 2 and 5 selected, only row 2 is selected afterwards; callers that need the full
// selection follow up with SelectNames.
void COpenChartDlg::FillList()
{
    const std::vector<int> selected = SelectedRows();
    const int first = selected.empty() ? -1 : selected.front();
    const int hscroll = m_pList->horizontalScrollBar()->value();
    const int vscroll = m_pList->verticalScrollBar()->value();
    m_pList->setUpdatesEnabled(false);
    {
        // Without the blocker, clearing and reselecting would run UpdateButtons on a half-filled
        // list and overwrite the caption field. In return, callers have to run UpdateButtons
        // themselves after the refill.
        const QSignalBlocker quiet(m_pList->selectionModel());
        m_pList->DeleteAllItems();
        // Row i must stay entry i, because SelectedNames, SelectNames and UpdateButtons use the
        // row number as an index into m_entries.
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const int row = m_pList->InsertItem(int(i), ColumnText(m_entries[i], 0));
            for (int column = 1; column < 4; ++column)
                m_pList->SetItemText(row, column, ColumnText(m_entries[i], column));
            m_pList->SetItemData(row, int(i));
        }
        // After a delete this selects the entry that moved up into the freed row. If the last rows
        // went, the number is out of range and nothing is selected.
        if (first >= 0 && first < m_pList->GetItemCount()) {
            const QModelIndex index = m_pList->model()->index(first, 0);
            m_pList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
        }
    }
    m_pList->setUpdatesEnabled(true);
    m_pList->FitColumnsToContents();
    // Restored only after the rows and column widths are final, since they determine the scroll
    // range. Qt clamps a value that no longer fits.
    m_pList->horizontalScrollBar()->setValue(hscroll);
    m_pList->verticalScrollBar()->setValue(vscroll);
    // The view did not receive the blocked selection signals, so it is told to repaint.
    m_pList->viewport()->update();
}

std::vector<int> COpenChartDlg::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_pList->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model promises no order. Sorting makes front() the topmost row and lets the
    // actions handle charts from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Names stay valid across a reload, row numbers do not, so actions take them before calling
// LoadEntries.
QStringList COpenChartDlg::SelectedNames() const
{
    QStringList names;
    for (int row : SelectedRows())
        if (row < int(m_entries.size()))
            names << m_entries[size_t(row)].name;
    return names;
}

void COpenChartDlg::SelectNames(const QStringList& names)
{
    QItemSelectionModel* selection = m_pList->selectionModel();
    // The selects below only add, so the old selection has to go first. Names no longer in the
    // list are ignored. Each change signals UpdateButtons, which brings the caption and buttons
    // into line with the result.
    selection->clearSelection();
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (names.contains(m_entries[i].name))
            selection->select(m_pList->model()->index(int(i), 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_pList->setFocus();
}

void COpenChartDlg::UpdateButtons()
{
    const std::vector<int> rows = SelectedRows();
    bool anyOpened = false;
    for (int row : rows)
        if (row < int(m_entries.size()) && m_entries[size_t(row)].opened)
            anyOpened = true;
    // Setting the text runs the typed-name check.
    m_pCaption->setText(rows.size() == 1 && rows.front() < int(m_entries.size())
                            ? m_entries[size_t(rows.front())].name
                            : QString());
    // Must follow the setText above, whose check may have turned Open off. With one open chart
    // selected, the check disables the button and this line enables it again, so that OnOK can
    // bring that window forward.
    m_pOk->setEnabled(!rows.empty());
    m_pCloseWindows->setEnabled(anyOpened);
    m_pDelete->setEnabled(m_nMode == 0 && !rows.empty());
    // Opened entries exist only in mode 0, as mode 1 loads none.
    m_pShow->setEnabled(anyOpened || (m_nMode == 1 && !rows.empty()));
    m_pCaption->setReadOnly(m_nMode == 1);
}

void COpenChartDlg::OnCaptionChanged()
{
    const QString text = m_pCaption->text().trimmed();
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](const Entry& e) { return e.name == text; });
    const bool known = found != m_entries.end();
    // An empty text enables neither button, a new name enables Create, and the name of a closed
    // chart enables Open. The comparison is exact, so names differing in case count as different
    // charts.
    m_pCreate->setEnabled(!known && !text.isEmpty());
    // The test of known has to come first, because found is the end iterator when no entry
    // matches.
    m_pOk->setEnabled(known && !found->opened && !text.isEmpty());
    // Return does what the typed caption asks: a new name creates its chart.
    (m_pCreate->isEnabled() ? m_pCreate : m_pOk)->setDefault(true);
}

// --- actions ------------------------------------------------------------------------------------------

void COpenChartDlg::OnOK()
{
    if (m_nMode == 0) {
        WaitCursor wait;
        const QStringList names = SelectedNames();
        CVormlinkApp* app = CVormlinkApp::Instance();
        int opened = 0;
        for (const QString& name : names) {
            if (CChildFrameBase* frame = FindFrame(name)) {
                BringForward(frame);
                continue;
            }
            if (!app)
                continue;
            // The window takes its place and settings from its saved key.
            app->OpenSavedChart(name);
            ++opened;
        }
        // Bringing a window forward changes no status, so the list is reloaded only if a chart was
        // opened. With A open and B closed, A is raised, B is opened, and the count of 1 triggers
        // the reload.
        if (opened > 0) {
            LoadEntries();
            FillList();
            UpdateButtons();
        }
        SelectNames(names);
    }
    if (m_bCloseAfterAction) {
        // Collected before done, while the selection still stands, and with a fresh lookup, so
        // that windows opened just above are included. Frames that are not chart frames or have no
        // view are left out.
        m_views.clear();
        if (m_nMode == 0)
            for (const QString& name : SelectedNames())
                if (auto* frame = dynamic_cast<CChartFrame*>(FindFrame(name)); frame && frame->View())
                    m_views.push_back(frame->View());
        done(QDialog::Accepted);
    }
}

void COpenChartDlg::BringForward(CChildFrameBase* frame)
{
    // Shown first so that a hidden window can be raised and activated. Without a main window the
    // activation is skipped.
    frame->show();
    frame->raise();
    CVormlinkApp* app = CVormlinkApp::Instance();
    if (CMainFrame* main = app ? app->MainFrame() : nullptr)
        main->MdiArea()->setActiveSubWindow(frame);
}

// Show brings the chosen open windows to the front and opens none of the
// closed ones: the trader finds a chart under the others without risking a
// second copy of a closed one. The last one shown ends up on top.
void COpenChartDlg::OnShow()
{
    if (m_nMode != 0)
        return;
    const QStringList names = SelectedNames();
    for (const QString& name : names)
        if (CChildFrameBase* frame = FindFrame(name))
            BringForward(frame);
    // Nothing was opened or closed, so the entries stay as they are; this keeps the selection and
    // returns the focus to the list.
    SelectNames(names);
}

void COpenChartDlg::OnCreate()
{
    if (m_nMode == 0) {
        WaitCursor wait;
        // These are the charts selected before the creation. They are selected again at the end,
        // so the new chart is listed but not selected.
        const QStringList names = SelectedNames();
        m_views.clear();
        const QString text = m_pCaption->text().trimmed();
        CVormlinkApp* app = CVormlinkApp::Instance();
        if (!text.isEmpty() && app) {
            // Set before OpenChartWindow, so that the name is in place when the window is made and
            // FindFrame can look it up by the same text.
            app->Pending().settingsName = text;
            app->Pending().caption = text;
            app->OpenChartWindow(true);
            if (auto* frame = dynamic_cast<CChartFrame*>(FindFrame(text))) {
                // A new chart starts on a page of its own, in the chart
                // pane: a window of its own has no table above whose rows
                // its info pane could list. The page loads the history its
                // graphs ask for.
                if (CChartView2* view = frame->View(); view && view->Chart().m_pages.empty()) {
                    view->Chart().AddNewPage()->m_bEnableHistory = 1;
                    // The page list was empty, so the page just added has index 0. It is made
                    // current before the chart pane command runs.
                    view->Chart().m_nCurrentPage = 0;
                    view->Commands().Execute(kCmdChartPane);
                }
                // Saved at once, so that the new chart is listed whether or
                // not its window is open.
                if (CProfile* profile = AppProfile()) {
                    // LoadEntries skips a key without a "Caption" entry, so this has to be written
                    // before the list is loaded again below.
                    const QString key = CVormlinkApp::GetChartKey(text);
                    profile->WriteProfileString(key, QStringLiteral("Caption"), text);
                    profile->WriteProfileBinary(key, QStringLiteral("WP"),
                                                EncodeWindowPlacement(CurrentWindowPlacement(frame)));
                }
                frame->SaveChartSettings();
                if (frame->View())
                    m_views.push_back(frame->View());
            }
            LoadEntries();
            FillList();
            UpdateButtons();
        }
        SelectNames(names);
    }
    if (m_bCloseAfterAction)
        done(QDialog::Accepted);
}

void COpenChartDlg::OnCloseWindows()
{
    if (m_nMode != 0)
        return;
    WaitCursor wait;
    const QStringList names = SelectedNames();
    for (const QString& name : names)
        if (CChildFrameBase* frame = FindFrame(name))
            frame->EndWindow();   // saves its chart as it goes
    // The saved keys remain, so the charts stay in the list and only their open state is read
    // anew.
    LoadEntries();
    FillList();
    UpdateButtons();
    SelectNames(names);
}

void COpenChartDlg::OnDelete()
{
    if (m_nMode != 0)
        return;
    const QStringList names = SelectedNames();
    if (names.isEmpty())
        return;
    AppBox box;
    box.caption = QStringLiteral("Confirm Chart Window Delete");
    box.text = names.size() == 1
                   ? QStringLiteral("Are you sure you want to permanently delete\n the '%1' chart window?").arg(names.front())
                   : QStringLiteral("Are you sure you want to permanently delete\n %1 selected chart windows?")
                         .arg(names.size());
    box.buttons = BoxButtons::YesNo;
    box.icon = HostIcon::Warning;
    // Any answer other than Yes, such as closing the box, leaves the charts untouched.
    if (ShowAppBox(this, box) != kAnswerYes)
        return;
    WaitCursor wait;
    if (CProfile* profile = AppProfile()) {
        for (const QString& name : names) {
            if (CChildFrameBase* frame = FindFrame(name)) {
                // Gone for good: the window must not save itself back.
                frame->SetNoSave(true);
                frame->EndWindow();
            }
            // Comes after the window has ended, so that nothing is left using the key when it is
            // removed. Closed charts go straight to this step.
            profile->DeleteProfileEntry(CVormlinkApp::GetChartKey(name));
        }
    }
    // The deleted names cannot be selected again, so the selection is left to the row that
    // FillList keeps.
    LoadEntries();
    FillList();
    UpdateButtons();
}
