// The whole program in one run, as a trader and an automation client use it
// together: the demo terminal (its gateway and history server in this
// process) logs in, opens the event viewer and every standard table from
// the Tables menu, a D-Bus client in a process of its own binds tables and
// follows them, a real-time chart loads a past session from the history
// server, a second client on the bus sends orders and withdrawals through
// the terminal's automation objects (also while the gateway holds its
// answers and while it is killed and started again) and releases its
// objects, the gateway is killed and started again twenty times with the
// client still bound, the slot is disconnected and connected again, the
// terminal locked and unlocked, and File > Exit ends it.
//
// `make tsan` runs it under ThreadSanitizer with the reports going to files
// (log_path in TSAN_OPTIONS): the run goes on past a report, and at its end
// the suite reads the reports of this process and of the client, counts
// them by their first frame in this tree's code and fails on any such
// report. Outside ThreadSanitizer it is an ordinary suite of the program's
// parts working together.
#include "tests/support/DemoTerminal.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/RealInput.h"
#include "tests/support/TsanReports.h"

#include "charteditors/OpenChartDlg.h"
#include "charts/Chart.h"
#include "charts/ChartFrame.h"
#include "charts/ChartPage.h"
#include "charts/ChartView2.h"
#include "charts/Graph.h"
#include "controls/CommandIds.h"
#include "core/ReadWriteLock.h"
#include "platform/automation/AutomationObject.h"
#include "session/OpenTables.h"
#include "session/RequestSocket.h"
#include "tablemodel/TableBase.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <csignal>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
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

struct ReportCount {
    int reports = 0;
    int own = 0;
    // The first frame of our code in each report that has one, counted.
    std::map<QByteArray, int> places;
};

ReportCount CountReports(const QString& stem)
{
    ReportCount count;
    for (const tsanreport::Report& report : tsanreport::ReadReports(stem)) {
        ++count.reports;
        if (!report.ownPlace.isEmpty()) {
            ++count.own;
            ++count.places[report.ownPlace];
        }
    }
    return count;
}

// --- The parts -----------------------------------------------------------------------------

// A client of the automation server in a process of its own, following a
// table's rows until it is told to stop.
//
// It is started by posix_spawn, not QProcess: QProcess starts a program
// through clone() sharing this process's memory until the exec, which
// ThreadSanitizer's clone hook takes for a fork and books in this thread's
// own state; from then on the sanitizer would watch nothing this thread does.
class AutomationClient {
public:
    AutomationClient() = default;
    AutomationClient(const AutomationClient&) = delete;
    AutomationClient& operator=(const AutomationClient&) = delete;
    ~AutomationClient()
    {
        m_outReady.reset();
        m_errReady.reset();
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        for (int fd : {m_out, m_err})
            if (fd >= 0)
                ::close(fd);
    }

