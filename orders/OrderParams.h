#pragma once
// Building and sending an order of the order window: the record of what the
// window holds, the session values the build reads, the choice of the
// transaction and the parameter text of ORDER, CCP_REPO_ORDER, STOPORDER and
// of the withdrawals with which an order is changed.
#include "orders/TransactionSeams.h"
#include "tablemodel/TableSession.h"
#include "tables/rows/Order.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>

class CLSecurity;
class CMicexIface;
class CRequestSocket;

enum OrderSide : int { kSideBuy = 0, kSideSell = 1 };
enum OrderKind : int { kKindMarket = 0, kKindLimited = 1 };

// The session values that order and deal building read.
struct OrderSessionValues {
    const CMicexIface* exchange = nullptr;  // "MTE Structure"
    const CMicexIface* broker = nullptr;    // "CLI Structure"
    QString defTrdAccId;                    // login "DefTrdAccID"
    bool enableSubRef = false;              // login "EnableSubRef" not 0
    bool marketMakerAllowed = false;        // the login rights allow market-maker orders
    QString ccpOrderBoards = QStringLiteral("EQRP,NADM");
    QString ccpNegDealBoards = QStringLiteral("PSRP,TADM");
    int marketNumber = 0;                   // 4 and 5: the derivatives markets
    TableTimeSettings time;                 // server clock offset, "TimeZoneMode", "TimeZoneOffset"
};

// The session's values as the build reads them.
OrderSessionValues OrderSessionValuesOf(const CRequestSocket& session);

// What the order window holds when it builds: its members, as the controls
// left them.
struct OrderEntry {
    const CLSecurity* security = nullptr;   // the current security; none fails the build
    const CLOrder* sourceOrder = nullptr;   // the order being changed (the withdrawals)
    QString tradeAccount;                   // empty: the session's DefTrdAccID
    QString clientCode;
    QString comment;
    QString depoAccount;
    bool depoAccountsListed = false;        // the depo-account list holds entries
    int side = kSideBuy;
    int orderKind = kKindLimited;
    int immCancelIndex = 0;
    bool stopMode = false;
    bool iceberg = false;
    bool marketMaker = false;
    bool stopEndOn = false;
    QDate stopEndDate;
    QTime stopEndTime;
    bool orderEndOn = false;
    QDate orderEndDate;
    QTime orderEndTime;
    int64_t price = 0;          // scaled by the security's DECIMALS
    int64_t triggerPrice = 0;
    int64_t amount = 1;
    int64_t hidden = 0;
    QString issueCode;
    QString stopTypeCode = QStringLiteral(" ");
};

struct OrderBuild {
    bool ok = false;
    QString params;
    // The record the build filled (the window's last built order); valid
    // when recordFilled.
    CLOrder order;
    bool recordFilled = false;
    // Why the build failed: "Not Supported", or a text naming the field.
    QString error;
};

// "STOPORDER" in stop-order mode, else "CCP_REPO_ORDER" in CCP repo mode,
// else "ORDER".
QString ChooseOrderTransaction(bool stopMode, bool ccpRepoMode);

// Whether a board belongs to the CCP boards of a setting ("CcpOrderBoards",
// "CcpNegDealBoards"). An empty setting names no board.
bool IsCcpBoard(const QString& board, const QString& boards);

// "N" for ORDER and CCP_REPO_ORDER, "S" for STOPORDER, "" otherwise.
QString OrderTypeLetter(const QString& transaction);

// The parameter text of ORDER, CCP_REPO_ORDER or STOPORDER from the entry,
// or of WD_ORDER_BY_NUMBER (exchange description) or WD_STOPORDER_BY_NUMBER
// (broker-server description) for the entry's source order. A price,
// trigger price, amount or hidden amount beyond 32 bits and an end date or
// time that makes no time fail with a message naming the field.
OrderBuild BuildOrderParams(const QString& transaction, const OrderEntry& entry, const OrderSessionValues& session);

// The withdrawal of an order by its number: ORDERNO as decimal text, every
// other input field empty, each at its field's type and size. Fails only
// when the description holds no transactions or describes this one without
// input fields; an undescribed transaction gives an empty text (the
// gateway's refusal then tells the user).
bool BuildWithdrawalByNumber(const CMicexIface* iface, const QString& transaction, int64_t orderNo,
                             QString& params);

struct OrderExecution {
    int64_t result = -99;
    QString text;
    OrderBuild build;
};

// The window's send step: build, then (unless prepareOnly) send. Success
// gives the order its type letter and number and enters it into the slot's
// own orders. Prepare-only mode sends nothing and reports "Successfull".
OrderExecution ExecuteOrder(const QString& transaction, const OrderEntry& entry, const OrderSessionValues& session,
                            ITransactionSender* sender, bool prepareOnly);
