#pragma once
// "Reply to Author": the reply to one broadcast message, sent to its author
// with the transaction MESSAGE_SEND through the slot's session. The reply is
// sent before the dialog closes: a refused reply shows "Error" and keeps the
// dialog open with its text.
#include <QDialog>

#include <cstdint>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class CMicexIface;

inline constexpr int kMaxReplyLength = 4095;

// Runs a transaction of the slot and waits for its reply: the result (below
// 0 refused or failed) and the reply text. The application's runner goes
// through the slot's session; tests put their own.
using TransactionRunner = std::function<int64_t(int slot, const QString& name, const QString& params, QString& reply)>;
void SetTransactionRunner(TransactionRunner runner);
TransactionRunner GetTransactionRunner();

// The parameter text of a transaction of the description: each input field
// at its width, texts left-aligned, numbers right-aligned; "" when the
// description has no such transaction or a value does not fit.
QString BuildTransactionText(const CMicexIface& iface, const QString& name, const QHash<QString, QString>& values);

class CReplyToAuthorDlg : public QDialog {
    Q_OBJECT
public:
    CReplyToAuthorDlg(int slot, QWidget* parent = nullptr);
    ~CReplyToAuthorDlg() override;

    // Filled by the opener before exec().
    QString m_strMessageId;
    QString m_strFrom;
    QString m_strTime;
    QString m_strOriginal;
    bool m_bUrgent = false;

    int exec() override;
    void accept() override;
    // The text of the last result box ("Error" or "Information" + "|" + text).
    QString LastResult() const { return m_strLastResult; }

private:
    void UpdateData(bool save);
    void UpdateReplyButton();

    int m_nSlot;
    QString m_strReply;
    QString m_strLastResult;
    QLineEdit* m_pMessageId = nullptr;
    QLineEdit* m_pFrom = nullptr;
    QLineEdit* m_pTime = nullptr;
    QPlainTextEdit* m_pOriginal = nullptr;
    QPlainTextEdit* m_pReply = nullptr;
    QCheckBox* m_pUrgent = nullptr;
    QPushButton* m_pSend = nullptr;
};
