/*
 * Downloads the upgrade installer over FTP on a background thread and parses the addresses
 * involved. The CUpgradeThread object and its thread share one Shared block through shared_ptr, so
 * the thread can outlive the object. Run() splits the location, fetches into a temporary file,
 * commits it, posts the stages and then waits to be released. Finish() cancels, releases and
 * waits, and detaches the thread on a time-out. After Finish() the object cannot be started again.
 */
#include "connection/update/UpgradeThread.h"

#include "connection/ConnectionLog.h"
#include "platform/Internet.h"
#include "platform/ThreadId.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

constexpr qsizetype kMaxReasonLength = 255;
const QString kLocalName = QStringLiteral("Upgrade.exe");

} // namespace

FtpLocation SplitFtpLocation(const QString& location)
{
    QString rest = location;
    const qsizetype scheme = rest.indexOf(QLatin1String("//"));
    if (scheme >= 0)
        rest = rest.mid(scheme + 2);
    FtpLocation out;
    const qsizetype slash = rest.indexOf(u'/');
    QString host = slash < 0 ? rest : rest.left(slash);
    out.folder = slash < 0 ? QStringLiteral("/") : rest.mid(slash);
    if (!out.folder.endsWith(u'/'))
        out.folder += u'/';

    // "host:port", or "[v6 address]:port".
    qsizetype colon = -1;
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        if (close > 0 && host.size() > close + 1 && host[close + 1] == u':')
            colon = close + 1;
    } else if (host.count(u':') == 1) {
        // Exactly one colon means that a port follows. A host with several colons and no brackets
        // is kept whole, as a bare v6 address.
        colon = host.indexOf(u':');
    }
    if (colon >= 0) {
        bool ok = false;
        const uint port = host.mid(colon + 1).toUInt(&ok);
        if (ok && port >= 1 && port <= 65535) {
            out.port = uint16_t(port);
            host.truncate(colon);
        }
    }
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    out.host = host;
    return out;
}

QString UpgradeInfoLink(const QString& address)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return QString();
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("http://"));
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // StrictMode refuses malformed text instead of repairing it. Other schemes and addresses
    // without a host give an empty string as well, on which the dialogs hide their link.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QString();
    return url.toString();
}

struct CUpgradeThread::Shared {
    UpgradeSource source;
    QString remoteFileName;
    QString localFile;
    Fetcher fetch = &InternetFtpFetch;

    // These are atomic because both threads reach them without the lock; released, ended and
    // poster are guarded by it.
    std::atomic<bool> cancel{false};
    std::atomic<int> result{0};
    std::atomic<uint32_t> threadId{0};

    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    bool ended = false;
    StagePoster poster;

    void Post(int stage)
    {
        // The lock is held during the call, so once Finish() has cleared poster under the same
        // lock, no call is still under way. The poster must not call Ended() or Finish() itself,
        // as that would lock the mutex a second time.
        std::lock_guard<std::mutex> l(lock);
        if (poster)
            poster(stage);
    }
};

CUpgradeThread::CUpgradeThread(UpgradeSource source, QString remoteFileName, QString localFolder,
                               StagePoster poster)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->source = std::move(source);
    m_shared->remoteFileName = std::move(remoteFileName);
    m_shared->localFile = QDir(localFolder).filePath(kLocalName);
    m_shared->poster = std::move(poster);
}

CUpgradeThread::~CUpgradeThread()
{
    Finish();
}

void CUpgradeThread::SetFetcher(Fetcher fetcher)
{
    // The running thread reads fetch without the lock, so it may change only before the thread
    // exists. An empty fetcher keeps the default.
    if (!m_thread.joinable() && fetcher)
        m_shared->fetch = std::move(fetcher);
}

bool CUpgradeThread::Start()
{
    if (m_thread.joinable() || m_finished)
        return false;
    try {
        m_thread = std::thread(&CUpgradeThread::Run, m_shared);
    } catch (const std::system_error&) {
        UpdateLog("%d: **Error** Could not create upgrade thread.", m_shared->source.slot);
        return false;
    }
    return true;
}

