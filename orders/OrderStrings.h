#pragma once
// Ids of the order texts in the string table (resources/strings/en/orders.txt).
enum OrderStringId : int {
    IDS_ORDERS_LOADED = 2660,          // "Orders loaded: %d."
    IDS_LOADING_ORDERS = 2661,         // "Loading orders:"
    IDS_ANALYZING_HEADER = 2662,       // "Analyzing header..."
    IDS_LOADING_N_OF_M = 2663,         // "Loading %d of %d... (Press Escape to stop)"
    IDS_ACTIVATING_N_OF_M = 2664,      // "Activating %d of %d..."
    IDS_ORDERS_ACTIVATED = 2665,       // "Orders activated: %d, skipped: %d, errors: %d."
    IDS_STOPPED_ON_ERROR = 2666,       // " Stopped on error."
    IDS_NOT_SUPPORTED = 2667,          // "Not Supported"
    IDS_SUCCESSFULL = 2668,            // "Successfull"
    IDS_WRONG_TRANSACTION = 2669,      // "Wrong Transaction"
    IDS_SKIPPED = 2670,                // "Skipped"
    IDS_WITHDRAWAL_SUMMARY = 2671,     // "Number of orders to be deleted: %d. Unchecked: %d. Errors: %d"
    IDS_STOP_REMOVE_LINE = 2672,       // "%d. Stop-order #%lld: %s"
    IDS_STOP_ACTIVATE_LINE = 2673,     // "%d. Stop-order #%lld: %s %s"
    IDS_UNKNOWN_ORDER_TYPE = 2674,     // "Unknown order type \"%s\""
    IDS_FIELD_TOO_LARGE = 2675,        // "The %s must be between %s and %s"
    IDS_FIELD_BAD_TIME = 2676,         // "%s is not a valid date and time"
    IDS_WITHDRAWAL_OUTCOME = 2678,     // ". Removed: %d, refused: %d, skipped: %d"
    IDS_NO_TRANSACTION = 2679,         // "The interface description has no %s transaction"
    IDS_PRICE_OUT_OF_RANGE = 2681,     // "%s is outside the values a price can take"
};

// Why OK is greyed, shown beside it.
enum OrderOkBlockerStringId : int {
    IDS_OK_NOT_READY = 2640,
    IDS_OK_NO_TRADE_ACCOUNT = 2641,
    IDS_OK_NO_SECURITY = 2642,
    IDS_OK_NO_AMOUNT = 2643,
    IDS_OK_NO_CLIENT = 2644,
    IDS_FIELD_WHOLE_LOTS = 2646,        // "The %s takes whole lots only"
    IDS_FIELD_WHOLE_NUMBERS = 2647,     // "The %s takes whole numbers only"
    IDS_FIELD_AT_MOST_DECIMALS = 2648,  // "The %s takes at most %d decimals"
    IDS_FIELD_ONE_DECIMAL = 2649,       // "The %s takes at most one decimal"
};

enum OrderCaptionStringId : int {
    IDS_ADD_ORDER = 2682,
    IDS_ADD_CCP_REPO_ORDER = 2683,
    IDS_CHANGE_ORDER = 2684,
    IDS_CHANGE_CCP_REPO_ORDER = 2685,
    IDS_BUY = 2686,
    IDS_SELL = 2687,
    IDS_WAITING = 2688,
    IDS_ADD_ADDRESS_ORDER = 2689,
    IDS_ADD_CCP_REPO_ADDRESS_ORDER = 2690,
    IDS_CHANGE_ADDRESS_ORDER = 2691,
    IDS_CHANGE_CCP_REPO_ADDRESS_ORDER = 2692,
    IDS_ACCEPT_ADDRESS_ORDER = 2693,
    IDS_ACCEPT_CCP_REPO_ADDRESS_ORDER = 2694,
    IDS_MARKET_PRICE = 2695,           // "Market", shown in place of a market order's price
};
