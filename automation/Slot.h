#pragma once
// The slot object (class Slot): a client's handle on one slot, bound by its
// SlotID (0 until the client opens a slot) and numbered by an OpenID of its
// own sequence. From creation on it receives the connection events and the
// time stamps of the slot its SlotID names, and Update while it has status
// fields chosen; no Open is needed for that.
//
// The SlotID and the field list are changed by client calls and read by the
// session's notices, all on the user-interface thread.
#include "automation/SlotEvents.h"
#include "automation/TableCatalog.h"
#include "platform/automation/AutomationObject.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CSlot : public AutomationObject {
public:
    CSlot();
    ~CSlot() override;

    HResult FinalConstruct() override;
    void FinalRelease() override;
    const char* ClassName() const override { return "Slot"; }

    int32_t OpenID() const { return m_nOpenID; }
    int32_t SlotID() const { return m_nSlotID.load(std::memory_order_relaxed); }
    void SetSlotID(int32_t slotId) { m_nSlotID.store(slotId, std::memory_order_relaxed); }

    // --- Connection point ---------------------------------------------------------
    CProxy_ISlotEvents& Events() { return m_events; }
    // The standard operations, each followed by its log line.
    HResult Advise(std::shared_ptr<ISlotEvents> sink, uint32_t* pdwCookie);
    HResult Unadvise(uint32_t dwCookie);
    // The value Connected and Disconnected carry for a successful attempt:
    // nonzero and naming this object (its OpenID, which no other slot object
    // of the process shares).
    int32_t ConnectID() const { return m_nOpenID; }

    // --- Status fields -----------------------------------------------------------------
    QString FieldNames() const { return m_strFieldNames; }
    // Stores the text and resolves the field list from it again.
    void SetFieldNames(const QString& text);
    const std::vector<COMFIELD>& Fields() const { return m_fields; }
    // Resolves the field list from the stored text (as Open does).
    void ResolveFields();

private:
    std::atomic<int32_t> m_nSlotID{0};
    const int32_t m_nOpenID;
    QString m_strFieldNames;
    std::vector<COMFIELD> m_fields;   // empty until the client opens a slot or sets FieldNames
    CProxy_ISlotEvents m_events;
};
