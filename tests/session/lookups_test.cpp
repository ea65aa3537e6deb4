// The session's lookups: rows by their business keys (which ones pass over
// removed rows and which stop at the first match), open-table entries, the
// poll interval handed to the worker, the status panes of the current slot
// and the quote cells of the export sheet.
#include "support/Replicas.h"
#include "support/SessionHarness.h"

#include "platform/Exceptions.h"
#include "session/ExportSheet.h"
#include "session/SocketThread.h"
#include "tables/rows/AccountRows.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Derivatives.h"
#include "tables/rows/Holding.h"
#include "tables/rows/MessageRows.h"
#include "tables/rows/Order.h"
#include "tables/rows/Positions.h"
#include "tables/rows/Reference.h"
#include "tables/rows/Security.h"
#include "tables/rows/Settlement.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The state is set before AddTail, so the row never stands in the table unmarked. The same pointer
// comes back with its own type, which lets a test tell apart two rows with equal keys by address.
// The tests never delete these rows themselves.
template <class Row>
Row* Add(CTableBase& replica, Row* row, uint8_t state = 0)
{
    row->m_nState = state;
    replica.AddTail(row);
    return row;
}

// Two separate marks for a removed row. The tests use now one, now the other, for rows that a
// finder has to pass over or refuse.
constexpr uint8_t kDeleted = kStateDeleted;
constexpr uint8_t kHidden = kStateHidden;

// Each test gets a fresh environment. m_s refers into m_env and so has to be declared after it,
// since members are initialised in order of declaration. The slot is number 3, which the caption,
// status pane and interval tests rely on.
class Lookups : public ::testing::Test {
protected:
    CSessionEnvironment m_env;
    CRequestSocket& m_s = m_env.Slot(3);
};

