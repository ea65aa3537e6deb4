/*
 * Lists the offered updates, lets the user check one, asks that entry's slot for the data and
 * watches on a timer until the file can be assembled. OnOK does not close the dialog: it records
 * the slot and the expected number of chunks, which OnTimer compares with the rows that have
 * arrived. When enough are there, OnTimer hands the checked entry to the assembler, and after a
 * written file one more tick ends the dialog with OK. Entries have to be added before the first
 * showing, because initialization fills the list. The slots' download mode goes on at
 * initialization and off in OnDestroy, however the dialog ends.
 */
#include "connection/update/UpdateInfoDlg.h"

#include "controls/ControlSettings.h"
#include "controls/ListCtrlEx.h"
#include "controls/ListModel.h"
#include "controls/WindowPlacement.h"
#include "core/ScaledDecimal.h"
#include "resources/strings/StringTable.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

const QString kSection = QStringLiteral("Dialogs\\UpdateInfoDlg");

// The column titles take consecutive ids from IDS_COLUMN_FIRST on, 2700 to 2707 for the eight
// columns.
enum : int {
    IDS_LOADING_UPDATES = 2366,
    IDS_UPDATES_LOADED = 2367,
    IDS_COLUMN_FIRST = 2700,
};

// Shown in place of "Updates loaded..." when the picked file was not written:
// ending with OK would send the user to an installation with nothing to install.
const QString kIncomplete = QStringLiteral("**Error** Update file is incomplete or damaged.");
const QString kNotWritten = QStringLiteral("**Error** Update file could not be written.");

struct Column {
    int width;
};
// The position ties three things together: entry i here, string 2700 + i and case i of CellText. A
// new column needs all three.
constexpr Column kColumns[] = {{100}, {150}, {80}, {150}, {220}, {50}, {70}, {60}};
constexpr int kColumnCount = int(std::size(kColumns));

// Release dates outside what a calendar date of the program can hold give no text.
constexpr int64_t kLastConvertibleTime = 32535215999;   // 3000-12-31 23:59:59 UTC

QString ObjectName(int id)
{
    return QStringLiteral("ctl%1").arg(id);
}

} // namespace

CUpdateInfoDlg::CUpdateInfoDlg(IUpdateSlots& updateSlots, Assembler assemble, QWidget* parent)
    : CResizableDialog(parent), m_slots(updateSlots), m_assemble(std::move(assemble))
{
    setObjectName(QStringLiteral("UpdateInfoDlg"));
    setWindowTitle(QStringLiteral("Updates"));
    // Each further poll has to be started by hand, so no tick can fall due while OnTimer is still
    // assembling.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    BuildControls();
}

CUpdateInfoDlg::~CUpdateInfoDlg()
{
    // Covers a dialog destroyed without passing through done(); after done() the call does
    // nothing.
    OnDestroy();
}

void CUpdateInfoDlg::AddEntry(std::unique_ptr<CLUpdateInfo> entry)
{
    // Null entries are dropped here because FillList dereferences every entry without a test.
    if (entry)
        m_entries.push_back(std::move(entry));
}

