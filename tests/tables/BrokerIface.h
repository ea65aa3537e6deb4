/*
 * Builds a table description in memory, writes it out as bytes and parses those with
 * CMicexIface::Load, so the table and field definitions come from the loader itself. A Replica
 * then binds to one table of that interface and takes row blocks through ParseData, while Decode
 * skips the blocks and hands one value to SetRowField. The interface must outlive its replicas,
 * which hold plain pointers into it. The text flag of LoadIface and the mode of Replica are set
 * separately, so a test has to pass a matching pair.
 */
#pragma once
// A small broker-server interface description for the position, holding,
// client and depository row tests, in binary or text field types, loaded the
// way the session loads it.
#include "core/iface/MicexIface.h"
#include "tables/TableList.h"
#include "tools/testkit/IfaceWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace broker {

// Binary: int32 type 18, int64 type 19, byte 16, text 26. Text mode: integer
// text (type 1) of 10 or 20 digits, text type 0.
inline testkit::FieldDescription Field(const char* name, char kind, bool textMode, bool key = false)
{
    testkit::FieldDescription f;
    f.name = QString::fromLatin1(name);
    switch (kind) {
    case 'i': f.size = textMode ? 10 : 4; f.type = textMode ? 1 : 18; break;
    case 'l': f.size = textMode ? 20 : 8; f.type = textMode ? 1 : 19; break;
    case 'b': f.size = 1; f.type = textMode ? 1 : 16; break;
    // This kind ignores textMode: the field stays a four-byte word of type 18 in both modes.
    case 'n': f.size = 4; f.type = 18; break;  // a nested group: the length word leads
    default: f.size = 10; f.type = textMode ? 0 : 26; break;
    }
    f.attributes = key ? testkit::FieldKey : 0;
    return f;
}

inline std::unique_ptr<CMicexIface> LoadIface(bool textMode = false)
{
    auto F = [textMode](const char* name, char kind, bool key = false) { return Field(name, kind, textMode, key); };
    testkit::IfaceDescription d;
    d.name = QStringLiteral("Broker Structure");
    d.tables = {
        {QStringLiteral("POSITIONS"), {}, testkit::TableClearable, {},
         {F("CLIENTID", 'i', true), F("TAG", 't'), F("ACCCODE", 't'), F("FREE", 'l'), F("FREE2", 'l'),
          F("OPENBAL", 'l'), F("PREVLIMIT", 'l'), F("CURRENTPOS", 'l'), F("CBPLIMIT", 'l'), F("TNMONEY", 'n')}},
        {QStringLiteral("MONEY"), {}, 0, {},
         {F("TN", 'i'), F("CLIENTID", 'i'), F("OPENBAL", 'l'), F("CURRENTPOS", 'l'), F("MARGINLEVEL", 'i'),
          F("REVID", 'l')}},
        {QStringLiteral("SHARES"), {}, 0, {},
         {F("TN", 'i'), F("CLIENTID", 'i'), F("SECCODE", 't'), F("OPENBAL", 'l'), F("CURRENTPOS", 'l')}},
        {QStringLiteral("HOLDING"), {}, testkit::TableClearable, {},
         {F("CLIENTID", 'i', true), F("SECCODE", 't', true), F("OPENBAL", 'l'), F("STARTNET", 'l'),
          F("CURRENTPOS", 'l'), F("QTYNET", 'l'), F("OPENBUYS", 'l'), F("PLANNEDPOSBUY", 'l'),
          F("TNSHARES", 'n')}},
        {QStringLiteral("SVR_CLIENTS"), {}, testkit::TableClearable, {},
         {F("CLIENTID", 'i', true), F("LOGIN", 't'), F("FULLNAME", 't'), F("FREE", 'l'), F("ROWSTATE", 'b'),
          F("TNMONEY", 'n')}},
        {QStringLiteral("SVR_POSITIONS"), {}, testkit::TableClearable, {},
         {F("CLIENTID", 'i', true), F("SECCODE", 't', true), F("CURRENTPOS", 'l')}},
        {QStringLiteral("DEPOACCOUNTS"), {}, 0, {},
         {F("CLIENTID", 'i', true), F("DEPOID", 't', true), F("TRDACCID", 't')}},
    };
    // The buffer is freed on return while the interface lives on, so the loaded interface may not
    // point into it.
    const QByteArray bytes = testkit::WriteIfaceDescription(d);
    auto iface = std::make_unique<CMicexIface>();
    iface->Load(bytes.constData(), bytes.constData() + bytes.size());
    return iface;
}

// A replica that deletes its rows, bound as the session binds one.
struct Replica : CTableList {
    Replica(const CMicexIface& iface, const char* table, int mode = 2)
    {
        m_pIface = &iface;
        m_pTable = iface.FindTable(QString::fromLatin1(table));
        EXPECT_NE(m_pTable, nullptr) << table;
        // EXPECT_NE records the failure but lets the constructor run on, so an unknown table name
        // must be kept from the dereference here.
        if (m_pTable) {
            m_nTableCode = m_pTable->m_nTableCode;
            m_bPositional = m_pTable->m_bAttribute1;
            m_bClearAllowed = m_pTable->m_bAttribute2;
        }
        m_nIfaceMode = mode;
    }
    ~Replica() override { RemoveAllRows(); }

    int Apply(const QByteArray& block, int reset = 0)
    {
        // The cursor is a local variable: where it stands after parsing is dropped, and the caller
        // gets just the return value.
        const char* cursor = block.constData();
        return ParseData(cursor, block.constData() + block.size(), reset);
    }
};

// One field value straight through the decoder.
inline int Decode(CTableList& list, CItem& row, int32_t fieldCode, const QByteArray& bytes, int32_t type = 0)
{
    // The value's own length serves as field size and width, so four bytes make a four-byte field;
    // no bound table is needed to build it.
    CMicexField field;
    field.m_nCode = fieldCode;
    field.m_nSize = int32_t(bytes.size());
    field.m_nType = type;
    int width = field.m_nSize;
    return CTableList::SetRowField(&list, &row, &field, bytes.constData(), width);
}

// Copies the value's bytes as they lie in memory, which is little-endian on a little-endian host:
// LE<int32_t>(1234) gives D2 04 00 00.
template <class T>
QByteArray LE(T value)
{
    QByteArray b(int(sizeof(T)), '\0');
    std::memcpy(b.data(), &value, sizeof(T));
    return b;
}

} // namespace broker
