#pragma once
// The options sheet of a history chart: one modal dialog over the view that
// edits either the price series or an indicator line ("Parameters" and
// "Data Series"), or the current pane with its markers, time markers,
// trend lines and legend. The sheet owns all twenty pages and shows those
// that fit the item; the pages write into the view themselves on OK, on
// Apply, or at each change while their Auto Apply box is checked. Nothing
// is undone on Cancel.
//
// Every page follows the same rules: it is built when first shown, refills
// its controls from its values on every later activation, records itself
// as the page the next sheet of its kind opens on, and copies its controls
// into its values on every change (applying at once with Auto Apply).
#include "controls/TabbedSheet.h"
#include "resources/HelpTopics.h"

#include <QCheckBox>
#include <QDialog>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CChartView;
class CChartOptions;
class CColorButton;
class CNumEdit;
class CStepUpDown;
class CStyleButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

class CChartPane;
class CChartLegend;
class CChartPrice;
class CChartVolume;
class CChartMa;
class CChartAma;
class CChartMacd;
class CChartStoch;
class CChartMom;
class CChartVol;
class CChartObv;
class CChartDmi;
class CChartRoc;
class CChartBb;
class CChartUo;
class CChartSar;
class CChartSeries;
class CChartMarker;
class CChartTimeMarker;
class CChartTline;

// A style picker's value as a pen: style in bits 0-3, width in bits 28-31
// (unsigned, so widths 8 to 15 stay positive); "Automatic" (-1) is the
// picker's default style, and a width of 0 or an automatic value draws 1.
// Runs a modal dialog of a history chart (the options sheet, the indicators
// dialog) and gives its QDialog result. Suites that only watch the view's
// requests replace the runner, since the dialog would wait for a user; the
// previous runner is returned, and an empty one restores the dialog's loop.
using ChartDialogRunner = std::function<int(QDialog& dialog)>;
ChartDialogRunner SetChartDialogRunner(ChartDialogRunner runner);
int RunChartDialog(QDialog& dialog);

struct PenOfStyle {
    int32_t style = 0;
    int32_t width = 1;
};
PenOfStyle SplitStyleValue(int32_t value, int32_t defaultStyle);
int32_t MakeStyleValue(int32_t style, int32_t width);

// Which first page of the view a page records when it is activated: the
// series sheet's (`OptionsPage`) or the pane sheet's (`PaneOptionsPage`).
enum class PageMemory { Series, Pane };

class CChartOptionsPage : public QWidget {
    Q_OBJECT
public:
    enum : int { IDC_AUTO_APPLY = 1332 };

    // A page of its template and tab caption that records `index` in the
    // view's first page of `memory` and has the help topic of `help` (none:
    // the sheet's topic of the indicator).
    CChartOptionsPage(int templateId, const QString& tabCaption, PageMemory memory, int index,
                      std::optional<HelpFor> help = std::nullopt);
    ~CChartOptionsPage() override;

    int TemplateId() const { return m_nTemplateId; }
    QString TabCaption() const { return m_strTabCaption; }
    CChartView* View() const { return m_pView; }
    void SetView(CChartView* view) { m_pView = view; }
    void SetSheet(CChartOptions* sheet) { m_pSheet = sheet; }
    CChartOptions* Sheet() const { return m_pSheet; }

    // Controls and values: `save` copies the controls into the values.
    virtual void DoDataExchange(bool save);
    // The page's window is made: the controls show the values.
    virtual void OnInitDialog();
    // Refreshes where the page says so, records the page for the next
    // sheet, then the base activation.
    virtual void OnSetActive();
    // Writes the values into the view and redraws it.
    virtual void OnOK() = 0;
    // The page's topic of the help (empty: the sheet's indicator topic
    // applies).
    QString HelpPage() const;

    // What the sheet runs for OK and Apply on a page that was shown.
    void Apply();
    // The change rule: values from the controls, applied at once with Auto
    // Apply, the page marked changed.
    void OnChange();

    bool IsCreated() const { return m_bCreated; }
    void Create();
    bool IsModified() const { return m_bModified; }
    void SetModified(bool modified = true);

    int m_nAutoApply = 0;

protected:
    // Writes the page's index into the view's OptionsPage or PaneOptionsPage.
    void RecordPage();
    // On the first activation nothing, later the controls refilled.
    void BaseActivation();
    // Refills the controls without their notices running the change rule.
    void FillControls();

    // Data exchange of the common kinds of controls, declared once in the
    // constructor; DoDataExchange walks them.
    void Bind(QCheckBox* box, int* value);
    void Bind(QLineEdit* edit, QString* value);
    // A list's selected index (-1 none).
    void Bind(QComboBox* combo, int* index);
    // Two radio buttons: 0 the first checked, 1 the second, -1 neither.
    void Bind(QRadioButton* first, QRadioButton* second, int* value);

