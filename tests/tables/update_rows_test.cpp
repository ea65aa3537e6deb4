// Update offer and update data rows: field tables, stamps, the copy the
// updater works with, plain file names only, block bytes and their check
// value, and a block of offers read into a replica.
#include "support/Conformance.h"
#include "support/RowClassSuite.h"
#include "support/RowTesting.h"

#include "core/iface/MicexCodes.h"
#include "tables/RowFactory.h"
#include "tables/TableList.h"
#include "tables/rows/Updates.h"
#include "tools/testkit/BlockWriter.h"
#include "tools/testkit/IfaceWriter.h"

#include <gtest/gtest.h>

#include <memory>

using namespace conformance;
using rowtest::Code;
using rowtest::Decoder;
using rowtest::LE;

namespace {

// These are table codes, by which a list decides what row to make. They are not the row kinds:
// table 720 makes rows of kind 118 and table 721 rows of kind 119, and both numberings appear
// below.
constexpr int32_t kInfo = 720, kData = 721;

// Each entry ties a field code to the way its bytes are read, the member that receives them and
// the stamp a change leaves. STATUS and IMPORTANCE stamp the field and the other named fields
// stamp the row. FILENAME is entered as custom because its text is filtered before it is kept, and
// the times are read by their wire type, which decides how many bytes they take.
std::vector<ExpectedField> InfoFields()
{
    using C = CLUpdateInfo;
    const int32_t t = kInfo;
    return {
        Expect<R::Text, &C::UPDATEID>(Code(t, "UPDATEID"), S::Row),
        Expect<R::Text, &C::NAME>(Code(t, "NAME"), S::Row),
        ExpectCustom(Code(t, "FILENAME"), S::Row),
        Expect<R::Text, &C::VERSION>(Code(t, "VERSION"), S::Row),
        Expect<R::Text, &C::RELEASE>(Code(t, "RELEASE"), S::Row),
        Expect<R::Text, &C::PLATFORM>(Code(t, "PLATFORM"), S::Row),
        Expect<R::Text, &C::TYPE>(Code(t, "TYPE"), S::Row),
        Expect<R::Text, &C::DESCRIPTION>(Code(t, "DESCRIPTION"), S::Row),
        Expect<R::Text, &C::STATUS>(Code(t, "STATUS"), S::Field),
        Expect<R::Int32, &C::IMPORTANCE>(Code(t, "IMPORTANCE"), S::Field),
        Expect<R::IntegerByType, &C::TIME>(Code(t, "TIME"), S::Row),
        Expect<R::IntegerByType, &C::TIMECREATED>(Code(t, "TIMECREATED"), S::Row),
        Expect<R::IntegerByType, &C::TIMEMODIFIED>(Code(t, "TIMEMODIFIED"), S::Row),
        Expect<R::IntegerByType, &C::TIMEACCESSED>(Code(t, "TIMEACCESSED"), S::Row),
        Expect<R::Int32, &C::TOTALBLOCKS>(Code(t, "TOTALBLOCKS"), S::Row),
        Expect<R::Int32, &C::SIZE>(Code(t, "SIZE"), S::Row),
        Expect<R::Int32, &C::CRC>(Code(t, "CRC"), S::Row),
        Expect<R::Int32, &C::FILEATTRIBUTES>(Code(t, "FILEATTRIBUTES"), S::Row),
        ExpectRowState(),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// The fields named here stamp the row, and unlike the offers there is no entry for a row state.
// CRC is read as a signed 32-bit number while CheckValue is compared with unsigned ones, so tests
// that fill it cast the value.
std::vector<ExpectedField> DataFields()
{
    using C = CLUpdateData;
    const int32_t t = kData;
    return {
        Expect<R::Text, &C::UPDATEID>(Code(t, "UPDATEID"), S::Row),
        Expect<R::Text, &C::DATA>(Code(t, "DATA"), S::Row),
        Expect<R::Int32, &C::BLOCKID>(Code(t, "BLOCKID"), S::Row),
        Expect<R::Int32, &C::CRC>(Code(t, "CRC"), S::Row),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

} // namespace

TEST(UpdateRows, DecodeAsTheirFieldTablesSayInBothModes)
{
    // The same field list has to hold in both modes, so neither may read a field or stamp it
    // differently.
    for (bool text : {false, true}) {
        CheckConformance(118, text, InfoFields());
        CheckConformance(119, text, DataFields());
    }
}

TEST(UpdateRows, FactoryMakesThemForTheirTables)
{
    for (auto [table, name, kind] : {std::tuple{kInfo, "CLUpdateInfo", 118}, std::tuple{kData, "CLUpdateData", 119}}) {
        CTableList list;
        list.m_nTableCode = table;
        // CreateRow returns a plain pointer that the caller owns, so it goes straight into a
        // unique_ptr. The assertion after it ends the test before a null row could be used.
        std::unique_ptr<CItem> row(list.CreateRow());
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->GetRuntimeClassName(), name);
        EXPECT_EQ(row->m_nKind, kind);
        // The clone must have the class of the row it was made from, not just its base.
        std::unique_ptr<CItem> clone(list.CloneRow(row.get()));
        EXPECT_STREQ(clone->GetRuntimeClassName(), name);
    }
}

TEST(UpdateRows, ImportanceIsFieldStampedAndSizeRowStamped)
{
    Decoder d(false);
    CLUpdateInfo row;
    // The row is marked as not new, so that the fields below count as changes to an existing row.
    row.m_bNew = 0;
    const int32_t importance = Code(kInfo, "IMPORTANCE");
    ASSERT_EQ(d.Apply(row, importance, LE<int32_t>(3)), 1);
    // The first field stamp takes number 1 from the list's counter, and the change map keeps that
    // number under the field's code.
    EXPECT_EQ(d.list.m_nFieldSeq, 1);
    EXPECT_EQ(row.m_changeMap.Get(importance), 1);
    ASSERT_EQ(d.Apply(row, Code(kInfo, "SIZE"), LE<int32_t>(4096)), 1);
    EXPECT_EQ(d.list.m_nRowSeq, 1);
    // The size moved the row counter to 1 and must leave the field counter where it was, with no
    // entry of its own in the change map.
    EXPECT_EQ(d.list.m_nFieldSeq, 1);
    EXPECT_FALSE(row.m_changeMap.Contains(Code(kInfo, "SIZE")));
}

TEST(UpdateRows, TimesTakeEightBytesOnlyForTheEightByteType)
{
    for (const char* name : {"TIME", "TIMECREATED", "TIMEMODIFIED", "TIMEACCESSED"}) {
        SCOPED_TRACE(name);
        Decoder d(false);
        CLUpdateInfo row;
        // The value has different halves on purpose. In little-endian order the first four bytes
        // are the low half, FFFFFFF0, which as a signed 32-bit number is -16. The same eight bytes
        // must therefore give the full value under type 0x25 and -16 under type 18.
        const QByteArray bytes = LE<int64_t>(0x00000003FFFFFFF0LL);
        ASSERT_EQ(d.Apply(row, Code(kInfo, name), bytes, 0x25), 1);
        int64_t v = 0;
        // Reading the member by field code lets one loop cover the four times.
        ASSERT_TRUE(CTableList::ReadInt64Member(row, Code(kInfo, name), v));
        EXPECT_EQ(v, 0x00000003FFFFFFF0LL);
        ASSERT_EQ(d.Apply(row, Code(kInfo, name), bytes, 18), 1);
        ASSERT_TRUE(CTableList::ReadInt64Member(row, Code(kInfo, name), v));
        EXPECT_EQ(v, -16);
    }
}

TEST(UpdateRows, DataKeepsAFullWidthTextAndStopsAtAZeroByte)
{
    Decoder d(false);
    CLUpdateData row;
    // Eight characters with no zero byte after them: the end of the bytes ends the text.
    ASSERT_EQ(d.Apply(row, Code(kData, "DATA"), "0A1B2C3D"), 1);
    EXPECT_EQ(row.DATA, QStringLiteral("0A1B2C3D"));
    // The literal is in two pieces because "\02" would be read as a single octal escape. The
    // length is given because a zero byte would otherwise end the array after four characters.
    ASSERT_EQ(d.Apply(row, Code(kData, "DATA"), QByteArray("0A1B\0" "2C3", 8)), 1);
    EXPECT_EQ(row.DATA, QStringLiteral("0A1B"));
}

TEST(UpdateRows, CopyOfAnOfferOwnsItsFileBytesAndSlotButNoChangeMap)
{
    CLUpdateInfo offer;
    offer.UPDATEID = QStringLiteral("U1");
    offer.FILENAME = QStringLiteral("vormlink.bin");
    offer.SIZE = 3;
    offer.FileData.Append("abc", 3);
    offer.SlotIndex = 2;
    offer.m_nRowSeq = 6;
    // Set so that the empty change map in the copies below proves something: the copy keeps the
    // row stamp but not the stamps of single fields.
    offer.m_changeMap.Set(FieldCode::STATUS, 5);

    CLUpdateInfo copy(offer);
    EXPECT_EQ(copy.m_nKind, 118);
    EXPECT_EQ(copy.UPDATEID, QStringLiteral("U1"));
    EXPECT_EQ(copy.FILENAME, QStringLiteral("vormlink.bin"));
    EXPECT_EQ(copy.SlotIndex, 2);
    EXPECT_EQ(copy.m_nRowSeq, 6);
    EXPECT_EQ(copy.FileData.ToByteArray(), QByteArray("abc"));
    // Equal contents are not enough. The copy needs a buffer of its own, because bytes are
    // appended to the offer further down and must not show up in it.
    EXPECT_NE(copy.FileData.GetData(), offer.FileData.GetData());
    EXPECT_TRUE(copy.m_changeMap.IsEmpty());

    offer.FileData.Append("d", 1);
    EXPECT_EQ(copy.FileData.ToByteArray(), QByteArray("abc")) << "its own bytes";

    CLUpdateInfo assigned;
    // Assigned after the fourth byte was added, so it must hold "abcd" while the earlier copy
    // still holds "abc".
    assigned = offer;
    EXPECT_EQ(assigned.FileData.ToByteArray(), QByteArray("abcd"));
    EXPECT_EQ(assigned.SlotIndex, 2);
    EXPECT_TRUE(assigned.m_changeMap.IsEmpty());

    CTableList list;
    // Cloning through a list goes by the base class, so this checks that the file bytes and the
    // slot survive that route as well.
    std::unique_ptr<CItem> clone(list.CloneRow(&offer));
    auto* cloned = dynamic_cast<CLUpdateInfo*>(clone.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->FileData.ToByteArray(), QByteArray("abcd"));
    EXPECT_EQ(cloned->SlotIndex, 2);
}

// A refused name leaves the member empty, not at its former value, while the field itself still
// counts as read.
TEST(UpdateRows, OnlyAPlainFileNameFromTheServerIsTaken)
{
    struct Case {
        QByteArray sent;
        const char* kept;
    };
    // Blanks inside a name are fine. Either slash, a colon, a control character and two dots
    // anywhere are not, so even "a..b" is refused although it holds no path.
    const Case cases[] = {
        {"vormlink.bin", "vormlink.bin"},
        {"help ru.chm", "help ru.chm"},
        {"../vormlink.bin", ""},
        {"..", ""},
        {".", ""},
        {"a..b", ""},
        {"sub/file.dll", ""},
        {"sub\\file.dll", ""},
        {"/etc/passwd", ""},
        {"C:file.dll", ""},
        {"tab\tname", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent.constData());
        Decoder d(false);
        CLUpdateInfo row;
        // An earlier name makes the clearing visible and ensures that each case, the empty one
        // included, is a change that stamps the row.
        row.FILENAME = QStringLiteral("before.bin");
        // The zero bytes stand for the padding of a fixed-width field and must not become part of
        // the name.
        ASSERT_EQ(d.Apply(row, Code(kInfo, "FILENAME"), c.sent + QByteArray(4, '\0')), 1);
        EXPECT_EQ(row.FILENAME, QString::fromLatin1(c.kept));
        EXPECT_EQ(d.list.m_nRowSeq, 1) << "a changed name stamps the row";
        // The rule is also checked on its own: a name is plain exactly when it was kept unchanged.
        // The empty name needs the extra condition because it compares equal to what was kept and
        // is still not a plain name.
        EXPECT_EQ(CLUpdateInfo::IsPlainFileName(QString::fromLatin1(c.sent)), QByteArray(c.kept) == c.sent
                                                                                  && !c.sent.isEmpty());
    }
}

TEST(UpdateRows, BlockCheckValueIsTheComplementOfTheStandardCrc32)
{
    // The standard check vector: CRC-32 of "123456789" is 0xCBF43926.
    EXPECT_EQ(CLUpdateData::CheckValue("123456789"), ~0xCBF43926u);
    // The CRC-32 of no bytes is 0, so its complement has all bits set.
    EXPECT_EQ(CLUpdateData::CheckValue(QByteArray()), 0xFFFFFFFFu);
    // CRC-32 of one zero byte is 0xD202EF8D.
    EXPECT_EQ(CLUpdateData::CheckValue(QByteArray(1, '\0')), ~0xD202EF8Du);
}

TEST(UpdateRows, BlockBytesAreTheHexPairsOfDataCheckedAgainstCrc)
{
    struct Case {
        const char* data;
        int32_t crc;
        bool intact;
        QByteArray bytes;
    };
    // For "123456789" this is 0x340BC6D9. The case with good ^ 1 differs from it in one bit, and
    // that is enough for the block to be refused.
    const int32_t good = int32_t(~0xCBF43926u);
    const Case cases[] = {
        {"313233343536373839", good, true, "123456789"},
        {"3132333435363738" "39", good, true, "123456789"},
        {"313233343536373839", good ^ 1, false, {}},
        {"31323334353637383", good, false, {}},        // odd count of digits
        {"31323334353637383G", good, false, {}},       // not a digit
        {"", int32_t(0xFFFFFFFFu), true, QByteArray()},
        {"00ff7FfE", int32_t(CLUpdateData::CheckValue(QByteArray("\x00\xff\x7f\xfe", 4))), true,
         QByteArray("\x00\xff\x7f\xfe", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        CLUpdateData row;
        row.DATA = QString::fromLatin1(c.data);
        row.CRC = c.crc;
        // Filled beforehand so that the empty block, which is intact, has to clear the buffer. For
        // blocks that are not intact nothing is asked about its contents.
        QByteArray bytes("untouched");
        EXPECT_EQ(row.IsIntact(&bytes), c.intact);
        if (c.intact) {
            EXPECT_EQ(bytes, c.bytes);
        }
        QByteArray decoded;
        const bool decodes = row.GetBlockBytes(decoded);
        if (!decodes) {
            // A failed decoding must not leave the pairs it managed to read, as an odd digit count
            // or the G at the end might after eight good pairs.
            EXPECT_TRUE(decoded.isEmpty());
        }
    }
}

namespace {

// Just some of the fields are described, in an order that differs from the lists above, so rows
// must be filled by field name and not by position. The flag at the end of a field marks it as
// part of the key: UPDATEID alone for offers, UPDATEID with BLOCKID for data, so two blocks of one
// update are two rows.
std::unique_ptr<CMicexIface> UpdateIface()
{
    using rowtest::F;
    testkit::IfaceDescription d;
    d.name = QStringLiteral("Broker");
    d.tables = {
        testkit::TableDescription{QStringLiteral("UPDATE_INFO"), {}, 0, {},
            {F("UPDATEID", 8, 26, true), F("FILENAME", 16, 26), F("RELEASE", 6, 26), F("SIZE", 4, 18),
             F("CRC", 4, 18), F("TOTALBLOCKS", 4, 18), F("IMPORTANCE", 4, 18), F("TIME", 8, 0x25),
             F("STATUS", 1, 26)}},
        testkit::TableDescription{QStringLiteral("UPDATE_DATA"), {}, 0, {},
            {F("UPDATEID", 8, 26, true), F("BLOCKID", 4, 18, true), F("DATA", 16, 26), F("CRC", 4, 18)}},
    };
    return rowtest::Load(d);
}

} // namespace

TEST(UpdateRows, OffersAndTheirBlocksReadFromTheServersTables)
{
    auto iface = UpdateIface();
    rowtest::Replica info(*iface, "UPDATE_INFO");
    testkit::BlockWriter offers(*info.m_pTable, false);
    offers.FullRow({{"UPDATEID", "U1"}, {"FILENAME", "vormlink.bin"}, {"RELEASE", "2051"}, {"SIZE", 9},
                    {"CRC", int(~0xCBF43926u)}, {"TOTALBLOCKS", 2}, {"IMPORTANCE", 1},
                    {"TIME", int64_t(1706682600)}, {"STATUS", "A"}});
    // The second offer carries a path as its file name and leaves out several fields. The refusal
    // must affect the name alone: the row is still added and its size is read.
    offers.FullRow({{"UPDATEID", "U2"}, {"FILENAME", "../../bin/sh"}, {"RELEASE", "2051"}, {"SIZE", 1}});
    ASSERT_EQ(info.Apply(offers.Block()), 1) << info.m_strError.toStdString();
    ASSERT_EQ(info.GetCount(), 2);
    auto* u1 = dynamic_cast<CLUpdateInfo*>(info.FindRowByKey(QStringLiteral("U1")));
    auto* u2 = dynamic_cast<CLUpdateInfo*>(info.FindRowByKey(QStringLiteral("U2")));
    ASSERT_TRUE(u1 && u2);
    EXPECT_EQ(u1->FILENAME, QStringLiteral("vormlink.bin"));
    EXPECT_EQ(u1->RELEASE, QStringLiteral("2051"));
    EXPECT_EQ(u1->SIZE, 9);
    EXPECT_EQ(u1->TOTALBLOCKS, 2);
    EXPECT_EQ(u1->TIME, 1706682600);
    EXPECT_EQ(u1->STATUS, QStringLiteral("A"));
    // An offer announces a file but does not bring it, so the bytes are empty and the slot is 0
    // after reading.
    EXPECT_TRUE(u1->FileData.IsEmpty());
    EXPECT_EQ(u1->SlotIndex, 0);
    EXPECT_TRUE(u2->FILENAME.isEmpty()) << "a path is refused";
    EXPECT_EQ(u2->SIZE, 1) << "the rest of the offer is read";

    // A later block changes the importance: a field stamp into the change map.
    testkit::BlockWriter change(*info.m_pTable, false);
    // A partial row names the key and the one field that changes. The pointer u1 is used again
    // afterwards, so the block has to update the existing row in place.
    change.PartialRow({{"UPDATEID", "U1"}, {"IMPORTANCE", 2}});
    ASSERT_EQ(info.Apply(change.Block()), 1);
    EXPECT_EQ(u1->IMPORTANCE, 2);
    // The entry in the change map must equal the replica's latest field stamp.
    EXPECT_EQ(u1->m_changeMap.Get(Code(kInfo, "IMPORTANCE")), info.m_nFieldSeq);

    rowtest::Replica data(*iface, "UPDATE_DATA");
    testkit::BlockWriter blocks(*data.m_pTable, false);
    // Ten hex digits give the five bytes "12345", and the check value is taken over those bytes,
    // not over the digits.
    blocks.FullRow({{"UPDATEID", "U1"}, {"BLOCKID", 1}, {"DATA", "3132333435"},
                    {"CRC", int(CLUpdateData::CheckValue("12345"))}});
    // The digits are good and decode to "6789". The block must fail on its check value alone.
    blocks.FullRow({{"UPDATEID", "U1"}, {"BLOCKID", 2}, {"DATA", "36373839"}, {"CRC", 0}});
    ASSERT_EQ(data.Apply(blocks.Block()), 1) << data.m_strError.toStdString();
    ASSERT_EQ(data.GetCount(), 2);
    auto* b1 = dynamic_cast<CLUpdateData*>(data.GetAt(0));
    auto* b2 = dynamic_cast<CLUpdateData*>(data.GetAt(1));
    ASSERT_TRUE(b1 && b2);
    QByteArray bytes;
    EXPECT_TRUE(b1->IsIntact(&bytes));
    EXPECT_EQ(bytes, QByteArray("12345"));
    // Called without a buffer, since the caller may want the verdict and not the bytes.
    EXPECT_FALSE(b2->IsIntact()) << "a block whose check value does not match";
}
