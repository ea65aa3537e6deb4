// Table objects and the table collection over real sessions whose replicas
// the tests fill: opening, the announcement and replication, the live rows,
// closing, the options and their events, activation, and the collection.
#include "automation/ObjectLists.h"
#include "automation/SfeResult.h"
#include "automation/SlotFace.h"
#include "automation/SlotTable.h"
#include "platform/automation/ObjectFactory.h"
#include "session/RequestSocket.h"
#include "support/SessionTerminal.h"
#include "tests/core/support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

// Every test starts with slot 0 connected, its SECURITIES replica filled and its MARKETS replica
// bound but not marked open, and with slot 1 present but never connected. The object in table is
// created and advised to sink but not opened, so each test chooses its own fields and options
// before Open.
class SlotTableTest : public testing::Test {
protected:
    void SetUp() override
    {
        term.Session(0).m_bConnected = 1;
        // Asking for slot 1 without setting its connected flag is deliberate: OpenFailures needs a
        // slot that exists but is not connected.
        term.Session(1);
        securities = &term.Bind(0, "SECURITIES");
        markets = &term.Bind(0, "MARKETS", false);
        // Prices go in as whole numbers and come out with two decimals: 12345 is reported as
        // 123.45 and 16050 as 160.5. HIDN is expected to give no AddRow but still takes position
        // 1, which is why GAZP is looked up as RowId(2).
        term.Apply(*securities,
                   {fake::Security("TQBR", "SBER", "Sber", 12345), fake::Security("TQBR", "HIDN", "Hidden", 100, 2, 0x10),
                    fake::Security("TQBR", "GAZP", "Gazprom", 16050)},
                   true);
        table = NewTable(sink);
    }

    // Uses EXPECT and not ASSERT because a fatal assertion can only stand in a function returning
    // void. The sink is advised before the caller gets the object, so events of the first property
    // put are recorded as well.
    ObjectRef<CSlotTable> NewTable(const std::shared_ptr<fake::TableSink>& events)
    {
        ObjectRef<CSlotTable> t;
        EXPECT_EQ(CreateObject(t), S_OK);
        uint32_t cookie = 0;
        EXPECT_EQ(t->Advise(events, &cookie), S_OK);
        return t;
    }
    // SECURITIES with two fields; waits until the replication is through.
    int32_t OpenSecurities(CSlotTable& t, fake::TableSink& events)
    {
        // The put fires events of its own before Open, so a caller that compares whole event lists
        // clears the sink once this helper returns.
        EXPECT_EQ(t.put_FieldNames(QStringLiteral("SecCode,Last")), S_OK);
        int32_t id = 0;
        EXPECT_EQ(t.Open(0, QStringLiteral("securities"), QString(), &id), S_OK);
        // The condition looks at everything the sink holds. A ReplEnd left from an earlier opening
        // would end the wait at once, so clear the sink before opening a second time.
        EXPECT_TRUE(PumpUntil([&] { return events.Names().contains(QStringLiteral("ReplEnd")); }));
        return id;
    }
    // Events name a row by its m_nId, not by its position. The id is read at the time of the call,
    // so after a replica is refilled it is that of the new row.
    int RowId(int position) const { return securities->GetAt(position)->m_nId; }

    // Members are destroyed in reverse order, so table and sink are released while the terminal
    // and its replicas still exist. Keep term first.
    fake::SessionTerminal term{4};
    CTableBase* securities = nullptr;
    CTableBase* markets = nullptr;
    std::shared_ptr<fake::TableSink> sink = std::make_shared<fake::TableSink>();
    ObjectRef<CSlotTable> table;
};

