#include "controls/SplitterFrame.h"

#include <QMouseEvent>
#include <QSplitterHandle>

// The bar of the splitter: its release ends a drag.
class CSplitterFrameHandle : public QSplitterHandle {
public:
    CSplitterFrameHandle(Qt::Orientation orientation, CSplitterFrame* parent)
        : QSplitterHandle(orientation, parent), m_pFrame(parent)
    {
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QSplitterHandle::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton)
            m_pFrame->OnDragEnded();
    }

private:
    CSplitterFrame* m_pFrame;
};

CSplitterFrame::CSplitterFrame(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    // The panes move with the bar; a pane may be dragged down to nothing.
    setOpaqueResize(true);
    setChildrenCollapsible(true);
}

CSplitterFrame::~CSplitterFrame() = default;

QSplitterHandle* CSplitterFrame::createHandle()
{
    return new CSplitterFrameHandle(orientation(), this);
}

void CSplitterFrame::OnDragEnded()
{
    if (parentWidget() && RowCount() > 1)
        emit SplitterMoved(sizes().value(1));
}
