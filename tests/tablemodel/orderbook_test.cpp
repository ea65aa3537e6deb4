// Order books bound to a view: blocks by position, the user's own orders
// merged in (levels of their own where nobody quotes their price), the best
// quotes, the selection, automation and a slot that is not connected.
#include "support/Model.h"
#include "tables/rows/Order.h"
#include "tables/rows/Quote.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Level {
    const char* side;
    int price;
    int64_t quantity;
};

// Each test builds quote rows with Block, sends them through model::Apply, then compares the
// replica's own list with what the recording sink was told. Members are destroyed in reverse
// order, so the book goes before the sink, session and interface description it was bound to.
class Orderbook : public ::testing::Test {
protected:
    void SetUp() override
    {
        testkit::IfaceDescription d;
        d.name = QStringLiteral("MTE Structure");
        // The table has just the three fields that Block fills for each row, so a column added
        // here needs a value there too.
        d.tables = {{QStringLiteral("ORDERBOOK"), {}, testkit::TableWhole, {},
                     {model::F("BUYSELL", 1, 26, true), model::F("PRICE", 4, 18, true),
                      model::F("QUANTITY", 8, 19)}}};
        // The description is written to bytes and parsed back, so the table layout comes from
        // CMicexIface::Load and not from hand-set structures.
        const QByteArray bytes = testkit::WriteIfaceDescription(d);
        iface = std::make_unique<CMicexIface>();
        iface->Load(bytes.constData(), bytes.constData() + bytes.size());
        Prepare(book);
        book.AttachView(&sink);
    }

    // Tests that need a second table call this as well. It makes every such table share the
    // fixture's session and its map of own orders.
    void Prepare(CTableBase& t)
    {
        model::Bind(t, *iface, "ORDERBOOK", &session);
        // An own order is merged only when its board and code match these two, which is why
        // AddOrder fills in the same pair.
        t.m_strOrderbookBoard = QStringLiteral("TQBR");
        t.m_strOrderbookSecCode = QStringLiteral("SBER");
        t.Extended = 1;
        t.ExtendedMode = 0;
        // The session gets the address of the map, so a later AddOrder or orders.clear() is seen
        // at the next merge without binding again.
        session.activeOrders = &orders;
    }

    QByteArray Block(std::initializer_list<Level> levels, bool changesOnly = false) const
    {
        testkit::BlockWriter w(model::Table(*iface, "ORDERBOOK"), false);
        for (const Level& l : levels)
            w.FullRow({{"BUYSELL", l.side}, {"PRICE", l.price}, {"QUANTITY", l.quantity}});
        QByteArray block = w.Block();
        // Byte 7 is the last of the eight header bytes, so the flag can be set after the rows are
        // written. With it, a block shorter than the book leaves the rows past its count in place.
        if (changesOnly)
            block[7] = char(block[7] | 0x40);
        return block;
    }

    // The map gets a plain pointer and the vector keeps the ownership. The caller may still change
    // the returned order, and the book takes notice of it at the next block, refresh or merge.
    CLOrder* AddOrder(int64_t no, const char* side, int price, int64_t balance)
    {
        auto o = std::make_unique<CLOrder>();
        o->ORDERNO = no;
        o->STATUS = QStringLiteral("O");
        o->BUYSELL = QString::fromLatin1(side);
        o->PRICE = price;
        o->BALANCE = balance;
        o->SECBOARD = QStringLiteral("TQBR");
        o->SECCODE = QStringLiteral("SBER");
        orders.insert(no, o.get());
        owned.push_back(std::move(o));
        return owned.back().get();
    }

    // The replica's levels in list order.
    static std::vector<const CLQuotation*> Levels(const CTableBase& t)
    {
        std::vector<const CLQuotation*> out;
        // The cast is unchecked, so pass only tables bound to ORDERBOOK. Levels made for own
        // orders are in this list too, next to the exchange's rows.
        for (CItem* r : t)
            out.push_back(static_cast<const CLQuotation*>(r));
        return out;
    }
    static std::vector<int> Prices(const CTableBase& t)
    {
        std::vector<int> out;
        for (const CLQuotation* q : Levels(t))
            out.push_back(q->PRICE);
        return out;
    }