TEST_F(SlotTableTest, AnOpenReplicaGivesAnIdAndIsAnnouncedAndReplicated)
{
    ASSERT_EQ(table->put_FieldNames(QStringLiteral("SecCode,Last")), S_OK);
    // Drops what the FieldNames put fired, so that the list below holds only what Open brings.
    sink->Clear();
    int32_t id = 0;
    // The blanks and the lower case are part of the test: the name is matched regardless of both,
    // and get_Name then gives SECURITIES.
    EXPECT_EQ(table->Open(0, QStringLiteral(" securities "), QString(), &id), S_OK);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(sink->Lines().isEmpty()) << "the announcement comes from the user-interface thread's queue";
    // The replica is already open, so Open asks the host for a table-ready request. For a table
    // not yet open it asks for an activation instead, as the MARKETS tests show.
    EXPECT_TRUE(term.host.Calls().contains(QStringLiteral("ready slot 0")));
    QString name;
    table->get_Name(&name);
    EXPECT_EQ(name, u"SECURITIES");

    ASSERT_TRUE(PumpUntil([&] { return sink->Names().contains(QStringLiteral("ReplEnd")); }));
    const QString n = QString::number(id);
    // The order is part of the contract: the format comes before any row, and the rows stand
    // between ReplBegin and ReplEnd. Values follow the order of FieldNames, and the hidden row
    // leaves no trace.
    EXPECT_EQ(sink->Lines(), (QStringList{
                                 "Opened(" + n + ")",
                                 "Format(" + n + ",[\"SecCode\",\"Last\"],[\"%s\",\"%f\"])",
                                 "Clear(" + n + ")",
                                 "ReplBegin(" + n + ")",
                                 QStringLiteral("AddRow(%1,%2,[\"SBER\",123.45])").arg(n).arg(RowId(0)),
                                 QStringLiteral("AddRow(%1,%2,[\"GAZP\",160.5])").arg(n).arg(RowId(2)),
                                 "ReplEnd(" + n + ")",
                             }));
}

// Each Open here returns S_OK although it fails. The failure shows in the id set to 0 and, except
// for a slot that does not exist, in an Error event.
TEST_F(SlotTableTest, OpenFailures)
{
    int32_t id = -1;
    // No such slot: no id and no event.
    EXPECT_EQ(table->Open(9, QStringLiteral("SECURITIES"), QString(), &id), S_OK);
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(sink->Lines().isEmpty());

    // A disconnected slot: the Error tells why.
    EXPECT_EQ(table->Open(1, QStringLiteral("SECURITIES"), QString(), &id), S_OK);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(sink->Lines(),
              QStringList{QStringLiteral("Error(0,3,\"%1\")").arg(GetSfeMessage(SFE_SLOTNOTCONNECTED))});

    // Failing while still open from an earlier Open: the Error carries the
    // earlier id and the object is unbound.
    const int32_t first = OpenSecurities(*table, *sink);
    sink->Clear();
    EXPECT_EQ(table->Open(0, QStringLiteral("NOSUCHTABLE"), QString(), &id), S_OK);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(sink->Lines(),
              QStringList{QStringLiteral("Error(%1,10,\"%2\")").arg(first).arg(GetSfeMessage(SFE_TABLENOTFOUND))});
    table->get_ID(&id);
    EXPECT_EQ(id, 0);
    int32_t code = -1;
    table->get_Code(&code);
    EXPECT_EQ(code, 0);
    sink->Clear();
    // A live row of the table opened earlier would reach an object still bound to it, so silence
    // proves the binding is gone and not just the id.
    term.notices.FireAddRow(0, 3, QString(), securities->GetAt(0));
    EXPECT_TRUE(sink->Lines().isEmpty());
}

// Ids are handed out within the call, so no events need pumping. If the first Open gives 5, the
// entry object's table gets 6 and the second Open of the same object 7: opening the same table
// again takes a new id.
TEST_F(SlotTableTest, IdsComeFromTheCounterTheClientEntryObjectUses)
{
    int32_t a = 0;
    int32_t b = 0;
    table->Open(0, QStringLiteral("SECURITIES"), QString(), &a);
    ObjectRef<CSlotFace> face;
    ASSERT_EQ(CreateObject(face), S_OK);
    int32_t faceId = 0;
    face->OpenTable2(0, QStringLiteral("SECURITIES"), QString(), QStringLiteral("SecCode"), 0, &faceId);
    table->Open(0, QStringLiteral("SECURITIES"), QString(), &b);
    EXPECT_EQ(faceId, a + 1);
    EXPECT_EQ(b, a + 2);
}

