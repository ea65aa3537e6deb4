// The Tables page. Each listed table has a record, filled from its open
// window or, without one, from the profile; the controls show and edit the
// selected records together. OK applies the selected records to the open
// windows at once and, when the slot saves its windows, to the profile.
#include "app/OptionsPageTables.h"

#include "app/ChildFrames.h"
#include "app/OptionsPageControls.h"
#include "app/VormlinkApp.h"
#include "controls/ColorPicker.h"
#include "controls/ComboBoxAuto.h"
#include "controls/CommonDialogs.h"
#include "controls/LogFont.h"
#include "core/ReadWriteLock.h"
#include "core/ScaledDecimal.h"
#include "platform/Profile.h"
#include "resources/ResourceImages.h"
#include "resources/strings/StringTable.h"
#include "session/RequestSocket.h"
#include "tablemodel/CellColors.h"
#include "tablemodel/TableBase.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <span>
#include <cstdlib>

namespace {

// Width of one picture in the icon strip, in pixels. The blank placeholder and the list's column
// width use it too, so the captions line up only while all of them agree.
constexpr int kIconWidth = 20;
// The default colour handed to the gridline button; the text and background buttons take theirs
// from the system colours instead.
constexpr ColorRef kGridAutomatic = 0xE0E0E0;

const QString kInitialization = QStringLiteral("Initialization");
const QString kOptionsTable = QStringLiteral("OptionsTable");

// a * b / c rounded half away from zero, as the platform's MulDiv.
int MulDiv(int a, int b, int c)
{
    // A zero divisor gives -1 rather than a division fault, which is also what the platform's
    // function returns.
    if (c == 0)
        return -1;
    // The product is formed in 64 bits because two ints can overflow 32. Half the divisor is then
    // added to the magnitude and the sign put back last, so negative values round like positive
    // ones. For -13 * 72 / 96 the magnitude is (936 + 48) / 96 = 10, and the result is -10.
    const int64_t product = int64_t(a) * b;
    const int64_t half = std::llabs(int64_t(c)) / 2;
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = (std::llabs(product) + half) / std::llabs(int64_t(c));
    return int(negative ? -magnitude : magnitude);
}

// The starting value of the styles-and-colours flag for a table with no open window. FillRecord
// passes it as the default of the profile read, so a stored ColoredRows value overrides it,
// including a stored 0. Names are compared exactly, case included.
bool ColoredRowsByDefault(const QString& table)
{
    for (const char* name : {"SECURITIES", "POSITIONS", "ORDERBOOK", "INDEXES", "BCMESSAGES"})
        if (table == QLatin1String(name))
            return true;
    return false;
}

// The values of a table's look in the profile: those an open window stores
// itself when it closes, then the two the page always stores.
struct StoredValue {
    const char* name;
    // A pointer to the member, so that one list drives both the reading in FillRecord and the
    // writing in ApplyRecord. A value added to a list is then loaded and saved under the same
    // name.
    int TableDisplayOptions::*member;
};
// ApplyRecord writes these only when the table has no open window, whereas FillRecord reads them
// for every table it loads from the profile.
constexpr StoredValue kWindowValues[] = {{"Grid", &TableDisplayOptions::Grid},
                                         {"DragGrid", &TableDisplayOptions::DragGrid},
                                         {"ColoredRows", &TableDisplayOptions::ColoredRows},
                                         {"FastRedraw", &TableDisplayOptions::FastRedraw},
                                         {"DoubleBuffering", &TableDisplayOptions::DoubleBuffering}};
// Written on every save, whether or not a window is open, together with the font record itself.
constexpr StoredValue kFontValues[] = {{"UseSystemFont", &TableDisplayOptions::UseSystemFont},
                                       {"ShowSystemMenu", &TableDisplayOptions::ShowSystemMenu}};
struct StoredColour {
    const char* name;
    ColorRef TableDisplayOptions::*member;
};
constexpr StoredColour kColours[] = {{"GridColor", &TableDisplayOptions::GridColor},
                                     {"TextColor", &TableDisplayOptions::TextColor},
                                     {"BkgColor", &TableDisplayOptions::BkgColor}};

// Builds one colour button whose object name is "ctl" followed by the control's id, the same
// pattern the page gives its other controls.
CColorButton* MakeColour(QWidget* parent, int id, ColorRef automatic)
{
    auto* button = new CColorButton(parent);
    button->setObjectName(QStringLiteral("ctl%1").arg(id));
    button->SetDefaultColor(automatic);
    button->SetTrackSelection(true);
    button->setMinimumWidth(70);
    return button;
}

} // namespace

