/*
 * Finds the conversion rule for a table and field, and supplies the numbers that amounts are
 * divided by. A lookup runs in two steps: the table code gives a TableRules, then the field code
 * gives a FieldRule from its list. The row_decimals functions are the callbacks that the tables in
 * RowRulesData.cpp point to; the decimals they return are meant for AutomationScale. They cast the
 * row unchecked, so the table's isRow must have accepted it first.
 */
#include "automation/RowRules.h"

#include "tables/rows/BoardRows.h"
#include "tables/rows/Order.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"

#include <algorithm>

// The pointer leads into the constant table array, so it stays valid for the whole run and the
// caller must not free it.
const TableRules* FindRowRules(int32_t tableCode)
{
    // A linear scan is needed because the tables stand in catalogue order, not by code: the list
    // begins 2, 13, 14, 3. A binary search here would miss entries.
    for (const TableRules& t : GetRowRules()) {
        if (t.tableCode == tableCode)
            return &t;
    }
    return nullptr;
}

// Binary search, so it works only while each rule list is kept in ascending field codes; an entry
// out of order could make its own or other fields appear to have no source.
const FieldRule* FindFieldRule(const TableRules& table, int32_t fieldCode)
{
    const auto rules = table.Rules();
    // lower_bound stops at the first code not less than the one asked for, which may be a
    // different field. In the MARKETS list (6, 77, 80, 1042, 1672), asking for 78 stops at 80, and
    // asking for 2000 runs to the end.
    const auto it = std::lower_bound(rules.begin(), rules.end(), fieldCode,
                                     [](const FieldRule& r, int32_t code) { return r.fieldCode < code; });
    // The end test must come before the dereference; the equality test then turns a near hit, such
    // as 80 for 78, into null.
    return it != rules.end() && it->fieldCode == fieldCode ? &*it : nullptr;
}

// With 2 decimals the scale is 100.0, so a Scaled integer of 12345 goes out as 123.45. The
// conversion to double is exact up to 10 to the 18th, because its odd factor, 5 to the 18th, fits
// in a double's 53-bit mantissa.
double AutomationScale(int32_t decimals)
{
    return double(PowerOfTen(decimals));
}

// With a scale of 10000, type 20 gives 100, type 22 gives 10000 and type 0 gives 1, which leaves
// the amount as it is.
double ServerTypeDivisor(int32_t serverType, double scale)
{
    return AmountDivisor(serverType, scale);
}

namespace row_decimals {

// Shared by SECURITIES and CROSSRATES, whose isRow checks both require a CLSecurity.
int32_t Security(const CItem& row)
{
    return static_cast<const CLSecurity&>(row).DECIMALS;
}

// Shared by ORDERS and STOPORDERS. The decimals are on the order row itself, so no securities row
// has to be linked to scale its prices.
int32_t Order(const CItem& row)
{
    return static_cast<const CLOrder&>(row).PriceDecimals;
}

// Shared by TRADES and ALL_TRADES, hence the cast to the base trade class rather than to CLTrade.
int32_t TradeSecurity(const CItem& row)
{
    const CLSecurity* security = static_cast<const CLBaseTrade&>(row).SecurityRow;
    // A trade without a linked securities row gets 0 decimals, hence a scale of 1: its prices go
    // out as the raw stored integers instead of the lookup failing on a null pointer.
    return security ? security->DECIMALS : 0;
}

// Used by ORDERBOOK, whose isRow check guarantees the CLQuotation that the cast relies on.
int32_t Quote(const CItem& row)
{
    return static_cast<const CLQuotation&>(row).PriceDecimals;
}

int32_t Index(const CItem& row)
{
    return static_cast<const CLIndex&>(row).DECIMALS;
}

} // namespace row_decimals
