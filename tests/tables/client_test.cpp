// Broker-server client rows: the field table, the access-change mark, the
// change map of a fresh client, the copy into the automation record and the
// total row of the clients table.
#include "support/BrokerIface.h"
#include "support/RowTesting.h"
#include "support/Conformance.h"

#include "tables/RowFactory.h"
#include "tables/TableList.h"
#include "tables/rows/Client.h"
#include "tables/rows/Depository.h"
#include "tables/rows/Holding.h"
#include "tools/testkit/BlockWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace conformance;
using testkit::BlockValue;
using testkit::BlockWriter;

namespace {

// Checks how a client row is filled, marked, copied and placed in its table. ClientFields pairs
// the server codes with readers, members and scopes, and notes which of them raise a mark as well.
// Tests on single fields push bytes through rowtest::Apply into a loose CAClient, while tests on
// whole blocks load the interface, build a rowtest::Replica of SVR_CLIENTS and feed it what
// BlockWriter has written. Marks and sequence numbers pile up between calls, so the tests on marks
// clear m_nMarks before the call they judge.
std::vector<ExpectedField> ClientFields()
{
    // Each entry with kDecodeMarkOnChange is row-scoped, but the reverse does not hold: TARIFFID,
    // FULLNAME and HPRICELIMIT are row-scoped and carry no mark. Two codes, 1012 and 1847, fill
    // the same CURRENTPOS. The row state uses kDecodeMarkOnDelete instead, which depends on the
    // deleted bit and not on just any change.
    return {
        Expect<R::Int32, &CAClient::CLIENTID>(1001, S::Row),
        Expect<R::Text, &CAClient::TRDACCID>(66, S::Row, kDecodeMarkOnChange),
        Expect<R::Text, &CAClient::TARIFFID>(1648, S::Row),
        Expect<R::Text, &CAClient::BASECURRCODE>(2023, S::Row),
        Expect<R::Text, &CAClient::BROKERREF>(34, S::Row, kDecodeMarkOnChange),
        Expect<R::Text, &CAClient::PARENT>(1627, S::Row, kDecodeMarkOnChange),
        Expect<R::Int32, &CAClient::FIRMID>(37, S::Row, kDecodeMarkOnChange),
        Expect<R::Text, &CAClient::LOGIN>(1002, S::Row, kDecodeMarkOnChange),
        Expect<R::Text, &CAClient::PASSWORD>(1003, S::Row, kDecodeMarkOnChange),
        Expect<R::Text, &CAClient::IPADDRESS>(1004, S::Row, kDecodeMarkOnChange),
        Expect<R::Text, &CAClient::BROKERLIST>(1614, S::Row, kDecodeMarkOnChange),
        Expect<R::Text, &CAClient::BROKERID>(1859, S::Row, kDecodeMarkOnChange),
        Expect<R::Text, &CAClient::BROKERIDB>(1860, S::Row, kDecodeMarkOnChange),
        Expect<R::Text, &CAClient::BROKERIDS>(1861, S::Row, kDecodeMarkOnChange),
        Expect<R::Text, &CAClient::ENCRYPTIONKEY>(1510, S::Row, kDecodeMarkOnChange),
        Expect<R::Text, &CAClient::PUBLICKEY>(1512, S::Row, kDecodeMarkOnChange),
        Expect<R::Text, &CAClient::FULLNAME>(1005, S::Row),
        Expect<R::Text, &CAClient::DESCRIPTION>(57, S::Row),
        Expect<R::Text, &CAClient::SUBSCRIPTIONID>(1702, S::Row),
        Expect<R::Text, &CAClient::LASTBUYSELL>(1019, S::Field),
        Expect<R::Text, &CAClient::CERTIFICATENAME>(7000, S::Field),
        Expect<R::Text, &CAClient::RIGHTS>(2030, S::Field),
        Expect<R::Byte, &CAClient::NEEDNEWPASSWORD>(1518, S::Row, kDecodeMarkOnChange),
        Expect<R::Byte, &CAClient::ENABLESUBREF>(1006, S::Row, kDecodeMarkOnChange),
        Expect<R::Byte, &CAClient::GATEWAY>(1612, S::Row, kDecodeMarkOnChange),
        Expect<R::Byte, &CAClient::DIRECTACCESS>(1007, S::Row, kDecodeMarkOnChange),
        Expect<R::Byte, &CAClient::API>(1613, S::Row, kDecodeMarkOnChange),
        Expect<R::Byte, &CAClient::REMOTEADMIN>(1008, S::Row, kDecodeMarkOnChange),
        Expect<R::Byte, &CAClient::FIRMADMIN>(1519, S::Row, kDecodeMarkOnChange),
        Expect<R::Byte, &CAClient::CASHADMIN>(1543, S::Row, kDecodeMarkOnChange),
        Expect<R::Byte, &CAClient::STOCKADMIN>(1544, S::Row, kDecodeMarkOnChange),
        Expect<R::Byte, &CAClient::STOCKLISTADMIN>(1599, S::Row, kDecodeMarkOnChange),
        Expect<R::Byte, &CAClient::KEYADMIN>(1615, S::Row, kDecodeMarkOnChange),
        Expect<R::Byte, &CAClient::NITEADMIN>(1646, S::Row, kDecodeMarkOnChange),
        Expect<R::Byte, &CAClient::CLIENTLOG>(1644, S::Row, kDecodeMarkOnChange),
        Expect<R::Byte, &CAClient::DISABLETRADING>(1550, S::Row, kDecodeMarkOnChange),
        Expect<R::Byte, &CAClient::DISABLESUBTRADING>(1677, S::Row, kDecodeMarkOnChange),
        Expect<R::Byte, &CAClient::DISABLEBUY>(1551, S::Row, kDecodeMarkOnChange),
        Expect<R::Byte, &CAClient::DISABLESELL>(1552, S::Row, kDecodeMarkOnChange),
        Expect<R::Byte, &CAClient::DISABLED>(1010, S::Row, kDecodeMarkOnChange),
        Expect<R::Byte, &CAClient::VIEWONLY>(1011, S::Row, kDecodeMarkOnChange),
        Expect<R::Byte, &CAClient::MULTIPLE>(1500, S::Row, kDecodeMarkOnChange),
        Expect<R::Byte, &CAClient::COMPRESSINPUT>(1506, S::Row, kDecodeMarkOnChange),
        Expect<R::Byte, &CAClient::COMPRESSOUTPUT>(1507, S::Row, kDecodeMarkOnChange),
        Expect<R::Byte, &CAClient::ENCRYPTINPUT>(1508, S::Row, kDecodeMarkOnChange),
        Expect<R::Byte, &CAClient::ENCRYPTOUTPUT>(1509, S::Row, kDecodeMarkOnChange),
        Expect<R::Byte, &CAClient::ENABLEMOVEORDERS>(1678, S::Row),
        Expect<R::Byte, &CAClient::NITETRADING>(1647, S::Row),
        Expect<R::Byte, &CAClient::MARKETMAKER>(1654, S::Row),
        Expect<R::Byte, &CAClient::DISABLECROSSORDERS>(1584, S::Row),
        Expect<R::Byte, &CAClient::ENABLERECOUNT>(1577, S::Row),
        Expect<R::Byte, &CAClient::MARGINTRADING>(1517, S::Row),
        Expect<R::Byte, &CAClient::USEMARGINLEVEL>(1578, S::Row),
        Expect<R::Byte, &CAClient::ES>(1628, S::Row),
        Expect<R::Int32, &CAClient::KEYLENGTH>(1513, S::Row, kDecodeMarkOnChange),
        Expect<R::Int32, &CAClient::CATEGORY>(1537, S::Row, kDecodeMarkOnChange),
        Expect<R::Int32, &CAClient::MAXSTDCONNECTIONS>(1780, S::Row),
        Expect<R::Int32, &CAClient::MAXFASTCONNECTIONS>(1781, S::Row),
        Expect<R::Int32, &CAClient::HPRICELIMIT>(1016, S::Row),
        Expect<R::Int32, &CAClient::LPRICELIMIT>(1015, S::Row),
        Expect<R::Int32, &CAClient::DELAY>(1549, S::Row),
        Expect<R::Int32, &CAClient::COMMISSIONPERCENT>(1586, S::Row),
        Expect<R::Int32, &CAClient::MARGINLIMIT>(1579, S::Row),
        Expect<R::Int32, &CAClient::QCLEVEL>(1616, S::Row),
        Expect<R::Byte, &CAClient::SIGNORDERS>(7001, S::Field),
        Expect<R::Byte, &CAClient::M1371>(1906, S::Field),
        Expect<R::Int32, &CAClient::MARGIN>(1501, S::Field),
        Expect<R::Int32, &CAClient::CURRENTMARGIN>(1514, S::Field),
        Expect<R::Int32, &CAClient::CURRENTMARGIN2>(1516, S::Field),
        Expect<R::Int32, &CAClient::MARGINLEVEL>(1555, S::Field),
        Expect<R::Int32, &CAClient::MARGINLEVELPLANNED>(1600, S::Field),
        Expect<R::Int64, &CAClient::OPENBAL>(16, S::Row),
        Expect<R::Int64, &CAClient::CURRENTPOS>(1012, S::Field),
        Expect<R::Int64, &CAClient::CURRENTPOS>(1847, S::Field),
        Expect<R::Int64, &CAClient::LIMIT1>(1013, S::Row),
        Expect<R::Int64, &CAClient::OPENBALT0>(100, S::Row),
        Expect<R::Int64, &CAClient::LIMIT1T0>(104, S::Row),
        Expect<R::Int64, &CAClient::OPENBALT1>(200, S::Row),
        Expect<R::Int64, &CAClient::LIMIT1T1>(204, S::Row),
        Expect<R::Int64, &CAClient::CURRENTPOST0>(102, S::Field),
        Expect<R::Int64, &CAClient::CURRENTPOST1>(202, S::Field),
        Expect<R::Int64, &CAClient::PLANNEDPOS>(59, S::Field),
        Expect<R::Int64, &CAClient::ORDERBUY>(62, S::Field),
        Expect<R::Int64, &CAClient::ORDERSELL>(63, S::Field),
        Expect<R::Int64, &CAClient::NETTO>(64, S::Field),
        Expect<R::Int64, &CAClient::PLANNEDPOST0>(106, S::Field),
        Expect<R::Int64, &CAClient::ORDERBUYT0>(107, S::Field),
        Expect<R::Int64, &CAClient::ORDERSELLT0>(108, S::Field),
        Expect<R::Int64, &CAClient::NETTOT0>(109, S::Field),
        Expect<R::Int64, &CAClient::PLANNEDPOST1>(206, S::Field),
        Expect<R::Int64, &CAClient::ORDERBUYT1>(207, S::Field),
        Expect<R::Int64, &CAClient::ORDERSELLT1>(208, S::Field),
        Expect<R::Int64, &CAClient::NETTOT1>(209, S::Field),
        Expect<R::Int64, &CAClient::PORTFOLIO>(1503, S::Field),
        Expect<R::Int64, &CAClient::VALUE>(23, S::Field),
        Expect<R::Int64, &CAClient::COMMISSION>(1585, S::Field),
        Expect<R::Int64, &CAClient::COMMISSION2>(1650, S::Field),
        Expect<R::Int64, &CAClient::PLANNEDCOMMISSION>(1651, S::Field),
        Expect<R::Int64, &CAClient::PLANNEDCOMMISSION2>(1652, S::Field),
        Expect<R::Int64, &CAClient::PROFIT>(1588, S::Field),
        Expect<R::Int64, &CAClient::FREE>(1515, S::Field),
        Expect<R::Int64, &CAClient::FREEFORSHORTING>(1580, S::Field),
        Expect<R::Int64, &CAClient::FREEFORMARGIN>(1581, S::Field),
        Expect<R::Int64, &CAClient::FREEFORNONMARGIN>(1582, S::Field),
        Expect<R::Int64, &CAClient::ACTMARGIN>(1907, S::Field),
        Expect<R::Int64, &CAClient::INITIALMARGIN>(1908, S::Field),
        Expect<R::Int64, &CAClient::MINMARGIN>(1909, S::Field),
        Expect<R::Int64, &CAClient::INITIALMARGINPLANNED>(1910, S::Field),
        Expect<R::Int64, &CAClient::ACTMARGINT1>(1916, S::Field),
        Expect<R::Int64, &CAClient::INITIALMARGINT1>(1917, S::Field),
        Expect<R::Int64, &CAClient::MINMARGINT1>(1918, S::Field),
        Expect<R::Int64, &CAClient::INITIALMARGINPLANNEDT1>(1919, S::Field),
        Expect<R::Int64, &CAClient::CBPLUSED>(1843, S::Field),
        Expect<R::Int64, &CAClient::CBPLPLANNED>(1844, S::Field),
        Expect<R::Int64, &CAClient::VARMARGIN>(1845, S::Field),
        Expect<R::Int64, &CAClient::MINUS>(1602, S::Field),
        Expect<R::Int64, &CAClient::LASTTRADENO>(1017, S::Field),
        Expect<R::Int64, &CAClient::LASTORDERNO>(1018, S::Field),
        Expect<R::Byte, &CAClient::PORTFOLIOSTATUS>(1914, S::Field),
        Expect<R::Byte, &CAClient::PORTFOLIOSTATUST1>(1920, S::Field),
        Expect<R::Double, &CAClient::BASERATE>(2024, S::Field),
        ExpectNested(300),
        ExpectRevId(),
        ExpectRevId2(),
        ExpectRowState(kDecodeMarkOnDelete),
    };
}

} // namespace

