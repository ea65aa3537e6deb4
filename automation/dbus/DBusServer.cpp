#include "automation/dbus/DBusServer.h"

#include "automation/AutomationClasses.h"
#include "automation/SfxObjects.h"
#include "automation/Slot.h"
#include "automation/SlotFace.h"
#include "automation/dbus/DBusEventGate.h"
#include "automation/dbus/DBusEventSender.h"
#include "automation/dbus/DBusNodes.h"
#include "automation/dbus/factoryadaptor.h"
#include "core/LogTrace.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

namespace {

QVariantList EmptyArray()
{
    return QVariantList();
}

} // namespace

QString DBusErrorName(HResult hr)
{
    switch (hr) {
    case E_INVALIDARG:
        return QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    case E_NOTIMPL:
        return QStringLiteral("org.freedesktop.DBus.Error.NotSupported");
    case E_OUTOFMEMORY:
        return QStringLiteral("org.freedesktop.DBus.Error.NoMemory");
    case CDBusNode::kNoMember:
        return QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty");
    case CDBusNode::kReadOnly:
        return QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly");
    default:
        return QStringLiteral("org.freedesktop.DBus.Error.Failed");
    }
}

CDBusServer::CDBusServer(QDBusConnection connection, QObject* parent)
    : QObject(parent), m_connection(std::move(connection))
{
    new CDBusFactoryAdaptor(this);
    m_watcher = new QDBusServiceWatcher(this);
    m_watcher->setConnection(m_connection);
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& owner) {
        // Queued: the owner may be gone in the middle of one of our own calls.
        QMetaObject::invokeMethod(this, [this, owner] { OwnerGone(owner); }, Qt::QueuedConnection);
    });
}

CDBusServer::~CDBusServer()
{
    // Every event fired so far goes out before the objects and the name go.
    m_sender.reset();
    m_nodes.clear();
    m_gate.reset();
    if (m_started) {
        m_connection.unregisterObject(QString::fromLatin1(kRootPath));
        if (m_nameTaken)
            m_connection.unregisterService(QString::fromLatin1(kServiceName));
    }
}

bool CDBusServer::Start(QString* error)
{
    if (!m_connection.isConnected()) {
        if (error)
            *error = m_connection.lastError().message().isEmpty() ? QStringLiteral("no session bus")
                                                                  : m_connection.lastError().message();
        return false;
    }
    if (!m_connection.registerObject(QString::fromLatin1(kRootPath), this, QDBusConnection::ExportAdaptors)) {
        if (error)
            *error = QStringLiteral("the object path %1 is in use").arg(QString::fromLatin1(kRootPath));
        return false;
    }
    // Not queued behind another owner: an automation start must know at once.
    QDBusConnectionInterface* bus = m_connection.interface();
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus ? bus->registerService(QString::fromLatin1(kServiceName), QDBusConnectionInterface::DontQueueService,
                                   QDBusConnectionInterface::DontAllowReplacement)
            : QDBusReply<QDBusConnectionInterface::RegisterServiceReply>();
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        if (error)
            *error = reply.isValid() ? QStringLiteral("the name %1 is taken").arg(QString::fromLatin1(kServiceName))
                                     : reply.error().message();
        m_connection.unregisterObject(QString::fromLatin1(kRootPath));
        return false;
    }
    m_nameTaken = true;
    m_started = true;
    m_gate = std::make_unique<CDBusEventGate>(m_connection);
    if (!m_gate->Watching())
        LogTrace(QStringLiteral("Automation: the bus's refusals cannot be watched; a client that does not read "
                                "is sent every event"));
    CDBusEventGate* gate = m_gate.get();
    m_sender = std::make_unique<CDBusEventSender>(m_connection, [gate](const QString& client) { return gate->Admit(client); });
    m_gateLog = new QTimer(this);
    m_gateLog->setInterval(1000);
    connect(m_gateLog, &QTimer::timeout, this, [this] {
        for (const QString& line : m_gate->TakeSummary())
            LogTrace(line);
    });
    m_gateLog->start();
    if (qEnvironmentVariableIsSet("VL_WINDOW_GAPS"))
        WatchWindowGaps();
    return true;
}

