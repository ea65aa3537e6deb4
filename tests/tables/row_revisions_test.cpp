// Revision numbers live beside the rows: a row holds an entry only once its
// table sends one, a copy has its own, an assignment from a row without any
// gives the entry back, an ended row's entry is given back and comes to the
// next row that needs one as zeros, and entries stay put however many there
// are.
#include "tables/Item.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(RowRevisions, ARowHoldsAnEntryOnlyWhileItHasRevisions)
{
    const std::size_t live = rowrevisions::Live();
    auto row = std::make_unique<CItem>();
    EXPECT_EQ(row->REVID(), 0);
    EXPECT_EQ(row->RevisionsView().REVID2, 0);
    EXPECT_EQ(rowrevisions::Live(), live) << "reading makes no entry";

    row->Revisions().REVID = 41;
    row->Revisions().REVID2 = -7;
    EXPECT_EQ(rowrevisions::Live(), live + 1);

    // A copy carries the numbers in an entry of its own.
    auto copy = std::make_unique<CItem>(*row);
    EXPECT_EQ(rowrevisions::Live(), live + 2);
    copy->Revisions().REVID = 5;
    EXPECT_EQ(row->REVID(), 41);
    EXPECT_EQ(copy->REVID2(), -7);

    // Assigned a row with numbers, a row without takes an entry; assigned a
    // row without, it gives its entry back.
    CItem plain;
    plain = *copy;
    EXPECT_EQ(plain.REVID(), 5);
    EXPECT_EQ(rowrevisions::Live(), live + 3);
    plain = CItem();
    EXPECT_EQ(plain.REVID(), 0);
    EXPECT_EQ(rowrevisions::Live(), live + 2);
    *copy = *copy;
    EXPECT_EQ(copy->REVID(), 5);

    // An ended row's entry goes to the next row that needs one, as zeros.
    row.reset();
    EXPECT_EQ(rowrevisions::Live(), live + 1);
    auto next = std::make_unique<CItem>();
    next->Revisions().REVID2 = 3;
    EXPECT_EQ(next->REVID(), 0);
    EXPECT_EQ(copy->REVID(), 5);
    copy.reset();
    next.reset();
    EXPECT_EQ(rowrevisions::Live(), live);
}

TEST(RowRevisions, ManyRowsKeepTheirOwnNumbersAcrossTheStoresPieces)
{
    // More rows than one piece of the store holds, some ended between.
    constexpr int kRows = 10000;
    std::vector<std::unique_ptr<CItem>> rows;
    for (int i = 0; i < kRows; ++i) {
        rows.push_back(std::make_unique<CItem>());
        rows.back()->Revisions().REVID = i;
        rows.back()->Revisions().REVID2 = -i;
        if (i % 3 == 0)
            rows[size_t(i / 2)].reset();
    }
    for (int i = 0; i < kRows; ++i) {
        if (!rows[size_t(i)])
            continue;
        ASSERT_EQ(rows[size_t(i)]->REVID(), i) << "row " << i;
        ASSERT_EQ(rows[size_t(i)]->REVID2(), -i) << "row " << i;
    }
}

} // namespace
