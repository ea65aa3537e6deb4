// The order record object (its defaults, the order number as clients see it,
// the optional values, the reply's numbers, Load, and the sending methods)
// and the message and news record objects.
#include "automation/ComEventSwitches.h"
#include "automation/SfeResult.h"
#include "automation/SfxObjects.h"
#include "core/EventList.h"
#include "platform/automation/ObjectFactory.h"
#include "support/TradingTerminal.h"
#include "support/VariantPrinter.h"
#include "tests/core/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QMutexLocker>

namespace {

// EXPECT_EQ is used because gtest's ASSERT macros need a function that returns void. The slot
// index goes straight into the field after creation, so a test can name a slot that does not exist
// just as easily as the default slot 0.
template <class T>
ObjectRef<T> Make(int slotId = 0)
{
    ObjectRef<T> object;
    EXPECT_EQ(CreateObject(object), S_OK);
    object->m_nSlotID = slotId;
    return object;
}

// Reads by name, as a scripting client would, and expects success. A test that wants a failing
// read calls GetProperty itself, since this helper would report the failure.
Variant Get(CSfxRecord& object, const char* name)
{
    Variant v;
    EXPECT_EQ(object.GetProperty(QString::fromLatin1(name), &v), S_OK) << name;
    return v;
}

// Hands the result back unchecked, because some tests expect a refusal here.
HResult Put(CSfxRecord& object, const char* name, const Variant& value)
{
    return object.PutProperty(QString::fromLatin1(name), value);
}

// The texts of the event records written since construction.
QStringList LinesSince(size_t start)
{
    // The list is shared with whatever else writes events, so it is read under its lock. The start
    // is an earlier LogSize(), which makes it a plain index: it marks the right place only while
    // nothing is removed from the front of the list.
    QMutexLocker lock(&EventListLock);
    QStringList lines;
    for (size_t i = start; i < EventList.size(); ++i)
        lines.append(EventList[i]->EVENT);
    return lines;
}

size_t LogSize()
{
    QMutexLocker lock(&EventListLock);
    return EventList.size();
}

class SfxOrderTest : public testing::Test {
protected:
    // gtest calls TearDown before the fixture's members are destroyed, so transactions still under
    // way can finish while the terminal exists. A wait that runs out of time fails the test.
    void TearDown() override { EXPECT_TRUE(WaitForAutomationTransactions(testwait::kHangMs)); }
    fake::TradingTerminal t;
};

TEST_F(SfxOrderTest, ANewOrderHasTheOrderEntryDefaults)
{
    t.slot->ordersOffset = 5000;
    ObjectRef<CSfxOrder> order = Make<CSfxOrder>();
    const std::pair<const char*, const char*> texts[] = {
        {"OrderMode", "N"}, {"BuySell", "B"},       {"MktLimit", "L"},      {"SplitFlag", "S"},  {"ImmCancel", " "},
        {"EnterType", "P"}, {"RepoPriceType", "1"}, {"BlockSecurities", "N"}, {"Account", ""}, {"StopType", ""},
    };
    for (const auto& [name, value] : texts)
        EXPECT_EQ(Get(*order, name), Variant::Text(QString::fromLatin1(value))) << name;
    // An optional value that was never given reads as an empty text, not as zero, so a client can
    // tell "not given" from 0. Price is not optional and reads as the number 0.
    EXPECT_EQ(Get(*order, "Price2"), Variant::Text(QStringLiteral("")));
    EXPECT_EQ(Get(*order, "RepoTerm"), Variant::Text(QStringLiteral("")));
    EXPECT_EQ(Get(*order, "Price"), Variant::R8(0));
    EXPECT_EQ(Get(*order, "Time"), Variant());
    // A new order's number reads as the bare offset, 0 + 5000. A trade's zero order number behaves
    // differently and stays 0.
    EXPECT_EQ(Get(*order, "OrderNo"), Variant::I8(5000));
}

TEST_F(SfxOrderTest, OrderNumbersCarryTheOffsetExceptAStopOrders)
{
    t.slot->ordersOffset = 5000;
    ObjectRef<CSfxOrder> order = Make<CSfxOrder>();
    struct Case {
        int64_t put;
        int64_t stored;
    };
    // The offset is taken off on the way in: 5123 - 5000 = 123. For 0 and -5 the difference would
    // be negative, and 0 is stored instead.
    for (const Case c : {Case{5123, 123}, Case{0, 0}, Case{-5, 0}}) {
        ASSERT_EQ(Put(*order, "OrderNo", Variant::I8(c.put)), S_OK);
        EXPECT_EQ(order->m_record.ORDERNO, c.stored) << c.put;
    }
    // A 32-bit number is accepted too, but the property still reads back as a 64-bit one.
    ASSERT_EQ(Put(*order, "OrderNo", Variant::I4(5123)), S_OK);
    EXPECT_EQ(Get(*order, "OrderNo"), Variant::I8(5123));
    // The mode has to be put before the number, because it decides whether the put takes the
    // offset off. The same 5123 that was stored as 123 for a normal order is now stored whole.
    ASSERT_EQ(Put(*order, "OrderMode", Variant::Text(QStringLiteral("S"))), S_OK);
    ASSERT_EQ(Put(*order, "OrderNo", Variant::I8(5123)), S_OK);
    EXPECT_EQ(order->m_record.ORDERNO, 5123);
    EXPECT_EQ(Get(*order, "OrderNo"), Variant::I8(5123));
    // Without a slot the number cannot be told.
    order->m_nSlotID = 7;
    Variant v;
    // The order is still a stop order here, so even a number that carries no offset needs an
    // existing slot for both reading and writing.
    EXPECT_EQ(order->GetProperty(QStringLiteral("OrderNo"), &v), E_FAIL);
    EXPECT_EQ(Put(*order, "OrderNo", Variant::I8(1)), E_FAIL);
}

TEST_F(SfxOrderTest, OptionalValuesAreGivenOnlyByANumber)
{
    ObjectRef<CSfxOrder> order = Make<CSfxOrder>();
    // One put feeds two readers: the property gives the double back, and the entry view gives its
    // text form.
    ASSERT_EQ(Put(*order, "Price2", Variant::R8(101.5)), S_OK);
    EXPECT_EQ(Get(*order, "Price2"), Variant::R8(101.5));
    EXPECT_EQ(order->m_record.EntryView().Price2Text, QStringLiteral("101.5"));
    EXPECT_EQ(order->m_record.PRICE2, 0) << "the record's own integer stays";
    // Text that looks like a number, an empty value and a Bool all count as "not given". They
    // clear the value and still answer S_OK instead of a type mismatch. The put of 3 before each
    // one makes sure there is something to clear.
    for (const Variant& none : {Variant::Text(QStringLiteral("101.5")), Variant(), Variant::Bool(true)}) {
        ASSERT_EQ(Put(*order, "Price2", Variant::R8(3)), S_OK);
        ASSERT_EQ(Put(*order, "Price2", none), S_OK);
        EXPECT_EQ(Get(*order, "Price2"), Variant::Text(QStringLiteral("")));
        EXPECT_TRUE(order->m_record.EntryView().Price2Text.isEmpty());
    }
    ASSERT_EQ(Put(*order, "RepoOrderValue", Variant::I4(7)), S_OK);
    EXPECT_EQ(Get(*order, "RepoOrderValue"), Variant::R8(7));
    EXPECT_EQ(order->m_record.EntryView().OrderValueText, QStringLiteral("7"));
    // 40000 does not fit a signed 16-bit integer, so this shows that the term is not narrowed to
    // one.
    ASSERT_EQ(Put(*order, "RepoTerm", Variant::I4(40000)), S_OK);
    EXPECT_EQ(Get(*order, "RepoTerm"), Variant::I4(40000));
    // The fraction is cut towards zero: -2.9 becomes -2, where rounding would give -3.
    ASSERT_EQ(Put(*order, "RepoTerm", Variant::R8(-2.9)), S_OK);
    EXPECT_EQ(Get(*order, "RepoTerm"), Variant::I4(-2));
    EXPECT_EQ(order->m_record.EntryView().RepoTermText, QStringLiteral("-2"));

    // The record holds the yield in hundredths, so 7.29 is stored as 729.
    ASSERT_EQ(Put(*order, "Yield", Variant::R8(7.29)), S_OK);
    EXPECT_EQ(order->m_record.YIELD(), 729);
    EXPECT_EQ(Get(*order, "Yield"), Variant::R8(7.29));
    // Quantities keep all 64 bits.
    ASSERT_EQ(Put(*order, "Quantity", Variant::I8(5000000000)), S_OK);
    // 5000000000 is above 4294967295, so passing through any 32-bit integer would change it.
    EXPECT_EQ(Get(*order, "Quantity"), Variant::I8(5000000000));
}

TEST_F(SfxOrderTest, NumbersAreThePositiveNumbersOfTheLastAddsReply)
{
    t.slot->ordersOffset = 1000;
    ObjectRef<CSfxOrder> order = Make<CSfxOrder>();
    struct Case {
        const char* text;
        Variant numbers;
    };
    // Commas, blanks, semicolons and tabs all separate numbers. In the second case the parts are
    // 7, 0, -3 and 8; the two that are not positive are dropped, and the rest get the offset: 1007
    // and 1008. When nothing is left the property is an empty Variant, not an array of no
    // elements.
    const Case cases[] = {
        {"123,456", Variant::FromArray({Variant::I8(1123), Variant::I8(1456)})},
        {"7 0;-3\t8", Variant::FromArray({Variant::I8(1007), Variant::I8(1008)})},
        {"", Variant()},
        {"0", Variant()},
    };
    for (const Case& c : cases) {
        // The property is worked out from this text when it is read, so setting the field stands
        // in for a reply.
        order->m_strNumbers = QString::fromLatin1(c.text);
        EXPECT_EQ(Get(*order, "Numbers"), c.numbers) << c.text;
    }
    // A stop order's numbers are shown as the gateway gave them.
    order->m_record.OrderClass = QStringLiteral("S");
    order->m_strNumbers = QStringLiteral("123,456");
    EXPECT_EQ(Get(*order, "Numbers"), Variant::FromArray({Variant::I8(123), Variant::I8(456)}));
    // The property is read-only, and a put is answered as if the member did not exist, even with
    // an empty value.
    EXPECT_EQ(Put(*order, "Numbers", Variant()), DISP_E_MEMBERNOTFOUND);
    // A missing slot gives S_FALSE here, where OrderNo gives E_FAIL, and the caller's variant is
    // left alone.
    order->m_nSlotID = 9;
    Variant untouched = Variant::I4(1);
    EXPECT_EQ(order->GetProperty(QStringLiteral("Numbers"), &untouched), S_FALSE);
    EXPECT_EQ(untouched, Variant::I4(1));
}

TEST_F(SfxOrderTest, LoadCopiesTheOrderOfItsKindAndItsPricesWhenTheSecurityIsKnown)
{
    ObjectRef<CSfxOrder> order = Make<CSfxOrder>();
    int32_t code = -1;
    // The lookup key is the stored number, without any offset, so the field is set directly.
    order->m_record.ORDERNO = 5;
    ASSERT_EQ(order->Load(&code), S_OK);
    EXPECT_EQ(code, SFE_OK);
    EXPECT_EQ(order->m_record.BUYSELL, QStringLiteral("S"));
    EXPECT_DOUBLE_EQ(order->m_dPrice, 123.45);
    EXPECT_DOUBLE_EQ(order->m_dPrice2, 2.5);
    EXPECT_EQ(Get(*order, "OrderMode"), Variant::Text(QStringLiteral("N")));

    // The copied order's security is missing: copied, prices kept, code 9.
    order->m_dPrice = 1.5;
    order->m_record.ORDERNO = 6;
    // S_OK says only that the order was copied; the code tells whether its prices were worked out
    // as well. PRICE arrives as 500 but is not converted, so m_dPrice still holds the 1.5 set as a
    // marker. A caller has to look at both answers.
    ASSERT_EQ(order->Load(&code), S_OK);
    EXPECT_EQ(code, SFE_WRONGSECURITY);
    EXPECT_EQ(order->m_record.SECCODE, QStringLiteral("NONE"));
    EXPECT_EQ(order->m_record.PRICE, 500);
    EXPECT_DOUBLE_EQ(order->m_dPrice, 1.5);

    // Stop orders by their own table; other kinds are never found.
    ObjectRef<CSfxOrder> stop = Make<CSfxOrder>();
    stop->m_record.OrderClass = QStringLiteral("S");
    stop->m_record.ORDERNO = 77;
    ASSERT_EQ(stop->Load(&code), S_OK);
    EXPECT_EQ(code, SFE_OK);
    // Order 5 exists, but as a normal order, so a stop order object does not find it.
    stop->m_record.ORDERNO = 5;
    EXPECT_EQ(stop->Load(&code), S_FALSE);
    EXPECT_EQ(code, SFE_OBJECTNOTFOUND);
    ObjectRef<CSfxOrder> other = Make<CSfxOrder>();
    other->m_record.OrderClass = QStringLiteral("R");
    other->m_record.ORDERNO = 5;
    EXPECT_EQ(other->Load(&code), S_FALSE);
    EXPECT_EQ(code, SFE_OBJECTNOTFOUND);
    // The slot is checked before the kind: the same object now answers with the slot's code
    // instead of "not found".
    other->m_nSlotID = 4;
    EXPECT_EQ(other->Load(&code), S_FALSE);
    EXPECT_EQ(code, SFE_WRONGSLOTID);
}

TEST_F(SfxOrderTest, AddChecksTheSlotThenTheSecurityThenTheKind)
{
    // This order starts out wrong in three ways: no such slot, no security and an unsupported
    // kind. Each step below mends one of them and so uncovers the next check, which fixes their
    // order.
    ObjectRef<CSfxOrder> order = Make<CSfxOrder>(3);
    order->m_record.OrderClass = QStringLiteral("A");
    auto expect = [&](int32_t code) {
        // A refusal that needs no transaction comes back as a finished future, so result() can be
        // read without waiting.
        const SfeFuture f = order->Add();
        ASSERT_TRUE(f.isFinished());
        EXPECT_EQ(f.result().retCode, code);
        EXPECT_EQ(f.result().resultMsg, GetSfeMessage(code));
    };
    expect(SFE_WRONGSLOTID);
    order->m_nSlotID = 0;
    expect(SFE_WRONGSECURITY);
    order->m_record.SECBOARD = QStringLiteral("TQBR");
    order->m_record.SECCODE = QStringLiteral("SBER");
    expect(SFE_METHODNOTIMPLEMENTED);
    EXPECT_TRUE(t.slot->Sent().isEmpty());

    int64_t number = 4;
    int32_t code = -1;
    QString text;
    // The call itself succeeds and the refusal is in the code. The caller's number stays 4,
    // whereas the news object's Change sets it to 0.
    EXPECT_EQ(order->Change(&number, &text, &code), S_OK);
    EXPECT_EQ(code, SFE_METHODNOTIMPLEMENTED);
    EXPECT_EQ(text, QStringLiteral("Method is not implemented"));
    EXPECT_EQ(number, 4);
    // Only stop orders are activated.
    order->m_record.OrderClass = QStringLiteral("N");
    const SfeFuture activate = order->Activate();
    ASSERT_TRUE(activate.isFinished());
    EXPECT_EQ(activate.result().retCode, SFE_METHODNOTIMPLEMENTED);
}

TEST_F(SfxOrderTest, AnAddedOrderKeepsItsNumberAndTheReplysNumbers)
{
    t.slot->ordersOffset = 1000;
    ObjectRef<CSfxOrder> order = Make<CSfxOrder>();
    for (const auto& [name, value] : {std::pair{"Account", "ACC1"}, std::pair{"SecBoard", "TQBR"},
                                      std::pair{"SecCode", "SBER"}, std::pair{"BuySell", "S"}})
        ASSERT_EQ(Put(*order, name, Variant::Text(QString::fromLatin1(value))), S_OK);
    ASSERT_EQ(Put(*order, "Price", Variant::R8(12.125)), S_OK);
    ASSERT_EQ(Put(*order, "Quantity", Variant::I4(10)), S_OK);
    // The reply is scripted before Add so that it is in place when the transaction asks for it.
    t.slot->Script({42, QStringLiteral("Accepted"), QStringLiteral("42,43")});
    const SfeReply reply = fake::Await(order->Add());
    EXPECT_EQ(reply.retCode, 0);
    // The gateway's 42 is shown to the client as 42 + 1000, while the record keeps 42.
    EXPECT_EQ(reply.orderNo, 1042);
    // 12.125 at two decimals is 1212.5, and the half rounds away from zero to 1213.
    EXPECT_EQ(order->m_record.PRICE, 1213);
    EXPECT_EQ(Get(*order, "OrderNo"), Variant::I8(1042));
    EXPECT_EQ(Get(*order, "Numbers"), Variant::FromArray({Variant::I8(1042), Variant::I8(1043)}));

    // Delete withdraws it; a new transaction empties the numbers.
    t.slot->Script({0, QStringLiteral("Withdrawn"), QString()});
    EXPECT_EQ(fake::Await(order->Delete()).retCode, 0);
    // What is sent is the gateway's own number, 42 padded to twelve digits, not the 1042 the
    // client sees.
    EXPECT_EQ(t.slot->Sent().last(), QStringLiteral("WD_ORDER_BY_NUMBER|000000000042"));
    EXPECT_EQ(Get(*order, "Numbers"), Variant());

    // A refused order keeps the number it had.
    t.slot->Script({-18, QStringLiteral("Refused"), QString()});
    const SfeReply refused = fake::Await(order->Add());
    EXPECT_EQ(refused.retCode, -18);
    EXPECT_EQ(order->m_record.ORDERNO, 42);

    // MoveOrders goes by the object's slot only.
    t.slot->Script({0, QStringLiteral("Moved"), QStringLiteral("50")});
    // The client's 1042 goes out as 42. The reply names one number, so 50 becomes 1050, and the
    // absent second number is 0, not the bare offset.
    const SfeReply moved = fake::Await(order->MoveOrders(0, 1042, 12.5, 1, QString(), 0, 0, 0, QString()));
    EXPECT_EQ(moved.orderNo1, 1050);
    EXPECT_EQ(moved.orderNo2, 0);
    EXPECT_TRUE(t.slot->Sent().last().startsWith(QStringLiteral("MOVE_ORDERS|0000000000042")));
}

TEST_F(SfxOrderTest, AStopOrderIsAddedActivatedAndWithdrawnByItsOwnNumber)
{
    t.slot->ordersOffset = 1000;
    ObjectRef<CSfxOrder> order = Make<CSfxOrder>();
    order->m_record.OrderClass = QStringLiteral("S");
    order->m_record.ACCOUNT = QStringLiteral("ACC1");
    order->m_record.SECBOARD = QStringLiteral("TQBR");
    order->m_record.SECCODE = QStringLiteral("SBER");
    order->m_record.Terms().STOPTYPE = QStringLiteral("P");
    order->m_record.QUANTITY = 2;
    order->m_dPrice = 1;
    order->m_dAlertPrice = 1.5;
    t.slot->Script({77, QStringLiteral("Accepted"), QString()});
    const SfeReply reply = fake::Await(order->Add());
    // With an offset of 1000 set, the stop order's 77 is the same in the reply, in the property
    // and in the lines sent.
    EXPECT_EQ(reply.orderNo, 77);
    EXPECT_EQ(order->m_record.ALERTPRICE(), 150);
    EXPECT_EQ(Get(*order, "OrderNo"), Variant::I8(77));
    fake::Await(order->Activate());
    fake::Await(order->Delete());
    // The first line sent belongs to Add and is skipped. The Delete line also shows that Activate
    // left the stored number at 77.
    EXPECT_EQ(t.slot->Sent().mid(1), (QStringList{QStringLiteral("STOPORDER_ACTIVATE|000000000077"),
                                                  QStringLiteral("WD_STOPORDER_BY_NUMBER|000000000077")}));
}

TEST_F(SfxOrderTest, AReplyAnswersAKnownMessageWithTheCopysTextAndUrgency)
{
    ObjectRef<CSfxMessage> message = Make<CSfxMessage>(5);
    // Only the missing slot changes the call's own result to S_FALSE. The later refusals answer
    // S_OK and differ by code: first the number 0, then a number no message has.
    auto expect = [&](int32_t code, HResult hr) {
        const SfeFuture f = message->Reply();
        ASSERT_TRUE(f.isFinished());
        EXPECT_EQ(f.result().hr, hr);
        EXPECT_EQ(f.result().retCode, code);
        EXPECT_EQ(f.result().resultMsg, GetSfeMessage(code));
    };
    expect(SFE_WRONGSLOTID, S_FALSE);
    message->m_nSlotID = 0;
    expect(SFE_WRONGNUMBER, S_OK);
    message->m_record.MESSAGENO = 12;
    expect(SFE_OBJECTNOTFOUND, S_OK);
    EXPECT_EQ(message->m_record.CLIENTIDTO, -1);
    EXPECT_EQ(message->m_record.FIRMIDTO, -1);
    EXPECT_TRUE(t.slot->Sent().isEmpty());

    message->m_record.MESSAGENO = 10;
    int32_t code = -1;
    // Load has to come first, since the reply is sent from the object's copy. Body is then
    // overwritten with the answer's text.
    ASSERT_EQ(message->Load(&code), S_OK);
    EXPECT_EQ(Get(*message, "From"), Variant::Text(QStringLiteral("ADMIN")));
    ASSERT_EQ(Put(*message, "Body", Variant::Text(QStringLiteral("Thanks"))), S_OK);
    t.slot->Script({0, QStringLiteral("Sent"), QString()});
    const SfeReply reply = fake::Await(message->Reply());
    EXPECT_EQ(reply.retCode, 0);
    EXPECT_EQ(reply.resultMsg, QStringLiteral("Sent"));
    // The text is filled with blanks to 40 characters, 6 for "Thanks" and 34 more. The line ends
    // with the message number 10 padded to eight digits.
    EXPECT_EQ(t.slot->Sent(), QStringList{QStringLiteral("MESSAGE_SEND|U-00001-00001Thanks") + QString(34, u' ')
                                          + QStringLiteral("00000010")});

    int32_t number = 3;
    QString text;
    EXPECT_EQ(message->Send(&number, &text, &code), S_OK);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(code, SFE_METHODNOTSUPPORTED);
    EXPECT_EQ(message->Delete(&text, &code), S_OK);
    EXPECT_EQ(code, SFE_METHODNOTSUPPORTED);
}

TEST_F(SfxOrderTest, NewsLoadsTheFirstOfItsNumberAndCannotBeChanged)
{
    ObjectRef<CSfxNews> news = Make<CSfxNews>();
    int32_t code = -1;
    news->m_record.NEWSNO = 3;
    ASSERT_EQ(news->Load(&code), S_OK);
    EXPECT_EQ(Get(*news, "Subject"), Variant::Text(QStringLiteral("First")));
    news->m_record.NEWSNO = 9;
    EXPECT_EQ(news->Load(&code), S_FALSE);
    EXPECT_EQ(code, SFE_OBJECTNOTFOUND);
    int32_t number = 3;
    QString text;
    EXPECT_EQ(news->Change(&number, &text, &code), S_OK);
    // The number is an output here and is cleared even though nothing was changed.
    EXPECT_EQ(number, 0);
    EXPECT_EQ(code, SFE_METHODNOTSUPPORTED);
    EXPECT_EQ(news->Add(nullptr, &text, &code), E_POINTER);
    EXPECT_EQ(SfxMemberCount(news->Properties(), 4), 18);
}

} // namespace

