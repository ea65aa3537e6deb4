/*
 * Lets the user enter a new MetaStock security, or edit one already in a folder, and writes its
 * directory record and its rows through m_database. The grid is virtual: it holds no text of its
 * own and asks OnGridNotify for each cell, which reads m_database.m_rows, while edits come back
 * the same way and end in StoreCellText. A change in the boxes goes through UpdateControls, which
 * copies the widgets into members, rebuilds the record layout and sizes the grid to the rows.
 * DoModal needs SetExistingSecurity called before it when a security is to be edited, since the
 * set-up reads the record once. Save enters the security in the directory first, then writes the
 * rows, and may attach it to a listed security for export.
 */
#include "metastock/dialogs/NewMsSecurityDlg.h"

#include "app/AppMessageBox.h"
#include "app/AppSettings.h"
#include "app/ChartCommands.h"
#include "app/MainFrame.h"
#include "app/OptionsPageControls.h"
#include "app/OptionsPages.h"
#include "app/ShellMessages.h"
#include "app/VormlinkApp.h"
#include "controls/ColorRef.h"
#include "controls/ControlSettings.h"
#include "controls/GridCtrl.h"
#include "controls/WindowPlacement.h"
#include "controls/WindowUtils.h"
#include "metastock/dialogs/MsDialogIds.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "session/SessionHost.h"
#include "session/SlotArray.h"
#include "resources/strings/StringTable.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Security.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

using namespace MsDialogIds;

namespace {

const QString kSection = QStringLiteral("Dialogs\\NewMsSecurity");
// The folder last used is kept under this section, apart from the dialog's other settings.
const QString kLoadSection = QStringLiteral("Dialogs\\LoadMsData");
constexpr int kDefaultColumnWidth = 80;
constexpr int kRowNumberWidth = 48;   // the row numbers of column 0
// One column more than the fields, for the row numbers.
constexpr int kGridColumns = MsFieldCount + 1;

// Indexed by field number, so the order here must stay that of the MsDate to MsOpenInterest field
// numbers.
const char* const kFieldCaptions[MsFieldCount] = {"Date", "Time", "Open", "High", "Low", "Close", "Volume",
                                                  "Open-Int"};

// Guards g_menuPicker alone, and is held just long enough to copy or swap it.
std::mutex g_menuLock;
MsRowMenuPicker g_menuPicker;

// "New Security" of the main window: a new security of the slot, entered
// into the folder the dialog names.
const bool g_hookRegistered = [] {
    // Runs during static initialization; the constant exists so that the lambda is called once.
    // The folder is handed back only after OK, and stays untouched on Cancel.
    SetNewMetaStockSecurityHook([](QWidget* owner, int slot, QString& folder) {
        CNewMsSecurityDlg dialog(slot, owner);
        if (dialog.DoModal() != QDialog::Accepted)
            return false;
        folder = dialog.m_strFolder;
        return true;
    });
    return true;
}();

QString Ctl(int id)
{
    return QStringLiteral("ctl%1").arg(id);
}

int PickRowCommand(QWidget* owner, const QPoint& at)
{
    MsRowMenuPicker picker;
    {
        // The picker is copied under the lock and called after it is released. A picker that
        // itself calls SetMsRowMenuPicker would otherwise lock the same non-recursive mutex twice.
        std::lock_guard guard(g_menuLock);
        picker = g_menuPicker;
    }
    if (picker)
        return picker(owner, at);
    QMenu menu(owner);
    menu.addAction(QStringLiteral("&Insert Row"))->setData(kInsertRow);
    menu.addAction(QStringLiteral("&Delete Row"))->setData(kDeleteRow);
    menu.addSeparator();
    menu.addAction(QStringLiteral("&Clear Selection"))->setData(kClearSelection);
    const QAction* chosen = menu.exec(at);
    // Closing the menu without a choice gives 0, which matches none of the commands.
    return chosen ? chosen->data().toInt() : 0;
}

// Two-digit years as the cells show them: 00 to 29 in this century.
QDate CenturyOf(QDate date, bool twoDigits)
{
    // Qt reads a two-digit year as 19yy. "25" arrives as 1925 and becomes 2025, while "87" arrives
    // as 1987 and stays. A year typed with four digits is left alone, even one before 1930.
    if (date.isValid() && twoDigits && date.year() < 1930)
        date = date.addYears(100);
    return date;
}

// The number a text starts with (0 for none): "12.5 lots" is 12.5. The
// locale's decimal comma counts as well as the point.
double LeadingValue(const QString& text)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    // The whole text is tried first in the user's locale and then with the decimal point; only a
    // text with something else behind the number falls through to the pattern.
    double value = QLocale().toDouble(trimmed, &ok);
    if (ok)
        return value;
    value = QLocale::c().toDouble(trimmed, &ok);
    if (ok)
        return value;
    // Takes the longest number at the start and needs at least one digit, so "-" alone gives 0.
    // "1,5 lots" matches "1,5", which becomes "1.5" for the conversion below.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+[.,]?\\d*|[.,]\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch m = number.match(trimmed);
    if (!m.hasMatch())
        return 0;
    return QLocale::c().toDouble(m.captured(0).replace(u',', u'.'), &ok);
}

// The user's time of day with seconds and without a time zone.
QString TimeFormat()
{
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // A "t" in the format stands for the time zone, which a time edit has no value for: "HH:mm:ss
    // t" becomes "HH:mm:ss" once trimmed. A locale whose long format lacks seconds gets the fixed
    // format.
    format.remove(QLatin1Char('t'));
    format = format.trimmed();
    return format.contains(QLatin1Char('s')) ? format : QStringLiteral("HH:mm:ss");
}

// A date and time of the dialog's pickers as the file's calendar values.
QDateTime Calendar(const QDate& date, const QTime& time)
{
    // UTC has no daylight-saving changes, so a time such as 02:30 is valid on each date and is not
    // shifted on the way to the file.
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

// Returns the picker that was set before, so that a caller can put it back. An empty picker brings
// back the built-in menu.
MsRowMenuPicker SetMsRowMenuPicker(MsRowMenuPicker picker)
{
    std::lock_guard guard(g_menuLock);
    MsRowMenuPicker old = std::move(g_menuPicker);
    g_menuPicker = std::move(picker);
    return old;
}

// Tries the user's own formats before the fixed ones, so a text that both could read follows the
// locale. The format string is needed as well as the date, because only it tells whether the year
// had two digits. Returns an invalid date when nothing fits.
QDate ParseMsCellDate(const QString& text)
{
    const QString t = text.trimmed();
    const QLocale locale;
    for (const QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QString format = locale.dateFormat(type);
        const QDate date = locale.toDate(t, format);
        if (date.isValid())
            return CenturyOf(date, !format.contains(QLatin1String("yyyy")));
    }
    // The first of these reads what GetCellText shows, so an unchanged cell can be read back:
    // "05.03.24" is read as 1924 and moved to 5 March 2024.
    for (const char* format : {"dd.MM.yy", "d.M.yy", "dd.MM.yyyy", "d.M.yyyy", "yyyy-MM-dd"}) {
        const QDate date = QDate::fromString(t, QLatin1String(format));
        if (date.isValid())
            return CenturyOf(date, !QByteArray(format).contains("yyyy"));
    }
    return QDate();
}

// The long format goes first because it can carry seconds. A text without them gets zero seconds,
// so "9:05" is 09:05:00; a text that fits no format gives an invalid time.
QTime ParseMsCellTime(const QString& text)
{
    const QString t = text.trimmed();
    const QLocale locale;
    for (const QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat}) {
        const QTime time = locale.toTime(t, type);
        if (time.isValid())
            return time;
    }
    for (const char* format : {"H:mm:ss", "HH:mm:ss", "H:mm", "HH:mm"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid())
            return time;
    }
    return QTime();
}