TEST_F(SlotTableTest, AReplicaNotYetOpenIsAnnouncedOnceItsFirstDataIsIn)
{
    ASSERT_EQ(table->put_FieldNames(QStringLiteral("MarketID")), S_OK);
    int32_t id = 0;
    EXPECT_EQ(table->Open(0, QStringLiteral("MARKETS"), QString(), &id), S_OK);
    EXPECT_GT(id, 0);
    // Comparing the whole list, and not just looking for the activation, is what proves that no
    // ready request was made.
    EXPECT_EQ(term.host.Calls(), QStringList{QStringLiteral("activate table 13 slot 0")}) << "no table-ready request";
    // Runs anything Open may have queued and then clears it, so that the events below can only
    // come from the notice.
    PumpEvents();
    sink->Clear();

    term.MarkOpened(0, *markets, true);
    term.Apply(*markets, {{{QStringLiteral("MARKETID"), "MXSE"}, {QStringLiteral("MARKETNAME"), "Stock"}}}, true);
    // The notice comes last, once the replica is marked open and filled. It delivers the events
    // within the call, so nothing is pumped before the check, and the row applied earlier shows up
    // once, as part of the replication.
    term.notices.NotifyTableOpened(0, *markets);
    EXPECT_EQ(sink->Names(), (QStringList{"Opened", "Format", "Clear", "ReplBegin", "AddRow", "ReplEnd"}));
    sink->Clear();
    term.notices.NotifyTableOpened(0, *markets);
    EXPECT_TRUE(sink->Lines().isEmpty()) << "announced once";
}

// The slot's next session opens the object's table again; it comes as a
// table just opened, and until then no row of it arrives.
TEST_F(SlotTableTest, ANewSessionOpensTheObjectsTableAgain)
{
    ASSERT_EQ(table->put_FieldNames(QStringLiteral("MarketID")), S_OK);
    // MARKETS is open and filled before Open here, so the first session ends with a complete
    // replication.
    term.MarkOpened(0, *markets, true);
    term.Apply(*markets, {{{QStringLiteral("MARKETID"), "MXSE"}, {QStringLiteral("MARKETNAME"), "Stock"}}}, true);
    int32_t id = 0;
    EXPECT_EQ(table->Open(0, QStringLiteral("MARKETS"), QString(), &id), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return sink->Names().contains(QStringLiteral("ReplEnd")); }));

    term.notices.FireDisconnected(0, 1);
    // The replica has to be marked not open before the slot reports that it is synchronized; the
    // expected call is an activation, the path for a table that is not open. Clearing the host's
    // calls in between leaves only what the new session asks for.
    term.MarkOpened(0, *markets, false);
    term.host.ClearCalls();
    sink->Clear();
    term.notices.FireSynchronized(0);
    EXPECT_EQ(term.host.Calls(), QStringList{QStringLiteral("activate table 13 slot 0")});
    // The old row is still in the replica, and a notice for it must not reach the object while it
    // waits for the table to open again.
    term.notices.FireAddRow(0, 13, QString(), markets->GetAt(0));
    EXPECT_TRUE(sink->Lines().isEmpty());

    term.MarkOpened(0, *markets, true);
    term.Apply(*markets, {{{QStringLiteral("MARKETID"), "MOEX"}, {QStringLiteral("MARKETNAME"), "Stock"}}}, true);
    term.notices.NotifyTableOpened(0, *markets);
    EXPECT_EQ(sink->Names(), (QStringList{"Opened", "Format", "Clear", "ReplBegin", "AddRow", "ReplEnd"}));
    // Entry 4 of the six events is the AddRow. It carries the id from the first session's Open, so
    // a client keeps its id across sessions, and the new value MOEX in place of MXSE.
    EXPECT_EQ(sink->Lines().value(4), QStringLiteral("AddRow(%1,%2,[\"MOEX\"])").arg(id).arg(markets->GetAt(0)->m_nId));
}

// A replica emptied without a notice per row sends the object no rows
// until it is announced again (see the client entry object's suite).
TEST_F(SlotTableTest, AReplicaEmptiedWithoutNoticeComesAgainAsATableJustOpened)
{
    const int32_t id = OpenSecurities(*table, *sink);
    sink->Clear();
    term.Session(0).ClearAllReplicas();
    // The new row goes in after the emptying and before the announcement. It must stay silent here
    // and arrive only with the replication below, where 700000 reads as 7000.
    term.Apply(*securities, {fake::Security("TQBR", "LKOH", "Lukoil", 700000)}, false);
    EXPECT_TRUE(sink->Lines().isEmpty());
    term.notices.NotifyTableOpened(0, *securities);
    EXPECT_EQ(sink->Names(), (QStringList{"Opened", "Format", "Clear", "ReplBegin", "AddRow", "ReplEnd"}));
    EXPECT_EQ(sink->Lines().value(4), QStringLiteral("AddRow(%1,%2,[\"LKOH\",7000])").arg(id).arg(RowId(0)));
}

