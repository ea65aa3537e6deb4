// Password changes against the local gateway: the ready session's change in
// both forms (the plain form refuses a wrong old password before sending,
// the key form leaves that to the gateway), the new password demanded at
// login, and what the user's answer to a new gateway session does.
#include "support/SessionHarness.h"

#include "session/PasswordDigest.h"
#include "session/SocketThread.h"
#include "tools/gateway/LocalGateway.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <utility>

namespace {

using gateway::CLocalGateway;

// Answers the dialogs from its fields and counts how often each was asked. A test sets the answers
// beforehand and reads the counters afterwards.
class PasswordHost : public CFakeHost {
public:
    bool ShowNewPasswordDialog(int slot, bool withKey, QString& oldPassword, QString& newPassword) override
    {
        (void)slot;
        ++m_nPasswordDialogs;
        m_bLastWithKey = withKey;
        // The hook runs before the answer is given, so the caller is still waiting for this dialog
        // while the hook does its work. A refusal then returns false and leaves both password
        // arguments untouched.
        RunWhileShown(m_whileDialog);
        if (!m_bPasswordOk)
            return false;
        oldPassword = m_old;
        newPassword = m_new;
        return true;
    }
    NewSessionChoice ShowNewSessionDialog(int slot, bool& dontShowAgain) override
    {
        (void)slot;
        ++m_nSessionDialogs;
        dontShowAgain = m_bDontShowAgain;
        return m_choice;
    }
    void RefillSlotCombo() override { ++m_nRefills; }
    void ShowMessageBox(const QString& caption, const QString& text, HostIcon icon) override
    {
        // The base class records the box only after the hook has returned. ChangeOnWorker waits
        // for that record, so by the time it returns the hook is finished too.
        RunWhileShown(m_whileBox);
        CFakeHost::ShowMessageBox(caption, text, icon);
    }
    // What the trader does once while the dialog or box is up, on its thread.
    static void RunWhileShown(std::function<void()>& act)
    {
        // The hook is emptied before it is called. A dialog or box that opens while it runs finds
        // nothing to run, and so the hook cannot start itself again.
        if (std::function<void()> once = std::exchange(act, nullptr))
            once();
    }

    bool m_bPasswordOk = true;
    QString m_old;
    QString m_new;
    int m_nPasswordDialogs = 0;
    bool m_bLastWithKey = false;
    NewSessionChoice m_choice = NewSessionChoice::Cancel;
    bool m_bDontShowAgain = false;
    int m_nSessionDialogs = 0;
    int m_nRefills = 0;
    std::function<void()> m_whileDialog;
    std::function<void()> m_whileBox;
};

// Runs a real session in slot 0 against a gateway in the same process, with the fixture's own host
// answering the dialogs in place of the environment's.
class Passwords : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free port, so the real number can be asked for only after
        // the start. It goes into the server text below, while the separate port field just holds
        // the session's default.
        ASSERT_TRUE(m_gateway.Start(0));
        SetSessionHost(&m_host);
        m_host.m_connect.login = QStringLiteral("demo");
        m_host.m_connect.password = QStringLiteral("demo");
        m_host.m_connect.server = QStringLiteral("127.0.0.1:%1").arg(m_gateway.Port());
        m_host.m_connect.port = QStringLiteral("7800");
    }
    void TearDown() override
    {
        // The workers must end while the gateway and m_host still exist. Some slots may never have
        // been created, hence the null check.
        for (auto& session : m_env.m_sessions)
            if (session)
                session->CloseSession(0);
        // m_host is declared after m_env and so is destroyed before it. Putting the environment's
        // host back keeps the session host from pointing at a dead object.
        SetSessionHost(&m_env.m_host);
    }

    bool Ready(CRequestSocket& s)
    {
        // Both conditions have to hold in the same check: the ready state alone is not taken as a
        // finished connection.
        return m_env.DriveUntil([&] { return s.GetState() == SS_READY && s.m_bConnected.load() == 1; });
    }
    // Opens slot 0 with the connect dialog's password and waits until it is ready.
    bool OpenWith(const QString& password)
    {
        m_host.m_connect.password = password;
        m_s.OpenSession(0);
        return Ready(m_s);
    }
    // Asks the ready session's worker for a change and waits for its one box.
    QString ChangeOnWorker(const QString& oldPassword, const QString& newPassword)
    {
        m_host.m_old = oldPassword;
        m_host.m_new = newPassword;
        // Emptied so that the wait below ends with the box of this change and not with an earlier
        // one. A wait that runs out gives an empty string, which matches none of the texts the
        // tests expect.
        m_host.m_messageBoxes.clear();
        // The change is asked for through the worker's event, so the session must already have a
        // worker. This thread then has to pump, since it also serves the worker's dialog and box.
        m_s.Worker()->Event(CSocketThread::kChangePassword).Set();
        if (!PumpUntil([&] { return !m_host.m_messageBoxes.isEmpty(); }))
            return QString();
        return m_host.m_messageBoxes.join(QLatin1Char('\n'));
    }
    int GatewayChanges() const
    {
        int count = 0;
        // Counts each change that reached the gateway, whether it was done or refused, so an
        // unchanged count proves that nothing was sent.
        for (const QString& line : m_gateway.LogLines())
            count += line.startsWith(QLatin1String("Password change of")) ? 1 : 0;
        return count;
    }
    static QByteArray Digest(const char* password)
    {
        // Uses the session's own hash function, so the result can be compared directly with
        // m_passwordDigest.
        QByteArray digest;
        HashString(QString::fromLatin1(password), digest);
        return digest;
    }
    void UseKey()
    {
        // Has to be called before the session is opened. It stores the gateway's own public key
        // under the name that the connect dialog then gives.
        m_env.WriteKeyFile(QStringLiteral("gate.dat"), m_gateway.PublicKeyHex());
        m_host.m_connect.secureConnection = true;
        m_host.m_connect.publicKeyName = QStringLiteral("gate");
    }

    CSessionEnvironment m_env;
    PasswordHost m_host;
    CLocalGateway m_gateway;
    CRequestSocket& m_s = m_env.Slot(0);
};

