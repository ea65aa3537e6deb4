// Applying table blocks to a replica: keyed updates and their stamps,
// whole-table tables, the clear bit, hidden rows, table errors, and blocks
// that lie about their counts and lengths.
#include "support/Fixture.h"
#include "support/RowTesting.h"

#include "core/EventList.h"
#include "tests/support/EventLogTail.h"
#include "core/iface/MicexIface.h"
#include "tables/TableList.h"
#include "tables/rows/AccountRows.h"
#include "tables/rows/MessageRows.h"
#include "tables/rows/Settlement.h"
#include "tools/testkit/BlockWriter.h"

#include <gtest/gtest.h>

#include <QMutexLocker>
#include <QStringList>

#include <functional>
#include <random>
#include <string>

using testkit::BlockValue;
using testkit::BlockWriter;

namespace {

// Thin wrapper over the client interface fixture. Inside its tests the name Replica means this
// fixture, so the list class of the same name in rowtest is reached through the alias Owned below.
class Replica : public fixture::ClientIfaceTest {
protected:
    // Returns 1 when the whole block was applied and 0 when it stopped early, either on a table
    // error or on a cancel. The list's m_nError tells the two apart.
    static int Apply(CTableList& list, const QByteArray& block, int reset = 0)
    {
        return rowtest::ApplyBlock(list, block, reset);
    }
    // The cast is unchecked, so the list must be bound to DEFAULT_BINDS. An unknown key comes back
    // as null, which callers have to test before they read a field.
    static CLDefaultBind* Bind_(CTableList& list, const char* key)
    {
        return static_cast<CLDefaultBind*>(list.FindRowByKey(QString::fromLatin1(key)));
    }
};

using Owned = rowtest::Replica;

} // namespace

// Two counters are followed here. A field-stamped column such as STATUS moves m_nFieldSeq and
// enters the row's change map, while a row-stamped one such as DESCRIPTION moves m_nRowSeq. The
// first block creates both rows, and the two later blocks change one column each.
TEST_F(Replica, KeyedUpdateChangesAndStampsOnlyWhatChanged)
{
    Owned list;
    Bind(list, "DEFAULT_BINDS");
    BlockWriter w(Table("DEFAULT_BINDS"), false);
    w.FullRow({{"BROKERID", "B1"}, {"ACCOUNT", "ACC1"}, {"STATUS", "A"}, {"DESCRIPTION", "first"}});
    w.FullRow({{"BROKERID", "B2"}, {"ACCOUNT", "ACC2"}, {"STATUS", "A"}});
    ASSERT_EQ(Apply(list, w.Block()), 1);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.m_nVisibleRows, 2);
    CLDefaultBind* b1 = Bind_(list, "B1");
    CLDefaultBind* b2 = Bind_(list, "B2");
    ASSERT_TRUE(b1 && b2);
    // Ids follow the order in which rows were created, starting at 0.
    EXPECT_EQ(b1->m_nId, 0);
    EXPECT_EQ(b2->m_nId, 1);
    EXPECT_EQ(b1->ACCOUNT, QStringLiteral("ACC1"));
    EXPECT_EQ(b1->DESCRIPTION, QStringLiteral("first"));
    EXPECT_EQ(b1->m_bNew, 1);
    EXPECT_TRUE(b1->m_changeMap.IsEmpty()) << "a row created by the read enters no change map";
    // Later checks are relative to these snapshots, because creating the rows has already moved
    // the counters by an amount this test does not pin down.
    const int64_t rowSeq = list.m_nRowSeq;
    const int64_t fieldSeq = list.m_nFieldSeq;
    const int64_t b2RowSeq = b2->m_nRowSeq;

    // Only B1's status changes; its other fields arrive unchanged.
    w.Reset();
    w.PartialRow({{"BROKERID", "B1"}, {"STATUS", "S"}, {"ACCOUNT", "ACC1"}});
    ASSERT_EQ(Apply(list, w.Block()), 1);
    EXPECT_EQ(list.GetCount(), 2);
    // The new flag lasts only until the next read that touches the row. B1 loses it here although
    // just one of its fields differs.
    EXPECT_EQ(b1->m_bNew, 0);
    EXPECT_EQ(b1->STATUS, QStringLiteral("S"));
    EXPECT_EQ(list.m_nFieldSeq, fieldSeq + 1);
    EXPECT_EQ(list.m_nRowSeq, rowSeq) << "unchanged row-stamped fields move nothing";
    EXPECT_EQ(b1->m_nFieldSeq, fieldSeq + 1);
    // The change map stores the sequence number at which a field last changed, not a mere flag. A
    // reader can therefore compare it with the last number it has seen.
    EXPECT_EQ(b1->m_changeMap.Get(FieldCode::STATUS), fieldSeq + 1);
    EXPECT_EQ(b1->m_changeMap.Count(), 1);
    // B2 was not in this block, so neither its row stamp nor its map may move.
    EXPECT_EQ(b2->m_nRowSeq, b2RowSeq);
    EXPECT_TRUE(b2->m_changeMap.IsEmpty());

    // A row-stamped field that changes gives the row a new row sequence.
    w.Reset();
    w.PartialRow({{"BROKERID", "B2"}, {"DESCRIPTION", "second"}});
    ASSERT_EQ(Apply(list, w.Block()), 1);
    EXPECT_EQ(list.m_nRowSeq, rowSeq + 1);
    EXPECT_EQ(b2->m_nRowSeq, rowSeq + 1);
    EXPECT_EQ(b2->DESCRIPTION, QStringLiteral("second"));
    // This total counts rows read, not rows held: two from the first block and one from each
    // update make 4, while the list still has 2 rows.
    EXPECT_EQ(list.m_nTotalRows, 4);
}

