// Gateway replies as the wire client receives them: length and flags words,
// compressed bodies, both result forms, texts and header lines, refresh
// replies. The peer is the other end of a socket pair.
//
// Input: replies, each a 16-bit length and that many bytes, received one
// after another by one client (so buffers carry over from reply to reply);
// each comes over its own connection that ends after its bytes. Beyond the
// sanitizers, and the allocation limit that catches a length trusted before
// its bytes arrived, a reply taken as whole must be exactly the message the
// peer sent or announced.
#include "support/FuzzInput.h"
#include "support/SendingPeer.h"

#include "session/GatewayClient.h"
#include "session/Request.h"
#include "session/WireFormat.h"

namespace {

// Hands the bytes to the client's socket as a peer that then hangs up.
// False when no socket pair can be made (then the input is not tried).
bool Serve(CGatewayClient& client, const QByteArray& bytes)
{
    const int socket = fuzz::SendingPeer(bytes);
    return socket >= 0 && client.Socket().Attach(socket);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    CGatewayClient client;
    client.SetFailurePause(0);
    while (!in.Empty()) {
        const QByteArray message = in.Chunk();
        if (!Serve(client, message))
            break;
        CReply reply;
        if (!client.ReceiveReply(reply)) {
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
