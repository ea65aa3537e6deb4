// Sorting a table window's rows: header clicks, the comparison rules, one
// reordering per sort, appended rows merged, capped tables, the newest row.
#include "support/Header.h"
#include "tablemodel/Columns.h"
#include "tables/rows/MessageRows.h"
#include "tables/rows/Trade.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

namespace {

using model::HeaderSink;
using testkit::BlockWriter;

class SortSession : public model::FakeSession {
public:
    bool HasSocketObject() const override { return socket; }
    CLSecurity* FindOption(const CLSecurity* option, QChar type) override
    {
        return type == QLatin1Char('P') ? puts.value(option, nullptr) : nullptr;
    }
    int MarketNumber() const override { return market; }
    void PostNewTextRow(int tableCode) override { newTextRows << tableCode; }

    bool socket = true;
    int market = 0;
    QHash<const CLSecurity*, CLSecurity*> puts;
    QList<int> newTextRows;
};

struct Trade {
    int64_t no;
    int secId;
    int price;
    int time = 100;
};

class Sorting : public ::testing::Test {
protected:
    void SetUp() override
    {
        iface = model::LoadIface();
        model::Bind(securities, *iface, "SECURITIES", &session);
        // SBER prices carry 2 decimals, GAZP prices 4.
        ASSERT_EQ(model::Apply(securities, model::Securities(*iface, {{"TQBR", "SBER", 1, 2}, {"TQBR", "GAZP", 2, 4}}), true), 1);
        session.securities = &securities;
        model::Bind(trades, *iface, "ALL_TRADES", &session);
        trades.AttachView(&sink);
        trades.ReloadColumns(1);
    }
    void TearDown() override
    {
        trades.DetachView();
        trades.SetSession(nullptr);
        securities.SetSession(nullptr);
    }

    void Add(const std::vector<Trade>& rows)
    {
        BlockWriter w(model::Table(*iface, "ALL_TRADES"), false);
        for (const Trade& t : rows)
            w.FullRow({{"TRADENO", t.no}, {"SECID", t.secId}, {"PRICE", t.price}, {"TRADETIME", t.time}});
        ASSERT_EQ(model::Apply(trades, w.Block()), 1);
    }
    std::vector<int64_t> Shown() const { return model::ItemValues(trades, &CLBaseTrade::TRADENO); }
    // In each direction, `blocks` blocks of `perBlock` new trades that
    // `price` gives a security and price (by block) are merged into the sorted
    // ones as they come; the order that leaves is the one a sort from scratch
    // gives.
    void ExpectBlocksMergeAsAFullSort(int blocks, int perBlock, const std::function<std::pair<int, int>(int)>& price)
    {
        int64_t no = 1;
        for (int direction : {1, -1}) {
            SCOPED_TRACE(direction);
            trades.SetSort(Column("PRICE"), direction);
            for (int block = 0; block < blocks; ++block) {
                std::vector<Trade> rows;
                for (int i = 0; i < perBlock; ++i) {
                    const auto [secId, p] = price(block);
                    rows.push_back({no++, secId, p});
                }
                Add(rows);
            }
            const std::vector<int64_t> merged = Shown();
            ASSERT_EQ(merged.size(), size_t(no - 1));
            trades.SetSort(-1, 0);
            trades.SetSort(Column("PRICE"), direction);
            EXPECT_EQ(Shown(), merged);
        }
    }
    int Column(const char* name) const { return trades.FindColumnByName(QString::fromLatin1(name)); }

