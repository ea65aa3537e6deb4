#pragma once
// What the table model drives of a list view. The replica keeps its own list of
// visible rows (CListItems) and tells the view what changed through this
// interface; a Qt item model implements it for table windows, tests record
// the calls. Indexes are item positions as the view knows them after every
// change reported before.
//
// The view's header lives behind the sink as well. A header column has an
// index (its place among the columns, the "header position") and a visual
// order; the orders of all columns are always a permutation of 0..count-1,
// as a header control keeps them.
#include <QString>

#include <cstdint>

struct HeaderItem {
    QString caption;      // heading and tooltip
    int format = 0;       // alignment, image and caption bits
    int width = 0;        // pixels
    int image = 0;
    int key = -1;         // the column key: the descriptor's index in the column set
    uint32_t colour = 0;  // text colour
    int minWidth = 0;
    int maxWidth = -1;
    int autoSize = 0;     // the header's auto-size flags (bits 16-23 of the column's format)
};

class IListSink {
public:
    virtual ~IListSink() = default;

    // Columns of the view's header; a view without columns gets no items.
    virtual int HeaderColumnCount() const = 0;
    // Inserts a header column at `index` (an index past the end appends); it
    // takes the visual order of its index and the orders from there on move
    // one up. The new index, or -1.
    virtual int InsertHeaderColumn(int index, const HeaderItem& item) { (void)index; (void)item; return -1; }
    virtual bool DeleteHeaderColumn(int index) { (void)index; return false; }
    // Read back; -1 for an index without a column.
    virtual int HeaderColumnWidth(int index) const { (void)index; return -1; }
    virtual int HeaderColumnKey(int index) const { (void)index; return -1; }
    virtual int HeaderColumnOrder(int index) const { (void)index; return -1; }
    // Moves a column to a visual order; the others close up around it.
    virtual bool SetHeaderColumnOrder(int index, int order) { (void)index; (void)order; return false; }
    // The sort arrow on one column (-1: none), up for ascending.
    virtual void SetSortArrow(int index, bool ascending) { (void)index; (void)ascending; }
    // Width in pixels of the character "0" in the view's font.
    virtual int CharacterWidth() const { return 8; }
    // Double-buffered painting: with FastRedraw the whole view is repainted
    // once per block instead of item by item.
    virtual bool IsDoubleBuffered() const { return false; }

    // Painting off for a block, and on again.
    virtual void SetRedraw(bool on) = 0;
    // `count` items were inserted at `first` (0 to the former item count; the
    // items from there on move up).
    virtual void ItemsInserted(int first, int count) = 0;
    // `count` items starting at `first` were removed.
    virtual void ItemsRemoved(int first, int count) = 0;
    virtual void AllItemsRemoved() = 0;
    // The rows of items first..last changed: their cells are to be asked again.
    virtual void ItemsChanged(int first, int last) = 0;
    // Repaint one item / the whole view.
    virtual void InvalidateItem(int index) = 0;
    virtual void InvalidateAll() = 0;
    // The items were put in another order (a sort); count and rows unchanged.
    virtual void ItemsReordered() = 0;

    // Selection and scrolling.
    virtual int SelectedItem() const = 0;           // first selected item, or -1
    virtual void SelectItem(int index) = 0;         // select and focus it
    virtual void ClearSelection() {}
    // Gives an item the focus without selecting it.
    virtual void FocusItem(int index) { (void)index; }
    virtual void EnsureVisible(int index) = 0;
    // Items that fit in the view's height (for centring one).
    virtual int ItemsPerPage() const { return 0; }
    virtual int TopIndex() const { return 0; }
    virtual int HorizontalPosition() const { return 0; }
    // Scroll back to a place remembered before the view was rebuilt.
    virtual void ScrollTo(int horizontal, int topIndex) { (void)horizontal; (void)topIndex; }

    // Colours (0x00BBGGRR; 0xFF000000 automatic) and state the cell colours
    // follow: the list's own text and background colours, whether it shows
    // its selection when it has not the focus, and whether it has the focus.
    virtual uint32_t TextColour() const { return 0xFF000000u; }
    virtual uint32_t BackgroundColour() const { return 0xFF000000u; }
    virtual bool KeepsSelectionVisible() const { return false; }
    virtual bool HasFocus() const { return false; }
};
