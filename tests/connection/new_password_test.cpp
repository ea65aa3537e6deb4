// The new-password dialog: the six rules as the user types, the marks and
// colours, when OK is allowed, and what the caller gets back.
#include "support/ConnectionEnv.h"
#include "tests/support/Screenshot.h"

#include "connection/ConnectionDialogs.h"
#include "connection/NewPasswordDlg.h"
#include "session/RequestSocket.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// gtest builds a new fixture for each test, so a caption or other setting changed on a slot does
// not carry over to the next one.
class NewPasswordTest : public ::testing::Test {
protected:
    NewPasswordTest() : m_env(4) {}
    CConnectionEnv m_env;
};

// Each row is checked twice: first the rule function by itself, then a new dialog that must show
// the same six results in its marks, colours and OK button.
TEST_F(NewPasswordTest, RulesMarksColoursAndOk)
{
    // Entry i of rules stands for rule i + 1. The new field is good when all six hold; the
    // confirmation is good only if it also equals the new password, and OK follows the
    // confirmation.
    struct Case {
        const char* what;
        QString oldPassword;
        QString newPassword;
        QString confirmation;
        std::array<bool, 6> rules;
        bool ok;
        bool newGood;
        bool confirmGood;
    };
    // Exactly ten characters, the least that rule 1 allows. Its first nine still hold every kind
    // of character, so cutting the last one breaks rule 1 and nothing else.
    const QString valid = QStringLiteral("Abcdef12#x");
    // The rows sit on the edges of the rules: four equal characters in a row fail where three
    // pass. An empty password satisfies rule 5, having no run at all, and it satisfies rule 6 only
    // while the old one is not empty too, since two empty texts are equal.
    const Case cases[] = {
        {"ten characters of every kind", "old", valid, valid, {1, 1, 1, 1, 1, 1}, true, true, true},
        {"nine fail rule 1 only", "old", valid.left(9), valid.left(9), {0, 1, 1, 1, 1, 1}, false, false, false},
        {"four equal in a row fail rule 5", "old", "Ab#x11112z", "Ab#x11112z", {1, 1, 1, 1, 0, 1}, false, false, false},
        {"three in a row pass", "old", "Ab#x1112zz", "Ab#x1112zz", {1, 1, 1, 1, 1, 1}, true, true, true},
        {"Cyrillic letters fail rule 2", "old", QStringLiteral("Пароль12#ъя"), QStringLiteral("Пароль12#ъя"),
         {1, 0, 1, 1, 1, 1}, false, false, false},
        {"equal to the old one fails rule 6", valid, valid, valid, {1, 1, 1, 1, 1, 0}, false, false, false},
        {"a confirmation differing in case", "old", valid, QStringLiteral("ABcdef12#x"), {1, 1, 1, 1, 1, 1}, false,
         true, false},
        {"a backslash is a special character", "old", "Abcdefg12\\", "Abcdefg12\\", {1, 1, 1, 1, 1, 1}, true, true,
         true},
        {"empty with an old one", "old", "", "", {0, 0, 0, 0, 1, 1}, false, false, false},
        {"empty without an old one", "", "", "", {0, 0, 0, 0, 1, 0}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckPasswordRules(c.newPassword, c.oldPassword), c.rules);
        CNewPasswordDlg dialog(1, 0);
        dialog.show();
        // Typed as a whole (the test keyboard has no Cyrillic keys).
        Control<QLineEdit>(&dialog, CNewPasswordDlg::IDC_OLD)->setText(c.oldPassword);
        // Each field may be the last one edited, so the marks must follow the texts as they stand
        // now. The old password matters as well, because rule 6 compares against it.
        Control<QLineEdit>(&dialog, CNewPasswordDlg::IDC_NEW)->setText(c.newPassword);
        Control<QLineEdit>(&dialog, CNewPasswordDlg::IDC_CONFIRM)->setText(c.confirmation);
        EXPECT_EQ(Control<QPushButton>(&dialog, 1)->isEnabled(), c.ok);
        for (int i = 0; i < 6; ++i) {
            auto* mark = Control<QLabel>(&dialog, CNewPasswordDlg::kMarkIds[i]);
            // A mark differs in both text and colour: a root sign used as a tick when the rule
            // holds, the letter x when it fails.
            EXPECT_EQ(mark->text(), c.rules[size_t(i)] ? QString(QChar(0x221A)) : QStringLiteral("x")) << i;
            EXPECT_EQ(mark->palette().color(QPalette::WindowText),
                      c.rules[size_t(i)] ? CNewPasswordDlg::kHolds : CNewPasswordDlg::kFails);
        }
        EXPECT_EQ(Control<QLineEdit>(&dialog, CNewPasswordDlg::IDC_NEW)->palette().color(QPalette::Base),
                  c.newGood ? CNewPasswordDlg::kGood : CNewPasswordDlg::kBad);
        EXPECT_EQ(Control<QLineEdit>(&dialog, CNewPasswordDlg::IDC_CONFIRM)->palette().color(QPalette::Base),
                  c.confirmGood ? CNewPasswordDlg::kGood : CNewPasswordDlg::kBad);
    }
}

