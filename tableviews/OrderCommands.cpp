/*
 * Registers and runs the commands that place, change, accept and withdraw orders, address deals
 * and stop orders from a table window, with the chart, volatility, export and property commands
 * for securities. One static registrar ties each command id to an action and an enable rule, and
 * some ids to a text saying why they are greyed. An action reads the view's selection, works on a
 * copy of the row wherever a dialog or transaction may outlast it, then runs a modal window on a
 * context built from the slot's session or sends a withdrawal directly. The contexts hold bare
 * pointers to the session and its rows, so they carry a test that tells when those are gone. The
 * security host, dialog runner and box handler are replaceable shared statics that start out
 * empty, and the code falls back to real dialogs or greys the command.
 */
#include "tableviews/OrderCommands.h"

#include "app/ShellRegistry.h"
#include "app/VormlinkApp.h"
#include "app/ChildFrames.h"
#include "controls/LoopGuard.h"
#include "app/MainFrame.h"
#include "core/ScaledDecimal.h"
#include "core/TextHelpers.h"
#include "core/iface/MicexIface.h"
#include "core/iface/MicexCodes.h"
#include "orders/OrderRules.h"
#include "orders/VolatilityDlg.h"
#include "orders/WithdrawParams.h"
#include "platform/Exceptions.h"
#include "platform/TickCount.h"
#include "session/RequestSocket.h"
#include "session/SessionHost.h"
#include "tables/MteList.h"
#include "tables/rows/AccountRows.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Depository.h"
#include "tables/rows/Holding.h"
#include "tables/rows/Positions.h"
#include "tables/rows/Order.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Reference.h"
#include "tables/rows/Security.h"
#include "tables/rows/Settlement.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"
#include "tableviews/ViewCommands.h"

#include <QApplication>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTableView>

#include <algorithm>
#include <memory>
#include <set>

