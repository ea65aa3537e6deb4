/*
 * Builds the value bytes and bound replicas that the table suites decode, and checks widths and
 * cursors on the way. Apply sends one field straight to SetRowField, while Load, Bind and
 * ApplyBlock follow the longer path from a written description to a parsed block. Bind keeps the
 * address of the description, which therefore has to outlive the list.
 */
#include "support/RowTesting.h"

#include "core/iface/CodeDictionary.h"


namespace rowtest {

QByteArray Fixed(int64_t mantissa, uint8_t decimals)
{
    return LE(mantissa) + QByteArray(1, char(decimals));
}

QByteArray Padded(const char* text, int width)
{
    QByteArray bytes(text);
    // Cutting first keeps the blank count from going negative: ABCDE at width 3 gives ABC with no
    // blanks.
    bytes = bytes.left(width);
    return bytes + QByteArray(width - bytes.size(), ' ');
}

int32_t Code(int32_t tableCode, const char* name)
{
    const int32_t code = ResolveFieldCode(tableCode, QString::fromLatin1(name));
    EXPECT_NE(code, 0) << name << " in table " << tableCode;
    return code;
}

int Apply(CTableList& list, CItem& row, int32_t code, const QByteArray& value, int32_t type)
{
    CMicexField field;
    field.m_nCode = code;
    field.m_nSize = int32_t(value.size());
    field.m_nType = type;
    int width = field.m_nSize;
    const int r = CTableList::SetRowField(&list, &row, &field, value.constData(), width);
    EXPECT_EQ(width, field.m_nSize) << "FieldCode " << code;
    return r;
}

std::unique_ptr<CMicexIface> Load(const testkit::IfaceDescription& description)
{
    const QByteArray bytes = testkit::WriteIfaceDescription(description);
    auto iface = std::make_unique<CMicexIface>();
    iface->Load(bytes.constData(), bytes.constData() + bytes.size());
    return iface;
}

void Bind(CTableList& list, const CMicexIface& iface, const char* table, int mode)
{
    list.m_pIface = &iface;
    list.m_pTable = iface.FindTable(QString::fromLatin1(table));
    // Returns before the null table is read below, but only out of Bind: the caller runs on with
    // code and mode not yet set.
    ASSERT_NE(list.m_pTable, nullptr) << table;
    list.m_nTableCode = list.m_pTable->m_nTableCode;
    list.m_bPositional = list.m_pTable->m_bAttribute1;
    list.m_bClearAllowed = list.m_pTable->m_bAttribute2;
    list.m_nIfaceMode = mode;
}

int ApplyBlock(CTableList& list, const QByteArray& block, int reset)
{
    const char* cursor = block.constData();
    const int r = list.ParseData(cursor, block.constData() + block.size(), reset);
    EXPECT_EQ(cursor, r ? block.constData() + block.size() : block.constData());
    return r;
}

} // namespace rowtest
