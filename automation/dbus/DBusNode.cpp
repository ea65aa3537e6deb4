/*
 * Puts one automation object on the bus for the one client that owns it. Property calls come in
 * through the adaptor, pass the owner check in Mine and reach the object through GetProperty and
 * SetProperty, which a record node answers from the record's own property list. The Take functions
 * convert incoming arguments, and events go out to the owner through the server's event queue.
 * What ties these together is order: before a reply, error or not, the caller's queue is flushed,
 * so that events fired by the call reach the client first.
 */
#include "automation/dbus/DBusNode.h"

#include "automation/SfxObjects.h"
#include "automation/dbus/ContractText.h"
#include "automation/dbus/DBusServer.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QMetaClassInfo>

// The adaptors need no pointer kept: as children of the node they are found by Qt's D-Bus code and
// deleted with it. The interface name is read from m_object, since the parameter has been moved
// from by then; without an object it stays empty.
CDBusNode::CDBusNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner,
                     const QString& path)
    : m_server(server), m_object(std::move(object)), m_owner(owner), m_path(path),
      m_interface(m_object ? QStringLiteral("org.vormlink.Terminal.") + QLatin1String(m_object->ClassName()) : QString())
{
    new CDBusPropertiesAdaptor(this);
    new CDBusIntrospectAdaptor(this);
}

// Ends the subscription held under the stored cookie, so the object does not call a node that is
// gone; nothing happens if SetCookie gave no function.
CDBusNode::~CDBusNode()
{
    if (m_unadvise && m_object)
        m_unadvise(*m_object, m_cookie);
}

QString CDBusNode::Interface() const
{
    return m_interface;
}

void CDBusNode::SetCookie(uint32_t cookie, std::function<void(AutomationObject&, uint32_t)> unadvise)
{
    m_cookie = cookie;
    m_unadvise = std::move(unadvise);
}

void CDBusNode::FlushToCaller()
{
    if (calledFromDBus())
        m_server.FlushTo(message().service());
}

// False means that the error reply is already sent and the member must return without touching the
// object. Calls made inside the program pass.
bool CDBusNode::Admit()
{
    if (!calledFromDBus() || message().service() == m_owner)
        return true;
    FlushToCaller();
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("%1 belongs to another client").arg(m_path));
    return false;
}

// False tells the member to return at once, its error being answered here. The code goes out as
// text of eight hex digits; the unsigned cast keeps the bit pattern, so E_INVALIDARG reads
// 0x80070057.
bool CDBusNode::Check(HResult hr)
{
    // The member has run: what it fired goes before the reply.
    FlushToCaller();
    if (Succeeded(hr))
        return true;
    if (calledFromDBus())
        sendErrorReply(DBusErrorName(hr), QStringLiteral("0x%1").arg(uint32_t(hr), 8, 16, QLatin1Char('0')));
    return false;
}

void CDBusNode::Emit(const char* name, QVariantList args, DBusLater later, bool asked)
{
    // A client the bus refuses gets nothing for a while (DBusEventGate.h).
    if (!m_server.AdmitEvent(m_owner, !asked))
        return;
    m_server.PostEvent(m_owner, m_path, m_interface, Name(name), std::move(args), std::move(later));
}

void CDBusNode::EmitRow(const char* name, const CDBusEventSender::RowNumbers& numbers, int count, Variant fields)
{
    // The sink was just asked, and the gate is asked again where the row
    // goes out (PostRowEvent): no third time here.
    m_server.PostRowEvent(m_owner, m_path, m_interface, Name(name), numbers, count, std::move(fields));
}

// The text is made once per name and node, then shared, so the rows of a burst allocate no new
// string. Use the reference before the next call, as an insertion may move the entries.
const QString& CDBusNode::Name(const char* name)
{
    auto known = m_names.constFind(name);
    if (known == m_names.constEnd())
        known = m_names.insert(name, QString::fromLatin1(name));
    return *known;
}

bool CDBusNode::Admitted()
{
    return m_server.AdmitEvent(m_owner);
}

// The reply may go out after the member has returned, so the callback takes copies of the message
// and the connection, and the server's address, but not the node: its call context is valid only
// during the call, and the node may be gone when the future completes.
void CDBusNode::Answer(SfeFuture future, ReplyForm form)
{
    if (!calledFromDBus())
        return;
    setDelayedReply(true);
    QDBusMessage call = message();
    QDBusConnection bus = connection();
    CDBusServer* server = &m_server;
    future.then(&m_server, [call, bus, form, server](const SfeReply& reply) {
        // What the transaction fired goes before its reply.
        server->FlushTo(call.service());
        QDBusMessage answer;
        if (Failed(reply.hr)) {
            answer = call.createErrorReply(DBusErrorName(reply.hr),
                                           QStringLiteral("0x%1").arg(uint32_t(reply.hr), 8, 16, QLatin1Char('0')));
        } else {
            QVariantList values;
            // The form fixes which values go out and in what order: order 42 with text ok and code
            // 0 gives (42, ok, 0) as Order, but (ok, 0) as Plain.
            switch (form) {
            case ReplyForm::Plain:
                values = {reply.resultMsg, int(reply.retCode)};
                break;
            case ReplyForm::Order:
                values = {qlonglong(reply.orderNo), reply.resultMsg, int(reply.retCode)};
                break;
            case ReplyForm::Move:
                values = {reply.resultMsg, int(reply.retCode), qlonglong(reply.orderNo1), qlonglong(reply.orderNo2)};
                break;
            }
            answer = call.createReply(values);
        }
        bus.send(answer);
    });
}

