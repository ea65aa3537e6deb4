// Small services of a slot to the order windows, the table views and the
// cells they draw: enumeration constants of transaction fields, currency
// rates, the user's own orders, broker references, the default trade
// account and how many lots a client can still buy or sell.
#include "session/RequestSocket.h"

#include "core/TextHelpers.h"
#include "core/iface/MicexIface.h"
#include "session/SlotMessages.h"
#include "tables/rows/AccountRows.h"
#include "tables/rows/Holding.h"
#include "tables/rows/Order.h"
#include "tables/rows/Positions.h"
#include "tables/rows/Reference.h"
#include "tables/rows/Security.h"

#include <algorithm>
#include <cmath>

namespace {

// Searches the transactions for the named input field and returns the enumeration of the first
// match that has one. Fields without an enumeration type are passed over, and the search goes on
// through later messages of the same name. Null means nothing matched or the type name could not
// be resolved.
const CMicexEnumType* FindFieldEnum(const CMicexIface& iface, const QString& transaction, const QString& field)
{
    const CMicexMessages& list = iface.GetTransactions();
    for (qsizetype i = 0; i < list.GetCount(); ++i) {
        const CMicexMessage* message = list.GetAt(i);
        if (!message || message->m_strName != transaction)
            continue;
        const CMicexFields& fields = message->GetInFields();
        for (qsizetype j = 0; j < fields.GetCount(); ++j) {
            const CMicexField* f = fields.GetAt(j);
            if (!f || f->m_strName != field || f->m_strEnumType.isEmpty())
                continue;
            // The pointer stored in the field spares a lookup; otherwise the type is found by name
            // in the same interface.
            return f->m_pEnumType ? f->m_pEnumType : iface.FindEnumType(f->m_strEnumType);
        }
    }
    return nullptr;
}

// Truncates toward zero into 64 bits; what does not fit (or is no number)
// is not applicable.
int64_t Truncated(double value)
{
    // The bounds lie just inside the 64-bit range of about 9.22e18, because casting a double
    // outside it is undefined. So 12.9 gives 12, while an infinity or NaN from a zero divisor
    // gives -1.
    if (!std::isfinite(value) || value >= 9.2e18 || value <= -9.2e18)
        return -1;
    return static_cast<int64_t>(value);
}

} // namespace

// --- Enumerations -----------------------------------------------------------------------------------

QString CRequestSocket::FormatEnumValue(const QString& typeName, const QString& code) const
{
    const CMicexEnumType* type = m_brokerIface.FindEnumType(typeName);
    return type ? type->GetValueText(code) : QString();
}

const CMicexEnumType* CRequestSocket::FindMteFieldEnum(const QString& transaction, const QString& field) const
{
    return FindFieldEnum(m_exchangeIface, transaction, field);
}

const CMicexEnumType* CRequestSocket::FindClientFieldEnum(const QString& transaction, const QString& field) const
{
    return FindFieldEnum(m_brokerIface, transaction, field);
}

// Returns the position of a value's code in the broker interface's enumeration. The result is -1
// both when the field has no enumeration and when the code is not in it.
int CRequestSocket::GetEnumValueIndex(const QString& transaction, const QString& field, const QString& value) const
{
    const CMicexEnumType* type = FindClientFieldEnum(transaction, field);
    if (!type)
        return -1;
    for (qsizetype i = 0; i < type->m_constants.size(); ++i)
        if (type->GetValueCode(i) == value)
            return int(i);
    return -1;
}

// Goes from position to code, not to display text, and uses the exchange's interface. A position
// from GetEnumValueIndex counts in the broker's enumeration instead.
QString CRequestSocket::FormatMteFieldValue(const QString& transaction, const QString& field, int position) const
{
    const CMicexEnumType* type = FindMteFieldEnum(transaction, field);
    return type ? type->GetValueCode(position) : QString();
}

// --- Currencies ----------------------------------------------------------------------------------------

