#pragma once
// Bulk withdrawal: "Select Orders" states which active orders of the slot
// to withdraw; its OK lists them in "Delete Orders", where "Continue"
// withdraws every checked one with a pause of 100 ms between them and
// "Stop" ends the run after the current row.
#include "controls/LoopGuard.h"
#include "orders/BulkWithdrawal.h"
#include "orders/TransactionSeams.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CListCtrlEx;
class CMicexIface;
class CRequestSocket;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class COrdersList : public QDialog, public loopguard::IEndsWithWindow {
public:
    COrdersList(CRequestSocket& session, ITransactionSender& sender, const CMicexIface* broker,
                QWidget* parent = nullptr);
    ~COrdersList() override;

    // The orders to withdraw, one per row; added before the window opens.
    std::vector<std::unique_ptr<CPreparedOrder>> m_items;

    void OnInitDialog();
    // "Continue" (and "Stop" while a run goes).
    void OnContinue();
    void reject() override;
    // Its window ended: the list goes with it at once; a run under way goes
    // on to its end, and what it did is said on the status bar and in the
    // event log.
    void WindowEnded(const QString& why) override;

    CListCtrlEx* List() const { return m_list; }
    bool Running() const { return m_bRunning; }
    QString SummaryText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString SettingsSection() const;
    // The opening size: the list's, within the screen (`placed`: the saved
    // place, brought onto the screen).
    void FitToScreen(bool placed);
    void FillRow(int row);
    void UpdateSummary();

    CRequestSocket& m_session;
    ITransactionSender& m_sender;
    const CMicexIface* m_broker;
    bool m_bInitialized = false;
    bool m_bRunning = false;
    bool m_bStopRequested = false;
    bool m_bCloseAfterRun = false;
    bool m_bWindowEnded = false;

    QLabel* m_hint = nullptr;
    CListCtrlEx* m_list = nullptr;
    QLineEdit* m_summary = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

class CSelectOrdersDlg : public QDialog {
public:
    CSelectOrdersDlg(CRequestSocket& session, ITransactionSender& sender, QWidget* parent = nullptr);
    ~CSelectOrdersDlg() override;

    // Set by the opener: the rows selected in the table window, and the one
    // order when exactly one is selected (not owned). The window keeps the
    // selected orders' numbers once it opens: a table opened again while it
    // is up frees the rows, and its list finds them anew by number.
    std::vector<const CLOrder*> m_selectedRows;
    const CLOrder* m_pFocusedOrder = nullptr;
    // The description WD_ORDER_BY_NUMBER is built from; the session's
    // broker-server description by default.
    void SetBroker(const CMicexIface* broker) { m_broker = broker; }
    // Runs the "Delete Orders" window over the list it is given; by default
    // modally. Tests drive it themselves.
    void SetListRunner(std::function<int(COrdersList&)> runner) { m_runner = std::move(runner); }

    void OnInitDialog();
    // The orders the current criteria pick, as "Delete Orders" would list them.
    std::vector<std::unique_ptr<CPreparedOrder>> CollectOrders();
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    QString SettingsSection() const;
    void LoadSettings();
    void SaveSettings();
    void FillBoards();
    void FillSecurities();
    OrderSelectionCriteria ReadControls() const;

    CRequestSocket& m_session;
    ITransactionSender& m_sender;
    const CMicexIface* m_broker = nullptr;
    std::function<int(COrdersList&)> m_runner;
    bool m_bInitialized = false;
    bool m_bSaved = false;
    OrderSelectionCriteria m_criteria;
    std::vector<int64_t> m_selectedNumbers;   // of m_selectedRows, taken as the window opens

    QComboBox* m_board = nullptr;
    QComboBox* m_secCode = nullptr;
    QComboBox* m_firm = nullptr;
    QComboBox* m_brokerRef = nullptr;
    QComboBox* m_account = nullptr;
    QComboBox* m_direction = nullptr;
    QCheckBox* m_selectedOnly = nullptr;
    QCheckBox* m_saveSettings = nullptr;
};