    std::unique_ptr<CMicexIface> iface;
    model::FakeSession session;
    model::RecordingSink sink;
    CTableBase book;
    // Clearing this map withdraws the orders without freeing them: the objects stay in owned until
    // the fixture ends, so pointers taken earlier remain valid.
    IntegerRowMap orders;
    std::vector<std::unique_ptr<CLOrder>> owned;
};

TEST_F(Orderbook, OwnBuyBetweenTwoBidsHasALevelAfterEveryBlock)
{
    // The order exists before the first block, and its price of 101 falls between the bids at 102
    // and 100, so the level is expected at index 3.
    AddOrder(11, "B", 101, 6);
    ASSERT_EQ(model::Apply(book, Block({{"S", 105, 5}, {"S", 104, 7}, {"B", 102, 3}, {"B", 100, 4}}), true), 1);

    EXPECT_EQ(Prices(book), (std::vector<int>{105, 104, 102, 101, 100}));
    const CLQuotation* own = Levels(book)[3];
    // Minus one in both quantity fields tells an own level from a quoted one; the order's size of
    // 6 is found in OwnBalance instead.
    EXPECT_EQ(own->QUANTITY, -1);
    EXPECT_EQ(own->CumQuantity, -1);
    EXPECT_EQ(own->OwnCount, 1);
    EXPECT_EQ(own->OwnBalance, 6);
    EXPECT_EQ(own->OwnOrders, (QList<int64_t>{11}));
    // The view's items and the replica's list must hold the same row object at the same index, or
    // a painted line would show another level's data.
    EXPECT_EQ(book.Items().RowAt(3), own);
    EXPECT_EQ(sink.shown, 5);
    EXPECT_NE(std::find(sink.log.begin(), sink.log.end(), "insert 3 1"), sink.log.end());

    // The next block is read by position into the exchange's rows only: the
    // own level goes first and comes back after.
    ASSERT_EQ(model::Apply(book, Block({{"S", 105, 5}, {"S", 104, 7}, {"B", 102, 3}, {"B", 100, 9}})), 1);
    EXPECT_EQ(Prices(book), (std::vector<int>{105, 104, 102, 101, 100}));
    const auto levels = Levels(book);
    EXPECT_EQ(levels[3]->QUANTITY, -1);
    // Had the own level still stood at index 3 while the block was read, the fourth row, 100 with
    // quantity 9, would have been written into it.
    EXPECT_EQ(levels[4]->QUANTITY, 9);
    EXPECT_EQ(book.SyntheticLevelCount(), 1);
    EXPECT_EQ(sink.shown, 5);
    std::vector<int> ids;
    for (const CLQuotation* q : levels)
        ids.push_back(q->m_nId);
    // The ids follow list order with the own level counted in, although that level is put back
    // after the exchange's rows are read.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5}));

    // Quantities summed from the best quotes outwards; an own level counts
    // nothing.
    std::vector<int64_t> cumulative;
    for (const CLQuotation* q : levels)
        cumulative.push_back(q->CumQuantity);
    // Offers add up from 104 outwards: 7, then 7 + 5 = 12 at 105. Bids give 3 at 102, then 3 + 9 =
    // 12 at 100, passing over the own level and its -1.
    EXPECT_EQ(cumulative, (std::vector<int64_t>{12, 7, 3, -1, 12}));
}

