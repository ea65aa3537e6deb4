#pragma once
// The rules of the order window that do not depend on its widgets: defaults
// of a new order, the price a chosen security proposes, the Page Up / Page
// Down price limits, which boards and securities the lists offer, which
// controls are shown and enabled in which state, when OK may be pressed, the
// comment's length and the caption.
#include <QString>

#include <cstdint>
#include <optional>

class CLBoard;
class CLSecurity;
class CMicexIface;

// --- Prices and amounts -------------------------------------------------------

struct PriceLimits {
    int64_t upper = 0;
    int64_t lower = 0;
};

// The prices Page Up and Page Down set: the reference price (WAPRICE, else
// OPEN, else PREVWAPRICE) moved by the session's "HighPriceLimit" and
// "LowPriceLimit" percentages. None when there is no positive reference or
// both limits are 0.
std::optional<PriceLimits> GetPriceLimits(const CLSecurity& security, int highPercent, int lowPercent);

// The amount an order value buys in value mode: trunc(value / price /
// LOTSIZE x LOTDIVIDER), not below 0. The price is money per unit; a price,
// LOTSIZE or LOTDIVIDER of 0 (or an amount past 64 bits) gives 0.
int64_t AmountFromOrderValue(double orderValue, double unitPrice, int32_t lotSize, int32_t lotDivider);

// The price a security proposes when it is chosen: OFFER for a Sell, BID for
// a Buy; when that is 0 WAPRICE, then PREVWAPRICE.
int64_t PriceOfChosenSecurity(const CLSecurity& security, int side);
// The price the table windows preset when they open the window on a
// security: the price the order would meet, BID for a Sell and OFFER for a
// Buy; when that is 0 WAPRICE, then PREVWAPRICE.
int64_t PriceOfOpenedSecurity(const CLSecurity& security, int side);

// --- Defaults of a new order -----------------------------------------------------

// The session's initial-order settings ("Initialization\" of the slot).
struct NewOrderSettings {
    int initialMktLimit = 2;    // 0 from the window's saved values, 1 Market, 2 Limited
    int initialOrderType = 0;   // initial immediate-cancel index
    int initialAmountType = 1;  // 0 empty, 1 automatic, 2 fixed
    int fixedAmount = 1;
    int initialPriceType = 1;   // 0 empty, 1 automatic
    int savedMktLimit = 1;      // the window's "MktLimit"
    int savedImmCancel = 0;     // the window's "ImmCancel"
};

struct InitialOrderKind {
    int orderKind = 1;
    int immCancelIndex = 0;
};
InitialOrderKind InitialKindOfNewOrder(const NewOrderSettings& settings);

// The amount of a new order by the security's "_InitialAmountMode" and the
// session's settings; `current` is what the window already holds.
int64_t InitialAmountOfNewOrder(const CLSecurity* security, const NewOrderSettings& settings, int64_t current);
// The price of a new order by the security's "_InitialBuyMode" or
// "_InitialSellMode" (fixed: its price expression) and the session's
// "InitialPriceType".
int64_t InitialPriceOfNewOrder(const CLSecurity* security, int side, const NewOrderSettings& settings,
                               int64_t current);

// --- Lists -------------------------------------------------------------------------

// A board is offered when its id passes the board filter and its market is
// empty or occurs in the market text (trimmed, upper-cased; empty admits all).
bool BoardOffered(const CLBoard& board, const QString& marketText, const QString& boardFilter);
// A security is offered when it is neither removed nor hidden, its board
// passes the filter, its market code is empty or occurs in the market text,
// and, with a board chosen, its board is that one.
bool SecurityOffered(const CLSecurity& security, const QString& marketText, const QString& boardFilter,
                     const QString& chosenBoard);
// The list text of a security: its display name, " [exp]" when it is exported.
QString SecurityItemText(const CLSecurity& security);

// --- Control states --------------------------------------------------------------

struct ControlState {
    bool visible = true;
    bool enabled = true;
    bool readOnly = false;
    bool blank = false;  // the edit's text is emptied (its value kept), a picker shows no date
};

struct OrderControlInputs {
    bool hasSecurity = false;
    int orderKind = 1;
    int side = 0;
    int immCancelIndex = 0;
    bool stopMode = false;
    QString stopTypeCode = QStringLiteral(" ");
    bool stopEndOn = false;
    bool orderEndOn = false;
    bool iceberg = false;
    QString server;            // the login's "Server"
    int icebergSupport = -1;   // the login's "IcebergSupport", -1 when absent
    bool calculatorValueMode = false;  // the calculator is shown in value mode
    bool ccpRepoMode = false;
    // Mode controls.
    bool marketLimitOffered = false;   // "TMktLimit" gives a text for "M"
    bool stopOrdersAvailable = false;  // the session has its STOPORDERS table
    bool issuesAvailable = false;      // the session has its ISSUES table
    bool changing = false;             // a source order is loaded
    bool enableSubRef = false;
    bool depoAccountsListed = false;
    bool marketMakerAllowed = false;
};

struct OrderControlStates {
    ControlState amount, price, trigger, hidden, iceberg;
    ControlState stopType, stopEndCheck, stopEndPickers;
    ControlState orderEndCheck, orderEndPickers;
    bool priceShowsMarket = false;     // "Market" in place of the price
    // Mode controls.
    ControlState marketLimit, stopCheck, lockedLists;  // lockedLists: Account ID, board and security lists
    ControlState comment;              // "/" and the comment edit; blank: empty the comment
    ControlState depoAccounts, accountId;
    ControlState issues, marketMaker;
};

OrderControlStates ComputeOrderControls(const OrderControlInputs& in);

// Whether the broker-server description offers market and limited orders:
// its "TMktLimit" type gives a text for "M".
bool MarketLimitOffered(const CMicexIface* broker);

// OK is enabled when the window is ready, the trade account (else the
// session's DefTrdAccID) is not empty, a security is chosen, the amount is
// above 0 and the client code is not empty.
// Why OK stays greyed, in the trader's words; "" when it is enabled.
QString OrderOkBlocker(bool ready, const QString& tradeAccount, const QString& defTrdAccId, bool hasSecurity,
                       int64_t amount, const QString& clientCode);
// A number field whose text its value does not hold: more decimals than the
// field keeps (a fraction of a lot in an amount, a price finer than the
// security's), or a number past the value's range.
enum class NumberTextFault { None, ExtraDecimals, OutOfRange };
// Why OK stays greyed for such a field, in the trader's words: "The amount
// takes whole lots only", "The price takes at most 2 decimals", or the range
// of ValueRangeText. `lots`: the field counts lots. "" for None.
QString NumberFieldBlocker(const QString& what, bool lots, int decimals, int64_t least, NumberTextFault fault);
// "The price must be between 0.01 and 21,474,836.47": the range a value
// sent in 32 bits can take at its decimals, from its least value (`least`
// scaled units) up.
QString ValueRangeText(const QString& what, int decimals, int64_t least);
bool OrderOkEnabled(bool ready, const QString& tradeAccount, const QString& defTrdAccId, bool hasSecurity,
                    int64_t amount, const QString& clientCode);

// The comment cut so that client "/" comment fits BROKERREF of that size.
QString FitComment(const QString& clientCode, const QString& comment, int brokerRefSize);

// "%s: %s (%s)" of the slot caption, the mode and the side, or "%s: %s" with
// "Waiting..." until the window is ready.
QString OrderWindowCaption(const QString& slotCaption, bool ready, bool changing, bool ccpRepoMode, int side);
