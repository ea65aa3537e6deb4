#pragma once
// Trading from table windows: the commands that open the order and deal
// windows prefilled from the selected row, the withdrawals and stop-order
// activations sent at once, and the security commands (chart, volatility,
// properties). They register with every table window and with the shell;
// the windows reach their slot's session through the contexts built here.
#include "orders/DealWindow.h"
#include "orders/OrderWindow.h"
#include "orders/TransactionSeams.h"

#include <QString>

#include <functional>
#include <vector>

class CItem;
class CLSecurity;
class CMteView;
class CRequestSocket;
class QDialog;
class QWidget;

// The session's transactions as the windows send them: the status text
// "Transacting..." and the transacting icon while one runs, then "Done.
// (delay = N ms)".
class CSessionTransactionSender : public ITransactionSender {
public:
    explicit CSessionTransactionSender(CRequestSocket& session) : m_session(session) {}
    int64_t ExecuteTransaction(const QString& name, const QString& params, QString& replyText,
                               QString& numbers) override;
    void AddOwnOrder(const CLOrder& order, const QString& numbers) override;

private:
    CRequestSocket& m_session;
};

// The windows' views of a slot's session. The sender is not set: the opener
// gives one that lives as long as the window.
OrderWindowContext OrderWindowContextOf(CRequestSocket& session);
DealWindowContext DealWindowContextOf(CRequestSocket& session);

// Runs a modal window of the commands; tests replace it to drive the
// windows. Returns the runner in use before.
using OrderDialogRunner = std::function<int(QDialog& dialog)>;
OrderDialogRunner SetOrderDialogRunner(OrderDialogRunner runner);

// Neither terminated nor trading-disabled.
bool SlotUsable(const CRequestSocket* session);
// No client code of the slot's own, or the permission for address orders.
bool AddressOrdersAllowed(const CRequestSocket& session);
// False only while the slot's client restriction is on and the broker
// reference's client part differs from the slot's client code.
bool IsMarketCodeAllowed(const CRequestSocket& session, const QString& brokerRef);

// The security a holdings row stands for, found by the board and code the
// row holds; null when the session lists no such security.
CLSecurity* SecurityOfHolding(CRequestSocket& session, const CItem& row);

// The order window on the view's selected row (a null view: the slot's
// current security).
void OpenOrderDialog(CMteView* view, int slot, int side, bool keepRowSide, bool ccpRepo);
void OpenAddressOrderDialog(CMteView* view, int slot, int side, bool ccpMode);

// What the security commands need of the chart windows and the security
// editor, which later folders provide.
class ISecurityCommandsHost {
public:
    virtual ~ISecurityCommandsHost() = default;
    // Opens or activates the real-time chart of the security.
    virtual void OpenPlotWindow(int slot, const CLSecurity& security, int space) = 0;
    // The chart pane below a securities window: whether it has a current
    // page, and the three pane commands on it (place replaces the page's
    // graphs). False when the view has no pane or no page.
    enum class PaneCommand { Place, Add, Remove };
    virtual bool ChartPaneCommand(CMteView& view, PaneCommand command, const std::vector<const CLSecurity*>& securities)
    {
        (void)view;
        (void)command;
        (void)securities;
        return false;
    }
    virtual bool HasChartPane(CMteView& view) { (void)view; return false; }
    // The pane's current page holds a graph of the security.
    virtual bool IsOnChartPane(CMteView& view, const CLSecurity& security) = 0;
    // Edits copies of the securities in the security collection editor;
    // true on OK.
    virtual bool EditSecurities(QWidget* owner, int slot, std::vector<CLSecurity*>& copies)
    {
        (void)owner;
        (void)slot;
        (void)copies;
        return false;
    }
};
// Sets the host (null: none); returns the one before.
ISecurityCommandsHost* SetSecurityCommandsHost(ISecurityCommandsHost* host);

// A message box of the commands (the removal and activation reports, the
// confirmations); tests replace it. Returns the button pressed
// (QMessageBox::StandardButton).
using CommandBoxHandler = std::function<int(QWidget* owner, const QString& caption, const QString& text, int icon,
                                            int buttons)>;
CommandBoxHandler SetCommandBoxHandler(CommandBoxHandler handler);
