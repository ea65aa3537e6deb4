// Slot objects and the slot collection over real sessions: binding by Open,
// the properties of the object's slot and whom their changes reach, the
// control methods, and the firm and client methods' argument checks.
#include "automation/ObjectLists.h"
#include "automation/SfeResult.h"
#include "automation/SfxObjects.h"
#include "automation/Slot.h"
#include "automation/SlotFace.h"
#include "automation/SlotTable.h"
#include "platform/automation/ObjectFactory.h"
#include "session/RequestSocket.h"
#include "support/SessionTerminal.h"
#include "tests/core/support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

// Drives slot objects through their own methods, changes the sessions behind them through the
// terminal, and compares the events a sink recorded, line by line. The terminal has eight slots,
// but only 0, 1 and 5 get a session, so 6 and 7 serve as slot numbers within the range that have
// nothing behind them. Each test starts with one advised object that no Open has bound yet. Tests
// clear the sink after their preparation, so that the expected lines hold only what the step under
// test fired.
class SlotObjectTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (int slot : {0, 1, 5})
            term.Session(slot);
        slot = NewSlot(sink);
    }

    // Checks with EXPECT because the ASSERT macros return without a value and so cannot be used in
    // a function that returns one. Each object gets its own sink, which lets a test tell whose
    // events arrived.
    ObjectRef<CSlot> NewSlot(const std::shared_ptr<fake::SlotSink>& events)
    {
        ObjectRef<CSlot> s;
        EXPECT_EQ(CreateObject(s), S_OK);
        uint32_t cookie = 0;
        EXPECT_EQ(s->Advise(events, &cookie), S_OK);
        return s;
    }

    // Declared before the objects: members are destroyed in reverse order, so the slot object lets
    // go while the sessions still exist.
    fake::SessionTerminal term{8};
    std::shared_ptr<fake::SlotSink> sink = std::make_shared<fake::SlotSink>();
    ObjectRef<CSlot> slot;
};

TEST_F(SlotObjectTest, ANewObjectIsUnboundWithTheNextOpenIdAndEveryStatusField)
{
    auto other = std::make_shared<fake::SlotSink>();
    ObjectRef<CSlot> next = NewSlot(other);
    int32_t value = -1;
    EXPECT_EQ(next->get_ID(&value), S_OK);
    // 0 is also the number of the first slot, so this value alone does not tell an unbound object
    // from one opened on slot 0.
    EXPECT_EQ(value, 0);
    EXPECT_EQ(next->get_OpenID(&value), S_OK);
    // Compared with the fixture's object instead of a fixed number; this holds only while no other
    // object is created between the two.
    EXPECT_EQ(value, slot->OpenID() + 1);
    QString names;
    EXPECT_EQ(next->get_FieldNames(&names), S_OK);
    EXPECT_EQ(names, u"ID,Caption,Server,Login,State,TotalIn,TotalOut,RealIn,RealOut,Connects");
    EXPECT_TRUE(next->Fields().empty()) << "resolved only by Open or a FieldNames put";
}

TEST_F(SlotObjectTest, OpenBindsAndTellsTheFormatAndAReadySlotsSynchronization)
{
    const QString id = QString::number(slot->OpenID());
    // One format per status field, in field order: the four traffic counters are the 64-bit ones,
    // and Connects closes the list as a plain integer.
    const QString tenFormats = QStringLiteral(
        "[\"%d\",\"%s\",\"%s\",\"%s\",\"%s\",\"%I64d\",\"%I64d\",\"%I64d\",\"%I64d\",\"%d\"]");
    // The second round opens a slot the object already holds: Opened and Format come again, and
    // only the ready state adds Synchronized.
    for (const int state : {SS_DISCONNECTED, SS_READY}) {
        SCOPED_TRACE(state);
        sink->Clear();
        term.Session(5).SetState(state);
        int32_t openId = -1;
        EXPECT_EQ(slot->Open(5, &openId), S_OK);
        EXPECT_EQ(openId, slot->OpenID());
        QStringList expected{"Opened(5," + id + ")", "Format(5," + id + "," + tenFormats + ")"};
        if (state == SS_READY)
            expected.append(QStringLiteral("Synchronized(5)"));
        EXPECT_EQ(sink->Lines(), expected);
    }
    term.Session(5).SetState(SS_DISCONNECTED);

    // No such slot: an Error with the slot it keeps.
    sink->Clear();
    int32_t openId = -1;
    // The call itself succeeds even for a wrong slot; the client sees the failure in the zero
    // OpenID and the Error event.
    EXPECT_EQ(slot->Open(-1, &openId), S_OK);
    EXPECT_EQ(openId, 0);
    EXPECT_EQ(sink->Lines(), QStringList{QStringLiteral("Error(5,1,\"Wrong Slot ID\")")});
    EXPECT_EQ(slot->SlotID(), 5);
}

