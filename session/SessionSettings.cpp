// The per-slot settings: sections "Initialization\", "Filters\", "Timer\",
// "Metastock\" and "Colors\" followed by the slot number as two digits, and
// the per-security values of the slot's personal and hot lists.
#include "session/RequestSocket.h"

#include "platform/Profile.h"
#include "session/SessionHost.h"
#include "session/SlotMessages.h"
#include "tables/rows/Security.h"

namespace {

// A profile section that reads defaults and writes nothing when the
// application has no profile.
class CSection {
public:
    // The name is kept as given and passed on with each call. The object holds a borrowed pointer
    // and a string, so it can be copied into SecurityValues as long as the profile itself outlives
    // it.
    CSection(CProfile* profile, QString name) : m_profile(profile), m_name(std::move(name)) {}

    int Int(const QString& key, int def) const
    {
        return m_profile ? m_profile->GetProfileInt(m_name, key, def) : def;
    }
    int Int(const char* key, int def) const { return Int(QString::fromLatin1(key), def); }
    // Any stored number other than zero loads as 1, so 5 and -1 both give 1. Settings read through
    // Int keep the stored number as it is.
    uint8_t Flag(const char* key, int def) const { return Int(key, def) != 0 ? 1 : 0; }
    QString Text(const char* key, const QString& def) const
    {
        return m_profile ? m_profile->GetProfileString(m_name, QString::fromLatin1(key), def) : def;
    }
    void Write(const QString& key, int value) const
    {
        if (m_profile)
            m_profile->WriteProfileInt(m_name, key, value);
    }
    void Write(const char* key, int value) const { Write(QString::fromLatin1(key), value); }
    // The writing side of Flag: a member holding 7 is stored as 1, so the entry holds 0 or 1
    // whatever the member held.
    void WriteFlag(const char* key, int value) const { Write(key, value ? 1 : 0); }
    void Write(const QString& key, const QString& value) const
    {
        if (m_profile)
            m_profile->WriteProfileString(m_name, key, value);
    }
    void Write(const char* key, const QString& value) const { Write(QString::fromLatin1(key), value); }
    void Remove(const char* key) const
    {
        if (m_profile)
            m_profile->DeleteProfileEntry(m_name, QString::fromLatin1(key));
    }

private:
    CProfile* m_profile;
    QString m_name;
};

// The text with `code` appended (after a comma when not empty) unless it
// already holds those letters anywhere.
QString WithMarket(const QString& text, const QString& code)
{
    if (text.contains(code))
        return text;
    // With code "FNDT", the text "FOND,CURR" becomes "FOND,CURR,FNDT", an empty text becomes
    // "FNDT", and "FOND,FNDT" has already been returned unchanged above.
    return text.isEmpty() ? code : text + QLatin1Char(',') + code;
}

// Lower 32 bits of a 64-bit member, as the profile keeps it.
int Low32(int64_t value)
{
    // The upper half is dropped and the rest is stored as a signed number: 3000000000 is written
    // as -1294967296.
    return static_cast<int>(static_cast<uint32_t>(value));
}

// Zero-extended back into the 64-bit member.
int64_t FromLow32(int value)
{
    // The cast through uint32_t prevents sign extension: -1294967296 comes back as 3000000000.
    // Values from 0 to 4294967295 therefore survive a save and a load.
    return static_cast<int64_t>(static_cast<uint32_t>(value));
}

} // namespace

// The slot number is padded to at least two digits: base "Timer\" gives "Timer\03" for slot 3 and
// "Timer\12" for slot 12. Nothing is inserted between base and number, so a caller that wants a
// subsection must end the base with a backslash itself.
QString CRequestSocket::SlotSection(const char* base) const
{
    return QString::fromLatin1(base) + QStringLiteral("%1").arg(static_cast<uint32_t>(m_nSlot), 2, 10, QLatin1Char('0'));
}

