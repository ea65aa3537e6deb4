/*
 * Checks a new password against six rules while the user types and shows the result beside each
 * rule and in the field colours. The constructor builds the controls; OnInitDialog, reached from
 * DoModal or from the first show, loads the texts and runs only once. Every text change then goes
 * to Evaluate, which copies the fields into the public strings, so a caller can read them after
 * the dialog closes. CheckPasswordRules and PasswordAcceptable need no dialog and hold the
 * decision; Evaluate only displays it.
 */
#include "connection/NewPasswordDlg.h"

#include "connection/ConnectionHost.h"
#include "connection/PasswordEdit.h"
#include "controls/ControlSettings.h"
#include "resources/strings/StringTable.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The first two tint the background of the entry fields, the last two colour the marks beside the
// rules.
const QColor CNewPasswordDlg::kGood(224, 255, 224);
const QColor CNewPasswordDlg::kBad(255, 224, 224);
const QColor CNewPasswordDlg::kHolds(0, 192, 0);
const QColor CNewPasswordDlg::kFails(255, 0, 0);

namespace {

bool ContainsAny(const QString& text, QStringView set)
{
    for (QChar c : text)
        if (set.contains(c))
            return true;
    return false;
}

// Only these Latin letters and ASCII digits count. A letter of another alphabet adds to the length
// but does not meet the letter rule.
const QString kUpper = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
const QString kLower = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
const QString kDigits = QStringLiteral("0123456789");
// The comma, full stop, quotation marks and space are not in the set, so a password with only
// those fails the special character rule.
const QString kSpecial = QStringLiteral("~!@#$%^&*()_+-=?;:\\|/<>{}[]");

} // namespace

// Index i of the result is rule i + 1, and the dialog's marks and texts use the same order.
// "Abcdefg1!!" has exactly ten characters, both letter cases, a digit and a special character, so
// all six hold if the old password differs.
std::array<bool, 6> CheckPasswordRules(const QString& newPassword, const QString& oldPassword)
{
    std::array<bool, 6> holds{};
    holds[0] = newPassword.size() >= kMinPasswordLength;
    holds[1] = ContainsAny(newPassword, kUpper) && ContainsAny(newPassword, kLower);
    holds[2] = ContainsAny(newPassword, kDigits);
    holds[3] = ContainsAny(newPassword, kSpecial);
    bool run = false;
    // Looks at windows of four characters. In "Aaaaa1" the window at 0 fails because 'A' differs
    // from 'a', and the one at 1 finds the run. Texts shorter than four never enter the loop, so
    // even an empty password passes this rule.
    for (qsizetype i = 0; i + 3 < newPassword.size() && !run; ++i) {
        const QChar c = newPassword[i];
        run = newPassword[i + 1] == c && newPassword[i + 2] == c && newPassword[i + 3] == c;
    }
    holds[4] = !run;
    holds[5] = newPassword != oldPassword;
    return holds;
}

bool PasswordAcceptable(const QString& newPassword, const QString& oldPassword, const QString& confirmation)
{
    const std::array<bool, 6> rules = CheckPasswordRules(newPassword, oldPassword);
    // The confirmation is compared exactly, case included. It is not one of the six rules, so it
    // gets no mark of its own.
    return confirmation == newPassword && newPassword != oldPassword
           && std::all_of(rules.begin(), rules.end(), [](bool b) { return b; });
}

CNewPasswordDlg::CNewPasswordDlg(int slot, int withKey, QWidget* parent)
    : QDialog(parent), m_nSlot(slot), m_bWithKey(withKey)
{
    BuildControls();
}

