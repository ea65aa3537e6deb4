// The update dialog: which offer is picked, what Install asks of the slots,
// the loading and writing of the picked file, the damaged file that keeps
// the dialog open, the download mode that no ending leaves behind, and the
// column layout that comes back.
#include "support/UpdateSlots.h"
#include "support/UpdaterWidgets.h"
#include "tests/support/Screenshot.h"

#include "connection/update/UpdateInfoDlg.h"
#include "controls/ListCtrlEx.h"
#include "core/LogSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace updatetest;

namespace {

class UpdateDialogTest : public ::testing::Test {
protected:
    UpdateDialogTest() : m_slots(4)
    {
        // Comes before any dialog is built, as Qt needs its application object before the first
        // widget.
        EnsureWidgets();
        SetMainTrans(1);
        m_env.updateSlots = &m_slots;
        m_env.dataFolder = m_profile.Path(QStringLiteral("data"));
        m_env.programPath = m_profile.Path(QStringLiteral("bin/vormlink"));
        m_env.currentSlot = [] { return 0; };
        m_env.buildNumber = 150427;
        // Slots 1 and 3 get no server, and the test of the empty cells relies on that for slot 3.
        m_slots.SetRemoteServer(0, QStringLiteral("gate-a.example:15005"));
        m_slots.SetRemoteServer(2, QStringLiteral("gate-c.example:15005"));
    }

    // An offer row of the slot; its copy, stamped with the slot, for the dialog.
    std::unique_ptr<CLUpdateInfo> Offer(int slot, const QString& id, int blocks, int size, const QString& name)
    {
        m_slots.Offer(slot, {{"UPDATEID", id}, {"NAME", name}, {"FILENAME", "update.exe"}, {"VERSION", "4.1"},
                             {"RELEASE", "150.500"}, {"PLATFORM", "Win64"}, {"DESCRIPTION", "Fixes"},
                             {"TOTALBLOCKS", blocks}, {"SIZE", size}, {"IMPORTANCE", 2},
                             {"TIME", int64_t(1456818300)}});
        auto e = std::make_unique<CLUpdateInfo>();
        // The row just offered is the last one in the table, so its copy is taken from there.
        const CObListEx* rows = m_slots.UpdateInfoRows(slot);
        *e = *dynamic_cast<const CLUpdateInfo*>(rows->GetAt(rows->GetCount() - 1));
        // The stamp is not part of the row. The dialog needs it for the channel column and to know
        // which slot has to load the chunks.
        e->SlotIndex = slot;
        return e;
    }

    std::unique_ptr<CUpdateInfoDlg> Dialog(CUpdateCheck& check)
    {
        // The dialog does not know the check; it gets the assembling as a callback. The callback
        // holds a reference, so a test must create the check before the dialog to have it
        // destroyed later.
        auto dlg = std::make_unique<CUpdateInfoDlg>(m_slots, [&check](CLUpdateInfo& e) { return check.Assemble(e); });
        // Short intervals, so that the polls and the delay before closing do not slow the tests
        // down.
        dlg->SetIntervals(10, 5, 50);
        return dlg;
    }

    static CListCtrlEx* List(const QWidget* dlg) { return Ctl<CListCtrlEx>(dlg, CUpdateInfoDlg::IDC_FILES); }
    // The button with id 1 installs; the tests press the one with id 2 to cancel.
    static QPushButton* Install(const QWidget* dlg) { return Ctl<QPushButton>(dlg, 1); }
    static QLabel* Status(const QWidget* dlg) { return Ctl<QLabel>(dlg, CUpdateInfoDlg::IDC_STATUS); }
    static QProgressBar* Progress(const QWidget* dlg) { return Ctl<QProgressBar>(dlg, CUpdateInfoDlg::IDC_PROGRESS); }

    // One value for each row from top to bottom, so a single comparison shows both which row is
    // checked and that no other is.
    std::vector<bool> Checks(const QWidget* dlg) const
    {
        std::vector<bool> checks;
        for (int i = 0; i < List(dlg)->GetItemCount(); ++i)
            checks.push_back(List(dlg)->GetCheck(i));
        return checks;
    }

    ScopedProfile m_profile;
    UpdateSlots m_slots;
    UpdateEnvironment m_env;
    UpdateEntries m_written;
};

} // namespace

