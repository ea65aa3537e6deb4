// The automation server on a private session bus, as clients see it: one
// terminal process serves the suite, the local gateway runs in this process,
// clients call through the proxies generated from the contract. The last
// test ends that terminal and has the bus start one by activation.
#include "BusFixture.h"

#include "automation/dbus/factoryproxy.h"
#include "automation/dbus/slotfaceproxy.h"
#include "automation/dbus/slotproxy.h"
#include "automation/dbus/slottableproxy.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <csignal>

using namespace bus;

namespace {

constexpr int64_t kOrdersOffset = 500000;

const QStringList kFaceSignals = {
    QStringLiteral("Ping"), QStringLiteral("Opened"), QStringLiteral("Closed"), QStringLiteral("PropertyChanged"),
    QStringLiteral("Connected"), QStringLiteral("Disconnected"), QStringLiteral("Synchronized"),
    QStringLiteral("Format"), QStringLiteral("Update"), QStringLiteral("Error"), QStringLiteral("TableOpened"),
    QStringLiteral("TableClosed"), QStringLiteral("TablePropertyChanged"), QStringLiteral("TableFormat"),
    QStringLiteral("ClearTable"), QStringLiteral("AddRow"), QStringLiteral("UpdateRow"), QStringLiteral("DeleteRow"),
    QStringLiteral("ReplBegin"), QStringLiteral("ReplEnd"), QStringLiteral("TableError")};

// The classes clients create, as the contract names them.
const QStringList kClasses = {
    QStringLiteral("SfxBoard"), QStringLiteral("SfxSecurity"), QStringLiteral("SfxOrder"), QStringLiteral("SfxTrade"),
    QStringLiteral("SfxIndex"), QStringLiteral("SfxMessage"), QStringLiteral("SfxNews"), QStringLiteral("SfxFirm"),
    QStringLiteral("SfxPositions"), QStringLiteral("SfxClient"), QStringLiteral("SlotTable"), QStringLiteral("SlotTables"),
    QStringLiteral("Slot"), QStringLiteral("Slots"), QStringLiteral("SlotFace"), QStringLiteral("SfxDefaultBind"),
    QStringLiteral("SfxLSecurity")};

// One property as the contract names it.
struct ContractProperty {
    QString name;
    QString type;
    bool writable = false;
};

QList<ContractProperty> ContractProperties(const QString& className)
{
    QList<ContractProperty> properties;
    QXmlStreamReader reader(ContractFile(className));
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("property"))
            continue;
        const auto a = reader.attributes();
        properties.append({a.value(QLatin1String("name")).toString(), a.value(QLatin1String("type")).toString(),
                           a.value(QLatin1String("access")) == QLatin1String("readwrite")});
    }
    return properties;
}

// A call of the properties interface of the object at `path`.
QDBusMessage PropertyCall(const QString& path, const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, QStringLiteral("org.freedesktop.DBus.Properties"), method);
    call.setArguments(arguments);
    return Bus().call(call, QDBus::Block, 30000);
}

// The bus type of a value as the contract writes it.
QString TypeOf(const QVariant& value)
{
    return QString::fromLatin1(QDBusMetaType::typeToSignature(value.metaType()));
}

// Nothing, as the server sends an empty value.
bool IsNothing(const QVariant& value)
{
    return value.userType() == qMetaTypeId<QDBusArgument>()
        && qvariant_cast<QDBusArgument>(value).currentSignature() == QLatin1String("av") && Items(value).isEmpty();
}

// A value of the contract's type that differs from the defaults.
QVariant SampleOf(const QString& type, int n)
{
    if (type == QLatin1String("s"))
        return QStringLiteral("T%1").arg(n);
    if (type == QLatin1String("i"))
        return 7 + n;
    if (type == QLatin1String("x"))
        return qlonglong(1000 + n);
    if (type == QLatin1String("b"))
        return true;
    if (type == QLatin1String("d"))
        return 2.5 + n;
    return QVariant::fromValue(QDBusVariant(45000.5 + n));  // "v": a time, as its day count
}

// A client entry object of this test's connection with its events recorded.
struct Face {
    QString path;
    std::unique_ptr<VlSlotFaceProxy> proxy;
    Recorder events;
    // The table events of one TableID, in order.
    QStringList TableEvents(int tableId) const
    {
        QStringList names;
        for (const Signal& s : events.seen) {
            if (s.args.size() >= 3 && s.name != QLatin1String("PropertyChanged") && s.name != QLatin1String("Update")
                && s.name != QLatin1String("Format") && s.args[2].toInt() == tableId)
                names.push_back(s.name);
        }
        return names;
    }
};

class ServerTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_gateway = StartGateway(kOrdersOffset).release();
        ASSERT_NE(s_gateway, nullptr);
        WriteProfile(s_gateway->Port());
        s_terminal = new Terminal;
        ASSERT_TRUE(s_terminal->Start()) << "the terminal did not take the name";
    }
    static void TearDownTestSuite()
    {
        delete s_terminal;
        s_terminal = nullptr;
        if (s_gateway)
            s_gateway->Stop();
        delete s_gateway;
        s_gateway = nullptr;
    }
    void TearDown() override
    {
        for (const QString& path : m_created)
            m_factory.Release(QDBusObjectPath(path)).waitForFinished();
    }

    QString Create(const QString& progId)
    {
        QDBusPendingReply<QDBusObjectPath> reply = m_factory.CreateObject(progId);
        if (!Done(reply))
            return QString();
        m_created.push_back(reply.value().path());
        return reply.value().path();
    }
    std::unique_ptr<Face> NewFace()
    {
        auto face = std::make_unique<Face>();
        face->path = Create(QStringLiteral("Vormlink.SlotFace.1"));
        face->events.Listen(face->path, QStringLiteral("org.vormlink.Terminal.SlotFace"), kFaceSignals);
        face->proxy = std::make_unique<VlSlotFaceProxy>(kService, face->path, Bus());
        face->proxy->setTimeout(30000);
        return face;
    }
    // Slot 1 connected and ready, through the face (which opens it).
    void Ready(Face& face, int slot)
    {
        QDBusPendingReply<int> opened = face.proxy->Open(slot);
        ASSERT_TRUE(Done(opened));
        QDBusPendingReply<QString, int> connect = face.proxy->Connect(slot, QStringLiteral("127.0.0.1"),
                                                                      QStringLiteral("demo"), QStringLiteral("demo"));
        ASSERT_TRUE(Done(connect));
        if (connect.argumentAt<1>() != 4) {  // 4: connected already
            ASSERT_EQ(connect.argumentAt<1>(), 0) << connect.argumentAt<0>().toStdString();
            ASSERT_TRUE(WaitUntil([&] { return face.events.Count(QStringLiteral("Synchronized")) > 0; }));
        }
        ASSERT_TRUE(WaitUntilConnected(face.path, slot));
    }

    static gateway::CLocalGateway* s_gateway;
    static Terminal* s_terminal;
    VlFactoryProxy m_factory{kService, kRoot, Bus()};
    QStringList m_created;
};

