// MetaStock bars of chart graphs: which data files a page reads, the rows
// as the field mask lays them out, local dates, the graph's multipliers,
// and a file read only whole and only once.
#include "support/ChartTest.h"
#include "support/LiveDataTest.h"
#include "tests/core/support/PinnedTimeZone.h"

#include "charts/Chart.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/LiveData.h"
#include "metastock/MsDataSource.h"
#include "metastock/MsFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <sys/file.h>

namespace {

// Rows are given as (date CYYMMDD, time HHMMSS, open, high, low, close,
// volume).
using Row = UNIDATA;

// Each test builds a master_record, writes a data file from it and points a graph at it, then
// calls the page's loader and checks its return value, the graph's loaded flag and its bars. Write
// and GraphOn must get the same record, since both the path and the row layout come from it.
class MetaStockBars : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureChartApplication(); }
    void SetUp() override
    {
        SetSystemColours(PinnedColours());
        // The slot array is handed over as a pointer to a fixture member, so TearDown takes it
        // back before that member is destroyed.
        SetSlotArray(&m_slots);
        ASSERT_TRUE(m_dir.isValid());
        m_page = m_chart.AddNewPage();
        m_security = m_slots.AddSecurity(0, QStringLiteral("TQBR"), QStringLiteral("BRVK"), 2, 1);
    }
    void TearDown() override
    {
        SetSlotArray(nullptr);
        SetSystemColours(SystemColours());
    }
    master_record Record(char interval, uint8_t mask, uint16_t number = 7, char kind = 'E') const
    {
        master_record r;
        r.kind = kind;
        r.fileNumber = number;
        r.fieldMask = mask;
        r.interval = interval;
        return r;
    }
    // The data file of the record: a header counting `counted` rows (the
    // rows given when -1), the rows by the mask, cut to `bytes` when given.
    QString Write(const master_record& r, const std::vector<Row>& rows, int counted = -1, qsizetype bytes = -1)
    {
        // The header takes the space of one row, and its count word at byte 2 holds the rows plus
        // one. Two rows under mask 0x1F give a 20-byte header with a count of 3, then 40 bytes of
        // rows.
        const int length = MsRowLength(r.fieldMask);
        QByteArray data(length, '\0');
        qToLittleEndian<uint16_t>(uint16_t((counted < 0 ? int(rows.size()) : counted) + 1), data.data() + 2);
        for (const Row& row : rows) {
            QByteArray bytesOfRow(length, '\0');
            MsRowToBytes(row, r.fieldMask, bytesOfRow.data());
            data += bytesOfRow;
        }
        if (bytes >= 0)
            data.truncate(bytes);
        const QString path = MsDataFilePath(m_dir.path(), r);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The data reaches the disk at the latest when the local QFile is destroyed on return, so
        // a load that follows sees the whole file.
        file.write(data);
        return path;
    }
    // A page of the period and a graph of the security reading the record.
    CGraph* GraphOn(int periodIndex, const master_record& r)
    {
        // The page's earlier graphs go first, so a graph pointer from a previous call must not be
        // used after this one.
        m_page->DeleteAllGraphs();
        m_page->m_nPeriodIndex = periodIndex;
        m_page->m_nInterval = PeriodIndexToSeconds(periodIndex);
        m_page->ResetData();
        CGraph* graph = AddLiveGraph(*m_page, 0, m_security->GetKey());
        graph->m_msSource = MakeMsDataSource(m_dir.path(), r);
        return graph;
    }

    // Declared first, so the zone is pinned before the other members are built and restored after
    // they are gone. The expected bar times are local ones and depend on it.
    PinnedTimeZone m_tz{"Europe/Moscow"};
    QTemporaryDir m_dir;
    LiveSlots m_slots;
    CChart m_chart;
    CChartPage* m_page = nullptr;
    CLSecurity* m_security = nullptr;
};

// 1260317 reads as century digit 1, year 26, month 03, day 17: 17 March 2026. Such dates stay
// below 2^24 and the prices are multiples of a quarter, so floats hold them exactly.
const std::vector<Row> kTwoDays = {
    {1260317, 0, 0, 101.5f, 99.25f, 100.5f, 1200},
    {1260318, 0, 0, 103, 100, 102.75f, 900},
};

} // namespace

