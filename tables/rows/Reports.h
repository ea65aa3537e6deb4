#pragma once
// Rows of the tables that report on business already done: trade reports,
// delivery reports of the derivatives market, the broker server's records of
// transaction errors (fees and details) and transfers between accounts.
#include "core/TimeValue.h"
#include "tables/DecodeRules.h"
#include "tables/FixedPoint.h"
#include "tables/Item.h"

#include <QString>

class CLSecurity;

// REPORTS.
class CLReport : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLReport)
    static constexpr uint8_t kKind = 22;
    CLReport() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree();

    int32_t m_nReserved = 0;  // filled by nothing; copied
    int64_t REPORTNO = 0;
    TimeValue REPORTDATE = 0;
    TimeValue REPORTTIME = 0;
    QString SECBOARD;
    QString SECCODE;
    QString USERID;
    QString FIRMID;
    QString TRDACCID;
    QString CPFIRMID;
    QString CPTRDACCID;
    int64_t QUANTITY = 0;    // scaled by the linked security's decimals
    int64_t VALUE = 0;
    QString STATUS;
    int64_t COMMISSION = 0;
    TimeValue WITHDRAWTIME = 0;
    QString REPORTTYPE;
    QString REPORTKIND;
    // Filled by the table model when it links the new row; not owned.
    CLSecurity* LinkedSecurity = nullptr;
    int32_t SecurityDecimals = 0;
    int32_t SecurityLotDecimals = 0;
    QString SecurityName;
    // Filled by nothing; copied.
    QString m_strReserved[2];
    int32_t m_nReserved2[4] = {0, 0, 0, 0};
    ChangeMap m_changeMap;
};

// DELIVERY_REPORT.
class CLDeliveryReport : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLDeliveryReport)
    static constexpr uint8_t kKind = 206;
    CLDeliveryReport() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    int64_t m_nReserved1 = 0;  // filled by nothing; copied
    int32_t SESSIONID = 0;
    TimeValue DATE = 0;
    QString ACCOUNT;
    QString ACCTYPE;
    int32_t SECID = 0;
    QString SECCODE;
    QString SETTLEPAIR;
    QString ASSETCODE;
    QString ISSUECODE;
    int32_t INITIALPOS = 0;
    int32_t EXCLUDEDPOS = 0;
    int32_t UNEXECUTEDPOS = 0;
    int32_t EXECUTIONSTATE = 0;
    int64_t OBLIGRUR = 0;  // hundredths
    int32_t OBLIGUNI = 0;
    int64_t m_nReserved2 = 0;
    int64_t FULFILRUR = 0;  // hundredths
    int32_t FULFILUNI = 0;
    int64_t m_nReserved3 = 0;
    int32_t STEP = 0;
    int32_t GENID = 0;
    // Set by the table model's linking; not owned.
    CLSecurity* LinkedSecurity = nullptr;
    ChangeMap m_changeMap;
};

// ERR_TRANS_FEE. A clone is a bare row header.
class CLErrTransFee : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLErrTransFee)
    static constexpr uint8_t kKind = 213;
    CLErrTransFee() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    int32_t ID = 0;
    TimeValue TIME = 0;
    QString LOGIN;
    int32_t SESSIONID = 0;
    int32_t POINTS = 0;
    int64_t FEE = 0;
    ChangeMap m_changeMap;
};

// ERR_TRANS_DETAIL. A clone is a bare row header.
class CLErrTransDetail : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLErrTransDetail)
    static constexpr uint8_t kKind = 214;
    CLErrTransDetail() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    int32_t ID = 0;
    TimeValue TIME = 0;
    QString LOGIN;
    int32_t SESSIONID = 0;
    int32_t TRANSTYPE = 0;
    int32_t ERRORCODE = 0;
    int32_t ERRORCOUNT = 0;
    ChangeMap m_changeMap;
};

// TRANSFERS.
class CLTransfer : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLTransfer)
    static constexpr uint8_t kKind = 217;
    CLTransfer() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    int64_t TRANSFERID = 0;
    int64_t MATCHID = 0;
    TimeValue TIME = 0;
    int64_t m_nReserved = 0;  // filled by nothing; copied
    int32_t SESSIONID = 0;
    int32_t CLEARINGID = 0;
    QString USERID;
    QString ACCOUNT;
    QString CLIENTCODE;
    uint8_t DIRECTION = 0;
    uint8_t TYPE = 0;
    int64_t FLAGS = 0;
    FixedPoint AMOUNT;
    int64_t CURRENCYID = 0;  // the table never carries it
    QString SECCODE;
    QString SPOTCODE;
    uint8_t INSTTYPE = 0;
    int32_t SHIFT = 0;
    ChangeMap m_changeMap;
};
