// The whole program in one run, as a trader and an automation client use it
// together: the demo terminal (its gateway and history server in this
// process) logs in, opens the event viewer and every standard table from
// the Tables menu, a D-Bus client in a process of its own binds tables and
// follows them, a real-time chart loads a past session from the history
// server, an order is sent from another thread as automation sends it, the
// gateway is killed and started again twenty times with the client still
// bound, the slot is disconnected and connected again, the terminal locked
// and unlocked, and File > Exit ends it.
//
// `make tsan` runs it under ThreadSanitizer with the reports going to files
// (log_path in TSAN_OPTIONS): the run goes on past a report, and at its end
// the suite reads the reports of this process and of the client, counts
// them by their first frame in this tree's code and fails on any such
// report. Outside ThreadSanitizer it is an ordinary suite of the program's
// parts working together.
#include "tests/support/DemoTerminal.h"
#include "tests/support/ModalDialog.h"

#include "charteditors/OpenChartDlg.h"
#include "charts/Chart.h"
#include "charts/ChartFrame.h"
#include "charts/ChartPage.h"
#include "charts/ChartView2.h"
#include "charts/Graph.h"
#include "controls/CommandIds.h"
#include "core/ReadWriteLock.h"
#include "core/iface/MicexIface.h"
#include "session/OpenTables.h"
#include "session/RequestSocket.h"
#include "tablemodel/TableBase.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <iostream>
#include <map>
#include <thread>
#include <unistd.h>

namespace {

using demo::CDemoTerminal;

constexpr int kGatewayRestarts = 20;

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 120000)
{
    return CDemoTerminal::PumpUntil(condition, timeoutMs);
}

// --- ThreadSanitizer's reports ---------------------------------------------------------------

// The log_path of TSAN_OPTIONS: reports go to <path>.<pid>; empty when they
// go to standard error (or there is no sanitizer).
QString ReportStem()
{
    const QString options = QString::fromLocal8Bit(qgetenv("TSAN_OPTIONS"));
    for (const QString& option : options.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (option.startsWith(QLatin1String("log_path=")))
            return option.mid(9);
    return QString();
}

// Whether a stack line's place ("file:line:col" after the function) is in
// this tree's code rather than a library's.
bool IsOwnFrame(const QByteArray& line)
{
    static const QByteArray source = QByteArray(VL_SOURCE_DIR) + '/';
    for (const QByteArray& word : line.split(' ')) {
        if (word.startsWith(source))
            return !word.contains("/build/");
        if (word.startsWith("../../"))
            return !word.contains("libsanitizer");
    }
    return false;
}

QByteArray PlaceOf(const QByteArray& line)
{
    static const QByteArray source = QByteArray(VL_SOURCE_DIR) + '/';
    const QList<QByteArray> words = line.trimmed().split(' ');
    // "#n function(args) file:line:col (module+offset)": the function and
    // the place, without the source folder.
    QByteArray function = words.value(1);
    for (const QByteArray& word : words) {
        if (word.startsWith(source))
            return function + ' ' + word.mid(source.size());
        if (word.startsWith("../../"))
            return function + ' ' + word.mid(6);
    }
    return function;
}

struct ReportCount {
    int reports = 0;
    int own = 0;
    // The first frame of our code in each report that has one, counted.
    std::map<QByteArray, int> places;
};

ReportCount ReadReports(const QString& stem)
{
    ReportCount count;
    const QFileInfo where(stem);
    for (const QFileInfo& file : QDir(where.absolutePath()).entryInfoList({where.fileName() + QStringLiteral(".*")})) {
        QFile log(file.absoluteFilePath());
        if (!log.open(QIODevice::ReadOnly))
            continue;
        QByteArray place;
        bool inReport = false;
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (line.startsWith("WARNING: ThreadSanitizer")) {
                ++count.reports;
                inReport = true;
                place.clear();
            } else if (inReport && place.isEmpty() && line.trimmed().startsWith('#') && IsOwnFrame(line)) {
                place = PlaceOf(line);
            } else if (inReport && line.startsWith("SUMMARY: ThreadSanitizer")) {
                inReport = false;
                if (!place.isEmpty()) {
                    ++count.own;
                    ++count.places[place];
                }
            }
        }
    }
    return count;
}

