// The web request against the local HTTP responder: the request line,
// headers and body it sends, the reply bodies it keeps, and what a failure
// leaves behind (result 0, the output untouched, the log line and status).
#include "session/HttpCall.h"

#include "core/EventList.h"
#include "core/LogSettings.h"
#include "platform/Internet.h"
#include "tools/responders/HttpResponder.h"
#include "tools/responders/TestCertificate.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

using responders::CHttpResponder;
using responders::ScriptedReply;

namespace {

// Runs HttpCall against a scripted responder on 127.0.0.1. Each case queues a reply, makes one
// call into a QBuffer, then checks the returned status, the buffer and the request the responder
// recorded. The internet settings, log switches and event list are shared by the process, so the
// fixture saves the settings before changing them, and tests count only the events added after a
// mark they take first.
class HttpCallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken before anything changes: gtest runs TearDown even when the ASSERT below fails, and
        // it writes this copy back.
        m_saved = GetInternetSettings();
        InternetSettings s;
        s.connectTimeoutMs = 5000;
        // Bounds how long the "silence" case waits for a reply.
        s.dataTimeoutMs = 1000;
        SetInternetSettings(s);
        SetMainTrans(1);
        SetMainAllEvents2(0);
        ASSERT_TRUE(m_http.Start());
    }
    void TearDown() override
    {
        m_http.Stop();
        SetInternetSettings(m_saved);
    }

    // Port 0 stands for the fixture's responder; the failure test passes a closed port instead.
    // Without a status pointer the sink stays empty.
    int Call(const QString& object, const QString& query, const QString& form, QBuffer& out, int slot = -1,
             QString* status = nullptr, uint16_t port = 0)
    {
        HttpStatusText sink;
        if (status)
            sink = [status](const QString& text) { *status = text; };
        return HttpCall(QStringLiteral("127.0.0.1"), port ? port : m_http.Port(), object, query, form, out, slot,
                        sink);
    }

    // Copies the texts while holding the lock, so callers compare plain strings. The first index
    // is an EventCount taken before the call, which keeps events of earlier cases out.
    static QStringList EventsSince(size_t first)
    {
        QMutexLocker lock(&EventListLock);
        QStringList lines;
        for (size_t i = first; i < EventList.size(); ++i)
            lines.append(EventList[i]->EVENT);
        return lines;
    }
    static size_t EventCount()
    {
        QMutexLocker lock(&EventListLock);
        return EventList.size();
    }

    CHttpResponder m_http;

private:
    InternetSettings m_saved;
};

// The period of 26 does not divide power-of-two block sizes, so a lost or repeated block shifts
// the letters after it: dropping 4096 bytes moves them by 14.
QByteArray Pattern(qsizetype n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char('a' + i % 26);
    return b;
}

} // namespace

