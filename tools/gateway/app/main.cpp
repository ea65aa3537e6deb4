// vormlink-gateway: the local test gateway as a program, so that the terminal
// can be tried without an exchange. It listens on loopback by default.
#include "tools/gateway/GatewayCrypto.h"
#include "tools/gateway/LocalGateway.h"
#include "tools/gateway/PastDays.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QMutex>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

// Set by the signal handler and polled by the loop at the end of main, the only link between the
// two.
std::atomic<bool> g_quit{false};

// Only stores the flag, because little else may be done inside a signal handler. Stopping the
// gateway is left to main.
void OnSignal(int)
{
    g_quit = true;
}

// Writes to standard error, since standard output may carry the scenario JSON or the journal, and
// returns the exit code so that callers can write "return Fail(...)".
int Fail(const QString& text)
{
    std::fprintf(stderr, "vormlink-gateway: %s\n", text.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    // Needed by the command line parser. Its event loop is not run: the main thread sleeps in the
    // loop at the end instead.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vormlink-gateway"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Local test gateway: serves a simulated exchange over the gateway protocol.\n"
        "Connect a slot to 127.0.0.1:<port> as demo/demo (or trader2/trader2, or a --user).\n"
        "Every transaction is written to standard output (or --log FILE) as it is answered."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port (default 7800; 0 = any free port)."),
                                        QStringLiteral("port"), QStringLiteral("7800"));
    const QCommandLineOption listenOption(QStringLiteral("listen"),
                                          QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                          QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption keyOption(QStringLiteral("key"),
                                       QStringLiteral("Private key file (written by --write-keys); without it a fresh key is made."),
                                       QStringLiteral("file"));
    const QCommandLineOption publicOption(QStringLiteral("public-key"),
                                          QStringLiteral("Write the running gateway's public key file (the terminal's key-file form)."),
                                          QStringLiteral("file"));
    const QCommandLineOption writeKeysOption(QStringLiteral("write-keys"),
                                             QStringLiteral("Write a new key pair to <prefix>.key (private) and <prefix>.dat (public) and exit."),
                                             QStringLiteral("prefix"));
    const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("A user as login:password (repeatable)."),
                                        QStringLiteral("login:password"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the simulated market (default: the scenario's)."),
                                        QStringLiteral("n"));
    const QCommandLineOption scenarioOption(QStringLiteral("scenario"),
                                            QStringLiteral("Scenario file (JSON); without it the built-in demo runs."),
                                            QStringLiteral("file"));
    const QCommandLineOption printScenarioOption(QStringLiteral("print-scenario"),
                                                 QStringLiteral("Write the scenario (the demo unless --scenario) as JSON and exit."));
    const QCommandLineOption speedOption(QStringLiteral("speed"),
                                         QStringLiteral("Market steps per second (0: the market moves once per refresh request)."),
                                         QStringLiteral("steps"));
    const QCommandLineOption clockOption(QStringLiteral("clock-offset"),
                                         QStringLiteral("The exchange's clock in hours east of this machine's (negative: west); "
                                                        "the market opens at that clock's time now."),
                                         QStringLiteral("hours"));
    const QCommandLineOption sessionClockOption(
        QStringLiteral("session-clock-offset"),
        QStringLiteral("Print the whole hours east of this machine's clock (negative: west) that put the exchange's clock "
                       "inside its trading session now (0 when it already is), as --clock-offset takes them, and exit."));
    const QCommandLineOption warmupOption(QStringLiteral("warmup-minutes"),
                                          QStringLiteral("Minutes of the day's trading done before the gateway opens (default 0: "
                                                         "under a minute), so that charts have the day's bars; at most 480."),
                                          QStringLiteral("minutes"));
    const QCommandLineOption logOption(QStringLiteral("log"), QStringLiteral("Append the log and the transaction journal to this file."),
                                       QStringLiteral("file"));
    const QCommandLineOption plainOption(QStringLiteral("no-compression"),
                                         QStringLiteral("Grant neither compressed requests nor compressed replies."));
    const QCommandLineOption chainedOption(QStringLiteral("chained"), QStringLiteral("Ask the terminal for chained updates."));
    const QCommandLineOption newPasswordOption(QStringLiteral("new-password"),
                                               QStringLiteral("Demand a new password at the next login."));
    const QCommandLineOption certOption(QStringLiteral("trust-cert"),
                                        QStringLiteral("PEM certificate whose key signs signed transactions."),
                                        QStringLiteral("file"));
    const QCommandLineOption headerOption(QStringLiteral("login-header"),
                                          QStringLiteral("An extra login reply line key=value (repeatable; empty value removes it)."),
                                          QStringLiteral("key=value"));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"), QStringLiteral("Log every request."));
    const QCommandLineOption holdOption(QStringLiteral("hold"),
                                        QStringLiteral("Answer every transaction of this name (ORDER, WD_ORDER_BY_NUMBER...) this "
                                                       "many ms late, at most 60000, as a slow exchange would (repeatable)."),
                                        QStringLiteral("name=ms"));
    parser.addOptions({portOption, listenOption, keyOption, publicOption, writeKeysOption, userOption, seedOption,
                       scenarioOption, printScenarioOption, speedOption, clockOption, sessionClockOption, warmupOption, logOption,
                       plainOption, chainedOption, newPasswordOption, certOption, headerOption, verboseOption, holdOption});
    // Handles --help and unknown options by itself and then exits the process, so the code below
    // sees only options declared above.
    parser.process(app);

    // Answered before any scenario is read, so other options have no effect on it. The time goes
    // in as minutes of the day: 14:30 gives 14 * 60 + 30 = 870.
    if (parser.isSet(sessionClockOption)) {
        const QTime now = QTime::currentTime();
        std::printf("%d\n", gateway::SessionClockOffsetHours(now.hour() * 60 + now.minute()));
        return 0;
    }
    // The prefix is used as typed, directory included: "keys/gw" gives keys/gw.key and
    // keys/gw.dat. No gateway is started.
    if (parser.isSet(writeKeysOption)) {
        const QString prefix = parser.value(writeKeysOption);
        QString error;
        if (!gateway::WriteKeyFiles(gateway::GenerateKeyPair(), prefix + QStringLiteral(".key"),
                                    prefix + QStringLiteral(".dat"), error))
            return Fail(error);
        std::printf("Wrote %s.key and %s.dat\n", qPrintable(prefix), qPrintable(prefix));
        return 0;
    }

    // The base that the options below change. An option not given yields an empty text here, which
    // means the demo for the file and the scenario's own value for the seed.
    gateway::Scenario scenario;
    {
        QString error;
        if (!gateway::ScenarioFromOptions(parser.value(scenarioOption), parser.value(seedOption), scenario, error))
            return Fail(error);
    }
    // Shared by the number conversions below; each one sets it again before it is tested.
    bool ok = false;
    if (parser.isSet(speedOption)) {
        const double speed = parser.value(speedOption).toDouble(&ok);
        if (!ok || speed < 0 || speed > 100000)
            return Fail(QStringLiteral("bad --speed (0 to 100000)"));
        scenario.speed = speed;
        // The two ways of driving the market exclude each other here: --speed 4 gives 4 steps a
        // second and none per refresh, --speed 0 gives one step per refresh. Without the option
        // the scenario's own pair stays.
        scenario.stepsPerRefresh = speed > 0 ? 0 : 1;
    }
    if (parser.isSet(clockOption)) {
        int minutes = 0;
        QString error;
        if (!gateway::ParseClockOffset(parser.value(clockOption), minutes, error))
            return Fail(error);
        // Even an offset of 0 matters, because it makes the optional set: the market then opens at
        // the machine's current time instead of 10:00.
        scenario.clockOffsetMinutes = minutes;
    }
    if (parser.isSet(warmupOption)) {
        const int minutes = parser.value(warmupOption).toInt(&ok);
        if (!ok || minutes < 0 || minutes > gateway::kMaxWarmupMinutes)
            return Fail(QStringLiteral("bad --warmup-minutes (0 to %1)").arg(gateway::kMaxWarmupMinutes));
        scenario.warmupMinutes = minutes;
    }
    // Placed after the seed, speed, clock and warm-up options, so the scenario passed on has their
    // changes. Users, login headers and the other options handled below are not in it.
    if (parser.isSet(printScenarioOption)) {
        const QByteArray json = gateway::ScenarioToJson(scenario);
        std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
        return 0;
    }
    // The users given here replace the scenario's whole list, so demo/demo no longer exists unless
    // it is named again.
    if (parser.isSet(userOption)) {
        scenario.users.clear();
        for (const QString& text : parser.values(userOption)) {
            // Splits at the first colon, so a password may contain more: "ann:a:b" is login "ann"
            // with password "a:b". A missing colon (-1) and an empty login (0) are both refused.
            const qsizetype colon = text.indexOf(QLatin1Char(':'));
            if (colon <= 0)
                return Fail(QStringLiteral("bad --user '%1' (login:password)").arg(text));
            gateway::User user;
            user.login = text.left(colon);
            user.password = text.mid(colon + 1);
            // Numbers the users from 1 in the order given, as the size is read before the append.
            // Fields not set here keep the defaults of User, so each starts with 1000000.00 in
            // money, no holdings and the same account codes.
            user.clientId = int(scenario.users.size()) + 1;
            user.firmId = user.clientId;
            scenario.users.append(user);
        }
    }
    if (parser.isSet(plainOption))
        scenario.optionBits &= ~int64_t((1 << 10) | (1 << 11));
    // Runs before the --login-header loop, so a header line given there for the same key replaces
    // this value.
    if (parser.isSet(chainedOption))
        scenario.loginHeaders[QStringLiteral("ChainedUpdates")] = QStringLiteral("1");
    for (const QString& text : parser.values(headerOption)) {
        // Splits at the first equals sign, so the value may contain others. "Key=" stores an empty
        // value, which removes that line from the login reply, and a repeated key keeps its last
        // value.
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return Fail(QStringLiteral("bad --login-header '%1' (key=value)").arg(text));
        scenario.loginHeaders[text.left(eq)] = text.mid(eq + 1);
    }
    // Assigned whether or not the option is given, so the command line alone decides.
    scenario.verbose = parser.isSet(verboseOption);
    // Collected now and applied further down, because the gateway object they belong to does not
    // exist yet.
    QList<std::pair<QString, int>> holds;
    for (const QString& text : parser.values(holdOption)) {
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        // Without an equals sign no conversion runs and ok keeps an older result, so the test
        // below looks at eq first. "ORDER=1500" becomes the pair ORDER and 1500.
        const int ms = eq > 0 ? text.mid(eq + 1).toInt(&ok) : 0;
        if (eq <= 0 || !ok || ms <= 0 || ms > 60000)
            return Fail(QStringLiteral("bad --hold '%1' (name=ms, 1 to 60000 ms)").arg(text));
        holds.append({text.left(eq), ms});
    }

    // Stays empty without --key, and the gateway then makes a fresh key.
    QString privateKey;
    if (parser.isSet(keyOption)) {
        QString error;
        if (!gateway::ReadPrivateKeyFile(parser.value(keyOption), privateKey, error))
            return Fail(error);
    }
    // 0 is accepted and lets the system pick a free port; the line printed after the start shows
    // which one.
    const int port = parser.value(portOption).toInt(&ok);
    if (!ok || port < 0 || port > 65535)
        return Fail(QStringLiteral("bad --port"));

    // The file and the lock are declared before the gateway because its journal sink refers to
    // them. Locals are destroyed in reverse order, so both outlive it.
    QFile logFile;
    if (parser.isSet(logOption)) {
        logFile.setFileName(parser.value(logOption));
        if (!logFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            return Fail(QStringLiteral("%1: %2").arg(logFile.fileName(), logFile.errorString()));
    }
    QMutex logLock;
    // The line is built before the lock is taken, which keeps the locked part to the write itself.
    // The lock stops lines from different threads mixing, and the flush lets a reader follow the
    // log while the gateway runs. Without --log the lines go to standard output.
    auto writeLog = [&](const QString& line) {
        const QByteArray text = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz ")).toUtf8() + line.toUtf8() + '\n';
        QMutexLocker locker(&logLock);
        if (logFile.isOpen()) {
            logFile.write(text);
            logFile.flush();
        } else {
            std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
            std::fflush(stdout);
        }
    };

    // Built only after every option has had its effect on the scenario. The sink, faults,
    // certificate and public key file follow before Start, so they are in place for the first
    // connection.
    gateway::CLocalGateway gate(scenario, privateKey);
    gate.SetJournalSink([&](const gateway::JournalEntry& entry) { writeLog(entry.ToText()); });
    if (parser.isSet(newPasswordOption))
        gate.GetFaults().demandNewPassword = true;
    for (const auto& [name, ms] : holds)
        gate.GetFaults().HoldTransaction(name, ms);
    // The PEM bytes are handed over as read. Only a failure to open the file is reported here.
    if (parser.isSet(certOption)) {
        QFile file(parser.value(certOption));
        if (!file.open(QIODevice::ReadOnly))
            return Fail(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()));
        gate.SetTrustedCertificate(file.readAll());
    }
    // Asks the gateway for the key, so the file matches the one in use whether it was read with
    // --key or freshly made. It is written before the listening line appears, so a program waiting
    // for that line can already read it.
    if (parser.isSet(publicOption)) {
        QFile file(parser.value(publicOption));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(gate.PublicKeyHex().toLatin1()) < 0)
            return Fail(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()));
    }
    QString error;
    if (!gate.Start(port, parser.value(listenOption), &error))
        return Fail(error);
    // Prints the port the gateway reports, not the one requested, which may have been 0. The flush
    // matters when output goes to a pipe, where the line would otherwise wait in the buffer.
    std::printf("vormlink-gateway listening on %s:%d (Ctrl+C stops)\n", qPrintable(parser.value(listenOption)), gate.Port());
    std::fflush(stdout);

    // Until these two calls, Ctrl+C ends the process in the default way, without reaching Stop.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Wakes five times a second to look at the flag, so stopping can begin up to about 200 ms
    // after the signal.
    while (!g_quit.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Called while the log file and its lock still exist, so journal lines written during the stop
    // have somewhere to go.
    gate.Stop();
    return 0;
}