CLSecurity* CRequestSocket::GetCurrencySecurity(const QString& currency) const
{
    // Dollar and euro have codes of their own; others are built from the three letters, so CNY
    // gives "CNYRUB_TOM" plus two blanks. The blanks pad the code to 12 characters, the length of
    // the two fixed ones, and are part of the lookup key.
    QString code;
    if (currency == QLatin1String("USD"))
        code = QStringLiteral("USD000UTSTOM");
    else if (currency == QLatin1String("EUR"))
        code = QStringLiteral("EUR_RUB__TOM");
    else
        code = currency + QStringLiteral("RUB_TOM  ");
    const QString board = QStringLiteral("CETS");
    // On the currency server the pairs are among the slot's own securities; on other servers they
    // are looked up in the cross rates.
    const CSecuritiesList& list = m_strServerName == QLatin1String("MICEX_CUR") ? m_SECURITIES : m_CROSSRATES;
    return list.FindSecurity(board, code);
}

// Gives the price of one unit of the currency in roubles. The result is 1.0 for the rouble, for an
// empty code and also when no security is found, so 1.0 alone does not identify the rouble.
double CRequestSocket::GetCurrencyRate(const QString& currency) const
{
    if (currency.isEmpty())
        return 1.0;
    const QString three = currency.left(3);
    if (three == QLatin1String("RUB") || three == QLatin1String("SUR"))
        return 1.0;
    const CLSecurity* security = GetCurrencySecurity(three);
    if (!security)
        return 1.0;
    const int32_t price = security->LAST != 0 ? security->LAST : security->PREVPRICE;
    // Prices are integers scaled by DECIMALS and quoted per FACEVALUE units: 1234500 with 4
    // decimals is 123.45, and with a face value of 100 the rate is 1.2345.
    double rate = double(price) / (security->DECIMALS > 0 ? std::pow(10.0, security->DECIMALS) : 1.0);
    if (security->FACEVALUE != 0.0)
        rate /= security->FACEVALUE;
    return rate;
}

// Prefers the base class's name and falls back to the three-letter code, but only if a security
// exists for it. An unknown currency gives an empty string.
QString CRequestSocket::GetCurrencyName(const QString& currency) const
{
    const QString known = ITableSession::GetCurrencyName(currency);
    if (!known.isEmpty() || currency.isEmpty())
        return known;
    const QString three = currency.left(3);
    return GetCurrencySecurity(three) ? three : QString();
}

// --- Own orders -------------------------------------------------------------------------------------------

int CRequestSocket::IsBrokerRefAllowed(const QString& reference) const
{
    // The restriction applies only when both flags are set and the user has a broker reference;
    // otherwise every reference is allowed.
    if (m_bRight15 && m_bDisableSubtrading && !m_strBrokerRef.isEmpty())
        return SameBeforeSlash(reference, m_strBrokerRef) ? 1 : 0;
    return 1;
}

void CRequestSocket::SetDefaultTradeAccount()
{
    QString candidate;
    // Stops at the first account of type "C"; if there is none, the candidate is the last account
    // row.
    for (const CItem* item : m_TRDACC) {
        const auto* row = dynamic_cast<const CLAccount*>(item);
        if (!row)
            continue;
        candidate = row->TRDACCID;
        if (row->TYPE == QLatin1String("C"))
            break;
    }
    // With a broker reference and without m_bRight2 the default is replaced on every call.
    // Otherwise it is filled only while empty, so an account already chosen stays.
    if (!m_strBrokerRef.isEmpty() && !m_bRight2)
        m_strDefTrdAccID = candidate;
    else if (m_strDefTrdAccID.isEmpty())
        m_strDefTrdAccID = candidate;
}

// --- Available lots ---------------------------------------------------------------------------------------

namespace {

// Values CommonLotSteps works out for the buy and sell helpers. They are complete only when it
// returns true, and the two pointers are not owned.
struct LotInputs {
    const CLPositions* position = nullptr;
    const CLSecurity* security = nullptr;
    bool mt = false, uml = false, m = false, plain = false;
    bool marginable = false;
    double price = 0.0;
    double lotCost = 0.0;
    double cp = 0.0;
};

} // namespace

