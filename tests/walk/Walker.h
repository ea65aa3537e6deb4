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
#include "tests/support/RacingClient.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QSet>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <utility>
#include <vector>

class QAbstractButton;
class QAbstractItemView;
class QDialog;
class QMenu;
class QMdiSubWindow;
class QToolBar;
class QWidget;

namespace walk {

struct HeldStep;
class CPassWatch;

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
// For a hang report: what the walk waits on and which windows are up
// (run on the main thread, in whatever loop holds it).
void DescribeForHang();

// What the walk was offered and what it used, by kind ("menu", "toolbar",
// "context <window kind>", "dialog", "control <class>", "grid row
// <type>"): how many steps found the item enabled, how many ran it.
struct Coverage {
    int offered = 0;
    int ran = 0;
};

struct WalkOptions {
    uint64_t seed = 1;
    int actions = 200;
    QString trailPath;        // where the trail is written as the walk goes
    QStringList replay;       // the lines of a trail to replay instead of the seed
    // What each step of the replayed trail led to when it was walked, by
    // its place among the trail's steps (its "#=" lines): a replay tells
    // where it departs from the walk.
    QHash<int, QString> walked;
    QString sandbox;          // the only folder file dialogs may write into
    // What earlier walks were offered and ran, by "kind\titem": this walk
    // wants what none of them ran, so that the walks of many seeds reach
    // every item between them.
    QHash<QString, Coverage> known;
    // A sweep after long walks: in an open menu only the items no walk has
    // run yet are chosen while there are any, and table headings and
    // scroll bars are right-clicked more often.
    bool sweep = false;
    // The window kind each main-menu item opened in earlier walks, so that
    // a kind whose menus hold items not yet run is opened to run them.
    QHash<QString, QString> opens;
    // An automation client on the walk's bus races the trader, while the
    // gateway holds some answers; the walk's last step is then File > Exit,
    // or the client's CloseApp or QuitApp.
    bool race = true;
    // The private session bus the terminal serves and the client calls on.
    QString busAddress;
    // Lockstep: the market moves only at the walk's steps, one step of its
    // own each, and each step waits until the terminal took in all of it
    // and the client's calls were answered, so that a replay of the trail
    // meets every step where the walk met it. Off, the market keeps the
    // clock's pace and steps come as fast as the loop turns.
    bool lockstep = true;
    // The gateway's port when the replayed trail was walked (0: not said):
    // the replay types its own gateway's port where the walk typed that one.
    int walkedPort = 0;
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
    // Lockstep: the steps taken before the terminal had taken in the market.
    int Unsettled() const { return m_nUnsettled; }
    const QHash<QString, CommandCount>& Commands() const { return m_commands; }
    // The enabled commands that never showed anything, with their runs.
    QStringList DeadCommands() const;
    QString Failure() const { return m_failure; }
    // The windows and dialogs met whose frame reached past the room of
    // their screen (a window of the frame: opened larger than the frame's
    // room for windows), each once, with its frame and the room.
    QStringList Unfit() const { return m_unfit; }
    // Each item offered or run, keyed "<kind>\t<item>".
    const QHash<QString, Coverage>& Covered() const { return m_cover; }
    // The steps taken and those at which slot 00 was ready.
    int Steps() const { return m_nSteps; }
    int ReadySteps() const { return m_nReadySteps; }
    // The window kind each main-menu item opened (earlier walks' and this one's).
    const QHash<QString, QString>& Opens() const { return m_opens; }
    // What the walk's last step ended the terminal with ("File > Exit",
    // "CloseApp", "QuitApp"), once the program's loop has returned; empty
    // when it did not end it (a failure, or a replay cut short).
    QString EndedBy() const { return m_endedBy; }
    // The racing client's calls by method: sent, answered, answered with
    // an error; and how many met each kind of window (or the dialog or
    // menu in front, or a held answer), by "kind\tmethod".
    struct CallCount {
        int sent = 0;
        int answered = 0;
        int errors = 0;
    };
    QHash<QString, CallCount> ClientCalls() const;
    const QHash<QString, int>& ClientMet() const { return m_met; }
    // The transactions that reached the gateway, by kind: how many, and
    // how many it accepted.
    QHash<QString, std::pair<int, int>> Transactions() const;

    // The last lines of the trail, for a report.
    static QStringList LastLines(int count);
    // A replay against the walk it replays: the steps compared, those that
    // acted otherwise (or were skipped), and the first of them (1-based, 0:
    // none).
    struct Departure {
        int compared = 0;
        int otherwise = 0;
        int first = 0;
    };
    Departure Departed() const;
    // The walk's own state, for a hang report.
    QString Describe() const;

private:
    struct Seen;
    Seen Look(QWidget* target, bool traceDialog = false) const;

