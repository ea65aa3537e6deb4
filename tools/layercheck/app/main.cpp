// vormlink-layercheck: checks every #include of the source tree against the
// layer table. Exit code 0 when every include keeps to the table, 1 when one
// does not (each listed as "file:line: rule"), 2 on bad arguments.
#include "tools/layercheck/LayerCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// Returns the exit code for bad arguments, so main can print the text and leave in one statement.
int Usage()
{
    std::fprintf(stderr,
                 "usage: vormlink-layercheck <source dir> <layers file> [<Qt module>=<its include folder>...]\n"
                 "  example: vormlink-layercheck . cmake/layers.txt Widgets=/usr/include/qt6/QtWidgets\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2 || args.contains(QStringLiteral("--help")))
        return Usage();

    QFile rulesFile(args[1]);
    if (!rulesFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot be read\n", qPrintable(args[1]));
        return 2;
    }
    layercheck::Rules rules;
    QString error;
    // A broken table ends the run here; CheckTree must not be given the partly filled rules.
    if (!layercheck::ParseRules(QString::fromUtf8(rulesFile.readAll()), rules, error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[1]), qPrintable(error));
        return 2;
    }

    layercheck::ModuleHeaders modules;
    for (qsizetype i = 2; i < args.size(); ++i) {
        const qsizetype eq = args[i].indexOf(QLatin1Char('='));
        // Refuses both an argument without "=" and one with an empty module name, such as
        // "=/some/folder".
        if (eq <= 0)
            return Usage();
        const QString module = args[i].left(eq);
        const QDir dir(args[i].mid(eq + 1));
        if (!dir.exists()) {
            std::fprintf(stderr, "%s: no such folder\n", qPrintable(dir.path()));
            return 2;
        }
        // Only names directly in the folder are taken, without a path. They are compared with the
        // text between the angle brackets, so <QWidget> is recognized when a file of that name
        // lies there.
        const QStringList names = dir.entryList(QDir::Files);
        modules[module] = QSet<QString>(names.begin(), names.end());
    }
    // This is a note rather than an error, so the layers can still be checked without the Qt
    // headers at hand. It goes to stderr and leaves stdout to the findings and the summary.
    for (auto it = rules.moduleFrom.begin(); it != rules.moduleFrom.end(); ++it)
        if (!modules.contains(it.key()))
            std::fprintf(stderr, "note: no include folder given for Qt %s; its headers are not checked\n",
                         qPrintable(it.key()));

    // CheckTree opens files by joining this root with their relative paths.
    const QString root = QDir(args[0]).absolutePath();
    const std::vector<layercheck::Violation> found = layercheck::CheckTree(root, rules, modules);
    for (const layercheck::Violation& v : found)
        std::printf("%s\n", qPrintable(layercheck::FormatViolation(v)));
    // Any finding, also one about a file as a whole, makes the exit code 1.
    if (!found.empty()) {
        std::printf("%zu include(s) break the layer order of %s\n", found.size(), qPrintable(args[1]));
        return 1;
    }
    std::printf("every include keeps to the layer order of %s\n", qPrintable(args[1]));
    return 0;
}
