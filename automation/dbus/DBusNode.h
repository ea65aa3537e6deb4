#pragma once
// One automation object as a client on the session bus sees it: an object
// path, the unique name of the client that owns it, and the object itself.
//
// The contract (the introspection XML of this folder) names every method,
// argument, property and signal; the adaptors generated from it unpack a
// call and hand it to the node's member of the method's name. Every such
// member is one line of DBusNodes.h naming the object's member it calls and
// the form of the contract's reply; the templates here do the rest the same
// way for every entry: admit the caller, convert the arguments, call, check
// the result, convert the out values. Properties are a table of name, getter
// and (where writable) setter of the object's class, served through one
// generic org.freedesktop.DBus.Properties handler; events are signals sent to
// the owner alone, their arguments converted by type.
//
// Nodes live on the user-interface thread, where the bus connection
// delivers calls and the automation objects fire their events; the events
// leave it as rows queued for the server's sender thread, and every reply
// waits for the rows queued before it to the same client.
#include "automation/Transactions.h"
#include "automation/dbus/DBusEventSender.h"
#include "platform/automation/AutomationObject.h"
#include "platform/automation/Variant.h"

#include <QDBusAbstractAdaptor>
#include <QDBusContext>
#include <QDBusVariant>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

class CDBusServer;
class CDBusNode;

// One property of a class: its name, how it is read and, when writable,
// written (a client's value is checked against the property's type first).
struct CDBusProperty {
    const char* name;
    std::function<HResult(CDBusNode&, AutomationObject&, QVariant&)> get;
    std::function<HResult(CDBusNode&, AutomationObject&, const QVariant&)> set;  // empty: read-only
};

class CDBusNode : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    CDBusNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path);
    ~CDBusNode() override;

    const QString& Owner() const { return m_owner; }
    const QString& Path() const { return m_path; }
    AutomationObject* Object() const { return m_object.get(); }
    // org.vormlink.Terminal.<the object's class>.
    QString Interface() const;

    // Connects the node to its object's events; nodes of classes without
    // events do nothing.
    virtual void Advise() {}

    // --- Properties --------------------------------------------------------------
    // Results for a name the interface does not have, and for a put of a
    // read-only property.
    static constexpr HResult kNoMember = HResult(0x80020003u);
    static constexpr HResult kReadOnly = HResult(0x8002FFFEu);
    virtual QStringList PropertyNames() const;
    // The value as the bus carries it (a "v" property already wrapped).
    virtual HResult GetProperty(const QString& name, QVariant& value);
    virtual HResult SetProperty(const QString& name, const QVariant& value);

    // --- What the generic handlers and the events use ----------------------------------
    // False, with AccessDenied sent back, when the caller is not the owner.
    bool Admit();
    // True for a result that succeeded; otherwise the matching bus error is
    // sent back. Either way the events fired so far to the caller go first.
    bool Check(HResult hr);
    // Waits until the events fired so far to the caller are with the
    // connection, so that the reply about to go does not overtake them
    // (DBusEventSender.h).
    void FlushToCaller();
    // Sends the event to the owner only, off this thread; the values in
    // `later` are made into bus values there (DBusEventSender.h). `name` is
    // a literal: its text is made once per node.
    // A row's event passes `asked`: its sink was asked whether it takes rows
    // (TakesRows), which counted the row if it did not.
    void Emit(const char* name, QVariantList args, DBusLater later, bool asked = false);
    // A row's event, whose sink was asked (above): its arguments are the
    // first `count` numbers, then `fields` (no object), all made into bus
    // values off this thread (DBusEventSender::PostRow).
    void EmitRow(const char* name, const CDBusEventSender::RowNumbers& numbers, int count, Variant fields);
    // Whether an event to the owner goes out now; one that will not is
    // counted as held back (DBusEventGate.h).
    bool Admitted();
    // A value an event carries: record objects travel by value.
    QVariant EventValue(const Variant& value);
    // Values out of a call: objects are exported for the owner.
    QDBusVariant Out(const Variant& value);
    // Values into a call; a number marks a date where the member expects one.
    // False for a value of a bus type no member takes.
    bool In(const QVariant& value, bool date, Variant& out);

    // The out values of a call as the contract types them.
    static int Bus(int32_t value) { return int(value); }
    static bool Bus(int16_t value) { return value != 0; }
    static qlonglong Bus(int64_t value) { return qlonglong(value); }
    static double Bus(double value) { return value; }
    static QString Bus(const QString& value) { return value; }
    QDBusVariant Bus(const Variant& value) { return Out(value); }
    // A call's in values as the object's member takes them.
    static void Assign(int32_t& out, int value) { out = int32_t(value); }
    static void Assign(int16_t& out, bool value) { out = AsBool(value); }
    static void Assign(int64_t& out, qlonglong value) { out = int64_t(value); }
    static void Assign(double& out, double value) { out = value; }
    static void Assign(QString& out, const QString& value) { out = value; }
    // A property's value put by a client; false when it is not of the
    // property's type. A variant property is a time.
    static bool Take(const QVariant& value, QString& out);
    static bool Take(const QVariant& value, int32_t& out);
    static bool Take(const QVariant& value, int16_t& out);
    static bool Take(const QVariant& value, int64_t& out);
    static bool Take(const QVariant& value, double& out);
    bool Take(const QVariant& value, Variant& out);

    // The calling message (valid only inside a call).
    using QDBusContext::calledFromDBus;
    using QDBusContext::message;
    using QDBusContext::sendErrorReply;

