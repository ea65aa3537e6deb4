#pragma once
// Rows of the order tables (ORDERS, NEGDEALS, QUOTES) and of STOPORDERS.
//
// A CLOrder is also the working record of order entry: the dialogs fill one,
// the transaction encoder reads it and the session copies a locally built
// order into the order replica. So beside the exchange fields it carries the
// presence texts the dialogs write next to optional numbers (a number goes
// out only when its text is not empty) and the links the table model sets.
#include "core/TimeValue.h"
#include "tables/DecodeRules.h"
#include "tables/Item.h"
#include "tables/RowGroup.h"
#include "tables/SharedText.h"

#include <QString>

#include <cstdint>

class CLSecurity;

// Members of an order that no field fills (the order value's presence text
// among them, AuxText2): kept apart from the row and made when one of them
// is written.
struct OrderAux {
    int32_t AuxValue = 0;
    uint8_t AuxFlag = 0;
    QString AuxText1;
    int64_t AuxTime = 0;
    QString AuxText2;
    int32_t AuxValue2 = 0;
    QString AuxText3;
    QString AuxText4;
    int32_t AuxValue3 = 0;
    int32_t AuxValue4 = 0;
    QString AuxText5;
    QString AuxText6;
    QString AuxText7;
    int32_t AuxValue5 = 0;
    int32_t AuxValue6 = 0;
};

// The terms of an order that an exchange's order table mostly leaves out:
// repo, yield and discount terms, block and market-maker marks, the values
// of the order it came from, and a stop order's terms. A row makes them when
// one of them arrives or is written.
struct OrderTerms {
    int32_t YIELD = 0;
    int64_t ACCRUEDINT = 0;
    int32_t REPORATE = 0;
    int32_t REFUNDRATE = 0;
    SharedText REPOENTRY;
    int64_t REPOVALUE = 0;
    int64_t REPO2VALUE = 0;
    int32_t REPOTERM = 0;
    int32_t STARTDISCOUNT = 0;  // -2147483648: no value
    int32_t LOWERDISCOUNT = 0;  // -2147483648: no value
    int32_t UPPERDISCOUNT = 0;  // -2147483648: no value
    SharedText BLOCKSECURITIES;
    SharedText MARKETMAKER;
    int64_t ORIGINREPOVALUE = 0;
    int64_t ORIGINQUANTITY = 0;
    int32_t ORIGINDISCOUNT = 0;  // -2147483648: no value
    SharedText STOPTYPE;
    int32_t ALERTPRICE = 0;
    TimeValue ENDTIME = 0;       // end time of a stop order
};

// The texts a trader types for an order's optional values (what a
// transaction sends for them): orders from the exchange never carry them, so
// an order keeps them apart, made when one of them is written.
struct OrderEntryTexts {
    QString Price2Text;
    QString OrderValueText;
    QString RepoRateText;
    QString RefundRateText;
    QString RepoTermText;
    QString StartDiscountText;
    QString LowerDiscountText;
    QString UpperDiscountText;
};

