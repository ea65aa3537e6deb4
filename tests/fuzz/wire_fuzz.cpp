// Gateway replies as the wire client receives them: length and flags words,
// compressed bodies, both result forms, texts and header lines, refresh
// replies. The peer is the other end of a socket pair.
//
// Input: replies, each a 16-bit length and that many bytes, received one
// after another by one client (so buffers carry over from reply to reply);
// each comes over its own connection that ends after its bytes. Beyond the
// sanitizers, a reply costs about what its bytes give (no allocation near a
// length or a compressed size announced before the bytes arrive), and a reply
// taken as whole must be exactly the message the peer sent or announced.
#include "support/FuzzInput.h"

#include "session/GatewayClient.h"
#include "session/Request.h"
#include "session/WireFormat.h"
#include "support/AllocationBound.h"
#include "support/PeerReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    CGatewayClient client;
    client.SetFailurePause(0);
    while (!in.Empty()) {
        const QByteArray message = in.Chunk();
        if (!fuzz::ServeReply(client, message))
            break;
        // A compressed body costs what it inflates to, not what it announces.
        qsizetype inflated = 0;
        if (message.size() >= Wire::kCompressedHeaderSize
            && (Wire::LoadUInt32(message.constData() + 4) & Wire::kFlagCompressedReply))
            inflated = fuzz::InflatedSize(message.constData() + Wire::kCompressedHeaderSize,
                                          message.size() - Wire::kCompressedHeaderSize, Wire::kMaxMessageSize);
        testsupport::LargestAllocation watch;
        CReply reply;
        const bool whole = client.ReceiveReply(reply);
        if (testsupport::LargestAllocation::Available())
            FUZZ_CHECK(watch.Bytes() <= fuzz::AllocationBound(inflated));
        if (!whole) {
            FUZZ_CHECK(!client.LastError().isEmpty());
            continue;
        }
        // A whole reply is the message sent, or what its compressed body
        // announced; the parse never reads past its end.
        FUZZ_CHECK(message.size() >= Wire::kFrameHeaderSize);
        const uint32_t flags = Wire::LoadUInt32(message.constData() + 4);
        if (flags & Wire::kFlagCompressedReply)
            FUZZ_CHECK(client.MessageEnd() == qsizetype(Wire::LoadUInt32(message.constData() + 8)));
        else
            FUZZ_CHECK(client.MessageEnd() == message.size());
        FUZZ_CHECK(reply.m_data.GetSize() <= client.MessageEnd());
    }
    return 0;
}
