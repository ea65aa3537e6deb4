/*
 * Describes three small interfaces in memory and loads each through rowtest::Load, so replica
 * tests run on real CMicexIface objects without a server. The tables vary what a replica depends
 * on: clearable or not, with or without key fields, binary or text types. ClientIfaceTest loads
 * the first description before each test, and its helpers look tables up there by name.
 */
#include "support/Fixture.h"

#include "support/RowTesting.h"
#include "tools/testkit/IfaceWriter.h"

namespace fixture {

using rowtest::F;

std::unique_ptr<CMicexIface> LoadIface()
{
    testkit::IfaceDescription d;
    d.name = QStringLiteral("CLI Structure");
    testkit::TableDescription binds{QStringLiteral("DEFAULT_BINDS"), {}, testkit::TableClearable, {},
        {F("BROKERID", 8, 26, true), F("ACCOUNT", 12, 26), F("STATUS", 1, 26), F("DESCRIPTION", 20, 26),
         F("REVID", 8, 19)}};
    // FIRMID is a 4-byte number here but six characters in USERS, CLIENTCODES and FIRMS, so rows
    // and keys must be written in the form of their own table.
    testkit::TableDescription firms{QStringLiteral("SVR_FIRMS"), {}, testkit::TableClearable, {},
        {F("FIRMID", 4, 18, true), F("FIRMNAME", 16, 26), F("STATUS", 1, 26), F("EXCHANGE", 6, 26),
         F("ROWSTATE", 1, 16)}};
    testkit::TableDescription users{QStringLiteral("USERS"), {}, testkit::TableWhole, {},
        {F("USERID", 6, 26), F("USERNAME", 10, 26), F("FIRMID", 6, 26), F("STATUS", 1, 26)}};
    // The types are text, but REVID stays an 8-byte binary integer.
    testkit::TableDescription codes{QStringLiteral("CLIENTCODES"), {}, 0, {},
        {F("CLIENTCODE", 6, 0, true), F("FIRMID", 6, 0), F("DETAILS", 10, 0), F("REVID", 8, 19)}};
    testkit::TableDescription balance{QStringLiteral("ACCOUNT_BALANCE"), {}, 0, {}, {F("X", 4, 18)}};
    testkit::TableDescription exchangeFirms{QStringLiteral("FIRMS"), {}, 0, {},
        {F("FIRMID", 6, 26, true), F("FIRMNAME", 12, 26)}};
    // Each key field has its own type. N repeats the size and type of U without the key flag, so
    // it is the one field that must stay out of the key.
    testkit::TableDescription keyTypes{QStringLiteral("KEYTYPES"), {}, 0, {},
        {F("B", 1, 16, true), F("W", 2, 27, true), F("U", 4, 18, true), F("L", 8, 19, true),
         F("Z", 6, 26, true), F("T", 4, 0, true), F("D", 8, 0x21, true), F("N", 4, 18)}};
    d.tables = {binds, firms, users, codes, balance, exchangeFirms, keyTypes};
    return rowtest::Load(d);
}

std::unique_ptr<CMicexIface> LoadSecuritiesIface()
{
    testkit::IfaceDescription d;
    d.name = QStringLiteral("MICEX Structure");
    // Both tables share this list, so they differ only in name and in SECURITIES being clearable.
    // The key is board then code, 4 + 12 = 16 bytes.
    const std::vector<testkit::FieldDescription> fields{F("SECBOARD", 4, 26, true), F("SECCODE", 12, 26, true),
        F("SHORTNAME", 10, 26), F("SECID", 4, 18), F("DECIMALS", 1, 16), F("LAST", 4, 18), F("BID", 4, 18),
        F("OFFER", 4, 18), F("QTY", 4, 18), F("FACEVALUE", 8, 19), F("ROWSTATE", 1, 16)};
    d.tables = {testkit::TableDescription{QStringLiteral("SECURITIES"), {}, testkit::TableClearable, {}, fields},
                testkit::TableDescription{QStringLiteral("CROSSRATES"), {}, 0, {}, fields}};
    return rowtest::Load(d);
}

std::unique_ptr<CMicexIface> LoadTextTimesIface()
{
    testkit::IfaceDescription d;
    d.name = QStringLiteral("Exchange");
    // The widths fit the undivided text forms, such as 20240229 for a date in eight characters and
    // 093000 for a time in six.
    d.tables = {
        testkit::TableDescription{QStringLiteral("SEC_SETTLECODE"), {}, 0, {},
            {F("SECBOARD", 4, 0, true), F("SECCODE", 6, 0, true), F("SETTLEDATE", 8, 0), F("SETTLEDATE2", 8, 0),
             F("REPOTERM", 4, 0)}},
        testkit::TableDescription{QStringLiteral("NEWS"), {}, 0, {},
            {F("NEWSNO", 6, 0, true), F("TIME", 6, 0), F("SUBJECT", 10, 0)}},
    };
    return rowtest::Load(d);
}

// Needs the iface that SetUp loads, so it works from the test body on, not in a constructor of a
// derived suite.
void ClientIfaceTest::Bind(CTableList& list, const char* table, int mode)
{
    rowtest::Bind(list, *iface, table, mode);
}

// The name has to be one of the tables in LoadIface, as the lookup's result is dereferenced at
// once.
const CMicexMessage& ClientIfaceTest::Table(const char* name) const
{
    return *iface->FindTable(QString::fromLatin1(name));
}

} // namespace fixture
