// The web-resources menu: what a menu document yields (groups, separators,
// items without links, the flags), and the load from the announced address
// over HTTP - when it reloads, the slash it appends, and the empty menu with
// a logged reason when the server or the document fails.
#include "support/SessionHarness.h"
#include "tests/support/EventWait.h"

#include "core/EventList.h"
#include "core/LogSettings.h"
#include "session/WebResources.h"
#include "tools/responders/HttpResponder.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>

namespace {

using responders::CHttpResponder;
using responders::ScriptedReply;

// One line per item: "-" for a separator, else "time|name|link|important paid".
QStringList Describe(const std::vector<RES_MENU_ITEM>& items)
{
    QStringList lines;
    for (const RES_MENU_ITEM& item : items) {
        if (item.separator)
            lines.append(QStringLiteral("-"));
        else
            lines.append(QStringLiteral("%1|%2|%3|%4%5")
                             .arg(item.prefix, item.name, item.link)
                             .arg(item.important)
                             .arg(item.paid));
    }
    return lines;
}

TEST(WebResourcesDocument, GroupsItemsAndSeparators)
{
    struct Case {
        const char* what;
        const char* xml;
        int error;
        QStringList items;
    } const cases[] = {
        {"two groups",
         R"(<?xml version="1.0" encoding="UTF-8"?>
            <menu><group><item name="Quotes" link=" http://q.example/a " important="TRUE" time="10:00"/>
                         <item name="Paid" link="http://p.example" paid="true" important="1"/></group>
                  <group><item name="Help" link="http://h.example"/></group></menu>)",
         0,
         {QStringLiteral("10:00|Quotes|http://q.example/a|10"), QStringLiteral("|Paid|http://p.example|01"),
          QStringLiteral("-"), QStringLiteral("|Help|http://h.example|00")}},
        // Separators stand only between groups that both show items.
        {"an empty first group adds no separator above the second",
         "<menu><group/><group><item name=\"A\" link=\"http://a\"/></group></menu>", 0,
         {QStringLiteral("|A|http://a|00")}},
        {"later groups without a linked item add no separator below the last item",
         "<menu><g><item name=\"A\" link=\"a\"/></g><g><item name=\"B\"/></g><g><item name=\"C\"/></g></menu>", 0,
         {QStringLiteral("|A|a|00")}},
        {"groups without linked items between two shown ones give one separator",
         "<menu><g><item link=\"a\"/></g><g><item/></g><g/><g><item link=\"c\"/></g></menu>", 0,
         {QStringLiteral("||a|00"), QStringLiteral("-"), QStringLiteral("||c|00")}},
        {"no group with a linked item gives no records at all",
         "<menu><g><item name=\"A\"/></g><g><item name=\"B\"/></g></menu>", 0, {}},
        {"items without a link, or with blanks, are left out",
         "<menu><g><item name=\"none\"/><item name=\"blank\" link=\"   \"/><item name=\"ok\" link=\"x\"/></g></menu>", 0,
         {QStringLiteral("|ok|x|00")}},
        {"names are UTF-8", "<menu><g><item name=\"\xD0\x9A\xD0\xB8\" link=\"x\"/></g></menu>", 0,
         {QStringLiteral("|\u041A\u0438|x|00")}},
        {"no menu", "<list><g><item link=\"x\"/></g></list>", 1, {}},
        {"not XML at all", "<html><body>Not found", 1, {}},
        {"empty", "", 1, {}},
        {"cut short after a whole item",
         "<menu><g><item name=\"A\" link=\"http://a\"/></g><g><item name=\"B\" li", 1, {}},
        // What the parser could read past the end of never reaches it.
        {"text ending inside a UTF-8 sequence", "<a>\xE0", 1, {}},
        {"a menu ending inside a UTF-8 sequence", "<menu><g><item link=\"x\" name=\"\xD0", 1, {}},
        {"a lone continuation byte", "<menu><g><item link=\"x\" name=\"\x9A\"/></g></menu>", 1, {}},
        {"an overlong form", "<menu><g><item link=\"x\" name=\"\xC0\xBC\"/></g></menu>", 1, {}},
        {"a comment named menu", "<!--menu--><menu><g><item link=\"x\"/></g></menu>", 2, {}},
        {"a menu without groups", "<menu>text only</menu>", 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RES_MENU_ITEM> items;
        EXPECT_EQ(ParseWebResources(QByteArray(c.xml), items), c.error);
        EXPECT_EQ(Describe(items), c.items);
    }
}

TEST(WebResourcesDocument, AZeroByteMakesTheDocumentUnreadable)
{
    // Without the check the parser would stop at the zero and take the menu
    // before it as the whole document.
    const QByteArray xml("<menu><g><item link=\"x\"/></g></menu>\0<junk", 42);
    std::vector<RES_MENU_ITEM> items;
    EXPECT_EQ(ParseWebResources(xml, items), 1);
    EXPECT_TRUE(items.empty());
}

class WebResourcesLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMainTrans(1);
        ASSERT_TRUE(m_http.Start());
        g_nResourcesRefreshPeriod = 5;
        m_s.m_strWebResources = QStringLiteral(" http://127.0.0.1:%1/menu/resources ").arg(m_http.Port());
    }
    void TearDown() override
    {
        m_http.Stop();
        g_nResourcesRefreshPeriod = 30;
        SetMainTrans(0);
    }

    static QByteArray Menu(const char* name)
    {
        return QByteArray("<menu><group><item name=\"") + name + "\" link=\"http://x.example\"/></group></menu>";
    }
    void Play(const QByteArray& body, int status = 200) { m_http.Play(ScriptedReply::Http(status, body)); }
    // A load as the user interface thread makes it: started, then its
    // result applied when the fetch's message arrives.
    void Load(bool force)
    {
        m_s.LoadWebResources(force);
        ASSERT_TRUE(testwait::Until([&] { return !m_s.WebResourcesPending(); }));
    }
    QStringList Names() const
    {
        QStringList names;
        for (const RES_MENU_ITEM& item : m_s.WebResources())
            names.append(item.name);
        return names;
    }
    static size_t EventCount()
    {
        QMutexLocker lock(&EventListLock);
        return EventList.size();
    }
    static QStringList EventsSince(size_t first)
    {
        QMutexLocker lock(&EventListLock);
        QStringList lines;
        for (size_t i = first; i < EventList.size(); ++i)
            lines.append(EventList[i]->EVENT);
        return lines;
    }

    CHttpResponder m_http;
    CSessionEnvironment m_env;
    CRequestSocket& m_s = m_env.Slot(2);
};

