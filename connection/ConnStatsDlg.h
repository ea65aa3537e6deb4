#pragma once
// The "Connection Manager" tool window: one row per slot with its number,
// caption, server, login, state, the gateway's name and version, update
// delay, traffic counters and ratios, receive speed, connection count and key
// file. A row keeps only its slot index; every cell is made on demand from
// the slot's session. The sessions, the main window and the table windows
// call the entry points whenever something a row shows changes; nothing
// polls. Closing hides the window; its state is saved when it is destroyed.
//
// The commands of its context menu and keys (ConnStatsCommands.cpp) act on
// the selected rows: connect, disconnect, make current, show or hide the
// slot's windows, refresh timers, statistics, clearing and the slot settings.
#include "connection/ConnStatsSlots.h"
#include "connection/ListWindowSupport.h"
#include "controls/ResizableDialog.h"

#include <QList>
#include <QPixmap>
#include <QPoint>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CListCtrlEx;
class QMenu;

class CConnStatsModel : public CColumnStoreModel {
public:
    explicit CConnStatsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void SetRows(std::vector<int> slotNumbers);
    const std::vector<int>& Rows() const { return m_rows; }
    int SlotOfRow(int row) const;
    int RowOfSlot(int slot) const;
    // Puts the rows in the order of `less` (stable); selections and the
    // current row follow their slots.
    void SortRows(const std::function<bool(int slotA, int slotB)>& less);
    void CellsChanged(int row, int firstColumn, int lastColumn);

    QList<QPixmap> m_images;
    // Whether a row is drawn as selected (tinted background).
    std::function<bool(int row)> m_tinted;
    QColor m_background;
    QColor m_text;

private:
    void IndexRows();

    std::vector<int> m_rows;         // slot per row
    std::vector<int> m_rowOfSlot;    // row per slot, -1 when it has none
};

class CConnStatsDlg : public CResizableDialog {
    Q_OBJECT
public:
    static constexpr int kControlList = 1441;
    static constexpr int kBitmapStates = 278;
    static constexpr int kIconWindow = 261;
    static const QString kSection;   // "Dialogs\ConnManager"

    explicit CConnStatsDlg(QWidget* parent = nullptr);
    ~CConnStatsDlg() override;

    // --- entry points ---
    void RebuildRows(bool rebuild);
    void RebuildAllRows() { RebuildRows(true); }
    void RedrawAllRows();
    void RedrawSlotRow(int slot);
    void UpdateStateColumns(int slot);
    void UpdateDescriptionColumn(int slot);
    void UpdateTrafficColumns(int slot);
    void Repaint();

    // Sorts by the header's sort column and direction (not while hidden).
    void Sort();
    // The header click cycle: ascending, descending, unsorted.
    void OnColumnClick(int column);
    // Writes "WP", the column layout and the two flags.
    void SaveState();

    // --- commands (ConnStatsCommands.cpp) ---
    enum Command : int {
        ID_CONNECT = 33991,
        ID_DISCONNECT = 33992,
        ID_SET_CURRENT = 33990,
        ID_SHOW_HIDE = 33994,
        ID_RESET_STATISTICS = 34081,
        ID_CLEAR = 33995,
        ID_TIMER1 = 33998,
        ID_TIMER2 = 33999,
        ID_STOP = 34034,
        ID_HIDE_EMPTY_ROWS = 34123,
        ID_SLOT_PROPERTIES = 33993,
    };
    // The context menu for a screen point (the header items when the point
    // is over the header); the caller owns it.
    std::unique_ptr<QMenu> BuildContextMenu(const QPoint& globalPoint);
    // Sets enabled and checked states of every item of the menu.
    void UpdateMenu(QMenu* menu);
    // The enabling rule of a command; `checked` is set for marked items.
    bool IsCommandEnabled(int id, bool* checked = nullptr, bool* radio = nullptr);
    void OnCommand(int id);
    // A click (or double-click) at a point of the list's viewport.
    void OnListClick(const QPoint& viewportPoint, bool doubleClick);
    // Slots of the selected rows, in list order.
    std::vector<int> SelectedSlots() const;

    CListCtrlEx* List() const { return m_pList; }
    // The header's sort column (-1: none) and a column's state (1 ascending,
    // -1 descending, 0 not sorted).
    int SortColumn() const;
    int SortState(int column) const;
    CConnStatsModel* Model() const { return m_pModel; }
    bool HideEmptyRows() const { return m_bHideEmptyRows; }
    bool ShowSelectionAlways() const { return m_bShowSelAlways; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitWindow();
    void SetTitle();
    void ApplyShowSelectionAlways();
    void Autosize();
    void SortIfColumn(int first, int last);
    void RepaintCells(int slot, int first, int last);
    // Command bodies.
    void OnConnect();
    void OnDisconnect();
    void OnSetCurrent();
    void OnShowHide();
    void OnSelectTimer(int timer);
    void OnSlotProperties();
    void OnSortCommand(int id);

    CListCtrlEx* m_pList = nullptr;
    CConnStatsModel* m_pModel = nullptr;
    std::optional<QPoint> m_contextPoint;
    bool m_bHideEmptyRows = false;
    bool m_bShowSelAlways = false;
    bool m_bInitDone = false;
    bool m_bDoubleClicked = false;
};
