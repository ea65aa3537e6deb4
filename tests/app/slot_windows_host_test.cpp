// The main frame's side of a slot's windows: the frames as the session sees
// them, raising one slot's windows above those of the others, the notices to
// a slot's views, the record a window leaves when the user closes it, the
// security windows the session opens, and the hook a newer terminal's offer
// goes to.
#include "support/ShellFixture.h"

#include "app/ShellMessages.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "tests/support/Screenshot.h"

#include <QMdiArea>

#include <array>
#include <QTest>

namespace {

// A table window that counts the notices its view would get.
class CNoticeFrame : public CFakeTableFrame {
public:
    using CFakeTableFrame::CFakeTableFrame;
    void OnSlotNotice(int message, int wparam, int lparam) override
    {
        m_notices.push_back({message, wparam, lparam});
    }
    std::vector<std::array<int, 3>> m_notices;
};

class SlotWindowHost : public CShellFixture {
protected:
    void SetUp() override
    {
        CShellFixture::SetUp();
        RegisterWindowFactory(QString(), [](QMdiArea* area, int slot, const PendingWindowParams& params) -> CChildFrameBase* {
            return new CNoticeFrame(slot, params, area);
        });
        Prepare([](CProfile& p) { p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("Zoomed"), 0); });
        ASSERT_TRUE(Start());
        Frame().show();
    }
    void TearDown() override
    {
        RegisterFakeTableWindows();
        CShellFixture::TearDown();
    }
    CNoticeFrame* Open(int slot, const QString& table)
    {
        App().SetCurrentSlot(slot);
        App().OpenTableWindow(table, 0, 0, 0, 1);
        return dynamic_cast<CNoticeFrame*>(FindTableFrames(slot, table).value(0));
    }
    QStringList Stacking() const
    {
        QStringList order;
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
    EXPECT_EQ(App().CurrentSlot(), 1);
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
    Frame().ActivateSlotWindow(list[0].id);
    EXPECT_FALSE(securities->isHidden());
    EXPECT_EQ(Frame().MdiArea()->activeSubWindow(), securities);

    // Views of the slot hear of its blocks; the other slot's do not.
    App().GetSlot(2)->NotifyDataLoaded(1, 6);
    EXPECT_EQ(trades->m_notices, (std::vector<std::array<int, 3>>{{WM_SLOT_DATALOADED, 1, 6}}));
    EXPECT_TRUE(other->m_notices.empty());

    // The session closes its windows one at a time; a window gone meanwhile
    // is simply not found.
    const quintptr gone = list[1].id;
    EXPECT_EQ(App().GetSlot(2)->CloseTableWindows(QStringLiteral("TRADES"), QString()), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(FindTableFrames(2, QStringLiteral("TRADES")).isEmpty());
    Frame().CloseSlotWindow(gone);
    EXPECT_EQ(FindTableFrames(3, QStringLiteral("TRADES")).size(), 1);
}

TEST_F(SlotWindowHost, AWindowTheUserClosesIsRecordedAsClosedButNotOneItsSlotCloses)
{
    CRequestSocket* s = App().GetSlot(0);
    Open(0, QStringLiteral("ORDERS"))->SetSpace(3);
    const QString key = s->GetDocumentKey(QStringLiteral("ORDERS"), QString(), QString());
    FindTableFrames(0, QStringLiteral("ORDERS")).value(0)->close();
    PumpEvents();
    EXPECT_EQ(AppProfile()->GetProfileInt(key, QStringLiteral("Closed"), -1), 1);
    EXPECT_EQ(AppProfile()->GetProfileInt(key, QStringLiteral("IsVisible"), -1), 1);
    EXPECT_EQ(AppProfile()->GetProfileInt(key, QStringLiteral("SpaceID"), -1), 3);

    Open(0, QStringLiteral("NEWS"));
    const QString news = s->GetDocumentKey(QStringLiteral("NEWS"), QString(), QString());
    s->m_bClosing = 1;
    FindTableFrames(0, QStringLiteral("NEWS")).value(0)->close();
    s->m_bClosing = 0;
    PumpEvents();
    EXPECT_EQ(AppProfile()->GetProfileInt(news, QStringLiteral("Closed"), -1), -1);
}

TEST_F(SlotWindowHost, SecurityWindowsCarryTheirSecurityAndJoinTheCurrentSpace)
{
    App().m_settings.currentSpace = 0;
    Frame().SetCurrentSpace(6);
    Frame().OpenSecurityWindow(1, QStringLiteral("PLOT"), QStringLiteral("TQBR"), QStringLiteral("SBER"), false,
                               QPoint(), 1);
    // No chart window is registered here: nothing opens.
    EXPECT_TRUE(FindTableFrames(1, QStringLiteral("PLOT")).isEmpty());
    RegisterWindowFactory(QStringLiteral("PLOT"), [](QMdiArea* area, int slot, const PendingWindowParams& params) -> CChildFrameBase* {
        return new CNoticeFrame(slot, params, area);
    });
    Frame().OpenSecurityWindow(1, QStringLiteral("PLOT"), QStringLiteral("TQBR"), QStringLiteral("SBER"), false,
                               QPoint(), 1);
    RegisterWindowFactory(QStringLiteral("PLOT"), {});
    const std::vector<SlotWindowInfo> list = Frame().SlotWindows(1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].security, QStringLiteral("SBER"));
    EXPECT_EQ(list[0].board, QStringLiteral("TQBR"));
    EXPECT_EQ(list[0].space, 6);
    EXPECT_EQ(App().GetSlot(1)->HasTableWindow(QStringLiteral("PLOT"), QStringLiteral("SBER")), 1);
    EXPECT_EQ(App().GetSlot(1)->HasTableWindow(QStringLiteral("PLOT"), QStringLiteral("GAZP")), 0);
}

TEST_F(SlotWindowHost, ANewerTerminalIsOfferedThroughTheHookOncePerRun)
{
    std::vector<int> offers;
    RegisterSlotHook(QStringLiteral("NewVersion"), [&offers](int slot) { offers.push_back(slot); });
    g_bUpgradeOffered = 0;
    Frame().OfferUpgrade(2);
    Frame().OfferUpgrade(500);
    EXPECT_TRUE(offers.empty()) << "not inside the relay's handler";
    PumpEvents();
    RegisterSlotHook(QStringLiteral("NewVersion"), {});
    EXPECT_EQ(offers, std::vector<int>{2});
    EXPECT_EQ(g_bUpgradeOffered.load(), 1);
}

} // namespace
