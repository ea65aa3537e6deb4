#pragma once
// "Instruments": the slot's securities in two lists, available and in use.
// The user marks securities to add or remove; "Execute" sends one
// INSTRUMENT_ADD or INSTRUMENT_DELETE (exchange description) per marked
// security. The marks live in the rows, so they outlast the lists; when the
// window closes after any transaction it offers to reload the tables that
// depend on the instruments in use.
#include "orders/TransactionSeams.h"

#include <QDialog>

#include <cstdint>

#include <vector>

class CListCtrlEx;
class CLSecurity;
class CMicexIface;
class CRequestSocket;
class QComboBox;
class QLineEdit;
class QPushButton;

// InstrumentState bits.
enum : uint8_t {
    kInstrumentAdd = 0x04,
    kInstrumentRemove = 0x08,
    kInstrumentDone = 0x10,
    kInstrumentFailed = 0x20,
    kInstrumentKeep = 0xC3,   // what clearing the marks leaves
};

class CInstrumentsDlg : public QDialog {
public:
    CInstrumentsDlg(CRequestSocket& session, ITransactionSender& sender, QWidget* parent = nullptr);
    ~CInstrumentsDlg() override;

    // The description the parameters are built from; the session's exchange
    // description by default.
    void SetExchange(const CMicexIface* exchange) { m_exchange = exchange; }

    void OnInitDialog();
    void FillAllList();
    void FillInUseList();
    void UpdateButtons();
    // The marking buttons: ">" ">>" "<" "<<" "R", and "Reset".
    void OnAdd(bool all);
    void OnRemove(bool all);
    void OnResetVisible();
    void OnReset();
    void OnBoardChange();
    void OnColumnClick(int list, int column);
    // "Execute": the dialog stays open.
    void OnExecute();
    // Rows marked to add or remove whose transaction was not yet sent.
    int CountPendingChanges() const;

    CListCtrlEx* AllList() const { return m_lists[0]; }
    CListCtrlEx* InUseList() const { return m_lists[1]; }
    CLSecurity* RowOf(int list, int row) const;
    int AddsSent() const { return m_nAdds; }
    int RemovalsSent() const { return m_nRemovals; }

    void done(int result) override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FillList(int list);
    bool Listed(const CLSecurity& row) const;
    void Mark(int list, bool all, uint8_t set, uint8_t clear);
    void OfferReload();
    // "Dialogs\Instruments\NN" and its "\Columns1" (list 0) and "\Columns2".
    QString SettingsSection() const;
    QString ColumnsSection(int list) const;
    void LoadSettings();
    void SaveSettings();
    // The cells and pictures of the listed rows again, the rows staying.
    void RefreshTexts();
    std::vector<CLSecurity*> Securities() const;

    CRequestSocket& m_session;
    ITransactionSender& m_sender;
    const CMicexIface* m_exchange;
    bool m_bInitialized = false;
    bool m_bOffered = false;
    // The securities freed by the session when each list was filled: a
    // list filled before the table was read again names rows that are gone.
    uint64_t m_nListedFreed[2] = {0, 0};
    QString m_strBoard;          // CurrentSecBoard; empty for all boards
    bool m_bActiveOnly = true;
    int m_sortColumn[2] = {-1, -1};
    int m_sortDir[2] = {0, 0};
    bool m_bEdit = false;
    int m_nAdds = 0;
    int m_nRemovals = 0;

    QComboBox* m_board = nullptr;
    QLineEdit* m_boardName = nullptr;
    CListCtrlEx* m_lists[2] = {nullptr, nullptr};
    QPushButton* m_add = nullptr;
    QPushButton* m_addAll = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_removeAll = nullptr;
    QPushButton* m_resetVisible = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_execute = nullptr;
    QPushButton* m_cancel = nullptr;
};
