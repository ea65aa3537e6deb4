/*
 * Runs a modal dialog that edits the settings of several session slots through a member list and a
 * property grid. The opener fills it with copies and sources first; InitDialog then builds the
 * list, the grid and the saved view state, in that order. A change of selection restarts a short
 * timer, whose end rebuilds the grid from the selected copies; an edit in the grid goes back into
 * those copies through the SlotProperties table. The real slots change when OnApply runs, from OK,
 * Apply or Auto Apply. List rows, m_items and the grid's ids are tied together by index, so their
 * orders must stay in step. The view state is saved to the profile once on closing.
 */
#include "connection/SlotCollectionEditor.h"

#include "connection/ConnectionHost.h"
#include "connection/SlotProperties.h"
#include "controls/ControlSettings.h"
#include "controls/ListCtrlEx.h"
#include "controls/WindowPlacement.h"
#include "platform/Profile.h"
#include "resources/strings/StringTable.h"
#include "session/SessionHost.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace {

// A stored time of 0 means that no time is set and shows as a null date, not as the start of 1970.
// TimeOf turns a null date back into 0, so an unset time survives the round trip.
PropertyDate DateOf(int64_t time)
{
    PropertyDate date;
    if (time == 0) {
        date.status = OleDateNull;
        return date;
    }
    date.value = QDateTime::fromSecsSinceEpoch(time);   // local time
    date.status = OleDateValid;
    return date;
}

int64_t TimeOf(const PropertyDate& date)
{
    // An invalid date counts as not set as well, whatever its status says.
    if (date.status == OleDateNull || !date.value.isValid())
        return 0;
    // Rebuilding the value from whole hours, minutes and seconds drops the milliseconds and reads
    // the fields as local time, as DateOf made them: 10:15:30.750 becomes 10:15:30.
    const QDateTime local(date.value.date(), QTime(date.value.time().hour(), date.value.time().minute(),
                                                   date.value.time().second()));
    return local.toSecsSinceEpoch();
}

// Profile keys of the expanded flags, indexed by section position like m_sectionIds; SaveState and
// LoadState walk both with the same index, so the two must keep the same length and order.
const QString kExpandKeys[8] = {
    QStringLiteral("ExpandSpecific"),  QStringLiteral("ExpandSpecific2"), QStringLiteral("ExpandSpecific3"),
    QStringLiteral("ExpandSpecific4"), QStringLiteral("ExpandSpecific5"), QStringLiteral("ExpandSpecific6"),
    QStringLiteral("ExpandSpecific7"), QStringLiteral("ExpandSpecific8"),
};

} // namespace

// Builds the widgets but fills nothing, since the copies arrive through AddItem after
// construction; InitDialog does the filling.
CSlotCollectionEditor::CSlotCollectionEditor(QWidget* parent) : CResizableDialog(parent)
{
    m_strTitle = LoadResString(4242);
    BuildControls();
}

CSlotCollectionEditor::~CSlotCollectionEditor()
{
    // Covers a dialog that was initialised but destroyed without passing through accept or reject.
    // One that was never initialised has no view state worth keeping and would overwrite the saved
    // one.
    if (m_bInitDone && !m_bStateSaved)
        SaveState();
    DeleteItems();
}

