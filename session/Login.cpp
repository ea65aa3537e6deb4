// The four exchanges that follow a connection: the login, "MTE Connect" and
// the two interface descriptions. All run on the slot's worker.
#include "session/GatewayClient.h"

#include "core/LeadingDecimal.h"
#include "core/LogTrace.h"
#include "core/ProtocolValues.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"
#include "core/Version.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "resources/strings/StringTable.h"
#include "session/Login.h"
#include "session/RequestSocket.h"
#include "session/SessionHost.h"
#include "session/SessionTrace.h"
#include "session/SlotArray.h"
#include "session/SlotMessages.h"
#include "session/WireFormat.h"

#include <QLocale>

#include <algorithm>
#include <limits>

// Carries a slot from an open connection to loaded table descriptions: each step sends a request,
// reads the reply and turns it into a return code, with messages posted to the slot. The login has
// to come first, because its reply puts the session id and the wire switches into the client, and
// MteConnect compares that id with a stored one. Login values are gathered in a LoginValues, kept
// by the worker and posted as a copy. Descriptions are parsed on the worker but swapped in on the
// user interface thread. A stop request cuts short both the back-off and the waits for that
// thread.
std::atomic<int> g_bUpgradeOffered{0};

namespace {

// Capability word of every login.
constexpr int32_t kLoginCapabilities = 0x197A0E;
// Refusals in a row before the back-off starts, and its longest step (2^16 s).
constexpr int kRefusalsBeforeBackOff = 8;
constexpr int kLongestBackOffShift = 16;

int SlotOf(const CRequestSocket* session)
{
    // The client may run without a session; its lines are then logged under slot 0.
    return session ? session->m_nSlot : 0;
}

void Trace(const CRequestSocket* session, const QString& text)
{
    if (TraceTrans())
        LogSlot(SlotOf(session), text);
}

} // namespace

int32_t HeaderInt(const QString& text)
{
    return LeadingInt32(text);
}

int64_t HeaderInt64(const QString& text)
{
    // Sign and magnitude are kept apart so that the lowest value, whose magnitude is one more than
    // the largest positive one, can still be reached.
    const LeadingDecimal d = ReadLeadingDecimal(text);
    if (d.digits == 0)
        return 0;
    // The C library's reader stops at the largest value of the type.
    const uint64_t limit = d.negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                      : uint64_t(std::numeric_limits<int64_t>::max());
    const uint64_t magnitude = d.overflow ? limit : std::min(d.value, limit);
    // The negation is done unsigned, where it cannot overflow: "-5" gives 0 - 5, which wraps and
    // converts back to -5, and the negative limit 2^63 becomes the lowest int64_t.
    return d.negative ? int64_t(0 - magnitude) : int64_t(magnitude);
}

double HeaderReal(const QString& text)
{
    // The longest prefix that reads as a number, in the C locale.
    const QString trimmed = text.trimmed();
    // Cuts one character off the end until the rest parses: "1.5abc" fails at lengths 6, 5 and 4
    // and gives 1.5 at length 3. Text with no numeric start runs down to length 0 and gives 0.0.
    for (qsizetype n = trimmed.size(); n > 0; --n) {
        bool ok = false;
        const double value = QLocale::c().toDouble(QStringView(trimmed).left(n), &ok);
        if (ok)
            return value;
    }
    return 0.0;
}

int MarketIdFromName(const QString& name)
{
    // The position in this array is the market's number less one, so a new name may only be added
    // at the end; inserting one would renumber those after it.
    static const char* const names[] = {"MICEX", "MICEX_FUT", "RTS", "SPBEX_FUT", "SPBEX_OPT", "TEST", "TEST_FUT"};
    // The comparison is exact and case-sensitive: "RTS" at index 2 returns 3, while "rts" falls
    // through to 0.
    for (int i = 0; i < int(std::size(names)); ++i)
        if (name == QLatin1String(names[i]))
            return i + 1;
    return 0;
}

