// The local gateway under a full terminal's load: 100 slotList on loopback, each
// with every standard table and one order book open, polling every 100 ms
// (the demo's refresh delay) while the demo market runs at its default speed.
// The gateway runs in a child process so that its CPU time is its own:
// "gateway_cpu" is CPU seconds per wall second (1.0 = one core busy),
// "rows_per_s" the table rows its refresh replies carried per second.
#include "core/iface/CodeDictionary.h"
#include "session/GatewayClient.h"
#include "session/RequestSocket.h"
#include "session/WireFormat.h"
#include "tools/gateway/Catalog.h"
#include "tools/gateway/GatewayCrypto.h"
#include "tools/gateway/LocalGateway.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// The benchmark forks a child that runs the gateway and sends its port back through one pipe,
// while a second pipe keeps it alive until the parent closes its end. The parent gives each Slot
// its own thread, which connects, opens its tables and then polls on a fixed schedule. Once every
// slot has connected or failed, the child's CPU time and the slots' shared atomic counters are
// sampled over one window. Shutdown runs in order: the threads are stopped and joined, the control
// pipe is closed, and the child is reaped.
constexpr int kSlots = 100;
constexpr auto kPollPeriod = std::chrono::milliseconds(100);
constexpr auto kMeasured = std::chrono::seconds(10);

// The gateway process: serves until its control pipe closes.
[[noreturn]] void RunGateway(int portPipe, int controlPipe)
{
    gateway::Scenario scenario = gateway::Scenario::Demo();
    scenario.maxConnections = kSlots + 8;
    gateway::CLocalGateway gate(scenario);
    // The port is known only after the start, so it travels back through the pipe. A failed start
    // sends -1, which the parent rejects.
    int port = gate.Start(0) ? gate.Port() : -1;
    (void)!::write(portPipe, &port, sizeof port);
    char byte;
    // The read blocks until every write end of the pipe is closed and then returns 0. That is why
    // the child closes its own inherited write end before coming here; otherwise the loop would
    // not end. Bytes that do arrive are ignored.
    while (::read(controlPipe, &byte, 1) > 0) {
    }
    // The _exit that follows skips the exit handlers and static destructors inherited from the
    // benchmark process.
    gate.Stop();
    ::_exit(0);
}

// CPU seconds (user and system) a process has used so far.
double ProcessCpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The second field is the process name in parentheses, which may itself hold spaces or a
    // closing parenthesis, so the last one in the text marks its end. An unreadable file leaves
    // the text empty and gives 0.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    // The stream starts at field 3, so eleven fields are skipped and the next two read are 14 and
    // 15, user and system time. Both are in clock ticks: at 100 ticks a second, 250 and 50 make
    // 3.0 seconds.
    for (int i = 3; i < 14; ++i)
        fields >> skip;
    long long user = 0, system = 0;
    fields >> user >> system;
    return double(user + system) / double(::sysconf(_SC_CLK_TCK));
}

// One slot: logs in, opens what the session opens, then polls.
struct Slot {
    // The client keeps a pointer to this session, so the session is declared first and destroyed
    // last.
    CRequestSocket session;
    CGatewayClient client;
    CMicexIface broker;
    std::vector<int> handles;
    bool ready = false;

