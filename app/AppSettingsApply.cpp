/*
 * Copies settings out to code that does not read AppSettings itself. ApplyEventSwitches pushes the
 * event values into the setters of the logging, session trace and automation layers, so it has to
 * be called again after a change for that change to reach them. SystemColoursFromPalette builds a
 * colour set from a palette and changes no state.
 */
#include "app/AppSettingsApply.h"

#include "automation/ComEventSwitches.h"
#include "core/LogSettings.h"
#include "session/SessionTrace.h"

#include <QPalette>

void ApplyEventSwitches(const AppSettings& s)
{
    SetMainAllEvents2(s.mainAllEvents2);
    SetMainTrans(s.mainTrans);
    // The three trace switches are set in one call as booleans, so any non-zero profile value
    // counts as on.
    SetTraceSwitches(s.mainSend != 0, s.mainReceive != 0, s.mainLock != 0);
    SetComSwitch(ComSwitch::AllEvents, s.comAllEvents);
    SetComSwitch(ComSwitch::Common, s.comCommon);
    SetComSwitch(ComSwitch::Create, s.comCreate);
    SetComSwitch(ComSwitch::Advise, s.comAdvise);
    SetComSwitch(ComSwitch::AllFires, s.comAllFires);
    SetComSwitch(ComSwitch::FirePing, s.comFirePing);
    SetComSwitch(ComSwitch::FireAddRow, s.comFireAddRow);
    SetComSwitch(ComSwitch::FireUpdateRow, s.comFireUpdateRow);
    SetComSwitch(ComSwitch::FireOther, s.comFireOther);
}

SystemColours SystemColoursFromPalette(const QPalette& palette)
{
    // Reduces a palette colour to its red, green and blue; alpha is dropped.
    auto ref = [&palette](QPalette::ColorGroup group, QPalette::ColorRole role) {
        const QColor c = palette.color(group, role);
        return RGB(c.red(), c.green(), c.blue());
    };
    SystemColours colours;
    colours.window = ref(QPalette::Active, QPalette::Base);
    colours.windowText = ref(QPalette::Active, QPalette::Text);
    // Grey text is the one colour taken from the disabled group.
    colours.grayText = ref(QPalette::Disabled, QPalette::Text);
    colours.buttonText = ref(QPalette::Active, QPalette::ButtonText);
    colours.buttonFace = ref(QPalette::Active, QPalette::Button);
    colours.light3D = ref(QPalette::Active, QPalette::Midlight);
    colours.shadow3D = ref(QPalette::Active, QPalette::Dark);
    // The palette has no scroll bar role, so this shares Midlight with light3D.
    colours.scrollBar = ref(QPalette::Active, QPalette::Midlight);
    return colours;
}
