/*
 * Reads the layer table and holds the includes of the source tree against it. ParseRules turns the
 * text into prefix lists and layer numbers, CheckTree gathers the files and hands each one's text
 * to CheckFile, and that resolves an include to a path and compares two layer numbers. A lower
 * number means a lower layer, and an include may point to its own number or a smaller one. Paths
 * are relative to the root and go through Normalized before they are compared, because prefix
 * matching is plain text matching. Findings are collected rather than stopping the run, so one
 * pass shows them all.
 */
#include "tools/layercheck/LayerCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace layercheck {

namespace {

// Brings different spellings of a path to one: "core/./x/" and "core//x" both become "core/x".
// Without this the text comparison in Covers would miss matches.
QString Normalized(QString path)
{
    path = QDir::cleanPath(path);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The slash test keeps "core" from covering "corelib/a.h". Reading at prefix.size() stays in
// range, since a path that starts with the prefix but is not equal to it must be longer.
bool Covers(const QString& prefix, const QString& path)
{
    return path == prefix || (path.startsWith(prefix) && path.at(prefix.size()) == QLatin1Char('/'));
}

// The longest listed prefix of the path in `list`, or "".
QString LongestPrefix(const QStringList& list, const QString& path)
{
    QString best;
    // Two different prefixes of one path cannot have the same length, so the order of the list
    // does not matter. An empty entry can never win, which lets callers read an empty result as
    // "no match".
    for (const QString& p : list)
        if (p.size() > best.size() && Covers(p, path))
            best = p;
    return best;
}

bool IsCoreOnly(const Rules& rules, const QString& path)
{
    return !LongestPrefix(rules.coreOnly, path).isEmpty();
}

// The Qt module of an angle-bracket include beyond Core, or "".
QString ModuleOf(const QString& header, const ModuleHeaders& modules)
{
    // With the key "Widgets" this accepts <QtWidgets>, <QtWidgets/QWidget> and, through the listed
    // file names, plain <QWidget>. Only modules given with their include folder can be recognized.
    for (auto it = modules.begin(); it != modules.end(); ++it) {
        const QString folder = QStringLiteral("Qt") + it.key();
        if (header == folder || header.startsWith(folder + QLatin1Char('/')) || it.value().contains(header))
            return it.key();
    }
    return QString();
}

// A quoted include names a file beside the including one or in a folder
// above it (a test folder is on its suites' include path), the nearest
// first; anything else is a path from the source root (generated headers
// included).
QString ResolveInclude(const QString& root, const QString& folder, const QString& header)
{
    // For "Help.h" included from tests/ui this tries tests/ui/Help.h, then tests/Help.h. The
    // parent of "tests" is ".", which ends the loop, and "Help.h" itself is returned without a
    // check that it exists.
    for (QString dir = folder; !dir.isEmpty() && dir != QLatin1String("."); dir = QFileInfo(dir).path()) {
        const QString candidate = Normalized(dir + QLatin1Char('/') + header);
        if (QFileInfo::exists(root + QLatin1Char('/') + candidate))
            return candidate;
    }
    return Normalized(header);
}

} // namespace

bool ParseRules(const QString& text, Rules& rules, QString& error)
{
    // Starts from empty rules, so nothing of an earlier parse is mixed in. After a failure the
    // object may be partly filled and should not be used.
    rules = Rules();
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Module lines are resolved only after the whole text is read, so they may name a layer that
    // is listed further down.
    QHash<QString, QString> pendingModules;   // module -> layer prefix
    QHash<QString, int> moduleLine;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        // Besides folding tabs and repeated blanks, this drops the carriage return of a Windows
        // line ending, so such a line still counts as empty.
        const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const QString where = QStringLiteral("line %1: ").arg(n + 1);
        const QString& keyword = words.first();
        if (keyword == QLatin1String("layer")) {
            if (words.size() < 2) {
                error = where + QStringLiteral("a layer names at least one folder");
                return false;
            }
            // The number of layers read so far is this line's index, so it must be taken before
            // the name is appended below. That keeps layerNames[index] in step with layerOf.
            const int index = int(rules.layerNames.size());
            for (qsizetype i = 1; i < words.size(); ++i) {
                const QString prefix = Normalized(words[i]);
                if (rules.layerOf.contains(prefix)) {
                    error = where + QStringLiteral("'%1' is listed twice").arg(prefix);
                    return false;
                }
                // All folders of one line get the same index and may therefore include each other.
                rules.layerOf.insert(prefix, index);
            }
            rules.layerNames.append(words.mid(1).join(QLatin1Char(' ')));
        } else if (keyword == QLatin1String("module")) {
            if (words.size() != 3) {
                error = where + QStringLiteral("'module <Qt module> <lowest folder>' expected");
                return false;
            }
            // A second line for the same module replaces the first, in both tables, so that an
            // error names the line that counts.
            pendingModules.insert(words[1], Normalized(words[2]));
            moduleLine.insert(words[1], int(n + 1));
        } else if (keyword == QLatin1String("core-only") || keyword == QLatin1String("skip")) {
            // These prefixes need not be listed as layers, and a keyword with nothing after it
            // adds nothing.
            QStringList& list = keyword == QLatin1String("skip") ? rules.skipped : rules.coreOnly;
            for (qsizetype i = 1; i < words.size(); ++i)
                list.append(Normalized(words[i]));
        } else {
            error = where + QStringLiteral("unknown keyword '%1'").arg(keyword);
            return false;
        }
    }
    for (auto it = pendingModules.begin(); it != pendingModules.end(); ++it) {
        // An exact match is needed: with the layer "ui" listed, a module line naming "ui/widgets"
        // is refused even though that folder lies in the layer.
        const auto layer = rules.layerOf.constFind(it.value());
        if (layer == rules.layerOf.constEnd()) {
            error = QStringLiteral("line %1: '%2' is no listed layer").arg(moduleLine.value(it.key())).arg(it.value());
            return false;
        }
        rules.moduleFrom.insert(it.key(), *layer);
    }
    if (rules.layerNames.isEmpty()) {
        error = QStringLiteral("no layer is listed");
        return false;
    }
    return true;
}

