#pragma once
// What lies under a point of a chart window: the record the chart's and the
// pages' hit tests return and the pointer handlers keep and dispatch on.
#include "platform/Edges.h"

#include <cstdint>

class CChartPage;
class CChartTool;
class CGraph;
class CGraphIndicator;

// The kinds of things a point can hit; 0 is nothing (or, at chart level, a
// page). Tool parts report their part code, which is the same number.
enum HitKind : int {
    kHitNone = 0,
    kHitSelectorBorder = 1,
    kHitSelectorTab = 2,
    kHitSelector = 3,
    kHitRowDivider = 4,
    kHitColumnDivider = 5,
    kHitLegendItem = 6,
    kHitLegendItemBox = 7,
    kHitLegendBorder = 8,
    kHitLegend = 9,
    kHitDepthBox = 10,          // a box outside the first legend's frame
    kHitLegend2Item = 11,
    kHitLegend2ItemBox = 12,
    kHitLegend2Border = 13,
    kHitLegend2 = 14,
    kHitLabel1 = 16,
    kHitLabel2 = 17,
    kHitNavigatorBorder = 18,
    kHitGripLeft = 19,
    kHitGripRight = 20,
    kHitGripTop = 21,
    kHitGripBottom = 22,
    kHitGripTopLeft = 23,
    kHitGripTopRight = 24,
    kHitGripBottomLeft = 25,
    kHitGripBottomRight = 26,
    kHitNavigator = 27,
    kHitTailStart = 28,
    kHitTailEnd = 29,
    kHitYMin = 31,
    kHitYMax = 32,
    kHitToolbarBorder = 33,
    kHitToolbar = 35,
    kHitInspectorBorder = 37,
    kHitInspector = 38,
    kHitOrderbook = 39,
    kHitPlot = 58,
    kHitLeftZone = 59,
    kHitPriceScale = 61,
    kHitTimeAxis = 63,
    kHitScrollBorder = 65,
    kHitScrollTrack = 66,
    kHitScrollBeginning = 67,
    kHitScrollEnd = 68,
    kHitScrollThumb = 69,
    kHitScrollThumbBeginning = 70,
    kHitScrollThumbEnd = 71,
    kHitOrderMark = 72,
    kHitOrderLabelEdge = 73,
    kHitOrderLabel = 74,
};

// Copied whole; every test starts from the reset values below.
struct HitRecord {
    int32_t Kind = kHitNone;
    int64_t Index = -1;         // part, legend item, graph or order number (per kind)
    int64_t SubIndex = -1;      // indicator within its graph
    int64_t ThirdIndex = -1;    // never set by the tests
    double Value = 0;           // never set by the tests
    CChartPage* Page = nullptr;
    CGraph* Graph = nullptr;
    CGraphIndicator* Indicator = nullptr;
    Edges Rect;
    int32_t ToolId = 0;         // the tool whose test produced the record
    CChartTool* Tool = nullptr;
};

// Left and top inside, right and bottom outside.
inline bool PtInRect(const Edges& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The rectangle grown (or, negative, shrunk) by d on every side.
inline Edges Widened(Edges r, int d)
{
    r.Inflate(d, d);
    return r;
}
