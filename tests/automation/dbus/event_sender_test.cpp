// The thread that sends the server's events: the user-interface thread only
// hands rows over, whatever the bus does, until one client's rows pile up;
// each client's rows go out in the order they were posted, none lost; a
// reply's flush waits for that client's rows only; rows to a client the gate
// holds back are not sent; and on the private bus, a stopped client costs a
// reading one none of its events.
#include "BusFixture.h"

#include "automation/RowArrays.h"
#include "automation/dbus/DBusEventGate.h"
#include "automation/dbus/DBusEventSender.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using bus::Bus;
using bus::StoppedClient;
using bus::WaitUntil;

// The senders of these tests live on the heap, as the server's does: a
// sender's mutex on the stack where an earlier test's was looks to
// ThreadSanitizer like that earlier one, still in use.

const QString kA = QStringLiteral(":1.10");
const QString kB = QStringLiteral(":1.11");

// A bus that takes nothing until it is opened, and records what it took.
class HeldBus {
public:
    void Send(const QDBusMessage& m)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_open.wait(hold, [&] { return m_opened; });
        m_sent[m.service()].push_back(m.arguments().value(0).toInt());
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_opened = true;
        }
        m_open.notify_all();
    }
    std::vector<int> Sent(const QString& client)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_sent[client];
    }

private:
    std::mutex m_lock;
    std::condition_variable m_open;
    bool m_opened = false;
    std::map<QString, std::vector<int>> m_sent;
};

void Post(CDBusEventSender& sender, const QString& client, int n)
{
    sender.Post(client, QStringLiteral("/t"), QStringLiteral("org.example.T"), QStringLiteral("Row"), {n});
}

std::vector<int> Counting(int count)
{
    std::vector<int> v;
    for (int i = 0; i < count; ++i)
        v.push_back(i);
    return v;
}

TEST(DBusEventSender, PostingNeverWaitsForTheBusUntilAClientsRowsPileUpAndLosesNone)
{
    HeldBus bus;
    constexpr int kOver = 500;
    constexpr int kOthers = 1000;
    {
        auto owned = std::make_unique<CDBusEventSender>([&](const QDBusMessage& m) { bus.Send(m); });
        CDBusEventSender& sender = *owned;
        // The bus takes nothing; a client's rows up to its limit, and another
        // client's, are handed over all the same.
        for (int i = 0; i < CDBusEventSender::kMaxQueued; ++i)
            Post(sender, kA, i);
        for (int i = 0; i < kOthers; ++i)
            Post(sender, kB, i);
        // Beyond the limit a post waits until the bus takes rows: none is lost.
        std::thread opener([&] { bus.Open(); });
        for (int i = CDBusEventSender::kMaxQueued; i < CDBusEventSender::kMaxQueued + kOver; ++i)
            Post(sender, kA, i);
        opener.join();
        // The sender's end sends what is still queued.
    }
    EXPECT_EQ(bus.Sent(kA), Counting(CDBusEventSender::kMaxQueued + kOver));
    EXPECT_EQ(bus.Sent(kB), Counting(kOthers));
}

TEST(DBusEventSender, AFlushWaitsForTheClientsRowsAndReturnsAtOnceForAClientWithNone)
{
    HeldBus bus;
    auto owned = std::make_unique<CDBusEventSender>([&](const QDBusMessage& m) { bus.Send(m); });
    CDBusEventSender& sender = *owned;
    for (int i = 0; i < 300; ++i)
        Post(sender, kA, i);
    // The bus is stuck on A's rows: a client with nothing queued does not wait.
    sender.FlushTo(kB);
    sender.FlushTo(QStringLiteral(":1.99"));
    EXPECT_GT(sender.Queued(), 0);

    Post(sender, kB, 0);
    Post(sender, kB, 1);
    std::thread opener([&] { bus.Open(); });
    sender.FlushTo(kB);
    EXPECT_EQ(bus.Sent(kB), Counting(2));
    opener.join();
    sender.Flush();
    EXPECT_EQ(bus.Sent(kA), Counting(300));
    EXPECT_EQ(sender.Queued(), 0);
}

