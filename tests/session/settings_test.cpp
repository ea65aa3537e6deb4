// The per-slot settings: the defaults of an empty profile, the load rules of
// the lists and bounds, a save that loads back unchanged under the slot's own
// sections, and the per-security values.
#include "support/SessionHarness.h"

#include "tables/rows/Security.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with its own environment and
// profile. Settings written by one test cannot reach the next, which is what lets the defaults
// test count on an empty profile.
class SettingsFixture : public ::testing::Test {
protected:
    CRequestSocket& Slot3()
    {
        CRequestSocket& s = m_env.Slot(3);
        return s;
    }
    // Appends the two digits of slot 3, so "Timer\\" becomes "Timer\\03". The number is fixed
    // here, so this fits only the slot that Slot3() returns; tests on other slots have to ask the
    // slot for its section.
    QString Section(const char* base) { return QString::fromLatin1(base) + QStringLiteral("03"); }

    CSessionEnvironment m_env;
};

// Nothing is written before the load, so each value below is the fallback that LoadSettings uses
// for a missing key.
TEST_F(SettingsFixture, EmptyProfileGivesTheDefaults)
{
    CRequestSocket& s = Slot3();
    s.LoadSettings();
    EXPECT_EQ(s.m_nRemotePort, 7800);
    EXPECT_EQ(s.m_bAutoSession, 1);
    EXPECT_EQ(s.m_bSaveOnClose, 1);
    EXPECT_EQ(s.m_bConnectAtStart, 0);
    EXPECT_EQ(s.m_bNoResponseWarning, 1);
    EXPECT_EQ(s.m_nNoResponseWarning, 10);
    EXPECT_EQ(s.m_bNoResponseReconnect, 0);
    EXPECT_EQ(s.m_nNoResponseReconnect, 60);
    EXPECT_EQ(s.m_nPeriod1, 500);
    EXPECT_EQ(s.m_nPeriod2, 10000);
    EXPECT_EQ(s.m_strOrderMarkets, QStringLiteral("FOND,CURR,MIX,FNDT"));
    EXPECT_EQ(s.m_strNegDealMarkets, QStringLiteral("RPS,MIX,RPST"));
    EXPECT_EQ(s.m_strCcpOrderBoards, QStringLiteral("EQRP,NADM"));
    // The default file name carries the slot number, so slots that keep their defaults do not
    // share one file; the book and sheet names do not carry it.
    EXPECT_EQ(s.m_strExcelFile, QStringLiteral("Export03.xls"));
    EXPECT_EQ(s.m_strExcelBook, QStringLiteral("Export"));
    EXPECT_EQ(s.m_strExcelSheet, QStringLiteral("Sheet1"));
    EXPECT_EQ(s.m_nBkgUserVolatility, 0xC0FFFF);
    // The default is one blank, not an empty string, so code that tests for "no stop type" has to
    // compare with the blank.
    EXPECT_EQ(s.m_strCurrentStopType, QStringLiteral(" "));
    EXPECT_EQ(s.m_bCacheAllTrades, 1);
    EXPECT_EQ(s.m_bOrdersInBackground, 1);
    EXPECT_EQ(s.m_nBeepOnOrdersFreq, 660);
    EXPECT_EQ(s.m_nBeepOnTradesFreq, 440);
    EXPECT_EQ(s.m_nInitialOrderKind, 2) << "market limit 2: order type 0 + 2";
    // "Start" -2 means this slot's own section.
    EXPECT_EQ(s.m_nStartSection, 3);
    EXPECT_EQ(s.m_strStartDocSection, QStringLiteral("Documents\\03"));
    EXPECT_EQ(s.m_nFirmID, -1);
    EXPECT_EQ(s.m_nClientID, -1);
}

