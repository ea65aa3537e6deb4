#pragma once
// Filling the order and deal windows from an existing record: an order being
// changed or re-entered, an order-book row the user picked, a deal being
// changed, accepted or edited.
#include "orders/DealRules.h"
#include "orders/OrderParams.h"

#include <QString>

class CLSecurity;
class CMicexIface;

// The position of a code in the value list of a field of a transaction: the
// broker-server description's list, else the exchange description's (the
// one the build takes its codes from); -1 when neither has it.
int OrderValuePosition(const OrderSessionValues& session, const QString& transaction, const QString& field,
                       const QString& code);

// The side an order-book row opens the window with: the row's side, or with
// `opposite` the other one.
int SideOfRecord(int buySellPosition, bool opposite);

struct LoadedOrder {
    OrderEntry entry;
    QString transaction;   // "ORDER" or "CCP_REPO_ORDER"
    bool ccpRepoMode = false;
    QString board, secCode, issueCode;
};

// An order as the window loads it. stopMode and iceberg are the window's
// (the opener sets them from the order); nowUtc gives today's date for an
// order without an end time.
LoadedOrder LoadOrderEntry(const CLOrder& order, bool stopMode, bool iceberg, const OrderSessionValues& session,
                           TimeValue nowUtc);

struct LoadedDeal {
    DealEntry entry;
    QString board, secCode;
    QString confirmatorFirmId;  // the firm to select in the Confirmator list
    QString tradeAccount;
    bool offered = false;       // addressed to the user: accepted or rejected
    // For an offered deal: the deal with its firm and counterparty firm
    // exchanged, the record the window works on.
    CLOrder working;
};

// A deal as the deal window loads it; the security gives the repo value's
// decimals when the description does not. The entry's source order is the
// deal itself; a window that works on the exchanged copy points it there.
LoadedDeal LoadDealEntry(const CLOrder& deal, bool ccpMode, const OrderSessionValues& session,
                         const CLSecurity* security);