int LayerOf(const Rules& rules, const QString& relativePath)
{
    const QString path = Normalized(relativePath);
    int layer = -1;
    qsizetype longest = -1;
    for (auto it = rules.layerOf.begin(); it != rules.layerOf.end(); ++it) {
        // The longest prefix wins whatever the hash order. With "tools" in layer 3 and
        // "tools/gateway" in layer 1, tools/gateway/a.cpp is in layer 1 and tools/b.cpp in layer
        // 3.
        if (it.key().size() > longest && Covers(it.key(), path)) {
            longest = it.key().size();
            layer = it.value();
        }
    }
    return layer;
}

std::vector<Violation> CheckFile(const QString& root, const QString& relativePath, const QByteArray& text,
                                 const Rules& rules, const ModuleHeaders& modules)
{
    std::vector<Violation> out;
    const QString file = Normalized(relativePath);
    const int own = LayerOf(rules, file);
    // Without a layer of its own the file has nothing to compare with, so it gets a single finding
    // and its includes are not looked at.
    if (own < 0) {
        out.push_back({file, 0, QStringLiteral("no layer of cmake/layers.txt covers this file")});
        return out;
    }
    const QString ownName = rules.layerNames[own];
    const QString folder = QFileInfo(file).path();
    // Group 1 is the opening delimiter, which tells the two kinds of include apart, and group 2
    // the name. Matching goes line by line without preprocessing, so an include in an inactive #if
    // branch is checked as well.
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*([\"<])([^\">]+)[\">]"));

    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QRegularExpressionMatch m = include.match(QString::fromUtf8(lines[n]));
        if (!m.hasMatch())
            continue;
        const int lineNo = int(n + 1);
        const QString header = m.captured(2).trimmed();
        if (m.captured(1) == QLatin1String("<")) {
            const QString module = ModuleOf(header, modules);
            // Angle-bracket headers that no given module claims, such as those of the standard
            // library, are free for every layer.
            if (module.isEmpty())
                continue;
            // Tested before the layer, so a core-only file is refused however high it sits, and
            // gets one message per include. For a module without a rule the lookup below yields 0,
            // which no layer is under, so other files may use it.
            if (IsCoreOnly(rules, file)) {
                out.push_back({file, lineNo,
                               QStringLiteral("includes <%1> of Qt %2, but %3 is Qt Core only")
                                   .arg(header, module, LongestPrefix(rules.coreOnly, file))});
            } else if (own < rules.moduleFrom.value(module)) {
                const int from = rules.moduleFrom.value(module);
                out.push_back({file, lineNo,
                               QStringLiteral("includes <%1> of Qt %2, which only layer '%3' and above may use; "
                                              "this file is in layer '%4'")
                                   .arg(header, module, rules.layerNames[from], ownName)});
            }
            continue;
        }
        // "<file>.moc" is what the build's moc makes of the including file
        // itself: it lies in no folder of the tree.
        if (header.endsWith(QLatin1String(".moc")))
            continue;
        // The resolved path decides the layer, while the messages show the include as it is
        // written in the source.
        const QString target = ResolveInclude(root, folder, header);
        const int layer = LayerOf(rules, target);
        if (layer < 0) {
            out.push_back({file, lineNo,
                           QStringLiteral("includes \"%1\", which no layer of cmake/layers.txt covers").arg(header)});
        } else if (layer > own) {
            out.push_back({file, lineNo,
                           QStringLiteral("includes \"%1\" of layer '%2' from layer '%3': a folder includes only "
                                          "from its own layer or the layers below it")
                               .arg(header, rules.layerNames[layer], ownName)});
        }
    }
    return out;
}