TEST(ClientRows, DecodeAsTheFieldTableSaysInEitherMode)
{
    // 100 is the kind that a client carries in m_nKind; the table code that creates one is 101.
    CheckConformance(100, false, ClientFields());
    CheckConformance(100, true, ClientFields());
}

// A fresh client reports its default codes through ChangeEntries, each with sequence 0, while its
// stored change map is still empty. The defaults are thus added when the entries are asked for.
TEST(ClientRows, FreshClientHasTheDefaultsAndTheFiftyOneChangeEntries)
{
    CTableList list;
    list.m_nTableCode = 101;
    std::unique_ptr<CItem> row(list.CreateRow());
    ASSERT_NE(row, nullptr);
    ASSERT_STREQ(row->GetRuntimeClassName(), "CAClient");
    // The static_cast relies on the class name check just above, which ends the test if the
    // factory made something else.
    auto& client = static_cast<CAClient&>(*row);
    EXPECT_EQ(client.m_nKind, 100);
    EXPECT_EQ(client.HPRICELIMIT, 100);
    EXPECT_EQ(client.LPRICELIMIT, 50);
    EXPECT_EQ(client.MAXSTDCONNECTIONS, 1);
    EXPECT_EQ(client.MAXFASTCONNECTIONS, 1);
    EXPECT_EQ(client.BASECURRCODE, QStringLiteral("RUB"));
    EXPECT_EQ(client.BASERATE, 1.0);
    EXPECT_EQ(client.GUARANTEE, 100000);
    // The automation record has the same kind as a plain client, so m_nKind cannot tell the two
    // apart.
    EXPECT_EQ(CAdmClient().m_nKind, 100);

    // The fields a new client lists, in the order it lists them.
    const std::vector<int32_t> listed{1005, 57, 16, 1012, 59, 62, 63, 64, 1602, 1503, 23, 1585, 1650, 1651, 1652,
        1588, 1515, 1580, 1581, 1582, 1501, 1514, 1516, 1555, 1600, 1579, 1616, 1586, 1013, 1015, 1016, 1549, 1017,
        1018, 1019, 1702, 1537, 1906, 1907, 1908, 1909, 1910, 1914, 1916, 1917, 1918, 1919, 1920, 7000, 7001, 2030};
    // This guards the hand-typed list itself, so that a lost or doubled code shows up here first.
    ASSERT_EQ(listed.size(), 51u);
    const auto& codes = CAClient::DefaultChangeCodes();
    // Comparing as vectors makes the order count as well as the content.
    EXPECT_EQ(std::vector<int32_t>(codes.begin(), codes.end()), listed);
    const QHash<int, int64_t> entries = client.ChangeEntries();
    // The size and the loop below work together: 51 entries with all 51 distinct codes present
    // leave no room for an unexpected one.
    EXPECT_EQ(entries.size(), 51);
    // The fallback of -1 separates a missing entry from one that is present with sequence 0.
    for (int32_t code : listed)
        EXPECT_EQ(entries.value(code, -1), 0) << code;
    EXPECT_TRUE(client.m_changeMap.IsEmpty());
    // A client holds two change maps, its own and the one inherited from CLPositions, and the
    // plain name reaches only its own.
    EXPECT_TRUE(client.CLPositions::m_changeMap.IsEmpty());
}

