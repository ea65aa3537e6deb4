// The stamps rows take in their replica's list and the replica's clear
// count: what lets a reader that keeps the stamp of the last row it read
// go on after it, whatever rows went meanwhile, and tell that the replica
// was emptied since.
#include "support/Fixture.h"
#include "support/RowTesting.h"

#include "tables/TableList.h"
#include "tables/rows/AccountRows.h"
#include "tools/testkit/BlockWriter.h"

#include <gtest/gtest.h>

using testkit::BlockWriter;

namespace {

class RowStamps : public fixture::ClientIfaceTest {
protected:
    // A block of new DEFAULT_BINDS rows B<first> .. B<first + count - 1>.
    QByteArray Rows(int first, int count, bool clear = false)
    {
        BlockWriter w(Table("DEFAULT_BINDS"), false);
        for (int i = first; i < first + count; ++i)
            w.FullRow({{"BROKERID", QStringLiteral("B%1").arg(i)}, {"ACCOUNT", "ACC"}, {"STATUS", "A"}});
        return w.Block(clear);
    }
    static std::vector<ListPosition> Stamps(const CTableList& list)
    {
        std::vector<ListPosition> out;
        for (const CItem* row : list)
            out.push_back(row->m_pos);
        return out;
    }
};

} // namespace

TEST_F(RowStamps, RowsAreStampedInListOrderAndAReaderFindsItsPlaceAfterRemovals)
{
    rowtest::Replica list;
    Bind(list, "DEFAULT_BINDS");
    ASSERT_EQ(list.Apply(Rows(1, 6)), 1);
    EXPECT_EQ(Stamps(list), (std::vector<ListPosition>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(list.FindAfter(0), 0);
    EXPECT_EQ(list.FindAfter(6), 6) << "read to the end";

    // A reader read up to the fourth row; the two oldest rows go, then the
    // fourth itself, then one more row comes.
    list.RemoveRowAt(0);
    list.RemoveRowAt(0);
    EXPECT_EQ(list.FindAfter(4), 2);
    EXPECT_EQ(list.GetAt(list.FindAfter(4))->m_pos, 5);
    list.RemoveRowAt(1);
    ASSERT_EQ(list.Apply(Rows(7, 1)), 1);
    EXPECT_EQ(Stamps(list), (std::vector<ListPosition>{3, 5, 6, 7}));
    EXPECT_EQ(list.GetAt(list.FindAfter(4))->m_pos, 5);
    EXPECT_EQ(list.FindAfter(7), list.GetCount());
    // A row added at the head comes before every reader's place.
    CItem* head = list.CreateRow();
    list.AddHead(head);
    EXPECT_LT(head->m_pos, 0);
    EXPECT_EQ(list.FindAfter(head->m_pos), 1);
    EXPECT_EQ(list.FindAfter(3), 2);
}

TEST_F(RowStamps, EmptyingTheReplicaRaisesItsClearCountAndStampsGoOnRising)
{
    rowtest::Replica list;
    Bind(list, "DEFAULT_BINDS");
    ASSERT_EQ(list.Apply(Rows(1, 3)), 1);
    const int64_t clears = list.m_nClearCount;
    ASSERT_EQ(list.Apply(Rows(1, 2, true)), 1);   // the clear bit
    EXPECT_EQ(list.m_nClearCount, clears + 1);
    EXPECT_EQ(Stamps(list), (std::vector<ListPosition>{4, 5})) << "no stamp is given twice";
    list.RemoveAllRows();
    EXPECT_EQ(list.m_nClearCount, clears + 2);
    CItem* added = list.AddRow(1);
    EXPECT_EQ(added->m_pos, 6);
}

TEST_F(RowStamps, ACopyOfARowCarriesNoStampAndAnAssignedRowKeepsItsOwn)
{
    rowtest::Replica list;
    Bind(list, "DEFAULT_BINDS");
    ASSERT_EQ(list.Apply(Rows(1, 2)), 1);
    auto* first = static_cast<CLDefaultBind*>(list.GetAt(0));
    auto* second = static_cast<CLDefaultBind*>(list.GetAt(1));
    const CLDefaultBind copy(*second);
    EXPECT_EQ(copy.m_pos, 0);
    *first = *second;
    EXPECT_EQ(first->m_pos, 1);
    EXPECT_EQ(list.FindAfter(1), 1);
}

// A row holds four bytes of its stamp: before a stamp would pass the last one
// the rows are stamped again from 1, in list order, and the clear count rises
// so that a reader's stamp from before names no row.
TEST_F(RowStamps, PastTheLastStampRowsAreStampedAgainAndTheClearCountRises)
{
    rowtest::Replica list;
    Bind(list, "DEFAULT_BINDS");
    list.SetLastStamp(5);
    ASSERT_EQ(list.Apply(Rows(1, 4)), 1);
    list.RemoveRowAt(0);
    EXPECT_EQ(Stamps(list), (std::vector<ListPosition>{2, 3, 4}));
    const int64_t clears = list.m_nClearCount;
    ASSERT_EQ(list.Apply(Rows(5, 3)), 1);
    EXPECT_GT(list.m_nClearCount, clears);
    EXPECT_EQ(Stamps(list), (std::vector<ListPosition>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(list.FindRowByKey(QStringLiteral("B2"))->m_pos, 1) << "stamped again in list order";
    EXPECT_EQ(list.FindAfter(4), 4);
    EXPECT_EQ(list.FindAfter(6), list.GetCount());
    // The head's stamps too.
    for (int i = 0; i < 6; ++i)
        list.AddHead(list.CreateRow());
    EXPECT_LT(list.GetHead()->m_pos, 0);
    EXPECT_EQ(list.FindAfter(list.GetHead()->m_pos), 1);
}
