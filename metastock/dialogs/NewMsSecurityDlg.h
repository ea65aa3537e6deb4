#pragma once
// "New MetaStock Security": the user names a MetaStock security (name,
// symbol, folder, periodicity, intraday interval, the fields its rows carry),
// types its rows into a grid and saves it: its directory records and its
// data file are written through the embedded database. A security may be
// attached to an exchange security of the slot, whose trades the terminal
// then exports into it. The history chart view opens it for the security it
// shows ("Edit Data...", titled "Edit MetaStock Security"); the security is
// then locked to its key.
#include "controls/GridTypes.h"
#include "controls/ResizableDialog.h"
#include "metastock/MsDatabase.h"

#include <array>
#include <functional>

class CGridCtrl;
class CStepUpDown;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

// The grid's row menu ("Insert Row", "Delete Row", "Clear Selection") at a
// screen point; the command chosen, 0 when dismissed. Tests replace it.
using MsRowMenuPicker = std::function<int(QWidget* owner, const QPoint& globalPos)>;
MsRowMenuPicker SetMsRowMenuPicker(MsRowMenuPicker picker);

// Texts typed into the date and time cells, read in the user's locale and
// in the forms the cells show.
QDate ParseMsCellDate(const QString& text);
QTime ParseMsCellTime(const QString& text);

class CNewMsSecurityDlg : public CResizableDialog, public CGridOwner {
    Q_OBJECT
public:
    CNewMsSecurityDlg(int slot, QWidget* parent);
    ~CNewMsSecurityDlg() override;

    // Before set-up: edit the security of the record in the folder (its
    // rows are read at set-up).
    void SetExistingSecurity(const QString& folder, const master_record& record);

    bool OnInitDialog() override;
    int DoModal();

    // Shows, hides, locks and names the controls for the settings, and
    // sizes the grid to the rows.
    void UpdateControls();
    // The record images from the settings; false when they cannot be built.
    bool BuildRecords();
    // Writes the directory records and the data file, attaches the security
    // when asked, and tells the windows; false (after a message) on failure.
    bool Save();
    // For an existing security with unsaved rows: "Save changes to ...?";
    // false keeps the dialog open.
    bool ConfirmDiscard();

    void InsertRows();
    void OnDeleteRows();
    void DeleteSelectedRows(int from, int to);
    void DeleteFocusedRow();
    // The proposal of a row placed at `index`, and a row made of it.
    QDateTime ProposeRowTime(int index) const;
    UNIDATA MakeNewRow(int index) const;
    // The cell text of a data row's field: a date, a time, or a number with
    // the decimals its column's values need (at most four), so that a
    // column's numbers line up and a volume reads 1500, not 1500.0000.
    QString GetCellText(int row, int field) const;
    // Stores typed text into the row's field (dates and times asked about
    // when out of order).
    void StoreCellText(int row, int field, const QString& text);
    // The row field of a grid column (1 on), -1 for none.
    int GetColumnField(int column) const;

    int OnGridNotify(GridNotifyHeader* record) override;

    CMsDatabase m_database;
    bool m_bExisting = false;
    int m_nSlot;
    QString m_strFolder;
    QString m_strName;
    QString m_strSymbol;
    QString m_strInterval;
    QDateTime m_firstDate;
    QDateTime m_startTime;
    QDateTime m_endTime;
    int m_bOpeningPrices = 0;
    int m_bOpenInterest = 0;
    int m_nPeriodicity = -1;
    int m_nSource = -1;
    QString m_strSecBoard;
    QString m_strSecCode;

    // OK saves first; Cancel and closing ask about unsaved changes first.
    void accept() override;
    void reject() override;

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateData(bool save);
    void LoadSettings();
    void SaveSettings();
    void LoadColumnWidths();
    // Widens the columns their values do not fit.
    void FitColumnsToRows();
    void FillBoards();
    void FillSecurities();
    void OnBoardChange();
    void OnSecurityChange();
    void OnRowMenu(const CCellID& cell);
    void AttachToSecurity();
    void ShowError(const QString& text);
    bool RoomForRows(int more);
    int RowCount() const { return m_database.GetRowCount(); }
    // A row changed: the security is modified and its columns' decimals are
    // counted again.
    void RowsChanged();
    int FieldDecimals(int field) const;

    int m_nLayout = 0;
    // The decimals of each row field's column, counted when first needed.
    mutable std::array<int, MsFieldCount> m_fieldDecimals{};
    mutable bool m_bDecimalsKnown = false;
    bool m_bSettingsSaved = false;
    bool m_bInitDone = false;
    QLineEdit* m_pFolder;
    QPushButton* m_pBrowse;
    QLineEdit* m_pName;
    QLineEdit* m_pSymbol;
    QComboBox* m_pPeriodicity;
    QLabel* m_pIntervalLabel;
    QLineEdit* m_pInterval;
    CStepUpDown* m_pSpin;
    QLabel* m_pIntervalUnit;
    QDateEdit* m_pFirstDate;
    QLabel* m_pStartLabel;
    QTimeEdit* m_pStartTime;
    QLabel* m_pEndLabel;
    QTimeEdit* m_pEndTime;
    QCheckBox* m_pOpeningPrices;
    QCheckBox* m_pOpenInterest;
    QComboBox* m_pSource;
    QLabel* m_pBoardLabel;
    QComboBox* m_pBoard;
    QLabel* m_pSecurityLabel;
    QComboBox* m_pSecurity;
    CGridCtrl* m_pGrid;
    QPushButton* m_pOk;
    QPushButton* m_pCreate;
};
