/*
 * Loads a gateway description into an interface object and binds replicas to its tables; a bound
 * replica keeps pointers to that object, which must outlive their use.
 */
#include "support/Replicas.h"

#include "tablemodel/TableBase.h"
#include "tools/testkit/IfaceWriter.h"

void LoadGatewayIface(gateway::Iface which, CMicexIface& iface)
{
    const QByteArray bytes = testkit::WriteIfaceDescription(gateway::DescribeIface(which));
    iface.Load(bytes.constData(), bytes.constData() + bytes.size());
}

bool BindReplica(CTableBase& replica, const CMicexIface& iface, const QString& tableName)
{
    const CMicexMessage* table = iface.FindTable(tableName);
    // An unknown table name leaves the replica as it was.
    if (!table)
        return false;
    replica.m_pIface = &iface;
    replica.m_pTable = table;
    replica.m_nTableCode = table->m_nTableCode;
    replica.m_strTableName = tableName;
    return true;
}
