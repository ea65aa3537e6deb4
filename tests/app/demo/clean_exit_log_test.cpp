// The client log of a clean exit from the demo: File > Exit ends the slot's
// connection on purpose, and the log file shows no socket fault for it.
// The file on disk is what the trader reads: the in-memory event list goes
// with the application, so the lines are read back from the data folder.
#include "core/LogTrace.h"
#include "session/SessionTrace.h"
#include "tests/support/DemoTerminal.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using demo::CDemoTerminal;

// The lines written to the file since the given size.
QStringList LinesAfter(const QString& path, qint64 from)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        return {};
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            lines << QString::fromLatin1(line.trimmed());
    return lines;
}

TEST(CleanExit, TheClientLogFileHasNoSocketFaultOfTheConnectionTheExitEnded)
{
    CDemoTerminal demo;
    QString error;
    ASSERT_TRUE(demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
    // The transaction trace writes the socket faults; the demo's profile
    // leaves it on, as a new profile does.
    ASSERT_TRUE(TraceTrans()) << "the demo's client log has no transaction trace: nothing here would show";
    CDemoTerminal::PumpFor(500);
    EXPECT_FALSE(CDemoTerminal::Shot(&demo.Frame(), QStringLiteral("clean_exit_before_exit")).isEmpty());
    const QString path = ClientLog.GetFileName();
    ASSERT_TRUE(QFileInfo::exists(path)) << "no client log file: " << path.toStdString();
    const qint64 from = QFileInfo(path).size();
    ASSERT_GT(from, 0) << "the session wrote no line to " << path.toStdString();

    // File > Exit, the frame's close rounds in the program's own loop.
    ASSERT_TRUE(demo.Exit());

    const QStringList logged = LinesAfter(path, from);
    ASSERT_FALSE(logged.isEmpty()) << "the exit wrote nothing to " << path.toStdString();
    for (const QString& line : logged)
        EXPECT_FALSE(line.contains(QLatin1String("Socket Error")) || line.contains(QLatin1String("[ReceiveAll]"))
                     || line.contains(QLatin1String("[SendAll]")) || line.contains(QLatin1String("[ReceiveReply]")))
            << line.toStdString();
}

} // namespace
