/*
 * Lets the user edit a chart's pages on private copies and merges the result into the live chart
 * when it is applied. OnEditDialog fills the editor with one copy for each page and runs the
 * dialog; the grid is built from the table in PageRows, and an entry goes through its row's setter
 * into the selected copies. ApplyItems then matches copies to pages by id, first adding, then
 * removing, then updating and reordering. The list m_items owns the copies, and m_rowIds ties a
 * grid item back to its table row.
 */
#include "charteditors/PageCollection.h"

#include "charteditors/PageRows.h"
#include "charts/Chart.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "controls/ListCtrlEx.h"

#include <QDateTime>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Rows compare as the user reads them: doubles as numbers (a NaN matches
// nothing), everything else by value.
bool Same(const QVariant& a, const QVariant& b, GridRowKind kind)
{
    if (kind == GridRowKind::Double)
        return a.toDouble() == b.toDouble();
    return a == b;
}

QString Format(const QString& format)
{
    return format;
}

} // namespace

CPageCollectionEditor::CPageCollectionEditor(CChart* chart)
    : m_pChart(chart)
{
    for (CColorItem& item : m_colours)
        item.m_crColor = item.m_crColorSaved = kAutomaticColour;
}

// Virtual calls from the base destructor no longer reach this class, so the copies have to be
// freed here, while DeleteItems can still treat them as chart pages.
CPageCollectionEditor::~CPageCollectionEditor()
{
    DeleteItems();
}

int CPageCollectionEditor::DoModal(QWidget* owner)
{
    // The flags are passed on because setParent without them clears the window flags and would
    // turn the dialog into an embedded child. A null owner keeps the present parent.
    if (owner && parentWidget() != owner)
        setParent(owner, windowFlags() | Qt::Dialog);
    return CCollectionEditor::DoModal() == QDialog::Accepted ? 1 : 0;
}

std::vector<CChartPage*> CPageCollectionEditor::Copies() const
{
    std::vector<CChartPage*> copies;
    for (ICollectionItem* item : m_items)
        copies.push_back(static_cast<CChartPage*>(item));
    return copies;
}

// Captions repeat across sections, such as "Visible" in Basic and in Legend, so both strings must
// match exactly. An unknown pair gives -1, which RowItemId passes on as -1.
int CPageCollectionEditor::RowIndex(const QString& section, const QString& caption)
{
    const std::vector<PageRow>& rows = PageRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].caption == caption && PageSections()[size_t(rows[i].section)].title == section)
            return int(i);
    return -1;
}

std::unique_ptr<CChartPage> CPageCollectionEditor::NewPage(int id) const
{
    return std::make_unique<CChartPage>(m_pChart, id, QString(), QString());
}

// --- copies ------------------------------------------------------------------------------------------------

ICollectionItem* CPageCollectionEditor::CreateItem(const void* source)
{
    if (!source)
        return nullptr;
    std::unique_ptr<CChartPage> copy = NewPage(0);
    // The source must point to a CChartPage, as AddItem passes it, because a cast from void can
    // neither adjust nor check the pointer. The caller takes over the released copy.
    copy->CopyFrom(*static_cast<const CChartPage*>(source));
    return copy.release();
}

bool CPageCollectionEditor::DeleteItem(ICollectionItem* item)
{
    delete static_cast<CChartPage*>(item);
    return true;
}

// Puts the copy back to a new page's defaults but keeps its identity. Id, name and caption go onto
// the fresh page first, because CopyFrom would otherwise bring in id 0 and ApplyItems could no
// longer pair the copy with its page.
void CPageCollectionEditor::ResetItem(ICollectionItem* item)
{
    auto* copy = static_cast<CChartPage*>(item);
    std::unique_ptr<CChartPage> fresh = NewPage(0);
    fresh->m_nId = copy->m_nId;
    fresh->m_strName = copy->m_strName;
    fresh->m_strCaption = copy->m_strCaption;
    copy->CopyFrom(*fresh);
}

bool CPageCollectionEditor::AddNewItem()
{
    // Above every copy and every live page: a page removed in the list but
    // still in the chart must not lend its id (and its graphs) to the new one.
    int id = NextItemId();
    // With 4 as the next id in the list and a live page of id 6, the new page gets 7.
    if (m_pChart)
        for (const auto& page : m_pChart->m_pages)
            id = std::max(id, int(page->m_nId) + 1);
    m_items.push_back(NewPage(id).release());
    return true;
}