void CSlotCollectionEditor::BuildControls()
{
    // Widgets are named after their control id, so Up becomes "ctl1725". Push buttons in a QDialog
    // are auto-default unless told otherwise; turning that off keeps Enter with OK, the default
    // button set below.
    auto button = [this](int id, const QString& text, const QRect& r) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QStringLiteral("ctl%1").arg(id));
        b->setAutoDefault(false);
        b->setGeometry(r);
        return b;
    };
    auto check = [this](int id, const QString& text, const QRect& r) {
        auto* c = new QCheckBox(text, this);
        c->setObjectName(QStringLiteral("ctl%1").arg(id));
        c->setGeometry(r);
        return c;
    };
    setWindowTitle(QStringLiteral("Collection Editor"));
    m_pUp = button(IDC_UP, QStringLiteral("Up"), QRect(8, 8, 64, 24));
    m_pDn = button(IDC_DN, QStringLiteral("Down"), QRect(78, 8, 64, 24));
    m_pTrackSelection = check(IDC_TRACK_SELECTION, QStringLiteral("Track Selection"), QRect(150, 8, 160, 24));

    m_pList = new CListCtrlEx(this);
    m_pList->setObjectName(QStringLiteral("ctl%1").arg(IDC_MEMBERS));
    m_pList->setGeometry(8, 38, 220, 292);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);

    m_pGrid = new CPropertyGrid(this);
    m_pGrid->setObjectName(QStringLiteral("ctl%1").arg(IDC_PROPERTIES));
    m_pGrid->setGeometry(236, 38, 336, 292);

    m_pAddNew = button(IDC_ADD_NEW, QStringLiteral("Add..."), QRect(8, 338, 70, 24));
    m_pRemove = button(IDC_REMOVE, QStringLiteral("Remove"), QRect(84, 338, 70, 24));
    m_pReset = button(IDC_RESET, QStringLiteral("Reset"), QRect(160, 338, 70, 24));
    m_pAutoApply = check(IDC_AUTO_APPLY, QStringLiteral("Auto Apply"), QRect(240, 338, 100, 24));

    m_pSeparator = new QFrame(this);
    m_pSeparator->setObjectName(QStringLiteral("ctl%1").arg(IDC_SEPARATOR));
    m_pSeparator->setFrameShape(QFrame::HLine);
    m_pSeparator->setFrameShadow(QFrame::Sunken);
    m_pSeparator->setGeometry(8, 368, 564, 4);

    m_pAddAndClose = button(IDC_ADD_AND_CLOSE, QStringLiteral("Add"), QRect(256, 378, 74, 24));
    m_pOk = button(1, QStringLiteral("OK"), QRect(336, 378, 74, 24));
    m_pOk->setDefault(true);
    m_pApply = button(IDC_APPLY, QStringLiteral("Apply"), QRect(416, 378, 74, 24));
    m_pCancel = button(2, QStringLiteral("Cancel"), QRect(498, 378, 74, 24));

    // Single shot and restarted by every selection change, so a run of quick changes, such as
    // dragging over ten rows, rebuilds the grid once, 50 ms after the last of them.
    m_pTimer = new QTimer(this);
    m_pTimer->setSingleShot(true);
    m_pTimer->setInterval(kSelectionDelayMs);
    connect(m_pTimer, &QTimer::timeout, this, [this] { OnTimer(); });
    connect(m_pGrid, &CPropertyGrid::PropertyChanged, this, [this](int itemId, qint64) { OnPropertyChanged(itemId); });
    connect(m_pApply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(m_pOk, &QPushButton::clicked, this, &CSlotCollectionEditor::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &CSlotCollectionEditor::reject);
    // The connection belongs to the selection model the list has at this moment; giving the list
    // another model later would create a new selection model without it.
    connect(m_pList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnSelectionChanged(); });
    resize(580, 410);
}

// --- openers -------------------------------------------------------------------------

void CSlotCollectionEditor::ClearItems()
{
    // Copies left from an opening that did not delete them go now: the
    // editor owns its copies from filling until closing.
    m_items.clear();
    // The sources are borrowed pointers to the real slots, so clearing them deletes nothing.
    m_sources.clear();
}

// A null copy is dropped silently. The caller must then leave out its source too, or the two lists
// no longer match by index.
void CSlotCollectionEditor::AddItem(SlotCopy copy, bool selected)
{
    if (copy)
        m_items.push_back(Item{std::move(copy), selected});
}

// The slot is not owned and must outlive the dialog's last Apply.
void CSlotCollectionEditor::AddSource(CRequestSocket* slot)
{
    m_sources.push_back(slot);
}

