// The launcher behind `make run`: the gateway and the history server on
// free ports, the terminal with a demo profile naming both, and both
// stopped with it.
#include "tests/support/EventWait.h"

#include "metastock/MsDatabase.h"
#include "tools/gateway/PastDays.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTime>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

bool Accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// The process id the launcher noted for a role ("gateway", "terminal").
qint64 PidOf(const QString& pids, const QString& role)
{
    for (const QString& line : pids.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u' ');
        if (parts.size() == 2 && parts[0] == role)
            return parts[1].toLongLong();
    }
    return 0;
}

// How long the launcher may take to start the terminal, and to end after it:
// it starts the gateway and the history server first (the sanitized history
// server writes a year of the market's sessions before it listens), and
// stops both after the terminal's ordinary exit. On a machine that builds
// beside the tests either has taken over a minute; a launcher that hangs
// still fails.
constexpr int kLaunchMs = 5 * testwait::kHangMs;

// This process's environment without a display: the terminal runs offscreen.
QProcessEnvironment OffscreenEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

// The noted processes still running, with their state and where they
// wait: what a launcher that does not end is waiting for.
std::string StillRunning(const QString& pidsFile)
{
    std::string text;
    for (const QString& line : ReadFile(pidsFile).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u' ');
        if (parts.size() != 2 || ::kill(pid_t(parts[1].toLongLong()), 0) != 0)
            continue;
        const QString stat = ReadFile(QStringLiteral("/proc/%1/stat").arg(parts[1]));
        text += QStringLiteral("%1 %2 still runs: state %3, waiting in %4\n")
                    .arg(parts[0], parts[1], stat.mid(stat.lastIndexOf(u')') + 2, 1),
                         ReadFile(QStringLiteral("/proc/%1/wchan").arg(parts[1])))
                    .toStdString();
    }
    if (text.empty())
        return "none of the noted processes runs";
    // What the terminal last wrote in its log: whether the request reached it.
    const QDir logs(QFileInfo(pidsFile).dir().filePath(QStringLiteral("data/logs")));
    const QFileInfoList files = logs.entryInfoList(QDir::Files, QDir::Time);
    if (!files.isEmpty())
        text += "the terminal's log ends:\n" + ReadFile(files.front().filePath()).right(1500).toStdString();
    return text;
}

// The clock offset a server was started with ("--clock-offset <hours>"),
// "" without one.
QString ClockOffsetOf(qint64 pid)
{
    const QStringList args = ReadFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).split(u'\0');
    const qsizetype at = args.indexOf(QStringLiteral("--clock-offset"));
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

// The hours the gateway names for this machine's clock now.
int SessionOffsetNow()
{
    const QTime now = QTime::currentTime();
    return gateway::SessionClockOffsetHours(now.hour() * 60 + now.minute());
}

// Asks the noted terminal to end, as a service manager would, once that
// process runs the terminal: the launcher notes the pid as it forks, and a
// signal that reaches the fork before it has become the terminal meets the
// shell's handling, not the terminal's.
void EndTerminal(const QString& pidsFile)
{
    const qint64 terminal = PidOf(ReadFile(pidsFile), QStringLiteral("terminal"));
    ASSERT_GT(terminal, 0);
    const QString binary = QFileInfo(QStringLiteral(VL_TERMINAL_BIN)).canonicalFilePath();
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(QStringLiteral("/proc/%1/exe").arg(terminal)).canonicalFilePath() == binary; },
                        testwait::kHangMs))
        << "the launcher never ran " << binary.toStdString();
    ASSERT_EQ(::kill(pid_t(terminal), SIGTERM), 0);
}

