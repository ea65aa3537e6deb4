#pragma once
// A trader's input, as the window system delivers it: presses, releases,
// moves and keys enter through the window under them (QWindow), so that
// Qt finds the widget under the pointer, opens a context menu on the right
// button's press, routes clicks to an open popup, and runs a chosen item's
// command inside the menu's own mouse-release or key-press handler, with
// the menu's code still on the stack beneath it. Nothing here triggers an
// action, clicks a button from code or emits a signal.
//
// A context menu runs its own loop: RightClickAndChoose presses the right
// button and chooses in the menu from inside that loop. A step that opens
// the menu and chooses later (the walker) uses PressRight and, once the
// menu is up, ChooseInOpenMenu or CloseOpenMenus. Nothing here reports to
// a test framework: each function tells whether it did what it was asked,
// with the reason in `why`.
#include "platform/HappensBefore.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>

namespace realinput {

inline constexpr int kHangMs = 60000;

// How an item of an open menu is chosen.
enum class By { Mouse, Keys };

// An item of a menu: the command id its action is named by ("ctl<id>"), or
// its text as the menu shows it without the accelerator mark.
struct Item {
    int id = 0;
    QString text;
    Item(int commandId) : id(commandId) {}
    Item(const QString& shown) : text(shown) {}
    Item(const char* shown) : text(QString::fromUtf8(shown)) {}
    QString Describe() const { return id ? QStringLiteral("ctl%1").arg(id) : text; }
};

// What a context click met.
struct MenuResult {
    QString menu;        // the object name of the menu that opened; empty when none did
    QStringList texts;   // that menu's items as it showed them
    bool chosen = false; // every item of the path was there, enabled, and chosen
    QString why;         // what stopped it, when not chosen
};

// "&Charts" as a menu shows it, without the shortcut after a tab.
inline QString Plain(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? text : text.left(tab);
}

inline bool Matches(const QAction* action, const Item& item)
{
    if (action->isSeparator())
        return false;
    if (item.id)
        return action->objectName() == QStringLiteral("ctl%1").arg(item.id);
    return Plain(action->text()) == item.text;
}

inline QAction* Find(const QList<QAction*>& actions, const Item& item)
{
    for (QAction* a : actions)
        if (a->isVisible() && Matches(a, item))
            return a;
    return nullptr;
}

inline QStringList Texts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* a : menu.actions())
        if (!a->isSeparator() && a->isVisible())
            texts << Plain(a->text());
    return texts;
}

// Runs events until the condition holds; false past the bound.
inline bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = kHangMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (condition())
            return true;
        if (deadline.hasExpired())
            return condition();
        QThread::msleep(2);
    }
}

inline QMenu* OpenMenu()
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu && menu->isVisible() ? menu : nullptr;
}

// The window a widget's input enters through and the point there; false
// when the widget is not on screen or another widget covers that point.
inline bool Aim(QWidget* widget, QPoint at, QWindow** window, QPoint* inWindow, QString* why)
{
    if (!widget || !widget->isVisible()) {
        if (why)
            *why = QStringLiteral("the widget is not shown");
        return false;
    }
    if (at.isNull())
        at = widget->rect().center();
    QWidget* top = widget->window();
    *window = top->windowHandle();
    *inWindow = widget->mapTo(top, at);
    if (!*window) {
        if (why)
            *why = QStringLiteral("the widget's window has no window handle");
        return false;
    }
    // A popup takes every press while it is up; otherwise the press must
    // land on the widget itself, as the pointer would.
    if (!QApplication::activePopupWidget() || top == QApplication::activePopupWidget()) {
        QWidget* hit = top->childAt(*inWindow);
        if (!hit)
            hit = top;
        if (hit != widget && !widget->isAncestorOf(hit)) {
            if (why)
                *why = QStringLiteral("%1 covers the point").arg(QString::fromLatin1(hit->metaObject()->className()));
            return false;
        }
    }
    return true;
}

// A left click (or another button) on a widget: its centre by default.
// False, with the reason, when the widget cannot be clicked there.
inline bool Click(QWidget* widget, QPoint at = QPoint(), Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier, QString* why = nullptr)
{
    QWindow* window = nullptr;
    QPoint p;
    if (!Aim(widget, at, &window, &p, why))
        return false;
    const QPointer<QWindow> alive(window);
    QTest::mouseMove(window, p);
    if (alive)
        QTest::mousePress(window, button, modifiers, p);
    // The press may have ended the window (a button that closes it).
    if (alive)
        QTest::mouseRelease(window, button, modifiers, p);
    return true;
}

