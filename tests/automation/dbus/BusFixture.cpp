/*
 * Runs a test suite against a real terminal process over D-Bus and gives it bounded waits, signal
 * recording, value unwrapping and contract texts to compare. A suite first re-executes itself on a
 * private bus. It then starts the gateway in its own process, writes a profile holding the
 * gateway's port, and starts the terminal, in that order, because each step uses what the one
 * before produced. Calls and signal subscriptions share the session bus connection. A stopped
 * client is this same program started again, told by an environment variable to idle.
 */
#include "BusFixture.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bus {

QDBusConnection Bus()
{
    return QDBusConnection::sessionBus();
}

QDBusMessage CallMethod(const QString& path, const QString& iface, const QString& method, const QVariantList& args)
{
    // A refused or timed-out call comes back as an error message, so a test can check its
    // errorName. QDBus::Block runs no event loop: signals that arrive meanwhile reach a Recorder
    // only when events are next processed.
    QDBusMessage m = QDBusMessage::createMethodCall(kService, path, iface, method);
    m.setArguments(args);
    return Bus().call(m, QDBus::Block, 60000);
}

int RunUnderPrivateBus(int argc, char** argv)
{
    if (!qEnvironmentVariableIsEmpty("VL_PRIVATE_BUS"))
        return -1;
    std::vector<char*> arguments = {const_cast<char*>("sh"), const_cast<char*>(VL_RUN_UNDER_BUS)};
    arguments.insert(arguments.end(), argv, argv + argc);
    // execv needs the closing null and returns only on failure. The 127 below is therefore a
    // failed start, and being non-negative it makes the suite's main exit with it.
    arguments.push_back(nullptr);
    ::execv("/bin/sh", arguments.data());
    std::perror("run-under-bus.sh");
    return 127;
}

bool WaitUntil(const std::function<bool()>& done, int ms)
{
    return testwait::Until(done, ms);
}

bool WaitUntilConnected(const QString& facePath, int slot, int ms)
{
    // A table no terminal knows is refused as "slot not connected" while the
    // slot is not, and as "table not found" once it is; asking leaves
    // nothing behind, neither an opened table nor an event.
    constexpr int kSlotNotConnected = 3;
    constexpr int kTableNotFound = 10;
    // Starting from "not connected" makes a wait that never got an answer fail the final check.
    int code = kSlotNotConnected;
    const bool answered = WaitUntil(
        [&] {
            QDBusMessage call = QDBusMessage::createMethodCall(
                kService, facePath, QStringLiteral("org.vormlink.Terminal.SlotFace"), QStringLiteral("DeactivateTable"));
            call << slot << QStringLiteral("NO_SUCH_TABLE") << QString();
            const QDBusReply<int> reply = Bus().call(call, QDBus::Block, 30000);
            if (!reply.isValid()) {
                ADD_FAILURE() << reply.error().name().toStdString() << ": " << reply.error().message().toStdString();
                // Ends the wait at once instead of repeating a failing call. The code is not
                // "table not found" here, so the function still returns false.
                return true;
            }
            code = reply.value();
            return code != kSlotNotConnected;
        },
        ms);
    EXPECT_TRUE(answered && code == kTableNotFound) << "slot " << slot << " answers " << code;
    return answered && code == kTableNotFound;
}

void Recorder::Listen(const QString& path, const QString& iface, const QStringList& names)
{
    // The slot takes the whole message, so one slot serves signals of any signature.
    for (const QString& name : names)
        Bus().connect(kService, path, iface, name, this, SLOT(Take(QDBusMessage)));
}

void Recorder::Take(const QDBusMessage& message)
{
    seen.push_back(Signal{message.path(), message.member(), message.arguments()});
}

QStringList Recorder::Names() const
{
    QStringList names;
    for (const Signal& s : seen)
        names.push_back(s.name);
    return names;
}

int Recorder::Count(const QString& name) const
{
    return int(std::count_if(seen.begin(), seen.end(), [&](const Signal& s) { return s.name == name; }));
}

const Signal* Recorder::Last(const QString& name) const
{
    // The pointer returned refers into `seen`, so it holds only until the next signal is recorded
    // or Clear is called.
    for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
        if (it->name == name)
            return &*it;
    }
    return nullptr;
}

