// MetaStock folders as another program or a damaged disk may leave them:
// MASTER, EMASTER and XMASTER of any bytes (or missing), listed the way the
// security picker lists a folder, then a new security entered into it.
//
// Input: a byte of switches (bits 0 to 2: MASTER, EMASTER and XMASTER
// exist; bit 3: their names in capitals; bit 4: enter a new security; bit
// 5: then save it again with other fields), then each existing file's bytes
// as a chunk, then for bit 5 a byte of the new fields (bit 0 opening
// prices, bits 0 and 1 open interest). Beyond the sanitizers: the list is
// numbered in order, its texts end inside their fields, every record finds
// itself by its key, an entered security is listed afterwards under its
// key and file number, and one saved again with other fields has a data
// file of rows in the layout its directory record names.
#include "support/FuzzInput.h"

#include "metastock/MsDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

namespace {

QString TemporaryRoot()
{
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/vl-fuzz-ms-XXXXXX")
                                                     : QDir::tempPath() + QStringLiteral("/vl-fuzz-ms-XXXXXX");
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(f.write(bytes) == bytes.size());
}

QDateTime Day()
{
    return QDateTime(QDate(2024, 1, 10), QTime(10, 0), Qt::UTC);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t switches = in.Byte();
    QTemporaryDir dir(TemporaryRoot());
    FUZZ_CHECK(dir.isValid());
    const bool capitals = switches & 8;
    const char* names[3][2] = {{"Master", "MASTER"}, {"EMaster", "EMASTER"}, {"XMaster", "XMASTER"}};
    for (int i = 0; i < 3; ++i)
        if (switches & (1 << i))
            WriteFile(dir.filePath(QString::fromLatin1(names[i][capitals ? 1 : 0])), in.Chunk());

    CMsDatabase db;
    const bool read = db.ReadDirectory(dir.path());
    FUZZ_CHECK(read == bool(switches & 3));
    FUZZ_CHECK(db.m_directory.size() <= size_t(kMaxMsDirectory));
    for (size_t i = 0; i < db.m_directory.size(); ++i) {
        const master_record& r = db.m_directory[i];
        FUZZ_CHECK(r.index == i);
        FUZZ_CHECK(strnlen(r.symbol, sizeof r.symbol) < sizeof r.symbol);
        FUZZ_CHECK(strnlen(r.name, sizeof r.name) < sizeof r.name);
        FUZZ_CHECK(!db.GetDataFilePath(r).isEmpty());
        (void)MsDateTimeToOleDate(float(r.firstDate % 100000000), float(r.firstTime));
        (void)MsFieldSetText(r.fieldMask);
        (void)MsLayoutFromFields(r);
        master_record found;
        FUZZ_CHECK(db.FindSecurity(r.SymbolText(), r.interval, r.timeBase, MsFieldCountOf(r.fieldMask), found));
        FUZZ_CHECK(found.index <= r.index);
        uint16_t first = 0, second = 0;
        if (i < 8)
            (void)db.ReadDataHeader(r, first, second);
    }

    if (!(switches & 16))
        return 0;
    CMsDatabase add;
    add.m_strFolder = dir.path();
    FUZZ_CHECK(add.CreateSecurityRecords(QStringLiteral("Fuzzed security name longer than sixteen"),
                                         QStringLiteral("FUZZ"), 0, QStringLiteral("5"), Day(), Day(), Day(), true,
                                         false));
    add.m_rows.push_back({1240110, 100000, 1, 2, 0.5f, 1.5f, 10, 0});
    if (!add.AddSecurity())
        return 0;
    FUZZ_CHECK(add.WriteData());
    CMsDatabase after;
    FUZZ_CHECK(after.ReadDirectory(dir.path()));
    master_record found;
    FUZZ_CHECK(after.FindSecurity(QStringLiteral("FUZZ"), 'I', 5, 7, found));
    FUZZ_CHECK(found.fileNumber == add.m_current.fileNumber);
    FUZZ_CHECK(found.fieldMask == 0xBF);

    if (!(switches & 32))
        return 0;
    // Saved again as the dialog saves a security it entered before.
    const uint8_t fields = in.Byte();
    const bool opening = fields & 1;
    const bool interest = (fields & 3) == 3;
    FUZZ_CHECK(add.CreateSecurityRecords(QStringLiteral("Fuzzed security name longer than sixteen"),
                                         QStringLiteral("FUZZ"), 0, QStringLiteral("5"), Day(), Day(), Day(), opening,
                                         interest));
    add.m_rows.push_back({1240110, 100500, 2, 3, 1.5f, 2.5f, 20, 7});
    FUZZ_CHECK(add.UpdateDirectoryRecords());
    FUZZ_CHECK(add.WriteData());
    CMsDatabase again;
    FUZZ_CHECK(again.ReadDirectory(dir.path()));
    const int count = interest ? 8 : opening ? 7 : 6;
    FUZZ_CHECK(again.FindSecurity(QStringLiteral("FUZZ"), 'I', 5, count, found));
    QFile file(again.GetDataFilePath(found));
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    FUZZ_CHECK(bytes.size() == qsizetype(4 * count * 3));
    FUZZ_CHECK(uint8_t(bytes[2]) == 3 && bytes[3] == 0);
    return 0;
}
