/*
 * Shows a broadcast message with an edit for the reply and sends that reply as a MESSAGE_SEND
 * transaction. exec() loads the saved state and fills the controls, and accept() reads them back,
 * builds the fixed-width parameters with BuildTransactionText and passes them to the current
 * TransactionRunner. That runner is one replaceable function shared by the process; the default
 * one looks up the slot and calls its session. The dialog registers itself with its slot on
 * construction and leaves it on destruction, when the placement and the urgent mark are saved too.
 */
#include "tableviews/ReplyToAuthorDlg.h"

#include "app/AppMessageBox.h"
#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "controls/ControlSettings.h"
#include "controls/WindowPlacement.h"
#include "core/iface/MicexIface.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "session/SessionHost.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <type_traits>

namespace {

const QString kSection = QStringLiteral("Dialogs\\ReplyToAuthorDlg");

// The session's own transaction call, where the session has one.
template <class Session>
int64_t RunThroughSession(Session& s, const QString& name, const QString& params, QString& reply)
{
    // The test is made at compile time, and the branch not taken is never instantiated, so a
    // session type without ExecuteTransaction still compiles and answers with a failure. The
    // numbers text the call also fills is dropped here.
    if constexpr (requires(QString& text, QString& numbers) { s.ExecuteTransaction(name, params, text, numbers); }) {
        QString numbers;
        return s.ExecuteTransaction(name, params, reply, numbers);
    } else {
        reply = QStringLiteral("The session sends no transactions");
        return -99;
    }
}

// Holds the one runner in a function-local static, built at first use, so a runner can be set or
// fetched at any point of start-up. The reference it returns lets SetTransactionRunner replace the
// stored function.
TransactionRunner& Runner()
{
    static TransactionRunner runner = [](int slot, const QString& name, const QString& params, QString& reply) -> int64_t {
        const CVormlinkApp* app = CVormlinkApp::Instance();
        CRequestSocket* s = app ? app->GetSlot(slot) : nullptr;
        // The slot is looked up at each run, not when the runner is stored, so a slot that has
        // gone gives a negative result instead of a dangling pointer.
        if (!s) {
            reply = QStringLiteral("Internal Error");
            return -99;
        }
        return RunThroughSession(*s, name, params, reply);
    };
    return runner;
}

} // namespace

void SetTransactionRunner(TransactionRunner runner)
{
    Runner() = std::move(runner);
}

TransactionRunner GetTransactionRunner()
{
    return Runner();
}

// Walks the input fields in the description's order and joins their values without separators, so
// each value is known by its position alone. With a text field of width 4 and a number field of
// width 5, "AB" and "42" become "AB  " followed by "   42". A field missing from the values is
// filled with blanks, and a value whose name the description lacks is ignored.
QString BuildTransactionText(const CMicexIface& iface, const QString& name, const QHash<QString, QString>& values)
{
    const CMicexMessage* t = iface.FindTransaction(name);
    if (!t)
        return QString();
    QString text;
    const CMicexFields& fields = t->GetInFields();
    for (qsizetype i = 0; i < fields.GetCount(); ++i) {
        const CMicexField* f = fields.GetAt(i);
        if (!f || f->m_nSize < 0)
            return QString();
        const QString value = values.value(f->m_strName);
        // An overlong value must stop the build: the justify calls below pad but do not cut, so it
        // would push the fields after it out of place.
        if (value.size() > f->m_nSize)
            return QString();
        const bool number = f->m_nType == FieldType::IntegerText || f->m_nType == FieldType::FixedPointText
                            || f->m_nType == FieldType::DecimalText;
        text += number ? value.rightJustified(f->m_nSize, QLatin1Char(' ')) : value.leftJustified(f->m_nSize, QLatin1Char(' '));
    }
    return text;
}