TEST_F(Orderbook, LevelsKeepPriceOrderWhicheverWayTheBookRuns)
{
    struct Case {
        // The array behind this list lives as long as cases because the aggregate is initialised
        // in place. A Case copied out to outlive it would refer to a dead array.
        std::initializer_list<Level> book;
        const char* side;
        int price;
        std::vector<int> prices;
    };
    const Case cases[] = {
        // Offers first, from the highest, as the exchange sends books.
        {{{"S", 105, 1}, {"S", 104, 1}, {"B", 102, 1}, {"B", 100, 1}}, "S", 103, {105, 104, 103, 102, 100}},
        {{{"S", 105, 1}, {"S", 104, 1}, {"B", 102, 1}, {"B", 100, 1}}, "S", 106, {106, 105, 104, 102, 100}},
        {{{"S", 105, 1}, {"S", 104, 1}, {"B", 102, 1}, {"B", 100, 1}}, "B", 99, {105, 104, 102, 100, 99}},
        // Bids first, from the lowest.
        {{{"B", 100, 1}, {"B", 102, 1}, {"S", 104, 1}, {"S", 105, 1}}, "B", 101, {100, 101, 102, 104, 105}},
        {{{"B", 100, 1}, {"B", 102, 1}, {"S", 104, 1}, {"S", 105, 1}}, "S", 106, {100, 102, 104, 105, 106}},
        {{{"B", 100, 1}, {"B", 102, 1}, {"S", 104, 1}, {"S", 105, 1}}, "B", 99, {99, 100, 102, 104, 105}},
        // A price already quoted on either side gets no level.
        {{{"S", 105, 1}, {"B", 102, 1}}, "B", 105, {105, 102}},
        // An empty book takes the level alone.
        {{}, "B", 101, {101}},
    };
    int64_t no = 0;
    for (const Case& c : cases) {
        orders.clear();
        AddOrder(++no, c.side, c.price, 1);
        // A fresh table for each case keeps levels and running direction from carrying over from
        // the book before.
        CTableBase t;
        Prepare(t);
        model::RecordingSink view;
        t.AttachView(&view);
        model::Apply(t, Block(c.book), true);
        EXPECT_EQ(Prices(t), c.prices) << c.side << " " << c.price;
        EXPECT_EQ(view.shown, int(c.prices.size()));
        // The level goes into two structures, the replica's list and the view's items, so the
        // order of both is checked.
        for (int i = 0; i < t.Items().Count(); ++i)
            EXPECT_EQ(static_cast<const CLQuotation*>(t.Items().RowAt(i))->PRICE, c.prices[size_t(i)]);
    }
}

TEST_F(Orderbook, OrdersAtOneQuoteAddUpAndModeOneAddsNoLevel)
{
    book.ExtendedMode = 1;
    AddOrder(21, "B", 102, 2);
    AddOrder(22, "B", 102, 5);
    AddOrder(23, "B", 101, 4);
    // The bid at 102 must not count this sell order, and since 102 is already quoted the order
    // gets no level in either mode.
    AddOrder(24, "S", 102, 9);  // the other side of the same price
    ASSERT_EQ(model::Apply(book, Block({{"S", 104, 7}, {"B", 102, 3}, {"B", 100, 4}}), true), 1);

    EXPECT_EQ(Prices(book), (std::vector<int>{104, 102, 100}));
    const CLQuotation* bid = Levels(book)[1];
    EXPECT_EQ(bid->OwnCount, 2);
    // Orders 21 and 22 give 2 + 5 = 7. Order 23 at 101 has no quote to join, and mode one makes no
    // level for it.
    EXPECT_EQ(bid->OwnBalance, 7);
    QList<int64_t> numbers = bid->OwnOrders;
    // The numbers are sorted in a copy because the sequence in which orders join a level is not
    // part of what is checked.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (QList<int64_t>{21, 22}));

    book.ExtendedMode = 0;
    // No new block arrives here: the refresh alone merges again under the changed mode, and order
    // 23 now gets its level at 101.
    book.RefreshView(true, true);
    EXPECT_EQ(Prices(book), (std::vector<int>{104, 102, 101, 100}));
    EXPECT_EQ(sink.shown, 4);
}

TEST_F(Orderbook, OnlyOrdersOfTheBookAndTheBrokerCount)
{
    session.brokerId = QStringLiteral("FIRM1");
    session.brokerRef = QStringLiteral("C1/desk");
    ASSERT_EQ(model::Apply(book, Block({{"S", 104, 7}, {"B", 102, 3}}), true), 1);
    struct Case {
        const char* board;
        const char* code;
        const char* brokerId;
        const char* brokerRef;
        int counted;
    };
    // Either the broker id or the part of the reference before the slash is enough. FIRM1 with
    // C9/x counts by its id, and FIRM2 with C1/other counts because C1 matches C1/desk.
    const Case cases[] = {
        {"TQBR", "SBER", "FIRM1", "C9/x", 1},
        {"TQBR", "SBER  ", "FIRM1", "", 1},  // trailing blanks of the code do not matter
        {"TQTF", "SBER", "FIRM1", "", 0},
        {"TQBR", "GAZP", "FIRM1", "", 0},
        {"TQBR", "SBER", "FIRM2", "C2/x", 0},
        {"TQBR", "SBER", "FIRM2", "C1/other", 1},
    };
    for (const Case& c : cases) {
        orders.clear();
        CLOrder* o = AddOrder(31, "B", 102, 1);
        o->SECBOARD = QString::fromLatin1(c.board);
        o->SECCODE = QString::fromLatin1(c.code);
        o->CLIENTCODE = QString::fromLatin1(c.brokerId);  // BROKERID in binary mode
        o->BROKERREF = QString::fromLatin1(c.brokerRef);
        // The book is loaded once and merged again for each case, so a merge has to drop the
        // earlier counts; otherwise the second case would give 2 instead of 1.
        book.MergeOwnOrders();
        EXPECT_EQ(Levels(book)[1]->OwnCount, c.counted) << c.board << " " << c.code << " " << c.brokerId;
    }
}

