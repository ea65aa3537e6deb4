// The Connection and Monitor pages: one slot's connection and presentation
// settings, each page with a slot selector of its own.
#include "app/OptionsPages.h"
#include "app/OptionsPageControls.h"

#include "app/AppMessageBox.h"
#include "app/ChildFrames.h"
#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "controls/ComboBoxAuto.h"
#include "controls/FileDialogEx.h"
#include "core/ScaledDecimal.h"
#include "core/Separators.h"
#include "platform/Profile.h"
#include "resources/strings/StringTable.h"
#include "session/RequestSocket.h"
#include "tablemodel/TableBase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Builds the profile section of one slot: the prefix, which brings its own trailing backslash,
// followed by the number as FormatUInt02 writes it. The slot is cast to unsigned, so it must not
// be negative.
QString SlotSection(const char* prefix, int slot)
{
    return QString::fromLatin1(prefix) + FormatUInt02(uint32_t(slot));
}

} // namespace

// The object name is "ctl" plus the id, so 1514 gives "ctl1514". The other control makers here
// follow the same pattern, which lets a control be looked up by its id.
QCheckBox* MakeCheck(QWidget* parent, int id, const QString& text)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QStringLiteral("ctl%1").arg(id));
    return box;
}

// A width above 0 fixes the field's width in pixels; 0 leaves it to the layout, as for the caption
// and the key file, which should stretch.
QLineEdit* MakeEdit(QWidget* parent, int id, int width)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("ctl%1").arg(id));
    if (width > 0)
        edit->setFixedWidth(width);
    return edit;
}

// The spin knows nothing of the field it sits beside. The page ties the two together by connecting
// Stepped to its OnStep with that field.
CStepUpDown* MakeSpin(QWidget* parent, int id)
{
    auto* spin = new CStepUpDown(parent);
    spin->setObjectName(QStringLiteral("ctl%1").arg(id));
    return spin;
}

// Sets a field, its step buttons and an optional unit side by side. The row's layout takes the
// edit and the spin over from the parent they were made with, so they are destroyed with the row.
// The row itself has no parent until the caller puts it into a layout.
QWidget* NumberRow(QLineEdit* edit, CStepUpDown* spin, const QString& unit)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    h->addWidget(edit);
    h->addWidget(spin);
    if (!unit.isEmpty())
        h->addWidget(new QLabel(unit));
    h->addStretch(1);
    return row;
}

// Gives only the empty, editable selector. Its entries come from FillSlotSelector, and the
// reaction to a choice is connected by each page.
CComboBoxAuto* MakeSlotSelector(QWidget* parent, int id)
{
    auto* combo = new CComboBoxAuto(parent);
    combo->setObjectName(QStringLiteral("ctl%1").arg(id));
    combo->setEditable(true);
    combo->setFixedWidth(80);
    return combo;
}

// One table of control and member pairs serves both directions, so loading and saving can't drift
// apart: with save the controls are read into the members, without it the members are shown. The
// pointers are used during the call only.
void ExchangeValues(bool save, std::initializer_list<CheckValue> checks, std::initializer_list<EditValue> edits)
{
    // A saved flag is exactly 0 or 1, while on loading any non-zero value checks the box.
    for (const CheckValue& c : checks) {
        if (save)
            *c.value = c.box->isChecked() ? 1 : 0;
        else
            c.box->setChecked(*c.value != 0);
    }
    // A field that already shows the value is left alone, because QLineEdit::setText moves the
    // cursor to the end and drops the undo history even when the text is the same.
    for (const EditValue& e : edits) {
        if (save)
            *e.value = e.edit->text();
        else if (e.edit->text() != *e.value)
            e.edit->setText(*e.value);
    }
}

// --- Shared pieces -----------------------------------------------------------------------------

CStepUpDown::CStepUpDown(QWidget* parent) : QWidget(parent)
{
    // The control holds no number of its own. It reports only a direction, and the owner works out
    // the new text, so one class serves ports, sizes, periods and signed offsets.
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_pUp = new QToolButton(this);
    m_pDown = new QToolButton(this);
    m_pUp->setArrowType(Qt::UpArrow);
    m_pDown->setArrowType(Qt::DownArrow);
    // Auto-repeat makes a button that is held down emit clicked again and again, so Stepped
    // arrives once for each repeat.
    for (QToolButton* b : {m_pUp, m_pDown}) {
        b->setFixedSize(16, 11);
        b->setAutoRepeat(true);
        v->addWidget(b);
    }
    connect(m_pUp, &QToolButton::clicked, this, [this] { emit Stepped(1); });
    connect(m_pDown, &QToolButton::clicked, this, [this] { emit Stepped(-1); });
}

// Reads the number at the start of a text: blanks, one optional sign, then digits up to the first
// other character. "12 ms" gives 12, "-5" gives -5, and "*" or an empty text gives 0, so a caller
// can't tell missing digits from a typed zero. Grouping separators are skipped only when grouped
// is set: with a comma as separator "1,500" gives 1500 then, and 1 otherwise.
int LeadingNumber(const QString& text, bool grouped)
{
    const QString separator = ThousandsSeparator();
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        // An empty separator must be ruled out first, since it would match at every position. The
        // index moves on by one less than the separator's length because the loop adds the last
        // step itself.
        if (grouped && !separator.isEmpty() && text.mid(i, separator.size()) == separator) {
            i += separator.size() - 1;
            continue;
        }
        if (!text[i].isDigit())
            break;
        // The value is capped at INT32_MAX after each digit, so the next multiplication by 10
        // can't overflow 64 bits, however long the text is. "99999999999" therefore reads as
        // 2147483647, and the negated value fits an int as well.
        value = std::min<int64_t>(value * 10 + text[i].digitValue(), int64_t(INT32_MAX));
    }
    return int(negative ? -value : value);
}

// Moves the number in a text by delta and keeps it between lowest and INT32_MAX. The sum is made
// in 64 bits, so a step up from INT32_MAX stays there instead of wrapping. With a floor of 0, "0"
// stepped by -1 stays 0; with a floor of 30, "10" stepped by 1 jumps to 30.
int SteppedNumber(const QString& text, int delta, int lowest, bool grouped)
{
    const int64_t moved = int64_t(LeadingNumber(text, grouped)) + delta;
    return int(std::clamp<int64_t>(moved, lowest, INT32_MAX));
}

// --- Connection page ---------------------------------------------------------------------------

