// The new-security dialog of a slot connected to the local gateway: its
// board and security lists come from the slot's replicas, and a saved
// security with the source "Internal" is attached to the chosen exchange
// security in the MetaExport register, asking before an attachment of the
// same symbol and folder is replaced.
#include "support/MsDialogFixture.h"

#include "app/AppSettings.h"
#include "metastock/dialogs/MsDialogIds.h"
#include "metastock/dialogs/NewMsSecurityDlg.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "tables/rows/Security.h"
#include "tools/gateway/LocalGateway.h"
#include "tests/support/RealInput.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using namespace MsDialogIds;
using namespace msfix;

// Runs the new-security dialog against a gateway started inside the test process, so the slot's
// board and security lists come from a real session. BeforeStart brings the gateway up and points
// slot 0's profile at it, SetUp waits until that slot is ready, and Open then shows the dialog on
// a temporary folder. The tests choose from the combos and read the result from the dialog's
// members, the MetaExport entries in the profile and the application's list of databases. TearDown
// takes these down with the dialog first and the gateway last.
class NewSecurityOfASlot : public msdialogs::Fixture {
protected:
    void BeforeStart() override
    {
        QString error;
        ASSERT_TRUE(m_gate.Start(0, QStringLiteral("127.0.0.1"), &error)) << error.toStdString();
        // Answers the connect box with the login as password, here "demo" for both, so that no box
        // waits for a user.
        SetConnectDialogHook([](QWidget*, int, ConnectDialogValues& values) {
            values.password = values.login;
            return true;
        });
        // Start was given port 0, so the number is known only now. The lambda takes it by value
        // and does not depend on this function's locals.
        const int port = m_gate.Port();
        Prepare([port](CProfile& p) {
            const QString section = QStringLiteral("Initialization\\00");
            p.WriteProfileString(section, QStringLiteral("RemoteServer"), QStringLiteral("127.0.0.1"));
            p.WriteProfileInt(section, QStringLiteral("RemotePort"), port);
            p.WriteProfileString(section, QStringLiteral("Login"), QStringLiteral("demo"));
            p.WriteProfileInt(section, QStringLiteral("ShowConnectBox"), 1);
        });
    }
    void SetUp() override
    {
        msdialogs::Fixture::SetUp();
        CRequestSocket* s = App().GetSlot(0);
        // The combos are filled from the slot's replicas, so a dialog opened before this state
        // could show empty lists.
        ASSERT_TRUE(PumpUntil([&] { return s->GetState() == SS_READY && s->IsConnected(); })) << s->GetState();
    }
    void TearDown() override
    {
        // The dialog has the frame as parent but belongs to the unique_ptr. Were the frame
        // destroyed first, Qt would delete the dialog with it and the pointer would delete it
        // again.
        m_dialog.reset();
        msdialogs::Fixture::TearDown();
        // The hook is set for the whole process and would otherwise answer connect boxes in later
        // tests.
        SetConnectDialogHook({});
        m_gate.Stop();
    }
    // Static because m_gate's initializer calls it while the fixture is still being constructed.
    static gateway::Scenario Scenario()
    {
        gateway::Scenario scenario = gateway::Scenario::Demo();
        // The securities' market, so that the slot's list (filtered by the
        // login's market) holds them.
        scenario.loginHeaders.insert(QStringLiteral("MarketID"), QStringLiteral("FNDT"));
        return scenario;
    }
    CNewMsSecurityDlg& Open()
    {
        CProfile* p = AppProfile();
        const QString section = QStringLiteral("Dialogs\\NewMsSecurity");
        p->WriteProfileString(QStringLiteral("Dialogs\\LoadMsData"), QStringLiteral("MasterDir"), m_target.Path());
        p->WriteProfileInt(section, QStringLiteral("Periodicity"), 1);
        p->WriteProfileInt(section, QStringLiteral("OpeneningPrices"), 1);
        p->WriteProfileInt(section, QStringLiteral("OpenInterest"), 0);
        WriteProfileDateTime(*p, section, QStringLiteral("FirstDate"), QDateTime(QDate(2024, 1, 10), QTime(0, 0)));
        m_dialog = std::make_unique<CNewMsSecurityDlg>(0, &Frame());
        // Called by hand because the dialog is shown without a modal loop, which lets the test
        // body go on and drive it.
        m_dialog->OnInitDialog();
        m_dialog->show();
        for (auto [id, text] : {std::pair{kName, "Brenvik"}, std::pair{kSymbol, "BRVK"}}) {
            auto* edit = DialogCtl<QLineEdit>(*m_dialog, id);
            // Typing then replaces whatever the field already holds instead of adding to it.
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(text));
        }
        return *m_dialog;
    }
    void Choose(int comboId, const QString& text)
    {
        auto* combo = DialogCtl<QComboBox>(*m_dialog, comboId);
        // Matches by prefix and takes the first hit, so "TQBR" also finds an entry with more text
        // after the code. A failed assertion below leaves only this helper; the test itself goes
        // on.
        const int index = combo->findText(text, Qt::MatchStartsWith);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
    }
    QString Entry(int entry, const char* key) const
    {
        return AppProfile()->GetProfileString(QStringLiteral("MetaExport\\Symbols\\%1").arg(entry, 3, 10, QChar(u'0')),
                                              QLatin1String(key), QStringLiteral("<none>"));
    }

    gateway::CLocalGateway m_gate{Scenario()};
    Folder m_target;
    std::unique_ptr<CNewMsSecurityDlg> m_dialog;
};

