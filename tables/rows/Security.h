#pragma once
// The securities row: the reference record of one instrument as the SECURITIES
// and CROSSRATES tables send it, read by the table windows, charts, order entry
// and automation. The decoder fills the exchange fields; the table model fills
// the derived members after a read (board row, key text, change percent, ...).
#include "core/TimeValue.h"
#include "tables/DecodeRules.h"
#include "tables/Item.h"

#include <QHash>
#include <QString>

#include <cstdint>

class CLBoard;
class CMicexMessage;

// A member that copies of a row do not carry: a copy starts with the initial
// value and an assignment leaves the target's value alone. The initial value
// is an integer converted to T: not every compiler takes a floating-point
// template argument.
template <class T, long long Initial>
class NotCopied {
public:
    NotCopied() = default;
    NotCopied(const NotCopied&) {}
    NotCopied& operator=(const NotCopied&) { return *this; }
    NotCopied& operator=(T v)
    {
        value = v;
        return *this;
    }
    operator T() const { return value; }

    T value = T(Initial);
};

// An object member that copies of a row do not carry: a copy starts empty and
// an assignment leaves the target's object alone.
template <class T>
class FreshOnCopy : public T {
public:
    FreshOnCopy() = default;
    FreshOnCopy(const FreshOnCopy&) : T() {}
    FreshOnCopy& operator=(const FreshOnCopy&) { return *this; }
};

// The change map of a security row. A new row starts with an entry of 0 for
// each of a fixed set of fields (the ones the viewers look up), so a lookup of
// any of them finds an entry from the start. Those entries are one flag, not
// one hash node each: twenty thousand rows would otherwise carry 78 nodes
// apiece before anything changed. Recorded changes go into the base map, as
// for every row class; Entries() lists only those.
class SecurityChangeMap : public ChangeMap {
public:
    enum SeededTag { kSeeded };

    // Empty: what a copy of a row starts with.
    SecurityChangeMap() = default;
    // With the seeded entries of 0.
    explicit SecurityChangeMap(SeededTag) : m_seeded(true) {}
    SecurityChangeMap(const SecurityChangeMap&) : ChangeMap() {}
    SecurityChangeMap& operator=(const SecurityChangeMap&) { return *this; }

    bool Contains(int fieldCode) const override;
    qsizetype Count() const override;
    bool IsEmpty() const override { return Count() == 0; }
    void Clear() override;

    // Whether the FieldCode is one of the seeded set.
    static bool IsSeededCode(int fieldCode);
    // The seeded FieldCodes, ascending.
    static const int32_t* SeededCodes();
    static constexpr int kSeededCount = 78;

private:
    bool m_seeded = false;
};