TEST_F(WebResourcesLoad, ReloadsOnlyAfterThePeriodUnlessForced)
{
    Play(Menu("first"));
    Load(false);
    EXPECT_EQ(Names(), QStringList{QStringLiteral("first")});
    ASSERT_EQ(m_http.Requests().size(), 1);
    EXPECT_EQ(m_http.Requests()[0].target, QByteArray("/menu/resources/")) << "a slash is appended to the path";

    // Four minutes after the last load: too early. Five: due.
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    m_s.m_nWebResourcesLoaded = now - 4 * 60;
    Load(false);
    EXPECT_EQ(m_http.Requests().size(), 1);
    Play(Menu("second"));
    m_s.m_nWebResourcesLoaded = now - 5 * 60 - 1;
    Load(false);
    EXPECT_EQ(Names(), QStringList{QStringLiteral("second")});

    // A new address from a keep-alive loads at once.
    Play(Menu("third"));
    Load(true);
    EXPECT_EQ(Names(), QStringList{QStringLiteral("third")});
    EXPECT_EQ(m_http.Requests().size(), 3);
}

TEST_F(WebResourcesLoad, SwitchedOffOrDownloadingLoadsNothing)
{
    Play(Menu("never"));
    g_nResourcesRefreshPeriod = 0;
    Load(true);
    g_nResourcesRefreshPeriod = 5;
    m_s.m_bDownloadMode = 1;
    Load(true);
    m_s.m_bDownloadMode = 0;
    m_s.m_bDownloadRequested = 1;
    Load(true);
    m_s.m_bDownloadRequested = 0;
    EXPECT_TRUE(m_s.WebResources().empty());
    EXPECT_TRUE(m_http.Requests().isEmpty());

    // No address, or one that is no web address: nothing fetched either.
    for (const char* address : {"   ", "ftp://127.0.0.1/menu", "http://"}) {
        m_s.m_strWebResources = QString::fromLatin1(address);
        Load(true);
    }
    EXPECT_TRUE(m_http.Requests().isEmpty());
}

