#include "controls/ResizableLayout.h"

#include <QAbstractScrollArea>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QScrollBar>

namespace {

// The anchor point's offset along one axis: 32-bit products, truncated, so
// that a 301-pixel dialog puts its middle at 150 as it always has.
inline int AnchorOffset(int extent, int percent)
{
    return int(int32_t(extent) * int32_t(percent) / 100);
}

} // namespace

QRect CResizableLayout::GetLayoutRect() const
{
    const QWidget* host = GetHostWindow();
    return host ? host->rect() : QRect();
}

bool CResizableLayout::PlaceCallbackEntry(LayoutInfo& /*entry*/) const
{
    return false;
}

bool CResizableLayout::RepaintsAfterMove(const QWidget* control) const
{
    // Labels place their text and pictures against their own edges; etched
    // lines and everything else paint the same at any place.
    if (const auto* frame = qobject_cast<const QFrame*>(control)) {
        if (qobject_cast<const QLabel*>(frame))
            return true;
    }
    return false;
}

QRect CResizableLayout::ControlRect(const QWidget* control) const
{
    const QWidget* host = GetHostWindow();
    QRect rect = control->geometry();
    if (host && control->parentWidget() && control->parentWidget() != host)
        rect.moveTopLeft(control->parentWidget()->mapTo(host, rect.topLeft()));
    return rect;
}

void CResizableLayout::AddAnchor(int controlId, QSize topLeft, QSize bottomRight)
{
    QWidget* host = GetHostWindow();
    QWidget* control = host ? host->findChild<QWidget*>(QStringLiteral("ctl%1").arg(controlId)) : nullptr;
    AddAnchor(control, topLeft, bottomRight);
}

void CResizableLayout::AddAnchor(QWidget* control, QSize topLeft, QSize bottomRight)
{
    LayoutInfo entry;
    entry.hWnd = control;
    if (bottomRight == AnchorSame)
        bottomRight = topLeft;
    entry.sizeTypeTL = topLeft;
    entry.sizeTypeBR = bottomRight;
    if (control) {
        entry.bListBox = qobject_cast<QListView*>(control) != nullptr;
        entry.bRepaint = RepaintsAfterMove(control);
        const QRect layout = GetLayoutRect();
        const int w = layout.width();
        const int h = layout.height();
        const QRect rc = ControlRect(control);
        // Right and bottom as exclusive edges, as the control's extent is
        // width and height from its left-top corner.
        const int right = rc.x() + rc.width();
        const int bottom = rc.y() + rc.height();
        entry.sizeMarginTL = QSize(rc.x() - AnchorOffset(w, topLeft.width()), rc.y() - AnchorOffset(h, topLeft.height()));
        entry.sizeMarginBR = QSize(right - AnchorOffset(w, bottomRight.width()), bottom - AnchorOffset(h, bottomRight.height()));
    }
    m_arrLayout.insert(m_arrLayout.begin() + m_iFirstCallback, entry);
    ++m_iFirstCallback;
}

void CResizableLayout::RemoveAllAnchors()
{
    m_arrLayout.clear();
    m_iFirstCallback = 0;
}

void CResizableLayout::MoveAnchoredControls()
{
    QWidget* host = GetHostWindow();
    if (!host)
        return;
    const QRect layout = GetLayoutRect();
    const int w = layout.width();
    const int h = layout.height();

    // One batch: the host paints once after every control has moved.
    const bool updates = host->updatesEnabled();
    host->setUpdatesEnabled(false);
    for (LayoutInfo& stored : m_arrLayout) {
        LayoutInfo entry = stored;
        if (!entry.hWnd && !PlaceCallbackEntry(entry))
            continue;
        QWidget* control = entry.hWnd;
        if (!control)
            continue;

        const int left = AnchorOffset(w, entry.sizeTypeTL.width()) + entry.sizeMarginTL.width();
        const int top = AnchorOffset(h, entry.sizeTypeTL.height()) + entry.sizeMarginTL.height();
        const int right = AnchorOffset(w, entry.sizeTypeBR.width()) + entry.sizeMarginBR.width();
        const int bottom = AnchorOffset(h, entry.sizeTypeBR.height()) + entry.sizeMarginBR.height();
        const QRect now = ControlRect(control);
        const QRect wanted(left, top, right - left, bottom - top);
        if (wanted == now)
            continue;

        bool repaint = entry.bRepaint;
        if (entry.bListBox) {
            // A list scrolled sideways shows a stale picture when growing
            // wider pulls its scroll limit below the position.
            repaint = false;
            if (const auto* list = qobject_cast<QAbstractScrollArea*>(control)) {
                const int limit = list->horizontalScrollBar()->maximum();
                const int growth = wanted.width() - now.width();
                repaint = limit > 0 && list->horizontalScrollBar()->value() > limit - growth;
            }
        }

        QRect place = wanted;
        if (control->parentWidget() && control->parentWidget() != host)
            place.moveTopLeft(control->parentWidget()->mapFrom(host, wanted.topLeft()));
        control->setGeometry(place);
        if (repaint)
            control->update();
    }
    host->setUpdatesEnabled(updates);
}
