/*
 * Each function here builds one dialog on the stack, presets its members, runs it through DoModal
 * and copies the outcome into plain values, so the caller never handles a dialog class. The
 * connect and new-password functions write their outputs only for result 1. The new-session
 * function writes its check box state for every result.
 */
#include "connection/ConnectionDialogs.h"

#include "connection/ConnectDlg.h"
#include "connection/NewPasswordDlg.h"
#include "connection/NoticeDialogs.h"

bool RunConnectDialog(QWidget* owner, int slot, ConnectDialogValues& values)
{
    CConnectDlg dialog(slot, owner);
    dialog.m_strLogin = values.login;
    dialog.m_strPublicKeyName = values.publicKeyName;
    // Any other result leaves `values` as the caller passed it, so a cancelled dialog cannot
    // overwrite the login.
    if (dialog.DoModal() != 1)
        return false;
    values.login = dialog.m_strLogin;
    values.password = dialog.m_strPassword;
    values.savePassword = dialog.m_bSavePassword != 0;
    values.secureConnection = dialog.m_bSecureConnection != 0;
    values.publicKeyName = dialog.m_strPublicKeyName;
    values.server = dialog.m_strServer;
    // The session reads the port as the number the text begins with.
    values.port = QString::number(DecimalPrefix(dialog.m_strPort));
    return true;
}

bool RunNewPasswordDialog(QWidget* owner, int slot, bool withKey, QString& oldPassword, QString& newPassword)
{
    CNewPasswordDlg dialog(slot, withKey ? 1 : 0, owner);
    if (dialog.DoModal() != 1)
        return false;
    oldPassword = dialog.m_strOldPassword;
    newPassword = dialog.m_strNewPassword;
    return true;
}

NewSessionChoice RunNewSessionDialog(QWidget* owner, int slot, bool& dontShowAgain)
{
    CNewSessionDlg dialog(slot, owner);
    const int result = dialog.DoModal();
    // Read before the result is judged, so the box also counts when the dialog is cancelled.
    dontShowAgain = dialog.m_bDontShowAgain != 0;
    if (result == QDialog::Rejected)
        return NewSessionChoice::Cancel;
    // Rejected is already gone here. Accepted means reconnecting unless m_bDisconnect is set, and
    // any other result code disconnects.
    return result == QDialog::Accepted && !dialog.m_bDisconnect ? NewSessionChoice::Reconnect
                                                                : NewSessionChoice::Disconnect;
}

int ResponseIconType(HostIcon icon)
{
    switch (icon) {
    case HostIcon::Error: return 16;
    case HostIcon::Question: return 32;
    case HostIcon::Warning: return 48;
    case HostIcon::Information: return 64;
    }
    // Reached only by a value outside the four named kinds.
    return 0;
}

void ShowResponseBox(QWidget* owner, const QString& caption, const QString& text, HostIcon icon)
{
    CResponseBox box(owner);
    box.m_nIconType = ResponseIconType(icon);
    box.m_strCaption = caption;
    box.m_strMessage = text;
    box.DoModal();
}

void ShowNoUpdates(QWidget* owner, const QString& version)
{
    CNoUpdatesDlg dialog(owner);
    dialog.m_strVersion = version;
    dialog.DoModal();
}
