#pragma once
// The frame of a real-time chart window ("KORVANE_CHART"): a window of no
// slot whose client is one chart host view. It hands the session's chart
// notices to the view and lets the shell name, save and close the chart.
#include "app/ChartCommands.h"
#include "app/ChildFrames.h"

#include <QRect>
#include <QString>

class CChartView2;
class CProfile;

// The frame a chart window was saved with (x0, y0, x1, y1 of its key, each
// missing one taken from `frame`) into `frame`; false, leaving it, when the
// saved corners make no frame or lie beyond any screen (with a log line).
bool ReadSavedChartFrame(const CProfile& profile, const QString& section, QRect& frame);

class CChartFrame : public CChildFrameBase, public IChartWindow {
    Q_OBJECT
public:
    CChartFrame(int slot, const PendingWindowParams& params, QWidget* parent = nullptr);
    ~CChartFrame() override;

    // Makes the view, puts the window where the chart was last and loads
    // the chart.
    void BuildClient();
    CChartView2* View() const { return m_pView; }

    // --- IChartWindow ---
    QString ChartName() const override;
    void ClearSavedMark() override;
    void SaveChartSettings() override;

    // --- CChildFrameBase ---
    QString DocumentTitle() const override;
    SlotViewKind ViewKind() const override { return SlotViewKind::RealTimeChart; }
    void NotifyChart(ChartNotice notice, int slot) override;
    bool ViewPrintCommand(int id, bool run, bool* enabled) override;
    // Nothing to bring up to date: the chart draws its tool strip from its
    // own state at each paint, and the window has no buttons of its own.
    void UpdateCommandStates() override {}
    // The chart and its pages, unless the window is deleted for good.
    void SaveWindowState() override;

private:
    CChartView2* m_pView = nullptr;
    QString m_strCaption;
    QString m_strName;
};
