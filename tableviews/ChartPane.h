#pragma once
// The lower pane of SECURITIES and CROSSRATES windows: a real-time chart of
// the table's marked securities, which the chart windows' folder provides.
// Until one registers, the pane stays empty.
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
    virtual void SetTableFont(bool useSystemFont, const QByteArray& logFont) { (void)useSystemFont; (void)logFont; }
};

// Creates the pane widget (which implements IChartPane) for the view.
using ChartPaneFactory = std::function<QWidget*(CMteView& view, QWidget* parent)>;
void RegisterChartPaneFactory(ChartPaneFactory factory);
ChartPaneFactory FindChartPaneFactory();
