/*
 * Shows a title in full over its cell when the cell is too narrow, and passes the mouse input it
 * catches on to the widgets beneath. Create must succeed before Show does anything; Show stores
 * the hover area, text, font and colours that the mouse and paint handlers use later. Mouse events
 * go through TargetAt and Relay, with m_pressTarget keeping a press, its moves and its release on
 * one widget.
 */
#include "controls/TitleTip.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>

CTitleTip::CTitleTip(QWidget* owner) : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, moves arrive only while a button is down, and mouseMoveEvent could not
    // hide the tip when the pointer leaves the hover area.
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    m_clock.start();
    m_dwDblClickMsecs = QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

CTitleTip::~CTitleTip() = default;

// The first non-null parent is kept and later calls change nothing. A null parent fails but leaves
// the tip free to be created later.
bool CTitleTip::Create(QWidget* parentWnd)
{
    if (m_bCreated)
        return true;
    m_pParentWnd = parentWnd;
    m_bCreated = parentWnd != nullptr;
    return m_bCreated;
}

void CTitleTip::Show(QRect rectTitle, const QString& title, int xoffset, const QRect* hoverRect,
                     const GridCellFont* font, ColorRef crTextClr, ColorRef crBackClr)
{
    if (!m_bCreated || !m_pParentWnd)
        return;
    // A visible tip ignores further calls, so showing another title takes a Hide first.
    if (rectTitle.right() <= rectTitle.left() || rectTitle.bottom() <= rectTitle.top() || isVisible())
        return;

    // Rectangles arrive in the parent's coordinates; the tip will sit at the
    // title's top-left corner plus the offset.
    const QPoint parentOrigin = m_pParentWnd->mapToGlobal(QPoint(0, 0));
    const QPoint tipOrigin = parentOrigin + QPoint(rectTitle.left() + xoffset, rectTitle.top());
    QRect hover = hoverRect ? *hoverRect : rectTitle;
    hover.setRight(hover.right() + 1);
    hover.setBottom(hover.bottom() + 1);
    // Now relative to the tip, as mouse positions are. With the title at (100, 40) and an offset
    // of 5, the tip starts at (105, 40) in the parent, so a hover area equal to the title begins
    // at (-5, 0).
    m_rectHover = hover.translated(parentOrigin - tipOrigin);

    // Only while this application has the keyboard.
    if (!QApplication::focusWidget())
        return;

    const int titleWidth = rectTitle.right() - rectTitle.left();
    const int titleHeight = rectTitle.bottom() - rectTitle.top();
    m_rectTitle = QRect(QPoint(-xoffset - 1, -1), QPoint(titleWidth - xoffset, titleHeight + 1));

    m_strTitle = QStringLiteral(" ") + title + QStringLiteral(" ");
    m_font = font ? font->font : m_pParentWnd->font();
    const QFontMetrics fm(m_font);
    const int displayWidth = xoffset + fm.horizontalAdvance(m_strTitle);

    // Shows only text that does not fit, its two added spaces included. With left 0, right 99 and
    // offset 4 the test is 95 < 8 + text width, so the tip appears from 88 pixels on.
    if (!(rectTitle.right() - xoffset < rectTitle.left() + xoffset + displayWidth))
        return;

    m_textColor = crTextClr != ColorAutomatic ? ColorFromRef(crTextClr) : palette().color(QPalette::ToolTipText);
    m_backColor = crBackClr != ColorAutomatic ? ColorFromRef(crBackClr) : palette().color(QPalette::ToolTipBase);
    setGeometry(QRect(tipOrigin, QSize(displayWidth, titleHeight)));
    show();
    raise();
    update();
}

void CTitleTip::Hide()
{
    if (isVisible())
        hide();
}

void CTitleTip::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.fillRect(rect(), m_backColor);
    dc.setPen(QPen(palette().color(QPalette::WindowText), 0));
    dc.drawRect(rect().adjusted(0, 0, -1, -1));
    dc.setFont(m_font);
    dc.setPen(m_textColor);
    dc.setBackgroundMode(Qt::TransparentMode);
    dc.drawText(QRect(0, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_strTitle);
}

// Anything belonging to the tip itself, or no widget at all, falls back to the parent.
QWidget* CTitleTip::TargetAt(const QPoint& global) const
{
    QWidget* target = QApplication::widgetAt(global);
    if (!target || target == this || isAncestorOf(target))
        target = m_pParentWnd;
    return target;
}

void CTitleTip::Relay(QEvent::Type type, QMouseEvent* e, QWidget* target)
{
    if (!target)
        return;
    const QPointF global = e->globalPosition();
    const QPointF local = target->mapFromGlobal(global);
    // Posted, so the target handles it after the current handler has returned; Qt's event queue
    // owns and deletes the event.
    QCoreApplication::postEvent(target, new QMouseEvent(type, local, global, e->button(), e->buttons(),
                                                        e->modifiers(), e->pointingDevice()));
}

void CTitleTip::mouseMoveEvent(QMouseEvent* e)
{
    // During a press the hover test is skipped, so a drag may leave the area and still reach the
    // widget that got the press.
    if (m_pressTarget) {
        Relay(QEvent::MouseMove, e, m_pressTarget);
        return;
    }
    if (m_rectHover.contains(e->position().toPoint()))
        return;
    // Hidden before the lookup, so that widgetAt can find what lies beneath.
    Hide();
    Relay(QEvent::MouseMove, e, TargetAt(e->globalPosition().toPoint()));
}

void CTitleTip::mousePressEvent(QMouseEvent* e)
{
    QEvent::Type type = QEvent::MouseButtonPress;
    if (e->button() == Qt::LeftButton) {
        const qint64 now = m_clock.elapsed();
        // Double clicks are timed here. With an interval of 400 ms, left presses at 1000 and 1350
        // make one; presses at 1000 and 1500 do not. A negative time means no earlier press.
        if (m_dwLastLButtonDown >= 0 && now - m_dwLastLButtonDown <= m_dwDblClickMsecs)
            type = QEvent::MouseButtonDblClick;
        m_dwLastLButtonDown = now;
    }
    Hide();
    m_pressTarget = TargetAt(e->globalPosition().toPoint());
    Relay(type, e, m_pressTarget);
}

void CTitleTip::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The tip hid on the first press, so a second press reaching it here
    // is relayed like any other.
    mousePressEvent(e);
}

void CTitleTip::mouseReleaseEvent(QMouseEvent* e)
{
    // Copied before it may be cleared, since this release still belongs to the pressed widget. The
    // target is kept until the last button is up; with none set, Relay drops the event.
    QWidget* target = m_pressTarget;
    if (e->buttons() == Qt::NoButton)
        m_pressTarget = nullptr;
    Relay(QEvent::MouseButtonRelease, e, target);
}

void CTitleTip::leaveEvent(QEvent*)
{
    // The cell lies under the tip, so leaving the tip leaves the cell.
    if (!m_pressTarget)
        Hide();
}