// --- Set-up --------------------------------------------------------------------------------------

CNewMsSecurityDlg::CNewMsSecurityDlg(int slot, QWidget* parent) : CResizableDialog(parent), m_nSlot(slot)
{
    setObjectName(QStringLiteral("NewMsSecurity"));
    setWindowTitle(QStringLiteral("New MetaStock Security"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const QDateTime now = QDateTime::currentDateTime();
    // UpdateData replaces just the date of the first and just the time of the other two, so each
    // needs a valid other half from the start.
    m_firstDate = m_startTime = m_endTime = now;

    auto make = [this](auto* widget, int id) {
        widget->setObjectName(Ctl(id));
        return widget;
    };
    m_pName = make(new QLineEdit(this), kName);
    m_pName->setMaxLength(45);
    m_pSymbol = make(new QLineEdit(this), kSymbol);
    m_pSymbol->setMaxLength(14);
    m_pFolder = make(new QLineEdit(this), kFolder);
    m_pBrowse = make(new QPushButton(QStringLiteral("..."), this), kBrowse);
    m_pBrowse->setToolTip(QStringLiteral("Choose the folder"));
    m_pBrowse->setFixedWidth(m_pBrowse->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    m_pPeriodicity = make(new QComboBox(this), kPeriodicity);
    // The order is fixed by other code: index 0 is tested as intraday, the index is stored in the
    // settings, and OnInitDialog maps the record's period letters to the same positions.
    m_pPeriodicity->addItems({QStringLiteral("Intraday"), QStringLiteral("Daily"), QStringLiteral("Weekly"),
                              QStringLiteral("Monthly"), QStringLiteral("Quarterly"), QStringLiteral("Yearly")});
    m_pIntervalLabel = make(new QLabel(QStringLiteral("&Interval:"), this), kIntervalLabel);
    m_pInterval = make(new QLineEdit(this), kInterval);
    m_pInterval->setAlignment(Qt::AlignRight);
    m_pInterval->setFixedWidth(56);
    m_pIntervalLabel->setBuddy(m_pInterval);
    m_pSpin = MakeSpin(this, kIntervalSpin);
    m_pIntervalUnit = new QLabel(QStringLiteral("min"), this);
    m_pFirstDate = make(new QDateEdit(this), kFirstDate);
    m_pFirstDate->setCalendarPopup(true);
    m_pFirstDate->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    m_pStartLabel = make(new QLabel(QStringLiteral("S&tart time:"), this), kStartTimeLabel);
    m_pStartTime = make(new QTimeEdit(this), kStartTime);
    m_pStartTime->setDisplayFormat(TimeFormat());
    m_pStartLabel->setBuddy(m_pStartTime);
    m_pEndLabel = make(new QLabel(QStringLiteral("E&nd time:"), this), kEndTimeLabel);
    m_pEndTime = make(new QTimeEdit(this), kEndTime);
    m_pEndTime->setDisplayFormat(m_pStartTime->displayFormat());
    m_pEndLabel->setBuddy(m_pEndTime);
    m_pOpeningPrices = make(new QCheckBox(QStringLiteral("Op&ening Prices"), this), kOpeningPrices);
    m_pOpenInterest = make(new QCheckBox(QStringLiteral("Open Inte&rest"), this), kOpenInterest);
    m_pSource = make(new QComboBox(this), kSource);
    // Index 1 is the one that shows the board and security boxes and makes Save attach the
    // security for export.
    m_pSource->addItems({QStringLiteral("None"), QStringLiteral("Internal")});
    m_pBoardLabel = new QLabel(QStringLiteral("&Board:"), this);
    m_pBoard = make(new QComboBox(this), kBoard);
    m_pBoard->setMinimumContentsLength(8);
    m_pBoardLabel->setBuddy(m_pBoard);
    m_pSecurityLabel = new QLabel(QStringLiteral("Se&curity:"), this);
    m_pSecurity = make(new QComboBox(this), kSecurity);
    m_pSecurity->setMinimumContentsLength(18);
    m_pSecurityLabel->setBuddy(m_pSecurity);

    // This size is only a start; UpdateControls sets the real one as soon as a layout can be
    // built.
    m_pGrid = new CGridCtrl(2, 8, 1, 1, this);
    m_pGrid->SetDlgCtrlID(kGrid);
    m_pGrid->SetOwner(this);
    // Lets eventFilter take Insert and Delete as row commands before the grid sees them.
    m_pGrid->installEventFilter(this);

    m_pCreate = make(new QPushButton(QStringLiteral("Create"), this), kCreate);
    m_pOk = make(new QPushButton(QStringLiteral("OK"), this), kOk);
    m_pOk->setDefault(true);
    auto* cancel = make(new QPushButton(QStringLiteral("Cancel"), this), kCancel);

    // What the security is.
    auto* security = new QGroupBox(QStringLiteral("Security"), this);
    auto* form = new QGridLayout(security);
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), security);
    nameLabel->setBuddy(m_pName);
    auto* symbolLabel = new QLabel(QStringLiteral("&Symbol:"), security);
    symbolLabel->setBuddy(m_pSymbol);
    auto* folderLabel = new QLabel(QStringLiteral("&Folder:"), security);
    folderLabel->setBuddy(m_pFolder);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_pFolder, 1);
    folderRow->addWidget(m_pBrowse);
    form->addWidget(nameLabel, 0, 0);
    form->addWidget(m_pName, 0, 1, 1, 3);
    form->addWidget(symbolLabel, 1, 0);
    form->addWidget(m_pSymbol, 1, 1);
    form->addWidget(folderLabel, 2, 0);
    form->addLayout(folderRow, 2, 1, 1, 3);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 2);

    // How its rows are made.
    auto* rows = new QGroupBox(QStringLiteral("Data"), this);
    auto* rowsForm = new QGridLayout(rows);
    auto* periodLabel = new QLabel(QStringLiteral("&Periodicity:"), rows);
    periodLabel->setBuddy(m_pPeriodicity);
    auto* intervalRow = new QHBoxLayout;
    intervalRow->setSpacing(1);
    intervalRow->addWidget(m_pInterval);
    intervalRow->addWidget(m_pSpin);
    intervalRow->addSpacing(4);
    intervalRow->addWidget(m_pIntervalUnit);
    intervalRow->addStretch(1);
    auto* firstLabel = new QLabel(QStringLiteral("First &date:"), rows);
    firstLabel->setBuddy(m_pFirstDate);
    rowsForm->addWidget(periodLabel, 0, 0);
    rowsForm->addWidget(m_pPeriodicity, 0, 1);
    rowsForm->addWidget(m_pIntervalLabel, 0, 2);
    rowsForm->addLayout(intervalRow, 0, 3);
    rowsForm->addWidget(firstLabel, 1, 0);
    rowsForm->addWidget(m_pFirstDate, 1, 1);
    rowsForm->addWidget(m_pStartLabel, 1, 2);
    rowsForm->addWidget(m_pStartTime, 1, 3);
    rowsForm->addWidget(m_pEndLabel, 1, 4);
    rowsForm->addWidget(m_pEndTime, 1, 5);
    rowsForm->addWidget(m_pOpeningPrices, 2, 1);
    rowsForm->addWidget(m_pOpenInterest, 2, 2, 1, 2);
    rowsForm->setColumnStretch(6, 1);

    // Where its rows come from.
    auto* source = new QGroupBox(QStringLiteral("Export"), this);
    auto* sourceRow = new QHBoxLayout(source);
    auto* sourceLabel = new QLabel(QStringLiteral("S&ource:"), source);
    sourceLabel->setBuddy(m_pSource);
    sourceRow->addWidget(sourceLabel);
    sourceRow->addWidget(m_pSource);
    sourceRow->addSpacing(12);
    sourceRow->addWidget(m_pBoardLabel);
    sourceRow->addWidget(m_pBoard);
    sourceRow->addWidget(m_pSecurityLabel);
    sourceRow->addWidget(m_pSecurity, 1);
    sourceRow->addStretch(0);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pCreate);
    buttons->addWidget(m_pOk);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(security);
    layout->addWidget(rows);
    layout->addWidget(source);
    layout->addWidget(m_pGrid, 1);
    layout->addLayout(buttons);

    // Create saves and leaves the dialog open for more rows, whereas OK saves and closes.
    connect(m_pCreate, &QPushButton::clicked, this, [this] { Save(); });
    connect(m_pOk, &QPushButton::clicked, this, &CNewMsSecurityDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CNewMsSecurityDlg::reject);
    connect(m_pBrowse, &QPushButton::clicked, this, [this] {
        // A folder typed by hand has not reached m_strFolder yet; without this the browser would
        // start from the older one.
        UpdateData(true);
        QString folder = m_strFolder;
        if (BrowseForFolder(this, QStringLiteral("Select the folder that will contain the new security:"), folder)) {
            m_strFolder = folder;
            m_pFolder->setText(folder);
        }
    });
    connect(m_pPeriodicity, &QComboBox::currentIndexChanged, this, &CNewMsSecurityDlg::UpdateControls);
    connect(m_pSource, &QComboBox::currentIndexChanged, this, &CNewMsSecurityDlg::UpdateControls);
    connect(m_pName, &QLineEdit::textChanged, this, &CNewMsSecurityDlg::UpdateControls);
    connect(m_pSymbol, &QLineEdit::textChanged, this, &CNewMsSecurityDlg::UpdateControls);
    // The two boxes keep one rule between them: open interest needs opening prices. Clearing this
    // box clears the other, and ticking the other ticks this one. The clicked signal is used
    // because setChecked does not emit it, so neither handler sets off the other.
    connect(m_pOpeningPrices, &QCheckBox::clicked, this, [this] {
        if (!m_pOpeningPrices->isChecked())
            m_pOpenInterest->setChecked(false);
        UpdateControls();
    });
    connect(m_pOpenInterest, &QCheckBox::clicked, this, [this] {
        if (m_pOpenInterest->isChecked())
            m_pOpeningPrices->setChecked(true);
        UpdateControls();
    });
    connect(m_pSpin, &CStepUpDown::Stepped, this, [this](int delta) {
        // A step past either end of the field's range stays at that end.
        const qint64 value = qint64(LeadingNumber(m_pInterval->text())) + delta;
        // The sum is made in 64 bits, so a step up from the largest int cannot overflow before the
        // clamp: 2147483647 + 1 is cut back to 2147483647, and 0 - 1 to 0.
        m_pInterval->setText(QString::number(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max())));
        // The interval box has no connection to UpdateControls of its own, so a step has to call
        // it.
        UpdateControls();
    });
    connect(m_pBoard, &QComboBox::currentIndexChanged, this, &CNewMsSecurityDlg::OnBoardChange);
    connect(m_pSecurity, &QComboBox::currentIndexChanged, this, &CNewMsSecurityDlg::OnSecurityChange);
}

