#pragma once
// An automation client beside the trader, for suites that race the two: a
// session bus of the suite's own (a dbus-daemon on a socket in a temporary
// folder, stopped with the suite), and a client on a thread of its own with
// its own connection to it. Its calls cross the bus and reach the terminal
// wherever the user-interface thread lets events through: inside a
// transaction's wait, a dialog or a menu the trader has open.
#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace racer {

inline const QString kService = QStringLiteral("org.vormlink.Terminal");
inline const QString kRoot = QStringLiteral("/org/vormlink/Terminal");
inline const QString kFactory = QStringLiteral("org.vormlink.Terminal.Factory");
inline const QString kSlotFace = QStringLiteral("org.vormlink.Terminal.SlotFace");

// A call of the client entry object: its method and arguments.
struct CFaceCall {
    QString method;
    QVariantList arguments;
};

// The slot's table settings as a client sets and reads them through the
// client entry object: the n-th of a cycle through Filter1, Filter2, Ticker,
// Period, StartTime, EndTime and Depth set, and three of them read back,
// with values that change with n. A client making them races the slot's
// worker, which opens tables with those settings. The arguments are plain
// values (a trail can write them); the times are texts, which Call sends
// as the variants the contract takes.
inline CFaceCall TableSettingCall(int slot, int n)
{
    const int day = 1 + n % 28;
    const QString time = QStringLiteral("%1.3.2024 %2:00:00").arg(day);
    switch (n % 10) {
    case 0: return {QStringLiteral("SetFilter1"), {slot, n % 3 == 0 ? QString() : QStringLiteral("F%1").arg(n)}};
    case 1: return {QStringLiteral("SetFilter2"), {slot, QStringLiteral("G%1").arg(n)}};
    case 2: return {QStringLiteral("SetTicker"), {slot, n % 4 == 0 ? QString() : QStringLiteral("T%1").arg(n)}};
    case 3: return {QStringLiteral("SetPeriod"), {slot, QString::number(1 + n % 5)}};
    case 4: return {QStringLiteral("SetStartTime"), {slot, time.arg(10)}};
    case 5: return {QStringLiteral("SetEndTime"), {slot, time.arg(18)}};
    case 6: return {QStringLiteral("SetDepth"), {slot, 1 + n % 30}};
    case 7: return {QStringLiteral("GetFilter1"), {slot}};
    case 8: return {QStringLiteral("GetDepth"), {slot}};
    default: return {QStringLiteral("GetStartTime"), {slot}};
    }
}

// The arguments as the bus takes them: the new value of SetStartTime and
// SetEndTime is a variant ("v"), sent as such when given plain.
inline QVariantList BusArguments(const QString& iface, const QString& method, QVariantList args)
{
    const bool timeSetter = method == QLatin1String("SetStartTime") || method == QLatin1String("SetEndTime");
    if (iface == kSlotFace && timeSetter && args.size() >= 2 && args[1].metaType() != QMetaType::fromType<QDBusVariant>())
        args[1] = QVariant::fromValue(QDBusVariant(args[1]));
    return args;
}

// Sets DBUS_SESSION_BUS_ADDRESS for the process, before anything of it
// opens the session bus.
class CPrivateBus {
public:
    CPrivateBus() = default;
    ~CPrivateBus()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(10000);
        }
    }
    CPrivateBus(const CPrivateBus&) = delete;
    CPrivateBus& operator=(const CPrivateBus&) = delete;

    bool Start(QString* error = nullptr)
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(30000) || !m_daemon.waitForReadyRead(30000)) {
            if (error)
                *error = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
            return false;
        }
        m_address = QString::fromLatin1(m_daemon.readLine().trimmed());
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toLatin1());
        return true;
    }
    QString Address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

// Calls run one after another on the client's thread, each blocking that
// thread (never the caller's) until its reply.
class CRacingClient {
public:
    explicit CRacingClient(const QString& address) : m_address(address)
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~CRacingClient()
    {
        {
            std::lock_guard guard(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    CRacingClient(const CRacingClient&) = delete;
    CRacingClient& operator=(const CRacingClient&) = delete;

    // Queues a method call; `answered` runs on the client's thread with the
    // reply (or the error).
    void Call(const QString& path, const QString& iface, const QString& method, const QVariantList& args,
              std::function<void(const QDBusMessage&)> answered = {})
    {
        Post([=](QDBusConnection& bus) {
            QDBusMessage call = QDBusMessage::createMethodCall(kService, path, iface, method);
            call.setArguments(BusArguments(iface, method, args));
            const QDBusMessage reply = bus.call(call, QDBus::Block, 120000);
            if (answered)
                answered(reply);
        });
    }
    // Queues work on the client's thread, with its connection.
    void Post(std::function<void(QDBusConnection&)> work)
    {
        {
            std::lock_guard guard(m_lock);
            m_work.push_back(std::move(work));
            ++m_queued;
        }
        m_wake.notify_all();
    }
    // Every call queued so far has had its answer.
    bool Idle() const { return m_done.load() == m_queued.load(); }
    int Answered() const { return m_done.load(); }

private:
    void Run()
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("racing-client"));
        for (;;) {
            std::function<void(QDBusConnection&)> work;
            {
                std::unique_lock guard(m_lock);
                m_wake.wait(guard, [this] { return m_stop || !m_work.empty(); });
                if (m_work.empty())
                    break;
                work = std::move(m_work.front());
                m_work.pop_front();
            }
            work(bus);
            ++m_done;
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("racing-client"));
    }

    QString m_address;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void(QDBusConnection&)>> m_work;
    bool m_stop = false;
    std::atomic<int> m_queued{0};
    std::atomic<int> m_done{0};
};

} // namespace racer
