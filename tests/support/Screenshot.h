#pragma once
// Widget suites keep a picture of every window and dialog they open, so that
// a person can look at them after a run: <test build folder>/screenshots/.
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QWidget>

#ifndef VL_SCREENSHOT_DIR
#error "VL_SCREENSHOT_DIR is set by the test build"
#endif

// Saves widget->grab() as <name>.png; returns the file written ("" on failure).
inline QString SaveScreenshot(QWidget* widget, const QString& name)
{
    // A name may hold a folder of its area ("looks/orders").
    const QString path = QStringLiteral(VL_SCREENSHOT_DIR) + u'/' + name + QStringLiteral(".png");
    if (!widget || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return QString();
    return widget->grab().save(path) ? path : QString();
}