// Follows one field through two blocks: the first creates the row, and the second changes FREE and
// must leave its sequence number in the client's map.
TEST(ClientRows, LaterChangesEnterTheClientsOwnChangeMap)
{
    const auto iface = broker::LoadIface();
    rowtest::Replica list(*iface, "SVR_CLIENTS");
    BlockWriter w(*list.m_pTable, false);
    // A partial row names only the fields it sends. FREE starts at 100 here so that the next block
    // has a value to change.
    w.PartialRow({{"CLIENTID", 42}, {"FREE", 100}, {"LOGIN", "alpha"}});
    ASSERT_EQ(list.Apply(w.Block()), 1) << list.m_strError.toStdString();
    // The pointer is used again after the second block. That works because a row with the same
    // CLIENTID is updated in place and not replaced.
    auto* client = static_cast<CAClient*>(list.GetHead());
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->ChangeEntries().value(1515), 0) << "the read that creates the row enters nothing";

    // The writer is reset so that the second block holds the update alone.
    w.Reset();
    w.PartialRow({{"CLIENTID", 42}, {"FREE", 250}});
    ASSERT_EQ(list.Apply(w.Block()), 1);
    EXPECT_EQ(client->FREE, 250);
    // FREE is the only value that differs in this block, so the list's latest field number is the
    // one stamped on it.
    EXPECT_EQ(client->ChangeSeq(1515), list.m_nFieldSeq);
    EXPECT_EQ(client->ChangeEntries().value(1515), list.m_nFieldSeq);
    // The count stays at 51 because 1515 is already among the default codes: the real number takes
    // the place of the zero and adds no entry.
    EXPECT_EQ(client->ChangeEntries().size(), 51);
    // The inherited map must stay empty, or the change would have been recorded in the wrong one.
    EXPECT_TRUE(client->CLPositions::m_changeMap.IsEmpty());
}

