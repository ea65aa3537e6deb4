// The whole update check over the local gateway's tables: the sessions of
// the slot array hold the UPDATE_INFO and UPDATE_DATA blocks the gateway
// serves, the check offers its file, the dialog puts the slots into the
// download mode and has one of them load UPDATE_DATA, and the file written
// is the one the gateway offered, or, with a damaged chunk, nothing.
#include "support/UpdaterWidgets.h"
#include "tests/support/Screenshot.h"

#include "connection/UpdaterShell.h"
#include "connection/update/UpdateInfoDlg.h"
#include "core/LogSettings.h"
#include "core/Version.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"
#include "tools/gateway/Market.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace updatetest;

namespace {

// The code ActivateTable must receive. A request for another table is recorded but loads nothing.
constexpr int kUpdateDataTable = 721;

// Owns the sessions and gives out plain pointers. An index outside the array gives null, so a
// caller may ask for a slot that does not exist.
class Sessions : public ISlotArray {
public:
    int SlotCount() const override { return int(m_slots.size()); }
    CRequestSocket* GetSlot(int slot) const override
    {
        return slot >= 0 && slot < SlotCount() ? m_slots[size_t(slot)].get() : nullptr;
    }
    std::vector<std::unique_ptr<CRequestSocket>> m_slots;
};

// The part of the application the check talks to; the main window's open of
// UPDATE_DATA hands the gateway's block to the slot's replica, as the
// worker and the relay do, a moment after the request.
class GatewayShell : public CUpdaterShellDefaults {
public:
    // Keeps references to the market and the sessions, so both must outlive the shell; the folder
    // is its own copy.
    GatewayShell(gateway::CMarket& market, Sessions& sessions, QString folder)
        : m_market(market), m_sessions(sessions), m_folder(std::move(folder))
    {
    }

    QString VersionCaption() const override { return QStringLiteral("Vormlink 2.0 (build 150427)"); }
    // The same slot that offers the file in the first test below.
    int CurrentSlot() const override { return 1; }
    QString ProgramPath() const override { return QDir(m_folder).filePath(QStringLiteral("bin/Vormlink.exe")); }
    QString DataFolder() const override { return QDir(m_folder).filePath(QStringLiteral("data")); }
    void ShowNoUpdates(const QString& caption) override { m_noUpdates.append(caption); }
    void UpdatePrepared(const QString& script, const QString& backup) override
    {
        // The script goes first and the backup folder second; the tests read them as elements 0
        // and 1.
        m_prepared.append(script);
        m_prepared.append(backup);
    }

    // Records the state at the moment of the request, because both flags are cleared again by the
    // time the check returns and a test could no longer see them.
    void ActivateTable(int slot, int tableCode) override
    {
        m_activated.push_back({slot, tableCode});
        // Adds one value for each session, so the list matches three slots just when a single
        // request was made.
        for (const auto& s : m_sessions.m_slots)
            m_modeAtRequest.push_back(s->m_bDownloadMode.load() != 0);
        m_requestedAtRequest = m_sessions.GetSlot(slot)->m_bDownloadRequested.load() != 0;
        // The answer arrives later, while RunModal pumps events, so the dialog has to poll for it
        // as it would with a real worker. The timer uses this, so the shell must still exist when
        // it fires.
        QTimer::singleShot(20, [this, slot, tableCode] {
            if (tableCode == kUpdateDataTable)
                Load(m_sessions.GetSlot(slot)->m_UPDATE_DATA, "UPDATE_DATA");
        });
    }

    // Plays the user: shows the dialog, presses Install, waits for one of the two endings and
    // returns the dialog's own result, which decides whether the installation follows.
    int RunModal(QDialog& dialog) override
    {
        auto* dlg = dynamic_cast<CUpdateInfoDlg*>(&dialog);
        // A dialog of another kind counts as cancelled, so the test cannot hang on it.
        if (!dlg)
            return QDialog::Rejected;
        dlg->SetIntervals(10, 5, 30);
        dlg->show();
        SaveScreenshot(dlg, QStringLiteral("update_gateway_offer"));
        QTest::mouseClick(Ctl<QPushButton>(dlg, 1), Qt::LeftButton);
        // Either the dialog has closed after a written file, or it has stopped polling without
        // being done, which is the damaged file. Stopped and done together mean that it is about
        // to close, so the wait goes on.
        PumpUntil([&] { return !dlg->isVisible() || (!dlg->Polling() && !dlg->Done()); });
        // Still open means failure. The status is read before Cancel, since the dialog does not
        // live as long as the shell.
        if (dlg->isVisible()) {
            m_status = Ctl<QLabel>(dlg, CUpdateInfoDlg::IDC_STATUS)->text();
            SaveScreenshot(dlg, QStringLiteral("update_gateway_damaged"));
            QTest::mouseClick(Ctl<QPushButton>(dlg, 2), Qt::LeftButton);
        }
        return dlg->result();
    }