// The block holds three rows but only two keys. The second row finds the one created just before
// it in the same block, so a key must be in the map before the next row is read. The third lacks
// the blank and creates a row of its own.
TEST_F(Replica, SameKeyTwiceInOneBlockUpdatesTheFirstRow)
{
    Owned list;
    Bind(list, "DEFAULT_BINDS");
    BlockWriter w(Table("DEFAULT_BINDS"), false);
    w.FullRow({{"BROKERID", "K "}, {"STATUS", "A"}});
    w.PartialRow({{"BROKERID", "K "}, {"STATUS", "B"}});
    w.PartialRow({{"BROKERID", "K"}, {"STATUS", "C"}});
    ASSERT_EQ(Apply(list, w.Block()), 1);
    ASSERT_EQ(list.GetCount(), 2) << "trailing blanks are part of the key";
    CLDefaultBind* k = Bind_(list, "K ");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->STATUS, QStringLiteral("B"));
    EXPECT_EQ(k->m_bNew, 0);
    // The minus one comes from the third row. Creating "K" with a status advanced the list's field
    // counter once more after "K " had been stamped with its change to B.
    EXPECT_EQ(k->m_changeMap.Get(FieldCode::STATUS), list.m_nFieldSeq - 1);
    EXPECT_EQ(Bind_(list, "K")->STATUS, QStringLiteral("C"));
}

// USERS rows are not merged by key: each block is the complete table, so U1 and U2 vanish when a
// block with only U3 arrives. Contrast this with DEFAULT_BINDS above, where rows missing from a
// block stay.
TEST_F(Replica, WholeTableBlocksReplaceTheRowsAndAnEmptyOneEmptiesIt)
{
    Owned list;
    Bind(list, "USERS");
    BlockWriter w(Table("USERS"), false);
    w.FullRow({{"USERID", "U1"}, {"USERNAME", "Ann  "}});
    w.FullRow({{"USERID", "U2"}});
    ASSERT_EQ(Apply(list, w.Block()), 1);
    ASSERT_EQ(list.GetCount(), 2);
    // USERNAME is stored without its trailing blanks, so "Ann  " reads back as "Ann".
    EXPECT_EQ(static_cast<CLUser*>(list.GetAt(0))->USERNAME, QStringLiteral("Ann"));

    w.Reset();
    w.FullRow({{"USERID", "U3"}});
    ASSERT_EQ(Apply(list, w.Block()), 1);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(static_cast<CLUser*>(list.GetAt(0))->USERID, QStringLiteral("U3"));
    // Numbering starts again with the replaced table, so an id identifies a row only within one
    // version of the contents.
    EXPECT_EQ(list.GetAt(0)->m_nId, 0);
    EXPECT_EQ(list.m_nVisibleRows, 1);

    const int64_t rowSeq = list.m_nRowSeq;
    const int64_t bytes = list.m_nTotalBytes;
    // The extra bytes stand for whatever follows the block in a larger buffer. ParseData has to
    // stop after the block's own 13 bytes and leave the cursor there.
    const QByteArray empty = BlockWriter::EmptyTableBlock() + QByteArray("trailing");
    const char* cursor = empty.constData();
    ASSERT_EQ(list.ParseData(cursor, empty.constData() + empty.size(), 0), 1);
    EXPECT_EQ(cursor, empty.constData() + 13);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.m_nVisibleRows, 0);
    // Emptying the table counts as one row change, which lets a reader that polls the counter
    // notice it although no row is left to carry the stamp. The byte total stays as it was.
    EXPECT_EQ(list.m_nRowSeq, rowSeq + 1);
    EXPECT_EQ(list.m_nTotalBytes, bytes);
}