// The list rows may remain, but SelectedRows checks them against m_items, so a late timer finds no
// selection instead of reaching deleted copies.
void CSlotCollectionEditor::DeleteItems()
{
    m_items.clear();
}

int CSlotCollectionEditor::DoModal()
{
    // Done before the dialog runs, so that it first appears filled and at its saved place; the
    // showEvent that follows then finds the work done.
    InitDialog();
    return RunDialog(*this);
}

void CSlotCollectionEditor::showEvent(QShowEvent* event)
{
    InitDialog();
    CResizableDialog::showEvent(event);
}

void CSlotCollectionEditor::InitDialog()
{
    if (m_bInitDone)
        return;
    // Set before the work starts, so a show event raised during initialisation does not enter it a
    // second time. The destructor also reads it to decide whether there is state to save.
    m_bInitDone = true;
    CResizableDialog::OnInitDialog();
    ApplyModalDialogOpacity(this);
    AddAnchor(m_pList, AnchorTopLeft, AnchorBottomLeft);
    AddAnchor(m_pGrid, AnchorTopLeft, AnchorBottomRight);
    AddAnchor(m_pAddNew, AnchorBottomLeft);
    AddAnchor(m_pRemove, AnchorBottomLeft);
    AddAnchor(m_pReset, AnchorBottomLeft);
    AddAnchor(m_pAutoApply, AnchorBottomLeft);
    AddAnchor(m_pSeparator, AnchorBottomLeft, AnchorBottomRight);
    AddAnchor(m_pOk, AnchorBottomRight);
    AddAnchor(m_pApply, AnchorBottomRight);
    AddAnchor(m_pCancel, AnchorBottomRight);
    AddAnchor(m_pAddAndClose, AnchorBottomRight);

    m_pList->SetGridLines(true);
    const QString heading = LoadResString(4103);
    // The heading resource may hold two texts parted by a line feed: "A\nB" passes "A" and "B" to
    // the column, while a plain "A" is used for both.
    const qsizetype lf = heading.indexOf(u'\n');
    m_pList->InsertColumn(0, lf < 0 ? heading : heading.left(lf), lf < 0 ? heading : heading.mid(lf + 1), 0, 160, 0);
    m_pGrid->SetGutterColor(RefFromColor(palette().color(QPalette::Button)));
    m_pGrid->SetBoolTexts(LoadResString(4032), LoadResString(4031));
    m_pGrid->SetUndefinedButtonText(LoadResString(4213));
    m_pGrid->SetBoldModified(true);
    m_pAddAndClose->hide();

    // The order matters: FillProperties reads the selection that FillList makes, LoadState needs
    // the section ids that FillProperties creates, and SetModified comes last so that the dialog
    // opens with Apply disabled.
    FillList(true);
    FillProperties();
    LoadState();
    SetModified(false);
}

// --- list --------------------------------------------------------------------------------

void CSlotCollectionEditor::FillList(bool select)
{
    // Without the blocker each selected row would start the selection timer. The view misses these
    // signals too, hence the explicit repaint at the end.
    const QSignalBlocker quiet(m_pList->selectionModel());
    m_pList->DeleteAllItems();
    bool focused = false;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const int row = m_pList->InsertItem(int(i), WorkingCopyText(*m_items[i].copy));
        m_pList->SetItemData(row, int(i));
        if (select && m_items[i].selected) {
            const QModelIndex index = m_pList->model()->index(row, 0);
            m_pList->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // The first selected row becomes the current one and is scrolled into view. NoUpdate
            // moves the current index without touching the selection, so the other marked rows
            // stay selected.
            if (!focused) {
                m_pList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
                m_pList->scrollTo(index);
                focused = true;
            }
        }
    }
    m_pList->viewport()->update();
}

// Changes the texts in place, unlike FillList, so selection and scroll position survive an Apply.
// The loop stops at the shorter of items and rows.
void CSlotCollectionEditor::RefreshItemTexts()
{
    const int rows = m_pList->GetItemCount();
    for (size_t i = 0; i < m_items.size() && int(i) < rows; ++i)
        m_pList->SetItemText(int(i), 0, WorkingCopyText(*m_items[i].copy));
    m_pList->viewport()->update();
}

