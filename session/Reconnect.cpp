// A logged-in session that loses its connection or meets a new gateway
// session, and the two ways a user changes the password: while the session
// is ready (the worker's change, codes 11 and 8) and when the gateway
// demands a new one at login (the session logs in again with it).
#include "session/GatewayClient.h"
#include "session/RequestSocket.h"

#include "core/LogTrace.h"
#include "resources/strings/StringTable.h"
#include "session/Login.h"
#include "session/PasswordDigest.h"
#include "session/SessionHost.h"
#include "session/SessionTrace.h"
#include "session/SlotMessages.h"
#include "session/SocketThread.h"
#include "session/WireFormat.h"

#include <memory>

namespace {

// Capability word of reconnections and password changes, as of the login.
constexpr int32_t kCapabilities = 0x197A0E;
// An idle worker (one that met a new gateway session) ends at once.
constexpr int kIdleWorkerStopMs = 3000;

void TraceSlot(const CRequestSocket* s, const QString& text)
{
    if (TraceTrans())
        LogSlot(s ? s->m_nSlot : 0, text);
}

// Lines that begin with the procedure's name carry no slot number.
void TracePlain(const char* text)
{
    if (TraceTrans())
        LogTrace(QString::fromLatin1(text));
}

// Runs a dialog or message box of the worker on the user interface thread
// and waits for it, as long as the worker is not asked to stop. False when
// the wait ended without it.
bool OnUi(CRequestSocket& s, std::function<void()> call)
{
    CSocketThread* worker = CSocketThread::Current();
    if (worker && worker->m_bStop.load())
        return false;
    CEvent* stop = worker ? &worker->Event(CSocketThread::kStop) : nullptr;
    return CallOnUiThread(GetSessionHost(), std::move(call), stop, s.Clock());
}

// A failure of the change before any reply: one box, nothing changed.
void ShowSecurityError(CRequestSocket& s, int stringId)
{
    const QString caption = LoadResString(2239);
    const QString text = LoadResString(stringId);
    OnUi(s, [caption, text] {
        if (ISessionHost* host = GetSessionHost())
            host->ShowMessageBox(caption, text, HostIcon::Error);
    });
}

} // namespace

// --- Reconnect (worker) ----------------------------------------------------------------

int CGatewayClient::Reconnect()
{
    CRequestSocket* s = m_pSession;
    CRequest request(*this);
    // A gateway that sent a system key is re-entered; otherwise the second
    // form is used where the gateway offers it.
    const bool reenter = !m_login.m_strSysPublicKey.isEmpty();
    if (reenter)
        request.m_nCode = Wire::kReenter;
    else
        request.m_nCode = m_login.m_nReconnect2Support != 0 ? Wire::kReconnect2 : Wire::kReconnect;
    TakeTableSettings();
    AddLoginHeaders(request, *this);
    request.m_nCapabilities |= kCapabilities;

    const QString form = reenter ? QStringLiteral("Reenter") : QStringLiteral("Reconnect");
    if (!SendRequest(request)) {
        TraceSlot(s, QStringLiteral("**Error** Send Request (%1) failed").arg(form));
        return -99;
    }
    // The first form has no reply. One that comes anyway is taken for what it
    // is when the next reply is read: a reply to another request, which
    // closes the connection and leads to a fresh reconnect.
    if (request.m_nCode == Wire::kReconnect)
        return 0;
    CReply reply;
    if (!ReceiveReply(reply)) {
        TraceSlot(s, QStringLiteral("**Error** Receive Reply (%1) failed").arg(form));
        return -99;
    }
    return reply.m_nUpdateRef;
}

// --- Password change of a ready session (worker) ----------------------------------------

