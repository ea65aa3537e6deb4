/*
 * Fills a request's flag word and ids from the session, the login values or the wire client, and
 * gathers its headers as text lines. The first two sources share one mapping of switches to flags,
 * while the wire client contributes its compression switches alone. For a reply, the getters look
 * only in the header map, so the text has to be parsed before they find anything.
 */
#include "session/Request.h"

#include "session/GatewayClient.h"
#include "session/Login.h"
#include "session/RequestSocket.h"
#include "session/WireFormat.h"

#include <ctime>
#include <mutex>

namespace {

uint32_t SessionFlags(int right10, int right11, int right12, int right13)
{
    uint32_t flags = Wire::kSessionRequest;
    if (right11)
        flags |= Wire::kFlagCompressedReply;
    if (right10)
        flags |= Wire::kFlagCompressedRequest;
    if (right13)
        flags |= Wire::kFlagEncrypted;
    if (right12)
        flags |= Wire::kFlagBit0;
    return flags;
}

} // namespace

CRequest::CRequest(const CRequestSocket& session)
{
    // One lock covers the flags and both ids, so a login applied at the same moment cannot mix old
    // ids with new switches. This is why they are assigned here and not in an initializer list.
    std::lock_guard guard(session.m_requestWordsLock);
    m_nFlags = SessionFlags(session.m_bRight10, session.m_bRight11, session.m_bRight12, session.m_bRight13);
    m_nClientID = session.m_nClientID;
    m_nTerminalID = session.m_nTerminalID;
}

CRequest::CRequest(const LoginValues& login)
    : m_nFlags(SessionFlags(login.m_bRight10, login.m_bRight11, login.m_bRight12, login.m_bRight13))
    , m_nClientID(login.m_nClientID)
    , m_nTerminalID(login.m_nTerminalID)
{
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
    // A header that is present but empty returns its empty value; the default stands in only for
    // an absent key.
    const auto it = m_headers.constFind(key);
    return it == m_headers.constEnd() ? defaultValue : it.value();
}