TEST_F(NewSecurityOfASlot, InternalAttachesTheChosenSecurityAskingBeforeReplacing)
{
    CNewMsSecurityDlg& d = Open();
    Choose(kSource, QStringLiteral("Internal"));
    EXPECT_FALSE(DialogCtl<QWidget>(d, kBoard)->isHidden());
    EXPECT_FALSE(DialogCtl<QWidget>(d, kSecurity)->isHidden());
    Choose(kBoard, QStringLiteral("TQBR"));
    Choose(kSecurity, QStringLiteral("Brenvik"));
    EXPECT_EQ(d.m_strSecBoard, QStringLiteral("TQBR"));
    EXPECT_EQ(d.m_strSecCode, QStringLiteral("BRVK"));
    msdialogs::Shot(&d, QStringLiteral("new_security_internal"));

    ClickControl(DialogCtl<QPushButton>(d, kCreate));
    ASSERT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'\n').toStdString();
    EXPECT_EQ(Entry(0, "Symbol"), QStringLiteral("BRVK"));
    EXPECT_EQ(Entry(0, "MasterDir"), m_target.Path());
    EXPECT_EQ(Entry(0, "SecBoard"), QStringLiteral("TQBR"));
    EXPECT_EQ(Entry(0, "SecCode"), QStringLiteral("BRVK"));
    // The time frame is stored as the character's code: 'D' gives "68".
    EXPECT_EQ(Entry(0, "TimeFrame"), QString::number(int('D')));
    EXPECT_EQ(Entry(0, "Fields"), QStringLiteral("6"));
    EXPECT_EQ(Entry(0, "Attached"), QStringLiteral("1"));
    ASSERT_EQ(App().MetaExportDatabases().size(), 1u);
    EXPECT_EQ(App().MetaExportDatabases()[0]->m_strSecCode, QStringLiteral("BRVK"));

    // Saved again: the attachment exists. No keeps it as it is.
    const CLSecurity* row = App().GetSlot(0)->FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
    ASSERT_NE(row, nullptr);
    const QString question = QStringLiteral("Security '%1' already attached to symbol 'BRVK' in current directory. "
                                            "Do you want to attach the new security to that symbol?")
                                 .arg(row->GetDisplayName());
    // Set before the click, since the question is asked and answered while the click is being
    // handled.
    m_answers = {kAnswerNo};
    ClickControl(DialogCtl<QPushButton>(d, kCreate));
    EXPECT_EQ(m_boxes, QStringList{question});
    EXPECT_EQ(App().MetaExportDatabases().size(), 1u);
    EXPECT_EQ(Entry(1, "Attached"), QStringLiteral("<none>"));

    // Yes detaches it and attaches anew, in the first free entry.
    m_answers = {kAnswerYes};
    m_boxes.clear();
    Choose(kSecurity, QStringLiteral("Brenvik"));
    ClickControl(DialogCtl<QPushButton>(d, kCreate));
    ASSERT_EQ(m_boxes.size(), 1);
    // The list in memory grows to 2 while the profile still has entry 0 alone, so the two counts
    // are checked separately.
    EXPECT_EQ(App().MetaExportDatabases().size(), 2u);
    EXPECT_EQ(Entry(0, "Attached"), QStringLiteral("1"));
    EXPECT_EQ(Entry(0, "Symbol"), QStringLiteral("BRVK"));
    EXPECT_EQ(Entry(1, "Attached"), QStringLiteral("<none>"));
}

// A new session empties the slot's securities and loads them anew while
// the dialog stays open with the list it was filled from. Choosing from
// that list afterwards takes the board and code the list showed, never the
// freed rows.
TEST_F(NewSecurityOfASlot, ChoosingASecurityAfterANewSessionTakesItsCodeFromTheList)
{
    CNewMsSecurityDlg& d = Open();
    QString why;
    ASSERT_TRUE(realinput::Pick(DialogCtl<QComboBox>(d, kSource), QStringLiteral("Internal"), &why))
        << why.toStdString();
    ASSERT_TRUE(realinput::Pick(DialogCtl<QComboBox>(d, kBoard), QStringLiteral("TQBR"), &why)) << why.toStdString();
    auto* securities = DialogCtl<QComboBox>(d, kSecurity);
    // Two entries are needed so that the later pick really changes the selection.
    ASSERT_GT(securities->count(), 1);
    const QString other = securities->itemText(securities->currentIndex() == 0 ? 1 : 0);
    ASSERT_FALSE(other.isEmpty());

    CRequestSocket* s = App().GetSlot(0);
    // Counted before the session changes. The slot is still ready at that moment, so waiting on
    // its state alone could end before the new connection is made.
    const int sessionsBefore = m_gate.ConnectionCount();
    m_gate.ChangeSessionId();
    ASSERT_TRUE(PumpUntil([&] {
        return m_gate.ConnectionCount() > sessionsBefore && s->GetState() == SS_READY && s->IsConnected();
    }));
    ASSERT_TRUE(d.isVisible());
    ASSERT_TRUE(realinput::Pick(securities, other, &why)) << why.toStdString();
    const CLSecurity* chosen = nullptr;
    // Looks the row up only now, since rows found before the new session are gone. The expected
    // code comes from the reloaded table, matched by board and by a display name that begins the
    // list text.
    for (const CItem* item : s->m_SECURITIES)
        if (auto* row = static_cast<const CLSecurity*>(item); row->SECBOARD == QLatin1String("TQBR")
                                                               && other.startsWith(row->GetDisplayName().trimmed()))
            chosen = row;
    ASSERT_NE(chosen, nullptr) << other.toStdString();
    EXPECT_EQ(d.m_strSecBoard, QStringLiteral("TQBR"));
    EXPECT_EQ(d.m_strSecCode, chosen->SECCODE);
}

} // namespace