gateway::CLocalGateway* ServerTest::s_gateway = nullptr;
Terminal* ServerTest::s_terminal = nullptr;

TEST_F(ServerTest, EveryClassIsCreatedAndIntrospectsAsTheContract)
{
    ASSERT_TRUE(NameOwned());
    const QString factory = QStringLiteral("org.vormlink.Terminal.Factory");
    EXPECT_EQ(InterfaceOf(Introspect(kRoot), factory), InterfaceOf(ContractFile(QStringLiteral("Factory")), factory));
    for (const QString& cls : kClasses) {
        SCOPED_TRACE(cls.toStdString());
        const QString versioned = Create(QStringLiteral("Vormlink.%1.1").arg(cls));
        const QString plain = Create(QStringLiteral("vormlink.%1").arg(cls));
        ASSERT_FALSE(versioned.isEmpty());
        ASSERT_FALSE(plain.isEmpty());
        EXPECT_NE(versioned, plain);
        EXPECT_TRUE(versioned.startsWith(kRoot + QLatin1Char('/') + cls + QLatin1Char('/'))) << versioned.toStdString();
        const QString iface = QStringLiteral("org.vormlink.Terminal.") + cls;
        const QString contract = InterfaceOf(ContractFile(cls), iface);
        ASSERT_FALSE(contract.isEmpty());
        EXPECT_EQ(InterfaceOf(Introspect(versioned), iface), contract);
    }
    for (const QString& progId : {QStringLiteral("Vormlink.SlotBox.1"), QStringLiteral("Vormlink.SlotBox")}) {
        QDBusPendingReply<QDBusObjectPath> box = m_factory.CreateObject(progId);
        box.waitForFinished();
        EXPECT_EQ(box.error().type(), QDBusError::NotSupported) << progId.toStdString();
    }
    QDBusPendingReply<QDBusObjectPath> unknown = m_factory.CreateObject(QStringLiteral("Vormlink.Nothing.1"));
    unknown.waitForFinished();
    EXPECT_EQ(unknown.error().type(), QDBusError::InvalidArgs);
}

TEST_F(ServerTest, OpenIdsAreNotReusedAfterRelease)
{
    auto first = NewFace();
    QDBusPendingReply<int, int> id1 = first->proxy->GetOpenID();
    ASSERT_TRUE(Done(id1));
    EXPECT_TRUE(first->path.endsWith(QLatin1Char('/') + QString::number(id1.argumentAt<1>())));
    ASSERT_TRUE(Done(m_factory.Release(QDBusObjectPath(first->path))));
    m_created.removeAll(first->path);
    // A released object is gone: its path answers nothing any more.
    QDBusPendingReply<int, int> gone = first->proxy->GetOpenID();
    gone.waitForFinished();
    EXPECT_TRUE(gone.isError());

    auto second = NewFace();
    QDBusPendingReply<int, int> id2 = second->proxy->GetOpenID();
    ASSERT_TRUE(Done(id2));
    EXPECT_GT(id2.argumentAt<1>(), id1.argumentAt<1>());
    EXPECT_NE(second->path, first->path);
}

TEST_F(ServerTest, SlotPropertiesAnswerResultAndValueAndTellChanges)
{
    auto face = NewFace();
    QDBusPendingReply<int, int> max = face->proxy->GetMaxSlotID();
    ASSERT_TRUE(Done(max));
    QDBusPendingReply<int, QString> none = face->proxy->GetCaption(max.argumentAt<1>() + 1);
    ASSERT_TRUE(Done(none));
    EXPECT_EQ(none.argumentAt<0>(), 1);

    QDBusPendingReply<int> put = face->proxy->SetCaption(0, QStringLiteral("  A  "));
    ASSERT_TRUE(Done(put));
    EXPECT_EQ(put.value(), 0);
    // The event precedes the reply: it is here once the queue is read.
    QCoreApplication::processEvents();
    const Signal* changed = face->events.Last(QStringLiteral("PropertyChanged"));
    ASSERT_NE(changed, nullptr);
    ASSERT_EQ(changed->args.size(), 4);
    EXPECT_EQ(changed->args[1].toInt(), 0);
    EXPECT_EQ(changed->args[2].toString(), QStringLiteral("Caption"));
    EXPECT_EQ(Plain(changed->args[3]).toString(), QStringLiteral("  A  "));
    QDBusPendingReply<int, QString> caption = face->proxy->GetCaption(0);
    ASSERT_TRUE(Done(caption));
    EXPECT_EQ(caption.argumentAt<1>(), QStringLiteral("A"));

    face->events.Clear();
    ASSERT_TRUE(Done(face->proxy->SetCaption(0, QStringLiteral("A"))));
    // An event would have come before the reply.
    QCoreApplication::processEvents();
    EXPECT_EQ(face->events.Count(QStringLiteral("PropertyChanged")), 0);
    ASSERT_TRUE(Done(face->proxy->SetCaption(0, QStringLiteral("Zero"))));
}

