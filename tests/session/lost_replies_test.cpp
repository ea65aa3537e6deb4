// Refresh replies lost in transit, after the gateway sent them: the slot
// reconnects into the same gateway session, and the gateway sends what the
// lost replies carried again, with plain and with chained refreshes, so that
// no trade is missing and none is there twice.
#include "support/PollingHarness.h"

#include "session/WireFormat.h"
#include "tables/rows/Trade.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

class LostReplies : public ::testing::TestWithParam<bool> {
protected:
    static gateway::Scenario Market(bool chained)
    {
        gateway::Scenario scenario = CPollingRig::Deterministic();
        if (chained)
            scenario.loginHeaders[QStringLiteral("ChainedUpdates")] = QStringLiteral("1");
        return scenario;
    }
    CPollingRig m_rig{Market(GetParam())};
};

TEST_P(LostReplies, EveryTradeArrivesOnceAfterRefreshRepliesAreLostInTransit)
{
    CLossyProxy& proxy = m_rig.RouteThroughProxy();
    ASSERT_TRUE(m_rig.OpenReady(0));
    CRequestSocket& s = m_rig.m_env.Slot(0);
    ASSERT_EQ(s.m_bChainedUpdates, GetParam() ? 1 : 0);
    ASSERT_TRUE(s.ActivateHandle(6, QString(), kNoTableLimit, 1));
    ASSERT_TRUE(m_rig.Rounds(2));
    const size_t logins = m_rig.RequestsOf(Wire::kLogin).size();
    const size_t opens = m_rig.RequestsOf(Wire::kOpenTable3).size();

    constexpr int kLosses = 3;
    for (int loss = 0; loss < kLosses; ++loss) {
        // The market trades a good deal, and the reply that carries it is lost.
        m_rig.m_gateway.Market().Step(60);
        proxy.LoseNextRefreshReply();
        ASSERT_TRUE(m_rig.Rounds(4)) << loss;
        ASSERT_FALSE(proxy.Armed()) << loss;
    }
    ASSERT_EQ(proxy.Lost(), kLosses);
    ASSERT_TRUE(m_rig.Rounds(2));

    EXPECT_EQ(s.GetState(), SS_READY);
    EXPECT_EQ(m_rig.RequestsOf(Wire::kLogin).size(), logins) << "the same gateway session went on";
    EXPECT_EQ(m_rig.RequestsOf(Wire::kOpenTable3).size(), opens) << "no table was opened again";

    QList<int64_t> held;
    for (CItem* row : s.m_ALL_TRADES)
        held.append(static_cast<CLBaseTrade*>(row)->TRADENO);
    QList<int64_t> traded;
    for (const auto& row : m_rig.m_gateway.Market().Rows(QStringLiteral("ALL_TRADES"), s.m_nClientID))
        traded.append(row.value(QStringLiteral("TRADENO")).toLongLong());
    ASSERT_GT(traded.size(), 100) << "the market traded";
    EXPECT_EQ(QSet<int64_t>(held.begin(), held.end()).size(), held.size()) << "a trade is there twice";
    EXPECT_EQ(held, traded);
    const QStringList differences = m_rig.Differences(s, s.m_ALL_TRADES);
    EXPECT_TRUE(differences.isEmpty()) << differences.mid(0, 40).join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(PlainAndChained, LostReplies, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Chained") : std::string("Plain");
                         });

} // namespace
