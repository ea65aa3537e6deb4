// The display filter: which rows a table window shows. Each table has its own
// list of tests; the first test that decides ends the evaluation, and a row
// that reaches the end of its list is shown. Filter texts are compiled when
// they change, never per row.
#include "tablemodel/TableBase.h"

#include "core/TextHelpers.h"
#include "core/iface/MicexCodes.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Clearing.h"
#include "tables/rows/Holding.h"
#include "tables/rows/Order.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Reference.h"
#include "tables/rows/Reports.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"

namespace {

// A one-character code as stored.
bool Is(const QString& text, char16_t c)
{
    // The length test comes first so that an empty text never reaches at(0). The match is exact:
    // "O" passes for O, while "o" or "O " does not.
    return text.size() == 1 && text.at(0) == QChar(c);
}

bool Blank(const QString& text)
{
    return TrimmedLength(text) == 0;
}

// The text before the first "/" (all of it without one).
QStringView BeforeFirstSlash(const QString& text)
{
    // The result is a view into the caller's text, which must outlive it. "AB/7" gives "AB", and
    // "/7" gives an empty view.
    const qsizetype at = text.indexOf(QLatin1Char('/'));
    return at < 0 ? QStringView(text) : QStringView(text).left(at);
}

// Shift numbers as the shift filter spells them: "m" for minus.
QString ShiftText(int32_t shift)
{
    // -3 becomes "m3". The value is widened before the sign is turned because the lowest int32_t
    // has no positive counterpart in 32 bits.
    return shift < 0 ? QLatin1Char('m') + QString::number(-int64_t(shift)) : QString::number(shift);
}

// "[" + code + "]" when the row has no security to name it.
QString Bracketed(const QString& code)
{
    return QLatin1Char('[') + code.left(TrimmedLength(code)) + QLatin1Char(']');
}

// Gives the text the security filter's masks are matched against, so a trade without a linked
// security is matched by its bracketed code.
QString TradeSecurityName(const CLBaseTrade& t)
{
    return t.SecurityRow ? t.SecurityRow->GetDisplayName() : Bracketed(t.SECCODE);
}

bool IsZero(const FixedPoint& v)
{
    return v.mantissa == 0;
}

} // namespace

// Keeps one compiled list per slot, so a slot must serve a single filter text at a time; two texts
// sharing one would force a compile on nearly every row. Use the returned reference before the
// slot is asked for another text.
const CompiledFilterList& CTableBase::CompiledFor(TextFilterSlot slot, const QString& text, int wildcards)
{
    CompiledText& c = m_compiled[slot];
    // The copy kept shares the text's buffer; any change of the text gives it
    // a buffer of its own, so equal addresses mean an unchanged text.
    if (c.wildcards != wildcards || c.source.constData() != text.constData() || c.source.size() != text.size()) {
        // A different buffer can still hold the same characters. Then only the kept copy is
        // replaced, without compiling, so that the cheap address test succeeds for the next row.
        if (c.wildcards != wildcards || c.source != text)
            c.list.Compile(text, wildcards != 0);
        c.source = text;
        c.wildcards = wildcards;
    }
    return c.list;
}

// An empty filter text lets every value through. With skipStar a lone "*" does too, without
// compiling; otherwise "*" goes to the compiled list like any other text, subject to the wildcards
// setting.
bool CTableBase::PassesText(TextFilterSlot slot, const QString& text, int wildcards, const QString& value,
                            bool skipStar)
{
    if (text.isEmpty())
        return true;
    if (skipStar && text.size() == 1 && text.at(0) == QLatin1Char('*'))
        return true;
    return CompiledFor(slot, text, wildcards).Matches(value);
}

// Accepts a row if the entire filter text equals its name or code, ignoring case and outer blanks,
// and otherwise tries the compiled masks on the name alone. So a filter equal to the full code
// finds the row, but a mask is never tried on the code.
bool CTableBase::PassesSecurityText(const QString& name, const QString& code, bool skipStar)
{
    const QString& text = FilterSecCode;
    if (text.isEmpty())
        return true;
    if (skipStar && text.size() == 1 && text.at(0) == QLatin1Char('*'))
        return true;
    // A name such as Bren,"A" is one security, not a list of two masks.
    const QStringView whole = QStringView(text).trimmed();
    // A filter of blanks trims to nothing and would equal the empty name callers pass for a row
    // without a security, so it must not count as a whole match.
    if (!whole.isEmpty()
        && (whole.compare(QStringView(name).trimmed(), Qt::CaseInsensitive) == 0
            || whole.compare(QStringView(code).trimmed(), Qt::CaseInsensitive) == 0))
        return true;
    return CompiledFor(kSecurityText, text, FilterSecsWc).Matches(name);
}

