#pragma once
#include <cstdint>

// Milliseconds of a steady clock since an arbitrary start; the 32-bit form
// wraps after 49.7 days exactly like the tick count callers were written for.
uint64_t GetTickCount64();
inline uint32_t GetTickCount() { return static_cast<uint32_t>(GetTickCount64()); }
