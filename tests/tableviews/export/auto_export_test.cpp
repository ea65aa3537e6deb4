// Automatic export after refreshes (its period on a tick count that wraps,
// its reports to the main window, its silent failures), the export settings
// in the profile, and what the Save Table dialog's OK does.
#include "support/ExportFixture.h"

#include <gtest/gtest.h>

#include <QSettings>

namespace {

// Runs CTableExport against a test host whose tick count, posts, boxes and pumps the tests set or
// inspect, so time passes without waiting. The fixture loads one security into a window with a
// single column and aims the exporter at a text file with automatic export on. RunAutoExport
// weighs the host's tick against m_nLastExportTime, posts its progress and writes the file. The
// later tests store the settings and load them into a second exporter, then check how
// ApplySaveTable combines storing, writing and the timing of the next export.
class AutoExport : public exporttest::Window {
protected:
    AutoExport()
    {
        LoadSecurities({{"TQBR", "SBER", QStringLiteral("Сбербанк"), 2, 25050}});
        Open(slot.m_SECURITIES);
        AddColumn("SECCODE", Code("SECURITIES", "SECCODE"), QStringLiteral("Code"));
        // Loading comes after Open, because the settings section is named after the table, and
        // before the assignments below, which it would otherwise overwrite.
        exporter.LoadExportSettings();
        exporter.FilterIndex = kFileText;
        exporter.PathName = Path("auto.txt");
        exporter.AutoExport = 1;
    }