// --- The parts -----------------------------------------------------------------------------

// A client of the automation server in a process of its own, following a
// table's rows until it is told to stop.
class AutomationClient {
public:
    bool Start(const QString& table)
    {
        m_process.setProgram(QStringLiteral(VL_AUTOMATION_TOOL));
        m_process.setArguments({QStringLiteral("table"), QStringLiteral("0"), table, QStringLiteral("--follow")});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        return m_process.waitForStarted(30000);
    }
    // Rows and changes printed so far (the field names' line excluded).
    int Lines()
    {
        m_output += m_process.readAllStandardOutput();
        return std::max(0, int(m_output.count('\n')) - 1);
    }
    // Ctrl+C as a user ends it: it closes its table and releases its
    // object; its exit code.
    int Stop()
    {
        m_process.terminate();
        PumpUntil([&] { return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(10); }, 60000);
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
            return -1;
        }
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    QString Errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    QByteArray m_output;
};

// Opens the chart menu at the point and chooses the command's item.
void ChooseFromChartMenu(CChart& chart, const QPoint& at, int command)
{
    QTimer::singleShot(0, [command] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->objectName() == QStringLiteral("ctl%1").arg(command))
                item = a;
        menu->close();
        if (item)
            item->trigger();
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, chart.mapToGlobal(at));
    QCoreApplication::sendEvent(&chart, &click);
}

// The ORDER transaction's parameters: a market buy of one lot.
QString MarketBuy(const CRequestSocket& s, const QString& code)
{
    const CMicexMessage* t = s.m_exchangeIface.FindTransaction(QStringLiteral("ORDER"));
    if (!t)
        return QString();
    const std::map<QString, QString> values{{"ACCOUNT", "L01-00000F00"}, {"BUYSELL", "B"}, {"MKTLIMIT", "M"},
                                            {"IMMCANCEL", "W"}, {"SECBOARD", "TQBR"}, {"SECCODE", code},
                                            {"PRICE", "0"}, {"QUANTITY", "1"}, {"BROKERREF", "demo"}};
    QString params;
    for (qsizetype i = 0; i < t->GetInFields().GetCount(); ++i) {
        const CMicexField* f = t->GetInFields().GetAt(i);
        const auto it = values.find(f->m_strName);
        const QString v = it == values.end() ? QString() : it->second;
        params += f->m_nType == 0 ? v.leftJustified(f->m_nSize, QLatin1Char(' '), true)
                                  : v.rightJustified(f->m_nSize, QLatin1Char(' '), true);
    }
    return params;
}

