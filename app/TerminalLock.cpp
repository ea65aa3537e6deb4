// The terminal lock: the Lock command, what a change of the lock state
// does to the windows, the unlock dialog and the Lock page.
#include "app/TerminalLock.h"

#include "app/AppMessageBox.h"
#include "app/ChildFrames.h"
#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "controls/ControlSettings.h"
#include "resources/strings/StringTable.h"
#include "session/PasswordDigest.h"

#include <QTableView>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// --- Command ---------------------------------------------------------------------------------------

bool CVormlinkApp::HasLockPassword() const
{
    // Two stored values mean "no password": an empty setting, and the digest of an empty text.
    // OnOK of the Lock page hashes whatever was typed, so clearing the password leaves that digest
    // in the setting instead of an empty one.
    if (m_settings.password.isEmpty())
        return false;
    QString empty;
    HashStringHex(QString(), empty);
    return m_settings.password != empty;
}

// Toggles the lock. Locking asks for a confirmation; unlocking asks for the password only if
// HasLockPassword finds one, so without a password the command unlocks at once. Each early return
// leaves the state and the windows untouched.
void CVormlinkApp::OnLock()
{
    QWidget* owner = m_pMainFrame.get();
    if (!IsLocked()) {
        if (ShowAppBox(owner, {LoadResString(2262), LoadResString(2264), BoxButtons::OkCancel, HostIcon::Warning})
            != kAnswerOk)
            return;
    } else if (HasLockPassword()) {
        CUnlockDlg dialog;
        if (dialog.exec() != QDialog::Accepted)
            return;
        // The setting holds only a digest, so the typed text is hashed the same way and the two
        // digests are compared.
        QString digest;
        HashStringHex(dialog.m_strPassword, digest);
        if (digest != m_settings.password) {
            ShowAppBox(owner, {LoadResString(2262), LoadResString(2263), BoxButtons::Ok, HostIcon::Error});
            return;
        }
    }
    SetLocked(!IsLocked());
    ApplyLockState();
}

// Brings the windows in line with the lock state and the lock options. It only reads the state, so
// SetLocked has to run before it, as OnLock does.
void CVormlinkApp::ApplyLockState()
{
    SetLockScreenOption(m_settings.lockScreen != 0);
    // 1. The frame's close button follows LockExit; a close request is
    // refused by the frame itself while the state holds.
    if (CMainFrame* frame = m_pMainFrame.get()) {
        const bool closable = !IsExitLocked();
        // The flag is written only when it differs, because Qt hides a top-level window whose
        // flags change. The visibility is noted first and the frame shown again afterwards;
        // without that the main window would vanish on locking.
        if (frame->windowFlags().testFlag(Qt::WindowCloseButtonHint) != closable) {
            const bool visible = frame->isVisible();
            frame->setWindowFlag(Qt::WindowCloseButtonHint, closable);
            if (visible)
                frame->show();
        }
        frame->UpdateCommandUI();
    }
    // 2. Cells are drawn again with or without their values.
    if (m_settings.lockView)
        for (CChildFrameBase* child : ChildFrames())
            child->RepaintView();
    // 3.
    LockTableHeaders(IsScreenLocked());
}

// Decides whether the trader can drag columns to a new place. Only frames of a table kind are
// touched; findChildren searches the whole widget tree, so a frame with several grids has all of
// them set.
void CVormlinkApp::LockTableHeaders(bool lock)
{
    for (CChildFrameBase* frame : ChildFrames()) {
        if (!IsTableKind(frame->WindowKind()))
            continue;
        for (QTableView* table : frame->findChildren<QTableView*>())
            table->horizontalHeader()->setSectionsMovable(!lock);
    }
}

// --- Unlock dialog --------------------------------------------------------------------------------

