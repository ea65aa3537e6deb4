#pragma once
// "Chart Windows": the real-time chart windows saved in the profile, which
// of them are open; opens, creates, closes and deletes them for good.
#include "controls/ResizableDialog.h"

#include <QString>
#include <QStringList>

#include <vector>

class CChartView2;
class CChildFrameBase;
class CListCtrlEx;
class QLineEdit;
class QPushButton;

class COpenChartDlg : public CResizableDialog {
    Q_OBJECT
public:
    enum ControlId : int {
        IDC_CREATE = 1411,
        IDC_CLOSE_WINDOWS = 1794,
        IDC_DELETE = 1577,
        IDC_SHOW = 1813,
        IDC_CAPTION = 1698,
        IDC_LIST = 1645,
    };
    // One saved chart.
    struct Entry {
        QString name;
        QString caption;
        bool opened = false;
        int spaceId = 0;
    };

    // Mode 0 lists the chart windows, mode 1 the chart bars (nothing to list).
    COpenChartDlg(QWidget* parent, int mode, bool closeAfterAction);
    ~COpenChartDlg() override;

    int DoModal();
    bool OnInitDialog() override;

    // The host views of the selected open charts, after OK.
    std::vector<CChartView2*> m_views;
    const std::vector<Entry>& Entries() const { return m_entries; }
    CListCtrlEx* List() const { return m_pList; }
    // The section of the saved charts and of one chart.
    static QString TreeKey();

    void OnOK();
    void OnCreate();
    void OnCloseWindows();
    void OnDelete();
    void OnShow();

protected:
    void done(int result) override;

private:
    void LoadEntries();
    void FillList();
    void UpdateButtons();
    void OnCaptionChanged();
    QStringList SelectedNames() const;
    std::vector<int> SelectedRows() const;
    void SelectNames(const QStringList& names);
    static CChildFrameBase* FindFrame(const QString& name);
    static void BringForward(CChildFrameBase* frame);
    QString ColumnText(const Entry& entry, int column) const;

    int m_nMode = 0;
    bool m_bCloseAfterAction = false;
    bool m_bOpen = false;
    std::vector<Entry> m_entries;
    CListCtrlEx* m_pList = nullptr;
    QLineEdit* m_pCaption = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCreate = nullptr;
    QPushButton* m_pCloseWindows = nullptr;
    QPushButton* m_pDelete = nullptr;
    QPushButton* m_pShow = nullptr;
    QPushButton* m_pCancel = nullptr;
};
