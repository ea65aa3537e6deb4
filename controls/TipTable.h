#pragma once
// A tooltip's lines of "Name: value" shown as two aligned columns: the
// names left, the values right-aligned beneath one another, whatever the
// font. Lines without a name span both columns. The plain text stays the
// tip's text; this is how it is drawn.
#include <QString>

// The rich text of a tip: a table of the lines.
QString TipTableHtml(const QString& plain);
