/*
 * Lets the user pick securities of one session slot and returns them as CSecurity entries that
 * carry the attributes set beside the lists. Data runs downward: the slot supplies the boards, the
 * selected boards decide which securities are listed, and accept() copies the selected securities
 * into m_result. A change at one level therefore refills its own list, then the one below, and
 * ends with UpdateControls(). List rows keep raw pointers to the session's items, so a change of
 * slot has to refill both lists. Settings are loaded once in OnInitDialog() and saved as the
 * window closes, while the per-slot part is also swapped on each change of slot.
 */
#include "orders/SelectSecCode.h"

#include "controls/ControlSettings.h"
#include "controls/ListCtrlEx.h"
#include "controls/WindowPlacement.h"
#include "core/ScaledDecimal.h"
#include "core/TextHelpers.h"
#include "orders/DialogColumns.h"
#include "platform/Profile.h"
#include "resources/strings/StringTable.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Security.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// In the column order of BoardText(); passed to StoredColumnWidth() together with the profile
// section.
constexpr int kBoardWidths[3] = {80, 250, 50};
constexpr int kSecurityWidths[4] = {80, 120, 120, 200};
// In the same order as the entries of m_type: BROKER is "B", MICEX "M", MAX "A" and MICEX0 "0".
// The profile and CSecurity::type hold these codes, not the combo index, so both orders have to
// change together.
const char* const kTypes[4] = {"B", "M", "A", "0"};

// The control number goes into the object name, which makes the control reachable through
// findChild(), as UpdateControls() does for the OK button.
QLineEdit* Edit(int id, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QStringLiteral("ctl%1").arg(id));
    return e;
}

QCheckBox* Box(const QString& text, int id, QWidget* parent)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QStringLiteral("ctl%1").arg(id));
    return c;
}

// An edit with up and down arrows: each step adds to what the edit holds.
QWidget* WithArrows(QLineEdit* edit, int id, const std::function<void(int step)>& step, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    edit->setMaximumWidth(60);
    row->addWidget(edit);
    auto* arrows = new QWidget(box);
    arrows->setObjectName(QStringLiteral("ctl%1").arg(id));
    auto* column = new QVBoxLayout(arrows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Up is created first, so it lands on top of the column.
    for (int sign : {1, -1}) {
        auto* b = new QToolButton(arrows);
        b->setArrowType(sign > 0 ? Qt::UpArrow : Qt::DownArrow);
        b->setFixedSize(16, 11);
        // A held arrow keeps emitting clicked, so the value goes on stepping until the button is
        // released.
        b->setAutoRepeat(true);
        // The lambda owns a copy of the step function, because the caller's is a temporary; box as
        // the context ends the connection together with the widget.
        QObject::connect(b, &QToolButton::clicked, box, [step, sign] { step(sign); });
        column->addWidget(b);
    }
    row->addWidget(arrows);
    return box;
}

CListCtrlEx* List(int id, QWidget* parent)
{
    auto* l = new CListCtrlEx(parent);
    l->setObjectName(QStringLiteral("ctl%1").arg(id));
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    l->SetGridLines(true);
    l->m_bDraggableGridlines = true;
    return l;
}

// Serves both as the cell text and as the sort key in FillBoardList(), so the boards sort by
// exactly what is shown.
QString BoardText(const CLBoard& b, int column)
{
    switch (column) {
    case 0: return b.BOARDID.trimmed();
    case 1: return b.BOARDNAME.trimmed();
    default: return b.STATUS.trimmed();
    }
}

QString SecurityText(const CLSecurity& s, int column)
{
    switch (column) {
    case 0: return s.SECBOARD.trimmed();
    case 1: return s.SECCODE.trimmed();
    case 2: return s.GetDisplayName().trimmed();
    default: return s.SECNAME.trimmed();
    }
}

// The text a sort compares: the raw short name, not the display name shown.
QString SecuritySortText(const CLSecurity& s, int column)
{
    return column == 2 ? s.SHORTNAME : SecurityText(s, column);
}

// Reverses the cast made when the lists are filled. Nothing checks the type: Row must be CLBoard
// for m_boards and CLSecurity for m_securities, and the session's item must still exist.
template <class Row>
Row* ItemRow(const CListCtrlEx* list, int row)
{
    return reinterpret_cast<Row*>(quintptr(list->GetItemData(row).toLongLong()));
}

} // namespace