int BackOffSeconds(int refusalsInARow)
{
    if (refusalsInARow < kRefusalsBeforeBackOff)
        return 0;
    // The eighth refusal shifts by 0 and gives 1 s, the tenth by 2 and gives 4 s. From the 24th on
    // the cap holds the shift at 16, which also keeps it within the width of an int.
    return 1 << std::min(refusalsInARow - kRefusalsBeforeBackOff, kLongestBackOffShift);
}

void ApplyOptionBits(LoginValues& s, int64_t bits)
{
    // Gives exactly 0 or 1, so the flags can be compared and copied as plain integers. An option
    // word of 0xC00 sets m_bRight10 and m_bRight11 and clears the others.
    auto bit = [bits](int n) { return int((bits >> n) & 1); };
    s.m_bRight2 = bit(2);
    s.m_bRight3 = bit(3);
    s.m_bRight5 = bit(5);
    s.m_bRight7 = bit(7);
    s.m_bRight10 = bit(10);
    s.m_bRight11 = bit(11);
    s.m_bRight12 = bit(12);
    s.m_bRight13 = bit(13);
    s.m_bRight15 = bit(15);
    s.m_bRight16 = bit(16);
    s.m_bRight17 = bit(17);
    s.m_bRight18 = bit(18);
    s.m_bRight19 = bit(19);
    s.m_bRight20 = bit(20);
    s.m_bRight21 = bit(21);
    s.m_bRight22 = bit(22);
    s.m_bRight25 = bit(25);
    s.m_bRight27 = bit(27);
    s.m_bRight28 = bit(28);
    s.m_bRight29 = bit(29);
    s.m_bRight30 = bit(30);
}

void AddLoginHeaders(CRequest& request, const CGatewayClient& client)
{
    // A login can be made with no session host: the title, OS and CPU texts then come from the
    // defaults and the language marker stays empty.
    const ISessionHost* host = GetSessionHost();
    const QString title = host ? host->VersionTitle() : ISessionHost::DefaultVersionTitle();
    const QString marker = host ? host->LanguageMarker() : QString();
    request.AddHeader(QStringLiteral("Version"), title + QLatin1Char(' ') + marker);
    request.AddHeader(QStringLiteral("Login"), client.m_sLogin);
    request.AddHeader(QStringLiteral("Description"), client.m_sDescription);
    // The worker's copy: the slot's setting may change while it logs in again.
    request.AddHeaderInt(QStringLiteral("MaxOrderbookSize"), client.m_tableSettings.maxOrderbookSize);
    request.AddHeader(QStringLiteral("OS"), host ? host->OsDescription() : GetOsDescription());
    request.AddHeader(QStringLiteral("CPU"), host ? host->CpuDescription() : GetCpuDescription());
    request.AddHeader(QStringLiteral("RAM"), GetMemoryText());
}

// --- Login ---------------------------------------------------------------------

namespace {

// What every refusal and security error does to the session before its message.
void RefusalSteps(CRequestSocket& s)
{
    // The flags are cleared before FireDisconnected, so whatever that call sets off already finds
    // the session logged out.
    s.m_bLoggedIn = 0;
    s.m_bStarting = 0;
    s.FireDisconnected(1);
    s.SetState(SS_DISCONNECTED);
}

int SecurityError(CRequestSocket* s, int code, const char* logText, int stringId)
{
    // Without a session there is no slot to reset or notify, and the code alone reports the
    // failure. Login relies on this when it passes a null session with -701.
    if (!s)
        return code;
    Trace(s, QStringLiteral("**Security Error**: %1").arg(QString::fromLatin1(logText)));
    // The session is reset before the message is posted, so the handler of the message meets a
    // slot that is already disconnected.
    RefusalSteps(*s);
    s->PostMessage(WM_SLOT_SECURITYERROR, 0, std::make_unique<CTextPayload>(LoadResString(stringId)));
    return code;
}

} // namespace

