// The main frame's side of a slot's windows: the frames as the session sees
// them, raising one slot's windows above those of the others, the notices to
// a slot's views, the record a window leaves when the user closes it, the
// security windows the session opens, and the hook a newer terminal's offer
// goes to.
#include "support/ShellFixture.h"

#include "app/ShellMessages.h"
#include "core/iface/MicexCodes.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "tables/rows/MessageRows.h"
#include "tables/rows/Security.h"
#include "tables/rows/TransactionParams.h"
#include "controls/ComboBoxAuto.h"
#include "tests/support/Screenshot.h"
#include "tests/support/XlsxReader.h"

#include <QMdiArea>

#include <array>
#include <cmath>
#include <QLineEdit>
#include <QTest>

namespace {

// A table window that counts the notices its view would get.
class CNoticeFrame : public CFakeTableFrame {
public:
    using CFakeTableFrame::CFakeTableFrame;
    // Keeps only the three integers, so that a test can compare whole notices by value. The
    // payload pointer is not stored.
    void OnSlotNotice(int message, int wparam, int lparam, const CSlotPayload*) override
    {
        m_notices.push_back({message, wparam, lparam});
    }
    std::vector<std::array<int, 3>> m_notices;
};

// A window of any view kind that records what reaches it: notices, title
// renewals and the notices of the real-time chart it shows.
class CViewFrame : public CNoticeFrame {
public:
    // A frame passed as a table with chartPane set answers both roles: its view kind stays Table
    // while HasActiveChart is true, as for a table window with a chart inside it.
    CViewFrame(int slot, const PendingWindowParams& params, QMdiArea* area, SlotViewKind view, bool chartPane = false)
        : CNoticeFrame(slot, params, area), m_view(view), m_bChartPane(chartPane)
    {
    }
    SlotViewKind ViewKind() const override { return m_view; }
    bool HasActiveChart() const override { return m_bChartPane || m_view == SlotViewKind::RealTimeChart; }
    // Title renewals show up in two places. A table view passes the call to the base class, which
    // ends as a data-loaded notice in m_notices; the other kinds only raise m_nTitles.
    void UpdateViewTitle() override
    {
        if (m_view == SlotViewKind::Table)
            CNoticeFrame::UpdateViewTitle();
        else
            ++m_nTitles;
    }
    void NotifyChart(ChartNotice notice, int slot) override { m_chart.push_back({int(notice), slot}); }

    SlotViewKind m_view;
    bool m_bChartPane;
    int m_nTitles = 0;
    std::vector<std::array<int, 2>> m_chart;
};

// Runs the shell with no gateway behind it. Tables of whatever name open a CNoticeFrame, so a test
// can put windows into several slots and then read what reached each of them.
class SlotWindowHost : public CShellFixture {
protected:
    void SetUp() override
    {
        CShellFixture::SetUp();
        // The empty name is the entry that serves table names without a factory of their own.
        RegisterWindowFactory(QString(), [](QMdiArea* area, int slot, const PendingWindowParams& params) -> CChildFrameBase* {
            return new CNoticeFrame(slot, params, area);
        });
        // Has to come before Start: Prepare writes and flushes the profile through its own
        // CProfile, and the application is constructed on that file afterwards.
        Prepare([](CProfile& p) { p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("Zoomed"), 0); });
        ASSERT_TRUE(Start());
        Frame().show();
    }
    void TearDown() override
    {
        // The factory registry outlives the fixture, so the plain fake window is put back for
        // whichever test runs next.
        RegisterFakeTableWindows();
        CShellFixture::TearDown();
    }
    // OpenTableWindow takes no slot, so the slot is made current first, and it stays current after
    // the call. The result is the slot's first frame of that table, or null when there is none or
    // it is not a CNoticeFrame.
    CNoticeFrame* Open(int slot, const QString& table)
    {
        App().SetCurrentSlot(slot);
        App().OpenTableWindow(table, 0, 0, 0, 1);
        return dynamic_cast<CNoticeFrame*>(FindTableFrames(slot, table).value(0));
    }
    QStringList Stacking() const
    {
        QStringList order;
        // StackingOrder lists the windows from bottom to top, so the last entry is the topmost
        // window. Sub-windows that are not child frames are left out.
        for (QMdiSubWindow* w : m_app->MainFrame()->MdiArea()->subWindowList(QMdiArea::StackingOrder))
            if (CChildFrameBase* f = FindChildFrame(w))
                order << QStringLiteral("%1:%2").arg(f->SlotIndex()).arg(f->WindowKind());
        return order;
    }
};

