#pragma once
// The indicators dialog of a history chart: the view's table of indicators
// by name and symbol, several selectable, and the pane to insert the chosen
// ones into ("New Pane", "Main Pane" or another pane in use). The dialog
// changes nothing in the view: the opener reads the chosen ids and pane.
#include "controls/ResizableDialog.h"

#include <QList>

class CChartView;
class CComboBoxAuto;
class CListCtrlEx;
class QLabel;
class QPushButton;

class CIndicatorsDlg : public CResizableDialog {
    Q_OBJECT
public:
    enum : int { IDD = 249, IDOK = 1, IDCANCEL = 2, IDC_LIST = 1415, IDC_INSERT_LABEL = 1587, IDC_PANE = 1432 };

    explicit CIndicatorsDlg(CChartView* view);
    ~CIndicatorsDlg() override;

    int DoModal();
    bool OnInitDialog() override;

    // Out: the ids of the rows selected at OK, in list order.
    QList<int> m_chosenIndicators;
    // In: how many rows of the view's table to list.
    int m_nRowCount = 0;
    // The id of the row selected when the dialog opens; the last one chosen
    // at OK (-1 none).
    int m_nCurrentIndicator = 0;
    // Out: -1 a new pane, 0 the main pane, else a pane in use.
    int m_nInsertPane = -1;

    CListCtrlEx* List() const { return m_pList; }
    CComboBoxAuto* PaneCombo() const { return m_pPane; }

    void accept() override;
    void done(int result) override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void InsertColumns();
    void FillPaneCombo();
    void LoadState();
    void FillList();
    void SaveState();
    void OnHelp();

    CChartView* m_pView;
    CListCtrlEx* m_pList = nullptr;
    CComboBoxAuto* m_pPane = nullptr;
    QLabel* m_pInsertLabel = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    bool m_bInitialised = false;
    bool m_bStateSaved = false;
};