// Sorts a security by CONCODE, FLAGS and CALLPUT, then asks the switch for its group. A missing
// security or a blank CONCODE passes, so callers may hand in null.
bool CTableBase::PassesDerivatives(const CLSecurity* s) const
{
    if (!s || Blank(s->CONCODE))
        return true;
    const bool plain = (s->FLAGS & 0x04) == 0;
    const bool option = s->CALLPUT == 'P' || s->CALLPUT == 'C';
    if (FilterFutures && plain && !option)
        return true;
    if (FilterOptions && plain && option)
        return true;
    // A plain security that gets here has failed its own switch, and FilterStandard cannot rescue
    // it: an option with bit 0x04 clear needs FilterOptions. With 0x04 set, FilterStandard must be
    // on, and FilterMainSpot further demands bit 0x08.
    if (!FilterStandard || plain)
        return false;
    if (FilterMainSpot && (s->FLAGS & 0x08) == 0)
        return false;
    return true;
}

// Limits rows to the session's own client. applied is set only when a comparison really takes
// place and is never cleared, so the caller must start it at false.
bool CTableBase::PassesOwnClient(const QString& brokerRef, bool* applied) const
{
    if (!m_pSession || m_pSession->SeesOtherClients())
        return true;
    const QString own = m_pSession->BrokerRef();
    // Without an own reference there is nothing to compare with, so the row passes and the
    // restriction does not count as applied.
    if (own.isEmpty())
        return true;
    if (applied)
        *applied = true;
    // Orders entered from the terminal carry the client code upper-cased.
    return BeforeFirstSlash(brokerRef).compare(BeforeFirstSlash(own), Qt::CaseInsensitive) == 0;
}

// Picks the side of the slash the client filter looks at. When the session has its own reference,
// the part before the slash is what PassesOwnClient compares, so the filter works on the part
// after it.
QString CTableBase::ClientValue(const QString& brokerRef) const
{
    const bool hasRef = m_pSession && !m_pSession->BrokerRef().isEmpty();
    return hasRef ? TextAfterSlash(brokerRef) : TextBeforeSlash(brokerRef);
}

