#pragma once
// The figures of the order calculator: the holding of the security, the most
// the client can trade, the value and commission of the order and the
// client's money position. The order window gathers the inputs (its own
// values, the client's POSITIONS and FIRM_HOLDING_TOTAL rows, the maximum
// lots and the tariff rate the session computes) and writes the texts into
// the calculator's controls.
#include <QString>

#include <cstdint>

class CLHolding;
class CLPositions;
class CLSecurity;

struct CalculatorInputs {
    const CLSecurity* security = nullptr;
    int orderKind = 1;            // 0 Market, 1 Limited
    int side = 0;                 // 0 Buy, 1 Sell
    int priceDecimals = 2;
    int64_t price = 0;            // the window's price, scaled
    int64_t triggerPrice = 0;
    bool stopMode = false;
    int64_t amount = 0;
    int64_t hidden = 0;
    bool valueMode = false;
    QString orderValueText;       // the calculator's order value edit
    bool holdingsLoaded = false;  // the session's FIRM_HOLDING_TOTAL is loaded
    bool clientFigures = true;    // the login rights do not withhold client figures
    const CLPositions* position = nullptr;  // the client's POSITIONS row
    const CLHolding* holding = nullptr;     // the client's holding of the security
    int64_t maxLots = -1;         // by money for a Buy, by margin for a Sell; -1 not applicable
    double tariffRate = 0.0;      // of the position's TARIFFID for its VALUE
    bool precisePositions = false;          // login "PrecisePositions"
    double exchangeFeeRate = 0.0;           // login "ExchangeFeeRate"
};

struct CalculatorFigures {
    // A Market order's estimate in the Price edit ("Market" when there is
    // none); empty for a Limited order.
    QString marketPriceText;
    QString changeText;           // "+1.25%", "" without a reference or price
    QString triggerChangeText;
    bool holdingsLoaded = false;
    // The rest only when client figures are allowed.
    bool clientFigures = false;
    QString openSharesText, currentSharesText;
    // With a position row; otherwise the calculator keeps its texts.
    bool positionFound = false;
    bool amountChanged = false;   // value mode computed the amount (hidden amount 0)
    int64_t amount = 0;
    QString maxAmountText, availAmountText, maxValueText, availValueText;
    bool orderValueShown = false; // outside value mode: the order value edit shows orderValueText
    QString orderValueText;
    QString openMoneyText, currentMoneyText, commissionText, plannedCommissionText, orderCommissionText;
};

CalculatorFigures ComputeCalculator(const CalculatorInputs& in);

// "Max. Am." may be pressed when its text is at least 1 and value mode is off.
bool MaxAmountButtonEnabled(const QString& maxAmountText, bool valueMode);
