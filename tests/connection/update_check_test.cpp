// The update check: which rows are offers, how a file is put together from
// its chunks (and when it is not written at all), and the installation's
// backup, note and script, byte for byte.
#include "support/UpdateSlots.h"

#include "connection/update/UpdateCheck.h"
#include "core/Cp1251.h"
#include "core/LogSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace updatetest;

namespace {

// Written in the form ReleaseNumber gives: "150.427" becomes 150427. A row with that release is
// therefore level with the program, and "150.428 beta" is newer by one.
constexpr int kBuild = 150427;

// Holds the slots, the environment and the list of written entries for one test. The environment
// points at m_slots and reads the clock through this, so a test can change either one between two
// calls on the same check.
class UpdateCheckTest : public ::testing::Test {
protected:
    UpdateCheckTest() : m_slots(4)
    {
        SetMainTrans(1);
        m_env.updateSlots = &m_slots;
        m_env.dataFolder = m_dir.filePath(QStringLiteral("data"));
        m_env.programPath = m_dir.filePath(QStringLiteral("bin/vormlink"));
        // Reads m_now at the time of the call, so a test moves the clock by assigning to the
        // member.
        m_env.now = [this] { return m_now; };
        m_env.versionCaption = QStringLiteral("Vormlink 2.0 (build 40)");
        m_env.currentSlot = [] { return 3; };
        m_env.buildNumber = kBuild;
    }

    QString DataFile(const QString& name) const { return QDir(m_env.dataFolder).filePath(name); }

    // Gives "<missing>" for a file that cannot be opened. A file that was never written thus
    // differs from one written with no bytes, which the empty-file test depends on.
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // A failed ASSERT leaves just this helper; the calling test runs on, with the failure
        // recorded.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // An offer of `file` from the slot, its chunks sent.
    CLUpdateInfo OfferFile(int slot, const QString& id, const QString& fileName, const QByteArray& file, int chunks,
                           const ChunkFaults& faults = {})
    {
        // The row announces the true length and chunk count. A test that wants a wrong size
        // changes the returned entry afterwards and leaves the row alone.
        m_slots.Offer(slot, {{"UPDATEID", id}, {"FILENAME", fileName}, {"RELEASE", "150.500"},
                             {"SIZE", int(file.size())}, {"TOTALBLOCKS", chunks}});
        m_slots.SendFile(slot, id, file, chunks, faults);
        // Built by hand with the four fields set below, not copied from the row. A test that needs
        // NAME, VERSION, RELEASE or PLATFORM must fill them in itself.
        CLUpdateInfo entry;
        entry.UPDATEID = id;
        entry.FILENAME = fileName;
        entry.SIZE = int32_t(file.size());
        entry.SlotIndex = slot;
        return entry;
    }

    QTemporaryDir m_dir;
    UpdateSlots m_slots;
    UpdateEnvironment m_env;
    // Receives a copy of each entry that Assemble has written. It belongs to the fixture, so
    // checks made one after another in a test add to the same list.
    UpdateEntries m_written;
    // This time names the backup folder 20160301_0945. The seconds do not take part, which leaves
    // room for a second installation within the same minute.
    QDateTime m_now{QDate(2016, 3, 1), QTime(9, 45, 30)};
};

} // namespace

