// Rows of the participant reference tables: field tables, copies, and the
// change marks the broker server's firm and default-bind rows keep.
#include "support/Conformance.h"
#include "support/RowClassSuite.h"
#include "support/RowTesting.h"

#include "core/iface/MicexIface.h"
#include "tables/RowFactory.h"
#include "tables/TableList.h"
#include "tables/rows/AccountRows.h"

#include <gtest/gtest.h>

#include <memory>

using namespace conformance;
namespace FC = FieldCode;

namespace {

std::vector<ExpectedField> AccountFields()
{
    return {
        Expect<R::Text, &CLAccount::FIRMID>(FC::FIRMID, S::None),
        Expect<R::Text, &CLAccount::TRDACCID>(FC::TRDACCID, S::None),
        Expect<R::Text, &CLAccount::MAINTRDACCID>(FC::MAINTRDACCID, S::None),
        Expect<R::Text, &CLAccount::TYPE>(67, S::None),
        Expect<R::TrimmedText, &CLAccount::NAME>(74, S::None),
        Expect<R::Text, &CLAccount::BANKACCOUNT>(6005, S::None),
        Expect<R::Text, &CLAccount::DEPOACCOUNT>(6006, S::None),
        Expect<R::Text, &CLAccount::BANKCODE>(6007, S::None),
        Expect<R::Text, &CLAccount::DEPOCODE>(6008, S::None),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

std::vector<ExpectedField> UserFields()
{
    return {
        Expect<R::Text, &CLUser::USERID>(36, S::None),
        Expect<R::TrimmedText, &CLUser::USERNAME>(65, S::None),
        Expect<R::Text, &CLUser::FIRMID>(37, S::None),
        Expect<R::Text, &CLUser::STATUS>(6, S::None),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// Codes carry over between tables: 37 is FIRMID and 6 is STATUS here as in the user, broker firm
// and client code lists.
std::vector<ExpectedField> FirmFields()
{
    return {
        Expect<R::Text, &CLFirm::FIRMID>(37, S::None),
        Expect<R::TrimmedText, &CLFirm::FIRMNAME>(81, S::None),
        Expect<R::Text, &CLFirm::STATUS>(6, S::None),
        Expect<R::Text, &CLFirm::EXCHANGE>(82, S::None),
        Expect<R::Text, &CLFirm::CLIENTCODE>(1633, S::None),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// CAFirm declares its own numeric FIRMID over the text one of CLFirm, so code 37 is expected as
// Int32 here. It has no on-change mark, unlike name, exchange and status.
std::vector<ExpectedField> BrokerFirmFields()
{
    return {
        Expect<R::Int32, &CAFirm::FIRMID>(37, S::Row),
        Expect<R::Text, &CAFirm::FIRMNAME>(81, S::Row, kDecodeMarkOnChange),
        Expect<R::Text, &CAFirm::EXCHANGE>(82, S::Row, kDecodeMarkOnChange),
        Expect<R::Text, &CAFirm::STATUS>(6, S::Field, kDecodeMarkOnChange),
        ExpectRowState(kDecodeMarkOnDelete),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

std::vector<ExpectedField> ClientCodeFields(bool textMode)
{
    std::vector<ExpectedField> fields{
        Expect<R::Text, &CLClientCode::CLIENTCODE>(1633, S::None),
        Expect<R::Text, &CLClientCode::FIRMID>(37, S::None),
        Expect<R::Text, &CLClientCode::DETAILS>(1634, S::None),
        Expect<R::Text, &CLClientCode::CLIENTTYPE>(1635, S::None),
        Expect<R::Text, &CLClientCode::SUBDETAILS>(1989, S::None),
        Expect<R::Text, &CLClientCode::QINVESTOR>(1990, S::None),
        Expect<R::Text, &CLClientCode::STATUS>(6, S::None),
    };
    // Text mode expects just the seven fields above; binary mode adds both revision ids, making
    // nine.
    if (!textMode) {
        fields.push_back(ExpectRevId());
        fields.push_back(ExpectRevId2());
    }
    return fields;
}

// The scopes follow the broker firm list, with STATUS as S::Field and the other three texts as
// S::Row, but no decode marks are passed.
std::vector<ExpectedField> DefaultBindFields()
{
    return {
        Expect<R::Text, &CLDefaultBind::BROKERID>(1859, S::Row),
        Expect<R::Text, &CLDefaultBind::ACCOUNT>(35, S::Row),
        Expect<R::Text, &CLDefaultBind::STATUS>(6, S::Field),
        Expect<R::Text, &CLDefaultBind::DESCRIPTION>(57, S::Row),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// An entry holds class name, kind number, table code and a function from text mode to expected
// fields. The lambdas drop the flag because their lists are the same in both modes;
// ClientCodeFields needs it.
const rowclass::ClassCase kClasses[] = {
    {"CLAccount", 1, TableCode::TRDACC, [](bool) { return AccountFields(); }},
    {"CLUser", 2, TableCode::USERS, [](bool) { return UserFields(); }},
    {"CLFirm", 13, TableCode::FIRMS, [](bool) { return FirmFields(); }},
    {"CAFirm", 105, TableCode::SVR_FIRMS, [](bool) { return BrokerFirmFields(); }},
    {"CLClientCode", 19, TableCode::CLIENTCODES, &ClientCodeFields},
    {"CLDefaultBind", 109, TableCode::DEFAULT_BINDS, [](bool) { return DefaultBindFields(); }},
};

} // namespace

VL_ROW_CLASS_SUITE(AccountRowClass, kClasses);

TEST(AccountRows, CopyOfBrokerFirmKeepsKindAndNumberButNoChangeMap)
{
    CAFirm firm;
    firm.FIRMID = 42;
    firm.FIRMNAME = QStringLiteral("Alpha");
    // Gives the source an entry, so that an empty map in the copy shows that the constructor left
    // it behind.
    firm.m_changeMap.Set(FieldCode::STATUS, 3);
    CAFirm copy(firm);
    EXPECT_EQ(copy.m_nKind, 105);
    EXPECT_EQ(copy.FIRMID, 42);
    EXPECT_EQ(copy.FIRMNAME, QStringLiteral("Alpha"));
    EXPECT_TRUE(copy.m_changeMap.IsEmpty());

    CAFirm target;
    // Source and target hold different codes: afterwards the target still has FIRMNAME at 8 and no
    // STATUS, so assignment neither clears, replaces nor merges the map.
    target.m_changeMap.Set(FieldCode::FIRMNAME, 8);
    target = firm;
    EXPECT_EQ(target.FIRMID, 42);
    EXPECT_EQ(target.m_changeMap.Get(FieldCode::FIRMNAME), 8) << "assignment leaves the target's map";
    EXPECT_FALSE(target.m_changeMap.Contains(FieldCode::STATUS));
}

TEST(AccountRows, BrokerFirmStateAndNameMarks)
{
    rowtest::ModeList list(false);
    CAFirm firm;
    // Clears the marks before each value, so a check sees those of one decode. The row's state and
    // the list's sequence carry over, which makes the steps below depend on their order.
    auto apply = [&](int32_t code, const QByteArray& bytes) {
        firm.m_nMarks = 0;
        return rowtest::Apply(list, firm, code, bytes);
    };
    const QByteArray deleted(1, '\x01'), live(1, '\0');
    // Deleted bit turns on: 0x80, 0x08 and the class mark 0x40.
    ASSERT_EQ(apply(FieldCode::ROWSTATE, deleted), 1);
    EXPECT_EQ(firm.m_nMarks, kMarkStateChanged | kMarkDeletedChanged | kMarkClassChange);
    EXPECT_EQ(firm.m_nRowSeq, 1);
    // Still deleted: nothing.
    ASSERT_EQ(apply(FieldCode::ROWSTATE, deleted), 1);
    EXPECT_EQ(firm.m_nMarks, 0);
    EXPECT_EQ(list.m_nRowSeq, 1);
    // Cleared again: 0x80 and 0x08 only.
    ASSERT_EQ(apply(FieldCode::ROWSTATE, live), 1);
    EXPECT_EQ(firm.m_nMarks, kMarkStateChanged | kMarkDeletedChanged);
    // The numeric firm id: a new row sequence, no class mark.
    ASSERT_EQ(apply(FieldCode::FIRMID, rowtest::LE<int32_t>(1234)), 1);
    EXPECT_EQ(firm.FIRMID, 1234);
    EXPECT_EQ(firm.m_nMarks, 0);
    // Three of the four values raised the list's sequence: deletion to 1, clearing to 2, the firm
    // id to 3. The repeated deletion left it alone.
    EXPECT_EQ(list.m_nRowSeq, 3);
    // The text FIRMID inherited from CLFirm is hidden by the number and stays empty; reaching it
    // takes the qualified name.
    EXPECT_TRUE(firm.CLFirm::FIRMID.isEmpty());
}

TEST(AccountRows, SetRowFieldRefusesAnObjectThatIsNotOfItsKindsClass)
{
    // A bare header copy still carries the kind byte of its source.
    CLDefaultBind bind;
    // Copying through the base slices the object: a plain CItem remains, without the CLDefaultBind
    // members, though m_nKind still says 109.
    std::unique_ptr<CItem> header(new CItem(static_cast<const CItem&>(bind)));
    ASSERT_EQ(header->m_nKind, 109);
    CTableList list;
    CMicexField field;
    field.m_nCode = FieldCode::BROKERID;
    field.m_nSize = 4;
    int width = 4;
    // The field code belongs to a default bind and the width matches the four bytes, so the
    // refusal rests on the object's actual class. Going by the kind alone would write BROKERID
    // into memory this CItem does not have. The result 0 comes with an unchanged row sequence.
    EXPECT_EQ(CTableList::SetRowField(&list, header.get(), &field, "ABCD", width), 0);
    EXPECT_EQ(list.m_nRowSeq, 0);
}