TEST_F(UpdateDialogTest, OnlyOneOfferIsCheckedAndInstallWantsExactlyOne)
{
    CUpdateCheck check(m_env, m_written);
    auto dlg = Dialog(check);
    // Each insertion checks the new row and clears the one before, so after three of them the
    // check is on the third.
    dlg->AddEntry(Offer(0, "A", 3, 3000, "Terminal"));
    dlg->AddEntry(Offer(2, "B", 2, 2000, "Terminal"));
    dlg->AddEntry(Offer(2, "C", 1, 1000, "Help files"));
    dlg->show();

    EXPECT_EQ(Checks(dlg.get()), (std::vector<bool>{false, false, true})) << "the last row inserted stays checked";
    EXPECT_TRUE(Install(dlg.get())->isEnabled());
    EXPECT_FALSE(Status(dlg.get())->isVisible());
    EXPECT_FALSE(Progress(dlg.get())->isVisible());
    // All four slots are counted, although the offers come from 0 and 2 alone.
    EXPECT_EQ(m_slots.SlotsInDownloadMode(), 4) << "opening stops every slot's polling";
    EXPECT_FALSE(SaveScreenshot(dlg.get(), QStringLiteral("update_dialog_offers")).isEmpty());

    // Clearing the last check leaves nothing to install, so the button must go dead until a row is
    // checked again.
    List(dlg.get())->SetCheck(2, false);
    EXPECT_EQ(Checks(dlg.get()), (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(Install(dlg.get())->isEnabled());
    // Row 2 is checked again first, so that checking row 0 has to take the check away from it.
    List(dlg.get())->SetCheck(2, true);
    List(dlg.get())->SetCheck(0, true);
    EXPECT_EQ(Checks(dlg.get()), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(Install(dlg.get())->isEnabled());

    EXPECT_EQ(List(dlg.get())->GetItemText(0, 3), QStringLiteral("00: gate-a.example:15005"));
    // Put together from VERSION "4.1", RELEASE "150.500" and PLATFORM "Win64".
    EXPECT_EQ(List(dlg.get())->GetItemText(1, 1), QStringLiteral("4.1.150.500 Win64"));
    EXPECT_EQ(List(dlg.get())->GetItemText(2, 0), QStringLiteral("Help files"));
    dlg->reject();
    EXPECT_EQ(m_slots.SlotsInDownloadMode(), 0);
}

TEST_F(UpdateDialogTest, CellsThatCannotBeShownStayEmpty)
{
    CUpdateCheck check(m_env, m_written);
    auto dlg = Dialog(check);
    CLUpdateInfo e;
    e.SlotIndex = 3;   // no server set: the channel shows the slot alone
    e.TIME = 1456818300;
    // The expected text is worked out in local time, as the date near midnight depends on the time
    // zone of the machine.
    const QString date = QDateTime::fromSecsSinceEpoch(e.TIME).date().toString(QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(dlg->CellText(e, 2), date);
    EXPECT_EQ(dlg->CellText(e, 3), QStringLiteral("03: "));
    // One second before 1970, and 2 to the power of 40 seconds, which lies more than 34000 years
    // ahead: both must give an empty cell and not an odd date.
    for (int64_t bad : {int64_t(-1), int64_t(1) << 40}) {
        e.TIME = bad;
        EXPECT_EQ(dlg->CellText(e, 2), QString()) << bad;
    }
    m_slots.RemoveSlot(3);
    EXPECT_EQ(dlg->CellText(e, 3), QString()) << "a slot that is gone has no channel";
}

TEST_F(UpdateDialogTest, InstallWaitsForEveryAnnouncedBlockAndCancelEndsTheDownloadMode)
{
    CUpdateCheck check(m_env, m_written);
    auto dlg = Dialog(check);
    // The slot announces two files; only one can be picked, yet the chunks
    // of both arrive and are counted.
    m_slots.Offer(2, {{"UPDATEID", "HELP"}, {"FILENAME", "vormlink.chm"}, {"RELEASE", "150.500"}, {"TOTALBLOCKS", 5}});
    // Together with the 5 blocks of the help file this makes the total of 8 that the dialog waits
    // for.
    dlg->AddEntry(Offer(2, "EXE", 3, 3000, "Terminal"));
    dlg->show();
    QTest::mouseClick(Install(dlg.get()), Qt::LeftButton);

    EXPECT_EQ(dlg->Total(), 8);
    EXPECT_EQ(Progress(dlg.get())->maximum(), 8);
    EXPECT_TRUE(Progress(dlg.get())->isVisible());
    EXPECT_EQ(Status(dlg.get())->text(), QStringLiteral("Loading updates..."));
    // The list is locked while loading, so the pick cannot change under a running download.
    EXPECT_FALSE(List(dlg.get())->isEnabled());
    EXPECT_FALSE(Install(dlg.get())->isEnabled());
    // The download mode covers every slot, but the request goes just to the slot of the picked
    // offer.
    EXPECT_TRUE(m_slots.DownloadRequested(2));
    EXPECT_FALSE(m_slots.DownloadRequested(0));

    // The picked file is complete after these three chunks. The dialog still waits, because it
    // compares the count with all 8 announced blocks.
    m_slots.SendFile(2, QStringLiteral("EXE"), Pattern(3000), 3);
    PumpUntil([&] { return Progress(dlg.get())->value() == 3; });
    EXPECT_EQ(Progress(dlg.get())->value(), 3);
    EXPECT_TRUE(dlg->Polling()) << "three of eight chunks: still loading";
    EXPECT_FALSE(SaveScreenshot(dlg.get(), QStringLiteral("update_dialog_loading")).isEmpty());

    QTest::mouseClick(Ctl<QPushButton>(dlg.get(), 2), Qt::LeftButton);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    // Cancel in the middle of a download must clear both the mode and the request, or the slots
    // would stay out of their normal polling.
    EXPECT_EQ(m_slots.SlotsInDownloadMode(), 0);
    EXPECT_FALSE(m_slots.DownloadRequested(2));
    EXPECT_TRUE(m_written.empty());
}

TEST_F(UpdateDialogTest, PickedFileIsWrittenThenTheDialogEndsWithOk)
{
    CUpdateCheck check(m_env, m_written);
    auto dlg = Dialog(check);
    const QByteArray file = Pattern(60000);
    dlg->AddEntry(Offer(0, "EXE", 10, int(file.size()), "Terminal"));
    // The chunks come some time after the request, in reverse order.
    m_slots.m_onRequest = [&](int slot) {
        // The slot is captured by value, since the parameter is gone when the timer fires. The
        // file is captured by reference and lives until the end of the test, which pumps events
        // until the dialog has closed.
        QTimer::singleShot(30, [&, slot] {
            ChunkFaults faults;
            faults.reversed = true;
            m_slots.SendFile(slot, QStringLiteral("EXE"), file, 10, faults);
        });
    };
    dlg->show();
    QTest::mouseClick(Install(dlg.get()), Qt::LeftButton);
    // Done comes before the dialog closes. The gap between them is the time in which the final
    // status can be read and the picture taken.
    ASSERT_TRUE(PumpUntil([&] { return dlg->Done(); }));
    EXPECT_EQ(Status(dlg.get())->text(), QStringLiteral("Updates loaded. Restarting terminal..."));
    EXPECT_FALSE(SaveScreenshot(dlg.get(), QStringLiteral("update_dialog_written")).isEmpty());
    // The dialog closes by itself after the delay; no second click is sent.
    ASSERT_TRUE(PumpUntil([&] { return !dlg->isVisible(); }));
    EXPECT_EQ(dlg->result(), QDialog::Accepted);

    QFile written(QDir(m_env.dataFolder).filePath(QStringLiteral("update.exe")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), file);
    ASSERT_EQ(m_written.size(), 1u);
    EXPECT_EQ(m_slots.SlotsInDownloadMode(), 0);
}

TEST_F(UpdateDialogTest, DamagedFileKeepsTheDialogOpenWithTheError)
{
    CUpdateCheck check(m_env, m_written);
    auto dlg = Dialog(check);
    const QByteArray file = Pattern(5000);
    dlg->AddEntry(Offer(1, "EXE", 5, int(file.size()), "Terminal"));
    ChunkFaults faults;
    faults.corrupt = 3;
    // The chunks are already there before the click. All 5 of 5 are counted, so the loading ends
    // normally and the fault shows up only when the file is assembled.
    m_slots.SendFile(1, QStringLiteral("EXE"), file, 5, faults);
    dlg->show();
    QTest::mouseClick(Install(dlg.get()), Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return !dlg->Polling(); }));

    EXPECT_EQ(Status(dlg.get())->text(), QStringLiteral("**Error** Update file is incomplete or damaged."));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->Done());
    // The list is unlocked again, so another offer can be picked after the failure.
    EXPECT_TRUE(List(dlg.get())->isEnabled());
    EXPECT_TRUE(m_written.empty());
    EXPECT_FALSE(QFile::exists(QDir(m_env.dataFolder).filePath(QStringLiteral("update.exe"))));
    EXPECT_FALSE(SaveScreenshot(dlg.get(), QStringLiteral("update_dialog_damaged")).isEmpty());
    // Its poll has stopped: nothing is left that could press OK.
    EXPECT_FALSE(dlg->Polling());
    // Lets pending timers run, so that a late OK would show in the next check.
    PumpEvents();
    EXPECT_TRUE(dlg->isVisible()) << "no OK follows an unwritten file";
    dlg->reject();
}

TEST_F(UpdateDialogTest, ColumnLayoutAndPlacementComeBack)
{
    CUpdateCheck check(m_env, m_written);
    {
        auto dlg = Dialog(check);
        dlg->AddEntry(Offer(0, "A", 1, 10, "Terminal"));
        dlg->show();
        // 311 and the moved column are unlikely to match a default, so finding them again means
        // they were restored.
        List(dlg.get())->SetColumnWidth(4, 311);
        List(dlg.get())->GetFlatHeader()->moveSection(0, 2);
        dlg->resize(700, 380);
        // Ends with Cancel: the layout has to be kept for this ending too. The block then destroys
        // the first dialog before the second is built.
        dlg->reject();
    }
    auto dlg = Dialog(check);
    dlg->AddEntry(Offer(0, "A", 1, 10, "Terminal"));
    dlg->show();
    EXPECT_EQ(List(dlg.get())->GetColumnWidth(4), 311);
    // Logical column 0 was moved from visual position 0 to 2, so its visual index is the value to
    // compare.
    EXPECT_EQ(List(dlg.get())->GetFlatHeader()->visualIndex(0), 2);
    EXPECT_EQ(dlg->size(), QSize(700, 380));
    dlg->reject();
}
