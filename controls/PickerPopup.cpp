/*
 * Shows a pop-up grid of cells with an optional text box above and below it, and a button that
 * opens it and keeps the chosen value. Mouse moves and arrow keys go through ChangeSelection,
 * which reports the value under the highlight; release, Enter, Space, Escape, closing and loss of
 * the application's focus go through EndSelection, which sends one end signal and closes the
 * window. The button stores what the pop-up sends and passes it on with its control id. Create has
 * to run before the pop-up is usable, since it computes the layout that hit testing and painting
 * read.
 */
#include "controls/PickerPopup.h"

#include "controls/ControlMessages.h"
#include "controls/Edge3D.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionButton>
#include <QToolTip>

#include <cmath>

namespace {

constexpr int Edge = 2;   // the width of a bevelled edge

// Measures the squared distance from the point to each screen's rectangle, which is 0 for a point
// inside. On a tie the earlier screen stays, and the primary screen is the answer when the list is
// empty.
QScreen* NearestScreen(const QPoint& point)
{
    QScreen* best = QGuiApplication::primaryScreen();
    qint64 bestDistance = -1;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        // Distance to the nearer side, 0 between the two: on a screen with x from 0 to 1919, a
        // point at 1930 gives 11.
        const qint64 dx = point.x() < g.left() ? g.left() - point.x() : point.x() > g.right() ? point.x() - g.right() : 0;
        const qint64 dy = point.y() < g.top() ? g.top() - point.y() : point.y() > g.bottom() ? point.y() - g.bottom() : 0;
        const qint64 d = dx * dx + dy * dy;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = screen;
        }
    }
    return best;
}

} // namespace

// --- pop-up --------------------------------------------------------------------------

CPickerPopup::CPickerPopup(QWidget* owner, const QRect& ownerRect, quint32 value, const QString& autoText,
                           const QString& customText, int count, int columns, int cellWidth, int cellHeight)
    : QWidget(owner, Qt::Popup), m_pOwner(owner), m_rcOwner(ownerRect), m_nNumColours(count),
      m_nNumColumns(columns), m_strAutoText(autoText), m_strCustomText(customText), m_initial(value), m_current(value)
{
    // Closing also destroys the window, so the button drops its pointer as soon as an end signal
    // arrives.
    setAttribute(Qt::WA_DeleteOnClose);
    // Without tracking, moves would arrive only while a button is held, and the highlight would
    // not follow a hovering mouse.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_nMargin = Edge;
    // A cell is at least 2 * 2 + 7 = 11 pixels wide, whatever the caller asks for; the height has
    // the same floor.
    m_nBoxWidth = std::max(cellWidth, 2 * m_nMargin + 7);
    m_nBoxHeight = std::max(cellHeight, 2 * m_nMargin + 7);
    // Rounds up, so that a partly filled last row counts: 20 cells in 8 columns give (20 + 7) / 8
    // = 3 rows. The column count must not be 0.
    m_nNumRows = (m_nNumColours + m_nNumColumns - 1) / m_nNumColumns;
    setFont(QApplication::font("QMessageBox"));
}

CPickerPopup::~CPickerPopup() = default;

// The order matters: Place needs the final size to keep the window on the screen, and the chosen
// cell must be known before the first paint.
void CPickerPopup::Create(const QPoint& topLeft)
{
    // The 100 by 100 size is a placeholder that SetWindowSize replaces; the position is kept.
    m_rcWindow = QRect(topLeft, QSize(100, 100));
    SetWindowSize();
    m_nChosenColourSel = FindChosen();
    Place();
    show();
    setFocus(Qt::PopupFocusReason);
    // An application switched away from cancels the choice.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            EndSelection(false);
    });
}

