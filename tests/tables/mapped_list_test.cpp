// The securities replica's lookup maps: what each lookup finds, and that no
// path by which a row leaves the replica leaves a map pointing at it.
#include "support/Fixture.h"
#include "support/RowTesting.h"

#include "platform/Exceptions.h"
#include "tables/MappedList.h"
#include "tables/rows/AccountRows.h"
#include "tables/rows/Security.h"
#include "tools/testkit/BlockWriter.h"

#include <gtest/gtest.h>

#include <memory>

using Securities = CMappedList<CLSecurity>;

namespace {

// Checks the lookup maps kept beside a list of security rows. SetUp binds the list to a table of a
// loaded interface. Read then sends rows through a block and maps the new ones, since applying a
// block does not map them. The tests look rows up by number, key and code, take rows out in
// different ways and look again. Positions shift with a removal, so a pointer or row id needed
// later is taken first.
class MappedList : public testing::Test {
protected:
    void SetUp() override
    {
        iface = fixture::LoadSecuritiesIface();
        rowtest::Bind(list, *iface, "SECURITIES");
    }

    // Reads one row per (board, code, SECID) and maps the new ones, as the
    // table model does after a block.
    void Read(std::initializer_list<std::tuple<const char*, const char*, int>> rows, int rowState = 0)
    {
        testkit::BlockWriter w(*list.m_pTable, false);
        for (const auto& [board, code, secId] : rows)
            w.FullRow({{"SECBOARD", board}, {"SECCODE", code}, {"SECID", secId}, {"ROWSTATE", rowState}});
        // New rows are appended, so those from the old count onward are the ones to map. A row
        // that the block merely updated does not raise the count and is not mapped again.
        const qsizetype before = list.GetCount();
        // A failed ASSERT returns from Read alone; the calling test goes on with whatever rows the
        // list holds.
        ASSERT_EQ(rowtest::ApplyBlock(list, w.Block()), 1) << list.m_strError.toStdString();
        for (qsizetype i = before; i < list.GetCount(); ++i)
            list.MapRow(static_cast<CLSecurity*>(list.GetAt(i)));
    }
    // Positions are those of the moment: after row 0 is removed, At(0) is the row that was second.
    CLSecurity* At(qsizetype i) { return static_cast<CLSecurity*>(list.GetAt(i)); }
    static QString T(const char* s) { return QString::fromLatin1(s); }

    // Declared before the list, so it is destroyed after it; the list is bound to this interface
    // and must not outlive it.
    std::unique_ptr<CMicexIface> iface;
    Securities list;
};

} // namespace

TEST_F(MappedList, FindByIdUsesSecIdAndElseTheRowId)
{
    // SBER has no security number (0) and is therefore filed under its row id, while GAZP is filed
    // under 17.
    Read({{"TQBR", "SBER", 0}, {"TQBR", "GAZP", 17}});
    CLSecurity* sber = At(0);
    CLSecurity* gazp = At(1);
    EXPECT_EQ(list.FindById(17), gazp);
    EXPECT_EQ(list.FindById(sber->m_nId), sber);
    EXPECT_EQ(list.FindRow(17), gazp);
    // Guards the next check: were the row id also 17, the lookup would find the row by its SECID
    // and prove nothing.
    ASSERT_NE(gazp->m_nId, 17);
    EXPECT_EQ(list.FindById(gazp->m_nId), nullptr) << "a row with a SECID is not found by its row id";
}

TEST_F(MappedList, SecIdsAndRowIdsAreSeparateLookupSpaces)
{
    // Rows get the ids 0, 1, 2 in read order; the third has SECID 1.
    Read({{"TQBR", "AAAA", 0}, {"TQBR", "BBBB", 0}, {"TQBR", "CCCC", 1}});
    // Sets up the clash: 1 is both the row id of BBBB and the SECID of CCCC.
    ASSERT_EQ(At(1)->m_nId, 1);
    EXPECT_EQ(list.FindById(1), At(2)) << "the security number is looked up first";
    EXPECT_EQ(list.Maps().FindByRowId(1), At(1));
    // With CCCC gone, number 1 has no SECID entry, so FindById falls through to the row id and
    // finds BBBB.
    list.RemoveRow(At(2)->m_nId);
    EXPECT_EQ(list.FindById(1), At(1)) << "removing the SECID row leaves the row id entry";
}