// Sends each value twice to a fresh client. The first time it is a change and may raise the class
// mark; the second time it is equal and must raise nothing.
TEST(ClientRows, AccessSettingChangesSetTheClassMark)
{
    // The bytes are the raw value as the server sends it, and mark tells whether the first sending
    // should raise kMarkClassChange.
    struct Case {
        int32_t code;
        QByteArray bytes;
        bool mark;
    };
    // Each value has to differ from what a new client holds, or the first sending would be no
    // change. HPRICELIMIT is sent as 120 for that reason, since its default is 100.
    const Case cases[] = {
        {1002, "login", true},                      // LOGIN
        {1005, "Full Name", false},                 // FULLNAME
        {57, "about", false},                       // DESCRIPTION
        {66, "L01-00000F00", true},                 // TRDACCID
        {34, "parent/ref", true},                   // BROKERREF
        {37, rowtest::LE<int32_t>(12), true},        // FIRMID as a number
        {1518, QByteArray(1, '\x01'), true},        // NEEDNEWPASSWORD
        {1678, QByteArray(1, '\x01'), false},       // ENABLEMOVEORDERS
        {1513, rowtest::LE<int32_t>(1024), true},    // KEYLENGTH
        {1537, rowtest::LE<int32_t>(2), true},       // CATEGORY
        {1016, rowtest::LE<int32_t>(120), false},    // HPRICELIMIT
        {1515, rowtest::LE<int64_t>(5), false},      // FREE
        {7001, QByteArray(1, '\x01'), false},       // SIGNORDERS
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CTableList list;
        list.m_nIfaceMode = 2;
        CAClient client;
        ASSERT_EQ(rowtest::Apply(list, client, c.code, c.bytes), 1);
        // Only the class bit is tested, because other marks may be set by the same change.
        EXPECT_EQ((client.m_nMarks & kMarkClassChange) != 0, c.mark);
        // The sum covers both scopes: LOGIN moves the row counter and FREE the field counter, and
        // in either case the total is 1.
        EXPECT_EQ(list.m_nRowSeq + list.m_nFieldSeq, 1) << "the value changed once";
        // Marks stay set until they are cleared, so without this the second check would see those
        // of the first sending.
        client.m_nMarks = 0;
        ASSERT_EQ(rowtest::Apply(list, client, c.code, c.bytes), 1);
        EXPECT_EQ(client.m_nMarks, 0) << "an unchanged value sets no mark";
    }
}