    void Tick();
    void Schedule();
    bool Finished() const;

    // One step: chosen by the seed, or the next line of a replayed trail.
    bool Step(const QStringList& line);
    QStringList ChooseTop();
    QStringList ChoosePopup(QMenu* menu);
    QStringList ChooseDialog(QWidget* dialog, bool modal);
    QStringList ChooseInterjection();
    // A call of the racing client, sent now or once the gateway holds an
    // answer ("held"); empty when the client has nothing to call.
    QStringList ChooseClientCall(const QString& when);
    // A transaction's answers held by the gateway for a while, or a hold lifted.
    QStringList ChooseHold();
    // The walk's last step: File > Exit, or the client's CloseApp or QuitApp.
    QStringList ChooseEnd();
    // The connect dialog answered as the demo's trader answers it: the
    // demo's login, password, server and port put back, then OK.
    QStringList ChooseConnect(QWidget* dialog, const QString& kind);
    // The market of an order window's security as the trader sees it.
    struct Market {
        bool found = false;
        int decimals = 0;
        double bid = 0, offer = 0, last = 0, step = 0;
    };
    Market MarketOf(QWidget* dialog) const;
    // A price to type: one that trades, or one that rests in the book.
    QString PriceFrom(const Market& market, bool buy, bool rest);
    // A trading step: a trading window opened, a trading command of its
    // menu or tool bar, an order book opened from a security.
    QStringList ChooseTrade(const QList<QMdiSubWindow*>& windows, const QList<QStringList>& buttons,
                            const std::vector<int>& buttonWants);
    // The command of the working order the last trading step picked.
    QStringList ChooseTradeFollow(const QList<QStringList>& buttons, const std::vector<int>& buttonWants);
    // A trading command's question or list answered as the trader meant
    // the command (empty: not one of those).
    QStringList ChooseTradeBox(QWidget* dialog);
    // An order window answered with an order the demo gateway takes.
    QStringList ChooseOrder(QWidget* dialog);
    // A row of a property grid of the dialog, edited with a value of its type.
    QStringList ChooseGridRow(QWidget* dialog, const QString& kind);
    // A value a guarded field must keep (login, password, server, port,
    // lock password): empty when the field is free.
    QString GuardedValue(QWidget* dialog, QWidget* control) const;
    QString GuardedRow(const QString& name) const;
    // The point of a window a right click or a click goes to: table rows
    // and headings, the graphs of a chart, anywhere.
    QPoint ChoosePoint(QWidget* root);
    // A row or heading of a list of the window, for a click with a key held.
    bool HeldClickPoint(QWidget* root, QPoint* at);
    // The lock's password as the walk set it ("" for none), or a null
    // string when the walk does not know it.
    QString LockPassword() const;
    bool SlotReady() const;

    bool DoMenu(const QStringList& path);
    bool DoToolbar(const QString& window, const QString& toolbar, const QString& text);
    bool DoCombo(const QString& window, const QString& toolbar, const QString& combo, int index);
    bool DoKey(const QString& window, const QString& key);
    bool DoDrag(const QString& window, const QPoint& from, const QPoint& to);
    bool DoGridRow(const QStringList& line);
    void Offer(const QString& kind, const QString& item);
    void Ran(const QString& kind, const QString& item);
    QToolBar* FindToolbar(const QString& window, const QString& toolbar) const;
    bool DoContext(const QString& window, const QPoint& at);
    bool DoClick(const QString& window, const QPoint& at, bool twice);
    // A wheel turn, or a click with Ctrl or Shift held (HeldInput.h).
    bool DoHeld(const HeldStep& step);
    bool DoWindow(const QString& op, const QString& window);
    bool DoPopup(const QString& item);
    bool DoDialog(const QStringList& line);
    bool DoGateway(const QString& op);
    bool DoReconnect();
    // Slot 00 chosen in the connection manager and connected from its menu.
    bool ConnectFromManager();
    bool DoLock();
    bool DoBus(const QStringList& line);
    void SendClientCall(const QString& method, const QVariantList& arguments);
    // The kinds of window (and the dialog or menu in front) a call meets.
    QStringList MetNow() const;

    // A command given to `target`; with `traceDialog`, a button of the
    // dialog `target`, judged by what the dialog shows (DialogTrace.h).
    // Every window and dialog up fits the screen the walk runs on; one that
    // does not is a finding (Unfit).
    void CheckFits();
    void BeginCommand(const QString& key, QWidget* target, bool traceDialog = false);
    void EndCommand();

