// Encodings of the gateway protocol: string length forms, the two-byte
// character marker, header lines, compressed bodies.
#include "session/GatewayClient.h"
#include "session/Request.h"
#include "session/RequestSocket.h"
#include "session/SocketError.h"
#include "session/WireFormat.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

// Takes ints because a value such as 0xFF in braces would be a narrowing error where char is
// signed. Each value is cut to one byte.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// A text length and the exact length field expected in front of that many characters.
struct LengthCase {
    int length;
    QByteArray prefix;
};

// Up to 254 the length is one byte. From 255 it is 0xFF and two bytes, low byte first, so 255
// gives FF, FF 00. The form changes again at 65534, because FF, FE FF would be the two-byte
// character marker and FF, FF FF is what opens the longest form. These two lengths are therefore
// written as FF FF FF and then the two bytes.
TEST(WireString, LengthFieldTakesTheFormTheLengthNeeds)
{
    const LengthCase cases[] = {
        {0, Bytes({0x00})},
        {1, Bytes({0x01})},
        {254, Bytes({0xFE})},
        {255, Bytes({0xFF, 0xFF, 0x00})},
        {65533, Bytes({0xFF, 0xFD, 0xFF})},
        {65534, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF})},
        {65535, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.length);
        const QString text(c.length, QLatin1Char('x'));
        QByteArray out;
        Wire::AppendString(out, text);
        // The size is asserted first, so that a wrong form stops the case before its prefix and
        // text are compared.
        ASSERT_EQ(out.size(), c.prefix.size() + c.length);
        EXPECT_EQ(out.left(c.prefix.size()), c.prefix);
        EXPECT_EQ(out.mid(c.prefix.size()), QByteArray(c.length, 'x'));

        Wire::CCursor in(out.constData(), out.constData() + out.size());
        QString back;
        ASSERT_TRUE(in.ReadString(back));
        EXPECT_EQ(back, text);
        // Nothing may be left over, which proves that reader and writer agree on the size of the
        // length field as well as on the text.
        EXPECT_EQ(in.Left(), 0);
    }
}

TEST(WireString, LongerThanTheLengthFieldCanSayIsRefusedNotCut)
{
    QByteArray out("keep");
    // 65535 is the largest length two bytes can hold. One character more throws, and it must do so
    // before the first byte is appended, as the unchanged "keep" shows.
    EXPECT_THROW(Wire::AppendString(out, QString(65536, QLatin1Char('x'))), CSocketError);
    EXPECT_EQ(out, QByteArray("keep"));
}

TEST(WireString, TextIsWrittenInCodePage1251)
{
    QByteArray out;
    Wire::AppendString(out, QStringLiteral("Лот №1"));
    // The length 6 counts bytes, one for each character in this code page. In UTF-8 the same text
    // would need more, since its Cyrillic letters and the number sign take several bytes each.
    EXPECT_EQ(out, Bytes({6, 0xCB, 0xEE, 0xF2, 0x20, 0xB9, 0x31}));
}

TEST(WireString, TwoByteCharacterMarkerIsRead)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QString text;
    };
    // After the marker FF FE FF comes a count of characters, not bytes: 3 means six bytes, low
    // byte first, so 16 04 is U+0416. The count can itself take the long form, as FF 01 00 for 1
    // shows.
    const Case cases[] = {
        {"short count", Bytes({0xFF, 0xFE, 0xFF, 0x03, 'a', 0, 0x16, 0x04, 'c', 0}), QStringLiteral("aЖc")},
        {"empty", Bytes({0xFF, 0xFE, 0xFF, 0x00}), QString()},
        {"count in the long form", Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0x01, 0x00, 'z', 0}), QStringLiteral("z")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = c.bytes;
        // Bytes of whatever follows in the stream; a reader that took the count for something else
        // would eat into them or stop short.
        bytes.append("tail");
        Wire::CCursor in(bytes.constData(), bytes.constData() + bytes.size());
        QString text;
        ASSERT_TRUE(in.ReadString(text));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(in.Left(), 4) << "the reader stops right after the characters";
    }
}

