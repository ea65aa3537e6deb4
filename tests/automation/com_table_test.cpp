// The binding of a client's table to the slot's replica: whether it can be
// served, how it is activated and closed, which fields it sends, and which
// replica it attaches to.
#include "automation/ComEventSwitches.h"
#include "automation/ComTable.h"
#include "automation/SfeResult.h"
#include "automation/TableCatalog.h"
#include "core/EventList.h"
#include "core/iface/CodeDictionary.h"
#include "support/FakeTerminal.h"
#include "tests/core/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QMutexLocker>

namespace {

// Slot 0 connected, slot 1 disconnected, slot 2 missing (MaxSlots 3).
// Slot 0 keeps MARKETS (not opened yet), BOARDS (open), an open order book of
// TQBR SBER and a waiting one of TQBR GAZP, and a replica of SVR_CLIENTS (in
// the dictionary, not offered to clients). Securities: TQBR SBER, GAZP and
// LKOH (no order book), EQ OFZ (no order book) and TQBR HIDN hidden.
class ComTableTest : public testing::Test {
protected:
    // The order of the AddSlot calls gives the slot numbers. Slot 2 is within the host's limit of
    // three but is not added, which makes it the missing one.
    void SetUp() override
    {
        host.Install();
        iface = fake::LoadExchangeIface();
        fake::Slot& s0 = host.AddSlot(*iface);
        fake::Slot& s1 = host.AddSlot(*iface);
        s1.connected = false;
        markets = &s0.AddReplica("MARKETS");
        boards = &s0.AddReplica("BOARDS");
        // Being in this set is what counts as open; a replica that exists but is not in it gives
        // SFE_TABLENOTACTIVATED.
        s0.opened.insert(boards);
        // The key of an order book is its request text: the board padded to 4 characters and the
        // code to 12, 16 in all.
        sberBook = &s0.AddReplica("ORDERBOOK", QStringLiteral("TQBRSBER        "));
        s0.opened.insert(sberBook);
        gazpBook = &s0.AddReplica("ORDERBOOK", QStringLiteral("TQBRGAZP        "));
        clients = &s0.AddBareReplica(ResolveMessageId(QStringLiteral("SVR_CLIENTS")));
        s0.LoadSecurities({{"TQBR", "SBER", "MXSE"}, {"TQBR", "GAZP", "MXSE"}, {"TQBR", "LKOH", "MXSE"},
                           {"TQBR", "HIDN", "MXSE", 0x10}, {"EQ", "OFZ", "MXSE"}});
        slot0 = &s0;
        slot1 = &s1;
    }
    // The switch is shared by the process. Resetting it here also covers a test that an assertion
    // ends early.
    void TearDown() override { SetComSwitch(ComSwitch::Common, 0); }

    // Only runs Init, so the binding has no TableID and is neither pending nor active; tests set
    // these where they need them.
    CComTable Bound(int slot, const char* name, const char* params = "", const char* fields = "*")
    {
        CComTable t;
        t.Init(slot, QString::fromLatin1(name), QString::fromLatin1(params), QString::fromLatin1(fields));
        return t;
    }

    fake::Host host{3};
    std::unique_ptr<CMicexIface> iface;
    // These pointers do not own anything; the slots and replicas belong to host.
    fake::Slot* slot0 = nullptr;
    fake::Slot* slot1 = nullptr;
    fake::Replica* markets = nullptr;
    fake::Replica* boards = nullptr;
    fake::Replica* sberBook = nullptr;
    fake::Replica* gazpBook = nullptr;
    fake::Replica* clients = nullptr;
};

} // namespace