// SECURITIES (TableCode 3) and CROSSRATES (46).
class CLSecurity : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLSecurity)
    static constexpr uint8_t kKind = 3;

    CLSecurity() : CItem(kKind) {}
    // The row kind comes from the source; the change map, the auxiliary map
    // and the sub-lists start empty, AuxFactor3 and AuxValue25 as new.
    CLSecurity(const CLSecurity&) = default;
    // Copies every member but the ones that are not carried (see above),
    // then the row header.
    CLSecurity& operator=(const CLSecurity&) = default;
    ~CLSecurity() override;

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree();

    // Board padded or cut to four characters, then the code without its
    // trailing blanks and tabs: the key of the replica's key map.
    QString GetKey() const;
    // SECCODE without its trailing blanks and tabs.
    QString GetCode() const;
    // SHORTNAME, or "[code]" when it is empty.
    QString GetDisplayName() const;
    // As GetDisplayName, with the "_" of a short name shown as blanks.
    QString GetDisplayNameSpaced() const;
    // The personal-list symbol, row and export flag from the profile; 0
    // (nothing read) when the application has no profile.
    int LoadPersonalList();
    // The user's volatility switch and value from the profile; 0 as above.
    int LoadUserVolatility();
    // The option's value (zero interest rate) in hundredths of the price unit.
    int32_t CalcOptionPrice() const;

    // The profile section of the per-security settings.
    static QString ProfileSection() { return QStringLiteral("PersonalLists\\SECURITIES"); }
    // SECBOARD followed directly by SECCODE, both as stored.
    QString ProfileKey() const { return SECBOARD + SECCODE; }

    int32_t ISINID = 0;                   // ISIN number
    int32_t SECID = 0;                    // security number
    int32_t FUTID = 0;                    // futures number
    int32_t BASEFUTID = 0;                // base futures number
    int32_t SESSIONID = 0;                // trading session
    int32_t AuxValue1 = 0;
    QString SECBOARD;                     // board code
    QString SECCODE;                      // security code
    QString SECNAME;                      // full name
    QString REMARKS;                      // remarks
    QString SHORTNAME;                    // short name (display name)
    QString LATNAME;                      // Latin name
    QString DESCRIPTION;                  // description
    QString STATUS;                       // security status
    QString TRADINGSTATUS;                // trading status
    QString MARKETCODE;                   // market code
    QString CONCODE;                      // contract code
    QString DEPOCODE;                     // depository code
    QString LISTLEVEL;                    // listing level
    QString COMPLEXPRODUCT;               // complex-product category
    QString ComplexProductReceived;       // copy of COMPLEXPRODUCT made by the text-mode handler
    int32_t LOTSIZE = 1;                  // number of securities in one trading unit
    int32_t LOTSTEP = 0;                  // quantity step in trading units
    int32_t LOTDIVIDER = 1;               // divider of the trading unit
    int32_t LOTDECIMALS = 0;              // decimals of quantities in trading units
    int32_t MINSTEP = 0;                  // price step, scaled integer
    double STEPPRICE = 0.0;               // value of one price step
    double FACEVALUE = 0.0;               // face value in currency units
    int64_t FaceValueScaled = 0;          // face value as the text-mode field gives it, scaled by 10^DECIMALS
    int32_t AuxValue2 = 0;
    QString FACEUNIT;                     // face value currency
    int32_t DECIMALS = 0;                 // number of implied decimals of the row's prices
    int32_t PRECISION = 0;                // precision
    int32_t BID = 0;                      // best bid price
    int64_t BIDDEPTH = 0;                 // quantity at the best bid
    int64_t BIDDEPTHT = 0;                // total bid quantity
    int64_t OFFERDEPTH = 0;               // quantity at the best offer
    int64_t OFFERDEPTHT = 0;              // total offer quantity
    int64_t QTY = 0;                      // quantity of the last trade
    int32_t NUMBIDS = 0;                  // number of bids
    int32_t HIGHBID = 0;                  // highest bid of the day
    int32_t OFFER = 0;                    // best offer price
    int32_t NUMOFFERS = 0;                // number of offers
    int32_t LOWOFFER = 0;                 // lowest offer of the day
    int32_t OPEN = 0;                     // opening price
    int32_t HIGH = 0;                     // highest price
    int32_t LOW = 0;                      // lowest price
    int32_t LAST = 0;                     // last price
    int32_t CHANGE = 0;                   // change of the last price
    TimeValue TIME = 0;                   // time of the last trade
    int64_t VOLTODAY = 0;                 // volume today
    int64_t VALTODAY = 0;                 // value today
    int64_t VALUE = 0;                    // value of the last trade
    int32_t PREVPRICE = 0;                // previous price
    TimeValue PREVDATE = 0;               // date of the previous price
    int32_t CLOSEPRICE = 0;               // closing price
    int32_t WAPRICE = 0;                  // weighted average price
    int32_t PREVWAPRICE = 0;              // previous weighted average price
    int32_t NUMTRADES = 0;                // number of trades today
    QString PRIMARYDIST;                  // primary distribution flag
    TimeValue MATDATE = 0;                // maturity date
    int32_t COUPONVALUE = 0;              // coupon value
    int32_t COUPONPERIOD = 0;             // coupon period
    TimeValue NEXTCOUPON = 0;             // next coupon date
    int64_t ISSUESIZE = 0;                // issue size
    int64_t ACCRUEDINT = 0;               // accrued interest, scaled by 10^DECIMALS
    int32_t YIELD = 0;                    // yield
    int32_t YIELDATWAPRICE = 0;           // yield at the weighted average price
    int32_t YIELDATPREVWAPRICE = 0;       // yield at the previous weighted average price
    int32_t CLOSEYIELD = 0;               // closing yield
    int32_t REPO2PRICE = 0;               // repo second-leg price
    QString CURRENCYID;                   // currency
    int32_t BUYBACKPRICE = 0;             // buy-back price
    TimeValue BUYBACKDATE = 0;            // buy-back date
    QString AGENTID;                      // agent
    QString QUOTEBASIS;                   // quotation basis
    QString ISIN;                         // ISIN code
    QString REGNUMBER;                    // registration number
    int32_t BASEPRICE = 0;                // base price
    int32_t MARKETPRICE = 0;              // market price
    int32_t MARKETPRICETODAY = 0;         // market price today
    int32_t MARKETPRICE2 = 0;             // second market price
    int32_t ADMITTEDQUOTE = 0;            // admitted quote
    int32_t LPREVPRICE = 0;               // previous legal closing price
    int32_t LOPENPRICE = 0;               // legal opening price
    int32_t LCURRENTPRICE = 0;            // legal current price
    int32_t LCLOSEPRICE = 0;              // legal closing price
    int32_t MIN_CURR_LAST = 0;            // last price of the minimum currency trading unit
    TimeValue MIN_CURR_LAST_TIME = 0;     // its time
    int32_t AuxValue3 = 0;
    int32_t CLOSINGAUCTIONPRICE = 0;      // closing auction price
    int64_t CLOSINGAUCTIONVOLUME = 0;     // closing auction volume
    int32_t CLEARINGPRICE = 0;            // clearing price
    int32_t INTERCLEARINGPRICE = 0;       // intermediate clearing price
    QString SETTLECODE;                   // settlement code
    TimeValue SETTLEDATE = 0;             // settlement date
    TimeValue SETTLEDATE2 = 0;            // second settlement date
    QString FOSECTYPEID;                  // derivatives security type
    QString UNDERLYINGSECID;              // underlying security
    TimeValue FIRSTTRADEDATE = 0;         // first trading date
    TimeValue LASTTRADEDATE = 0;          // last trading date
    TimeValue AuxTime1 = 0;
    int32_t DAYSTOMATURITY = 0;           // days to maturity
    int64_t MAXOUTVOLUME = 0;             // maximum outstanding volume
    int32_t PRICEMVTLIMIT = 0;            // price movement limit
    int32_t PRICEMVTLIMITT1 = 0;          // price movement limit for T+1
    int32_t AuxValue4 = 0;
    int32_t NEGNUMTRADES = 0;             // number of negotiated trades
    int64_t NEGVALTODAY = 0;              // negotiated value today
    int32_t PRICEMAX = 0;                 // upper price limit
    int32_t PRICEMIN = 0;                 // lower price limit
    int32_t PRICEVALUE = 0;               // price value
    int32_t AuxValue5 = 0;
    int32_t ChangePercent = 0;            // relative change of the last price in thousandths of a percent
    QString TYPE;                         // security type
    // The face-value multiplier: the value of a trade in a security of TYPE
    // "O" or "B" (CLBaseTrade::GetValue) applies it to the face value.
    double AuxFactor1 = 1.0;
    double AuxFactor2 = 1.0;
    NotCopied<double, 1> AuxFactor3;
    int32_t BoardListed = 0;              // 1 when SECBOARD matches the session's board filter list
    int32_t ReptMarket = 0;               // 1 when MARKETCODE matches the filter list "REPT"
    int32_t AuxValue6 = 0;
    int32_t AuxValue7 = 0;
    int32_t AuxValue8 = 0;
    int32_t AuxValue9 = 0;
    int32_t AuxValue10 = 0;
    int32_t AuxValue11 = 0;
    int32_t AuxValue12 = 0;
    int32_t AuxValue13 = 0;
    int32_t AuxValue14 = 0;
    int32_t AuxValue15 = 0;
    int32_t AuxValue16 = 0;
    int32_t AuxValue17 = 0;
    int32_t AuxValue18 = 0;
    int32_t MarketKind = 0;               // the session's market kind, stored by the table model when the row is new
    int64_t CONTRACTS = 0;                // number of contracts
    int64_t NUMCONTRACTS = 0;             // open position
    int32_t OPENPOSCHANGE = 0;            // change of the open position
    TimeValue EXECTERM = 0;               // last delivery date
    TimeValue EXECBEGIN = 0;              // start of execution
    TimeValue EXECEND = 0;                // end of execution
    TimeValue CANCELLATION = 0;           // cancellation date
    TimeValue MODTIME = 0;                // time of the last modification
    int32_t AuxValue19 = 100000;
    int32_t COVDEPOSIT = 0;               // covered deposit
    int32_t BUYDEPOSIT = 0;               // deposit for buying
    int32_t SELLDEPOSIT = 0;              // deposit for selling
    uint8_t STYLE = 0;                    // option style
    uint8_t CALLPUT = ' ';                // option kind
    int32_t STRIKE = 0;                   // strike price, scaled by 10^DECIMALS
    QString FUTCODE;                      // code of the underlying futures
    int32_t FUTPRICE = 0;                 // price of the underlying futures, scaled by 10^DECIMALS
    int32_t FUTPRICEREAL = 0;             // real futures price
    int32_t OPTPRICE = 0;                 // option price as the exchange sends it
    int32_t DaysToExpiry = 0;             // days to expiry used by the option value
    int32_t VOLATILITY = 0;               // volatility as the exchange sends it
    QString TICKER;                       // ticker
    int32_t UserVolatilityOn = 0;         // the user's own volatility is in force
    int32_t UserVolatility = 0;           // the user's volatility in hundredths of a percent
    int32_t TickCountdown = 0;            // remaining reads during which TickDelta stays shown
    int32_t TickBase = 0;                 // LAST at the last tick
    int32_t TickDelta = 0;                // size of the last tick of LAST
    int32_t LastDelta = 0;                // difference between the newly read and the stored LAST (text mode only)
    FreshOnCopy<QHash<void*, void*>> AuxMap;
    FreshOnCopy<CObListEx> SubList1;
    FreshOnCopy<CObListEx> SubList2;
    FreshOnCopy<CObListEx> SubList3;
    FreshOnCopy<CObListEx> SubList4;  // owns its objects: the destructor deletes them
    int64_t AuxValue64_1 = 0;
    int64_t AuxValue64_2 = 0;
    int32_t AuxValue20 = 0;
    QString AuxText1;
    int32_t AuxValue21 = 0;
    QString AuxText2;
    int32_t AuxValue22 = 0;
    QString AuxText3;
    int32_t AuxValue23 = 0;
    int32_t AuxValue24 = 1;
    QString PersonalSymbol;               // export symbol of the security
    int32_t PersonalRow = 0;              // row number in the personal list
    int32_t PersonalExport = 0;           // export flag
    NotCopied<int32_t, 0> AuxValue25;
    QString AuxText4;
    int32_t AuxValue26 = 0;
    int32_t AuxValue27 = 0;
    QString MARGINSTATUS;                 // margin status
    int32_t DISABLESHORTING = 0;          // short selling disabled
    int32_t SHORTINGLIMIT = 0;            // short selling limit
    int32_t AuxValue28 = 0;
    double BPRICEFACTOR = 1.0;            // buy price factor
    double SPRICEFACTOR = 1.0;            // sell price factor
    int32_t FLAGS = 0x10;                 // flag bits
    double VOLATA = 0.0;                  // volatility curve parameters
    double VOLATB = 0.0;                  // volatility curve parameters
    double VOLATC = 0.0;                  // volatility curve parameters
    double VOLATD = 0.0;                  // volatility curve parameters
    double VOLATE = 0.0;                  // volatility curve parameters
    double VOLATS = 0.0;                  // volatility curve parameters
    int32_t AuxValue29 = 0;
    uint8_t AuxFlag1 = 0;
    int64_t AuxValue64_3 = 0;
    // Per-field change map; a copy of the row starts with an empty one.
    SecurityChangeMap m_changeMap{SecurityChangeMap::kSeeded};
    int64_t AuxValue64_4 = 0;
    CLBoard* BoardRow = nullptr;          // the board row of SECBOARD, not owned
    int32_t IsCrossRate = 0;              // 0 for a SECURITIES row, 1 for a CROSSRATES row
    // Marks of the instruments-in-use dialog, kept in the row so that they
    // outlast its lists: 0x04 to add, 0x08 to remove, 0x10 sent, 0x20 failed.
    uint8_t InstrumentState = 0;
    QString InstrumentResult;             // reply of the last INSTRUMENT_ADD or INSTRUMENT_DELETE
    QString KeyText;                      // the security key text stored by the table model when the row is new
    int32_t ERRORCOUNT = 0;               // error count
    int64_t DIVIDENDVALUE = 0;            // dividend value
    TimeValue DIVIDENDDATE = 0;           // dividend date
};

