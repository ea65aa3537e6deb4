// The FTP responder spoken to by hand: the parts of the protocol the
// program's own client does not use (passive mode, PORT, relative folders),
// so that other suites can rely on them.
#include "tools/responders/FtpResponder.h"
#include "tools/responders/HttpResponder.h"

#include "tests/support/EventWait.h"
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

using namespace responders;

namespace {

// A blocking control connection with bounded waits.
class Client {
public:
    // Takes the 220 greeting off the connection. Left unread, it would be returned as the reply to
    // the first command, and every later reply would be one behind.
    explicit Client(uint16_t port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(m_socket.waitForConnected(testwait::kHangMs));
        EXPECT_TRUE(Line().startsWith("220"));
    }
    // Loops because one wait may bring only part of a line. On a timeout or a closed connection it
    // returns a text that starts with no reply code, so the caller's comparison fails instead of
    // hanging.
    QByteArray Line()
    {
        while (!m_socket.canReadLine()) {
            if (!m_socket.waitForReadyRead(testwait::kHangMs))
                return "<no reply>";
        }
        return m_socket.readLine().trimmed();
    }
    // Returns one reply line for one command. RETR answers twice, so its second line has to be
    // fetched with Line() before the next Say.
    QByteArray Say(const QByteArray& command)
    {
        m_socket.write(command + "\r\n");
        m_socket.waitForBytesWritten(testwait::kHangMs);
        return Line();
    }
    void LogOn()
    {
        EXPECT_TRUE(Say("USER upgrade").startsWith("331"));
        EXPECT_TRUE(Say("PASS secret").startsWith("230"));
    }

private:
    QTcpSocket m_socket;
};

// The end of the data is told by the server closing the connection. Bytes may still be buffered
// after that, hence the second half of the loop's condition. A timeout returns what came so far,
// which the caller's comparison then shows as too short.
QByteArray ReadAll(QTcpSocket& data)
{
    QByteArray bytes;
    while (data.state() == QAbstractSocket::ConnectedState || data.bytesAvailable() > 0) {
        if (data.bytesAvailable() == 0 && !data.waitForReadyRead(testwait::kHangMs))
            break;
        bytes += data.readAll();
    }
    return bytes;
}

// The file is 5003 bytes long, and its different last three show a transfer that lost its tail.
// Only a file is listed: the folders /pub and /pub/terminal follow from its path. No account is
// set, so LogOn relies on the scenario's defaults.
FtpScenario Files()
{
    FtpScenario s;
    s.files.insert(QStringLiteral("/pub/terminal/client_api.exe"), QByteArray(5000, 'x') + "end");
    return s;
}

} // namespace

// Asks once before USER and once after a wrong password: a refused PASS must leave the session as
// closed as it was.
TEST(FtpResponder, RefusesOtherPasswordsAndEveryCommandBeforeLogon)
{
    CFtpResponder ftp(Files());
    ASSERT_TRUE(ftp.Start());
    Client c(ftp.Port());
    EXPECT_TRUE(c.Say("SIZE /pub/terminal/client_api.exe").startsWith("530"));
    EXPECT_TRUE(c.Say("USER upgrade").startsWith("331"));
    EXPECT_TRUE(c.Say("PASS guess").startsWith("530"));
    EXPECT_TRUE(c.Say("CWD /pub").startsWith("530"));
    EXPECT_TRUE(ftp.Commands().contains(QStringLiteral("PASS ***"))) << "passwords are not recorded";
}

TEST(FtpResponder, FoldersResolveRelativeAndSizeNamesFiles)
{
    CFtpResponder ftp(Files());
    ASSERT_TRUE(ftp.Start());
    Client c(ftp.Port());
    c.LogOn();
    EXPECT_TRUE(c.Say("CWD pub").startsWith("250"));
    // Starting in /pub this goes to /pub/terminal, back to /pub and down again. PWD must then show
    // the plain path, without the dots or the closing slash.
    EXPECT_TRUE(c.Say("CWD terminal/../terminal/").startsWith("250"));
    EXPECT_EQ(c.Say("PWD"), "257 \"/pub/terminal\" is the current folder");
    EXPECT_EQ(c.Say("SIZE client_api.exe"), "213 5003");
    EXPECT_TRUE(c.Say("SIZE other.exe").startsWith("550"));
    EXPECT_TRUE(c.Say("CWD /nowhere").startsWith("550"));
    // No data connection was arranged, so the missing file has to be refused before one is needed.
    EXPECT_TRUE(c.Say("RETR other.exe").startsWith("550"));
}