TEST_F(NewPasswordTest, TitleTextsAndWhatTheCallerGets)
{
    m_env.Slot(2).m_strCaption = QStringLiteral("Broker B");
    // The checks below live in a handler and would pass silently if no dialog ever opened. This
    // flag proves that the handler ran to its last steps.
    bool shown = false;
    // The handler is installed before the call further down, because the dialog is modal and that
    // call returns only once the handler has closed it.
    CScopedDialogAnswer answer([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Broker B: New Password"));
        EXPECT_TRUE(Control<QLineEdit>(&dialog, CNewPasswordDlg::IDC_OLD)->isEnabled());
        EXPECT_EQ(Control<QLabel>(&dialog, 1773)->text(),
                  QStringLiteral("The new password you enter must contain at least 10 characters."));
        EXPECT_EQ(Control<QLabel>(&dialog, 1787)->text(),
                  QStringLiteral("The new password must be different from the old one."));
        EXPECT_TRUE(Control<QLabel>(&dialog, 1772)->text().startsWith(QLatin1String("Attention!")));
        QTest::keyClicks(Control<QLineEdit>(&dialog, CNewPasswordDlg::IDC_OLD), QStringLiteral("demo"));
        // Ten characters that meet every rule, since the click on OK at the end works only on an
        // enabled button.
        QTest::keyClicks(Control<QLineEdit>(&dialog, CNewPasswordDlg::IDC_NEW), QStringLiteral("Tr4de!ngOK"));
        QTest::keyClicks(Control<QLineEdit>(&dialog, CNewPasswordDlg::IDC_CONFIRM), QStringLiteral("Tr4de!ngOK"));
        // Revealing the new password must leave the confirmation masked; the two fields keep
        // separate echo modes.
        QTest::mouseClick(Control<QAbstractButton>(&dialog, CNewPasswordDlg::IDC_SHOW_NEW), Qt::LeftButton);
        EXPECT_EQ(Control<QLineEdit>(&dialog, CNewPasswordDlg::IDC_NEW)->echoMode(), QLineEdit::Normal);
        EXPECT_EQ(Control<QLineEdit>(&dialog, CNewPasswordDlg::IDC_CONFIRM)->echoMode(), QLineEdit::Password);
        SaveScreenshot(&dialog, QStringLiteral("new_password"));
        shown = true;
        QTest::mouseClick(Control<QPushButton>(&dialog, 1), Qt::LeftButton);
    });
    QString oldPassword, newPassword;
    ASSERT_TRUE(RunNewPasswordDialog(nullptr, 2, true, oldPassword, newPassword));
    EXPECT_TRUE(shown);
    EXPECT_EQ(oldPassword, QStringLiteral("demo"));
    EXPECT_EQ(newPassword, QStringLiteral("Tr4de!ngOK"));

    CScopedDialogAnswer cancel([](QDialog& dialog) { dialog.reject(); });
    // A cancelled dialog returns false, which is how the caller tells it from a confirmed change.
    EXPECT_FALSE(RunNewPasswordDialog(nullptr, 2, false, oldPassword, newPassword));
}

} // namespace
