// A history chart window closed while its own dialog is open, as the slot's
// windows close when the gateway starts a new session under an open dialog:
// the dialog is cancelled first and the window closes after its handler has
// returned, instead of deleting the dialog under it. Its settings are kept
// as the close is decided, even when the dialog's handler runs on until the
// new session has replaced the security rows they are kept under, and the
// window, drawn before it goes, reads none of those rows.
#include "tests/support/DemoTerminal.h"
#include "tests/core/support/QStringPrinter.h"

#include "app/ChildFrames.h"
#include "historychart/ChartOptions.h"
#include "historychart/ChartView.h"
#include "historychart/HistoryChartFrame.h"
#include "controls/ComboBoxAuto.h"
#include "controls/ToolBarEx.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/RealInput.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPointer>
#include <QTest>

#include <functional>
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

// The demo terminal with Charts > Plot open from its menu.
class PlotWindowDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
        demo.Frame().show();
        ASSERT_TRUE(demo.Choose({QStringLiteral("Charts"), QStringLiteral("Plot")}));
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return (frame = demo.Newest<CHistoryChartFrame>()) != nullptr; }));
        window = frame;
        view = frame->View();
        ASSERT_NO_FATAL_FAILURE(FindEmptyPoint());
    }

    // The pane's empty point again, once the plot's layout may have changed.
    void FindEmptyPoint()
    {
        std::optional<QPoint> point;
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return (point = EmptyPanePoint(*view)).has_value(); }));
        empty = *point;
    }

    // A security of the slot chosen in the tool bar's list: the chart is
    // bound to its row, and keeps its settings under its code.
    void BindListedSecurity()
    {
        QComboBox* securities = frame->SecuritiesCombo();
        ASSERT_NE(securities, nullptr);
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return securities->count() > 1; }));
        const QString security = securities->itemText(1);
        QString why;
        ASSERT_TRUE(realinput::Pick(securities, security, &why)) << why.toStdString();
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return view->m_pBoundSecurity != nullptr; }))
            << "the chart is bound to " << security.toStdString();
        ASSERT_NO_FATAL_FAILURE(FindEmptyPoint());
    }

    // The pane's "Options..." from its context menu: the dialog opens once
    // the menu has returned, and `inside` runs in its loop.
    void RunOptions(std::function<void(CChartOptions&)> inside)
    {
        bool shown = false;
        WhenModalDialog<CChartOptions>([&](CChartOptions& dialog) {
            shown = true;
            inside(dialog);
        });
        const realinput::MenuResult chosen =
            realinput::RightClickAndChoose(&view->m_plot, empty, {QStringLiteral("Options...")});
        ASSERT_TRUE(chosen.chosen) << chosen.why.toStdString();
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return shown && !QApplication::activeModalWidget(); }));
    }

    CDemoTerminal demo;
    CHistoryChartFrame* frame = nullptr;
    QPointer<CHistoryChartFrame> window;
    CChartView* view = nullptr;
    QPoint empty;
};

TEST_F(PlotWindowDialog, ANewSessionUnderItsPropertiesClosesTheDialogThenTheWindow)
{
    CRequestSocket& slot = demo.Slot();
    const int sessionsBefore = demo.Gateway().ConnectionCount();
    bool cancelled = false;
    bool stayed = false;
    ASSERT_NO_FATAL_FAILURE(RunOptions([&](CChartOptions& dialog) {
        CDemoTerminal::Shot(&dialog, QStringLiteral("historychart/demo_plot_properties_before_new_session"));
        const QPointer<CChartOptions> open(&dialog);
        demo.Gateway().ChangeSessionId();
        cancelled = CDemoTerminal::PumpUntil([&] { return !open || !open->isVisible(); });
        // Still inside the dialog's loop: its owner must not be gone yet.
        stayed = !window.isNull();
        if (open && open->isVisible())
            open->reject();
    }));
    EXPECT_TRUE(cancelled) << "the window's close cancels its dialog";
    EXPECT_TRUE(stayed) << "the window stays until its dialog's loop has returned";
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return window.isNull(); })) << "then it closes";
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] {
        return demo.Gateway().ConnectionCount() > sessionsBefore && slot.m_bLoggedIn.load();
    })) << "the slot logs in to the new session";
}

