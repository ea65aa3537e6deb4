/*
 * Starts a gateway on a loopback port and a terminal logged in to it, then drives the terminal's
 * table windows and shuts both down. SetUp readies the environment, gateway and profile file; a
 * test may change that profile through Prepare before StartReady builds the terminal from it.
 * Helpers that open windows act through the terminal's commands or key presses, then pump events
 * until the result shows. The gateway's request sink feeds the counters and the hold on a table's
 * opening, which the test reads and releases through atomics and a condition variable.
 */
#include "TableFixture.h"

#include "app/AppMessageBox.h"
#include "app/ShellUtilities.h"
#include "controls/LoopGuard.h"
#include "platform/DataFolder.h"
#include "session/RequestSocket.h"
#include "tests/support/OwnOrder.h"
#include "tests/support/TerminalShutdown.h"
#include "session/WireFormat.h"
#include "core/iface/MicexCodes.h"
#include "tables/rows/Order.h"
#include "tables/rows/Security.h"
#include "tables/rows/TransactionParams.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <QtEndian>

namespace {

// Table commands of the main window, by table.
int TableCommandOf(const QString& table)
{
    static const QHash<QString, int> ids = {
        {QStringLiteral("SECURITIES"), 33909}, {QStringLiteral("ORDERS"), 33907},   {QStringLiteral("TRADES"), 33911},
        {QStringLiteral("ALL_TRADES"), 33900}, {QStringLiteral("BCMESSAGES"), 33901}, {QStringLiteral("NEWS"), 33918},
        {QStringLiteral("INDEXES"), 33917},    {QStringLiteral("POSITIONS"), 33908}, {QStringLiteral("STOPORDERS"), 33922},
        {QStringLiteral("BOARDS"), 33902},     {QStringLiteral("MARKETS"), 33904},   {QStringLiteral("TRDACC"), 33913},
        {QStringLiteral("CROSSRATES"), 34099}, {QStringLiteral("CLR_POSITIONS"), 33934},
        {QStringLiteral("LIQUID_SECURITIES"), 34124}, {QStringLiteral("RISK_INFO"), 33929},
        {QStringLiteral("FIRM_HOLDING_TOTAL"), 33916}, {QStringLiteral("RATING"), 33921},
        {QStringLiteral("FIRMS"), 33903},
    };
    // A table missing from the map gives 0, which OpenTable takes as having no command.
    return ids.value(table, 0);
}

} // namespace

void EnsureApplication()
{
    // Each suite calls this, and a process may have one Qt application, so later calls return
    // here.
    if (QCoreApplication::instance())
        return;
    // QApplication keeps references to argc and argv for as long as it lives, so all three are
    // static.
    static int argc = 1;
    static char name[] = "tableviews_tests";
    static char* argv[] = {name, nullptr};
    // Qt picks its platform plugin while the application is constructed, so this has to be set
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new CGuardedApplication(argc, argv);
    // Windows close between tests and during them; by default the last one closing would ask the
    // event loop to quit.
    QApplication::setQuitOnLastWindowClosed(false);
}

void PumpEvents()
{
    testwait::RunPending(true);
}

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return testwait::Until(condition, timeoutMs, true);
}

void CTableFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_oldDataDir = qgetenv(kDataDirEnv);
    qputenv(kDataDirEnv, m_dir.filePath(QStringLiteral("data")).toUtf8());
    m_profilePath = m_dir.filePath(QStringLiteral("config/Vormlink.ini"));
    // Message boxes are answered with 1 at once and noted as "caption|text", so no box blocks a
    // test and a suite can check what was said.
    SetAppBoxHandler([this](QWidget*, const AppBox& box) {
        m_boxes << box.caption + u'|' + box.text;
        return 1;
    });
    SetUrlOpener([](const QString&) { return true; });
    QString error;
    ASSERT_TRUE(m_gate.Start(0, QStringLiteral("127.0.0.1"), &error)) << error.toStdString();
    m_gate.SetRequestSink([this](const gateway::Request& request) {
        switch (request.code) {
        case Wire::kCloseTable: case Wire::kCloseTable2: case Wire::kCloseTable3:
        case Wire::kCloseTables: case Wire::kCloseTables2: case Wire::kCloseTables3:
            ++m_nCloseRequests;
            break;
        case Wire::kRefreshTables: case Wire::kRefreshTables2: case Wire::kRefreshTables3:
        case Wire::kChainedRefresh:
            ++m_nRefreshRequests;
            break;
        case Wire::kOpenTable: case Wire::kOpenTable2: case Wire::kOpenTable3: {
            // Returns at once unless this table is the held one. While it waits the lock is
            // released, so ReleaseOpen can clear the name; the time limit keeps a forgotten hold
            // from blocking forever.
            std::unique_lock lock(m_holdLock);
            m_holdChanged.wait_for(lock, std::chrono::milliseconds(testwait::kHangMs),
                                   [&] { return m_heldTable != request.name; });
            break;
        }
        default:
            break;
        }
    });
    SetConnectDialogHook([](QWidget*, int, ConnectDialogValues& values) {
        values.password = values.login;   // demo/demo
        return true;
    });
    // The gateway was started on port 0 and the system chose the real one, so the profile can be
    // written only after Start.
    const int port = m_gate.Port();
    const int slot = m_nSlot;
    Prepare([port, slot](CProfile& p) {
        // The slot number is padded to two digits: slot 0 gives the section "Initialization\00".
        const QString section = QStringLiteral("Initialization\\%1").arg(slot, 2, 10, QLatin1Char('0'));
        p.WriteProfileString(section, QStringLiteral("RemoteServer"), QStringLiteral("127.0.0.1"));
        p.WriteProfileInt(section, QStringLiteral("RemotePort"), port);
        p.WriteProfileString(section, QStringLiteral("Login"), QStringLiteral("demo"));
        p.WriteProfileInt(section, QStringLiteral("ShowConnectBox"), 1);
        p.WriteProfileString(section, QStringLiteral("SlotCaption"), QStringLiteral("Demo"));
        p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("Zoomed"), 0);
    });
}

void CTableFixture::TearDown()
{
    // Comes first, since a connection still waiting in the sink would hold up the disconnect and
    // the gateway's stop.
    ReleaseOpen();
    // Empty when a test ended before StartReady created the terminal.
    if (m_app)
        DisconnectAndExit(*m_app, PumpUntil);
    m_app.reset();
    // The sink and the handlers below capture this fixture, so they are taken out before its
    // members are destroyed.
    m_gate.SetRequestSink({});
    m_gate.Stop();
    SetConnectDialogHook({});
    SetAppBoxHandler({});
    SetUrlOpener({});
    // An empty value stands for a variable that was not set, so it is removed again and not left
    // behind empty.
    if (m_oldDataDir.isEmpty())
        qunsetenv(kDataDirEnv);
    else
        qputenv(kDataDirEnv, m_oldDataDir);
}

void CTableFixture::Prepare(const std::function<void(CProfile&)>& write)
{
    CProfile profile(m_profilePath);
    write(profile);
    // The terminal opens the profile by its path, so the values must be on disk before StartReady.
    profile.Flush();
}

bool CTableFixture::StartReady()
{
    AppStartOptions options;
    options.profilePath = m_profilePath;
    options.programName = QStringLiteral("tabletest");
    options.screen = m_screen;
    options.libraryFolders = QStringList{m_dir.filePath(QStringLiteral("program"))};
    m_app = std::make_unique<CVormlinkApp>(options);
    if (!m_app->InitInstance())
        return false;
    CRequestSocket& s = Slot0();
    if (!PumpUntil([&] { return s.GetState() == SS_READY && s.m_bRestored.load(); }))
        return false;
    // The expected count comes from the gateway's own market. GatewayRows gives -1 on failure, and
    // the test for rows above 0 keeps that or an empty table from passing as filled.
    const int rows = GatewayRows(QStringLiteral("SECURITIES"));
    return PumpUntil([&] {
        CChildFrame* frame = TableFrame(QStringLiteral("SECURITIES"));
        return frame && rows > 0 && s.m_SECURITIES.GetCount() == rows;
    });
}

bool CTableFixture::AwaitPollingPass()
{
    // The first may come from a pass that took the user interface's changes
    // before the call; the second's pass began after the first went out.
    const int target = m_nRefreshRequests.load() + 2;
    // Compared with "at least" because more requests may arrive between two checks. With 5 counted
    // at the call, the wait ends at 7 or later.
    return PumpUntil([&] { return m_nRefreshRequests.load() >= target; });
}

