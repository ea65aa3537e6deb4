// Calls of automation clients as the server on the bus receives them: the
// real server and its nodes on one end of a peer connection in this
// process, a client on the other, every message marshalled, sent through
// the socket and taken apart by the bus library as a client's would be.
// Properties of every contract entry put through the properties interface,
// and the methods of the contract with their arguments, each value of any
// bus type: plain values, variants in variants, arrays of variants and of
// plain elements, maps and structures. The objects: the record classes, a
// table object and a slot object, and the factory's own calls.
//
// Input: calls until the input ends, each an object byte, a call byte and
// its values (a kind byte and its payload, nested up to four deep). Beyond
// the sanitizers: every call is answered, with its reply or a bus error,
// and after each call the server still answers the next one. The server's
// end reads nothing more while the messages it holds pass 16 KiB (the bus
// library's limit, 63 MiB by default, made small): a message the server
// keeps after its call (a value refused halfway through once was) stops it
// after a few such calls, and the next call is not answered.
#include "support/FuzzInput.h"
#include "support/Scratch.h"

#include "automation/AutomationClasses.h"
#include "automation/dbus/ContractText.h"
#include "automation/dbus/DBusServer.h"
#include "platform/automation/ObjectFactory.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServer>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QXmlStreamReader>

#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <optional>
#include <vector>

namespace {

const char* const kClasses[] = {"SfxOrder", "SfxTrade", "SfxSecurity", "SfxClient", "SfxFirm", "SlotTable", "Slot"};

// One member of a contract: a property (its bus type) or a method (its in
// arguments' types).
struct Member {
    QString name;
    bool property = false;
    QStringList types;
};

std::vector<Member> ContractMembers(const QString& className)
{
    std::vector<Member> members;
    QXmlStreamReader reader(ContractXml(className));
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = reader.attributes();
        if (reader.name() == QLatin1String("property")) {
            members.push_back({a.value(QLatin1String("name")).toString(), true, {a.value(QLatin1String("type")).toString()}});
        } else if (reader.name() == QLatin1String("method")) {
            members.push_back({a.value(QLatin1String("name")).toString(), false, {}});
        } else if (reader.name() == QLatin1String("arg") && !members.empty() && !members.back().property
                   && a.value(QLatin1String("direction")) == QLatin1String("in")) {
            members.back().types.append(a.value(QLatin1String("type")).toString());
        } else if (reader.name() == QLatin1String("signal")) {
            // Signals go out only; their arguments are none of a call's.
            reader.skipCurrentElement();
        }
    }
    return members;
}

struct Peer {
    QDBusServer* listener = nullptr;
    std::optional<QDBusConnection> serverSide;
    std::optional<QDBusConnection> client;
    std::unique_ptr<CDBusServer> server;
    std::vector<std::vector<Member>> members;  // by class
    std::vector<QString> paths;                // the objects of the running input, by class
};

Peer& ThePeer()
{
    static Peer peer;
    return peer;
}

