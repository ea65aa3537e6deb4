/*
 * Shows the registration form and sends its contents as one REGISTER_PLAYER transaction. The
 * constructor builds the fields and restores the remembered texts; the first show registers the
 * window with its slot and restores the category. Each later edit decides anew whether OK is
 * enabled. On OK the form is stored in the session, the parameters are built and sent, and the
 * result decides: 0 closes the dialog, anything else shows the reply and leaves the form open for
 * another try.
 */
#include "orders/RegisterPlayerDlg.h"

#include "controls/ControlSettings.h"
#include "core/iface/MicexCodes.h"
#include "orders/TransactionBox.h"
#include "platform/Exceptions.h"
#include "session/PasswordDigest.h"
#include "session/RequestSocket.h"
#include "tables/rows/KeyRows.h"
#include "tables/rows/TransactionParams.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The remembered form in the slot: category index, then login, nickname,
// full name, document, series, number and e-mail.
enum FormField { kCategory, kLogin, kNickname, kFullName, kDocument, kSeries, kNumber, kEmail, kFormFields };

} // namespace

// The description pointer leads into the session, so the session must outlive the dialog.
CRegisterPlayerDlg::CRegisterPlayerDlg(CRequestSocket& session, ITransactionSender& sender, QWidget* parent)
    : QDialog(parent), m_session(session), m_sender(sender), m_broker(&session.m_brokerIface)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("Registration"));
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("ctl1271"));
    // The index of an item is what is sent as CATEGORY and remembered, so the order of the items
    // matters.
    for (int i = 0; i < 8; ++i)
        m_category->addItem(QStringLiteral("Level %1").arg(i));
    m_category->setCurrentIndex(-1);
    m_login = Edit(1044, false);
    m_password = Edit(1045, true);
    m_confirm = Edit(1046, true);
    m_nickname = Edit(1277, false);
    m_fullName = Edit(1069, false);
    m_document = Edit(1276, false);
    m_series = Edit(1272, false);
    m_number = Edit(1273, false);
    m_email = Edit(1274, false);

    auto* grid = new QGridLayout;
    auto add = [&](int row, int column, const QString& label, QWidget* field) {
        // One column of the form takes two of the grid, label then field: column 1 lands in grid
        // columns 2 and 3.
        grid->addWidget(new QLabel(label, this), row, column * 2);
        grid->addWidget(field, row, column * 2 + 1);
    };
    add(0, 0, QStringLiteral("Category: *"), m_category);
    add(1, 0, QStringLiteral("Login: *"), m_login);
    add(2, 0, QStringLiteral("Password:"), m_password);
    add(3, 0, QStringLiteral("Confirm:"), m_confirm);
    add(4, 0, QStringLiteral("Nickname: *"), m_nickname);
    add(0, 1, QStringLiteral("Full Name:"), m_fullName);
    add(1, 1, QStringLiteral("Document:"), m_document);
    add(2, 1, QStringLiteral("Series:"), m_series);
    add(3, 1, QStringLiteral("Number:"), m_number);
    add(4, 1, QStringLiteral("E-mail:"), m_email);
    grid->setColumnMinimumWidth(2, 12);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = box->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("ctl1"));
    m_cancel = box->button(QDialogButtonBox::Cancel);
    m_cancel->setObjectName(QStringLiteral("ctl2"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("* These fields must not be blank"), this), 1);
    bottom->addWidget(box);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addWidget(line);
    main->addLayout(bottom);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(box, &QDialogButtonBox::accepted, this, &CRegisterPlayerDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CRegisterPlayerDlg::reject);
    connect(m_category, &QComboBox::currentIndexChanged, this, [this] { UpdateOk(); });

    // The texts the slot remembers from the last OK.
    const QStringList& form = m_session.m_registrationForm;
    // A list of another size, such as an empty one, is ignored, which keeps the at() calls in
    // range. The texts are set only now because a changed text runs UpdateOk, which needs both
    // buttons.
    if (form.size() == kFormFields) {
        m_login->setText(form.at(kLogin));
        m_nickname->setText(form.at(kNickname));
        m_fullName->setText(form.at(kFullName));
        m_document->setText(form.at(kDocument));
        m_series->setText(form.at(kSeries));
        m_number->setText(form.at(kNumber));
        m_email->setText(form.at(kEmail));
    }
}