TEST_F(SlotTableTest, LiveRowsReachOpenObjectsOfTheirTableAndSessionStartsClearThem)
{
    const int32_t id = OpenSecurities(*table, *sink);
    auto other = std::make_shared<fake::TableSink>();
    ObjectRef<CSlotTable> unopened = NewTable(other);
    sink->Clear();
    CItem* sber = securities->GetAt(0);
    CItem* hidden = securities->GetAt(1);
    // These notices call the object directly, so the lines are in the sink without pumping and in
    // the order fired.
    term.notices.FireReplBegin(0, 3, QString());
    term.notices.FireAddRow(0, 3, QString(), sber);
    term.notices.FireUpdateRow(0, 3, QString(), sber);
    // The hidden row gets an update and a delete, yet the object reports a single DeleteRow and no
    // UpdateRow: a client never sees the values of a hidden row.
    term.notices.FireUpdateRow(0, 3, QString(), hidden);
    term.notices.FireDeleteRow(0, 3, QString(), hidden);
    term.notices.FireClearTable(0, 3, QString());
    term.notices.FireReplEnd(0, 3, QString());
    term.notices.FireAddRow(1, 3, QString(), sber);   // another slot
    term.notices.FireAddRow(0, 4, QString(), sber);   // another table
    const QString n = QString::number(id);
    EXPECT_EQ(sink->Lines(), (QStringList{
                                 "ReplBegin(" + n + ")",
                                 QStringLiteral("AddRow(%1,%2,[\"SBER\",123.45])").arg(n).arg(sber->m_nId),
                                 QStringLiteral("UpdateRow(%1,%2,[\"SBER\",123.45])").arg(n).arg(sber->m_nId),
                                 QStringLiteral("DeleteRow(%1,%2)").arg(n).arg(hidden->m_nId),
                                 "Clear(" + n + ")",
                                 "ReplEnd(" + n + ")",
                             }));
    EXPECT_TRUE(other->Lines().isEmpty());

    // A new session of the slot clears its open objects only.
    sink->Clear();
    // Slot 1 goes first: had its notice reached an object of slot 0, the list below would hold two
    // Clear lines and not one.
    term.notices.NotifyClearTables(1);
    term.notices.NotifyClearTables(0);
    PumpEvents();
    EXPECT_EQ(sink->Lines(), QStringList{"Clear(" + n + ")"});
    EXPECT_TRUE(other->Lines().isEmpty());
}

TEST_F(SlotTableTest, CloseActsOnTheObjectsOwnTableOnly)
{
    const int32_t id = OpenSecurities(*table, *sink);
    auto otherSink = std::make_shared<fake::TableSink>();
    ObjectRef<CSlotTable> other = NewTable(otherSink);
    // Both objects are open on the same replica of the same slot, so only their ids tell them
    // apart.
    const int32_t otherId = OpenSecurities(*other, *otherSink);
    sink->Clear();

    int32_t result = -1;
    // The return value is S_OK in every case and the outcome is in result: 0 when the table was
    // closed, 1 when the id is not that of the object's open table. A repeated Close is therefore
    // harmless and fires no second Closed.
    EXPECT_EQ(table->Close(otherId, &result), S_OK);
    EXPECT_EQ(result, 1) << "another object's table is not this one's to close";
    EXPECT_EQ(table->Close(id, &result), S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(table->Close(id, &result), S_OK);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(sink->Lines(), QStringList{"Closed(" + QString::number(id) + ")"});

    // Closed, its rows stop; the other object still gets them, and the
    // closed one can be opened again under a new id.
    otherSink->Clear();
    term.notices.FireAddRow(0, 3, QString(), securities->GetAt(0));
    EXPECT_EQ(sink->Lines().size(), 1);
    EXPECT_EQ(otherSink->Names(), QStringList{"AddRow"});
    EXPECT_GT(OpenSecurities(*table, *sink), otherId);
}

TEST_F(SlotTableTest, AHandlerThatClosesTheTableEndsItsReplication)
{
    int32_t id = 0;
    // The handler takes id by reference. Open has stored it by the time the first row arrives,
    // because the announcement only comes once events are pumped; a copy taken here would still be
    // 0 and close nothing.
    sink->onRow = [&] {
        int32_t result = -1;
        table->Close(id, &result);
    };
    ASSERT_EQ(table->put_FieldNames(QStringLiteral("SecCode")), S_OK);
    EXPECT_EQ(table->Open(0, QStringLiteral("SECURITIES"), QString(), &id), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return sink->Names().contains(QStringLiteral("Closed")); }));
    // Pumps once more after Closed so that a replication still running would show itself.
    // SECURITIES has two visible rows, so the single AddRow and the absent ReplEnd below prove
    // that it stopped.
    PumpEvents();
    QStringList names = sink->Names();
    // The sink was not cleared after the FieldNames put, so the events of the put are still in it;
    // they are taken out to leave the opening alone.
    names.removeAll(QStringLiteral("PropertyChanged"));
    names.removeAll(QStringLiteral("Format"));
    EXPECT_EQ(names, (QStringList{"Opened", "Clear", "ReplBegin", "AddRow", "Closed"}));
}

