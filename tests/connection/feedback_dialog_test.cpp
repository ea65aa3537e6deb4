// The feedback dialog against the local HTTP responder: Send follows the
// fields and the last accepted send, the form carries what was typed and the
// current slot's settings, the status tells how the send went, and the
// names come back the next time.
#include "support/UpdaterWidgets.h"
#include "tests/support/Screenshot.h"

#include "connection/UpdaterShell.h"
#include "connection/web/FeedbackDlg.h"
#include "core/Cp1251.h"
#include "core/LogSettings.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"
#include "tools/responders/HttpResponder.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace updatetest;
using responders::CHttpResponder;
using responders::ScriptedReply;

namespace {

// Owns the sockets the dialog works on and lends them out as raw pointers, so this object has to
// outlive each dialog that uses it. The tests fill m_slots directly, and SlotCount follows the
// vector.
class Sessions : public ISlotArray {
public:
    int SlotCount() const override { return int(m_slots.size()); }
    CRequestSocket* GetSlot(int slot) const override
    {
        // The range test comes before the cast, because a negative slot turned into size_t would
        // be a huge index. With two slots, -1 and 2 both give null.
        return slot >= 0 && slot < SlotCount() ? m_slots[size_t(slot)].get() : nullptr;
    }
    std::vector<std::unique_ptr<CRequestSocket>> m_slots;
};

// Lets a test choose the current slot by writing m_nCurrent, 0 unless changed. Whatever is not
// overridden here comes from CUpdaterShellDefaults.
class Shell : public CUpdaterShellDefaults {
public:
    QString VersionCaption() const override { return QStringLiteral("Vormlink 2.0 (build 150427)"); }
    int CurrentSlot() const override { return m_nCurrent; }
    int m_nCurrent = 0;
};

// The form's fields as posted, decoded from code page 1251.
QMap<QString, QString> PostedFields(const QByteArray& body)
{
    QMap<QString, QString> fields;
    // The body is split while still encoded, so an ampersand typed by the user, sent as %26, stays
    // inside its value.
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        QByteArray value = pair.mid(eq + 1);
        // Plus signs become blanks before the percent codes are decoded. In the other order a real
        // plus, sent as %2B, would be decoded first and then lost as a blank.
        value.replace('+', ' ');
        const QByteArray raw = QByteArray::fromPercentEncoding(value);
        fields.insert(QString::fromLatin1(pair.left(eq)), Cp1251BytesToString(raw.constData(), raw.size()));
    }
    return fields;
}

// Points the process-wide slot array and shell at its own members for the length of one test. Both
// slots send to the local responder, and slot 0 is current until a test says otherwise.
class FeedbackDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureWidgets();
        SetMainTrans(1);
        // The port is needed for the addresses below. If the responder does not start, the fatal
        // assertion leaves SetUp and gtest skips the test body.
        ASSERT_TRUE(m_http.Start());
        for (int i = 0; i < 2; ++i) {
            auto s = std::make_unique<CRequestSocket>();
            s->m_nSlot = i;
            s->m_strFeedback = QStringLiteral("127.0.0.1:%1/feedback").arg(m_http.Port());
            m_sessions.m_slots.push_back(std::move(s));
        }
        // Only slot 1 has a login and a server, so the presence of these lines in a posted form
        // shows which slot the dialog read.
        m_sessions.m_slots[1]->m_strLogin = QStringLiteral("trader");
        m_sessions.m_slots[1]->m_strServer = QStringLiteral("gate.example:15005");
        m_previousArray = GetSlotArray();
        SetSlotArray(&m_sessions);
        SetUpdaterShell(&m_shell);
    }
    void TearDown() override
    {
        // Both globals point into this fixture, so they are released here, before the members are
        // destroyed. The array that was set before comes back for later tests in the same process.
        SetUpdaterShell(nullptr);
        SetSlotArray(m_previousArray);
    }

    // Builds a dialog with an empty slot source and a fixed environment. The environment names no
    // login or server, so when those lines appear in the form they came from the current slot.
    // Fixed version and system texts keep the expected description the same on every machine.
    std::unique_ptr<CFeedbackDlg> Dialog()
    {
        auto dlg = std::make_unique<CFeedbackDlg>(nullptr, CFeedbackDlg::SlotSource(), [] {
            FeedbackEnvironment e;
            e.versionCaption = QStringLiteral("Vormlink 2.0 (build 150427)");
            e.os = QStringLiteral("Debian 12");
            return e;
        });
        return dlg;
    }

    static QLineEdit* Edit(const QWidget* dlg, int id) { return Ctl<QLineEdit>(dlg, id); }
    static QPlainTextEdit* Message(const QWidget* dlg) { return Ctl<QPlainTextEdit>(dlg, CFeedbackDlg::IDC_MESSAGE); }
    static QPushButton* Send(const QWidget* dlg) { return Ctl<QPushButton>(dlg, 1); }
    static QString Status(const QWidget* dlg) { return Ctl<QLabel>(dlg, CFeedbackDlg::IDC_STATUS)->text(); }

    // Replaces what the fields hold (the names may come back from an earlier run).
    static void Fill(QWidget* dlg, const QString& first, const QString& last, const QString& email, const QString& text)
    {
        // keyClicks and insert add to what a field holds, so without the clearing a restored "Ann"
        // would become "AnnAnn". The message is not cleared; a new dialog starts with an empty
        // one.
        for (int id : {CFeedbackDlg::IDC_FIRST_NAME, CFeedbackDlg::IDC_LAST_NAME, CFeedbackDlg::IDC_EMAIL})
            Edit(dlg, id)->clear();
        QTest::keyClicks(Edit(dlg, CFeedbackDlg::IDC_FIRST_NAME), first);
        // QTest types only Latin-1 keys; other letters go in as a paste would.
        Edit(dlg, CFeedbackDlg::IDC_LAST_NAME)->insert(last);
        QTest::keyClicks(Edit(dlg, CFeedbackDlg::IDC_EMAIL), email);
        QTest::keyClicks(Message(dlg), text);
    }

    ScopedProfile m_profile;
    CHttpResponder m_http;
    Sessions m_sessions;
    Shell m_shell;
    ISlotArray* m_previousArray = nullptr;
};

} // namespace

