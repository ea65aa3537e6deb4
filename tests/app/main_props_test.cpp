// The main properties: the slot count lowered (connected slots closed
// first) and raised, clamps, the dialog's own opacity, Cancel, Auto Apply,
// Load From Default and the lock password.
#include "support/ShellFixture.h"

#include "app/AppSettings.h"
#include "app/MainProps.h"
#include "controls/ComboBoxAuto.h"
#include "controls/ControlSettings.h"
#include "controls/PropertyGrid.h"
#include "session/PasswordDigest.h"
#include "session/RequestSocket.h"
#include "tests/support/Screenshot.h"
#include "tools/gateway/LocalGateway.h"
#include "tools/gateway/Market.h"

#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>

namespace {

// The settings hold the lock password as a hex digest, so expected values have to pass through the
// same hash before they are compared.
QString Digest(const QString& text)
{
    QString hex;
    HashStringHex(text, hex);
    return hex;
}

// What the grid reports after the user edited an item.
void EditInt(CMainProps& dialog, int nameId, int value)
{
    // Properties are addressed by name id, and the grid works with item indexes. A negative index
    // means the dialog has no such property, and the helper stops before touching the grid.
    const int item = dialog.ItemOf(nameId);
    ASSERT_GE(item, 0) << nameId;
    dialog.Grid()->SetItemInt(item, value);
    // The dialog is told only which item changed, so the new value must already be in the grid
    // when this is called. The two helpers below keep the same order.
    dialog.OnPropertyChanged(item);
}
void EditText(CMainProps& dialog, int nameId, const QString& text)
{
    const int item = dialog.ItemOf(nameId);
    ASSERT_GE(item, 0) << nameId;
    dialog.Grid()->SetItemText(item, text);
    dialog.OnPropertyChanged(item);
}
void EditBool(CMainProps& dialog, int nameId, bool value)
{
    const int item = dialog.ItemOf(nameId);
    ASSERT_GE(item, 0) << nameId;
    dialog.Grid()->SetItemBool(item, value);
    dialog.OnPropertyChanged(item);
}

class MainProps : public CShellFixture {
protected:
    // Only the profile is prepared here. Start is left to each test, because some of them first
    // write more settings that the application has to find when it starts.
    void SetUp() override
    {
        CShellFixture::SetUp();
        Prepare([](CProfile& p) { p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("Zoomed"), 0); });
    }
};

TEST_F(MainProps, SlotCountIsClampedAndRaisingLoadsTheNewSlotsInPlace)
{
    Prepare([](CProfile& p) {
        p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("MaxSlots"), 10);
        // Slots are numbered from 0, so with a count of 10 the sections 10 and 11 belong to slots
        // that do not exist yet. Their values can appear only if raising the count loads the new
        // slots from the profile.
        p.WriteProfileString(QStringLiteral("Initialization\\10"), QStringLiteral("SlotCaption"), QStringLiteral("Ten"));
        p.WriteProfileString(QStringLiteral("Initialization\\11"), QStringLiteral("RemoteServer"), QStringLiteral("eleven"));
    });
    ASSERT_TRUE(Start());
    ASSERT_EQ(App().SlotCount(), 10);
    // The addresses are kept to show that raising the count leaves the old slot objects where they
    // are, and later to look at one that was removed.
    std::vector<CRequestSocket*> before;
    for (int i = 0; i < 10; ++i)
        before.push_back(App().GetSlot(i));
    CMainProps dialog(&Frame());
    dialog.show();
    EXPECT_FALSE(dialog.ApplyButton()->isEnabled());
    EditInt(dialog, 4093, 12);
    EXPECT_TRUE(dialog.ApplyButton()->isEnabled());
    EXPECT_EQ(App().SlotCount(), 10) << "nothing before Apply";
    QTest::mouseClick(dialog.ApplyButton(), Qt::LeftButton);
    ASSERT_EQ(App().SlotCount(), 12);
    EXPECT_EQ(App().GetSlot(10)->m_strCaption, QStringLiteral("Ten"));
    EXPECT_EQ(App().GetSlot(11)->m_strServer, QStringLiteral("eleven"));
    EXPECT_EQ(App().GetSlot(11)->m_nSlot, 11);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(App().GetSlot(i), before[size_t(i)]) << i;
    EXPECT_FALSE(dialog.ApplyButton()->isEnabled());
    EXPECT_EQ(Frame().SlotCombo()->count(), 12);

    struct Case {
        int typed, count;
    };
    // The count is held between 1 and 100, so 0 and -3 both become 1 and 500 becomes 100. The
    // order also makes the count go down, up and down again, ending at a single slot.
    for (const Case& c : {Case{0, 1}, Case{500, 100}, Case{-3, 1}}) {
        EditInt(dialog, 4093, c.typed);
        dialog.Apply();
        EXPECT_EQ(App().SlotCount(), c.count) << c.typed;
        EXPECT_EQ(App().m_settings.maxSlots, c.count) << c.typed;
    }
    // A worker past its stop time-limit or a transaction on the automation
    // pool may still hold a removed slot: it must outlive the lowering.
    EXPECT_NE(App().GetSlot(5), before[5]);
    // Slot 5 left the application when the count fell to 1, yet the old object can still be read
    // through the saved pointer, with its number unchanged and its state disconnected.
    EXPECT_EQ(before[5]->m_nSlot, 5);
    EXPECT_EQ(before[5]->GetState(), SS_DISCONNECTED);
    SaveScreenshot(&dialog, QStringLiteral("app_main_properties"));
}