// Resets what a login had supplied, reads the slot's sections one after another, then tells the
// screen and the worker. Some reads pass the member's present value as the default, so a missing
// key leaves that member as it was; the others fall back to a fixed default. Calls that touch the
// screen are made only when the host reports the user interface thread.
void CRequestSocket::LoadSettings()
{
    CProfile* profile = AppProfile();
    m_nFirmID = -1;
    {
        // A transaction's caller on another thread reads them under the lock.
        std::lock_guard guard(m_requestWordsLock);
        m_nClientID = -1;
        m_strMarketID.clear();
    }
    m_bWindowsShown = 1;
    m_nBlocksAtOpening = 0;

    const CSection init(profile, SlotSection("Initialization\\"));
    m_strCaption = init.Text("SlotCaption", QString()).trimmed();
    m_strServer = init.Text("RemoteServer", QString());
    m_nRemotePort = init.Int("RemotePort", 7800);
    m_nBasePort = init.Int("BasePort", 0);
    // The current port has no entry of its own: each load starts it again at the base port.
    m_nCurrentPort = m_nBasePort;
    m_strFilter1 = init.Text("Filter1", m_strFilter1).trimmed();
    m_strFilter2 = init.Text("Filter2", m_strFilter2).trimmed();
    m_strTicker = init.Text("Ticker", m_strTicker).trimmed();
    m_strPeriod = init.Text("Period", m_strPeriod).trimmed();
    // The default takes the same narrowing as a stored value, so a missing key gives the member
    // back unchanged when it fits into 32 unsigned bits.
    m_nStartTime = FromLow32(init.Int("StartTime", Low32(m_nStartTime)));
    m_nEndTime = FromLow32(init.Int("EndTime", Low32(m_nEndTime)));
    m_nDepth = init.Int("Depth", m_nDepth);
    m_nDailyDepth = init.Int("DailyDepth", m_nDailyDepth);
    m_strLogin = init.Text("Login", QString());

    // A slot never starts with a password from the profile. The digest in
    // memory stays only while an opening or an automation client supplied it.
    m_bSavePassword = 0;
    // SaveSettings clears m_nOpenedBy, so a load that follows a save keeps the digest only for an
    // automation connection, unless the opener has been set again in between.
    if (!m_nOpenedBy && !m_bAutomationConnect)
        m_passwordDigest.fill('\0', 16);

    m_bConnectAtStart = init.Flag("ShowConnectBox", 0);
    m_bShowReconnectBox = init.Int("ShowReconnectBox", 1);
    m_bShowStateBox = init.Int("ShowStateBox", 1);
    m_bAutoSession = init.Flag("AutoSession", 1);
    m_bSaveOnClose = init.Flag("SaveOnClose", 1);
    // The default -2 stands for "nothing stored" and must not stay in the member:
    // LoadDocumentSections, called next, replaces it with the slot number. The read therefore has
    // to come before that call.
    m_nStartSection = init.Int("Start", -2);
    LoadDocumentSections();

    m_bNoResponseWarning = init.Int("EnableNoResponseWarning", 1);
    m_bNoResponseReconnect = init.Int("EnableNoResponseReconnect", 0);
    // SaveSettings uses the same spelling of this key. Changing it in one place only would make
    // the slot lose its stored value and fall back to 10.
    m_nNoResponseWarning = init.Int("NoResponseWaring", 10);
    // The lower bound applies to the stored value as well: 5 loads as 30, while 60 stays 60. The
    // raised value is what the next save writes back.
    m_nNoResponseReconnect = std::max(30, init.Int("NoResponseReconnect", 60));
    m_bSecureConnection = init.Flag("SecureConnection", 0);
    m_strPublicKeyName = init.Text("PublicKeyName", QString());
    m_strCurrentBoardID = init.Text("CurrentBoardID", QString());
    m_strCurrentSecCode = init.Text("CurrentSecCode", QString());
    m_strCurrentStopType = init.Text("CurrentStopType", QStringLiteral(" "));
    // The second pair is not stored separately; after a load it equals the first.
    m_strCurrentBoardID2 = m_strCurrentBoardID;
    m_strCurrentSecCode2 = m_strCurrentSecCode;
    m_bCacheTrades = init.Flag("CacheTrades", 0);
    m_bCacheAllTrades = init.Flag("CacheAllTrades", 1);
    m_bCacheNews = init.Flag("CacheNews", 1);
    m_nLastTrades = init.Int("LastTrades", 0);
    m_nLastAllTrades = init.Int("LastAllTrades", 0);
    m_nLastNews = init.Int("LastNews", 0);
    m_nMaxOrderbookSize = init.Int("MaxOrderbookSize", 0);
    m_bMarkOwnTrades = init.Flag("MarkOwnTrades", 0);
    m_bOrdersInBackground = init.Flag("OrdersInBackground", 1);
    m_bBeepOnOrders = init.Flag("BeepOnOrders", 0);
    m_bBeepOnTrades = init.Flag("BeepOnTrades", 0);
    m_nBeepOnOrdersFreq = init.Int("BeepOnOrdersFreq", 660);
    m_nBeepOnTradesFreq = init.Int("BeepOnTradesFreq", 440);
    m_bCurrentDateOnly = init.Flag("CurrentDateOnly", 1);
    m_nChartDataStartTime = FromLow32(init.Int("ChartDataStartTime", Low32(m_nChartDataStartTime)));

    const CSection filters(profile, SlotSection("Filters\\"));
    // Trimming comes before the check because a text of blanks is not empty: untrimmed, " " would
    // become " ,FNDT" instead of "FNDT". A list stored without the code gains it at each load.
    m_strOrderMarkets = WithMarket(filters.Text("OrderMarkets", QStringLiteral("FOND,CURR,MIX,FNDT")).trimmed(),
                                   QStringLiteral("FNDT"));
    m_strNegDealMarkets = WithMarket(filters.Text("NegDealMarkets", QStringLiteral("RPS,MIX,RPST")).trimmed(),
                                     QStringLiteral("RPST"));
    m_strCcpOrderBoards = filters.Text("CcpOrderBoards", QStringLiteral("EQRP,NADM"));
    m_strCcpNegDealBoards = filters.Text("CcpNegDealBoards", QStringLiteral("PSRP,TADM"));
    m_nInitialMktLimit = filters.Int("InitialMktLimit", 2);
    m_nInitialOrderType = filters.Int("InitialOrderType", 0);
    m_nInitialAmountType = filters.Int("InitialAmountType", 1);
    m_nInitialPriceType = filters.Int("InitialPriceType", 1);
    m_nFixedAmount = filters.Int("FixedAmount", 1);
    m_bOrderEndTimeEnabled = filters.Flag("OrderEndTimeEnabled", 0);
    m_bNotifyWhenAdded = filters.Flag("NotifyWhenAdded", 1);
    m_bNotifyWhenRemoved = filters.Flag("NotifyWhenRemoved", 1);
    // Derived from the two values read above, so it has to follow both of them.
    m_nInitialOrderKind = InitialOrderKind(m_nInitialMktLimit, m_nInitialOrderType);

    const CSection timer(profile, SlotSection("Timer\\"));
    m_bLockedRefresh = timer.Int("LockedRefresh", 0);
    m_nPeriod1 = timer.Int("Period1", 500);
    m_nPeriod2 = timer.Int("Period2", 10000);
    m_nTimeZoneMode = timer.Int("TimeZoneMode", 0);
    m_nTimeZoneOffset = timer.Int("TimeZoneOffset", 0);
    // A stored zero or negative period would otherwise reach the timers; both periods are raised
    // to at least 30, so 0 gives 30 and the default 500 passes unchanged.
    m_nPeriod1 = std::max(30, m_nPeriod1);
    m_nPeriod2 = std::max(30, m_nPeriod2);

    const CSection metastock(profile, SlotSection("Metastock\\"));
    m_nMetastock = metastock.Int("Metastock", 0);
    m_bExcelHidden = metastock.Int("ExcelHidden", 1);
    m_bExcelCloseOnExit = metastock.Int("ExcelCloseOnExit", 0);
    metastock.Int("UseRange", 0);
    m_bUseRange = 0;   // the range mode is not offered: whatever is stored, it is off
    // SlotSection is used here to build a file name, not a section: slot 3 gets "Export03.xls", so
    // by default two slots do not share one file.
    m_strExcelFile = metastock.Text("ExcelFile", SlotSection("Export") + QStringLiteral(".xls"));
    m_strExcelBook = metastock.Text("ExcelBook", QStringLiteral("Export"));
    m_strExcelSheet = metastock.Text("ExcelSheet", QStringLiteral("Sheet1"));
    m_nExcelUpperRow = metastock.Int("ExcelUpperRow", 0);
    m_nExcelLeftColumn = metastock.Int("ExcelLeftColumn", 0);
    m_strSecBoard = metastock.Text("SecBoard", QString());
    m_strSecCode = metastock.Text("SecCode", QString());
    m_strSymbol = metastock.Text("Symbol", QString());
    m_nMinutesPerBar = metastock.Int("MinutesPerBar", 1);
    m_nVolumeType = metastock.Int("VolumeType", 1);
    m_nConvVolumeType = metastock.Int("ConvVolumeType", 1);
    m_nConvertSelection = metastock.Int("ConvertSelection", 0);

    const CSection colors(profile, SlotSection("Colors\\"));
    m_nBkgUserVolatility = colors.Int("BkgUserVolatility", 0xC0FFFF);

    // Placed after the "Metastock\" section has been read, so the file, book, sheet and cell
    // members already hold this slot's values when the export starts.
    if (m_nMetastock != 0)
        if (ISessionHost* host = GetSessionHost(); host && host->IsUiThread())
            ExportQuotesToExcel();

    // An empty status line, the connection manager's row, the slot selector.
    if (ISessionHost* host = GetSessionHost(); host && host->IsUiThread()) {
        SetStatusText(QString());
        UpdateStatusBar();
    }
    // This stands outside the thread check, so a load on another thread still announces the
    // changed slot.
    PostMessage(WM_SLOT_LISTCHANGED);
    ++m_nChangeCount;
    // A reload while the slot is connected reaches its worker too.
    PublishTableSettings();
}

