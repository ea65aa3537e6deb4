// MetaStock data files of any bytes, read row by row the way the chart
// engines read them, then written back by the database object.
//
// Input: the field mask, then the file's bytes. Beyond the sanitizers: the
// reader delivers no more rows than the header counts (and never more than a
// data file can count), says "complete" exactly when it delivered them all,
// and rows the writer saves under a layout it writes read back unchanged.
#include "support/FuzzInput.h"

#include "metastock/MsDatabase.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace {

QString TemporaryRoot()
{
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/vl-fuzz-msdata-XXXXXX")
                                                     : QDir::tempPath() + QStringLiteral("/vl-fuzz-msdata-XXXXXX");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t mask = in.Byte();
    QByteArray bytes = in.Rest();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);

    std::vector<UNIDATA> rows;
    int counted = 0;
    const MsReadResult result = ReadMsDataRows(
        buffer, mask,
        [&](const UNIDATA& row) {
            rows.push_back(row);
            (void)MsDateTimeToOleDate(row.date, row.time);
            return true;
        },
        &counted);
    const size_t expected = counted > 0 ? size_t(std::min(counted - 1, kMaxMsRows)) : 0;
    FUZZ_CHECK(rows.size() <= expected);
    FUZZ_CHECK((result == MsReadResult::Complete) == (counted > 0 && rows.size() == expected && mask != 0));

    master_record record;
    record.fieldMask = mask;
    record.interval = (mask & 0x80) ? 'I' : 'D';
    record.fileNumber = 1;
    if (MsLayoutFromFields(record) < 3)
        return 0;
    QTemporaryDir dir(TemporaryRoot());
    FUZZ_CHECK(dir.isValid());
    CMsDatabase db;
    db.m_strFolder = dir.path();
    db.m_current = record;
    db.m_rows = rows;
    FUZZ_CHECK(db.WriteData());
    CMsDatabase back;
    back.m_strFolder = dir.path();
    back.m_current = record;
    FUZZ_CHECK(back.ReadData());
    FUZZ_CHECK(back.m_rows == rows);
    return 0;
}
