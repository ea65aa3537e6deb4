// The tables and fields offered to automation clients, and how a client's
// field list picks from them.
#include "automation/TableCatalog.h"
#include "core/iface/CodeDictionary.h"
#include "tests/core/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include <map>
#include <string>

namespace {

// Keeps order and duplicates, so comparing the result with a list also checks the sequence of the
// fields.
QStringList Names(const std::vector<COMFIELD>& fields)
{
    QStringList names;
    for (const COMFIELD& f : fields)
        names.append(QString::fromLatin1(f.Name));
    return names;
}

// An unknown table fails the test and gives an empty span, so callers never dereference a null
// table.
std::span<const COMFIELD> FieldsOf(const char* table)
{
    const COMTABLE* t = FindCatalogTable(QString::fromLatin1(table));
    EXPECT_NE(t, nullptr) << table;
    return t ? t->FieldList() : std::span<const COMFIELD>();
}

} // namespace

TEST(TableCatalogTest, HoldsTheTwentyFourTablesWithTheirFields)
{
    const auto catalog = GetAutomationTableCatalog();
    // Fatal, because front() and back() below need a catalog that is not empty.
    ASSERT_EQ(catalog.size(), 24u);
    EXPECT_STREQ(catalog.front().Name, "TRDACC");
    EXPECT_STREQ(catalog.back().Name, "TESYSTIME");

    int total = 0;
    std::map<std::string, int> counts;
    QSet<QString> tableNames;
    for (const COMTABLE& t : catalog) {
        const QString name = QString::fromLatin1(t.Name);
        total += t.FieldCount;
        counts[t.Name] = t.FieldCount;
        // The code in the catalog is written separately from the dictionary, so each one is
        // compared with what the dictionary gives for the name.
        EXPECT_EQ(t.TableCode, ResolveMessageId(name)) << t.Name << ": the dictionary's code";
        EXPECT_EQ(name, name.toUpper());
        EXPECT_FALSE(tableNames.contains(name)) << t.Name;
        tableNames.insert(name);

        // Fatal, so that Fields[0] is not read from a table without fields.
        ASSERT_GT(t.FieldCount, 0) << t.Name;
        EXPECT_STREQ(t.Fields[0].Name, "ID") << t.Name;
        EXPECT_EQ(t.Fields[0].FieldCode, 1042) << t.Name;
        EXPECT_STREQ(t.Fields[0].Format, "%d") << t.Name;
        QSet<QString> fieldNames;
        for (const COMFIELD& f : t.FieldList()) {
            EXPECT_FALSE(fieldNames.contains(QString::fromLatin1(f.Name))) << t.Name << "." << f.Name;
            fieldNames.insert(QString::fromLatin1(f.Name));
            const std::string format = f.Format;
            EXPECT_TRUE(format == "%d" || format == "%s" || format == "%f" || format == "%t") << t.Name << "." << f.Name;
            EXPECT_EQ(f.FieldType, 0);
        }
    }
    // The sum notices a field gained or lost in tables whose own counts are not checked below.
    EXPECT_EQ(total, 517);
    EXPECT_EQ(counts["SECURITIES"], 116);
    EXPECT_EQ(counts["CROSSRATES"], 51);
    EXPECT_EQ(counts["POSITIONS"], 75);
    EXPECT_EQ(CatalogFieldNames(*FindCatalogTable(QStringLiteral("MARKETS"))), u"ID,MarketID,MarketName,LatName,Status");
    EXPECT_EQ(CatalogPosition(FindCatalogTable(QStringLiteral("SECURITIES"))), 4);
    // Table names are matched with their case, unlike the field names in a client's field list,
    // where "id" finds ID.
    EXPECT_EQ(FindCatalogTable(QStringLiteral("securities")), nullptr) << "names match exactly";
}

TEST(TableCatalogTest, SlotStatusFieldsAndTheTableNameList)
{
    const auto status = SlotStatusFields();
    ASSERT_EQ(status.size(), 10u);
    std::vector<COMFIELD> all(status.begin(), status.end());
    EXPECT_EQ(Names(all), (QStringList{"ID", "Caption", "Server", "Login", "State", "TotalIn", "TotalOut", "RealIn",
                                       "RealOut", "Connects"}));
    // This 64-bit format belongs to the slot status only; the table fields are held to %d, %s, %f
    // and %t by the test above.
    EXPECT_STREQ(status[5].Format, "%I64d");
    EXPECT_EQ(status[9].FieldCode, 1591);

    // Starting from a number shows that the fill replaces both the kind and the value of what the
    // caller passed.
    Variant list = Variant::I4(1);
    FillTableNameList(&list);
    // Fatal, because Items() is dereferenced on the next line and gives a usable pointer only for
    // an array.
    ASSERT_EQ(list.Type(), VarType::ArrayOfVariant);
    const auto& items = *list.Items();
    ASSERT_EQ(items.size(), 24u);
    // Clients get the names in catalog order, so position i in the list is table i of the catalog.
    for (size_t i = 0; i < items.size(); ++i) {
        ASSERT_NE(items[i].If<QString>(), nullptr);
        EXPECT_EQ(*items[i].If<QString>(), QString::fromLatin1(GetAutomationTableCatalog()[i].Name));
    }
    FillTableNameList(nullptr);  // nothing to fill, nothing happens
}

TEST(TableCatalogTest, FieldListsPickFieldsByTheirTokens)
{
    struct Case {
        const char* table;
        const char* text;
        QStringList expected;
    };
    // Blanks, tabs, commas and semicolons all separate tokens, and runs of them give no empty
    // token: "id secboard;SECCODE,,Last" yields four fields, spelled as in the catalog. Unknown
    // tokens are dropped and repeated ones kept. The star counts only as a whole token, so "*x"
    // picks nothing, while "time;*" gives Time and then the full list, ID and Time.
    const Case cases[] = {
        {"SECURITIES", "id secboard;SECCODE,,Last", {"ID", "SecBoard", "SecCode", "Last"}},
        {"SECURITIES", "\tID\t", {"ID"}},
        {"SECURITIES", "ID,ID", {"ID", "ID"}},
        {"SECURITIES", "*x", {}},
        {"SECURITIES", "NoSuch Other", {}},
        {"SECURITIES", "", {}},
        {"SECURITIES", " , ;", {}},
        {"ORDERS", "Price", {"Price"}},
        {"MARKETS", "Price", {}},
        {"TESYSTIME", "*", {"ID", "Time"}},
        {"TESYSTIME", "time;*", {"Time", "ID", "Time"}},
    };
    for (const Case& c : cases) {
        std::vector<COMFIELD> out{FieldsOf("MARKETS")[0]};  // replaced, not appended to
        ParseFieldList(FieldsOf(c.table), QString::fromLatin1(c.text), out);
        EXPECT_EQ(Names(out), c.expected) << c.table << " '" << c.text << "'";
    }

    std::vector<COMFIELD> out;
    ParseFieldList(FieldsOf("SECURITIES"), QStringLiteral("*"), out);
    ASSERT_EQ(out.size(), 116u);
    EXPECT_EQ(Names(out).mid(0, 3), (QStringList{"ID", "SecBoard", "SecCode"}));
    // The star brings 116 fields and the token ID one more, 117 in all. The vector still holds the
    // 116 of the call before, so an append would show up as 233.
    ParseFieldList(FieldsOf("SECURITIES"), QStringLiteral("* ID"), out);
    ASSERT_EQ(out.size(), 117u);
    EXPECT_STREQ(out.back().Name, "ID");
}