// Builds only widgets and connections; session data and settings wait for OnInitDialog(). A slot
// of -1 means the caller names none, and m_bRememberSlot then makes LoadSettings() take the slot
// used last time and SaveSettings() store it again.
CSelectSecCode::CSelectSecCode(int slot, int depository, bool crossBoard, QWidget* parent)
    : QDialog(parent), m_nSlot(slot), m_nDepository(depository), m_bCrossBoard(crossBoard), m_bRememberSlot(slot == -1)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("Select Instruments"));
    setSizeGripEnabled(true);
    m_slot = new QComboBox(this);
    m_slot->setObjectName(QStringLiteral("ctl1514"));
    m_boardFilter = Edit(1698, this);
    m_boards = List(1060, this);
    m_codeFilter = Edit(1699, this);
    m_activeOnly = Box(QStringLiteral("&Active Only"), 1495, this);
    m_securities = List(1101, this);
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("ctl1103"));
    m_selected = new QLabel(this);
    m_selected->setObjectName(QStringLiteral("ctl1105"));
    m_depo = new QComboBox(this);
    m_depo->setObjectName(QStringLiteral("ctl1650"));
    m_depo->setEditable(true);
    m_depoName = Edit(1142, this);
    m_depoName->setReadOnly(true);
    m_listA = Box(QStringLiteral("List A"), 1622, this);
    m_listB = Box(QStringLiteral("List B"), 1623, this);
    m_category = Edit(1489, this);
    m_group = Edit(1758, this);
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("ctl1762"));
    m_type->addItems({QStringLiteral("BROKER"), QStringLiteral("MICEX"), QStringLiteral("MAX"), QStringLiteral("MICEX0")});
    m_discountLong = Edit(1764, this);
    m_discountShort = Edit(1766, this);
    m_cirl = Box(QStringLiteral("CIRL"), 1704, this);

    // Text that is no number reads as 0, so from an empty edit up gives 1, and down gives -1,
    // which is written as 0. The sum is taken in 64 bits because 2147483647 + 1 would overflow an
    // int before the cap applies.
    auto counter = [](QLineEdit* edit) {
        return [edit](int step) {
            // An arrow at the largest number stays there.
            const int64_t sum = std::min<int64_t>(int64_t(edit->text().trimmed().toInt()) + step, INT32_MAX);
            edit->setText(sum < 0 ? QStringLiteral("0") : QString::number(sum));
        };
    };
    // Counts in hundredths: "1.50" is read as 150, so an up step gives 1.51, and with Ctrl held
    // the step is 100 and gives 2.50. Anything below zero becomes 0.00.
    auto discount = [](QLineEdit* edit) {
        return [edit](int step) {
            if (QApplication::keyboardModifiers() & Qt::ControlModifier)
                step *= 100;
            const int64_t sum = ParseScaledDecimal(edit->text(), 2) + step;
            edit->setText(sum < 0 ? QStringLiteral("0.00") : FormatScaled(sum, 2, false, false));
        };
    };

    // One parent for all the attribute rows lets UpdateControls() hide them with a single call.
    // m_cirl is laid out outside it and is not hidden with them.
    m_attributes = new QWidget(this);
    auto* attributes = new QGridLayout(m_attributes);
    attributes->setContentsMargins(0, 0, 0, 0);
    attributes->addWidget(new QLabel(QStringLiteral("Category:"), m_attributes), 0, 0);
    attributes->addWidget(WithArrows(m_category, 1498, counter(m_category), m_attributes), 0, 1);
    attributes->addWidget(new QLabel(QStringLiteral("Group:"), m_attributes), 1, 0);
    attributes->addWidget(WithArrows(m_group, 1770, counter(m_group), m_attributes), 1, 1);
    attributes->addWidget(new QLabel(QStringLiteral("Type:"), m_attributes), 2, 0);
    attributes->addWidget(m_type, 2, 1);
    attributes->addWidget(new QLabel(QStringLiteral("D.Long:"), m_attributes), 3, 0);
    attributes->addWidget(WithArrows(m_discountLong, 1499, discount(m_discountLong), m_attributes), 3, 1);
    attributes->addWidget(new QLabel(QStringLiteral("%"), m_attributes), 3, 2);
    attributes->addWidget(new QLabel(QStringLiteral("D.Short:"), m_attributes), 4, 0);
    attributes->addWidget(WithArrows(m_discountShort, 1771, discount(m_discountShort), m_attributes), 4, 1);
    attributes->addWidget(new QLabel(QStringLiteral("%"), m_attributes), 4, 2);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    // UpdateControls() looks the OK button up by this name; renaming it here alone would leave the
    // button permanently enabled.
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ctl1"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("ctl2"));
    connect(box, &QDialogButtonBox::accepted, this, &CSelectSecCode::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CSelectSecCode::reject);

    auto* right = new QVBoxLayout;
    right->addWidget(box);
    right->addWidget(m_listA);
    right->addWidget(m_listB);
    right->addStretch(1);
    right->addWidget(m_activeOnly);
    right->addWidget(m_attributes);
    right->addWidget(m_cirl);
    right->addStretch(1);

    auto* left = new QGridLayout;
    left->addWidget(new QLabel(QStringLiteral("Slot:"), this), 0, 0);
    left->addWidget(m_slot, 0, 1);
    auto* boardsLabel = new QLabel(QStringLiteral("&Boards:"), this);
    boardsLabel->setBuddy(m_boardFilter);
    left->addWidget(boardsLabel, 1, 0);
    left->addWidget(m_boardFilter, 1, 1);
    left->addWidget(m_boards, 2, 0, 1, 2);
    auto* securitiesLabel = new QLabel(QStringLiteral("&Securities:"), this);
    securitiesLabel->setBuddy(m_codeFilter);
    left->addWidget(securitiesLabel, 3, 0);
    left->addWidget(m_codeFilter, 3, 1);
    left->addWidget(m_securities, 4, 0, 1, 2);
    auto* counters = new QHBoxLayout;
    counters->addWidget(new QLabel(QStringLiteral("Total:"), this));
    counters->addWidget(m_total);
    counters->addSpacing(12);
    counters->addWidget(new QLabel(QStringLiteral("Selected:"), this));
    counters->addWidget(m_selected);
    counters->addStretch(1);
    counters->addWidget(m_depo);
    counters->addWidget(m_depoName);
    left->addLayout(counters, 5, 0, 1, 2);
    left->setRowStretch(2, 1);
    left->setRowStretch(4, 2);

    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(right);
    resize(720, 520);

    connect(m_slot, &QComboBox::currentIndexChanged, this, [this] { OnSlotChange(); });
    // The securities are refilled explicitly because FillBoardList() blocks the selection signal
    // that would otherwise do it.
    connect(m_boardFilter, &QLineEdit::textChanged, this, [this] {
        FillBoardList();
        FillSecurityList();
        UpdateControls();
    });
    connect(m_codeFilter, &QLineEdit::textChanged, this, [this] {
        FillSecurityList();
        UpdateControls();
    });
    // Uses clicked, which setChecked() does not emit, so restoring the box in LoadSettings() does
    // not start a refill.
    connect(m_activeOnly, &QCheckBox::clicked, this, [this] {
        FillSecurityList();
        UpdateControls();
    });
    connect(m_securities, &QAbstractItemView::doubleClicked, this, [this] { accept(); });
    // Key presses in the two lists pass through eventFilter() first; the other controls are not
    // filtered.
    m_boards->installEventFilter(this);
    m_securities->installEventFilter(this);
}

