/*
 * Edits the graphs of one chart page through copies, so the page keeps its graphs unchanged until
 * ApplyItems merges the copies back. Opening goes from the "Graphs" row to the editor: the live
 * page is looked up, its graphs are copied in, and the dialog runs. Changes in the grid go into
 * the selected copies. ApplyItems matches copies and graphs by id, adds, removes and updates, then
 * reloads or repaints the chart as far as the differences call for. Both sides rely on m_pPage,
 * which has to be set before copies are made.
 */
#include "charteditors/GraphCollection.h"

#include "app/AppSettings.h"
#include "app/VormlinkApp.h"
#include "charteditors/AddGraphDlg.h"
#include "charts/Chart.h"
#include "charts/ChartColors.h"
#include "charts/ChartHost.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"
#include "controls/ListCtrlEx.h"
#include "resources/strings/StringTable.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

// A NaN on either side counts as a difference, even NaN against NaN.
bool ScalingDiffers(double a, double b)
{
    return std::isnan(a) || std::isnan(b) || a != b;
}

} // namespace

using namespace graphrows;

CGraphCollectionEditor::CGraphCollectionEditor(QWidget* parent) : CCollectionEditor(parent)
{
    // -1 marks a row that has no grid item, which holds for the whole table until BuildProperties
    // runs.
    m_rowIds.fill(-1);
}

CGraphCollectionEditor::~CGraphCollectionEditor()
{
    // The copies are freed here because a virtual call made from the base destructor would no
    // longer reach this class's DeleteItems.
    DeleteItems();
}

void CGraphCollectionEditor::FreeItems()
{
    CCollectionEditor::FreeItems();
    // The next opener names its page, or the chart's current one is taken.
    m_pPage = nullptr;
}

void CGraphCollectionEditor::SetOwner(CChart* chart, int slot, uint8_t flags)
{
    (void)flags;
    // The chart is kept as a plain pointer and not owned, so it has to outlive its use here. The
    // flags have no effect.
    m_pChart = chart;
    m_nSlot = slot;
}

void CGraphCollectionEditor::AddItem(const CGraph& graph)
{
    // Done before the base call so that a copy made by CreateItem already gets this page. A page
    // named earlier wins over the graph's own.
    if (!m_pPage)
        m_pPage = graph.m_pPage;
    CCollectionEditor::AddItem(&graph);
}

int CGraphCollectionEditor::DoModal(QWidget* owner)
{
    return graphrows::RunEditor(*this, owner);
}

CGraph* CGraphCollectionEditor::Copy(size_t index) const
{
    // An index past the end gives null. The copy stays owned by the editor.
    return index < m_items.size() ? static_cast<CGraph*>(m_items[index]) : nullptr;
}

// The id has to be free among the copies and on the page. If graph 5 was removed from the copies
// but is still on the page, a new graph numbered 5 would be taken by ApplyItems for the old one
// and overwrite it instead of replacing it.
int CGraphCollectionEditor::NextGraphId() const
{
    int id = CCollectionEditor::NextItemId();
    if (m_pPage)
        id = std::max(id, m_pPage->NextGraphId());
    return id;
}

void CGraphCollectionEditor::Init()
{
    m_strName = QStringLiteral("GraphCollectionEditor");
    m_strTitle = QStringLiteral("Graph Collection Editor");
    // A page set beforehand is kept; the chart's current page is just the fallback.
    if (!m_pPage && m_pChart)
        m_pPage = m_pChart->GetCurrentPage();
}

ICollectionItem* CGraphCollectionEditor::CreateItem(const void* source)
{
    // The source arrives untyped and is cast without a check, so callers must pass a CGraph, as
    // AddItem does. A null source gives null.
    const auto* graph = static_cast<const CGraph*>(source);
    if (!graph)
        return nullptr;
    auto* copy = new CGraph(0);
    copy->m_pPage = m_pPage;
    copy->CopyFrom(*graph);
    return copy;
}

bool CGraphCollectionEditor::DeleteItem(ICollectionItem* item)
{
    // Frees the object but leaves its pointer in m_items; dropping that entry is up to the caller.
    delete static_cast<CGraph*>(item);
    return true;
}

void CGraphCollectionEditor::DeleteItems()
{
    for (ICollectionItem* item : m_items)
        delete static_cast<CGraph*>(item);
    m_items.clear();
}

// Resets in place, so the pointer held in m_items stays valid. Whatever is to survive must be put
// into the fresh graph before CopyFrom writes it over the copy; the page pointer is saved and put
// back for the same reason.
void CGraphCollectionEditor::ResetItem(ICollectionItem* item)
{
    auto* copy = static_cast<CGraph*>(item);
    CGraph fresh;
    KeepOnReset(fresh, *copy);
    fresh.m_crEmpty = copy->m_crEmpty;
    CChartPage* page = copy->m_pPage;
    copy->CopyFrom(fresh);
    copy->m_pPage = page;
}