    QString WindowKey(QMdiSubWindow* window) const;
    QMdiSubWindow* FindWindow(const QString& key) const;
    QWidget* TopDialog(bool* modal) const;
    QWidget* TopDialogNow() const;
    QString WindowKind(QMdiSubWindow* window) const;
    // A window a client's closing call ends, and the dialogs it showed then.
    struct EndedWindow {
        QPointer<QWidget> window;
        QString name;
        QList<QPointer<QWidget>> dialogs;
    };
    QList<EndedWindow> EndedWindows(const QString& method, const QVariantList& arguments) const;
    // A dialog of an ended window still shown is a finding.
    void CheckEndedDialogs(const QString& method, const QList<EndedWindow>& ended);
    // A row of the list whose double click opens a kind of window the walk
    // wants and has none of open (none: -1).
    int RowOpeningWanted(QAbstractItemView* view);

    int Pick(int count);
    // An index chosen by the weights given (none: 0).
    int PickWeighted(const std::vector<int>& weights);
    // How much the walk wants an item: one it has not yet run far more
    // than one it ran a few times, so that a long walk reaches them all.
    int Want(const QString& kind, const QString& item) const;
    // How much a right click into a window of this kind is wanted: its
    // menu never opened yet, or items of it offered and not yet run.
    int WantContext(const QString& windowKind) const;
    // How much a submenu is wanted: as its most wanted item.
    int WantSubmenu(const QString& kind, const QMenu* submenu) const;
    // Where a window's context menus open: its rows, its column headings,
    // its vertical or horizontal scroll bar, its chart pane.
    enum Region { Rows, Headings, VerticalBar, HorizontalBar, Pane, TitleBar, RegionCount };
    // The items of a window kind's menus in a region that a walk was
    // offered and none ran.
    int ToDoIn(const QString& windowKind, Region region) const;
    // The items of a window kind's menus named by `targets` (an item, or a
    // menu when it ends in " > ") that a walk was offered and none ran.
    int ToDoAmong(const QString& windowKind, const QStringList& targets) const;
    // How much an item is wanted for what its run makes possible (an
    // indicator for the indicator's menu...): as an item not yet run while
    // such items wait, else not at all.
    int WantEnabler(const QString& kind, const QString& item) const;
    bool Chance(double p);
    // A choice made while a step runs (an item clicked or reached by keys):
    // drawn from the step's own numbers, seeded by the step's place in the
    // trail, so that the replayed step chooses as the walked one did.
    bool StepChance(double p);
    // Lockstep: true once the market has moved for the next step and the
    // terminal has taken it in (or a while has passed: said on stderr).
    bool Settled();
    // Lockstep: the gateway holds answers until the walk lets them go, once
    // it has nothing left to do but wait for them (`waiting`: a step waits
    // and no dialog or menu came up since; the client's calls answered), or
    // after as many steps as the hold's time gives, so that as many steps
    // come under a held answer in the replay as in the walk.
    void LiftHolds(bool waiting);
    void Record(const QStringList& line);
    // What a step led to, as its trail's "#=" line keeps it: whether it
    // found what to act on, the commands it gave, and then the menu or
    // dialog in front and the frame's windows.
    QString Outcome(bool acted) const;
    void RecordOutcome(int line, bool acted);

    demo::CDemoTerminal& m_demo;
    WalkOptions m_options;
    std::mt19937_64 m_rng;
    std::mt19937_64 m_stepRng;
    // Lockstep: each slot's polling passes, the market moved for the next
    // step, the passes each ready slot had begun before it moved (-1: not
    // waited for), and how long the wait has lasted.
    std::unique_ptr<CPassWatch> m_passes;
    bool m_bMoved = false;
    std::vector<long long> m_passBaseline;
    QElapsedTimer m_settleWait;
    int m_nUnsettled = 0;
    QFile m_trail;
    int m_nDone = 0;
    int m_nReplayLine = 0;
    int m_nLine = -1;            // the step running now, by its place in the trail
    QHash<int, QString> m_lineCommands;   // the commands each step gave
    QHash<int, QString> m_replayed;       // a replay's outcome of each step it took
    int m_nStalled = 0;          // ticks a replayed line waited for its window or dialog
    int m_nLockedFor = 0;        // top-level steps taken while locked
    int m_nDisconnectedFor = 0;  // top-level steps taken while slot 00 is not ready
    int m_nOtherSlotFor = 0;     // top-level steps taken with another slot current
    QElapsedTimer m_connectWait; // how long slot 00 has been logging in
    QElapsedTimer m_endWait;     // how long the terminal has been ending since the last step
    QHash<QWidget*, int> m_dialogSteps;  // steps spent in each dialog
    // The menu and dialog in front when each running step began, innermost last.
    struct StepContext {
        QPointer<QWidget> popup;
        QPointer<QWidget> dialog;
        bool ownsMenus = false;   // the step drives the menus it opens itself
    };
    QString m_nextContext;        // the window the next right click goes to (made shorter, or an enabler ran in it)
    QString m_ctxWindow;          // the window of the right click whose menu is open
    bool m_bRightHeld = false;    // a right press whose menu is not yet let go
    std::vector<StepContext> m_stepContext;
    bool m_bStop = false;
    bool m_bSettling = false;
    std::function<void()> m_stopLoop;
    bool m_bTicking = false;
    QString m_failure;
    QStringList m_unfit;
    QSet<QString> m_unfitKeys;
    QSet<const QObject*> m_fitChecked;   // the frame's windows checked as they opened

