// A client sets the slot's table settings (Filter1, Filter2, Ticker, Period,
// StartTime, EndTime, Depth) while the slot's worker opens and closes
// tables with them against the local gateway: each table opened after a Set
// (or a reload of the settings) carries the values set, and while the Sets
// run on, every open carries values a Set gave, never older ones than an
// open before it. The worker
// reads its own copy of the settings; under ThreadSanitizer this suite also
// shows that the worker never reads the slot's own members.
#include "automation/AutomationNotices.h"
#include "automation/SlotFace.h"
#include "platform/Profile.h"
#include "platform/automation/ObjectFactory.h"
#include "session/RequestSocket.h"
#include "session/WireFormat.h"
#include "support/SessionTerminal.h"
#include "tests/core/support/QStringPrinter.h"
#include "tests/session/support/PollingHarness.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTimer>

#include <functional>

namespace {

// HISTORY: its open request carries the slot's Depth as well.
constexpr int32_t kHistory = 32;

QString Header(const gateway::Request& request, const char* key)
{
    return request.headers.value(QString::fromLatin1(key));
}

class TableSettingsRace : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.m_gateway.IsRunning());
        SetAutomationHost(&host);
        notices.Install();
        ASSERT_EQ(CreateObject(face), S_OK);
        ASSERT_TRUE(rig.OpenReady(0));
        ASSERT_TRUE(Slot().ActivateHandle(kHistory, QString(), kNoTableLimit, 1)) << "the gateway lists HISTORY";
        ASSERT_TRUE(rig.Rounds(1));
    }
    void TearDown() override
    {
        for (const auto& session : rig.m_env.m_sessions)
            if (session)
                session->CloseSession(0);
        PumpEvents();
        SetAutomationHost(nullptr);
    }

    CRequestSocket& Slot() { return rig.m_env.Slot(0); }

    // The n-th values of every table setting, set by the client as it would.
    void Set(int n)
    {
        ASSERT_EQ(face->put_Filter1(0, QStringLiteral("F%1").arg(n)), S_OK);
        ASSERT_EQ(face->put_Filter2(0, QStringLiteral("G%1").arg(n)), S_OK);
        ASSERT_EQ(face->put_Ticker(0, QStringLiteral("T%1").arg(n)), S_OK);
        ASSERT_EQ(face->put_Period(0, QStringLiteral("P%1").arg(n)), S_OK);
        const int day = 1 + n % 28;
        ASSERT_EQ(face->put_StartTime(0, Variant::Text(QStringLiteral("%1.3.2024 10:30:00").arg(day))), S_OK);
        ASSERT_EQ(face->put_EndTime(0, Variant::Text(QStringLiteral("%1.3.2024 18:45:00").arg(day))), S_OK);
        ASSERT_EQ(face->put_Depth(0, n), S_OK);
    }

    // The open requests of HISTORY since the requests were last cleared.
    std::vector<gateway::Request> HistoryOpens() const
    {
        std::vector<gateway::Request> opens;
        for (const gateway::Request& r : rig.RequestsOf(Wire::kOpenTable3))
            if (r.name == QLatin1String("HISTORY"))
                opens.push_back(r);
        return opens;
    }

    CPollingRig rig;
    fake::SessionHost host{4, rig.m_env.m_slots};
    CAutomationNotices notices;
    ObjectRef<CSlotFace> face;
};