inline bool DoubleClick(QWidget* widget, QPoint at = QPoint(), QString* why = nullptr)
{
    QWindow* window = nullptr;
    QPoint p;
    if (!Aim(widget, at, &window, &p, why))
        return false;
    QTest::mouseMove(window, p);
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, p);
    return true;
}

// A click on a row of a list or table (its column's cell), scrolled into
// view first as a trader scrolls to it; Ctrl or Shift add to the selection.
inline bool ClickRow(QAbstractItemView* view, int row, int column = 0,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier, QString* why = nullptr)
{
    if (!view || !view->model() || row < 0 || row >= view->model()->rowCount(view->rootIndex())) {
        if (why)
            *why = QStringLiteral("no row %1").arg(row);
        return false;
    }
    const QModelIndex index = view->model()->index(row, column, view->rootIndex());
    view->scrollTo(index);
    return Click(view->viewport(), view->visualRect(index).center(), Qt::LeftButton, modifiers, why);
}

// Keys typed into the focused widget of a window, through the window.
inline void Type(QWidget* widget, const QString& text)
{
    QTest::keyClicks(widget, text);
}

inline void Key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* top = widget->window();
    if (QWindow* window = top->windowHandle())
        QTest::keyClick(window, key, modifiers);
    else
        QTest::keyClick(widget, key, modifiers);
}

// Closes every open menu with Escape, innermost first.
inline void CloseOpenMenus()
{
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        if (QWindow* window = popup->windowHandle())
            QTest::keyClick(window, Qt::Key_Escape);
        else
            popup->close();
        QCoreApplication::processEvents();
        if (QApplication::activePopupWidget() == popup)
            popup->close();
    }
}

// Sees whether an object went by a deferred deletion (its own or an
// ancestor's), which Qt runs only once the handlers below have returned,
// rather than by a delete under a handler still on the stack.
class DeferredDeleteWatch : public QObject {
public:
    explicit DeferredDeleteWatch(QObject* target) : m_target(target) { qApp->installEventFilter(this); }
    ~DeferredDeleteWatch() override { qApp->removeEventFilter(this); }
    bool Seen() const { return m_bSeen; }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // On the application, the watch sees what the workers post before
        // its receiver does: taken over before the event's type is read
        // (platform/HappensBefore.h).
        TakeOver(watched);
        if (event->type() == QEvent::DeferredDelete && m_target)
            for (QObject* o = m_target; o && !m_bSeen; o = o->parent())
                m_bSeen = o == watched;
        return false;
    }

private:
    QPointer<QObject> m_target;
    bool m_bSeen = false;
};

// Chooses the items of `path` in the menu that is open now: each one by a
// click at its place in the menu (or, by keys, the arrow keys down to it
// and Return); a submenu's item opens the submenu, where the next item is
// chosen. The last item's command runs inside the menu's handler before
// this returns. When an item is missing or greyed every menu is closed
// and nothing runs. False too when the menu was deleted while its own
// handler of the choosing click or key still ran (a fault of the program:
// a window ended under its own menu).
inline bool ChooseInOpenMenu(QMenu* menu, const QList<Item>& path, By by = By::Mouse, QString* why = nullptr)
{
    auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        CloseOpenMenus();
        return false;
    };
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!menu || !menu->isVisible())
            return fail(QStringLiteral("no open menu for %1").arg(path[i].Describe()));
        QAction* action = Find(menu->actions(), path[i]);
        if (!action)
            return fail(QStringLiteral("%1 has no item %2 (it shows: %3)")
                            .arg(menu->objectName(), path[i].Describe(), Texts(*menu).join(QStringLiteral(", "))));
        if (!action->isEnabled())
            return fail(QStringLiteral("%1 is greyed in %2").arg(path[i].Describe(), menu->objectName()));
        const bool last = i + 1 == path.size();
        if (last && action->menu())
            return fail(QStringLiteral("%1 opens a submenu").arg(path[i].Describe()));
        QWindow* window = menu->windowHandle();
        if (!window)
            return fail(QStringLiteral("the menu has no window"));
        QMenu* sub = action->menu();
        // The menu's handler is still on the stack while the command runs:
        // a menu deleted before the click's delivery has returned was
        // deleted under its own code (which then touches freed memory, in
        // Qt's own library, where the address sanitizer does not look).
        const QPointer<QMenu> guard(menu);
        // A menu that deletes itself once closed (or goes with a window
        // deleted later) is deleted after its handler has returned.
        const DeferredDeleteWatch later(menu);
        if (by == By::Mouse) {
            const QPoint p = menu->actionGeometry(action).center();
            const QPointer<QWindow> alive(window);
            QTest::mouseMove(window, p);
            if (!guard || !alive)
                return fail(QStringLiteral("the menu went before %1 was clicked").arg(path[i].Describe()));
            QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, p);
            // The command runs in the release's handler, under the menu.
            if (alive)
                QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, p);
        } else {
            // Each key lets events through, and a menu that deletes itself
            // once closed (the main window's toolbar menu) can go between
            // two of them: it is read only while it is there.
            const QPointer<QWindow> alive(window);
            for (int n = 0; guard && alive && menu->activeAction() != action && n <= 2 * menu->actions().size(); ++n)
                QTest::keyClick(window, Qt::Key_Down);
            if (!guard || !alive)
                return fail(QStringLiteral("the menu went before the keys reached %1").arg(path[i].Describe()));
            if (menu->activeAction() != action)
                return fail(QStringLiteral("the keys do not reach %1").arg(path[i].Describe()));
            QTest::keyClick(window, sub ? Qt::Key_Right : Qt::Key_Return);
        }
        if (!guard) {
            if (later.Seen()) {
                if (!last && why)
                    *why = QStringLiteral("the menu went before the submenu of %1 opened").arg(path[i].Describe());
                return last;
            }
            if (why)
                *why = QStringLiteral("the menu was deleted under its own handler while %1 ran").arg(path[i].Describe());
            return false;
        }
        if (last)
            return true;
        if (!PumpUntil([sub] { return OpenMenu() == sub; }, 5000))
            return fail(QStringLiteral("%1 did not open its submenu").arg(path[i].Describe()));
        menu = sub;
    }
    return true;
}

