/*
 * Builds and drives the announcement dialog and the download dialog of an upgrade. Both create
 * their controls in the constructor and fill them on the first show, so the public members have to
 * be set before that. The first show of the download dialog also starts its CUpgradeThread. Stages
 * come back as posted messages through event() to OnFtpProgress(), where CUpgradeProgress turns
 * them into log lines, bar colour and the state of OK. Closing finishes the thread before the
 * dialog goes.
 */
#include "connection/update/UpgradeDlg.h"

#include "controls/ControlSettings.h"
#include "controls/HyperLink.h"
#include "platform/DataFolder.h"
#include "session/RequestSocket.h"
#include "session/SlotMessages.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

namespace {

QString ObjectName(int id)
{
    return QStringLiteral("ctl%1").arg(id);
}

constexpr int kBarWidth = 14;

} // namespace

QFrame* MakeColourBar(QWidget* parent, int id)
{
    auto* bar = new QFrame(parent);
    bar->setObjectName(ObjectName(id));
    bar->setFrameShape(QFrame::Panel);
    bar->setFrameShadow(QFrame::Sunken);
    bar->setAutoFillBackground(true);
    return bar;
}

void SetBarColour(QFrame* bar, uint32_t rgb)
{
    QPalette p = bar->palette();
    // The value is 0xRRGGBB without an alpha byte. fromRgb() ignores alpha, so 0x80FF80 gives an
    // opaque light green and not a transparent one.
    p.setColor(QPalette::Window, QColor::fromRgb(QRgb(rgb)));
    bar->setPalette(p);
    bar->update();
}

// --- Announcement ---------------------------------------------------------------

