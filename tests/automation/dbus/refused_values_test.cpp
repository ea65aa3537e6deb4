// Values the terminal refuses cost it nothing that lasts: a client that
// puts hundreds of values with a refused element somewhere inside (arrays,
// maps, nested arrays, large texts before the refused element) through the
// properties interface and through method arguments gets InvalidArgs each
// time, the terminal's memory comes back to where it was, and a second
// client is answered at once. A message whose value was refused halfway
// through used to stay in the terminal for ever; past the bus library's
// limit of unfreed messages the terminal read nothing more from the bus.
#include "BusFixture.h"

#include "automation/dbus/factoryproxy.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

using namespace bus;

namespace {

QVariant Wrapped(const QVariant& v)
{
    return QVariant::fromValue(QDBusVariant(v));
}

// An array of variants whose last element the terminal refuses.
QVariant RefusedAtTheEnd(QList<QDBusVariant> items, const QVariant& refused)
{
    items << QDBusVariant(refused);
    return QVariant::fromValue(items);
}

// The resident memory of a process, in KiB.
qint64 ResidentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

class RefusedValues : public testing::Test {
protected:
    void SetUp() override
    {
        qDBusRegisterMetaType<QList<QDBusVariant>>();
        m_gateway = StartGateway(500000);
        ASSERT_NE(m_gateway, nullptr);
        WriteProfile(m_gateway->Port());
        // Freed memory is reused at once, not held back to find uses after
        // the free: what the terminal keeps shows in its resident size.
        const QByteArray asan = qgetenv("ASAN_OPTIONS");
        qputenv("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "quarantine_size_mb=0");
        const bool started = m_terminal.Start();
        qputenv("ASAN_OPTIONS", asan);
        ASSERT_TRUE(started) << "the terminal did not take the name";
    }
    void TearDown() override
    {
        m_terminal.Stop();
        if (m_gateway)
            m_gateway->Stop();
    }

    QString Create(const QString& cls) { return CreateObjectPath(m_factory, cls); }
    static QDBusMessage Call(const QString& path, const QString& iface, const QString& method, const QVariantList& args)
    {
        return CallMethod(path, iface, method, args);
    }

    std::unique_ptr<gateway::CLocalGateway> m_gateway;
    Terminal m_terminal;
    VlFactoryProxy m_factory{kService, kRoot, Bus()};
};

TEST_F(RefusedValues, HundredsOfRefusedPutsLeaveNothingBehindAndASecondClientIsAnsweredAtOnce)
{
    const QString table = Create(QStringLiteral("SlotTable"));
    const QString order = Create(QStringLiteral("SfxOrder"));
    const QString slot = Create(QStringLiteral("Slot"));
    const QString face = Create(QStringLiteral("SlotFace"));
    ASSERT_FALSE(table.isEmpty() || order.isEmpty() || slot.isEmpty() || face.isEmpty());
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");

    // Each value ends in an element no member takes, after a large text.
    const QString text(256 * 1024, QLatin1Char('x'));
    const QVariant typed = QVariant::fromValue(QList<int>{7});
    const QVariant map = QVariant::fromValue(QVariantMap{{QStringLiteral("a"), 1}});
    const std::vector<std::pair<const char*, QVariant>> values = {
        {"av[s, ai]", RefusedAtTheEnd({QDBusVariant(text)}, typed)},
        {"av[s, a{sv}]", RefusedAtTheEnd({QDBusVariant(text)}, map)},
        {"av[d, av[s, ai]]", RefusedAtTheEnd({QDBusVariant(2.5)}, RefusedAtTheEnd({QDBusVariant(text)}, typed))},
        {"av[av[av[s, ao]]]",
         RefusedAtTheEnd({}, RefusedAtTheEnd({}, RefusedAtTheEnd({QDBusVariant(text)},
                                                                   QVariant::fromValue(QList<QDBusObjectPath>{
                                                                       QDBusObjectPath(kRoot)}))))},
    };
    // Properties of a variant type, of a plain type and of a record, and
    // variant arguments of methods (a record, a time).
    const std::vector<std::function<QDBusMessage(const QVariant&)>> puts = {
        [&](const QVariant& v) {
            return Call(table, properties, QStringLiteral("Set"),
                        {QStringLiteral("org.vormlink.Terminal.SlotTable"), QStringLiteral("StartTime"), Wrapped(v)});
        },
        [&](const QVariant& v) {
            return Call(order, properties, QStringLiteral("Set"),
                        {QStringLiteral("org.vormlink.Terminal.SfxOrder"), QStringLiteral("Price2"), Wrapped(v)});
        },
        [&](const QVariant& v) {
            return Call(slot, QStringLiteral("org.vormlink.Terminal.Slot"), QStringLiteral("AddFirm"), {Wrapped(v)});
        },
        [&](const QVariant& v) {
            return Call(face, QStringLiteral("org.vormlink.Terminal.SlotFace"), QStringLiteral("SetStartTime"),
                        {0, Wrapped(v)});
        },
    };
    const QString invalid = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    auto round = [&](int times) {
        int refused = 0;
        for (int i = 0; i < times; ++i)
            for (const auto& [name, value] : values)
                for (const auto& put : puts) {
                    const QDBusMessage answer = put(value);
                    EXPECT_EQ(answer.errorName(), invalid) << name;
                    refused += answer.errorName() == invalid;
                }
        return refused;
    };

    // What the terminal takes for its first refusals (code pages, buffers)
    // it keeps: measured from after a first round.
    ASSERT_EQ(round(2), 32);
    const qint64 pid = m_terminal.Process()->processId();
    const qint64 before = ResidentKiB(pid);
    ASSERT_GT(before, 0);
    // 320 refused puts of more than 256 KiB each: 80 MiB, past the bus
    // library's 63 MiB of messages a connection holds.
    ASSERT_EQ(round(20), 320);
    const qint64 after = ResidentKiB(pid);
    std::printf("terminal resident memory: %lld KiB before, %lld KiB after 320 refused puts of 256 KiB texts\n",
                (long long)before, (long long)after);
    EXPECT_LT(after - before, 16 * 1024) << "the refused values stayed: " << after - before << " KiB more";

    // A second client, on a connection of its own, is answered at once.
    QDBusConnection second = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second client"));
    ASSERT_TRUE(second.isConnected());
    {
        VlFactoryProxy factory(kService, kRoot, second);
        QElapsedTimer timer;
        timer.start();
        QDBusPendingReply<QDBusObjectPath> created = factory.CreateObject(QStringLiteral("Vormlink.SfxOrder.1"));
        created.waitForFinished();
        ASSERT_FALSE(created.isError()) << created.error().message().toStdString();
        EXPECT_LT(timer.elapsed(), 5000);
        QDBusPendingReply<> released = factory.Release(created.value());
        released.waitForFinished();
        EXPECT_FALSE(released.isError());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("second client"));

    // The first client is answered as ever.
    const QDBusMessage taken = Call(table, properties, QStringLiteral("Set"),
                                    {QStringLiteral("org.vormlink.Terminal.SlotTable"), QStringLiteral("StartTime"),
                                     Wrapped(45001.5)});
    EXPECT_EQ(taken.type(), QDBusMessage::ReplyMessage) << taken.errorName().toStdString();

    // Ended, the terminal reports no leak (its exit code says so).
    m_terminal.Stop();
    EXPECT_EQ(m_terminal.Process()->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_terminal.Process()->exitCode(), 0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
