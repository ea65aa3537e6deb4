/*
 * Moves the application-wide values between the profile and an AppSettings, and converts the
 * floats and dates that the profile keeps as integers or bytes. The Read functions fill the struct
 * group by group, giving a missing entry its default and clamping the slot and workspace numbers;
 * WriteAppSettings puts the values back under the same section and entry names. The event values
 * go through two tables of names and member pointers instead of a line each. HistoryServer and
 * ReadAppValues take HistoryLock around the server value, which loader threads read too.
 */
#include "app/AppSettings.h"

#include "platform/Profile.h"
#include "platform/automation/OleDate.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

const QString kInit = QStringLiteral("Initialization");
const QString kSecurity = QStringLiteral("Security");
const QString kEvents = QStringLiteral("Events");

// One "Events" value and where it lives in the settings, in the order of the
// properties dialog (reading) and of the exit (writing).
struct EventSwitch {
    // Plain ASCII, since it is turned into a QString with fromLatin1 at each use.
    const char* name;
    int AppSettings::*member;
};

// Holds the same 17 entries as kWriteOrder in another order. A new event value has to go into both
// tables, or it will be read and not kept, or written and not read back.
constexpr EventSwitch kReadOrder[] = {
    {"MainAllEvents2", &AppSettings::mainAllEvents2}, {"MainTrans", &AppSettings::mainTrans},
    {"MainSend", &AppSettings::mainSend},             {"MainReceive", &AppSettings::mainReceive},
    {"MainHistory", &AppSettings::mainHistory},       {"MainLock", &AppSettings::mainLock},
    {"ComAllEvents", &AppSettings::comAllEvents},     {"ComCommon", &AppSettings::comCommon},
    {"ComAllFires", &AppSettings::comAllFires},       {"ComFirePing", &AppSettings::comFirePing},
    {"ComFireAddRow", &AppSettings::comFireAddRow},   {"ComFireUpdateRow", &AppSettings::comFireUpdateRow},
    {"ComFireOther", &AppSettings::comFireOther},     {"ComCreate", &AppSettings::comCreate},
    {"ComAdvise", &AppSettings::comAdvise},           {"LimitEventsSize", &AppSettings::limitEventsSize},
    {"MaxEventsSize", &AppSettings::maxEventsSize},
};

constexpr EventSwitch kWriteOrder[] = {
    {"MainAllEvents2", &AppSettings::mainAllEvents2}, {"MainTrans", &AppSettings::mainTrans},
    {"MainLock", &AppSettings::mainLock},             {"MainSend", &AppSettings::mainSend},
    {"MainReceive", &AppSettings::mainReceive},       {"MainHistory", &AppSettings::mainHistory},
    {"ComAllEvents", &AppSettings::comAllEvents},     {"ComCommon", &AppSettings::comCommon},
    {"ComCreate", &AppSettings::comCreate},           {"ComAdvise", &AppSettings::comAdvise},
    {"ComAllFires", &AppSettings::comAllFires},       {"ComFirePing", &AppSettings::comFirePing},
    {"ComFireAddRow", &AppSettings::comFireAddRow},   {"ComFireUpdateRow", &AppSettings::comFireUpdateRow},
    {"ComFireOther", &AppSettings::comFireOther},     {"LimitEventsSize", &AppSettings::limitEventsSize},
    {"MaxEventsSize", &AppSettings::maxEventsSize},
};

// Takes the default from a default-constructed AppSettings through the member pointer, so the
// initialisers in the struct are the one place where event defaults are set: "MainTrans" gives 1,
// "MaxEventsSize" gives 100.
int DefaultOf(const EventSwitch& item)
{
    static const AppSettings defaults;
    return defaults.*(item.member);
}

// Seconds of a day as a fraction of it.
constexpr double kSecondsPerDay = 86400.0;
// Day zero of an automation date; both conversions below count from it.
const QDate kOleEpoch(1899, 12, 30);

} // namespace

// The mutex is a local static, so it is built on the first call, even if that comes from several
// threads at once or before this file's globals are ready.
std::mutex& HistoryLock()
{
    static std::mutex lock;
    return lock;
}

