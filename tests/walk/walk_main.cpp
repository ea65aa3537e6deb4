// The walker: the demo terminal as `make run` starts it (gateway, history
// server with its MetaStock folder, the demo profile) in this process, and
// a restless trader at it for a number of steps from a seed, or along a
// trail an earlier walk wrote.
//
//   vl_walk --seed N --actions M [--trail FILE] [--stats FILE] [--cover FILE] [--known FILE] [--sweep]
//                  [--hang SECONDS] [--no-race] [--on-the-clock] [--screen WxH]
//   vl_walk --replay FILE [--trail FILE] [--no-race] [--exact] [--screen WxH]
//
// It starts a session bus of its own, where an automation client races the
// trader; --no-race walks without the client and without a bus. The walk
// goes in lockstep with the market (Walker.h, WalkOptions::lockstep), so
// that its replay meets each step where the walk met it and a late finding
// can be cut down to the steps that make it; --on-the-clock lets the market
// keep the clock's pace instead. A replay says where it departs from the
// walk that wrote the trail; with --exact a departure fails it.
//
// VL_WALK_TRACE_SIZE and VL_WALK_TRACE_FILE trace the blocks of one size
// that outlive the walk (see StartTracing).
//
// A sanitizer report, a crash or a hang (no step for --hang seconds) prints
// the seed and the trail's last steps (a hang also every thread's stack, the
// main thread's last); the whole trail is in --trail (by
// default walk-<seed>.trail in the working folder). At the end it lists
// every enabled command and dialog button that showed the trader nothing
// and every window or dialog that did not fit the screen (--screen: the
// walk's one offscreen screen, 1680x1050 unless said; 1280x800 is the
// smallest the program supports), and --stats writes
// each command's runs and the runs a trader saw anything of, so that the
// walks of several seeds can be summed (scripts/walk.sh); --cover writes
// what the walk was offered and what it ran, by kind, and the steps at
// which slot 00 was ready. --known reads what earlier walks wrote with
// --cover (any number of them, one after another): the walk then wants the
// items none of them ran; with --sweep it chooses in an open menu only
// such items while there are any.
#include "Walker.h"

#include "controls/LoopGuard.h"
#include "tools/historyserver/MetaStockFolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <QMetaObject>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <dirent.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#if __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#include <execinfo.h>
#include <mutex>
#include <unordered_map>
#define VL_WALK_SANITIZER 1
// The sanitizers' allocator hooks (no header of their own in this compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void*);
#endif

