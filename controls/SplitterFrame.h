#pragma once
// A splitter whose panes follow the bar live while it is dragged, and that
// tells its parent the height of the second row when a drag ends
// (UM_SPLITTER_MOVED). Rows are stacked top to bottom, columns side by side.
#include <QSplitter>

class CSplitterFrame : public QSplitter {
    Q_OBJECT
public:
    explicit CSplitterFrame(Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);
    ~CSplitterFrame() override;

    int RowCount() const { return orientation() == Qt::Vertical ? count() : (count() ? 1 : 0); }
    int ColumnCount() const { return orientation() == Qt::Horizontal ? count() : (count() ? 1 : 0); }

signals:
    // UM_SPLITTER_MOVED: a drag ended; the second row's height.
    void SplitterMoved(int secondRowHeight);

protected:
    QSplitterHandle* createHandle() override;

private:
    friend class CSplitterFrameHandle;
    void OnDragEnded();
};
