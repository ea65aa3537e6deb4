/*
 * Describes the page editor's grid as data: a table of rows, each with its section, caption, kind
 * and functions that read and write one value of a page as a QVariant. The editor walks the table
 * to build the grid, reads an entry back through ReadGridRow and passes it to the same row's
 * setter, so getter, grid and setter must agree on the type in the QVariant. Both tables are built
 * once on first use and then stay unchanged, which lets a row's index serve as its key.
 */
#include "charteditors/PageRows.h"

#include "charts/ChartPage.h"
#include "controls/PropertyGrid.h"

#include <QDateTime>

#include <QPoint>

namespace {

// The colours every tool carries, by their place in the tool's colour array.
constexpr size_t kBorder = 0, kBack = 1, kChecked = 2, kFocused = 3, kSelected = 4;

// Expands to a getter and a setter with a comma between them, filling two arguments of row at
// once. The lambdas capture nothing, which is what lets them convert to plain function pointers.
// The field is stored as 1 or 0: a 5 reads as true and is written back as 1.
#define VL_BOOL(expr)                                                                                            \
    [](const CChartPage& p) { return QVariant(bool(p.expr)); },                                                  \
        [](CChartPage& p, const QVariant& v) { p.expr = v.toBool() ? 1 : 0; }
// The setter assigns a plain int without a cast, so a field of enum type would not compile here.
#define VL_INT(expr)                                                                                             \
    [](const CChartPage& p) { return QVariant(int(p.expr)); }, [](CChartPage& p, const QVariant& v) { p.expr = v.toInt(); }
#define VL_DOUBLE(expr)                                                                                          \
    [](const CChartPage& p) { return QVariant(double(p.expr)); },                                                \
        [](CChartPage& p, const QVariant& v) { p.expr = v.toDouble(); }
#define VL_TEXT(expr)                                                                                            \
    [](const CChartPage& p) { return QVariant(p.expr); }, [](CChartPage& p, const QVariant& v) { p.expr = v.toString(); }
// The colour travels as an unsigned int, the form in which SetItemProperty delivers it and
// BuildProperties reads it with toUInt.
#define VL_COLOUR(expr)                                                                                          \
    [](const CChartPage& p) { return QVariant(uint(p.expr)); },                                                  \
        [](CChartPage& p, const QVariant& v) { p.expr = COLORREF(v.toUInt()); }
#define VL_PAIR(expr)                                                                                            \
    [](const CChartPage& p) { return QVariant(p.expr); }, [](CChartPage& p, const QVariant& v) { p.expr = v.toPoint(); }
// Visibility goes through the tool's own methods and not a field, so this macro takes the tool
// itself where the others take a member expression.
#define VL_VISIBLE(tool)                                                                                         \
    [](const CChartPage& p) { return QVariant(p.tool.IsVisible()); },                                            \
        [](CChartPage& p, const QVariant& v) { p.tool.SetVisible(v.toBool()); }

// A combo row stores the position in its list, so the names must stand in index order for that
// position to be the period index.
QStringList Periods()
{
    QStringList names;
    for (int i = 0; i < kPeriodCount; ++i)
        names << PeriodIndexToName(i);
    return names;
}

// Asks for exactly the indices 0, 1 and 2, the ones both position name functions know. A fourth
// position needs a change here as well as there.
QStringList Names(QString (*name)(int))
{
    return {name(0), name(1), name(2)};
}

// Builds the table in display order: within a section, BuildProperties adds the rows as they stand
// here. Captions must be unique inside a section, since RowIndex stops at the first match, but may
// repeat between sections.
std::vector<PageRow> MakeRows()
{
    using K = GridRowKind;
    // In printf notation the doubled sign prints one percent sign: 12.5 comes out as 12.5%, with
    // no scaling of the value.
    const QString pct = QStringLiteral("%.6g%%");
    const QString bars = QStringLiteral("%d bars");
    // These numbers index PageSections, so both must keep the same order: Orders is 2, and the
    // entry at index 2 there is "Orders and Trades". A section inserted in one place only would
    // move rows under the wrong title.
    enum { Basic, Pane, Orders, Legend, Navigator, Toolbar, Inspector, Cursor, Optimization };
    auto row = [](int section, const char* caption, K kind, QVariant (*get)(const CChartPage&),
                  void (*set)(CChartPage&, const QVariant&), const QString& format = QString(),
                  const QStringList& list = QStringList(), bool editable = true) {
        PageRow r;
        r.section = section;
        r.caption = QString::fromLatin1(caption);
        r.kind = kind;
        r.format = format;
        r.list = list;
        r.editable = editable;
        r.get = get;
        r.set = set;
        return r;
    };
    // ID and Name are shown but not editable. ApplyItems pairs copies and pages by id, so a
    // changed id would look like one page removed and another added. Graphs has null functions
    // because a custom item shows it and it has no single value; code that walks the table must
    // check the kind before calling get or set.
    std::vector<PageRow> rows = {
        row(Basic, "ID", K::Int, VL_INT(m_nId), QString(), {}, false),
        row(Basic, "Name", K::Text, VL_TEXT(m_strName), QString(), {}, false),
        row(Basic, "Caption", K::Text, VL_TEXT(m_strCaption)),
        row(Basic, "Active", K::Bool, VL_BOOL(m_bActive)),
        row(Basic, "Visible", K::Bool, [](const CChartPage& p) { return QVariant(p.IsVisible()); },
            [](CChartPage& p, const QVariant& v) { p.SetVisible(v.toBool() ? 1 : 0); }),
        row(Basic, "Selected", K::Bool, VL_BOOL(m_bSelected)),
        row(Basic, "Graphs", K::Graphs, nullptr, nullptr),
        row(Pane, "Interval", K::Int, VL_INT(m_nInterval), QStringLiteral("%d s")),
        row(Pane, "Period", K::Combo, VL_INT(m_nPeriodIndex), QString(), Periods()),
        row(Pane, "Start Index", K::Int, VL_INT(m_nStartIndex), bars),
        row(Pane, "Tail Size", K::Int, VL_INT(m_nTailSize), bars),
        row(Pane, "Head Size", K::Int, VL_INT(m_nHeadSize), bars),
        row(Pane, "Start Time", K::DateTime, [](const CChartPage& p) { return QVariant(qint64(p.m_nStartTime)); },
            [](CChartPage& p, const QVariant& v) { p.m_nStartTime = v.toLongLong(); }),
        row(Pane, "Enable History", K::Bool, VL_BOOL(m_bEnableHistory)),
        row(Pane, "History Depth", K::Int, VL_INT(m_nHistoryDepth), QStringLiteral("%d days")),
        row(Pane, "Skip Empty Sessions", K::Bool, VL_BOOL(m_bSkipEmptySessions)),
        row(Pane, "Online Time Range", K::Int, VL_INT(m_nOnlineTimeRange), QStringLiteral("%d ms")),
        row(Pane, "Y Min", K::Double, VL_DOUBLE(m_dYMin), pct),
        row(Pane, "Y Max", K::Double, VL_DOUBLE(m_dYMax), pct),
        row(Pane, "Use On-Page Min/Max", K::Bool, VL_BOOL(m_bUseOnPageMinMax)),
        row(Pane, "Non-Selected Contrast", K::Int, VL_INT(m_nNonSelectedContrast), QStringLiteral("%d%%")),
        row(Pane, "Non-Selected Saturation", K::Int, VL_INT(m_nNonSelectedSaturation), QStringLiteral("%d%%")),
        row(Pane, "X-Axis Visible", K::Bool, VL_BOOL(m_bXAxisVisible)),
        row(Pane, "Y-Axis Visible", K::Bool, VL_BOOL(m_bYAxisVisible)),
        row(Pane, "Grid Lines", K::Bool, VL_BOOL(m_bGridLines)),
        row(Pane, "Minor Grid Lines", K::Bool, VL_BOOL(m_bMinorGridLines)),
        row(Pane, "Grid Lines Contrast", K::Int, VL_INT(m_nGridLinesContrast), QStringLiteral("%d%%")),
        row(Pane, "Mark Time Gaps", K::Bool, VL_BOOL(m_bMarkTimeGaps)),
        row(Pane, "Day Gradient Fill", K::Bool, VL_BOOL(m_bDayGradientFill)),
        row(Pane, "Back Color", K::Colour, VL_COLOUR(m_crBackground)),
        row(Orders, "Show Orders", K::Bool, VL_BOOL(m_bShowOrders)),
        row(Orders, "Show Executed Orders", K::Bool, VL_BOOL(m_bShowExecutedOrders)),
        row(Orders, "Show Removed Orders", K::Bool, VL_BOOL(m_bShowRemovedOrders)),
        row(Orders, "Show Order Labels", K::Bool, VL_BOOL(m_bShowOrderLabels)),
        row(Orders, "Show Executed Order Labels", K::Bool, VL_BOOL(m_bShowExecutedOrderLabels)),
        row(Orders, "Show Removed Order Labels", K::Bool, VL_BOOL(m_bShowRemovedOrderLabels)),
        row(Orders, "Order Label Expression", K::Text, VL_TEXT(m_strOrderLabelExpression)),
        row(Orders, "Executed Order Label Expression", K::Text, VL_TEXT(m_strExecutedOrderLabelExpression)),
        row(Orders, "Removed Order Label Expression", K::Text, VL_TEXT(m_strRemovedOrderLabelExpression)),
        row(Orders, "Orders Filter", K::Text, VL_TEXT(m_strOrdersFilter)),
        row(Orders, "Executed Orders Filter", K::Text, VL_TEXT(m_strExecutedOrdersFilter)),
        row(Orders, "Removed Orders Filter", K::Text, VL_TEXT(m_strRemovedOrdersFilter)),
        row(Orders, "Use Order Min/Max", K::Bool, VL_BOOL(m_bUseOrderMinMax)),
        row(Orders, "Show Trades", K::Bool, VL_BOOL(m_bShowTrades)),
        row(Orders, "Show Trade Labels", K::Bool, VL_BOOL(m_bShowTradeLabels)),
        row(Orders, "Trades Filter", K::Text, VL_TEXT(m_strTradesFilter)),
        row(Orders, "Use Trade Min/Max", K::Bool, VL_BOOL(m_bUseTradeMinMax)),
        row(Legend, "Visible", K::Bool, VL_VISIBLE(m_Legend)),
        row(Legend, "Magnetic", K::Bool, VL_BOOL(m_Legend.Magneted)),
        row(Legend, "Back Color", K::Colour, VL_COLOUR(m_Legend.Colors[kBack])),
        row(Legend, "Opacity", K::Double, VL_DOUBLE(m_Legend.Opacity), pct),
        row(Legend, "Position", K::Pair, VL_PAIR(m_Legend.Position)),
        row(Legend, "Hide When Printing", K::Bool, VL_BOOL(m_Legend.HideWhenPrinting)),
        row(Legend, "Show Real Colors", K::Bool, VL_BOOL(m_Legend.ShowRealColors)),
        row(Navigator, "Visible", K::Bool, VL_VISIBLE(m_Navigator)),
        row(Navigator, "Back Color", K::Colour, VL_COLOUR(m_Navigator.Colors[kBack])),
        row(Navigator, "Opacity", K::Double, VL_DOUBLE(m_Navigator.Opacity), pct),
        row(Navigator, "Position", K::Pair, VL_PAIR(m_Navigator.Position)),
        row(Navigator, "Show Level Values", K::Bool, VL_BOOL(m_Navigator.ShowLevelValues)),
        row(Navigator, "Hide When Printing", K::Bool, VL_BOOL(m_Navigator.HideWhenPrinting)),
        row(Toolbar, "Visible", K::Bool, VL_VISIBLE(m_Toolbar)),
        row(Toolbar, "Border Color", K::Colour, VL_COLOUR(m_Toolbar.Colors[kBorder])),
        row(Toolbar, "Back Color", K::Colour, VL_COLOUR(m_Toolbar.Colors[kBack])),
        row(Toolbar, "Focused Item Color", K::Colour, VL_COLOUR(m_Toolbar.Colors[kFocused])),
        row(Toolbar, "Checked Item Color", K::Colour, VL_COLOUR(m_Toolbar.Colors[kChecked])),
        row(Toolbar, "Opacity", K::Double, VL_DOUBLE(m_Toolbar.Opacity), pct),
        row(Toolbar, "Position", K::Pair, VL_PAIR(m_Toolbar.Position)),
        row(Toolbar, "Hide When Printing", K::Bool, VL_BOOL(m_Toolbar.HideWhenPrinting)),
        row(Inspector, "Visible", K::Bool, VL_VISIBLE(m_Inspector)),
        row(Inspector, "Border Color", K::Colour, VL_COLOUR(m_Inspector.Colors[kBorder])),
        row(Inspector, "Back Color", K::Colour, VL_COLOUR(m_Inspector.Colors[kBack])),
        row(Inspector, "Focused Item Color", K::Colour, VL_COLOUR(m_Inspector.Colors[kFocused])),
        row(Inspector, "Checked Item Color", K::Colour, VL_COLOUR(m_Inspector.Colors[kChecked])),
        row(Inspector, "Selected Item Color", K::Colour, VL_COLOUR(m_Inspector.Colors[kSelected])),
        row(Inspector, "Opacity", K::Double, VL_DOUBLE(m_Inspector.Opacity), pct),
        row(Inspector, "Position", K::Pair, VL_PAIR(m_Inspector.Position)),
        row(Inspector, "Combo Box Position", K::Combo, VL_INT(m_Inspector.ComboBoxPosition), QString(),
            Names(ComboBoxPositionName)),
        row(Inspector, "Scroll Bar Position", K::Combo, VL_INT(m_Inspector.ScrollBarPosition), QString(),
            Names(ScrollBarPositionName)),
        row(Inspector, "Hide When Printing", K::Bool, VL_BOOL(m_Inspector.HideWhenPrinting)),
        row(Cursor, "Cursor Type", K::Int, VL_INT(m_nCursorType)),
        row(Cursor, "X-Caption", K::Text, VL_TEXT(m_strXCaption)),
        row(Cursor, "Y-Caption", K::Text, VL_TEXT(m_strYCaption)),
        row(Cursor, "Show X-Caption", K::Bool, VL_BOOL(m_bShowXCaption)),
        row(Cursor, "Show Y-Caption", K::Bool, VL_BOOL(m_bShowYCaption)),
        row(Cursor, "Snap To Bars", K::Bool, VL_BOOL(m_bSnapToBars)),
        row(Cursor, "Snap To Step", K::Bool, VL_BOOL(m_bSnapToStep)),
        row(Cursor, "X-Ruler", K::Bool, VL_BOOL(m_bXRuler)),
        row(Cursor, "Y-Ruler", K::Bool, VL_BOOL(m_bYRuler)),
        row(Cursor, "Show Bar Info", K::Bool, VL_BOOL(m_bShowBarInfo)),
        row(Cursor, "Back Color", K::Colour, VL_COLOUR(m_crCursor)),
        row(Cursor, "Opacity", K::Double, VL_DOUBLE(m_dCursorOpacity), pct),
        row(Cursor, "Hide When Printing", K::Bool, VL_BOOL(m_bCursorHiddenWhenPrinting)),
        row(Optimization, "Multithreaded Calculations", K::Bool, VL_BOOL(m_bMultithreaded)),
        row(Optimization, "Show Calculation Statistics", K::Bool, VL_BOOL(m_bShowCalculationStatistics)),
        row(Optimization, "Show Drawing Statistics", K::Bool, VL_BOOL(m_bShowDrawingStatistics)),
        row(Optimization, "Test Performance", K::Bool, VL_BOOL(m_bTestPerformance)),
    };
    return rows;
}

} // namespace