// Catches a dialog that is destroyed without passing through done. The child widgets still exist
// here, as the base destructor deletes them later, so their values can be read. Without the
// m_bInitDone test a dialog that was never shown would overwrite the stored settings with its
// blank boxes.
CNewMsSecurityDlg::~CNewMsSecurityDlg()
{
    if (m_bInitDone && !m_bSettingsSaved)
        SaveSettings();
    if (ISessionHost* host = GetSessionHost()) {
        // A negative slot means that the dialog belongs to none, and the host's current slot is
        // then left as it is.
        if (m_nSlot >= 0)
            host->SetCurrentSlot(m_nSlot);
        host->RefillSlotCombo();
    }
}

// Only notes the folder and the record. The boxes are filled and the rows read in OnInitDialog, so
// this has to come before DoModal.
void CNewMsSecurityDlg::SetExistingSecurity(const QString& folder, const master_record& record)
{
    m_bExisting = true;
    m_database.m_strFolder = folder;
    m_database.m_current = record;
    m_database.m_strSymbol = record.SymbolText();
}

bool CNewMsSecurityDlg::OnInitDialog()
{
    m_pGrid->SetVirtualMode(true);
    m_pGrid->SetEditable(true);
    m_pGrid->SetListMode(false);
    m_pGrid->SetFixedRowCount(1);
    m_pGrid->SetFixedColumnCount(1);
    // A number wider than its column keeps its leading digits and ends in
    // "...": cut on the left it would read as a smaller number.
    m_pGrid->GetDefaultCell(false, false)->SetFormat(GridDT::RIGHT | GridDT::VCENTER | GridDT::SINGLELINE
                                                     | GridDT::END_ELLIPSIS);
    m_pGrid->SetGridBkColor(RefFromColor(palette().color(QPalette::Base)));
    // Comes before the record is read, so that an existing security's own values replace the
    // remembered ones.
    LoadSettings();
    if (m_bExisting) {
        // Edit Data: a security of the folder, not a new one.
        setWindowTitle(QStringLiteral("Edit MetaStock Security"));
        // The security as its directory record has it; its rows from its file.
        const master_record& r = m_database.m_current;
        m_strFolder = m_database.m_strFolder;
        m_strName = r.NameText();
        m_strSymbol = r.SymbolText();
        // Each letter stands at the index of its entry in the periodicity box: "W" is at 2, which
        // is Weekly.
        static constexpr char kLetters[] = "IDWMQY";
        // strchr also finds the terminating zero, so an interval byte of 0 would give index 6,
        // past the last entry. It is caught here and, like an unknown letter, selects index 0.
        const char* letter = r.interval ? std::strchr(kLetters, r.interval) : nullptr;
        m_nPeriodicity = letter ? int(letter - kLetters) : 0;
        m_strInterval = QString::number(r.timeBase);
        const int layout = MsLayoutFromFields(r);
        // Both flags are taken from the layout of the record, so the boxes describe the security's
        // own fields and not the choice remembered from the last use.
        m_bOpeningPrices = (MsLayoutMask(layout) & MsFieldBit(MsOpen)) ? 1 : 0;
        m_bOpenInterest = (MsLayoutMask(layout) & MsFieldBit(MsOpenInterest)) ? 1 : 0;
        // A record without a usable first date leaves the remembered one in place.
        const QDateTime first = MsIntDateToOleDate(r.firstDate);
        if (first.isValid())
            m_firstDate = QDateTime(first.date(), m_firstDate.time());
        if (!m_database.ReadData())
            ShowError(m_database.m_strError);
    }
    // Must come before UpdateControls, which begins by reading the widgets back: with the boxes
    // still blank it would wipe the members just loaded.
    UpdateData(false);
    // The size for a first opening, set before the stored placement is restored so that the stored
    // one has the last word.
    resize(760, 560);
    CResizableDialog::OnInitDialog();
    RestoreWindowPlacement(kSection, this);
    ApplyModalDialogOpacity(this);
    // Both lists select the board and code that LoadSettings read, and the securities are listed
    // for that board.
    FillBoards();
    FillSecurities();
    m_bInitDone = true;
    UpdateControls();
    // Needs the column count and the layout that UpdateControls has just set; without a layout no
    // column has a field to measure.
    LoadColumnWidths();
    return true;
}