// The texts leading to an action in a menu, its submenus walked: the path
// ChooseInOpenMenu clicks along; empty when the menu does not hold it.
inline QList<Item> PathTo(const QMenu* menu, const QAction* target)
{
    if (!menu || !target)
        return {};
    for (QAction* a : menu->actions()) {
        if (a == target)
            return {Item(Plain(a->text()))};
        if (a->menu())
            if (QList<Item> rest = PathTo(a->menu(), target); !rest.isEmpty()) {
                rest.prepend(Item(Plain(a->text())));
                return rest;
            }
    }
    return {};
}

// A press of the right button at a point of a widget (its centre by
// default), through its window as a trader's press: the widget's context
// menu opens and runs its loop, and this returns once the menu has closed.
// `whileOpen` runs inside that loop once the menu is up and the button has
// been let go (over the open menu, which keeps open), as the trader's next
// step. False when the widget could not be pressed there or no menu came up.
inline bool PressRight(QWidget* widget, QPoint at, const std::function<void(QMenu&)>& whileOpen,
                       QString* why = nullptr)
{
    QWindow* window = nullptr;
    QPoint p;
    if (!Aim(widget, at, &window, &p, why))
        return false;
    struct Watch {
        QTimer timer;
        bool seen = false;
        bool released = false;
    };
    auto watch = std::make_shared<Watch>();
    const QPointer<QWindow> alive(window);
    QObject::connect(&watch->timer, &QTimer::timeout, [raw = watch.get(), whileOpen, alive, p] {
        QMenu* menu = OpenMenu();
        if (!menu)
            return;
        raw->timer.stop();
        raw->seen = true;
        // The trader lets go of the button where it was pressed: the open
        // menu takes the release and keeps open.
        if (alive)
            QTest::mouseRelease(alive.data(), Qt::RightButton, Qt::NoModifier, p);
        raw->released = true;
        if (whileOpen && OpenMenu() == menu)
            whileOpen(*menu);
    });
    watch->timer.start(5);
    QTest::mouseMove(window, p);
    QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, p);
    watch->timer.stop();
    if (alive && !watch->released)
        QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, p);
    if (!watch->seen && why)
        *why = QStringLiteral("no menu opened");
    return watch->seen;
}

// A right click on a widget and the path's items chosen in the menu it
// opens, by clicks at their places (or by keys). The chosen command runs
// before this returns, inside the menu's handler.
inline MenuResult RightClickAndChoose(QWidget* widget, QPoint at, const QList<Item>& path, By by = By::Mouse)
{
    MenuResult result;
    const bool opened = PressRight(widget, at, [&result, &path, by](QMenu& menu) {
        result.menu = menu.objectName();
        result.texts = Texts(menu);
        if (path.isEmpty()) {
            CloseOpenMenus();
            return;
        }
        result.chosen = ChooseInOpenMenu(&menu, path, by, &result.why);
    }, &result.why);
    if (opened && QApplication::activePopupWidget())
        CloseOpenMenus();
    (void)opened;
    return result;
}

