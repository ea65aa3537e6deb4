// The Internet client against the local HTTP and FTP responders: what goes
// on the wire, which replies come back whole, and that every kind of failure
// is raised rather than passed off as a result.
#include "platform/Internet.h"
#include "tools/responders/FtpResponder.h"
#include "tools/responders/HttpResponder.h"
#include "tools/responders/TestCertificate.h"

#include "tests/support/EventWait.h"
#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

using responders::CFtpResponder;
using responders::CHttpResponder;
using responders::FtpScenario;
using responders::ScriptedReply;
using Kind = CInternetException::Kind;

namespace {

// Short time-outs for the suite; the program's settings come back after.
class InternetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings are shared by the whole process, so they are copied before the first
        // change. Tests that go on to change the body limit or the authority file rely on the same
        // copy to undo that.
        m_saved = GetInternetSettings();
        InternetSettings s;
        // Loopback answers a connect at once; the long limit keeps a silent
        // server's reply (the data limit) far apart from it.
        s.connectTimeoutMs = 30000;
        s.dataTimeoutMs = 1000;
        SetInternetSettings(s);
    }
    // Runs even when an ASSERT has ended the test body early, so a changed limit never reaches the
    // next test.
    void TearDown() override { SetInternetSettings(m_saved); }

    // Bytes that show a lost, repeated or shifted block. The product i * 7 alone repeats every 256
    // bytes; the i / 251 term breaks that: byte 0 is 0, while byte 256 is (1792 + 1) & 0xFF = 1.
    static QByteArray Pattern(qsizetype n)
    {
        QByteArray b(n, Qt::Uninitialized);
        for (qsizetype i = 0; i < n; ++i)
            b[i] = char((i * 7 + i / 251) & 0xFF);
        return b;
    }

    // The port is read while the request is built, so the tests start the responder first and call
    // this after.
    HttpRequest Get(const CHttpResponder& r, const QByteArray& object = "/p") const
    {
        HttpRequest q;
        q.server = QStringLiteral("127.0.0.1");
        q.port = r.Port();
        q.object = object;
        return q;
    }

    // Runs the request and returns the failure it raised.
    static CInternetException Failure(const HttpRequest& q)
    {
        try {
            InternetHttpRequest(q);
        } catch (const CInternetException& e) {
            // Returned by value, since the caught object ends with the handler. An exception of
            // another type is not caught here and fails the test by itself.
            return e;
        }
        // The value returned below has the kind Failed, which several callers expect, so this line
        // is what makes a missing failure visible.
        ADD_FAILURE() << "no failure raised";
        return CInternetException(Kind::Failed, 0, QString());
    }

private:
    InternetSettings m_saved;
};

} // namespace

TEST_F(InternetTest, RequestGoesOutAsHttp10WithItsHeadersInOrderAndBody)
{
    CHttpResponder http;
    ASSERT_TRUE(http.Start());
    // The reply is scripted before the request, because the call below returns only once it has a
    // whole reply or a failure.
    http.Play(ScriptedReply::Http(201, "made"));
    HttpRequest q = Get(http, "/form/x?a=1");
    q.verb = "POST";
    q.headers = {"Accept: text/*", "User-Agent: Probe", "Accept-Language: en-us", "Content-type: application/x-www-form-urlencoded"};
    // The text is already form-encoded and has to go out untouched: its seven characters are the 7
    // expected in Content-Length.
    q.body = QByteArray("a=%F6+b", 7);
    const HttpReply reply = InternetHttpRequest(q);
    EXPECT_EQ(reply.status, 201);
    EXPECT_EQ(reply.body, "made");

    const auto requests = http.Requests();
    // An ASSERT, because the next line indexes the list.
    ASSERT_EQ(requests.size(), 1);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/form/x?a=1");
    EXPECT_EQ(r.version, "HTTP/1.0");
    EXPECT_EQ(r.body, q.body);
    EXPECT_EQ(r.Header("Content-Length"), "7");
    // Host and Content-Length are not in the caller's list, so they are set aside. What remains
    // must be the caller's four names in their order; a header the client slipped in by itself
    // would fail the comparison.
    QList<QByteArray> ours;
    for (const QByteArray& name : r.HeaderNames()) {
        if (name != "Host" && name != "Content-Length")
            ours.append(name);
    }
    EXPECT_EQ(ours, (QList<QByteArray>{"Accept", "User-Agent", "Accept-Language", "Content-type"}));
    EXPECT_EQ(r.Header("User-Agent"), "Probe") << "one agent line, the caller's";
}