// CAClient declares a DESCRIPTION and a FIRMID that hide the inherited ones, and its FIRMID is a
// number where that of CLPositions is text. The qualified names reach the hidden members, which
// must stay empty.
TEST(ClientRows, DescriptionAndFirmFillTheClientsOwnMembers)
{
    CTableList list;
    list.m_nIfaceMode = 2;
    CAClient client;
    ASSERT_EQ(rowtest::Apply(list, client, 57, "about"), 1);
    ASSERT_EQ(rowtest::Apply(list, client, 37, rowtest::LE<int32_t>(77)), 1);
    EXPECT_EQ(client.DESCRIPTION, QStringLiteral("about"));
    EXPECT_TRUE(client.CLPositions::DESCRIPTION.isEmpty());
    EXPECT_EQ(client.FIRMID, 77);
    EXPECT_TRUE(client.CLPositions::FIRMID.isEmpty());
    // Names the position rows decode are skipped for clients.
    for (int32_t code : {55, 56, 1848, 1685, 1926, 105, 51, 58})
        ASSERT_EQ(rowtest::Apply(list, client, code, rowtest::LE<int64_t>(9)), 1) << code;
    // The skipped codes were accepted with result 1 and carried the value 9, so a code that still
    // reached one of these members would leave something other than empty or zero.
    EXPECT_TRUE(client.CURRCODE.isEmpty());
    EXPECT_TRUE(client.TAG.isEmpty());
    EXPECT_EQ(client.USDRATE, 0);
    EXPECT_EQ(client.AUTOUPDATELIMIT, 0);
    // These three checks must come before codes 16, 1012 and 104 are sent, because those fill the
    // very same members.
    EXPECT_EQ(client.LIMIT1T0, 0);
    EXPECT_EQ(client.OPENBAL, 0);
    EXPECT_EQ(client.CURRENTPOS, 0);
    // Their client names fill the same members.
    ASSERT_EQ(rowtest::Apply(list, client, 16, rowtest::LE<int64_t>(5)), 1);
    // Three different values are used so that two codes swapped between members would be noticed.
    ASSERT_EQ(rowtest::Apply(list, client, 1012, rowtest::LE<int64_t>(6)), 1);
    ASSERT_EQ(rowtest::Apply(list, client, 104, rowtest::LE<int64_t>(7)), 1);
    EXPECT_EQ(client.OPENBAL, 5);
    EXPECT_EQ(client.CURRENTPOS, 6);
    EXPECT_EQ(client.LIMIT1T0, 7);
}

