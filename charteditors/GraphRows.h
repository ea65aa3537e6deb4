#pragma once
// The property rows of the graph editor: their sections, captions, kinds
// and formats, and how each row reads and writes the setting of a graph it
// stands for. The indicator editor shows the graph rows of its indicators
// by the same table.
#include "metastock/MsDataSource.h"
#include "tablemodel/CellColors.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

class CCollectionEditor;
class CGraph;
class QWidget;
class CListCtrlEx;
class CPropertyGrid;
class ICustomItem;

// The texts of the graph types and of the price fields; "" outside them.
QString GraphTypeName(int type);
QString PriceFieldName(int field);
QStringList GraphTypeNames();
QStringList PriceFieldNames();

namespace graphrows {

enum class RowKind { Int, IntAuto, Double, Bool, Text, TextHint, Combo, Colour, MetaStock, Indicators };

struct RowDef {
    int section;        // 0 "Basic", 1 "Appearance", 2 "History"
    int textId;         // the caption's string; -1 the fixed "Indicators"
    RowKind kind;
    const char* format; // Int and Double rows; "" the grid's plain form
    bool editable;
};

enum : int { kRowCount = 33, kSectionCount = 3, kIndicatorsRow = 10, kFirstColourRow = 16, kMetaStockRow = 26,
             kHistoryServerRow = 27, kHistoryDepthRow = 29 };

extern const RowDef kRows[kRowCount];
extern const int kSectionTextIds[kSectionCount];

QString RowCaption(int row);

// One row's value, in the member its kind uses (Int, IntAuto, Combo and
// Colour share the integer; Bool is an integer of 0 or 1).
struct RowValue {
    int64_t i = 0;
    double d = 0.0;
    QString s;
    CMsDataSource ms;
};

RowValue ReadRow(const CGraph& graph, int row);
void WriteRow(CGraph& graph, int row, const RowValue& value);
// Equal as the grid compares rows: a NaN equals nothing; texts with case.
bool SameRow(RowKind kind, const RowValue& a, const RowValue& b);
// The item data of the list's selected rows, in list order.
std::vector<void*> SelectedItemData(const CListCtrlEx* list);

// What a row's item needs beyond its value: the list of a combo row, the
// automatic text of an int-auto row, the hint of a text row with one, the
// item of a custom row.
struct RowExtras {
    QStringList list;
    QString automatic;
    QString hint;
    ICustomItem* custom = nullptr;
};

// Adds the item of a row with the first selected copy's value, marked
// undefined unless every selected copy has it; the item id.
int AddRowItem(CPropertyGrid* grid, int section, const RowDef& def, const QString& caption, const RowValue& first,
               bool common, const RowExtras& extras);
// The value the grid holds for a row's item; a colour row's value is the
// one reported with the change, a MetaStock row's is its item's.
RowValue ReadGridRow(CPropertyGrid* grid, const RowDef& def, int id, qint64 reported);

// The first selected copy's value of a row (the automatic colour, or
// nothing, without a selection) and whether every selected copy has it.
template <class Item, class Read>
RowValue FirstValue(const std::vector<Item*>& copies, RowKind kind, Read read, bool& common)
{
    RowValue first;
    if (!copies.empty())
        first = read(*copies.front());
    else if (kind == RowKind::Colour)
        first.i = kAutomaticColour;
    common = !copies.empty();
    for (size_t k = 1; common && k < copies.size(); ++k)
        common = SameRow(kind, first, read(*copies[k]));
    return first;
}

// The row whose record holds the grid item id; -1 for none.
template <size_t N>
int RowOfItem(const std::array<int, N>& rowIds, int itemId)
{
    for (size_t row = 0; itemId >= 0 && row < N; ++row)
        if (rowIds[row] == itemId)
            return int(row);
    return -1;
}

// What a reset keeps of a copy: id, key, name, caption, the active and
// selected flags and the first three colours.
void KeepOnReset(CGraph& fresh, const CGraph& copy);

// Runs an editor modally over the owner: 1 after OK, 2 otherwise.
int RunEditor(CCollectionEditor& editor, QWidget* owner);

// The one editor of a kind for the whole application: made on first use,
// freed when the application quits.
template <class Editor>
Editor& ApplicationEditor()
{
    static Editor* editor = nullptr;
    if (!editor) {
        editor = new Editor;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
            delete editor;
            editor = nullptr;
        });
    }
    return *editor;
}

} // namespace graphrows