int CNewMsSecurityDlg::DoModal()
{
    // The set-up runs once for each object, so a second call shows the dialog again with its
    // current rows.
    if (!m_bInitDone)
        OnInitDialog();
    return exec();
}

// Copies the widgets into the members when save is true, and the members into the widgets
// otherwise. Both directions cover the same boxes, so a new one has to be added to each. The board
// and the security are not among them; their own change handlers keep those members.
void CNewMsSecurityDlg::UpdateData(bool save)
{
    if (save) {
        m_strFolder = m_pFolder->text();
        m_strName = m_pName->text();
        m_strSymbol = m_pSymbol->text();
        m_strInterval = m_pInterval->text();
        // Each picker holds half of a date and time, and the other half is carried over from the
        // member. With 14:30 in m_firstDate, picking another day still leaves 14:30 there.
        m_firstDate = QDateTime(m_pFirstDate->date(), m_firstDate.time());
        m_startTime = QDateTime(m_startTime.date(), m_pStartTime->time());
        m_endTime = QDateTime(m_endTime.date(), m_pEndTime->time());
        m_bOpeningPrices = m_pOpeningPrices->isChecked() ? 1 : 0;
        m_bOpenInterest = m_pOpenInterest->isChecked() ? 1 : 0;
        m_nPeriodicity = m_pPeriodicity->currentIndex();
        m_nSource = m_pSource->currentIndex();
        return;
    }
    // These four run UpdateControls when they change, and that reads all the boxes back.
    // Unblocked, the first setText would overwrite the members not yet shown with the old contents
    // of their boxes.
    const QSignalBlocker a(m_pName), b(m_pSymbol), c(m_pPeriodicity), d(m_pSource);
    m_pFolder->setText(m_strFolder);
    m_pName->setText(m_strName);
    m_pSymbol->setText(m_strSymbol);
    m_pInterval->setText(m_strInterval);
    m_pFirstDate->setDate(m_firstDate.date());
    m_pStartTime->setTime(m_startTime.time());
    m_pEndTime->setTime(m_endTime.time());
    m_pOpeningPrices->setChecked(m_bOpeningPrices != 0);
    m_pOpenInterest->setChecked(m_bOpenInterest != 0);
    m_pPeriodicity->setCurrentIndex(m_nPeriodicity);
    m_pSource->setCurrentIndex(m_nSource);
}

// --- Settings ---------------------------------------------------------------------------------------

void CNewMsSecurityDlg::LoadSettings()
{
    // Without a profile the members keep the values the constructor gave them.
    const CProfile* profile = AppProfile();
    if (!profile)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    m_strFolder = profile->GetProfileString(kLoadSection, QStringLiteral("MasterDir"), QStringLiteral("."));
    m_firstDate = GetProfileDateTime(*profile, kSection, QStringLiteral("FirstDate"), now);
    m_startTime = GetProfileDateTime(*profile, kSection, QStringLiteral("FirstTime"), now);
    m_endTime = GetProfileDateTime(*profile, kSection, QStringLiteral("EndTime"), now);
    m_nPeriodicity = profile->GetProfileInt(kSection, QStringLiteral("Periodicity"), 0);
    m_strInterval = QString::number(profile->GetProfileInt(kSection, QStringLiteral("Interval"), 1));
    // SaveSettings uses the same spelling of this key; a change to it in one place alone would
    // lose the stored choice.
    m_bOpeningPrices = profile->GetProfileInt(kSection, QStringLiteral("OpeneningPrices"), 1);
    m_bOpenInterest = profile->GetProfileInt(kSection, QStringLiteral("OpenInterest"), 1);
    m_nSource = profile->GetProfileInt(kSection, QStringLiteral("DataSource"), 0);
    m_strSecBoard = profile->GetProfileString(kSection, QStringLiteral("SecBoard"), QString());
    m_strSecCode = profile->GetProfileString(kSection, QStringLiteral("SecCode"), QString());
}

void CNewMsSecurityDlg::SaveSettings()
{
    // Set first, even if there is no profile, because OK saves here and then reaches done, which
    // would save again, as would the destructor.
    m_bSettingsSaved = true;
    CProfile* profile = AppProfile();
    if (!profile)
        return;
    UpdateData(true);
    profile->WriteProfileString(kLoadSection, QStringLiteral("MasterDir"), m_strFolder);
    SaveWindowPlacement(kSection, this);
    WriteProfileDateTime(*profile, kSection, QStringLiteral("FirstDate"), m_firstDate);
    WriteProfileDateTime(*profile, kSection, QStringLiteral("FirstTime"), m_startTime);
    WriteProfileDateTime(*profile, kSection, QStringLiteral("EndTime"), m_endTime);
    profile->WriteProfileInt(kSection, QStringLiteral("Periodicity"), m_nPeriodicity);
    // The box holds free text, and just its leading number is stored.
    profile->WriteProfileInt(kSection, QStringLiteral("Interval"), LeadingNumber(m_strInterval));
    profile->WriteProfileInt(kSection, QStringLiteral("OpeneningPrices"), m_bOpeningPrices);
    profile->WriteProfileInt(kSection, QStringLiteral("OpenInterest"), m_bOpenInterest);
    profile->WriteProfileInt(kSection, QStringLiteral("DataSource"), m_nSource);
    profile->WriteProfileString(kSection, QStringLiteral("SecBoard"), m_strSecBoard);
    profile->WriteProfileString(kSection, QStringLiteral("SecCode"), m_strSecCode);
    // Widths are written for the columns now present. Under a layout with fewer columns the stored
    // widths of the others stay as they were.
    for (int c = 0; c < kGridColumns; ++c)
        if (c < m_pGrid->GetColumnCount())
            profile->WriteProfileInt(kSection + QStringLiteral("\\Columns"), QStringLiteral("Width%1").arg(c),
                                     m_pGrid->GetColumnWidth(c));
}

