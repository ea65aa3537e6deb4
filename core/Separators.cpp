/*
 * Keeps the three separator texts behind one mutex and the grouping switch in a separate atomic.
 * Getters and setters pass a pointer to the wanted member to Read or Write, which hold the lock
 * for that single access. ReadLocaleSeparators goes through the same setters one after another, so
 * a thread reading meanwhile can see a new decimal separator next to an old thousands separator.
 */
#include "core/Separators.h"

#include <atomic>
#include <mutex>

namespace {

struct SeparatorState {
    std::mutex lock;
    QString decimal = QStringLiteral(".");
    QString thousands = QStringLiteral(",");
    QString list = QStringLiteral(";");
};

SeparatorState& State()
{
    // Built on the first call, under the language's guard against concurrent initialisation, so
    // even a static initialiser elsewhere can use the accessors.
    static SeparatorState state;
    return state;
}

std::atomic<int> g_digitGrouping{1};

QString Read(QString SeparatorState::*member)
{
    SeparatorState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // The returned copy is made before the guard unlocks, so no caller reads the shared string
    // itself.
    return s.*member;
}

void Write(QString SeparatorState::*member, const QString& text)
{
    SeparatorState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.*member = text;
}

} // namespace

QString DecimalSeparator() { return Read(&SeparatorState::decimal); }
QString ThousandsSeparator() { return Read(&SeparatorState::thousands); }
QString ListSeparator() { return Read(&SeparatorState::list); }
void SetDecimalSeparator(const QString& text) { Write(&SeparatorState::decimal, text); }
void SetThousandsSeparator(const QString& text) { Write(&SeparatorState::thousands, text); }
void SetListSeparator(const QString& text) { Write(&SeparatorState::list, text); }

int DigitGrouping() { return g_digitGrouping.load(std::memory_order_relaxed); }
void SetDigitGrouping(int on) { g_digitGrouping.store(on, std::memory_order_relaxed); }

void ReadLocaleSeparators(const QLocale& locale)
{
    const QString decimal = locale.decimalPoint();
    QString thousands = locale.groupSeparator();
    if (decimal.size() == 1)
        SetDecimalSeparator(decimal);
    if (thousands.size() == 1) {
        if (thousands.at(0) == QChar(0x00A0))
            thousands = QStringLiteral(" ");
        SetThousandsSeparator(thousands);
    }
    // The locale data has no list separator of its own. Locales that write
    // a decimal comma separate lists with ";", the others with ",", which is
    // what desktop locales give for the same languages.
    if (decimal.size() == 1)
        SetListSeparator(decimal == QLatin1String(",") ? QStringLiteral(";") : QStringLiteral(","));
}

void ReadLocaleSeparators()
{
    ReadLocaleSeparators(QLocale::system());
}
