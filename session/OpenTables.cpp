// The open-table list as the worker keeps it: its entries, their release and
// the close list sent when the worker stops. The opening and refreshing of
// the tables themselves (the polling round) and the order books charts ask
// for are the worker's next steps; the worker already calls them at the right
// places, and here they do nothing beyond what an empty open-table list asks.
#include "session/GatewayClient.h"
#include "session/OpenTables.h"

#include "core/LogSettings.h"
#include "core/LogTrace.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "session/SessionTrace.h"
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

int CGatewayClient::InitAllTables()
{
    ReleaseAllTables();
    return 1;
}

int CGatewayClient::RefreshAllTables(int firstPass)
{
    (void)firstPass;
    return 0;
}

int CGatewayClient::OpenPendingOrderbooks()
{
    return 0;
}

int CGatewayClient::CloseAllTables()
{
    if (TraceLock())
        LogTrace(QStringLiteral("**R3** CloseAllTables"));
    QByteArray list(1, '\0');
    int count = 0;
    if (m_pSession) {
        CReadWriteLockGuard guard(m_pSession->m_openTablesLock, 1);
        for (const auto& entry : m_pSession->m_openTables) {
            if (!entry->replica || !entry->opened || count == 255)
                continue;
            Wire::AppendInt32(list, entry->serverHandle);
            entry->opened = 0;
            ++count;
        }
    }
    list[0] = static_cast<char>(count);

    CRequest request(*this);
    request.m_nFlags = Wire::kTableListRequest | (request.m_nFlags & (Wire::kFlagCompressedReply | Wire::kFlagCompressedRequest));
    request.m_nCode = Wire::kCloseTables3;
    request.m_tableBlock.Append(list);
    CReply reply;
    Execute(request, reply);
    return 1;
}

int CGatewayClient::ReleaseAllTables()
{
    if (TraceLock())
        LogTrace(QStringLiteral("**W3** ReleaseAllTables"));
    if (m_pSession) {
        CReadWriteLockGuard guard(m_pSession->m_openTablesLock, 2);
        m_pSession->m_openTables.clear();
    }
    return 1;
}