void CNewMsSecurityDlg::LoadColumnWidths()
{
    const CProfile* profile = AppProfile();
    // Widths are stored by column position and not by field, so under another layout the same
    // entry can serve another field.
    for (int c = 0; c < m_pGrid->GetColumnCount(); ++c) {
        const int initial = c == 0 ? kRowNumberWidth : kDefaultColumnWidth;
        const int width = profile ? profile->GetProfileInt(kSection + QStringLiteral("\\Columns"),
                                                           QStringLiteral("Width%1").arg(c), initial)
                                  : initial;
        // Keeps a stored width of 0 from hiding a column, and a huge one from pushing the rest out
        // of view.
        m_pGrid->SetColumnWidth(c, std::clamp(width, 8, 600));
    }
    FitColumnsToRows();
}

void CNewMsSecurityDlg::FitColumnsToRows()
{
    // A column narrower than its widest value (a volume of six digits in a
    // width saved for prices) grows to show it whole; a wider one keeps the
    // trader's width.
    const CGridDefaultCell* cell = m_pGrid->GetDefaultCell(false, false);
    const QFontMetrics metrics(m_pGrid->font());
    // The cell's margin on both sides, and the width of one digit as spare room.
    const int margins = 2 * (cell ? cell->GetMargin() : 0) + metrics.horizontalAdvance(QLatin1Char('0'));
    const int rows = RowCount();
    for (int c = 1; c < m_pGrid->GetColumnCount(); ++c) {
        const int field = GetColumnField(c);
        if (field < 0)
            continue;
        int widest = metrics.horizontalAdvance(QString::fromLatin1(kFieldCaptions[field]));
        // Measures the text of all rows, and runs again after each cell edit, so GetCellText has
        // to stay cheap; the cached decimals help with that.
        for (int r = 0; r < rows; ++r)
            widest = std::max(widest, metrics.horizontalAdvance(GetCellText(r, field)));
        // The cap equals the upper limit in LoadColumnWidths, so a width grown here comes back
        // unchanged from the settings.
        const int wanted = std::min(widest + margins, 600);
        if (m_pGrid->GetColumnWidth(c) < wanted)
            m_pGrid->SetColumnWidth(c, wanted);
    }
}

// --- Controls ---------------------------------------------------------------------------------------

void CNewMsSecurityDlg::UpdateControls()
{
    // The one place that brings the dialog in line with its boxes and rows. Code that adds or
    // removes rows calls it afterwards, as the grid's row count is set here and nowhere else after
    // the construction.
    UpdateData(true);
    m_bDecimalsKnown = false;
    const bool intraday = m_nPeriodicity == 0;
    for (QWidget* w : std::initializer_list<QWidget*>{m_pIntervalLabel, m_pInterval, m_pSpin, m_pIntervalUnit,
                                                      m_pStartLabel, m_pStartTime, m_pEndLabel, m_pEndTime})
        w->setVisible(intraday);
    const bool named = !m_strName.isEmpty() && !m_strSymbol.isEmpty();
    // A security can be saved only with both a name and a symbol; the tooltip says why the buttons
    // are grey.
    m_pOk->setEnabled(named);
    m_pCreate->setEnabled(named);
    const QString unnamed = named ? QString() : QStringLiteral("Type the security's name and symbol first");
    m_pOk->setToolTip(unnamed);
    m_pCreate->setToolTip(unnamed);
    const bool internal = m_nSource == 1;
    for (QWidget* w : std::initializer_list<QWidget*>{m_pBoardLabel, m_pBoard, m_pSecurityLabel, m_pSecurity})
        w->setVisible(internal);
    // Rows fix the periodicity and the interval, which their times follow.
    // The folder only says where the security goes: until it is saved there
    // the trader may choose another, rows typed or not (a folder found wrong
    // at the first save is chosen anew instead of typing the rows again).
    const bool open = !m_bExisting && RowCount() == 0;
    // Set after the first successful entry in the directory as well, since Save turns m_bExisting
    // on and then comes here.
    m_pFolder->setReadOnly(m_bExisting);
    m_pBrowse->setEnabled(!m_bExisting);
    m_pBrowse->setToolTip(m_bExisting ? QStringLiteral("The security is saved in this folder and stays there")
                                      : QStringLiteral("Choose the folder"));
    SetComboReadOnly(m_pPeriodicity, !open);
    m_pInterval->setReadOnly(!open);
    m_pSpin->setEnabled(open);
    m_pCreate->setText(m_bExisting ? LoadResString(2016) : LoadResString(2314));
    // When no layout can be built the grid keeps its former size, and its cells turn blank because
    // GetColumnField then finds no field.
    if (BuildRecords()) {
        m_pGrid->SetColumnCount(m_database.m_nFieldCount + 1);
        // The two extra rows are the header and the empty " * " row at the end. Three data rows
        // make five grid rows: 0 for the header, 1 to 3 for the data and 4 for the next new row.
        m_pGrid->SetRowCount(RowCount() + 2);
    }
    m_pGrid->viewport()->update();
}

bool CNewMsSecurityDlg::BuildRecords()
{
    // Runs for each change of the name or symbol too, and so also with half-typed or empty values.
    // Returns false when the choices give no layout.
    UpdateData(true);
    const bool built = m_database.CreateSecurityRecords(
        m_strName, m_strSymbol, m_nPeriodicity, m_strInterval, Calendar(m_firstDate.date(), QTime(0, 0)),
        Calendar(m_startTime.date(), m_startTime.time()), Calendar(m_endTime.date(), m_endTime.time()),
        m_bOpeningPrices != 0, m_bOpenInterest != 0);
    // A layout of 0 stands for none and is what GetColumnField tests, so a failed build must not
    // leave the previous layout behind.
    m_nLayout = built ? m_database.m_nLayout : 0;
    return m_nLayout != 0;
}

int CNewMsSecurityDlg::GetColumnField(int column) const
{
    // Column 0 shows the row numbers, so field columns start at 1 and are shifted by one. Callers
    // take a negative result as "no field": they show a blank cell, skip the column, or refuse the
    // edit.
    if (m_nLayout < 3)
        return -1;
    return MsLayoutField(m_nLayout, column - 1);
}

void CNewMsSecurityDlg::FillBoards()
{
    CRequestSocket* s = GetSlot(m_nSlot);
    if (!s)
        return;
    // Filling the box changes its current index. Unblocked, OnBoardChange would take each passing
    // entry as the user's choice and lose the remembered board.
    const QSignalBlocker quiet(m_pBoard);
    FillBoardCombo<CLBoard>(m_pBoard, s->m_BOARDS, QString(), m_strSecBoard);
}

