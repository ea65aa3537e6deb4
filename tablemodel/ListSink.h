#pragma once
// What the table model drives of a list view. The replica keeps its own list of
// visible rows (CListItems) and tells the view what changed through this
// interface; a Qt item model implements it for table windows, tests record
// the calls. Indexes are item positions as the view knows them after every
// change reported before.
class IListSink {
public:
    virtual ~IListSink() = default;

    // Columns of the view's header; a view without columns gets no items.
    virtual int HeaderColumnCount() const = 0;
    // Double-buffered painting: with FastRedraw the whole view is repainted
    // once per block instead of item by item.
    virtual bool IsDoubleBuffered() const { return false; }

    // Painting off for a block, and on again.
    virtual void SetRedraw(bool on) = 0;
    // `count` items were appended at `first` (the former item count).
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
    virtual void EnsureVisible(int index) = 0;
    virtual int TopIndex() const { return 0; }
    virtual int HorizontalPosition() const { return 0; }
    // Scroll back to a place remembered before the view was rebuilt.
    virtual void ScrollTo(int horizontal, int topIndex) { (void)horizontal; (void)topIndex; }
};
