/*
 * Turns each stage number of the upgrade thread into log lines and keeps the bar colour and the
 * loaded flag that the dialog reads afterwards.
 */
#include "connection/update/UpgradeProgress.h"

#include "connection/update/UpgradeThread.h"
#include "resources/strings/StringTable.h"

namespace {

enum : int {
    IDS_FTP_LOGON_OK = 2330,
    IDS_FTP_LOGON_FAILED = 2331,
    IDS_FTP_LOADED = 2332,
    IDS_FTP_LOAD_FAILED = 2333,
    IDS_FTP_LOGGED_OFF = 2337,
    IDS_FTP_PRESS_OK = 2338,
    IDS_FTP_CANNOT_UPDATE = 2339,
};

} // namespace

QStringList CUpgradeProgress::Apply(int stage)
{
    switch (stage) {
    case kUpgradeLoaded:
        m_loaded = true;
        m_colour = kUpgradeLoadedColour;
        return {LoadResString(IDS_FTP_LOADED)};
    case kUpgradeLoggedOn:
        return {LoadResString(IDS_FTP_LOGON_OK)};
    case kUpgradeNoConnection:
        m_colour = kUpgradeErrorColour;
        return {LoadResString(IDS_FTP_LOGON_FAILED)};
    case kUpgradeFailed:
        m_colour = kUpgradeErrorColour;
        return {LoadResString(IDS_FTP_LOAD_FAILED)};
    case kUpgradeLoggedOff:
        // The last line depends on the stages before: 2, 0, 6 ends with IDS_FTP_PRESS_OK, while 2,
        // 5, 6 ends with IDS_FTP_CANNOT_UPDATE. The loaded stage therefore has to be applied
        // before this one.
        return {LoadResString(IDS_FTP_LOGGED_OFF), QStringLiteral("---------------------"),
                LoadResString(m_loaded ? IDS_FTP_PRESS_OK : IDS_FTP_CANNOT_UPDATE)};
    default:
        return {};
    }
}