void CNewMsSecurityDlg::FillSecurities()
{
    CRequestSocket* s = GetSlot(m_nSlot);
    if (!s)
        return;
    const CLSecurity* row = FillSecurityCombo<CLSecurity>(m_pSecurity, s->m_SECURITIES, s->m_strMarketID,
                                                          m_strSecBoard, m_strSecCode);
    // The rows stay the replica's, which a new session empties while the
    // dialog is open: the list keeps each row's board and code instead.
    for (int i = 0; i < m_pSecurity->count(); ++i)
        if (const CLSecurity* listed = ComboItemRow<CLSecurity>(m_pSecurity, i))
            m_pSecurity->setItemData(i, QStringList{listed->SECBOARD, listed->SECCODE});
    // If no row is returned the remembered code stays, so a list not yet filled does not erase it
    // from the settings.
    if (row)
        m_strSecCode = row->SECCODE;
}

void CNewMsSecurityDlg::OnBoardChange()
{
    UpdateData(true);
    const int index = m_pBoard->currentIndex();
    // The first entry counts as no particular board and is kept as an empty string.
    const QString board = index > 0 ? m_pBoard->itemText(index) : QString();
    // Stops here when the board has not really changed, which saves refilling the list and losing
    // the chosen security.
    if (board == m_strSecBoard)
        return;
    m_strSecBoard = board;
    FillSecurities();
    UpdateControls();
}

void CNewMsSecurityDlg::OnSecurityChange()
{
    UpdateData(true);
    const int index = m_pSecurity->currentIndex();
    // Reads the pair of strings that FillSecurities stored with the entry. An entry without such a
    // pair clears the code, and Save then attaches nothing.
    const QStringList key = index >= 0 ? m_pSecurity->itemData(index).toStringList() : QStringList();
    m_strSecCode = key.size() == 2 ? key[1] : QString();
    // The security's own board is used only while none is chosen, because the later lookup goes by
    // board and code together.
    if (key.size() == 2 && m_strSecBoard.isEmpty())
        m_strSecBoard = key[0];
    UpdateControls();
}

void CNewMsSecurityDlg::ShowError(const QString& text)
{
    ShowAppBox(this, {windowTitle(), text, BoxButtons::Ok, HostIcon::Error});
}

// To be asked before rows are added. It shows the message itself, so callers just stop on false.
// Reaching kMaxMsRows exactly is still allowed.
bool CNewMsSecurityDlg::RoomForRows(int more)
{
    if (RowCount() + more <= kMaxMsRows)
        return true;
    ShowError(QStringLiteral("A MetaStock security holds at most %1 rows.").arg(kMaxMsRows));
    return false;
}

// --- Rows ----------------------------------------------------------------------------------------------

QDateTime CNewMsSecurityDlg::ProposeRowTime(int index) const
{
    const int n = RowCount();
    QDateTime from;
    // The index is the zero-based place of the new row, and the row before it sets the time. With
    // 5 rows, index 2 follows m_rows[1], and index 9 is cut to 5 and follows the last one,
    // m_rows[4]. At index 0, or with no rows, the first date and start time of the dialog are
    // used.
    if (index >= 1 && n > 0) {
        const UNIDATA& before = m_database.m_rows[size_t(std::min(n, index) - 1)];
        from = MsDateTimeToOleDate(before.date, before.time);
    } else {
        from = Calendar(m_firstDate.date(), m_startTime.time());
    }
    return m_database.NextPeriodTime(from);
}

// Fills in just the date and time; the price and volume fields keep what a fresh UNIDATA holds.
UNIDATA CNewMsSecurityDlg::MakeNewRow(int index) const
{
    const MsDateTime t = OleDateToMsDateTime(ProposeRowTime(index));
    UNIDATA row;
    row.date = t.date;
    row.time = t.time;
    return row;
}

QString CNewMsSecurityDlg::GetCellText(int row, int field) const
{
    // Rows outside the data, such as the " * " row, give an empty text.
    if (row < 0 || row >= RowCount())
        return QString();
    const UNIDATA& r = m_database.m_rows[size_t(row)];
    if (field == MsDate) {
        // The date is converted without the row's time, and the time below with a fixed date, so a
        // damaged half shows as invalid in its own cell while the other stays readable.
        const QDateTime t = MsDateTimeToOleDate(r.date, 0);
        return t.isValid() ? t.date().toString(QStringLiteral("dd.MM.yy")) : QStringLiteral("#INVALID");
    }
    if (field == MsTime) {
        const QDateTime t = MsDateTimeToOleDate(1010101, r.time);
        return t.isValid() ? t.time().toString(QStringLiteral("HH:mm:ss")) : QStringLiteral("#INVALID");
    }
    return QString::asprintf("%.*f", FieldDecimals(field), double(r.Field(field)));
}

void CNewMsSecurityDlg::RowsChanged()
{
    // To be called after each change of m_rows. The first flag makes ConfirmDiscard ask before
    // closing, the second has the decimals counted again at the next paint.
    m_database.m_bModified = 1;
    m_bDecimalsKnown = false;
}

int CNewMsSecurityDlg::FieldDecimals(int field) const
{
    if (field < 0 || field >= MsFieldCount)
        return 0;
    if (!m_bDecimalsKnown) {
        // The fewest decimals, up to four, that every value needs. A single
        // holds about seven digits: what lies below them is its rounding.
        constexpr int kMost = 4;
        // One pass fills the counts for all the value fields, and they are kept until the rows
        // change. Counting anew for each painted cell would go through all the rows each time.
        m_fieldDecimals.fill(0);
        for (const UNIDATA& row : m_database.m_rows)
            for (int f = MsOpen; f < MsFieldCount; ++f) {
                const double value = row.Field(f);
                // NaN and infinity fail the test below at any count, and one such value would push
                // the whole column to four decimals.
                if (!std::isfinite(value))
                    continue;
                int& decimals = m_fieldDecimals[size_t(f)];
                // Continues from what earlier rows needed, so the column ends with its largest
                // need: 10.5 followed by 3 stays at one decimal.
                while (decimals < kMost) {
                    const double scaled = value * std::pow(10.0, decimals);
                    // Done when the scaled value is whole within rounding. For 1.25 the steps give
                    // 1.25, 12.5 and 125, so two decimals. The single nearest 0.1 is about
                    // 0.1000000015; times ten it misses 1 by 1.5e-8, within the 4e-7 allowed, so
                    // one decimal is enough. The 1e-9 is the floor for values near zero.
                    if (std::abs(scaled - std::round(scaled)) <= std::max(std::abs(scaled) * 4e-7, 1e-9))
                        break;
                    ++decimals;
                }
            }
        m_bDecimalsKnown = true;
    }
    return m_fieldDecimals[size_t(field)];
}

