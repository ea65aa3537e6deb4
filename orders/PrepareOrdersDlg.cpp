/*
 * Lists the prepared orders a session holds and lets the user add, change, remove, load, save and
 * activate them. The session owns the items and the list rows keep bare pointers to them, so a
 * change to the collection is followed by FillList, and DropRows empties the list before the
 * session frees its items. Controls exist from construction, but settings, columns and rows arrive
 * at the first show through OnInitDialog. An activation runs inside OnActivate while window events
 * are still handled; m_bActivating and m_bStopRequested carry its state to the other handlers.
 * RefreshButtons gathers the current state and decides which commands are enabled.
 */
#include "orders/PrepareOrdersDlg.h"

#include "controls/ControlSettings.h"
#include "controls/FileDialogEx.h"
#include "controls/ListCtrlEx.h"
#include "controls/ListModel.h"
#include "controls/WindowPlacement.h"
#include "orders/DialogScreen.h"
#include "orders/PreparedActivation.h"
#include "orders/PreparedOrderFile.h"
#include "orders/WindowPacer.h"
#include "platform/DataFolder.h"
#include "platform/Profile.h"
#include "session/PreparedOrdersNotice.h"
#include "session/RequestSocket.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Profile section for the folders, names and filters of Load and Save. It has no slot number, so
// all slots share it, unlike the section built by SettingsSection.
constexpr char kSettings[] = "PrepareOrders";
// In the file dialog's own notation (description|patterns|...||).
constexpr char kFilter[] = "Text File (*.txt)|*.txt|All Files (*.*)|*.*||";

// Shows the file dialog and returns the chosen path, or an empty string when it is cancelled or
// nothing is selected. filterIndex counts from 1 and is read and written: with kFilter, 1 is the
// text filter and 2 is all files. On a cancel it keeps the caller's value.
QString PlatformChooser(QWidget* owner, bool open, const QString& folder, const QString& name, int& filterIndex,
                        int slot)
{
    CFileDialogEx dialog(slot, open, open ? QStringLiteral("txt") : QStringLiteral("txt"), name,
                         QString::fromLatin1(kFilter), owner);
    dialog.setDirectory(folder);
    const QStringList filters = dialog.nameFilters();
    // The index comes from the profile and may be anything, so one outside the list is ignored and
    // the dialog keeps its own first choice.
    if (filterIndex >= 1 && filterIndex <= filters.size())
        dialog.selectNameFilter(filters.at(filterIndex - 1));
    if (dialog.DoModal() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // indexOf counts from 0 and gives -1 for no match, so the result is 1 or more for a known
    // filter and 0 for an unknown one. A stored 0 fails the range test above at the next opening.
    filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return dialog.selectedFiles().constFirst();
}

// Where Load and Save start: the folder last chosen there, or else the data
// folder, where the program keeps the files it writes. A folder kept as a
// relative name (".", the first default) is taken in the data folder, never
// in whatever folder the program was started from.
QString StartFolder(const QString& stored)
{
    if (!stored.isEmpty()) {
        const QString folder = QDir::isAbsolutePath(stored) ? QDir::cleanPath(stored) : AppDataPath(stored);
        // A remembered folder that has since been deleted or is out of reach falls through to the
        // data folder.
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return AppDataFolder();
}

// Holds the one replaceable chooser of the program. While it is empty, Load and Save use
// PlatformChooser. The local static is built at first use, so it does not depend on the order in
// which other globals are set up.
PreparedFileChooser& CurrentChooser()
{
    static PreparedFileChooser chooser;
    return chooser;
}

// The object name "ctl" plus the id gives each control a stable name to be found by, for example
// "ctl1504" for Load.
QPushButton* Button(const QString& text, int id, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QStringLiteral("ctl%1").arg(id));
    // Buttons in a QDialog are auto-default unless told otherwise, and one with the focus would
    // then take over as the default. Only Activate is made the default, in BuildControls.
    b->setAutoDefault(false);
    return b;
}

// The box has no text of its own, so the tooltip is the only place that names its mode.
QCheckBox* ModeBox(int id, const QString& tip, QWidget* parent)
{
    auto* c = new QCheckBox(parent);
    c->setObjectName(QStringLiteral("ctl%1").arg(id));
    c->setToolTip(tip);
    return c;
}

// The progress of a load or a run, shown in the window's status line and bar.
class WindowProgress : public IProgressSink {
public:
    // Both widgets are borrowed and must outlive the sink. The dialog owns them, and each sink is
    // a local of one load or run.
    WindowProgress(QLabel* status, QProgressBar* bar) : m_status(status), m_bar(bar) {}
    void SetStatusText(const QString& text) override { m_status->setText(text); }
    void SetRange(int upper) override
    {
        // A negative upper bound is taken as 0. In Qt a range of 0 to 0 shows a busy bar instead
        // of a percentage.
        m_bar->setRange(0, qMax(0, upper));
        m_bar->setValue(0);
    }
    // QProgressBar ignores a value outside its range, so the step is capped: with a maximum of 10,
    // a step from 10 stays at 10.
    void Step() override { m_bar->setValue(qMin(m_bar->maximum(), m_bar->value() + 1)); }

private:
    QLabel* m_status;
    QProgressBar* m_bar;
};

} // namespace

