#pragma once
// The real-time charts' built-in indicator tables and the mapping between
// indicator ids and kinds.
#include "charts/IndicatorRecords.h"

inline constexpr int kIndicatorTableRows = 46;

// The 46 rows of each table, in table order (the same ids in both).
const INDPARAMS* BuiltInIndicatorDefaults();
const INDPREF* BuiltInIndicatorPrefs();

// The id of a kind; -1 for a value outside 0 to 40.
IndicatorId IndicatorKindToId(IndicatorKind kind);
// The kind of an id; an id without a kind (and any other value) gives the
// moving average.
IndicatorKind IndicatorIdToKind(IndicatorId id);