TEST_F(ComTableTest, InitKeepsTheTextsTidyAndFindsTheSessionAndCode)
{
    CComTable t = Bound(0, "  markets ", " tqbr ", "ID, MarketID");
    // Name and parameters are trimmed and put in upper case, while the field list keeps the
    // client's spelling.
    EXPECT_EQ(t.m_strName, u"MARKETS");
    EXPECT_EQ(t.m_strParams, u"TQBR");
    EXPECT_EQ(t.m_strFieldNames, u"ID, MarketID");
    EXPECT_EQ(t.m_nTableCode, 13);
    EXPECT_EQ(t.m_pSession, slot0);
    // A slot number without a slot, whether missing or negative, leaves the session null; the
    // later calls turn that into SFE_SLOTNOTOPENED.
    EXPECT_EQ(Bound(2, "MARKETS").m_pSession, nullptr);
    EXPECT_EQ(Bound(-1, "MARKETS").m_pSession, nullptr);
    // 0 stands for an unknown table name.
    EXPECT_EQ(Bound(0, "NOSUCH").m_nTableCode, 0);
    EXPECT_EQ(CComTable().m_strFieldNames, u"*");
}

TEST_F(ComTableTest, OpenGivesTheFirstFailingCheck)
{
    struct Case {
        int slot;
        const char* name;
        const char* params;
        int32_t expected;
    };
    // The rows follow the order of the checks: slot, connection, table name, security, and last
    // whether the replica is open. Parameters are cut after four characters, so "TQBSBER" reads as
    // board TQBS and code BER, and "EQOFZ" as EQOF and Z.
    const Case cases[] = {
        {2, "MARKETS", "", SFE_SLOTNOTOPENED},
        {1, "NOSUCH", "", SFE_SLOTNOTCONNECTED},  // the connection is checked before the name
        {1, "MARKETS", "", SFE_SLOTNOTCONNECTED},
        {0, "NOSUCH", "", SFE_TABLENOTFOUND},
        {0, "TRDACC", "", SFE_TABLENOTFOUND},     // a table the session does not keep
        {0, "markets", "", SFE_TABLENOTACTIVATED},
        {0, "BOARDS", "", SFE_OK},
        {0, "ORDERBOOK", "TQBRSBER", SFE_OK},
        {0, "ORDERBOOK", "tqbrsber", SFE_OK},
        {0, "ORDERBOOK", "TQBRGAZP", SFE_TABLENOTACTIVATED},
        {0, "ORDERBOOK", "TQBRLKOH", SFE_TABLENOTACTIVATED},  // no order book yet
        {0, "ORDERBOOK", "TQBSBER", SFE_WRONGSECURITY},        // a board of three characters shifts the code
        {0, "ORDERBOOK", "TQBRHIDN", SFE_WRONGSECURITY},       // hidden rows are not found
        {0, "ORDERBOOK", "EQ  OFZ", SFE_TABLENOTACTIVATED},    // a short board blank-padded to four: found
        {0, "ORDERBOOK", "EQOFZ", SFE_WRONGSECURITY},
        {0, "ORDERBOOK", "", SFE_WRONGSECURITY},
    };
    for (const Case& c : cases) {
        CComTable t = Bound(c.slot, c.name, c.params);
        // Open writes m_strParams, so it is given a copy; a reference to the same string would
        // change while it is being read.
        EXPECT_EQ(t.Open(t.m_strName, QString(t.m_strParams)), c.expected) << c.slot << " " << c.name << " " << c.params;
        // Open gives neither an id nor a pending mark; OpenComTable does that afterwards.
        EXPECT_EQ(t.m_nTableID, 0);
        EXPECT_EQ(t.m_bPending, 0);
    }
    EXPECT_TRUE(host.calls.isEmpty()) << "Open only looks";
}

TEST_F(ComTableTest, OrderbookParamsBecomeTheRequestText)
{
    CComTable t = Bound(0, "ORDERBOOK", "TQBRSBER");
    ASSERT_EQ(t.Open(t.m_strName, QString(t.m_strParams)), SFE_OK);
    // TQBR and SBER followed by eight blanks, the same 16 characters the replica is stored under.
    EXPECT_EQ(t.m_strParams, u"TQBRSBER        ") << "board and code padded to the request's field widths";

    CComTable wrong = Bound(0, "ORDERBOOK", "TQBSBER");
    ASSERT_EQ(wrong.Open(wrong.m_strName, QString(wrong.m_strParams)), SFE_WRONGSECURITY);
    EXPECT_EQ(wrong.m_strParams, u"TQBSBER         ") << "replaced even when the check then fails";

    // Without the description the request's field widths are not known, so no request text can be
    // built.
    slot0->brokerIfaceLoaded = false;
    CComTable early = Bound(0, "ORDERBOOK", "TQBRSBER");
    EXPECT_EQ(early.Open(early.m_strName, QString(early.m_strParams)), SFE_OK)
        << "without a broker description the security is still found by the code passed";
    // The text is emptied rather than kept, and a binding with empty parameters matches every
    // order book of its slot in MatchesReplica.
    EXPECT_TRUE(early.m_strParams.isEmpty());
}