// Stacks the automatic box, the grid and the custom box from the top. With a margin of 2, 5 rows
// of 18 and a text height of 16, h is 26: the grid alone needs 94, the automatic box (28 high)
// brings the height to 126, and the custom box starts there and brings it to 158.
void CPickerPopup::SetWindowSize()
{
    const int m = m_nMargin;
    QSize text;
    if (!m_strAutoText.isEmpty() || !m_strCustomText.isEmpty()) {
        const QFontMetrics fm(font());
        for (const QString* t : {&m_strAutoText, &m_strCustomText})
            if (!t->isEmpty())
                text = text.expandedTo(QSize(fm.horizontalAdvance(*t), fm.height()));
    }
    const int w = text.width() + 2 * m;
    const int h = text.height() + 4 * m + 2;

    int width = m_nNumColumns * m_nBoxWidth + 2 * m;
    int height = m_nNumRows * m_nBoxHeight + 2 * m;
    if (!m_strAutoText.isEmpty()) {
        width = std::max(width, w);
        // A QRect made from two points includes both corners, hence the -1 on the right and at the
        // bottom.
        m_rcAutoBox = QRect(QPoint(m, m), QPoint(width - m - 1, 2 * m + h - 1));
        height += m_rcAutoBox.height() + 2 * m;
    }
    if (!m_strCustomText.isEmpty()) {
        width = std::max(width, w);
        // The custom box begins where the height has got to, so this step must come after the
        // automatic box was added.
        const int top = height;
        m_rcCustomBox = QRect(QPoint(m, top), QPoint(width - m - 1, top + m + h - 1));
        height += m + h + 2 * m;
    }
    // The automatic box spans the final width.
    if (!m_strAutoText.isEmpty())
        m_rcAutoBox.setRight(width - m - 1);
    m_rcWindow.setSize(QSize(width, height));
}

void CPickerPopup::Place()
{
    QRect r = m_rcWindow;
    const QRect monitor = NearestScreen(r.topLeft())->geometry();
    // The right side is corrected before the left, so a window wider than the screen ends up
    // aligned to the left edge.
    if (r.right() > monitor.right())
        r.moveLeft(r.left() - (r.right() - monitor.right()));
    if (r.left() < monitor.left())
        r.moveLeft(monitor.left());
    // Flips the window above its owner, on the condition that it was placed directly below it. An
    // owner at y 1000, 24 high, with a pop-up 158 high at 1024: 1024 - 182 = 842, so the last row
    // is 999, just above the owner.
    if (r.bottom() > monitor.bottom())
        r.moveTop(r.top() - (r.height() + m_rcOwner.height()));
    m_rcWindow = r;
    setGeometry(r);
}

int CPickerPopup::GridTop() const
{
    // With an automatic box 28 high and a margin of 2 the grid starts at 2 + 28 + 2 = 32, without
    // one at 2. Painting and hit testing both rely on this value.
    return m_nMargin + (m_strAutoText.isEmpty() ? 0 : m_rcAutoBox.height() + m_nMargin);
}

QRect CPickerPopup::CellRect(int index) const
{
    // An index outside the grid gives a null rectangle instead of a place where no cell is.
    if (index < 0 || index >= m_nNumColours)
        return QRect();
    const int column = index % m_nNumColumns;
    const int row = index / m_nNumColumns;
    return QRect(column * m_nBoxWidth + m_nMargin, row * m_nBoxHeight + GridTop(), m_nBoxWidth, m_nBoxHeight);
}

// Tests the two boxes first, then computes the cell from the point. Results of 0 and up are cell
// indices.
int CPickerPopup::HitTest(const QPoint& p) const
{
    if (!m_rcCustomBox.isNull() && m_rcCustomBox.contains(p))
        return PosCustom;
    if (!m_rcAutoBox.isNull() && m_rcAutoBox.contains(p))
        return PosAuto;
    // Both divisions truncate toward zero, as the cells were always found.
    const int column = (p.x() - m_nMargin) / m_nBoxWidth;
    // A point two pixels above the grid gives -2 / 18 = 0 and still hits the first row.
    const int row = (p.y() - GridTop()) / m_nBoxHeight;
    const int index = row * m_nNumColumns + column;
    // The index needs its own test because the last row may be short: with 20 cells in 8 columns,
    // row 2 has no cell at column 4.
    if (row < 0 || column < 0 || row >= m_nNumRows || column >= m_nNumColumns || index >= m_nNumColours)
        return PosNone;
    return index;
}

// --- highlight and ending -------------------------------------------------------------

void CPickerPopup::ChangeSelection(int position)
{
    // After the end nothing may be reported any more, or the owner would get a change following
    // its end signal.
    if (m_bEnded)
        return;
    const int old = m_nCurrentSel;
    m_nCurrentSel = position;
    if (old != PosNone)
        update();
    update();
    const quint32 value = ValueOf(position);
    // Highlighting the custom box leaves m_current at the last value from elsewhere, which the
    // custom dialog then starts from.
    if (position != PosCustom)
        m_current = value;
    OnReport(value);
    emit SelChange(value);
}

