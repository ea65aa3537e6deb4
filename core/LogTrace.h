#pragma once
// The one entry point through which every part of the program reports what
// it does. Each call becomes a record in the application's event list (shown
// by the event viewer, kept until exit) and, while the client log is
// enabled, a time-stamped line in the day's client log file. Any thread may
// call it.
//
// A text is never taken as a format: LogTrace(text) writes the text as it
// is, whatever '%' it holds (gateway messages go through it). Only the form
// with arguments formats, by printf rules; a QString or QByteArray argument
// may stand for a %s.
#include <QDateTime>
#include <QFile>
#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>
#include <tuple>
#include <type_traits>

// Writer of one log file. Lines are code page 1251 text with CR LF line
// ends: "dd.MM.yyyy hh:mm:ss.zzz<TAB>text".
class CLogTrace {
public:
    CLogTrace();
    ~CLogTrace();
    CLogTrace(const CLogTrace&) = delete;
    CLogTrace& operator=(const CLogTrace&) = delete;

    // Shown in the start line ("Client" for the client log).
    void SetName(const QString& name);
    QString GetName() const;

    // Path = the data folder + the given relative name. A file already open
    // for another path is closed, so that later lines go to the new place.
    void SetFileName(const QString& relativeName);
    QString GetFileName() const;

    // Sets both flags; with time stamps on writes the start lines (a row of
    // asterisks between blank lines, then "<name> Log Trace <date time>").
    void Start(int enabled, int timeStamps);

    // Nothing is written while disabled; the options pages switch it.
    void SetEnabled(int enabled);
    int IsEnabled() const;

    // Appends one line. Never fails to its caller: a file that cannot be
    // opened or written loses the line (opening is tried again next time).
    void Write(const QString& text);

    // The clock of the time stamps; tests pin it. Null restores the system's.
    void SetClock(std::function<QDateTime()> clock);
    QDateTime Now() const;

private:
    QByteArray LineBytes(const QString& text) const;

    // A standard mutex, so that ThreadSanitizer sees what it orders (Qt's
    // own locks are out of its sight); re-entrant: Start writes under it.
    mutable std::recursive_mutex m_cs;
    QString m_strName;
    QString m_strPath;
    int32_t m_bEnabled = 0;
    int32_t m_bOpen = 0;
    int32_t m_bFlush = 1;
    int32_t m_bTimeStamps = 1;
    QFile m_file;
    std::function<QDateTime()> m_clock;
};

// The client log of the process.
extern CLogTrace ClientLog;

// The start line's date and time in the locale's short date and time
// formats (without time zone).
QString LogStartDateTimeText(const QDateTime& when, const QLocale& locale);

// Adds the record to the event list, writes the client log line and posts
// the notice to the event viewer. True when the notice was posted (there is
// a viewer). The text is written as it is.
bool LogTrace(const QString& text);

namespace logtrace_detail {
inline QByteArray Hold(const QString& text) { return text.toUtf8(); }
inline QByteArray Hold(const QByteArray& bytes) { return bytes; }
template <typename T>
    requires(std::is_arithmetic_v<T> || std::is_pointer_v<T> || std::is_enum_v<T>)
T Hold(T value) { return value; }

inline const char* Pass(const QByteArray& held) { return held.constData(); }
template <typename T>
auto Pass(T value)
{
    if constexpr (std::is_enum_v<T>)
        return static_cast<std::underlying_type_t<T>>(value);
    else
        return value;
}
}

// printf-style form: the format is the caller's own text, the arguments are
// values (a gateway text belongs among the arguments, never in the format).
template <typename... Args>
    requires(sizeof...(Args) > 0)
bool LogTrace(const char* format, const Args&... args)
{
    const auto held = std::make_tuple(logtrace_detail::Hold(args)...);
    return std::apply(
        [format](const auto&... h) {
            return LogTrace(QString::asprintf(format, logtrace_detail::Pass(h)...));
        },
        held);
}

// Points the client log at today's file in the LogsDir folder of the data
// folder (created when missing) and starts it with the EnableClientLog
// setting. LogsDir is trimmed in place. With logStart set and the MainTrans
// or MainAllEvents2 switch on, logs the application's start. The
// application calls it once the settings are read, and again whenever
// LogsDir changes.
void OpenClientLog(bool logStart);