// The list order is the display order and what a row's section number refers to, while the second
// number is the slot in the editor's m_sectionIds. The two differ: Inspector is at index 6 but has
// slot 9. Slots must be unique, or one section's grid id would overwrite another's.
const std::vector<PageSection>& PageSections()
{
    static const std::vector<PageSection> sections = {
        {QStringLiteral("Basic"), 0},     {QStringLiteral("Chart Pane"), 2}, {QStringLiteral("Orders and Trades"), 8},
        {QStringLiteral("Legend"), 3},    {QStringLiteral("Navigator"), 4},  {QStringLiteral("Toolbar"), 5},
        {QStringLiteral("Inspector"), 9}, {QStringLiteral("Cursor"), 6},     {QStringLiteral("Optimization"), 7},
    };
    return sections;
}

// Callers may keep references and indices, because the vector is not changed after it is built.
// The editor's m_rowIds relies on this: entry i there belongs to row i here.
const std::vector<PageRow>& PageRows()
{
    // A local static is initialised on the first call, once even with several threads, so the
    // period and position names are fetched then and kept.
    static const std::vector<PageRow> rows = MakeRows();
    return rows;
}

// The index is the number the page holds for the combo row, so reordering the names would change
// what values already set mean. Outside 0 to 2 the result is a null string, which also counts as
// empty.
QString ComboBoxPositionName(int index)
{
    switch (index) {
    case 0: return QStringLiteral("Automatic");
    case 1: return QStringLiteral("Up");
    case 2: return QStringLiteral("Down");
    }
    return QString();
}