protected:
    // The node's property table (Property below), in the contract's order;
    // a class whose contract names no property has an empty one.
    virtual std::span<const CDBusProperty> Properties() const { return {}; }
    // How a transaction's reply answers the call: (ResultMsg, RetCode);
    // (OrderNo, ResultMsg, RetCode); (ResultMsg, RetCode, OrderNo1, OrderNo2).
    enum class ReplyForm { Plain, Order, Move };
    // Answers the running call once the transaction is done, without
    // waiting for it: the reply is delayed, and sent from the user-interface
    // thread when the future finishes (even if the node is gone by then).
    void Answer(SfeFuture future, ReplyForm form);
    static int16_t AsBool(bool value) { return value ? int16_t(-1) : int16_t(0); }
    // Remembers the event connection so that the node's end drops it.
    void SetCookie(uint32_t cookie, std::function<void(AutomationObject&, uint32_t)> unadvise);

    CDBusServer& m_server;

private:
    ObjectRef<AutomationObject> m_object;
    QString m_owner;
    QString m_path;
    QString m_interface;
    QHash<const char*, QString> m_names;  // of the events sent so far
    const QString& Name(const char* name);
    uint32_t m_cookie = 0;
    std::function<void(AutomationObject&, uint32_t)> m_unadvise;
};

// A property of class C read through `get` and, when given, written
// through `set`.
template <class C, class T>
CDBusProperty Property(const char* name, HResult (C::*get)(T*))
{
    return {name, [get](CDBusNode& node, AutomationObject& object, QVariant& value) {
                T v{};
                const HResult hr = (static_cast<C&>(object).*get)(&v);
                value = QVariant::fromValue(node.Bus(v));
                return hr;
            },
            {}};
}

template <class C, class T, class S>
CDBusProperty Property(const char* name, HResult (C::*get)(T*), HResult (C::*set)(S))
{
    CDBusProperty property = Property(name, get);
    property.set = [set](CDBusNode& node, AutomationObject& object, const QVariant& value) {
        T v{};
        if (!node.Take(value, v))
            return E_INVALIDARG;
        return (static_cast<C&>(object).*set)(v);
    };
    return property;
}

namespace dbuscall {

template <class M>
struct Member;
template <class C, class R, class... P>
struct Member<R (C::*)(P...)> {
    using Returns = R;
    using Params = std::tuple<P...>;
};
template <class C, class R, class... P>
struct Member<R (C::*)(P...) const> : Member<R (C::*)(P...)> {};

template <class P>
inline constexpr bool kOut = std::is_pointer_v<P>;

// The values of a member's parameters while it is called, and how many of
// them are in parameters (which come first, the out pointers last).
template <class Params>
struct Kept;
template <class... P>
struct Kept<std::tuple<P...>> {
    using Values = std::tuple<std::remove_cvref_t<std::remove_pointer_t<P>>...>;
    static constexpr size_t ins = (size_t(0) + ... + (kOut<P> ? 0 : 1));
    static constexpr size_t count = sizeof...(P);
    static constexpr bool ordered = []() {
        bool out = false;
        bool ok = true;
        ((ok = ok && (out <= kOut<P>), out = out || kOut<P>), ...);
        (void)out; // a member without parameters never reads it
        return ok;
    }();
    static_assert(ordered, "in parameters precede out parameters");
};

} // namespace dbuscall

// A node of the objects of class C: the templates that serve its
// contract's methods. `Dates` takes the variant arguments of a method as
// times.
template <class C, class Base = CDBusNode>
class CDBusNodeOf : public Base {
public:
    using Base::Base;
    using Class = C;

protected:
    C* Obj() const { return static_cast<C*>(this->Object()); }

