// The project's ThreadSanitizer suppressions name only what is not ours: a
// fault of ours is reported under them however much of its stack is a
// library's. `make tsan` runs two passes: the first with scripts/tsan.supp,
// which leaves Qt Core's and Qt D-Bus's own calls unwatched, the second with
// the file the build writes from it and scripts/tsan-qt.supp, which watches
// them. Faults are planted (tsan_plants.cpp), each run in a process of its
// own with the options `make tsan` gives: a mutex misused in a method the
// D-Bus connection calls (Qt D-Bus's frames under it), and a slot message a
// worker posted, read by an application event filter before anything took
// it over (Qt Core's frames under it), and a text member one thread assigns
// while another copies it (an assignment Qt Core's, but built with the
// sanitizer: cmake/TsanQtAssign.cpp), each reported in either pass. A
// suppression widened to a whole library, or one of Qt's functions named
// where it lies under such a fault, hides them and fails the suite.
//
// The reports are read as the whole-program scenario reads its own
// (tests/support/TsanReports.h), which counts the adaptor the build
// generated into its folder as our code.
#include "tests/support/TsanReports.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The two passes' suppressions.
constexpr const char* kFirstPass = VL_SOURCE_DIR "/scripts/tsan.supp";
constexpr const char* kWatchedQt = VL_BUILD_DIR "/tsan-qt.supp";
constexpr const char* kPasses[] = {kFirstPass, kWatchedQt};

struct PlantRun {
    int status = -1;             // the plant's exit status; 0 once it ran
    QByteArray output;           // what it wrote
    std::vector<tsanreport::Report> reports;
};

