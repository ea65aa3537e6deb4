// Cell colours and state images: the colour functions, the selection, and
// the rules of securities, orders, trades, order books and lists.
#include "support/Model.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Holding.h"
#include "tables/rows/Order.h"
#include "tables/rows/Positions.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Trade.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// White and black are the two ends of every channel, so they show both how a tint copes with a
// channel that is already at 255 and how it lifts one from 0.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Where the channel to be strengthened is already full, a tint lowers the others instead:
// TintRed32 makes white 255, 223, 223, which is 255 - 32 in green and blue, while black gains 32
// in red. TintMagenta switches within the range too: green 200 falls by 64 to 136, but green 40
// stays and red and blue rise to 255.
TEST(ColourFunctions, WorkedValues)
{
    struct Case {
        const char* name;
        // A plain function pointer that takes one colour; LightenOnDark and the mark colours have
        // other parameters and are therefore checked after the loop.
        COLORREF (*f)(COLORREF);
        COLORREF in;
        COLORREF out;
    };
    // Neighbouring inputs pin the thresholds: ContrastText turns from white to black between grey
    // 127 and 128, ContrastBlackWhite between pure blue 191 and 192, so one strong channel is
    // enough there to count as light.
    const Case cases[] = {
        {"TintRed32", TintRed32, kWhite, RGB(255, 223, 223)},
        {"TintRed32", TintRed32, kBlack, RGB(32, 0, 0)},
        {"TintGreen32", TintGreen32, kWhite, RGB(223, 255, 223)},
        {"TintGreen32", TintGreen32, kBlack, RGB(0, 32, 0)},
        {"TintYellow64", TintYellow64, kWhite, RGB(255, 255, 191)},
        {"TintYellow64", TintYellow64, kBlack, RGB(64, 64, 32)},
        {"ContrastGrayText", ContrastGrayText, RGB(64, 64, 64), RGB(208, 208, 208)},
        {"ContrastGrayText", ContrastGrayText, kWhite, kBlack},
        {"ContrastText", ContrastText, RGB(127, 127, 127), kWhite},  // brightness 127 is dark
        {"ContrastText", ContrastText, RGB(128, 128, 128), kBlack},
        {"ContrastRed", ContrastRed, RGB(64, 64, 64), RGB(255, 96, 96)},
        {"ContrastDarkTeal", ContrastDarkTeal, RGB(120, 120, 120), RGB(124, 255, 255)},
        {"TintBlue", TintBlue, kWhite, RGB(223, 239, 255)},
        {"TintBlue", TintBlue, kBlack, RGB(32, 48, 80)},
        {"TintBlue", TintBlue, RGB(250, 40, 240), RGB(255, 72, 255)},  // clamped
        {"TintMagenta", TintMagenta, RGB(240, 200, 250), RGB(240, 136, 250)},
        {"TintMagenta", TintMagenta, RGB(240, 40, 250), RGB(255, 40, 255)},
        {"TintCyan", TintCyan, RGB(10, 10, 240), RGB(10, 42, 255)},
        {"ContrastBlackWhite", ContrastBlackWhite, RGB(0, 0, 191), kWhite},
        {"ContrastBlackWhite", ContrastBlackWhite, RGB(0, 0, 192), kBlack},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.f(c.in), c.out) << c.name << " of 0x" << std::hex << c.in;

    // On black each channel rises by 144, so 0, 64, 0 becomes 144, 208, 144; on a background of
    // grey 144 the colour comes back unchanged.
    EXPECT_EQ(LightenOnDark(RGB(0, 64, 0), kBlack), RGB(144, 208, 144));
    EXPECT_EQ(LightenOnDark(RGB(0, 64, 0), RGB(144, 144, 144)), RGB(0, 64, 0));
    // The flag says whether the item is highlighted, which is how the selection test below passes
    // it.
    EXPECT_EQ(BidMarkColour(false), RGB(0, 128, 0));
    EXPECT_EQ(OfferMarkColour(true), RGB(128, 0, 128));
}

TEST(ColourFunctions, AutomaticMeansTheSystemWindowColour)
{
    // The system colours live outside the test, so the old set is kept and put back; otherwise
    // later tests that resolve the automatic colour would find a black window.
    const SystemColours saved = GetSystemColours();
    SystemColours dark = saved;
    dark.window = kBlack;
    SetSystemColours(dark);
    EXPECT_EQ(TintRed32(kAutomaticColour), RGB(32, 0, 0));
    EXPECT_TRUE(IsDarkerThan(kAutomaticColour, 128));
    // The expectations above do not stop the test when they fail, so this line is still reached.
    // The check after it relies on the saved window colour being white.
    SetSystemColours(saved);
    EXPECT_EQ(TintRed32(kAutomaticColour), RGB(255, 223, 223));
}

