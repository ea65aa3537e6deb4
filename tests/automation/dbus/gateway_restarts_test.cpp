// A client that builds its copy of a table from the events trusts their
// order. The gateway is killed and started again on its port many times (each
// time a new gateway session, a market that starts over and keeps moving,
// every other time under the session number of the one before) under a
// terminal that shows SECURITIES and ALL_TRADES in windows and whose client
// holds both tables; per table the events the client hears must form a valid
// sequence: no row event before the table's ClearTable or ReplBegin, no
// UpdateRow or DeleteRow for a RowID the client does not hold, no AddRow for
// one it holds.
#include "BusFixture.h"

#include "automation/dbus/factoryproxy.h"
#include "automation/dbus/slotfaceproxy.h"

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>

using namespace bus;

namespace {

constexpr int kRestarts = 50;

const QStringList kSignals = {QStringLiteral("Synchronized"), QStringLiteral("TableOpened"),
                              QStringLiteral("TableClosed"),  QStringLiteral("TableFormat"),
                              QStringLiteral("ClearTable"),   QStringLiteral("AddRow"),
                              QStringLiteral("UpdateRow"),    QStringLiteral("DeleteRow"),
                              QStringLiteral("ReplBegin"),    QStringLiteral("ReplEnd")};

// What a client that keeps a copy of one table from its events may hear.
class TableSequence {
public:
    // Takes the table's next event; false, with the reason kept, when the
    // client could not apply it.
    bool Take(const QString& name, const QVariantList& args)
    {
        ++m_events;
        const int row = args.value(3).toInt();
        if (name == QLatin1String("TableOpened") || name == QLatin1String("TableClosed")) {
            m_ready = false;
            m_held.clear();
        } else if (name == QLatin1String("ClearTable")) {
            m_ready = true;
            m_held.clear();
        } else if (name == QLatin1String("ReplBegin")) {
            m_ready = true;
        } else if (name == QLatin1String("AddRow")) {
            ++m_adds;
            if (!m_ready)
                return Fault(name, row, "before ClearTable or ReplBegin");
            if (!m_held.insert(row).second)
                return Fault(name, row, "for a row the client holds");
        } else if (name == QLatin1String("UpdateRow") || name == QLatin1String("DeleteRow")) {
            if (name == QLatin1String("UpdateRow"))
                ++m_updates;
            if (!m_ready)
                return Fault(name, row, "before ClearTable or ReplBegin");
            if (!m_held.contains(row))
                return Fault(name, row, "for a row the client does not hold");
            if (name == QLatin1String("DeleteRow"))
                m_held.erase(row);
        }
        return true;
    }
    const QStringList& Faults() const { return m_faults; }
    int Events() const { return m_events; }
    int Adds() const { return m_adds; }
    int Updates() const { return m_updates; }
    int Held() const { return int(m_held.size()); }

private:
    bool Fault(const QString& name, int row, const char* why)
    {
        m_faults.append(QStringLiteral("event %1: %2 of RowID %3 %4").arg(m_events).arg(name).arg(row).arg(QLatin1String(why)));
        return false;
    }