TEST_F(SlotWindowHost, RaisingPutsOtherSlotsWindowsBelowTheSlotsLowestOne)
{
    Open(0, QStringLiteral("SECURITIES"));
    Open(1, QStringLiteral("TRADES"));
    Open(0, QStringLiteral("ORDERS"));
    Open(1, QStringLiteral("NEWS"));
    ASSERT_EQ(Stacking(), (QStringList{QStringLiteral("0:SECURITIES"), QStringLiteral("1:TRADES"),
                                       QStringLiteral("0:ORDERS"), QStringLiteral("1:NEWS")}));
    // The last Open was for slot 1, so the change to slot 0 checked below must come from
    // RaiseSlotWindows.
    EXPECT_EQ(App().CurrentSlot(), 1);
    // The result is the number of windows the slot has, here SECURITIES and ORDERS.
    EXPECT_EQ(Frame().RaiseSlotWindows(0), 2);
    // The other slot's windows keep their order among themselves.
    EXPECT_EQ(Stacking(), (QStringList{QStringLiteral("1:TRADES"), QStringLiteral("1:NEWS"),
                                       QStringLiteral("0:SECURITIES"), QStringLiteral("0:ORDERS")}));
    EXPECT_EQ(App().CurrentSlot(), 0) << "the slot of the topmost window became current";
    SaveScreenshot(&Frame(), QStringLiteral("app_slot_windows_raised"));
}

TEST_F(SlotWindowHost, TheSessionSeesItsFramesAndActsOnThemByTheirIds)
{
    CNoticeFrame* securities = Open(2, QStringLiteral("SECURITIES"));
    CNoticeFrame* trades = Open(2, QStringLiteral("TRADES"));
    CNoticeFrame* other = Open(3, QStringLiteral("TRADES"));
    ASSERT_TRUE(securities && trades && other);
    securities->SetSpace(4);
    // The window opened last belongs to slot 3. Activating trades makes the active flags of slot 2
    // definite: off for list[0], on for list[1].
    Frame().MdiArea()->setActiveSubWindow(trades);

    const std::vector<SlotWindowInfo> list = Frame().SlotWindows(2);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].registeredName, QStringLiteral("SECURITIES"));
    EXPECT_EQ(list[0].space, 4);
    EXPECT_TRUE(list[0].visible);
    EXPECT_FALSE(list[0].active);
    EXPECT_TRUE(list[1].active);

    // Hidden by the session, the window keeps its shown flag off.
    Frame().ShowSlotWindow(list[0].id, false);
    EXPECT_TRUE(securities->isHidden());
    EXPECT_FALSE(securities->ShownFlag());
    EXPECT_FALSE(Frame().SlotWindows(2)[0].visible);
    // Activating a hidden window must also show it again.
    Frame().ActivateSlotWindow(list[0].id);
    EXPECT_FALSE(securities->isHidden());
    EXPECT_EQ(Frame().MdiArea()->activeSubWindow(), securities);

    // Views of the slot hear of its blocks; the other slot's do not.
    App().GetSlot(2)->NotifyDataLoaded(1, 6);
    // The notice carries the slot's two arguments unchanged. Comparing the whole vector also
    // proves that it arrived exactly once and that the hiding and activating above sent none.
    EXPECT_EQ(trades->m_notices, (std::vector<std::array<int, 3>>{{WM_SLOT_DATALOADED, 1, 6}}));
    EXPECT_TRUE(other->m_notices.empty());

    // The session closes its windows one at a time; a window gone meanwhile
    // is simply not found.
    const quintptr gone = list[1].id;
    // Returns how many windows were closed. Slot 3 has a TRADES window too, and it must not be
    // counted or touched.
    EXPECT_EQ(App().GetSlot(2)->CloseTableWindows(QStringLiteral("TRADES"), QString()), 1);
    // Delivers pending deferred deletions at once, so that a frame waiting for one is gone before
    // the look-ups below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(FindTableFrames(2, QStringLiteral("TRADES")).isEmpty());
    // The id was copied while the window still existed. Passing it now must match nothing, and the
    // TRADES window of slot 3 must survive the call.
    Frame().CloseSlotWindow(gone);
    EXPECT_EQ(FindTableFrames(3, QStringLiteral("TRADES")).size(), 1);
}