// The table gets its settings from the fake session and its background, focus and selection style
// from the sink. A test sets those and the table code, then asks for one cell at a time.
class CellColours : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.SetSession(&session);
        t.AttachView(&sink);
    }

    // Sets just the id. It is 64 bits wide and may carry the paired bit as well as the column's
    // code.
    BASEFIELD Column(int64_t id) const
    {
        BASEFIELD f;
        f.id = id;
        return f;
    }

    // Returns the index of the cell's state image, -1 for none, and fills c. Tests hand in the
    // same c repeatedly, so a call must set both colours afresh and not leave those of the
    // previous cell.
    int Colours(CItem* row, int64_t field, CELLCOLOR& c, bool selected = false)
    {
        const BASEFIELD column = Column(field);
        return t.GetCellColors(row, &column, c, selected);
    }

    // Declared before the table, so the table is destroyed first, while the session and the sink
    // it points to still exist.
    model::FakeSession session;
    model::RecordingSink sink;
    CTableBase t;
};

TEST_F(CellColours, SelectionTintOnlyWhereTheListShowsIt)
{
    sink.backgroundColour = kWhite;
    struct Case {
        bool selected, keeps, focus;
        COLORREF background;
    };
    // The tint needs a selected row and either a list that keeps its selection or one that has the
    // focus; the first case has both of the latter but no selected row.
    const Case cases[] = {
        {false, true, true, kWhite},
        {true, false, false, kWhite},
        {true, true, false, TintBlue(kWhite)},
        {true, false, true, TintBlue(kWhite)},
    };
    auto level = std::make_unique<CLQuotation>();
    level->m_nMarks = 0x01;
    for (const Case& c : cases) {
        sink.keepsSelection = c.keeps;
        sink.hasFocus = c.focus;
        CELLCOLOR colours;
        // Without a row and a column the call yields just the list's own colours and no image.
        EXPECT_EQ(t.GetCellColors(nullptr, nullptr, colours, c.selected), -1);
        EXPECT_EQ(colours.background, c.background);
        EXPECT_EQ(colours.text, kBlack) << "automatic text on a light background";
        // The best-bid mark tells a highlighted item by its own colour.
        t.m_nTableCode = TableCode::ORDERBOOK;
        // The same list state is now asked through a real row; the mark's colour replaces the blue
        // tint, and highlighting survives only in which mark colour is chosen.
        Colours(level.get(), FieldCode::PRICE, colours, c.selected);
        EXPECT_EQ(colours.background, BidMarkColour(c.background != kWhite));
    }
}

TEST_F(CellColours, StateImagesOfOrdersStopOrdersAndTrades)
{
    struct Case {
        int table;
        const char* side;
        const char* status;
        const char* stopType;
        const char* board;
        int image;
    };
    // The image is a sum of status, side and stop type. A sell with status W and type L gives 3 +
    // 10 + 23 = 36, whereas status A contributes 0 and no 10 for the sell, leaving 23. On PSRP the
    // buy with status O counts as a sell, 11, and the sell with status D as a buy, 5.
    const Case cases[] = {
        {TableCode::STOPORDERS, "S", "W", "L", "TQBR", 3 + 10 + 23},
        {TableCode::STOPORDERS, "S", "A", "L", "TQBR", 23},
        {TableCode::STOPORDERS, "B", "E", " ", "TQBR", 1 + 18},
        {TableCode::ORDERS, "S", "O", "", "TQBR", 10 + 1},
        {TableCode::ORDERS, "B", "O", "", "PSRP", 10 + 1},  // a central-counterparty board turns the side
        {TableCode::ORDERS, "S", "D", "", "PSRP", 5},
        {TableCode::ORDERS, "B", "A", "", "TQBR", 0},
    };
    for (const Case& c : cases) {
        t.m_nTableCode = c.table;
        // The row's class has to go with the table code set just above; a stop order is held
        // through a pointer to its base class.
        std::unique_ptr<CLOrder> o = c.table == TableCode::STOPORDERS ? std::make_unique<CLStopOrder>()
                                                                      : std::make_unique<CLOrder>();
        o->BUYSELL = QString::fromLatin1(c.side);
        o->STATUS = QString::fromLatin1(c.status);
        o->Terms().STOPTYPE = QString::fromLatin1(c.stopType);
        o->SECBOARD = QString::fromLatin1(c.board);
        // Equal in every case, so that only table, side, status, stop type and board can change
        // the image.
        o->QUANTITY = o->BALANCE = 10;
        CELLCOLOR colours;
        EXPECT_EQ(Colours(o.get(), OwnColumn::ORDSTATE, colours), c.image) << c.side << c.status << c.stopType;
        // The same row has no image outside its state column.
        EXPECT_EQ(Colours(o.get(), FieldCode::PRICE, colours), -1);
    }

    // All trades: own marks, then the sides the row arrived with.
    t.m_nTableCode = TableCode::ALL_TRADES;
    CTableList trades;
    auto own = std::make_unique<CLTrade>();
    // The key is twice the trade number, so the row with TRADENO 5 is matched by key 10. The map
    // gets a bare pointer and the unique_ptr keeps the ownership.
    trades.m_tradeMap.insert(5 * 2, own.get());
    t.m_pTrades = &trades;
    auto trade = std::make_unique<CLBaseTrade>();
    trade->TRADENO = 5;
    // Bit 0x80 adds 8 and bit 0x40 adds 4 to the 1 of the own trade: 13 with both bits, 9 once
    // 0x40 is gone.
    trade->m_nState = 0x40 | 0x80;
    CELLCOLOR colours;
    EXPECT_EQ(Colours(trade.get(), OwnColumn::TRDSTATE, colours), 1 + 12);
    trade->m_nState = 0x80;
    EXPECT_EQ(Colours(trade.get(), OwnColumn::TRDSTATE, colours), 1 + 8);
}

