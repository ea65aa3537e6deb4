// The feedback form's request and reply: the description and its hash, the
// form as posted to the local HTTP responder, the reading of the service's
// XML answer, and what the status says after each kind of send.
#include "connection/web/FeedbackForm.h"

#include "core/Cp1251.h"
#include "core/LogSettings.h"
#include "tools/responders/HttpResponder.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QUrlQuery>

using responders::CHttpResponder;
using responders::ScriptedReply;

namespace {

// Every optional line has a value here, so a test gets the full description and can clear single
// fields to see their lines vanish. The values are fixed to keep the expected texts independent of
// the machine.
FeedbackEnvironment Environment()
{
    FeedbackEnvironment e;
    e.versionCaption = QStringLiteral("Vormlink 2.0 (build 40)");
    e.login = QStringLiteral("trader");
    e.remoteServer = QStringLiteral("gate.example:15005");
    e.os = QStringLiteral("Debian 12 (x86_64)");
    e.cpu = QStringLiteral("8 x 2400 MHz");
    e.ram = QStringLiteral("1024 / 16000 MB");
    return e;
}

// An MD5 made by another library than the program's.
QString IndependentHash(const QString& description)
{
    // The text is turned into code page 1251 before hashing, since MD5 works on bytes and UTF-8
    // would give another sum for Cyrillic text. toHex writes lower-case digits, two for each of
    // the 16 bytes.
    return QString::fromLatin1(
        QCryptographicHash::hash(WideToCp1251(QStringLiteral("vl") + description), QCryptographicHash::Md5).toHex());
}

// The form's fields as posted, decoded from code page 1251.
QMap<QString, QString> PostedFields(const QByteArray& body)
{
    QMap<QString, QString> fields;
    // Splitting comes before decoding, so the message "Счёт & 100%" is not cut at its own
    // ampersand, which travels as %26.
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        QByteArray value = pair.mid(eq + 1);
        // Blanks are restored while a typed plus is still hidden as %2B. For example "+%26+100%25"
        // first becomes " %26 100%25" and then " & 100%".
        value.replace('+', ' ');
        const QByteArray raw = QByteArray::fromPercentEncoding(value);
        fields.insert(QString::fromLatin1(pair.left(eq)), Cp1251BytesToString(raw.constData(), raw.size()));
    }
    return fields;
}

} // namespace

TEST(FeedbackForm, DescriptionHasTheLinesThatAreSetAndTheMessageAsTyped)
{
    FeedbackEnvironment e = Environment();
    // The message goes in untouched, with its line break and its trailing blank, after one empty
    // line that parts it from the environment block.
    EXPECT_EQ(FeedbackDescription(e, QStringLiteral("Hello\r\nthere ")),
              QStringLiteral("--- ENVIRONMENT ---\r\nAppVersion: Vormlink 2.0 (build 40)\r\nLogin: trader\r\n"
                             "Server: gate.example:15005\r\nOS: Debian 12 (x86_64)\r\nCPU: 8 x 2400 MHz\r\n"
                             "RAM: 1024 / 16000 MB\r\n--- END ENVIRONMENT ---\r\n\r\nHello\r\nthere "));
    // An empty value drops its whole line, label included. With three fields cleared, the version,
    // the system and the memory close up without a gap.
    e.login.clear();
    e.remoteServer.clear();
    e.cpu.clear();
    EXPECT_EQ(FeedbackDescription(e, QStringLiteral("x")),
              QStringLiteral("--- ENVIRONMENT ---\r\nAppVersion: Vormlink 2.0 (build 40)\r\nOS: Debian 12 (x86_64)\r\n"
                             "RAM: 1024 / 16000 MB\r\n--- END ENVIRONMENT ---\r\n\r\nx"));
}