TEST(DBusEventSender, RowsToAClientTheGateHoldsBackAreNotSent)
{
    std::mutex lock;
    std::map<QString, std::vector<int>> sent;
    auto owned = std::make_unique<CDBusEventSender>(
        [&](const QDBusMessage& m) {
            std::lock_guard<std::mutex> hold(lock);
            sent[m.service()].push_back(m.arguments().value(0).toInt());
        },
        [](const QString& client) { return client != kA; });
    CDBusEventSender& sender = *owned;
    for (int i = 0; i < 100; ++i) {
        Post(sender, kA, i);
        Post(sender, kB, i);
    }
    sender.Flush();
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_TRUE(sent[kA].empty());
    EXPECT_EQ(sent[kB], Counting(100));
}

// The values an event leaves to the sender take their places among its
// arguments, in the bus's form: each wrapped as a variant, an array's items
// too, a null text an empty one; the others stay as they were posted.
TEST(DBusEventSender, ValuesLeftToTheSenderArriveInTheirPlacesInTheBusForm)
{
    std::mutex lock;
    QVariantList got;
    auto owned = std::make_unique<CDBusEventSender>([&](const QDBusMessage& m) {
        std::lock_guard<std::mutex> hold(lock);
        got = m.arguments();
    });
    const Variant fields = Variant::FromArray({Variant::I4(7), Variant::Text(QString()), Variant::R8(2.5),
                                               Variant::Date(45000.5), Variant(),
                                               Variant::FromArray({Variant::Bool(true), Variant::Text(QStringLiteral("x"))})});
    owned->Post(kA, QStringLiteral("/t"), QStringLiteral("org.example.T"), QStringLiteral("AddRow"),
                {11, QVariant(), QStringLiteral("after")}, {{1, fields}});
    owned->Flush();
    std::lock_guard<std::mutex> hold(lock);
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0].toInt(), 11);
    EXPECT_EQ(got[2].toString(), QStringLiteral("after"));
    ASSERT_EQ(got[1].metaType(), QMetaType::fromType<QDBusVariant>());
    const QVariantList items = got[1].value<QDBusVariant>().variant().toList();
    ASSERT_EQ(items.size(), 6);
    auto item = [&](int i) { return items[i].value<QDBusVariant>().variant(); };
    EXPECT_EQ(item(0).metaType(), QMetaType::fromType<int>());
    EXPECT_EQ(item(0).toInt(), 7);
    EXPECT_EQ(item(1).metaType(), QMetaType::fromType<QString>());
    EXPECT_FALSE(item(1).toString().isNull());
    EXPECT_TRUE(item(1).toString().isEmpty());
    EXPECT_EQ(item(2).toDouble(), 2.5);
    EXPECT_EQ(item(3).metaType(), QMetaType::fromType<double>());
    EXPECT_EQ(item(3).toDouble(), 45000.5);
    EXPECT_EQ(item(4).metaType(), QMetaType::fromType<QVariantList>());
    EXPECT_TRUE(item(4).toList().isEmpty());
    const QVariantList nested = item(5).toList();
    ASSERT_EQ(nested.size(), 2);
    EXPECT_EQ(nested[0].value<QDBusVariant>().variant().metaType(), QMetaType::fromType<bool>());
    EXPECT_TRUE(nested[0].value<QDBusVariant>().variant().toBool());
    EXPECT_EQ(nested[1].value<QDBusVariant>().variant().toString(), QStringLiteral("x"));
}

// What a client received, one line per event: its name, its numbers and,
// for a row's event, the values of its row.
struct Received {
    std::mutex lock;
    std::map<QString, std::vector<QString>> lines;
    void Take(const QDBusMessage& m)
    {
        QStringList parts{m.path(), m.member()};
        for (const QVariant& a : m.arguments()) {
            if (a.metaType() == QMetaType::fromType<QDBusVariant>()) {
                for (const QVariant& item : a.value<QDBusVariant>().variant().toList())
                    parts << item.value<QDBusVariant>().variant().toString();
            } else {
                parts << a.toString();
            }
        }
        std::lock_guard<std::mutex> hold(lock);
        lines[m.service()].push_back(parts.join(u' '));
    }
    std::vector<QString> Of(const QString& client)
    {
        std::lock_guard<std::mutex> hold(lock);
        return lines[client];
    }
};