TEST_F(HttpCallTest, GetSendsTheObjectAndEncodedQueryWithTheHeadersInOrder)
{
    // An empty query adds no question mark. An escaped blank in the object arrives as a plus,
    // while in the query the ampersand and equals sign are escaped too. U+0416 is the single byte
    // C6 in code page 1251, hence %C6.
    const struct {
        QString object;
        QString query;
        QByteArray target;
    } cases[] = {
        {QStringLiteral("/p"), QString(), "/p"},
        {QStringLiteral("/p"), QStringLiteral("a b&c"), "/p?a+b%26c"},
        {QStringLiteral("/dir%20x/p"), QString(), "/dir+x/p"},
        {QStringLiteral("/p"), QStringLiteral("id=") + QChar(0x0416), "/p?id%3D%C6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.constData());
        m_http.Play(ScriptedReply::Http(200, "fine"));
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        EXPECT_EQ(Call(c.object, c.query, QString(), out), 200);
        EXPECT_EQ(out.data(), "fine");
        // One responder serves all the rows, so the latest request is the one this row made.
        const auto r = m_http.Requests().back();
        EXPECT_EQ(r.method + ' ' + r.target + ' ' + r.version, "GET " + c.target + " HTTP/1.0");
        EXPECT_TRUE(r.body.isEmpty());
        QList<QByteArray> names = r.HeaderNames();
        // Host is left out of the comparison; the other names must match in order.
        names.removeAll("Host");
        EXPECT_EQ(names, (QList<QByteArray>{"Accept", "User-Agent", "Accept-Language"}));
        EXPECT_EQ(r.Header("Accept"), "text/*");
        EXPECT_EQ(r.Header("User-Agent"), "HttpCall");
        EXPECT_EQ(r.Header("Accept-Language"), "en-us");
    }
}

TEST_F(HttpCallTest, FormIsPostedInCodePage1251WithPlusForEncodedBlanks)
{
    m_http.Play(ScriptedReply::Http(200, "<data/>"));
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    // Unlike the query, the form keeps its separators, and U+0416 travels as a raw byte. %20
    // becomes a plus, but %2520 must stay as it is, which shows that the text is not decoded
    // twice.
    const QString form = QStringLiteral("type=feedback&name=") + QChar(0x0416) + QStringLiteral("a%20b&x=%2520");
    EXPECT_EQ(Call(QStringLiteral("/feedback/"), QString(), form, out), 200);
    const auto r = m_http.Requests().back();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/feedback/");
    // The literal is split because the hex escape would otherwise take in the following letter a.
    EXPECT_EQ(r.body, "type=feedback&name=\xC6" "a+b&x=%2520");
    // The length counts encoded bytes: the 33 characters of the form become 31.
    EXPECT_EQ(r.Header("Content-Length"), QByteArray::number(r.body.size()));
    QList<QByteArray> names = r.HeaderNames();
    names.removeAll("Host");
    names.removeAll("Content-Length");
    EXPECT_EQ(names, (QList<QByteArray>{"Accept", "User-Agent", "Accept-Language", "Content-type"}));
    EXPECT_EQ(r.Header("Content-type"), "application/x-www-form-urlencoded");
}

TEST_F(HttpCallTest, ReplyBodyIsCopiedWholeFromTheStartOfTheOutput)
{
    // The last row shows that a result of 0 can still come with a body: without a status line
    // there is no code to return.
    const struct {
        const char* what;
        ScriptedReply reply;
        int status;
        QByteArray body;
    } cases[] = {
        {"not found keeps its body", ScriptedReply::Http(404, "gone\r\naway"), 404, "gone\r\naway"},
        {"no length: first line kept", ScriptedReply::Http(200, "first\nsecond", {}, false), 200, "first\nsecond"},
        {"64 KB, closed by the server", ScriptedReply::Http(200, Pattern(65536), {}, false), 200, Pattern(65536)},
        {"64 KB with its length", ScriptedReply::Http(200, Pattern(65536)), 200, Pattern(65536)},
        {"no status line", ScriptedReply::Raw("<data/>"), 0, "<data/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_http.Play(c.reply);
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        // Leaves the buffer positioned at 5, so a call that wrote from the current position would
        // fail the startsWith check.
        out.write("stale");
        EXPECT_EQ(Call(QStringLiteral("/p"), QString(), QString(), out), c.status);
        EXPECT_TRUE(out.data().startsWith(c.body));
        // Old bytes beyond a shorter body would remain, hence the maximum with the 5 stale ones.
        // The shortest body here has 7 bytes, so each size equals its body's.
        EXPECT_EQ(out.data().size(), std::max<qsizetype>(c.body.size(), 5));
    }
}

TEST_F(HttpCallTest, FailureGivesZeroLeavesTheOutputAndReportsIt)
{
    // Starting and stopping a responder yields a port number that nothing listens on any more.
    CHttpResponder closed;
    ASSERT_TRUE(closed.Start());
    const uint16_t closedPort = closed.Port();
    closed.Stop();

    struct Case {
        const char* what;
        uint16_t port;
        std::optional<ScriptedReply> reply;
        int slot;
        const char* prefix;
    };
    // The reply breaks off before its 5000 bytes are through; the part received must not reach the
    // output.
    ScriptedReply cut = ScriptedReply::Http(200, Pattern(5000));
    cut.cutAfter = 1000;
    // Slot -1 is logged as an asterisk, while slot 0 keeps its number. The query passed below does
    // not appear in the logged address.
    const Case cases[] = {
        {"closed port", closedPort, std::nullopt, -1, "*: Connection to 127.0.0.1/p failed: "},
        {"broken transfer", 0, cut, 3, "3: Connection to 127.0.0.1/p failed: "},
        {"silence", 0, ScriptedReply::Silence(), 0, "0: Connection to 127.0.0.1/p failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.reply)
            m_http.Play(*c.reply);
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        out.write("kept");
        // Starts with a different text, so the check below proves that the call reported the
        // failure.
        QString status = QStringLiteral("Sending Message...");
        const size_t before = EventCount();
        EXPECT_EQ(Call(QStringLiteral("/p"), QStringLiteral("q"), QString(), out, c.slot, &status, c.port), 0);
        EXPECT_EQ(out.data(), "kept");
        EXPECT_EQ(status, QStringLiteral("Connection Failed."));
        const QStringList lines = EventsSince(before);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].startsWith(QString::fromLatin1(c.prefix))) << lines[0].toStdString();
        // Only the presence of a reason is checked, not its wording.
        EXPECT_GT(lines[0].size(), qsizetype(strlen(c.prefix))) << "the reason follows";
    }

    // With both Events switches off the failure is not logged.
    SetMainTrans(0);
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    const size_t before = EventCount();
    EXPECT_EQ(Call(QStringLiteral("/p"), QString(), QString(), out, -1, nullptr, closedPort), 0);
    EXPECT_TRUE(EventsSince(before).isEmpty());
}

TEST_F(HttpCallTest, SecureAddressGoesOverTls)
{
    // HttpCall is called directly below because the fixture's helper takes no scheme.
    const responders::TestIdentity id = responders::MakeTestIdentity();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile ca(dir.filePath(QStringLiteral("authority.pem")));
    ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
    ca.write(id.authorityPem);
    // Closing flushes the certificate to disk before the call needs it; the directory lasts until
    // the test ends.
    ca.close();
    // Starts from the current settings to keep the timeouts from SetUp.
    InternetSettings s = GetInternetSettings();
    s.caFile = ca.fileName();
    SetInternetSettings(s);

    CHttpResponder https;
    https.UseTls(id.certificatePem, id.privateKeyPem);
    ASSERT_TRUE(https.Start());
    https.Play(ScriptedReply::Http(200, "<data><x/></data>"));
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    EXPECT_EQ(HttpCall(QStringLiteral("127.0.0.1"), https.Port(), QStringLiteral("/f/"), QString(),
                       QStringLiteral("a=1"), out, -1, {}, HttpScheme::Https),
              200);
    EXPECT_EQ(out.data(), "<data><x/></data>");
    // Guards the index on the next line.
    ASSERT_EQ(https.Requests().size(), 1);
    EXPECT_EQ(https.Requests()[0].body, "a=1");
}
