#pragma once
// The terminal as `make run` starts it, inside a suite: the local gateway
// with the demo market and the local history server with its past sessions,
// both on loopback ports of their own; the profile scripts/run-demo.sh
// writes, made from the same template (scripts/demo-profile.ini); the
// terminal's main window with every window library linked, as the program
// links them; and the connect dialog answered as a trader answers it, with
// the demo password typed into it. The exchange's clock may stand hours
// east or west of this machine's (the gateway's --clock-offset).
//
// A suite drives the main window's menus by their texts, finds and grabs
// the windows they open, and leaves by File > Exit, which ends the terminal
// as the program's main does: the frame's close rounds inside an event
// loop, the application's shutdown, then the application object destroyed.
//
// Link the target demo_terminal to the one suite that needs it: it links
// the window libraries whole, and their real table windows then open where
// other suites expect stand-ins.
#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "platform/Profile.h"
#include "tools/gateway/LocalGateway.h"
#include "tools/historyserver/HistoryServer.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class CRequestSocket;
class QAction;
class QMdiSubWindow;
class QMenu;

class CChildFrame;

namespace demo {

// One offscreen application for the process (made when there is none).
void EnsureApplication();

// The minutes of the day the demo market has traded when it opens, as
// scripts/run-demo.sh starts it (--warmup-minutes).
inline constexpr int kDemoWarmupMinutes = 90;

// Minutes of an exchange clock whole hours from this machine's (three at
// least, as a real exchange stands from a trader's) that reads near midday
// now: a suite that reads the day's bars has them whenever it runs, since
// the demo's day never begins before 06:00 of the exchange's clock.
int HoursAwayNearMiddayMinutes();

struct DemoTerminalOptions {
    // The exchange's clock in minutes east of this machine's (negative:
    // west); 0, as scripts/run-demo.sh starts it during the machine's working
    // day (gateway::SessionClockOffsetHours): the machine's own clock.
    // None: the gateway's own market, which opens at 10:00 whenever it starts.
    std::optional<int> clockOffsetMinutes = 0;
    // The day's trades before the terminal starts (Scenario::warmupMinutes).
    int warmupMinutes = kDemoWarmupMinutes;
    // The exchange's day starts on a whole minute (Scenario::openOnWholeMinute).
    bool openOnWholeMinute = false;
    // The screen the main window is placed on.
    QRect screen{0, 0, 1680, 1050};
};

class CDemoTerminal {
public:
    CDemoTerminal();
    // Ends a terminal still running (as File > Exit would, without checking
    // it), then the servers.
    ~CDemoTerminal();
    CDemoTerminal(const CDemoTerminal&) = delete;
    CDemoTerminal& operator=(const CDemoTerminal&) = delete;

    // The three steps of Start, for a suite that changes the profile between
    // them: the servers on loopback; the demo profile written for their
    // ports; the terminal started, slot 00 logged in with the demo password
    // and its SECURITIES window listing the market. After Exit, StartTerminal
    // starts the terminal again on the profile it left. False with the reason.
    bool StartServers(const DemoTerminalOptions& options, QString* error = nullptr);
    bool WriteProfile(QString* error = nullptr);
    bool StartTerminal(QString* error = nullptr);
    bool Start(const DemoTerminalOptions& options = DemoTerminalOptions(), QString* error = nullptr);
    // Values written into the profile file before the terminal starts.
    void EditProfile(const std::function<void(CProfile&)>& edit);
    // The gateway killed (its connections dropped without a word) and a new
    // one with the same market started on its port: a new gateway session,
    // as when the program is started again. False with the reason.
    bool RestartGateway(QString* error = nullptr);

    CVormlinkApp& App() const { return *m_app; }
    CMainFrame& Frame() const { return *m_app->MainFrame(); }
    // Slot 00, the demo's.
    CRequestSocket& Slot() const;
    gateway::CLocalGateway& Gateway() const { return *m_gateway; }
    historyserver::CHistoryServer& History() const { return *m_history; }
    const DemoTerminalOptions& Options() const { return m_options; }
    bool Running() const { return m_app != nullptr; }
    // The connect dialogs answered with the demo's password so far.
    int ConnectDialogsAnswered() const { return m_nConnectDialogs; }
    // The connect dialog is answered as it comes up, from the start; a
    // caller that answers it itself stops that.
    void StopAnsweringConnectDialogs();
    QString ProfilePath() const { return m_profilePath; }
    // The profile file as it is on disk now.
    QString ProfileText() const;

    // --- Menus ----------------------------------------------------------------------------------------
    // The item at a path of texts as the menus show them without their
    // accelerator marks ({"Charts", "Plot"}); null when there is none.
    QAction* MenuAction(const QStringList& path) const;
    // Clicks the menu bar's title and each item in the open menus, as a
    // trader does (tests/support/RealInput.h): the menus' update handlers
    // run and the command runs inside the open menu's handler. False when an
    // item is missing or greyed, or a modal dialog keeps the click from the
    // main window.
    bool Choose(const QStringList& path);
    // The texts of a top-level menu as it shows when clicked open, accelerator marks removed.
    QStringList MenuTexts(const QString& menu);

    // --- Windows --------------------------------------------------------------------------------------
    // The MDI windows in the order they were made.
    QList<QMdiSubWindow*> Windows() const;
    // The window that shows the table, one whose view stands and that is not
    // ending (a client or a new session may have closed it meanwhile).
    CChildFrame* TableWindow(const QString& table) const;
    template <class T>
    T* Newest() const
    {
        const QList<QMdiSubWindow*> all = Windows();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (auto* w = qobject_cast<T*>(*it))
                return w;
        return nullptr;
    }
    // Processes events until the condition holds (false: it never did).
    static bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 60000);
    // Processes events for about that long.
    static void PumpFor(int milliseconds);
    // The picture of a widget as the screen shows it, saved under the
    // suites' screenshot folder as <name>.png; the file ("" when not saved).
    static QString Shot(QWidget* widget, const QString& name);
    static QString Save(const QImage& image, const QString& name);

    // --- Leaving --------------------------------------------------------------------------------------
    // File > Exit: the frame's rounds run in an event loop until it has
    // closed, then the shutdown and the application object's end, as in the
    // program. False when the frame did not close.
    bool Exit();
    // Ends the terminal as the program's main does once `end` has asked it
    // to (File > Exit, a client's CloseApp or QuitApp, a signal): the
    // program's loop runs until it is told to end (the main window's Closed
    // quits it, QuitApp ends every loop at once), then the shutdown and the
    // application object's end. The status the program would exit with;
    // -1 when it never ended.
    int EndBy(const std::function<void()>& end);
    // The program's end once its own loop has returned (the frame closed,
    // or the loop ended by the automation's QuitApp), as its main ends it:
    // the application's shutdown, then the application object destroyed.
    void End();

private:
    void StopServers();

    DemoTerminalOptions m_options;
    QTemporaryDir m_dir;
    QString m_profilePath;
    QByteArray m_oldDataDir;
    bool m_bHadDataDir = false;
    bool m_bDataDirTaken = false;
    std::unique_ptr<gateway::CLocalGateway> m_gateway;
    std::unique_ptr<historyserver::CHistoryServer> m_history;
    std::unique_ptr<CVormlinkApp> m_app;
    int m_nConnectDialogs = 0;
    QPointer<QTimer> m_connectAnswers;
};

} // namespace demo
