#pragma once
// The page editor of a real-time chart: edits copies of the chart's pages
// and merges them back by page id when it applies.
#include "charteditors/GraphCollection.h"
#include "charts/ChartEditors.h"
#include "controls/CollectionEditor.h"
#include "controls/ColorPicker.h"
#include "controls/PropertyGrid.h"

#include <QVariant>

#include <array>
#include <memory>
#include <vector>

class CChart;
class CChartPage;

class CPageCollectionEditor : public CCollectionEditor, public CPageCollection {
    Q_OBJECT
public:
    static constexpr int kColourRows = 13;

    explicit CPageCollectionEditor(CChart* chart);
    ~CPageCollectionEditor() override;

    // --- the chart window's seam ---
    void FreeItems() override { CCollectionEditor::FreeItems(); }
    void AddItem(const CChartPage& page) override { CCollectionEditor::AddItem(&page); }
    using CCollectionEditor::DoModal;
    int DoModal(QWidget* owner) override;

    CChart* Chart() const { return m_pChart; }
    void SetChart(CChart* chart) { m_pChart = chart; }
    // The copies, in the list's order.
    std::vector<CChartPage*> Copies() const;
    // The grid item of the row at that index of the page rows; -1 when the
    // row is not in the grid.
    int RowItemId(int row) const { return row >= 0 && row < int(m_rowIds.size()) ? m_rowIds[size_t(row)] : -1; }
    // The index of the first row of that caption in that section.
    static int RowIndex(const QString& section, const QString& caption);

protected:
    void Init() override;
    void BuildProperties() override;
    void ApplyItems() override;
    void SetItemProperty(int itemId, qint64 value) override;
    ICollectionItem* CreateItem(const void* source) override;
    bool DeleteItem(ICollectionItem* item) override;
    void ResetItem(ICollectionItem* item) override;
    bool AddNewItem() override;
    void DeleteItems() override;

private:
    std::vector<CChartPage*> SelectedCopies() const;
    std::unique_ptr<CChartPage> NewPage(int id) const;

    CChart* m_pChart = nullptr;
    std::vector<int> m_rowIds;          // per page row: its grid item, -1 when not shown
    std::vector<QVariant> m_rowValues;  // per page row: the value last entered
    std::array<CColorItem, kColourRows> m_colours;
    CGraphCollectionItem m_graphsItem;     // the "Graphs" row
};

// The "Pages" row of the chart window editor: the number of the chart's
// pages; its dialog is the given page editor on the chart.
class CPageCollectionItem : public ICustomItem {
public:
    explicit CPageCollectionItem(CPageCollectionEditor* editor = nullptr) : m_pEditor(editor) {}
    PropertyEditMode GetEditMode() override { return PropertyEditMode::Dialog; }
    void Draw(QPainter& dc, const QRect& rect, bool focused) override;
    // True when the editor was closed with OK; nothing opens without a
    // chart, a current page or an editor.
    bool OnEditDialog() override;
    // The text the item draws.
    QString Text() const;

    CChart* m_pChart = nullptr;
    CPageCollectionEditor* m_pEditor = nullptr;
};
