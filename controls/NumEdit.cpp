#include "controls/NumEdit.h"

#include "controls/ControlMessages.h"

#include "core/ScaledDecimal.h"
#include "core/Separators.h"
#include "platform/Exceptions.h"
#include "resources/strings/StringTable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QToolTip>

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
        return;   // more digits than a value holds: the value stays as it was
    }
    emit Changed(ControlId());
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
        accept = ch.isDigit() || ch == u'\b';
    if (!accept) {
        // The platform's beep, and a word on what the field takes.
        CurrentBeeper()();
        QToolTip::showText(mapToGlobal(cursorRect().bottomLeft()), LoadResString(kRefusedCharacterText), this);
    }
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
    const QString typed = event->text();
    if (typed.isEmpty()) {
        QLineEdit::keyPressEvent(event);   // arrows, Home, End and the like
        return;
    }
    // Every character goes through the filter, control characters included:
    // Ctrl+V makes one, so pasting from the keyboard is refused.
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