// The steps both lot helpers share; false when the answer is "not applicable".
static bool CommonLotSteps(const CRequestSocket& s, const CLHolding* holding, LotInputs& in)
{
    if (!holding)
        return false;
    in.position = s.FindPosition(s.m_strBrokerRef);
    if (!in.position)
        return false;
    in.mt = s.m_bMarginTrading != 0;
    in.uml = s.m_bUseMarginLevel != 0;
    in.m = s.m_nM1371 != 0;
    in.plain = !in.mt && !in.uml && !in.m;
    // The two margin modes exclude each other. m_nM1371 may be set beside either, but the helpers
    // test mt and uml first, so it then has no effect on the branch taken.
    if (in.mt && in.uml)
        return false;
    in.security = const_cast<CRequestSocket&>(s).FindSecurity(holding->SECBOARD, holding->SECCODE, true);
    const CLSecurity* sec = in.security;
    // Lot size and divider must be positive because the lot cost is built from them and later used
    // as a divisor.
    if (!sec || sec->LAST == 0 || sec->LOTSIZE <= 0 || sec->LOTDIVIDER <= 0)
        return false;
    const double p = double(sec->DECIMALS > 0 ? PowerOfTen(sec->DECIMALS) : 1);
    double price = double(sec->LAST) / p;
    // These types are quoted in percent of face value, with accrued interest added. With 2
    // decimals, LAST 9850 is 98.5; a FaceValueScaled of 100000 gives 985, and an ACCRUEDINT of
    // 1234 makes it 997.34.
    if (sec->TYPE == QLatin1String("O") || sec->TYPE == QLatin1String("B"))
        price = double(sec->FaceValueScaled) * price / p / 100.0 + double(sec->ACCRUEDINT) / p;
    if (price <= 0.0)
        return false;
    in.price = price;
    const QString status = sec->MARGINSTATUS;
    // Status "C" counts in every margin mode, "A" only with uml and "B" only with mt.
    in.marginable = !in.plain
                    && ((in.uml && status == QLatin1String("A")) || (in.mt && status == QLatin1String("B"))
                        || status == QLatin1String("C"));
    in.lotCost = double(sec->LOTSIZE) * price / double(sec->LOTDIVIDER);
    in.cp = double(holding->CURRENTPOS);
    return true;
}

int64_t CRequestSocket::GetBuysAvailable(const CLHolding* holding) const
{
    LotInputs in;
    if (!CommonLotSteps(*this, holding, in))
        return -1;
    const CLPositions& pos = *in.position;
    const CLSecurity& sec = *in.security;
    double r = 0.0;
    if (in.mt || in.uml) {
        if (in.marginable) {
            // Money fields are in hundredths: 1000000 is 10000, which buys 4 lots at a lot cost of
            // 2500. With a short position of -3, the subtraction below raises this to 7.
            r = double(pos.FREEFORMARGIN) / 100.0 / in.lotCost;
            if (sec.DISABLESHORTING == 0 && in.cp < 0)
                r -= in.cp;
        } else {
            r = double(pos.FREEFORNONMARGIN) / 100.0 / in.lotCost;
        }
    } else if (in.m) {
        const double f = std::max(double(pos.ACTMARGIN - pos.INITIALMARGINPLANNED) / 100.0, 0.0);
        // The sum is compared first: x is the whole short position if planned buys do not cover
        // it, else 0. A position of -5 with 2 planned buys gives -5, with 6 it gives 0.
        const double x = in.cp + double(holding->PLANNEDPOSBUY) < 0 ? in.cp : 0.0;
        const double lot = double(sec.LOTSIZE), div = double(sec.LOTDIVIDER);
        if (const CLLegalSecurity* liquid = FindLiquidSecurity(sec.SECCODE, m_nCategory)) {
            // The rates are scaled by a million, so 250000 is 0.25.
            const double l = double(liquid->D0_LONG) / 100.0 / 10000.0;
            const double sh = double(liquid->D0_SHORT) / 100.0 / 10000.0;
            // Margin held by the short position is added to the free funds, then divided by the
            // margin of one long lot. With f 10000, lot 10, price 100, divider 1, rates 0.25 and
            // 0.3 and x -5, this is 11500 / 250 + 5 = 51. A zero long rate ends as -1 in
            // Truncated.
            r = (f - lot * x * in.price * sh / div) / (l * lot * in.price / div) - x;
        } else {
            r = f / in.lotCost - x;
        }
    } else {
        r = double(pos.PLANNEDPOS) / 100.0 / in.lotCost;
    }
    return Truncated(r);
}

