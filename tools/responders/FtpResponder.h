#pragma once
// A minimal FTP server for tests: one user, files held in memory, logon,
// change of folder, active (EPRT, PORT) and passive (EPSV, PASV) data
// connections, SIZE and RETR in binary. Faults a download must survive are
// switches: a refused logon (any other password), a missing file, a
// throttled transfer and one that breaks off. It listens on 127.0.0.1 on a
// free port and serves on a thread of its own.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace responders {

struct FtpScenario {
    QString user = QStringLiteral("upgrade");
    QString password = QStringLiteral("secret");
    // Absolute paths ("/pub/terminal/client_api.exe") and their contents.
    QMap<QString, QByteArray> files;
    // Above 0: the data go out this many bytes at a time, one piece per
    // interval.
    int throttleBytes = 0;
    int throttleIntervalMs = 20;
    // At 0 or more: the data connection closes after this many bytes and the
    // transfer is answered with 426.
    qint64 dropAfter = -1;
};

class CFtpResponder {
public:
    explicit CFtpResponder(FtpScenario scenario = FtpScenario());
    ~CFtpResponder();
    CFtpResponder(const CFtpResponder&) = delete;
    CFtpResponder& operator=(const CFtpResponder&) = delete;

    bool Start(QString* error = nullptr);
    void Stop();
    uint16_t Port() const;

    // Every command line received (without CR LF; PASS shows as "PASS ***").
    QStringList Commands() const;
    // Bytes of file data the data connections took.
    qint64 BytesSent() const;
    // Whether a transfer is running now (the client is being sent data).
    bool Sending() const;

private:
    struct State;
    class Thread;
    std::shared_ptr<State> m_state;
    std::unique_ptr<Thread> m_thread;
};

} // namespace responders