TEST_F(SlotObjectTest, FieldNamesPickTheStatusFieldsAndAListOfNoneStopsUpdates)
{
    // Commas, semicolons and blanks around names all separate, and the fields keep the order asked
    // for. The event carries the text as it was put, not a tidied list.
    EXPECT_EQ(slot->put_FieldNames(QStringLiteral("State, ID;Login")), S_OK);
    QStringList names;
    for (const COMFIELD& f : slot->Fields())
        names.append(QString::fromLatin1(f.Name));
    EXPECT_EQ(names, (QStringList{"State", "ID", "Login"}));
    EXPECT_EQ(sink->Lines(), QStringList{QStringLiteral("PropertyChanged(0,\"FieldNames\",\"State, ID;Login\")")})
        << "no Format for the slot object";
    EXPECT_EQ(slot->put_FieldNames(QString()), E_FAIL);

    sink->Clear();
    // The object was never opened, yet slot 0's status row reaches it, because its SlotID is 0.
    term.Session(0).UpdateConnectionRow();
    PumpEvents();
    EXPECT_EQ(sink->Names(), QStringList{"Update"});
    // Unlike an empty text, a list that matches no field is accepted; it leaves no fields, and
    // with them go the updates.
    slot->put_FieldNames(QStringLiteral("Nothing"));
    sink->Clear();
    term.Session(0).UpdateConnectionRow();
    PumpEvents();
    EXPECT_TRUE(sink->Lines().isEmpty());
}

TEST_F(SlotObjectTest, PropertiesOfTheSlotReachThisObjectsSinksOnly)
{
    int32_t openId = 0;
    slot->Open(1, &openId);
    auto faceSink = std::make_shared<fake::FaceSink>();
    ObjectRef<CSlotFace> face;
    ASSERT_EQ(CreateObject(face), S_OK);
    uint32_t cookie = 0;
    face->Advise(faceSink, &cookie);
    auto otherSink = std::make_shared<fake::SlotSink>();
    ObjectRef<CSlot> other = NewSlot(otherSink);
    // A second object on the same slot, so that a change sent by slot instead of by object would
    // show up in its sink.
    other->Open(1, &openId);
    sink->Clear();
    otherSink->Clear();

    // The blanks are trimmed for storing, but the event carries the text as given. That is why the
    // next put, equal to the stored text, counts as no change.
    EXPECT_EQ(slot->put_Caption(QStringLiteral("  Desk  ")), S_OK);
    EXPECT_EQ(slot->put_Caption(QStringLiteral("Desk")), S_OK) << "the stored text: nothing fires";
    EXPECT_EQ(slot->put_Caption(QString()), E_FAIL);
    // No comparison with the old value here: the same zero put twice fires twice.
    EXPECT_EQ(slot->put_NoResponseTimeout(0), S_OK);
    EXPECT_EQ(slot->put_NoResponseTimeout(0), S_OK);
    EXPECT_EQ(slot->put_Visible(0), S_OK);
    EXPECT_EQ(slot->put_Timer1(5), S_OK);

    QString caption;
    EXPECT_EQ(slot->get_Caption(&caption), S_OK);
    EXPECT_EQ(caption, u"Desk");
    int32_t number = -1;
    EXPECT_EQ(slot->get_NoResponseTimeout(&number), S_OK);
    EXPECT_EQ(number, 0);
    // Zero reads back as zero while the session's own 60 stays, so switching the timeout off does
    // not lose its length.
    EXPECT_EQ(term.Session(1).m_nNoResponseReconnect, 60) << "the time is kept";
    EXPECT_EQ(slot->get_Timer1(&number), S_OK);
    EXPECT_EQ(number, 5);
    int16_t flag = -1;
    EXPECT_EQ(slot->get_Visible(&flag), S_OK);
    EXPECT_EQ(flag, 0);

    // Seven puts give five events: the repeated caption and the refused empty one add none.
    // Visible is sent as a 16-bit value, hence the I2 mark.
    QStringList changes = sink->Only({QStringLiteral("PropertyChanged")});
    EXPECT_EQ(changes, (QStringList{"PropertyChanged(1,\"Caption\",\"  Desk  \")",
                                    "PropertyChanged(1,\"NoResponseTimeout\",0)",
                                    "PropertyChanged(1,\"NoResponseTimeout\",0)",
                                    "PropertyChanged(1,\"Visible\",I2 0)", "PropertyChanged(1,\"Timer1\",5)"}));
    EXPECT_TRUE(otherSink->Only({QStringLiteral("PropertyChanged")}).isEmpty());
    EXPECT_TRUE(faceSink->Only({QStringLiteral("PropertyChanged")}).isEmpty());

    // A SlotID of no slot: properties give false, the ID and UID still answer.
    ObjectRef<CSlot> unbound = NewSlot(std::make_shared<fake::SlotSink>());
    // Sets the number without Open, so no check of the slot takes place and no event is expected.
    unbound->SetSlotID(6);
    EXPECT_EQ(unbound->get_Caption(&caption), S_FALSE);
    EXPECT_EQ(unbound->put_Depth(3), S_FALSE);
    EXPECT_EQ(unbound->get_UID(&number), S_OK);
    // The variable still held 5 from Timer1, so the zero was really written.
    EXPECT_EQ(number, 0);
    Variant tables;
    EXPECT_EQ(unbound->get_tables(&tables), S_FALSE);
    EXPECT_EQ(unbound->GetCurrentState(&number), S_FALSE);
}