TEST_F(SlotWindowHost, AWindowTheUserClosesIsRecordedAsClosedButNotOneItsSlotCloses)
{
    CRequestSocket* s = App().GetSlot(0);
    Open(0, QStringLiteral("ORDERS"))->SetSpace(3);
    // The profile section that holds this window's record. Security and board are left empty
    // because a plain table window has neither.
    const QString key = s->GetDocumentKey(QStringLiteral("ORDERS"), QString(), QString());
    FindTableFrames(0, QStringLiteral("ORDERS")).value(0)->close();
    PumpEvents();
    // With -1 as the default, a value that was never written can be told apart from a stored 0.
    EXPECT_EQ(AppProfile()->GetProfileInt(key, QStringLiteral("Closed"), -1), 1);
    // The window was on screen when it was closed, so it is recorded as visible as well as closed.
    EXPECT_EQ(AppProfile()->GetProfileInt(key, QStringLiteral("IsVisible"), -1), 1);
    EXPECT_EQ(AppProfile()->GetProfileInt(key, QStringLiteral("SpaceID"), -1), 3);

    Open(0, QStringLiteral("NEWS"));
    const QString news = s->GetDocumentKey(QStringLiteral("NEWS"), QString(), QString());
    // Puts the slot in its closing state for the duration of the same close() call as above. The
    // flag is cleared again before the events run, so the later part of the test and the shutdown
    // see a normal slot.
    s->m_bClosing = 1;
    FindTableFrames(0, QStringLiteral("NEWS")).value(0)->close();
    s->m_bClosing = 0;
    PumpEvents();
    // Still the default: no record was written, neither inside close() nor by the events pumped
    // after it.
    EXPECT_EQ(AppProfile()->GetProfileInt(news, QStringLiteral("Closed"), -1), -1);
}

TEST_F(SlotWindowHost, SecurityWindowsCarryTheirSecurityAndJoinTheCurrentSpace)
{
    // Starting from space 0, the 6 found on the window further down can only come from
    // SetCurrentSpace.
    App().m_settings.currentSpace = 0;
    Frame().SetCurrentSpace(6);
    // The factory under the empty name is registered at this point, and yet it must not serve as a
    // substitute for a missing PLOT factory.
    Frame().OpenSecurityWindow(1, QStringLiteral("PLOT"), QStringLiteral("TQBR"), QStringLiteral("SBER"), false,
                               QPoint(), 1);
    // No chart window is registered here: nothing opens.
    EXPECT_TRUE(FindTableFrames(1, QStringLiteral("PLOT")).isEmpty());
    RegisterWindowFactory(QStringLiteral("PLOT"), [](QMdiArea* area, int slot, const PendingWindowParams& params) -> CChildFrameBase* {
        return new CNoticeFrame(slot, params, area);
    });
    Frame().OpenSecurityWindow(1, QStringLiteral("PLOT"), QStringLiteral("TQBR"), QStringLiteral("SBER"), false,
                               QPoint(), 1);
    // An empty function takes the PLOT entry out again. The registry is shared by the tests of the
    // process, so a leftover entry would reach the following ones.
    RegisterWindowFactory(QStringLiteral("PLOT"), {});
    const std::vector<SlotWindowInfo> list = Frame().SlotWindows(1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].security, QStringLiteral("SBER"));
    EXPECT_EQ(list[0].board, QStringLiteral("TQBR"));
    EXPECT_EQ(list[0].space, 6);
    // The look-up goes by table and security together: the same PLOT window counts for SBER and
    // not for GAZP.
    EXPECT_EQ(App().GetSlot(1)->HasTableWindow(QStringLiteral("PLOT"), QStringLiteral("SBER")), 1);
    EXPECT_EQ(App().GetSlot(1)->HasTableWindow(QStringLiteral("PLOT"), QStringLiteral("GAZP")), 0);
}