    // Each step needs what an earlier reply returned, so the order is fixed and the first failure
    // ends the attempt with false.
    bool Connect(int port)
    {
        client.SetSession(&session);
        client.SetFailurePause(0);
        if (client.Connect(QStringLiteral("127.0.0.1:%1").arg(port), 7800, QStringLiteral("demo"), QString(), 0, 0, QString()) != 0)
            return false;
        CRequest login(client);
        login.m_nCode = Wire::kLogin;
        login.m_sLogin = QStringLiteral("demo");
        login.m_sPassword = gateway::HexUpper(gateway::PasswordDigest(QStringLiteral("demo")));
        CReply reply;
        if (client.Execute(login, reply) != 0 || reply.m_nCode != Wire::kLoginAccepted)
            return false;
        // The ids from the login reply are stored in the client before any further request is
        // built from it.
        client.m_nClientID = reply.GetHeader(QStringLiteral("ClientID")).toInt();
        client.m_nTerminalID = reply.GetHeader(QStringLiteral("TerminalID")).toInt();
        client.m_nLoginSessionID = client.m_nSessionID = reply.m_nSessionID;
        client.m_bCompressedReplies = 1;
        client.m_bCompressedRequests = 1;
        CRequest connect(client);
        connect.m_nCode = Wire::kMteConnect;
        if (client.Execute(connect, reply) != 0)
            return false;
        // Every open request below has to name this connection.
        client.m_nConnection = int(reply.m_nResult);
        CRequest structure(client);
        structure.m_nCode = Wire::kCliStructure;
        if (client.Execute(structure, reply) != 0)
            return false;
        // The table descriptions must be loaded before the loop, because BuildTableParams works
        // from them.
        broker.Load(reply.m_data.GetData(), reply.m_data.GetData() + reply.m_data.GetSize());
        int32_t reference = 1;
        QStringList names = gateway::StandardTableNames();
        names.append(QStringLiteral("ORDERBOOK"));
        for (const QString& name : names) {
            const int32_t code = ResolveMessageId(name);
            QString params;
            // The casts choose the width of each argument: TRADES takes a 64-bit zero and then a
            // 32-bit one, ALL_TRADES and NEWS a single 64-bit zero. The order book's string is
            // written out by hand, a four-character board and then the code padded with spaces to
            // twelve. Tables not named here are opened with empty parameters.
            if (name == QLatin1String("SECURITIES"))
                params = broker.BuildTableParams(code, QStringLiteral("MICEX"), QString());
            else if (name == QLatin1String("TRADES"))
                params = broker.BuildTableParams(code, int64_t(0), int32_t(0));
            else if (name == QLatin1String("ALL_TRADES") || name == QLatin1String("NEWS"))
                params = broker.BuildTableParams(code, int64_t(0));
            else if (name == QLatin1String("RATING") || name == QLatin1String("DEPOACCOUNTS"))
                params = broker.BuildTableParams(code, int32_t(0));
            else if (name == QLatin1String("ORDERBOOK"))
                params = QStringLiteral("TQBRBRVK        ");
            CRequest open(client);
            open.m_nCode = Wire::kOpenTable3;
            open.m_nConnection = client.m_nConnection;
            // In an open request this field carries a running number, 1 for the first table, and
            // not the client's terminal id.
            open.m_nTerminalID = reference++;
            open.m_nCapabilities = 0x197B0C;
            open.m_sName = name;
            open.m_sParams = params;
            if (client.Execute(open, reply) != 0)
                return false;
            // A result of zero or less is not treated as a failure; the table is just left out of
            // the polling.
            if (reply.m_nResult > 0)
                handles.push_back(int(reply.m_nResult));
        }
        ready = true;
        return true;
    }

    // One refresh of every open table; the rows it carried, or -1.
    int64_t Poll()
    {
        // The client's own request object is reused for every poll, so its table block has to be
        // emptied before it is filled again.
        CRequest& request = *client.m_pTableRequest;
        request.m_nFlags = Wire::kTableListRequest | Wire::kFlagCompressedReply | Wire::kFlagCompressedRequest;
        request.m_nCode = Wire::kRefreshTables3;
        request.m_tableBlock.RemoveAll();
        // The count is sent as one byte, so a slot can poll at most 255 tables.
        request.m_tableBlock.AddByte(uint8_t(handles.size()));
        for (int h : handles) {
            request.m_tableBlock.AddInt(h);
            request.m_tableBlock.AddInt(0);
        }
        CReply reply;
        if (client.Execute(request, reply) != 0)
            return -1;
        // Count the rows without decoding them: block heads and row lengths.
        const QByteArray data = reply.m_data.ToByteArray();
        Wire::CCursor in(data.constData(), data.constData() + data.size());
        int32_t blocks = 0;
        int64_t rows = 0;
        // A reply with no body, or one too short to hold a block count, is a successful poll with
        // no rows.
        if (data.isEmpty() || !in.ReadInt32(blocks))
            return 0;
        for (int32_t b = 0; b < blocks; ++b) {
            int32_t ref = 0, word = 0;
            if (!in.ReadInt32(ref) || !in.ReadInt32(word))
                return rows;
            // The row count is in the low 30 bits and the top two are masked off, so a word of
            // 0xC0000005 means 5 rows.
            const uint32_t count = uint32_t(word) & 0x3FFFFFFFu;
            for (uint32_t r = 0; r < count; ++r) {
                uint8_t fields = 0;
                int32_t length = 0;
                QByteArray skip;
                // Each row is one byte, a 32-bit length and that many bytes of data, so a length
                // of 100 takes 105 bytes in all. A negative length or a truncated reply ends the
                // count with the rows read so far.
                if (!in.ReadBytes(&fields, 1) || !in.ReadInt32(length) || length < 0)
                    return rows;
                skip.resize(length);
                if (!in.ReadBytes(skip.data(), length))
                    return rows;
                ++rows;
            }
        }
        return rows;
    }
};