TEST_F(CellColours, SuspendedSecurityIsGreyInEveryColumn)
{
    t.m_nTableCode = TableCode::SECURITIES;
    sink.backgroundColour = kWhite;
    auto s = std::make_unique<CLSecurity>();
    s->TRADINGSTATUS = QStringLiteral("T");
    // The last price is above the previous one, 110 against 100, which makes LAST green until the
    // suspension overrides it.
    s->LAST = 110;
    s->PREVPRICE = 100;
    CELLCOLOR colours;
    Colours(s.get(), FieldCode::SHORTNAME, colours);
    EXPECT_EQ(colours.text, ContrastBlue(kWhite)) << "a trading status colours the name";
    Colours(s.get(), FieldCode::LAST, colours);
    EXPECT_EQ(colours.text, ContrastGreen(kWhite));

    s->STATUS = QStringLiteral("S");
    // One column coloured by the trading status, one by the price change and one checked for
    // neither: status S wins over the other rules in all three.
    for (int64_t field : {int64_t(FieldCode::SHORTNAME), int64_t(FieldCode::LAST), int64_t(FieldCode::SECCODE)}) {
        Colours(s.get(), field, colours);
        EXPECT_EQ(colours.text, GetSystemColours().grayText) << field;
    }
}

TEST_F(CellColours, PriceLimitsHighsAndLows)
{
    t.m_nTableCode = TableCode::SECURITIES;
    sink.backgroundColour = kWhite;
    sink.keepsSelection = true;
    auto s = std::make_unique<CLSecurity>();
    // The last price equals the high, yet with a low of 100 as well the day has no range, so
    // nothing is marked. Lowering LOW to 90 is enough to make 100 a high.
    s->LAST = s->HIGH = s->LOW = 100;
    CELLCOLOR colours;
    Colours(s.get(), FieldCode::HIGH, colours);
    EXPECT_EQ(colours.background, kWhite) << "HIGH = LOW: no new high";
    s->LOW = 90;
    Colours(s.get(), FieldCode::HIGH, colours);
    EXPECT_EQ(colours.background, TintGreen32(kWhite));

    // The upper limit that is not reached shows the list's own background,
    // even on a selected row.
    s->PRICEMIN = 50;
    s->PRICEMAX = 150;
    // At a last price of 100 the limit of 150 is not reached, and the cell drops even the
    // selection tint.
    Colours(s.get(), FieldCode::PRICEMAX, colours, true);
    EXPECT_EQ(colours.background, kWhite);
    s->LAST = 150;
    Colours(s.get(), FieldCode::PRICEMAX, colours, true);
    // The tints are stacked: the selection first turns white into 223, 239, 255, and the green of
    // the reached limit is applied to that.
    EXPECT_EQ(colours.background, TintGreen32(TintBlue(kWhite)));
}

