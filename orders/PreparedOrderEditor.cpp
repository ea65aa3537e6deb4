#include "orders/PreparedOrderEditor.h"

PreparedOrderEditor OrderWindowEditor(std::function<OrderWindowContext()> context)
{
    return [context](QWidget* owner, bool address, bool change, CLOrder& order, bool& stopMode) {
        if (address || !context)
            return false;
        COrderDlg1 dlg(context(), owner);
        dlg.m_bPrepareOnly = true;
        dlg.m_strBoard = order.SECBOARD;
        dlg.m_strSecCode = order.SECCODE;
        if (!order.STOPTYPE.isEmpty())
            dlg.m_strStopType = order.STOPTYPE;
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