// Rows double as indexes into m_items, so rows beyond its end are left out. Qt gives the selected
// rows in no fixed order; sorting makes the topmost row the first, whose value FillProperties
// shows.
std::vector<int> CSlotCollectionEditor::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_pList->selectionModel()->selectedRows())
        if (index.row() >= 0 && size_t(index.row()) < m_items.size())
            rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CSlotCollectionEditor::OnSelectionChanged()
{
    m_pTimer->start();
}

void CSlotCollectionEditor::OnTimer()
{
    // Stopping is needed when this is called directly while the timer still runs; otherwise the
    // same work would follow again.
    m_pTimer->stop();
    // The check boxes are read first, as the branches below test the members and not the widgets.
    DoDataExchange(true);
    // With tracking on, the selection itself is treated as an edit: it is stored in the items and
    // then applied at once or marked as pending. With tracking off, the items keep the flags they
    // were added with.
    if (m_bTrackSelection) {
        const std::vector<int> rows = SelectedRows();
        for (size_t i = 0; i < m_items.size(); ++i)
            m_items[i].selected = std::find(rows.begin(), rows.end(), int(i)) != rows.end();
        if (m_bAutoApply)
            OnApply();
        else
            SetModified(true);
    }
    FillProperties();
}

// --- grid ----------------------------------------------------------------------------------

void CSlotCollectionEditor::FillProperties()
{
    // Scroll position and collapsed sections are taken before ResetContents empties the grid, so
    // that changing the selection does not disturb the user's view. On the first fill there are no
    // sections yet, and all of them open expanded.
    const int scroll = m_pGrid->GetScrollPosition();
    QHash<int, bool> collapsed;
    for (int i = 0; i < m_pGrid->GetSectionCount(); ++i)
        collapsed.insert(i, m_pGrid->IsSectionCollapsed(i));
    m_pGrid->setUpdatesEnabled(false);
    m_pGrid->ResetContents();

    const std::vector<int> rows = SelectedRows();
    m_sectionIds.fill(-1);
    m_propertyIds.clear();
    const std::vector<SlotProperty>& table = SlotProperties();
    for (const SlotProperty& property : table) {
        // -1 means that the section does not exist yet. It is added at its first property, so the
        // order of the table sets the order of the sections in the grid.
        int& section = m_sectionIds[size_t(property.section)];
        if (section < 0)
            section = m_pGrid->AddSection(LoadResString(kSlotSectionNameIds[property.section]));
        // One value when every selected copy holds it; else undefined.
        SlotValue value = property.kind == SlotPropertyKind::Text || property.kind == SlotPropertyKind::File
                              ? SlotValue(QString())
                              : property.kind == SlotPropertyKind::DateTime ? SlotValue(int64_t(0)) : SlotValue(0);
        // With nothing selected every value is undefined. Otherwise the first copy's value is kept
        // and compared with the rest: periods of 1000, 1000 and 500 give 1000 marked undefined.
        // The start value above already has the type of its kind, because std::get below throws on
        // any other.
        bool undefined = rows.empty();
        for (size_t i = 0; i < rows.size(); ++i) {
            const SlotValue v = property.get(*m_items[size_t(rows[i])].copy);
            if (i == 0)
                value = v;
            else if (!(v == value))
                undefined = true;
        }
        const QString name = LoadResString(property.nameId);
        const QString format = QString::fromLatin1(property.format);
        int id = -1;
        switch (property.kind) {
        case SlotPropertyKind::ReadOnlyInt:
            id = m_pGrid->AddIntItem(section, name, std::get<int>(value), format, false, undefined);
            break;
        case SlotPropertyKind::Int:
            id = m_pGrid->AddIntItem(section, name, std::get<int>(value), format, true, undefined);
            break;
        case SlotPropertyKind::Text:
            id = m_pGrid->AddStringItem(section, name, std::get<QString>(value), true, undefined);
            break;
        case SlotPropertyKind::Bool:
            id = m_pGrid->AddBoolItem(section, name, std::get<int>(value) != 0, true, undefined);
            break;
        case SlotPropertyKind::Combo:
            id = m_pGrid->AddComboItem(section, name, property.entries, std::get<int>(value), true, undefined);
            break;
        case SlotPropertyKind::File:
            id = m_pGrid->AddFileItem(section, name, std::get<QString>(value), PublicKeyFilter(), true, undefined);
            break;
        case SlotPropertyKind::DateTime:
            id = m_pGrid->AddDateTimeItem(section, name, DateOf(std::get<int64_t>(value)), format, true, undefined);
            break;
        }
        // One id goes in for every table row, so position n here is property n in SlotProperties;
        // GridItemOf and OnPropertyChanged rely on it.
        m_propertyIds.push_back(id);
    }
    // The unused second section shares Basic's id, as its saved flag does.
    m_sectionIds[1] = m_sectionIds[0];
    for (int i = 0; i < m_pGrid->GetSectionCount(); ++i)
        m_pGrid->ExpandSection(i, !collapsed.value(i, false));

    if (!m_strTitle.isEmpty())
        setWindowTitle(m_strTitle);
    m_pUp->setEnabled(false);
    m_pDn->setEnabled(false);
    m_pAddNew->setEnabled(false);
    m_pRemove->setEnabled(false);
    m_pReset->setEnabled(false);
    m_pTrackSelection->hide();
    m_pGrid->setUpdatesEnabled(true);
    // The layout is computed before the old position goes back, since a scroll bar clips its value
    // to the range it has at that time.
    m_pGrid->RecalcLayout();
    m_pGrid->GetScrollBar()->setValue(scroll);
    m_pGrid->viewport()->update();
}

