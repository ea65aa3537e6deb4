#pragma once
// One request to the gateway and its decoded reply. The sender owns both for
// one exchange; the wire client turns a CRequest into bytes and the reply's
// bytes into a CReply.
#include "core/DataArray.h"
#include "platform/Object.h"

#include <QHash>
#include <QString>
#include <cstdint>

class CRequestSocket;
class CGatewayClient;
struct LoginValues;

// The byte block of a request: a table-handle list or a signature.
class CTableArray : public CDataArray {
public:
    VL_DECLARE_RUNTIME_CLASS(CTableArray)
    CTableArray() = default;
    ~CTableArray() override = default;
    void Copy(const CDataArray& other) { CDataArray::operator=(other); }
};

class CRequest : public CObject {
public:
    VL_DECLARE_RUNTIME_CLASS(CRequest)

    // A session request built by the session (transactions): its ids and all
    // four login-granted wire switches, read under its request-words lock.
    explicit CRequest(const CRequestSocket& session);
    // The same from the login's values (the worker's keep-alive).
    explicit CRequest(const LoginValues& login);
    // A session request built by the worker: the wire client's ids and its
    // two compression switches only.
    explicit CRequest(const CGatewayClient& client);
    ~CRequest() override = default;

    void AddHeader(const QString& key, const QString& value);
    void AddHeaderInt(const QString& key, int value);

    uint32_t m_nFlags = 0;
    uint16_t m_nCode = 0;
    int32_t m_nClientID = 0;
    int32_t m_nConnection = 0;
    int32_t m_nTerminalID = 0;
    int32_t m_nWord4 = 0;
    int32_t m_nCapabilities = 0;
    QString m_sName;
    QString m_sParams;
    QString m_sLogin;
    QString m_sPassword;
    QString m_sHeader;
    CTableArray m_tableBlock;
    CDataArray m_keyBlock;
    CDataArray m_newPasswordBlock;
    CDataArray m_keyBlock2;
    int32_t m_nSignatureWord = 0;
    CTableArray m_signature;
};

class CReply : public CObject {
public:
    VL_DECLARE_RUNTIME_CLASS(CReply)

    // Code 0, result 0, empty text and data, time = now.
    CReply();
    ~CReply() override = default;

    // Empties the header map and fills it from the text, line by line.
    void ParseHeaders();
    // Parses the line at the position and moves past its line feed; true
    // when the line held a key.
    bool ParseLine(const QString& text, qsizetype& position);
    QString GetHeader(const QString& key) const;
    QString GetHeaderOr(const QString& key, const QString& defaultValue) const;

    uint16_t m_nCode = 0;
    int64_t m_nResult = 0;
    QString m_sText;
    int32_t m_nReserved = 0;
    int32_t m_nSessionID = 0;
    int64_t m_tTime = 0;
    int32_t m_nUpdateRef = 0;
    CDataArray m_data;
    QHash<QString, QString> m_headers;
};

// What a transaction's reply says: the result, the text shown for it (the
// reply's message, at most 1023 bytes of code page 1251, or the terminal's
// own text of the result) and the reply's "Numbers" header.
int64_t ReadTransactionReply(const CReply& reply, QString& resultText, QString& numbers);