    // Built after the base class, which supplies view and host, but before the constructor's body
    // opens the table.
    CTableExport exporter{view, host};
};

TEST_F(AutoExport, RewritesAtTheFirstRefreshAPeriodAfterTheLastExportEnded)
{
    // The period is in seconds and the ticks in milliseconds. With 60 and an export of 2500, the
    // first begins at 60000 and ends at 62500, so the next is due at 122500, and the third at
    // 185000. In the second case the count wraps 100001 ticks after the start, between the first
    // two exports. A period of 0 exports at every refresh.
    const struct {
        const char* what;
        uint32_t start;
        int period;
        uint32_t exportMs;
        int refreshes;
        std::vector<uint32_t> expected;  // ticks after the start at which exports began
    } cases[] = {
        {"a minute", 1000000, 60, 2500, 200, {60000, 122500, 185000}},
        {"across the wrap of the tick count", 0xFFFFFFFFu - 100000, 60, 2500, 200, {60000, 122500, 185000}},
        {"every refresh", 5000, 0, 0, 5, {1000, 2000, 3000, 4000, 5000}},
    };
    for (const auto& c : cases) {
        host.tick = c.start;
        host.exportMs = c.exportMs;
        host.posts.clear();
        exporter.AutoExportPeriod = c.period;
        exporter.m_nLastExportTime = c.start;  // a save from the dialog
        std::vector<uint32_t> exports;
        for (int i = 0; i < c.refreshes; ++i) {
            host.tick += 1000;
            // Taken before the call, because an export moves the tick on by exportMs. Unsigned
            // subtraction keeps the difference right across the wrap.
            const uint32_t at = host.tick - c.start;
            if (exporter.RunAutoExport())
                exports.push_back(at);
        }
        EXPECT_EQ(exports, c.expected) << c.what;
        // An export posts twice, once when it starts and once when it is done: three exports make
        // six posts.
        EXPECT_EQ(host.posts.size(), 2 * c.expected.size()) << c.what;
    }
    // One heading and one row after several exports show that the file is replaced and not
    // appended to.
    EXPECT_EQ(ReadAll(exporter.PathName), exporttest::Bytes(QStringLiteral("Code\r\nSBER\r\n")));
    EXPECT_EQ(host.waitCursors, 0);
}

TEST_F(AutoExport, ReportsBeforeAndAfterAndIsOffWhenSwitchedOff)
{
    exporter.AutoExport = 0;
    // Far enough on for an export to be due: the same tick yields one below as soon as the switch
    // is on, so the switch alone holds it back here.
    host.tick = 10000000;
    EXPECT_EQ(exporter.RunAutoExport(), 0);
    EXPECT_TRUE(host.posts.empty());
    EXPECT_FALSE(QFile::exists(exporter.PathName));

    exporter.AutoExport = 1;
    EXPECT_EQ(exporter.RunAutoExport(), 1);
    EXPECT_EQ(host.posts, (std::vector<std::pair<int, int>>{{kAutoExportRunning, 3}, {kAutoExportDone, 3}}));
    EXPECT_GE(host.pumps, 2) << "the report is shown before the export blocks";
    EXPECT_TRUE(QFile::exists(exporter.PathName));
}

TEST_F(AutoExport, AWindowEndedWhileTheReportWentOutExportsNothing)
{
    host.tick = 10000000;
    // The window ends at the first pump, after the running report is posted and before the file is
    // written. The exporter must notice on return from the pump: no second report and no file may
    // follow.
    host.endAtPump = 1;
    EXPECT_EQ(exporter.RunAutoExport(), CTableExport::kAutoExportEnded);
    EXPECT_EQ(host.posts, (std::vector<std::pair<int, int>>{{kAutoExportRunning, 3}}));
    EXPECT_FALSE(QFile::exists(exporter.PathName));
}

TEST_F(AutoExport, FailuresShowNoBoxButAreReportedAndLogged)
{
    const struct {
        int fileType;
        QString path;
        const char* logged;
    } cases[] = {
        {kFileText, QString(), "Cannot create file: (no file name)"},
        {kFileCsv, Path("missing/auto.csv"), "Cannot create file:"},
        {kFileWorkbook, Path("missing/auto.xlsx"), "COleException. SCODE: 80004005."},
    };
    host.tick = 10000000;
    for (const auto& c : cases) {
        host.posts.clear();
        session.logLines.clear();
        exporter.FilterIndex = c.fileType;
        exporter.PathName = c.path;
        // The tick stays at 10000000 for all the cases, so the last export time is reset to make
        // each of them due again.
        exporter.m_nLastExportTime = 0;
        // The result is 1 although no file was written: it says that an export was attempted, and
        // the failure shows in the second post and in the log.
        EXPECT_EQ(exporter.RunAutoExport(), 1);
        EXPECT_TRUE(host.boxes.isEmpty()) << c.logged;
        EXPECT_EQ(host.posts, (std::vector<std::pair<int, int>>{{kAutoExportRunning, 3}, {kAutoExportFailed, 3}}))
            << c.logged;
        // Fatal, since the next line reads the first log line and there must be one.
        ASSERT_EQ(session.logLines.size(), 1) << c.logged;
        EXPECT_TRUE(session.logLines[0].contains(QString::fromLatin1(c.logged))) << session.logLines[0].toStdString();
    }
    // A manual export of the same settings says so in a box.
    exporter.FilterIndex = kFileText;
    exporter.PathName = Path("missing/auto.txt");
    EXPECT_FALSE(exporter.ExportTable(exporter.PathName, 0));
    EXPECT_EQ(host.boxes.size(), 1);
}

TEST_F(AutoExport, SettingsHaveTheirDefaultsAndComeBackAsStored)
{
    EXPECT_EQ(exporter.SettingsSection(), QStringLiteral("AutoExport\\03\\SECURITIES"));
    // The fixture changed its exporter in memory alone and stored nothing, so a second exporter on
    // the same section still loads the defaults.
    CTableExport fresh(view, host);
    fresh.LoadExportSettings();
    ExportSettings defaults;
    // The default file name is the table's name in lower case.
    defaults.FileName = QStringLiteral("securities");
    EXPECT_EQ(static_cast<const ExportSettings&>(fresh), defaults);

    ExportSettings s;
    s.PathName = QStringLiteral("/data/quotes.htm");
    s.FileName = QStringLiteral("quotes.htm");
    s.FileExt = QStringLiteral("htm");
    s.FilterIndex = kFileHtml;
    s.InitialDir = QStringLiteral("/data/");
    s.SaveSelection = s.SaveChecked = s.SaveMarked = 1;
    s.AutoExport = 1;
    s.AutoExportPeriod = 15;
    s.Html = {0, 0, QStringLiteral("Котировки"), 0x123456, 30, 0, 1, 0, 0x1, 0x2, 0x3, 4, 0x5, 0x6, 0x7, 8};
    // Assigning through the base reference replaces the settings and leaves the rest of the
    // exporter, such as m_nLastExportTime, as it was.
    static_cast<ExportSettings&>(exporter) = s;
    exporter.SaveExportSettings();
    QSettings ini(env.profile->FilePath(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("AutoExport/03/SECURITIES"));
    // Ten plain settings and the sixteen values of Html make 26 keys. A setting added to the
    // stored ones changes this number.
    EXPECT_EQ(ini.childKeys().size(), 26);
    ini.endGroup();

    CTableExport again(view, host);
    again.LoadExportSettings();
    EXPECT_EQ(static_cast<const ExportSettings&>(again), s);
    EXPECT_EQ(slot.m_SECURITIES.AutoExport, 1) << "the replica's copies";
    EXPECT_EQ(slot.m_SECURITIES.AutoExportPeriod, 15);
}

TEST(ExportSettingsNames, OrderBooksHaveASectionOfTheirSecurity)
{
    // The number is padded to two digits, 3 becoming 03. The security is appended for ORDERBOOK,
    // while TRADES below ignores it.
    EXPECT_EQ(AutoExportSection(3, QStringLiteral("ORDERBOOK"), QStringLiteral("TQBRSBER")),
              QStringLiteral("AutoExport\\03\\ORDERBOOK_TQBRSBER"));
    EXPECT_EQ(AutoExportSection(12, QStringLiteral("TRADES"), QStringLiteral("ignored")),
              QStringLiteral("AutoExport\\12\\TRADES"));
    EXPECT_EQ(DefaultExportFileName(QStringLiteral("ORDERBOOK"), QStringLiteral("TQBRSBER")),
              QStringLiteral("orderbook_tqbrsber"));
    // The folder keeps its closing slash, and a bare file name gives an empty string.
    EXPECT_EQ(InitialDirOf(QStringLiteral("/home/u/out/file.txt")), QStringLiteral("/home/u/out/"));
    EXPECT_EQ(InitialDirOf(QStringLiteral("file.txt")), QString());
    // The extension is matched without regard to case and taken from the last part of the path, so
    // the folder in "/a.csv/r" does not count.
    const struct {
        const char* path;
        ReportFormat format;
    } cases[] = {{"/a/r.csv", ReportFormat::Csv},      {"/a/r.CSV", ReportFormat::Csv},
                 {"/a/r.xls", ReportFormat::Workbook}, {"/a/r.XlsX", ReportFormat::Workbook},
                 {"/a/r.txt", ReportFormat::None},     {"/a.csv/r", ReportFormat::None}};
    for (const auto& c : cases)
        EXPECT_EQ(ReportFormatOf(QString::fromLatin1(c.path)), c.format) << c.path;
}

TEST_F(AutoExport, SaveTableOkWritesNowOnlyWhenAutomaticExportWasOff)
{
    // Copies the settings part of the exporter, so what is not changed here stays as the fixture
    // set it.
    ExportSettings chosen = exporter;
    chosen.FilterIndex = kFileCsv;
    chosen.PathName = env.dir.filePath(QStringLiteral("table.csv"));
    chosen.AutoExport = 1;
    chosen.AutoExportPeriod = 60;
    host.tick = 500000;

    // Automatic export was on: OK only applies ("Apply").
    EXPECT_TRUE(exporter.ApplySaveTable(chosen, true));
    EXPECT_FALSE(QFile::exists(chosen.PathName));
    EXPECT_EQ(exporter.InitialDir, env.dir.path() + u'/');
    // Applying restarts the period as if an export had just ended, although no file was written.
    EXPECT_EQ(exporter.m_nLastExportTime, 500000u);
    EXPECT_EQ(slot.m_SECURITIES.AutoExport, 1);
    // The next automatic export comes a whole period later.
    host.tick = 500000 + 59999;
    // At 59999 of 60000 milliseconds nothing runs; at exactly 60000 the export does.
    EXPECT_EQ(exporter.RunAutoExport(), 0);
    host.tick = 500000 + 60000;
    EXPECT_EQ(exporter.RunAutoExport(), 1);
    EXPECT_TRUE(QFile::exists(chosen.PathName));

    // Removed so that the file read below can only come from the ApplySaveTable call that follows.
    QFile::remove(chosen.PathName);
    // With false the file is written at once, even though the chosen settings turn automatic
    // export on.
    EXPECT_TRUE(exporter.ApplySaveTable(chosen, false));
    EXPECT_EQ(ReadAll(chosen.PathName), exporttest::Bytes(QStringLiteral("Code\r\nSBER\r\n")));
    // A new exporter sees just what the profile holds, which shows that OK stored the settings as
    // well as using them.
    CTableExport stored(view, host);
    stored.LoadExportSettings();
    EXPECT_EQ(stored.PathName, chosen.PathName);
    EXPECT_EQ(stored.FilterIndex, kFileCsv);
}

} // namespace
