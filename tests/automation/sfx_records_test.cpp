// Record objects as value holders: what a new one reads, how each family of
// properties converts a client's value into the record and back, access by
// name, order numbers with the slot's offset, and the methods that change
// nothing.
#include "automation/AutomationHost.h"
#include "automation/SfeResult.h"
#include "automation/SfxObjects.h"
#include "platform/automation/ObjectFactory.h"
#include "support/FakeTerminal.h"
#include "support/VariantPrinter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The slot index is left as the new object has it. Many tests here install no host at all, so
// plain values have to work without a slot.
template <class T>
ObjectRef<T> Make()
{
    ObjectRef<T> object;
    EXPECT_EQ(CreateObject(object), S_OK);
    return object;
}

int32_t Id(CSfxRecord& object, const char* name)
{
    // An unknown name fails the test with that name shown and gives -1, so the test goes on
    // instead of following a null pointer.
    const SfxProperty* p = object.FindProperty(QString::fromLatin1(name));
    EXPECT_NE(p, nullptr) << name;
    return p ? p->dispid : -1;
}

// Every record class with properties, newly made.
std::vector<ObjectRef<CSfxRecord>> NewRecords()
{
    // CSfxOrder is not in the list, because its defaults, such as "N" for OrderMode and "B" for
    // BuySell, are not zero values and would fail the test that uses it.
    return {Make<CSfxSecurity>(), Make<CSfxTrade>(), Make<CSfxPositions>(), Make<CSfxClient>(),
            Make<CSfxBoard>(),    Make<CSfxIndex>(), Make<CSfxFirm>()};
}

TEST(SfxRecords, ANewObjectReadsZerosEmptyTextsAndNoDates)
{
    for (const ObjectRef<CSfxRecord>& object : NewRecords()) {
        for (const SfxProperty& p : object->Properties()) {
            Variant v;
            // No host is installed, so an order number cannot get its slot's offset and answers
            // E_FAIL. Each other family must succeed without one.
            ASSERT_EQ(object->GetProperty(p, &v), p.family == SfxFamily::OrderNumber ? E_FAIL : S_OK)
                << object->ClassName() << "." << p.name;
            if (p.family == SfxFamily::OrderNumber)
                continue;
            // The expected value takes the type that was read. Any type the switch does not name
            // is compared with an empty Variant, so a date that came back with a value would fail.
            Variant zero;
            switch (v.Type()) {
            case VarType::I4:
                zero = Variant::I4(0);
                break;
            case VarType::I8:
                zero = Variant::I8(0);
                break;
            case VarType::R8:
                zero = Variant::R8(0);
                break;
            case VarType::Bool:
                zero = Variant::Bool(false);
                break;
            case VarType::BStr:
                zero = Variant::Text(QStringLiteral(""));
                break;
            default:
                break;
            }
            EXPECT_EQ(v, zero) << object->ClassName() << "." << p.name;
        }
    }
}

TEST(SfxRecords, FlagsStoreOneForAnyNonZeroValueAndReadItBack)
{
    auto security = Make<CSfxSecurity>();
    auto client = Make<CSfxClient>();
    for (const auto& [object, name] : {std::pair<CSfxRecord*, const char*>{security.get(), "DisableShorting"},
                                        {client.get(), "MarginTrading"}, {client.get(), "M1371"}}) {
        // -1 is the platform's usual true, and 2 stands for any other non-zero value. Both are
        // stored and read as 1, so a client must not compare a flag with -1.
        for (int32_t put : {-1, 2, 1}) {
            ASSERT_EQ(object->PutFlag(Id(*object, name), put), S_OK);
            int16_t flag = 0;
            EXPECT_EQ(object->GetFlag(Id(*object, name), &flag), S_OK);
            EXPECT_EQ(flag, 1) << name << " " << put;
        }
        EXPECT_EQ(object->PutFlag(Id(*object, name), 0), S_OK);
        // Starting from 5 shows that the getter really writes the 0.
        int16_t flag = 5;
        object->GetFlag(Id(*object, name), &flag);
        EXPECT_EQ(flag, 0) << name;
    }
    EXPECT_EQ(security->m_record.DISABLESHORTING, 0);
}