// Covers a window destroyed without passing through done(). m_bSaved prevents a second save, and
// m_nSlot must still be the slot that was registered, which is why OnSlotChange() unregisters
// before it changes the number.
CSelectSecCode::~CSelectSecCode()
{
    if (m_bInitialized && !m_bSaved)
        SaveSettings();
    if (m_bRegistered)
        UnregisterSlotWindow(m_nSlot, this);
}

// Looked up anew on each call, so it follows m_nSlot. The result can be null, and the callers test
// for that.
CRequestSocket* CSelectSecCode::Session() const
{
    return GetSlot(m_nSlot);
}

// Slot 0 and the unset slot -1 share the "_Default" section; each higher slot gets a section named
// after its number.
QString CSelectSecCode::SlotSection() const
{
    return MainSection() + (m_nSlot <= 0 ? QStringLiteral("\\_Default") : u'\\' + FormatUInt02(uint32_t(m_nSlot)));
}

// The members' present values serve as defaults, so a slot with nothing saved takes over the board
// and filters of the slot shown before it.
void CSelectSecCode::LoadSlotSettings()
{
    CProfile* p = AppProfile();
    if (!p)
        return;
    const QString s = SlotSection();
    m_strBoard = p->GetProfileString(s, QStringLiteral("CurrentSecBoard"), m_strBoard);
    m_strDepo = p->GetProfileString(s, QStringLiteral("CurrentDepoID"), m_strDepo);
    m_strBoardFilter = p->GetProfileString(s, QStringLiteral("SecBoardFilter"), m_strBoardFilter);
    m_strCodeFilter = p->GetProfileString(s, QStringLiteral("SecCodeFilter"), m_strCodeFilter);
    // Without the blockers each setText() would refill the lists, at the first load even before
    // their columns exist. Callers refill once themselves afterwards.
    const QSignalBlocker a(m_boardFilter), b(m_codeFilter);
    m_boardFilter->setText(m_strBoardFilter);
    m_codeFilter->setText(m_strCodeFilter);
    m_depo->setCurrentText(m_strDepo);
}