TEST(ReleaseNumber, DropsDotsAndReadsDigitsUpToTheFirstBlank)
{
    // Dots vanish before the digits are read, so "1.50.428" and "150.428" both give 150428.
    // Reading stops at the first character that is no digit: "150428rc" keeps its number, while "
    // 150428" stops at once and gives 0. A number too large for 32 bits is held at INT32_MAX
    // instead of wrapping round.
    const struct {
        const char* release;
        int number;
    } cases[] = {
        {"150.427", 150427}, {"150.428 beta", 150428}, {"1.50.428", 150428}, {"150428rc", 150428},
        {"beta", 0},         {"", 0},                  {" 150428", 0},       {"99999999999", INT32_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        EXPECT_EQ(ReleaseNumber(QString::fromLatin1(c.release)), c.number);
    }
}

// Seven rows go in and two come out. The rejected ones each break one condition, so a condition
// that is dropped from the check lets its own row through and changes the count.
TEST_F(UpdateCheckTest, OffersAreNewerVisibleUpdateInstallersOfEverySlotInOrder)
{
    // 151000 is newer than 150427, so what keeps this row out is the capital U: the file name is
    // compared with case.
    m_slots.Offer(0, {{"UPDATEID", "A"}, {"FILENAME", "Update.exe"}, {"RELEASE", "151.000"}});
    // Equal to the program's own build; an offer must be strictly newer.
    m_slots.Offer(0, {{"UPDATEID", "B"}, {"FILENAME", "update.exe"}, {"RELEASE", "150.427"}});
    // Gives 150428 once the text after the blank is ignored, one above the program's build, so it
    // is the smallest step that counts as newer.
    m_slots.Offer(0, {{"UPDATEID", "C"}, {"FILENAME", "update.exe"}, {"RELEASE", "150.428 beta"},
                      {"NAME", "Terminal"}, {"SIZE", 10}});
    // This row and the next are new enough and well named; their row state alone, hidden or
    // removed, keeps them out.
    m_slots.Offer(0, {{"UPDATEID", "D"}, {"FILENAME", "update.exe"}, {"RELEASE", "151.000"}, {"ROWSTATE", 0x10}});
    m_slots.Offer(0, {{"UPDATEID", "E"}, {"FILENAME", "update.exe"}, {"RELEASE", "151.000"}, {"ROWSTATE", 0x01}});
    m_slots.Offer(0, {{"UPDATEID", "F"}, {"FILENAME", "help.chm"}, {"RELEASE", "151.000"}});
    // Slot 1 has no rows, so finding this one shows that an empty slot does not end the walk.
    m_slots.Offer(2, {{"UPDATEID", "G"}, {"FILENAME", "update.exe"}, {"RELEASE", "151.000"}});

    CUpdateCheck check(m_env, m_written);
    const UpdateEntries offers = check.CollectOffers();
    // Must stop the test on a wrong count, as the lines below index both entries.
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(offers[0]->UPDATEID, QStringLiteral("C"));
    // The row itself was offered without a slot; the check stamps the copy, and the later steps
    // use the stamp to find the slot again.
    EXPECT_EQ(offers[0]->SlotIndex, 0);
    EXPECT_EQ(offers[0]->NAME, QStringLiteral("Terminal"));
    EXPECT_EQ(offers[0]->SIZE, 10);
    EXPECT_EQ(offers[1]->UPDATEID, QStringLiteral("G"));
    EXPECT_EQ(offers[1]->SlotIndex, 2);
    EXPECT_NE(offers[1].get(), m_slots.UpdateInfoRows(2)->GetAt(0)) << "a copy, not the replica's row";
}

TEST_F(UpdateCheckTest, FileIsAssembledInBlockOrderAndWrittenWhole)
{
    // 200 KiB is 204800 bytes, or 4096 for each of the 50 chunks when split evenly.
    const QByteArray file = Pattern(200 * 1024);
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "rows last block first" : "rows in order");
        // A new slot set for each pass, so the chunks of the first pass cannot appear as repeats
        // in the second.
        UpdateSlots oneSlot(1);
        m_env.updateSlots = &oneSlot;
        oneSlot.Offer(0, {{"UPDATEID", "U1"}, {"FILENAME", "update.exe"}, {"SIZE", int(file.size())}});
        // Another file's chunks in the same table do not mix in.
        oneSlot.SendFile(0, QStringLiteral("U0"), Pattern(999), 3);
        ChunkFaults f;
        f.reversed = reversed;
        oneSlot.SendFile(0, QStringLiteral("U1"), file, 50, f);
        // 3 chunks of U0 and 50 of U1 lie in the same table, so the file id has to separate them.
        ASSERT_EQ(oneSlot.Data(0).GetCount(), 53);

        CLUpdateInfo entry;
        entry.UPDATEID = QStringLiteral("U1");
        entry.FILENAME = QStringLiteral("update.exe");
        entry.SIZE = int32_t(file.size());
        CUpdateCheck check(m_env, m_written);
        // The list is not cleared between the passes: it grows from 0 to 1 and then from 1 to 2,
        // so the growth is checked and not the size.
        const size_t before = m_written.size();
        ASSERT_EQ(check.Assemble(entry), AssemblyResult::Written);
        EXPECT_EQ(Read(DataFile(QStringLiteral("update.exe"))), file);
        EXPECT_EQ(entry.FileData.ToByteArray(), file);
        ASSERT_EQ(m_written.size(), before + 1);
        EXPECT_EQ(m_written.back()->FileData.ToByteArray(), file);
        // The list keeps an object of its own, so it stays valid when the caller's entry goes out
        // of scope at the end of the pass.
        EXPECT_NE(m_written.back().get(), &entry);
    }
}

