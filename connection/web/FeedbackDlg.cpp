/*
 * Runs the dialog in which the user writes a message and sends it for the current slot. m_fields
 * mirrors the controls: UpdateData(true) reads them and UpdateData(false) writes them back. Edits
 * go through OnTextChanged() to ApplySendRule(), which sets the state of the Send button. OnOK()
 * hands slot, fields and environment to SendFeedback() and waits for it. The names and the e-mail
 * address are read from the profile in OnInitDialog() and written back in OnDestroy().
 */
#include "connection/web/FeedbackDlg.h"

#include "connection/UpdaterShell.h"
#include "controls/ControlSettings.h"
#include "controls/WindowPlacement.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString kSection = QStringLiteral("Dialogs\\Feedback");

QString ObjectName(int id)
{
    return QStringLiteral("ctl%1").arg(id);
}

// The wait cursor for as long as the request blocks.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

FeedbackSlot CurrentFeedbackSlot()
{
    // Without a current slot the fields keep their defaults; only a slot that was found sets
    // exists.
    FeedbackSlot slot;
    if (const CRequestSocket* s = GetSlot(UpdaterShell().CurrentSlot())) {
        slot.exists = true;
        slot.feedbackAddress = s->m_strFeedback;
        slot.login = s->m_strLogin;
        slot.remoteServer = s->m_strServer;
    }
    return slot;
}

CFeedbackDlg::CFeedbackDlg(QWidget* parent, SlotSource slot, EnvironmentSource environment)
    : CResizableDialog(parent), m_slotSource(std::move(slot)), m_environmentSource(std::move(environment))
{
    // Callers may pass their own sources, and empty ones fall back to the running program. Both
    // are called at each send and not here, so the slot and the version caption are those of that
    // moment.
    if (!m_slotSource)
        m_slotSource = &CurrentFeedbackSlot;
    if (!m_environmentSource)
        m_environmentSource = [] {
            return SystemFeedbackEnvironment(UpdaterShell().VersionCaption(), QString(), QString());
        };
    setObjectName(QStringLiteral("FeedbackDlg"));
    setWindowTitle(QStringLiteral("Feedback"));
    BuildControls();
}

CFeedbackDlg::~CFeedbackDlg()
{
    OnDestroy();
}

void CFeedbackDlg::BuildControls()
{
    resize(460, 380);
    const auto label = [this](const QString& text, int x, int y) {
        auto* l = new QLabel(text, this);
        l->setGeometry(x, y, 110, 22);
        m_labels.append(l);
        return l;
    };
    const auto edit = [this](int id, int y) {
        auto* e = new QLineEdit(this);
        e->setObjectName(ObjectName(id));
        e->setGeometry(120, y, 220, 22);
        // textChanged also fires for setText(), so OnTextChanged() has to tell filling from typing
        // by m_bFilling.
        connect(e, &QLineEdit::textChanged, this, [this] { OnTextChanged(); });
        return e;
    };
    label(QStringLiteral("First Name:"), 12, 12);
    m_pFirstName = edit(IDC_FIRST_NAME, 12);
    label(QStringLiteral("Last Name:"), 12, 40);
    m_pLastName = edit(IDC_LAST_NAME, 40);
    label(QStringLiteral("E-mail:"), 12, 68);
    m_pEmail = edit(IDC_EMAIL, 68);
    label(QStringLiteral("Message:"), 12, 98);

    m_pMessage = new QPlainTextEdit(this);
    m_pMessage->setObjectName(ObjectName(IDC_MESSAGE));
    m_pMessage->setGeometry(12, 120, 436, 186);
    connect(m_pMessage, &QPlainTextEdit::textChanged, this, [this] { OnTextChanged(); });

    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(ObjectName(IDC_STATUS));
    m_pStatus->setGeometry(12, 312, 436, 20);

    m_pSend = new QPushButton(QStringLiteral("Send Message"), this);
    m_pSend->setObjectName(ObjectName(1));
    m_pSend->setGeometry(240, 344, 110, 26);
    m_pSend->setDefault(true);
    connect(m_pSend, &QPushButton::clicked, this, [this] { OnOK(); });
    m_pClose = new QPushButton(QStringLiteral("Close"), this);
    m_pClose->setObjectName(ObjectName(2));
    m_pClose->setGeometry(358, 344, 90, 26);
    connect(m_pClose, &QPushButton::clicked, this, &QDialog::reject);
}

void CFeedbackDlg::showEvent(QShowEvent* event)
{
    if (!m_bInitDone)
        OnInitDialog();
    CResizableDialog::showEvent(event);
}

