/*
 * Completes typed text from the combo's own entries and sizes the drop-down to fit them. The event
 * filter sees each key press before the line edit does and notes whether it deletes; the edit
 * signal that follows then runs OnEditUpdate, which relies on that note.
 */
#include "controls/ComboBoxAuto.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>

CComboBoxAuto::CComboBoxAuto(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // The combo completes by itself; Qt's own completer would fight it.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->installEventFilter(this);
    // textEdited fires for the user's edits but not for setText, so the text OnEditUpdate writes
    // does not call it again.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { OnEditUpdate(); });
}

CComboBoxAuto::~CComboBoxAuto() = default;

bool CComboBoxAuto::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        m_bAutoComplete = key == Qt::Key_Delete || key == Qt::Key_Backspace ? 0 : 1;
    }
    return QComboBox::eventFilter(watched, event);
}

void CComboBoxAuto::OnEditUpdate()
{
    if (!m_bAutoComplete)
        return;
    QLineEdit* edit = lineEdit();
    const QString typed = edit->text();
    const qsizetype n = typed.size();
    if (n == 0)
        return;   // nothing typed is nothing to complete
    int selStart = edit->cursorPosition();
    int selEnd = selStart;
    if (edit->hasSelectedText()) {
        selStart = edit->selectionStart();
        selEnd = edit->selectionEnd();
    }

    const int found = findText(typed, Qt::MatchStartsWith);
    if (found < 0) {
        // Clearing the index also clears the edit text, so the typed text and its selection or
        // caret are put back; the blocker hides this detour from the combo's listeners.
        const QSignalBlocker quiet(this);
        setCurrentIndex(-1);
        edit->setText(typed);
        if (selEnd != selStart)
            edit->setSelection(selStart, selEnd - selStart);
        else
            edit->setCursorPosition(selStart);
        return;
    }
    setCurrentIndex(found);
    const QString whole = edit->text();
    // Typing "ap" with an entry "Apple" gives n = 2 and selects 3 characters from position 2,
    // "ple". An edit in the middle keeps its caret instead.
    if (selEnd >= n)
        edit->setSelection(int(n), int(whole.size() - n));   // the completed part, so typing on replaces it
    else
        edit->setSelection(selStart, selEnd - selStart);
}

void CComboBoxAuto::AdjustDropDownWidth()
{
    const QFontMetrics fm(font());
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(itemText(i)) + scrollBar);
    // One digit's width is added as padding, which is also all that an empty list gets besides the
    // view's own size.
    m_nDropDownWidth = widest + fm.horizontalAdvance(QStringLiteral("0"));
    view()->setMinimumWidth(m_nDropDownWidth);
}

void CComboBoxAuto::showPopup()
{
    AdjustDropDownWidth();
    QComboBox::showPopup();
}
