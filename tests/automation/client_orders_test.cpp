// The order methods of the client entry object and of the slot object: the
// price scaled by the security's decimals, the order numbers clients hand in
// and get back (the session's offset), moves, the slot object's order
// lookup, and the methods that are not offered.
#include "automation/SfeResult.h"
#include "automation/SfxObjects.h"
#include "automation/Slot.h"
#include "automation/SlotFace.h"
#include "platform/automation/ObjectFactory.h"
#include "support/TradingTerminal.h"
#include "tests/core/support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

// Sends orders through the client entry object (face) and the slot object (slot) into a fake
// terminal and compares the text that reaches the gateway and the reply that comes back. Both
// objects work on the same fake slot: Sent() holds the messages in order, and Script() sets the
// gateway's next answer. Accepted requests have to be awaited with fake::Await, while refused ones
// must already be finished when the call returns. Clients see order numbers 1000 higher than the
// exchange does.
class ClientOrdersTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CreateObject(face), S_OK);
        ASSERT_EQ(CreateObject(slot), S_OK);
        // A round offset that is easy to see in the results: exchange order 5 is 1005 for the
        // client.
        t.slot->ordersOffset = 1000;
    }
    // Transactions still running would outlive the fake terminal they work on, so each test waits
    // for them here and fails if the wait runs out.
    void TearDown() override { EXPECT_TRUE(WaitForAutomationTransactions(testwait::kHangMs)); }

    // Varies the slot, security and price only; the remaining arguments are fixed so that the
    // message keeps its layout for SentPrice.
    SfeFuture FaceOrder(int32_t slotId, const char* code, double price)
    {
        return face->AddOrder(slotId, QStringLiteral("ACC1"), QStringLiteral("B"), QStringLiteral("L"),
                              QStringLiteral("S"), QStringLiteral(" "), QStringLiteral("P"), QStringLiteral("TQBR"),
                              QString::fromLatin1(code), QString(), price, 10, QString(), QString());
    }
    // The PRICE of the last ORDER sent.
    QString SentPrice() const
    {
        // With nothing sent the index is -1, for which value() gives an empty string, so the
        // comparison fails instead of reading outside the list.
        const QString last = t.slot->Sent().value(t.slot->Sent().size() - 1);
        // Skips the tag and 32 characters of fixed-width fields, then takes the nine of the price.
        // A change of width in front of the price has to be made here too.
        return last.mid(QStringLiteral("ORDER|").size() + 12 + 4 + 4 + 12, 9);
    }

    fake::TradingTerminal t;
    ObjectRef<CSlotFace> face;
    ObjectRef<CSlot> slot;
};

TEST_F(ClientOrdersTest, AddOrderScalesThePriceByTheSecuritysDecimalsHalfAwayFromZero)
{
    // 12.125 is exact in binary, so with two decimals it scales to a true half: 1212.5 becomes
    // 1213, where rounding half to even would give 1212.
    fake::Await(FaceOrder(0, "SBER", 12.125));
    EXPECT_EQ(SentPrice(), QStringLiteral("000001213"));
    fake::Await(FaceOrder(0, "SBER", -12.125));
    // The minus sign takes one of the nine places, leaving eight digits.
    EXPECT_EQ(SentPrice(), QStringLiteral("-00001213"));
    // No decimals: whole units.
    fake::Await(FaceOrder(0, "GAZP", 150.5));
    EXPECT_EQ(SentPrice(), QStringLiteral("000000151"));

    // The security is looked for before anything is built.
    SfeFuture unknown = FaceOrder(0, "NONE", 1.0);
    // Finished without an Await: the refusal is made during the call itself.
    ASSERT_TRUE(unknown.isFinished());
    EXPECT_EQ(unknown.result().retCode, SFE_WRONGSECURITY);
    unknown = FaceOrder(3, "SBER", 1.0);
    ASSERT_TRUE(unknown.isFinished());
    EXPECT_EQ(unknown.result().retCode, SFE_WRONGSLOTID);
    // Only the three accepted orders above were sent; the two refusals added nothing.
    EXPECT_EQ(t.slot->Sent().size(), 3);

    // The new order's number is not handed back by these methods.
    t.slot->Script({55, QStringLiteral("ok"), QString()});
    // The scripted 55 is the new order's number, not an error, so the client gets code 0.
    const SfeReply reply = fake::Await(FaceOrder(0, "SBER", 1.0));
    EXPECT_EQ(reply.retCode, 0);
    EXPECT_EQ(reply.orderNo, 0);
    // The number is not lost: the slot's own orders are told of 55 even though the reply shows 0.
    EXPECT_EQ(t.slot->ownOrders.last(), QStringLiteral("add N 55 ||"));
}

