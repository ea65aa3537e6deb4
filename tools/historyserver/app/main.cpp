// vormlink-history: the local history-data server as a program, beside the
// local gateway, so that the terminal's charts show past sessions without an
// outside service. It listens on loopback only.
#include "platform/TerminationSignals.h"
#include "tools/historyserver/HistoryServer.h"
#include "tools/historyserver/MetaStockFolder.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

// Settles all options before anything is written or opened, then writes the optional MetaStock
// folder, then serves until asked to end. Failures on the way exit with 1 and a message on stderr.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vormlink-history"));
    // Returns the exit code, so that a caller can report and leave in one statement.
    auto fail = [](const QString& text) {
        std::fprintf(stderr, "vormlink-history: %s\n", text.toLocal8Bit().constData());
        return 1;
    };

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Local history-data server: the one-minute candles of past sessions of the local gateway's market.\n"
        "Point the terminal's \"HistoryServer\" setting at 127.0.0.1:<port>. Give it the gateway's --seed,\n"
        "--scenario and --clock-offset, so that the history ends where the gateway's day begins."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("TCP port on 127.0.0.1 (default 4003; 0 = any free port)."),
                                        QStringLiteral("port"), QStringLiteral("4003"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the market (default: the scenario's)."),
                                        QStringLiteral("n"));
    const QCommandLineOption scenarioOption(QStringLiteral("scenario"),
                                            QStringLiteral("Scenario file (JSON) of the gateway; without it the built-in demo."),
                                            QStringLiteral("file"));
    const QCommandLineOption clockOption(QStringLiteral("clock-offset"),
                                         QStringLiteral("The gateway's --clock-offset: the exchange's clock in hours east of "
                                                        "this machine's, which decides the market's day."),
                                         QStringLiteral("hours"));
    const QCommandLineOption metastockOption(
        QStringLiteral("metastock"),
        QStringLiteral("Also write the market's past sessions as daily securities of a MetaStock folder (made when missing; "
                       "MetaStock files in it are replaced) before serving."),
        QStringLiteral("folder"));
    const QCommandLineOption daysOption(QStringLiteral("metastock-days"),
                                        QStringLiteral("Calendar days the MetaStock folder covers (default %1).")
                                            .arg(historyserver::kMetaStockDays),
                                        QStringLiteral("n"), QString::number(historyserver::kMetaStockDays));
    parser.addOptions({portOption, seedOption, scenarioOption, clockOption, metastockOption, daysOption});
    // Ends the program itself on --help and on unknown options, so the code below sees only a
    // command line that parsed.
    parser.process(app);

    gateway::Scenario scenario;
    QString error;
    // Neither option has a default value, so one that was not given arrives here as an empty
    // string.
    if (!gateway::ScenarioFromOptions(parser.value(scenarioOption), parser.value(seedOption), scenario, error))
        return fail(error);
    // Overrides the scenario's offset only when the option was given; otherwise the value already
    // in the scenario stands.
    if (parser.isSet(clockOption)) {
        int minutes = 0;
        if (!gateway::ParseClockOffset(parser.value(clockOption), minutes, error))
            return fail(error);
        scenario.clockOffsetMinutes = minutes;
    }
    bool ok = false;
    const int port = parser.value(portOption).toInt(&ok);
    // The range is checked while the port is still an int: cast to uint16_t unchecked, 70000 would
    // wrap to 4464. Port 0 passes, as the request for any free port.
    if (!ok || port < 0 || port > 65535)
        return fail(QStringLiteral("bad --port"));

    // Runs to its end before the server starts, so a folder that cannot be written stops the
    // program before the port is opened.
    if (parser.isSet(metastockOption)) {
        const int days = parser.value(daysOption).toInt(&ok);
        // Only the lower bound is refused here; WriteMetaStockFolder itself cuts a number of days
        // that is too large.
        if (!ok || days < 1)
            return fail(QStringLiteral("bad --metastock-days"));
        if (!historyserver::WriteMetaStockFolder(scenario, parser.value(metastockOption), days, &error))
            return fail(QStringLiteral("MetaStock folder: ") + error);
    }

    historyserver::CHistoryServer server(scenario);
    if (!server.Start(uint16_t(port), &error))
        return fail(error);
    // The port is asked of the server, because with --port 0 the real number is known only after
    // Start.
    std::printf("vormlink-history listening on 127.0.0.1:%d (Ctrl+C stops)\n", server.Port());
    // Output to a pipe is held in a buffer, and a program waiting for this line would not see it
    // while exec() runs.
    std::fflush(stdout);

    // Quitting the event loop makes exec() return, so that a termination request still passes
    // through Stop below. The object has to live as long as the loop, hence the named local.
    CTerminationSignals endRequests([](int) { QCoreApplication::quit(); });
    const int code = app.exec();
    server.Stop();
    return code;
}
