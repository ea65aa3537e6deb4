#pragma once
// The image strips of a table window's list and header by the list font's
// height: tables with state pictures get smaller strips for small fonts and
// taller ones for large fonts; others keep the header strip they start with.
#include <QString>

// The bitmap id of the row strip, 0 when the table has none.
int RowStripFor(const QString& table, int fontPixels);
// The bitmap id of the header strip.
int HeaderStripFor(const QString& table, int fontPixels);
