#pragma once
// The upgrade download: a thread of its own fetches the installer that the
// login reply announced from its FTP location and reports each stage to the
// download dialog. The file becomes "Upgrade.exe" only once it arrived
// whole and is not empty; a download stopped half-way leaves no such file
// behind.
#include "platform/Internet.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

// Posted to the download dialog: wParam the stage, lParam 0.
inline constexpr int WM_SLOT_FTPPROGRESS = 5139;

enum UpgradeStage : int {
    kUpgradeLoaded = 0,        // the installer arrived
    kUpgradeLoggedOn = 2,      // the FTP server accepted the logon
    kUpgradeNoConnection = 3,  // the server refused the logon
    kUpgradeFailed = 5,        // the fetch failed
    kUpgradeLoggedOff = 6,     // the session with the server is over
};

// Where an FTP location points: "ftp://srv:2121/pub/terminal" is host srv,
// port 2121 (21 when the location names none), folder "/pub/terminal/".
struct FtpLocation {
    QString host;
    uint16_t port = 21;
    QString folder;
};
FtpLocation SplitFtpLocation(const QString& location);

// The session's upgrade texts and slot, copied when the download starts.
struct UpgradeSource {
    int slot = 0;
    QString location;
    QString login;
    QString password;
};

class CUpgradeThread {
public:
    // Receives the stages on the download thread; the dialog posts them to
    // itself. It is not called again once Finish has returned.
    using StagePoster = std::function<void(int stage)>;

    // The installer is fetched as folder + remoteFileName into
    // localFolder/"Upgrade.exe".
    CUpgradeThread(UpgradeSource source, QString remoteFileName, QString localFolder, StagePoster poster);
    // Finishes the thread first (see Finish) if that was not done.
    ~CUpgradeThread();
    CUpgradeThread(const CUpgradeThread&) = delete;
    CUpgradeThread& operator=(const CUpgradeThread&) = delete;

    // The FTP download itself; InternetFtpFetch unless a test replaces it
    // before Start.
    using Fetcher = std::function<void(const FtpRequest&, QIODevice&, const FtpCallbacks&)>;
    void SetFetcher(Fetcher fetcher);

    // Starts the download; false when the thread cannot be created (logged).
    bool Start();

    // The dialog is closing: stops a running transfer (within about a
    // second), releases the thread and waits up to `timeoutMs` for it to end.
    // A thread that does not end in time is left to end on its own with no
    // dialog to post to, and the time-out is logged. True when it ended.
    bool Finish(int timeoutMs = 15000);

    // Non-zero once the installer was fetched whole.
    int Result() const;
    // The download thread's id (0 before it ran).
    uint32_t ThreadId() const;
    // Whether the thread's body has returned.
    bool Ended() const;
    QString LocalFile() const;

private:
    struct Shared;
    static void Run(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    bool m_finished = false;
};

// The link shown for the "UpgradeInfo" address: an http or https address
// (one without a scheme is read as http); empty when it is not one.
QString UpgradeInfoLink(const QString& address);
