/*
 * Exercises the include-layer checker from both ends: reading the table of layers, and judging
 * files against it. Most tests parse one small shared table into Rules; the path test asks LayerOf
 * for layer numbers, the other two hand the rules to CheckFile and CheckTree and compare the
 * violations that come back. The refusal test feeds ParseRules short broken tables of its own.
 * Files that must exist on disk are written into a temporary folder first, since both the lookup
 * of an include and the tree walk depend on what is there.
 */
#include "tools/layercheck/LayerCheck.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace layercheck;

// The order of the "layer" lines gives the numbers the path test expects: platform is 0, core 1,
// core/iface with resources/strings 2, tables 3, controls 4, app 5 and tools with tests 6. A layer
// added in the middle shifts the numbers after it, and the messages quote a layer by all its
// folders, as in 'controls resources'.
const char kRules[] = R"(# lowest first
layer platform
layer core
layer core/iface resources/strings
layer tables
layer controls resources
layer app metastock
layer tools tests

module Widgets controls
core-only metastock resources/strings
skip build
)";

// EXPECT rather than ASSERT, because ASSERT may only be used in a function returning void. A
// failed parse is therefore reported and the caller still runs on with whatever was read.
Rules TestRules()
{
    Rules rules;
    QString error;
    EXPECT_TRUE(ParseRules(QString::fromLatin1(kRules), rules, error)) << error.toStdString();
    return rules;
}

// Stands in for a listing of the Qt module's headers. QLabel is left out although
// <QtWidgets/QLabel> is expected to be caught: there the folder in the include names the module,
// so no listing is needed.
ModuleHeaders Widgets()
{
    return {{QStringLiteral("Widgets"), {QStringLiteral("QWidget"), QStringLiteral("qwidget.h")}}};
}

std::string Describe(const std::vector<Violation>& found)
{
    std::string text;
    for (const Violation& v : found)
        text += FormatViolation(v).toStdString() + "\n";
    return text;
}

// An ASSERT here leaves only this function, not the test that called it. The file is closed as the
// function returns, so its text is on disk before a check reads it.
void Write(const QString& root, const QString& path, const QByteArray& text)
{
    const QString full = root + QLatin1Char('/') + path;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(full).path()));
    QFile f(full);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// "core/iface/MicexIface.h" fits both "core" (1) and "core/iface" (2), and the longer one decides.
// Prefixes count from the start of the path, so "tests/tables/support/RowTesting.h" is in layer 6
// of tests, not in 3 of tables. -1 means that no listed folder fits.
TEST(LayerRules, PathsBelongToTheirLongestListedPrefix)
{
    const Rules rules = TestRules();
    struct Case {
        const char* path;
        int layer;
    };
    const Case cases[] = {
        {"core/Cp1251.h", 1},
        {"core/iface/MicexIface.h", 2},
        {"core/iface", 2},
        {"coreutils/X.h", -1},               // a prefix is a whole folder name
        {"resources/strings/Lookup.h", 2},   // the Core-only lookup sits low
        {"resources/icons.qrc", 4},
        {"tests/tables/support/RowTesting.h", 6},
        {"Makefile", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LayerOf(rules, QString::fromLatin1(c.path)), c.layer) << c.path;
}

TEST(LayerRules, ABadTableIsRefusedWithItsLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"layer core\nlayers tables\n", "line 2: unknown keyword 'layers'"},
        {"layer core\nlayer tables core/\n", "line 2: 'core' is listed twice"},
        {"layer core\n\nlayer\n", "line 3: a layer names at least one folder"},
        {"layer core\nmodule Widgets controls\n", "line 2: 'controls' is no listed layer"},
        {"module Widgets\n", "line 1: 'module <Qt module> <lowest folder>' expected"},
        {"# nothing but a comment\n", "no layer is listed"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so that no table is judged together with the layers of the one
        // before it.
        Rules rules;
        QString error;
        EXPECT_FALSE(ParseRules(QString::fromLatin1(c.text), rules, error)) << c.text;
        EXPECT_EQ(error, QString::fromLatin1(c.error)) << c.text;
    }
}