    bool Start(const QString& table)
    {
        int out[2];
        int err[2];
        if (::pipe2(out, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        if (::pipe2(err, O_CLOEXEC | O_NONBLOCK) != 0) {
            ::close(out[0]);
            ::close(out[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        const QByteArray name = table.toLocal8Bit();
        const char* argv[] = {VL_AUTOMATION_TOOL, "table", "0", name.constData(), "--follow", nullptr};
        const int spawned = ::posix_spawn(&m_pid, VL_AUTOMATION_TOOL, &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        m_out = out[0];
        m_err = err[0];
        if (spawned != 0) {
            m_pid = -1;
            return false;
        }
        // Read as it comes, so that a client printing many rows never
        // waits on a full pipe.
        m_outReady = std::make_unique<QSocketNotifier>(m_out, QSocketNotifier::Read);
        m_errReady = std::make_unique<QSocketNotifier>(m_err, QSocketNotifier::Read);
        QObject::connect(m_outReady.get(), &QSocketNotifier::activated, [this] {
            m_outReady->setEnabled(Drain(m_out, m_output));
        });
        QObject::connect(m_errReady.get(), &QSocketNotifier::activated, [this] {
            m_errReady->setEnabled(Drain(m_err, m_errors));
        });
        return true;
    }
    // Rows and changes printed so far (the field names' line excluded).
    int Lines()
    {
        Drain(m_out, m_output);
        return std::max(0, int(m_output.count('\n')) - 1);
    }
    // SIGTERM, as a user's Ctrl+C: it closes its table and releases its
    // object; its exit code.
    int Stop()
    {
        if (m_pid <= 0)
            return -1;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        pid_t ended = 0;
        PumpUntil([&] {
            Lines();
            Drain(m_err, m_errors);
            ended = ::waitpid(m_pid, &status, WNOHANG);
            return ended != 0;
        }, 60000);
        if (ended == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
        m_outReady.reset();
        m_errReady.reset();
        return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    QString Errors()
    {
        Drain(m_err, m_errors);
        return QString::fromLocal8Bit(m_errors);
    }

private:
    // False once the client has closed it.
    static bool Drain(int fd, QByteArray& into)
    {
        char chunk[4096];
        ssize_t got = 0;
        while (fd >= 0 && (got = ::read(fd, chunk, sizeof chunk)) > 0)
            into.append(chunk, got);
        return got < 0;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::unique_ptr<QSocketNotifier> m_outReady;
    std::unique_ptr<QSocketNotifier> m_errReady;
    QByteArray m_output;
    QByteArray m_errors;
};

// A right-button press on the chart at the point and the command's item
// clicked in the menu that opens.
void ChooseFromChartMenu(CChart& chart, const QPoint& at, int command)
{
    const realinput::MenuResult result = realinput::RightClickAndChoose(&chart, at, {command});
    EXPECT_TRUE(result.chosen) << result.why.toStdString();
}

// --- An automation client on the bus, in this process ---------------------------------------

const QString kService = QStringLiteral("org.vormlink.Terminal");
const QString kFactoryPath = QStringLiteral("/org/vormlink/Terminal");
const QString kFactory = QStringLiteral("org.vormlink.Terminal.Factory");
const QString kFace = QStringLiteral("org.vormlink.Terminal.SlotFace");
const QString kOrder = QStringLiteral("org.vormlink.Terminal.SfxOrder");
const QString kAccount = QStringLiteral("L01-00000F00");
const QString kBoard = QStringLiteral("TQBR");
const QString kCode = QStringLiteral("BRVK");

// A client with a connection of its own to the bus: its calls reach the
// terminal's objects through the bus daemon as another program's do, and
// the terminal's answers come back the same way. The terminal serves them
// on this thread, so the client never blocks on a call: it runs the
// terminal's events until the reply is in.
class BusClient {
public:
    BusClient() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, Name())) {}
    ~BusClient() { QDBusConnection::disconnectFromBus(Name()); }
    bool Connected() const { return m_bus.isConnected(); }

    QDBusPendingCall Send(const QString& path, const QString& iface, const QString& method,
                          const QVariantList& arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, path, iface, method);
        call.setArguments(arguments);
        return m_bus.asyncCall(call, 120000);
    }
    // The reply, or an error when none came.
    static QDBusMessage Wait(QDBusPendingCall call)
    {
        PumpUntil([&] { return call.isFinished(); });
        return call.isFinished() ? call.reply() : QDBusMessage::createError(QStringLiteral("vl.NoReply"), {});
    }
    QDBusMessage Call(const QString& path, const QString& iface, const QString& method,
                      const QVariantList& arguments = {})
    {
        return Wait(Send(path, iface, method, arguments));
    }
    // A new object's path; empty, with a failed test, when it was refused.
    QString Create(const QString& progId)
    {
        const QDBusMessage reply = Call(kFactoryPath, kFactory, QStringLiteral("CreateObject"), {progId});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << progId.toStdString() << ": " << Error(reply);
        return reply.arguments().isEmpty() ? QString() : qvariant_cast<QDBusObjectPath>(reply.arguments()[0]).path();
    }
    bool Release(const QString& path)
    {
        const QDBusMessage reply = Call(kFactoryPath, kFactory, QStringLiteral("Release"),
                                        {QVariant::fromValue(QDBusObjectPath(path))});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << path.toStdString() << ": " << Error(reply);
        return reply.type() == QDBusMessage::ReplyMessage;
    }
    bool Set(const QString& path, const QString& iface, const QString& name, const QVariant& value)
    {
        const QDBusMessage reply = Call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                                        {iface, name, QVariant::fromValue(QDBusVariant(value))});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << name.toStdString() << ": " << Error(reply);
        return reply.type() == QDBusMessage::ReplyMessage;
    }
    static std::string Error(const QDBusMessage& reply)
    {
        return (reply.errorName() + QStringLiteral(" ") + reply.errorMessage()).toStdString();
    }

private:
    static QString Name() { return QStringLiteral("whole-program-client"); }
    QDBusConnection m_bus;
};

// What a sending call answered: ResultMsg and RetCode, and OrderNo for an
// order object's Add.
struct Answer {
    bool replied = false;
    qlonglong orderNo = 0;
    QString text;
    int code = -1;
};

Answer AnswerOf(const QDBusMessage& reply, bool withNumber)
{
    Answer answer;
    const QVariantList a = reply.arguments();
    if (reply.type() != QDBusMessage::ReplyMessage || a.size() != (withNumber ? 3 : 2)) {
        ADD_FAILURE() << "no answer: " << BusClient::Error(reply);
        return answer;
    }
    answer.replied = true;
    const int at = withNumber ? 1 : 0;
    if (withNumber)
        answer.orderNo = a[0].toLongLong();
    answer.text = a[at].toString();
    answer.code = a[at + 1].toInt();
    return answer;
}

// A buy of one lot at half the last price, on the price step, so that it
// stays in the book until it is withdrawn.
double RestingBuyPrice(gateway::CLocalGateway& gate)
{
    for (const auto& row : gate.Market().Rows(QStringLiteral("SECURITIES"))) {
        if (row.value(QStringLiteral("SECBOARD")) != kBoard || row.value(QStringLiteral("SECCODE")) != kCode)
            continue;
        const int64_t last = row.value(QStringLiteral("LAST")).toLongLong();
        const int64_t step = qMax<int64_t>(1, row.value(QStringLiteral("MINSTEP")).toLongLong());
        return double(last / 2 / step * step) / std::pow(10.0, row.value(QStringLiteral("DECIMALS")).toInt());
    }
    return 0;
}

// An order object filled in with a resting buy of one lot on slot 00.
QString NewRestingOrder(BusClient& client, double price)
{
    const QString order = client.Create(QStringLiteral("Vormlink.SfxOrder.1"));
    if (order.isEmpty())
        return order;
    const std::pair<const char*, QVariant> fields[] = {
        {"SlotID", 0},          {"OrderMode", QStringLiteral("N")}, {"Account", kAccount},
        {"BuySell", QStringLiteral("B")}, {"MktLimit", QStringLiteral("L")}, {"SplitFlag", QStringLiteral("S")},
        {"ImmCancel", QStringLiteral(" ")}, {"EnterType", QStringLiteral("P")}, {"SecBoard", kBoard},
        {"SecCode", kCode},     {"Price", price},                   {"Quantity", qlonglong(1)},
        {"BrokerRef", QStringLiteral("whole")}};
    for (const auto& [name, value] : fields)
        if (!client.Set(order, kOrder, QString::fromLatin1(name), value))
            return QString();
    return order;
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
        ClickControl(DialogCtl<QPushButton>(d, COpenChartDlg::IDC_CREATE));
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
        CheckByClick(DialogCtl<QCheckBox>(d, 1802));
        ClickControl(DialogCtl<QPushButton>(d, 1));
    });
    ChooseFromChartMenu(chart, chart.rect().center(), kCmdAddGraph);
    ASSERT_EQ(page->m_graphs.size(), 1u);
    CGraph& graph = *page->m_graphs[0];
    ASSERT_TRUE(PumpUntil([&] {
        view->RefreshLiveData();
        return graph.m_bHistoryApplied && !graph.m_bars.empty();
    }));
    EXPECT_GE(demo.History().Requests().size(), 1);

    // A second automation client on the bus, as a trading program uses the
    // terminal: its own entry object on slot 00, then orders and withdrawals.
    BusClient client;
    ASSERT_TRUE(client.Connected());
    const QString face = client.Create(QStringLiteral("Vormlink.SlotFace.1"));
    ASSERT_FALSE(face.isEmpty());
    ASSERT_EQ(client.Call(face, kFace, QStringLiteral("Open"), {0}).arguments().value(0).toInt(), 0);
    const double price = RestingBuyPrice(demo.Gateway());
    ASSERT_GT(price, 0);
    int ordersSent = 0;
    int withdrawalsSent = 0;
    auto addOrder = [&](const QString& mktLimit, const QString& immCancel, double at) {
        ++ordersSent;
        return client.Send(face, kFace, QStringLiteral("AddOrder"),
                           {0, kAccount, QStringLiteral("B"), mktLimit, QStringLiteral("S"), immCancel,
                            QStringLiteral("P"), kBoard, kCode, QString(), at, 1, QStringLiteral("whole"), QString()});
    };
    // A resting order by an order object, withdrawn by the same object.
    auto placeAndWithdraw = [&] {
        const QString order = NewRestingOrder(client, price);
        ASSERT_FALSE(order.isEmpty());
        ++ordersSent;
        const Answer added = AnswerOf(client.Call(order, kOrder, QStringLiteral("Add")), true);
        EXPECT_EQ(added.code, 0) << added.text.toStdString();
        EXPECT_GT(added.orderNo, 0);
        ++withdrawalsSent;
        const Answer withdrawn = AnswerOf(client.Call(order, kOrder, QStringLiteral("Delete")), false);
        EXPECT_EQ(withdrawn.code, 0) << withdrawn.text.toStdString();
        EXPECT_TRUE(client.Release(order));
    };

    // A market buy through the entry object, and a resting order placed and
    // withdrawn through an order object.
    {
        const Answer bought = AnswerOf(BusClient::Wait(addOrder(QStringLiteral("M"), QStringLiteral("W"), 0)), false);
        EXPECT_EQ(bought.code, 0) << bought.text.toStdString();
        placeAndWithdraw();
    }

    // The gateway holds its answer: the order object's Add waits for it
    // while the terminal answers the client's other calls, refuses a second
    // order on the slot as busy, and keeps the object the client released
    // meanwhile until the answer is in; then the order is withdrawn by its
    // number through the entry object.
    {
        const int64_t liveBefore = AutomationObject::LiveCount();
        const QString order = NewRestingOrder(client, price);
        ASSERT_FALSE(order.isEmpty());
        const int journalled = int(demo.Gateway().Journal().size());
        demo.Gateway().GetFaults().holdTransactions = true;
        ++ordersSent;
        const QDBusPendingCall add = client.Send(order, kOrder, QStringLiteral("Add"));
        ASSERT_TRUE(PumpUntil([&] { return int(demo.Gateway().Journal().size()) > journalled; }));
        const QDBusMessage state = client.Call(face, kFace, QStringLiteral("GetState"), {0});
        EXPECT_EQ(state.type(), QDBusMessage::ReplyMessage) << BusClient::Error(state);
        const Answer busy = AnswerOf(BusClient::Wait(addOrder(QStringLiteral("L"), QStringLiteral(" "), price)), false);
        EXPECT_EQ(busy.code, -100) << busy.text.toStdString();
        EXPECT_TRUE(client.Release(order));
        EXPECT_FALSE(add.isFinished());
        demo.Gateway().ReleaseTransactions();
        const Answer added = AnswerOf(BusClient::Wait(add), true);
        EXPECT_EQ(added.code, 0) << added.text.toStdString();
        ASSERT_GT(added.orderNo, 0);
        // The answer dropped the terminal's last reference to the object.
        EXPECT_TRUE(PumpUntil([&] { return AutomationObject::LiveCount() <= liveBefore; }, 30000))
            << AutomationObject::LiveCount() << " objects, " << liveBefore << " before";
        ++withdrawalsSent;
        const Answer withdrawn = AnswerOf(
            client.Call(face, kFace, QStringLiteral("DeleteOrder"), {0, added.orderNo}), false);
        EXPECT_EQ(withdrawn.code, 0) << withdrawn.text.toStdString();
    }

    // The gateway killed while it holds the answer to an order and started
    // again: the client is answered, the slot comes back, and the next order
    // and withdrawal go through.
    {
        const int journalled = int(demo.Gateway().Journal().size());
        const int securitiesLines = securities.Lines();
        demo.Gateway().GetFaults().holdTransactions = true;
        const QDBusPendingCall add = addOrder(QStringLiteral("L"), QStringLiteral(" "), price);
        ASSERT_TRUE(PumpUntil([&] { return int(demo.Gateway().Journal().size()) > journalled; }));
        ASSERT_TRUE(demo.RestartGateway(&error)) << error.toStdString();
        const Answer lost = AnswerOf(BusClient::Wait(add), false);
        EXPECT_TRUE(lost.replied);
        std::cout << "[ figures  ] the order the gateway's end cut off: " << lost.code << " "
                  << lost.text.toStdString() << "\n";
        ASSERT_TRUE(PumpUntil([&] {
            return demo.Gateway().RequestCount() > 10 && s.GetState() == SS_READY && securities.Lines() > securitiesLines;
        })) << "state " << s.GetState();
        placeAndWithdraw();
    }

    // A client that does not wait for each answer: order objects made in
    // one burst, then released in another among calls on its entry object;
    // every call is answered and no object stays behind.
    {
        const int64_t liveBefore = AutomationObject::LiveCount();
        constexpr int kBurst = 40;
        std::vector<QDBusPendingCall> made;
        for (int i = 0; i < kBurst; ++i)
            made.push_back(client.Send(kFactoryPath, kFactory, QStringLiteral("CreateObject"),
                                       {QStringLiteral("Vormlink.SfxOrder.1")}));
        std::vector<QDBusPendingCall> calls;
        for (const QDBusPendingCall& call : made) {
            const QDBusMessage reply = BusClient::Wait(call);
            ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << BusClient::Error(reply);
            calls.push_back(client.Send(kFactoryPath, kFactory, QStringLiteral("Release"), {reply.arguments().value(0)}));
            calls.push_back(client.Send(face, kFace, QStringLiteral("GetState"), {0}));
        }
        for (const QDBusPendingCall& call : calls) {
            const QDBusMessage reply = BusClient::Wait(call);
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << BusClient::Error(reply);
        }
        EXPECT_TRUE(PumpUntil([&] { return AutomationObject::LiveCount() <= liveBefore; }, 30000))
            << AutomationObject::LiveCount() << " objects, " << liveBefore << " before";
    }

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
    WhenModalDialog<QMessageBox>([](QMessageBox& box) { ClickControl(box.button(QMessageBox::Ok)); });
    ASSERT_TRUE(demo.Choose({QStringLiteral("File"), QStringLiteral("Lock")}));
    ASSERT_TRUE(PumpUntil([&] { return demo.App().IsLocked(); }));
    CDemoTerminal::PumpFor(500);
    ASSERT_TRUE(demo.Choose({QStringLiteral("File"), QStringLiteral("Lock")}));
    EXPECT_FALSE(demo.App().IsLocked());

    // The clients let go of their objects and tables; then File > Exit.
    EXPECT_TRUE(client.Release(face));
    EXPECT_EQ(securities.Stop(), 0) << securities.Errors().toStdString();
    EXPECT_EQ(trades.Stop(), 0) << trades.Errors().toStdString();
    ASSERT_TRUE(demo.Exit());

    std::cout << "[ figures  ] " << ordersSent << " orders and " << withdrawalsSent
              << " withdrawals sent over the bus\n";
    std::cout << "[ figures  ] " << chosen.size() << " standard tables, " << kGatewayRestarts
              << " gateway restarts in " << restartsMs << " ms, the whole run " << total.elapsed() << " ms\n";
    if (stem.isEmpty())
        return;
    const ReportCount reports = CountReports(stem);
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
