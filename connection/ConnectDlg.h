#pragma once
// The "Connect to Server" dialog of one slot: login, password, server (with
// the ten most recently used servers of the profile section "Servers"), port,
// secure connection and public key file. It reads the slot's values when it
// is built and hands what the user confirmed back through its members; the
// session start takes them over. It stores nothing into the slot itself.
#include <QDialog>
#include <QString>

class CSysColStatic;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CUpDownButtons;

class CConnectDlg : public QDialog {
public:
    enum ControlId : int {
        IDC_PICTURE = 1050,
        IDC_LOGIN = 1044,
        IDC_PASSWORD = 1045,
        IDC_SHOW = 1053,
        IDC_SERVER = 1049,
        IDC_PORT_LABEL = 1551,
        IDC_PORT = 1056,
        IDC_PORT_SPIN = 1057,
        IDC_SECURE = 1158,
        IDC_KEY_FILE = 1543,
        IDC_BROWSE = 1078,
        IDC_SAVE_PASSWORD = 1048,
        IDC_SLOT = 1514,
    };
    static constexpr int kServerPlaces = 10;
    static constexpr int kBitmapPicture = 162;

    // Throws CInvalidArgException for an index outside 0 .. MaxSlots - 1.
    CConnectDlg(int slot, QWidget* parent = nullptr);
    // The slot becomes the current slot and the slot selector is rebuilt,
    // however the dialog ended.
    ~CConnectDlg() override;

    int DoModal();
    // Moves the members into the controls (save false) or back (save true).
    void UpdateData(bool save);
    // Steps the port text by `delta`; a negative sum gives "0", no upper bound.
    void StepPort(int delta);
    // The profile's server list ("Servers", "Server0" .. "Server9"), empty
    // places left out.
    static QStringList StoredServers();

    int Slot() const { return m_nSlot; }

    // What the caller presets and reads after OK.
    QString m_strLogin;
    QString m_strPassword;
    QString m_strServer;
    QString m_strPort;
    int m_bSavePassword = 0;
    int m_bSecureConnection = 0;
    QString m_strPublicKeyName;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void done(int result) override;

private:
    void BuildControls();
    void OnInitDialog();
    void FillServerList();
    void OnSecureConnection();
    void OnBrowse();
    void Unregister();

    int m_nSlot;
    bool m_bInitDone = false;
    bool m_bRegistered = false;

    CSysColStatic* m_pPicture = nullptr;
    QLineEdit* m_pLogin = nullptr;
    QLineEdit* m_pPassword = nullptr;
    QAbstractButton* m_pShow = nullptr;
    QComboBox* m_pServer = nullptr;
    QLineEdit* m_pPort = nullptr;
    CUpDownButtons* m_pSpin = nullptr;
    QCheckBox* m_pSecure = nullptr;
    QLabel* m_pKeyLabel = nullptr;
    QLineEdit* m_pKeyFile = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QCheckBox* m_pSavePassword = nullptr;
    QLabel* m_pSlotLabel = nullptr;
    QComboBox* m_pSlotList = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};

// The decimal value of a text as C's atoi reads it: leading blanks, a sign,
// digits up to the first other character; 0 when it begins with no number.
// Saturates instead of overflowing.
int DecimalPrefix(const QString& text);

// Two small arrow buttons stacked beside a field, reporting +1 (up) or -1
// (down) per click; the arrow keys in the buddy field step it too.
class CUpDownButtons : public QWidget {
    Q_OBJECT
public:
    explicit CUpDownButtons(QWidget* parent = nullptr);
    void SetBuddy(QWidget* buddy);
    QAbstractButton* UpButton() const { return m_pUp; }
    QAbstractButton* DownButton() const { return m_pDown; }

signals:
    void Delta(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractButton* m_pUp;
    QAbstractButton* m_pDown;
};
