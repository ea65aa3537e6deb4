// Generated from the table of the prices a security record keeps as doubles:
// each with the row member it comes from and what divides it.
#include "tables/rows/Security.h"

#include "core/iface/MicexIface.h"

namespace {

enum class Divide : uint8_t {
    Scale,         // 10 to the row's DECIMALS
    Hundred,
    AmountByType,  // by the server type of the field when the description gives one, else the scale
};

// M is a pointer to a row member, so each instantiation is a plain function with the same
// signature. That lets int32_t and int64_t members share one table of function pointers. A 64-bit
// amount beyond 2^53 is rounded to the nearest double here.
template <auto M>
double Read(const CLSecurity& row)
{
    return double(row.*M);
}

// One double to compute: the slot it goes to, the getter for the raw integer, and the rule that
// picks its divisor.
struct PriceSource {
    int index;
    double (*read)(const CLSecurity&);
    Divide divide;
    // Looked up only for Divide::AmountByType; for the other two rules the code has no effect on
    // the result.
    int32_t fieldCode;
};

// Each entry names its own slot, so the order of entries does not affect the result. The two
// market prices cross over in name: kPrevMarketPrice comes from MARKETPRICE, and kMarketPrice from
// MARKETPRICETODAY.
const PriceSource kSources[] = {
    {CXSecurity::kMinStep, &Read<&CLSecurity::MINSTEP>, Divide::Scale, 10},  // MinStep
    {CXSecurity::kPrevPrice, &Read<&CLSecurity::PREVPRICE>, Divide::Scale, 1502},  // PrevPrice
    {CXSecurity::kClosePrice, &Read<&CLSecurity::CLOSEPRICE>, Divide::Scale, 24},  // Close
    {CXSecurity::kPrevWaPrice, &Read<&CLSecurity::PREVWAPRICE>, Divide::Scale, 26},  // PrevWaPrice
    {CXSecurity::kWaPrice, &Read<&CLSecurity::WAPRICE>, Divide::Scale, 25},  // WaPrice
    {CXSecurity::kBid, &Read<&CLSecurity::BID>, Divide::Scale, 14},  // Bid
    {CXSecurity::kHighBid, &Read<&CLSecurity::HIGHBID>, Divide::Scale, 1565},  // HighBid
    {CXSecurity::kOffer, &Read<&CLSecurity::OFFER>, Divide::Scale, 15},  // Offer
    {CXSecurity::kLowOffer, &Read<&CLSecurity::LOWOFFER>, Divide::Scale, 1566},  // LowOffer
    {CXSecurity::kOpen, &Read<&CLSecurity::OPEN>, Divide::Scale, 16},  // Open
    {CXSecurity::kLow, &Read<&CLSecurity::LOW>, Divide::Scale, 18},  // Low
    {CXSecurity::kHigh, &Read<&CLSecurity::HIGH>, Divide::Scale, 17},  // High
    {CXSecurity::kLast, &Read<&CLSecurity::LAST>, Divide::Scale, 19},  // Last
    {CXSecurity::kLastChange, &Read<&CLSecurity::CHANGE>, Divide::Scale, 1546},  // LastChange
    {CXSecurity::kAccruedInt, &Read<&CLSecurity::ACCRUEDINT>, Divide::AmountByType, 41},  // AccruedInt
    {CXSecurity::kValToday, &Read<&CLSecurity::VALTODAY>, Divide::Scale, 22},  // ValToday
    {CXSecurity::kValue, &Read<&CLSecurity::VALUE>, Divide::AmountByType, 23},  // Value
    {CXSecurity::kPrevMarketPrice, &Read<&CLSecurity::MARKETPRICE>, Divide::Scale, 1632},  // PrevMarketPrice
    {CXSecurity::kMarketPrice, &Read<&CLSecurity::MARKETPRICETODAY>, Divide::Scale, 1669},  // MarketPrice
    {CXSecurity::kMarketPrice2, &Read<&CLSecurity::MARKETPRICE2>, Divide::Scale, 1670},  // MarketPrice2
    {CXSecurity::kAdmittedQuote, &Read<&CLSecurity::ADMITTEDQUOTE>, Divide::Scale, 1671},  // AdmittedQuote
    {CXSecurity::kRepo2Price, &Read<&CLSecurity::REPO2PRICE>, Divide::Scale, 1658},  // Repo2Price
    {CXSecurity::kBuyBackPrice, &Read<&CLSecurity::BUYBACKPRICE>, Divide::Scale, 1663},  // BuyBackPrice
    {CXSecurity::kMinCurrLast, &Read<&CLSecurity::MIN_CURR_LAST>, Divide::Scale, 1698},  // MinCurrLast
    {CXSecurity::kLegalPrevPrice, &Read<&CLSecurity::LPREVPRICE>, Divide::Scale, 1611},  // LegalPrevPrice
    {CXSecurity::kLegalOpenPrice, &Read<&CLSecurity::LOPENPRICE>, Divide::Scale, 1608},  // LegalOpenPrice
    {CXSecurity::kLegalCurrentPrice, &Read<&CLSecurity::LCURRENTPRICE>, Divide::Scale, 1609},  // LegalCurrentPrice
    {CXSecurity::kLegalClosePrice, &Read<&CLSecurity::LCLOSEPRICE>, Divide::Scale, 1610},  // LegalClosePrice
    {CXSecurity::kStrike, &Read<&CLSecurity::STRIKE>, Divide::Scale, 1869},  // Strike
    {CXSecurity::kFutPrice, &Read<&CLSecurity::FUTPRICE>, Divide::Scale, 1871},  // FutPrice
    {CXSecurity::kFutPriceReal, &Read<&CLSecurity::FUTPRICEREAL>, Divide::Scale, 1898},  // FutPriceReal
    {CXSecurity::kClosingAuctionPrice, &Read<&CLSecurity::CLOSINGAUCTIONPRICE>, Divide::Scale, 1753},  // ClosingAuctionPrice
    {CXSecurity::kOptPrice, &Read<&CLSecurity::OPTPRICE>, Divide::Hundred, 1872},  // OptPrice
    {CXSecurity::kVolatility, &Read<&CLSecurity::VOLATILITY>, Divide::Hundred, 1874},  // Volatility
    {CXSecurity::kHighPriceLimit, &Read<&CLSecurity::PRICEMAX>, Divide::Scale, 1833},  // HighPriceLimit
    {CXSecurity::kLowPriceLimit, &Read<&CLSecurity::PRICEMIN>, Divide::Scale, 1834},  // LowPriceLimit
};

// Compares only the number of entries with the number of slots. An index listed twice would still
// compile and leave another slot unwritten, so a new ScaledIndex value needs exactly one entry of
// its own.
static_assert(std::size(kSources) == CXSecurity::kScaledValueCount);

} // namespace