QString HistoryServer(const AppSettings& settings)
{
    // The return value is copied while the guard still stands, so the caller gets a string of its
    // own and needs no lock to use it.
    std::lock_guard guard(HistoryLock());
    return settings.historyServer;
}

// The comparison is made on the unsigned value before widening, so a stored -1 arrives as
// 4294967295 and gives 100 rather than passing as a small number. A stored 32 stays 32.
int64_t ClampMaxSlots(uint32_t stored)
{
    if (stored == 0)
        return 1;
    return stored > 100 ? 100 : int64_t(stored);
}

// Expects a maxSlots that has already been clamped. With 5 slots a stored 4 stays 4, while 5 and
// -1 both become 0.
int ClampCurrentSlot(int stored, int64_t maxSlots)
{
    // A negative value would name no slot at all; it is as bad as one past the end.
    return stored < 0 || stored >= maxSlots ? 0 : stored;
}

int ClampCurrentSpace(int stored)
{
    return stored < 0 || stored >= kWorkspaceCount ? 0 : stored;
}

// The defaults here and in the other "Initialization" reads are written out a second time beside
// the initialisers of AppSettings, so a change to one has to be made in the other.
void ReadAppearance(const CProfile& p, AppSettings& s)
{
    s.mainScroll = p.GetProfileInt(kInit, QStringLiteral("MainScroll"), 0);
    s.transparentSelection = p.GetProfileInt(kInit, QStringLiteral("TransparentSelection"), 0);
    s.connStatsOpacity = p.GetProfileInt(kInit, QStringLiteral("ConnStatsOpacity"), 100);
    s.tableStatsOpacity = p.GetProfileInt(kInit, QStringLiteral("TableStatsOpacity"), 100);
    s.fieldChooserOpacity = p.GetProfileInt(kInit, QStringLiteral("FieldChooserOpacity"), 100);
    s.eventViewerOpacity = p.GetProfileInt(kInit, QStringLiteral("EventViewerOpacity"), 100);
    s.modalDialogsOpacity = p.GetProfileInt(kInit, QStringLiteral("ModalDialogsOpacity"), 100);
}

void ReadSlotCounts(const CProfile& p, AppSettings& s)
{
    // The slot count must be read first, because the next line checks the current slot against it.
    s.maxSlots = ClampMaxSlots(static_cast<uint32_t>(p.GetProfileInt(kInit, QStringLiteral("MaxSlots"), 32)));
    s.currentSlot = ClampCurrentSlot(p.GetProfileInt(kInit, QStringLiteral("CurrentSlotID"), 0), s.maxSlots);
    // The fallback of 10 lies outside the accepted 0 to 9, so a profile without this entry gives
    // 0.
    s.currentSpace = ClampCurrentSpace(p.GetProfileInt(kInit, QStringLiteral("CurrentSpaceID"), 10));
}

void ReadAppValues(const CProfile& p, AppSettings& s)
{
    s.digitGrouping = p.GetProfileInt(kInit, QStringLiteral("DigitGrouping"), 1);
    s.showSysDate = p.GetProfileInt(kInit, QStringLiteral("ShowSysDate"), 1);
    s.optionsPage = p.GetProfileInt(kInit, QStringLiteral("OptionsPage"), 0);
    s.enableClientLog = p.GetProfileInt(kInit, QStringLiteral("EnableClientLog"), 1);
    s.logsDir = p.GetProfileString(kInit, QStringLiteral("LogsDir"), QStringLiteral("logs"));
    s.autoCheckForUpdates = p.GetProfileInt(kInit, QStringLiteral("AutoCheckForUpdates"), 1);
    s.signOrders = p.GetProfileInt(kInit, QStringLiteral("SignOrders"), 0);
    s.certificateFileName = p.GetProfileString(kInit, QStringLiteral("CertificateFileName"));
    {
        // The lock covers just this value, because loaders may be reading the string on their
        // threads while it is replaced.
        std::lock_guard guard(HistoryLock());
        // The default is the value already in the struct, so a missing entry leaves the server as
        // it was: kDefaultHistoryServer in a fresh AppSettings.
        s.historyServer = p.GetProfileString(kInit, QStringLiteral("HistoryServer"), s.historyServer);
    }
}

