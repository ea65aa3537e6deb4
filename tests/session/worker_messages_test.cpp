// The user interface side of the worker's messages, on a slot whose replicas
// are bound to the demo gateway's description with no worker running: blocks
// of a refresh reply matched by reference, big updates, first blocks of the
// current and of an earlier worker run, replies after the slot began closing,
// the progress and the restoring of a ready slot; and the automation notices
// a session gives.
#include "support/PollingHarness.h"

#include "core/iface/MicexIface.h"
#include "session/SessionAutomation.h"
#include "session/SlotMessageHandler.h"
#include "session/WireFormat.h"
#include "tables/Item.h"
#include "tools/gateway/Market.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QVariantList>

namespace {

class WorkerMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_s = &m_env.Slot(0);
        const QByteArray description = m_market.CliDescription();
        m_s->m_brokerIface.Load(description.constData(), description.constData() + description.size());
        m_s->m_nClientID = 1;
        m_s->m_bClosed = 0;
        std::vector<CRequestSocket::ReplicaBinding> bindings;
        for (const auto& [replica, code] : m_s->StandardReplicas()) {
            (void)replica;
            CRequestSocket::ReplicaBinding binding;
            binding.tableId = code;
            binding.listed = m_s->m_brokerIface.FindTableById(code) != nullptr;
            binding.name = GetTableNameById(code);
            bindings.push_back(binding);
        }
        m_s->BindStandardReplicas(bindings);
        for (CTableBase* replica : {&m_s->m_BOARDS, &m_s->m_MARKETS, &m_s->m_ORDERS, &m_s->m_TRADES,
                                    static_cast<CTableBase*>(&m_s->m_SECURITIES), &m_s->m_UPDATE_DATA,
                                    static_cast<CTableBase*>(&m_s->m_TESYSTIME)}) {
            auto entry = std::make_unique<TABLEHANDLE>(1, replica, replica->m_nTableCode, replica->m_strTableName,
                                                       QString(), kNoTableLimit, 1, 1, 0, 1);
            entry->reference = int32_t(replica->m_nListId);
            entry->opened = 1;
            m_s->m_openTables.push_back(std::move(entry));
            // Bound as a first block would bind it.
            replica->m_pIface = &m_s->m_brokerIface;
            replica->m_pTable = m_s->m_brokerIface.FindTable(replica->m_strTableName);
            replica->m_bPositional = replica->m_pTable ? replica->m_pTable->m_bAttribute1 : 0;
        }
    }
    void TearDown() override
    {
        m_s->m_openTables.clear();
        m_s->ClearAllReplicas();
    }

    // The gateway's first block of a table, under the replica's reference.
    QByteArray Block(CTableBase& replica, const QString& params = QString())
    {
        QByteArray block;
        uint64_t version = 0;
        QString error;
        EXPECT_TRUE(m_market.OpenTable(replica.m_strTableName, params, 1, int32_t(replica.m_nListId), 0, block,
                                       version, error))
            << error.toStdString();
        return block;
    }
    static CDataArray Reply(const QList<QByteArray>& blocks)
    {
        QByteArray data;
        Wire::AppendInt32(data, int32_t(blocks.size()));
        for (const QByteArray& b : blocks)
            data += b;
        CDataArray array;
        array.Append(data);
        return array;
    }
    int32_t LastOpenOk(const CTableBase& replica)
    {
        for (const auto& e : m_s->m_openTables)
            if (e->reference == int32_t(replica.m_nListId))
                return e->lastOpenOk.load();
        return -1;
    }
    // Posts the message as the worker would and lets the session handle it.
    void Deliver(int message, int64_t value, std::unique_ptr<CSlotPayload> payload)
    {
        SlotMessageEvent event(message, 0, value, std::move(payload));
        EXPECT_TRUE(HandleSessionMessage(event));
    }

    CSessionEnvironment m_env;
    gateway::CMarket m_market{1u};
    CRequestSocket* m_s = nullptr;
};

