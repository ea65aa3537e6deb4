#pragma once
// The look of a table window as the options sheet's Tables page edits it:
// grid lines, row styles, redrawing, the font and the three colours. The
// table windows' frames read and apply it (CChildFrameBase), so the shell
// edits windows it does not know.
#include "controls/ColorRef.h"

#include <QByteArray>

struct TableDisplayOptions {
    int Grid = 1;
    int DragGrid = 0;
    int ColoredRows = 0;
    int FastRedraw = 1;
    int DoubleBuffering = 1;
    int UseSystemFont = 1;
    QByteArray LF;            // the font record, 92 bytes
    int ShowSystemMenu = 1;
    ColorRef GridColor = ColorAutomatic;
    ColorRef TextColor = ColorAutomatic;
    ColorRef BkgColor = ColorAutomatic;
};