QProcess* Launch(const QString& work, QProcessEnvironment env)
{
    auto* script = new QProcess;
    auto insertUnlessSet = [&env](const QString& key, const QString& value) {
        if (!env.contains(key))
            env.insert(key, value);
    };
    insertUnlessSet(QStringLiteral("VL_TERMINAL_BIN"), QStringLiteral(VL_TERMINAL_BIN));
    insertUnlessSet(QStringLiteral("VL_GATEWAY_BIN"), QStringLiteral(VL_GATEWAY_BIN));
    insertUnlessSet(QStringLiteral("VL_HISTORY_BIN"), QStringLiteral(VL_HISTORY_BIN));
    script->setProcessEnvironment(env);
    script->start(QStringLiteral("bash"), {QStringLiteral(VL_SOURCE_DIR "/scripts/run-demo.sh"),
                                           QStringLiteral(VL_BUILD_DIR), work});
    return script;
}

TEST(Launcher, TerminalGetsTheServersPortsAndTheServersEndWithIt)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QProcessEnvironment env = OffscreenEnvironment();
    env.remove(QStringLiteral("VL_CLOCK_OFFSET"));
    const int offsetBefore = SessionOffsetNow();
    std::unique_ptr<QProcess> script(Launch(work.path(), env));
    ASSERT_TRUE(script->waitForStarted(testwait::kHangMs));

    const QString pidsFile = work.filePath(QStringLiteral("pids"));
    ASSERT_TRUE(WaitFor([&] { return PidOf(ReadFile(pidsFile), QStringLiteral("terminal")) > 0; }, kLaunchMs))
        << script->readAllStandardError().toStdString();
    const qint64 gateway = PidOf(ReadFile(pidsFile), QStringLiteral("gateway"));
    const qint64 history = PidOf(ReadFile(pidsFile), QStringLiteral("history"));
    ASSERT_GT(gateway, 0);
    ASSERT_GT(history, 0);

    // The demo market opens with part of its day traded, for the charts.
    const QString gatewayLine = ReadFile(QStringLiteral("/proc/%1/cmdline").arg(gateway));
    EXPECT_TRUE(gatewayLine.contains(QStringLiteral("--warmup-minutes")));
    // Without VL_CLOCK_OFFSET the exchange's clock stands the hours the
    // gateway names for the machine's clock as the launcher started, which
    // put it inside its trading session (that choice at every hour is the
    // gateway suite's); both servers keep the one clock.
    const QString offset = ClockOffsetOf(gateway);
    const int offsetAfter = SessionOffsetNow();
    EXPECT_TRUE(offset == QString::number(offsetBefore) || offset == QString::number(offsetAfter))
        << gatewayLine.toStdString() << " names no offset of " << offsetBefore << " or " << offsetAfter;
    EXPECT_EQ(ClockOffsetOf(history), offset);

    const QString profile = ReadFile(work.filePath(QStringLiteral("config/Brenvik Software/vormlink 2.0/Vormlink.ini")));
    const QRegularExpression portLine(QStringLiteral(R"(00\\RemotePort=(\d+))"));
    const QRegularExpressionMatch match = portLine.match(profile);
    ASSERT_TRUE(match.hasMatch()) << profile.toStdString();
    const int port = match.captured(1).toInt();
    EXPECT_TRUE(ReadFile(work.filePath(QStringLiteral("gateway.out"))).contains(QStringLiteral(":%1 ").arg(port)));
    EXPECT_TRUE(Accepts(port));
    EXPECT_TRUE(profile.contains(QStringLiteral("00\\Login=demo")));
    EXPECT_TRUE(profile.contains(QStringLiteral("00\\ShowConnectBox=1")));
    EXPECT_TRUE(profile.contains(QStringLiteral("00\\SECURITIES\\IsVisible=1")));
    const QRegularExpressionMatch historyLine
        = QRegularExpression(QStringLiteral(R"(\nHistoryServer=127\.0\.0\.1:(\d+))")).match(profile);
    ASSERT_TRUE(historyLine.hasMatch()) << profile.toStdString();
    const int historyPort = historyLine.captured(1).toInt();
    EXPECT_TRUE(ReadFile(work.filePath(QStringLiteral("history.out"))).contains(QStringLiteral(":%1 ").arg(historyPort)));
    EXPECT_TRUE(Accepts(historyPort));

    // The demo market's past as a MetaStock folder, where the MetaStock
    // dialogs start.
    const QString metastock = work.filePath(QStringLiteral("metastock"));
    EXPECT_TRUE(profile.contains(QStringLiteral("LoadMsData\\MasterDir=\"%1\"").arg(metastock))) << profile.toStdString();
    CMsDatabase folder;
    ASSERT_TRUE(folder.ReadDirectory(metastock));
    EXPECT_GE(folder.m_directory.size(), 20u);
    ASSERT_FALSE(folder.m_directory.empty());
    EXPECT_EQ(folder.m_directory.front().interval, 'D');
    uint16_t first = 0, rows = 0;
    ASSERT_TRUE(folder.ReadDataHeader(folder.m_directory.front(), first, rows));
    EXPECT_GT(rows, 200) << "a year of sessions";

    // The terminal runs with its own data folder: its client log is there.
    EXPECT_TRUE(WaitFor([&] { return !QDir(work.filePath(QStringLiteral("data/logs"))).entryList(QDir::Files).isEmpty(); }, testwait::kHangMs));

    ASSERT_NO_FATAL_FAILURE(EndTerminal(pidsFile));
    ASSERT_TRUE(script->waitForFinished(kLaunchMs)) << StillRunning(pidsFile) << script->readAllStandardError().toStdString();
    EXPECT_NE(::kill(pid_t(gateway), 0), 0) << "the gateway outlived the terminal";
    EXPECT_NE(::kill(pid_t(history), 0), 0) << "the history server outlived the terminal";
    EXPECT_FALSE(Accepts(port));
    EXPECT_FALSE(Accepts(historyPort));
    EXPECT_TRUE(script->readAllStandardOutput().contains("type the password 'demo'"));
}