// Whoever writes the settings on the user interface thread, a client's Set
// or a reload of the slot's settings from the profile, the next table
// opened carries them.
TEST_F(TableSettingsRace, ATableOpenedAfterTheSettingsChangedCarriesTheValuesSet)
{
    CRequestSocket& s = Slot();
    auto reload = [&](int n) {
        CProfile& profile = *rig.m_env.m_profile;
        const QString section = s.SlotSection("Initialization\\");
        profile.WriteProfileString(section, QStringLiteral("Filter1"), QStringLiteral("F%1").arg(n));
        profile.WriteProfileString(section, QStringLiteral("Filter2"), QStringLiteral("G%1").arg(n));
        profile.WriteProfileString(section, QStringLiteral("Ticker"), QStringLiteral("T%1").arg(n));
        profile.WriteProfileString(section, QStringLiteral("Period"), QStringLiteral("P%1").arg(n));
        profile.WriteProfileInt(section, QStringLiteral("StartTime"), 1710000000 + n);
        profile.WriteProfileInt(section, QStringLiteral("EndTime"), 1710030000 + n);
        profile.WriteProfileInt(section, QStringLiteral("Depth"), n);
        s.LoadSettings();
    };
    const struct {
        const char* writer;
        std::function<void(int)> set;
        int n;
    } cases[] = {
        {"a client's Set", [&](int n) { Set(n); }, 3},
        {"a client's Set", [&](int n) { Set(n); }, 17},
        {"a settings reload", reload, 5},
        {"a client's Set after a reload", [&](int n) { Set(n); }, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writer);
        SCOPED_TRACE(c.n);
        const int n = c.n;
        c.set(n);
        rig.ClearRequests();
        ASSERT_TRUE(s.ReactivateHandle(kHistory, QString(), -1));
        ASSERT_TRUE(rig.Rounds(1));
        const std::vector<gateway::Request> opens = HistoryOpens();
        ASSERT_EQ(opens.size(), 1u);
        const gateway::Request& open = opens.front();
        EXPECT_EQ(Header(open, "Filter1"), QStringLiteral("F%1").arg(n));
        EXPECT_EQ(Header(open, "Filter2"), QStringLiteral("G%1").arg(n));
        EXPECT_EQ(Header(open, "Ticker"), QStringLiteral("T%1").arg(n));
        EXPECT_EQ(Header(open, "Period"), QStringLiteral("P%1").arg(n));
        EXPECT_EQ(Header(open, "StartTime"), QString::number(int32_t(s.m_nStartTime)));
        EXPECT_EQ(Header(open, "EndTime"), QString::number(int32_t(s.m_nEndTime)));
        EXPECT_NE(s.m_nStartTime, 0);
        EXPECT_EQ(Header(open, "Depth"), QString::number(n));
    }
}

TEST_F(TableSettingsRace, SetsRacingTheWorkersOpensGiveEachOpenValuesSetAndNeverOlderOnes)
{
    CRequestSocket& s = Slot();
    Set(1);
    rig.ClearRequests();
    // The client sets on and on from the user interface thread's events,
    // and has the table opened again each time, while the rounds run.
    int n = 1;
    QTimer client;
    client.setInterval(1);
    QObject::connect(&client, &QTimer::timeout, [&] {
        ++n;
        Set(n);
        s.ReactivateHandle(kHistory, QString(), -1);
    });
    client.start();
    ASSERT_TRUE(rig.Rounds(20));
    client.stop();
    ASSERT_GT(n, 20) << "the client set too seldom to race the worker";

    const std::vector<gateway::Request> opens = HistoryOpens();
    ASSERT_GE(opens.size(), 10u);
    // Each text is one a Set gave; a value is taken whole or not at all,
    // and a later open never goes back to an older value.
    const QRegularExpression given(QStringLiteral("^([FGTP])(\\d+)$"));
    int last[4] = {0, 0, 0, 0};
    int lastDepth = 0;
    for (const gateway::Request& open : opens) {
        const char* keys[4] = {"Filter1", "Filter2", "Ticker", "Period"};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(keys[k]);
            const QRegularExpressionMatch match = given.match(Header(open, keys[k]));
            ASSERT_TRUE(match.hasMatch()) << Header(open, keys[k]).toStdString();
            EXPECT_EQ(match.captured(1), QString(QLatin1Char("FGTP"[k])));
            const int value = match.captured(2).toInt();
            EXPECT_GE(value, last[k]);
            EXPECT_LE(value, n);
            last[k] = value;
        }
        const int depth = Header(open, "Depth").toInt();
        EXPECT_GE(depth, lastDepth);
        EXPECT_LE(depth, n);
        lastDepth = depth;
    }

    // Once the client stops, the next open carries its last values.
    Set(n + 1);
    rig.ClearRequests();
    ASSERT_TRUE(s.ReactivateHandle(kHistory, QString(), -1));
    ASSERT_TRUE(rig.Rounds(1));
    const std::vector<gateway::Request> after = HistoryOpens();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(Header(after.front(), "Filter1"), QStringLiteral("F%1").arg(n + 1));
    EXPECT_EQ(Header(after.front(), "Period"), QStringLiteral("P%1").arg(n + 1));
    EXPECT_EQ(Header(after.front(), "Depth"), QString::number(n + 1));
    EXPECT_EQ(Header(after.front(), "StartTime"), QString::number(int32_t(s.m_nStartTime)));
}

} // namespace
