#pragma once
// The terminal as automation server: its objects offered on the session bus
// under org.vormlink.Terminal, and the activation file through which the bus
// starts the terminal when a client calls that name while none runs.
#include <QString>

#include <memory>

class CAutomationNotices;
class CDBusServer;

class CAutomationServerHost {
public:
    CAutomationServerHost();
    ~CAutomationServerHost();
    CAutomationServerHost(const CAutomationServerHost&) = delete;
    CAutomationServerHost& operator=(const CAutomationServerHost&) = delete;

    // $XDG_DATA_HOME/dbus-1/services/org.vormlink.Terminal.service.
    static QString ServiceFilePath();
    // Writes the activation file: the bus starts `program` (an absolute
    // path) with --automation. False with the reason when it cannot be written.
    static bool Register(const QString& program, QString* error);
    // Removes the activation file; a missing file is no failure.
    static bool Unregister(QString* error);

    // Takes the name on the session bus. Without a bus, or with the name
    // taken, a normal start logs it and runs on without automation (true);
    // an automation start fails (false).
    bool Start(bool automationStart);
    CDBusServer* Server() const { return m_server.get(); }

private:
    // The sessions' notices, delivered to the clients' objects while serving.
    std::unique_ptr<CAutomationNotices> m_notices;
    std::unique_ptr<CDBusServer> m_server;
    QString m_connectionName;  // a connection of its own, made for each start
};