class CLOrder : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLOrder)
    static constexpr uint8_t kKind = 4;

    // ORDERTIME starts at the current time.
    CLOrder();
    // The compiler's copies carry the row kind of the source and never the
    // change map (the target keeps its own).

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree();

    int64_t ORDERNO = 0;         // also DEALNO
    TimeValue ORDERTIME = 0;     // also DEALTIME
    TimeValue WITHDRAWTIME = 0;  // also AMENDTIME
    TimeValue UPDATETIME = 0;
    int32_t MICROSECONDS = 0;
    int32_t UPDATE_MICROSECONDS = 0;
    // The codes, sides, accounts, firms and names orders repeat share one
    // text per value; the references and values a trader types stay texts
    // of their own.
    SharedText MKTLIMIT;
    SharedText BUYSELL;
    SharedText SPLITFLAG;
    SharedText IMMCANCEL;
    SharedText ACCOUNT;  // also TRDACCID
    SharedText USERID;
    SharedText FIRMID;
    SharedText CPFIRMID;
    SharedText CPBROKERREF;
    int32_t SECID = 0;
    int32_t TRADINGSESSION = 0;  // also SESSIONID
    SharedText SECBOARD;
    SharedText SECCODE;
    SharedText ISSUECODE;
    // "O" active, "W" withdrawn, "M" (ACTION "D"), "?" (any other ACTION).
    SharedText STATUS;
    QString BROKERREF;
    QString EXTREF;
    SharedText MATCHREF;
    SharedText ENTERTYPE;  // also ENTRYTYPE
    SharedText PERIOD;
    SharedText SETTLECODE;
    int32_t PRICE = 0;   // scaled integer, PriceDecimals implied
    int32_t PRICE2 = 0;
    int64_t QUANTITY = 0;
    int64_t HIDDEN = 0;
    int64_t BALANCE = 0;
    int64_t VALUE = 0;
    int64_t ORDERVALUE = 0;  // entered for transactions only, never decoded
    // The terms (OrderTerms) as the row has them: 0 or empty when the table
    // never sent them.
    int32_t YIELD() const { return TermsView().YIELD; }
    int64_t ACCRUEDINT() const { return TermsView().ACCRUEDINT; }
    int32_t REPORATE() const { return TermsView().REPORATE; }
    int32_t REFUNDRATE() const { return TermsView().REFUNDRATE; }
    const SharedText& REPOENTRY() const { return TermsView().REPOENTRY; }
    int64_t REPOVALUE() const { return TermsView().REPOVALUE; }
    int64_t REPO2VALUE() const { return TermsView().REPO2VALUE; }
    int32_t REPOTERM() const { return TermsView().REPOTERM; }
    int32_t STARTDISCOUNT() const { return TermsView().STARTDISCOUNT; }
    int32_t LOWERDISCOUNT() const { return TermsView().LOWERDISCOUNT; }
    int32_t UPPERDISCOUNT() const { return TermsView().UPPERDISCOUNT; }
    const SharedText& BLOCKSECURITIES() const { return TermsView().BLOCKSECURITIES; }
    const SharedText& MARKETMAKER() const { return TermsView().MARKETMAKER; }
    int64_t ORIGINREPOVALUE() const { return TermsView().ORIGINREPOVALUE; }
    int64_t ORIGINQUANTITY() const { return TermsView().ORIGINQUANTITY; }
    int32_t ORIGINDISCOUNT() const { return TermsView().ORIGINDISCOUNT; }
    const SharedText& STOPTYPE() const { return TermsView().STOPTYPE; }
    int32_t ALERTPRICE() const { return TermsView().ALERTPRICE; }
    TimeValue ENDTIME() const { return TermsView().ENDTIME; }
    TimeValue ORDERENDTIME = 0;  // an ordinary order's ENDTIME and ORDERENDTIME both land here
    int64_t FIRSTORDERNO = 0;
    SharedText OrderClass;  // "N" ordinary, "S" stop order, "A"
    SharedText SecurityName;
    SharedText ISSUENUMBER;
    int32_t DialogFlag1 = 0;
    int32_t DialogFlag2 = 0;
    int32_t PriceDecimals = 0;
    int32_t LotDecimals = 0;
    SharedText CLIENTCODE;  // CLIENTCODE in text mode, BROKERID in binary mode
    SharedText TxClientCode;  // the client code transactions send
    CLSecurity* SecurityRow = nullptr;  // not owned; a cache the table model or order code fills
    ChangeMap m_changeMap;

    // The members no field fills (OrderAux): for writing, made when missing;
    // for reading, their defaults when never written.
    OrderAux& Aux() { return m_aux.Make(); }
    const OrderAux& AuxView() const { return m_aux.View(); }
    // The typed texts: for writing, made when missing; for reading, empty
    // when never written.
    OrderEntryTexts& Entry() { return m_entry.Make(); }
    const OrderEntryTexts& EntryView() const { return m_entry.View(); }
    // The terms for writing: made when missing.
    OrderTerms& Terms() { return m_terms.Make(); }
    const OrderTerms& TermsView() const { return m_terms.View(); }

protected:
    explicit CLOrder(uint8_t kind);

private:
    RowGroup<OrderAux> m_aux;
    RowGroup<OrderEntryTexts> m_entry;
    RowGroup<OrderTerms> m_terms;
};

// The terms as the rule tables name them (a GroupMember each).
namespace order_terms {
template <auto M>
inline constexpr GroupMember<&CLOrder::Terms, &CLOrder::TermsView, M> In{};
inline constexpr auto YIELD = In<&OrderTerms::YIELD>;
inline constexpr auto ACCRUEDINT = In<&OrderTerms::ACCRUEDINT>;
inline constexpr auto REPORATE = In<&OrderTerms::REPORATE>;
inline constexpr auto REFUNDRATE = In<&OrderTerms::REFUNDRATE>;
inline constexpr auto REPOENTRY = In<&OrderTerms::REPOENTRY>;
inline constexpr auto REPOVALUE = In<&OrderTerms::REPOVALUE>;
inline constexpr auto REPO2VALUE = In<&OrderTerms::REPO2VALUE>;
inline constexpr auto REPOTERM = In<&OrderTerms::REPOTERM>;
inline constexpr auto STARTDISCOUNT = In<&OrderTerms::STARTDISCOUNT>;
inline constexpr auto LOWERDISCOUNT = In<&OrderTerms::LOWERDISCOUNT>;
inline constexpr auto UPPERDISCOUNT = In<&OrderTerms::UPPERDISCOUNT>;
inline constexpr auto BLOCKSECURITIES = In<&OrderTerms::BLOCKSECURITIES>;
inline constexpr auto MARKETMAKER = In<&OrderTerms::MARKETMAKER>;
inline constexpr auto ORIGINREPOVALUE = In<&OrderTerms::ORIGINREPOVALUE>;
inline constexpr auto ORIGINQUANTITY = In<&OrderTerms::ORIGINQUANTITY>;
inline constexpr auto ORIGINDISCOUNT = In<&OrderTerms::ORIGINDISCOUNT>;
inline constexpr auto STOPTYPE = In<&OrderTerms::STOPTYPE>;
inline constexpr auto ALERTPRICE = In<&OrderTerms::ALERTPRICE>;
inline constexpr auto ENDTIME = In<&OrderTerms::ENDTIME>;
} // namespace order_terms

class CLStopOrder : public CLOrder {
public:
    VL_DECLARE_RUNTIME_CLASS(CLStopOrder)
    static constexpr uint8_t kKind = 107;

    CLStopOrder();
    // From any order: its members and header, its row kind included (the
    // caller sets 107 when the copy is to be a stop order row).
    CLStopOrder(const CLOrder& other) : CLOrder(other) {}
    CLStopOrder(const CLStopOrder& other) = default;
    CLStopOrder& operator=(const CLStopOrder& other) = default;

    // One tree, binary values, whatever the list's mode.
    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }
};
