#pragma once
#include <cstdint>

// Seconds since 1970-01-01 00:00:00 UTC; 0 means that there is no time.
using TimeValue = int64_t;
