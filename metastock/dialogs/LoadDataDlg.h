#pragma once
// "Select MetaStock Instrument": lists the securities of a MetaStock folder
// (number, names, dates, time frame, field set, rows) and returns the ones
// chosen, in list order. "Open MetaStock Data..." opens it for several
// securities, the chart editors' MetaStock item for one.
#include "controls/ResizableDialog.h"
#include "metastock/MsDatabase.h"
#include "metastock/MsDataSource.h"

#include <QSet>

#include <vector>

class CListCtrlEx;
class CMetaStockDataItem;
class QLineEdit;
class QPushButton;

class CLoadDataDlg : public CResizableDialog {
    Q_OBJECT
public:
    // `slot` is -1 when the data item opens it.
    CLoadDataDlg(int slot, QWidget* parent);
    ~CLoadDataDlg() override;

    bool OnInitDialog() override;
    // Set-up, then the modal loop.
    int DoModal();

    // Lists the folder's securities; an unreadable folder leaves the list empty.
    void FillList();
    // OK with at least one row selected, Edit with exactly one.
    void UpdateButtons();
    // "...": the folder picker, then the list of the folder chosen.
    void OnBrowseFolder();
    // Edit: the selected security's editor ("Edit MetaStock Security"); the
    // list then shows what it saved, the same security still selected.
    void OnEdit();
    // Gives the source to the data item and tells the window below.
    void ApplyToItem(const CMsDataSource& source);

    int m_nSlot;
    CMetaStockDataItem* m_pDataItem = nullptr;
    std::vector<int> m_chosenIndexes;
    std::vector<master_record> m_chosenRecords;
    CMsDatabase m_database;
    bool m_bSingleSelection = false;
    QString m_strFolder;

    // The column headings with their tips, and their first widths.
    struct Column {
        const char* heading;
        const char* tip;
        bool right;
        int width;
    };
    static const Column kColumns[10];

protected:
    void accept() override;
    void done(int result) override;

private:
    void LoadSettings();
    void SaveSettings();
    QList<int> SelectedRows() const;
    // The directory record a list row stands for; null for none.
    const master_record* RecordOfRow(int row) const;

    CListCtrlEx* m_pList;
    QLineEdit* m_pFolder;
    QPushButton* m_pOk;
    QPushButton* m_pEdit;
    QPushButton* m_pBrowse;
    bool m_bSettingsSaved = false;
    QSet<int> m_storedWidths;   // columns whose width came from the profile
};