// Follows one dialog through its states: incomplete, complete, accepted, edited, refused and
// closed. Each step relies on the fields left by the one before.
TEST_F(FeedbackDialogTest, SendWaitsForEveryFieldAndRestsAfterAnAcceptedMessage)
{
    auto dlg = Dialog();
    dlg->show();
    EXPECT_FALSE(Send(dlg.get())->isEnabled());
    // Qt gives a widget the focus only in an active window. Where the platform does not activate
    // the window, the second half lets the check pass.
    EXPECT_TRUE(Edit(dlg.get(), CFeedbackDlg::IDC_FIRST_NAME)->hasFocus() || !dlg->isActiveWindow());
    Fill(dlg.get(), QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("ann@example.com"), QString());
    EXPECT_FALSE(Send(dlg.get())->isEnabled()) << "no message yet";
    QTest::keyClicks(Message(dlg.get()), QStringLiteral("Charts freeze"));
    EXPECT_TRUE(Send(dlg.get())->isEnabled());
    EXPECT_FALSE(SaveScreenshot(dlg.get(), QStringLiteral("feedback_filled")).isEmpty());

    // The reply is queued before the click, because the whole exchange runs inside the click and
    // the status is read straight after it.
    m_http.Play(ScriptedReply::Http(200, "<data><action>feedback</action><result>ok</result></data>"));
    QTest::mouseClick(Send(dlg.get()), Qt::LeftButton);
    EXPECT_EQ(Status(dlg.get()), QStringLiteral("Message has been successfully sent."));
    EXPECT_FALSE(Send(dlg.get())->isEnabled());
    EXPECT_TRUE(dlg->isVisible()) << "only Close ends the dialog";
    EXPECT_FALSE(SaveScreenshot(dlg.get(), QStringLiteral("feedback_sent")).isEmpty());

    // One more character is enough to end the rest after an accepted send: the button comes back
    // and the old status text goes.
    QTest::keyClicks(Message(dlg.get()), QStringLiteral("!"));
    EXPECT_TRUE(Send(dlg.get())->isEnabled());
    EXPECT_EQ(Status(dlg.get()), QString());

    // The result is compared with case, so "OK" counts as a refusal. A refusal does not put the
    // button to rest, unlike the accepted send above.
    m_http.Play(ScriptedReply::Http(200, "<data><result>OK</result></data>"));
    QTest::mouseClick(Send(dlg.get()), Qt::LeftButton);
    EXPECT_EQ(Status(dlg.get()), QStringLiteral("Message sending failed."));
    EXPECT_TRUE(Send(dlg.get())->isEnabled()) << "a refused message may be sent again";
    EXPECT_EQ(m_http.Requests().size(), 2);
    QTest::mouseClick(Ctl<QPushButton>(dlg.get(), 2), Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(FeedbackDialogTest, FormCarriesTheTypedFieldsAndTheCurrentSlotsSettings)
{
    const struct {
        int slot;
        bool withLoginLines;
    } cases[] = {{1, true}, {0, false}};
    // The responder keeps its requests over both rounds, so the size is compared with a running
    // count. The assertion also guards the call of last() below, which needs a non-empty list.
    int sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        m_shell.m_nCurrent = c.slot;
        auto dlg = Dialog();
        dlg->show();
        // The blank before "Ann" must arrive as a plus, which shows that names are not trimmed.
        // The two Cyrillic letters must arrive as CB and E8, one byte each in code page 1251.
        Fill(dlg.get(), QStringLiteral(" Ann"), QStringLiteral("\u041B\u0438"), QStringLiteral("a@b.c"),
             QStringLiteral("Hi"));
        m_http.Play(ScriptedReply::Http(200, "<data><result>ok</result></data>"));
        QTest::mouseClick(Send(dlg.get()), Qt::LeftButton);
        ASSERT_EQ(m_http.Requests().size(), ++sent);
        const QByteArray body = m_http.Requests().last().body;
        EXPECT_TRUE(body.contains("&firstName=+Ann&lastName=%CB%E8&")) << body.toStdString();
        const QString description = PostedFields(body).value(QStringLiteral("description"));
        EXPECT_TRUE(description.startsWith(QStringLiteral("--- ENVIRONMENT ---\r\nAppVersion: Vormlink 2.0 (build 150427)\r\n")));
        EXPECT_EQ(description.contains(QStringLiteral("Login: trader\r\nServer: gate.example:15005\r\n")), c.withLoginLines);
        // Looks for the bare label as well, since a Login line with some other value would slip
        // past the check of the full pair for slot 0.
        EXPECT_EQ(description.contains(QStringLiteral("Login:")), c.withLoginLines);
        EXPECT_TRUE(description.endsWith(QStringLiteral("--- END ENVIRONMENT ---\r\n\r\nHi")));
        dlg->reject();
    }
}

TEST_F(FeedbackDialogTest, WithoutAFeedbackAddressSendDoesNothingVisible)
{
    // Slot 0 is the current one here. All fields are filled afterwards, so the button is enabled
    // and the missing address alone keeps the click from sending.
    m_sessions.m_slots[0]->m_strFeedback.clear();
    auto dlg = Dialog();
    dlg->show();
    Fill(dlg.get(), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("a@b"), QStringLiteral("m"));
    QTest::mouseClick(Send(dlg.get()), Qt::LeftButton);
    EXPECT_EQ(Status(dlg.get()), QString());
    EXPECT_TRUE(Send(dlg.get())->isEnabled());
    EXPECT_TRUE(m_http.Requests().isEmpty());
    dlg->reject();
}

TEST_F(FeedbackDialogTest, NamesAndPlacementComeBackButNotTheMessage)
{
    {
        auto dlg = Dialog();
        dlg->show();
        // The e-mail is left empty on purpose: the next dialog must then put the focus there, past
        // the two restored names.
        Fill(dlg.get(), QStringLiteral("Ann"), QStringLiteral("Lee"), QString(), QStringLiteral("kept?"));
        dlg->resize(520, 430);
        // Closing without a send is enough to keep names and size. The inner scope also destroys
        // this dialog before the second one is built.
        dlg->reject();
    }
    auto dlg = Dialog();
    dlg->show();
    EXPECT_EQ(Edit(dlg.get(), CFeedbackDlg::IDC_FIRST_NAME)->text(), QStringLiteral("Ann"));
    EXPECT_EQ(Edit(dlg.get(), CFeedbackDlg::IDC_LAST_NAME)->text(), QStringLiteral("Lee"));
    EXPECT_EQ(Message(dlg.get())->toPlainText(), QString());
    EXPECT_EQ(dlg->size(), QSize(520, 430));
    // focusWidget names the child that holds the focus within the dialog even when the window is
    // not active, so no escape clause is needed here.
    EXPECT_EQ(dlg->focusWidget(), Edit(dlg.get(), CFeedbackDlg::IDC_EMAIL)) << "the first empty name field";
    EXPECT_FALSE(Send(dlg.get())->isEnabled());
    EXPECT_FALSE(SaveScreenshot(dlg.get(), QStringLiteral("feedback_restored")).isEmpty());
    dlg->reject();
}
