#pragma once
// The market's past: one-minute candles of the sessions before the day the
// gateway trades, for the local history server. A day's candles are a pure
// function of the seed, the security and the date, so every run and every
// server agree. Saturdays and Sundays have no session, and the last session
// before the market's day closes at the security's opening price, so that
// the live trades of the day go on from where the history ends.
#include "tools/gateway/Scenario.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <vector>

namespace gateway {

// A past session runs from 10:00 to 18:40 local time: 520 candles.
inline constexpr int kPastSessionOpenMinute = 10 * 60;
inline constexpr int kPastSessionMinutes = 520;
// The whole hours east of the machine's clock (negative: west) that put
// the exchange's clock inside that session when the machine's reads
// `machineMinute` (minutes after its midnight): 0 when it already is; else
// the fewest hours that put it kSessionClockMargin minutes or more from
// both the opening and the close, east before west when two are as few.
// The demo then shows a market in session at whatever hour it is started,
// as a trader far from the exchange sees it.
inline constexpr int kSessionClockMargin = 60;
int SessionClockOffsetHours(int machineMinute);
// Days further back than this have no candles.
inline constexpr int kPastDaysKept = 3660;

struct PastCandle {
    QDate day;
    int minute = 0;        // start, minutes after local midnight
    double open = 0;       // prices in the security's units, on its step
    double high = 0;
    double low = 0;
    double close = 0;
    double volume = 0;     // pieces (lots times the lot size)
};

// The day the market trades: the scenario's date, else today on the
// exchange's clock.
QDate MarketDay(const Scenario& scenario);

// The candles of a session, oldest first: none for a day that is not before
// the market's day, is a Saturday or Sunday or lies more than kPastDaysKept
// days back, nor for a security the scenario lacks (board compared without
// the blanks around it) or one that trades only through transactions.
std::vector<PastCandle> PastDayCandles(const Scenario& scenario, const QString& board, const QString& code,
                                       const QDate& day);

} // namespace gateway
