/*
 * Runs a dialog with members in a list and the properties of the selected ones in a grid, either
 * as a collection editor working on clones it owns or as a picker with check boxes. An opening
 * starts in InitDialog and is torn down in OnDestroy, so one object can be opened repeatedly.
 * Changes in the list start a short timer that rebuilds the grid, while the commands change the
 * members and then call AfterChange and FillProperties themselves. AfterChange either applies at
 * once or enables the Apply button.
 */
#include "controls/CollectionEditor.h"

#include "controls/ControlSettings.h"
#include "controls/FlatHeaderCtrl.h"
#include "controls/ListCtrlEx.h"
#include "controls/PropertyGrid.h"
#include "controls/WindowPlacement.h"
#include "platform/Profile.h"
#include "resources/strings/StringTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QScrollBar>
#include <QFrame>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int NameStringId = 4103;   // "Name\nName"
constexpr int TrueStringId = 4032;
constexpr int FalseStringId = 4031;
constexpr int NameColumnWidth = 160;
constexpr int DragCursorId = 5050;

// Which saved values name each of the eleven sections, and whether a section
// is expanded when the profile holds nothing for it.
QString ExpandEntry(int i)
{
    // The first name carries no number: ExpandSpecific, ExpandSpecific1, ExpandSpecific2 and so
    // on. These are keys in the saved profile, so renaming them loses the stored states.
    return i == 0 ? QStringLiteral("ExpandSpecific") : QStringLiteral("ExpandSpecific%1").arg(i);
}
// Sections 0, 1 and 2 start open, the later ones closed.
constexpr bool ExpandedByDefault(int i) { return i < 3; }

// Selection bit or check box: the changes that retarget the grid.
bool IsInside(const QObject* object, const QWidget* ancestor)
{
    // The walk starts at the object itself, so a widget counts as inside itself.
    for (const QObject* o = object; o; o = o->parent())
        if (o == ancestor)
            return true;
    return false;
}

// Mouse events reach a scrolling control through its viewport, a child widget, so the test climbs
// the parents. Classes derived from T match as well.
template <class T>
bool IsInsideA(const QObject* object)
{
    for (const QObject* o = object; o; o = o->parent())
        if (qobject_cast<const T*>(o))
            return true;
    return false;
}

} // namespace

CCollectionEditor::CCollectionEditor(QWidget* parent) : CResizableDialog(parent)
{
    m_sectionIds.fill(-1);   // ids that name no section until a derived editor sets them
    setObjectName(QStringLiteral("dlg313"));
    setWindowTitle(QStringLiteral("Collection Editor"));
    m_pTimer = new QTimer(this);
    m_pTimer->setSingleShot(true);
    m_pTimer->setInterval(TrackingDelayMs);
    connect(m_pTimer, &QTimer::timeout, this, &CCollectionEditor::OnTimer);
    BuildControls();
}

CCollectionEditor::~CCollectionEditor()
{
    // hideEvent usually does this, but once this destructor has finished the override can no
    // longer be called for a dialog that is still visible.
    QApplication::instance()->removeEventFilter(this);
}