TEST_F(Lookups, LinearFindersPassOverRemovedRowsExceptTheAccountAndReferenceOnes)
{
    // Each table holds a removed row with the key before a live one: the
    // finders that skip removed rows find the second, the others the first.
    auto contract = [](const char* code) { auto* r = new CLContract(); r->CONCODE = QString::fromLatin1(code); return r; };
    // The hidden row goes in first. A finder that ignored the state would return c1, so getting c2
    // shows that the state is checked.
    CLContract* c1 = Add(m_s.m_CONTRACTS, contract("SI"), kHidden);
    CLContract* c2 = Add(m_s.m_CONTRACTS, contract("SI"));
    EXPECT_EQ(m_s.FindContract(QStringLiteral("SI")), c2);
    EXPECT_NE(m_s.FindContract(QStringLiteral("SI")), c1);
    EXPECT_EQ(m_s.FindContract(QStringLiteral("si")), nullptr) << "case counts";

    auto account = [](const char* id) { auto* r = new CLAccount(); r->TRDACCID = QString::fromLatin1(id); return r; };
    // The reverse of the contract case: the deleted row comes first and is still the answer. The
    // live row behind it has the same number and would be returned if this finder skipped removed
    // rows.
    CLAccount* a1 = Add(m_s.m_TRDACC, account("L01-00000F00"), kDeleted);
    Add(m_s.m_TRDACC, account("L01-00000F00"));
    EXPECT_EQ(m_s.FindTradeAccount(QStringLiteral("L01-00000F00")), a1);

    auto position = [](const char* ref) { auto* r = new CLPositions(); r->BROKERREF = QString::fromLatin1(ref); return r; };
    // The only row is deleted, yet it is found: this finder does not look at the state. It matches
    // "C01/main" for "C01/other" because just the "C01" before the slash is compared, and "C02"
    // differs there.
    CLPositions* p1 = Add(m_s.m_POSITIONS, position("C01/main"), kDeleted);
    EXPECT_EQ(m_s.FindPosition(QStringLiteral("C01/other")), p1) << "equal before the slash";
    EXPECT_EQ(m_s.FindPosition(QStringLiteral("C02")), nullptr);

    auto holding = [](const char* ref, const char* code) {
        auto* r = new CLHolding();
        r->BROKERREF = QString::fromLatin1(ref);
        r->SECCODE = QString::fromLatin1(code);
        return r;
    };
    // This row has the same "C01" but another code, so a finder that compared the reference alone
    // would stop here instead of going on to h2.
    Add(m_s.m_FIRM_HOLDING_TOTAL, holding("C01/x", "BRVK"));
    // The hidden mark does not keep this row from being found, and the "/y" after the reference
    // does not count either.
    CLHolding* h2 = Add(m_s.m_FIRM_HOLDING_TOTAL, holding("C01/y", "KRLN"), kHidden);
    EXPECT_EQ(m_s.FindHolding(QStringLiteral("C01"), QStringLiteral("KRLN")), h2);
    EXPECT_EQ(m_s.FindHolding(QStringLiteral("C01"), QStringLiteral("KRLN ")), nullptr) << "the code compares exactly";

    auto issue = [](const char* code) { auto* r = new CLIssue(); r->ISSUECODE = QString::fromLatin1(code); return r; };
    Add(m_s.m_ISSUES, issue("RU000A0"), kDeleted);
    CLIssue* i2 = Add(m_s.m_ISSUES, issue("RU000A0"));
    EXPECT_EQ(m_s.FindIssueByCode(QStringLiteral("RU000A0")), i2);

    auto index = [](const char* board, const char* code) {
        auto* r = new CLIndex();
        r->INDEXBOARD = QString::fromLatin1(board);
        r->INDEXCODE = QString::fromLatin1(code);
        return r;
    };
    // The hidden row must be passed over although both parts of its key fit, and the lower-case
    // lookup below must still reach the live one.
    Add(m_s.m_INDEXES, index("SNDX", "VLX"), kHidden);
    CLIndex* x2 = Add(m_s.m_INDEXES, index("SNDX", "VLX"));
    EXPECT_EQ(m_s.FindIndex(QStringLiteral("sndx"), QStringLiteral("vlx")), x2) << "any case";

    auto stop = [](int64_t no) { auto* r = new CLStopOrder(); r->ORDERNO = no; return r; };
    Add(m_s.m_STOPORDERS, stop(5000000000LL), kDeleted);
    CLStopOrder* s2 = Add(m_s.m_STOPORDERS, stop(5000000000LL));
    EXPECT_EQ(m_s.FindStopOrder(5000000000LL), s2);
    // 705032704 is what remains of 5000000000 in 32 bits: 5000000000 - 4294967296. A finder that
    // cut the number to an int would wrongly take the stop order for it.
    EXPECT_EQ(m_s.FindStopOrder(705032704), nullptr) << "all 64 bits compare";

    auto message = [](int32_t no) { auto* r = new CLMessage(); r->MESSAGENO = no; return r; };
    // First the hidden row stands alone, so the finder must return null rather than fall back on
    // it. The live row with the same number is added only after that check.
    Add(m_s.m_BCMESSAGES, message(7), kHidden);
    EXPECT_EQ(m_s.FindMessage(7), nullptr);
    CLMessage* m2 = Add(m_s.m_BCMESSAGES, message(7));
    EXPECT_EQ(m_s.FindMessage(7), m2);

    auto news = [](int32_t no) { auto* r = new CLNews(); r->NEWSNO = no; return r; };
    CLNews* n1 = Add(m_s.m_NEWS, news(8));
    EXPECT_EQ(m_s.FindNews(8), n1);
    EXPECT_EQ(m_s.FindNews(9), nullptr);
}

TEST_F(Lookups, LiquidSecurityStopsAtTheFirstMatchEvenWhenRemoved)
{
    // Code and category together make the key here, so both are set for each row.
    auto liquid = [](const char* code, int category) {
        auto* r = new CLLegalSecurity();
        r->SECCODE = QString::fromLatin1(code);
        r->CATEGORY = category;
        return r;
    };
    // The same code in category 2 stands before the category 1 rows. It must not end the search
    // for category 1, or the check below would fail for the wrong reason.
    CLLegalSecurity* other = Add(m_s.m_LIQUID_SECURITIES, liquid("BRVK", 2));
    Add(m_s.m_LIQUID_SECURITIES, liquid("BRVK", 1), kDeleted);
    // A live row that fits fully but is never reached: the finder settles on the deleted one
    // before it and returns null, where the skipping finders of the previous test would have gone
    // on to this one.
    Add(m_s.m_LIQUID_SECURITIES, liquid("BRVK", 1));
    EXPECT_EQ(m_s.FindLiquidSecurity(QStringLiteral("BRVK"), 1), nullptr) << "the removed first match decides";
    EXPECT_EQ(m_s.FindLiquidSecurity(QStringLiteral("BRVK  "), 2), other) << "trailing blanks do not count";
    EXPECT_EQ(m_s.FindLiquidSecurity(QStringLiteral("BRVK"), 3), nullptr);
}