namespace {

TEST_F(SfxOrderTest, TheSendingMethodsLogWhatTheySendAndWhatCameBackUnderTheMethodSwitch)
{
    t.slot->ordersOffset = 1000;
    ObjectRef<CSfxOrder> order = Make<CSfxOrder>();
    order->m_record.ACCOUNT = QStringLiteral("ACC1");
    order->m_record.SECBOARD = QStringLiteral("TQBR");
    order->m_record.SECCODE = QStringLiteral("SBER");
    order->m_record.BROKERREF = QStringLiteral("R1");
    order->m_record.QUANTITY = 10;
    order->m_dPrice = 12.5;

    // Off: nothing is written.
    size_t start = LogSize();
    fake::Await(order->Add());
    EXPECT_TRUE(LinesSince(start).filter(QStringLiteral("SfxOrder")).isEmpty());

    SetComSwitch(ComSwitch::Common, 1);
    // The start is taken again, so that records from the unlogged Add are not counted.
    start = LogSize();
    t.slot->Script({42, QStringLiteral("Accepted"), QString()});
    fake::Await(order->Add());
    t.slot->Script({-18, QStringLiteral("Refused"), QString()});
    fake::Await(order->Delete());
    order->m_record.OrderClass = QStringLiteral("S");
    // The stop order's number is logged with the offset, as 1077, although its OrderNo property
    // would read 77.
    order->m_record.ORDERNO = 77;
    order->m_record.Terms().STOPTYPE = QStringLiteral("L");
    order->m_dAlertPrice = 12;
    t.slot->Script({0, QStringLiteral("Done"), QString()});
    fake::Await(order->Activate());
    order->m_record.BUYSELL = QStringLiteral("X");
    fake::Await(order->Add());  // refused by its checks: still logged
    // The switch is turned off before the comparison, so a mismatch cannot leave it on for later
    // tests.
    SetComSwitch(ComSwitch::Common, 0);
    EXPECT_EQ(LinesSince(start).filter(QStringLiteral("SfxOrder")),
              (QStringList{
                  "0: SfxOrder::Add (Buy  TQBR.SBER, Price=12.50, Quantity=10, Hidden=0, BR='R1')",
                  "0: SfxOrder::Add Finished (OrderNo=1042, ResultMsg='Accepted', RetCode=0)",
                  "0: SfxOrder::Delete (OrderNo=1042)",
                  "0: SfxOrder::Delete Finished (OrderNo=1042, ResultMsg='Refused', RetCode=-18)",
                  "0: SfxOrder::ActivateStop (OrderNo=1077)",
                  "0: SfxOrder::ActivateStop Finished (OrderNo=1077, ResultMsg='Done', RetCode=0)",
                  "0: SfxOrder::AddStopLoss (???  TQBR.SBER, Price=12.50, AlertPrice=12.00, Quantity=10, BR='R1')",
                  QStringLiteral("0: SfxOrder::AddStopLoss Finished (OrderNo=0, ResultMsg='%1', RetCode=19)")
                      .arg(GetSfeMessage(SFE_WRONGBUYSELL)),
              }));
}

} // namespace