// Works on any CResizableDialog and connects nothing; the caller wires the signals. The controls
// are children of the dialog, which deletes them, so the returned pointers carry no ownership.
CollectionEditorControls BuildCollectionEditorControls(CResizableDialog* dialog)
{
    auto button = [dialog](int id, const QString& text, const QRect& r) {
        auto* b = new QPushButton(text, dialog);
        b->setObjectName(QStringLiteral("ctl%1").arg(id));
        // In a QDialog a focused auto-default button takes over the Enter key. With this off,
        // Enter stays with OK, the one button made default below.
        b->setAutoDefault(false);
        b->setGeometry(r);
        return b;
    };
    auto check = [dialog](int id, const QString& text, const QRect& r) {
        auto* c = new QCheckBox(text, dialog);
        c->setObjectName(QStringLiteral("ctl%1").arg(id));
        c->setGeometry(r);
        return c;
    };
    using E = CCollectionEditor;
    CollectionEditorControls c;
    // The widths add up to the 580: margin 8, list 220, gap 8, grid 336, margin 8. A change to one
    // of them has to be balanced in the others.
    c.designSize = QSize(580, 410);
    c.up = button(E::IDC_UP, QStringLiteral("Up"), QRect(8, 8, 64, 24));
    c.dn = button(E::IDC_DN, QStringLiteral("Down"), QRect(78, 8, 64, 24));
    c.trackSelection = check(E::IDC_TRACK_SELECTION, QStringLiteral("Track Selection"), QRect(150, 8, 160, 24));

    c.list = new CListCtrlEx(dialog);
    c.list->setObjectName(QStringLiteral("ctl%1").arg(E::IDC_MEMBERS));
    c.list->setGeometry(8, 38, 220, 292);

    c.grid = new CPropertyGrid(dialog);
    c.grid->setObjectName(QStringLiteral("ctl%1").arg(E::IDC_PROPERTIES));
    c.grid->setGeometry(236, 38, 336, 292);

    c.addNew = button(E::IDC_ADD_NEW, QStringLiteral("Add..."), QRect(8, 338, 70, 24));
    c.remove = button(E::IDC_REMOVE, QStringLiteral("Remove"), QRect(84, 338, 70, 24));
    c.reset = button(E::IDC_RESET, QStringLiteral("Reset"), QRect(160, 338, 70, 24));
    c.autoApply = check(E::IDC_AUTO_APPLY, QStringLiteral("Auto Apply"), QRect(240, 338, 100, 24));

    c.separator = new QFrame(dialog);
    c.separator->setObjectName(QStringLiteral("ctl%1").arg(E::IDC_SEPARATOR));
    c.separator->setFrameShape(QFrame::HLine);
    c.separator->setFrameShadow(QFrame::Sunken);
    c.separator->setGeometry(8, 368, 564, 4);

    c.addAndClose = button(E::IDC_ADD_AND_CLOSE, QStringLiteral("Add"), QRect(256, 378, 74, 24));
    c.ok = button(1, QStringLiteral("OK"), QRect(336, 378, 74, 24));
    c.ok->setDefault(true);
    c.apply = button(E::IDC_APPLY, QStringLiteral("Apply"), QRect(416, 378, 74, 24));
    c.cancel = button(2, QStringLiteral("Cancel"), QRect(498, 378, 74, 24));
    return c;
}

void AnchorCollectionEditorControls(CResizableDialog* dialog)
{
    using E = CCollectionEditor;
    // The list and the grid share what the dialog grows by.
    constexpr QSize split(35, 0), splitBottom(35, 100);
    // The first size anchors the top left corner, the second the bottom right, in percent of the
    // growth. If the dialog gets 100 wider, the list goes from 220 to 255, the grid's left edge
    // from 236 to 271 and its width from 336 to 401. FillList relies on the same 35.
    dialog->AddAnchor(E::IDC_MEMBERS, AnchorTopLeft, splitBottom);
    dialog->AddAnchor(E::IDC_PROPERTIES, split, AnchorBottomRight);
    dialog->AddAnchor(E::IDC_ADD_NEW, AnchorBottomLeft);
    dialog->AddAnchor(E::IDC_REMOVE, AnchorBottomLeft);
    dialog->AddAnchor(E::IDC_RESET, AnchorBottomLeft);
    dialog->AddAnchor(E::IDC_AUTO_APPLY, AnchorBottomLeft);
    dialog->AddAnchor(E::IDC_SEPARATOR, AnchorBottomLeft, AnchorBottomRight);
    dialog->AddAnchor(E::IDC_ADD_AND_CLOSE, AnchorBottomRight);
    // Ids 1 and 2 are OK and Cancel, as numbered in BuildCollectionEditorControls.
    dialog->AddAnchor(1, AnchorBottomRight);
    dialog->AddAnchor(E::IDC_APPLY, AnchorBottomRight);
    dialog->AddAnchor(2, AnchorBottomRight);
}

