/*
 * Plays the slots of an update dialog in memory. Offer and SendFile encode rows by an interface
 * description built here and let the replicas parse them; only a repeated chunk is added by hand.
 * UpdateInfoRows and UpdateDataRows hand out those replicas, while SetUpdateDownloadMode and
 * RequestUpdateData record what was asked for. The functions at the end read the event log and
 * make file bytes.
 */
#include "support/UpdateSlots.h"

#include "core/EventList.h"
#include "core/iface/MicexIface.h"
#include "tables/rows/Updates.h"
#include "tools/testkit/IfaceWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace updatetest {

namespace {

constexpr int kText = 26, kInteger = 18, kTime = 0x25, kState = 16;

// The description is written to bytes and loaded back, so BlockWriter and the replicas work from
// the same loaded tables.
std::unique_ptr<CMicexIface> UpdateIface()
{
    using testkit::F;
    testkit::IfaceDescription d;
    d.name = QStringLiteral("Broker");
    d.tables = {
        testkit::TableDescription{QStringLiteral("UPDATE_INFO"), {}, 0, {},
            {F("UPDATEID", 16, kText, true), F("NAME", 32, kText), F("FILENAME", 32, kText),
             F("VERSION", 16, kText), F("RELEASE", 16, kText), F("PLATFORM", 8, kText),
             F("DESCRIPTION", 64, kText), F("TOTALBLOCKS", 4, kInteger), F("SIZE", 4, kInteger),
             F("CRC", 4, kInteger), F("IMPORTANCE", 4, kInteger), F("TIME", 8, kTime), F("ROWSTATE", 1, kState)}},
        testkit::TableDescription{QStringLiteral("UPDATE_DATA"), {}, 0, {},
            {F("UPDATEID", 16, kText, true), F("BLOCKID", 4, kInteger, true), F("DATA", 16384, kText),
             F("CRC", 4, kInteger)}},
    };
    const QByteArray bytes = testkit::WriteIfaceDescription(d);
    auto iface = std::make_unique<CMicexIface>();
    iface->Load(bytes.constData(), bytes.constData() + bytes.size());
    return iface;
}

// The list keeps plain pointers into iface, which must outlive it: m_iface is declared before
// m_tables, so the tables are destroyed first.
void Bind(CTableList& list, const CMicexIface& iface, const char* table)
{
    list.m_pIface = &iface;
    list.m_pTable = iface.FindTable(QString::fromLatin1(table));
    ASSERT_NE(list.m_pTable, nullptr) << table;
    list.m_nTableCode = list.m_pTable->m_nTableCode;
    list.m_bPositional = list.m_pTable->m_bAttribute1;
    list.m_bClearAllowed = list.m_pTable->m_bAttribute2;
    list.m_nIfaceMode = 2;
}

void Apply(CTableList& list, const testkit::BlockWriter& w)
{
    const QByteArray block = w.Block();
    const char* cursor = block.constData();
    ASSERT_EQ(list.ParseData(cursor, block.constData() + block.size(), 0), 1) << list.m_strError.toStdString();
}

} // namespace

UpdateSlots::UpdateSlots(int slotCount) : m_count(slotCount), m_iface(UpdateIface()) {}

// Defined here because the header only declares CMicexIface, and unique_ptr needs the full type to
// delete it.
UpdateSlots::~UpdateSlots() = default;

UpdateSlots::Tables& UpdateSlots::At(int slot)
{
    auto& t = m_tables[slot];
    if (!t) {
        t = std::make_unique<Tables>();
        Bind(t->info, *m_iface, "UPDATE_INFO");
        Bind(t->data, *m_iface, "UPDATE_DATA");
    }
    return *t;
}

void UpdateSlots::Offer(int slot, const testkit::RowValues& values)
{
    Tables& t = At(slot);
    testkit::BlockWriter w(*t.info.m_pTable, false);
    w.FullRow(values);
    Apply(t.info, w);
}

