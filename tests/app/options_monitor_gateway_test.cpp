// The Monitor page against a slot connected to the local gateway: sizes and
// steps, the polling period taken at once, the trades cache switched off
// and on, and the tails rebuilding only their own table.
#include "support/ShellFixture.h"

#include "app/Options.h"
#include "app/OptionsPages.h"
#include "session/RequestSocket.h"
#include "session/SocketThread.h"
#include "tablemodel/ListSink.h"
#include "tablemodel/TableBase.h"
#include "tests/support/Screenshot.h"
#include "tools/gateway/LocalGateway.h"
#include "tools/gateway/Market.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// A view that only counts how often its table was rebuilt.
class CCountingSink : public IListSink {
public:
    int rebuilds = 0;
    int HeaderColumnCount() const override { return 1; }
    // A rebuild switches redrawing off and then on again. Counting just the "off" makes one
    // rebuild count as one, not two.
    void SetRedraw(bool on) override { rebuilds += on ? 0 : 1; }
    void ItemsInserted(int, int) override {}
    void ItemsRemoved(int, int) override {}
    void AllItemsRemoved() override {}
    void ItemsChanged(int, int) override {}
    void InvalidateItem(int) override {}
    void InvalidateAll() override {}
    void ItemsReordered() override {}
    // No row is ever selected, so a table has no selection to restore in this view.
    int SelectedItem() const override { return -1; }
    void SelectItem(int) override {}
    void EnsureVisible(int) override {}
};

class MonitorPage : public CShellFixture {
protected:
    // The gateway comes first because its port, picked by the system for port 0, has to be in the
    // profile before the shell starts. The hook is in place by then too, since the slot connects
    // during start and asks for a password.
    void SetUp() override
    {
        CShellFixture::SetUp();
        QString error;
        ASSERT_TRUE(m_gate.Start(0, QStringLiteral("127.0.0.1"), &error)) << error.toStdString();
        RegisterFakeTableWindows();
        SetConnectDialogHook([](QWidget*, int, ConnectDialogValues& values) {
            values.password = values.login;
            return true;
        });
        const int port = m_gate.Port();
        Prepare([port](CProfile& p) {
            p.WriteProfileString(QStringLiteral("Initialization\\00"), QStringLiteral("RemoteServer"), QStringLiteral("127.0.0.1"));
            p.WriteProfileInt(QStringLiteral("Initialization\\00"), QStringLiteral("RemotePort"), port);
            p.WriteProfileString(QStringLiteral("Initialization\\00"), QStringLiteral("Login"), QStringLiteral("demo"));
            p.WriteProfileInt(QStringLiteral("Initialization\\00"), QStringLiteral("ShowConnectBox"), 1);
            p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("Zoomed"), 0);
        });
        ASSERT_TRUE(Start());
        m_slot = App().GetSlot(0);
        // Cache files are written only once the slot's windows are restored.
        ASSERT_TRUE(PumpUntil([&] { return m_slot->GetState() == SS_READY && m_slot->IsConnected(); }))
            << m_slot->GetState();
    }
    void TearDown() override
    {
        m_sheet.reset();
        // The sinks are locals of a test and are gone by now. The tables give up their views
        // before the shell is taken down, so that nothing calls a sink that no longer exists.
        for (CTableBase* table : {&m_slot->m_TRADES, &m_slot->m_ALL_TRADES, &m_slot->m_NEWS})
            if (table->View())
                table->DetachView();
        CShellFixture::TearDown();
        SetConnectDialogHook({});
        m_gate.Stop();
    }
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Controls are found by object name, "ctl" followed by the number: 12 would look for "ctl12".
    // The result is null if the page has no control of that name and type.
    template <class T = QLineEdit>
    T* Ctl(int id) const
    {
        return m_sheet->MonitorPage().findChild<T*>(QStringLiteral("ctl%1").arg(id));
    }
    void Step(int spinId, int delta) { Ctl<CStepUpDown>(spinId)->Step(delta); }
    void Apply() { QTest::mouseClick(m_sheet->ApplyButton(), Qt::LeftButton); }

    gateway::CLocalGateway m_gate{gateway::Scenario::Demo()};
    CRequestSocket* m_slot = nullptr;
    std::unique_ptr<COptions> m_sheet;
};

