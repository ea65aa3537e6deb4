#include "app/AppSettingsApply.h"

#include "automation/ComEventSwitches.h"
#include "core/LogSettings.h"
#include "session/SessionTrace.h"

void ApplyEventSwitches(const AppSettings& s)
{
    SetMainAllEvents2(s.mainAllEvents2);
    SetMainTrans(s.mainTrans);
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
