#pragma once
// The shell's message boxes (start-up failures, login refusals, password
// expiry). Unattended runs and tests replace the handler, since a modal box
// would wait for a user.
#include "session/SessionHost.h"

#include <QString>

#include <functional>

class QWidget;

// YesNoDefaultNo: Yes and No with No as the default button.
enum class BoxButtons { Ok, YesNo, OkCancel, YesNoCancel, YesNoDefaultNo };
enum BoxAnswer : int { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };

struct AppBox {
    QString caption;
    QString text;
    BoxButtons buttons = BoxButtons::Ok;
    HostIcon icon = HostIcon::Information;
};

using AppBoxHandler = std::function<int(QWidget* owner, const AppBox& box)>;

// Shows the box modally over the owner; the answer.
int ShowAppBox(QWidget* owner, const AppBox& box);
// Replaces the handler; an empty one restores the platform box. Returns the old one.
AppBoxHandler SetAppBoxHandler(AppBoxHandler handler);
// True while a replacement handler is installed.
bool AppBoxHandlerInstalled();
