#include "tableviews/HeaderDragOut.h"

#include "controls/FlatHeaderCtrl.h"
#include "resources/ResourceImages.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>

CHeaderDragOut::CHeaderDragOut(QHeaderView* header) : QObject(header), m_pHeader(header), m_pViewport(header->viewport())
{
    m_pViewport->installEventFilter(this);
}

bool CHeaderDragOut::SetProperty(unsigned property, quintptr value)
{
    switch (property) {
    case PropertyNoDropCursor:
        m_nNoDropCursor = unsigned(value);
        break;
    case PropertyDropTarget:
        m_pDropTarget = reinterpret_cast<QWidget*>(value);
        break;
    default:
        return false;
    }
    m_pHeader->viewport()->update();
    return true;
}

quintptr CHeaderDragOut::GetProperty(unsigned property) const
{
    switch (property) {
    case PropertyNoDropCursor:
        return m_nNoDropCursor;
    case PropertyDropTarget:
        return reinterpret_cast<quintptr>(m_pDropTarget.data());
    default:
        return 0;
    }
}

bool CHeaderDragOut::Outside(const QPoint& p) const
{
    // A little room above and below: a column dragged along the header
    // wanders off it without meaning to leave it.
    const int h = m_pHeader->viewport()->height();
    return p.y() < -h / 2 || p.y() >= h + h / 2 || p.x() < -h || p.x() >= m_pHeader->viewport()->width() + h;
}

void CHeaderDragOut::SetOutsideCursor(bool outside)
{
    if (outside == m_bCursorShown)
        return;
    m_bCursorShown = outside;
    if (outside)
        QApplication::setOverrideCursor(LoadResCursor(int(m_nNoDropCursor), Qt::ForbiddenCursor));
    else
        QApplication::restoreOverrideCursor();
}

void CHeaderDragOut::Cancel()
{
    m_nPressed = -1;
    m_bDragging = false;
    SetOutsideCursor(false);
}

bool CHeaderDragOut::eventFilter(QObject* watched, QEvent* event)
{
    // Compared with the viewport kept: the header may be half gone when its
    // last events come.
    if (watched != m_pViewport)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_nPressed = -1;
        m_bDragging = false;
        if (mouse->button() != Qt::LeftButton || !m_pHeader->sectionsMovable())
            break;
        const QPoint p = mouse->position().toPoint();
        // A press on a divider sizes the column; it does not drag it.
        if (auto* flat = qobject_cast<CFlatHeaderCtrl*>(m_pHeader); flat && flat->DividerAt(p) >= 0)
            break;
        m_nPressed = m_pHeader->logicalIndexAt(p);
        m_ptPress = p;
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_nPressed >= 0 && !(mouse->buttons() & Qt::LeftButton)) {
            // The button went up where no release reached the header.
            Cancel();
            break;
        }
        if (m_nPressed < 0)
            break;
        const QPoint p = mouse->position().toPoint();
        if (!m_bDragging && (p - m_ptPress).manhattanLength() >= QApplication::startDragDistance())
            m_bDragging = true;
        if (m_bDragging)
            SetOutsideCursor(Outside(p));
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        const int section = m_nPressed;
        const bool dragging = m_bDragging;
        Cancel();
        if (section < 0 || !dragging)
            break;
        m_bDraggedOut = Outside(mouse->position().toPoint());
        // Told once the header has finished with the release (it may have
        // moved the column meanwhile).
        QMetaObject::invokeMethod(this, [this, section, out = m_bDraggedOut] { emit DragEnded(section, out); },
                                  Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
    return false;
}