COptionsPage1::COptionsPage1(int slot, QWidget* parent) : COptionsPage(slot, parent)
{
    // The controls are created first, then laid out, then connected. They stay empty here;
    // OnInitDialog fills them from the slot.
    m_pSlot = MakeSlotSelector(this, IDC_SLOT);
    m_pCaption = MakeEdit(this, IDC_CAPTION, 0);
    m_pServer = new QComboBox(this);
    m_pServer->setObjectName(QStringLiteral("ctl%1").arg(IDC_SERVER));
    m_pServer->setEditable(true);
    // With NoInsert, pressing Enter in the field doesn't add the typed text to the list. A new
    // server joins the list in OnOK.
    m_pServer->setInsertPolicy(QComboBox::NoInsert);
    auto* deleteEntry = new QPushButton(QStringLiteral("Delete Entry"), this);
    deleteEntry->setObjectName(QStringLiteral("ctl%1").arg(IDC_DELETE));
    auto* clearList = new QPushButton(QStringLiteral("Clear List"), this);
    clearList->setObjectName(QStringLiteral("ctl%1").arg(IDC_CLEAR));
    m_pRemotePort = MakeEdit(this, IDC_REMOTE_PORT);
    auto* remoteSpin = MakeSpin(this, IDC_REMOTE_PORT_SPIN);
    m_pBasePort = MakeEdit(this, IDC_BASE_PORT);
    auto* baseSpin = MakeSpin(this, IDC_BASE_PORT_SPIN);
    m_pConnectAtStart = MakeCheck(this, IDC_CONNECT_AT_START, QStringLiteral("Connect to the server when the program starts"));
    m_pSavePassword = MakeCheck(this, IDC_SAVE_PASSWORD, QStringLiteral("Save Password"));
    m_pSecure = MakeCheck(this, IDC_SECURE, QStringLiteral("Secure Connection:"));
    m_pKeyFile = MakeEdit(this, IDC_KEY_FILE, 0);
    m_pBrowse = new QPushButton(QStringLiteral("..."), this);
    m_pBrowse->setObjectName(QStringLiteral("ctl%1").arg(IDC_KEY_BROWSE));
    m_pBrowse->setFixedWidth(28);
    m_pWarn = MakeCheck(this, IDC_WARN, QStringLiteral("Warn if no response from the server during"));
    m_pWarnSeconds = MakeEdit(this, IDC_WARN_SECONDS, 50);
    m_pWarnSpin = MakeSpin(this, IDC_WARN_SPIN);
    m_pReconnect = MakeCheck(this, IDC_RECONNECT, QStringLiteral("Reconnect if no response from the server during"));
    m_pReconnectSeconds = MakeEdit(this, IDC_RECONNECT_SECONDS, 50);
    m_pReconnectSpin = MakeSpin(this, IDC_RECONNECT_SPIN);
    m_pShowReconnect = MakeCheck(this, IDC_SHOW_RECONNECT, QStringLiteral("Show notification window when reconnecting"));
    m_pShowState = MakeCheck(this, IDC_SHOW_STATE,
                             QStringLiteral("Show notification window when the new server session started"));
    m_pAutoSession = MakeCheck(this, IDC_AUTO_SESSION, QStringLiteral("Enter a new session automatically"));

    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Slot:")), row, 0);
    grid->addWidget(m_pSlot, row, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Caption:")), ++row, 0);
    grid->addWidget(m_pCaption, row, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Remote Server:")), ++row, 0);
    grid->addWidget(m_pServer, row, 1, 1, 3);
    auto* listButtons = new QHBoxLayout;
    listButtons->addStretch(1);
    listButtons->addWidget(deleteEntry);
    listButtons->addWidget(clearList);
    grid->addLayout(listButtons, ++row, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Remote Port:")), ++row, 0);
    grid->addWidget(NumberRow(m_pRemotePort, remoteSpin), row, 1);
    grid->addWidget(new QLabel(QStringLiteral("Base Port:")), row, 2, Qt::AlignRight);
    grid->addWidget(NumberRow(m_pBasePort, baseSpin), row, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(m_pSecure);
    keyRow->addWidget(m_pKeyFile, 1);
    keyRow->addWidget(m_pBrowse);

    auto* silence = new QGroupBox(QStringLiteral("No response"), this);
    auto* sg = new QGridLayout(silence);
    sg->addWidget(m_pWarn, 0, 0);
    sg->addWidget(NumberRow(m_pWarnSeconds, m_pWarnSpin, QStringLiteral("s")), 0, 1);
    sg->addWidget(m_pReconnect, 1, 0);
    sg->addWidget(NumberRow(m_pReconnectSeconds, m_pReconnectSpin, QStringLiteral("s")), 1, 1);
    sg->addWidget(m_pShowReconnect, 2, 0, 1, 2);

    auto* v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addWidget(m_pConnectAtStart);
    v->addWidget(m_pSavePassword);
    v->addLayout(keyRow);
    v->addWidget(silence);
    v->addWidget(m_pShowState);
    v->addWidget(m_pAutoSession);
    v->addStretch(1);

    // Marks the page as changed unless the page is filling its own controls. The guard matters for
    // the server box, whose editTextChanged also fires when code sets the text; textEdited and
    // clicked come from the user alone.
    auto modified = [this] {
        if (!m_bLoading)
            SetModified(true);
    };
    connect(m_pCaption, &QLineEdit::textEdited, this, modified);
    connect(m_pServer, &QComboBox::editTextChanged, this, modified);
    connect(m_pRemotePort, &QLineEdit::textEdited, this, modified);
    connect(m_pBasePort, &QLineEdit::textEdited, this, modified);
    connect(m_pKeyFile, &QLineEdit::textEdited, this, modified);
    connect(m_pWarnSeconds, &QLineEdit::textEdited, this, modified);
    connect(m_pReconnectSeconds, &QLineEdit::textEdited, this, modified);
    for (QCheckBox* box : {m_pConnectAtStart, m_pShowState, m_pAutoSession})
        connect(box, &QCheckBox::clicked, this, modified);
    // These boxes also decide what else can be used. ApplyEnabling looks at the members and not at
    // the boxes, so the exchange has to run before it, or it would act on the state before the
    // click.
    for (QCheckBox* box : {m_pWarn, m_pReconnect, m_pSecure})
        connect(box, &QCheckBox::clicked, this, [this] {
            SetModified(true);
            DoDataExchange(true);
            ApplyEnabling();
        });
    // Each spin gets its own lambda, which binds it to the field it steps.
    connect(remoteSpin, &CStepUpDown::Stepped, this, [this](int d) { OnStep(m_pRemotePort, d); });
    connect(baseSpin, &CStepUpDown::Stepped, this, [this](int d) { OnStep(m_pBasePort, d); });
    connect(m_pWarnSpin, &CStepUpDown::Stepped, this, [this](int d) { OnStep(m_pWarnSeconds, d); });
    connect(m_pReconnectSpin, &CStepUpDown::Stepped, this, [this](int d) { OnStep(m_pReconnectSeconds, d); });
    // Removes the entry that equals the text in the box; MatchFixedString ignores case, and a text
    // not in the list does nothing. The edit text is emptied because the combo would otherwise
    // show a neighbouring entry. The profile changes only in OnOK, which rebuilds the stored list
    // from the items left here.
    connect(deleteEntry, &QPushButton::clicked, this, [this] {
        const int index = m_pServer->findText(m_pServer->currentText(), Qt::MatchFixedString);
        if (index < 0)
            return;
        m_pServer->removeItem(index);
        m_pServer->setEditText(QString());
        SetModified(true);
    });
    connect(clearList, &QPushButton::clicked, this, [this] {
        m_pServer->clear();
        m_pServer->setEditText(QString());
        SetModified(true);
    });
    connect(m_pBrowse, &QPushButton::clicked, this, &COptionsPage1::OnBrowseKey);
    // The slot number is taken from the item's data, not from its row, so the list need not hold
    // the slots in order or without gaps. The signal activated comes from a user's choice, not
    // from filling the list.
    connect(m_pSlot, &QComboBox::activated, this, [this](int index) { OnSlotChosen(m_pSlot->itemData(index).toInt()); });
}

// Moves all values between the controls and the members. The loading flag is put back to its
// earlier value at the end instead of being cleared, so a call from LoadSlot or OnOK, which set
// the flag themselves, doesn't end their loading state early.
void COptionsPage1::DoDataExchange(bool save)
{
    const bool loading = m_bLoading;
    m_bLoading = true;
    ExchangeValues(save,
                   {{m_pConnectAtStart, &m_bConnectAtStart}, {m_pSavePassword, &m_bSavePassword},
                    {m_pSecure, &m_bSecure},                 {m_pWarn, &m_bWarn},
                    {m_pReconnect, &m_bReconnect},           {m_pShowReconnect, &m_bShowReconnect},
                    {m_pShowState, &m_bShowState},           {m_pAutoSession, &m_bAutoSession}},
                   {{m_pCaption, &m_strCaption},             {m_pRemotePort, &m_strRemotePort},
                    {m_pBasePort, &m_strBasePort},           {m_pKeyFile, &m_strKeyFile},
                    {m_pWarnSeconds, &m_strWarnSeconds},     {m_pReconnectSeconds, &m_strReconnectSeconds}});
    // The server is handled apart from the tables above because it sits in a combo box; its free
    // text counts, not the selected item.
    if (save)
        m_strServer = m_pServer->currentText();
    else
        m_pServer->setEditText(m_strServer);
    m_bLoading = loading;
}

// Copies the slot's settings into the page's members and then shows them, replacing whatever the
// page held. Without an application or a slot it leaves the page as it was.
void COptionsPage1::LoadSlot()
{
    const CVormlinkApp* app = CVormlinkApp::Instance();
    const CRequestSocket* s = app ? app->GetSlot(m_nSlot) : nullptr;
    if (!s)
        return;
    m_strCaption = s->m_strCaption;
    m_strServer = s->m_strServer;
    m_strRemotePort = QString::number(s->m_nRemotePort);
    m_strBasePort = QString::number(s->m_nBasePort);
    m_bSecure = s->m_bSecureConnection ? 1 : 0;
    m_strKeyFile = s->m_strPublicKeyName;
    m_bSavePassword = s->m_bSavePassword ? 1 : 0;
    m_bConnectAtStart = s->m_bConnectAtStart ? 1 : 0;
    m_bShowReconnect = s->m_bShowReconnectBox ? 1 : 0;
    m_bShowState = s->m_bShowStateBox ? 1 : 0;
    m_bAutoSession = s->m_bAutoSession ? 1 : 0;
    m_bWarn = s->m_bNoResponseWarning ? 1 : 0;
    m_bReconnect = s->m_bNoResponseReconnect ? 1 : 0;
    m_strWarnSeconds = QString::number(s->m_nNoResponseWarning);
    m_strReconnectSeconds = QString::number(s->m_nNoResponseReconnect);
    // The order matters: FillServerList works from m_strServer, and ApplyEnabling from the flags,
    // so both come after the members are set.
    m_bLoading = true;
    DoDataExchange(false);
    FillServerList();
    m_bLoading = false;
    ApplyEnabling();
}

// Fills the drop-down with the slot's server followed by the non-empty entries Server0 to Server9
// of the profile. The slot's server may show up a second time among the stored ones; OnOK keeps
// one copy when it saves. Without a profile the list has at most the one entry.
void COptionsPage1::FillServerList()
{
    // Clearing and filling an editable combo changes its edit text several times. With the signals
    // blocked, none of these changes reaches the handler that marks the page as changed.
    const QSignalBlocker quiet(m_pServer);
    m_pServer->clear();
    const QString typed = m_strServer;
    if (!typed.isEmpty())
        m_pServer->addItem(typed);
    if (const CProfile* p = AppProfile()) {
        for (int i = 0; i < 10; ++i) {
            const QString server = p->GetProfileString(QStringLiteral("Servers"), QStringLiteral("Server%1").arg(i), QString());
            if (!server.isEmpty())
                m_pServer->addItem(server);
        }
    }
    // With no server set, the first stored entry is chosen and its text appears in the box. With
    // one set, the search takes the first item that begins with it, which is item 0, since the
    // server was added first. An empty list gets index -1.
    int selected = typed.isEmpty() ? 0 : -1;
    if (!typed.isEmpty())
        for (int i = 0; i < m_pServer->count() && selected < 0; ++i)
            if (m_pServer->itemText(i).startsWith(typed))
                selected = i;
    m_pServer->setCurrentIndex(m_pServer->count() ? std::max(selected, 0) : -1);
    // Selecting an item puts that item's text in the box, so the slot's own server text is written
    // back last.
    if (!typed.isEmpty())
        m_pServer->setEditText(typed);
}

// Two members steer the result: m_bReconnect enables the time field and its spin, and m_bSecure
// shows the key file and its button. The other states are fixed. A disabled or hidden box still
// keeps its check mark, so its value passes through the exchange and OnOK unchanged.
void COptionsPage1::ApplyEnabling()
{
    m_pServer->setEnabled(true);
    m_pRemotePort->setEnabled(true);
    m_pReconnect->setEnabled(true);
    m_pSecure->setEnabled(true);
    m_pSecure->setVisible(true);
    m_pWarn->setEnabled(false);
    m_pWarnSeconds->setEnabled(false);
    m_pWarnSpin->setEnabled(false);
    m_pShowReconnect->setEnabled(false);
    m_pReconnectSeconds->setEnabled(m_bReconnect != 0);
    m_pReconnectSpin->setEnabled(m_bReconnect != 0);
    m_pSavePassword->setEnabled(false);
    m_pSavePassword->setVisible(false);
    m_pKeyFile->setVisible(m_bSecure != 0);
    m_pBrowse->setVisible(m_bSecure != 0);
}

void COptionsPage1::OnInitDialog()
{
    FillSlotSelector(m_pSlot);
    LoadSlot();
}

// Steps one of the number fields with a floor of 0; the tighter limits for ports and for the
// reconnect time are applied in OnOK. SetModified is called here because setText doesn't emit
// textEdited.
void COptionsPage1::OnStep(QLineEdit* edit, int delta)
{
    DoDataExchange(true);
    edit->setText(QString::number(SteppedNumber(edit->text(), delta, 0)));
    SetModified(true);
}

// Ignores the slot already shown and numbers without a slot. Otherwise LoadSlot replaces the
// page's values with those of the new slot; nothing is written to the old one here.
void COptionsPage1::OnSlotChosen(int slot)
{
    const CVormlinkApp* app = CVormlinkApp::Instance();
    if (!app || !app->GetSlot(slot) || slot == m_nSlot)
        return;
    m_nSlot = slot;
    LoadSlot();
}

void COptionsPage1::OnBrowseKey()
{
    // Brings a path typed by hand into m_strKeyFile first, so the dialog opens in the folder of
    // what the field shows now and not of what was loaded.
    DoDataExchange(true);
    const QFileInfo current(m_strKeyFile);
    CFileDialogEx dialog(m_nSlot, true, QStringLiteral("dat"), QStringLiteral("pubkey"),
                         QStringLiteral("Public Key File (*.dat)|*.dat|All Files (*.*)|*.*||"), this);
    if (!m_strKeyFile.isEmpty())
        dialog.setDirectory(current.absolutePath());
    if (dialog.DoModal() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Only the field gets the chosen path. The member follows at the next exchange, and the slot
    // in OnOK.
    m_pKeyFile->setText(dialog.selectedFiles().constFirst());
    SetModified(true);
}

// Checks the ports, then writes the page to the slot in memory, then to the profile, and at last
// shows the stored values again. It returns false only for a bad port, before anything in the slot
// has changed; with no slot there is nothing to save and it returns true.
bool COptionsPage1::OnOK()
{
    CVormlinkApp* app = CVormlinkApp::Instance();
    CRequestSocket* s = app ? app->GetSlot(m_nSlot) : nullptr;
    if (!s)
        return true;
    DoDataExchange(true);
    // Trimmed before it is compared, so blanks around an unchanged name don't count as a new
    // server and don't prompt to close a running session.
    m_strServer = m_strServer.trimmed();
    // An empty or non-numeric text reads as 0, which is refused as a remote port but accepted as a
    // base port. "8080x" reads as 8080 and passes; 70000 is refused for both.
    const int remotePort = LeadingNumber(m_strRemotePort);
    const int basePort = LeadingNumber(m_strBasePort);
    // A port the socket layer cannot use would only fail at the next
    // connection, far from where it was typed.
    if (remotePort < 1 || remotePort > 65535 || basePort < 0 || basePort > 65535) {
        ShowAppBox(this, {LoadResString(2008),
                          remotePort < 1 || remotePort > 65535
                              ? QStringLiteral("The remote port must be a number from 1 to 65535.")
                              : QStringLiteral("The base port must be a number from 0 to 65535."),
                          BoxButtons::Ok, HostIcon::Error});
        return false;
    }

    // 2. Connection parameters.
    const bool secure = m_bSecure != 0;
    // The five values are taken together or not at all, since a change to one of them affects the
    // connection. If none differs, a running session is left untouched and no question is asked.
    if (m_strServer != s->m_strServer || remotePort != s->m_nRemotePort || basePort != s->m_nBasePort
        || secure != (s->m_bSecureConnection != 0) || m_strKeyFile != s->m_strPublicKeyName) {
        bool go = true;
        // A slot that isn't disconnected needs the user's consent. After any answer but Yes the
        // slot keeps its old connection values, while the caption, the switches and the times
        // below are still stored.
        if (s->GetState() != SS_DISCONNECTED)
            go = ShowAppBox(this, {LoadResString(2008), LoadResString(2119), BoxButtons::YesNo, HostIcon::Question})
                 == kAnswerYes;
        if (go) {
            // The session is closed while the slot still holds the values it was opened with; only
            // then are they replaced. The current port starts again from the new base port.
            if (s->GetState() != SS_DISCONNECTED)
                s->CloseSession(0);
            s->m_strServer = m_strServer;
            s->m_nRemotePort = remotePort;
            s->m_nBasePort = basePort;
            s->m_nCurrentPort = basePort;
            s->m_bSecureConnection = secure ? 1 : 0;
            s->m_strPublicKeyName = m_strKeyFile;
        }
    }
    // 3. Caption.
    if (m_strCaption != s->m_strCaption) {
        s->m_strCaption = m_strCaption.trimmed();
        // The title and the slot list of the main window are refreshed only when the caption
        // differed, and only if there is a main window.
        if (CMainFrame* frame = app->MainFrame()) {
            frame->UpdateFrameTitle();
            frame->FillSlotCombo();
        }
    }
    // 4. Switches and times.
    s->m_bSavePassword = m_bSavePassword ? 1 : 0;
    s->m_bConnectAtStart = m_bConnectAtStart ? 1 : 0;
    s->m_bShowReconnectBox = m_bShowReconnect;
    s->m_bShowStateBox = m_bShowState;
    s->m_bAutoSession = m_bAutoSession ? 1 : 0;
    s->m_bNoResponseWarning = m_bWarn;
    s->m_bNoResponseReconnect = m_bReconnect;
    // The warning time is stored as read, without the floor that the reconnect time gets below.
    s->m_nNoResponseWarning = LeadingNumber(m_strWarnSeconds);
    // Stored once, already at its floor: the worker reads it at every
    // receive and must never see the time-out as typed below 30 s.
    const int reconnectSeconds = LeadingNumber(m_strReconnectSeconds);
    // The page's text is corrected along with the slot's value: a typed "12" stores 30, and the
    // exchange at the end shows "30" in the field. A typed "45" is kept as it is.
    if (reconnectSeconds < 30)
        m_strReconnectSeconds = QStringLiteral("30");
    s->m_nNoResponseReconnect = std::max(30, reconnectSeconds);

    // 5. The shared server list: the typed server first, no other copy of it.
    QStringList servers;
    // Collects the entries left in the drop-down, so deletions made on the page take effect here.
    // The comparison ignores case: with "HOST" typed, an old "host" is dropped and "HOST" goes to
    // the front.
    for (int i = 0; i < m_pServer->count(); ++i) {
        const QString item = m_pServer->itemText(i);
        if (item.compare(m_strServer, Qt::CaseInsensitive) != 0 && !item.isEmpty())
            servers << item;
    }
    if (!m_strServer.isEmpty())
        servers.prepend(m_strServer);
    CProfile* p = AppProfile();
    // Without a profile the settings hold for the running program only. All ten server entries are
    // written each time: value(i) gives an empty string past the end of the list, so three servers
    // fill Server0 to Server2 and blank the other seven. Servers after the tenth are not stored.
    if (p) {
        for (int i = 0; i < 10; ++i)
            p->WriteProfileString(QStringLiteral("Servers"), QStringLiteral("Server%1").arg(i), servers.value(i));
        // 6. The slot's section. The digest of the login password stays in
        // memory only: neither it nor the password text is written.
        const QString section = SlotSection("Initialization\\", m_nSlot);
        // The values come from the slot and not from the page's members. If the user refused to
        // close the session, the profile therefore keeps the connection values still in use.
        p->WriteProfileString(section, QStringLiteral("SlotCaption"), s->m_strCaption);
        p->WriteProfileString(section, QStringLiteral("RemoteServer"), s->m_strServer);
        p->WriteProfileInt(section, QStringLiteral("RemotePort"), s->m_nRemotePort);
        p->WriteProfileInt(section, QStringLiteral("BasePort"), s->m_nBasePort);
        p->WriteProfileInt(section, QStringLiteral("ShowConnectBox"), s->m_bConnectAtStart);
        p->WriteProfileInt(section, QStringLiteral("ShowReconnectBox"), s->m_bShowReconnectBox);
        p->WriteProfileInt(section, QStringLiteral("ShowStateBox"), s->m_bShowStateBox);
        p->WriteProfileInt(section, QStringLiteral("AutoSession"), s->m_bAutoSession);
        p->WriteProfileInt(section, QStringLiteral("EnableNoResponseWarning"), s->m_bNoResponseWarning);
        p->WriteProfileInt(section, QStringLiteral("EnableNoResponseReconnect"), s->m_bNoResponseReconnect);
        p->WriteProfileInt(section, QStringLiteral("NoResponseWaring"), s->m_nNoResponseWarning);
        p->WriteProfileInt(section, QStringLiteral("NoResponseReconnect"), s->m_nNoResponseReconnect);
        // The text entry is overwritten with an empty string and the other one removed, so values
        // left there by an earlier save don't stay in the profile.
        p->WriteProfileString(section, QStringLiteral("Password"), QString());
        p->DeleteProfileEntry(section, QStringLiteral("Pass"));
        p->WriteProfileString(section, QStringLiteral("Login"), s->m_strLogin);
        p->WriteProfileInt(section, QStringLiteral("SecureConnection"), s->m_bSecureConnection);
        p->WriteProfileString(section, QStringLiteral("PublicKeyName"), s->m_strPublicKeyName);
        p->Flush();
    }
    // 7.
    s->UpdateConnectionRow();
    // Shows what was stored: the list in its new order, the trimmed server and the corrected
    // reconnect time. Rebuilding the list changes the box's text, so the exchange that puts the
    // server back comes after it.
    m_bLoading = true;
    {
        const QSignalBlocker quiet(m_pServer);
        m_pServer->clear();
        m_pServer->addItems(servers);
    }
    DoDataExchange(false);
    m_bLoading = false;
    ApplyEnabling();
    return true;
}

// --- Monitor page ------------------------------------------------------------------------------

namespace {

// How OnStep treats a field: kPlain stops at 0, kPeriod stops at 30 and reads and writes grouped
// digits, and kSigned may go below zero.
enum StepKind { kPlain, kPeriod, kSigned };

// These arrays share one index: 0 for trades, 1 for all trades, 2 for news. LoadSlot and the
// tables in OnOK use the same order, so an entry can't be moved in one place alone.
const char* const kCacheTexts[3] = {"Trades buffering", "All Trades buffering", "News buffering"};
constexpr int kCacheIds[3] = {COptionsPage2::IDC_CACHE_TRADES, COptionsPage2::IDC_CACHE_ALL_TRADES,
                              COptionsPage2::IDC_CACHE_NEWS};
constexpr int kLastIds[3] = {COptionsPage2::IDC_LAST_TRADES, COptionsPage2::IDC_LAST_ALL_TRADES,
                             COptionsPage2::IDC_LAST_NEWS};
constexpr int kLastSpinIds[3] = {COptionsPage2::IDC_LAST_TRADES_SPIN, COptionsPage2::IDC_LAST_ALL_TRADES_SPIN,
                                 COptionsPage2::IDC_LAST_NEWS_SPIN};

// Sizes below 1 are shown as "*". LeadingNumber reads that back as 0, so a stored 0 survives
// loading and saving without counting as a change.
QString SizeText(int value)
{
    return value < 1 ? QStringLiteral("*") : QString::number(value);
}

// Groups the digits when the program's digit grouping is on. A text made here has to be read with
// grouped set, or the number would end at the first separator.
QString PeriodText(int value)
{
    return FormatScaledInt(value, 0, DigitGrouping() != 0, false);
}

} // namespace

COptionsPage2::COptionsPage2(int slot, QWidget* parent) : COptionsPage(slot, parent)
{
    m_pSlot = MakeSlotSelector(this, IDC_SLOT);
    auto* caches = new QGroupBox(QStringLiteral("Local cache"), this);
    auto* cg = new QGridLayout(caches);
    for (int i = 0; i < 3; ++i) {
        m_pCache[i] = MakeCheck(caches, kCacheIds[i], QString::fromLatin1(kCacheTexts[i]));
        m_pLast[i] = MakeEdit(caches, kLastIds[i]);
        auto* spin = MakeSpin(caches, kLastSpinIds[i]);
        cg->addWidget(m_pCache[i], i, 0);
        cg->addWidget(new QLabel(QStringLiteral("Visible tail size:")), i, 1);
        cg->addWidget(NumberRow(m_pLast[i], spin), i, 2);
        // The lambda captures this pointer by value, because the loop index will have moved on by
        // the time a step arrives.
        QLineEdit* edit = m_pLast[i];
        connect(spin, &CStepUpDown::Stepped, this, [this, edit](int d) { OnStep(edit, d, kPlain); });
    }
    m_pMaxOrderbook = MakeEdit(caches, IDC_MAX_ORDERBOOK);
    auto* bookSpin = MakeSpin(caches, IDC_MAX_ORDERBOOK_SPIN);
    cg->addWidget(new QLabel(QStringLiteral("Max orderbook size (for all orderbook tables):")), 3, 0, 1, 2);
    cg->addWidget(NumberRow(m_pMaxOrderbook, bookSpin), 3, 2);
    connect(bookSpin, &CStepUpDown::Stepped, this, [this](int d) { OnStep(m_pMaxOrderbook, d, kPlain); });

    m_pMarkOwn = MakeCheck(this, IDC_MARK_OWN_TRADES, QStringLiteral("Mark own trades"));
    m_pBackground = MakeCheck(this, IDC_ORDERS_IN_BACKGROUND, QStringLiteral("Orders in backgound mode"));

    auto* beeps = new QGroupBox(QStringLiteral("Beeps"), this);
    auto* bg = new QGridLayout(beeps);
    m_pBeepOrders = MakeCheck(beeps, IDC_BEEP_ORDERS, QStringLiteral("Beep on Orders:"));
    m_pOrdersFreq = MakeEdit(beeps, IDC_BEEP_ORDERS_FREQ);
    auto* ordersSpin = MakeSpin(beeps, IDC_BEEP_ORDERS_SPIN);
    auto* testOrders = new QPushButton(QStringLiteral("Test Beep"), beeps);
    testOrders->setObjectName(QStringLiteral("ctl%1").arg(IDC_TEST_BEEP_ORDERS));
    m_pBeepTrades = MakeCheck(beeps, IDC_BEEP_TRADES, QStringLiteral("Beep on Trades:"));
    m_pTradesFreq = MakeEdit(beeps, IDC_BEEP_TRADES_FREQ);
    auto* tradesSpin = MakeSpin(beeps, IDC_BEEP_TRADES_SPIN);
    auto* testTrades = new QPushButton(QStringLiteral("Test Beep"), beeps);
    testTrades->setObjectName(QStringLiteral("ctl%1").arg(IDC_TEST_BEEP_TRADES));
    bg->addWidget(m_pBeepOrders, 0, 0);
    bg->addWidget(NumberRow(m_pOrdersFreq, ordersSpin, QStringLiteral("Hz")), 0, 1);
    bg->addWidget(testOrders, 0, 2);
    bg->addWidget(m_pBeepTrades, 1, 0);
    bg->addWidget(NumberRow(m_pTradesFreq, tradesSpin, QStringLiteral("Hz")), 1, 1);
    bg->addWidget(testTrades, 1, 2);
    connect(ordersSpin, &CStepUpDown::Stepped, this, [this](int d) { OnStep(m_pOrdersFreq, d, kPlain); });
    connect(tradesSpin, &CStepUpDown::Stepped, this, [this](int d) { OnStep(m_pTradesFreq, d, kPlain); });
    connect(testOrders, &QPushButton::clicked, this, &COptionsPage2::OnTestBeepOrders);
    connect(testTrades, &QPushButton::clicked, this, &COptionsPage2::OnTestBeepTrades);

    auto* timers = new QGroupBox(QStringLiteral("Refresh"), this);
    auto* tg = new QGridLayout(timers);
    m_pPeriod1 = MakeEdit(timers, IDC_PERIOD1);
    auto* spin1 = MakeSpin(timers, IDC_PERIOD1_SPIN);
    m_pPeriod2 = MakeEdit(timers, IDC_PERIOD2);
    auto* spin2 = MakeSpin(timers, IDC_PERIOD2_SPIN);
    m_pMinRefresh = MakeEdit(timers, IDC_MIN_REFRESH);
    m_pMinRefresh->setReadOnly(true);
    m_pMinRefresh->setVisible(false);
    m_pLockedRefresh = MakeCheck(timers, IDC_LOCKED_REFRESH, QStringLiteral("Locked Refresh"));
    tg->addWidget(new QLabel(QStringLiteral("Timer 1 (Fast Refresh):")), 0, 0);
    tg->addWidget(NumberRow(m_pPeriod1, spin1, QStringLiteral("ms")), 0, 1);
    tg->addWidget(new QLabel(QStringLiteral("Timer 2 (Refresh):")), 1, 0);
    tg->addWidget(NumberRow(m_pPeriod2, spin2, QStringLiteral("ms")), 1, 1);
    tg->addWidget(m_pLockedRefresh, 2, 0, 1, 2);
    connect(spin1, &CStepUpDown::Stepped, this, [this](int d) { OnStep(m_pPeriod1, d, kPeriod); });
    connect(spin2, &CStepUpDown::Stepped, this, [this](int d) { OnStep(m_pPeriod2, d, kPeriod); });

    auto* zone = new QGroupBox(QStringLiteral("Time"), this);
    auto* zg = new QGridLayout(zone);
    m_pTimeZone = new QComboBox(zone);
    m_pTimeZone->setObjectName(QStringLiteral("ctl%1").arg(IDC_TIME_ZONE));
    m_pTimeZone->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_pOffset = MakeEdit(zone, IDC_TIME_ZONE_OFFSET);
    auto* offsetSpin = MakeSpin(zone, IDC_TIME_ZONE_OFFSET_SPIN);
    m_pCurrentDateOnly = MakeCheck(zone, IDC_CURRENT_DATE_ONLY, QStringLiteral("Data on the charts with the current date only"));
    zg->addWidget(new QLabel(QStringLiteral("Time Zone:")), 0, 0);
    zg->addWidget(m_pTimeZone, 0, 1, Qt::AlignLeft);
    zg->addWidget(new QLabel(QStringLiteral("Time Zone Offset:")), 1, 0);
    zg->addWidget(NumberRow(m_pOffset, offsetSpin, QStringLiteral("h")), 1, 1);
    zg->addWidget(m_pCurrentDateOnly, 2, 0, 1, 2);
    connect(offsetSpin, &CStepUpDown::Stepped, this, [this](int d) { OnStep(m_pOffset, d, kSigned); });

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Slot:")));
    top->addWidget(m_pSlot);
    top->addStretch(1);
    auto* options = new QHBoxLayout;
    options->addWidget(m_pMarkOwn);
    options->addWidget(m_pBackground);
    options->addStretch(1);
    auto* lower = new QHBoxLayout;
    lower->addWidget(timers);
    lower->addWidget(zone);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(caches);
    v->addLayout(options);
    v->addWidget(beeps);
    v->addLayout(lower);
    v->addStretch(1);

    auto modified = [this] {
        if (!m_bLoading)
            SetModified(true);
    };
    // The fields and boxes are found by searching the page at any depth, so this has to stay after
    // the last of them is created; one added later would not mark the page as changed.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::textEdited, this, modified);
    for (QCheckBox* box : findChildren<QCheckBox*>())
        connect(box, &QCheckBox::clicked, this, modified);
    // The signal activated comes only from a choice by the user, so LoadSlot can set the index
    // without marking the page.
    connect(m_pTimeZone, &QComboBox::activated, this, modified);
    // LoadSlot takes the slot from m_nSlot, so that member has to hold the new slot by the time
    // this callback runs.
    WatchSlotSelector(m_pSlot, [this] { LoadSlot(); });
}

void COptionsPage2::DoDataExchange(bool save)
{
    (void)save;   // the page reads and writes its controls directly
}

void COptionsPage2::OnInitDialog()
{
    int widest = 0;
    const QFontMetrics metrics(m_pTimeZone->font());
    // The three modes have to be in the list before LoadSlot runs, since it selects one by index
    // and an empty combo would stay at -1.
    for (int id : {4261, 4262, 4263}) {
        m_pTimeZone->addItem(LoadResString(id));
        widest = std::max(widest, metrics.horizontalAdvance(m_pTimeZone->itemText(m_pTimeZone->count() - 1)));
    }
    // The items arrive after the page was laid out: room for the widest of
    // them and the drop-down arrow, so none is cut.
    m_pTimeZone->setMinimumWidth(widest + 2 * m_pTimeZone->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8);
    LoadSlot();
    FillSlotSelector(m_pSlot);
}

// Shows the slot's settings directly in the controls; unlike the Connection page, this one keeps
// no copy in members. Without a slot the controls are left as they are.
void COptionsPage2::LoadSlot()
{
    const CVormlinkApp* app = CVormlinkApp::Instance();
    const CRequestSocket* s = app ? app->GetSlot(m_nSlot) : nullptr;
    if (!s)
        return;
    m_bLoading = true;
    m_pCache[0]->setChecked(s->m_bCacheTrades);
    m_pCache[1]->setChecked(s->m_bCacheAllTrades);
    m_pCache[2]->setChecked(s->m_bCacheNews);
    m_pLast[0]->setText(SizeText(s->m_nLastTrades));
    m_pLast[1]->setText(SizeText(s->m_nLastAllTrades));
    m_pLast[2]->setText(SizeText(s->m_nLastNews));
    m_pMaxOrderbook->setText(SizeText(s->m_nMaxOrderbookSize));
    m_pMarkOwn->setChecked(s->m_bMarkOwnTrades);
    m_pBackground->setChecked(s->m_bOrdersInBackground);
    m_pBeepOrders->setChecked(s->m_bBeepOnOrders);
    m_pBeepTrades->setChecked(s->m_bBeepOnTrades);
    m_pOrdersFreq->setText(QString::number(s->m_nBeepOnOrdersFreq));
    m_pTradesFreq->setText(QString::number(s->m_nBeepOnTradesFreq));
    m_pPeriod1->setText(QString::number(s->m_nPeriod1));
    m_pPeriod2->setText(QString::number(s->m_nPeriod2));
    m_pMinRefresh->setText(QString::number(s->m_nRefreshDelay));
    m_pLockedRefresh->setChecked(s->m_bLockedRefresh != 0);
    // A stored mode outside the list is moved to the nearest entry: 7 selects the last one, -1 the
    // first.
    m_pTimeZone->setCurrentIndex(std::clamp(s->m_nTimeZoneMode, 0, 2));
    m_pOffset->setText(QString::number(s->m_nTimeZoneOffset));
    m_pCurrentDateOnly->setChecked(s->m_bCurrentDateOnly);
    m_pLockedRefresh->setVisible(true);
    m_bLoading = false;
}

// Steps a field by the rules of its kind and marks the page as changed, which setText alone
// wouldn't do. The slot takes the new value only in OnOK.
void COptionsPage2::OnStep(QLineEdit* edit, int delta, int kind)
{
    if (kind == kPeriod) {
        // A grouped text must be read as grouped: with a comma as separator, "1,000" stepped by 1
        // gives 1001, while a plain read would see 1 and the floor would turn it into 30.
        const int value = SteppedNumber(edit->text(), delta, 30, true);
        edit->setText(PeriodText(value));
    } else if (kind == kSigned) {
        edit->setText(QString::number(SteppedNumber(edit->text(), delta, -INT32_MAX)));
    } else {
        // "*" reads as 0.
        edit->setText(QString::number(SteppedNumber(edit->text(), delta, 0)));
    }
    SetModified(true);
}

// Plays the frequency in the field as it stands, saved or not, so it can be tried before the page
// is accepted. Without a beeper nothing happens.
void COptionsPage2::OnTestBeepOrders()
{
    if (IBeeper* beeper = DefaultBeeper())
        beeper->Beep(LeadingNumber(m_pOrdersFreq->text()), 50);
}

void COptionsPage2::OnTestBeepTrades()
{
    // Two beeps with a pause between them, where the orders test plays one, so the two tests can
    // be told apart even at the same frequency.
    if (IBeeper* beeper = DefaultBeeper()) {
        const int frequency = LeadingNumber(m_pTradesFreq->text());
        beeper->Beep(frequency, 50);
        beeper->Pause(50);
        beeper->Beep(frequency, 50);
    }
}

// Applies the controls to the slot and then writes the slot to the profile. No input is refused:
// unreadable numbers count as 0 and the periods are raised to their floor, so it returns true in
// every case. The caches, the own-trade marks and the tails are compared with the slot first, so
// their follow-up work runs only on a real change.
bool COptionsPage2::OnOK()
{
    CVormlinkApp* app = CVormlinkApp::Instance();
    CRequestSocket* s = app ? app->GetSlot(m_nSlot) : nullptr;
    if (!s)
        return true;
    // 1. Caches.
    struct Cache {
        // The members are references, so a write through the array lands in the slot itself, and
        // one loop can serve all three tables.
        uint8_t& flag;
        CTableBase& table;
    };
    Cache caches[3] = {{s->m_bCacheTrades, s->m_TRADES}, {s->m_bCacheAllTrades, s->m_ALL_TRADES},
                       {s->m_bCacheNews, s->m_NEWS}};
    for (int i = 0; i < 3; ++i) {
        const int on = m_pCache[i]->isChecked() ? 1 : 0;
        if (on == caches[i].flag)
            continue;
        // Both flags, the slot's and the table's, are set before the cache file is touched.
        // ClearCacheFile runs on every change, and SaveCacheFile follows only when the cache was
        // turned on.
        caches[i].flag = uint8_t(on);
        caches[i].table.m_bLocalCache = on;
        caches[i].table.ClearCacheFile();
        if (on)
            caches[i].table.SaveCacheFile();
    }
    // 2. Own trades.
    const int markOwn = m_pMarkOwn->isChecked() ? 1 : 0;
    if (markOwn != s->m_bMarkOwnTrades) {
        s->m_bMarkOwnTrades = uint8_t(markOwn);
        // The all-trades table marks the rows it also finds among the user's trades.
        s->m_ALL_TRADES.m_pTrades = markOwn ? &s->m_TRADES : nullptr;
        // Only the windows of these two tables in this slot are repainted, and only after the
        // pointer above is set, so they are drawn with the new marking.
        for (const char* table : {"TRADES", "ALL_TRADES"})
            for (CChildFrameBase* frame : FindTableFrames(m_nSlot, QString::fromLatin1(table)))
                frame->RepaintView();
    }
    // 3. Tails.
    struct Tail {
        int& value;
        CTableBase& table;
    };
    Tail tails[3] = {{s->m_nLastTrades, s->m_TRADES}, {s->m_nLastAllTrades, s->m_ALL_TRADES},
                     {s->m_nLastNews, s->m_NEWS}};
    for (int i = 0; i < 3; ++i) {
        // "*" reads as 0 and so equals a stored 0. A table is refreshed only if its own tail
        // changed, and after the new size is in the slot.
        const int value = LeadingNumber(m_pLast[i]->text());
        if (value == tails[i].value)
            continue;
        tails[i].value = value;
        tails[i].table.RefreshView(true, true);
    }
    // 4.
    s->m_nMaxOrderbookSize = LeadingNumber(m_pMaxOrderbook->text());
    s->m_bOrdersInBackground = m_pBackground->isChecked() ? 1 : 0;
    // Called once the caches, the tails, the order book size and the background flag are in the
    // slot, so it works with the new values.
    s->PublishTableSettings();
    s->m_bBeepOnOrders = m_pBeepOrders->isChecked() ? 1 : 0;
    s->m_bBeepOnTrades = m_pBeepTrades->isChecked() ? 1 : 0;
    s->m_nBeepOnOrdersFreq = LeadingNumber(m_pOrdersFreq->text());
    s->m_nBeepOnTradesFreq = LeadingNumber(m_pTradesFreq->text());
    s->m_bLockedRefresh = m_pLockedRefresh->isChecked() ? 1 : 0;
    // 5. Periods.
    s->m_nPeriod1 = std::max(LeadingNumber(m_pPeriod1->text(), true), 30);
    // Read as grouped, because a step may have put separators into the text. A typed "12" becomes
    // 30.
    s->m_nPeriod2 = std::max(LeadingNumber(m_pPeriod2->text(), true), 30);
    // Shows the periods that were really stored, so a value raised to 30 is visible at once. The
    // text comes back without separators, which the grouped read accepts just as well.
    m_pPeriod1->setText(QString::number(s->m_nPeriod1));
    m_pPeriod2->setText(QString::number(s->m_nPeriod2));
    // 6. The running session takes the periods at once.
    if (!s->m_bFastRefresh && !s->m_bSlowRefresh)
        s->NotifyStateChanged();
    // Comes after both periods are stored, so the choice of timer is made with the new values.
    s->SelectTimer();
    // 7.
    s->m_nTimeZoneMode = std::clamp(m_pTimeZone->currentIndex(), 0, 2);
    // The sign is kept, so "-3" stores -3; a text without a number stores 0.
    s->m_nTimeZoneOffset = LeadingNumber(m_pOffset->text());
    s->m_bCurrentDateOnly = m_pCurrentDateOnly->isChecked() ? 1 : 0;
    // 8.
    if (CProfile* p = AppProfile()) {
        // The refresh and time zone values go to the slot's "Timer" section, the rest of the page
        // to its "Initialization" section. CurrentDateOnly belongs to the second group although it
        // sits beside the time zone on the page.
        const QString timer = SlotSection("Timer\\", m_nSlot);
        p->WriteProfileInt(timer, QStringLiteral("LockedRefresh"), s->m_bLockedRefresh);
        p->WriteProfileInt(timer, QStringLiteral("Period1"), s->m_nPeriod1);
        p->WriteProfileInt(timer, QStringLiteral("Period2"), s->m_nPeriod2);
        p->WriteProfileInt(timer, QStringLiteral("TimeZoneMode"), s->m_nTimeZoneMode);
        p->WriteProfileInt(timer, QStringLiteral("TimeZoneOffset"), s->m_nTimeZoneOffset);
        const QString init = SlotSection("Initialization\\", m_nSlot);
        p->WriteProfileInt(init, QStringLiteral("CacheTrades"), s->m_bCacheTrades);
        p->WriteProfileInt(init, QStringLiteral("CacheAllTrades"), s->m_bCacheAllTrades);
        p->WriteProfileInt(init, QStringLiteral("CacheNews"), s->m_bCacheNews);
        p->WriteProfileInt(init, QStringLiteral("LastTrades"), s->m_nLastTrades);
        p->WriteProfileInt(init, QStringLiteral("LastAllTrades"), s->m_nLastAllTrades);
        p->WriteProfileInt(init, QStringLiteral("LastNews"), s->m_nLastNews);
        p->WriteProfileInt(init, QStringLiteral("MaxOrderbookSize"), s->m_nMaxOrderbookSize);
        p->WriteProfileInt(init, QStringLiteral("MarkOwnTrades"), s->m_bMarkOwnTrades);
        p->WriteProfileInt(init, QStringLiteral("OrdersInBackground"), s->m_bOrdersInBackground);
        p->WriteProfileInt(init, QStringLiteral("BeepOnOrders"), s->m_bBeepOnOrders);
        p->WriteProfileInt(init, QStringLiteral("BeepOnTrades"), s->m_bBeepOnTrades);
        p->WriteProfileInt(init, QStringLiteral("BeepOnOrdersFreq"), s->m_nBeepOnOrdersFreq);
        p->WriteProfileInt(init, QStringLiteral("BeepOnTradesFreq"), s->m_nBeepOnTradesFreq);
        p->WriteProfileInt(init, QStringLiteral("CurrentDateOnly"), s->m_bCurrentDateOnly);
        // These two values belong to the whole program, so they go to the section without a slot
        // number. They come from the application's settings and not from a control on this page.
        p->WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("DigitGrouping"), app->m_settings.digitGrouping);
        p->WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("ShowSysDate"), app->m_settings.showSysDate);
        p->Flush();
    }
    return true;
}