TEST_F(MetaStockBars, AFileIsReadOnPagesNoFinerThanItsBars)
{
    struct Case {
        char interval;
        int pageIndex;
        bool read;
    };
    // Period 7 is the first that takes daily bars, 8 weekly, 9 monthly and 10 yearly, while an 'I'
    // file is read even on period 0. So a weekly file is refused on 7 and read on 8.
    const Case cases[] = {
        {'D', 6, false}, {'D', 7, true}, {'D', 10, true}, {'W', 7, false}, {'W', 8, true}, {'M', 8, false},
        {'M', 9, true},  {'Y', 9, false}, {'Y', 10, true}, {'I', 0, true}, {'I', 6, true}, {'I', 10, true},
    };
    for (const Case& c : cases) {
        const master_record r = Record(c.interval, 0x3F);
        Write(r, kTwoDays);
        CGraph* graph = GraphOn(c.pageIndex, r);
        EXPECT_EQ(m_page->LoadMetaStockBars(graph), c.read) << c.interval << " on period " << c.pageIndex;
        EXPECT_EQ(graph->m_bMetaStockLoaded, c.read ? 1 : 0);
        EXPECT_EQ(graph->m_bars.empty(), !c.read);
    }
}

TEST_F(MetaStockBars, ADailyFileWithoutOpensMakesBarsAtLocalMidnight)
{
    // 0x1F has five bits set, at four bytes a field: rows of 20 bytes. The bit it lacks against
    // 0x3F is the open's, so the bar's open is expected as 0.
    const master_record r = Record('D', 0x1F);
    ASSERT_EQ(MsRowLength(0x1F), 20);
    const QString path = Write(r, kTwoDays);
    EXPECT_EQ(QFile(path).size(), 3 * 20);
    CGraph* graph = GraphOn(7, r);
    ASSERT_TRUE(m_page->LoadMetaStockBars(graph));
    ASSERT_EQ(graph->m_bars.size(), 2u);
    const CBar& first = graph->m_bars[0];
    EXPECT_EQ(first.m_nStart, LocalTime(2026, 3, 17));
    EXPECT_EQ(first.m_nFirstTime, LocalTime(2026, 3, 17));
    EXPECT_TRUE(BarIs(first, 0, 101.5, 99.25, 100.5, 1200));
    EXPECT_EQ(graph->m_bars[1].m_nStart, LocalTime(2026, 3, 18));
    // The page's own bars get one entry for each of the two days as well.
    EXPECT_EQ(m_page->m_bars.size(), 2u);
}

TEST_F(MetaStockBars, WithTheTimeBitTheTimeIsTheRowsSecondValue)
{
    // All eight fields, laid out by hand: date, time, open, high, low,
    // close, volume, open interest. The bit means the time whatever the
    // file's interval.
    const std::pair<char, int> files[] = {{'I', 0}, {'D', 7}};
    for (const auto& [interval, period] : files) {
        SCOPED_TRACE(interval);
        const master_record r = Record(interval, 0xFF);
        // 103000 is 10:30:00. The words are written here directly instead of through MsRowToBytes,
        // so a field order wrong in both writer and reader would still show.
        const float values[8] = {1260318, 103000, 100, 102, 99, 101, 500, 7};
        QByteArray data(32, '\0');
        qToLittleEndian<uint16_t>(2, data.data() + 2);
        for (float v : values) {
            char word[4];
            qToLittleEndian<uint32_t>(IeeeToMbf(v), word);
            data.append(word, 4);
        }
        QFile file(MsDataFilePath(m_dir.path(), r));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
        file.close();

        CGraph* graph = GraphOn(period, r);
        ASSERT_TRUE(m_page->LoadMetaStockBars(graph));
        ASSERT_EQ(graph->m_bars.size(), 1u);
        const CBar& bar = graph->m_bars[0];
        EXPECT_EQ(bar.m_nFirstTime, LocalTime(2026, 3, 18, 10, 30));
        // The first time keeps 10:30 on both pages, but the bar's start is rounded down to its
        // period: 10:30 on the minute page, midnight on the daily one.
        EXPECT_EQ(bar.m_nStart, period == 0 ? LocalTime(2026, 3, 18, 10, 30) : LocalTime(2026, 3, 18));
        EXPECT_TRUE(BarIs(bar, 100, 102, 99, 101, 500));
    }
}