TEST(FeedbackForm, HashIsTheLowerCaseMd5OfCodeAndDescription)
{
    const QString cyrillic = QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442");
    // The empty description still hashes the two-letter code in front of it. The Cyrillic word
    // tells the encodings apart: its six letters are six bytes in code page 1251 but twelve in
    // UTF-8.
    for (const QString& description : {QString(), QStringLiteral("abc"), cyrillic}) {
        const QString hash = FeedbackHash(description);
        EXPECT_EQ(hash, IndependentHash(description));
        EXPECT_EQ(hash, hash.toLower());
        EXPECT_EQ(hash.size(), 32);
    }
    FeedbackEnvironment a = Environment(), b = Environment();
    // The hash covers the environment block too, so a changed login is enough to change it while
    // the message stays the same.
    b.login = QStringLiteral("other");
    EXPECT_NE(FeedbackHash(FeedbackDescription(a, QStringLiteral("m"))),
              FeedbackHash(FeedbackDescription(b, QStringLiteral("m"))))
        << "the same message from another login";
}

TEST(FeedbackForm, SendNeedsEveryFieldAndNoAcceptedSendSinceTheLastEdit)
{
    const FeedbackFields full{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("a@b"), QStringLiteral("m")};
    EXPECT_TRUE(FeedbackSendEnabled(full, false));
    EXPECT_FALSE(FeedbackSendEnabled(full, true));
    // A pointer to member picks the field to empty. Each round starts from a new copy of the full
    // set, so exactly one field is missing and that one alone must disable the button.
    for (QString FeedbackFields::*field :
         {&FeedbackFields::firstName, &FeedbackFields::lastName, &FeedbackFields::email, &FeedbackFields::message}) {
        FeedbackFields f = full;
        (f.*field).clear();
        EXPECT_FALSE(FeedbackSendEnabled(f, false));
    }
}