bool ReadAcceptedLogin(CGatewayClient& client, LoginValues& s, const CReply& reply)
{
    // These three readers give each line below its type: the raw text, or a number by the rules of
    // HeaderInt and HeaderInt64, under which a text without digits reads as 0.
    auto text = [&](const char* key) { return reply.GetHeader(QString::fromLatin1(key)); };
    auto integer = [&](const char* key) { return HeaderInt(text(key)); };
    auto integer64 = [&](const char* key) { return HeaderInt64(text(key)); };

    s.m_strRights = text("Rights");
    s.m_strLoginType = text("LoginType");
    s.m_nServerTime = integer64("ServerTime");
    s.m_nFirstAuthorization = integer64("FirstAuthorization");
    s.m_nLastAuthorization = integer64("LastAuthorization");
    s.m_nLastPasswordChange = integer64("LastPasswordChange");
    s.m_nMaxInvalidPasswords = integer("MaxInvalidPasswords");
    s.m_nMaxInvalidPasswordsToDisable = integer("MaxInvalidPasswordsToDisable");
    s.m_nUnavailabilityPeriod = integer("UnavailabilityPeriod");
    s.m_nPasswordValidityPeriod = integer("PasswordValidityPeriod");
    s.m_nPasswordExpirationMark = integer("PasswordExpirationMark");
    s.m_nPasswordExpirationMode = integer("PasswordExpirationMode");
    s.m_strSysPublicKey = text("SysPublicKey");
    s.m_nBaseSessionID = integer("SessionID");
    // The session id in use comes from the reply's own field, not from the "SessionID" header,
    // which is kept apart as the base id. It is also stored in the client here, before the upgrade
    // check, so it is set even when the reading stops there.
    s.m_nSessionID = reply.m_nSessionID;
    client.m_nLoginSessionID = reply.m_nSessionID;
    client.m_nSessionID = reply.m_nSessionID;
    s.m_strMessage = text("Message");
    s.m_strDefTrdAccID = text("DefTrdAccID");
    s.m_strServerName = text("Server");
    s.m_strVersion = text("Version");
    s.m_strProtocol = text("Protocol");
    s.m_strDescription = text("Description").trimmed();
    s.m_strHomePage = text("HomePageClient").trimmed();
    // The client-specific page wins; the general one is used only when the first is blank after
    // trimming.
    if (s.m_strHomePage.isEmpty())
        s.m_strHomePage = text("HomePage").trimmed();
    s.m_strFeedback = text("Feedback").trimmed();
    s.m_strWebResources = text("WebResources").trimmed();
    s.m_strCategorizationUrl = text("CategorizationUrl").trimmed();
    s.m_nUsdRate = integer("UsdRate");
    s.m_strUpgradeLocation = text("UpgradeLocation");
    s.m_strUpgradeLogin = text("UpgradeLogin");
    s.m_strUpgradePassword = text("UpgradePassword");
    s.m_nUpgradeID = integer("UpgradeID");
    s.m_strUpgradeInfo = text("UpgradeInfo");

    // One slot per process is offered a newer terminal; its login stops here.
    const int build = QString::fromLatin1(BuildText).toInt();
    // Only a number above the running build counts: with build 100, an UpgradeID of 101 is an
    // offer, while 100 or 0 is not.
    if (s.m_nUpgradeID != 0 && s.m_nUpgradeID > build) {
        int expected = 0;
        // The exchange from 0 to 1 succeeds for a single worker even when several log in at once.
        // That one returns false with m_bComplete still unset; the others fail the exchange and
        // read on as in a normal login.
        if (g_bUpgradeOffered.compare_exchange_strong(expected, 1))
            return false;
    }

    // Can be set ahead of the remaining reads because no path below returns early.
    s.m_bComplete = true;
    s.m_bUseLastRowID = integer("UseLastRowID");
    s.m_bPrecisePositions = integer("PrecisePositions");
    s.m_bChainedUpdates = integer("ChainedUpdates");
    s.m_bFreePassword = integer("FreePassword");
    s.m_nFirmID = integer("FirmID");
    s.m_nClientID = integer("ClientID");
    client.m_nClientID = s.m_nClientID;
    s.m_nTerminalID = integer("TerminalID");
    client.m_nTerminalID = s.m_nTerminalID;
    s.m_strBrokerRef = text("BrokerRef");
    s.m_strBrokerRefClient = TextBeforeSlash(s.m_strBrokerRef);
    // The comment is trimmed at both ends, whatever the shared helper leaves.
    s.m_strBrokerRefComment = TextAfterSlash(s.m_strBrokerRef).trimmed();
    s.m_strBrokerID = text("BrokerID");
    s.m_strTariffID = text("TariffID");
    s.m_bEnableSubRef = integer("EnableSubRef");
    s.m_strMarketID = text("MarketID");
    s.m_nHighPriceLimit = integer("HighPriceLimit");
    s.m_nLowPriceLimit = integer("LowPriceLimit");
    s.m_nRefreshDelay = integer("RefreshDelay");
    s.m_nOrdersOffset = integer64("OrdersOffset");
    s.m_bSubscribed = integer("Subscribed");
    s.m_bMarginTrading = integer("MarginTrading");
    s.m_nMargin = integer("Margin");
    s.m_bUseMarginLevel = integer("UseMarginLevel");
    s.m_nMarginLimit = integer("MarginLimit");
    s.m_nQcLevel = integer("QcLevel");
    s.m_bFilterRPS = integer("FilterRPS");
    s.m_bSubtractCommission = integer("SubtractCommission");
    s.m_nExchangeFeeRate = integer("ExchangeFeeRate");
    s.m_bDisableSubtrading = integer("DisableSubtrading");
    s.m_nCategory = integer("Category");
    s.m_nM1371 = integer("M1371");
    s.m_strBaseCurrCode = text("BaseCurrCode");
    // The fallback is spelled out because an empty text would read as 0, which could not be told
    // from a real 0; -1 is also the default in LoginValues.
    s.m_nIcebergSupport = HeaderInt(reply.GetHeaderOr(QStringLiteral("IcebergSupport"), QStringLiteral("-1")));
    s.m_nIcebergMaxHiddenRatio = HeaderInt(reply.GetHeaderOr(QStringLiteral("IcebergMaxHiddenRatio"), QStringLiteral("0")));
    s.m_dIcebergMinVisibleValue = HeaderReal(reply.GetHeaderOr(QStringLiteral("IcebergMinVisibleValue"), QStringLiteral("0")));
    s.m_strIcebergBoards = text("IcebergBoards");
    s.m_strClientBoards = text("ClientBoards");
    s.m_strBaseBoards = text("BaseBoards");
    s.m_strBoardsT0 = text("BoardsT0");
    s.m_strBoardsT2 = text("BoardsT2");
    s.m_strSettleCodesT0 = text("SettleCodesT0");
    s.m_strSettleCodesT2 = text("SettleCodesT2");
    s.m_strObligationBoards = text("ObligationBoards");
    s.m_strNonMarketBoards = text("NonMarketBoards");
    s.m_strNonIndexableBoards = text("NonIndexableBoards");
    s.m_strZeroTime = text("ZeroTime");
    // Stored as the remainder of a day of 86,400 seconds: a parsed value of 75,600 gives 10,800.
    s.m_nZeroTime = 86400 - static_cast<int64_t>(ParseIsoDateTime(s.m_strZeroTime));
    // Seconds west of UTC as whole hours east, cut toward zero.
    s.m_nTimeZoneHours = HeaderInt(text("TimeZone")) / -3600;
    s.m_nReconnect2Support = integer("Reconnect2Support");
    return true;
}