// A row's values in an array taken where rows are made, so that arrays given
// back by the sender are filled again while it sends.
Variant RowValues(int n)
{
    Variant::Array items = row_arrays::Take();
    items.push_back(Variant::I4(n));
    items.push_back(Variant::Text(QStringLiteral("row %1").arg(n)));
    return Variant::FromArray(std::move(items));
}

// Rows of two clients posted in turn with other events between them, to two
// objects and by two names, a flush to one client halfway and the bus slow:
// each client gets its own rows and events, every one, in the order they
// were posted, each row with its own values, object and name, whatever
// arrays the sender gave back meanwhile.
TEST(DBusEventSender, RowsAndOtherEventsOfTwoClientsKeepTheirOrderAndValuesAcrossAFlush)
{
    Received got;
    std::atomic<int> slow{0};
    auto owned = std::make_unique<CDBusEventSender>([&](const QDBusMessage& m) {
        if (++slow % 97 == 0)
            std::this_thread::yield();
        got.Take(m);
    });
    CDBusEventSender& sender = *owned;
    std::map<QString, std::vector<QString>> expected;
    // Runs of rows to one object, then to another: each goes where it was sent.
    const QString paths[] = {QStringLiteral("/t/1"), QStringLiteral("/t/2")};
    auto row = [&](const QString& client, int n) {
        const QString& path = paths[(n / 7) % 2];
        const QString name = n % 5 ? QStringLiteral("AddRow") : QStringLiteral("UpdateRow");
        sender.PostRow(client, path, QStringLiteral("org.example.T"), name, {1, 2, 3, n}, 4, RowValues(n));
        expected[client].push_back(QStringLiteral("%1 %2 1 2 3 %3 %3 row %3").arg(path, name).arg(n));
    };
    auto other = [&](const QString& client, int n) {
        sender.Post(client, paths[0], QStringLiteral("org.example.T"), QStringLiteral("ReplEnd"), {n, 9});
        expected[client].push_back(QStringLiteral("%1 ReplEnd %2 9").arg(paths[0]).arg(n));
    };
    for (int n = 0; n < 1000; ++n) {
        row(kA, n);
        if (n % 3 == 0)
            row(kB, n);
        if (n % 50 == 0) {
            other(kA, n);
            other(kB, n);
        }
        if (n == 500) {
            // As before a reply to A: A's events so far are out, in order.
            sender.FlushTo(kA);
            const std::vector<QString> sofar = got.Of(kA);
            EXPECT_EQ(sofar, expected[kA]);
        }
    }
    sender.Flush();
    EXPECT_EQ(got.Of(kA), expected[kA]);
    EXPECT_EQ(got.Of(kB), expected[kB]);
}

// A client that left the bus still gets what was queued to it before, and a
// flush to it afterwards returns at once.
TEST(DBusEventSender, AClientForgottenWithRowsQueuedLosesNoneOfThem)
{
    HeldBus bus;
    auto owned = std::make_unique<CDBusEventSender>([&](const QDBusMessage& m) { bus.Send(m); });
    CDBusEventSender& sender = *owned;
    for (int i = 0; i < 200; ++i)
        Post(sender, kA, i);
    sender.Forget(kA);
    bus.Open();
    sender.Flush();
    EXPECT_EQ(bus.Sent(kA), Counting(200));
    sender.FlushTo(kA);
    EXPECT_EQ(sender.Queued(), 0);
}

