#include "controls/NumEdit.h"

#include "controls/ControlMessages.h"

#include "core/ScaledDecimal.h"
#include "core/Separators.h"
#include "platform/Exceptions.h"
#include "resources/strings/StringTable.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>
#include <QValidator>

namespace {

// What a refused character's tooltip says.
constexpr int kRefusedCharacterText = 2645;

CNumEdit::Beeper& CurrentBeeper()
{
    static CNumEdit::Beeper beeper = [] { QApplication::beep(); };
    return beeper;
}

QChar DecimalChar()
{
    const QString sep = DecimalSeparator();
    return sep.isEmpty() ? QChar(u'.') : sep.at(0);
}

bool IsAsciiDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

// Whether a text reads as a number of this edit: an optional sign in front,
// digits and at most one decimal separator. Digits may be missing.
bool WellFormed(const QString& text, QChar dec)
{
    qsizetype i = 0;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        ++i;
    bool separator = false;
    for (; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (IsAsciiDigit(ch))
            continue;
        if (ch == dec && !separator) {
            separator = true;
            continue;
        }
        return false;
    }
    return true;
}

// Every change of the text passes here, whatever made it (a key, a paste,
// a drop, the context menu): blanks a pasted number carries are dropped, and
// a change that would leave something other than a number is refused.
class NumberTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override
    {
        for (qsizetype i = input.size() - 1; i >= 0; --i) {
            if (input.at(i).isSpace()) {
                input.remove(i, 1);
                if (pos > i)
                    --pos;
            }
        }
        return WellFormed(input, DecimalChar()) ? Acceptable : Invalid;
    }
};

// A key that types no character: the editing shortcuts (Ctrl+A, Ctrl+C,
// Ctrl+Z...) make a control character, and so do keys the edit leaves to
// the dialog.
bool IsControlText(const QString& typed)
{
    return typed.size() == 1 && typed.at(0) != u'\b' && typed.at(0).category() == QChar::Other_Control;
}

int64_t Clamp64(__int128 v)
{
    if (v > INT64_MAX)
        return INT64_MAX;
    if (v < INT64_MIN)
        return INT64_MIN;
    return int64_t(v);
}

} // namespace

CNumEdit::CNumEdit(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new NumberTextValidator(this));
    connect(this, &QLineEdit::textChanged, this, [this] { OnChange(); });
}

CNumEdit::~CNumEdit() = default;

CNumEdit::Beeper CNumEdit::SetBeeper(Beeper beeper)
{
    Beeper previous = std::move(CurrentBeeper());
    CurrentBeeper() = beeper ? std::move(beeper) : Beeper([] { QApplication::beep(); });
    return previous;
}

int CNumEdit::ControlId() const
{
    return ControlIdOf(this);
}

void CNumEdit::DisplayValue(bool skip)
{
    if (!skip)
        setText(FormatScaled(m_nValue, m_nDecimals, false, true));
}

void CNumEdit::OnChange()
{
    if (m_bUpdating)
        return;
    try {
        m_nValue = ParseScaledDecimal(text(), m_nDecimals);
    } catch (const CInvalidArgException&) {
        // More digits than a value holds: the value stays as it was, and
        // the text's state tells the owner it is not what is shown.
    }
    m_nTextValue = m_nValue;
    update();
    emit Changed(ControlId());
}

CNumEdit::TextState CNumEdit::GetTextState() const
{
    const QString current = text();
    const QChar dec = DecimalChar();
    if (!WellFormed(current, dec))
        return TextState::NotANumber;
    try {
        (void)ParseScaledDecimal(current, m_nDecimals);
    } catch (const CInvalidArgException&) {
        return TextState::OutOfRange;
    }
    // Zeros after the last decimal the value keeps change nothing.
    const qsizetype point = current.indexOf(dec);
    if (point >= 0) {
        for (qsizetype i = point + 1 + std::max(m_nDecimals, 0); i < current.size(); ++i)
            if (current.at(i) != u'0')
                return TextState::ExtraDecimals;
    }
    return TextState::Exact;
}

