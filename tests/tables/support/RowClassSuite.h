#pragma once
// The checks every row class gets: its decode trees of both modes against its
// field tables, and the factory making it for its table with the header
// defaults and cloning it (its own copy, or a bare header for classes without
// one) with the header but never the auxiliary value.
//
//   const rowclass::ClassCase kClasses[] = {{"CLReport", 22, kReports, &ReportFields}, ...};
//   VL_ROW_CLASS_SUITE(ReportRowClass, kClasses);
#include "support/Conformance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rowclass {

struct ClassCase {
    const char* name;
    uint8_t kind;
    int32_t tableCode;
    std::vector<conformance::ExpectedField> (*fields)(bool textMode);
    bool ownCopy = true;  // false: the factory clones a bare header
};

void CheckDecodeTrees(const ClassCase& c);
void CheckFactoryAndClone(const ClassCase& c);
std::string CaseName(const testing::TestParamInfo<ClassCase>& info);

} // namespace rowclass

#define VL_ROW_CLASS_SUITE(Suite, cases)                                                                      \
    class Suite : public testing::TestWithParam<rowclass::ClassCase> {};                                      \
    TEST_P(Suite, DecodesAsItsFieldTableSaysInBothModes) { rowclass::CheckDecodeTrees(GetParam()); }          \
    TEST_P(Suite, FactoryMakesItForItsTableAndClonesIt) { rowclass::CheckFactoryAndClone(GetParam()); }       \
    INSTANTIATE_TEST_SUITE_P(Classes, Suite, testing::ValuesIn(cases), rowclass::CaseName)