TEST_F(SlotObjectTest, ControlMethods)
{
    int32_t openId = 0;
    slot->Open(0, &openId);
    CRequestSocket& s = term.Session(0);
    // Set beforehand so that the refused timer 3 can be seen to leave the polling as it was.
    s.m_bFastRefresh = 1;
    int32_t code = -1;
    EXPECT_EQ(slot->SelectTimer(3, &code), S_OK);
    EXPECT_EQ(code, SFE_WRONGTIMERID);
    EXPECT_EQ(s.m_bFastRefresh, 1);
    EXPECT_EQ(slot->SelectTimer(0, &code), S_OK);
    EXPECT_EQ(code, SFE_OK);
    EXPECT_EQ(s.m_bFastRefresh + s.m_bSlowRefresh, 0) << "no timer: no polling";

    // Without a connection, activation would be answered with SFE_SLOTNOTCONNECTED before the
    // state of the table mattered.
    s.m_bConnected = 1;
    term.Bind(0, "SECURITIES");
    // Bound but not open, which is what makes its deactivation fail below.
    term.Bind(0, "MARKETS", false);
    EXPECT_EQ(slot->ActivateTable(QStringLiteral("SECURITIES"), QString(), &code), S_OK);
    EXPECT_EQ(code, SFE_TABLEALREADYACTIVATED);
    EXPECT_EQ(slot->DeactivateTable(QStringLiteral("MARKETS"), QString(), &code), S_OK);
    EXPECT_EQ(code, SFE_TABLENOTACTIVATED);

    QString text;
    s.SetState(SS_READY);
    EXPECT_EQ(slot->ConnectDefault(&text, &code), S_OK);
    EXPECT_EQ(code, SFE_ALREADYCONNECTED);
    s.SetState(SS_DISCONNECTED);
    // The host is asked to close the session even though its state is already disconnected, and
    // the answer is still SFE_OK.
    EXPECT_EQ(slot->Disconnect(&text, &code), S_OK);
    EXPECT_EQ(code, SFE_OK);
    EXPECT_TRUE(term.host.Calls().contains(QStringLiteral("close session 0")));

    Variant list;
    EXPECT_EQ(slot->GetTableList(&list), S_OK);
    ASSERT_NE(list.Items(), nullptr);
    // The list names the tables a slot can have, not those in use: only two are bound here.
    EXPECT_EQ(list.Items()->size(), 24u);
    int32_t state = -1;
    EXPECT_EQ(slot->GetCurrentState(&state), S_OK);
    EXPECT_EQ(state, SS_DISCONNECTED);

    // Close tells the OpenID given and keeps the binding.
    sink->Clear();
    EXPECT_EQ(slot->Close(77, &code), S_OK);
    EXPECT_EQ(code, SFE_OK);
    EXPECT_EQ(sink->Lines(), QStringList{QStringLiteral("Closed(0,77)")});
    EXPECT_EQ(slot->SlotID(), 0);
}

