// Interface descriptions: the binary form written by the test kit and read
// back by CMicexIface::Load, the layout figures of field lists, the lookups,
// and descriptions that are cut short or corrupted.
#include "core/iface/MicexIface.h"
#include "platform/Exceptions.h"
#include "tools/testkit/IfaceWriter.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <memory>
#include <vector>

using namespace testkit;

namespace {

// Builds a field with a caption derived from its name, so tests can predict the caption. The
// defaults describe a plain field: type 0, no key, no enumerated type and no default value.
FieldDescription Field(const char* name, int32_t size, int32_t type = 0, int32_t attributes = 0,
                       const char* enumType = "", const char* defaultValue = "")
{
    return {QString::fromLatin1(name), QStringLiteral("Caption of %1").arg(QLatin1String(name)), size, type,
            attributes, QString::fromLatin1(enumType), QString::fromLatin1(defaultValue)};
}

// A small exchange interface covering what the loader and the lookups must keep.
IfaceDescription SampleDescription()
{
    // The order of the entries matters below: where a name or a code occurs twice, the lookups are
    // expected to pick by position.
    IfaceDescription d;
    d.name = QStringLiteral("MICEX_TEST");
    d.caption = QString::fromUtf8("Тестовый интерфейс");
    // Each constant is one text that starts with its code. The type's width says how many
    // characters belong to the code: width 1 splits "B Buy" into B and Buy, and width 2 splits "AA
    // first" into AA and first.
    d.enumTypes = {
        {QStringLiteral("BUYSELL"), QStringLiteral("Direction"), 1, 0, {QStringLiteral("B Buy"), QStringLiteral("S Sell")}},
        {QStringLiteral("ORDSTATUS"), QString(), 1, 2, {QStringLiteral("O Open")}},
        // Same name after its trailing blanks are cut: searched after the first.
        {QStringLiteral("ORDSTATUS  "), QString(), 1, 2, {QStringLiteral("M Matched"), QStringLiteral("O Other")}},
        {QStringLiteral("DUP"), QStringLiteral("first"), 2, 0, {QStringLiteral("AA first")}},
        {QStringLiteral("DUP"), QStringLiteral("second"), 2, 0, {QStringLiteral("AA second")}},
        {QStringLiteral("EMPTY"), QString(), 3, 0, {}},
    };
    // Sets two of the three table flags, so a loader that mixes them up is noticed: the tests
    // expect flags 0 and 2 to be set and flag 1 to be clear.
    TableDescription orders{QStringLiteral("ORDERS"), QStringLiteral("Orders"), TableAttribute0 | TableClearable, {}, {}};
    orders.output = {
        Field("ORDERNO", 4, FieldType::UInt32_18, FieldKey),
        Field("SECCODE", 10),
        Field("BUYSELL", 2, 0, FieldKey | FieldAttribute1, "BUYSELL"),
    };
    // Shares TableCode 4 with ORDERS but comes later.
    TableDescription allOrders{QStringLiteral("ALL_ORDERS"), QString(), 0, {}, {Field("ORDERNO", 8, FieldType::Int64_19, FieldKey)}};
    TableDescription book{QStringLiteral("ORDERBOOK"), QStringLiteral("Order book"), TableWhole, {}, {}};
    // Unlike the fields of the other tables, these are input fields with default values, which the
    // loader has to keep.
    book.input = {Field("SECBOARD", 4, 0, 0, "", "TQBR"), Field("SECCODE", 12, 0, 0, "", "SBER")};
    book.output = {Field("BUYSELL", 1, 0, 0, "ORDSTATUS"), Field("PRICE", 4, FieldType::UInt32_18),
                   Field("QUANTITY", 8, FieldType::Int64_19)};
    // Keys in the middle and at the start, none at the end.
    TableDescription trades{QStringLiteral("TRADES"), QString(), 0, {}, {}};
    trades.output = {Field("TRADENO", 8, FieldType::Int64_19, FieldKey), Field("PRICE", 4),
                     Field("STATUS", 1, 0, FieldKey), Field("QUANTITY", 4), Field("NOTE", 20)};
    // Unknown name: TableCode 0, fields without codes except REVID, no keys.
    TableDescription unknown{QStringLiteral("HISTORY_X"), QString(), 0, {}, {}};
    unknown.output = {Field("XA", 3), Field("XB", 5, 0, 0, "NOSUCHTYPE"), Field("REVID", 8, FieldType::Int64_37)};
    TableDescription users{QStringLiteral("USERS"), QString(), 0, {}, {}};
    // Two tables with the same name and code, told apart only by their captions, show which of
    // them each lookup returns.
    TableDescription news1{QStringLiteral("NEWS"), QStringLiteral("first news"), 0, {}, {Field("NEWSNO", 4)}};
    TableDescription news2{QStringLiteral("NEWS"), QStringLiteral("second news"), 0, {}, {Field("NEWSNO", 4)}};
    d.tables = {orders, allOrders, book, trades, unknown, users, news1, news2};

    TransactionDescription order{QStringLiteral("ORDER"), QStringLiteral("New order"), {}};
    // PRICE comes second and QUANTITY third, which the tests rely on when they reach them by
    // index.
    order.input = {Field("SECBOARD", 4, 0, 0, "", "TQBR"), Field("PRICE", 9, 0, 0, "", "0"),
                   Field("QUANTITY", 10, FieldType::IntegerText, 0, "", "1")};
    TransactionDescription ping{QStringLiteral("PING"), QString(), {}};
    d.transactions = {order, ping};
    return d;
}

// The bytes in a heap block of exactly their size, so that a read past the
// end is caught by the address sanitizer.
struct ExactBuffer {
    // Copies the first n bytes only, so a smaller n gives a description cut at that point. n must
    // not exceed the size of bytes. With n equal to 0 both ends are the same pointer.
    explicit ExactBuffer(const QByteArray& bytes, qsizetype n)
        : data(std::make_unique<char[]>(size_t(n))), size(n)
    {
        std::copy_n(bytes.constData(), n, data.get());
    }
    const char* begin() const { return data.get(); }
    const char* end() const { return data.get() + size; }
    std::unique_ptr<char[]> data;
    qsizetype size;
};

// The buffer is freed when this returns. An interface that kept pointers into the data instead of
// copies would be caught by the address sanitizer at the next lookup.
void Load(CMicexIface& iface, const QByteArray& bytes)
{
    ExactBuffer buffer(bytes, bytes.size());
    iface.Load(buffer.begin(), buffer.end());
}

// Looks at the lists and also asks the lookups, because an index could still hold an object after
// its list was emptied. The names and codes asked for are ones the sample description contains.
void ExpectEmpty(const CMicexIface& iface)
{
    EXPECT_EQ(iface.m_enumTypes.GetCount(), 0);
    EXPECT_EQ(iface.m_tables.GetCount(), 0);
    EXPECT_EQ(iface.m_transactions.GetCount(), 0);
    EXPECT_EQ(iface.FindTable(QStringLiteral("ORDERS")), nullptr);
    EXPECT_EQ(iface.FindTableById(4), nullptr);
    EXPECT_EQ(iface.FindTransactionById(203), nullptr);
    EXPECT_EQ(iface.FindEnumType(QStringLiteral("BUYSELL")), nullptr);
    EXPECT_EQ(iface.FindEnumValue(QStringLiteral("BUYSELL"), QStringLiteral("B")), nullptr);
}

// googletest builds a new fixture for each test, so a test may change or empty iface without
// affecting the others. description and bytes stay available as the source for comparing and for
// loading again.
class IfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        description = SampleDescription();
        bytes = WriteIfaceDescription(description);
        Load(iface, bytes);
    }
    IfaceDescription description;
    QByteArray bytes;
    CMicexIface iface;
};