TEST_F(ComTableTest, ActivatePostsForTablesAndRunsTheOrderbookActivationAtOnce)
{
    CComTable t = Bound(0, "MARKETS");
    t.m_strFilter1 = QStringLiteral("F1");
    t.m_strTicker = QStringLiteral("SBER");
    t.m_nStartTime = 1710498600;
    t.m_nDepth = 20;
    EXPECT_EQ(t.Activate(t.m_strName, QString(t.m_strParams)), SFE_OK);
    // 13 is the code of MARKETS. The fake only records the request, so the replica is still closed
    // after it.
    EXPECT_EQ(host.calls, QStringList{"activate table 13 slot 0"});
    // Filled by position: the first filter, the ticker, the start time and the depth 20 have
    // values, and the rest must arrive empty or 0.
    const OpenRequestOptions expected{QStringLiteral("F1"), {}, QStringLiteral("SBER"), {}, 0, 0, 1710498600, 0, 20};
    EXPECT_EQ(slot0->requestOptions[markets], expected) << "the binding's request options reach the replica";

    // Opened by hand, as the terminal would do on the posted request, to reach the refusal of a
    // second activation.
    slot0->opened.insert(markets);
    EXPECT_EQ(t.Activate(t.m_strName, QString(t.m_strParams)), SFE_TABLEALREADYACTIVATED);
    EXPECT_EQ(host.calls.size(), 1) << "nothing is posted for an open table";

    host.calls.clear();
    // The line about the order book activation is written only with this switch on.
    SetComSwitch(ComSwitch::Common, 1);
    // The event list is shared and may already hold lines from other tests, so only the growth is
    // checked. Its lock is taken for each look.
    qsizetype logBefore = 0;
    {
        QMutexLocker lock(&EventListLock);
        logBefore = qsizetype(EventList.size());
    }
    CComTable book = Bound(0, "ORDERBOOK", "TQBRGAZP");
    EXPECT_EQ(book.Activate(book.m_strName, QString(book.m_strParams)), SFE_OK);
    EXPECT_EQ(host.calls, QStringList{"orderbook TQBRGAZP        |TQBR|GAZP|2147483647 slot 0"});
    // Activating an order book also makes its security the slot's current one.
    EXPECT_EQ(slot0->currentSecurity, (QStringList{"MXSE", "TQBR", "GAZP"}));
    {
        QMutexLocker lock(&EventListLock);
        // An assertion, so that back() below is not called on an empty list.
        ASSERT_EQ(qsizetype(EventList.size()), logBefore + 1);
        EXPECT_EQ(EventList.back()->EVENT, u"0: ActivateOrderbook");
    }

    // Emptied so that the check at the end speaks only of the refused activations.
    host.calls.clear();
    struct Case {
        int slot;
        const char* name;
        const char* params;
        int32_t expected;
    };
    for (const Case& c : {Case{2, "MARKETS", "", SFE_SLOTNOTOPENED}, Case{0, "NOSUCH", "", SFE_TABLENOTFOUND},
                          Case{0, "TRDACC", "", SFE_TABLENOTFOUND}, Case{0, "ORDERBOOK", "TQBSBER", SFE_WRONGSECURITY}}) {
        CComTable f = Bound(c.slot, c.name, c.params);
        EXPECT_EQ(f.Activate(f.m_strName, QString(f.m_strParams)), c.expected) << c.name << " " << c.params;
    }
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(ComTableTest, CloseClosesTheTablesWindowOnlyForWhatExists)
{
    CComTable unknownSecurity = Bound(0, "ORDERBOOK", "TQBRNONE");
    unknownSecurity.m_nTableID = 4;
    unknownSecurity.m_bActive = 1;
    // The security is looked up before the window is closed, so an unknown one leaves
    // closedWindows empty.
    EXPECT_EQ(unknownSecurity.Close(unknownSecurity.m_strName, QString(unknownSecurity.m_strParams)), SFE_WRONGSECURITY);
    EXPECT_TRUE(slot0->closedWindows.isEmpty());

    CComTable book = Bound(0, "ORDERBOOK", "TQBRSBER");
    book.m_nTableID = 5;
    book.m_bActive = 1;
    EXPECT_EQ(book.Close(book.m_strName, QStringLiteral("TQBRSBER")), SFE_OK);
    CComTable t = Bound(0, "MARKETS");
    // MARKETS is not open here: Close asks only that the table exists, not that it was activated.
    EXPECT_EQ(t.Close(t.m_strName, QString(t.m_strParams)), SFE_OK);
    // The window is closed with the parameters as passed, without the padding that Open adds.
    EXPECT_EQ(slot0->closedWindows, (QStringList{"ORDERBOOK|TQBRSBER", "MARKETS|"}));
    // The id and the active mark stay, so whoever calls Close has to clear them.
    EXPECT_EQ(book.m_nTableID, 5) << "Close leaves the binding as it is";
    EXPECT_EQ(book.m_bActive, 1);

    CComTable none = Bound(0, "NOSUCH");
    EXPECT_EQ(none.Close(none.m_strName, QString()), SFE_TABLENOTFOUND);
    CComTable noSlot = Bound(2, "MARKETS");
    EXPECT_EQ(noSlot.Close(noSlot.m_strName, QString()), SFE_SLOTNOTOPENED);
    EXPECT_EQ(slot0->closedWindows.size(), 2);
}

TEST_F(ComTableTest, ResolvedFieldsFollowTheListAndCarryTheirSlotsServerTypes)
{
    // A second slot whose server sends LAST as a double.
    auto doubleIface = fake::LoadExchangeIface(0x21);
    fake::Host otherHost(1);
    fake::Slot& other = otherHost.AddSlot(*doubleIface);

    // Blank, semicolon and comma all separate names. Case does not matter, unknown names are
    // dropped, and the result follows the client's order, not the table's.
    CComTable t = Bound(0, "securities", "", "seccode Last;NoSuch,ID");
    t.ResolveFields();
    EXPECT_EQ(t.m_strName, u"SECURITIES");
    // The place in the catalogue and the table code are different numbers: SECURITIES is 4 in one
    // and 3 in the other.
    EXPECT_EQ(t.m_nCatalogueIndex, 4);
    EXPECT_EQ(t.m_nTableCode, 3);
    ASSERT_EQ(t.m_fields.size(), 3u);
    EXPECT_STREQ(t.m_fields[0].Name, "SecCode");
    EXPECT_STREQ(t.m_fields[1].Name, "Last");
    EXPECT_STREQ(t.m_fields[2].Name, "ID");
    EXPECT_EQ(t.m_fields[0].FieldType, 26);
    EXPECT_EQ(t.m_fields[1].FieldType, 18);
    EXPECT_EQ(t.m_fields[2].FieldType, 0) << "a field the description lacks keeps type 0";

    otherHost.Install();
    // Slot 0 now means the other host's slot, because Init looks the session up in the host
    // installed at that moment.
    CComTable u = Bound(0, "SECURITIES", "", "Last");
    u.ResolveFields();
    // The fixture's host is put back before otherHost goes out of scope at the end of the test.
    host.Install();
    ASSERT_EQ(u.m_pSession, &other);
    ASSERT_EQ(u.m_fields.size(), 1u);
    EXPECT_EQ(u.m_fields[0].FieldType, 0x21);
    EXPECT_EQ(t.m_fields[1].FieldType, 18) << "one slot's description does not change another's binding";
    // The types are written into each binding's own copy of the fields; the catalogue is shared by
    // all slots, so a type stored there would leak from one server to another.
    for (const COMFIELD& f : FindCatalogTable(QStringLiteral("SECURITIES"))->FieldList())
        EXPECT_EQ(f.FieldType, 0) << f.Name << ": the catalogue stays constant";
}

TEST_F(ComTableTest, ResolveFieldsChangesNothingWithoutReplicaOrCatalogueEntry)
{
    // The session has this replica and the dictionary knows its code, but the catalogue has no
    // entry, so there are no fields to offer.
    CComTable outside = Bound(0, "SVR_CLIENTS", "", "*");
    const int32_t code = outside.m_nTableCode;
    // Makes sure the code is a real one; otherwise the check that it is unchanged would prove
    // little.
    ASSERT_NE(code, 0);
    outside.ResolveFields();
    EXPECT_TRUE(outside.m_fields.empty());
    EXPECT_EQ(outside.m_nTableCode, code);
    EXPECT_EQ(outside.m_nCatalogueIndex, 0);

    CComTable noReplica = Bound(0, "TRDACC");
    noReplica.ResolveFields();
    EXPECT_TRUE(noReplica.m_fields.empty());
    EXPECT_EQ(noReplica.m_nCatalogueIndex, 0);

    CComTable noSlot = Bound(2, "MARKETS");
    noSlot.ResolveFields();
    EXPECT_TRUE(noSlot.m_fields.empty());

    CComTable all = Bound(0, "MARKETS");
    all.ResolveFields();
    EXPECT_EQ(all.m_fields.size(), 5u) << "\"*\" gives every field of the table";
}

TEST_F(ComTableTest, BindReplicaFindsTheSessionsReplicaOfCodeAndParams)
{
    CComTable t = Bound(0, "MARKETS");
    t.BindReplica();
    EXPECT_EQ(t.m_pReplica, markets);

    CComTable book = Bound(0, "ORDERBOOK", "TQBRGAZP");
    // Open has to come first: it pads the parameters to the 16 characters that gazpBook is stored
    // under. It does so even though the book is not open yet.
    ASSERT_EQ(book.Open(book.m_strName, QString(book.m_strParams)), SFE_TABLENOTACTIVATED);
    book.BindReplica();
    EXPECT_EQ(book.m_pReplica, gazpBook);

    CComTable none = Bound(0, "TRDACC");
    // A replica left from before: when nothing is found, BindReplica must set null and not keep
    // the old pointer.
    none.m_pReplica = markets;
    none.BindReplica();
    EXPECT_EQ(none.m_pReplica, nullptr);
}

TEST_F(ComTableTest, AttachmentMatchesSlotCodeAndParams)
{
    struct Case {
        int32_t tableId;
        int slot;
        const char* name;
        QString params;
        // Null stands for the MARKETS replica.
        const CTableList* replica;
        int replicaSlot;
        bool matches;
    };
    const Case cases[] = {
        {7, 0, "MARKETS", {}, nullptr, 0, true},
        {0, 0, "MARKETS", {}, nullptr, 0, false},  // a binding without TableID is not opened
        {7, 0, "MARKETS", {}, nullptr, 1, false},  // another slot's replica
        {7, 0, "BOARDS", {}, nullptr, 0, false},
        {7, 0, "ORDERBOOK", {}, sberBook, 0, true},  // empty params match every order book of the slot
        {7, 0, "ORDERBOOK", {}, gazpBook, 0, true},
        {7, 0, "ORDERBOOK", QStringLiteral("TQBRSBER        "), sberBook, 0, true},
        {7, 0, "ORDERBOOK", QStringLiteral("TQBRSBER        "), gazpBook, 0, false},
        {7, 0, "ORDERBOOK", QStringLiteral("tqbrsber        "), sberBook, 0, false},  // exact text only
    };
    for (const Case& c : cases) {
        CComTable t = Bound(c.slot, c.name);
        t.m_nTableID = c.tableId;
        // Set after Init, which would trim the trailing blanks and turn "tqbrsber" into upper
        // case, so the exact comparison could not be tested.
        t.m_strParams = c.params;
        const CTableList& replica = c.replica ? *c.replica : *markets;
        EXPECT_EQ(t.MatchesReplica(c.replicaSlot, replica), c.matches)
            << c.name << " '" << c.params.toStdString() << "' id " << c.tableId << " slot " << c.replicaSlot;
    }
}

TEST_F(ComTableTest, AttachingActivatesPendingBindingsOnly)
{
    CComTable waiting;
    waiting.m_bPending = 1;
    // True tells the caller that this call turned a pending binding into an active one.
    EXPECT_TRUE(waiting.AttachToReplica(markets));
    EXPECT_EQ(waiting.m_pReplica, markets);
    EXPECT_EQ(waiting.m_bPending, 0);
    EXPECT_EQ(waiting.m_bActive, 1);

    CComTable active;
    active.m_bActive = 1;
    // False, although the replica changes: the binding was active before, so it is not newly
    // activated.
    EXPECT_FALSE(active.AttachToReplica(boards)) << "an active binding of a client entry object is re-pointed";
    EXPECT_EQ(active.m_pReplica, boards);

    CComTable tableObject;
    tableObject.m_bActive = 1;
    EXPECT_FALSE(tableObject.AttachPendingToReplica(boards)) << "a table object's binding is touched only while pending";
    EXPECT_EQ(tableObject.m_pReplica, nullptr);
    // Pending counts even when the binding is already active; with the mark set, the same call
    // attaches.
    tableObject.m_bPending = 1;
    EXPECT_TRUE(tableObject.AttachPendingToReplica(boards));
    EXPECT_EQ(tableObject.m_pReplica, boards);
}

TEST_F(ComTableTest, OpenRoadEnlistsWaitingAndOpenTablesAndAnnouncesTheOpenOnes)
{
    std::vector<CComTable> enlisted;
    // Takes a copy, so the checks see the binding as it was when it was enlisted, not what happens
    // to it later.
    auto enlist = [&](CComTable& t) { enlisted.push_back(t); };

    CComTable waiting = Bound(0, "MARKETS", "", "MarketID");
    // A table that is not open yet is no failure here: the client gets SFE_OK and the binding
    // waits for its replica.
    EXPECT_EQ(OpenComTable(waiting, 11, USE_SFX, enlist), SFE_OK);
    CComTable open = Bound(0, "BOARDS");
    EXPECT_EQ(OpenComTable(open, 12, FREE_REPLICATION, enlist), SFE_OK);
    CComTable missing = Bound(0, "NOSUCH");
    // Any other result of the check is returned as it is, and the binding is not enlisted.
    EXPECT_EQ(OpenComTable(missing, 13, 0, enlist), SFE_TABLENOTFOUND);
    CComTable disconnected = Bound(1, "MARKETS");
    EXPECT_EQ(OpenComTable(disconnected, 14, 0, enlist), SFE_SLOTNOTCONNECTED);

    ASSERT_EQ(enlisted.size(), 2u);
    EXPECT_EQ(enlisted[0].m_nTableID, 11);
    // The open flags end up in separate marks: USE_SFX for the first binding, FREE_REPLICATION for
    // the second.
    EXPECT_EQ(enlisted[0].m_bUseSfx, 1);
    EXPECT_EQ(enlisted[0].m_bPending, 1);
    EXPECT_EQ(enlisted[0].m_bActive, 0);
    EXPECT_EQ(enlisted[0].m_fields.size(), 1u);
    // The fields and the replica are already in place when the binding is enlisted.
    EXPECT_EQ(enlisted[0].m_pReplica, markets);
    EXPECT_EQ(enlisted[1].m_nTableID, 12);
    EXPECT_EQ(enlisted[1].m_bFreeReplication, 1);
    EXPECT_EQ(enlisted[1].m_bPending, 1) << "an open table still waits for its announcement";
    // Each binding causes one call: activation is requested for the closed MARKETS, and BOARDS is
    // announced as ready by its list id without being activated again.
    EXPECT_EQ(host.calls, (QStringList{"activate table 13 slot 0",
                                       QStringLiteral("ready slot 0 id %1").arg(boards->m_nListId)}));
}
