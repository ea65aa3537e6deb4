// The table windows join the shell: every table name opens a CChildFrame.
#include "app/ShellRegistry.h"
#include "tableviews/ChartPane.h"
#include "tableviews/ChildFrame.h"

#include <QMdiArea>

namespace {

ChartPaneFactory& ChartFactory()
{
    static ChartPaneFactory factory;
    return factory;
}

CChildFrameBase* CreateTableWindow(QMdiArea* area, int slot, const PendingWindowParams& params)
{
    auto* frame = new CChildFrame(slot, params);
    // A table that no window shows, or a book of an unknown security,
    // closes before it is ever seen.
    if (!area || !frame->BuildClient()) {
        delete frame;
        return nullptr;
    }
    area->addSubWindow(frame);
    frame->RestoreWindowState();
    return frame;
}

const CShellRegistrar registrar([] { RegisterWindowFactory(QString(), CreateTableWindow); });

} // namespace

void RegisterChartPaneFactory(ChartPaneFactory factory)
{
    ChartFactory() = std::move(factory);
}

ChartPaneFactory FindChartPaneFactory()
{
    return ChartFactory();
}
