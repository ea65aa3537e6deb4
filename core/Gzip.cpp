/*
 * Packs bytes into a gzip member in one call and unpacks a member piece by piece, both through
 * zlib. Feed appends what zlib produces to m_output and moves the state away from NeedMore when
 * the member ends, proves bad or grows past the limit; the zlib stream lives in Stream, so its
 * progress carries over from call to call.
 */
#include "core/Gzip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace {
// Window bits 15 plus 16: zlib reads and writes the gzip wrapper.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int64_t kChunk = 64 * 1024;
}

QByteArray GzipCompress(const QByteArray& data, int level)
{
    z_stream z{};
    if (deflateInit2(&z, std::clamp(level, 0, 9), Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out;
    // Room for the worst case lets the single deflate call below finish; a result other than
    // Z_STREAM_END gives an empty array.
    out.resize(qsizetype(deflateBound(&z, uLong(data.size()))) + 32);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(rc == Z_STREAM_END ? qsizetype(z.total_out) : 0);
    deflateEnd(&z);
    return out;
}

struct CGzipInflater::Stream {
    z_stream z{};
    bool open = false;
    ~Stream()
    {
        if (open)
            inflateEnd(&z);
    }
};

CGzipInflater::CGzipInflater(int64_t limit) : m_stream(std::make_unique<Stream>()), m_limit(limit)
{
    m_stream->open = inflateInit2(&m_stream->z, kGzipWindowBits) == Z_OK;
    if (!m_stream->open)
        m_state = Failed;
}

CGzipInflater::~CGzipInflater() = default;

CGzipInflater::State CGzipInflater::Feed(const char* data, int64_t size)
{
    z_stream& z = m_stream->z;
    while (m_state == NeedMore && size > 0) {
        // zlib counts in 32 bits: long inputs go in slices.
        const uInt slice = uInt(std::min<int64_t>(size, UINT_MAX / 2));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z.avail_in = slice;
        // A full output buffer means zlib may hold more, so the loop goes on even with no input
        // left.
        while (m_state == NeedMore && (z.avail_in > 0 || z.avail_out == 0)) {
            // One byte beyond the limit is allowed for, so that passing it shows: with limit 100
            // and 100 bytes out, room is 1, and a 101st byte makes the state TooLarge.
            const int64_t room = std::min<int64_t>(kChunk, m_limit - m_output.size() + 1);
            const qsizetype before = m_output.size();
            m_output.resize(before + qsizetype(room));
            z.next_out = reinterpret_cast<Bytef*>(m_output.data() + before);
            z.avail_out = uInt(room);
            const int rc = inflate(&z, Z_NO_FLUSH);
            m_output.resize(before + qsizetype(room - z.avail_out));
            if (m_output.size() > m_limit)
                m_state = TooLarge;
            else if (rc == Z_STREAM_END)
                m_state = Done;
            else if (rc == Z_BUF_ERROR)
                break;   // every byte taken: the member goes on in the next piece
            else if (rc != Z_OK)
                m_state = Failed;
            if (z.avail_out != 0 && z.avail_in == 0)
                break;
        }
        // At the member's end avail_in still counts the bytes after it, so they stay out of
        // m_consumed.
        const int64_t taken = int64_t(slice - z.avail_in);
        m_consumed += taken;
        data += taken;
        size -= taken;
        if (taken == 0 && m_state == NeedMore)
            break;
    }
    if (m_state == Failed || m_state == TooLarge)
        m_output.clear();
    return m_state;
}