TEST_F(InternetTest, BodiesArriveWholeHoweverTheirEndIsMarked)
{
    struct Case {
        const char* what;
        int status;
        qsizetype size;
        // When false, the reply carries no length and only the closing connection marks its end.
        bool contentLength;
    };
    const Case cases[] = {
        {"length given", 200, 64 * 1024, true},
        {"ends when the server closes", 200, 64 * 1024, false},
        {"one line, no length", 200, 5, false},
        {"error status keeps its body", 404, 300, true},
        {"empty", 204, 0, true},
    };
    CHttpResponder http;
    ASSERT_TRUE(http.Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pattern starts with a zero byte, so a body treated as a C string would come back
        // empty. Size 0 gives an empty body, as status 204 needs.
        const QByteArray body = Pattern(c.size);
        http.Play(ScriptedReply::Http(c.status, body, {"Content-Type: text/plain"}, c.contentLength));
        // A 404 is a reply like the others here: it comes back with its status and body and raises
        // nothing.
        const HttpReply reply = InternetHttpRequest(Get(http));
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, body);
    }
}

TEST_F(InternetTest, ReplyWithoutStatusLineHasStatusZeroAndItsBytes)
{
    CHttpResponder http;
    ASSERT_TRUE(http.Start());
    http.Play(ScriptedReply::Raw("<data>no status line</data>"));
    const HttpReply reply = InternetHttpRequest(Get(http));
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.body, "<data>no status line</data>");
}

TEST_F(InternetTest, EveryFailureIsRaisedWithItsKindAndText)
{
    CHttpResponder closed;
    ASSERT_TRUE(closed.Start());
    // Starting and stopping a responder yields a port number that was just in use and has no
    // listener now, so the connect is refused.
    const uint16_t closedPort = closed.Port();
    closed.Stop();

    CHttpResponder http;
    ASSERT_TRUE(http.Start());
    {
        SCOPED_TRACE("nothing listens");
        HttpRequest q = Get(http);
        q.port = closedPort;
        const CInternetException e = Failure(q);
        EXPECT_EQ(e.GetKind(), Kind::Failed);
        EXPECT_FALSE(e.GetErrorMessage().isEmpty());
    }
    {
        SCOPED_TRACE("the reply breaks off before its length");
        ScriptedReply cut = ScriptedReply::Http(200, Pattern(4000));
        // The transfer stops at 2000, short of the 4000-byte body. The part received must not be
        // returned as if it were the reply.
        cut.cutAfter = 2000;
        http.Play(cut);
        EXPECT_EQ(Failure(Get(http)).GetKind(), Kind::Failed);
    }
    {
        SCOPED_TRACE("the server says nothing");
        http.Play(ScriptedReply::Silence());
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(Failure(Get(http)).GetKind(), Kind::TimedOut);
        // The bound lies between the two limits of SetUp: the data limit ends the wait after about
        // 1 second, the connect limit would take 30.
        EXPECT_LT(t.elapsed(), 15000) << "the data limit, not the connect limit";
    }
    {
        SCOPED_TRACE("the reply is larger than allowed");
        // Starts from the current settings, so the short time-outs of SetUp stay in force.
        InternetSettings s = GetInternetSettings();
        s.maxBodyBytes = 1000;
        SetInternetSettings(s);
        // One byte over the limit fails and exactly 1000 bytes pass, so the limit itself is still
        // allowed.
        http.Play(ScriptedReply::Http(200, Pattern(1001)));
        EXPECT_EQ(Failure(Get(http)).GetKind(), Kind::Failed);
        http.Play(ScriptedReply::Http(200, Pattern(1000)));
        EXPECT_EQ(InternetHttpRequest(Get(http)).body.size(), 1000);
    }
}

TEST_F(InternetTest, RedirectsAreFollowedToWebAddressesOnly)
{
    CHttpResponder http;
    ASSERT_TRUE(http.Start());
    // The address leads back to the same responder, so both requests land in one list. The replies
    // are played in order: the 302 answers the first request, the 200 the one that follows it.
    const QByteArray there = "http://127.0.0.1:" + QByteArray::number(http.Port()) + "/moved";
    http.Play(ScriptedReply::Http(302, "", {"Location: " + there}));
    http.Play(ScriptedReply::Http(200, "arrived"));
    const HttpReply reply = InternetHttpRequest(Get(http));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "arrived");
    const auto requests = http.Requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].target, "/moved");

    http.Play(ScriptedReply::Http(302, "", {"Location: ftp://127.0.0.1/file"}));
    Failure(Get(http));
    // Two requests came from the redirect above and one from this call. Failure itself reports if
    // the ftp address raised nothing.
    EXPECT_EQ(http.Requests().size(), 3);
}

