#pragma once
// The catalogue of table ids the session knows by name, and the standard
// entries every connection starts its open-table list with.
#include <cstdint>
#include <span>

struct TableIdName {
    int32_t id;
    const char* name;
};

// How the first parameter text of a standard entry is built (the values
// given to the description's BuildTableParams).
enum StandardParams : int {
    kNoParams,          // empty text
    kMarketIdAndText,   // the session's "MarketID", an empty text
    kTwoTexts,          // two empty texts
    kOneText,           // an empty text
    kInt64,             // 64-bit 0
    kInt32,             // 32-bit 0
    kInt64Int32,        // 64-bit 0, 32-bit 0
};

struct StandardEntry {
    int32_t id;
    const char* name;
    int32_t active;         // -1: the slot's "OrdersInBackground" setting
    int32_t openAtStart;    // -1: the same
    int32_t flagR;
    int32_t refresh;
    StandardParams params;
};

// In ascending id order.
std::span<const TableIdName> TableIdNames();
// In the order of the open-table list.
std::span<const StandardEntry> StandardEntries();
