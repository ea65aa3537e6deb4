#pragma once
// "Registration": registers a new user on the slot's server with
// REGISTER_PLAYER of the broker-server description. What was typed (all but
// the password) is remembered in the slot and offered again next time.
#include "orders/TransactionSeams.h"

#include <QDialog>

class CMicexIface;
class CRequestSocket;
class QComboBox;
class QLineEdit;
class QPushButton;

class CRegisterPlayerDlg : public QDialog {
public:
    CRegisterPlayerDlg(CRequestSocket& session, ITransactionSender& sender, QWidget* parent = nullptr);
    ~CRegisterPlayerDlg() override;

    // The description the parameters are built from; the session's
    // broker-server description by default.
    void SetBroker(const CMicexIface* broker) { m_broker = broker; }

    void OnInitDialog();
    void UpdateOk();
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* Edit(int id, bool password);

    CRequestSocket& m_session;
    ITransactionSender& m_sender;
    const CMicexIface* m_broker;
    bool m_bInitialized = false;

    QComboBox* m_category = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirm = nullptr;
    QLineEdit* m_nickname = nullptr;
    QLineEdit* m_fullName = nullptr;
    QLineEdit* m_document = nullptr;
    QLineEdit* m_series = nullptr;
    QLineEdit* m_number = nullptr;
    QLineEdit* m_email = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