TEST_F(IfaceTest, WrittenDescriptionLoadsBackUnchanged)
{
    // Compares in both directions: the loaded objects turned back into a description, and the same
    // objects written out again.
    EXPECT_EQ(DescribeIface(iface), description);
    // Equal bytes also mean that loading tidies nothing up. The second ORDSTATUS type, for
    // example, has to keep its trailing blanks.
    EXPECT_EQ(WriteIfaceDescription(iface), bytes);
    EXPECT_EQ(iface.m_strName, QStringLiteral("MICEX_TEST"));
    EXPECT_EQ(iface.m_strCaption, QString::fromUtf8("Тестовый интерфейс"));
}

TEST_F(IfaceTest, FieldsKeepWhatTheDescriptionSays)
{
    const CMicexMessage* orders = iface.FindTable(QStringLiteral("ORDERS"));
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->m_nTableCode, TableCode::ORDERS);
    EXPECT_EQ(orders->m_bTable, 1);
    EXPECT_EQ(orders->m_strCaption, QStringLiteral("Orders"));
    // The flags are kept as 0 or 1 and not as the masked bits of the attribute word.
    EXPECT_EQ(orders->m_bAttribute0, 1);
    EXPECT_EQ(orders->m_bAttribute1, 0);
    EXPECT_EQ(orders->m_bAttribute2, 1);
    EXPECT_EQ(orders->GetInFields().GetCount(), 0);
    const CMicexFields& out = orders->GetOutFields();
    // ASSERT, because the code below indexes three fields.
    ASSERT_EQ(out.GetCount(), 3);
    EXPECT_EQ(out.m_bInput, 0);

    struct Expected {
        const char* name;
        int32_t size, type, offset, key, attribute1;
        int64_t code;
    };
    // Each offset is the sum of the sizes before it. The type and attribute columns differ between
    // the fields, so swapped members show up.
    const Expected expected[] = {
        {"ORDERNO", 4, FieldType::UInt32_18, 0, 1, 0, FieldCode::ORDERNO},
        {"SECCODE", 10, 0, 4, 0, 0, FieldCode::SECCODE},
        {"BUYSELL", 2, 0, 14, 1, 1, FieldCode::BUYSELL},
    };
    for (qsizetype i = 0; i < 3; ++i) {
        const CMicexField* f = out.GetFieldByIndex(i);
        ASSERT_NE(f, nullptr);
        const Expected& e = expected[i];
        EXPECT_EQ(f->m_strName, QLatin1String(e.name));
        EXPECT_EQ(f->m_strCaption, QStringLiteral("Caption of %1").arg(QLatin1String(e.name)));
        EXPECT_EQ(f->m_nIndex, i);
        EXPECT_EQ(f->m_nSize, e.size) << e.name;
        EXPECT_EQ(f->m_nType, e.type) << e.name;
        EXPECT_EQ(f->m_nOffset, e.offset) << e.name;
        EXPECT_EQ(f->m_bKey, e.key) << e.name;
        EXPECT_EQ(f->m_bAttribute1, e.attribute1) << e.name;
        EXPECT_EQ(f->m_nCode, e.code) << e.name;
        EXPECT_EQ(f->m_bInput, 0);
        EXPECT_TRUE(f->m_strDefault.isEmpty());
    }
    // Sizes 4, 10, 2: offsets 0, 4, 14 and a 16-byte record; keys at 0 and 2.
    EXPECT_EQ(out.GetRecordSize(), 16);
    // Key size adds up the key fields only: ORDERNO has 4 bytes and BUYSELL 2, while the 10 bytes
    // of SECCODE between them do not count.
    EXPECT_EQ(out.GetKeySize(), 6);
    EXPECT_EQ(out.GetLastKeyField(), 2);
    EXPECT_EQ(out.GetLastKeyOffset(), 14);
    // The field points to the very object that the interface's lookup returns, not to a copy of
    // it. A field without a type name has a null pointer, so callers must check it.
    EXPECT_EQ(out.GetAt(2)->m_pEnumType, iface.FindEnumType(QStringLiteral("BUYSELL")));
    EXPECT_EQ(out.GetAt(0)->m_pEnumType, nullptr);
}