// Every double is recomputed from the integers of the row passed in, so nothing from an earlier
// call survives in ScaledValues. With DECIMALS 2, a LAST of 12345 becomes 123.45, while an
// OPTPRICE of 1250 becomes 12.5 whatever DECIMALS holds.
void CXSecurity::CopyFromRow(const CLSecurity& row, const CMicexMessage* description)
{
    // PowerOfTen clamps the decimals to 0..18, so the scale is at least 1 and the division below
    // never meets a zero.
    const double scale = double(PowerOfTen(row.DECIMALS));
    for (const PriceSource& s : kSources) {
        // AmountByType starts from the scale too, which is what remains when there is no
        // description or it lacks the field.
        double divisor = s.divide == Divide::Hundred ? 100.0 : scale;
        // For a raw ACCRUEDINT of 1234 with DECIMALS 4, server type 20 gives 12.34, type 22 gives
        // 0.1234, and a type outside 20 to 23 leaves 1234.
        if (s.divide == Divide::AmountByType && description) {
            if (const CMicexField* field = description->GetOutFields().FindById(s.fieldCode))
                divisor = AmountDivisor(field->m_nType, scale);
        }
        ScaledValues[s.index] = s.read(row) / divisor;
    }
    // The base assignment copies the row members but not those that refuse copying: the change
    // map, AuxMap, the sub-lists, AuxFactor3 and AuxValue25 keep this object's own contents.
    // ScaledValues is outside the base class and is not touched.
    CLSecurity::operator=(row);
}