TEST_F(ClientOrdersTest, AnIcebergOrderCarriesItsHiddenQuantity)
{
    const SfeReply reply = fake::Await(face->AddIcebergOrder(
        0, QStringLiteral("ACC1"), QStringLiteral("B"), QStringLiteral("L"), QStringLiteral("S"), QStringLiteral(" "),
        QStringLiteral("P"), QStringLiteral("TQBR"), QStringLiteral("SBER"), QString(), 1.0, 10, 25, QString(),
        QString()));
    EXPECT_TRUE(reply.sent);
    // The quantity 10 and the hidden quantity 25 stand next to each other, each filled with zeros
    // to ten digits.
    EXPECT_TRUE(t.slot->Sent().last().contains(QStringLiteral("00000000100000000025")));
    const SfeFuture refused = face->AddIcebergOrder(
        0, QStringLiteral("ACC1"), QStringLiteral("B"), QStringLiteral("L"), QStringLiteral("S"), QStringLiteral(" "),
        QStringLiteral("P"), QStringLiteral("TQBR"), QStringLiteral("SBER"), QString(), 1.0, 10, -1, QString(),
        QString());
    // A negative hidden quantity is refused at once, without a gateway reply to wait for.
    ASSERT_TRUE(refused.isFinished());
    EXPECT_EQ(refused.result().retCode, SFE_WRONGHIDDEN);
}

TEST_F(ClientOrdersTest, DeleteOrderWithdrawsTheExchangesNumber)
{
    // 1005 less the offset of 1000 is 5, sent as twelve digits. Both objects must produce the same
    // message.
    fake::Await(face->DeleteOrder(0, 1005));
    fake::Await(slot->DeleteOrder(1005));
    EXPECT_EQ(t.slot->Sent(), (QStringList{QStringLiteral("WD_ORDER_BY_NUMBER|000000000005"),
                                           QStringLiteral("WD_ORDER_BY_NUMBER|000000000005")}));
    // 0 stands for no order: refused before the gateway.
    for (const SfeFuture& f : {face->DeleteOrder(0, 0), slot->DeleteOrder(-7)}) {
        ASSERT_TRUE(f.isFinished());
        EXPECT_EQ(f.result().retCode, SFE_WRONGNUMBER);
    }
    // A slot that does not exist: the wrong slot is told, as for a new
    // order, and nothing is sent.
    ObjectRef<CSlot> elsewhere;
    ASSERT_EQ(CreateObject(elsewhere), S_OK);
    // The slot object carries its slot number with it, whereas the entry object gets one with each
    // call; both routes have to end in the same refusal.
    elsewhere->SetSlotID(99);
    for (const SfeFuture& none : {face->DeleteOrder(99, 1005), elsewhere->DeleteOrder(1005)}) {
        ASSERT_TRUE(none.isFinished());
        // The call itself succeeds; the refusal is carried by retCode and the message.
        EXPECT_EQ(none.result().hr, S_OK);
        EXPECT_EQ(none.result().retCode, SFE_WRONGSLOTID);
        EXPECT_EQ(none.result().resultMsg, QStringLiteral("Wrong Slot ID"));
    }
    EXPECT_EQ(t.slot->Sent().size(), 2);

    // Stop orders go by their own numbers, without the offset.
    fake::Await(slot->DeleteStopOrder(77));
    fake::Await(slot->ActivateStopOrder(77));
    // mid(2) passes over the two withdrawals from above. 77 goes out unchanged, where an order
    // number would lose 1000.
    EXPECT_EQ(t.slot->Sent().mid(2), (QStringList{QStringLiteral("WD_STOPORDER_BY_NUMBER|000000000077"),
                                                  QStringLiteral("STOPORDER_ACTIVATE|000000000077")}));
}