TEST_F(UpdateCheckTest, AnyDoubtAboutTheChunksWritesNothing)
{
    // The faults damage the chunks, while sizeDelta moves the SIZE in the entry away from the true
    // length after the chunks are sent.
    struct Case {
        const char* what;
        ChunkFaults faults;
        int sizeDelta;
    };
    // Starts from the default faults and lets the caller set one field, so each row of the table
    // below differs from a sound file in a single point.
    auto faults = [](auto set) {
        ChunkFaults f;
        set(f);
        return f;
    };
    // The first four cases keep the right SIZE and spoil one chunk. The last two send sound chunks
    // but expect 9999 or 10001 bytes for a file of 10000.
    const Case cases[] = {
        {"a chunk's check value differs", faults([](ChunkFaults& f) { f.corrupt = 4; }), 0},
        {"a chunk is not hexadecimal", faults([](ChunkFaults& f) { f.badDigits = 0; }), 0},
        {"a block id comes twice", faults([](ChunkFaults& f) { f.repeated = 2; }), 0},
        {"a chunk is missing", faults([](ChunkFaults& f) { f.missing = 7; }), 0},
        {"more bytes than the size", {}, -1},
        {"fewer bytes than the size", {}, +1},
    };
    const QByteArray file = Pattern(10000);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share the table of slot 1, so each needs its own id, F1 to F6, or the chunks
        // of an earlier case would be taken for repeats.
        const QString id = QStringLiteral("F%1").arg(++n);
        CLUpdateInfo entry = OfferFile(1, id, id + QStringLiteral(".bin"), file, 10, c.faults);
        entry.SIZE += c.sizeDelta;
        CUpdateCheck check(m_env, m_written);
        const size_t events = EventCount();
        EXPECT_EQ(check.Assemble(entry), AssemblyResult::Incomplete);
        EXPECT_FALSE(QFile::exists(DataFile(entry.FILENAME)));
        // The bytes joined before the fault was found must not stay in the entry, where a caller
        // could take them for the file.
        EXPECT_TRUE(entry.FileData.IsEmpty());
        EXPECT_TRUE(m_written.empty());
        EXPECT_TRUE(EventsSince(events).isEmpty()) << "a short file is not logged";
    }
}

TEST_F(UpdateCheckTest, HiddenChunksAreLeftOutAndAnEmptyFileIsWritten)
{
    const QByteArray file = Pattern(3000);
    CLUpdateInfo entry = OfferFile(0, QStringLiteral("H"), QStringLiteral("update.exe"), file, 3);
    // A hidden or removed copy of a chunk does not count as a repeat.
    CTableList& data = m_slots.Data(0);
    for (uint8_t state : {uint8_t(0x10), uint8_t(0x01)}) {
        // Copies the second chunk with its block id and then makes the data unreadable as
        // hexadecimal. If the row state were ignored, the copy would fail the file twice over, as
        // a repeat and as bad digits.
        auto* ghost = new CLUpdateData(*dynamic_cast<const CLUpdateData*>(data.GetAt(1)));
        ghost->DATA = QStringLiteral("zz");
        ghost->m_nState = state;
        data.AddTail(ghost);
    }
    CUpdateCheck check(m_env, m_written);
    ASSERT_EQ(check.Assemble(entry), AssemblyResult::Written);
    EXPECT_EQ(Read(DataFile(QStringLiteral("update.exe"))), file);

    // No chunks exist for this id. Zero bytes joined agree with a SIZE of 0, so the result is a
    // written file of no length and not an incomplete one.
    CLUpdateInfo empty;
    empty.UPDATEID = QStringLiteral("none");
    empty.FILENAME = QStringLiteral("empty.txt");
    empty.SIZE = 0;
    ASSERT_EQ(check.Assemble(empty), AssemblyResult::Written);
    EXPECT_EQ(Read(DataFile(QStringLiteral("empty.txt"))), QByteArray());
    EXPECT_EQ(m_written.size(), 2u);
}

