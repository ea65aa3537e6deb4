/*
 * Works out the area a dialog's client rectangle may occupy and moves or cuts a dialog that
 * reaches outside it. KeepOnScreen measures with DialogRoom and leaves a dialog that already fits
 * untouched.
 */
#include "orders/DialogScreen.h"

#include "controls/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

QRect DialogRoom(const QWidget* dialog)
{
    const QScreen* on = dialog ? dialog->screen() : QGuiApplication::primaryScreen();
    if (!on)
        return QRect();
    QMargins frame;
    if (const QWidget* owner = dialog && dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr) {
        // frameGeometry includes the border and geometry does not, so an outer left of 100 and an
        // inner left of 108 give a left margin of 8.
        const QRect outer = owner->frameGeometry(), inner = owner->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    }
    if (frame.isNull() && dialog) {
        const QStyle* style = dialog->style();
        // Generous rather than short: a window manager's border is seldom
        // thinner than a few pixels.
        const int edge = std::max(4, style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, dialog));
        frame = QMargins(edge, style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, dialog) + edge, edge, edge);
    }
    return on->availableGeometry().marginsRemoved(frame);
}

void KeepOnScreen(QWidget* dialog)
{
    if (!dialog)
        return;
    const QRect room = DialogRoom(dialog);
    // Without a screen the room is empty, and the dialog then stays where it is.
    if (!room.isEmpty() && !room.contains(dialog->geometry()))
        dialog->setGeometry(FitInside(dialog->geometry(), room));
}