void CUpdateInfoDlg::BuildControls()
{
    // Designed size and places, in pixels; the anchors take over from here.
    resize(620, 300);
    m_pCaption = new QLabel(QStringLiteral("New updates are available:"), this);
    m_pCaption->setGeometry(10, 10, 400, 16);

    m_pList = new CListCtrlEx(this);
    m_pList->setObjectName(ObjectName(IDC_FILES));
    m_pList->setGeometry(10, 30, 600, 174);

    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(ObjectName(IDC_STATUS));
    m_pStatus->setGeometry(10, 212, 600, 18);

    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName(ObjectName(IDC_PROGRESS));
    m_pProgress->setGeometry(10, 234, 600, 16);
    m_pProgress->setTextVisible(false);

    m_pInstall = new QPushButton(QStringLiteral("Install"), this);
    m_pInstall->setObjectName(ObjectName(1));
    m_pInstall->setGeometry(440, 264, 80, 26);
    m_pInstall->setDefault(true);
    connect(m_pInstall, &QPushButton::clicked, this, [this] { OnOK(); });

    // At Install's place; nothing shows it.
    m_pStop = new QPushButton(QStringLiteral("Stop"), this);
    m_pStop->setObjectName(ObjectName(IDC_STOP));
    m_pStop->setGeometry(440, 264, 80, 26);
    m_pStop->setVisible(false);
    m_pStop->setEnabled(false);
    connect(m_pStop, &QPushButton::clicked, this, [this] { OnStop(); });

    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pCancel->setObjectName(ObjectName(2));
    m_pCancel->setGeometry(530, 264, 80, 26);
    connect(m_pCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void CUpdateInfoDlg::showEvent(QShowEvent* event)
{
    // The setup runs before the first showing is handled, so the window appears with its list
    // filled and its saved placement applied.
    if (!m_bInitDone)
        OnInitDialog();
    CResizableDialog::showEvent(event);
}

bool CUpdateInfoDlg::OnInitDialog()
{
    if (m_bInitDone)
        return true;
    // Set before the work starts, so that a showing caused by the setup itself does not run it
    // twice.
    m_bInitDone = true;
    CResizableDialog::OnInitDialog();
    m_slots.SetUpdateDownloadMode(true);
    ApplyModalDialogOpacity(this);

    // The anchors are set while the controls still have their designed places, before the restored
    // placement can resize the window.
    AddAnchor(m_pInstall, AnchorBottomRight);
    AddAnchor(m_pCancel, AnchorBottomRight);
    AddAnchor(m_pStop, AnchorBottomRight);
    AddAnchor(m_pStatus, AnchorBottomLeft, AnchorBottomRight);
    AddAnchor(m_pProgress, AnchorBottomLeft, AnchorBottomRight);
    AddAnchor(m_pList, AnchorTopLeft, AnchorBottomRight);

    RestoreWindowPlacement(kSection, this);

    m_pList->m_arrColumns.clear();
    for (int i = 0; i < kColumnCount; ++i) {
        LCCOLUMNEX c;
        c.nStringID = unsigned(IDS_COLUMN_FIRST + i);
        c.nWidth = kColumns[i].width;
        c.nOrder = i;
        m_pList->m_arrColumns.push_back(c);
    }
    m_pList->SetCheckBoxes(true);
    m_pList->LoadColumns(kSection);
    m_pList->SetGridLines(true);
    if (CFlatHeaderCtrl* header = m_pList->GetFlatHeader()) {
        header->SetProperty(CFlatHeaderCtrl::FH_PROPERTY_SPACING, 4);
        header->SetProperty(CFlatHeaderCtrl::FH_PROPERTY_DRAGCURSOR, 5050);
    }
    if (QAbstractItemModel* model = m_pList->model())
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                    // In Qt an empty role list means that any role may have changed, so it has to
                    // count as a change of the check mark.
                    if (!roles.isEmpty() && !roles.contains(Qt::CheckStateRole))
                        return;
                    for (int row = from.row(); row <= to.row(); ++row)
                        OnItemChanged(row);
                });
    // Comes after the connection above: FillList checks each row in turn and relies on
    // OnItemChanged to clear the one before.
    FillList();

    m_pStatus->setVisible(false);
    m_pProgress->setVisible(false);
    UpdateInstall();
    return true;
}