bool CFeedbackDlg::OnInitDialog()
{
    if (m_bInitDone)
        return true;
    m_bInitDone = true;
    CResizableDialog::OnInitDialog();
    ApplyModalDialogOpacity(this);
    AddAnchor(m_pMessage, AnchorTopLeft, AnchorBottomRight);
    AddAnchor(m_pSend, AnchorBottomRight);
    AddAnchor(m_pClose, AnchorBottomRight);
    // The status line sits below the message and keeps to the bottom with it.
    AddAnchor(m_pStatus, AnchorBottomLeft, AnchorBottomRight);

    RestoreWindowPlacement(kSection, this);
    // Without a profile the fields stay as they are and the dialog still opens.
    if (const CProfile* profile = AppProfile()) {
        m_fields.firstName = profile->GetProfileString(kSection, QStringLiteral("FirstName"));
        m_fields.lastName = profile->GetProfileString(kSection, QStringLiteral("LastName"));
        m_fields.email = profile->GetProfileString(kSection, QStringLiteral("Email"));
    }
    UpdateData(false);

    // Puts the cursor into the first gap: with both names stored but no e-mail address it starts
    // in the e-mail field, with all three stored in the message.
    if (m_fields.firstName.isEmpty())
        m_pFirstName->setFocus();
    else if (m_fields.lastName.isEmpty())
        m_pLastName->setFocus();
    else if (m_fields.email.isEmpty())
        m_pEmail->setFocus();
    else
        m_pMessage->setFocus();
    // The fill above did not run the rule, because OnTextChanged() returns while m_bFilling is
    // set.
    ApplySendRule();
    return true;
}

void CFeedbackDlg::UpdateData(bool save)
{
    if (save) {
        m_fields.firstName = m_pFirstName->text();
        m_fields.lastName = m_pLastName->text();
        m_fields.email = m_pEmail->text();
        m_fields.message = m_pMessage->toPlainText();
        m_strStatus = m_pStatus->text();
        return;
    }
    // Putting the values back is no edit of the user's.
    m_bFilling = true;
    // Equal text is left alone, since setText() and setPlainText() would move the cursor and drop
    // the undo history.
    if (m_pFirstName->text() != m_fields.firstName)
        m_pFirstName->setText(m_fields.firstName);
    if (m_pLastName->text() != m_fields.lastName)
        m_pLastName->setText(m_fields.lastName);
    if (m_pEmail->text() != m_fields.email)
        m_pEmail->setText(m_fields.email);
    if (m_pMessage->toPlainText() != m_fields.message)
        m_pMessage->setPlainText(m_fields.message);
    m_pStatus->setText(m_strStatus);
    m_bFilling = false;
}

bool CFeedbackDlg::SendEnabled() const
{
    return m_pSend->isEnabled();
}

void CFeedbackDlg::ApplySendRule()
{
    UpdateData(true);
    m_pSend->setEnabled(FeedbackSendEnabled(m_fields, m_bSent));
}

void CFeedbackDlg::OnTextChanged()
{
    if (m_bFilling || !m_bInitDone)
        return;
    // A changed text counts as a new message, so the sent mark and the status of the last request
    // no longer apply.
    m_bSent = false;
    m_pStatus->clear();
    ApplySendRule();
}

void CFeedbackDlg::OnOK()
{
    if (!m_pSend->isEnabled())
        return;
    const FeedbackSlot slot = m_slotSource();
    UpdateData(true);
    FeedbackOutcome outcome;
    {
        WaitCursor wait;
        outcome = SendFeedback(slot, m_fields, m_environmentSource(), [this](const QString& text) {
            // The text goes into m_strStatus too, because UpdateData(false) below writes that back
            // to the label. repaint() draws at once, where an ordinary update would wait for
            // control to return to the event loop.
            m_strStatus = text;
            m_pStatus->setText(text);
            m_pStatus->repaint();
        });
    }
    m_lastOutcome = outcome;
    // The fields, the sent mark and the button stay as they are, so the user can try again.
    if (outcome == FeedbackOutcome::NotSent)
        return;
    // ApplySendRule() below passes this flag on to the rule, and the next edit clears it. Other
    // outcomes do not set it.
    if (outcome == FeedbackOutcome::Accepted)
        m_bSent = true;
    UpdateData(false);
    ApplySendRule();
}

void CFeedbackDlg::done(int result)
{
    OnDestroy();
    CResizableDialog::done(result);
}

void CFeedbackDlg::OnDestroy()
{
    // A dialog that was never shown has not read the profile, and writing its empty fields would
    // wipe the stored names. Otherwise the first call, from done() or the destructor, does the
    // work.
    if (m_bDestroyed || !m_bInitDone)
        return;
    m_bDestroyed = true;
    UpdateData(true);
    if (CProfile* profile = AppProfile()) {
        // Only the names and the e-mail address are kept for the next dialog; the message text is
        // not stored.
        profile->WriteProfileString(kSection, QStringLiteral("FirstName"), m_fields.firstName);
        profile->WriteProfileString(kSection, QStringLiteral("LastName"), m_fields.lastName);
        profile->WriteProfileString(kSection, QStringLiteral("Email"), m_fields.email);
    }
    SaveWindowPlacement(kSection, this);
}
