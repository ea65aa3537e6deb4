// The main window's commands that open a slot's trading windows (Prepare
// Orders, Select Instruments, Register) and the "Remove Orders..." command
// of the orders windows, which opens the bulk withdrawal.
#include "app/ShellRegistry.h"
#include "orders/InstrumentsDlg.h"
#include "orders/PrepareOrdersDlg.h"
#include "orders/PreparedOrderEditor.h"
#include "orders/RegisterPlayerDlg.h"
#include "orders/SelectOrdersDlg.h"
#include "orders/TransactionBox.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"
#include "tables/rows/Order.h"
#include "tableviews/MteView.h"
#include "tableviews/OrderCommands.h"
#include "tableviews/TableListModel.h"
#include "tableviews/ViewCommands.h"

#include <QItemSelectionModel>
#include <QTableView>

#include <set>

namespace {

enum : int { kPrepareOrders = 32909, kSelectInstruments = 32916, kRegister = 32877, kRemoveOrders = 36021 };

void RemoveOrders(CMteView& view)
{
    CRequestSocket* s = view.Slot();
    if (!SlotUsable(s) || view.TableName() != QLatin1String("ORDERS"))
        return;
    CSessionTransactionSender sender(*s);
    CSelectOrdersDlg dialog(*s, sender, &view);
    std::set<int> rows;
    if (const QItemSelectionModel* selection = view.List() ? view.List()->selectionModel() : nullptr)
        for (const QModelIndex& index : selection->selectedRows())
            rows.insert(index.row());
    for (int row : rows)
        if (const auto* order = dynamic_cast<const CLOrder*>(view.Model()->RowAt(row)))
            dialog.m_selectedRows.push_back(order);
    // The window prefills from its own copy of the one selected order.
    const std::unique_ptr<CItem> selected = view.GetSelectedCount() == 1 ? view.GetSelectedRow() : nullptr;
    dialog.m_pFocusedOrder = dynamic_cast<const CLOrder*>(selected.get());
    dialog.exec();
}

const CShellRegistrar registrar([] {
    RegisterCommandHook(kPrepareOrders, [](QWidget* owner, int slot) {
        CRequestSocket* s = GetSlot(slot);
        if (!s)
            return;
        CSessionTransactionSender sender(*s);
        CPrepareOrdersDlg dialog(*s, sender, owner);
        // Normal, Address and Change prepare in the order and deal windows,
        // each opened on the slot as it stands at that moment.
        dialog.SetEditor(OrderWindowEditor([s] { return OrderWindowContextOf(*s); },
                                           [s] { return DealWindowContextOf(*s); }));
        dialog.exec();
    });
    RegisterCommandHook(kSelectInstruments, [](QWidget* owner, int slot) {
        CRequestSocket* s = GetSlot(slot);
        if (!SlotUsable(s) || !s->m_bRight22)
            return;
        CSessionTransactionSender sender(*s);
        CInstrumentsDlg dialog(*s, sender, owner);
        dialog.exec();
    });
    RegisterCommandHook(kRegister, [](QWidget* owner, int slot) {
        CRequestSocket* s = GetSlot(slot);
        if (!s || !s->m_bRegisterPlayer)
            return;
        // The window shows its own "Registering..." around the transaction.
        CDirectTransactionSender sender(*s);
        CRegisterPlayerDlg dialog(*s, sender, owner);
        dialog.exec();
    });
    RegisterViewCommand(kRemoveOrders, RemoveOrders, [](CMteView& view, bool& enabled, bool& checked) {
        enabled = SlotUsable(view.Slot()) && view.TableName() == QLatin1String("ORDERS");
        checked = false;
    });
});

} // namespace
