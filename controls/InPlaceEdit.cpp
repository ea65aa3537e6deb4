/*
 * Runs one cell edit from its first key to its report. The constructor places the box, takes the
 * grid's font and applies the starting key; after that, keys either change the text or go through
 * LeaveWith, which notes the key and gives the focus back. EndEdit is the single exit for keys,
 * focus loss and outside callers, and its two flags make sure that the owner gets one report
 * however many of these happen together.
 */
#include "controls/InPlaceEdit.h"

#include "controls/GridCtrl.h"
#include "controls/GridTypes.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// The key number of a navigation key that can end an edit; 0 for others.
unsigned ArrowKey(int key)
{
    switch (key) {
    case Qt::Key_PageUp: return GridVK::PRIOR;
    case Qt::Key_PageDown: return GridVK::NEXT;
    case Qt::Key_Left: return GridVK::LEFT;
    case Qt::Key_Up: return GridVK::UP;
    case Qt::Key_Right: return GridVK::RIGHT;
    case Qt::Key_Down: return GridVK::DOWN;
    default: return 0;
    }
}

} // namespace

CInPlaceEdit::CInPlaceEdit(QWidget* parent, const QRect& rect, Qt::Alignment alignment, int id, int row, int col,
                           const QString& initText, unsigned firstChar)
    : QLineEdit(parent),
      m_nRow(row),
      m_nColumn(col),
      m_sInitText(initText),
      m_bExitOnArrows(firstChar != GridVK::LBUTTON),
      m_nID(id)
{
    setObjectName(QStringLiteral("ctl%1").arg(id));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The grid's line stays visible: the editor covers the cell less its last pixel.
    m_Rect = QRect(rect.left(), rect.top(), std::max(1, rect.right() - rect.left()),
                   std::max(1, rect.bottom() - rect.top()));
    setGeometry(m_Rect);
    setFrame(true);
    setAlignment(alignment | Qt::AlignVCenter);

    for (QWidget* w = parent; w; w = w->parentWidget()) {
        if (auto* grid = qobject_cast<CGridCtrl*>(w)) {
            setFont(grid->GetFont());
            break;
        }
    }
    setText(initText);
    show();
    setFocus(Qt::OtherFocusReason);

    // The mark separates keys from characters with the same number: 37 with it is a typed percent
    // sign, which replaces the selected text, and without it the left arrow, which only selects.
    // Starting with BACK removes the last character, so "abc" opens as "ab".
    const bool typed = firstChar & GridVK::TypedChar;
    const unsigned c = firstChar & ~GridVK::TypedChar;
    if (c == GridVK::LBUTTON || c == GridVK::RETURN) {
        setCursorPosition(int(text().size()));
    } else if (c == GridVK::BACK) {
        setCursorPosition(int(text().size()));
        SendChar(GridVK::BACK);
    } else if (c == GridVK::TAB || c == GridVK::SPACE || (!typed && c >= GridVK::PRIOR && c <= GridVK::DOWN)) {
        selectAll();
    } else {
        selectAll();
        SendChar(firstChar);
    }
}

CInPlaceEdit::~CInPlaceEdit() = default;

void CInPlaceEdit::SendChar(unsigned nChar)
{
    OnChar(nChar & ~GridVK::TypedChar, Qt::NoModifier);
}

bool CInPlaceEdit::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // Tab, Enter and Esc belong to the editor, also inside a dialog; so do
        // Alt+letter combinations, which are swallowed.
        auto* key = static_cast<QKeyEvent*>(e);
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            e->accept();
            return true;
        default:
            if ((key->modifiers() & Qt::AltModifier) && !key->text().isEmpty()) {
                e->accept();
                return true;
            }
            break;
        }
    } else if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        // QWidget's event handling would turn a Tab press into a focus change before keyPressEvent
        // saw it, so it is passed on by hand.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(e);
}

void CInPlaceEdit::keyPressEvent(QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (const unsigned arrow = ArrowKey(e->key())) {
        // An edit started with LBUTTON leaves these keys to the caret unless Ctrl is held; an edit
        // started any other way ends on them.
        if (m_bExitOnArrows || (mods & Qt::ControlModifier)) {
            LeaveWith(arrow, mods);
            return;
        }
        QLineEdit::keyPressEvent(e);
        e->accept();   // the editor keeps every key it gets
        return;
    }
    switch (e->key()) {
    case Qt::Key_Tab:
        OnChar(GridVK::TAB, mods);
        return;
    case Qt::Key_Backtab:
        OnChar(GridVK::TAB, mods | Qt::ShiftModifier);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnChar(GridVK::RETURN, mods);
        return;
    case Qt::Key_Escape:
        OnChar(GridVK::ESCAPE, mods);
        return;
    default:
        break;
    }
    if ((mods & Qt::AltModifier) && !e->text().isEmpty())
        return;   // system characters go nowhere
    QLineEdit::keyPressEvent(e);
    e->accept();
    if (!e->text().isEmpty() || e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete)
        Grow();
}

