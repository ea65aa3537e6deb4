#pragma once
// The negotiated-deal window without its widgets: how the board decides the
// settlement kind and the transaction, which settlement codes each kind
// admits, which value fields are enabled when, when OK may be pressed, the
// direction a loaded or offered deal opens with, and the build of the four
// deal transactions and of WD_NEGDEAL.
#include "orders/OrderParams.h"
#include "orders/OrderRules.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class CLFirm;
class CLSecurity;
class CLSettleCode;
class CMicexIface;
class CObListEx;

// --- Settlement kind and transaction ---------------------------------------------

// By the board's beginning: "RPM" 3, "R" 2, "PS" 1, "PT" 4, anything else 1.
int SettleKindOfBoard(const QString& board);

struct SettleKind {
    int kind = 0;              // -1 no board, 1 to 4
    bool refillCodes = true;   // the derivatives markets keep the list the opening filled
};
// On the derivatives markets (4 and 5) always 1; otherwise by the current
// security's board, else by the board text; an empty board gives -1.
SettleKind DetermineSettleKind(int marketNumber, const CLSecurity* security, const QString& boardText);

// CCP mode: CCP_REPO_NEGDEAL; kind 1 and 4 NEGDEAL, 2 REPO_NEGDEAL, 3
// EXT_REPO_NEGDEAL; "" for any other kind.
QString ChooseDealTransaction(bool ccpMode, int kind);

// Whether the settle-code list offers a code for the kind, CCP mode and
// board (the current security's board, else the board text).
bool SettleCodeAdmitted(const QString& code, int kind, bool ccpMode, const QString& board);

struct SettleCodeChoice {
    std::vector<const CLSettleCode*> rows;  // in replica order
    int selected = -1;                      // the row equal to the code to select
};
// The SETTLECODES rows the list offers, in replica order.
SettleCodeChoice SelectSettleCodes(const CObListEx& settleCodes, int kind, bool ccpMode, const QString& board,
                                   const QString& codeToSelect);

// --- Field states and the OK rule ------------------------------------------------------

struct DealFieldInputs {
    bool hasSecurity = false;
    int kind = 0;
    bool ccpMode = false;
    bool acceptMode = false;
    bool loaded = false;       // a deal is being changed, accepted or edited
};

struct DealFieldStates {
    ControlState amount, sides, price, price2, repoRate, refundRate, repoValue, repoTerm;
    ControlState startDiscount, lowerDiscount, upperDiscount;
    ControlState boardAndSecurity;      // locked for a loaded deal
    ControlState confirmatorAndSettle;  // locked in accept mode
    bool acceptLabels = false;          // OK reads "Accept", Exit "Reject"
};
DealFieldStates ComputeDealFields(const DealFieldInputs& in);

struct DealOkInputs {
    QString tradeAccount;
    QString defTrdAccId;
    QString accountText;       // the Account box (client code)
    bool hasSecurity = false;
    int kind = 0;
    bool ccpMode = false;
    int64_t amount = 0;
    int64_t repoValue = 0;
    QString startDiscountText;
};
// The common conditions, then: CCP Repo Value or Amount above 0; kind 1 and
// 4 Amount above 0; kind 3 two of Amount, Repo Value above 0 and a Start
// Discount typed; kind 2 Amount above 0 (the fields kind 2 sends are Amount,
// Price, Price 2 and the rates).
bool DealOkEnabled(const DealOkInputs& in);

// --- Directions, values and texts ----------------------------------------------------------

// The direction of a loaded deal from the position of its BUYSELL in the
// value list: 1 Sell, anything else Buy; read the other way round in CCP mode.
int LoadedDealDirection(int buySellPosition, bool ccpMode);
// The direction an offered deal opens with in accept mode: the side
// opposite to the offer (in CCP mode the radio buttons read reversed).
int AcceptedDealDirection(int buySellPosition, bool ccpMode);

// The price a chosen security proposes: LAST, else PREVPRICE.
int64_t DealPriceOfSecurity(const CLSecurity& security);

// A deal's REPOVALUE in two decimals: written with the decimals of the
// NEGDEALS REPOVALUE field's type in the broker-server description (20, 21:
// two; 22, 23 or no such field: the security's DECIMALS, 0 without one; any
// other type none) and read back with two.
int64_t RepoValueInTwoDecimals(int64_t repoValue, const CMicexIface* broker, const CLSecurity* security);

// The confirmator list's text of a firm: on the derivatives markets
// "FIRMID - FIRMNAME" (FIRMID alone without a name; nothing for a blank
// FIRMID), elsewhere FIRMNAME.
std::optional<QString> FirmEntryText(const CLFirm& firm, int marketNumber);

enum class DealWindowMode { Add, Change, Accept, Prepared };
QString DealWindowCaption(const QString& slotCaption, bool ready, DealWindowMode mode, bool ccpMode, int direction);

// --- Build ---------------------------------------------------------------------------------------

// What the deal window holds when it builds.
struct DealEntry {
    const CLSecurity* security = nullptr;
    const CLOrder* sourceOrder = nullptr;   // the deal withdrawn or rejected (WD_NEGDEAL)
    const CLFirm* confirmator = nullptr;
    QString accountIdText;                  // sent as ACCOUNT
    QString clientCode;
    QString comment;
    QString matchRef;
    QString settleCodeText;
    QString issueCode;
    int direction = kSideBuy;
    bool ccpMode = false;
    // The numeric edits: scaled values and the texts that decide whether an
    // optional one is sent.
    int64_t price = 0, amount = 0, price2 = 0, repoRate = 0, refundRate = 0, repoValue = 0, repoTerm = 0;
    int64_t startDiscount = 0, lowerDiscount = 0, upperDiscount = 0;
    QString price2Text, repoRateText, refundRateText, repoValueText, repoTermText;
    QString startDiscountText, lowerDiscountText, upperDiscountText;
};

// NEGDEAL, REPO_NEGDEAL, EXT_REPO_NEGDEAL or CCP_REPO_NEGDEAL from the entry
// (TYPE "A"), or WD_NEGDEAL for the entry's source order. A value beyond 32
// bits fails with a message naming the field.
OrderBuild BuildDealParams(const QString& transaction, const DealEntry& entry, const OrderSessionValues& session);

// The window's send step. An accepted deal is announced to the session with
// a record carrying only its TYPE ("A" after NEGDEAL and CCP_REPO_NEGDEAL)
// and number; the deal itself arrives with NEGDEALS' next refresh.
OrderExecution ExecuteDeal(const QString& transaction, const DealEntry& entry, const OrderSessionValues& session,
                           ITransactionSender* sender, bool prepareOnly);
