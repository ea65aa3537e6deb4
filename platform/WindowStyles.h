#pragma once
// The window style bits that owners pass to the Create of the program's own
// windows (plots, charts): the numbers callers and stored layouts use.
#include <cstdint>

enum : uint32_t {
    WS_CHILD = 0x40000000u,
    WS_VISIBLE = 0x10000000u,
    WS_BORDER = 0x00800000u,        // a plot draws a sunken edge; a chart's info pane too
    WS_MINIMIZEBOX = 0x00020000u,   // a frame's minimize button
    WS_MAXIMIZEBOX = 0x00010000u,   // a frame's maximize button
};
