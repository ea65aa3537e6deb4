// The MetaExport workbook of an ALL_TRADES window: the trades of the
// security the window filters on, as time bars (open, high, low, close,
// volume) under a title row and the column names.
#include "resources/strings/StringTable.h"
#include "session/RequestSocket.h"
#include "tablemodel/ShownClock.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tableviews/export/ExportWorkbook.h"
#include "tableviews/export/TableExport.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace {

constexpr int kConvertingText = 2341;

bool IsAllTrades(const QString& tableName) { return tableName == QLatin1String("ALL_TRADES"); }

// The start of the bar of length `period` seconds that holds the time.
int64_t BarStart(int64_t time, int64_t period)
{
    int64_t q = time / period;
    if (time % period < 0)
        --q;
    return q * period;
}

int64_t Saturated(__int128 v)
{
    constexpr __int128 top = std::numeric_limits<int64_t>::max(), bottom = std::numeric_limits<int64_t>::min();
    return int64_t(std::clamp(v, bottom, top));
}

} // namespace

CLSecurity* CTableExport::FindFilterSecurity() const
{
    const CTableBase* table = m_view.Table();
    if (!table || table->FilterBoardID.isEmpty() || table->FilterSecCode.isEmpty())
        return nullptr;
    ITableSession* session = table->Session();
    if (!session)
        return nullptr;
    if (CLSecurity* security = session->FindSecurity(table->FilterBoardID, table->FilterSecCode, true))
        return security;
    // The filter bar's list names a security as the window shows it: its
    // short name, or its code in brackets, marked " [exp]" when it is
    // exported. The filter names one security when every trade the window
    // lists is of that one, on the filter's board, under that name.
    QString name = table->FilterSecCode;
    if (name.endsWith(QLatin1String(" [exp]")))
        name.chop(6);
    auto namedBy = [&name](const CLBaseTrade& trade) {
        const QString code = trade.SECCODE.trimmed();
        return name == code || name == QLatin1Char('[') + code + QLatin1Char(']')
               || (trade.SecurityRow && name == trade.SecurityRow->GetDisplayName());
    };
    const CLBaseTrade* first = nullptr;
    const CListItems& items = table->Items();
    for (int i = 0; i < items.Count(); ++i) {
        const CItem* row = items.RowAt(i);
        if (!row || (row->m_nKind != CLBaseTrade::kKind && row->m_nKind != CLTrade::kKind))
            return nullptr;
        const auto* trade = static_cast<const CLBaseTrade*>(row);
        if (!first) {
            if (trade->SECBOARD != table->FilterBoardID || !namedBy(*trade))
                return nullptr;
            first = trade;
        } else if (trade->SECBOARD != first->SECBOARD || trade->SECCODE != first->SECCODE) {
            return nullptr;
        }
    }
    return first ? session->FindSecurity(first->SECBOARD, first->SECCODE, true) : nullptr;
}

bool CTableExport::SaveMetaExportTo(const QString& ticker, const QString& path, int filterIndex)
{
    if (!IsAllTrades(m_view.TableName()))
        return false;
    bool written = false;
    if (ReportFormatOf(path) == ReportFormat::Workbook) {
        const CRequestSocket* slot = m_view.Slot();
        m_host.BeginWaitCursor();
        written = WriteMetaExport(ticker, path, slot && slot->m_nConvertSelection != 0);
        m_host.EndWaitCursor();
    }
    SaveReportFileChoice(QStringLiteral("Metastock\\") + m_view.TableName(), ChoiceAfterSave(path, filterIndex));
    return written;
}

void CTableExport::WriteMetaExportBar(CExcelWorksheet& sheet, int row, const QString& ticker, TimeValue start,
                                      int32_t open, int32_t high, int32_t low, int32_t close, int64_t volume,
                                      int decimals, int volumeType, const QDate& today,
                                      const TableTimeSettings& clock)
{
    const double x = DecimalScale(decimals);
    // The ticker and the time stay text, whatever they look like.
    sheet.SetCellText(0, row, ticker, 0, 0);
    sheet.SetCellText(1, row, QStringLiteral("I"), 0, 0);
    // The cell takes a moment of this machine's day; its noon is that day
    // whatever the hour.
    sheet.SetCellDate(2, row, QDateTime(today, QTime(12, 0)).toSecsSinceEpoch(), 0, 0);
    sheet.SetCellText(3, row, ShownTimeText(clock, start), 0, 0);
    sheet.SetCellDouble(4, row, open / x, 0, 0);
    sheet.SetCellDouble(5, row, high / x, 0, 0);
    sheet.SetCellDouble(6, row, low / x, 0, 0);
    sheet.SetCellDouble(7, row, close / x, 0, 0);
    sheet.SetCellDouble(8, row, volumeType == 2 ? double(volume) / x : double(volume), 0, 0);
}