// Entry point for a row's visibility. Deleted and hidden rows are refused before any table's test,
// so ShowAll cannot bring them back.
bool CTableBase::FilterRow(CItem* row)
{
    if (!row || (row->m_nState & (kStateDeleted | kStateHidden)) != 0)
        return false;
    // The casts below and in the Filter methods are unchecked and rely on m_nKind naming the row's
    // real type. A kind without a case here is shown.
    switch (row->m_nKind) {
    case CLOrder::kKind:
        return FilterOrder(row);
    case CLStopOrder::kKind:
        return FilterStopOrder(row);
    case CLTrade::kKind:
        return FilterTrade(row);
    case CLBaseTrade::kKind:
        return FilterAllTrade(row);
    case CLSecurity::kKind:
        return FilterSecurity(row);
    case CLHolding::kKind:
        return FilterHolding(row);
    case CLQuotation::kKind:
        // Own-order levels belong to the extended book only; ShowAll does
        // not bring them back.
        return Extended || static_cast<const CLQuotation*>(row)->QUANTITY >= 0;
    case CLIndex::kKind:
        return ShowAll || !FilterChecked || row->m_bPersonal;
    case CLAsset::kKind: {
        if (ShowAll)
            return true;
        const QString& type = static_cast<const CLAsset*>(row)->ASSETTYPE;
        // An asset must belong to a group that is switched on; a type other than B, C or S is
        // shown only with ShowAll.
        return (FilterBonds && Is(type, u'B')) || (FilterCurrency && Is(type, u'C'))
               || (FilterShares && Is(type, u'S'));
    }
    case CLIndRiskRates::kKind: {
        if (ShowAll)
            return true;
        const auto& r = *static_cast<const CLIndRiskRates*>(row);
        if (!PassesText(kSecurityText, FilterSecCode, FilterSecsWc, r.SECCODE, false))
            return false;
        // One non-zero discount out of the three is enough to keep the row.
        if (FilterNonZero && r.DISCOUNT_L == 0.0 && r.DISCOUNT_H == 0.0 && r.DISCOUNT_SYM == 0.0)
            return false;
        auto market = [&r](const char* id) { return CompareTrimmed(r.MARKETID, QLatin1String(id)) == 0; };
        // Here a switch admits its market instead of removing it, so with all three off nothing
        // passes, and a row of another market needs ShowAll.
        return (FilterShares && market("FOND")) || (FilterCurrency && market("CURR"))
               || (FilterFutures && market("FUTS"));
    }
    case CLRiskRates::kKind: {
        if (ShowAll)
            return true;
        const auto& r = *static_cast<const CLRiskRates*>(row);
        if (!PassesText(kSecurityText, FilterSecCode, FilterSecsWc, r.SECCODE, false))
            return false;
        return !FilterNonZero || !IsZero(r.RATEDOWN) || !IsZero(r.RATEUP);
    }
    case CLClrPositions::kKind: {
        if (ShowAll)
            return true;
        const auto& r = *static_cast<const CLClrPositions*>(row);
        // PassesText would accept an empty filter anyway; testing it first saves building the
        // shift text for each row. A shift of -1 is matched as "m1".
        if (!m_strShiftFilter.isEmpty()
            && !PassesText(kShiftText, m_strShiftFilter, m_bShiftFilterWc, ShiftText(r.SHIFT), false))
            return false;
        if (!PassesText(kSecurityText, FilterSecCode, FilterSecsWc, r.SECCODE, false))
            return false;
        // With FilterNonZero a row is dropped only if all seven amounts are zero, so a position
        // that nets to nothing but had turnover stays.
        return !FilterNonZero || !IsZero(r.OPENBAL) || !IsZero(r.CURRENTPOS) || !IsZero(r.CLEARAMOUNT)
               || !IsZero(r.AMOUNTBUY) || !IsZero(r.AMOUNTSELL) || !IsZero(r.VALUEBUY) || !IsZero(r.VALUESELL);
    }
    case CLTransfer::kKind: {
        if (ShowAll)
            return true;
        const auto& r = *static_cast<const CLTransfer*>(row);
        if (!PassesText(kUserText, m_strUserFilter, m_bUserFilterWc, r.USERID, true))
            return false;
        if (!PassesText(kAccountText, m_strAccountFilter, m_bAccountFilterWc, r.ACCOUNT, true))
            return false;
        if (!m_strShiftFilter.isEmpty()
            && !PassesText(kShiftText, m_strShiftFilter, m_bShiftFilterWc, ShiftText(r.SHIFT), false))
            return false;
        return PassesText(kSecurityText, FilterSecCode, FilterSecsWc, r.SECCODE, false);
    }
    case CLLegalSecurity::kKind:
        return ShowAll
               || PassesSecurityText(static_cast<const CLLegalSecurity*>(row)->SHORTNAME,
                                     static_cast<const CLLegalSecurity*>(row)->SECCODE, false);
    default:
        return true;
    }
}

