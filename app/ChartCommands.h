#pragma once
// What the chart folders give the shell's chart and plot commands: the
// MetaStock data dialog that "Open MetaStock Data..." shows, the
// new-security dialog of "New Security", the saved-charts dialog of "New
// Chart...", the editor of the chart windows that the application keeps,
// and the chart window interface through which the shell closes and names
// real-time chart windows.
#include "metastock/MsFiles.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QDialog;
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

// Runs the new-security dialog for the slot; true when it ended with OK,
// with the folder the security went into.
using NewMetaStockSecurityHook = std::function<bool(QWidget* owner, int slot, QString& folder)>;
void SetNewMetaStockSecurityHook(NewMetaStockSecurityHook hook);
NewMetaStockSecurityHook GetNewMetaStockSecurityHook();

// Runs the saved-charts dialog over the owner: a listed chart window opens,
// a typed caption makes a new one.
using ChartWindowsDialogHook = std::function<void(QWidget* owner)>;
void SetChartWindowsDialogHook(ChartWindowsDialogHook hook);
ChartWindowsDialogHook GetChartWindowsDialogHook();

// Makes the editor of the open chart windows; the application makes one at
// start and keeps it until exit.
using ChartWindowEditorFactory = std::function<std::unique_ptr<QDialog>()>;
void SetChartWindowEditorFactory(ChartWindowEditorFactory factory);
ChartWindowEditorFactory GetChartWindowEditorFactory();

// The name of a saved real-time chart from its key under the application's
// chart windows (CVormlinkApp::GetChartKey makes the key of a name).
QString ChartNameOfKey(const QString& key);

// A real-time chart window's frame implements it besides CChildFrameBase.
// A window that shows a security of a MetaStock folder: what opens it
// again after a restart.
class IMetaStockWindow {
public:
    virtual ~IMetaStockWindow() = default;
    // The folder and the master record of the security shown; false while
    // the window shows none.
    virtual bool MetaStockSource(QString& folder, master_record& record) const = 0;
};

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