QString CUpdateInfoDlg::CellText(const CLUpdateInfo& e, int column) const
{
    switch (column) {
    case 0:
        return e.NAME;
    case 1:
        return e.VERSION + u'.' + e.RELEASE + u' ' + e.PLATFORM;
    case 2: {
        if (e.TIME < 0 || e.TIME > kLastConvertibleTime)
            return QString();
        // The date is the local one: time 0 shows as 01.01.1970 in UTC but as 31.12.1969 west of
        // it.
        const QDateTime local = QDateTime::fromSecsSinceEpoch(e.TIME);
        return local.isValid() ? local.date().toString(QStringLiteral("dd.MM.yyyy")) : QString();
    }
    case 3:
        // The slot may have gone since the offer was collected; the cell then stays empty.
        if (!m_slots.SlotExists(e.SlotIndex))
            return QString();
        return QString::asprintf("%02d: ", e.SlotIndex) + m_slots.RemoteServer(e.SlotIndex);
    case 4:
        return e.DESCRIPTION;
    case 5:
        return QString::number(e.IMPORTANCE);
    case 6:
        return e.FILENAME;
    case 7:
        return FormatScaled(e.SIZE, 0, true, false);
    default:
        return QString();
    }
}

void CUpdateInfoDlg::FillList()
{
    m_pList->DeleteAllItems();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const CLUpdateInfo& e = *m_entries[i];
        const int row = m_pList->InsertItem(int(i), CellText(e, 0));
        if (row < 0)
            continue;
        for (int c = 1; c < kColumnCount; ++c)
            m_pList->SetItemText(row, c, CellText(e, c));
        // The row carries its index in m_entries, and OnOK and OnTimer find the entry through it,
        // not through the row number. Entries must therefore not be removed or reordered while the
        // list shows them.
        m_pList->SetItemData(row, QVariant::fromValue<qulonglong>(i));
        // Checking every row in turn leaves the last one checked.
        m_pList->SetCheck(row, true);
    }
}

void CUpdateInfoDlg::OnItemChanged(int row)
{
    // Clearing the other rows changes the model and leads back here; the flag makes those inner
    // calls return at once. Checking row 2 while row 0 is checked clears row 0 and updates the
    // button once, at the end. Unchecking a row checks no other, so none may be left.
    if (m_bChecking)
        return;
    m_bChecking = true;
    if (m_pList->GetCheck(row)) {
        for (int i = 0; i < m_pList->GetItemCount(); ++i)
            if (i != row && m_pList->GetCheck(i))
                m_pList->SetCheck(i, false);
    }
    m_bChecking = false;
    UpdateInstall();
}

void CUpdateInfoDlg::UpdateInstall()
{
    // A running timer stands for a download in progress. OnTimer stops it before calling here, or
    // Install would stay disabled after a failed assembly.
    const bool loading = m_timer.isActive() && !m_bDone;
    m_pInstall->setEnabled(!loading && m_pList->GetCheckedCount() == 1);
}

void CUpdateInfoDlg::OnOK()
{
    m_slots.SetUpdateDownloadMode(true);
    int checked = -1;
    for (int i = 0; i < m_pList->GetItemCount() && checked < 0; ++i)
        if (m_pList->GetCheck(i))
            checked = i;
    if (checked < 0)
        return;
    const size_t index = size_t(m_pList->GetItemData(checked).toULongLong());
    if (index >= m_entries.size())
        return;
    m_nSlotIndex = m_entries[index]->SlotIndex;
    m_nTotal = 0;
    if (!m_slots.SlotExists(m_nSlotIndex))
        return;

    // Every announced file of the slot counts, as the server sends the
    // chunks of all of them.
    int64_t total = 0;
    if (const CObListEx* rows = m_slots.UpdateInfoRows(m_nSlotIndex)) {
        for (qsizetype i = 0; i < rows->GetCount(); ++i)
            if (const auto* row = dynamic_cast<const CLUpdateInfo*>(rows->GetAt(i)))
                total += std::max<int32_t>(row->TOTALBLOCKS, 0);
    }
    // Files of 40 and 25 blocks give 65, and a negative count adds nothing. The sum is made in 64
    // bits and capped because the progress bar takes an int. A total of 0 sends the first tick
    // straight to the assembly.
    m_nTotal = int(std::min<int64_t>(total, INT32_MAX));
    m_slots.RequestUpdateData(m_nSlotIndex);

    // Has to be false before the timer starts; otherwise OnTimer would accept the dialog without
    // assembling anything.
    m_bDone = false;
    m_pStatus->setVisible(true);
    m_pProgress->setVisible(true);
    m_pProgress->setRange(0, m_nTotal);
    m_pProgress->setValue(0);
    m_pStatus->setText(LoadResString(IDS_LOADING_UPDATES));
    m_timer.start(m_nFirstPollMs);
    // OnTimer reads the check marks again instead of remembering the row, so the choice must not
    // change while the data arrives.
    m_pList->setEnabled(false);
    m_pInstall->setEnabled(false);
}

