// Orders of an automation client against the local gateway: the order the
// client entry object sends is in the gateway's journal as the client asked,
// comes back as a row of the client's ORDERS table, and is withdrawn again;
// while the gateway holds a transaction's reply the user-interface thread
// goes on answering the client; and a slot busy with the trader's slow
// transaction answers its clients busy without keeping other slots' waiting.
#include "automation/AutomationNotices.h"
#include "automation/SfeResult.h"
#include "automation/SlotFace.h"
#include "core/iface/MicexCodes.h"
#include "platform/automation/ObjectFactory.h"
#include "session/RequestSocket.h"
#include "support/SessionTerminal.h"
#include "support/TradingTerminal.h"
#include "tables/rows/Order.h"
#include "tables/rows/TransactionParams.h"
#include "tests/core/support/QStringPrinter.h"
#include "tests/session/support/PollingHarness.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>

#include <cmath>
#include <memory>
#include <set>

namespace {

// Keeps the order numbers of the ORDERS rows the client received.
class OrderSink : public fake::FaceSink {
public:
    void AddRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID, const Variant& Fields) override
    {
        Keep(Fields);
        fake::FaceSink::AddRow(OpenID, SlotID, TableID, RowID, Fields);
    }
    void UpdateRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID, const Variant& Fields) override
    {
        Keep(Fields);
        fake::FaceSink::UpdateRow(OpenID, SlotID, TableID, RowID, Fields);
    }

    // Order number and status of each row event, in order.
    std::vector<std::pair<int64_t, QString>> rows;

private:
    void Keep(const Variant& fields)
    {
        const Variant::Array* items = fields.Items();
        if (!items || items->size() != 2)
            return;
        int64_t number = 0;
        if (const auto* n = (*items)[0].If<int64_t>())
            number = *n;
        else if (const auto* n = (*items)[0].If<int32_t>())
            number = *n;
        const auto* status = (*items)[1].If<QString>();
        rows.emplace_back(number, status ? *status : QString());
    }
};

// The demo market with order numbers shown a million above the exchange's.
gateway::Scenario OffsetScenario()
{
    gateway::Scenario scenario = CPollingRig::Deterministic();
    scenario.loginHeaders[QStringLiteral("OrdersOffset")] = QStringLiteral("1000000");
    return scenario;
}

class OrderGatewayTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.m_gateway.IsRunning());
        rig.m_env.Slot(0);
        SetAutomationHost(&host);
        notices.Install();
        ASSERT_EQ(CreateObject(face), S_OK);
        uint32_t cookie = 0;
        ASSERT_EQ(face->Advise(sink, &cookie), S_OK);
    }
    void TearDown() override
    {
        rig.m_gateway.GetFaults().ClearHolds();
        rig.m_gateway.ReleaseTransactions();
        EXPECT_TRUE(WaitForAutomationTransactions(testwait::kHangMs));
        for (const auto& session : rig.m_env.m_sessions)
            if (session)
                session->CloseSession(0);
        PumpEvents();
        SetAutomationHost(nullptr);
    }

    void ConnectSlot()
    {
        int32_t code = -1;
        ASSERT_EQ(face->Open(0, &code), S_OK);
        QString text;
        ASSERT_EQ(face->Connect(0, QStringLiteral("127.0.0.1:%1").arg(rig.m_gateway.Port()), QStringLiteral("demo"),
                                QStringLiteral("demo"), &text, &code),
                  S_OK);
        ASSERT_EQ(code, SFE_OK);
        ASSERT_TRUE(rig.Ready(rig.m_env.Slot(0)));
        ASSERT_TRUE(PumpUntil([&] { return sink->Names().contains(QStringLiteral("Synchronized")); }));
    }

    // A security of the gateway with a price: board, code, price, decimals.
    struct Quote {
        QString board;
        QString code;
        double price = 0;
        int decimals = 0;
    };
    Quote AnyQuote()
    {
        for (const auto& row : rig.m_gateway.Market().Rows(QStringLiteral("SECURITIES"))) {
            const int64_t last = row.value(QStringLiteral("LAST")).toLongLong();
            if (last <= 0)
                continue;
            // A buy well below the market, on the price step, so that it
            // stays in the book.
            const int64_t step = qMax<int64_t>(1, row.value(QStringLiteral("MINSTEP")).toLongLong());
            const int64_t bid = last / 2 / step * step;
            if (bid <= 0)
                continue;
            Quote q;
            q.board = row.value(QStringLiteral("SECBOARD"));
            q.code = row.value(QStringLiteral("SECCODE"));
            q.decimals = row.value(QStringLiteral("DECIMALS")).toInt();
            q.price = double(bid) / std::pow(10.0, q.decimals);
            return q;
        }
        ADD_FAILURE() << "the gateway quotes nothing";
        return {};
    }

    SfeFuture Buy(const Quote& q, int32_t amount, int32_t slot = 0)
    {
        return face->AddOrder(slot, rig.m_gateway.GetScenario().users.front().account, QStringLiteral("B"),
                              QStringLiteral("L"), QStringLiteral("S"), QStringLiteral(" "), QStringLiteral("P"), q.board,
                              q.code, QString(), q.price, amount, QString(), QStringLiteral("AUTO1"));
    }

    CPollingRig rig{OffsetScenario()};
    fake::SessionHost host{4, rig.m_env.m_slots};
    CAutomationNotices notices;
    ObjectRef<CSlotFace> face;
    std::shared_ptr<OrderSink> sink = std::make_shared<OrderSink>();
};

