#pragma once
// The two dialogs of the upgrade that a login reply announces: the
// announcement ("Upgrade Available"), which the user accepts or declines,
// and the download ("Download Upgrade"), whose thread fetches the installer
// by FTP and whose log and colour bar follow the stages of the transfer. OK
// of the download is enabled once the installer arrived whole.
#include "connection/update/UpgradeProgress.h"
#include "connection/update/UpgradeThread.h"

#include <QColor>
#include <QDialog>

#include <memory>

class CHyperLink;
class CRequestSocket;
class QFrame;
class QPlainTextEdit;
class QPushButton;

// A bar of one colour at a dialog's left edge.
QFrame* MakeColourBar(QWidget* parent, int id);
void SetBarColour(QFrame* bar, uint32_t rgb);

class CUpgradeDlg : public QDialog {
public:
    enum : int { IDD = 280, IDC_MESSAGE = 1613, IDC_BAR = 1615, IDC_LINK = 1616 };

    explicit CUpgradeDlg(QWidget* parent = nullptr);

    // Set before the dialog opens.
    QString m_strMessage;
    QString m_strAddress;

    uint32_t BarColour() const { return kUpgradeAnnouncementColour; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();

    bool m_bInitDone = false;
    QFrame* m_pBar = nullptr;
    QPlainTextEdit* m_pMessage = nullptr;
    CHyperLink* m_pLink = nullptr;
};

class CUpgradeProcessDlg : public QDialog {
public:
    enum : int { IDD = 281, IDC_LOG = 1613, IDC_BAR = 1615, IDC_LINK = 1616 };

    // The session's upgrade texts and slot.
    static UpgradeSource SourceOf(const CRequestSocket& session);

    CUpgradeProcessDlg(const CRequestSocket& session, QWidget* parent = nullptr);
    // `infoAddress`: the "UpgradeInfo" address; the installer goes into
    // `localFolder` (the data folder when empty).
    CUpgradeProcessDlg(UpgradeSource source, QString infoAddress, QWidget* parent = nullptr,
                       QString localFolder = QString());
    ~CUpgradeProcessDlg() override;

    // Set before the dialog opens: the installer's name in the FTP folder.
    QString m_strRemoteFileName;
    // Tests replace the FTP transfer before the dialog opens.
    void SetFetcher(CUpgradeThread::Fetcher fetcher) { m_fetcher = std::move(fetcher); }
    // How long closing waits for the thread.
    void SetFinishTimeout(int ms) { m_nFinishTimeoutMs = ms; }

    // Non-zero once the installer was fetched; kept after the dialog ended.
    int UpgradeResult() const { return m_nResult; }
    bool Loaded() const { return m_progress.Loaded(); }
    uint32_t BarColour() const { return m_progress.BarColour(); }
    QString LogText() const;
    QString LocalFile() const;

    void OnFtpProgress(int stage);
    void AppendLine(const QString& line);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void BuildControls();
    void OnInitDialog();
    void OnDestroy();

    UpgradeSource m_source;
    QString m_strInfo;
    QString m_strLocalFolder;
    CUpgradeThread::Fetcher m_fetcher;
    int m_nFinishTimeoutMs = 15000;
    std::unique_ptr<CUpgradeThread> m_thread;
    CUpgradeProgress m_progress;
    int m_nResult = 0;
    bool m_bInitDone = false;
    bool m_bDestroyed = false;

    QFrame* m_pBar = nullptr;
    QPlainTextEdit* m_pLog = nullptr;
    CHyperLink* m_pLink = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};