TEST_F(UpdateCheckTest, FileThatCannotBeWrittenIsLoggedAndNotListed)
{
    CLUpdateInfo entry = OfferFile(0, QStringLiteral("W"), QStringLiteral("update.exe"), Pattern(100), 1);
    // A folder where the file should go.
    QDir().mkpath(DataFile(QStringLiteral("update.exe")));
    CUpdateCheck check(m_env, m_written);
    const size_t events = EventCount();
    // The chunks are sound here, so the failure has its own result: Incomplete is kept for doubts
    // about the data, and it is not logged.
    EXPECT_EQ(check.Assemble(entry), AssemblyResult::WriteFailed);
    EXPECT_TRUE(m_written.empty());
    const QStringList lines = EventsSince(events);
    ASSERT_EQ(lines.size(), 1);
    // Compares the start alone, as the reason after the colon comes from the system and differs
    // between platforms.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("3: **Error** Open File Error (update.exe): "))) << lines[0].toStdString();
}

TEST(UpdateScript, ShortFormForTheProgramsOwnNameLongFormOtherwise)
{
    // The script ends the running program, uses ping as a short pause, runs the installer and
    // starts the program again. The word call matters: without it, cmd would not come back from
    // changereg.cmd to the last line.
    EXPECT_EQ(UpdateScriptText(QStringLiteral("Vormlink.exe")),
              QStringLiteral("@echo off\r\ntaskkill /f /im Vormlink.exe\r\nping 127.0.0.1\r\nupdate.exe\r\n"
                             "if exist changereg.cmd call changereg.cmd\r\nVormlink.exe\r\n"));
    // The name is compared without case, but the script repeats it exactly as it was given.
    EXPECT_EQ(UpdateScriptText(QStringLiteral("VORMLINK.EXE")),
              QStringLiteral("@echo off\r\ntaskkill /f /im VORMLINK.EXE\r\nping 127.0.0.1\r\nupdate.exe\r\n"
                             "if exist changereg.cmd call changereg.cmd\r\nVORMLINK.EXE\r\n"));
    // Without ".exe" this is a different name, so the installed Vormlink.exe is copied over it and
    // then deleted before the start, and the program comes up under the name it had.
    EXPECT_EQ(UpdateScriptText(QStringLiteral("vormlink")),
              QStringLiteral("@echo off\r\ntaskkill /f /im vormlink\r\nping 127.0.0.1\r\nupdate.exe\r\n"
                             "if exist changereg.cmd call changereg.cmd\r\ncopy Vormlink.exe vormlink\r\n"
                             "del Vormlink.exe\r\nvormlink\r\n"));
}