void CPickerPopup::EndSelection(bool accepted)
{
    // One end per pop-up: an end that arrives while the custom dialog runs
    // (the application losing the focus to it) leaves the choice to the
    // dialog's own end.
    if (m_bEnded || m_bInCustomDialog)
        return;
    if (accepted && m_nCurrentSel == PosCustom) {
        m_bInCustomDialog = true;
        // The dialog works on a copy, so m_current changes only when it was accepted.
        quint32 value = m_current;
        accepted = OnCustomAccepted(value);
        m_bInCustomDialog = false;
        if (accepted)
            m_current = value;
    }
    // A cancel, also one in the custom dialog, reports the value the pop-up was opened with.
    if (!accepted)
        m_current = m_initial;
    // Set before the signals and close(), so that closeEvent and late events find the choice ended
    // and send no second end.
    m_bEnded = true;
    releaseMouse();
    const quint32 value = m_current;
    // A slot of the end signal may delete the pop-up; the guarded pointer is null then and close()
    // is skipped.
    QPointer<CPickerPopup> self(this);
    OnReport(value);
    if (accepted)
        emit SelEndOk(value);
    else
        emit SelEndCancel(value);
    if (self)
        close();
}

// The close() in EndSelection arrives here too, with m_bEnded already set, and passes straight to
// the base class.
void CPickerPopup::closeEvent(QCloseEvent* event)
{
    // Closed from outside (another window took over): the choice is cancelled.
    if (!m_bEnded && !m_bInCustomDialog)
        EndSelection(false);
    QWidget::closeEvent(event);
}

// --- mouse and keyboard ---------------------------------------------------------------

void CPickerPopup::mousePressEvent(QMouseEvent* event)
{
    // The release decides, inside or outside.
    event->accept();
}

void CPickerPopup::mouseMoveEvent(QMouseEvent* event)
{
    const int position = HitTest(event->position().toPoint());
    // Moving within one cell reports nothing twice, and moving off the cells leaves the last
    // highlight in place.
    if (position != PosNone && position != m_nCurrentSel)
        ChangeSelection(position);
}

void CPickerPopup::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A release inside the window accepts the current highlight, even from a gap between cells;
    // one outside cancels.
    EndSelection(geometry().contains(event->globalPosition().toPoint()));
}

// Treats the positions as a ring: automatic box, cells row by row, custom box, then the start
// again. A missing box is left out of the ring.
int CPickerPopup::NextPosition(int key) const
{
    const int n = m_nNumColours;
    const int columns = m_nNumColumns;
    const bool hasAuto = HasAutoBox();
    const bool hasCustom = HasCustomBox();
    const int top = hasAuto ? PosAuto : 0;
    const int bottom = hasCustom ? PosCustom : n - 1;
    const int pos = m_nCurrentSel;
    const int row = pos >= 0 ? pos / columns : pos;
    const int column = pos >= 0 ? pos % columns : pos;
    // Turns row and column into an index, or PosNone where the grid has no such cell, which the
    // callers take as leaving the grid.
    auto cell = [&](int r, int c) {
        const int index = r * columns + c;
        return r >= 0 && c >= 0 && c < columns && index < n ? index : PosNone;
    };
    switch (key) {
    case Qt::Key_Down: {
        if (pos == PosAuto)
            return 0;
        if (pos == PosCustom)
            return top;
        const int next = cell(row + 1, column);
        // Also leaves the grid above a short last row: with 20 cells in 8 columns, Down from 13
        // would be 21, so it goes to the custom box or back to the top.
        return next != PosNone ? next : (hasCustom ? PosCustom : top);
    }
    case Qt::Key_Up:
        if (pos == PosAuto)
            return bottom;
        if (pos == PosCustom)
            return n - 1;
        if (row > 0)
            return cell(row - 1, column);
        return hasAuto ? PosAuto : bottom;
    case Qt::Key_Right: {
        if (pos == PosAuto)
            return 0;
        if (pos == PosCustom)
            return top;
        // The end of a row continues at the start of the next one.
        const int next = column < columns - 1 ? cell(row, column + 1) : cell(row + 1, 0);
        return next != PosNone ? next : (hasCustom ? PosCustom : top);
    }
    case Qt::Key_Left:
        if (pos == PosAuto)
            return bottom;
        if (pos == PosCustom)
            return n - 1;
        if (pos <= 0)
            return hasAuto ? PosAuto : bottom;
        // From column 0 to the end of the row above: with 8 columns, 8 goes to 7. Rows above the
        // last are full, so that cell exists.
        return column > 0 ? cell(row, column - 1) : cell(row - 1, columns - 1);
    default: return pos;
    }
}

void CPickerPopup::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_Right:
    // Unlike a mouse move, an arrow key reports even if the position stays the same, as in a grid
    // of one cell without boxes.
    case Qt::Key_Left: ChangeSelection(NextPosition(event->key())); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: EndSelection(true); return;
    case Qt::Key_Escape: EndSelection(false); return;
    default: QWidget::keyPressEvent(event); return;
    }
}

