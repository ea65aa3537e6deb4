#pragma once
// What the window folders (table views, orders, connection, charts ...) give
// the shell. The shell sits below them and never includes them: each fills
// these registries at start-up through a static registrar, and the shell
// looks up what it needs by kind when it needs it. A kind nobody registered
// opens nothing (logged); a dialog nobody registered answers Cancel.
#include "session/SessionHost.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>

class CChildFrameBase;
class QMdiArea;
class QWidget;

// What an opener tells the window it is about to create (the pending window
// parameters of the application object), read by the new frame while it is
// created.
struct PendingWindowParams {
    int chartCounter = 0;       // real-time charts opened since start
    QString kind;               // table name, "PLOT", "CHART", "KORVANE_CHART", "MAIN"
    QString settingsName;       // a real-time chart's settings name
    QString caption;            // a real-time chart's caption
    int64_t data = 0;           // handed to the frame unchanged
    QString board;              // a security window's board and security code
    QString code;
    int visible = 1;
    int viewPercent = -1;       // 0-100 when given
    int positionGiven = 0;
    QPoint position;
};

// The window kinds other than table names.
inline constexpr const char kKindPlot[] = "PLOT";
inline constexpr const char kKindChart[] = "CHART";
inline constexpr const char kKindRealTimeChart[] = "KORVANE_CHART";
inline constexpr const char kKindMain[] = "MAIN";
// Whether a kind names a table (anything but the four above).
bool IsTableKind(const QString& kind);

// --- Window factories ---------------------------------------------------------------
// Creates the frame of a new child window in the area for the slot (-1 for
// a window of no slot); null when it cannot. The frame adds itself to the area.
using WindowFactory = std::function<CChildFrameBase*(QMdiArea* area, int slot, const PendingWindowParams& params)>;
// Registers the factory of one kind; the kind "" stands for every table name
// that has no factory of its own.
void RegisterWindowFactory(const QString& kind, WindowFactory factory);
// The factory for the kind (a table name falls back to ""); empty when none.
WindowFactory FindWindowFactory(const QString& kind);

// --- Tool windows -----------------------------------------------------------------------
// The four modeless windows the main frame keeps for its whole life, by their
// dialog numbers.
enum class ToolWindow : int { ConnectionManager = 223, TableStats = 254, FieldChooser = 255, EventViewer = 270 };
// Creates the tool window with the frame as parent; it restores its own
// visibility and placement from its "Dialogs\..." section.
using ToolWindowFactory = std::function<QWidget*(QWidget* frame)>;
void RegisterToolWindow(ToolWindow which, ToolWindowFactory factory);
ToolWindowFactory FindToolWindow(ToolWindow which);

// The connection manager's rows, as the shell and the session ask it to
// repaint them. The connection manager's window implements it.
class IConnectionRows {
public:
    virtual ~IConnectionRows() = default;
    virtual void RebuildAllRows() = 0;
    virtual void RedrawAllRows() = 0;
    virtual void RedrawSlotRow(int slot) = 0;
    virtual void UpdateStateColumns(int slot) = 0;
    virtual void UpdateTrafficColumns(int slot) = 0;
    virtual void UpdateDescriptionColumn(int slot) = 0;
};

// The field chooser and table statistics as the shell drives them: the
// chooser unbound, the statistics list repainted.
class IToolWindowView {
public:
    virtual ~IToolWindowView() = default;
    virtual void Unbind() {}
    virtual void Refresh(int flag) { (void)flag; }
    // A picture that follows the pointer during a drag goes away.
    virtual void DestroyDragImage() {}
};

// --- Dialogs the session needs -----------------------------------------------------------
using ConnectDialogHook = std::function<bool(QWidget* owner, int slot, ConnectDialogValues& values)>;
using NewPasswordDialogHook =
    std::function<bool(QWidget* owner, int slot, bool withKey, QString& oldPassword, QString& newPassword)>;
using NewSessionDialogHook = std::function<NewSessionChoice(QWidget* owner, int slot, bool& dontShowAgain)>;
// The shared result box (caption, text, icon); without one, a plain box.
using ResponseBoxHook = std::function<void(QWidget* owner, const QString& caption, const QString& text, HostIcon icon)>;

void SetConnectDialogHook(ConnectDialogHook hook);
ConnectDialogHook GetConnectDialogHook();
void SetNewPasswordDialogHook(NewPasswordDialogHook hook);
NewPasswordDialogHook GetNewPasswordDialogHook();
void SetNewSessionDialogHook(NewSessionDialogHook hook);
NewSessionDialogHook GetNewSessionDialogHook();
void SetResponseBoxHook(ResponseBoxHook hook);
ResponseBoxHook GetResponseBoxHook();

// --- Commands other folders carry out ----------------------------------------------------
// A command of the application whose work lives in a window folder (an order
// dialog, the slot collection editor, the update check): run on the user
// interface thread for the current slot, after the shell's own enabling rule
// allowed it. A command without one stays greyed.
using CommandHook = std::function<void(QWidget* owner, int slot)>;
void RegisterCommandHook(int commandId, CommandHook hook);
CommandHook FindCommandHook(int commandId);

// Steps of the shell that window folders carry out for a slot:
// "NewVersion" (a gateway offered a newer terminal at login).
using SlotHook = std::function<void(int slot)>;
void RegisterSlotHook(const QString& name, SlotHook hook);
SlotHook FindSlotHook(const QString& name);

// Fills registries during static initialisation:
//   static const CShellRegistrar registrar([] { RegisterWindowFactory(...); });
struct CShellRegistrar {
    explicit CShellRegistrar(const std::function<void()>& fill) { fill(); }
};