// Writes to the section of the current m_nSlot, so it has to run before the number changes. The
// board comes from m_strBoard, which FillSecurityList() keeps up to date: the single selected
// board, or empty when none or several are selected.
void CSelectSecCode::SaveSlotSettings()
{
    CProfile* p = AppProfile();
    if (!p)
        return;
    const QString s = SlotSection();
    p->WriteProfileString(s, QStringLiteral("CurrentSecBoard"), m_strBoard);
    p->WriteProfileString(s, QStringLiteral("CurrentDepoID"), m_depo->currentText());
    p->WriteProfileString(s, QStringLiteral("SecBoardFilter"), m_boardFilter->text());
    p->WriteProfileString(s, QStringLiteral("SecCodeFilter"), m_codeFilter->text());
}

void CSelectSecCode::LoadSettings()
{
    CProfile* p = AppProfile();
    if (!p)
        return;
    // Taken only when the caller named no slot; an explicit slot wins over the remembered one.
    const int remembered = p->GetProfileInt(MainSection(), QStringLiteral("CurrentSlotID"), m_nSlot);
    if (m_bRememberSlot)
        m_nSlot = remembered;
    RestoreWindowPlacement(MainSection(), this);
    const QString boards = MainSection() + QStringLiteral("\\Columns");
    const QString securities = MainSection() + QStringLiteral("\\Columns2");
    // Index 0 is the board list and index 1 the securities. A column of -1 means no sort column;
    // the direction is 1 for ascending, -1 for descending and 0 for the order of the row ids.
    m_sortColumn[0] = p->GetProfileInt(boards, QStringLiteral("CurrentColumn"), -1);
    m_sortDir[0] = p->GetProfileInt(boards, QStringLiteral("SortDir"), 0);
    m_sortColumn[1] = p->GetProfileInt(securities, QStringLiteral("CurrentColumn"), -1);
    m_sortDir[1] = p->GetProfileInt(securities, QStringLiteral("SortDir"), 0);
    m_listA->setChecked(p->GetProfileInt(securities, QStringLiteral("ListA"), 1) != 0);
    m_listB->setChecked(p->GetProfileInt(securities, QStringLiteral("ListB"), 0) != 0);
    m_category->setText(QString::number(p->GetProfileInt(securities, QStringLiteral("Category"), 0)));
    m_group->setText(QString::number(p->GetProfileInt(securities, QStringLiteral("Group"), 0)));
    const QString type = p->GetProfileString(securities, QStringLiteral("Type"), QStringLiteral("M"));
    // A profile without the key yields "M" and so index 1, while a stored code that matches none
    // of the four leaves index 0, "B".
    int typeIndex = 0;
    for (int i = 0; i < 4; ++i)
        if (type == QLatin1String(kTypes[i]))
            typeIndex = i;
    m_type->setCurrentIndex(typeIndex);
    // Discounts are stored as whole hundredths, so a stored 250 shows as 2.50.
    m_discountLong->setText(FormatScaled(p->GetProfileInt(securities, QStringLiteral("DiscountLong"), 0), 2, false, false));
    m_discountShort->setText(
        FormatScaled(p->GetProfileInt(securities, QStringLiteral("DiscountShort"), 0), 2, false, false));
    // SaveSettings() uses the same spelling of this key; changing it in one place only would lose
    // the stored choice.
    m_activeOnly->setChecked(p->GetProfileInt(securities, QStringLiteral("ActiveSecuritesOnly"), 1) != 0);
    // Comes last because its section name depends on m_nSlot, which may have been replaced above.
    LoadSlotSettings();
}