TEST_F(Passwords, PlainChangeIsCheckedLocallyAndTakesEffectAtTheNextLogin)
{
    ASSERT_TRUE(OpenWith(QStringLiteral("demo")));
    EXPECT_EQ(ChangeOnWorker(QStringLiteral("wrong"), QStringLiteral("n3w")),
              QStringLiteral("Security Error|Incorrect old password."));
    EXPECT_FALSE(m_host.m_bLastWithKey);
    EXPECT_EQ(GatewayChanges(), 0) << "a wrong old password never leaves the terminal";
    EXPECT_EQ(m_s.m_passwordDigest, Digest("demo"));

    // The old password is right this time, so the cancelled dialog is the only thing that can stop
    // the change.
    m_host.m_bPasswordOk = false;
    m_host.m_old = QStringLiteral("demo");
    // A cancelled change shows no box that ChangeOnWorker could wait for, so the test watches the
    // dialog counter instead.
    const int dialogs = m_host.m_nPasswordDialogs;
    m_s.Worker()->Event(CSocketThread::kChangePassword).Set();
    ASSERT_TRUE(PumpUntil([&] { return m_host.m_nPasswordDialogs > dialogs; }));
    m_host.m_bPasswordOk = true;

    EXPECT_EQ(ChangeOnWorker(QStringLiteral("demo"), QStringLiteral("n3w")),
              QStringLiteral("00: Password Change|Password has been changed successfully."));
    EXPECT_EQ(GatewayChanges(), 1) << "the cancelled dialog sent nothing";
    EXPECT_EQ(m_gateway.LogLines().filter(QStringLiteral("Password change of 'demo': done")).size(), 1);
    // The session takes over the new digest at once and stays ready; no new login is needed for
    // that.
    EXPECT_EQ(m_s.m_passwordDigest, Digest("n3w"));
    EXPECT_EQ(m_s.GetState(), SS_READY);

    m_s.CloseSession(0);
    // The dialog offers the old password again, which the gateway must now refuse. The refused
    // session has to be closed before the next one is opened with the new password.
    m_host.m_connect.password = QStringLiteral("demo");
    m_s.OpenSession(0);
    ASSERT_TRUE(PumpUntil([&] { return m_host.m_sink.Count(WM_SLOT_ACCESSDENIED) == 1; })) << "the old one is refused";
    m_s.CloseSession(0);
    ASSERT_TRUE(OpenWith(QStringLiteral("n3w")));
}

TEST_F(Passwords, KeyFormLeavesTheOldPasswordToTheGateway)
{
    UseKey();
    ASSERT_TRUE(OpenWith(QStringLiteral("demo")));
    // Unlike the plain form, the error comes from the gateway's answer. The log line checked below
    // shows that the request with the wrong old password really went out.
    EXPECT_EQ(ChangeOnWorker(QStringLiteral("wrong"), QStringLiteral("k3y")),
              QStringLiteral("00: Error|Password changing failed."));
    EXPECT_TRUE(m_host.m_bLastWithKey);
    EXPECT_EQ(m_gateway.LogLines().filter(QStringLiteral("Password change of 'demo': refused")).size(), 1);
    EXPECT_EQ(m_s.m_passwordDigest, Digest("demo")) << "a refused change keeps the digest";

    EXPECT_EQ(ChangeOnWorker(QStringLiteral("demo"), QStringLiteral("k3y")),
              QStringLiteral("00: Password Change|Password has been changed successfully."));
    EXPECT_EQ(m_s.m_passwordDigest, Digest("k3y"));
    m_s.CloseSession(0);
    ASSERT_TRUE(OpenWith(QStringLiteral("k3y")));

    // A key that cannot be loaded stops the change before anything is sent.
    m_env.WriteKeyFile(QStringLiteral("gate.dat"), QStringLiteral("not hex"));
    const int before = GatewayChanges();
    // The old password is the right one, which leaves the unreadable key as the only reason to
    // fail.
    EXPECT_EQ(ChangeOnWorker(QStringLiteral("k3y"), QStringLiteral("other")),
              QStringLiteral("Security Error|Key processing failed."));
    EXPECT_EQ(GatewayChanges(), before);
}