bool CPickerPopup::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int position = HitTest(help->pos());
        // Cells alone have a tooltip. Passing the cell's rectangle makes Qt hide the tip once the
        // mouse leaves that cell.
        if (position >= 0)
            QToolTip::showText(help->globalPos(), CellName(position), this, CellRect(position));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

// --- painting -------------------------------------------------------------------------

void CPickerPopup::PaintBox(QPainter& p, const QRect& box, int position, const QString& text, bool custom)
{
    const QPalette& pal = palette();
    const int m = m_nMargin;
    const bool highlighted = m_nCurrentSel == position;
    const bool chosen = m_nChosenColourSel == position;
    QRect area = box;
    if (custom) {
        // The top 2 * m pixels of the custom box hold the etched line that separates it from the
        // grid; highlight and text stay below them.
        area.setTop(box.top() + 2 * m);
        p.fillRect(area, pal.color(QPalette::Button));
        const int y = box.top();
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(box.left() + 2 * m, y, box.right() + 1 - 2 * m, y);
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(box.left() + 2 * m, y + 1, box.right() + 1 - 2 * m, y + 1);
    } else {
        p.fillRect(area, pal.color(QPalette::Button));
    }
    const QRect inner = area.adjusted(1, 1, -1, -1);
    p.fillRect(inner, chosen && !highlighted ? pal.color(QPalette::Midlight) : pal.color(QPalette::Button));
    if (!custom) {
        p.setPen(pal.color(QPalette::Dark));
        p.setBrush(Qt::NoBrush);
        p.drawRect(inner.adjusted(2 * m, 2 * m, -2 * m - 1, -2 * m - 1));
    }
    // The highlight wins over the mark of the chosen value, so a box that is both looks raised.
    if (highlighted)
        DrawEdge3D(p, inner, Edge3D::RaisedInner, pal);
    else if (chosen)
        DrawEdge3D(p, inner, Edge3D::SunkenOuter, pal);
    p.setPen(pal.color(QPalette::ButtonText));
    p.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, text);
}

void CPickerPopup::PaintCell(QPainter& p, int index)
{
    const QPalette& pal = palette();
    const QRect cell = CellRect(index);
    const bool highlighted = m_nCurrentSel == index;
    const bool chosen = m_nChosenColourSel == index;
    p.fillRect(cell, chosen && !highlighted ? pal.color(QPalette::Light) : pal.color(QPalette::Button));
    if (highlighted)
        DrawEdge3D(p, cell, Edge3D::RaisedInner, pal);
    else if (chosen)
        DrawEdge3D(p, cell, Edge3D::SunkenOuter, pal);
    // Pens, brushes or clipping set for one cell's content must not carry over to the next cell.
    p.save();
    PaintCellContent(p, index, cell);
    p.restore();
}

void CPickerPopup::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setFont(font());
    if (HasAutoBox())
        PaintBox(p, m_rcAutoBox, PosAuto, m_strAutoText, false);
    for (int i = 0; i < m_nNumColours; ++i)
        PaintCell(p, i);
    if (HasCustomBox())
        PaintBox(p, m_rcCustomBox, PosCustom, m_strCustomText, true);
    // Drawn last, since the background fill would cover the window's edge.
    DrawEdge3D(p, rect(), Edge3D::Raised, palette());
}

// --- button ---------------------------------------------------------------------------

CPickerButton::CPickerButton(QWidget* parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &CPickerButton::OpenPopup);
}

CPickerButton::~CPickerButton()
{
    // A pop-up that ends while the button is being destroyed must not call slots of an object
    // already half gone.
    if (m_pPopup)
        m_pPopup->disconnect(this);
}

void CPickerButton::SetOwnerDraw(bool on)
{
    m_bOwnerDraw = on;
    update();
}

void CPickerButton::OpenPopup()
{
    // One pop-up at a time: the end slots clear this pointer, which allows the next one to open.
    if (m_pPopup)
        return;
    m_bPopupOpen = 1;
    const QRect window(mapToGlobal(QPoint(0, 0)), size());
    // The corner lies just under the button, and the button's rectangle goes along so that Place
    // can flip the pop-up above it.
    CPickerPopup* popup = CreatePopup(QPoint(window.left(), window.top() + window.height()), window);
    m_pPopup = popup;
    connect(popup, &CPickerPopup::SelChange, this, &CPickerButton::OnPopupSelChange);
    connect(popup, &CPickerPopup::SelEndOk, this, &CPickerButton::OnPopupSelEndOk);
    connect(popup, &CPickerPopup::SelEndCancel, this, &CPickerButton::OnPopupSelEndCancel);
    update();
    if (HasParent())
        emit DropDown(StoredValue(), ControlIdOf(this));
}