bool CUpgradeThread::Finish(int timeoutMs)
{
    if (m_finished)
        return true;
    m_finished = true;
    if (!m_thread.joinable())
        return true;
    // The transfer is handed only this flag; released matters to Run() once the transfer is over.
    m_shared->cancel = true;
    std::unique_lock<std::mutex> l(m_shared->lock);
    m_shared->released = true;
    m_shared->changed.notify_all();
    // The wait gives up the lock while it sleeps, so Run() can still post its stages and set
    // ended. The predicate keeps a spurious wake-up from counting as the end.
    const bool ended =
        m_shared->changed.wait_for(l, std::chrono::milliseconds(timeoutMs), [this] { return m_shared->ended; });
    if (ended) {
        l.unlock();
        m_thread.join();
        return true;
    }
    // A thread is never killed: it keeps its own share of the state and
    // ends by itself, with nobody left to post to.
    m_shared->poster = nullptr;
    l.unlock();
    m_thread.detach();
    UpdateLog("%d: Upgrade thread %08x terminated by timeout (%d ms).", m_shared->source.slot,
              m_shared->threadId.load(), timeoutMs);
    return false;
}

int CUpgradeThread::Result() const
{
    return m_shared->result.load();
}

uint32_t CUpgradeThread::ThreadId() const
{
    return m_shared->threadId.load();
}

bool CUpgradeThread::Ended() const
{
    std::lock_guard<std::mutex> l(m_shared->lock);
    return m_shared->ended;
}

QString CUpgradeThread::LocalFile() const
{
    return m_shared->localFile;
}

void CUpgradeThread::Run(std::shared_ptr<Shared> s)
{
    s->threadId = uint32_t(CurrentThreadId32());
    s->result = 0;
    const int slot = s->source.slot;
    const FtpLocation where = SplitFtpLocation(s->source.location);

    FtpRequest request;
    request.agent = QStringLiteral("Vormlink Upgrade");
    request.host = where.host;
    request.port = where.port;
    request.user = s->source.login;
    request.password = s->source.password;
    request.folder = where.folder;
    request.remoteFile = where.folder + s->remoteFileName;

    bool loggedOn = false;
    FtpCallbacks callbacks;
    callbacks.cancel = &s->cancel;
    callbacks.loggedOn = [&] {
        loggedOn = true;
        UpdateLog("%d: FTP connection established.", slot);
        s->Post(kUpgradeLoggedOn);
    };

    // Written beside the final name and renamed only when whole.
    QDir().mkpath(QFileInfo(s->localFile).absolutePath());
    QSaveFile file(s->localFile);
    using Kind = CInternetException::Kind;
    Kind kind = Kind::Failed;
    QString reason;
    try {
        if (!file.open(QIODevice::WriteOnly))
            throw CInternetException(Kind::Failed, 0, file.errorString());
        s->fetch(request, file, callbacks);
        // An empty installer is no installer, whatever the server said.
        if (file.size() <= 0)
            throw CInternetException(Kind::Failed, 0, QStringLiteral("The file is empty"));
        if (!file.commit())
            throw CInternetException(Kind::Failed, 0, file.errorString());
        // Set only after commit() succeeded, so a non-zero result means that the file is in place
        // under its final name.
        s->result = 1;
    } catch (const CInternetException& e) {
        kind = e.GetKind();
        reason = e.GetErrorMessage();
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    } catch (...) {
        reason = UnknownExceptionText();
    }

    if (s->result) {
        UpdateLog("%d: Loading from FTP succeeded.", slot);
        s->Post(kUpgradeLoaded);
        s->Post(kUpgradeLoggedOff);
    } else {
        file.cancelWriting();
        if (kind == Kind::Cancelled) {
            // The dialog is closing; it asked for this.
        } else if (loggedOn) {
            UpdateLog("%d: **Error** Loading from FTP failed.", slot);
            s->Post(kUpgradeFailed);
            // This stage follows only where a logon was reported. A refused logon, or a failure
            // before it, posts a single stage.
            s->Post(kUpgradeLoggedOff);
        } else if (kind == Kind::LogonRefused) {
            UpdateLog("%d: **Error** FTP connection failed.", slot);
            s->Post(kUpgradeNoConnection);
        } else {
            UpdateLog("%d: **Error** Loading from FTP failed: %s", slot, reason.left(kMaxReasonLength));
            s->Post(kUpgradeFailed);
        }
    }

    std::unique_lock<std::mutex> l(s->lock);
    // Holds the thread until Finish() asks for its end, so Ended() stays false until then even
    // after a completed transfer. Setting ended under the lock keeps Finish() from missing the
    // notification.
    s->changed.wait(l, [&] { return s->released; });
    s->ended = true;
    s->changed.notify_all();
}
