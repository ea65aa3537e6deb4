#pragma once
// The client entry object (class SlotFace): the object an automation client
// creates first, one per client connection, numbered by its OpenID. This is
// its frame: numbering, the process list and the creation and release lines.
#include "platform/automation/AutomationObject.h"

#include <QRecursiveMutex>

#include <cstdint>

class CSlotFace : public AutomationObject {
public:
    CSlotFace();
    ~CSlotFace() override;

    HResult FinalConstruct() override;
    void FinalRelease() override;
    const char* ClassName() const override { return "SlotFace"; }

    int32_t OpenID() const { return m_nOpenID; }
    // Guards the object's table lists; re-entrant, since event handlers run
    // while it is held and may call back into the object.
    QRecursiveMutex& Lock() { return m_cs; }

private:
    const int32_t m_nOpenID;
    QRecursiveMutex m_cs;
};
