#pragma once
// The "Events" switches that gate the automation server's log lines. Each is
// an integer (non-zero = on) read from the profile at start-up, edited by the
// options pages and written back at exit; any thread reads them at any time.
// "ComAllEvents" turns every automation line on; the others each turn on one
// group. "ComFirePing" is kept and edited only: nothing fires Ping.
#include <QString>

class CProfile;

enum class ComSwitch {
    AllEvents,
    Common,
    Create,
    Advise,
    AllFires,
    FirePing,
    FireAddRow,
    FireUpdateRow,
    FireOther,
};
inline constexpr int kComSwitchCount = 9;

int GetComSwitch(ComSwitch which);
void SetComSwitch(ComSwitch which, int value);
// The profile value's name ("ComAllEvents", ...).
QString ComSwitchName(ComSwitch which);

// Reads every switch from the "Events" section (missing values read 0), and
// writes them back there.
void ReadComSwitches(const CProfile& profile);
void WriteComSwitches(CProfile& profile);

// Whether a line of that group is written.
bool ComLogCommon();    // method lines
bool ComLogCreate();    // object creation and release
bool ComLogAdvise();    // Advise and Unadvise
bool ComLogFireAddRow();
bool ComLogFireUpdateRow();
bool ComLogFireOther(); // every other firing line
