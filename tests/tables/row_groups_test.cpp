// The header packs its flags into bits and a trade's first bytes into the
// header's last word; a row's kept-apart fields live in a store beside the
// rows, behind a four-byte handle. Each flag and each byte keeps its own
// value whatever its neighbours do, a copy carries them all, and a group is
// made only when written, copied into a group of the copy's own, given back
// when its row ends or is assigned a row without one, and comes to the next
// row as defaults.
#include "tables/rows/Order.h"
#include "tables/rows/Trade.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The header's flags and the trade's first bytes, read together.
struct Packed {
    int personal, hot, isNew, deleted;
    uint8_t state, period, tradeType, auxByte;
    bool operator==(const Packed&) const = default;
};
Packed Read(const CLBaseTrade& t)
{
    return {t.m_bPersonal, t.m_bHot, t.m_bNew, t.m_bDeleted, t.m_nState, t.PERIOD, t.TRADETYPE, t.AuxByte};
}

TEST(RowGroups, HeaderFlagsAndATradesFirstBytesKeepTheirOwnValues)
{
    CLBaseTrade t;
    EXPECT_EQ(Read(t), (Packed{1, 0, 0, 0, 0, 0, 'T', 0})) << "the defaults";
    // Each write, in turn, changes its own member only.
    const struct {
        void (*write)(CLBaseTrade&);
        Packed after;
    } steps[] = {
        {[](CLBaseTrade& r) { r.AuxByte = 0xFF; }, {1, 0, 0, 0, 0, 0, 'T', 0xFF}},
        {[](CLBaseTrade& r) { r.m_bHot = 1; }, {1, 1, 0, 0, 0, 0, 'T', 0xFF}},
        {[](CLBaseTrade& r) { r.PERIOD = 0xFF; }, {1, 1, 0, 0, 0, 0xFF, 'T', 0xFF}},
        {[](CLBaseTrade& r) { r.m_bPersonal = 0; }, {0, 1, 0, 0, 0, 0xFF, 'T', 0xFF}},
        {[](CLBaseTrade& r) { r.m_bDeleted = kStateDeleted; }, {0, 1, 0, 1, 0, 0xFF, 'T', 0xFF}},
        {[](CLBaseTrade& r) { r.m_nState = 0xFF; }, {0, 1, 0, 1, 0xFF, 0xFF, 'T', 0xFF}},
        {[](CLBaseTrade& r) { r.m_bNew = 1; }, {0, 1, 1, 1, 0xFF, 0xFF, 'T', 0xFF}},
        {[](CLBaseTrade& r) { r.TRADETYPE = 0; }, {0, 1, 1, 1, 0xFF, 0xFF, 0, 0xFF}},
        {[](CLBaseTrade& r) { r.m_bHot = 0; }, {0, 0, 1, 1, 0xFF, 0xFF, 0, 0xFF}},
    };
    int i = 0;
    for (const auto& s : steps) {
        s.write(t);
        EXPECT_EQ(Read(t), s.after) << "step " << i++;
    }
    // A copy carries every flag and byte; a header copy only the flags.
    const CLBaseTrade copy(t);
    EXPECT_EQ(Read(copy), Read(t));
    CLBaseTrade other;
    other.CopyHeader(t);
    EXPECT_EQ(Read(other), (Packed{0, 0, 1, 1, 0xFF, 0, 'T', 0}));
}

TEST(RowGroups, AGroupIsMadeWhenWrittenAndGivenBackWithItsRow)
{
    const std::size_t live = RowGroup<TradeDetails>::Live();
    auto row = std::make_unique<CLBaseTrade>();
    EXPECT_EQ(row->YIELD(), 0);
    EXPECT_TRUE(row->ISSUECODE().isEmpty());
    EXPECT_EQ(RowGroup<TradeDetails>::Live(), live) << "reading makes no group";

    row->Details().YIELD = 729;
    row->Details().ISSUECODE = QStringLiteral("RU000A0JX0J2");
    EXPECT_EQ(RowGroup<TradeDetails>::Live(), live + 1);

    // A copy has a group of its own.
    auto copy = std::make_unique<CLBaseTrade>(*row);
    EXPECT_EQ(RowGroup<TradeDetails>::Live(), live + 2);
    copy->Details().YIELD = 5;
    EXPECT_EQ(row->YIELD(), 729);
    EXPECT_EQ(copy->ISSUECODE(), QStringLiteral("RU000A0JX0J2"));

    // Assigned a row with details, a row without takes a group; assigned a
    // row without, it gives its group back; assigned itself, it keeps it.
    CLBaseTrade plain;
    plain = *copy;
    EXPECT_EQ(plain.YIELD(), 5);
    EXPECT_EQ(RowGroup<TradeDetails>::Live(), live + 3);
    plain = CLBaseTrade();
    EXPECT_EQ(plain.YIELD(), 0);
    EXPECT_TRUE(plain.ISSUECODE().isEmpty());
    EXPECT_EQ(RowGroup<TradeDetails>::Live(), live + 2);
    *copy = *copy;
    EXPECT_EQ(copy->YIELD(), 5);

    // An ended row's group goes to the next row that needs one, as defaults.
    row.reset();
    EXPECT_EQ(RowGroup<TradeDetails>::Live(), live + 1);
    auto next = std::make_unique<CLBaseTrade>();
    next->Details().PRICE2 = 3;
    EXPECT_EQ(next->YIELD(), 0);
    EXPECT_TRUE(next->ISSUECODE().isEmpty()) << "the ended row's text is not handed on";
    EXPECT_EQ(copy->YIELD(), 5);
    copy.reset();
    next.reset();
    EXPECT_EQ(RowGroup<TradeDetails>::Live(), live);
}

TEST(RowGroups, ManyRowsKeepTheirOwnGroupsAcrossTheStoresChunks)
{
    // More rows than one chunk of the store holds, some ended between, and
    // an order's three kinds of group kept apart from each other.
    constexpr int kRows = 10000;
    std::vector<std::unique_ptr<CLOrder>> rows;
    for (int i = 0; i < kRows; ++i) {
        rows.push_back(std::make_unique<CLOrder>());
        rows.back()->Aux().AuxValue = i;
        if (i % 2 == 0)
            rows.back()->Terms().ALERTPRICE = -i;
        if (i % 3 == 0)
            rows[size_t(i / 2)].reset();
    }
    for (int i = 0; i < kRows; ++i) {
        if (!rows[size_t(i)])
            continue;
        ASSERT_EQ(rows[size_t(i)]->AuxView().AuxValue, i) << "row " << i;
        ASSERT_EQ(rows[size_t(i)]->TermsView().ALERTPRICE, i % 2 == 0 ? -i : 0) << "row " << i;
    }
}

} // namespace
