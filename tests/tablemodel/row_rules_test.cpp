// The cell, sort and default column tables as data: every row kind and
// default set the written tables list is there with the stated size, and
// every name resolved to a field code in its own tables.
#include "core/iface/CodeDictionary.h"
#include "core/iface/MicexCodes.h"
#include "tablemodel/Columns.h"
#include "tablemodel/RowRules.h"
#include "tables/rows/Order.h"
#include "tables/rows/Security.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace rowrules;

// Asks the predicate about every value a uint8_t can hold. The result is in ascending order, so it
// can be compared directly with a sorted list. The counter is an int because a uint8_t would wrap
// from 255 to 0 and the loop would not end.
std::vector<int> KindsWhere(bool (*has)(uint8_t))
{
    std::vector<int> kinds;
    for (int k = 0; k < 256; ++k)
        if (has(uint8_t(k)))
            kinds.push_back(k);
    return kinds;
}

TEST(RowRules, EveryListedKindHasItsTables)
{
    const std::vector<int> cellKinds = KindsWhere(&HasCellRules);
    EXPECT_EQ(cellKinds.size(), 45u);
    // Comparing the whole list catches a kind that gained rules by accident as well as one that
    // lost them; the size check above only gives a shorter message.
    EXPECT_EQ(cellKinds, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                           22, 23, 29, 100, 101, 103, 105, 106, 107, 109, 111, 113, 114, 115, 116, 121,
                                           200, 202, 206, 215, 216, 217, 219, 221, 240}));
    EXPECT_FALSE(HasCellRules(21)) << "history bars have no cells";
    const std::vector<int> sortKinds = KindsWhere(&HasSortRules);
    EXPECT_EQ(sortKinds.size(), 28u);
    // Unlike the kind lists, this counts the cell sources within one kind, so a dropped or doubled
    // line in the securities' table shows here.
    EXPECT_EQ(CellSourceCount(CLSecurity::kKind), 145);
    EXPECT_EQ(PairedCellSources().size(), 7u);
    // Members the link-up fills where the dictionary has no field for the
    // kind's tables: reported, and kept.
    EXPECT_EQ(UnresolvedRuleNames(),
              (QStringList{"cell 6: BROKERREF", "sort 6: BROKERREF", "cell 7: BROKERREF", "sort 7: BROKERREF",
                           "cell 100: FIRMNAME", "cell 101: BROKERREF", "cell 103: SECNAME", "cell 103: BROKERREF",
                           "cell 202: SECBOARD"}));
}

TEST(RowRules, NamesResolveInTheirOwnTables)
{
    // QUANTITY is 20 among securities and 39 among orders.
    EXPECT_NE(FindCellRule(CLSecurity::kKind, 20), nullptr);
    // The other table's code must find nothing. A name resolved in the wrong table would still
    // give a valid-looking code, and only this negative check shows it.
    EXPECT_EQ(FindCellRule(CLSecurity::kKind, 39), nullptr);
    EXPECT_NE(FindCellRule(CLOrder::kKind, 39), nullptr);
    EXPECT_EQ(FindCellRule(CLOrder::kKind, 20), nullptr);
    // A pair the dictionary splits gets the rule on both codes.
    const std::vector<int32_t> holdingSorts = SortFieldCodes(6);
    // A binary search needs SortFieldCodes to return its codes in ascending order; in an unsorted
    // list a code that is there could be missed.
    EXPECT_TRUE(std::binary_search(holdingSorts.begin(), holdingSorts.end(), ResolveFieldCode(TableCode::HOLDING, QStringLiteral("MINT1"))));
    EXPECT_TRUE(std::binary_search(holdingSorts.begin(), holdingSorts.end(), ResolveFieldCode(TableCode::HOLDING, QStringLiteral("MINT3"))));
    // The two codes must differ, or the two searches above would have found the same entry twice.
    EXPECT_NE(ResolveFieldCode(TableCode::HOLDING, QStringLiteral("MINT1")), ResolveFieldCode(TableCode::HOLDING, QStringLiteral("MINT3")));
    // Own columns the dictionary lacks take the program's ids.
    EXPECT_NE(FindCellRule(8, OwnColumn::QUANTITYBUY), nullptr);
    EXPECT_NE(FindCellRule(CLOrder::kKind, OwnColumn::SHORTNAME), nullptr);
    // Paired rules have a lookup of their own that takes no row kind, only the column id.
    EXPECT_NE(FindPairedCellRule(OwnColumn::DAYSTOEXEC), nullptr);
}

