// A history chart window closed while its own dialog is open, as the slot's
// windows close when the gateway starts a new session under an open dialog:
// the dialog is cancelled first and the window closes after its handler has
// returned, instead of deleting the dialog under it.
#include "tests/support/DemoTerminal.h"
#include "tests/core/support/QStringPrinter.h"

#include "app/ChildFrames.h"
#include "historychart/ChartOptions.h"
#include "historychart/ChartView.h"
#include "historychart/HistoryChartFrame.h"
#include "session/RequestSocket.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/RealInput.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <optional>

namespace {

using demo::CDemoTerminal;

// A point of the plot where a right click opens the pane's own menu.
std::optional<QPoint> EmptyPanePoint(CChartView& view)
{
    for (int y = 1; y < view.m_plot.height() - 1; y += 2)
        for (int x = 1; x < view.m_plot.width() - 1; x += 2) {
            int pane = -1, index = -1;
            int32_t time = 0;
            double value = 0;
            if (view.HitTest(QPoint(x, y), pane, index, time, value) == ChartHit::HitPane)
                return QPoint(x, y);
        }
    return std::nullopt;
}

TEST(PlotWindowDialog, ANewSessionUnderItsPropertiesClosesTheDialogThenTheWindow)
{
    CDemoTerminal demo;
    QString error;
    ASSERT_TRUE(demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
    demo.Frame().show();
    ASSERT_TRUE(demo.Choose({QStringLiteral("Charts"), QStringLiteral("Plot")}));
    CHistoryChartFrame* frame = nullptr;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return (frame = demo.Newest<CHistoryChartFrame>()) != nullptr; }));
    const QPointer<CHistoryChartFrame> window(frame);
    CChartView& view = *frame->View();
    std::optional<QPoint> empty;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return (empty = EmptyPanePoint(view)).has_value(); }));
    CRequestSocket& slot = demo.Slot();
    const int sessionsBefore = demo.Gateway().ConnectionCount();

    bool shown = false;
    bool cancelled = false;
    bool stayed = false;
    WhenModalDialog<CChartOptions>([&](CChartOptions& dialog) {
        shown = true;
        CDemoTerminal::Shot(&dialog, QStringLiteral("historychart/demo_plot_properties_before_new_session"));
        const QPointer<CChartOptions> open(&dialog);
        demo.Gateway().ChangeSessionId();
        cancelled = CDemoTerminal::PumpUntil([&] { return !open || !open->isVisible(); });
        // Still inside the dialog's loop: its owner must not be gone yet.
        stayed = !window.isNull();
        if (open && open->isVisible())
            open->reject();
    });
    // The pane's "Options..." opens the dialog once the menu has returned.
    const realinput::MenuResult chosen = realinput::RightClickAndChoose(&view.m_plot, *empty, {QStringLiteral("Options...")});
    ASSERT_TRUE(chosen.chosen) << chosen.why.toStdString();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return shown && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(cancelled) << "the window's close cancels its dialog";
    EXPECT_TRUE(stayed) << "the window stays until its dialog's loop has returned";
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return window.isNull(); })) << "then it closes";
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] {
        return demo.Gateway().ConnectionCount() > sessionsBefore && slot.m_bLoggedIn.load();
    })) << "the slot logs in to the new session";
}

} // namespace
