#pragma once
// The settings store of the history charts: each view's settings tree and
// chart objects in the application profile, below the view's settings key.
// The library installs one store for every view when it is loaded.
#include "historychart/ChartView.h"

class CChartSettingsStore : public IChartSettingsStore {
public:
    void LoadSettings(CChartView& view) override;
    void SaveSettings(CChartView& view) override;
    void LoadChartObjects(CChartView& view) override;
    void SaveChartObjects(CChartView& view) override;
    void AnchorChartObjects(CChartView& view) override;
};

// The store the library installs.
CChartSettingsStore& ProfileChartSettingsStore();
