#include "charteditors/AppChartEditors.h"

#include "app/ChartCommands.h"
#include "app/VormlinkApp.h"
#include "charteditors/AddGraphDlg.h"
#include "charteditors/ChartCollectionEditor.h"
#include "charteditors/GraphCollection.h"
#include "charteditors/IndicatorCollection.h"
#include "charteditors/OpenChartDlg.h"
#include "charteditors/PageCollection.h"
#include "charteditors/SecurityCollection.h"

namespace {

class CAppChartEditors : public IChartEditors {
public:
    std::unique_ptr<CAddGraphDlg> CreateAddGraphDialog(CChart&, int slot) override
    {
        // The dialog's securities are the current slot's, as in the graph
        // editor: a chart window of its own belongs to no slot.
        const CVormlinkApp* app = CVormlinkApp::Instance();
        auto dialog = std::make_unique<CAddGraphDialog>(app ? app->CurrentSlot() : slot);
        // The window draws only what it finds among the slot's securities.
        dialog->m_bNeedSecurities = true;
        return dialog;
    }
    CGraphCollection& GraphEditor() override { return AppGraphEditor(); }
    CIndicatorCollection& IndicatorEditor() override { return AppIndicatorEditor(); }
    std::unique_ptr<CIndicatorCollection> CreateIndicatorChooser() override
    {
        return std::make_unique<CIndicatorCollectionEditor>(true);
    }
    std::unique_ptr<CPageCollection> CreatePageEditor(CChart& chart) override
    {
        return std::make_unique<CPageCollectionEditor>(&chart);
    }
    bool EditSecurities(QWidget* owner, int slot, std::vector<CLSecurity*>& copies) override
    {
        return EditSecuritiesInEditor(owner, slot, copies);
    }
    bool EditChartWindows(QWidget* owner, CChart& chart, bool infoPane) override
    {
        const CVormlinkApp* app = CVormlinkApp::Instance();
        auto* editor = app ? dynamic_cast<CChartCollectionEditor*>(app->ChartWindowEditor()) : nullptr;
        return editor && editor->EditFrom(owner, chart, infoPane);
    }
};

// The chart windows find the editors from the start: the library is linked
// whole into the terminal, so this runs before any window opens. The shell
// finds the saved-charts dialog of "New Chart..." and makes its one editor
// of the chart windows.
const bool g_registered = [] {
    RegisterStartupHook([] { SetChartEditors(&AppChartEditors()); });
    SetChartWindowsDialogHook([](QWidget* owner) {
        COpenChartDlg dialog(owner, 0, true);
        dialog.DoModal();
    });
    SetChartWindowEditorFactory([] { return std::unique_ptr<QDialog>(new CChartCollectionEditor()); });
    return true;
}();

} // namespace

IChartEditors& AppChartEditors()
{
    static CAppChartEditors editors;
    return editors;
}
