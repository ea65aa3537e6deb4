#pragma once
// The terminal lock's dialogs: the unlock dialog that asks for the lock
// password, and the options sheet's Lock page that edits the password and
// what the lock restricts.
#include "app/OptionsPage.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

class CUnlockDlg : public QDialog {
    Q_OBJECT
public:
    enum : int { IDC_PASSWORD = 1045 };
    explicit CUnlockDlg(QWidget* parent = nullptr);
    ~CUnlockDlg() override;
    // The entered password (after OK).
    QString m_strPassword;
    void DoDataExchange(bool save);

    void accept() override;

private:
    QLineEdit* m_pEdit = nullptr;
};

class COptionsPageSecurity : public COptionsPage {
    Q_OBJECT
public:
    enum : int {
        IDC_PASSWORD = 1045,
        IDC_CONFIRM = 1046,
        IDC_LOCK_CONNECTION = 1317,
        IDC_LOCK_EXIT = 1318,
        IDC_LOCK_SCREEN = 1319,
        IDC_LOCK_KEYS = 1320,
        IDC_LOCK_VIEW = 1321,
    };
    explicit COptionsPageSecurity(int slot, QWidget* parent = nullptr);
    ~COptionsPageSecurity() override;

    void DoDataExchange(bool save) override;
    void OnInitDialog() override;
    bool OnOK() override;
    int PageIndex() const override { return 5; }
    QString HelpTopic() const override { return HelpPage(HelpFor::OptionsLock); }

    QString m_strNewPassword;
    QString m_strConfirmation;
    QString m_strEdit1 = QStringLiteral("********");
    QString m_strEdit2 = QStringLiteral("********");
    int m_bNewPasswordChanged = 0;
    int m_bConfirmationChanged = 0;
    int m_bLockConnection = 0, m_bLockExit = 0, m_bLockScreen = 0, m_bLockKeys = 0, m_bLockView = 0;

private:
    void OnEditChanged(bool first);

    QLineEdit* m_pEdit1 = nullptr;
    QLineEdit* m_pEdit2 = nullptr;
    QCheckBox* m_checks[5] = {};
    bool m_bExchanging = false;
};