namespace {

#ifdef VL_WALK_SANITIZER
// VL_WALK_TRACE_SIZE=N VL_WALK_TRACE_FILE=F: every block of N bytes still
// allocated at the exit is written to F.<pid> with the stack that allocated it,
// unwound through the libraries' own tables. The sanitizer's fast unwinder
// stops at the first library frame without a frame pointer; its report
// (with report_objects=1) gives the block's address to look up in F.
size_t g_traceSize = 0;
char g_traceFile[4096];
struct TracedBlock {
    void* frames[32];
    int depth = 0;
};
std::mutex* g_traceLock = nullptr;
std::unordered_map<const void*, TracedBlock>* g_traced = nullptr;
thread_local bool t_inTraceHook = false;

void OnTracedMalloc(const volatile void* block, size_t size)
{
    if (size != g_traceSize || t_inTraceHook || !g_traced)
        return;
    t_inTraceHook = true;
    TracedBlock traced;
    traced.depth = backtrace(traced.frames, 32);
    {
        std::lock_guard lock(*g_traceLock);
        (*g_traced)[const_cast<const void*>(block)] = traced;
    }
    t_inTraceHook = false;
}

void OnTracedFree(const volatile void* block)
{
    if (t_inTraceHook || !g_traced || !block)
        return;
    if (__sanitizer_get_allocated_size(const_cast<const void*>(block)) != g_traceSize)
        return;
    t_inTraceHook = true;
    {
        std::lock_guard lock(*g_traceLock);
        g_traced->erase(const_cast<const void*>(block));
    }
    t_inTraceHook = false;
}

void WriteTracedBlocks()
{
    if (!g_traced)
        return;
    t_inTraceHook = true;
    FILE* out = std::fopen(g_traceFile, "w");
    if (!out)
        return;
    std::lock_guard lock(*g_traceLock);
    for (const auto& [block, traced] : *g_traced) {
        std::fprintf(out, "block %p\n", block);
        std::fflush(out);
        backtrace_symbols_fd(const_cast<void* const*>(traced.frames), traced.depth, fileno(out));
    }
    std::fclose(out);
}

void StartTracing()
{
    const char* size = std::getenv("VL_WALK_TRACE_SIZE");
    const char* file = std::getenv("VL_WALK_TRACE_FILE");
    if (!size || !file)
        return;
    g_traceSize = size_t(std::strtoul(size, nullptr, 10));
    std::snprintf(g_traceFile, sizeof g_traceFile, "%s.%d", file, int(getpid()));
    void* warm[4];
    backtrace(warm, 4);   // loads the unwinder before any hook needs it
    g_traceLock = new std::mutex;
    g_traced = new std::unordered_map<const void*, TracedBlock>;
    __sanitizer_install_malloc_and_free_hooks(OnTracedMalloc, OnTracedFree);
    // Before the leak check, which was registered first and so runs last.
    std::atexit(WriteTracedBlocks);
}
#endif

char g_trailPath[4096];
unsigned long long g_seed = 0;
bool g_replay = false;
pthread_t g_mainThread;

// The seed and the trail's last steps, with plain stdio only: this runs
// when a sanitizer or a signal ends the process.
void PrintTrail(const char* why)
{
    std::fprintf(stderr, "\nwalk: %s\nwalk: %s %llu, trail %s; its last steps:\n", why,
                 g_replay ? "replay of a trail, seed of the trail" : "seed", g_seed, g_trailPath);
    FILE* f = std::fopen(g_trailPath, "r");
    if (!f)
        return;
    static char lines[40][512];
    int count = 0;
    // The steps, without what each led to ("#=" lines); a line longer than
    // the buffer is cut.
    static char buffer[512];
    bool atStart = true;
    while (std::fgets(buffer, sizeof buffer, f)) {
        const size_t length = std::strlen(buffer);
        if (atStart && std::strncmp(buffer, "#=", 2) != 0) {
            std::snprintf(lines[count % 40], sizeof lines[0], "%s%s", buffer,
                          length && buffer[length - 1] == '\n' ? "" : "\n");
            ++count;
        }
        atStart = length && buffer[length - 1] == '\n';
    }
    std::fclose(f);
    for (int i = count > 40 ? count - 40 : 0; i < count; ++i)
        std::fprintf(stderr, "  %d\t%s", i + 1, lines[i % 40]);
    std::fprintf(stderr, "walk: replay it with: vl_walk --replay %s\n", g_trailPath);
}

void OnDeath()
{
    PrintTrail("the walk died (sanitizer report or crash above)");
}

void OnSignal(int signal)
{
    if (signal == SIGUSR2) {
        // The watchdog's call: where this thread is. The main thread is
        // asked last, and ends the walk.
#ifdef VL_WALK_SANITIZER
        __sanitizer_print_stack_trace();
#endif
        if (pthread_equal(pthread_self(), g_mainThread))
            _exit(3);
        return;
    }
    PrintTrail(signal == SIGABRT ? "the walk aborted" : "the walk crashed");
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::atomic<bool> g_watching{false};
std::atomic<bool> g_done{false};

void Watchdog(int hangSeconds)
{
    while (!g_done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (!g_watching)
            continue;
        const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count();
        if (now - walk::LastBeatMs() > hangSeconds * 1000LL) {
            char why[128];
            std::snprintf(why, sizeof why, "the walk hangs: no step for %d seconds", hangSeconds);
            PrintTrail(why);
            // Asked of the main thread's loop, whichever it is: a loop that
            // no longer runs answers nothing, and that tells as much.
            QMetaObject::invokeMethod(qApp, [] { walk::DescribeForHang(); }, Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::seconds(2));
            // What every other thread is doing (a worker the main thread
            // waits for, say), one after another, then the main thread.
            const pid_t self = pid_t(syscall(SYS_gettid));
            const pid_t main = getpid();
            if (DIR* tasks = opendir("/proc/self/task")) {
                while (dirent* entry = readdir(tasks)) {
                    const pid_t tid = pid_t(std::atoi(entry->d_name));
                    if (tid <= 0 || tid == self || tid == main)
                        continue;
                    char name[64] = "?";
                    char path[64];
                    std::snprintf(path, sizeof path, "/proc/self/task/%d/comm", int(tid));
                    if (FILE* comm = std::fopen(path, "r")) {
                        if (std::fgets(name, sizeof name, comm))
                            name[std::strcspn(name, "\n")] = 0;
                        std::fclose(comm);
                    }
                    std::fprintf(stderr, "walk: thread %d (%s):\n", int(tid), name);
                    syscall(SYS_tgkill, main, tid, SIGUSR2);
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                }
                closedir(tasks);
            }
            std::fprintf(stderr, "walk: the main thread:\n");
            pthread_kill(g_mainThread, SIGUSR2);
            std::this_thread::sleep_for(std::chrono::seconds(10));
            _exit(3);
        }
    }
}

int Usage()
{
    std::fprintf(stderr, "usage: vl_walk --seed N --actions M [--trail FILE] [--stats FILE] [--cover FILE] [--known FILE]\n"
                         "               [--sweep] [--hang SECONDS] [--no-race] [--on-the-clock] [--screen WxH]\n"
                         "       vl_walk --replay FILE [--trail FILE] [--hang SECONDS] [--no-race] [--exact] [--screen WxH]\n");
    return 2;
}

// The walk's application on one offscreen screen of the size given: the
// platform reads its screens from a file once, as it starts, so this comes
// before anything makes the application (the demo terminal's own would
// take the suites' 1680x1050).
bool StartApplication(const QSize& screen)
{
    static int argc = 1;
    static char name[] = "vormlink";
    static char* argv[] = {name, nullptr};
    const QString config = QDir::temp().filePath(QStringLiteral("vormlink-walk-screen-%1.json").arg(getpid()));
    {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(QStringLiteral(R"({ "screens": [ { "name": "Walk", "x": 0, "y": 0, "width": %1, "height": %2,
                            "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })")
                       .arg(screen.width())
                       .arg(screen.height())
                       .toUtf8());
    }
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
    new CGuardedApplication(argc, argv);
    QFile::remove(config);
    QApplication::setQuitOnLastWindowClosed(false);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bool race = true;
    for (int i = 1; i < argc; ++i)
        race = race && std::strcmp(argv[i], "--no-race") != 0;
    walk::WalkOptions options;
    options.race = race;
    // The racing client and the terminal's automation server meet on a
    // session bus made for this walk alone, before anything opens one.
    racer::CPrivateBus bus;
    if (race) {
        QString why;
        if (bus.Start(&why))
            options.busAddress = bus.Address();
        else
            std::fprintf(stderr, "walk: no bus of its own, no racing client: %s\n", qPrintable(why));
    }
    QString statsPath, coverPath, replayPath, knownPath;
    int hangSeconds = 180;
    bool exact = false;
    QSize screen;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!std::strcmp(a, "--sweep")) {
            options.sweep = true;
            continue;
        }
        if (!std::strcmp(a, "--no-race"))
            continue;
        if (!std::strcmp(a, "--on-the-clock")) {
            options.lockstep = false;
            continue;
        }
        if (!std::strcmp(a, "--exact")) {
            exact = true;
            continue;
        }
        if (!v)
            return Usage();
        if (!std::strcmp(a, "--seed"))
            options.seed = std::strtoull(v, nullptr, 10);
        else if (!std::strcmp(a, "--actions"))
            options.actions = std::atoi(v);
        else if (!std::strcmp(a, "--trail"))
            options.trailPath = QString::fromLocal8Bit(v);
        else if (!std::strcmp(a, "--stats"))
            statsPath = QString::fromLocal8Bit(v);
        else if (!std::strcmp(a, "--cover"))
            coverPath = QString::fromLocal8Bit(v);
        else if (!std::strcmp(a, "--known"))
            knownPath = QString::fromLocal8Bit(v);
        else if (!std::strcmp(a, "--replay"))
            replayPath = QString::fromLocal8Bit(v);
        else if (!std::strcmp(a, "--hang"))
            hangSeconds = std::atoi(v);
        else if (!std::strcmp(a, "--screen")) {
            int width = 0, height = 0;
            if (std::sscanf(v, "%dx%d", &width, &height) != 2 || width < 640 || height < 480)
                return Usage();
            screen = QSize(width, height);
        } else
            return Usage();
        ++i;
    }
    if (!replayPath.isEmpty()) {
        QFile file(replayPath);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "walk: cannot read %s\n", qPrintable(replayPath));
            return 2;
        }
        g_replay = true;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            // "# seed N, M actions[, lockstep], port P": a trail walked in lockstep
            // is replayed in lockstep, one walked on the clock on the clock.
            if (line.startsWith(QLatin1String("# seed "))) {
                g_seed = line.mid(7).section(u',', 0, 0).toULongLong();
                options.lockstep = line.contains(QLatin1String(", lockstep"));
                const qsizetype port = line.indexOf(QLatin1String(", port "));
                if (port > 0)
                    options.walkedPort = line.mid(port + 7).section(u',', 0, 0).toInt();
            }
            // "#= N outcome": what the walk's step N led to.
            if (line.startsWith(QLatin1String("#= "))) {
                const qsizetype space = line.indexOf(u' ', 3);
                if (space > 3)
                    options.walked.insert(line.mid(3, space - 3).toInt(), line.mid(space + 1));
            }
            if (!line.trimmed().isEmpty() && !line.startsWith(u'#'))
                options.replay << line;
        }
        if (options.trailPath.isEmpty())
            options.trailPath = QFileInfo(replayPath).fileName() + QStringLiteral(".replayed");
        options.seed = g_seed;
    } else {
        g_seed = options.seed;
    }
    if (!knownPath.isEmpty()) {
        QFile file(knownPath);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "walk: cannot read %s\n", qPrintable(knownPath));
            return 2;
        }
        // "kind\titem\toffered\tran" lines of --cover files; "ready" lines
        // are the steps, not items.
        // What an item opened, as the earlier walks saw it: a walk that saw
        // nothing open ("-": a double click that missed, a window already
        // up) or another window come up does not outvote the walks that saw
        // the item's own window; the kind most of them saw stands.
        QHash<QString, QHash<QString, int>> openings;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            const QStringList part = line.split(u'\t');
            if (part.size() == 3 && part[0] == QLatin1String("opens")) {
                ++openings[part[1]][part[2]];
                continue;
            }
            // "ready" lines are the steps; "met", "call" and "gateway" lines
            // the racing client's calls and the transactions, not items.
            if (part.size() != 4 || part[0] == QLatin1String("ready") || part[0] == QLatin1String("met")
                || part[0] == QLatin1String("gateway"))
                continue;
            walk::Coverage& c = options.known[part[0] + u'\t' + part[1]];
            c.offered += part[2].toInt();
            c.ran += part[3].toInt();
        }
        for (auto item = openings.cbegin(); item != openings.cend(); ++item) {
            QString chosen = QStringLiteral("-");
            int most = 0;
            for (auto kind = item->cbegin(); kind != item->cend(); ++kind)
                if (kind.key() != QLatin1String("-") && (kind.value() > most || (kind.value() == most && kind.key() < chosen))) {
                    chosen = kind.key();
                    most = kind.value();
                }
            options.opens.insert(item.key(), chosen);
        }
    }
    if (options.trailPath.isEmpty())
        options.trailPath = QStringLiteral("walk-%1.trail").arg(options.seed);
    options.trailPath = QFileInfo(options.trailPath).absoluteFilePath();
    std::snprintf(g_trailPath, sizeof g_trailPath, "%s", QFile::encodeName(options.trailPath).constData());

    // Everything the terminal and its dialogs write stays in a folder of
    // the walk's own: its home, its configuration, its working folder.
    QTemporaryDir sandbox;
    if (!sandbox.isValid())
        return 2;
    options.sandbox = sandbox.path();
    qputenv("HOME", sandbox.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", sandbox.filePath(QStringLiteral(".config")).toUtf8());
    qputenv("XDG_DATA_HOME", sandbox.filePath(QStringLiteral(".local")).toUtf8());
    QDir::setCurrent(sandbox.path());

    g_mainThread = pthread_self();
#ifdef VL_WALK_SANITIZER
    StartTracing();
    __sanitizer_set_death_callback(OnDeath);
#endif
    std::signal(SIGABRT, OnSignal);
    std::signal(SIGUSR2, OnSignal);
    std::thread watchdog(Watchdog, hangSeconds);

    int result = 0;
    if (screen.isValid() && !StartApplication(screen)) {
        std::fprintf(stderr, "walk: no screen of %dx%d\n", screen.width(), screen.height());
        g_done = true;
        watchdog.join();
        return 2;
    }
    {
        demo::CDemoTerminal demo;
        QString error;
        const QString metastock = sandbox.filePath(QStringLiteral("metastock"));
        demo::DemoTerminalOptions demoOptions;
        demoOptions.openOnWholeMinute = options.lockstep;
        if (screen.isValid())
            demoOptions.screen = QRect(QPoint(0, 0), screen);
        if (!demo.StartServers(demoOptions, &error) || !demo.WriteProfile(&error)
            || !historyserver::WriteMetaStockFolder(demo.Gateway().GetScenario(), metastock, 30, &error)) {
            std::fprintf(stderr, "walk: the demo did not start: %s\n", qPrintable(error));
            g_done = true;
            watchdog.join();
            return 2;
        }
        const bool lockstep = options.lockstep;
        demo.EditProfile([&metastock, lockstep](CProfile& p) {
            p.WriteProfileString(QStringLiteral("Dialogs\\LoadMsData"), QStringLiteral("MasterDir"), metastock);
            // In lockstep the exchange's clock runs by the walk's steps, not
            // the machine's: slot 00 shows times as the exchange reads them
            // (not shifted by a difference of clocks that a replay at
            // another pace measures otherwise), so that charts start their
            // bars at the same moments in the replay.
            if (lockstep)
                p.WriteProfileInt(QStringLiteral("Timer\\00"), QStringLiteral("TimeZoneMode"), 1);
        });
        if (!demo.StartTerminal(&error)) {
            std::fprintf(stderr, "walk: the terminal did not start: %s\n", qPrintable(error));
            g_done = true;
            watchdog.join();
            return 2;
        }

        if (const QScreen* shown = QGuiApplication::primaryScreen())
            std::printf("walk: on a screen of %dx%d\n", shown->geometry().width(), shown->geometry().height());
        walk::CWalker walker(demo, options);
        g_watching = true;
        const bool walked = walker.Run();
        std::printf("walk: %d actions %s %llu\n", walker.ActionsDone(), g_replay ? "replayed, seed" : "from seed", g_seed);
        std::printf("walk: slot 00 ready in %d of %d steps\n", walker.ReadySteps(), walker.Steps());
        if (g_replay && !options.walked.isEmpty()) {
            const walk::CWalker::Departure d = walker.Departed();
            std::printf("walk: the replay departs from the walk at line %d of %d; %d of its lines (%.1f%%) act otherwise\n",
                        d.first, d.compared, d.otherwise, d.compared ? 100.0 * d.otherwise / d.compared : 0.0);
            if (exact && d.otherwise > 0) {
                std::fprintf(stderr, "walk: the replay was to act as the walk did, line for line\n");
                result = 1;
            }
        }
        if (options.lockstep && walker.Unsettled() > 0)
            std::printf("walk: %d steps were taken before the terminal had taken in the market\n", walker.Unsettled());
        if (!walked) {
            PrintTrail(qPrintable(walker.Failure()));
            result = 1;
        }
        // The walk's last step ended the program's loop: the program ends
        // as its main ends it. A walk that failed first leaves by File >
        // Exit, the terminal unlocked first, as its owner would, so that a
        // lock on exiting does not keep it open.
        if (!walker.EndedBy().isEmpty()) {
            std::printf("walk: the last step, %s, ended the terminal\n", qPrintable(walker.EndedBy()));
            demo.End();
        } else if (demo.Running()) {
            if (demo.App().IsLocked()) {
                demo.App().SetLocked(false);
                demo.App().ApplyLockState();
            }
            if (!demo.Exit()) {
                PrintTrail("File > Exit did not close the terminal");
                result = 1;
            }
        }
        g_watching = false;

        const QStringList dead = walker.DeadCommands();
        std::printf("walk: %d enabled commands showed nothing:\n", int(dead.size()));
        for (const QString& d : dead)
            std::printf("  %s\n", qPrintable(d));
        const QStringList unfit = walker.Unfit();
        std::printf("walk: %d windows did not fit the screen:\n", int(unfit.size()));
        for (const QString& u : unfit)
            std::printf("  %s\n", qPrintable(u));
        if (!coverPath.isEmpty()) {
            QFile cover(coverPath);
            if (cover.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
                QTextStream out(&cover);
                out << "ready\t" << walker.ReadySteps() << '\t' << walker.Steps() << '\n';
                for (auto it = walker.Covered().begin(); it != walker.Covered().end(); ++it)
                    out << it.key() << '\t' << it->offered << '\t' << it->ran << '\n';
                // What each main-menu item opened: "opens\titem\twindow kind".
                for (auto it = walker.Opens().begin(); it != walker.Opens().end(); ++it)
                    out << "opens\t" << it.key() << '\t' << it.value() << '\n';
                // The client's calls: "call\tmethod\tsent\tanswered\terrors";
                // what they met: "met\twindow kind\tmethod\tcalls"; the
                // transactions at the gateway: "gateway\tkind\treached\taccepted".
                const auto counts = walker.ClientCalls();
                for (auto it = counts.begin(); it != counts.end(); ++it)
                    out << "call\t" << it.key() << '\t' << it->sent << '\t' << it->answered << '\t' << it->errors << '\n';
                const auto& met = walker.ClientMet();
                for (auto it = met.begin(); it != met.end(); ++it)
                    out << "met\t" << it.key() << '\t' << it.value() << '\n';
                const auto transactions = walker.Transactions();
                for (auto it = transactions.begin(); it != transactions.end(); ++it)
                    out << "gateway\t" << it.key() << '\t' << it->first << '\t' << it->second << '\n';
            }
        }
        if (!statsPath.isEmpty()) {
            QFile stats(statsPath);
            if (stats.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
                QTextStream out(&stats);
                for (auto it = walker.Commands().begin(); it != walker.Commands().end(); ++it)
                    out << it.key() << '\t' << it->runs << '\t' << it->seen << '\n';
            }
        }
    }
    g_done = true;
    watchdog.join();
    return result;
}
