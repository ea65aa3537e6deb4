/*
 * Turns trace texts into event records and lines of the client log file. LogTrace fills a record,
 * hands it to the event list and then passes the same text to ClientLog.Write, which opens the
 * file when the first line is due. One re-entrant mutex guards the writer's state, because Start
 * calls Write, and Write reaches Now through LineBytes, each locking it again. OpenClientLog must
 * set the name and the file before it calls Start, since Start writes the name and Write drops
 * lines while there is no path.
 */
#include "core/LogTrace.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QMutexLocker>
#include <QRegularExpression>

#include "core/Cp1251.h"
#include "core/EventList.h"
#include "core/LogSettings.h"
#include "platform/DataFolder.h"
#include "platform/ThreadId.h"

CLogTrace ClientLog;

CLogTrace::CLogTrace() = default;

CLogTrace::~CLogTrace()
{
    QMutexLocker lock(&m_cs);
    if (m_bOpen)
        m_file.close();
}

void CLogTrace::SetName(const QString& name)
{
    QMutexLocker lock(&m_cs);
    m_strName = name;
}

QString CLogTrace::GetName() const
{
    QMutexLocker lock(&m_cs);
    return m_strName;
}

void CLogTrace::SetFileName(const QString& relativeName)
{
    const QString path = AppDataPath(relativeName);
    QMutexLocker lock(&m_cs);
    if (path == m_strPath)
        return;
    m_strPath = path;
    // Whoever changes the folder wants the lines there from now on.
    if (m_bOpen) {
        m_file.close();
        // The next Write sees this and opens the new path.
        m_bOpen = 0;
    }
}

QString CLogTrace::GetFileName() const
{
    QMutexLocker lock(&m_cs);
    return m_strPath;
}

void CLogTrace::SetEnabled(int enabled)
{
    QMutexLocker lock(&m_cs);
    m_bEnabled = enabled;
}

int CLogTrace::IsEnabled() const
{
    QMutexLocker lock(&m_cs);
    return m_bEnabled;
}

void CLogTrace::SetClock(std::function<QDateTime()> clock)
{
    QMutexLocker lock(&m_cs);
    m_clock = std::move(clock);
}

QDateTime CLogTrace::Now() const
{
    QMutexLocker lock(&m_cs);
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

QString LogStartDateTimeText(const QDateTime& when, const QLocale& locale)
{
    // The long time format with seconds, less its time zone.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // "HH:mm:ss tttt" becomes "HH:mm:ss " and, once trimmed, "HH:mm:ss"; the time alone has no
    // zone to show.
    timeFormat.replace(zone, QStringLiteral(" "));
    timeFormat = timeFormat.trimmed();
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(when.time(), timeFormat);
}

void CLogTrace::Start(int enabled, int timeStamps)
{
    QMutexLocker lock(&m_cs);
    m_bEnabled = enabled;
    m_bTimeStamps = timeStamps;
    if (!timeStamps)
        return;
    // The row of asterisks goes out without a time stamp, the name line with one; the lock held
    // throughout keeps another thread's line from being written in between, unstamped.
    m_bTimeStamps = 0;
    Write(QStringLiteral("\n\n******************************************\n\n"));
    m_bTimeStamps = 1;
    Write(QStringLiteral("%1 Log Trace %2\n\n").arg(m_strName, LogStartDateTimeText(Now(), QLocale())));
}

QByteArray CLogTrace::LineBytes(const QString& text) const
{
    QString line;
    if (m_bTimeStamps) {
        const QDateTime now = Now();
        const QDate d = now.date();
        const QTime t = now.time();
        line = QString::asprintf("%02d.%02d.%04d %02d:%02d:%02d.%03d\t", d.day(), d.month(), d.year(),
                                 t.hour(), t.minute(), t.second(), t.msec());
    }
    line += text;
    line += QLatin1Char('\n');
    // A text-mode file of the platform the format comes from stores every
    // line feed as CR LF; readers of the log expect that.
    QByteArray bytes = WideToCp1251(line);
    // Comes after the closing line feed was added, so that one and those inside the text are all
    // expanded; a text of several lines still has one time stamp.
    bytes.replace("\n", "\r\n");
    return bytes;
}

void CLogTrace::Write(const QString& text)
{
    QMutexLocker lock(&m_cs);
    if (!m_bEnabled || m_strPath.isEmpty())
        return;
    try {
        if (!m_bOpen) {
            m_file.setFileName(m_strPath);
            // Append keeps the lines already in the file; on failure m_bOpen stays 0, which is
            // what makes the next call try again.
            if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
                return;
            m_bOpen = 1;
        }
        const QByteArray bytes = LineBytes(text);
        if (m_file.write(bytes) == bytes.size() && m_bFlush)
            m_file.flush();
    } catch (...) {
        // A log line is not worth failing the caller for.
    }
}

bool LogTrace(const QString& text)
{
    try {
        auto record = std::make_unique<CLEventEx>();
        record->m_nSlot = -1;
        record->SOURCE = QStringLiteral("LOGTRACE");
        record->CATEGORY = QString();
        // One reading serves both time fields, so seconds and milliseconds belong to the same
        // moment; Write reads the clock again for the file line.
        const QDateTime now = ClientLog.Now();
        record->TIME = now.toSecsSinceEpoch();
        record->TIME2 = now.time().msec();
        record->EVENT = text;

        // The record must be complete here: once its notice is posted, the viewer's thread may
        // read it.
        const bool posted = AppendEvent(std::move(record));
        ClientLog.Write(text);
        return posted;
    } catch (...) {
        // Logging never raises an error to its caller.
        return false;
    }
}

void OpenClientLog(bool logStart)
{
    const QString date = ClientLog.Now().date().toString(QStringLiteral("yyMMdd"));

    const QString dir = LogsDir().trimmed();
    SetLogsDir(dir);
    QString prefix;
    if (!dir.isEmpty()) {
        QDir().mkpath(AppDataPath(dir));   // a failure shows as lost lines
        prefix = dir + QLatin1Char('/');
    }

    ClientLog.SetName(QStringLiteral("Client"));
    ClientLog.SetFileName(prefix + QStringLiteral("Client_") + date + QStringLiteral(".log"));
    ClientLog.Start(EnableClientLog(), 1);

    // With the client log disabled this line still reaches the event list.
    if (logStart && (MainTrans() || MainAllEvents2()))
        LogTrace("Application started (Name='%s', ThreadId=%08x).", QCoreApplication::applicationName(),
                 uint32_t(CurrentThreadId32()));
}
