#pragma once
// The order window: entering an order, a stop order or a CCP repo order on
// one slot, changing an order of the user's own (withdrawn when the window
// opens, entered anew on OK, re-entered by Restore) and preparing an order
// for a later batch. The rules, the build and the send are the plain
// functions of OrderRules, OrderParams and OrderLoad; this class holds the
// controls and wires them together.
#include "controls/LoopGuard.h"
#include "orders/Calculator.h"
#include "orders/OrderParams.h"
#include "orders/OrderRules.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class CCalcDlg;
class CRowsGoneGuard;
class CLBoard;
class CLDepoAccount;
class CLIssue;
class CLQuotation;
class CLSecurity;
class CNumEdit;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

// What the window reads of its slot's session.
struct OrderWindowContext {
    int slot = 0;                       // the settings live under "Dialogs\OrderDlg\" + two digits
    OrderSessionValues session;
    QString slotCaption;
    QString brokerRef;                  // login "BrokerRef": client code "/" comment
    QString server;                     // login "Server"
    int icebergSupport = -1;            // login "IcebergSupport", -1 when absent
    QString orderMarkets = QStringLiteral("FOND,CURR,MIX,FNDT");
    bool stopOrdersAvailable = true;    // the session has its STOPORDERS table
    bool notifyWhenAdded = true;        // "NotifyWhenAdded"
    NewOrderSettings newOrder;          // the slot's initial-order settings
    int highPriceLimit = 0;             // login "HighPriceLimit", percent
    int lowPriceLimit = 0;              // login "LowPriceLimit", percent
    std::vector<const CLBoard*> boards;
    std::vector<const CLSecurity*> securities;
    QStringList tradeAccounts;          // TRDACCID of the TRDACC rows
    bool issuesAvailable = false;       // the session has its ISSUES table
    std::vector<const CLIssue*> issues;
    std::vector<const CLDepoAccount*> depoAccounts;
    ITransactionSender* sender = nullptr;
    // The session's terminal clock (UTC seconds); today's date of the end
    // times is taken from it.
    std::function<TimeValue()> now;
    // OK sent an order: the session keeps its security and stop type as
    // "CurrentBoardID", "CurrentSecCode" and "CurrentStopType" for the next
    // window.
    std::function<void(const QString& board, const QString& code, const QString& stopType)> keepCurrent;
    // The calculator is offered (the login's server and rights allow it).
    bool calculatorOffered = false;
    // The session's part of the calculator's inputs for the client code:
    // whether its holdings are loaded, the client's rows, the maximum lots,
    // the tariff rate and the login values.
    std::function<void(const QString& clientCode, CalculatorInputs& in)> calculatorData;
    // "Load Now": the session loads its holdings and shows them.
    std::function<void()> loadHoldings;
    // Why "Load Now" cannot load the holdings on this session (it is grey
    // then, the reason its tip); empty when it can.
    std::function<QString()> holdingsRefusal;
    // F1: the application's help window shows the page.
    std::function<void(const QString& page)> showHelp;
    // The session's rows the window holds may have been freed since it was
    // filled (a new session, a table emptied): it then ends at its next input.
    std::function<bool()> rowsGone;
};

// The boxes the window shows: the reply of a refused transaction, the
// "Information" box of an order entered and the "Error" box of a change
// that could not withdraw its order. Tests and unattended runs replace the
// handler, since a modal box would wait for a user.
enum class OrderBoxIcon { Error, Information };
using OrderBoxHandler =
    std::function<void(QWidget* owner, const QString& caption, const QString& text, OrderBoxIcon icon)>;
// Replaces the handler; an empty one restores the platform box. Returns the
// handler that was in use.
OrderBoxHandler SetOrderBoxHandler(OrderBoxHandler handler);
// Shows a box through the handler in use (the platform box without one).
void ShowOrderBox(QWidget* owner, const QString& caption, const QString& text, OrderBoxIcon icon);

class COrderDlg1 : public QDialog, public loopguard::IEndsWithWindow {
public:
    explicit COrderDlg1(OrderWindowContext context, QWidget* parent = nullptr);
    ~COrderDlg1() override;

    // What an opener may preset before the window opens.
    QString m_strBoard, m_strSecCode, m_strIssueCode;
    QString m_strStopType = QStringLiteral(" ");
    int64_t m_nPrice = 0;
    int m_nSide = kSideBuy;
    bool m_bCcpRepoMode = false;
    bool m_bStopMode = false;
    bool m_bIceberg = false;
    bool m_bPrepareOnly = false;

    // Takes the order to change (the opener keeps it alive while the window
    // runs) and fills the window from it.
    void LoadOrder(const CLOrder& order);
    // Prefills side, amount and price from an order-book row; with
    // `opposite` the side is the one that meets the row. Nothing for null.
    void InitFromRecord(const CLQuotation* row, bool opposite);
    // The opening: lists, defaults and, for a change, the withdrawal. Runs
    // once, at the first show unless called before.
    void Open();
    // The session started anew: a ready window re-enters its order as
    // Restore does; one whose withdrawal failed only closes.
    void OnNewSession();
    // The rows the window was filled from were freed: the window has ended
    // (or ends now) and reads nothing more of them.
    bool RowsGone();

    bool IsReady() const { return m_bReady; }
    // The record the last build produced: in prepare-only mode the window's
    // output after OK.
    const CLOrder& LastBuiltOrder() const { return m_lastBuilt; }