// For the benchmarks: a tick every few milliseconds on this thread, and a
// line on the error output for each tick that came late, saying by how much.
// A late tick is a time the thread did not get back to its event loop: the
// windows did not repaint either.
void CDBusServer::WatchWindowGaps()
{
    constexpr int kTickMs = 4;
    auto* tick = new QTimer(this);
    tick->setTimerType(Qt::PreciseTimer);
    tick->setInterval(kTickMs);
    auto last = std::make_shared<QElapsedTimer>();
    last->start();
    connect(tick, &QTimer::timeout, this, [last] {
        const double late = double(last->nsecsElapsed()) / 1e6 - kTickMs;
        last->restart();
        if (late >= 2 * kTickMs)
            std::fprintf(stderr, "window gap %.1f ms\n", late);
    });
    tick->start();
}

bool CDBusServer::AdmitEvent(const QString& owner, bool count)
{
    return !m_gate || m_gate->Admit(owner, count);
}

void CDBusServer::PostEvent(const QString& owner, const QString& path, const QString& interface, const QString& name,
                            QVariantList args, DBusLater later)
{
    if (m_sender) {
        m_sender->Post(owner, path, interface, name, std::move(args), std::move(later));
        return;
    }
    PutLater(args, later);
    QDBusMessage signal = QDBusMessage::createTargetedSignal(owner, path, interface, name);
    signal.setArguments(args);
    m_connection.send(signal);
}

void CDBusServer::PostRowEvent(const QString& owner, const QString& path, const QString& interface,
                               const QString& name, const CDBusEventSender::RowNumbers& numbers, int count,
                               Variant fields)
{
    // The sender asks the gate for each row it sends (and counts the one it
    // drops); sent at once, the row is asked about here.
    if (m_sender) {
        m_sender->PostRow(owner, path, interface, name, numbers, count, std::move(fields));
        return;
    }
    if (!AdmitEvent(owner, false))
        return;
    QDBusMessage signal = QDBusMessage::createTargetedSignal(owner, path, interface, name);
    signal.setArguments(CDBusEventSender::RowArguments(numbers, count, fields));
    m_connection.send(signal);
}

void CDBusServer::FlushTo(const QString& client)
{
    if (m_sender)
        m_sender->FlushTo(client);
}

QString CDBusServer::NewPath(AutomationObject& object)
{
    const QString cls = QString::fromLatin1(object.ClassName());
    QString id;
    if (auto* face = dynamic_cast<CSlotFace*>(&object))
        id = QString::number(face->OpenID());
    else if (auto* slot = dynamic_cast<CSlot*>(&object))
        id = QString::number(slot->OpenID());
    QString path = QString::fromLatin1(kRootPath) + QLatin1Char('/') + cls + QLatin1Char('/');
    // A slot object handed to a second client gets a path of its own.
    if (id.isEmpty() || m_nodes.count(path + id))
        id = (id.isEmpty() ? QString() : id + QLatin1Char('_')) + QString::number(++m_serials[cls]);
    return path + id;
}

QString CDBusServer::Export(const ObjectRef<AutomationObject>& object, const QString& owner)
{
    if (!object)
        return QString();
    for (const auto& [path, node] : m_nodes) {
        if (node->Object() == object.get() && node->Owner() == owner)
            return path;
    }
    const QString path = NewPath(*object);
    std::unique_ptr<CDBusNode> node = MakeDBusNode(QString::fromLatin1(object->ClassName()), *this, object, owner, path);
    if (!node || !m_connection.registerObject(path, node.get(), QDBusConnection::ExportAdaptors))
        return QString();
    node->Advise();
    m_watcher->addWatchedService(owner);
    m_nodes.emplace(path, std::move(node));
    return path;
}

AutomationObject* CDBusServer::Find(const QString& path, const QString& owner) const
{
    const auto it = m_nodes.find(path);
    if (it == m_nodes.end() || it->second->Owner() != owner)
        return nullptr;
    return it->second->Object();
}