TEST(LayerCheck, EachIncludeIsCheckedAgainstTheLayersOfBothEnds)
{
    const Rules rules = TestRules();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Only these two headers need to exist, as they are included by a path that does not start at
    // the root. The others, such as "tables/Item.h", are judged by their path alone and are never
    // written.
    Write(root.path(), QStringLiteral("tables/Helper.h"), "");
    Write(root.path(), QStringLiteral("tests/tables/support/Fixture.h"), "");

    struct Case {
        const char* file;
        const char* line;
        const char* message;   // "" when the include keeps to the table
    };
    // An include passes when its layer's number is not above the file's: tables (3) may use
    // core/iface (2) but not controls (4). The core-only mark works apart from that order:
    // metastock (5) lies above controls and is still refused <QWidget>. "support/Fixture.h" from
    // tests/tables/support is not beside the including file, so it must be found from
    // tests/tables.
    const Case cases[] = {
        {"tables/Row.cpp", "#include \"core/iface/MicexIface.h\"", ""},
        {"tables/Row.cpp", "#include \"tables/Item.h\"", ""},
        {"tables/Row.cpp", "#include \"Helper.h\"", ""},   // beside the file
        {"tables/Row.cpp", "#include \"resources/strings/Lookup.h\"", ""},
        {"tables/Row.cpp", "  #  include \"controls/Grid.h\"",
         "includes \"controls/Grid.h\" of layer 'controls resources' from layer 'tables': a folder includes only "
         "from its own layer or the layers below it"},
        {"core/LogTrace.cpp", "#include \"app/EventViewer.h\" // comment",
         "includes \"app/EventViewer.h\" of layer 'app metastock' from layer 'core': a folder includes only from "
         "its own layer or the layers below it"},
        {"tables/Row.cpp", "#include \"resources/Icons.h\"",
         "includes \"resources/Icons.h\" of layer 'controls resources' from layer 'tables': a folder includes only "
         "from its own layer or the layers below it"},
        {"tables/Row.cpp", "#include \"nowhere/X.h\"", "includes \"nowhere/X.h\", which no layer of cmake/layers.txt covers"},
        {"tests/tables/row_test.cpp", "#include \"support/Fixture.h\"", ""},
        {"tests/tables/support/Fixture.cpp", "#include \"support/Fixture.h\"", ""},   // from the suites' folder
        {"tests/tables/row_test.cpp", "#include \"app/MainFrame.h\"", ""},
        {"tables/Row.cpp", "#include <QString>", ""},
        {"tables/Row.cpp", "#include <QWidget>",
         "includes <QWidget> of Qt Widgets, which only layer 'controls resources' and above may use; this file is "
         "in layer 'tables'"},
        {"core/X.h", "#include <QtWidgets/QLabel>",
         "includes <QtWidgets/QLabel> of Qt Widgets, which only layer 'controls resources' and above may use; this "
         "file is in layer 'core'"},
        {"controls/Grid.cpp", "#include <qwidget.h>", ""},
        {"metastock/Reader.cpp", "#include <QWidget>", "includes <QWidget> of Qt Widgets, but metastock is Qt Core only"},
        {"tables/Row.cpp", "// #include \"app/MainFrame.h\"", ""},   // commented out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.line);
        const QByteArray text = QByteArray("#pragma once\n\n") + c.line + "\n";
        const std::vector<Violation> found =
            CheckFile(root.path(), QString::fromLatin1(c.file), text, rules, Widgets());
        if (*c.message == '\0') {
            EXPECT_TRUE(found.empty()) << Describe(found);
            continue;
        }
        // Must stop the test on a wrong count, as the lines below index found[0]. The cases after
        // a failing one are then not run.
        ASSERT_EQ(found.size(), 1u) << Describe(found);
        EXPECT_EQ(found[0].file, QString::fromLatin1(c.file));
        EXPECT_EQ(found[0].line, 3);
        EXPECT_EQ(found[0].message, QString::fromLatin1(c.message));
    }
}

TEST(LayerCheck, TreeWalkReportsFileAndLineAndSkipsBuildTreesAndHiddenFolders)
{
    const Rules rules = TestRules();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    Write(root.path(), QStringLiteral("core/Good.cpp"), "#include \"core/Good.h\"\n#include \"platform/P.h\"\n");
    Write(root.path(), QStringLiteral("core/Good.h"), "#pragma once\n");
    Write(root.path(), QStringLiteral("core/Bad.cpp"), "#include \"core/Good.h\"\n\n#include \"tables/Item.h\"\n");
    // A template ending in ".h.in" is read as source, while notes.txt below, with an equally
    // forbidden include, is passed over.
    Write(root.path(), QStringLiteral("core/Version.h.in"), "#include \"tables/Item.h\"\n");
    Write(root.path(), QStringLiteral("stray/Lost.cpp"), "int x;\n");
    Write(root.path(), QStringLiteral("core/notes.txt"), "#include \"app/X.h\"\n");   // no source
    Write(root.path(), QStringLiteral("build/gen/core/Version.h"), "#include \"app/X.h\"\n");
    // "out" is not named by a skip line, unlike "build". The CMakeCache.txt in it marks it as a
    // build tree, and an empty one is enough.
    Write(root.path(), QStringLiteral("out/CMakeCache.txt"), "");
    Write(root.path(), QStringLiteral("out/core/Gen.cpp"), "#include \"app/X.h\"\n");
    Write(root.path(), QStringLiteral(".git/hooks/x.cpp"), "#include \"app/X.h\"\n");

    const std::vector<Violation> found = CheckTree(root.path(), rules, Widgets());
    QStringList texts;
    for (const Violation& v : found)
        texts << FormatViolation(v);
    const QString broken = QStringLiteral(
        ": includes \"tables/Item.h\" of layer 'tables' from layer 'core': a folder includes only from its own "
        "layer or the layers below it");
    // The lists are compared in order, so the walk has to report the files in this sequence
    // whatever order the file system gives them in.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("core/Bad.cpp:3") + broken,
                                   QStringLiteral("core/Version.h.in:1") + broken,
                                   QStringLiteral("stray/Lost.cpp:0: no layer of cmake/layers.txt covers this file")}));
}

} // namespace
