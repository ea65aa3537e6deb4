/*
 * Builds the callable that edits one prepared order, opening a deal window for address orders and
 * an order window otherwise. Each call runs a fresh modal window seeded from the order. Only an
 * accepted window writes its result back through the references, so a cancel leaves the caller's
 * values as they were.
 */
#include "orders/PreparedOrderEditor.h"

#include "orders/OrderParams.h"

namespace {

bool EditInDealWindow(const DealWindowContext& context, QWidget* owner, bool change, CLOrder& order)
{
    COrderDlg2 dlg(context, owner);
    dlg.m_bPrepareOnly = true;
    dlg.m_strBoard = order.SECBOARD;
    dlg.m_strSecCode = order.SECCODE;
    // The window keeps a pointer to what it loads until it closes, and the
    // result is written back over `order` only after that.
    const CLOrder source = order;
    if (change) {
        dlg.m_bCcpMode = IsCcpBoard(source.SECBOARD, context.session.ccpNegDealBoards);
        dlg.LoadOrder(source);
    }
    if (dlg.exec() != QDialog::Accepted)
        return false;
    order = dlg.LastBuiltDeal();
    return true;
}

} // namespace

PreparedOrderEditor OrderWindowEditor(std::function<OrderWindowContext()> context,
                                      std::function<DealWindowContext()> deal)
{
    return [context, deal](QWidget* owner, bool address, bool change, CLOrder& order, bool& stopMode) {
        if (address)
            return deal ? EditInDealWindow(deal(), owner, change, order) : false;
        // An empty callable is answered like a cancel, as calling an empty std::function would
        // throw.
        if (!context)
            return false;
        COrderDlg1 dlg(context(), owner);
        dlg.m_bPrepareOnly = true;
        dlg.m_strBoard = order.SECBOARD;
        dlg.m_strSecCode = order.SECCODE;
        // An order without a stop type leaves the window's own initial value in place.
        if (!order.STOPTYPE().isEmpty())
            dlg.m_strStopType = order.STOPTYPE();
        dlg.m_bStopMode = stopMode;
        if (change)
            dlg.LoadOrder(order);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        order = dlg.LastBuiltOrder();
        stopMode = dlg.m_bStopMode;
        return true;
    };
}
