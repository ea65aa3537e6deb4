// A history chart window closed while its own dialog is open, as the slot's
// windows close when a trader disconnects or a new session starts under an
// open dialog: the dialog is cancelled first and the window closes after
// its handler has returned, instead of deleting the dialog under it.
#include "tests/support/DemoTerminal.h"
#include "tests/core/support/QStringPrinter.h"

#include "app/ChildFrames.h"
#include "historychart/ChartOptions.h"
#include "historychart/ChartView.h"
#include "historychart/HistoryChartFrame.h"
#include "session/RequestSocket.h"
#include "tests/support/ModalDialog.h"

#include <gtest/gtest.h>

#include <QPointer>

namespace {

using demo::CDemoTerminal;

TEST(PlotWindowDialog, ADisconnectionUnderItsPropertiesClosesTheDialogThenTheWindow)
{
    CDemoTerminal demo;
    QString error;
    ASSERT_TRUE(demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
    demo.Frame().show();
    ASSERT_TRUE(demo.Choose({QStringLiteral("Charts"), QStringLiteral("Plot")}));
    CHistoryChartFrame* frame = nullptr;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return (frame = demo.Newest<CHistoryChartFrame>()) != nullptr; }));
    const QPointer<CHistoryChartFrame> window(frame);

    bool shown = false;
    bool cancelled = false;
    WhenModalDialog<CChartOptions>([&](CChartOptions& dialog) {
        shown = true;
        CDemoTerminal::Shot(&dialog, QStringLiteral("historychart/demo_plot_properties_before_disconnect"));
        const QPointer<CChartOptions> open(&dialog);
        EXPECT_TRUE(demo.Choose({QStringLiteral("File"), QStringLiteral("Disconnect")}));
        cancelled = CDemoTerminal::PumpUntil([&] { return !open || !open->isVisible(); });
        if (open && open->isVisible())
            open->reject();
    });
    frame->View()->OnItemProperties(-1, -1);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(cancelled) << "the window's close cancels its dialog";
    EXPECT_FALSE(window.isNull()) << "the window stays until its dialog's handler has returned";
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return window.isNull(); })) << "then it closes";
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return demo.Slot().GetState() == SS_DISCONNECTED; }));
}

} // namespace