TEST(SfxRecords, ScaledPutsRoundHalfAwayFromZeroIntoTheRecord)
{
    auto security = Make<CSfxSecurity>();
    auto client = Make<CSfxClient>();
    auto trade = Make<CSfxTrade>();
    struct Case {
        CSfxRecord* object;
        const char* name;
        double put;
        double read;
        // A function instead of a value, because the field has to be read after the put. Returning
        // int64_t lets fields of different widths share one table.
        std::function<int64_t()> stored;
    };
    // The scale depends on the property: OpenBal keeps hundredths, Margin thousandths, and Delay
    // and VolToday whole numbers. Values such as 12.125 and 12.0625 are exact in binary, so they
    // are true halves: 12.125 * 100 = 1212.5 gives 1213, and 12.0625 * 1000 = 12062.5 gives 12063.
    // Negative halves move away from zero as well, so -2.5 gives -3.
    const Case cases[] = {
        {client.get(), "OpenBal", 12.125, 12.13, [&] { return client->m_record.OPENBAL; }},
        {client.get(), "OpenBal", -12.125, -12.13, [&] { return client->m_record.OPENBAL; }},
        {client.get(), "OpenBal", 1234.125, 1234.13, [&] { return client->m_record.OPENBAL; }},
        {client.get(), "Margin", 12.0625, 12.063, [&] { return client->m_record.MARGIN; }},
        {client.get(), "Delay", 2.5, 3, [&] { return client->m_record.DELAY; }},
        {client.get(), "Delay", -2.5, -3, [&] { return client->m_record.DELAY; }},
        {client.get(), "Increment", 0.5, 0.5, [&] { return client->m_nIncrement; }},
        {security.get(), "Yield", 7.29, 7.29, [&] { return security->m_record.YIELD; }},
        {security.get(), "VolToday", 10.5, 11, [&] { return security->m_record.VOLTODAY; }},
        {security.get(), "VolToday", -10.5, -11, [&] { return security->m_record.VOLTODAY; }},
        {trade.get(), "Commission", 0.125, 0.13, [&] { return trade->m_record.COMMISSION; }},
    };
    // Matched to the cases by position: a new case needs its stored value at the same place here.
    const int64_t stored[] = {1213, -1213, 123413, 12063, 3, -3, 50, 729, 11, -11, 13};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        ASSERT_EQ(c.object->PutDouble(Id(*c.object, c.name), c.put), S_OK) << c.name;
        EXPECT_EQ(c.stored(), stored[i]) << c.name << " " << c.put;
        double read = 0;
        EXPECT_EQ(c.object->GetDouble(Id(*c.object, c.name), &read), S_OK);
        // The value read comes from the rounded integer, not from the double that was put, so
        // 12.125 reads back as 12.13.
        EXPECT_DOUBLE_EQ(read, c.read) << c.name << " " << c.put;
    }
}