// Gathers in one value the settings the worker needs for its tables. It reads the members without
// a lock, so it belongs on the thread that changes them; PublishTableSettings hands the result
// over.
SlotTableSettings CRequestSocket::TableSettings() const
{
    SlotTableSettings settings;
    settings.filter1 = m_strFilter1;
    settings.filter2 = m_strFilter2;
    settings.ticker = m_strTicker;
    settings.period = m_strPeriod;
    settings.startTime = m_nStartTime;
    settings.endTime = m_nEndTime;
    settings.depth = m_nDepth;
    settings.dailyDepth = m_nDailyDepth;
    settings.ordersInBackground = m_bOrdersInBackground ? 1 : 0;
    settings.maxOrderbookSize = m_nMaxOrderbookSize;
    return settings;
}

void CRequestSocket::PublishTableSettings()
{
    // The copy is made here, on the writer's thread: the worker never reads
    // the members, so a text it sends cannot be freed beneath it.
    SlotTableSettings settings = TableSettings();
    // The lock covers only the move, not the copying of the texts. Settings published twice before
    // the worker takes them leave just the later set.
    std::lock_guard guard(m_tableChangesLock);
    m_pendingTableSettings = std::move(settings);
}

// Chooses the section for the slot's windows and the one a start reads from. A slot uses its own
// section once a "Socket" number of zero or more is stored there. On the first load, slot 3 finds
// none, writes 3 and works with the shared "Documents"; the next load finds the 3 and uses
// "Documents\03". Without a profile it is the shared section each time. m_nStartSection must have
// been read before the call.
void CRequestSocket::LoadDocumentSections()
{
    CProfile* profile = AppProfile();
    const QString own = SlotSection("Documents\\");
    const int socket = profile ? profile->GetProfileInt(own, QStringLiteral("Socket"), -1) : -1;
    if (socket < 0) {
        if (profile)
            profile->WriteProfileInt(own, QStringLiteral("Socket"), m_nSlot);
        m_strDocSection = QStringLiteral("Documents");
    } else {
        m_strDocSection = own;
    }
    if (m_nStartSection == -2)
        m_nStartSection = m_nSlot;
    // -1 selects the shared section and other numbers name a slot's section. For slot 4 with
    // nothing stored, -2 has just become 4, which gives "Documents\04".
    m_strStartDocSection = m_nStartSection == -1
                               ? QStringLiteral("Documents")
                               : QStringLiteral("Documents\\%1").arg(static_cast<uint32_t>(m_nStartSection), 2, 10,
                                                                     QLatin1Char('0'));
}