// The items of a main menu: a click on the menu bar's title opens its
// menu, then the items are chosen in the open menus as ChooseInOpenMenu
// does. False with the reason when an item is missing or greyed (the menus
// are closed then, and nothing runs).
inline bool ChooseFromMenuBar(QMenuBar* bar, const QStringList& path, By by = By::Mouse, QString* why = nullptr)
{
    if (!bar || path.isEmpty())
        return false;
    QAction* top = Find(bar->actions(), Item(path.front()));
    if (!top || !top->menu() || !top->isEnabled()) {
        if (why)
            *why = QStringLiteral("no menu %1").arg(path.front());
        return false;
    }
    CloseOpenMenus();
    QMenu* menu = top->menu();
    if (!Click(bar, bar->actionGeometry(top).center(), Qt::LeftButton, Qt::NoModifier, why))
        return false;
    if (!PumpUntil([menu] { return OpenMenu() == menu; }, 5000)) {
        if (why)
            *why = QStringLiteral("the menu %1 did not open").arg(path.front());
        CloseOpenMenus();
        return false;
    }
    QList<Item> rest;
    for (qsizetype i = 1; i < path.size(); ++i)
        rest << Item(path[i]);
    if (rest.isEmpty()) {
        CloseOpenMenus();
        return true;
    }
    return ChooseInOpenMenu(menu, rest, by, why);
}

// The texts a main menu shows when it opens (its update handlers run, as a
// click on its title runs them); the menu is closed again.
inline QStringList MenuBarTexts(QMenuBar* bar, const QString& title)
{
    QAction* top = bar ? Find(bar->actions(), Item(title)) : nullptr;
    if (!top || !top->menu())
        return {};
    QMenu* menu = top->menu();
    CloseOpenMenus();
    if (!Click(bar, bar->actionGeometry(top).center()) || !PumpUntil([menu] { return OpenMenu() == menu; }, 5000)) {
        CloseOpenMenus();
        return {};
    }
    const QStringList texts = Texts(*menu);
    CloseOpenMenus();
    return texts;
}

// A choice of a drop-down list, as a trader makes it: a click on the box
// opens its list, and a click on the item's row chooses it. A box deleted
// while its list is awaited (its window went under it) is reported as
// such, never touched again.
inline bool Pick(QComboBox* combo, const QString& text, QString* why = nullptr)
{
    if (!combo)
        return false;
    const int index = combo->findText(text);
    if (index < 0) {
        if (why)
            *why = QStringLiteral("no choice %1").arg(text);
        return false;
    }
    const QPointer<QComboBox> box(combo);
    const QPointer<QAbstractItemView> list(combo->view());
    auto gone = [&box, &list, why, &text] {
        if (box && list)
            return false;
        if (why)
            *why = QStringLiteral("the list was deleted under the choice of %1").arg(text);
        return true;
    };
    // An editable box opens its list by its arrow; a click on its text
    // only places the cursor there.
    QPoint arrow;
    if (combo->isEditable()) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = true;
        option.subControls = QStyle::SC_All;
        const QRect r = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
        arrow = r.isValid() ? r.center() : QPoint(combo->width() - 6, combo->height() / 2);
    }
    if (!list->isVisible() && !Click(combo, arrow, Qt::LeftButton, Qt::NoModifier, why))
        return false;
    if (!PumpUntil([&box, &list] { return !box || !list || list->isVisible(); }, 5000) || gone()) {
        if (why && box && list)
            *why = QStringLiteral("the list did not open");
        return false;
    }
    const QModelIndex item = list->model()->index(index, box->modelColumn(), list->rootIndex());
    list->scrollTo(item);
    QWidget* popup = list->window();
    const QPointer<QWindow> window = popup->windowHandle();
    if (!window)
        return false;
    const QPoint p = list->viewport()->mapTo(popup, list->visualRect(item).center());
    QTest::mouseMove(window, p);
    if (window)
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, p);
    PumpUntil([&box, &list] { return !box || !list || !list->isVisible(); }, 5000);
    if (gone())
        return false;
    if (box->currentIndex() != index && why)
        *why = QStringLiteral("the click chose %1").arg(box->currentText());
    return box->currentIndex() == index;
}

} // namespace realinput