    std::unique_ptr<CMicexIface> iface;
    SortSession session;
    CSecuritiesList securities;
    CTableBase trades;
    HeaderSink sink;
};

TEST_F(Sorting, HeaderClicksCycleTheDirection)
{
    const int price = Column("PRICE");
    const int time = Column("TRADETIME");
    ASSERT_GE(price, 0);
    ASSERT_GE(time, 0);
    struct Step {
        int column;
        int direction;
        int arrow;
    };
    const Step steps[] = {{price, 1, price}, {price, -1, price}, {price, 0, -1}, {price, 1, price}, {time, 1, time}};
    for (const Step& s : steps) {
        trades.OnColumnClick(s.column);
        EXPECT_EQ(trades.m_nSortColumn, s.column);
        EXPECT_EQ(trades.m_nSortDir, s.direction);
        EXPECT_EQ(sink.arrowColumn, s.arrow);
        if (s.arrow >= 0) {
            EXPECT_EQ(sink.arrowUp, s.direction == 1);
        }
    }
}

TEST_F(Sorting, PricesCompareByValueAcrossDecimals)
{
    // 10.50 at 2 decimals, 9.9999 at 4, 9.99 at 2.
    Add({{1, 1, 1050}, {2, 2, 99999}, {3, 1, 999}});
    const int before = sink.reorders;
    trades.SetSort(Column("PRICE"), 1);
    EXPECT_EQ(Shown(), (std::vector<int64_t>{3, 2, 1}));
    EXPECT_EQ(sink.reorders, before + 1) << "one reordering per sort";
    trades.SetSort(Column("PRICE"), -1);
    EXPECT_EQ(Shown(), (std::vector<int64_t>{1, 2, 3}));
    // The natural order of all trades is their trade number.
    trades.SetSort(Column("PRICE"), 0);
    EXPECT_EQ(Shown(), (std::vector<int64_t>{1, 2, 3}));
    trades.SetSort(-1, 1);
    EXPECT_EQ(trades.m_nSortDir, 0);
    EXPECT_EQ(sink.arrowColumn, -1);
}

TEST_F(Sorting, TradeTimeSortsByTradeNumber)
{
    Add({{5, 1, 10, 100}, {3, 1, 10, 100}, {4, 1, 10, 90}});
    trades.SetSort(Column("TRADETIME"), 1);
    EXPECT_EQ(Shown(), (std::vector<int64_t>{3, 4, 5}));
}

TEST_F(Sorting, AppendedRowsMergeIntoTheSortedOnes)
{
    Add({{1, 1, 500}, {2, 1, 300}, {3, 2, 3000000}});
    trades.SetSort(Column("PRICE"), 1);
    ASSERT_EQ(Shown(), (std::vector<int64_t>{2, 1, 3}));  // 3.00, 5.00, 300.0000
    const int before = sink.reorders;
    // New rows only, equal prices among them: those already shown stay first.
    Add({{4, 1, 300}, {5, 2, 20000}, {6, 1, 900}, {7, 1, 500}});
    EXPECT_EQ(Shown(), (std::vector<int64_t>{5, 2, 4, 1, 7, 6, 3}));
    EXPECT_EQ(sink.reorders, before + 1);
    // The merged order is the one a sort from scratch gives.
    trades.SetSort(-1, 0);
    trades.SetSort(Column("PRICE"), 1);
    EXPECT_EQ(Shown(), (std::vector<int64_t>{5, 2, 4, 1, 7, 6, 3}));
    // An update moves its row: a full sort.
    Add({{1, 1, 100}});
    EXPECT_EQ(Shown(), (std::vector<int64_t>{1, 5, 2, 4, 7, 6, 3}));
}

TEST_F(Sorting, BlockAfterBlockMergedGivesWhatAFullSortGives)
{
    // Few distinct prices: many ties, which must keep the older rows first.
    std::mt19937 rng(11);
    ExpectBlocksMergeAsAFullSort(20, 25, [&](int) {
        const int sec = 1 + int(rng() % 2);
        return std::pair(sec, 100 + int(rng() % 40));
    });
}

// Prices of a security with more decimals than the numbers the items keep
// hold, arriving after blocks that fit them: the sort goes on by reading the
// sorted rows, block after block, and gives what a full sort gives (equal
// values across decimals keep the older rows first).
TEST_F(Sorting, PricesTheItemsCannotKeepAsNumbersStillMergeBlockAfterBlock)
{
    ASSERT_EQ(model::Apply(securities, model::Securities(*iface, {{"TQBR", "TINY", 3, 12}})), 1);
    std::mt19937 rng(5);
    ExpectBlocksMergeAsAFullSort(12, 20, [&](int block) {
        const int sec = block < 3 ? 1 + int(rng() % 2) : 1 + int(rng() % 3);
        // 0.00-0.02 at 2 decimals; 0.0000-0.0029 at 4; 0, 0.001 or 0.002 at 12.
        const int price = sec == 1 ? int(rng() % 3) : sec == 2 ? int(rng() % 30) : int(rng() % 3) * 1000000000;
        return std::pair(sec, price);
    });
}

// Blocks that change the prices of rows already shown as well as adding
// rows: after each the view shows what a stable sort of the previous order
// by the new prices shows (ties keep their order, new rows after old ones).
TEST_F(Sorting, BlocksOfChangedAndNewRowsGiveAStableSortOfThePreviousOrder)
{
    struct Case {
        int direction;
        int changesPerBlock;  // many changes sort the whole table instead
    };
    for (const Case& c : {Case{1, 3}, Case{-1, 3}, Case{1, 100}}) {
        SCOPED_TRACE(testing::Message() << c.direction << " " << c.changesPerBlock);
        // A full load of no rows empties the table.
        ASSERT_EQ(model::Apply(trades, BlockWriter(model::Table(*iface, "ALL_TRADES"), false).Block(), true), 1);
        std::mt19937 rng(5);
        std::map<int64_t, Trade> rows;
        int64_t next = 1;
        trades.SetSort(Column("PRICE"), c.direction);
        // The value of a price as it sorts: SBER has 2 decimals, GAZP 4.
        const auto value = [&](int64_t no) {
            const Trade& t = rows.at(no);
            return t.secId == 1 ? int64_t(t.price) * 100 : int64_t(t.price);
        };
        for (int block = 0; block < 15; ++block) {
            std::vector<int64_t> expected = Shown();
            std::vector<Trade> sent;
            for (int i = 0; i < c.changesPerBlock && !rows.empty(); ++i) {
                Trade& t = rows.at(1 + int64_t(rng() % uint64_t(next - 1)));
                t.price = 100 + int(rng() % 30);
                sent.push_back(t);
            }
            for (int i = 0; i < 20; ++i) {
                const Trade t{next++, 1 + int(rng() % 2), 100 + int(rng() % 30)};
                rows[t.no] = t;
                sent.push_back(t);
                expected.push_back(t.no);
            }
            Add(sent);
            std::stable_sort(expected.begin(), expected.end(), [&](int64_t x, int64_t y) {
                return c.direction == 1 ? value(x) < value(y) : value(x) > value(y);
            });
            ASSERT_EQ(Shown(), expected) << "block " << block;
        }
    }
}

TEST_F(Sorting, SortedCappedTableDropsItsOldestRows)
{
    session.settings.lastAllTrades = 3;
    trades.SetSort(Column("PRICE"), -1);
    Add({{1, 1, 900}, {2, 1, 100}, {3, 1, 500}});
    EXPECT_EQ(Shown(), (std::vector<int64_t>{1, 3, 2}));
    Add({{4, 1, 300}});
    EXPECT_EQ(Shown(), (std::vector<int64_t>{3, 4, 2})) << "trade 1 was the oldest, not the top";
    Add({{5, 1, 200}, {6, 1, 950}});
    EXPECT_EQ(Shown(), (std::vector<int64_t>{6, 4, 5}));
    EXPECT_EQ(sink.shown, 3);
}

TEST_F(Sorting, NothingMovesWithoutASocketObject)
{
    Add({{1, 1, 500}, {2, 1, 300}});
    session.socket = false;
    trades.SetSort(Column("PRICE"), 1);
    EXPECT_EQ(Shown(), (std::vector<int64_t>{1, 2}));
}

TEST_F(Sorting, NewestNewsShowsItsText)
{
    CTableBase news;
    HeaderSink view;
    model::Bind(news, *iface, "NEWS", &session);
    news.AttachView(&view);
    news.ReloadColumns(1);
    BlockWriter w(model::Table(*iface, "NEWS"), false);
    w.FullRow({{"NEWSNO", 7}, {"TIME", 100}, {"SUBJECT", "Hello"}});
    ASSERT_EQ(model::Apply(news, w.Block()), 1);
    EXPECT_EQ(session.newTextRows, QList<int>{TableCode::NEWS});
    EXPECT_EQ(view.selected, 0);
    news.DetachView();
    news.SetSession(nullptr);
}

// The comparison itself, on rows made by hand.
class CompareRows : public ::testing::Test {
protected:
    CTableBase::SortContext Context(int64_t field, int fieldType = -1)
    {
        CTableBase::SortContext c;
        c.sortField = field;
        c.fieldType = fieldType;
        c.session = &session;
        return c;
    }
    SortSession session;
    CTableBase table;
};

TEST_F(CompareRows, UnlinkedTradesCompareByTheirCodeInBrackets)
{
    CLSecurity alpha;
    alpha.SHORTNAME = QStringLiteral("Alpha");
    CLSecurity unnamed;
    unnamed.SECCODE = QStringLiteral("ZZ  ");
    CLBaseTrade linked;
    linked.SecurityRow = &alpha;
    CLBaseTrade unlinked;
    unlinked.SECCODE = QStringLiteral("B");
    CLBaseTrade linkedWithoutName;
    linkedWithoutName.SecurityRow = &unnamed;
    const auto c = Context(FieldCode::SHORTNAME);
    // "[b]" sorts before "alpha": the bracket is not a letter.
    EXPECT_EQ(table.CompareRows(&unlinked, &linked, c), -1);
    EXPECT_EQ(table.CompareRows(&linked, &linkedWithoutName, c), 1) << "alpha after [zz]";
    EXPECT_EQ(table.CompareRows(&unlinked, &linkedWithoutName, c), -1) << "[b] before [zz]";
    // Text ignores case.
    CLBaseTrade lower;
    lower.SECCODE = QStringLiteral("b");
    EXPECT_EQ(table.CompareRows(&unlinked, &lower, c), 0);
}

TEST_F(CompareRows, FieldTypesOfTwoDecimalsOverrideTheRows)
{
    CLSecurity a;
    a.BID = 12345;
    a.DECIMALS = 4;  // 1.2345
    CLSecurity b;
    b.BID = 2000;    // 2000
    EXPECT_EQ(table.CompareRows(&a, &b, Context(FieldCode::BID)), -1);
    // Read with 2 decimals: 123.45 against 20.00.
    EXPECT_EQ(table.CompareRows(&a, &b, Context(FieldCode::BID, 20)), 1);
    EXPECT_EQ(table.CompareRows(&a, &b, Context(FieldCode::BID, 21)), 1);
}

TEST_F(CompareRows, RowsOfOtherKindsOrWithoutARuleAreEqual)
{
    CLSecurity s;
    CLBaseTrade t;
    t.PRICE = 5;
    EXPECT_EQ(table.CompareRows(&s, &t, Context(FieldCode::PRICE)), 0);
    EXPECT_EQ(table.CompareRows(nullptr, &t, Context(FieldCode::PRICE)), 0);
    CLBaseTrade u;
    u.PRICE = 6;
    EXPECT_EQ(table.CompareRows(&t, &u, Context(FieldCode::PRICE)), -1);
    EXPECT_EQ(table.CompareRows(&t, &u, Context(OwnColumn::CHECKED)), 0) << "no rule for the field";
    CLEvent e1;
    CLEvent e2;
    e2.m_nId = 4;
    EXPECT_EQ(table.CompareRows(&e1, &e2, Context(0)), -1) << "natural order: row id";
}

TEST_F(CompareRows, PairedColumnsCompareThePuts)
{
    CLSecurity call1;
    CLSecurity call2;
    CLSecurity put1;
    CLSecurity put2;
    call1.OPTPRICE = 100;
    call2.OPTPRICE = 200;
    put1.OPTPRICE = 900;
    put2.OPTPRICE = 300;
    session.puts.insert(&call1, &put1);
    session.puts.insert(&call2, &put2);
    auto c = Context(OwnColumn::OPTPRICE);
    EXPECT_EQ(table.CompareRows(&call1, &call2, c), -1);
    c.paired = 1;
    EXPECT_EQ(table.CompareRows(&call1, &call2, c), 1);
    CLSecurity lonely;
    EXPECT_EQ(table.CompareRows(&lonely, &call2, c), 0) << "a call without its put cannot fail the sort";
}

} // namespace