bool AcceptLogin(CGatewayClient& client, LoginValues& s, const CReply& reply)
{
    // On an upgrade offer the option flags, the market number and the client's wire switches are
    // left untouched.
    if (!ReadAcceptedLogin(client, s, reply))
        return false;
    ApplyOptionBits(s, reply.m_nResult);
    // The worker needs these switches for its own traffic and cannot wait for the slot to apply
    // the posted copy, so they go straight into the client.
    client.m_bCompressedRequests = s.m_bRight10;
    client.m_bCompressedReplies = s.m_bRight11;
    client.m_bRequestBit1 = s.m_bRight13;
    client.m_bRequestBit0 = s.m_bRight12;
    client.m_bSwitch25 = s.m_bRight25;
    // The number is derived from the "Server" header, not from "MarketID", which is kept only as
    // text.
    s.m_nMarketId = MarketIdFromName(s.m_strServerName);
    const bool micexOrTest = s.m_strServerName == QLatin1String("MICEX") || s.m_strServerName == QLatin1String("TEST");
    // Set only when the name matches and option bit 2 is clear. "MICEX_FUT" gives 0, since the
    // names must match in full.
    s.m_bMicexOrTest = micexOrTest && s.m_bRight2 == 0 ? 1 : 0;
    return true;
}