    // Replies the call's result first, then the out values.
    template <bool Dates = false, class M, class... A>
    int Result(M member, A&... args)
    {
        using K = dbuscall::Kept<typename dbuscall::Member<M>::Params>;
        static_assert(sizeof...(A) == K::count, "the reply carries every out value");
        if (!this->Admit())
            return {};
        typename K::Values kept;
        std::tuple<A&...> passed(args...);
        const HResult hr = Invoke<Dates, K>(member, kept, passed);
        if (!this->Check(hr))
            return {};
        Give<K::ins, K::ins>(kept, passed);
        return int(hr);
    }

    // Replies the out values, the first as the call's return value (nothing
    // for none); a member that gives a transaction replies when the gateway
    // has answered.
    template <bool Dates = false, class M, class... A>
    auto Call(M member, A&... args)
    {
        using K = dbuscall::Kept<typename dbuscall::Member<M>::Params>;
        typename K::Values kept;
        std::tuple<A&...> passed(args...);
        if constexpr (std::is_same_v<typename dbuscall::Member<M>::Returns, SfeFuture>) {
            // The reply's form is the contract's: (ResultMsg, RetCode),
            // (OrderNo, ResultMsg, RetCode) or (ResultMsg, RetCode, OrderNo1, OrderNo2).
            constexpr size_t outs = sizeof...(A) + 1 - K::count;
            static_assert(K::ins == K::count && outs >= 2 && outs <= 4, "a transaction replies two to four values");
            using Returned = std::conditional_t<outs == 3, qlonglong, QString>;
            if (!this->Admit())
                return Returned{};
            if (!TakeIns<Dates>(kept, passed, std::make_index_sequence<K::ins>())) {
                this->Check(E_INVALIDARG);
                return Returned{};
            }
            this->Answer(std::apply([&](auto&... in) { return (Obj()->*member)(in...); }, kept),
                         outs == 2 ? CDBusNode::ReplyForm::Plain
                         : outs == 3 ? CDBusNode::ReplyForm::Order
                                     : CDBusNode::ReplyForm::Move);
            return Returned{};
        } else if constexpr (K::ins == K::count) {
            static_assert(sizeof...(A) == K::ins, "a member without out values replies nothing");
            if (this->Admit())
                this->Check(Invoke<Dates, K>(member, kept, passed));
        } else {
            static_assert(sizeof...(A) == K::count - 1, "the first out value is returned");
            using Returned = decltype(this->Bus(std::get<K::ins>(kept)));
            if (!this->Admit())
                return Returned{};
            const HResult hr = Invoke<Dates, K>(member, kept, passed);
            if (!this->Check(hr))
                return Returned{};
            Give<K::ins + 1, K::ins>(kept, passed);
            return Returned(this->Bus(std::get<K::ins>(kept)));
        }
    }

    // Connects a sink of type Sink to the object's events.
    template <class Sink>
    void AdviseSink()
    {
        uint32_t cookie = 0;
        if (Succeeded(Obj()->Advise(std::make_shared<Sink>(this), &cookie)))
            this->SetCookie(cookie, [](AutomationObject& o, uint32_t c) { static_cast<C&>(o).Unadvise(c); });
    }

private:
    // The call's in values into the kept values of the member's in
    // parameters; false when a variant holds a bus type no member takes.
    template <bool Dates, class Kept, class Passed, size_t... I>
    bool TakeIns(Kept& kept, Passed& passed, std::index_sequence<I...>)
    {
        return (TakeIn<Dates>(std::get<I>(kept), std::get<I>(passed)) && ...);
    }
    template <bool Dates, class T, class A>
    bool TakeIn(T& out, const A& value)
    {
        if constexpr (std::is_same_v<T, Variant> && Dates) {
            return this->Take(value.variant(), out);
        } else if constexpr (std::is_same_v<T, Variant>) {
            return this->In(value.variant(), false, out);
        } else {
            this->Assign(out, value);
            return true;
        }
    }

    // E_INVALIDARG, without calling the member, for an in value it cannot take.
    template <bool Dates, class K, class M, class Passed>
    HResult Invoke(M member, typename K::Values& kept, Passed& passed)
    {
        if (!TakeIns<Dates>(kept, passed, std::make_index_sequence<K::ins>()))
            return E_INVALIDARG;
        return [&]<size_t... I>(std::index_sequence<I...>) {
            return (Obj()->*member)(Pass<I, K>(std::get<I>(kept))...);
        }(std::make_index_sequence<K::count>());
    }
    // An in value as it is, an out value by its address.
    template <size_t I, class K, class T>
    static auto Pass(T& kept)
    {
        if constexpr (I >= K::ins)
            return &kept;
        else
            return std::cref(kept);
    }

