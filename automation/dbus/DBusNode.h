#pragma once
// One automation object as a client on the session bus sees it: an object
// path, the unique name of the client that owns it, and the object itself.
// The generated node classes (DBusNodes.h) add the methods of the object's
// interface; this base answers what every node shares: the owner check, the
// mapping of results to bus errors, the values crossing the bus, the
// properties through one generic org.freedesktop.DBus.Properties handler,
// and the events as signals sent to the owner alone.
//
// Nodes live on the user-interface thread, where the bus connection
// delivers calls and the automation objects fire their events.
#include "automation/Transactions.h"
#include "platform/automation/AutomationObject.h"
#include "platform/automation/Variant.h"

#include <QDBusAbstractAdaptor>
#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <functional>

class CDBusServer;

class CDBusNode : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    CDBusNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path);
    ~CDBusNode() override;

    const QString& Owner() const { return m_owner; }
    const QString& Path() const { return m_path; }
    AutomationObject* Object() const { return m_object.get(); }
    virtual QString Interface() const = 0;

    // Connects the node to its object's events; nodes of classes without
    // events do nothing.
    virtual void Advise() {}

    // --- Properties --------------------------------------------------------------
    // Results for a name the interface does not have, and for a put of a
    // read-only property.
    static constexpr HResult kNoMember = HResult(0x80020003u);
    static constexpr HResult kReadOnly = HResult(0x8002FFFEu);
    virtual QStringList PropertyNames() const { return {}; }
    // The value as the bus carries it (a "v" property already wrapped).
    virtual HResult GetProperty(const QString& name, QVariant& value);
    virtual HResult SetProperty(const QString& name, const QVariant& value);

    // --- What the generic handler and the events use -----------------------------------
    // False, with AccessDenied sent back, when the caller is not the owner.
    bool Admit();
    // True for a result that succeeded; otherwise the matching bus error is
    // sent back.
    bool Check(HResult hr);
    // Sends the event to the owner only.
    void Emit(const char* name, const QVariantList& args);
    // A value an event carries: record objects travel by value.
    QVariant EventValue(const Variant& value);
    // The calling message (valid only inside a call).
    using QDBusContext::calledFromDBus;
    using QDBusContext::message;
    using QDBusContext::sendErrorReply;
    using QDBusContext::setDelayedReply;
    using QDBusContext::connection;

protected:
    // How a transaction's reply answers the call: (ResultMsg, RetCode);
    // (OrderNo, ResultMsg, RetCode); (ResultMsg, RetCode, OrderNo1, OrderNo2).
    enum class ReplyForm { Plain, Order, Move };
    // Answers the running call once the transaction is done, without
    // waiting for it: the reply is delayed, and sent from the user-interface
    // thread when the future finishes (even if the node is gone by then).
    void Answer(SfeFuture future, ReplyForm form);
    // Values out of a call: objects are exported for the owner.
    QDBusVariant Out(const Variant& value);
    // Values into a call; a number marks a date where the member expects one.
    Variant In(const QDBusVariant& value, bool date);
    Variant InValue(const QVariant& value, bool date);
    static int16_t AsBool(bool value) { return value ? int16_t(-1) : int16_t(0); }
    static bool Take(const QVariant& value, QString& out);
    static bool Take(const QVariant& value, int32_t& out);
    static bool Take(const QVariant& value, int16_t& out);
    static bool Take(const QVariant& value, int64_t& out);
    static bool Take(const QVariant& value, double& out);
    // Remembers the event connection so that the node's end drops it.
    void SetCookie(uint32_t cookie, std::function<void(AutomationObject&, uint32_t)> unadvise);

    CDBusServer& m_server;

private:
    ObjectRef<AutomationObject> m_object;
    QString m_owner;
    QString m_path;
    uint32_t m_cookie = 0;
    std::function<void(AutomationObject&, uint32_t)> m_unadvise;
};

// Record objects: the properties of the class's property table, by name.
class CDBusRecordNode : public CDBusNode {
public:
    using CDBusNode::CDBusNode;
    QStringList PropertyNames() const override;
    HResult GetProperty(const QString& name, QVariant& value) override;
    HResult SetProperty(const QString& name, const QVariant& value) override;
};

// org.freedesktop.DBus.Introspectable for a node: the contract file of its
// class, with the standard interfaces every object has.
class CDBusIntrospectAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.Introspectable")
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
                "    <method name=\"Introspect\">\n"
                "      <arg name=\"xml_data\" type=\"s\" direction=\"out\"/>\n"
                "    </method>\n"
                "  </interface>\n")
public:
    explicit CDBusIntrospectAdaptor(CDBusNode* node);

public Q_SLOTS:
    QString Introspect();
};

// org.freedesktop.DBus.Properties for a node: Get, Set and GetAll over the
// node's property table, checked against the owner like every other call.
class CDBusPropertiesAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.Properties")
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"org.freedesktop.DBus.Properties\">\n"
                "    <method name=\"Get\">\n"
                "      <arg name=\"interface_name\" type=\"s\" direction=\"in\"/>\n"
                "      <arg name=\"property_name\" type=\"s\" direction=\"in\"/>\n"
                "      <arg name=\"value\" type=\"v\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"Set\">\n"
                "      <arg name=\"interface_name\" type=\"s\" direction=\"in\"/>\n"
                "      <arg name=\"property_name\" type=\"s\" direction=\"in\"/>\n"
                "      <arg name=\"value\" type=\"v\" direction=\"in\"/>\n"
                "    </method>\n"
                "    <method name=\"GetAll\">\n"
                "      <arg name=\"interface_name\" type=\"s\" direction=\"in\"/>\n"
                "      <arg name=\"values\" type=\"a{sv}\" direction=\"out\"/>\n"
                "      <annotation name=\"org.qtproject.QtDBus.QtTypeName.Out0\" value=\"QVariantMap\"/>\n"
                "    </method>\n"
                "  </interface>\n")
public:
    explicit CDBusPropertiesAdaptor(CDBusNode* node);

public Q_SLOTS:
    QDBusVariant Get(const QString& interfaceName, const QString& propertyName);
    void Set(const QString& interfaceName, const QString& propertyName, const QDBusVariant& value);
    QVariantMap GetAll(const QString& interfaceName);

private:
    CDBusNode* Node() const { return static_cast<CDBusNode*>(parent()); }
    bool Mine(const QString& interfaceName);
};
