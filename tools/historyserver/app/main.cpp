// vormlink-history: the local history-data server as a program, beside the
// local gateway, so that the terminal's charts show past sessions without an
// outside service. It listens on loopback only.
#include "tools/historyserver/HistoryServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

std::atomic<bool> g_quit{false};

void OnSignal(int)
{
    g_quit = true;
}

int Fail(const QString& text)
{
    std::fprintf(stderr, "vormlink-history: %s\n", text.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vormlink-history"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Local history-data server: the one-minute candles of past sessions of the local gateway's market.\n"
        "Point the terminal's \"HistoryServer\" setting at 127.0.0.1:<port>. Give it the gateway's --seed and\n"
        "--scenario, so that the history ends where the gateway's day begins."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port on 127.0.0.1 (default 4003; 0 = any free port)."),
                                        QStringLiteral("port"), QStringLiteral("4003"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the market (default: the scenario's)."),
                                        QStringLiteral("n"));
    const QCommandLineOption scenarioOption(QStringLiteral("scenario"),
                                            QStringLiteral("Scenario file (JSON) of the gateway; without it the built-in demo."),
                                            QStringLiteral("file"));
    parser.addOptions({portOption, seedOption, scenarioOption});
    parser.process(app);

    gateway::Scenario scenario = gateway::Scenario::Demo();
    if (parser.isSet(scenarioOption)) {
        QString error;
        if (!gateway::LoadScenarioFile(parser.value(scenarioOption), scenario, error))
            return Fail(error);
    }
    bool ok = false;
    if (parser.isSet(seedOption)) {
        scenario.seed = parser.value(seedOption).toUInt(&ok);
        if (!ok)
            return Fail(QStringLiteral("bad --seed"));
    }
    const int port = parser.value(portOption).toInt(&ok);
    if (!ok || port < 0 || port > 65535)
        return Fail(QStringLiteral("bad --port"));

    historyserver::CHistoryServer server(scenario);
    QString error;
    if (!server.Start(uint16_t(port), &error))
        return Fail(error);
    std::printf("vormlink-history listening on 127.0.0.1:%d (Ctrl+C stops)\n", server.Port());
    std::fflush(stdout);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!g_quit.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server.Stop();
    return 0;
}