TEST(DefaultColumns, EverySetHasItsStatedEntries)
{
    struct Set {
        int32_t table;
        ColumnLayout layout;
        int entries;
    };
    // There are 37 sets over 33 tables: table 3 appears with two layouts and table 7 with four.
    // The table count checked after the loop therefore has to change when a table is added here,
    // but not when a table only gains a layout.
    const Set sets[] = {
        {1, ColumnLayout::Standard, 6},   {2, ColumnLayout::Standard, 5},
        {3, ColumnLayout::Standard, 43},  {3, ColumnLayout::Alternate, 80},
        {4, ColumnLayout::Standard, 15},  {5, ColumnLayout::Standard, 15},
        {6, ColumnLayout::Standard, 15},  {7, ColumnLayout::Standard, 10},
        {7, ColumnLayout::ThreeColumnExtended, 12}, {7, ColumnLayout::TwoColumn, 7},
        {7, ColumnLayout::TwoColumnExtended, 9},    {9, ColumnLayout::Standard, 17},
        {10, ColumnLayout::Standard, 41}, {11, ColumnLayout::Standard, 6},
        {12, ColumnLayout::Standard, 7},  {13, ColumnLayout::Standard, 6},
        {14, ColumnLayout::Standard, 6},  {45, ColumnLayout::Standard, 6},
        {15, ColumnLayout::Standard, 6},  {17, ColumnLayout::Standard, 5},
        {20, ColumnLayout::Standard, 13}, {23, ColumnLayout::Standard, 10},
        {27, ColumnLayout::Standard, 13}, {31, ColumnLayout::Standard, 6},
        {36, ColumnLayout::Standard, 16}, {41, ColumnLayout::Standard, 15},
        {42, ColumnLayout::Standard, 9},  {46, ColumnLayout::Standard, 22},
        {47, ColumnLayout::Standard, 5},  {107, ColumnLayout::Standard, 13},
        {117, ColumnLayout::Standard, 14}, {501, ColumnLayout::Standard, 10},
        {510, ColumnLayout::Standard, 15}, {602, ColumnLayout::Standard, 6},
        {703, ColumnLayout::Standard, 13}, {704, ColumnLayout::Standard, 8},
        {707, ColumnLayout::Standard, 9},
    };
    for (const Set& s : sets) {
        const auto set = DefaultColumnSet(s.table, s.layout);
        EXPECT_EQ(int(set.size()), s.entries) << s.table;
        // The stated count is asked for separately from the set itself, so an entry lost while the
        // set is built shows up as a difference between the two.
        EXPECT_EQ(DefaultColumnSetStatedCount(s.table, s.layout), s.entries) << s.table;
        // REVID and REVID2 head every set and are never offered.
        ASSERT_GE(set.size(), 2u);
        // Indexing is valid here because the size assertion above ends the test on a shorter set.
        EXPECT_EQ(set[0].id, FieldCode::REVID);
        EXPECT_EQ(set[1].id, FieldCode::REVID2);
        // The OR is 0 only when both formats are 0, so one check covers the two columns.
        EXPECT_EQ(set[0].format | set[1].format, 0);
    }
    EXPECT_EQ(TablesWithDefaultColumns().size(), 33);
    // A table without defaults gives an empty set, which callers can walk like any other.
    for (int32_t none : {8, 16, 18, 19, 22, 28, 29, 30, 32, 35, 38, 101, 106, 108, 121, 503, 506})
        EXPECT_TRUE(DefaultColumnSet(none, ColumnLayout::Standard).empty()) << none;
    // Names the dictionary lacks for those tables: reported, kept with id 0.
    EXPECT_EQ(UnresolvedDefaultColumnNames(), (QStringList{"14.DESCRIPTION", "45.DESCRIPTION", "27.BALANCE"}));
}

TEST(DefaultColumns, OwnAndPairedEntriesCarryTheirIdsAndLooks)
{
    // The alternate layout holds paired columns. Such an entry keeps its own column's id with the
    // top bit set by INT32_MIN, so OPTPRICE and its paired twin have different ids while sharing
    // the name.
    const auto alternate = DefaultColumnSet(TableCode::SECURITIES, ColumnLayout::Alternate);
    const auto paired = std::find_if(alternate.begin(), alternate.end(),
                                     [](const DEFAULTCOLUMN& c) { return c.id == (OwnColumn::OPTPRICE | INT32_MIN); });
    ASSERT_NE(paired, alternate.end());
    EXPECT_EQ(paired->name, QStringLiteral("OPTPRICE"));
    // Masking leaves room for other flags on the entry; only the own-column bits are required.
    EXPECT_EQ(paired->flags & kColumnOwn, kColumnOwn);
    EXPECT_EQ(paired->format, HDF_STRING | HDF_RIGHT);
    // Red is the lowest byte of the colour: 192 is 0xC0, which gives 0x0000C0, while 0xC00000
    // would be blue.
    EXPECT_EQ(paired->colour, 0x0000C0u);  // RGB(192,0,0)
    EXPECT_EQ(paired->width, 8);

    const auto standard = DefaultColumnSet(TableCode::SECURITIES, ColumnLayout::Standard);
    // Index 2 is the first entry after REVID and REVID2, so this also fixes the place of the
    // CHECKED column.
    EXPECT_EQ(standard[2].id, OwnColumn::CHECKED);
    EXPECT_EQ(standard[2].format, HDF_IMAGE);
    EXPECT_EQ(standard[2].image, 1);
    const auto exportColumn = std::find_if(standard.begin(), standard.end(),
                                           [](const DEFAULTCOLUMN& c) { return c.id == OwnColumn::EXPORT; });
    // Stops before the iterator is used, since the end iterator must not be dereferenced.
    ASSERT_NE(exportColumn, standard.end());
    EXPECT_EQ(exportColumn->format, HDF_STRING | HDF_IMAGE);
    EXPECT_EQ(exportColumn->captionId, 4009);
    // QUANTITY resolves to the securities' code.
    EXPECT_TRUE(std::any_of(standard.begin(), standard.end(), [](const DEFAULTCOLUMN& c) { return c.id == 20; }));
    // 39 is the code of QUANTITY among orders; finding it here would mean that the name was looked
    // up in the wrong table.
    EXPECT_FALSE(std::any_of(standard.begin(), standard.end(), [](const DEFAULTCOLUMN& c) { return c.id == 39; }));
}

} // namespace
