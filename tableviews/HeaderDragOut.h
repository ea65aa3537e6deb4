#pragma once
// What the table windows add over their list's header: the header records
// whether a column drag ended outside it (IsDraggedOut), shows the no-drop
// cursor (its property 4, a cursor resource) while the dragged column is
// outside, and keeps its drop-target window (property 5, 0 none).
#include <QObject>
#include <QPoint>
#include <QPointer>

class QHeaderView;
class QWidget;

class CHeaderDragOut : public QObject {
    Q_OBJECT
public:
    enum : unsigned { PropertyNoDropCursor = 4, PropertyDropTarget = 5 };

    explicit CHeaderDragOut(QHeaderView* header);

    // Properties 4 and 5; false for any other number.
    bool SetProperty(unsigned property, quintptr value);
    quintptr GetProperty(unsigned property) const;
    // Whether the column of the drag that ended last was dropped outside the header.
    bool IsDraggedOut() const { return m_bDraggedOut; }
    bool IsDragging() const { return m_bDragging; }
    // The drag in progress ends here: no drop is reported and the cursor is the list's again.
    void Cancel();

signals:
    // A column drag ended; `section` is the dragged header column (logical).
    void DragEnded(int section, bool draggedOut);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Outside(const QPoint& viewportPoint) const;
    void SetOutsideCursor(bool outside);

    QHeaderView* m_pHeader;
    QWidget* m_pViewport;
    unsigned m_nNoDropCursor = 0;
    QPointer<QWidget> m_pDropTarget;
    int m_nPressed = -1;
    QPoint m_ptPress;
    bool m_bDragging = false;
    bool m_bDraggedOut = false;
    bool m_bCursorShown = false;
};
