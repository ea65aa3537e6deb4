// The open-table list as the worker keeps it: its entries, their names,
// their release and the close lists sent when the worker stops. The polling
// round is in TablePolling.cpp, the reconnection and the password change in
// Reconnect.cpp.
#include "session/GatewayClient.h"
#include "session/OpenTables.h"

#include "core/LogSettings.h"
#include "core/LogTrace.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "session/SessionTrace.h"
#include "session/StandardTables.h"
#include "session/WireFormat.h"

std::atomic<int32_t> TABLEHANDLE::s_nextUid{0};

TABLEHANDLE::TABLEHANDLE(int32_t connection_, CTableBase* replica_, int32_t tableId_, QString tableName_,
                         QString params_, int32_t maxSize_, int32_t active_, int32_t openAtStart_, int32_t flagR_,
                         int32_t refresh_)
    : uid(s_nextUid.fetch_add(1) + 1)
    , connection(connection_)
    , tableName(std::move(tableName_))
    , params(std::move(params_))
    , tableId(tableId_)
    , replica(replica_)
    , active(active_)
    , openAtStart(openAtStart_)
    , flagR(flagR_)
    , refresh(refresh_)
    , maxSize(maxSize_)
{
}

QString GetTableNameById(int32_t tableId)
{
    for (const TableIdName& entry : TableIdNames())
        if (entry.id == tableId)
            return QString::fromLatin1(entry.name);
    return QString();
}

int CGatewayClient::CloseAllTables()
{
    if (TraceLock())
        LogTrace(QStringLiteral("**R3** CloseAllTables"));
    // The count of a list is one byte: more open tables go in more lists.
    std::vector<QByteArray> lists(1, QByteArray(1, '\0'));
    if (m_pSession) {
        CReadWriteLockGuard guard(m_pSession->m_openTablesLock, CReadWriteLockGuard::Write);
        for (const auto& entry : m_pSession->m_openTables) {
            if (!entry->replica || !entry->opened)
                continue;
            if (static_cast<uint8_t>(lists.back()[0]) == kMaxTablesPerList)
                lists.emplace_back(1, '\0');
            QByteArray& list = lists.back();
            Wire::AppendInt32(list, entry->serverHandle);
            list[0] = static_cast<char>(static_cast<uint8_t>(list[0]) + 1);
            entry->opened = 0;
        }
    }
    // Sent even when nothing is open.
    for (const QByteArray& list : lists)
        CloseTables(m_nConnection, list, 2);
    return 1;
}

int CGatewayClient::ReleaseAllTables()
{
    if (TraceLock())
        LogTrace(QStringLiteral("**W3** ReleaseAllTables"));
    if (m_pSession) {
        CReadWriteLockGuard guard(m_pSession->m_openTablesLock, CReadWriteLockGuard::Write);
        m_pSession->m_openTables.clear();
    }
    return 1;
}