TEST_F(IfaceTest, KeyFiguresFollowTheKeyFields)
{
    struct Case {
        const char* table;
        int32_t recordSize, keySize, lastKeyField, lastKeyOffset;
    };
    // In TRADES the sizes 8, 4, 1, 4 and 20 make 37. The keys are the first and the third field,
    // so the key size is 8 + 1 = 9, and the last key starts at 8 + 4 = 12.
    const Case cases[] = {
        {"TRADES", 37, 9, 2, 12},     // keys first and in the middle
        {"HISTORY_X", 16, 0, -1, 0},  // no key fields
        {"USERS", 0, 0, -1, 0},       // no fields at all
        {"ALL_ORDERS", 8, 8, 0, 0},
    };
    for (const Case& c : cases) {
        const CMicexMessage* table = iface.FindTable(QLatin1String(c.table));
        ASSERT_NE(table, nullptr) << c.table;
        const CMicexFields& out = table->GetOutFields();
        EXPECT_EQ(out.GetRecordSize(), c.recordSize) << c.table;
        EXPECT_EQ(out.GetKeySize(), c.keySize) << c.table;
        EXPECT_EQ(out.GetLastKeyField(), c.lastKeyField) << c.table;
        // Without key fields the last key index is -1 and the offset has no meaning, so it is not
        // compared.
        if (c.lastKeyField >= 0) {
            EXPECT_EQ(out.GetLastKeyOffset(), c.lastKeyOffset) << c.table;
        }
    }
}

TEST_F(IfaceTest, InputFieldsCarryDefaultsAndTransactionsHaveNoOutput)
{
    const CMicexMessage* book = iface.FindTable(QStringLiteral("ORDERBOOK"));
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->m_bAttribute1, 1);
    const CMicexFields& in = book->GetInFields();
    EXPECT_EQ(in.m_bInput, 1);
    ASSERT_EQ(in.GetCount(), 2);
    EXPECT_EQ(in.GetAt(0)->m_bInput, 1);
    EXPECT_EQ(in.GetAt(0)->m_strDefault, QStringLiteral("TQBR"));
    EXPECT_EQ(in.GetAt(1)->m_strDefault, QStringLiteral("SBER"));
    // Input and output fields are laid out separately, each list from offset 0. Here the input
    // takes 4 + 12 = 16 bytes and the output 1 + 4 + 8 = 13.
    EXPECT_EQ(in.GetAt(1)->m_nOffset, 4);
    EXPECT_EQ(in.GetRecordSize(), 16);
    EXPECT_EQ(book->GetOutFields().GetRecordSize(), 13);

    // Transactions take their codes from the same dictionary as tables, but are kept in a list of
    // their own. The code for ORDER finds nothing among the tables.
    const CMicexMessage* order = iface.FindTransactionById(TableCode::ORDER);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->m_strName, QStringLiteral("ORDER"));
    EXPECT_EQ(order->m_bTable, 0);
    EXPECT_EQ(order->GetOutFields().GetCount(), 0);
    ASSERT_EQ(order->GetInFields().GetCount(), 3);
    // Field codes of a transaction resolve through its own code in the same way as those of a
    // table.
    EXPECT_EQ(order->GetInFields().GetAt(1)->m_nCode, FieldCode::PRICE);
    EXPECT_EQ(order->GetInFields().GetAt(2)->m_strDefault, QStringLiteral("1"));
    EXPECT_EQ(order->GetInFields().GetAt(2)->m_nCode, FieldCode::QUANTITY);
    // A transaction is not a table, and the other way round.
    EXPECT_EQ(iface.FindTableById(TableCode::ORDER), nullptr);
    EXPECT_EQ(iface.FindTransactionById(TableCode::ORDERS), nullptr);
    EXPECT_NE(iface.FindTransactionById(TableCode::PING), nullptr);
}