void CUpdateInfoDlg::OnStop()
{
    m_pList->setEnabled(true);
    m_pInstall->setVisible(true);
    m_pStop->setVisible(false);
    m_pStop->setEnabled(false);
    m_timer.stop();
    UpdateInstall();
}

void CUpdateInfoDlg::OnTimer()
{
    m_timer.stop();
    int count = 0;
    if (m_slots.SlotExists(m_nSlotIndex))
        if (const CObListEx* rows = m_slots.UpdateDataRows(m_nSlotIndex))
            count = int(std::min<qsizetype>(rows->GetCount(), INT32_MAX));
    // More rows than expected may be there, and QProgressBar ignores a value beyond its maximum,
    // so the count is capped. With 40 of 65 rows the bar stands at 40 and the next poll is
    // started; at 65 the assembly begins.
    m_pProgress->setValue(std::min(count, m_pProgress->maximum()));
    if (count < m_nTotal) {
        m_timer.start(m_nPollMs);
        return;
    }
    // The second stage: the file was written on an earlier tick, and the pause since then left the
    // closing message on screen.
    if (m_bDone) {
        accept();
        return;
    }

    bool written = true;
    bool incomplete = false;
    for (int i = 0; i < m_pList->GetItemCount(); ++i) {
        if (!m_pList->GetCheck(i))
            continue;
        const size_t index = size_t(m_pList->GetItemData(i).toULongLong());
        if (index >= m_entries.size() || !m_slots.SlotExists(m_entries[index]->SlotIndex))
            continue;
        const AssemblyResult result = m_assemble ? m_assemble(*m_entries[index]) : AssemblyResult::Incomplete;
        if (result != AssemblyResult::Written) {
            written = false;
            // Once an entry was incomplete, that message is preferred to the one about writing.
            incomplete = incomplete || result == AssemblyResult::Incomplete;
        }
    }
    m_pList->setEnabled(true);
    if (!written) {
        m_pStatus->setText(incomplete ? kIncomplete : kNotWritten);
        // The timer is stopped and the list enabled again, so the user can try the same row or
        // another one.
        UpdateInstall();
        return;
    }
    m_pStatus->setText(LoadResString(IDS_UPDATES_LOADED));
    // The next tick passes the count test again and then ends the dialog instead of assembling a
    // second time.
    m_bDone = true;
    m_timer.start(m_nWrittenPauseMs);
}

void CUpdateInfoDlg::done(int result)
{
    m_timer.stop();
    // accept() and reject() both end here. The placement and columns are saved before the base
    // class hides the window.
    OnDestroy();
    CResizableDialog::done(result);
}

void CUpdateInfoDlg::OnDestroy()
{
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    m_timer.stop();
    // Without initialization the window still has its designed size and no columns, and saving
    // would replace the user's stored layout with that.
    if (m_bInitDone) {
        SaveWindowPlacement(kSection, this);
        m_pList->SaveColumns(kSection);
    }
    // Outside the condition above, so that it also runs for a dialog that was never shown;
    // switching the mode off clears the slots' requests as well.
    m_slots.SetUpdateDownloadMode(false);
}