    // The command whose result is watched: its key and what was seen before.
    struct Watch;
    std::vector<Watch> m_watches;
    QString m_pendingPopupKey;   // the context menu item chosen inside a context menu's loop
    QHash<QString, CommandCount> m_commands;
    QHash<QString, Coverage> m_cover;
    QHash<QString, int> m_contextToDo;   // by window kind: items offered in its menus, not yet run
    QHash<QString, QStringList> m_contextItems;   // by window kind: every item its menus offered
    // What the walks learned opens what: a main-menu item or a list's row
    // ("dialog row: ...") the window kind it opened ("-": none); "tool: ..."
    // the main-menu item that shows a tool window; "rows open windows: ..."
    // the tool windows whose rows open windows.
    QHash<QString, QString> m_opens;
    int m_nSteps = 0;
    int m_nReadySteps = 0;
    QString m_ctxKind;           // the window kind of the context menu open
    QPointer<QMenu> m_ctxMenu;   // the menu the right click opened
    bool m_ctxHasPane = false;
    QString m_ctxWhere;          // the right-clicked window and widget, for a report   // the right-clicked window shows its chart pane
    // The kind an open menu's items count under: the right-clicked window's
    // for its menu and the submenus reached from it, a button's otherwise
    // (a dialog that a context command opened has menus of its own).
    QString MenuKind(const QMenu* menu) const;
    CUrlSink m_urls;

    // The client's thread calls the terminal's entry object once the
    // factory has made it; the answers are counted on that thread.
    bool ClientReady() const;
    std::unique_ptr<racer::CRacingClient> m_client;
    mutable std::mutex m_clientLock;
    QString m_face;                        // the entry object's path (m_clientLock)
    QHash<QString, CallCount> m_calls;     // (m_clientLock)
    QHash<QString, int> m_met;
    // A call armed to go out once the gateway holds an answer, watched on a
    // timer of its own that runs in every loop, a transaction's wait too.
    struct Armed {
        QString method;
        QVariantList arguments;
        int untilStep = 0;   // sent anyway by this step
    };
    std::optional<Armed> m_armed;
    QTimer m_raceTimer;
    QStringList m_holds;          // the transactions whose answers the gateway holds
    QHash<QString, int> m_holdMs; // the time each hold was given, ms
    int m_nHeldSince = -1;        // lockstep: the step at which answers began to be held
    QElapsedTimer m_heldClock;    // and how long ago
    bool m_bAppHidden = false;    // the client hid the main window
    bool m_bShowSent = false;     // and has asked to show it again
    std::atomic<int> m_nVisibilityCalls{0};   // the client's SetAppVisible calls not yet answered
    bool m_bSlotHidden = false;   // the client hid slot 00
    bool m_bEndTaken = false;     // the last step is taken
    QString m_endStep;            // what it was
    QHash<QString, QString> m_openAtExit;   // slot 00's table windows open then: profile section, window
    void NoteOpenTables();
    // The saved profile reopens those windows at the next start.
    void CheckSavedTables();
    QString m_endedBy;
    bool m_bFrameClosed = false;
    QPointer<QWidget> m_pricedDialog;   // the order window whose price the walk typed
    QPointer<QWidget> m_sentDialog;     // the order window the walk last sent
    QPointer<QWidget> m_boardedDialog;  // the order window turned to the main board
    bool m_bTradeMenu = false;          // the open context menu came of a trading step
    bool m_bRestNext = false;           // no order works in the Orders list: the next one typed rests
    QString m_tradeFollow;              // the order list whose working order the last step picked
    QPointer<QWidget> m_bulkDialog;     // the withdrawal list whose run the walk started
    std::atomic<long long> m_nTraderSent{0};   // transactions of the trader's own (not the client's) answered
    mutable std::mutex m_transactionsLock;
    QHash<QString, std::pair<int, int>> m_transactions;
};

} // namespace walk