TEST_F(Orderbook, BestQuotesFocusAndZeroPrices)
{
    book.Extended = 0;
    book.FindBestBuy = 1;
    sink.perPage = 10;
    // The bids are deliberately out of order, 102 before 103, so the best one has to be found by
    // price and not by its place in the list.
    ASSERT_EQ(model::Apply(book, Block({{"S", 105, 5}, {"S", 104, 7}, {"B", 102, 3}, {"B", 103, 1}}), true), 1);
    auto levels = Levels(book);
    EXPECT_EQ(levels[3]->m_nMarks & 0x03, 0x01) << "the highest bid";
    EXPECT_EQ(levels[1]->m_nMarks & 0x03, 0x02) << "the lowest offer";
    EXPECT_EQ(sink.focused, 3);
    // With ten rows to a page, a window centred on item 3 passes both ends of a four-item list. It
    // is cut to items 0 and 3, and the focused item is 3 as well.
    EXPECT_EQ(sink.ensured, (std::vector<int>{0, 3, 3})) << "centred, within the items";

    // The same row now quotes no price: never the best, its mark cleared.
    sink.ensured.clear();
    ASSERT_EQ(model::Apply(book, Block({{"S", 105, 5}, {"S", 104, 7}, {"B", 102, 3}, {"B", 0, 10}})), 1);
    levels = Levels(book);
    EXPECT_EQ(levels[3]->m_nMarks & 0x03, 0);
    EXPECT_EQ(levels[2]->m_nMarks & 0x03, 0x01);
    EXPECT_EQ(sink.focused, 2);

    // Without a bid the offer gets the focus when asked.
    book.FindBestSell = 1;
    ASSERT_EQ(model::Apply(book, Block({{"S", 105, 5}, {"S", 104, 7}}), true), 1);
    EXPECT_EQ(sink.focused, 1);
}

TEST_F(Orderbook, ChangesOnlyBlockKeepsTheRowsPastItsCount)
{
    book.Extended = 0;
    ASSERT_EQ(model::Apply(book, Block({{"S", 105, 5}, {"S", 104, 7}, {"B", 102, 3}, {"B", 100, 4}}), true), 1);
    ASSERT_EQ(model::Apply(book, Block({{"S", 104, 7}, {"B", 102, 3}})), 1);
    EXPECT_EQ(Prices(book), (std::vector<int>{104, 102})) << "a whole book drops the rows past it";
    EXPECT_EQ(sink.shown, 2);

    ASSERT_EQ(model::Apply(book, Block({{"S", 105, 5}, {"S", 104, 7}, {"B", 102, 3}, {"B", 100, 4}})), 1);
    // This one-row block rewrites the first row with quantity 8. Without the flag it would cut the
    // book to a single level, as the two-row block above cut it to two.
    ASSERT_EQ(model::Apply(book, Block({{"S", 105, 8}}, true)), 1);
    const std::vector<int> prices = Prices(book);
    // This has to be a fatal check, because the next line forms begin() + 4, which is undefined
    // for a shorter vector.
    ASSERT_GE(prices.size(), 4u);
    EXPECT_EQ(std::vector<int>(prices.begin(), prices.begin() + 4), (std::vector<int>{105, 104, 102, 100}));
    EXPECT_EQ(sink.shown, book.Items().Count());
}