TEST_F(MappedList, SecurityNumbersOfAnySizeAreFoundAndLeaveWithTheirRows)
{
    // Small numbers are found by place and the rest by hash: the edge between
    // them, a large and a negative number must behave alike.
    const int numbers[] = {1, 65535, 65536, 2000000000, -7};
    Read({{"TQBR", "AAAA", numbers[0]},
          {"TQBR", "BBBB", numbers[1]},
          {"TQBR", "CCCC", numbers[2]},
          {"TQBR", "DDDD", numbers[3]},
          {"TQBR", "EEEE", numbers[4]}});
    ASSERT_EQ(list.GetCount(), 5);
    // Counts entries of both kinds of storage together, small numbers and hashed ones.
    EXPECT_EQ(list.Maps().IdEntries(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list.FindById(numbers[i]), At(i)) << "SECID " << numbers[i];
    EXPECT_EQ(list.FindById(65537), nullptr);
    // 2 is the row id of CCCC, but that row has SECID 65536 and so is not filed under its row id.
    EXPECT_EQ(list.FindById(2), nullptr);

    // Both pointers are taken before either removal, because removing CCCC moves the rows behind
    // it forward.
    CLSecurity* removedSmall = At(1);
    CLSecurity* removedLarge = At(2);
    list.RemoveRow(removedLarge->m_nId);
    list.RemoveRow(removedSmall->m_nId);
    EXPECT_EQ(list.FindById(65535), nullptr);
    EXPECT_EQ(list.FindById(65536), nullptr);
    EXPECT_EQ(list.FindById(numbers[0]), At(0));
    // AAAA, DDDD and EEEE are left at positions 0, 1 and 2, so DDDD has moved from 3 to 1 while
    // its number still finds it.
    EXPECT_EQ(list.FindById(numbers[3]), At(1));
    EXPECT_EQ(list.FindById(numbers[4]), At(2));
    EXPECT_EQ(list.Maps().IdEntries(), 3);

    list.RemoveAllRows();
    EXPECT_EQ(list.Maps().IdEntries(), 0);
    for (const int n : numbers)
        EXPECT_EQ(list.FindById(n), nullptr) << "SECID " << n;
}

TEST_F(MappedList, FindSecurityByKeyAndByCode)
{
    // SBER trades on two boards, so its code alone is ambiguous, whereas board and code together
    // name one row.
    Read({{"TQBR", "SBER", 1}, {"SMAL", "SBER", 2}, {"EQ", "GAZP", 3}});
    struct Case {
        const char* board;
        const char* code;
        int secId;  // 0: not found
    } cases[] = {
        {"", "SBER", 1},          // by code: the row mapped first
        {"SMAL", "SBER", 2},
        {"TQBR", "SBER  ", 1},    // the key drops the code's trailing blanks
        {"", "SBER  ", 0},        // the code map's keys have none
        {"TQBRXY", "SBER", 1},    // only four characters of the board
        {"EQ", "GAZP", 3},
        {"EQ  ", "GAZP", 3},
        {"TQBR", "GAZP", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.board << "' '" << c.code << "'");
        CLSecurity* found = list.FindSecurity(T(c.board), T(c.code));
        // Zero can stand for "not found" because none of the three rows has SECID 0.
        EXPECT_EQ(found ? found->SECID : 0, c.secId);
    }
    // A key is the board padded with blanks to four characters, then the code: "EQ" and "GAZP"
    // give "EQ  GAZP". FindByKey takes the finished key and does no padding, so "EQGAZP" finds
    // nothing.
    EXPECT_EQ(list.FindByKey(T("EQ  GAZP")), list.FindById(3));
    EXPECT_EQ(list.FindByKey(T("EQGAZP")), nullptr);
}

TEST_F(MappedList, HiddenAndDeletedRowsAreFoundByEveryLookup)
{
    // The state bits do not keep a row out of the maps; a caller that wants visible rows must test
    // the state itself.
    Read({{"TQBR", "SBER", 5}}, kStateHidden | kStateDeleted);
    CLSecurity* s = At(0);
    EXPECT_EQ(list.FindById(5), s);
    EXPECT_EQ(list.FindByKey(T("TQBRSBER")), s);
    EXPECT_EQ(list.FindSecurity(T(""), T("SBER")), s);
}

TEST_F(MappedList, RemovingTheCodeOwnerPassesTheCodeToAnotherRow)
{
    // One code on three boards; the code map holds a single row per code, at first the TQBR one.
    Read({{"TQBR", "SBER", 1}, {"SMAL", "SBER", 2}, {"SPEQ", "SBER", 3}});
    EXPECT_EQ(list.FindSecurity(T(""), T("SBER"))->SECID, 1);
    ASSERT_EQ(list.RemoveRow(At(0)->m_nId), 1);
    // An ASSERT, since the next line dereferences the result.
    ASSERT_NE(list.FindSecurity(T(""), T("SBER")), nullptr);
    EXPECT_EQ(list.FindSecurity(T(""), T("SBER"))->SECID, 2) << "the next row of that code in list order";
    // Removing a row that does not own the code leaves the entry.
    delete list.RemoveTail();
    EXPECT_EQ(list.FindSecurity(T(""), T("SBER"))->SECID, 2);
    // SMAL is now the last row with this code, so there is no successor and the entry itself must
    // go.
    ASSERT_EQ(list.RemoveRow(At(0)->m_nId), 1);
    EXPECT_EQ(list.FindSecurity(T(""), T("SBER")), nullptr);
    // The code can be taken again after its entry was dropped: the new row becomes its owner.
    Read({{"TQBR", "SBER", 9}});
    EXPECT_EQ(list.FindSecurity(T(""), T("SBER"))->SECID, 9);
}

TEST_F(MappedList, RepeatedSecIdTheLaterRowWins)
{
    // Both rows claim number 4, and mapping the second replaces the entry of the first.
    Read({{"TQBR", "AAAA", 4}, {"TQBR", "BBBB", 4}});
    CLSecurity* later = At(1);
    EXPECT_EQ(list.FindById(4), later);
    // Removing the earlier row must not erase entry 4, which points to the later one. Erasing by
    // number without comparing the row would lose it.
    ASSERT_EQ(list.RemoveRow(At(0)->m_nId), 1);
    EXPECT_EQ(list.FindById(4), later);
    ASSERT_EQ(list.RemoveRow(later->m_nId), 1);
    EXPECT_EQ(list.FindById(4), nullptr);
}

// Every path out of the replica leaves the maps without the row. A lookup
// that found a freed row would trip the address sanitizer in the cast.
TEST_F(MappedList, NoPathLeavesAFreedRowInTheMaps)
{
    // RemoveAt, RemoveHead and RemoveTail hand the detached row to the caller, who deletes it; the
    // other removals leave nothing to delete. Each case takes out at least the SBER row.
    struct Case {
        const char* name;
        std::function<void(Securities&)> remove;
    } cases[] = {
        {"RemoveRow", [](Securities& l) { EXPECT_EQ(l.RemoveRow(l.GetAt(0)->m_nId), 1); }},
        {"remove at a position", [](Securities& l) { EXPECT_GE(l.RemoveRowAt(0), 0); }},
        {"RemoveAt", [](Securities& l) { delete l.RemoveAt(0); }},
        {"RemoveHead", [](Securities& l) { delete l.RemoveHead(); }},
        {"RemoveTail of the only row", [](Securities& l) {
             // Drops GAZP first, so that the last call takes the tail of a list with one row,
             // where head and tail are the same.
             while (l.GetCount() > 1)
                 delete l.RemoveTail();
             delete l.RemoveTail();
         }},
        {"RemoveAllRows", [](Securities& l) { l.RemoveAllRows(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty list, as the previous one leaves its own rows behind.
        list.RemoveAllRows();
        Read({{"TQBR", "SBER", 11}, {"TQBR", "GAZP", 12}});
        // Saved now because the removal frees the row.
        const int firstId = At(0)->m_nId;
        c.remove(list);
        EXPECT_EQ(list.FindById(11), nullptr);
        EXPECT_EQ(list.FindByKey(T("TQBRSBER")), nullptr);
        EXPECT_EQ(list.FindSecurity(T(""), T("SBER")), nullptr);
        EXPECT_EQ(list.FindRow(firstId), nullptr);
        // One mapped row, GAZP, is left where a single row was taken out, and none where the list
        // was emptied.
        EXPECT_EQ(list.Maps().MappedRows(), list.GetCount());
        // The table's own key map forgot the row too: reading the key again
        // makes a new row.
        Read({{"TQBR", "SBER", 13}});
        // Had the key still led to the old row, no row would have been appended and Read would
        // have mapped nothing.
        EXPECT_EQ(list.FindSecurity(T("TQBR"), T("SBER"))->SECID, 13);
    }
}

TEST_F(MappedList, ARowWhoseSecIdChangedAfterMappingStillLeavesTheMaps)
{
    Read({{"TQBR", "SBER", 21}});
    At(0)->SECID = 22;  // a later read changed it; the row stays under 21
    EXPECT_EQ(list.FindById(21), At(0));
    EXPECT_EQ(list.FindById(22), nullptr);
    // Removal has to clear the entry under 21, the number used at mapping, though the row now says
    // 22. Going by the current SECID would leave 21 pointing at freed memory.
    ASSERT_EQ(list.RemoveRow(At(0)->m_nId), 1);
    EXPECT_EQ(list.FindById(21), nullptr);
    EXPECT_EQ(list.Maps().IdEntries(), 0);
}

TEST_F(MappedList, ClearingBlockEmptiesTheMaps)
{
    Read({{"TQBR", "SBER", 31}});
    testkit::BlockWriter w(*list.m_pTable, false);
    w.FullRow({{"SECBOARD", "TQBR"}, {"SECCODE", "GAZP"}, {"SECID", 32}});
    // The block is applied directly and not through Read, so the GAZP row it brings is in the list
    // but not mapped: one row, no map entries.
    ASSERT_EQ(rowtest::ApplyBlock(list, w.Block(true)), 1);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.FindById(31), nullptr);
    EXPECT_EQ(list.FindSecurity(T(""), T("SBER")), nullptr);
    EXPECT_EQ(list.Maps().MappedRows(), 0);
}

TEST_F(MappedList, RemoveRowOfAnUnknownIdChangesNothing)
{
    Read({{"TQBR", "SBER", 41}});
    // An unknown id is reported by the return value 0, not by an exception.
    EXPECT_EQ(list.RemoveRow(999), 0);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.FindById(41), At(0));
}

TEST_F(MappedList, AddedRowsAreMappedAndDetachedRowsAreReturned)
{
    // Rows added by hand are mapped by AddTail and AddHead themselves, with no MapRow call. The
    // first is found by its SECID; the second is given only a row id, 77, and is found by that.
    auto* a = new CLSecurity;
    a->SECBOARD = T("TQBR");
    a->SECCODE = T("AFLT");
    a->SECID = 51;
    auto* b = new CXSecurity;
    b->SECBOARD = T("TQBR");
    b->SECCODE = T("AFKS");
    b->m_nId = 77;
    EXPECT_EQ(list.AddTail(a), 0);
    EXPECT_EQ(list.AddHead(b), 0);
    EXPECT_EQ(list.GetHead(), b);
    EXPECT_EQ(list.FindById(51), a);
    EXPECT_EQ(list.FindById(77), b);
    EXPECT_EQ(list.FindSecurity(T("TQBR"), T("AFKS")), b);

    // With two rows, 5 and -1 lie outside the list. A bad position throws, whereas RemoveHead and
    // RemoveTail on an empty list return null.
    EXPECT_THROW(list.RemoveAt(5), CInvalidArgException);
    EXPECT_THROW(list.RemoveAt(-1), CInvalidArgException);
    // The maps let go of the row at once, yet the object lives on until the caller deletes it.
    CItem* head = list.RemoveHead();
    EXPECT_EQ(head, b);
    EXPECT_EQ(list.FindById(77), nullptr);
    delete head;
    EXPECT_EQ(list.RemoveAt(0), a);
    delete a;
    EXPECT_EQ(list.RemoveHead(), nullptr);
    EXPECT_EQ(list.RemoveTail(), nullptr);
}

TEST_F(MappedList, ClientCodeRowsByIdAndText)
{
    auto* code = new CLClientCode;
    code->CLIENTCODE = T("C001");
    code->m_nId = 3;
    // The qualified call goes past the list's own AddTail, which maps securities; MapRowById then
    // files the row under id 3 and its text as both key and code.
    list.CObListEx::AddTail(code);
    list.MapRowById(code);
    EXPECT_EQ(list.Maps().FindById(3), code);
    EXPECT_EQ(list.Maps().FindByKey(T("C001")), code);
    EXPECT_EQ(list.Maps().FindByCode(T("C001")), code);
    // The raw maps return the row whatever its class, but the list's FindById answers with
    // securities alone.
    EXPECT_EQ(list.FindById(3), nullptr) << "not a security";
    list.RemoveAllRows();
    EXPECT_EQ(list.Maps().FindById(3), nullptr);
}

TEST(MappedListLifetime, DestructionDeletesTheRowsAfterTheMaps)
{
    // The leak checker of the sanitizer build fails this test when rows stay.
    auto list = std::make_unique<Securities>();
    // The list is not bound to a table here, and adding and destroying rows must work without one.
    auto* s = new CLSecurity;
    s->SECCODE = QStringLiteral("SBER");
    list->AddTail(s);
    EXPECT_STREQ(list->GetRuntimeClassName(), "CMappedList<CLSecurity>");
    list.reset();
}