TEST_F(SlotWindowHost, ViewsAndChartsOfTheMdiAreaHearTheSessionByTheirKind)
{
    QMdiArea* area = Frame().MdiArea();
    // Builds the frames directly instead of through a factory. The CFakeTableFrame constructor
    // adds each one to the MDI area, which is where the session finds them. They all carry the
    // same security, so only slot and kind can explain a difference in what they hear.
    auto open = [area](int slot, const char* kind, SlotViewKind view, bool chartPane = false) {
        PendingWindowParams params;
        params.kind = QString::fromLatin1(kind);
        params.code = QStringLiteral("SBER");
        auto* frame = new CViewFrame(slot, params, area, view, chartPane);
        frame->show();
        return frame;
    };
    // The table also has a chart pane, so it is expected to hear table notices and chart notices
    // alike.
    CViewFrame* table = open(1, "SECURITIES", SlotViewKind::Table, true);
    CViewFrame* history = open(1, "CHART", SlotViewKind::HistoryChart);
    CViewFrame* chart = open(1, "PLOT", SlotViewKind::RealTimeChart);
    CViewFrame* otherChart = open(2, "PLOT", SlotViewKind::RealTimeChart);
    area->tileSubWindows();
    CRequestSocket* s = App().GetSlot(1);
    using Notices = std::vector<std::array<int, 3>>;

    s->NotifyDataLoaded(0, TableCode::SECURITIES);
    s->NotifyDataLoaded(1, TableCode::ALL_TRADES);
    EXPECT_EQ(table->m_notices, (Notices{{WM_SLOT_DATALOADED, 0, TableCode::SECURITIES},
                                         {WM_SLOT_DATALOADED, 1, TableCode::ALL_TRADES}}));
    // History charts show trades of securities: both tables concern them.
    EXPECT_EQ(history->m_notices, (Notices{{WM_SLOT_DATALOADED, 0, TableCode::SECURITIES},
                                           {WM_SLOT_DATALOADED, 1, TableCode::ALL_TRADES}}));
    // A real-time chart is reached through NotifyChart and gets no data-loaded notices.
    EXPECT_TRUE(chart->m_notices.empty());

    // A posted message arrives once the caller has returned.
    table->m_notices.clear();
    history->m_notices.clear();
    // The offset gives a message number other than the data-loaded one, so the test covers the
    // relaying of a number the views do not know.
    s->PostToViews(WM_SLOT_DATALOADED + 100, 4, 5);
    EXPECT_TRUE(table->m_notices.empty());
    PumpEvents();
    EXPECT_EQ(table->m_notices, (Notices{{WM_SLOT_DATALOADED + 100, 4, 5}}));
    EXPECT_EQ(history->m_notices, (Notices{{WM_SLOT_DATALOADED + 100, 4, 5}}));
    EXPECT_TRUE(chart->m_notices.empty());

    // A table view renews its title on the data-loaded notice.
    table->m_notices.clear();
    // One call reaches the two kinds by different ways: the table through a notice with arguments
    // 1 and 0, the history chart through its title counter.
    s->UpdateWindowTitles();
    EXPECT_EQ(table->m_notices, (Notices{{WM_SLOT_DATALOADED, 1, 0}}));
    EXPECT_EQ(history->m_nTitles, 1);
    // This one is for charts alone: the history counter goes from 1 to 2 while the table still
    // holds the single notice from before.
    s->UpdateChartTitles();
    EXPECT_EQ(history->m_nTitles, 2);
    EXPECT_EQ(table->m_notices.size(), 1u);

    // The real-time charts of every slot, and the chart pane of the
    // securities window, hear of this slot's order books.
    s->RefreshChartOrderbooks();
    // Both entries carry slot 1, the slot that called, even in the chart of slot 2. The order
    // counts too: the refresh is posted before the books are requested.
    const std::vector<std::array<int, 2>> books{{int(ChartNotice::PostOrderbookRefresh), 1},
                                                {int(ChartNotice::RequestOrderbooks), 1}};
    EXPECT_EQ(chart->m_chart, books);
    EXPECT_EQ(otherChart->m_chart, books);
    EXPECT_EQ(table->m_chart, books);
    EXPECT_TRUE(history->m_chart.empty());
    // A static call, made for no particular slot. The chart of slot 2 therefore gets its own
    // number with the notice, not the 1 it got above.
    CRequestSocket::RefreshChartWindows();
    EXPECT_EQ(otherChart->m_chart.back(), (std::array<int, 2>{int(ChartNotice::ResetTitle), 2}));
    EXPECT_EQ(table->m_chart.size(), 2u) << "a table window repaints; its chart pane keeps its caption";
    SaveScreenshot(&Frame(), QStringLiteral("app_slot_windows_views"));

    // Only what is in the MDI area counts as a window of the slot.
    const size_t heard = chart->m_chart.size();
    // removeSubWindow leaves the frame without a parent, so the test owns it from here and deletes
    // it at the end. Slot 1 had three frames and keeps two.
    area->removeSubWindow(chart);
    EXPECT_EQ(Frame().SlotWindows(1).size(), 2u);
    s->RefreshChartOrderbooks();
    EXPECT_EQ(chart->m_chart.size(), heard);
    delete chart;
}

