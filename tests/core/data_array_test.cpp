/*
 * Pins down how CDataArray stores bytes: integers low byte first, texts as code page 1251 with no
 * terminator or length, and capacity growing by a fixed rule. Most tests build a small buffer and
 * compare its content as a QByteArray through one helper, so expected values can be written in
 * hex. Writes and sizes out of range must throw CInvalidArgException and leave the content as it
 * was.
 */
#include <gtest/gtest.h>

#include "core/DataArray.h"
#include "platform/Exceptions.h"

namespace {

QByteArray Bytes(const CDataArray& buffer)
{
    return buffer.ToByteArray();
}

TEST(DataArray, NewBufferIsEmptyAndIntegersAreLittleEndian)
{
    CDataArray buffer;
    EXPECT_EQ(buffer.GetSize(), 0);
    EXPECT_EQ(buffer.GetCapacity(), 0);

    EXPECT_EQ(buffer.AddInt(0x01020304), 4);
    buffer << -2 << 0x7FFFFFFF;
    EXPECT_EQ(Bytes(buffer), QByteArray::fromHex("04030201" "feffffff" "ffffff7f"));
}

TEST(DataArray, CapacityFollowsTheGrowthRule)
{
    // Appends done in order, then the capacity the rule 2 x 4096 x (n / 4096 + 1)
    // must have left.
    struct Case {
        std::vector<qsizetype> appends;
        qsizetype size;
        qsizetype capacity;
    };
    // Here n is the total size needed, divided as an integer: 8193 / 4096 + 1 = 3 gives 24576,
    // while 4095 gives 0 + 1 and so 8192. The rule applies only when the content no longer fits.
    const Case cases[] = {
        {{1}, 1, 8192},
        {{8192}, 8192, 24576},          // an empty buffer has no room yet
        {{4096}, 4096, 16384},
        {{4095}, 4095, 8192},
        {{1, 8191}, 8192, 8192},         // fits what the first byte reserved
        {{1, 8192}, 8193, 24576},
        {{5000, 3192, 1}, 8193, 16384},  // the first block reserved more
        {{1, 24576}, 24577, 57344},
    };
    for (const Case& c : cases) {
        // Each case needs a new buffer, because capacity depends on the earlier appends and not on
        // size alone: 8193 bytes end at 24576 or at 16384.
        CDataArray buffer;
        for (qsizetype n : c.appends)
            buffer.Append(QByteArray(n, 'x'));
        EXPECT_EQ(buffer.GetSize(), c.size);
        EXPECT_EQ(buffer.GetCapacity(), c.capacity) << "after appending " << c.appends.size() << " blocks";
    }
}

TEST(DataArray, ByteByByteGrowthKeepsEveryByte)
{
    CDataArray buffer;
    for (int i = 0; i < 8193; ++i) {
        EXPECT_EQ(buffer.AddByte(uint8_t(i * 7)), 1);
        // Index 8191 writes the last byte that fits in 8192; the next one needs 8193 and takes the
        // capacity to 24576.
        if (i == 8191) {
            EXPECT_EQ(buffer.GetCapacity(), 8192);
        }
    }
    EXPECT_EQ(buffer.GetSize(), 8193);
    EXPECT_EQ(buffer.GetCapacity(), 24576);
    for (int i = 0; i < 8193; ++i)
        ASSERT_EQ(uint8_t(buffer.GetData()[i]), uint8_t(i * 7)) << "byte " << i;
}

TEST(DataArray, ResetLeavesExactlyOneInteger)
{
    CDataArray buffer;
    buffer.Append(QByteArray(100, '\xAA'));
    buffer.Reset(7);
    EXPECT_EQ(Bytes(buffer), QByteArray::fromHex("07000000"));

    CDataArray empty;
    empty.Reset(-1);
    EXPECT_EQ(Bytes(empty), QByteArray::fromHex("ffffffff"));
}

TEST(DataArray, TextsBecomeCodePage1251Bytes)
{
    struct Case {
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {QStringLiteral("\u0410\u0431\u044f"), QByteArray::fromHex("c0e1ff")},   // Cyrillic letters
        {QStringLiteral("AB 1"), QByteArray("AB 1")},
        {QStringLiteral("\u20ac\u2116"), QByteArray::fromHex("88b9")},          // kept by the system conversion
        {QStringLiteral("x\u65e5y"), QByteArray("x?y")},                       // not in the code page
        {QString(), QByteArray()},
    };
    for (const Case& c : cases) {
        CDataArray appended;
        appended.AddByte(0x01);
        // The result counts the bytes written, which shows that no terminator or length is added.
        EXPECT_EQ(appended.AddString(c.text), c.bytes.size());
        EXPECT_EQ(Bytes(appended), QByteArray(1, '\x01') + c.bytes);

        CDataArray streamed;
        streamed << c.text << c.text;
        EXPECT_EQ(Bytes(streamed), c.bytes + c.bytes);

        CDataArray assigned;
        assigned.Append(QByteArray(50, 'z'));
        assigned.Assign(c.text);
        EXPECT_EQ(Bytes(assigned), c.bytes);
    }
}

TEST(DataArray, CopiesAreIndependent)
{
    CDataArray source;
    source << 1 << QStringLiteral("abc");
    const QByteArray before = Bytes(source);

    CDataArray target;
    // Longer than the source, so leftover bytes would show after the assignment.
    target.Append(QByteArray(9000, 'q'));
    target = source;
    EXPECT_EQ(Bytes(target), before);
    EXPECT_EQ(Bytes(source), before);

    target.SetByteAt(0, 0xEE);
    target.AddByte(0x55);
    EXPECT_EQ(Bytes(source), before);

    CDataArray copied(source);
    EXPECT_EQ(Bytes(copied), before);

    CDataArray& self = target;
    target = self;
    // Self-assignment must keep all 8 bytes: the 7 copied ones and the 0x55 added above.
    EXPECT_EQ(Bytes(target).size(), before.size() + 1);
}

TEST(DataArray, AppendTakesAnotherBufferOrItself)
{
    CDataArray a;
    a << 0x11223344;
    CDataArray b;
    b.AddByte(0x99);
    // The explicit length of 2 matters, since the zero byte would otherwise end the literal.
    b.Append(a).Append(QByteArray("\x00\x01", 2));
    EXPECT_EQ(Bytes(b), QByteArray::fromHex("99" "44332211" "0001"));

    // Appending a buffer to itself while it has to grow must copy the old bytes.
    CDataArray self;
    self.Append(QByteArray(8000, 'a'));
    self.Append(self);
    EXPECT_EQ(self.GetSize(), 16000);
    EXPECT_EQ(Bytes(self), QByteArray(16000, 'a'));
}

TEST(DataArray, LengthWordWrittenAfterTheRest)
{
    CDataArray message;
    message << 0 << QStringLiteral("payload");
    // The integer written first only reserves the place; once the text is in, 11 - 4 = 7 goes over
    // it.
    message.SetIntAt(0, int32_t(message.GetSize() - 4));
    message.SetByteAt(4, 'P');
    EXPECT_EQ(Bytes(message), QByteArray::fromHex("07000000") + QByteArray("Payload"));
}

TEST(DataArray, WritesOutsideTheContentAreRefused)
{
    struct Case {
        qsizetype offset;
        bool asInt;
    };
    // An integer needs four bytes inside the content, so with six bytes its last valid offset is
    // 2; from 3 it would end at 7. The limit is the size, not the capacity.
    const Case cases[] = {{-1, false}, {6, false}, {100, false}, {-1, true}, {3, true}, {6, true}};
    for (const Case& c : cases) {
        CDataArray buffer;
        buffer.Append(QByteArray("abcdef"));   // six bytes, capacity far larger
        if (c.asInt)
            EXPECT_THROW(buffer.SetIntAt(c.offset, 1), CInvalidArgException) << c.offset;
        else
            EXPECT_THROW(buffer.SetByteAt(c.offset, 1), CInvalidArgException) << c.offset;
        EXPECT_EQ(Bytes(buffer), QByteArray("abcdef"));
    }
    CDataArray buffer;
    buffer.Append(QByteArray("abcdef"));
    // Stored low byte first, this puts "4321" over "cdef"; the Z then replaces the 1.
    buffer.SetIntAt(2, 0x31323334);
    buffer.SetByteAt(5, 'Z');
    EXPECT_EQ(Bytes(buffer), QByteArray("ab432Z"));
}

TEST(DataArray, SetSizeZeroFillsAndRejectsNegative)
{
    CDataArray buffer;
    buffer.AddByte(0x7F);
    buffer.SetSize(5);
    EXPECT_EQ(Bytes(buffer), QByteArray::fromHex("7f00000000"));
    buffer.SetSize(2);
    buffer.SetSize(3);
    EXPECT_EQ(Bytes(buffer), QByteArray::fromHex("7f0000"));
    EXPECT_THROW(buffer.SetSize(-1), CInvalidArgException);
    EXPECT_THROW(buffer.Append("x", -1), CInvalidArgException);
    EXPECT_EQ(buffer.GetSize(), 3);
}

}  // namespace