int CSlotCollectionEditor::GridItemOf(int nameId) const
{
    const std::vector<SlotProperty>& table = SlotProperties();
    for (size_t i = 0; i < table.size() && i < m_propertyIds.size(); ++i)
        if (table[i].nameId == nameId)
            return m_propertyIds[i];
    return -1;
}

void CSlotCollectionEditor::OnPropertyChanged(int itemId)
{
    DoDataExchange(true);
    const std::vector<SlotProperty>& table = SlotProperties();
    // Translates the grid's id into a table index. An id that is not a property is ignored.
    const auto found = std::find(m_propertyIds.begin(), m_propertyIds.end(), itemId);
    if (found == m_propertyIds.end())
        return;
    const SlotProperty& property = table[size_t(found - m_propertyIds.begin())];
    SlotValue value;
    bool read = false;
    // Each value is read in the type the property's setter accepts: a bool travels as int 0 or 1
    // and a date as 64-bit seconds. A setter given another type would leave the member unchanged.
    switch (property.kind) {
    case SlotPropertyKind::ReadOnlyInt:
        return;
    case SlotPropertyKind::Int:
    case SlotPropertyKind::Combo: {
        int number = 0;
        read = m_pGrid->GetItemInt(itemId, number);
        value = number;
        break;
    }
    case SlotPropertyKind::Text:
    case SlotPropertyKind::File: {
        QString text;
        read = m_pGrid->GetItemText(itemId, text);
        value = text;
        break;
    }
    case SlotPropertyKind::Bool: {
        bool on = false;
        read = m_pGrid->GetItemBool(itemId, on);
        value = on ? 1 : 0;
        break;
    }
    case SlotPropertyKind::DateTime: {
        PropertyDate date;
        read = m_pGrid->GetItemDate(itemId, date);
        value = TimeOf(date);
        break;
    }
    }
    // When the grid cannot deliver the value, the copies keep what they had and nothing is marked
    // as modified.
    if (!read)
        return;
    // Writing to every selected copy is what resolves an undefined value: with three rows
    // selected, one edited port lands in all three.
    for (int row : SelectedRows())
        property.set(*m_items[size_t(row)].copy, value);
    if (property.nameId == 4517)
        ConnectionHost().RefreshChartWindows();
    if (m_bAutoApply)
        OnApply();
    else
        SetModified(true);
}

