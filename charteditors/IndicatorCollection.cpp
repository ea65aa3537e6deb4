/*
 * Edits indicators as copies and merges them back into their originals by id.
 * CIndicatorCollectionItem is the grid row that opens the editor: it finds the live graph, refills
 * the application's editor with that graph's indicators and runs it. With a graph set, applying
 * updates, removes and reorders the graph's indicators; without one, the originals passed to
 * AddItem are remembered in m_sources and take the changes. A grid edit reaches the selected
 * copies through the row table, and m_bRecompute notes whether applying must recalculate. SetOwner
 * has to come before AddItem, because the graph decides where the originals are looked up.
 */
#include "charteditors/IndicatorCollection.h"

#include "charts/Chart.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"
#include "charts/IndicatorTables.h"
#include "controls/ListCtrlEx.h"
#include "resources/strings/StringTable.h"

#include <QFontMetrics>
#include <QCoreApplication>
#include <QPainter>

#include <algorithm>

// The pointers are kept as given and followed again at each draw and click, so Set must be called
// anew before the page or the copy goes away.
void CIndicatorCollectionItem::Set(CChart* chart, CChartPage* page, const CGraph* copy, int slot)
{
    m_pChart = chart;
    m_pPage = page;
    m_pCopy = copy;
    m_nSlot = slot;
}

// The graph is searched at each call instead of being remembered, so one that has left the page
// gives null and not a stale pointer. The first graph with the copy's id wins.
CGraph* CIndicatorCollectionItem::LiveGraph() const
{
    if (!m_pPage || !m_pCopy)
        return nullptr;
    for (const auto& graph : m_pPage->m_graphs)
        if (graph->m_nId == m_pCopy->m_nId)
            return graph.get();
    return nullptr;
}

// Counts the indicators of the live graph, not those of the copy, because the dialog edits the
// live graph. Without one the text is "(Collection[0])".
QString CIndicatorCollectionItem::Text() const
{
    const CGraph* graph = LiveGraph();
    return QStringLiteral("(Collection[%1])").arg(graph ? qsizetype(graph->m_indicators.size()) : 0);
}