TEST(SfxRecords, TextsBoardsAndSingleCharacters)
{
    auto security = Make<CSfxSecurity>();
    const int32_t board = Id(*security, "SecBoard");
    QString text;
    // The board is padded with blanks or cut to four characters.
    EXPECT_EQ(security->PutText(board, QStringLiteral("EQ")), S_OK);
    EXPECT_EQ(security->m_record.SECBOARD, QStringLiteral("EQ  "));
    EXPECT_EQ(security->PutText(board, QStringLiteral("TQBRX")), S_OK);
    EXPECT_EQ(security->m_record.SECBOARD, QStringLiteral("TQBR"));

    // One character: the first one's byte; nothing is a zero byte.
    const int32_t style = Id(*security, "OptionStyle");
    // Only the first character counts; the "M" is dropped without an error.
    EXPECT_EQ(security->PutText(style, QStringLiteral("AM")), S_OK);
    EXPECT_EQ(security->m_record.STYLE, 'A');
    EXPECT_EQ(security->GetText(style, &text), S_OK);
    EXPECT_EQ(text, QStringLiteral("A"));
    // A null text clears the character to a zero byte, which then reads as an empty text and not
    // as a text holding a zero character.
    EXPECT_EQ(security->PutText(style, QString()), S_OK);
    EXPECT_EQ(security->m_record.STYLE, 0);
    EXPECT_EQ(security->GetText(style, &text), S_OK);
    EXPECT_EQ(text, QStringLiteral(""));

    // A null text is stored as the empty one and read as a text, never null.
    const int32_t name = Id(*security, "SecName");
    EXPECT_EQ(security->PutText(name, QString()), S_OK);
    EXPECT_TRUE(security->m_record.SECNAME.isEmpty());
    // isEmpty() is true for a null QString as well, so the difference needs its own check.
    EXPECT_FALSE(security->m_record.SECNAME.isNull());
    EXPECT_EQ(security->GetText(name, &text), S_OK);
    EXPECT_FALSE(text.isNull());
    // MarketID is the row's market code.
    security->m_record.MARKETCODE = QStringLiteral("MXSE");
    EXPECT_EQ(security->GetText(Id(*security, "MarketID"), &text), S_OK);
    EXPECT_EQ(text, QStringLiteral("MXSE"));
}

TEST(SfxRecords, WideValuesKeepAllSixtyFourBits)
{
    auto positions = Make<CSfxPositions>();
    auto trade = Make<CSfxTrade>();
    auto security = Make<CSfxSecurity>();
    // The value needs 33 bits. Cut to 32 it would read 0x23456789, so a narrowing on either the
    // put or the get shows up.
    const int64_t wide = 0x123456789LL;
    struct Case {
        CSfxRecord* object;
        const char* name;
        int64_t value;
    };
    // The negative values check that the sign survives as well.
    for (const Case& c : {Case{positions.get(), "OpenBalT1", wide}, Case{trade.get(), "Quantity", -1},
                          Case{security.get(), "BidDepth", wide}, Case{security.get(), "OpenPositions", -wide}}) {
        ASSERT_EQ(c.object->PutInt64(Id(*c.object, c.name), c.value), S_OK) << c.name;
        int64_t read = 0;
        EXPECT_EQ(c.object->GetInt64(Id(*c.object, c.name), &read), S_OK);
        EXPECT_EQ(read, c.value) << c.name;
    }
    EXPECT_EQ(positions->m_record.OPENBALT1, wide);
    EXPECT_EQ(trade->m_record.QUANTITY, -1);
}

TEST(SfxRecords, ATradesOrderNumberCarriesTheSlotsOffset)
{
    const auto iface = fake::LoadExchangeIface();
    // There is room for two slots but only slot 0 is added, which leaves index 1 in range and
    // empty for the end of the test.
    fake::Host host(2);
    host.Install();
    host.AddSlot(*iface).ordersOffset = 5000;
    auto trade = Make<CSfxTrade>();
    const int32_t orderNo = Id(*trade, "OrderNo");
    int64_t read = -1;

    trade->m_record.ORDERNO = 123;
    EXPECT_EQ(trade->GetInt64(orderNo, &read), S_OK);
    EXPECT_EQ(read, 5123);
    // Zero stands for no order and is read without the offset; otherwise the client would see 5000
    // as if it were a real order.
    trade->m_record.ORDERNO = 0;
    EXPECT_EQ(trade->GetInt64(orderNo, &read), S_OK);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(trade->PutInt64(orderNo, 5123), S_OK);
    EXPECT_EQ(trade->m_record.ORDERNO, 123);
    // -1 - 5000 is below zero, so 0 is stored.
    EXPECT_EQ(trade->PutInt64(orderNo, -1), S_OK);
    EXPECT_EQ(trade->m_record.ORDERNO, 0);

    // No slot of that index: nothing read, nothing stored.
    trade->m_nSlotID = 1;
    trade->m_record.ORDERNO = 9;
    // The -1 is a marker: it must still be there after the failed read, as the 9 must be after the
    // failed put.
    read = -1;
    EXPECT_EQ(trade->GetInt64(orderNo, &read), E_FAIL);
    EXPECT_EQ(read, -1);
    EXPECT_EQ(trade->PutInt64(orderNo, 5123), E_FAIL);
    EXPECT_EQ(trade->m_record.ORDERNO, 9);
}