TEST_F(ServerTest, ConnectWritesTheConnectionButNoPasswordAndReportsReadiness)
{
    auto face = NewFace();
    ASSERT_TRUE(Done(face->proxy->Open(1)));
    QDBusPendingReply<QString, int> connect =
        face->proxy->Connect(1, QStringLiteral("127.0.0.1"), QStringLiteral("demo"), QStringLiteral("demo"));
    ASSERT_TRUE(Done(connect));
    ASSERT_EQ(connect.argumentAt<1>(), 0) << connect.argumentAt<0>().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return face->events.Count(QStringLiteral("Synchronized")) > 0; }));
    ASSERT_TRUE(WaitUntil([&] { return face->events.Count(QStringLiteral("Update")) > 0; }));
    const QStringList names = face->events.Names();
    ASSERT_TRUE(names.contains(QStringLiteral("Connected")));
    EXPECT_LT(names.indexOf(QStringLiteral("Connected")), names.indexOf(QStringLiteral("Synchronized")));
    const Signal* connected = face->events.Last(QStringLiteral("Connected"));
    EXPECT_EQ(connected->args[1].toInt(), 1);
    EXPECT_EQ(connected->args[2].toInt(), 0);

    // The connection values reach the profile; the password does not.
    QStringList keys;
    ASSERT_TRUE(WaitUntil(
        [&] {
            QSettings profile(ProfilePath(), QSettings::IniFormat);
            profile.beginGroup(QStringLiteral("Initialization/01"));
            keys = profile.childKeys();
            return keys.contains(QStringLiteral("PublicKeyName"));
        }));
    for (const char* key : {"RemoteServer", "RemotePort", "Login", "SecureConnection", "PublicKeyName"})
        EXPECT_TRUE(keys.contains(QLatin1String(key))) << key;
    EXPECT_FALSE(keys.contains(QStringLiteral("Pass")));

    QDBusPendingReply<QString, int> again =
        face->proxy->Connect(1, QStringLiteral("127.0.0.1"), QStringLiteral("demo"), QStringLiteral("demo"));
    ASSERT_TRUE(Done(again));
    EXPECT_EQ(again.argumentAt<1>(), 4);
}

TEST_F(ServerTest, AnOpenTableReplicatesThenChangesUntilClosed)
{
    auto face = NewFace();
    Ready(*face, 1);
    face->events.Clear();
    QDBusPendingReply<int> opened = face->proxy->OpenTable(1, QStringLiteral("SECURITIES"), QString(), 0, false);
    ASSERT_TRUE(Done(opened));
    const int table = opened.value();
    ASSERT_GT(table, 0);
    ASSERT_TRUE(WaitUntil([&] { return face->TableEvents(table).contains(QStringLiteral("ReplEnd")); }));
    const int rows = int(s_gateway->Market().Rows(QStringLiteral("SECURITIES")).size());
    ASSERT_GT(rows, 0);
    QStringList expected = {QStringLiteral("TableOpened"), QStringLiteral("TableFormat"), QStringLiteral("ClearTable"),
                            QStringLiteral("ReplBegin")};
    for (int i = 0; i < rows; ++i)
        expected.push_back(QStringLiteral("AddRow"));
    expected.push_back(QStringLiteral("ReplEnd"));
    EXPECT_EQ(face->TableEvents(table), expected);
    const Signal* format = face->events.Last(QStringLiteral("TableFormat"));
    ASSERT_NE(format, nullptr);
    EXPECT_TRUE(Items(format->args[3]).contains(QStringLiteral("SecCode")));

    // A change at the gateway reaches the client.
    s_gateway->Market().Step(5);
    ASSERT_TRUE(WaitUntil([&] { return face->TableEvents(table).contains(QStringLiteral("UpdateRow")); }));

    // A second table of the same rows shows when the terminal has taken the
    // next change: the closed one would have had its events by then.
    QDBusPendingReply<int> witness = face->proxy->OpenTable(1, QStringLiteral("SECURITIES"), QString(), 0, false);
    ASSERT_TRUE(Done(witness));
    ASSERT_TRUE(WaitUntil([&] { return face->TableEvents(witness.value()).contains(QStringLiteral("ReplEnd")); }));
    QDBusPendingReply<int> closed = face->proxy->CloseTable(1, table);
    ASSERT_TRUE(Done(closed));
    EXPECT_EQ(closed.value(), 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(face->TableEvents(table).last(), QStringLiteral("TableClosed"));
    const int seen = int(face->TableEvents(table).size());
    const int witnessed = int(face->TableEvents(witness.value()).count(QStringLiteral("UpdateRow")));
    s_gateway->Market().Step(5);
    ASSERT_TRUE(WaitUntil([&] { return face->TableEvents(witness.value()).count(QStringLiteral("UpdateRow")) > witnessed; }));
    // What the terminal sent before this reply has come.
    ASSERT_TRUE(Done(face->proxy->GetMaxSlotID()));
    QCoreApplication::processEvents();
    EXPECT_EQ(int(face->TableEvents(table).size()), seen);
}

TEST_F(ServerTest, RecordRowsTravelByValue)
{
    auto face = NewFace();
    Ready(*face, 1);
    QDBusPendingReply<int> opened = face->proxy->OpenTable(1, QStringLiteral("SECURITIES"), QString(), 0, true);
    ASSERT_TRUE(Done(opened));
    ASSERT_TRUE(WaitUntil([&] { return face->events.Count(QStringLiteral("AddRow")) > 0; }));
    const QVariantMap row = Plain(face->events.Last(QStringLiteral("AddRow"))->args[4]).toMap();
    EXPECT_EQ(row.value(QStringLiteral("Class")).toString(), QStringLiteral("SfxSecurity"));
    EXPECT_FALSE(row.value(QStringLiteral("SecCode")).toString().isEmpty());
    EXPECT_EQ(row.value(QStringLiteral("SlotID")).toInt(), 1);
}

TEST_F(ServerTest, TableObjectOnADisconnectedSlotReportsError)
{
    const QString path = Create(QStringLiteral("Vormlink.SlotTable.1"));
    Recorder events;
    events.Listen(path, QStringLiteral("org.vormlink.Terminal.SlotTable"), {QStringLiteral("Error")});
    VlSlotTableProxy table(kService, path, Bus());
    QDBusPendingReply<int> opened = table.Open(0, QStringLiteral("SECURITIES"), QString());
    ASSERT_TRUE(Done(opened));
    EXPECT_EQ(opened.value(), 0);
    ASSERT_TRUE(WaitUntil([&] { return events.Count(QStringLiteral("Error")) > 0; }));
    const Signal* error = events.Last(QStringLiteral("Error"));
    ASSERT_EQ(error->args.size(), 3);
    EXPECT_EQ(error->args[0].toInt(), 0);
    EXPECT_EQ(error->args[1].toInt(), 3);
    EXPECT_FALSE(error->args[2].toString().isEmpty());
    // Table properties go through the bus's property interface.
    EXPECT_EQ(table.property("FieldNames").toString(), QStringLiteral("*"));
    table.setProperty("Filter1", QStringLiteral("abc"));
    EXPECT_EQ(table.property("Filter1").toString(), QStringLiteral("abc"));
}

TEST_F(ServerTest, ObjectsAnswerOnlyTheirOwnerAndGoWithIt)
{
    auto face = NewFace();
    Ready(*face, 1);
    const auto children = [] {
        QStringList names;
        const QString xml = Introspect(kRoot + QStringLiteral("/SlotFace"));
        const QRegularExpression node(QStringLiteral("<node name=\"([0-9_]+)\""));
        for (auto it = node.globalMatch(xml); it.hasNext();)
            names.push_back(it.next().captured(1));
        return names;
    };
    const QStringList before = children();
    QProcess other;
    other.setStandardOutputFile(QProcess::nullDevice());
    other.start(QStringLiteral(VL_AUTOMATION_TOOL),
                {QStringLiteral("table"), QStringLiteral("1"), QStringLiteral("SECURITIES"), QStringLiteral("--follow")});
    ASSERT_TRUE(other.waitForStarted(testwait::kHangMs));
    QString theirs;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const QString& name : children())
                if (!before.contains(name))
                    theirs = kRoot + QStringLiteral("/SlotFace/") + name;
            return !theirs.isEmpty();
        }));
    VlSlotFaceProxy stranger(kService, theirs, Bus());
    QDBusPendingReply<int, int> denied = stranger.GetOpenID();
    denied.waitForFinished();
    EXPECT_EQ(denied.error().type(), QDBusError::AccessDenied);
    QDBusPendingReply<> release = m_factory.Release(QDBusObjectPath(theirs));
    release.waitForFinished();
    EXPECT_EQ(release.error().type(), QDBusError::AccessDenied);

    // A client that stops reading stalls neither the terminal nor us: every
    // row of a fresh table reaches us while it sleeps.
    ::kill(pid_t(other.processId()), SIGSTOP);
    s_gateway->Market().Step(20);
    face->events.Clear();
    QDBusPendingReply<int> opened = face->proxy->OpenTable(1, QStringLiteral("SECURITIES"), QString(), 0, false);
    ASSERT_TRUE(Done(opened));
    ASSERT_TRUE(WaitUntil([&] { return face->TableEvents(opened.value()).contains(QStringLiteral("ReplEnd")); }));
    EXPECT_EQ(face->TableEvents(opened.value()).count(QStringLiteral("AddRow")),
              int(s_gateway->Market().Rows(QStringLiteral("SECURITIES")).size()));
    // Answered at all: a terminal stalled by the sleeping client would let
    // the call run into its limit.
    ASSERT_TRUE(Done(face->proxy->GetMaxSlotID()));

    // Killed, its objects are released.
    other.kill();
    other.waitForFinished(testwait::kHangMs);
    EXPECT_TRUE(WaitUntil([&] { return !children().contains(theirs.section(QLatin1Char('/'), -1)); }));
}

