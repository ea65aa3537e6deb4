/*
 * Runs three modal notices and carries out the user's answer to the first. HandleNewServerSession
 * decides whether a slot reconnects by itself, does nothing or asks through CNewSessionDlg, and
 * then closes or reopens the session from the dialog's result. The update notice shows a version
 * string set by its caller. The response box takes its caption, message and icon type from public
 * members, which must be filled before it is first shown because its set-up runs only once; it
 * offers a link button when the message holds a usable address.
 */
#include "connection/NoticeDialogs.h"

#include "connection/ConnectionHost.h"
#include "controls/MessageBox.h"
#include "platform/Exceptions.h"
#include "resources/ResourceImages.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

// --- new session ------------------------------------------------------------------------

CNewSessionDlg::CNewSessionDlg(int slot, QWidget* parent) : QDialog(parent), m_nSlot(slot)
{
    // The slot is checked before anything else. A throw here means the destructor does not run, so
    // the host's current slot stays as it was.
    CRequestSocket* session = GetSlot(slot);
    if (!session)
        throw CInvalidArgException(QStringLiteral("No slot %1").arg(slot));
    // The check box means the opposite of the session's flag: m_bShowStateBox 0 shows it ticked.
    m_bDontShowAgain = session->m_bShowStateBox == 0 ? 1 : 0;
    setWindowTitle(QStringLiteral("Attention!"));

    auto* picture = new QLabel(this);
    picture->setPixmap(LoadResBitmap(kBitmapPicture));
    picture->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto text = [this](const QString& t) {
        auto* label = new QLabel(t, this);
        label->setWordWrap(true);
        return label;
    };
    auto* intro = new QVBoxLayout;
    intro->addWidget(text(QStringLiteral(
        "The current state of the terminal is not correspond to the currernt server state. It is impossible now to "
        "continue the session without restoring the connection with the server.")));
    intro->addWidget(text(QStringLiteral("Chose one of the variants described below.")));
    intro->addStretch(1);
    auto* head = new QHBoxLayout;
    head->addWidget(picture, 0, Qt::AlignTop);
    head->addLayout(intro, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* reconnect = new QPushButton(QStringLiteral("&Reconnect"), this);
    reconnect->setObjectName(QStringLiteral("ctl1"));
    reconnect->setDefault(true);
    auto* disconnect = new QPushButton(QStringLiteral("&Disconnect"), this);
    disconnect->setObjectName(QStringLiteral("ctl%1").arg(IDC_DISCONNECT));
    disconnect->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("ctl2"));
    cancel->setAutoDefault(false);
    auto* choices = new QGridLayout;
    choices->setHorizontalSpacing(12);
    choices->addWidget(reconnect, 0, 0, Qt::AlignTop);
    choices->addWidget(text(QStringLiteral("All the windows will be closed and after restoring the connection with "
                                           "server will be opened again.")), 0, 1);
    choices->addWidget(disconnect, 1, 0, Qt::AlignTop);
    choices->addWidget(text(QStringLiteral("All the windows will be closed now and the terminal will be "
                                           "disconnected.")), 1, 1);
    choices->addWidget(cancel, 2, 0, Qt::AlignTop);
    choices->addWidget(text(QStringLiteral("All open windows will be staying without any changes. To continue the "
                                           "work, you need to disconnect  the terminal and then establish a "
                                           "connection with the server manually.")), 2, 1);
    choices->setColumnStretch(1, 1);

    m_pDontShow = new QCheckBox(QStringLiteral("Do not show this dialog box in the future"), this);
    m_pDontShow->setObjectName(QStringLiteral("ctl%1").arg(IDC_DONT_SHOW));
    m_pDontShow->setChecked(m_bDontShowAgain != 0);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->addLayout(head);
    outer->addWidget(line);
    outer->addLayout(choices);
    outer->addSpacing(4);
    outer->addWidget(m_pDontShow);
    setFixedWidth(480);

    connect(reconnect, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    // Disconnect ends with Accepted just as Reconnect does; only m_bDisconnect tells the two
    // apart, so it has to be set before done().
    connect(disconnect, &QPushButton::clicked, this, [this] {
        m_bDisconnect = 1;
        done(QDialog::Accepted);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(m_pDontShow, &QCheckBox::clicked, this, [this] { OnDontShowAgain(); });
}

CNewSessionDlg::~CNewSessionDlg()
{
    // Happens on every way out of the dialog, Cancel included.
    IConnectionHost& host = ConnectionHost();
    host.SetCurrentSlot(m_nSlot);
    host.RefillSlotCombo();
}

int CNewSessionDlg::DoModal()
{
    return RunDialog(*this);
}

void CNewSessionDlg::OnDontShowAgain()
{
    // Takes effect at the click, not when the dialog closes, so the choice stands even if the user
    // then cancels. The slot is looked up again rather than kept as a pointer, and the call throws
    // if it has gone.
    m_bDontShowAgain = m_pDontShow->isChecked() ? 1 : 0;
    CRequestSocket* session = GetSlot(m_nSlot);
    if (!session)
        throw CInvalidArgException(QStringLiteral("No slot %1").arg(m_nSlot));
    // In memory only: the profile keeps what the user set in the options.
    session->m_bShowStateBox = m_bDontShowAgain ? 0 : 1;
}

void HandleNewServerSession(CRequestSocket& slot)
{
    IConnectionHost& host = ConnectionHost();
    // Tested before m_bShowStateBox, so an automatic slot reconnects even when the dialog is
    // switched off. This path returns without touching the host's current slot or the slot
    // selector.
    if (slot.m_bAutoSession || slot.m_bAutomationConnect.load()) {
        // Reopened as an automatic start: no connect dialog, the digest kept.
        slot.CloseSession(1);
        slot.OpenSession(1);
        return;
    }
    if (slot.m_bShowStateBox == 0)
        return;
    int result = QDialog::Rejected;
    int disconnect = 0;
    {
        // The inner scope destroys the dialog before the session is closed or opened, so both
        // answers are copied out first. The dialog's destructor has by then selected the slot and
        // refilled the selector once.
        CNewSessionDlg dialog(slot.m_nSlot, host.MainWindow());
        result = dialog.DoModal();
        disconnect = dialog.m_bDisconnect;
    }
    // Accepted with disconnect 0 closes and reopens; Accepted with disconnect 1 falls to the next
    // branch and only closes. Rejected, which Escape also gives, enters neither.
    if (result == QDialog::Accepted && !disconnect) {
        slot.CloseSession(0);
        slot.OpenSession(0);
    } else if (result != QDialog::Rejected) {
        slot.CloseSession(0);
    }
    // Repeated after the close or open, as the destructor's own refill came before the session
    // changed.
    host.SetCurrentSlot(slot.m_nSlot);
    host.RefillSlotCombo();
}

// --- no updates ---------------------------------------------------------------------------

CNoUpdatesDlg::CNoUpdatesDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Check for Updates"));
    auto* text = new QLabel(
        QStringLiteral("No updates are available at this time.\nYou are using the latest version of the terminal:"),
        this);
    m_pVersion = new QLabel(this);
    m_pVersion->setObjectName(QStringLiteral("ctl%1").arg(kVersionControl));
    QFont bold = m_pVersion->font();
    bold.setBold(true);
    m_pVersion->setFont(bold);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ctl1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* body = new QVBoxLayout;
    body->addWidget(text);
    body->addWidget(m_pVersion);
    auto* head = new QHBoxLayout;
    head->addWidget(icon, 0, Qt::AlignTop);
    head->addSpacing(8);
    head->addLayout(body, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 14, 14, 12);
    outer->addLayout(head);
    outer->addSpacing(8);
    outer->addLayout(buttons);
    // Ties the dialog to its layout's size hint: the user cannot resize it, and it grows when a
    // longer version text is set.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

int CNoUpdatesDlg::DoModal()
{
    m_pVersion->setText(m_strVersion);
    return RunDialog(*this);
}

void CNoUpdatesDlg::showEvent(QShowEvent* event)
{
    // Covers a box shown without DoModal; m_strVersion is read at each show, not watched in
    // between.
    m_pVersion->setText(m_strVersion);
    QDialog::showEvent(event);
}

// --- response box ------------------------------------------------------------------------------

QString FindReplyLink(const QString& text)
{
    qsizetype start = text.indexOf(QLatin1String("http://"));
    if (start < 0)
        start = text.indexOf(QLatin1String("https://"));
    if (start < 0)
        return QString();
    qsizetype end = start;
    // Only white space or the end of the text stops the link, so punctuation directly after the
    // address becomes part of it. For an address of 20 characters after "See ", start is 4 and end
    // is 24.
    while (end < text.size() && !text[end].isSpace())
        ++end;
    return text.mid(start, end - start);
}

bool IsOpenableLink(const QString& link)
{
    // Strict mode makes malformed addresses invalid instead of repairing them. An empty link has
    // no scheme and gives false, which is how a reply without an address hides the button.
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

CResponseBox::CResponseBox(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Error"));
    m_pIcon = new QLabel(this);
    m_pIcon->setObjectName(QStringLiteral("ctl%1").arg(IDC_ICON));
    m_pIcon->setFixedSize(32, 32);
    m_pMessage = new QPlainTextEdit(this);
    m_pMessage->setObjectName(QStringLiteral("ctl%1").arg(IDC_MESSAGE));
    m_pMessage->setReadOnly(true);
    m_pMessage->setMinimumWidth(360);
    m_pLink = new QPushButton(QStringLiteral("Go to the link >>"), this);
    m_pLink->setObjectName(QStringLiteral("ctl%1").arg(IDC_LINK));
    m_pLink->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ctl1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Reads m_strLink at the click, so it opens what OnInitDialog found, not a value from
    // construction time.
    connect(m_pLink, &QPushButton::clicked, this, [this] { ConnectionHost().ShellOpen(m_strLink); });
    auto* head = new QHBoxLayout;
    head->addWidget(m_pIcon, 0, Qt::AlignTop);
    head->addWidget(m_pMessage, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pLink);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->addLayout(head);
    outer->addLayout(buttons);
}

int CResponseBox::DoModal()
{
    OnInitDialog();
    return RunDialog(*this);
}

void CResponseBox::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void CResponseBox::OnInitDialog()
{
    // Both DoModal and the show event come here. Without the flag the sound would play twice, and
    // changes to the public members after the first run are not picked up.
    if (m_bInitDone)
        return;
    m_bInitDone = true;
    // Replaces the constructor's "Error" even when the caption is empty.
    setWindowTitle(m_strCaption);
    m_pMessage->setPlainText(m_strMessage);
    // As high as the reply's lines (a one-line reply leaves no empty area),
    // long lines wrapped; a very long reply scrolls.
    FitTextViewToText(m_pMessage, 360, 600, 12);
    // Overwrites whatever a caller put in m_strLink; the link comes from the message alone.
    m_strLink = FindReplyLink(m_strMessage);
    m_pLink->setVisible(IsOpenableLink(m_strLink));
    // SP_CustomBase stands for "no icon" here, as no case below yields it.
    QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
    // The value must match exactly. The default 0, or a sum such as 17, matches no case and gives
    // neither icon nor sound.
    switch (m_nIconType) {
    case 16: icon = QStyle::SP_MessageBoxCritical; break;
    case 32: icon = QStyle::SP_MessageBoxQuestion; break;
    case 48: icon = QStyle::SP_MessageBoxWarning; break;
    case 64: icon = QStyle::SP_MessageBoxInformation; break;
    default: break;
    }
    if (icon == QStyle::SP_CustomBase) {
        m_pIcon->hide();
    } else {
        ConnectionHost().MessageBeep(m_nIconType);
        m_pIcon->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
        m_pIcon->show();
    }
    // A box already being shown was sized before its text was in.
    if (layout())
        layout()->activate();
    // Comes last because the text height, the link button and the icon all affect the size the
    // layout asks for.
    adjustSize();
}