TEST_F(ClientOrdersTest, MovesHandBackTheReplysNumbersPlusTheOffset)
{
    // Only the two order numbers vary; the second is 0 where a single order is moved.
    auto faceMove = [&](int64_t no1, int64_t no2) {
        return face->MoveOrders(0, 0, no1, 101.5, 3, QStringLiteral("A"), no2, 0, 0, QString());
    };
    t.slot->Script({0, QStringLiteral("Moved"), QStringLiteral("701,702")});
    SfeReply reply = fake::Await(faceMove(1005, 1006));
    // The reply's text "701,702" is split at the comma and the offset is added to each: 1701 and
    // 1702.
    EXPECT_EQ(reply.orderNo1, 1701);
    EXPECT_EQ(reply.orderNo2, 1702);
    EXPECT_TRUE(t.slot->Sent().last().startsWith(QStringLiteral("MOVE_ORDERS|0000000000005")));

    t.slot->Script({0, QStringLiteral("Moved"), QStringLiteral("701")});
    reply = fake::Await(faceMove(1005, 0));
    EXPECT_EQ(reply.orderNo1, 1701);
    // A number missing from the text stays 0; the offset is not added, so the client does not get
    // 1000 as an order.
    EXPECT_EQ(reply.orderNo2, 0);

    // The client entry object reads the text whatever the code; the slot
    // object gives 0 for both unless the move was done.
    t.slot->Script({-18, QStringLiteral("Refused"), QStringLiteral("9")});
    reply = fake::Await(faceMove(1005, 0));
    EXPECT_EQ(reply.retCode, -18);
    // 9 plus 1000, in spite of the code -18: a caller of the entry object must look at retCode
    // before using the numbers.
    EXPECT_EQ(reply.orderNo1, 1009);
    t.slot->Script({-18, QStringLiteral("Refused"), QStringLiteral("9")});
    reply = fake::Await(slot->MoveOrders(0, 1005, 101.5, 3, QString(), 0, 0, 0, QString()));
    EXPECT_EQ(reply.retCode, -18);
    EXPECT_EQ(reply.orderNo1, 0);
    EXPECT_EQ(reply.orderNo2, 0);

    // A refused check brings no text: both 0. (A client's number below 1
    // stands for no order.)
    const SfeFuture refused = faceMove(-1, 1006);
    ASSERT_TRUE(refused.isFinished());
    EXPECT_EQ(refused.result().retCode, SFE_WRONGNUMBER);
    EXPECT_EQ(refused.result().orderNo1, 0);
    // No slot: the numbers as given.
    const SfeFuture noSlot = face->MoveOrders(4, 0, 1005, 1.0, 1, QString(), 1006, 1.0, 1, QString());
    ASSERT_TRUE(noSlot.isFinished());
    EXPECT_EQ(noSlot.result().retCode, SFE_WRONGSLOTID);
    // Unlike the refused check above, the client's own numbers come back, so a number other than 0
    // does not prove a move.
    EXPECT_EQ(noSlot.result().orderNo1, 1005);
    EXPECT_EQ(noSlot.result().orderNo2, 1006);
}

TEST_F(ClientOrdersTest, AStopOrderOfTheSlotObjectScalesItsAlertPrice)
{
    const SfeReply reply = fake::Await(slot->AddStopOrder(
        QStringLiteral("ACC1"), QStringLiteral("B"), QStringLiteral("L"), QStringLiteral("S"), QStringLiteral(" "),
        QStringLiteral("P"), QStringLiteral("TQBR"), QStringLiteral("SBER"), QString(), QStringLiteral("P"), Variant(),
        120.125, 123.45, 10, QString(), QString()));
    EXPECT_EQ(reply.retCode, 0);
    // The two prices change places on the way: 123.45 goes first as 12345, then the quantity 10,
    // then the alert price 120.125, rounded from 12012.5 to 12013.
    EXPECT_EQ(t.slot->Sent(), QStringList{QStringLiteral("STOPORDER|ACC1        BTQBRSBER        000012345"
                                                         "0000000010000012013P")});
}

