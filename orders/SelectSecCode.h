#pragma once
// The instrument picker of the chart dialogs: boards of a slot in one list,
// the securities of the boards selected there in another, filtered by board
// masks, short-name masks and the active-only switch; OK hands back the
// selected securities with the attributes typed below the lists.
#include <QDialog>
#include <QString>

#include <vector>

class CListCtrlEx;
class CLBoard;
class CLSecurity;
class CRequestSocket;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// One picked security as the chart dialogs take it.
struct CSecurity {
    int id = 0;
    int slot = 0;
    QString name;
    QString board, code;
    QString displayName;
    QString fullName;
    int category = 0, group = 0;
    QString type = QStringLiteral("B");
    int discountLong = 0, discountShort = 0;   // hundredths of a percent
    uint8_t cirl = 0;
    int historyDepth = 0;
    uint8_t skip = 0;
};

class CSelectSecCode : public QDialog {
public:
    CSelectSecCode(int slot, int depository, bool crossBoard, QWidget* parent = nullptr);
    ~CSelectSecCode() override;

    bool m_bHideAttributes = false;
    // Filled by OK.
    std::vector<CSecurity> m_result;

    void OnInitDialog();
    void FillBoardList();
    void FillSecurityList();
    void UpdateControls();
    void OnSlotChange();
    void accept() override;

    int Slot() const { return m_nSlot; }
    QString CurrentBoard() const { return m_strBoard; }
    CListCtrlEx* Boards() const { return m_boards; }
    CListCtrlEx* SecurityList() const { return m_securities; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString MainSection() const { return QStringLiteral("Dialogs\\SelectSecCode"); }
    QString SlotSection() const;
    void LoadSettings();
    void SaveSettings();
    void LoadSlotSettings();
    void SaveSlotSettings();
    void FillSlotCombo();
    void OnSortClick(int list, int column);
    CRequestSocket* Session() const;

    int m_nSlot;
    int m_nDepository;
    bool m_bCrossBoard;
    bool m_bRememberSlot;
    bool m_bInitialized = false;
    bool m_bSaved = false;
    bool m_bRegistered = false;
    QString m_strBoard, m_strDepo, m_strBoardFilter, m_strCodeFilter;
    int m_sortColumn[2] = {-1, -1};
    int m_sortDir[2] = {0, 0};

    QComboBox* m_slot = nullptr;
    QLineEdit* m_boardFilter = nullptr;
    CListCtrlEx* m_boards = nullptr;
    QLineEdit* m_codeFilter = nullptr;
    QCheckBox* m_activeOnly = nullptr;
    CListCtrlEx* m_securities = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_selected = nullptr;
    QComboBox* m_depo = nullptr;
    QLineEdit* m_depoName = nullptr;
    QCheckBox* m_listA = nullptr;
    QCheckBox* m_listB = nullptr;
    QLineEdit* m_category = nullptr;
    QLineEdit* m_group = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_discountLong = nullptr;
    QLineEdit* m_discountShort = nullptr;
    QCheckBox* m_cirl = nullptr;
    QWidget* m_attributes = nullptr;
};
