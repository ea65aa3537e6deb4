/*
 * Asks the user a question in a modal box and returns the choice as a number from BoxAnswer. A
 * question over an ended window is answered at once without a box; otherwise the replacement
 * handler answers if one is installed, and a QMessageBox if not. The handler is shared state, read
 * and replaced under one mutex.
 */
#include "app/AppMessageBox.h"

#include "controls/ControlSettings.h"
#include "controls/LoopGuard.h"

#include <QMessageBox>

#include <mutex>

namespace {

// Held just while g_handler is copied, swapped or tested, not while a box is open.
std::mutex g_lock;
AppBoxHandler g_handler;

// Qt numbers its buttons differently from BoxAnswer, so the result of exec() is translated for
// each button set. Whatever is not the agreeing button falls through to No or Cancel.
int PlatformBox(QWidget* owner, const AppBox& box)
{
    QMessageBox dialog(owner);
    dialog.setWindowTitle(box.caption);
    dialog.setText(box.text);
    switch (box.icon) {
    case HostIcon::Error: dialog.setIcon(QMessageBox::Critical); break;
    case HostIcon::Warning: dialog.setIcon(QMessageBox::Warning); break;
    case HostIcon::Question: dialog.setIcon(QMessageBox::Question); break;
    case HostIcon::Information: dialog.setIcon(QMessageBox::Information); break;
    }
    if (box.buttons == BoxButtons::YesNo || box.buttons == BoxButtons::YesNoDefaultNo)
        dialog.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    else if (box.buttons == BoxButtons::YesNoCancel)
        dialog.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    else if (box.buttons == BoxButtons::OkCancel)
        dialog.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    else
        dialog.setStandardButtons(QMessageBox::Ok);
    // Enter then picks No; without this line Qt would choose the default button itself.
    if (box.buttons == BoxButtons::YesNoDefaultNo)
        dialog.setDefaultButton(QMessageBox::No);
    // Has to come before exec(), which does not return until the box is closed.
    ApplyModalDialogOpacity(&dialog);
    const int answer = dialog.exec();
    if (box.buttons == BoxButtons::YesNo || box.buttons == BoxButtons::YesNoDefaultNo)
        return answer == QMessageBox::Yes ? kAnswerYes : kAnswerNo;
    if (box.buttons == BoxButtons::YesNoCancel)
        return answer == QMessageBox::Yes ? kAnswerYes : answer == QMessageBox::No ? kAnswerNo : kAnswerCancel;
    if (box.buttons == BoxButtons::OkCancel)
        return answer == QMessageBox::Ok ? kAnswerOk : kAnswerCancel;
    return kAnswerOk;
}

} // namespace

int ShowAppBox(QWidget* owner, const AppBox& box)
{
    // Over a window ended while the code that asks waited: no box stands
    // where the window was, and a question is not answered yes.
    if (loopguard::IsEnded(owner)) {
        loopguard::NoticeForEndedWindow(box.caption, box.text);
        // An Ok box has one possible answer; the other sets get their refusing one, Cancel where
        // the box has it and No where it does not.
        switch (box.buttons) {
        case BoxButtons::Ok: return kAnswerOk;
        case BoxButtons::OkCancel:
        case BoxButtons::YesNoCancel: return kAnswerCancel;
        case BoxButtons::YesNo:
        case BoxButtons::YesNoDefaultNo: return kAnswerNo;
        }
        return kAnswerCancel;
    }
    // The handler is copied under the lock and called outside it, so a handler may itself show a
    // box or replace the handler without deadlocking on this non-recursive mutex.
    AppBoxHandler handler;
    {
        std::lock_guard guard(g_lock);
        handler = g_handler;
    }
    return handler ? handler(owner, box) : PlatformBox(owner, box);
}

AppBoxHandler SetAppBoxHandler(AppBoxHandler handler)
{
    // Taking the old handler and storing the new one under a single lock keeps another thread from
    // seeing the gap between them.
    std::lock_guard guard(g_lock);
    AppBoxHandler old = std::move(g_handler);
    g_handler = std::move(handler);
    return old;
}

bool AppBoxHandlerInstalled()
{
    std::lock_guard guard(g_lock);
    return bool(g_handler);
}