TEST_F(OrderGatewayTest, AnOrderIsJournalledComesBackAsAnOrdersRowAndIsWithdrawn)
{
    ConnectSlot();
    int32_t tableId = 0;
    ASSERT_EQ(face->OpenTable2(0, QStringLiteral("ORDERS"), QString(), QStringLiteral("OrderNo,Status"), 0, &tableId),
              S_OK);
    ASSERT_GT(tableId, 0);
    ASSERT_TRUE(PumpUntil([&] { return sink->Names().contains(QStringLiteral("ReplEnd")); }));

    const Quote q = AnyQuote();
    const SfeReply reply = fake::Await(Buy(q, 3));
    ASSERT_EQ(reply.retCode, 0) << reply.resultMsg.toStdString();
    // The client entry object hands no number back; the client knows its
    // order by its row, numbered as clients see numbers.
    ASSERT_TRUE(reply.sent);
    ASSERT_GT(reply.result, 0);
    ASSERT_EQ(rig.m_env.Slot(0).m_nOrdersOffset, 1000000);
    const int64_t exchangeNo = reply.result;
    const int64_t clientNo = exchangeNo + 1000000;

    ASSERT_EQ(rig.m_gateway.Journal().size(), 1);
    const gateway::JournalEntry order = rig.m_gateway.Journal().front();
    EXPECT_EQ(order.name, QStringLiteral("ORDER"));
    EXPECT_EQ(order.Field(QStringLiteral("ACCOUNT")), rig.m_gateway.GetScenario().users.front().account);
    EXPECT_EQ(order.Field(QStringLiteral("BUYSELL")), QStringLiteral("B"));
    EXPECT_EQ(order.Field(QStringLiteral("SECBOARD")), q.board);
    EXPECT_EQ(order.Field(QStringLiteral("SECCODE")), q.code);
    EXPECT_EQ(order.Field(QStringLiteral("PRICE")).toLongLong(), std::llround(q.price * std::pow(10.0, q.decimals)));
    EXPECT_EQ(order.Field(QStringLiteral("QUANTITY")).toLongLong(), 3);
    EXPECT_EQ(order.Field(QStringLiteral("EXTREF")), QStringLiteral("AUTO1"));
    EXPECT_EQ(order.result, exchangeNo);

    // The new order reaches the client as a row of its table.
    auto seen = [&](const char* status) {
        for (const auto& [number, s] : sink->rows)
            if (number == clientNo && (!status || s == QLatin1String(status)))
                return true;
        return false;
    };
    for (int round = 0; round < 10 && !seen(nullptr); ++round)
        ASSERT_TRUE(rig.Rounds(1));
    EXPECT_TRUE(seen(nullptr));

    const SfeReply withdrawn = fake::Await(face->DeleteOrder(0, clientNo));
    EXPECT_GE(withdrawn.retCode, 0) << withdrawn.resultMsg.toStdString();
    ASSERT_EQ(rig.m_gateway.Journal().size(), 2);
    const gateway::JournalEntry withdrawal = rig.m_gateway.Journal().at(1);
    EXPECT_EQ(withdrawal.name, QStringLiteral("WD_ORDER_BY_NUMBER"));
    EXPECT_EQ(withdrawal.Field(QStringLiteral("ORDERNO")).toLongLong(), exchangeNo);
    for (int round = 0; round < 10 && !seen("W"); ++round)
        ASSERT_TRUE(rig.Rounds(1));
    EXPECT_TRUE(seen("W"));
}

TEST_F(OrderGatewayTest, WhileTheGatewayHoldsTheReplyTheClientIsStillAnswered)
{
    ConnectSlot();
    rig.m_gateway.GetFaults().holdTransactions = true;
    const SfeFuture future = Buy(AnyQuote(), 1);
    // The gateway has the order and keeps its answer back.
    ASSERT_TRUE(PumpUntil([&] { return rig.m_gateway.Journal().size() == 1; }));
    for (int i = 0; i < 20; ++i) {
        PumpEvents();
        QString caption;
        ASSERT_EQ(face->get_Caption(0, &caption), S_OK);
        int32_t openId = 0;
        ASSERT_EQ(face->get_OpenID(&openId), S_OK);
        EXPECT_EQ(openId, face->OpenID());
    }
    EXPECT_FALSE(future.isFinished());
    rig.m_gateway.ReleaseTransactions();
    const SfeReply reply = fake::Await(future);
    EXPECT_EQ(reply.retCode, 0) << reply.resultMsg.toStdString();
    EXPECT_GT(reply.result, 0);
}

