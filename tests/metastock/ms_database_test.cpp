// The database object over folders laid out byte by byte: directory
// reading, the security key, the data file header and rows, the record
// images of a new security, entering it into a folder, updating it in place,
// and the row times a security's interval proposes.
#include "metastock/MsDatabase.h"
#include "support/MsFixtures.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

namespace {

using namespace msfix;

// UTC keeps daylight-saving changes out of the expected values: a day added in a test is 24 hours
// on whatever machine runs it. Without a time the result is midnight.
QDateTime At(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::UTC);
}

// gtest builds a new fixture object for each test, so the folder and the database object start
// anew and nothing carries over. The tests set the database's public fields by hand where a suite
// wants a state without the calls that would normally lead to it.
class MsDatabase : public ::testing::Test {
protected:
    // What is not set here keeps the defaults of Security, which amount to a daily security of six
    // fields with mask 0x3F: the lookups below find such a record under 'D', 0, 6.
    Security Sec(int fileNumber, const char* symbol) const
    {
        Security s;
        s.fileNumber = fileNumber;
        s.symbol = symbol;
        return s;
    }
    // The directory as text, one entry per record: position, directory kind, symbol. "0:MMONE" is
    // position 0, kind M, symbol MONE, so a single comparison checks the order, the source file
    // and the numbering.
    QStringList Symbols() const
    {
        QStringList list;
        for (const master_record& r : db.m_directory)
            list << QStringLiteral("%1:%2%3").arg(r.index).arg(QChar::fromLatin1(r.kind)).arg(r.SymbolText());
        return list;
    }
    // Builds the images of a security with the dialog's settings.
    bool Create(int periodicity, const char* interval, bool opening, bool interest, const char* symbol = "ABCD",
                const QString& name = QStringLiteral("Abcd Inc"))
    {
        // The expected values further down come from these fixed settings: 10 January 2024 is
        // stored as 1240110, 10:00 as 100000 and 18:45 as 184500. The result is false when the
        // combination of settings is refused.
        return db.CreateSecurityRecords(name, QString::fromLatin1(symbol), periodicity, QString::fromLatin1(interval),
                                        At(2024, 1, 10), At(2024, 1, 10, 10, 0), At(2024, 1, 10, 18, 45), opening,
                                        interest);
    }

    Folder folder;
    // Not tied to the folder above until a test sets m_strFolder or calls ReadDirectory.
    CMsDatabase db;
};

TEST_F(MsDatabase, DirectoryListsMasterElseEMasterThenXMaster)
{
    const QString path = folder.Path();
    // Neither MASTER nor EMASTER: false, the list as it was.
    db.m_directory.resize(2);
    // The two blank entries put in beforehand show that a failed read does not clear or shorten
    // the list.
    EXPECT_FALSE(db.ReadDirectory(path));
    EXPECT_EQ(db.m_directory.size(), 2u);

    // EMASTER alone: listed, with the MASTER path in the error text.
    folder.Write(QStringLiteral("EMaster"), DirectoryFile(192, {EMasterRecord(Sec(1, "EONE"))}));
    // True although an error text is set: the return value decides, and the text merely records
    // that MASTER could not be opened. A caller that tests m_strError would take this read for a
    // failure.
    ASSERT_TRUE(db.ReadDirectory(path));
    EXPECT_EQ(Symbols(), QStringList{QStringLiteral("0:EEONE")});
    EXPECT_EQ(db.m_strError, QStringLiteral("Could not open file '%1/MASTER'").arg(path));

    // MASTER and EMASTER: MASTER's records only, XMASTER's numbered on.
    folder.Write(QStringLiteral("Master"), DirectoryFile(53, {MasterRecord(Sec(1, "MONE")), MasterRecord(Sec(2, "MTWO")),
                                                              MasterRecord(Sec(3, "MTHREE"))}));
    folder.Write(QStringLiteral("XMaster"),
                 DirectoryFile(150, {XMasterRecord(Sec(256, "XONE")), XMasterRecord(Sec(257, "XTWO"))}, true));
    // EMaster is still in the folder, yet EONE is gone from the list. MASTER's three records take
    // positions 0 to 2, so XMASTER's first becomes 3.
    ASSERT_TRUE(db.ReadDirectory(path));
    EXPECT_EQ(Symbols(), (QStringList{"0:MMONE", "1:MMTWO", "2:MMTHREE", "3:XXONE", "4:XXTWO"}));
    // ReadDirectory remembers the folder it read, which the later calls that take no path rely on.
    EXPECT_EQ(db.m_strFolder, path);
}

TEST_F(MsDatabase, FilesCutShortGiveTheirWholeRecords)
{
    // Counts of 3 and 2, files cut inside the last record of each.
    const QByteArray master = DirectoryFile(53, {MasterRecord(Sec(1, "A")), MasterRecord(Sec(2, "B")),
                                                 MasterRecord(Sec(3, "C"))});
    // A header of 53 bytes and three records make 212 bytes; without the last 10 there are two
    // whole records and 43 bytes of the third, though the header still counts 3.
    folder.Write(QStringLiteral("Master"), master.left(master.size() - 10));
    const QByteArray x = DirectoryFile(150, {XMasterRecord(Sec(256, "X")), XMasterRecord(Sec(257, "Y"))}, true);
    folder.Write(QStringLiteral("XMaster"), x.left(x.size() - 1));
    ASSERT_TRUE(db.ReadDirectory(folder.Path()));
    // XMASTER's record is numbered 2, after the records really read and not after the count of 3
    // in MASTER's header.
    EXPECT_EQ(Symbols(), (QStringList{"0:MA", "1:MB", "2:XX"}));

    // A header alone, and a header cut short: nothing listed, still true.
    folder.Write(QStringLiteral("Master"), master.left(53));
    folder.Write(QStringLiteral("XMaster"), x.left(20));
    ASSERT_TRUE(db.ReadDirectory(folder.Path()));
    EXPECT_TRUE(db.m_directory.empty());
}

TEST_F(MsDatabase, MasterNamesTakeTheEMasterLongName)
{
    Security s = Sec(4, "LONG");
    // Exactly the 16 characters that MASTER's name field holds, as a longer name looks after it
    // was cut.
    s.name = "Long Name Holdin";
    folder.Write(QStringLiteral("Master"), DirectoryFile(53, {MasterRecord(s)}));
    folder.Write(QStringLiteral("EMaster"), DirectoryFile(192, {EMasterRecord(s, "Long Name Holdings International")}));
    ASSERT_TRUE(db.ReadDirectory(folder.Path()));
    ASSERT_EQ(db.m_directory.size(), 1u);
    // The entry is still MASTER's; EMASTER lends it the name and adds no entry of its own.
    EXPECT_EQ(db.m_directory[0].kind, 'M');
    EXPECT_EQ(db.m_directory[0].NameText(), QStringLiteral("Long Name Holdings International"));
}

