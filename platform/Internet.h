#pragma once
// The program's Internet client: one blocking HTTP request and one blocking
// FTP download, over libcurl. Every failure (no connection, refused logon,
// a transfer that breaks off or stalls, a bad certificate) raises
// CInternetException with libcurl's text; nothing half-done is reported as
// success.
#include "platform/Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

class QIODevice;

class CInternetException : public CException {
public:
    enum class Kind { Failed, LogonRefused, Cancelled, TimedOut };
    CInternetException(Kind kind, int code, QString text)
        : CException(std::move(text)), m_kind(kind), m_code(code) {}
    Kind GetKind() const noexcept { return m_kind; }
    // libcurl's error number (0 for failures of our own).
    int GetCode() const noexcept { return m_code; }

private:
    Kind m_kind;
    int m_code;
};

// What every request uses. The program keeps the defaults; tests shorten the
// time-outs and trust their own certificate authority.
struct InternetSettings {
    int connectTimeoutMs = 60000;
    // A transfer that receives and sends nothing for this long fails.
    int dataTimeoutMs = 60000;
    // PEM file of the authorities trusted for https instead of the system's.
    QString caFile;
    // A reply body larger than this fails rather than exhausting memory.
    qint64 maxBodyBytes = qint64(64) << 20;
};
InternetSettings GetInternetSettings();
void SetInternetSettings(const InternetSettings& settings);

enum class HttpScheme { Http, Https };

struct HttpRequest {
    QString agent;
    HttpScheme scheme = HttpScheme::Http;
    QString server;
    uint16_t port = 80;
    QByteArray verb = "GET";
    // Path and query exactly as they go on the request line ("/" when empty).
    QByteArray object;
    // Header lines "Name: value", sent in this order after the host line.
    QList<QByteArray> headers;
    // Sent as the body when not empty (its length is sent with it).
    QByteArray body;
    // Checked while the request runs; once set, it stops within about a
    // second with a Cancelled failure.
    const std::atomic<bool>* cancel = nullptr;
};

struct HttpReply {
    int status = 0;  // 0 when the reply carried no status line
    QByteArray body;
};

// An HTTP/1.0 request; redirects to http and https addresses are followed.
// Throws CInternetException.
HttpReply InternetHttpRequest(const HttpRequest& request);

struct FtpRequest {
    QString agent;
    QString host;
    uint16_t port = 21;
    QString user;
    QString password;
    // Changed into after logon; a server that refuses it is not an error.
    QString folder;
    // The file as the server names it (an absolute path when it begins with "/").
    QString remoteFile;
};

struct FtpCallbacks {
    // Called on the fetching thread once the server has accepted the logon.
    std::function<void()> loggedOn;
    // Checked while the transfer runs; once set, the fetch stops within about
    // a second with a Cancelled failure.
    const std::atomic<bool>* cancel = nullptr;
};

// Active-mode binary download of the remote file into `out`. Throws
// CInternetException; `out` may then hold part of the file.
void InternetFtpFetch(const FtpRequest& request, QIODevice& out, const FtpCallbacks& callbacks = {});
