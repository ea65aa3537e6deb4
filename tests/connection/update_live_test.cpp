// The update check of a running terminal against the local gateway: the
// slot logs in, the gateway's UPDATE_INFO offers a newer installer, the
// check starts by itself through the main window, Install puts the slots
// into the download mode, the slot's worker loads UPDATE_DATA, and the file
// written is the one offered, its script beside it.
#include "support/LiveTerminal.h"
#include "support/UpdaterWidgets.h"
#include "tests/support/Screenshot.h"

#include "app/MainFrame.h"
#include "app/ShellUtilities.h"
#include "app/VormlinkApp.h"
#include "connection/UpdaterShell.h"
#include "connection/update/UpdateInfoDlg.h"
#include "platform/DataFolder.h"
#include "session/RequestSocket.h"
#include "tools/gateway/LocalGateway.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

using namespace updatetest;

namespace {

// The application's updater with the dialog answered: Install, then the
// wait until the file is loaded. Everything else is the shell's own.
class InstallingShell : public CUpdaterShellDefaults {
public:
    explicit InstallingShell(QString folder) : m_folder(std::move(folder)) {}
    QString ProgramPath() const override { return QDir(m_folder).filePath(QStringLiteral("bin/vormlink")); }
    void UpdatePrepared(const QString& script, const QString& backup) override { m_prepared << script << backup; }
    void ShowNoUpdates(const QString& caption) override { m_noUpdates << caption; }
    int RunModal(QDialog& dialog) override
    {
        auto* dlg = dynamic_cast<CUpdateInfoDlg*>(&dialog);
        if (!dlg)
            return QDialog::Rejected;
        ++m_nDialogs;
        dlg->SetIntervals(10, 5, 30);
        dlg->show();
        SaveScreenshot(dlg, QStringLiteral("update_live_offer"));
        QTest::mouseClick(Ctl<QPushButton>(dlg, 1), Qt::LeftButton);
        if (const CVormlinkApp* app = CVormlinkApp::Instance())
            for (int i = 0; i < app->SlotCount(); ++i)
                m_downloadMode.push_back(app->GetSlot(i)->m_bDownloadMode.load() != 0);
        PumpUntil([&] { return !dlg->isVisible() || (!dlg->Polling() && !dlg->Done()); });
        if (dlg->isVisible())
            QTest::mouseClick(Ctl<QPushButton>(dlg, 2), Qt::LeftButton);
        return dlg->result();
    }

    QString m_folder;
    QStringList m_prepared, m_noUpdates;
    std::vector<bool> m_downloadMode;
    int m_nDialogs = 0;
};

class UpdateLiveTest : public LiveTerminalTest {
protected:
    void SetUp() override
    {
        LiveTerminalTest::SetUp();
        // The answering updater in place of the shell's.
        SetUpdaterShell(&m_shell);
    }

    bool Start()
    {
        return StartTerminal({QStringLiteral("demo")}, [](CProfile& p) {
            p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("AutoCheckForUpdates"), 1);
        });
    }

    static QByteArray Installer(qsizetype size)
    {
        QByteArray b(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            b[i] = char((i * 37 + i / 509) & 0xFF);
        return b;
    }

    InstallingShell m_shell{m_dir.path()};
};

TEST_F(UpdateLiveTest, AnOfferedInstallerIsLoadedByTheSlotsWorkerAndWrittenAsOffered)
{
    const QByteArray content = Installer(200 * 1024);
    gateway::UpdateOffer offer;
    offer.content = content;
    offer.chunks = 50;
    offer.outOfOrder = true;
    m_gate.Market().OfferUpdate(offer);
    ASSERT_TRUE(Start());

    // The check starts by itself once UPDATE_INFO arrived, and ends after
    // the file was written.
    ASSERT_TRUE(PumpUntil([&] { return m_shell.m_nDialogs > 0; })) << "no update check started";
    ASSERT_TRUE(PumpUntil([&] { return !m_shell.m_prepared.isEmpty(); })) << "nothing was prepared";
    EXPECT_EQ(m_shell.m_nDialogs, 1);
    ASSERT_FALSE(m_shell.m_downloadMode.empty());
    for (bool mode : m_shell.m_downloadMode)
        EXPECT_TRUE(mode) << "every slot stops polling its other tables while the file loads";

    QFile file(QDir(AppDataFolder()).filePath(QStringLiteral("update.exe")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == content) << "the written file is the offered one";
    EXPECT_EQ(m_shell.m_prepared.value(0), QDir(AppDataFolder()).filePath(QStringLiteral("update.cmd")));
    for (int i = 0; i < m_app->SlotCount(); ++i)
        EXPECT_EQ(m_app->GetSlot(i)->m_bDownloadMode.load(), 0) << "slot " << i << " polls again";
    EXPECT_EQ(m_app->GetSlot(0)->GetState(), SS_READY);
}

} // namespace