void CPageCollectionEditor::DeleteItems()
{
    for (ICollectionItem* item : m_items)
        delete static_cast<CChartPage*>(item);
    m_items.clear();
}

// --- set-up and grid -----------------------------------------------------------------------------------

void CPageCollectionEditor::Init()
{
    m_strName = QStringLiteral("PageCollectionEditor");
    m_strTitle = QStringLiteral("Page Collection Editor");
    if (auto* reset = findChild<QPushButton*>(QStringLiteral("ctl%1").arg(IDC_RESET)))
        reset->setVisible(false);
}

// The selection model promises no row order; sorting makes the front copy the topmost selected
// one, whose values BuildProperties compares the others with. Rows without item data are left out.
std::vector<CChartPage*> CPageCollectionEditor::SelectedCopies() const
{
    std::vector<int> rows;
    CListCtrlEx* list = MemberList();
    for (const QModelIndex& index : list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    std::vector<CChartPage*> copies;
    for (int row : rows)
        if (auto* copy = static_cast<CChartPage*>(list->GetItemData(row).value<void*>()))
            copies.push_back(copy);
    return copies;
}

// Adds the table's rows section by section and records each grid item id under the row's table
// index. With nothing selected, the rows other than Graphs still appear, undefined and with zero
// or empty values. With several pages, a row is undefined as soon as one page differs from the
// first.
void CPageCollectionEditor::BuildProperties()
{
    CPropertyGrid* grid = Grid();
    const std::vector<PageRow>& rows = PageRows();
    const std::vector<PageSection>& sections = PageSections();
    const std::vector<CChartPage*> selected = SelectedCopies();
    m_rowIds.assign(rows.size(), -1);
    m_rowValues.resize(rows.size());
    m_sectionIds.fill(-1);
    size_t colour = 0;
    for (size_t s = 0; s < sections.size(); ++s) {
        const int section = grid->AddSection(sections[s].title);
        m_sectionIds[size_t(sections[s].place)] = section;
        for (size_t i = 0; i < rows.size(); ++i) {
            const PageRow& row = rows[i];
            if (row.section != int(s))
                continue;
            if (row.kind == GridRowKind::Graphs) {
                // This row edits the graphs of a single page, so for none or several selected it
                // is left out and its id stays -1.
                if (selected.size() != 1)
                    continue;
                m_graphsItem.m_pChart = m_pChart;
                m_graphsItem.m_pPage = selected.front();
                m_graphsItem.m_nSlot = m_nSlot;
                m_rowIds[i] = grid->AddCustomItem(section, row.caption, &m_graphsItem, true, false);
                continue;
            }
            QVariant value;
            bool undefined = selected.empty();
            if (!selected.empty()) {
                value = row.get(*selected.front());
                for (size_t k = 1; k < selected.size(); ++k)
                    if (!Same(row.get(*selected[k]), value, row.kind)) {
                        undefined = true;
                        break;
                    }
            }
            int id = -1;
            switch (row.kind) {
            case GridRowKind::Bool:
                id = grid->AddBoolItem(section, row.caption, value.toBool(), row.editable, undefined);
                break;
            case GridRowKind::Int:
                id = grid->AddIntItem(section, row.caption, value.toInt(), Format(row.format), row.editable, undefined);
                break;
            case GridRowKind::Double:
                id = grid->AddDoubleItem(section, row.caption, value.toDouble(), row.format, row.editable, undefined);
                break;
            case GridRowKind::Text:
                id = grid->AddStringItem(section, row.caption, value.toString(), row.editable, undefined);
                break;
            case GridRowKind::Combo:
                id = grid->AddComboItem(section, row.caption, row.list, value.toInt(), row.editable, undefined);
                break;
            case GridRowKind::Pair: {
                const QPoint p = value.toPoint();
                id = grid->AddPairItem(section, row.caption, PropertyPair{p.x(), p.y()}, QString(), row.editable,
                                       undefined);
                break;
            }
            case GridRowKind::DateTime: {
                // No start time is the empty date, so that two pages without
                // one agree.
                PropertyDate date;
                const qint64 seconds = value.toLongLong();
                if (seconds == 0)
                    date.status = OleDateNull;
                else
                    date.value = QDateTime::fromSecsSinceEpoch(seconds);
                id = grid->AddDateTimeItem(section, row.caption, date, QString(), row.editable, undefined);
                break;
            }
            case GridRowKind::Colour: {
                // The grid gets a pointer, so each colour row needs an item of its own that
                // outlives this call. The table has 13 colour rows and m_colours 13 items; another
                // colour row needs kColourRows raised with it, as the index is not checked.
                CColorItem& item = m_colours[colour++];
                item.m_crColor = item.m_crColorSaved = selected.empty() ? kAutomaticColour : value.toUInt();
                id = grid->AddCustomItem(section, row.caption, &item, row.editable, undefined);
                break;
            }
            case GridRowKind::Graphs: break;
            }
            m_rowIds[i] = id;
        }
    }
}

void CPageCollectionEditor::SetItemProperty(int itemId, qint64 value)
{
    const auto found = std::find(m_rowIds.begin(), m_rowIds.end(), itemId);
    // Rows not in the grid also hold -1, so a negative id has to be refused or it would match the
    // first of them.
    if (itemId < 0 || found == m_rowIds.end())
        return;
    const size_t index = size_t(found - m_rowIds.begin());
    const PageRow& row = PageRows()[index];
    CPropertyGrid* grid = Grid();
    QVariant entered;
    // A colour arrives in value itself, because ReadGridRow refuses that kind. It refuses Graphs
    // too, so the null setter of that row is not reached.
    if (row.kind == GridRowKind::Colour)
        entered = uint(COLORREF(value));
    else if (!ReadGridRow(*grid, itemId, row.kind, entered))
        return;
    m_rowValues[index] = entered;
    for (CChartPage* copy : SelectedCopies())
        row.set(*copy, entered);

    // Interval and period follow each other in the grid; the copies take
    // the other one when the editor applies.
    const int interval = RowIndex(QStringLiteral("Chart Pane"), QStringLiteral("Interval"));
    const int period = RowIndex(QStringLiteral("Chart Pane"), QStringLiteral("Period"));
    // Only the grid is changed here. If a caption or section title is renamed in the table but not
    // here, RowIndex returns -1 and the two rows silently stop following each other.
    if (int(index) == period && RowItemId(interval) >= 0)
        grid->SetItemInt(RowItemId(interval), PeriodIndexToSeconds(entered.toInt()));
    else if (int(index) == interval && RowItemId(period) >= 0)
        grid->SetItemInt(RowItemId(period), PeriodSecondsToIndex(entered.toInt()));
}

// --- the merge -------------------------------------------------------------------------------------------

void CPageCollectionEditor::ApplyItems()
{
    if (!m_pChart)
        return;
    CChart& chart = *m_pChart;
    auto& pages = chart.m_pages;
    const std::vector<CChartPage*> copies = Copies();
    auto findPage = [&](int id) {
        for (size_t j = 0; j < pages.size(); ++j)
            if (pages[j]->m_nId == id)
                return int(j);
        return -1;
    };

    // 1. Pages added in the list.
    for (CChartPage* copy : copies) {
        // Adding before removing means that a list which replaces every page does not empty the
        // chart in between.
        if (findPage(copy->m_nId) >= 0)
            continue;
        std::unique_ptr<CChartPage> page = NewPage(0);
        page->CopyFrom(*copy);
        pages.push_back(std::move(page));
        pages.back()->UpdateGraphStyles();
    }

    // 2. Pages removed from the list.
    for (size_t j = pages.size(); j-- > 0;) {
        // Going from the end, a removal does not shift the pages still to be visited.
        const int id = pages[j]->m_nId;
        const bool kept = std::any_of(copies.begin(), copies.end(), [id](const CChartPage* c) { return c->m_nId == id; });
        if (kept || !chart.RemovePage(id))
            continue;
        // With index 2 current and the page at index 1 removed, the current index drops to 1 and
        // still means the same page.
        if (int(j) <= chart.m_nCurrentPage)
            --chart.m_nCurrentPage;
    }
    // The first page removed while current hands over to the new first.
    if (chart.m_nCurrentPage < 0 && !pages.empty())
        chart.m_nCurrentPage = 0;

    // 3. Pages changed and moved.
    for (size_t i = 0; i < copies.size(); ++i) {
        CChartPage* copy = copies[i];
        const int j = findPage(copy->m_nId);
        if (j < 0)
            continue;
        CChartPage& page = *pages[size_t(j)];
        // The period wins when both were changed: the interval is recomputed from it first, and
        // the period then follows from that interval. If only the interval changed, only the
        // second step acts. Both must run before the comparisons below, which look at the final
        // pair.
        if (copy->m_nPeriodIndex != page.m_nPeriodIndex)
            copy->m_nInterval = PeriodIndexToSeconds(copy->m_nPeriodIndex);
        if (copy->m_nInterval != page.m_nInterval)
            copy->m_nPeriodIndex = PeriodSecondsToIndex(copy->m_nInterval);

        // The differences must be noted before CopyFrom, which overwrites the old values in the
        // page.
        const bool time = copy->m_nInterval != page.m_nInterval || copy->m_nPeriodIndex != page.m_nPeriodIndex ||
                          copy->m_nStartTime != page.m_nStartTime;
        const bool history = copy->m_nHistoryDepth != page.m_nHistoryDepth ||
                             copy->m_bSkipEmptySessions != page.m_bSkipEmptySessions ||
                             copy->m_bEnableHistory != page.m_bEnableHistory;
        const COrderbook& a = copy->m_Orderbook;
        const COrderbook& b = page.m_Orderbook;
        const bool tracking = a.m_bRetainSpreadPosition != b.m_bRetainSpreadPosition ||
                              !(a.m_dSpreadPosition == b.m_dSpreadPosition) ||
                              a.m_nDeadZoneRadius != b.m_nDeadZoneRadius;
        const bool ownScale = copy->m_bUseOnPageMinMax != page.m_bUseOnPageMinMax;
        const bool book = a.IsVisible() != b.IsVisible() || a.m_bOwnOrders != b.m_bOwnOrders;
        if (copy->m_nTailSize < 0)
            copy->m_nTailSize = INT_MAX;

        page.CopyFrom(*copy);
        if (time)
            page.ResetData();
        if (history)
            page.ResetHistory();
        if (tracking)
            page.TrackOrderbookMid(true);
        if (ownScale) {
            page.TrackOrderbookMid(true);
            page.UpdateMidPriceOffset();
        }
        if (book)
            page.RefreshOrderbooks();
        page.UpdateGraphStyles();

        // A swap settles slot i, as later swaps involve only later slots while ids are unique.
        // Pages 1, 2, 3 to be ordered 3, 1, 2 become 3, 2, 1 and then 3, 1, 2. The current index
        // follows its page through each swap.
        if (j != int(i) && i < pages.size()) {
            if (chart.m_nCurrentPage == int(i))
                chart.m_nCurrentPage = j;
            else if (chart.m_nCurrentPage == j)
                chart.m_nCurrentPage = int(i);
            std::swap(pages[i], pages[size_t(j)]);
        }
    }

    // 4.
    chart.InvalidateAll();
}

// --- the "Pages" row ---------------------------------------------------------------------------------------

QString CPageCollectionItem::Text() const
{
    // Counts the live pages, so a page added in the editor shows up here once it is applied.
    return QStringLiteral("(Collection[%1])").arg(m_pChart ? int(m_pChart->m_pages.size()) : 0);
}

void CPageCollectionItem::Draw(QPainter& dc, const QRect& rect, bool)
{
    QRect r = rect;
    r.setLeft(r.left() + (m_pGrid ? m_pGrid->GetTextMargin() : CPropertyGrid::TextMargin));
    dc.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                dc.fontMetrics().elidedText(Text(), Qt::ElideRight, r.width()));
}

bool CPageCollectionItem::OnEditDialog()
{
    if (!m_pChart || !m_pChart->GetCurrentPage() || !m_pEditor)
        return false;
    m_pEditor->FreeItems();
    // The chart must be set before AddItem, because CreateItem builds each copy on the editor's
    // chart.
    m_pEditor->SetChart(m_pChart);
    for (size_t i = 0; i < m_pChart->m_pages.size(); ++i) {
        CChartPage& page = *m_pChart->m_pages[i];
        // Set before AddItem so that the copy carries the flag; only the current page ends up
        // selected.
        page.m_bSelected = int(i) == m_pChart->m_nCurrentPage ? 1 : 0;
        m_pEditor->AddItem(page);
    }
    if (m_pEditor->DoModal(m_pGrid) != 1)
        return false;
    m_pChart->update();
    return true;
}