TEST(Launcher, ASecondRunKeepsWhatTheProfileHoldsAndTakesTheNewPorts)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QProcessEnvironment env = OffscreenEnvironment();
    const QString profilePath = work.filePath(QStringLiteral("config/Brenvik Software/vormlink 2.0/Vormlink.ini"));
    const QString pidsFile = work.filePath(QStringLiteral("pids"));
    const QRegularExpression portLine(QStringLiteral(R"(00\\RemotePort=(\d+))"));
    // An offset the trader sets is kept, whatever the machine's clock.
    env.insert(QStringLiteral("VL_CLOCK_OFFSET"), QStringLiteral("-5"));
    auto runOnce = [&](QString& profile) {
        // The notes of a run before are no sign of this one.
        QFile::remove(pidsFile);
        std::unique_ptr<QProcess> script(Launch(work.path(), env));
        ASSERT_TRUE(script->waitForStarted(testwait::kHangMs));
        ASSERT_TRUE(WaitFor([&] { return PidOf(ReadFile(pidsFile), QStringLiteral("terminal")) > 0; }, kLaunchMs));
        EXPECT_EQ(ClockOffsetOf(PidOf(ReadFile(pidsFile), QStringLiteral("gateway"))), QStringLiteral("-5"));
        EXPECT_EQ(ClockOffsetOf(PidOf(ReadFile(pidsFile), QStringLiteral("history"))), QStringLiteral("-5"));
        profile = ReadFile(profilePath);
        ASSERT_NO_FATAL_FAILURE(EndTerminal(pidsFile));
        ASSERT_TRUE(script->waitForFinished(kLaunchMs)) << StillRunning(pidsFile) << script->readAllStandardError().toStdString();
    };
    QString first;
    runOnce(first);
    ASSERT_TRUE(portLine.match(first).hasMatch()) << first.toStdString();

    // What a terminal leaves in its profile: a chart's period, another
    // window's state, and a port of a gateway long gone.
    {
        QSettings settings(profilePath, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Documents/00/PLOT/BRVK/Compression"), 0);
        settings.setValue(QStringLiteral("Documents/00/SECURITIES/Closed"), 1);
        settings.setValue(QStringLiteral("Initialization/00/RemotePort"), 1);
        settings.setValue(QStringLiteral("Initialization/SlotComboWidth"), 180);
    }
    QString second;
    runOnce(second);
    EXPECT_TRUE(second.contains(QStringLiteral("00\\PLOT\\BRVK\\Compression=0"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("\nSlotComboWidth=180")));
    EXPECT_TRUE(second.contains(QStringLiteral("00\\SECURITIES\\Closed=0"))) << "the demo's own keys are the demo's";
    const QRegularExpressionMatch port = portLine.match(second);
    ASSERT_TRUE(port.hasMatch());
    EXPECT_GT(port.captured(1).toInt(), 1) << "the port of this run's gateway";
    EXPECT_EQ(second.count(QStringLiteral("00\\RemotePort=")), 1);
    EXPECT_EQ(second.count(QStringLiteral("[Initialization]")), 1);
    EXPECT_EQ(second.count(QStringLiteral("[Documents]")), 1);
}

// A server that does not end when asked (here a gateway that ignores
// SIGTERM) is killed after a while: the launcher still ends with the
// terminal and says which one it had to kill.
TEST(Launcher, AServerThatIgnoresTheRequestToEndIsKilled)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString stubborn = work.filePath(QStringLiteral("stubborn-gateway"));
    {
        QFile file(stubborn);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/bash\ntrap '' TERM\necho 'vormlink-gateway listening on 127.0.0.1:1 (Ctrl+C stops)'\n"
                   "while :; do sleep 1; done\n");
    }
    ASSERT_TRUE(QFile::setPermissions(stubborn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment env = OffscreenEnvironment();
    env.insert(QStringLiteral("VL_GATEWAY_BIN"), stubborn);
    // The stand-in answers no question: the clock offset is given.
    env.insert(QStringLiteral("VL_CLOCK_OFFSET"), QStringLiteral("0"));
    std::unique_ptr<QProcess> script(Launch(work.path(), env));
    ASSERT_TRUE(script->waitForStarted(testwait::kHangMs));
    const QString pidsFile = work.filePath(QStringLiteral("pids"));
    ASSERT_TRUE(WaitFor([&] { return PidOf(ReadFile(pidsFile), QStringLiteral("terminal")) > 0; }, kLaunchMs))
        << script->readAllStandardError().toStdString();
    const qint64 gateway = PidOf(ReadFile(pidsFile), QStringLiteral("gateway"));
    ASSERT_GT(gateway, 0);

    ASSERT_NO_FATAL_FAILURE(EndTerminal(pidsFile));
    ASSERT_TRUE(script->waitForFinished(kLaunchMs)) << StillRunning(pidsFile);
    EXPECT_TRUE(script->readAllStandardError().contains("the gateway did not end within 20 s"));
    EXPECT_NE(::kill(pid_t(gateway), 0), 0) << "the stubborn gateway outlived the launcher";
}

TEST(Launcher, WithoutADisplayItSaysSoAndStartsNothing)
{
    QTemporaryDir work;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    std::unique_ptr<QProcess> script(Launch(work.path(), env));
    ASSERT_TRUE(script->waitForFinished(testwait::kHangMs));
    EXPECT_EQ(script->exitCode(), 2);
    EXPECT_TRUE(script->readAllStandardError().contains("there is no display"));
    EXPECT_FALSE(QFile::exists(work.filePath(QStringLiteral("pids"))));
}

// An exchange's clock stands whole hours from its traders': any other
// offset is refused before anything starts.
TEST(Launcher, AClockOffsetOtherThanWholeHoursStartsNothing)
{
    for (const char* offset : {"1.5", "east", "25", "-30", "3h"}) {
        SCOPED_TRACE(offset);
        QTemporaryDir work;
        QProcessEnvironment env = OffscreenEnvironment();
        env.insert(QStringLiteral("VL_CLOCK_OFFSET"), QString::fromLatin1(offset));
        std::unique_ptr<QProcess> script(Launch(work.path(), env));
        ASSERT_TRUE(script->waitForFinished(testwait::kHangMs));
        EXPECT_EQ(script->exitCode(), 2);
        EXPECT_TRUE(script->readAllStandardError().contains("no whole number of hours"));
        EXPECT_FALSE(QFile::exists(work.filePath(QStringLiteral("pids"))));
    }
}

} // namespace