// The worker waits for the answer of its dialog or box, which lies beneath
// whatever the trader opens over it: an order sent from there is refused at
// once with the reason (the worker would take it only after the answer the
// waiting order keeps the trader from giving), and the change goes on.
TEST_F(Passwords, ATransactionSentOverTheWorkersOwnDialogIsRefusedAtOnce)
{
    struct Case {
        const char* what;
        // Chooses the hook that sends the order: the one of the message box or the one of the
        // password dialog.
        bool inBox;
        const char* oldPassword;
        QString box;
    } const cases[] = {
        {"its error box", true, "wrong", QStringLiteral("Security Error|Incorrect old password.")},
        {"the new-password dialog", false, "demo",
         QStringLiteral("00: Password Change|Password has been changed successfully.")},
    };
    // One session serves both cases, so their order matters. The wrong password comes first and
    // changes nothing; the second case then still finds "demo" valid and leaves "n3w" behind.
    ASSERT_TRUE(OpenWith(QStringLiteral("demo")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int64_t result = 0;
        QString text;
        // Stays at -1 unless the hook ran, so the check for zero or more below proves that the
        // order was really sent.
        qint64 waitedMs = -1;
        bool stuck = false;
        auto send = [&] {
            // A wait that never ends fails the test instead of holding it:
            // the worker's stop ends the caller's wait.
            QTimer guard;
            // The timer can fire only if the waiting call keeps serving events on this thread. It
            // is local to the hook, so it ends with the call and cannot stop the worker later.
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, [&] {
                stuck = true;
                if (CSocketThread* worker = m_s.Worker())
                    worker->RequestStop();
            });
            guard.start(10000);
            QElapsedTimer waited;
            waited.start();
            QString numbers;
            result = m_s.ExecuteTransaction(QStringLiteral("ORDER"), QStringLiteral("TQBR BRVK B 1"), text, numbers);
            waitedMs = waited.elapsed();
        };
        (c.inBox ? m_host.m_whileBox : m_host.m_whileDialog) = send;
        // The hook with the order runs inside this call. That the expected box still comes shows
        // that the refused order did not disturb the change.
        EXPECT_EQ(ChangeOnWorker(QString::fromLatin1(c.oldPassword), QStringLiteral("n3w")), c.box);
        EXPECT_FALSE(stuck) << "the order waited for the worker that waited for the trader";
        EXPECT_EQ(result, -100);
        EXPECT_EQ(text, CRequestSocket::WorkerWaitsOnDialogText());
        EXPECT_GE(waitedMs, 0);
        // Far below the 10000 ms of the guard, so a refusal that came only through the guard could
        // not pass as an immediate one.
        EXPECT_LT(waitedMs, 2000);
        EXPECT_EQ(m_s.GetState(), SS_READY);
        EXPECT_EQ(m_s.m_nTransactions.load(), 0) << "nothing was left outstanding";
    }
    EXPECT_EQ(m_s.m_passwordDigest, Digest("n3w"));
}

TEST_F(Passwords, ANewPasswordDemandedAtLoginIsSetAndUsed)
{
    // The gateway is told to demand a new password before the login. Only m_new is filled in, so
    // the old password in the dialog's answer is empty.
    m_gateway.GetFaults().demandNewPassword = true;
    m_host.m_new = QStringLiteral("fr3sh");
    m_host.m_nCurrentSlot = 0;
    m_s.OpenSession(0);
    // The session's handler of the worker's message asks for the password.
    ASSERT_TRUE(PumpUntil([&] { return m_host.m_nPasswordDialogs == 1; }));
    EXPECT_EQ(m_host.m_sink.Count(WM_SLOT_NEEDNEWPASSWORD), 1);
    EXPECT_FALSE(m_host.m_bLastWithKey);
    // The demand is remembered in the session, so that the login that follows can carry the new
    // password.
    EXPECT_EQ(m_s.m_bPasswordChangePending, 1);
    ASSERT_TRUE(Ready(m_s)) << "the login with code 9 carries the new password";
    EXPECT_EQ(m_s.m_passwordDigest, Digest("fr3sh"));

    // A second login with the new password alone shows that the gateway has stored it and that the
    // change did not hold for one session only.
    m_s.CloseSession(0);
    ASSERT_TRUE(OpenWith(QStringLiteral("fr3sh")));
    EXPECT_EQ(m_s.m_bPasswordChangePending, 0) << "a fresh start clears the demand";
}