    // The table's first block from the gateway, parsed into the replica.
    void Load(CTableBase& replica, const char* table)
    {
        QByteArray block;
        uint64_t version = 0;
        QString error;
        // A failed ASSERT returns from Load alone; the replica then stays empty and the checks of
        // the calling test fail as well.
        ASSERT_TRUE(m_market.OpenTable(QLatin1String(table), QString(), 7, 0, block, version, error))
            << error.toStdString();
        const char* cursor = block.constData();
        ASSERT_EQ(replica.ParseData(cursor, block.constData() + block.size(), 0), 1) << table;
    }

    gateway::CMarket& m_market;
    Sessions& m_sessions;
    QString m_folder;
    QStringList m_noUpdates;
    QStringList m_prepared;
    std::vector<std::pair<int, int>> m_activated;
    std::vector<bool> m_modeAtRequest;
    bool m_requestedAtRequest = false;
    QString m_status;
};

// Puts three sessions with bound but empty tables behind the global slot array for the length of
// one test. m_iface is declared before m_sessions, so the table descriptions outlive the replicas
// that point to them.
class UpdateGatewayTest : public ::testing::Test {
protected:
    UpdateGatewayTest()
    {
        EnsureWidgets();
        SetMainTrans(1);
        const QByteArray description = gateway::CMarket(11).CliDescription();
        // Must come before the first Bind, which looks the tables up in this interface.
        m_iface.Load(description.constData(), description.constData() + description.size());
        for (int i = 0; i < 3; ++i) {
            auto s = std::make_unique<CRequestSocket>();
            s->m_nSlot = i;
            // Slots 0 to 2 get the ports 15000 to 15002.
            s->m_strServer = QStringLiteral("127.0.0.1:%1").arg(15000 + i);
            Bind(s->m_UPDATE_INFO, "UPDATE_INFO");
            Bind(s->m_UPDATE_DATA, "UPDATE_DATA");
            m_sessions.m_slots.push_back(std::move(s));
        }
        // The slot array is global, so the previous one is kept and put back afterwards.
        m_previousArray = GetSlotArray();
        SetSlotArray(&m_sessions);
    }
    // The body runs before the members are destroyed, so the global pointer never refers to
    // sessions that are gone.
    ~UpdateGatewayTest() override { SetSlotArray(m_previousArray); }

    void Bind(CTableBase& replica, const char* table)
    {
        replica.m_pIface = &m_iface;
        replica.m_pTable = m_iface.FindTable(QLatin1String(table));
        // Stops before the description is used below; a table that is not in the interface gives
        // null.
        ASSERT_NE(replica.m_pTable, nullptr) << table;
        replica.m_nTableCode = replica.m_pTable->m_nTableCode;
        replica.m_bPositional = replica.m_pTable->m_bAttribute1;
        replica.m_bClearAllowed = replica.m_pTable->m_bAttribute2;
        replica.m_nIfaceMode = 2;
    }

    static QByteArray Installer(qsizetype size)
    {
        QByteArray b(size, Qt::Uninitialized);
        // The first term alone repeats every 256 bytes, so all blocks of 4096 bytes would be alike
        // and a wrong order would go unseen. The second term shifts them: byte 0 is 0, while byte
        // 4096 is 4096 / 251 = 16.
        for (qsizetype i = 0; i < size; ++i)
            b[i] = char((i * 131 + i / 251) & 0xFF);
        return b;
    }

    QString Written(const QString& name) const
    {
        return QDir(m_dir.filePath(QStringLiteral("data"))).filePath(name);
    }

    ScopedProfile m_profile;
    QTemporaryDir m_dir;
    CMicexIface m_iface;
    Sessions m_sessions;
    ISlotArray* m_previousArray = nullptr;
};

} // namespace

