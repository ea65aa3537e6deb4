#pragma once
// A restless trader at the demo terminal: from a seed, commands of the main
// menus, toolbars and context menus of every open window, clicks, window
// closes, Cascade and Tile, a gateway restart, a reconnect and a lock now
// and then, and every dialog that opens answered by a random button after
// random edits of its fields. Every step is one line of a trail, written as
// it is taken, which replays the walk without the seed (see README).
//
// The walk runs on timers of its own inside whatever event loop is running:
// the frame's, a dialog's exec() or a context menu's, so that a step can
// answer the dialog the step before opened, as a trader's next click does.
#include "tests/support/DemoTerminal.h"

#include <QFile>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

class QAbstractButton;
class QDialog;
class QMenu;
class QMdiSubWindow;
class QWidget;

namespace walk {

// Takes the web pages, mail and files a command opens instead of the
// desktop's browser, and counts them as what the trader saw.
class CUrlSink : public QObject {
    Q_OBJECT
public:
    int Count() const { return m_nCount; }
public slots:
    void Open(const QUrl& url);

private:
    int m_nCount = 0;
};

// The last time the walk took a step (steady clock, ms), for the watchdog.
long long LastBeatMs();

struct WalkOptions {
    uint64_t seed = 1;
    int actions = 200;
    QString trailPath;        // where the trail is written as the walk goes
    QStringList replay;       // the lines of a trail to replay instead of the seed
    QString sandbox;          // the only folder file dialogs may write into
};

// How often an enabled command ran and how often a trader saw anything of it.
struct CommandCount {
    int runs = 0;
    int seen = 0;
};

class CWalker {
public:
    CWalker(demo::CDemoTerminal& demo, WalkOptions options);
    ~CWalker();

    // Walks until the actions are done (or the trail is replayed) and every
    // dialog is answered; false when the terminal went away under the walk.
    bool Run();

    int ActionsDone() const { return m_nDone; }
    const QHash<QString, CommandCount>& Commands() const { return m_commands; }
    // The enabled commands that never showed anything, with their runs.
    QStringList DeadCommands() const;
    QString Failure() const { return m_failure; }

    // The last lines of the trail, for a report.
    static QStringList LastLines(int count);

private:
    struct Seen;
    Seen Look(QWidget* target) const;

    void Tick();
    void Schedule();
    bool Finished() const;

    // One step: chosen by the seed, or the next line of a replayed trail.
    bool Step(const QStringList& line);
    QStringList ChooseTop();
    QStringList ChoosePopup(QMenu* menu);
    QStringList ChooseDialog(QWidget* dialog, bool modal);
    QStringList ChooseInterjection();

    bool DoMenu(const QStringList& path);
    bool DoToolbar(const QString& toolbar, const QString& text);
    bool DoContext(const QString& window, const QPoint& at);
    bool DoClick(const QString& window, const QPoint& at, bool twice);
    bool DoWindow(const QString& op, const QString& window);
    bool DoPopup(const QString& item);
    bool DoDialog(const QStringList& line);
    bool DoGateway(const QString& op);
    bool DoReconnect();
    bool DoLock();

    void BeginCommand(const QString& key, QWidget* target);
    void EndCommand();

    QString WindowKey(QMdiSubWindow* window) const;
    QMdiSubWindow* FindWindow(const QString& key) const;
    QWidget* TopDialog(bool* modal) const;

    int Pick(int count);
    bool Chance(double p);
    void Record(const QStringList& line);

    demo::CDemoTerminal& m_demo;
    WalkOptions m_options;
    std::mt19937_64 m_rng;
    QFile m_trail;
    int m_nDone = 0;
    int m_nReplayLine = 0;
    int m_nStalled = 0;          // ticks a replayed line waited for its window or dialog
    int m_nLockedFor = 0;        // top-level steps taken while locked
    int m_nDisconnectedFor = 0;  // top-level steps taken while slot 00 is not ready
    QHash<QWidget*, int> m_dialogSteps;  // steps spent in each dialog
    bool m_bStop = false;
    bool m_bSettling = false;
    std::function<void()> m_stopLoop;
    bool m_bTicking = false;
    QString m_failure;

    // The command whose result is watched: its key and what was seen before.
    struct Watch;
    std::vector<Watch> m_watches;
    QString m_pendingPopupKey;   // the context menu item chosen inside a context menu's loop
    QHash<QString, CommandCount> m_commands;
    CUrlSink m_urls;
};

} // namespace walk