CUpgradeDlg::CUpgradeDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UpgradeDlg"));
    setWindowTitle(QStringLiteral("Upgrade Available"));
    setFixedSize(440, 230);

    m_pBar = MakeColourBar(this, IDC_BAR);
    m_pBar->setGeometry(8, 8, kBarWidth, 214);

    m_pMessage = new QPlainTextEdit(this);
    m_pMessage->setObjectName(ObjectName(IDC_MESSAGE));
    m_pMessage->setReadOnly(true);
    m_pMessage->setGeometry(32, 8, 400, 150);

    m_pLink = new CHyperLink(QStringLiteral("Read more..."), this);
    m_pLink->setObjectName(ObjectName(IDC_LINK));
    m_pLink->move(32, 168);
    m_pLink->setVisible(false);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(ObjectName(1));
    ok->setGeometry(262, 194, 80, 26);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(ObjectName(2));
    cancel->setGeometry(352, 194, 80, 26);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CUpgradeDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void CUpgradeDlg::OnInitDialog()
{
    // A dialog can be shown more than once. The texts are taken over only the first time, so later
    // changes to m_strMessage or m_strAddress do not reach the controls.
    if (m_bInitDone)
        return;
    m_bInitDone = true;
    ApplyModalDialogOpacity(this);
    SetBarColour(m_pBar, kUpgradeAnnouncementColour);
    // The announcement's lines end in CR LF; the edit breaks lines at LF.
    m_pMessage->setPlainText(QString(m_strMessage).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    const QString link = UpgradeInfoLink(m_strAddress);
    m_pLink->setVisible(!link.isEmpty());
    if (!link.isEmpty())
        m_pLink->SetURL(link);
}

// --- Download -------------------------------------------------------------------

UpgradeSource CUpgradeProcessDlg::SourceOf(const CRequestSocket& session)
{
    UpgradeSource source;
    source.slot = session.m_nSlot;
    source.location = session.m_strUpgradeLocation;
    source.login = session.m_strUpgradeLogin;
    source.password = session.m_strUpgradePassword;
    return source;
}

CUpgradeProcessDlg::CUpgradeProcessDlg(const CRequestSocket& session, QWidget* parent)
    : CUpgradeProcessDlg(SourceOf(session), session.m_strUpgradeInfo, parent)
{
}

CUpgradeProcessDlg::CUpgradeProcessDlg(UpgradeSource source, QString infoAddress, QWidget* parent,
                                       QString localFolder)
    : QDialog(parent)
    , m_source(std::move(source))
    , m_strInfo(std::move(infoAddress))
    , m_strLocalFolder(localFolder.isEmpty() ? AppDataFolder() : std::move(localFolder))
{
    setObjectName(QStringLiteral("UpgradeProcessDlg"));
    setWindowTitle(QStringLiteral("Download Upgrade"));
    BuildControls();
}

CUpgradeProcessDlg::~CUpgradeProcessDlg()
{
    OnDestroy();
}

void CUpgradeProcessDlg::BuildControls()
{
    setFixedSize(480, 260);
    m_pBar = MakeColourBar(this, IDC_BAR);
    m_pBar->setGeometry(8, 8, kBarWidth, 244);

    m_pLog = new QPlainTextEdit(this);
    m_pLog->setObjectName(ObjectName(IDC_LOG));
    m_pLog->setReadOnly(true);
    m_pLog->setGeometry(32, 8, 440, 180);

    m_pLink = new CHyperLink(QStringLiteral("Read more..."), this);
    m_pLink->setObjectName(ObjectName(IDC_LINK));
    m_pLink->move(32, 198);
    m_pLink->setVisible(false);

    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pOk->setObjectName(ObjectName(1));
    m_pOk->setGeometry(302, 224, 80, 26);
    // Asks the progress and not the button: the button is created enabled and is first disabled in
    // OnInitDialog().
    connect(m_pOk, &QPushButton::clicked, this, [this] {
        if (m_progress.OkEnabled())
            accept();
    });
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pCancel->setObjectName(ObjectName(2));
    m_pCancel->setGeometry(392, 224, 80, 26);
    // Enter cancels while the download runs; OnFtpProgress() makes OK the default once the
    // installer is there.
    m_pCancel->setDefault(true);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CUpgradeProcessDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void CUpgradeProcessDlg::OnInitDialog()
{
    if (m_bInitDone)
        return;
    m_bInitDone = true;
    ApplyModalDialogOpacity(this);
    SetBarColour(m_pBar, m_progress.BarColour());
    const QString link = UpgradeInfoLink(m_strInfo);
    m_pLink->setVisible(!link.isEmpty());
    if (!link.isEmpty())
        m_pLink->SetURL(link);
    m_pOk->setEnabled(m_progress.OkEnabled());

    const int slot = m_source.slot;
    // The callback runs on the download thread, so it touches no control and only posts the stage,
    // which event() receives on the GUI thread. Capturing this holds because OnDestroy() calls
    // Finish(), after which the callback is not called again.
    m_thread = std::make_unique<CUpgradeThread>(m_source, m_strRemoteFileName, m_strLocalFolder,
                                                [this, slot](int stage) {
                                                    PostSlotMessage(this, WM_SLOT_FTPPROGRESS, slot, stage);
                                                });
    // Has to come before Start(), as SetFetcher() ignores calls once the thread runs. With no
    // fetcher set the thread keeps its own FTP transfer.
    if (m_fetcher)
        m_thread->SetFetcher(m_fetcher);
    m_thread->Start();
}

bool CUpgradeProcessDlg::event(QEvent* e)
{
    if (SlotMessageEvent* message = SlotMessageEvent::From(this, e)) {
        if (message->Message() == WM_SLOT_FTPPROGRESS) {
            OnFtpProgress(int(message->Value()));
            return true;
        }
    }
    return QDialog::event(e);
}

// Applies one stage on the GUI thread. A successful run brings stages 2, 0 and 6: the bar stays
// light yellow at 2 and turns light green at 0, and OK is enabled from then on, since the loaded
// flag is not taken back.
void CUpgradeProcessDlg::OnFtpProgress(int stage)
{
    const uint32_t before = m_progress.BarColour();
    for (const QString& line : m_progress.Apply(stage))
        AppendLine(line);
    if (m_progress.BarColour() != before)
        SetBarColour(m_pBar, m_progress.BarColour());
    m_pOk->setEnabled(m_progress.OkEnabled());
    if (m_progress.OkEnabled())
        m_pOk->setDefault(true);
}

void CUpgradeProcessDlg::AppendLine(const QString& line)
{
    m_pLog->appendPlainText(line);
    m_pLog->moveCursor(QTextCursor::End);
    m_pLog->ensureCursorVisible();
}

QString CUpgradeProcessDlg::LogText() const
{
    return m_pLog->toPlainText();
}

// The path is held by the thread object, so it is empty before the first show and again after
// OnDestroy(). It does not tell whether the file was fetched.
QString CUpgradeProcessDlg::LocalFile() const
{
    return m_thread ? m_thread->LocalFile() : QString();
}

void CUpgradeProcessDlg::done(int result)
{
    // Runs before the base class ends the dialog, so that UpgradeResult() is final when exec()
    // returns or finished() is emitted.
    OnDestroy();
    QDialog::done(result);
}

void CUpgradeProcessDlg::OnDestroy()
{
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    if (!m_thread)
        return;
    // Blocks the GUI thread until the download thread ends or the time-out passes. The result is
    // read after this, because a transfer may still complete meanwhile, and before reset(), which
    // drops the object that holds it.
    m_thread->Finish(m_nFinishTimeoutMs);
    m_nResult = m_thread->Result();
    m_thread.reset();
}
