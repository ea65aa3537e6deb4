#pragma once
// What the chart suites share: the system colours pinned to a white window
// with black text, a slot array of two slots whose slot 1 has a securities
// replica, and the offscreen application of the window suites.
#include "session/RequestSocket.h"
#include "session/SlotArray.h"
#include "tablemodel/CellColors.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QString>

#include <cstdint>
#include <memory>

// White window, black text, the grey text and the scroll-bar grey of the
// defaults.
SystemColours PinnedColours();
// The application of the suites that make windows (offscreen).
void EnsureChartApplication();
// Where the suites leave their pictures: the screenshot folder's charts/
// area; the file written, "" on failure.
QString ChartScreenshotPath(const QString& name);
class QWidget;
QString SaveChartScreenshot(QWidget* widget, const QString& name);

// Seconds since 1970 of a local date and time, read in the zone the C
// library has now (as the history client reads candle times).
int64_t LocalSeconds(const QDate& day, int hour, int minute = 0);
// The local date of an instant (seconds since 1970).
QDate LocalDate(int64_t time);
// A real-time chart window of that settings name in the area, built and
// shown, with its first pane current.
class CChartFrame;
class QMdiArea;
CChartFrame* OpenChartWindow(QMdiArea& area, const QString& settingsName);

// A securities row of the session (its replica owns it).
CLSecurity* AddSecurityRow(CRequestSocket& session, const QString& board, const QString& code,
                           const QString& shortName, int decimals, int minStep);

// Slot 1 is a session with securities; slot 0 has none.
class ChartSlots : public ISlotArray {
public:
    ChartSlots();
    ~ChartSlots() override;
    int SlotCount() const override { return 2; }
    CRequestSocket* GetSlot(int slot) const override { return slot == 1 ? m_session.get() : nullptr; }

    // Adds a security row to slot 1 and returns its key.
    QString AddSecurity(const QString& board, const QString& code, const QString& shortName, int decimals,
                        int minStep);

    std::unique_ptr<CRequestSocket> m_session;
};

// The suites over the local gateway's slots: the offscreen application and
// the colours pinned for each test.
class GatewayChartTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureChartApplication(); }
    void SetUp() override { SetSystemColours(PinnedColours()); }
    void TearDown() override { SetSystemColours(SystemColours()); }
};

// Pins the colours and installs the slots for each test.
class ChartTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ChartSlots m_slots;
};