void CCollectionEditor::BuildControls()
{
    const CollectionEditorControls c = BuildCollectionEditorControls(this);
    m_designSize = c.designSize;
    m_pUp = c.up;
    m_pDn = c.dn;
    m_pTrackSelection = c.trackSelection;
    m_pList = c.list;
    m_pGrid = c.grid;
    m_pAddNew = c.addNew;
    m_pRemove = c.remove;
    m_pReset = c.reset;
    m_pAutoApply = c.autoApply;
    m_pSeparator = c.separator;
    m_pAddAndClose = c.addAndClose;
    m_pOk = c.ok;
    m_pApply = c.apply;
    m_pCancel = c.cancel;

    connect(m_pGrid, &CPropertyGrid::PropertyChanged, this, &CCollectionEditor::OnPropertyChanged);
    connect(m_pApply, &QPushButton::clicked, this, &CCollectionEditor::Apply);
    // clicked comes from the user and not from setChecked, so DoDataExchange(false) can set the
    // box without flipping the flag.
    connect(m_pAutoApply, &QCheckBox::clicked, this, [this] { m_bAutoApply = !m_bAutoApply; });
    connect(m_pTrackSelection, &QCheckBox::clicked, this, [this] { DoDataExchange(true); });
    connect(m_pUp, &QPushButton::clicked, this, &CCollectionEditor::OnMoveUp);
    connect(m_pDn, &QPushButton::clicked, this, &CCollectionEditor::OnMoveDown);
    connect(m_pAddNew, &QPushButton::clicked, this, &CCollectionEditor::OnAdd);
    connect(m_pRemove, &QPushButton::clicked, this, &CCollectionEditor::OnRemove);
    connect(m_pReset, &QPushButton::clicked, this, &CCollectionEditor::OnReset);
    connect(m_pAddAndClose, &QPushButton::clicked, this, &CCollectionEditor::OnAddAndClose);
    connect(m_pOk, &QPushButton::clicked, this, &CCollectionEditor::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &CCollectionEditor::reject);

    QAbstractItemModel* model = m_pList->model();
    // Selection changes and check marks (below) both end in OnItemChanged, so one timer serves
    // both.
    connect(m_pList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CCollectionEditor::OnItemChanged);
    // An empty role list means that any role may have changed, so it has to count as a possible
    // check mark change.
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.isEmpty() || roles.contains(Qt::CheckStateRole))
                    OnItemChanged();
            });
    resize(m_designSize);
}

// --- members -----------------------------------------------------------------------

void CCollectionEditor::FreeItems()
{
    // Only a collection's members are clones of the editor's own; those of a picker belong to its
    // caller and must outlive the dialog.
    if (m_bCollectionMode)
        DeleteItems();
}

void CCollectionEditor::AddItem(const void* source)
{
    // A source that yields no clone is skipped, which keeps null out of m_items; the loops over
    // the members call them without a test.
    if (ICollectionItem* clone = CreateItem(source))
        m_items.push_back(clone);
}

int CCollectionEditor::NextItemId() const
{
    // Ids 3 and 7 give 8, and an empty collection gives 1. Gaps are not filled, but the largest id
    // is given out again once its member has been removed.
    int largest = 0;
    for (const ICollectionItem* item : m_items)
        largest = std::max(largest, item->GetItemId());
    return largest + 1;
}

ICollectionItem* CCollectionEditor::RowItem(int row) const
{
    // FillList stores the pointer as an ICollectionItem* turned into void*, and it must come back
    // as exactly that type. Callers test the result for null.
    return static_cast<ICollectionItem*>(m_pList->GetItemData(row).value<void*>());
}

std::vector<int> CCollectionEditor::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_pList->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Qt promises no order for selectedRows. The binary search in OnTimer, the removal from the
    // bottom up and the use of front() as the topmost row all need ascending rows.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// --- opening and closing -------------------------------------------------------------

int CCollectionEditor::DoModal()
{
    // Opened again before its last run has unwound (a key typed ahead of
    // the closing dialog reaches the row that opens it): that exec is still
    // on the stack, a second one would return at once, and the editor would
    // stay marked open with its rows over members the next opening frees.
    if (m_bInExec)
        return 0;
    // The rows, the grid and the saved placement are ready before exec shows the window. By the
    // time exec returns, done has normally run OnDestroy, so the caller must not expect the clones
    // to be alive.
    InitDialog();
    m_bInExec = true;
    const int result = exec();
    m_bInExec = false;
    return result;
}