void CPickerButton::OnPopupSelChange(quint32 value)
{
    // While tracking, the button shows each highlighted value at once; a cancel puts the first
    // value back through OnPopupSelEndCancel.
    if (m_bTrackSelection) {
        StoreValue(value);
        repaint();
    }
    if (HasParent())
        emit SelChange(value, ControlIdOf(this));
}

void CPickerButton::OnPopupSelEndOk(quint32 value)
{
    m_bPopupOpen = 0;
    m_pPopup = nullptr;   // ended: it goes away by itself
    // Read before storing, for the comparison below. With tracking on, the highlight has usually
    // stored the value already, so no further SelChange follows.
    const quint32 before = StoredValue();
    StoreValue(value);
    repaint();
    if (!HasParent())
        return;
    const int id = ControlIdOf(this);
    emit CloseUp(value, id);
    emit SelEndOk(value, id);
    if (value != before)
        emit SelChange(value, id);
}

void CPickerButton::OnPopupSelEndCancel(quint32 value)
{
    m_bPopupOpen = 0;
    m_pPopup = nullptr;
    // The value is the one the pop-up was opened with, so this undoes what tracking stored.
    StoreValue(value);
    repaint();
    if (!HasParent())
        return;
    const int id = ControlIdOf(this);
    emit CloseUp(value, id);
    emit SelEndCancel(value, id);
}

// Both styles work from right to left: arrow, etched line, then the value in what remains, with r
// shrinking at each step.
void CPickerButton::paintEvent(QPaintEvent* event)
{
    const bool disabled = !isEnabled();
    const QPalette& pal = palette();
    if (!m_bOwnerDraw) {
        QPushButton::paintEvent(event);
        QPainter p(this);
        QRect r = rect().adjusted(2, 2, -2, -2);
        r.setRight(r.right() - Edge);
        r.adjust(Edge, Edge, -Edge, -Edge);
        // For a button 60 wide, r now ends at 53, so the arrow spans 49 to 53, the line stands at
        // 47 and the value's area ends at 42.
        const int x = r.right() - Edge / 2 - 3;
        const int mid = (r.top() + r.bottom()) / 2;
        const QColor arrow = disabled ? pal.color(QPalette::Disabled, QPalette::WindowText) : QColor(Qt::black);
        const QPointF tri[3] = {QPointF(x, mid - 1), QPointF(x + 4, mid - 1), QPointF(x + 2, mid + 1)};
        p.setPen(arrow);
        p.setBrush(arrow);
        p.drawPolygon(tri, 3, Qt::WindingFill);
        r.setRight(x - Edge / 2 - 1);
        DrawEtchedVLine(p, r.right(), r.top(), r.bottom(), pal);
        r.setRight(r.right() - (2 * Edge + 1));
        p.setFont(font());
        DrawValue(p, r, disabled, false);
        return;
    }
    // Painted whole, pressed and focused while the pop-up is open.
    QPainter p(this);
    // The mouse button is up again while the pop-up is open, so the flag keeps the button looking
    // pressed.
    const bool selected = isDown() || m_bPopupOpen;
    const bool focused = hasFocus() || m_bPopupOpen;
    QStyleOptionButton option;
    initStyleOption(&option);
    if (selected)
        option.state |= QStyle::State_Sunken;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &p, this);
    QRect r = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // Moves the content with the pressed bevel; the focus frame, arrow and value all derive from r
    // and follow.
    if (selected)
        r.translate(1, 1);
    if (focused) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = r.adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
    r.adjust(Edge, Edge, -Edge, -Edge);
    const int x = r.right() - Edge / 2 - 4;
    const int mid = (r.top() + r.bottom()) / 2;
    const QColor arrow = disabled ? pal.color(QPalette::Disabled, QPalette::WindowText) : QColor(Qt::black);
    const QPointF tri[3] = {QPointF(x, mid - 1), QPointF(x + 4, mid - 1), QPointF(x + 2, mid + 1)};
    p.setPen(arrow);
    p.setBrush(arrow);
    p.drawPolygon(tri, 3, Qt::WindingFill);
    r.setRight(x - Edge / 2);
    DrawEtchedVLine(p, r.right(), r.top(), r.bottom(), pal);
    r.setRight(r.right() - (2 * Edge + 1));
    if (disabled)
        return;   // a disabled owner-drawn button shows no value
    DrawValue(p, r, false, true);
}