// Sets the row to a first state, clears the marks and then applies a second state, so that only
// the marks of that step remain.
TEST(ClientRows, DeletionSetsTheClassMarkOnlyWhenItTurnsOn)
{
    // The marks are the full set expected after the step, not just a bit to look for.
    struct Case {
        uint8_t from;
        uint8_t to;
        uint8_t marks;
    };
    // Bit 0x01 is the deleted bit. Going from 0x10 to 0x11 turns it on and gives all three marks;
    // from 0x01 to 0x00 turns it off and leaves out the class mark; from 0x00 to 0x10 touches
    // another bit and gives only the state mark.
    const Case cases[] = {
        {0x00, 0x01, kMarkStateChanged | kMarkDeletedChanged | kMarkClassChange},
        {0x01, 0x01, 0},
        {0x01, 0x00, kMarkStateChanged | kMarkDeletedChanged},
        {0x00, 0x10, kMarkStateChanged},
        {0x10, 0x11, kMarkStateChanged | kMarkDeletedChanged | kMarkClassChange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.from) << " -> " << int(c.to));
        CTableList list;
        list.m_nIfaceMode = 2;
        CAClient client;
        // When the first state is 0x00 this changes nothing, since a new client already has it;
        // the call still returns 1.
        ASSERT_EQ(rowtest::Apply(list, client, 4100, QByteArray(1, char(c.from))), 1);
        client.m_nMarks = 0;
        ASSERT_EQ(rowtest::Apply(list, client, 4100, QByteArray(1, char(c.to))), 1);
        // The whole value is compared, so an extra mark fails the test as surely as a missing one.
        EXPECT_EQ(client.m_nMarks, c.marks);
        // The deleted flag follows the lowest bit alone: 0x11 & 1 is 1, while 0x10 & 1 is 0.
        EXPECT_EQ(client.m_bDeleted, c.to & 1);
    }
}