// Each table first receives one row and then a block with no rows and the clear bit set. A table
// that does not allow clearing keeps its row, and the block still succeeds.
TEST_F(Replica, ClearBitClearsOnlyTablesThatAllowIt)
{
    struct Case {
        const char* table;
        bool clears;
    } cases[] = {{"DEFAULT_BINDS", true}, {"FIRMS", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        Owned list;
        Bind(list, c.table);
        BlockWriter w(Table(c.table), false);
        // The key column differs between the two tables. Wrapping the literal in std::string makes
        // this a comparison of text, since comparing two char pointers would compare addresses.
        w.PartialRow({{c.table == std::string("FIRMS") ? "FIRMID" : "BROKERID", "X"}});
        ASSERT_EQ(Apply(list, w.Block()), 1);
        const int64_t rowSeq = list.m_nRowSeq;
        const int64_t fieldSeq = list.m_nFieldSeq;

        w.Reset();
        // The top bit of the count word is the clear flag and the remaining bits are the row
        // count, here zero. Taken as a plain number it would announce over two billion rows.
        ASSERT_EQ(Apply(list, w.Block(true)), 1);  // count word 0x80000000
        EXPECT_EQ(list.GetCount(), c.clears ? 0 : 1);
        EXPECT_EQ(list.KeyCount(), c.clears ? 0 : 1);
        // A clear moves the row counter once and the field counter not at all. An ignored clear
        // moves neither.
        EXPECT_EQ(list.m_nRowSeq, c.clears ? rowSeq + 1 : rowSeq);
        EXPECT_EQ(list.m_nFieldSeq, fieldSeq);
        EXPECT_EQ(list.m_nVisibleRows, c.clears ? 0 : 1);
    }
}

// Bit 0 of ROWSTATE hides a row without removing it, so pointers to the row and lookups by its key
// keep working. Only the visible count and the marks tell that something happened.
TEST_F(Replica, DeletedRowStaysInListAndKeyMapButLeavesTheVisibleCount)
{
    Owned list;
    Bind(list, "SVR_FIRMS");
    BlockWriter w(Table("SVR_FIRMS"), false);
    w.FullRow({{"FIRMID", 7}, {"FIRMNAME", "Seven"}});
    w.FullRow({{"FIRMID", 8}, {"FIRMNAME", "Eight"}});
    ASSERT_EQ(Apply(list, w.Block()), 1);
    ASSERT_EQ(list.m_nVisibleRows, 2);
    CAFirm* seven = static_cast<CAFirm*>(list.FindRowByKey(QStringLiteral("7")));
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->FIRMID, 7);
    EXPECT_EQ(seven->m_nMarks & kMarkClassChange, kMarkClassChange) << "FIRMNAME set in the creating read";

    // The steps act on one row in sequence, so each expected mark depends on the state left by the
    // step before. Going from 0x01 to 0x11 changes the state but not bit 0, hence no deleted mark.
    // Repeating 0x11 changes nothing, and 0x00 brings the row back into the visible count.
    struct Step {
        int state;
        int visible;
        uint8_t marks;
    } steps[] = {
        {0x01, 1, kMarkStateChanged | kMarkDeletedChanged | kMarkClassChange},
        {0x11, 1, kMarkStateChanged},
        {0x11, 1, 0},
        {0x00, 2, kMarkStateChanged | kMarkDeletedChanged},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.state);
        const int64_t rowSeq = list.m_nRowSeq;
        w.Reset();
        w.PartialRow({{"FIRMID", 7}, {"ROWSTATE", s.state}});
        ASSERT_EQ(Apply(list, w.Block()), 1);
        EXPECT_EQ(list.GetCount(), 2);
        // Compares addresses: hiding and showing again must reuse the same object, not build a new
        // one under the same key.
        EXPECT_EQ(list.FindRowByKey(QStringLiteral("7")), seven);
        EXPECT_EQ(seven->m_nState, s.state);
        EXPECT_EQ(list.m_nVisibleRows, s.visible);
        EXPECT_EQ(seven->m_nMarks, s.marks);
        // The row sequence moves exactly when the read left a mark, so the repeated 0x11 must not
        // advance it.
        EXPECT_EQ(list.m_nRowSeq, s.marks ? rowSeq + 1 : rowSeq);
    }
}

