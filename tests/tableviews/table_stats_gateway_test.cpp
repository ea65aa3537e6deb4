// The table statistics window over a slot logged in at the local gateway:
// a rebuild starts every change at 0, a refresh shows what came since, and
// the rounding helpers the automation server takes from this module.
#include "support/TableFixture.h"

#include "controls/ListCtrlEx.h"
#include "core/RoundScaled.h"
#include "session/OpenTables.h"
#include "session/RequestSocket.h"
#include "tablemodel/TableBase.h"
#include "tableviews/TableStatsDlg.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using TableStats = CTableFixture;

// The rows the window shows, by table name, with the replica's bytes.
struct Shown {
    int row;
    int64_t bytes;
};

QHash<QString, Shown> ShownTables(CTableStatsDlg& dlg, CRequestSocket& s)
{
    QHash<QString, Shown> out;
    CReadWriteLockGuard guard(s.m_openTablesLock, CReadWriteLockGuard::Read);
    for (int r = 0; r < dlg.RowCount(); ++r)
        for (const auto& entry : s.m_openTables)
            if (entry && entry->uid == dlg.Row(r).uid && entry->replica)
                out.insert(entry->tableName, {r, entry->replica->m_nTotalBytes});
    return out;
}

TEST_F(TableStats, ChangesStartAtZeroAndFollowTheBytesReceived)
{
    ASSERT_TRUE(StartReady());
    CRequestSocket& s = Slot0();
    CTableStatsDlg dlg(&Frame());
    dlg.SetSession(&s);
    dlg.UpdateStats(true);
    ASSERT_GT(dlg.RowCount(), 3);
    for (int r = 0; r < dlg.RowCount(); ++r)
        EXPECT_EQ(dlg.CellText(r, CTableStatsDlg::ColChange), QStringLiteral("0")) << r;
    const QHash<QString, Shown> before = ShownTables(dlg, s);
    EXPECT_FALSE(before.contains(QStringLiteral("UPDATE_INFO")));
    EXPECT_FALSE(before.contains(QStringLiteral("UPDATE_DATA")));
    ASSERT_TRUE(before.contains(QStringLiteral("SECURITIES")));

    // The first refresh counts from the zeroed rows: every byte so far.
    dlg.UpdateStats(false);
    QHash<QString, Shown> now = ShownTables(dlg, s);
    const Shown securities = now.value(QStringLiteral("SECURITIES"));
    ASSERT_GT(securities.bytes, 0);
    EXPECT_EQ(dlg.Row(securities.row).bytesChange, securities.bytes);
    EXPECT_EQ(dlg.CellText(securities.row, CTableStatsDlg::ColChange).remove(QRegularExpression(QStringLiteral("\\D"))),
              QString::number(securities.bytes));
    EXPECT_TRUE(dlg.Highlighted(securities.row, CTableStatsDlg::ColChange));

    // The next refresh shows only what came in between.
    const int64_t mark = securities.bytes;
    ASSERT_TRUE(PumpUntil([&] { return s.m_SECURITIES.m_nTotalBytes > mark; }, 20000))
        << "the demo market moves its prices";
    dlg.UpdateStats(false);
    now = ShownTables(dlg, s);
    const Shown later = now.value(QStringLiteral("SECURITIES"));
    EXPECT_EQ(dlg.Row(later.row).bytesChange, later.bytes - mark);
    EXPECT_EQ(dlg.Row(later.row).rowsChange, 0);
    EXPECT_FALSE(dlg.Highlighted(later.row, CTableStatsDlg::ColRows)) << "the row count did not move";
    EXPECT_TRUE(dlg.windowTitle().startsWith(QStringLiteral("Demo: Table Statistics (")));

    // Headings sort: ascending, descending, then the opening order again.
    auto bytesOrder = [&] {
        const QHash<QString, Shown> shown = ShownTables(dlg, s);
        std::vector<int64_t> bytes(size_t(dlg.RowCount()));
        for (const Shown& t : shown)
            bytes[size_t(t.row)] = t.bytes;
        return bytes;
    };
    dlg.OnColumnClick(CTableStatsDlg::ColBytes);
    std::vector<int64_t> bytes = bytesOrder();
    EXPECT_TRUE(std::is_sorted(bytes.begin(), bytes.end()));
    dlg.OnColumnClick(CTableStatsDlg::ColBytes);
    bytes = bytesOrder();
    EXPECT_TRUE(std::is_sorted(bytes.rbegin(), bytes.rend()));
    dlg.OnColumnClick(CTableStatsDlg::ColBytes);
    EXPECT_EQ(dlg.SortColumn(), -1);
    for (int r = 1; r < dlg.RowCount(); ++r)
        EXPECT_LT(dlg.Row(r - 1).uid, dlg.Row(r).uid);
    dlg.show();
    PumpEvents(50);
    EXPECT_FALSE(SaveScreenshot(&dlg, QStringLiteral("table_stats")).isEmpty());
}

TEST(RoundScaledValues, HalvesAwayFromZeroAndNaNTheSmallest)
{
    EXPECT_EQ(RoundScaled(1.005, 100), 100) << "the product is 100.49999999999999";
    EXPECT_EQ(RoundScaled(-0.125, 100), -13);
    EXPECT_EQ(RoundScaled(2.5, 1), 3);
    EXPECT_EQ(RoundScaled(-2.5, 1), -3);
    EXPECT_EQ(RoundScaled(std::nan(""), 100), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(RoundScaled64(std::nan(""), 100), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(RoundScaled64(-0.125, 100), -13);
}

} // namespace
