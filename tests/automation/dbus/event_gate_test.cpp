// The gate of events to clients that do not read: the bus's refusals it
// recognises, how long it holds a refused client's events back and what it
// sums up; and on the private bus, a stopped client refused and held back
// while a client that reads gets every event, in order.
#include "BusFixture.h"

#include "automation/dbus/DBusEventGate.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using bus::Bus;
using bus::StoppedClient;
using bus::WaitUntil;

// What the bus daemon answers a signal it refused, as it writes it.
constexpr const char* kRefusal =
    "Rejected: destination has a full message queue, 0 matched rules; type=\"signal\", sender=\":1.0\" (uid=0 "
    "pid=5542 comm=\"vormlink\") interface=\"org.vormlink.Terminal.SlotFace\" member=\"AddRow\" error "
    "name=\"(unset)\" requested_reply=\"0\" destination=\":1.17\" (uid=0 pid=6766 comm=\"script\")";

TEST(DBusEventGate, RecognisesTheBusRefusingASignalForAClient)
{
    struct Case {
        const char* error;
        QByteArray text;
        const char* client;
    };
    const QByteArray refusal(kRefusal);
    QByteArray call = refusal;
    call.replace("type=\"signal\"", "type=\"method_call\"");
    QByteArray wellKnown = refusal;
    wellKnown.replace("destination=\":1.17\"", "destination=\"org.example.Name\"");
    QByteArray cut = refusal.left(refusal.indexOf("destination=") + 14);
    for (const Case& c : {Case{"org.freedesktop.DBus.Error.LimitsExceeded", refusal, ":1.17"},
                          Case{"org.freedesktop.DBus.Error.AccessDenied", refusal, ""},
                          Case{"org.freedesktop.DBus.Error.LimitsExceeded", call, ""},
                          Case{"org.freedesktop.DBus.Error.LimitsExceeded", wellKnown, ""},
                          Case{"org.freedesktop.DBus.Error.LimitsExceeded", cut, ""},
                          Case{"org.freedesktop.DBus.Error.LimitsExceeded", QByteArray(), ""}}) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(CDBusEventGate::RefusedDestination(c.error, c.text.isNull() ? nullptr : c.text.constData()),
                  QString::fromLatin1(c.client));
    }
    EXPECT_TRUE(CDBusEventGate::RefusedDestination(nullptr, kRefusal).isEmpty());
}

TEST(DBusEventGate, HoldsARefusedClientBackForAWhileAndSumsItUpOnce)
{
    CDBusEventGate gate(QDBusConnection(QStringLiteral("none")));
    EXPECT_FALSE(gate.Watching());
    EXPECT_TRUE(gate.Admit(QStringLiteral(":1.5")));
    EXPECT_TRUE(gate.TakeSummary().isEmpty());

    gate.Refused(QStringLiteral(":1.5"));
    gate.Refused(QStringLiteral(":1.5"));
    EXPECT_FALSE(gate.Admit(QStringLiteral(":1.5")));
    EXPECT_FALSE(gate.Admit(QStringLiteral(":1.5")));
    EXPECT_FALSE(gate.Admit(QStringLiteral(":1.5")));
    EXPECT_TRUE(gate.Admit(QStringLiteral(":1.6")));  // others go on

    const QStringList lines = gate.TakeSummary();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral(":1.5"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("refused 2 and 3 more"))) << lines[0].toStdString();
    // Said once: the counts start again.
    EXPECT_TRUE(gate.TakeSummary().isEmpty());

    // After the hold its events flow again, until the next refusal.
    QThread::msleep(std::chrono::milliseconds(CDBusEventGate::kHold).count() + 50);
    EXPECT_TRUE(gate.Admit(QStringLiteral(":1.5")));
    gate.Refused(QStringLiteral(":1.5"));
    EXPECT_FALSE(gate.Admit(QStringLiteral(":1.5")));
    gate.Forget(QStringLiteral(":1.5"));
    EXPECT_TRUE(gate.Admit(QStringLiteral(":1.5")));
    EXPECT_TRUE(gate.TakeSummary().isEmpty());
}

class Reader : public QObject {
    Q_OBJECT
public:
    std::vector<int> seen;
public Q_SLOTS:
    void Take(const QDBusMessage& m) { seen.push_back(m.arguments().value(0).toInt()); }
};

QDBusMessage Event(const QString& to, int n, const QByteArray& payload)
{
    QDBusMessage m = QDBusMessage::createTargetedSignal(to, QStringLiteral("/gate"), QStringLiteral("org.example.Gate"),
                                                        QStringLiteral("Event"));
    m << n << payload;
    return m;
}

TEST(DBusEventGate, AStoppedClientIsHeldBackWhileAReadingOneGetsEveryEventInOrder)
{
    StoppedClient stopped;
    ASSERT_FALSE(stopped.Name().isEmpty());
    QDBusConnection reader = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("gate-reader"));
    ASSERT_TRUE(reader.isConnected());
    Reader got;
    ASSERT_TRUE(reader.connect(QString(), QStringLiteral("/gate"), QStringLiteral("org.example.Gate"),
                               QStringLiteral("Event"), &got, SLOT(Take(QDBusMessage))));

    CDBusEventGate gate(Bus());
    ASSERT_TRUE(gate.Watching());
    // Events big enough to fill the stopped client's queue at the bus soon.
    const QByteArray payload(2000, 'x');
    int sentToStopped = 0;
    int sentToReader = 0;
    int heldBack = 0;
    bool refused = false;
    int n = 0;
    // Until the gate has held back plenty (a hang ends it, however busy the machine).
    QElapsedTimer clock;
    clock.start();
    for (; !(refused && heldBack > 1000) && clock.elapsed() < testwait::kHangMs; ++n) {
        if (gate.Admit(stopped.Name())) {
            Bus().send(Event(stopped.Name(), n, payload));
            ++sentToStopped;
        } else {
            ++heldBack;
            refused = true;
        }
        if (n % 10 == 0) {
            Bus().send(Event(reader.baseService(), sentToReader++, QByteArray()));
            QCoreApplication::processEvents();
        }
        if (n % 200 == 0)
            QThread::msleep(1);  // the refusals come back meanwhile
    }
    EXPECT_TRUE(refused);
    EXPECT_GT(heldBack, 1000);
    EXPECT_EQ(sentToStopped + heldBack, n);
    ASSERT_TRUE(WaitUntil([&] { return int(got.seen.size()) >= sentToReader; }));
    ASSERT_EQ(int(got.seen.size()), sentToReader);
    for (int i = 0; i < sentToReader; ++i)
        ASSERT_EQ(got.seen[size_t(i)], i);

    bus::ExpectOneSummaryNaming(gate.TakeSummary(), stopped.Name());
    QDBusConnection::disconnectFromBus(QStringLiteral("gate-reader"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bus::RunSuiteWithStoppedClients(argc, argv);
}

#include "event_gate_test.moc"
