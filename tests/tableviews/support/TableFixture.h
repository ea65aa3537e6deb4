#pragma once
// What a table-window suite needs: one offscreen application for the
// process, a profile and data folder of its own, the local gateway with its
// demo market started on a free loopback port, and the terminal started
// against it with slot 00 logging in as "demo".
#include "app/ChildFrames.h"
#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "platform/Profile.h"
#include "tools/gateway/LocalGateway.h"
#include "tools/testkit/TransactionText.h"
#include "tests/support/EventWait.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class CChildFrame;
class CMteView;
class CRequestSocket;

void EnsureApplication();
// Processes events until the condition holds (false only when it never
// does, a hang); windows closed meanwhile are deleted as the loop would.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = testwait::kHangMs);
// Processes the events posted so far (the thread's own, not a worker's).
void PumpEvents();
using testkit::TransactionParams;

class CTableFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }
    void SetUp() override;
    void TearDown() override;

    // Writes values into the profile before the start.
    void Prepare(const std::function<void(CProfile&)>& write);
    // Starts the terminal and waits until slot 00 is ready with its
    // restored SECURITIES window filled; false when it does not get there.
    bool StartReady();
    CVormlinkApp& App() { return *m_app; }
    CMainFrame& Frame() { return *m_app->MainFrame(); }
    // The slot the suite logs in (00 unless a suite says otherwise).
    CRequestSocket& Slot0();
    // The slot's windows of the table (its only one when `single`).
    CChildFrame* TableFrame(const QString& table, int slot = -1);
    // Opens a window of the table for slot 00 (the table activated first, as
    // the table commands do); null when none opened.
    CChildFrame* OpenTable(const QString& table);
    // The SECURITIES window's row of a TQBR code; -1 when it shows none.
    int SecurityRow(const QString& code);
    // The slot's order-book window of a code, or null.
    CChildFrame* BookWindow(const QString& code);
    // Selects the SECURITIES row of a TQBR code and presses Enter in the
    // list; the book's window, or null.
    CChildFrame* OpenBookByEnter(const QString& code);
    // Rows the gateway's market holds of a table now.
    int GatewayRows(const QString& table);
    // Close requests the gateway received.
    int CloseRequests() const { return m_nCloseRequests.load(); }
    // Waits until the slot's worker has begun and ended a polling pass after
    // the call (the gateway has read two more refresh requests): whatever
    // the user interface asked of the worker before it has gone out.
    bool AwaitPollingPass();
    // Keeps the gateway from answering the opening of the table (its
    // connection waits) until ReleaseOpen, so that a window is seen while it
    // waits for its table however fast the worker is.
    void HoldOpen(const QString& table);
    void ReleaseOpen();
    // A fresh reader of the profile file as it is on disk.
    std::unique_ptr<CProfile> ReadProfile() const;

    int m_nSlot = 0;
    QTemporaryDir m_dir;
    QString m_profilePath;
    gateway::CLocalGateway m_gate{gateway::Scenario::Demo()};
    std::unique_ptr<CVormlinkApp> m_app;
    QStringList m_boxes;
    std::atomic<int> m_nCloseRequests{0};
    std::atomic<int> m_nRefreshRequests{0};
    std::mutex m_holdLock;
    std::condition_variable m_holdChanged;
    QString m_heldTable;

private:
    QByteArray m_oldDataDir;
};
