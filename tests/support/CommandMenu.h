#pragma once
// A command's item in an open menu, found by the command id its action
// carries, and chosen as a trader chooses it: by a click at its place (or
// by keys), through the submenus that lead to it, so that the command runs
// under the menu's own handler.
#include "RealInput.h"
#include "controls/CommandIds.h"

#include <functional>

namespace realinput {

// The action of a command in a menu or its submenus; null when it holds none.
inline QAction* CommandIn(const QMenu* menu, int id)
{
    if (!menu)
        return nullptr;
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            if (QAction* inner = CommandIn(a->menu(), id))
                return inner;
        } else if (!a->isSeparator() && CommandId(a) == id) {
            return a;
        }
    }
    return nullptr;
}

// Chooses the command's item in the menu open now. False, with the reason,
// when the menu does not hold it, or it is greyed (nothing runs then).
inline bool ChooseCommand(QMenu* menu, int id, By by = By::Mouse, QString* why = nullptr)
{
    const QList<Item> path = PathTo(menu, CommandIn(menu, id));
    if (path.isEmpty()) {
        if (why)
            *why = QStringLiteral("the menu holds no command %1").arg(id);
        CloseOpenMenus();
        return false;
    }
    return ChooseInOpenMenu(menu, path, by, why);
}

// A right click at a point of a widget and the command's item chosen in the
// menu that opens. `look` sees the open menu first (its items as shown).
inline MenuResult RightClickCommand(QWidget* widget, QPoint at, int id,
                                    const std::function<void(QMenu&)>& look = {}, By by = By::Mouse)
{
    MenuResult result;
    PressRight(widget, at, [&](QMenu& menu) {
        result.menu = menu.objectName();
        result.texts = Texts(menu);
        if (look)
            look(menu);
        if (OpenMenu() != &menu) {
            result.why = QStringLiteral("the menu closed before the choice");
            return;
        }
        result.chosen = ChooseCommand(&menu, id, by, &result.why);
    }, &result.why);
    if (QApplication::activePopupWidget())
        CloseOpenMenus();
    return result;
}

} // namespace realinput
