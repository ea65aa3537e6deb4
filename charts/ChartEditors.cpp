/*
 * Holds the one pointer to the chart editors, null until set; the caller keeps ownership.
 */
#include "charts/ChartEditors.h"

namespace {

IChartEditors*& Editors()
{
    static IChartEditors* editors = nullptr;
    return editors;
}

} // namespace

IChartEditors* SetChartEditors(IChartEditors* editors)
{
    IChartEditors* previous = Editors();
    Editors() = editors;
    return previous;
}

IChartEditors* GetChartEditors()
{
    return Editors();
}
