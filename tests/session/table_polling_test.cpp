// A slot's open-table list and its polling against the local gateway: the
// standard entries and the order they open in, the open and refresh requests
// as the gateway receives them, what a round does with inactive, reopened
// and refused tables, the close list at stop, a new gateway session, chained
// refreshes, and lists longer than their one-byte count.
#include "support/PollingHarness.h"

#include "core/EventList.h"
#include "core/LogSettings.h"
#include "session/GatewayClient.h"
#include "session/SocketThread.h"
#include "session/StandardTables.h"
#include "session/WireFormat.h"
#include "tools/gateway/GatewayCrypto.h"

#include <gtest/gtest.h>

#include <map>

namespace {

bool Logged(const QString& text)
{
    // Searches the whole list, not just what the last step logged, so a check that a text is
    // absent covers everything still recorded there.
    std::lock_guard guard(EventListLock);
    for (const auto& record : EventList)
        if (record->EVENT.contains(text))
            return true;
    return false;
}

std::vector<QString> HeaderKeys(const QString& header)
{
    std::vector<QString> keys;
    // Takes the text before the first colon of each line that is not empty, in the order sent:
    // "Login:demo" followed by "RAM:1" gives Login, RAM. A value with colons of its own does no
    // harm.
    for (const QString& line : header.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        keys.push_back(line.section(QLatin1Char(':'), 0, 0));
    return keys;
}

// The handles (and tags) of a table-list request's block.
std::vector<int32_t> ListHandles(const QByteArray& block, int stride)
{
    std::vector<int32_t> out;
    // Byte 0 is the count. It is read as unsigned because 255 in a signed char would become -1 and
    // the list would look empty.
    const int count = block.isEmpty() ? 0 : uint8_t(block[0]);
    // Each entry is `stride` bytes long and begins with a four-byte handle: with stride 8 and a
    // count of 2, the handles are read at offsets 1 and 9. The bound stops at the last whole
    // entry, so a short block gives fewer handles and is not read past its end.
    for (int i = 0; i < count && 1 + (i + 1) * stride <= block.size(); ++i)
        out.push_back(Wire::LoadInt32(block.constData() + 1 + i * stride));
    return out;
}

TEST(TableCatalogue, IdsNamesAndStandardEntries)
{
    // The fixed sizes catch an entry dropped or added, which the few names sampled below would not
    // show.
    EXPECT_EQ(TableIdNames().size(), 82u);
    EXPECT_EQ(StandardEntries().size(), 40u);
    // The last three ids are not in the catalogue: their lookup must give an empty name.
    const std::pair<int32_t, const char*> names[] = {
        {1, "USERS"}, {7, "ORDERBOOK"}, {107, "STOPORDERS"}, {721, "UPDATE_DATA"}, {8, ""}, {0, ""}, {-4, ""},
    };
    for (const auto& [id, name] : names)
        EXPECT_EQ(GetTableNameById(id), QLatin1String(name)) << id;
    // Every standard entry is a table of the catalogue.
    for (const StandardEntry& e : StandardEntries())
        EXPECT_EQ(GetTableNameById(e.id), QLatin1String(e.name));
}

// The test framework builds a new fixture for each test, so faults and settings made in one rig's
// gateway do not carry over. SetMainTrans lies outside the rig, so the tests that turn it on turn
// it off again themselves.
class TablePolling : public ::testing::Test {
protected:
    CPollingRig m_rig;
    CSessionEnvironment& Env() { return m_rig.m_env; }
};

// The entries a connection starts with: the standard tables the gateway's
// broker-server description holds, in the standard order.
std::vector<QString> ExpectedEntries(const CRequestSocket& s)
{
    // Reads the session's own copy of the description, so it is called only after the slot is
    // ready.
    std::vector<QString> names;
    for (const StandardEntry& e : StandardEntries())
        if (s.m_brokerIface.FindTableById(e.id))
            names.push_back(QLatin1String(e.name));
    return names;
}

// The gateway's request sink notes, at each open, how many first blocks the slot has applied by
// then. If the slot waits for each block before it asks for the next table, open number i finds
// exactly i blocks applied.
TEST_F(TablePolling, StartUpOpensEachStandardTableInOrderAndAppliesItsBlockBeforeTheNext)
{
    // What the slot has applied when each open arrives at the gateway.
    CRequestSocket& s = Env().Slot(0);
    std::mutex lock;
    std::vector<int> appliedAtOpen;
    // Set before the slot starts, or the first opens would be missed. The vector is guarded by a
    // lock because the sink fills it while the session and the gateway are at work.
    m_rig.m_gateway.SetRequestSink([&](const gateway::Request& r) {
        if (r.code == Wire::kOpenTable3) {
            std::lock_guard guard(lock);
            appliedAtOpen.push_back(s.m_nBlocksAtOpening.load());
        }
    });
    ASSERT_TRUE(m_rig.OpenReady(0));
    // The rig outlives the locals of this test, which the sink holds by reference, so the sink is
    // removed first.
    m_rig.m_gateway.SetRequestSink(nullptr);

    const auto entries = m_rig.Entries(s);
    std::vector<QString> names;
    for (const auto& e : entries)
        names.push_back(e.name);
    EXPECT_EQ(names, ExpectedEntries(s));
    EXPECT_EQ(names.size(), 40u) << "the demo gateway describes every standard table";

    // One open per table that is active or opened at start, in list order.
    std::vector<QString> opened;
    for (const auto& e : entries)
        if (e.opened)
            opened.push_back(e.name);
    // A floor for the checks below, which would pass just as well on an almost empty list.
    EXPECT_GE(opened.size(), 20u);
    {
        std::lock_guard guard(lock);
        ASSERT_EQ(appliedAtOpen.size(), opened.size());
        // Three opens must show 0, 1, 2. A sequence of 0, 1, 1 would mean that the third open left
        // before the second block was applied.
        for (size_t i = 0; i < appliedAtOpen.size(); ++i)
            EXPECT_EQ(appliedAtOpen[i], int(i)) << "open " << i << " came before the block of the one before was applied";
    }
    EXPECT_EQ(s.GetState(), SS_READY);
    EXPECT_EQ(Env().m_host.m_sink.Count(WM_SLOT_TABLESOPENED), 1);
    EXPECT_EQ(Env().m_automation.Synchronized(), 1);
    // One data message for each opened table, and none in flight below: start-up is complete and
    // nothing was sent twice.
    EXPECT_EQ(Env().m_host.m_sink.Count(WM_SLOT_TABLEDATA), int(opened.size()));
    EXPECT_EQ(s.m_nOpenBlocksInFlight.load(), 0);

    // Every opened replica holds what the gateway holds.
    for (const auto& e : entries) {
        if (!e.opened || e.name == QLatin1String("TESYSTIME"))
            continue;
        CTableBase* replica = s.FindReplicaByReference(e.reference);
        ASSERT_NE(replica, nullptr) << e.name.toStdString();
        const QStringList differences = m_rig.Differences(s, *replica);
        EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(TablePolling, OpenRequestCarriesTheReferenceCapabilityAndHeaders)
{
    ASSERT_TRUE(m_rig.OpenReady(0));
    CRequestSocket& s = Env().Slot(0);
    std::map<QString, CPollingRig::Entry> byName;
    // Keyed by name, so each open the gateway received can be matched with the session's entry for
    // that table.
    for (const auto& e : m_rig.Entries(s))
        byName[e.name] = e;

    const auto opens = m_rig.RequestsOf(Wire::kOpenTable3);
    ASSERT_FALSE(opens.empty());
    // The order matters as well as the set: both sides are vectors and are compared element by
    // element.
    const std::vector<QString> usual = {
        QStringLiteral("Version"), QStringLiteral("Login"), QStringLiteral("Filter1"), QStringLiteral("Filter2"),
        QStringLiteral("Ticker"), QStringLiteral("Period"), QStringLiteral("StartID"), QStringLiteral("EndID"),
        QStringLiteral("StartTime"), QStringLiteral("EndTime"), QStringLiteral("MaxSize"), QStringLiteral("RAM")};
    for (const gateway::Request& r : opens) {
        SCOPED_TRACE(r.name.toStdString());
        ASSERT_TRUE(byName.count(r.name));
        // The request carries the entry's reference, the same number by which
        // FindReplicaByReference finds the replica.
        EXPECT_EQ(r.terminalId, byName[r.name].reference);
        EXPECT_EQ(r.capabilities, 0x197B0C);
        EXPECT_EQ(r.connection, s.Worker()->m_client.m_nConnection);
        EXPECT_EQ(HeaderKeys(r.header), usual);
        EXPECT_EQ(r.headers.value(QStringLiteral("Login")), QStringLiteral("demo"));
        // The largest signed 32-bit value, so in practice the size is not limited.
        EXPECT_EQ(r.headers.value(QStringLiteral("MaxSize")), QStringLiteral("2147483647"));
    }
    const auto securities = std::find_if(opens.begin(), opens.end(),
                                         [](const gateway::Request& r) { return r.name == QLatin1String("SECURITIES"); });
    ASSERT_NE(securities, opens.end());
    // The expected text is built from the description the session received, so the test does not
    // depend on field widths written out by hand.
    EXPECT_EQ(securities->params, s.m_brokerIface.BuildTableParams(3, QStringLiteral("FNDT"), QString()));
}

TEST_F(TablePolling, RoundRefreshesTheTablesOpenBeforeItAndAppliesTheChanges)
{
    ASSERT_TRUE(m_rig.OpenReady(0));
    CRequestSocket& s = Env().Slot(0);
    // Forgets the opens of the start-up, so the check below that nothing is opened again sees the
    // rounds alone.
    m_rig.ClearRequests();
    ASSERT_TRUE(m_rig.Rounds(3));

    // A table belongs in the refresh list when it is open, active and marked for refresh. Handles
    // are gathered in list order, and the request must keep that order.
    std::vector<int32_t> expected;
    for (const auto& e : m_rig.Entries(s))
        if (e.opened && e.active && e.refresh)
            expected.push_back(e.serverHandle);
    const auto refreshes = m_rig.RequestsOf(Wire::kRefreshTables3);
    ASSERT_GE(refreshes.size(), 3u);
    for (const gateway::Request& r : refreshes) {
        EXPECT_EQ(ListHandles(r.tableBlock, 8), expected);
        // One count byte and 8 bytes for each table, so 3 tables make 25 bytes. The size is
        // checked separately because ListHandles would ignore extra bytes at the end.
        EXPECT_EQ(r.tableBlock.size(), qsizetype(1 + 8 * expected.size()));
    }
    EXPECT_TRUE(m_rig.RequestsOf(Wire::kOpenTable3).empty()) << "nothing is opened again";

    // The moving tables follow the gateway.
    for (CTableBase* replica : {static_cast<CTableBase*>(&s.m_SECURITIES), &s.m_TRADES, &s.m_POSITIONS}) {
        const QStringList differences = m_rig.Differences(s, *replica);
        EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(TablePolling, ActivatedTableOpensInTheNextRoundAndIsRefreshedFromTheOneAfter)
{
    CRequestSocket& s = Env().Slot(0);
    // Orders only when a window or a chart asks for them.
    AppProfile()->WriteProfileInt(s.SlotSection("Initialization\\"), QStringLiteral("OrdersInBackground"), 0);
    ASSERT_TRUE(m_rig.OpenReady(0));
    // Looks the entry up anew at each call, since its flags and handle change between rounds. If
    // table 4 had no entry, a default one would come back.
    auto orders = [&] {
        for (const auto& e : m_rig.Entries(s))
            if (e.tableId == 4)
                return e;
        return CPollingRig::Entry{};
    };
    EXPECT_EQ(orders().active, 0);
    EXPECT_EQ(orders().opened, 0);
    for (const auto& r : m_rig.RequestsOf(Wire::kOpenTable3))
        EXPECT_NE(r.name, QLatin1String("ORDERS"));

    // From here on the recorded requests belong to the two rounds below; they are not cleared
    // between those rounds.
    m_rig.ClearRequests();
    ASSERT_TRUE(s.ActivateHandle(4, QString(), kNoTableLimit, 1));
    EXPECT_FALSE(s.ActivateHandle(8, QString(), kNoTableLimit, 1)) << "no entry of that id";
    ASSERT_TRUE(m_rig.Rounds(1));
    ASSERT_EQ(m_rig.RequestsOf(Wire::kOpenTable3).size(), 1u);
    EXPECT_EQ(m_rig.RequestsOf(Wire::kOpenTable3)[0].name, QStringLiteral("ORDERS"));
    // Read after the round, because the entry has no handle of its own from the gateway until its
    // open is answered.
    const int32_t handle = orders().serverHandle;
    ASSERT_EQ(orders().opened, 1);
    const auto first = m_rig.RequestsOf(Wire::kRefreshTables3);
    ASSERT_EQ(first.size(), 1u);
    const auto inFirst = ListHandles(first[0].tableBlock, 8);
    EXPECT_EQ(std::count(inFirst.begin(), inFirst.end(), handle), 0) << "not refreshed in the round that opened it";
    ASSERT_TRUE(m_rig.Rounds(1));
    // The first round's list is still among the recorded requests, so the latest one is taken from
    // the back.
    const auto inSecond = ListHandles(m_rig.RequestsOf(Wire::kRefreshTables3).back().tableBlock, 8);
    EXPECT_EQ(std::count(inSecond.begin(), inSecond.end(), handle), 1);
}

TEST_F(TablePolling, ReactivatedTableIsClosedAndOpenedAgainWithItsNewParameters)
{
    ASSERT_TRUE(m_rig.OpenReady(0));
    CRequestSocket& s = Env().Slot(0);
    auto trades = [&] {
        for (const auto& e : m_rig.Entries(s))
            if (e.tableId == 5)
                return e;
        return CPollingRig::Entry{};
    };
    // Kept before the reactivation: the close has to name the old handle, and the entry will hold
    // a new one afterwards.
    const int32_t oldHandle = trades().serverHandle;
    const QString params = s.m_brokerIface.BuildTableParams(5, int64_t(3), int32_t(0));
    m_rig.ClearRequests();
    ASSERT_TRUE(s.ReactivateHandle(5, params, -1));
    ASSERT_TRUE(m_rig.Rounds(1));

    const auto requests = m_rig.Requests();
    // Finds the first close in order of arrival and then looks at its neighbour, so the sequence
    // is tested and not just the presence of both requests. The check against end() comes before
    // the neighbour is read.
    auto close = std::find_if(requests.begin(), requests.end(),
                              [](const gateway::Request& r) { return r.code == Wire::kCloseTable3; });
    ASSERT_NE(close, requests.end());
    EXPECT_EQ(close->word4, oldHandle);
    ASSERT_NE(close + 1, requests.end());
    EXPECT_EQ((close + 1)->code, Wire::kOpenTable3) << "the open follows the close at once";
    EXPECT_EQ((close + 1)->name, QStringLiteral("TRADES"));
    EXPECT_EQ((close + 1)->params, params);
    EXPECT_EQ(trades().active, 1);
    EXPECT_EQ(trades().opened, 1);
    // A new handle shows that the table was really opened again and not merely marked as open.
    EXPECT_NE(trades().serverHandle, oldHandle);
}

TEST_F(TablePolling, RefusedOpenIsLoggedAndNotAskedForAgain)
{
    SetMainTrans(1);
    // The first table of the list is refused.
    m_rig.m_gateway.GetFaults().refuseOpens = 1;
    // Getting ready is part of the test: one refused table must not hold up the rest of the list.
    ASSERT_TRUE(m_rig.OpenReady(0));
    CRequestSocket& s = Env().Slot(0);
    ASSERT_TRUE(m_rig.Rounds(3));
    // The requests are not cleared after the start, so the count spans the start-up and three
    // rounds: 1 is the refused open itself, and 2 would mean a second try.
    int asked = 0;
    for (const auto& r : m_rig.RequestsOf(Wire::kOpenTable3))
        asked += r.name == QLatin1String("UPDATE_INFO") ? 1 : 0;
    EXPECT_EQ(asked, 1);
    for (const auto& e : m_rig.Entries(s))
        if (e.name == QLatin1String("UPDATE_INFO")) {
            // Inactive as well as not open: an entry left active would be taken up again by a
            // later round, as a newly activated one is.
            EXPECT_EQ(e.active, 0);
            EXPECT_EQ(e.opened, 0);
            EXPECT_EQ(e.lastOpenOk, 0);
        }
    EXPECT_TRUE(Logged(QStringLiteral("**Error** Open Table UPDATE_INFO failed: code=-5, Refused by the test scenario")));

    // An order book a chart asks for, refused: nothing is logged.
    m_rig.m_gateway.GetFaults().refuseOpens = 1;
    {
        std::lock_guard guard(s.m_pendingOrderbooksLock);
        s.m_pendingOrderbooks.push_back(
            std::make_unique<CParams>(QStringLiteral("TQBRBRVK        "), QStringLiteral("TQBR"), QStringLiteral("BRVK")));
    }
    // Set after the request is in the list and the lock is released, so the woken worker finds the
    // request and can take the lock.
    s.Worker()->Event(CSocketThread::kOrderbooksRequested).Set();
    // That a line is missing from the log means something only after the refused open has gone
    // out, so this waits until the gateway has received it and no block is in flight.
    ASSERT_TRUE(Env().DriveUntil([&] {
        for (const auto& r : m_rig.RequestsOf(Wire::kOpenTable3))
            if (r.name == QLatin1String("ORDERBOOK"))
                return Env().Quiet();
        return false;
    }));
    EXPECT_FALSE(Logged(QStringLiteral("Open Table ORDERBOOK")));
    SetMainTrans(0);
}

TEST_F(TablePolling, CloseListAtStopNamesEveryOpenTableAndGoesOutEvenEmpty)
{
    // The worker gives the close list's reply a short while only: the list
    // is looked for once the gateway has read it, however late that is.
    auto closeLists = [&] {
        // The result of the wait is not used here: a list that never came shows up as a size of 0
        // in the callers' checks.
        PumpUntil([&] { return !m_rig.RequestsOf(Wire::kCloseTables3).empty(); });
        return m_rig.RequestsOf(Wire::kCloseTables3);
    };
    ASSERT_TRUE(m_rig.OpenReady(0));
    // No pass is under way that could still open a table.
    ASSERT_TRUE(m_rig.Settle());
    CRequestSocket& s = Env().Slot(0);
    // Gathered before the session closes, while the entries still say which tables are open.
    std::vector<int32_t> open;
    for (const auto& e : m_rig.Entries(s))
        if (e.opened)
            open.push_back(e.serverHandle);
    s.CloseSession(0);
    auto closes = closeLists();
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(ListHandles(closes[0].tableBlock, 4), open);

    // Every open refused: the list goes out with a count of 0.
    m_rig.ClearRequests();
    // Far more refusals than the 40 standard tables can use up, so no open gets through.
    m_rig.m_gateway.GetFaults().refuseOpens = 1000;
    ASSERT_TRUE(m_rig.OpenReady(0));
    ASSERT_TRUE(m_rig.Settle());
    s.CloseSession(0);
    closes = closeLists();
    ASSERT_EQ(closes.size(), 1u);
    // One zero byte and not an empty block: the count is sent even though no handle follows it.
    EXPECT_EQ(closes[0].tableBlock, QByteArray(1, '\0'));
    m_rig.m_gateway.GetFaults().refuseOpens = 0;
}

TEST_F(TablePolling, NewGatewaySessionInARefreshReplyStartsANewSession)
{
    ASSERT_TRUE(m_rig.OpenReady(0));
    m_rig.m_gateway.ChangeSessionId();
    ASSERT_TRUE(Env().DriveUntil([&] { return Env().m_host.m_sink.Count(WM_SLOT_NEWSESSION) == 1; }));
    EXPECT_EQ(Env().m_host.m_sink.Of(WM_SLOT_NEWSESSION)[0].value, m_rig.m_gateway.SessionId());
    // The slot starts automatically: a fresh login and every table opened anew.
    CRequestSocket& s = Env().Slot(0);
    // The first of the two is the login made by OpenReady, as the requests were not cleared since.
    ASSERT_TRUE(Env().DriveUntil([&] { return m_rig.RequestsOf(Wire::kLogin).size() == 2; }));
    ASSERT_TRUE(m_rig.Ready(s));
    EXPECT_EQ(s.m_nBaseSessionID, m_rig.m_gateway.SessionId());
    // Rows left over from the old session, or added twice by the second open, would appear here as
    // differences.
    const QStringList differences = m_rig.Differences(s, s.m_SECURITIES);
    EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
}

// A table kept in a local cache file: the next session loads the file before
// it opens the table, asks only for the rows after the last cached one and
// appends what comes to what was loaded.
TEST(CachedTables, NextSessionAsksOnlyForTheRowsAfterTheCachedOnes)
{
    gateway::Scenario scenario = CPollingRig::Deterministic();
    // Goes out with the gateway's login reply, so it has to be in the scenario before the slot
    // connects. The slot takes it over as m_bUseLastRowID, which is checked below before the rest
    // relies on it.
    scenario.loginHeaders[QStringLiteral("UseLastRowID")] = QStringLiteral("1");
    CPollingRig rig(scenario);
    CSessionEnvironment& env = rig.m_env;
    CRequestSocket& s = env.Slot(0);
    // Written to the slot's profile section before the start, so the session finds it when it
    // connects.
    AppProfile()->WriteProfileInt(s.SlotSection("Initialization\\"), QStringLiteral("CacheAllTrades"), 1);
    SetMainTrans(1);
    ASSERT_TRUE(rig.OpenReady(0));
    ASSERT_EQ(s.m_bUseLastRowID, 1);
    ASSERT_TRUE(s.ActivateHandle(6, QString(), kNoTableLimit, 1));
    // Several rounds, so that the simulated market has time to trade; without any trades there
    // would be nothing to cache, and the check of `cached` below would stop the test.
    ASSERT_TRUE(rig.Rounds(12));
    // No file yet: the table is loaded whole at its one open, which is no failure.
    EXPECT_TRUE(Logged(QStringLiteral("Table ALL_TRADES has no cached rows")));
    EXPECT_TRUE(Logged(QStringLiteral("Table ALL_TRADES opened")));
    EXPECT_FALSE(Logged(QStringLiteral("Open Table ALL_TRADES failed")));
    SetMainTrans(0);
    // Taken before the close, as the number of rows the second session has to exceed.
    const int cached = int(s.m_ALL_TRADES.GetCount());
    ASSERT_GT(cached, 0) << "the market traded";
    s.CloseSession(0);

    // Moves the market on while the slot is disconnected. These are the rows the cache file cannot
    // hold and the next open has to bring.
    rig.m_gateway.Market().Step(20);
    rig.ClearRequests();
    // The sink keeps the messages of both sessions, so the second one's appends are measured as a
    // difference.
    const int appendsBefore = env.m_host.m_sink.Count(WM_SLOT_TABLEDATA_APPEND);
    ASSERT_EQ(env.m_host.m_sink.Count(WM_SLOT_TABLEPREPARE), 1) << "the first session found no file";
    ASSERT_TRUE(rig.OpenReady(0));
    ASSERT_TRUE(s.ActivateHandle(6, QString(), kNoTableLimit, 1));
    ASSERT_TRUE(rig.Rounds(2));

    // One from each session, since the sink was not cleared: 1 after the first and 2 now.
    ASSERT_EQ(env.m_host.m_sink.Count(WM_SLOT_TABLEPREPARE), 2);
    std::vector<gateway::Request> opens;
    for (const gateway::Request& r : rig.RequestsOf(Wire::kOpenTable3))
        if (r.name == QLatin1String("ALL_TRADES"))
            opens.push_back(r);
    ASSERT_EQ(opens.size(), 1u);
    // Parameters built with 0 are those of an open that skips nothing. The test asks only that the
    // request differs from them; it does not fix the row number it starts after.
    EXPECT_NE(opens[0].params, s.m_brokerIface.BuildTableParams(6, int64_t(0))) << "narrowed to the rows not cached";
    EXPECT_EQ(env.m_host.m_sink.Count(WM_SLOT_TABLEDATA_APPEND), appendsBefore + 1) << "appended to the cached rows";
    // A higher count alone could hide doubled or missing rows, so the replica is also compared
    // with the gateway below.
    EXPECT_GT(int(s.m_ALL_TRADES.GetCount()), cached);
    const QStringList differences = rig.Differences(s, s.m_ALL_TRADES);
    // Prints no more than 40 differences, as this table can grow long.
    EXPECT_TRUE(differences.isEmpty()) << differences.mid(0, 40).join(QLatin1Char('\n')).toStdString();
}

class ChainedPolling : public ::testing::Test {
protected:
    // Static because it supplies the initial value of m_rig while the fixture is still being
    // built. The setting has to be in the scenario from the beginning, as it reaches the slot with
    // the login reply.
    static gateway::Scenario Chained()
    {
        gateway::Scenario scenario = CPollingRig::Deterministic();
        scenario.loginHeaders[QStringLiteral("ChainedUpdates")] = QStringLiteral("1");
        return scenario;
    }
    CPollingRig m_rig{Chained()};
};

TEST_F(ChainedPolling, RefreshIsOneChainedRequestWithoutAList)
{
    ASSERT_TRUE(m_rig.OpenReady(0));
    CRequestSocket& s = m_rig.m_env.Slot(0);
    // Makes sure the slot took the setting over; otherwise the checks below would be testing
    // ordinary refreshes.
    ASSERT_EQ(s.m_bChainedUpdates, 1);
    m_rig.ClearRequests();
    ASSERT_TRUE(m_rig.Rounds(3));
    EXPECT_TRUE(m_rig.RequestsOf(Wire::kRefreshTables3).empty());
    const auto chained = m_rig.RequestsOf(Wire::kChainedRefresh);
    ASSERT_GE(chained.size(), 3u);
    // Starts at 1 because each request is compared with the one before it: references 7, 8, 9
    // pass, while 7, 7 would mean that the reply in between was not taken into account.
    for (size_t i = 1; i < chained.size(); ++i) {
        EXPECT_TRUE(chained[i].tableBlock.isEmpty());
        EXPECT_EQ(chained[i].updateRef, chained[i - 1].updateRef + 1) << "each carries the reference of the reply before it";
    }
    const QStringList differences = m_rig.Differences(s, s.m_SECURITIES);
    EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
}

// Lists longer than 255 tables (many order books) go out in several requests.
TEST(TableLists, MoreThan255TablesAreRefreshedAndClosedInSeveralLists)
{
    CSessionEnvironment env;
    // Declared before the gateway, so both outlive it: its sink refers to them.
    std::mutex lock;
    std::vector<gateway::Request> requests;
    gateway::CLocalGateway gateway;
    gateway.SetRequestSink([&](const gateway::Request& r) {
        std::lock_guard guard(lock);
        requests.push_back(r);
    });
    ASSERT_TRUE(gateway.Start(0));
    CRequestSocket& s = env.Slot(0);
    // The client is driven straight from the test's thread and the slot's worker is never started,
    // so the test decides which requests go out and when.
    CGatewayClient client;
    client.SetSession(&s);
    client.SetFailurePause(0);
    ASSERT_EQ(client.Connect(QStringLiteral("127.0.0.1:%1").arg(gateway.Port()), 7800, QStringLiteral("demo"),
                             QString(), 0, 0, QString()),
              0);
    CRequest login(client);
    login.m_nCode = Wire::kLogin;
    login.m_sLogin = QStringLiteral("demo");
    // The login carries the password as the upper-case hex form of its digest, not as plain text.
    login.m_sPassword = gateway::HexUpper(gateway::PasswordDigest(QStringLiteral("demo")));
    CReply reply;
    ASSERT_EQ(client.Execute(login, reply), 0);
    // Marked as not closed by hand, since this session does not go through its normal start.
    s.m_bClosed = 0;

    // The entries below keep plain pointers to these tables, so this vector has to live as long as
    // they are in the list.
    std::vector<std::unique_ptr<CTableBase>> books;
    // More than the 255 a one-byte count can hold, but less than twice that, so two lists are
    // expected: 255 and 45.
    for (int i = 0; i < 300; ++i) {
        books.push_back(std::make_unique<CTableBase>());
        auto entry = std::make_unique<TABLEHANDLE>(1, books.back().get(), 7, QStringLiteral("ORDERBOOK"),
                                                   QStringLiteral("TQBR%1").arg(i), kNoTableLimit, 1, 0, 1, 1);
        entry->reference = int32_t(books.back()->m_nListId);
        // Marked as open without asking the gateway, with handles from 1000 to 1299, so the
        // content of each list can be checked against known numbers.
        entry->opened = 1;
        entry->serverHandle = 1000 + i;
        s.m_openTables.push_back(std::move(entry));
    }
    EXPECT_EQ(client.RefreshAllTables(0), 0);
    // The replies are applied by events on this thread, and none are processed until PumpUntil
    // runs, so both are still counted here.
    EXPECT_EQ(s.m_nRefreshInFlight.load(), 2) << "two replies handed to the user interface";
    EXPECT_TRUE(PumpUntil([&] { return s.m_nRefreshInFlight.load() == 0; }));
    // Called after the refresh replies are applied, so no reply is still waiting for a table that
    // is being closed.
    EXPECT_EQ(client.CloseAllTables(), 1);

    std::vector<int32_t> refreshed;
    std::vector<int32_t> closed;
    std::vector<int> refreshCounts;
    std::vector<int> closeCounts;
    {
        std::lock_guard guard(lock);
        for (const gateway::Request& r : requests) {
            if (r.code == Wire::kRefreshTables3) {
                // Read as unsigned, since a full list has the count 255.
                refreshCounts.push_back(uint8_t(r.tableBlock[0]));
                for (int32_t h : ListHandles(r.tableBlock, 8))
                    refreshed.push_back(h);
            } else if (r.code == Wire::kCloseTables3) {
                closeCounts.push_back(uint8_t(r.tableBlock[0]));
                for (int32_t h : ListHandles(r.tableBlock, 4))
                    closed.push_back(h);
            }
        }
    }
    std::vector<int32_t> all;
    for (int i = 0; i < 300; ++i)
        all.push_back(1000 + i);
    EXPECT_EQ(refreshCounts, (std::vector<int>{255, 45}));
    EXPECT_EQ(closeCounts, (std::vector<int>{255, 45}));
    // The whole sequence is compared, so a handle lost, repeated or out of order where the lists
    // meet, between 1254 and 1255, would be found.
    EXPECT_EQ(refreshed, all);
    EXPECT_EQ(closed, all);
    for (const auto& e : s.m_openTables)
        EXPECT_EQ(e->opened, 0);
    // `books` was declared after `env` and so is destroyed before it. Emptying the list first
    // keeps the session from being left with entries whose tables are gone.
    s.m_openTables.clear();
    gateway.SetRequestSink(nullptr);
}

} // namespace
