#pragma once
// The indicator editor of a graph, and the grid item through which the graph
// editor's "Indicators" row opens it on the live graph.
#include "charteditors/GraphRows.h"
#include "charts/ChartEditors.h"
#include "controls/ColorPicker.h"
#include "controls/CollectionEditor.h"
#include "controls/PropertyGrid.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class CChart;
class CChartPage;
class CGraph;
class CGraphIndicator;

// The texts of the indicator kinds (41), of the indicators' price fields and
// of the averaging methods; "" outside them.
QString IndicatorKindName(int kind);
QString IndicatorPriceFieldName(int field);
QString AverageMethodName(int method);

namespace indicatorrows {

enum : int { kRowCount = 30, kSectionCount = 3, kCaptionRow = 2, kGroupRow = 3, kTypeRow = 8, kFirstColourRow = 10 };
extern const graphrows::RowDef kRows[kRowCount];
extern const bool kRecompute[kRowCount];
QString RowCaption(int row);
graphrows::RowValue ReadRow(const CGraphIndicator& indicator, int row);
void WriteRow(CGraphIndicator& indicator, int row, const graphrows::RowValue& value);

} // namespace indicatorrows

// The indicator editor: the indicators of one live graph edited as copies
// and written back by id on Apply. Without a graph it is the chooser of
// "Add Indicator...": it edits copies of the prototypes it was given, writes
// them back into those, and leaves the copies to be freed with it.
class CIndicatorCollectionEditor : public CCollectionEditor, public CIndicatorCollection {
    Q_OBJECT
public:
    // `chooser`: the editor does not own the indicators it is given.
    explicit CIndicatorCollectionEditor(bool chooser = false, QWidget* parent = nullptr);
    ~CIndicatorCollectionEditor() override;

    // --- the chart window's seam ---
    void FreeItems() override;
    void SetCurrentIndex(int index) override { m_nCurrentIndex = index; }
    void SetOwner(CChart* chart, CGraph* graph, int slot) override;
    void AddItem(CGraphIndicator& indicator) override;
    int DoModal(QWidget* owner) override;
    // Closed with "Add": the chosen prototypes are the checked ones.
    bool IsCheckMode() const override { return m_bAdded; }

    CGraphIndicator* Copy(size_t index) const;
    std::vector<CGraphIndicator*> SelectedCopies() const;
    int RowItemId(int row) const { return m_rowIds[size_t(row)]; }
    bool RecomputeMark() const { return m_bRecompute; }
    CChartPage* Page() const { return m_pPage; }

    void Init() override;
    void BuildProperties() override;
    void ApplyItems() override;
    void SetItemProperty(int itemId, qint64 value) override;
    ICollectionItem* CreateItem(const void* source) override;
    bool DeleteItem(ICollectionItem* item) override;
    void ResetItem(ICollectionItem* item) override;
    void DeleteItems() override;
    void AfterReset() override;

private:
    // The indicator a copy is written back into: the graph's, or the
    // chooser's prototype of the copy's id.
    CGraphIndicator* Target(int id) const;

    CChart* m_pChart = nullptr;
    CChartPage* m_pPage = nullptr;
    CGraph* m_pGraph = nullptr;
    std::vector<CGraphIndicator*> m_sources;   // the chooser's prototypes
    int m_nCurrentIndex = -1;
    bool m_bRecompute = false;
    std::array<int, indicatorrows::kRowCount> m_rowIds{};
    std::array<CColorItem, 3> m_colorItems;
};

// The application's indicator editor, made on first use.
CIndicatorCollectionEditor& AppIndicatorEditor();

class CIndicatorCollectionItem : public ICustomItem {
public:
    PropertyEditMode GetEditMode() override { return PropertyEditMode::Dialog; }
    void Draw(QPainter& dc, const QRect& rect, bool focused) override;
    QString GetStringValue() override { return QString(); }
    bool SetStringValue(const QString& text) override
    {
        (void)text;
        return false;
    }
    // Opens the application's indicator editor on the live graph of the
    // copy; true when it was closed with OK.
    bool OnEditDialog() override;

    void Set(CChart* chart, CChartPage* page, const CGraph* copy, int slot);
    // The graph of the page with the copy's id; null for a copy not applied yet.
    CGraph* LiveGraph() const;
    // "(Collection[N])" with the live graph's indicator count.
    QString Text() const;

    CChart* m_pChart = nullptr;
    CChartPage* m_pPage = nullptr;
    const CGraph* m_pCopy = nullptr;
    int m_nSlot = -1;
};
