#pragma once
// Hands the application's "Events" values to the layers that test them
// before they log (the session's trace switches, the automation switches).
#include "app/AppSettings.h"

void ApplyEventSwitches(const AppSettings& settings);