CReplyToAuthorDlg::CReplyToAuthorDlg(int slot, QWidget* parent) : QDialog(parent), m_nSlot(slot)
{
    setObjectName(QStringLiteral("dlg214"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    auto readOnly = [this](int id) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("ctl%1").arg(id));
        edit->setReadOnly(true);
        return edit;
    };
    m_pMessageId = readOnly(1214);
    m_pFrom = readOnly(1215);
    m_pTime = readOnly(1216);
    m_pOriginal = new QPlainTextEdit(this);
    m_pOriginal->setObjectName(QStringLiteral("ctl1213"));
    m_pOriginal->setReadOnly(true);
    m_pOriginal->setMaximumHeight(70);
    m_pOriginal->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_pOriginal->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pMessageId->setFixedWidth(70);
    m_pTime->setFixedWidth(70);
    m_pFrom->setMinimumWidth(120);
    m_pReply = new QPlainTextEdit(this);
    m_pReply->setObjectName(QStringLiteral("ctl1203"));
    m_pUrgent = new QCheckBox(QStringLiteral("Urgent Reply"), this);
    m_pUrgent->setObjectName(QStringLiteral("ctl1204"));
    m_pSend = new QPushButton(QStringLiteral("Reply"), this);
    m_pSend->setObjectName(QStringLiteral("ctl1"));
    m_pSend->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("ctl2"));

    auto* header = new QGridLayout;
    header->addWidget(new QLabel(QStringLiteral("Message ID:"), this), 0, 0);
    header->addWidget(m_pMessageId, 0, 1);
    header->addWidget(new QLabel(QStringLiteral("From:"), this), 0, 2);
    header->addWidget(m_pFrom, 0, 3);
    header->addWidget(new QLabel(QStringLiteral("Time:"), this), 0, 4);
    header->addWidget(m_pTime, 0, 5);
    header->setColumnStretch(3, 1);
    grid->addLayout(header, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Original Message:"), this), 1, 0);
    grid->addWidget(m_pOriginal, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("Reply (4095 characters max):"), this), 3, 0);
    grid->addWidget(m_pReply, 4, 0);
    grid->addWidget(m_pUrgent, 5, 0);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_pSend);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    // The button column spans all six rows beside the fields, and the stretch under the buttons
    // keeps them at the top.
    grid->addLayout(buttons, 0, 1, 6, 1);
    grid->setRowStretch(4, 1);

    connect(m_pSend, &QPushButton::clicked, this, &CReplyToAuthorDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pReply, &QPlainTextEdit::textChanged, this, [this] {
        // The edit takes no more than the limit.
        const QString text = m_pReply->toPlainText();
        if (text.size() > kMaxReplyLength) {
            // Setting the text would raise textChanged again and re-enter this handler, so the
            // edit's signals are held for the replacement. The replacement also resets the cursor,
            // which is why it is moved to the end: a paste that makes 5000 characters leaves the
            // first 4095 with the cursor behind them.
            QSignalBlocker block(m_pReply);
            m_pReply->setPlainText(text.left(kMaxReplyLength));
            m_pReply->moveCursor(QTextCursor::End);
        }
        UpdateReplyButton();
    });
    resize(520, 300);
    RegisterSlotDialog(this, slot);
}

// Runs after Cancel as well as after a sent reply, so the state of "Urgent Reply" is saved either
// way. The controls can still be read here, since the QWidget base deletes its children only after
// this body ends.
CReplyToAuthorDlg::~CReplyToAuthorDlg()
{
    UnregisterSlotDialog(this, m_nSlot);
    UpdateData(true);
    if (CProfile* profile = AppProfile()) {
        SaveWindowPlacement(kSection, this);
        profile->WriteProfileInt(kSection, QStringLiteral("Urgent"), m_bUrgent ? 1 : 0);
    }
    // The slot may have gone while the dialog was open, so it is looked up again before it is made
    // current and the combo refilled.
    if (CVormlinkApp* app = CVormlinkApp::Instance(); app && app->GetSlot(m_nSlot)) {
        app->SetCurrentSlot(m_nSlot);
        if (ISessionHost* host = GetSessionHost())
            host->RefillSlotCombo();
    }
}

