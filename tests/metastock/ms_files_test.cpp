// The byte rules of MetaStock files: MBF singles, CYYMMDD dates and HHMMSS
// times, the three directory record normalisers, the field masks and row
// layouts, and data rows read back from their bytes.
#include "metastock/MsDataSource.h"
#include "metastock/MsFiles.h"
#include "support/MsFixtures.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <bit>
#include <cmath>
#include <limits>

namespace {

using namespace msfix;

// Tests compare bit patterns where float equality is too loose: 0.0f == -0.0f holds, but their
// bits differ, so a stray sign on zero shows up here.
uint32_t Bits(float v)
{
    return std::bit_cast<uint32_t>(v);
}

TEST(MsNumbers, MbfAndIeeeSinglesConvertBothWays)
{
    // Each pair is checked in both directions. The MBF exponent byte is the IEEE exponent plus 2
    // and the sign moves from bit 31 to bit 23: 1.0 has IEEE exponent 127, so its top byte is 129,
    // or 0x81, and -1.0 adds 0x00800000.
    struct Case {
        uint32_t ieee;
        uint32_t mbf;
    };
    const Case cases[] = {
        {0x00000000u, 0x00000000u},   // 0 stays 0
        {0x3F800000u, 0x81000000u},   // 1.0
        {0xBF800000u, 0x81800000u},   // -1.0 keeps its sign
        {0x40490FDBu, 0x82490FDBu},   // pi: the mantissa travels unchanged
        {0x49976170u, 0x95176170u},   // 1240110, a CYYMMDD date
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IeeeToMbf(std::bit_cast<float>(c.ieee)), c.mbf) << std::hex << c.ieee;
        EXPECT_EQ(Bits(MbfToIeee(c.mbf)), c.ieee) << std::hex << c.mbf;
    }
}

TEST(MsNumbers, ValuesOutsideEitherRangeAreZeroOrTheLargest)
{
    // MBF exponent bytes 0 to 2 hold nothing an IEEE single can show.
    for (uint32_t mbf : {0x00123456u, 0x01000000u, 0x02800001u})
        EXPECT_EQ(Bits(MbfToIeee(mbf)), 0u) << std::hex << mbf;
    // A NaN has no MBF form and becomes plain zero, so it cannot turn into a huge price in a file.
    EXPECT_EQ(IeeeToMbf(std::numeric_limits<float>::quiet_NaN()), 0u);
    EXPECT_EQ(IeeeToMbf(std::numeric_limits<float>::denorm_min()), 0u);
    // Zero has one MBF pattern here: the sign of -0.0f is dropped rather than written to bit 23.
    EXPECT_EQ(IeeeToMbf(-0.0f), 0u);
    // Above the MBF range: the largest value of the sign, never a wrap to a tiny one.
    EXPECT_EQ(IeeeToMbf(std::numeric_limits<float>::infinity()), 0xFF7FFFFFu);
    // The IEEE exponent 254 plus 2 is 256, which no longer fits the exponent byte and would wrap
    // to 0. The result is clamped instead, and the sign bit makes it 0xFFFFFFFF where the positive
    // limit is 0xFF7FFFFF.
    EXPECT_EQ(IeeeToMbf(-std::numeric_limits<float>::max()), 0xFFFFFFFFu);
    // The round trip loses size, since exponent byte 0xFF reads back as IEEE exponent 253. The
    // check therefore asks only for a value that is still very large.
    EXPECT_GT(MbfToIeee(IeeeToMbf(std::numeric_limits<float>::max())), 1e37f);
}