TEST_F(UpdateGatewayTest, OfferedInstallerIsLoadedFromOneSlotAndWrittenAsOffered)
{
    const QByteArray content = Installer(200 * 1024);
    // A corrupt value of -1 means that no block is damaged. The damaged case comes last, after two
    // cases that did write a file.
    const struct {
        const char* what;
        bool outOfOrder;
        int corrupt;
    } cases[] = {{"in order", false, -1}, {"last block first", true, -1}, {"a damaged block", false, 17}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gateway::CMarket market(11);
        gateway::UpdateOffer offer;
        offer.updateId = QStringLiteral("UPD%1").arg(++n);
        // The build after the program's own.
        offer.release = QStringLiteral("%1.%2").arg(VersionBuild).arg(VersionRevision + 1);
        offer.content = content;
        offer.chunks = 50;
        offer.outOfOrder = c.outOfOrder;
        offer.corruptChunk = c.corrupt;
        market.OfferUpdate(offer);
        // The sessions serve all three cases, so rows of the case before must go, or its offer and
        // chunks would be counted again.
        for (const auto& s : m_sessions.m_slots) {
            s->m_UPDATE_INFO.RemoveAllRows();
            s->m_UPDATE_DATA.RemoveAllRows();
        }
        // Without this the damaged case would find the installer of the case before and fail its
        // check that nothing was written.
        QFile::remove(Written(QStringLiteral("update.exe")));

        GatewayShell shell(market, m_sessions, m_dir.path());
        // Only slot 1 is connected to the gateway that offers the file.
        shell.Load(m_sessions.m_slots[1]->m_UPDATE_INFO, "UPDATE_INFO");
        // Runs the whole check, dialog included, before it returns; the timer of the shell fires
        // inside this call.
        CheckForUpdates(shell);

        ASSERT_EQ(shell.m_activated.size(), 1u);
        // The one request goes to slot 1, where the offer came from, and asks for UPDATE_DATA.
        EXPECT_EQ(shell.m_activated[0], std::make_pair(1, kUpdateDataTable));
        EXPECT_EQ(shell.m_modeAtRequest, (std::vector<bool>{true, true, true})) << "every worker stops polling";
        EXPECT_TRUE(shell.m_requestedAtRequest) << "the loading slot polls UPDATE_INFO and UPDATE_DATA";
        // Both flags must be clear after either ending, the written file as well as the cancelled
        // dialog.
        for (const auto& s : m_sessions.m_slots) {
            EXPECT_EQ(s->m_bDownloadMode.load(), 0) << "slot " << s->m_nSlot;
            EXPECT_EQ(s->m_bDownloadRequested.load(), 0) << "slot " << s->m_nSlot;
        }
        if (c.corrupt >= 0) {
            EXPECT_EQ(shell.m_status, QStringLiteral("**Error** Update file is incomplete or damaged."));
            EXPECT_FALSE(QFile::exists(Written(QStringLiteral("update.exe"))));
            EXPECT_TRUE(shell.m_prepared.isEmpty()) << "nothing to install";
            // The rest of the loop deals with a written file, so the damaged case ends here.
            continue;
        }
        QFile file(Written(QStringLiteral("update.exe")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Compared inside EXPECT_TRUE, so a mismatch does not print 200 KiB twice.
        EXPECT_TRUE(file.readAll() == content);
        ASSERT_EQ(shell.m_prepared.size(), 2);
        EXPECT_EQ(shell.m_prepared[0], Written(QStringLiteral("update.cmd")));
        // No program file was put under bin here, so the note in the backup folder is what shows
        // that the backup step ran.
        EXPECT_TRUE(QFile::exists(QDir(shell.m_prepared[1]).filePath(QStringLiteral("update.txt"))));
    }
}

TEST_F(UpdateGatewayTest, NothingNewerGivesTheNotice)
{
    // The program's own build, as its version gives it, is nothing newer.
    gateway::UpdateOffer offer;
    // The same build and revision as the program, so the row exists but is not strictly newer.
    offer.release = QStringLiteral("%1.%2").arg(VersionBuild).arg(VersionRevision);
    offer.content = Installer(100);
    gateway::CMarket market(11);
    market.OfferUpdate(offer);
    GatewayShell shell(market, m_sessions, m_dir.path());
    shell.Load(m_sessions.m_slots[0]->m_UPDATE_INFO, "UPDATE_INFO");
    // The sessions have the indexes 0 to 2, so slot 3 does not exist and not even the notice may
    // appear.
    CheckForUpdatesFromSlot(3, shell);
    EXPECT_TRUE(shell.m_noUpdates.isEmpty()) << "the message names no slot: no check";
    // Slot 2 exists, so the check runs, finds nothing newer and shows the notice once.
    CheckForUpdatesFromSlot(2, shell);
    EXPECT_EQ(shell.m_noUpdates, QStringList{QStringLiteral("Vormlink 2.0 (build 150427)")});
    // Without an offer no dialog opens, so no slot is asked to load chunks.
    EXPECT_TRUE(shell.m_activated.empty());
}
