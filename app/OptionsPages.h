#pragma once
// The Connection, Monitor and Events pages of the options sheet, and the
// up-down buttons their number edits carry.
#include "app/OptionsPage.h"

#include <QStringList>

class CComboBoxAuto;
class CRequestSocket;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// Two arrow buttons beside a number edit; each press reports one step up
// (+1) or down (-1). They have no position of their own, so they never
// reach an end.
class CStepUpDown : public QWidget {
    Q_OBJECT
public:
    explicit CStepUpDown(QWidget* parent = nullptr);
    void Step(int delta) { emit Stepped(delta); }
    QToolButton* UpButton() const { return m_pUp; }
    QToolButton* DownButton() const { return m_pDown; }
signals:
    void Stepped(int delta);

private:
    QToolButton* m_pUp = nullptr;
    QToolButton* m_pDown = nullptr;
};

// The number a text starts with (blanks skipped, an optional minus sign,
// digits up to the first non-digit); 0 when there are none. Thousands
// separators are skipped when `grouped` is set.
int LeadingNumber(const QString& text, bool grouped = false);
// The number an arrow of a field's up-down control puts in the field: its
// leading number moved by `delta`, kept between `lowest` and the largest
// number the field reads, so that an arrow pressed at either end stays there.
int SteppedNumber(const QString& text, int delta, int lowest, bool grouped = false);

class COptionsPage1 : public COptionsPage {
    Q_OBJECT
public:
    enum : int {
        IDC_SLOT = 1514,
        IDC_CAPTION = 1518,
        IDC_SERVER = 1049,
        IDC_DELETE = 1002,
        IDC_CLEAR = 1325,
        IDC_REMOTE_PORT = 1056,
        IDC_REMOTE_PORT_SPIN = 1057,
        IDC_BASE_PORT = 1062,
        IDC_BASE_PORT_SPIN = 1063,
        IDC_CONNECT_AT_START = 1151,
        IDC_SAVE_PASSWORD = 1048,
        IDC_SECURE = 1158,
        IDC_KEY_FILE = 1543,
        IDC_KEY_BROWSE = 1621,
        IDC_WARN = 1152,
        IDC_WARN_SECONDS = 1058,
        IDC_WARN_SPIN = 1059,
        IDC_RECONNECT = 1153,
        IDC_RECONNECT_SECONDS = 1060,
        IDC_RECONNECT_SPIN = 1061,
        IDC_SHOW_RECONNECT = 1149,
        IDC_SHOW_STATE = 1150,
        IDC_AUTO_SESSION = 1322,
    };
    explicit COptionsPage1(int slot, QWidget* parent = nullptr);

    int PageIndex() const override { return 0; }
    QString HelpTopic() const override { return HelpPage(HelpFor::OptionsConnection); }
    void DoDataExchange(bool save) override;
    void OnInitDialog() override;
    bool OnOK() override;

    // Page values.
    QString m_strCaption, m_strServer, m_strRemotePort, m_strBasePort, m_strKeyFile, m_strWarnSeconds,
        m_strReconnectSeconds;
    int m_bConnectAtStart = 0, m_bSavePassword = 0, m_bSecure = 0, m_bWarn = 1, m_bReconnect = 0,
        m_bShowReconnect = 1, m_bShowState = 1, m_bAutoSession = 1;

private:
    void LoadSlot();
    void FillServerList();
    void ApplyEnabling();
    void OnStep(QLineEdit* edit, int delta);
    void OnSlotChosen(int slot);
    void OnBrowseKey();

    CComboBoxAuto* m_pSlot = nullptr;
    QLineEdit* m_pCaption = nullptr;
    QComboBox* m_pServer = nullptr;
    QLineEdit* m_pRemotePort = nullptr;
    QLineEdit* m_pBasePort = nullptr;
    QLineEdit* m_pKeyFile = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QLineEdit* m_pWarnSeconds = nullptr;
    QLineEdit* m_pReconnectSeconds = nullptr;
    CStepUpDown* m_pWarnSpin = nullptr;
    CStepUpDown* m_pReconnectSpin = nullptr;
    QCheckBox* m_pConnectAtStart = nullptr;
    QCheckBox* m_pSavePassword = nullptr;
    QCheckBox* m_pSecure = nullptr;
    QCheckBox* m_pWarn = nullptr;
    QCheckBox* m_pReconnect = nullptr;
    QCheckBox* m_pShowReconnect = nullptr;
    QCheckBox* m_pShowState = nullptr;
    QCheckBox* m_pAutoSession = nullptr;
    bool m_bLoading = false;
};