bool CDBusServer::Release(const QString& path, const QString& owner)
{
    const auto it = m_nodes.find(path);
    if (it == m_nodes.end() || it->second->Owner() != owner)
        return false;
    std::unique_ptr<CDBusNode> node = std::move(it->second);
    m_nodes.erase(it);
    // Its end takes it off the bus: Qt D-Bus unregisters an exported object
    // as it is destroyed, on the connection's thread, before this returns
    // (a call for it that came meanwhile is answered "unknown object"). An
    // unregisterObject of our own took the connection's lock a second time,
    // here, and returned through Qt's tail-called unlock of it straight into
    // this frame: ThreadSanitizer, which cannot see the lock taken inside Qt
    // Core, took it for our unlock of a mutex nobody locked.
    node.reset();  // drops the event connection and the owner's reference
    return true;
}

void CDBusServer::ReleaseAll(const QString& owner)
{
    std::vector<QString> paths;
    for (const auto& [path, node] : m_nodes) {
        if (node->Owner() == owner)
            paths.push_back(path);
    }
    // The newest first: collections and records before the objects that made them.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it)
        Release(*it, owner);
    m_watcher->removeWatchedService(owner);
}

void CDBusServer::OwnerGone(const QString& owner)
{
    ReleaseAll(owner);
    if (m_gate)
        m_gate->Forget(owner);
    if (m_sender)
        m_sender->Forget(owner);
}

QDBusObjectPath CDBusServer::CreateObject(const QString& progId)
{
    const QString owner = calledFromDBus() ? message().service() : QString();
    ObjectRef<AutomationObject> object;
    const HResult hr = AutomationFactory().CreateInstance(progId, &object);
    if (Failed(hr) || !object) {
        FlushTo(owner);
        const QString name = hr == REGDB_E_CLASSNOTREG ? QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs")
                                                       : DBusErrorName(Failed(hr) ? hr : E_FAIL);
        if (calledFromDBus())
            sendErrorReply(name, QStringLiteral("%1: cannot be created (0x%2)")
                                     .arg(progId)
                                     .arg(uint32_t(hr), 8, 16, QLatin1Char('0')));
        return QDBusObjectPath();
    }
    const QString path = Export(object, owner);
    // What the making and the advising fired goes before the reply.
    FlushTo(owner);
    if (path.isEmpty()) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::Failed, QStringLiteral("%1: cannot be exported").arg(progId));
        return QDBusObjectPath();
    }
    return QDBusObjectPath(path);
}

void CDBusServer::Release(const QDBusObjectPath& object)
{
    const QString owner = calledFromDBus() ? message().service() : QString();
    const bool released = Release(object.path(), owner);
    FlushTo(owner);
    if (released)
        return;
    if (calledFromDBus()) {
        if (m_nodes.count(object.path()))
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("%1 is not yours").arg(object.path()));
        else
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("%1 is no object").arg(object.path()));
    }
}

QVariantMap CDBusServer::RecordValues(AutomationObject& object)
{
    QVariantMap values;
    values.insert(QStringLiteral("Class"), QString::fromLatin1(object.ClassName()));
    auto* record = dynamic_cast<CSfxRecord*>(&object);
    if (!record)
        return values;
    for (const SfxProperty& property : record->Properties()) {
        Variant value;
        if (Succeeded(record->GetProperty(property, &value)))
            values.insert(QString::fromLatin1(property.name), ToDBus(value, QString(), true));
    }
    return values;
}

QVariant CDBusServer::ToDBus(const Variant& value, const QString& owner, bool byValue)
{
    switch (value.Type()) {
    case VarType::ArrayOfVariant: {
        if (IsPlainDBusValue(value))
            return PlainDBusValue(value);
        QVariantList items;
        const Variant::Array& array = *value.Items();
        items.reserve(qsizetype(array.size()));
        for (const Variant& item : array)
            items.push_back(QVariant::fromValue(QDBusVariant(ToDBus(item, owner, byValue))));
        return items;
    }
    case VarType::Dispatch: {
        const ObjectRef<AutomationObject>& object = *value.If<ObjectRef<AutomationObject>>();
        if (!object)
            return EmptyArray();
        if (byValue && dynamic_cast<CSfxRecord*>(object.get()))
            return RecordValues(*object);
        const QString path = Export(object, owner);
        return path.isEmpty() ? QVariant(EmptyArray()) : QVariant::fromValue(QDBusObjectPath(path));
    }
    default:
        return PlainDBusValue(value);
    }
}