TEST_F(WorkerMessages, RefreshBlocksAreMatchedByReferenceAndAnUnknownOneStopsTheRest)
{
    QByteArray unknown;
    Wire::AppendInt32(unknown, 0x7FFF0000);
    Wire::AppendInt32(unknown, 0);
    const CDataArray data = Reply({Block(m_s->m_BOARDS), unknown, Block(m_s->m_MARKETS)});
    EXPECT_EQ(m_s->ParseGroupTables_(&data), 0) << "what could not be reached is no failure";
    EXPECT_EQ(m_s->m_BOARDS.GetCount(), m_market.Rows(QStringLiteral("BOARDS")).size());
    EXPECT_GT(m_s->m_BOARDS.GetCount(), 0);
    EXPECT_EQ(m_s->m_MARKETS.GetCount(), 0);
    EXPECT_EQ(LastOpenOk(m_s->m_BOARDS), 1);

    // A damaged block fails the reply; the block after it stays unapplied.
    QByteArray damaged = Block(m_s->m_SECURITIES, QStringLiteral("MICEX           "));
    damaged.chop(damaged.size() / 2);
    QByteArray rest = damaged;   // the reply ends inside the damaged block
    const CDataArray bad = Reply({Block(m_s->m_MARKETS), rest});
    EXPECT_EQ(m_s->ParseGroupTables_(&bad), 1);
    EXPECT_GT(m_s->m_MARKETS.GetCount(), 0);
    EXPECT_EQ(LastOpenOk(m_s->m_SECURITIES), 0);
}

TEST_F(WorkerMessages, LargeBlocksOfTheTradingTablesCountAsABigUpdate)
{
    struct Case {
        CTableBase* replica;
        uint32_t rows;
        int big;
    };
    const Case cases[] = {
        {&m_s->m_ORDERS, 199, 0},  {&m_s->m_ORDERS, 200, 1},     {&m_s->m_TRADES, 200, 1},
        {&m_s->m_SECURITIES, 500, 0}, {&m_s->m_UPDATE_DATA, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replica->m_strTableName.toStdString() + " " + std::to_string(c.rows));
        m_s->m_nBigUpdate = 0;
        // Only the head: the rows it announces are not there.
        QByteArray head;
        Wire::AppendInt32(head, int32_t(c.replica->m_nListId));
        Wire::AppendInt32(head, int32_t(c.rows));
        const CDataArray data = Reply({head});
        m_s->ParseGroupTables_(&data);
        EXPECT_EQ(m_s->m_nBigUpdate.load(), c.big);
    }
}

// The system time table sets the slot's clock: the gateway's time plus the
// time its pass has taken, kept as an offset to the local clock. The pass is
// the one that fetched the reply, though the worker may have begun its next
// pass before the main thread applies the reply, as it does on a busy machine.
TEST_F(WorkerMessages, SystemTimeBlocksSetTheSlotsClock)
{
    const int run = m_s->m_nRun.load();
    const uint32_t now = uint32_t(m_env.m_clock.NowMs());
    // The pass that fetched the block began three seconds ago; the worker's
    // next pass began just now.
    m_s->m_nLastPassTick = now;
    auto first = std::make_unique<CTableDataPayload>(run);
    first->m_passTick = now - 3000u;
    const QByteArray block = Block(m_s->m_TESYSTIME);
    first->m_nReference = int32_t(m_s->m_TESYSTIME.m_nListId);
    first->m_nTableId = 18;
    first->m_strTableName = QStringLiteral("TESYSTIME");
    first->m_block.AddInt(int32_t(block.size()));
    first->m_block.Append(block);
    m_s->m_nOpenBlocksInFlight = 1;
    Deliver(WM_SLOT_TABLEDATA, 0, std::move(first));
    int64_t server = 0;
    ASSERT_TRUE(m_s->GetServerTimeValue(server));
    EXPECT_NEAR(double(m_s->m_nServerTimeValue), double(server + 3), 1.0) << "the clock runs from the server's time";

    // A refresh of the table later in the day moves the offset with it. Its
    // pass began just now, and the worker's next pass is stamped later still.
    m_market.Step(1);
    m_s->m_nLastPassTick = now + 5000u;
    auto refresh = std::make_unique<CRefreshPayload>(run);
    refresh->m_passTick = now;
    refresh->m_reply = std::make_unique<CReply>();
    refresh->m_reply->m_data = Reply({Block(m_s->m_TESYSTIME)});
    m_s->m_nRefreshInFlight = 1;
    Deliver(WM_SLOT_REFRESHDATA, 0, std::move(refresh));
    ASSERT_TRUE(m_s->GetServerTimeValue(server));
    EXPECT_NEAR(double(m_s->m_nServerTimeOffset), double(server - QDateTime::currentSecsSinceEpoch()), 1.0);

    // A reply handed over without its pass (a relayed one) measures from the
    // worker's latest pass.
    m_market.Step(1);
    m_s->m_nLastPassTick = now - 4000u;
    const CDataArray data = Reply({Block(m_s->m_TESYSTIME)});
    EXPECT_EQ(m_s->ParseGroupTables_(&data), 0);
    ASSERT_TRUE(m_s->GetServerTimeValue(server));
    EXPECT_NEAR(double(m_s->m_nServerTimeOffset), double(server + 4 - QDateTime::currentSecsSinceEpoch()), 1.0);
}