TEST_F(IfaceTest, FieldCodesResolveWithinTheirTable)
{
    const CMicexFields& trades = iface.FindTable(QStringLiteral("TRADES"))->GetOutFields();
    // The code depends on the table: STATUS is 1988 among the trades, although FieldCode::STATUS
    // is 6. Code that looks for this field by number has to use the number for this table.
    EXPECT_EQ(trades.Find(QStringLiteral("STATUS"))->m_nCode, 1988);
    EXPECT_EQ(trades.Find(QStringLiteral("QUANTITY"))->m_nCode, 39);
    // A name the dictionary does not list for the table is no error. The field loads with code 0
    // and can still be found by name.
    EXPECT_EQ(trades.Find(QStringLiteral("NOTE"))->m_nCode, 0);
    const CMicexFields& unknown = iface.FindTable(QStringLiteral("HISTORY_X"))->GetOutFields();
    EXPECT_EQ(iface.FindTable(QStringLiteral("HISTORY_X"))->m_nTableCode, 0);
    EXPECT_EQ(unknown.Find(QStringLiteral("REVID"))->m_nCode, FieldCode::REVID);
    // Several fields without a code: the first in list order.
    EXPECT_EQ(unknown.FindById(0), unknown.GetAt(0));
    // REVID resolves even though the table itself is unknown, because its code does not depend on
    // the table.
    EXPECT_EQ(unknown.FindById(FieldCode::REVID), unknown.GetAt(2));
    EXPECT_EQ(unknown.FindById(FieldCode::PRICE), nullptr);
    // A type name the description lacks leaves the field without a type.
    EXPECT_EQ(unknown.GetAt(1)->m_strEnumType, QStringLiteral("NOSUCHTYPE"));
    EXPECT_EQ(unknown.GetAt(1)->m_pEnumType, nullptr);
}

TEST_F(IfaceTest, FieldIndexLookupStaysInsideTheList)
{
    const CMicexFields& out = iface.FindTable(QStringLiteral("ORDERS"))->GetOutFields();
    // The larger values would turn into valid indexes if they were narrowed before the range
    // check: 256 becomes 0 in 8 bits, and 2 to the power of 40 becomes 0 in 32 bits. The check has
    // to use the full 64-bit value. For this table the valid indexes are 0 to 2.
    for (int64_t index : {int64_t(-1), int64_t(3), int64_t(255), int64_t(256), int64_t(1) << 40,
                          std::numeric_limits<int64_t>::min()})
        EXPECT_EQ(out.GetFieldByIndex(index), nullptr) << index;
    EXPECT_EQ(out.GetFieldByIndex(0)->m_strName, QStringLiteral("ORDERNO"));
    EXPECT_EQ(out.GetFieldByIndex(2)->m_strName, QStringLiteral("BUYSELL"));
    // With an empty list even index 0 is out of range.
    EXPECT_EQ(iface.FindTable(QStringLiteral("USERS"))->GetOutFields().GetFieldByIndex(0), nullptr);
}

TEST_F(IfaceTest, TableLookupsByNameAndCode)
{
    // Names match exactly.
    EXPECT_EQ(iface.FindTable(QStringLiteral("orders")), nullptr);
    EXPECT_EQ(iface.FindTable(QStringLiteral("ORDERS ")), nullptr);
    EXPECT_EQ(iface.FindTable(QString()), nullptr);
    // A shared TableCode gives the first table in description order.
    EXPECT_EQ(iface.FindTableById(TableCode::ORDERS)->m_strName, QStringLiteral("ORDERS"));
    EXPECT_EQ(iface.FindTable(QStringLiteral("ALL_ORDERS"))->m_nTableCode, TableCode::ORDERS);
    // A shared name: the name index gives the one added last, the code the first.
    EXPECT_EQ(iface.FindTable(QStringLiteral("NEWS"))->m_strCaption, QStringLiteral("second news"));
    EXPECT_EQ(iface.FindTableById(TableCode::NEWS)->m_strCaption, QStringLiteral("first news"));
    EXPECT_EQ(iface.FindTableById(TableCode::SECURITIES), nullptr);
    // Code 0 is not treated as "no table". It finds the first table whose name the dictionary does
    // not know, so callers must not pass 0 and expect null.
    EXPECT_EQ(iface.FindTableById(0)->m_strName, QStringLiteral("HISTORY_X"));
}