TEST_F(ServerTest, OrdersAreAnsweredWhenTheGatewayHasAnsweredAndNeverHoldUpOthers)
{
    auto first = NewFace();
    auto second = NewFace();
    Ready(*first, 1);
    // A buy well below the market, on the price step, so that it stays in the book.
    QString board, code;
    double price = 0;
    for (const auto& row : s_gateway->Market().Rows(QStringLiteral("SECURITIES"))) {
        const int64_t last = row.value(QStringLiteral("LAST")).toLongLong();
        const int64_t step = qMax<int64_t>(1, row.value(QStringLiteral("MINSTEP")).toLongLong());
        const int64_t bid = last / 2 / step * step;
        if (bid <= 0)
            continue;
        board = row.value(QStringLiteral("SECBOARD"));
        code = row.value(QStringLiteral("SECCODE"));
        price = double(bid) / std::pow(10.0, row.value(QStringLiteral("DECIMALS")).toInt());
        break;
    }
    ASSERT_FALSE(code.isEmpty());
    const QString account = s_gateway->GetScenario().users.front().account;
    const QString& account_ = account;
    auto buy = [&](Face& face, int amount, const QString& ref) {
        return face.proxy->AddOrder(1, account, QStringLiteral("B"), QStringLiteral("L"), QStringLiteral("S"),
                                    QStringLiteral(" "), QStringLiteral("P"), board, code, QString(), price, amount,
                                    QString(), ref);
    };

    const int journalled = int(s_gateway->Journal().size());
    QDBusPendingReply<QString, int> order = buy(*first, 3, QStringLiteral("BUS1"));
    ASSERT_TRUE(Done(order));
    ASSERT_EQ(order.argumentAt<1>(), 0) << order.argumentAt<0>().toStdString();
    ASSERT_EQ(int(s_gateway->Journal().size()), journalled + 1);
    const gateway::JournalEntry entry = s_gateway->Journal().back();
    EXPECT_EQ(entry.name, QStringLiteral("ORDER"));
    EXPECT_EQ(entry.Field(QStringLiteral("ACCOUNT")), account);
    EXPECT_EQ(entry.Field(QStringLiteral("SECCODE")), code);
    EXPECT_EQ(entry.Field(QStringLiteral("QUANTITY")).toLongLong(), 3);
    EXPECT_EQ(entry.Field(QStringLiteral("EXTREF")), QStringLiteral("BUS1"));

    // Orders the checks refuse reach no gateway: an unknown account with a
    // bad side is refused for the account first, then a quantity of 0 and a
    // negative hidden quantity.
    {
        const int before = int(s_gateway->Journal().size());
        QDBusPendingReply<QString, int> account = first->proxy->AddOrder(
            1, QStringLiteral("NOSUCHACCOUNT"), QStringLiteral("X"), QStringLiteral("L"), QStringLiteral("S"),
            QStringLiteral(" "), QStringLiteral("P"), board, code, QString(), price, 1, QString(), QString());
        QDBusPendingReply<QString, int> quantity = buy(*first, 0, QStringLiteral("BUS0"));
        QDBusPendingReply<QString, int> hidden = first->proxy->AddIcebergOrder(
            1, account_, QStringLiteral("B"), QStringLiteral("L"), QStringLiteral("S"), QStringLiteral(" "),
            QStringLiteral("P"), board, code, QString(), price, 2, -1, QString(), QString());
        ASSERT_TRUE(Done(account));
        ASSERT_TRUE(Done(quantity));
        ASSERT_TRUE(Done(hidden));
        EXPECT_EQ(account.argumentAt<1>(), 8) << account.argumentAt<0>().toStdString();
        EXPECT_EQ(quantity.argumentAt<1>(), 31) << quantity.argumentAt<0>().toStdString();
        EXPECT_EQ(hidden.argumentAt<1>(), 35) << hidden.argumentAt<0>().toStdString();
        EXPECT_EQ(int(s_gateway->Journal().size()), before);
    }

    // The client sees the order's number plus the session's offset.
    QDBusPendingReply<int> orders = first->proxy->OpenTable2(1, QStringLiteral("ORDERS"), QString(), QStringLiteral("OrderNo"), 0);
    ASSERT_TRUE(Done(orders));
    ASSERT_GT(orders.value(), 0);
    const qlonglong expected = qlonglong(entry.result) + kOrdersOffset;
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (const Signal& s : first->events.seen)
                if ((s.name == QLatin1String("AddRow") || s.name == QLatin1String("UpdateRow")) && s.args.size() == 5
                    && s.args[2].toInt() == orders.value() && !Items(s.args[4]).isEmpty()
                    && Items(s.args[4]).first().toLongLong() == expected)
                    return true;
            return false;
        }))
        << expected;

    // Two clients order on one slot while the gateway holds its answer: the
    // replies wait for the gateway, and a third call is answered meanwhile
    // (a terminal that waited would let the call run into its limit).
    s_gateway->GetFaults().holdTransactions = true;
    QDBusPendingReply<QString, int> slow = buy(*first, 1, QStringLiteral("BUS2"));
    // The first is at the gateway before the second is asked for.
    ASSERT_TRUE(WaitUntil([&] { return int(s_gateway->Journal().size()) == journalled + 2; }));
    QDBusPendingReply<QString, int> refused = buy(*second, 1, QStringLiteral("BUS3"));
    ASSERT_TRUE(Done(second->proxy->GetMaxSlotID()));
    EXPECT_FALSE(slow.isFinished());
    s_gateway->ReleaseTransactions();
    ASSERT_TRUE(Done(slow));
    ASSERT_TRUE(Done(refused));
    EXPECT_EQ(slow.argumentAt<1>(), 0) << slow.argumentAt<0>().toStdString();
    // The second is refused as outstanding behind the first, unsent.
    EXPECT_EQ(refused.argumentAt<1>(), -100) << refused.argumentAt<0>().toStdString();
    EXPECT_EQ(refused.argumentAt<0>(), QStringLiteral("The previous transaction is not completed yet"));
    EXPECT_EQ(int(s_gateway->Journal().size()), journalled + 2);
}