void UpdateSlots::SendFile(int slot, const QString& updateId, const QByteArray& file, int chunks,
                           const ChunkFaults& faults)
{
    Tables& t = At(slot);
    struct Row {
        int blockId;
        QByteArray hex;
        uint32_t crc;
    };
    std::vector<Row> rows;
    // Rounded up so the chunks cover the file: 10 bytes in 3 chunks give 4, 4 and 2. With 6 bytes
    // in 5 chunks the last two are empty.
    const qsizetype per = chunks > 0 ? (file.size() + chunks - 1) / chunks : 0;
    for (int i = 0; i < chunks; ++i) {
        const QByteArray bytes = file.mid(i * per, per);
        // Faults count chunks from 0 while block ids start at firstBlockId, so corrupt = 0 hits
        // block 1 by default. The check value covers the raw bytes, not their digits.
        Row r{faults.firstBlockId + i, bytes.toHex(), CLUpdateData::CheckValue(bytes)};
        if (i == faults.corrupt)
            r.crc ^= 0x00010000;
        if (i == faults.badDigits && !r.hex.isEmpty())
            r.hex[0] = 'x';
        // Later chunks keep their ids: missing = 1 of three leaves blocks 1 and 3.
        if (i == faults.missing)
            continue;
        rows.push_back(r);
    }
    if (faults.reversed)
        std::reverse(rows.begin(), rows.end());
    testkit::BlockWriter w(*t.data.m_pTable, false);
    // The check value goes out as a signed integer: 0xFFFFFFFF becomes -1.
    for (const Row& r : rows)
        w.FullRow({{"UPDATEID", updateId}, {"BLOCKID", r.blockId}, {"DATA", QString::fromLatin1(r.hex)},
                   {"CRC", int64_t(int32_t(r.crc))}});
    Apply(t.data, w);
    if (faults.repeated >= 0) {
        // Keyed rows cannot hold one block id twice through a block; a
        // description with other key fields could, so the twin is added to
        // the list directly.
        const int blockId = faults.firstBlockId + faults.repeated;
        for (qsizetype i = 0; i < t.data.GetCount(); ++i) {
            const auto* row = dynamic_cast<const CLUpdateData*>(t.data.GetAt(i));
            if (row && row->UPDATEID == updateId && row->BLOCKID == blockId) {
                // The replica deletes the copy with its other rows. Without the break the loop
                // would reach each new twin, match it and never end.
                t.data.AddTail(new CLUpdateData(*row));
                break;
            }
        }
    }
}

CTableList& UpdateSlots::Data(int slot)
{
    return At(slot).data;
}

bool UpdateSlots::SlotExists(int index) const
{
    return index >= 0 && index < m_count && std::find(m_removed.begin(), m_removed.end(), index) == m_removed.end();
}

// Null for a removed slot or one not yet used. Both replicas are made together, so after Offer
// alone UpdateDataRows gives an empty list, not null.
const CObListEx* UpdateSlots::UpdateInfoRows(int index) const
{
    const auto it = m_tables.find(index);
    return SlotExists(index) && it != m_tables.end() ? &it->second->info : nullptr;
}

const CObListEx* UpdateSlots::UpdateDataRows(int index) const
{
    const auto it = m_tables.find(index);
    return SlotExists(index) && it != m_tables.end() ? &it->second->data : nullptr;
}

QString UpdateSlots::RemoteServer(int index) const
{
    const auto it = m_servers.find(index);
    return it == m_servers.end() ? QString() : it->second;
}

void UpdateSlots::SetUpdateDownloadMode(bool on)
{
    // Switching on rebuilds the set from the slots that exist now and keeps earlier requests;
    // switching off clears both.
    m_downloadMode.clear();
    if (!on) {
        m_requested.clear();
        return;
    }
    for (int i = 0; i < m_count; ++i)
        if (SlotExists(i))
            m_downloadMode.insert(i);
}

bool UpdateSlots::RequestUpdateData(int index)
{
    if (!SlotExists(index))
        return false;
    // Recorded before the callback, which may itself call SendFile.
    m_requested.insert(index);
    if (m_onRequest)
        m_onRequest(index);
    return true;
}

size_t EventCount()
{
    QMutexLocker lock(&EventListLock);
    return EventList.size();
}

QStringList EventsSince(size_t first)
{
    QMutexLocker lock(&EventListLock);
    QStringList lines;
    for (size_t i = first; i < EventList.size(); ++i)
        lines.append(EventList[i]->EVENT);
    return lines;
}

QByteArray Pattern(qsizetype n)
{
    QByteArray b(n, Qt::Uninitialized);
    // The i / 977 term shifts the 256-byte cycle of i * 31: byte 0 is 0, byte 1024 is 1.
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char((i * 31 + i / 977) & 0xFF);
    return b;
}

} // namespace updatetest
