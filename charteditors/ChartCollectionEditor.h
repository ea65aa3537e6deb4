#pragma once
// The editor of the open real-time chart windows: the charts in a list, the
// settings of the selected ones in a grid, every value entered written into
// the live charts at once; Remove closes chart windows, "Add..." opens saved
// ones.
#include "charteditors/PageCollection.h"
#include "controls/CollectionEditor.h"
#include "controls/ResizableDialog.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class CChart;
class QLabel;
class QTimer;

class CChartCollectionEditor : public CResizableDialog {
    Q_OBJECT
public:
    static constexpr int kTrackingDelayMs = 50;

    CChartCollectionEditor();
    ~CChartCollectionEditor() override;

    int DoModal();
    bool OnInitDialog() override;
    // Opened from a chart's menu: the open chart windows listed (and the
    // chart, when it is no window's), the chart alone selected, "Add..."
    // and "Remove" offered; from the info pane the font rows edit the
    // information font. True on OK.
    bool EditFrom(QWidget* owner, CChart& chart, bool infoPane);

    void FillList(bool select);
    void FillProperties();
    void Apply();
    void ApplyItems();
    void OnRemove();
    void OnAdd();
    void OnTimer();
    // Items and known charts from the chart windows still open.
    void RefillFromOpenWindows();
    // The grid item of a row by its caption; -1 when it is not in the grid.
    int RowItemId(const QString& caption) const;
    // True once the chart the editor was opened from has been closed or
    // deleted under it; the note over the list says so.
    bool OwnChartClosed() const { return m_bOwnChartClosed; }
    QLabel* ClosedNote() const { return m_pClosedNote; }

    QString m_strName = QStringLiteral("ChartCollectionEditor");
    QString m_strTitle = QStringLiteral("Info Pane Properties");
    bool m_bModified = false;
    bool m_bEditMode = true;
    bool m_bCanAddRemove = false;
    bool m_bCanReorder = false;
    int m_nFontMode = 0;
    bool m_bAutoApply = false;
    bool m_bTrackSelection = false;
    std::vector<CChart*> m_items;
    std::vector<CChart*> m_known;

    const CollectionEditorControls& Controls() const { return m_c; }
    QTimer* SelectionTimer() const { return m_pTimer; }
    CPageCollectionEditor& PageEditor() { return *m_pPageEditor; }
    void accept() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // While the terminal is locked every key but Pause is swallowed; Ctrl+A
    // in the list selects every chart.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnPropertyChanged(int itemId, qint64 value);
    void OnChartDestroyed(QObject* object);
    std::vector<CChart*> SelectedCharts() const;
    void DoDataExchange(bool save);
    void SaveState();
    void LoadState();

    CollectionEditorControls m_c;
    QTimer* m_pTimer = nullptr;
    int m_nSection = -1;
    std::vector<std::pair<QString, int>> m_rows;   // caption, grid item
    std::unique_ptr<CPageCollectionEditor> m_pPageEditor;
    CPageCollectionItem m_pageItem;
    bool m_bOpen = false;
    QPointer<CChart> m_pOwnChart;   // the chart the editor was opened from
    const QObject* m_pOwnAddress = nullptr;   // compared only, once it is destroyed
    QString m_strOwnCaption;
    bool m_bOwnChartClosed = false;
    QLabel* m_pClosedNote = nullptr;   // over the list's viewport
    void ShowClosedNote();
};

// The count of open chart windows, for a properties grid.
class CChartCollectionItem : public ICustomItem {
public:
    PropertyEditMode GetEditMode() override { return PropertyEditMode::Dialog; }
    void Draw(QPainter& dc, const QRect& rect, bool focused) override;
    // "No Charts", "1 Chart)", "<n> Charts".
    static QString Text(int count);
    static int OpenCharts();
};
