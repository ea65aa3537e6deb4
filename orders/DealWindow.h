#pragma once
// The negotiated-deal window: entering a deal addressed to a counterparty
// firm, changing one of the user's own (withdrawn when the window opens,
// entered anew on OK, re-entered by Restore), accepting or rejecting one
// offered to the user, and preparing one for a later batch. The rules and
// the build are the plain functions of DealRules and OrderLoad; this class
// holds the controls and wires them together.
#include "controls/LoopGuard.h"
#include "orders/DealRules.h"
#include "orders/OrderLoad.h"
#include "orders/OrderWindow.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class CLBoard;
class CRowsGoneGuard;
class CLFirm;
class CLIssue;
class CLSecurity;
class CLSettleCode;
class CNumEdit;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// What the window reads of its slot's session.
struct DealWindowContext {
    int slot = 0;
    OrderSessionValues session;
    QString slotCaption;
    QString brokerRef;                  // login "BrokerRef": client code "/" comment
    QString negDealMarkets;             // "NegDealMarkets"
    bool issuesInUse = false;           // the session has its ISSUES table
    std::vector<const CLBoard*> boards;
    std::vector<const CLSecurity*> securities;
    std::vector<const CLSettleCode*> settleCodes;  // replica order
    std::vector<const CLFirm*> firms;
    std::vector<const CLIssue*> issues;
    QStringList tradeAccounts;          // TRDACCID of the TRDACC rows
    ITransactionSender* sender = nullptr;
    // OK: the session keeps the deal's security as "CurrentBoardID" and
    // "CurrentSecCode" (empty when there was none).
    std::function<void(const QString& board, const QString& code)> keepCurrent;
    // F1: the application's help window shows the page.
    std::function<void(const QString& page)> showHelp;
    // The session's rows the window holds may have been freed since it was
    // filled (a new session, a table emptied): it then ends at its next input.
    std::function<bool()> rowsGone;
};

class COrderDlg2 : public QDialog, public loopguard::IEndsWithWindow {
public:
    explicit COrderDlg2(DealWindowContext context, QWidget* parent = nullptr);
    ~COrderDlg2() override;

    // What an opener may preset before the window opens.
    QString m_strBoard, m_strSecCode, m_strCpFirmId;
    int m_nDirection = kSideBuy;
    bool m_bCcpMode = false;
    bool m_bPrepareOnly = false;
    int64_t m_nPrice = 0;
    bool m_bPricePreset = false;

    // Takes the deal to change, accept or edit (the opener keeps it alive
    // while the window runs) and fills the window from it.
    void LoadOrder(const CLOrder& deal);
    // The opening: lists, and for a change the withdrawal. Runs once, at the
    // first show unless called before.
    void Open();

    bool IsReady() const { return m_bReady; }
    bool AcceptMode() const { return m_bAcceptMode; }
    int SettleKind() const { return m_nSettleKind; }
    // The record the last build produced: in prepare-only mode the window's
    // output after OK.
    const CLOrder& LastBuiltDeal() const { return m_lastBuilt; }

    void reject() override;
    // Its window or slot ended under it: it ends at once, without Restore;
    // a deal withdrawn to be changed waits for SettleOwed.
    void WindowEnded(const QString& why) override;
    // Once the window's loop has returned without the trader leaving it,
    // outside whatever ended it: a deal withdrawn to be changed is entered
    // again as it was, or the status bar and the event log name it as lost.
    // Its opener calls this.
    void SettleOwed();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    QString SettingsSection() const;
    void LoadSettings();
    void SaveSettings();
    void FillBoardList();
    void FillSecurityList();
    void SelectSecurity();
    void OnSecurityChanged();
    void OnBoardChanged();
    void DetermineSettleKind();
    void FillSettleCodes();
    void FillClientCodes();
    void FillTradeAccounts();
    void FillFirms();
    void FillIssues();
    void UpdateValueFields();
    void UpdateModeControls();
    void UpdateOkButton();
    void UpdateCaption();
    void UpdateColours();
    void SetDecimals(bool withSteps);
    void ApplyLoaded(const LoadedDeal& loaded);
    DealEntry CollectEntry() const;
    OrderExecution Execute(const QString& transaction);
    bool Submit();
    void OnOk();
    void OnExit();
    // The rows the window was filled from were freed: the window has ended
    // (or ends now) and reads nothing more of them.
    bool RowsGone();
    void OnDirectionClicked();
    void ShowBox(const QString& caption, const QString& text, OrderBoxIcon icon);
    DealWindowMode Mode() const;
    const CLSecurity* SecurityAt(int index) const;

    DealWindowContext m_ctx;
    const CLOrder* m_pSource = nullptr;
    // The deal was withdrawn at opening and is out of the market until OK
    // enters the change or Restore enters it as it was.
    bool m_bOwesDeal = false;
    CLOrder m_working;             // an offered deal with its firms exchanged
    CLOrder m_lastBuilt;
    LoadedDeal m_loaded;
    bool m_bLoaded = false;
    const CLSecurity* m_pSecurity = nullptr;
    const CLFirm* m_pConfirmator = nullptr;
    const CLSettleCode* m_pSettleCode = nullptr;
    QString m_strTradeAccount;
    QString m_strIssueCode;
    QString m_strSettleCode;
    QString m_strClientCode, m_strComment, m_strMatchRef;
    int m_nSettleKind = 0;
    bool m_bAcceptMode = false;
    bool m_bReady = false;
    bool m_bOpened = false;
    CRowsGoneGuard* m_rowsGuard = nullptr;
    bool m_bUpdating = false;
    bool m_bEnded = false;

    QComboBox* m_board = nullptr;
    QComboBox* m_security = nullptr;
    QRadioButton* m_buy = nullptr;
    QRadioButton* m_sell = nullptr;
    QLabel* m_issueLabel = nullptr;
    QComboBox* m_issue = nullptr;
    CNumEdit* m_price = nullptr;
    CNumEdit* m_amount = nullptr;
    CNumEdit* m_price2 = nullptr;
    CNumEdit* m_repoRate = nullptr;
    CNumEdit* m_refundRate = nullptr;
    CNumEdit* m_repoValue = nullptr;
    CNumEdit* m_repoTerm = nullptr;
    CNumEdit* m_startDiscount = nullptr;
    CNumEdit* m_lowerDiscount = nullptr;
    CNumEdit* m_upperDiscount = nullptr;
    std::vector<std::pair<CNumEdit*, QSpinBox*>> m_spins;
    QComboBox* m_client = nullptr;
    QLabel* m_slash = nullptr;
    QLineEdit* m_comment = nullptr;
    QComboBox* m_tradeAccount = nullptr;
    QComboBox* m_confirmator = nullptr;
    QComboBox* m_settleCode = nullptr;
    QLineEdit* m_matchRef = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_restore = nullptr;
    QPushButton* m_exit = nullptr;
};

// An up-down control beside an edit: it only reports steps (its position
// goes back to the middle after each), as the Windows control the dialogs
// were laid out for.
QSpinBox* MakeStepSpin(QWidget* parent, int id, const std::function<void(int delta)>& onStep);