void CCollectionEditor::InitDialog()
{
    // A second call during the same opening must not refill the list or load the state again;
    // OnDestroy clears the flag for the next opening.
    if (m_bOpen)
        return;
    m_bOpen = true;
    // Cleared for each opening, so a cancelled run does not report the Add of an earlier one.
    m_bAdded = false;
    OnInitDialog();
}

bool CCollectionEditor::OnInitDialog()
{
    // The base initialisation and the anchors are needed once per object, while everything after
    // this branch is repeated at each opening.
    if (!IsInitDone()) {
        resize(m_designSize);
        CResizableDialog::OnInitDialog();
        AnchorCollectionEditorControls(this);
    } else {
        // A later opening starts from the designed size; the saved
        // placement then takes over.
        resize(m_designSize);
    }
    ApplyModalDialogOpacity(this);
    RegisterSlotDialog(this, m_nSlot);
    // The column and the check box mode must be set before FillList inserts rows.
    PrepareControls();
    Init();
    FillList(m_bInitialSelectionFromEditor);
    FillProperties();
    // Comes after the filling on purpose: it sets the open or closed state of sections
    // FillProperties has just built, and replaces the width FillList chose for the column with the
    // saved one.
    LoadState();
    m_bModified = false;
    m_pApply->setEnabled(false);
    return true;
}

void CCollectionEditor::PrepareControls()
{
    m_pList->SetCheckBoxes(!m_bCollectionMode);
    m_pList->SetGridLines(true);
    m_pList->m_bDraggableGridlines = true;
    CFlatHeaderCtrl* header = m_pList->GetFlatHeader();
    header->SetProperty(CFlatHeaderCtrl::FH_PROPERTY_SPACING, 4);
    header->SetProperty(CFlatHeaderCtrl::FH_PROPERTY_DRAGCURSOR, DragCursorId);
    // The column survives DeleteAllItems, so a later opening finds it and must not insert a second
    // one.
    if (m_pList->GetColumnCount() == 0) {
        m_pList->m_arrColumns = {LCCOLUMNEX{NameStringId, 0, NameColumnWidth, 0, true}};
        QString heading = LoadResString(NameStringId);
        QString tip;
        // The string holds heading and tip around a line feed: in "Name\nName" it is at index 4.
        // The tip has to be copied before truncate cuts it off.
        if (const qsizetype lf = heading.indexOf(u'\n'); lf >= 0) {
            tip = heading.mid(lf + 1);
            heading.truncate(lf);
        }
        m_pList->InsertColumn(0, heading, tip, 0, NameColumnWidth, 0);
    }
    m_pGrid->SetGutterColor(RefFromColor(QApplication::palette().color(QPalette::Button)));
    m_pGrid->SetBoolTexts(LoadResString(TrueStringId), LoadResString(FalseStringId));
    m_pGrid->SetBoldModified(true);

    // Moving, adding and removing make sense only for a collection; a picker gets check boxes and
    // the Add button instead. FillProperties later narrows the enabled buttons by the selection.
    m_pTrackSelection->setVisible(m_bCollectionMode);
    m_pUp->setEnabled(m_bCollectionMode);
    m_pDn->setEnabled(m_bCollectionMode);
    m_pAddNew->setEnabled(m_bCollectionMode);
    m_pRemove->setEnabled(m_bCollectionMode);
    m_pReset->setEnabled(false);   // until a member is chosen
    m_pAddAndClose->setVisible(!m_bCollectionMode);
}

void CCollectionEditor::accept()
{
    // Applied first, because closing leads through done to OnDestroy, which frees a collection's
    // clones.
    Apply();
    // OK and Add both close as accepted; this flag is what tells them apart afterwards.
    m_bAdded = false;
    CResizableDialog::accept();
}

void CCollectionEditor::done(int result)
{
    CResizableDialog::done(result);
    // The flag makes the teardown run once per opening, so a repeated done cannot free the members
    // twice.
    if (m_bOpen)
        OnDestroy();
}

