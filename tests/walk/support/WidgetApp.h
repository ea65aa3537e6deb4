#pragma once
// The application the walk's widget suites run their windows in: the
// program's own, whose notify holds back a window's end while an event is
// being delivered, so that the input helpers meet what the walk meets.
#include "controls/LoopGuard.h"

#include <QApplication>

inline QApplication& WidgetApp()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "walk_widget_test";
        static char* argv[] = {name, nullptr};
        static QApplication* app = new CGuardedApplication(argc, argv);
        (void)app;
    }
    return *qApp;
}