TEST(UpdateNote, NamesTheBackedUpAndNewVersionsAndTheChannel)
{
    CLUpdateInfo e;
    e.NAME = QStringLiteral("Vormlink");
    e.VERSION = QStringLiteral("2.0");
    e.RELEASE = QStringLiteral("150.428");
    // Just "Win64", spelled exactly so, adds "x64". Other values still leave the blank after the
    // release, which is part of the expected text.
    const struct {
        const char* platform;
        const char* newVersion;
    } cases[] = {{"Win64", "Vormlink 2.0.150.428 x64"}, {"win64", "Vormlink 2.0.150.428 "}, {"", "Vormlink 2.0.150.428 "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        e.PLATFORM = QString::fromLatin1(c.platform);
        EXPECT_EQ(UpdateNoteText(QStringLiteral("Vormlink 2.0"), e, QStringLiteral("01: gate.example:15005")),
                  QStringLiteral("Backed up version: Vormlink 2.0\r\nNew version:       ") + QLatin1String(c.newVersion)
                      + QStringLiteral("\r\nChannel:           01: gate.example:15005\r\n"));
    }
}

TEST_F(UpdateCheckTest, InstallBacksUpTheProgramWritesTheNoteAndTheScript)
{
    // Two of the files the backup looks for exist; Vormlink.tlb is left out on purpose, to show
    // that its absence does not stop the installation.
    Write(m_dir.filePath(QStringLiteral("bin/vormlink")), "program");
    Write(m_dir.filePath(QStringLiteral("bin/vormlink.chm")), "help");
    m_slots.SetRemoteServer(1, QStringLiteral("gate.example:15005"));
    CLUpdateInfo entry = OfferFile(1, QStringLiteral("I"), QStringLiteral("update.exe"), Pattern(64), 1);
    // Set before Assemble, because Install takes no entry: the note has to come from what was kept
    // when the file was written.
    entry.NAME = QStringLiteral("Vormlink");
    entry.VERSION = QStringLiteral("2.0");
    entry.RELEASE = QStringLiteral("150.428");
    entry.PLATFORM = QStringLiteral("Win64");
    CUpdateCheck check(m_env, m_written);
    ASSERT_EQ(check.Assemble(entry), AssemblyResult::Written);

    ASSERT_TRUE(check.Install());
    const QString folder = DataFile(QStringLiteral("backup/20160301_0945"));
    // Compared as QDir, so a different spelling of the same path does not matter.
    EXPECT_EQ(QDir(check.BackupFolder()), QDir(folder));
    EXPECT_EQ(Read(folder + QStringLiteral("/vormlink")), "program");
    EXPECT_EQ(Read(folder + QStringLiteral("/vormlink.chm")), "help");
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Vormlink.tlb"))) << "a missing file is skipped";
    EXPECT_EQ(Read(folder + QStringLiteral("/update.txt")),
              "Backed up version: Vormlink 2.0 (build 40)\r\nNew version:       Vormlink 2.0.150.428 x64\r\n"
              "Channel:           01: gate.example:15005\r\n");
    EXPECT_EQ(check.ScriptPath(), DataFile(QStringLiteral("update.cmd")));
    // The script goes to disk in code page 1251, not in UTF-8.
    EXPECT_EQ(Read(check.ScriptPath()), WideToCp1251(UpdateScriptText(QStringLiteral("vormlink"))));

    // Later in the same minute: the same folder, its files overwritten.
    Write(m_dir.filePath(QStringLiteral("bin/vormlink")), "program 2");
    // 09:45:30 becomes 09:45:50, which still gives 20160301_0945.
    m_now = m_now.addSecs(20);
    ASSERT_TRUE(check.Install());
    EXPECT_EQ(Read(folder + QStringLiteral("/vormlink")), "program 2");
    EXPECT_EQ(QDir(DataFile(QStringLiteral("backup"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

TEST_F(UpdateCheckTest, InstallWithoutAWrittenInstallerOrWithoutABackupFolder)
{
    // The blocks below share this check and build on each other: first nothing is written, then
    // the installer is there, then the script of the second block has to be replaced.
    CUpdateCheck check(m_env, m_written);
    {
        SCOPED_TRACE("no update.exe written");
        const size_t events = EventCount();
        EXPECT_FALSE(check.Install());
        EXPECT_EQ(EventsSince(events), QStringList{QStringLiteral("3: **Error** update.exe not found")});
        EXPECT_FALSE(QFile::exists(DataFile(QStringLiteral("update.cmd"))));
        EXPECT_FALSE(QFile::exists(DataFile(QStringLiteral("backup"))));
    }
    CLUpdateInfo entry = OfferFile(0, QStringLiteral("B"), QStringLiteral("update.exe"), Pattern(64), 1);
    ASSERT_EQ(check.Assemble(entry), AssemblyResult::Written);
    {
        SCOPED_TRACE("backup cannot be made: the script is still written");
        // A plain file with the folder's name makes the creation of the backup folder fail.
        Write(DataFile(QStringLiteral("backup")), "a file in the way");
        EXPECT_TRUE(check.Install());
        EXPECT_TRUE(check.BackupFolder().isEmpty());
        EXPECT_TRUE(QFile::exists(DataFile(QStringLiteral("update.cmd"))));
    }
    {
        SCOPED_TRACE("script cannot be written");
        // Removes the script left by the block before, so that a folder can take its name and
        // block the write.
        QFile::remove(DataFile(QStringLiteral("update.cmd")));
        QDir().mkpath(DataFile(QStringLiteral("update.cmd")));
        const size_t events = EventCount();
        EXPECT_FALSE(check.Install());
        // The earlier Install had succeeded, so the path must be cleared on failure and not keep
        // its old value.
        EXPECT_TRUE(check.ScriptPath().isEmpty());
        // The backup is still blocked in this block, yet the script error is the one line
        // expected: a failed backup does not log an error.
        EXPECT_EQ(EventsSince(events), QStringList{QStringLiteral("3: **Error** Could not create update.cmd file")});
    }
}

namespace {

// The application's side: records what the check asked of it; its dialog
// assembles the picked offer as the update dialog does.
struct Host : IUpdateHost {
    CUpdateCheck* check = nullptr;
    bool dialogEndsWithOk = true;
    QStringList calls;
    std::vector<QString> offered;

    void ShowNoUpdates(const QString& caption) override { calls.append(QStringLiteral("no updates: ") + caption); }
    // Takes the offers by value, so they are gone when it returns. What Install needs afterwards
    // has to be in the list that Assemble adds to.
    bool RunUpdateDialog(UpdateEntries offers) override
    {
        calls.append(QStringLiteral("dialog"));
        for (const auto& o : offers)
            offered.push_back(o->UPDATEID);
        // Picks the last offer. back() needs at least one entry, which holds because an empty list
        // leads to ShowNoUpdates instead.
        if (dialogEndsWithOk)
            check->Assemble(*offers.back());
        return dialogEndsWithOk;
    }
    void UpdatePrepared(const QString& script, const QString& backup) override
    {
        // Records the file names without their folders, as the temporary directory differs in each
        // run.
        calls.append(QStringLiteral("prepared ") + QFileInfo(script).fileName() + u' ' + QFileInfo(backup).fileName());
    }
};

} // namespace

TEST_F(UpdateCheckTest, CheckShowsTheNoticeOrTheDialogAndInstallsAfterOk)
{
    Host host;
    CUpdateCheck check(m_env, m_written);
    host.check = &check;
    check.CheckForUpdates(host);
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("no updates: Vormlink 2.0 (build 40)")});

    // Both rows carry release 150.500, that is 150500, so they are newer than the build. Their
    // files differ in length, which later tells whose bytes were written.
    OfferFile(0, QStringLiteral("X"), QStringLiteral("update.exe"), Pattern(500), 2);
    OfferFile(1, QStringLiteral("Y"), QStringLiteral("update.exe"), Pattern(700), 3);
    host.calls.clear();
    host.dialogEndsWithOk = false;
    check.CheckForUpdates(host);
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("dialog")});
    EXPECT_EQ(host.offered, (std::vector<QString>{QStringLiteral("X"), QStringLiteral("Y")}));
    // Cancel must end the check before Install: no script appears although there were offers.
    EXPECT_FALSE(QFile::exists(DataFile(QStringLiteral("update.cmd"))));

    host.calls.clear();
    host.dialogEndsWithOk = true;
    check.CheckForUpdates(host);
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("dialog"), QStringLiteral("prepared update.cmd 20160301_0945")}));
    ASSERT_EQ(m_written.size(), 1u);
    // The dialog picked the last offer, so Y is the one listed and its 700 bytes are on disk.
    EXPECT_EQ(m_written[0]->UPDATEID, QStringLiteral("Y"));
    EXPECT_EQ(Read(DataFile(QStringLiteral("update.exe"))), Pattern(700));
}