void CCollectionEditor::OnDestroy()
{
    // Cleared first, so that OnItemChanged ignores whatever the teardown does to the list.
    m_bOpen = false;
    // A pending tick would otherwise rebuild the grid from members that are about to be freed.
    m_pTimer->stop();
    FreeItems();
    UnregisterSlotDialog(this, m_nSlot);
    // Has to precede ResetContents, since it reads the collapsed sections and the scroll position
    // from the grid.
    SaveState();
    m_pGrid->ResetContents();
    // The rows point at clones that are gone (or that a picker's caller owns).
    m_bFilling = true;
    m_pList->DeleteAllItems();
    m_bFilling = false;
}

// --- list and grid -------------------------------------------------------------------

void CCollectionEditor::FillList(bool fromEditorFlag)
{
    // Inserting, checking and selecting rows all send signals; the flag keeps them from being
    // taken for changes by the user.
    m_bFilling = true;
    m_pList->setUpdatesEnabled(false);
    m_pList->DeleteAllItems();
    bool focused = false;
    for (size_t i = 0; i < m_items.size(); ++i) {
        ICollectionItem* item = m_items[i];
        const int row = m_pList->InsertItem(int(i), item->GetDisplayName());
        if (row < 0)
            continue;
        // RowItem reads this back. The commands find their members through it, so a row without it
        // is skipped by them.
        m_pList->SetItemData(row, QVariant::fromValue(static_cast<void*>(item)));
        if (!m_bCollectionMode)
            m_pList->SetCheck(row, item->IsCheckMarked());
        // The selection comes from one of two flags of the item: the one OnTimer records while
        // tracking, or the preselection that MoveMember sets to keep its member selected.
        const bool select = fromEditorFlag ? item->IsEditorSelected() : item->IsPreselected();
        if (select) {
            const QModelIndex index = m_pList->model()->index(row, 0);
            m_pList->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            if (!focused) {
                // The first selected row becomes the current one. NoUpdate leaves the selection as
                // it is, where a plain setCurrentIndex could drop the other rows.
                m_pList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
                focused = true;
            }
        }
    }
    m_pList->setUpdatesEnabled(true);
    // The names show whole, and the column grows with the list: a list too
    // narrow for them widens the dialog, the list taking its share.
    const int needed = m_pList->FitColumnsToContents() + m_pList->verticalScrollBar()->sizeHint().width() +
                       2 * m_pList->frameWidth();
    // The list gets 35 of every 100 pixels, so the dialog must grow by more than is missing. For
    // 10 missing pixels 1000 / 35 gives 28, which is worth only 9.8 to the list; the added 1 makes
    // it 29 and 10.15. The dialog is widened here but not narrowed.
    if (const int missing = needed - m_pList->width(); missing > 0)
        resize(width() + missing * 100 / 35 + 1, height());
    m_bFilling = false;
    // As this also drops a pending rebuild, whoever calls FillList has to call FillProperties
    // afterwards.
    m_pTimer->stop();   // filling is no change of the user's
}

void CCollectionEditor::FillProperties()
{
    // The rebuild discards the grid's contents, so scroll position and collapsed sections are
    // remembered here and put back below. The user keeps his place when the selection changes.
    const int scroll = m_pGrid->GetScrollPosition();
    std::array<bool, SectionCount> collapsed{};
    for (int i = 0; i < SectionCount; ++i)
        collapsed[size_t(i)] = m_pGrid->IsSectionCollapsed(m_sectionIds[size_t(i)]);

    m_pGrid->setUpdatesEnabled(false);
    m_pGrid->ResetContents();
    BuildProperties();
    for (int i = 0; i < SectionCount; ++i)
        m_pGrid->ExpandSection(m_sectionIds[size_t(i)], !collapsed[size_t(i)]);
    UpdateTitle();

    const std::vector<int> rows = SelectedRows();
    const int count = m_pList->GetItemCount();
    // Moving needs exactly one chosen row with a neighbour on that side: of three rows, row 0 can
    // only go down and row 2 only up.
    const bool one = rows.size() == 1;
    m_pUp->setEnabled(m_bCollectionMode && one && rows.front() > 0);
    m_pDn->setEnabled(m_bCollectionMode && one && rows.front() < count - 1);
    m_pRemove->setEnabled(m_bCollectionMode && !rows.empty());
    // Reset acts on the members chosen: with none, a click would do nothing.
    m_pReset->setEnabled(!rows.empty());
    m_pReset->setToolTip(rows.empty() ? QStringLiteral("Choose the members to reset to their defaults")
                                      : QStringLiteral("Resets the chosen members to their defaults"));
    // A picker shows its members read-only unless it works on copies; with nothing selected there
    // is nothing to edit in either mode.
    m_pGrid->SetEditable((m_bCollectionMode || m_bPickerEditsCopies) && !rows.empty());
    m_pAddAndClose->setEnabled(m_pList->GetCheckedCount() > 0);

    m_pGrid->setUpdatesEnabled(true);
    m_pGrid->RecalcLayout();
    // Set after RecalcLayout, because a scroll bar clamps its value to the current range, and the
    // range depends on the rebuilt sections.
    if (QScrollBar* bar = m_pGrid->GetScrollBar())
        bar->setValue(scroll);
    m_pGrid->viewport()->update();
}