// The row is zero-based, one less than the grid's row. A new row has already been appended when
// its edit began, so here it is found like any other.
void CNewMsSecurityDlg::StoreCellText(int row, int field, const QString& text)
{
    if (row < 0 || row >= RowCount() || field < 0)
        return;
    UNIDATA& stored = m_database.m_rows[size_t(row)];
    if (field == MsDate || field == MsTime) {
        // The new value goes into a copy first, so the order can be checked against the other rows
        // while the stored row is still unchanged.
        UNIDATA copy = stored;
        if (field == MsDate) {
            copy.date = OleDateToMsDateTime(Calendar(ParseMsCellDate(text), QTime(0, 0))).date;
        } else {
            const QTime time = ParseMsCellTime(text);
            // Only the time part of the result is used, so the date is an arbitrary valid one.
            copy.time = OleDateToMsDateTime(time.isValid() ? Calendar(QDate(2001, 1, 1), time) : QDateTime()).time;
        }
        bool store = m_database.CheckChronology(row, copy);
        if (!store) {
            // Yes: the user edits the record again, so the old value stays.
            const int answer =
                ShowAppBox(this, {windowTitle(),
                                  QStringLiteral("Record %1 is out of chronological order.\nDo you want to edit this record?")
                                      .arg(row + 1),
                                  BoxButtons::YesNo, HostIcon::Warning});
            // No accepts the value although it breaks the order.
            store = answer != kAnswerYes;
            if (!store) {
                const CCellID cell(row + 1, m_pGrid->GetFocusCell().col);
                // Waits for the event loop because this runs inside the grid's end-of-edit notice,
                // and the focus should move back after that has finished. The grid as context
                // cancels the call if it is destroyed first, and the cell is captured by value
                // since this function will have returned.
                QTimer::singleShot(0, m_pGrid, [grid = m_pGrid, cell] { grid->SetFocusCell(cell); });
            }
        }
        if (store)
            stored = copy;
    } else {
        // Text with no number at its start is stored as 0.
        stored.SetField(field, float(LeadingValue(text)));
    }
    RowsChanged();
}

void CNewMsSecurityDlg::InsertRows()
{
    // Inserts as many rows as the selection spans, above its first row. Without a selection it is
    // one row at the focus.
    CCellRange range = m_pGrid->GetSelectedCellRange();
    int from = range.GetMinRow(), to = range.GetMaxRow();
    if (!range.IsValid()) {
        from = to = m_pGrid->GetFocusCell().row;
    }
    // Row 0 is the header and is refused. RowCount() + 1 is allowed, as inserting at the " * " row
    // means appending.
    if (from < 1 || to < from || from > RowCount() + 1 || !RoomForRows(to - from + 1))
        return;
    for (int i = 0; i <= to - from; ++i) {
        // Grid rows 2 to 4 selected give the indexes 1, 2 and 3. Going upwards lets each new row
        // take its time from the one inserted just before, so the new rows run on period by
        // period.
        const int index = from + i - 1;
        m_database.m_rows.insert(m_database.m_rows.begin() + index, MakeNewRow(index));
    }
    RowsChanged();
    UpdateControls();
}

void CNewMsSecurityDlg::OnDeleteRows()
{
    const CCellRange range = m_pGrid->GetSelectedCellRange();
    const int from = range.GetMinRow(), to = range.GetMaxRow();
    // A range that reaches the " * " row or beyond is ignored altogether: with 3 rows, a selection
    // down to grid row 4 deletes nothing.
    if (to > RowCount())
        return;
    int count = 0;
    if (range.IsValid()) {
        // A selection may have gaps, so a row counts once if at least one of its cells is
        // selected. With rows 2 to 6 spanned and row 4 left out, the question speaks of 4 rows in
        // range 2...6.
        for (int r = std::max(from, 1); r <= to; ++r) {
            for (int c = 1; c < m_pGrid->GetColumnCount(); ++c) {
                if (m_pGrid->IsCellSelected(r, c)) {
                    ++count;
                    break;
                }
            }
        }
    }
    auto ask = [this](const QString& text) {
        return ShowAppBox(this, {windowTitle(), text, BoxButtons::YesNoDefaultNo, HostIcon::Warning}) == kAnswerYes;
    };
    if (count > 1) {
        if (ask(QStringLiteral("Delete %1 selected rows in range %2...%3?").arg(count).arg(from).arg(to)))
            DeleteSelectedRows(from, to);
    } else if (count == 1) {
        if (ask(QStringLiteral("Delete selected row %1?").arg(from)))
            DeleteSelectedRows(from, to);
    } else if (const int f = m_pGrid->GetFocusCell().row; f >= 0) {
        if (ask(QStringLiteral("Delete focused row %1?").arg(f)))
            DeleteFocusedRow();
    }
}

void CNewMsSecurityDlg::DeleteSelectedRows(int from, int to)
{
    from = std::max(from, 1);
    to = std::min(to, RowCount());
    int topmost = -1;
    // Goes from the bottom up because the grid's selection still refers to the old row numbers.
    // With 2 and 4 selected, row 4 is erased first and row 2 keeps its place; the other way round,
    // old row 4 would have moved to 3.
    for (int r = to; r >= from; --r) {
        bool selected = false;
        for (int c = 1; c < m_pGrid->GetColumnCount() && !selected; ++c)
            selected = m_pGrid->IsCellSelected(r, c);
        if (!selected)
            continue;
        m_database.m_rows.erase(m_database.m_rows.begin() + (r - 1));
        topmost = r;
    }
    if (topmost < 0)
        return;
    RowsChanged();
    // The selection is dropped before UpdateControls shrinks the grid, so it cannot point at rows
    // that are gone.
    m_pGrid->ResetSelectedRange();
    UpdateControls();
    const int above = topmost - 1;
    // The focus goes to the row above the topmost deleted one. If that was row 1 there is none
    // above, and the focus is left alone.
    if (above >= 1 && above <= RowCount()) {
        m_pGrid->SetFocusCell(above, 1);
        m_pGrid->SetSelectedRange(above, 1, above, 1);
    }
}

void CNewMsSecurityDlg::DeleteFocusedRow()
{
    const int row = m_pGrid->GetFocusCell().row;
    // The header and the " * " row have no data behind them.
    if (row < 1 || row > RowCount())
        return;
    m_database.m_rows.erase(m_database.m_rows.begin() + (row - 1));
    RowsChanged();
    m_pGrid->ResetSelectedRange();
    UpdateControls();
}

void CNewMsSecurityDlg::OnRowMenu(const CCellID& cell)
{
    if (cell.row <= 0)
        return;
    QRect rect;
    m_pGrid->GetCellRect(cell, &rect);
    // The clicked cell only decides where the menu opens. Insert and Delete work on the selection
    // or, without one, on the focused row.
    const int command = PickRowCommand(this, m_pGrid->viewport()->mapToGlobal(rect.center()));
    if (command == kInsertRow)
        InsertRows();
    else if (command == kDeleteRow)
        OnDeleteRows();
    else
        m_pGrid->ResetSelectedRange();
}