TEST_F(PlotWindowDialog, ADialogThatRunsOnUntilTheNewSessionsRowsAreInKeepsTheChartsSettings)
{
    ASSERT_NO_FATAL_FAILURE(BindListedSecurity());
    // The prices drawn as a line, by the tool bar's button.
    constexpr int kLineButton = 37023;
    constexpr int32_t kLineStyle = 5;
    QAction* line = frame->CommandAction(kLineButton);
    ASSERT_NE(line, nullptr);
    frame->UpdateCommandUI();
    QWidget* button = frame->ToolBar()->widgetForAction(line);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return view->m_plot.m_series[0].m_nBarStyle == kLineStyle; }, 5000));

    CRequestSocket& slot = demo.Slot();
    const QString key = slot.GetDocumentKey(frame->WindowKind(), QString(), frame->SecurityCode());
    const int sessionsBefore = demo.Gateway().ConnectionCount();
    bool replaced = false;
    ASSERT_NO_FATAL_FAILURE(RunOptions([&](CChartOptions& dialog) {
        CDemoTerminal::Shot(&dialog, QStringLiteral("historychart/demo_plot_properties_bound_chart"));
        const QPointer<CChartOptions> open(&dialog);
        demo.Gateway().ChangeSessionId();
        CDemoTerminal::PumpUntil([&] { return !open || !open->isVisible(); });
        // The handler is still on the stack while the terminal logs in to
        // the new session, whose rows replace the ones the chart was bound to.
        replaced = CDemoTerminal::PumpUntil([&] {
            return demo.Gateway().ConnectionCount() > sessionsBefore && slot.m_bLoggedIn.load();
        });
        if (open && open->isVisible())
            open->reject();
    }));
    EXPECT_TRUE(replaced) << "the slot logs in to the new session while the dialog's handler runs";
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return window.isNull(); })) << "the window goes after its dialog";
    CProfile* profile = AppProfile();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->GetProfileInt(key + QStringLiteral("\\Series0"), QStringLiteral("BarStyle"), -1), kLineStyle)
        << "the price style kept under " << key.toStdString();
}

// The security's details shown beside the prices, from the chart's own menu.
TEST_F(PlotWindowDialog, ANewSessionUnderItsPropertiesLeavesNoDetailsOfTheGoneSecurityToDraw)
{
    ASSERT_NO_FATAL_FAILURE(BindListedSecurity());
    const realinput::MenuResult chosen =
        realinput::RightClickAndChoose(&view->m_plot, empty, {QStringLiteral("Security Details")});
    ASSERT_TRUE(chosen.chosen) << chosen.why.toStdString();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return view->m_plot.m_sidePanel.m_bVisible; }));
    CDemoTerminal::Shot(frame, QStringLiteral("historychart/demo_plot_security_details"));
    ASSERT_NO_FATAL_FAILURE(FindEmptyPoint());

    bool cancelled = false;
    bool hidden = false;
    ASSERT_NO_FATAL_FAILURE(RunOptions([&](CChartOptions& dialog) {
        const QPointer<CChartOptions> open(&dialog);
        demo.Gateway().ChangeSessionId();
        cancelled = CDemoTerminal::PumpUntil([&] { return !open || !open->isVisible(); });
        // The session has let go of its rows by now, and the window waits
        // for its dialog's loop to return before it goes: drawn meanwhile,
        // it must not read the security it showed.
        if (window) {
            hidden = !window->isVisible();
            CDemoTerminal::Shot(window, QStringLiteral("historychart/demo_plot_details_after_new_session"));
        }
        if (open && open->isVisible())
            open->reject();
    }));
    EXPECT_TRUE(cancelled) << "the window's close cancels its dialog";
    EXPECT_TRUE(hidden) << "the window of the gone session is out of sight until it goes";
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return window.isNull(); })) << "then it closes";
}

} // namespace