void CCollectionEditor::UpdateTitle()
{
    setWindowTitle(m_strTitle);
}

void CCollectionEditor::Apply()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DoDataExchange(true);
    ApplyItems();
    // Rows and members are paired by index. FillList can leave a member without a row, so the
    // smaller count bounds both sides.
    const int rows = std::min<int>(m_pList->GetItemCount(), int(m_items.size()));
    // Applying may change what a member is called, so the names in the list are read again.
    for (int i = 0; i < rows; ++i)
        m_pList->SetItemText(i, 0, m_items[size_t(i)]->GetDisplayName());
    m_pGrid->AcceptChanges();
    m_pGrid->viewport()->update();
    m_bModified = false;
    m_pApply->setEnabled(false);
    QApplication::restoreOverrideCursor();
}

void CCollectionEditor::AfterChange()
{
    // The common end of the commands and of selection tracking. Without auto apply the change only
    // waits for Apply or OK.
    if (m_bAutoApply) {
        Apply();
    } else {
        m_bModified = true;
        m_pApply->setEnabled(true);
    }
}

void CCollectionEditor::DoDataExchange(bool save)
{
    // True copies the boxes into the fields, false the fields into the boxes. Calling it in the
    // wrong direction overwrites the newer value.
    if (save) {
        m_bAutoApply = m_pAutoApply->isChecked();
        m_bTrackSelection = m_pTrackSelection->isChecked();
    } else {
        m_pAutoApply->setChecked(m_bAutoApply);
        m_pTrackSelection->setChecked(m_bTrackSelection);
    }
}

// --- selection tracking ----------------------------------------------------------------

void CCollectionEditor::OnItemChanged()
{
    // Changes made by FillList or during the teardown are not the user's and must not start the
    // timer.
    if (m_bFilling || !m_bOpen)
        return;
    m_pTimer->start();   // restarted by every change: several changes rebuild once
}

void CCollectionEditor::OnTimer()
{
    m_pTimer->stop();
    DoDataExchange(true);
    // With tracking on, the list's selection and check marks are written into the members and
    // count as a change. With it off, the selection only decides what the grid shows.
    if (m_bTrackSelection) {
        const std::vector<int> selected = SelectedRows();
        for (int row = 0; row < m_pList->GetItemCount(); ++row) {
            ICollectionItem* item = RowItem(row);
            if (!item)
                continue;
            // binary_search relies on SelectedRows returning sorted rows.
            item->SetEditorSelected(std::binary_search(selected.begin(), selected.end(), row));
            item->SetCheckMarked(m_pList->GetCheck(row));
        }
        AfterChange();
    }
    FillProperties();
}

void CCollectionEditor::OnPropertyChanged(int itemId, qint64 value)
{
    DoDataExchange(true);
    // The member takes the new value before Apply runs, so an automatic apply already includes it.
    SetItemProperty(itemId, value);
    if (m_bAutoApply)
        Apply();
    else {
        m_bModified = true;
        m_pApply->setEnabled(true);
    }
}

// --- commands ------------------------------------------------------------------------