TEST_F(Orderbook, AnchoredSelectionFollowsPriceAndSide)
{
    book.Extended = 0;
    book.AnchorSelection = 1;
    ASSERT_EQ(model::Apply(book, Block({{"S", 105, 5}, {"S", 100, 7}, {"B", 100, 3}, {"B", 99, 4}}), true), 1);
    // Price 100 stands on both sides here, at items 1 and 2, so a selection matched by price alone
    // could jump to the offer.
    sink.selected = 2;  // the bid at 100
    ASSERT_EQ(model::Apply(book, Block({{"S", 106, 1}, {"S", 105, 5}, {"S", 100, 7}, {"B", 100, 3}, {"B", 99, 4}})), 1);
    EXPECT_EQ(sink.selected, 3) << "the same price on the same side, one item down";

    ASSERT_EQ(model::Apply(book, Block({{"S", 107, 1}, {"S", 106, 1}, {"S", 105, 5}, {"B", 98, 3}, {"B", 97, 4}})), 1);
    EXPECT_EQ(sink.selected, 3) << "the level is gone: the old index";

    book.AnchorSelection = 0;
    sink.selected = 1;
    ASSERT_EQ(model::Apply(book, Block({{"S", 108, 1}, {"S", 107, 1}, {"S", 106, 1}, {"S", 105, 5}, {"B", 98, 3}})), 1);
    // Without the anchor the index stays and the price under it changes, from 106 to 107.
    EXPECT_EQ(sink.selected, 1);
}

TEST_F(Orderbook, AutomationGetsTheWholeBookAfterEachBlock)
{
    AddOrder(41, "B", 101, 1);
    ASSERT_EQ(model::Apply(book, Block({{"S", 104, 7}, {"B", 102, 3}, {"B", 100, 4}}), true), 1);
    session.notices.clear();
    ASSERT_EQ(model::Apply(book, Block({{"S", 104, 6}, {"B", 102, 3}, {"B", 100, 4}})), 1);
    // An ordinary update is still announced as a clear followed by the full list. Four rows are
    // reported for a block of three because the own level at 101 is included, and they are named
    // by ids that start at 1.
    EXPECT_EQ(session.notices, (QStringList{"ClearTable 7", "ReplBegin 7", "AddRow 7 #1", "AddRow 7 #2",
                                            "AddRow 7 #3", "AddRow 7 #4", "ReplEnd 7", "DataLoaded 1 7"}))
        << session.notices.join(QLatin1Char('|')).toStdString();
}

TEST_F(Orderbook, NotConnectedSkipsTheBlockSoTheNextIsReadFromItsStart)
{
    book.Extended = 0;
    const QByteArray first = Block({{"S", 104, 7}, {"B", 102, 3}});
    const QByteArray second = Block({{"S", 105, 1}, {"S", 104, 2}, {"B", 103, 3}});
    const QByteArray grouped = first + second;
    const char* cursor = grouped.constData();
    const char* end = cursor + grouped.size();

    session.connected = false;
    EXPECT_EQ(book.ParseData(cursor, end, 1), 0);
    // The cursor is passed by reference and must move past the refused block even though the
    // result is 0. Left where it was, the next call would read the first block again.
    EXPECT_EQ(cursor, grouped.constData() + first.size());
    EXPECT_EQ(book.GetCount(), 0);

    session.connected = true;
    EXPECT_EQ(book.ParseData(cursor, end, 1), 1);
    EXPECT_EQ(cursor, end);
    EXPECT_EQ(Prices(book), (std::vector<int>{105, 104, 103}));
}

TEST_F(Orderbook, WithdrawnOrderLosesItsLevelAtTheNextMerge)
{
    AddOrder(51, "S", 103, 2);
    ASSERT_EQ(model::Apply(book, Block({{"S", 104, 7}, {"B", 102, 3}}), true), 1);
    ASSERT_EQ(Prices(book), (std::vector<int>{104, 103, 102}));
    ASSERT_EQ(sink.shown, 3);

    orders.clear();
    // The merge runs without a new block, so the level at 103 has to leave the replica, the view's
    // items and the count of own levels right here.
    book.MergeOwnOrders();
    EXPECT_EQ(Prices(book), (std::vector<int>{104, 102}));
    EXPECT_EQ(book.Items().Count(), 2);
    EXPECT_EQ(sink.shown, 2);
    EXPECT_EQ(book.SyntheticLevelCount(), 0);

    // A book no window shows is merged too.
    AddOrder(52, "S", 103, 2);
    CTableBase unbound;
    Prepare(unbound);
    ASSERT_EQ(model::Apply(unbound, Block({{"S", 104, 7}, {"B", 102, 3}}), true), 1);
    EXPECT_EQ(Prices(unbound), (std::vector<int>{104, 103, 102}));
    EXPECT_EQ(Levels(unbound)[1]->OwnBalance, 2);
}

} // namespace