class COptionsPage2 : public COptionsPage {
    Q_OBJECT
public:
    enum : int {
        IDC_SLOT = 1514,
        IDC_CACHE_TRADES = 1177,
        IDC_LAST_TRADES = 1179,
        IDC_LAST_TRADES_SPIN = 1180,
        IDC_CACHE_ALL_TRADES = 1173,
        IDC_LAST_ALL_TRADES = 1175,
        IDC_LAST_ALL_TRADES_SPIN = 1176,
        IDC_CACHE_NEWS = 1178,
        IDC_LAST_NEWS = 1181,
        IDC_LAST_NEWS_SPIN = 1182,
        IDC_MAX_ORDERBOOK = 1185,
        IDC_MAX_ORDERBOOK_SPIN = 1186,
        IDC_MARK_OWN_TRADES = 1611,
        IDC_ORDERS_IN_BACKGROUND = 1704,
        IDC_BEEP_ORDERS = 1452,
        IDC_BEEP_ORDERS_FREQ = 1457,
        IDC_BEEP_ORDERS_SPIN = 1458,
        IDC_TEST_BEEP_ORDERS = 1459,
        IDC_BEEP_TRADES = 1454,
        IDC_BEEP_TRADES_FREQ = 1463,
        IDC_BEEP_TRADES_SPIN = 1464,
        IDC_TEST_BEEP_TRADES = 1465,
        IDC_PERIOD1 = 1134,
        IDC_PERIOD1_SPIN = 1135,
        IDC_PERIOD2 = 1136,
        IDC_PERIOD2_SPIN = 1137,
        IDC_MIN_REFRESH = 1081,
        IDC_LOCKED_REFRESH = 1559,
        IDC_TIME_ZONE = 1740,
        IDC_TIME_ZONE_OFFSET = 1183,
        IDC_TIME_ZONE_OFFSET_SPIN = 1184,
        IDC_CURRENT_DATE_ONLY = 1685,
    };
    explicit COptionsPage2(int slot, QWidget* parent = nullptr);

    int PageIndex() const override { return 1; }
    QString HelpTopic() const override { return HelpPage(HelpFor::OptionsMonitor); }
    void DoDataExchange(bool save) override;
    void OnInitDialog() override;
    bool OnOK() override;

    // The beeps of the two buttons.
    void OnTestBeepOrders();
    void OnTestBeepTrades();

private:
    void LoadSlot();
    void OnStep(QLineEdit* edit, int delta, int kind);

    CComboBoxAuto* m_pSlot = nullptr;
    QCheckBox* m_pCache[3] = {};
    QLineEdit* m_pLast[3] = {};
    QLineEdit* m_pMaxOrderbook = nullptr;
    QCheckBox* m_pMarkOwn = nullptr;
    QCheckBox* m_pBackground = nullptr;
    QCheckBox* m_pBeepOrders = nullptr;
    QCheckBox* m_pBeepTrades = nullptr;
    QLineEdit* m_pOrdersFreq = nullptr;
    QLineEdit* m_pTradesFreq = nullptr;
    QLineEdit* m_pPeriod1 = nullptr;
    QLineEdit* m_pPeriod2 = nullptr;
    QLineEdit* m_pMinRefresh = nullptr;
    QCheckBox* m_pLockedRefresh = nullptr;
    QComboBox* m_pTimeZone = nullptr;
    QLineEdit* m_pOffset = nullptr;
    QCheckBox* m_pCurrentDateOnly = nullptr;
    bool m_bLoading = false;
};

class COptionsPageEvents : public COptionsPage {
    Q_OBJECT
public:
    enum : int {
        IDC_WRITE_TO_FOLDER = 1477,
        IDC_FOLDER = 1475,
        IDC_MAX_EVENTS = 1624,
        IDC_MAX_EVENTS_SIZE = 1625,
        IDC_MAX_EVENTS_SPIN = 1626,
    };
    static constexpr int kSwitchCount = 15;
    // The switch check boxes in the order of their values.
    static const int kSwitchIds[kSwitchCount];

    explicit COptionsPageEvents(int slot, QWidget* parent = nullptr);

    int PageIndex() const override { return 6; }
    QString HelpTopic() const override { return HelpPage(HelpFor::OptionsEvents); }
    void DoDataExchange(bool save) override;
    void OnInitDialog() override;
    bool OnOK() override;

    int m_bEnableClientLog = 1;
    QString m_strLogsDir;
    int m_switches[kSwitchCount] = {};
    int m_bLimitEventsSize = 0;
    QString m_strMaxEventsSize;

private:
    void ApplyEnabling();

    QCheckBox* m_pWrite = nullptr;
    QLineEdit* m_pFolder = nullptr;
    QCheckBox* m_pSwitch[kSwitchCount] = {};
    QCheckBox* m_pLimit = nullptr;
    QLineEdit* m_pSize = nullptr;
    CStepUpDown* m_pSizeSpin = nullptr;
};
