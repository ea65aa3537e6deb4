#pragma once
// The lower pane of SECURITIES and CROSSRATES windows: a real-time chart of
// the table's marked securities, which the chart windows' folder provides.
// Until one registers, the pane stays empty.
#include "session/SessionHost.h"

#include <QByteArray>

#include <functional>

class CMteView;
class QWidget;

class IChartPane {
public:
    virtual ~IChartPane() = default;
    // Rebuilds the graphs from the marked rows of the table above.
    virtual void SyncWithSecuritiesTable(CMteView& view) = 0;
    // The table's font (a 92-byte font record, or the system font).
    virtual void SetTableFont(bool useSystemFont, const QByteArray& logFont) = 0;
    // The pane holds a chart that takes the session's chart notices.
    virtual bool HasActiveChart() const = 0;
    virtual void NotifyChart(ChartNotice notice, int slot) = 0;
    // The window is going: the pane keeps what it saves.
    virtual void OnDestroy() = 0;
};

// Creates the pane widget (which implements IChartPane) for the view.
using ChartPaneFactory = std::function<QWidget*(CMteView& view, QWidget* parent)>;
void RegisterChartPaneFactory(ChartPaneFactory factory);
ChartPaneFactory FindChartPaneFactory();
