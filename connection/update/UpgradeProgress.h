#pragma once
// What the download dialog makes of each stage the upgrade thread posts:
// the lines added to its log, the colour of its bar and whether OK may be
// pressed. Kept apart from the window so that it runs without one.
#include <QString>
#include <QStringList>

#include <cstdint>

// Bar colours as 0xRRGGBB.
inline constexpr uint32_t kUpgradeAnnouncementColour = 0xFFC080;  // light orange
inline constexpr uint32_t kUpgradeRunningColour = 0xFFFF80;       // light yellow
inline constexpr uint32_t kUpgradeLoadedColour = 0x80FF80;        // light green
inline constexpr uint32_t kUpgradeErrorColour = 0xFF8080;         // light red

class CUpgradeProgress {
public:
    // The lines the stage adds to the log, in order; the colour and the
    // loaded flag change with it. A stage of no meaning changes nothing.
    QStringList Apply(int stage);

    bool Loaded() const { return m_loaded; }
    // OK installs, so it is enabled exactly when the installer arrived.
    bool OkEnabled() const { return m_loaded; }
    uint32_t BarColour() const { return m_colour; }

private:
    bool m_loaded = false;
    uint32_t m_colour = kUpgradeRunningColour;
};