TEST_F(SlotObjectTest, FirmAndClientMethodsCheckTheRecordThenAreNotSupported)
{
    int32_t id = -1;
    int32_t code = -1;
    QString text;
    // The checks go from coarse to fine: a value that is no object is an invalid argument, an
    // object of the wrong kind lacks the interface. Only a fitting record gets as far as the SFE
    // code.
    EXPECT_EQ(slot->AddFirm(Variant::Text(QStringLiteral("firm")), &id, &text, &code), E_INVALIDARG);
    ObjectRef<CSfxClient> client;
    ASSERT_EQ(CreateObject(client), S_OK);
    const Variant clientValue = Variant::Object(ObjectRef<AutomationObject>(client));
    EXPECT_EQ(slot->AddFirm(clientValue, &id, &text, &code), E_NOINTERFACE);
    EXPECT_EQ(code, -1) << "nothing set";

    EXPECT_EQ(slot->AddClient(clientValue, &id, &text, &code), S_OK);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(code, SFE_METHODNOTSUPPORTED);
    EXPECT_EQ(text, GetSfeMessage(SFE_METHODNOTSUPPORTED));
    // Reset because AddClient left zero here, which would hide an AddNews that writes nothing.
    id = -1;
    EXPECT_EQ(slot->AddNews(QString(), QString(), QString(), QString(), &id, &text, &code), S_OK);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(code, SFE_METHODNOTSUPPORTED);
}

TEST_F(SlotObjectTest, TheCollectionHoldsOneObjectPerSlot)
{
    ObjectRef<CSlotFace> face;
    ASSERT_EQ(CreateObject(face), S_OK);
    Variant value;
    ASSERT_EQ(face->get_slots(&value), S_OK);
    auto* collection = dynamic_cast<CSlots*>(value.If<ObjectRef<AutomationObject>>()->get());
    ASSERT_NE(collection, nullptr);
    int32_t count = 0;
    EXPECT_EQ(collection->get_Count(&count), S_OK);
    EXPECT_EQ(count, 8);
    // Filled with a number first, so that the type found after the failed call shows the old value
    // was replaced.
    Variant item = Variant::I4(1);
    EXPECT_EQ(collection->get_Item(0, &item), E_INVALIDARG);
    EXPECT_EQ(item.Type(), VarType::Unknown);
    // Positions run from 1 to the count, so 0 and 9 are the nearest wrong ones. Item 1 is slot 0
    // and item 8 is slot 7.
    EXPECT_EQ(collection->get_Item(count + 1, &item), E_INVALIDARG);
    Variant first;
    Variant again;
    Variant last;
    ASSERT_EQ(collection->get_Item(1, &first), S_OK);
    ASSERT_EQ(collection->get_Item(1, &again), S_OK);
    ASSERT_EQ(collection->get_Item(count, &last), S_OK);
    auto* one = dynamic_cast<CSlot*>(first.If<ObjectRef<AutomationObject>>()->get());
    ASSERT_NE(one, nullptr);
    // The collection hands out the same object again, so what a client sets on it is still there
    // at the next lookup.
    EXPECT_EQ(one, again.If<ObjectRef<AutomationObject>>()->get());
    EXPECT_EQ(one->SlotID(), 0);
    EXPECT_EQ(dynamic_cast<CSlot*>(last.If<ObjectRef<AutomationObject>>()->get())->SlotID(), 7);
    // Taking an object from the collection is not an Open, so its fields stay unresolved.
    EXPECT_TRUE(one->Fields().empty());

    // The slot object's tables carry its slot.
    Variant tables;
    ASSERT_EQ(dynamic_cast<CSlot*>(last.If<ObjectRef<AutomationObject>>()->get())->get_tables(&tables), S_FALSE)
        << "slot 7 has no session here";
    ObjectRef<CSlot> five = NewSlot(std::make_shared<fake::SlotSink>());
    five->SetSlotID(5);
    ASSERT_EQ(five->get_tables(&tables), S_OK);
    auto* collectionOfFive = dynamic_cast<CSlotTables*>(tables.If<ObjectRef<AutomationObject>>()->get());
    ASSERT_NE(collectionOfFive, nullptr);
    EXPECT_EQ(collectionOfFive->SlotIndex(), 5);
    Variant firstTable;
    ASSERT_EQ(collectionOfFive->get_Item(1, &firstTable), S_OK);
    // The slot number has to pass from the collection to each table's binding; item 1 exists
    // although the test binds no table to slot 5.
    EXPECT_EQ(dynamic_cast<CSlotTable*>(firstTable.If<ObjectRef<AutomationObject>>()->get())->Binding().m_nSlotIndex, 5);
}

} // namespace