// The key is symbol, interval letter, time base and field count together. Two securities share the
// symbol here, so a search by symbol alone could not tell them apart.
TEST_F(MsDatabase, FindSecurityByItsKey)
{
    Security daily = Sec(1, "SBER");
    Security minutes = Sec(2, "SBER");
    minutes.interval = 'I';
    minutes.timeBase = 5;
    minutes.fields = 7;
    folder.Write(QStringLiteral("Master"), DirectoryFile(53, {MasterRecord(daily), MasterRecord(minutes)}));
    ASSERT_TRUE(db.ReadDirectory(folder.Path()));

    master_record found;
    ASSERT_TRUE(db.FindSecurity(QStringLiteral("SBER          "), 'I', 5, 7, found)) << "blank-padded symbol";
    EXPECT_EQ(found.fileNumber, 2);
    // A successful search leaves no error text behind.
    EXPECT_TRUE(db.m_strError.isEmpty());
    ASSERT_TRUE(db.FindSecurity(QStringLiteral("SBER"), 'D', 0, 6, found));
    EXPECT_EQ(found.fileNumber, 1);
    // Symbol, letter and time base fit the daily record, which has six fields; five are asked for,
    // so nothing matches.
    EXPECT_FALSE(db.FindSecurity(QStringLiteral("SBER"), 'D', 0, 5, found)) << "another field count";
    EXPECT_EQ(db.m_strError, QStringLiteral("Security not found."));

    CMsDatabase keyed(QStringLiteral("SBER"), folder.Path(), QStringLiteral("TQBR"), QStringLiteral("SBER"), 1);
    // FindCurrentSecurity takes no key: it searches with the object's own symbol and these three
    // fields, so they must be set first. With 'I', 5 and 7 it finds file 2 and not the daily
    // security.
    keyed.m_cInterval = 'I';
    keyed.m_nTimeBase = 5;
    keyed.m_nFieldCount = 7;
    ASSERT_TRUE(keyed.ReadDirectory(keyed.m_strFolder));
    ASSERT_TRUE(keyed.FindCurrentSecurity(found));
    EXPECT_EQ(found.fileNumber, 2);
    // After this the object has neither a folder nor a symbol, so the directory has to be read and
    // searched before the names are released.
    keyed.ReleaseNames();
    EXPECT_TRUE(keyed.m_strSymbol.isEmpty() && keyed.m_strFolder.isEmpty() && keyed.m_strSecBoard.isEmpty()
                && keyed.m_strSecCode.isEmpty());
}

TEST_F(MsDatabase, DataHeaderWords)
{
    master_record r;
    r.fileNumber = 7;
    // The value 99 stands in neither file written below, so a word that was not read can be told
    // from one that was.
    uint16_t first = 99, second = 99;
    db.m_strFolder = folder.Path();
    EXPECT_FALSE(db.ReadDataHeader(r, first, second));
    EXPECT_EQ(db.m_strError, QStringLiteral("Could not open file '%1'").arg(folder.File(QStringLiteral("F7.DAT"))));
    // Three bytes, one short of the two 16-bit words of a header. The call still returns true, so
    // its result alone does not say that the words were filled; a caller has to give them a
    // starting value.
    folder.Write(QStringLiteral("F7.dat"), QByteArray("\x00\x00\x05", 3));
    ASSERT_TRUE(db.ReadDataHeader(r, first, second));
    EXPECT_EQ(second, 99) << "a short header leaves the values";
    // Both words are stored low byte first: 02 00 is 2, and 05 01 is 0x105, or 261.
    folder.Write(QStringLiteral("F7.dat"), QByteArray("\x02\x00\x05\x01", 4));
    ASSERT_TRUE(db.ReadDataHeader(r, first, second));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 0x105);
}

// An empty folder once meant the root of the file system: a security saved
// from a dialog whose Folder box was cleared wrote Master, EMaster and F1.dat there.
TEST_F(MsDatabase, NoFolderNamedIsAnErrorAndNoFileIsTouched)
{
    master_record r;
    r.fileNumber = 1;
    uint16_t first = 0, second = 0;
    // Each entry is one public call that would touch the folder; the loop below asks the same
    // refusal and the same text of them.
    const struct {
        const char* what;
        std::function<bool()> call;
    } calls[] = {
        {"ReadDirectory", [&] { return db.ReadDirectory(QStringLiteral("  ")); }},
        {"ReadDataHeader", [&] { return db.ReadDataHeader(r, first, second); }},
        {"AddSecurity", [&] { return db.AddSecurity(); }},
        {"UpdateDirectoryRecords", [&] { return db.UpdateDirectoryRecords(); }},
        {"WriteData", [&] { return db.WriteData(); }},
    };
    // Valid record images are built first, so that the calls which write a security have one to
    // write and are left with the missing folder as the reason to fail.
    ASSERT_TRUE(db.CreateSecurityRecords(QStringLiteral("Sber"), QStringLiteral("SBER"), 1, QString(),
                                         At(2026, 1, 5), At(2026, 1, 5, 10), At(2026, 1, 5, 18), true, false));
    for (const auto& c : calls) {
        db.m_strFolder.clear();
        // Emptied before each call, so a text left by the call before cannot pass for this one's.
        db.m_strError.clear();
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(db.m_strError, QStringLiteral("No folder is named for the MetaStock files.")) << c.what;
    }
    // An empty folder gives an empty path and not "/Master", which would lie in the root.
    EXPECT_TRUE(MsFolderFile(QString(), QStringLiteral("Master")).isEmpty());
    EXPECT_TRUE(MsDataFilePath(QStringLiteral("/"), r).startsWith(u'/')) << "the root named outright stays the root";
}