CTableOptions::~CTableOptions() = default;

CThreeStateCheck::CThreeStateCheck(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    setTristate(true);
}

// A click only ever leads to a definite state. The undecided state comes from ShowSelection alone,
// when the selected tables differ; clicking such a box clears it for all of them, and a second
// click sets it.
void CThreeStateCheck::nextCheckState()
{
    setCheckState(checkState() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
}

// --- Statics -------------------------------------------------------------------------------------

int COptionsPageTables::TableIcon(const QString& table)
{
    // The position in this list fixes the picture: SECURITIES gives 1, ORDERS 2, SVR_EVENTS 16.
    // Nothing here yields picture 0. Inserting a name in the middle shifts the icons of all that
    // follow, so the order must match the picture strip.
    static const char* const kNames[] = {"SECURITIES", "ORDERS",      "STOPORDERS",  "ORDERBOOK",
                                         "TRADES",     "ALL_TRADES",  "POSITIONS",   "FIRM_HOLDING_TOTAL",
                                         "BCMESSAGES", "INDEXES",     "NEWS",        "SVR_FIRMS",
                                         "SVR_CLIENTS", "SVR_POSITIONS", "SVR_CONNECTIONS", "SVR_EVENTS"};
    for (int i = 0; i < int(std::size(kNames)); ++i)
        if (table == QLatin1String(kNames[i]))
            return i + 1;
    // FillTables tests for a negative index and gives such a table the transparent placeholder.
    return -1;
}

// The face name and the size in points. A font record holds a character height as a negative
// number of pixels, hence the minus sign: height -13 at 96 dots per inch shows as 10pt.
// ShowSelection also uses this text to decide whether fonts agree, so two fonts that differ only
// in weight or slant count as the same.
QString COptionsPageTables::FontText(const QByteArray& logFont, int dotsPerInch)
{
    return QStringLiteral("%1; %2pt")
        .arg(LogFontFaceName(logFont))
        .arg(-MulDiv(LogFontHeight(logFont), 72, dotsPerInch));
}

// Maps a flag's index to the record field behind its box, so that ShowSelection and ApplyValues
// can loop over the flags. The order must match the texts and ids in the constructor and the
// constants, such as kGrid, that place the boxes. The index is not checked; callers stay below
// kFlagCount.
int TableDisplayOptions::*COptionsPageTables::FlagMember(int flag)
{
    static int TableDisplayOptions::*const kMembers[kFlagCount] = {
        &TableDisplayOptions::Grid,       &TableDisplayOptions::DragGrid,        &TableDisplayOptions::ColoredRows,
        &TableDisplayOptions::FastRedraw, &TableDisplayOptions::DoubleBuffering, &TableDisplayOptions::UseSystemFont};
    return kMembers[flag];
}

// --- Page ----------------------------------------------------------------------------------------

COptionsPageTables::COptionsPageTables(int slot, QWidget* parent) : COptionsPage(slot, parent)
{
    // The table that was current at the last OK. It is read once here, before any list exists, and
    // FillTables selects it each time it fills the list.
    if (const CProfile* p = AppProfile())
        m_strSelectTable = p->GetProfileString(kInitialization, kOptionsTable, QString());

    m_pSlot = MakeSlotSelector(this, IDC_SLOT);
    m_pStart = MakeSlotSelector(this, IDC_START);
    m_pStart->setFixedWidth(100);
    m_pSaveOnClose = MakeCheck(this, IDC_SAVE_ON_CLOSE, QStringLiteral("Save tables config on close"));

    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QStringLiteral("ctl%1").arg(IDC_TABLES));
    m_pList->setColumnCount(1);
    const QString caption = LoadResString(2009);
    m_pList->setHeaderLabels({caption.isEmpty() ? QStringLiteral("Table Caption") : caption});
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setIconSize(QSize(kIconWidth, 16));
    m_pList->setMinimumWidth(200);

    // Texts and ids are paired by position, and that position is also the index FlagMember takes.
    // Reordering one array alone would tie a box to another flag's value.
    static const char* const kFlagTexts[kFlagCount] = {"Gridlines:",  "Draggable gridlines", "Enable styles and colors",
                                                       "Fast redraw", "Double buffering",    "Use system font"};
    static const int kFlagIds[kFlagCount] = {IDC_GRID,        IDC_DRAG_GRID,        IDC_COLORED_ROWS,
                                             IDC_FAST_REDRAW, IDC_DOUBLE_BUFFERING, IDC_SYSTEM_FONT};
    for (int i = 0; i < kFlagCount; ++i) {
        m_pFlags[i] = new CThreeStateCheck(QString::fromLatin1(kFlagTexts[i]), this);
        m_pFlags[i]->setObjectName(QStringLiteral("ctl%1").arg(kFlagIds[i]));
    }
    const SystemColours& system = GetSystemColours();
    m_pGridColor = MakeColour(this, IDC_GRID_COLOR, kGridAutomatic);
    m_pTextColor = MakeColour(this, IDC_TEXT_COLOR, system.windowText);
    m_pBkgColor = MakeColour(this, IDC_BKG_COLOR, system.window);
    m_pFont = MakeEdit(this, IDC_FONT, 0);
    // The font can be changed only through the button, because a typed name would not produce the
    // full font record that the tables store.
    m_pFont->setReadOnly(true);
    m_pSize = MakeEdit(this, IDC_SIZE, 40);
    m_pSize->setReadOnly(true);
    // The size already appears after the face name in the font box.
    m_pSize->setVisible(false);
    m_pChange = new QPushButton(QStringLiteral("Change..."), this);
    m_pChange->setObjectName(QStringLiteral("ctl%1").arg(IDC_CHANGE_FONT));

    // The look of the selected tables, beside the list.
    auto* look = new QGroupBox(QStringLiteral("Appearance"), this);
    auto* lg = new QGridLayout(look);
    lg->addWidget(m_pFlags[kGrid], 0, 0);
    lg->addWidget(m_pGridColor, 0, 1);
    lg->addWidget(m_pFlags[kDragGrid], 1, 0, 1, 2);
    lg->addWidget(m_pFlags[kColoredRows], 2, 0, 1, 2);
    lg->addWidget(m_pFlags[kFastRedraw], 3, 0, 1, 2);
    lg->addWidget(m_pFlags[kDoubleBuffering], 4, 0, 1, 2);
    lg->addWidget(new QLabel(QStringLiteral("Font:")), 5, 0, 1, 2);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(m_pFont, 1);
    fontRow->addWidget(m_pSize);
    fontRow->addWidget(m_pChange);
    lg->addLayout(fontRow, 6, 0, 1, 2);
    lg->addWidget(m_pFlags[kSystemFont], 7, 0, 1, 2);
    lg->addWidget(new QLabel(QStringLiteral("Text Color:")), 8, 0);
    lg->addWidget(m_pTextColor, 8, 1);
    lg->addWidget(new QLabel(QStringLiteral("Background:")), 9, 0);
    lg->addWidget(m_pBkgColor, 9, 1);
    lg->setRowStretch(10, 1);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Slot:")), 0, 0);
    top->addWidget(m_pSlot, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Start config:")), 0, 2);
    top->addWidget(m_pStart, 0, 3);
    top->addWidget(m_pSaveOnClose, 0, 4);
    top->setColumnStretch(5, 1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_pList, 1);
    middle->addWidget(look);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(middle, 1);

    // Selecting a range or moving through the list with the keys changes the selection many times
    // in a row. Each change restarts this single-shot timer, so the controls are refreshed once,
    // after the last one.
    m_selectionTimer.setSingleShot(true);
    m_selectionTimer.setInterval(kSelectionDelayMs);
    connect(&m_selectionTimer, &QTimer::timeout, this, &COptionsPageTables::ShowSelection);
    // While FillTables rebuilds the list, its selection changes must not start the timer; LoadSlot
    // calls ShowSelection itself once the records are complete.
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_bLoading)
            m_selectionTimer.start();
    });
    // The clicked signal comes from the user's action and not from setCheckState, so ShowSelection
    // can set the boxes without writing back to the records or marking the page as modified.
    for (CThreeStateCheck* box : m_pFlags)
        connect(box, &QCheckBox::clicked, this, [this] {
            ApplyValues();
            SetModified(true);
        });
    for (CColorButton* button : {m_pGridColor, m_pTextColor, m_pBkgColor}) {
        auto colour = [this] {
            ApplyValues();
            SetModified(true);
        };
        // The records follow the button through the whole choice, not just its end. Cancel is
        // handled as well, so that whatever colour the button reports afterwards replaces one that
        // was stored along the way.
        connect(button, &CPickerButton::SelChange, this, colour);
        connect(button, &CPickerButton::SelEndOk, this, colour);
        connect(button, &CPickerButton::SelEndCancel, this, colour);
    }
    connect(m_pChange, &QPushButton::clicked, this, &COptionsPageTables::OnChangeFont);
    connect(m_pSaveOnClose, &QCheckBox::clicked, this, [this] { SetModified(true); });
    connect(m_pStart, &QComboBox::activated, this, [this] { SetModified(true); });
    WatchSlotSelector(m_pSlot, [this] { LoadSlot(); });
}