void CSelectSecCode::SaveSettings()
{
    // Set before the profile is checked, so without a profile the destructor does not try again.
    m_bSaved = true;
    CProfile* p = AppProfile();
    if (!p)
        return;
    // A slot named by the caller must not replace the remembered one.
    if (m_bRememberSlot)
        p->WriteProfileInt(MainSection(), QStringLiteral("CurrentSlotID"), m_nSlot);
    SaveWindowPlacement(MainSection(), this);
    const QString boards = MainSection() + QStringLiteral("\\Columns");
    const QString securities = MainSection() + QStringLiteral("\\Columns2");
    SaveColumnWidths(boards, *m_boards);
    SaveColumnWidths(securities, *m_securities);
    p->WriteProfileInt(boards, QStringLiteral("CurrentColumn"), m_sortColumn[0]);
    p->WriteProfileInt(boards, QStringLiteral("SortDir"), m_sortDir[0]);
    p->WriteProfileInt(securities, QStringLiteral("CurrentColumn"), m_sortColumn[1]);
    p->WriteProfileInt(securities, QStringLiteral("SortDir"), m_sortDir[1]);
    p->WriteProfileInt(securities, QStringLiteral("ListA"), m_listA->isChecked() ? 1 : 0);
    p->WriteProfileInt(securities, QStringLiteral("ListB"), m_listB->isChecked() ? 1 : 0);
    p->WriteProfileInt(securities, QStringLiteral("Category"), m_category->text().trimmed().toInt());
    p->WriteProfileInt(securities, QStringLiteral("Group"), m_group->text().trimmed().toInt());
    // With no current entry the index is -1; the bound turns that into 0, so "B" is written
    // instead of reading outside the table.
    p->WriteProfileString(securities, QStringLiteral("Type"),
                          QString::fromLatin1(kTypes[qBound(0, m_type->currentIndex(), 3)]));
    p->WriteProfileInt(securities, QStringLiteral("DiscountLong"), int(ParseScaledDecimal(m_discountLong->text(), 2)));
    p->WriteProfileInt(securities, QStringLiteral("DiscountShort"), int(ParseScaledDecimal(m_discountShort->text(), 2)));
    p->WriteProfileInt(securities, QStringLiteral("TurboTrade"), m_cirl->isChecked() ? 1 : 0);
    p->WriteProfileInt(securities, QStringLiteral("ActiveSecuritesOnly"), m_activeOnly->isChecked() ? 1 : 0);
    SaveSlotSettings();
}

void CSelectSecCode::FillSlotCombo()
{
    // clear() and addItem() move the current index, and each move would run OnSlotChange() and
    // save and reload settings.
    const QSignalBlocker quiet(m_slot);
    m_slot->clear();
    ISlotArray* array = GetSlotArray();
    const int count = array ? array->SlotCount() : 0;
    QList<QPair<QString, int>> entries;
    // Slots without a session are listed too, by their number alone.
    for (int i = 0; i < count; ++i) {
        const CRequestSocket* s = array->GetSlot(i);
        QString text = FormatUInt02(uint32_t(i));
        // The caption is preferred; without one the server and port identify the slot, in the form
        // "number [server:port]".
        if (s && !s->m_strCaption.trimmed().isEmpty())
            text += u' ' + s->m_strCaption;
        else if (s && !s->m_strServer.isEmpty())
            text = QStringLiteral("%1 [%2:%3]").arg(text, s->m_strServer).arg(s->m_nRemotePort);
        entries.append({text, i});
    }
    // Pairs compare by text first and by slot index on a tie.
    std::sort(entries.begin(), entries.end());
    // The slot index travels as item data because after the sort the position in the combo need
    // not equal it.
    for (const auto& [text, index] : entries) {
        m_slot->addItem(text, index);
        if (index == m_nSlot)
            m_slot->setCurrentIndex(m_slot->count() - 1);
    }
}

