// Requests from outside to end the terminal, the desktop session manager's
// quit (which reaches the application as a quit event) and SIGTERM: both run
// the exit that closing the main window runs, the slots closed and the window
// placement written, also while the lock keeps the user from closing it.
#include "support/ShellFixture.h"

#include "app/ExitRequests.h"
#include "session/RequestSocket.h"
#include "tests/support/Screenshot.h"
#include "tests/support/WorkerMessages.h"

#include <QCoreApplication>
#include <QEvent>

#include <csignal>
#include <vector>

namespace {

enum class Request { SessionManagerQuit, Sigterm };

class ExitRequests : public CShellGatewayFixture, public ::testing::WithParamInterface<Request> {
protected:
    void SetUp() override
    {
        CShellGatewayFixture::SetUp();
        SetConnectDialogHook([](QWidget*, int, ConnectDialogValues& values) {
            values.password = values.login;
            return true;
        });
        PrepareSlots({{0, QStringLiteral("demo")}});
        Prepare([](CProfile& p) { p.WriteProfileInt(QStringLiteral("Security"), QStringLiteral("LockExit"), 1); });
    }
};

TEST_P(ExitRequests, TheSlotsCloseAndThePlacementIsWrittenEvenWhileTheExitIsLocked)
{
    ASSERT_TRUE(Start());
    CRequestSocket* demo = App().GetSlot(0);
    ASSERT_TRUE(PumpUntil([&] { return demo->GetState() == SS_READY; }));
    QByteArray placement;
    ASSERT_FALSE(ReadProfile()->GetProfileBinary(QStringLiteral("Initialization"), QStringLiteral("WP"), placement))
        << "the placement is written at the exit only";
    bool closed = false;
    QObject::connect(&Frame(), &CMainFrame::Closed, [&closed] { closed = true; });
    // The user cannot close a locked terminal.
    App().SetLocked(true);
    Frame().close();
    PumpEvents();
    EXPECT_FALSE(closed);
    EXPECT_EQ(demo->GetState(), SS_READY);
    Frame().resize(1000, 640);
    PumpEvents();
    SaveScreenshot(&Frame(), QStringLiteral("app_exit_request_locked_terminal"));

    CExitRequests requests(App());
    if (GetParam() == Request::SessionManagerQuit) {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    } else {
        ASSERT_EQ(::raise(SIGTERM), 0);
    }
    ASSERT_TRUE(PumpUntil([&] { return closed; }));
    EXPECT_EQ(demo->GetState(), SS_DISCONNECTED);
    EXPECT_EQ(demo->Worker(), nullptr);
    EXPECT_EQ(m_gate.LogLines().filter(QStringLiteral("Session of terminal")).size(), 1) << "the gateway saw the close list";
    EXPECT_TRUE(ReadProfile()->GetProfileBinary(QStringLiteral("Initialization"), QStringLiteral("WP"), placement));
    EXPECT_GT(placement.size(), 0);

    App().ExitInstance();
    m_bStopped = true;
}

class ExitRequestsAndWorkers : public CShellFixture {};

TEST_F(ExitRequestsAndWorkers, MessagesPostedByAWorkerPassTheFilterWhileItGoesOn)
{
    // The filter sees every event of the application before its receiver,
    // also the messages a worker posts while it goes on posting: it must not
    // read one before it is taken over from the worker that made it.
    ASSERT_TRUE(Start());
    CExitRequests requests(App());
    constexpr int kMessages = 200;
    const std::vector<int64_t> values = testwait::ValuesAWorkerPosted(kMessages);
    ASSERT_EQ(values.size(), size_t(kMessages));
    for (int i = 0; i < kMessages; ++i)
        EXPECT_EQ(values[size_t(i)], i);
    // Nothing the filter did ended the terminal.
    EXPECT_FALSE(Frame().IsClosed());
}

INSTANTIATE_TEST_SUITE_P(QuitAndSigterm, ExitRequests,
                         ::testing::Values(Request::SessionManagerQuit, Request::Sigterm),
                         [](const ::testing::TestParamInfo<Request>& info) {
                             return info.param == Request::Sigterm ? std::string("Sigterm")
                                                                   : std::string("SessionManagerQuit");
                         });

} // namespace