TEST_F(SlotWindowHost, ANewerTerminalIsOfferedThroughTheHookOncePerRun)
{
    std::vector<int> offers;
    // The hook holds a reference to the local vector, so it has to be unregistered before the test
    // returns.
    RegisterSlotHook(QStringLiteral("NewVersion"), [&offers](int slot) { offers.push_back(slot); });
    // The flag is global to the process and may still be set by an earlier test.
    g_bUpgradeOffered = 0;
    Frame().OfferUpgrade(2);
    Frame().OfferUpgrade(500);
    EXPECT_TRUE(offers.empty()) << "not inside the relay's handler";
    PumpEvents();
    RegisterSlotHook(QStringLiteral("NewVersion"), {});
    // Two offers were made before the events ran, and the hook was called once, with the slot of
    // the first.
    EXPECT_EQ(offers, std::vector<int>{2});
    EXPECT_EQ(g_bUpgradeOffered.load(), 1);
}

// A slot of the terminal against the local gateway, with order-book
// windows that name their security by its order-book parameter text as the
// table windows do.
class SlotWindowsGateway : public CShellGatewayFixture {
protected:
    void SetUp() override
    {
        // The base set-up starts the gateway, whose port PrepareSlots below needs, and registers
        // the fake window for all tables. The ORDERBOOK factory is then added beside that one.
        CShellGatewayFixture::SetUp();
        RegisterWindowFactory(QStringLiteral("ORDERBOOK"),
                              [](QMdiArea* area, int slot, const PendingWindowParams& params) -> CChildFrameBase* {
                                  auto* frame = new CFakeTableFrame(slot, params, area);
                                  const CRequestSocket* s = CVormlinkApp::Instance()->GetSlot(slot);
                                  // The key comes from the slot's own securities, so it can be set
                                  // only once they are loaded. A security that is not found leaves
                                  // the frame without a key.
                                  if (const CLSecurity* row = s->m_SECURITIES.FindSecurity(params.board, params.code))
                                      frame->SetSecurityKey(s->SecurityVariant(*row));
                                  return frame;
                              });
        PrepareSlots({{0, QStringLiteral("demo")}});
    }
    void TearDown() override
    {
        // The terminal is destroyed first, while the factory its windows came from is still
        // registered.
        CShellGatewayFixture::TearDown();
        RegisterWindowFactory(QStringLiteral("ORDERBOOK"), {});
    }
    // Starts the terminal and waits until slot 0 has restored its windows.
    CRequestSocket* StartReady()
    {
        // On a restart the old application must be gone before the new one is built. Start alone
        // would construct the second while the first still existed.
        m_app.reset();
        // Stop has set this flag. Unless it is cleared, TearDown would skip the shutdown of the
        // new application when a test ends early.
        m_bStopped = false;
        if (!Start())
            return nullptr;
        CRequestSocket* s = App().GetSlot(0);
        // Being ready is not enough: tests count windows right after this, so the restore must
        // have finished as well. A timeout returns null, as a failed start does.
        if (!PumpUntil([s] { return s->GetState() == SS_READY && s->m_bRestored.load(); }))
            return nullptr;
        return s;
    }
    QList<CChildFrameBase*> Books() { return FindTableFrames(0, QStringLiteral("ORDERBOOK")); }
};

