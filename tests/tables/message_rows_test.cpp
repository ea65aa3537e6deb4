// Message, news and event rows: decode trees of both modes, quiet re-reads,
// times of day and 32-bit times, and copies.
#include "support/RowTesting.h"

#include "platform/ThreadId.h"
#include "support/Conformance.h"
#include "tables/RowFactory.h"
#include "tables/rows/MessageRows.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>

using namespace conformance;
using rowtest::Apply;
using rowtest::LE;
using rowtest::ModeList;
namespace FC = FieldCode;

namespace {

// Checks how message, news and event rows are decoded in text and binary mode. The tables here
// pair a field code with the reader and the member it fills, and with the sequence number a change
// moves: none, or the row's. CheckConformance compares them with the decode trees. The remaining
// tests feed single fields through Apply to a row and a list of the chosen mode, then look at the
// stored value and the counters, and also at how rows are created and copied.
std::vector<ExpectedField> MessageText()
{
    return {
        Expect<R::IntegerText, &CLMessage::MESSAGENO>(1528, S::None),
        Expect<R::Text, &CLMessage::FROMUSER>(69, S::None),
        Expect<R::Text, &CLMessage::URGENCY>(68, S::None),
        Expect<R::TimeText, &CLMessage::MSGTIME>(70, S::None),
        Expect<R::TrimmedText, &CLMessage::MSGTEXT>(71, S::None),
    };
}

// Binary messages carry more than text ones: sender and receiver ids, the reply number, TOUSER and
// two revision ids. FROMUSER is trimmed here but kept as it comes in text mode, and the time is a
// 32-bit number widened to the 64-bit member.
std::vector<ExpectedField> MessageBinary()
{
    return {
        Expect<R::Int32, &CLMessage::MESSAGENO>(1528, S::None),
        Expect<R::Int32, &CLMessage::CLIENTIDFROM>(1605, S::None),
        Expect<R::Int32, &CLMessage::CLIENTIDTO>(1606, S::None),
        Expect<R::Int32, &CLMessage::FIRMIDFROM>(1604, S::None),
        Expect<R::Int32, &CLMessage::FIRMIDTO>(1524, S::None),
        Expect<R::Int32, &CLMessage::REPLYTO>(1607, S::None),
        Expect<R::TrimmedText, &CLMessage::FROMUSER>(69, S::None),
        Expect<R::TrimmedText, &CLMessage::TOUSER>(1603, S::None),
        Expect<R::TrimmedText, &CLMessage::MSGTEXT>(71, S::None),
        Expect<R::Text, &CLMessage::URGENCY>(68, S::None),
        Expect<R::Int32Widened, &CLMessage::MSGTIME>(70, S::None),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// The strings are trimmed in both modes; in text mode the number and the time are parsed from
// characters.
std::vector<ExpectedField> NewsText()
{
    return {
        Expect<R::IntegerText, &CLNews::NEWSNO>(1533, S::None),
        Expect<R::TimeText, &CLNews::TIME>(1504, S::None),
        Expect<R::TrimmedText, &CLNews::CONTENTTYPE>(1536, S::None),
        Expect<R::TrimmedText, &CLNews::SOURCE>(1044, S::None),
        Expect<R::TrimmedText, &CLNews::SUBJECT>(1534, S::None),
        Expect<R::TrimmedText, &CLNews::BODY>(1535, S::None),
    };
}

// Differs from the text table in the readers of NEWSNO and TIME and in the two revision ids.
std::vector<ExpectedField> NewsBinary()
{
    return {
        Expect<R::Int32, &CLNews::NEWSNO>(1533, S::None),
        Expect<R::Int32Widened, &CLNews::TIME>(1504, S::None),
        Expect<R::TrimmedText, &CLNews::CONTENTTYPE>(1536, S::None),
        Expect<R::TrimmedText, &CLNews::SOURCE>(1044, S::None),
        Expect<R::TrimmedText, &CLNews::SUBJECT>(1534, S::None),
        Expect<R::TrimmedText, &CLNews::BODY>(1535, S::None),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// One table serves both modes, so the numbers are read as binary even in a text list. The strings
// are not trimmed. THREADID alone is marked S::Row: a change to it counts as a change of the row.
std::vector<ExpectedField> Events()
{
    return {
        Expect<R::Int32, &CLEvent::ID>(1042, S::None),
        Expect<R::Int32, &CLEvent::TIME2>(1043, S::None),
        Expect<R::Int32Widened, &CLEvent::TIME>(1504, S::None),
        Expect<R::Int32, &CLEvent::THREADID>(1958, S::Row),
        Expect<R::Text, &CLEvent::SOURCE>(1044, S::None),
        Expect<R::Text, &CLEvent::CATEGORY>(1537, S::None),
        Expect<R::Text, &CLEvent::LOGIN>(1002, S::None),
        Expect<R::Text, &CLEvent::EVENT>(1045, S::None),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

} // namespace

TEST(MessageRows, DecodeTreesFollowTheFieldTables)
{
    // The flag selects the mode: true for text, false for binary.
    CheckConformance(CLMessage::kKind, true, MessageText());
    CheckConformance(CLMessage::kKind, false, MessageBinary());
    CheckConformance(CLNews::kKind, true, NewsText());
    CheckConformance(CLNews::kKind, false, NewsBinary());
    CheckConformance(CLEvent::kKind, true, Events());
    CheckConformance(CLEvent::kKind, false, Events());
}

TEST(MessageRows, FactoryMakesTheRowsOfTheirTables)
{
    struct Case {
        int32_t tableCode;
        const char* className;
        uint8_t kind;
    } cases[] = {{TableCode::MESSAGES, "CLMessage", 9}, {TableCode::NEWS, "CLNews", 15},
                 {TableCode::SVR_EVENTS, "CLEvent", 240}};
    for (const Case& c : cases) {
        // The factory hands over a new row, which the unique_ptr must free.
        std::unique_ptr<CItem> row(RowFactory::CreateForTable(c.tableCode));
        ASSERT_NE(row, nullptr) << c.tableCode;
        EXPECT_STREQ(row->GetRuntimeClassName(), c.className);
        EXPECT_EQ(row->m_nKind, c.kind);
    }
    // A table without a row class yields null, so callers have to test the result.
    EXPECT_EQ(RowFactory::CreateForTable(120), nullptr) << "SVR_BASE_EVENTS has no rows";
}

TEST(MessageRows, TimesOfTheDayAndThirtyTwoBitTimes)
{
    // A text time has no date, so the day is pinned for the length of the test; otherwise the
    // result would depend on when it runs.
    const rowtest::PinnedDay day;
    ModeList text(true);
    CLMessage m;
    ASSERT_EQ(Apply(text, m, FC::MSGTIME, "093000"), 1);
    // 09:30 in Moscow is 06:30 UTC, 23400 seconds after midnight UTC at 1706659200.
    EXPECT_EQ(m.MSGTIME, 1706682600);  // 2024-01-31 09:30:00 MSK

    // The 32-bit value is signed and widening must keep the sign: with just the top bit set it
    // becomes -2147483648, not 2147483648, and -1 stays -1.
    struct Case {
        const char* name;
        uint8_t kind;
        int32_t code;
        int32_t value;
        int64_t expected;
    } cases[] = {
        {"message, top bit only", 9, FC::MSGTIME, INT32_MIN, -2147483648LL},
        {"message", 9, FC::MSGTIME, 1700000000, 1700000000},
        {"news", 15, FC::TIME, -1, -1},
        {"event", 240, FC::TIME, INT32_MIN, -2147483648LL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModeList binary(false);
        std::unique_ptr<CItem> row(RowFactory::ClassOfKind(c.kind)->create());
        // LE supplies the value as four little-endian bytes, the form a binary list reads.
        ASSERT_EQ(Apply(binary, *row, c.code, LE<int32_t>(c.value), 0x25), 1);
        int64_t v = 0;
        // Each class declares its own time member, so the row is cast by its kind before the value
        // is read.
        if (c.kind == 9)
            v = static_cast<CLMessage&>(*row).MSGTIME;
        else if (c.kind == 15)
            v = static_cast<CLNews&>(*row).TIME;
        else
            v = static_cast<CLEvent&>(*row).TIME;
        EXPECT_EQ(v, c.expected);
    }
}

TEST(MessageRows, ReReadsAreQuietExceptThreadId)
{
    ModeList list(false);
    CLMessage m;
    ASSERT_EQ(Apply(list, m, FC::MSGTEXT, "first  "), 1);
    // The second text differs from the first, so this is a real change, and still neither counter
    // moves.
    ASSERT_EQ(Apply(list, m, FC::MSGTEXT, "second "), 1);
    EXPECT_EQ(m.MSGTEXT, QStringLiteral("second"));
    EXPECT_EQ(list.m_nRowSeq + list.m_nFieldSeq, 0);

    CLNews n;
    ModeList text(true);
    // Forty blanks trim down to an empty string.
    ASSERT_EQ(Apply(text, n, FC::BODY, QByteArray(40, ' ')), 1);
    EXPECT_TRUE(n.BODY.isEmpty());

    CLEvent e;
    ASSERT_EQ(Apply(list, e, FC::EVENT, "started"), 1);
    // The same list has by now taken two message texts and an event text, and its row counter is
    // still 0.
    EXPECT_EQ(list.m_nRowSeq, 0);
    // The constructor has already filled THREADID, so adding 1 guarantees a value that differs
    // from the stored one.
    ASSERT_EQ(Apply(list, e, FC::THREADID, LE<int32_t>(e.THREADID + 1), 18), 1);
    EXPECT_EQ(list.m_nRowSeq, 1);
    // The row is stamped with the list's new sequence number, which is how a change can be traced
    // to its row.
    EXPECT_EQ(e.m_nRowSeq, 1);
}

TEST(MessageRows, EventsKnowTheirThreadAndCopiesCarryEverything)
{
    CLEvent here;
    // The constructor records the thread that creates the event.
    EXPECT_EQ(here.THREADID, CurrentThreadId32());
    int32_t other = 0;
    // The temporary event is built on the new thread. Joining before the comparison makes sure
    // that other has been written; the main thread is still running, so the two ids cannot
    // coincide.
    std::thread([&other] { other = CLEvent().THREADID; }).join();
    EXPECT_NE(other, here.THREADID);

    here.TIME2 = 250;
    here.m_nId = 17;
    here.SOURCE = QStringLiteral("src");
    // Clone returns a row of its own through the base type; the unique_ptr keeps it alive while e
    // refers to it.
    std::unique_ptr<CItem> clone(RowFactory::Clone(&here));
    const CLEvent& e = static_cast<const CLEvent&>(*clone);
    EXPECT_EQ(e.THREADID, here.THREADID);
    EXPECT_EQ(e.TIME2, 250);
    EXPECT_EQ(e.m_nId, 17);
    EXPECT_EQ(e.SOURCE, QStringLiteral("src"));

    CLMessage m;
    // Five different values, so two members swapped in the copy would show up.
    m.CLIENTIDFROM = 1;
    m.CLIENTIDTO = 2;
    m.FIRMIDFROM = 3;
    m.FIRMIDTO = 4;
    m.REPLYTO = 5;
    m.MSGTEXT = QStringLiteral("hello");
    const CLMessage copy(m);
    EXPECT_EQ(copy.CLIENTIDFROM, 1);
    EXPECT_EQ(copy.CLIENTIDTO, 2);
    EXPECT_EQ(copy.FIRMIDFROM, 3);
    EXPECT_EQ(copy.FIRMIDTO, 4);
    EXPECT_EQ(copy.REPLYTO, 5);
    EXPECT_EQ(copy.MSGTEXT, QStringLiteral("hello"));
    EXPECT_EQ(copy.m_nKind, CLMessage::kKind);
}
