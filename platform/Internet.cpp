/*
 * Runs an HTTP request or an FTP download to its end on the calling thread, through libcurl. A
 * call copies the shared settings under a lock, takes a new handle with the common options, adds
 * its own and performs the transfer. The callbacks work on a Transfer on the caller's stack, where
 * they collect the body or note why they refused data. When libcurl reports an error, those notes
 * are read before its code, and the outcome is thrown as CInternetException. A change of settings
 * reaches the calls that start after it.
 */
#include "platform/Internet.h"

#include <QIODevice>
#include <QMutex>
#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

// Held just while the settings are copied, so a long transfer does not block a change.
QMutex g_settingsLock;
InternetSettings g_settings;

// Threads that arrive together wait here until the first has finished the set-up, which libcurl
// needs before any handle is used.
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;

// libcurl's stall check counts whole seconds; a shorter setting still gets one.
long Seconds(int ms) { return ms <= 0 ? 0L : long((ms + 999) / 1000); }

// Gives the host in the form a URL needs: an international name in its ASCII form, or as UTF-8
// when that conversion yields nothing. A bare IPv6 address gets brackets, since its colons would
// run into the port: ::1 becomes [::1].
QByteArray HostPart(const QString& host)
{
    const QByteArray h = QUrl::toAce(host).isEmpty() ? host.toUtf8() : QUrl::toAce(host);
    return h.contains(':') && !h.startsWith('[') ? '[' + h + ']' : h;
}

// What a transfer's callbacks share with the code that runs it.
struct Transfer {
    QByteArray body;
    qint64 maxBody = 0;
    // Noted here because libcurl itself would report no more than a failed write.
    bool bodyTooLarge = false;
    QIODevice* out = nullptr;
    bool writeFailed = false;
    // Not owned; null means the transfer cannot be cancelled. It is read throughout the transfer,
    // so it must outlive it.
    const std::atomic<bool>* cancel = nullptr;
    const std::function<void()>* loggedOn = nullptr;
    bool loggedOnSeen = false;
};

// Returning less than was offered makes libcurl stop the transfer. The size is tested before the
// append, so the body stays within the limit: with 90 bytes held and a limit of 100, a block of 10
// is taken and one of 11 is refused whole.
size_t WriteToBody(char* data, size_t size, size_t n, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * n;
    if (t->body.size() + qint64(bytes) > t->maxBody) {
        t->bodyTooLarge = true;
        return 0;
    }
    t->body.append(data, qsizetype(bytes));
    return bytes;
}

size_t WriteToDevice(char* data, size_t size, size_t n, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * n;
    if (t->out->write(data, qint64(bytes)) != qint64(bytes)) {
        t->writeFailed = true;
        return 0;
    }
    return bytes;
}

// libcurl calls this also while no data arrives, so a stalled transfer can be cancelled. A nonzero
// result ends it with CURLE_ABORTED_BY_CALLBACK, which Raise reports as Cancelled.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* t = static_cast<Transfer*>(user);
    return t->cancel && t->cancel->load() ? 1 : 0;
}

// FTP replies pass through here line by line; 230 is the server accepting
// the logon.
size_t FtpReplyLine(char* data, size_t size, size_t n, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * n;
    // The data has no closing zero, hence the length test. The space marks the last line of a
    // reply, so the "230-" lines of a longer greeting are passed over, and the flag keeps the
    // callback to one call per transfer.
    if (!t->loggedOnSeen && bytes >= 4 && data[0] == '2' && data[1] == '3' && data[2] == '0' && data[3] == ' ') {
        t->loggedOnSeen = true;
        if (t->loggedOn && *t->loggedOn)
            (*t->loggedOn)();
    }
    return bytes;
}

[[noreturn]] void Raise(CURLcode code, const char* errorBuffer, const Transfer& t)
{
    using K = CInternetException::Kind;
    if (t.bodyTooLarge)
        throw CInternetException(K::Failed, int(code), QStringLiteral("The reply is too large"));
    if (t.writeFailed)
        throw CInternetException(K::Failed, int(code),
                                 QStringLiteral("Cannot write the file: %1").arg(t.out->errorString()));
    // The buffer holds the details of this failure when libcurl wrote some; otherwise the general
    // text of the code is used.
    QString text = QString::fromUtf8(errorBuffer).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(curl_easy_strerror(code));
    K kind = K::Failed;
    if (code == CURLE_LOGIN_DENIED)
        kind = K::LogonRefused;
    else if (code == CURLE_ABORTED_BY_CALLBACK)
        kind = K::Cancelled;
    else if (code == CURLE_OPERATION_TIMEDOUT)
        kind = K::TimedOut;
    throw CInternetException(kind, int(code), text);
}

// The handle keeps the addresses of errorBuffer and t, so both must outlive it; the callers
// declare them before the handle, which is therefore destroyed first.
Easy NewHandle(const InternetSettings& s, char* errorBuffer, Transfer& t, const QString& agent)
{
    GlobalInit();
    Easy h(curl_easy_init());
    if (!h)
        throw CInternetException(CInternetException::Kind::Failed, 0, QStringLiteral("Cannot start the Internet session"));
    CURL* c = h.get();
    // libcurl may leave the buffer untouched on an error, and Raise reads it as a string.
    errorBuffer[0] = '\0';
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    // Worker threads must not get signals from name resolution.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(s.connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Less than one byte a second for this long counts as a stall and ends as TimedOut. A setting
    // of 1500 ms becomes 2 seconds; 0 turns the check off.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, Seconds(s.dataTimeoutMs));
    // Without this libcurl would not call Progress, and cancelling would have no effect.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    if (!agent.isEmpty())
        curl_easy_setopt(c, CURLOPT_USERAGENT, agent.toUtf8().constData());
    return h;
}

} // namespace