int64_t CRequestSocket::GetSellsAvailable(const CLHolding* holding) const
{
    LotInputs in;
    if (!CommonLotSteps(*this, holding, in))
        return -1;
    const CLPositions& pos = *in.position;
    const CLSecurity& sec = *in.security;
    const double ps = double(holding->PLANNEDPOSSELL);
    double r = 0.0;
    if (in.uml || in.mt) {
        // Without shorting, only lots held and not already planned for sale can be sold.
        if (!in.marginable || sec.DISABLESHORTING != 0) {
            r = in.cp - ps;
        } else {
            const double c = double(pos.FREEFORSHORTING) / 100.0 / in.lotCost;
            double q = c;
            // The cap on new short lots comes from the security with uml, where 0 means no cap,
            // and from a negative MIN of the holding with mt. With c at 8 and MIN at -5, q is 5.
            if (in.uml) {
                const double lim = double(sec.SHORTINGLIMIT);
                if (lim > 0)
                    q = std::min(c, lim);
            } else if (holding->MIN < 0) {
                q = std::min(c, -double(holding->MIN));
            }
            r = in.cp < 0 ? q : in.cp + q;
        }
    } else if (in.m) {
        const double f = std::max(double(pos.ACTMARGIN - pos.INITIALMARGINPLANNED) / 100.0, 0.0);
        const CLLegalSecurity* liquid = FindLiquidSecurity(sec.SECCODE, m_nCategory);
        if (!liquid || liquid->DISABLESHORTING != 0) {
            r = in.cp - ps;
        } else {
            const int64_t cp = holding->CURRENTPOS;
            const int64_t psi = holding->PLANNEDPOSSELL;
            const double l = double(liquid->D0_LONG) / 100.0 / 10000.0;
            const double sh = double(liquid->D0_SHORT) / 100.0 / 10000.0;
            const double lot = double(sec.LOTSIZE), div = double(sec.LOTDIVIDER);
            // The halving below is exact: e is cp - psi when the holding covers the planned sells,
            // else -psi. So 10 and 4 give 6, while 3 and 5 give -5.
            const int64_t d = cp - psi >= 0 ? cp - psi : -(cp + psi);
            const int64_t e = (d - psi + cp) / 2;
            // Lots that can be shorted after selling e: their long margin plus free funds, over
            // the margin of one short lot. With lot 10, divider 1, price 100, rates 0.25 and 0.3,
            // f 3000 and e 6, this is 4500 / 300 = 15.
            const double t = (lot * double(e) * in.price * l / div + f) / (lot * in.price * sh / div);
            if (liquid->SHORTINGLIMIT > 0) {
                // In both cases of d this caps the total at cp + limit - psi. With 10, 4 and a
                // limit of 20, g is 20 and the total at most 26; with 3, 5 and 10, g is 13 and the
                // total at most 8.
                const double g = double((cp - d - psi) / 2 + liquid->SHORTINGLIMIT);
                r = double(e) + std::min(t, g);
            } else {
                r = double(e) + t;
            }
        }
    } else {
        r = in.cp - ps;
    }
    return Truncated(r);
}