void CTableFixture::HoldOpen(const QString& table)
{
    std::lock_guard lock(m_holdLock);
    // One name is held at a time, and it must be set before the opening is requested; a request
    // that has passed the sink is not held back.
    m_heldTable = table;
}

void CTableFixture::ReleaseOpen()
{
    {
        std::lock_guard lock(m_holdLock);
        // Changed under the lock so that a waiter cannot test the old name and then fall asleep
        // after the notification has gone out.
        m_heldTable.clear();
    }
    m_holdChanged.notify_all();
}

CRequestSocket& CTableFixture::Slot0()
{
    // Needs a terminal, so it may be called only after StartReady has created one.
    return *m_app->GetSlot(m_nSlot);
}

CChildFrame* CTableFixture::TableFrame(const QString& table, int slot)
{
    const QList<CChildFrameBase*> frames = FindTableFrames(slot < 0 ? m_nSlot : slot, table);
    return frames.isEmpty() ? nullptr : dynamic_cast<CChildFrame*>(frames.first());
}

CChildFrame* CTableFixture::OpenTable(const QString& table)
{
    const int id = TableCommandOf(table);
    // The command carries only its id, so the slot it is meant for has to be made current first.
    m_app->SetCurrentSlot(m_nSlot);
    if (id == 0 || !m_app->Commands().Execute(id))
        return nullptr;
    PumpUntil([&] { return TableFrame(table) != nullptr; });
    return TableFrame(table);
}

int CTableFixture::SecurityRow(const QString& code)
{
    CChildFrame* securities = TableFrame(QStringLiteral("SECURITIES"));
    CTableListModel* model = securities ? securities->View()->Model() : nullptr;
    // Row codes are trimmed before comparing but the argument is not, so callers pass the code
    // without padding. With no window or no model the loop does not run and the result is -1.
    for (int i = 0; model && i < model->rowCount(); ++i)
        if (auto* s = dynamic_cast<CLSecurity*>(model->RowAt(i));
            s && s->SECCODE.trimmed() == code && s->SECBOARD.trimmed() == QLatin1String("TQBR"))
            return i;
    return -1;
}

CChildFrame* CTableFixture::BookWindow(const QString& code)
{
    for (CChildFrameBase* f : FindTableFrames(m_nSlot, QStringLiteral("ORDERBOOK")))
        if (auto* book = dynamic_cast<CChildFrame*>(f); book && book->SecCode().trimmed() == code)
            return book;
    return nullptr;
}

CChildFrame* CTableFixture::OpenBookByEnter(const QString& code)
{
    const int row = SecurityRow(code);
    if (row < 0)
        return nullptr;
    CMteView* view = TableFrame(QStringLiteral("SECURITIES"))->View();
    // Enter acts on the list's selection, so the row is selected before the key is sent.
    view->Model()->SelectItem(row);
    QTest::keyClick(view->List(), Qt::Key_Return);
    PumpUntil([&] { return BookWindow(code) != nullptr; });
    return BookWindow(code);
}

int64_t CTableFixture::BuyOneLot(const QString& code, int32_t price, QString* reply)
{
    CRequestSocket& s = Slot0();
    const CLSecurity* security = s.FindSecurity(QStringLiteral("TQBR"), code, false);
    // An unknown security returns -1 before anything is sent, and the caller's reply text stays as
    // it was.
    if (!security)
        return -1;
    const CLOrder order = OwnOneLotBuy(s, *security, price);
    QString text, numbers;
    const int64_t result = s.ExecuteTransaction(
        QStringLiteral("ORDER"), BuildTransactionParams(s.m_exchangeIface, TableCode::ORDER, order, order.PriceDecimals),
        text, numbers);
    if (reply)
        *reply = text;
    return result;
}

int CTableFixture::GatewayRows(const QString& table)
{
    QByteArray block;
    uint64_t version = 0;
    QString error;
    // The count sits in bytes 4 to 7, so a block shorter than 8 bytes is reported as a failure.
    if (!m_gate.Market().OpenTable(table, QString(), 1, 0, block, version, error) || block.size() < 8)
        return -1;
    // The top two bits of the little-endian word are cleared to leave the count: 0x80000005 gives
    // 5.
    return int(qFromLittleEndian<uint32_t>(block.constData() + 4) & 0x3FFFFFFFu);
}

std::unique_ptr<CProfile> CTableFixture::ReadProfile() const
{
    return std::make_unique<CProfile>(m_profilePath);
}