bool CGraphCollectionEditor::AddNewItem()
{
    const CVormlinkApp* app = CVormlinkApp::Instance();
    // Without an application object the editor's own slot is used, with a negative one raised to
    // 0.
    CAddGraphDialog dialog(app ? app->CurrentSlot() : std::max(m_nSlot, 0));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    AddSecurities(dialog.m_securities);
    return true;
}

void CGraphCollectionEditor::AddSecurities(const std::vector<CSecurity>& securities)
{
    for (const CSecurity& s : securities) {
        // The id is asked for again on each pass, after the previous graph has joined m_items, so
        // that several securities added together get different ids.
        auto* graph = new CGraph(NextGraphId());
        graph->m_pPage = m_pPage;
        // Trimming works on the joined text, so blanks between board and code stay: "AB " and "X "
        // give "AB X".
        graph->m_strKey = (s.board + s.code).trimmed();
        // Only the trailing blanks go: a name may be indented on purpose.
        QString name = s.displayName;
        while (!name.isEmpty() && name.back().isSpace())
            name.chop(1);
        graph->m_strName = name;
        graph->m_nSlot = s.slot;
        graph->m_strHistoryMarket = s.name.trimmed();
        graph->m_nHistoryDepth = s.historyDepth;
        graph->m_bSkipEmptySessions = s.skip;
        if (m_pPage) {
            if (!m_pPage->m_styles.empty()) {
                // Styles are handed out in turn by the number of copies present. With 4 styles, a
                // graph added to 2 others takes style 3, and one added to 3 others takes style 0.
                const CGraphStyle& style = m_pPage->m_styles[(m_items.size() + 1) % m_pPage->m_styles.size()];
                graph->m_nGraphType = style.m_nGraphType;
                graph->m_crUp = style.m_crUp;
                graph->m_crDown = style.m_crDown;
                graph->m_crFlat = style.m_crFlat;
                graph->m_crEmpty = style.m_crEmpty;
            } else {
                // Without styles just the rising colour is chosen, to contrast with the page; the
                // other colours keep the graph's defaults.
                graph->m_crUp = ChartContrastColor(m_pPage, kAutomaticColour);
            }
        }
        // Ownership passes to m_items, and DeleteItems frees the graph. The page learns of it in
        // ApplyItems.
        m_items.push_back(graph);
    }
}