TEST_F(MetaStockBars, TheHeaderCountDecidesWhatIsRead)
{
    const master_record r = Record('D', 0x3F);
    Write(r, {}, 0);   // a count word of 1: no rows
    CGraph* graph = GraphOn(7, r);
    // A file with a valid header and no rows counts as read: the call succeeds and the flag is
    // set, though there are no bars.
    EXPECT_TRUE(m_page->LoadMetaStockBars(graph));
    EXPECT_EQ(graph->m_bMetaStockLoaded, 1);
    EXPECT_TRUE(graph->m_bars.empty());

    // A count word of 0 is no data file.
    const QString path = MsDataFilePath(m_dir.path(), r);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(24, '\0'));
    file.close();
    // A fresh graph is needed here, because the last one is already marked as loaded and would be
    // refused for that reason alone.
    graph = GraphOn(7, r);
    EXPECT_FALSE(m_page->LoadMetaStockBars(graph));
    EXPECT_EQ(graph->m_bMetaStockLoaded, 0);

    // A mask without fields has no rows to read.
    graph = GraphOn(7, Record('D', 0));
    EXPECT_FALSE(m_page->LoadMetaStockBars(graph));
}

// A folder without the file yet gets the name in MetaStock's own capitals.
TEST_F(MetaStockBars, TheDataFileIsNamedByTheDirectoryItCameFrom)
{
    // The folder need not exist, as only the name is built: kind 'X' gives the MWD extension and
    // 'E' gives DAT, with the file number after the F.
    CMsDataSource source = MakeMsDataSource(QStringLiteral("/data/ms"), Record('D', 0x3F, 300, 'X'));
    EXPECT_EQ(source.GetDataFilePath(), QStringLiteral("/data/ms/F300.MWD"));
    source.m_record.kind = 'E';
    EXPECT_EQ(source.GetDataFilePath(), QStringLiteral("/data/ms/F300.DAT"));
    source.m_bSet = 0;
    EXPECT_TRUE(source.GetDataFilePath().isEmpty());
    CGraph* graph = GraphOn(7, Record('D', 0x3F));
    graph->m_msSource.m_bSet = 0;
    EXPECT_FALSE(m_page->LoadMetaStockBars(graph));
}

TEST_F(MetaStockBars, PricesAndVolumesTakeTheGraphsMultipliers)
{
    const master_record r = Record('D', 0x3F);
    Write(r, {{1260318, 0, 240, 260, 230, 250, 1000}});
    CGraph* graph = GraphOn(7, r);
    // The multipliers are set before the load because the bars come out already scaled: the open
    // of 240 becomes 2.4 and the volume of 1000 becomes 3000.
    graph->m_dHistoryPriceScaling = 0.01;
    graph->m_dHistoryVolumeScaling = 3;
    ASSERT_TRUE(m_page->LoadMetaStockBars(graph));
    const CBar& bar = graph->m_bars.at(0);
    // A close of 250 is 2.5; the volume takes the volume multiplier only.
    EXPECT_TRUE(BarIs(bar, 2.4, 2.6, 2.3, 2.5, 3000));
}