// Each case puts one bad row between two good ones. The row before it must stay applied, the one
// after it must never be reached, and the bad one must leave no half-built row in the list or the
// key map.
TEST_F(Replica, TableErrorsStopTheBlockAndKeepWhatWasApplied)
{
    struct Case {
        const char* name;
        const char* table;
        // Writes the faulty row into a block that is otherwise well formed, which keeps the
        // surrounding rows the same for every case.
        std::function<void(BlockWriter&)> badRow;
        int error;
        QString text;
    };
    // The first case has a valid key, B9, and fails only at its second field, so a row may not be
    // entered before all its fields are checked. In the last case 20 more bytes follow the 4
    // declared ones: fields must be checked against the row's own length, not merely against the
    // end of the block.
    const Case cases[] = {
        {"bad field index", "DEFAULT_BINDS",
         [](BlockWriter& w) { w.IndexedRow({{0, QByteArray("B9\0\0\0\0\0\0", 8)}, {9, QByteArray("x")}}); },
         kTableErrorBadField, QStringLiteral("Error in field 9 of table 110")},
        {"bad key index", "DEFAULT_BINDS", [](BlockWriter& w) { w.IndexedRow({{200, QByteArray(8, 'k')}}); },
         kTableErrorBadField, QStringLiteral("Error in field 200 of table 110")},
        {"data length beyond the block", "DEFAULT_BINDS",
         [](BlockWriter& w) { w.RawRow(0, 1000, {}, QByteArray(49, '\0')); }, kTableErrorBadData,
         QStringLiteral("Bad row data in table 110")},
        {"a row of every field shorter than its fields", "DEFAULT_BINDS",
         [](BlockWriter& w) { w.RawRow(0, 10, {}, QByteArray("B9\0\0\0\0\0\0AB", 10)); }, kTableErrorBadData,
         QStringLiteral("Bad row data in table 110")},
        {"fields wider than the data length", "DEFAULT_BINDS",
         [](BlockWriter& w) { w.RawRow(1, 4, QByteArray(1, '\1'), QByteArray(4, 'a') + QByteArray(20, 'z')); },
         kTableErrorBadData, QStringLiteral("Bad row data in table 110")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owned list;
        Bind(list, c.table);
        BlockWriter w(Table(c.table), false);
        w.FullRow({{"BROKERID", "B1"}, {"STATUS", "A"}});
        ASSERT_EQ(Apply(list, w.Block()), 1);
        const int64_t rowSeq = list.m_nRowSeq;
        const int64_t bytes = list.m_nTotalBytes;

        w.Reset();
        w.PartialRow({{"BROKERID", "B1"}, {"STATUS", "Z"}});
        c.badRow(w);
        // B3 is sound but comes after the bad row, so the count of 1 below shows that reading
        // stopped instead of skipping ahead.
        w.FullRow({{"BROKERID", "B3"}});
        EXPECT_EQ(Apply(list, w.Block()), 0);
        EXPECT_EQ(list.m_nError, c.error);
        EXPECT_EQ(list.m_strError, c.text);
        // A failed block adds nothing to the byte total, even though its first row was applied.
        EXPECT_EQ(list.m_nTotalBytes, bytes);
        // The row before the bad one was applied; the bad row left nothing.
        EXPECT_EQ(Bind_(list, "B1")->STATUS, QStringLiteral("Z"));
        EXPECT_EQ(list.GetCount(), 1);
        EXPECT_EQ(list.KeyCount(), 1);
        EXPECT_EQ(list.FindRowByKey(QStringLiteral("B9")), nullptr);
        EXPECT_EQ(list.m_nVisibleRows, 1);
        EXPECT_GE(list.m_nRowSeq, rowSeq) << "counters only grow";

        // A good block afterwards clears the error.
        w.Reset();
        // A row with only its key is enough, since the error is reset by a successful read and not
        // by a change in the data.
        w.PartialRow({{"BROKERID", "B1"}});
        ASSERT_EQ(Apply(list, w.Block()), 1);
        EXPECT_EQ(list.m_nError, 0);
        EXPECT_TRUE(list.m_strError.isEmpty());
    }
}

// The table has a description, so it can be bound and written, but no row object can be made for
// it. The error is reported at the first row, its text speaks of memory, and the list stays empty.
TEST_F(Replica, TableWithoutRowClassFailsWithErrorOne)
{
    Owned list;
    Bind(list, "ACCOUNT_BALANCE");
    BlockWriter w(Table("ACCOUNT_BALANCE"), false);
    w.FullRow({{"X", 1}});
    w.FullRow({{"X", 2}});
    EXPECT_EQ(Apply(list, w.Block()), 0);
    EXPECT_EQ(list.m_nError, kTableErrorNoRow);
    EXPECT_EQ(list.m_strError, QStringLiteral("Insufficient memory for new object in table 8"));
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(Replica, CancelStopsBeforeTheNextRowWithoutAnError)
{
    Owned list;
    Bind(list, "DEFAULT_BINDS");
    BlockWriter w(Table("DEFAULT_BINDS"), false);
    w.FullRow({{"BROKERID", "B1"}});
    // Set before the read starts, so the request is seen ahead of the first row and B1 is never
    // created.
    list.m_bCancel = 1;
    EXPECT_EQ(Apply(list, w.Block()), 0);
    // The read consumes the request. If the flag stayed set, the next block would be cancelled
    // too.
    EXPECT_EQ(list.m_bCancel, 0);
    EXPECT_EQ(list.m_nError, 0);
    EXPECT_EQ(list.GetCount(), 0);
}

// One block is read twice, in mode 0 as text and in mode 2 as binary. Only the binary read takes
// REVID; the text read has to step over its 8 bytes and leave the value at 0.
TEST_F(Replica, TextModeDecodesFixedWidthTextAndSkipsRevisions)
{
    Owned list;
    Bind(list, "CLIENTCODES", 0);
    BlockWriter w(Table("CLIENTCODES"), true);
    w.FullRow({{"CLIENTCODE", "C1"}, {"FIRMID", "F1"}, {"DETAILS", "Det"}, {"REVID", BlockValue::Raw(QByteArray(8, '\x05'))}});
    ASSERT_EQ(Apply(list, w.Block()), 1);
    // In text mode the key keeps the padding of its column. CLIENTCODE is 6 wide, so "C1" has to
    // be looked up with four blanks after it.
    auto* row = static_cast<CLClientCode*>(list.FindRowByKey(QStringLiteral("C1    ")));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->FIRMID, QStringLiteral("F1    "));
    EXPECT_EQ(row->DETAILS, QStringLiteral("Det       "));
    EXPECT_EQ(row->REVID(), 0);

    Owned binary;
    Bind(binary, "CLIENTCODES", 2);
    ASSERT_EQ(Apply(binary, w.Block()), 1);
    // Eight equal bytes give the same number in either byte order, so this checks that REVID is
    // read in full, not how its bytes are ordered.
    EXPECT_EQ(binary.GetAt(0)->REVID(), 0x0505050505050505LL);
}

// A row's key is its key fields written one after another with no separator. BuildRowKey fills the
// text and returns how many bytes of row data the key fields took, which differs from the length
// of the text.
TEST_F(Replica, KeyTextOfEveryKeyType)
{
    Owned list;
    Bind(list, "KEYTYPES");
    BlockWriter w(Table("KEYTYPES"), false);
    // 4000000000 does not fit a signed 32-bit number, so it would show up negative if U were read
    // as signed. Z has a zero byte in its middle, and what follows it must not reach the key.
    w.FullRow({{"B", 200}, {"W", 65535}, {"U", int64_t(4000000000LL)}, {"L", int64_t(-5)},
               {"Z", BlockValue::Raw(QByteArray("ab\0cd\0", 6))}, {"T", BlockValue::Raw(QByteArray("x\x85  ", 4))}, {"D", 1.5}, {"N", 9}});
    const QByteArray block = w.Block();
    std::string key;
    const CMicexMessage& table = Table("KEYTYPES");
    // The first row begins 8 bytes into the block.
    EXPECT_EQ(list.BuildRowKey(&table, block.constData() + 8, block.constData() + block.size(), key),
              table.GetOutFields().GetKeySize());
    // Numbers as decimal text, texts up to their zero byte with trailing
    // blanks, 0x85 read as "?", the double adds nothing.
    EXPECT_EQ(key, "200655354000000000-5abx?  ");

    // A row that leaves out a key field keys by the fields it carries.
    w.Reset();
    w.PartialRow({{"B", 1}, {"T", "q"}});
    const QByteArray partial = w.Block();
    key.clear();
    // The 5 bytes are one for B and four for T, although T adds only a single character to the
    // text.
    EXPECT_EQ(list.BuildRowKey(&table, partial.constData() + 8, partial.constData() + partial.size(), key), 5);
    EXPECT_EQ(key, "1q");
}

// Covers the calls that change the list without a block. RemoveRow takes a row id while
// RemoveRowAt takes a position, and the two also report failure differently: 0 for an unknown id,
// -1 for a position past the end.
TEST_F(Replica, RowListOperations)
{
    Owned list;
    Bind(list, "DEFAULT_BINDS");
    BlockWriter w(Table("DEFAULT_BINDS"), false);
    for (const char* k : {"A", "B", "C"})
        w.PartialRow({{"BROKERID", k}});
    ASSERT_EQ(Apply(list, w.Block()), 1);
    ASSERT_EQ(list.FindRow(1), Bind_(list, "B"));
    EXPECT_EQ(list.FindRow(7), nullptr);

    // Removing a row also takes it out of the key map.
    EXPECT_EQ(list.RemoveRow(1), 1);
    EXPECT_EQ(list.RemoveRow(1), 0);
    EXPECT_EQ(list.FindRowByKey(QStringLiteral("B")), nullptr);
    EXPECT_EQ(list.m_nVisibleRows, 2);
    EXPECT_EQ(list.RemoveRowAt(5), -1);
    // With B gone the list is A, C, so position 0 is A. The result 0 means success here, unlike
    // the 0 from RemoveRow.
    EXPECT_EQ(list.RemoveRowAt(0), 0);
    EXPECT_EQ(list.FindRowByKey(QStringLiteral("A")), nullptr);
    ASSERT_EQ(list.GetCount(), 1);

    const int64_t rowSeq = list.m_nRowSeq;
    // The caller picks the id. The row goes to the end of the list, counts as visible and takes
    // the next row sequence.
    CItem* added = list.AddRow(7);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->m_nId, 7);
    EXPECT_EQ(list.GetTail(), added);
    EXPECT_EQ(list.m_nRowSeq, rowSeq + 1);
    EXPECT_EQ(added->m_nRowSeq, rowSeq + 1);
    EXPECT_EQ(list.m_nVisibleRows, 2);
    EXPECT_EQ(list.CreateTotalRow(), nullptr) << "only the client and position tables have one";

    added->m_nState = kStateHidden;
    // C is still visible at this point, so the count is deliberately out of step. Subtracting one
    // for each visible row would end at -1, whereas RemoveAllRows has to end at 0.
    list.m_nVisibleRows = 0;
    list.RemoveAllRows();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.KeyCount(), 0);
    EXPECT_EQ(list.m_nVisibleRows, 0);
    // Still the value left by AddRow: RemoveAllRows does not advance the row sequence, unlike a
    // block with the clear bit.
    EXPECT_EQ(list.m_nRowSeq, rowSeq + 1);
}