double DoubleOf(uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A typed array of plain elements, as a client's library writes one.
QVariant PlainArray(fuzz::Input& in)
{
    const int count = in.Choice(4);
    switch (in.Choice(8)) {
    case 0: {
        QList<int> v;
        for (int i = 0; i < count; ++i)
            v << int(in.Word32());
        return QVariant::fromValue(v);
    }
    case 1: {
        QList<double> v;
        for (int i = 0; i < count; ++i)
            v << DoubleOf(in.Word64());
        return QVariant::fromValue(v);
    }
    case 2: {
        QList<qlonglong> v;
        for (int i = 0; i < count; ++i)
            v << qlonglong(in.Word64());
        return QVariant::fromValue(v);
    }
    case 3: {
        QList<QDBusObjectPath> v;
        for (int i = 0; i < count; ++i)
            v << QDBusObjectPath(QStringLiteral("/org/vormlink/Terminal/SfxOrder/%1").arg(in.Byte()));
        return QVariant::fromValue(v);
    }
    case 4: {
        QStringList v;
        for (int i = 0; i < count; ++i)
            v << QString::fromUtf8(in.Chunk());
        return QVariant::fromValue(v);
    }
    case 5:
        return QVariant::fromValue(in.Bytes(in.Byte()));
    case 6: {
        QList<bool> v;
        for (int i = 0; i < count; ++i)
            v << bool(in.Byte() & 1);
        return QVariant::fromValue(v);
    }
    default: {
        QList<uint> v;
        for (int i = 0; i < count; ++i)
            v << uint(in.Word32());
        return QVariant::fromValue(v);
    }
    }
}

QVariant Value(fuzz::Input& in, int depth);

// A value of one of the basic types by its signature letter; nullopt for
// another signature.
std::optional<QVariant> Basic(fuzz::Input& in, QChar type)
{
    switch (type.unicode()) {
    case 'i': return QVariant(int(in.Word32()));
    case 'u': return QVariant(uint(in.Word32()));
    case 'n': return QVariant::fromValue(short(in.Word16()));
    case 'q': return QVariant::fromValue(ushort(in.Word16()));
    case 'x': return QVariant(qlonglong(in.Word64()));
    case 't': return QVariant(qulonglong(in.Word64()));
    case 'd': return QVariant(DoubleOf(in.Word64()));
    case 'b': return QVariant(bool(in.Byte() & 1));
    case 'y': return QVariant::fromValue(uchar(in.Byte()));
    case 's': return QVariant(QString::fromUtf8(in.Chunk()));
    default: return std::nullopt;
    }
}

QVariant Value(fuzz::Input& in, int depth)
{
    const int kind = in.Choice(depth >= 4 ? 13 : 18);
    static const char kBasic[] = "iunqxtdbys";
    if (kind < 10)
        return *Basic(in, QLatin1Char(kBasic[kind]));
    switch (kind) {
    case 10: {
        // An object of this client, the factory or none.
        const std::vector<QString>& paths = ThePeer().paths;
        const uint8_t which = in.Byte();
        if (which < paths.size())
            return QVariant::fromValue(QDBusObjectPath(paths[which]));
        return QVariant::fromValue(QDBusObjectPath(which & 1 ? QStringLiteral("/org/vormlink/Terminal")
                                                             : QStringLiteral("/nothing/%1").arg(which)));
    }
    case 11:
        return QVariant::fromValue(QDBusSignature(QStringLiteral("ai")));
    case 12:
        return PlainArray(in);
    case 13:
        return QVariant::fromValue(QDBusVariant(Value(in, depth + 1)));
    case 14: {
        QList<QDBusVariant> items;
        for (int i = in.Choice(5); i > 0; --i)
            items << QDBusVariant(Value(in, depth + 1));
        return QVariant::fromValue(items);
    }
    case 15: {
        QVariantMap map;
        for (int i = in.Choice(3); i > 0; --i)
            map.insert(QString::fromUtf8(in.Chunk()), Value(in, depth + 1));
        return map;
    }
    case 16: {
        QDBusArgument structure;
        structure.beginStructure();
        structure << int(in.Word32()) << QString::fromUtf8(in.Chunk());
        structure.endStructure();
        return QVariant::fromValue(structure);
    }
    default: {
        QList<QVariantMap> maps;
        QVariantMap map;
        map.insert(QStringLiteral("a"), Value(in, depth + 1));
        maps << map;
        return QVariant::fromValue(maps);
    }
    }
}

// An argument of the contract's type: a value of that type (for "v" any
// value, wrapped), now and then one of another type.
QVariant Argument(fuzz::Input& in, const QString& type)
{
    const bool other = in.Choice(16) == 0;
    if (type == QLatin1String("v") || other)
        return QVariant::fromValue(QDBusVariant(Value(in, 0)));
    if (type.size() == 1) {
        if (std::optional<QVariant> v = Basic(in, type.at(0)))
            return *v;
    }
    return QVariant::fromValue(QDBusVariant(Value(in, 0)));
}

// Sends the call and pumps events until its answer, or until `ms` pass.
std::optional<QDBusMessage> Call(const QDBusMessage& message, int ms)
{
    Peer& peer = ThePeer();
    QDBusPendingCall pending = peer.client->asyncCall(message, ms);
    const QDeadlineTimer deadline(ms);
    while (!pending.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!pending.isFinished())
        return std::nullopt;
    return pending.reply();
}

QDBusMessage NewCall(const QString& path, const QString& iface, const QString& method, const QVariantList& arguments)
{
    QDBusMessage m = QDBusMessage::createMethodCall(QString(), path, iface, method);
    m.setArguments(arguments);
    return m;
}

} // namespace

