#pragma once
// The Export page of the options sheet: one slot's live quote export (on or
// off, the workbook file, where the quote table starts on the sheet, the
// volume unit) and, per security, the export entry that puts it on the
// sheet (its symbol, its row, the export mark). Switching the export on or
// off starts or ends it at once on Apply; "Set" and "Clear" save a
// security's entry at once.
#include "app/OptionsPage.h"

class CComboBoxAuto;
class CLSecurity;
class CRequestSocket;
class CStepUpDown;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class COptionsPageMetastock : public COptionsPage {
    Q_OBJECT
public:
    enum : int {
        IDC_SLOT = 1514,
        IDC_ACTIVE = 1222,
        IDC_FILE = 1240,
        IDC_BROWSE = 1080,
        IDC_BOOK = 1220,
        IDC_SHEET = 1221,
        IDC_UPPER_ROW = 1246,
        IDC_UPPER_ROW_SPIN = 1247,
        IDC_LEFT_COLUMN = 1248,
        IDC_LEFT_COLUMN_SPIN = 1249,
        IDC_HIDDEN = 1218,
        IDC_CLOSE_ON_EXIT = 1250,
        IDC_USE_RANGE = 1241,
        IDC_LOTS = 1261,
        IDC_UNITS = 1262,
        IDC_RUBLES = 1263,
        IDC_BOARD = 1228,
        IDC_SECURITY = 1030,
        IDC_SYMBOL = 1227,
        IDC_ROW_NUMBER = 1243,
        IDC_ROW_NUMBER_SPIN = 1244,
        IDC_EXPORT = 1245,
        IDC_SET = 1230,
        IDC_CLEAR = 1231,
    };
    explicit COptionsPageMetastock(int slot, QWidget* parent = nullptr);

    int PageIndex() const override { return 4; }
    QString HelpTopic() const override { return HelpPage(HelpFor::OptionsExport); }
    void DoDataExchange(bool save) override;
    void OnInitDialog() override;
    bool OnOK() override;

    void OnSet();
    void OnClear();
    void OnBrowse();

    // Page values.
    int m_bActive = 0, m_bHidden = 1, m_bCloseOnExit = 0, m_bUseRange = 0, m_nVolumeType = 1, m_bExport = 0;
    QString m_strFile, m_strBook, m_strSheet, m_strUpperRow, m_strLeftColumn;
    // The board list's choice (empty: all boards) and the security's code.
    QString m_strBoard, m_strCode;
    QString m_strSymbol, m_strRowNumber;

private:
    // The security the entry edits: the row the security list chose, found
    // again by its board and code (rows come and go with the data).
    CLSecurity* Instrument() const;
    void SetInstrument(const CLSecurity* row);
    void ShowInstrumentEntry();
    void LoadSlot();
    void FillBoards();
    void FillSecurities();
    void ApplyEnabling();
    // While the slot's export runs, the question whether to change it anyway.
    bool ConfirmWhileExporting();
    // "Set" (true) or "Clear" of the security's entry.
    void ChangeEntry(bool set);
    void OnStep(QLineEdit* edit, int delta, bool marksModified);
    void OnBoardChosen();
    void OnSecurityChosen();

    CComboBoxAuto* m_pSlot = nullptr;
    QCheckBox* m_pActive = nullptr;
    QLineEdit* m_pFile = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QLineEdit* m_pBook = nullptr;
    QLineEdit* m_pSheet = nullptr;
    QLineEdit* m_pUpperRow = nullptr;
    QLineEdit* m_pLeftColumn = nullptr;
    QCheckBox* m_pHidden = nullptr;
    QCheckBox* m_pCloseOnExit = nullptr;
    QCheckBox* m_pUseRange = nullptr;
    QRadioButton* m_pVolume[3] = {};
    CComboBoxAuto* m_pBoard = nullptr;
    CComboBoxAuto* m_pSecurity = nullptr;
    QLineEdit* m_pSymbol = nullptr;
    QLineEdit* m_pRowNumber = nullptr;
    CStepUpDown* m_pRowNumberSpin = nullptr;
    QCheckBox* m_pExport = nullptr;
    QPushButton* m_pSet = nullptr;
    QPushButton* m_pClear = nullptr;
    QString m_strInstrumentBoard, m_strInstrumentCode;
    bool m_bHasInstrument = false;
    bool m_bLoading = false;
};
