/*
 * Builds the inputs the history chart tests run on. DailyRows makes up prices, DataFile encodes
 * the masked fields through Mbf, and WriteDailySecurity puts the result into a Folder beside its
 * directory file. The other helpers record settings calls, save screenshots and fill a slot's
 * tables by hand. The table helpers only append rows, so a chart that is already open takes them
 * in once the test sends the session's notice.
 */
#include "ChartFixture.h"

#include "app/MainFrame.h"
#include "session/RequestSocket.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tests/metastock/support/MsFixtures.h"

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QtEndian>

#include <bit>
#include <cmath>

namespace chartfix {

uint32_t Mbf(float value)
{
    const uint32_t ieee = std::bit_cast<uint32_t>(value);
    const uint32_t exponent = (ieee >> 23) & 0xFF;
    // Denormals have a zero exponent field too, so they become zero as well, and -0.0 loses its
    // sign.
    if (exponent == 0)
        return 0;
    const uint32_t sign = ieee >> 31;
    // The exponent grows by 2, from IEEE's bias of 127 to 129, and the sign moves below it to bit
    // 23. For 1.0f (0x3F800000) 127 becomes 129, which gives 0x81000000.
    return ((exponent + 2) << 24) | (sign << 23) | (ieee & 0x7FFFFF);
}

QByteArray DataFile(uint8_t mask, const std::vector<Row>& rows, int headerCount)
{
    int fields = 0;
    for (int bit = 0; bit < 8; ++bit)
        fields += (mask >> bit) & 1;
    // The header is as wide as one row: mask 0x3F has six fields, so 24 bytes. The mask needs at
    // least one bit, because the count goes into bytes 2 and 3.
    QByteArray bytes(4 * fields, '\0');
    qToLittleEndian<uint16_t>(uint16_t(headerCount >= 0 ? headerCount : int(rows.size()) + 1), bytes.data() + 2);
    // The fields of a row always follow each other in this order; the mask
    // says which are there (0x01 date, 0x80 time, 0x20 open, 0x02 high,
    // 0x04 low, 0x08 close, 0x10 volume, 0x40 open interest).
    const uint8_t order[] = {0x01, 0x80, 0x20, 0x02, 0x04, 0x08, 0x10, 0x40};
    for (const Row& r : rows) {
        const float values[] = {r.date, r.time, r.open, r.high, r.low, r.close, r.volume, r.openInterest};
        for (int i = 0; i < 8; ++i) {
            if (!(mask & order[i]))
                continue;
            char word[4];
            qToLittleEndian<uint32_t>(Mbf(values[i]), word);
            bytes.append(word, 4);
        }
    }
    return bytes;
}

Row DailyRow(const QDate& date, float open, float high, float low, float close, float volume)
{
    Row r;
    // 8 January 2024 gives 124 * 10000 + 100 + 8 = 1240108, small enough for a float to hold
    // exactly.
    r.date = float((date.year() - 1900) * 10000 + date.month() * 100 + date.day());
    r.open = open;
    r.high = high;
    r.low = low;
    r.close = close;
    r.volume = volume;
    return r;
}

master_record WriteDailySecurity(const Folder& folder, int rows)
{
    msfix::Security s;
    s.fileNumber = 1;
    s.symbol = "BRVK";
    s.name = "Brenvik Shipyards";
    s.interval = 'D';
    s.mask = 0x3F;   // date, open, high, low, close, volume
    folder.Write(QStringLiteral("EMASTER"), msfix::DirectoryFile(192, {msfix::EMasterRecord(s, s.name)}));
    folder.Write(QStringLiteral("F1.DAT"), DataFile(s.mask, DailyRows(QDate(2024, 1, 8), rows)));
    // Normalised from the same record that went into EMASTER, so the caller's copy agrees with the
    // folder.
    return NormalizeEMasterRecord(0, msfix::EMasterRecord(s, s.name));
}

// Nothing here is random: prices and volumes depend on the index alone, so equal arguments give
// equal rows.
std::vector<Row> DailyRows(const QDate& first, int count)
{
    std::vector<Row> rows;
    QDate day = first;
    double price = 118.40;
    for (int i = 0; i < count; ++i) {
        // Runs before each row, so a first day on a weekend also moves to Monday.
        while (day.dayOfWeek() > 5)
            day = day.addDays(1);
        // A slow swing with a trend and day-to-day noise.
        const double open = price;
        // Each close is the next row's open. Row 0 opens at 118.40 and closes at 118.40 * 1.0046,
        // about 118.94.
        const double close = open * (1.0 + 0.012 * std::sin(i * 0.37) + 0.004 * std::cos(i * 1.9) + 0.0006);
        const double high = std::max(open, close) * (1.0 + 0.004 + 0.003 * std::fabs(std::sin(i * 2.3)));
        const double low = std::min(open, close) * (1.0 - 0.004 - 0.003 * std::fabs(std::cos(i * 1.7)));
        const float volume = float(150000 + 60000 * std::fabs(std::sin(i * 0.8)) + 1000 * (i % 7));
        rows.push_back(DailyRow(day, float(open), float(high), float(low), float(close), volume));
        price = close;
        day = day.addDays(1);
    }
    return rows;
}

void Folder::Write(const QString& name, const QByteArray& bytes) const
{
    QFile file(QDir(m_dir.path()).filePath(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

void CRecordingStore::LoadSettings(CChartView& view)
{
    // Recorded before the early return, so tests see the call even when the view's settings are
    // left alone.
    m_calls.push_back("LoadSettings");
    if (!m_bNewChartSettings)
        return;
    view.m_nScaleX = 3;
    view.m_nCompression = 3;
    view.m_nAutoScrollX = 1;
    view.m_plot.m_bAutoScaleX = true;
    view.m_plot.m_series[0].m_nBarStyle = 3;
    view.m_plot.m_series[0].m_bTrackLast = true;
    view.m_plot.m_panes[0].m_bGradientFill = true;
    view.m_plot.m_panes[0].m_bGrid = false;
}

void Shot(QWidget* window, const QString& name)
{
    QDir().mkpath(QStringLiteral(VL_SCREENSHOT_DIR "/historychart"));
    EXPECT_FALSE(SaveScreenshot(window, QStringLiteral("historychart/") + name).isEmpty()) << name.toStdString();
}

CLSecurity* AddSecurity(CRequestSocket& s, const QString& board, const QString& code, const QString& shortName,
                        int decimals, int trades)
{
    auto* row = new CLSecurity();
    row->SECBOARD = board;
    row->SECCODE = code;
    row->SHORTNAME = shortName;
    row->DECIMALS = decimals;
    row->NUMTRADES = trades;
    row->PREVPRICE = 10000;
    // The list holds this very row, so tests can compare the returned pointer with the one a chart
    // has bound.
    s.m_SECURITIES.AddTail(row);
    s.m_SECURITIES.MapRow(row);
    return row;
}

void AddBoard(CRequestSocket& s, const QString& board)
{
    auto* row = new CLBoard();
    row->BOARDID = board;
    s.m_BOARDS.AddTail(row);
}

CLBaseTrade* AddTrade(CRequestSocket& s, int64_t number, int64_t time, const QString& board, const QString& code,
                      int32_t price, int64_t quantity, uint8_t kind)
{
    // Numbers are not checked for order or repeats, so a test can add stale trades on purpose. The
    // price is an integer scaled by the security's decimals: 12345 with two is charted as 123.45.
    auto* row = new CLBaseTrade();
    row->TRADENO = number;
    row->TRADETIME = time;
    row->SECBOARD = board;
    row->SECCODE = code;
    row->PRICE = price;
    row->QUANTITY = quantity;
    row->TRADETYPE = kind;
    s.m_ALL_TRADES.AddTail(row);
    return row;
}

} // namespace chartfix
