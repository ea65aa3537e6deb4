#pragma once
// Slots whose UPDATE_INFO and UPDATE_DATA replicas are filled the way the
// gateway fills them: blocks made with the test kit and parsed by the
// replicas. Offers are rows by field name; a file goes out in hexadecimal
// chunks with their check values, with the faults a server can send.
#include "connection/update/UpdateCheck.h"
#include "tables/TableList.h"
#include "tools/testkit/BlockWriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <vector>

class CMicexIface;

namespace updatetest {

// A replica that deletes its rows.
struct Replica : CTableList {
    ~Replica() override { RemoveAllRows(); }
};

struct ChunkFaults {
    int corrupt = -1;          // this chunk's check value is wrong
    int badDigits = -1;        // this chunk's data is not hexadecimal
    int repeated = -1;         // this chunk is sent twice under its block id
    int missing = -1;          // this chunk is not sent
    bool reversed = false;     // rows arrive last block first
    int firstBlockId = 1;
};

class UpdateSlots : public IUpdateSlots {
public:
    explicit UpdateSlots(int slotCount);
    ~UpdateSlots() override;

    // One UPDATE_INFO row of the slot (which gets its replicas on first use).
    void Offer(int slot, const testkit::RowValues& values);
    // The file's UPDATE_DATA rows, `chunks` of them of near-equal size.
    void SendFile(int slot, const QString& updateId, const QByteArray& file, int chunks,
                  const ChunkFaults& faults = {});
    // The slot's UPDATE_DATA replica (created when missing).
    CTableList& Data(int slot);
    void SetRemoteServer(int slot, const QString& server) { m_servers[slot] = server; }
    void RemoveSlot(int slot) { m_removed.push_back(slot); }

    int SlotCount() const override { return m_count; }
    bool SlotExists(int index) const override;
    const CObListEx* UpdateInfoRows(int index) const override;
    const CObListEx* UpdateDataRows(int index) const override;
    QString RemoteServer(int index) const override;
    void SetUpdateDownloadMode(bool on) override;
    bool RequestUpdateData(int index) override;

    // The slots' update-download and download-requested flags as the
    // dialog left them.
    bool InDownloadMode(int slot) const { return m_downloadMode.count(slot) != 0; }
    bool DownloadRequested(int slot) const { return m_requested.count(slot) != 0; }
    int SlotsInDownloadMode() const { return int(m_downloadMode.size()); }
    // Called when a slot's UPDATE_DATA is asked for, as the main window
    // would have the worker open it.
    std::function<void(int slot)> m_onRequest;

private:
    struct Tables {
        Replica info;
        Replica data;
    };
    Tables& At(int slot);

    int m_count;
    std::unique_ptr<CMicexIface> m_iface;
    std::map<int, std::unique_ptr<Tables>> m_tables;
    std::map<int, QString> m_servers;
    std::vector<int> m_removed;
    std::set<int> m_downloadMode;
    std::set<int> m_requested;
};

// The program's event log lines appended since `first`, and the count now.
size_t EventCount();
QStringList EventsSince(size_t first);

// A recognisable pattern of n bytes.
QByteArray Pattern(qsizetype n);

} // namespace updatetest