TEST_F(Lookups, SecuritiesByCodeKeyAndIdHonourTheIncludeFlag)
{
    auto security = [](const char* board, const char* code, const char* shortName, int32_t id) {
        auto* r = new CLSecurity();
        r->SECBOARD = QString::fromLatin1(board);
        r->SECCODE = QString::fromLatin1(code);
        r->SHORTNAME = QString::fromLatin1(shortName);
        r->SECID = id;
        return r;
    };
    // The two rows differ in board, code, short name and id, so any lookup below can mean only one
    // of them. One is hidden, the other live.
    CLSecurity* hidden = security("TQBR", "BRVK", "Brenvik", 11);
    hidden->m_nState = kHidden;
    m_s.m_SECURITIES.AddTail(hidden);
    CLSecurity* futures = security("SPBF", "SiM5", "Si-6.25", 12);
    m_s.m_SECURITIES.AddTail(futures);

    // The flag decides about a removed row after it has been found: with false the hidden row is
    // refused, with true the same key returns it.
    EXPECT_EQ(m_s.FindSecurityByKey(MakeSecurityKey(QStringLiteral("TQBR"), QStringLiteral("BRVK")), false), nullptr);
    EXPECT_EQ(m_s.FindSecurityByKey(MakeSecurityKey(QStringLiteral("TQBR"), QStringLiteral("BRVK")), true), hidden);
    EXPECT_EQ(m_s.FindSecurityById(12, false), futures);
    EXPECT_EQ(m_s.FindSecurityById(11, true), hidden);

    // An empty board takes the code without its trailing blanks; with a
    // board the code is used as given.
    EXPECT_EQ(m_s.FindSecurity(QString(), QStringLiteral("SiM5 \t"), false), futures);
    EXPECT_EQ(m_s.FindSecurity(QStringLiteral("SPBF"), QStringLiteral("SiM5"), false), futures);

    // By code: short names on most markets, security codes on 4 and 5.
    struct Case {
        // Put into m_nMarketId before the lookup. On markets 1 and 5 both the short name and the
        // code are tried, so searching the wrong column would show: "SiM5" is found on 5 but not
        // on 1, "Si-6.25" the other way round. "SiM5 " also shows that a trailing blank is dropped
        // on market 5.
        int market;
        const char* text;
        CLSecurity* found;
    } const cases[] = {
        {1, "Si-6.25", futures}, {1, "SiM5", nullptr}, {4, "SiM5", futures},
        {5, "SiM5 ", futures},   {5, "Si-6.25", nullptr},
    };
    for (const Case& c : cases) {
        m_s.m_nMarketId = c.market;
        EXPECT_EQ(m_s.FindSecurityByCode(QString::fromLatin1(c.text), false), c.found) << c.market << ' ' << c.text;
    }
    // The loop leaves the market at 5, where codes are compared. "Brenvik" is a short name, so the
    // market has to go back to 1 first.
    m_s.m_nMarketId = 1;
    EXPECT_EQ(m_s.FindSecurityByCode(QStringLiteral("Brenvik"), false), nullptr) << "the hidden first match is refused";
    EXPECT_EQ(m_s.FindSecurityByCode(QStringLiteral("Brenvik"), true), hidden);

    // By name through the code-to-board map.
    EXPECT_EQ(m_s.FindSecurityByName(QStringLiteral("SiM5"), false), nullptr) << "not mapped yet";
    // The name lookup has no board of its own to go by. Once "SiM5" is mapped to "SPBF", the same
    // call that returned null above finds the row.
    m_s.MapBaseBoard(QStringLiteral("SiM5"), QStringLiteral("SPBF"));
    EXPECT_EQ(m_s.FindSecurityByName(QStringLiteral("SiM5"), false), futures);
}

