#pragma once
// Three small modal notices: the new trading session of the gateway (with the
// choice to reconnect, disconnect or leave things as they are), "no updates
// available", and the response box for a server's reply text with an
// optional icon, sound and a button that opens the address the text holds.
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class CRequestSocket;

class CNewSessionDlg : public QDialog {
public:
    enum ControlId : int { IDC_DISCONNECT = 1146, IDC_DONT_SHOW = 1147 };
    static constexpr int kBitmapPicture = 1006;

    // Throws CInvalidArgException for an index of no slot.
    CNewSessionDlg(int slot, QWidget* parent = nullptr);
    // The slot becomes current and the slot selector is rebuilt.
    ~CNewSessionDlg() override;

    int DoModal();
    int m_nSlot;
    int m_bDisconnect = 0;
    int m_bDontShowAgain = 0;

private:
    void OnDontShowAgain();
    QCheckBox* m_pDontShow = nullptr;
};

// How the session goes on after a new gateway session of the slot, the
// dialog asked where it has to be: Reconnect closes the session and opens it
// again as the user's start (the connect dialog shows), Disconnect only
// closes it, Cancel leaves the windows as they are. A slot that connects
// automatically (or that an automation client opened) reconnects without
// asking; "ShowStateBox" 0 changes nothing.
void HandleNewServerSession(CRequestSocket& slot);

class CNoUpdatesDlg : public QDialog {
public:
    static constexpr int kVersionControl = 1756;
    explicit CNoUpdatesDlg(QWidget* parent = nullptr);
    int DoModal();
    QString m_strVersion;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_pVersion = nullptr;
};

class CResponseBox : public QDialog {
public:
    enum ControlId : int { IDC_MESSAGE = 1698, IDC_LINK = 1770, IDC_ICON = 1771 };
    explicit CResponseBox(QWidget* parent = nullptr);
    int DoModal();
    // The set-up DoModal runs (a box shown otherwise runs it when first shown).
    void OnInitDialog();

    int m_nIconType = 0;       // 16 stop, 32 question, 48 exclamation, 64 information
    QString m_strCaption;
    QString m_strLink;
    QString m_strMessage;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_bInitDone = false;
    QPlainTextEdit* m_pMessage = nullptr;
    QPushButton* m_pLink = nullptr;
    QLabel* m_pIcon = nullptr;
};

// The address a reply text holds: from "http://" (else "https://") up to the
// first white space; empty when there is none.
QString FindReplyLink(const QString& text);
// Whether the link may be offered: an absolute http or https address with a host.
bool IsOpenableLink(const QString& link);