    bool m_ready = false;
    std::set<int> m_held;
    QStringList m_faults;
    int m_events = 0;
    int m_adds = 0;
    int m_updates = 0;
};

// Every table event of the recording, by TableID, through its sequence.
std::map<int, TableSequence> Sequences(const Recorder& events)
{
    std::map<int, TableSequence> tables;
    for (const Signal& s : events.seen)
        if (s.name != QLatin1String("Synchronized") && s.args.size() >= 3)
            tables[s.args[2].toInt()].Take(s.name, s.args);
    return tables;
}

gateway::Scenario MovingMarket(uint32_t seed)
{
    gateway::Scenario scenario = gateway::Scenario::Demo();
    scenario.seed = seed;
    // The market moves by the clock and with every refresh, so that rows
    // change while a new session opens its tables.
    scenario.speed = 20;
    scenario.stepsPerRefresh = 1;
    return scenario;
}

gateway::Scenario StillMarket()
{
    gateway::Scenario scenario = gateway::Scenario::Demo();
    scenario.speed = 0;
    scenario.stepsPerRefresh = 0;
    return scenario;
}

// How many events of that name one table had after position `from`.
int CountAfter(const Recorder& events, size_t from, int tableId, const QString& name)
{
    int n = 0;
    for (size_t i = from; i < events.seen.size(); ++i)
        if (events.seen[i].name == name && events.seen[i].args.value(2).toInt() == tableId)
            ++n;
    return n;
}

// The events after `from` as "name(table,row)" lines, for a failure's message.
std::string Trail(const Recorder& events, size_t from)
{
    QStringList lines;
    for (size_t i = from; i < events.seen.size() && lines.size() < 60; ++i) {
        const Signal& s = events.seen[i];
        if (s.name != QLatin1String("AddRow") && s.name != QLatin1String("UpdateRow"))
            lines.append(QStringLiteral("%1(%2,%3)").arg(s.name).arg(s.args.value(2).toInt()).arg(s.args.value(3).toInt()));
    }
    return lines.join(QLatin1Char(' ')).toStdString();
}

QList<qlonglong> TradeNumbers(const Recorder& events, int tableId)
{
    std::map<int, qlonglong> rows;
    for (const Signal& s : events.seen) {
        if (s.args.size() < 3 || s.args[2].toInt() != tableId)
            continue;
        if (s.name == QLatin1String("ClearTable") || s.name == QLatin1String("TableOpened"))
            rows.clear();
        else if (s.name == QLatin1String("AddRow") || s.name == QLatin1String("UpdateRow"))
            rows[s.args[3].toInt()] = Plain(Items(s.args[4]).value(0)).toLongLong();
        else if (s.name == QLatin1String("DeleteRow"))
            rows.erase(s.args[3].toInt());
    }
    QList<qlonglong> numbers;
    for (const auto& [id, number] : rows)
        numbers.append(number);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Under ThreadSanitizer (`make tsan`) this suite checks its own process, the
// gateway's threads and the bus connection's. The terminal it starts is the
// whole application over a Qt that is not built with the sanitizer, whose
// events, queues and locks it cannot see through: its reports go to files of
// their own in the working folder (the build's) instead of ending it, are
// kept there to be read, and are summed up at the end. The files' name stem;
// empty when not under the sanitizer.
QString TerminalUnderThreadSanitizer()
{
    QString options = QString::fromLocal8Bit(qgetenv("TSAN_OPTIONS"));
    if (options.isEmpty())
        return QString();
    const QString stem = QDir::current().absoluteFilePath(QStringLiteral("terminal-tsan"));
    for (const QFileInfo& old : QDir::current().entryInfoList({QStringLiteral("terminal-tsan.*")}))
        QFile::remove(old.absoluteFilePath());
    options.replace(QStringLiteral("halt_on_error=1"), QStringLiteral("halt_on_error=0"));
    qputenv("TSAN_OPTIONS", (options + QStringLiteral(" exitcode=0 log_path=") + stem).toLocal8Bit());
    return stem;
}

// The terminal's reports: how many, and for each the first frame in this
// tree's own code (or "elsewhere"), counted.
void PrintTerminalReports(const QString& stem)
{
    const QFileInfo where(stem);
    int reports = 0;
    std::map<std::string, int> places;
    for (const QFileInfo& file : QDir(where.absolutePath()).entryInfoList({where.fileName() + QStringLiteral(".*")})) {
        QFile log(file.absoluteFilePath());
        if (!log.open(QIODevice::ReadOnly))
            continue;
        QByteArray place;
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (line.startsWith("WARNING: ThreadSanitizer")) {
                ++reports;
                place.clear();
            } else if (place.isEmpty() && line.trimmed().startsWith('#')) {
                // "#n function(arguments) ../../folder/file.cpp:line (module+offset)"
                for (const QByteArray& word : line.split(' '))
                    if (word.startsWith("../../") && !word.contains("libsanitizer"))
                        place = word;
            } else if (line.startsWith("SUMMARY: ThreadSanitizer")) {
                ++places[place.isEmpty() ? std::string("elsewhere") : place.toStdString()];
            }
        }
    }
    std::cout << "[ figures  ] the terminal's own ThreadSanitizer reports: " << reports << " (" << stem.toStdString()
              << ".*)\n";
    for (const auto& [place, count] : places)
        std::cout << "    " << count << " at " << place << "\n";
}

// A gateway program started again within the same second announces the
// session number of the one before, with a market of its own: the terminal
// then takes the trades it kept in its cache file for this gateway's. Every
// other restart here is one of those: `next` is made before `gate` starts,
// and `gate` takes its session number.
void ShareSessionNumber(gateway::CLocalGateway& gate, const gateway::CLocalGateway& next)
{
    while (gate.SessionId() < next.SessionId())
        gate.ChangeSessionId();
}

TEST(GatewayRestarts, RowEventsStayAValidSequencePerTable)
{
    auto gate = std::make_unique<gateway::CLocalGateway>(MovingMarket(1));
    auto next = std::make_unique<gateway::CLocalGateway>(MovingMarket(2));
    ShareSessionNumber(*gate, *next);
    QString error;
    ASSERT_TRUE(gate->Start(0, QStringLiteral("127.0.0.1"), &error)) << error.toStdString();
    const int port = gate->Port();
    WriteProfile(port);
    // As the demo shows them: the terminal's own windows of both tables.
    {
        QFile profile(ProfilePath());
        ASSERT_TRUE(profile.open(QIODevice::Append));
        profile.write("[Documents]\n00\\SECURITIES\\IsVisible=1\n00\\SECURITIES\\Visible=1\n00\\SECURITIES\\Closed=0\n"
                      "00\\ALL_TRADES\\IsVisible=1\n00\\ALL_TRADES\\Visible=1\n00\\ALL_TRADES\\Closed=0\n");
    }
    const QString terminalReports = TerminalUnderThreadSanitizer();
    Terminal terminal;
    ASSERT_TRUE(terminal.Start()) << "the terminal did not take the name";

    VlFactoryProxy factory(kService, kRoot, Bus());
    QDBusPendingReply<QDBusObjectPath> created = factory.CreateObject(QStringLiteral("Vormlink.SlotFace.1"));
    ASSERT_TRUE(Done(created));
    const QString facePath = created.value().path();
    Recorder events;
    events.Listen(facePath, QStringLiteral("org.vormlink.Terminal.SlotFace"), kSignals);
    VlSlotFaceProxy face(kService, facePath, Bus());
    face.setTimeout(30000);
    ASSERT_TRUE(Done(face.Open(0)));
    QDBusPendingReply<QString, int> connect =
        face.Connect(0, QStringLiteral("127.0.0.1"), QStringLiteral("demo"), QStringLiteral("demo"));
    ASSERT_TRUE(Done(connect));
    ASSERT_EQ(connect.argumentAt<1>(), 0) << connect.argumentAt<0>().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return events.Count(QStringLiteral("Synchronized")) == 1; }));
    ASSERT_TRUE(WaitUntilConnected(facePath, 0));

    QDBusPendingReply<int> securities = face.OpenTable2(0, QStringLiteral("SECURITIES"), QString(),
                                                        QStringLiteral("SecBoard,SecCode,Last,Bid,Offer"), 0);
    QDBusPendingReply<int> trades = face.OpenTable2(0, QStringLiteral("ALL_TRADES"), QString(), QStringLiteral("TradeNo"), 0);
    ASSERT_TRUE(Done(securities));
    ASSERT_TRUE(Done(trades));
    const QList<int> tables = {securities.value(), trades.value()};
    ASSERT_GT(tables[0], 0);
    ASSERT_GT(tables[1], 0);
    auto replicated = [&](size_t from) {
        return std::all_of(tables.begin(), tables.end(), [&](int t) {
            return CountAfter(events, from, t, QStringLiteral("ReplEnd")) > 0;
        });
    };
    ASSERT_TRUE(WaitUntil([&] { return replicated(0); }));

    QElapsedTimer elapsed;
    elapsed.start();
    int firstFaultAt = 0;
    for (int restart = 1; restart <= kRestarts; ++restart) {
        SCOPED_TRACE(restart);
        // Killed; started again on its port at once, or once the terminal
        // has found it gone: its next attempt to connect is taken on the
        // port and dropped.
        const size_t before = events.seen.size();
        gate.reset();
        if (restart % 3 == 0) {
            QTcpServer knock;
            ASSERT_TRUE(knock.listen(QHostAddress(QStringLiteral("127.0.0.1")), quint16(port)))
                << knock.errorString().toStdString();
            ASSERT_TRUE(WaitUntil([&] { return knock.hasPendingConnections(); }))
                << "the terminal did not try the gateway again";
            while (QTcpSocket* attempt = knock.nextPendingConnection()) {
                attempt->abort();
                delete attempt;
            }
        }
        const gateway::Scenario market = restart == kRestarts ? StillMarket() : MovingMarket(uint32_t(restart + 1));
        if (next) {
            gate = std::move(next);
            gate->ChangeScenario(market);
        } else {
            gate = std::make_unique<gateway::CLocalGateway>(market);
            next = std::make_unique<gateway::CLocalGateway>(MovingMarket(uint32_t(restart + 2)));
            ShareSessionNumber(*gate, *next);
        }
        ASSERT_TRUE(gate->Start(port, QStringLiteral("127.0.0.1"), &error)) << error.toStdString();
        ASSERT_TRUE(WaitUntil([&] { return events.Count(QStringLiteral("Synchronized")) == restart + 1; }))
            << "the slot started a new session";
        // Both tables came again as tables just opened and were replicated
        // (a table whose window the new session closed is told closed first).
        ASSERT_TRUE(WaitUntil([&] {
            return std::all_of(tables.begin(), tables.end(), [&](int t) {
                return CountAfter(events, before, t, QStringLiteral("TableOpened")) > 0;
            }) && replicated(before);
        })) << Trail(events, before);
        if (!firstFaultAt) {
            for (const auto& [id, sequence] : Sequences(events))
                if (!sequence.Faults().isEmpty())
                    firstFaultAt = restart;
        }
    }
    const qint64 restartsMs = elapsed.elapsed();

    // The last gateway's market moves only when stepped: the copies come to
    // agree with it.
    gate->Market().Step(25);
    EXPECT_TRUE(WaitUntil([&] { return TradeNumbers(events, tables[1]) == MarketTradeNumbers(*gate); }))
        << TradeNumbers(events, tables[1]).size() << " trades of " << MarketTradeNumbers(*gate).size();
    EXPECT_TRUE(WaitUntil([&] {
        return Sequences(events).at(tables[0]).Held() == int(gate->Market().Rows(QStringLiteral("SECURITIES")).size());
    }));
    ASSERT_TRUE(terminal.Running()) << "the terminal ended on its own";

    const std::map<int, TableSequence> sequences = Sequences(events);
    for (const int t : tables) {
        const TableSequence& sequence = sequences.at(t);
        std::cout << "[ figures  ] table " << t << (t == tables[0] ? " SECURITIES" : " ALL_TRADES") << ": "
                  << sequence.Events() << " events, " << sequence.Adds() << " AddRow, " << sequence.Updates()
                  << " UpdateRow, " << sequence.Faults().size() << " invalid\n";
        EXPECT_TRUE(sequence.Faults().isEmpty())
            << sequence.Faults().size() << " invalid events, the first after restart " << firstFaultAt << ":\n"
            << sequence.Faults().mid(0, 20).join(QLatin1Char('\n')).toStdString();
    }
    std::cout << "[ figures  ] " << kRestarts << " gateway restarts in " << restartsMs << " ms, "
              << events.Count(QStringLiteral("Synchronized")) << " sessions\n";
    if (!terminalReports.isEmpty())
        PrintTerminalReports(terminalReports);
}

} // namespace

// The suite starts the terminal, a child process, after its own threads
// (the gateway's, the bus connection's) are running.
extern "C" const char* __tsan_default_options()
{
    return "die_after_fork=0";
}

int main(int argc, char** argv)
{
    if (const int code = RunUnderPrivateBus(argc, argv); code >= 0)
        return code;
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