// Loading adds FNDT or RPST to a market list that lacks it and raises short intervals to 30. The
// list check is a plain text search: "FOND" becomes "FOND,FNDT", but "XFNDTX" stays as it is
// because it already contains the letters. A stored range mode of 1 is dropped to 0.
TEST_F(SettingsFixture, ListsAndBoundsAreMendedOnLoad)
{
    // One stored value and what the slot holds after loading it. The section is the base name
    // without a slot number, and the loaded function picks the member to compare, wrapped in a
    // QVariant so that text and numbers fit one table.
    struct Case {
        const char* what;
        const char* section;
        const char* key;
        QVariant stored;
        std::function<QVariant(const CRequestSocket&)> loaded;
        QVariant expected;
    };
    // Shared by the rows that store OrderMarkets; the other rows bring their own getter.
    auto markets = [](const CRequestSocket& s) { return QVariant(s.m_strOrderMarkets); };
    const Case cases[] = {
        {"one market", "Filters\\", "OrderMarkets", QStringLiteral("FOND"), markets, QStringLiteral("FOND,FNDT")},
        {"no market", "Filters\\", "OrderMarkets", QString(), markets, QStringLiteral("FNDT")},
        {"blanks around", "Filters\\", "OrderMarkets", QStringLiteral("  FNDT "), markets, QStringLiteral("FNDT")},
        {"inside a longer word", "Filters\\", "OrderMarkets", QStringLiteral("XFNDTX"), markets, QStringLiteral("XFNDTX")},
        {"deal markets", "Filters\\", "NegDealMarkets", QStringLiteral("RPS"),
         [](const CRequestSocket& s) { return QVariant(s.m_strNegDealMarkets); }, QStringLiteral("RPS,RPST")},
        {"reconnect below 30 s", "Initialization\\", "NoResponseReconnect", 5,
         [](const CRequestSocket& s) { return QVariant(s.m_nNoResponseReconnect.load()); }, 30},
        {"first period 0", "Timer\\", "Period1", 0, [](const CRequestSocket& s) { return QVariant(s.m_nPeriod1); }, 30},
        {"second period 29", "Timer\\", "Period2", 29, [](const CRequestSocket& s) { return QVariant(s.m_nPeriod2); }, 30},
        {"range mode", "Metastock\\", "UseRange", 1, [](const CRequestSocket& s) { return QVariant(s.m_bUseRange); }, 0},
        {"market limit 1", "Filters\\", "InitialMktLimit", 1,
         [](const CRequestSocket& s) { return QVariant(s.m_nInitialOrderKind); }, 1},
    };
    int slot = 10;   // a slot of its own for each case
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRequestSocket& s = m_env.Slot(slot);
        // The section comes from the slot itself, because Section() is tied to 03 and these slots
        // count up from 10.
        const QString section = s.SlotSection(c.section);
        ++slot;
        // The type of the stored variant picks the writer: the 5 of the reconnect row goes in as a
        // number, the market lists as text. A row with another type would be written as text too.
        if (c.stored.typeId() == QMetaType::Int)
            m_env.m_profile->WriteProfileInt(section, QString::fromLatin1(c.key), c.stored.toInt());
        else
            m_env.m_profile->WriteProfileString(section, QString::fromLatin1(c.key), c.stored.toString());
        s.LoadSettings();
        EXPECT_EQ(c.loaded(s), c.expected);
    }

    // Order type after a market limit of 2.
    CRequestSocket& s = Slot3();
    // Only the order type is stored, so the market limit keeps its default of 2 and the kind
    // becomes 3 + 2 = 5. With a market limit of 1, as in the last row of the table, the kind is 1.
    m_env.m_profile->WriteProfileInt(Section("Filters\\"), QStringLiteral("InitialOrderType"), 3);
    s.LoadSettings();
    EXPECT_EQ(s.m_nInitialOrderKind, 5);
    s.SaveSettings();
    // The fallback of -1 tells a key that was never written from a stored 0, so this proves that
    // saving writes the range mode as 0.
    EXPECT_EQ(m_env.m_profile->GetProfileInt(Section("Metastock\\"), QStringLiteral("UseRange"), -1), 0);
}