CUnlockDlg::CUnlockDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UnlockDlg"));
    setWindowTitle(QStringLiteral("Unlock"));
    m_pEdit = new QLineEdit(this);
    // The object name is built from the control's number, giving "ctl1045" here; the buttons below
    // follow the same pattern with 1 and 2.
    m_pEdit->setObjectName(QStringLiteral("ctl%1").arg(IDC_PASSWORD));
    m_pEdit->setEchoMode(QLineEdit::Password);
    m_pEdit->setMinimumWidth(200);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ctl1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("ctl2"));
    // Connected to this class's accept, which copies the typed text into m_strPassword before the
    // dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &CUnlockDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CUnlockDlg::reject);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Enter Password:"), m_pEdit);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(buttons);
    ApplyModalDialogOpacity(this);
}

CUnlockDlg::~CUnlockDlg() = default;

// With save true the text goes from the edit to m_strPassword, with false the other way.
void CUnlockDlg::DoDataExchange(bool save)
{
    if (save)
        m_strPassword = m_pEdit->text();
    else
        m_pEdit->setText(m_strPassword);
}

// The text must be fetched before the base class ends the dialog, since OnLock reads m_strPassword
// once exec returns. Cancel skips this, so m_strPassword keeps its former value.
void CUnlockDlg::accept()
{
    DoDataExchange(true);
    QDialog::accept();
}

// --- Lock page ---------------------------------------------------------------------------------------

COptionsPageSecurity::COptionsPageSecurity(int slot, QWidget* parent) : COptionsPage(slot, parent)
{
    // The page works on copies of the lock settings; the application's own values change only in
    // OnOK. Without an application object the options stay 0.
    if (const CVormlinkApp* app = CVormlinkApp::Instance()) {
        const AppSettings& s = app->m_settings;
        m_bLockConnection = s.lockConnection;
        m_bLockExit = s.lockExit;
        m_bLockScreen = s.lockScreen;
        m_bLockKeys = s.lockKeys;
        m_bLockView = s.lockView;
    }
    auto makeEdit = [this](int id) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("ctl%1").arg(id));
        edit->setEchoMode(QLineEdit::Password);
        edit->setMinimumWidth(220);
        return edit;
    };
    m_pEdit1 = makeEdit(IDC_PASSWORD);
    m_pEdit2 = makeEdit(IDC_CONFIRM);
    // The order of this table fixes the index of each check box, and DoDataExchange pairs the
    // boxes with the option fields by that index. Keep both lists in step.
    const struct {
        int id;
        const char* text;
    } checks[] = {{IDC_LOCK_CONNECTION, "Lock Connect/Disconnect commands"},
                  {IDC_LOCK_EXIT, "Lock Exit"},
                  {IDC_LOCK_SCREEN, "Lock Screen"},
                  {IDC_LOCK_KEYS, "Lock Mouse and Keyboard"},
                  {IDC_LOCK_VIEW, "Lock View"}};
    for (int i = 0; i < 5; ++i) {
        m_checks[i] = new QCheckBox(QString::fromLatin1(checks[i].text), this);
        m_checks[i]->setObjectName(QStringLiteral("ctl%1").arg(checks[i].id));
        // The clicked signal comes from the user's action and not from setChecked, so filling the
        // page does not mark it as modified.
        connect(m_checks[i], &QCheckBox::clicked, this, [this] { SetModified(true); });
    }
    // The keyboard-and-mouse switch is kept but never offered.
    m_checks[3]->setVisible(false);
    // The hidden box still takes part in DoDataExchange, so the stored value of lockKeys passes
    // through the page unchanged.
    m_checks[3]->setEnabled(false);

    auto* passwords = new QGroupBox(QStringLiteral("Password"), this);
    auto* form = new QFormLayout(passwords);
    form->addRow(QStringLiteral("Password for unlocking:"), m_pEdit1);
    form->addRow(QStringLiteral("Confirm password:"), m_pEdit2);
    auto* options = new QGroupBox(QStringLiteral("While locked"), this);
    auto* ov = new QVBoxLayout(options);
    // The order on screen differs from the index order: View (4) stands before Screen (2). Only
    // the layout is affected.
    for (int i : {0, 1, 4, 2})
        ov->addWidget(m_checks[i]);
    ov->addWidget(m_checks[3]);
    auto* v = new QVBoxLayout(this);
    v->addWidget(passwords);
    v->addWidget(options);
    v->addStretch(1);

    connect(m_pEdit1, &QLineEdit::textEdited, this, [this] { OnEditChanged(true); });
    connect(m_pEdit2, &QLineEdit::textEdited, this, [this] { OnEditChanged(false); });
}