TEST_F(MsDatabase, RecordImagesOfTheSettings)
{
    // The settings on the left, then what they must give: accepted or not, the number of fields in
    // a row, the row layout, the interval letter and the time base.
    struct Case {
        int periodicity;
        const char* interval;
        bool opening, interest, ok;
        int fields, layout;
        char letter;
        uint16_t timeBase;
    };
    // Intraday rows have a time field, so with equal flags they are one field longer than daily
    // ones: 6, 7, 8 against 5, 6, 7. Ticks stay at four fields even with both flags set. "5 min"
    // gives time base 5, while a daily security ignores its interval text and gets 0. The unknown
    // periodicity has an empty interval and so ends up as ticks.
    const Case cases[] = {
        {0, "0", true, true, true, 4, 3, 'I', 0},      // ticks: date, time, close, volume
        {0, "5 min", false, false, true, 6, 5, 'I', 5},
        {0, "15", true, false, true, 7, 7, 'I', 15},
        {0, "1", true, true, true, 8, 9, 'I', 1},
        {1, "5", false, false, true, 5, 4, 'D', 0},
        {1, "", true, false, true, 6, 6, 'D', 0},
        {2, "", true, true, true, 7, 8, 'W', 0},
        {3, "", false, true, false, 0, 0, 'M', 0},     // open interest needs opening prices
        {0, "5", false, true, false, 0, 0, 'I', 5},
        {9, "", true, false, true, 4, 3, 'I', 0},      // an unknown periodicity is intraday
    };
    for (const Case& c : cases) {
        // A filler no setting produces: a byte that is still 0x55 afterwards was not written.
        db.m_master.fill('\x55');
        const auto before = db.m_master;
        EXPECT_EQ(Create(c.periodicity, c.interval, c.opening, c.interest), c.ok) << c.periodicity << c.interval;
        // Checked for refused settings too: field count and layout then drop to 0 although the
        // record images stay as they were.
        EXPECT_EQ(db.m_nFieldCount, c.fields) << c.periodicity << c.interval;
        EXPECT_EQ(db.m_nLayout, c.layout) << c.periodicity << c.interval;
        if (!c.ok) {
            EXPECT_EQ(db.m_master, before) << "images untouched";
            continue;
        }
        const QByteArray m(db.m_master.data(), 53), e(db.m_emaster.data(), 192);
        EXPECT_EQ(m[0], '\x55') << "the file number byte is kept";
        // The interval letter is at offset 33 of a MASTER record; the time base follows as a word
        // at 34, and at 62 in EMASTER.
        EXPECT_EQ(m[33], c.letter);
        EXPECT_EQ(Word(m, 34), c.timeBase);
        EXPECT_EQ(Word(e, 62), c.timeBase);
        // The record length byte: a field takes four bytes, so six fields give 24.
        EXPECT_EQ(uint8_t(m[3]), 4 * c.fields);
        EXPECT_EQ(uint8_t(e[7]), MsLayoutMask(c.layout)) << "EMASTER's mask of the written row";
    }

    // Field by field, a daily security with a name longer than 16 characters.
    ASSERT_TRUE(Create(1, "", true, false, "SBER", QStringLiteral("Sberbank of Russia ordinary")));
    const QByteArray m(db.m_master.data(), 53), e(db.m_emaster.data(), 192);
    // After the file number come 'e', a zero, the row length 0x18 (24 bytes) and the field count
    // 6.
    EXPECT_EQ(m.mid(1, 6), QByteArray("e\0\x18\x06\0\0", 6));
    EXPECT_EQ(m.mid(7, 16), QByteArray("Sberbank of Russ"));
    // MASTER keeps dates as Microsoft binary floats, EMASTER as IEEE ones, hence the conversion
    // here and none for the Float reads below. The number is (year - 1900) * 10000 + month * 100 +
    // day: 124 * 10000 + 110 is 1240110. With no rows, first and last date are both the settings'
    // date.
    EXPECT_EQ(MbfToIeee(Dword(m, 25)), 1240110.0f);
    EXPECT_EQ(MbfToIeee(Dword(m, 29)), 1240110.0f);
    // MASTER fills the 14 characters of the symbol with blanks, EMASTER with zeros, so symbols
    // from the two files cannot be compared byte for byte.
    EXPECT_EQ(m.mid(36, 17), QByteArray("SBER          \x20\x20\0", 17));
    EXPECT_EQ(e.left(2), QByteArray("66"));
    EXPECT_EQ(e[6], 6);
    EXPECT_EQ(e.mid(11, 14), QByteArray("SBER\0\0\0\0\0\0\0\0\0\0", 14));
    EXPECT_EQ(e.mid(32, 16), QByteArray("Sberbank of Russ"));
    EXPECT_EQ(e[60], 'D');
    EXPECT_EQ(Float(e, 64), 1240110.0f);
    EXPECT_EQ(Float(e, 72), 1240110.0f);
    // Times are hours, minutes and seconds run together as one number: 10:00:00 is 100000 and
    // 18:45:00 is 184500.
    EXPECT_EQ(Float(e, 80), 100000.0f);
    EXPECT_EQ(Float(e, 84), 184500.0f);
    EXPECT_EQ(QByteArray(e.constData() + 139), QByteArray("Sberbank of Russia ordinary"));
    ASSERT_TRUE(Create(1, "", true, false, "SBER", QStringLiteral("Short")));
    // The images still held the long name of the call before. A name that fits into 16 characters
    // must clear the field, or the old one would be shown for the new security.
    EXPECT_EQ(QByteArray(db.m_emaster.data() + 139, 45), QByteArray(45, '\0')) << "no long name";
}