TEST_F(ServerTest, CommandLineToolListsSlotsAndPrintsATable)
{
    auto face = NewFace();
    Ready(*face, 1);
    QProcess tool;
    tool.start(QStringLiteral(VL_AUTOMATION_TOOL), {QStringLiteral("slots")});
    ASSERT_TRUE(tool.waitForFinished(testwait::kHangMs));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QStringList lines = QString::fromLocal8Bit(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QDBusPendingReply<int, int> max = face->proxy->GetMaxSlotID();
    ASSERT_TRUE(Done(max));
    ASSERT_EQ(lines.size(), max.argumentAt<1>() + 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("0\tZero\t")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1\tOne\t")));

    tool.start(QStringLiteral(VL_AUTOMATION_TOOL), {QStringLiteral("table"), QStringLiteral("1"), QStringLiteral("SECURITIES"),
                                                    QStringLiteral("--fields"), QStringLiteral("SecBoard,SecCode")});
    ASSERT_TRUE(tool.waitForFinished(testwait::kHangMs));
    const QString toolErrors = QString::fromLocal8Bit(tool.readAllStandardError());
    EXPECT_EQ(tool.exitCode(), 0) << toolErrors.toStdString();
    const QByteArray printed = tool.readAllStandardOutput();
    const QStringList table = QString::fromLocal8Bit(printed).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(table.isEmpty()) << "printed " << printed.size() << " bytes; errors: " << toolErrors.toStdString();
    EXPECT_EQ(table[0], QStringLiteral("SecBoard\tSecCode"));
    EXPECT_EQ(table.size() - 1, int(s_gateway->Market().Rows(QStringLiteral("SECURITIES")).size()));
    if (table.size() > 1) {
        EXPECT_EQ(table[1].count(QLatin1Char('\t')), 1);
    }
}

// Without --fields the tool prints every field of the table: the header of
// all of them and rows as long, whose Value is price x quantity x lot.
TEST_F(ServerTest, CommandLineToolPrintsEveryFieldByDefault)
{
    auto face = NewFace();
    Ready(*face, 1);
    QProcess tool;
    tool.start(QStringLiteral(VL_AUTOMATION_TOOL), {QStringLiteral("table"), QStringLiteral("1"), QStringLiteral("ALL_TRADES")});
    ASSERT_TRUE(tool.waitForFinished(testwait::kHangMs));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QStringList lines = QString::fromLocal8Bit(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 1);
    const QStringList header = lines[0].split(QLatin1Char('\t'));
    for (const char* name : {"TradeNo", "SecBoard", "SecCode", "Quantity", "Price", "Value", "SettleCode"})
        EXPECT_TRUE(header.contains(QLatin1String(name))) << name << " in " << lines[0].toStdString();
    std::map<QString, double> lots;
    for (const auto& row : s_gateway->Market().Rows(QStringLiteral("SECURITIES")))
        lots[row.value(QStringLiteral("SECBOARD")) + row.value(QStringLiteral("SECCODE"))] =
            row.value(QStringLiteral("LOTSIZE")).toDouble();
    const auto at = [&](const QStringList& cells, const char* name) { return cells.value(header.indexOf(QLatin1String(name))); };
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(QLatin1Char('\t'));
        ASSERT_EQ(cells.size(), header.size()) << lines[i].toStdString();
        const double lot = lots[at(cells, "SecBoard") + at(cells, "SecCode")];
        EXPECT_NEAR(at(cells, "Value").toDouble(), at(cells, "Price").toDouble() * at(cells, "Quantity").toDouble() * lot, 0.005)
            << lines[i].toStdString();
    }
}

// Following a table, the tool ends cleanly on Ctrl+C and on SIGTERM, within
// a second.
TEST_F(ServerTest, CommandLineToolFollowingEndsOnInterruptAndTerminate)
{
    auto face = NewFace();
    Ready(*face, 1);
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        QProcess tool;
        tool.start(QStringLiteral(VL_AUTOMATION_TOOL), {QStringLiteral("table"), QStringLiteral("1"), QStringLiteral("SECURITIES"),
                                                        QStringLiteral("--fields"), QStringLiteral("SecCode,Last"),
                                                        QStringLiteral("--follow")});
        ASSERT_TRUE(tool.waitForStarted(testwait::kHangMs));
        // Following once the rows are out.
        QByteArray out;
        ASSERT_TRUE(WaitUntil([&] {
            out += tool.readAllStandardOutput();
            return out.count('\n') > 1;
        })) << tool.readAllStandardError().toStdString();
        ASSERT_EQ(::kill(pid_t(tool.processId()), signal), 0);
        QElapsedTimer ended;
        ended.start();
        ASSERT_TRUE(tool.waitForFinished(testwait::kHangMs));
        // At once, not after a poll or a time-out of its own: only a stalled
        // machine takes so long.
        EXPECT_LT(ended.elapsed(), 10000);
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }
}

