#pragma once
// What a reader of compressed messages may allocate for one input: about
// what the input's bytes can give once inflated, never what a length word or
// a compressed body merely announces. A target watches its reader with
// testsupport::LargestAllocation and holds it to this bound.
#include "tests/support/LargestAllocation.h"

#include <QByteArray>

#include <zlib.h>

#include <algorithm>

namespace fuzz {

// The bytes a zlib stream really gives, counted without keeping them; at
// most `cap` (a damaged stream gives what came before the damage).
inline qsizetype InflatedSize(const char* data, qsizetype size, qsizetype cap)
{
    z_stream stream{};
    if (size <= 0 || inflateInit(&stream) != Z_OK)
        return 0;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = uInt(size);
    char sink[16384];
    qsizetype total = 0;
    int rc = Z_OK;
    while (rc == Z_OK && total <= cap) {
        stream.next_out = reinterpret_cast<Bytef*>(sink);
        stream.avail_out = sizeof sink;
        rc = inflate(&stream, Z_NO_FLUSH);
        total += qsizetype(sizeof sink - stream.avail_out);
    }
    inflateEnd(&stream);
    return std::min(total, cap);
}

// The largest allocation allowed when the largest message an input carries
// inflates to `inflated` bytes: room for it grown in doublings, and a few
// megabytes for everything else.
inline size_t AllocationBound(qsizetype inflated)
{
    return std::max(size_t(8) << 20, size_t(2 * inflated) + (size_t(1) << 20));
}

} // namespace fuzz