// Returns the chooser that was in place, so that a caller can put it back afterwards. Passing an
// empty one brings the platform dialog back.
PreparedFileChooser SetPreparedFileChooser(PreparedFileChooser chooser)
{
    PreparedFileChooser previous = std::move(CurrentChooser());
    CurrentChooser() = std::move(chooser);
    return previous;
}

// The default columns are copied here because OnInitDialog compares widths with them and
// OnDefaultSettings returns to them, while the shared table from PreparedColumns is overwritten by
// LoadSettings and SaveSettings. The controls must be built before the window is registered with
// the session, since the handler for freed orders, DropRows, works on the list and the buttons.
CPrepareOrdersDlg::CPrepareOrdersDlg(CRequestSocket& session, ITransactionSender& sender, QWidget* parent)
    : QDialog(parent), m_session(session), m_sender(sender)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    for (int i = 0; i < kPreparedColumnCount; ++i)
        m_defaultColumns.push_back(DefaultPreparedColumns()[i]);
    BuildControls();
    WatchPreparedOrders(m_session, this);
}

// Settings are saved here only if the window was shown and reject has not saved them already. The
// child widgets that SaveSettings reads still exist at this point, because Qt deletes them later,
// in the base class destructor.
CPrepareOrdersDlg::~CPrepareOrdersDlg()
{
    UnwatchPreparedOrders(this);
    if (m_bInitialized && !m_bSaved)
        SaveSettings();
}