// Runs the tests for an order and also records how many were in force in m_nExcludedStatusCount. A
// new test must raise inForce before it can return, or the count will miss it.
bool CTableBase::FilterOrder(CItem* row)
{
    const auto& o = *static_cast<const CLOrder*>(row);
    // Every test in force counts, up to the one that decides: with none, an
    // order that only changed keeps its item untouched.
    int inForce = 0;
    // A lambda, so that each early return still comes back to the one place that stores the count.
    auto decide = [&]() -> bool {
        bool restricted = false;
        // Runs before ShowAll, so ShowAll lifts the user's filters but not the limit to the own
        // client. With ShowAll the count is therefore 0 or 1.
        const bool sameClient = PassesOwnClient(o.BROKERREF, &restricted);
        if (restricted) {
            ++inForce;
            if (!sameClient)
                return false;
        }
        if (ShowAll)
            return true;
        // The balance is compared with visible and hidden quantity together: with QUANTITY 60 and
        // HIDDEN 40, an open order with BALANCE 100 is active and one with 70 is partial.
        // Comparing with 60 alone would misplace both.
        const int64_t whole = o.QUANTITY + o.HIDDEN;
        const bool open = Is(o.STATUS, u'O');
        const struct {
            int on;
            bool hit;
        } states[] = {
            {FilterActive, open && o.BALANCE == whole},
            {FilterPartial, open && o.BALANCE < whole},
            {FilterExecuted, Is(o.STATUS, u'M')},
            {FilterRemoved, Is(o.STATUS, u'W')},
            {FilterCleared, Is(o.STATUS, u'C')},
            {FilterDenied, Is(o.STATUS, u'R')},
            {FilterUnconfirmed, Is(o.STATUS, u'U')},
            {FilterFailed, Is(o.STATUS, u'F')},
            {FilterPrevious, Is(o.PERIOD, u'P')},
            {FilterBuy, Is(o.BUYSELL, u'B')},
            {FilterSell, Is(o.BUYSELL, u'S')},
        };
        // A switch that is off removes the orders it hits, and it counts as in force even when
        // this order is not hit. Status, period and side are independent: an open buy order of
        // period P needs the switches for all three.
        for (const auto& t : states) {
            if (!t.on) {
                ++inForce;
                if (t.hit)
                    return false;
            }
        }
        if (m_nTableCode == TableCode::NEGDEALS) {
            // The own-deal flag and the offered flag tell the deal's origin.
            const bool own = o.DialogFlag1 != 0;
            const bool offered = o.DialogFlag2 != 0;
            const struct {
                int on;
                bool hit;
            } origins[] = {{FilterOut, own && !offered}, {FilterIn, !own && offered}, {FilterLocal, own && offered}};
            // An order with neither flag set hits none of the three origins and passes whatever
            // the switches say.
            for (const auto& t : origins) {
                if (!t.on) {
                    ++inForce;
                    if (t.hit)
                        return false;
                }
            }
        }
        const CLSecurity* security = o.SecurityRow;
        if (!FilterBoardID.isEmpty()) {
            ++inForce;
            if (!PassesText(kBoardText, FilterBoardID, FilterBoardsWc, o.SECBOARD, false))
                return false;
        }
        if (!FilterSecCode.isEmpty()) {
            ++inForce;
            if (!PassesSecurityText(security ? security->SHORTNAME : QString(), o.SECCODE, false))
                return false;
        }
        // PassesText would let "*" through as well; it is excluded here so that a filter
        // restricting nothing does not raise the count.
        if (!m_strClientFilter.isEmpty() && m_strClientFilter != QLatin1String("*")) {
            ++inForce;
            if (!PassesText(kClientText, m_strClientFilter, m_bClientFilterWc, ClientValue(o.BROKERREF), true))
                return false;
        }
        // FilterChecked and the derivative switches need the security's data, so an order not
        // linked to one is shown once the tests above have passed.
        if (!security)
            return true;
        if (FilterChecked) {
            ++inForce;
            if (!security->m_bPersonal)
                return false;
        }
        return PassesDerivatives(security);
    };
    const bool shown = decide();
    // Stored for hidden orders too; in that case it covers the tests only up to the one that
    // refused the row.
    m_nExcludedStatusCount = inForce;
    return shown;
}

// Follows the order of FilterOrder but reads stop types as well and leaves m_nExcludedStatusCount
// alone. The own-client test again comes before ShowAll.
bool CTableBase::FilterStopOrder(CItem* row)
{
    const auto& o = *static_cast<const CLOrder*>(row);
    if (!PassesOwnClient(o.BROKERREF, nullptr))
        return false;
    if (ShowAll)
        return true;
    const struct {
        int on;
        bool hit;
    } tests[] = {
        {FilterInactive, Is(o.STOPTYPE(), u' ')},
        {FilterStopLoss, Is(o.STOPTYPE(), u'L')},
        {FilterTakeProfit, Is(o.STOPTYPE(), u'P')},
        {FilterActivated, Is(o.STATUS, u'M')},
        {FilterRemoved, Is(o.STATUS, u'W')},
        {FilterDenied, Is(o.STATUS, u'R')},
        {FilterExpired, Is(o.STATUS, u'E')},
        {FilterBuy, Is(o.BUYSELL, u'B')},
        {FilterSell, Is(o.BUYSELL, u'S')},
    };
    // Only a switch that is off can refuse a row, so a status or stop type not listed above
    // passes.
    for (const auto& t : tests)
        if (!t.on && t.hit)
            return false;
    const CLSecurity* security = o.SecurityRow;
    if (!PassesText(kBoardText, FilterBoardID, FilterBoardsWc, o.SECBOARD, false))
        return false;
    // Without a linked security the name is empty, which leaves the code as the only text a whole
    // match can hit.
    if (!PassesSecurityText(security ? security->SHORTNAME : QString(), o.SECCODE, false))
        return false;
    if (!PassesText(kClientText, m_strClientFilter, m_bClientFilterWc, ClientValue(o.BROKERREF), true))
        return false;
    if (!security)
        return true;
    if (FilterChecked && !security->m_bPersonal)
        return false;
    return PassesDerivatives(security);
}

