// SIGTERM and SIGINT turned into a call from the event loop, once: the
// handling goes back to the default after the first signal, and when the
// object goes.
#include "platform/TerminationSignals.h"

#include "tests/support/EventWait.h"
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <csignal>
#include <vector>

namespace {

QCoreApplication& Application()
{
    static int argc = 1;
    static char name[] = "platform_termination_signals_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    return *application;
}

bool PumpUntil(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < testwait::kHangMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

bool IsDefault(int number)
{
    struct sigaction current {};
    ::sigaction(number, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

class TerminationSignals : public ::testing::TestWithParam<int> {};

TEST_P(TerminationSignals, ASignalIsOneCallFromTheEventLoopAndTheNextOneIsTheDefault)
{
    Application();
    const int number = GetParam();
    std::vector<int> calls;
    {
        CTerminationSignals handlers([&calls](int n) { calls.push_back(n); });
        ASSERT_TRUE(handlers.Installed());
        EXPECT_FALSE(IsDefault(SIGTERM));
        EXPECT_FALSE(IsDefault(SIGINT));
        ASSERT_EQ(::raise(number), 0);
        EXPECT_TRUE(calls.empty()) << "the call comes from the event loop, not the handler";
        ASSERT_TRUE(PumpUntil([&] { return !calls.empty(); }));
        EXPECT_EQ(calls, std::vector<int>{number});
        // A second one would end the process as if nothing were installed.
        EXPECT_TRUE(IsDefault(number));
        // Only one instance handles the signals at a time.
        CTerminationSignals second([](int) {});
        EXPECT_FALSE(second.Installed());
    }
    EXPECT_TRUE(IsDefault(SIGTERM));
    EXPECT_TRUE(IsDefault(SIGINT));
}

INSTANTIATE_TEST_SUITE_P(TermAndInt, TerminationSignals, ::testing::Values(SIGTERM, SIGINT));

} // namespace