// Initializes before the base class handles the event, so the lists are filled and the placement
// restored by then.
void CSelectSecCode::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void CSelectSecCode::OnInitDialog()
{
    // A show event arrives each time the window is shown; a second pass would insert the columns
    // and make the connections again.
    if (m_bInitialized)
        return;
    m_bInitialized = true;
    ApplyModalDialogOpacity(this);
    if (Session())
        m_bRegistered = RegisterSlotWindow(m_nSlot, this);
    LoadSettings();
    // Needs the final m_nSlot to mark the current entry, so it follows LoadSettings().
    FillSlotCombo();
    if (m_nDepository > 0 && !m_bCrossBoard)
        m_depo->clear();
    for (int c = 0; c < 3; ++c) {
        // The resource text holds two parts separated by a line break: "A\nB" gives "A" as the
        // first text and "B" as the second, and without a break the second is empty.
        const QString text = LoadResString(2560 + c);
        const int width = StoredColumnWidth(MainSection() + QStringLiteral("\\Columns"), c, kBoardWidths[c]);
        m_boards->InsertColumn(c, text.section(u'\n', 0, 0), text.section(u'\n', 1), 0, width, c);
    }
    for (int c = 0; c < 4; ++c) {
        const QString text = LoadResString(2580 + c);
        const int width = StoredColumnWidth(MainSection() + QStringLiteral("\\Columns2"), c, kSecurityWidths[c]);
        m_securities->InsertColumn(c, text.section(u'\n', 0, 0), text.section(u'\n', 1), 0, width, c);
    }
    // A change of selected boards changes which securities qualify. The fill methods block this
    // signal while they work, so it runs only for selections made outside them.
    connect(m_boards->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        FillSecurityList();
        UpdateControls();
    });
    connect(m_securities->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        m_selected->setText(QString::number(m_securities->selectionModel()->selectedRows().size()));
        UpdateControls();
    });
    connect(m_boards->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { OnSortClick(0, c); });
    connect(m_securities->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { OnSortClick(1, c); });
    // Boards first: FillSecurityList() reads the selection that FillBoardList() restores.
    FillBoardList();
    FillSecurityList();
    UpdateControls();
    const CRequestSocket* s = Session();
    // An unset slot of -1 would turn into a huge unsigned number, so it is shown as 0.
    setWindowTitle(QStringLiteral("%1: %2").arg(s ? s->GetCaption() : FormatUInt02(uint32_t(qMax(0, m_nSlot))),
                                                QStringLiteral("Select Instruments")));
}