TEST_F(MetaStockBars, ACutFileHandsNothingAndOnceRepairedEachRowOnce)
{
    const master_record r = Record('D', 0x3F);
    // The header promises two rows, which need 72 bytes, but only 58 are kept: the header, the
    // first row and 10 bytes of the second.
    Write(r, kTwoDays, 2, 24 + 24 + 10);   // the second row cut short
    CGraph* graph = GraphOn(7, r);
    EXPECT_FALSE(m_page->LoadMetaStockBars(graph));
    EXPECT_TRUE(graph->m_bars.empty()) << "rows before the cut are not handed";
    EXPECT_EQ(graph->m_bMetaStockLoaded, 0);

    Write(r, kTwoDays);
    // The failed attempt left the loaded flag at 0, so the same graph can try again once the file
    // is whole.
    EXPECT_TRUE(m_page->LoadMetaStockBars(graph));
    EXPECT_FALSE(m_page->LoadMetaStockBars(graph)) << "read once";
    ASSERT_EQ(graph->m_bars.size(), 2u);
    EXPECT_DOUBLE_EQ(graph->m_bars[0].m_dVolume, 1200.0);
    EXPECT_DOUBLE_EQ(graph->m_bars[1].m_dVolume, 900.0);
}

TEST_F(MetaStockBars, ARowWithoutADateLeavesTheWholeFileUnread)
{
    const master_record r = Record('D', 0x3F);
    // The first row is valid, yet it must not reach the graph either.
    Write(r, {kTwoDays[0], {1261345, 0, 1, 1, 1, 1, 1}});   // month 13
    CGraph* graph = GraphOn(7, r);
    EXPECT_FALSE(m_page->LoadMetaStockBars(graph));
    EXPECT_TRUE(graph->m_bars.empty());
}

TEST_F(MetaStockBars, AFileInUseIsTriedAgainLater)
{
    const master_record r = Record('D', 0x3F);
    const QString path = Write(r, kTwoDays);
    CGraph* graph = GraphOn(7, r);
    QFile other(path);
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    // An flock lock belongs to the open file, not to the process, so this second handle can stand
    // in for another program. LOCK_NB makes the call fail at once instead of waiting.
    ASSERT_EQ(::flock(other.handle(), LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(m_page->LoadMetaStockBars(graph));
    ::flock(other.handle(), LOCK_UN);
    other.close();
    EXPECT_TRUE(m_page->LoadMetaStockBars(graph));
    // File number 8 was never written, so this load fails for want of a file and not because of a
    // lock.
    EXPECT_FALSE(QFile(MsDataFilePath(m_dir.path(), Record('D', 0x3F, 8))).exists());
    EXPECT_FALSE(m_page->LoadMetaStockBars(GraphOn(7, Record('D', 0x3F, 8)))) << "a missing file";
}

TEST_F(MetaStockBars, ThePageReadsItsActiveGraphsWithAFolderInEachPass)
{
    const master_record r = Record('D', 0x3F);
    Write(r, kTwoDays);
    CGraph* reading = GraphOn(7, r);
    CGraph* inactive = AddLiveGraph(*m_page, 0, m_security->GetKey());
    // This graph has the same source as the reading one, so only its inactive state keeps it from
    // being loaded.
    inactive->m_msSource = reading->m_msSource;
    inactive->m_bActive = 0;
    CGraph* noFolder = AddLiveGraph(*m_page, 0, m_security->GetKey());
    // The return value counts the graphs read in this pass: one at first, then none, as that graph
    // is now marked as loaded.
    EXPECT_EQ(m_page->LoadMetaStockGraphs(), 1);
    EXPECT_EQ(m_page->LoadMetaStockGraphs(), 0);
    EXPECT_TRUE(inactive->m_bars.empty());
    EXPECT_TRUE(noFolder->m_bars.empty()) << "the file is the reading graph's own";

    // The data pass reads it on pages that enable history, again after a reset.
    m_page->m_bEnableHistory = 1;
    RefreshLiveData(m_chart);   // the page meets the slots' sessions
    // The reset clears the loaded flag, which lets the next data pass read the file again. The
    // volume is still 1200 afterwards, not 2400, so the old bars were dropped and not added to.
    m_page->ResetData();
    EXPECT_EQ(reading->m_bMetaStockLoaded, 0);
    EXPECT_EQ(RefreshLiveData(m_chart).pagesRepainted, 1);
    EXPECT_EQ(reading->m_bars.size(), 2u);
    EXPECT_DOUBLE_EQ(reading->m_bars[0].m_dVolume, 1200.0);
}
