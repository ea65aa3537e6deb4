/*
 * Checks that the writer replaces a file with exactly the code page bytes of a text, and returns
 * false when opening or writing fails. The cases are read back in binary, so an added or converted
 * line end would show.
 */
#include "core/AnsiTextFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray Read(const QString& path)
{
    // The marker keeps a file that cannot be opened from passing as the empty file of the last
    // case.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

TEST(WriteAnsiTextFile, FileHoldsExactlyTheCodePageBytesOfTheText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Upgrade.bat"));
    const struct {
        const char* what;
        QString text;
        QByteArray bytes;
    } cases[] = {
        // Each case writes over the longer file the one before left.
        {"longer file first", QString(QStringLiteral("x")).repeated(5000), QByteArray(5000, 'x')},
        {"shorter text over it", QStringLiteral("Upgrade.exe\r\nvormlink\r\n"), "Upgrade.exe\r\nvormlink\r\n"},
        {"Cyrillic, euro and what the code page lacks (a surrogate pair is one \"?\")", QStringLiteral("Жё€ ✓ 😀 ß"),
         QByteArray("\xC6\xB8\x88 ? ? ?", 9)},
        {"empty text", QString(), QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(WriteAnsiTextFile(path, c.text));
        EXPECT_EQ(Read(path), c.bytes);
    }
}

TEST(WriteAnsiTextFile, FalseWhenTheFileCannotBeOpenedOrWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(WriteAnsiTextFile(dir.path(), QStringLiteral("a folder")));
    EXPECT_FALSE(WriteAnsiTextFile(dir.filePath(QStringLiteral("missing/Upgrade.bat")), QStringLiteral("no folder")));
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("missing"))).exists());
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full to fail writes";
    // Opening /dev/full succeeds and only the write fails, for lack of space, so the result must
    // cover the written data too.
    EXPECT_FALSE(WriteAnsiTextFile(QStringLiteral("/dev/full"), QStringLiteral("the device is full")));
}
