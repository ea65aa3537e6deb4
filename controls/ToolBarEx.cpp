/*
 * Lets the user resize widgets hosted in a toolbar, and shows tips for child windows from their
 * parent's mouse moves. A control takes the slot of an action that already carries its command id,
 * so that action must exist before InsertControl. Mouse events of the toolbar and its direct
 * children pass one filter: a press that GripAt matches starts a drag, moves set the width from
 * values kept at the press, and the release ends it. The tooltip class works apart from the
 * toolbar.
 */
#include "controls/ToolBarEx.h"

#include "controls/ComboBoxAuto.h"
#include "controls/CommandIds.h"

#include <QActionEvent>
#include <QApplication>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolTip>

namespace {
constexpr int GripReach = 2;   // |x - (right + 2)| below this grabs the grip
}

CToolBarEx::CToolBarEx(const QString& title, QWidget* parent) : QToolBar(title, parent)
{
    setMouseTracking(true);
    installEventFilter(this);
}

CToolBarEx::~CToolBarEx()
{
    // The hosted controls go with the toolbar, before its list does.
    const std::vector<QWidget*> controls = std::move(m_controls);
    m_controls.clear();
    // Left to QWidget's destructor, the controls would die after m_controls, and their destroyed
    // handlers would erase from a vector no longer there.
    for (QWidget* control : controls) {
        QObject::disconnect(control, nullptr, this, nullptr);
        delete control;
    }
}

QAction* CToolBarEx::AddCommand(int commandId, const QString& text, const QIcon& icon)
{
    QAction* action = addAction(icon, text);
    SetCommandId(action, commandId);
    return action;
}

QWidget* CToolBarEx::InsertControl(const QMetaObject* cls, const QString& title, const QRect& rect, int id,
                                   unsigned style)
{
    QAction* place = nullptr;
    for (QAction* action : actions())
        if (CommandId(action) == id) {
            place = action;
            break;
        }
    if (!cls || !place)
        return nullptr;
    QWidget* control = nullptr;
    // The first match wins, so QWidget, the base of the others, must stay last. The class asked
    // for only chooses the branch: a subclass of QLineEdit gets a plain QLineEdit.
    if (cls->inherits(&CComboBoxAuto::staticMetaObject))
        control = new CComboBoxAuto(this);
    else if (cls->inherits(&QComboBox::staticMetaObject))
        control = new QComboBox(this);
    else if (cls->inherits(&QLineEdit::staticMetaObject))
        control = new QLineEdit(this);
    else if (cls->inherits(&QAbstractButton::staticMetaObject))
        control = new QPushButton(title, this);
    else if (cls->inherits(&QWidget::staticMetaObject)) {
        control = new QWidget(this);
        control->setProperty("windowClass", QString::fromLatin1(cls->className()).left(255));
        control->setWindowTitle(title);
    } else {
        return nullptr;
    }
    control->setProperty("style", style);
    control->setObjectName(QStringLiteral("ctl%1").arg(id));
    control->setFont(font());
    control->setFixedSize(std::max(0, rect.width()), rect.height() > 0 ? rect.height() : control->sizeHint().height());
    // The control goes in before the old action, which is then removed, so the order of the bar is
    // kept. The new action takes over the id for later lookups.
    QAction* hosted = insertWidget(place, control);
    SetCommandId(hosted, id);
    removeAction(place);
    // A pointer that AddCommand returned for this action dangles from here on.
    delete place;
    m_controls.push_back(control);
    // The control is already largely destroyed when this runs: its address may be compared but not
    // used.
    connect(control, &QObject::destroyed, this, [this, control] {
        m_controls.erase(std::remove(m_controls.begin(), m_controls.end(), control), m_controls.end());
    });
    control->show();
    WatchChildren();
    return control;
}

void CToolBarEx::SetWidth(QWidget* control, int width)
{
    control->setFixedWidth(std::max(0, width));
}

void CToolBarEx::Relayout()
{
    // The later controls move to their buttons' new places with the layout.
    if (layout()) {
        // Activating at once moves the controls now rather than at a later event, so the next
        // GripAt measures the new places.
        layout()->invalidate();
        layout()->activate();
    }
    updateGeometry();
    if (QWidget* frame = parentWidget())
        frame->updateGeometry();
}

void CToolBarEx::SetControlWidth(QWidget* control, int width, int height)
{
    if (m_controls.empty() || !control)
        return;
    control->setFixedHeight(height);
    SetWidth(control, width);
    control->setFont(font());
    Relayout();
}

QWidget* CToolBarEx::GripAt(const QPoint& globalPoint) const
{
    for (QWidget* control : m_controls) {
        if (!control->isVisible())
            continue;
        const QPoint topLeft = control->mapToGlobal(QPoint(0, 0));
        const int right = topLeft.x() + control->width();
        const bool vertical = globalPoint.y() >= topLeft.y() && globalPoint.y() < topLeft.y() + control->height();
        // For a control at x 100 and 80 wide, right is 180, one past its last pixel, and the grip
        // covers 181 to 183.
        if (vertical && std::abs(globalPoint.x() - (right + 2)) < GripReach)
            return control;
    }
    return nullptr;
}

