/*
 * Asks where and how a table window is to be saved, and hands the answer to its exporter. Qt's own
 * file dialog is embedded as a child with a panel of options under it; members hold the values,
 * and UpdateData moves them to the widgets or back. RunSaveTableDialog fills the members before
 * DoModal, OnInitDialog shows them, and OnFileOk reads the widgets, the path and the type before
 * the dialog closes. The choices are then laid over a copy of the exporter's settings and applied
 * in one call. FollowTypeExtension, which keeps the default suffix in step with the type, also
 * serves the report dialogs.
 */
#include "tableviews/export/dialogs/ExportFileDialog.h"

#include "controls/CommonDialogs.h"
#include "resources/strings/StringTable.h"
#include "session/RequestSocket.h"
#include "session/SessionHost.h"
#include "session/SlotArray.h"
#include "tableviews/export/TableExport.h"
#include "tableviews/export/dialogs/DialogIds.h"
#include "tableviews/export/dialogs/HtmlOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

using namespace ExportDialogIds;

namespace {

constexpr int kSaveTableText = 2313;
constexpr int kApplyText = 1002;
constexpr int kSaveText = 2016;

QString Ctl(int id)
{
    return QStringLiteral("ctl%1").arg(id);
}

// The extension a name filter such as "Text File (*.txt)" stands for.
QString FilterExtension(const QString& filter)
{
    // Takes the first "*." followed by word characters: "Text File (*.txt)" gives txt. "All Files
    // (*.*)" does not match, as * is no word character, and gives an empty string.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    const QRegularExpressionMatch m = pattern.match(filter);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The type (1..) of the list whose extension the file name carries, any
// case; 0 when the name has no extension or one no type of the list has.
int TypeOfExtension(const QStringList& filters, const QString& path)
{
    const QString extension = QFileInfo(path).suffix();
    if (extension.isEmpty())
        return 0;
    for (qsizetype i = 0; i < filters.size(); ++i)
        if (FilterExtension(filters[i]).compare(extension, Qt::CaseInsensitive) == 0)
            return int(i) + 1;
    return 0;
}

} // namespace

QString CExportFileDialog::Filter()
{
    // The order is part of the meaning: FileTypeIndex counts in it from 1, that number is kept as
    // the exporter's FilterIndex, and UpdateControls compares it with kFileHtml.
    return QStringLiteral(
        "Microsoft Excel Worksheet (*.xlsx)|*.xlsx|Text File (*.txt)|*.txt|HTML File (*.htm)|*.htm|"
        "Microsoft Excel Comma Separated (*.csv)|*.csv||");
}

CExportFileDialog::CExportFileDialog(int slot, const QString& defaultExtension, const QString& fileName,
                                     const QString& initialDir, int filterIndex, QWidget* parent)
    : CSlotDialog(slot, LoadResString(kSaveTableText), parent)
{
    // The file dialog as a part of this one: the program's own widgets, so
    // that the option panel sits below them.
    m_pFile = new QFileDialog(this);
    // A dialog makes itself a window of its own; this one is a part.
    m_pFile->setWindowFlags(Qt::Widget);
    m_pFile->setObjectName(QStringLiteral("fileDialog"));
    // A native dialog could neither sit in this layout nor be searched by the findChild calls
    // below. Those with a name go by the object names Qt gives its own widgets, hence the results
    // are tested for null.
    m_pFile->setOption(QFileDialog::DontUseNativeDialog);
    m_pFile->setOption(QFileDialog::DontConfirmOverwrite);
    m_pFile->setOption(QFileDialog::DontResolveSymlinks);
    m_pFile->setAcceptMode(QFileDialog::AcceptSave);
    m_pFile->setFileMode(QFileDialog::AnyFile);
    m_pFile->setSizeGripEnabled(false);
    const QStringList filters = QtNameFilters(Filter());
    m_pFile->setNameFilters(filters);
    // A stored type outside the list, such as 0 or 5 of 4, becomes the first, which keeps the
    // index below within range.
    const int index = filterIndex >= 1 && filterIndex <= filters.size() ? filterIndex : 1;
    m_pFile->selectNameFilter(filters[index - 1]);
    m_pFile->setDirectory(SaveDialogFolder(initialDir));
    if (!fileName.isEmpty())
        m_pFile->selectFile(fileName);
    if (auto* box = m_pFile->findChild<QDialogButtonBox*>()) {
        if (QPushButton* ok = box->button(QDialogButtonBox::Save) ? box->button(QDialogButtonBox::Save)
                                                                   : box->button(QDialogButtonBox::Open))
            ok->setObjectName(Ctl(kOk));
        if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel))
            cancel->setObjectName(Ctl(kCancel));
    }
    // The places pane and the file list show their texts whole.
    if (auto* split = m_pFile->findChild<QSplitter*>(QStringLiteral("splitter")))
        split->setSizes({140, 620});
    if (auto* files = m_pFile->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        files->header()->setStretchLastSection(true);
        files->header()->resizeSection(0, 240);
    }
    // Ends in OnFileOk and not in accept, so that the values are read before the dialog closes.
    connect(m_pFile, &QFileDialog::accepted, this, &CExportFileDialog::OnFileOk);
    connect(m_pFile, &QFileDialog::rejected, this, &CExportFileDialog::reject);
    FollowTypeExtension(m_pFile, defaultExtension);
    // The panel follows the type list, also when it changes without the user.
    if (auto* types = m_pFile->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        connect(types, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });

    auto check = [this](int id, const QString& text) {
        auto* box = new QCheckBox(text, this);
        box->setObjectName(Ctl(id));
        return box;
    };
    m_pSaveSelection = check(kSaveSelectionBox, QStringLiteral("Save Selection"));
    m_pSaveChecked = check(kSaveCheckedBox, QStringLiteral("Save Checked"));
    m_pSaveMarked = check(kSaveMarkedBox, QStringLiteral("Save Marked"));
    m_pAutoExport = check(kAutoExport, QStringLiteral("Auto Export every: "));
    m_pFieldCaption = check(kFieldCaption, QStringLiteral("Full Field Caption"));
    // Shown as stored; not changed here.
    m_pSaveChecked->setEnabled(false);
    m_pSaveMarked->setEnabled(false);
    m_pOptions = new QPushButton(QStringLiteral("Options.."), this);
    m_pOptions->setObjectName(Ctl(kHtmlOptions));
    // Push buttons in a dialog are auto-default; with that left on, Enter could press Options
    // instead of the save button.
    m_pOptions->setAutoDefault(false);
    m_pPeriod = new QLineEdit(this);
    m_pPeriod->setObjectName(Ctl(kAutoExportPeriod));
    m_pPeriod->setMaximumWidth(56);
    m_pPeriod->setAlignment(Qt::AlignRight);
    m_pPeriodSpin = new CUpDown(m_pPeriod, kAutoExportSpin, this);

    auto* panel = new QGridLayout;
    panel->setContentsMargins(8, 0, 8, 4);
    panel->addWidget(m_pSaveSelection, 0, 0);
    panel->addWidget(m_pSaveChecked, 0, 1);
    panel->addWidget(m_pSaveMarked, 0, 2);
    panel->addWidget(m_pOptions, 0, 4, Qt::AlignRight);
    auto* period = new QHBoxLayout;
    period->setSpacing(1);
    period->addWidget(m_pAutoExport);
    period->addWidget(m_pPeriod);
    period->addWidget(m_pPeriodSpin);
    period->addSpacing(4);
    period->addWidget(new QLabel(QStringLiteral("s"), this));
    period->addStretch(1);
    panel->addLayout(period, 1, 0, 1, 2);
    panel->addWidget(m_pFieldCaption, 1, 2, 1, 2);
    panel->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pFile, 1);
    layout->addLayout(panel);
    // A dialog is hidden until shown, also inside another one.
    m_pFile->setVisible(true);

    // clicked comes from the user, while toggled would come from setChecked too. UpdateData(false)
    // sets the boxes one by one, and a toggled handler would then read boxes not yet set back over
    // their members.
    connect(m_pSaveSelection, &QCheckBox::clicked, this, [this] { UpdateData(true); });
    connect(m_pAutoExport, &QCheckBox::clicked, this, [this] {
        UpdateData(true);
        UpdateControls();
    });
    connect(m_pOptions, &QPushButton::clicked, this, &CExportFileDialog::OnHtmlOptions);
}