TEST(SfxRecords, AnIndexKeepsItsValueAndPreviousCloseAsDoubles)
{
    struct Case {
        int32_t decimals;
        double current;
        double prevClose;
    };
    // With 2 decimals 123456 becomes 1234.56 and 98765 becomes 987.65. A negative count is treated
    // like 0 and leaves the number unscaled, so -1 does not multiply it by ten.
    for (const Case& c : {Case{2, 1234.56, 987.65}, Case{0, 123456.0, 98765.0}, Case{-1, 123456.0, 98765.0}}) {
        CLIndex row;
        row.CURRENTVALUE = 123456;
        row.LASTVALUE = 98765;
        row.DECIMALS = c.decimals;
        row.INDEXCODE = QStringLiteral("IMOEX");
        auto index = Make<CSfxIndex>();
        // The copy is where both doubles are worked out from the row's integers. PrevClose comes
        // from LASTVALUE, despite the different name.
        index->m_record.CopyFromRow(row);
        double v = 0;
        EXPECT_EQ(index->GetDouble(Id(*index, "CurrentValue"), &v), S_OK);
        EXPECT_EQ(v, c.current) << c.decimals;
        EXPECT_EQ(index->GetDouble(Id(*index, "PrevClose"), &v), S_OK);
        EXPECT_EQ(v, c.prevClose) << c.decimals;
        // A put of a double leaves the scaled integers and the decimals alone.
        EXPECT_EQ(index->PutDouble(Id(*index, "CurrentValue"), 1.5), S_OK);
        // The double and the scaled integer part ways after a put: the property would read 1.5
        // while the record still holds the row's 123456.
        EXPECT_EQ(index->m_record.CURRENTVALUE, 123456);
        EXPECT_EQ(index->m_record.INDEXCODE, QStringLiteral("IMOEX"));
    }
}