// Gives the source a value of each sort, then checks which ones arrive by assignment, by copy
// construction and by cloning. Settings, nested money rows and revision numbers are copied; the
// maps of holdings and accounts and the change map are not.
TEST(ClientRows, CopyIntoTheAutomationRecordTakesSettingsButNoLinks)
{
    CAClient source;
    source.CLIENTID = 42;
    source.FIRMID = 7;
    source.LOGIN = QStringLiteral("alpha");
    source.DISABLEBUY = 1;
    source.HPRICELIMIT = 120;
    source.m_nHoldingsRowSeq = 5;
    // This member and m_nClientValue7 are given non-zero values because the copy must leave both
    // at 0.
    source.m_nClientUncopied1 = 9;
    source.m_nClientValue7 = 3;
    source.m_data.Assign(QStringLiteral("abc"));
    source.TNMONEY[1].FREE = 33;
    source.Revisions().REVID = 4;
    CLHolding holding;
    CLDepoAccount account;
    // The maps hold pointers to other rows. Copying them would make two clients refer to the same
    // holding and account objects.
    source.m_holdings.insert(QStringLiteral("SBER"), &holding);
    source.m_depoAccounts.insert(QStringLiteral("0000000042 A1"), &account);
    source.m_changeMap.Set(1515, 8);

    CAdmClient adm;
    // The cast selects CAClient's own assignment, which fills just the client part of the
    // automation record.
    static_cast<CAClient&>(adm) = source;
    EXPECT_EQ(adm.CLIENTID, 42);
    EXPECT_EQ(adm.FIRMID, 7);
    EXPECT_EQ(adm.LOGIN, QStringLiteral("alpha"));
    EXPECT_EQ(adm.DISABLEBUY, 1);
    EXPECT_EQ(adm.HPRICELIMIT, 120);
    EXPECT_EQ(adm.m_nHoldingsRowSeq, 5);
    // The text "abc" gives a size of 3, so no terminator is counted.
    EXPECT_EQ(adm.m_data.GetSize(), 3);
    EXPECT_EQ(adm.TNMONEY[1].FREE, 33);
    EXPECT_EQ(adm.REVID(), 4);
    EXPECT_EQ(adm.m_nKind, 100);
    EXPECT_TRUE(adm.m_holdings.isEmpty());
    EXPECT_TRUE(adm.m_depoAccounts.isEmpty());
    EXPECT_TRUE(adm.m_changeMap.IsEmpty());
    EXPECT_EQ(adm.m_nClientUncopied1, 0);
    EXPECT_EQ(adm.m_nClientValue7, 0);

    // The copy constructor is separate from the assignment above and has to keep the same rule
    // about links and the change map.
    CAClient copy(source);
    EXPECT_EQ(copy.LOGIN, QStringLiteral("alpha"));
    EXPECT_TRUE(copy.m_holdings.isEmpty());
    EXPECT_TRUE(copy.m_changeMap.IsEmpty());
    // Clone returns a plain CItem pointer that the caller must delete. The dynamic_cast then
    // proves that the real class survived, which the static_cast below depends on.
    std::unique_ptr<CItem> clone(RowFactory::Clone(&source));
    ASSERT_NE(dynamic_cast<CAClient*>(clone.get()), nullptr);
    EXPECT_EQ(static_cast<CAClient*>(clone.get())->FIRMID, 7);
}

