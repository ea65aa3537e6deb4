#pragma once
// What the chart folders give the shell's chart and plot commands: the
// MetaStock data dialog that "Open MetaStock Data..." shows, and the chart
// window interface through which the shell closes and names real-time
// chart windows.
#include "metastock/MsFiles.h"

#include <QString>

#include <functional>
#include <vector>

class QWidget;

// The securities chosen in the MetaStock data dialog: the folder and one
// directory record per security, in the dialog's order.
struct MetaStockSelection {
    QString folder;
    std::vector<master_record> records;
};
// Runs the dialog for the slot; true when it ended with OK.
using MetaStockDataDialogHook = std::function<bool(QWidget* owner, int slot, MetaStockSelection& selection)>;
void SetMetaStockDataDialogHook(MetaStockDataDialogHook hook);
MetaStockDataDialogHook GetMetaStockDataDialogHook();

// A real-time chart window's frame implements it besides CChildFrameBase.
class IChartWindow {
public:
    virtual ~IChartWindow() = default;
    // The name of the chart the window shows.
    virtual QString ChartName() const = 0;
    // The window no longer counts among the saved charts.
    virtual void ClearSavedMark() {}
    // The chart saves its display settings under its own key.
    virtual void SaveChartSettings() {}
};
