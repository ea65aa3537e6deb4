#pragma once
// The "Events" tool window: the records of the program's own event log as
// they are written, one row per record (number, date, time with
// milliseconds, slot, thread, source, category, text). LogTrace posts each
// new record here; the window never owns or frees one (they stay in the
// application's event list until the program ends).
//
// The rows are kept in an ordered index: a record goes straight to its
// sorted place and the oldest one leaves when the cap is reached, each in
// logarithmic time, with no sort per record however many rows there are.
// The notices that arrive in one turn of the event loop are shown together:
// a burst of records costs the view one insertion and one re-layout, not
// one of each per record.
#include "connection/ListWindowSupport.h"
#include "controls/ResizableDialog.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CLEventEx;
class CListCtrlEx;
class QMenu;

// The text of a record's cell.
QString EventCellText(const CLEventEx& record, int column);
// The order of two records by a column (0 ID, 1 and 2 time, 3 slot, 4
// thread, 5-7 texts): below 0 when a goes first.
int CompareEvents(const CLEventEx& a, const CLEventEx& b, int column);

class CEventListModel : public CColumnStoreModel {
public:
    explicit CEventListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The sort: a column (-1: ID ascending) and direction. Re-orders the rows.
    void SetSort(int column, bool ascending);
    // Inserts the record at its sorted place; its row.
    int Insert(CLEventEx* record);
    // Shows the records, newest last, and lets only the `keep` newest of
    // all shown stay (the oldest leave first, and records of the batch that
    // would leave at once are never shown); records shown already or
    // repeated are skipped. The view sees one insertion at the end, one
    // re-layout and one removal at the end, whatever the count. How many
    // records were added.
    int InsertBatch(const std::vector<CLEventEx*>& records, size_t keep);
    // Removes the record that came first of those shown.
    bool RemoveOldest();
    void Clear();
    CLEventEx* RecordAt(int row) const;
    int RowOf(CLEventEx* record) const;

    std::function<bool(int row)> m_tinted;
    QColor m_background;

private:
    struct Order {
        int column = -1;
        bool ascending = true;
        bool operator()(const CLEventEx* a, const CLEventEx* b) const;
    };
    using Index = __gnu_pbds::tree<CLEventEx*, __gnu_pbds::null_type, Order, __gnu_pbds::rb_tree_tag,
                                   __gnu_pbds::tree_order_statistics_node_update>;

    // The records the views hold indexes to, before a re-layout moves them.
    std::vector<CLEventEx*> HeldRecords(const QModelIndexList& held) const;

    Order m_order;
    std::unique_ptr<Index> m_rows;
    std::deque<CLEventEx*> m_arrival;   // the records shown, oldest first
    // Rows after those of the index, only within a batch: first the new
    // records as they came, then the records on their way out.
    std::vector<CLEventEx*> m_tail;
};

class CEventViewerDlg : public CResizableDialog {
    Q_OBJECT
public:
    static constexpr int kControlList = 1441;
    static constexpr int kIconWindow = 278;
    static const QString kSection;   // "Dialogs\EventViewerDlg"
    enum Command : int { ID_CLEAR_ALL = 32915, ID_OPTIONS = 32914 };

    explicit CEventViewerDlg(QWidget* parent = nullptr);
    ~CEventViewerDlg() override;

    // Adds the record's row now (a null record does nothing).
    void AddRecord(CLEventEx* record);
    // Adds the rows of the records, oldest first, as one change of the list.
    void AddRecords(const std::vector<CLEventEx*>& records);
    // The records whose notices came and that the end of this turn of the
    // event loop shows.
    size_t PendingRecords() const { return m_pending.size(); }
    void ClearAll();
    void OnColumnClick(int column);
    void SaveState();

    std::unique_ptr<QMenu> BuildContextMenu(const QPoint& globalPoint);
    void UpdateMenu(QMenu* menu);
    bool IsCommandEnabled(int id, bool* checked = nullptr);
    void OnCommand(int id);

    CListCtrlEx* List() const { return m_pList; }
    // The header's sort column (-1: none) and a column's state (1 ascending,
    // -1 descending, 0 not sorted).
    int SortColumn() const;
    int SortState(int column) const;
    CEventListModel* Model() const { return m_pModel; }
    bool ShowSelectionAlways() const { return m_bShowSelAlways; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void InitWindow();
    // The Event column takes the room the other columns leave, as the
    // window grows or shrinks.
    void FitEventColumn();
    // Opened the first time: the window widens, as far as the screen lets
    // it, until the longest listed event shows whole.
    void FitWindowToEvents();
    // The whole text of a cut event under the pointer.
    bool ShowCutText(const QPoint& pos, const QPoint& globalPos);
    void SetTitle();
    void ApplySort();
    void OnSortCommand(int id);
    // WM_LOGEVENT: the record waits for the rest of the turn's notices.
    void QueueRecord(CLEventEx* record);
    void FlushPending();
    int SelectedRow() const;
    // After rows were added: the selection kept by its row (the newest
    // followed while the list is by number), the newest rows in sight.
    void ShowAdded(int remembered, int before);

    CListCtrlEx* m_pList = nullptr;
    CEventListModel* m_pModel = nullptr;
    std::optional<QPoint> m_contextPoint;
    std::vector<CLEventEx*> m_pending;
    bool m_bShowSelAlways = false;
    bool m_bInitDone = false;
    bool m_bFitOnShow = false;   // no saved placement yet
};