// The automation objects' security: the row plus its prices as doubles.
class CXSecurity : public CLSecurity {
public:
    VL_DECLARE_RUNTIME_CLASS(CXSecurity)
    CXSecurity() = default;
    ~CXSecurity() override = default;

    // The prices and amounts kept as doubles, in this order.
    enum ScaledIndex : int {
        kMinStep,
        kPrevPrice,
        kClosePrice,
        kPrevWaPrice,
        kWaPrice,
        kBid,
        kHighBid,
        kOffer,
        kLowOffer,
        kOpen,
        kLow,
        kHigh,
        kLast,
        kLastChange,
        kAccruedInt,
        kValToday,
        kValue,
        kPrevMarketPrice,
        kMarketPrice,
        kMarketPrice2,
        kAdmittedQuote,
        kRepo2Price,
        kBuyBackPrice,
        kMinCurrLast,
        kLegalPrevPrice,
        kLegalOpenPrice,
        kLegalCurrentPrice,
        kLegalClosePrice,
        kStrike,
        kFutPrice,
        kFutPriceReal,
        kClosingAuctionPrice,
        kOptPrice,
        kVolatility,
        kHighPriceLimit,
        kLowPriceLimit,
        kScaledValueCount
    };

    // Computes the doubles from the row with the row's scale (yields of an
    // option's price and volatility by 100), then copies the row. AccruedInt
    // and Value are divided as the value arrays divide them: by the divisor
    // of the field's server type when `description` holds the field, else
    // by the scale.
    void CopyFromRow(const CLSecurity& row, const CMicexMessage* description = nullptr);

    double ScaledValues[kScaledValueCount] = {};
};

// 10^decimals in 64 bits, the decimals clamped to 0..18 (a row's DECIMALS is
// whatever the server sent; a wider count has no 64-bit power).
int64_t PowerOfTen(int32_t decimals);
// The divisor of an amount by its server field type: 100 for types 20 and
// 21, `scale` for 22 and 23, 1 for any other type.
double AmountDivisor(int32_t serverType, double scale);

// 10^decimals as a double: the scale of a row's implied decimals (1 for 0 or
// fewer decimals). Exact for every scale a price can have, and never
// overflowing, whatever a row's DECIMALS holds.
double DecimalScale(int32_t decimals);

// The cumulative standard normal distribution (a rational approximation of
// erfc); 0.5 at 0, exactly 0 and 1 far out, 0 for a NaN.
double NormalCdf(double x);