TEST_F(MsDatabase, DataFileWrittenFromTheRowsAndCutAfterTheLast)
{
    // Set by hand in place of AddSecurity: WriteData takes the file's name from the file number,
    // F3.DAT here, and the row layout from the field mask. 0x3F means six fields, so a row is 24
    // bytes.
    db.m_strFolder = folder.Path();
    db.m_current.fileNumber = 3;
    db.m_current.fieldMask = 0x3F;
    db.m_current.interval = 'D';
    db.m_bModified = 1;
    ASSERT_TRUE(db.WriteData());
    EXPECT_EQ(folder.Read(QStringLiteral("F3.DAT")), QByteArray("\0\0\x01\0", 4) + QByteArray(20, '\0'))
        << "no rows: the header row alone, counting 1";
    // The modified flag is cleared by a successful write; the refused one below leaves it set.
    EXPECT_EQ(db.m_bModified, 0);

    // A longer file before: nothing of it stays behind the last row.
    folder.Write(QStringLiteral("F3.DAT"), QByteArray(24 * 10, '\x7F'));
    db.m_rows = {{1240110, 0, 1, 2, 0.5f, 1.5f, 100, 0}, {1240111, 0, 2, 3, 1, 2, 200, 0}};
    ASSERT_TRUE(db.WriteData());
    const QByteArray bytes = folder.Read(QStringLiteral("F3.DAT"));
    // The file held 240 bytes before and now has 72: the header row and two rows. Its second word
    // counts the header too, so it says 3.
    ASSERT_EQ(bytes.size(), 24 * 3);
    EXPECT_EQ(Word(bytes, 2), 3);
    EXPECT_EQ(MbfToIeee(Dword(bytes, 24 + 4)), 1.0f) << "open follows the date";
    // Row two begins at 48, after the header and the first row, and volume is the sixth field, 20
    // bytes in.
    EXPECT_EQ(MbfToIeee(Dword(bytes, 48 + 20)), 200.0f);

    // Rows the header cannot count, and rows no layout writes: refused.
    db.m_rows.resize(kMaxMsRows + 1, db.m_rows.back());
    db.m_bModified = 1;
    // The header counts the rows plus one in 16 bits, so 65534 rows, counted as 65535, are the
    // most it can express. The check has to come before the file is opened for writing, as the old
    // content must survive the refusal.
    EXPECT_FALSE(db.WriteData());
    EXPECT_EQ(db.m_bModified, 1);
    EXPECT_TRUE(db.m_strError.contains(QStringLiteral("65534"))) << qPrintable(db.m_strError);
    EXPECT_EQ(folder.Read(QStringLiteral("F3.DAT")), bytes) << "the file as it was";
    // Back to a number of rows that fits, so that the field mask is left as the reason for the
    // refusal.
    db.m_rows.resize(1);
    db.m_current.fieldMask = 0x19;
    EXPECT_FALSE(db.WriteData());
    EXPECT_FALSE(db.m_strError.isEmpty());
}

TEST_F(MsDatabase, UpdateRewritesTheSecurityAndRaisesTheChangeCounters)
{
    Security other = Sec(1, "OTHER"), mine = Sec(2, "ABCD");
    // EMASTER spells the symbol with blanks, MASTER with zeros: the same symbol.
    QByteArray mineE = EMasterRecord(mine);
    // The symbol starts at 11 in EMASTER and at 36 in MASTER; after the four letters of ABCD ten
    // characters of padding remain, from 15 and from 40.
    PutText(mineE, 15, QByteArray(10, ' '));
    QByteArray mineM = MasterRecord(mine);
    PutText(mineM, 40, QByteArray(10, '\0'));
    QByteArray master = DirectoryFile(53, {MasterRecord(other), mineM});
    // Adding 300000 gives 0x800493D0, beyond the largest signed 32-bit value, so the sum must be
    // made on unsigned numbers.
    PutDword(master, 49, 0x7FFFFFF0u);   // near the top: the counter wraps
    folder.Write(QStringLiteral("Master"), master);
    folder.Write(QStringLiteral("EMaster"), DirectoryFile(192, {EMasterRecord(other), mineE}));
    // The update has to give the file its write permission back before it can change it; the last
    // check of this part looks for that.
    QFile::setPermissions(folder.File(QStringLiteral("Master")), QFileDevice::ReadOwner);

    db.m_strFolder = folder.Path();
    // The record images carry no file number of their own, as CreateSecurityRecords does not write
    // that byte. The update takes it from the current record.
    db.m_current.fileNumber = 2;
    ASSERT_TRUE(Create(1, "", true, false, "ABCD", QStringLiteral("Renamed")));
    db.m_rows = {{1240110, 0, 1, 1, 1, 1, 1, 0}, {1240215, 0, 1, 1, 1, 1, 1, 0}};
    ASSERT_TRUE(db.UpdateDirectoryRecords()) << qPrintable(db.m_strError);

    const QByteArray m = folder.Read(QStringLiteral("Master")), e = folder.Read(QStringLiteral("EMaster"));
    // One update raises the change counter in MASTER's header by 300000. EMASTER's header shows
    // the same value in two places, at 49 and at 188.
    EXPECT_EQ(Dword(m, 49), 0x7FFFFFF0u + 300000u);
    EXPECT_EQ(Dword(e, 188), Dword(m, 49));
    EXPECT_EQ(Dword(e, 49), Dword(m, 49));
    EXPECT_EQ(m.mid(53, 53), MasterRecord(other)) << "the other security untouched";
    // MASTER's second record: one header and one record, 53 bytes each, come before it.
    const master_record updated = NormalizeMasterRecord(1, m.mid(106, 53));
    EXPECT_EQ(updated.NameText(), QStringLiteral("Renamed"));
    EXPECT_EQ(updated.fileNumber, 2) << "the current record's file number";
    EXPECT_EQ(updated.firstDate, 20240110);
    EXPECT_EQ(updated.lastDate, 20240215) << "the last row's date";
    const master_record updatedE = NormalizeEMasterRecord(1, e.mid(192 * 2, 192));
    EXPECT_EQ(updatedE.fileNumber, 2);
    EXPECT_EQ(updatedE.lastDate, 20240215);
    EXPECT_TRUE(QFile::permissions(folder.File(QStringLiteral("Master"))) & QFileDevice::WriteOwner);

    // A security the folder does not hold; a folder without EMASTER.
    ASSERT_TRUE(Create(1, "", true, false, "NONE"));
    // The images now name a symbol that neither file lists; an update does not enter it as a new
    // security.
    EXPECT_FALSE(db.UpdateDirectoryRecords());
    EXPECT_EQ(db.m_strError, QStringLiteral("Security not found."));
    QFile::remove(folder.File(QStringLiteral("EMaster")));
    // The symbol is still the unlisted one, but the missing file is what gets reported: the files
    // are opened before the security is looked for.
    EXPECT_FALSE(db.UpdateDirectoryRecords());
    EXPECT_EQ(db.m_strError, QStringLiteral("Could not open file '%1'").arg(folder.File(QStringLiteral("EMASTER"))));
}