    void reject() override;
    // Its window or slot ended under it: it ends at once, without Restore;
    // what it owes waits for SettleOwed.
    void WindowEnded(const QString& why) override;
    // Once the window's loop has returned without the trader leaving it (its
    // window or slot ended, or the program quit under it), outside whatever
    // ended it: an order withdrawn to be changed is entered again as it was,
    // or, when it cannot be, the status bar and the event log name it as
    // lost. Its opener calls this; nothing is owed after OK, Restore or
    // Delete.
    void SettleOwed();

    // The calculator beside the window (shown by "Calculator >").
    CCalcDlg* Calculator() const { return m_calc; }

protected:
    // The slot's notices: data loaded (the calculator follows the tables it
    // reads) and a new session (as Restore).
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // F1 opens the page of entering or, for an order being changed, of
    // changing an order.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    QString SettingsSection() const;
    void LoadSettings();
    void SaveSettings();
    void FillBoards();
    void FillSecurities();
    void SelectSecurity(const CLSecurity* security);
    void FillImmCancel();
    void FillStopTypes();
    void FillAccounts();
    void FillIssues();
    void FillDepoAccounts();
    void ApplyEntry(const OrderEntry& entry);
    OrderEntry CollectEntry() const;
    void UpdateControls();
    void UpdateOkButton();
    void UpdateCalculator();
    void OnCalculatorButton();
    void UpdateCalcButton();
    void UpdateTitle();
    void UpdateSideColours();
    // Why a number field keeps OK greyed: the first field whose text its
    // value does not hold; "" when every field is sound. Each such field
    // carries its reason as its tooltip.
    QString NumberFieldsBlocker();
    // The window grows to show what its controls now need and never
    // shrinks by itself, so that nothing moves away from under the pointer.
    void GrowToContent();
    void OnBoardChanged();
    void OnSecurityChanged();
    void OnKindClicked();
    void OnSideClicked();
    void OnEndClicked(bool stop);
    void OnNumberChanged();
    void OnOk();
    void OnDelete();
    void Restore();
    bool Submit();
    OrderExecution Execute(const QString& transaction);
    TimeValue Now() const;
    void ShowBox(const QString& caption, const QString& text, OrderBoxIcon icon);

    OrderWindowContext m_ctx;
    const CLOrder* m_pSource = nullptr;
    CLOrder m_lastBuilt;
    const CLSecurity* m_pSecurity = nullptr;
    bool m_bOpened = false;
    bool m_bReady = false;
    // The change's withdrawal at opening failed: the window never becomes
    // ready, and leaving it enters nothing.
    bool m_bOpeningFailed = false;
    // The order was withdrawn at opening and is out of the market until OK
    // enters the change or Restore enters it as it was.
    bool m_bOwesOrder = false;
    bool m_bUpdating = false;
    bool m_bAmountPreset = false;   // an order-book row gave the amount
    bool m_bCalculating = false;
    CCalcDlg* m_calc = nullptr;
    CRowsGoneGuard* m_rowsGuard = nullptr;
    QPushButton* m_calcButton = nullptr;
    int m_nOrderKind = kKindLimited;
    int m_nImmCancel = 0;
    bool m_bStopEndOn = false, m_bOrderEndOn = false;
    bool m_bStopEndSet = false, m_bOrderEndSet = false;
    QString m_strComment;
    QString m_strDepoAccount;

    QComboBox* m_board = nullptr;
    QComboBox* m_security = nullptr;
    QComboBox* m_issue = nullptr;
    QRadioButton* m_market = nullptr;
    QRadioButton* m_limited = nullptr;
    QPushButton* m_buy = nullptr;
    QPushButton* m_sell = nullptr;
    QButtonGroup* m_sides = nullptr;
    QComboBox* m_immCancel = nullptr;
    CNumEdit* m_amount = nullptr;
    CNumEdit* m_priceEdit = nullptr;
    QLabel* m_change = nullptr;
    QCheckBox* m_icebergCheck = nullptr;
    QLabel* m_hiddenLabel = nullptr;
    CNumEdit* m_hidden = nullptr;
    QCheckBox* m_orderEnd = nullptr;
    QDateEdit* m_orderEndDate = nullptr;
    QTimeEdit* m_orderEndTime = nullptr;
    QLabel* m_triggerLabel = nullptr;
    CNumEdit* m_trigger = nullptr;
    QLabel* m_triggerChange = nullptr;
    QWidget* m_stopBox = nullptr;
    QCheckBox* m_stop = nullptr;
    QComboBox* m_stopType = nullptr;
    QCheckBox* m_stopEnd = nullptr;
    QDateEdit* m_stopEndDate = nullptr;
    QTimeEdit* m_stopEndTime = nullptr;
    QComboBox* m_client = nullptr;
    QLabel* m_slash = nullptr;
    QLineEdit* m_comment = nullptr;
    QComboBox* m_depoAccount = nullptr;
    QComboBox* m_tradeAccount = nullptr;
    QLabel* m_tradeAccountLabel = nullptr;
    QCheckBox* m_marketMaker = nullptr;
    QPushButton* m_ok = nullptr;
    QLabel* m_okHint = nullptr;   // why OK is greyed
    QPushButton* m_restore = nullptr;
    QPushButton* m_delete = nullptr;
};