TEST(WireString, TruncatedStringsFailWithoutReadingPastTheEnd)
{
    // The cases break off at different stages: no length at all, too few characters, half a length
    // field, a marker without its count, and a two-byte text that announces two characters but has
    // three of the four bytes.
    const QByteArray cases[] = {
        Bytes({}),
        Bytes({0x05, 'a', 'b'}),
        Bytes({0xFF, 0x01}),
        Bytes({0xFF, 0xFF, 0xFF, 0x10}),
        Bytes({0xFF, 0xFF, 0xFF, 0x00, 0x01}),
        Bytes({0xFF, 0xFE, 0xFF}),
        Bytes({0xFF, 0xFE, 0xFF, 0x02, 'a', 0, 'b'}),
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toHex().constData());
        // A copy on the heap of exactly that size lets the sanitizer see any overrun.
        std::unique_ptr<char[]> exact(new char[size_t(std::max<qsizetype>(bytes.size(), 1))]);
        std::memcpy(exact.get(), bytes.constData(), size_t(bytes.size()));
        // The end comes from the real size, so the one spare byte allocated for the empty case
        // lies outside what the cursor may read.
        Wire::CCursor in(exact.get(), exact.get() + bytes.size());
        QString text;
        EXPECT_FALSE(in.ReadString(text));
    }
}

TEST(WireBlock, CountAndBytes)
{
    QByteArray out;
    Wire::AppendBlock(out, "abc", 3);
    // A block starts with a four-byte count, low byte first, with no short form as strings have.
    EXPECT_EQ(out, Bytes({3, 0, 0, 0, 'a', 'b', 'c'}));
    const QByteArray negative = Bytes({0xFF, 0xFF, 0xFF, 0xFF});
    Wire::CCursor in(negative.constData(), negative.constData() + negative.size());
    // Filled beforehand, so that an empty result shows the reader cleared it. The count FF FF FF
    // FF reads as -1.
    QByteArray block("x");
    EXPECT_TRUE(in.ReadBlock(block));
    EXPECT_TRUE(block.isEmpty()) << "a negative count is no data, not an error";
}

QByteArray Deflated(const QByteArray& plain)
{
    // compress2 uses this variable both ways: it goes in as the room available, here the worst
    // case for this input, and comes back as the bytes really written. The buffer is cut to that
    // size afterwards.
    uLongf size = compressBound(uLong(plain.size()));
    QByteArray z(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(plain.constData()),
              uLong(plain.size()), Z_BEST_COMPRESSION);
    z.resize(qsizetype(size));
    return z;
}