// A table that is emptied first gets a total row with CLIENTID 0 ahead of the clients that the
// block brings.
TEST(ClientRows, TheTotalRowComesFirstUnderItsKeyAfterAClear)
{
    const auto iface = broker::LoadIface();
    // There are two ways to empty the table, and both must lead to the same rows.
    for (bool viaReset : {false, true}) {
        SCOPED_TRACE(viaReset ? "reset" : "clear bit");
        rowtest::Replica list(*iface, "SVR_CLIENTS");
        BlockWriter w(*list.m_pTable, false);
        w.PartialRow({{"CLIENTID", 42}, {"LOGIN", "alpha"}});
        w.PartialRow({{"CLIENTID", 43}, {"LOGIN", "beta"}});
        // Exactly one way is used in each pass: either the block carries the clear bit and Apply
        // gets 0, or the block lacks it and Apply gets 1.
        ASSERT_EQ(list.Apply(w.Block(!viaReset), viaReset ? 1 : 0), 1) << list.m_strError.toStdString();
        // Two clients were sent, so the third row is the total.
        ASSERT_EQ(list.GetCount(), 3);
        CItem* total = list.GetHead();
        EXPECT_STREQ(total->GetRuntimeClassName(), "CAClient");
        // Comparing pointers shows that the key 0 leads to the head row itself and not to another
        // row with equal values.
        EXPECT_EQ(list.FindRowByKey(QStringLiteral("0")), total);
        EXPECT_EQ(static_cast<CAClient*>(total)->CLIENTID, 0);
        // The clients follow in the order they were sent, so index 1 is the first of them.
        EXPECT_EQ(static_cast<CAClient*>(list.GetAt(1))->LOGIN, QStringLiteral("alpha"));
        // The clients, not the total row, are in the client map.
        EXPECT_FALSE(list.m_clientMap.contains(0));
    }
    // A block without the clear bit adds no total row.
    rowtest::Replica list(*iface, "SVR_CLIENTS");
    BlockWriter w(*list.m_pTable, false);
    w.PartialRow({{"CLIENTID", 42}});
    // Block and Apply are left at their defaults here, which neither clear nor reset, so only the
    // client sent is in the table.
    ASSERT_EQ(list.Apply(w.Block()), 1);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.FindRowByKey(QStringLiteral("0")), nullptr);
}