TEST_F(InternetTest, HttpsChecksTheServerCertificate)
{
    const responders::TestIdentity id = responders::MakeTestIdentity();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile ca(dir.filePath(QStringLiteral("authority.pem")));
    ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
    ca.write(id.authorityPem);
    // Closing writes out the buffered bytes; the client is given only the file's name and reads it
    // from disk.
    ca.close();

    CHttpResponder https;
    https.UseTls(id.certificatePem, id.privateKeyPem);
    ASSERT_TRUE(https.Start());
    HttpRequest q = Get(https);
    q.scheme = HttpScheme::Https;

    // Both scripted replies of this test are the same, so the checks at the end hold whichever of
    // them is sent.
    https.Play(ScriptedReply::Http(200, "secret"));
    EXPECT_EQ(Failure(q).GetKind(), Kind::Failed) << "an authority the client does not know";

    InternetSettings s = GetInternetSettings();
    s.caFile = ca.fileName();
    SetInternetSettings(s);
    https.Play(ScriptedReply::Http(200, "secret"));
    const HttpReply reply = InternetHttpRequest(q);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "secret");
    // Only the last request is looked at, so it does not matter whether the refused connection
    // left an entry.
    ASSERT_FALSE(https.Requests().isEmpty());
    EXPECT_EQ(https.Requests().back().target, "/p");
}

namespace {

// A server with a single file. Its path must stay equal to the remoteFile of Fetch, or the default
// request finds nothing.
FtpScenario Terminal(const QByteArray& file)
{
    FtpScenario s;
    s.files.insert(QStringLiteral("/pub/terminal/client_api.exe"), file);
    return s;
}

FtpRequest Fetch(const CFtpResponder& ftp, const QString& password = QStringLiteral("secret"))
{
    FtpRequest q;
    q.agent = QStringLiteral("Probe");
    q.host = QStringLiteral("127.0.0.1");
    q.port = ftp.Port();
    q.user = QStringLiteral("upgrade");
    q.password = password;
    q.folder = QStringLiteral("/pub/terminal/");
    q.remoteFile = QStringLiteral("/pub/terminal/client_api.exe");
    return q;
}

// What a fetch left behind, on success or failure. The kind means something only when ok is false,
// since it starts as Failed.
struct FetchOutcome {
    bool ok = false;
    Kind kind = Kind::Failed;
    QString text;
    int loggedOn = 0;
    QByteArray bytes;
};

// Turns the client's exception into fields, which also lets the cancel test call this on a second
// thread, where an escaping exception would end the program.
FetchOutcome RunFetch(const FtpRequest& q, const std::atomic<bool>* cancel = nullptr)
{
    FetchOutcome o;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    FtpCallbacks cb;
    // Counts rather than sets a flag, so a logon reported twice would show.
    cb.loggedOn = [&o] { ++o.loggedOn; };
    cb.cancel = cancel;
    try {
        InternetFtpFetch(q, out, cb);
        o.ok = true;
    } catch (const CInternetException& e) {
        o.kind = e.GetKind();
        o.text = e.GetErrorMessage();
    }
    // Taken on both paths, so a broken or cancelled transfer shows the part that arrived.
    o.bytes = out.data();
    return o;
}

} // namespace