// The trader's withdrawal on slot 0 waits on a slow exchange, holding the
// slot's transaction lock: a client's orders on slot 0 are answered busy
// once their short wait is over, unsent, long before the exchange answers;
// a client's order on slot 1 meanwhile goes out and is answered at once;
// and the trader's withdrawal completes as the exchange answers.
TEST_F(OrderGatewayTest, ASlotBusyWithTheTradersSlowTransactionAnswersItsClientsBusyAndHoldsNoOtherSlot)
{
    constexpr int kHoldMs = 3000;
    constexpr int kBusyWaitMs = 300;
    // Well past the busy wait, well before the hold ends.
    constexpr int kPromptMs = kHoldMs / 2;
    ASSERT_TRUE(rig.OpenReady(0));
    ASSERT_TRUE(rig.OpenReady(1));
    CRequestSocket& trader = rig.m_env.Slot(0);
    trader.SetTransactionBusyWait(kBusyWaitMs);
    const Quote q = AnyQuote();

    // The order the trader withdraws.
    const SfeReply placed = fake::Await(Buy(q, 1));
    ASSERT_EQ(placed.retCode, 0) << placed.resultMsg.toStdString();
    ASSERT_GT(placed.result, 0);
    CLOrder withdrawn;
    withdrawn.ORDERNO = placed.result;
    const QString params = BuildTransactionParams(trader.m_exchangeIface, TableCode::WD_ORDER_BY_NUMBER, withdrawn, 0);
    ASSERT_FALSE(params.isEmpty());
    rig.m_gateway.GetFaults().HoldTransaction(QStringLiteral("WD_ORDER_BY_NUMBER"), kHoldMs);
    const qsizetype journalled = rig.m_gateway.Journal().size();

    // The clients' calls go out from the trader's wait, which keeps the
    // user-interface thread's events turning; each answer notes when it came.
    struct Answer {
        qint64 atMs = -1;
        SfeReply reply;
    };
    auto answers = std::make_shared<std::vector<Answer>>(6);
    // Shared with the continuations, which may outlive a failed test.
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject context;
    QMetaObject::invokeMethod(
        &context,
        [&, answers] {
            for (size_t i = 0; i < answers->size(); ++i) {
                const int32_t slot = i < 5 ? 0 : 1;
                (void)Buy(q, 1, slot).then([answers, i, since](const SfeReply& reply) {
                    (*answers)[i].atMs = since->elapsed();
                    (*answers)[i].reply = reply;
                });
            }
        },
        Qt::QueuedConnection);
    QString text;
    QString numbers;
    const int64_t result = trader.ExecuteTransaction(QStringLiteral("WD_ORDER_BY_NUMBER"), params, text, numbers);
    const qint64 tradersMs = since->elapsed();
    ASSERT_TRUE(PumpUntil([&] {
        for (const Answer& a : *answers)
            if (a.atMs < 0)
                return false;
        return true;
    }));

    EXPECT_GE(result, 0) << text.toStdString();
    EXPECT_GE(tradersMs, kHoldMs - 100) << "the withdrawal's answer was not held";
    const Answer& other = answers->back();
    EXPECT_EQ(other.reply.retCode, 0) << other.reply.resultMsg.toStdString();
    EXPECT_GT(other.reply.result, 0);
    EXPECT_LT(other.atMs, kPromptMs) << "slot 1's client waited behind slot 0's trader";
    for (size_t i = 0; i + 1 < answers->size(); ++i) {
        SCOPED_TRACE(i);
        const Answer& busy = (*answers)[i];
        EXPECT_EQ(busy.reply.retCode, -100) << busy.reply.resultMsg.toStdString();
        EXPECT_EQ(busy.reply.resultMsg, CRequestSocket::TransactionBusyText());
        EXPECT_LT(busy.atMs, kPromptMs) << "answered only as the trader's transaction ended";
    }
    // Slot 1's order went out; none of slot 0's clients' did.
    const QList<gateway::JournalEntry> journal = rig.m_gateway.Journal();
    ASSERT_EQ(journal.size(), journalled + 2);
    int orders = 0;
    for (qsizetype i = journalled; i < journal.size(); ++i)
        orders += journal[i].name == QLatin1String("ORDER") ? 1 : 0;
    EXPECT_EQ(orders, 1);
}

} // namespace
