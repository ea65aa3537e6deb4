/*
 * Turns an opacity percentage into a window's opacity and steps it from the keyboard.
 */
#include "controls/WindowOpacity.h"

#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

void SetWindowOpacity(QWidget* window, int percent)
{
    if (!window)
        return;
    // The integer division drops the fraction: 50 gives level 127, so the window gets 127/255,
    // about 0.498.
    if (percent >= 100)
        window->setWindowOpacity(1.0);
    else
        window->setWindowOpacity(double(std::max(percent, 0) * 255 / 100) / 255.0);
}

bool StepOpacityKey(const QKeyEvent* event, int& percent)
{
    if (!event || !(event->modifiers() & Qt::ControlModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:   // the main keyboard's plus key, unshifted
        // At the limit the key still counts as handled.
        percent = std::min(100, percent + 10);
        return true;
    case Qt::Key_Minus:
        percent = std::max(10, percent - 10);
        return true;
    default:
        return false;
    }
}