// The own-client limit holds even with ShowAll, as for orders.
bool CTableBase::FilterTrade(CItem* row)
{
    const auto& t = *static_cast<const CLTrade*>(row);
    if (!PassesOwnClient(t.BROKERREF, nullptr))
        return false;
    if (ShowAll)
        return true;
    if ((!FilterBuy && Is(t.BUYSELL, u'B')) || (!FilterSell && Is(t.BUYSELL, u'S'))
        || (!FilterPrevious && t.PERIOD == 'P'))
        return false;
    if (!PassesText(kBoardText, FilterBoardID, FilterBoardsWc, t.SECBOARD, true))
        return false;
    // A trade with code ABC and no linked security is matched as "[ABC]": the filter ABC still
    // finds it through the code, while the mask ABC* sees a name that begins with a bracket.
    if (!PassesSecurityText(TradeSecurityName(t), t.SECCODE, true))
        return false;
    if (!m_strClientFilter.isEmpty()
        && !PassesText(kClientText, m_strClientFilter, m_bClientFilterWc, ClientValue(t.BROKERREF), true))
        return false;
    const CLSecurity* security = t.SecurityRow;
    if (!security)
        return true;
    if (FilterChecked && !security->m_bPersonal)
        return false;
    return PassesDerivatives(security);
}

// Besides filtering, refreshes the row's own-trade marks, which is why the row is not const here.
// ShowAll returns before that and leaves the marks as they were.
bool CTableBase::FilterAllTrade(CItem* row)
{
    if (ShowAll)
        return true;
    auto& t = *static_cast<CLBaseTrade*>(row);
    // The mark is the cells' too; only the own-trade bits are the filter's,
    // the other marks of the row stay as the read left them.
    const int own = MarkOwnTrade(row) & (kMarkOwnBuy | kMarkOwnSell);
    // Clears both own-trade bits before setting the new ones, so a mark that no longer applies
    // does not linger. This precedes every refusal below, so a row filtered out has current marks
    // too.
    t.m_nMarks = uint8_t((t.m_nMarks & ~(kMarkOwnBuy | kMarkOwnSell)) | own);
    if (const CLSecurity* security = t.SecurityRow) {
        if (FilterChecked && !security->m_bPersonal)
            return false;
        if (!PassesDerivatives(security))
            return false;
    }
    // Relies on own as computed above, so it cannot be moved ahead of the marking.
    if (FilterMyTrades && own == 0)
        return false;
    if (!FilterPrevious && t.PERIOD == 'P')
        return false;
    if (!PassesText(kBoardText, FilterBoardID, FilterBoardsWc, t.SECBOARD, true))
        return false;
    return PassesSecurityText(TradeSecurityName(t), t.SECCODE, true);
}

