#pragma once
// Bars from the slots' tables. A real-time chart subscribes to nothing: the
// slots keep their replicas, and the data pass of a chart reads what is new
// in them (all trades, the user's own trades and orders, exchange history
// bars) into the chart's pages, each page through its own row positions.
#include <cstdint>

class CChart;
class CObListEx;

// Start of the bar period that holds `time` (seconds since 1970): whole
// multiples of `interval` seconds for the periods up to "Hour" and for
// lengths outside the period table; local midnight for "Day" (index 7), of
// the Monday for "Week" (8), of the first of the month for "Month" (9) and
// of 1 January for "Year" (10). False when the local calendar cannot place
// the time (a year before 1900 among them).
bool BarPeriodStart(int64_t time, int periodIndex, int interval, int64_t& start);

// A number that changes whenever the replica's rows change: new or changed
// rows, fields, clearing.
int64_t ReplicaChangeStamp(const CObListEx& replica);

// What one data pass did, for its host view.
struct LiveDataPass {
    int pagesRepainted = 0;     // pages whose rectangle was invalidated
    bool liveRepaint = false;   // new rows of a slot reached a page
};

// The data pass of an active chart in its chart pane (a "CROSSRATES" chart
// has none): history and MetaStock bars of the pages that enable history,
// then for every connected slot its new ALL_TRADES, HISTORY (or
// HISTORY_DAILY on day pages and longer), TRADES and ORDERS rows into every
// active page; a page whose slot began a new session, or one of whose
// replicas was emptied since the page read it, is reset and reads that
// slot's rows from the first. Pages that took anything have their
// indicators recalculated, their order book tracked and are repainted.
// A page reset runs the host's pass inside this one; each pass counts its
// own work, so the inner one leaves the outer walk as it was.
LiveDataPass RefreshLiveData(CChart& chart);
