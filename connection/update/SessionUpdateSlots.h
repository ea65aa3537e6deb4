#pragma once
// The update check's view of the application's slots: the sessions of the
// slot array, their UPDATE_INFO and UPDATE_DATA replicas and their
// update-download flags.
#include "connection/update/UpdateCheck.h"

#include <functional>

class CSessionUpdateSlots : public IUpdateSlots {
public:
    // Opens a slot's table through the main window (slot, table code).
    using TableActivator = std::function<void(int slot, int tableCode)>;
    explicit CSessionUpdateSlots(TableActivator activate);

    int SlotCount() const override;
    bool SlotExists(int index) const override;
    const CObListEx* UpdateInfoRows(int index) const override;
    const CObListEx* UpdateDataRows(int index) const override;
    QString RemoteServer(int index) const override;
    void SetUpdateDownloadMode(bool on) override;
    bool RequestUpdateData(int index) override;

private:
    TableActivator m_activate;
};
