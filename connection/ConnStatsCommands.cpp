// The connection manager's context menu, its commands and their enabling,
// and the clicks and keys that stand for commands.
#include "connection/ConnStatsDlg.h"

#include "connection/ConnectionHost.h"
#include "connection/SlotCollectionEditor.h"
#include "controls/CommandIds.h"
#include "controls/ListCtrlEx.h"
#include "controls/WindowUtils.h"
#include "resources/strings/StringTable.h"
#include "session/SessionHost.h"

#include <QActionGroup>
#include <QFont>
#include <QHeaderView>
#include <QMenu>

#include <algorithm>
#include <set>

// Slot numbers of the selected rows from top to bottom as they stand on screen. A row the model
// maps to no slot (-1) is left out; without a selection model the list is empty.
std::vector<int> CConnStatsDlg::SelectedSlots() const
{
    std::vector<int> slotNumbers;
    if (!m_pList->selectionModel())
        return slotNumbers;
    std::vector<int> rows;
    for (const QModelIndex& index : m_pList->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // selectedRows() promises no order. Sorted, the front is the topmost selected row, the one
    // OnSlotProperties opens in the options sheet.
    std::sort(rows.begin(), rows.end());
    for (int row : rows) {
        const int slot = m_pModel->SlotOfRow(row);
        if (slot >= 0)
            slotNumbers.push_back(slot);
    }
    return slotNumbers;
}

// --- menu ------------------------------------------------------------------------------

std::unique_ptr<QMenu> CConnStatsDlg::BuildContextMenu(const QPoint& globalPoint)
{
    // Kept for the sort commands: an id names no column, so IsCommandEnabled and OnSortCommand
    // hit-test the header at this point again.
    m_contextPoint = globalPoint;
    // Owned by the caller alone: it may outlive or die before the window.
    auto menu = std::make_unique<QMenu>(LoadResString(2519));
    auto add = [](QMenu* into, const QString& text, int id, bool checkable = false) {
        QAction* action = into->addAction(text);
        SetCommandId(action, id);
        action->setCheckable(checkable);
        return action;
    };
    QMenu* m = menu.get();
    add(m, QStringLiteral("Connect"), ID_CONNECT);
    add(m, QStringLiteral("Disconnect"), ID_DISCONNECT);
    m->addSeparator();
    QAction* current = add(m, QStringLiteral("Set Current"), ID_SET_CURRENT);
    // Bold and default, as this is the command that Enter and a double-click in the list stand for
    // too.
    QFont bold = current->font();
    bold.setBold(true);
    current->setFont(bold);
    m->setDefaultAction(current);
    add(m, QStringLiteral("Show/Hide"), ID_SHOW_HIDE);
    add(m, QStringLiteral("Reset Statistics"), ID_RESET_STATISTICS);
    add(m, QStringLiteral("Clear"), ID_CLEAR);
    QMenu* refresh = m->addMenu(QStringLiteral("Auto Refresh"));
    auto* timers = new QActionGroup(refresh);
    // Optional, since neither timer may be marked: with three slots selected, two on timer 1 and
    // one on timer 2, both items stay unchecked.
    timers->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    timers->addAction(add(refresh, QStringLiteral("Timer 1"), ID_TIMER1, true));
    timers->addAction(add(refresh, QStringLiteral("Timer 2"), ID_TIMER2, true));
    refresh->addSeparator();
    add(refresh, QStringLiteral("Stop"), ID_STOP);
    m->addSeparator();
    QMenu* rows = m->addMenu(QStringLiteral("Rows"));
    add(rows, QStringLiteral("Hide Empty Rows"), ID_HIDE_EMPTY_ROWS, true);
    add(rows, QStringLiteral("Show Selection Always"), ID_SHOW_SEL_ALWAYS, true);
    QMenu* columns = m->addMenu(QStringLiteral("Columns"));
    QAction* resize = add(columns, QStringLiteral("Resize To Fit"), ID_COLUMNS_RESIZE);
    add(columns, QStringLiteral("Default Settings"), ID_COLUMNS_DEFAULT);
    columns->addSeparator();
    add(columns, QStringLiteral("Autosizing Columns"), ID_COLUMNS_AUTOSIZE, true);
    add(columns, QStringLiteral("Draggable Gridlines"), ID_COLUMNS_DRAGGABLE, true);
    add(m, QStringLiteral("Slot Properties..."), ID_SLOT_PROPERTIES);

    InsertHeaderSortItems(m, m_pList, m_pList->HeaderHitTest(globalPoint));
    InsertVisibilityMenu(columns, m_pList, resize);

    ConnectMenuCommands(m, this, [this](int id) { OnCommand(id); });
    return menu;
}

// Brings the items' enabling and check marks up to date with the selection; contextMenuEvent calls
// it between building the menu and running it.
void CConnStatsDlg::UpdateMenu(QMenu* menu)
{
    UpdateMenuCommands(menu, [this](int id, bool* checked) { return IsCommandEnabled(id, checked); });
}

// The one place that decides a command's state, used for the menu's look and again by OnCommand
// before it acts. It reads the selection and the slots' state afresh at each call; both out
// parameters may be null.
bool CConnStatsDlg::IsCommandEnabled(int id, bool* checked, bool* radio)
{
    bool mark = false;
    bool isRadio = false;
    bool enabled = false;
    const std::vector<int> selected = SelectedSlots();
    const int count = int(selected.size());
    const bool locked = ConnectionsLocked();
    const SlotCounts counts = CountSlots(selected);
    switch (id) {
    // A mixed selection enables both commands: with two slots disconnected and one connected,
    // Connect and Disconnect are each offered.
    case ID_CONNECT: enabled = !locked && counts.disconnected > 0; break;
    case ID_DISCONNECT: enabled = !locked && counts.connected > 0; break;
    case ID_SET_CURRENT: enabled = count == 1; break;
    case ID_SHOW_HIDE:
    case ID_STOP: enabled = count > 0; break;
    case ID_RESET_STATISTICS:
    case ID_CLEAR: enabled = count > 0 && !locked; break;
    case ID_TIMER1:
    case ID_TIMER2: {
        enabled = count > 0;
        isRadio = true;
        const int with = id == ID_TIMER1 ? counts.timer1 : counts.timer2;
        // Marked when the whole selection polls on this timer. The test for more than zero keeps
        // an empty selection, where 0 == 0, from being marked.
        mark = with > 0 && with == count;
        break;
    }
    case ID_HIDE_EMPTY_ROWS: enabled = true, mark = m_bHideEmptyRows; break;
    case ID_SHOW_SEL_ALWAYS: enabled = true, mark = m_bShowSelAlways; break;
    case ID_COLUMNS_RESIZE:
    case ID_COLUMNS_DEFAULT: enabled = true; break;
    case ID_COLUMNS_AUTOSIZE: enabled = true, mark = m_pList->m_bAutosizingColumns; break;
    case ID_COLUMNS_DRAGGABLE: enabled = true, mark = m_pList->m_bDraggableGridlines; break;
    case ID_SORT_ASCENDING:
    case ID_SORT_DESCENDING:
    case ID_SORT_NONE: {
        // Before the first context menu there is no point, so the column is -1, as it is for a
        // point off the header.
        const int column = m_contextPoint ? m_pList->HeaderHitTest(*m_contextPoint) : -1;
        enabled = HeaderSortCommandEnabled(m_pList, column, id);
        break;
    }
    case ID_SLOT_PROPERTIES: {
        const IConnectionHost& host = ConnectionHost();
        // The collection editor takes a selection of any size, even none; the older options sheet
        // is for exactly one slot. A locked terminal rules out both.
        enabled = host.NewOptionsStyle() ? !host.TerminalLocked() : !host.TerminalLocked() && count == 1;
        break;
    }
    default:
        // The remaining ids are those of the column visibility items, which use the column's
        // string id as command id: 2521 stands for the second column. An id that matches no column
        // stays disabled.
        for (size_t c = 0; c < m_pList->m_arrColumns.size(); ++c) {
            if (int(m_pList->m_arrColumns[c].nStringID) == id) {
                enabled = true;
                mark = m_pList->IsColumnVisible(int(c));
            }
        }
        break;
    }
    if (checked)
        *checked = mark;
    if (radio)
        *radio = isRadio;
    return enabled;
}

// --- commands ------------------------------------------------------------------------------

void CConnStatsDlg::OnCommand(int id)
{
    // Keys and clicks come here without passing through a menu, so the state is tested again:
    // Enter with two rows selected does nothing, because Set Current needs exactly one.
    if (!IsCommandEnabled(id))
        return;
    switch (id) {
    case ID_CONNECT: OnConnect(); break;
    case ID_DISCONNECT: OnDisconnect(); break;
    case ID_SET_CURRENT: OnSetCurrent(); break;
    case ID_SHOW_HIDE: OnShowHide(); break;
    case ID_RESET_STATISTICS:
        ResetSlotStatistics(SelectedSlots());
        m_pList->viewport()->update();
        break;
    case ID_CLEAR:
        ClearSlots(SelectedSlots());
        m_pList->viewport()->update();
        break;
    case ID_TIMER1: OnSelectTimer(1); break;
    case ID_TIMER2: OnSelectTimer(2); break;
    case ID_STOP: StopSlotPolling(SelectedSlots()); break;
    case ID_HIDE_EMPTY_ROWS:
        m_bHideEmptyRows = !m_bHideEmptyRows;
        // The set of rows itself changes, so the model is reset, which also drops the view's
        // selection.
        RebuildRows(true);
        RedrawAllRows();
        break;
    case ID_SHOW_SEL_ALWAYS:
        m_bShowSelAlways = !m_bShowSelAlways;
        ApplyShowSelectionAlways();
        break;
    case ID_COLUMNS_RESIZE: m_pList->AutoSizeColumns(); break;
    case ID_COLUMNS_DEFAULT: m_pList->ApplyColumnLayout(); break;
    case ID_COLUMNS_AUTOSIZE:
        m_pList->m_bAutosizingColumns = !m_pList->m_bAutosizingColumns;
        m_pList->ApplyAutosize();
        break;
    case ID_COLUMNS_DRAGGABLE: m_pList->m_bDraggableGridlines = !m_pList->m_bDraggableGridlines; break;
    case ID_SORT_ASCENDING:
    case ID_SORT_DESCENDING:
    case ID_SORT_NONE: OnSortCommand(id); break;
    case ID_SLOT_PROPERTIES: OnSlotProperties(); break;
    default:
        // Same match of string id to column as in IsCommandEnabled; choosing the item flips the
        // column's visibility.
        for (size_t c = 0; c < m_pList->m_arrColumns.size(); ++c) {
            if (int(m_pList->m_arrColumns[c].nStringID) == id) {
                m_pList->ShowColumn(int(c), !m_pList->IsColumnVisible(int(c)));
                m_pList->UpdateHeaderTips();
            }
        }
        break;
    }
}

void CConnStatsDlg::OnConnect()
{
    ConnectSlots(SelectedSlots());
    RedrawAllRows();
}

void CConnStatsDlg::OnDisconnect()
{
    ISessionHost* session = GetSessionHost();
    // The session host may be absent; the slots are then disconnected without the wait cursor.
    // Begin and end go to the same pointer, so they stay paired.
    if (session)
        session->BeginWaitCursor();
    // The set is fixed before the first close: messages dispatched between
    // two closes may change the selection or the rows.
    DisconnectSlots(SelectedSlots());
    RedrawAllRows();
    if (session)
        session->EndWaitCursor();
}

void CConnStatsDlg::OnSetCurrent()
{
    const std::vector<int> slotNumbers = SelectedSlots();
    // If MakeSlotCurrent returns false, nothing is redrawn and the window isn't raised.
    if (slotNumbers.empty() || !MakeSlotCurrent(slotNumbers.front()))
        return;
    m_pList->viewport()->update();
    raise();
    activateWindow();
}

void CConnStatsDlg::OnShowHide()
{
    ToggleSlotWindows(SelectedSlots());
    // Focus returns to the list, whose key presses eventFilter turns into commands, so Space can
    // be pressed again at once.
    m_pList->setFocus();
    raise();
    m_pList->viewport()->update();
}

void CConnStatsDlg::OnSelectTimer(int timer)
{
    // Just the slots that SelectSlotTimer returns have their slot and state cells refreshed, which
    // sorts again if one of those columns is the sort column.
    for (int slot : SelectSlotTimer(SelectedSlots(), timer))
        UpdateStateColumns(slot);
    m_pList->viewport()->update();
}

void CConnStatsDlg::OnSortCommand(int id)
{
    // The point where the menu was opened, not the mouse's present place, which is over the chosen
    // menu item by now.
    const int column = m_contextPoint ? m_pList->HeaderHitTest(*m_contextPoint) : -1;
    if (column < 0)
        return;
    if (id == ID_SORT_NONE)
        m_pList->SetSortColumn(-1, true);
    else
        m_pList->SetSortColumn(column, id == ID_SORT_ASCENDING);
    // Sort() returns at once without a sort column and would leave the rows in their last order,
    // so slot order is restored here: 2, 0, 1 becomes 0, 1, 2.
    if (m_pList->GetSortColumn() >= 0)
        Sort();
    else if (isVisible())
        m_pModel->SortRows([](int a, int b) { return a < b; });
}

void CConnStatsDlg::OnSlotProperties()
{
    IConnectionHost& host = ConnectionHost();
    if (host.TerminalLocked())
        return;
    const std::vector<int> selected = SelectedSlots();
    bool ok = false;
    if (!host.NewOptionsStyle()) {
        if (selected.empty())
            return;
        ok = host.RunOptionsSheet(selected.front(), 2008, host.OptionsPage());
    } else {
        // The predicate refers to this local set, so it is valid only while the editor call runs.
        // The set is a copy: a selection that changes meanwhile doesn't alter which slots are
        // marked.
        const std::set<int> marked(selected.begin(), selected.end());
        ok = RunSlotCollectionEditor(host.MainWindow(), [&marked](int slot) { return marked.count(slot) != 0; });
    }
    // Changed settings can alter cell texts, hence the new sort and column widths; a false result
    // leaves the list alone.
    if (ok) {
        Sort();
        m_pList->ApplyAutosize();
    }
}

// Runs from the event queue after the list has handled the mouse event, so the commands find the
// selection the click has made.
void CConnStatsDlg::OnListClick(const QPoint& viewportPoint, bool doubleClick)
{
    int column = -1;
    const int row = m_pList->SubItemHitTest(viewportPoint, &column);
    // The row's state picture sits two pixels into the first column.
    const int iconLeft = m_pList->columnViewportPosition(0) + 2;
    // Only the right edge is tested: with the first column at x 0 the picture starts at 2 and x
    // from 0 to 14 counts. Scrolled 10 pixels to the right, it starts at -8 and the limit is 4.
    if (row >= 0 && column == 0 && viewportPoint.x() - iconLeft <= 12) {
        OnCommand(ID_SHOW_HIDE);
        return;
    }
    if (doubleClick)
        OnCommand(ID_SET_CURRENT);
}
