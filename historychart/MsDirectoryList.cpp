/*
 * Builds one list of security records from two index files of a folder. For each file the header
 * is read first and supplies the record count; a shared reader then appends the normalised
 * records. The size of the list serves as the running index, so the second file must be read after
 * the first.
 */
#include "historychart/MsDirectoryList.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>

namespace {

// Appends up to `count` records of the open file after its header; never
// more than the file holds, nor more than directory indexes exist.
void ReadRecords(QFile& file, int headerSize, int recordSize, int64_t count,
                 master_record (*normalize)(uint16_t, QByteArrayView), std::vector<master_record>& list)
{
    // The division drops a part record: with a 100-byte header and 100-byte records, a 350-byte
    // file holds 2.
    const int64_t held = std::max<int64_t>(0, (file.size() - headerSize) / recordSize);
    count = std::min({count, held, int64_t(kMaxMsDirectory) - int64_t(list.size())});
    if (count <= 0 || !file.seek(headerSize))
        return;
    const QByteArray all = file.read(count * recordSize);
    // The size before the insertion is the new record's index.
    for (qsizetype at = 0; at + recordSize <= all.size(); at += recordSize)
        list.push_back(normalize(uint16_t(list.size()), QByteArrayView(all).sliced(at, recordSize)));
}

} // namespace

std::vector<master_record> ReadMsDirectoryList(const QString& folder)
{
    std::vector<master_record> list;
    QFile emaster(MsFolderFile(folder, QStringLiteral("EMaster")));
    if (!emaster.open(QIODevice::ReadOnly))
        return list;
    const QByteArray header = emaster.read(kEMasterRecordSize);
    if (header.size() == kEMasterRecordSize)
        ReadRecords(emaster, kEMasterRecordSize, kEMasterRecordSize, qFromLittleEndian<uint16_t>(header.constData()),
                    NormalizeEMasterRecord, list);

    QFile xmaster(MsFolderFile(folder, QStringLiteral("XMaster")));
    if (!xmaster.open(QIODevice::ReadOnly))
        return list;
    const QByteArray xheader = xmaster.read(kXMasterRecordSize);
    if (xheader.size() == kXMasterRecordSize)
        ReadRecords(xmaster, kXMasterRecordSize, kXMasterRecordSize, qFromLittleEndian<int32_t>(xheader.constData() + 10),
                    NormalizeXMasterRecord, list);
    return list;
}