TEST_F(SlotTableTest, OptionPutsFireAsEachPropertySays)
{
    // Texts: only a change fires; a null text is refused.
    EXPECT_EQ(table->put_Filter1(QStringLiteral("TQBR")), S_OK);
    EXPECT_EQ(table->put_Filter1(QStringLiteral("TQBR")), S_OK);
    // A default QString is null, which differs from an empty text, and it is the null that gives
    // E_FAIL.
    EXPECT_EQ(table->put_Ticker(QString()), E_FAIL);
    // Flags: every put fires with the value as given and reads 1 or 0.
    EXPECT_EQ(table->put_UseSfx(-1), S_OK);
    EXPECT_EQ(table->put_UseSfx(-1), S_OK);
    int16_t flag = 0;
    table->get_UseSfx(&flag);
    EXPECT_EQ(flag, 1);
    // Numbers and times: stored, no event.
    EXPECT_EQ(table->put_Depth(20), S_OK);
    EXPECT_EQ(table->put_StartID(7), S_OK);
    Variant time;
    EXPECT_EQ(table->get_StartTime(&time), S_OK);
    EXPECT_TRUE(time.IsEmpty());
    // Nine calls leave three lines: one for Filter1, as the second put changes nothing, and two
    // for UseSfx. The refused Ticker, the two numbers and the getters add none.
    EXPECT_EQ(sink->Lines(), (QStringList{"PropertyChanged(0,\"Filter1\",\"TQBR\")", "PropertyChanged(0,\"UseSfx\",I2 -1)",
                                          "PropertyChanged(0,\"UseSfx\",I2 -1)"}));
    QString text;
    table->get_AllFieldNames(&text);
    EXPECT_TRUE(text.isEmpty() && !text.isNull()) << "no table named yet";

    // The options go with the activation of a table not open yet.
    term.MarkOpened(0, *markets, false);
    int32_t id = 0;
    EXPECT_EQ(table->Open(0, QStringLiteral("markets"), QString(), &id), S_OK);
    EXPECT_GT(id, 0);
    QString filter;
    // The session also holds other tables, so the entry is found by its replica. If there were
    // none, filter would stay empty and the check below would fail.
    for (const auto& entry : term.Session(0).m_openTables) {
        if (entry->replica == markets)
            filter = entry->filter1;
    }
    EXPECT_EQ(filter, u"TQBR");
    table->get_AllFieldNames(&text);
    EXPECT_TRUE(text.startsWith(QStringLiteral("ID,MarketID,"))) << text.toStdString();
}

TEST_F(SlotTableTest, RecordObjectsOnlyForTablesWithARecordClass)
{
    // Has to be set before the opening, so that the replication already brings record objects. The
    // field names OpenSecurities sets do not matter then: AddRow carries an SfxSecurity and not an
    // array of values.
    table->put_UseSfx(-1);
    OpenSecurities(*table, *sink);
    EXPECT_EQ(sink->Only({QStringLiteral("AddRow")}).value(0),
              QStringLiteral("AddRow(%1,%2,SfxSecurity)").arg(table->Binding().m_nTableID).arg(RowId(0)));

    auto marketSink = std::make_shared<fake::TableSink>();
    ObjectRef<CSlotTable> marketTable = NewTable(marketSink);
    marketTable->put_UseSfx(-1);
    term.MarkOpened(0, *markets, true);
    term.Apply(*markets, {{{QStringLiteral("MARKETID"), "MXSE"}, {QStringLiteral("MARKETNAME"), "Stock"}}}, true);
    int32_t id = 0;
    marketTable->Open(0, QStringLiteral("MARKETS"), QString(), &id);
    // ReplEnd still arrives for a table without a record class; only its row events are left out,
    // in the replication and for the live update below.
    ASSERT_TRUE(PumpUntil([&] { return marketSink->Names().contains(QStringLiteral("ReplEnd")); }));
    term.notices.FireUpdateRow(0, 13, QString(), markets->GetAt(0));
    EXPECT_FALSE(marketSink->Names().contains(QStringLiteral("AddRow")));
    EXPECT_FALSE(marketSink->Names().contains(QStringLiteral("UpdateRow")));
}