TEST_F(MainProps, TheHistoryServerChangesOnlyUnderTheHistoryLock)
{
    ASSERT_TRUE(Start());
    CMainProps dialog(&Frame());
    dialog.show();
    EditText(dialog, 2373, QStringLiteral("history.example:7000"));
    // A chart loader on another thread holds the lock for a while: Apply
    // waits for it instead of changing the value under the loader. What is
    // compared is the order of the two ends, not how long either took.
    std::promise<void> held;
    // Atomic because the loader thread writes it while the main thread reads it.
    std::atomic<bool> released{false};
    std::thread loader([&] {
        std::lock_guard guard(HistoryLock());
        // Signalled only once the lock is taken. The main thread waits for this before calling
        // Apply, so Apply cannot get to the lock first.
        held.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Set while the guard is still held, since the guard ends with the lambda. Whoever gets
        // the lock afterwards is therefore sure to see true.
        released = true;
    });
    held.get_future().wait();
    dialog.Apply();
    // Read before join, because after it the flag would be true whether or not Apply had waited.
    const bool appliedAfterTheLoader = released.load();
    loader.join();
    EXPECT_TRUE(appliedAfterTheLoader);
    EXPECT_EQ(HistoryServer(App().m_settings), QStringLiteral("history.example:7000"));
}

TEST_F(MainProps, ModalOpacityIsAtLeastHalfForThisDialogAndAsSetForLaterOnes)
{
    ASSERT_TRUE(Start());
    CMainProps dialog(&Frame());
    dialog.show();
    EXPECT_EQ(dialog.windowOpacity(), 1.0);
    EditInt(dialog, 4316, 30);
    dialog.Apply();
    // The dialog shows itself at no less than 50 percent: half of 255 is 127.5, which comes down
    // to 127. The value for later dialogs stays at the 30 that was set, and 30 percent of 255 is
    // 76.5, giving the alpha of 76 below.
    EXPECT_EQ(int(std::lround(dialog.windowOpacity() * 255)), 127);
    EXPECT_EQ(ModalDialogsOpacity(), 30);
    EXPECT_EQ(ModalDialogAlpha(), 76);
    EditInt(dialog, 4316, 250);
    dialog.Apply();
    EXPECT_EQ(App().m_settings.modalDialogsOpacity, 100) << "clamped";
    EXPECT_EQ(dialog.windowOpacity(), 1.0);
}