// Before the sections are loaded the table model's own rule names them.
QString CRequestSocket::DocumentSection() const
{
    return m_strDocSection.isEmpty() ? ITableSession::DocumentSection() : m_strDocSection;
}

// Before a load this passes through DocumentSection and so ends at the table model's own rule.
QString CRequestSocket::StartDocumentSection() const
{
    return m_strStartDocSection.isEmpty() ? DocumentSection() : m_strStartDocSection;
}

// Writes the sections back under the keys LoadSettings reads, so a key renamed here must be
// renamed there too. Without a profile the writes do nothing, but the changes to the members and
// the workspace check at the end still take place.
void CRequestSocket::SaveSettings()
{
    CProfile* profile = AppProfile();
    m_nOpenedBy = 0;

    const CSection timer(profile, SlotSection("Timer\\"));
    timer.Write("LockedRefresh", m_bLockedRefresh);
    timer.Write("Period1", m_nPeriod1);
    timer.Write("Period2", m_nPeriod2);
    timer.Write("TimeZoneMode", m_nTimeZoneMode);
    timer.Write("TimeZoneOffset", m_nTimeZoneOffset);

    const CSection init(profile, SlotSection("Initialization\\"));
    init.Write("SlotCaption", m_strCaption);
    // LoadSettings sets m_bSavePassword to 0, so the digest is wiped from memory here unless the
    // flag has been set since or an automation client is connected.
    if (!m_bSavePassword && !m_bAutomationConnect)
        m_passwordDigest.fill('\0', 16);
    init.Write("RemoteServer", m_strServer);
    init.Write("RemotePort", m_nRemotePort);
    init.Write("BasePort", m_nBasePort);
    init.Write("Login", m_strLogin);
    init.Write("Password", QString());
    // The digest is the login credential itself; it is never stored, and a
    // copy an earlier version left behind is removed.
    init.Remove("Pass");
    init.Write("Filter1", m_strFilter1);
    init.Write("Filter2", m_strFilter2);
    init.Write("Ticker", m_strTicker);
    init.Write("Period", m_strPeriod);
    init.Write("StartTime", Low32(m_nStartTime));
    init.Write("EndTime", Low32(m_nEndTime));
    init.Write("Depth", m_nDepth);
    init.Write("DailyDepth", m_nDailyDepth);
    init.WriteFlag("ShowConnectBox", m_bConnectAtStart);
    init.Write("ShowReconnectBox", m_bShowReconnectBox);
    init.Write("ShowStateBox", m_bShowStateBox);
    init.WriteFlag("AutoSession", m_bAutoSession);
    init.WriteFlag("SaveOnClose", m_bSaveOnClose);
    // After a load the member holds the resolved number, so a slot that had nothing stored is
    // saved with its own number and no longer depends on the default.
    init.Write("Start", m_nStartSection);
    init.Write("EnableNoResponseWarning", m_bNoResponseWarning);
    init.Write("EnableNoResponseReconnect", m_bNoResponseReconnect);
    init.Write("NoResponseWaring", m_nNoResponseWarning);
    init.Write("NoResponseReconnect", m_nNoResponseReconnect);
    init.WriteFlag("SecureConnection", m_bSecureConnection);
    init.Write("PublicKeyName", m_strPublicKeyName);
    init.Write("CurrentBoardID", m_strCurrentBoardID);
    init.Write("CurrentSecCode", m_strCurrentSecCode);
    init.Write("CurrentStopType", m_strCurrentStopType);
    init.WriteFlag("CacheTrades", m_bCacheTrades);
    init.WriteFlag("CacheAllTrades", m_bCacheAllTrades);
    init.WriteFlag("CacheNews", m_bCacheNews);
    init.WriteFlag("MarkOwnTrades", m_bMarkOwnTrades);
    init.WriteFlag("OrdersInBackground", m_bOrdersInBackground);
    init.Write("LastTrades", m_nLastTrades);
    init.Write("LastAllTrades", m_nLastAllTrades);
    init.Write("LastNews", m_nLastNews);
    init.Write("MaxOrderbookSize", m_nMaxOrderbookSize);
    init.WriteFlag("BeepOnOrders", m_bBeepOnOrders);
    init.WriteFlag("BeepOnTrades", m_bBeepOnTrades);
    init.Write("BeepOnOrdersFreq", m_nBeepOnOrdersFreq);
    init.Write("BeepOnTradesFreq", m_nBeepOnTradesFreq);
    init.WriteFlag("CurrentDateOnly", m_bCurrentDateOnly);
    init.Write("ChartDataStartTime", Low32(m_nChartDataStartTime));

    const CSection metastock(profile, SlotSection("Metastock\\"));
    metastock.Write("Metastock", m_nMetastock);
    metastock.Write("ExcelHidden", m_bExcelHidden);
    metastock.Write("ExcelCloseOnExit", m_bExcelCloseOnExit);
    // A constant is written because LoadSettings forces the mode off; an older stored value is
    // overwritten at the first save.
    metastock.Write("UseRange", 0);
    metastock.Write("ExcelFile", m_strExcelFile);
    metastock.Write("ExcelBook", m_strExcelBook);
    metastock.Write("ExcelSheet", m_strExcelSheet);
    metastock.Write("ExcelUpperRow", m_nExcelUpperRow);
    metastock.Write("ExcelLeftColumn", m_nExcelLeftColumn);
    metastock.Write("SecBoard", m_strSecBoard);
    metastock.Write("SecCode", m_strSecCode);
    metastock.Write("Symbol", m_strSymbol);
    metastock.Write("VolumeType", m_nVolumeType);

    const CSection colors(profile, SlotSection("Colors\\"));
    colors.Write("BkgUserVolatility", m_nBkgUserVolatility);

    // Restored windows stay the slot's workspace while it reconnects: a
    // session closed then must not lose them.
    if (m_nState.load() == SS_READY || m_bRestored.load())
        SaveWorkspace();
}

