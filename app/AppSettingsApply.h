#pragma once
// Hands the application's "Events" values to the layers that test them
// before they log (the session's trace switches, the automation switches),
// and the palette's colours to the layers that draw without widgets.
#include "app/AppSettings.h"
#include "tablemodel/CellColors.h"

class QPalette;

void ApplyEventSwitches(const AppSettings& settings);

// The system colours that cells, charts and plots fall back on, as the
// application's palette shows them (active group).
SystemColours SystemColoursFromPalette(const QPalette& palette);