void CNewPasswordDlg::BuildControls()
{
    setWindowTitle(QStringLiteral("New Password"));
    auto edit = [this](int id) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("ctl%1").arg(id));
        PreparePasswordEdit(e);
        e->setMinimumWidth(220);
        e->setAutoFillBackground(true);
        return e;
    };
    m_pOld = edit(IDC_OLD);
    // Stays disabled only until the first Evaluate, which enables it.
    m_pOld->setEnabled(false);
    m_pNew = edit(IDC_NEW);
    m_pConfirm = edit(IDC_CONFIRM);
    m_pShow[0] = MakeShowButton(IDC_SHOW_OLD, this);
    m_pShow[1] = MakeShowButton(IDC_SHOW_NEW, this);
    m_pShow[2] = MakeShowButton(IDC_SHOW_CONFIRM, this);

    auto* fields = new QGridLayout;
    const QString labels[3] = {QStringLiteral("Old password:"), QStringLiteral("New password:"),
                               QStringLiteral("Confirm new password:")};
    QLineEdit* edits[3] = {m_pOld, m_pNew, m_pConfirm};
    for (int i = 0; i < 3; ++i) {
        fields->addWidget(new QLabel(labels[i], this), i, 0);
        fields->addWidget(edits[i], i, 1);
        fields->addWidget(m_pShow[i], i, 2);
        QLineEdit* field = edits[i];
        QAbstractButton* button = m_pShow[i];
        // The button is checkable, so `on` is its state after the click. The field and button
        // pointers are captured by value because the loop variables are gone by then.
        connect(button, &QAbstractButton::clicked, this, [field, button](bool on) { ShowPasswordText(field, button, on); });
        connect(field, &QLineEdit::textChanged, this, [this] { Evaluate(); });
    }
    fields->setColumnStretch(1, 1);

    m_pWarning = new QLabel(this);
    m_pWarning->setObjectName(QStringLiteral("ctl%1").arg(IDC_WARNING));
    m_pWarning->setWordWrap(true);

    auto* rules = new QGridLayout;
    rules->setHorizontalSpacing(8);
    rules->setVerticalSpacing(3);
    for (int i = 0; i < 6; ++i) {
        m_pMarks[i] = new QLabel(QString::number(i + 1), this);
        m_pMarks[i]->setObjectName(QStringLiteral("ctl%1").arg(kMarkIds[i]));
        m_pMarks[i]->setAlignment(Qt::AlignCenter);
        m_pMarks[i]->setFixedWidth(16);
        QFont bold = m_pMarks[i]->font();
        bold.setBold(true);
        m_pMarks[i]->setFont(bold);
        m_pTexts[i] = new QLabel(QStringLiteral("Condition %1").arg(i + 1), this);
        m_pTexts[i]->setObjectName(QStringLiteral("ctl%1").arg(kTextIds[i]));
        m_pTexts[i]->setWordWrap(true);
        rules->addWidget(m_pMarks[i], i, 0, Qt::AlignTop);
        rules->addWidget(m_pTexts[i], i, 1);
    }
    rules->setColumnStretch(1, 1);

    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pOk->setObjectName(QStringLiteral("ctl1"));
    m_pOk->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("ctl2"));
    cancel->setAutoDefault(false);
    // Evaluates again before closing, so the public strings match the fields and a password that
    // fails the check cannot be accepted.
    connect(m_pOk, &QPushButton::clicked, this, [this] {
        Evaluate();
        if (m_pOk->isEnabled())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pOk);
    buttons->addWidget(cancel);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->addLayout(fields);
    outer->addSpacing(6);
    outer->addWidget(m_pWarning);
    outer->addSpacing(4);
    outer->addLayout(rules);
    outer->addSpacing(6);
    outer->addLayout(buttons);
    setMinimumWidth(460);
}

int CNewPasswordDlg::DoModal()
{
    OnInitDialog();
    // Returns 1 for OK and 2 for anything else, not Qt's own 1 and 0, so a caller must not test
    // the result as a boolean.
    return RunDialog(*this) == QDialog::Accepted ? 1 : 2;
}

void CNewPasswordDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void CNewPasswordDlg::OnInitDialog()
{
    // DoModal runs this and then the show event does so again; the flag keeps the second call from
    // resetting the controls.
    if (m_bInitDone)
        return;
    m_bInitDone = true;
    ApplyModalDialogOpacity(this);
    // Puts the slot's caption before the title, as in "Caption: New Password". When there is no
    // such slot the plain title stays.
    if (const CRequestSocket* slot = GetSlot(m_nSlot))
        setWindowTitle(QStringLiteral("%1: %2").arg(slot->GetCaption(), windowTitle()));
    for (int i = 0; i < 3; ++i)
        ShowPasswordText(i == 0 ? m_pOld : i == 1 ? m_pNew : m_pConfirm, m_pShow[i], false);
    m_pWarning->setText(LoadResString(4518));
    m_pTexts[0]->setText(LoadResString(4519).replace(QLatin1String("%d"), QString::number(kMinPasswordLength)));
    // The texts of rules 2 to 6. The ids are not consecutive: the last rule uses 4527, not 4524.
    const int textIds[5] = {4520, 4521, 4522, 4523, 4527};
    for (int i = 0; i < 5; ++i)
        m_pTexts[i + 1]->setText(LoadResString(textIds[i]));
    m_pOld->setText(m_strOldPassword);
    m_pNew->setText(m_strNewPassword);
    m_pConfirm->setText(m_strConfirmation);
    Evaluate();
}

void CNewPasswordDlg::Colour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    // palette() gives a constant reference, so the change is made on a copy and takes effect only
    // when set back on the widget.
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

void CNewPasswordDlg::Evaluate()
{
    m_strOldPassword = m_pOld->text();
    m_strNewPassword = m_pNew->text();
    m_strConfirmation = m_pConfirm->text();
    m_pOld->setEnabled(true);
    const std::array<bool, 6> rules = CheckPasswordRules(m_strNewPassword, m_strOldPassword);
    const bool all = std::all_of(rules.begin(), rules.end(), [](bool b) { return b; });
    m_pOk->setEnabled(PasswordAcceptable(m_strNewPassword, m_strOldPassword, m_strConfirmation));
    for (int i = 0; i < 6; ++i) {
        // U+221A is the square root sign, used here as the tick.
        m_pMarks[i]->setText(rules[size_t(i)] ? QString(QChar(0x221A)) : QStringLiteral("x"));
        Colour(m_pMarks[i], QPalette::WindowText, rules[size_t(i)] ? kHolds : kFails);
    }
    Colour(m_pNew, QPalette::Base, all ? kGood : kBad);
    // Needs the rules as well as the match: "abc" typed in both fields leaves both red.
    Colour(m_pConfirm, QPalette::Base, all && m_strConfirmation == m_strNewPassword ? kGood : kBad);
}