namespace {

// Source files below `dir` (relative to the root), leaving out hidden
// folders, build trees and skipped prefixes.
void CollectSources(const QString& root, const QString& dir, const Rules& rules, QStringList& files)
{
    static const QStringList patterns = {QStringLiteral("*.h"), QStringLiteral("*.hpp"), QStringLiteral("*.cpp"),
                                         QStringLiteral("*.cc"), QStringLiteral("*.in")};
    const QDir here(dir.isEmpty() ? root : root + QLatin1Char('/') + dir);
    // Leaves before anything is collected, so the folders below a build tree are not visited
    // either.
    if (here.exists(QStringLiteral("CMakeCache.txt")))
        return;   // a build tree inside the source tree is no source
    // At the root the prefix is empty, so paths have no leading slash and match the prefixes of
    // the rules.
    const QString prefix = dir.isEmpty() ? QString() : dir + QLatin1Char('/');
    for (const QString& name : here.entryList(patterns, QDir::Files)) {
        const QString path = prefix + name;
        // A skipped prefix can name a single file, so files are tested as well as folders.
        if (LongestPrefix(rules.skipped, path).isEmpty())
            files.append(path);
    }
    for (const QString& name : here.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = prefix + name;
        if (name.startsWith(QLatin1Char('.')) || !LongestPrefix(rules.skipped, path).isEmpty())
            continue;   // hidden folders: version control, editor caches
        CollectSources(root, path, rules, files);
    }
}

} // namespace

std::vector<Violation> CheckTree(const QString& root, const Rules& rules, const ModuleHeaders& modules)
{
    QStringList files;
    CollectSources(root, QString(), rules, files);
    // Directory order differs between systems; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());

    std::vector<Violation> out;
    for (const QString& path : files) {
        QFile f(root + QLatin1Char('/') + path);
        if (!f.open(QIODevice::ReadOnly)) {
            // An unreadable file becomes a finding of its own, so it cannot pass as checked, and
            // the run goes on with the next.
            out.push_back({path, 0, QStringLiteral("cannot be read")});
            continue;
        }
        const std::vector<Violation> found = CheckFile(root, path, f.readAll(), rules, modules);
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

QString FormatViolation(const Violation& v)
{
    return QStringLiteral("%1:%2: %3").arg(v.file).arg(v.line).arg(v.message);
}

} // namespace layercheck