QVariant Plain(const QVariant& in)
{
    // Variants may be nested, so they are peeled until something else appears. Simple types are
    // then already plain; Qt leaves containers it has no registered type for as a QDBusArgument,
    // which has to be read by hand.
    QVariant value = in;
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return value;
    // Const matters: the const overloads of beginMapEntry, endMap and the like read, while the
    // non-const ones write.
    const QDBusArgument argument = qvariant_cast<QDBusArgument>(value);
    if (argument.currentType() == QDBusArgument::MapType) {
        QVariantMap map;
        argument.beginMap();
        while (!argument.atEnd()) {
            QString key;
            QDBusVariant item;
            argument.beginMapEntry();
            // Only maps from string to variant are understood here. An a{sv} holding "a" =
            // variant(variant(5)) becomes a map with "a" = 5, as each value goes through Plain
            // again.
            argument >> key >> item;
            argument.endMapEntry();
            map.insert(key, Plain(item.variant()));
        }
        argument.endMap();
        return map;
    }
    if (argument.currentType() == QDBusArgument::ArrayType) {
        QVariantList list;
        argument.beginArray();
        while (!argument.atEnd()) {
            QDBusVariant item;
            argument >> item;
            list.push_back(Plain(item.variant()));
        }
        argument.endArray();
        return list;
    }
    // Anything neither map nor array, such as a structure, is handed back still as a
    // QDBusArgument.
    return value;
}

QVariantList Items(const QVariant& value)
{
    // A value that cannot be turned into a list gives an empty one, so this alone does not tell an
    // empty array from a wrong type.
    return Plain(value).toList();
}

QList<qlonglong> MarketTradeNumbers(gateway::CLocalGateway& gate)
{
    QList<qlonglong> numbers;
    for (const auto& row : gate.Market().Rows(QStringLiteral("ALL_TRADES")))
        numbers.append(row.value(QStringLiteral("TRADENO")).toLongLong());
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::unique_ptr<gateway::CLocalGateway> StartGateway(int64_t ordersOffset)
{
    gateway::Scenario scenario = gateway::Scenario::Demo();
    scenario.loginHeaders[QStringLiteral("OrdersOffset")] = QString::number(ordersOffset);
    scenario.loginHeaders[QStringLiteral("PrecisePositions")] = QStringLiteral("1");
    auto gateway = std::make_unique<gateway::CLocalGateway>(scenario);
    QString error;
    // On failure the caller gets null besides the failed test, and must check it before asking for
    // the port.
    if (!gateway->Start(0, QStringLiteral("127.0.0.1"), &error)) {
        ADD_FAILURE() << error.toStdString();
        return nullptr;
    }
    return gateway;
}

QString ProfilePath()
{
    // run-under-bus.sh names a folder of its own; run without it, the suite
    // would have written the profile at the root of the file system.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        return QString();
    return config + QStringLiteral("/Brenvik Software/vormlink 2.0/Vormlink.ini");
}

void WriteProfile(int port)
{
    const QString path = ProfilePath();
    // ASSERT leaves only this function; the caller carries on unless it checks for the failure
    // itself.
    ASSERT_FALSE(path.isEmpty()) << "XDG_CONFIG_HOME is not set: run the suite through run-under-bus.sh";
    // Opening a file for writing does not create missing folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // One arg() call replaces both %1 marks, so port 4001 ends up in slot 00 and slot 01 alike.
    file.write(QStringLiteral("[Initialization]\n"
                              "00\\SlotCaption=Zero\n00\\RemoteServer=127.0.0.1\n00\\RemotePort=%1\n00\\Login=demo\n"
                              "01\\SlotCaption=One\n01\\RemoteServer=127.0.0.1\n01\\RemotePort=%1\n01\\Login=demo\n")
                   .arg(port)
                   .toUtf8());
}

bool NameOwned()
{
    // Null when there is no bus connection. That and a failed query both count as "not owned", so
    // a wait simply asks again.
    QDBusConnectionInterface* iface = Bus().interface();
    if (!iface)
        return false;
    const QDBusReply<bool> reply = iface->isServiceRegistered(kService);
    return reply.isValid() && reply.value();
}

Terminal::~Terminal()
{
    // Asks the process to end first; QProcess's own destructor would kill it outright.
    Stop();
}

bool Terminal::Start(const QStringList& arguments)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->start(QStringLiteral(VL_TERMINAL_BIN), arguments);
    if (!m_process->waitForStarted(testwait::kHangMs))
        return false;
    // The wait also ends when the process dies early, so a failed start does not use up the bound.
    // The second NameOwned tells the two outcomes apart.
    return WaitUntil([this] { return NameOwned() || !Running(); }) && NameOwned();
}

int Terminal::RunToEnd(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(VL_TERMINAL_BIN), arguments);
    // Also false when the program could not be started, so -1 covers both that and a hang.
    if (!process.waitForFinished(testwait::kHangMs)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    return process.exitCode();
}

