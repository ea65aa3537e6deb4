#pragma once
// The rows of the page editor's grid: for each, its section, caption, kind,
// display format or list, and how it reads and writes a page.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class CChartPage;

class CPropertyGrid;

// What a row of the chart editors' grids holds.
enum class GridRowKind { Bool, Int, Double, Text, Combo, Pair, DateTime, Colour, Graphs };

// The value the user left in a row, as the rows below give theirs (Colour
// and Graphs rows report theirs otherwise); false when the row holds none.
bool ReadGridRow(const CPropertyGrid& grid, int itemId, GridRowKind kind, QVariant& value);

struct PageRow {
    int section = 0;            // index into PageSections()
    QString caption;
    GridRowKind kind = GridRowKind::Bool;
    QString format;             // the display format; empty: the grid's own
    QStringList list;           // a combo row's entries
    bool editable = true;
    // Int rows give int, Double double, Text QString, Pair QPoint, DateTime
    // qint64 seconds (0 none), Colour uint, Bool bool, Combo int.
    QVariant (*get)(const CChartPage& page) = nullptr;
    void (*set)(CChartPage& page, const QVariant& value) = nullptr;
};

struct PageSection {
    QString title;
    int place = 0;              // the editor's section slot: its saved expanded state
};

const std::vector<PageSection>& PageSections();
const std::vector<PageRow>& PageRows();

// "Automatic", "Up", "Down" for 0 to 2; "" for any other index.
QString ComboBoxPositionName(int index);
// "Automatic", "Left", "Right" for 0 to 2; "" for any other index.
QString ScrollBarPositionName(int index);
