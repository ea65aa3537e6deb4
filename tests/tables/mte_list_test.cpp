// Binding a replica to a slot's table, result texts and document keys.
#include "support/Fixture.h"
#include "support/RowTesting.h"

#include "platform/Exceptions.h"
#include "tables/MteList.h"
#include "tables/SlotServices.h"
#include "tools/testkit/IfaceWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks how a list is bound to a table through a slot, and how result codes and document keys
// become text. The fakes stand in for the slot directory and the message box, both reached through
// globals that hold plain pointers. A test therefore registers its fake before use and clears it
// before the object dies.
struct FakeSlots : ISlotDirectory {
    std::vector<SlotInfo> slotList;
    int SlotCount() const override { return int(slotList.size()); }
    SlotInfo GetSlot(int i) const override { return slotList[size_t(i)]; }
};

// Records each message box instead of showing it, so a test can compare caption, icon and text.
struct FakeUi : IResultUi {
    struct Shown {
        QString caption;
        ResultIcon icon;
        QString text;
    };
    std::vector<Shown> shown;
    void ShowMessageBox(const QString& caption, ResultIcon icon, const QString& text) override
    {
        shown.push_back({caption, icon, text});
    }
};

// Offers one slot, at index 0 although its number is 1, with a loaded broker interface and an
// empty exchange interface.
class Binding : public testing::Test {
protected:
    void SetUp() override
    {
        broker = fixture::LoadIface();
        exchange = std::make_unique<CMicexIface>();
        SlotInfo s;
        s.slotNumber = 1;
        // The two session numbers differ so that a test can tell which one Init took.
        s.loginSessionId = 555;
        s.wireSessionNo = 9;
        s.cacheAllTrades = true;
        // The slot borrows both interfaces; the fixture's unique_ptrs keep them alive.
        s.exchangeIface = exchange.get();
        s.brokerIface = broker.get();
        s.logErrors = false;
        directory.slotList = {s};
        // Registers the address of a fixture member, so TearDown has to clear it before the
        // fixture is destroyed.
        SetSlotDirectory(&directory);
    }
    void TearDown() override { SetSlotDirectory(nullptr); }

    std::unique_ptr<CMicexIface> broker, exchange;
    FakeSlots directory;
};

} // namespace

TEST_F(Binding, InitFindsTheTableInTheInterfaceOfTheMode)
{
    CMteList list;
    EXPECT_EQ(list.m_nInitValue, -1);
    // Mode 2 finds the table in the broker interface, as the next check shows; the result is 1
    // when a table was found.
    ASSERT_EQ(list.Init(0, 3, QStringLiteral("DEFAULT_BINDS"), QStringLiteral("p"), 2), 1);
    EXPECT_EQ(list.m_pIface, broker.get());
    EXPECT_EQ(list.m_nTableCode, 110);
    EXPECT_EQ(list.m_bClearAllowed, 1);
    EXPECT_EQ(list.m_bPositional, 0);
    EXPECT_EQ(list.m_nSessionNo, 9);
    EXPECT_EQ(list.m_nInitValue, 3);
    EXPECT_EQ(list.m_strParams, QStringLiteral("p"));

    // Mode 0 looks in the exchange interface only, which has no such table.
    EXPECT_EQ(list.Init(0, 3, QStringLiteral("USERS"), QString(), 0), 0);
    // A failed Init still changes the list: interface, name and mode are the new ones and the
    // table is null, while the code is left from DEFAULT_BINDS. Callers must go by the result or
    // by m_pTable.
    EXPECT_EQ(list.m_pTable, nullptr);
    EXPECT_EQ(list.m_pIface, exchange.get());
    EXPECT_EQ(list.m_strTableName, QStringLiteral("USERS"));
    EXPECT_EQ(list.m_nTableCode, 110) << "code and bits stay when the table is not found";
    EXPECT_EQ(list.m_nIfaceMode, 0);

    // Only index 0 exists, so both 1 and -1 are out of range and throw instead of returning 0.
    EXPECT_THROW(list.Init(1, 0, QStringLiteral("USERS"), QString(), 2), CInvalidArgException);
    EXPECT_THROW(list.Init(-1, 0, QStringLiteral("USERS"), QString(), 2), CInvalidArgException);
}