// Runs a plant under one pass's suppressions, its reports into files of a
// folder of its own.
PlantRun RunPlant(const char* plant, const char* suppressions)
{
    PlantRun run;
    QTemporaryDir folder;
    if (!folder.isValid())
        return run;
    const QString stem = folder.filePath(QStringLiteral("plant"));
    const QByteArray output = folder.filePath(QStringLiteral("output")).toLocal8Bit();
    const std::string options = std::string("TSAN_OPTIONS=halt_on_error=0 exitcode=0 second_deadlock_stack=1 "
                                            "suppressions=")
                                + suppressions + " log_path=" + stem.toStdString();
    std::vector<char*> environment;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TSAN_OPTIONS=", 13) != 0)
            environment.push_back(*e);
    environment.push_back(const_cast<char*>(options.c_str()));
    environment.push_back(nullptr);
    char* arguments[] = {const_cast<char*>(VL_TSAN_PLANTS), const_cast<char*>(plant), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, VL_TSAN_PLANTS, &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.output = QByteArray("posix_spawn: ") + std::strerror(spawned);
        return run;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    QFile written(QString::fromLocal8Bit(output));
    if (written.open(QIODevice::ReadOnly))
        run.output = written.readAll();
    run.reports = tsanreport::ReadReports(stem);
    return run;
}

// The report of that kind whose first frame of ours is the plant's
// `function` (the symbolizer names some by their bare name).
const tsanreport::Report* Find(const PlantRun& run, const QByteArray& title, const QByteArray& function)
{
    for (const tsanreport::Report& report : run.reports)
        if (report.title.startsWith(title) && report.ownPlace.contains(function)
            && report.ownPlace.contains(" tests/automation/dbus/tsan/tsan_plants.cpp:"))
            return &report;
    return nullptr;
}

std::string Describe(const PlantRun& run)
{
    QByteArray text = "exit " + QByteArray::number(run.status) + ", " + QByteArray::number(run.reports.size())
                      + " reports:\n";
    for (const tsanreport::Report& report : run.reports)
        text += "  " + report.title + " at " + (report.ownPlace.isEmpty() ? "no frame of ours" : report.ownPlace) + '\n';
    return (text + run.output).toStdString();
}

bool AnyFrameIn(const tsanreport::Report& report, const char* module)
{
    for (const QByteArray& frame : report.frames)
        if (frame.contains(QByteArray("(") + module))
            return true;
    return false;
}

TEST(TsanSuppressions, AMutexMisusedInAMethodTheBusCallsIsStillReported)
{
    for (const char* pass : kPasses) {
        SCOPED_TRACE(pass);
        const PlantRun run = RunPlant("dbus-unlock", pass);
        ASSERT_EQ(run.status, 0) << Describe(run);
        const tsanreport::Report* misuse = Find(run, "unlock of an unlocked mutex", "UnlockUnlocked");
        ASSERT_NE(misuse, nullptr) << Describe(run);
        EXPECT_TRUE(AnyFrameIn(*misuse, "libQt6DBus.so")) << "Qt D-Bus called the method";
        // The adaptor the build generated called it, and is our code.
        bool adaptor = false;
        for (const QByteArray& frame : misuse->frames)
            adaptor = adaptor
                      || (tsanreport::FileOf(frame).endsWith("/plantadaptor.cpp") && tsanreport::IsOwnFrame(frame));
        EXPECT_TRUE(adaptor) << misuse->frames.join('\n').toStdString();
    }
}

TEST(TsanSuppressions, AWorkersMessageReadByAFilterBeforeItIsTakenOverIsStillReported)
{
    for (const char* pass : kPasses) {
        SCOPED_TRACE(pass);
        const PlantRun run = RunPlant("filter-read", pass);
        ASSERT_EQ(run.status, 0) << Describe(run);
        const tsanreport::Report* race = Find(run, "data race", "eventFilter");
        ASSERT_NE(race, nullptr) << Describe(run);
        EXPECT_TRUE(AnyFrameIn(*race, "libQt6Core.so")) << "Qt Core ran the filter";
    }
}

// The stacks of a report, each from its frame #0 (the access, or where a
// thread or a block was made).
std::vector<QList<QByteArray>> Stacks(const tsanreport::Report& report)
{
    std::vector<QList<QByteArray>> stacks;
    for (const QByteArray& frame : report.frames) {
        if (frame.startsWith("#0 ") || stacks.empty())
            stacks.emplace_back();
        stacks.back().append(frame);
    }
    return stacks;
}

bool InPlant(const QList<QByteArray>& stack, const QByteArray& function)
{
    for (const QByteArray& frame : stack)
        if (frame.contains(function) && tsanreport::FileOf(frame).endsWith("/tsan_plants.cpp")
            && tsanreport::IsOwnFrame(frame))
            return true;
    return false;
}

// A text of ours that one thread assigns while another copies it is
// reported in either pass: the assignment (Qt Core's, built here with the
// sanitizer: cmake/TsanQtAssign.cpp) writes the member the copy reads. In
// the second pass no line of Qt's functions may hide it either.
TEST(TsanSuppressions, ATextAssignedInOneThreadWhileAnotherCopiesItIsReported)
{
    for (const char* pass : kPasses) {
        SCOPED_TRACE(pass);
        const PlantRun run = RunPlant("string-race", pass);
        ASSERT_EQ(run.status, 0) << Describe(run);
        const tsanreport::Report* race = nullptr;
        for (const tsanreport::Report& report : run.reports) {
            const std::vector<QList<QByteArray>> stacks = Stacks(report);
            // The access and the one before it: the assignment and the copy.
            if (report.title.startsWith("data race") && stacks.size() >= 2
                && ((InPlant(stacks[0], "Set") && InPlant(stacks[1], "Get"))
                    || (InPlant(stacks[0], "Get") && InPlant(stacks[1], "Set"))))
                race = &report;
        }
        ASSERT_NE(race, nullptr) << Describe(run);
        // The place counted is the plant's, not the stand-in's.
        EXPECT_TRUE(race->ownPlace.contains(" tests/automation/dbus/tsan/tsan_plants.cpp:")) << Describe(run);
        bool standIn = false;
        for (const QByteArray& frame : race->frames)
            standIn = standIn || (tsanreport::IsStandInForQt(frame) && frame.contains("QString::operator="));
        EXPECT_TRUE(standIn) << race->frames.join('\n').toStdString();
    }
}

// The build wrote the second pass's file from the first's and
// scripts/tsan-qt.supp: every rule of both but the two lines that leave Qt
// Core's and Qt D-Bus's calls unwatched.
TEST(TsanSuppressions, TheSecondPassHasTheFirstPassRulesButQtCoresAndQtDBussAndItsOwn)
{
    const auto rules = [](const char* path) {
        QFile file(QString::fromUtf8(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
        QList<QByteArray> lines;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.trimmed().isEmpty() && !line.trimmed().startsWith('#'))
                lines.append(line.trimmed());
        return lines;
    };
    const QList<QByteArray> first = rules(kFirstPass);
    const QList<QByteArray> own = rules(VL_SOURCE_DIR "/scripts/tsan-qt.supp");
    const QList<QByteArray> second = rules(kWatchedQt);
    const QList<QByteArray> unwatched = {"called_from_lib:libQt6Core.so.6", "called_from_lib:libQt6DBus.so.6"};
    QList<QByteArray> expected;
    for (const QByteArray& rule : first) {
        if (!unwatched.contains(rule))
            expected.append(rule);
    }
    for (const QByteArray& rule : unwatched)
        EXPECT_TRUE(first.contains(rule)) << rule.toStdString();
    expected += own;
    EXPECT_EQ(second, expected) << second.join('\n').toStdString();
}

// Which frames are ours: the tree's sources, and what its build generated,
// also into the build folder of another checkout whose objects a compiler
// cache shares with this one.
TEST(TsanReportFrames, OursAreTheSourcesAndWhatTheBuildGenerated)
{
    const QByteArray build = VL_BUILD_DIR;
    const struct {
        QByteArray frame;
        bool own;
    } cases[] = {
        {"#3 CPlantedService::UnlockUnlocked() ../../tests/automation/dbus/tsan/tsan_plants.cpp:34 (plants+0x1238)", true},
        {"#4 CPlantAdaptor::UnlockUnlocked() tests/automation/dbus/tsan/plantadaptor.cpp:39 (plants+0x12f0)", true},
        {"#4 CPlantAdaptor::UnlockUnlocked() " + build + "/tests/automation/dbus/tsan/plantadaptor.cpp:39 (plants+0x12f0)",
         true},
        {"#5 CPlantAdaptor::qt_static_metacall(QObject*, QMetaObject::Call, int, void**) "
         "/elsewhere/build/tsan/tests/automation/dbus/tsan/plantadaptor.moc:80:26 (plants+0x1400)",
         true},
        {"#1 Main " VL_SOURCE_DIR "/app/Main.cpp:12 (vormlink+0x100)", true},
        {"#5 Elsewhere /elsewhere/build/tsan/tests/automation/dbus/tsan/no_such_file.cpp:3 (plants+0x1500)", false},
        {"#5 Elsewhere tests/automation/dbus/tsan/no_such_file.cpp:3 (plants+0x1500)", false},
        {"#1 __pthread_mutex_lock ./nptl/pthread_mutex_lock.c:80 (libc.so.6+0x8a1b2)", false},
        {"#0 pthread_mutex_unlock ../../../../src/libsanitizer/sanitizer_common/sanitizer_common_interceptors.inc:4338 "
         "(libtsan.so.2+0x439f1)",
         false},
        {"#2 std::mutex::unlock() /usr/include/c++/12/bits/std_mutex.h:118 (plants+0x1929)", false},
        {"#6 QDBusConnection::unregisterObject(QString const&, QDBusConnection::UnregisterMode) <null> "
         "(libQt6DBus.so.6+0x2a0b1)",
         false},
        {"#7 <null> <null> (libQt6Core.so.6+0x14d2b0)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tsanreport::IsOwnFrame(c.frame), c.own) << c.frame.toStdString();
    EXPECT_EQ(tsanreport::PlaceOf(cases[0].frame),
              "CPlantedService::UnlockUnlocked() tests/automation/dbus/tsan/tsan_plants.cpp:34");
}

} // namespace