int CGatewayClient::Login()
{
    // Returns 0 when accepted, -99 when the exchange fails or the reply is empty or unknown, -701
    // to -703 when the key step fails, -704 when refused, -705 when a new password is required and
    // -706 when the login stops at an upgrade offer.
    CRequestSocket* s = m_pSession;
    m_nUpdateRef = 0;

    // Must come before AddLoginHeaders, which reads the order-book size from the settings taken
    // here.
    TakeTableSettings();
    CRequest request(*this);
    AddLoginHeaders(request, *this);
    request.m_sLogin = m_sLogin;
    // A pending password change selects another request code in both modes, so key use and
    // password change together give four variants.
    const bool newPassword = s && s->m_bPasswordChangePending;
    if (m_bUseKey)
        request.m_nCode = newPassword ? Wire::kLoginWithKeyNewPassword : Wire::kLoginWithKey;
    else
        request.m_nCode = newPassword ? Wire::kLoginNewPassword : Wire::kLogin;
    // Added with OR, so capability bits already in the new request are kept.
    request.m_nCapabilities |= kLoginCapabilities;

    const QByteArray digest = s ? s->m_passwordDigest : QByteArray(16, '\0');
    m_passwordDigest = digest;
    if (m_bUseKey) {
        // The key file is the slot's own setting (the worker was started
        // with it): the worker reads it and writes nothing of the slot's.
        if (!s || !s->LoadPublicKey())
            return SecurityError(s, -701, "Cannot load public key", 2240);
        // The session key has to exist before the second encryption below. The request carries two
        // blocks under the same public key: the password digest in m_keyBlock, the session key in
        // m_keyBlock2.
        s->GenerateSessionKey();
        QByteArray block;
        if (!s->EncryptData(s->m_strPublicKey, digest, block))
            return SecurityError(s, -702, "Password encryption error", 2241);
        request.m_keyBlock.RemoveAll();
        request.m_keyBlock.Append(block);
        if (!s->EncryptData(s->m_strPublicKey, s->m_sessionKey, block))
            return SecurityError(s, -703, "Session Key encryption error", 2242);
        request.m_keyBlock2.RemoveAll();
        request.m_keyBlock2.Append(block);
    } else {
        CRequestSocket::HexEncode(digest, request.m_sPassword);
    }

    if (!SendRequest(request)) {
        // A failed exchange is only logged and returned as -99; nothing is posted from here, so
        // reacting to it is up to the caller.
        Trace(s, QStringLiteral("**Error** Send Request (Connect) failed"));
        return -99;
    }
    CReply reply;
    if (!ReceiveReply(reply)) {
        Trace(s, QStringLiteral("**Error** Receive Reply (Connect) failed"));
        return -99;
    }

    switch (reply.m_nCode) {
    case 0:
        Trace(s, QStringLiteral("**Error** Empty Reply"));
        return -99;
    case Wire::kLoginAccepted: {
        // Without a session the reply is not read at all: the client's session id and wire
        // switches stay as they were.
        if (!s)
            return 0;
        // Any accepted reply ends the row of refusals, including one that then stops at the
        // upgrade offer.
        s->m_nRefusals = 0;
        LoginValues login;
        const bool accepted = AcceptLogin(*this, login, reply);
        // The worker's copy has to be taken before the values are moved into the payload below. It
        // is kept for an incomplete login too, with m_bComplete false.
        m_login = login;
        // The slot learns the values on the user interface thread, before
        // any later message of this worker is handled there.
        s->PostMessage(WM_SLOT_LOGINACCEPTED, 0, std::make_unique<CLoginPayload>(m_nRun, std::move(login)));
        if (!accepted) {
            // Posted after the login values, so the slot already has the upgrade location and id
            // when it handles this message.
            s->PostMessage(WM_SLOT_NEWVERSION);
            return -706;
        }
        return 0;
    }
    case Wire::kLoginRefused: {
        if (!s)
            return -704;
        // Counted before the wait is worked out, so the eighth refusal in a row is the first to be
        // delayed.
        ++s->m_nRefusals;
        bool stopped = false;
        if (const int seconds = BackOffSeconds(s->m_nRefusals); seconds > 0) {
            // The back-off waits on the stop request, so closing the slot
            // ends it at once.
            IClock& clock = m_pClock ? *m_pClock : SystemClock();
            // Sleep reports false when the stop request cut it short. The request is then set
            // again, so that later waits on it still see the stop even if this one used it up.
            stopped = !clock.Sleep(int64_t(seconds) * 1000, m_pInterrupt);
            if (stopped && m_pInterrupt)
                m_pInterrupt->Set();
        }
        Trace(s, QStringLiteral("**Error** Access Denied"));
        auto refusal = std::make_unique<CRefusalPayload>(m_nRun);
        refusal->m_values.m_strMessage = reply.GetHeader(QStringLiteral("Message"));
        refusal->m_values.m_nMultiple = HeaderInt(reply.GetHeader(QStringLiteral("Multiple")));
        refusal->m_values.m_nMaxStdConnections = HeaderInt(reply.GetHeader(QStringLiteral("MaxStdConnections")));
        refusal->m_values.m_nMaxFastConnections = HeaderInt(reply.GetHeader(QStringLiteral("MaxFastConnections")));
        refusal->m_values.m_nMaxInvalidPasswords = HeaderInt(reply.GetHeader(QStringLiteral("MaxInvalidPasswords")));
        refusal->m_values.m_nMaxInvalidPasswordsToDisable =
            HeaderInt(reply.GetHeader(QStringLiteral("MaxInvalidPasswordsToDisable")));
        // Runs after the back-off, so the slot keeps its earlier state during the wait, and runs
        // for a stopped slot too; only the message is withheld from that one.
        RefusalSteps(*s);
        // A slot closed during the back-off is not told about the refusal:
        // its close came after it.
        if (!stopped)
            s->PostMessage(WM_SLOT_ACCESSDENIED, reply.m_nUpdateRef, std::move(refusal));
        return -704;
    }
    case Wire::kLoginNewPasswordRequired:
        // Not treated as a refusal: the refusal count, the login flags and the session state are
        // left alone.
        if (s)
            s->PostMessage(WM_SLOT_NEEDNEWPASSWORD);
        return -705;
    default:
        Trace(s, QStringLiteral("**Error** Unknown Reply: %1").arg(reply.m_nCode));
        return -99;
    }
}