// Every property the contract names answers through the properties
// interface: Get with a value of its type, Set where it is writable (taking
// the value it read back), PropertyReadOnly where it is not. A name the
// contract does not have is refused as ever, and so is a value of another
// type for a property of the property tables.
TEST_F(ServerTest, EveryContractPropertyAnswersGetAndSet)
{
    for (const QString& cls : kClasses) {
        const QList<ContractProperty> properties = ContractProperties(cls);
        if (properties.isEmpty())
            continue;
        SCOPED_TRACE(cls.toStdString());
        const QString path = Create(QStringLiteral("Vormlink.%1.1").arg(cls));
        ASSERT_FALSE(path.isEmpty());
        const QString iface = QStringLiteral("org.vormlink.Terminal.") + cls;
        QStringList names;
        for (const ContractProperty& p : properties) {
            SCOPED_TRACE(p.name.toStdString());
            names.append(p.name);
            const QDBusMessage got = PropertyCall(path, QStringLiteral("Get"), {iface, p.name});
            ASSERT_EQ(got.type(), QDBusMessage::ReplyMessage) << got.errorName().toStdString();
            const QVariant value = qvariant_cast<QDBusVariant>(got.arguments().value(0)).variant();
            // A value a record does not have yet goes as nothing, an empty array.
            if (p.type != QLatin1String("v") && !IsNothing(value)) {
                EXPECT_EQ(TypeOf(value), p.type);
            }
            const QDBusMessage set =
                PropertyCall(path, QStringLiteral("Set"), {iface, p.name, QVariant::fromValue(QDBusVariant(value))});
            if (!p.writable) {
                EXPECT_EQ(set.errorName(), QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"));
                EXPECT_EQ(set.errorMessage(), QStringLiteral("0x8002fffe"));
                continue;
            }
            EXPECT_NE(set.errorName(), QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"));
            EXPECT_NE(set.errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"));
            // Record objects judge a client's value by their own property
            // table (their tests say how); the others by the property's type.
            if (!cls.startsWith(QLatin1String("Sfx")) && p.type != QLatin1String("v") && p.type != QLatin1String("s")) {
                const QDBusMessage wrong = PropertyCall(path, QStringLiteral("Set"),
                                                        {iface, p.name, QVariant::fromValue(QDBusVariant(QStringLiteral("x")))});
                EXPECT_EQ(wrong.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
            }
        }
        const QDBusMessage all = PropertyCall(path, QStringLiteral("GetAll"), {iface});
        ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage);
        QStringList got = qdbus_cast<QVariantMap>(all.arguments().value(0)).keys();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(got, names);
        for (const char* method : {"Get", "Set"}) {
            QVariantList arguments = {iface, QStringLiteral("NoSuchProperty")};
            if (QLatin1String(method) == QLatin1String("Set"))
                arguments.append(QVariant::fromValue(QDBusVariant(1)));
            const QDBusMessage unknown = PropertyCall(path, QLatin1String(method), arguments);
            EXPECT_EQ(unknown.errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty")) << method;
            EXPECT_EQ(unknown.errorMessage(), QStringLiteral("0x80020003")) << method;
        }
    }
}

// The bus type of a received value: a container by the signature it came
// with.
QString ReceivedType(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        return qvariant_cast<QDBusArgument>(value).currentSignature();
    return TypeOf(value);
}

// The contract files are the table: every property of every class answers
// Get with a value of the type its contract names ("v": any), on a fresh
// object, on a record whose writable properties all hold a value of their
// type, and on an order that was sent (whose numbers are an array of the
// order numbers the client sees).
TEST_F(ServerTest, EveryPropertyGetsTheTypeItsContractNames)
{
    auto face = NewFace();
    Ready(*face, 1);
    int classes = 0;
    int properties = 0;
    int gets = 0;
    QStringList wrong;
    auto check = [&](const QString& cls, const QString& path, const char* when) {
        const QString iface = QStringLiteral("org.vormlink.Terminal.") + cls;
        for (const ContractProperty& p : ContractProperties(cls)) {
            const QDBusMessage got = PropertyCall(path, QStringLiteral("Get"), {iface, p.name});
            ++gets;
            if (got.type() != QDBusMessage::ReplyMessage) {
                wrong << QStringLiteral("%1.%2 (%3): %4").arg(cls, p.name, QLatin1String(when), got.errorName());
                continue;
            }
            const QVariant value = qvariant_cast<QDBusVariant>(got.arguments().value(0)).variant();
            if (p.type != QLatin1String("v") && ReceivedType(value) != p.type)
                wrong << QStringLiteral("%1.%2 (%3): %4 for %5")
                             .arg(cls, p.name, QLatin1String(when), ReceivedType(value), p.type);
        }
    };
    for (const QString& cls : kClasses) {
        const QList<ContractProperty> contract = ContractProperties(cls);
        if (contract.isEmpty())
            continue;
        ++classes;
        properties += int(contract.size());
        const QString path = Create(QStringLiteral("Vormlink.%1.1").arg(cls));
        ASSERT_FALSE(path.isEmpty()) << cls.toStdString();
        check(cls, path, "fresh");
        if (!cls.startsWith(QLatin1String("Sfx")))
            continue;
        // A record holding a value of its type in every writable property,
        // on the connected slot.
        const QString iface = QStringLiteral("org.vormlink.Terminal.") + cls;
        int n = 0;
        for (const ContractProperty& p : contract)
            if (p.writable)
                PropertyCall(path, QStringLiteral("Set"), {iface, p.name, QVariant::fromValue(QDBusVariant(SampleOf(p.type, ++n)))});
        PropertyCall(path, QStringLiteral("Set"), {iface, QStringLiteral("SlotID"), QVariant::fromValue(QDBusVariant(1))});
        check(cls, path, "filled");
    }

    // An order sent on the slot: its numbers are those the client sees.
    QString board, code;
    double price = 0;
    for (const auto& row : s_gateway->Market().Rows(QStringLiteral("SECURITIES"))) {
        const int64_t last = row.value(QStringLiteral("LAST")).toLongLong();
        const int64_t step = qMax<int64_t>(1, row.value(QStringLiteral("MINSTEP")).toLongLong());
        const int64_t bid = last / 2 / step * step;
        if (bid <= 0)
            continue;
        board = row.value(QStringLiteral("SECBOARD"));
        code = row.value(QStringLiteral("SECCODE"));
        price = double(bid) / std::pow(10.0, row.value(QStringLiteral("DECIMALS")).toInt());
        break;
    }
    ASSERT_FALSE(code.isEmpty());
    const QString order = Create(QStringLiteral("Vormlink.SfxOrder.1"));
    const QString orderIface = QStringLiteral("org.vormlink.Terminal.SfxOrder");
    const std::vector<std::pair<const char*, QVariant>> terms = {
        {"SlotID", 1}, {"Account", s_gateway->GetScenario().users.front().account}, {"BuySell", QStringLiteral("B")},
        {"MktLimit", QStringLiteral("L")}, {"SplitFlag", QStringLiteral("S")}, {"ImmCancel", QStringLiteral(" ")},
        {"SecBoard", board}, {"SecCode", code}, {"Price", price}, {"Quantity", qlonglong(2)}};
    for (const auto& [name, value] : terms) {
        const QDBusMessage set = PropertyCall(order, QStringLiteral("Set"),
                                              {orderIface, QLatin1String(name), QVariant::fromValue(QDBusVariant(value))});
        ASSERT_EQ(set.type(), QDBusMessage::ReplyMessage) << name << " " << set.errorName().toStdString();
    }
    QDBusMessage add = QDBusMessage::createMethodCall(kService, order, orderIface, QStringLiteral("Add"));
    const QDBusMessage added = Bus().call(add, QDBus::Block, 30000);
    ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorName().toStdString();
    ASSERT_EQ(added.arguments().value(2).toInt(), 0) << added.arguments().value(1).toString().toStdString();
    const qlonglong number = added.arguments().value(0).toLongLong();
    EXPECT_GT(number, kOrdersOffset);
    check(QStringLiteral("SfxOrder"), order, "sent");
    const QVariant numbers =
        qvariant_cast<QDBusVariant>(PropertyCall(order, QStringLiteral("Get"), {orderIface, QStringLiteral("Numbers")})
                                        .arguments()
                                        .value(0))
            .variant();
    EXPECT_EQ(ReceivedType(numbers), QStringLiteral("av"));
    const QVariantList items = Items(numbers);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].userType(), QMetaType::LongLong);
    EXPECT_EQ(items[0].toLongLong(), number);

    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
    std::printf("contract property table: %d classes, %d properties, %d gets checked\n", classes, properties, gets);
}

// The table object keeps what a client writes: each writable property
// reads back the value just put through the properties interface.
TEST_F(ServerTest, TableObjectPropertiesReadBackWhatIsWritten)
{
    const QString path = Create(QStringLiteral("Vormlink.SlotTable.1"));
    const QString iface = QStringLiteral("org.vormlink.Terminal.SlotTable");
    int n = 0;
    for (const ContractProperty& p : ContractProperties(QStringLiteral("SlotTable"))) {
        if (!p.writable)
            continue;
        SCOPED_TRACE(p.name.toStdString());
        const QVariant sample = SampleOf(p.type, ++n);
        const QDBusMessage set = PropertyCall(path, QStringLiteral("Set"),
                                              {iface, p.name, QVariant::fromValue(QDBusVariant(sample))});
        ASSERT_EQ(set.type(), QDBusMessage::ReplyMessage) << set.errorName().toStdString();
        const QDBusMessage got = PropertyCall(path, QStringLiteral("Get"), {iface, p.name});
        ASSERT_EQ(got.type(), QDBusMessage::ReplyMessage);
        const QVariant value = Plain(got.arguments().value(0));
        EXPECT_EQ(value, Plain(sample));
    }
    EXPECT_GT(n, 10);
}

// A client's value is read by the bus type it came with. A variant
// holding a typed array (whose elements are no variants), a map or a
// structure is answered InvalidArgs, whether put into a property of a
// variant type, of a plain type, of a record, or passed as a variant
// argument; nothing changes, and the terminal answers the next call.
TEST_F(ServerTest, ValuesOfABusTypeNoMemberTakesAreRefusedAndTheTerminalAnswersOn)
{
    // The client side must know how to write an array of variants.
    qDBusRegisterMetaType<QList<QDBusVariant>>();
    const QString invalid = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    QDBusArgument structure;
    structure.beginStructure();
    structure << 7 << QStringLiteral("x");
    structure.endStructure();
    const std::vector<std::pair<const char*, QVariant>> wrong = {
        {"ai", QVariant::fromValue(QList<int>{7})},
        {"ad", QVariant::fromValue(QList<double>{45000.5})},
        {"ao", QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(kRoot)})},
        {"ax", QVariant::fromValue(QList<qlonglong>{1, 2, 3})},
        {"as", QVariant::fromValue(QStringList{QStringLiteral("x")})},
        {"a{sv}", QVariant::fromValue(QVariantMap{{QStringLiteral("a"), 1}})},
        {"(is)", QVariant::fromValue(structure)},
        {"v(ai)", QVariant::fromValue(QDBusVariant(QVariant::fromValue(QList<int>{7})))},
        {"av[ai]", QVariant::fromValue(QList<QDBusVariant>{QDBusVariant(QVariant::fromValue(QList<int>{7}))})},
    };
    auto wrapped = [](const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); };
    const auto call = CallMethod;

    const QString table = Create(QStringLiteral("Vormlink.SlotTable.1"));
    const QString tableIface = QStringLiteral("org.vormlink.Terminal.SlotTable");
    const QString order = Create(QStringLiteral("Vormlink.SfxOrder.1"));
    const QString orderIface = QStringLiteral("org.vormlink.Terminal.SfxOrder");
    const QString slot = Create(QStringLiteral("Vormlink.Slot.1"));
    const QString slotIface = QStringLiteral("org.vormlink.Terminal.Slot");
    auto face = NewFace();
    ASSERT_FALSE(table.isEmpty() || order.isEmpty() || slot.isEmpty() || face->path.isEmpty());

    const QVariant time = QVariant(45000.5);
    ASSERT_EQ(PropertyCall(table, QStringLiteral("Set"), {tableIface, QStringLiteral("StartTime"), wrapped(time)}).type(),
              QDBusMessage::ReplyMessage);
    ASSERT_EQ(PropertyCall(table, QStringLiteral("Set"), {tableIface, QStringLiteral("Depth"), wrapped(12)}).type(),
              QDBusMessage::ReplyMessage);
    ASSERT_EQ(PropertyCall(order, QStringLiteral("Set"), {orderIface, QStringLiteral("Price2"), wrapped(2.5)}).type(),
              QDBusMessage::ReplyMessage);

    for (const auto& [type, value] : wrong) {
        SCOPED_TRACE(type);
        // Properties of a variant type, of a plain type and of a record.
        for (const auto& [path, iface, name] : {std::tuple{table, tableIface, QStringLiteral("StartTime")},
                                                std::tuple{table, tableIface, QStringLiteral("Depth")},
                                                std::tuple{order, orderIface, QStringLiteral("Price2")}}) {
            SCOPED_TRACE(name.toStdString());
            const QDBusMessage set = PropertyCall(path, QStringLiteral("Set"), {iface, name, wrapped(value)});
            EXPECT_EQ(set.errorName(), invalid);
        }
        // Variant arguments: a record and a time.
        EXPECT_EQ(call(slot, slotIface, QStringLiteral("AddFirm"), {wrapped(value)}).errorName(), invalid);
        EXPECT_EQ(call(face->path, QStringLiteral("org.vormlink.Terminal.SlotFace"), QStringLiteral("SetStartTime"),
                       {0, wrapped(value)})
                      .errorName(),
                  invalid);
        ASSERT_TRUE(s_terminal->Running());
    }
    // A time member takes no array of values, no object and no truth value either.
    for (const QVariant& value : {QVariant::fromValue(QList<QDBusVariant>{QDBusVariant(45000.5)}),
                                  QVariant::fromValue(QDBusObjectPath(order)), QVariant(true)}) {
        SCOPED_TRACE(QDBusMetaType::typeToSignature(value.metaType()));
        EXPECT_EQ(PropertyCall(table, QStringLiteral("Set"), {tableIface, QStringLiteral("StartTime"), wrapped(value)})
                      .errorName(),
                  invalid);
    }

    // Nothing changed, and the next calls are answered.
    EXPECT_EQ(Plain(PropertyCall(table, QStringLiteral("Get"), {tableIface, QStringLiteral("StartTime")}).arguments().value(0)),
              time);
    EXPECT_EQ(Plain(PropertyCall(table, QStringLiteral("Get"), {tableIface, QStringLiteral("Depth")}).arguments().value(0)),
              QVariant(12));
    EXPECT_EQ(Plain(PropertyCall(order, QStringLiteral("Get"), {orderIface, QStringLiteral("Price2")}).arguments().value(0)),
              QVariant(2.5));
    const QDBusMessage again =
        PropertyCall(table, QStringLiteral("Set"), {tableIface, QStringLiteral("StartTime"), wrapped(45001.5)});
    EXPECT_EQ(again.type(), QDBusMessage::ReplyMessage) << again.errorName().toStdString();
    EXPECT_EQ(Plain(PropertyCall(table, QStringLiteral("Get"), {tableIface, QStringLiteral("StartTime")}).arguments().value(0)),
              QVariant(45001.5));
    // An empty array of variants is still nothing, as the terminal sends it.
    EXPECT_EQ(PropertyCall(table, QStringLiteral("Set"),
                           {tableIface, QStringLiteral("EndTime"), wrapped(QVariant::fromValue(QList<QDBusVariant>{}))})
                  .type(),
              QDBusMessage::ReplyMessage);
    EXPECT_TRUE(s_terminal->Running());
}

