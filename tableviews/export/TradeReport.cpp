// The trade report of a TRADES window: the trades grouped by client
// reference and, within a client, by security in the order of the slot's
// SECURITIES replica, buys and sells apart with their subtotals, and a net
// total; as list-separator text or as a workbook.
#include "core/DateTimeText.h"
#include "core/ScaledDecimal.h"
#include "core/TextHelpers.h"
#include "core/iface/MicexCodes.h"
#include "core/iface/MicexIface.h"
#include "platform/Exceptions.h"
#include "resources/strings/StringTable.h"
#include "session/RequestSocket.h"
#include "tablemodel/ShownClock.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tableviews/export/ExportWorkbook.h"
#include "tableviews/export/TableExport.h"

#include <QSaveFile>

#include <array>

namespace {

constexpr int kCreatingReportText = 2342;

// What the report keeps of a trade. Everything is copied when the report
// starts: it pumps messages while it runs, and a refresh may change or free
// the replica's rows meanwhile.
struct ReportTrade {
    // group is derived from BROKERREF in CollectReport and may be empty; such trades form a group
    // of their own.
    QString board, code, buySell, group;
    TimeValue time = 0;
    int32_t price = 0;
    int64_t quantity = 0;
    int64_t value = 0;      // VALUE, for the text
    int64_t bookValue = 0;  // VALUE or the computed value, for the workbook
};

// What the report needs of a security. PRICE is scaled by decimals alone, VALUE, unless typed in
// hundredths, by decimals and lotDecimals together, so the two are kept apart.
struct ReportSecurity {
    QString board, code, name;
    int32_t decimals = 0;
    int32_t lotDecimals = 0;
};

struct ReportData {
    std::vector<ReportTrade> trades;
    std::vector<ReportSecurity> securities;
    std::vector<QString> groups;  // in report order
    // Trades by group, board and code, in the order of the trades.
    QHash<QString, std::vector<int>> index;
    bool valueInHundredths = false;
    TableTimeSettings time;
};

// The separator keeps the parts from running into each other: without it group "AB" with board "C"
// and group "A" with board "BC" would share one key. Filing a trade and looking it up both go
// through here, so they agree on the order of the parts.
QString IndexKey(const QString& group, const QString& board, const QString& code)
{
    return group + QChar(0x1F) + board + QChar(0x1F) + code;
}

// The group keys in the order a 17-bucket string map would list them,
// reversed: bucket 16 down to 0, within a bucket by first appearance.
std::vector<QString> ReportGroupOrder(const std::vector<ReportTrade>& trades)
{
    std::array<std::vector<QString>, 17> buckets;
    QSet<QString> seen;
    for (const ReportTrade& t : trades) {
        if (seen.contains(t.group))
            continue;
        seen.insert(t.group);
        // The hash starts at 0, takes each UTF-16 unit as h * 33 + unit and wraps at 32 bits. "A"
        // is 65, bucket 14; "B" is 66, bucket 15; "AB" is 65 * 33 + 66 = 2211, bucket 1, so the
        // three are listed as B, A, AB. An empty group stays at 0 and lands in bucket 0, the last
        // one walked.
        uint32_t h = 0;
        for (QChar c : t.group)
            h = h * 33 + c.unicode();
        buckets[h % 17].push_back(t.group);
    }
    std::vector<QString> order;
    for (int b = 16; b >= 0; --b)
        order.insert(order.end(), buckets[size_t(b)].begin(), buckets[size_t(b)].end());
    return order;
}

// An amount in hundredths of the money unit: VALUE as it is when the
// description types it so, else rescaled by the security's decimals.
int64_t Hundredths(int64_t value, bool inHundredths, const ReportSecurity& s)
{
    if (inHundredths)
        return value;
    // Multiplied before it is divided, so that the two places are not lost, and in 128 bits, as
    // value * 100 can pass 64. With decimals 2 and lotDecimals 2 a value of 1234567 gives
    // 123456700 / 10000 = 12345, that is 123.45; the division cuts toward zero.
    const __int128 scaled = __int128(value) * 100 / PowerOfTen(s.decimals + s.lotDecimals);
    constexpr __int128 top = std::numeric_limits<int64_t>::max(), bottom = std::numeric_limits<int64_t>::min();
    // A result beyond 64 bits is held at the nearest limit; a plain cast would turn it into an
    // unrelated number.
    return int64_t(std::clamp(scaled, bottom, top));
}

// Buys count their quantity up and their money out.
void Signed(const ReportTrade& t, int64_t amount, int64_t& quantity, int64_t& money)
{
    // Whatever is not exactly "B" counts as a sale. A buy of 10 for 1500.00 becomes quantity 10
    // and money -150000 hundredths, a sale of 4 for 700.00 becomes -4 and 70000; summed they give
    // the net 6 and -80000.
    const bool buy = t.buySell == QLatin1String("B");
    quantity = buy ? t.quantity : -t.quantity;
    money = buy ? -amount : amount;
}

QString CsvField(const QString& text, QChar separator)
{
    // Quotes are added just where the text holds the separator, a quote or a line break. Inner
    // quotes are doubled, so A"B becomes "A""B".
    if (!text.contains(separator) && !text.contains(u'"') && !text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    return u'"' + QString(text).replace(QLatin1String("\""), QLatin1String("\"\"")) + u'"';
}

} // namespace

// The trades of the report, the securities and groups it walks.
static ReportData CollectReport(IExportView& view, bool filtered)
{
    ReportData data;
    CTableBase* table = view.Table();
    if (!table)
        return data;
    ITableSession* session = table->Session();
    const bool ownBrokerRef = session && !session->BrokerRef().isEmpty();
    if (session)
        data.time = session->TimeSettings();
    // The field's description decides for the whole table how VALUE is scaled. Without the field
    // the flag stays false, and Hundredths rescales by the security's decimals.
    if (const CMicexField* f = table->FindFieldDesc(FieldCode::VALUE))
        data.valueInHundredths = f->m_nType == 20 || f->m_nType == 21;

    auto take = [&](const CItem* row) {
        // The kind is compared first because the static_cast below checks nothing; null rows and
        // rows of another kind are passed over.
        if (!row || row->m_nKind != CLTrade::kKind)
            return;
        const auto& t = *static_cast<const CLTrade*>(row);
        ReportTrade r;
        r.board = t.SECBOARD;
        r.code = t.SECCODE;
        r.buySell = t.BUYSELL;
        r.time = t.TRADETIME;
        r.price = t.PRICE;
        r.quantity = t.QUANTITY;
        r.value = t.VALUE;
        r.bookValue = t.GetValue();
        // Without a broker reference of its own the slot reports each
        // client as the part up to its first "/".
        const QString ref = t.BROKERREF.trimmed();
        r.group = ownBrokerRef ? ref : TextThroughSlash(ref);
        data.trades.push_back(std::move(r));
    };
    // Filtered takes the rows the view lists, in the view's order, otherwise the whole table in
    // its own. That order carries through to the lines of a security and to the first appearance
    // of the groups.
    if (filtered) {
        for (int i = 0; i < view.ItemCount(); ++i)
            take(view.ItemRow(i));
    } else {
        for (const CItem* row : *table)
            take(row);
    }
    // Positions are filed in rising order, so the trades of one key keep the order in which they
    // were taken.
    for (int i = 0; i < int(data.trades.size()); ++i) {
        const ReportTrade& t = data.trades[size_t(i)];
        data.index[IndexKey(t.group, t.board, t.code)].push_back(i);
    }
    data.groups = ReportGroupOrder(data.trades);
    // The writers look trades up by walking this list, so it decides both the order of the
    // securities and which trades are written: one whose board and code are not in it gets no line
    // and no share in the totals. Without a slot the list stays empty.
    if (CRequestSocket* slot = view.Slot()) {
        for (const CItem* row : slot->m_SECURITIES) {
            const auto* s = dynamic_cast<const CLSecurity*>(row);
            if (!s)
                continue;
            data.securities.push_back({s->SECBOARD, s->SECCODE, s->GetDisplayName(), s->DECIMALS, s->LOTDECIMALS});
        }
    }
    return data;
}

// The trades of one group and security as far as the user let the report
// look: Escape ends the look at this security's trades.
static std::vector<const ReportTrade*> TradesOf(const ReportData& data, const QString& group, const ReportSecurity& s,
                                                IExportHost& host)
{
    // The pointers lead into data.trades, so the result must not outlive data. A group with no
    // trade in the security gives an empty list.
    std::vector<const ReportTrade*> out;
    const auto it = data.index.constFind(IndexKey(group, s.board, s.code));
    if (it == data.index.cend())
        return out;
    for (int i : *it) {
        // Asked before each trade is taken, so Escape at the first leaves the list empty. It ends
        // this one lookup: the writers go on to the next security, and the sums cover just the
        // trades returned.
        if (host.PumpMessagesUntilEscape())
            break;
        out.push_back(&data.trades[size_t(i)]);
    }
    return out;
}

bool CTableExport::WriteTradeReport(const QString& path, bool filtered)
{
    // TradesOf pumps messages while a report runs, so a command can arrive in the middle of one;
    // it is turned away here before a file is touched.
    if (IsExportBusy())
        return false;
    switch (ReportFormatOf(path)) {
    case ReportFormat::Csv:
        return WriteTradeReportCsv(path, filtered);
    case ReportFormat::Workbook:
        return WriteTradeReportSpreadsheet(path, filtered);
    case ReportFormat::None:
        break;
    }
    return false;
}

bool CTableExport::SaveTradeReportTo(const QString& path, int filterIndex, bool filtered)
{
    if (m_view.TableName() != QLatin1String("TRADES") || IsExportBusy())
        return false;
    bool written = false;
    {
        m_host.BeginWaitCursor();
        written = WriteTradeReport(path, filtered);
        m_host.EndWaitCursor();
    }
    // The choice is stored whether or not the report was written.
    SaveReportFileChoice(QStringLiteral("Reports\\TRADES"), ChoiceAfterSave(path, filterIndex));
    return written;
}

bool CTableExport::WriteTradeReportCsv(const QString& path, bool filtered)
{
    // QSaveFile writes beside the target and puts the new file in its place at commit(), so a
    // failure before that leaves an existing report as it was. Where no file can be created beside
    // it, the fallback writes straight into the target, and this does not hold.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly)) {
        Fail(QStringLiteral("Cannot create file:\n%1").arg(path), QStringLiteral("Error"), file.errorString());
        return false;
    }
    BusyScope busy(*this);
    const QChar s = ExportListSeparator();
    const QString S(s);
    const QString crlf = QStringLiteral("\r\n");
    try {
        const ReportData data = CollectReport(m_view, filtered);
        QString text;
        if (!data.trades.empty()) {
            text = QStringLiteral("Время") + S + QStringLiteral(" Инструмент") + S + QStringLiteral(" Сделка") + S
                   + QStringLiteral(" Цена") + S + QStringLiteral(" Кол-во") + S + QStringLiteral(" Сумма") + S
                   + QStringLiteral(" Счет\r\n");
            // One step for each pair of group and security, with or without trades: 3 groups and
            // 200 securities make 600 steps. The pointer may be null, hence the test before
            // StepIt.
            std::unique_ptr<IExportProgress> progress =
                Progress(kCreatingReportText, QString(), int(data.groups.size() * data.securities.size()));
            const TableTimeSettings& tz = data.time;
            int64_t totalQuantity = 0, totalAmount = 0;
            // Four empty fields put the sums under the fifth and sixth columns, quantity and
            // amount. The amount goes through CsvField in case its formatted text holds the list
            // separator.
            auto subtotal = [&](int64_t quantity, int64_t amount) {
                text += S + S + S + S + FormatScaled(quantity, 0, false, true) + S
                        + CsvField(FormatScaled(amount, 2, true, true), s) + crlf;
            };
            for (const QString& group : data.groups) {
                for (const ReportSecurity& sec : data.securities) {
                    const std::vector<const ReportTrade*> trades = TradesOf(data, group, sec, m_host);
                    // Buys first, then the rest. The test below compares with "B" as Signed does,
                    // so the block a line stands in and its sign agree.
                    for (const bool buys : {true, false}) {
                        int64_t sumQuantity = 0, sumAmount = 0;
                        int lines = 0;
                        for (const ReportTrade* t : trades) {
                            if ((t->buySell == QLatin1String("B")) != buys)
                                continue;
                            int64_t quantity = 0, amount = 0;
                            Signed(*t, Hundredths(t->value, data.valueInHundredths, sec), quantity, amount);
                            text += ShownTimeText(tz, t->time) + S
                                    + CsvField(sec.name, s) + S + CsvField(t->buySell, s) + S
                                    + FormatScaledInt(t->price, sec.decimals, false, true) + S
                                    + FormatScaled(quantity, 0, false, true) + S + FormatScaled(amount, 2, false, true)
                                    + S + CsvField(group, s) + crlf;
                            sumQuantity += quantity;
                            sumAmount += amount;
                            ++lines;
                        }
                        if (lines > 0)
                            subtotal(sumQuantity, sumAmount);
                        // Both passes add here with their signs, which makes the last line of the
                        // report a net figure and not a turnover.
                        totalQuantity += sumQuantity;
                        totalAmount += sumAmount;
                    }
                    if (progress)
                        progress->StepIt();
                }
                text += crlf;
            }
            subtotal(totalQuantity, totalAmount);
        }
        const QByteArray bytes = ExportTextEncoding().Encode(text);
        // A short write and a failed commit are thrown, so that they reach the trader through the
        // same message as other errors.
        if (file.write(bytes) != bytes.size() || !file.commit())
            throw CFileException(file.errorString(), path);
    } catch (const CException& e) {
        Fail(QStringLiteral("File Error: %1").arg(e.GetErrorMessage()), QStringLiteral("Error"));
        return false;
    } catch (...) {
        Fail(QStringLiteral("File Error: %1").arg(UnknownExceptionText()), QStringLiteral("Error"));
        return false;
    }
    return true;
}