COptionsPageTables::~COptionsPageTables() = default;

void COptionsPageTables::DoDataExchange(bool save)
{
    (void)save;   // the records hold the values; the controls are read as they change
}

void COptionsPageTables::OnInitDialog()
{
    FillSlotSelector(m_pSlot);
    LoadSlot();
}

// Shows the slot now chosen. The records must be rebuilt before ShowSelection, which reads them
// through the list items. Rebuilding drops the old records, along with any edits in them that were
// not applied.
void COptionsPageTables::LoadSlot()
{
    const CRequestSocket* s = SlotSession();
    m_bLoading = true;
    m_pSaveOnClose->setChecked(s && s->m_bSaveOnClose);
    m_bLoading = false;
    FillStartCombo();
    FillTables();
    ShowSelection();
}

void COptionsPageTables::FillStartCombo()
{
    // Clearing and refilling the box would otherwise send index changes as if the choice had
    // moved.
    const QSignalBlocker quiet(m_pStart);
    m_pStart->clear();
    // Each entry carries its slot number as data, because the extra first entry shifts the rows:
    // slot 2 stands in row 3. Default carries -1.
    m_pStart->addItem(QStringLiteral("Default"), -1);
    const CVormlinkApp* app = CVormlinkApp::Instance();
    const CRequestSocket* s = SlotSession();
    for (int i = 0; app && i < app->SlotCount(); ++i)
        m_pStart->addItem(FormatUInt02(uint32_t(i)), i);
    // With no session, or with a stored number that matches no entry, the box shows nothing; OnOK
    // then leaves the slot's start number as it was.
    m_pStart->setCurrentIndex(s ? m_pStart->findData(s->m_nStartSection) : -1);
}