// Fields whose defaults are checked in the empty-profile test get other values here, for example
// port 7801 instead of 7800 and first period 700 instead of 500. A key that is not saved, or not
// read, then shows up as the default in the copy.
TEST_F(SettingsFixture, SaveThenLoadGivesBackEverySavedValue)
{
    CRequestSocket& s = Slot3();
    // Loading first gives the settings that are not assigned below their normal defaults, so the
    // save writes a complete set.
    s.LoadSettings();
    s.m_strCaption = QStringLiteral("Main");
    s.m_strServer = QStringLiteral("gate.example:7801,keys\\gate");
    s.m_nRemotePort = 7801;
    s.m_nBasePort = 40000;
    s.m_strLogin = QStringLiteral("trader");
    s.m_strFilter1 = QStringLiteral("F1");
    s.m_strFilter2 = QStringLiteral("F2");
    s.m_strTicker = QStringLiteral("SBER");
    s.m_strPeriod = QStringLiteral("5");
    s.m_nStartTime = 0xF0000000LL;      // kept as its low 32 bits, read back unsigned
    s.m_nEndTime = 1234567;
    s.m_nDepth = 20;
    s.m_nDailyDepth = 30;
    s.m_bConnectAtStart = 1;
    s.m_bShowReconnectBox = 0;
    s.m_bShowStateBox = 0;
    s.m_bAutoSession = 0;
    // This does not hold back the explicit SaveSettings call below: the copy still reads the
    // changed values.
    s.m_bSaveOnClose = 0;
    s.m_nStartSection = -1;
    s.m_bNoResponseWarning = 0;
    s.m_bNoResponseReconnect = 1;
    s.m_nNoResponseWarning = 15;
    // Intervals that must come back unchanged have to be at least 30, since the load raises
    // smaller ones; 90 here and the periods 700 and 20000 below keep clear of that.
    s.m_nNoResponseReconnect = 90;
    s.m_bSecureConnection = 1;
    s.m_strPublicKeyName = QStringLiteral("gate");
    s.m_strCurrentBoardID = QStringLiteral("TQBR");
    s.m_strCurrentSecCode = QStringLiteral("GAZP");
    s.m_strCurrentStopType = QStringLiteral("L");
    s.m_bCacheTrades = 1;
    s.m_bCacheAllTrades = 0;
    s.m_bCacheNews = 0;
    s.m_bMarkOwnTrades = 1;
    s.m_bOrdersInBackground = 0;
    s.m_nLastTrades = 100;
    s.m_nLastAllTrades = 200;
    s.m_nLastNews = 300;
    s.m_nMaxOrderbookSize = 50;
    s.m_bBeepOnOrders = 1;
    s.m_bBeepOnTrades = 1;
    s.m_nBeepOnOrdersFreq = 880;
    s.m_nBeepOnTradesFreq = 220;
    s.m_bCurrentDateOnly = 0;
    s.m_nChartDataStartTime = 1700000000;
    s.m_bLockedRefresh = 1;
    s.m_nPeriod1 = 700;
    s.m_nPeriod2 = 20000;
    s.m_nTimeZoneMode = 2;
    s.m_nTimeZoneOffset = 3;
    s.m_nMetastock = 1;
    s.m_bExcelHidden = 0;
    s.m_bExcelCloseOnExit = 1;
    s.m_strExcelFile = QStringLiteral("quotes.xls");
    s.m_strExcelBook = QStringLiteral("Quotes");
    s.m_strExcelSheet = QStringLiteral("Live");
    s.m_nExcelUpperRow = 2;
    s.m_nExcelLeftColumn = 3;
    s.m_strSecBoard = QStringLiteral("TQBR");
    s.m_strSecCode = QStringLiteral("LKOH");
    s.m_strSymbol = QStringLiteral("LK");
    s.m_nVolumeType = 2;
    s.m_nBkgUserVolatility = 0x112233;
    s.SaveSettings();

    // A second socket with none of the first one's memory, so whatever it holds after loading came
    // through the profile. Its slot number must be set before the load, because the section names
    // are built from it.
    CRequestSocket copy;
    copy.m_nSlot = 3;
    copy.LoadSettings();
    EXPECT_EQ(copy.m_strCaption, s.m_strCaption);
    EXPECT_EQ(copy.m_strServer, s.m_strServer);
    EXPECT_EQ(copy.m_nRemotePort, s.m_nRemotePort);
    EXPECT_EQ(copy.m_nBasePort, s.m_nBasePort);
    // The current port is not assigned on the first socket; loading starts it at the base port,
    // here 40000.
    EXPECT_EQ(copy.m_nCurrentPort, s.m_nBasePort);
    EXPECT_EQ(copy.m_strLogin, s.m_strLogin);
    EXPECT_EQ(copy.m_strFilter1, s.m_strFilter1);
    EXPECT_EQ(copy.m_strFilter2, s.m_strFilter2);
    EXPECT_EQ(copy.m_strTicker, s.m_strTicker);
    EXPECT_EQ(copy.m_strPeriod, s.m_strPeriod);
    // 0xF0000000 is 4026531840, which does not fit a signed 32-bit number. Read back as signed it
    // would be -268435456 and this comparison would fail.
    EXPECT_EQ(copy.m_nStartTime, s.m_nStartTime);
    EXPECT_EQ(copy.m_nEndTime, s.m_nEndTime);
    EXPECT_EQ(copy.m_nDepth, s.m_nDepth);
    EXPECT_EQ(copy.m_nDailyDepth, s.m_nDailyDepth);
    EXPECT_EQ(copy.m_bConnectAtStart, s.m_bConnectAtStart);
    EXPECT_EQ(copy.m_bShowReconnectBox, s.m_bShowReconnectBox);
    EXPECT_EQ(copy.m_bShowStateBox, s.m_bShowStateBox);
    EXPECT_EQ(copy.m_bAutoSession, s.m_bAutoSession);
    EXPECT_EQ(copy.m_bSaveOnClose, s.m_bSaveOnClose);
    // -1 stays -1 and selects the common section without a slot number, unlike -2, which loading
    // replaces by the slot's own number.
    EXPECT_EQ(copy.m_nStartSection, -1);
    EXPECT_EQ(copy.m_strStartDocSection, QStringLiteral("Documents"));
    EXPECT_EQ(copy.m_bNoResponseWarning, s.m_bNoResponseWarning);
    EXPECT_EQ(copy.m_bNoResponseReconnect, s.m_bNoResponseReconnect);
    EXPECT_EQ(copy.m_nNoResponseWarning, s.m_nNoResponseWarning);
    EXPECT_EQ(copy.m_nNoResponseReconnect, s.m_nNoResponseReconnect);
    EXPECT_EQ(copy.m_bSecureConnection, s.m_bSecureConnection);
    EXPECT_EQ(copy.m_strPublicKeyName, s.m_strPublicKeyName);
    EXPECT_EQ(copy.m_strCurrentBoardID, s.m_strCurrentBoardID);
    EXPECT_EQ(copy.m_strCurrentSecCode, s.m_strCurrentSecCode);
    // The second board and code pair is not set on the first socket. Loading fills it from the
    // same stored values as the first pair.
    EXPECT_EQ(copy.m_strCurrentBoardID2, s.m_strCurrentBoardID);
    EXPECT_EQ(copy.m_strCurrentSecCode2, s.m_strCurrentSecCode);
    EXPECT_EQ(copy.m_strCurrentStopType, s.m_strCurrentStopType);
    EXPECT_EQ(copy.m_bCacheTrades, s.m_bCacheTrades);
    EXPECT_EQ(copy.m_bCacheAllTrades, s.m_bCacheAllTrades);
    EXPECT_EQ(copy.m_bCacheNews, s.m_bCacheNews);
    EXPECT_EQ(copy.m_bMarkOwnTrades, s.m_bMarkOwnTrades);
    EXPECT_EQ(copy.m_bOrdersInBackground, s.m_bOrdersInBackground);
    EXPECT_EQ(copy.m_nLastTrades, s.m_nLastTrades);
    EXPECT_EQ(copy.m_nLastAllTrades, s.m_nLastAllTrades);
    EXPECT_EQ(copy.m_nLastNews, s.m_nLastNews);
    EXPECT_EQ(copy.m_nMaxOrderbookSize, s.m_nMaxOrderbookSize);
    EXPECT_EQ(copy.m_bBeepOnOrders, s.m_bBeepOnOrders);
    EXPECT_EQ(copy.m_bBeepOnTrades, s.m_bBeepOnTrades);
    EXPECT_EQ(copy.m_nBeepOnOrdersFreq, s.m_nBeepOnOrdersFreq);
    EXPECT_EQ(copy.m_nBeepOnTradesFreq, s.m_nBeepOnTradesFreq);
    EXPECT_EQ(copy.m_bCurrentDateOnly, s.m_bCurrentDateOnly);
    EXPECT_EQ(copy.m_nChartDataStartTime, s.m_nChartDataStartTime);
    EXPECT_EQ(copy.m_bLockedRefresh, s.m_bLockedRefresh);
    EXPECT_EQ(copy.m_nPeriod1, s.m_nPeriod1);
    EXPECT_EQ(copy.m_nPeriod2, s.m_nPeriod2);
    EXPECT_EQ(copy.m_nTimeZoneMode, s.m_nTimeZoneMode);
    EXPECT_EQ(copy.m_nTimeZoneOffset, s.m_nTimeZoneOffset);
    EXPECT_EQ(copy.m_nMetastock, s.m_nMetastock);
    EXPECT_EQ(copy.m_bExcelHidden, s.m_bExcelHidden);
    EXPECT_EQ(copy.m_bExcelCloseOnExit, s.m_bExcelCloseOnExit);
    // The configured file name survives as "quotes.xls", while the saved book "Quotes" and sheet
    // "Live" are replaced during the load.
    EXPECT_EQ(copy.m_strExcelFile, s.m_strExcelFile);
    // The export is on, so loading starts it, and it names the workbook it
    // writes and that workbook's sheet.
    EXPECT_EQ(copy.m_strExcelBook, QStringLiteral("quotes.xlsx"));
    EXPECT_EQ(copy.m_strExcelSheet, QStringLiteral("Sheet1"));
    EXPECT_EQ(copy.m_nExcelUpperRow, s.m_nExcelUpperRow);
    EXPECT_EQ(copy.m_nExcelLeftColumn, s.m_nExcelLeftColumn);
    EXPECT_EQ(copy.m_strSecBoard, s.m_strSecBoard);
    EXPECT_EQ(copy.m_strSecCode, s.m_strSecCode);
    EXPECT_EQ(copy.m_strSymbol, s.m_strSymbol);
    EXPECT_EQ(copy.m_nVolumeType, s.m_nVolumeType);
    EXPECT_EQ(copy.m_nBkgUserVolatility, s.m_nBkgUserVolatility);

    // Each key under the slot's own section.
    for (const auto& [section, key] : {std::pair{"Initialization\\", "RemoteServer"}, {"Timer\\", "Period1"},
                                        {"Metastock\\", "ExcelFile"}, {"Colors\\", "BkgUserVolatility"}})
        EXPECT_TRUE(m_env.m_profile->HasEntry(Section(section), QString::fromLatin1(key))) << section << key;
    // The name without a slot number must stay unused, otherwise slots would overwrite each
    // other's server.
    EXPECT_FALSE(m_env.m_profile->HasEntry(QStringLiteral("Initialization"), QStringLiteral("RemoteServer")));
}

