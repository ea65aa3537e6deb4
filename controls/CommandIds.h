#pragma once
// Commands keep their numeric ids: every QAction of a menu or toolbar that
// stands for a command carries the id, so that menus, toolbars and
// accelerators of the same command find each other.
#include <QAction>

inline void SetCommandId(QAction* action, int id)
{
    if (action)
        action->setProperty("commandId", id);
}

// 0 for an action that carries no command.
inline int CommandId(const QAction* action)
{
    return action ? action->property("commandId").toInt() : 0;
}