TEST_F(Binding, SessionNumberAndCacheFollowTheTableBeingBound)
{
    testkit::IfaceDescription d;
    d.tables = {{QStringLiteral("ALL_TRADES"), {}, 0, {}, {rowtest::F("TRADENO", 8, 19, true)}},
                {QStringLiteral("FIRMS"), {}, 0, {}, {rowtest::F("FIRMID", 6, 26, true)}}};
    const QByteArray bytes = testkit::WriteIfaceDescription(d);
    // Load takes the start and the end of the bytes. Filling the exchange interface lets mode 0
    // find tables.
    exchange->Load(bytes.constData(), bytes.constData() + bytes.size());

    CMteList list;
    ASSERT_EQ(list.Init(0, 0, QStringLiteral("ALL_TRADES"), QString(), 0), 1);
    // ALL_TRADES takes the login session, 555, and the local cache from the slot's cacheAllTrades.
    EXPECT_EQ(list.m_nSessionNo, 555);
    EXPECT_EQ(list.m_bLocalCache, 1);

    // The same list is bound again: session and cache must return to 9 and 0 and not linger from
    // ALL_TRADES.
    ASSERT_EQ(list.Init(0, 0, QStringLiteral("FIRMS"), QString(), 0), 1);
    EXPECT_EQ(list.m_nSessionNo, 9);
    EXPECT_EQ(list.m_bLocalCache, 0);
}

TEST(ResultTexts, TextAndMessageBoxByCode)
{
    FakeUi ui;
    SetResultUi(&ui);
    // Codes -5 and -89 replace the server's text by one made from the number; the rest keep it.
    // The caption turns to "Extended Error" between -89 and -90, -18 has its own, and 0 and 3 are
    // information.
    struct Case {
        int code;
        const char* text;
        const char* caption;
        ResultIcon icon;
    } cases[] = {
        {-5, "MTE Error -5", "Error", ResultIcon::Error},
        {-89, "MTE Error -89", "Error", ResultIcon::Error},
        {-8, "server", "Error", ResultIcon::Error},
        {-18, "server", "Rejection", ResultIcon::Error},
        {-90, "server", "Extended Error", ResultIcon::Error},
        {-95, "server", "Extended Error", ResultIcon::Error},
        {0, "server", "Information", ResultIcon::Information},
        {3, "server", "Information", ResultIcon::Information},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetResultText(c.code, QStringLiteral("server")), QString::fromLatin1(c.text)) << c.code;
        // Emptied for each code, so a size of 1 means exactly one box was shown.
        ui.shown.clear();
        ShowResultMessage(c.code, QStringLiteral("server"));
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].caption, QString::fromLatin1(c.caption)) << c.code;
        EXPECT_EQ(ui.shown[0].icon, c.icon) << c.code;
        EXPECT_EQ(ui.shown[0].text, QString::fromLatin1(c.text)) << c.code;
    }
    // The fake is local to this test and must be unregistered; the text itself needs no UI.
    SetResultUi(nullptr);
    EXPECT_EQ(GetResultText(-5, QStringLiteral("x")), QStringLiteral("MTE Error -5"));
}

TEST(DocumentKey, Examples)
{
    // The slot is written with two digits, 3 as "03", and left out for -1. The sub key is trimmed
    // and goes before the suffix. ORDERBOOK and PLOT use it, ORDERS ignores it, and so does
    // lower-case "orderbook", since names are compared by case. Empty parts add no backslash.
    struct Case {
        int slot;
        const char* table;
        const char* suffix;
        const char* subKey;
        const char* key;
    } cases[] = {
        {-1, "SECURITIES", "", "", "Documents\\SECURITIES"},
        {3, "ORDERBOOK", "View", " EQBR SBER ", "Documents\\03\\ORDERBOOK\\EQBR SBER\\View"},
        {3, "ORDERS", "View", " EQBR SBER ", "Documents\\03\\ORDERS\\View"},
        {12, "PLOT", "", "X", "Documents\\12\\PLOT\\X"},
        {0, "CHART", "", "   ", "Documents\\00\\CHART"},
        {1, "orderbook", "", "X", "Documents\\01\\orderbook"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDocumentKey(c.slot, QString::fromLatin1(c.table), QString::fromLatin1(c.suffix),
                                 QString::fromLatin1(c.subKey)),
                  QString::fromLatin1(c.key));
}
