#include "controls/ControlSettings.h"

#include <atomic>

namespace {
std::atomic<bool> g_transparentSelection{false};
}

bool TransparentSelection()
{
    return g_transparentSelection.load(std::memory_order_relaxed);
}

void SetTransparentSelection(bool on)
{
    g_transparentSelection.store(on, std::memory_order_relaxed);
}
