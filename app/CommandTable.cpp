/*
 * Looks up commands by number, works out whether each may run at the moment, and carries that
 * state over to menu and toolbar actions. No state is cached: State asks the update rule afresh on
 * each call, and Execute goes through it again, so what an action last displayed never decides
 * whether a handler runs.
 */
#include "app/CommandTable.h"

#include <QAction>
#include <QMenu>

void ApplyCommandState(QAction& action, const CmdState& state, const QString& tip, const QString& statusTip)
{
    action.setEnabled(state.enabled);
    // An action once made checkable stays so; a state without a check mark leaves its last mark
    // alone.
    if (state.checkable) {
        action.setCheckable(true);
        action.setChecked(state.checked);
    }
    const bool why = !state.enabled && !state.reason.isEmpty();
    action.setToolTip(why ? state.reason : tip);
    action.setStatusTip(why ? state.reason : statusTip);
    // A menu shows tooltips only when asked to.
    if (why)
        for (QObject* o : action.associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(o))
                menu->setToolTipsVisible(true);
}

void CCommandTable::Add(int id, Handler handler, Updater updater)
{
    Entry& entry = m_commands[id];
    if (handler)
        entry.handler = std::move(handler);
    if (updater)
        entry.updater = std::move(updater);
}

bool CCommandTable::HasHandler(int id) const
{
    auto it = m_commands.find(id);
    return it != m_commands.end() && it->second.handler;
}

CmdState CCommandTable::State(int id) const
{
    CmdState state;
    auto it = m_commands.find(id);
    if (it == m_commands.end() || !it->second.handler) {
        state.enabled = false;
        if (it != m_commands.end() && it->second.updater)
            it->second.updater(state);   // a rule may still set the check mark
        // Repeated because the rule may have called Enable(true), and without a handler there is
        // nothing to run.
        state.enabled = false;
        return state;
    }
    if (it->second.updater)
        it->second.updater(state);
    return state;
}

bool CCommandTable::Execute(int id)
{
    auto it = m_commands.find(id);
    if (it == m_commands.end() || !it->second.handler || !State(id).enabled)
        return false;
    // A copy: the handler may replace commands while it runs.
    Handler handler = it->second.handler;
    handler();
    return true;
}

bool ForwardCommand(CCommandTable& table, int id, bool run, bool* enabled)
{
    if (!table.HasHandler(id))
        return false;
    // The result only tells that the table owns the command: a greyed one still gives true,
    // although Execute then runs nothing.
    if (enabled)
        *enabled = table.State(id).enabled;
    if (run)
        table.Execute(id);
    return true;
}