// Rebuilds the records and the list together, since each list item refers to its record by
// position. This frees the old records, so a pointer obtained from SelectedRecords must not be
// used after it.
void COptionsPageTables::FillTables()
{
    // A refresh still pending from the old list is no longer wanted; LoadSlot shows the new
    // selection directly.
    m_selectionTimer.stop();
    m_bLoading = true;
    m_pList->clear();
    m_records.clear();

    CRequestSocket* s = SlotSession();
    if (s) {
        QStringList open;
        {
            // The lock covers only the copying of the names. The records, which need the windows
            // and the profile, are built after it is released.
            CReadWriteLockGuard guard(s->m_openTablesLock, CReadWriteLockGuard::Read);
            for (const auto& entry : s->m_openTables)
                if (entry && entry->replica)
                    open << entry->replica->m_strTableName;
        }
        // The list follows the order of the interface's table definitions, not the order in which
        // tables were opened. A table opened several times still gets one row, because the names
        // are only tested for presence. ORDERBOOK is listed even when it is not among the open
        // ones.
        const CMicexMessages& tables = s->m_exchangeIface.GetTables();
        for (qsizetype i = 0; i < tables.GetCount(); ++i) {
            const CMicexMessage* table = tables.GetAt(i);
            if (!table || !(open.contains(table->m_strName) || table->m_strName == QLatin1String("ORDERBOOK")))
                continue;
            auto record = std::make_unique<CTableOptions>();
            record->m_nIndex = table->m_nIndex;
            record->m_nCode = table->m_nCode;
            record->m_strName = table->m_strName;
            record->m_strCaption = table->m_strCaption;
            record->m_nIcon = TableIcon(table->m_strName);
            m_records.push_back(std::move(record));
        }
    }

    const QList<QPixmap> icons = LoadResImageStrip(194, kIconWidth);
    QPixmap blank(kIconWidth, 16);
    blank.fill(Qt::transparent);
    const QFontMetrics metrics(m_pList->font());
    int widest = 0;
    m_pList->setUpdatesEnabled(false);
    for (size_t i = 0; i < m_records.size(); ++i) {
        CTableOptions& record = *m_records[i];
        FillRecord(record);
        auto* item = new QTreeWidgetItem(m_pList, {record.m_strCaption});
        // The link from the row back to its record, read again by SelectedRecords and OnOK.
        item->setData(0, Qt::UserRole, qulonglong(i));
        // A table without an icon keeps its caption in line with the others.
        item->setIcon(0, QIcon(record.m_nIcon >= 0 && record.m_nIcon < icons.size() ? icons[record.m_nIcon] : blank));
        if (!m_strSelectTable.isEmpty() && record.m_strName == m_strSelectTable) {
            m_pList->setCurrentItem(item);
            item->setSelected(true);
            m_pList->scrollToItem(item);
        }
        widest = std::max(widest, metrics.horizontalAdvance(record.m_strCaption));
    }
    // The caption, its icon and the item's margins; the column fills the
    // list when the list is wider.
    m_pList->header()->setMinimumSectionSize(std::max(widest + kIconWidth + 16, 80));
    // For a widest caption of 100 pixels this gives 100 + 20 + 16 = 136; a caption of 30 would
    // give 66 and is raised to 80.
    m_pList->setColumnWidth(0, std::max(widest + kIconWidth + 16, 80));
    m_pList->setUpdatesEnabled(true);
    m_bLoading = false;
}