COptionsPageSecurity::~COptionsPageSecurity() = default;

// Moves both password texts and the five options between the controls and the fields. The pointer
// array follows the index order of m_checks.
void COptionsPageSecurity::DoDataExchange(bool save)
{
    int* values[5] = {&m_bLockConnection, &m_bLockExit, &m_bLockScreen, &m_bLockKeys, &m_bLockView};
    if (save) {
        m_strEdit1 = m_pEdit1->text();
        m_strEdit2 = m_pEdit2->text();
        for (int i = 0; i < 5; ++i)
            *values[i] = m_checks[i]->isChecked() ? 1 : 0;
        return;
    }
    // While this is set OnEditChanged returns at once, so texts written by the page are not taken
    // for typing.
    m_bExchanging = true;
    // An equal text is not written again, since setText would move the cursor to the end and drop
    // the undo history while the user is typing.
    if (m_pEdit1->text() != m_strEdit1)
        m_pEdit1->setText(m_strEdit1);
    if (m_pEdit2->text() != m_strEdit2)
        m_pEdit2->setText(m_strEdit2);
    for (int i = 0; i < 5; ++i)
        m_checks[i]->setChecked(*values[i] != 0);
    m_bExchanging = false;
}

void COptionsPageSecurity::OnInitDialog()
{
    DoDataExchange(false);
}

// Records typing in one of the two password edits. The edits start with eight asterisks, which are
// no password, so the typed text is kept apart in m_strNewPassword or m_strConfirmation with a
// flag that says it was touched.
void COptionsPageSecurity::OnEditChanged(bool first)
{
    if (m_bExchanging)
        return;
    SetModified(true);
    DoDataExchange(true);
    if (first) {
        m_bNewPasswordChanged = 1;
        m_strNewPassword = m_strEdit1;
    } else {
        m_bConfirmationChanged = 1;
        m_strConfirmation = m_strEdit2;
    }
    DoDataExchange(false);
}

// Checks the passwords before any setting is written, so a mismatch returns false with the
// application's settings unchanged. If "abc" is typed in the first edit alone, the confirmation is
// still empty and the page refuses.
bool COptionsPageSecurity::OnOK()
{
    CVormlinkApp* app = CVormlinkApp::Instance();
    if (!app)
        return true;
    DoDataExchange(true);
    if (m_bNewPasswordChanged || m_bConfirmationChanged) {
        // Only what the user typed counts: an untouched edit is an empty text.
        if (m_strNewPassword != m_strConfirmation) {
            ShowAppBox(this, {LoadResString(2262), LoadResString(2100), BoxButtons::Ok, HostIcon::Error});
            return false;
        }
        HashStringHex(m_strNewPassword, m_strNewPassword);
        app->m_settings.password = m_strNewPassword;
        m_strConfirmation.clear();
        m_strNewPassword.clear();
        // With the flags cleared, a second OnOK without new typing skips the password block and
        // keeps the digest just stored.
        m_bNewPasswordChanged = 0;
        m_bConfirmationChanged = 0;
    }
    AppSettings& s = app->m_settings;
    s.lockConnection = m_bLockConnection;
    s.lockExit = m_bLockExit;
    s.lockScreen = m_bLockScreen;
    s.lockKeys = m_bLockKeys;
    s.lockView = m_bLockView;
    // The screen option has a second copy outside the settings, which must be renewed here for the
    // change to count at once.
    SetLockScreenOption(s.lockScreen != 0);
    return true;
}
