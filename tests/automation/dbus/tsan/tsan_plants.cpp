// Faults of our own for ThreadSanitizer to report, each planted where the
// project's suppressions (scripts/tsan.supp) must not hide it. The suite
// tsan_suppressions_test runs each in a process of its own, with the
// suppressions `make tsan` gives, and reads the reports:
//   dbus-unlock   a method served over a D-Bus connection, through an
//                 adaptor generated as the terminal's are, unlocks a mutex
//                 nothing locked: Qt D-Bus's frames are under it;
//   filter-read   an application event filter reads a slot message a worker
//                 posted before its receiver has taken it over: Qt Core's
//                 frames are under it;
//   string-race   one thread assigns a text member while another copies
//                 it, no lock between them: the assignment is Qt Core's,
//                 built with the sanitizer here (cmake/TsanQtAssign.cpp).
// The exit status is 0 once the plant has run.
#include "tests/automation/dbus/tsan/PlantedService.h"
#include "tests/automation/dbus/tsan/plantadaptor.h"

#include "session/SlotMessages.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusServer>
#include <QDeadlineTimer>
#include <QDir>

#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>

int CPlantedService::UnlockUnlocked()
{
    m_lock.unlock();
    return 1;
}

namespace {

constexpr int kHangMs = 60000;

bool RunEventsUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(kHangMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

int UnlockUnderADBusMethod()
{
    // Left to the process's end: the connection's thread lets go of the
    // objects it served as it closes, after this returns.
    auto* service = new CPlantedService;
    new CPlantAdaptor(service);
    // A connection of its own, peer to peer: no bus needed.
    QDBusServer listener(QStringLiteral("unix:tmpdir=") + QDir::tempPath());
    std::optional<QDBusConnection> served;
    QObject::connect(&listener, &QDBusServer::newConnection, [&](const QDBusConnection& connection) {
        served.emplace(connection);
        served->registerObject(QStringLiteral("/plant"), service, QDBusConnection::ExportAdaptors);
    });
    const QDBusConnection client = QDBusConnection::connectToPeer(listener.address(), QStringLiteral("plant"));
    if (!RunEventsUntil([&] { return served.has_value(); }) || !client.isConnected()) {
        std::fprintf(stderr, "no peer connection: %s\n", qPrintable(client.lastError().message()));
        return 1;
    }
    const QDBusPendingReply<int> reply = client.asyncCall(QDBusMessage::createMethodCall(
        QString(), QStringLiteral("/plant"), QStringLiteral("org.vormlink.Plant"), QStringLiteral("UnlockUnlocked")));
    const bool answered = RunEventsUntil([&] { return reply.isFinished(); });
    if (!answered || reply.isError() || reply.value() != 1) {
        std::fprintf(stderr, "the method was not answered: %s\n", qPrintable(reply.error().message()));
        return 1;
    }
    QDBusConnection::disconnectFromPeer(QStringLiteral("plant"));
    return 0;
}

constexpr int kMessage = 1;

// A slot message's receiver, taking over what the worker handed it.
class CReceiver : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (SlotMessageEvent* message = SlotMessageEvent::From(this, e)) {
            value = message->Value();
            return true;
        }
        return QObject::event(e);
    }
    int64_t value = -1;
};

// The fault: the filter reads the event before anything took it over.
class CCarelessFilter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == SlotMessageEvent::TypeOf(kMessage))
            ++seen;
        return false;
    }
    int seen = 0;
};

int FilterReadsAWorkersMessage()
{
    CReceiver receiver;
    CCarelessFilter filter;
    QCoreApplication::instance()->installEventFilter(&filter);
    std::atomic<bool> read{false};
    std::thread worker([&] {
        PostSlotMessage(&receiver, kMessage, 0, 7);
        // Alive until the message was read: a join would order the two
        // threads before the read.
        const QDeadlineTimer deadline(kHangMs);
        while (!read.load() && !deadline.hasExpired())
            std::this_thread::yield();
    });
    const bool arrived = RunEventsUntil([&] { return receiver.value == 7; });
    read.store(true);
    worker.join();
    QCoreApplication::instance()->removeEventFilter(&filter);
    if (!arrived || filter.seen != 1) {
        std::fprintf(stderr, "the message did not pass the filter once: %d\n", filter.seen);
        return 1;
    }
    return 0;
}

// A text two threads share, carelessly: nothing guards it.
class CCarelessText {
public:
    // Out of line: Qt Core's copy assignment, or in this build the one
    // built with the sanitizer; it writes the member and lets go of the old
    // text.
    void Set(const QString& text) { m_text = text; }
    // Inline: the copy reads the member and counts a reference to its text.
    QString Get() const { return m_text; }

private:
    QString m_text;
};

bool WaitFor(const std::atomic<bool>& flag)
{
    const QDeadlineTimer deadline(kHangMs);
    // Relaxed: the flags order nothing, for the sanitizer either; a join
    // or an acquire would order the two threads' accesses.
    while (!flag.load(std::memory_order_relaxed) && !deadline.hasExpired())
        std::this_thread::yield();
    return flag.load(std::memory_order_relaxed);
}

int AssignsATextWhileAnotherThreadCopiesIt()
{
    CCarelessText shared;
    // Written before the writer starts: ordered, no fault.
    shared.Set(QString::number(1) + QStringLiteral(" the first text"));
    std::atomic<bool> copied{false};
    std::atomic<bool> assigned{false};
    std::thread writer([&] {
        // The fault: the reader copied the first text, and nothing orders
        // that copy before this assignment, which frees the first text.
        if (WaitFor(copied))
            shared.Set(QString::number(2) + QStringLiteral(" the second text"));
        assigned.store(true, std::memory_order_relaxed);
    });
    // The copy is gone before the writer assigns, so that the writer's
    // assignment lets go of the first text's last reference.
    const bool first = shared.Get().startsWith(QLatin1Char('1'));
    copied.store(true, std::memory_order_relaxed);
    const bool written = WaitFor(assigned);
    const QString second = shared.Get();
    // Joined after the second copy: a join before it would order the copy
    // after the assignment.
    writer.join();
    if (!first || !written || !second.startsWith(QLatin1Char('2'))) {
        std::fprintf(stderr, "the texts were not copied as planted: %s\n", qPrintable(second));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString plant = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (plant == QLatin1String("dbus-unlock"))
        return UnlockUnderADBusMethod();
    if (plant == QLatin1String("filter-read"))
        return FilterReadsAWorkersMessage();
    if (plant == QLatin1String("string-race"))
        return AssignsATextWhileAnotherThreadCopiesIt();
    std::fprintf(stderr, "usage: %s dbus-unlock|filter-read|string-race\n", argv[0]);
    return 2;
}