// Fills the look from the first open window that can supply it; further windows of the same table
// are not consulted. Otherwise it starts from defaults and lays the stored values over them, so a
// value missing from the profile keeps its default. Without a session or a profile the defaults
// stand.
void COptionsPageTables::FillRecord(CTableOptions& record) const
{
    // A window of the table gives its own look.
    for (CChildFrameBase* frame : FindTableFrames(m_nSlot, record.m_strName))
        if (frame->GetDisplayOptions(record.m_display))
            return;

    TableDisplayOptions& d = record.m_display;
    const SystemColours& system = GetSystemColours();
    // Starts from a clean set, so that nothing a window may have written before declining is left
    // in the record.
    d = TableDisplayOptions();
    d.ColoredRows = ColoredRowsByDefault(record.m_strName) ? 1 : 0;
    d.TextColor = system.windowText;
    d.BkgColor = system.window;
    d.LF = LogFontFromFont(font());
    const CRequestSocket* s = SlotSession();
    const CProfile* p = AppProfile();
    if (!s || !p)
        return;
    const QString key = s->GetStartDocumentKey(record.m_strName, QString(), QString());
    using Values = std::span<const StoredValue>;
    // The member's present value is passed as the default, which is why the defaults above have to
    // be set first.
    for (Values values : {Values(kWindowValues), Values(kFontValues)})
        for (const StoredValue& v : values)
            d.*v.member = p->GetProfileInt(key, QString::fromLatin1(v.name), d.*v.member);
    for (const StoredColour& c : kColours)
        d.*c.member = ColorRef(p->GetProfileInt(key, QString::fromLatin1(c.name), int(d.*c.member)));
    // Only a whole font record counts.
    QByteArray lf;
    if (p->GetProfileBinary(key, QStringLiteral("LF"), lf) && lf.size() == kLogFontSize)
        d.LF = lf;
}