void ReadSecurity(const CProfile& p, AppSettings& s)
{
    // No default is passed for the digest, nor for the certificate file name above.
    s.password = p.GetProfileString(kSecurity, QStringLiteral("Password"));
    s.lockConnection = p.GetProfileInt(kSecurity, QStringLiteral("LockConnection"), 0);
    s.lockExit = p.GetProfileInt(kSecurity, QStringLiteral("LockExit"), 0);
    s.lockScreen = p.GetProfileInt(kSecurity, QStringLiteral("LockScreen"), 0);
    s.lockKeys = p.GetProfileInt(kSecurity, QStringLiteral("LockKeys"), 0);
    s.lockView = p.GetProfileInt(kSecurity, QStringLiteral("LockView"), 0);
}

void ReadEvents(const CProfile& p, AppSettings& s)
{
    // The size limit entries at the end of the table are read by the same loop as the switches,
    // since all of them are plain int members.
    for (const EventSwitch& item : kReadOrder)
        s.*(item.member) = p.GetProfileInt(kEvents, QString::fromLatin1(item.name), DefaultOf(item));
}

void ReadModes(const CProfile& p, AppSettings& s)
{
    s.useLFH = p.GetProfileInt(kInit, QStringLiteral("UseLFH"), 1);
    s.resourcesRefreshPeriod = p.GetProfileInt(kInit, QStringLiteral("ResourcesRefreshPeriod"), 30);
    s.newOptionsStyle = p.GetProfileInt(kInit, QStringLiteral("NewOptionsStyle"), 1);
}

// Every entry name must match the one its Read function uses, as nothing else ties the two
// together. A value that was clamped on reading is written back clamped: a stored "MaxSlots" of
// 250 becomes 100 in the profile, unless the setting was changed in between.
void WriteAppSettings(CProfile& p, const AppSettings& s)
{
    p.WriteProfileString(kSecurity, QStringLiteral("Password"), s.password);
    p.WriteProfileInt(kSecurity, QStringLiteral("LockConnection"), s.lockConnection);
    p.WriteProfileInt(kSecurity, QStringLiteral("LockExit"), s.lockExit);
    p.WriteProfileInt(kSecurity, QStringLiteral("LockScreen"), s.lockScreen);
    p.WriteProfileInt(kSecurity, QStringLiteral("LockKeys"), s.lockKeys);
    p.WriteProfileInt(kSecurity, QStringLiteral("LockView"), s.lockView);

    // The cast loses nothing for a count that came through ClampMaxSlots, which is at most 100.
    p.WriteProfileInt(kInit, QStringLiteral("MaxSlots"), int(s.maxSlots));
    p.WriteProfileInt(kInit, QStringLiteral("CurrentSlotID"), s.currentSlot);
    p.WriteProfileInt(kInit, QStringLiteral("CurrentSpaceID"), s.currentSpace);
    p.WriteProfileInt(kInit, QStringLiteral("UseLFH"), s.useLFH);
    p.WriteProfileInt(kInit, QStringLiteral("ResourcesRefreshPeriod"), s.resourcesRefreshPeriod);
    p.WriteProfileInt(kInit, QStringLiteral("NewOptionsStyle"), s.newOptionsStyle);
    p.WriteProfileInt(kInit, QStringLiteral("MainScroll"), s.mainScroll);
    p.WriteProfileInt(kInit, QStringLiteral("TransparentSelection"), s.transparentSelection);
    p.WriteProfileInt(kInit, QStringLiteral("ConnStatsOpacity"), s.connStatsOpacity);
    p.WriteProfileInt(kInit, QStringLiteral("TableStatsOpacity"), s.tableStatsOpacity);
    p.WriteProfileInt(kInit, QStringLiteral("FieldChooserOpacity"), s.fieldChooserOpacity);
    p.WriteProfileInt(kInit, QStringLiteral("EventViewerOpacity"), s.eventViewerOpacity);
    p.WriteProfileInt(kInit, QStringLiteral("ModalDialogsOpacity"), s.modalDialogsOpacity);
    p.WriteProfileInt(kInit, QStringLiteral("DigitGrouping"), s.digitGrouping);
    p.WriteProfileInt(kInit, QStringLiteral("ShowSysDate"), s.showSysDate);
    p.WriteProfileInt(kInit, QStringLiteral("OptionsPage"), s.optionsPage);
    p.WriteProfileInt(kInit, QStringLiteral("EnableClientLog"), s.enableClientLog);
    p.WriteProfileString(kInit, QStringLiteral("LogsDir"), s.logsDir);
    p.WriteProfileInt(kInit, QStringLiteral("AutoCheckForUpdates"), s.autoCheckForUpdates);
    p.WriteProfileInt(kInit, QStringLiteral("SignOrders"), s.signOrders);
    p.WriteProfileString(kInit, QStringLiteral("CertificateFileName"), s.certificateFileName);
    p.WriteProfileString(kInit, QStringLiteral("HistoryServer"), s.historyServer);

    for (const EventSwitch& item : kWriteOrder)
        p.WriteProfileInt(kEvents, QString::fromLatin1(item.name), s.*(item.member));
}