TEST_F(IfaceTest, EnumeratedTypesAndTheirConstants)
{
    const CMicexEnumType* buySell = iface.FindEnumType(QStringLiteral("BUYSELL"));
    ASSERT_NE(buySell, nullptr);
    EXPECT_EQ(buySell->m_nWidth, 1);
    EXPECT_EQ(buySell->m_strCaption, QStringLiteral("Direction"));
    EXPECT_EQ(buySell->GetValueCode(0), QStringLiteral("B"));
    EXPECT_EQ(buySell->GetValueCode(1), QStringLiteral("S"));
    // An index outside the constants gives an empty text, for negative values too. Valid indexes
    // here are 0 and 1.
    EXPECT_EQ(buySell->GetValueCode(2), QString());
    EXPECT_EQ(buySell->GetValueCode(5), QString());
    EXPECT_EQ(buySell->GetValueCode(-1), QString());
    EXPECT_EQ(buySell->GetValueText(QStringLiteral("S")), QStringLiteral("Sell"));
    EXPECT_EQ(buySell->GetValueText(QStringLiteral("X")), QString());
    EXPECT_EQ(buySell->GetValueText(QString()), QString());
    // The code is compared without cutting blanks, so "B " is not B.
    EXPECT_EQ(buySell->GetValueText(QStringLiteral("B ")), QString());
    EXPECT_EQ(iface.FindEnumType(QStringLiteral("ORDSTATUS"))->m_nKind, 2);
    // Of two types with one name, a field and the interface find the first.
    EXPECT_EQ(iface.FindEnumType(QStringLiteral("DUP"))->m_strCaption, QStringLiteral("first"));
    EXPECT_EQ(iface.FindEnumType(QStringLiteral("DUP"))->GetValueText(QStringLiteral("AA")), QStringLiteral("first"));
    EXPECT_EQ(iface.FindEnumType(QStringLiteral("EMPTY"))->GetValueCode(0), QString());
    EXPECT_EQ(iface.FindEnumType(QStringLiteral("buysell")), nullptr);
}

TEST_F(IfaceTest, FindEnumValueSearchesEveryTypeOfTheName)
{
    struct Case {
        const char* type;
        const char* code;
        const char* constant;  // null: none
    };
    // The search goes on through later types of the same name until one of them has the code. "M"
    // is not in the first ORDSTATUS, so it is found in the second. "O" is in both, and the first
    // one wins. Blanks are cut from the stored names only, so a request that ends in blanks
    // matches nothing.
    const Case cases[] = {
        {"BUYSELL", "B", "B Buy"},
        {"ORDSTATUS", "O", "O Open"},       // the first type that has it
        {"ORDSTATUS", "M", "M Matched"},    // on past the type without it, to a name with trailing blanks
        {"ORDSTATUS  ", "O", nullptr},      // asked with blanks: no type name matches
        {"ORDSTATUS", "X", nullptr},
        {"ORDSTATUS", "", nullptr},
        {"NOSUCH", "B", nullptr},
        {"", "B", nullptr},
    };
    for (const Case& c : cases) {
        const QString* constant = iface.FindEnumValue(QLatin1String(c.type), QLatin1String(c.code));
        // Turning null into a visible text lets one comparison cover found and not found, without
        // reading through a null pointer.
        const QString found = constant ? *constant : QStringLiteral("(none)");
        EXPECT_EQ(found, c.constant ? QLatin1String(c.constant) : QLatin1String("(none)")) << c.type << "/" << c.code;
    }
}

TEST_F(IfaceTest, DisplayNameFallsBackToNameThenClassName)
{
    EXPECT_EQ(iface.FindTable(QStringLiteral("ORDERS"))->GetDisplayName(), QStringLiteral("Orders"));
    EXPECT_EQ(iface.FindTable(QStringLiteral("TRADES"))->GetDisplayName(), QStringLiteral("TRADES"));
    // A field outside any interface has neither caption nor name, so the last fallback applies.
    // The expected text is CMicexObject although the object is a CMicexField. As soon as a caption
    // is set, it takes precedence.
    CMicexField blank;
    EXPECT_EQ(blank.GetDisplayName(), QStringLiteral("CMicexObject"));
    blank.m_strCaption = QStringLiteral("Caption");
    EXPECT_EQ(blank.GetDisplayName(), QStringLiteral("Caption"));
}

TEST_F(IfaceTest, RemoveAllAndReloadLeaveNoStaleObjects)
{
    // RemoveAll must leave the interface usable, so the same object is loaded again afterwards.
    iface.RemoveAll();
    ExpectEmpty(iface);
    Load(iface, bytes);
    EXPECT_EQ(iface.m_tables.GetCount(), 8);
    // Loading again over a full interface replaces it instead of doubling it.
    Load(iface, bytes);
    EXPECT_EQ(iface.m_tables.GetCount(), 8);
    EXPECT_EQ(iface.m_enumTypes.GetCount(), 6);
    // The counts alone would not show old and new entries mixed up, so the whole content is
    // compared as well.
    EXPECT_EQ(DescribeIface(iface), description);
}

TEST_F(IfaceTest, OnlyTheStoredAttributeBitsAreKept)
{
    IfaceDescription d = description;
    // All 32 bits set. The loader has to reduce them to three flags of exactly 1 and ignore the
    // bits it does not know.
    d.tables[0].attributes = ~0;
    // All bits except one, on a field that was no key before. It has to become a key while its
    // other flag stays 0, which shows that the two bits are tested separately.
    d.tables[0].output[1].attributes = ~0 & ~FieldAttribute1;
    CMicexIface other;
    Load(other, WriteIfaceDescription(d));
    const CMicexMessage* orders = other.FindTable(QStringLiteral("ORDERS"));
    EXPECT_EQ(orders->m_bAttribute0, 1);
    EXPECT_EQ(orders->m_bAttribute1, 1);
    EXPECT_EQ(orders->m_bAttribute2, 1);
    EXPECT_EQ(orders->GetOutFields().GetAt(1)->m_bKey, 1);
    EXPECT_EQ(orders->GetOutFields().GetAt(1)->m_bAttribute1, 0);
}

