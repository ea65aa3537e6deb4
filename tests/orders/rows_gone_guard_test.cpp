// The guard of a window filled from a session's rows, on the application's
// events while the window is open.
#include "orders/RowsGoneGuard.h"

#include "controls/LoopGuard.h"
#include "tests/support/WorkerMessages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

namespace {

TEST(RowsGoneGuard, MessagesAWorkerGoesOnPostingPassTheGuardInTheirOrder)
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "orders_rows_gone_guard_test";
        static char* argv[] = {name, nullptr};
        new CGuardedApplication(argc, argv);
    }
    // The guard sees every event of the application before its receiver,
    // also the messages a worker posts meanwhile: it must read none before
    // it is taken over from the worker that made it. Its rows are gone, and
    // still no message is input that ends the window.
    QWidget window;
    int ended = 0;
    new CRowsGoneGuard(window, [] { return true; }, [&] { ++ended; });
    constexpr int kMessages = 200;
    const std::vector<int64_t> values = testwait::ValuesAWorkerPosted(kMessages);
    ASSERT_EQ(values.size(), size_t(kMessages));
    for (int i = 0; i < kMessages; ++i)
        EXPECT_EQ(values[size_t(i)], i);
    EXPECT_EQ(ended, 0);
}

} // namespace