TEST_F(SlotWindowsGateway, OrderBookWindowsComeBackPerSecurityAfterARestart)
{
    CRequestSocket* s = StartReady();
    ASSERT_NE(s, nullptr);
    ASSERT_GE(s->m_SECURITIES.GetCount(), 3);
    QStringList params;
    // Takes the texts of the first three securities, in table order. The same texts identify the
    // books after the restart, when the old pointers are no longer valid.
    for (CItem* item : s->m_SECURITIES)
        if (params.size() < 3)
            params << s->SecurityVariant(*static_cast<CLSecurity*>(item));
    for (const QString& p : params)
        s->ShowOrderbook(p, 20, 0, 0, 0, 1, -1);
    const QList<CChildFrameBase*> opened = Books();
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0]->SecurityKey(), params[0]);
    // A space other than the default, so that the restart can show that it was saved.
    opened[0]->SetSpace(3);
    // The user closes the second book; the third stays open until the end.
    opened[1]->close();
    PumpEvents();
    Stop();

    // The second run reads the profile file the first one left. The frames in opened belonged to
    // the old application and must not be used from here on.
    s = StartReady();
    ASSERT_NE(s, nullptr);
    QList<CChildFrameBase*> restored = Books();
    // Three books were opened and the second was closed by the user, which leaves the first and
    // the third.
    ASSERT_EQ(restored.size(), 2);
    EXPECT_EQ(restored[0]->SecurityKey(), params[0]);
    EXPECT_EQ(restored[0]->Space(), 3) << "the book came back in its space";
    EXPECT_EQ(restored[1]->SecurityKey(), params[2]);
    EXPECT_NE(s->FindOrderbookTable(params[0]), nullptr);
    EXPECT_EQ(s->FindOrderbookTable(params[1]), nullptr) << "a closed book is not opened again";
    Frame().MdiArea()->tileSubWindows();
    PumpEvents();
    SaveScreenshot(&Frame(), QStringLiteral("app_slot_windows_books_restored"));

    // The gateway drops the first security (its row is marked deleted): the
    // next restore closes that book's window instead of showing it.
    CLSecurity* gone = s->FindSecurityByVariant(params[0]);
    ASSERT_NE(gone, nullptr);
    // Sets the mark directly on the replica's row, keeping its other state bits, instead of having
    // the gateway send a deletion.
    gone->m_nState |= kStateDeleted;
    s->RestoreOrderbookWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    restored = Books();
    ASSERT_EQ(restored.size(), 1);
    EXPECT_EQ(restored[0]->SecurityKey(), params[2]);
    Stop();
}

TEST_F(SlotWindowsGateway, AnUrgentMessageOpensTheMessagesWindow)
{
    CRequestSocket* s = StartReady();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(FindTableFrames(0, QStringLiteral("BCMESSAGES")).isEmpty());
    ASSERT_TRUE(s->ActivateHandle(TableCode::BCMESSAGES, QString(), kNoTableLimit, 1));
    // Waits until ordinary messages are there, so that the check below shows they were received
    // and still opened no window.
    ASSERT_TRUE(PumpUntil([s] { return s->m_BCMESSAGES.GetCount() > 0; }));
    EXPECT_TRUE(FindTableFrames(0, QStringLiteral("BCMESSAGES")).isEmpty()) << "ordinary messages open nothing";

    // Another user of the gateway sends an urgent message to everyone.
    CLMessage message;
    message.URGENCY = QStringLiteral("U");
    message.MSGTEXT = QStringLiteral("Trading halts at noon");
    // The parameter text is built from the interface description the slot itself uses, so it has
    // the field layout the gateway expects.
    const QString params =
        BuildTransactionParams(s->m_brokerIface, TableCode::MESSAGE_SEND, message, 0);
    ASSERT_FALSE(params.isEmpty());
    const gateway::User sender = m_gate.GetScenario().users.value(1);
    // Runs the transaction in the gateway's market, not through the slot's connection. The
    // terminal learns of the message only through its table updates. A negative result would mean
    // a refusal.
    ASSERT_GE(m_gate.Market().Execute(QStringLiteral("MESSAGE_SEND"), params, sender).result, 0);
    ASSERT_TRUE(PumpUntil([] { return FindTableFrames(0, QStringLiteral("BCMESSAGES")).size() == 1; }));
    EXPECT_EQ(s->m_nLastMessageNo, int(s->m_BCMESSAGES.m_nLastMessageNo));
    // The urgent mark has been used up by opening the window.
    EXPECT_EQ(s->m_BCMESSAGES.m_bUrgentMessage, 0);
    PumpEvents();
    // The slot's label (number, then the server) is longer than its box.
    ASSERT_NE(Frame().SlotCombo(), nullptr);
    EXPECT_EQ(Frame().SlotCombo()->lineEdit()->cursorPosition(), 0) << "the box shows the start of the label";
    SaveScreenshot(&Frame(), QStringLiteral("app_slot_windows_urgent_message"));
    Stop();
}