bool CExportFileDialog::OnInitDialog()
{
    const bool registered = CSlotDialog::OnInitDialog();
    // Taken before the user can touch the box. It names the accept button for as long as the
    // dialog is open, and RunSaveTableDialog passes it to ApplySaveTable beside the new state.
    m_bAutoExportWasOn = m_bAutoExport != 0;
    m_strPeriod = QString::number(m_nPeriod);
    UpdateData(false);
    UpdateControls();
    return registered;
}

void CExportFileDialog::UpdateData(bool save)
{
    // One table for both directions, so a box is read back into the member it was shown from. A
    // new switch needs an entry here to be shown and saved.
    const std::pair<QCheckBox*, int*> switches[] = {{m_pSaveSelection, &m_bSaveSelection},
                                                    {m_pSaveChecked, &m_bSaveChecked},
                                                    {m_pSaveMarked, &m_bSaveMarked},
                                                    {m_pAutoExport, &m_bAutoExport},
                                                    {m_pFieldCaption, &m_bFieldCaption}};
    if (save) {
        for (const auto& [box, value] : switches)
            *value = box->isChecked() ? 1 : 0;
        m_strPeriod = m_pPeriod->text();
        return;
    }
    for (const auto& [box, value] : switches)
        box->setChecked(*value != 0);
    m_pPeriod->setText(m_strPeriod);
}

void CExportFileDialog::UpdateControls()
{
    m_pOptions->setEnabled(FileTypeIndex() == kFileHtml);
    // Goes by the state at opening, not by the box: switching Auto Export on or off leaves the
    // button's text alone, while the period field below follows the box at once.
    m_pFile->setLabelText(QFileDialog::Accept, LoadResString(m_bAutoExportWasOn ? kApplyText : kSaveText));
    const bool periodic = m_pAutoExport->isChecked();
    m_pPeriod->setEnabled(periodic);
    m_pPeriodSpin->setEnabled(periodic);
}