// The directory names the dates of the rows written, whatever first date the
// settings propose: a security set to start on 16 December whose rows are
// the 14th and 15th has those as its first and last dates in MASTER and
// EMASTER, never a first date after its last. Rows kept out of order give
// the dates they span; a security without rows keeps the settings' date.
TEST_F(MsDatabase, TheDirectoryNamesTheDatesOfTheRowsWritten)
{
    struct Case {
        const char* what;
        std::vector<float> dates;
        int32_t first, last;
    };
    // The settings propose 16 December 2026. A row date of 1261214 is 14 December 2026 and appears
    // in the normalized record as 20261214. A row dated 0 is left out of the span; otherwise it
    // would become the first date.
    const Case cases[] = {
        {"rows before the settings' first date", {1261214, 1261215}, 20261214, 20261215},
        {"rows after it", {1261228, 1270105}, 20261228, 20270105},
        {"rows kept out of order", {1261215, 1261210, 1261212}, 20261210, 20261215},
        {"a row whose date is none", {1261215, 0, 1261214}, 20261214, 20261215},
        {"no rows", {}, 20261216, 20261216},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder here;
        CMsDatabase made;
        made.m_strFolder = here.Path();
        ASSERT_TRUE(made.CreateSecurityRecords(QStringLiteral("Brenvik"), QStringLiteral("BRVK"), 1, QString(),
                                               At(2026, 12, 16), At(2026, 12, 16, 10), At(2026, 12, 16, 18), true,
                                               false));
        // The rows go in before AddSecurity, which is what enters the security with their dates.
        // WriteData comes last, since it needs the file number AddSecurity gave to m_current.
        for (const float date : c.dates)
            made.m_rows.push_back({date, 0, 1, 2, 0.5f, 1.5f, 10, 0});
        ASSERT_TRUE(made.AddSecurity()) << qPrintable(made.m_strError);
        ASSERT_TRUE(made.WriteData()) << qPrintable(made.m_strError);
        // The first record follows a header of the record's own size: 53 bytes in MASTER, 192 in
        // EMASTER.
        const master_record m = NormalizeMasterRecord(0, here.Read(QStringLiteral("MASTER")).mid(53, 53));
        const master_record e = NormalizeEMasterRecord(0, here.Read(QStringLiteral("EMASTER")).mid(192, 192));
        EXPECT_EQ(std::pair(m.firstDate, m.lastDate), std::pair(c.first, c.last)) << "MASTER";
        EXPECT_EQ(std::pair(e.firstDate, e.lastDate), std::pair(c.first, c.last)) << "EMASTER";
        EXPECT_EQ(std::pair(made.m_current.firstDate, made.m_current.lastDate), std::pair(c.first, c.last));

        // Changed in place, the rows' dates again.
        made.m_rows.push_back({1270301, 0, 1, 2, 0.5f, 1.5f, 10, 0});
        // The added row of 1 March 2027 is later than the others, so it moves the last date and
        // leaves the first.
        ASSERT_TRUE(made.UpdateDirectoryRecords()) << qPrintable(made.m_strError);
        const master_record changed = NormalizeMasterRecord(0, here.Read(QStringLiteral("MASTER")).mid(53, 53));
        // The security that had no rows now has this single one: its date replaces the settings'
        // 16 December as the first date too.
        EXPECT_EQ(changed.firstDate, c.dates.empty() ? 20270301 : c.first);
        EXPECT_EQ(changed.lastDate, 20270301);
        const master_record changedE = NormalizeEMasterRecord(0, here.Read(QStringLiteral("EMASTER")).mid(192, 192));
        EXPECT_EQ(changedE.firstDate, changed.firstDate);
        EXPECT_EQ(changedE.lastDate, 20270301);
    }
}

TEST_F(MsDatabase, NewSecurityTakesTheNextFileNumber)
{
    // MASTER's largest number is 3, EMASTER's 5: the new security gets 6.
    folder.Write(QStringLiteral("Master"), DirectoryFile(53, {MasterRecord(Sec(3, "A")), MasterRecord(Sec(1, "B"))}));
    folder.Write(QStringLiteral("EMaster"), DirectoryFile(192, {EMasterRecord(Sec(5, "A")), EMasterRecord(Sec(1, "B"))}));
    db.m_strFolder = folder.Path();
    ASSERT_TRUE(Create(1, "", true, false, "NEW"));
    ASSERT_TRUE(db.AddSecurity()) << qPrintable(db.m_strError);
    // One more than the largest number found in either file. Taking MASTER's alone would give 4,
    // and both files have to agree on the number of the data file.
    EXPECT_EQ(db.m_current.fileNumber, 6);
    // Positions count from 0, so the third entry is 2.
    EXPECT_EQ(db.m_current.index, 2);
    EXPECT_EQ(db.m_current.fieldMask, 0x3F);
    EXPECT_EQ(db.m_current.SymbolText(), QStringLiteral("NEW"));
    const QByteArray m = folder.Read(QStringLiteral("Master")), e = folder.Read(QStringLiteral("EMaster"));
    EXPECT_EQ(Word(m, 0), 3);
    EXPECT_EQ(Word(e, 0), 3);
    // The new record is appended as the third. The file number is the first byte of a MASTER
    // record and the third byte of an EMASTER one.
    EXPECT_EQ(uint8_t(m[53 * 3]), 6);
    EXPECT_EQ(uint8_t(e[192 * 3 + 2]), 6);

    // The same key again is refused: one security, one entry.
    EXPECT_FALSE(db.AddSecurity());
    EXPECT_FALSE(db.m_strError.isEmpty());
    EXPECT_EQ(Word(folder.Read(QStringLiteral("Master")), 0), 3);

    // Number 255 taken: no number left.
    folder.Write(QStringLiteral("Master"), DirectoryFile(53, {MasterRecord(Sec(255, "A"))}));
    ASSERT_TRUE(Create(1, "", true, false, "FULL"));
    // The number is a single byte in MASTER and the next one would be 256. Gaps are not filled: 2
    // to 4 are unused here and the security is refused all the same.
    EXPECT_FALSE(db.AddSecurity());
    EXPECT_TRUE(db.m_strError.contains(QStringLiteral("no free"))) << qPrintable(db.m_strError);
}

TEST_F(MsDatabase, NewSecurityMakesTheMissingDirectoryFiles)
{
    db.m_strFolder = folder.Path();
    ASSERT_TRUE(Create(0, "5", true, false, "NEW"));
    ASSERT_TRUE(db.AddSecurity()) << qPrintable(db.m_strError);
    // Numbers start at 1 in a folder without a directory.
    EXPECT_EQ(db.m_current.fileNumber, 1);
    EXPECT_EQ(folder.Read(QStringLiteral("MASTER")).size(), 53 * 2);
    EXPECT_EQ(folder.Read(QStringLiteral("EMASTER")).size(), 192 * 2);

    // A folder with EMASTER alone: the MASTER made for it lists its securities too.
    Folder eonly;
    // Number 4 is taken in EMASTER, so the new security gets 5 even though there is no MASTER to
    // ask.
    eonly.Write(QStringLiteral("EMASTER"), DirectoryFile(192, {EMasterRecord(Sec(4, "OLD"))}));
    CMsDatabase other;
    other.m_strFolder = eonly.Path();
    ASSERT_TRUE(other.CreateSecurityRecords(QStringLiteral("New"), QStringLiteral("NEW"), 1, QString(), At(2024, 1, 10),
                                            At(2024, 1, 10), At(2024, 1, 10), true, false));
    ASSERT_TRUE(other.AddSecurity()) << qPrintable(other.m_strError);
    EXPECT_EQ(other.m_current.fileNumber, 5);
    EXPECT_FALSE(eonly.Exists(QStringLiteral("EMaster"))) << "the file is found in its own spelling";
    ASSERT_TRUE(other.ReadDirectory(eonly.Path()));
    // ReadDirectory prefers MASTER as soon as there is one. Had the new MASTER listed NEW alone,
    // OLD would have vanished from the folder's list.
    ASSERT_EQ(other.m_directory.size(), 2u);
    EXPECT_EQ(other.m_directory[0].kind, 'M');
    EXPECT_EQ(other.m_directory[0].SymbolText(), QStringLiteral("OLD"));
    EXPECT_EQ(other.m_directory[0].fileNumber, 4);
    EXPECT_EQ(other.m_directory[0].fieldMask, 0x3F);
    EXPECT_EQ(other.m_directory[1].SymbolText(), QStringLiteral("NEW"));
}

