/*
 * Answers the update check's questions about slots straight from the live sessions. Nothing is
 * cached: each call looks the session up again, so a slot that has gone yields null, false or an
 * empty text. Row lists are handed out as pointers into the session and must not be kept beyond
 * its life.
 */
#include "connection/update/SessionUpdateSlots.h"

#include "session/RequestSocket.h"
#include "session/SlotArray.h"

namespace {

constexpr int kUpdateDataTable = 721;

} // namespace

CSessionUpdateSlots::CSessionUpdateSlots(TableActivator activate) : m_activate(std::move(activate)) {}

int CSessionUpdateSlots::SlotCount() const
{
    const ISlotArray* array = GetSlotArray();
    return array ? array->SlotCount() : 0;
}

bool CSessionUpdateSlots::SlotExists(int index) const
{
    return GetSlot(index) != nullptr;
}

const CObListEx* CSessionUpdateSlots::UpdateInfoRows(int index) const
{
    const CRequestSocket* s = GetSlot(index);
    return s ? &s->m_UPDATE_INFO : nullptr;
}

const CObListEx* CSessionUpdateSlots::UpdateDataRows(int index) const
{
    const CRequestSocket* s = GetSlot(index);
    return s ? &s->m_UPDATE_DATA : nullptr;
}

QString CSessionUpdateSlots::RemoteServer(int index) const
{
    const CRequestSocket* s = GetSlot(index);
    return s ? s->m_strServer : QString();
}

void CSessionUpdateSlots::SetUpdateDownloadMode(bool on)
{
    for (int i = 0; i < SlotCount(); ++i) {
        // Numbers below the count can still lack a session.
        if (CRequestSocket* s = GetSlot(i)) {
            s->m_bDownloadMode = on ? 1 : 0;
            // Switching the mode off also withdraws a pending request; switching it on leaves that
            // flag alone.
            if (!on)
                s->m_bDownloadRequested = 0;
        }
    }
}

bool CSessionUpdateSlots::RequestUpdateData(int index)
{
    CRequestSocket* s = GetSlot(index);
    if (!s)
        return false;
    // Set before the table is activated, so the request is already marked when the activator runs.
    s->m_bDownloadRequested = 1;
    if (m_activate)
        m_activate(index, kUpdateDataTable);
    // True means the session exists, even when no activator was given.
    return true;
}
