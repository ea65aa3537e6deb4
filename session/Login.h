#pragma once
// Readers of the login reply's values and the rules of the login, shared by
// the login and the reconnection.
#include <QString>
#include <cstdint>

class CRequest;
class CGatewayClient;
class CRequestSocket;

// A header value as the C library's base-10 readers take it: leading white
// space, a sign, digits up to the first other character; no digits give 0; a
// number too large for the type gives its limit.
int32_t HeaderInt(const QString& text);
int64_t HeaderInt64(const QString& text);
double HeaderReal(const QString& text);

// The program's number of a market name: "MICEX" 1, "MICEX_FUT" 2, "RTS" 3,
// "SPBEX_FUT" 4, "SPBEX_OPT" 5, "TEST" 6, "TEST_FUT" 7, any other 0.
int MarketIdFromName(const QString& name);

// Seconds the worker waits after that many refused logins in a row: none
// for the first seven, then 1, 2, 4 ... up to 65,536.
int BackOffSeconds(int refusalsInARow);

// What an accepted login tells the terminal. The worker reads the reply into
// one of these, keeps it for its own requests (CGatewayClient::m_login) and
// posts a copy (WM_SLOT_LOGINACCEPTED) that the user interface thread
// applies to the slot (CRequestSocket::ApplyLogin): the screen and the
// automation objects read only the slot's members, which that thread alone
// writes. Names and defaults are the slot members'.
struct LoginValues {
    // Read before the upgrade offer, which may end the reading there.
    QString m_strRights, m_strLoginType;
    int64_t m_nServerTime = 0, m_nFirstAuthorization = 0, m_nLastAuthorization = 0, m_nLastPasswordChange = 0;
    int m_nMaxInvalidPasswords = 5, m_nMaxInvalidPasswordsToDisable = 15, m_nUnavailabilityPeriod = 300,
        m_nPasswordValidityPeriod = 365, m_nPasswordExpirationMark = 30, m_nPasswordExpirationMode = 0;
    QString m_strSysPublicKey;
    int m_nBaseSessionID = 0;
    int m_nSessionID = 0;
    QString m_strMessage, m_strDefTrdAccID, m_strServerName, m_strVersion, m_strProtocol;
    // The texts a keep-alive reply may change, and the USD rate: each has one
    // writer on the slot, CRequestSocket::ApplyServerInfo.
    QString m_strDescription, m_strHomePage, m_strFeedback, m_strWebResources, m_strCategorizationUrl;
    int m_nUsdRate = 0;
    QString m_strUpgradeLocation, m_strUpgradeLogin, m_strUpgradePassword;
    int m_nUpgradeID = 0;
    QString m_strUpgradeInfo;

    // The rest: read only when the reading went through (`m_bComplete`).
    bool m_bComplete = false;
    int m_bUseLastRowID = 0, m_bPrecisePositions = 0, m_bChainedUpdates = 0, m_bFreePassword = 0;
    int m_nFirmID = -1;
    int m_nClientID = -1;
    int m_nTerminalID = 0;
    QString m_strBrokerRef, m_strBrokerRefClient, m_strBrokerRefComment, m_strBrokerID, m_strTariffID;
    int m_bEnableSubRef = 0;
    QString m_strMarketID;
    int m_nHighPriceLimit = 0, m_nLowPriceLimit = 0, m_nRefreshDelay = 0;
    int64_t m_nOrdersOffset = 0;
    int m_bSubscribed = 0, m_bMarginTrading = 0, m_nMargin = 0, m_bUseMarginLevel = 0, m_nMarginLimit = 0,
        m_nQcLevel = 0, m_bFilterRPS = 0, m_bSubtractCommission = 0, m_nExchangeFeeRate = 0,
        m_bDisableSubtrading = 0, m_nCategory = 0, m_nM1371 = 0;
    QString m_strBaseCurrCode;
    int m_nIcebergSupport = -1;
    int m_nIcebergMaxHiddenRatio = 0;
    double m_dIcebergMinVisibleValue = 0.0;
    QString m_strIcebergBoards, m_strClientBoards, m_strBaseBoards, m_strBoardsT0, m_strBoardsT2, m_strSettleCodesT0,
        m_strSettleCodesT2, m_strObligationBoards, m_strNonMarketBoards, m_strNonIndexableBoards;
    QString m_strZeroTime;
    int64_t m_nZeroTime = 0;
    int m_nTimeZoneHours = 0;
    int m_nReconnect2Support = 0;

    // Of the accepted login (AcceptLogin): the option word's flags, the
    // market number and the MICEX-or-TEST flag.
    int m_bRight2 = 0, m_bRight3 = 0, m_bRight5 = 0, m_bRight7 = 0, m_bRight10 = 0, m_bRight11 = 0, m_bRight12 = 0,
        m_bRight13 = 0, m_bRight15 = 0, m_bRight16 = 0, m_bRight17 = 0, m_bRight18 = 0, m_bRight19 = 0,
        m_bRight20 = 0, m_bRight21 = 0, m_bRight22 = 0, m_bRight25 = 0, m_bRight27 = 0, m_bRight28 = 0,
        m_bRight29 = 0, m_bRight30 = 0;
    int m_nMarketId = 0;
    int m_bMicexOrTest = 0;
};

// What a refused login tells: its message and the limits it names. The slot
// applies it with the reset of its login values (CRequestSocket::ApplyRefusal).
struct RefusalValues {
    QString m_strMessage;
    int m_nMultiple = 0, m_nMaxStdConnections = 0, m_nMaxFastConnections = 0, m_nMaxInvalidPasswords = 0,
        m_nMaxInvalidPasswordsToDisable = 0;
};

// Stores the login's option word in the values' flags (bits 2, 3, 5, 7,
// 10-13, 15-22, 25, 27-30; no other bit is kept).
void ApplyOptionBits(LoginValues& login, int64_t bits);

class CReply;

// Reads every key of an accepted login reply into the values (and the ids
// the client's later requests carry into the client), in the reply's order.
// False when the reply offered a newer terminal, which stops the reading
// after "UpgradeInfo" (the first time in the process only).
bool ReadAcceptedLogin(CGatewayClient& client, LoginValues& login, const CReply& reply);
// All an accepted login tells the worker: the values read, the option word,
// the wire switches (into the client), the market number and the
// MICEX-or-TEST flag. False as ReadAcceptedLogin.
bool AcceptLogin(CGatewayClient& client, LoginValues& login, const CReply& reply);

// The header lines every login and reconnection carries, in their order.
void AddLoginHeaders(CRequest& request, const CGatewayClient& client);
