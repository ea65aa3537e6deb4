#pragma once
// A trader's input on the frame's windows, through the window system's way
// in as RealInput.h delivers the rest: the buttons of an MDI window's title
// bar (a maximized window shows them at the end of the main window's menu
// bar, where the window's menu button shows at its start) and the wheel
// turned over a widget.
#include "tests/support/RealInput.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionComplex>
#include <QStyleOptionTitleBar>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace realinput {

enum class TitleButton { Close, Maximize, Restore, Minimize };

// The menu bar that shows a maximized window's buttons: its main window's,
// when the style leaves the window's own title bar out.
inline QMenuBar* HostingMenuBar(QMdiSubWindow* window)
{
    auto* main = qobject_cast<QMainWindow*>(window->window());
    QMenuBar* bar = main ? qobject_cast<QMenuBar*>(main->menuWidget()) : nullptr;
    if (!bar || !bar->isVisible())
        return nullptr;
    QWidget* corner = bar->cornerWidget(Qt::TopRightCorner);
    return corner && corner->isVisible() ? bar : nullptr;
}

// Where a title-bar button of the window shows: the widget that takes its
// click and the button's middle there, as the window's style lays the
// buttons out (and finds them under the pointer). False with the reason
// when the window shows no such button now.
inline bool FindTitleButton(QMdiSubWindow* window, TitleButton button, QWidget** widget, QPoint* at, QString* why = nullptr)
{
    auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    if (!window || !window->isVisible())
        return fail(QStringLiteral("the window is not shown"));
    QStyle* style = window->style();
    if (window->isMaximized()) {
        if (QMenuBar* bar = HostingMenuBar(window)) {
            QWidget* controls = bar->cornerWidget(Qt::TopRightCorner);
            QStyle::SubControl control = QStyle::SC_None;
            switch (button) {
            case TitleButton::Close: control = QStyle::SC_MdiCloseButton; break;
            case TitleButton::Restore: control = QStyle::SC_MdiNormalButton; break;
            case TitleButton::Minimize: control = QStyle::SC_MdiMinButton; break;
            case TitleButton::Maximize: return fail(QStringLiteral("a maximized window has no maximize button"));
            }
            QStyleOptionComplex option;
            option.initFrom(controls);
            option.subControls = QStyle::SC_MdiMinButton | QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
            const QPoint middle = style->subControlRect(QStyle::CC_MdiControls, &option, control, controls).center();
            if (style->hitTestComplexControl(QStyle::CC_MdiControls, &option, middle, controls) != control)
                return fail(QStringLiteral("the menu bar shows no such button of the window"));
            *widget = controls;
            *at = middle;
            return true;
        }
    }
    QStyleOptionTitleBar option;
    option.initFrom(window);
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = window->windowFlags();
    option.titleBarState = int(window->windowState());
    option.text = window->windowTitle();
    const int border = style->styleHint(QStyle::SH_TitleBar_NoBorder, &option, window) ? 0 : 4;
    const int height = style->pixelMetric(QStyle::PM_TitleBarHeight, &option, window);
    option.rect = QRect(border, border, window->width() - 2 * border, height - border);
    QStyle::SubControl control = QStyle::SC_None;
    switch (button) {
    case TitleButton::Close: control = QStyle::SC_TitleBarCloseButton; break;
    case TitleButton::Maximize: control = QStyle::SC_TitleBarMaxButton; break;
    // A minimized window's restore button stands where its maximize one did.
    case TitleButton::Restore:
        control = window->isMinimized() || window->isMaximized() ? QStyle::SC_TitleBarNormalButton : QStyle::SC_None;
        break;
    case TitleButton::Minimize: control = window->isMinimized() ? QStyle::SC_None : QStyle::SC_TitleBarMinButton; break;
    }
    if (control == QStyle::SC_None)
        return fail(QStringLiteral("the window shows no such button in its state"));
    const QRect place = style->subControlRect(QStyle::CC_TitleBar, &option, control, window);
    if (!place.isValid() || style->hitTestComplexControl(QStyle::CC_TitleBar, &option, place.center(), window) != control)
        return fail(QStringLiteral("the title bar shows no such button"));
    *widget = window;
    *at = place.center();
    return true;
}

// A click on a title-bar button of the window, as a trader clicks it.
inline bool ClickTitleButton(QMdiSubWindow* window, TitleButton button, QString* why = nullptr)
{
    QWidget* widget = nullptr;
    QPoint at;
    if (!FindTitleButton(window, button, &widget, &at, why))
        return false;
    return Click(widget, at, Qt::LeftButton, Qt::NoModifier, why);
}

// The wheel turned over a point of a widget by whole notches (positive:
// away from the trader), Ctrl or Shift held as given. The turn goes to the
// widget's window, which finds the widget under the pointer as it does with
// the window system's.
inline bool Wheel(QWidget* widget, QPoint at, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  QString* why = nullptr)
{
    QWindow* window = nullptr;
    QPoint p;
    if (!Aim(widget, at, &window, &p, why))
        return false;
    QTest::mouseMove(window, p);
    QWheelEvent turn(QPointF(p), QPointF(window->mapToGlobal(p)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                     modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &turn);
    return true;
}

} // namespace realinput