TEST(FeedbackForm, AddressSplitsIntoSchemeServerPortAndObject)
{
    // Without a scheme the address counts as http. A missing port becomes 80 or 443 according to
    // the scheme, a given one wins, and blanks around the address are dropped. The object ends in
    // a slash in each accepted row, so "/form" becomes "/form/" and a bare host gives "/". Another
    // scheme or an empty host yields no address.
    const struct {
        const char* address;
        bool ok;
        HttpScheme scheme;
        const char* server;
        uint16_t port;
        const char* object;
    } cases[] = {
        {" http://feedback.example/form ", true, HttpScheme::Http, "feedback.example", 80, "/form/"},
        {"https://feedback.example:8443/", true, HttpScheme::Https, "feedback.example", 8443, "/"},
        {"https://feedback.example", true, HttpScheme::Https, "feedback.example", 443, "/"},
        {"feedback.example:8080/f", true, HttpScheme::Http, "feedback.example", 8080, "/f/"},
        {"", false, HttpScheme::Http, "", 0, ""},
        {"ftp://feedback.example/", false, HttpScheme::Http, "", 0, ""},
        {"http:///nohost", false, HttpScheme::Http, "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const auto a = SplitFeedbackAddress(QString::fromLatin1(c.address));
        ASSERT_EQ(a.has_value(), c.ok);
        // Rows that must fail end here, because there is no value to take apart. For the others
        // the assertion above has made sure that the optional may be dereferenced.
        if (!c.ok)
            continue;
        EXPECT_EQ(a->scheme, c.scheme);
        EXPECT_EQ(a->server, QString::fromLatin1(c.server));
        EXPECT_EQ(a->port, c.port);
        EXPECT_EQ(a->object, QString::fromLatin1(c.object));
    }
}

TEST(FeedbackForm, ReplyIsAcceptedOnlyByAResultOfOkInTheDataWalk)
{
    // A result of ok counts only directly inside a top-level data element, and its case matters.
    // Several data elements may follow each other, and a later ok makes up for an earlier error.
    // The walk ends at the first element with another name: with <end/> in between, the second
    // data is not reached. Replies that are not valid UTF-8 fail even when they hold an ok: CF F0
    // E8 is refused, while D0 9F, one complete letter, passes.
    const struct {
        const char* reply;
        bool accepted;
    } cases[] = {
        {"<data><action>feedback</action><result>ok</result></data>", true},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data><result>ok</result><md5>x</md5></data>", true},
        {"<data><result>OK</result></data>", false},
        {"<data><result>error</result></data><data><result>ok</result></data>", true},
        {"<data><result>ok</result></data><end/>", true},
        {"<data><result>no</result></data><end/><data><result>ok</result></data>", false},
        {"<data/>", false},
        {"<other><result>ok</result></other>", false},
        {"<html><body>Bad gateway</body></html>", false},
        {"not xml at all", false},
        {"", false},
        // What the parser could read past the end of is refused unread.
        {"<a>\xE0", false},
        {"<data><result>ok</result><md5>\xF0\x9F", false},
        {"<data><result>ok</result><description>\xCF\xF0\xE8</description></data>", false},
        {"<data><result>ok</result><description>\xD0\x9F</description></data>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(FeedbackReplyAccepted(QByteArray(c.reply)), c.accepted);
    }
}

TEST(FeedbackForm, AReplyHoldingAZeroByteIsRefused)
{
    // The parser would stop at the zero and accept what came before it.
    EXPECT_FALSE(FeedbackReplyAccepted(QByteArray("<data><result>ok</result></data>\0<x", 35)));
}

namespace {

// Drives SendFeedback without any dialog. The slot is a plain value that tests may alter, and a
// new fixture for each test sets it back.
class FeedbackSendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMainTrans(1);
        ASSERT_TRUE(m_http.Start());
        m_slot.exists = true;
        m_slot.feedbackAddress = QStringLiteral("http://127.0.0.1:%1/feedback").arg(m_http.Port());
        m_slot.login = QStringLiteral("trader");
        m_slot.remoteServer = QStringLiteral("gate.example:15005");
    }

    // Collects the status texts of one send in the order they were reported. The list is emptied
    // first, so a test that sends several times sees only the latest run.
    FeedbackOutcome Send(const FeedbackFields& fields)
    {
        m_status.clear();
        return SendFeedback(m_slot, fields, Environment(),
                            [this](const QString& text) { m_status.append(text); });
    }

    CHttpResponder m_http;
    FeedbackSlot m_slot;
    QStringList m_status;
};

} // namespace

TEST_F(FeedbackSendTest, FormIsPostedWithEveryFieldAsTypedAndItsHash)
{
    m_http.Play(ScriptedReply::Http(200, "<data><result>ok</result></data>"));
    // The message mixes Cyrillic letters with an ampersand and a percent sign, the characters that
    // would break the form if they went out unescaped.
    const QString message = QStringLiteral("\u0421\u0447\u0451\u0442 & 100%");
    const FeedbackFields fields{QStringLiteral(" Ann"), QStringLiteral("\u041F\u0435\u0442\u0440\u043E\u0432\u0430"),
                                QStringLiteral("Ann@Example.com"), message};
    ASSERT_EQ(Send(fields), FeedbackOutcome::Accepted);
    EXPECT_EQ(m_status, (QStringList{QStringLiteral("Sending Message..."),
                                     QStringLiteral("Message has been successfully sent.")}));

    // Stops the test if nothing arrived, since the next line takes the first request by index.
    ASSERT_EQ(m_http.Requests().size(), 1);
    const auto r = m_http.Requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/feedback/");
    // Pins the order of the fields on the wire, which the decoded map cannot show because it sorts
    // by name. It also shows that hyphens, dots and the at sign are escaped as %2D, %2E and %40.
    EXPECT_TRUE(r.body.startsWith("type=feedback&application=vl&firstName=+Ann&lastName=%CF%E5%F2%F0%EE%E2%E0&"
                                  "email=Ann%40Example%2Ecom&description=%2D%2D%2D+ENVIRONMENT"))
        << r.body.toStdString();
    const auto posted = PostedFields(r.body);
    // Comparing the whole key list, in the map's alphabetical order, catches an extra field as
    // well as a missing one.
    EXPECT_EQ(posted.keys(), (QList<QString>{QStringLiteral("application"), QStringLiteral("description"),
                                             QStringLiteral("email"), QStringLiteral("firstName"),
                                             QStringLiteral("hash"), QStringLiteral("lastName"),
                                             QStringLiteral("type")}));
    const QString description = posted.value(QStringLiteral("description"));
    EXPECT_TRUE(description.contains(QStringLiteral("\r\nLogin: trader\r\nServer: gate.example:15005\r\n")));
    EXPECT_TRUE(description.endsWith(QStringLiteral("--- END ENVIRONMENT ---\r\n\r\n") + message));
    // The hash is worked out again from the description that arrived, so it must match the posted
    // text and not merely what was typed.
    EXPECT_EQ(posted.value(QStringLiteral("hash")), IndependentHash(description));
    EXPECT_TRUE(r.body.contains("%D1%F7%B8%F2+%26+100%25")) << "the message byte by byte in code page 1251";
}