void Terminal::Stop()
{
    // Makes a second call harmless, such as the destructor's after an explicit Stop.
    if (!Running())
        return;
    m_process->terminate();
    if (!m_process->waitForFinished(testwait::kHangMs)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

namespace {

// Elements under <interface name=...> as lines "kind name type direction access".
QStringList Members(QXmlStreamReader& reader)
{
    QStringList lines;
    // The caller has already read the opening <interface> tag, which is level 1; its closing tag
    // brings this to 0 and ends the loop. A malformed text ends it too, since atEnd() is true
    // after an error.
    int depth = 1;
    while (depth > 0 && !reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const auto a = reader.attributes();
            // A method is at depth 2 and gets no indent, its arguments are at depth 3 and get one
            // space, so a line still shows what it belongs to. Missing attributes stay as empty
            // fields, as in "method name=Foo type= direction= access=".
            lines.push_back(QStringLiteral("%1%2 name=%3 type=%4 direction=%5 access=%6")
                                .arg(QString(depth - 2, QLatin1Char(' ')), reader.name().toString(),
                                     a.value(QLatin1String("name")).toString(), a.value(QLatin1String("type")).toString(),
                                     a.value(QLatin1String("direction")).toString(),
                                     a.value(QLatin1String("access")).toString()));
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // Qt adds type annotations of its own; they are no part of the contract.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString& l) { return l.trimmed().startsWith(QLatin1String("annotation")); }),
                lines.end());
    return lines;
}

} // namespace

QString InterfaceOf(const QString& xml, const QString& name)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        // An interface without members still gives its heading line, so an empty result means it
        // was not found. Two absent interfaces compare equal; check for empty before comparing.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("interface")
            && reader.attributes().value(QLatin1String("name")) == name)
            return (QStringList{QStringLiteral("interface ") + name} + Members(reader)).join(QLatin1Char('\n'));
    }
    return QString();
}

QString ContractFile(const QString& className)
{
    QFile file(QStringLiteral(VL_CONTRACT_DIR "/org.vormlink.Terminal.%1.xml").arg(className));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString Introspect(const QString& path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                       QStringLiteral("Introspect"));
    const QDBusMessage reply = Bus().call(call, QDBus::Block, 30000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QString();
    return reply.arguments().first().toString();
}

StoppedClient::StoppedClient()
{
    int out[2];
    // Close-on-exec keeps both pipe ends out of the started program; the copy made on its standard
    // output lacks the flag and survives.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const QByteArray program = QCoreApplication::applicationFilePath().toLocal8Bit();
    char* argv[] = {const_cast<char*>(program.constData()), nullptr};
    const QByteArray idle = QByteArray(kIdleClient) + "=1";
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    // Added to a copy of the environment, so only the child sees it. `idle` has to outlive the
    // spawn, because the array holds a bare pointer into it.
    env.push_back(const_cast<char*>(idle.constData()));
    env.push_back(nullptr);
    const int spawned = ::posix_spawn(&m_pid, program.constData(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        // The pid is unspecified after a failed spawn; -1 keeps the destructor from signalling
        // some other process.
        m_pid = -1;
        ::close(out[0]);
        return;
    }
    // Its first line is its name; only a hang waits out the bound.
    QByteArray line;
    QElapsedTimer waited;
    waited.start();
    while (!line.contains('\n') && waited.elapsed() < testwait::kHangMs) {
        pollfd ready{out[0], POLLIN, 0};
        if (::poll(&ready, 1, int(testwait::kHangMs - waited.elapsed())) <= 0)
            continue;
        char chunk[256];
        const ssize_t got = ::read(out[0], chunk, sizeof chunk);
        // Zero means the child ended without a full line. It is seen only because this process
        // closed its own write end before reading.
        if (got <= 0)
            break;
        line.append(chunk, got);
    }
    ::close(out[0]);
    if (line.contains('\n'))
        m_name = QString::fromLatin1(line.left(line.indexOf('\n')).trimmed());
    // Stopped only once the name is in, as a stopped process could not print it. Its bus
    // connection stays open.
    if (!m_name.isEmpty())
        ::kill(m_pid, SIGSTOP);
}

StoppedClient::~StoppedClient()
{
    // Signalling pid -1 would reach every process this user may signal. SIGKILL works on a stopped
    // process, where SIGTERM would stay pending, and waitpid then clears the zombie.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
}

void RunIdleClient()
{
    std::printf("%s\n", qPrintable(Bus().baseService()));
    // Output to a pipe is buffered in full; without the flush the parent would wait out its bound
    // for the name.
    std::fflush(stdout);
    for (;;)
        QThread::sleep(60);
}

int RunSuiteWithStoppedClients(int argc, char** argv)
{
    // Has to come first: otherwise the child would run the suite itself and start further clients.
    if (!qEnvironmentVariableIsEmpty(StoppedClient::kIdleClient))
        RunIdleClient();
    if (const int code = RunUnderPrivateBus(argc, argv); code >= 0)
        return code;
    // InitGoogleTest removes the flags it knows from argv, so it runs after the re-execution,
    // which must pass them on.
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

void ExpectOneSummaryNaming(const QStringList& lines, const QString& client)
{
    // Has to be fatal, since the next line reads the first element.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(client)) << lines[0].toStdString();
}

} // namespace bus
