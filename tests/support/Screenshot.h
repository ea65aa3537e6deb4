#pragma once
// Widget suites keep a picture of every window and dialog they open, so that
// a person can look at them after a run: <test build folder>/screenshots/.
#include <QDir>
#include <QString>
#include <QWidget>

#ifndef VL_SCREENSHOT_DIR
#error "VL_SCREENSHOT_DIR is set by the test build"
#endif

// Saves widget->grab() as <name>.png; returns the file written ("" on failure).
inline QString SaveScreenshot(QWidget* widget, const QString& name)
{
    const QString dir = QStringLiteral(VL_SCREENSHOT_DIR);
    if (!widget || !QDir().mkpath(dir))
        return QString();
    const QString path = dir + u'/' + name + QStringLiteral(".png");
    return widget->grab().save(path) ? path : QString();
}