// A row's event has the form every event of a row had: four ints, then the
// row's values as one variant of variants.
TEST(DBusEventSender, ARowsEventHasTheSameArgumentsAsAnEventWithItsValuesLeftToTheSender)
{
    std::mutex lock;
    std::vector<QVariantList> got;
    auto owned = std::make_unique<CDBusEventSender>([&](const QDBusMessage& m) {
        std::lock_guard<std::mutex> hold(lock);
        got.push_back(m.arguments());
    });
    const Variant fields = Variant::FromArray({Variant::I8(5), Variant::Text(QString()), Variant::Date(45000.5)});
    owned->Post(kA, QStringLiteral("/t"), QStringLiteral("org.example.T"), QStringLiteral("AddRow"),
                {7, 0, 3, 11, QVariant()}, {{4, fields}});
    owned->PostRow(kA, QStringLiteral("/t"), QStringLiteral("org.example.T"), QStringLiteral("AddRow"), {7, 0, 3, 11},
                   4, fields);
    owned->Flush();
    std::lock_guard<std::mutex> hold(lock);
    ASSERT_EQ(got.size(), 2u);
    ASSERT_EQ(got[1].size(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(got[1][i].metaType(), QMetaType::fromType<int>()) << i;
    // The bus writes each out by its type.
    auto types = [](const QVariantList& args) {
        QStringList names;
        for (const QVariant& v : args)
            names << QString::fromLatin1(v.metaType().name());
        return names;
    };
    EXPECT_EQ(types(got[1]), types(got[0]));
    EXPECT_EQ(types(got[1]), (QStringList{QStringLiteral("int"), QStringLiteral("int"), QStringLiteral("int"),
                                          QStringLiteral("int"), QStringLiteral("QDBusVariant")}));
    const QVariantList a = got[0][4].value<QDBusVariant>().variant().toList();
    const QVariantList b = got[1][4].value<QDBusVariant>().variant().toList();
    ASSERT_EQ(b.size(), a.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QVariant x = a[i].value<QDBusVariant>().variant();
        const QVariant y = b[i].value<QDBusVariant>().variant();
        EXPECT_EQ(y.metaType(), x.metaType()) << i;
        EXPECT_EQ(y, x) << i;
    }
}

class Reader : public QObject {
    Q_OBJECT
public:
    std::vector<int> seen;
public Q_SLOTS:
    void Take(const QDBusMessage& m) { seen.push_back(m.arguments().value(0).toInt()); }
};

TEST(DBusEventSender, OnTheBusAStoppedClientCostsAReadingOneNoneOfItsEvents)
{
    StoppedClient stopped;
    ASSERT_FALSE(stopped.Name().isEmpty());
    QDBusConnection reader = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("sender-reader"));
    ASSERT_TRUE(reader.isConnected());
    Reader got;
    ASSERT_TRUE(reader.connect(QString(), QStringLiteral("/t"), QStringLiteral("org.example.T"), QStringLiteral("Row"),
                               &got, SLOT(Take(QDBusMessage))));
    CDBusEventGate gate(Bus());
    ASSERT_TRUE(gate.Watching());
    {
        auto owned = std::make_unique<CDBusEventSender>(Bus(), [&](const QString& client) { return gate.Admit(client); });
        CDBusEventSender& sender = *owned;
        // Rows big enough to fill the stopped client's queue at the bus many
        // times over; this thread only hands them over.
        const QByteArray payload(2000, 'x');
        constexpr int kRows = 20000;
        int toReader = 0;
        for (int n = 0; n < kRows; ++n) {
            if (gate.Admit(stopped.Name()))
                sender.Post(stopped.Name(), QStringLiteral("/t"), QStringLiteral("org.example.T"), QStringLiteral("Row"),
                            {n, payload});
            if (n % 10 == 0)
                sender.Post(reader.baseService(), QStringLiteral("/t"), QStringLiteral("org.example.T"),
                            QStringLiteral("Row"), {toReader++});
        }
        // As before a reply to the reader: its rows are with the connection.
        sender.FlushTo(reader.baseService());
        ASSERT_TRUE(WaitUntil([&] { return int(got.seen.size()) >= toReader; }));
        EXPECT_EQ(got.seen, Counting(toReader));
    }
    bus::ExpectOneSummaryNaming(gate.TakeSummary(), stopped.Name());
    QDBusConnection::disconnectFromBus(QStringLiteral("sender-reader"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bus::RunSuiteWithStoppedClients(argc, argv);
}

#include "event_sender_test.moc"
