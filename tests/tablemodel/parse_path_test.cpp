// The parse path of a replica bound to a view and of one without: items per
// visible row, empty updates, the clear bit, capped tables, the automation
// notices and their order, sound cues, failures and cancelled blocks.
#include "support/Model.h"

#include "tables/rows/AccountRows.h"
#include "tables/rows/Order.h"
#include "tables/rows/Trade.h"

#include <gtest/gtest.h>

using namespace model;
using testkit::BlockWriter;

namespace {

// The tests bind their own tables to this session and read back what its fakes recorded: notices,
// log lines, view calls and tones.
class ParsePath : public testing::Test {
protected:
    void SetUp() override
    {
        iface = LoadIface();
        Bind(securities, *iface, "SECURITIES", &session);
        // The security is loaded before the session points to the list, so rows naming TQBR and
        // SBER have something to refer to. A fatal failure in SetUp keeps the test body from
        // running.
        ASSERT_EQ(Apply(securities, Securities(*iface, {{"TQBR", "SBER", 1, 2}}), true), 1);
        session.securities = &securities;
    }

    // Trade numbers run from first to first + count - 1. Sending a range that was loaded before
    // therefore changes existing rows, and a new range adds rows.
    QByteArray Trades(const char* table, int first, int count, bool clear = false)
    {
        BlockWriter w(Table(*iface, table), false);
        for (int i = first; i < first + count; ++i)
            w.FullRow({{"TRADENO", int64_t(i)}, {"BUYSELL", "B"}, {"SECBOARD", "TQBR"}, {"SECCODE", "SBER"},
                       {"PRICE", 100 + i}, {"QUANTITY", int64_t(1)}});
        return w.Block(clear);
    }
    // Each tuple is order number, status and row state. In these tests state 0x10 hides a row and
    // 0x01 removes it.
    QByteArray Orders(std::initializer_list<std::tuple<int, const char*, int>> rows)
    {
        BlockWriter w(Table(*iface, "ORDERS"), false);
        for (const auto& [no, status, state] : rows)
            w.FullRow({{"ORDERNO", int64_t(no)}, {"STATUS", status}, {"ROWSTATE", state}});
        return w.Block();
    }

