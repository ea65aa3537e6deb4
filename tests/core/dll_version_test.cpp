/*
 * Checks how version numbers are read from a text, from a loaded library and from a library's file
 * name. ParseVersion stores up to three numbers as it meets them and returns true only if all
 * three were there. GetDLLVersion asks the library and falls back to the file, while
 * GetFileVersion looks at the file alone. The tests start each output at a marker value, so they
 * can tell a number that was stored from one that was left untouched.
 */
#include "core/DllVersion.h"
#include "core/Version.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVersionNumber>

#include <cerrno>

namespace {

// Marks an output that nothing was written to. Zero would not do, because a part without digits is
// stored as 0.
constexpr uint32_t Unset = 0xDEADBEEF;

struct Numbers {
    uint32_t major = Unset;
    uint32_t minor = Unset;
    uint32_t build = Unset;
};

struct ParseCase {
    const char* text;
    bool ok;
    uint32_t major, minor, build;  // Unset where nothing may be stored
};

TEST(ParseVersion, FirstThreeNumbersOfTheText)
{
    // A part is read as its leading digits after optional white space, so "2x" gives 2 and "-1"
    // gives 0. Numbers too large for 32 bits stop at UINT32_MAX instead of wrapping; 4294967296
    // would otherwise come out as 0.
    const ParseCase cases[] = {
        {"6.10.7601", true, 6, 10, 7601},
        {"6.10.7601.17514", true, 6, 10, 7601},
        {" 6. 2x.3 (win7_rtm)", true, 6, 2, 3},
        {"\t5.\n82.2900", true, 5, 82, 2900},
        {"a.b.c", true, 0, 0, 0},  // parts without digits read as 0
        {"-1.+2.3", true, 0, 0, 3},
        {"6..10.7601", true, 6, 10, 7601},  // empty parts do not count
        {"99999999999.4294967295.4294967296", true, UINT32_MAX, UINT32_MAX, UINT32_MAX},
        // A missing part stops the reading; what came before stays stored.
        {"6.0", false, 6, 0, Unset},
        {"6.0.", false, 6, 0, Unset},
        {"7", false, 7, Unset, Unset},
        {"", false, Unset, Unset, Unset},
        {"...", false, Unset, Unset, Unset},
    };
    for (const ParseCase& c : cases) {
        // A fresh object for each case, so that numbers stored by the case before cannot pass for
        // this one's.
        Numbers n;
        EXPECT_EQ(CDLLVersion::ParseVersion(QString::fromUtf8(c.text), n.major, n.minor, n.build), c.ok) << c.text;
        EXPECT_EQ(n.major, c.major) << c.text;
        EXPECT_EQ(n.minor, c.minor) << c.text;
        EXPECT_EQ(n.build, c.build) << c.text;
    }
}

TEST(ProgramVersion, TextsAgreeWithTheNumbers)
{
    Numbers n;
    ASSERT_TRUE(CDLLVersion::ParseVersion(QString::fromLatin1(FileVersionText), n.major, n.minor, n.build));
    EXPECT_EQ(n.major, VersionMajor);
    EXPECT_EQ(n.minor, VersionMinor);
    EXPECT_EQ(n.build, VersionBuild);
    // ParseVersion gives no fourth number, so the revision is checked as the ending of the text.
    EXPECT_TRUE(QString::fromLatin1(FileVersionText).endsWith(QStringLiteral(".%1").arg(VersionRevision)));
    // Build and revision are joined without a dot: a build of 12 and a revision of 3 would give
    // "123".
    EXPECT_EQ(QString::fromLatin1(BuildText), QString::number(VersionBuild) + QString::number(VersionRevision));
}

TEST(DllVersion, LibraryAnswersThroughItsVersionEntry)
{
    CDLLVersion reader;
    Numbers n;
    // QStringLiteral works on a literal, so the macro must expand to a quoted string.
    ASSERT_TRUE(reader.GetDLLVersion(QStringLiteral(VL_ANSWERING_MODULE), n.major, n.minor, n.build));
    EXPECT_EQ(n.major, 6u);
    EXPECT_EQ(n.minor, 10u);
    EXPECT_EQ(n.build, 7601u);
    // Its file name carries no version, so the answer came from the entry.
    Numbers file;
    EXPECT_FALSE(reader.GetFileVersion(QStringLiteral(VL_ANSWERING_MODULE), file.major, file.minor, file.build));
}

TEST(DllVersion, FailingEntryFallsBackToTheFileAndIgnoresItsRecord)
{
    Numbers n;
    // The module's entry reports failure, so the numbers must come from the file. Anything the
    // entry put into its record before failing may not show up here.
    ASSERT_TRUE(CDLLVersion::GetDLLVersion(QStringLiteral(VL_FAILING_MODULE), n.major, n.minor, n.build));
    EXPECT_EQ(n.major, 3u);
    EXPECT_EQ(n.minor, 4u);
    EXPECT_EQ(n.build, 5u);
}

TEST(DllVersion, SystemLibraryByBareName)
{
    // The loader finds Qt by its soname; the real file carries the full version.
    const QVersionNumber qt = QVersionNumber::fromString(QString::fromLatin1(qVersion()));
    // The soname, such as libQt6Core.so.6, holds only the major number, so minor and build cannot
    // be taken from the name as it is passed in.
    const QString soname = QStringLiteral("libQt6Core.so.%1").arg(qt.majorVersion());
    Numbers loaded, file;
    ASSERT_TRUE(CDLLVersion::GetDLLVersion(soname, loaded.major, loaded.minor, loaded.build));
    ASSERT_TRUE(CDLLVersion::GetFileVersion(soname, file.major, file.minor, file.build));
    for (const Numbers& n : {loaded, file}) {
        EXPECT_EQ(n.major, uint32_t(qt.majorVersion()));
        EXPECT_EQ(n.minor, uint32_t(qt.minorVersion()));
        EXPECT_EQ(n.build, uint32_t(qt.microVersion()));
    }
}

TEST(DllVersion, ProgramFileGivesTheProgramVersion)
{
    // The invocation name can be relative, and absoluteFilePath completes it from the current
    // directory. The test therefore relies on that directory still being the one the program was
    // started from.
    const QString self = QFileInfo(QString::fromLocal8Bit(program_invocation_name)).absoluteFilePath();
    Numbers n;
    ASSERT_TRUE(CDLLVersion::GetDLLVersion(self, n.major, n.minor, n.build));
    EXPECT_EQ(n.major, VersionMajor);
    EXPECT_EQ(n.minor, VersionMinor);
    EXPECT_EQ(n.build, VersionBuild);
}

TEST(DllVersion, FilesWithoutVersionLeaveTheNumbersAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // True only if the file could be opened and got some bytes. The content is no library, so the
    // loader cannot open it and the file name is the only source of a version.
    const auto touch = [&](const QString& name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write("not a library") > 0;
    };
    ASSERT_TRUE(touch(QStringLiteral("libplain.so")));
    ASSERT_TRUE(touch(QStringLiteral("libmajoronly.so.2")));
    ASSERT_TRUE(touch(QStringLiteral("libreal.so.7.8.9")));
    // QFile::link takes the existing file first and the name of the new link second.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("libreal.so.7.8.9")), dir.filePath(QStringLiteral("libreal.so"))));

    const struct {
        QString name;
        bool ok;
        uint32_t major, minor, build;
    } cases[] = {
        {dir.filePath(QStringLiteral("libplain.so")), false, Unset, Unset, Unset},
        {dir.filePath(QStringLiteral("libmajoronly.so.2")), false, 2, Unset, Unset},
        {dir.filePath(QStringLiteral("libmissing.so.1.2.3")), false, Unset, Unset, Unset},
        {QStringLiteral("libvl-no-such-library.so.1.2.3"), false, Unset, Unset, Unset},
        {QString(), false, Unset, Unset, Unset},
        // A link is read through to the file it names.
        {dir.filePath(QStringLiteral("libreal.so")), true, 7, 8, 9},
    };
    for (const auto& c : cases) {
        // Both ways must end alike, down to the parts stored on failure: libmajoronly.so.2 stores
        // major 2 and still returns false. Numbers in a name are not enough without a file, so
        // libmissing.so.1.2.3 stores nothing.
        for (bool viaLoader : {false, true}) {
            Numbers n;
            const bool ok = viaLoader ? CDLLVersion::GetDLLVersion(c.name, n.major, n.minor, n.build)
                                      : CDLLVersion::GetFileVersion(c.name, n.major, n.minor, n.build);
            EXPECT_EQ(ok, c.ok) << c.name.toStdString() << " loader " << viaLoader;
            EXPECT_EQ(n.major, c.major) << c.name.toStdString();
            EXPECT_EQ(n.minor, c.minor) << c.name.toStdString();
            EXPECT_EQ(n.build, c.build) << c.name.toStdString();
        }
    }
}

TEST(DllVersion, FullPathPrefixesOnlyBareNames)
{
    const QString folder = SystemLibraryFolder();
    ASSERT_TRUE(QFileInfo(folder).isAbsolute());
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/libc.so.6"))) << folder.toStdString();

    QString name = QStringLiteral("libz.so.1");
    // MakeFullPath changes its argument in place. A bare name gets the system library folder in
    // front, while a path that is already absolute stays as it is.
    CDLLVersion::MakeFullPath(name);
    EXPECT_EQ(name, folder + QStringLiteral("/libz.so.1"));

    QString absolute = QStringLiteral("/opt/lib/libz.so.1");
    CDLLVersion::MakeFullPath(absolute);
    EXPECT_EQ(absolute, QStringLiteral("/opt/lib/libz.so.1"));
}

} // namespace
