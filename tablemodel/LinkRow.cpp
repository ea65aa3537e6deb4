// Link-up of rows read into a replica: each row gets the pointer to its
// security and the security's name and decimals, so that cells, sorting and
// filters read the rows without lookups.
#include "tablemodel/TableBase.h"

#include "tablemodel/SecuritiesList.h"

#include "core/LeadingDecimal.h"
#include "core/TextHelpers.h"
#include "core/iface/MicexCodes.h"
#include "core/iface/MicexIface.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Client.h"
#include "tables/rows/Derivatives.h"
#include "tables/rows/Holding.h"
#include "tables/rows/Order.h"
#include "tables/rows/Positions.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Reference.h"
#include "tables/rows/Reports.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tables/rows/Updates.h"
#include "tables/rows/UsTrade.h"

#include <QStringList>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// At most one update check is started by offered updates per run.
std::atomic<bool> g_updateCheckStarted{false};

// value / base in thousandths of a percent, rounded half away from zero.
int32_t ChangePercentOf(int64_t change, int64_t base)
{
    const double v = double(change) * 100000.0 / double(base);
    const double r = v > 0 ? std::floor(v + 0.5) : v < 0 ? std::ceil(v - 0.5) : 0.0;
    if (r >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (r <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(r);
}

// Sets or clears the unlinked mark (the deleted bit of the row state). A row
// the server itself deleted keeps the bit when its security is found.
void SetUnlinked(CItem& row, bool unlinked)
{
    if (unlinked)
        row.m_nState |= kStateDeleted;
    else if (!row.m_bDeleted)
        row.m_nState &= uint8_t(~kStateDeleted);
}

void AssignSecurityName(QString& name, const CLSecurity& s)
{
    name = s.GetDisplayNameSpaced();
}

// Orders of a security repeat its name row after row: the shared copy of
// the name a security's short name gives is remembered per security (with
// the short name it was made from, so that a changed name is made again),
// and a row takes it without the name being made and looked up again.
void AssignSecurityName(SharedText& name, const CLSecurity& s)
{
    if (s.SHORTNAME.isEmpty()) {
        name = s.GetDisplayNameSpaced();
        return;
    }
    struct Made {
        const CLSecurity* security = nullptr;
        QString shortName;
        sharedtext::Ref name;
    };
    // Per thread: each slot's rows are linked on its own worker.
    thread_local std::array<Made, 1024> made;
    // Rows of a security table lie a row's size apart: their addresses are
    // mixed before they pick a place.
    const uint64_t mixed = uint64_t(reinterpret_cast<std::uintptr_t>(&s)) * 0x9E3779B97F4A7C15ull;
    Made& m = made[size_t(mixed >> 54) % made.size()];
    if (m.security != &s || m.shortName != s.SHORTNAME) {
        const QString spaced = s.GetDisplayNameSpaced();
        const sharedtext::Ref shared = sharedtext::Share(spaced);
        if (!shared.id) {
            // Not shared (too long, or the store is full): the row keeps its own.
            m.security = nullptr;
            name = spaced;
            return;
        }
        m = {&s, s.SHORTNAME, shared};
    }
    if (!name.Holds(m.name))
        name.SetShared(m.name);
}

template <class Row>
void CopyNameAndDecimals(Row& row, const CLSecurity& s)
{
    AssignSecurityName(row.SecurityName, s);
    row.PriceDecimals = s.DECIMALS;
    row.LotDecimals = s.LOTDECIMALS;
}

QStringList VersionParts(const QString& text)
{
    QString v = text.trimmed();
    const qsizetype blank = v.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        v.truncate(blank);
    return v.split(QLatin1Char('.'));
}

// The number a version part starts with, 0 when none.
uint64_t LeadingNumber(const QString& text)
{
    return LeadingUnsigned(text, UINT64_MAX);
}

} // namespace

// Dotted versions compared part by part (6.1.0.0 is newer than 6.0.151.1);
// missing parts count as 0. Negative, 0 or positive as a is older, equal or
// newer than b.
int CompareVersionTexts(const QString& a, const QString& b)
{
    const QStringList pa = VersionParts(a);
    const QStringList pb = VersionParts(b);
    const qsizetype n = std::max(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const uint64_t x = i < pa.size() ? LeadingNumber(pa[i]) : 0;
        const uint64_t y = i < pb.size() ? LeadingNumber(pb[i]) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// Test hook: forget that an update check was started.
void ResetUpdateCheckStarted()
{
    g_updateCheckStarted = false;
}

namespace {

// The client code a broker reference adds to the replica's set.
void AddClientCode(QSet<QString>& codes, const QString& sessionRef, const QString& brokerRef)
{
    const QStringView rowClient = TextBeforeSlashView(brokerRef);
    if (sessionRef.isEmpty()) {
        // Rows name the same few clients: a code met before is looked up in
        // place, and copied only when it is new.
        if (!codes.contains(QString::fromRawData(rowClient.data(), rowClient.size())))
            codes.insert(rowClient.size() == brokerRef.size() ? brokerRef : rowClient.toString());
    } else if (TextBeforeSlashView(sessionRef) == rowClient) {
        codes.insert(TextAfterSlash(brokerRef));
    }
}

template <class Row>
CLSecurity* SecurityByIdOrKey(ITableSession& s, Row& row)
{
    if (row.SECID != 0) {
        CLSecurity* sec = s.FindSecurityById(row.SECID, true);
        if (sec) {
            row.SECBOARD = sec->SECBOARD;
            row.SECCODE = sec->SECCODE;
        }
        return sec;
    }
    return s.FindSecurity(row.SECBOARD, row.SECCODE, true);
}

} // namespace

int CTableBase::LinkRow(CItem* row)
{
    if (!row || !m_pSession)
        return 0;
    // The unlinked mark hides or shows the row: the visible-row count follows.
    const bool wasVisible = row->IsVisible();
    const int result = LinkRowToReferences(row);
    if (row->IsVisible() != wasVisible)
        m_nVisibleRows = std::max(0, m_nVisibleRows + (wasVisible ? -1 : 1));
    return result;
}

int CTableBase::LinkRowToReferences(CItem* row)
{
    ITableSession& s = *m_pSession;

    switch (m_nTableCode) {
    case TableCode::SECURITIES:
    case TableCode::CROSSRATES: {
        auto* sec = RowCast<CLSecurity>(row);
        if (!sec)
            return 0;
        const bool cross = m_nTableCode == TableCode::CROSSRATES;
        if (row->m_bNew) {
            if (!cross) {
                sec->BoardListed = MatchFilterList(sec->SECBOARD, s.BaseBoards()) ? 1 : 0;
                sec->ReptMarket = MatchFilterList(sec->MARKETCODE, QStringLiteral("REPT")) ? 1 : 0;
                if (sec->BoardListed)
                    s.MapBaseBoard(sec->SECCODE, sec->SECBOARD);
            }
            // The securities replicas of a slot carry the lookup maps.
            if (auto* mapped = dynamic_cast<CMappedList<CLSecurity, CTableBase>*>(this))
                mapped->MapRow(sec);
            if (!cross && s.MarketNumber() == 5)
                s.IndexOption(sec);
            sec->SHORTNAME.replace(QLatin1Char(' '), QLatin1Char('_'));
            sec->MarketKind = s.MarketNumber();
            sec->BoardRow = cross ? s.FindCrossBoard(sec->SECBOARD) : s.FindBoard(sec->SECBOARD);
            sec->IsCrossRate = cross ? 1 : 0;
            if (!cross)
                sec->KeyText = MakeSecurityKey(sec->SECBOARD, sec->SECCODE);
        }
        if (sec->PREVPRICE >= 1)
            sec->ChangePercent = ChangePercentOf(sec->CHANGE, sec->PREVPRICE);
        return 1;
    }
    case TableCode::ORDERS:
    case TableCode::STOPORDERS:
    case TableCode::NEGDEALS:
    case TableCode::QUOTES: {
        auto* order = RowCast<CLOrder>(row);
        if (!order)
            return 0;
        if (m_nTableCode != TableCode::QUOTES)
            AddClientCode(m_clientCodes, s.BrokerRef(), order->BROKERREF);
        CLSecurity* sec = m_nTableCode == TableCode::ORDERS ? SecurityByIdOrKey(s, *order)
                                                            : s.FindSecurity(order->SECBOARD, order->SECCODE, true);
        if (sec)
            CopyNameAndDecimals(*order, *sec);
        order->SecurityRow = sec;
        if (m_nTableCode == TableCode::ORDERS)
            order->ISSUENUMBER = s.IssueNumberOf(order->ISSUECODE);
        if (m_nTableCode == TableCode::NEGDEALS || m_nTableCode == TableCode::QUOTES)
            order->BALANCE = order->QUANTITY;
        return 1;
    }
    case TableCode::TRADES: {
        auto* trade = RowCast<CLTrade>(row);
        if (!trade)
            return 0;
        trade->SecurityRow = SecurityByIdOrKey(s, *trade);
        AddClientCode(m_clientCodes, s.BrokerRef(), trade->BROKERREF);
        trade->ISSUENUMBER = s.IssueNumberOf(trade->ISSUECODE());
        return 1;
    }
    case TableCode::ALL_TRADES: {
        auto* trade = RowCast<CLBaseTrade>(row);
        if (!trade)
            return 0;
        trade->SecurityRow = SecurityByIdOrKey(s, *trade);
        SetUnlinked(*row, trade->SecurityRow == nullptr);
        return 1;
    }
    case TableCode::ORDERBOOK: {
        auto* level = RowCast<CLQuotation>(row);
        if (!level)
            return 0;
        if (const CLSecurity* sec = s.FindSecurity(m_strOrderbookBoard, m_strOrderbookSecCode, true)) {
            level->SECBOARD = sec->SECBOARD;
            level->SECCODE = sec->SECCODE;
            CopyNameAndDecimals(*level, *sec);
        }
        return 1;
    }
    case TableCode::HOLDING: {
        // HOLDING and the tables that share its code.
        auto* holding = RowCast<CLHolding>(row);
        if (!holding)
            return 0;
        if (!s.SeesOtherPositions())
            holding->BROKERREF = s.BrokerRef();
        if (const CLSecurity* sec = s.FindSecurityByName(holding->SECCODE, true)) {
            holding->SECBOARD = sec->SECBOARD;
            holding->SHORTNAME = sec->GetDisplayNameSpaced();
            holding->PriceDecimals = sec->DECIMALS;
            holding->LotDecimals = sec->LOTDECIMALS;
            SetUnlinked(*row, false);
        } else {
            SetUnlinked(*row, true);
        }
        holding->ISSUENUMBER = s.IssueNumberOf(holding->ISSUECODE);
        return 1;
    }
    case TableCode::POSITIONS:
    case TableCode::RISK_INFO: {
        if (auto* positions = RowCast<CLPositions>(row); positions && !s.SeesOtherPositions())
            positions->BROKERREF = s.BrokerRef();
        return 0;
    }
    case TableCode::INDEXES: {
        auto* index = RowCast<CLIndex>(row);
        if (!index)
            return 0;
        if (index->LASTVALUE >= 1)
            index->ChangeRatio = ChangePercentOf(int64_t(index->CURRENTVALUE) - index->LASTVALUE, index->LASTVALUE);
        return 1;
    }
    case TableCode::REPORTS: {
        auto* report = RowCast<CLReport>(row);
        if (!report)
            return 0;
        CLSecurity* sec = s.FindSecurity(report->SECBOARD, report->SECCODE, true);
        if (sec) {
            report->SecurityName = sec->GetDisplayNameSpaced();
            report->SecurityDecimals = sec->DECIMALS;
            report->SecurityLotDecimals = sec->LOTDECIMALS;
        }
        report->LinkedSecurity = sec;
        return 1;
    }
    case TableCode::CLIENTCODES:
        // Only a replica with lookup maps files its client codes.
        if (CMappedRows* maps = CMappedRows::Of(this))
            maps->MapRowById(row);
        return 1;
    case TableCode::HISTORY:
    case TableCode::HISTORY_DAILY: {
        auto* bar = RowCast<CLBar>(row);
        if (!bar)
            return 0;
        bar->SecurityRow = s.FindSecurityByCode(bar->TICKER, true);
        SetUnlinked(*row, bar->SecurityRow == nullptr);
        return 1;
    }
    case TableCode::USTRADES: {
        auto* trade = RowCast<CLUsTrade>(row);
        if (!trade)
            return 0;
        AddClientCode(m_clientCodes, s.BrokerRef(), trade->BROKERREF);
        CLSecurity* sec = s.FindSecurity(trade->SECBOARD, trade->SECCODE, true);
        if (sec)
            CopyNameAndDecimals(*trade, *sec);
        trade->SecurityRow = sec;
        trade->BALANCE = trade->QUANTITY;
        return 1;
    }
    case TableCode::LEGAL_SECURITIES:
    case TableCode::LIQUID_SECURITIES: {
        auto* legal = RowCast<CLLegalSecurity>(row);
        if (!legal)
            return 0;
        CLSecurity* sec = s.FindSecurity(legal->SECBOARD, legal->SECCODE, true);
        if (!sec)
            sec = s.FindCrossRate(legal->SECBOARD, legal->SECCODE);
        legal->LinkedSecurity = sec;
        return 1;
    }
    case TableCode::NITE_SECURITIES: {
        auto* nite = RowCast<CLNiteSecurity>(row);
        if (!nite)
            return 0;
        nite->LinkedSecurity = s.FindSecurity(nite->SECBOARD, nite->SECCODE, true);
        return 1;
    }
    case TableCode::COMMON: {
        auto* common = RowCast<CLCommon>(row);
        if (!common)
            return 0;
        // By code alone; a removed or hidden security gives the row nothing.
        if (const CLSecurity* sec = s.FindSecurity(QString(), common->SECCODE, false)) {
            common->PriceDecimals = sec->DECIMALS;
            common->LotDecimals = sec->LOTDECIMALS;
        }
        return 1;
    }
    case TableCode::DELIVERY_REPORT: {
        auto* report = RowCast<CLDeliveryReport>(row);
        if (!report)
            return 0;
        CLSecurity* sec = s.FindSecurityByName(report->SECCODE, true);
        report->LinkedSecurity = sec;
        SetUnlinked(*row, sec == nullptr);
        return 1;
    }
    case TableCode::UPDATE_INFO: {
        auto* info = RowCast<CLUpdateInfo>(row);
        if (!info)
            return 0;
        if (s.AutoCheckForUpdates() && !g_updateCheckStarted
            && CompareVersionTexts(info->VERSION, s.ProgramBuildText()) > 0
            && info->FILENAME.trimmed().compare(QLatin1String("update.exe"), Qt::CaseInsensitive) == 0) {
            g_updateCheckStarted = true;
            s.PostCheckUpdates();
        }
        return 1;
    }
    default:
        return 0;
    }
}

void CTableBase::DropReferenceLinks(int referenceTableCode)
{
    const bool securities =
        referenceTableCode == TableCode::SECURITIES || referenceTableCode == TableCode::CROSSRATES;
    const bool boards = referenceTableCode == TableCode::BOARDS || referenceTableCode == TableCode::CROSSBOARDS;
    QMutexLocker lock(&m_cs);
    for (CItem* row : *this) {
        if (boards) {
            if (auto* sec = RowCast<CLSecurity>(row))
                sec->BoardRow = nullptr;
            continue;
        }
        if (!securities)
            continue;
        if (auto* order = RowCast<CLOrder>(row))
            order->SecurityRow = nullptr;
        else if (auto* trade = RowCast<CLBaseTrade>(row))
            trade->SecurityRow = nullptr;
        else if (auto* us = RowCast<CLUsTrade>(row))
            us->SecurityRow = nullptr;
        else if (auto* bar = RowCast<CLBar>(row))
            bar->SecurityRow = nullptr;
        else if (auto* report = RowCast<CLReport>(row))
            report->LinkedSecurity = nullptr;
        else if (auto* legal = RowCast<CLLegalSecurity>(row))
            legal->LinkedSecurity = nullptr;
        else if (auto* nite = RowCast<CLNiteSecurity>(row))
            nite->LinkedSecurity = nullptr;
        else if (auto* delivery = RowCast<CLDeliveryReport>(row))
            delivery->LinkedSecurity = nullptr;
    }
}

void CTableBase::RelinkRows()
{
    if (!m_pSession)
        return;
    {
        QMutexLocker lock(&m_cs);
        for (CItem* row : *this) {
            // Only the every-row steps: filing and counting belong to the read
            // that created the row.
            const uint8_t wasNew = row->m_bNew;
            row->m_bNew = 0;
            LinkRow(row);
            row->m_bNew = wasNew;
            if (auto* sec = RowCast<CLSecurity>(row))
                sec->BoardRow = sec->IsCrossRate ? m_pSession->FindCrossBoard(sec->SECBOARD)
                                                 : m_pSession->FindBoard(sec->SECBOARD);
        }
    }
    if (m_items.Sink())
        RefreshView(true, false);
}
