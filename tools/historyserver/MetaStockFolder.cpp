/*
 * Turns the market's past candles into daily rows and stores them as MetaStock securities in one
 * folder. Old MetaStock files go first, then the securities are taken one after another: their
 * days are folded into rows, the rows are handed to a database object, and that object writes
 * them. The date range is worked out once, so the securities share the same first day and the same
 * excluded last day. A security without rows is passed over, while a failed write ends the run at
 * once.
 */
#include "tools/historyserver/MetaStockFolder.h"

#include "metastock/MsDatabase.h"
#include "tools/gateway/PastDays.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace historyserver {

namespace {

// Minutes count from midnight: 615 becomes 10:15. The value must stay within 0 to 1439, since
// QTime is invalid beyond that.
QDateTime AtUtc(const QDate& day, int minute = 0)
{
    return QDateTime(day, QTime(minute / 60, minute % 60), Qt::UTC);
}

// The rows of one security: a row per session, oldest first.
std::vector<UNIDATA> DailyRows(const gateway::Scenario& scenario, const gateway::SecuritySetup& security,
                               const QDate& first, const QDate& today)
{
    std::vector<UNIDATA> rows;
    // The market's own day is left out, because its session is not yet a past one.
    for (QDate day = first; day < today; day = day.addDays(1)) {
        const std::vector<gateway::PastCandle> candles = gateway::PastDayCandles(scenario, security.board, security.code, day);
        // A day without candles gives no row, so the rows may skip dates; the front() and back()
        // calls below also rely on this check.
        if (candles.empty())
            continue;
        UNIDATA row;
        row.date = OleDateToMsDateTime(AtUtc(day)).date;
        row.open = float(candles.front().open);
        row.close = float(candles.back().close);
        // Open and close come from the first and last candle, so the candles must be in time
        // order. The volume is summed in double and narrowed to float once, at the end.
        double high = candles.front().high, low = candles.front().low, volume = 0;
        for (const gateway::PastCandle& c : candles) {
            high = std::max(high, c.high);
            low = std::min(low, c.low);
            volume += c.volume;
        }
        row.high = float(high);
        row.low = float(low);
        row.volume = float(volume);
        rows.push_back(row);
    }
    return rows;
}

// MetaStock files an earlier run left: a folder holds each security once.
void RemoveMetaStockFiles(const QString& folder)
{
    QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral("Master"), QStringLiteral("EMaster"), QStringLiteral("XMaster"),
                                             QStringLiteral("F*.dat"), QStringLiteral("F*.mwd")},
                                            QDir::Files);
    for (const QString& name : names)
        dir.remove(name);
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.compare(QStringLiteral("master"), Qt::CaseInsensitive) == 0
            || name.compare(QStringLiteral("emaster"), Qt::CaseInsensitive) == 0
            || name.compare(QStringLiteral("xmaster"), Qt::CaseInsensitive) == 0)
            dir.remove(name);
}

} // namespace

bool WriteMetaStockFolder(const gateway::Scenario& scenario, const QString& folder, int days, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return fail(QStringLiteral("cannot make the folder '%1'").arg(folder));
    RemoveMetaStockFiles(folder);
    const QDate today = gateway::MarketDay(scenario);
    // A value of 0 becomes 1, and one above kPastDaysKept is cut to it. With 1, the loop in
    // DailyRows sees just the day before today.
    const QDate first = today.addDays(-std::clamp(days, 1, gateway::kPastDaysKept));
    const QList<gateway::SecuritySetup> securities =
        scenario.securities.isEmpty() ? gateway::DemoSecurities() : scenario.securities;
    QStringList written;
    for (const gateway::SecuritySetup& security : securities) {
        // A security is listed once, on the first board it trades on.
        if (written.contains(security.code))
            continue;
        std::vector<UNIDATA> rows = DailyRows(scenario, security, first, today);
        if (rows.empty())
            continue;
        // The rows are oldest first, so a cut to kMaxMsRows keeps the oldest ones.
        rows.resize(std::min(rows.size(), size_t(kMaxMsRows)));
        CMsDatabase database(security.code, folder, security.board, security.code, 0);
        const QDateTime start = AtUtc(first, gateway::kPastSessionOpenMinute);
        const QDateTime end = AtUtc(first, gateway::kPastSessionOpenMinute + gateway::kPastSessionMinutes);
        // Must be read before the rows are moved into the database below.
        const QDateTime firstDate = MsDateTimeToOleDate(rows.front().date, 0);
        // Daily rows with the opening price and without open interest.
        if (!database.CreateSecurityRecords(security.name, security.code, 1, QString(), firstDate, start, end, true, false))
            return fail(QStringLiteral("cannot describe %1").arg(security.code));
        database.m_rows = std::move(rows);
        database.m_bModified = 1;
        // The data is written only once the security has been added. On failure the securities
        // written before this one stay in the folder.
        if (!database.AddSecurity() || !database.WriteData())
            return fail(database.m_strError);
        written << security.code;
    }
    if (written.isEmpty())
        return fail(QStringLiteral("the market has no past sessions to write"));
    return true;
}

} // namespace historyserver
