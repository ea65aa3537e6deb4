// The shared texts of rows: one copy per value for the whole process, read
// as a text wherever a text is read, and never gone while a row or a copy of
// one still points at it.
#include "support/RowTesting.h"

#include "tables/SharedText.h"
#include "tables/rows/Trade.h"
#include "tools/testkit/BlockWriter.h"
#include "tools/testkit/IfaceWriter.h"

#include <gtest/gtest.h>

#include <QSet>

#include <memory>
#include <thread>
#include <vector>

TEST(SharedText, EqualShortValuesShareOneCopyLongOnesAreOwned)
{
    const SharedText a(QStringLiteral("TQBR"));
    const SharedText b(QString::fromLatin1("TQ") + QLatin1String("BR"));
    EXPECT_EQ(&a.Text(), &b.Text()) << "one copy per value";
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, QStringLiteral("TQBR"));
    EXPECT_EQ(QStringLiteral("TQBR"), a);
    EXPECT_NE(a, QStringLiteral("TQBS"));

    const QString longValue(sharedtext::kLongest + 1, QLatin1Char('x'));
    const SharedText c(longValue);
    const SharedText d(longValue);
    EXPECT_EQ(c, longValue);
    EXPECT_NE(&c.Text(), &d.Text()) << "a long value is each member's own";

    // The null text stays null, the empty text stays empty.
    EXPECT_TRUE(SharedText().isNull());
    EXPECT_TRUE(SharedText(QString()).isNull());
    const SharedText empty(QStringLiteral(""));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
}

TEST(SharedText, CopiesAndAssignmentsKeepTheirValueAfterTheSourceIsGone)
{
    const QString longValue = QStringLiteral("a settlement code far longer than any short code");
    std::vector<SharedText> kept;
    {
        auto row = std::make_unique<CLBaseTrade>();
        row->SECCODE = QStringLiteral("SBER");
        row->SETTLECODE = longValue;
        CLBaseTrade copy(*row);
        kept.push_back(copy.SECCODE);
        kept.push_back(copy.SETTLECODE);
        SharedText moved(std::move(copy.SETTLECODE));
        EXPECT_TRUE(copy.SETTLECODE.isNull()) << "a moved-from member reads empty";
        kept.push_back(moved);
        row->SETTLECODE = row->SECCODE;  // an owned text replaced by a shared one
        kept.push_back(row->SETTLECODE);
    }
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept[0], QStringLiteral("SBER"));
    EXPECT_EQ(kept[1], longValue);
    EXPECT_EQ(kept[2], longValue);
    EXPECT_EQ(kept[3], QStringLiteral("SBER"));
    kept[1] = kept[1];
    EXPECT_EQ(kept[1], longValue) << "assignment to itself";
}

TEST(SharedText, ThreadsInterningTheSameValuesGetTheSameCopies)
{
    constexpr int kThreads = 4;
    constexpr int kValues = 500;
    std::vector<std::vector<const QString*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < kValues; ++i)
                seen[size_t(t)].push_back(sharedtext::Share(QStringLiteral("THR%1").arg((i * 7 + t) % kValues)).text);
        });
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kValues; ++i) {
            const QString* p = seen[size_t(t)][size_t(i)];
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(*p, QStringLiteral("THR%1").arg((i * 7 + t) % kValues));
            EXPECT_EQ(p, sharedtext::Share(*p).text);
        }
}