TEST(FtpResponder, ServesFilesOverPassiveAndActiveDataConnections)
{
    CFtpResponder ftp(Files());
    ASSERT_TRUE(ftp.Start());
    const QByteArray expected = QByteArray(5000, 'x') + "end";
    for (const char* mode : {"PASV", "EPSV", "PORT", "EPRT"}) {
        SCOPED_TRACE(mode);
        // A new session for each mode, so that no data port arranged by the previous mode can
        // serve this one.
        Client c(ftp.Port());
        c.LogOn();
        QTcpSocket passive;
        QTcpServer active;
        QTcpSocket* data = nullptr;
        const QByteArray m(mode);
        if (m == "PASV" || m == "EPSV") {
            const QByteArray reply = c.Say(m);
            uint16_t port = 0;
            if (m == "EPSV") {
                // EPSV names only a port, as in (|||50000|); the address is that of the control
                // connection.
                const auto match = QRegularExpression(QStringLiteral("\\(\\|\\|\\|(\\d+)\\|\\)")).match(QString::fromLatin1(reply));
                ASSERT_TRUE(match.hasMatch()) << reply.toStdString();
                port = uint16_t(match.captured(1).toUInt());
            } else {
                const auto match =
                    QRegularExpression(QStringLiteral("\\(127,0,0,1,(\\d+),(\\d+)\\)")).match(QString::fromLatin1(reply));
                ASSERT_TRUE(match.hasMatch()) << reply.toStdString();
                // PASV splits the port into two bytes: 195,80 is 195 * 256 + 80 = 50000.
                port = uint16_t(match.captured(1).toUInt() << 8 | match.captured(2).toUInt());
            }
            passive.connectToHost(QHostAddress::LocalHost, port);
            ASSERT_TRUE(passive.waitForConnected(testwait::kHangMs));
            EXPECT_TRUE(c.Say("RETR /pub/terminal/client_api.exe").startsWith("150"));
            data = &passive;
        } else {
            // Port 0 lets the system pick a free one. It must be listening before PORT or EPRT
            // announces it.
            ASSERT_TRUE(active.listen(QHostAddress::LocalHost, 0));
            const uint16_t p = active.serverPort();
            // For port 50000, PORT sends the bytes 195,80, while EPRT sends the number whole after
            // a 1 for IPv4.
            const QByteArray address = m == "PORT"
                                           ? "127,0,0,1," + QByteArray::number(p >> 8) + ',' + QByteArray::number(p & 0xFF)
                                           : "|1|127.0.0.1|" + QByteArray::number(p) + '|';
            EXPECT_TRUE(c.Say(m + ' ' + address).startsWith("200"));
            EXPECT_TRUE(c.Say("RETR /pub/terminal/client_api.exe").startsWith("150"));
            ASSERT_TRUE(active.waitForNewConnection(testwait::kHangMs));
            // The socket belongs to the listening server, so it is not deleted here and must not
            // be used once "active" is gone.
            data = active.nextPendingConnection();
        }
        EXPECT_EQ(ReadAll(*data), expected);
        // The closing reply to RETR, read without sending a command, once the data has been
        // drained.
        EXPECT_TRUE(c.Line().startsWith("226"));
    }
}

TEST(HttpResponder, RecordsRequestsAndAnswersUnscriptedOnesWith404)
{
    CHttpResponder http;
    ASSERT_TRUE(http.Start());
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, http.Port());
    ASSERT_TRUE(s.waitForConnected(testwait::kHangMs));
    // The blanks around the 2 test the trimming of values, and Content-Length matches the four
    // bytes of "body".
    s.write("PUT /x?y HTTP/1.1\r\nHost: here\r\nX-Two:  2 \r\nContent-Length: 4\r\n\r\nbody");
    QByteArray reply;
    // Reads until the responder closes the connection, as the check of the reply's end needs all
    // of it. The second condition picks up bytes still buffered when the wait fails.
    while (s.waitForReadyRead(testwait::kHangMs) || s.bytesAvailable())
        reply += s.readAll();
    EXPECT_TRUE(reply.startsWith("HTTP/1.0 404 ")) << reply.toStdString();
    EXPECT_TRUE(reply.endsWith("no scripted reply"));
    ASSERT_EQ(http.Requests().size(), 1);
    const RecordedRequest r = http.Requests()[0];
    EXPECT_EQ(r.method, "PUT");
    EXPECT_EQ(r.target, "/x?y");
    EXPECT_EQ(r.version, "HTTP/1.1");
    // Names keep the order and case they were sent in, while the lookup below finds "X-Two" by
    // "x-two".
    EXPECT_EQ(r.HeaderNames(), (QList<QByteArray>{"Host", "X-Two", "Content-Length"}));
    EXPECT_EQ(r.Header("x-two"), "2");
    EXPECT_EQ(r.body, "body");
}
