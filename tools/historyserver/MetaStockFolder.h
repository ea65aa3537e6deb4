#pragma once
// A MetaStock folder of the local market's past sessions, written with the
// terminal's own MetaStock writer from the same candles the history server
// answers with: one daily security per security of the market, so that the
// terminal's MetaStock commands have data to list and draw without an
// outside source.
#include "tools/gateway/Scenario.h"

#include <QString>

namespace historyserver {

// The days a demo folder covers, counted back from the market's day.
inline constexpr int kMetaStockDays = 365;

// Writes the folder (made when missing; MetaStock files already in it are
// replaced): for each security with past sessions a daily security named
// by its code, one row per session of the last `days` calendar days before
// the market's day (open, high, low, close and volume of the session's
// candles). False with the reason when the folder cannot be written.
bool WriteMetaStockFolder(const gateway::Scenario& scenario, const QString& folder, int days = kMetaStockDays,
                          QString* error = nullptr);

} // namespace historyserver
