#include "session/Request.h"

#include "session/GatewayClient.h"
#include "session/RequestSocket.h"
#include "session/WireFormat.h"

#include <ctime>

CRequest::CRequest(const CRequestSocket& session)
    : m_nFlags(Wire::kSessionRequest)
    , m_nClientID(session.m_nClientID)
    , m_nTerminalID(session.m_nTerminalID)
{
    if (session.m_bRight11)
        m_nFlags |= Wire::kFlagCompressedReply;
    if (session.m_bRight10)
        m_nFlags |= Wire::kFlagCompressedRequest;
    if (session.m_bRight13)
        m_nFlags |= Wire::kFlagEncrypted;
    if (session.m_bRight12)
        m_nFlags |= Wire::kFlagBit0;
}

CRequest::CRequest(const CGatewayClient& client)
    : m_nFlags(Wire::kSessionRequest)
    , m_nClientID(client.m_nClientID)
    , m_nTerminalID(client.m_nTerminalID)
{
    if (client.m_bCompressedReplies)
        m_nFlags |= Wire::kFlagCompressedReply;
    if (client.m_bCompressedRequests)
        m_nFlags |= Wire::kFlagCompressedRequest;
}

void CRequest::AddHeader(const QString& key, const QString& value)
{
    m_sHeader += key;
    m_sHeader += QLatin1Char(':');
    m_sHeader += value;
    m_sHeader += QLatin1Char('\n');
}

void CRequest::AddHeaderInt(const QString& key, int value)
{
    AddHeader(key, QString::number(value));
}

CReply::CReply()
    : m_tTime(static_cast<int64_t>(std::time(nullptr)))
{
}

void CReply::ParseHeaders()
{
    Wire::ParseHeaderLines(m_sText, m_headers);
}

bool CReply::ParseLine(const QString& text, qsizetype& position)
{
    return Wire::ParseHeaderLine(text, position, m_headers);
}

QString CReply::GetHeader(const QString& key) const
{
    return m_headers.value(key);
}

QString CReply::GetHeaderOr(const QString& key, const QString& defaultValue) const
{
    const auto it = m_headers.constFind(key);
    return it == m_headers.constEnd() ? defaultValue : it.value();
}