// --- MTE Connect and the descriptions ---------------------------------------------

int CGatewayClient::MteConnect()
{
    // Returns 1 when the gateway answered and 0 when the exchange failed, unlike Login, where 0
    // means success.
    CRequestSocket* s = m_pSession;
    if (s) {
        s->CloseWindows();
        s->m_bReadyIcon = 0;
        s->SetStatusText(LoadResString(2208));
        s->SetState(SS_ENTERING);

        QString address;
        int port = 0;
        const int64_t identity = GetPeerAddress(address, port);
        auto known = std::make_unique<CServerIdentityPayload>(m_nRun);
        known->m_nServerIdentity = identity;
        // An identity of 0 skips the bookmark, but the payload is still posted with its default
        // message number.
        if (identity != 0) {
            // The profile belongs to the user interface thread: the bookmark
            // is read and written there while the worker waits (or stops).
            const QString section = BookmarkSection(identity);
            const QString addressText = address + QLatin1Char(':') + QString::number(port);
            // Copied here, on the worker, because m_login belongs to it and the lambda runs on
            // another thread.
            const int sessionId = m_login.m_nSessionID;
            // Shared rather than a local variable: the worker may give up waiting while the call
            // is still queued, and a late run must not write into a stack frame that is gone.
            auto lastMessage = std::make_shared<int>(0);
            auto bookmark = [section, addressText, sessionId, lastMessage] {
                CProfile* profile = AppProfile();
                if (!profile)
                    return;
                profile->WriteProfileString(section, QStringLiteral("Address"), addressText);
                *lastMessage = profile->GetProfileInt(section, QStringLiteral("LastMessageNo"), 0);
                const int lastSession = profile->GetProfileInt(section, QStringLiteral("LastSessionID"), 0);
                // A message number counts only within the login session that stored it: with 41
                // stored and 42 current, reading starts again from 0. A stored 0 means no session
                // was recorded.
                if (lastSession == 0 || lastSession != sessionId)
                    *lastMessage = 0;
            };
            ISessionHost* host = GetSessionHost();
            bool done = false;
            if (host) {
                done = CallOnUiThread(host, bookmark, m_pInterrupt, m_pClock ? *m_pClock : SystemClock());
            } else {
                bookmark();
                done = true;
            }
            // The result is read only once the lambda is known to have run; otherwise it could be
            // writing the value at the same moment.
            if (done)
                known->m_lastMessageNo = *lastMessage;
        }
        s->PostMessage(WM_SLOT_SERVERIDENTITY, 0, std::move(known));
    }

    CRequest request(*this);
    request.m_nCode = Wire::kMteConnect;
    if (!SendRequest(request)) {
        Trace(s, QStringLiteral("**Error** Receive Request (MTE Connect) failed"));
        return 0;
    }
    CReply reply;
    if (!ReceiveReply(reply)) {
        Trace(s, QStringLiteral("**Error** Receive Reply (MTE Connect) failed"));
        return 0;
    }
    // This handle identifies the connection in later requests; CloseAllTables passes it along with
    // each close list.
    m_nConnection = static_cast<int>(reply.m_nResult);
    return 1;
}

