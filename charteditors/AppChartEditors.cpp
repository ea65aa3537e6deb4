#include "charteditors/AppChartEditors.h"

#include "app/VormlinkApp.h"
#include "charteditors/AddGraphDlg.h"
#include "charteditors/GraphCollection.h"
#include "charteditors/IndicatorCollection.h"
#include "charteditors/PageCollection.h"
#include "charteditors/SecurityCollection.h"

namespace {

class CAppChartEditors : public IChartEditors {
public:
    std::unique_ptr<CAddGraphDlg> CreateAddGraphDialog(CChart&, int slot) override
    {
        return std::make_unique<CAddGraphDialog>(slot);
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
};

// The chart windows find the editors from the start: the library is linked
// whole into the terminal, so this runs before any window opens.
const bool g_registered = [] {
    RegisterStartupHook([] { SetChartEditors(&AppChartEditors()); });
    return true;
}();

} // namespace

IChartEditors& AppChartEditors()
{
    static CAppChartEditors editors;
    return editors;
}