// The default travels through the same bit pattern as a stored value, so a missing entry returns
// it exactly. 1.0f, for example, is kept as the integer 1065353216, not as 1.
float GetProfileFloat(const CProfile& profile, const QString& section, const QString& entry, float defaultValue)
{
    int32_t bits = 0;
    // Copying the bytes keeps the bit pattern; a cast would convert the number and lose its
    // fraction.
    std::memcpy(&bits, &defaultValue, sizeof bits);
    bits = profile.GetProfileInt(section, entry, bits);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool WriteProfileFloat(CProfile& profile, const QString& section, const QString& entry, float value)
{
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return profile.WriteProfileInt(section, entry, bits);
}

double ToOleDate(const QDateTime& value)
{
    // The count is of local days and local time, so a UTC value is converted before it is split.
    const QDateTime local = value.toLocalTime();
    // Noon on 1 January 1900 is 2 whole days after the epoch plus half a day, which gives 2.5.
    const double days = double(kOleEpoch.daysTo(local.date()));
    const double fraction = double(local.time().msecsSinceStartOfDay()) / 1000.0 / kSecondsPerDay;
    // Before the epoch the whole days count down while the time of day still
    // counts up: -1.25 is 29 December 1899, 06:00.
    return days < 0 ? days - fraction : days + fraction;
}

QDateTime FromOleDate(double days)
{
    // A day count beyond the dates (1e300 from a damaged profile, say) has
    // no whole days that fit an integer.
    if (!OleDateInRange(days))
        return QDateTime();
    // Truncation goes toward zero, which undoes the sign rule of ToOleDate: -1.25 splits into day
    // -1 and fraction 0.25, hence 29 December 1899, 06:00. Rounding down would give day -2.
    const double whole = std::trunc(days);
    const double fraction = std::fabs(days - whole);
    const QDate date = kOleEpoch.addDays(qint64(whole));
    // Rounded to the millisecond: a double of a date carries no more.
    int msecs = int(std::llround(fraction * kSecondsPerDay * 1000.0));
    // The time is added to midnight rather than set as a QTime, because rounding can give a full
    // 86400000 milliseconds; adding carries that into the next day, where a QTime could not hold
    // it.
    QDateTime result(date, QTime(0, 0));
    return result.addMSecs(msecs);
}

// Falls back to the default in three cases: no entry, fewer than 8 bytes, or a number that
// FromOleDate turns into an invalid date. Bytes after the eighth are ignored.
QDateTime GetProfileDateTime(const CProfile& profile, const QString& section, const QString& entry,
                             const QDateTime& defaultValue)
{
    QByteArray data;
    // A value too short to hold a date is as good as none.
    if (!profile.GetProfileBinary(section, entry, data) || data.size() < 8)
        return defaultValue;
    const double days = qFromLittleEndian<double>(data.constData());
    const QDateTime value = FromOleDate(days);
    return value.isValid() ? value : defaultValue;
}

bool WriteProfileDateTime(CProfile& profile, const QString& section, const QString& entry, const QDateTime& value)
{
    QByteArray data(8, '\0');
    // The byte order is fixed as little-endian, so the stored bytes do not depend on the machine
    // that wrote them.
    qToLittleEndian<double>(ToOleDate(value), data.data());
    return profile.WriteProfileBinary(section, entry, data);
}