    std::unique_ptr<CMicexIface> iface;
    FakeSession session;
    CSecuritiesList securities;
    RecordingSink sink;
    CountingBeeper beeper;
};

TEST_F(ParsePath, FullLoadGivesOneItemPerVisibleRowInRowOrder)
{
    CTableBase t;
    Bind(t, *iface, "ALL_TRADES", &session);
    t.AttachView(&sink);
    BlockWriter w(Table(*iface, "ALL_TRADES"), false);
    // Trade 3 is hidden and trade 5 removed. Both stay in the replica's six rows, so from there on
    // item numbers and row numbers differ.
    for (int i = 1; i <= 6; ++i)
        w.FullRow({{"TRADENO", int64_t(i)}, {"SECID", 1}, {"ROWSTATE", i == 3 ? 0x10 : i == 5 ? 0x01 : 0}});
    ASSERT_EQ(Apply(t, w.Block(), true), 1);
    EXPECT_EQ(t.GetCount(), 6);
    EXPECT_EQ(ItemValues(t, &CLBaseTrade::TRADENO), (std::vector<int64_t>{1, 2, 4, 6}))
        << "hidden and removed rows have no item";
    EXPECT_EQ(sink.shown, 4);
    EXPECT_EQ(sink.insertNotices, 1) << "a block's new items reach the view in one insertion";
    EXPECT_EQ(sink.log.front(), "redraw off");
    EXPECT_EQ(sink.log.back(), "redraw on");
    // The lookup from row to item must undo RowAt even across the gaps; trade 4, for instance, is
    // row 3 but item 2.
    for (int i = 0; i < t.Items().Count(); ++i)
        EXPECT_EQ(t.FindItemByRow(t.Items().RowAt(i)), i);
}

TEST_F(ParsePath, EmptyUpdateChangesNothingAndSendsNoNotice)
{
    CTableBase t;
    Bind(t, *iface, "ALL_TRADES", &session);
    t.AttachView(&sink);
    ASSERT_EQ(Apply(t, Trades("ALL_TRADES", 1, 3), true), 1);
    session.notices.clear();
    sink.log.clear();
    const int64_t bytes = t.m_nTotalBytes;

    const QByteArray empty = BlockWriter(Table(*iface, "ALL_TRADES"), false).Block();
    ASSERT_EQ(empty.size(), 8);
    const char* cursor = empty.constData();
    // ParseData is called directly, not through Apply, so that the cursor can be checked as well
    // as the result.
    ASSERT_EQ(t.ParseData(cursor, empty.constData() + empty.size(), 0), 1);
    EXPECT_EQ(cursor, empty.constData() + 8);
    // The counter grows by 12 for a block of 8 bytes, so it is not simply the sum of block sizes.
    EXPECT_EQ(t.m_nTotalBytes, bytes + 12);
    EXPECT_EQ(t.GetCount(), 3);
    EXPECT_TRUE(session.notices.isEmpty()) << session.notices.join(QLatin1Char('|')).toStdString();
    // Even the pair that switches redrawing off and on is left out, so an idle update costs the
    // window nothing.
    EXPECT_TRUE(sink.log.empty());
}

TEST_F(ParsePath, ClearBitEmptiesOnlyTablesThatAllowIt)
{
    struct Case {
        int attributes;
        bool clearBit;
        int rowsAfter;
    };
    // Clearing takes both the table's attribute and the bit in the block. When both are present
    // only trade 3 is left; in the other cases it joins trades 1 and 2.
    const Case cases[] = {
        {testkit::TableClearable, true, 1},
        {testkit::TableClearable, false, 3},
        {0, true, 3},
        {0, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "attributes " << c.attributes << " clear " << c.clearBit);
        // The attribute belongs to the table description, so each case loads an interface of its
        // own instead of using the fixture's.
        auto local = LoadIface(c.attributes);
        FakeSession s;
        CTableBase t;
        Bind(t, *local, "TRADES", &s);
        RecordingSink view;
        t.AttachView(&view);
        BlockWriter w(Table(*local, "TRADES"), false);
        w.FullRow({{"TRADENO", int64_t(1)}}).FullRow({{"TRADENO", int64_t(2)}});
        ASSERT_EQ(Apply(t, w.Block(), true), 1);
        BlockWriter u(Table(*local, "TRADES"), false);
        u.FullRow({{"TRADENO", int64_t(3)}});
        // This is sent as an update, not a full load, so that the clear bit is the one thing that
        // could empty the table.
        ASSERT_EQ(Apply(t, u.Block(c.clearBit)), 1);
        EXPECT_EQ(t.GetCount(), c.rowsAfter);
        EXPECT_EQ(t.Items().Count(), c.rowsAfter);
        EXPECT_EQ(view.shown, c.rowsAfter);
    }
}

TEST_F(ParsePath, CappedTableKeepsItsNewestItems)
{
    session.settings.lastAllTrades = 100;
    CTableBase t;
    Bind(t, *iface, "ALL_TRADES", &session);
    t.AttachView(&sink);
    ASSERT_EQ(Apply(t, Trades("ALL_TRADES", 1, 100), true), 1);
    ASSERT_EQ(t.Items().Count(), 100);
    // The counters start again after the first load, so the two notices expected below come from
    // the next two blocks alone.
    sink.removeNotices = sink.insertNotices = 0;

    ASSERT_EQ(Apply(t, Trades("ALL_TRADES", 101, 1)), 1);
    EXPECT_EQ(t.Items().Count(), 100);
    EXPECT_EQ(static_cast<CLBaseTrade*>(t.Items().RowAt(0))->TRADENO, 2) << "item 0 went first";
    EXPECT_EQ(static_cast<CLBaseTrade*>(t.Items().RowAt(99))->TRADENO, 101);

    // Trades 102 to 351 arrive in one block, more than the cap of 100. The view must end with 252
    // to 351, so part of the block itself is never left on show.
    ASSERT_EQ(Apply(t, Trades("ALL_TRADES", 102, 250)), 1);
    EXPECT_EQ(t.Items().Count(), 100);
    EXPECT_EQ(static_cast<CLBaseTrade*>(t.Items().RowAt(0))->TRADENO, 252);
    EXPECT_EQ(sink.removeNotices, 2) << "one trim of the top per block";
    EXPECT_EQ(sink.insertNotices, 2);
    EXPECT_EQ(sink.shown, 100);
    // The replica keeps 100 + 1 + 250 = 351 rows.
    EXPECT_EQ(t.GetCount(), 351) << "the cap limits the view, not the replica";

    // A rebuilt view keeps the cap too.
    t.RefreshView(true, true);
    EXPECT_EQ(t.Items().Count(), 100);
    EXPECT_EQ(static_cast<CLBaseTrade*>(t.Items().RowAt(0))->TRADENO, 252);
}

TEST_F(ParsePath, SoundCuesFollowNewOrdersAndNewOwnTrades)
{
    session.settings.beepOnOrders = 1;
    session.settings.beepOnTrades = 1;
    struct Case {
        const char* table;
        QByteArray block;
        std::vector<int> tones;
    };
    // Two new orders with status O share a single tone for the block, while two own trades sound
    // one each. Hidden or removed orders and the market's trades stay silent.
    const std::vector<Case> cases = {
        {"ORDERS", Orders({{1, "O", 0}, {2, "O", 0}, {3, "M", 0}}), {660}},
        {"ORDERS", Orders({{1, "O", 0x10}, {2, "W", 0x01}}), {}},
        {"TRADES", Trades("TRADES", 1, 2), {440, 440}},
        {"ALL_TRADES", Trades("ALL_TRADES", 1, 5), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // Cues are for new rows, so each case starts with an empty table in which every row of the
        // block is new.
        CTableBase t;
        Bind(t, *iface, c.table, &session);
        t.SetBeeper(&beeper);
        RecordingSink view;
        t.AttachView(&view);
        beeper.tones.clear();
        ASSERT_EQ(Apply(t, c.block), 1);
        EXPECT_EQ(beeper.tones, c.tones);
    }

    // No cues without a view, nor for rows that only changed.
    CTableBase unbound;
    Bind(unbound, *iface, "ORDERS", &session);
    unbound.SetBeeper(&beeper);
    beeper.tones.clear();
    ASSERT_EQ(Apply(unbound, Orders({{1, "O", 0}})), 1);
    EXPECT_TRUE(beeper.tones.empty());
    unbound.AttachView(&sink);
    // Order 1 was loaded while no view was attached, so now it merely changes. This shows that a
    // view alone is not enough for a tone.
    ASSERT_EQ(Apply(unbound, Orders({{1, "M", 0}})), 1);
    EXPECT_TRUE(beeper.tones.empty());
}

TEST_F(ParsePath, NoticesArriveInOrder)
{
    struct Case {
        const char* name;
        bool view;
        bool fullLoad;
        bool clearBit;
        QStringList expected;
    };
    // ALL_TRADES is 6; every block holds trades 1 and 2 (new after a clear).
    const std::vector<Case> cases = {
        {"full load, view", true, true, false,
         {"ClearTable 6", "AddRow 6 #0", "AddRow 6 #1", "DataLoaded 0 6"}},
        {"full load, no view", false, true, false,
         {"ClearTable 6", "AddRow 6 #0", "AddRow 6 #1", "DataLoaded 0 6"}},
        {"clearing update, view", true, false, true,
         {"ClearTable 6", "ReplBegin 6", "AddRow 6 #0", "AddRow 6 #1", "ReplEnd 6", "DataLoaded 1 6"}},
        {"clearing update, no view", false, false, true,
         {"ClearTable 6", "ReplBegin 6", "AddRow 6 #0", "AddRow 6 #1", "ReplEnd 6", "DataLoaded 1 6"}},
        {"plain update, view", true, false, false, {"UpdateRow 6 #0", "UpdateRow 6 #1", "DataLoaded 1 6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSession s;
        s.securities = &securities;
        CTableBase t;
        Bind(t, *iface, "ALL_TRADES", &s);
        RecordingSink view;
        if (c.view)
            t.AttachView(&view);
        // Trades 1 and 2 are loaded first so that the block under test meets rows it already
        // knows. It then reports UpdateRow, unless a clear has made the rows new again.
        ASSERT_EQ(Apply(t, Trades("ALL_TRADES", 1, 2), true), 1);
        s.notices.clear();
        ASSERT_EQ(Apply(t, Trades("ALL_TRADES", 1, 2, c.clearBit), c.fullLoad), 1);
        EXPECT_EQ(s.notices, c.expected) << s.notices.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(ParsePath, DeletedAndHiddenRowsGetTheirNotice)
{
    CTableBase t;
    Bind(t, *iface, "ORDERS", &session);
    t.AttachView(&sink);
    ASSERT_EQ(Apply(t, Orders({{1, "O", 0}, {2, "O", 0}}), true), 1);
    session.notices.clear();
    ASSERT_EQ(Apply(t, Orders({{1, "W", 0x01}, {2, "O", 0x10}})), 1);
    EXPECT_EQ(session.notices, (QStringList{"DeleteRow 4 #0", "DataLoaded 1 4"}))
        << "a hidden row fires nothing";
    EXPECT_EQ(t.Items().Count(), 0) << "removed and hidden rows lose their items";
    // Order 1 was removed and leaves the map of active orders. Order 2 is merely hidden: it loses
    // its item but stays active.
    EXPECT_FALSE(t.m_activeOrders.contains(1));
    EXPECT_TRUE(t.m_activeOrders.contains(2));
}

TEST_F(ParsePath, ChangedOrderKeepsItsItemUnlessTheFilterNowRejectsIt)
{
    CTableBase t;
    Bind(t, *iface, "ORDERS", &session);
    // Every order state and period shown: no filter in force.
    t.FilterPrevious = 1;
    t.AttachView(&sink);
    ASSERT_EQ(Apply(t, Orders({{1, "O", 0}, {2, "O", 0}}), true), 1);
    sink.changeNotices = 0;

    ASSERT_EQ(Apply(t, Orders({{1, "M", 0}})), 1);
    EXPECT_EQ(t.m_nExcludedStatusCount, 0);
    EXPECT_EQ(sink.changeNotices, 0) << "no status filter in force: the item is left as it is";
    EXPECT_EQ(t.Items().Count(), 2);

    // A row the filter rejects loses its item whatever the excluded count.
    ASSERT_EQ(Apply(t, Orders({{2, "M", 0x10}})), 1);
    EXPECT_EQ(t.Items().Count(), 1);
    // The row is still found by its key, because the filter takes away the item and not the
    // replica's row.
    EXPECT_EQ(t.FindItemByRow(t.FindRowByKey(QStringLiteral("2"))), -1);

    // Cleared orders hidden: a filter in force, though not one that hides this row.
    t.FilterCleared = 0;
    ASSERT_EQ(Apply(t, Orders({{1, "O", 0}})), 1);
    EXPECT_EQ(t.m_nExcludedStatusCount, 1);
    EXPECT_EQ(sink.changeNotices, 1) << "with a filter in force the item is asked again";
}

TEST_F(ParsePath, WholeTableEmptyBlockWithoutView)
{
    CTableBase t;
    Bind(t, *iface, "USERS", &session);
    BlockWriter w(Table(*iface, "USERS"), false);
    w.FullRow({{"USERID", "U1"}}).FullRow({{"USERID", "U2"}});
    ASSERT_EQ(Apply(t, w.Block()), 1);
    ASSERT_EQ(t.GetCount(), 2);
    session.notices.clear();

    // This 13-byte block says that the table is now empty, unlike the 8-byte block without rows,
    // which leaves everything as it was.
    const QByteArray empty = BlockWriter::EmptyTableBlock();
    const char* cursor = empty.constData();
    ASSERT_EQ(t.ParseData(cursor, empty.constData() + empty.size(), 0), 1);
    EXPECT_EQ(cursor, empty.constData() + 13);
    EXPECT_EQ(t.GetCount(), 0);
    // The clear is announced like a clearing update with no rows, so a listener still gets
    // matching begin and end notices.
    EXPECT_EQ(session.notices, (QStringList{"ClearTable 1", "ReplBegin 1", "ReplEnd 1", "DataLoaded 1 1"}));
}

TEST_F(ParsePath, FailuresAndCancelGiveZeroAndAreLogged)
{
    // The two paths report differently, so both are run. With a view the redraw must be switched
    // on again after the failure; without one the error goes to the log under the name _ParseData.
    for (bool view : {false, true}) {
        SCOPED_TRACE(view ? "view" : "no view");
        FakeSession s;
        s.securities = &securities;
        CTableBase t;
        Bind(t, *iface, "ALL_TRADES", &s);
        RecordingSink v;
        if (view)
            t.AttachView(&v);

        // A row naming a field the table lacks.
        BlockWriter bad(Table(*iface, "ALL_TRADES"), false);
        bad.FullRow({{"TRADENO", int64_t(1)}, {"SECID", 1}});
        // The index 40 is past the table's last field, so parsing stops at this row. The good row
        // before it has already been added and stays.
        bad.IndexedRow({{0, QByteArray(8, '\2')}, {40, QByteArray(4, '\0')}});
        EXPECT_EQ(Apply(t, bad.Block()), 0);
        EXPECT_EQ(t.GetCount(), 1) << "the rows before the bad one stay";
        EXPECT_EQ(s.notices.last(), QStringLiteral("DataLoaded 1 6")) << "the notice still goes";
        if (view) {
            EXPECT_EQ(v.log.back(), "redraw on");
            EXPECT_EQ(v.shown, 1);
        } else {
            EXPECT_TRUE(s.logLines.last().startsWith(QStringLiteral("0: **Error** CTableBase::_ParseData: ")));
        }

        s.notices.clear();
        // The flag is set before the call and used up by it: the block gives 0, trades 5 to 7 are
        // not added, and the next block can be read normally.
        t.m_bCancel = 1;
        EXPECT_EQ(Apply(t, Trades("ALL_TRADES", 5, 3)), 0);
        EXPECT_EQ(t.m_bCancel, 0) << "the flag is cleared";
        EXPECT_EQ(t.GetCount(), 1);
        EXPECT_EQ(s.notices, (QStringList{"DataLoaded 1 6"}));
        if (view) {
            EXPECT_EQ(s.logLines.last(),
                      QStringLiteral("0: **Error** CTableBase::ParseData: Forcefully cancelled in table 6"));
        }

        // A block shorter than its own header.
        const QByteArray stub("\0\0\0", 3);
        // Three bytes cannot hold the eight-byte header, so the call gives 0 with a view and
        // without one.
        const char* cursor = stub.constData();
        EXPECT_EQ(t.ParseData(cursor, stub.constData() + stub.size(), 0), 0);
    }
}

TEST_F(ParsePath, AttachBuildsItemsOnlyForAViewWithColumns)
{
    CTableBase t;
    Bind(t, *iface, "ALL_TRADES", &session);
    ASSERT_EQ(Apply(t, Trades("ALL_TRADES", 1, 4), true), 1);

    RecordingSink noColumns;
    // The view is still remembered by the table, but no items are built while it has no columns to
    // show.
    noColumns.columns = 0;
    t.AttachView(&noColumns);
    EXPECT_EQ(t.View(), &noColumns);
    EXPECT_EQ(t.Items().Count(), 0);

    t.AttachView(&sink);
    EXPECT_EQ(t.Items().Count(), 4);
    EXPECT_EQ(sink.shown, 4);

    struct Case {
        int rowId;
        int item;
    };
    // Row ids count from zero, so with four rows 3 is the last valid one. The ids -1, 4 and 1000
    // lie outside and give -1.
    for (const Case& c : {Case{-1, -1}, Case{0, 0}, Case{3, 3}, Case{4, -1}, Case{1000, -1}})
        EXPECT_EQ(t.FindItemByRowId(c.rowId), c.item) << c.rowId;

    t.DetachView();
    ASSERT_EQ(Apply(t, Trades("ALL_TRADES", 5, 2)), 1);
    EXPECT_EQ(t.GetCount(), 6);
    // The replica grows to six rows after the detach, while the sink keeps the last count it was
    // given.
    EXPECT_EQ(sink.shown, 4) << "a detached view hears nothing";
}

TEST_F(ParsePath, FastRedrawWithDoubleBufferingRepaintsOncePerBlock)
{
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast);
        RecordingSink view;
        view.doubleBuffered = true;
        CTableBase t;
        t.FastRedraw = fast ? 1 : 0;
        Bind(t, *iface, "ALL_TRADES", &session);
        t.AttachView(&view);
        ASSERT_EQ(Apply(t, Trades("ALL_TRADES", 1, 5), true), 1);
        view.invalidations = view.fullInvalidations = 0;
        // The same five trades come again, so this block changes rows and adds none: five separate
        // repaints normally, one repaint of the whole view in fast mode.
        ASSERT_EQ(Apply(t, Trades("ALL_TRADES", 1, 5)), 1);
        EXPECT_EQ(view.fullInvalidations, fast ? 1 : 0);
        EXPECT_EQ(view.invalidations, fast ? 0 : 5);
    }
}

TEST_F(ParsePath, NewestRowIsBroughtIntoView)
{
    CTableBase t;
    Bind(t, *iface, "ALL_TRADES", &session);
    t.AttachView(&sink);
    ASSERT_EQ(Apply(t, Trades("ALL_TRADES", 1, 7), true), 1);
    // Seven trades make items 0 to 6, and the last one is what the view was asked to show.
    EXPECT_EQ(sink.visible, 6);
}

} // namespace