// Follows the same numbering as its combo row: picking the second entry stores 1, which is "Left"
// here.
QString ScrollBarPositionName(int index)
{
    switch (index) {
    case 0: return QStringLiteral("Automatic");
    case 1: return QStringLiteral("Left");
    case 2: return QStringLiteral("Right");
    }
    return QString();
}

// The reverse of the Add calls in BuildProperties: takes an item's content out of the grid in the
// type that the row's setter expects. When the grid's getter fails or the kind is not read here,
// it returns false and leaves value as it was, so the caller must not use value then.
bool ReadGridRow(const CPropertyGrid& grid, int itemId, GridRowKind kind, QVariant& value)
{
    switch (kind) {
    case GridRowKind::Bool: {
        bool on = false;
        if (!grid.GetItemBool(itemId, on))
            return false;
        value = on;
        return true;
    }
    case GridRowKind::Int:
    case GridRowKind::Combo: {
        int n = 0;
        if (!grid.GetItemInt(itemId, n))
            return false;
        value = n;
        return true;
    }
    case GridRowKind::Double: {
        double d = 0;
        if (!grid.GetItemDouble(itemId, d))
            return false;
        value = d;
        return true;
    }
    case GridRowKind::Text: {
        QString text;
        if (!grid.GetItemText(itemId, text))
            return false;
        value = text;
        return true;
    }
    case GridRowKind::Pair: {
        PropertyPair pair;
        if (!grid.GetItemPair(itemId, pair))
            return false;
        // First is x and second is y, the same order in which BuildProperties fills the pair.
        value = QPoint(pair.first, pair.second);
        return true;
    }
    case GridRowKind::DateTime: {
        PropertyDate date;
        if (!grid.GetItemDate(itemId, date))
            return false;
        // Local time, daylight saving as it falls on that day; the empty
        // date is no time.
        const QDateTime local(date.value.date(), date.value.time(), Qt::LocalTime);
        // Both checks must hold before the time is used; otherwise the result is 0, which
        // BuildProperties turns back into the empty date. In a zone one hour ahead of UTC,
        // midnight on 2 January 1970 gives 86400 - 3600 = 82800.
        value = date.status == OleDateValid && date.value.isValid() ? qint64(local.toSecsSinceEpoch()) : qint64(0);
        return true;
    }
    // SetItemProperty takes a colour from its own argument and Graphs has no value to read, so
    // neither comes from the grid. For Graphs, this false is also what stops SetItemProperty
    // before the null setter.
    case GridRowKind::Colour:
    case GridRowKind::Graphs: return false;
    }
    return false;
}