// The folder a new security is entered into is made when it is missing; a
// name that is a file cannot be made a folder and says so.
TEST_F(MsDatabase, NewSecurityMakesItsMissingFolder)
{
    // Two levels are missing, data and daily below it; AddSecurity makes both.
    db.m_strFolder = folder.File(QStringLiteral("data/daily"));
    ASSERT_TRUE(Create(1, "", true, false, "NEW"));
    ASSERT_TRUE(db.AddSecurity()) << qPrintable(db.m_strError);
    db.m_rows = {{1240110, 0, 10, 11, 9, 10.5f, 100, 0}};
    ASSERT_TRUE(db.WriteData()) << qPrintable(db.m_strError);
    EXPECT_EQ(QDir(db.m_strFolder).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("EMASTER"), QStringLiteral("F1.DAT"), QStringLiteral("MASTER")}));

    folder.Write(QStringLiteral("plain"), "x");
    CMsDatabase blocked;
    blocked.m_strFolder = folder.File(QStringLiteral("plain"));
    ASSERT_TRUE(blocked.CreateSecurityRecords(QStringLiteral("New"), QStringLiteral("NEW"), 1, QString(),
                                              At(2024, 1, 10), At(2024, 1, 10), At(2024, 1, 10), true, false));
    EXPECT_FALSE(blocked.AddSecurity());
    // The error names the folder, and the plain file that stands in its place keeps its content.
    EXPECT_EQ(blocked.m_strError, QStringLiteral("Could not create the folder '%1'").arg(blocked.m_strFolder));
    EXPECT_EQ(folder.Read(QStringLiteral("plain")), QByteArray("x"));
}

// Each row layout the writer makes, read back as the chart engines read it:
// the directory record's mask and the rows as they were typed.
TEST_F(MsDatabase, EveryLayoutRoundTrips)
{
    struct Case {
        int periodicity;
        const char* interval;
        bool opening, interest;
        int layout;
    };
    // One case for each layout from 3 to 9.
    const Case cases[] = {{0, "0", false, false, 3}, {1, "", false, false, 4}, {0, "5", false, false, 5},
                          {1, "", true, false, 6},   {0, "5", true, false, 7},  {3, "", true, true, 8},
                          {0, "1", true, true, 9}};
    int n = 0;
    for (const Case& c : cases) {
        // The seven securities share one folder, so each needs its own symbol. Field counts do
        // repeat among them.
        const QString symbol = QStringLiteral("SYM%1").arg(++n);
        ASSERT_TRUE(Create(c.periodicity, c.interval, c.opening, c.interest, symbol.toLatin1().constData()));
        ASSERT_EQ(db.m_nLayout, c.layout);
        db.m_strFolder = folder.Path();
        // The same object writes each security; rows left from the case before would go into the
        // next data file.
        db.m_rows.clear();
        for (int r = 0; r < 3; ++r) {
            UNIDATA row;
            // Each column of each row gets a value of its own, 100 * (row + 1) + column: the third
            // column of the second row is 202. Swapped or shifted columns would show in the
            // comparison. Date and time are then replaced by real ones, the time just where the
            // layout has that column.
            for (int col = 0; col < MsLayoutFieldCount(c.layout); ++col)
                row.SetField(MsLayoutField(c.layout, col), float(100 * (r + 1) + col));
            row.date = 1240110 + r;
            if (MsLayoutField(c.layout, 1) == MsTime)
                row.time = 100000 + 500 * r;
            db.m_rows.push_back(row);
        }
        ASSERT_TRUE(db.AddSecurity()) << qPrintable(db.m_strError);
        ASSERT_TRUE(db.WriteData());

        // A second object that knows nothing but the folder, so what it finds must have come from
        // the files.
        CMsDatabase reader;
        ASSERT_TRUE(reader.ReadDirectory(folder.Path()));
        master_record found;
        ASSERT_TRUE(reader.FindSecurity(symbol, db.m_cInterval, db.m_nTimeBase, db.m_nFieldCount, found));
        EXPECT_EQ(MsLayoutFromFields(found), c.layout);
        EXPECT_EQ(found.lastDate, 20240112);
        QFile file(reader.GetDataFilePath(found));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        std::vector<UNIDATA> rows;
        EXPECT_EQ(ReadMsDataRows(file, found.fieldMask, [&](const UNIDATA& r) { rows.push_back(r); return true; }),
                  MsReadResult::Complete);
        // Exact equality works because the values are small whole numbers, which both float
        // formats hold without rounding.
        EXPECT_EQ(rows, db.m_rows) << "layout " << c.layout;
    }
}

TEST_F(MsDatabase, AHandMadeUpperCaseFolderReads)
{
    Security s = Sec(1, "UPPER");
    folder.Write(QStringLiteral("MASTER"), DirectoryFile(53, {MasterRecord(s)}));
    folder.Write(QStringLiteral("F1.DAT"), DataFile(0x3F, {{1240110, 0, 1, 2, 0.5f, 1.5f, 10, 0}}));
    ASSERT_TRUE(db.ReadDirectory(folder.Path()));
    ASSERT_EQ(db.m_directory.size(), 1u);
    uint16_t first = 0, rowsPlusOne = 0;
    ASSERT_TRUE(db.ReadDataHeader(db.m_directory[0], first, rowsPlusOne));
    // One row and the header row.
    EXPECT_EQ(rowsPlusOne, 2);
    // ReadData takes no argument: it opens the file of the current record, which therefore has to
    // be chosen first.
    db.m_current = db.m_directory[0];
    ASSERT_TRUE(db.ReadData());
    ASSERT_EQ(db.GetRowCount(), 1);
    EXPECT_EQ(db.m_rows[0].close, 1.5f);
    // Written back under the name it has.
    db.m_rows[0].close = 2.5f;
    ASSERT_TRUE(db.WriteData());
    // A second file in another spelling would leave two versions of the rows in a folder that
    // tells cases apart.
    EXPECT_FALSE(folder.Exists(QStringLiteral("F1.dat")));
    EXPECT_EQ(MbfToIeee(Dword(folder.Read(QStringLiteral("F1.DAT")), 24 + 16)), 2.5f);
}