namespace {

// The number is the key under which an action, its enable rule, its greyed reason and its shell
// hook find each other, so one id must stay the same in all the registrations below.
enum CommandId : int {
    kAddOrder = 36000,
    kChangeOrder = 36001,
    kRemoveOneOrder = 36002,
    kAddAddressOrder = 36003,
    kChangeAddressOrder = 36004,
    kRemoveAddressOrder = 36005,
    kAddSellOrder = 36006,
    kAddBuyOrder = 36007,
    kSendMessage = 36008,
    kDeleteMessage = 36010,
    kChangeStopOrder = 36012,
    // The view's header gives the same number to viewcmd::RemoveStopOrder; the two must be changed
    // together.
    kRemoveStopOrder = 36013,
    kAddStopSell = 36014,
    kAddStopBuy = 36015,
    kActivateStopOrder = 36016,
    kAddAddressBuy = 36017,
    kAddAddressSell = 36018,
    kAcceptAddressOrder = 36019,
    kForwardMessage = 36020,
    kMoveOrders = 36022,
    kAddCcpRepoBuy = 36023,
    kAddCcpRepoSell = 36024,
    kAddCcpAddressBuy = 36025,
    kAddCcpAddressSell = 36026,
    kOpenChart = 34025,
    kPlaceOnChart = 34083,
    kAddToChart = 34084,
    kRemoveGraph = 34085,
    kSetVolatility = 32790,
    kSecurityProperties = 34119,
    kExportSettings = 32876,
};

// A reference to a function-local static: it exists from the first call, so a setter called during
// another file's static initialisation still finds it. The pointer is not owned and is null until
// a host is set, which the callers below test before use.
ISecurityCommandsHost*& Host()
{
    static ISecurityCommandsHost* host = nullptr;
    return host;
}

// Returned by reference so that SetOrderDialogRunner can swap it; an empty function means the
// dialog runs its own loop.
OrderDialogRunner& Runner()
{
    static OrderDialogRunner runner;
    return runner;
}

// Same scheme as Runner(): empty means that CommandBox shows a real message box.
CommandBoxHandler& Boxes()
{
    static CommandBoxHandler handler;
    return handler;
}

// A replacement runner must answer with QDialog result codes, because SetVolatility compares the
// answer with QDialog::Accepted.
int RunDialog(QDialog& dialog)
{
    if (Runner())
        return Runner()(dialog);
    return dialog.exec();
}

// A window ended while its command waited (a client or a new session
// closed it) has nothing left to stand over: what the box would have said
// goes where the trader reads it, and a question is answered no.
int CommandBox(QWidget* owner, const QString& caption, const QString& text, QMessageBox::Icon icon,
               QMessageBox::StandardButtons buttons = QMessageBox::Ok)
{
    // Tested before the handler, so neither a handler nor a real box gets an ended window as its
    // owner. RunStopOrders goes on only with Yes, so the Cancel returned here stops it.
    if (loopguard::IsEnded(owner)) {
        loopguard::NoticeForEndedWindow(caption, text);
        return QMessageBox::Cancel;
    }
    // The handler receives icon and buttons as plain ints and must return the int value of a
    // QMessageBox button.
    if (Boxes())
        return Boxes()(owner, caption, text, int(icon), int(buttons));
    QMessageBox box(icon, caption, text, buttons, owner);
    return box.exec();
}

// The result box of a single withdrawal: captioned by the kind of result.
void ShowResult(QWidget* owner, int64_t result, const QString& reply)
{
    QString caption = QStringLiteral("Information");
    QMessageBox::Icon icon = QMessageBox::Information;
    // Zero and above is a success and keeps the Information caption. Of the negative results, -18
    // is a Rejection, -90 and below (say -95) an Extended Error, and the rest (say -5) a plain
    // Error.
    if (result < 0) {
        icon = QMessageBox::Critical;
        caption = result <= -90 ? QStringLiteral("Extended Error")
                  : result == -18 ? QStringLiteral("Rejection")
                                  : QStringLiteral("Error");
    }
    CommandBox(owner, caption, GetResultText(int(result), reply), icon);
}

CVormlinkApp* App()
{
    return CVormlinkApp::Instance();
}

// Looks the session up by slot number each time it is called. SecurityProperties and RowsGoneOf
// rely on this to notice that a slot has lost or changed its session while a window was open.
CRequestSocket* SlotOf(int slot)
{
    CVormlinkApp* app = App();
    return app ? app->GetSlot(slot) : nullptr;
}

// The comparison is exact and case-sensitive, so the name must be spelled as the view's table name
// is.
bool Is(const QString& table, const char* name)
{
    return table == QLatin1String(name);
}

// Collects the visible rows of one type as pointers into the replica, in the replica's order.
// Nothing is copied or owned: the pointers die when the replica frees a row, which is why the
// window contexts pair them with RowsGoneOf.
template <class Row>
std::vector<const Row*> RowsOf(const CTableBase& replica)
{
    std::vector<const Row*> rows;
    for (const CItem* item : replica) {
        const auto* row = dynamic_cast<const Row*>(item);
        if (row && item->IsVisible())
            rows.push_back(row);
    }
    return rows;
}

// The selected rows of the view in list order (not copies: used at once).
std::vector<CItem*> SelectedRows(CMteView& view)
{
    std::vector<CItem*> rows;
    if (!view.List() || !view.List()->selectionModel())
        return rows;
    // The set puts the indexes in ascending order and drops repeats, as the selection model
    // promises no order: rows picked as 7, 2, 5 come out as 2, 5, 7. Callers that take the first
    // match therefore get the topmost one.
    std::set<int> indexes;
    for (const QModelIndex& i : view.List()->selectionModel()->selectedRows())
        indexes.insert(i.row());
    // An index for which the model has no row is skipped, so the result can be shorter than the
    // selection.
    for (int i : indexes)
        if (CItem* row = view.Model()->RowAt(i))
            rows.push_back(row);
    return rows;
}

// Walks up all the parents, since other widgets may sit between the view and its frame; null when
// the view is in no frame.
CChildFrame* FrameOf(CMteView& view)
{
    for (QObject* o = view.parent(); o; o = o->parent())
        if (auto* frame = qobject_cast<CChildFrame*>(o))
            return frame;
    return nullptr;
}

// The CMteView of the active window of the slot, for commands the shell
// routes (the main menu, a double click on a row).
CMteView* ActiveViewOf(int slot)
{
    // Keyboard focus decides first. If the focus is inside a table view of another slot the answer
    // is null at once, and the active subwindow is not tried.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto* view = qobject_cast<CMteView*>(w))
            return view->SlotIndex() == slot ? view : nullptr;
    CVormlinkApp* app = App();
    if (!app || !app->MainFrame() || !app->MainFrame()->MdiArea())
        return nullptr;
    QMdiSubWindow* active = app->MainFrame()->MdiArea()->activeSubWindow();
    // Reached when the focus is in no table view. The search goes through the subwindow's whole
    // child tree, and a view of another slot is turned down here as well.
    CMteView* view = active ? active->findChild<CMteView*>() : nullptr;
    return view && view->SlotIndex() == slot ? view : nullptr;
}

bool InCcpList(const QString& board, const QString& list)
{
    return IsCcpBoard(board, list);
}

// The security a SECURITIES or FIRM_HOLDING_TOTAL row stands for.
const CLSecurity* SecurityOfRow(CRequestSocket& s, const QString& table, const CItem& row)
{
    // A SECURITIES row is itself the security, so the result points to the row passed in; a
    // holding is resolved through the session and may give null.
    if (Is(table, "SECURITIES"))
        return dynamic_cast<const CLSecurity*>(&row);
    if (Is(table, "FIRM_HOLDING_TOTAL"))
        return SecurityOfHolding(s, row);
    return nullptr;
}

// Said where a holding's command would otherwise act on another security.
QString HoldingWithoutSecurity()
{
    return QStringLiteral("The security of the selected holding is not listed in this session");
}

// The one selected row, live (not a copy), or null.
CItem* SingleSelected(CMteView& view)
{
    // No row and several rows both give null. The pointer is to the list's own row, so it must be
    // used before control returns to the event loop; the commands that open a window take a copy
    // instead.
    const std::vector<CItem*> rows = SelectedRows(view);
    return rows.size() == 1 ? rows.front() : nullptr;
}

// --- Enable rules ----------------------------------------------------------------------------------

bool AddOrderEnabled(CMteView& view, bool ccpRepo)
{
    CRequestSocket* s = view.Slot();
    if (!SlotUsable(s))
        return false;
    const QString table = view.TableName();
    if (Is(table, "ORDERBOOK") || Is(table, "ORDERS"))
        return !ccpRepo || true;
    if (Is(table, "SECURITIES")) {
        // With no row or more than one selected the cast gets null and the command is greyed.
        const auto* security = dynamic_cast<const CLSecurity*>(SingleSelected(view));
        // Bit 0x100 of FLAGS bars the security from orders; the address rule and the chart rule
        // below test the same bit.
        if (!security || (security->FLAGS & 0x100))
            return false;
        const bool orderBoard = InCcpList(security->SECBOARD, s->m_strCcpOrderBoards);
        const bool dealBoard = InCcpList(security->SECBOARD, s->m_strCcpNegDealBoards);
        // A board on the CCP order list takes the repo commands and refuses the ordinary ones. A
        // board on neither list takes the ordinary ones alone. A board found just on the CCP deal
        // list takes neither here; AddAddressEnabled(ccp) accepts it.
        return ccpRepo ? orderBoard : !orderBoard && !dealBoard;
    }
    if (Is(table, "FIRM_HOLDING_TOTAL")) {
        // A holding whose security the session does not list gives no
        // order: the window would open on another security.
        const CItem* row = SingleSelected(view);
        const CLSecurity* security = row ? SecurityOfHolding(*s, *row) : nullptr;
        return security && !(security->FLAGS & 0x100);
    }
    return false;
}

bool AddAddressEnabled(CMteView& view, bool ccp)
{
    CRequestSocket* s = view.Slot();
    // SlotUsable comes first because it also rejects a null slot, which the next test
    // dereferences.
    if (!SlotUsable(s) || !AddressOrdersAllowed(*s))
        return false;
    const QString table = view.TableName();
    if (Is(table, "NEGDEALS"))
        return true;
    // The selected firm becomes the counterparty of the deal, so there must be exactly one.
    if (Is(table, "FIRMS"))
        return view.GetSelectedCount() == 1;
    if (Is(table, "SECURITIES")) {
        const auto* security = dynamic_cast<const CLSecurity*>(SingleSelected(view));
        if (!security || (security->FLAGS & 0x100))
            return false;
        const bool orderBoard = InCcpList(security->SECBOARD, s->m_strCcpOrderBoards);
        const bool dealBoard = InCcpList(security->SECBOARD, s->m_strCcpNegDealBoards);
        return ccp ? dealBoard : !orderBoard && !dealBoard;
    }
    // A holding follows the same rule as for ordinary orders: its security must be listed in the
    // session and must not carry the 0x100 flag.
    if (Is(table, "FIRM_HOLDING_TOTAL"))
        return AddOrderEnabled(view, false);
    return false;
}

// Rows of ORDERS, STOPORDERS and NEGDEALS are all read as CLOrder here, so the cast does not tell
// which table a row came from. Callers check the table name first.
const CLOrder* SelectedOrder(CMteView& view)
{
    return dynamic_cast<const CLOrder*>(SingleSelected(view));
}

bool ChangeOrderEnabled(CMteView& view)
{
    CRequestSocket* s = view.Slot();
    const CLOrder* o = Is(view.TableName(), "ORDERS") ? SelectedOrder(view) : nullptr;
    // The order of the tests matters: s and o are dereferenced after they are known to be
    // non-null. An order can be changed or withdrawn while its STATUS is "O" and its broker
    // reference passes the client code rule.
    return SlotUsable(s) && o && o->STATUS == QLatin1String("O") && IsMarketCodeAllowed(*s, o->BROKERREF);
}

// Gives pointers to the list's live rows, in list order, and an empty vector for any other table.
// RunStopOrders copies the rows before it shows a box.
std::vector<const CLOrder*> SelectedStopOrders(CMteView& view)
{
    std::vector<const CLOrder*> orders;
    if (!Is(view.TableName(), "STOPORDERS"))
        return orders;
    for (CItem* row : SelectedRows(view))
        if (const auto* o = dynamic_cast<const CLOrder*>(row))
            orders.push_back(o);
    return orders;
}

bool ChangeStopEnabled(CMteView& view)
{
    CRequestSocket* s = view.Slot();
    const std::vector<const CLOrder*> stops = SelectedStopOrders(view);
    // The count of active stop orders is tested before front(), so the vector is known to hold an
    // element by then.
    return SlotUsable(s) && view.GetSelectedCount() == 1 && CountActiveStopOrders(stops) == 1
           && IsMarketCodeAllowed(*s, stops.front()->BROKERREF);
}

// One rule for three commands: change and withdraw pass accept as false and skip the last test.
// For accepting, DialogFlag1 set with DialogFlag2 clear is refused, while flags 0/1, 1/1 and 0/0
// pass.
bool DealCommandEnabled(CMteView& view, bool accept)
{
    CRequestSocket* s = view.Slot();
    const CLOrder* deal = Is(view.TableName(), "NEGDEALS") ? SelectedOrder(view) : nullptr;
    if (!SlotUsable(s) || !deal || !AddressOrdersAllowed(*s) || deal->STATUS != QLatin1String("O"))
        return false;
    // A deal the user's own side sent to another party cannot be accepted.
    return !accept || !(deal->DialogFlag1 != 0 && deal->DialogFlag2 == 0);
}

// --- Order and deal windows ------------------------------------------------------------------------------

int64_t PriceFromSecurity(const CLSecurity& security, int side)
{
    return PriceOfOpenedSecurity(security, side);
}

void RunOrderWindow(CRequestSocket& s, QWidget* owner, const std::function<void(COrderDlg1&)>& prepare)
{
    // The sender must be declared before the dialog: the dialog's context points to it, and locals
    // are destroyed in reverse order, so it outlives the dialog.
    CSessionTransactionSender sender(s);
    OrderWindowContext context = OrderWindowContextOf(s);
    context.sender = &sender;
    COrderDlg1 dialog(context, owner);
    // Runs after construction and before the dialog's loop, so what the caller fills in replaces
    // the constructor's values before the trader sees the window.
    prepare(dialog);
    RunDialog(dialog);
    // Out of the window's loop, and of whatever call ended it.
    dialog.SettleOwed();
}

void RunDealWindow(CRequestSocket& s, QWidget* owner, const std::function<void(COrderDlg2&)>& prepare)
{
    // The same order of sender, context, dialog, preparation and loop as in RunOrderWindow, with
    // the same lifetimes, for the deal window.
    CSessionTransactionSender sender(s);
    DealWindowContext context = DealWindowContextOf(s);
    context.sender = &sender;
    COrderDlg2 dialog(context, owner);
    prepare(dialog);
    RunDialog(dialog);
    // Out of the window's loop, and of whatever call ended it.
    dialog.SettleOwed();
}

void ChangeOrder(CMteView& view)
{
    CRequestSocket* s = view.Slot();
    // Tested again because the selection, the order's status or the session may have changed since
    // the command was last shown as enabled.
    if (!ChangeOrderEnabled(view))
        return;
    // A copy of the row, since the dialog runs an event loop in which the list may free or rewrite
    // the live one.
    std::unique_ptr<CItem> copy = view.GetSelectionMarkRow();
    auto* row = dynamic_cast<CLOrder*>(copy.get());
    if (!row)
        return;
    CLOrder order(*row);
    // Cleared on the local copy alone, so the window loads no alert price for an ordinary order.
    // ChangeStopOrder leaves the field as it is.
    order.Terms().ALERTPRICE = 0;
    RunOrderWindow(*s, &view, [&](COrderDlg1& dialog) {
        dialog.m_bStopMode = false;
        // The mode flags are set before LoadOrder, so they are in place when the order is loaded;
        // a hidden quantity above zero makes it an iceberg.
        dialog.m_bIceberg = order.HIDDEN > 0;
        dialog.LoadOrder(order);
    });
}

void ChangeStopOrder(CMteView& view)
{
    CRequestSocket* s = view.Slot();
    if (!ChangeStopEnabled(view))
        return;
    std::unique_ptr<CItem> copy = view.GetSelectionMarkRow();
    auto* row = dynamic_cast<CLOrder*>(copy.get());
    // The copy is tested once more, so that what is loaded into the window is itself an active
    // stop order.
    if (!row || !IsActiveStopOrder(*row))
        return;
    CLOrder order(*row);
    RunOrderWindow(*s, &view, [&](COrderDlg1& dialog) {
        dialog.m_bStopMode = true;
        dialog.LoadOrder(order);
    });
}

void ChangeOrAcceptDeal(CMteView& view, bool accept)
{
    CRequestSocket* s = view.Slot();
    if (!DealCommandEnabled(view, accept))
        return;
    std::unique_ptr<CItem> copy = view.GetSelectionMarkRow();
    auto* row = dynamic_cast<CLOrder*>(copy.get());
    if (!row)
        return;
    CLOrder deal(*row);
    deal.Terms().ALERTPRICE = 0;
    // Accepting turns the copy's flags to 0/1, whatever combination the row had when
    // DealCommandEnabled let it through. The row in the list keeps its own flags.
    if (accept) {
        deal.DialogFlag1 = 0;
        deal.DialogFlag2 = 1;
    }
    RunDealWindow(*s, &view, [&](COrderDlg2& dialog) {
        // The CCP mode follows from the deal's own board here, whereas the commands that add a
        // deal pass it in.
        dialog.m_bCcpMode = InCcpList(deal.SECBOARD, s->m_strCcpNegDealBoards);
        dialog.LoadOrder(deal);
    });
}

// --- Withdrawals ----------------------------------------------------------------------------------------

int64_t SendWithStatus(CRequestSocket& s, const QString& name, const QString& params, QString& reply)
{
    CSessionTransactionSender sender(s);
    QString numbers;
    // Qt keeps override cursors on a stack, so each set needs one restore. It is restored before
    // returning, so the result box that a caller shows next has the normal cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int64_t result = sender.ExecuteTransaction(name, params, reply, numbers);
    QApplication::restoreOverrideCursor();
    return result;
}

void RemoveOneOrder(CMteView& view)
{
    CRequestSocket* s = view.Slot();
    // Withdrawing an order has the same conditions as changing it, so both share one rule.
    if (!ChangeOrderEnabled(view))
        return;
    std::unique_ptr<CItem> copy = view.GetSelectionMarkRow();
    const auto* row = dynamic_cast<const CLOrder*>(copy.get());
    QString params;
    // When no parameters can be made from the row, nothing is sent and no box appears.
    if (!row || !MakeWithdrawOrderParams(&s->m_brokerIface, *row, params))
        return;
    QString reply;
    const int64_t result = SendWithStatus(*s, QStringLiteral("WD_ORDER_BY_NUMBER"), params, reply);
    // A failure is shown in any case; a success is shown when the session's setting asks for it.
    if (result < 0 || s->m_bNotifyWhenRemoved)
        ShowResult(&view, result, reply);
}

void RemoveAddressOrder(CMteView& view)
{
    CRequestSocket* s = view.Slot();
    // Passing false leaves out the acceptance test, so a deal with flags 1/0, which cannot be
    // accepted, can still be withdrawn.
    if (!DealCommandEnabled(view, false))
        return;
    std::unique_ptr<CItem> copy = view.GetSelectionMarkRow();
    const auto* row = dynamic_cast<const CLOrder*>(copy.get());
    QString params;
    if (!row || !MakeWithdrawNegDealParams(&s->m_brokerIface, *row, params))
        return;
    QString reply;
    const int64_t result = SendWithStatus(*s, QStringLiteral("WD_NEGDEAL"), params, reply);
    // Shown for success as well: m_bNotifyWhenRemoved, which RemoveOneOrder follows, is not
    // consulted for deals.
    ShowResult(&view, result, reply);
}

void RunStopOrders(CMteView& view, StopOrderCommand command)
{
    CRequestSocket* s = view.Slot();
    if (!SlotUsable(s))
        return;
    // Copies of the selected rows: the list may change while the
    // transactions run.
    std::vector<CLOrder> copies;
    for (const CLOrder* o : SelectedStopOrders(view))
        copies.push_back(*o);
    // The pointers are taken in a second pass, once copies has reached its final size. Taken while
    // it was still growing, they would dangle after a reallocation.
    std::vector<const CLOrder*> selected;
    for (const CLOrder& o : copies)
        selected.push_back(&o);
    // Counts the active orders, not the selected ones: with five rows selected of which three are
    // active, the question names 3. If none is active, nothing is asked or sent.
    const int count = CountActiveStopOrders(selected);
    if (count == 0)
        return;
    const bool remove = command == StopOrderCommand::Remove;
    const QString question = (remove ? QStringLiteral("Selected for removing: %1. Continue?")
                                     : QStringLiteral("Selected for activation: %1. Continue?"))
                                 .arg(count);
    if (CommandBox(&view, remove ? QStringLiteral("Stop-Order Removing") : QStringLiteral("Stop-Order Activation"),
                   question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    CSessionTransactionSender sender(*s);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The client code rule goes in as a callback because the enable rule for these commands does
    // not test it. A selection may thus mix orders of several client codes.
    const StopOrderReport report = RunStopOrderCommand(
        command, selected, &s->m_brokerIface, sender,
        [s](const QString& brokerRef) { return IsMarketCodeAllowed(*s, brokerRef); });
    // Restored before the report box, so the trader does not answer it under a wait cursor.
    QApplication::restoreOverrideCursor();
    CommandBox(&view, remove ? QStringLiteral("Removing Result") : QStringLiteral("Activation Result"), report.text,
               report.warning ? QMessageBox::Warning : QMessageBox::Information);
}

// --- Security commands ------------------------------------------------------------------------------------

bool OpenChartEnabled(CMteView& view)
{
    CRequestSocket* s = view.Slot();
    // Asks for an open session rather than SlotUsable, so a login without the right to trade can
    // still open charts.
    if (!Host() || !s || s->m_bClosed.load() || view.GetSelectedCount() != 1)
        return false;
    const CItem* row = SingleSelected(view);
    const QString table = view.TableName();
    if (row && (Is(table, "SECURITIES") || Is(table, "FIRM_HOLDING_TOTAL"))) {
        const CLSecurity* security = SecurityOfRow(*s, table, *row);
        // A row whose security cannot be found stays enabled on purpose of the rule's form: just a
        // known security with the 0x100 flag is refused, and OpenChart then reports an unknown one
        // with its error box.
        return !(security && (security->FLAGS & 0x100));
    }
    return true;
}

void OpenChart(CMteView& view)
{
    CRequestSocket* s = view.Slot();
    if (!s || !view.Replica() || view.GetSelectedCount() != 1 || !Host())
        return;
    const CItem* row = SelectedRows(view).front();
    const QString table = view.TableName();
    const CLSecurity* security = nullptr;
    if (Is(table, "SECURITIES")) {
        const auto* r = dynamic_cast<const CLSecurity*>(row);
        // The row's board and code are looked up in the session, so the plot window gets the
        // session's own security and not the view's row; a row the session does not know ends in
        // the error box below.
        security = r ? s->FindSecurity(r->SECBOARD, r->SECCODE, false) : nullptr;
    } else if (Is(table, "FIRM_HOLDING_TOTAL")) {
        security = SecurityOfHolding(*s, *row);
    } else {
        return;
    }
    if (!security) {
        CommandBox(&view, QStringLiteral("Error"), QStringLiteral("Security code is invalid"), QMessageBox::Critical);
        return;
    }
    CChildFrame* frame = FrameOf(view);
    Host()->OpenPlotWindow(view.SlotIndex(), *security, frame ? frame->Space() : 0);
}

void ChartPane(CMteView& view, ISecurityCommandsHost::PaneCommand command)
{
    CRequestSocket* s = view.Slot();
    if (!s || !Host() || !Is(view.TableName(), "SECURITIES"))
        return;
    // Each selected row is resolved to the session's security, and those not found are left out,
    // so the host may get fewer securities than rows selected, or none.
    std::vector<const CLSecurity*> securities;
    for (CItem* row : SelectedRows(view))
        if (const auto* r = dynamic_cast<const CLSecurity*>(row))
            if (const CLSecurity* found = s->FindSecurity(r->SECBOARD, r->SECCODE, false))
                securities.push_back(found);
    // The answer decides whether the ALL_TRADES table is activated next. Remove does not ask for
    // it even if graphs are left on the page.
    const bool graphs = Host()->ChartPaneCommand(view, command, securities);
    // A page with graphs follows all trades.
    if (graphs && command != ISecurityCommandsHost::PaneCommand::Remove)
        s->ActivateHandle(TableCode::ALL_TRADES, QString(), 2147483647, 1);
}

// The securities a volatility command works on: the selected rows, or in
// the options market's alternate view with a put-side column under the
// click, the put options of their series.
std::vector<CLSecurity*> VolatilitySecurities(CMteView& view)
{
    std::vector<CLSecurity*> securities;
    CRequestSocket* s = view.Slot();
    for (CItem* row : SelectedRows(view)) {
        auto* security = dynamic_cast<CLSecurity*>(row);
        // A negative field id marks a column of the put side. With field -12 under the click, a
        // row is replaced by the put that FindOption gives for it; with 12 or 0 the row itself is
        // taken. If no put is found, the null is dropped below.
        if (security && s && s->m_nMarketId == 5 && view.Options().Alternate && view.ContextField() < 0)
            security = s->FindOption(security, QLatin1Char('P'));
        if (security)
            securities.push_back(security);
    }
    return securities;
}

int32_t ParseVolatilityText(const QString& text)
{
    // The value is an integer scaled to two decimals. It is clamped before narrowing, so a scaled
    // value of 3000000000 becomes 2147483647 and does not wrap to a negative number. Text the
    // parser refuses with CInvalidArgException counts as 0.
    try {
        const int64_t v = ParseScaledDecimal(text, 2);
        return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    } catch (const CInvalidArgException&) {
        return 0;
    }
}

void SetVolatility(CMteView& view)
{
    CRequestSocket* s = view.Slot();
    if (!s || !Is(view.TableName(), "SECURITIES"))
        return;
    const std::vector<CLSecurity*> securities = VolatilitySecurities(view);
    if (securities.empty())
        return;
    // Kept so that the trader's own choice can be put back at the end. Meanwhile the selection is
    // forced to stay visible, because the list loses the focus to the dialog and the trader must
    // see which rows are affected.
    const bool showSelection = view.Options().ShowSelAlways != 0;
    view.SetShowSelAlways(true);
    CVolatilityDlg dialog(view.SlotIndex(), s->GetCaption(), &view);
    dialog.m_crBackground = ColorRef(s->m_nBkgUserVolatility);
    int users = 0;
    bool common = true;
    for (const CLSecurity* security : securities) {
        users += security->UserVolatilityOn ? 1 : 0;
        common = common && security->UserVolatility == securities.front()->UserVolatility;
    }
    // 0 means that no selected security uses the user's volatility, 1 that all do, 2 that they
    // differ. With three securities selected, zero switched on gives 0, three give 1, and one or
    // two give 2.
    dialog.m_nSource = users == 0 ? 0 : users == int(securities.size()) ? 1 : 2;
    // When the stored values differ, the field starts empty instead of showing the first
    // security's number for all of them.
    dialog.m_strVolatility = common ? FormatScaledInt(securities.front()->UserVolatility, 2, true, true) : QString();
    dialog.m_nVolatility = ParseVolatilityText(dialog.m_strVolatility);
    if (RunDialog(dialog) == QDialog::Accepted) {
        // The background colour belongs to the slot, not to single securities, so it also changes
        // for rows outside the selection.
        s->m_nBkgUserVolatility = int(dialog.m_crBackground);
        const int32_t value = ParseVolatilityText(dialog.m_strVolatility);
        for (CLSecurity* security : securities) {
            security->UserVolatilityOn = dialog.m_nSource == 1 ? 1 : 0;
            security->UserVolatility = value;
            s->SaveUserVolatility(*security);
        }
        // The rows, and every row when the background colour changed.
        view.List()->viewport()->update();
    }
    // Reached after both OK and Cancel, so the forced selection display does not outlast the
    // dialog.
    view.SetShowSelAlways(showSelection);
}

// The selected security becomes the one the slot's export settings name,
// and the sheet opens on its export page.
void ExportSettings(CMteView& view)
{
    CRequestSocket* s = view.Slot();
    CVormlinkApp* app = App();
    if (!s || !app || !Is(view.TableName(), "SECURITIES"))
        return;
    // Takes the first security among the selected rows in list order and stops. With none
    // selected, the board and code named before stay in place and the sheet still opens.
    for (CItem* row : SelectedRows(view)) {
        if (const auto* security = dynamic_cast<const CLSecurity*>(row)) {
            s->m_strSecBoard = security->SECBOARD;
            s->m_strSecCode = security->SECCODE;
            break;
        }
    }
    constexpr int kExportPage = 4;
    app->m_settings.optionsPage = kExportPage;
    app->RunOptionsSheet(&view, view.SlotIndex(), kExportPage);
}

void SecurityProperties(CMteView& view)
{
    CRequestSocket* s = view.Slot();
    if (!s || !Host())
        return;
    // The editor works on copies, and the rows are found again by board and
    // code once it has closed: while it is open a new session may load the
    // securities afresh (freeing the rows it was opened for) or close the
    // window it was opened from.
    std::vector<std::unique_ptr<CLSecurity>> owned;
    // Copies the session's current security, or adds nothing when the board and code are not
    // found, so owned may end up empty.
    auto take = [s, &owned](const QString& board, const QString& code) {
        if (const CLSecurity* found = s->FindSecurity(board, code, false))
            owned.push_back(std::make_unique<CLSecurity>(*found));
    };
    if (Is(view.TableName(), "SECURITIES")) {
        for (CItem* row : SelectedRows(view))
            if (const auto* r = dynamic_cast<const CLSecurity*>(row))
                take(r->SECBOARD, r->SECCODE);
    } else if (Is(view.TableName(), "ORDERBOOK")) {
        if (CChildFrame* frame = FrameOf(view))
            take(frame->Board(), frame->SecCode());
    }
    // Bare pointers for the host, which edits the copies in place; owned keeps them alive until
    // the values have been written back.
    std::vector<CLSecurity*> copies;
    for (const auto& copy : owned)
        copies.push_back(copy.get());
    // Becomes null when the view is destroyed, which tells the last step whether there is still a
    // list to repaint. The slot number is read now for the same reason: the view may not be there
    // to ask after the editor.
    const QPointer<CMteView> alive(&view);
    const int slot = view.SlotIndex();
    // Owned by the main window, not the table window, which may end while
    // the editor is up.
    if (!Host()->EditSecurities(view.window(), slot, copies))
        return;
    // The session pointer from before the editor may be stale, so it is fetched again by slot
    // number. If the slot has no session now, the edits are dropped.
    s = SlotOf(slot);
    if (!s)
        return;
    for (const auto& copy : owned) {
        const CLSecurity& from = *copy;
        CLSecurity* found = s->FindSecurity(from.SECBOARD, from.SECCODE, false);
        if (!found)
            continue;   // no longer listed by the session: nothing to write to
        CLSecurity& to = *found;
        // Compares the edited copy with the row as it is now, and writes and saves just the
        // settings that differ, so an untouched security causes no saving at all.
        if (from.m_bPersonal != to.m_bPersonal) {
            to.m_bPersonal = from.m_bPersonal;
            s->SavePersonalListFlag(to);
        }
        if (from.m_bHot != to.m_bHot) {
            to.m_bHot = from.m_bHot;
            s->SaveHotListEntry(to);
        }
        // The value and its text form a pair: a change in either one writes both and saves them
        // with one call. The next two groups work the same way.
        if (from.AuxValue20 != to.AuxValue20 || from.AuxText1 != to.AuxText1) {
            to.AuxValue20 = from.AuxValue20;
            to.AuxText1 = from.AuxText1;
            s->SaveFixedPrice(to);
        }
        if (from.AuxValue21 != to.AuxValue21 || from.AuxText2 != to.AuxText2) {
            to.AuxValue21 = from.AuxValue21;
            to.AuxText2 = from.AuxText2;
            s->SaveFixedBuy(to);
        }
        if (from.AuxValue22 != to.AuxValue22 || from.AuxText3 != to.AuxText3) {
            to.AuxValue22 = from.AuxValue22;
            to.AuxText3 = from.AuxText3;
            s->SaveFixedSell(to);
        }
        // Here the pair is two values without a text, again saved together.
        if (from.AuxValue23 != to.AuxValue23 || from.AuxValue24 != to.AuxValue24) {
            to.AuxValue23 = from.AuxValue23;
            to.AuxValue24 = from.AuxValue24;
            s->SaveFixedAmount(to);
        }
    }
    if (alive && alive->List())
        alive->List()->viewport()->update();
}

// --- Registration ------------------------------------------------------------------------------------------

void Enable(bool& enabled, bool& checked, bool on)
{
    // The commands registered here act once and are not toggles, so the check mark is cleared
    // whatever the rule says.
    enabled = on;
    checked = false;
}

// Does the whole registration in one lambda given to a static object. The handlers stored here
// live on after the lambda has returned, so whatever they capture must be captured by value; a
// reference to a local would dangle.
const CShellRegistrar registrar([] {
    // One row per command that opens the order window. keepRowSide is set for the plain Add Order
    // alone: from an order book it keeps the side the quote gives, while the other commands impose
    // their own side.
    struct OrderCommand {
        int id;
        int side;
        bool keepRowSide;
        bool ccp;
    };
    const OrderCommand orderCommands[] = {
        {kAddOrder, kSideBuy, true, false},      {kAddBuyOrder, kSideBuy, false, false},
        {kAddSellOrder, kSideSell, false, false}, {kAddStopBuy, kSideBuy, false, false},
        {kAddStopSell, kSideSell, false, false},  {kAddCcpRepoBuy, kSideBuy, false, true},
        {kAddCcpRepoSell, kSideSell, false, true},
    };
    for (const OrderCommand& c : orderCommands) {
        RegisterViewCommand(
            c.id, [c](CMteView& view) { OpenOrderDialog(&view, view.SlotIndex(), c.side, c.keepRowSide, c.ccp); },
            [c](CMteView& view, bool& enabled, bool& checked) {
                // The two stop commands ask for a usable session and no selected row, which is why
                // the reason registered for them below is the session's alone.
                const bool stop = c.id == kAddStopBuy || c.id == kAddStopSell;
                Enable(enabled, checked, stop ? SlotUsable(view.Slot()) : AddOrderEnabled(view, c.ccp));
            });
    }
    // As OrderCommand, but without keepRowSide: the deal window takes its direction from the
    // command, whatever row is selected.
    struct DealCommand {
        int id;
        int side;
        bool ccp;
    };
    const DealCommand dealCommands[] = {
        {kAddAddressOrder, kSideBuy, false}, {kAddAddressBuy, kSideBuy, false},  {kAddAddressSell, kSideSell, false},
        {kAddCcpAddressBuy, kSideBuy, true}, {kAddCcpAddressSell, kSideSell, true},
    };
    for (const DealCommand& c : dealCommands) {
        RegisterViewCommand(
            c.id, [c](CMteView& view) { OpenAddressOrderDialog(&view, view.SlotIndex(), c.side, c.ccp); },
            [c](CMteView& view, bool& enabled, bool& checked) { Enable(enabled, checked, AddAddressEnabled(view, c.ccp)); });
    }
    RegisterViewCommand(kChangeOrder, ChangeOrder,
                        [](CMteView& v, bool& e, bool& c) { Enable(e, c, ChangeOrderEnabled(v)); });
    RegisterViewCommand(kChangeStopOrder, ChangeStopOrder,
                        [](CMteView& v, bool& e, bool& c) { Enable(e, c, ChangeStopEnabled(v)); });
    RegisterViewCommand(kChangeAddressOrder, [](CMteView& v) { ChangeOrAcceptDeal(v, false); },
                        [](CMteView& v, bool& e, bool& c) { Enable(e, c, DealCommandEnabled(v, false)); });
    RegisterViewCommand(kAcceptAddressOrder, [](CMteView& v) { ChangeOrAcceptDeal(v, true); },
                        [](CMteView& v, bool& e, bool& c) { Enable(e, c, DealCommandEnabled(v, true)); });
    RegisterViewCommand(kRemoveOneOrder, RemoveOneOrder,
                        [](CMteView& v, bool& e, bool& c) { Enable(e, c, ChangeOrderEnabled(v)); });
    RegisterViewCommand(kRemoveAddressOrder, RemoveAddressOrder,
                        [](CMteView& v, bool& e, bool& c) { Enable(e, c, DealCommandEnabled(v, false)); });
    // One active stop order in the selection is enough, whatever else is selected with it.
    auto stopRule = [](CMteView& v, bool& e, bool& c) {
        Enable(e, c, SlotUsable(v.Slot()) && CountActiveStopOrders(SelectedStopOrders(v)) > 0);
    };
    RegisterViewCommand(kRemoveStopOrder, [](CMteView& v) { RunStopOrders(v, StopOrderCommand::Remove); }, stopRule);
    RegisterViewCommand(kActivateStopOrder, [](CMteView& v) { RunStopOrders(v, StopOrderCommand::Activate); }, stopRule);
    // A greyed order command says what the trader may do about it.
    auto sessionReason = [](CMteView& v) -> QString {
        // These two tests mirror SlotUsable. An empty answer means that the session is not the
        // obstacle, and also that the slot is not null, which lets the reasons built on this one
        // dereference it.
        const CRequestSocket* s = v.Slot();
        if (!s || s->m_bClosed.load())
            return QStringLiteral("The session is closed");
        if (s->m_bRight7)
            return QStringLiteral("This login may not trade");
        return QString();
    };
    // Goes from the widest cause to the narrowest, session, table, selection, security, so the
    // trader is told the first thing to put right. The last text is what remains when the others
    // do not apply, so it presumes that the enable rule has refused.
    auto addReason = [sessionReason](CMteView& v) -> QString {
        if (QString why = sessionReason(v); !why.isEmpty())
            return why;
        const QString table = v.TableName();
        if (!Is(table, "SECURITIES") && !Is(table, "FIRM_HOLDING_TOTAL") && !Is(table, "ORDERBOOK")
            && !Is(table, "ORDERS"))
            return QStringLiteral("Orders are placed from the securities, order book and orders windows");
        const CItem* row = SingleSelected(v);
        if (!row)
            return Is(table, "SECURITIES") ? QStringLiteral("Select one security first")
                                           : QStringLiteral("Select one row first");
        if (Is(table, "FIRM_HOLDING_TOTAL") && !SecurityOfHolding(*v.Slot(), *row))
            return HoldingWithoutSecurity();
        return QStringLiteral("No order of this kind can be placed for the selected security");
    };
    for (int id : {int(kAddBuyOrder), int(kAddSellOrder)})
        RegisterViewCommandReason(id, addReason);
    for (int id : {int(kAddStopBuy), int(kAddStopSell)})
        RegisterViewCommandReason(id, sessionReason);
    for (int id : {int(kChangeOrder), int(kRemoveOneOrder)})
        RegisterViewCommandReason(id, [sessionReason](CMteView& v) -> QString {
            if (QString why = sessionReason(v); !why.isEmpty())
                return why;
            // Works by elimination from ChangeOrderEnabled: once the session and the order's
            // status are ruled out, the client code is the one test left. A new condition in that
            // rule needs its own text here.
            const CLOrder* o = Is(v.TableName(), "ORDERS") ? SelectedOrder(v) : nullptr;
            if (!o || o->STATUS != QLatin1String("O"))
                return QStringLiteral("Select one active order first");
            return QStringLiteral("The order was placed under another client code");
        });
    RegisterViewCommandReason(kChangeStopOrder, [sessionReason](CMteView& v) -> QString {
        if (QString why = sessionReason(v); !why.isEmpty())
            return why;
        // The same elimination for ChangeStopEnabled: with one active stop order selected, the
        // client code is the remaining cause.
        if (v.GetSelectedCount() != 1 || CountActiveStopOrders(SelectedStopOrders(v)) != 1)
            return QStringLiteral("Select one active stop order first");
        return QStringLiteral("The stop order was placed under another client code");
    });
    for (int id : {int(kRemoveStopOrder), int(kActivateStopOrder)})
        RegisterViewCommandReason(id, [sessionReason](CMteView& v) -> QString {
            if (QString why = sessionReason(v); !why.isEmpty())
                return why;
            return QStringLiteral("Select an active stop order first");
        });
    // Standing in menus and bars without a function.
    for (int id : {int(kSendMessage), int(kForwardMessage), int(kMoveOrders), int(kDeleteMessage)})
        RegisterViewCommand(id, [](CMteView&) {}, [](CMteView&, bool& e, bool& c) { Enable(e, c, false); });

    RegisterViewCommand(kOpenChart, OpenChart, [](CMteView& v, bool& e, bool& c) { Enable(e, c, OpenChartEnabled(v)); });
    // The pane commands work on the chart pane below a securities window;
    // where there is none, or nothing is selected, they are greyed and say so.
    auto paneReason = [](CMteView& v) -> QString {
        // Host() is tested before HasChartPane is asked, so a missing host ends in the text about
        // the pane.
        const CRequestSocket* s = v.Slot();
        if (!Host() || !Is(v.TableName(), "SECURITIES") || !Host()->HasChartPane(v))
            return QStringLiteral("This window has no chart pane");
        if (!s || s->m_bClosed.load())
            return QStringLiteral("The session is closed");
        if (v.GetSelectedCount() == 0)
            return QStringLiteral("Select the securities in the table first");
        return QString();
    };
    // The rule is the reason itself: the command is enabled exactly when the reason is empty, so a
    // button and its explanation cannot disagree. Removing is built the same way below.
    auto paneRule = [paneReason](CMteView& v, bool& e, bool& c) { Enable(e, c, paneReason(v).isEmpty()); };
    // Removing takes a selected security that the chart shows.
    auto removeReason = [paneReason](CMteView& v) -> QString {
        if (QString why = paneReason(v); !why.isEmpty())
            return why;
        CRequestSocket* s = v.Slot();
        // Ends with an empty reason at the first selected security found on the chart, so selected
        // rows that are not on it do not grey the command.
        for (CItem* row : SelectedRows(v))
            if (const auto* r = dynamic_cast<const CLSecurity*>(row))
                if (const CLSecurity* found = s ? s->FindSecurity(r->SECBOARD, r->SECCODE, false) : nullptr;
                    found && Host()->IsOnChartPane(v, *found))
                    return QString();
        return QStringLiteral("The chart below shows none of the selected securities");
    };
    auto removeRule = [removeReason](CMteView& v, bool& e, bool& c) { Enable(e, c, removeReason(v).isEmpty()); };
    for (int id : {int(kPlaceOnChart), int(kAddToChart)})
        RegisterViewCommandReason(id, paneReason);
    RegisterViewCommandReason(kRemoveGraph, removeReason);
    RegisterViewCommand(kPlaceOnChart, [](CMteView& v) { ChartPane(v, ISecurityCommandsHost::PaneCommand::Place); }, paneRule);
    RegisterViewCommand(kAddToChart, [](CMteView& v) { ChartPane(v, ISecurityCommandsHost::PaneCommand::Add); }, paneRule);
    RegisterViewCommand(kRemoveGraph, [](CMteView& v) { ChartPane(v, ISecurityCommandsHost::PaneCommand::Remove); }, removeRule);
    RegisterViewCommand(kSetVolatility, SetVolatility, [](CMteView& v, bool& e, bool& c) {
        const CRequestSocket* s = v.Slot();
        Enable(e, c, s && !s->m_bClosed.load() && Is(v.TableName(), "SECURITIES") && v.GetSelectedCount() > 0);
    });
    RegisterViewCommand(kExportSettings, ExportSettings, [](CMteView& v, bool& e, bool& c) {
        const CRequestSocket* s = v.Slot();
        Enable(e, c, s && !s->m_bClosed.load());
    });
    RegisterViewCommand(kSecurityProperties, SecurityProperties, [](CMteView& v, bool& e, bool& c) {
        Enable(e, c, Host() && (Is(v.TableName(), "SECURITIES") || Is(v.TableName(), "ORDERBOOK")));
    });

    // The shell's commands: the active table window of the slot, or the
    // slot's current security.
    // A window whose rows give no order (news, trades) leaves the dialog to
    // the slot's current security, as with no window at all; a window of
    // securities, books, orders, deals, firms or holdings has its say.
    auto activeViewFor = [](int slot, int id) -> CMteView* {
        (void)id;
        CMteView* view = ActiveViewOf(slot);
        if (!view)
            return nullptr;
        const QString table = view->TableName();
        // Any other table, STOPORDERS among them, counts as no window, and the command falls back
        // to the slot's current security.
        for (const char* own : {"SECURITIES", "ORDERBOOK", "ORDERS", "NEGDEALS", "FIRMS", "FIRM_HOLDING_TOTAL"})
            if (Is(table, own))
                return view;
        return nullptr;
    };
    // A window that has its say but gives no order now (no row chosen, a
    // holding of no security) leaves the dialog to the slot's current
    // security too, rather than the main menu's command doing nothing.
    auto givingView = [activeViewFor](int slot, int id) -> CMteView* {
        CMteView* view = activeViewFor(slot, id);
        bool enabled = false, checked = false;
        // Without a view, enabled stays false, so having no window and having a refusing window
        // both end in null here.
        if (view)
            ViewCommandState(*view, id, enabled, checked);
        return enabled ? view : nullptr;
    };
    // The view gets the command when its rule allows it. Otherwise a null view makes
    // OpenOrderDialog take the slot's current security, as a buy.
    RegisterCommandHook(kAddOrder, [givingView](QWidget*, int slot) {
        if (CMteView* view = givingView(slot, kAddOrder))
            RunViewCommand(*view, kAddOrder);
        else
            OpenOrderDialog(nullptr, slot, kSideBuy, false, false);
    });
    // The same choice for address deals, with the address rule deciding whether the window has its
    // say.
    RegisterCommandHook(kAddAddressOrder, [givingView](QWidget*, int slot) {
        if (CMteView* view = givingView(slot, kAddAddressOrder))
            RunViewCommand(*view, kAddAddressOrder);
        else
            OpenAddressOrderDialog(nullptr, slot, kSideBuy, false);
    });
    // No fallback here, unlike the two hooks above: a change needs an existing row, so without an
    // active table view of the slot nothing happens.
    for (int id : {int(kChangeOrder), int(kChangeStopOrder)}) {
        RegisterCommandHook(id, [id](QWidget*, int slot) {
            if (CMteView* view = ActiveViewOf(slot))
                RunViewCommand(*view, id);
        });
    }

    // The order windows' boxes go through the shell's result box.
    SetOrderBoxHandler([](QWidget* owner, const QString& caption, const QString& text, OrderBoxIcon icon) {
        // The hook is fetched for each box, so one installed after this registration is used too.
        // Without a hook an ordinary message box is shown.
        if (const ResponseBoxHook hook = GetResponseBoxHook()) {
            hook(owner, caption, text, icon == OrderBoxIcon::Error ? HostIcon::Error : HostIcon::Information);
            return;
        }
        QMessageBox box(icon == OrderBoxIcon::Error ? QMessageBox::Critical : QMessageBox::Information, caption, text,
                        QMessageBox::Ok, owner);
        box.exec();
    });
});

} // namespace

// --- Public ------------------------------------------------------------------------------------------

int64_t CSessionTransactionSender::ExecuteTransaction(const QString& name, const QString& params, QString& replyText,
                                                      QString& numbers)
{
    // The host may be absent; the transaction runs all the same, just without the connection icon.
    ISessionHost* host = GetSessionHost();
    if (host)
        host->SetConnectionIcon(2);
    m_session.SetStatusText(QStringLiteral("Transacting..."));
    // Read after the first status text is set, so the delay shown covers the session's call alone.
    const uint64_t start = GetTickCount64();
    const int64_t result = m_session.ExecuteTransaction(name, params, replyText, numbers);
    // This text appears whatever the result was; success or failure reaches the caller through the
    // return value and replyText.
    m_session.SetStatusText(QStringLiteral("Done. (delay = %1 ms)").arg(qint64(GetTickCount64() - start)));
    return result;
}

void CSessionTransactionSender::AddOwnOrder(const CLOrder& order, const QString& numbers)
{
    m_session.AddOwnOrder(&order, numbers);
}

// The order windows' help requests go to the application's help window.
static void ShowAppHelp(const QString& page)
{
    if (CVormlinkApp* app = CVormlinkApp::Instance())
        app->ShowHelpTopic(page);
}

// The calculator's figures the session holds for a client: its holdings
// and money position, the most it may buy or sell, its tariff.
static void CalculatorDataOf(CRequestSocket& s, const QString& client, CalculatorInputs& in)
{
    // These four values are filled for any login, before the check that may end the function.
    in.holdingsLoaded = s.IsTableOpened(int32_t(s.m_FIRM_HOLDING_TOTAL.m_nListId));
    in.clientFigures = s.m_bRight2 == 0;
    in.precisePositions = s.m_bPrecisePositions != 0;
    in.exchangeFeeRate = double(s.m_nExchangeFeeRate);
    // With m_bRight2 set, the position, holding, limits and tariff are left as the caller passed
    // them in.
    if (!in.clientFigures)
        return;
    in.position = s.FindPosition(client);
    // Found by client and security code, without the board. No security chosen means no holding.
    in.holding = in.security ? s.FindHolding(client, in.security->SECCODE) : nullptr;
    // A purchase is limited by money and a sale by margin. Both limits are worked out from the
    // holding, so without one maxLots keeps its incoming value.
    if (in.holding)
        in.maxLots = in.side == kSideBuy ? s.GetMaxLotsByMoney(in.holding) : s.GetMaxLotsByMargin(in.holding);
    if (in.position) {
        // The bands for this tariff are built first, and the rate for the position's VALUE is
        // asked for after that.
        s.BuildTariffBands(in.position->TARIFFID);
        in.tariffRate = double(s.GetTariffRate(in.position->TARIFFID, in.position->VALUE));
    }
}

// A session without a handle for the holdings table cannot load it: the
// activation has nothing to send, so "Load Now" is grey there and says why.
static QString HoldingsRefusal(const CRequestSocket& s)
{
    // Asks about the same table code and parameters that LoadHoldings activates, so the refusal
    // speaks of the very handle that would be used.
    if (!s.HasTableHandle(TableCode::FIRM_HOLDING_TOTAL, s.m_FIRM_HOLDING_TOTAL.m_strParams))
        return QStringLiteral("This connection has no holdings table to load");
    return QString();
}

// "Load Now" of the calculator: the holdings table is opened and its window
// shown; the rows come with the server's answer, after which the calculator
// shows the shares. A window of the table already there, hidden or under
// others, is shown and brought to the front instead of another one.
static void LoadHoldings(CRequestSocket& s)
{
    const QString name = QStringLiteral("FIRM_HOLDING_TOTAL");
    // If the activation fails, no window is shown or raised.
    if (!s.ActivateHandle(TableCode::FIRM_HOLDING_TOTAL, s.m_FIRM_HOLDING_TOTAL.m_strParams, -1, 1))
        return;
    // Shown first and activated second, since a hidden window must be visible before it can come
    // to the front.
    s.ShowTableWindows(name, true);
    s.ActivateTableWindow(name, QString());
}

// The order and deal windows hold the rows they were filled from while
// they run: these are gone once the slot's session is another or any of
// those replicas has freed a row since.
static std::function<bool()> RowsGoneOf(CRequestSocket& s, std::vector<const CTableList*> lists)
{
    // Adds the release counters of all the lists into one number: counts of 3, 0 and 2 give 5, and
    // one more freed row anywhere makes 6. One sum is enough as long as the counters do nothing
    // but grow.
    auto released = [](const std::vector<const CTableList*>& of) {
        uint64_t sum = 0;
        for (const CTableList* list : of)
            sum += list->RowsReleased();
        return sum;
    };
    // The slot number is kept apart from the session pointer, so the test can ask who owns the
    // slot without dereferencing a session that may have been deleted.
    const int slot = s.m_nSlot;
    CRequestSocket* session = &s;
    const uint64_t before = released(lists);
    // The session is compared first for a reason: the lists are members of the old session, and if
    // it is gone the short circuit keeps their counters from being read.
    return [slot, session, lists = std::move(lists), before, released] {
        return SlotOf(slot) != session || released(lists) != before;
    };
}

// Copies the session's settings by value but keeps rows as pointers and the session as a bare
// pointer in the callbacks, so a context must not outlive the session. The sender is not set here;
// RunOrderWindow adds it.
OrderWindowContext OrderWindowContextOf(CRequestSocket& s)
{
    OrderWindowContext c;
    c.slot = s.m_nSlot;
    c.session = OrderSessionValuesOf(s);
    c.slotCaption = s.GetCaption();
    c.brokerRef = s.m_strBrokerRef;
    c.server = s.m_strServerName;
    c.icebergSupport = s.m_nIcebergSupport;
    // An empty setting leaves the context's own default in place.
    if (!s.m_strOrderMarkets.isEmpty())
        c.orderMarkets = s.m_strOrderMarkets;
    // True when there are rows already, or when the interface description knows the table even
    // though it is still empty.
    c.stopOrdersAvailable = s.m_STOPORDERS.GetCount() > 0 || s.m_brokerIface.FindTable(QStringLiteral("STOPORDERS"));
    c.notifyWhenAdded = s.m_bNotifyWhenAdded != 0;
    c.newOrder.initialMktLimit = s.m_nInitialMktLimit;
    c.newOrder.initialOrderType = s.m_nInitialOrderType;
    c.newOrder.initialAmountType = s.m_nInitialAmountType;
    c.newOrder.fixedAmount = s.m_nFixedAmount;
    c.newOrder.initialPriceType = s.m_nInitialPriceType;
    c.highPriceLimit = s.m_nHighPriceLimit;
    c.lowPriceLimit = s.m_nLowPriceLimit;
    c.boards = RowsOf<CLBoard>(s.m_BOARDS);
    for (const CLSecurity* security : RowsOf<CLSecurity>(s.m_SECURITIES))
        c.securities.push_back(security);
    for (const CLAccount* account : RowsOf<CLAccount>(s.m_TRDACC))
        c.tradeAccounts << account->TRDACCID;
    c.issuesAvailable = s.m_ISSUES.GetCount() > 0 || s.m_brokerIface.FindTable(QStringLiteral("ISSUES"));
    c.issues = RowsOf<CLIssue>(s.m_ISSUES);
    c.depoAccounts = RowsOf<CLDepoAccount>(s.m_DEPOACCOUNTS);
    // Names exactly the lists whose rows the context points into. Trade accounts are left out
    // since their ids were copied as strings. A new vector of row pointers needs its list added
    // here.
    c.rowsGone = RowsGoneOf(s, {&s.m_BOARDS, &s.m_SECURITIES, &s.m_ISSUES, &s.m_DEPOACCOUNTS});
    CRequestSocket* session = &s;
    // Stores the choice in the session, where OpenOrderDialog reads it as the starting security
    // and stop type of the next window.
    c.keepCurrent = [session](const QString& board, const QString& code, const QString& stopType) {
        session->m_strCurrentBoardID = board;
        session->m_strCurrentSecCode = code;
        session->m_strCurrentStopType = stopType;
    };
    c.calculatorOffered = s.m_bMicexOrTest != 0;
    c.calculatorData = [session](const QString& client, CalculatorInputs& in) { CalculatorDataOf(*session, client, in); };
    c.loadHoldings = [session] { LoadHoldings(*session); };
    c.holdingsRefusal = [session] { return HoldingsRefusal(*session); };
    c.showHelp = ShowAppHelp;
    return c;
}

// The deal window's counterpart of OrderWindowContextOf, with the same lifetimes: values are
// copied, while rows and session are pointed to. It adds settlement codes and firms, which a deal
// needs.
DealWindowContext DealWindowContextOf(CRequestSocket& s)
{
    DealWindowContext c;
    c.slot = s.m_nSlot;
    c.session = OrderSessionValuesOf(s);
    c.slotCaption = s.GetCaption();
    c.brokerRef = s.m_strBrokerRef;
    c.negDealMarkets = s.m_strNegDealMarkets;
    c.issuesInUse = s.IssuesInUse();
    c.boards = RowsOf<CLBoard>(s.m_BOARDS);
    c.securities = RowsOf<CLSecurity>(s.m_SECURITIES);
    c.settleCodes = RowsOf<CLSettleCode>(s.m_SETTLECODES);
    c.firms = RowsOf<CLFirm>(s.m_FIRMS);
    c.issues = RowsOf<CLIssue>(s.m_ISSUES);
    for (const CLAccount* account : RowsOf<CLAccount>(s.m_TRDACC))
        c.tradeAccounts << account->TRDACCID;
    // Settlement codes and firms are kept as row pointers here, so their lists are watched too.
    c.rowsGone = RowsGoneOf(s, {&s.m_BOARDS, &s.m_SECURITIES, &s.m_SETTLECODES, &s.m_FIRMS, &s.m_ISSUES});
    CRequestSocket* session = &s;
    c.keepCurrent = [session](const QString& board, const QString& code) {
        session->m_strCurrentBoardID = board;
        session->m_strCurrentSecCode = code;
    };
    c.showHelp = ShowAppHelp;
    return c;
}

// Hands back the runner that was in place, so a caller can restore it afterwards; passing an empty
// one brings back the dialogs' own loop.
OrderDialogRunner SetOrderDialogRunner(OrderDialogRunner runner)
{
    OrderDialogRunner previous = std::move(Runner());
    Runner() = std::move(runner);
    return previous;
}

CommandBoxHandler SetCommandBoxHandler(CommandBoxHandler handler)
{
    CommandBoxHandler previous = std::move(Boxes());
    Boxes() = std::move(handler);
    return previous;
}

// The host is not owned and must live until it is replaced. Null greys the chart commands and the
// security properties.
ISecurityCommandsHost* SetSecurityCommandsHost(ISecurityCommandsHost* host)
{
    ISecurityCommandsHost* previous = Host();
    Host() = host;
    return previous;
}

CLSecurity* SecurityOfHolding(CRequestSocket& s, const CItem& row)
{
    // The row carries its security's board once it was linked to it; a row
    // that came before its security was listed has the code alone, which
    // the session places on the code's base board.
    const auto* holding = dynamic_cast<const CLHolding*>(&row);
    // A row that is no holding, or a holding with a blank code, stands for no security.
    if (!holding || holding->SECCODE.trimmed().isEmpty())
        return nullptr;
    // The board is tried first, as one code may be listed on several boards. If it is blank, or
    // the pair is not found, the lookup goes on by code alone.
    if (!holding->SECBOARD.trimmed().isEmpty())
        if (CLSecurity* security = s.FindSecurity(holding->SECBOARD, holding->SECCODE, false))
            return security;
    return s.FindSecurityByName(holding->SECCODE, false);
}

bool SlotUsable(const CRequestSocket* s)
{
    // The null test comes first, and callers count on it: after a true answer they dereference the
    // slot without a test of their own.
    return s && s->m_bClosed.load() == 0 && s->m_bRight7 == 0;
}

bool AddressOrdersAllowed(const CRequestSocket& s)
{
    // A login whose broker reference begins with a client code is kept from address orders unless
    // m_bRight2 is set.
    return TextBeforeSlash(s.m_strBrokerRef).isEmpty() || s.m_bRight2 != 0;
}

bool IsMarketCodeAllowed(const CRequestSocket& s, const QString& brokerRef)
{
    // The limit applies when m_bRight15 is set and the login has a client code. For a login with
    // "AB12/1", an order with "ab12/7" passes and one with "CD34/1" does not; without the limit
    // any reference passes.
    const QString client = TextBeforeSlash(s.m_strBrokerRef);
    const bool restricted = s.m_bRight15 != 0 && !client.isEmpty();
    // Broker references go out upper-cased.
    return !restricted || TextBeforeSlash(brokerRef).compare(client, Qt::CaseInsensitive) == 0;
}

void OpenOrderDialog(CMteView* view, int slot, int side, bool keepRowSide, bool ccpRepo)
{
    // A view brings its own slot, so the slot argument matters just when there is no view.
    CRequestSocket* s = view ? view->Slot() : SlotOf(slot);
    if (!s)
        return;
    const QString table = view ? view->TableName() : QString();
    // Owns the copy of the selected row for the whole function. quote and, in one case, security
    // point into it, so it must outlive the window run below.
    std::unique_ptr<CItem> row = view ? view->GetSelectionMarkRow() : nullptr;
    const CLSecurity* security = nullptr;
    // The slot's current security is the starting point; the branches below replace it where the
    // window or the row names another.
    QString board = s->m_strCurrentBoardID, code = s->m_strCurrentSecCode, issue;
    // A missing stop type is passed as a single space, not as an empty string.
    QString stopType = s->m_strCurrentStopType.isEmpty() ? QStringLiteral(" ") : s->m_strCurrentStopType;
    bool stopMode = false;
    const CLQuotation* quote = nullptr;
    if (!view) {
        security = s->FindSecurity(board, code, false);
    } else if (Is(table, "ORDERBOOK")) {
        if (auto* q = dynamic_cast<CLQuotation*>(row.get())) {
            // In the extended book the window is to start from the cumulative quantity. The change
            // is made on the copy, so the quote in the list keeps its own quantity.
            if (view->Replica() && view->Replica()->Extended2)
                q->QUANTITY = q->CumQuantity;
            quote = q;
        }
        // Board and code come from the frame and not from the quote, so an order can be started
        // from a book with no quote selected.
        if (CChildFrame* frame = FrameOf(*view)) {
            board = frame->Board();
            code = frame->SecCode();
        }
    } else if (Is(table, "ORDERS") || Is(table, "STOPORDERS")) {
        stopMode = Is(table, "STOPORDERS");
        // With an order selected, security stays null and no price is preset below. With none
        // selected, the slot's current security is used together with its price.
        if (const auto* o = dynamic_cast<const CLOrder*>(row.get())) {
            board = o->SECBOARD;
            code = o->SECCODE;
            if (stopMode && !o->STOPTYPE().isEmpty())
                stopType = o->STOPTYPE();
        } else {
            security = s->FindSecurity(board, code, false);
        }
    } else if (Is(table, "SECURITIES")) {
        if (auto* r = dynamic_cast<CLSecurity*>(row.get())) {
            security = s->FindSecurity(r->SECBOARD, r->SECCODE, false);
            // The same put-side rule as in VolatilitySecurities: in the alternate view a click on
            // a put column orders the put and not the row's own security.
            if (security && s->m_nMarketId == 5 && view->Options().Alternate && view->ContextField() < 0)
                security = s->FindOption(security, QLatin1Char('P'));
            // If the lookups gave nothing, the copied row stands in, which is why its owner must
            // live on until the window is closed.
            if (!security)
                security = r;
            board = security->SECBOARD;
            code = security->SECCODE;
        } else {
            security = s->FindSecurity(board, code, false);
        }
    } else if (Is(table, "FIRM_HOLDING_TOTAL")) {
        // The order is for the holding's own security, never the one last
        // used: a row that names none opens no window.
        security = row ? SecurityOfHolding(*s, *row) : nullptr;
        if (!security) {
            CommandBox(view, QStringLiteral("Error"), HoldingWithoutSecurity(), QMessageBox::Critical);
            return;
        }
        board = security->SECBOARD;
        code = security->SECCODE;
        if (const auto* holding = dynamic_cast<const CLHolding*>(row.get()))
            issue = holding->ISSUECODE;
    } else {
        return;
    }
    // Captures by reference, which is sound because RunOrderWindow calls it before returning,
    // while all these locals exist.
    RunOrderWindow(*s, view, [&](COrderDlg1& dialog) {
        dialog.m_strBoard = board;
        dialog.m_strSecCode = code;
        dialog.m_strStopType = stopType;
        dialog.m_bStopMode = stopMode;
        if (!issue.isEmpty())
            dialog.m_strIssueCode = issue;
        // A quote fills the window through InitFromRecord, and the command's side then replaces
        // the quote's unless keepRowSide is set: Add Sell on any quote opens a sale, while Add
        // Order keeps the side read from the quote. Without a quote, the side and a price derived
        // for that side are set directly.
        if (quote) {
            dialog.InitFromRecord(quote, true);
            if (!keepRowSide)
                dialog.m_nSide = side;
        } else {
            dialog.m_nSide = side;
            if (security)
                dialog.m_nPrice = PriceFromSecurity(*security, side);
        }
        dialog.m_bCcpRepoMode = ccpRepo;
    });
}

void OpenAddressOrderDialog(CMteView* view, int slot, int side, bool ccpMode)
{
    CRequestSocket* s = view ? view->Slot() : SlotOf(slot);
    if (!s)
        return;
    const QString table = view ? view->TableName() : QString();
    // May be null when there is no view or no row to copy; the branches then keep the slot's
    // current security or, for a holding, show the error.
    std::unique_ptr<CItem> row = view ? view->GetSelectionMarkRow() : nullptr;
    QString board = s->m_strCurrentBoardID, code = s->m_strCurrentSecCode, firm;
    const CLSecurity* security = nullptr;
    if (!view) {
        security = s->FindSecurity(board, code, false);
    } else if (Is(table, "NEGDEALS")) {
        // Takes just the instrument from the selected deal. security stays null, so no price is
        // preset.
        if (const auto* o = dynamic_cast<const CLOrder*>(row.get())) {
            board = o->SECBOARD;
            code = o->SECCODE;
        }
    } else if (Is(table, "FIRMS")) {
        // A firm gives the counterparty alone; the instrument stays the slot's current one.
        if (const auto* f = dynamic_cast<const CLFirm*>(row.get()))
            firm = f->FIRMID;
    } else if (Is(table, "SECURITIES")) {
        if (const auto* r = dynamic_cast<const CLSecurity*>(row.get())) {
            // Points into the copied row without a lookup in the session, so row has to stay alive
            // until the price has been read in the lambda below.
            security = r;
            board = r->SECBOARD;
            code = r->SECCODE;
        } else {
            security = s->FindSecurity(board, code, false);
        }
    } else if (Is(table, "FIRM_HOLDING_TOTAL")) {
        security = row ? SecurityOfHolding(*s, *row) : nullptr;
        if (!security) {
            CommandBox(view, QStringLiteral("Error"), HoldingWithoutSecurity(), QMessageBox::Critical);
            return;
        }
        board = security->SECBOARD;
        code = security->SECCODE;
    } else {
        return;
    }
    RunDealWindow(*s, view, [&](COrderDlg2& dialog) {
        dialog.m_strBoard = board;
        dialog.m_strSecCode = code;
        dialog.m_strCpFirmId = firm;
        // The preset flag goes with the price: it is set just when a security supplied one, so the
        // window can tell a preset price from an unset field.
        if (security) {
            dialog.m_nPrice = PriceFromSecurity(*security, side);
            dialog.m_bPricePreset = true;
        }
        dialog.m_nDirection = side;
        dialog.m_bCcpMode = ccpMode;
    });
}
