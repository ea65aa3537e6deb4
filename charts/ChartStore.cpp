// A chart's pages, graphs and indicators in the "Charts2" tree, beside its
// display settings: what a chart window shows comes back when the window
// is opened again, after a restart too. Each page is a subsection
// "Pages\Page<n>" of the chart's key, each of its graphs "Graph<n>" below
// the page, each indicator "Indicator<n>" below its graph; the data (bars,
// candles, marks) are never stored, the next data pass makes them again.
#include "charts/Chart.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"
#include "core/LogTrace.h"
#include "platform/Profile.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>

#include <cstring>
#include <type_traits>
#include <variant>

namespace {

const QString kPages = QStringLiteral("Pages");
const QString kCount = QStringLiteral("Count");

// One stored value of a record: its entry name and its member.
template <class T>
struct Field {
    const char* name;
    std::variant<int32_t T::*, uint8_t T::*, uint32_t T::*, int64_t T::*, double T::*, QString T::*> member;
};

template <class T>
void WriteFields(CProfile& profile, const QString& section, const T& object, const std::vector<Field<T>>& fields)
{
    for (const Field<T>& f : fields) {
        const QString entry = QString::fromLatin1(f.name);
        std::visit(
            [&](auto member) {
                using V = std::remove_cvref_t<decltype(object.*member)>;
                const V& value = object.*member;
                if constexpr (std::is_same_v<V, QString>)
                    profile.WriteProfileString(section, entry, value);
                else if constexpr (std::is_same_v<V, double>)
                    profile.WriteProfileString(section, entry, QString::number(value, 'g', 17));
                else if constexpr (std::is_same_v<V, int64_t>)
                    profile.WriteProfileString(section, entry, QString::number(value));
                else
                    profile.WriteProfileInt(section, entry, int(value));
            },
            f.member);
    }
}

// A value that is missing or does not read as its kind leaves the member
// as it is.
template <class T>
void ReadFields(const CProfile& profile, const QString& section, T& object, const std::vector<Field<T>>& fields)
{
    for (const Field<T>& f : fields) {
        const QString entry = QString::fromLatin1(f.name);
        if (!profile.HasEntry(section, entry))
            continue;
        std::visit(
            [&](auto member) {
                using V = std::remove_cvref_t<decltype(object.*member)>;
                V& value = object.*member;
                if constexpr (std::is_same_v<V, QString>) {
                    value = profile.GetProfileString(section, entry, value);
                } else if constexpr (std::is_same_v<V, double> || std::is_same_v<V, int64_t>) {
                    bool ok = false;
                    const QString text = profile.GetProfileString(section, entry);
                    const V read = std::is_same_v<V, double> ? V(text.toDouble(&ok)) : V(text.toLongLong(&ok));
                    if (ok && read == read)
                        value = read;
                } else {
                    value = V(profile.GetProfileInt(section, entry, int(value)));
                }
            },
            f.member);
    }
}

// What of a graph is kept, and of an indicator besides its kind and
// parameters: the item and the look.
const std::vector<Field<CGraph>>& LookFields()
{
    static const std::vector<Field<CGraph>> fields = {
        {"Id", &CGraph::m_nId},
        {"Caption", &CGraph::m_strCaption},
        {"Group", &CGraph::m_strGroup},
        {"Active", &CGraph::m_bActive},
        {"Visible", &CGraph::m_bVisible},
        {"Selected", &CGraph::m_bSelected},
        {"ShowInNavigator", &CGraph::m_bShowInNavigator},
        {"GraphType", &CGraph::m_nGraphType},
        {"UpColor", &CGraph::m_crUp},
        {"DownColor", &CGraph::m_crDown},
        {"FlatColor", &CGraph::m_crFlat},
        {"EmptyColor", &CGraph::m_crEmpty},
        {"PenWidth", &CGraph::m_nPenWidth},
        {"Opacity", &CGraph::m_dOpacity},
        {"Contrast", &CGraph::m_nContrast},
        {"Saturity", &CGraph::m_nSaturation},
    };
    return fields;
}

const std::vector<Field<CGraph>>& GraphFields()
{
    static const std::vector<Field<CGraph>> fields = {
        {"Slot", &CGraph::m_nSlot},
        {"Key", &CGraph::m_strKey},
        {"Name", &CGraph::m_strName},
        {"YMin", &CGraph::m_dYMin},
        {"YMax", &CGraph::m_dYMax},
        {"AutoMinMax", &CGraph::m_bAutoMinMax},
        {"AutoMinMaxPeriods", &CGraph::m_nAutoMinMaxPeriods},
        {"ShowLastValue", &CGraph::m_bShowLastValue},
        {"LastValueField", &CGraph::m_nLastValueField},
        {"HistoryMarket", &CGraph::m_strHistoryMarket},
        {"HistoryServer", &CGraph::m_strHistoryServer},
        {"HistoryDepth", &CGraph::m_nHistoryDepth},
        {"SkipEmptySessions", &CGraph::m_bSkipEmptySessions},
        {"HistoryPriceScaling", &CGraph::m_dHistoryPriceScaling},
        {"HistoryVolumeScaling", &CGraph::m_dHistoryVolumeScaling},
        {"CurrentIndicator", &CGraph::m_nCurrentIndicator},
    };
    return fields;
}

const std::vector<Field<CChartPage>>& PageFields()
{
    static const std::vector<Field<CChartPage>> fields = {
        {"Id", &CChartPage::m_nId},
        {"Name", &CChartPage::m_strName},
        {"Caption", &CChartPage::m_strCaption},
        {"Active", &CChartPage::m_bActive},
        {"Visible", &CChartPage::m_bVisible},
        {"Interval", &CChartPage::m_nInterval},
        {"Period", &CChartPage::m_nPeriodIndex},
        {"StartIndex", &CChartPage::m_nStartIndex},
        {"TailSize", &CChartPage::m_nTailSize},
        {"HeadSize", &CChartPage::m_nHeadSize},
        {"StartTime", &CChartPage::m_nStartTime},
        {"YMin", &CChartPage::m_dYMin},
        {"YMax", &CChartPage::m_dYMax},
        {"UseOnPageMinMax", &CChartPage::m_bUseOnPageMinMax},
        {"XAxisVisible", &CChartPage::m_bXAxisVisible},
        {"YAxisVisible", &CChartPage::m_bYAxisVisible},
        {"GridLines", &CChartPage::m_bGridLines},
        {"MinorGridLines", &CChartPage::m_bMinorGridLines},
        {"GridLinesContrast", &CChartPage::m_nGridLinesContrast},
        {"EnableHistory", &CChartPage::m_bEnableHistory},
        {"HistoryDepth", &CChartPage::m_nHistoryDepth},
        {"SkipEmptySessions", &CChartPage::m_bSkipEmptySessions},
        {"MarkTimeGaps", &CChartPage::m_bMarkTimeGaps},
        {"DayGradientFill", &CChartPage::m_bDayGradientFill},
        {"OnlineTimeRange", &CChartPage::m_nOnlineTimeRange},
        {"CursorType", &CChartPage::m_nCursorType},
        {"XRuler", &CChartPage::m_bXRuler},
        {"YRuler", &CChartPage::m_bYRuler},
        {"SnapToBars", &CChartPage::m_bSnapToBars},
        {"SnapToStep", &CChartPage::m_bSnapToStep},
        {"ShowBarInfo", &CChartPage::m_bShowBarInfo},
        {"ShowOrders", &CChartPage::m_bShowOrders},
        {"ShowExecutedOrders", &CChartPage::m_bShowExecutedOrders},
        {"ShowRemovedOrders", &CChartPage::m_bShowRemovedOrders},
        {"ShowTrades", &CChartPage::m_bShowTrades},
        {"UseOrderMinMax", &CChartPage::m_bUseOrderMinMax},
        {"UseTradeMinMax", &CChartPage::m_bUseTradeMinMax},
        {"ShowOrderLabels", &CChartPage::m_bShowOrderLabels},
        {"ShowTradeLabels", &CChartPage::m_bShowTradeLabels},
        {"NonSelectedContrast", &CChartPage::m_nNonSelectedContrast},
        {"NonSelectedSaturity", &CChartPage::m_nNonSelectedSaturation},
        {"BackColor", &CChartPage::m_crBackground},
        {"RowWeight", &CChartPage::m_dRowWeight},
        {"ColumnWeight", &CChartPage::m_dColumnWeight},
        {"CurrentGraph", &CChartPage::m_nCurrentGraph},
    };
    return fields;
}

// The page's tools that can be shown or hidden, by entry.
struct ToolEntry {
    const char* name;
    CChartTool& (*tool)(CChartPage&);
};

const std::vector<ToolEntry>& ToolEntries()
{
    static const std::vector<ToolEntry> tools = {
        {"ShowLegend", [](CChartPage& p) -> CChartTool& { return p.m_Legend; }},
        {"ShowLegend2", [](CChartPage& p) -> CChartTool& { return p.m_Legend2; }},
        {"ShowNavigator", [](CChartPage& p) -> CChartTool& { return p.m_Navigator; }},
        {"ShowToolbar", [](CChartPage& p) -> CChartTool& { return p.m_Toolbar; }},
        {"ShowInspector", [](CChartPage& p) -> CChartTool& { return p.m_Inspector; }},
        {"ShowOrderbook", [](CChartPage& p) -> CChartTool& { return p.m_Orderbook; }},
    };
    return tools;
}

// The navigator's move and size: its x along its strip (from the plot's
// left edge), its width and height. Its vertical place is its strip's.
struct NavigatorEntry {
    const char* name;
    int least;
    int most;
    int (*get)(const CNavigator&);
    void (*set)(CNavigator&, int);
};

// Beyond any screen: a stored value past these is no trader's move or size.
constexpr int kMostNavigatorExtent = 16384;

const std::vector<NavigatorEntry>& NavigatorEntries()
{
    static const std::vector<NavigatorEntry> entries = {
        {"NavigatorX", -kMostNavigatorExtent, kMostNavigatorExtent,
         [](const CNavigator& n) { return n.Position.x(); }, [](CNavigator& n, int v) { n.Position.setX(v); }},
        {"NavigatorWidth", 20, kMostNavigatorExtent, [](const CNavigator& n) { return n.Size.width(); },
         [](CNavigator& n, int v) { n.Size.setWidth(v); }},
        {"NavigatorHeight", 20, kMostNavigatorExtent, [](const CNavigator& n) { return n.Size.height(); },
         [](CNavigator& n, int v) { n.Size.setHeight(v); }},
    };
    return entries;
}

// The stored move and size, each bounded (with a log line naming the
// entry when it was not); the page's layout then keeps the navigator in
// its strip, however small the window it opens in.
void LoadNavigator(const CProfile& profile, const QString& section, CNavigator& navigator)
{
    for (const NavigatorEntry& e : NavigatorEntries()) {
        const QString entry = QString::fromLatin1(e.name);
        if (!profile.HasEntry(section, entry))
            continue;
        const int stored = profile.GetProfileInt(section, entry, e.get(navigator));
        const int bounded = std::clamp(stored, e.least, e.most);
        if (bounded != stored)
            LogTrace("Chart settings: %s\\%s %d out of range, taken as %d", section, entry, stored, bounded);
        e.set(navigator, bounded);
    }
}

QString Child(const QString& section, const char* kind, size_t index)
{
    return section + QLatin1Char('\\') + QString::fromLatin1(kind) + QString::number(index);
}

// What one chart window loads at most from its saved pages. Each level is
// bounded, and so is the window as a whole: a damaged profile whose counts
// each stay under their own bound still cannot make more than a window's
// worth of graphs (each holds its data arrays) or indicators.
constexpr int kMostPages = 32;
constexpr int kMostGraphsPerPage = 32;
constexpr int kMostIndicatorsPerGraph = 16;
constexpr int kMostGraphsPerWindow = 64;
constexpr int kMostIndicatorsPerWindow = 128;

// What is left of the window's bounds while its pages load.
struct LoadBudget {
    int graphs = kMostGraphsPerWindow;
    int indicators = kMostIndicatorsPerWindow;
};

// A stored count, never negative and never above `most`; a count above it
// is cut, with a log line naming the key.
int StoredCount(const CProfile& profile, const QString& section, int most)
{
    const int stored = profile.GetProfileInt(section, kCount, 0);
    if (stored > most)
        LogTrace("Chart settings: %s\\Count %d cut to %d", section, stored, most);
    return std::clamp(stored, 0, most);
}

// Takes one item of a window's budget; false, with a log line naming the
// key, when the window has no room left for it.
bool TakeFromBudget(int& left, const QString& section, const char* what)
{
    if (left <= 0) {
        LogTrace("Chart settings: %s not loaded, the window holds no more %s", section, what);
        return false;
    }
    --left;
    return true;
}

// Stored parameters an indicator can compute with: periods and shifts no
// chart could use are no parameters of a working chart.
bool StoredParamsInRange(const INDPARAMS& p)
{
    constexpr int32_t kMostPeriods = 1000000;
    for (const int32_t periods : {p.Periods1, p.Periods2, p.Periods3, p.Periods4}) {
        if (periods < 0 || periods > kMostPeriods)
            return false;
    }
    if (p.HShift < -kMostPeriods || p.HShift > kMostPeriods || p.PolyOrder < 0 || p.PolyOrder > 7)
        return false;
    for (const double v : {double(p.VShift), double(p.Level1), double(p.Level2), double(p.Level3), p.Deviations,
                           p.InitialStep, p.MaximumStep}) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

void SaveIndicator(CProfile& profile, const QString& section, const CGraphIndicator& indicator)
{
    WriteFields<CGraph>(profile, section, indicator, LookFields());
    profile.WriteProfileInt(section, QStringLiteral("Kind"), indicator.m_nKind);
    static_assert(std::is_trivially_copyable_v<INDPARAMS>);
    QByteArray params(sizeof(INDPARAMS), Qt::Uninitialized);
    std::memcpy(params.data(), &indicator.m_params, sizeof(INDPARAMS));
    profile.WriteProfileBinary(section, QStringLiteral("Params"), params);
}

void LoadIndicator(const CProfile& profile, const QString& section, CGraph& graph, LoadBudget& budget)
{
    if (!profile.HasSection(section) || !TakeFromBudget(budget.indicators, section, "indicators"))
        return;
    const IndicatorKind kind = profile.GetProfileInt(section, QStringLiteral("Kind"), IK_MA);
    if (kind < 0 || kind >= kIndicatorKindCount)
        return;
    auto indicator = std::make_unique<CGraphIndicator>(&graph, graph.NextIndicatorId());
    indicator->SetKind(kind);
    QByteArray params;
    // Parameters of another kind or build are not taken: the kind's own stay.
    if (profile.GetProfileBinary(section, QStringLiteral("Params"), params) && params.size() == qsizetype(sizeof(INDPARAMS))) {
        INDPARAMS stored;
        std::memcpy(&stored, params.constData(), sizeof(INDPARAMS));
        if (stored.IndID == indicator->m_params.IndID && StoredParamsInRange(stored))
            indicator->m_params = stored;
        else if (stored.IndID == indicator->m_params.IndID)
            LogTrace("Chart settings: %s\\Params out of range, the indicator's own are kept", section);
    }
    ReadFields<CGraph>(profile, section, *indicator, LookFields());
    indicator->UpdateName();
    graph.m_indicators.push_back(std::move(indicator));
}

void SaveGraph(CProfile& profile, const QString& section, const CGraph& graph)
{
    WriteFields<CGraph>(profile, section, graph, LookFields());
    WriteFields<CGraph>(profile, section, graph, GraphFields());
    if (graph.m_msSource.m_bSet) {
        profile.WriteProfileString(section, QStringLiteral("MetaStockFolder"), graph.m_msSource.m_strFolder);
        QByteArray record(sizeof(master_record), Qt::Uninitialized);
        std::memcpy(record.data(), &graph.m_msSource.m_record, sizeof(master_record));
        profile.WriteProfileBinary(section, QStringLiteral("MetaStockRecord"), record);
    }
    profile.WriteProfileInt(section, kCount, int(graph.m_indicators.size()));
    for (size_t k = 0; k < graph.m_indicators.size(); ++k)
        SaveIndicator(profile, Child(section, "Indicator", k), *graph.m_indicators[k]);
}

void LoadGraph(const CProfile& profile, const QString& section, CChartPage& page, LoadBudget& budget)
{
    // A count beyond the graphs stored makes none of its own.
    if (!profile.HasSection(section) || !TakeFromBudget(budget.graphs, section, "graphs"))
        return;
    const QString key = profile.GetProfileString(section, QStringLiteral("Key"));
    const int slot = profile.GetProfileInt(section, QStringLiteral("Slot"), -1);
    CGraph* graph = page.NewGraph(slot, key, int(page.m_graphs.size()),
                                  profile.GetProfileString(section, QStringLiteral("Name")), QString());
    ReadFields<CGraph>(profile, section, *graph, LookFields());
    ReadFields<CGraph>(profile, section, *graph, GraphFields());
    // The key and slot the graph was made for stay its own.
    graph->m_strKey = key;
    graph->m_nSlot = slot;
    QByteArray record;
    if (profile.GetProfileBinary(section, QStringLiteral("MetaStockRecord"), record)
        && record.size() == qsizetype(sizeof(master_record))) {
        master_record stored;
        std::memcpy(&stored, record.constData(), sizeof(master_record));
        graph->m_msSource = MakeMsDataSource(profile.GetProfileString(section, QStringLiteral("MetaStockFolder")), stored);
    }
    const int indicators = StoredCount(profile, section, kMostIndicatorsPerGraph);
    for (int k = 0; k < indicators; ++k)
        LoadIndicator(profile, Child(section, "Indicator", size_t(k)), *graph, budget);
}

} // namespace

void CChart::SavePages()
{
    CProfile* profile = AppProfile();
    if (!profile)
        return;
    const QString base = BuildSettingsKey(kPages);
    // The pages as they are now, none of an earlier save left over.
    profile->DeleteProfileEntry(base);
    profile->WriteProfileInt(base, kCount, int(m_pages.size()));
    profile->WriteProfileInt(base, QStringLiteral("PaneMode"), m_nPaneMode);
    for (size_t i = 0; i < m_pages.size(); ++i) {
        CChartPage& page = *m_pages[i];
        const QString section = Child(base, "Page", i);
        WriteFields<CChartPage>(*profile, section, page, PageFields());
        for (const ToolEntry& t : ToolEntries())
            profile->WriteProfileInt(section, QString::fromLatin1(t.name), t.tool(page).IsVisible() ? 1 : 0);
        for (const NavigatorEntry& e : NavigatorEntries())
            profile->WriteProfileInt(section, QString::fromLatin1(e.name), e.get(page.m_Navigator));
        profile->WriteProfileInt(section, kCount, int(page.m_graphs.size()));
        for (size_t j = 0; j < page.m_graphs.size(); ++j)
            SaveGraph(*profile, Child(section, "Graph", j), *page.m_graphs[j]);
    }
}

bool CChart::LoadPages()
{
    const CProfile* profile = AppProfile();
    const QString base = BuildSettingsKey(kPages);
    if (!profile || !profile->HasEntry(base, kCount))
        return false;
    m_pages.clear();
    LoadBudget budget;
    const int pages = StoredCount(*profile, base, kMostPages);
    for (int i = 0; i < pages; ++i) {
        const QString section = Child(base, "Page", size_t(i));
        // A count beyond the pages stored makes none of its own.
        if (!profile->HasSection(section))
            continue;
        auto page = std::make_unique<CChartPage>(this, NextPageId(), QString(), QString());
        page->m_chartSlots.resize(kChartSlotCount);
        ReadFields<CChartPage>(*profile, section, *page, PageFields());
        for (const ToolEntry& t : ToolEntries()) {
            CChartTool& tool = t.tool(*page);
            tool.SetVisible(profile->GetProfileInt(section, QString::fromLatin1(t.name), tool.IsVisible() ? 1 : 0) != 0);
        }
        LoadNavigator(*profile, section, page->m_Navigator);
        const int32_t currentGraph = page->m_nCurrentGraph;
        const int graphs = StoredCount(*profile, section, kMostGraphsPerPage);
        for (int j = 0; j < graphs; ++j)
            LoadGraph(*profile, Child(section, "Graph", size_t(j)), *page, budget);
        page->m_nCurrentGraph = currentGraph;
        if (page->m_nInterval <= 0)
            page->m_nInterval = PeriodIndexToSeconds(page->m_nPeriodIndex);
        page->UpdateGraphStyles();
        m_pages.push_back(std::move(page));
    }
    m_nPaneMode = profile->GetProfileInt(base, QStringLiteral("PaneMode"), m_nPaneMode) == 0 ? 0 : 1;
    InvalidateAll();
    return true;
}
