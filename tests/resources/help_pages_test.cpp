// The help pages built into the program: every page and anchor the program
// opens exists, every link of every page leads to a page and anchor that
// exist, the contents page reaches every page, and every page is plain HTML
// with the one stylesheet. The check itself is shown to catch a broken folder.
#include "resources/HelpTopics.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

namespace {

const QString kHelpRoot = QStringLiteral(":/help");

// The pages of a help folder by their path below it ("word.htm",
// "inds/rsi.htm"), with their text.
QHash<QString, QString> ReadPages(const QString& root)
{
    QHash<QString, QString> pages;
    QDirIterator it(root, {QStringLiteral("*.htm")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            pages.insert(QDir(root).relativeFilePath(path), QString::fromUtf8(file.readAll()));
    }
    return pages;
}

QStringList Captures(const QString& html, const QRegularExpression& pattern)
{
    QStringList out;
    for (QRegularExpressionMatchIterator it = pattern.globalMatch(html); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

QSet<QString> Anchors(const QString& html)
{
    static const QRegularExpression name(QStringLiteral("<a\\s+name=\"([^\"]+)\""),
                                         QRegularExpression::CaseInsensitiveOption);
    const QStringList names = Captures(html, name);
    return QSet<QString>(names.begin(), names.end());
}

QStringList PageLinks(const QString& html)
{
    static const QRegularExpression href(QStringLiteral("<a\\s+href=\"([^\"]+)\""),
                                         QRegularExpression::CaseInsensitiveOption);
    return Captures(html, href);
}

// A link of a page as a page path below the help folder and an anchor; the
// page is empty for a link that leaves the folder or names another scheme.
struct Target {
    QString page;
    QString anchor;
};

Target Resolve(const QString& fromPage, const QString& href)
{
    const QUrl base(QStringLiteral("help:/") + fromPage);
    const QUrl url = base.resolved(QUrl(href));
    if (url.scheme() != QLatin1String("help") || !url.path().startsWith(QLatin1Char('/')))
        return {};
    return {url.path().mid(1), url.fragment()};
}

// Everything wrong with a help folder: a page or anchor that a topic names
// and the folder lacks, a link to a missing page or anchor, a page the
// contents page does not reach.
QStringList Problems(const QHash<QString, QString>& pages, const QStringList& topics, const QString& contents)
{
    QStringList problems;
    auto check = [&](const QString& where, const Target& target) {
        if (target.page.isEmpty() || !pages.contains(target.page))
            problems << QStringLiteral("%1: no page %2").arg(where, target.page);
        else if (!target.anchor.isEmpty() && !Anchors(pages.value(target.page)).contains(target.anchor))
            problems << QStringLiteral("%1: no anchor %2#%3").arg(where, target.page, target.anchor);
    };
    for (const QString& topic : topics)
        check(QStringLiteral("topic"), Resolve(QString(), topic));
    for (auto it = pages.cbegin(); it != pages.cend(); ++it)
        for (const QString& href : PageLinks(it.value()))
            check(it.key(), Resolve(it.key(), href));

    QSet<QString> reached;
    QStringList todo{contents};
    while (!todo.isEmpty()) {
        const QString page = todo.takeLast();
        if (reached.contains(page) || !pages.contains(page))
            continue;
        reached.insert(page);
        for (const QString& href : PageLinks(pages.value(page)))
            todo << Resolve(page, href).page;
    }
    for (auto it = pages.cbegin(); it != pages.cend(); ++it)
        if (!reached.contains(it.key()))
            problems << QStringLiteral("%1: not reached from %2").arg(it.key(), contents);
    problems.sort();
    return problems;
}

// Every page the program can open, as the help window resolves it.
QStringList ProgramTopics()
{
    QStringList topics;
    for (const HelpTopic& topic : HelpTopics())
        topics << HelpTopicPath(topic);
    return topics;
}

TEST(HelpPages, EveryTopicTheProgramOpensIsAPageWithItsAnchor)
{
    const QHash<QString, QString> pages = ReadPages(kHelpRoot);
    ASSERT_FALSE(pages.isEmpty()) << "the help pages are built in";
    for (const QString& topic : ProgramTopics()) {
        const Target target = Resolve(QString(), topic);
        ASSERT_TRUE(pages.contains(target.page)) << topic.toStdString();
        if (!target.anchor.isEmpty()) {
            EXPECT_TRUE(Anchors(pages.value(target.page)).contains(target.anchor)) << topic.toStdString();
        }
    }
    // A table without a page of its own opens the page of table windows.
    EXPECT_TRUE(pages.contains(TableHelpPage(QStringLiteral("CROSSRATES"))));
    EXPECT_NE(TableHelpPage(QStringLiteral("CROSSRATES")), TableHelpPage(QStringLiteral("SECURITIES")));
}

TEST(HelpPages, LinksLeadToPagesThatExistAndContentsReachEveryPage)
{
    const QHash<QString, QString> pages = ReadPages(kHelpRoot);
    const QStringList problems = Problems(pages, ProgramTopics(), HelpPage(HelpFor::Contents));
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

TEST(HelpPages, PagesArePlainHtmlWithTheOneStylesheet)
{
    static const QRegularExpression stylesheet(QStringLiteral("<link\\s+rel=\"stylesheet\"[^>]*href=\"([^\"]+)\""),
                                               QRegularExpression::CaseInsensitiveOption);
    const QHash<QString, QString> pages = ReadPages(kHelpRoot);
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        const QString& html = it.value();
        const std::string page = it.key().toStdString();
        EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\""))) << page;
        EXPECT_FALSE(html.contains(QStringLiteral("<script"), Qt::CaseInsensitive)) << page;
        EXPECT_TRUE(html.contains(QRegularExpression(QStringLiteral("<title>[^<]+</title>")))) << page;
        const QStringList sheets = Captures(html, stylesheet);
        ASSERT_EQ(sheets.size(), 1) << page;
        EXPECT_EQ(Resolve(it.key(), sheets.first()).page, QStringLiteral("help.css")) << page;
    }
    EXPECT_TRUE(QFile::exists(kHelpRoot + QStringLiteral("/help.css")));
}

// The check on a folder with one fault of each kind.
TEST(HelpPages, TheCheckNamesEveryKindOfBrokenPage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("inds")));
    auto write = [&](const QString& name, const QString& body) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body.toUtf8());
    };
    write(QStringLiteral("contents.htm"),
          QStringLiteral("<a href=\"b.htm#x\">b</a> <a href=\"inds/c.htm\">c</a> <a href=\"gone.htm\">gone</a>"));
    write(QStringLiteral("b.htm"), QStringLiteral("<h2><a name=\"y\">Y</a></h2>"));
    write(QStringLiteral("inds/c.htm"), QStringLiteral("<a href=\"../b.htm#y\">back</a> <a href=\"../../out.htm\">out</a> "
                                                      "<a href=\"http://example.org/\">away</a>"));
    write(QStringLiteral("lost.htm"), QStringLiteral("<a href=\"contents.htm\">up</a>"));

    const QHash<QString, QString> pages = ReadPages(dir.path());
    ASSERT_EQ(pages.size(), 4);
    const QStringList problems =
        Problems(pages, {QStringLiteral("b.htm#y"), QStringLiteral("b.htm#z"), QStringLiteral("inds/none.htm")},
                 QStringLiteral("contents.htm"));
    const QStringList expected = {
        QStringLiteral("contents.htm: no anchor b.htm#x"),
        QStringLiteral("contents.htm: no page gone.htm"),
        QStringLiteral("inds/c.htm: no page "),
        QStringLiteral("inds/c.htm: no page out.htm"),
        QStringLiteral("lost.htm: not reached from contents.htm"),
        QStringLiteral("topic: no anchor b.htm#z"),
        QStringLiteral("topic: no page inds/none.htm"),
    };
    EXPECT_EQ(problems, expected);
}

} // namespace
