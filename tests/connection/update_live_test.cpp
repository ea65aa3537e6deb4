// The update check of a running terminal against the local gateway: the
// slot logs in, the gateway's UPDATE_INFO offers a newer installer, the
// check starts by itself through the main window, Install puts the slots
// into the download mode, the slot's worker loads UPDATE_DATA, and the file
// written is the one offered, its script beside it.
#include "support/UpdaterWidgets.h"
#include "tests/support/Screenshot.h"

#include "app/AppMessageBox.h"
#include "app/MainFrame.h"
#include "app/ShellRegistry.h"
#include "app/ShellUtilities.h"
#include "app/VormlinkApp.h"
#include "connection/ConnectionDialogs.h"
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
class InstallingShell : public IUpdaterShell {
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
        PumpUntil([&] { return !dlg->isVisible() || (!dlg->Polling() && !dlg->Done()); }, 60000);
        if (dlg->isVisible())
            QTest::mouseClick(Ctl<QPushButton>(dlg, 2), Qt::LeftButton);
        return dlg->result();
    }

    QString m_folder;
    QStringList m_prepared, m_noUpdates;
    std::vector<bool> m_downloadMode;
    int m_nDialogs = 0;
};

class UpdateLiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureWidgets();
        ASSERT_TRUE(m_dir.isValid());
        m_oldDataDir = qgetenv(kDataDirEnv);
        qputenv(kDataDirEnv, m_dir.filePath(QStringLiteral("data")).toUtf8());
        QDir().mkpath(m_dir.filePath(QStringLiteral("bin")));
        QFile program(m_dir.filePath(QStringLiteral("bin/vormlink")));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("program");
        program.close();
        // The commands and dialogs of this folder, then the scripted connect
        // dialog and the answering updater in place of the shell's.
        RegisterConnectionWindows();
        SetAppBoxHandler([this](QWidget*, const AppBox& box) {
            m_boxes << box.caption + u'|' + box.text;
            return 1;
        });
        SetConnectDialogHook([](QWidget*, int, ConnectDialogValues& values) {
            values.password = values.login;
            return true;
        });
        SetUpdaterShell(&m_shell);
    }
    void TearDown() override
    {
        if (m_app) {
            if (m_app->MainFrame())
                m_app->MainFrame()->DisconnectAll();
            PumpUntil([this] {
                for (int i = 0; i < m_app->SlotCount(); ++i)
                    if (m_app->GetSlot(i)->Worker())
                        return false;
                return true;
            }, 20000);
            m_app->ExitInstance();
            m_app.reset();
        }
        m_gate.Stop();
        SetUpdaterShell(nullptr);
        SetConnectDialogHook({});
        SetAppBoxHandler({});
        if (m_oldDataDir.isEmpty())
            qunsetenv(kDataDirEnv);
        else
            qputenv(kDataDirEnv, m_oldDataDir);
    }

    bool Start()
    {
        QString error;
        if (!m_gate.Start(0, QStringLiteral("127.0.0.1"), &error))
            return false;
        const QString profilePath = m_dir.filePath(QStringLiteral("config/Vormlink.ini"));
        {
            CProfile p(profilePath);
            p.WriteProfileString(QStringLiteral("Initialization\\00"), QStringLiteral("RemoteServer"), QStringLiteral("127.0.0.1"));
            p.WriteProfileInt(QStringLiteral("Initialization\\00"), QStringLiteral("RemotePort"), m_gate.Port());
            p.WriteProfileString(QStringLiteral("Initialization\\00"), QStringLiteral("Login"), QStringLiteral("demo"));
            p.WriteProfileInt(QStringLiteral("Initialization\\00"), QStringLiteral("ShowConnectBox"), 1);
            p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("AutoCheckForUpdates"), 1);
            p.Flush();
        }
        AppStartOptions options;
        options.profilePath = profilePath;
        options.programName = QStringLiteral("updatetest");
        options.screen = QRect(0, 0, 1200, 900);
        options.libraryFolders = QStringList{m_dir.filePath(QStringLiteral("program"))};
        m_app = std::make_unique<CVormlinkApp>(options);
        return m_app->InitInstance();
    }

    static QByteArray Installer(qsizetype size)
    {
        QByteArray b(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            b[i] = char((i * 37 + i / 509) & 0xFF);
        return b;
    }

    QTemporaryDir m_dir;
    QByteArray m_oldDataDir;
    gateway::CLocalGateway m_gate{gateway::Scenario::Demo()};
    std::unique_ptr<CVormlinkApp> m_app;
    InstallingShell m_shell{m_dir.path()};
    QStringList m_boxes;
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
    ASSERT_TRUE(PumpUntil([&] { return m_shell.m_nDialogs > 0; }, 30000)) << "no update check started";
    ASSERT_TRUE(PumpUntil([&] { return !m_shell.m_prepared.isEmpty(); }, 60000)) << "nothing was prepared";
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
