#pragma once
// What the suites of the automation server share: the local gateway in this
// process, a terminal process on the private bus with slots 00 and 01
// pointed at the gateway, signals recorded in arrival order, bounded waits,
// and the contract files.
#include "tests/support/EventWait.h"

#include "tools/gateway/LocalGateway.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/types.h>
#include <vector>

namespace bus {

inline const QString kService = QStringLiteral("org.vormlink.Terminal");
inline const QString kRoot = QStringLiteral("/org/vormlink/Terminal");

QDBusConnection Bus();

// A suite run by itself, outside run-under-bus.sh (as `make tsan` runs its
// suites), runs again under it: returns the exit code of that run, or -1
// when this process already has its private bus.
int RunUnderPrivateBus(int argc, char** argv);

// Waits for a call's reply; a failed test, with the bus's error, when the
// call failed.
template <class Reply>
bool Done(Reply&& reply)
{
    reply.waitForFinished();
    if (reply.isError())
        ADD_FAILURE() << reply.error().name().toStdString() << ": " << reply.error().message().toStdString();
    return !reply.isError();
}

// An object the factory makes for a class ("Security", "Order"...); its
// path, or "" (a failed test) when the factory refused.
template <class Factory>
QString CreateObjectPath(Factory& factory, const QString& cls)
{
    auto reply = factory.CreateObject(QStringLiteral("Vormlink.%1.1").arg(cls));
    return Done(reply) ? reply.value().path() : QString();
}

// A method call on the terminal's object, answered or failed within a minute.
QDBusMessage CallMethod(const QString& path, const QString& iface, const QString& method, const QVariantList& args);

// Pumps events until `done` holds or `ms` pass (only a hang gets there);
// the last answer of `done`.
bool WaitUntil(const std::function<bool()>& done, int ms = testwait::kHangMs);

// One signal as it arrived.
struct Signal {
    QString path;
    QString name;
    QVariantList args;
};

// Records the signals of the named members of an interface at a path.
class Recorder : public QObject {
    Q_OBJECT
public:
    void Listen(const QString& path, const QString& iface, const QStringList& names);
    // The names of the signals in arrival order.
    QStringList Names() const;
    int Count(const QString& name) const;
    const Signal* Last(const QString& name) const;
    void Clear() { seen.clear(); }
    std::vector<Signal> seen;

public Q_SLOTS:
    void Take(const QDBusMessage& message);
};

// Synchronized comes before the terminal has restored the slot's windows,
// and only after that does the slot count as connected and take a client's
// tables. Waits, up to `ms`, until the slot of the SlotFace object at
// `facePath` does; false, with a failed test, when it never did.
bool WaitUntilConnected(const QString& facePath, int slot, int ms = testwait::kHangMs);

// The values of an av (as a D-Bus variant or argument), unwrapped.
QVariantList Items(const QVariant& value);
// A value unwrapped from its variant (a{sv} becomes a QVariantMap).
QVariant Plain(const QVariant& value);

// The gateway of the suites' terminal: the demo market, its login giving
// OrdersOffset `ordersOffset`.
std::unique_ptr<gateway::CLocalGateway> StartGateway(int64_t ordersOffset);

// The trade numbers of the gateway's market, ascending.
QList<qlonglong> MarketTradeNumbers(gateway::CLocalGateway& gate);

// The profile of the terminal: slots 00 and 01 at the gateway as "demo".
QString ProfilePath();
void WriteProfile(int port);

// A terminal process. Start waits until it owns the name (bounded).
class Terminal {
public:
    ~Terminal();
    bool Start(const QStringList& arguments = {});
    // Runs a start that ends by itself (--register ...); its exit code.
    static int RunToEnd(const QStringList& arguments);
    // Ends it: the client's CloseApp if given a face path, else a signal.
    void Stop();
    bool Running() const { return m_process && m_process->state() != QProcess::NotRunning; }
    QProcess* Process() { return m_process.get(); }

private:
    std::unique_ptr<QProcess> m_process;
};

bool NameOwned();

// A client on the bus that is stopped: it reads nothing. It is this program
// again, whose main, seeing kIdleClient set, calls RunIdleClient.
//
// It is started by posix_spawn, not QProcess: QProcess starts a program
// through clone() sharing this process's memory until the exec, which
// ThreadSanitizer's clone hook takes for a fork and so books the child's side
// in this thread's own state. Its locks are invisible to ThreadSanitizer from
// then on, and everything this thread hands another thread under a lock is
// reported as a race.
class StoppedClient {
public:
    static constexpr const char* kIdleClient = "VL_IDLE_BUS_CLIENT";
    StoppedClient();
    ~StoppedClient();
    StoppedClient(const StoppedClient&) = delete;
    StoppedClient& operator=(const StoppedClient&) = delete;
    // Its unique bus name; empty when it could not be started.
    const QString& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    QString m_name;
};
// The stopped client's side: says its bus name on its output and waits.
[[noreturn]] void RunIdleClient();
// The main of a suite that starts StoppedClients, after its application
// object: the stopped client's side when this program is one, else the
// suite on a private bus.
int RunSuiteWithStoppedClients(int argc, char** argv);
// The gate's summary after a stopped client was held back: one line, naming it.
void ExpectOneSummaryNaming(const QStringList& lines, const QString& client);

// The <interface> element of the name in an introspection text or contract
// file, normalised (members and arguments with their attributes, sorted
// attribute order), or empty when absent.
QString InterfaceOf(const QString& xml, const QString& name);
QString ContractFile(const QString& className);
QString Introspect(const QString& path);

} // namespace bus
