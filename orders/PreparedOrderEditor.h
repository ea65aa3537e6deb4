#pragma once
// The order and deal windows in their prepare-only mode as the editors of
// the prepared-orders window: OK builds the order without sending it.
#include "orders/DealWindow.h"
#include "orders/OrderWindow.h"
#include "orders/PrepareOrdersDlg.h"

#include <functional>

// `context` gives the order window's view of the slot each time it opens,
// `deal` the deal window's; without `deal` address orders cannot be edited.
PreparedOrderEditor OrderWindowEditor(std::function<OrderWindowContext()> context,
                                      std::function<DealWindowContext()> deal = {});
