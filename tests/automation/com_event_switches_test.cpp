// The "Events" switches of the automation log lines: which lines each turns
// on, and their place in the profile.
#include "automation/ComEventSwitches.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Turns the log switches on one at a time and compares which of the six kinds of log line are then
// let through, and checks that the switch values survive the way through a profile. Current()
// takes the six answers as one Gates value, so a switch that opens too much fails as well as one
// that opens too little. The switches are shared by the whole process, so AllOff() has to run
// before a case and after the tests.
struct Gates {
    bool common, create, advise, addRow, updateRow, other;
    bool operator==(const Gates&) const = default;
};

Gates Current()
{
    // Filled by position: the calls must stay in the order of the fields of Gates.
    return {ComLogCommon(), ComLogCreate(), ComLogAdvise(), ComLogFireAddRow(), ComLogFireUpdateRow(), ComLogFireOther()};
}

void AllOff()
{
    for (int i = 0; i < kComSwitchCount; ++i)
        SetComSwitch(ComSwitch(i), 0);
}

} // namespace

TEST(ComEventSwitchesTest, EachSwitchOpensItsOwnLines)
{
    struct Case {
        ComSwitch on;
        Gates gates;
    };
    const Case cases[] = {
        {ComSwitch::AllEvents, {true, true, true, true, true, true}},
        {ComSwitch::Common, {true, false, false, false, false, false}},
        {ComSwitch::Create, {false, true, false, false, false, false}},
        {ComSwitch::Advise, {false, false, true, false, false, false}},
        {ComSwitch::AllFires, {false, false, false, true, true, true}},
        {ComSwitch::FirePing, {false, false, false, false, false, false}},  // Ping never fires
        {ComSwitch::FireAddRow, {false, false, false, true, false, false}},
        {ComSwitch::FireUpdateRow, {false, false, false, false, true, false}},
        {ComSwitch::FireOther, {false, false, false, false, false, true}},
    };
    for (const Case& c : cases) {
        // Without this, the switch of the previous case would still be on and open its lines too.
        AllOff();
        SetComSwitch(c.on, 7);  // any value but 0 is on
        EXPECT_EQ(Current(), c.gates) << ComSwitchName(c.on).toStdString();
    }
    AllOff();
    // Gates{} has all six fields false.
    EXPECT_EQ(Current(), (Gates{}));
}

TEST(ComEventSwitchesTest, ReadFromAndWrittenToTheEventsSection)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        CProfile profile(dir.filePath(QStringLiteral("profile.ini")));
        profile.WriteProfileInt(QStringLiteral("Events"), QStringLiteral("ComCreate"), 1);
        profile.WriteProfileInt(QStringLiteral("Events"), QStringLiteral("ComFireUpdateRow"), 2);
        SetComSwitch(ComSwitch::AllEvents, 1);  // missing in the profile: read as 0
        ReadComSwitches(profile);
    }
    // The 1 set before reading is gone: a missing entry overwrites the switch instead of leaving
    // it alone.
    EXPECT_EQ(GetComSwitch(ComSwitch::AllEvents), 0);
    EXPECT_EQ(GetComSwitch(ComSwitch::Create), 1);
    // The number is kept as read, not reduced to 1, and must be written back as 2.
    EXPECT_EQ(GetComSwitch(ComSwitch::FireUpdateRow), 2);

    SetComSwitch(ComSwitch::FirePing, 1);
    {
        CProfile profile(dir.filePath(QStringLiteral("written.ini")));
        WriteComSwitches(profile);
    }
    CProfile written(dir.filePath(QStringLiteral("written.ini")));
    const char* names[] = {"ComAllEvents", "ComCommon", "ComCreate", "ComAdvise", "ComAllFires",
                           "ComFirePing", "ComFireAddRow", "ComFireUpdateRow", "ComFireOther"};
    // In the order of names: Create 1 and FireUpdateRow 2 come from the first profile, FirePing 1
    // from the line above the write. Both arrays need an element for each switch that the loop
    // counts.
    const int expected[] = {0, 0, 1, 0, 0, 1, 0, 2, 0};
    for (int i = 0; i < kComSwitchCount; ++i) {
        // Switches that are off must be written as well; the default of -1 below tells a stored 0
        // from a missing entry.
        EXPECT_TRUE(written.HasEntry(QStringLiteral("Events"), QString::fromLatin1(names[i]))) << names[i];
        EXPECT_EQ(written.GetProfileInt(QStringLiteral("Events"), QString::fromLatin1(names[i]), -1), expected[i])
            << names[i];
    }
    AllOff();
}