// In the first text, comma, semicolon, tab and blank all separate, and -3 and 0 are dropped
// without using a position, so 5 gets position 2. In the second, the empty piece between comma and
// blank does use one: 7 lands at 2 and the count is 3 with only two fields stored.
TEST(ReplicaMisc, FieldListAndReferences)
{
    struct Case {
        const char* text;
        int count;
        std::vector<std::pair<int, int>> positions;
    } cases[] = {
        {"12,7;-3\t0 5", 3, {{12, 0}, {7, 1}, {5, 2}}},
        {"12, 7", 3, {{12, 0}, {7, 2}}},
        {"", 0, {}},
    };
    for (const Case& c : cases) {
        CTableList list;
        list.m_strFields = QString::fromLatin1(c.text);
        EXPECT_EQ(list.ParseFieldList(), c.count) << c.text;
        EXPECT_EQ(list.m_fieldPos.size(), qsizetype(c.positions.size())) << c.text;
        for (auto [id, pos] : c.positions)
            EXPECT_EQ(list.m_fieldPos.value(id, -1), pos) << c.text;
        // With no list given, a field nobody named counts as requested. Once a list names fields,
        // 99 is refused.
        EXPECT_EQ(list.IsFieldRequested(99), c.positions.empty() ? 1 : 0) << c.text;
    }
    CTableList a;
    CTableList b;
    // List ids come from a shared running counter, so this holds only while no other list is
    // created between a and b.
    EXPECT_EQ(b.m_nListId, a.m_nListId + 1);
    EXPECT_GT(a.m_nListId, 0x80000000u);
}