// --- Per-security values ----------------------------------------------------------------
// The order-entry values of a security live in the row's user fields: price
// mode and text, buy mode and text, sell mode and text, amount mode and
// fixed amount.

namespace {

// Where one security's values are kept: the section, and the prefix its entries share. With key K,
// the suffix "_Row" addresses the entry "K_Row".
struct SecurityValues {
    CSection section;
    QString key;
};

// For slot 3 the section is "PersonalLists\SECURITIES\03". Securities of one slot share it and are
// told apart by their profile key alone.
SecurityValues PersonalOf(const CRequestSocket& session, const CLSecurity& security)
{
    return {CSection(AppProfile(), session.SlotSection("PersonalLists\\SECURITIES\\")), security.ProfileKey()};
}

// An empty suffix writes to the bare key, which is how the list flags are stored.
void WriteInt(const SecurityValues& v, const char* suffix, int value)
{
    v.section.Write(v.key + QLatin1String(suffix), value);
}

void WriteText(const SecurityValues& v, const char* suffix, const QString& value)
{
    v.section.Write(v.key + QLatin1String(suffix), value);
}

} // namespace

// The result is the constant 1, also when there is no profile to write to, so it does not tell a
// caller that anything was stored. The other Save methods for a security behave the same way.
int CRequestSocket::SavePersonalListEntry(const CLSecurity& security)
{
    const SecurityValues v = PersonalOf(*this, security);
    WriteText(v, "_Symbol", security.PersonalSymbol);
    WriteInt(v, "_Row", security.PersonalRow);
    WriteInt(v, "_Export", security.PersonalExport);
    return 1;
}