bool CTableExport::WriteMetaExport(const QString& ticker, const QString& path, bool selection)
{
    CTableBase* table = m_view.Table();
    const CLSecurity* security = IsAllTrades(m_view.TableName()) ? FindFilterSecurity() : nullptr;
    if (!table || !security)
        return false;
    const CRequestSocket* slot = m_view.Slot();
    const int minutes = slot ? slot->m_nMinutesPerBar : 1;
    const int volumeType = slot ? slot->m_nConvVolumeType : 1;
    // A lot divider of 0 counts as 1 rather than dividing by zero.
    const int64_t lotSize = security->LOTSIZE;
    const int64_t lotDivider = security->LOTDIVIDER != 0 ? security->LOTDIVIDER : 1;
    // The trades of the security the filter names, however the filter
    // names it.
    const QString board = security->SECBOARD;
    const QString code = security->SECCODE;

    std::unique_ptr<IExportProgress> progress =
        Progress(kConvertingText, ticker, (selection ? m_view.SelectedCount() : m_view.ItemCount()) + 2);
    ExportWorkbook wb;
    if (!wb.Create()) {
        Fail(QString::fromLatin1(kNoSpreadsheetText), QString());
        return false;
    }
    BusyScope busy(*this);
    try {
        wb.Open();
        CExcelWorksheet& sh = wb.sheet;
        sh.SetCellText(0, 0, QStringLiteral("MetaExport data file for \"") + ticker + u'"', 0, 0);
        if (progress)
            progress->StepIt();
        const char* names[] = {"TICKER", "PER", "DATE", "TIME", "OPEN", "HIGH", "LOW", "CLOSE", "VOLUME"};
        for (int c = 0; c < 9; ++c)
            sh.SetCellText(c, 1, QString::fromLatin1(names[c]), 1, 0);
        if (progress)
            progress->StepIt();

        // The bars stand on the clock the slot's tables show trades on: they
        // begin at its whole periods, their times read as All Trades reads
        // them, and the day is its today.
        const TableTimeSettings clock = slot ? slot->TimeSettings() : TableTimeSettings{};
        const TimeValue now = m_host.CurrentTime().toSecsSinceEpoch();
        const int64_t shift = ShownClockShift(clock, now);
        const QDate today = QDateTime::fromSecsSinceEpoch(now + clock.clockDifference - shift, Qt::UTC).date();
        const int64_t period = int64_t(minutes) * 60;
        int r = 2;
        bool inBar = false;
        int64_t start = 0;
        int32_t open = 0, high = 0, low = 0, close = 0;
        int64_t volume = 0;
        int decimals = 0;
        auto write = [&] {
            WriteMetaExportBar(sh, r++, ticker, start, open, high, low, close, volume, decimals, volumeType, today, clock);
        };
        for (CItem* row : *table) {
            if (!row || (row->m_nKind != CLBaseTrade::kKind && row->m_nKind != CLTrade::kKind))
                continue;
            const auto* t = static_cast<const CLBaseTrade*>(row);
            if (t->SECBOARD != board || t->SECCODE != code)
                continue;
            if (selection) {
                const int item = table->FindItemByRow(t);
                if (item < 0 || !m_view.IsItemSelected(item))
                    continue;
            }
            int64_t tradeVolume = 0;
            switch (volumeType) {
            case 0: tradeVolume = t->QUANTITY; break;
            case 1: tradeVolume = Saturated(__int128(t->QUANTITY) * lotSize / lotDivider); break;
            case 2: tradeVolume = t->VALUE; break;
            default: break;
            }
            decimals = t->SecurityRow ? t->SecurityRow->DECIMALS : 0;
            if (period <= 0) {
                start = t->TRADETIME;
                open = high = low = close = t->PRICE;
                volume = tradeVolume;
                write();
            } else {
                if (!inBar) {
                    start = BarStart(t->TRADETIME - shift, period) + shift;
                    open = high = low = close = t->PRICE;
                    volume = 0;
                    inBar = true;
                } else if (t->TRADETIME >= start + period) {
                    // The bar is over: flat bars carry its close through
                    // the periods without trades, and a trade at the very
                    // start of a period opens that period's bar.
                    write();
                    start += period;
                    open = high = low = close;
                    volume = 0;
                    while (start + period <= t->TRADETIME) {
                        write();
                        start += period;
                    }
                }
                // A trade earlier than the bar (the replica's order is not
                // always the time order) joins the bar under way.
                close = t->PRICE;
                high = std::max(high, t->PRICE);
                low = std::min(low, t->PRICE);
                volume += tradeVolume;
            }
            if (progress)
                progress->StepIt();
        }
        // The bar under way had a trade: write it, whatever its volume.
        if (period > 0 && inBar)
            write();
        wb.SaveCopyAs(path);
        return true;
    } catch (...) {
        ReportSpreadsheetFailure();
        wb.Abandon();
        return false;
    }
}