InternetSettings GetInternetSettings()
{
    QMutexLocker lock(&g_settingsLock);
    return g_settings;
}

void SetInternetSettings(const InternetSettings& settings)
{
    QMutexLocker lock(&g_settingsLock);
    g_settings = settings;
}

HttpReply InternetHttpRequest(const HttpRequest& request)
{
    const InternetSettings s = GetInternetSettings();
    char errorBuffer[CURL_ERROR_SIZE];
    Transfer t;
    t.maxBody = s.maxBodyBytes;
    t.cancel = request.cancel;
    Easy h = NewHandle(s, errorBuffer, t, QString());
    CURL* c = h.get();

    const bool secure = request.scheme == HttpScheme::Https;
    QByteArray object = request.object;
    // Without the slash the object's name would run into the port number.
    if (!object.startsWith('/'))
        object.prepend('/');
    const QByteArray url = (secure ? "https://" : "http://") + HostPart(request.server) + ':'
                           + QByteArray::number(request.port) + object;
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed within http and https, ten at most; one more makes the request fail.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    // A server that answers without a status line still has its body read.
    curl_easy_setopt(c, CURLOPT_HTTP09_ALLOWED, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = s.caFile.toLocal8Bit();
    // With no file set, libcurl keeps its default certificate location.
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());

    List headers;
    for (const QByteArray& line : request.headers) {
        // On failure the list given is left as it was, still ours to free.
        curl_slist* head = curl_slist_append(headers.get(), line.constData());
        if (!head)
            throw CMemoryException();
        // The first line yields a new head. Later ones return the pointer already held, and a
        // reset to that same pointer would free the list still in use.
        if (head != headers.get()) {
            (void)headers.release();
            headers.reset(head);
        }
    }
    if (!request.agent.isEmpty())
        curl_easy_setopt(c, CURLOPT_USERAGENT, request.agent.toUtf8().constData());
    // libcurl does not copy the list, so it must live until the transfer ends.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    if (request.verb == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        // The body is not copied either: the request must stay unchanged until the call returns.
        // The size set above lets it contain zero bytes.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
    } else if (request.verb == "GET" && request.body.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        // A GET with a body comes here too: setting the fields alone would send POST, and the
        // custom verb puts the wanted word in its place.
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.verb.constData());
        if (!request.body.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
        }
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteToBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);

    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK)
        Raise(rc, errorBuffer, t);
    // A status such as 404 is no error to libcurl here, so it reaches the caller with its body
    // instead of an exception. After redirects it is the status of the last reply.
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    HttpReply reply;
    reply.status = int(status);
    reply.body = std::move(t.body);
    return reply;
}

// Data goes to the device as it arrives, so a transfer that fails midway can leave part of the
// file there.
void InternetFtpFetch(const FtpRequest& request, QIODevice& out, const FtpCallbacks& callbacks)
{
    const InternetSettings s = GetInternetSettings();
    char errorBuffer[CURL_ERROR_SIZE];
    Transfer t;
    t.out = &out;
    t.cancel = callbacks.cancel;
    t.loggedOn = &callbacks.loggedOn;
    Easy h = NewHandle(s, errorBuffer, t, request.agent);
    CURL* c = h.get();

    // The file is named by its path as the server knows it: no change of
    // folder per path part; a leading "/" stays a leading "/".
    QByteArray path = QUrl::toPercentEncoding(request.remoteFile, "/");
    // libcurl takes the first slash after the port as a separator, so the root slash is sent
    // encoded: "/pub/a.txt" becomes "%2Fpub/a.txt", while "pub/a.txt" stays as it is.
    if (path.startsWith('/'))
        path = "%2F" + path.mid(1);
    const QByteArray url = "ftp://" + HostPart(request.host) + ':' + QByteArray::number(request.port) + '/' + path;
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    const QByteArray user = request.user.toUtf8();
    const QByteArray password = request.password.toUtf8();
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    // Active mode on the address of the control connection.
    curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
    // In active mode the server opens the data connection to this side, which the connect limit
    // does not cover; the same time is set for it here.
    curl_easy_setopt(c, CURLOPT_ACCEPTTIMEOUT_MS, long(s.connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, Seconds(s.dataTimeoutMs));
    // Binary transfer, so line ends arrive unchanged.
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);

    // "*" lets the transfer go on when the server refuses the folder.
    List quote;
    if (!request.folder.isEmpty()) {
        const QByteArray cwd = "*CWD " + request.folder.toUtf8();
        // The command runs after the logon and before the transfer, so a relative file name is
        // looked up in this folder. The list is declared outside the block because libcurl reads
        // it during the transfer.
        quote.reset(curl_slist_append(nullptr, cwd.constData()));
        if (!quote)
            throw CMemoryException();
        curl_easy_setopt(c, CURLOPT_QUOTE, quote.get());
    }
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &FtpReplyLine);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteToDevice);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);

    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK)
        Raise(rc, errorBuffer, t);
}