// Last: ends the suite's terminal.
TEST_F(ServerTest, RegisteredTheBusStartsATerminalForAClient)
{
    const QString file = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/dbus-1/services/org.vormlink.Terminal.service");
    // Both starts end at once (the program does not run on).
    Terminal::RunToEnd({QStringLiteral("--register")});
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    written.close();
    EXPECT_TRUE(text.contains(QStringLiteral("Name=org.vormlink.Terminal\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=%1 --automation\n").arg(QStringLiteral(VL_TERMINAL_BIN))));
    Terminal::RunToEnd({QStringLiteral("--unregister")});
    EXPECT_FALSE(QFile::exists(file));
    Terminal::RunToEnd({QStringLiteral("--register")});
    ASSERT_TRUE(QFile::exists(file));

    {
        auto face = NewFace();
        m_created.clear();  // the terminal takes them with it
        ASSERT_TRUE(Done(face->proxy->CloseApp()));
    }
    ASSERT_TRUE(s_terminal->Process()->waitForFinished(testwait::kHangMs));
    ASSERT_TRUE(WaitUntil([] { return !NameOwned(); }));

    // Nothing runs: the call starts a terminal, whose slots do not connect.
    m_factory.setTimeout(90000);
    const QString path = Create(QStringLiteral("Vormlink.SlotFace.1"));
    ASSERT_FALSE(path.isEmpty());
    m_created.clear();
    VlSlotFaceProxy face(kService, path, Bus());
    QDBusPendingReply<QDBusVariant> slot = face.GetSlot(0);
    ASSERT_TRUE(Done(slot));
    VlSlotProxy slotObject(kService, qvariant_cast<QDBusObjectPath>(slot.value().variant()).path(), Bus());
    // Its start, the connections at start included, ran before it answered.
    QDBusPendingReply<int> state = slotObject.GetCurrentState();
    ASSERT_TRUE(Done(state));
    EXPECT_EQ(state.value(), 0);
    ASSERT_TRUE(Done(face.CloseApp()));
    EXPECT_TRUE(WaitUntil([] { return !NameOwned(); }));
    Terminal::RunToEnd({QStringLiteral("--unregister")});
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