void CGatewayClient::OnChangePassword()
{
    CRequestSocket* s = m_pSession;
    if (!s)
        return;
    const bool withKey = s->m_bSecureConnection != 0;
    const int slot = s->m_nSlot;

    // The dialog's answer outlives a wait that the stop ended.
    struct Answer {
        bool ok = false;
        QString oldPassword;
        QString newPassword;
    };
    auto answer = std::make_shared<Answer>();
    const bool shown = OnUi(*s, [answer, slot, withKey] {
        if (ISessionHost* host = GetSessionHost())
            answer->ok = host->ShowNewPasswordDialog(slot, withKey, answer->oldPassword, answer->newPassword);
    });
    if (!shown || !answer->ok)
        return;

    CRequest request(*this);
    request.m_nCapabilities |= kCapabilities;
    request.m_sLogin = m_sLogin;
    QByteArray newDigest;
    const char* sendFailure = nullptr;
    const char* receiveFailure = nullptr;

    if (withKey) {
        request.m_nCode = Wire::kChangePasswordWithKey;
        // The old password is not judged here: the gateway compares it.
        QByteArray oldDigest;
        QByteArray block;
        const char* failure = nullptr;
        if (!s->LoadPublicKey())
            failure = "ChangePassword: Cannot load public key.";
        else if (!HashString(answer->oldPassword, oldDigest))
            failure = "ChangePassword: Error in HashString.";
        else if (!HashString(answer->newPassword, newDigest))
            failure = "ChangePassword: Error in HashString[2].";
        else if (!s->EncryptData(s->m_strPublicKey, oldDigest, block))
            failure = "ChangePassword: Error in EncryptData.";
        if (!failure) {
            request.m_keyBlock.RemoveAll();
            request.m_keyBlock.Append(block);
            if (!s->EncryptData(s->m_strPublicKey, newDigest, block))
                failure = "ChangePassword: Error in EncryptData[2].";
            request.m_newPasswordBlock.RemoveAll();
            request.m_newPasswordBlock.Append(block);
        }
        if (failure) {
            TracePlain(failure);
            ShowSecurityError(*s, 2243);
            return;
        }
        sendFailure = "ChangePassword: Cannot send request.";
        receiveFailure = "ChangePassword: Cannot receive reply.";
    } else {
        QByteArray oldDigest;
        if (!HashString(answer->oldPassword, oldDigest)) {
            TracePlain("OnChangePassword: Error in HashString.");
            ShowSecurityError(*s, 2218);
            return;
        }
        // The plain form sends the new digest in the clear: the old
        // password is checked here, and a wrong one never leaves the terminal.
        if (oldDigest != m_passwordDigest) {
            TracePlain("OnChangePassword: Incorrent old password.");
            ShowSecurityError(*s, 2364);
            return;
        }
        request.m_nCode = Wire::kChangePassword;
        if (!HashString(answer->newPassword, newDigest)) {
            TracePlain("NewPassword: Error in HashString.");
            ShowSecurityError(*s, 2218);
            return;
        }
        CRequestSocket::HexEncode(newDigest, request.m_sPassword);
        sendFailure = "NewPassword: Cannot send request.";
        receiveFailure = "NewPassword: Cannot receive reply.";
    }

    if (!SendRequest(request)) {
        TracePlain(sendFailure);
        ShowSecurityError(*s, 2290);
        return;
    }
    CReply reply;
    if (!ReceiveReply(reply)) {
        TracePlain(receiveFailure);
        ShowSecurityError(*s, 2363);
        return;
    }
    const int outcome = reply.m_nUpdateRef;
    if (outcome == 0) {
        // Every later login of the slot sends the new password.
        m_passwordDigest = newDigest;
        s->PostMessage(WM_SLOT_PASSWORDCHANGED, 0, std::make_unique<CDigestPayload>(m_nRun, newDigest));
    }
    s->ShowPasswordChangeResult(outcome);
}

// --- User interface side ----------------------------------------------------------------------

void CRequestSocket::OnNewClientSession()
{
    // The windows shown now are what the new session restores; once the
    // session is reset below, closing them would record nothing.
    if (m_bRestored.load())
        SaveWorkspace();
    CloseWindows();
    CloseDialogs();
    m_bClosed = 1;
    m_bLoggedIn = 0;
    m_bStarting = 0;
    m_bConnected = 0;
    m_bClosing = 0;
    m_bRestored = 0;
    SetState(SS_DISCONNECTED);
    SetRefreshState(0);
    SetStatusText(LoadResString(2206));

    ISessionHost* host = GetSessionHost();
    // Started afresh without asking: the stored login goes out again.
    auto reopen = [this] {
        CloseSession(0);
        OpenSession(1);
    };
    if (m_bAutoSession || m_bAutomationConnect.load()) {
        reopen();
        return;
    }
    if (m_bShowStateBox && host) {
        bool dontShowAgain = false;
        const NewSessionChoice choice = host->ShowNewSessionDialog(m_nSlot, dontShowAgain);
        m_bShowStateBox = dontShowAgain ? 0 : 1;
        host->SetCurrentSlot(m_nSlot);
        host->RefillSlotCombo();
        switch (choice) {
        case NewSessionChoice::Reconnect:
            reopen();
            return;
        case NewSessionChoice::Disconnect:
            CloseSession(0);
            return;
        case NewSessionChoice::Cancel:
            break;
        }
    }
    // The session stays as it is until the user acts, but its worker, which
    // only waits now, is not left running beside the next one.
    StopWorker(kIdleWorkerStopMs);
}

void CRequestSocket::OnNeedNewPassword()
{
    CloseSession(0);
    SetStatusText(LoadResString(2286));
    SetStatusPane(kPaneLogin, QString());
    SetStatusPane(kPaneServerDate, QString());
    SetStatusPane(kPaneServerTime, QString());
    TraceSlot(this, QStringLiteral("Need New Password."));
    if (!m_bAutomationConnect.load())
        ChangePassword();
}

int CRequestSocket::ChangePassword()
{
    auto emptyPanes = [this] {
        SetStatusPane(kPaneLogin, QString());
        SetStatusPane(kPaneServerDate, QString());
        SetStatusPane(kPaneServerTime, QString());
    };
    ISessionHost* host = GetSessionHost();
    QString oldPassword;
    QString newPassword;
    if (!host || !host->ShowNewPasswordDialog(m_nSlot, false, oldPassword, newPassword)) {
        SetStatusText(QStringLiteral("Cancelled."));
        emptyPanes();
        return 0;
    }
    QByteArray digest;
    if (!HashString(newPassword, digest) || digest.size() != 16) {
        SetStatusText(QStringLiteral("Internal Error."));
        emptyPanes();
        return 0;
    }
    m_passwordDigest = digest;
    SetStatusText(QStringLiteral("Changing Password..."));
    // Every login of this session, reconnections included, now carries the
    // new password until the session is started afresh.
    m_bPasswordChangePending = 1;
    return Connect() == 0 ? 1 : 0;
}