// --- apply ---------------------------------------------------------------------------------

void CSlotCollectionEditor::SetModified(bool modified)
{
    m_bModified = modified;
    m_pApply->setEnabled(modified);
}

void CSlotCollectionEditor::OnApply()
{
    ISessionHost* session = GetSessionHost();
    // The host may be absent; the same pointer guards both calls, so the wait cursor is begun and
    // ended in pairs.
    if (session)
        session->BeginWaitCursor();
    DoDataExchange(true);
    Apply();
    // Follows Apply so that the list shows edited captions.
    RefreshItemTexts();
    m_pGrid->AcceptChanges();
    m_pGrid->viewport()->update();
    SetModified(false);
    if (session)
        session->EndWaitCursor();
}

// Takes in every item, not just the selected rows, since earlier edits may sit in copies that are
// no longer selected. The raw pointers are borrowed for the call; m_items keeps ownership, while
// m_sources may come back reordered.
void CSlotCollectionEditor::Apply()
{
    std::vector<CRequestSocket*> copies;
    copies.reserve(m_items.size());
    for (const Item& item : m_items)
        copies.push_back(item.copy.get());
    ApplyWorkingCopies(copies, m_sources, ConnectionHost().MaxSlots());
}

void CSlotCollectionEditor::accept()
{
    // Runs even when nothing is marked as modified; settings that are equal in copy and slot are
    // skipped further down.
    OnApply();
    SaveState();
    m_bStateSaved = true;
    CResizableDialog::accept();
}

void CSlotCollectionEditor::reject()
{
    // Pending edits are dropped with the copies, but the view state is kept on Cancel as well. The
    // flag stops the destructor from saving it again.
    SaveState();
    m_bStateSaved = true;
    CResizableDialog::reject();
}

void CSlotCollectionEditor::OnSize()
{
    CResizableDialog::OnSize();
    m_pSeparator->update();
    m_pGrid->viewport()->update();
}

// --- state ----------------------------------------------------------------------------------

QString CSlotCollectionEditor::Section() const
{
    // Gives "Dialogs\SlotCollectionEditor", the profile section shared by SaveState and LoadState.
    return QStringLiteral("Dialogs\\%1").arg(m_strName);
}

// True reads the check boxes into the members, false shows the members in the check boxes.
void CSlotCollectionEditor::DoDataExchange(bool save)
{
    if (save) {
        m_bAutoApply = m_pAutoApply->isChecked() ? 1 : 0;
        m_bTrackSelection = m_pTrackSelection->isChecked() ? 1 : 0;
    } else {
        m_pAutoApply->setChecked(m_bAutoApply != 0);
        m_pTrackSelection->setChecked(m_bTrackSelection != 0);
    }
}

void CSlotCollectionEditor::SaveState()
{
    CProfile* profile = AppProfile();
    if (!profile)
        return;
    DoDataExchange(true);
    const QString section = Section();
    profile->WriteProfileInt(section, QStringLiteral("GutterWidth"), m_pGrid->GetGutterWidth());
    profile->WriteProfileInt(section, QStringLiteral("DisplayMode"), m_pGrid->GetDisplayMode());
    // Stored as 1 for expanded, the reverse of the grid's question. Positions 0 and 1 hold the
    // same section id, so the first two keys get the same value.
    for (int i = 0; i < 8; ++i)
        profile->WriteProfileInt(section, kExpandKeys[i], m_pGrid->IsSectionCollapsed(m_sectionIds[size_t(i)]) ? 0 : 1);
    profile->WriteProfileInt(section, QStringLiteral("ScrollPos"), m_pGrid->GetScrollPosition());
    profile->WriteProfileInt(section, QStringLiteral("AutoApply"), m_bAutoApply);
    profile->WriteProfileInt(section, QStringLiteral("TrackSelection"), m_bTrackSelection);
    SaveWindowPlacement(section, this);
}