void CCollectionEditor::MoveMember(int step)
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    DoDataExchange(true);
    // Only the topmost selected row moves; the buttons are enabled for a single selection anyway.
    const int r = rows.front();
    const int target = r + step;
    // Stops at both ends: row 0 moved up gives target -1, and the last of three rows moved down
    // gives 3.
    if (!RowItem(r) || r >= int(m_items.size()) || target < 0 || target >= int(m_items.size()))
        return;
    ICollectionItem* moved = m_items[size_t(r)];
    // A move is a swap with the neighbour: in A, B, C moving C up gives A, C, B, and C is then
    // selected in row 1.
    std::swap(m_items[size_t(r)], m_items[size_t(target)]);
    // The moved member is the one selected afterwards.
    for (ICollectionItem* item : m_items)
        item->SetPreselected(item == moved);
    // False makes the list select by the preselection flags just set above.
    FillList(false);
    AfterChange();
    FillProperties();
}

void CCollectionEditor::OnMoveUp()
{
    MoveMember(-1);
}

void CCollectionEditor::OnMoveDown()
{
    MoveMember(+1);
}

void CCollectionEditor::OnAdd()
{
    // When no member was added, neither the list nor the modified state is touched.
    if (!AddNewItem())
        return;
    FillList(false);
    AfterChange();
    FillProperties();
}

void CCollectionEditor::OnRemove()
{
    std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    DoDataExchange(false);
    // The pointers are collected before anything is deleted, since the row data goes away with the
    // rows.
    std::vector<ICollectionItem*> doomed;
    for (int row : rows)
        doomed.push_back(RowItem(row));
    // From the last row up, so the rows still to go keep their numbers.
    {
        // Deleting rows shifts the selection, which would start the timer for each one. The grid
        // is rebuilt once at the end instead, and the list is repainted by hand because its view
        // gets no selection signals meanwhile.
        const QSignalBlocker quiet(m_pList->selectionModel());
        for (size_t k = rows.size(); k-- > 0;) {
            ICollectionItem* rowItem = doomed[k];
            if (!rowItem)
                continue;
            const int id = rowItem->GetItemId();
            auto found = std::find_if(m_items.rbegin(), m_items.rend(),
                                      [id](const ICollectionItem* item) { return item->GetItemId() == id; });
            if (found == m_items.rend())
                continue;   // not a member: neither removed nor deleted
            // A reverse iterator's base() is one place behind its element. For a match at index 2
            // found.base() is index 3, and stepping once more gives index 2, the one to erase.
            m_items.erase(std::next(found).base());
            // The row goes before its member is deleted, so at no time does a row point at a freed
            // object.
            m_pList->DeleteItem(rows[k]);
            DeleteItem(rowItem);
        }
    }
    m_pList->viewport()->update();
    AfterChange();
    FillProperties();
}

void CCollectionEditor::OnReset()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    DoDataExchange(false);
    for (int row : rows)
        if (ICollectionItem* item = RowItem(row))
            ResetItem(item);
    // Called once after all chosen members are reset, not per member.
    AfterReset();
    m_pList->viewport()->update();
    AfterChange();
    FillProperties();
}

void CCollectionEditor::OnAddAndClose()
{
    Apply();
    // Set after Apply and before closing. The base class's accept is called directly because this
    // class's own would clear the flag again.
    m_bAdded = true;
    CResizableDialog::accept();
}

// --- layout and state ------------------------------------------------------------------

void CCollectionEditor::OnSize()
{
    CResizableDialog::OnSize();
    if (m_pSeparator)
        m_pSeparator->update();
    if (m_pGrid)
        m_pGrid->viewport()->update();
}

QString CCollectionEditor::Section() const
{
    // The name "Orders" gives "Dialogs\Orders", so editors sharing a name share their saved state.
    return QStringLiteral("Dialogs\\%1").arg(m_strName);
}

