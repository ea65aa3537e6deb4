/*
 * Maps a graph's settings to numbered property rows and back, and carries those rows into and out
 * of the property grid. kRows fixes the section, caption, kind and format of a row, while ReadRow
 * and WriteRow switch on the same 0-based row number, so the table's order and both switches have
 * to change together. AddRowItem puts a RowValue into a grid item and ReadGridRow takes one out,
 * both going by the row's kind. The other functions serve the collection editors: comparing
 * values, carrying fields over a reset, listing the selected items and running an editor modally.
 */
#include "charteditors/GraphRows.h"

#include "charts/Graph.h"
#include "controls/CollectionEditor.h"
#include "controls/ListCtrlEx.h"
#include "controls/PropertyGrid.h"
#include "resources/strings/StringTable.h"

#include <QItemSelectionModel>

#include <algorithm>
#include <cmath>

namespace {

// The position in the list is the number kept in m_nGraphType, so a new type goes at the end;
// inserting one earlier would rename the graphs of every later type.
const char* const kGraphTypes[] = {"Candlesticks", "Bars", "Line", "Histogram", "Channel", "Road"};
const char* const kPriceFields[] = {"Open", "High", "Low", "Close", "Median = (High + Low)/2",
                                    "Typical = (High + Low + Close)/3"};

// An index outside the list gives an empty text instead of reading past the array: of the six
// graph types, 5 gives "Road" and 6 gives nothing.
template <size_t N>
QString Entry(const char* const (&list)[N], int index)
{
    return index >= 0 && size_t(index) < N ? QString::fromLatin1(list[index]) : QString();
}

template <size_t N>
QStringList Entries(const char* const (&list)[N])
{
    QStringList texts;
    for (const char* text : list)
        texts << QString::fromLatin1(text);
    return texts;
}

} // namespace

QString GraphTypeName(int type)
{
    return Entry(kGraphTypes, type);
}

QString PriceFieldName(int field)
{
    return Entry(kPriceFields, field);
}

QStringList GraphTypeNames()
{
    return Entries(kGraphTypes);
}

QStringList PriceFieldNames()
{
    return Entries(kPriceFields);
}

