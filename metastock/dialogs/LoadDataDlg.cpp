/*
 * Builds the picker, fills its list from a folder's directory records and hands the chosen records
 * back. Options such as single selection and the data item are set between construction and
 * DoModal, which runs OnInitDialog before the event loop. m_strFolder names the folder the list is
 * read from; typing or browsing changes it and calls FillList. A list row carries its record's
 * position in m_database.m_directory as item data, and editing and acceptance find the record
 * through that number, not through the row. Folder, placement and column widths are stored on
 * closing, whether by OK or Cancel.
 */
#include "metastock/dialogs/LoadDataDlg.h"

#include "app/ChartCommands.h"
#include "controls/ControlSettings.h"
#include "controls/ListCtrlEx.h"
#include "controls/ListModel.h"
#include "controls/WindowPlacement.h"
#include "controls/WindowUtils.h"
#include "metastock/dialogs/MetaStockDataItem.h"
#include "metastock/dialogs/MsDialogIds.h"
#include "metastock/dialogs/NewMsSecurityDlg.h"
#include "platform/Profile.h"
#include "session/SessionHost.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace MsDialogIds;

namespace {

const QString kSection = QStringLiteral("Dialogs\\LoadMsData");

QString Ctl(int id)
{
    return QStringLiteral("ctl%1").arg(id);
}

// "dd.mm.yyyy" of a YYYYMMDD date; "" when it is no date.
QString DateText(int32_t date)
{
    const QDateTime day = MsIntDateToOleDate(date);
    // The year test also blanks real dates up to the end of 1901: 19011231 gives "", 19020101
    // gives "01.01.1902".
    return day.isValid() && day.date().year() > 1901 ? day.date().toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// "Open MetaStock Data...": the picker for the slot, several securities at once.
const bool g_hookRegistered = [] {
    // The initializer of the constant registers the hook during static initialization, so no
    // explicit call is needed. The selection is written only after OK; a cancelled dialog leaves
    // the caller's value as it was.
    SetMetaStockDataDialogHook([](QWidget* owner, int slot, MetaStockSelection& selection) {
        CLoadDataDlg dialog(slot, owner);
        if (dialog.DoModal() != QDialog::Accepted)
            return false;
        selection.folder = dialog.m_strFolder;
        selection.records = dialog.m_chosenRecords;
        return true;
    });
    return true;
}();

} // namespace

// The order is shared with FillList, where texts[c] goes to column c + 1 behind the number column,
// and with the profile, where the width of column i is kept as "Width<i>". Moving an entry means
// moving its text too, and widths already stored would then apply to other columns.
const CLoadDataDlg::Column CLoadDataDlg::kColumns[10] = {
    {"N", "Number", false, 50},
    {"Name", "Issue Name", false, 100},
    {"Symbol", "Stock Symbol", false, 100},
    {"First Date", "First Date", false, 80},
    {"Last Date", "Last Date", false, 80},
    {"Frame", "Time Frame", false, 50},
    {"Interval", "Time Interval", true, 50},
    {"Field Set", "Field Set", false, 80},
    {"Fields", "Number of fields in each record", true, 50},
    {"Records", "Number of records", true, 50},
};

// Only creates and connects the widgets, which Qt deletes with their parent. Columns, settings and
// rows wait for OnInitDialog, because the selection mode depends on m_bSingleSelection, which the
// caller sets after construction.
CLoadDataDlg::CLoadDataDlg(int slot, QWidget* parent) : CResizableDialog(parent), m_nSlot(slot)
{
    setObjectName(QStringLiteral("LoadMsData"));
    setWindowTitle(QStringLiteral("Select MetaStock Instrument"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_pFolder = new QLineEdit(this);
    m_pFolder->setObjectName(Ctl(kLoadFolder));
    m_pBrowse = new QPushButton(QStringLiteral("..."), this);
    m_pBrowse->setObjectName(Ctl(kBrowse));
    m_pBrowse->setToolTip(QStringLiteral("Choose the folder"));
    m_pBrowse->setFixedWidth(m_pBrowse->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    m_pList = new CListCtrlEx(this);
    m_pList->setObjectName(Ctl(kLoadList));
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pOk->setObjectName(Ctl(kOk));
    m_pOk->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(Ctl(kCancel));
    m_pEdit = new QPushButton(QStringLiteral("Edit"), this);
    m_pEdit->setObjectName(Ctl(kLoadEdit));

    auto* folderLabel = new QLabel(QStringLiteral("&Folder:"), this);
    folderLabel->setBuddy(m_pFolder);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folderLabel);
    folderRow->addWidget(m_pFolder, 1);
    folderRow->addWidget(m_pBrowse);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_pOk);
    buttons->addWidget(cancel);
    buttons->addSpacing(12);
    buttons->addWidget(m_pEdit);
    buttons->addStretch(1);
    auto* grid = new QGridLayout(this);
    grid->addLayout(folderRow, 0, 0);
    grid->addWidget(m_pList, 1, 0);
    grid->addLayout(buttons, 0, 1, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);

    connect(m_pOk, &QPushButton::clicked, this, &CLoadDataDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CLoadDataDlg::reject);
    connect(m_pBrowse, &QPushButton::clicked, this, &CLoadDataDlg::OnBrowseFolder);
    connect(m_pEdit, &QPushButton::clicked, this, &CLoadDataDlg::OnEdit);
    // A folder typed in lists its securities, so that what OK returns
    // belongs to the folder it names.
    connect(m_pFolder, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also fires when the field merely loses focus. Without this test, leaving
        // the field unchanged would read the folder again and drop the selection.
        if (m_pFolder->text() == m_strFolder)
            return;
        m_strFolder = m_pFolder->text();
        FillList();
        UpdateButtons();
    });
    connect(m_pList, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            accept();
    });
}