// The counterpart is LoadUserVolatility, which reads the same two suffixes.
int CRequestSocket::SaveUserVolatility(const CLSecurity& security)
{
    const SecurityValues v = PersonalOf(*this, security);
    WriteInt(v, "_UserVolatility", security.UserVolatilityOn);
    WriteInt(v, "_UserVolatilityValue", security.UserVolatility);
    return 1;
}

int CRequestSocket::SavePersonalListFlag(const CLSecurity& security)
{
    const SecurityValues v = PersonalOf(*this, security);
    WriteInt(v, "", security.m_bPersonal);
    return 1;
}

// The hot flag and the personal flag both use the bare key. The different section is what keeps
// one from overwriting the other.
int CRequestSocket::SaveHotListEntry(const CLSecurity& security)
{
    const SecurityValues v{CSection(AppProfile(), SlotSection("HotLists\\SECURITIES\\")), security.ProfileKey()};
    WriteInt(v, "", security.m_bHot);
    return 1;
}

// Price, buy and sell each pair a numeric mode with a text: AuxValue20 with AuxText1, AuxValue21
// with AuxText2, AuxValue22 with AuxText3. The numbers of the two fields differ, so take care when
// copying one of these methods.
int CRequestSocket::SaveFixedPrice(const CLSecurity& security)
{
    const SecurityValues v = PersonalOf(*this, security);
    WriteInt(v, "_InitialPriceMode", security.AuxValue20);
    WriteText(v, "_FixedPriceValue", security.AuxText1);
    return 1;
}