void CNumEdit::Refuse()
{
    CurrentBeeper()();
    QToolTip::showText(mapToGlobal(cursorRect().bottomLeft()), LoadResString(kRefusedCharacterText), this);
}

void CNumEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    const TextState state = GetTextState();
    if (state != TextState::ExtraDecimals && state != TextState::OutOfRange)
        return;
    // A text the value does not hold is framed in the error colour.
    QPainter painter(this);
    painter.setPen(QPen(QColor(0xD0, 0x00, 0x00), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

bool CNumEdit::OnChar(QChar ch)
{
    const QString current = text();
    const int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
    const QChar dec = DecimalChar();
    bool accept;
    if (ch == u'-' || ch == u'+')
        accept = !current.contains(u'-') && !current.contains(u'+') && selStart <= 0;
    else if (ch == dec)
        accept = !current.contains(dec);
    else
        accept = IsAsciiDigit(ch) || ch == u'\b';
    if (!accept)
        Refuse();   // the platform's beep, and a word on what the field takes
    return accept;
}

void CNumEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up: Step(1); return;
    case Qt::Key_Down: Step(-1); return;
    // Keys that make no character here: the dialog's, or editing keys.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        QLineEdit::keyPressEvent(event);
        return;
    default: break;
    }
    if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
        // A paste goes in whole or not at all; one that would leave no
        // number is told about like a refused key.
        QString result = text();
        const int start = hasSelectedText() ? selectionStart() : cursorPosition();
        result.replace(start, selectedText().size(), QGuiApplication::clipboard()->text());
        int pos = 0;
        if (validator()->validate(result, pos) == QValidator::Invalid) {
            Refuse();
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString typed = event->text();
    if (typed.isEmpty() || IsControlText(typed) || (event->modifiers() & Qt::ControlModifier)) {
        // Arrows, Home, End and the editing shortcuts: the line edit's own
        // (a Ctrl key it has no use for goes on to the dialog).
        QLineEdit::keyPressEvent(event);
        return;
    }
    for (QChar ch : typed)
        if (!OnChar(ch))
            return;
    QLineEdit::keyPressEvent(event);
}

void CNumEdit::Step(int count)
{
    m_bUpdating = 1;
    const QString current = text();
    int p = hasFocus() ? (hasSelectedText() ? selectionEnd() : cursorPosition()) : int(current.size());

    int64_t parsed = m_nValue;
    try {
        parsed = ParseScaledDecimal(current, m_nDecimals);
    } catch (const CInvalidArgException&) {
    }
    const QString normal = FormatScaled(parsed, m_nDecimals, false, true);

    int d = std::max(0, int(normal.size()) - p - 1);
    if (m_nDecimals > 0 && d > m_nDecimals)
        --d;   // the decimal separator is no digit
    d = std::min(d, 18);   // 10^18 is the largest power a value can take
    int64_t u = 1;
    for (int i = 0; i < d; ++i)
        u *= 10;

    const __int128 s = std::max(m_nStep, 1);
    const __int128 v = m_nValue;
    const __int128 base = v - v % s;
    const __int128 delta = __int128(count) * u;
    __int128 a;
    if (count > 0)
        a = std::max(delta, s);
    else if (count < 0 && -delta < s)
        a = v % s == 0 ? -s : 0;
    else
        a = delta;
    a -= a % s;

    __int128 w = base + a;
    // Stepping the leading digit never drops two digits at once.
    if ((w > 0 && w < u / 10) || (w < 0 && w > -(u / 10)))
        w = v + delta / 10;
    // Crossing zero keeps the other digits.
    if ((w > 0 && v < 0) || (w < 0 && v > 0))
        w = delta - v;
    if (v >= 0 && w < 0)
        ++p;
    else if (v < 0 && w >= 0)
        --p;

    m_nValue = Clamp64(w);
    const QString shown = FormatScaled(m_nValue, m_nDecimals, false, true);
    setText(shown);
    m_nCaret = std::clamp(p, 0, int(shown.size()));
    setCursorPosition(m_nCaret);
    m_bUpdating = 0;
    emit Changed(ControlId());
}
