#pragma once
// A made-up window for exports run without one (benchmarks): no boxes, no
// progress, nothing pending, the system's clocks.
#include "tableviews/export/ExportHost.h"

class StandInExportHost : public IExportHost {
public:
    void MessageBox(const QString&, const QString&) override {}
    void PostAutoExport(int, int) override {}
    int PumpMessages() override { return 1; }
    int PumpMessagesUntilEscape() override { return 0; }
    bool WindowEnded() const override { return false; }
    std::unique_ptr<IExportProgress> CreateProgress(const QString&, int) override { return nullptr; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
};