// The tested row stands for the one at the index, so it is compared with its two neighbours and
// not with the row it replaces.
TEST_F(MsDatabase, ChronologyIsStrict)
{
    db.m_rows = {{1240110, 100000, 0, 0, 0, 0, 0, 0}, {1240110, 100500, 0, 0, 0, 0, 0, 0},
                 {1240110, 101000, 0, 0, 0, 0, 0, 0}};
    struct Case {
        int index;
        float date, time;
        bool inOrder;
    };
    // The rows are at 10:00, 10:05 and 10:10. For index 1 the time must lie strictly between 10:00
    // and 10:10: 10:02 fits, while either end is a duplicate. The first row has no lower limit and
    // the last no upper one. 1241340 would be day 40 of month 13.
    const Case cases[] = {
        {1, 1240110, 100200, true},  {1, 1240110, 100000, false},   // equal to the row before
        {1, 1240110, 101000, false}, {0, 1240109, 235959, true},
        {2, 1240111, 0, true},       {2, 1240110, 100500, false},
        {1, 1241340, 100200, false},                                 // no valid date
    };
    for (const Case& c : cases)
        EXPECT_EQ(db.CheckChronology(c.index, {c.date, c.time, 0, 0, 0, 0, 0, 0}), c.inOrder)
            << c.index << ' ' << c.date << ' ' << c.time;
}

TEST_F(MsDatabase, NextPeriodTimeByInterval)
{
    struct Case {
        int periodicity;
        const char* interval;
        QDateTime from, next;
    };
    // Each result lies strictly after the time given, so a time already on a boundary moves on by
    // a full period: 1 January goes to 1 April by quarters. Intraday times go up to the next
    // multiple of the interval, 10:07:30 to 10:10 for five minutes; ticks move by one second.
    const Case cases[] = {
        {1, "", At(2024, 1, 10, 15, 30), At(2024, 1, 11)},
        {2, "", At(2024, 1, 10), At(2024, 1, 14)},            // Wednesday: the Sunday after
        {2, "", At(2024, 1, 14), At(2024, 1, 21)},            // a Sunday: the next one
        {3, "", At(2023, 12, 15), At(2024, 1, 1)},
        {4, "", At(2023, 11, 20), At(2024, 1, 1)},
        {4, "", At(2024, 1, 1), At(2024, 4, 1)},
        {5, "", At(2024, 6, 30), At(2025, 1, 1)},
        {0, "5", At(2024, 1, 10, 10, 7, 30), At(2024, 1, 10, 10, 10)},
        {0, "60", At(2024, 1, 10, 23, 30), At(2024, 1, 11, 0, 0)},
        {0, "0", At(2024, 1, 10, 10, 7, 30), At(2024, 1, 10, 10, 7, 31)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Create(c.periodicity, c.interval, true, false));
        EXPECT_EQ(db.NextPeriodTime(c.from), c.next) << c.periodicity << c.interval << qPrintable(c.from.toString());
    }
    // Offset 33 is the interval letter. Changing it alone changes the answer, so the period is
    // read from the record image. An unknown letter gives 30 December 1899, day zero of OLE dates,
    // as the value for no time.
    db.m_master[33] = 'Z';
    EXPECT_EQ(db.NextPeriodTime(At(2024, 1, 10)), At(1899, 12, 30));
}

} // namespace

// A folder made here, as any MetaStock reader finds it: MetaStock's own
// names in capitals on disk, a Cyrillic name as its code page 1251 bytes,
// and the rows as they were typed. A folder an earlier run named in mixed
// case keeps those names.
class MsFolderNames : public MsDatabase {
protected:
    // Enters a daily security with its rows (date, open, high, low, close,
    // volume) into the folder.
    void Add(const Folder& into, const QString& name, const char* symbol, std::vector<UNIDATA> rows)
    {
        // A new object for each security: it has no memory of earlier ones, so the next file
        // number must come from the folder itself.
        CMsDatabase writer;
        writer.m_strFolder = into.Path();
        ASSERT_TRUE(writer.CreateSecurityRecords(name, QString::fromLatin1(symbol), 1, QString(), At(2024, 1, 10),
                                                 At(2024, 1, 10, 10, 0), At(2024, 1, 10, 18, 45), true, false));
        writer.m_rows = std::move(rows);
        ASSERT_TRUE(writer.AddSecurity()) << qPrintable(writer.m_strError);
        ASSERT_TRUE(writer.WriteData()) << qPrintable(writer.m_strError);
    }
    // The names as the disk spells them, sorted, so a test sees both the case of the letters and
    // any file too many.
    static QStringList OnDisk(const Folder& f) { return QDir(f.Path()).entryList(QDir::Files, QDir::Name); }

    // Prices in halves and quarters are exact in binary, so the rows can be compared for equality
    // after the way through the file's float format.
    const std::vector<UNIDATA> m_sber{{1240110, 0, 250.5f, 252.25f, 249.75f, 251.5f, 12000, 0},
                                      {1240111, 0, 251.5f, 253, 250, 252.75f, 8000, 0}};
    const std::vector<UNIDATA> m_gazp{{1240110, 0, 160, 161.5f, 159.25f, 160.75f, 3000, 0}};
};

