// Rows of the participant reference tables: field tables, copies, and the
// change marks the broker server's firm and default-bind rows keep.
#include "support/Conformance.h"

#include "core/iface/MicexIface.h"
#include "tables/RowFactory.h"
#include "tables/TableList.h"
#include "tables/rows/AccountRows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using conformance::CheckConformance;
using conformance::Expect;
using conformance::ExpectRevId;
using conformance::ExpectRevId2;
using conformance::ExpectRowState;
using conformance::ExpectedField;
using R = ParseRule;
using S = StampRule;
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
    if (!textMode) {
        fields.push_back(ExpectRevId());
        fields.push_back(ExpectRevId2());
    }
    return fields;
}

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

struct ClassCase {
    const char* name;
    uint8_t kind;
    int32_t tableCode;
    std::vector<ExpectedField> (*fields)(bool textMode);
};

const ClassCase kClasses[] = {
    {"CLAccount", 1, TableCode::TRDACC, [](bool) { return AccountFields(); }},
    {"CLUser", 2, TableCode::USERS, [](bool) { return UserFields(); }},
    {"CLFirm", 13, TableCode::FIRMS, [](bool) { return FirmFields(); }},
    {"CAFirm", 105, TableCode::SVR_FIRMS, [](bool) { return BrokerFirmFields(); }},
    {"CLClientCode", 19, TableCode::CLIENTCODES, &ClientCodeFields},
    {"CLDefaultBind", 109, TableCode::DEFAULT_BINDS, [](bool) { return DefaultBindFields(); }},
};

class AccountRowClass : public testing::TestWithParam<ClassCase> {};

} // namespace

TEST_P(AccountRowClass, DecodesAsItsFieldTableSaysInBothModes)
{
    const ClassCase& c = GetParam();
    CheckConformance(c.kind, false, c.fields(false));
    CheckConformance(c.kind, true, c.fields(true));
}

TEST_P(AccountRowClass, FactoryMakesItForItsTableWithTheHeaderDefaults)
{
    const ClassCase& c = GetParam();
    CTableList list;
    list.m_nTableCode = c.tableCode;
    std::unique_ptr<CItem> row(list.CreateRow());
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->GetRuntimeClassName(), c.name);
    EXPECT_EQ(row->m_nKind, c.kind);
    EXPECT_EQ(row->m_bPersonal, 1);
    EXPECT_EQ(row->m_nId, 0);
    EXPECT_EQ(row->m_nMarks | row->m_nMark | row->m_nState | row->m_bHot | row->m_bNew | row->m_bDeleted, 0);
    EXPECT_EQ(row->m_nRowSeq | row->m_nFieldSeq | row->m_nAux | row->REVID | row->REVID2, 0);
    EXPECT_EQ(row->m_pos, 0);

    // A clone is the class's own copy: same class, same header.
    row->m_nId = 9;
    row->m_nRowSeq = 5;
    row->REVID = 77;
    row->m_nAux = 1234;
    std::unique_ptr<CItem> clone(list.CloneRow(row.get()));
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->GetRuntimeClassName(), c.name);
    EXPECT_EQ(clone->m_nKind, c.kind);
    EXPECT_EQ(clone->m_nId, 9);
    EXPECT_EQ(clone->m_nRowSeq, 5);
    EXPECT_EQ(clone->REVID, 77);
    EXPECT_EQ(clone->m_nAux, 0);
}

INSTANTIATE_TEST_SUITE_P(Classes, AccountRowClass, testing::ValuesIn(kClasses),
                         [](const testing::TestParamInfo<ClassCase>& info) { return std::string(info.param.name); });

TEST(AccountRows, CopyOfBrokerFirmKeepsKindAndNumberButNoChangeMap)
{
    CAFirm firm;
    firm.FIRMID = 42;
    firm.FIRMNAME = QStringLiteral("Alpha");
    firm.m_changeMap.Set(FieldCode::STATUS, 3);
    CAFirm copy(firm);
    EXPECT_EQ(copy.m_nKind, 105);
    EXPECT_EQ(copy.FIRMID, 42);
    EXPECT_EQ(copy.FIRMNAME, QStringLiteral("Alpha"));
    EXPECT_TRUE(copy.m_changeMap.IsEmpty());

    CAFirm target;
    target.m_changeMap.Set(FieldCode::FIRMNAME, 8);
    target = firm;
    EXPECT_EQ(target.FIRMID, 42);
    EXPECT_EQ(target.m_changeMap.Get(FieldCode::FIRMNAME), 8) << "assignment leaves the target's map";
    EXPECT_FALSE(target.m_changeMap.Contains(FieldCode::STATUS));
}

TEST(AccountRows, BrokerFirmStateAndNameMarks)
{
    CTableList list;
    list.m_nIfaceMode = 2;
    CAFirm firm;
    CMicexField state;
    state.m_nCode = FieldCode::ROWSTATE;
    state.m_nSize = 1;
    CMicexField number;
    number.m_nCode = FieldCode::FIRMID;
    number.m_nSize = 4;

    auto apply = [&](const CMicexField& f, const char* bytes) {
        int width = f.m_nSize;
        firm.m_nMarks = 0;
        return CTableList::SetRowField(&list, &firm, &f, bytes, width);
    };
    // Deleted bit turns on: 0x80, 0x08 and the class mark 0x40.
    ASSERT_EQ(apply(state, "\x01"), 1);
    EXPECT_EQ(firm.m_nMarks, kMarkStateChanged | kMarkDeletedChanged | kMarkClassChange);
    EXPECT_EQ(firm.m_nRowSeq, 1);
    // Still deleted: nothing.
    ASSERT_EQ(apply(state, "\x01"), 1);
    EXPECT_EQ(firm.m_nMarks, 0);
    EXPECT_EQ(list.m_nRowSeq, 1);
    // Cleared again: 0x80 and 0x08 only.
    ASSERT_EQ(apply(state, "\x00"), 1);
    EXPECT_EQ(firm.m_nMarks, kMarkStateChanged | kMarkDeletedChanged);
    // The numeric firm id: a new row sequence, no class mark.
    const int32_t id = 1234;
    char bytes[4];
    std::memcpy(bytes, &id, 4);
    ASSERT_EQ(apply(number, bytes), 1);
    EXPECT_EQ(firm.FIRMID, 1234);
    EXPECT_EQ(firm.m_nMarks, 0);
    EXPECT_EQ(list.m_nRowSeq, 3);
    EXPECT_TRUE(firm.CLFirm::FIRMID.isEmpty());
}

TEST(AccountRows, SetRowFieldRefusesAnObjectThatIsNotOfItsKindsClass)
{
    // A bare header copy still carries the kind byte of its source.
    CLDefaultBind bind;
    std::unique_ptr<CItem> header(new CItem(static_cast<const CItem&>(bind)));
    ASSERT_EQ(header->m_nKind, 109);
    CTableList list;
    CMicexField field;
    field.m_nCode = FieldCode::BROKERID;
    field.m_nSize = 4;
    int width = 4;
    EXPECT_EQ(CTableList::SetRowField(&list, header.get(), &field, "ABCD", width), 0);
    EXPECT_EQ(list.m_nRowSeq, 0);
}
