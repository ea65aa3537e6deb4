/*
 * Runs two helpers through tables of inputs, one turning a zlib return code into text and one
 * splitting a server string into host, port and key file.
 */
#include "session/ServerAddress.h"
#include "session/WireFormat.h"

#include <gtest/gtest.h>

TEST(ZlibErrorText, KnownCodesAndTheRest)
{
    EXPECT_EQ(ZlibErrorText(-3), "Input data were corrupted");
    EXPECT_EQ(ZlibErrorText(-5), "Not enough room in the output buffer");
    EXPECT_EQ(ZlibErrorText(-6), "Incompatible ZLIB version");
    for (int code : {0, 1, 2, -7, -100})
        EXPECT_EQ(ZlibErrorText(code), "Unknown error") << code;
}

TEST(ParseServerAddress, SplitsHostPortAndKeyFile)
{
    // The last comma and the last colon do the splitting, so "h:1:2" gives host "h:1" and port 2;
    // a port that is not a number reads as 0.
    struct Case {
        const char* text;
        const char* host;
        int32_t port;
        const char* keyFile;
    };
    // Outputs start as port 7800 and key file "pubkey.dat", which absent
    // parts must leave alone.
    const Case cases[] = {
        {"gw.example:7801, keys.dat ", "gw.example", 7801, "keys.dat"},
        {"10.0.0.1", "10.0.0.1", 7800, "pubkey.dat"},
        {"host:,k", "host", 0, "k"},
        {"a,b,c.dat", "a,b", 7800, "c.dat"},
        {"host:abc", "host", 0, "pubkey.dat"},
        {"h:1:2", "h:1", 2, "pubkey.dat"},
        {"h: 99999999999", "h", 2147483647, "pubkey.dat"},
        {"", "", 7800, "pubkey.dat"},
    };
    for (const Case& c : cases) {
        // No case expects "old", so a parser that left the host untouched would fail them all.
        QString host = QStringLiteral("old");
        int32_t port = 7800;
        QString keyFile = QStringLiteral("pubkey.dat");
        ParseServerAddress(QString::fromLatin1(c.text), host, port, keyFile);
        EXPECT_EQ(host, QString::fromLatin1(c.host)) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
        EXPECT_EQ(keyFile, QString::fromLatin1(c.keyFile)) << c.text;
    }
}