// Serves the grid's requests and edits. Grid rows count from 1 for the data, with 0 as the header,
// so each access to m_rows subtracts one. The result matters for GN_BEGINEDIT, where -1 refuses
// the edit.
int CNewMsSecurityDlg::OnGridNotify(GridNotifyHeader* record)
{
    switch (record->code) {
    case GN_GETDISPINFO: {
        GRIDITEM& item = static_cast<GRIDDISPINFO*>(record)->item;
        const int n = RowCount();
        if (item.row == 0) {
            const int field = GetColumnField(item.col);
            item.strText = item.col >= 1 && field >= 0 ? QString::fromLatin1(kFieldCaptions[field]) : QString();
            item.nFormat = GridDT::CENTER | GridDT::VCENTER | GridDT::SINGLELINE;
        } else if (item.col == 0) {
            // Rows 1 to n show their number, row n + 1 the mark for a new row, and anything below
            // stays blank.
            item.strText = item.row <= n ? QString::number(item.row) : item.row == n + 1 ? QStringLiteral(" * ") : QString();
            item.nFormat = (item.row <= n ? GridDT::RIGHT : GridDT::CENTER) | GridDT::VCENTER | GridDT::SINGLELINE;
        } else if (item.row <= n) {
            const int field = GetColumnField(item.col);
            item.strText = field >= 0 ? GetCellText(item.row - 1, field) : QString();
        }
        return 0;
    }
    case GN_BEGINEDIT: {
        const auto* cell = static_cast<NMGRIDCELL*>(record);
        if (GetColumnField(cell->iColumn) < 0)
            return -1;
        if (cell->iRow == RowCount() + 1) {
            if (!RoomForRows(1))
                return -1;
            // Starting to type in the " * " row makes it a real row, dated one period after the
            // last. It must exist before the edit ends, since StoreCellText ignores rows outside
            // the data. UpdateControls then adds the next " * " row.
            m_database.m_rows.push_back(MakeNewRow(RowCount()));
            RowsChanged();
            UpdateControls();
        }
        return 0;
    }
    case GN_ENDEDIT: {
        const auto* cell = static_cast<NMGRIDCELL*>(record);
        StoreCellText(cell->iRow - 1, GetColumnField(cell->iColumn), m_pGrid->m_strVirtualEditText);
        // The new value may be wider than its column, or may raise the number of decimals and so
        // widen the whole column.
        FitColumnsToRows();
        m_pGrid->viewport()->update();
        return 0;
    }
    case NM_RCLICK: {
        const auto* cell = static_cast<NMGRIDCELL*>(record);
        OnRowMenu(CCellID(cell->iRow, cell->iColumn));
        return 0;
    }
    default:
        return 0;
    }
}

bool CNewMsSecurityDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pGrid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert) {
            InsertRows();
            // Returning true keeps the key from the grid, which would otherwise handle it as well.
            return true;
        }
        if (key == Qt::Key_Delete) {
            OnDeleteRows();
            return true;
        }
    }
    return CResizableDialog::eventFilter(watched, event);
}

// --- Saving and leaving ---------------------------------------------------------------------------------

bool CNewMsSecurityDlg::Save()
{
    // Reads the boxes again and rebuilds the records, so what is saved matches what is on the
    // screen.
    if (!BuildRecords()) {
        ShowError(QStringLiteral("Open interest is kept only together with opening prices."));
        return false;
    }
    // Set on each save because the folder may still be changed until the security has been entered
    // there.
    m_database.m_strFolder = m_strFolder;
    const bool entered = m_bExisting ? m_database.UpdateDirectoryRecords() : m_database.AddSecurity();
    if (!entered) {
        ShowError(m_database.m_strError);
        return false;
    }
    // From now on the security is in the folder: saving again updates it.
    m_bExisting = true;
    // If the rows cannot be written the directory entry already exists. The dialog stays open with
    // the folder now fixed, and the next attempt updates that entry instead of adding a second
    // one.
    if (!m_database.WriteData()) {
        ShowError(m_database.m_strError);
        UpdateControls();
        return false;
    }
    if (m_nSource == 1 && !m_strSecCode.isEmpty())
        AttachToSecurity();
    if (CVormlinkApp* app = CVormlinkApp::Instance(); app && app->MainFrame()) {
        // The payload owns a copy of the database, so the receiver does not depend on this dialog,
        // which may go on editing or close.
        SlotMessageEvent saved(WM_METASTOCK_SECURITYADDED, 0, 0,
                               std::make_unique<CMsDatabasePayload>(std::make_unique<CMsDatabase>(m_database)));
        app->MainFrame()->Relay()->Handle(saved);
    }
    UpdateControls();
    return true;
}

void CNewMsSecurityDlg::AttachToSecurity()
{
    CVormlinkApp* app = CVormlinkApp::Instance();
    CProfile* profile = AppProfile();
    if (!app || !profile)
        return;
    CRequestSocket* s = GetSlot(m_nSlot);
    const CLSecurity* row = s ? s->FindSecurity(m_strSecBoard, m_strSecCode, true) : nullptr;
    // The security may be missing from the slot's rows, and then its bare code stands in for the
    // name in the question.
    const QString display = row ? row->GetDisplayName() : m_strSecCode;
    bool kept = false;
    for (int entry = 0; entry < CVormlinkApp::kMetaExportEntries; ++entry) {
        const QString section = CVormlinkApp::MetaExportSection(entry);
        // Symbol and folder must both match, since the same symbol in another folder is a
        // different security.
        if (profile->GetProfileString(section, QStringLiteral("Symbol")) != m_strSymbol
            || profile->GetProfileString(section, QStringLiteral("MasterDir")) != m_strFolder)
            continue;
        kept = true;
        const QString question = QStringLiteral("Security '%1' already attached to symbol '%2' in current directory. "
                                                "Do you want to attach the new security to that symbol?")
                                     .arg(display, m_strSymbol);
        if (ShowAppBox(this, {windowTitle(), question, BoxButtons::YesNo, HostIcon::Question}) == kAnswerYes) {
            app->DetachMetaExportSymbol(entry);
            kept = false;
        }
    }
    // An entry kept at this point already holds the symbol, so no second one is added for it.
    if (kept)
        return;
    auto attached = std::make_unique<CMsDatabase>(m_strSymbol, m_strFolder, m_strSecBoard, m_strSecCode, 1);
    // The export entry takes its period and field count from the security just saved, so that both
    // describe the same kind of rows.
    attached->m_cInterval = m_database.m_cInterval;
    attached->m_nTimeBase = m_database.m_nTimeBase;
    attached->m_nFieldCount = m_database.m_nFieldCount;
    app->AttachMetaExportSymbol(attached);
}

// Returns true when the dialog may close. A new security that was not saved yet closes without a
// question, even with rows typed.
bool CNewMsSecurityDlg::ConfirmDiscard()
{
    if (!m_bExisting || !m_database.m_bModified)
        return true;
    const int answer = ShowAppBox(this, {windowTitle(), QStringLiteral("Save changes to %1?").arg(m_database.m_strSymbol),
                                         BoxButtons::YesNoCancel, HostIcon::Warning});
    if (answer == kAnswerCancel)
        return false;
    // A failed save counts as not confirmed, so the dialog stays open and the rows are not lost.
    if (answer == kAnswerYes)
        return Save();
    return true;
}

void CNewMsSecurityDlg::accept()
{
    // On failure the message has been shown already, and the dialog stays open for a correction.
    if (!Save())
        return;
    SaveSettings();
    CResizableDialog::accept();
}

void CNewMsSecurityDlg::reject()
{
    if (!ConfirmDiscard())
        return;
    // The changes have been saved or given up by now, so nothing is left to ask about.
    m_database.m_bModified = 0;
    CResizableDialog::reject();
}

void CNewMsSecurityDlg::done(int result)
{
    // QDialog ends both accept and reject here, so the boxes, the window placement and the column
    // widths are remembered after Cancel too. After OK they are already stored and the flag skips
    // this.
    if (!m_bSettingsSaved)
        SaveSettings();
    CResizableDialog::done(result);
}
