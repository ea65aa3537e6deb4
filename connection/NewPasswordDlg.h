#pragma once
// The "New Password" dialog: the old password, the new one and its
// confirmation. The new password is checked against six rules while the user
// types; each rule shows a green tick or a red cross, the new and the
// confirmation fields turn green or red, and OK is allowed only when every
// rule holds and the confirmation matches. The dialog only collects and
// checks; the session sends the change.
#include <QColor>
#include <QDialog>
#include <QString>

#include <array>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;

inline constexpr int kMinPasswordLength = 10;

// The six rules on a new password: 1 at least ten characters, 2 an upper- and
// a lower-case Latin letter, 3 a digit, 4 a special character, 5 no character
// four times in a row, 6 different from the old password (case matters).
std::array<bool, 6> CheckPasswordRules(const QString& newPassword, const QString& oldPassword);
// Every rule holds and the confirmation equals the new password exactly.
bool PasswordAcceptable(const QString& newPassword, const QString& oldPassword, const QString& confirmation);

class CNewPasswordDlg : public QDialog {
public:
    enum ControlId : int {
        IDC_OLD = 1047,
        IDC_NEW = 1162,
        IDC_CONFIRM = 1046,
        IDC_SHOW_OLD = 1783,
        IDC_SHOW_NEW = 1784,
        IDC_SHOW_CONFIRM = 1785,
        IDC_WARNING = 1772,
    };
    static constexpr int kMarkIds[6] = {1778, 1779, 1780, 1781, 1782, 1786};
    static constexpr int kTextIds[6] = {1773, 1774, 1775, 1776, 1777, 1787};
    static const QColor kGood;    // RGB(224, 255, 224)
    static const QColor kBad;     // RGB(255, 224, 224)
    static const QColor kHolds;   // RGB(0, 192, 0)
    static const QColor kFails;   // RGB(255, 0, 0)

    // `withKey`: the slot's secure-connection flag (kept; nothing depends on it).
    CNewPasswordDlg(int slot, int withKey, QWidget* parent = nullptr);

    int DoModal();
    // Reads the fields, checks the rules and shows the outcome.
    void Evaluate();

    QString m_strNewPassword;
    QString m_strOldPassword;
    QString m_strConfirmation;
    int m_nSlot;
    int m_bWithKey;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void OnInitDialog();
    void Colour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);

    bool m_bInitDone = false;
    QLineEdit* m_pOld = nullptr;
    QLineEdit* m_pNew = nullptr;
    QLineEdit* m_pConfirm = nullptr;
    QAbstractButton* m_pShow[3] = {};
    QLabel* m_pMarks[6] = {};
    QLabel* m_pTexts[6] = {};
    QLabel* m_pWarning = nullptr;
    QPushButton* m_pOk = nullptr;
};
