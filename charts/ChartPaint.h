#pragma once
// The back buffer the chart window paints through: the area is filled with
// the window's background first, so that the painter draws on a clean
// surface; over a printer it draws straight through and fills nothing.
#include "controls/MemDC2.h"
#include "tablemodel/CellColors.h"

class CFastMemDC : public CMemDC2 {
public:
    // `target` is the paint handler's painter, `box` the area to paint in
    // its coordinates.
    CFastMemDC(QPainter* target, const QRect& box, COLORREF background);
};