// The records of the selected rows, in list order. The pointers still belong to m_records. An
// index outside the records is skipped rather than trusted.
QList<CTableOptions*> COptionsPageTables::SelectedRecords() const
{
    QList<CTableOptions*> records;
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_pList->topLevelItem(i);
        const size_t index = item->data(0, Qt::UserRole).toULongLong();
        if (item->isSelected() && index < m_records.size())
            records << m_records[index].get();
    }
    return records;
}

// Brings the controls in line with the selected records. Where the records agree a control shows
// their common value; where they differ it shows an undecided state, which ApplyValues recognises
// and leaves alone. With nothing selected the controls are disabled and keep their last values.
void COptionsPageTables::ShowSelection()
{
    m_selectionTimer.stop();
    const QList<CTableOptions*> selected = SelectedRecords();
    QList<QWidget*> controls{m_pChange, m_pGridColor, m_pTextColor, m_pBkgColor};
    for (CThreeStateCheck* box : m_pFlags)
        controls << box;
    if (selected.isEmpty()) {
        for (QWidget* control : controls)
            control->setEnabled(false);
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    // 96 dots per inch stands in when there is no screen, so that font sizes can still be worked
    // out.
    const int dpi = screen ? qRound(screen->logicalDotsPerInchY()) : 96;
    // Counts how many selected records have each flag set. With three tables selected, 0 clears
    // the box, 3 checks it, and 1 or 2 leave it undecided.
    int counts[kFlagCount] = {};
    ColorRef grid = selected.first()->m_display.GridColor;
    ColorRef text = selected.first()->m_display.TextColor;
    ColorRef bkg = selected.first()->m_display.BkgColor;
    QString fontText = FontText(selected.first()->m_display.LF, dpi);
    for (const CTableOptions* record : selected) {
        const TableDisplayOptions& d = record->m_display;
        for (int f = 0; f < kFlagCount; ++f)
            counts[f] += d.*FlagMember(f) ? 1 : 0;
        // The first record sets the value to compare with. Once a difference has turned it into
        // ColorNone, no later record can bring a colour back; the cleared font text works the same
        // way.
        if (d.GridColor != grid)
            grid = ColorNone;
        if (d.TextColor != text)
            text = ColorNone;
        if (d.BkgColor != bkg)
            bkg = ColorNone;
        if (FontText(d.LF, dpi) != fontText)
            fontText.clear();
    }
    for (int f = 0; f < kFlagCount; ++f)
        m_pFlags[f]->setCheckState(counts[f] == 0                      ? Qt::Unchecked
                                   : counts[f] == int(selected.size()) ? Qt::Checked
                                                                       : Qt::PartiallyChecked);
    m_pFont->setText(fontText);
    m_pGridColor->SetColor(grid);
    m_pTextColor->SetColor(text);
    m_pBkgColor->SetColor(bkg);
    for (QWidget* control : controls)
        control->setEnabled(true);
}

// Copies all decided controls into every selected record, not just the one that was changed. Only
// the records change here; windows and profile wait for OnOK.
void COptionsPageTables::ApplyValues()
{
    for (CTableOptions* record : SelectedRecords()) {
        TableDisplayOptions& d = record->m_display;
        // An undecided box leaves each record as it is.
        for (int f = 0; f < kFlagCount; ++f)
            if (m_pFlags[f]->checkState() != Qt::PartiallyChecked)
                d.*FlagMember(f) = m_pFlags[f]->checkState() == Qt::Checked ? 1 : 0;
        // So does a colour button showing no colour: the selected tables
        // differ in it, and no record is to lose its own colour.
        const std::pair<CColorButton*, ColorRef*> colours[] = {
            {m_pGridColor, &d.GridColor}, {m_pTextColor, &d.TextColor}, {m_pBkgColor, &d.BkgColor}};
        for (const auto& [button, value] : colours)
            if (button->CurrentColor() != ColorNone)
                *value = button->CurrentColor();
    }
}

void COptionsPageTables::OnChangeFont()
{
    const QList<CTableOptions*> shown = SelectedRecords();
    if (shown.isEmpty())
        return;
    // The dialog opens with the font of the first selected table, even when the others have
    // different ones.
    QFont chosen = font();
    FontFromLogFont(shown.first()->m_display.LF, chosen);
    // The page itself may be destroyed while the dialog is open. The guard is tested before any
    // member is touched again.
    const QPointer<COptionsPageTables> alive(this);
    if (!PickFont(this, chosen) || !alive)
        return;
    // The font dialog runs a loop of its own, in which the list can be
    // filled again (another slot chosen): the records selected before it may
    // be gone. The font goes to the tables selected now.
    const QList<CTableOptions*> selected = SelectedRecords();
    if (selected.isEmpty())
        return;
    // The page offers no effects: neither underline nor strike-out is kept.
    chosen.setUnderline(false);
    chosen.setStrikeOut(false);
    const QByteArray record = LogFontFromFont(chosen);
    for (CTableOptions* r : selected)
        r->m_display.LF = record;
    m_pFont->setText(LogFontFaceName(record));
    SetModified(true);
}

// Carries one record to its table. Open windows take the new look whether or not the slot saves
// its windows; the profile is written only if it does.
void COptionsPageTables::ApplyRecord(CTableOptions& record) const
{
    CRequestSocket* s = SlotSession();
    const QList<CChildFrameBase*> frames = FindTableFrames(m_nSlot, record.m_strName);
    for (CChildFrameBase* frame : frames)
        frame->SetDisplayOptions(record.m_display);
    CProfile* p = AppProfile();
    if (!s || !s->m_bSaveOnClose || !p)
        return;
    const QString key = s->GetDocumentKey(record.m_strName, QString(), QString());
    const TableDisplayOptions& d = record.m_display;
    auto write = [&](const char* name, int value) { p->WriteProfileInt(key, QString::fromLatin1(name), value); };
    // An open window stores the rest of its look itself when it closes.
    if (frames.isEmpty()) {
        for (const StoredValue& v : kWindowValues)
            write(v.name, d.*v.member);
        for (const StoredColour& c : kColours)
            write(c.name, int(d.*c.member));
    }
    // The same size test as in FillRecord, so an incomplete font record is neither stored nor read
    // back.
    if (d.LF.size() == kLogFontSize)
        p->WriteProfileBinary(key, QStringLiteral("LF"), d.LF);
    for (const StoredValue& v : kFontValues)
        write(v.name, d.*v.member);
}

// Applies the selected records, then the slot's own settings, and writes the profile out at the
// end. Records that are not selected are passed over, even if they were edited earlier while
// selected.
bool COptionsPageTables::OnOK()
{
    CRequestSocket* s = SlotSession();
    CProfile* p = AppProfile();
    // 1. The selected records, in list order.
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_pList->topLevelItem(i);
        const size_t index = item->data(0, Qt::UserRole).toULongLong();
        if (!item->isSelected() || index >= m_records.size())
            continue;
        ApplyRecord(*m_records[index]);
        // Just one name is remembered, that of the current row, and only if that row is also
        // selected.
        if (item == m_pList->currentItem() && p)
            p->WriteProfileString(kInitialization, kOptionsTable, m_records[index]->m_strName);
    }
    // 2. The slot's start set and its saving on close.
    if (s) {
        s->m_bSaveOnClose = m_pSaveOnClose->isChecked() ? 1 : 0;
        // An empty start box means no choice could be shown, so the slot keeps its number.
        // Choosing Default stores -1.
        if (m_pStart->currentIndex() >= 0)
            s->m_nStartSection = m_pStart->currentData().toInt();
        if (p) {
            const QString section = s->SlotSection("Initialization\\");
            p->WriteProfileInt(section, QStringLiteral("SaveOnClose"), s->m_bSaveOnClose);
            p->WriteProfileInt(section, QStringLiteral("Start"), s->m_nStartSection);
        }
        // Called after the start number has been set, so that the session loads its sections with
        // the new choice in place.
        s->LoadDocumentSections();
    }
    // Comes after the last write, so that the table looks and the slot settings go out together.
    if (p)
        p->Flush();
    // 3.
    ShowSelection();
    return true;
}