TEST_F(SlotWindowsGateway, TheQuoteFileFollowsTheGatewaysTrades)
{
    // Adds to the profile PrepareSlots has already written. The section ends in 00 for slot 0, and
    // it must be in place before StartReady.
    Prepare([](CProfile& p) {
        const QString section = QStringLiteral("Metastock\\00");
        p.WriteProfileInt(section, QStringLiteral("Metastock"), 1);
        p.WriteProfileString(section, QStringLiteral("ExcelFile"), QStringLiteral("quotes.xlsx"));
        // Row and column 0 put the header at A1, so the data starts in sheet row 2.
        p.WriteProfileInt(section, QStringLiteral("ExcelUpperRow"), 0);
        p.WriteProfileInt(section, QStringLiteral("ExcelLeftColumn"), 0);
        p.WriteProfileInt(section, QStringLiteral("VolumeType"), 1);
    });
    CRequestSocket* s = StartReady();
    ASSERT_NE(s, nullptr);
    const QString path = m_dir.filePath(QStringLiteral("data/quotes.xlsx"));
    // Loads the file anew on each call, because the terminal rewrites it while the test is
    // running.
    auto read = [&path] {
        xlsx::Workbook book;
        book.Load(path);
        return book;
    };
    EXPECT_EQ(read().Text(QStringLiteral("A1")), QStringLiteral("SecName")) << "the header comes with the settings";

    // Every security is marked, one row each below the header.
    std::vector<CLSecurity*> rows;
    for (CItem* item : s->m_SECURITIES) {
        auto* row = static_cast<CLSecurity*>(item);
        row->PersonalExport = 1;
        // The size is taken before the row is added, so the numbers start at 1 and no two
        // securities share a row.
        row->PersonalRow = int(rows.size()) + 1;
        rows.push_back(row);
    }
    // The rows the file shows as the replica has them now; -1 when a row
    // that traded is missing or differs.
    auto exported = [&](QMap<QString, QString>* volumes) {
        // One load serves the whole pass, so all rows are compared with the same state of the
        // file.
        const xlsx::Workbook book = read();
        int count = 0;
        for (const CLSecurity* row : rows) {
            // A security without trades or a last price is neither checked nor counted.
            if (row->NUMTRADES <= 0 || row->LAST <= 0)
                continue;
            // PersonalRow counts from the header: 1 is sheet row 2, hence cells A2, B2 and C2.
            const QString r = QString::number(row->PersonalRow + 1);
            // LAST is a whole number with DECIMALS implied places: 12345 with 2 decimals is
            // compared as 123.45. Negative DECIMALS count as 0.
            const double scale = std::pow(10.0, std::max(row->DECIMALS, 0));
            if (book.Text(QStringLiteral("A") + r) != row->GetDisplayName()
                || std::abs(book.Number(QStringLiteral("B") + r) - row->LAST / scale) > 1e-9
                || book.Number(QStringLiteral("C") + r) != double(row->VOLTODAY))
                return -1;
            // Entries are added row by row, so a pass that ends in -1 can leave the map partly
            // filled.
            if (volumes)
                volumes->insert(row->SECCODE, book.Text(QStringLiteral("C") + r));
            ++count;
        }
        return count;
    };
    QMap<QString, QString> first;
    // Above 0 rules out both results that mean "not yet": 0 when nothing has traded and -1 when
    // the file lags behind the replica. The polling then simply tries again.
    ASSERT_TRUE(PumpUntil([&] { return exported(&first) > 0; })) << "the first refresh fills the file";
    QMap<QString, QString> second;
    ASSERT_TRUE(PumpUntil([&] {
        // Drops what a failed pass left behind, so the comparison with first uses one complete
        // pass.
        second.clear();
        return exported(&second) > 0 && second != first;
    })) << "a later refresh with new trades rewrites their rows";
    // The rewriting of the rows must leave the header in place.
    EXPECT_EQ(read().Text(QStringLiteral("A1")), QStringLiteral("SecName"));
    Stop();
}

} // namespace