bool CTableBase::FilterSecurity(CItem* row)
{
    const auto& s = *static_cast<const CLSecurity*>(row);
    // Such securities stay out even with ShowAll.
    if (s.m_nState & kStateNotCounted)
        return false;
    // The option board shows calls, each with its put beside it.
    const CLSecurity* put = nullptr;
    if (Alternate && m_pSession && m_pSession->MarketNumber() == 5) {
        if (s.CALLPUT != 'C')
            return false;
        // May find no put; the call then goes through the tests for an unpaired security.
        put = m_pSession->FindOption(&s, QLatin1Char('P'));
    }
    // Placed after the option board's choice, so ShowAll there still lists calls only and does not
    // add the puts as rows of their own.
    if (ShowAll)
        return true;
    if (!PassesText(kBoardText, FilterBoardID, FilterBoardsWc, s.SECBOARD, false))
        return false;
    if (!PassesSecurityText(s.SHORTNAME, s.SECCODE, false))
        return false;
    if ((FilterChecked && !s.m_bPersonal) || (FilterHot && !s.m_bHot))
        return false;

    const bool activityAsked = FilterNonZero || FilterBid || FilterOffer;
    // Stays true only for a security that is neither ReptMarket nor paired with a put; the TOD and
    // TOM switches apply to no others.
    bool settlementTest = true;
    if (s.ReptMarket) {
        if (FilterNonZero && s.NUMTRADES == 0 && (!put || put->NUMTRADES == 0))
            return false;
        settlementTest = false;
    } else if (put) {
        // Either side can keep the pair: with FilterBid on, a BID of 5 on the put alone is enough
        // to show the call's row.
        if (activityAsked && (!FilterNonZero || s.NUMTRADES < 1) && put->NUMTRADES == 0
            && (!FilterBid || (s.BID < 1 && put->BID < 1)) && (!FilterOffer || (s.OFFER < 1 && put->OFFER < 1)))
            return false;
        settlementTest = false;
    } else if (activityAsked && (!FilterNonZero || s.NUMTRADES < 1) && (!FilterBid || s.BID < 1)
               && (!FilterOffer || s.OFFER < 1)) {
        // The activity switches widen each other: with FilterBid and FilterOffer on, BID 0 and
        // OFFER 12 pass. The row goes only when everything asked for is absent.
        return false;
    }

    const bool cross = m_nTableCode == TableCode::CROSSRATES;
    if (settlementTest && (cross || (m_pSession && m_pSession->MarketName() == QLatin1String("MICEX_CUR")))) {
        if (cross) {
            const struct {
                int on;
                const char* code;
            } currencies[] = {
                {FilterUSD, "USD"}, {FilterEUR, "EUR"}, {FilterGBP, "GBP"}, {FilterCHF, "CHF"}, {FilterJPY, "JPY"},
                {FilterCNY, "CNY"}, {FilterHKD, "HKD"}, {FilterTRY, "TRY"}, {FilterUAH, "UAH"}, {FilterBYN, "BYN"},
                {FilterKZT, "KZT"}, {FilterGLD, "GLD"}, {FilterSLV, "SLV"},
            };
            bool any = false;
            for (const auto& c : currencies)
                any = any || (c.on && s.SHORTNAME.startsWith(QLatin1String(c.code)));
            // The currency switches admit by the start of the name, so with all of them off no
            // cross rate is left.
            if (!any)
                return false;
        }
        // A name ends with a code when the code's first occurrence starts
        // three characters before the end.
        const QString name = s.SHORTNAME.trimmed();
        auto endsWith = [&name](const char* code) {
            const qsizetype at = name.indexOf(QLatin1String(code));
            // For a name of two characters size() - 3 is -1, the same as the result of a failed
            // search, so at >= 0 must be tested as well. In a ten-character name the code has to
            // start at 7.
            return at >= 0 && at == name.size() - 3;
        };
        const bool today = FilterTOD && (endsWith("TOD") || endsWith("TDS"));
        const bool tomorrow = FilterTOM && (endsWith("TOM") || endsWith("TMS"));
        // A name with none of the four endings is refused even when both switches are on.
        if (!today && !tomorrow)
            return false;
    }
    return PassesDerivatives(&s);
}

// ShowAll is tested first, which spares the security lookup and also lifts the choice between
// issue and security rows.
bool CTableBase::FilterHolding(CItem* row)
{
    if (ShowAll)
        return true;
    const auto& h = *static_cast<const CLHolding*>(row);
    // Holdings name their security by code; the link-up copied its board.
    const CLSecurity* security = m_pSession ? m_pSession->FindSecurityByName(h.SECCODE, true) : nullptr;
    if (!PassesText(kBoardText, FilterBoardID, FilterBoardsWc, h.SECBOARD, false))
        return false;
    // If the lookup finds nothing, the code in brackets stands in for the name.
    if (!PassesSecurityText(security ? security->GetDisplayName() : Bracketed(h.SECCODE), h.SECCODE, false))
        return false;
    if (m_pSession && m_pSession->IssuesInUse()) {
        // By issue with Extended, by security without.
        const bool byIssue = !Blank(h.ISSUECODE);
        // The two kinds of row exclude each other: Extended keeps only those with an ISSUECODE,
        // and without it only those lacking one remain.
        if (Extended ? !byIssue : byIssue)
            return false;
    }
    // All five figures must be zero to drop the row, so a holding with nothing but a planned
    // purchase stays visible.
    if (FilterNonZero && h.OPENBAL == 0 && h.CURRENTPOS == 0 && h.PLANNEDPOSBUY == 0 && h.PLANNEDPOSSELL == 0
        && h.MIN == 0)
        return false;
    // Null is allowed here: a holding whose security was not found passes.
    return PassesDerivatives(security);
}
