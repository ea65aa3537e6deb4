#pragma once
// Rows of ALL_TRADES (every trade of the market) and TRADES (the user's own
// trades). ALL_TRADES rows carry the own-trade marks 0x01 / 0x02 in the
// header, which the replica sets from the TRADES replica after each read.
#include "core/TimeValue.h"
#include "tables/DecodeRules.h"
#include "tables/Item.h"

#include <QString>

#include <cstdint>

class CLSecurity;

// What a trade's value needs of its security.
struct TradeSecurityFacts {
    int32_t lotSize = 1;
    int32_t lotDivider = 1;
    int32_t marketKind = 0;   // the connection's market kind
    QString type;             // the security's TYPE
    double faceValue = 0.0;
    double faceValueFactor = 1.0;
};

class CLBaseTrade : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLBaseTrade)
    static constexpr uint8_t kKind = 18;
    CLBaseTrade() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree();

    // The trade value: VALUE when the exchange sent one, otherwise computed
    // from the quantity, price and the linked security; 0 without a security.
    int64_t GetValue() const;
    // The same rule with the security's facts given (null: no security).
    int64_t GetValue(const TradeSecurityFacts* security) const;

    // Text mode: the FILETIME when TRADENO was last decoded; binary mode:
    // the SYSTIME field.
    int64_t SYSTIME = 0;
    int64_t TRADENO = 0;
    int64_t REALTRADENO = 0;
    TimeValue TRADETIME = 0;
    int32_t MICROSECONDS = 0;
    int32_t SECID = 0;
    int32_t TRADINGSESSION = 0;  // also SESSIONID
    QString SECBOARD;
    QString SECCODE;
    QString ISSUECODE;
    QString BUYSELL;
    int32_t PRICE = 0;
    int32_t PRICE2 = 0;
    int64_t QUANTITY = 0;
    int64_t VALUE = 0;
    int32_t YIELD = 0;
    int64_t ACCRUEDINT = 0;
    int32_t REPORATE = 0;
    int64_t REPOVALUE = 0;
    int64_t REPO2VALUE = 0;
    int32_t REPOTERM = 0;
    int32_t STARTDISCOUNT = 0;
    // One-character members hold the field's first byte as it arrives.
    uint8_t PERIOD = 0;
    QString SETTLECODE;
    TimeValue SETTLEDATE = 0;
    uint8_t TRADETYPE = 'T';
    uint8_t TRADESTATUS = 0;  // also STATUS
    uint8_t AuxByte = 0;
    CLSecurity* SecurityRow = nullptr;  // not owned; set when the table model links the row

protected:
    explicit CLBaseTrade(uint8_t kind) : CItem(kind) {}
};

class CLTrade : public CLBaseTrade {
public:
    VL_DECLARE_RUNTIME_CLASS(CLTrade)
    static constexpr uint8_t kKind = 5;
    CLTrade() : CLBaseTrade(kKind) { TRADETYPE = 0; }

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree();

    QString FIRMID;
    QString USERID;
    QString ACCOUNT;     // also TRDACCID
    QString CLIENTCODE;  // CLIENTCODE in text mode, BROKERID in binary mode
    QString BROKERREF;
    QString EXTREF;
    int64_t ORDERNO = 0;
    int32_t CommissionCopy = 0;  // receives COMMISSION too
    int32_t COMMISSION = 0;
    int32_t CLEARINGCENTERCOMM = 0;
    int32_t EXCHANGECOMM = 0;
    int32_t TRADINGSYSTEMCOMM = 0;
    uint8_t MAKERFLAG = 0;
    QString AuxText1;
    QString AuxText2;
    QString AuxText3;
    QString AuxText4;
    QString AuxText5;
    QString AuxText6;
    int64_t AuxTime = 0;
    int32_t AuxValue1 = 0;
    int32_t AuxValue2 = 0;
    int32_t AuxValue3 = 0;
    int32_t AuxValue4 = 0;
    int32_t AuxValue5 = 0;
    QString ISSUENUMBER;
    QString AuxText7;
};
