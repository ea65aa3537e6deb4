#pragma once
#include <cstdint>

// Identifier of the calling thread as the kernel numbers it (what log lines
// and event records show).
int32_t CurrentThreadId32();