TEST_F(Lookups, OrdersAreFoundByNumberThroughTheKeyMap)
{
    CMicexIface exchange;
    LoadGatewayIface(gateway::Iface::Exchange, exchange);
    EXPECT_EQ(m_s.FindOrderByNumber(1), nullptr) << "an unbound replica has no key map";
    ASSERT_TRUE(BindReplica(m_s.m_ORDERS, exchange, QStringLiteral("ORDERS")));
    CLOrder order;
    // The number is above 4294967295, so it also shows that the key map keeps more than 32 bits.
    order.ORDERNO = 6000000001LL;
    // The local order only supplies the values. The row to compare with is the one the call
    // returns.
    CItem* row = m_s.m_ORDERS.AddOrderRow(order);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(m_s.FindOrderByNumber(6000000001LL), row);
    EXPECT_EQ(m_s.FindOrderByNumber(6000000002LL), nullptr);
    // Only the state changes, the row is not taken out by the test. The finder therefore has to
    // check the state of the row its key leads to.
    row->m_nState = kDeleted;
    EXPECT_EQ(m_s.FindOrderByNumber(6000000001LL), nullptr);
}

TEST_F(Lookups, TableHandleOfAnOrderBookNeedsItsParameters)
{
    // Only the table id and the parameters vary, as these are what the finder is asked for; the
    // other arguments are the same in each entry.
    auto entry = [](int tableId, const char* params) {
        return std::make_unique<TABLEHANDLE>(-1, nullptr, tableId, QStringLiteral("T"), QString::fromLatin1(params),
                                             kNoTableLimit, 1, 1, 0, 1);
    };
    m_s.m_openTables.push_back(entry(3, "A"));
    m_s.m_openTables.push_back(entry(3, "B"));
    m_s.m_openTables.push_back(entry(7, "TQBRBRVK"));
    m_s.m_openTables.push_back(entry(7, "TQBRKRLN"));
    // Both entries with id 3 fit, so the first is returned even though "B" is the second one's
    // parameter text. For id 7 the text has to match as well, which leads to the fourth entry,
    // index 3.
    EXPECT_EQ(m_s.FindTableHandle(3, QStringLiteral("B")), m_s.m_openTables[0].get()) << "parameters do not count";
    EXPECT_EQ(m_s.FindTableHandle(7, QStringLiteral("TQBRKRLN")), m_s.m_openTables[3].get());
    EXPECT_EQ(m_s.FindTableHandle(7, QStringLiteral("TQBRNONE")), nullptr);
    EXPECT_EQ(m_s.FindTableHandle(4, QString()), nullptr);
}

TEST_F(Lookups, PollIntervalFollowsTheRefreshModes)
{
    // A worker object, not started: the interval and the event are what
    // the session hands it.
    CSocketThread worker;
    // The session gets a plain pointer to a local object that is gone when the test body ends,
    // while the fixture's session lives on. It has to be reset to null before then.
    m_s.m_pThread = &worker;
    m_s.m_nPeriod1 = 500;
    m_s.m_nPeriod2 = 10000;
    m_env.m_host.m_nCurrentSlot = 3;
    struct Case {
        // The slow mode wins when both are on, giving m_nPeriod2. The fast mode alone gives
        // m_nPeriod1, and -1 means that neither mode is on.
        int fast, slow, interval;
    } const cases[] = {{1, 1, 10000}, {0, 1, 10000}, {1, 0, 500}, {0, 0, -1}};
    for (const Case& c : cases) {
        m_s.m_bFastRefresh = c.fast;
        m_s.m_bSlowRefresh = c.slow;
        m_env.m_host.m_connectionIcons.clear();
        m_s.UpdateTimer();
        EXPECT_EQ(worker.m_nPollInterval.load(), c.interval) << c.fast << c.slow;
        // TryConsume also takes the signal away, so the next round passes only if UpdateTimer sets
        // the event again.
        EXPECT_TRUE(worker.Event(CSocketThread::kIntervalChanged).TryConsume());
        // Off-line shows the idle connection icon.
        EXPECT_EQ(m_env.m_host.m_connectionIcons, c.interval == -1 ? std::vector<int>{0} : std::vector<int>{});
    }
    // An immediate poll has an event of its own, apart from the one for a changed interval.
    m_s.PollNow();
    EXPECT_TRUE(worker.Event(CSocketThread::kPollNow).TryConsume());
    m_s.m_pThread = nullptr;
    m_s.UpdateTimer();   // without a worker nothing is handed over
    m_s.PollNow();
}