TEST_F(FeedbackSendTest, StatusAfterEachKindOfAnswer)
{
    // A second responder is started only to obtain a port and then stopped, so that a connection
    // to that port finds no listener. The port is read while it still runs.
    CHttpResponder closed;
    ASSERT_TRUE(closed.Start());
    const QString closedAddress = QStringLiteral("127.0.0.1:%1").arg(closed.Port());
    closed.Stop();

    const FeedbackFields fields{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("a@b"), QStringLiteral("m")};
    // A row without a reply switches the slot to the closed address. Nothing switches it back, so
    // that row has to stay last. The 502 row counts as refused and not as a failed connection,
    // because an answer did arrive.
    const struct {
        const char* what;
        std::optional<ScriptedReply> reply;
        FeedbackOutcome outcome;
        const char* last;
    } cases[] = {
        {"accepted", ScriptedReply::Http(200, "<data><result>ok</result></data>"), FeedbackOutcome::Accepted,
         "Message has been successfully sent."},
        {"refused", ScriptedReply::Http(200, "<data><result>OK</result></data>"), FeedbackOutcome::Refused,
         "Message sending failed."},
        {"not XML", ScriptedReply::Http(502, "<html>Bad gateway</html>"), FeedbackOutcome::Refused,
         "Message sending failed."},
        {"nothing listens", std::nullopt, FeedbackOutcome::ConnectionFailed, "Connection Failed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.reply)
            m_http.Play(*c.reply);
        else
            m_slot.feedbackAddress = closedAddress;
        EXPECT_EQ(Send(fields), c.outcome);
        // Each send reports exactly two texts, the start and the outcome. The assertion keeps the
        // index 1 below within the list.
        ASSERT_EQ(m_status.size(), 2);
        EXPECT_EQ(m_status[0], QStringLiteral("Sending Message..."));
        EXPECT_EQ(m_status[1], QString::fromLatin1(c.last));
    }
}

TEST_F(FeedbackSendTest, WithoutSlotOrUsableAddressNothingHappens)
{
    const FeedbackFields fields{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("a@b"), QStringLiteral("m")};
    // A blank address is treated like an empty one, and a scheme other than http or https is no
    // better. Each must return before the first status text.
    for (const QString& address : {QString(), QStringLiteral("   "), QStringLiteral("ftp://127.0.0.1/")}) {
        m_slot.feedbackAddress = address;
        EXPECT_EQ(Send(fields), FeedbackOutcome::NotSent);
    }
    m_slot = FeedbackSlot();
    EXPECT_EQ(Send(fields), FeedbackOutcome::NotSent);
    EXPECT_TRUE(m_status.isEmpty());
    // The responder keeps what it received across calls, so an empty list speaks for all four
    // sends.
    EXPECT_TRUE(m_http.Requests().isEmpty());
}