int CRequestSocket::SaveFixedBuy(const CLSecurity& security)
{
    const SecurityValues v = PersonalOf(*this, security);
    WriteInt(v, "_InitialBuyMode", security.AuxValue21);
    WriteText(v, "_FixedBuyValue", security.AuxText2);
    return 1;
}

int CRequestSocket::SaveFixedSell(const CLSecurity& security)
{
    const SecurityValues v = PersonalOf(*this, security);
    WriteInt(v, "_InitialSellMode", security.AuxValue22);
    WriteText(v, "_FixedSellValue", security.AuxText3);
    return 1;
}

// Unlike the price, buy and sell values, the amount is stored as a number, from the field next to
// its mode.
int CRequestSocket::SaveFixedAmount(const CLSecurity& security)
{
    const SecurityValues v = PersonalOf(*this, security);
    WriteInt(v, "_InitialAmountMode", security.AuxValue23);
    WriteInt(v, "_FixedAmountValue", security.AuxValue24);
    return 1;
}

// Fills only the two volatility fields, with 0 for missing entries. The profile key is taken from
// the row, so whatever that key is built from must be set before the call.
void CRequestSocket::LoadUserVolatility(CLSecurity* row)
{
    if (!row)
        return;
    const SecurityValues v = PersonalOf(*this, *row);
    row->UserVolatilityOn = v.section.Int(v.key + QStringLiteral("_UserVolatility"), 0);
    row->UserVolatility = v.section.Int(v.key + QStringLiteral("_UserVolatilityValue"), 0);
}

// A security with nothing stored gets mode 0 and amount 1. The amount thus starts at 1, the same
// default the slot's own FixedAmount has.
void CRequestSocket::LoadFixedAmount(CLSecurity* row)
{
    if (!row)
        return;
    const SecurityValues v = PersonalOf(*this, *row);
    row->AuxValue23 = v.section.Int(v.key + QStringLiteral("_InitialAmountMode"), 0);
    row->AuxValue24 = v.section.Int(v.key + QStringLiteral("_FixedAmountValue"), 1);
}