TEST_F(SettingsFixture, ThePasswordDigestIsNeverStoredNorRestored)
{
    CRequestSocket& s = Slot3();
    const QString init = Section("Initialization\\");
    // A digest an earlier version left behind.
    m_env.m_profile->WriteProfileBinary(init, QStringLiteral("Pass"), QByteArray(16, 'x'));
    // Asking for the password to be saved changes nothing: SaveSettings still removes the stored
    // digest and writes an empty Password entry.
    s.m_bSavePassword = 1;
    s.m_passwordDigest = QByteArray(16, '\x5A');
    s.SaveSettings();
    EXPECT_FALSE(m_env.m_profile->HasEntry(init, QStringLiteral("Pass")));
    // The fallback "?" would come back if the entry did not exist, so this checks that it exists
    // and is empty.
    EXPECT_EQ(m_env.m_profile->GetProfileString(init, QStringLiteral("Password"), QStringLiteral("?")), QString());

    s.LoadSettings();
    // The load overwrites the digest held in memory, not just the profile, and clears the save
    // flag with it. A caller that needs the digest after a load has to set it again or use the
    // automation flag below.
    EXPECT_EQ(s.m_passwordDigest, QByteArray(16, '\0'));
    EXPECT_EQ(s.m_bSavePassword, 0);

    // A digest an automation client supplied survives the load.
    s.m_passwordDigest = QByteArray(16, '\x33');
    // The flag has to be set before the load; without it the 0x33 bytes would be cleared like the
    // 0x5A bytes above.
    s.m_bAutomationConnect = 1;
    s.LoadSettings();
    EXPECT_EQ(s.m_passwordDigest, QByteArray(16, '\x33'));

    // A successful password change shows its box and writes nothing.
    s.m_bSavePassword = 1;
    s.ShowPasswordChangeResult(0);
    EXPECT_FALSE(m_env.m_profile->HasEntry(init, QStringLiteral("Pass")));
    // A fatal check, because front() on an empty list is undefined.
    ASSERT_EQ(m_env.m_host.m_messageBoxes.size(), 1);
    EXPECT_EQ(m_env.m_host.m_messageBoxes.front(),
              QStringLiteral("03: Password Change|Password has been changed successfully."));
}