// --- Malformed descriptions ---------------------------------------------------

TEST_F(IfaceTest, EveryTruncationIsRefusedAndLeavesTheInterfaceEmpty)
{
    // Covers each length from 0 up to one byte short of the whole. The description has no optional
    // tail, so none of these may load.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        CMicexIface cut;
        ExactBuffer buffer(bytes, n);
        EXPECT_THROW(cut.Load(buffer.begin(), buffer.end()), CFormatException) << "cut at " << n;
        // A cut near the end fails after most tables were already read, and those have to be
        // dropped again.
        ExpectEmpty(cut);
        // Stops at the first length that fails; otherwise one mistake would be reported for
        // hundreds of lengths.
        if (HasFailure())
            return;
    }
}

TEST_F(IfaceTest, CorruptedBytesNeverReadOutsideTheData)
{
    // Each byte flipped, and each position overwritten with a huge and a
    // negative 32-bit word: the load either succeeds or is refused cleanly.
    const int32_t words[] = {0x7FFFFFFF, -1, 0x01000000};
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        std::vector<QByteArray> variants;
        QByteArray flipped = bytes;
        flipped[i] = char(~flipped[i]);
        variants.push_back(flipped);
        for (int32_t word : words) {
            // A word has to fit completely, so the last three positions get only the flipped byte.
            if (i + 4 > bytes.size())
                break;
            QByteArray patched = bytes;
            // memcpy, because the position is usually not aligned for a 32-bit value.
            std::memcpy(patched.data() + i, &word, 4);
            variants.push_back(patched);
        }
        for (const QByteArray& v : variants) {
            CMicexIface corrupt;
            // A changed character in a caption still makes a valid description, so a load that
            // succeeds is accepted without looking at the result. An exception of another type
            // leaves the test body and fails the test.
            try {
                Load(corrupt, v);
            } catch (const CFormatException&) {
                ExpectEmpty(corrupt);
            }
        }
        if (HasFailure())
            return;
    }
}

// Writes the number in the machine's own byte order; on a little-endian machine 1 becomes the
// bytes 01 00 00 00. Descriptions are put together from these where the writer would not produce
// the wanted counts.
QByteArray Int32Bytes(int32_t v)
{
    QByteArray b(4, '\0');
    std::memcpy(b.data(), &v, 4);
    return b;
}

TEST(IfaceMalformed, BadCountsSizesAndLengthsAreRefused)
{
    const QByteArray header = WriteIfaceDescription(IfaceDescription{QStringLiteral("I"), QString(), {}, {}, {}})
                                  .left(4 + 1 + 4);  // name "I", empty caption
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Writes a valid table and then changes only its output field count, so the count and the
    // fields that really follow can disagree.
    auto table = [](int32_t fieldCount, const std::vector<FieldDescription>& fields) {
        IfaceDescription d{QStringLiteral("I"), QString(), {}, {{QStringLiteral("T"), QString(), 0, {}, fields}}, {}};
        QByteArray b = WriteIfaceDescription(d);
        // Patch the output count: after name, caption, 0 enum types, 1 table,
        // the table's name, caption, attributes and 0 input fields.
        const qsizetype at = 5 + 4 + 4 + 4 + 5 + 4 + 4 + 4;
        // The offset adds up to 34. With a count of 2 and one field present, only the 4 bytes of
        // the transaction count are left for the second field.
        std::memcpy(b.data() + at, &fieldCount, 4);
        return b;
    };
    // One more than the 256 fields a list may hold; the fields themselves are valid.
    std::vector<FieldDescription> fields257(257, FieldDescription{QStringLiteral("F"), QString(), 1, 0, 0, {}, {}});
    // Puts the same fields either on the input or on the output side, because the size limits have
    // to hold for both.
    const auto oneList = [](const std::vector<FieldDescription>& fields, bool input) {
        TableDescription t{QStringLiteral("T"), QString(), 0, {}, {}};
        (input ? t.input : t.output) = fields;
        return WriteIfaceDescription(IfaceDescription{QStringLiteral("I"), QString(), {}, {t}, {}});
    };
    const FieldDescription tooWide{QStringLiteral("W"), QString(), CMicexFields::MaxFieldSize + 1, 0, FieldKey, {}, {}};
    // Each field has a permitted width, and only their sum is too large. The division gives the
    // number of fields that still fit, and one is added.
    const std::vector<FieldDescription> tooLong(
        CMicexFields::MaxRecordSize / CMicexFields::MaxFieldSize + 1,
        FieldDescription{QStringLiteral("L"), QString(), CMicexFields::MaxFieldSize, 0, 0, {}, {}});
    // In the record past 2 GB, the sizes 0x7FFFFFF0 and 0x20 add up to 0x80000010, which turns
    // negative in a signed 32-bit number. A check made only after adding in 32 bits would let it
    // through.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"negative name length", Int32Bytes(-1)},
        {"name past the end", Int32Bytes(5) + "abc"},
        {"huge table count", header + Int32Bytes(0) + Int32Bytes(0x7FFFFFFF)},
        {"huge transaction count", header + Int32Bytes(0) + Int32Bytes(0) + Int32Bytes(1000)},
        {"field count past the data", table(2, {FieldDescription{QStringLiteral("F"), QString(), 1, 0, 0, {}, {}}})},
        {"257 fields", WriteIfaceDescription(IfaceDescription{
                           QStringLiteral("I"), QString(), {}, {{QStringLiteral("T"), QString(), 0, {}, fields257}}, {}})},
        {"negative field size",
         WriteIfaceDescription(IfaceDescription{QStringLiteral("I"), QString(), {},
                                                {{QStringLiteral("T"), QString(), 0, {}, {{QStringLiteral("F"), QString(), -4, 0, 0, {}, {}}}}},
                                                {}})},
        {"record past 2 GB",
         WriteIfaceDescription(IfaceDescription{QStringLiteral("I"), QString(), {},
                                                {{QStringLiteral("T"), QString(), 0, {},
                                                  {{QStringLiteral("A"), QString(), 0x7FFFFFF0, 0, 0, {}, {}},
                                                   {QStringLiteral("B"), QString(), 0x20, 0, 0, {}, {}}}}},
                                                {}})},
        {"output field wider than the cap", oneList({tooWide}, false)},
        {"input field wider than the cap", oneList({tooWide}, true)},
        {"2 GB key field", oneList({{QStringLiteral("K"), QString(), 0x7FFFFFF0, 0, FieldKey, {}, {}}}, false)},
        {"record longer than the cap", oneList(tooLong, false)},
        {"negative enum width",
         WriteIfaceDescription(IfaceDescription{QStringLiteral("I"), QString(), {{QStringLiteral("E"), QString(), -1, 0, {}}}, {}, {}})},
    };
    for (const Case& c : cases) {
        CMicexIface iface;
        ExactBuffer buffer(c.bytes, c.bytes.size());
        // The message names the case, since the same line runs for all of them.
        EXPECT_THROW(iface.Load(buffer.begin(), buffer.end()), CFormatException) << c.what;
        ExpectEmpty(iface);
    }
}