QVariant CDBusNode::EventValue(const Variant& value)
{
    return QVariant::fromValue(QDBusVariant(m_server.ToDBus(value, m_owner, true)));
}

QDBusVariant CDBusNode::Out(const Variant& value)
{
    return QDBusVariant(m_server.ToDBus(value, m_owner, false));
}

bool CDBusNode::In(const QVariant& value, bool date, Variant& out)
{
    return m_server.FromDBus(value, m_owner, date, out);
}

namespace {

QVariant Unwrapped(const QVariant& value)
{
    QVariant v = value;
    while (v.userType() == qMetaTypeId<QDBusVariant>())
        v = qvariant_cast<QDBusVariant>(v).variant();
    return v;
}

bool IsInteger(const QVariant& v)
{
    switch (v.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

} // namespace

bool CDBusNode::Take(const QVariant& value, QString& out)
{
    const QVariant v = Unwrapped(value);
    if (v.userType() != QMetaType::QString)
        return false;
    out = v.toString();
    return true;
}

bool CDBusNode::Take(const QVariant& value, int32_t& out)
{
    const QVariant v = Unwrapped(value);
    if (!IsInteger(v))
        return false;
    // Compared in 64 bits before narrowing: an unsigned 3000000000 is refused, where a plain cast
    // would make it negative.
    const qlonglong n = v.toLongLong();
    if (n < INT32_MIN || n > INT32_MAX)
        return false;
    out = int32_t(n);
    return true;
}

// A 16-bit member is taken as a truth value, not a number: 5 gives -1 and 0 gives 0, so the amount
// itself is not kept.
bool CDBusNode::Take(const QVariant& value, int16_t& out)
{
    const QVariant v = Unwrapped(value);
    if (v.userType() == QMetaType::Bool) {
        out = AsBool(v.toBool());
        return true;
    }
    if (!IsInteger(v))
        return false;
    out = v.toLongLong() != 0 ? int16_t(-1) : int16_t(0);
    return true;
}

bool CDBusNode::Take(const QVariant& value, int64_t& out)
{
    const QVariant v = Unwrapped(value);
    if (!IsInteger(v))
        return false;
    out = v.toLongLong();
    return true;
}

bool CDBusNode::Take(const QVariant& value, double& out)
{
    const QVariant v = Unwrapped(value);
    if (v.userType() != QMetaType::Double && !IsInteger(v))
        return false;
    out = v.toDouble();
    return true;
}

bool CDBusNode::Take(const QVariant& value, Variant& out)
{
    if (!In(value, true, out))
        return false;
    // A time is a date, its text or nothing; a time member given an array,
    // an object or a truth value would otherwise take it as no time.
    switch (out.Type()) {
    case VarType::Dispatch:
    case VarType::Unknown:
    case VarType::Bool:
    case VarType::ArrayOfVariant:
        out.Clear();
        return false;
    default:
        return true;
    }
}

// ---- Property tables -------------------------------------------------------------

namespace {

const CDBusProperty* Find(std::span<const CDBusProperty> properties, const QString& name)
{
    for (const CDBusProperty& property : properties)
        if (name == QLatin1String(property.name))
            return &property;
    return nullptr;
}

} // namespace

QStringList CDBusNode::PropertyNames() const
{
    QStringList names;
    for (const CDBusProperty& property : Properties())
        names.push_back(QString::fromLatin1(property.name));
    return names;
}

HResult CDBusNode::GetProperty(const QString& name, QVariant& value)
{
    const CDBusProperty* property = Find(Properties(), name);
    return property ? property->get(*this, *m_object, value) : kNoMember;
}

HResult CDBusNode::SetProperty(const QString& name, const QVariant& value)
{
    const CDBusProperty* property = Find(Properties(), name);
    if (!property)
        return kNoMember;
    // An entry without a set function is read-only, which the caller can tell from an unknown name
    // by the code.
    return property->set ? property->set(*this, *m_object, value) : kReadOnly;
}

// ---- Record objects ------------------------------------------------------------

QStringList CDBusRecordNode::PropertyNames() const
{
    QStringList names;
    if (auto* record = dynamic_cast<CSfxRecord*>(Object())) {
        for (const SfxProperty& property : record->Properties())
            names.push_back(QString::fromLatin1(property.name));
    }
    return names;
}

HResult CDBusRecordNode::GetProperty(const QString& name, QVariant& value)
{
    auto* record = dynamic_cast<CSfxRecord*>(Object());
    const SfxProperty* property = record ? record->FindProperty(name) : nullptr;
    if (!property)
        return kNoMember;
    Variant v;
    const HResult hr = record->GetProperty(*property, &v);
    if (Failed(hr))
        return hr;
    // A date property reads as its day count; no date is day 0.
    if (property->family == SfxFamily::Date && v.IsEmpty())
        v = Variant::R8(0);
    value = m_server.ToDBus(v, Owner(), false);
    return hr;
}

HResult CDBusRecordNode::SetProperty(const QString& name, const QVariant& value)
{
    auto* record = dynamic_cast<CSfxRecord*>(Object());
    const SfxProperty* property = record ? record->FindProperty(name) : nullptr;
    if (!property)
        return kNoMember;
    if (property->readOnly)
        return kReadOnly;
    Variant v;
    if (!In(value, property->family == SfxFamily::Date, v))
        return E_INVALIDARG;
    // A date that names none (VariantToTime) comes back as E_INVALIDARG.
    const HResult hr = record->PutProperty(*property, v);
    // A wrong kind and an overflow both reach the client as a bad argument; other codes, success
    // among them, pass unchanged.
    return hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW ? E_INVALIDARG : hr;
}

// ---- org.freedesktop.DBus.Introspectable ------------------------------------------

CDBusIntrospectAdaptor::CDBusIntrospectAdaptor(CDBusNode* node) : QDBusAbstractAdaptor(node) {}

QString CDBusIntrospectAdaptor::Introspect()
{
    auto* node = static_cast<CDBusNode*>(parent());
    node->FlushToCaller();
    const QString prefix = QStringLiteral("org.vormlink.Terminal.");
    QString xml = ContractXml(node->Interface().mid(prefix.size()));
    const QString standard = QString::fromUtf8(
        metaObject()->classInfo(metaObject()->indexOfClassInfo("D-Bus Introspection")).value())
        + QString::fromUtf8(CDBusPropertiesAdaptor::staticMetaObject
                                .classInfo(CDBusPropertiesAdaptor::staticMetaObject.indexOfClassInfo("D-Bus Introspection"))
                                .value());
    // Searched from the end so that the insertion lands inside the outermost node, after the
    // contract's own interface; without a closing tag the text is returned as it is.
    const qsizetype end = xml.lastIndexOf(QLatin1String("</node>"));
    if (end >= 0)
        xml.insert(end, standard);
    return xml;
}

// ---- org.freedesktop.DBus.Properties ---------------------------------------------

CDBusPropertiesAdaptor::CDBusPropertiesAdaptor(CDBusNode* node) : QDBusAbstractAdaptor(node) {}

// False means that an error has been answered. The owner check comes first, so another client gets
// AccessDenied whatever interface it names; an empty name stands for the node's own interface.
bool CDBusPropertiesAdaptor::Mine(const QString& interfaceName)
{
    if (!Node()->Admit())
        return false;
    if (!interfaceName.isEmpty() && interfaceName != Node()->Interface()) {
        Node()->FlushToCaller();
        Node()->sendErrorReply(QDBusError::UnknownInterface, interfaceName);
        return false;
    }
    return true;
}

QDBusVariant CDBusPropertiesAdaptor::Get(const QString& interfaceName, const QString& propertyName)
{
    // After an error reply Qt ignores the returned value, so the empty one does not reach the
    // client.
    if (!Mine(interfaceName))
        return {};
    QVariant value;
    const HResult hr = Node()->GetProperty(propertyName, value);
    if (!Node()->Check(hr))
        return {};
    return QDBusVariant(value);
}

void CDBusPropertiesAdaptor::Set(const QString& interfaceName, const QString& propertyName, const QDBusVariant& value)
{
    if (!Mine(interfaceName))
        return;
    Node()->Check(Node()->SetProperty(propertyName, value.variant()));
}

QVariantMap CDBusPropertiesAdaptor::GetAll(const QString& interfaceName)
{
    QVariantMap values;
    if (!Mine(interfaceName))
        return values;
    for (const QString& name : Node()->PropertyNames()) {
        QVariant value;
        // A property that fails to read is left out rather than failing the whole call.
        if (Succeeded(Node()->GetProperty(name, value)))
            values.insert(name, value);
    }
    // Check is not called here, so the flush it would do is done directly, for events the getters
    // may have fired.
    Node()->FlushToCaller();
    return values;
}