namespace graphrows {

const int kSectionTextIds[kSectionCount] = {4173, 5010, 4216};

// The numbers in the trailing comments count from 1, the code counts from 0: "Up Color" is 17 here
// but row 16 in the switches and in kFirstColourRow.
const RowDef kRows[kRowCount] = {
{0, 5024, RowKind::Int, "", false},   // 1 "ID"
    {0, 4164, RowKind::Int, "", true},   // 2 "Slot"
    {0, 5001, RowKind::Text, "", false},   // 3 "Name"
    {0, 5025, RowKind::Text, "", true},   // 4 "Ticker"
    {0, 5007, RowKind::Text, "", true},   // 5 "Caption"
    {0, 4377, RowKind::Text, "", true},   // 6 "Group"
    {0, 4117, RowKind::Bool, "", true},   // 7 "Active"
    {0, 4098, RowKind::Bool, "", true},   // 8 "Visible"
    {0, 5008, RowKind::Bool, "", true},   // 9 "Selected"
    {0, 4169, RowKind::Bool, "", true},   // 10 "Show In Navigator"
    {0, -1, RowKind::Indicators, "", true},   // 11 "Indicators"
    {1, 4121, RowKind::Double, "%.6g%%", true},   // 12 "Y Min"
    {1, 4122, RowKind::Double, "%.6g%%", true},   // 13 "Y Max"
    {1, 4149, RowKind::Bool, "", true},   // 14 "Auto Min/Max"
    {1, 4150, RowKind::Int, "", true},   // 15 "Auto Min/Max Periods"
    {1, 5009, RowKind::Combo, "", true},   // 16 "Graph Type"
    {1, 4099, RowKind::Colour, "", true},   // 17 "Up Color"
    {1, 4100, RowKind::Colour, "", true},   // 18 "Down Color"
    {1, 4101, RowKind::Colour, "", true},   // 19 "Flat Color"
    {1, 4102, RowKind::Colour, "", true},   // 20 "Empty Color"
    {1, 5011, RowKind::Int, "", true},   // 21 "Pen Width"
    {1, 4126, RowKind::Double, "%.6g%%", true},   // 22 "Opacity"
    {1, 4374, RowKind::Int, "%d%%", true},   // 23 "Contrast"
    {1, 4375, RowKind::Int, "%d%%", true},   // 24 "Saturation"
    {1, 4097, RowKind::Bool, "", true},   // 25 "Show Last Value"
    {1, 4438, RowKind::Combo, "", true},   // 26 "Last Value Field"
    {2, 4323, RowKind::MetaStock, "", true},   // 27 "MetaStock Instrument"
    {2, 2373, RowKind::TextHint, "", true},   // 28 "History Server"
    {2, 4401, RowKind::TextHint, "", true},   // 29 "Exchange ID"
    {2, 4383, RowKind::IntAuto, "%d days", true},   // 30 "History Depth"
    {2, 4402, RowKind::Bool, "", true},   // 31 "Skip Empty Sessions"
    {2, 4321, RowKind::Double, "X %.6g", true},   // 32 "History Price Scaling"
    {2, 4322, RowKind::Double, "X %.6g", true},   // 33 "History Volume Scaling"
};

QString RowCaption(int row)
{
    const int id = kRows[row].textId;
    return id < 0 ? QStringLiteral("Indicators") : LoadResString(id);
}

// Sets only the member that the row's kind uses and leaves the others at their defaults. A row
// number outside the table returns a value with nothing set.
RowValue ReadRow(const CGraph& g, int row)
{
    RowValue v;
    switch (row) {
    case 0: v.i = g.m_nId; break;
    case 1: v.i = g.m_nSlot; break;
    case 2: v.s = g.m_strName; break;
    case 3: v.s = g.m_strKey; break;
    case 4: v.s = g.m_strCaption; break;
    case 5: v.s = g.m_strGroup; break;
    case 6: v.i = g.m_bActive ? 1 : 0; break;
    case 7: v.i = g.IsVisible() ? 1 : 0; break;
    case 8: v.i = g.m_bSelected ? 1 : 0; break;
    case 9: v.i = g.m_bShowInNavigator ? 1 : 0; break;
    // Only the count is read, so graphs with different indicators but equally many of them compare
    // as the same in this row.
    case 10: v.i = int64_t(g.m_indicators.size()); break;
    case 11: v.d = g.m_dYMin; break;
    case 12: v.d = g.m_dYMax; break;
    case 13: v.i = g.m_bAutoMinMax ? 1 : 0; break;
    case 14: v.i = g.m_nAutoMinMaxPeriods; break;
    case 15: v.i = g.m_nGraphType; break;
    case 16: v.i = g.m_crUp; break;
    case 17: v.i = g.m_crDown; break;
    case 18: v.i = g.m_crFlat; break;
    case 19: v.i = g.m_crEmpty; break;
    case 20: v.i = g.m_nPenWidth; break;
    case 21: v.d = g.m_dOpacity; break;
    case 22: v.i = g.m_nContrast; break;
    case 23: v.i = g.m_nSaturation; break;
    case 24: v.i = g.m_bShowLastValue ? 1 : 0; break;
    case 25: v.i = g.m_nLastValueField; break;
    case 26: v.ms = g.m_msSource; break;
    case 27: v.s = g.m_strHistoryServer; break;
    case 28: v.s = g.m_strHistoryMarket; break;
    case 29: v.i = g.m_nHistoryDepth; break;
    case 30: v.i = g.m_bSkipEmptySessions ? 1 : 0; break;
    case 31: v.d = g.m_dHistoryPriceScaling; break;
    case 32: v.d = g.m_dHistoryVolumeScaling; break;
    default: break;
    }
    return v;
}

// The value must come in the member that the row's kind uses; with another member filled, the
// graph would get a 0 or an empty text without any notice.
void WriteRow(CGraph& g, int row, const RowValue& v)
{
    // Any non-zero integer counts as true, so the stored flag is exactly 0 or 1.
    const auto flag = [&v] { return uint8_t(v.i != 0 ? 1 : 0); };
    switch (row) {
    case 1: g.m_nSlot = int32_t(v.i); break;
    case 3: g.m_strKey = v.s; break;
    case 4: g.m_strCaption = v.s; break;
    case 5: g.m_strGroup = v.s; break;
    case 6: g.m_bActive = flag(); break;
    case 7: g.SetVisible(flag()); break;
    case 8: g.m_bSelected = flag(); break;
    case 9: g.m_bShowInNavigator = flag(); break;
    case 11: g.m_dYMin = v.d; break;
    case 12: g.m_dYMax = v.d; break;
    case 13: g.m_bAutoMinMax = flag(); break;
    case 14: g.m_nAutoMinMaxPeriods = int32_t(v.i); break;
    case 15: g.m_nGraphType = int32_t(v.i); break;
    case 16: g.m_crUp = COLORREF(v.i); break;
    case 17: g.m_crDown = COLORREF(v.i); break;
    case 18: g.m_crFlat = COLORREF(v.i); break;
    case 19: g.m_crEmpty = COLORREF(v.i); break;
    case 20: g.m_nPenWidth = int32_t(v.i); break;
    case 21: g.m_dOpacity = v.d; break;
    case 22: g.m_nContrast = int32_t(v.i); break;
    case 23: g.m_nSaturation = int32_t(v.i); break;
    case 24: g.m_bShowLastValue = flag(); break;
    case 25: g.m_nLastValueField = int32_t(v.i); break;
    case 26: g.m_msSource = v.ms; break;
    case 27: g.m_strHistoryServer = v.s; break;
    case 28: g.m_strHistoryMarket = v.s; break;
    case 29: g.m_nHistoryDepth = int32_t(v.i); break;
    case 30: g.m_bSkipEmptySessions = flag(); break;
    case 31: g.m_dHistoryPriceScaling = v.d; break;
    case 32: g.m_dHistoryVolumeScaling = v.d; break;
    default: break;   // the id, the name and the indicators are not written here
    }
}

// Doubles are compared exactly, without a tolerance: 0.3 and the sum 0.1 + 0.2 differ, and two
// selected copies holding them make the row undefined.
bool SameRow(RowKind kind, const RowValue& a, const RowValue& b)
{
    switch (kind) {
    case RowKind::Double: return a.d == b.d;   // false for a NaN on either side
    case RowKind::Text:
    case RowKind::TextHint: return a.s == b.s;
    case RowKind::MetaStock: return !CMsDataSource::Differs(a.ms, b.ms);
    default: return a.i == b.i;
    }
}

// The kept fields are put into the fresh graph first, so that copying it over the old copy
// afterwards brings the defaults for everything else. The fourth colour, m_crEmpty, is not kept.
void KeepOnReset(CGraph& fresh, const CGraph& copy)
{
    fresh.m_nId = copy.m_nId;
    fresh.m_strKey = copy.m_strKey;
    fresh.m_strName = copy.m_strName;
    fresh.m_strCaption = copy.m_strCaption;
    fresh.m_bActive = copy.m_bActive;
    fresh.m_bSelected = copy.m_bSelected;
    fresh.m_crUp = copy.m_crUp;
    fresh.m_crDown = copy.m_crDown;
    fresh.m_crFlat = copy.m_crFlat;
}

int RunEditor(CCollectionEditor& editor, QWidget* owner)
{
    // Over the owner for this run only: the application's editors outlive
    // every window that opens them, and a parent would take them along.
    QWidget* before = editor.parentWidget();
    // The window flags are passed again because setParent with the parent alone resets them, which
    // would embed the dialog in the owner as a plain child widget.
    if (owner && owner != before)
        editor.setParent(owner, editor.windowFlags());
    const int result = editor.DoModal() == QDialog::Accepted ? 1 : 2;
    if (editor.parentWidget() != before)
        editor.setParent(before, editor.windowFlags());
    return result;
}

std::vector<void*> SelectedItemData(const CListCtrlEx* list)
{
    std::vector<void*> items;
    if (!list || !list->selectionModel())
        return items;
    std::vector<int> rows;
    for (const QModelIndex& index : list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model promises no row order. Sorting makes the topmost selected row the first
    // item, and that is the one whose value FirstValue shows in the grid.
    std::sort(rows.begin(), rows.end());
    // Rows without item data are left out, so the result can be shorter than the selection.
    for (int row : rows)
        if (void* data = list->GetItemData(row).value<void*>())
            items.push_back(data);
    return items;
}

int AddRowItem(CPropertyGrid* grid, int section, const RowDef& def, const QString& caption, const RowValue& first,
               bool common, const RowExtras& extras)
{
    const bool undefined = !common;
    const QString format = QString::fromLatin1(def.format);
    switch (def.kind) {
    case RowKind::Int: return grid->AddIntItem(section, caption, int(first.i), format, def.editable, undefined);
    case RowKind::IntAuto:
        return grid->AddIntAutoItem(section, caption, int(first.i), extras.automatic, format, def.editable, undefined);
    case RowKind::Double: return grid->AddDoubleItem(section, caption, first.d, format, def.editable, undefined);
    case RowKind::Bool: return grid->AddBoolItem(section, caption, first.i != 0, def.editable, undefined);
    case RowKind::Text: return grid->AddStringItem(section, caption, first.s, def.editable, undefined);
    case RowKind::TextHint:
        return grid->AddStringItemWithHint(section, caption, first.s, extras.hint, def.editable, undefined);
    case RowKind::Combo:
        return grid->AddComboItem(section, caption, extras.list, int(first.i), def.editable, undefined);
    // The value in first is not passed on for these kinds: the custom item shows its own state, so
    // the caller has to fill it before this call.
    case RowKind::Colour:
    case RowKind::MetaStock:
    case RowKind::Indicators: return grid->AddCustomItem(section, caption, extras.custom, def.editable, undefined);
    }
    // Stands for "no item": RowOfItem never matches a negative id.
    return -1;
}

RowValue ReadGridRow(CPropertyGrid* grid, const RowDef& def, int id, qint64 reported)
{
    RowValue v;
    switch (def.kind) {
    case RowKind::Int:
    case RowKind::IntAuto:
    case RowKind::Combo: {
        int n = 0;
        grid->GetItemInt(id, n);
        v.i = n;
        break;
    }
    case RowKind::Double: grid->GetItemDouble(id, v.d); break;
    case RowKind::Bool: {
        bool on = false;
        grid->GetItemBool(id, on);
        v.i = on ? 1 : 0;
        break;
    }
    case RowKind::Text:
    case RowKind::TextHint: grid->GetItemText(id, v.s); break;
    // Goes through 32 unsigned bits, so the colour never turns negative in the 64-bit member: a
    // reported -1 becomes 4294967295.
    case RowKind::Colour: v.i = uint32_t(reported); break;
    // Nothing is read here, so the MetaStock source stays a default one. The caller must take it
    // from the row's custom item before handing the value to WriteRow.
    case RowKind::MetaStock:
    case RowKind::Indicators: break;
    }
    return v;
}

} // namespace graphrows