TEST_F(ClientOrdersTest, GetOrderHandsOutACopyWithItsPrices)
{
    Variant v;
    ASSERT_EQ(slot->GetOrder(1005, &v), S_OK);
    const auto* object = v.If<ObjectRef<AutomationObject>>();
    ASSERT_TRUE(object && *object);
    auto* order = dynamic_cast<CSfxOrder*>(object->get());
    ASSERT_NE(order, nullptr);
    // The record keeps the exchange's number 5; the offset is added only when the OrderNo property
    // is read, which gives 1005.
    EXPECT_EQ(order->m_record.ORDERNO, 5);
    EXPECT_DOUBLE_EQ(order->m_dPrice, 123.45);
    Variant number;
    ASSERT_EQ(order->GetProperty(QStringLiteral("OrderNo"), &number), S_OK);
    EXPECT_EQ(number, Variant::I8(1005));

    // A marker value: when no order is handed out, the caller's Variant must stay as it was.
    // S_FALSE counts as success in COM, so callers have to compare with S_OK.
    Variant untouched = Variant::I4(9);
    EXPECT_EQ(slot->GetOrder(1099, &untouched), S_FALSE);   // no such order
    EXPECT_EQ(slot->GetOrder(1006, &untouched), S_FALSE);   // its security is unknown
    EXPECT_EQ(untouched, Variant::I4(9));
    EXPECT_EQ(slot->GetOrder(1005, nullptr), E_POINTER);
}

TEST_F(ClientOrdersTest, NewsMethodsAreNotOfferedAndNewsCanBeRead)
{
    // Starts at 5 to show that the method sets it to 0; the code starts at -1, and is put back to
    // it between calls, for the same reason.
    int32_t newsNo = 5;
    int32_t code = -1;
    QString text;
    // Slot 9 is not reported as a wrong slot: the answer is that the method is not supported.
    EXPECT_EQ(face->AddNews(9, QString(), QString(), QString(), QString(), &newsNo, &text, &code), S_OK);
    EXPECT_EQ(newsNo, 0);
    EXPECT_EQ(code, SFE_METHODNOTSUPPORTED);
    EXPECT_EQ(text, GetSfeMessage(SFE_METHODNOTSUPPORTED));
    code = -1;
    EXPECT_EQ(face->ChangeNews(0, 1, QString(), QString(), QString(), QString(), &text, &code), S_OK);
    EXPECT_EQ(code, SFE_METHODNOTSUPPORTED);
    code = -1;
    EXPECT_EQ(face->DeleteNews(0, 1, &text, &code), S_OK);
    EXPECT_EQ(code, SFE_METHODNOTSUPPORTED);
    // A missing output pointer is the one case here where the call itself fails.
    EXPECT_EQ(face->DeleteNews(0, 1, nullptr, &code), E_POINTER);
    code = -1;
    EXPECT_EQ(slot->ChangeClientMoney(0, QString(), 1, 2, 3, 4, &text, &code), S_OK);
    EXPECT_EQ(code, SFE_METHODNOTSUPPORTED);

    Variant v;
    // These getters have no result code to fill, so the refusal is the HRESULT itself.
    EXPECT_EQ(slot->GetFirm(QString(), &v), E_NOTIMPL);
    EXPECT_EQ(slot->GetClient(1, &v), E_NOTIMPL);
    EXPECT_EQ(slot->GetClientByLogin(QString(), &v), E_NOTIMPL);
    EXPECT_EQ(slot->GetPositions(QString(), QString(), &v), E_NOTIMPL);
    EXPECT_EQ(slot->GetNews(99, &v), S_FALSE);
    ASSERT_EQ(slot->GetNews(3, &v), S_OK);
    const auto* object = v.If<ObjectRef<AutomationObject>>();
    ASSERT_TRUE(object && *object);
    auto* news = dynamic_cast<CSfxNews*>(object->get());
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(news->m_record.SUBJECT, QStringLiteral("First"));
}

} // namespace
