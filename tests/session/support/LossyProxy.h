#pragma once
// A loopback relay between slots and a gateway that can lose a reply in
// transit: it passes every byte on, and when told to, it takes the next
// refresh reply off the wire and closes both of that client's connections,
// as a network that breaks after the gateway has answered. The gateway then
// believes the reply delivered; only the client's next requests can tell it
// otherwise.
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class CLossyProxy {
public:
    explicit CLossyProxy(int gatewayPort);
    ~CLossyProxy();
    CLossyProxy(const CLossyProxy&) = delete;
    CLossyProxy& operator=(const CLossyProxy&) = delete;

    int Port() const { return m_port; }
    // The next refresh reply (plain or chained) is lost with its connection.
    void LoseNextRefreshReply() { m_loseNext = true; }
    bool Armed() const { return m_loseNext.load(); }
    // Refresh replies lost so far.
    int Lost() const { return m_lost.load(); }

private:
    struct Link;
    void Accept();
    void Relay(Link* link);

    int m_gatewayPort = 0;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_loseNext{false};
    std::atomic<int> m_lost{0};
    std::thread m_acceptThread;
    std::mutex m_linksLock;
    std::list<std::unique_ptr<Link>> m_links;
};
