#pragma once
// The record objects (classes whose names begin with Sfx) and the two
// collections, as the frame knows them: creatable by clients and by the
// terminal, counted while they live. What each holds and offers is built on
// these classes.
#include "platform/automation/AutomationObject.h"

class CSlots : public AutomationObject {
public:
    const char* ClassName() const override { return "Slots"; }
};

class CSlotTables : public AutomationObject {
public:
    const char* ClassName() const override { return "SlotTables"; }
};

class CSfxBoard : public AutomationObject {
public:
    const char* ClassName() const override { return "SfxBoard"; }
};

class CSfxSecurity : public AutomationObject {
public:
    const char* ClassName() const override { return "SfxSecurity"; }
};

class CSfxOrder : public AutomationObject {
public:
    const char* ClassName() const override { return "SfxOrder"; }
};

class CSfxTrade : public AutomationObject {
public:
    const char* ClassName() const override { return "SfxTrade"; }
};

class CSfxIndex : public AutomationObject {
public:
    const char* ClassName() const override { return "SfxIndex"; }
};

class CSfxMessage : public AutomationObject {
public:
    const char* ClassName() const override { return "SfxMessage"; }
};

class CSfxNews : public AutomationObject {
public:
    const char* ClassName() const override { return "SfxNews"; }
};

class CSfxFirm : public AutomationObject {
public:
    const char* ClassName() const override { return "SfxFirm"; }
};

class CSfxPositions : public AutomationObject {
public:
    const char* ClassName() const override { return "SfxPositions"; }
};

class CSfxClient : public AutomationObject {
public:
    const char* ClassName() const override { return "SfxClient"; }
};

class CSfxDefaultBind : public AutomationObject {
public:
    const char* ClassName() const override { return "SfxDefaultBind"; }
};

class CSfxLSecurity : public AutomationObject {
public:
    const char* ClassName() const override { return "SfxLSecurity"; }
};