CLoadDataDlg::~CLoadDataDlg()
{
    // Covers a dialog that was set up but destroyed without passing through done. One that was
    // never set up has no columns and no folder loaded, so saving it would overwrite good settings
    // with empty ones.
    if (!m_bSettingsSaved && IsInitDone())
        SaveSettings();
    // A slot's dialog leaves its slot the current one.
    if (m_nSlot >= 0) {
        if (ISessionHost* host = GetSessionHost()) {
            host->SetCurrentSlot(m_nSlot);
            host->RefillSlotCombo();
        }
    }
}

bool CLoadDataDlg::OnInitDialog()
{
    // The order of the steps matters: the columns must exist before LoadSettings sizes them,
    // LoadSettings supplies the folder FillList reads, and fitting needs the rows in place to
    // measure their texts.
    for (int i = 0; i < 10; ++i)
        m_pList->InsertColumn(i, QString::fromLatin1(kColumns[i].heading), QString::fromLatin1(kColumns[i].tip),
                              kColumns[i].right ? 1 : 0, kColumns[i].width, i);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(m_bSingleSelection ? QAbstractItemView::SingleSelection
                                                 : QAbstractItemView::ExtendedSelection);
    m_pList->SetGridLines(true);
    LoadSettings();
    FillList();
    // Columns the user never sized show their heading and texts whole.
    const QFontMetrics header = m_pList->horizontalHeader()->fontMetrics();
    int width = 0;
    for (int i = 0; i < 10; ++i) {
        if (!m_storedWidths.contains(i)) {
            const int initial = m_pList->GetColumnWidth(i);
            m_pList->FitColumnToContents(i);
            const int heading = header.horizontalAdvance(QString::fromLatin1(kColumns[i].heading)) + 24;
            // The widest of three wins: the width set so far, the heading with 24 pixels to spare,
            // and the fitted contents with 8. With 50, 70 and 90 + 8 the column becomes 98 wide.
            m_pList->SetColumnWidth(i, std::max({initial, heading, m_pList->GetColumnWidth(i) + 8}));
        }
        width += m_pList->GetColumnWidth(i);
    }
    m_pList->FitColumnsToContents();
    width = 0;
    for (int i = 0; i < 10; ++i)
        width += m_pList->GetColumnWidth(i);
    // The designed size shows the columns; a stored placement may change it.
    resize(std::min(width + 150, 1000), 380);
    CResizableDialog::OnInitDialog();
    RestoreWindowPlacement(kSection, this);
    ApplyModalDialogOpacity(this);
    // Connected after the first filling, so the direct call below is what gives the buttons their
    // initial state.
    connect(m_pList->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CLoadDataDlg::UpdateButtons);
    UpdateButtons();
    return true;
}