TEST_F(WorkerMessages, FirstBlockOfTheCurrentRunIsAppliedAndReleasedAndAnEarlierRunsIsDropped)
{
    auto payload = [&](int run, CTableBase& replica, const QByteArray& block) {
        auto p = std::make_unique<CTableDataPayload>(run);
        p->m_nReference = int32_t(replica.m_nListId);
        p->m_nTableId = replica.m_nTableCode;
        p->m_strTableName = replica.m_strTableName;
        p->m_block.AddInt(int32_t(block.size()));
        p->m_block.Append(block);
        return p;
    };
    const int run = m_s->m_nRun.load();

    m_s->m_nOpenBlocksInFlight = 1;
    Deliver(WM_SLOT_TABLEDATA, 0, payload(run, m_s->m_BOARDS, Block(m_s->m_BOARDS)));
    EXPECT_GT(m_s->m_BOARDS.GetCount(), 0);
    EXPECT_EQ(m_s->m_nOpenBlocksInFlight.load(), 0);
    EXPECT_TRUE(m_s->m_blockApplied.TryConsume()) << "the waiting worker is told";
    EXPECT_EQ(m_env.m_automation.Notices(), QStringList{QStringLiteral("TableOpened 0:14")});
    EXPECT_EQ(m_env.m_automation.Parsed(), 1);

    // An empty block leaves the rows but still announces the table.
    const qsizetype boards = m_s->m_BOARDS.GetCount();
    m_s->m_nOpenBlocksInFlight = 1;
    Deliver(WM_SLOT_TABLEDATA, 0, payload(run, m_s->m_BOARDS, QByteArray()));
    EXPECT_EQ(m_s->m_BOARDS.GetCount(), boards);
    EXPECT_EQ(m_s->m_nOpenBlocksInFlight.load(), 0);
    EXPECT_EQ(m_env.m_automation.Notices().size(), 2);

    // A replica that is gone: the count is still released.
    auto orphan = std::make_unique<CTableDataPayload>(run);
    orphan->m_nReference = 0x7FFF0001;
    orphan->m_block.AddInt(0);
    m_s->m_nOpenBlocksInFlight = 1;
    Deliver(WM_SLOT_TABLEDATA_APPEND, 0, std::move(orphan));
    EXPECT_EQ(m_s->m_nOpenBlocksInFlight.load(), 0);

    // A block of a worker that was stopped since: nothing changes.
    m_s->m_nOpenBlocksInFlight = 1;
    Deliver(WM_SLOT_TABLEDATA, 0, payload(run - 1, m_s->m_MARKETS, Block(m_s->m_MARKETS)));
    EXPECT_EQ(m_s->m_MARKETS.GetCount(), 0);
    EXPECT_EQ(m_s->m_nOpenBlocksInFlight.load(), 1) << "its run's counters are not this run's";
    EXPECT_EQ(m_env.m_automation.Notices().size(), 2);
    m_s->m_nOpenBlocksInFlight = 0;
}