TEST_F(Lookups, StatusPanesAreSetOnlyForTheCurrentSlotAndPostedFromOtherThreads)
{
    m_env.m_host.m_nCurrentSlot = 1;
    m_s.SetStatusPane(kPaneServerTime, QStringLiteral("10:00:00"));
    EXPECT_FALSE(m_env.m_host.m_panes.contains(kPaneServerTime)) << "slot 3 is not the current slot";

    m_env.m_host.m_nCurrentSlot = 3;
    m_s.SetStatusPane(kPaneServerTime, QStringLiteral("10:00:01"));
    EXPECT_EQ(m_env.m_host.m_panes.value(kPaneServerTime), QStringLiteral("10:00:01"));

    // The join makes sure the call is over before the panes are checked. A pane missing afterwards
    // was therefore not merely late.
    std::thread worker([&] { m_s.SetStatusPane(kPaneServerDate, QStringLiteral("15.03.2024")); });
    worker.join();
    EXPECT_FALSE(m_env.m_host.m_panes.contains(kPaneServerDate)) << "not set from that thread";
    // The posted text reaches the sink through the event loop, so the test has to pump. The
    // message carries the pane as its value and the text beside it, enough to set the pane later.
    ASSERT_TRUE(PumpUntil([&] { return m_env.m_host.m_sink.Count(WM_SLOT_PANETEXT) == 1; }));
    const PostedMessage posted = m_env.m_host.m_sink.Of(WM_SLOT_PANETEXT).front();
    EXPECT_EQ(posted.value, kPaneServerDate);
    EXPECT_EQ(posted.text, QStringLiteral("15.03.2024"));
}

TEST_F(Lookups, CaptionIsTheSlotNumberWhenEmpty)
{
    // No caption is set yet, so the number is shown with two digits: 3 becomes "03", and 12 stays
    // "12".
    EXPECT_EQ(m_s.GetCaption(), QStringLiteral("03"));
    EXPECT_EQ(m_env.Slot(12).GetCaption(), QStringLiteral("12"));
    m_s.m_strCaption = QStringLiteral("Broker");
    EXPECT_EQ(m_s.GetCaption(), QStringLiteral("Broker"));
}

// Keeps the last cell and values it was given and counts the saves. With m_bFail set both calls
// throw before they record anything, like a sheet that can no longer be reached.
class RecordingSheet : public IExportSheet {
public:
    void SetNumbers(const QString& firstCell, const QList<double>& values) override
    {
        if (m_bFail)
            throw CException(QStringLiteral("The sheet is closed"));
        m_cell = firstCell;
        m_values = values;
    }
    void MarkSaved() override
    {
        if (m_bFail)
            throw CException(QStringLiteral("The sheet is closed"));
        ++m_nSaved;
    }
    bool m_bFail = false;
    QString m_cell;
    QList<double> m_values;
    int m_nSaved = 0;
};

TEST_F(Lookups, QuoteCellsHoldThePriceAsANumberAndTheVolume)
{
    CLSecurity security;
    // The price is a whole number scaled by DECIMALS: 12345 with 2 decimals is 123.45. The volume
    // is not scaled, and at 9000000000 it exceeds 32 bits but still fits a double exactly.
    security.LAST = 12345;
    security.DECIMALS = 2;
    security.VOLTODAY = 9000000000LL;
    EXPECT_EQ(m_s.WriteQuoteCells(security, 2), 0) << "no sheet attached";

    RecordingSheet sheet;
    m_s.m_pExportSheet = &sheet;
    EXPECT_EQ(m_s.WriteQuoteCells(security, 2), 1);
    // The row argument counts from zero, so 2 becomes sheet row 3. The two values start at column
    // B.
    EXPECT_EQ(sheet.m_cell, QStringLiteral("B3"));
    EXPECT_EQ(sheet.m_values, (QList<double>{123.45, 9000000000.0}));
    m_s.MarkWorkbookSaved();
    EXPECT_EQ(sheet.m_nSaved, 1);

    // From here the sheet throws. WriteQuoteCells must turn that into a 0, the same result as with
    // no sheet attached, and not let the exception out.
    sheet.m_bFail = true;
    EXPECT_EQ(m_s.WriteQuoteCells(security, 2), 0);
    m_s.MarkWorkbookSaved();   // a refusal is swallowed
    // The sheet is a local object, so the session must let go of it before the test body ends.
    m_s.m_pExportSheet = nullptr;

    EXPECT_EQ(SheetCellName(0, 0), QStringLiteral("A1"));
    // Column and row both count from zero. Columns 0 to 25 are A to Z and 26 is AA, so 27 is AB;
    // row 99 is written as 100.
    EXPECT_EQ(SheetCellName(27, 99), QStringLiteral("AB100"));
}

} // namespace
