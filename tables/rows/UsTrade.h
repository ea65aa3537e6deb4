/*
 * Holds one row of the table as plain public fields, with numbers starting at zero and strings
 * empty, so a new row is well defined before anything fills it in. Two static trees, one for the
 * binary and one for the text form, can be asked for without having a row. The fields after the
 * sent values, such as the security pointer, the decimals and the auxiliary texts and numbers,
 * belong to the running program's own use of the row.
 */
#pragma once
// Trade reports (USTRADES): settlement and repo trade reports with their
// counterparty, confirmation, coupon and principal figures.
#include "core/TimeValue.h"
#include "tables/DecodeRules.h"
#include "tables/Item.h"

#include <QString>

#include <cstdint>

// A forward declaration is enough because the row keeps just a pointer; code that follows
// SecurityRow has to include the full class itself.
class CLSecurity;

class CLUsTrade : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLUsTrade)
    static constexpr uint8_t kKind = 23;
    // The base gets kKind, 23, at construction, and no argument lets a caller choose another kind.
    CLUsTrade() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree();

    int64_t TRADENO = 0;
    TimeValue TRADEDATE = 0;
    TimeValue SETTLEDATE = 0;
    QString SECBOARD;
    QString SECCODE;
    QString BUYSELL;
    int32_t PRICE = 0;
    // Quantities and sums are 64-bit while prices and rates are 32-bit; copying a sum into a
    // 32-bit variable would lose whatever exceeds 2,147,483,647.
    int64_t QUANTITY = 0;
    int64_t VALUE = 0;
    QString SETTLECODE;
    QString FIRMID;
    QString TRDACCID;
    QString CPFIRMID;
    QString CPTRDACCID;
    int64_t REPORTNO = 0;
    int64_t CPREPORTNO = 0;
    QString STATUS;
    int64_t ACCRUEDINT = 0;
    QString BROKERREF;
    int64_t REPOTRADENO = 0;
    int32_t PRICE1 = 0;
    int32_t REPORATE = 0;
    int32_t PRICE2 = 0;
    int64_t COMMISSION = 0;
    TimeValue SETTLETIME = 0;
    int64_t BALANCE = 0;  // QUANTITY once the table model links the row
    int64_t AMOUNT = 0;
    int64_t REPOVALUE = 0;
    int32_t REPOTERM = 0;
    int64_t REPO2VALUE = 0;
    int64_t RETURNVALUE = 0;
    int32_t DISCOUNT = 0;  // also sent as REPODISCOUNT
    int32_t LOWERDISCOUNT = 0;
    int32_t UPPERDISCOUNT = 0;
    QString BLOCKSECURITIES;
    QString URGENCYFLAG;
    QString TYPE;
    QString OPERATIONTYPE;
    int32_t EXPECTEDDISCOUNT = 0;
    int64_t EXPECTEDQUANTITY = 0;
    int64_t EXPECTEDREPOVALUE = 0;
    int64_t EXPECTEDREPO2VALUE = 0;
    int64_t EXPECTEDRETURNVALUE = 0;
    QString CLIENTCODE;
    QString NEXTDAYSETTLE;
    int64_t ORDERNO = 0;
    TimeValue REPOTRADEDATE = 0;  // also sent as REPOTRADETRADEDATE
    QString EXTREF;
    QString SETTLED;
    QString CLEARINGTYPE;
    TimeValue CLEARINGTIME = 0;
    int64_t REPORTCOMMISSION = 0;
    int64_t COUPONPAYMENT = 0;
    TimeValue COUPONPAYMENTDATE = 0;
    int64_t PRINCIPALPAYMENT = 0;
    TimeValue PRINCIPALPAYMENTDATE = 0;
    QString CONFIRMED;
    QString CPCONFIRMED;
    int64_t CONFIRMREPORT = 0;
    TimeValue CONFIRMTIME = 0;
    QString BANKACCID;
    int64_t PRECISEBALANCE = 0;
    // Set when the table model links the row; the security is not owned.
    CLSecurity* SecurityRow = nullptr;
    // Both counts start at 0, which is also a real count of decimals, so 0 alone does not show
    // whether they have been filled in.
    int32_t PriceDecimals = 0;
    int32_t LotDecimals = 0;
    QString SecurityName;
    QString AuxText1;
    QString AuxText2;
    int32_t AuxValue1 = 0;
    int32_t AuxValue2 = 0;
    int32_t AuxValue3 = 0;
    int32_t AuxValue4 = 0;
    ChangeMap m_changeMap;
};
