#pragma once
// What a shell suite needs: one offscreen application for the process, a
// profile and data folder of their own, the message boxes and opened
// addresses recorded instead of shown, and a table window any kind opens.
#include "app/ChildFrames.h"
#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "platform/Profile.h"
#include "tools/gateway/LocalGateway.h"
#include "tests/support/EventWait.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

void EnsureApplication();
// Processes events until the condition holds (false only when it never
// does, a hang).
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = testwait::kHangMs);
// Processes the events posted so far (the thread's own, not a worker's).
void PumpEvents();

// A table window that shows its table's name: what a table window folder
// would register, without the table itself.
class CFakeTableFrame : public CChildFrameBase {
public:
    CFakeTableFrame(int slot, const PendingWindowParams& params, QMdiArea* area);
    // It has no buttons of its own.
    void UpdateCommandStates() override {}
    static int s_nOpened;
};
// Registers CFakeTableFrame for every table name.
void RegisterFakeTableWindows();

class CShellFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }
    void SetUp() override;
    void TearDown() override;

    // Writes values into the profile before the start.
    void Prepare(const std::function<void(CProfile&)>& write);
    // Constructs the application and runs its start-up; the result.
    bool Start();
    CVormlinkApp& App() { return *m_app; }
    CMainFrame& Frame() { return *m_app->MainFrame(); }
    // Closes the frame (both rounds) and runs the shutdown.
    void Stop();
    // A fresh reader of the profile file as it is on disk.
    std::unique_ptr<CProfile> ReadProfile() const;

    QTemporaryDir m_dir;
    QString m_profilePath;
    AppStartOptions m_options;
    std::unique_ptr<CVormlinkApp> m_app;
    QStringList m_boxes;        // "caption|text"
    QStringList m_opened;       // addresses the shell opened
    int m_nBoxAnswer = 1;
    bool m_bStopped = false;

private:
    QByteArray m_oldDataDir;
};

// A shell against a local gateway the test starts on loopback and stops:
// every table opens a fake window and the connect dialog answers with the
// login as the password.
class CShellGatewayFixture : public CShellFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // Before the start: the slots connect to the gateway at start with
    // those logins; the frame is not zoomed.
    void PrepareSlots(const std::vector<std::pair<int, QString>>& logins);

    gateway::CLocalGateway m_gate{gateway::Scenario::Demo()};
};