// Rebuilds the boards from the session and selects the one named by m_strBoard again. Call
// FillSecurityList() afterwards, since the security rows depend on that selection and no signal
// announces it.
void CSelectSecCode::FillBoardList()
{
    CRequestSocket* s = Session();
    const QSignalBlocker quiet(m_boards->selectionModel());
    // Clearing comes before the session test, so a slot without a session shows an empty list
    // rather than the previous slot's rows.
    m_boards->DeleteAllItems();
    if (!s)
        return;
    const QString filter = m_boardFilter->text();
    std::vector<CLBoard*> rows;
    // An empty filter lets every board through; items that are not CLBoard are skipped.
    for (CItem* item : s->m_BOARDS)
        if (auto* b = dynamic_cast<CLBoard*>(item); b && (filter.isEmpty() || MatchFilterList(b->BOARDID, filter)))
            rows.push_back(b);
    // Of the session's cross boards only CETS is offered, and it has to pass the same filter.
    if (m_bCrossBoard)
        for (CItem* item : s->m_CROSSBOARDS)
            if (auto* b = dynamic_cast<CLBoard*>(item); b && b->BOARDID == QLatin1String("CETS")
                                                          && (filter.isEmpty() || MatchFilterList(b->BOARDID, filter)))
                rows.push_back(b);
    const int column = m_sortColumn[0];
    // Without a sort column the stored direction is ignored, which also keeps BoardText() from
    // being called with column -1.
    const int dir = column < 0 ? 0 : m_sortDir[0];
    if (dir == 0)
        std::stable_sort(rows.begin(), rows.end(), [](const CLBoard* a, const CLBoard* b) { return a->m_nId < b->m_nId; });
    else
        std::stable_sort(rows.begin(), rows.end(), [column, dir](const CLBoard* a, const CLBoard* b) {
            // The comparison is strict in both directions, as the sort requires; equal texts keep
            // the order in which the rows were collected.
            const int c = QString::compare(BoardText(*a, column), BoardText(*b, column), Qt::CaseInsensitive);
            return dir > 0 ? c < 0 : c > 0;
        });
    int n = 0;
    for (CLBoard* b : rows) {
        // The row's address is kept as item data for ItemRow(), so selections lead back to the
        // session's item without a search.
        m_boards->SetOrInsertItem(BoardText(*b, 0), n, 0, -1, -1, qint64(reinterpret_cast<quintptr>(b)));
        m_boards->SetItemText(n, 1, BoardText(*b, 1));
        m_boards->SetItemText(n, 2, BoardText(*b, 2));
        // Compares the untrimmed id, the form in which FillSecurityList() stores it. If the filter
        // has removed that board, nothing is selected and the next FillSecurityList() empties
        // m_strBoard.
        if (b->BOARDID == m_strBoard) {
            m_boards->selectionModel()->select(m_boards->model()->index(n, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
            m_boards->scrollTo(m_boards->model()->index(n, 0));
        }
        ++n;
    }
    m_boards->GetFlatHeader()->SetSortColumn(dir == 0 ? -1 : column, dir > 0);
}

// Lists the securities of the selected boards that pass the code filter and the active-only box,
// and records the single selected board in m_strBoard for the next refill and for the settings.
void CSelectSecCode::FillSecurityList()
{
    CRequestSocket* s = Session();
    const QSignalBlocker quiet(m_securities->selectionModel());
    m_securities->DeleteAllItems();
    std::vector<const CLBoard*> boards;
    for (const QModelIndex& index : m_boards->selectionModel()->selectedRows())
        boards.push_back(ItemRow<CLBoard>(m_boards, index.row()));
    // Several selected boards cannot be remembered, so anything but exactly one stores an empty
    // name; a later refill of the boards then does not bring such a selection back.
    m_strBoard = boards.size() == 1 ? boards.front()->BOARDID : QString();
    if (s) {
        const QString filter = m_codeFilter->text();
        const bool activeOnly = m_activeOnly->isChecked();
        // With no board selected none_of() is true for every row, so the list stays empty instead
        // of showing all securities.
        auto boardTaken = [&](const CLSecurity& row) {
            if (std::none_of(boards.begin(), boards.end(), [&](const CLBoard* b) { return b->BOARDID == row.SECBOARD; }))
                return false;
            // A trading status of exactly one space marks the rows that the active-only box leaves
            // out.
            return !(activeOnly && row.TRADINGSTATUS == QLatin1String(" "));
        };
        // The filter is matched against the short name, not the security code shown in the second
        // column.
        auto codeTaken = [&](const CLSecurity& row) { return filter.isEmpty() || MatchFilterList(row.SHORTNAME, filter); };
        std::vector<CLSecurity*> rows;
        for (CItem* item : s->m_SECURITIES)
            if (auto* row = dynamic_cast<CLSecurity*>(item); row && boardTaken(*row) && codeTaken(*row))
                rows.push_back(row);
        // From the cross rates only codes ending in TOM are taken, except those ending in TODTOM:
        // XTOM passes, XTODTOM and XTOD do not. The code is trimmed first, because trailing blanks
        // would defeat the test of the ending.
        if (m_bCrossBoard)
            for (CItem* item : s->m_CROSSRATES) {
                auto* row = dynamic_cast<CLSecurity*>(item);
                if (!row || !boardTaken(*row))
                    continue;
                const QString code = row->SECCODE.trimmed();
                if (!code.endsWith(QLatin1String("TOM")) || code.endsWith(QLatin1String("TODTOM")))
                    continue;
                if (codeTaken(*row))
                    rows.push_back(row);
            }
        const int column = m_sortColumn[1];
        // Follows the same rule as the board list, but compares SecuritySortText(), so the third
        // column can sort differently from what it displays.
        const int dir = column < 0 ? 0 : m_sortDir[1];
        if (dir == 0)
            std::stable_sort(rows.begin(), rows.end(),
                             [](const CLSecurity* a, const CLSecurity* b) { return a->m_nId < b->m_nId; });
        else
            std::stable_sort(rows.begin(), rows.end(), [column, dir](const CLSecurity* a, const CLSecurity* b) {
                const int c = QString::compare(SecuritySortText(*a, column), SecuritySortText(*b, column),
                                               Qt::CaseInsensitive);
                return dir > 0 ? c < 0 : c > 0;
            });
        int n = 0;
        for (CLSecurity* row : rows) {
            m_securities->SetOrInsertItem(SecurityText(*row, 0), n, 0, -1, -1, qint64(reinterpret_cast<quintptr>(row)));
            for (int c = 1; c < 4; ++c)
                m_securities->SetItemText(n, c, SecurityText(*row, c));
            ++n;
        }
        m_securities->GetFlatHeader()->SetSortColumn(dir == 0 ? -1 : column, dir > 0);
    }
    // Set by hand because the selection handler that normally updates the counter is blocked
    // during the refill.
    m_total->setText(QString::number(m_securities->GetItemCount()));
    m_selected->setText(QString::number(m_securities->selectionModel()->selectedRows().size()));
}

// Derives enabled and visible states from the selection and the opening options alone, so it can
// be called at any time and as often as needed.
void CSelectSecCode::UpdateControls()
{
    if (QPushButton* ok = findChild<QPushButton*>(QStringLiteral("ctl1")))
        ok->setEnabled(m_securities->selectionModel()->hasSelection());
    m_listA->setVisible(m_bCrossBoard && !m_bHideAttributes);
    m_listB->setVisible(m_bCrossBoard && !m_bHideAttributes);
    // The depository controls need a positive depository number, and they give way to cross-board
    // mode and to hidden attributes.
    const bool depo = m_nDepository > 0 && !m_bCrossBoard && !m_bHideAttributes;
    m_depo->setEnabled(depo);
    m_depo->setVisible(depo);
    m_depoName->setVisible(depo);
    m_attributes->setVisible(!m_bHideAttributes);
}

// Repeated clicks on one header cycle through ascending, descending and id order (1, -1, 0, then 1
// again); another column starts at ascending. The column is kept at 0, so the next click there
// resumes with ascending.
void CSelectSecCode::OnSortClick(int list, int column)
{
    if (m_sortColumn[list] == column) {
        m_sortDir[list] = m_sortDir[list] == 1 ? -1 : m_sortDir[list] == -1 ? 0 : 1;
    } else {
        m_sortColumn[list] = column;
        m_sortDir[list] = 1;
    }
    // Refilling the boards can change their selection, so the securities are refilled whichever
    // list was clicked.
    if (list == 0)
        FillBoardList();
    FillSecurityList();
    UpdateControls();
}

void CSelectSecCode::OnSlotChange()
{
    const QVariant data = m_slot->currentData();
    // An empty combo has no current data, and toInt() would turn that into slot 0.
    if (!data.isValid())
        return;
    // The order matters: saving and unregistering use the old m_nSlot, registering and loading the
    // new one. Moving the assignment up would write the old slot's filters into the new slot's
    // section.
    SaveSlotSettings();
    if (m_bRegistered)
        UnregisterSlotWindow(m_nSlot, this);
    m_nSlot = data.toInt();
    // A slot without a session is not registered, and the flag keeps the later unregister calls in
    // step with that.
    m_bRegistered = Session() && RegisterSlotWindow(m_nSlot, this);
    LoadSlotSettings();
    if (m_nDepository > 0 && !m_bCrossBoard)
        m_depo->clear();
    FillBoardList();
    FillSecurityList();
    UpdateControls();
}

// Copies the selected rows into m_result, each with the same attributes. With nothing selected the
// result is left empty and the window stays open, which also covers a double click without a
// selection.
void CSelectSecCode::accept()
{
    m_result.clear();
    std::vector<int> rows;
    for (const QModelIndex& index : m_securities->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model need not report rows from top to bottom; sorting puts the result into
    // the order shown in the list.
    std::sort(rows.begin(), rows.end());
    if (rows.empty())
        return;
    const int64_t longDiscount = ParseScaledDecimal(m_discountLong->text(), 2);
    const int64_t shortDiscount = ParseScaledDecimal(m_discountShort->text(), 2);
    for (int r : rows) {
        const CLSecurity* row = ItemRow<CLSecurity>(m_securities, r);
        // Filled with values rather than a pointer to the row, so the caller does not depend on
        // the list or its item data.
        CSecurity s;
        s.slot = m_nSlot;
        s.board = row->SECBOARD;
        s.code = row->SECCODE;
        s.displayName = row->GetDisplayNameSpaced();
        s.fullName = row->SECNAME;
        // Text that is no number gives 0, and a typed negative number is raised to 0.
        s.category = qMax(0, m_category->text().trimmed().toInt());
        s.group = qMax(0, m_group->text().trimmed().toInt());
        // Without a current entry the type falls back to "B", the same code SaveSettings() writes
        // in that case.
        s.type = m_type->currentIndex() < 0 ? QStringLiteral("B") : QString::fromLatin1(kTypes[m_type->currentIndex()]);
        s.discountLong = int(longDiscount);
        s.discountShort = int(shortDiscount);
        s.cirl = m_cirl->isChecked() ? 1 : 0;
        m_result.push_back(s);
    }
    // The base class goes on to done(), which saves the settings.
    QDialog::accept();
}

// OK and Cancel both end here, so the settings are kept even when the choice is cancelled. Saving
// comes before the base call, while the window is still up and its placement and column widths can
// be read.
void CSelectSecCode::done(int result)
{
    if (m_bInitialized && !m_bSaved)
        SaveSettings();
    QDialog::done(result);
}

bool CSelectSecCode::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+A is consumed in both lists; passing it on for the boards would let the view select
        // all of them.
        if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier)) {
            // Only the securities are selected all at once.
            if (watched == m_securities)
                m_securities->selectAll();
            return true;
        }
        // While input is locked the lists ignore every key except Pause.
        if (InputLocked() && key->key() != Qt::Key_Pause)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
