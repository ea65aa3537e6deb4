#pragma once
// The gateway's side of the wire: decoding a request message (inflating a
// compressed body) and encoding a reply (compressing it when the request
// allows). Malformed input gives an error text, never a crash.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>

namespace gateway {

// Requests larger than this are refused (the terminal's are small).
inline constexpr uint32_t kMaxRequestSize = 64u * 1024u * 1024u;

struct Request {
    uint32_t flags = 0;
    uint16_t code = 0;
    uint32_t wireLength = 0;      // as received
    uint32_t length = 0;          // after inflation
    bool compressed = false;
    bool sessionLayout = false;   // else table-list layout
    int32_t clientId = 0;
    int32_t connection = 0;
    int32_t terminalId = 0;
    int32_t word4 = 0;
    int32_t capabilities = 0;
    QString name;
    QByteArray nameBytes;         // code page 1251 as sent
    QString params;
    QByteArray paramsBytes;
    QString login;
    QString password;
    QByteArray keyBlock;          // first key block
    QByteArray secondBlock;       // second key block, or the new-password block
    QString header;
    QHash<QString, QString> headers;
    int32_t signatureWord = 0;
    QByteArray signature;
    QByteArray tableBlock;
    int32_t updateRef = 0;        // chained refresh

    bool AllowsCompressedReply() const;
};

// Decodes a whole message (length word included). False with a reason when
// the bytes do not follow the layout; a message with bytes left over after
// its last field is malformed too.
bool DecodeRequest(const QByteArray& message, Request& request, QString& error);

struct Reply {
    uint16_t code = 0;
    int64_t result = 0;
    bool wideResult = false;      // the 64-bit result variant
    QString text;                 // header lines or a message
    bool wideText = false;        // send the text as two-byte characters
    int32_t reserved = 0;
    int32_t sessionId = 0;
    int64_t time = 0;
    int32_t updateRef = 0;
    QByteArray data;
};

struct EncodeOptions {
    bool compress = false;        // the request allowed a compressed reply
    bool forceCompress = false;   // compress even when it does not pay
    bool corruptZlib = false;     // damage the zlib stream (implies compress)
    bool encryptedBit = false;    // set reply bit 1
};

// The message of a reply to a request with the given code (refresh replies
// carry neither text nor time).
QByteArray EncodeReply(const Reply& reply, const EncodeOptions& options);

} // namespace gateway