TEST_F(InternetTest, FtpFetchLogsOnChangesFolderAndTakesTheFileInBinaryActiveMode)
{
    const QByteArray file = Pattern(200 * 1024);
    CFtpResponder ftp(Terminal(file));
    ASSERT_TRUE(ftp.Start());
    const FetchOutcome o = RunFetch(Fetch(ftp));
    ASSERT_TRUE(o.ok) << o.text.toStdString();
    EXPECT_EQ(o.loggedOn, 1);
    EXPECT_EQ(o.bytes, file);
    const QStringList commands = ftp.Commands();
    EXPECT_TRUE(commands.contains(QStringLiteral("USER upgrade")));
    EXPECT_TRUE(commands.contains(QStringLiteral("CWD /pub/terminal/")));
    EXPECT_TRUE(commands.contains(QStringLiteral("TYPE I")));
    EXPECT_TRUE(commands.contains(QStringLiteral("RETR /pub/terminal/client_api.exe")));
    // In active mode the client names a port and the server connects to it. Either command may
    // announce it, and both carry arguments, hence the match by prefix.
    const bool active = std::any_of(commands.begin(), commands.end(), [](const QString& c) {
        return c.startsWith(QLatin1String("EPRT ")) || c.startsWith(QLatin1String("PORT "));
    });
    const bool passive = std::any_of(commands.begin(), commands.end(), [](const QString& c) {
        return c == QLatin1String("EPSV") || c == QLatin1String("PASV");
    });
    EXPECT_TRUE(active);
    EXPECT_FALSE(passive);
}

TEST_F(InternetTest, FtpFetchTakesTheFileByItsPathWhenTheFolderIsRefused)
{
    FtpScenario s;
    s.files.insert(QStringLiteral("/client_api.exe"), "tiny");
    CFtpResponder ftp(s);
    ASSERT_TRUE(ftp.Start());
    FtpRequest q = Fetch(ftp);
    // The server has no such folder. The fetch must go on regardless, since the file's path is
    // absolute and does not depend on the current folder.
    q.folder = QStringLiteral("/no/such/");
    q.remoteFile = QStringLiteral("/client_api.exe");
    const FetchOutcome o = RunFetch(q);
    ASSERT_TRUE(o.ok) << o.text.toStdString();
    EXPECT_EQ(o.bytes, "tiny");
}

TEST_F(InternetTest, FtpFailuresSayWhetherTheLogonWasReached)
{
    struct Case {
        const char* what;
        QString password;
        QString remoteFile;
        // Bytes sent before the server drops the transfer; -1 where the case fails for another
        // reason.
        qint64 dropAfter;
        Kind kind;
        // Separates a refused logon (0) from failures after it (1), which the kind Failed alone
        // does not tell.
        int loggedOn;
    };
    const QString file = QStringLiteral("/pub/terminal/client_api.exe");
    const Case cases[] = {
        {"refused logon", QStringLiteral("wrong"), file, -1, Kind::LogonRefused, 0},
        {"missing file", QStringLiteral("secret"), QStringLiteral("/pub/terminal/other.exe"), -1, Kind::Failed, 1},
        {"transfer breaks off", QStringLiteral("secret"), file, 50000, Kind::Failed, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpScenario s = Terminal(Pattern(100000));
        s.dropAfter = c.dropAfter;
        CFtpResponder ftp(s);
        ASSERT_TRUE(ftp.Start());
        FtpRequest q = Fetch(ftp, c.password);
        q.remoteFile = c.remoteFile;
        const FetchOutcome o = RunFetch(q);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.kind, c.kind) << o.text.toStdString();
        EXPECT_FALSE(o.text.isEmpty());
        EXPECT_EQ(o.loggedOn, c.loggedOn);
    }
}

TEST_F(InternetTest, CancelStopsAThrottledFtpTransferPromptly)
{
    FtpScenario s = Terminal(Pattern(1 << 20));
    // 1,048,576 bytes in portions of 1024 make 1024 portions; at 20 ms each that is about 20.5
    // seconds, ample time to cancel midway.
    s.throttleBytes = 1024;
    s.throttleIntervalMs = 20;
    CFtpResponder ftp(s);
    ASSERT_TRUE(ftp.Start());
    std::atomic<bool> cancel{false};
    FetchOutcome o;
    // The thread writes o, so the test reads it only after join.
    std::thread fetcher([&] { o = RunFetch(Fetch(ftp), &cancel); });
    QElapsedTimer wait;
    wait.start();
    // Cancelling before data flows would test only the start. Four portions prove the transfer is
    // running, and the time limit keeps a dead one from hanging the suite.
    while (ftp.BytesSent() < 4096 && wait.elapsed() < testwait::kHangMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(ftp.BytesSent(), 4096) << "the transfer did not start";
    QElapsedTimer t;
    t.start();
    cancel = true;
    fetcher.join();
    // The transfer would take twenty seconds: only a stalled machine comes
    // near this.
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.kind, Kind::Cancelled);
    EXPECT_LT(o.bytes.size(), 1 << 20);
}