TEST_F(MonitorPage, SizesStepsAndTheRefreshPeriodTakeEffectAtOnce)
{
    // Set on the slot before the sheet is built from it. With these two flags the worker's polling
    // interval is expected to equal the period of timer 1.
    m_slot->m_bFastRefresh = 1;
    m_slot->m_bSlowRefresh = 0;
    m_sheet = std::make_unique<COptions>(0, 2008, &Frame(), 1);
    m_sheet->show();
    SaveScreenshot(m_sheet.get(), QStringLiteral("app_options_monitor_connected"));

    // "*" is no size: left alone it stays 0; one step up shows "1".
    EXPECT_EQ(Ctl(COptionsPage2::IDC_LAST_TRADES)->text(), QStringLiteral("*"));
    Apply();
    EXPECT_EQ(m_slot->m_nLastTrades, 0);
    Step(COptionsPage2::IDC_LAST_ALL_TRADES_SPIN, 1);
    EXPECT_EQ(Ctl(COptionsPage2::IDC_LAST_ALL_TRADES)->text(), QStringLiteral("1"));
    // The offset goes below zero.
    EXPECT_EQ(Ctl(COptionsPage2::IDC_TIME_ZONE_OFFSET)->text(), QStringLiteral("0"));
    Step(COptionsPage2::IDC_TIME_ZONE_OFFSET_SPIN, -1);
    EXPECT_EQ(Ctl(COptionsPage2::IDC_TIME_ZONE_OFFSET)->text(), QStringLiteral("-1"));
    // Timer 1 below 30 ms is raised to 30; the worker polls at it at once.
    Type(Ctl(COptionsPage2::IDC_PERIOD1), QStringLiteral("10"));
    Apply();
    // One Apply takes in all the edits made so far: the typed 10 arrives as 30, the step up from
    // "*" as 1 and the step down from 0 as -1.
    EXPECT_EQ(m_slot->m_nPeriod1, 30);
    EXPECT_EQ(m_slot->m_nLastAllTrades, 1);
    EXPECT_EQ(m_slot->m_nTimeZoneOffset, -1);
    ASSERT_NE(m_slot->Worker(), nullptr);
    EXPECT_EQ(m_slot->Worker()->m_nPollInterval.load(), 30);
    // Each fallback differs from the value expected, -1 against 30 and 0 against -1, so a key that
    // was not written fails the check.
    EXPECT_EQ(AppProfile()->GetProfileInt(QStringLiteral("Timer\\00"), QStringLiteral("Period1"), -1), 30);
    EXPECT_EQ(AppProfile()->GetProfileInt(QStringLiteral("Timer\\00"), QStringLiteral("TimeZoneOffset"), 0), -1);
}

TEST_F(MonitorPage, TradesCacheSwitchesClearAndRewriteItsFileAndTailsRebuildOnlyTheirTable)
{
    CTableBase& trades = m_slot->m_TRADES;
    ASSERT_TRUE(trades.IsCachedTable());
    const QString file = trades.CacheFileName() + QStringLiteral(".dat");
    CCountingSink sinks[3];
    CTableBase* tables[3] = {&m_slot->m_TRADES, &m_slot->m_ALL_TRADES, &m_slot->m_NEWS};
    // Each table gets its own sink, in the order of the array, so sinks[0] counts for the trades,
    // sinks[1] for all trades and sinks[2] for the news.
    for (int i = 0; i < 3; ++i)
        tables[i]->AttachView(&sinks[i]);
    m_sheet = std::make_unique<COptions>(0, 2008, &Frame(), 1);
    m_sheet->show();
    auto* buffering = Ctl<QCheckBox>(COptionsPage2::IDC_CACHE_TRADES);
    const bool wasOn = buffering->isChecked();
    // On: the file is written from all rows; off: it is emptied.
    for (bool on : {true, false}) {
        // Trades caching starts off, so both passes click: on, then off. Were it on at the start,
        // the first pass would be skipped and the check of wasOn after the loop would fail.
        if (buffering->isChecked() != on)
            QTest::mouseClick(buffering, Qt::LeftButton);
        else
            continue;
        Apply();
        EXPECT_EQ(m_slot->m_bCacheTrades, on ? 1 : 0);
        EXPECT_EQ(trades.m_bLocalCache, on ? 1 : 0);
        // Made after Apply, and anew in each pass, because QFileInfo may keep the size it read
        // first.
        const QFileInfo info(file);
        if (on)
            EXPECT_GE(info.size(), 28) << "header and rows";
        else
            EXPECT_EQ(info.size(), 0);
    }
    EXPECT_FALSE(wasOn) << "trades are not cached by default";

    Type(Ctl(COptionsPage2::IDC_LAST_TRADES), QStringLiteral("100"));
    // The cache switches above may have rebuilt tables too, so the counters start again from zero
    // just before the Apply under test.
    for (CCountingSink& sink : sinks)
        sink.rebuilds = 0;
    Apply();
    EXPECT_EQ(m_slot->m_nLastTrades, 100);
    EXPECT_EQ(sinks[0].rebuilds, 1);
    EXPECT_EQ(sinks[1].rebuilds, 0);
    EXPECT_EQ(sinks[2].rebuilds, 0);
    // Closed here, while the sinks still exist, and not left to TearDown, which runs after they
    // are gone.
    m_sheet.reset();
}

TEST_F(MonitorPage, MarkOwnTradesMakesTheTradesTableTheMarkerOfAllTrades)
{
    m_sheet = std::make_unique<COptions>(0, 2008, &Frame(), 1);
    m_sheet->show();
    auto* mark = Ctl<QCheckBox>(COptionsPage2::IDC_MARK_OWN_TRADES);
    ASSERT_NE(mark, nullptr);
    // Both values are worked out before the first click. If the box starts clear, the list is
    // true, false, and one click in each pass brings the box to the value expected.
    for (bool on : {!mark->isChecked(), mark->isChecked()}) {
        QTest::mouseClick(mark, Qt::LeftButton);
        Apply();
        EXPECT_EQ(m_slot->m_bMarkOwnTrades, on ? 1 : 0);
        // The link has to be taken away again, not just set: with marking off the pointer is null.
        EXPECT_EQ(m_slot->m_ALL_TRADES.m_pTrades, on ? &m_slot->m_TRADES : nullptr);
    }
    m_sheet.reset();
}

} // namespace