void BM_HundredSlotsPollingTheDemoMarket(benchmark::State& state)
{
    for (auto _ : state) {
        int portPipe[2];
        int controlPipe[2];
        if (::pipe(portPipe) != 0 || ::pipe(controlPipe) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        // The fork comes before any slot thread is started, since a forked child keeps only the
        // calling thread. Each side then closes the pipe ends it does not use.
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(portPipe[0]);
            ::close(controlPipe[1]);
            RunGateway(portPipe[1], controlPipe[0]);
        }
        ::close(portPipe[1]);
        ::close(controlPipe[0]);
        int port = -1;
        // With the parent's copy of the write end closed, a child that dies before writing gives
        // end of file here rather than a hang.
        if (::read(portPipe[0], &port, sizeof port) != sizeof port || port <= 0) {
            state.SkipWithError("the gateway did not start");
            ::close(controlPipe[1]);
            ::waitpid(child, nullptr, 0);
            return;
        }

        // Slots are held by pointer so that their addresses stay fixed for the threads that use
        // them.
        std::vector<std::unique_ptr<Slot>> slotList;
        for (int i = 0; i < kSlots; ++i)
            slotList.push_back(std::make_unique<Slot>());
        std::atomic<int> connected{0};
        std::atomic<bool> measuring{false};
        std::atomic<bool> stop{false};
        std::atomic<int64_t> rows{0};
        std::atomic<int64_t> polls{0};
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (auto& slot : slotList) {
            threads.emplace_back([&, s = slot.get()] {
                if (!s->Connect(port)) {
                    failures.fetch_add(1);
                    // A failed slot is counted as connected too, because the main thread waits for
                    // all 100 before it measures.
                    connected.fetch_add(1);
                    return;
                }
                connected.fetch_add(1);
                auto next = std::chrono::steady_clock::now();
                while (!stop.load()) {
                    // The schedule is absolute: a poll that takes 30 ms is followed by a 70 ms
                    // sleep. After a poll longer than the period the sleep returns at once, and
                    // the slot catches up.
                    next += kPollPeriod;
                    const int64_t n = s->Poll();
                    if (n < 0) {
                        failures.fetch_add(1);
                        return;
                    }
                    // The flag is checked after the reply, so a poll counts if it finishes inside
                    // the window, wherever it began.
                    if (measuring.load()) {
                        rows.fetch_add(n);
                        polls.fetch_add(1);
                    }
                    std::this_thread::sleep_until(next);
                }
            });
        }
        while (connected.load() < kSlots)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Let the first rounds settle, then measure.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double cpu0 = ProcessCpuSeconds(child);
        const auto t0 = std::chrono::steady_clock::now();
        measuring = true;
        std::this_thread::sleep_for(kMeasured);
        measuring = false;
        // The child must still be running for its process entry to be readable, so this comes
        // before the control pipe is closed.
        const double cpu1 = ProcessCpuSeconds(child);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // The threads are joined while the gateway is still serving, so their last polls get
        // answers. The join also has to precede the end of this scope, as the threads use its
        // counters and slots.
        stop = true;
        for (std::thread& t : threads)
            t.join();
        ::close(controlPipe[1]);
        ::waitpid(child, nullptr, 0);
        ::close(portPipe[0]);

        state.SetIterationTime(seconds);
        state.counters["gateway_cpu"] = (cpu1 - cpu0) / seconds;
        state.counters["rows_per_s"] = double(rows.load()) / seconds;
        // A hundred slots polling ten times a second ask for 1,000 polls a second; a clearly lower
        // figure means that slots failed or fell behind.
        state.counters["polls_per_s"] = double(polls.load()) / seconds;
        state.counters["failed_slots"] = failures.load();
    }
}

// With manual time the reported duration is the measured window alone, without the start, the
// logins or the settling second.
BENCHMARK(BM_HundredSlotsPollingTheDemoMarket)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