TEST(WholeProgram, TradingAutomationRestartsAndExitRunTogether)
{
    const QString stem = ReportStem();
    if (!stem.isEmpty()) {
        // What an earlier run left.
        const QFileInfo where(stem);
        const QString own = QStringLiteral(".%1").arg(::getpid());
        for (const QFileInfo& old : QDir(where.absolutePath()).entryInfoList({where.fileName() + QStringLiteral(".*")}))
            if (!old.fileName().endsWith(own))
                QFile::remove(old.absoluteFilePath());
    }
    if (!stem.isEmpty())
        std::cout << "[ figures  ] ThreadSanitizer reports go to " << stem.toStdString() << ".*\n";
    QElapsedTimer total;
    total.start();

    CDemoTerminal demo;
    QString error;
    ASSERT_TRUE(demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
    demo.Frame().show();
    CRequestSocket& s = demo.Slot();

    // The event viewer stays open throughout: it reads the records that the
    // workers log as their notices arrive.
    ASSERT_TRUE(demo.Choose({QStringLiteral("View"), QStringLiteral("Events")}));

    // Every standard table from the main window's Tables menu, as a trader
    // opens them: each item the gateway's description enables and that does
    // not show already (choosing a shown one would hide it).
    const int windowsBefore = int(demo.Windows().size());
    QStringList chosen;
    for (const QString& item : demo.MenuTexts(QStringLiteral("Tables"))) {
        const QAction* action = demo.MenuAction({QStringLiteral("Tables"), item});
        if (!action || !action->isEnabled() || action->isChecked())
            continue;
        ASSERT_TRUE(demo.Choose({QStringLiteral("Tables"), item})) << item.toStdString();
        chosen.append(item);
    }
    ASSERT_GE(chosen.size(), 10) << chosen.join(QLatin1Char(' ')).toStdString();
    EXPECT_GE(int(demo.Windows().size()), windowsBefore + chosen.size());
    // Each shows checked now, and every table the slot has asked the gateway
    // for has its first block, with trades and securities in it.
    QStringList unchecked;
    demo.MenuTexts(QStringLiteral("Tables"));
    for (const QString& item : chosen)
        if (!demo.MenuAction({QStringLiteral("Tables"), item})->isChecked())
            unchecked.append(item);
    EXPECT_TRUE(unchecked.isEmpty()) << unchecked.join(QLatin1Char(' ')).toStdString();
    QStringList waiting;
    ASSERT_TRUE(PumpUntil([&] {
        waiting.clear();
        CReadWriteLockGuard guard(s.m_openTablesLock, CReadWriteLockGuard::Read);
        for (const auto& entry : s.m_openTables)
            if (entry->active && entry->replica && entry->replica->m_bFirstBlock)
                waiting.append(entry->tableName);
        return waiting.isEmpty() && s.m_ALL_TRADES.GetCount() > 0 && s.m_SECURITIES.GetCount() > 0;
    })) << "no first block: " << waiting.join(QLatin1Char(' ')).toStdString() << ", " << s.m_ALL_TRADES.GetCount()
        << " trades";

    // An automation client binds SECURITIES and ALL_TRADES and follows them.
    AutomationClient securities;
    AutomationClient trades;
    ASSERT_TRUE(securities.Start(QStringLiteral("SECURITIES")));
    ASSERT_TRUE(trades.Start(QStringLiteral("ALL_TRADES")));
    ASSERT_TRUE(PumpUntil([&] { return securities.Lines() > 0 && trades.Lines() > 0; }))
        << securities.Errors().toStdString() << trades.Errors().toStdString();

    // A real-time chart with a past session from the history server.
    const QString caption = QStringLiteral("Whole program");
    WhenModalDialog<COpenChartDlg>([&caption](COpenChartDlg& d) {
        QTest::keyClicks(DialogCtl<QLineEdit>(d, COpenChartDlg::IDC_CAPTION), caption);
        DialogCtl<QPushButton>(d, COpenChartDlg::IDC_CREATE)->click();
    });
    ASSERT_TRUE(demo.Choose({QStringLiteral("Charts"), QStringLiteral("New Chart...")}));
    auto* chartFrame = dynamic_cast<CChartFrame*>(demo.Frame().FindChartFrame(caption));
    ASSERT_NE(chartFrame, nullptr);
    chartFrame->showNormal();
    chartFrame->resize(900, 520);
    CChartView2* view = chartFrame->View();
    CChart& chart = view->Chart();
    CChartPage* page = chart.GetCurrentPage();
    ASSERT_NE(page, nullptr);
    WhenModalDialog<QDialog>([](QDialog& d) {
        QTest::keyClicks(DialogCtl<QLineEdit>(d, 1400), QStringLiteral("Brenvik"));
        QTest::keyClicks(DialogCtl<QLineEdit>(d, 1255), QStringLiteral("TQBR:BRVK"));
        auto* depth = DialogCtl<QLineEdit>(d, 1402);
        depth->selectAll();
        QTest::keyClicks(depth, QStringLiteral("1"));
        DialogCtl<QCheckBox>(d, 1802)->setChecked(true);
        DialogCtl<QPushButton>(d, 1)->click();
    });
    ChooseFromChartMenu(chart, chart.rect().center(), kCmdAddGraph);
    ASSERT_EQ(page->m_graphs.size(), 1u);
    CGraph& graph = *page->m_graphs[0];
    ASSERT_TRUE(PumpUntil([&] {
        view->RefreshLiveData();
        return graph.m_bHistoryApplied && !graph.m_bars.empty();
    }));
    EXPECT_GE(demo.History().Requests().size(), 1);

    // An order, sent from a thread of its own as an automation client's is.
    const QString order = MarketBuy(s, QStringLiteral("BRVK"));
    ASSERT_FALSE(order.isEmpty());
    std::atomic<bool> sent{false};
    int64_t result = -1;
    QString resultText;
    std::thread sender([&] {
        QString numbers;
        result = s.ExecuteTransaction(QStringLiteral("ORDER"), order, resultText, numbers);
        sent = true;
    });
    const bool orderDone = PumpUntil([&] { return sent.load(); });
    sender.join();
    ASSERT_TRUE(orderDone);
    EXPECT_GE(result, 0) << resultText.toStdString();

    // The gateway killed and started again, twenty times: each time the
    // slot starts a new session and the client's tables come back.
    QElapsedTimer restarts;
    restarts.start();
    for (int restart = 1; restart <= kGatewayRestarts; ++restart) {
        SCOPED_TRACE(restart);
        const int securitiesLines = securities.Lines();
        ASSERT_TRUE(demo.RestartGateway(&error)) << error.toStdString();
        ASSERT_TRUE(PumpUntil([&] {
            return demo.Gateway().RequestCount() > 10 && s.GetState() == SS_READY && securities.Lines() > securitiesLines;
        })) << "state " << s.GetState() << ", " << demo.Gateway().RequestCount() << " requests";
    }
    const qint64 restartsMs = restarts.elapsed();

    // Disconnected and connected again from the File menu.
    ASSERT_TRUE(demo.Choose({QStringLiteral("File"), QStringLiteral("Disconnect")}));
    ASSERT_TRUE(PumpUntil([&] { return s.GetState() == SS_DISCONNECTED; }));
    ASSERT_TRUE(demo.Choose({QStringLiteral("File"), QStringLiteral("Connect...")}));
    ASSERT_TRUE(PumpUntil([&] { return s.GetState() == SS_READY && s.m_SECURITIES.GetCount() > 0; }));

    // Locked (the terminal asks first) and unlocked (no password: nothing asked).
    WhenModalDialog<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); });
    ASSERT_TRUE(demo.Choose({QStringLiteral("File"), QStringLiteral("Lock")}));
    ASSERT_TRUE(PumpUntil([&] { return demo.App().IsLocked(); }));
    CDemoTerminal::PumpFor(500);
    ASSERT_TRUE(demo.Choose({QStringLiteral("File"), QStringLiteral("Lock")}));
    EXPECT_FALSE(demo.App().IsLocked());

    // The client lets go of its tables; then File > Exit.
    EXPECT_EQ(securities.Stop(), 0) << securities.Errors().toStdString();
    EXPECT_EQ(trades.Stop(), 0) << trades.Errors().toStdString();
    ASSERT_TRUE(demo.Exit());

    std::cout << "[ figures  ] " << chosen.size() << " standard tables, " << kGatewayRestarts
              << " gateway restarts in " << restartsMs << " ms, the whole run " << total.elapsed() << " ms\n";
    if (stem.isEmpty())
        return;
    const ReportCount reports = ReadReports(stem);
    std::cout << "[ figures  ] ThreadSanitizer: " << reports.reports << " reports, " << reports.own
              << " with a frame in our code\n";
    for (const auto& [place, n] : reports.places)
        std::cout << "    " << n << " at " << place.toStdString() << "\n";
    EXPECT_EQ(reports.own, 0) << "see " << stem.toStdString() << ".*";
}

} // namespace

// The client processes are started after this process's threads run.
extern "C" const char* __tsan_default_options()
{
    return "die_after_fork=0";
}

// The terminal registers its automation server on the session bus, and the
// client finds it there: the suite runs on a private bus of its own.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("VL_PRIVATE_BUS")) {
        std::vector<char*> arguments = {const_cast<char*>("sh"), const_cast<char*>(VL_RUN_UNDER_BUS)};
        arguments.insert(arguments.end(), argv, argv + argc);
        arguments.push_back(nullptr);
        ::execv("/bin/sh", arguments.data());
        std::perror("run-under-bus.sh");
        return 127;
    }
    demo::EnsureApplication();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
