// A client entry object against the local gateway: a client's Connect logs
// the slot in, the client hears the connection and the synchronisation, and
// a table it opens brings the gateway's rows and then their changes.
#include "automation/AutomationNotices.h"
#include "automation/SfeResult.h"
#include "automation/SlotFace.h"
#include "platform/automation/ObjectFactory.h"
#include "session/RequestSocket.h"
#include "support/SessionTerminal.h"
#include "tests/core/support/QStringPrinter.h"
#include "tests/session/support/PollingHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

// Also keeps the values of every row event, by row id.
class RowSink : public fake::FaceSink {
public:
    struct Row {
        QString code;
        double last = 0;
    };
    void AddRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID, const Variant& Fields) override
    {
        Keep(added, RowID, Fields);
        fake::FaceSink::AddRow(OpenID, SlotID, TableID, RowID, Fields);
    }
    void UpdateRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID, const Variant& Fields) override
    {
        Keep(updated, RowID, Fields);
        fake::FaceSink::UpdateRow(OpenID, SlotID, TableID, RowID, Fields);
    }

    // Rows as the client has them: board and code ("TQBR SBER"), and Last.
    std::map<int32_t, Row> added;
    std::map<int32_t, Row> updated;

private:
    static void Keep(std::map<int32_t, Row>& into, int32_t rowId, const Variant& fields)
    {
        const Variant::Array* items = fields.Items();
        if (!items || items->size() != 3)
            return;
        Row row;
        const auto* board = (*items)[0].If<QString>();
        const auto* code = (*items)[1].If<QString>();
        if (board && code)
            row.code = *board + u' ' + *code;
        if (const auto* last = (*items)[2].If<double>())
            row.last = *last;
        into[rowId] = row;
    }
};

class SlotFaceGatewayTest : public testing::Test {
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
        // The session stops before the notices and the host it reports to go.
        rig.m_env.Slot(0).CloseSession(0);
        PumpEvents();
        SetAutomationHost(nullptr);
    }

    // Open and Connect of slot 0 as a client does them, then the session
    // driven to the ready state.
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

    // The gateway's SECURITIES rows by board and code: LAST as a price.
    std::map<QString, double> GatewayLasts()
    {
        std::map<QString, double> out;
        for (const auto& row : rig.m_gateway.Market().Rows(QStringLiteral("SECURITIES"))) {
            const int decimals = row.value(QStringLiteral("DECIMALS")).toInt();
            out[row.value(QStringLiteral("SECBOARD")) + u' ' + row.value(QStringLiteral("SECCODE"))] =
                double(row.value(QStringLiteral("LAST")).toLongLong()) / std::pow(10.0, decimals);
        }
        return out;
    }

    CPollingRig rig;
    fake::SessionHost host{4, rig.m_env.m_slots};
    CAutomationNotices notices;
    ObjectRef<CSlotFace> face;
    std::shared_ptr<RowSink> sink = std::make_shared<RowSink>();
};

TEST_F(SlotFaceGatewayTest, ConnectGivesConnectedWithCodeZeroThenSynchronized)
{
    ConnectSlot();
    const QString id = QString::number(face->OpenID());
    EXPECT_EQ(sink->Only({QStringLiteral("Connected"), QStringLiteral("Synchronized"), QStringLiteral("Disconnected")}),
              (QStringList{QStringLiteral("Connected(%1,0,0,\"%2\")").arg(id, GetSfeMessage(SFE_OK)),
                           QStringLiteral("Synchronized(%1,0)").arg(id)}));
    EXPECT_TRUE(sink->AllOn(QThread::currentThread()));
    EXPECT_FALSE(rig.m_env.m_profile->HasEntry(QStringLiteral("Initialization\\00"), QStringLiteral("Pass")));
}

TEST_F(SlotFaceGatewayTest, AnOpenedTableBringsTheGatewaysRowsAndThenTheirPriceMoves)
{
    ConnectSlot();
    int32_t tableId = 0;
    ASSERT_EQ(face->OpenTable2(0, QStringLiteral("SECURITIES"), QString(), QStringLiteral("SecBoard,SecCode,Last"), 0,
                                 &tableId),
              S_OK);
    ASSERT_GT(tableId, 0);
    ASSERT_TRUE(PumpUntil([&] { return sink->Names().contains(QStringLiteral("ReplEnd")); }));

    // Every security of the gateway, with its price.
    const std::map<QString, double> before = GatewayLasts();
    ASSERT_FALSE(before.empty());
    std::map<QString, double> replicated;
    for (const auto& [rowId, row] : sink->added)
        replicated[row.code] = row.last;
    EXPECT_EQ(replicated, before);
    EXPECT_EQ(sink->added.size(), before.size()) << "one AddRow per row";

    // The market moves with each refresh; a changed price comes as UpdateRow.
    auto moved = [&] {
        for (const auto& [rowId, row] : sink->updated) {
            const auto it = sink->added.find(rowId);
            if (it != sink->added.end() && it->second.code == row.code && it->second.last != row.last)
                return true;
        }
        return false;
    };
    for (int round = 0; round < 10 && !moved(); ++round)
        ASSERT_TRUE(rig.Rounds(1));
    ASSERT_TRUE(moved()) << "no price moved in ten refreshes";
    const std::map<QString, double> now = GatewayLasts();
    for (const auto& [rowId, row] : sink->updated) {
        SCOPED_TRACE(row.code.toStdString());
        EXPECT_EQ(row.last, now.at(row.code));
    }
    EXPECT_FALSE(sink->Only({QStringLiteral("UpdateRow")}).isEmpty());
}

} // namespace
