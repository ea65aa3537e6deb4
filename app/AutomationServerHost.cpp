/*
 * Offers the terminal's automation objects on the session bus and keeps the service file through
 * which the bus can launch the terminal. Register and Unregister work on that file alone and need
 * no running server. Start makes a named bus connection, builds a CDBusServer on it and installs
 * the notices once that server has started. m_connectionName is set before the connection is made
 * and used again to close it, either in a failed Start or in the destructor.
 */
#include "app/AutomationServerHost.h"

#include "automation/AutomationNotices.h"
#include "automation/dbus/DBusServer.h"
#include "core/LogTrace.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <atomic>

CAutomationServerHost::CAutomationServerHost() = default;
CAutomationServerHost::~CAutomationServerHost()
{
    // The clients' objects go before the notices that reach them.
    m_server.reset();
    m_notices.reset();
    // The connection is closed after the server built on it is gone. The name is empty when no
    // start has succeeded, and then there is nothing to close.
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
}

QString CAutomationServerHost::ServiceFilePath()
{
    QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    // A relative path counts as unset, as the XDG base directory rules ask.
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/dbus-1/services/") + QString::fromLatin1(kServiceName) + QStringLiteral(".service");
}

bool CAutomationServerHost::Register(const QString& program, QString* error)
{
    const QString path = ServiceFilePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create the folder of %1").arg(path);
        return false;
    }
    // The bus splits Exec like a shell: quote a path with blanks or quotes.
    QString exec = QFileInfo(program).absoluteFilePath();
    if (exec.contains(QLatin1Char(' ')) || exec.contains(QLatin1Char('"')) || exec.contains(QLatin1Char('\''))) {
        // Backslashes are doubled before quotes are escaped; the other way round, the backslash
        // added for a quote would itself be doubled.
        exec.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        exec = QLatin1Char('"') + exec + QLatin1Char('"');
    }
    // QSaveFile replaces the target at commit, so a failed write leaves an earlier service file in
    // place, and the write error shows up as a failed commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QString text = QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 --automation\n")
                             .arg(QString::fromLatin1(kServiceName), exec);
    file.write(text.toUtf8());
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool CAutomationServerHost::Unregister(QString* error)
{
    QFile file(ServiceFilePath());
    if (!file.exists() || file.remove())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

bool CAutomationServerHost::Start(bool automationStart)
{
    // A connection of its own rather than the process's shared one, which
    // stays as it was first made: a start finds the bus the environment names now
    // (the bus library reads the variable only once).
    static std::atomic<int> starts{0};
    // Counted up because Qt hands back the existing connection when a name is already in use.
    m_connectionName = QStringLiteral("vormlink-automation-%1").arg(++starts);
    const QString address = QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    m_server = std::make_unique<CDBusServer>(
        address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName)
                          : QDBusConnection::connectToBus(address, m_connectionName));
    QString reason;
    if (m_server->Start(&reason)) {
        m_notices = std::make_unique<CAutomationNotices>();
        m_notices->Install();
        LogTrace(QStringLiteral("*: Automation server on the session bus as %1.").arg(QString::fromLatin1(kServiceName)));
        return true;
    }
    m_server.reset();
    QDBusConnection::disconnectFromBus(m_connectionName);
    // Cleared so that the destructor does not disconnect the same name again.
    m_connectionName.clear();
    if (automationStart) {
        LogTrace(QStringLiteral("*: **Error** Automation server not started: %1.").arg(reason));
        return false;
    }
    LogTrace(QStringLiteral("*: Automation server not started (%1); the terminal runs without automation.").arg(reason));
    return true;
}
