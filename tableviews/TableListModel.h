#pragma once
// The item model of a table window's list: an adapter between the replica's
// visible-row list (CListItems, which tells it what changed through
// IListSink) and the list view. It keeps no item per row and no text: every
// cell is asked of the replica when the view paints it. Rows arrive in one
// insertion per block, leave in one removal per trim, and a sort is one
// layout change. The header columns are its columns; their visual order is
// the view's header's.
#include "tablemodel/CellColors.h"
#include "tablemodel/ListSink.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <vector>

class QTableView;
class CTableBase;
class CItem;
struct BASEFIELD;

// How a cell's text is shown, beyond what the replica gives.
struct CellTextRules {
    bool joinLineBreaks = false;   // CR LF becomes one blank (messages)
    std::function<bool()> hideData;   // true: every text shows as "- - -" (the terminal is locked)
};

// The longest text one cell shows.
inline constexpr int kMaxCellText = 256;
// The text a cell shows for a replica's text under the rules.
QString ShownCellText(const QString& text, const CellTextRules& rules);

class CTableListModel : public QAbstractTableModel, public IListSink {
    Q_OBJECT
public:
    // `list` is the window's CListCtrlEx.
    CTableListModel(QTableView* list, QObject* parent = nullptr);
    ~CTableListModel() override;

    // The replica whose cells are shown; null shows nothing.
    void SetReplica(CTableBase* replica) { m_replica = replica; }
    CTableBase* Replica() const { return m_replica; }
    void SetTextRules(CellTextRules rules) { m_rules = std::move(rules); }
    // The row behind a view row, or null.
    CItem* RowAt(int row) const;
    // The column descriptor behind a header column, or null.
    const BASEFIELD* FieldAt(int column) const;
    // The header column showing the field with that id (the check-box
    // column is 4000), or -1.
    int ColumnOfField(int64_t fieldId) const;
    // Called after every change of the item count (the title follows it).
    void SetCountObserver(std::function<void()> observer) { m_countObserver = std::move(observer); }
    // Called after rows were inserted (first, count).
    void SetInsertObserver(std::function<void(int, int)> observer) { m_insertObserver = std::move(observer); }
    // Shows the sort arrow (the list's header paints its own).
    void SetSortArrowPainter(std::function<void(int column, bool ascending)> painter) { m_sortArrow = std::move(painter); }

    // --- QAbstractTableModel ---
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // --- IListSink: header ---
    int HeaderColumnCount() const override { return int(m_columns.size()); }
    int InsertHeaderColumn(int index, const HeaderItem& item) override;
    bool DeleteHeaderColumn(int index) override;
    int HeaderColumnWidth(int index) const override;
    // Widths are the text's room; the view adds the cell's margins, so a
    // width read back is the one stored and columns fit what they were sized for.
    void SetHeaderColumnWidth(int index, int width);
    int HeaderColumnKey(int index) const override;
    int HeaderColumnOrder(int index) const override;
    bool SetHeaderColumnOrder(int index, int order) override;
    void SetSortArrow(int index, bool ascending) override;
    int CharacterWidth() const override;
    // What a column's section adds to its text's room: the cell's margins.
    int CellPadding() const;
    bool IsDoubleBuffered() const override { return true; }

    // --- IListSink: items ---
    void SetRedraw(bool on) override;
    void ItemsInserted(int first, int count) override;
    void ItemsRemoved(int first, int count) override;
    void AllItemsRemoved() override;
    void ItemsChanged(int first, int last) override;
    void InvalidateItem(int index) override;
    void InvalidateAll() override;
    void ItemsReordered() override;

    // --- IListSink: selection, scrolling, colours ---
    int SelectedItem() const override;
    void SelectItem(int index) override;
    void ClearSelection() override;
    void FocusItem(int index) override;
    void EnsureVisible(int index) override;
    int ItemsPerPage() const override;
    int TopIndex() const override;
    int HorizontalPosition() const override;
    void ScrollTo(int horizontal, int topIndex) override;
    uint32_t TextColour() const override { return m_textColour; }
    uint32_t BackgroundColour() const override { return m_backColour; }
    bool KeepsSelectionVisible() const override { return m_bShowSelAlways; }
    bool HasFocus() const override;

    // The colours the cells start from (the view's resolved text and
    // background colours, 0x00BBGGRR) and whether the selection stays
    // visible without the focus.
    void SetBaseColours(COLORREF text, COLORREF background);
    // The pictures the replica's image indexes pick for cells (the row image
    // strip); where a strip is set it also draws the mark column's box.
    void SetRowImages(const QList<QPixmap>& images);
    bool HasRowImages() const { return !m_rowImages.isEmpty(); }
    // The replica's image index of a cell, -1 none.
    int ImageAt(int row, int column) const;
    void SetShowSelAlways(bool on) { m_bShowSelAlways = on; }

private:
    struct CellLook {
        int row = -1;
        int column = -1;
        const CItem* item = nullptr;
        COLORREF text = 0;
        COLORREF background = 0;
        int image = -1;
    };
    const CellLook& LookOf(int row, int column, CItem* item) const;
    void CountChanged();

    QPointer<QTableView> m_list;
    CTableBase* m_replica = nullptr;
    std::vector<HeaderItem> m_columns;
    int m_nRows = 0;
    CellTextRules m_rules;
    COLORREF m_textColour = 0;
    COLORREF m_backColour = RGB(255, 255, 255);
    bool m_bShowSelAlways = false;
    bool m_bRedraw = true;
    std::function<void()> m_countObserver;
    std::function<void(int, bool)> m_sortArrow;
    std::function<void(int, int)> m_insertObserver;
    mutable CellLook m_look;
    QList<QPixmap> m_rowImages;
};