// Every call returns S_OK and the answer is in code. The order matters for MARKETS: it is
// deactivated while not yet active, and only then activated with success.
TEST_F(SlotTableTest, ActivateAndDeactivateAnswerCodesAndBindNothing)
{
    int32_t code = 0;
    EXPECT_EQ(table->Activate(0, QStringLiteral("SECURITIES"), QString(), &code), S_OK);
    EXPECT_EQ(code, SFE_TABLEALREADYACTIVATED);
    EXPECT_EQ(table->Deactivate(0, QStringLiteral("MARKETS"), QString(), &code), S_OK);
    EXPECT_EQ(code, SFE_TABLENOTACTIVATED);
    EXPECT_EQ(table->Activate(0, QStringLiteral("MARKETS"), QString(), &code), S_OK);
    EXPECT_EQ(code, SFE_OK);
    EXPECT_EQ(table->Activate(9, QStringLiteral("MARKETS"), QString(), &code), S_OK);
    EXPECT_EQ(code, SFE_WRONGSLOTID);
    int32_t id = -1;
    table->get_ID(&id);
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(sink->Lines().isEmpty());
}

TEST_F(SlotTableTest, TheCollectionHoldsOneUnopenedObjectPerCatalogueTableOfItsSlot)
{
    ObjectRef<CSlotFace> face;
    ASSERT_EQ(CreateObject(face), S_OK);
    Variant value;
    ASSERT_EQ(face->get_tables(0, &value), S_OK);
    // The variant holds a reference to the general object type, so the concrete class comes from a
    // dynamic_cast, checked before use.
    const auto* held = value.If<ObjectRef<AutomationObject>>();
    ASSERT_NE(held, nullptr);
    auto* tables = dynamic_cast<CSlotTables*>(held->get());
    ASSERT_NE(tables, nullptr);

    int32_t count = 0;
    EXPECT_EQ(tables->get_Count(&count), S_OK);
    EXPECT_EQ(count, 24);
    // Starts with a number in the variant, so that the type Unknown afterwards proves the refused
    // call overwrote it. Items count from 1: both 0 and count + 1 are out of range.
    Variant item = Variant::I4(1);
    EXPECT_EQ(tables->get_Item(0, &item), E_INVALIDARG);
    EXPECT_EQ(item.Type(), VarType::Unknown);
    EXPECT_EQ(tables->get_Item(count + 1, &item), E_INVALIDARG);

    Variant first;
    Variant again;
    ASSERT_EQ(tables->get_Item(1, &first), S_OK);
    ASSERT_EQ(tables->get_Item(1, &again), S_OK);
    auto* one = dynamic_cast<CSlotTable*>(first.If<ObjectRef<AutomationObject>>()->get());
    ASSERT_NE(one, nullptr);
    // The same position gives the same object each time and not a new one, so options put on an
    // item are still there at the next get_Item.
    EXPECT_EQ(one, again.If<ObjectRef<AutomationObject>>()->get());
    QString name;
    one->get_Name(&name);
    EXPECT_EQ(name, u"TRDACC");
    int32_t id = -1;
    one->get_ID(&id);
    EXPECT_EQ(id, 0);

    // An item's FieldNames put fires the property and the format with id 0.
    Variant third;
    ASSERT_EQ(tables->get_Item(4, &third), S_OK);
    auto* item3 = dynamic_cast<CSlotTable*>(third.If<ObjectRef<AutomationObject>>()->get());
    auto itemSink = std::make_shared<fake::TableSink>();
    uint32_t cookie = 0;
    item3->Advise(itemSink, &cookie);
    QString itemName;
    item3->get_Name(&itemName);
    // The object has never been opened, yet it can work out the format: its table is known from
    // the collection, and SecCode gives %s.
    EXPECT_EQ(item3->put_FieldNames(QStringLiteral("SecCode")), S_OK);
    EXPECT_EQ(itemSink->Lines(), (QStringList{"PropertyChanged(0,\"FieldNames\",\"SecCode\")",
                                              "Format(0,[\"SecCode\"],[\"%s\"])"}))
        << itemName.toStdString();
}

} // namespace
