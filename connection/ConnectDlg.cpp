/*
 * Builds and runs the login dialog of one slot, starting from the values of the slot's session and
 * leaving the user's input in the dialog's fields. UpdateData carries values between fields and
 * controls: a handler reads the controls first, changes a field and writes all of them back, so
 * other edits survive. The server list is read from the profile when the dialog is set up and
 * rewritten, latest first, on OK. If the slot has a session, the dialog is registered as its
 * window until it closes or is destroyed.
 */
#include "connection/ConnectDlg.h"

#include "connection/ConnectionHost.h"
#include "connection/PasswordEdit.h"
#include "controls/CommonDialogs.h"
#include "controls/ControlSettings.h"
#include "controls/SysColStatic.h"
#include "platform/Exceptions.h"
#include "platform/Profile.h"
#include "resources/HelpTopics.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

namespace {

const QString kServersSection = QStringLiteral("Servers");

// Places count from 0, so the first key is "Server0".
QString ServerKey(int place)
{
    return QStringLiteral("Server%1").arg(place);
}

} // namespace

// Skips leading blanks, takes one optional sign and stops at the first character that is no digit:
// " 80x" gives 80, "-5" gives -5, and an empty text or "abc" gives 0.
int DecimalPrefix(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Capping at each digit keeps the 64-bit value from overflowing however long the text is.
        // The cap is one above INT_MAX because that is the magnitude of INT_MIN, so "-2147483648"
        // comes out exactly, while the same digits without the sign are clamped to 2147483647 at
        // the end.
        if (value > int64_t(INT_MAX) + 1)
            value = int64_t(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// --- the up-down buttons --------------------------------------------------------------

CUpDownButtons::CUpDownButtons(QWidget* parent) : QWidget(parent)
{
    auto make = [this](Qt::ArrowType arrow, int delta) {
        auto* button = new QToolButton(this);
        button->setArrowType(arrow);
        // Holding the button down repeats clicked, and so Delta, until it is released.
        button->setAutoRepeat(true);
        // Clicking an arrow leaves the keyboard focus in the field being edited.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(16, 11);
        connect(button, &QToolButton::clicked, this, [this, delta] { emit Delta(delta); });
        return button;
    };
    m_pUp = make(Qt::UpArrow, 1);
    m_pUp->setObjectName(QStringLiteral("up"));
    m_pDown = make(Qt::DownArrow, -1);
    m_pDown->setObjectName(QStringLiteral("down"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pUp);
    layout->addWidget(m_pDown);
}

// Only watches the buddy's events and doesn't own it; Delta carries a step and no value, so the
// receiver changes the text and keeps the range.
void CUpDownButtons::SetBuddy(QWidget* buddy)
{
    buddy->installEventFilter(this);
}

bool CUpDownButtons::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            emit Delta(key == Qt::Key_Up ? 1 : -1);
            // Consumes the key so the buddy doesn't act on it as well; other keys pass through.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- the dialog -------------------------------------------------------------------------

CConnectDlg::CConnectDlg(int slot, QWidget* parent) : QDialog(parent), m_nSlot(slot)
{
    // Throwing from the constructor means the destructor doesn't run, so the host isn't told to
    // make an invalid slot current.
    if (slot < 0 || slot >= ConnectionHost().MaxSlots())
        throw CInvalidArgException(QStringLiteral("No slot %1").arg(slot));
    // A valid slot may have no session, and then the fields keep their initial values. The
    // password and key file name aren't taken from the session.
    if (const CRequestSocket* session = GetSlot(slot)) {
        m_bSavePassword = session->m_bSavePassword;
        m_strLogin = session->m_strLogin;
        m_strServer = session->m_strServer;
        m_strPort = QString::number(session->m_nRemotePort);
        m_bSecureConnection = session->m_bSecureConnection;
    }
    // Trimmed here and again in accept, so stray blanks don't keep a name from matching its entry
    // in the server list.
    m_strServer = m_strServer.trimmed();
    BuildControls();
}

// Makes the slot current before refilling the combo, whether the dialog was accepted or cancelled.
// Unregister covers a dialog destroyed without passing through done and does nothing otherwise.
CConnectDlg::~CConnectDlg()
{
    Unregister();
    IConnectionHost& host = ConnectionHost();
    host.SetCurrentSlot(m_nSlot);
    host.RefillSlotCombo();
}

// Runs once, from the constructor. The widgets belong to the dialog through their Qt parents, and
// the signals are connected last because the handlers reach controls throughout the dialog by way
// of UpdateData.
void CConnectDlg::BuildControls()
{
    setWindowTitle(QStringLiteral("Connect to Server"));
    auto label = [this](const QString& text) { return new QLabel(text, this); };
    auto named = [](QWidget* w, int id) {
        w->setObjectName(QStringLiteral("ctl%1").arg(id));
        return w;
    };

    m_pPicture = new CSysColStatic(this);
    named(m_pPicture, IDC_PICTURE);
    m_pPicture->setFixedSize(64, 64);
    m_pPicture->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    m_pLogin = new QLineEdit(this);
    named(m_pLogin, IDC_LOGIN);
    m_pPassword = new QLineEdit(this);
    named(m_pPassword, IDC_PASSWORD);
    PreparePasswordEdit(m_pPassword);
    m_pShow = MakeShowButton(IDC_SHOW, this);

    m_pServer = new QComboBox(this);
    named(m_pServer, IDC_SERVER);
    m_pServer->setEditable(true);
    // Pressing Enter in the edit field must not add an entry; the list changes only in
    // FillServerList and accept.
    m_pServer->setInsertPolicy(QComboBox::NoInsert);
    m_pServer->setMaxVisibleItems(12);

    auto* portLabel = label(QStringLiteral("Port:"));
    named(portLabel, IDC_PORT_LABEL);
    m_pPort = new QLineEdit(this);
    named(m_pPort, IDC_PORT);
    m_pPort->setFixedWidth(70);
    m_pSpin = new CUpDownButtons(this);
    named(m_pSpin, IDC_PORT_SPIN);
    m_pSpin->SetBuddy(m_pPort);

    m_pSecure = new QCheckBox(QStringLiteral("Secure Connection"), this);
    named(m_pSecure, IDC_SECURE);
    m_pKeyLabel = label(QStringLiteral("Key file:"));
    m_pKeyFile = new QLineEdit(this);
    named(m_pKeyFile, IDC_KEY_FILE);
    m_pBrowse = new QPushButton(QStringLiteral("..."), this);
    named(m_pBrowse, IDC_BROWSE);
    m_pBrowse->setFixedWidth(28);
    // Push buttons in a QDialog are auto-default unless told otherwise, so with the focus here
    // Enter would open the file dialog instead of pressing OK.
    m_pBrowse->setAutoDefault(false);

    m_pSavePassword = new QCheckBox(QStringLiteral("Save Password"), this);
    named(m_pSavePassword, IDC_SAVE_PASSWORD);
    m_pSlotLabel = label(QStringLiteral("Slot:"));
    m_pSlotList = new QComboBox(this);
    named(m_pSlotList, IDC_SLOT);
    m_pSlotLabel->hide();
    m_pSlotList->hide();

    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    named(m_pOk, 1);
    m_pOk->setDefault(true);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    named(m_pCancel, 2);
    m_pCancel->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    grid->addWidget(label(QStringLiteral("Login:")), 0, 0);
    grid->addWidget(m_pLogin, 0, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("Password:")), 1, 0);
    grid->addWidget(m_pPassword, 1, 1, 1, 2);
    grid->addWidget(m_pShow, 1, 3);
    grid->addWidget(label(QStringLiteral("Server:")), 2, 0);
    grid->addWidget(m_pServer, 2, 1, 1, 3);
    auto* portRow = new QHBoxLayout;
    portRow->setSpacing(2);
    portRow->addWidget(m_pPort);
    portRow->addWidget(m_pSpin);
    portRow->addStretch(1);
    grid->addWidget(portLabel, 3, 0);
    grid->addLayout(portRow, 3, 1, 1, 3);
    grid->addWidget(m_pSecure, 4, 1, 1, 3);
    grid->addWidget(m_pKeyLabel, 5, 0);
    grid->addWidget(m_pKeyFile, 5, 1, 1, 2);
    grid->addWidget(m_pBrowse, 5, 3);
    grid->addWidget(m_pSavePassword, 6, 1, 1, 3);
    grid->addWidget(m_pSlotLabel, 7, 0);
    grid->addWidget(m_pSlotList, 7, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(1, 200);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(m_pPicture, 0, Qt::AlignTop);
    top->addLayout(grid, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pCancel);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->addLayout(top);
    outer->addSpacing(4);
    outer->addLayout(buttons);
    // Ties the dialog to its size hint, so it grows and shrinks as OnSecureConnection shows and
    // hides the key file row.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_pShow, &QAbstractButton::clicked, this,
            [this](bool checked) { ShowPasswordText(m_pPassword, m_pShow, checked); });
    // Uses clicked, which setChecked doesn't emit, so UpdateData(false) can't call the handler
    // again while it is still writing the controls.
    connect(m_pSecure, &QCheckBox::clicked, this, [this] { OnSecureConnection(); });
    connect(m_pBrowse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(m_pSpin, &CUpDownButtons::Delta, this, [this](int delta) { StepPort(delta); });
    connect(m_pOk, &QPushButton::clicked, this, &CConnectDlg::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &CConnectDlg::reject);
}

// Sets the dialog up before running it; the show event that follows finds the work done. The
// result is 1 for OK and 2 for any other ending.
int CConnectDlg::DoModal()
{
    OnInitDialog();
    return RunDialog(*this) == QDialog::Accepted ? 1 : 2;
}

// Covers a dialog shown without DoModal.
void CConnectDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void CConnectDlg::OnInitDialog()
{
    if (m_bInitDone)
        return;
    // Set before the work begins, so a show event during the setup can't start it again. A second
    // run would also put the caption in front of the title twice.
    m_bInitDone = true;
    ApplyModalDialogOpacity(this);
    ShowPasswordText(m_pPassword, m_pShow, false);
    if (CRequestSocket* session = GetSlot(m_nSlot)) {
        // Keeps the outcome, so Unregister acts only on a registration that succeeded.
        m_bRegistered = RegisterSlotWindow(m_nSlot, this);
        setWindowTitle(QStringLiteral("%1: %2").arg(session->GetCaption(), windowTitle()));
    }
    // Though hidden, the box still takes part in UpdateData, which carries the session's setting
    // through the dialog unchanged.
    m_pSavePassword->setEnabled(false);
    m_pSavePassword->hide();
    // Comes before UpdateData(false), because selecting a list entry replaces the text in the edit
    // field.
    FillServerList();

    m_pSlotList->clear();
    const int slotNumbers = ConnectionHost().MaxSlots();
    for (int i = 0; i < slotNumbers; ++i)
        m_pSlotList->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), i);
    m_pSlotList->setCurrentIndex(m_pSlotList->findData(m_nSlot));

    m_pPicture->SetBitmap(kBitmapPicture);
    UpdateData(false);
    // Ties the edit text to its list entry. A non-empty server was added first by FillServerList,
    // so the search stops at index 0.
    for (int i = 0; i < m_pServer->count(); ++i) {
        if (m_pServer->itemText(i).compare(m_strServer, Qt::CaseInsensitive) == 0) {
            m_pServer->setCurrentIndex(i);
            break;
        }
    }
    // Must follow UpdateData(false): it starts by reading the controls, and while they were still
    // empty that would wipe the values taken from the session.
    OnSecureConnection();
    // With the login known, the password is the next thing to type.
    if (!m_strLogin.isEmpty())
        m_pPassword->setFocus(Qt::OtherFocusReason);
}

// The slot's own server goes first, followed by the stored ones. A stored copy of the same name
// stays in the list until accept removes it.
void CConnectDlg::FillServerList()
{
    m_pServer->clear();
    int selection = -1;
    if (!m_strServer.isEmpty()) {
        m_pServer->addItem(m_strServer);
        selection = 0;
    }
    for (const QString& server : StoredServers()) {
        m_pServer->addItem(server);
        if (selection < 0)
            selection = m_pServer->count() - 1;
    }
    m_pServer->setCurrentIndex(selection);
}

// Empty places are skipped, so gaps between the stored keys do no harm. Without a profile the list
// is empty.
QStringList CConnectDlg::StoredServers()
{
    QStringList servers;
    const CProfile* profile = AppProfile();
    for (int n = 0; n < kServerPlaces && profile; ++n) {
        const QString value = profile->GetProfileString(kServersSection, ServerKey(n));
        if (!value.isEmpty())
            servers.append(value);
    }
    return servers;
}

// With save set the controls go to the fields, otherwise the fields go to the controls. It moves
// everything at once, so calling it in the wrong direction discards whatever the other side held.
void CConnectDlg::UpdateData(bool save)
{
    if (save) {
        m_strLogin = m_pLogin->text();
        m_strPassword = m_pPassword->text();
        m_strServer = m_pServer->currentText();
        m_strPort = m_pPort->text();
        m_bSecureConnection = m_pSecure->isChecked() ? 1 : 0;
        m_strPublicKeyName = m_pKeyFile->text();
        m_bSavePassword = m_pSavePassword->isChecked() ? 1 : 0;
        return;
    }
    m_pLogin->setText(m_strLogin);
    m_pPassword->setText(m_strPassword);
    // Changes the text alone; the list entries stay as they are.
    m_pServer->setEditText(m_strServer);
    m_pPort->setText(m_strPort);
    m_pSecure->setChecked(m_bSecureConnection != 0);
    m_pKeyFile->setText(m_strPublicKeyName);
    m_pSavePassword->setChecked(m_bSavePassword != 0);
}

// Reads the controls first, so the visibility follows the box as just clicked. Hiding the key file
// leaves its text in place, and it is back when the box is checked again.
void CConnectDlg::OnSecureConnection()
{
    UpdateData(true);
    m_pServer->setEnabled(true);
    m_pPort->setEnabled(true);
    m_pOk->setEnabled(true);
    m_pSlotList->setEnabled(false);
    const bool secure = m_bSecureConnection != 0;
    m_pKeyLabel->setVisible(secure);
    m_pKeyFile->setVisible(secure);
    m_pBrowse->setVisible(secure);
    m_pSecure->setVisible(true);
    m_pSecure->setEnabled(true);
}

// Steps from the leading number of whatever was typed: "443" up gives 444, an empty field up gives
// 1, "80abc" up gives 81, and 0 down stays 0.
void CConnectDlg::StepPort(int delta)
{
    UpdateData(true);
    // Added in 64 bits, since the prefix can be INT_MAX and one more would overflow an int.
    const int64_t sum = int64_t(DecimalPrefix(m_strPort)) + delta;
    m_strPort = sum < 0 ? QStringLiteral("0") : QString::number(sum);
    UpdateData(false);
}

void CConnectDlg::OnBrowse()
{
    // Without this read, the UpdateData(false) after a choice would put old values over what the
    // user has typed. A cancelled choice leaves the fields as read.
    UpdateData(true);
    const QFileInfo current(m_strPublicKeyName);
    FileDialogRequest request;
    request.open = true;
    request.defaultExtension = QStringLiteral("dat");
    request.filter = QStringLiteral("Public Key File (*.dat)|*.dat|All Files (*.*)|*.*||");
    // The dialog opens in the folder of the current key file.
    const QString folder = m_strPublicKeyName.isEmpty() ? QString() : current.path();
    // Suggests the name "pubkey" beside the current key file: "keys/a.dat" gives "keys/pubkey",
    // and a bare "a.dat" gives "./pubkey", as QFileInfo reports its folder as ".".
    request.fileName = folder.isEmpty() ? QStringLiteral("pubkey") : folder + QStringLiteral("/pubkey");
    if (!PickFile(this, request))
        return;
    m_strPublicKeyName = request.fileName;
    UpdateData(false);
}

// Moves the entered server to the front and drops its other copies, ignoring case but keeping the
// new spelling: typing "b" over A, B, C leaves b, A, C. An empty name isn't added.
void CConnectDlg::accept()
{
    UpdateData(true);
    m_strServer = m_strServer.trimmed();
    // Goes backwards, so a removal doesn't shift the entries still to be checked.
    for (int i = m_pServer->count() - 1; i >= 0; --i) {
        if (m_pServer->itemText(i).compare(m_strServer, Qt::CaseInsensitive) == 0)
            m_pServer->removeItem(i);
    }
    if (!m_strServer.isEmpty())
        m_pServer->insertItem(0, m_strServer);
    // Writes every place, with an empty text past the end of the list, so old entries don't
    // linger. Servers beyond kServerPlaces drop out.
    if (CProfile* profile = AppProfile()) {
        for (int n = 0; n < kServerPlaces; ++n)
            profile->WriteProfileString(kServersSection, ServerKey(n),
                                        n < m_pServer->count() ? m_pServer->itemText(n) : QString());
    }
    // Removing and inserting entries can change the combo's edit text, so the trimmed name is put
    // back from the field before the final read; otherwise that read could pick up another server.
    UpdateData(false);
    UpdateData(true);
    QDialog::accept();
}

// A key press that the focused control ignores is passed up to the dialog, so F1 also works from
// inside the edit fields.
bool CConnectDlg::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        ConnectionHost().ShowHelpTopic(HelpPage(HelpFor::ConnectDialog));
        return true;
    }
    return QDialog::event(event);
}

// QDialog's accept and reject both end here, so the slot lets go of the window before the base
// class hides it.
void CConnectDlg::done(int result)
{
    Unregister();
    QDialog::done(result);
}

// Can be called repeatedly, as done and the destructor both do. The flag is cleared before the
// call out, so a nested call returns at once.
void CConnectDlg::Unregister()
{
    if (!m_bRegistered)
        return;
    m_bRegistered = false;
    UnregisterSlotWindow(m_nSlot, this);
}
