#pragma once
// The application-wide values of the profile: what start-up reads from the
// "Initialization", "Security" and "Events" sections and what a completed
// run writes back at exit, each with its default and range. Slots, dialogs
// and table windows keep their own sections.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <mutex>

class CProfile;

// The history-data server a fresh terminal uses: its port is the service's
// own, its host this machine, so that no outside host is contacted until the
// user names one.
inline constexpr const char kDefaultHistoryServer[] = "127.0.0.1:4003";

struct AppSettings {
    // "Initialization": the application's values.
    int64_t maxSlots = 32;             // 1 to 100
    int currentSlot = 0;               // below maxSlots
    int currentSpace = 0;              // 0 (all) to 9
    int useLFH = 1;
    int resourcesRefreshPeriod = 30;   // minutes
    int newOptionsStyle = 1;
    int mainScroll = 0;
    int transparentSelection = 0;
    int connStatsOpacity = 100;
    int tableStatsOpacity = 100;
    int fieldChooserOpacity = 100;
    int eventViewerOpacity = 100;
    int modalDialogsOpacity = 100;
    int digitGrouping = 1;
    int showSysDate = 1;
    int optionsPage = 0;
    int enableClientLog = 1;
    QString logsDir = QStringLiteral("logs");
    int autoCheckForUpdates = 1;
    int signOrders = 0;
    QString certificateFileName;
    QString historyServer = QString::fromLatin1(kDefaultHistoryServer);
    QString language;                  // "RUS" or "ENU"

    // "Security".
    QString password;                  // upper-case hex digest of the lock password
    int lockConnection = 0;
    int lockExit = 0;
    int lockScreen = 0;
    int lockKeys = 0;
    int lockView = 0;

    // "Events", in the order the properties dialog lists them.
    int mainAllEvents2 = 0;
    int mainTrans = 1;
    int mainSend = 0;
    int mainReceive = 0;
    int mainHistory = 0;
    int mainLock = 0;
    int comAllEvents = 0;
    int comCommon = 0;
    int comAllFires = 0;
    int comFirePing = 0;
    int comFireAddRow = 0;
    int comFireUpdateRow = 0;
    int comFireOther = 0;
    int comCreate = 0;
    int comAdvise = 0;
    int limitEventsSize = 0;
    int maxEventsSize = 100;
};

// Guards the history-data server value and the charts' history loading:
// loaders read the value on their own threads while the properties change it.
std::mutex& HistoryLock();
// The history-data server, read under the history lock.
QString HistoryServer(const AppSettings& settings);

// The slot count a stored "MaxSlots" gives: read as an unsigned word, 0 gives
// 1 and anything above 100 (a stored negative number included) gives 100.
int64_t ClampMaxSlots(uint32_t stored);
// The current slot a stored "CurrentSlotID" gives: 0 unless it names a slot.
int ClampCurrentSlot(int stored, int64_t maxSlots);
// The workspaces the terminal offers, numbered from 1 (0 is none).
constexpr int kWorkspaceCount = 10;
// The workspace a stored "CurrentSpaceID" gives: 0 unless it names one.
int ClampCurrentSpace(int stored);

// Start-up's reads, in their order; the language is read by the caller
// (it needs the language mark first).
void ReadAppearance(const CProfile& profile, AppSettings& settings);
void ReadSlotCounts(const CProfile& profile, AppSettings& settings);
void ReadAppValues(const CProfile& profile, AppSettings& settings);
void ReadSecurity(const CProfile& profile, AppSettings& settings);
void ReadEvents(const CProfile& profile, AppSettings& settings);
void ReadModes(const CProfile& profile, AppSettings& settings);

// Exit's writes: "Security", then "Initialization", then "Events", every
// value from memory whether or not it changed.
void WriteAppSettings(CProfile& profile, const AppSettings& settings);

// Profile helpers for values the framework has no function for: a float kept
// as the 32 bits of an integer value, a date kept as the 8 bytes of an
// automation date (days since 30 December 1899, little-endian double).
float GetProfileFloat(const CProfile& profile, const QString& section, const QString& entry, float defaultValue);
bool WriteProfileFloat(CProfile& profile, const QString& section, const QString& entry, float value);
QDateTime GetProfileDateTime(const CProfile& profile, const QString& section, const QString& entry,
                             const QDateTime& defaultValue);
bool WriteProfileDateTime(CProfile& profile, const QString& section, const QString& entry, const QDateTime& value);
// The automation date of a local date and time, and back.
double ToOleDate(const QDateTime& value);
// An invalid date for a count outside the years 100..9999.
QDateTime FromOleDate(double days);