TEST(MsNumbers, DatesAndTimesOfTheFiles)
{
    // The leading digits count years from 1900: 1240110 splits into 124, 01 and 10, giving
    // 2024-01-10. The time 93000 is 09:30:00, its leading zero lost in the number.
    EXPECT_EQ(MsDateTimeToOleDate(1240110, 93000), QDateTime(QDate(2024, 1, 10), QTime(9, 30), Qt::UTC));
    EXPECT_EQ(MsDateTimeToOleDate(991231, 0), QDateTime(QDate(1999, 12, 31), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(MsDateTimeToOleDate(1240110, 235999).time(), QTime(23, 59, 59)) << "seconds capped at 59";
    // Month 13 and day 32 fail as calendar dates. Infinity and 3.0e9 are beyond a 32-bit int, so
    // they must be rejected before any such conversion, which C++ leaves undefined for them.
    for (float bad : {1241310.0f, 1240132.0f, std::numeric_limits<float>::infinity(), 3.0e9f})
        EXPECT_FALSE(MsDateTimeToOleDate(bad, 0).isValid()) << bad;
    EXPECT_FALSE(MsDateTimeToOleDate(1240110, 250000).isValid()) << "hour 25";

    const MsDateTime ms = OleDateToMsDateTime(QDateTime(QDate(2024, 1, 10), QTime(9, 30, 15), Qt::UTC));
    EXPECT_EQ(ms.date, 1240110.0f);
    EXPECT_EQ(ms.time, 93015.0f);
    const MsDateTime invalid = OleDateToMsDateTime(QDateTime());
    // This is what the CYYMMDD arithmetic gives when year, month and day are all -1: the year part
    // is -1 - 1900 = -1901. The total, -19010101, is beyond 2^24, where a float cannot hold every
    // integer, so the cast rounds the expected value too.
    EXPECT_EQ(invalid.date, float((-1901 * 100 - 1) * 100 - 1));
    EXPECT_EQ(invalid.time, -10101.0f);
    const MsMbfDateTime mbf = OleDateToMbfDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(MbfToIeee(mbf.date), 1000101.0f);
    // Midnight is the number 0, whose MBF form is four zero bytes.
    EXPECT_EQ(mbf.time, 0u);

    EXPECT_EQ(MsIntDateToOleDate(20240110), QDateTime(QDate(2024, 1, 10), QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(MsIntDateToOleDate(20240230).isValid());
}

TEST(MsRecords, MasterRecordNormalised)
{
    Security s;
    s.fileNumber = 12;
    s.symbol = "ABCD";   // ten blanks follow in the file
    s.name = "Abcd Inc";
    s.firstDate = 991231;
    s.lastDate = 1240110;
    // The index is handed in by the caller and is separate from the file number, which comes from
    // the record: 7 and 12 here.
    const master_record r = NormalizeMasterRecord(7, MasterRecord(s));
    EXPECT_EQ(r.index, 7);
    EXPECT_EQ(r.kind, 'M');
    EXPECT_EQ(r.fileNumber, 12);
    // A MASTER record stores a field count and no mask, so this mask has to be derived from the
    // count and the interval.
    EXPECT_EQ(r.fieldMask, 0x3F) << "6 daily fields";
    EXPECT_EQ(r.interval, 'D');
    EXPECT_EQ(r.SymbolText(), QStringLiteral("ABCD"));
    EXPECT_EQ(r.NameText(), QStringLiteral("Abcd Inc"));
    // CYYMMDD becomes YYYYMMDD by adding 19000000: 991231 + 19000000 = 19991231.
    EXPECT_EQ(r.firstDate, 19991231);
    EXPECT_EQ(r.lastDate, 20240110);
    EXPECT_EQ(r.firstTime, 0);
    EXPECT_EQ(MsDataFileName(r), QStringLiteral("F12.DAT"));

    // Each date in the century its digits name, a first date after the
    // last one too: one number never reads as two years.
    s.firstDate = 1261216;
    s.lastDate = 1261215;
    const master_record after = NormalizeMasterRecord(0, MasterRecord(s));
    EXPECT_EQ(after.firstDate, 20261216);
    EXPECT_EQ(after.lastDate, 20261215);
    // The EMASTER path stores its dates as IEEE singles instead of MBF but must follow the same
    // century rule.
    const master_record afterE = NormalizeEMasterRecord(0, EMasterRecord(s));
    EXPECT_EQ(afterE.firstDate, 20261216);
    EXPECT_EQ(afterE.lastDate, 20261215);
    s.firstDate = 1240105;
    // Without the century digit 240110 means 1924, even beside a first date in 2024; neither date
    // is used to correct the other.
    s.lastDate = 240110;
    EXPECT_EQ(NormalizeMasterRecord(0, MasterRecord(s)).firstDate, 20240105);
    EXPECT_EQ(NormalizeMasterRecord(0, MasterRecord(s)).lastDate, 19240110);

    // A symbol that fills its 14 bytes keeps them all; a short view gives an empty record.
    s.symbol = "ABCDEFGHIJKLMN";
    EXPECT_EQ(NormalizeMasterRecord(0, MasterRecord(s)).SymbolText(), QStringLiteral("ABCDEFGHIJKLMN"));
    // The record is 53 bytes long, so 52 is one too few. File number 0 instead of 12 shows that
    // nothing was taken from the partial record.
    EXPECT_EQ(NormalizeMasterRecord(0, MasterRecord(s).left(52)).fileNumber, 0);
}

TEST(MsRecords, MasterFieldCountsStandForOneBitTable)
{
    // The count alone is ambiguous. Six daily fields give 0x3F, with open and no time, while six
    // intraday fields give 0x9F, with time and no open. Counts outside the table give mask 0.
    struct Case {
        int count;
        char interval;
        uint8_t mask;
    };
    const Case cases[] = {
        {0, 'D', 0x00}, {9, 'D', 0x00}, {5, 'D', 0x1F}, {6, 'D', 0x3F}, {7, 'W', 0x7F}, {8, 'D', 0xFF},
        {4, 'I', 0x99}, {6, 'I', 0x9F}, {7, 'I', 0xBF}, {8, 'I', 0xFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MsMaskOfFieldCount(c.count, c.interval), c.mask) << c.count << c.interval;
        if (c.mask) {
            // The reader's mask and the writer's layout must agree for the same count, or rows
            // would be written in one order and read back in another.
            EXPECT_EQ(MsMaskOfFieldCount(c.count, c.interval), MsLayoutMask(MsLayoutFromCount(c.count, c.interval)))
                << "the mask of the row the writer makes for " << c.count << c.interval;
        }
    }
}

TEST(MsRecords, EMasterAndXMasterRecordsNormalised)
{
    Security s;
    // A number above 127 shows that the byte is read as unsigned; as a signed char 200 would come
    // out as -56.
    s.fileNumber = 200;
    s.mask = 0xBF;
    s.interval = 'I';
    s.timeBase = 5;
    s.symbol = "SBER";
    s.name = "Sberbank ordina";
    master_record e = NormalizeEMasterRecord(3, EMasterRecord(s));
    EXPECT_EQ(e.kind, 'E');
    EXPECT_EQ(e.fileNumber, 200);
    EXPECT_EQ(e.fieldMask, 0xBF);
    EXPECT_EQ(e.timeBase, 5);
    EXPECT_EQ(e.NameText(), QStringLiteral("Sberbank ordina"));
    EXPECT_EQ(e.lastDate, 20240110);
    // The long name, when set, is the name.
    e = NormalizeEMasterRecord(3, EMasterRecord(s, "Sberbank ordinary shares, Moscow Exchange"));
    EXPECT_EQ(e.NameText(), QStringLiteral("Sberbank ordinary shares, Moscow Exchange"));
    // A 16-byte name ends with its field even when bytes follow it.
    s.name = "ABCDEFGHIJKLMNOP";
    QByteArray raw = EMasterRecord(s);
    // The name field covers bytes 32 to 47, so this byte follows the sixteenth letter with no zero
    // between. The reader has to stop at the field's width.
    raw[48] = 'Z';
    EXPECT_EQ(NormalizeEMasterRecord(0, raw).NameText(), QStringLiteral("ABCDEFGHIJKLMNOP"));

    // 300 does not fit in one byte, where it would wrap to 44. XMASTER keeps the file number in a
    // 16-bit word.
    s.fileNumber = 300;
    s.name = QByteArray(45, 'N');
    const master_record x = NormalizeXMasterRecord(9, XMasterRecord(s));
    EXPECT_EQ(x.kind, 'X');
    EXPECT_EQ(x.fileNumber, 300);
    EXPECT_EQ(x.fieldMask, 0xBF);
    EXPECT_EQ(x.NameText().size(), 45);
    // These dates come from the fixture's default arguments, already YYYYMMDD integers; the float
    // dates of the security are not used for this kind.
    EXPECT_EQ(x.firstDate, 20240102);
    EXPECT_EQ(x.firstTime, 93000);
    EXPECT_EQ(x.lastTime, 183000);
    EXPECT_EQ(MsDataFileName(x), QStringLiteral("F300.MWD"));
}

TEST(MsRecords, CodePage1251TextsBothWays)
{
    Security s;
    // In this code page each Cyrillic letter is one byte, so four letters take four bytes of the
    // symbol field.
    s.symbol = QByteArray("\xD1\xC1\xC5\xD0");   // СБЕР
    const master_record r = NormalizeMasterRecord(0, MasterRecord(s));
    EXPECT_EQ(r.SymbolText(), QStringLiteral("СБЕР"));
    master_record w;
    w.SetSymbol(QStringLiteral("СБЕР  "));
    // The two trailing blanks given to the setter are gone, so a symbol compares equal however it
    // was padded.
    EXPECT_EQ(QByteArray(w.symbol), s.symbol);
    // Padding counts bytes after encoding: 4 letters plus 10 blanks fill the 14-byte field. A
    // longer symbol is cut at 14.
    EXPECT_EQ(PadMsSymbol(QStringLiteral("СБЕР")), s.symbol + QByteArray(10, ' '));
    EXPECT_EQ(PadMsSymbol(QStringLiteral("ABCDEFGHIJKLMNOPQ")), QByteArray("ABCDEFGHIJKLMN"));
}

TEST(MsLayouts, CodesByFieldCountAndInterval)
{
    // The mask bits are date 0x01, high 0x02, low 0x04, close 0x08, volume 0x10, open 0x20, open
    // interest 0x40 and time 0x80. So 0x99 is date, close, volume and time. A mask that matches no
    // known row, such as 0x03, gives layout 0.
    struct Case {
        uint8_t mask;
        char interval;
        int layout;
        const char* fields;
    };
    const Case cases[] = {
        {0x19, 'D', 1, "d,c,v"},
        {0x99, 'I', 3, "d,t,c,v"},
        {0x1F, 'D', 4, "d,h,l,c,v"},
        {0x9F, 'I', 5, "d,t,h,l,c,v"},
        {0x3F, 'D', 6, "d,o,h,l,c,v"},
        {0xBF, 'I', 7, "d,t,o,h,l,c,v"},
        {0x7F, 'W', 8, "d,o,h,l,c,v,oi"},
        {0xFF, 'D', 9, "d,t,o,h,l,c,v,oi"},
        {0x03, 'D', 0, "d,h"},
    };
    for (const Case& c : cases) {
        master_record r;
        r.fieldMask = c.mask;
        r.interval = c.interval;
        EXPECT_EQ(MsLayoutFromFields(r), c.layout) << std::hex << int(c.mask);
        // The text follows row order and not bit order: time has the highest bit but is listed
        // second.
        EXPECT_EQ(MsFieldSetText(c.mask), QString::fromLatin1(c.fields)) << std::hex << int(c.mask);
        if (c.layout >= 3) {
            EXPECT_EQ(MsLayoutMask(c.layout), c.mask) << "the writer's byte for layout " << c.layout;
        }
    }
    EXPECT_EQ(MsLayoutMask(2), 0x39) << "date, open, close, volume";
    EXPECT_EQ(MsLayoutMask(0), 0);
    EXPECT_EQ(MsLayoutField(5, 1), MsTime);
    // Positions count from 0 and layout 5 has six fields, so 5 is the last valid position and 6
    // gives -1.
    EXPECT_EQ(MsLayoutField(5, 6), -1);
}

TEST(MsRows, FieldsSitInRowOrderWhateverTheirBits)
{
    // date, open, high, low, close, volume of mask 0x3F, laid out by hand.
    const float values[] = {1240110, 10.5f, 12, 9.25f, 11, 1500};
    QByteArray bytes(24, '\0');
    for (int i = 0; i < 6; ++i)
        PutDword(bytes, 4 * i, IeeeToMbf(values[i]));
    // Open has a higher bit than volume yet sits right after the date, at offset 4. Walking the
    // mask from its lowest bit would read 10.5 as the high.
    const UNIDATA row = MsRowFromBytes(bytes.constData(), 0x3F);
    EXPECT_EQ(row.date, 1240110.0f);
    EXPECT_EQ(row.open, 10.5f);
    EXPECT_EQ(row.high, 12.0f);
    EXPECT_EQ(row.low, 9.25f);
    EXPECT_EQ(row.close, 11.0f);
    EXPECT_EQ(row.volume, 1500.0f);
    EXPECT_EQ(row.time, 0.0f) << "no time bit";
    EXPECT_EQ(row.openInterest, 0.0f);

    // All eight: the time second, open interest last.
    UNIDATA all{1240110, 93000, 1, 2, 3, 4, 5, 6};
    QByteArray eight(32, '\0');
    // The writer gets a bare pointer and no size, so the caller must provide 4 bytes for each mask
    // bit: 32 for 0xFF.
    MsRowToBytes(all, 0xFF, eight.data());
    EXPECT_EQ(MbfToIeee(Dword(eight, 4)), 93000.0f);
    EXPECT_EQ(MbfToIeee(Dword(eight, 28)), 6.0f);
    EXPECT_EQ(MsRowFromBytes(eight.constData(), 0xFF), all);
}

TEST(MsRows, DataFilesReadToTheirCount)
{
    const UNIDATA a{1240110, 0, 1, 2, 3, 4, 5, 0}, b{1240111, 0, 2, 3, 4, 5, 6, 0};
    struct Case {
        QByteArray bytes;
        MsReadResult result;
        size_t rows;
    };
    // The header is as long as a row and is included in the count: two rows of 24 bytes make a
    // 72-byte file with 3 at offset 2.
    const QByteArray full = DataFile(0x3F, {a, b});
    QByteArray zeroCount = full;
    // Since the header counts itself, 0 is not an empty file but a broken header; taking 1 from it
    // would leave no usable row count.
    PutWord(zeroCount, 2, 0);
    QByteArray oneCount = full;
    PutWord(oneCount, 2, 1);
    const Case cases[] = {
        {full, MsReadResult::Complete, 2},
        {full.left(24 * 2 + 10), MsReadResult::Short, 1},   // cut inside the second row
        {oneCount, MsReadResult::Complete, 0},                // a count of 1 holds no rows
        {zeroCount, MsReadResult::BadHeader, 0},
        {full.left(10), MsReadResult::BadHeader, 0},
    };
    for (const Case& c : cases) {
        // QBuffer works on a non-const array through a pointer, so each case needs its own copy,
        // declared first so that it outlives the buffer.
        QByteArray bytes = c.bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        std::vector<UNIDATA> rows;
        EXPECT_EQ(ReadMsDataRows(buffer, 0x3F, [&](const UNIDATA& r) { rows.push_back(r); return true; }), c.result);
        // Rows read before a cut still reach the callback. The file cut to 58 bytes holds the
        // header, one whole row and 10 bytes of the next, so one row arrives and the partial one
        // does not.
        EXPECT_EQ(rows.size(), c.rows);
    }
    QByteArray bytes = full;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(ReadMsDataRows(buffer, 0, [](const UNIDATA&) { return true; }), MsReadResult::BadHeader)
        << "a mask without fields has no rows to count";
}

TEST(MsFolders, FilesFoundWhateverTheCaseOfTheirNames)
{
    Folder folder;
    folder.Write(QStringLiteral("MASTER"), "x");
    folder.Write(QStringLiteral("F1.DAT"), "x");
    // The path comes back in the spelling found on disk, not the one asked for, so it also opens
    // where file names are case-sensitive.
    EXPECT_EQ(MsFolderFile(folder.Path(), QStringLiteral("Master")), folder.File(QStringLiteral("MASTER")));
    // A folder path that already ends in a slash must not get a second one; the root folder below
    // is the same case.
    EXPECT_EQ(MsFolderFile(folder.Path() + u'/', QStringLiteral("F1.dat")), folder.File(QStringLiteral("F1.DAT")));
    EXPECT_EQ(MsFolderFile(folder.Path(), QStringLiteral("EMaster")), folder.File(QStringLiteral("EMASTER")))
        << "a missing file by MetaStock's name, in capitals";
    EXPECT_EQ(MsFolderFile(QStringLiteral("/"), QStringLiteral("xmaster")), QStringLiteral("/XMASTER"));

    master_record r;
    r.fileNumber = 1;
    CMsDataSource source;
    source.m_strFolder = folder.Path();
    source.m_record = r;
    // Filling in the folder and record by hand is not enough: both getters return an empty string
    // until the source is marked as set, as one from MakeMsDataSource is.
    EXPECT_EQ(source.GetDataFilePath(), QString()) << "not set";
    EXPECT_EQ(source.GetFolderIfSet(), QString());
    source = MakeMsDataSource(folder.Path(), r);
    EXPECT_EQ(source.GetDataFilePath(), folder.File(QStringLiteral("F1.DAT")));
    EXPECT_EQ(source.GetFolderIfSet(), folder.Path());
    r.kind = 'X';
    r.fileNumber = 300;
    EXPECT_EQ(MakeMsDataSource(QStringLiteral("/data"), r).GetDataFilePath(), QStringLiteral("/data/F300.MWD"));
    // The extension follows the record kind and not the number: file 300 is .MWD for kind X but
    // .DAT for kind E.
    r.kind = 'E';
    EXPECT_EQ(MakeMsDataSource(QStringLiteral("/data"), r).GetDataFilePath(), QStringLiteral("/data/F300.DAT"));
}

// A file made new is spelled as the folder's MetaStock files are: a folder
// another program wrote in small letters gets "f27.dat" beside "f1.dat",
// which that program finds, and never an "F27.DAT" it does not see.
TEST(MsFolders, ANewFileIsSpelledAsTheFolderSpellsItsFiles)
{
    // The case of the asked name does not matter, only that of the files present: "F2.dat" becomes
    // "F2.DAT" beside "F1.DAT". A mixed "Master" does not count as small letters, so "EMaster" is
    // made in capitals there.
    struct Case {
        QStringList files;
        const char* asked;
        const char* made;
    } const cases[] = {
        {{}, "F3.DAT", "F3.DAT"},
        {{}, "EMaster", "EMASTER"},
        {{"master", "emaster", "f1.dat"}, "F27.DAT", "f27.dat"},
        {{"master", "emaster", "f1.dat"}, "XMaster", "xmaster"},
        {{"master", "emaster", "f1.dat"}, "F300.MWD", "f300.mwd"},
        {{"master"}, "F1.DAT", "f1.dat"},          // a data file follows the directory files
        {{"f1.dat"}, "EMaster", "emaster"},        // and they follow the data files
        {{"Master", "F1.dat"}, "F2.DAT", "F2.dat"},   // the letter and the extension each
        {{"Master", "F1.dat"}, "EMaster", "EMASTER"},
        {{"master", "F1.DAT"}, "F2.dat", "F2.DAT"},
        {{"master", "F1.DAT"}, "EMaster", "emaster"},
        {{"notes.txt", "f1.txt", "fx.dat"}, "Master", "MASTER"},   // no MetaStock file among them
    };
    for (const Case& c : cases) {
        // A new temporary folder for each case keeps the files of earlier cases from deciding the
        // spelling.
        Folder folder;
        for (const QString& name : c.files)
            folder.Write(name, "x");
        EXPECT_EQ(MsFolderFile(folder.Path(), QString::fromLatin1(c.asked)), folder.File(QString::fromLatin1(c.made)))
            << c.files.join(u' ').toStdString() << ": " << c.asked;
    }
}

} // namespace
