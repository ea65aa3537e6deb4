#pragma once
// The windows whose saved layouts the layouts target reads and the seeds
// write: a list of four columns (the last hidden) and an order book window of
// slot 7.
#include "controls/ListCtrlEx.h"
#include "tableviews/ViewSettings.h"

#include <vector>

namespace fuzz {

inline std::vector<LCCOLUMNEX> LayoutListColumns()
{
    return {LCCOLUMNEX{9001, 0, 50, 0, true}, LCCOLUMNEX{9002, 0, 120, 1, true}, LCCOLUMNEX{9003, 1, 80, 2, true},
            LCCOLUMNEX{9004, 2, 0, 3, false}};
}

inline ViewKeys BookViewKeys()
{
    ViewKeys keys;
    keys.windowRead = QStringLiteral("Documents\\07\\ORDERBOOK\\TQBRBRVK");
    keys.defaults = QStringLiteral("Documents\\07\\ORDERBOOK\\_Default");
    keys.table = QStringLiteral("Documents\\07\\ORDERBOOK");
    keys.windowWrite = keys.windowRead;
    return keys;
}

} // namespace fuzz
