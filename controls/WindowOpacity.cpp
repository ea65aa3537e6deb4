#include "controls/WindowOpacity.h"

#include <QWidget>

#include <algorithm>

void SetWindowOpacity(QWidget* window, int percent)
{
    if (!window)
        return;
    if (percent >= 100)
        window->setWindowOpacity(1.0);
    else
        window->setWindowOpacity(double(std::max(percent, 0) * 255 / 100) / 255.0);
}
