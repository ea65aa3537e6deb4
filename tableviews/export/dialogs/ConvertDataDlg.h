#pragma once
// "Convert Data": the slot's options of turning all trades into bars (minutes
// per bar, the volume unit, only the selected rows) and the ticker the bars
// are written under. OK stays off while the ticker is blank.
#include "tableviews/export/dialogs/SlotDialog.h"

class QCheckBox;
class QPushButton;
class QRadioButton;

class CConvertDataDlg : public CSlotDialog {
    Q_OBJECT
public:
    // Takes the slot's options.
    CConvertDataDlg(int slot, QWidget* parent);

    bool OnInitDialog() override;
    void UpdateData(bool save);
    // OK while the ticker, trimmed, is not empty.
    void UpdateOkButton();

    int m_bConvertSelection = 0;
    QString m_strMinutesPerBar;
    QString m_strTicker;
    int m_nVolumeType = 0;  // 0 lots, 1 units, 2 money

protected:
    // Stores the options in the slot and in its "Metastock\NN" section.
    void accept() override;

private:
    QCheckBox* m_pConvertSelection;
    QLineEdit* m_pMinutes;
    QLineEdit* m_pTicker;
    CUpDown* m_pSpin;
    QRadioButton* m_pVolume[3];
    QPushButton* m_pOk;
};

class CTableExport;

// Convert Data of an ALL_TRADES window: the security the window filters on,
// the options with its export symbol as the ticker, then the workbook file
// and its writer. False when nothing was written.
bool RunConvertDataDialog(CTableExport& exporter, int slot, QWidget* parent);

// The trade report of a TRADES window (all trades, or those the window
// shows): the file, then the writer its extension names.
bool RunTradeReportDialog(CTableExport& exporter, int slot, bool filtered, QWidget* parent);
