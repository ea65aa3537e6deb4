#pragma once
// Bytes of the gateway protocol shared by the terminal's wire client and the
// local test gateway: the flags words, the request codes, and the encoders and
// decoders of integers, strings, blocks and header lines. Every message is a
// 32-bit total length, a 32-bit flags word and a 16-bit code followed by a
// little-endian payload.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>

namespace Wire {

// Flags word: the bits under the mask tell the layout, the others are switches.
inline constexpr uint32_t kLayoutMask = 0x7EF3FFFC;
inline constexpr uint32_t kSessionRequest = 0x7EF10078;
inline constexpr uint32_t kTableListRequest = 0x7EF10080;
inline constexpr uint32_t kWideResultReply = 0x7EF10084;
// Request: the sender may receive a compressed reply. Reply: the body is compressed.
inline constexpr uint32_t kFlagCompressedReply = 0x80000000u;
// Request: the body is compressed.
inline constexpr uint32_t kFlagCompressedRequest = 0x01000000u;
// Reply: the body is encrypted (not supported by the terminal).
inline constexpr uint32_t kFlagEncrypted = 0x2u;
inline constexpr uint32_t kFlagBit0 = 0x1u;

// Length, flags and code.
inline constexpr int kFrameHeaderSize = 10;
// Length, flags and the uncompressed length before a zlib stream.
inline constexpr int kCompressedHeaderSize = 12;
// A message is never compressed at this size or below.
inline constexpr int kMaxUncompressedOnly = 14;
// No message, compressed or inflated, may be larger than this.
inline constexpr uint32_t kMaxMessageSize = 256u * 1024u * 1024u;
// A string's length field cannot express more.
inline constexpr int kMaxStringBytes = 65535;

// Request codes.
enum : uint16_t {
    kLogin = 1,
    kLoginWithKey = 3,
    kReconnect = 5,
    kReenter = 6,
    kLoginWithKeyNewPassword = 7,
    kChangePasswordWithKey = 8,
    kLoginNewPassword = 9,
    kChangePassword = 11,
    kReconnect2 = 13,
    kMteConnect = 0x1000,
    kMteStructure = 0x1001,
    kTransaction = 0x1002,
    kOpenTable = 0x1003,
    kCloseTable = 0x1004,
    kRefreshTables = 0x1101,
    kCloseTables = 0x1104,
    kOpenTable2 = 0x1303,
    kCloseTable2 = 0x1304,
    kRefreshTables2 = 0x1401,
    kCloseTables2 = 0x1404,
    kCliStructure = 0x1501,
    kOpenTable3 = 0x1503,
    kCloseTable3 = 0x1504,
    kRefreshTables3 = 0x1601,
    kCloseTables3 = 0x1604,
    kChainedRefresh = 0x1605,
    kSignedFlag = 0x2000,
    kSignedTransaction = 0x3002,
};

// Login reply outcomes (in the reply's code field).
enum : uint16_t { kLoginAccepted = 1, kLoginRefused = 2, kLoginNewPasswordRequired = 5 };

// A reconnect reply's update reference when the gateway started a new session.
inline constexpr int kNewGatewaySession = 116;

// True for the refresh codes whose replies carry neither text nor time.
inline bool IsRefreshCode(uint16_t code)
{
    return code == kRefreshTables || code == kRefreshTables2 || code == kRefreshTables3;
}

inline bool IsWideResult(uint32_t flags)
{
    return (flags & kLayoutMask) == kWideResultReply;
}

// --- writing (appends to out) ---
void AppendInt16(QByteArray& out, uint16_t value);
void AppendInt32(QByteArray& out, int32_t value);
void AppendInt64(QByteArray& out, int64_t value);
// A length field: one byte below 255, else 0xFF and 16 bits below 0xFFFE,
// else 0xFF, 0xFFFF and 16 bits. Throws CSocketError above 65535.
void AppendLength(QByteArray& out, qsizetype length);
// A string of bytes already in code page 1251.
void AppendByteString(QByteArray& out, const QByteArray& bytes);
// A text, converted to code page 1251.
void AppendString(QByteArray& out, const QString& text);
// A block: 32-bit count and the bytes.
void AppendBlock(QByteArray& out, const char* data, qsizetype count);

void StoreInt32(char* at, int32_t value);
void StoreUInt32(char* at, uint32_t value);
uint32_t LoadUInt32(const char* at);
int32_t LoadInt32(const char* at);
uint16_t LoadUInt16(const char* at);

// --- reading: every read checks the end and fails (false) instead of overrunning ---
class CCursor {
public:
    CCursor(const char* begin, const char* end) : m_pos(begin), m_end(end) {}
    bool ReadBytes(void* dst, qsizetype count);
    bool Skip(qsizetype count);
    bool ReadUInt16(uint16_t& value);
    bool ReadInt32(int32_t& value);
    bool ReadInt64(int64_t& value);
    // A length field; the two-byte-character marker gives -1.
    bool ReadLength(int& length);
    // A string; two-byte-character strings are read as UTF-16LE.
    bool ReadString(QString& text);
    // The raw code page 1251 bytes of a string (two-byte strings as UTF-16LE bytes).
    bool ReadByteString(QByteArray& bytes);
    // A 32-bit count and that many bytes; a count of 0 or less gives no bytes.
    bool ReadBlock(QByteArray& bytes);
    qsizetype Left() const { return m_end - m_pos; }
    const char* Position() const { return m_pos; }

private:
    const char* m_pos;
    const char* m_end;
};

// Deflate never packs more than 1032 bytes into one: a compressed body that
// announces more than that many times its own size (plus one) lies.
inline constexpr qsizetype kMaxInflateRatio = 1032;

// Inflates the zlib stream [data, data + size), which announced `expected`
// bytes, appending them to `out`. The buffer grows with what the stream
// gives, never past the announcement: a short body that announces a large
// message costs what it brings, not what it announces. False with the
// reason ("bad length" for an announcement the body cannot give, zlib's
// text, or "length mismatch" for a stream that gives more or fewer bytes);
// `out` then holds an unspecified part.
bool InflateAppend(const char* data, qsizetype size, qsizetype expected, QByteArray& out, QString& error);

// Header lines: "key:value" each ended by a line feed. Blanks and tabs after
// the colon are skipped, a line without a colon is skipped, a repeated key
// replaces the earlier value; a carriage return stays in the value.
bool ParseHeaderLine(const QString& text, qsizetype& position, QHash<QString, QString>& map);
void ParseHeaderLines(const QString& text, QHash<QString, QString>& map);

} // namespace Wire

// Text of a zlib result code, for "Compress Failed: %s" and the like.
QString ZlibErrorText(int32_t code);