TEST(WireInflate, TheBodyMustGiveExactlyWhatItAnnounced)
{
    // Noise keeps half the stream long enough for the announcement.
    QByteArray plain(3000, '\0');
    // A fixed seed gives the same noise on each run. The unsigned arithmetic wraps by definition,
    // and the shift keeps the top byte of each step.
    uint32_t seed = 7;
    for (char& c : plain)
        c = char((seed = seed * 1103515245u + 12345u) >> 24);
    // The long run of one letter packs into very little, so the valid stream expands many times
    // over and must still pass the limit on the ratio.
    plain += QByteArray(200000, 'b');
    const QByteArray z = Deflated(plain);
    struct Case {
        const char* what;
        QByteArray body;
        qsizetype expected;
        const char* error;  // nullptr: inflated
    };
    // The announced size is checked against the body's length before the content counts. The ratio
    // case announces one byte more than the limit for its size allows and gets "bad length",
    // though the stream itself is intact. The cut stream must stay under that limit to reach the
    // inflater and fail there as corrupted.
    const Case cases[] = {
        {"whole", z, plain.size(), nullptr},
        {"announces one byte more", z, plain.size() + 1, "length mismatch"},
        {"announces one byte less", z, plain.size() - 1, "length mismatch"},
        {"cut short", z.left(z.size() / 2), plain.size(), "Input data were corrupted"},
        {"not a stream", QByteArray("not zlib at all"), 100, "Input data were corrupted"},
        {"more than deflate can pack", z, (z.size() + 1) * Wire::kMaxInflateRatio + 1, "bad length"},
        {"empty body", QByteArray(), 0, "Input data were corrupted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Data already in the buffer: the inflated bytes go after it and must not replace it.
        QByteArray out("head");
        QString error;
        const bool ok = Wire::InflateAppend(c.body.constData(), c.body.size(), c.expected, out, error);
        EXPECT_EQ(ok, c.error == nullptr);
        if (c.error)
            EXPECT_TRUE(error.startsWith(QLatin1String(c.error))) << error.toStdString();
        else
            EXPECT_EQ(out, QByteArray("head") + plain);
    }
}

TEST(HeaderLines, ParsedLineByLine)
{
    struct Case {
        const char* what;
        QString text;
        QHash<QString, QString> expected;
    };
    // The first colon splits key from value. Blanks are skipped just after it and nowhere else, so
    // " K :a:b" gives the key " K " with its blanks and the value "a:b", and "x y " keeps its last
    // blank.
    const Case cases[] = {
        {"plain", QStringLiteral("A:1\nB:two\n"), {{"A", "1"}, {"B", "two"}}},
        {"blanks and tabs after the colon are skipped", QStringLiteral("A:  \t x y \n"), {{"A", "x y "}}},
        {"value ends right after the colon", QStringLiteral("A:\nB:2\n"), {{"A", ""}, {"B", "2"}}},
        {"a line without a colon is skipped", QStringLiteral("junk\nA:1\n"), {{"A", "1"}}},
        {"the last of two equal keys wins", QStringLiteral("A:1\nA:2\n"), {{"A", "2"}}},
        {"the key is everything before the first colon", QStringLiteral(" K :a:b\n"), {{" K ", "a:b"}}},
        {"a carriage return stays in the value", QStringLiteral("A:1\r\n"), {{"A", "1\r"}}},
        {"the last line needs no line feed", QStringLiteral("A:1\nB:2"), {{"A", "1"}, {"B", "2"}}},
        {"empty lines", QStringLiteral("\n\nA:1\n\n"), {{"A", "1"}}},
        {"empty text", QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CReply reply;
        // A header left from an earlier parse; it must be gone afterwards, so parsing replaces the
        // map and does not add to it.
        reply.m_headers.insert(QStringLiteral("stale"), QStringLiteral("x"));
        reply.m_sText = c.text;
        reply.ParseHeaders();
        EXPECT_EQ(reply.m_headers, c.expected);
    }
}

TEST(HeaderLines, LookupWithAndWithoutDefault)
{
    CReply reply;
    reply.m_sText = QStringLiteral("Empty:\nSet:v\n");
    reply.ParseHeaders();
    EXPECT_EQ(reply.GetHeader(QStringLiteral("Set")), QStringLiteral("v"));
    EXPECT_EQ(reply.GetHeader(QStringLiteral("Missing")), QString());
    EXPECT_EQ(reply.GetHeaderOr(QStringLiteral("Missing"), QStringLiteral("#")), QStringLiteral("#"));
    EXPECT_EQ(reply.GetHeaderOr(QStringLiteral("Empty"), QStringLiteral("#")), QString())
        << "a present empty value is not replaced by the default";
}

TEST(HeaderLines, ParseLineReportsWhetherTheLineHeldAKeyAndAdvances)
{
    CReply reply;
    const QString text = QStringLiteral("nokey\nK:v\n");
    qsizetype position = 0;
    EXPECT_FALSE(reply.ParseLine(text, position));
    // The position moves past the line feed even when the line held no key, so a loop over the
    // lines always gets on. "nokey" and its line feed are six characters, and "K:v" with its own
    // ends the text at ten.
    EXPECT_EQ(position, 6);
    EXPECT_TRUE(reply.ParseLine(text, position));
    EXPECT_EQ(position, text.size());
}

TEST(RequestHeader, AddHeaderWritesNoBlankAfterTheColon)
{
    CRequestSocket session;
    CRequest request(session);
    request.AddHeader(QStringLiteral("MarketID"), QStringLiteral("MICEX"));
    request.AddHeaderInt(QStringLiteral("X"), 1);
    request.AddHeaderInt(QStringLiteral("N"), -5);
    // Lines stand in the order of the calls, and each ends with a line feed, the same form
    // ParseHeaders reads.
    EXPECT_EQ(request.m_sHeader, QStringLiteral("MarketID:MICEX\nX:1\nN:-5\n"));
}

TEST(RequestFlags, SessionRequestCarriesTheFourGrantedSwitches)
{
    struct Case {
        int r11, r10, r13, r12;
        uint32_t flags;
    };
    // Each switch adds one bit to the common value 7EF10078: the first column 80000000, the second
    // 01000000, the third 2 and the fourth 1. With all four set the sum is FFF1007B.
    const Case cases[] = {
        {0, 0, 0, 0, 0x7EF10078u},
        {1, 0, 0, 0, 0xFEF10078u},
        {0, 1, 0, 0, 0x7FF10078u},
        {0, 0, 1, 0, 0x7EF1007Au},
        {0, 0, 0, 1, 0x7EF10079u},
        {1, 1, 1, 1, 0xFFF1007Bu},
    };
    for (const Case& c : cases) {
        // A new session for each case, so no switch carries over. The switches and numbers are set
        // before the request is built, because its constructor is what takes them from the
        // session.
        CRequestSocket session;
        session.m_bRight11 = c.r11;
        session.m_bRight10 = c.r10;
        session.m_bRight13 = c.r13;
        session.m_bRight12 = c.r12;
        session.m_nClientID = 7;
        session.m_nTerminalID = 9;
        CRequest request(session);
        EXPECT_EQ(request.m_nFlags, c.flags);
        EXPECT_EQ(request.m_nClientID, 7);
        EXPECT_EQ(request.m_nTerminalID, 9);
    }
}

} // namespace