TEST_F(MsFolderNames, ANewFolderGetsMetaStocksOwnNames)
{
    Add(folder, QStringLiteral("Сбербанк ао"), "SBER", m_sber);
    Add(folder, QStringLiteral("Gazprom"), "GAZP", m_gazp);
    EXPECT_EQ(OnDisk(folder), (QStringList{QStringLiteral("EMASTER"), QStringLiteral("F1.DAT"), QStringLiteral("F2.DAT"),
                                           QStringLiteral("MASTER")}));

    // The records' bytes where the file formats put them.
    const QByteArray sberName("\xD1\xE1\xE5\xF0\xE1\xE0\xED\xEA \xE0\xEE");
    const QByteArray m = folder.Read(QStringLiteral("MASTER")), e = folder.Read(QStringLiteral("EMASTER"));
    ASSERT_EQ(m.size(), 53 * 3);
    ASSERT_EQ(e.size(), 192 * 3);
    // The name takes 11 bytes in code page 1251, one for each character, and five blanks fill the
    // field.
    EXPECT_EQ(m.mid(53 + 7, 16), sberName.leftJustified(16, ' ')) << "MASTER: the name, blank-padded";
    EXPECT_EQ(m.mid(53 + 36, 4), QByteArray("SBER"));
    EXPECT_EQ(uint8_t(m[53]), 1) << "file number";
    EXPECT_EQ(e.mid(192 + 32, 11), sberName) << "EMASTER: the name";
    EXPECT_EQ(e.mid(192 + 11, 5), QByteArray("SBER\0", 5));
    EXPECT_EQ(uint8_t(e[192 * 2 + 2]), 2) << "GAZP's file number";
    const QByteArray f1 = folder.Read(QStringLiteral("F1.DAT"));
    ASSERT_EQ(f1.size(), 24 * 3) << "a header row and two rows of six fields";
    EXPECT_EQ(Word(f1, 2), 3);
    // Close is the fifth field, 16 bytes into a row; the first row starts at 24, after the header
    // row.
    EXPECT_EQ(MbfToIeee(Dword(f1, 24 + 16)), 251.5f) << "the first row's close";
    EXPECT_EQ(MbfToIeee(Dword(f1, 48 + 20)), 8000.0f) << "the second row's volume";

    // And through the terminal's own reader, exactly.
    CMsDatabase reader;
    ASSERT_TRUE(reader.ReadDirectory(folder.Path()));
    ASSERT_EQ(reader.m_directory.size(), 2u);
    EXPECT_EQ(reader.m_directory[0].NameText(), QStringLiteral("Сбербанк ао"));
    for (const auto& [symbol, rows] : {std::pair{"SBER", &m_sber}, std::pair{"GAZP", &m_gazp}}) {
        master_record found;
        ASSERT_TRUE(reader.FindSecurity(QString::fromLatin1(symbol), 'D', 0, 6, found)) << symbol;
        reader.m_current = found;
        ASSERT_TRUE(reader.ReadData());
        // The same reader loads both securities, so ReadData has to replace the rows it held and
        // not add to them.
        EXPECT_EQ(reader.m_rows, *rows) << symbol;
    }
}

TEST_F(MsFolderNames, AFolderOfOtherSpellingsKeepsThem)
{
    Add(folder, QStringLiteral("Сбербанк ао"), "SBER", m_sber);
    // Renamed after the first security is written, so the second meets a folder whose files
    // already have names in mixed case.
    for (const auto& [from, to] : {std::pair{"MASTER", "Master"}, std::pair{"EMASTER", "EMaster"},
                                   std::pair{"F1.DAT", "F1.dat"}})
        ASSERT_TRUE(QFile::rename(folder.File(QString::fromLatin1(from)), folder.File(QString::fromLatin1(to))));
    Add(folder, QStringLiteral("Gazprom"), "GAZP", m_gazp);
    CMsDatabase reader;
    ASSERT_TRUE(reader.ReadDirectory(folder.Path()));
    master_record found;
    ASSERT_TRUE(reader.FindSecurity(QStringLiteral("SBER"), 'D', 0, 6, found));
    reader.m_current = found;
    ASSERT_TRUE(reader.ReadData());
    reader.m_rows.push_back({1240112, 0, 252, 254, 251, 253, 9000, 0});
    // This rewrites the data file and leaves the directory alone. Its name must come from the file
    // that is there, or a second one, F1.DAT, would appear beside F1.dat.
    ASSERT_TRUE(reader.WriteData());
    EXPECT_EQ(OnDisk(folder), (QStringList{QStringLiteral("EMaster"), QStringLiteral("F1.dat"), QStringLiteral("F2.dat"),
                                           QStringLiteral("Master")}))
        << "the files there keep their names; the new data file is spelled as the one there";
    // The header row, the two rows from before and the one added.
    EXPECT_EQ(folder.Read(QStringLiteral("F1.dat")).size(), 24 * 4);
}

// A folder another program wrote in small letters gets its new files in
// small letters, byte for byte what a folder in capitals gets.
TEST_F(MsFolderNames, AFolderInSmallLettersGetsItsNewFilesInSmallLetters)
{
    // The yardstick: it goes through the same steps as the other folder apart from the renaming.
    Folder capitals;
    for (const Folder* f : {&folder, &capitals})
        Add(*f, QStringLiteral("Сбербанк ао"), "SBER", m_sber);
    for (const char* name : {"MASTER", "EMASTER", "F1.DAT"})
        ASSERT_TRUE(QFile::rename(folder.File(QString::fromLatin1(name)),
                                  folder.File(QString::fromLatin1(name).toLower())));
    // The security is added after the renaming, so the two directory files are extended under
    // their small names and F2 is a file made new.
    for (const Folder* f : {&folder, &capitals})
        Add(*f, QStringLiteral("Gazprom"), "GAZP", m_gazp);
    EXPECT_EQ(OnDisk(folder), (QStringList{QStringLiteral("emaster"), QStringLiteral("f1.dat"), QStringLiteral("f2.dat"),
                                           QStringLiteral("master")}));
    for (const auto& [small, large] : {std::pair{"master", "MASTER"}, std::pair{"emaster", "EMASTER"},
                                       std::pair{"f1.dat", "F1.DAT"}, std::pair{"f2.dat", "F2.DAT"}}) {
        const QByteArray bytes = folder.Read(QString::fromLatin1(small));
        // Two empty results would compare equal, so the content is asked for first.
        EXPECT_FALSE(bytes.isEmpty()) << small;
        EXPECT_EQ(bytes, capitals.Read(QString::fromLatin1(large))) << small;
    }
    // Its directory is read whatever the case.
    CMsDatabase reader;
    ASSERT_TRUE(reader.ReadDirectory(folder.Path()));
    ASSERT_EQ(reader.m_directory.size(), 2u);
    master_record found;
    // GAZP was entered after the renaming: finding it shows that the entry went into the files in
    // small letters.
    ASSERT_TRUE(reader.FindSecurity(QStringLiteral("GAZP"), 'D', 0, 6, found));
    reader.m_current = found;
    ASSERT_TRUE(reader.ReadData());
    EXPECT_EQ(reader.m_rows, m_gazp);
}
