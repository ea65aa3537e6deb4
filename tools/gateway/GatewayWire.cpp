/*
 * Turns one request frame into a Request and one Reply into a frame. A frame opens with a length
 * word and a flags word, four bytes each; a compressed one adds the uncompressed length at offset
 * 8. DecodeRequest checks the header, inflates the body if flagged, then reads the fields with one
 * cursor that must stop exactly at the end. EncodeReply builds the plain frame first and replaces
 * it with a compressed one where asked and worthwhile. Only the per-thread Deflater outlives a
 * call.
 */
#include "tools/gateway/GatewayWire.h"

#include "core/Cp1251.h"
#include "session/SocketError.h"
#include "session/WireFormat.h"

#include <cstring>
#include <zlib.h>

namespace gateway {

// Reads the flags word as received, so it has meaning only after DecodeRequest has stored it.
bool Request::AllowsCompressedReply() const
{
    return (flags & Wire::kFlagCompressedReply) != 0;
}

namespace {

// Rebuilds the frame as if it had come uncompressed, eight header bytes and then the fields, so
// that DecodeRequest reads both kinds from offset 8.
bool Inflate(const QByteArray& message, QByteArray& out, QString& error)
{
    if (message.size() < Wire::kCompressedHeaderSize) {
        error = QStringLiteral("compressed request shorter than its header");
        return false;
    }
    const uint32_t total = Wire::LoadUInt32(message.constData() + 8);
    // The declared total includes the eight header bytes: 100 leaves 92 for the inflated fields.
    // The lower bound keeps that subtraction from going below zero, the upper one limits how far a
    // small message may unpack.
    if (total < uint32_t(Wire::kFrameHeaderSize) || total > kMaxRequestSize) {
        error = QStringLiteral("compressed request declares %1 bytes").arg(total);
        return false;
    }
    // Grown with what the body gives, not sized by what it declares.
    out.clear();
    out.append(message.constData(), 8);
    // The copied length word still holds the compressed size and is replaced; the flags word after
    // it stays as received.
    Wire::StoreUInt32(out.data(), total);
    QString reason;
    if (!Wire::InflateAppend(message.constData() + Wire::kCompressedHeaderSize,
                             message.size() - Wire::kCompressedHeaderSize, qsizetype(total) - 8, out, reason)) {
        error = QStringLiteral("compressed request does not inflate: %1").arg(reason);
        return false;
    }
    return true;
}

// One deflate state per serving thread, reset for every reply: setting one
// up allocates and clears a few hundred kilobytes, which for a hundred
// terminals polling ten times a second was most of the gateway's work.
class Deflater {
public:
    Deflater()
    {
        // m_ok guards both ends: Compress refuses to run and the destructor skips deflateEnd when
        // the setup failed.
        m_ok = deflateInit(&m_stream, Z_DEFAULT_COMPRESSION) == Z_OK;
    }
    ~Deflater()
    {
        if (m_ok)
            deflateEnd(&m_stream);
    }
    // zlib's state belongs to this one stream; a copy would release it a second time.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Compresses [data, data + size) into out (which it sizes); false when
    // the stream fails.
    bool Compress(const char* data, qsizetype size, QByteArray& out, qsizetype offset)
    {
        // Drops the previous reply's stream and sets total_out back to zero, which the final
        // resize relies on, while keeping the allocated memory.
        if (!m_ok || deflateReset(&m_stream) != Z_OK)
            return false;
        // The bound is the worst case for this input, so a single Z_FINISH call has room to end
        // the stream. The bytes before offset are left for the caller's header.
        const uLong bound = deflateBound(&m_stream, uLong(size));
        out.resize(offset + qsizetype(bound));
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        m_stream.avail_in = uInt(size);
        m_stream.next_out = reinterpret_cast<Bytef*>(out.data() + offset);
        m_stream.avail_out = uInt(bound);
        if (deflate(&m_stream, Z_FINISH) != Z_STREAM_END)
            return false;
        // total_out counts only the stream: with an offset of 12 and 300 bytes produced, out ends
        // at 312.
        out.resize(offset + qsizetype(m_stream.total_out));
        return true;
    }

private:
    z_stream m_stream{};
    bool m_ok = false;
};

} // namespace

bool DecodeRequest(const QByteArray& message, Request& request, QString& error)
{
    // Clears what an earlier request left behind. When decoding fails, the request may hold the
    // fields read up to that point.
    request = Request();
    if (message.size() < Wire::kFrameHeaderSize) {
        error = QStringLiteral("request shorter than its header");
        return false;
    }
    request.wireLength = Wire::LoadUInt32(message.constData());
    request.flags = Wire::LoadUInt32(message.constData() + 4);
    // The length word counts the whole frame as received, itself included, so for a compressed
    // request it is the compressed size.
    if (request.wireLength != uint32_t(message.size())) {
        error = QStringLiteral("length word %1 but %2 bytes").arg(request.wireLength).arg(message.size());
        return false;
    }
    // Declared outside the branch because body and the cursor point into it until decoding ends.
    QByteArray inflated;
    const QByteArray* body = &message;
    if (request.flags & Wire::kFlagCompressedRequest) {
        if (!Inflate(message, inflated, error))
            return false;
        request.compressed = true;
        body = &inflated;
    }
    // The size after inflating; wireLength keeps the size received. The two agree for a plain
    // request.
    request.length = uint32_t(body->size());
    Wire::CCursor in(body->constData() + 8, body->constData() + body->size());
    if (!in.ReadUInt16(request.code)) {
        error = QStringLiteral("request without a code");
        return false;
    }
    const uint32_t layout = request.flags & Wire::kLayoutMask;
    bool ok = true;
    if (layout == Wire::kSessionRequest) {
        request.sessionLayout = true;
        // The order of these reads is the wire order, and && stops at the first field that does
        // not fit.
        ok = in.ReadInt32(request.clientId) && in.ReadInt32(request.connection) && in.ReadInt32(request.terminalId) &&
             in.ReadInt32(request.word4) && in.ReadInt32(request.capabilities) && in.ReadByteString(request.nameBytes) &&
             in.ReadByteString(request.paramsBytes);
        if (ok) {
            AssignCp1251(request.name, request.nameBytes.constData(), request.nameBytes.size());
            AssignCp1251(request.params, request.paramsBytes.constData(), request.paramsBytes.size());
            // Credentials sit between the parameters and the header, and only these codes carry
            // them: two strings for a password, or a login and two blocks for a key.
            switch (request.code) {
            case Wire::kLogin:
            case Wire::kLoginNewPassword:
            case Wire::kChangePassword:
                ok = in.ReadString(request.login) && in.ReadString(request.password);
                break;
            case Wire::kLoginWithKey:
            case Wire::kLoginWithKeyNewPassword:
            case Wire::kChangePasswordWithKey:
                ok = in.ReadString(request.login) && in.ReadBlock(request.keyBlock) && in.ReadBlock(request.secondBlock);
                break;
            default:
                break;
            }
        }
        ok = ok && in.ReadString(request.header);
        // The signature follows the header only when the code has this bit set.
        if (ok && (request.code & Wire::kSignedFlag))
            ok = in.ReadInt32(request.signatureWord) && in.ReadBlock(request.signature);
        if (ok)
            Wire::ParseHeaderLines(request.header, request.headers);
    } else if (layout == Wire::kTableListRequest) {
        switch (request.code) {
        case Wire::kRefreshTables:
        case Wire::kRefreshTables2:
        case Wire::kRefreshTables3:
        case Wire::kCloseTables:
        case Wire::kCloseTables2:
        case Wire::kCloseTables3:
            ok = in.ReadInt32(request.clientId) && in.ReadInt32(request.connection) &&
                 in.ReadInt32(request.terminalId) && in.ReadBlock(request.tableBlock);
            break;
        case Wire::kChainedRefresh:
            ok = in.ReadInt32(request.updateRef);
            break;
        // Other codes have no fields here; if bytes follow the code, the check for leftovers below
        // refuses them.
        default:
            break;
        }
    } else {
        error = QStringLiteral("unknown flags word 0x%1").arg(request.flags, 8, 16, QLatin1Char('0'));
        return false;
    }
    if (!ok) {
        error = QStringLiteral("request code 0x%1: a field runs past the end").arg(request.code, 0, 16);
        return false;
    }
    // Leftover bytes mean the frame does not match the layout its flags and code announce, so it
    // is refused even though each field was readable.
    if (in.Left() != 0) {
        error = QStringLiteral("request code 0x%1: %2 bytes after the last field").arg(request.code, 0, 16).arg(in.Left());
        return false;
    }
    return true;
}

QByteArray EncodeReply(const Reply& reply, const EncodeOptions& options)
{
    QByteArray body;
    body.reserve(64 + reply.data.size());
    // Two zero words hold the places of length and flags, which are known only once the body is
    // complete.
    Wire::AppendInt32(body, 0);
    Wire::AppendInt32(body, 0);
    Wire::AppendInt16(body, reply.code);
    // The reader learns the width of this field from the flags word, so the choice of
    // kWideResultReply below must follow the same wideResult.
    if (reply.wideResult)
        Wire::AppendInt64(body, reply.result);
    else
        Wire::AppendInt32(body, int32_t(reply.result));
    // Refresh replies leave out the text, the reserved word and the time; the other fields keep
    // their order.
    const bool refresh = Wire::IsRefreshCode(reply.code);
    if (!refresh) {
        if (reply.wideText) {
            // A marker byte and word announce UTF-16 text; the length after them counts 16-bit
            // units, not bytes.
            body.append(char(0xFF));
            Wire::AppendInt16(body, 0xFFFE);
            Wire::AppendLength(body, reply.text.size());
            for (QChar c : reply.text)
                Wire::AppendInt16(body, c.unicode());
        } else {
            Wire::AppendString(body, reply.text);
        }
        Wire::AppendInt32(body, reply.reserved);
    }
    Wire::AppendInt32(body, reply.sessionId);
    if (!refresh)
        Wire::AppendInt32(body, int32_t(reply.time));
    Wire::AppendInt32(body, reply.updateRef);
    Wire::AppendBlock(body, reply.data.constData(), reply.data.size());

    uint32_t flags = reply.wideResult ? Wire::kWideResultReply : Wire::kSessionRequest;
    if (options.encryptedBit)
        flags |= Wire::kFlagEncrypted;

    const bool tryCompress = options.compress || options.forceCompress || options.corruptZlib;
    // Bodies up to this size go out plain, even when compression is forced or a corrupt stream is
    // asked for.
    if (tryCompress && body.size() > Wire::kMaxUncompressedOnly) {
        thread_local Deflater deflater;
        QByteArray out;
        if (deflater.Compress(body.constData() + 8, body.size() - 8, out, Wire::kCompressedHeaderSize)) {
            // Ordinary compression is kept only when the whole frame, header included, gets
            // smaller. Otherwise, as after a failed deflate, the plain frame below goes out
            // without the compressed flag.
            if (out.size() < body.size() || options.forceCompress || options.corruptZlib) {
                flags |= Wire::kFlagCompressedReply;
                Wire::StoreUInt32(out.data(), uint32_t(out.size()));
                Wire::StoreUInt32(out.data() + 4, flags);
                // Counts the plain frame with its eight header bytes, the same convention Inflate
                // expects in requests.
                Wire::StoreUInt32(out.data() + 8, uint32_t(body.size()));
                if (options.corruptZlib) {
                    // The stream's last bytes are its checksum: a wrong one
                    // makes every inflater refuse the body.
                    out[out.size() - 1] = char(out[out.size() - 1] ^ 0x5A);
                    out[out.size() - 2] = char(out[out.size() - 2] ^ 0xA5);
                }
                return out;
            }
        }
    }
    Wire::StoreUInt32(body.data(), uint32_t(body.size()));
    Wire::StoreUInt32(body.data() + 4, flags);
    return body;
}

} // namespace gateway
