#pragma once
// Generic conformance check of a row class's decode trees.
//
// The expectation is the field table of the row's class as written down for
// it: FieldCode, parse rule, stamp rule, change-mark flags and the member.
// CheckConformance compares the class's tree for one interface mode with it
// (nothing missing, nothing extra, same rule, stamp and member) and then runs
// every entry through CTableList::SetRowField with a value of the rule's kind,
// checking the stored value, the counters, the change map and the marks.
// `using namespace conformance;` brings the builders and R / S (the rule
// vocabularies) into a suite.
#include "tables/DecodeRules.h"
#include "tables/Item.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <vector>

namespace conformance {

using R = ParseRule;
using S = StampRule;

// A value for a class-specific rule, the field type it travels as, and the
// check of what the rule stored.
struct CustomSample {
    QByteArray bytes;
    int32_t type = 0;
    std::function<void(CItem&)> check;
};

struct ExpectedField {
    int32_t fieldCode;
    ParseRule parse;
    StampRule stamp;
    uint8_t flags;
    void* (*member)(CItem&);  // null for custom and nested rules
    CustomSample custom;      // custom rules only; without a check not stored
};

template <ParseRule Rule, auto M>
ExpectedField Expect(int32_t fieldCode, StampRule stamp, uint8_t flags = 0)
{
    return {fieldCode, Rule, stamp, flags, &decode_detail::Access<M>, {}};
}
ExpectedField ExpectRevId(uint8_t flags = 0);
ExpectedField ExpectRevId2(uint8_t flags = 0);
ExpectedField ExpectRowState(uint8_t flags = 0);
// A class-specific rule: checked for presence, stamp and flags; with a sample
// also stored like the other entries (value, counters, change map, marks).
ExpectedField ExpectCustom(int32_t fieldCode, StampRule stamp, uint8_t flags = 0, CustomSample sample = {});
ExpectedField ExpectNested(int32_t fieldCode);

// Adds GoogleTest failures for every difference; textMode selects the tree.
void CheckConformance(uint8_t kind, bool textMode, const std::vector<ExpectedField>& expected);

} // namespace conformance
