// Table and field code dictionaries: resolution of the server's names, the
// sizes the dictionaries must have, and the constants code switches on.
#include "core/iface/CodeDictionary.h"
#include "core/iface/MicexCodes.h"
#include "dictionary_expectations.h"

#include <gtest/gtest.h>

#include <QSet>
#include <set>

namespace {

struct MessageCase {
    const char* name;
    int32_t code;
};

TEST(MessageCodes, ResolvesNamesExactly)
{
    // A result of 0 means that the name is unknown. Several names may share one code, as ORDERS,
    // ALL_ORDERS and MODIFIED_ORDERS share 4.
    const MessageCase cases[] = {
        {"ORDERS", 4},         {"ALL_ORDERS", 4},      {"MODIFIED_ORDERS", 4}, {"CURR", 31},
        {"CURRENCY", 31},      {"NEWS_REMOVE", 362},   {"NEWS_DELETE", 362},   {"PING", 200},
        {"RATING", 602},       {"UPDATE_DATA", 721},   {"ORDER", 203},         {"SECURITIES", 3},
        {"CROSSRATES", 46},    {"TARIFF_REMOVE", 862}, {"USERS", 1},           {"EXT_ORDERBOOK", 7},
        // Case, blanks, prefixes and extensions of known names are not known names.
        {"orders", 0},         {"ORDERS ", 0},         {" ORDERS", 0},         {"", 0},
        {"ORDERSX", 0},        {"ORDERBOO", 0},        {"NEWS_", 0},           {"Orders", 0},
    };
    for (const MessageCase& c : cases)
        EXPECT_EQ(ResolveMessageId(QString::fromLatin1(c.name)), c.code) << c.name;
}

TEST(MessageCodes, DictionaryHoldsEveryNameOnceWithItsCode)
{
    const auto entries = MessageCodeEntries();
    // std::string makes the set compare the text of the names and not their pointers. Sets drop
    // repeats, so a set smaller than the dictionary reveals a name listed twice.
    std::set<std::string> names;
    std::set<int32_t> codes;
    for (const MessageCodeEntry& e : entries) {
        names.insert(e.name);
        codes.insert(e.code);
        EXPECT_GE(e.code, 1) << e.name;
        EXPECT_LE(e.code, 862) << e.name;
        EXPECT_EQ(ResolveMessageId(QString::fromLatin1(e.name)), e.code) << e.name;
    }
    EXPECT_EQ(entries.size(), 173u);
    EXPECT_EQ(names.size(), 173u) << "a name is listed twice";
    // Fewer codes than names is expected, because aliases share a code: CURR and CURRENCY are both
    // 31.
    EXPECT_EQ(codes.size(), 158u);
    // Gaps of the code space belong to no name.
    for (int32_t gap : {21, 24, 25, 26, 37, 39, 40, 43, 44, 104, 111, 116, 224, 309})
        EXPECT_EQ(codes.count(gap), 0u) << gap;
}

TEST(MessageCodes, ConstantsAgreeWithTheDictionary)
{
    for (const NamedCode& c : kTableCodeConstants)
        EXPECT_EQ(ResolveMessageId(QString::fromLatin1(c.name)), c.code) << c.name;
    // Together with the loop above, equal sizes mean that no dictionary name lacks a constant, as
    // long as no constant is listed twice.
    EXPECT_EQ(std::size(kTableCodeConstants), MessageCodeEntries().size());
}

// A field name has a code only together with a table, so each case carries both.
struct FieldCase {
    int32_t tableCode;
    const char* name;
    int32_t code;
};

TEST(FieldCodes, ResolvesNamesWithinTheirTable)
{
    // The same name can mean different codes: QUANTITY is 20 in table 3 but 39 in table 4.
    // Different names can also share one, as QTY and QUANTITY do in table 3. A name that its table
    // does not list gives 0, even if other tables know it, as PRICE in table 1 shows.
    const FieldCase cases[] = {
        {4, "PRICE", 38},       {203, "PRICE", 38},       {1, "PRICE", 0},         {4, "price", 0},
        {4, "PRICE ", 0},       {4, "PRICE2", 1568},      {3, "QUANTITY", 20},     {46, "QUANTITY", 20},
        {3, "QTY", 20},         {4, "QUANTITY", 39},      {36, "QUANTITY", 39},    {221, "QUANTITY", 39},
        {4, "STATUS", 6},       {5, "STATUS", 1988},      {6, "STATUS", 1988},     {1, "STATUS", 6},
        {2, "ACCTYPE", 67},     {9, "ACCTYPE", 1880},     {510, "ACCTYPE", 1880},  {701, "ACCTYPE", 1880},
        {9, "CURRENTPOS", 52},  {701, "CURRENTPOS", 52},  {10, "CURRENTPOS", 58},  {118, "CURRENTPOS", 58},
        {703, "CURRENTPOS", 58}, {2, "DESCRIPTION", 74},  {19, "DESCRIPTION", 57}, {12, "MIN", 18},
        {9, "MIN", 1013},       {118, "MIN", 1013},       {4, "TRDACCID", 35},     {203, "TRDACCID", 35},
        {226, "TRDACCID", 35},  {2, "TRDACCID", 66},      {702, "TRDACCID", 66},   {510, "TRDACCID", 66},
        // REVID and REVID2 hold in every table, known or not.
        {8, "REVID", 7003},     {0, "REVID", 7003},       {3, "REVID", 7003},      {9999, "REVID", 7003},
        {-1, "REVID2", 7004},   {200, "REVID2", 7004},    {0, "revid", 0},
        // Tables with no names of their own, unknown codes and codes of no name.
        {8, "SECCODE", 0},      {0, "SECCODE", 0},        {21, "SECCODE", 0},      {863, "SECCODE", 0},
        {22, "PRICE", 0},       {3, "", 0},
    };
    for (const FieldCase& c : cases)
        EXPECT_EQ(ResolveFieldCode(c.tableCode, QString::fromLatin1(c.name)), c.code)
            << c.name << " in " << c.tableCode;
}

TEST(FieldCodes, TablesSharingAScopeResolveAlike)
{
    // Every table of a scope gets every name of the scope with the listed code.
    for (const FieldCodeScope& scope : FieldCodeScopes()) {
        // The lookup has to work for each table code of the scope and not just for the first.
        // Another test asks only the first table and relies on this.
        for (int32_t tableCode : scope.tableCodes) {
            for (const FieldCodeEntry& e : scope.fields)
                EXPECT_EQ(ResolveFieldCode(tableCode, QString::fromLatin1(e.name)), e.code)
                    << e.name << " in " << tableCode;
        }
    }
}

TEST(FieldCodes, DictionaryHasTheListedSize)
{
    const auto scopes = FieldCodeScopes();
    // The loop below indexes kExpectedScopes by the position of the scope, so both lists must have
    // the same length and the same order. ASSERT stops here before an index could run past the
    // end.
    ASSERT_EQ(scopes.size(), std::size(kExpectedScopes));
    ASSERT_EQ(scopes.size(), 101u);

    std::set<int32_t> tablesSeen;
    std::set<std::string> names;
    std::set<int32_t> codes;
    size_t pairs = 0;
    for (size_t i = 0; i < scopes.size(); ++i) {
        const ExpectedScope& expected = kExpectedScopes[i];
        // With both ends given, std::equal also compares the lengths, so a scope with one table
        // more or less is noticed.
        EXPECT_TRUE(std::equal(scopes[i].tableCodes.begin(), scopes[i].tableCodes.end(), expected.tables.begin(),
                               expected.tables.end()))
            << "scope " << i;
        EXPECT_EQ(int(scopes[i].fields.size()), expected.names) << "scope of table " << *expected.tables.begin();
        std::set<std::string> inScope;
        for (const FieldCodeEntry& e : scopes[i].fields) {
            // insert returns false in second when the name is already there. A repeated name would
            // leave it open which of its codes applies.
            EXPECT_TRUE(inScope.insert(e.name).second) << e.name << " twice in scope " << i;
            EXPECT_GE(e.code, 1);
            EXPECT_LE(e.code, 7004);
            names.insert(e.name);
            codes.insert(e.code);
        }
        pairs += scopes[i].fields.size();
        // A table may belong to one scope only; otherwise its fields could resolve through two
        // lists.
        for (int32_t t : scopes[i].tableCodes)
            EXPECT_TRUE(tablesSeen.insert(t).second) << "table " << t << " in two scopes";
    }
    // Names that hold in all tables count towards the distinct names and codes, but not towards
    // the pairs, which were summed over the scopes alone.
    for (const FieldCodeEntry& e : CommonFieldCodeEntries()) {
        names.insert(e.name);
        codes.insert(e.code);
    }
    EXPECT_EQ(pairs, 1812u);
    EXPECT_EQ(names.size(), 734u);
    EXPECT_EQ(codes.size(), 690u);
    // Scoped tables all carry names the table dictionary knows.
    for (int32_t t : tablesSeen) {
        // Guards against a scope for a table code that no table name resolves to.
        bool known = false;
        for (const MessageCodeEntry& e : MessageCodeEntries())
            known = known || e.code == t;
        EXPECT_TRUE(known) << t;
    }
}

TEST(FieldCodes, ConstantsAgreeWithTheDictionary)
{
    // Each constant is the code its name resolves to in some table, and every
    // code of the dictionary has a constant.
    QSet<int32_t> constantCodes;
    for (const NamedCode& c : kFieldCodeConstants) {
        constantCodes.insert(c.code);
        // Without a table only the common names, such as REVID, resolve. The remaining names are
        // then tried in each scope, where the first table can speak for all tables of that scope.
        bool found = ResolveFieldCode(TableCode::Unknown, QString::fromLatin1(c.name)) == c.code;
        for (const FieldCodeScope& scope : FieldCodeScopes())
            found = found || ResolveFieldCode(scope.tableCodes[0], QString::fromLatin1(c.name)) == c.code;
        EXPECT_TRUE(found) << c.name;
    }
    // The same totals as the dictionary's distinct names and codes, so a name or code added there
    // needs a constant here as well.
    EXPECT_EQ(std::size(kFieldCodeConstants), 734u);
    EXPECT_EQ(constantCodes.size(), 690);
    // The names whose code depends on the table name the code row code relies on.
    EXPECT_EQ(FieldCode::QUANTITY, 39);
    // A constant holds one code, while the name may resolve to another in a given table. TRDACCID
    // in table 4 resolves to 35, so code handling that table has to compare with ACCOUNT and not
    // with TRDACCID. In the same way, STATUS in table 5 is TRADESTATUS, and QUANTITY in table 3 is
    // QTY.
    EXPECT_EQ(FieldCode::QTY, 20);
    EXPECT_EQ(FieldCode::STATUS, 6);
    EXPECT_EQ(FieldCode::TRADESTATUS, 1988);
    EXPECT_EQ(FieldCode::TRDACCID, 66);
    EXPECT_EQ(FieldCode::ACCOUNT, 35);
}

} // namespace
