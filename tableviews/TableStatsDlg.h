#pragma once
// "Table Statistics": a tool window over the current slot's open-table
// list, one row per table (opened or waiting), with the bytes and rows each
// has received, how much that changed at the last refresh, and its
// automatic-export period. The session asks it to rebuild its rows when
// tables open or the slot changes, and to refresh them after every refresh
// reply.
#include "app/ShellRegistry.h"

#include <QDialog>
#include <QPoint>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class CListCtrlEx;
class CMteView;
class CRequestSocket;
class CTableBase;
struct TABLEHANDLE;
class QMenu;

// One row: the open-table entry it shows (by its unique id, so a list the
// worker changed meanwhile is never read through a stale pointer) and the
// counters at the previous refresh.
struct TABLESTATROW {
    int32_t uid = 0;
    int64_t bytes = 0, bytesChange = 0;
    int64_t rows = 0, rowsChange = 0;
    int64_t receivedRows = 0, receivedRowsChange = 0;
};

class CTableStatsDlg : public QDialog, public IToolWindowView {
public:
    enum Column { ColTable, ColType, ColBytes, ColChange, ColRows, ColChangedRows, ColAutoSave, ColumnCount };

    explicit CTableStatsDlg(QWidget* parent = nullptr);
    ~CTableStatsDlg() override;

    // Rebuild (true) or refresh (false) from the current slot's list.
    void UpdateStats(bool rebuild);
    void Refresh(int flag) override { UpdateStats(flag != 0); }

    // The session whose tables are shown; the application's current slot
    // unless a caller sets one.
    void SetSession(CRequestSocket* session) { m_pSession = session; }

    int RowCount() const { return int(m_rows.size()); }
    const TABLESTATROW& Row(int row) const { return m_rows[size_t(row)]; }
    QString CellText(int row, int column) const;
    // The cell's background is highlighted as changed.
    bool Highlighted(int row, int column) const;
    CListCtrlEx* List() const { return m_list; }

    // A click on a heading: that column ascending, then descending, then
    // unsorted (the order in which the tables were opened).
    void OnColumnClick(int column);
    int SortColumn() const { return m_nSortColumn; }
    int SortDirection() const { return m_nSortDir; }

    // --- the context menu ---
    enum Command : int {
        ID_SHOW_TABLE = 34130,
        ID_HIDE_TABLE = 34131,
        ID_CLOSE_TABLE = 34132,
        ID_AUTO_SAVE = 34133,
        ID_TABLE_PROPERTIES = 34134,
        ID_HIGHLIGHT_CHANGES = 34135,
        ID_HIDE_EMPTY_ROWS = 34123,
    };
    // The menu for a screen point: the sort items on top when the point is
    // over a heading, and the column "Visibility" pop-up. The caller owns it.
    std::unique_ptr<QMenu> BuildContextMenu(const QPoint& globalPoint);
    void UpdateMenu(QMenu* menu);
    bool IsCommandEnabled(int id, bool* checked = nullptr);
    void OnCommand(int id);
    // Selects one row of the list (-1: none).
    void SelectRow(int row);

    bool m_bHideEmptyRows = false;
    bool m_bHighlightChanges = true;
    bool m_bShowSelAlways = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    CRequestSocket* Session() const;
    void Redraw();
    void FitOnceShown();
    void UpdateTitle();
    // The selected row's table: its entry's name and parameters, and its
    // replica; false without a selection.
    struct Selected {
        QString table;
        QString params;
        CTableBase* replica = nullptr;
    };
    std::optional<Selected> SelectedTable() const;
    // Whether the slot has a window of the table (of that book, for a
    // book's request text); whether one can be brought up or opened for it.
    bool HasWindow(const QString& table, const QString& book) const;
    bool CanShow(const Selected& table) const;
    // The slot's table window bound to the replica, or null.
    CMteView* ViewOf(const CTableBase* replica) const;
    void ShowTableWindow();
    void HideTableWindow();
    void CloseTableWindow();
    void ToggleAutoSave();
    void OpenTableProperties();
    void SortRows(const CRequestSocket& s);
    // Sorts by the current sort state and redraws.
    void Resort();

    CRequestSocket* m_pSession = nullptr;
    std::optional<QPoint> m_contextPoint;
    CListCtrlEx* m_list = nullptr;
    std::vector<TABLESTATROW> m_rows;
    int m_nOpacity = 100;
    int m_nSortColumn = -1;
    int m_nSortDir = 0;   // 1 ascending, -1 descending, 0 unsorted
    // Fitted again the first time it is seen with rows (no saved place).
    bool m_bFitWhenShown = false;
};
