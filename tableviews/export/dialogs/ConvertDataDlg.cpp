/*
 * Lets the trader choose how all trades are turned into bars, and runs the two commands that ask
 * for a file and have CTableExport write it. The dialog takes the slot's options in its
 * constructor, shows them in OnInitDialog and stores them in the slot and the profile when
 * accepted. RunConvertDataDialog sets the ticker between constructor and DoModal, then goes on to
 * ChooseReportFile and the writer; RunTradeReportDialog starts at the file. A step that is
 * cancelled or fails returns false, and the status line is written last.
 */
#include "tableviews/export/dialogs/ConvertDataDlg.h"

#include "controls/FileDialogEx.h"
#include "core/ScaledDecimal.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "session/SessionHost.h"
#include "session/SlotArray.h"
#include "tables/rows/Security.h"
#include "tableviews/export/ExportSettings.h"
#include "tableviews/export/TableExport.h"
#include "tableviews/export/dialogs/DialogIds.h"
#include "tableviews/export/dialogs/ExportFileDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace ExportDialogIds;

namespace {

QString Ctl(int id)
{
    return QStringLiteral("ctl%1").arg(id);
}

} // namespace

CConvertDataDlg::CConvertDataDlg(int slot, QWidget* parent) : CSlotDialog(slot, QStringLiteral("Convert Data"), parent)
{
    SetBecomesCurrentSlot(true);
    // Without a slot the dialog falls back to 1 minute and volume type 1, units.
    if (const CRequestSocket* socket = GetSlot(slot)) {
        m_strMinutesPerBar = QString::number(socket->m_nMinutesPerBar);
        m_nVolumeType = socket->m_nConvVolumeType;
        m_bConvertSelection = socket->m_nConvertSelection;
    } else {
        m_strMinutesPerBar = QStringLiteral("1");
        m_nVolumeType = 1;
    }

    m_pTicker = new QLineEdit(this);
    m_pTicker->setObjectName(Ctl(kTicker));
    m_pMinutes = new QLineEdit(this);
    m_pMinutes->setObjectName(Ctl(kMinutesPerBar));
    m_pMinutes->setMaximumWidth(56);
    m_pMinutes->setAlignment(Qt::AlignRight);
    m_pSpin = new CUpDown(m_pMinutes, kMinutesSpin, this);
    m_pConvertSelection = new QCheckBox(QStringLiteral("Convert selection only"), this);
    m_pConvertSelection->setObjectName(Ctl(kConvertSelection));

    auto* volume = new QGroupBox(QStringLiteral("Volume"), this);
    auto* volumeRow = new QHBoxLayout(volume);
    const char* names[] = {"Lots", "Units", "Rubles"};
    const int ids[] = {kVolumeLots, kVolumeUnits, kVolumeMoney};
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        m_pVolume[i] = new QRadioButton(QString::fromLatin1(names[i]), volume);
        m_pVolume[i]->setObjectName(Ctl(ids[i]));
        // The position in names is the button's id and the value of m_nVolumeType, which is stored
        // in the profile: a new order here would give stored numbers another meaning.
        group->addButton(m_pVolume[i], i);
        volumeRow->addWidget(m_pVolume[i]);
    }
    volumeRow->addStretch(1);

    auto* minutes = new QHBoxLayout;
    minutes->setSpacing(1);
    minutes->addWidget(m_pMinutes);
    minutes->addWidget(m_pSpin);
    minutes->addSpacing(4);
    minutes->addWidget(new QLabel(QStringLiteral("min"), this));
    minutes->addStretch(1);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Ticker:"), m_pTicker);
    form->addRow(QStringLiteral("Time frame:"), minutes);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pOk = buttons->button(QDialogButtonBox::Ok);
    m_pOk->setObjectName(Ctl(kOk));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(Ctl(kCancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &CConvertDataDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CConvertDataDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(volume);
    layout->addWidget(m_pConvertSelection);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Connected once m_pOk is set, as UpdateOkButton uses it without a test.
    connect(m_pTicker, &QLineEdit::textChanged, this, &CConvertDataDlg::UpdateOkButton);
}

bool CConvertDataDlg::OnInitDialog()
{
    const bool registered = CSlotDialog::OnInitDialog();
    // The fields are filled here and not in the constructor, because the caller sets m_strTicker
    // after it. UpdateOkButton is called outright: putting an empty ticker into an empty field
    // changes nothing, so textChanged would not fire and OK would stay on.
    UpdateData(false);
    UpdateOkButton();
    return registered;
}

void CConvertDataDlg::UpdateData(bool save)
{
    if (save) {
        m_strTicker = m_pTicker->text();
        m_strMinutesPerBar = m_pMinutes->text();
        m_bConvertSelection = m_pConvertSelection->isChecked() ? 1 : 0;
        for (int i = 0; i < 3; ++i)
            if (m_pVolume[i]->isChecked())
                m_nVolumeType = i;
        return;
    }
    m_pTicker->setText(m_strTicker);
    m_pMinutes->setText(m_strMinutesPerBar);
    m_pConvertSelection->setChecked(m_bConvertSelection != 0);
    // A stored type outside 0 to 2 checks no button; if none is picked, the loop above finds none
    // on OK and keeps the number as it was.
    for (int i = 0; i < 3; ++i)
        m_pVolume[i]->setChecked(m_nVolumeType == i);
}

void CConvertDataDlg::UpdateOkButton()
{
    m_pOk->setEnabled(!m_pTicker->text().trimmed().isEmpty());
}

void CConvertDataDlg::accept()
{
    // Repeats the button's test, so a blank ticker is refused however accept is reached.
    if (m_pTicker->text().trimmed().isEmpty())
        return;
    UpdateData(true);
    const int minutes = EditNumber(m_pMinutes);
    // The slot is looked up anew, since it may have gone while the dialog was open. The profile is
    // written either way, for slot 3 under "Metastock\03".
    if (CRequestSocket* socket = GetSlot(Slot())) {
        socket->m_nMinutesPerBar = minutes;
        socket->m_nConvVolumeType = m_nVolumeType;
        socket->m_nConvertSelection = m_bConvertSelection;
    }
    if (CProfile* profile = AppProfile()) {
        const QString section = QStringLiteral("Metastock\\") + FormatUInt02(uint32_t(Slot()));
        profile->WriteProfileInt(section, QStringLiteral("MinutesPerBar"), minutes);
        profile->WriteProfileInt(section, QStringLiteral("ConvVolumeType"), m_nVolumeType);
        profile->WriteProfileInt(section, QStringLiteral("ConvertSelection"), m_bConvertSelection);
    }
    CSlotDialog::accept();
}

// --- The report commands ------------------------------------------------------------------------

namespace {

// The file just written, named in the main window's status line: the
// dialogs have gone by then, and nothing else would tell the trader.
void ConfirmReportWritten(const QString& path)
{
    if (ISessionHost* host = GetSessionHost())
        host->SetStatusPaneText(kPaneMessage, QStringLiteral("Saved %1").arg(QDir::toNativeSeparators(path)));
}

// A save dialog of the slot with the stored choice of a report; the chosen
// path and the file type last selected, or false.
bool ChooseReportFile(int slot, const QString& section, const QString& name, const QString& filter, QWidget* parent,
                      QString& path, int& filterIndex)
{
    const ReportFileChoice choice = LoadReportFileChoice(section);
    CFileDialogEx dialog(slot, false, choice.FileExt, name, filter, parent);
    const QStringList filters = dialog.nameFilters();
    // Stored types count from 1; 0, or a number past the list, leaves the dialog on the type it
    // starts with.
    if (choice.FilterIndex >= 1 && choice.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[choice.FilterIndex - 1]);
    dialog.setDirectory(SaveDialogFolder(choice.InitialDir));
    dialog.selectFile(name);
    // Comes after the type is selected, because it sets the default suffix for the current type at
    // once.
    FollowTypeExtension(&dialog, choice.FileExt);
    if (dialog.DoModal() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().first();
    // Back to counting from 1: the first type gives 1, and a filter not found in the list gives -1
    // + 1 = 0.
    filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}

} // namespace

bool RunConvertDataDialog(CTableExport& exporter, int slot, QWidget* parent)
{
    const CLSecurity* security =
        exporter.TableName() == QLatin1String("ALL_TRADES") ? exporter.FindFilterSecurity() : nullptr;
    if (!security)
        return false;
    QString ticker;
    {
        CConvertDataDlg dialog(slot, parent);
        dialog.m_strTicker = security->PersonalSymbol;
        if (dialog.DoModal() != QDialog::Accepted)
            return false;
        // Copied out because the dialog ends with this block, before the file dialog opens.
        // security is not used after the modal loop, during which the replica may have changed its
        // rows.
        ticker = dialog.m_strTicker;
    }
    QString path;
    int filterIndex = 1;
    if (!ChooseReportFile(slot, QStringLiteral("Metastock\\ALL_TRADES"), ticker.toLower(),
                          QStringLiteral("Microsoft Excel Worksheet (*.xlsx)|*.xlsx||"), parent, path, filterIndex))
        return false;
    if (!exporter.SaveMetaExportTo(ticker, path, filterIndex))
        return false;
    ConfirmReportWritten(path);
    return true;
}

bool RunTradeReportDialog(CTableExport& exporter, int slot, bool filtered, QWidget* parent)
{
    // The tests of SaveTradeReportTo, made here too so that no file dialog opens for a report that
    // would be refused. They are needed again there, as the busy state can change while the dialog
    // is up.
    if (exporter.TableName() != QLatin1String("TRADES") || exporter.IsExportBusy())
        return false;
    QString path;
    int filterIndex = 1;
    // The order fixes the meaning of the stored type: 1 workbook, 2 text, 3 all files. The writer
    // is picked by the path, not by this number.
    if (!ChooseReportFile(slot, QStringLiteral("Reports\\TRADES"), QStringLiteral("trades"),
                          QStringLiteral("Microsoft Excel Worksheet (*.xlsx)|*.xlsx|"
                                         "Microsoft Excel Comma Separated (*.csv)|*.csv|All Files (*.*)|*.*||"),
                          parent, path, filterIndex))
        return false;
    if (!exporter.SaveTradeReportTo(path, filterIndex, filtered))
        return false;
    ConfirmReportWritten(path);
    return true;
}