void CIndicatorCollectionItem::Draw(QPainter& dc, const QRect& rect, bool focused)
{
    (void)focused;
    QRect r = rect;
    r.setLeft(r.left() + (m_pGrid ? m_pGrid->GetTextMargin() : CPropertyGrid::TextMargin));
    const QString text = dc.fontMetrics().elidedText(Text(), Qt::ElideRight, r.width());
    dc.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

namespace {

// The position in the list is the number of the kind: the type row offers this list as a combo,
// and WriteRow casts the chosen index to IndicatorKind. An entry inserted in the middle would
// shift every later kind.
const char* const kKindNames[] = {
    "Accumulation/Distribution",
    "Adaptive Moving Average",
    "Aroon",
    "Average True Range",
    "Bollinger Bands",
    "Chaikin A/D Oscillator",
    "Commodity Channel Index",
    "Chande Momentum Oscillator",
    "Directional Movement +DI",
    "Directional Movement -DI",
    "Directional Movement DX",
    "Directional Movement ADX",
    "Directional Movement ADXR",
    "Elder's Force Index",
    "Fisher Transform",
    "Forecast Oscillator",
    "Inverse Fisher Transform RSI",
    "Keltner Channels",
    "Linear Regression Index",
    "Linear Regression Slope",
    "MA Convergence/Divergence",
    "Momentum",
    "Money Flow Index",
    "Moving Average",
    "Negative Volume Index",
    "On Balance Volume",
    "Parabolic Stop And Reversal",
    "Positive Volume Index",
    "Price Channel",
    "Price Oscillator",
    "QStick",
    "Rate Of Change",
    "Relative Strength Index",
    "Stochastic Momentum Index",
    "Stochastic Oscillator",
    "Time Series Forecast",
    "Triple Smoothed EMA",
    "Ultimate Oscillator",
    "Volume",
    "Vertical Horizontal Filter",
    "Volatility Profit Indicator",
};
// These are the six price fields of the graph rows plus "Volume" at index 6, which PriceFieldName
// would leave without a text.
const char* const kIndicatorPriceFields[] = {"Open", "High", "Low", "Close", "Median = (High + Low)/2",
                                             "Typical = (High + Low + Close)/3", "Volume"};
const char* const kAverageMethods[] = {"Simple", "Exponential", "Triangular", "Endpoint", "Adaptive", "Smoothing",
                                       "Weighted"};

// An index outside the list gives an empty text: of the seven average methods, 6 gives "Weighted"
// and 7 gives nothing.
template <size_t N>
QString ListEntry(const char* const (&list)[N], int index)
{
    return index >= 0 && size_t(index) < N ? QString::fromLatin1(list[index]) : QString();
}

template <size_t N>
QStringList ListEntries(const char* const (&list)[N])
{
    QStringList texts;
    for (const char* text : list)
        texts << QString::fromLatin1(text);
    return texts;
}

// The live indicator or prototype takes the copy's kind, records and settings.
void WriteBack(CGraphIndicator& target, const CGraphIndicator& copy)
{
    // Parent and page are saved before the copying and put back after it, so the target stays
    // attached to its own graph and page whatever CopyFrom brings along.
    CGraph* parent = target.m_pParent;
    CChartPage* page = target.m_pPage;
    target.m_nKind = copy.m_nKind;
    target.m_params = copy.m_params;
    target.m_pref = copy.m_pref;
    target.CopyFrom(copy);
    target.m_pParent = parent;
    target.m_pPage = page;
}

// The kind's own parameters and preferences, when the indicator's table has them.
void LoadKindRecords(CGraphIndicator& indicator)
{
    const IndicatorId id = IndicatorKindToId(indicator.m_nKind);
    // The lookup fills a local record, so a kind that is not found leaves the indicator's
    // parameters as they were. The preferences are looked up only after the parameters were found.
    INDPARAMS params;
    if (indicator.FindIndicatorParams(id, params)) {
        indicator.m_params = params;
        indicator.FindIndicatorPref(id, indicator.m_pref);
    }
}

} // namespace

QString IndicatorKindName(int kind)
{
    return ListEntry(kKindNames, kind);
}

QString IndicatorPriceFieldName(int field)
{
    return ListEntry(kIndicatorPriceFields, field);
}

QString AverageMethodName(int method)
{
    return ListEntry(kAverageMethods, method);
}

namespace indicatorrows {

using graphrows::RowKind;
using graphrows::RowValue;

// The trailing numbers count from 1, the row numbers in the code from 0: "Periods" is 16 here and
// case 15 below. Rows 15 to 29 live in the INDPARAMS record, the earlier ones in the indicator
// itself. ReadRow, WriteRow and kRecompute depend on this order.
const graphrows::RowDef kRows[kRowCount] = {
    {0, 5024, RowKind::Int, "", false},   // 1 "ID"
    {0, 5001, RowKind::Text, "", false},   // 2 "Name"
    {0, 5007, RowKind::Text, "", true},   // 3 "Caption"
    {0, 4377, RowKind::Text, "", true},   // 4 "Group"
    {0, 4117, RowKind::Bool, "", true},   // 5 "Active"
    {0, 4098, RowKind::Bool, "", true},   // 6 "Visible"
    {0, 5008, RowKind::Bool, "", true},   // 7 "Selected"
    {0, 4169, RowKind::Bool, "", true},   // 8 "Show In Navigator"
    {1, 4140, RowKind::Combo, "", true},   // 9 "Indicator Type"
    {1, 5009, RowKind::Combo, "", true},   // 10 "Graph Type"
    {1, 4136, RowKind::Colour, "", true},   // 11 "Color 1"
    {1, 4137, RowKind::Colour, "", true},   // 12 "Color 2"
    {1, 4138, RowKind::Colour, "", true},   // 13 "Color 3"
    {1, 5011, RowKind::Int, "", true},   // 14 "Pen Width"
    {1, 4097, RowKind::Bool, "", true},   // 15 "Show Last Value"
    {2, 4105, RowKind::Int, "", true},   // 16 "Periods"
    {2, 4144, RowKind::Int, "", true},   // 17 "Periods 2"
    {2, 4145, RowKind::Int, "", true},   // 18 "Periods 3"
    {2, 4161, RowKind::Int, "", true},   // 19 "Periods 4"
    {2, 4109, RowKind::Combo, "", true},   // 20 "Price Field"
    {2, 4110, RowKind::Combo, "", true},   // 21 "Average Method"
    {2, 4141, RowKind::Bool, "", true},   // 22 "Volume Adjusted"
    {2, 4147, RowKind::Bool, "", true},   // 23 "Volume In Trades"
    {2, 4146, RowKind::Bool, "", true},   // 24 "Oscillator"
    {2, 4142, RowKind::Double, "", true},   // 25 "Deviations"
    {2, 4162, RowKind::Double, "", true},   // 26 "Initial Step"
    {2, 4163, RowKind::Double, "", true},   // 27 "Maximum Step"
    {2, 4148, RowKind::Int, "", true},   // 28 "Polynomial Order"
    {2, 4143, RowKind::Int, "", true},   // 29 "Horizontal Shift"
    {2, 4108, RowKind::Bool, "", true},   // 30 "Full Range"
};

// One flag per row of kRows, in the same order. True are row 5 (visible), row 8 (indicator type)
// and the parameter rows 15 to 29; changes of texts, colours or pen width need no new calculation.
const bool kRecompute[kRowCount] = {false, false, false, false, false, true, false, false, true, false, false, false, false, false, false, true, true, true, true, true, true, true, true, true, true, true, true, true, true, true};

QString RowCaption(int row)
{
    return LoadResString(kRows[row].textId);
}

RowValue ReadRow(const CGraphIndicator& g, int row)
{
    RowValue v;
    const INDPARAMS& p = g.m_params;
    switch (row) {
    case 0: v.i = g.m_nId; break;
    case 1: v.s = g.m_strName; break;
    case 2: v.s = g.m_strCaption; break;
    case 3: v.s = g.m_strGroup; break;
    case 4: v.i = g.m_bActive ? 1 : 0; break;
    case 5: v.i = g.IsVisible() ? 1 : 0; break;
    case 6: v.i = g.m_bSelected ? 1 : 0; break;
    case 7: v.i = g.m_bShowInNavigator ? 1 : 0; break;
    case 8: v.i = g.m_nKind; break;
    case 9: v.i = g.m_nGraphType; break;
    case 10: v.i = g.m_crUp; break;
    case 11: v.i = g.m_crDown; break;
    case 12: v.i = g.m_crFlat; break;
    case 13: v.i = g.m_nPenWidth; break;
    case 14: v.i = g.m_bShowLastValue ? 1 : 0; break;
    case 15: v.i = p.Periods1; break;
    case 16: v.i = p.Periods2; break;
    case 17: v.i = p.Periods3; break;
    case 18: v.i = p.Periods4; break;
    case 19: v.i = p.PriceField; break;
    case 20: v.i = p.AverageMethod; break;
    case 21: v.i = p.VolumeAdjusted ? 1 : 0; break;
    case 22: v.i = p.VolumeInTrades ? 1 : 0; break;
    case 23: v.i = p.Oscillator ? 1 : 0; break;
    case 24: v.d = p.Deviations; break;
    case 25: v.d = p.InitialStep; break;
    case 26: v.d = p.MaximumStep; break;
    case 27: v.i = p.PolyOrder; break;
    case 28: v.i = p.HShift; break;
    case 29: v.i = p.FullRange ? 1 : 0; break;
    default: break;
    }
    return v;
}

// Only stores the value. What follows from it is left to the callers: SetItemProperty renames the
// copy and loads its records after a change of kind, and ApplyItems recalculates.
void WriteRow(CGraphIndicator& g, int row, const RowValue& v)
{
    INDPARAMS& p = g.m_params;
    const auto flag = [&v] { return uint8_t(v.i != 0 ? 1 : 0); };
    switch (row) {
    case 2: g.m_strCaption = v.s; break;
    case 3: g.m_strGroup = v.s; break;
    case 4: g.m_bActive = flag(); break;
    case 5: g.SetVisible(flag()); break;
    case 6: g.m_bSelected = flag(); break;
    case 7: g.m_bShowInNavigator = flag(); break;
    case 8: g.m_nKind = IndicatorKind(v.i); break;
    case 9: g.m_nGraphType = int32_t(v.i); break;
    case 10: g.m_crUp = COLORREF(v.i); break;
    case 11: g.m_crDown = COLORREF(v.i); break;
    case 12: g.m_crFlat = COLORREF(v.i); break;
    case 13: g.m_nPenWidth = int32_t(v.i); break;
    case 14: g.m_bShowLastValue = flag(); break;
    case 15: p.Periods1 = int32_t(v.i); break;
    case 16: p.Periods2 = int32_t(v.i); break;
    case 17: p.Periods3 = int32_t(v.i); break;
    case 18: p.Periods4 = int32_t(v.i); break;
    case 19: p.PriceField = int32_t(v.i); break;
    case 20: p.AverageMethod = int32_t(v.i); break;
    case 21: p.VolumeAdjusted = flag(); break;
    case 22: p.VolumeInTrades = flag(); break;
    case 23: p.Oscillator = flag(); break;
    case 24: p.Deviations = v.d; break;
    case 25: p.InitialStep = v.d; break;
    case 26: p.MaximumStep = v.d; break;
    case 27: p.PolyOrder = int32_t(v.i); break;
    case 28: p.HShift = int32_t(v.i); break;
    case 29: p.FullRange = flag(); break;
    default: break;   // the id and the name are not written here
    }
}

} // namespace indicatorrows

using namespace indicatorrows;

CIndicatorCollectionEditor::CIndicatorCollectionEditor(bool chooser, QWidget* parent) : CCollectionEditor(parent)
{
    m_bCollectionMode = !chooser;
    // The chooser's parameters go with the indicators it adds.
    m_bPickerEditsCopies = chooser;
    // Until BuildProperties has run, no row has a grid item; -1 is never matched by RowOfItem, so
    // a change reported that early finds no row.
    m_rowIds.fill(-1);
}

// The copies have to be deleted here, since the base destructor can no longer reach this class's
// DeleteItems.
CIndicatorCollectionEditor::~CIndicatorCollectionEditor()
{
    // The chooser's copies are its own to free; the editor's are gone by now
    // unless it never ran.
    DeleteItems();
}

void CIndicatorCollectionEditor::FreeItems()
{
    CCollectionEditor::FreeItems();
    if (!m_bCollectionMode)
        DeleteItems();
    // The sources are only forgotten, not deleted: they are the caller's indicators. Left in
    // place, they could be matched by id in the next run.
    m_sources.clear();
}

void CIndicatorCollectionEditor::SetOwner(CChart* chart, CGraph* graph, int slot)
{
    m_pChart = chart;
    m_pGraph = graph;
    m_nSlot = slot;
}

void CIndicatorCollectionEditor::AddItem(CGraphIndicator& indicator)
{
    // With a graph, Target searches the graph's own list, so the originals are remembered only
    // without one.
    if (!m_pGraph)
        m_sources.push_back(&indicator);
    // The size is compared so that back() is touched only when the base has really added a copy.
    // With a current index of 2, the third copy added is preselected and the others are not; with
    // -1 the flag is left alone.
    const size_t before = m_items.size();
    CCollectionEditor::AddItem(&indicator);
    if (m_items.size() > before && m_nCurrentIndex >= 0)
        m_items.back()->SetPreselected(int(before) == m_nCurrentIndex);
}

int CIndicatorCollectionEditor::DoModal(QWidget* owner)
{
    return graphrows::RunEditor(*this, owner);
}

CGraphIndicator* CIndicatorCollectionEditor::Copy(size_t index) const
{
    return index < m_items.size() ? static_cast<CGraphIndicator*>(m_items[index]) : nullptr;
}

std::vector<CGraphIndicator*> CIndicatorCollectionEditor::SelectedCopies() const
{
    std::vector<CGraphIndicator*> copies;
    // The pointer goes back to ICollectionItem before it is cast down. A direct cast from void* to
    // CGraphIndicator would skip any address adjustment between the two types.
    for (void* data : graphrows::SelectedItemData(MemberList()))
        copies.push_back(static_cast<CGraphIndicator*>(static_cast<ICollectionItem*>(data)));
    return copies;
}

// Null is an ordinary result: ApplyItems passes over a copy without a target.
CGraphIndicator* CIndicatorCollectionEditor::Target(int id) const
{
    if (m_pGraph) {
        for (const auto& indicator : m_pGraph->m_indicators)
            if (indicator->m_nId == id)
                return indicator.get();
        return nullptr;
    }
    for (CGraphIndicator* prototype : m_sources)
        if (prototype->m_nId == id)
            return prototype;
    return nullptr;
}

void CIndicatorCollectionEditor::Init()
{
    // Without a chart the page is null as well, and ApplyItems then leaves out the style update
    // and the repaint.
    m_pPage = m_pChart ? m_pChart->GetCurrentPage() : nullptr;
    m_strName = QStringLiteral("IndicatorCollectionEditor");
    m_strTitle = QStringLiteral("Indicator Collection Editor");
}

ICollectionItem* CIndicatorCollectionEditor::CreateItem(const void* source)
{
    const auto* indicator = static_cast<const CGraphIndicator*>(source);
    if (!indicator)
        return nullptr;
    // With a graph the copy gets it as its parent, otherwise it takes the parent of its source.
    // The copy is not entered in the graph's list here; only the editor holds it.
    auto* copy = new CGraphIndicator(m_pGraph ? m_pGraph : indicator->m_pParent, NextItemId());
    copy->m_nKind = indicator->m_nKind;
    copy->m_params = indicator->m_params;
    copy->m_pref = indicator->m_pref;
    copy->CopyFrom(*indicator);
    return static_cast<CGraph*>(copy);
}

bool CIndicatorCollectionEditor::DeleteItem(ICollectionItem* item)
{
    // The casts retrace the path from the item to the full type, and the delete runs on
    // CGraphIndicator, the type CreateItem allocated.
    delete static_cast<CGraphIndicator*>(static_cast<CGraph*>(static_cast<CGItem*>(item)));
    return true;
}

void CIndicatorCollectionEditor::DeleteItems()
{
    for (ICollectionItem* item : m_items)
        delete static_cast<CGraphIndicator*>(static_cast<CGraph*>(static_cast<CGItem*>(item)));
    // Emptying the list at once keeps a second call, such as the destructor's after FreeItems,
    // from deleting the same copies again.
    m_items.clear();
}

void CIndicatorCollectionEditor::BuildProperties()
{
    CPropertyGrid* grid = Grid();
    const std::vector<CGraphIndicator*> copies = SelectedCopies();
    // The old ids are dropped first, because the items added below bring their own.
    m_rowIds.fill(-1);
    // The titles are listed here because the third section has another one than in the graph rows:
    // 4107 instead of 4216.
    const int sectionTexts[kSectionCount] = {4173, 5010, 4107};
    for (int section = 0; section < kSectionCount; ++section) {
        const int sectionId = grid->AddSection(LoadResString(sectionTexts[section]));
        m_sectionIds[size_t(section)] = sectionId;
        for (int row = 0; row < kRowCount; ++row) {
            // A local copy of the definition, so that locking a row for the chooser does not alter
            // the shared table.
            graphrows::RowDef def = kRows[row];
            if (def.section != section)
                continue;
            // The chooser's copies are prototypes: their kind and texts stay.
            if (!m_bCollectionMode && (row == kCaptionRow || row == kGroupRow || row == kTypeRow))
                def.editable = false;
            bool common = false;
            // With nothing selected, common stays false, so the rows are added as undefined and
            // the colour rows show the automatic colour.
            const RowValue first =
                graphrows::FirstValue(copies, def.kind, [row](const auto& copy) { return ReadRow(copy, row); }, common);
            graphrows::RowExtras extras;
            // Besides the type row, the combo rows are 9 (graph type), 19 (price field) and 20
            // (average method). These numbers must follow the table if rows are inserted.
            if (row == kTypeRow)
                extras.list = ListEntries(kKindNames);
            else if (row == 9)
                extras.list = GraphTypeNames();
            else if (row == 19)
                extras.list = ListEntries(kIndicatorPriceFields);
            else if (row == 20)
                extras.list = ListEntries(kAverageMethods);
            if (def.kind == RowKind::Colour) {
                // The grid receives a pointer to this item, which is why the colour items are
                // members and not locals: they have to outlast this function.
                CColorItem& item = m_colorItems[size_t(row - kFirstColourRow)];
                item.m_crColor = ColorRef(first.i);
                item.m_bDefined = common ? 1 : 0;
                extras.custom = &item;
            }
            m_rowIds[size_t(row)] = graphrows::AddRowItem(grid, sectionId, def, RowCaption(row), first, common, extras);
        }
    }
}

void CIndicatorCollectionEditor::SetItemProperty(int itemId, qint64 value)
{
    const int row = graphrows::RowOfItem(m_rowIds, itemId);
    if (row < 0)
        return;
    if (!kRows[row].editable)
        return;
    // The reported value matters only for colour rows; the other values are read from the grid
    // item.
    const RowValue v = graphrows::ReadGridRow(Grid(), kRows[row], itemId, value);
    const std::vector<CGraphIndicator*> copies = SelectedCopies();
    for (CGraphIndicator* copy : copies)
        WriteRow(*copy, row, v);
    // The calculation itself waits for ApplyItems. The flag stays set even if the user puts the
    // old value back.
    if (kRecompute[row])
        m_bRecompute = true;
    // A new kind has its own name and parameters, so parameter edits made before are replaced when
    // records for the kind are found. This runs after WriteRow because both calls go by the kind
    // just written, and the grid is refilled because its parameter rows still show the old
    // numbers.
    if (row == kTypeRow) {
        for (CGraphIndicator* copy : copies) {
            copy->UpdateName();
            LoadKindRecords(*copy);
        }
        FillProperties();
    }
}

void CIndicatorCollectionEditor::ApplyItems()
{
    // An indicator removed in the editor leaves its graph: every live one
    // had a copy when the editor was filled. The chooser never removes
    // prototypes.
    if (m_pGraph) {
        auto& list = m_pGraph->m_indicators;
        // Runs from the back, so that erasing an entry does not shift those still to be visited.
        for (size_t j = list.size(); j-- > 0;) {
            const int id = list[j]->m_nId;
            const bool kept = std::any_of(m_items.begin(), m_items.end(),
                                          [id](const ICollectionItem* item) { return item->GetItemId() == id; });
            if (!kept)
                list.erase(list.begin() + qsizetype(j));
        }
    }
    for (size_t i = 0; i < m_items.size(); ++i) {
        const CGraphIndicator& copy = *Copy(i);
        CGraphIndicator* target = Target(copy.m_nId);
        if (!target)
            continue;
        WriteBack(*target, copy);
        // Prototypes are done once their records are written; the recalculation, colours and order
        // below concern a graph's own indicators.
        if (!m_pGraph)
            continue;
        // The flag covers the whole run: one changed parameter recalculates the indicator of every
        // copy, not just the edited one.
        if (m_bRecompute)
            target->Recalculate();
        target->UpdateColors();
        auto& list = m_pGraph->m_indicators;
        // Moves the target to its copy's position, so the graph takes the editor's order. With
        // live A, B, C and copies C, A, B, the first pass swaps to C, B, A, the second to C, A, B,
        // and the third finds B in place.
        const auto j = std::find_if(list.begin(), list.end(), [target](const auto& p) { return p.get() == target; });
        if (i < list.size() && j != list.begin() + qsizetype(i))
            std::iter_swap(list.begin() + qsizetype(i), j);
    }
    // Cleared only after the loop, since each target checks it. The next Apply then recalculates
    // only after a new change that calls for it.
    m_bRecompute = false;
    if (m_pGraph)
        m_pGraph->UpdateColors();
    if (m_pPage)
        m_pPage->UpdateGraphStyles();
    if (m_pChart)
        m_pChart->InvalidateAll();
}

void CIndicatorCollectionEditor::ResetItem(ICollectionItem* item)
{
    auto* copy = static_cast<CGraphIndicator*>(static_cast<CGraph*>(static_cast<CGItem*>(item)));
    // A newly made indicator supplies the default values. The kind is carried over with the kept
    // fields, so a reset does not change what is being calculated.
    CGraphIndicator fresh;
    graphrows::KeepOnReset(fresh, *copy);
    fresh.m_nKind = copy->m_nKind;
    // The fresh indicator was not made for this graph, so the copy's parent and page are saved
    // here and restored after CopyFrom.
    CGraph* parent = copy->m_pParent;
    CChartPage* page = copy->m_pPage;
    copy->m_params = fresh.m_params;
    copy->m_pref = fresh.m_pref;
    copy->CopyFrom(fresh);
    copy->m_nKind = fresh.m_nKind;
    copy->m_pParent = parent;
    copy->m_pPage = page;
}

void CIndicatorCollectionEditor::AfterReset()
{
    for (CGraphIndicator* copy : SelectedCopies()) {
        // ResetItem leaves the general defaults in the copy; this replaces them with those of its
        // kind, where the indicator's table has them.
        LoadKindRecords(*copy);
        // Without a graph nothing is written through: the prototypes get their values only in
        // ApplyItems.
        CGraphIndicator* live = m_pGraph ? Target(copy->m_nId) : nullptr;
        if (!live)
            continue;
        // A reset reaches the live indicator at once, whatever becomes of the run.
        copy->UpdateName();
        WriteBack(*live, *copy);
        // Runs without asking m_bRecompute, because the reset may have changed any parameter.
        live->Recalculate();
        live->UpdateColors();
    }
}

bool CIndicatorCollectionItem::OnEditDialog()
{
    CGraph* live = m_pChart ? LiveGraph() : nullptr;
    if (!live)
        return false;
    CIndicatorCollectionEditor& editor = AppIndicatorEditor();
    // The editor is shared, so the copies of an earlier run are cleared first. The index -1 keeps
    // AddItem from setting preselection, and the owner must be set before the indicators are
    // added.
    editor.FreeItems();
    editor.SetCurrentIndex(-1);
    editor.SetOwner(m_pChart, live, m_nSlot);
    for (const auto& indicator : live->m_indicators)
        editor.AddItem(*indicator);
    // True only after OK. The grid's window is the owner, so the dialog belongs to the whole
    // window and not to the grid inside it.
    return editor.DoModal(m_pGrid ? m_pGrid->window() : nullptr) == 1;
}

CIndicatorCollectionEditor& AppIndicatorEditor()
{
    return graphrows::ApplicationEditor<CIndicatorCollectionEditor>();
}
