/*
 * Lets the user edit an item's value in place and hands the result to the owner, which stores it.
 * In the text editor Enter, Tab and Esc all give the focus away; the focus loss leads to EndEdit,
 * which emits EditDone and hides the editor. The owner may delete the editor inside that signal,
 * so a QPointer is checked afterwards. List and calendar turn picks and keys into their own
 * signals; the folder browser returns its result directly.
 */
#include "controls/PropertyGridInPlaceEdit.h"

#include "controls/WindowUtils.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPointer>
#include <QTableView>

// --- in-place editor -------------------------------------------------------------

bool CPropertyGridInPlaceEdit::s_bEndingEdit = false;

CPropertyGridInPlaceEdit::CPropertyGridInPlaceEdit(QWidget* parent, const QRect& rect, uint32_t style, int id,
                                                   const QString& initial)
    : QLineEdit(parent), m_strInitText(initial), m_Rect(rect)
{
    setObjectName(QStringLiteral("ctl%1").arg(id));
    setFrame(false);
    if (style & StylePassword)
        setEchoMode(QLineEdit::Password);
    setGeometry(rect);
    const QPalette system = palette();
    m_clrBack = RefFromColor(system.color(QPalette::Base));
    m_clrText = RefFromColor(system.color(QPalette::Text));
    if (parent)
        setFont(parent->font());
    setText(initial);
    setFocus(Qt::OtherFocusReason);
    // Callers decide what is selected.
    selectAll();
    // Leaves nothing selected and the cursor behind the last character, where selectAll put it.
    deselect();
}

CPropertyGridInPlaceEdit::~CPropertyGridInPlaceEdit() = default;

void CPropertyGridInPlaceEdit::SetColors(ColorRef background, ColorRef text)
{
    m_clrBack = background;
    m_clrText = text;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, ColorFromRef(background));
    pal.setColor(QPalette::Text, ColorFromRef(text));
    setPalette(pal);
}

void CPropertyGridInPlaceEdit::GiveFocusToParent()
{
    if (QWidget* parent = parentWidget())
        parent->setFocus(Qt::OtherFocusReason);
    else
        clearFocus();
}

// The initial text goes back first, because EndEdit reports whatever the field holds then. Giving
// the focus away reaches EndEdit through focusOutEvent; without the focus no such event would
// come, so EndEdit is called directly.
void CPropertyGridInPlaceEdit::CancelEdit()
{
    setText(m_strInitText);
    QPointer<CPropertyGridInPlaceEdit> self(this);
    if (hasFocus())
        GiveFocusToParent();   // the focus loss reports the initial text
    else
        EndEdit();
    if (self)
        self->hide();
}

bool CPropertyGridInPlaceEdit::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // Every key is the editor's: the surrounding dialog's Alt shortcuts
        // and default button do not fire while it edits.
        e->accept();
        return true;
    }
    // Tab is caught here because QWidget::event would use it to move to the next widget before
    // keyPressEvent saw it.
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            GiveFocusToParent();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void CPropertyGridInPlaceEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        GiveFocusToParent();
        return;
    }
    if (key == Qt::Key_Escape) {
        CancelEdit();
        return;
    }
    // Ctrl with an arrow or page key ends the edit; other Ctrl keys, such as copy, go on.
    if (event->modifiers() & Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down: GiveFocusToParent(); return;
        default: break;
        }
    }
    if (event->modifiers() & Qt::AltModifier)
        return;   // swallowed, as the dialog would take it as a shortcut
    QLineEdit::keyPressEvent(event);
}

void CPropertyGridInPlaceEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A pop-up taking the mouse (a menu of the edit itself) is no end.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    EndEdit();
}

void CPropertyGridInPlaceEdit::EndEdit()
{
    if (s_bEndingEdit)
        return;
    // The flag is shared by all editors, so a focus loss in another one during the report is
    // ignored too.
    s_bEndingEdit = true;
    const QString text = this->text();
    QPointer<CPropertyGridInPlaceEdit> self(this);
    // The owner may delete the editor while it handles the report: nothing
    // of the editor is read afterwards unless it still exists.
    emit EditDone(text);
    // Hidden before the flag is cleared: hiding a focused widget takes its focus away, and that
    // loss must not report again.
    if (self)
        self->hide();
    // A static member, so this write is valid with the editor gone.
    s_bEndingEdit = false;
}

// --- drop-down list --------------------------------------------------------------

CPropertyGridCombo2::CPropertyGridCombo2(QWidget* parent) : CComboBoxAuto(parent)
{
    // activated comes only from the user's choice, so setCurrentIndex in keyPressEvent causes no
    // second report through here.
    connect(this, &QComboBox::activated, this, [this](int index) {
        m_nLastSelection = index;
        emit SelectionDone(index);
    });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& typed) {
        // Remembers the first entry that begins with the typed text, ignoring case. With entries
        // Red and Green, "gr" gives 1; "x" or an emptied field gives -1.
        m_nLastSelection = typed.isEmpty() ? -1 : findText(typed, Qt::MatchStartsWith);
    });
}

CPropertyGridCombo2::~CPropertyGridCombo2() = default;

// Also runs when a pick closes the list, so -1 does not mean that nothing was chosen.
void CPropertyGridCombo2::hidePopup()
{
    CComboBoxAuto::hidePopup();
    emit SelectionDone(-1);
}

void CPropertyGridCombo2::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_nLastSelection != -1) {
        setCurrentIndex(m_nLastSelection);
        emit SelectionDone(m_nLastSelection);
        return;
    }
    CComboBoxAuto::keyPressEvent(event);
}

// --- calendar --------------------------------------------------------------------

CPropertyGridMonthCalCtrl::CPropertyGridMonthCalCtrl(QWidget* parent) : QCalendarWidget(parent)
{
    setWindowFlags(Qt::Popup);
    setObjectName(QStringLiteral("ctl0"));
    connect(this, &QCalendarWidget::clicked, this, [this](const QDate& date) { emit DateDone(date); });
    connect(this, &QCalendarWidget::activated, this, [this](const QDate& date) { emit DateDone(date); });
    // The day table has the keyboard; the calendar answers its keys itself.
    if (auto* days = findChild<QTableView*>())
        days->installEventFilter(this);
}

CPropertyGridMonthCalCtrl::~CPropertyGridMonthCalCtrl() = default;

// Shared by the event filter and keyPressEvent. True stops the key there, so on Enter the day
// table does not activate the day as well. Esc closes without a DateDone.
bool CPropertyGridMonthCalCtrl::HandleKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Execute: emit DateDone(selectedDate()); return true;
    case Qt::Key_Escape: close(); return true;
    default: return false;
    }
}

bool CPropertyGridMonthCalCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QCalendarWidget::eventFilter(watched, event);
}

void CPropertyGridMonthCalCtrl::keyPressEvent(QKeyEvent* event)
{
    if (!HandleKey(event))
        QCalendarWidget::keyPressEvent(event);
}

// --- folder browser --------------------------------------------------------------

QString CPropertyGridDirectoryPicker::s_strTitle = QStringLiteral("Choose a directory");

bool CPropertyGridDirectoryPicker::BrowseForFolder(QString& path, QWidget* owner)
{
    // The :: picks the free function; the bare name would find this method instead.
    return ::BrowseForFolder(owner, s_strTitle, path);
}
