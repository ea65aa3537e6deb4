// gzip members in memory: what the compressor writes, and how the inflater
// finds a member's end in pieces, leaves what follows it, and refuses what
// is not gzip, is cut short or inflates past its limit.
#include "core/Gzip.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

// Repeats one 85-byte line until the size is reached and cuts off the rest, so equal sizes give
// equal bytes. Text(90) appends the line twice, which makes 170 bytes, and keeps one line and 5
// bytes of the next.
QByteArray Text(int size)
{
    QByteArray text;
    while (text.size() < size)
        text += "MICEX|TQBR:BRVK|1|12.01.2024 00:00:00|13.01.2024 00:00:00|True|False|Korvane-Express\n";
    return text.left(size);
}

} // namespace

TEST(Gzip, AMemberOfEachLevelInflatesBackWhateverThePieces)
{
    QByteArray noise(50000, '\0');
    // The fixed seed gives the same noise on each run. Random bytes hardly compress, unlike the
    // repeated text.
    QRandomGenerator random(5);
    for (char& c : noise)
        c = char(random.bounded(256));
    for (const QByteArray& data : {QByteArray(), Text(90), Text(300000), noise}) {
        for (int level : {0, 1, 6, 9}) {
            const QByteArray member = GzipCompress(data, level);
            // A gzip member has at least a 10-byte header and an 8-byte trailer, even around empty
            // data.
            ASSERT_GE(member.size(), 18) << level;
            EXPECT_EQ(uint8_t(member[0]), 0x1f);
            EXPECT_EQ(uint8_t(member[1]), 0x8b);
            EXPECT_EQ(uint8_t(member[8]), level <= 1 ? 4 : level == 9 ? 2 : 0) << "XFL of level " << level;
            // One-byte pieces split the header, the compressed data and the trailer at each
            // possible place; the last size feeds the whole member at once.
            for (int piece : {1, 7, 4096, int(member.size())}) {
                CGzipInflater inflater(1 << 24);
                CGzipInflater::State state = CGzipInflater::NeedMore;
                for (qsizetype at = 0; at < member.size(); at += piece) {
                    EXPECT_EQ(state, CGzipInflater::NeedMore) << "the member ends with its last byte";
                    state = inflater.Feed(member.constData() + at, std::min<qsizetype>(piece, member.size() - at));
                }
                EXPECT_EQ(state, CGzipInflater::Done) << level << "/" << piece;
                EXPECT_EQ(inflater.Output(), data);
                EXPECT_EQ(inflater.Consumed(), member.size());
            }
        }
    }
}

TEST(Gzip, BytesAfterTheMemberAreLeftAlone)
{
    const QByteArray member = GzipCompress(Text(500), 1);
    // Two members back to back. The inflater must stop at the end of the first, and Consumed then
    // tells the caller where the second begins.
    const QByteArray stream = member + GzipCompress("second", 1);
    CGzipInflater inflater(1 << 20);
    EXPECT_EQ(inflater.Feed(stream.constData(), stream.size()), CGzipInflater::Done);
    EXPECT_EQ(inflater.Output(), Text(500));
    EXPECT_EQ(inflater.Consumed(), member.size());
    // Once done, more input changes nothing.
    EXPECT_EQ(inflater.Feed("more", 4), CGzipInflater::Done);
    EXPECT_EQ(inflater.Consumed(), member.size());
}

TEST(Gzip, WhatIsNotAWholeMemberWithinTheLimitIsRefused)
{
    const QByteArray member = GzipCompress(Text(100000), 6);
    QByteArray corrupt = member;
    corrupt[member.size() / 2] = char(corrupt[member.size() / 2] ^ 0x55);
    QByteArray badCheck = member;
    // The last 8 bytes are the CRC-32 and then the data length, 4 bytes each. The sixth byte from
    // the end thus lies in the CRC, and the compressed data itself stays intact.
    badCheck[member.size() - 6] = char(badCheck[member.size() - 6] ^ 1);
    const struct {
        const char* what;
        QByteArray bytes;
        int64_t limit;
        CGzipInflater::State state;
    } cases[] = {
        {"not gzip", "plain text, no gzip header", 1 << 20, CGzipInflater::Failed},
        {"a zlib stream", QByteArray::fromHex("789c4b4c4a0600024d0127"), 1 << 20, CGzipInflater::Failed},
        {"cut short", member.left(member.size() - 3), 1 << 20, CGzipInflater::NeedMore},
        {"nothing yet", QByteArray(), 1 << 20, CGzipInflater::NeedMore},
        {"corrupt", corrupt, 1 << 20, CGzipInflater::Failed},
        {"a wrong check value", badCheck, 1 << 20, CGzipInflater::Failed},
        {"past the limit", member, 99999, CGzipInflater::TooLarge},
        {"at the limit", member, 100000, CGzipInflater::Done},
    };
    // The limit is inclusive: 100000 bytes pass a limit of 100000 and fail one of 99999. A member
    // that lacks its last 3 bytes is not a failure but NeedMore, since the rest could still
    // arrive.
    for (const auto& c : cases) {
        CGzipInflater inflater(c.limit);
        EXPECT_EQ(inflater.Feed(c.bytes.constData(), c.bytes.size()), c.state) << c.what;
        if (c.state == CGzipInflater::Failed || c.state == CGzipInflater::TooLarge) {
            EXPECT_TRUE(inflater.Output().isEmpty()) << c.what << ": nothing of a refused member is kept";
        }
    }
}