bool CTableExport::WriteTradeReportSpreadsheet(const QString& path, bool filtered)
{
    ExportWorkbook wb;
    if (!wb.Create()) {
        Fail(QString::fromLatin1(kNoSpreadsheetText), QString());
        return false;
    }
    BusyScope busy(*this);
    try {
        wb.Open();
        const char* headings[] = {"Время", "Инструмент", "Сделка", "Цена", "Кол-во", "Сумма", "Счет"};
        for (int c = 0; c < 7; ++c)
            wb.sheet.SetCellText(c, 0, QString::fromUtf8(headings[c]), 1, 0);

        // The headings are already in row 0, so a report without trades is saved as a workbook
        // with just that row, while the text report is then left without headings too.
        const ReportData data = CollectReport(m_view, filtered);
        if (!data.trades.empty()) {
            std::unique_ptr<IExportProgress> progress =
                Progress(kCreatingReportText, QString(), int(data.groups.size() * data.securities.size()));
            const QString amountFormat = QStringLiteral("0.00");
            const TableTimeSettings& tz = data.time;
            CExcelWorksheet& sh = wb.sheet;
            // The next free row, below the headings. totals captures it by reference and moves it
            // on, so trade lines and sums share one counter.
            int r = 1;
            int64_t totalQuantity = 0, totalAmount = 0;
            auto totals = [&](int64_t quantity, int64_t amount) {
                sh.SetCellAt(4, r, FormatScaled(quantity, 0, false, false), QString(), 0, 0, QString());
                sh.SetCellAt(5, r, FormatScaled(amount, 2, false, false), amountFormat, 0, 0, QString());
                ++r;
            };
            for (const QString& group : data.groups) {
                for (const ReportSecurity& sec : data.securities) {
                    const int places = sec.decimals + sec.lotDecimals;
                    // One zero for each place: decimals 2 and lotDecimals 1 give "0.000". With no
                    // places the format is a plain "0", without a dangling point.
                    const QString priceFormat =
                        places > 0 ? QStringLiteral("0.") + QString(places, u'0') : QStringLiteral("0");
                    const std::vector<const ReportTrade*> trades = TradesOf(data, group, sec, m_host);
                    for (const char* side : {"B", "S"}) {
                        int64_t sumQuantity = 0, sumAmount = 0;
                        int lines = 0;
                        for (const ReportTrade* t : trades) {
                            if (t->buySell != QLatin1String(side))
                                continue;
                            int64_t quantity = 0, amount = 0;
                            // Takes bookValue where the text report takes VALUE, so the two can
                            // show different amounts for the same trade.
                            Signed(*t, Hundredths(t->bookValue, data.valueInHundredths, sec), quantity, amount);
                            // The time, the names and the client's reference
                            // stay text, whatever they look like.
                            sh.SetCellText(0, r, ShownTimeText(tz, t->time), 0, 0);
                            sh.SetCellText(1, r, sec.name, 0, 0);
                            sh.SetCellText(2, r, t->buySell, 0, 0);
                            sh.SetCellAt(3, r, FormatScaledInt(t->price, sec.decimals, false, false), priceFormat, 0, 0,
                                         QString());
                            sh.SetCellAt(4, r, FormatScaled(quantity, 0, false, false), QString(), 0, 0, QString());
                            sh.SetCellAt(5, r, FormatScaled(amount, 2, false, false), amountFormat, 0, 0, QString());
                            sh.SetCellText(6, r, group, 0, 0);
                            ++r;
                            sumQuantity += quantity;
                            sumAmount += amount;
                            ++lines;
                        }
                        if (lines > 0)
                            totals(sumQuantity, sumAmount);
                        totalQuantity += sumQuantity;
                        totalAmount += sumAmount;
                    }
                    if (progress)
                        progress->StepIt();
                }
                ++r;
            }
            totals(totalQuantity, totalAmount);
        }
        // Saved after the last cell is set; an exception on the way skips this line and ends in
        // the handler below, which reports it and abandons the workbook.
        wb.SaveCopyAs(path);
        return true;
    } catch (...) {
        ReportSpreadsheetFailure();
        wb.Abandon();
        return false;
    }
}