int CLoadDataDlg::DoModal()
{
    // Set-up runs once; showing the same dialog again keeps its columns and does not connect the
    // selection signal a second time.
    if (!IsInitDone())
        OnInitDialog();
    return exec();
}

void CLoadDataDlg::LoadSettings()
{
    const CProfile* profile = AppProfile();
    m_strFolder = profile ? profile->GetProfileString(kSection, QStringLiteral("MasterDir"), QStringLiteral("."))
                          : QStringLiteral(".");
    // setText does not emit editingFinished, so the folder is not listed here; OnInitDialog calls
    // FillList afterwards.
    m_pFolder->setText(m_strFolder);
    for (int i = 0; i < 10; ++i) {
        int width = profile ? profile->GetProfileInt(kSection + QStringLiteral("\\Columns"),
                                                     QStringLiteral("Width%1").arg(i), kColumns[i].width)
                            : kColumns[i].width;
        // Widths from 0 to 500 are accepted. Any other falls back to the column's default and is
        // not marked as stored, so OnInitDialog fits it: 620 for the "Name" column becomes 100 and
        // is then widened as needed.
        if (width < 0 || width > 500)
            width = kColumns[i].width;
        else if (profile && profile->HasEntry(kSection + QStringLiteral("\\Columns"), QStringLiteral("Width%1").arg(i)))
            m_storedWidths.insert(i);
        m_pList->SetColumnWidth(i, width);
    }
}

void CLoadDataDlg::SaveSettings()
{
    // Set before the profile is looked up, so the destructor does not try again even when there is
    // no profile to write to.
    m_bSettingsSaved = true;
    CProfile* profile = AppProfile();
    if (!profile)
        return;
    profile->WriteProfileString(kSection, QStringLiteral("MasterDir"), m_pFolder->text());
    SaveWindowPlacement(kSection, this);
    for (int i = 0; i < 10; ++i)
        profile->WriteProfileInt(kSection + QStringLiteral("\\Columns"), QStringLiteral("Width%1").arg(i),
                                 m_pList->GetColumnWidth(i));
}

void CLoadDataDlg::FillList()
{
    m_pList->DeleteAllItems();
    // The old rows are already gone here, so a folder that cannot be read shows an empty list
    // rather than the previous folder's securities.
    if (!m_database.ReadDirectory(m_strFolder))
        return;
    for (size_t i = 0; i < m_database.m_directory.size(); ++i) {
        const master_record& r = m_database.m_directory[i];
        uint16_t first = 0, second = 0;
        m_database.ReadDataHeader(r, first, second);
        const int row = m_pList->InsertItem(m_pList->GetItemCount(), QString::number(i + 1));
        // The zero-based directory position, one less than the number shown. It keeps pointing at
        // the right record even if the row's place in the list differs from the directory order.
        m_pList->SetItemData(row, int(i));
        // The last text takes one off the header word, which holds rows + 1: a word of 251 shows
        // 250 records. The time base is filled in for intraday securities only.
        const QString texts[] = {
            r.NameText().trimmed(),
            r.SymbolText().trimmed(),
            DateText(r.firstDate),
            DateText(r.lastDate),
            QString(QChar::fromLatin1(r.interval)),
            r.interval == 'I' ? QString::number(r.timeBase) : QString(),
            MsFieldSetText(r.fieldMask),
            QString::number(MsFieldCountOf(r.fieldMask)),
            QString::number(int(second) - 1),
        };
        for (int c = 0; c < 9; ++c)
            m_pList->SetItemText(row, c + 1, texts[c]);
    }
}

QList<int> CLoadDataDlg::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : m_pList->selectionModel()->selectedRows())
        rows << index.row();
    // The selection model gives no promise about order; sorting makes the chosen records follow
    // the list from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

const master_record* CLoadDataDlg::RecordOfRow(int row) const
{
    const int index = m_pList->GetItemData(row).toInt();
    if (index < 0 || size_t(index) >= m_database.m_directory.size())
        return nullptr;
    // Points into the directory that FillList reads anew, so the pointer must not be kept across a
    // refill.
    return &m_database.m_directory[size_t(index)];
}