bool CDBusServer::FromDBus(const QVariant& in, const QString& owner, bool date, Variant& out) const
{
    return Converted(in, owner, date, 0, out);
}

// Every value is read by the signature it came with: an array is opened
// only when its elements are variants, so that reading an element never
// takes one type for another (libdbus aborts the process on that). The
// members take numbers, texts, booleans, objects, nothing and arrays of
// variants; any other bus type is refused.
bool CDBusServer::Converted(const QVariant& in, const QString& owner, bool date, int depth, Variant& out) const
{
    // The bus nests at most 64 containers; anything deeper is not a message.
    constexpr int kDeepest = 64;
    if (depth > kDeepest)
        return false;
    QVariant value = in;
    while (value.userType() == qMetaTypeId<QDBusVariant>()) {
        if (++depth > kDeepest)
            return false;
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument argument = qvariant_cast<QDBusArgument>(value);
        if (argument.currentType() != QDBusArgument::ArrayType || argument.currentSignature() != QLatin1String("av"))
            return false;
        // The array is closed on every way out: an array left open keeps
        // the reader of the whole message, and with it the message, for
        // ever (Qt frees only the innermost reader), and the bus stops
        // reading from a connection whose unfreed messages reach its limit.
        struct OpenArray {
            const QDBusArgument& argument;
            explicit OpenArray(const QDBusArgument& a) : argument(a) { argument.beginArray(); }
            ~OpenArray() { argument.endArray(); }
        };
        Variant::Array items;
        {
            const OpenArray open(argument);
            while (!argument.atEnd()) {
                QDBusVariant item;
                argument >> item;
                Variant converted;
                if (!Converted(item.variant(), owner, date, depth + 1, converted))
                    return false;
                items.push_back(std::move(converted));
            }
        }
        out = items.empty() ? Variant() : Variant::FromArray(std::move(items));
        return true;
    }
    switch (value.userType()) {
    case QMetaType::UnknownType:
        out = Variant();
        return true;
    case QMetaType::Int:
        out = Variant::I4(value.toInt());
        return true;
    case QMetaType::UInt: {
        const uint n = value.toUInt();
        out = n <= uint(INT32_MAX) ? Variant::I4(int32_t(n)) : Variant::I8(int64_t(n));
        return true;
    }
    case QMetaType::Short:
        out = Variant::I2(int16_t(value.toInt()));
        return true;
    case QMetaType::UShort: {
        const int n = value.toInt();
        out = n <= INT16_MAX ? Variant::I2(int16_t(n)) : Variant::I4(n);
        return true;
    }
    case QMetaType::LongLong:
        out = Variant::I8(value.toLongLong());
        return true;
    case QMetaType::ULongLong: {
        const qulonglong n = value.toULongLong();
        if (n > qulonglong(INT64_MAX))
            return false;
        out = Variant::I8(int64_t(n));
        return true;
    }
    case QMetaType::Double:
        out = date ? Variant::Date(value.toDouble()) : Variant::R8(value.toDouble());
        return true;
    case QMetaType::Bool:
        out = Variant::Bool(value.toBool());
        return true;
    case QMetaType::UChar:
        out = Variant::UI1(uint8_t(value.toUInt()));
        return true;
    case QMetaType::QString:
        out = Variant::Text(value.toString());
        return true;
    case QMetaType::QVariantList: {
        // A call made in this process, not through the bus.
        Variant::Array items;
        for (const QVariant& item : value.toList()) {
            Variant converted;
            if (!Converted(item, owner, date, depth + 1, converted))
                return false;
            items.push_back(std::move(converted));
        }
        out = items.empty() ? Variant() : Variant::FromArray(std::move(items));
        return true;
    }
    default:
        break;
    }
    if (value.userType() == qMetaTypeId<QDBusObjectPath>()) {
        AutomationObject* object = Find(qvariant_cast<QDBusObjectPath>(value).path(), owner);
        out = object ? Variant::Object(ObjectRef<AutomationObject>(object)) : Variant::NullUnknownValue();
        return true;
    }
    return false;
}
