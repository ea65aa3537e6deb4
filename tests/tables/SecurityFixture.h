#pragma once
// A small exchange description with the securities tables, loaded the way
// the session loads it, and helpers to apply blocks to a replica.
#include "core/iface/MicexIface.h"
#include "tables/TableList.h"
#include "tools/testkit/IfaceWriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace secfixture {

inline testkit::FieldDescription F(const char* name, int size, int type, bool key = false)
{
    testkit::FieldDescription f;
    f.name = QString::fromLatin1(name);
    f.size = size;
    f.type = type;
    f.attributes = key ? testkit::FieldKey : 0;
    return f;
}

// SECURITIES and CROSSRATES keyed by board and code, binary types.
inline std::unique_ptr<CMicexIface> LoadIface()
{
    testkit::IfaceDescription d;
    d.name = QStringLiteral("MICEX Structure");
    const std::vector<testkit::FieldDescription> fields{F("SECBOARD", 4, 26, true), F("SECCODE", 12, 26, true),
        F("SHORTNAME", 10, 26), F("SECID", 4, 18), F("DECIMALS", 1, 16), F("LAST", 4, 18), F("BID", 4, 18),
        F("OFFER", 4, 18), F("QTY", 4, 18), F("FACEVALUE", 8, 19), F("ROWSTATE", 1, 16)};
    d.tables = {testkit::TableDescription{QStringLiteral("SECURITIES"), {}, testkit::TableClearable, {}, fields},
                testkit::TableDescription{QStringLiteral("CROSSRATES"), {}, 0, {}, fields}};
    const QByteArray bytes = testkit::WriteIfaceDescription(d);
    auto iface = std::make_unique<CMicexIface>();
    iface->Load(bytes.constData(), bytes.constData() + bytes.size());
    return iface;
}

// Binds the replica as the session does (mode 2: binary values).
inline void Bind(CTableList& list, const CMicexIface& iface, const char* table, int mode = 2)
{
    list.m_pIface = &iface;
    list.m_pTable = iface.FindTable(QString::fromLatin1(table));
    ASSERT_NE(list.m_pTable, nullptr);
    list.m_nTableCode = list.m_pTable->m_nTableCode;
    list.m_bPositional = list.m_pTable->m_bAttribute1;
    list.m_bClearAllowed = list.m_pTable->m_bAttribute2;
    list.m_nIfaceMode = mode;
}

inline int Apply(CTableList& list, const QByteArray& block, int reset = 0)
{
    const char* cursor = block.constData();
    return list.ParseData(cursor, block.constData() + block.size(), reset);
}

} // namespace secfixture