TEST_F(Replica, MalformedBlocksNeverReadOutOfBounds)
{
    BlockWriter w(Table("SVR_FIRMS"), false);
    for (int i = 0; i < 5; ++i)
        w.FullRow({{"FIRMID", i}, {"FIRMNAME", "name"}, {"ROWSTATE", i & 1}});
    // Adds a row that lists its fields by index, so the cuts and edits below also hit that layout
    // and an update of an existing key.
    w.PartialRow({{"FIRMID", 2}, {"STATUS", "A"}});
    const QByteArray good = w.Block();

    // Cut at every length: each cut copy lives in a buffer of exactly that
    // size, so a read past it is caught by the address sanitizer.
    for (qsizetype n = 0; n < good.size(); ++n) {
        Owned list;
        Bind(list, "SVR_FIRMS");
        std::vector<char> cut(good.constData(), good.constData() + n);
        const char* cursor = cut.data();
        EXPECT_EQ(list.ParseData(cursor, cut.data() + cut.size(), 0), 0) << n;
        // A failed read must leave the cursor at the start of the block, even when complete rows
        // came before the cut.
        EXPECT_EQ(cursor, cut.data());
    }

    // Random bytes in the count word, field counts, lengths and indexes.
    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bad = good;
        // One to four bytes are replaced. An edit may land in plain text or write the value
        // already there, so some blocks remain valid and the checks below have to accept both
        // outcomes.
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e)
            bad[int(rng() % uint32_t(bad.size()))] = char(rng());
        std::vector<char> buf(bad.begin(), bad.end());
        for (int mode : {0, 2}) {
            Owned list;
            Bind(list, "SVR_FIRMS", mode);
            const char* cursor = buf.data();
            const int r = list.ParseData(cursor, buf.data() + buf.size(), round & 1);
            // A rejected block leaves the cursor alone, and an accepted one may move it up to the
            // end of the buffer but not beyond.
            EXPECT_TRUE(r == 0 ? cursor == buf.data() : cursor <= buf.data() + buf.size());
            EXPECT_LE(list.m_nVisibleRows, list.GetCount());
            // Must hold after a failed read too: each row in the list has one entry in the key
            // map, with none left over from a row that was given up.
            EXPECT_EQ(list.KeyCount(), list.GetCount());
        }
    }
}