CRegisterPlayerDlg::~CRegisterPlayerDlg()
{
    // Pairs with the registration in OnInitDialog, but runs also for a dialog that was never
    // shown.
    UnregisterSlotWindow(m_session.m_nSlot, this);
}

// Creates a field whose changes run UpdateOk. The constructor calls this while other members are
// still null, so no text may be set in here.
QLineEdit* CRegisterPlayerDlg::Edit(int id, bool password)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QStringLiteral("ctl%1").arg(id));
    if (password)
        e->setEchoMode(QLineEdit::Password);
    e->setMinimumWidth(140);
    connect(e, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    return e;
}

void CRegisterPlayerDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void CRegisterPlayerDlg::OnInitDialog()
{
    // A dialog can be shown again after it was hidden; the flag keeps the setup to the first time.
    if (m_bInitialized)
        return;
    m_bInitialized = true;
    ApplyModalDialogOpacity(this);
    RegisterSlotWindow(m_session.m_nSlot, this);
    setWindowTitle(QStringLiteral("%1: %2").arg(m_session.GetCaption(), QStringLiteral("Registration")));
    const QStringList& form = m_session.m_registrationForm;
    m_category->setCurrentIndex(form.size() == kFormFields ? form.at(kCategory).toInt() : -1);
    UpdateOk();
}

void CRegisterPlayerDlg::UpdateOk()
{
    // Two empty passwords are equal and pass. The comparison takes the texts untrimmed, just as
    // accept() hashes the password untrimmed.
    const bool ok = m_password->text() == m_confirm->text() && m_category->currentIndex() >= 0
                    && !m_login->text().trimmed().isEmpty() && !m_nickname->text().trimmed().isEmpty();
    m_ok->setEnabled(ok);
    // Turns Cancel back on after accept() has switched it off for the sending.
    m_cancel->setEnabled(true);
}

void CRegisterPlayerDlg::accept()
{
    // The slot can be reached without the button. As OK is off during the sending, this also turns
    // away a second entry while a request is under way.
    if (!m_ok->isEnabled())
        return;
    // Remembered before sending, so a failed attempt keeps them.
    m_session.m_registrationForm = {QString::number(m_category->currentIndex()),
                                    m_login->text(),
                                    m_nickname->text(),
                                    m_fullName->text(),
                                    m_document->text(),
                                    m_series->text(),
                                    m_number->text(),
                                    m_email->text()};
    const QString title = windowTitle();
    setWindowTitle(QStringLiteral("Registering Player..."));
    m_ok->setEnabled(false);
    m_cancel->setEnabled(false);

    // These values stand if nothing is sent, so a missing description or an overlong text ends in
    // the error branch below.
    int64_t result = -99;
    QString reply = QStringLiteral("Internal Error");
    {
        // The block ends the status object before a message box opens.
        CTransactionStatus status(m_session, QStringLiteral("Registering..."));
        CLPlayer player;
        player.CATEGORY = m_category->currentIndex();
        // The request gets trimmed texts, while the remembered form keeps them as typed.
        player.LOGIN = m_login->text().trimmed();
        QString digest;
        HashStringHex(m_password->text(), digest);
        // The field carries the hex digest of the password, not the typed text.
        player.PASSWORD = digest;
        player.NICKNAME = m_nickname->text().trimmed();
        player.FULLNAME = m_fullName->text().trimmed();
        player.DOCUMENT = m_document->text().trimmed();
        player.SERIES = m_series->text().trimmed();
        player.NUMBER = m_number->text().trimmed();
        player.EMAIL = m_email->text().trimmed();
        QString params;
        try {
            if (m_broker)
                params = BuildTransactionParams(*m_broker, TableCode::REGISTER_PLAYER, player, 0);
        } catch (const CInvalidArgException&) {
            // A text longer than its field: nothing can be sent.
            params.clear();
        }
        if (!params.isEmpty()) {
            QString numbers;
            result = m_sender.ExecuteTransaction(QStringLiteral("REGISTER_PLAYER"), params, reply, numbers);
        }
    }
    if (result != 0) {
        ShowTransactionBox(this, QStringLiteral("Error"), reply, OrderBoxIcon::Error);
        // The title and the buttons were changed for the sending and are put back for the next
        // try.
        setWindowTitle(title);
        UpdateOk();
        return;
    }
    // Closed first, so the message belongs to the parent window and not to a dialog that is going
    // away.
    QDialog::accept();
    ShowTransactionBox(parentWidget(), QStringLiteral("Information"), reply, OrderBoxIcon::Information);
}