    // The kept out values from `From` on into the call's out arguments from
    // `To` on.
    template <size_t From, size_t To, class Kept, class Passed>
    void Give(Kept& kept, Passed& passed)
    {
        if constexpr (From < std::tuple_size_v<Kept>) {
            std::get<To>(passed) = this->Bus(std::get<From>(kept));
            Give<From + 1, To + 1>(kept, passed);
        }
    }
};

// The members of a node, one per method of its contract: the method's name,
// the object's member it calls, and the form of the reply. The call's result
// first (the contract's out "hr"), then the out values:
#define VL_DBUS_RESULT(Name, Member) \
    template <class... A>            \
    int Name(A&... a) { return this->Result(&Class::Member, a...); }
// The out values, the first returned; a transaction's when it is done:
#define VL_DBUS_CALL(Name, Member) \
    template <class... A>          \
    auto Name(A&... a) { return this->Call(&Class::Member, a...); }
// ... with the variant arguments taken as times:
#define VL_DBUS_RESULT_DATES(Name, Member) \
    template <class... A>                  \
    int Name(A&... a) { return this->template Result<true>(&Class::Member, a...); }
#define VL_DBUS_CALL_DATES(Name, Member) \
    template <class... A>                \
    auto Name(A&... a) { return this->template Call<true>(&Class::Member, a...); }

// Makes the node of an object and its class's adaptor.
template <class Node, class Adaptor>
std::unique_ptr<CDBusNode> NewDBusNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner,
                                        const QString& path)
{
    auto node = std::make_unique<Node>(server, std::move(object), owner, path);
    new Adaptor(node.get());
    return node;
}

// Turns an object's events into signals to the node's owner, each argument
// converted by its type.
template <class Events>
class CDBusSink : public Events {
public:
    explicit CDBusSink(CDBusNode* node) : m_node(node) {}

protected:
    bool Admitted() { return m_node && m_node->Admitted(); }

    template <class... T>
    void Send(const char* name, const T&... args)
    {
        SendAs(false, name, args...);
    }
    // A row's event: every sink was asked about the row first (TakesRows).
    // Its numbers and its values go to the sender as they are.
    template <class... T>
    void SendRow(const char* name, const T&... args)
    {
        SendAs(true, name, args...);
    }
    void SendRow(const char* name, int32_t a, int32_t b, const Variant& fields)
    {
        SendRowTaking(name, {a, b}, 2, Variant(fields));
    }
    void SendRow(const char* name, int32_t a, int32_t b, int32_t c, int32_t d, const Variant& fields)
    {
        SendRowTaking(name, {a, b, c, d}, 4, Variant(fields));
    }

    // SendRow with `last` as the event's last value, kept rather than copied.
    void SendTaking(const char* name, Variant&& last, int32_t a, int32_t b, int32_t c, int32_t d)
    {
        SendRowTaking(name, {a, b, c, d}, 4, std::move(last));
    }

private:
    // The first `count` numbers, then the row's values; values holding an
    // object are made into bus values here, where the object lives.
    void SendRowTaking(const char* name, const CDBusEventSender::RowNumbers& numbers, int count, Variant&& fields)
    {
        if (!m_node)
            return;
        if (IsPlainDBusValue(fields)) {
            m_node->EmitRow(name, numbers, count, std::move(fields));
            return;
        }
        QVariantList values;
        values.reserve(qsizetype(count + 1));
        for (int i = 0; i < count; ++i)
            values.push_back(QVariant(int(numbers[size_t(i)])));
        values.push_back(m_node->EventValue(fields));
        m_node->Emit(name, std::move(values), {}, true);
    }

    template <class... T>
    void SendAs(bool asked, const char* name, const T&... args)
    {
        if (!m_node)
            return;
        QVariantList values;
        values.reserve(qsizetype(sizeof...(T)));
        DBusLater later;
        (values.push_back(Value(args, later, int(values.size()))), ...);
        m_node->Emit(name, std::move(values), std::move(later), asked);
    }

    static QVariant Value(int32_t value, DBusLater&, int) { return QVariant(int(value)); }
    static QVariant Value(double value, DBusLater&, int) { return QVariant(value); }
    static QVariant Value(const QString& value, DBusLater&, int) { return QVariant(value); }
    // A value without objects is made into a bus value by the sender.
    QVariant Value(const Variant& value, DBusLater& later, int at)
    {
        if (!IsPlainDBusValue(value))
            return m_node->EventValue(value);
        later.emplace_back(at, value);
        return QVariant();
    }

    QPointer<CDBusNode> m_node;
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