namespace {

using testlog::EventCount;
using testlog::EventsSince;

} // namespace

// An impossible date or time in a text-mode row is no date / no time and a
// log line; the row's other fields and the rows after it are still read.
TEST(ReplicaTextTimes, ImpossibleDatesAndTimesAreNoneAndTheBlockReadsOn)
{
    // Has to live to the end of the test. The NEWS rows carry a time without a date, and their
    // expected value lies on one fixed day.
    const rowtest::PinnedDay day;
    auto iface = fixture::LoadTextTimesIface();

    // At most one of the two dates in a row is impossible, so the other shows that the reader
    // carried on after it. An all-zero date also yields 0 but is an ordinary way to say "none" and
    // must not be logged.
    struct DateCase {
        const char* code;
        const char* date;
        const char* date2;
        int64_t expected;
        int64_t expected2;
        bool logged;
    };
    // Expected dates are midnights of Moscow time (UTC+3) in epoch seconds.
    const DateCase dates[] = {
        {"AAA", "20241399", "20240229", 0, 1709154000, true},   // month 13
        {"BBB", "20240230", "20240301", 0, 1709240400, true},    // 30 February
        {"CCC", "00000000", "20231231", 0, 1703970000, false}, // no date, no log
        {"DDD", "20240101", "20240132", 1704056400, 0, true},    // 32 January
        {"EEE", "20230229", "20240229", 0, 1709154000, true},   // no 29th in 2023
    };
    rowtest::Replica settle(*iface, "SEC_SETTLECODE", 0);
    BlockWriter w(*settle.m_pTable, true);
    // Gives each row a different number, so a reader that lost its place after a bad date would
    // show up in REPOTERM.
    int term = 1;
    for (const DateCase& c : dates)
        w.FullRow({{"SECBOARD", "TQBR"}, {"SECCODE", c.code}, {"SETTLEDATE", c.date}, {"SETTLEDATE2", c.date2},
                   {"REPOTERM", term++}});
    // Events are compared with this count, so lines logged earlier do not disturb the test.
    const qsizetype eventsBefore = EventCount();
    ASSERT_EQ(settle.Apply(w.Block()), 1) << settle.m_strError.toStdString();
    ASSERT_EQ(settle.GetCount(), qsizetype(std::size(dates)));
    const QStringList events = EventsSince(eventsBefore);
    term = 1;
    for (qsizetype i = 0; i < settle.GetCount(); ++i) {
        const DateCase& c = dates[i];
        SCOPED_TRACE(c.code);
        auto* row = dynamic_cast<CLSecSettleCode*>(settle.GetAt(i));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->SETTLEDATE, c.expected);
        EXPECT_EQ(row->SETTLEDATE2, c.expected2);
        EXPECT_EQ(row->REPOTERM, term++) << "the rest of the row is read";
        // Picks the date that came out as 0. For CCC that is the all-zero text, for which no log
        // line is expected.
        const QString bad = c.expected == 0 ? QString::fromLatin1(c.date) : QString::fromLatin1(c.date2);
        // The search is by the date's own text. Each bad date occurs in one row only, so one match
        // means exactly one line for that row.
        EXPECT_EQ(events.filter(bad).size(), c.logged ? 1 : 0) << events.join(QLatin1Char('|')).toStdString();
    }

    // Times: hour 25 and minute 61 are no time; the next row has its time.
    rowtest::Replica news(*iface, "NEWS", 0);
    BlockWriter n(*news.m_pTable, true);
    n.FullRow({{"NEWSNO", "1"}, {"TIME", "253000"}, {"SUBJECT", "first"}});
    n.FullRow({{"NEWSNO", "2"}, {"TIME", "106100"}, {"SUBJECT", "second"}});
    n.FullRow({{"NEWSNO", "3"}, {"TIME", "101500"}, {"SUBJECT", "third"}});
    const qsizetype newsEventsBefore = EventCount();
    ASSERT_EQ(news.Apply(n.Block()), 1) << news.m_strError.toStdString();
    ASSERT_EQ(news.GetCount(), 3);
    const int64_t expected[] = {0, 0, 1706685300};  // 2024-01-31 10:15:00 MSK
    const char* subjects[] = {"first", "second", "third"};
    for (qsizetype i = 0; i < 3; ++i) {
        auto* row = dynamic_cast<CLNews*>(news.GetAt(i));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->TIME, expected[i]) << i;
        // Compares only the beginning, as texts read in text mode can keep the blanks that pad
        // their column.
        EXPECT_TRUE(row->SUBJECT.startsWith(QLatin1String(subjects[i]))) << i;
    }
    const QStringList newsEvents = EventsSince(newsEventsBefore);
    EXPECT_EQ(newsEvents.filter(QStringLiteral("253000")).size(), 1);
    EXPECT_EQ(newsEvents.filter(QStringLiteral("106100")).size(), 1);
    EXPECT_EQ(newsEvents.filter(QStringLiteral("101500")).size(), 0);
}