TEST(SfxRecords, PropertiesByNameTakeAndGiveTheirFamilysKind)
{
    auto client = Make<CSfxClient>();
    struct Case {
        const char* name;
        Variant put;
        Variant read;
    };
    // Names match in any letter case, as "login" shows. Narrower numbers are widened to the
    // family's own kind, so a 16-bit 12 reads as a 32-bit one and an integer put into Netto reads
    // as a double. The value read therefore need not have the type that was put.
    const Case cases[] = {
        {"login", Variant::Text(QStringLiteral("alice")), Variant::Text(QStringLiteral("alice"))},
        {"ClientID", Variant::I2(12), Variant::I4(12)},
        {"LastTradeNo", Variant::I8(0x1234567890LL), Variant::I8(0x1234567890LL)},
        {"Disabled", Variant::Bool(true), Variant::Bool(true)},
        {"OpenBal", Variant::R8(1.125), Variant::R8(1.13)},
        {"Netto", Variant::I4(3), Variant::R8(3.0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(client->PutProperty(QString::fromLatin1(c.name), c.put), S_OK) << c.name;
        Variant read;
        EXPECT_EQ(client->GetProperty(QString::fromLatin1(c.name), &read), S_OK) << c.name;
        EXPECT_EQ(read, c.read) << c.name;
    }
    struct Refusal {
        const char* name;
        Variant put;
        HResult hr;
    };
    // Nothing is converted with a loss: 1.5 is refused for an integer instead of being cut, and
    // the text "1" is not parsed as a number. 0x100000000 is one more than 32 bits can hold, and
    // it gets the overflow answer because its kind is right and only its size is wrong.
    const Refusal refusals[] = {
        {"NoSuchProperty", Variant::I4(1), DISP_E_MEMBERNOTFOUND},
        {"ActMargin", Variant::R8(1), DISP_E_MEMBERNOTFOUND},  // read-only
        {"Login", Variant::I4(1), DISP_E_TYPEMISMATCH},
        {"ClientID", Variant::R8(1.5), DISP_E_TYPEMISMATCH},
        {"ClientID", Variant::I8(0x100000000LL), DISP_E_OVERFLOW},
        {"OpenBal", Variant::Text(QStringLiteral("1")), DISP_E_TYPEMISMATCH},
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(client->PutProperty(QString::fromLatin1(r.name), r.put), r.hr) << r.name;
    // Both refused puts left the 12 that was stored by the table above.
    EXPECT_EQ(client->m_record.CLIENTID, 12);

    // Typed access checks the family and the out-pointer.
    int32_t n = 0;
    double d = 0;
    // The typed calls do not convert between families: an integer property cannot be read as a
    // double, though its value would fit.
    EXPECT_EQ(client->GetLong(Id(*client, "Login"), &n), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(client->GetDouble(Id(*client, "ClientID"), &d), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(client->GetLong(Id(*client, "ClientID"), nullptr), E_POINTER);
    EXPECT_EQ(client->GetLong(9999, &n), DISP_E_MEMBERNOTFOUND);
    // A read-only property refuses the typed put with the same answer as the put by name.
    EXPECT_EQ(client->PutDouble(Id(*client, "ActMargin"), 1.0), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(client->GetProperty(QStringLiteral("Login"), nullptr), E_POINTER);
}

TEST(SfxRecords, PutsChangeOnlyTheirObject)
{
    CLSecurity row;
    row.DECIMALS = 2;
    row.BID = 12345;
    row.SECCODE = QStringLiteral("SBER");
    auto first = Make<CSfxSecurity>();
    auto second = Make<CSfxSecurity>();
    // Both objects copy the same row, so anything they still shared would show up when only the
    // first is changed.
    first->m_record.CopyFromRow(row);
    second->m_record.CopyFromRow(row);
    EXPECT_EQ(first->PutDouble(Id(*first, "Bid"), 1.5), S_OK);
    EXPECT_EQ(first->PutText(Id(*first, "SecCode"), QStringLiteral("GAZP")), S_OK);
    double bid = 0;
    second->GetDouble(Id(*second, "Bid"), &bid);
    // The second object still has the row's bid, 12345 at two decimals.
    EXPECT_EQ(bid, 123.45);
    EXPECT_EQ(second->m_record.SECCODE, QStringLiteral("SBER"));
    EXPECT_EQ(row.SECCODE, QStringLiteral("SBER"));
}

// ---- Methods that change nothing -----------------------------------------------------

using Unsupported = std::function<HResult(QString*, int32_t*)>;

TEST(SfxRecords, ChangeMethodsAreNotSupported)
{
    auto security = Make<CSfxSecurity>();
    auto board = Make<CSfxBoard>();
    auto firm = Make<CSfxFirm>();
    auto client = Make<CSfxClient>();
    auto positions = Make<CSfxPositions>();
    int32_t newId = 5;
    // The lambdas bring methods with different parameters to one signature. Those of Firm.Add and
    // Client.Add also pass newId, which they hold by reference, so the loop can reset it and look
    // at it afterwards.
    const std::pair<const char*, Unsupported> methods[] = {
        {"Security.Add", [&](QString* m, int32_t* r) { return security->Add(m, r); }},
        {"Security.Change", [&](QString* m, int32_t* r) { return security->Change(m, r); }},
        {"Security.Delete", [&](QString* m, int32_t* r) { return security->Delete(m, r); }},
        {"Security.Update", [&](QString* m, int32_t* r) { return security->Update(m, r); }},
        {"Board.Add", [&](QString* m, int32_t* r) { return board->Add(m, r); }},
        {"Board.Change", [&](QString* m, int32_t* r) { return board->Change(m, r); }},
        {"Board.Delete", [&](QString* m, int32_t* r) { return board->Delete(m, r); }},
        {"Firm.Add", [&](QString* m, int32_t* r) { return firm->Add(&newId, m, r); }},
        {"Firm.Change", [&](QString* m, int32_t* r) { return firm->Change(m, r); }},
        {"Firm.Delete", [&](QString* m, int32_t* r) { return firm->Delete(m, r); }},
        {"Client.Add", [&](QString* m, int32_t* r) { return client->Add(&newId, m, r); }},
        {"Client.Change", [&](QString* m, int32_t* r) { return client->Change(m, r); }},
        {"Client.Delete", [&](QString* m, int32_t* r) { return client->Delete(m, r); }},
        {"Client.ChangeLimits", [&](QString* m, int32_t* r) { return client->ChangeLimits(m, r); }},
        {"Positions.Add", [&](QString* m, int32_t* r) { return positions->Add(m, r); }},
        {"Positions.Change", [&](QString* m, int32_t* r) { return positions->Change(m, r); }},
        {"Positions.Delete", [&](QString* m, int32_t* r) { return positions->Delete(m, r); }},
    };
    for (const auto& [name, call] : methods) {
        // Set again for each method, so that a 0 found below was written by this very call.
        newId = 5;
        QString message;
        int32_t code = -1;
        // The refusal is carried by the code and the text; the call itself answers S_OK.
        EXPECT_EQ(call(&message, &code), S_OK) << name;
        EXPECT_EQ(code, SFE_METHODNOTSUPPORTED) << name;
        EXPECT_EQ(message, QStringLiteral("Method is not supported")) << name;
        // Only these two methods have a new id to give out, and they clear it although nothing was
        // added.
        if (QByteArray(name).endsWith(".Add") && (QByteArray(name).startsWith("Firm") || QByteArray(name).startsWith("Client"))) {
            EXPECT_EQ(newId, 0) << name;
        }
        code = -1;
        // The pointers are checked before anything is written: with no place for the message, the
        // code keeps its -1.
        EXPECT_EQ(call(nullptr, &code), E_POINTER) << name;
        EXPECT_EQ(code, -1) << name;
    }
    QString message;
    int32_t code = 0;
    // The same rule holds for the new id's pointer.
    EXPECT_EQ(client->Add(nullptr, &message, &code), E_POINTER);
}

TEST(SfxRecords, UnbuiltLookupsAnswerNotImplementedAndSetNothing)
{
    auto firm = Make<CSfxFirm>();
    auto client = Make<CSfxClient>();
    auto positions = Make<CSfxPositions>();
    // 77 is a marker. Unlike the unsupported methods above, these calls fail in their own result,
    // and the code is not written, so a caller must not read it after E_NOTIMPL.
    int32_t code = 77;
    EXPECT_EQ(firm->Load(&code), E_NOTIMPL);
    EXPECT_EQ(client->Load(&code), E_NOTIMPL);
    EXPECT_EQ(positions->Load(&code), E_NOTIMPL);
    EXPECT_EQ(code, 77);
    Variant v = Variant::I4(4);
    EXPECT_EQ(client->GetFirm(&v), E_NOTIMPL);
    EXPECT_EQ(client->GetPositions(QStringLiteral("D1"), QStringLiteral("SBER"), &v), E_NOTIMPL);
    // One check covers both calls, since neither may touch the caller's variant.
    EXPECT_EQ(v, Variant::I4(4));
}

} // namespace
