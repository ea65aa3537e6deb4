#pragma once
// No window is deleted while code of the terminal may still run beneath it.
//
// A command runs inside the handler that started it (a menu's click, a key,
// a button), and a dialog, a menu, a box or a wait that lets events through
// (a transaction's answer, a progress loop) runs timers, relay messages and
// bus calls inside that handler. Any of them can close a window: Qt would
// then delete it as soon as the inner loop handled the deferred deletion,
// under the code that still waits on the stack.
//
// The application counts the events being delivered on the user-interface
// thread, one inside another. A window's deferred deletion that arrives
// while another event is still being delivered is held back (the window is
// hidden) and posted again once the outermost delivery has returned, when
// no handler of any window is on the stack. Every loop and every event
// pump is covered, whoever wrote it: nothing has to remember a guard.
#include <QApplication>
#include <QString>

#include <functional>

class QWidget;

class CGuardedApplication : public QApplication {
public:
    CGuardedApplication(int& argc, char** argv);
    ~CGuardedApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;
};

namespace loopguard {

// True when the process's application object is a CGuardedApplication:
// windows that can be ended under a running loop need it.
bool Installed();

// Events being delivered on the user-interface thread, nested (0 between
// events: nothing of any window is on the stack).
int Depth();

// Windows whose deletion waits for the outermost delivery to return.
int HeldBack();

// True while an event to the object or to one of its children is being
// delivered: code of it is on the stack, and deleting it now would pull the
// object from under that code.
bool IsRunning(const QObject* object);

// A dialog that must hear of its window's end rather than be left: one
// that owes the trader work (an order withdrawn to be changed is entered
// again), refuses a cancel while it runs, or holds what he typed. The
// trader's Cancel is his own and never runs for him.
class IEndsWithWindow {
public:
    virtual ~IEndsWithWindow() = default;
    // The window the dialog stands over ended (a client, the session or the
    // exit ended it); `why` says so as the trader reads it ("Demo: Orders
    // was closed by an automation client"). The dialog ends its loop now, at
    // once: whatever it owes is settled once that loop has returned, outside
    // whatever ended the window, and what it drops is said (SayDropped).
    virtual void WindowEnded(const QString& why) = 0;
};

// Ends a dialog or menu because `window` (null: the dialog's slot) ended: a
// dialog that hears of it is told (IEndsWithWindow), any other dialog is
// done with as rejected without running its Cancel (reject()), and what
// the trader typed there and had not applied (an edited text, a change an
// Apply button waits for) is said to be dropped; a menu is closed.
void EndDialog(QWidget* dialog, QWidget* window = nullptr);

// Who ends windows while the object lives ("an automation client"), for
// what is said of the work their dialogs drop.
class EndedBy {
public:
    explicit EndedBy(const QString& who);
    ~EndedBy();
    EndedBy(const EndedBy&) = delete;
    EndedBy& operator=(const EndedBy&) = delete;

private:
    QString m_previous;
};

// Says on the status bar and in the event log what a dialog dropped as its
// window ended: "<why>: <what>".
void SayDropped(const QString& why, const QString& what);

// Ends the dialogs and closes the menus that run over the window,
// innermost first (EndDialog): those that are its children, and those that
// showed while an event to the window (or to a dialog or menu over it) was
// being handled, whatever their parent. Their loops return once the
// window's code gets control back.
void CloseWhatRunsOver(QWidget* window);
// A dialog that edits another window than the one whose event showed it
// runs over that window too: ending it cancels the dialog.
void SetShownOver(QWidget* shown, QWidget* window);

// A window ended while code of its own may still run: hidden and out of
// every list, it only waits to be deleted. Code that returns from a wait
// into such a window shows nothing over it.
void MarkEnded(QWidget* window);
// True when the widget or one of its parents was ended.
bool IsEnded(const QWidget* widget);

// Where what a command would have shown in a box over an ended window goes
// instead (the status bar and the event log); the shell sets it. Without
// one the text goes to the log only.
using EndedWindowNotice = std::function<void(const QString& caption, const QString& text)>;
EndedWindowNotice SetEndedWindowNotice(EndedWindowNotice notice);
// Hands a box's text to that place. The caller shows no box.
void NoticeForEndedWindow(const QString& caption, const QString& text);

} // namespace loopguard
