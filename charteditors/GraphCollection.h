#pragma once
// The graph editor: the graphs of one chart page edited as copies and
// merged back into the page by graph id on Apply. One editor serves every
// chart window; its openers fill it with a page's graphs.
#include "charteditors/GraphRows.h"
#include "charteditors/IndicatorCollection.h"
#include "charts/ChartEditors.h"
#include "controls/ColorPicker.h"
#include "controls/CollectionEditor.h"
#include "metastock/dialogs/MetaStockDataItem.h"

#include <QString>

#include <array>
#include <vector>

class CChart;
class CChartPage;
class CGraph;

class CGraphCollectionEditor : public CCollectionEditor, public CGraphCollection {
    Q_OBJECT
public:
    explicit CGraphCollectionEditor(QWidget* parent = nullptr);
    ~CGraphCollectionEditor() override;

    // --- the chart window's seam ---
    void FreeItems() override;
    void SetOwner(CChart* chart, int slot, uint8_t flags) override;
    void AddItem(const CGraph& graph) override;
    int DoModal(QWidget* owner) override;

    // The page the copies merge into; null takes the chart's current page
    // when the dialog opens. Emptying the editor forgets it.
    void SetTargetPage(CChartPage* page) { m_pPage = page; }
    CChartPage* TargetPage() const { return m_pPage; }
    CChart* Chart() const { return m_pChart; }
    // The copies, in the editor's order.
    CGraph* Copy(size_t index) const;

    // The id a new copy takes: above every copy's and every graph's of the
    // target page, so that a removed graph's id never comes back before
    // the removal is applied.
    int NextGraphId() const;

    void Init() override;
    void BuildProperties() override;
    void SetItemProperty(int itemId, qint64 value) override;
    void ApplyItems() override;
    ICollectionItem* CreateItem(const void* source) override;
    bool DeleteItem(ICollectionItem* item) override;
    void ResetItem(ICollectionItem* item) override;
    bool AddNewItem() override;
    void DeleteItems() override;

    // Appends one copy per chosen security of the "Add Graph" dialog.
    void AddSecurities(const std::vector<struct CSecurity>& securities);

    // The copies selected in the member list, in list order.
    std::vector<CGraph*> SelectedCopies() const;
    // The grid item of a row (0-based in the row table); -1 while absent.
    int RowItemId(int row) const { return m_rowIds[size_t(row)]; }
    int IndicatorsItemId() const { return m_nIndicatorsId; }
    CIndicatorCollectionItem& IndicatorsItem() { return m_indicatorsItem; }

private:
    CChart* m_pChart = nullptr;
    CChartPage* m_pPage = nullptr;
    std::array<int, graphrows::kRowCount> m_rowIds{};
    std::array<graphrows::RowValue, graphrows::kRowCount> m_rowValues;
    int m_nIndicatorsId = -1;
    CIndicatorCollectionItem m_indicatorsItem;
    std::array<CColorItem, 4> m_colorItems;
    CMetaStockDataItem m_msItem;
};

// The application's graph editor, made on first use.
CGraphCollectionEditor& AppGraphEditor();

// The "Graphs" row of the page editor: the number of the graphs of the live
// page that the row's page copy stands for; its dialog is the application's
// graph editor on that page. A page that exists only as a copy (added and
// not applied yet) shows none and opens nothing.
class CGraphCollectionItem : public ICustomItem {
public:
    PropertyEditMode GetEditMode() override { return PropertyEditMode::Dialog; }
    void Draw(QPainter& dc, const QRect& rect, bool focused) override;
    // True when the graph editor was closed with OK.
    bool OnEditDialog() override;
    // The chart's page of the copy's id, the last such; null without one.
    CChartPage* LivePage() const;
    // "(Collection[<graphs of the live page>])".
    QString Text() const;

    CChart* m_pChart = nullptr;             // not owned
    const CChartPage* m_pPage = nullptr;    // the page editor's copy; not owned
    int32_t m_nSlot = -1;                   // handed to the graph editor
};