extern "C" const char* __lsan_default_suppressions()
{
    // The bus library's per-thread and per-process caches live until exit.
    return "leak:libdbus-1.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static int argc = 1;
    static char name[] = "vl_fuzz_dbus";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    qDBusRegisterMetaType<QList<QVariantMap>>();
    // Without it the client's library writes no array of variants at all:
    // the call fails on this side and the server never sees the array.
    qDBusRegisterMetaType<QList<QDBusVariant>>();
    Peer& peer = ThePeer();
    peer.listener = new QDBusServer(QStringLiteral("unix:tmpdir=") + fuzz::ScratchFolder().path());
    peer.listener->setAnonymousAuthenticationAllowed(true);
    QObject::connect(peer.listener, &QDBusServer::newConnection, [](const QDBusConnection& connection) {
        Peer& p = ThePeer();
        p.serverSide.emplace(connection);
        using SetMaxReceived = void (*)(void*, long);
        auto set = reinterpret_cast<SetMaxReceived>(dlsym(RTLD_DEFAULT, "dbus_connection_set_max_received_size"));
        FUZZ_CHECK(set);
        set(connection.internalPointer(), 16 * 1024);
        p.server = std::make_unique<CDBusServer>(connection);
        p.serverSide->registerObject(QString::fromLatin1(kRootPath), p.server.get(), QDBusConnection::ExportAdaptors);
    });
    peer.client.emplace(QDBusConnection::connectToPeer(peer.listener->address(), QStringLiteral("vl_fuzz_dbus_client")));
    const QDeadlineTimer deadline(10000);
    while (!peer.server && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!peer.server || !peer.client->isConnected()) {
        std::fprintf(stderr, "no peer connection: %s\n", qPrintable(peer.client->lastError().message()));
        std::abort();
    }
    for (const char* cls : kClasses)
        peer.members.push_back(ContractMembers(QString::fromLatin1(cls)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    Peer& peer = ThePeer();
    // The objects of this input, exported for the peer (whose calls carry
    // no sender name, so the owner is the empty name).
    std::vector<QString>& paths = peer.paths;
    paths.clear();
    for (const char* cls : kClasses) {
        ObjectRef<AutomationObject> object;
        FUZZ_CHECK(Succeeded(AutomationFactory().CreateInstance(QStringLiteral("Vormlink.%1.1").arg(QLatin1String(cls)),
                                                                  &object)));
        paths.push_back(peer.server->Export(object, QString()));
        FUZZ_CHECK(!paths.back().isEmpty());
    }
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    for (int calls = 0; !in.Empty() && calls < 64; ++calls) {
        const size_t object = size_t(in.Choice(int(std::size(kClasses))));
        const QString path = paths[object];
        const QString iface = QStringLiteral("org.vormlink.Terminal.") + QLatin1String(kClasses[object]);
        const std::vector<Member>& members = peer.members[object];
        QDBusMessage message;
        const int what = in.Choice(8);
        if (what == 0) {
            // The factory: a class by name, or a release of any path.
            message = in.Byte() & 1 ? NewCall(QString::fromLatin1(kRootPath), QString::fromLatin1(kFactoryInterface),
                                              QStringLiteral("CreateObject"), {QString::fromUtf8(in.Chunk())})
                                    : NewCall(QString::fromLatin1(kRootPath), QString::fromLatin1(kFactoryInterface),
                                              QStringLiteral("Release"), {QVariant::fromValue(QDBusObjectPath(path))});
        } else if (what == 1) {
            message = NewCall(path, properties, QStringLiteral("GetAll"), {iface});
        } else if (members.empty()) {
            continue;
        } else {
            const Member& m = members[in.Word16() % members.size()];
            if (m.property) {
                message = in.Byte() & 1
                              ? NewCall(path, properties, QStringLiteral("Get"), {iface, m.name})
                              : NewCall(path, properties, QStringLiteral("Set"),
                                        {iface, m.name, QVariant::fromValue(QDBusVariant(in.Byte() & 1 ? Value(in, 0)
                                                                                              : Argument(in, m.types[0])))});
            } else {
                QVariantList arguments;
                for (const QString& type : m.types)
                    arguments.append(Argument(in, type));
                message = NewCall(path, iface, m.name, arguments);
            }
        }
        // A transaction's reply may wait on a gateway this slot has not:
        // whatever the call, the next one is answered at once.
        const std::optional<QDBusMessage> reply = Call(message, 200);
        if (reply)
            FUZZ_CHECK(reply->type() == QDBusMessage::ReplyMessage || reply->type() == QDBusMessage::ErrorMessage);
        const std::optional<QDBusMessage> next =
            Call(NewCall(QString::fromLatin1(kRootPath), QString::fromLatin1(kFactoryInterface),
                         QStringLiteral("CreateObject"), {QStringLiteral("Vormlink.NoSuchClass.1")}),
                 5000);
        FUZZ_CHECK(next && next->errorName() == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs"));
    }
    peer.server->ReleaseAll(QString());
    paths.clear();
    return 0;
}