TEST_F(Passwords, ADemandForAnAutomationSessionOrACancelLeavesItClosed)
{
    m_host.m_nCurrentSlot = 0;
    m_s.m_bAutomationConnect = 1;
    // Called directly, without a worker or a gateway message. A session opened by automation just
    // shows the demand in its status, as no dialog may come up for it.
    m_s.OnNeedNewPassword();
    EXPECT_EQ(m_host.m_nPasswordDialogs, 0);
    EXPECT_EQ(m_s.Worker(), nullptr);
    EXPECT_EQ(m_s.StatusText(), QStringLiteral("Need New Password"));
    m_s.m_bAutomationConnect = 0;

    m_host.m_bPasswordOk = false;
    // The login pane is filled first so that clearing it can be seen. The cancelled change returns
    // 0 and starts no worker.
    m_host.m_panes[kPaneLogin] = QStringLiteral("demo");
    EXPECT_EQ(m_s.ChangePassword(), 0);
    EXPECT_EQ(m_s.StatusText(), QStringLiteral("Cancelled."));
    EXPECT_EQ(m_host.m_panes.value(kPaneLogin), QString());
    EXPECT_EQ(m_s.Worker(), nullptr);
}

TEST_F(Passwords, TheAnswerToANewGatewaySessionDecidesWhatFollows)
{
    struct Case {
        const char* what;
        uint8_t autoSession;
        int showStateBox;
        NewSessionChoice choice;
        // How often the user should be asked: once in the first three cases, and not at all when
        // the session is automatic or the box is turned off.
        int dialogs;
        // The last two cases carry a choice that contradicts the result. "automatic" reopens
        // despite Cancel and "no box" stays closed despite Reconnect, which shows that the choice
        // was not consulted.
        bool reopened;
        QString status;   // after the answer, unless reopened
    } const cases[] = {
        {"reconnect", 0, 1, NewSessionChoice::Reconnect, 1, true, QString()},
        {"disconnect", 0, 1, NewSessionChoice::Disconnect, 1, false, QStringLiteral("Disconnected")},
        {"cancel", 0, 1, NewSessionChoice::Cancel, 1, false, QStringLiteral("Session Terminated.")},
        {"automatic", 1, 1, NewSessionChoice::Cancel, 0, true, QString()},
        {"no box", 0, 0, NewSessionChoice::Reconnect, 0, false, QStringLiteral("Session Terminated.")},
    };
    m_host.m_nCurrentSlot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a live session of its own, because the answer either replaces its worker
        // or ends it.
        ASSERT_TRUE(OpenWith(QStringLiteral("demo")));
        // The worker's run number, not its address: a new worker may take
        // the old one's memory.
        const int runBefore = m_s.m_nRun.load();
        m_s.m_bAutoSession = c.autoSession;
        m_s.m_bShowStateBox = c.showStateBox;
        m_host.m_choice = c.choice;
        m_host.m_nSessionDialogs = 0;
        // Taken after the opening, which uses the connect dialog itself. Any further dialog would
        // mean that the stored login was not used again.
        const int connectDialogs = m_host.m_nConnectDialogs;

        m_s.OnNewClientSession();
        EXPECT_EQ(m_host.m_nSessionDialogs, c.dialogs);
        if (c.reopened) {
            ASSERT_NE(m_s.Worker(), nullptr);
            EXPECT_NE(m_s.m_nRun.load(), runBefore) << "a fresh worker";
            EXPECT_EQ(m_host.m_nConnectDialogs, connectDialogs) << "the stored login goes out again";
            EXPECT_TRUE(Ready(m_s));
        } else {
            // Never a second worker: the one that met the new session is gone.
            EXPECT_EQ(m_s.Worker(), nullptr);
            EXPECT_EQ(m_s.GetState(), SS_DISCONNECTED);
            EXPECT_EQ(m_s.m_bLoggedIn.load(), 0);
            EXPECT_EQ(m_s.StatusText(), c.status);
        }
        // The automatic mode is switched off and the session closed, so that the next case starts
        // from a closed slot whatever the answer did.
        m_s.m_bAutoSession = 0;
        m_s.CloseSession(0);
    }
    // The counter is not reset between cases, and three of them show the dialog, so at least three
    // refills are due.
    EXPECT_GE(m_host.m_nRefills, 3) << "the slot selector follows the dialog";
}

} // namespace