// Creates the controls, lays them out and connects them. It reads no settings and adds no rows or
// columns; that waits for OnInitDialog.
void CPrepareOrdersDlg::BuildControls()
{
    m_list = new CListCtrlEx(this);
    m_list->setObjectName(QStringLiteral("ctl1441"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->m_bPerCellColors = true;
    m_list->m_bDraggableGridlines = true;
    m_list->SetGridLines(true);
    m_list->horizontalHeader()->setSectionsMovable(true);
    m_list->installEventFilter(this);

    m_activate = Button(QStringLiteral("Activate"), 1, this);
    m_activate->setDefault(true);
    m_activateAll = ModeBox(1509, QStringLiteral("\"Activate All\" mode"), this);
    m_close = Button(QStringLiteral("Close"), 2, this);
    m_normal = Button(QStringLiteral("Normal"), 1501, this);
    m_address = Button(QStringLiteral("Address"), 1503, this);
    m_change = Button(QStringLiteral("Change"), 1502, this);
    m_remove = Button(QStringLiteral("Remove"), 1100, this);
    m_removeAll = ModeBox(1510, QStringLiteral("\"Remove All\" mode"), this);
    m_load = Button(QStringLiteral("Load"), 1504, this);
    m_save = Button(QStringLiteral("Save"), 1507, this);
    m_saveAll = ModeBox(1511, QStringLiteral("\"Save All\" mode"), this);
    // These start disabled and are first given their real state by the RefreshButtons call at the
    // end of OnInitDialog. Close is left out, so it can be pressed from the start.
    for (QPushButton* b : {m_activate, m_normal, m_address, m_change, m_remove, m_load, m_save})
        b->setEnabled(false);

    m_result = new QPlainTextEdit(this);
    m_result->setObjectName(QStringLiteral("ctl1506"));
    m_result->setReadOnly(true);
    m_result->setFixedHeight(fontMetrics().height() * 3 + 10);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("ctl1513"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ctl1512"));
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(fontMetrics().height());
    // The status line and bar share their place with the result box: ShowProgress shows either the
    // pair or the box.
    m_status->hide();
    m_progress->hide();

    m_stopOnError = new QCheckBox(QStringLiteral("Stop on any error"), this);
    m_stopOnError->setObjectName(QStringLiteral("ctl1704"));
    m_delay = new QLineEdit(this);
    m_delay->setObjectName(QStringLiteral("ctl1698"));
    m_delay->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    m_delay->installEventFilter(this);

    // Right-hand column: a command with its mode box on its left.
    auto* side = new QGridLayout;
    int r = 0;
    // Puts a button in column 1 and its optional box in column 0, then moves to the next row. A
    // button without a box leaves column 0 empty, which keeps the buttons in one line. The row
    // counter is captured by reference, so the spacer rows below advance the same count.
    auto addRow = [&](QCheckBox* box, QPushButton* button) {
        if (box)
            side->addWidget(box, r, 0);
        side->addWidget(button, r, 1);
        ++r;
    };
    addRow(m_activateAll, m_activate);
    addRow(nullptr, m_close);
    side->setRowMinimumHeight(r++, 8);
    addRow(nullptr, m_normal);
    addRow(nullptr, m_address);
    addRow(nullptr, m_change);
    addRow(m_removeAll, m_remove);
    side->setRowMinimumHeight(r++, 8);
    addRow(nullptr, m_load);
    addRow(m_saveAll, m_save);
    // The row after the last button takes all spare height, which keeps the buttons together at
    // the top.
    side->setRowStretch(r, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(side);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_stopOnError);
    bottom->addSpacing(12);
    bottom->addWidget(new QLabel(QStringLiteral("Delay:"), this));
    bottom->addWidget(m_delay);
    bottom->addWidget(new QLabel(QStringLiteral("ms"), this));
    bottom->addStretch(1);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addWidget(m_result);
    main->addWidget(m_status);
    main->addWidget(m_progress);
    main->addLayout(bottom);
    resize(640, 400);

    connect(m_activate, &QPushButton::clicked, this, [this] { OnActivate(); });
    connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_normal, &QPushButton::clicked, this, [this] { OnNormal(); });
    connect(m_address, &QPushButton::clicked, this, [this] { OnAddress(); });
    connect(m_change, &QPushButton::clicked, this, [this] { OnChange(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(m_load, &QPushButton::clicked, this, [this] { OnLoad(); });
    connect(m_save, &QPushButton::clicked, this, [this] { OnSave(); });
    // Each mode box widens its command from the selected rows to the whole list, so a toggle can
    // change which buttons have something to work on.
    for (QCheckBox* box : {m_activateAll, m_removeAll, m_saveAll})
        connect(box, &QCheckBox::toggled, this, [this] { RefreshButtons(); });
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { OnChange(); });
}

// The editor may be given before or after the first show. Before it there is no need to refresh,
// because OnInitDialog ends with RefreshButtons, which looks at m_editor.
void CPrepareOrdersDlg::SetEditor(PreparedOrderEditor editor)
{
    m_editor = std::move(editor);
    if (m_bInitialized)
        RefreshButtons();
}

// Each slot has its own section, with the number padded to two digits: slot 3 gives
// "Dialogs\PrepareOrdersDlg\03".
QString CPrepareOrdersDlg::SettingsSection() const
{
    return QStringLiteral("Dialogs\\PrepareOrdersDlg\\%1").arg(m_session.m_nSlot, 2, 10, QLatin1Char('0'));
}

// Must run before OnInitDialog inserts the columns, because it only fills the column table and
// does not touch the list's columns. Without a profile the controls and the table stay as they
// are.
void CPrepareOrdersDlg::LoadSettings()
{
    CProfile* profile = AppProfile();
    if (!profile)
        return;
    const QString section = SettingsSection();
    m_activateAll->setChecked(profile->GetProfileInt(section, QStringLiteral("ActivateAll"), 0) != 0);
    m_removeAll->setChecked(profile->GetProfileInt(section, QStringLiteral("RemoveAll"), 0) != 0);
    m_saveAll->setChecked(profile->GetProfileInt(section, QStringLiteral("SaveAll"), 0) != 0);
    m_stopOnError->setChecked(profile->GetProfileInt(section, QStringLiteral("StopOnAnyError"), 0) != 0);
    m_delay->setText(QString::number(profile->GetProfileInt(section, QStringLiteral("OrderActivationDelay"), 0)));
    if (RestoreWindowPlacement(section, this))
        KeepOnScreen(this);
    // The widths and positions go into the shared table, so the next window
    // of any slot starts from them.
    LSTCOL* columns = PreparedColumns();
    const QString columnSection = section + QStringLiteral("\\Columns");
    for (int n = 0; n < kPreparedColumnCount; ++n) {
        const int width = profile->GetProfileInt(columnSection, QStringLiteral("Width%1").arg(n), -1);
        // The default of -1 marks a width that was never stored. That, or a value outside 0 to
        // 500, leaves the width already in the table, so a damaged entry cannot make a column
        // huge.
        if (width >= 0 && width <= 500)
            columns[n].width = width;
        columns[n].position = profile->GetProfileInt(columnSection, QStringLiteral("Order%1").arg(n), columns[n].position);
    }
}

// Reads the delay in milliseconds and returns false, leaving the argument untouched, when the text
// is not a whole number in int range. " 250 " gives 250, "-5" gives 0, and "" or "2.5" fails.
bool CPrepareOrdersDlg::ReadDelay(int& delay)
{
    bool ok = false;
    const int value = m_delay->text().trimmed().toInt(&ok);
    if (!ok)
        return false;
    delay = qMax(0, value);
    return true;
}

void CPrepareOrdersDlg::SaveSettings()
{
    // Set before anything else, even when there is no profile, so that reject and the destructor
    // do not both save.
    m_bSaved = true;
    CProfile* profile = AppProfile();
    if (!profile)
        return;
    const QString section = SettingsSection();
    // A delay that cannot be read is stored as 0, because ReadDelay leaves this start value alone
    // when it fails.
    int delay = 0;
    ReadDelay(delay);
    profile->WriteProfileInt(section, QStringLiteral("ActivateAll"), m_activateAll->isChecked() ? 1 : 0);
    profile->WriteProfileInt(section, QStringLiteral("RemoveAll"), m_removeAll->isChecked() ? 1 : 0);
    profile->WriteProfileInt(section, QStringLiteral("SaveAll"), m_saveAll->isChecked() ? 1 : 0);
    profile->WriteProfileInt(section, QStringLiteral("StopOnAnyError"), m_stopOnError->isChecked() ? 1 : 0);
    profile->WriteProfileInt(section, QStringLiteral("OrderActivationDelay"), delay);
    SaveWindowPlacement(section, this);
    const QString columnSection = section + QStringLiteral("\\Columns");
    LSTCOL* columns = PreparedColumns();
    // The live widths and order go into the shared table as well as the profile. The index is the
    // column's own number, not its place on screen: "Order2" holds the position at which column 2
    // is shown.
    for (int n = 0; n < m_list->GetColumnCount() && n < kPreparedColumnCount; ++n) {
        columns[n].width = m_list->GetColumnWidth(n);
        columns[n].position = m_list->GetColumnOrder(n);
        profile->WriteProfileInt(columnSection, QStringLiteral("Width%1").arg(n), columns[n].width);
        profile->WriteProfileInt(columnSection, QStringLiteral("Order%1").arg(n), columns[n].position);
    }
}

// Does the first-show work once; later shows return at the flag. The order matters: settings fill
// the column table, the columns are built from it, and only then can rows be filled and the
// buttons worked out from them.
void CPrepareOrdersDlg::OnInitDialog()
{
    if (m_bInitialized)
        return;
    m_bInitialized = true;
    ApplyModalDialogOpacity(this);
    LoadSettings();
    const LSTCOL* columns = PreparedColumns();
    // A column still at its first width shows its heading whole ("Market/
    // Limit", not "Ma..."); the B/S column, whose "Buy" and "Sell" fill half
    // of its first width, takes only what its heading and values need.
    const QFontMetrics headings(m_list->horizontalHeader()->font());
    const QFontMetrics cells(m_list->font());
    const int pad = headings.horizontalAdvance(QStringLiteral("0000"));
    for (int n = 0; n < kPreparedColumnCount; ++n) {
        int width = columns[n].width;
        // Only a width equal to the first default is adjusted, so a width the user has chosen is
        // kept. For example, with a default of 60 and a heading that needs 85 with padding, the
        // column opens at 85, but one stored as 70 opens at 70.
        if (width == m_defaultColumns[size_t(n)].width) {
            const int heading = headings.horizontalAdvance(PreparedColumnHeading(n)) + pad;
            if (n == FindPreparedColumn(QStringLiteral("BUYSELL")))
                width = std::max(heading, cells.horizontalAdvance(QStringLiteral("Sell")) + pad);
            else
                width = std::max(width, heading);
        }
        m_list->InsertColumn(n, PreparedColumnHeading(n), PreparedColumnTooltip(n), columns[n].align, width, n);
    }
    // Positions are applied after all columns exist, since a column can be moved only to a place
    // that is there. A stored position outside the column range is skipped and that column is not
    // moved.
    for (int n = 0; n < kPreparedColumnCount; ++n)
        if (columns[n].position >= 0 && columns[n].position < kPreparedColumnCount)
            m_list->SetColumnOrder(n, columns[n].position);
    // Key presses go to the child that has the focus, so the filter has to sit on every child for
    // Enter, Ctrl+A and Ctrl+O to work throughout the window. The list and the delay field already
    // have it; installing the same filter twice does not make Qt call it twice.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnSelectionChanged(); });
    FillList();
    setWindowTitle(QStringLiteral("%1: %2").arg(m_session.GetCaption(), QStringLiteral("Prepare Orders")));
    RefreshButtons();
}

void CPrepareOrdersDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

std::vector<CPreparedOrder*> CPrepareOrdersDlg::Items() const
{
    return PreparedOrdersOf(m_session);
}

int CPrepareOrdersDlg::RowCount() const
{
    return m_list->GetItemCount();
}

// Gives back the pointer that FillList stored in the row. It is borrowed and valid only while the
// session, or m_orphans during a run, still owns the item.
CPreparedOrder* CPrepareOrdersDlg::RowItem(int row) const
{
    return static_cast<CPreparedOrder*>(m_list->GetItemData(row).value<void*>());
}

// The selection model does not promise its rows in screen order, so they are sorted. Activation
// and saving therefore go from top to bottom, however the rows were clicked.
std::vector<int> CPrepareOrdersDlg::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CPrepareOrdersDlg::SelectRows(const std::vector<int>& rows)
{
    m_list->clearSelection();
    // Only the cell in column 0 is named; the Rows flag extends the selection to the whole row.
    for (int row : rows)
        m_list->selectionModel()->select(m_list->model()->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QString CPrepareOrdersDlg::StatusText() const
{
    return m_status->text();
}

// Writes the texts and colours of one existing row. A status without a colour of its own gives the
// automatic text colour, which also removes a colour left from an earlier status.
void CPrepareOrdersDlg::FillRow(int row, const CPreparedOrder& item)
{
    const std::optional<uint32_t> colour = PreparedRowTextColor(item.Status);
    for (int c = 0; c < kPreparedColumnCount; ++c) {
        m_list->SetItemText(row, c, PreparedColumnText(item, c, PreparedTextUse::List));
        LVCellColors colours;
        colours.crText = colour ? ColorRef(*colour) : ColorAutomatic;
        colours.crBack = ColorAutomatic;
        m_list->SetCellColors(row, c, colours);
    }
}

// Rebuilds the rows from the session's items while keeping the view steady. What is remembered is
// a row number, not an item, and only the first selected one: with rows 2 and 4 selected, row 2 is
// selected afterwards. If row 2 was just removed, the next order has moved into its place and
// becomes selected.
void CPrepareOrdersDlg::FillList()
{
    const std::vector<int> selected = SelectedRows();
    const int first = selected.empty() ? -1 : selected.front();
    const int h = m_list->horizontalScrollBar() ? m_list->horizontalScrollBar()->value() : 0;
    const int v = m_list->verticalScrollBar() ? m_list->verticalScrollBar()->value() : 0;
    m_list->setUpdatesEnabled(false);
    m_list->DeleteAllItems();
    int row = 0;
    for (CPreparedOrder* item : Items()) {
        m_list->InsertItem(row, QString());
        m_list->SetItemData(row, QVariant::fromValue(static_cast<void*>(item)));
        FillRow(row, *item);
        ++row;
    }
    // When the list has become shorter than the remembered row, nothing is selected: after
    // removing row 4 of rows 0 to 4, the count is 4 and the test fails.
    if (first >= 0 && first < row) {
        SelectRows({first});
        m_list->setCurrentIndex(m_list->model()->index(first, 0));
    }
    // The scroll bars are set last, because selecting a row scrolls to it through
    // OnSelectionChanged and would undo an earlier restore.
    m_list->horizontalScrollBar()->setValue(h);
    m_list->verticalScrollBar()->setValue(v);
    m_list->setUpdatesEnabled(true);
}

// Finds the row by the item's address and scrolls to it, so the list follows a run. An item that
// has no row is ignored.
void CPrepareOrdersDlg::RedrawRow(const CPreparedOrder& item)
{
    for (int row = 0; row < RowCount(); ++row) {
        if (RowItem(row) == &item) {
            FillRow(row, item);
            m_list->scrollTo(m_list->model()->index(row, 0));
            return;
        }
    }
}

// Collects the state the commands depend on and leaves the rules to ComputePreparedButtons. Call
// it after a change to the rows, the selection, the mode boxes, the editor or the running flag.
// Activate stays enabled during a run whatever the rules say, because it is then the Stop button.
void CPrepareOrdersDlg::RefreshButtons()
{
    PreparedButtonInputs in;
    in.activating = m_bActivating;
    in.sessionReady = m_session.GetState() == SS_READY;
    in.closedOrLocked = m_session.m_bClosed.load() != 0 || TerminalLocked();
    in.activateAll = m_activateAll->isChecked();
    in.removeAll = m_removeAll->isChecked();
    in.saveAll = m_saveAll->isChecked();
    in.rows = RowCount();
    in.selected = int(SelectedRows().size());
    in.activateWasEnabled = m_activate->isEnabled();
    const PreparedButtonStates b = ComputePreparedButtons(in);
    m_activate->setText(m_bActivating ? QStringLiteral("Stop") : QStringLiteral("Activate"));
    m_activate->setEnabled(m_bActivating || b.activate);
    // Orders are prepared in the order and deal windows: without them the
    // three buttons could only do nothing.
    const bool editable = bool(m_editor);
    const QString why = editable ? QString() : QStringLiteral("No order window is available to prepare orders in.");
    for (QPushButton* button : {m_normal, m_address, m_change})
        button->setToolTip(why);
    m_normal->setEnabled(b.normal && editable);
    m_address->setEnabled(b.address && editable);
    m_change->setEnabled(b.change && editable);
    m_remove->setEnabled(b.remove);
    m_save->setEnabled(b.save);
    m_load->setEnabled(b.load);
}

void CPrepareOrdersDlg::ShowProgress(bool show)
{
    m_result->setVisible(!show);
    m_status->setVisible(show);
    m_progress->setVisible(show);
}

// One selected row shows its stored result in place of the progress display. With none or several
// there is no single result to show, so the text is cleared and whichever display is visible
// stays.
void CPrepareOrdersDlg::OnSelectionChanged()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.size() == 1) {
        ShowProgress(false);
        m_list->scrollTo(m_list->model()->index(rows.front(), 0));
        const CPreparedOrder* item = RowItem(rows.front());
        m_result->setPlainText(item ? item->Result : QString());
    } else {
        m_result->clear();
    }
    RefreshButtons();
}

void CPrepareOrdersDlg::OnActivate()
{
    // The session may have closed or the terminal been locked since the buttons were last
    // refreshed, so this is checked again before anything is sent.
    if (m_session.m_bClosed.load() != 0 || TerminalLocked()) {
        RefreshButtons();
        return;
    }
    if (m_bActivating) {
        // Pressed again while the run pumps its events: the run ends before
        // its next row.
        m_bStopRequested = true;
        m_bActivating = false;
        RefreshButtons();
        return;
    }
    // The delay is read before the running flag is set, so a bad entry ends here with the state
    // unchanged.
    int delay = 0;
    if (!ReadDelay(delay)) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Enter an integer."));
        m_delay->setFocus();
        return;
    }
    m_bActivating = true;
    m_bStopRequested = false;
    RefreshButtons();

    // The run works on a list of pointers taken now, so a later change of the selection does not
    // alter which orders are in it.
    std::vector<CPreparedOrder*> rows;
    if (m_activateAll->isChecked()) {
        for (int row = 0; row < RowCount(); ++row)
            rows.push_back(RowItem(row));
    } else {
        for (int row : SelectedRows())
            rows.push_back(RowItem(row));
    }
    ShowProgress(true);
    WindowProgress progress(m_status, m_progress);
    CWindowPacer pacer([this] { return m_bStopRequested; });
    ActivationOptions options;
    options.stopOnAnyError = m_stopOnError->isChecked();
    options.delayMs = delay;
    const ActivationSummary summary =
        ActivatePreparedOrders(rows, m_values ? *m_values : OrderSessionValuesOf(m_session), m_sender, pacer, options, &progress,
                               [this](CPreparedOrder& item) {
                                   // Orphans present mean that DropRows has emptied the list
                                   // during this run, so there is no row left to redraw.
                                   if (m_orphans.empty())
                                       RedrawRow(item);
                               });
    // The summary stays visible after the run, since the progress display is hidden only when a
    // single row is selected.
    m_status->setText(summary.statusText);
    m_bActivating = false;
    m_bStopRequested = false;
    // The session gave its items up during the run: they go now.
    m_orphans.clear();
    RefreshButtons();
}

// Copies the decimals and the display name from the security named by the item's board and code,
// so those two must be set first. An unknown security gives zeros and an empty name, which clears
// values left from a previous security.
void CPrepareOrdersDlg::TakeFromSecurity(CPreparedOrder& item)
{
    const CLSecurity* security = m_session.FindSecurity(item.SECBOARD, item.SECCODE, false);
    item.PriceDecimals = security ? security->DECIMALS : 0;
    item.LotDecimals = security ? security->LOTDECIMALS : 0;
    item.ShortName = security ? security->GetDisplayName() : QString();
}

// Creates an order when item is null, otherwise changes that item. The editor works on a separate
// copy, so refusing it leaves the item and the session as they were.
void CPrepareOrdersDlg::EditItem(bool address, CPreparedOrder* item)
{
    if (!m_editor)
        return;
    CLOrder order;
    bool stopMode = false;
    if (item) {
        order = *item;
        stopMode = item->OrderClass == QLatin1String("S");
        // An order that is not a stop order enters the editor without an alert price.
        if (!stopMode)
            order.Terms().ALERTPRICE = 0;
    } else {
        // A new order starts from the slot's current security and stop type.
        order.SECBOARD = m_session.m_strCurrentBoardID;
        order.SECCODE = m_session.m_strCurrentSecCode;
        order.Terms().STOPTYPE = m_session.m_strCurrentStopType;
    }
    if (!m_editor(this, address, item != nullptr, order, stopMode))
        return;
    // The session may have freed its items while the window was open (it
    // closed, or a new one began): the row changed is gone with them.
    if (item) {
        // The pointer is only compared with the session's present items and not followed, because
        // the object behind it may already be gone.
        const std::vector<CPreparedOrder*> items = Items();
        if (std::find(items.begin(), items.end(), item) == items.end())
            return;
    }
    std::unique_ptr<CPreparedOrder> fresh;
    CPreparedOrder* target = item;
    if (!target) {
        fresh = std::make_unique<CPreparedOrder>();
        target = fresh.get();
    }
    // Assigns just the CLOrder part of the target. The fields that belong to a prepared order are
    // set one by one below.
    static_cast<CLOrder&>(*target) = order;
    // The order has yet to be sent, so the whole quantity is still open: a quantity of 50 gives a
    // balance of 50.
    target->BALANCE = target->QUANTITY;
    target->ENTERTYPE = QStringLiteral("P");
    // The address form takes precedence over the stop mode. OnChange passes address for an item of
    // class "A", so a changed item keeps that class, while others become "S" or "N" by what the
    // editor returned.
    target->OrderClass = address ? QStringLiteral("A") : (stopMode ? QStringLiteral("S") : QStringLiteral("N"));
    // A changed order returns to the status that Mark as Ready sets, and its old result is dropped
    // because it described the earlier terms.
    target->Status = QStringLiteral("O");
    target->Result.clear();
    TakeFromSecurity(*target);
    // A new order joins the session only once it is complete, at the end of the list. A changed
    // one is already there.
    if (fresh)
        m_session.m_preparedOrders.push_back(std::move(fresh));
    FillList();
    RefreshButtons();
}

void CPrepareOrdersDlg::OnNormal()
{
    EditItem(false, nullptr);
}

void CPrepareOrdersDlg::OnAddress()
{
    EditItem(true, nullptr);
}

// Double-click and Enter lead here without passing through the Change button, so its enabled state
// protects nothing and the conditions are tested again.
void CPrepareOrdersDlg::OnChange()
{
    if (m_bActivating || m_session.GetState() != SS_READY)
        return;
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1)
        return;
    CPreparedOrder* item = RowItem(rows.front());
    if (item)
        EditItem(item->OrderClass == QLatin1String("A"), item);
}

// The pointers are collected first, since the rows are what links the selection to the items.
// Erasing them from the session destroys the orders.
void CPrepareOrdersDlg::OnRemove()
{
    std::vector<const CPreparedOrder*> doomed;
    if (m_removeAll->isChecked()) {
        for (int row = 0; row < RowCount(); ++row)
            doomed.push_back(RowItem(row));
    } else {
        for (int row : SelectedRows())
            doomed.push_back(RowItem(row));
    }
    auto& owned = m_session.m_preparedOrders;
    const size_t before = owned.size();
    std::erase_if(owned, [&](const std::unique_ptr<CObject>& object) {
        return std::find(doomed.begin(), doomed.end(), object.get()) != doomed.end();
    });
    // The removed items' rows still hold their old pointers, so the list is rebuilt at once. If
    // nothing matched, the rows are still right and stay untouched.
    if (owned.size() != before)
        FillList();
    RefreshButtons();
}

// Asks for a file, remembers the choice and adds the file's orders after those already in the
// list. Nothing here compares the two, so orders loaded a second time are added again.
void CPrepareOrdersDlg::OnLoad()
{
    CProfile* profile = AppProfile();
    const QString section = QString::fromLatin1(kSettings);
    int filterIndex = profile ? profile->GetProfileInt(section, QStringLiteral("FilterIndex"), 1) : 1;
    const QString folder = StartFolder(
        profile ? profile->GetProfileString(section, QStringLiteral("InitialDir"), QStringLiteral(".")) : QString());
    const QString name = profile ? profile->GetProfileString(section, QStringLiteral("FileName"), QStringLiteral("orders"))
                                 : QStringLiteral("orders");
    const QString path = CurrentChooser() ? CurrentChooser()(this, true, folder, name, filterIndex)
                                          : PlatformChooser(this, true, folder, name, filterIndex, m_session.m_nSlot);
    if (path.isEmpty())
        return;
    QString chosenFolder, chosenName;
    SplitChosenPath(path, chosenFolder, chosenName);
    // The choice is stored before the file is opened, so it is remembered even if the load then
    // fails.
    if (profile) {
        profile->WriteProfileInt(section, QStringLiteral("FilterIndex"), filterIndex);
        if (!chosenFolder.isEmpty())
            profile->WriteProfileString(section, QStringLiteral("InitialDir"), chosenFolder);
        profile->WriteProfileString(section, QStringLiteral("FileName"), chosenName);
    }
    ShowProgress(true);
    m_status->setText(QStringLiteral("Loading orders:"));
    WindowProgress progress(m_status, m_progress);
    CWindowPacer pacer;
    PreparedLoadResult result;
    const bool opened = LoadPreparedOrdersFile(
        path,
        [this](const QString& board, const QString& code) -> const CLSecurity* {
            return m_session.FindSecurity(board, code, false);
        },
        result, &progress, &pacer);
    if (!opened)
        return;
    // Orders stay in the local result until the load has returned, and ownership then moves to the
    // session. The rows are built afterwards from the session's items.
    for (auto& item : result.orders)
        m_session.m_preparedOrders.push_back(std::move(item));
    m_status->setText(result.statusText);
    FillList();
    RefreshButtons();
}

// Saves all rows or just the selected ones, in list order. The profile keys begin with "Out", so
// Save remembers its own folder, name and filter apart from those of Load.
void CPrepareOrdersDlg::OnSave()
{
    CProfile* profile = AppProfile();
    const QString section = QString::fromLatin1(kSettings);
    int filterIndex = profile ? profile->GetProfileInt(section, QStringLiteral("OutFilterIndex"), 1) : 1;
    const QString folder = StartFolder(
        profile ? profile->GetProfileString(section, QStringLiteral("OutInitialDir"), QStringLiteral(".")) : QString());
    const QString name = profile
                             ? profile->GetProfileString(section, QStringLiteral("OutFileName"), QStringLiteral("orders"))
                             : QStringLiteral("orders");
    const QString path = CurrentChooser() ? CurrentChooser()(this, false, folder, name, filterIndex)
                                          : PlatformChooser(this, false, folder, name, filterIndex, m_session.m_nSlot);
    if (path.isEmpty())
        return;
    QString chosenFolder, chosenName;
    SplitChosenPath(path, chosenFolder, chosenName);
    if (profile) {
        profile->WriteProfileInt(section, QStringLiteral("OutFilterIndex"), filterIndex);
        if (!chosenFolder.isEmpty())
            profile->WriteProfileString(section, QStringLiteral("OutInitialDir"), chosenFolder);
        profile->WriteProfileString(section, QStringLiteral("OutFileName"), chosenName);
    }
    std::vector<const CPreparedOrder*> items;
    if (m_saveAll->isChecked()) {
        for (int row = 0; row < RowCount(); ++row)
            items.push_back(RowItem(row));
    } else {
        for (int row : SelectedRows())
            items.push_back(RowItem(row));
    }
    SavePreparedOrdersFile(path, items);
}

// Puts the selected orders back to status "O" and forgets their results. The rows are rewritten in
// place, so the selection stays.
void CPrepareOrdersDlg::OnMarkAsReady()
{
    for (int row : SelectedRows()) {
        if (CPreparedOrder* item = RowItem(row)) {
            item->Status = QStringLiteral("O");
            item->Result.clear();
            FillRow(row, *item);
        }
    }
    // The selection itself has not changed and sends no signal, so the handler is called directly
    // to replace the old result text and refresh the buttons.
    OnSelectionChanged();
}

void CPrepareOrdersDlg::OnSelectAll()
{
    m_list->selectAll();
}

// Returns the widths and order to the defaults copied in the constructor. Going from the first
// column up, each one is put in its final place without disturbing those before it.
void CPrepareOrdersDlg::OnDefaultSettings()
{
    for (int n = 0; n < m_list->GetColumnCount() && n < kPreparedColumnCount; ++n) {
        m_list->SetColumnWidth(n, m_defaultColumns[size_t(n)].width);
        m_list->SetColumnOrder(n, n);
    }
}

// Sets each column to its widest cell text plus 12 pixels: a widest text of 80 gives 92. Headings
// are not measured, so an empty list gives columns of 12.
void CPrepareOrdersDlg::OnResizeToFit()
{
    const QFontMetrics metrics(m_list->font());
    for (int c = 0; c < m_list->GetColumnCount(); ++c) {
        int widest = 0;
        for (int row = 0; row < RowCount(); ++row)
            widest = qMax(widest, metrics.horizontalAdvance(m_list->GetItemText(row, c)));
        m_list->SetColumnWidth(c, 12 + widest);
    }
}

void CPrepareOrdersDlg::DropRows()
{
    // The session is about to free its items: no row may point at them. A
    // run that is still using them keeps them alive until it ends.
    m_list->DeleteAllItems();
    m_result->clear();
    if (m_bActivating) {
        m_bStopRequested = true;
        // Ownership moves to m_orphans, which OnActivate clears when the run has returned. The
        // moves leave null pointers behind in the session's list, so it is cleared as well.
        for (auto& item : m_session.m_preparedOrders)
            m_orphans.push_back(std::move(item));
        m_session.m_preparedOrders.clear();
    }
    RefreshButtons();
}

// Handles the session's notices, and the keys that reach the dialog itself rather than a child.
// Once the freeing notice has been handled, no row holds an item pointer.
bool CPrepareOrdersDlg::event(QEvent* event)
{
    if (event->type() == QEvent::Type(kPreparedOrdersFreeingEvent)) {
        DropRows();
        return true;
    }
    if (event->type() == QEvent::Type(1289)) {
        RefreshButtons();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & Qt::ControlModifier) {
            if (key->key() == Qt::Key_A) {
                OnSelectAll();
                return true;
            }
            if (key->key() == Qt::Key_O) {
                OnMarkAsReady();
                return true;
            }
        }
    }
    return QDialog::event(event);
}

// Sees key presses before the child they were meant for, and returning true keeps them from it. So
// Ctrl+A in the delay field selects all orders and not the field's text, and Return on a focused
// button opens the selected order.
bool CPrepareOrdersDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter anywhere changes the selected row instead of activating.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            OnChange();
            return true;
        }
        if (key->modifiers() & Qt::ControlModifier) {
            if (key->key() == Qt::Key_A) {
                OnSelectAll();
                return true;
            }
            if (key->key() == Qt::Key_O) {
                OnMarkAsReady();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The key names after the tab are only shown in the menu; the keys themselves are handled in event
// and eventFilter. An action chosen here runs before exec returns.
void CPrepareOrdersDlg::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* ready = menu.addAction(QStringLiteral("Mark as Ready\tCtrl+O"), this, [this] { OnMarkAsReady(); });
    ready->setEnabled(!SelectedRows().empty());
    QAction* all = menu.addAction(QStringLiteral("Select All\tCtrl+A"), this, [this] { OnSelectAll(); });
    all->setEnabled(RowCount() > 0);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Default Settings"), this, [this] { OnDefaultSettings(); });
    menu.addAction(QStringLiteral("Resize To Fit"), this, [this] { OnResizeToFit(); });
    menu.exec(event->globalPos());
}

// Close and Escape both come here. During a run the window only asks it to stop and remains open,
// because OnActivate is still on the stack and uses its members; closing then takes another press.
void CPrepareOrdersDlg::reject()
{
    if (m_bActivating) {
        m_bStopRequested = true;
        return;
    }
    if (m_bInitialized && !m_bSaved)
        SaveSettings();
    QDialog::reject();
}