namespace {

struct StructureStep {
    uint16_t code;
    const char* name;     // in the log lines
};

} // namespace

bool CGatewayClient::RunOnUiThread(std::function<void()> call)
{
    // False means the wait was ended by a stop request, so the caller must not assume that the
    // call has run. Whatever the call captures has to outlive the caller.
    return CallOnUiThread(GetSessionHost(), std::move(call), m_pInterrupt, m_pClock ? *m_pClock : SystemClock());
}

static int LoadStructure(CGatewayClient& client, const StructureStep& step, bool broker)
{
    // Shared by both description steps: keeps the raw bytes in the client, parses them into a
    // fresh object and hands that to the slot. The broker flag tells AdoptDescription which of the
    // two descriptions is meant.
    CRequestSocket* s = client.GetSession();
    CRequest request(client);
    request.m_nCode = step.code;
    if (!client.SendRequest(request)) {
        Trace(s, QStringLiteral("**Error** Receive Request (%1) failed").arg(QLatin1String(step.name)));
        return 0;
    }
    CReply reply;
    if (!client.ReceiveReply(reply)) {
        Trace(s, QStringLiteral("**Error** Receive Reply (%1) failed").arg(QLatin1String(step.name)));
        return 0;
    }
    const qsizetype length = reply.m_data.GetSize();
    // Each step replaces the raw bytes of the one before, and they stay here even if parsing fails
    // below.
    client.m_description.Reset(static_cast<int32_t>(length));
    client.m_description.Append(reply.m_data);
    // An empty reply leaves the slot's present description in place and still counts as success.
    if (length > 0 && s) {
        // Read aside: the user interface thread goes on reading the old
        // description (an order sent meanwhile, a table window's columns)
        // until it swaps the new one in itself.
        auto fresh = std::make_shared<CMicexIface>();
        try {
            fresh->Load(reply.m_data.GetData(), reply.m_data.GetData() + length);
        } catch (const CException& e) {
            // A description that cannot be read leaves the interface empty:
            // the tables it would describe are then never opened.
            Trace(s, QStringLiteral("**Error** %1: %2").arg(QLatin1String(step.name), e.GetErrorMessage()));
        } catch (...) {
            Trace(s, QStringLiteral("**Error** %1: %2").arg(QLatin1String(step.name), UnknownExceptionText()));
        }
        // The old description dies on the user interface thread too, where
        // a dialog may still have looked into it.
        const auto adopt = [fresh, broker](CRequestSocket& session) {
            // The lambda holds a reference to the fresh object, so it survives a worker that stops
            // waiting. Emptying it here leaves nothing to tear down if the worker drops the last
            // reference.
            session.AdoptDescription(broker, *fresh);
            fresh->RemoveAll();
        };
        if (GetSessionHost()) {
            const int slot = s->m_nSlot;
            const int run = client.Run();
            // The slot is looked up again by number on the user interface thread instead of using
            // the worker's pointer, as it may have been closed or restarted by then. If run 3
            // queued the call and the slot is now on run 4, the description is dropped.
            const bool adopted = client.RunOnUiThread([slot, run, adopt] {
                CRequestSocket* session = GetSlot(slot);
                if (session && session->m_nRun.load() == run)
                    adopt(*session);
            });
            if (!adopted)
                return 0;   // asked to stop: the loading step ends there
        } else {
            adopt(*s);   // no user interface: nothing else reads it
        }
    }
    Trace(s, QStringLiteral("%1 loaded successfully").arg(QLatin1String(step.name)));
    return 1;
}

int CGatewayClient::LoadMteStructure()
{
    CRequestSocket* s = m_pSession;
    if (s) {
        // Windows are closed before the request, since their columns come from the description
        // about to be replaced.
        s->CloseWindows();
        s->SetState(SS_LOADING_MTE);
        s->SetRefreshState(2);
        s->SetStatusText(LoadResString(2220));
        s->UpdateStatusBar();
    }
    return LoadStructure(*this, {Wire::kMteStructure, "MTE Structure"}, false);
}

int CGatewayClient::LoadClientStructure()
{
    CRequestSocket* s = m_pSession;
    if (s) {
        s->CloseWindows();
        s->m_bReadyIcon = 0;
        s->SetState(SS_LOADING_CLIENT);
        s->SetRefreshState(2);
        s->SetStatusText(LoadResString(2224));
    }
    // Passing true makes this the broker's description, so it does not replace the one loaded by
    // LoadMteStructure.
    return LoadStructure(*this, {Wire::kCliStructure, "CLI Structure"}, true);
}
