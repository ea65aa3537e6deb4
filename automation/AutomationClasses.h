#pragma once
// The classes the terminal offers to automation clients, by ProgID
// ("Vormlink.<class>.1", or without the version). The registration order is
// the order in which the bridge offers them.
#include "platform/automation/ObjectFactory.h"

// Registers the 18 classes. SlotBox, a control for hosts this system has
// none of, is known but not built: creating it answers E_NOTIMPL.
void RegisterAutomationClasses(ObjectFactory& factory);

// The factory of the process, with every class registered.
const ObjectFactory& AutomationFactory();