// Long values are each member's own, whichever thread sets them: each member
// reads its own value back, and what members let go is used again instead of
// piling up.
TEST(SharedText, OwnedLongValuesStayTheirMembersAcrossThreadsAndAreReused)
{
    constexpr int kThreads = 4;
    constexpr int kMembers = 300;
    const qsizetype before = sharedtext::OwnedSlots();
    std::vector<std::thread> threads;
    std::vector<int> wrong(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &wrong] {
            const auto value = [t](int round, int i) {
                return QStringLiteral("a long value of thread %1, round %2, member %3").arg(t).arg(round).arg(i);
            };
            for (int round = 0; round < 20; ++round) {
                std::vector<SharedText> members(kMembers);
                for (int i = 0; i < kMembers; ++i)
                    members[size_t(i)] = value(round, i);
                std::vector<SharedText> copies;
                copies.reserve(members.size());
                for (const SharedText& m : members)
                    copies.emplace_back(m);
                for (int i = 0; i < kMembers; i += 2)
                    members[size_t(i)] = QStringLiteral("B");  // an owned text replaced by a shared one
                for (int i = 0; i < kMembers; ++i) {
                    const QString expected = i % 2 ? value(round, i) : QStringLiteral("B");
                    wrong[size_t(t)] += copies[size_t(i)].Text() == value(round, i) ? 0 : 1;
                    wrong[size_t(t)] += members[size_t(i)].Text() == expected ? 0 : 1;
                }
            }
        });
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(wrong[size_t(t)], 0) << "thread " << t;
    // At most every member and copy of one round of every thread at once.
    EXPECT_LE(sharedtext::OwnedSlots() - before, qsizetype(kThreads) * kMembers * 2);
}

// Rows of the same board, code and side decoded from the exchange's bytes
// point at one copy each; a row re-sent with another code leaves the
// others' text alone.
TEST(SharedText, DecodedTradesShareTheirBoardCodeAndSide)
{
    using rowtest::F;
    testkit::IfaceDescription d;
    d.name = QStringLiteral("Trades");
    d.tables = {{QStringLiteral("ALL_TRADES"), {}, 0, {},
                 {F("TRADENO", 8, 19, true), F("BUYSELL", 1, 26), F("SECBOARD", 4, 26), F("SECCODE", 12, 26),
                  F("PRICE", 4, 18)}}};
    const auto iface = rowtest::Load(d);
    rowtest::Replica all(*iface, "ALL_TRADES");

    testkit::BlockWriter block(*all.m_pTable, false);
    for (int64_t no = 1; no <= 6; ++no)
        block.FullRow({{"TRADENO", no}, {"BUYSELL", no % 2 ? "B" : "S"}, {"SECBOARD", "TQBR"},
                       {"SECCODE", no <= 3 ? "SBER" : "GAZP"}, {"PRICE", 10}});
    ASSERT_EQ(all.Apply(block.Block()), 1) << all.m_strError.toStdString();
    ASSERT_EQ(all.GetCount(), 6);

    QSet<const QString*> boards, codes, sides;
    for (CItem* r : all) {
        const auto* t = static_cast<const CLBaseTrade*>(r);
        boards.insert(&t->SECBOARD.Text());
        codes.insert(&t->SECCODE.Text());
        sides.insert(&t->BUYSELL.Text());
    }
    EXPECT_EQ(boards.size(), 1);
    EXPECT_EQ(codes.size(), 2);
    EXPECT_EQ(sides.size(), 2);
    const auto* first = static_cast<const CLBaseTrade*>(all.GetAt(0));
    EXPECT_EQ(first->SECCODE, QStringLiteral("SBER"));
    EXPECT_EQ(first->SECBOARD, QStringLiteral("TQBR"));

    testkit::BlockWriter change(*all.m_pTable, false);
    change.FullRow({{"TRADENO", int64_t(1)}, {"BUYSELL", "B"}, {"SECBOARD", "TQBR"}, {"SECCODE", "LKOH"},
                    {"PRICE", 10}});
    ASSERT_EQ(all.Apply(change.Block()), 1) << all.m_strError.toStdString();
    EXPECT_EQ(first->SECCODE, QStringLiteral("LKOH"));
    EXPECT_EQ(static_cast<const CLBaseTrade*>(all.GetAt(1))->SECCODE, QStringLiteral("SBER"));
    EXPECT_EQ(static_cast<const CLBaseTrade*>(all.GetAt(2))->SECCODE, QStringLiteral("SBER"));
}