int CExportFileDialog::FileTypeIndex() const
{
    return int(m_pFile->nameFilters().indexOf(m_pFile->selectedNameFilter())) + 1;
}

QString CExportFileDialog::FileName() const
{
    return QFileInfo(m_strPathName).fileName();
}

QString CExportFileDialog::FileExt() const
{
    return ExtensionOf(m_strPathName);
}

void CExportFileDialog::OnHtmlOptions()
{
    if (FileTypeIndex() != kFileHtml)
        return;
    CHtmlOptions options(Slot(), this);
    options.m_options = m_html;
    // The panel has the same switch, and the user may have changed it since m_html was set, so the
    // box wins. After OK the value goes back to the box and its member; Cancel leaves m_html, box
    // and member as they were.
    options.m_options.FieldCaption = m_pFieldCaption->isChecked() ? 1 : 0;
    if (options.DoModal() != QDialog::Accepted)
        return;
    m_html = options.m_options;
    m_pFieldCaption->setChecked(m_html.FieldCaption != 0);
    m_bFieldCaption = m_html.FieldCaption;
}

void CExportFileDialog::OnFileOk()
{
    UpdateData(true);
    m_nPeriod = EditNumber(m_pPeriod);
    m_strPathName = m_pFile->selectedFiles().value(0);
    // A name typed with the extension of a type of the list is written as
    // that type, whatever type the list shows.
    const QStringList filters = m_pFile->nameFilters();
    // With "day.csv" typed while the list shows Text File, the type becomes 4. RunSaveTableDialog
    // asks FileTypeIndex after the dialog has closed and so gets the type that matches the name.
    if (const int typed = TypeOfExtension(filters, m_strPathName); typed > 0)
        m_pFile->selectNameFilter(filters[typed - 1]);
    accept();
}

void FollowTypeExtension(QFileDialog* dialog, const QString& fallback)
{
    // Both are captured by value, as the handler runs after this function has returned. A type
    // that names no extension takes the fallback.
    auto follow = [dialog, fallback] {
        const QString extension = FilterExtension(dialog->selectedNameFilter());
        dialog->setDefaultSuffix(extension.isEmpty() ? fallback : extension);
    };
    // Run once by hand for the type already selected, as the signal reports changes alone.
    follow();
    // The dialog is the context object, so the connection ends with it and the captured pointer is
    // not used after that.
    if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        QObject::connect(types, &QComboBox::currentIndexChanged, dialog, follow);
}

// --- Save Table -------------------------------------------------------------------------------

bool RunSaveTableDialog(CTableExport& exporter, int slot, QWidget* parent)
{
    exporter.LoadExportSettings();
    CExportFileDialog dialog(slot, exporter.FileExt, exporter.FileName, exporter.InitialDir, exporter.FilterIndex,
                             parent);
    dialog.m_html = exporter.Html;
    dialog.m_bAutoExport = exporter.AutoExport;
    dialog.m_nPeriod = exporter.AutoExportPeriod;
    dialog.m_bSaveSelection = exporter.SaveSelection;
    dialog.m_bSaveChecked = exporter.SaveChecked;
    dialog.m_bSaveMarked = exporter.SaveMarked;
    dialog.m_bFieldCaption = exporter.Html.FieldCaption;

    // Choices made for a gateway session that has since been replaced are
    // not taken.
    const CRequestSocket* socket = GetSlot(slot);
    const int session = socket ? socket->m_nSessionID : 0;
    if (dialog.DoModal() != QDialog::Accepted)
        return false;
    // Looked up again and not reused, as the slot can be freed or replaced during the modal loop.
    // A missing slot counts as session 0, so one that had a session and went away is refused as
    // well.
    socket = GetSlot(slot);
    if ((socket ? socket->m_nSessionID : 0) != session)
        return false;
    QCoreApplication::processEvents();

    // Starts as a copy, so settings the dialog does not offer keep their values.
    ExportSettings chosen = exporter;
    chosen.Html = dialog.m_html;
    // Set after Html, since the panel's box can have changed after HTML Options was closed.
    chosen.Html.FieldCaption = dialog.m_bFieldCaption;
    chosen.AutoExport = dialog.m_bAutoExport;
    chosen.AutoExportPeriod = dialog.m_nPeriod;
    chosen.FilterIndex = dialog.FileTypeIndex();
    chosen.SaveSelection = dialog.m_bSaveSelection;
    chosen.SaveChecked = dialog.m_bSaveChecked;
    chosen.SaveMarked = dialog.m_bSaveMarked;
    chosen.FileExt = dialog.FileExt();
    chosen.PathName = dialog.PathName();
    chosen.FileName = dialog.FileName();
    exporter.ApplySaveTable(chosen, dialog.m_bAutoExportWasOn);
    if (ISessionHost* host = GetSessionHost())
        host->UpdateTableStats(0);
    return true;
}