TEST_F(WorkerMessages, BlocksInKeptBuffersAreAppliedAndTheBuffersEmptiedForTheirSenders)
{
    const int run = m_s->m_nRun.load();
    // A first block in a buffer the sender keeps: the replica waiting for
    // its first block takes it, the buffer comes back empty, no count moves.
    auto table = std::make_shared<CDataArray>();
    const QByteArray boards = Block(m_s->m_BOARDS);
    table->AddInt(int32_t(boards.size()));
    table->Append(boards);
    auto first = std::make_unique<CBlockPayload>(run, table);
    first->m_nReference = int32_t(m_s->m_BOARDS.m_nListId);
    m_s->m_BOARDS.m_bFirstBlock = 1;
    m_s->m_nOpenBlocksInFlight = 1;
    Deliver(WM_SLOT_TABLEDATA_REUSE, 0, std::move(first));
    EXPECT_EQ(m_s->m_BOARDS.GetCount(), m_market.Rows(QStringLiteral("BOARDS")).size());
    EXPECT_EQ(m_s->m_BOARDS.m_bFirstBlock, 0);
    EXPECT_EQ(table->GetSize(), 0) << "the sender may fill it again";
    EXPECT_EQ(m_s->m_nOpenBlocksInFlight.load(), 1) << "no count belongs to it";
    EXPECT_EQ(m_env.m_automation.Notices(), QStringList{QStringLiteral("TableOpened 0:14")});
    EXPECT_EQ(m_env.m_automation.Parsed(), 1);
    m_s->m_nOpenBlocksInFlight = 0;

    // Grouped blocks apply as a refresh reply does and release its count;
    // the kept buffer is emptied, the message's own one goes with it.
    const struct {
        int message;
        bool kept;
    } cases[] = {{WM_SLOT_GROUPDATA, false}, {WM_SLOT_GROUPDATA_REUSE, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        m_s->m_MARKETS.RemoveAllRows();
        auto group = std::make_shared<CDataArray>(Reply({Block(m_s->m_MARKETS)}));
        m_s->m_nRefreshInFlight = 1;
        Deliver(c.message, 0, std::make_unique<CBlockPayload>(run, group));
        EXPECT_GT(m_s->m_MARKETS.GetCount(), 0);
        EXPECT_EQ(m_s->m_nRefreshInFlight.load(), 0);
        EXPECT_EQ(group->GetSize() == 0, c.kept);
    }

    // A kept buffer of a worker stopped since changes nothing but is emptied.
    auto stale = std::make_shared<CDataArray>(Reply({Block(m_s->m_MARKETS)}));
    m_s->m_nRefreshInFlight = 1;
    Deliver(WM_SLOT_GROUPDATA_REUSE, 0, std::make_unique<CBlockPayload>(run - 1, stale));
    EXPECT_EQ(stale->GetSize(), 0);
    EXPECT_EQ(m_s->m_nRefreshInFlight.load(), 1);
    m_s->m_nRefreshInFlight = 0;
}

TEST_F(WorkerMessages, TheStatusLineNamesTheTableBeingOpened)
{
    const int32_t uid = m_s->m_openTables.front()->uid;
    const QString name = m_s->m_openTables.front()->tableName;
    Deliver(WM_SLOT_TABLEOPENING, uid, nullptr);
    EXPECT_EQ(m_s->StatusText(), QStringLiteral("Opening %1...").arg(name));
    const QString before = m_s->StatusText();
    Deliver(WM_SLOT_TABLEOPENING, 0x7FFF0002, nullptr);
    EXPECT_EQ(m_s->StatusText(), before) << "an entry that is gone names nothing";
}

TEST_F(WorkerMessages, RefreshAfterTheSlotBeganClosingIsNotAppliedButReleased)
{
    auto reply = [&] {
        auto p = std::make_unique<CRefreshPayload>(m_s->m_nRun.load());
        p->m_reply = std::make_unique<CReply>();
        p->m_reply->m_data = Reply({Block(m_s->m_BOARDS)});
        return p;
    };
    m_s->m_bClosed = 1;
    m_s->m_nRefreshInFlight = 1;
    Deliver(WM_SLOT_REFRESHDATA, 0, reply());
    EXPECT_EQ(m_s->m_BOARDS.GetCount(), 0);
    EXPECT_EQ(m_s->m_nRefreshInFlight.load(), 0);

    m_s->m_bClosed = 0;
    m_s->m_nRefreshInFlight = 1;
    Deliver(WM_SLOT_REFRESHDATA, 0, reply());
    EXPECT_GT(m_s->m_BOARDS.GetCount(), 0);
    EXPECT_EQ(m_s->m_nRefreshInFlight.load(), 0);
}

TEST_F(WorkerMessages, RefreshProgressOnlyInTheReadyState)
{
    m_env.m_host.m_nCurrentSlot = 0;
    m_s->SetState(SS_LOADING_CLIENT);
    m_s->UpdateProgress(8, 2);
    EXPECT_TRUE(m_env.m_host.m_statusPane.empty());
    EXPECT_TRUE(m_env.m_host.m_requestIcons.empty());

    m_s->SetState(SS_READY);
    m_s->UpdateProgress(8, 0);
    m_s->UpdateProgress(8, 3);
    EXPECT_EQ(m_env.m_host.m_requestIcons, (std::vector<int>{5, 3}));
    ASSERT_FALSE(m_env.m_host.m_statusPane.empty());
    EXPECT_EQ(m_env.m_host.m_statusPane.back(), QStringLiteral("Ready"));
}

TEST_F(WorkerMessages, ReadySlotRestoresItsWindowsAndWarnsOfThePasswordInTime)
{
    struct Case {
        int64_t changedDaysAgo;
        int mode;
        int64_t posted;   // -2: nothing
    };
    const Case cases[] = {{340, 1, 25}, {340, 0, -1}, {334, 1, -2}, {400, 1, -35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changedDaysAgo);
        m_env.m_host.m_sink.Clear();
        m_env.m_host.m_tableWindows.clear();
        m_s->m_nServerTime = 1700000000;
        m_s->m_nLastPasswordChange = m_s->m_nServerTime - c.changedDaysAgo * 86400 - 100;
        m_s->m_nPasswordValidityPeriod = 365;
        m_s->m_nPasswordExpirationMark = 30;
        m_s->m_nPasswordExpirationMode = c.mode;
        m_s->OnAllTablesOpened();
        PumpEvents();
        const auto expiry = m_env.m_host.m_sink.Of(WM_SLOT_PASSWORDEXPIRY);
        if (c.posted == -2) {
            EXPECT_TRUE(expiry.empty());
        } else {
            ASSERT_EQ(expiry.size(), 1u);
            EXPECT_EQ(expiry[0].value, c.posted);
        }
        // With no saved window state only the securities come back.
        EXPECT_EQ(m_env.m_host.m_tableWindows, QStringList{QStringLiteral("SECURITIES")});
        const auto progress = m_env.m_host.m_sink.Of(WM_SLOT_PROGRESS);
        ASSERT_EQ(progress.size(), 2u);
        EXPECT_EQ(progress[0].value, 1);
        EXPECT_EQ(progress[1].value, 5);
    }
    std::lock_guard guard(m_s->m_tableChangesLock);
    ASSERT_FALSE(m_s->m_tableChanges.empty());
    EXPECT_EQ(m_s->m_tableChanges.front().tableId, 3);
    EXPECT_EQ(m_s->m_tableChanges.front().active, 1);
}

TEST_F(WorkerMessages, RowNoticesLeaveOutRemovedAndHiddenRowsButNotTheirDeletion)
{
    CItem row;
    const std::pair<uint8_t, int> states[] = {{0, 1}, {kStateDeleted, 0}, {kStateHidden, 0}, {kStateTransient, 1}};
    int adds = 0;
    int deletes = 0;
    for (const auto& [state, announced] : states) {
        row.m_nState = state;
        m_s->RowNotices()->FireAddRow(3, QString(), &row);
        m_s->RowNotices()->FireUpdateRow(3, QString(), &row);
        m_s->RowNotices()->FireDeleteRow(3, QString(), &row);
        adds += announced;
        ++deletes;
        EXPECT_EQ(m_env.m_automation.AddRows(), adds) << int(state);
        EXPECT_EQ(m_env.m_automation.UpdateRows(), adds) << int(state);
        EXPECT_EQ(m_env.m_automation.DeleteRows(), deletes) << int(state);
    }
}

TEST_F(WorkerMessages, SlotInformationFieldsInTheOrderAsked)
{
    m_s->m_strCaption = QStringLiteral("Main");
    m_s->m_strServer = QStringLiteral("127.0.0.1:7800");
    m_s->m_strLogin = QStringLiteral("demo");
    m_s->m_nRecvBytes = 5000000000LL;
    m_s->m_nConnections = 3;
    struct Case {
        QList<int> codes;
        QVariantList values;
    };
    const Case cases[] = {
        {{kSlotInfoId, kSlotInfoCaption}, {QVariant(int32_t(0)), QVariant(QStringLiteral("Main"))}},
        {{kSlotInfoTotalIn, 4711, kSlotInfoConnects}, {QVariant(qint64(5000000000LL)), QVariant(int32_t(3))}},
        {{kSlotInfoServer, kSlotInfoLogin}, {QVariant(QStringLiteral("127.0.0.1:7800")), QVariant(QStringLiteral("demo"))}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        QVariantList array;
        EXPECT_EQ(m_s->BuildSlotInfoArray(c.codes, array), c.codes.size()) << "every code counts, known or not";
        EXPECT_EQ(array, c.values);
    }
    QVariantList array{QVariant(7)};
    m_s->BuildSlotInfoArray({kSlotInfoId}, array);
    EXPECT_EQ(array.size(), 2) << "appended to what the array holds";
}

TEST(TableBindings, MatchBySlotCodeAndParametersWhereGiven)
{
    struct Case {
        int slot;
        int code;
        const char* params;
        bool matches;
    };
    // Against the table slot 2, ORDERBOOK, "TQBRBRVK".
    const Case cases[] = {
        {2, 7, "", true}, {2, 7, "TQBRBRVK", true}, {2, 7, "TQBRVLTR", false},
        {2, 7, "TQBRBRVK  ", false}, {1, 7, "", false}, {2, 3, "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableBindingMatches(c.slot, c.code, QLatin1String(c.params), 2, 7, QStringLiteral("TQBRBRVK")),
                  c.matches)
            << c.slot << " " << c.code << " '" << c.params << "'";
}

// A slot against the gateway: connection notices from the worker, and one
// table-opened notice per table it opened.
TEST(SessionNotices, ConnectedOnceAndEveryOpenedTableAnnounced)
{
    CPollingRig rig;
    ASSERT_TRUE(rig.OpenReady(0));
    CRequestSocket& s = rig.m_env.Slot(0);
    const QStringList notices = rig.m_env.m_automation.Notices();
    EXPECT_EQ(notices.count(QStringLiteral("Connected 0:1")), 1);
    QStringList expected;
    for (const auto& e : rig.Entries(s))
        if (e.opened)
            expected << QStringLiteral("TableOpened 0:%1").arg(e.tableId);
    QStringList opened = notices.filter(QStringLiteral("TableOpened"));
    EXPECT_EQ(opened, expected);
    EXPECT_GT(rig.m_env.m_automation.AddRows(), 0);
    EXPECT_GE(rig.m_env.m_automation.Parsed(), expected.size());
}

} // namespace
