/*
 * Creates the process's application once; argc and argv are static because Qt keeps using them.
 */
#include "controls/LoopGuard.h"
#include "support/WidgetTest.h"

void EnsureApplication()
{
    if (QApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "controls_test";
    static char* argv[] = {name, nullptr};
    new CGuardedApplication(argc, argv);
}