void CToolBarEx::WatchChildren()
{
    // The pixels of a grip may belong to the neighbouring child, which gets the mouse events there
    // instead of the toolbar, so direct children are filtered too. The property keeps repeated
    // calls from setting up a child twice.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->property("vlGripWatched").toBool()) {
            child->setProperty("vlGripWatched", true);
            child->setMouseTracking(true);
            child->installEventFilter(this);
        }
}

void CToolBarEx::actionEvent(QActionEvent* event)
{
    QToolBar::actionEvent(event);
    if (event->type() == QEvent::ActionAdded)
        WatchChildren();
}

bool CToolBarEx::OnMousePress(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    QWidget* control = GripAt(event->globalPosition().toPoint());
    if (!control)
        return false;   // elsewhere the click is the toolbar's as usual
    m_bDragging = true;
    m_ptStart = event->globalPosition().toPoint();
    m_pDragged = control;
    m_nStartWidth = control->width();
    control->setFocus(Qt::MouseFocusReason);
    grabMouse();
    update();
    return true;
}

bool CToolBarEx::OnMouseMove(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    if (m_bDragging && m_pDragged) {
        // Measured from the press, not from the last move, so clamping leaves no error behind:
        // from a width of 80, 100 pixels left asks for -20 and gives 0, and going back to 30 right
        // of the start gives 110.
        SetWidth(m_pDragged, m_nStartWidth + (global.x() - m_ptStart.x()));
        Relayout();
        return true;
    }
    if (GripAt(global))
        setCursor(Qt::SizeHorCursor);
    else
        unsetCursor();
    return false;
}

bool CToolBarEx::OnMouseRelease(QMouseEvent* event)
{
    (void)event;
    // Read before the flag is cleared: only the release that ends a drag is swallowed, and that of
    // an ordinary click still reaches its button.
    const bool was = m_bDragging;
    releaseMouse();
    m_bDragging = false;
    m_pDragged = nullptr;
    Relayout();
    return was;
}

bool CToolBarEx::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this || (watched->isWidgetType() && static_cast<QWidget*>(watched)->parentWidget() == this)) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (OnMousePress(static_cast<QMouseEvent*>(event)))
                return true;
            break;
        case QEvent::MouseMove:
            if (OnMouseMove(static_cast<QMouseEvent*>(event)))
                return true;
            break;
        case QEvent::MouseButtonRelease:
            if (OnMouseRelease(static_cast<QMouseEvent*>(event)))
                return true;
            break;
        default: break;
        }
    }
    return QToolBar::eventFilter(watched, event);
}

// --- tooltip ---------------------------------------------------------------------------

CToolTipCtrlEx::CToolTipCtrlEx() = default;

CToolTipCtrlEx::~CToolTipCtrlEx()
{
    if (m_pParent)
        m_pParent->removeEventFilter(this);
}

bool CToolTipCtrlEx::Create(QWidget* parent)
{
    if (!parent)
        return false;
    m_pParent = parent;
    parent->setMouseTracking(true);
    parent->installEventFilter(this);
    return true;
}

void CToolTipCtrlEx::AddWindowTool(QWidget* window, const QString& text, const QRect& rect, int toolId)
{
    if (!window)
        return;
    m_tools.push_back(Tool{window, text, rect, toolId});
}

void CToolTipCtrlEx::RelayEvent(QObject* receiver, QEvent* event)
{
    if (!m_pParent || receiver != m_pParent || event->type() != QEvent::MouseMove)
        return;
    const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
    for (const Tool& tool : m_tools) {
        if (!tool.window)
            continue;
        // mapTo needs the tool's window to be a descendant of m_pParent.
        const QRect area(tool.window->mapTo(m_pParent, QPoint(0, 0)), tool.window->size());
        if (!area.contains(point))
            continue;
        // The tool's rectangle is in its own window's coordinates: for a window at 50,10 the
        // parent's point 60,15 becomes 10,5. The first tool that matches wins, in the order added.
        const QPoint local = tool.window->mapFrom(m_pParent, point);
        if (!tool.rect.isEmpty() && !tool.rect.contains(local))
            continue;
        m_strShown = tool.text;
        QToolTip::showText(tool.window->mapToGlobal(local), tool.text, tool.window,
                           tool.rect.isEmpty() ? tool.window->rect() : tool.rect);
        return;
    }
    // QToolTip is shared by the whole application, so it is hidden only after this object has
    // shown a text.
    if (!m_strShown.isEmpty()) {
        m_strShown.clear();
        QToolTip::hideText();
    }
}

bool CToolTipCtrlEx::eventFilter(QObject* watched, QEvent* event)
{
    RelayEvent(watched, event);
    return QObject::eventFilter(watched, event);
}
