/*
 * Exercises the client log file, the in-memory event list and the notices posted to an event
 * viewer, comparing the file byte by byte. The fixture gives a test its own data folder, a pinned
 * zone and clock and known settings, because ClientLog, EventList and the settings are globals
 * that outlive a test. Text enters through CLogTrace::Write for the file alone, or through
 * LogTrace, which also adds a record to EventList and posts a notice that FakeViewer receives when
 * sendPostedEvents runs. The last tests log from worker threads to check order, the handover of
 * records and the removal of a viewer.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include "core/EventList.h"
#include "core/LogSettings.h"
#include "core/LogTrace.h"
#include "platform/DataFolder.h"
#include "platform/ThreadId.h"
#include "support/PinnedTimeZone.h"

namespace {

// PinnedTime as the log prints it: day first, milliseconds padded to three digits (7 becomes 007),
// then a tab. The two must change together.
const QByteArray kStamp = "02.02.2024 09:05:03.007\t";
const QByteArray kCrLf = "\r\n";

// No zone is given, so this is local time, which the fixture pins at UTC+3. A record therefore
// holds 06:05:03 UTC in TIME and the 7 ms apart in TIME2.
QDateTime PinnedTime()
{
    return QDateTime(QDate(2024, 2, 2), QTime(9, 5, 3, 7));
}

// A file that can't be opened reads as empty, so a missing log shows up as a failed comparison.
// Opening without Text mode keeps the CR LF pairs as they are on disk.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The block a stamped Start writes before its start line: two line ends, 42 asterisks, three line
// ends. The block itself carries no stamp.
QByteArray Banner()
{
    return kCrLf + kCrLf + QByteArray(42, '*') + kCrLf + kCrLf + kCrLf;
}

// Receives the notices the way the event viewer will.
class FakeViewer : public QObject {
public:
    // From yields null for an event that is not a notice, and such events must still reach
    // QObject. This runs on the thread that calls sendPostedEvents, which in these tests is the
    // test's own, so the vectors need no lock.
    bool event(QEvent* e) override
    {
        CLogEventMessage* notice = CLogEventMessage::From(this, e);
        if (!notice)
            return QObject::event(e);
        wparams.push_back(notice->WParam());
        records.push_back(notice->Record());
        // The record as it reads when the notice arrives, as the viewer's
        // row shows it.
        arrived.push_back({records.back()->m_nId, records.back()->EVENT});
        return true;
    }
    std::vector<int> wparams;
    // Borrowed pointers: the records belong to EventList and must not be deleted here.
    std::vector<CLEventEx*> records;
    std::vector<std::pair<int32_t, QString>> arrived;
};

// GoogleTest builds a new fixture object for each test, so m_dir is a fresh folder every time,
// while the zone and the application object are set up once for the suite.
class LogTraceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // POSIX zone strings count the offset westwards, hence the minus sign for a zone east of
        // Greenwich.
        s_zone.emplace("MSK-3");   // fixed UTC+3, no daylight saving
        static int argc = 1;
        static char name[] = "logtrace_test";
        static char* argv[] = {name, nullptr};
        // QCoreApplication keeps hold of argc and argv for its whole life, so they are static like
        // the application itself. As plain locals they would be gone before the first test ran.
        static QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Vormlink"));
    }

    static void TearDownTestSuite() { s_zone.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Relative log names resolve against this folder, so it is set before the log settings
        // that depend on it.
        qputenv(kDataDirEnv, m_dir.path().toUtf8());
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        ClientLog.SetEnabled(0);
        ClientLog.SetClock(PinnedTime);
        SetEventViewerWindow(nullptr);
        SetLogsDir(QStringLiteral("logs"));
        SetEnableClientLog(1);
        SetMainTrans(0);
        SetMainAllEvents2(0);
    }

    void TearDown() override
    {
        // Cleared first, because several tests register a viewer that is a local of the test body
        // and has already been destroyed by now.
        SetEventViewerWindow(nullptr);
        ClientLog.Start(0, 0);
        // ClientLog outlives m_dir, so it is moved off the path the test used. The next
        // OpenClientLog then starts from a different file name.
        ClientLog.SetFileName(QStringLiteral("after-test.log"));
        ClientLog.SetClock(nullptr);
        QLocale::setDefault(QLocale::system());
        qunsetenv(kDataDirEnv);
    }

    QString Path(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

    // EventList keeps growing from test to test, so callers take this count before they log and
    // check the difference, not the absolute size.
    static size_t EventCount()
    {
        QMutexLocker lock(&EventListLock);
        return EventList.size();
    }

    QTemporaryDir m_dir;
    // Optional, so that the pin begins in SetUpTestSuite and ends in TearDownTestSuite instead of
    // lasting from program start to exit.
    static inline std::optional<PinnedTimeZone> s_zone;
};

TEST_F(LogTraceTest, LinesAreStampedCodePage1251WithCrLf)
{
    struct Case {
        QString text;
        QByteArray bytes;
    };
    // Percent signs pass through because Write does not treat its text as a format. A bare LF
    // becomes CR LF, a character outside code page 1251 becomes one question mark, and an empty
    // text still gives a stamped line.
    const Case cases[] = {
        {QStringLiteral("hello"), "hello"},
        {QStringLiteral("100% done %s %n %d"), "100% done %s %n %d"},
        {QStringLiteral("\u041e\u0448\u0438\u0431\u043a\u0430"), QByteArray::fromHex("cef8e8e1eae0")},
        {QStringLiteral("two\nlines"), "two\r\nlines"},
        {QStringLiteral("\u65e5"), "?"},
        {QString(), ""},
    };
    CLogTrace log;
    log.SetClock(PinnedTime);
    log.SetFileName(QStringLiteral("plain.log"));
    log.Start(1, 0);
    log.Write(QStringLiteral("no stamp"));
    // The second argument turns stamps on, and with them the banner and start line. The earlier
    // Start(1, 0) wrote neither, so "no stamp" opens the file. The log has no name here, which
    // leaves the start line beginning with a space.
    log.Start(1, 1);
    QByteArray expected = "no stamp" + kCrLf + Banner() + kStamp + " Log Trace 02.02.2024 09:05:03" + kCrLf + kCrLf + kCrLf;
    for (const Case& c : cases) {
        log.Write(c.text);
        expected += kStamp + c.bytes + kCrLf;
    }
    EXPECT_EQ(ReadAll(Path(QStringLiteral("plain.log"))), expected);
}

// The locale is passed in, so the Russian default from SetUp has no effect. The same 21:04:05
// becomes 9:04:05 PM for the United States, and the German short date cuts the year to two digits.
TEST_F(LogTraceTest, StartLineUsesTheLocaleDateAndTime)
{
    struct Case {
        QLocale locale;
        QString text;
    };
    const QDateTime when(QDate(2024, 1, 15), QTime(21, 4, 5));
    const Case cases[] = {
        {QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("15.01.2024 21:04:05")},
        {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("15.01.24 21:04:05")},
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("1/15/24 9:04:05 PM")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogStartDateTimeText(when, c.locale), c.text) << c.locale.name().toStdString();
}

TEST_F(LogTraceTest, RestartOnTheSameDayAppendsAnotherBanner)
{
    const QByteArray startLine = kStamp + "Client Log Trace 02.02.2024 09:05:03" + kCrLf + kCrLf + kCrLf;
    for (int run = 0; run < 2; ++run) {
        // Destroyed at the end of the pass, so the second pass meets a file that already exists.
        // It must append its own banner after "run 0" and not truncate.
        CLogTrace log;   // a new run of the program
        log.SetClock(PinnedTime);
        log.SetName(QStringLiteral("Client"));
        log.SetFileName(QStringLiteral("day.log"));
        log.Start(1, 1);
        log.Write(QStringLiteral("run %1").arg(run));
    }
    EXPECT_EQ(ReadAll(Path(QStringLiteral("day.log"))),
              Banner() + startLine + kStamp + "run 0" + kCrLf + Banner() + startLine + kStamp + "run 1" + kCrLf);
}

TEST_F(LogTraceTest, DisabledLogCreatesNoFile)
{
    CLogTrace log;
    log.SetFileName(QStringLiteral("off.log"));
    log.Start(0, 1);
    log.Write(QStringLiteral("ignored"));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("off.log"))));

    CLogTrace unnamed;   // no path yet: nothing to write to
    unnamed.Start(1, 1);
    unnamed.Write(QStringLiteral("ignored"));
    // Looks at the whole data folder, since a log without a name offers no path to check. It also
    // confirms that the disabled log above left nothing behind.
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(LogTraceTest, UnwritablePlaceLosesLinesAndOpeningIsRetried)
{
    CLogTrace log;
    log.SetClock(PinnedTime);
    log.SetFileName(QStringLiteral("missing/x.log"));
    log.Start(1, 0);
    // The log does not create the missing folder, and the failed line is dropped, not queued: once
    // the folder exists, the file holds "kept" alone.
    log.Write(QStringLiteral("lost"));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("missing/x.log"))));

    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("missing")));
    log.Write(QStringLiteral("kept"));
    EXPECT_EQ(ReadAll(Path(QStringLiteral("missing/x.log"))), "kept" + kCrLf);
}

TEST_F(LogTraceTest, NewPathTakesTheFollowingLines)
{
    CLogTrace log;
    log.SetFileName(QStringLiteral("a.log"));
    log.Start(1, 0);
    log.Write(QStringLiteral("one"));
    log.SetFileName(QStringLiteral("b.log"));
    log.Write(QStringLiteral("two"));
    // Setting the path already in use must not empty the file: "two" has to survive in front of
    // "three".
    log.SetFileName(QStringLiteral("b.log"));
    log.Write(QStringLiteral("three"));
    EXPECT_EQ(ReadAll(Path(QStringLiteral("a.log"))), "one" + kCrLf);
    EXPECT_EQ(ReadAll(Path(QStringLiteral("b.log"))), "two" + kCrLf + "three" + kCrLf);
}

TEST_F(LogTraceTest, OpenClientLogPlacesTheDailyFile)
{
    struct Case {
        QString setting;
        QString stored;
        QString file;
    };
    // Blanks around the setting are trimmed before it is stored, so a setting of nothing but
    // blanks equals an empty one and puts the file straight into the data folder. The name carries
    // the date as yyMMdd: 15 January 2024 gives 240115.
    const Case cases[] = {
        {QStringLiteral("logs"), QStringLiteral("logs"), QStringLiteral("logs/Client_240115.log")},
        {QStringLiteral("  logs\t"), QStringLiteral("logs"), QStringLiteral("logs/Client_240115.log")},
        {QString(), QString(), QStringLiteral("Client_240115.log")},
        {QStringLiteral(" \t "), QString(), QStringLiteral("Client_240115.log")},
    };
    ClientLog.SetClock([] { return QDateTime(QDate(2024, 1, 15), QTime(10, 0)); });
    for (const Case& c : cases) {
        // The cases share file names, so an old file would be appended to and show two banners.
        // Only the root is made again, which leaves the logs folder to the code under test.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        SetLogsDir(c.setting);
        OpenClientLog(false);
        EXPECT_EQ(LogsDir(), c.stored);
        EXPECT_EQ(ClientLog.GetFileName(), Path(c.file));
        EXPECT_EQ(ReadAll(Path(c.file)),
                  Banner() + "15.01.2024 10:00:00.000\tClient Log Trace 15.01.2024 10:00:00" + kCrLf + kCrLf + kCrLf)
            << c.file.toStdString();
        ClientLog.SetFileName(QStringLiteral("elsewhere.log"));   // lets the next case reopen
    }
}

TEST_F(LogTraceTest, OpenClientLogAnnouncesTheStartWhenAsked)
{
    const QByteArray banner = Banner() + "15.01.2024 10:00:00.000\tClient Log Trace 15.01.2024 10:00:00" + kCrLf + kCrLf + kCrLf;
    // The thread id is printed in hex, padded with zeros to eight digits: 0x1a2b would read
    // 00001a2b. The name is the application name set in SetUpTestSuite.
    const QByteArray started = "15.01.2024 10:00:00.000\tApplication started (Name='Vormlink', ThreadId="
        + QByteArray::number(uint(CurrentThreadId32()), 16).rightJustified(8, '0') + ")." + kCrLf;
    struct Case {
        bool logStart;
        int mainTrans;
        int allEvents;
        bool announced;
    };
    // The start is announced if the caller asks for it and at least one of the two trace settings
    // is on. The last case has both settings on but does not ask.
    const Case cases[] = {
        {true, 1, 0, true}, {true, 0, 1, true}, {true, 0, 0, false}, {false, 1, 1, false},
    };
    int day = 15;
    for (const Case& c : cases) {
        const QDate date(2024, 1, day++);   // one file per case
        // The date is captured by value because ClientLog keeps the clock after this pass of the
        // loop has ended.
        ClientLog.SetClock([date] { return QDateTime(date, QTime(10, 0)); });
        SetMainTrans(c.mainTrans);
        SetMainAllEvents2(c.allEvents);
        OpenClientLog(c.logStart);
        QByteArray expected = banner + (c.announced ? started : QByteArray());
        const QByteArray stamp = date.toString(QStringLiteral("dd.MM.yyyy")).toLatin1();
        // Replaces the date in the stamps and in the start line alike, so one template written for
        // the 15th serves the later days too.
        expected.replace("15.01.2024", stamp);
        EXPECT_EQ(ReadAll(Path(QStringLiteral("logs/Client_") + date.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".log"))),
                  expected);
    }
}

TEST_F(LogTraceTest, RecordIsListedStampedAndAnnounced)
{
    FakeViewer viewer;
    SetEventViewerWindow(&viewer);
    const size_t before = EventCount();
    const int32_t sequence = EventSequence.load();

    // This overload takes its text literally, so %s stays. The next call does format, and the %s
    // inside its last argument must come out untouched, as inserted text is not scanned again.
    EXPECT_TRUE(LogTrace(QStringLiteral("first %s")));
    EXPECT_TRUE(LogTrace("%d: Table %s opened: rows=%u, %s", 3, QStringLiteral("SECURITIES"), 12u,
                         QByteArray("50%s")));
    // Notices are posted, not delivered inside LogTrace, so the viewer has nothing until this
    // call.
    QCoreApplication::sendPostedEvents(&viewer);

    ASSERT_EQ(EventCount(), before + 2);
    ASSERT_EQ(viewer.records.size(), 2u);
    const QString texts[] = {QStringLiteral("first %s"), QStringLiteral("3: Table SECURITIES opened: rows=12, 50%s")};
    for (int i = 0; i < 2; ++i) {
        CLEventEx* record = viewer.records[i];
        {
            QMutexLocker lock(&EventListLock);
            EXPECT_EQ(record, EventList[before + i].get());   // the list owns what the viewer got
        }
        EXPECT_EQ(viewer.wparams[i], 0);
        // Ids continue the global sequence: with a sequence of 40 beforehand, the two records get
        // 41 and 42.
        EXPECT_EQ(record->m_nId, sequence + 1 + i);
        EXPECT_EQ(record->m_nSlot, -1);
        EXPECT_EQ(record->SOURCE, QStringLiteral("LOGTRACE"));
        EXPECT_TRUE(record->CATEGORY.isEmpty());
        EXPECT_EQ(record->EVENT, texts[i]);
        EXPECT_EQ(record->TIME, 1706853903);   // 2024-02-02 06:05:03 UTC
        EXPECT_EQ(record->TIME2, 7);
        EXPECT_EQ(record->THREADID, CurrentThreadId32());
        EXPECT_EQ(record->m_nThreadId, CurrentThreadId32());
    }
}

TEST_F(LogTraceTest, DisabledClientLogStillRecordsAndAnnounces)
{
    SetEnableClientLog(0);
    OpenClientLog(false);
    FakeViewer viewer;
    SetEventViewerWindow(&viewer);
    const size_t before = EventCount();
    EXPECT_TRUE(LogTrace(QStringLiteral("quiet")));
    QCoreApplication::sendPostedEvents(&viewer);
    EXPECT_EQ(EventCount(), before + 1);
    EXPECT_EQ(viewer.records.size(), 1u);
    EXPECT_FALSE(QFile::exists(ClientLog.GetFileName()));

    SetEventViewerWindow(nullptr);   // no viewer yet: still recorded
    // The result tells whether a notice went out, not whether the record was kept: it is false
    // here, yet the count still rises.
    EXPECT_FALSE(LogTrace(QStringLiteral("unseen")));
    EXPECT_EQ(EventCount(), before + 2);
}

TEST_F(LogTraceTest, ThreadsLogAtOnceWithoutLosingOrMixingLines)
{
    ClientLog.SetFileName(QStringLiteral("threads.log"));
    ClientLog.Start(1, 0);
    const size_t before = EventCount();
    const int32_t sequence = EventSequence.load();
    constexpr int kThreads = 8;
    constexpr int kCalls = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kCalls; ++i)
                LogTrace("T%d-%d", t, i);
        });
    for (auto& thread : threads)
        thread.join();

    {
        // Every id once, and in the order of the list: the viewer finds a
        // record by its id's place.
        QMutexLocker lock(&EventListLock);
        // 8 threads times 200 calls give 1600 new records. Id and position must advance together,
        // so taking an id and appending the record have to happen as one step under concurrent
        // calls.
        ASSERT_EQ(EventList.size(), before + kThreads * kCalls);
        for (size_t i = before; i < EventList.size(); ++i)
            ASSERT_EQ(EventList[i]->m_nId, sequence + 1 + int32_t(i - before)) << i;
    }

    const QList<QByteArray> lines = ReadAll(Path(QStringLiteral("threads.log"))).split('\n');
    // Splitting after the final LF leaves one empty piece, hence 1601 parts for 1600 lines.
    ASSERT_EQ(lines.size(), kThreads * kCalls + 1);
    EXPECT_TRUE(lines.last().isEmpty());
    int next[kThreads] = {};
    for (qsizetype n = 0; n + 1 < lines.size(); ++n) {
        int t = -1, i = -1;
        ASSERT_EQ(sscanf(lines[n].constData(), "T%d-%d\r", &t, &i), 2) << lines[n].constData();
        ASSERT_TRUE(t >= 0 && t < kThreads);
        EXPECT_EQ(i, next[t]++);   // each thread's lines keep their order
        // sscanf ignores whatever follows the two numbers, and its \r matches even no blank at
        // all. Rebuilding the whole line catches a missing CR or text mixed in from another
        // thread.
        EXPECT_EQ(lines[n], QByteArray("T%1-%2\r").replace("%1", QByteArray::number(t)).replace("%2", QByteArray::number(i)));
    }
}

TEST_F(LogTraceTest, ViewerReadsEachRecordAsItsNoticeArrivesWhileTheWriterGoesOn)
{
    // A worker logs while the viewer takes its notices on this thread, as
    // they arrive, and reads each record there without the list's lock and
    // before the worker has ended: the notice alone hands the record over.
    // (Qt's event queue orders the two threads out of ThreadSanitizer's
    // sight, so the notice must publish the record by itself.)
    FakeViewer viewer;
    SetEventViewerWindow(&viewer);
    const int32_t sequence = EventSequence.load();
    constexpr int kRecords = 200;
    std::thread worker([] {
        for (int i = 0; i < kRecords; ++i)
            LogTrace("worker line %d", i);
    });
    // One minute at most, so a lost notice fails the test instead of hanging it.
    const QDeadlineTimer deadline(60000);
    while (viewer.arrived.size() < size_t(kRecords) && !deadline.hasExpired()) {
        std::this_thread::yield();
        QCoreApplication::sendPostedEvents(&viewer);
    }
    // Joined before the ASSERT, which returns from the test on failure: destroying a thread that
    // is still joinable ends the program.
    worker.join();
    ASSERT_EQ(viewer.arrived.size(), size_t(kRecords));
    for (int i = 0; i < kRecords; ++i) {
        EXPECT_EQ(viewer.arrived[i].first, sequence + 1 + i);
        EXPECT_EQ(viewer.arrived[i].second, QStringLiteral("worker line %1").arg(i));
    }
}

TEST_F(LogTraceTest, ViewerClosedWhileThreadsLogGetsNoNoticeAfterwards)
{
    // Workers log while the viewer comes and goes; once cleared, a viewer may
    // be destroyed at once without a notice still on its way to it. The
    // workers go on until each has logged its share and viewers have caught
    // notices, however slowly a loaded machine lets them run.
    constexpr int kThreads = 4;
    constexpr int kCalls = 2000;
    std::atomic<int> shortOfCalls{kThreads};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&shortOfCalls, &stop] {
            // Runs at least kCalls times even if stop is set early, then goes on until stop. The
            // counter drops once per worker, at its call number 2000.
            for (int i = 0; i < kCalls || !stop.load(); ++i) {
                LogTrace(QStringLiteral("busy"));
                if (i + 1 == kCalls)
                    --shortOfCalls;
            }
        });
    const QDeadlineTimer deadline(60000);
    int noticed = 0;
    for (int round = 0; (shortOfCalls.load() > 0 || noticed == 0) && !deadline.hasExpired(); ++round) {
        auto viewer = std::make_unique<FakeViewer>();
        SetEventViewerWindow(viewer.get());
        QCoreApplication::sendPostedEvents(viewer.get());
        // Every other viewer stays until a notice has reached it, and is then
        // cleared while the workers' next notices are on their way.
        while (round % 2 == 1 && viewer->records.empty() && !deadline.hasExpired()) {
            std::this_thread::yield();
            QCoreApplication::sendPostedEvents(viewer.get());
        }
        SetEventViewerWindow(nullptr);
        // Drains what was posted before the viewer was cleared. The second drain below must add
        // nothing, since a larger count would mean a worker had posted to a viewer already
        // cleared.
        QCoreApplication::sendPostedEvents(viewer.get());
        const size_t seen = viewer->records.size();
        QCoreApplication::sendPostedEvents(viewer.get());
        EXPECT_EQ(viewer->records.size(), seen) << "a notice arrived after the viewer was cleared";
        noticed += int(seen);
        viewer.reset();
    }
    // Must come before the joins, because workers past their share loop until they see it.
    stop = true;
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(shortOfCalls.load(), 0);
    EXPECT_GT(noticed, 0);
}

}  // namespace
