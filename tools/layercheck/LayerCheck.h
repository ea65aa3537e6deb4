#pragma once
// The layer check: which folder of the source tree may include which. The
// rules come from one text file (cmake/layers.txt); every #include of every
// source file is checked against them, so an arrow pointing up the layers
// fails the build's tests with the file, the line and the rule it breaks.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace layercheck {

struct Rules {
    // Each path prefix of a "layer" line (a folder, or a single file) and
    // the index of its line, lowest layer 0.
    QHash<QString, int> layerOf;
    // The text of each layer line, for messages.
    QStringList layerNames;
    // Qt modules beyond Core ("Gui", "Widgets") and the lowest layer whose
    // files may include their headers.
    QHash<QString, int> moduleFrom;
    // Prefixes that include no header of those modules wherever they sit.
    QStringList coreOnly;
    // Prefixes whose files are not checked (build trees inside the source tree).
    QStringList skipped;
};

// Reads the rules text. False with a message naming the line when a line is
// not understood, a prefix is listed twice or a module names no listed layer.
bool ParseRules(const QString& text, Rules& rules, QString& error);

// The layer of a path relative to the source root: that of the longest
// listed prefix; -1 when no prefix covers it.
int LayerOf(const Rules& rules, const QString& relativePath);

struct Violation {
    QString file;   // relative to the source root
    int line = 0;   // 1-based; 0 for a file that no layer covers
    QString message;
};

// Header names of the Qt modules beyond Core: module -> names its include
// folder holds ("QWidget", "qwidget.h", ...).
using ModuleHeaders = QHash<QString, QSet<QString>>;

// Checks one file's text. A quoted include is taken relative to the file's
// folder or the nearest folder above it where that file exists, else
// relative to the source root.
std::vector<Violation> CheckFile(const QString& root, const QString& relativePath, const QByteArray& text,
                                 const Rules& rules, const ModuleHeaders& modules);

// Checks every .h, .hpp, .cpp, .cc and .in file below the root, leaving out
// hidden folders, build trees (a folder with a CMakeCache.txt) and the
// skipped prefixes. Files come in path order.
std::vector<Violation> CheckTree(const QString& root, const Rules& rules, const ModuleHeaders& modules);

// "file:line: message".
QString FormatViolation(const Violation& v);

} // namespace layercheck