    // Control makers, named "ctl<id>", whose user changes run the change rule.
    QCheckBox* Check(int id, const QString& text, int* value);
    QLineEdit* Edit(int id, QString* value, int width = 60);
    QComboBox* List(int id, const QStringList& items, int* index, int width = 0);
    QRadioButton* Radio(int id, const QString& text);
    CColorButton* ColorButton(int id, unsigned defaultColor);
    CStyleButton* StyleButton(int id);
    CNumEdit* NumEdit(int id, int width = 80);
    // An up-down beside an integer edit: each step moves the edit's leading
    // number, not below 0 unless `negative`.
    CStepUpDown* IntegerSpin(int id, QLineEdit* edit, bool negative = false);
    // An up-down beside a numeric edit steps the digit at its caret.
    CStepUpDown* NumberSpin(int id, CNumEdit* edit);
    QLabel* Label(const QString& text, int id = 0);
    QCheckBox* AutoApplyBox();
    void StepInteger(QLineEdit* edit, int delta, bool negative);

    CChartView* m_pView = nullptr;
    CChartOptions* m_pSheet = nullptr;
    int m_nLoading = 0;

private:
    struct CheckBinding {
        QCheckBox* box;
        int* value;
    };
    struct EditBinding {
        QLineEdit* edit;
        QString* value;
    };
    struct ListBinding {
        QComboBox* combo;
        int* index;
    };
    struct RadioBinding {
        QRadioButton* first;
        QRadioButton* second;
        int* value;
    };

    int m_nTemplateId;
    QString m_strTabCaption;
    PageMemory m_memory;
    int m_nMemoryIndex;
    std::optional<HelpFor> m_help;
    bool m_bCreated = false;
    bool m_bActivatedOnce = false;
    bool m_bModified = false;
    std::vector<CheckBinding> m_checks;
    std::vector<EditBinding> m_edits;
    std::vector<ListBinding> m_lists;
    std::vector<RadioBinding> m_radios;
};

class CChartOptions : public QDialog, public CTabbedSheet {
    Q_OBJECT
public:
    enum : int { IDOK = 1, IDCANCEL = 2, IDHELP = 9, ID_APPLY_NOW = 0x3021, IDC_TABS = 12320 };
    static constexpr int kPageCount = 20;

    // The sheet of the view's selected item (`SelectedItemId`, the selected
    // series or the current pane), opening on `startPage` among the pages
    // it shows (past the last: the last).
    CChartOptions(const QString& caption, CChartView* view, int startPage);
    ~CChartOptions() override;

    int DoModal();

    // The pages shown, in tab order.
    int PageCount() const { return int(m_shown.size()); }
    CChartOptionsPage* Page(int index) const;
    CChartOptionsPage* ActivePage() const;
    int ActiveIndex() const;
    QTabWidget* Tabs() const { return m_pTabs; }
    QPushButton* ApplyButton() const { return m_pApply; }
    int SelectedItemId() const { return m_nSelectedItemId; }

    // The help of the active page: the page below the help folder and
    // whether it lies in the indicator section; empty for none.
    QString ActiveHelpTopic(bool* indicatorSection = nullptr) const;
    void OnHelp();
    void UpdateHelp();

    // Runs Apply on every page that was shown.
    void ApplyPages();
    void UpdateApply();

    CChartPane& PanePage() const { return *m_pPane; }
    CChartLegend& LegendPage() const { return *m_pLegend; }
    CChartPrice& PricePage() const { return *m_pPrice; }
    CChartVolume& VolumePage() const { return *m_pVolume; }
    CChartSeries& SeriesPage() const { return *m_pSeries; }
    CChartMarker& MarkerPage() const { return *m_pMarker; }
    CChartTimeMarker& TimeMarkerPage() const { return *m_pTimeMarker; }
    CChartTline& TrendlinePage() const { return *m_pTrendline; }
    // The "Parameters" page of the selected item; null for none.
    CChartOptionsPage* ParametersPage() const { return m_pParameters; }

    void accept() override;
    void done(int result) override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ChoosePages();
    void AddPage(CChartOptionsPage* page);
    bool HasPage(int index) const override { return Page(index) != nullptr; }
    void Activate(int index) override;
    void RestorePosition();
    void SavePosition();

    CChartView* m_pView;
    int m_nSelectedItemId;
    int m_nStartPage;
    // All twenty, in the order they are built (destroyed the other way).
    std::array<std::unique_ptr<CChartOptionsPage>, kPageCount> m_pages;
    std::vector<CChartOptionsPage*> m_shown;
    CChartPane* m_pPane = nullptr;
    CChartLegend* m_pLegend = nullptr;
    CChartPrice* m_pPrice = nullptr;
    CChartVolume* m_pVolume = nullptr;
    CChartSeries* m_pSeries = nullptr;
    CChartMarker* m_pMarker = nullptr;
    CChartTimeMarker* m_pTimeMarker = nullptr;
    CChartTline* m_pTrendline = nullptr;
    CChartOptionsPage* m_pParameters = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    QPushButton* m_pApply = nullptr;
    QPushButton* m_pHelp = nullptr;
    int m_nActive = -1;
    bool m_bPositionSaved = false;
};
