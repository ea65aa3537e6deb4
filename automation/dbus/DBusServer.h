#pragma once
// The automation server on the session bus: the name org.vormlink.Terminal,
// the factory at /org/vormlink/Terminal (CreateObject by ProgID, Release by
// path), and the objects clients hold, each at
// /org/vormlink/Terminal/<Class>/<n> (client entry objects and slot objects
// by their OpenID, the others by a number of their class).
//
// Every object belongs to the unique bus name that created or received it
// and answers that name only. It lives until its owner releases it or leaves
// the bus; then the node goes, and with it the owner's reference.
//
// Events are signals addressed to the owner. The user-interface thread hands
// them as rows to the server's sender thread, which makes the messages and
// sends them in the order they were fired (DBusEventSender.h); a reply to a
// client waits for the rows queued to it before, so the events a call fired
// still precede its reply. Sending never waits for a client: the bus daemon
// queues for a slow reader and refuses what its limit does not hold; a client
// it refuses gets no more events for a while (DBusEventGate.h), so that a
// client that stopped reading costs the terminal and the other clients
// nothing.
#include "automation/dbus/DBusEventSender.h"
#include "platform/automation/AutomationObject.h"
#include "platform/automation/HResult.h"
#include "platform/automation/Variant.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>

class CDBusEventGate;
class CDBusNode;
class QDBusServiceWatcher;
class QTimer;

inline constexpr const char* kServiceName = "org.vormlink.Terminal";
inline constexpr const char* kRootPath = "/org/vormlink/Terminal";
inline constexpr const char* kFactoryInterface = "org.vormlink.Terminal.Factory";

// The bus error of an automation result that failed.
QString DBusErrorName(HResult hr);

class CDBusServer : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    explicit CDBusServer(QDBusConnection connection, QObject* parent = nullptr);
    ~CDBusServer() override;

    // Exports the factory and takes the name. False with the reason when the
    // bus cannot be reached or the name is taken; nothing stays registered.
    bool Start(QString* error);
    bool IsStarted() const { return m_started; }
    QDBusConnection& Connection() { return m_connection; }

    // The path of the object as the owner's (exported now if it is not yet).
    QString Export(const ObjectRef<AutomationObject>& object, const QString& owner);
    // The object at that path when the owner holds it there, else null.
    AutomationObject* Find(const QString& path, const QString& owner) const;
    // Drops one exported object; false when the path is not the owner's.
    bool Release(const QString& path, const QString& owner);
    // Drops every object of the owner (it left the bus).
    void ReleaseAll(const QString& owner);
    int ObjectCount() const { return int(m_nodes.size()); }
    // Whether an event to the owner goes out now (DBusEventGate.h).
    bool AdmitEvent(const QString& owner, bool count = true);
    CDBusEventGate* EventGate() const { return m_gate.get(); }
    // Queues a signal to the owner for the sender thread (sent at once when
    // the server has not started); the values in `later` are made into bus
    // values there (DBusEventSender.h).
    void PostEvent(const QString& owner, const QString& path, const QString& interface, const QString& name,
                   QVariantList args, DBusLater later);
    // A row's event the same way (CDBusEventSender::PostRow).
    void PostRowEvent(const QString& owner, const QString& path, const QString& interface, const QString& name,
                      const CDBusEventSender::RowNumbers& numbers, int count, Variant fields);
    // Returns once the events queued so far to the client are with the
    // connection; called before every reply to it.
    void FlushTo(const QString& client);

    // Values as the bus carries them. Objects go out as paths (exported for
    // the owner), or by value (a{sv} of their properties and "Class") for a
    // record object in an event; nothing (an empty value) is an empty array.
    QVariant ToDBus(const Variant& value, const QString& owner, bool byValue);
    // A client's value as a member takes it; false, with nothing converted,
    // for a bus type no member takes (a typed array, a structure, a map).
    bool FromDBus(const QVariant& value, const QString& owner, bool date, Variant& out) const;
    // The properties of a record object and its "Class".
    QVariantMap RecordValues(AutomationObject& object);

    // The factory's interface. A ProgID with or without its version; SlotBox
    // gives NotSupported, an unknown one InvalidArgs.
    QDBusObjectPath CreateObject(const QString& progId);
    void Release(const QDBusObjectPath& object);

private:
    void OwnerGone(const QString& owner);
    void WatchWindowGaps();
    bool Converted(const QVariant& value, const QString& owner, bool date, int depth, Variant& out) const;
    QString NewPath(AutomationObject& object);

    QDBusConnection m_connection;
    bool m_started = false;
    bool m_nameTaken = false;
    QDBusServiceWatcher* m_watcher = nullptr;
    std::map<QString, std::unique_ptr<CDBusNode>> m_nodes;  // by path
    QHash<QString, int> m_serials;                           // by class
    std::unique_ptr<CDBusEventGate> m_gate;
    std::unique_ptr<CDBusEventSender> m_sender;
    QTimer* m_gateLog = nullptr;  // sums up what the gate held back, once a second
};
