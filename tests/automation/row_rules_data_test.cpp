// The conversion rules and the record objects' property tables are data
// generated from the tables clients rely on: their sizes, their agreement
// with the catalogue, and the members and counts each record class offers.
#include "automation/RowRules.h"
#include "automation/SfxObjects.h"
#include "automation/TableCatalog.h"

#include <gtest/gtest.h>

#include <set>

TEST(RowRulesData, EveryCatalogueTableHasItsRulesAndOnlyThreeFieldsHaveNoSource)
{
    const auto catalogue = GetAutomationTableCatalog();
    const auto rules = GetRowRules();
    ASSERT_EQ(rules.size(), 24u);
    ASSERT_EQ(rules.size(), catalogue.size());
    std::set<std::string> withoutSource;
    size_t ruleCount = 0;
    for (size_t i = 0; i < rules.size(); ++i) {
        const COMTABLE& table = catalogue[i];
        const TableRules& r = rules[i];
        EXPECT_EQ(r.tableCode, table.TableCode) << table.Name;
        EXPECT_STREQ(r.name, table.Name);
        EXPECT_EQ(FindRowRules(table.TableCode), &r) << table.Name;
        // Every rule names a field of the table, once, in ascending codes.
        std::set<int32_t> codes;
        for (const COMFIELD& f : table.FieldList())
            codes.insert(f.FieldCode);
        int32_t previous = -1;
        for (const FieldRule& rule : r.Rules()) {
            EXPECT_TRUE(codes.contains(rule.fieldCode)) << table.Name << " " << rule.fieldCode;
            EXPECT_GT(rule.fieldCode, previous) << table.Name;
            previous = rule.fieldCode;
        }
        for (const COMFIELD& f : table.FieldList()) {
            if (!FindFieldRule(r, f.FieldCode))
                withoutSource.insert(std::string(table.Name) + "." + f.Name);
        }
        ruleCount += r.Rules().size();
    }
    EXPECT_EQ(withoutSource,
              (std::set<std::string>{"SECURITIES.DepoCode", "LIQUID_SECURITIES.ShortingLimit", "TRADES.TradeStatus"}));
    EXPECT_EQ(ruleCount, 517u - 3u);
}

TEST(RowRulesData, RecordClassesOfferTheirMembers)
{
    struct Case {
        const char* className;
        std::span<const SfxProperty> properties;
        int methods;
        int members;
        int properties_;
    };
    const CSfxSecurity security;
    const CSfxTrade trade;
    const CSfxPositions positions;
    const CSfxClient client;
    const CSfxBoard board;
    const CSfxIndex index;
    const CSfxFirm firm;
    // Methods: Load, Add, Change, Delete, GetBoard, Update; none; Load, Add,
    // Change, Delete; those and GetFirm, GetPositions, ChangeLimits; Load,
    // Add, Change, Delete; Load; Load, Add, Change, Delete.
    const Case cases[] = {
        {"SfxSecurity", security.Properties(), 6, 222, 108}, {"SfxTrade", trade.Properties(), 0, 58, 29},
        {"SfxPositions", positions.Properties(), 4, 54, 25}, {"SfxClient", client.Properties(), 7, 210, 104},
        {"SfxBoard", board.Properties(), 4, 16, 6},          {"SfxIndex", index.Properties(), 1, 17, 8},
        {"SfxFirm", firm.Properties(), 4, 14, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(int(c.properties.size()), c.properties_) << c.className;
        EXPECT_EQ(SfxMemberCount(c.properties, c.methods), c.members) << c.className;
        std::set<int32_t> ids;
        std::set<QString> names;
        for (const SfxProperty& p : c.properties) {
            EXPECT_TRUE(ids.insert(p.dispid).second) << c.className << " " << p.dispid;
            EXPECT_TRUE(names.insert(QString::fromLatin1(p.name).toLower()).second) << c.className << " " << p.name;
        }
        EXPECT_EQ(c.properties.front().dispid, 1) << c.className;
        EXPECT_STREQ(c.properties.front().name, "SlotID");
    }
    // The security's 36 prices kept as doubles, the client's five read-only
    // values.
    int derived = 0;
    for (const SfxProperty& p : security.Properties())
        derived += p.family == SfxFamily::DerivedDouble;
    EXPECT_EQ(derived, CXSecurity::kScaledValueCount);
    EXPECT_EQ(derived, 36);
    int readOnly = 0;
    for (const SfxProperty& p : client.Properties())
        readOnly += p.readOnly;
    EXPECT_EQ(readOnly, 5);
}
