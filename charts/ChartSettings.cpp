// The chart's display switches and fonts in the "Charts2" tree of the
// application profile.
#include "app/VormlinkApp.h"
#include "charts/Chart.h"
#include "controls/LogFont.h"
#include "platform/Profile.h"

#include <QFontDatabase>

namespace {

// These names are what is stored in the profile, shared by load and save: after a rename the
// values users have saved are no longer found.
const QString kCurrentPage = QStringLiteral("CurrentPage");
const QString kTileMode = QStringLiteral("TileMode");
const QString kShowSystemMenu = QStringLiteral("ShowSystemMenu");
const QString kShowPageSelector = QStringLiteral("ShowPageSelector");
const QString kDisplaySelectedItems = QStringLiteral("DisplaySelectedItems");
const QString kDisplayHotItems = QStringLiteral("DisplayHotItems");
const QString kChartFont = QStringLiteral("LF");
const QString kInfoFont = QStringLiteral("LFInfo");
const QString kUseSystemFont = QStringLiteral("UseSystemFont");
const QString kUseSystemFontInfo = QStringLiteral("UseSystemFontInfo");

// A stored font description: exactly one record, else the old one stays.
void ReadFontRecord(const CProfile& profile, const QString& section, const QString& entry, QByteArray& record)
{
    // Read into a local, so that a value of the wrong size never touches the caller's record.
    QByteArray stored;
    if (profile.GetProfileBinary(section, entry, stored) && stored.size() == kLogFontSize)
        record = stored;
}

// Three choices in turn: the system font when asked for, the font the record describes, and else
// the system font at the record's height.
QFont FontOf(const QByteArray& record, bool useSystemFont)
{
    if (useSystemFont)
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    QFont font;
    if (FontFromLogFont(record, font))
        return font;
    // No face: the system's face, at the stored height when there is one.
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const int height = LogFontHeight(record);
    // The sign is dropped, so -13 and 13 both give 13 pixels. A height of 0, or one of 200 or more
    // either way, leaves the system font's own size.
    if (height != 0 && height > -200 && height < 200)
        font.setPixelSize(height < 0 ? -height : height);
    return font;
}

} // namespace

QString CChart::BuildSettingsKey(const QString& subsection) const
{
    QString key;
    if (m_nSlot < 0) {
        // The global tree is the application's, where it keeps the chart windows.
        key = CVormlinkApp::GetChartKey(m_strName);
    } else {
        // Slot 3 gives "Charts2\03", and with the subsection "Pages" "Charts2\03\Pages". Apart
        // from CROSSRATES the chart's name is not in the key, so charts of one slot share a
        // section.
        key = QStringLiteral("Charts2\\") + QString::asprintf("%02u", unsigned(m_nSlot));
        if (m_strName == QLatin1String("CROSSRATES"))
            key += QLatin1Char('\\') + m_strName;
    }
    if (!subsection.isEmpty())
        key += QLatin1Char('\\') + subsection;
    return key;
}

// Works without a profile too: the members keep their values, and the fonts and the system menu
// are still brought up to date.
void CChart::LoadSettings()
{
    const QString section = BuildSettingsKey(QString());
    const CProfile* profile = AppProfile();
    if (profile) {
        // Falls back to page 0, unlike the other values, which fall back to what the member holds.
        m_nCurrentPage = profile->GetProfileInt(section, kCurrentPage, 0);
        m_nTileMode = profile->GetProfileInt(section, kTileMode, m_nTileMode);
    }
    // Not read here: LoadPages takes the pane mode from the pages' own section, so it has to run
    // after this or its value is lost.
    m_nPaneMode = 1;
    if (profile) {
        // The fonts are read back as they were written.
        ReadFontRecord(*profile, section, kChartFont, m_lfChart);
        ReadFontRecord(*profile, section, kInfoFont, m_lfInfo);
        m_bUseSystemFont = profile->GetProfileInt(section, kUseSystemFont, m_bUseSystemFont) != 0;
        m_bUseSystemFontInfo = profile->GetProfileInt(section, kUseSystemFontInfo, m_bUseSystemFontInfo) != 0;
    }
    // Has to follow the reads above, as the fonts are made from the records and flags they fill.
    CreateFonts();
    if (profile) {
        m_bShowSystemMenu = profile->GetProfileInt(section, kShowSystemMenu, m_bShowSystemMenu) != 0;
        m_bShowPageSelector = profile->GetProfileInt(section, kShowPageSelector, m_bShowPageSelector) != 0;
    }
    UpdateSystemMenu();
    if (profile) {
        // Kept as a number, not reduced to on or off like the switches above.
        m_nDisplaySelectedItems = profile->GetProfileInt(section, kDisplaySelectedItems, m_nDisplaySelectedItems);
        m_nDisplayHotItems = profile->GetProfileInt(section, kDisplayHotItems, m_nDisplayHotItems);
    }
}

// The pane mode is missing here because SavePages writes it with the pages.
void CChart::SaveSettings()
{
    CProfile* profile = AppProfile();
    if (!profile)
        return;
    const QString section = BuildSettingsKey(QString());
    // The records are written even while the system font is in use, so the chosen fonts are there
    // again when that switch is turned off.
    profile->WriteProfileBinary(section, kChartFont, m_lfChart);
    profile->WriteProfileBinary(section, kInfoFont, m_lfInfo);
    profile->WriteProfileInt(section, kUseSystemFont, m_bUseSystemFont ? 1 : 0);
    profile->WriteProfileInt(section, kUseSystemFontInfo, m_bUseSystemFontInfo ? 1 : 0);
    profile->WriteProfileInt(section, kShowSystemMenu, m_bShowSystemMenu ? 1 : 0);
    profile->WriteProfileInt(section, kShowPageSelector, m_bShowPageSelector ? 1 : 0);
    profile->WriteProfileInt(section, kDisplaySelectedItems, m_nDisplaySelectedItems);
    profile->WriteProfileInt(section, kDisplayHotItems, m_nDisplayHotItems);
    // What the load reads back: the page shown and the tiling.
    profile->WriteProfileInt(section, kCurrentPage, m_nCurrentPage);
    profile->WriteProfileInt(section, kTileMode, m_nTileMode);
}

// The fonts are derived from the records and flags, so a change to either shows only after this is
// called again.
void CChart::CreateFonts()
{
    m_fontChart = FontOf(m_lfChart, m_bUseSystemFont != 0);
    m_fontInfo = FontOf(m_lfInfo, m_bUseSystemFontInfo != 0);
}