void CLoadDataDlg::UpdateButtons()
{
    const QList<int> rows = SelectedRows();
    m_pOk->setEnabled(!rows.isEmpty());
    m_pOk->setToolTip(rows.isEmpty() ? QStringLiteral("Select the securities to open in the list") : QString());
    // The editor writes MASTER and EMASTER; XMASTER's securities are read
    // only here.
    const master_record* one = rows.size() == 1 ? RecordOfRow(rows.front()) : nullptr;
    // The same two conditions are tested again in OnEdit; a change to what may be edited belongs
    // in both places.
    m_pEdit->setEnabled(one && one->kind != 'X');
    m_pEdit->setToolTip(!one ? QStringLiteral("Select one security to edit its data")
                        : one->kind == 'X' ? QStringLiteral("Securities listed in XMASTER can be opened, not edited")
                                           : QStringLiteral("Edit the security's data"));
}

void CLoadDataDlg::OnEdit()
{
    const QList<int> rows = SelectedRows();
    const master_record* chosen = rows.size() == 1 ? RecordOfRow(rows.front()) : nullptr;
    if (!chosen || chosen->kind == 'X')
        return;
    // Taken before the refill, which replaces the rows and the directory that `chosen` points
    // into. The loop below looks for this position again, since the row number may have changed.
    const int index = m_pList->GetItemData(rows.front()).toInt();
    {
        CNewMsSecurityDlg editor(m_nSlot, this);
        editor.SetExistingSecurity(m_strFolder, *chosen);
        editor.DoModal();
    }
    // Its rows and dates as saved; the same security stays selected.
    FillList();
    for (int row = 0; row < m_pList->GetItemCount(); ++row) {
        if (m_pList->GetItemData(row).toInt() == index) {
            const QModelIndex at = m_pList->model()->index(row, 0);
            m_pList->setCurrentIndex(at);
            m_pList->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            m_pList->scrollTo(at);
            break;
        }
    }
    UpdateButtons();
}

void CLoadDataDlg::OnBrowseFolder()
{
    // The picker works on a copy, so cancelling it leaves m_strFolder and the list alone.
    QString folder = m_strFolder;
    if (BrowseForFolder(this, QStringLiteral("Select the folder that contains the desired securities:"), folder)) {
        m_strFolder = folder;
        FillList();
    }
    // Runs after a cancel as well, putting back the folder the list belongs to. The field then
    // equals m_strFolder, so its next editingFinished does nothing.
    m_pFolder->setText(m_strFolder);
    UpdateButtons();
}

void CLoadDataDlg::ApplyToItem(const CMsDataSource& source)
{
    if (!m_pDataItem)
        return;
    // Value and defined flag are set before the grid is told, so a handler already finds the new
    // state. The number passed is the address of the item's own source, valid only while the item
    // lives.
    m_pDataItem->SetSource(source);
    m_pDataItem->m_bDefined = true;
    if (CPropertyGrid* grid = m_pDataItem->m_pGrid)
        grid->SendPropertyChanged(m_pDataItem->m_nItemId,
                                  qint64(reinterpret_cast<quintptr>(&m_pDataItem->Source())));
}

void CLoadDataDlg::accept()
{
    m_chosenIndexes.clear();
    m_chosenRecords.clear();
    // Both vectors are cleared and refilled in step, so entry i of one belongs to entry i of the
    // other. Records are copied, which keeps them usable after the directory changes.
    for (int row : SelectedRows()) {
        const int index = m_pList->GetItemData(row).toInt();
        if (index < 0 || size_t(index) >= m_database.m_directory.size())
            continue;
        m_chosenIndexes.push_back(index);
        m_chosenRecords.push_back(m_database.m_directory[size_t(index)]);
    }
    // Nothing usable is selected, so the dialog stays open; a caller that sees Accepted can rely
    // on at least one record.
    if (m_chosenRecords.empty())
        return;
    if (m_pDataItem)
        ApplyToItem(MakeMsDataSource(m_strFolder, m_chosenRecords.front()));
    m_strFolder = m_pFolder->text();
    CResizableDialog::accept();
}

void CLoadDataDlg::done(int result)
{
    // Saved before the base class closes the window, while its placement and column widths are
    // still those the user left.
    SaveSettings();
    CResizableDialog::done(result);
}
