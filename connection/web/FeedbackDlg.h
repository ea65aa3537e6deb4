#pragma once
// The "Feedback" dialog: the user's names, e-mail and message, sent to the
// feedback service of the current slot. The dialog stays open after a send
// and shows how it went; only Close ends it. The names and the placement
// are kept from one run to the next, the message is not.
#include "connection/web/FeedbackForm.h"
#include "controls/ResizableDialog.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CFeedbackDlg : public CResizableDialog {
public:
    enum : int {
        IDD = 325,
        IDC_EMAIL = 1274,
        IDC_FIRST_NAME = 1698,
        IDC_LAST_NAME = 1699,
        IDC_MESSAGE = 1754,
        IDC_STATUS = 1755,
    };

    // The current slot as the send sees it; the environment of the
    // description for a version caption.
    using SlotSource = std::function<FeedbackSlot()>;
    using EnvironmentSource = std::function<FeedbackEnvironment()>;

    // Without sources: the application's current slot and this computer.
    explicit CFeedbackDlg(QWidget* parent = nullptr, SlotSource slot = {}, EnvironmentSource environment = {});
    ~CFeedbackDlg() override;

    FeedbackFields m_fields;
    QString m_strStatus;
    bool m_bSent = false;

    void UpdateData(bool save);
    // Send (IDOK): the dialog stays open.
    void OnOK();
    bool SendEnabled() const;
    FeedbackOutcome LastOutcome() const { return m_lastOutcome; }

    bool OnInitDialog() override;
    void done(int result) override;
    void accept() override { OnOK(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void OnTextChanged();
    void ApplySendRule();
    void OnDestroy();

    SlotSource m_slotSource;
    EnvironmentSource m_environmentSource;
    FeedbackOutcome m_lastOutcome = FeedbackOutcome::NotSent;
    bool m_bInitDone = false;
    bool m_bDestroyed = false;
    bool m_bFilling = false;

    QLineEdit* m_pFirstName = nullptr;
    QLineEdit* m_pLastName = nullptr;
    QLineEdit* m_pEmail = nullptr;
    QPlainTextEdit* m_pMessage = nullptr;
    QLabel* m_pStatus = nullptr;
    QPushButton* m_pSend = nullptr;
    QPushButton* m_pClose = nullptr;
    QList<QLabel*> m_labels;
};

// The application's current slot for the feedback form.
FeedbackSlot CurrentFeedbackSlot();