TEST(IfaceCounts, ZeroOrNegativeCountsAreEmptyListsAndTheRestIsRead)
{
    const QByteArray header = WriteIfaceDescription(IfaceDescription{QStringLiteral("I"), QString(), {}, {}, {}})
                                  .left(4 + 1 + 4);  // name "I", empty caption
    // Name, caption, attributes, the input fields and the output fields: one
    // field "F" of two bytes (name, caption, size, type, attributes, enum type).
    const auto tableT = [](int32_t inputCount, int32_t outputCount) {
        QByteArray b = Int32Bytes(1) + "T" + Int32Bytes(0) + Int32Bytes(0) + Int32Bytes(inputCount);
        b += Int32Bytes(outputCount);
        if (outputCount > 0)
            b += Int32Bytes(1) + "F" + Int32Bytes(0) + Int32Bytes(2) + Int32Bytes(0) + Int32Bytes(0) + Int32Bytes(0);
        return b;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        // A value of -1 means that this figure does not apply: without an enumerated type there
        // are no constants to count, and without a table there are no field lists.
        qsizetype enumTypes, constants, tables, inputFields, outputFields, transactions;
    };
    // INT32_MIN is the extreme case: negating it, or multiplying it by an entry size, would
    // overflow in 32 bits.
    for (int32_t none : {0, -1, INT32_MIN}) {
        // In each case one count is replaced by the empty value. What stands after it must still
        // be read from the right place, so the later counts show whether the loader skipped too
        // much or too little.
        const Case cases[] = {
            {"enum types", header + Int32Bytes(none) + Int32Bytes(1) + tableT(0, 1) + Int32Bytes(0), 0, -1, 1, 0, 1, 0},
            {"constants",
             header + Int32Bytes(1) + Int32Bytes(1) + "E" + Int32Bytes(0) + Int32Bytes(1) + Int32Bytes(0) +
                 Int32Bytes(none) + Int32Bytes(1) + tableT(0, 1) + Int32Bytes(0),
             1, 0, 1, 0, 1, 0},
            {"tables", header + Int32Bytes(0) + Int32Bytes(none) + Int32Bytes(0), 0, -1, 0, -1, -1, 0},
            {"input fields", header + Int32Bytes(0) + Int32Bytes(1) + tableT(none, 1) + Int32Bytes(0), 0, -1, 1, 0, 1, 0},
            {"output fields", header + Int32Bytes(0) + Int32Bytes(1) + tableT(0, none) + Int32Bytes(0), 0, -1, 1, 0, 0, 0},
            {"transactions", header + Int32Bytes(0) + Int32Bytes(1) + tableT(0, 1) + Int32Bytes(none), 0, -1, 1, 0, 1, 0},
        };
        for (const Case& c : cases) {
            // Adds the case and the count to each failure below, since the checks themselves carry
            // no message.
            SCOPED_TRACE(testing::Message() << c.what << " " << none);
            CMicexIface iface;
            ExactBuffer buffer(c.bytes, c.bytes.size());
            // ASSERT, because the checks below make sense only for an interface that loaded.
            ASSERT_NO_THROW(iface.Load(buffer.begin(), buffer.end()));
            EXPECT_EQ(iface.m_strName, QStringLiteral("I"));
            EXPECT_EQ(iface.m_enumTypes.GetCount(), c.enumTypes);
            if (c.constants >= 0) {
                EXPECT_EQ(iface.m_enumTypes.GetAt(0)->m_constants.size(), c.constants);
            }
            EXPECT_EQ(iface.m_tables.GetCount(), c.tables);
            if (c.tables > 0) {
                const CMicexMessage* t = iface.FindTable(QStringLiteral("T"));
                ASSERT_NE(t, nullptr);
                EXPECT_EQ(t->GetInFields().GetCount(), c.inputFields);
                EXPECT_EQ(t->GetOutFields().GetCount(), c.outputFields);
                if (c.outputFields > 0) {
                    // The size of field F is 2. A loader that had lost its place would read some
                    // other number here.
                    EXPECT_EQ(t->GetOutFields().GetRecordSize(), 2);
                }
            }
            EXPECT_EQ(iface.m_transactions.GetCount(), c.transactions);
        }
    }
}

