/*
 * Runs the common checks for one row class described by a ClassCase. Its trees go through
 * CheckConformance in both modes, and a CTableList set to its table code creates and clones a row
 * whose header is then compared.
 */
#include "support/RowClassSuite.h"

#include "tables/TableList.h"

#include <memory>

namespace rowclass {

void CheckDecodeTrees(const ClassCase& c)
{
    for (bool textMode : {false, true})
        conformance::CheckConformance(c.kind, textMode, c.fields(textMode));
}

void CheckFactoryAndClone(const ClassCase& c)
{
    CTableList list;
    list.m_nTableCode = c.tableCode;
    std::unique_ptr<CItem> row(list.CreateRow());
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->GetRuntimeClassName(), c.name);
    EXPECT_EQ(row->m_nKind, c.kind);
    EXPECT_EQ(row->m_bPersonal, 1);
    EXPECT_EQ(row->m_nId, 0);
    // An OR is zero only if every operand is zero, so one line covers all these defaults.
    EXPECT_EQ(row->m_nMarks | row->m_nMark | row->m_nState | row->m_bHot | row->m_bNew | row->m_bDeleted, 0);
    EXPECT_EQ(row->m_nRowSeq | row->m_nFieldSeq | row->m_nAux | row->REVID() | row->REVID2(), 0);
    EXPECT_EQ(row->m_pos, 0);

    // A clone carries the header whichever copy makes it.
    row->m_nId = 9;
    // The header values differ from one another, so a copy that swaps two members is noticed.
    row->m_nRowSeq = 5;
    row->m_nFieldSeq = 3;
    row->Revisions().REVID = 77;
    row->Revisions().REVID2 = 6;
    row->m_nAux = 1234;
    std::unique_ptr<CItem> clone(list.CloneRow(row.get()));
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->GetRuntimeClassName(), c.ownCopy ? c.name : "CItem");
    EXPECT_EQ(clone->m_nKind, c.kind);
    EXPECT_EQ(clone->m_nId, 9);
    EXPECT_EQ(clone->m_nRowSeq, 5);
    EXPECT_EQ(clone->m_nFieldSeq, 3);
    EXPECT_EQ(clone->REVID(), 77);
    EXPECT_EQ(clone->REVID2(), 6);
    EXPECT_EQ(clone->m_nAux, 0);
}

// The table code keeps names unique when one class serves several tables: CLReport with table 22
// becomes CLReport_22.
std::string CaseName(const testing::TestParamInfo<ClassCase>& info)
{
    return std::string(info.param.name) + "_" + std::to_string(info.param.tableCode);
}

} // namespace rowclass
