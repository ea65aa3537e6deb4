#pragma once
// What the chart host view asks of the chart editors: the "Add Graph"
// dialog, the application's graph and indicator editors, the indicator
// chooser, the page editor and the security editor. The editors' folder
// fills them in at start-up; until then the commands that open an editor do
// nothing.
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CChart;
class CChartPage;
class CGraph;
class CGraphIndicator;
class CLSecurity;
class QWidget;

// A security chosen in the "Add Graph" dialog, with the history its graph
// is to load.
struct AddGraphEntry {
    int slot = -1;
    QString board;
    QString code;
    QString market;             // exchange id of the history; "" the slot's
    int historyDepth = 0;       // days
    bool skipEmptySessions = false;
};

// The modal "Add Graph" dialog.
class CAddGraphDlg {
public:
    virtual ~CAddGraphDlg() = default;
    // 1 when the user ended it with OK.
    virtual int DoModal(QWidget* owner) = 0;
    // The securities chosen, in the dialog's order.
    virtual std::vector<AddGraphEntry> Entries() const = 0;
};

// The graph editor, one for all chart windows. Its result 1 means that the
// edited copies were applied to the page's graphs.
class CGraphCollection {
public:
    virtual ~CGraphCollection() = default;
    virtual void FreeItems() = 0;
    virtual void SetOwner(CChart* chart, int slot, uint8_t flags) = 0;
    // Adds an editable copy; the page's current graph carries its focused flag.
    virtual void AddItem(const CGraph& graph) = 0;
    virtual int DoModal(QWidget* owner) = 0;
};

// The indicator editor: the application's editor of a graph's indicators,
// or a local chooser over the indicator prototypes, which marks the chosen
// prototypes by their selected flag (their marked flag in its check mode).
class CIndicatorCollection {
public:
    virtual ~CIndicatorCollection() = default;
    virtual void FreeItems() = 0;
    virtual void SetCurrentIndex(int index) = 0;
    virtual void SetOwner(CChart* chart, CGraph* graph, int slot) = 0;
    virtual void AddItem(CGraphIndicator& indicator) = 0;
    virtual int DoModal(QWidget* owner) = 0;
    virtual bool IsCheckMode() const = 0;
};

// The page editor of one chart; the current page carries its selected flag.
class CPageCollection {
public:
    virtual ~CPageCollection() = default;
    virtual void FreeItems() = 0;
    virtual void AddItem(const CChartPage& page) = 0;
    virtual int DoModal(QWidget* owner) = 0;
};

class IChartEditors {
public:
    virtual ~IChartEditors() = default;
    virtual std::unique_ptr<CAddGraphDlg> CreateAddGraphDialog(CChart& chart, int slot) = 0;
    virtual CGraphCollection& GraphEditor() = 0;
    virtual CIndicatorCollection& IndicatorEditor() = 0;
    virtual std::unique_ptr<CIndicatorCollection> CreateIndicatorChooser() = 0;
    virtual std::unique_ptr<CPageCollection> CreatePageEditor(CChart& chart) = 0;
    // Edits copies of securities of the slot in the security editor; true on OK.
    virtual bool EditSecurities(QWidget* owner, int slot, std::vector<CLSecurity*>& copies) = 0;
    // The application's editor of the chart windows, opened over the chart
    // (selected in its list); from the info pane it edits the information
    // font. True on OK.
    virtual bool EditChartWindows(QWidget* owner, CChart& chart, bool infoPane) = 0;
};

// Sets the editors (null: none); returns the ones before.
IChartEditors* SetChartEditors(IChartEditors* editors);
IChartEditors* GetChartEditors();