TEST_F(CellColours, OrderbookLevels)
{
    t.m_nTableCode = TableCode::ORDERBOOK;
    sink.backgroundColour = kWhite;
    auto level = std::make_unique<CLQuotation>();
    level->BUYSELL = QStringLiteral("S");
    // Bits 0x01 and 0x02 together. The bid's mark wins although the level is an offer, and it
    // covers the VALUE column as well as the price.
    level->m_nMarks = 0x03;
    CELLCOLOR colours;
    Colours(level.get(), FieldCode::VALUE, colours);
    EXPECT_EQ(colours.background, BidMarkColour(false)) << "both best bid and best offer: the bid's colours";
    EXPECT_EQ(colours.text, kWhite);

    level->m_nMarks = 0;
    Colours(level.get(), FieldCode::PRICE, colours);
    EXPECT_EQ(colours.text, RGB(128, 0, 0));
    EXPECT_EQ(colours.background, kWhite);

    // A non-zero cumulated quantity highlights the aggregate column of the level's own side.
    level->CumQuantity = 5;
    Colours(level.get(), OwnColumn::AGGSELLS, colours);
    EXPECT_EQ(colours.background, TintYellow64(kWhite));
    Colours(level.get(), OwnColumn::AGGBUYS, colours);
    EXPECT_EQ(colours.background, kWhite) << "an offer is not on the buy side";
    // With Extended2 the highlight moves from the aggregate column to the side's quantity column.
    t.Extended2 = 1;
    Colours(level.get(), OwnColumn::AGGSELLS, colours);
    EXPECT_EQ(colours.background, kWhite);
    Colours(level.get(), OwnColumn::QUANTITYSELL, colours);
    EXPECT_EQ(colours.background, TintYellow64(kWhite));
}

TEST_F(CellColours, CheckedImagesOnADarkList)
{
    struct Case {
        int table;
        // The lambdas return pointers to different row classes; std::function converts each to the
        // common CItem pointer.
        std::function<std::unique_ptr<CItem>()> make;
        int light;  // personal and hot on a white list
        int dark;   // the same on a black one
    };
    // Securities and indexes switch to another image on a dark list, 3 becoming 10, while holdings
    // and positions keep theirs on either background.
    const Case cases[] = {
        {TableCode::SECURITIES, [] { return std::make_unique<CLSecurity>(); }, 3, 10},
        {TableCode::INDEXES, [] { return std::make_unique<CLIndex>(); }, 3, 10},
        {TableCode::HOLDING, [] { return std::make_unique<CLHolding>(); }, 3, 3},
        {TableCode::POSITIONS, [] { return std::make_unique<CLPositions>(); }, 4, 4},
    };
    for (const Case& c : cases) {
        t.m_nTableCode = c.table;
        auto row = c.make();
        row->m_bPersonal = 1;
        row->m_bHot = 1;
        CELLCOLOR colours;
        sink.backgroundColour = kWhite;
        EXPECT_EQ(Colours(row.get(), OwnColumn::CHECKED, colours), c.light) << c.table;
        sink.backgroundColour = kBlack;
        EXPECT_EQ(Colours(row.get(), OwnColumn::CHECKED, colours), c.dark) << c.table;
    }
}

TEST_F(CellColours, UserVolatilityOfOptions)
{
    t.m_nTableCode = TableCode::SECURITIES;
    auto option = std::make_unique<CLSecurity>();
    // Marks the volatility as the user's own. The background then comes from the session's
    // bkgUserVolatility, which is still automatic here.
    option->UserVolatilityOn = 1;
    CELLCOLOR colours;
    Colours(option.get(), OwnColumn::OPTPRICE, colours);
    EXPECT_EQ(colours.background, kAutomaticColour) << "an automatic setting keeps the background automatic";
    EXPECT_EQ(colours.text, GetSystemColours().windowText);

    session.bkgUserVolatility = RGB(0, 0, 128);
    Colours(option.get(), OwnColumn::VOLATILITY, colours);
    EXPECT_EQ(colours.background, RGB(0, 0, 128));
    EXPECT_EQ(colours.text, kWhite);

    // The put beside a call on the option board.
    t.Alternate = 1;
    session.marketNumber = 5;
    auto call = std::make_unique<CLSecurity>();
    session.puts.insert(call.get(), option.get());
    // The paired bit makes the cell take its colours from the put that the session finds for this
    // call, so the blue comes from option, not from call.
    Colours(call.get(), OwnColumn::OPTPRICE | kPairedBit, colours);
    EXPECT_EQ(colours.background, RGB(0, 0, 128));
    Colours(call.get(), OwnColumn::OPTPRICE, colours);
    EXPECT_EQ(colours.background, kAutomaticColour) << "the call itself has no volatility of the user's";
}

} // namespace
