// The web replies: the HTTP reply a web server sends to the web-resources
// load and to the feedback form, and the XML inside it (the resources menu,
// the feedback answer).
//
// Input: a byte choosing the path, then the bytes. 0 and 1: the bytes are
// the whole HTTP reply of a server on a loopback port to the program's
// request, the menu's GET (0) or the form's POST (1); its body goes to the
// XML readers. 2: the bytes are the body itself. The XML readers get the body with its terminating zero
// just before a page that cannot be read, so a parser that runs past the end
// faults. Beyond the sanitizers: a menu read whole has separators only
// between items, never at either end nor two in a row, and only linked items;
// a menu that is not read adds nothing.
#include "support/FuzzInput.h"
#include "support/GuardedText.h"
#include "support/PeerReply.h"

#include "connection/web/FeedbackForm.h"
#include "platform/Internet.h"
#include "session/HttpCall.h"
#include "session/WebResources.h"

#include <QBuffer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// A server on a loopback port that answers requests with the given bytes.
class ReplyServer {
public:
    ReplyServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listen, 4) != 0
            || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        m_port = ntohs(address.sin_port);
    }
    ~ReplyServer() { ::close(m_listen); }

    uint16_t Port() const { return m_port; }

    // Answers every connection with the reply (a redirect may lead back
    // here) until `done` is set and Wake() called: reads the request head,
    // sends the reply and hangs up.
    void Serve(const QByteArray& reply, const std::atomic<bool>& done) const
    {
        for (;;) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0) {
                if (done.load())
                    return;
                continue;
            }
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            if (done.load()) {
                ::close(fd);
                return;
            }
            Answer(fd, reply);
        }
    }
    // A connection that only ends Serve once `done` is set.
    void Wake() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd >= 0)
            (void)::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::close(fd);
    }

private:
    static void Answer(int fd, const QByteArray& reply)
    {
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n")) {
            pollfd r{fd, POLLIN, 0};
            if (::poll(&r, 1, 2000) <= 0)
                break;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, qsizetype(n));
        }
        fuzz::SendAll(fd, reply);
        ::shutdown(fd, SHUT_WR);
        // Drains what the client still sends (a form body) so the close is clean.
        for (;;) {
            pollfd r{fd, POLLIN, 0};
            if (::poll(&r, 1, 1000) <= 0 || ::recv(fd, buffer, sizeof buffer, 0) <= 0)
                break;
        }
        ::close(fd);
    }

    int m_listen = -1;
    uint16_t m_port = 0;
};

ReplyServer& Server()
{
    static ReplyServer* server = new ReplyServer;
    return *server;
}

void ReadBody(const QByteArray& body)
{
    const fuzz::GuardedText text(body);
    std::vector<RES_MENU_ITEM> items;
    const int error = ParseWebResources(text.Bytes(), items);
    FUZZ_CHECK(error >= 0 && error <= 4);
    if (error != 0) {
        FUZZ_CHECK(items.empty());
    } else if (!items.empty()) {
        FUZZ_CHECK(!items.front().separator && !items.back().separator);
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].separator)
                FUZZ_CHECK(!items[i + 1].separator);
            else
                FUZZ_CHECK(!items[i].link.isEmpty() && items[i].link == items[i].link.trimmed());
        }
    }
    (void)FeedbackReplyAccepted(text.Bytes());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A reply that stalls, or a redirect to a name to look up or an address
    // that does not answer, ends the request soon.
    InternetSettings settings = GetInternetSettings();
    settings.connectTimeoutMs = 250;
    settings.dataTimeoutMs = 1000;
    SetInternetSettings(settings);
    (void)Server();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const int path = in.Choice(3);
    const QByteArray bytes = in.Rest();
    if (path == 2) {
        ReadBody(bytes);
        return 0;
    }
    // The menu's GET, or the feedback form's POST.
    ReplyServer& server = Server();
    std::atomic<bool> done{false};
    std::thread serving([&server, &bytes, &done] { server.Serve(bytes, done); });
    QBuffer reply;
    reply.open(QIODevice::ReadWrite);
    const QString form = path == 1 ? QStringLiteral("type=feedback&application=vl&description=x") : QString();
    const int status = HttpCall(QStringLiteral("127.0.0.1"), server.Port(), QStringLiteral("/menu/"), QString(), form,
                                reply, 0);
    done = true;
    server.Wake();
    serving.join();
    FUZZ_CHECK(status >= 0);
    // The menu takes a body only with a success status; the form reads
    // whatever came.
    if (path == 1 || (status >= 200 && status <= 299))
        ReadBody(reply.data());
    return 0;
}
