// Record objects that reload themselves from their slot's replica: the
// answers for no slot and no row, what a successful load replaces, how keys
// compare, the security's prices as doubles, and the board a security hands
// out.
#include "automation/AutomationHost.h"
#include "automation/SfeResult.h"
#include "automation/SfxObjects.h"
#include "platform/automation/ObjectFactory.h"
#include "support/FakeTerminal.h"
#include "support/VariantPrinter.h"

#include <gtest/gtest.h>

namespace {

template <class T>
ObjectRef<T> Make(int slotId = 0)
{
    ObjectRef<T> object;
    EXPECT_EQ(CreateObject(object), S_OK);
    object->m_nSlotID = slotId;
    return object;
}

int32_t Id(CSfxRecord& object, const char* name)
{
    return object.FindProperty(QString::fromLatin1(name))->dispid;
}

// Slot 0 holds boards TQBR and a hidden SMAL, indexes MOEX IMOEX and a
// removed MOEX RTSI, and securities TQBR SBER (decimals 2) and a hidden TQBR
// HIDN. Slot 1 is missing (MaxSlots 2).
class SfxLoadTest : public testing::Test {
protected:
    void SetUp() override
    {
        host.Install();
        fake::Slot& s = host.AddSlot(*iface);
        fake::Replica& boards = s.AddReplica("BOARDS");
        fake::LoadRows(boards, {{{QStringLiteral("BOARDID"), "TQBR"}, {QStringLiteral("BOARDNAME"), "Main"},
                                 {QStringLiteral("MARKETID"), "MXSE"}},
                                {{QStringLiteral("BOARDID"), "SMAL"}}});
        fake::Replica& indexes = s.AddReplica("INDEXES");
        fake::LoadRows(indexes, {{{QStringLiteral("INDEXBOARD"), "MOEX"}, {QStringLiteral("INDEXCODE"), "IMOEX"},
                                  {QStringLiteral("NAME"), "Index"}, {QStringLiteral("CURRENTVALUE"), 123456},
                                  {QStringLiteral("LASTVALUE"), 123000}, {QStringLiteral("DECIMALS"), 2}},
                                 {{QStringLiteral("INDEXBOARD"), "MOEX"}, {QStringLiteral("INDEXCODE"), "RTSI"}}});
        // Board and index blocks carry no row state: the rows are marked
        // here, and given the id the table model would give them.
        boards.GetAt(0)->m_nId = 42;
        boards.GetAt(1)->m_nState = kStateHidden;
        indexes.GetAt(1)->m_nState = kStateDeleted;
        s.LoadSecurityValues({{{QStringLiteral("SECBOARD"), "TQBR"}, {QStringLiteral("SECCODE"), "SBER"},
                               {QStringLiteral("SHORTNAME"), "Sber"}, {QStringLiteral("DECIMALS"), 2},
                               {QStringLiteral("BID"), 12345}, {QStringLiteral("LAST"), 12350},
                               {QStringLiteral("OPTPRICE"), 250}},
                              {{QStringLiteral("SECBOARD"), "TQBR"}, {QStringLiteral("SECCODE"), "HIDN"},
                               {QStringLiteral("ROWSTATE"), 0x10}}});
    }