TEST(IfaceMalformed, FieldListsHoldUpTo256Fields)
{
    std::vector<FieldDescription> fields;
    // Only the last field is a key. The key index therefore has to reach 255, the highest a full
    // list can give, without wrapping or being taken for -1.
    for (int i = 0; i < 256; ++i)
        fields.push_back({QStringLiteral("F%1").arg(i), QString(), 2, 0, i == 255 ? FieldKey : 0, {}, {}});
    CMicexIface iface;
    Load(iface, WriteIfaceDescription(IfaceDescription{
                    QStringLiteral("I"), QString(), {}, {{QStringLiteral("T"), QString(), 0, {}, fields}}, {}}));
    const CMicexFields& out = iface.FindTable(QStringLiteral("T"))->GetOutFields();
    ASSERT_EQ(out.GetCount(), 256);
    EXPECT_EQ(out.GetFieldByIndex(255)->m_strName, QStringLiteral("F255"));
    EXPECT_EQ(out.GetFieldByIndex(256), nullptr);
    EXPECT_EQ(out.GetRecordSize(), 512);
    EXPECT_EQ(out.GetLastKeyField(), 255);
    // 255 fields of 2 bytes lie in front of the last one, which puts it at offset 510 of the
    // 512-byte record.
    EXPECT_EQ(out.GetLastKeyOffset(), 510);
}

TEST(IfaceMalformed, FieldsAndRecordsUpToTheCapsLoad)
{
    // The widest record the caps allow: every field as wide as a field may be.
    const std::vector<FieldDescription> fields(
        CMicexFields::MaxRecordSize / CMicexFields::MaxFieldSize,
        FieldDescription{QStringLiteral("F"), QString(), CMicexFields::MaxFieldSize, 0, FieldKey, {}, {}});
    CMicexIface iface;
    Load(iface, WriteIfaceDescription(IfaceDescription{
                    QStringLiteral("I"), QString(), {}, {{QStringLiteral("T"), QString(), 0, fields, fields}}, {}}));
    const CMicexMessage* t = iface.FindTable(QStringLiteral("T"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetOutFields().GetRecordSize(), CMicexFields::MaxRecordSize);
    // Each field is a key, so the key is as long as the record. Key sizes up to the full record
    // cap must therefore be accepted.
    EXPECT_EQ(t->GetOutFields().GetKeySize(), CMicexFields::MaxRecordSize);
    EXPECT_EQ(t->GetInFields().GetRecordSize(), CMicexFields::MaxRecordSize);
}

TEST(IfaceMalformed, NoDataIsRefused)
{
    CMicexIface iface;
    EXPECT_THROW(iface.Load(nullptr, nullptr), CFormatException);
    const char bytes[4] = {};
    // The end lies before the beginning. The loader has to refuse this instead of taking the
    // negative distance for a huge size.
    EXPECT_THROW(iface.Load(bytes + 4, bytes), CFormatException);
    ExpectEmpty(iface);
}

TEST(IfaceMalformed, FailedLoadEmptiesAPreviouslyLoadedInterface)
{
    CMicexIface iface;
    const QByteArray good = WriteIfaceDescription(SampleDescription());
    Load(iface, good);
    ASSERT_GT(iface.m_tables.GetCount(), 0);
    // Half of the bytes is enough for the name and some entries to be read before the data ends,
    // so the failure comes in the middle of the work.
    ExactBuffer half(good, good.size() / 2);
    EXPECT_THROW(iface.Load(half.begin(), half.end()), CFormatException);
    // The failed load must bring back neither the earlier content nor the part just read.
    ExpectEmpty(iface);
    // Checked separately, because ExpectEmpty does not look at the interface's own name.
    EXPECT_TRUE(iface.m_strName.isEmpty());
}

} // namespace
