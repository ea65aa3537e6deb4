#pragma once
// The editors the chart windows open, as the application provides them: the
// one graph and one indicator editor of the application, a new "Add Graph"
// dialog, chooser or page editor for each use, the security editor.
#include "charts/ChartEditors.h"

IChartEditors& AppChartEditors();