void CGraphCollectionEditor::ApplyItems()
{
    CChartPage* page = m_pPage;
    if (!page)
        return;
    // Counts differences that require the page's data to be reset and reloaded; just zero or
    // non-zero matters. Ticker changes are counted separately because they also refresh the order
    // books.
    int structural = 0;
    int tickers = 0;
    // Gives the graph's current index, or -1. Indexes must be looked up afresh, since adding,
    // removing and swapping below move the graphs.
    auto findGraph = [page](int id) -> int {
        for (size_t j = 0; j < page->m_graphs.size(); ++j)
            if (page->m_graphs[j]->m_nId == id)
                return int(j);
        return -1;
    };

    // Copies of graphs the page does not have are added.
    for (ICollectionItem* item : m_items) {
        const auto* copy = static_cast<const CGraph*>(item);
        if (findGraph(copy->m_nId) >= 0)
            continue;
        auto graph = std::make_unique<CGraph>();
        graph->m_pPage = page;
        graph->CopyFrom(*copy);
        graph->m_pPage = page;
        graph->UpdateColors();
        // An inactive new graph does not by itself cause a reload.
        if (graph->m_bActive)
            ++structural;
        page->m_graphs.push_back(std::move(graph));
    }

    // Graphs without a copy were removed in the editor.
    for (size_t j = page->m_graphs.size(); j-- > 0;) {
        // Walking from the end keeps the indexes still to be visited valid when a graph is taken
        // out. With no copies left, the page loses its graphs altogether.
        const int id = page->m_graphs[j]->m_nId;
        const bool kept = std::any_of(m_items.begin(), m_items.end(),
                                      [id](const ICollectionItem* item) { return item->GetItemId() == id; });
        if (!kept) {
            page->RemoveGraph(id);
            ++structural;
        }
    }

    // The rest take the copies' settings and the editor's order.
    for (size_t i = 0; i < m_items.size(); ++i) {
        const auto* copy = static_cast<const CGraph*>(m_items[i]);
        const int j = findGraph(copy->m_nId);
        if (j < 0)
            continue;
        CGraph* graph = page->m_graphs[size_t(j)].get();
        bool clearHistory = false;
        bool rescale = false;
        // The comparisons have to come before CopyFrom, which overwrites the old settings they
        // look at.
        const bool tickerChanged = copy->m_strKey != graph->m_strKey;
        if (tickerChanged) {
            ++structural;
            ++tickers;
            clearHistory = true;
        }
        structural += int(copy->m_bActive != graph->m_bActive) + int(copy->m_strGroup != graph->m_strGroup) +
                      int(copy->m_nSlot != graph->m_nSlot) + int(CMsDataSource::Differs(copy->m_msSource, graph->m_msSource));
        for (bool historyChanged : {copy->m_strHistoryMarket != graph->m_strHistoryMarket,
                                    copy->m_nHistoryDepth != graph->m_nHistoryDepth,
                                    copy->m_bSkipEmptySessions != graph->m_bSkipEmptySessions}) {
            if (historyChanged) {
                ++structural;
                clearHistory = true;
            }
        }
        // A different server discards the loaded history but, taken alone, does not count as
        // structural.
        if (copy->m_strHistoryServer != graph->m_strHistoryServer)
            clearHistory = true;
        structural += int(ScalingDiffers(copy->m_dHistoryPriceScaling, graph->m_dHistoryPriceScaling)) +
                      int(ScalingDiffers(copy->m_dHistoryVolumeScaling, graph->m_dHistoryVolumeScaling));
        // These two settings make the cached scale range outdated, so it is marked invalid once
        // the new settings are in.
        if (copy->m_nGraphType != graph->m_nGraphType || copy->m_nLastValueField != graph->m_nLastValueField)
            rescale = true;
        {
            // The history loader reads and writes these under the lock.
            std::lock_guard<std::mutex> lock(HistoryLock());
            graph->CopyFrom(*copy);
            graph->m_pPage = page;
            if (tickerChanged)
                graph->ClearPriceBuffers();
            if (clearHistory)
                graph->ClearHistory();
            if (rescale)
                graph->GetScaleRange()->m_bCacheValid = 0;
        }
        graph->UpdateColors();
        // Brings the graph to its copy's position; places before i are already settled. For page
        // order 1, 2, 3 and copies 3, 1, 2, the first swap gives 3, 2, 1 and the second 3, 1, 2. A
        // new order alone causes a repaint, not a reload.
        if (j != int(i) && i < page->m_graphs.size())
            std::swap(page->m_graphs[i], page->m_graphs[size_t(j)]);
    }

    if (structural > 0) {
        page->ResetData();
        page->ClearChartSlots();
        page->m_bDataChanged = 1;
        if (m_pChart && m_pChart->m_pHost) {
            CChartMessageEvent reload(WM_CHART_RELOAD);
            // sendEvent returns after the host has handled the event, so an event on the stack is
            // fine and the reload request is delivered before the steps below.
            QCoreApplication::sendEvent(m_pChart->m_pHost, &reload);
        }
    }
    if (tickers > 0)
        page->RefreshOrderbooks();
    page->UpdateGraphStyles();
    if (m_pChart) {
        // The chart takes the page number counted from 0, one less than the id: page id 3 gives 2.
        m_pChart->m_nInvalidatedPage = page->m_nId - 1;
        ++page->m_nRepaintCounter;
        m_pChart->update(page->m_rcPage.Pixels());
    }
}

std::vector<CGraph*> CGraphCollectionEditor::SelectedCopies() const
{
    std::vector<CGraph*> copies;
    // The list stores ICollectionItem pointers as void, so the cast goes back through that type
    // first; casting straight to CGraph could give a wrong address.
    for (void* data : SelectedItemData(MemberList()))
        copies.push_back(static_cast<CGraph*>(static_cast<ICollectionItem*>(data)));
    return copies;
}

