/*
 * Routes the command ids of table windows to the view itself or to hooks kept in process-wide
 * tables, and answers for their state and greyed reason. Running a command asks the view first and
 * turns to the registered hooks only when the view declines, whereas the state query looks for a
 * registered entry first and asks the view only about ids without one.
 */
#include "tableviews/ViewCommands.h"

#include "tableviews/MteView.h"

#include <QHash>
#include <QPointer>

namespace {

struct Entry {
    ViewCommandHook hook;
    ViewCommandUpdate update;
};

QHash<int, Entry>& Registry()
{
    // Built on the first call, so registrations made during static initialisation of other source
    // files find it ready.
    static QHash<int, Entry> commands;
    return commands;
}

QHash<int, ViewCommandReason>& Reasons()
{
    static QHash<int, ViewCommandReason> reasons;
    return reasons;
}

} // namespace

void RegisterViewCommand(int id, ViewCommandHook hook, ViewCommandUpdate update)
{
    Registry().insert(id, Entry{std::move(hook), std::move(update)});
}

void RunViewCommand(CMteView& view, int id)
{
    // The command may end the view (a window closed by it): the notice is
    // given only to a view that outlived it.
    const QPointer<CMteView> alive(&view);
    if (view.OnCommand(id)) {
        if (alive)
            emit alive->CommandStatesChanged();
        return;
    }
    const auto it = Registry().constFind(id);
    if (it != Registry().constEnd() && it->hook) {
        bool enabled = true, checked = false;
        if (it->update)
            it->update(view, enabled, checked);
        if (enabled)
            it->hook(view);
    }
    if (alive)
        emit alive->CommandStatesChanged();
}

void ViewCommandState(CMteView& view, int id, bool& enabled, bool& checked)
{
    const auto it = Registry().constFind(id);
    if (it != Registry().constEnd()) {
        // The hook gives only the starting value; the update runs even without a hook and may
        // overrule it.
        enabled = it->hook != nullptr;
        checked = false;
        if (it->update)
            it->update(view, enabled, checked);
        return;
    }
    enabled = view.IsCommandEnabled(id);
    checked = view.IsCommandChecked(id);
}

void RegisterViewCommandReason(int id, ViewCommandReason reason)
{
    Reasons().insert(id, std::move(reason));
}

QString ViewCommandGreyedReason(CMteView& view, int id)
{
    const auto it = Reasons().constFind(id);
    return it != Reasons().constEnd() && *it ? (*it)(view) : QString();
}