    std::unique_ptr<CMicexIface> iface = fake::LoadExchangeIface();
    fake::Host host{2};
};

TEST_F(SfxLoadTest, NoSlotAndNoRowAnswerFalseAndKeepTheCopy)
{
    struct Case {
        int slotId;
        const char* boardId;
        int32_t code;
    };
    // A missing slot, a key no row has, a hidden row, the key in other case.
    for (const Case& c : {Case{1, "TQBR", SFE_WRONGSLOTID}, Case{-1, "TQBR", SFE_WRONGSLOTID},
                          Case{0, "NONE", SFE_OBJECTNOTFOUND}, Case{0, "SMAL", SFE_OBJECTNOTFOUND},
                          Case{0, "tqbr", SFE_OBJECTNOTFOUND}}) {
        auto board = Make<CSfxBoard>(c.slotId);
        board->m_record.BOARDID = QString::fromLatin1(c.boardId);
        board->m_record.BOARDNAME = QStringLiteral("mine");
        int32_t code = -1;
        EXPECT_EQ(board->Load(&code), S_FALSE) << c.boardId;
        EXPECT_EQ(code, c.code) << c.boardId;
        EXPECT_EQ(board->m_record.BOARDNAME, QStringLiteral("mine"));
    }
    EXPECT_EQ(Make<CSfxBoard>()->Load(nullptr), E_POINTER);
}

TEST_F(SfxLoadTest, ALoadReplacesWhatTheClientPut)
{
    auto board = Make<CSfxBoard>();
    ASSERT_EQ(board->PutText(Id(*board, "BoardID"), QStringLiteral("TQBR")), S_OK);
    ASSERT_EQ(board->PutText(Id(*board, "BoardName"), QStringLiteral("mine")), S_OK);
    int32_t code = -1;
    EXPECT_EQ(board->Load(&code), S_OK);
    EXPECT_EQ(code, SFE_OK);
    QString text;
    board->GetText(Id(*board, "BoardName"), &text);
    EXPECT_EQ(text, QStringLiteral("Main"));
    board->GetText(Id(*board, "MarketID"), &text);
    EXPECT_EQ(text, QStringLiteral("MXSE"));
    int32_t rowId = 0;
    EXPECT_EQ(board->GetLong(Id(*board, "ID"), &rowId), S_OK);
    EXPECT_EQ(rowId, 42);
}

TEST_F(SfxLoadTest, AnIndexIsFoundWhateverTheLetterCase)
{
    auto index = Make<CSfxIndex>();
    index->PutText(Id(*index, "IndexBoard"), QStringLiteral("moex"));
    index->PutText(Id(*index, "IndexCode"), QStringLiteral("iMoEx"));
    int32_t code = -1;
    EXPECT_EQ(index->Load(&code), S_OK);
    EXPECT_EQ(code, SFE_OK);
    double v = 0;
    index->GetDouble(Id(*index, "CurrentValue"), &v);
    EXPECT_EQ(v, 1234.56);
    index->GetDouble(Id(*index, "PrevClose"), &v);
    EXPECT_EQ(v, 1230.0);
    QString name;
    index->GetText(Id(*index, "Name"), &name);
    EXPECT_EQ(name, QStringLiteral("Index"));

    auto hidden = Make<CSfxIndex>();
    hidden->PutText(Id(*hidden, "IndexBoard"), QStringLiteral("MOEX"));
    hidden->PutText(Id(*hidden, "IndexCode"), QStringLiteral("RTSI"));
    EXPECT_EQ(hidden->Load(&code), S_FALSE);
    EXPECT_EQ(code, SFE_OBJECTNOTFOUND);
}

TEST_F(SfxLoadTest, ASecurityLoadsItsPricesAsDoublesThatPutsChangeAlone)
{
    auto security = Make<CSfxSecurity>();
    security->PutText(Id(*security, "SecBoard"), QStringLiteral("TQBR"));
    security->PutText(Id(*security, "SecCode"), QStringLiteral("SBER"));
    int32_t code = -1;
    ASSERT_EQ(security->Load(&code), S_OK);
    EXPECT_EQ(code, SFE_OK);
    double bid = 0, last = 0, optPrice = 0;
    security->GetDouble(Id(*security, "Bid"), &bid);
    security->GetDouble(Id(*security, "Last"), &last);
    security->GetDouble(Id(*security, "OptPrice"), &optPrice);
    EXPECT_EQ(bid, 123.45);
    EXPECT_EQ(last, 123.5);
    EXPECT_EQ(optPrice, 2.5);  // by 100, whatever the decimals
    QString shortName;
    security->GetText(Id(*security, "ShortName"), &shortName);
    EXPECT_EQ(shortName, QStringLiteral("Sber"));

    // A put of a double changes that double only.
    EXPECT_EQ(security->PutDouble(Id(*security, "Bid"), 1.5), S_OK);
    security->GetDouble(Id(*security, "Bid"), &bid);
    security->GetDouble(Id(*security, "Last"), &last);
    EXPECT_EQ(bid, 1.5);
    EXPECT_EQ(last, 123.5);
    EXPECT_EQ(security->m_record.BID, 12345);
    // A second load reads the row again.
    EXPECT_EQ(security->Load(&code), S_OK);
    security->GetDouble(Id(*security, "Bid"), &bid);
    EXPECT_EQ(bid, 123.45);

    // A hidden security is not found; the copy stays.
    security->PutText(Id(*security, "SecCode"), QStringLiteral("HIDN"));
    EXPECT_EQ(security->Load(&code), S_FALSE);
    EXPECT_EQ(code, SFE_OBJECTNOTFOUND);
    security->GetDouble(Id(*security, "Bid"), &bid);
    EXPECT_EQ(bid, 123.45);
}

TEST_F(SfxLoadTest, ASecurityHandsOutItsBoard)
{
    auto security = Make<CSfxSecurity>();
    security->m_record.SECBOARD = QStringLiteral("TQBR");
    Variant board;
    ASSERT_EQ(security->GetBoard(&board), S_OK);
    ASSERT_EQ(board.Type(), VarType::Dispatch);
    const auto* ref = board.If<ObjectRef<AutomationObject>>();
    ASSERT_TRUE(ref && *ref);
    EXPECT_STREQ((*ref)->ClassName(), "SfxBoard");
    EXPECT_EQ((*ref)->RefCount(), 1u);
    auto& b = static_cast<CSfxBoard&>(**ref);
    EXPECT_EQ(b.m_record.BOARDNAME, QStringLiteral("Main"));
    EXPECT_EQ(b.m_nSlotID, 0);

    // No such visible board, no slot: false and the variant as it was.
    for (const auto& [slotId, boardId] : {std::pair{0, "SMAL"}, std::pair{0, "NONE"}, std::pair{1, "TQBR"}}) {
        auto other = Make<CSfxSecurity>(slotId);
        other->m_record.SECBOARD = QString::fromLatin1(boardId);
        Variant kept = Variant::I4(9);
        EXPECT_EQ(other->GetBoard(&kept), S_FALSE) << boardId;
        EXPECT_EQ(kept, Variant::I4(9)) << boardId;
    }
    EXPECT_EQ(security->GetBoard(nullptr), E_POINTER);
}

} // namespace
