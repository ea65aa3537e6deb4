/*
 * Turns integers, strings, blocks and header lines into the protocol's bytes and back, and
 * inflates compressed bodies. The writers build on one another and append to the caller's array,
 * while CCursor moves through a range it does not own. Bytes are put together with shifts, so the
 * result does not depend on the host's byte order. A composite read that fails may already have
 * consumed its length field, so after a false the position is not a place to go on from.
 */
#include "session/WireFormat.h"

#include "core/Cp1251.h"
#include "session/SocketError.h"

#include <cstring>
#include <zlib.h>

#include <algorithm>

namespace Wire {

// Low byte first: 0x1234 goes out as 34 12.
void AppendInt16(QByteArray& out, uint16_t value)
{
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    out.append(bytes, 2);
}

// Needs four writable bytes at `at`; no alignment is required, since each is stored singly.
void StoreUInt32(char* at, uint32_t value)
{
    at[0] = static_cast<char>(value & 0xFF);
    at[1] = static_cast<char>((value >> 8) & 0xFF);
    at[2] = static_cast<char>((value >> 16) & 0xFF);
    at[3] = static_cast<char>((value >> 24) & 0xFF);
}

void StoreInt32(char* at, int32_t value)
{
    StoreUInt32(at, static_cast<uint32_t>(value));
}

uint32_t LoadUInt32(const char* at)
{
    // Unsigned on purpose: a signed char of 0x80 or above would be sign-extended and set all the
    // higher bits of the result.
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

int32_t LoadInt32(const char* at)
{
    return static_cast<int32_t>(LoadUInt32(at));
}

uint16_t LoadUInt16(const char* at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

void AppendInt32(QByteArray& out, int32_t value)
{
    char bytes[4];
    StoreInt32(bytes, value);
    out.append(bytes, 4);
}

// The low half goes first, which makes the eight bytes little-endian as a whole; ReadInt64 joins
// them in the same order.
void AppendInt64(QByteArray& out, int64_t value)
{
    const auto v = static_cast<uint64_t>(value);
    AppendInt32(out, static_cast<int32_t>(static_cast<uint32_t>(v & 0xFFFFFFFFu)));
    AppendInt32(out, static_cast<int32_t>(static_cast<uint32_t>(v >> 32)));
}

void AppendLength(QByteArray& out, qsizetype length)
{
    // Checked before anything is appended, so `out` is unchanged when this throws.
    if (length < 0 || length > kMaxStringBytes)
        throw CSocketError(QStringLiteral("String too long: %1 bytes (at most %2)").arg(length).arg(kMaxStringBytes));
    // 254 becomes FE, 300 becomes FF 2C 01, and 65534 becomes FF FF FF FE FF. The words 0xFFFE and
    // 0xFFFF are markers to ReadLength, which is why those two lengths need the longest form.
    if (length < 0xFF) {
        out.append(static_cast<char>(length));
    } else if (length < 0xFFFE) {
        out.append(static_cast<char>(0xFF));
        AppendInt16(out, static_cast<uint16_t>(length));
    } else {
        out.append(static_cast<char>(0xFF));
        AppendInt16(out, 0xFFFF);
        AppendInt16(out, static_cast<uint16_t>(length));
    }
}

void AppendByteString(QByteArray& out, const QByteArray& bytes)
{
    AppendLength(out, bytes.size());
    out.append(bytes);
}

// The length written is that of the converted bytes, not of the text.
void AppendString(QByteArray& out, const QString& text)
{
    AppendByteString(out, WideToCp1251(text));
}

void AppendBlock(QByteArray& out, const char* data, qsizetype count)
{
    // The limit also keeps the count within 32 bits for the cast below.
    if (count < 0 || count > static_cast<qsizetype>(kMaxMessageSize))
        throw CSocketError(QStringLiteral("Block too long: %1 bytes").arg(count));
    AppendInt32(out, static_cast<int32_t>(count));
    if (count > 0)
        out.append(data, count);
}

// Copies and advances only when all `count` bytes are there; on failure neither `dst` nor the
// position changes.
bool CCursor::ReadBytes(void* dst, qsizetype count)
{
    // Compares with the bytes left rather than forming m_pos + count, which could point beyond the
    // range.
    if (count < 0 || count > m_end - m_pos)
        return false;
    if (count > 0)
        std::memcpy(dst, m_pos, static_cast<size_t>(count));
    m_pos += count;
    return true;
}

bool CCursor::Skip(qsizetype count)
{
    if (count < 0 || count > m_end - m_pos)
        return false;
    m_pos += count;
    return true;
}

bool CCursor::ReadUInt16(uint16_t& value)
{
    if (m_end - m_pos < 2)
        return false;
    value = LoadUInt16(m_pos);
    m_pos += 2;
    return true;
}

bool CCursor::ReadInt32(int32_t& value)
{
    if (m_end - m_pos < 4)
        return false;
    value = LoadInt32(m_pos);
    m_pos += 4;
    return true;
}

bool CCursor::ReadInt64(int64_t& value)
{
    if (m_end - m_pos < 8)
        return false;
    // Both halves are held in 64 bits, as shifting a 32-bit value by 32 would be undefined.
    const uint64_t low = LoadUInt32(m_pos);
    const uint64_t high = LoadUInt32(m_pos + 4);
    value = static_cast<int64_t>(low | (high << 32));
    m_pos += 8;
    return true;
}

bool CCursor::ReadLength(int& length)
{
    if (m_end - m_pos < 1)
        return false;
    const auto first = static_cast<unsigned char>(*m_pos++);
    if (first < 0xFF) {
        length = first;
        return true;
    }
    uint16_t word;
    if (!ReadUInt16(word))
        return false;
    // Only a marker: the real length follows as a second length field, counted in characters, and
    // the caller has to read it.
    if (word == 0xFFFE) {
        length = -1;
        return true;
    }
    // The word after this marker is taken as it stands, so 0xFFFE means 65534 here.
    if (word == 0xFFFF) {
        if (!ReadUInt16(word))
            return false;
    }
    length = word;
    return true;
}

bool CCursor::ReadByteString(QByteArray& bytes)
{
    int length;
    if (!ReadLength(length))
        return false;
    qsizetype byteCount = length;
    if (length < 0) {
        int characters;
        // A second marker in place of the character count is refused.
        if (!ReadLength(characters) || characters < 0)
            return false;
        byteCount = 2 * static_cast<qsizetype>(characters);
    }
    if (byteCount > m_end - m_pos)
        return false;
    bytes = QByteArray(m_pos, byteCount);
    m_pos += byteCount;
    return true;
}

bool CCursor::ReadString(QString& text)
{
    int length;
    // Kept so that a wide string can be read again from its marker.
    const char* start = m_pos;
    if (!ReadLength(length))
        return false;
    if (length >= 0) {
        if (length > m_end - m_pos)
            return false;
        text.clear();
        if (length > 0)
            AssignCp1251(text, m_pos, length);
        m_pos += length;
        return true;
    }
    // Goes back so that ReadByteString handles the marker, the character count and the bounds
    // check itself.
    m_pos = start;
    QByteArray wide;
    if (!ReadByteString(wide))
        return false;
    const qsizetype characters = wide.size() / 2;
    text.resize(characters);
    // Code units are copied unchanged, so surrogate pairs survive.
    for (qsizetype i = 0; i < characters; ++i)
        text[i] = QChar(LoadUInt16(wide.constData() + 2 * i));
    return true;
}

bool CCursor::ReadBlock(QByteArray& bytes)
{
    int32_t count;
    if (!ReadInt32(count))
        return false;
    bytes.clear();
    if (count <= 0)
        return true;
    if (count > m_end - m_pos)
        return false;
    bytes = QByteArray(m_pos, count);
    m_pos += count;
    return true;
}

// Reads one line at `position` and moves past its line feed; true when a pair was stored. For
// "A=1\nB:2" the first call stores nothing and moves to 4, the second stores B with value 2.
bool ParseHeaderLine(const QString& text, qsizetype& position, QHash<QString, QString>& map)
{
    const qsizetype size = text.size();
    if (position < 0 || position >= size) {
        position = size;
        return false;
    }
    qsizetype lineEnd = text.indexOf(QChar(u'\n'), position);
    if (lineEnd < 0)
        lineEnd = size;
    const qsizetype colon = text.indexOf(QChar(u':'), position);
    bool hasKey = false;
    // A colon beyond the line end belongs to a later line.
    if (colon >= 0 && colon < lineEnd) {
        qsizetype valueStart = colon + 1;
        while (valueStart < lineEnd && (text[valueStart] == u' ' || text[valueStart] == u'\t'))
            ++valueStart;
        map.insert(text.mid(position, colon - position), text.mid(valueStart, lineEnd - valueStart));
        hasKey = true;
    }
    position = lineEnd < size ? lineEnd + 1 : size;
    return hasKey;
}

void ParseHeaderLines(const QString& text, QHash<QString, QString>& map)
{
    map.clear();
    qsizetype position = 0;
    while (position < text.size())
        ParseHeaderLine(text, position, map);
}

bool InflateAppend(const char* data, qsizetype size, qsizetype expected, QByteArray& out, QString& error)
{
    // The first step of the buffer; it doubles from there.
    constexpr qsizetype kFirstStep = 64 * 1024;
    // A body of 100 bytes may announce at most 101 * 1032 = 104232 bytes. The sizes are bounded
    // before the product is formed.
    if (size < 0 || size > qsizetype(kMaxMessageSize) || expected < 0 || expected > qsizetype(kMaxMessageSize)
        || expected > (size + 1) * kMaxInflateRatio) {
        error = QStringLiteral("bad length %1").arg(expected);
        return false;
    }
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        error = ZlibErrorText(Z_MEM_ERROR);
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = static_cast<uInt>(size);
    // Offsets are kept instead of pointers, since growing `out` may move its data.
    const qsizetype base = out.size();
    qsizetype produced = 0;
    char beyond = 0;  // room for one byte past the announcement, to see a stream that has more
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (produced < expected) {
            if (out.size() - base == produced) {
                // An announcement of 200000 bytes gives room for 65536, then 131072, then 200000.
                const qsizetype room = std::min(expected, std::max(kFirstStep, 2 * produced));
                // Reserved exactly: a plain resize would round the block up.
                out.reserve(base + room);
                out.resize(base + room);
            }
            stream.next_out = reinterpret_cast<Bytef*>(out.data() + base + produced);
            stream.avail_out = static_cast<uInt>(out.size() - base - produced);
        } else {
            // With all announced bytes written, inflate still needs a call to reach the end of the
            // stream; the spare byte shows whether more data comes instead.
            stream.next_out = reinterpret_cast<Bytef*>(&beyond);
            stream.avail_out = 1;
        }
        const uInt before = stream.avail_out;
        rc = inflate(&stream, Z_NO_FLUSH);
        const qsizetype got = qsizetype(before - stream.avail_out);
        if (produced >= expected && got > 0) {
            // Z_OK with one byte too many makes the check below report a length mismatch rather
            // than a zlib error.
            rc = Z_OK;
            produced += got;
            break;
        }
        produced += got;
        // Input used up before the end of the stream: it was cut short.
        if (rc == Z_BUF_ERROR || rc == Z_NEED_DICT || (rc == Z_OK && stream.avail_in == 0 && got == 0))
            rc = Z_DATA_ERROR;
    }
    inflateEnd(&stream);
    // Z_OK reaches this point only through the break above.
    if (rc != Z_STREAM_END && rc != Z_OK) {
        error = ZlibErrorText(rc);
        return false;
    }
    if (rc != Z_STREAM_END || produced != expected) {
        error = QStringLiteral("length mismatch");
        return false;
    }
    out.resize(base + expected);
    return true;
}

} // namespace Wire

// Codes without a case of their own, Z_OK and Z_NEED_DICT among them, give "Unknown error".
QString ZlibErrorText(int32_t code)
{
    switch (code) {
    case Z_VERSION_ERROR: return QStringLiteral("Incompatible ZLIB version");
    case Z_BUF_ERROR: return QStringLiteral("Not enough room in the output buffer");
    case Z_MEM_ERROR: return QStringLiteral("Not enough memory");
    case Z_DATA_ERROR: return QStringLiteral("Input data were corrupted");
    case Z_STREAM_ERROR: return QStringLiteral("Stream error");
    case Z_ERRNO: return QStringLiteral("Z_ERRNO");
    default: return QStringLiteral("Unknown error");
    }
}
