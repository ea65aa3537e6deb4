/*
 * Builds a one-table interface description in memory, loads it, and fills a replica by parsing a
 * block written for that same table, so the rows go through ParseData. The constructor does all
 * the work, and Row only reads what it left. The replica points into the loaded interface, which
 * therefore has to outlive it.
 */
#include "support/TableOfRows.h"

#include <gtest/gtest.h>

namespace fake {

TableOfRows::TableOfRows(const char* tableName, std::vector<testkit::FieldDescription> fields,
                         const std::vector<testkit::RowValues>& rows)
{
    testkit::IfaceDescription d;
    d.name = QStringLiteral("Exchange");
    d.tables = {testkit::TableDescription{QString::fromLatin1(tableName), {}, testkit::TableClearable, {}, std::move(fields)}};
    const QByteArray bytes = testkit::WriteIfaceDescription(d);
    m_iface = std::make_unique<CMicexIface>();
    m_iface->Load(bytes.constData(), bytes.constData() + bytes.size());

    // m_iface is declared before m_replica in the class, so it is destroyed after the replica that
    // points at it.
    m_replica.m_pIface = m_iface.get();
    m_replica.m_pTable = m_iface->FindTable(QString::fromLatin1(tableName));
    if (!m_replica.m_pTable) {
        // A constructor cannot use the ASSERT macros, so an unknown table is recorded as a failure
        // and the replica stays empty.
        ADD_FAILURE() << "no table " << tableName;
        return;
    }
    m_replica.m_nTableCode = m_replica.m_pTable->m_nTableCode;
    m_replica.m_strTableName = QString::fromLatin1(tableName);
    m_replica.m_bClearAllowed = 1;
    m_replica.m_nIfaceMode = 2;
    if (rows.empty())
        return;
    testkit::BlockWriter writer(*m_replica.m_pTable, false);
    for (const testkit::RowValues& r : rows)
        writer.FullRow(r);
    const QByteArray block = writer.Block(true);
    const char* cursor = block.constData();
    EXPECT_EQ(m_replica.ParseData(cursor, block.constData() + block.size(), 0), 1)
        << tableName << ": " << m_replica.m_strError.toStdString();
    // Some tables add a total row of their own.
    EXPECT_GE(m_replica.GetCount(), qsizetype(rows.size())) << tableName;
}

CItem& TableOfRows::Row(qsizetype position) const
{
    CItem* row = m_replica.GetAt(position);
    if (!row)
        throw std::out_of_range("no such row");
    return *row;
}

} // namespace fake
