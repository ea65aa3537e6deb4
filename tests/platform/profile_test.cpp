/*
 * Checks that settings written to an ini file are read back unchanged, and that the data folder
 * exists whenever a path into it is asked for. The profile tests share a fixture with a fresh
 * temporary folder, so each begins without a file. The folder tests steer the lookup through an
 * environment variable, which belongs to the whole process and is therefore unset at the end.
 */
#include "platform/DataFolder.h"
#include "platform/Profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct ProfileFixture : ::testing::Test {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("profile.ini")); }
};
} // namespace

TEST_F(ProfileFixture, MissingOrUnreadableValuesGiveTheDefault)
{
    CProfile p(path());
    EXPECT_EQ(p.GetProfileInt("Initialization", "MaxSlots", 32), 32);
    EXPECT_EQ(p.GetProfileString("Initialization", "LogsDir", "logs"), "logs");
    QByteArray b("untouched");
    EXPECT_FALSE(p.GetProfileBinary("Initialization", "WP", b));
    // A failed read must leave the caller's buffer as it was.
    EXPECT_EQ(b, "untouched");

    p.WriteProfileString("Initialization", "MaxSlots", "not a number");
    EXPECT_EQ(p.GetProfileInt("Initialization", "MaxSlots", 32), 32);
}

TEST_F(ProfileFixture, ValuesSurviveReopeningIncludingNestedSectionsAndOddNames)
{
    // Entry names built from data: a security key with blanks, slashes,
    // backslashes and a percent sign must stay one entry.
    const QString oddEntry = QStringLiteral("EQ  A/B\\C%20 ю");
    // The length is given because the first byte is zero; without it the array would be empty.
    const QByteArray blob("\x00\x01\xff\x7f", 4);
    {
        CProfile p(path());
        EXPECT_TRUE(p.WriteProfileInt("PersonalLists\\SECURITIES", oddEntry, -7));
        EXPECT_TRUE(p.WriteProfileString("Initialization\\3", "Server", "pubkey.dat,127.0.0.1:7800"));
        EXPECT_TRUE(p.WriteProfileBinary("Dialogs\\Calc", "WP", blob));
        // Written out before the second object opens the same file, so what is read below comes
        // from disk.
        p.Flush();
    }
    CProfile p(path());
    EXPECT_EQ(p.GetProfileInt("PersonalLists\\SECURITIES", oddEntry, 0), -7);
    EXPECT_EQ(p.GetProfileInt("PersonalLists", oddEntry, 99), 99) << "sections are distinct groups";
    EXPECT_EQ(p.GetProfileString("Initialization\\3", "Server"), "pubkey.dat,127.0.0.1:7800");
    QByteArray b;
    ASSERT_TRUE(p.GetProfileBinary("Dialogs\\Calc", "WP", b));
    EXPECT_EQ(b, blob);

    p.DeleteProfileEntry("PersonalLists\\SECURITIES", oddEntry);
    EXPECT_FALSE(p.HasEntry("PersonalLists\\SECURITIES", oddEntry));
    // Without an entry name the call addresses the section, so Server falls back to its default.
    p.DeleteProfileEntry("Initialization\\3");
    EXPECT_EQ(p.GetProfileString("Initialization\\3", "Server", "gone"), "gone");
}

TEST(DataFolder, EnvironmentOverrideIsCreatedAndUsed)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("data/nested");
    qputenv(kDataDirEnv, target.toUtf8());
    EXPECT_EQ(AppDataFolder(), QDir::cleanPath(target));
    EXPECT_TRUE(QDir(target).exists());
    EXPECT_EQ(AppDataPath("logs/Client_261212.log"), QDir::cleanPath(target + "/logs/Client_261212.log"));
    qunsetenv(kDataDirEnv);
}

// The folder is looked for on every call, not only the first: removed while
// the program runs, or the override moved elsewhere, the next write into it
// still opens.
TEST(DataFolder, AFolderRemovedOrMovedIsMadeBeforeTheNextWrite)
{
    QTemporaryDir dir;
    // Opening for writing does not create missing folders, so success shows that AppDataPath made
    // them.
    const auto writes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x", 1) == 1;
    };
    const QString first = dir.filePath("data");
    qputenv(kDataDirEnv, first.toUtf8());
    EXPECT_TRUE(writes(AppDataPath("cache.dat")));
    ASSERT_TRUE(QDir(first).removeRecursively());
    EXPECT_TRUE(writes(AppDataPath("cache.dat")));
    EXPECT_TRUE(QFile::exists(first + "/cache.dat"));

    const QString second = dir.filePath("other/data");
    qputenv(kDataDirEnv, second.toUtf8());
    EXPECT_TRUE(writes(AppDataPath("cache.dat")));
    // The first folder goes while the override points elsewhere. Remembering it as already made
    // would fail on the way back.
    ASSERT_TRUE(QDir(first).removeRecursively());
    qputenv(kDataDirEnv, first.toUtf8());
    EXPECT_TRUE(writes(AppDataPath("cache.dat")));
    qunsetenv(kDataDirEnv);
}
