#pragma once
// The dialogs the session asks for through its host, as the shell shows
// them: the connect dialog at a session start, the new-password dialog when
// the gateway demands one at login, the new-session notice; and the
// registration of this folder's windows, dialogs and commands with the shell.
#include "session/SessionHost.h"

#include <QString>

class QWidget;

// The connect dialog of the slot, preset with the login and key file of
// `values`; on OK the values hold what the user confirmed (the port as the
// decimal number its text begins with). True on OK.
bool RunConnectDialog(QWidget* owner, int slot, ConnectDialogValues& values);
// The new-password dialog; true on OK with both texts filled.
bool RunNewPasswordDialog(QWidget* owner, int slot, bool withKey, QString& oldPassword, QString& newPassword);
// The new-session notice; `dontShowAgain` comes back as the box was left.
NewSessionChoice RunNewSessionDialog(QWidget* owner, int slot, bool& dontShowAgain);
// The response box with the caption, the text and the icon (and sound) of
// the kind; the shell's message boxes and the order dialogs' rejections.
void ShowResponseBox(QWidget* owner, const QString& caption, const QString& text, HostIcon icon);
// The message-box icon type of a kind: 16 stop, 32 question, 48 exclamation,
// 64 information.
int ResponseIconType(HostIcon icon);
// "No updates available" with the running version.
void ShowNoUpdates(QWidget* owner, const QString& version);

// Fills the shell's registries: the two tool windows, the session's dialogs
// and the commands that open the slot collection editor. The shell's
// registrar runs it at start-up; without the shell it does nothing.
void RegisterConnectionWindows();