// Needs a filled grid, as the section ids must exist. Without a profile, the size, the grid
// settings and the check boxes stay as they are.
void CSlotCollectionEditor::LoadState()
{
    const CProfile* profile = AppProfile();
    if (!profile)
        return;
    const QString section = Section();
    // Opened the first time: room for the names and values of the slot's
    // properties beside the list.
    if (!RestoreWindowPlacement(section, this))
        resize(760, 560);
    // Without a saved width the grid gives its names the room they need
    // when it shows.
    if (const int gutter = profile->GetProfileInt(section, QStringLiteral("GutterWidth"), -1); gutter > 0)
        m_pGrid->SetGutterWidth(gutter);
    m_pGrid->SetDisplayMode(profile->GetProfileInt(section, QStringLiteral("DisplayMode"), m_pGrid->GetDisplayMode()));
    // A missing key counts as 1, so sections start expanded when nothing was saved.
    for (int i = 0; i < 8; ++i)
        m_pGrid->ExpandSection(m_sectionIds[size_t(i)], profile->GetProfileInt(section, kExpandKeys[i], 1) != 0);
    m_pGrid->RecalcLayout();
    m_pGrid->GetScrollBar()->setValue(profile->GetProfileInt(section, QStringLiteral("ScrollPos"), 0));
    m_bAutoApply = profile->GetProfileInt(section, QStringLiteral("AutoApply"), 0);
    m_bTrackSelection = profile->GetProfileInt(section, QStringLiteral("TrackSelection"), 0);
    // Without this the boxes would keep their old state, and the next read of them would overwrite
    // the loaded members.
    DoDataExchange(false);
}

// --- openers ------------------------------------------------------------------------------------

bool OpenSlotCollectionEditor(QWidget* parent)
{
    // A locked terminal gives the same result as Cancel, so a caller cannot tell the two apart.
    if (TerminalLocked())
        return false;
    const int current = ConnectionHost().CurrentSlot();
    return RunSlotCollectionEditor(parent, [current](int slot) { return slot == current; });
}

// --- the main properties' item ---------------------------------------------------------------

QString CSlotCollectionItem::DisplayText(int slotCount)
{
    // The highest number is one below the count: 100 slots show "00..99", 5 show "00..04". A
    // single slot shows "00", and zero or less shows "None".
    if (slotCount >= 2)
        return QStringLiteral("00..%1").arg(slotCount - 1, 2, 10, QLatin1Char('0'));
    return slotCount == 1 ? QStringLiteral("00") : QStringLiteral("None");
}

void CSlotCollectionItem::Draw(QPainter& dc, const QRect& rect, bool focused)
{
    (void)focused;
    // Uses the owning grid's margin so that the text lines up with its other values; without a
    // grid the class default serves. Text too wide for the rest of the cell is cut with an
    // ellipsis.
    const int margin = m_pGrid ? m_pGrid->GetTextMargin() : CPropertyGrid::TextMargin;
    const QRect text = rect.adjusted(margin, 0, 0, 0);
    const QString value = DisplayText(ConnectionHost().MaxSlots());
    dc.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                dc.fontMetrics().elidedText(value, Qt::ElideRight, text.width()));
}

bool CSlotCollectionItem::OnLButtonDown(const QRect& rect, const QPoint& point)
{
    (void)rect;
    (void)point;
    return false;
}

bool CSlotCollectionItem::SetStringValue(const QString& text)
{
    (void)text;
    return false;
}

// Opens the same editor as the menu, with the grid as parent and the current slot selected, but
// without the test for a locked terminal.
bool CSlotCollectionItem::OnEditDialog()
{
    const int current = ConnectionHost().CurrentSlot();
    return RunSlotCollectionEditor(m_pGrid, [current](int slot) { return slot == current; });
}