TEST_F(WebResourcesLoad, FailuresLeaveTheMenuEmptyWithAReason)
{
    struct Case {
        const char* what;
        ScriptedReply reply;
        const char* logged;   // null: the request's own failure line
    } const cases[] = {
        {"an error page", ScriptedReply::Http(404, "<html>Not found</html>"), "HTTP status 404"},
        {"a malformed document", ScriptedReply::Http(200, "<menu><group><item link="), "Parsing error 1."},
        {"a menu without groups", ScriptedReply::Http(200, "<menu/>"), "Parsing error 3."},
        {"a transfer broken off", [] {
             ScriptedReply r = ScriptedReply::Http(200, Menu("cut"));
             r.cutAfter = 20;
             return r;
         }(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A good menu first, so that the failure visibly empties it.
        Play(Menu("good"));
        Load(true);
        ASSERT_EQ(Names(), QStringList{QStringLiteral("good")});
        const size_t before = EventCount();
        m_http.Play(c.reply);
        Load(true);
        EXPECT_TRUE(m_s.WebResources().empty());
        const QString lines = EventsSince(before).join(QLatin1Char('\n'));
        const QString expected = c.logged ? QStringLiteral("2: Web Resources loading failed. %1").arg(QLatin1String(c.logged))
                                          : QStringLiteral("2: Connection to 127.0.0.1");
        EXPECT_TRUE(lines.contains(expected)) << lines.toStdString();
    }
}

TEST_F(WebResourcesLoad, OnlyTheLastLoadsResultBecomesTheMenu)
{
    // A slow server still busy with the first address when the gateway
    // names another: the second menu shows, and the first one's late answer
    // neither replaces it nor ends the wait for it.
    m_http.Play(ScriptedReply::Delayed(ScriptedReply::Http(200, Menu("late")), 1500));
    m_s.LoadWebResources(true);
    ASSERT_TRUE(testwait::Until([&] { return m_http.Requests().size() == 1; }));
    CHttpResponder second;
    ASSERT_TRUE(second.Start());
    second.Play(ScriptedReply::Http(200, Menu("current")));
    m_s.m_strWebResources = QStringLiteral("http://127.0.0.1:%1/other").arg(second.Port());
    Load(true);
    EXPECT_EQ(Names(), QStringList{QStringLiteral("current")});
    // Once the first fetch's thread has ended, whatever it posted has
    // been handled.
    ASSERT_TRUE(testwait::Until([&] {
        return std::all_of(m_s.m_webResourcesFetches.begin(), m_s.m_webResourcesFetches.end(),
                           [](const auto& fetch) { return fetch->Ended(); });
    }));
    testwait::RunPending();
    EXPECT_EQ(Names(), QStringList{QStringLiteral("current")});
    EXPECT_FALSE(m_s.WebResourcesPending());
}

// The fetch by itself: a receiver that records what reaches it.
class FetchReceiver : public QObject {
public:
    bool event(QEvent* e) override
    {
        SlotMessageEvent* message = SlotMessageEvent::From(this, e);
        if (!message)
            return QObject::event(e);
        ++m_nMessages;
        m_nLastValue = message->Value();
        if (auto* menu = message->PayloadAs<CWebResourcesPayload>())
            m_nItems = int(menu->m_items.size());
        return true;
    }
    int m_nMessages = 0;
    int64_t m_nLastValue = 0;
    int m_nItems = -1;
};

WebResourcesTarget TargetOf(const CHttpResponder& http)
{
    WebResourcesTarget target;
    target.server = QStringLiteral("127.0.0.1");
    target.port = http.Port();
    target.object = QStringLiteral("/menu/");
    return target;
}

TEST(WebResourcesFetch, AServerThatNeverAnswersHoldsUpNeitherTheCallerNorTheEnd)
{
    CHttpResponder http;
    ASSERT_TRUE(http.Start());
    http.Play(ScriptedReply::Silence());
    FetchReceiver receiver;
    QElapsedTimer clock;
    clock.start();
    auto fetch = std::make_unique<CWebResourcesFetch>(&receiver, 3, 7, TargetOf(http));
    EXPECT_LT(clock.elapsed(), 500) << "starting the fetch waited on the server";
    ASSERT_TRUE(testwait::Until([&] { return http.Requests().size() == 1; }));
    EXPECT_FALSE(fetch->Ended());
    // Ending it cancels the request: the thread ends well within the limit
    // (the time-outs of a request are a minute) and posts nothing.
    clock.restart();
    fetch.reset();
    EXPECT_LT(clock.elapsed(), CWebResourcesFetch::kStopLimitMs);
    testwait::RunPending();
    EXPECT_EQ(receiver.m_nMessages, 0);
}

} // namespace
