#pragma once
// Rows of ALL_TRADES (every trade of the market) and TRADES (the user's own
// trades). ALL_TRADES rows carry the own-trade marks 0x01 / 0x02 in the
// header, which the replica sets from the TRADES replica after each read.
#include "core/TimeValue.h"
#include "tables/DecodeRules.h"
#include "tables/Item.h"
#include "tables/RowGroup.h"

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

// The fields of a trade that an all-trades table mostly leaves out: repo,
// yield and settlement details, the real trade number and the machine time
// of its decoding, the session, the second price, the issue code and the
// trade's status. A row makes them when one of them arrives.
struct TradeDetails {
    // Text mode: the FILETIME when TRADENO was last decoded; binary mode:
    // the SYSTIME field.
    int64_t SYSTIME = 0;
    int64_t REALTRADENO = 0;
    int64_t ACCRUEDINT = 0;
    int64_t REPOVALUE = 0;
    int64_t REPO2VALUE = 0;
    TimeValue SETTLEDATE = 0;
    int32_t TRADINGSESSION = 0;  // also SESSIONID
    int32_t PRICE2 = 0;
    int32_t YIELD = 0;
    int32_t REPORATE = 0;
    int32_t REPOTERM = 0;
    int32_t STARTDISCOUNT = 0;
    QString ISSUECODE;
    uint8_t TRADESTATUS = 0;  // also STATUS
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

    // The members in the order that packs them tightest: the bytes first
    // (they fill the header's last three), then the four-byte ones, then the
    // eight-byte ones.
    // One-character members hold the field's first byte as it arrives.
    uint8_t PERIOD = 0;
    uint8_t TRADETYPE = 'T';
    uint8_t AuxByte = 0;
    int32_t PRICE = 0;
    int32_t SECID = 0;
    int32_t MICROSECONDS = 0;
    // Every trade of a security repeats these: they share one text per value.
    SharedText SECBOARD;
    SharedText SECCODE;
    SharedText BUYSELL;
    SharedText SETTLECODE;

private:
    RowGroup<TradeDetails> m_details;

public:
    int64_t TRADENO = 0;
    TimeValue TRADETIME = 0;
    int64_t QUANTITY = 0;
    int64_t VALUE = 0;
    CLSecurity* SecurityRow = nullptr;  // not owned; set when the table model links the row

    // The detail fields (TradeDetails) as the row has them: 0 or empty when
    // the table never sent them.
    int64_t SYSTIME() const { return DetailsView().SYSTIME; }
    int64_t REALTRADENO() const { return DetailsView().REALTRADENO; }
    int64_t ACCRUEDINT() const { return DetailsView().ACCRUEDINT; }
    int64_t REPOVALUE() const { return DetailsView().REPOVALUE; }
    int64_t REPO2VALUE() const { return DetailsView().REPO2VALUE; }
    TimeValue SETTLEDATE() const { return DetailsView().SETTLEDATE; }
    int32_t TRADINGSESSION() const { return DetailsView().TRADINGSESSION; }
    int32_t PRICE2() const { return DetailsView().PRICE2; }
    int32_t YIELD() const { return DetailsView().YIELD; }
    int32_t REPORATE() const { return DetailsView().REPORATE; }
    int32_t REPOTERM() const { return DetailsView().REPOTERM; }
    int32_t STARTDISCOUNT() const { return DetailsView().STARTDISCOUNT; }
    const QString& ISSUECODE() const { return DetailsView().ISSUECODE; }
    uint8_t TRADESTATUS() const { return DetailsView().TRADESTATUS; }
    // The detail fields for writing: made when missing.
    TradeDetails& Details() { return m_details.Make(); }
    const TradeDetails& DetailsView() const { return m_details.View(); }

protected:
    explicit CLBaseTrade(uint8_t kind) : CItem(kind) {}
};

// Ten million rows of all trades are 10 MB more for each byte a trade grows.
static_assert(sizeof(void*) != 8 || sizeof(CLBaseTrade) == 112, "the trade row grew");

// The detail fields as the rule tables name them (a GroupMember each).
namespace trade_details {
template <auto M>
inline constexpr GroupMember<&CLBaseTrade::Details, &CLBaseTrade::DetailsView, M> In{};
inline constexpr auto SYSTIME = In<&TradeDetails::SYSTIME>;
inline constexpr auto REALTRADENO = In<&TradeDetails::REALTRADENO>;
inline constexpr auto ACCRUEDINT = In<&TradeDetails::ACCRUEDINT>;
inline constexpr auto REPOVALUE = In<&TradeDetails::REPOVALUE>;
inline constexpr auto REPO2VALUE = In<&TradeDetails::REPO2VALUE>;
inline constexpr auto SETTLEDATE = In<&TradeDetails::SETTLEDATE>;
inline constexpr auto TRADINGSESSION = In<&TradeDetails::TRADINGSESSION>;
inline constexpr auto PRICE2 = In<&TradeDetails::PRICE2>;
inline constexpr auto YIELD = In<&TradeDetails::YIELD>;
inline constexpr auto REPORATE = In<&TradeDetails::REPORATE>;
inline constexpr auto REPOTERM = In<&TradeDetails::REPOTERM>;
inline constexpr auto STARTDISCOUNT = In<&TradeDetails::STARTDISCOUNT>;
inline constexpr auto ISSUECODE = In<&TradeDetails::ISSUECODE>;
inline constexpr auto TRADESTATUS = In<&TradeDetails::TRADESTATUS>;
} // namespace trade_details

// Members of an own trade that no field fills: kept apart from the row and
// made when one of them is written.
struct TradeAux {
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
    QString AuxText7;
};

class CLTrade : public CLBaseTrade {
public:
    VL_DECLARE_RUNTIME_CLASS(CLTrade)
    static constexpr uint8_t kKind = 5;
    CLTrade() : CLBaseTrade(kKind) { TRADETYPE = 0; }

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree();

    // Firms, users, accounts and clients repeat: one shared text per value.
    SharedText FIRMID;
    SharedText USERID;
    SharedText ACCOUNT;     // also TRDACCID
    SharedText CLIENTCODE;  // CLIENTCODE in text mode, BROKERID in binary mode
    QString BROKERREF;
    QString EXTREF;
    int64_t ORDERNO = 0;
    int32_t CommissionCopy = 0;  // receives COMMISSION too
    int32_t COMMISSION = 0;
    int32_t CLEARINGCENTERCOMM = 0;
    int32_t EXCHANGECOMM = 0;
    int32_t TRADINGSYSTEMCOMM = 0;
    uint8_t MAKERFLAG = 0;
    SharedText ISSUENUMBER;  // the issue's number, one per issue: shared

    // The members no field fills (TradeAux): for writing, made when missing;
    // for reading, their defaults when never written.
    TradeAux& Aux() { return m_aux.Make(); }
    const TradeAux& AuxView() const { return m_aux.View(); }

private:
    RowGroup<TradeAux> m_aux;
};