// The profile key is the board followed by the code with its trailing blanks, so "TQBR" and "SBER
// " give "TQBRSBER  ". Trimming on one side only would make the loads miss what the saves wrote.
TEST_F(SettingsFixture, PerSecurityValuesUseTheBoardAndCodeAsStored)
{
    CRequestSocket& s = Slot3();
    CLSecurity security;
    security.SECBOARD = QStringLiteral("TQBR");
    security.SECCODE = QStringLiteral("SBER  ");
    security.PersonalSymbol = QStringLiteral("SB");
    security.PersonalRow = 7;
    security.PersonalExport = 1;
    security.UserVolatilityOn = 1;
    security.UserVolatility = 2500;
    security.m_bHot = 1;
    security.AuxValue23 = 3;   // amount mode: fixed
    security.AuxValue24 = 40;  // the fixed amount
    EXPECT_EQ(s.SavePersonalListEntry(security), 1);
    EXPECT_EQ(s.SaveUserVolatility(security), 1);
    EXPECT_EQ(s.SaveHotListEntry(security), 1);
    EXPECT_EQ(s.SaveFixedAmount(security), 1);

    // In these lists the slot number is a section level of its own at the end of the path, not a
    // suffix of the list name.
    const QString personal = QStringLiteral("PersonalLists\\SECURITIES\\03");
    const QString key = QStringLiteral("TQBRSBER  ");
    EXPECT_EQ(m_env.m_profile->GetProfileString(personal, key + QStringLiteral("_Symbol")), QStringLiteral("SB"));
    EXPECT_EQ(m_env.m_profile->GetProfileInt(personal, key + QStringLiteral("_Row"), 0), 7);
    // The hot list stores its flag under the bare key, while the personal list adds a suffix for
    // each value.
    EXPECT_EQ(m_env.m_profile->GetProfileInt(QStringLiteral("HotLists\\SECURITIES\\03"), key, 0), 1);

    // The loads need only board and code, from which the key is built; the remaining fields are
    // filled from the profile.
    CLSecurity read;
    read.SECBOARD = security.SECBOARD;
    read.SECCODE = security.SECCODE;
    s.LoadUserVolatility(&read);
    s.LoadFixedAmount(&read);
    EXPECT_EQ(read.UserVolatilityOn, 1);
    EXPECT_EQ(read.UserVolatility, 2500);
    EXPECT_EQ(read.AuxValue23, 3);
    EXPECT_EQ(read.AuxValue24, 40);

    // Nothing stored: mode 0 and the fixed amount 1.
    CLSecurity other;
    other.SECBOARD = QStringLiteral("TQBR");
    other.SECCODE = QStringLiteral("GAZP");
    // Starts at 9 so that the 1 expected below must have been written by the load and not just
    // left in place.
    other.AuxValue24 = 9;
    s.LoadFixedAmount(&other);
    EXPECT_EQ(other.AuxValue23, 0);
    EXPECT_EQ(other.AuxValue24, 1);
}

} // namespace
