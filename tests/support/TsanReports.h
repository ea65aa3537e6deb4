#pragma once
// ThreadSanitizer's reports as the suites read them, from the files its
// log_path option names (<stem>.<pid>): each report from its "WARNING:
// ThreadSanitizer" line to its "SUMMARY" line, with its title, the frames
// of its stacks, and the first frame in this tree's code.
//
// This tree's code is its sources and what the build generates from them
// (the D-Bus adaptors, moc's files, the contract's text): a report with a
// frame there is ours to mend, however much of the stack is a library's.
// The including target defines VL_SOURCE_DIR (the tree) and VL_BUILD_DIR
// (this build's folder).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <vector>

namespace tsanreport {

struct Report {
    QByteArray title;           // "data race", "unlock of an unlocked mutex (or by a wrong thread)", ...
    QList<QByteArray> frames;   // "#n function file:line[:col] (module+offset)", of every stack in it
    QByteArray ownPlace;        // PlaceOf the first frame in our code, past Qt's stand-ins; empty when none is
};

// "#3 Unlock() ../../src/unlock.cpp:4 (unlock+0x1238)": the file of the
// frame's place as the symbolizer wrote it, without line and column; empty
// when the frame names none ("<null>", a module alone).
inline QByteArray FileOf(const QByteArray& frame)
{
    const QList<QByteArray> words = frame.simplified().split(' ');
    // The place is the word before "(module+offset)".
    if (words.size() < 4 || !words.last().startsWith('('))
        return {};
    QByteArray place = words[words.size() - 2];
    // ":line" and ":column" off.
    for (int i = 0; i < 2; ++i) {
        const qsizetype colon = place.lastIndexOf(':');
        bool number = false;
        if (colon > 0)
            place.mid(colon + 1).toInt(&number);
        if (!number)
            break;
        place.truncate(colon);
    }
    return place == "<null>" ? QByteArray() : place;
}

// Whether a file a frame names is this tree's code.
inline bool IsOwnFile(const QByteArray& file)
{
    static const QByteArray source = QDir::cleanPath(QStringLiteral(VL_SOURCE_DIR)).toUtf8() + '/';
    static const QByteArray build = QDir::cleanPath(QStringLiteral(VL_BUILD_DIR)).toUtf8() + '/';
    if (file.isEmpty())
        return false;
    // The tree's sources, as the build folder (build/<kind>) names them; the
    // sanitizer's own sources are named from the compiler's build folder.
    if (file.startsWith("../../"))
        return !file.contains("/libsanitizer/");
    // Named from the build folder: what the build generated there.
    if (!file.startsWith('/'))
        return !file.startsWith("../") && QFileInfo::exists(QString::fromUtf8(build + file));
    // The sources named in full, and everything generated into a build
    // folder inside the tree or into this one outside it.
    if (file.startsWith(source) || file.startsWith(build))
        return true;
    // Generated into the build folder of another checkout of the tree, whose
    // objects a compiler cache shares with this one: the same file is here.
    const qsizetype at = file.indexOf("/build/");
    if (at < 0)
        return false;
    const qsizetype kind = file.indexOf('/', at + 7);
    return kind > 0 && QFileInfo::exists(QString::fromUtf8(build + file.mid(kind + 1)));
}

inline bool IsOwnFrame(const QByteArray& frame)
{
    return IsOwnFile(FileOf(frame));
}

// Whether a frame is in the string assignments the ThreadSanitizer build
// compiles in for Qt Core's (cmake/TsanQtAssign.cpp): ours, but what they
// stand for is Qt's, and the place to mend is their caller's.
inline bool IsStandInForQt(const QByteArray& frame)
{
    return FileOf(frame).endsWith("cmake/TsanQtAssign.cpp");
}

// The function and the place of a frame, the place without the tree's
// folders: "CDBusServer::Release(...) automation/dbus/DBusServer.cpp:232:5".
inline QByteArray PlaceOf(const QByteArray& frame)
{
    static const QByteArray source = QDir::cleanPath(QStringLiteral(VL_SOURCE_DIR)).toUtf8() + '/';
    QList<QByteArray> words = frame.simplified().split(' ');
    if (words.size() < 4)
        return frame.trimmed();
    QByteArray place = words[words.size() - 2];
    if (place.startsWith("../../"))
        place = place.mid(6);
    else if (place.startsWith(source))
        place = place.mid(source.size());
    words = words.mid(1, words.size() - 3);
    return words.join(' ') + ' ' + place;
}

// The reports in the files <stem>.*, in the order of the files and of the
// reports in each.
inline std::vector<Report> ReadReports(const QString& stem)
{
    std::vector<Report> reports;
    const QFileInfo where(stem);
    for (const QFileInfo& file : QDir(where.absolutePath()).entryInfoList({where.fileName() + QStringLiteral(".*")},
                                                                           QDir::Files, QDir::Name)) {
        QFile log(file.absoluteFilePath());
        if (!log.open(QIODevice::ReadOnly))
            continue;
        Report* report = nullptr;
        for (const QByteArray& line : log.readAll().split('\n')) {
            static const QByteArray warning = "WARNING: ThreadSanitizer: ";
            if (line.startsWith(warning)) {
                reports.emplace_back();
                report = &reports.back();
                report->title = line.mid(warning.size());
                // "(pid=1234)" closes the title.
                if (const qsizetype pid = report->title.lastIndexOf(" (pid="); pid > 0)
                    report->title.truncate(pid);
            } else if (report && line.startsWith("SUMMARY: ThreadSanitizer")) {
                report = nullptr;
            } else if (report && line.trimmed().startsWith('#')) {
                report->frames.append(line.trimmed());
                if (report->ownPlace.isEmpty() && IsOwnFrame(line) && !IsStandInForQt(line))
                    report->ownPlace = PlaceOf(line);
            }
        }
    }
    return reports;
}

} // namespace tsanreport
