/*
 * Keeps one process-wide store of callbacks, filled by registrars and read back by the shell, with
 * a single mutex around each access. A lookup returns a copy made under the lock, so the caller
 * runs it after the lock is released and the callback may itself register or look up something.
 * Registering a key again replaces its earlier entry. An unknown key or unset hook yields an empty
 * function, which must be tested before it is called.
 */
#include "app/ShellRegistry.h"

#include <QHash>

#include <mutex>

namespace {

// Function-local statics: registrars of other libraries run during static
// initialisation, in an order nobody controls, and must find them built.
struct Registry {
    std::mutex lock;
    QHash<QString, WindowFactory> windows;
    QHash<int, ToolWindowFactory> tools;
    QHash<int, CommandHook> commands;
    QHash<QString, SlotHook> slotHooks;
    ConnectDialogHook connect;
    NewPasswordDialogHook newPassword;
    NewSessionDialogHook newSession;
    ResponseBoxHook responseBox;
};

Registry& Reg()
{
    // The language lets one thread alone construct this, so the lock inside is needed only for
    // access afterwards.
    static Registry registry;
    return registry;
}

} // namespace

bool IsTableKind(const QString& kind)
{
    // The empty kind is no table name, as it is the key of the shared table factory.
    return !kind.isEmpty() && kind != QLatin1String(kKindPlot) && kind != QLatin1String(kKindChart)
           && kind != QLatin1String(kKindRealTimeChart) && kind != QLatin1String(kKindMain);
}

void RegisterWindowFactory(const QString& kind, WindowFactory factory)
{
    std::lock_guard guard(Reg().lock);
    Reg().windows.insert(kind, std::move(factory));
}

WindowFactory FindWindowFactory(const QString& kind)
{
    std::lock_guard guard(Reg().lock);
    auto it = Reg().windows.constFind(kind);
    if (it != Reg().windows.constEnd())
        return *it;
    // A table name without an entry gets the factory stored under "", which equals QString() as a
    // key. "CHART" without an entry gets an empty function instead, so it never opens as a table.
    if (IsTableKind(kind))
        return Reg().windows.value(QString());
    return {};
}

void RegisterToolWindow(ToolWindow which, ToolWindowFactory factory)
{
    std::lock_guard guard(Reg().lock);
    Reg().tools.insert(int(which), std::move(factory));
}

ToolWindowFactory FindToolWindow(ToolWindow which)
{
    std::lock_guard guard(Reg().lock);
    return Reg().tools.value(int(which));
}

void SetConnectDialogHook(ConnectDialogHook hook)
{
    std::lock_guard guard(Reg().lock);
    Reg().connect = std::move(hook);
}

ConnectDialogHook GetConnectDialogHook()
{
    std::lock_guard guard(Reg().lock);
    return Reg().connect;
}

void SetNewPasswordDialogHook(NewPasswordDialogHook hook)
{
    std::lock_guard guard(Reg().lock);
    Reg().newPassword = std::move(hook);
}

NewPasswordDialogHook GetNewPasswordDialogHook()
{
    std::lock_guard guard(Reg().lock);
    return Reg().newPassword;
}

void SetNewSessionDialogHook(NewSessionDialogHook hook)
{
    std::lock_guard guard(Reg().lock);
    Reg().newSession = std::move(hook);
}

NewSessionDialogHook GetNewSessionDialogHook()
{
    std::lock_guard guard(Reg().lock);
    return Reg().newSession;
}

void SetResponseBoxHook(ResponseBoxHook hook)
{
    std::lock_guard guard(Reg().lock);
    Reg().responseBox = std::move(hook);
}

ResponseBoxHook GetResponseBoxHook()
{
    std::lock_guard guard(Reg().lock);
    return Reg().responseBox;
}

void RegisterCommandHook(int commandId, CommandHook hook)
{
    std::lock_guard guard(Reg().lock);
    Reg().commands.insert(commandId, std::move(hook));
}

CommandHook FindCommandHook(int commandId)
{
    std::lock_guard guard(Reg().lock);
    // value() leaves the hash unchanged for an unknown id, where operator[] would insert an empty
    // entry.
    return Reg().commands.value(commandId);
}

void RegisterSlotHook(const QString& name, SlotHook hook)
{
    std::lock_guard guard(Reg().lock);
    Reg().slotHooks.insert(name, std::move(hook));
}

SlotHook FindSlotHook(const QString& name)
{
    std::lock_guard guard(Reg().lock);
    return Reg().slotHooks.value(name);
}