void CGraphCollectionEditor::BuildProperties()
{
    CPropertyGrid* grid = Grid();
    const std::vector<CGraph*> copies = SelectedCopies();
    // Ids from the previous selection are dropped first, so that SetItemProperty cannot match a
    // row that is not rebuilt.
    m_rowIds.fill(-1);
    m_nIndicatorsId = -1;
    const int pageDepth = m_pPage ? m_pPage->m_nHistoryDepth : 0;
    const CVormlinkApp* app = CVormlinkApp::Instance();
    const QString server = app ? HistoryServer(app->m_settings) : QString();
    for (int section = 0; section < kSectionCount; ++section) {
        const int sectionId = grid->AddSection(LoadResString(kSectionTextIds[section]));
        m_sectionIds[size_t(section)] = sectionId;
        for (int row = 0; row < kRowCount; ++row) {
            const RowDef& def = kRows[row];
            if (def.section != section)
                continue;
            if (def.kind == RowKind::Indicators) {
                // Indicators belong to a single graph, so the row appears for exactly one selected
                // copy. Its id is kept apart from m_rowIds, and SetItemProperty therefore passes
                // over it.
                if (copies.size() == 1) {
                    m_indicatorsItem.Set(m_pChart, m_pPage, copies.front(), m_nSlot);
                    m_nIndicatorsId = grid->AddCustomItem(sectionId, RowCaption(row), &m_indicatorsItem, true, false);
                }
                continue;
            }
            bool common = false;
            const RowValue first =
                FirstValue(copies, def.kind, [row](const auto& copy) { return ReadRow(copy, row); }, common);
            RowExtras extras;
            // The hint shows the page's depth, with the singular for 1: "1 day", but "0 days" and
            // "5 days".
            if (def.kind == RowKind::IntAuto)
                extras.automatic = pageDepth == 1 ? QStringLiteral("<Automatic: %1 day>").arg(pageDepth)
                                                  : QStringLiteral("<Automatic: %1 days>").arg(pageDepth);
            else if (def.kind == RowKind::TextHint)
                extras.hint = row == kHistoryServerRow ? QStringLiteral("<Automatic: %1>").arg(server)
                                                       : QStringLiteral("<Automatic>");
            else if (def.kind == RowKind::Combo)
                extras.list = row == 15 ? GraphTypeNames() : PriceFieldNames();
            if (def.kind == RowKind::Colour) {
                // The item is found by the row's distance from kFirstColourRow, so colour rows
                // must stay together from there on. The grid receives a pointer to it, which is
                // why it is a member and not a local.
                CColorItem& item = m_colorItems[size_t(row - kFirstColourRow)];
                item.m_crColor = ColorRef(first.i);
                item.m_bDefined = common ? 1 : 0;
                extras.custom = &item;
            } else if (def.kind == RowKind::MetaStock) {
                m_msItem.SetSource(first.ms);
                extras.custom = &m_msItem;
            }
            const int id = AddRowItem(grid, sectionId, def, RowCaption(row), first, common, extras);
            if (def.kind == RowKind::MetaStock)
                m_msItem.m_bDefined = common;
            m_rowIds[size_t(row)] = id;
            m_rowValues[size_t(row)] = first;
        }
    }
}

void CGraphCollectionEditor::SetItemProperty(int itemId, qint64 value)
{
    // Items outside the row table and rows that are not editable are ignored.
    const int row = RowOfItem(m_rowIds, itemId);
    if (row < 0)
        return;
    const RowDef& def = kRows[row];
    if (!def.editable)
        return;
    RowValue v = ReadGridRow(Grid(), def, itemId, value);
    // The MetaStock source lives in its custom item, so it is read from there and not from the
    // grid's value.
    if (def.kind == RowKind::MetaStock)
        v.ms = m_msItem.Source();
    m_rowValues[size_t(row)] = v;
    // One entry goes to the whole selection, overwriting values that differed between the copies.
    for (CGraph* copy : SelectedCopies())
        WriteRow(*copy, row, v);
}

CGraphCollectionEditor& AppGraphEditor()
{
    return graphrows::ApplicationEditor<CGraphCollectionEditor>();
}

// --- The "Graphs" row of the page editor ----------------------------------------------------------------

CChartPage* CGraphCollectionItem::LivePage() const
{
    if (!m_pChart || !m_pPage)
        return nullptr;
    // Matching is by id, not by address, so m_pPage may be a separate object standing for the
    // chart's page. The result is null once the chart has no page with that id.
    for (size_t i = m_pChart->m_pages.size(); i-- > 0;)
        if (m_pChart->m_pages[i]->m_nId == m_pPage->m_nId)
            return m_pChart->m_pages[i].get();
    return nullptr;
}

QString CGraphCollectionItem::Text() const
{
    const CChartPage* page = LivePage();
    // Counts the graphs on the live page, for example "(Collection[3])", and shows 0 when that
    // page is gone.
    return QStringLiteral("(Collection[%1])").arg(page ? int(page->m_graphs.size()) : 0);
}

void CGraphCollectionItem::Draw(QPainter& dc, const QRect& rect, bool)
{
    QRect r = rect;
    r.setLeft(r.left() + CPropertyGrid::TextMargin);
    dc.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                dc.fontMetrics().elidedText(Text(), Qt::ElideRight, r.width()));
}

bool CGraphCollectionItem::OnEditDialog()
{
    CChartPage* page = LivePage();
    if (!page)
        return false;
    CGraphCollectionEditor& editor = AppGraphEditor();
    // Has to run before the page is named, because FreeItems sets m_pPage to null.
    editor.FreeItems();
    // The copies merge into this page, whichever page the chart shows.
    editor.SetTargetPage(page);
    editor.SetOwner(m_pChart, m_nSlot, 0);
    // Copies are added in the page's order, which ApplyItems later takes as the order to
    // establish.
    for (const auto& graph : page->m_graphs)
        editor.AddItem(*graph);
    return editor.DoModal(m_pGrid) == 1;
}
