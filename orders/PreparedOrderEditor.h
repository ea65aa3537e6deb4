#pragma once
// The order window in its prepare-only mode as the editor of the
// prepared-orders window: OK builds the order without sending it. Address
// orders need the deal window, which this editor does not open.
#include "orders/OrderWindow.h"
#include "orders/PrepareOrdersDlg.h"

#include <functional>

// `context` gives the order window's view of the slot each time it opens.
PreparedOrderEditor OrderWindowEditor(std::function<OrderWindowContext()> context);