void CInPlaceEdit::OnChar(unsigned nChar, Qt::KeyboardModifiers modifiers)
{
    switch (nChar) {
    case GridVK::TAB:
    case GridVK::RETURN:
        LeaveWith(nChar, modifiers);
        return;
    case GridVK::ESCAPE:
        // The starting text goes back in first, because EndEdit reports whatever the box holds.
        setText(m_sInitText);
        LeaveWith(nChar, modifiers);
        return;
    case GridVK::BACK:
        backspace();
        break;
    default:
        if (nChar >= 32 || nChar == '\t')
            insert(QString::fromUcs4(reinterpret_cast<const char32_t*>(&nChar), 1));
        break;
    }
    Grow();
}

void CInPlaceEdit::LeaveWith(unsigned key, Qt::KeyboardModifiers modifiers)
{
    // The key must be stored before the focus moves: the focus loss calls EndEdit, which reads it.
    // The call below then finds the edit ended and returns.
    m_nLastChar = key;
    m_lastModifiers = modifiers;
    // The loss of focus ends the edit; a window without focus (inactive) gets
    // no such event, so the edit is ended here as well.
    if (QWidget* parent = parentWidget())
        parent->setFocus(Qt::OtherFocusReason);
    EndEdit();
}

void CInPlaceEdit::Grow()
{
    // The two spaces keep room for the caret and the next character. With the box at left 100 and
    // 49 wide, a need of 66 would reach 166; in a parent 150 wide it stops there, so the box
    // becomes 50 wide.
    const QString str = text() + QStringLiteral("  ");
    const int textWidth = fontMetrics().horizontalAdvance(str);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    const int padding = width() - contents.width() + textMargins().left() + textMargins().right();
    const int needed = textWidth + padding;
    if (needed <= m_Rect.width())
        return;
    const int parentWidth = parentWidget() ? parentWidget()->width() : m_Rect.left() + needed;
    const int right = std::min(m_Rect.left() + needed, parentWidth);
    if (right <= m_Rect.left() + m_Rect.width())
        return;   // never shrinks
    m_Rect.setWidth(right - m_Rect.left());
    setGeometry(m_Rect);
}

void CInPlaceEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // The editor's own context menu takes the focus for a moment only.
    if (e->reason() != Qt::PopupFocusReason)
        EndEdit();
}

void CInPlaceEdit::EndEdit()
{
    if (m_bEnding || m_bEnded)
        return;
    // The owner may move the focus while it handles the record, which leads back here; the flag
    // stops that second pass. The guarded pointer tells whether the editor outlived the call.
    m_bEnding = true;
    QPointer<CInPlaceEdit> self(this);

    GRIDDISPINFO dispinfo;
    dispinfo.hwndFrom = this;
    dispinfo.idFrom = m_nID;
    dispinfo.code = GN_ENDEDIT;
    dispinfo.item.mask = GVIF_TEXT | GVIF_PARAM;
    dispinfo.item.row = m_nRow;
    dispinfo.item.col = m_nColumn;
    dispinfo.item.strText = text();
    dispinfo.item.lParam = m_nLastChar;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        // CGridOwner is not a QObject, so qobject_cast cannot find it. The search stops at the
        // nearest owner, and its result does not keep the editor open.
        if (auto* owner = dynamic_cast<CGridOwner*>(w)) {
            owner->OnGridNotify(&dispinfo);
            break;
        }
    }
    if (!self)
        return;
    // Set before the focus is moved below, as that focus loss calls EndEdit once more.
    m_bEnded = true;
    m_bEnding = false;
    // Hiding a focused widget would pass the focus on down the dialog's chain;
    // it goes back to the grid instead.
    if (hasFocus() && parentWidget())
        parentWidget()->setFocus(Qt::OtherFocusReason);
    hide();
    // Deletion waits for the event loop, since this often runs inside one of the editor's own
    // event handlers.
    deleteLater();
}
