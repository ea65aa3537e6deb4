#pragma once
// CopySlotSettings: the persistent settings of one session object copied
// into another. The Slot Properties command and the slot collection editor
// make their working copies with it and carry the edited copies back.
#include <QString>

#include <vector>

class CRequestSocket;

// Copies the settings of `source` into `destination` and returns it. Exactly
// the values of the table below: not the state, the password or its digest,
// the refresh-mode flags, the counters, the reconnect, state-box and
// no-response settings, the two order-type settings behind the initial order
// kind, the current board and security, or the export settings.
CRequestSocket& CopySlotSettings(CRequestSocket& destination, const CRequestSocket& source);

// One value the copy carries: its registry key (or a description for values
// without one) and how it is copied.
struct SlotSettingCopy {
    const char* name;
    void (*copy)(CRequestSocket& destination, const CRequestSocket& source);
};
// The table, in copying order.
const std::vector<SlotSettingCopy>& SlotSettingCopies();