TEST_F(MainProps, CancelAfterEditsKeepsTheApplicationsValues)
{
    ASSERT_TRUE(Start());
    // A copy and not a reference, so the values can be compared after the dialog is gone.
    const AppSettings before = App().m_settings;
    {
        CMainProps dialog(&Frame());
        dialog.show();
        // The test means something only with Auto Apply off; with it on, the edits would be
        // applied before Cancel could drop them.
        ASSERT_EQ(dialog.m_bAutoApply, 0);
        EditInt(dialog, 4093, 5);
        EditBool(dialog, 4245, !before.digitGrouping);
        EditText(dialog, 2373, QStringLiteral("other:1"));
        EditText(dialog, 4278, QStringLiteral("pw"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ctl2")), Qt::LeftButton);
    }
    // The profile of this test names no MaxSlots, so 32 is the count the application started with,
    // and the edit to 5 left no trace.
    EXPECT_EQ(App().SlotCount(), 32);
    EXPECT_EQ(App().m_settings.digitGrouping, before.digitGrouping);
    EXPECT_EQ(App().m_settings.historyServer, before.historyServer);
    EXPECT_EQ(App().m_settings.password, before.password);
}

TEST_F(MainProps, AutoApplyAppliesEachEditButLoadFromDefaultWaitsForApply)
{
    Prepare([](CProfile& p) {
        p.WriteProfileInt(QStringLiteral("Dialogs\\MainProps"), QStringLiteral("AutoApply"), 1);
        // These values sit in a section of their own, which is not used at startup: the
        // application still begins with 32 slots and a period of 30. They come in only through
        // Load From Default.
        p.WriteProfileInt(QStringLiteral("Initialization_Default"), QStringLiteral("MaxSlots"), 8);
        p.WriteProfileInt(QStringLiteral("Initialization_Default"), QStringLiteral("ResourcesRefreshPeriod"), 45);
    });
    ASSERT_TRUE(Start());
    CMainProps dialog(&Frame());
    dialog.show();
    ASSERT_EQ(dialog.m_bAutoApply, 1);
    EditText(dialog, 4278, QStringLiteral("pw"));
    EXPECT_EQ(App().m_settings.password, Digest(QStringLiteral("pw")));
    // The edit has already gone through, so nothing is left for the button to apply.
    EXPECT_FALSE(dialog.ApplyButton()->isEnabled());
    // An empty password text is no password.
    EditText(dialog, 4278, QString());
    EXPECT_EQ(App().m_settings.password, Digest(QString()));
    EXPECT_FALSE(App().HasLockPassword());

    dialog.OnCommand(CMainProps::ID_LOAD_DEFAULT);
    // Loading the defaults fills the grid only. The button becomes enabled, while the application
    // keeps 32 and 30 until it is pressed.
    EXPECT_TRUE(dialog.ApplyButton()->isEnabled());
    EXPECT_EQ(App().SlotCount(), 32);
    EXPECT_EQ(App().m_settings.resourcesRefreshPeriod, 30);
    int shown = 0;
    // The grid already shows the default of 8 although the application still has 32 slots.
    ASSERT_TRUE(dialog.Grid()->GetItemInt(dialog.ItemOf(4093), shown));
    EXPECT_EQ(shown, 8);
    QTest::mouseClick(dialog.ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(App().SlotCount(), 8);
    EXPECT_EQ(App().m_settings.resourcesRefreshPeriod, 45);
}

// Two slots beyond the new count are connected to the gateway.
class MainPropsGateway : public CShellGatewayFixture {
protected:
    void SetUp() override
    {
        CShellGatewayFixture::SetUp();
        PrepareSlots({{12, QStringLiteral("demo")}, {25, QStringLiteral("trader2")}});
    }
};

TEST_F(MainPropsGateway, LoweringTheCountClosesConnectedSlotsBeforeTheyGo)
{
    ASSERT_TRUE(Start());
    CRequestSocket* twelve = App().GetSlot(12);
    CRequestSocket* twentyFive = App().GetSlot(25);
    // Both slots must be fully connected first, or lowering the count would have no live
    // connection to close.
    ASSERT_TRUE(PumpUntil([&] { return twelve->GetState() == SS_READY && twentyFive->GetState() == SS_READY; }));
    // The current slot is picked from those about to go. With 10 slots left the highest number is
    // 9, so the selection has to move from 20 to 9.
    App().SetCurrentSlot(20);
    CRequestSocket* nine = App().GetSlot(9);
    CMainProps dialog(&Frame());
    dialog.show();
    EditInt(dialog, 4093, 10);
    QTest::mouseClick(dialog.ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(App().SlotCount(), 10);
    EXPECT_EQ(App().CurrentSlot(), 9);
    EXPECT_EQ(App().GetSlot(9), nine);
    EXPECT_EQ(App().GetSlot(12), nullptr);
    // Slots 0 to 9 were never connected, so all ten that remain count as disconnected.
    EXPECT_EQ(App().CountDisconnectedSlots(), 10);
}

} // namespace