void CCollectionEditor::SaveState()
{
    CProfile* profile = AppProfile();
    // An editor without a name has no section of its own and keeps nothing between runs.
    if (!profile || m_strName.isEmpty())
        return;
    const QString section = Section();
    SaveWindowPlacement(section, this);
    profile->WriteProfileInt(section, QStringLiteral("NameWidth"), m_pList->GetColumnWidth(0));
    profile->WriteProfileInt(section, QStringLiteral("GutterWidth"), m_pGrid->GetGutterWidth());
    profile->WriteProfileInt(section, QStringLiteral("DisplayMode"), m_pGrid->GetDisplayMode());
    for (int i = 0; i < SectionCount; ++i)
        profile->WriteProfileInt(section, ExpandEntry(i),
                                 m_pGrid->IsSectionCollapsed(m_sectionIds[size_t(i)]) ? 0 : 1);
    // Without a visible scroll bar everything fits, and the position is stored as 0.
    profile->WriteProfileInt(section, QStringLiteral("ScrollPos"),
                             m_pGrid->IsScrollBarShown() ? m_pGrid->GetScrollPosition() : 0);
    profile->WriteProfileInt(section, QStringLiteral("AutoApply"), m_bAutoApply ? 1 : 0);
    profile->WriteProfileInt(section, QStringLiteral("TrackSelection"), m_bTrackSelection ? 1 : 0);
}

void CCollectionEditor::LoadState()
{
    const CProfile* profile = AppProfile();
    const QString section = Section();
    // Without a profile or a name each entry yields its fallback, so the same code below also sets
    // the defaults.
    auto read = [&](const QString& entry, int fallback) {
        return profile && !m_strName.isEmpty() ? profile->GetProfileInt(section, entry, fallback) : fallback;
    };
    if (!m_strName.isEmpty())
        RestoreWindowPlacement(section, this);
    // The fallback is the present width, which on a first run is the one FillList fitted to the
    // names.
    m_pList->SetColumnWidth(0, read(QStringLiteral("NameWidth"), m_pList->GetColumnWidth(0)));
    // A grid not shown yet places its divider when it shows.
    if (const int gutter = read(QStringLiteral("GutterWidth"), -1); gutter > 0)
        m_pGrid->SetGutterWidth(gutter);
    m_pGrid->SetDisplayMode(read(QStringLiteral("DisplayMode"), m_pGrid->GetDisplayMode()));
    for (int i = 0; i < SectionCount; ++i)
        m_pGrid->ExpandSection(m_sectionIds[size_t(i)], read(ExpandEntry(i), ExpandedByDefault(i) ? 1 : 0) != 0);
    // Expanding and collapsing changes the height of the contents, so the layout comes first and
    // the scroll position after it.
    m_pGrid->RecalcLayout();
    if (QScrollBar* bar = m_pGrid->GetScrollBar())
        bar->setValue(read(QStringLiteral("ScrollPos"), 0));
    m_bAutoApply = read(QStringLiteral("AutoApply"), 0) != 0;
    // A picker hides this box, yet it needs tracking: OnTimer hands the check marks to the members
    // only while it is on.
    m_bTrackSelection = m_bCollectionMode ? read(QStringLiteral("TrackSelection"), 0) != 0 : true;
    // The boxes must follow the loaded fields, or the next DoDataExchange(true) would put the
    // boxes' old values back.
    DoDataExchange(false);
}

// --- keyboard and wheel ------------------------------------------------------------------

void CCollectionEditor::showEvent(QShowEvent* event)
{
    CResizableDialog::showEvent(event);
    // Keys and wheel turns meant for any control of the dialog pass here first.
    QApplication::instance()->installEventFilter(this);
}

void CCollectionEditor::hideEvent(QHideEvent* event)
{
    // The filter sits on the whole application, so it is taken off as soon as the dialog is
    // hidden.
    QApplication::instance()->removeEventFilter(this);
    CResizableDialog::hideEvent(event);
}

bool CCollectionEditor::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the events of all windows; those for objects outside this dialog go on
    // untouched.
    if (!watched->isWidgetType() || !IsInside(watched, this))
        return CResizableDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // While input is locked, Pause is the one key that still gets through.
        if (InputLocked() && key->key() != Qt::Key_Pause)
            return true;
        // The modifiers must be exactly Ctrl, so Ctrl+Shift+A passes on. In the list it selects
        // all rows; elsewhere in the dialog the key is swallowed.
        if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier) {
            if (IsInside(watched, m_pList))
                m_pList->selectAll();
            return true;
        }
    } else if (event->type() == QEvent::Wheel) {
        // Only the grid and the list scroll; a turn anywhere else is dropped.
        if (!IsInsideA<CPropertyGrid>(watched) && !IsInsideA<CListCtrlEx>(watched))
            return true;
    }
    return CResizableDialog::eventFilter(watched, event);
}