int CReplyToAuthorDlg::exec()
{
    // The saved state of "Urgent Reply" replaces what the opener set.
    if (const CProfile* profile = AppProfile()) {
        // Must come before UpdateData(false), which copies m_bUrgent into the check box. Without a
        // profile the opener's value stays.
        m_bUrgent = profile->GetProfileInt(kSection, QStringLiteral("Urgent"), 0) != 0;
        RestoreWindowPlacement(kSection, this);
    }
    const CVormlinkApp* app = CVormlinkApp::Instance();
    const CRequestSocket* s = app ? app->GetSlot(m_nSlot) : nullptr;
    setWindowTitle(QStringLiteral("%1: %2").arg(s ? s->GetCaption() : QString(), QStringLiteral("Reply to Author")));
    ApplyModalDialogOpacity(this);
    UpdateData(false);
    // Sets the button's starting state directly, without relying on a textChanged from the fill
    // above.
    UpdateReplyButton();
    m_pReply->setFocus();
    return QDialog::exec();
}

// Moves data between members and controls: true reads the controls, false fills them. Only the
// reply and the urgent mark are read back, as the other fields are read-only.
void CReplyToAuthorDlg::UpdateData(bool save)
{
    if (save) {
        m_strReply = m_pReply->toPlainText().left(kMaxReplyLength);
        m_bUrgent = m_pUrgent->isChecked();
        return;
    }
    m_pMessageId->setText(m_strMessageId);
    m_pFrom->setText(m_strFrom);
    m_pTime->setText(m_strTime);
    m_pOriginal->setPlainText(m_strOriginal);
    m_pReply->setPlainText(m_strReply);
    m_pUrgent->setChecked(m_bUrgent);
}

void CReplyToAuthorDlg::UpdateReplyButton()
{
    const qsizetype length = m_pReply->toPlainText().size();
    m_pSend->setEnabled(length >= 1 && length <= kMaxReplyLength);
}

// Replaces QDialog's accept, so the Reply button sends first and the dialog closes only on a
// result of 0 or more. The call to the runner blocks until the reply is there.
void CReplyToAuthorDlg::accept()
{
    UpdateData(true);
    CVormlinkApp* app = CVormlinkApp::Instance();
    CRequestSocket* s = app ? app->GetSlot(m_nSlot) : nullptr;
    // Leaves before the wait cursor is set, so there is nothing to restore; the dialog stays open
    // without a message.
    if (!s || m_strReply.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (ISessionHost* host = GetSessionHost())
        host->SetConnectionIcon(2);
    s->SetStatusText(QStringLiteral("Sending Reply..."));
    // The delay shown in the status covers building the parameters as well as the transaction.
    QElapsedTimer timer;
    timer.start();
    QHash<QString, QString> values;
    values.insert(QStringLiteral("URGENCY"), m_bUrgent ? QStringLiteral("U") : QStringLiteral(" "));
    values.insert(QStringLiteral("USERIDTO"), QStringLiteral("-1"));
    values.insert(QStringLiteral("FIRMIDTO"), QStringLiteral("-1"));
    values.insert(QStringLiteral("MESSAGE"), m_strReply);
    // A message id that is not a number replies to message 0.
    values.insert(QStringLiteral("MESSAGENO"), QString::number(m_strMessageId.trimmed().toInt()));
    const QString params = BuildTransactionText(s->m_brokerIface, QStringLiteral("MESSAGE_SEND"), values);
    QString reply;
    // Starts as a failure, so parameters that could not be built, or an empty runner, end in the
    // "Error" box and keep the dialog open.
    int64_t result = -99;
    if (params.isEmpty()) {
        reply = QStringLiteral("Internal Error");
    } else if (const TransactionRunner runner = GetTransactionRunner()) {
        result = runner(m_nSlot, QStringLiteral("MESSAGE_SEND"), params, reply);
    }
    s->SetStatusText(QStringLiteral("Done. (delay = %1 ms)").arg(timer.elapsed()));
    // The override cursor is restored before the modal box, which would otherwise be shown under
    // the wait cursor.
    QApplication::restoreOverrideCursor();
    AppBox box;
    box.caption = result < 0 ? QStringLiteral("Error") : QStringLiteral("Information");
    box.text = reply;
    box.icon = result < 0 ? HostIcon::Error : HostIcon::Information;
    m_strLastResult = box.caption + u'|' + box.text;
    ShowAppBox(app ? static_cast<QWidget*>(app->MainFrame()) : nullptr, box);
    // A refused reply keeps the dialog and its text for another try.
    if (result >= 0)
        QDialog::accept();
}
