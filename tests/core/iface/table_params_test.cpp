// Parameter text of table requests and the security key text.
#include "core/iface/MicexIface.h"
#include "platform/Exceptions.h"
#include "tools/testkit/IfaceWriter.h"

#include <gtest/gtest.h>

using namespace testkit;

namespace {

// One input field of the table to load; size is the width in characters that its value takes up in
// the parameter text.
struct Input {
    const char* name;
    int32_t size;
};

// An interface whose only table has the given name and input fields.
void LoadTable(CMicexIface& iface, const char* table, std::initializer_list<Input> inputs)
{
    TableDescription t{QString::fromLatin1(table), QString(), 0, {}, {{QStringLiteral("ID"), QString(), 4, 0, 1, {}, {}}}};
    // The default "dflt" makes a wrong fallback visible: DEPTH, which gets no value from the
    // arguments, is expected as three blanks and not as "dfl".
    for (const Input& in : inputs)
        t.input.push_back({QString::fromLatin1(in.name), QString(), in.size, 0, 0, {}, QStringLiteral("dflt")});
    // The buffer is gone once this function returns, so the later calls on iface rely on Load
    // keeping no pointer into it.
    const QByteArray bytes = WriteIfaceDescription(IfaceDescription{QStringLiteral("I"), QString(), {}, {t}, {}});
    iface.Load(bytes.constData(), bytes.constData() + bytes.size());
}

struct ParamCase {
    const char* table;
    int32_t tableCode;
    // An initializer_list does not own its elements. They live as long as the cases array because
    // the braces initialise that array directly; a ParamCase copied out of it would not keep them
    // alive.
    std::initializer_list<Input> inputs;
    // A {} in a case leaves the argument empty. For text that gives blanks, as for MARKETID of
    // LEGAL_SECURITIES, while TRADES refuses an empty second argument.
    CParamValue a1, a2, a3, a4;
    const char* expected;
};

// The table code settles which field name each argument belongs to, and the description settles
// the order and widths. So for SVR_POSITIONS2 the arguments 1 and 2 mean CLIENTID and FIRMID, and
// with FIRMID described first the text is "2 " followed by "1   ".
TEST(BuildTableParams, LaysOutEachInputFieldAtItsWidth)
{
    // Numbers are laid out like text, from the left, and cut on the right without an error. In the
    // second TRADES case 12345678901 loses its last digit in the ten wide field, and the final 1
    // of the expected text is LASTBUYSELL. For ALL_TRADES the same field stays blank although a
    // second argument is passed, which gives "-7" and nine blanks. A field of width 0 adds
    // nothing, so the last case starts directly with the code, "SB".
    const ParamCase cases[] = {
        {"ORDERBOOK", 7, {{"SECBOARD", 4}, {"SECCODE", 12}}, "TQBR", "SBER", {}, {}, "TQBRSBER        "},
        // Values longer than their field are cut; a field the table does not fill is blank.
        {"ORDERBOOK", 7, {{"SECBOARD", 4}, {"SECCODE", 12}, {"DEPTH", 3}}, "TQBRX", "ABCDEFGHIJKLMNOP", 99, {},
         "TQBRABCDEFGHIJKL   "},
        {"EXT_ORDERBOOK", 7, {{"SECCODE", 6}, {"SECBOARD", 4}}, "EQBR", "GAZP", {}, {}, "GAZP  EQBR"},
        {"TRADES", 5, {{"LASTTRADENO", 10}, {"LASTBUYSELL", 1}}, int64_t(12345), 0, {}, {}, "12345     0"},
        {"TRADES", 5, {{"LASTTRADENO", 10}, {"LASTBUYSELL", 1}}, int64_t(12345678901), 1, {}, {}, "12345678901"},
        {"ALL_TRADES", 6, {{"LASTTRADENO", 10}, {"LASTBUYSELL", 1}}, int64_t(-7), 1, {}, {}, "-7         "},
        {"DEALS", 6, {{"LASTTRADENO", 12}}, int64_t(9007199254740993), {}, {}, {}, "900719925474"},
        {"SECURITIES", 3, {{"MARKETID", 4}, {"BOARDID", 4}}, "MXSE", "TQBR", {}, {}, "MXSETQBR"},
        {"CROSSRATES", 46, {{"BOARDID", 6}, {"MARKETID", 2}}, "CU", "CETS", {}, {}, "CETS  CU"},
        {"LEGAL_SECURITIES", 106, {{"MARKETID", 4}, {"BOARDID", 4}}, {}, "EQ", {}, {}, "    EQ  "},
        {"HOLDING", 9, {{"SECCODE", 12}}, "SBER", {}, {}, {}, "SBER        "},
        {"DIR_HOLDING", 701, {{"SECCODE", 3}}, "SBER", {}, {}, {}, "SBE"},
        {"NEWS", 17, {{"OFFSET", 8}}, int64_t(4294967296), {}, {}, {}, "42949672"},
        {"DEPOACCOUNTS", 29, {{"CLIENTID", 6}}, 42, {}, {}, {}, "42    "},
        {"SVR_CLIENTS", 101, {{"CLIENTID", 4}}, -5, {}, {}, {}, "-5  "},
        {"SVR_POSITIONS", 102, {{"CLIENTID", 4}, {"FIRMID", 4}}, 12, 3456, {}, {}, "12  3456"},
        {"SVR_POSITIONS2", 121, {{"FIRMID", 2}, {"CLIENTID", 4}}, 1, 2, {}, {}, "2 1   "},
        {"SVR_CONNECTIONS", 103, {{"CLIENTID", 3}, {"TABCONN", 2}, {"DEADCONN", 2}, {"SUSPCONN", 2}}, 1, 2, 3, 4,
         "1  2 3 4 "},
        {"SVR_FIRMS", 105, {{"FIRMID", 5}}, 77, {}, {}, {}, "77   "},
        {"RATING", 602, {{"CATEGORY", 2}}, 3, {}, {}, {}, "3 "},
        // Tables whose requests take no values, and codes the description lacks.
        {"ORDERS", 4, {{"SECCODE", 12}}, "SBER", {}, {}, {}, ""},
        {"USERS", 1, {{"USERID", 12}}, "X", {}, {}, {}, ""},
        {"ORDERBOOK", 17, {{"SECBOARD", 4}}, "TQBR", {}, {}, {}, ""},
        {"ORDERBOOK", 7, {}, "TQBR", "SBER", {}, {}, ""},
        {"ORDERBOOK", 7, {{"SECBOARD", 0}, {"SECCODE", 2}}, "TQBR", "SBER", {}, {}, "SB"},
    };
    for (const ParamCase& c : cases) {
        // A new object for each case keeps a table loaded earlier from answering for a later one.
        CMicexIface iface;
        LoadTable(iface, c.table, c.inputs);
        // The message needs both name and code, since some codes serve two names: 7 stands for
        // ORDERBOOK and EXT_ORDERBOOK, 6 for ALL_TRADES and DEALS.
        EXPECT_EQ(iface.BuildTableParams(c.tableCode, c.a1, c.a2, c.a3, c.a4), QLatin1String(c.expected))
            << c.table << " as " << c.tableCode;
    }
}

// Width is not what gets these values refused: 1 << 32 has ten digits and would fit the twelve
// wide CLIENTID, and the text "1" would fit CATEGORY.
TEST(BuildTableParams, RefusesValuesOfTheWrongKind)
{
    struct Case {
        const char* table;
        int32_t tableCode;
        std::initializer_list<Input> inputs;
        CParamValue a1, a2;
    };
    const Case cases[] = {
        {"ORDERBOOK", 7, {{"SECBOARD", 4}, {"SECCODE", 12}}, 5, "SBER"},
        {"TRADES", 5, {{"LASTTRADENO", 10}, {"LASTBUYSELL", 1}}, "12345", 0},
        {"TRADES", 5, {{"LASTTRADENO", 10}, {"LASTBUYSELL", 1}}, 1, {}},
        {"SVR_CLIENTS", 101, {{"CLIENTID", 12}}, int64_t(1) << 32, {}},
        {"RATING", 602, {{"CATEGORY", 2}}, "1", {}},
    };
    for (const Case& c : cases) {
        CMicexIface iface;
        LoadTable(iface, c.table, c.inputs);
        // Loading stays outside the macro, so an exception from LoadTable fails the test instead
        // of passing for the expected one.
        EXPECT_THROW(iface.BuildTableParams(c.tableCode, c.a1, c.a2), CInvalidArgException) << c.table;
    }
    // An argument the table does not read may hold anything.
    CMicexIface iface;
    LoadTable(iface, "ALL_TRADES", {{"LASTTRADENO", 4}});
    // The trade number is a plain int here and an int64_t in the layout cases; both are accepted.
    EXPECT_EQ(iface.BuildTableParams(6, 1, "ignored", QStringLiteral("x"), 7), QStringLiteral("1   "));
}

// Both names answer to code 7, so the order in the description decides. The tables are built by
// hand because LoadTable writes just one.
TEST(BuildTableParams, UsesTheFirstTableOfTheCode)
{
    TableDescription first{QStringLiteral("ORDERBOOK"), QString(), 0, {{QStringLiteral("SECCODE"), QString(), 6, 0, 0, {}, {}}}, {}};
    TableDescription second{QStringLiteral("EXT_ORDERBOOK"), QString(), 0, {{QStringLiteral("SECBOARD"), QString(), 6, 0, 0, {}, {}}}, {}};
    const QByteArray bytes =
        WriteIfaceDescription(IfaceDescription{QStringLiteral("I"), QString(), {}, {first, second}, {}});
    CMicexIface iface;
    iface.Load(bytes.constData(), bytes.constData() + bytes.size());
    // The result tells which table was used: SECCODE of the first takes the second argument, while
    // SECBOARD of the second table would have given "EQBR  ".
    EXPECT_EQ(iface.BuildTableParams(7, "EQBR", "GAZP"), QStringLiteral("GAZP  "));
}

// The board fills exactly four characters, so the code starts at index 4 whatever the board's
// length.
TEST(MakeSecurityKey, PadsTheBoardAndCutsTheCodesTrailingBlanks)
{
    struct Case {
        const char* board;
        const char* code;
        const char* key;
    };
    // Trailing blanks and tabs of the code go, but a newline stays and so do leading and inner
    // blanks: " GAZP\t \t" after "EQ  " gives three blanks before GAZP.
    const Case cases[] = {
        {"EQ", "GAZP   ", "EQ  GAZP"},
        {"TQBR", "SBER", "TQBRSBER"},
        {"TQBRXX", "SBER", "TQBRSBER"},
        {"", "SBER", "    SBER"},
        {"EQ", "   ", "EQ  "},
        {"EQ", "", "EQ  "},
        {"", "", "    "},
        {"EQ", " GAZP\t \t", "EQ   GAZP"},
        {"EQ", "GA ZP ", "EQ  GA ZP"},
        {"EQ", "GAZP\n", "EQ  GAZP\n"},
        {"E Q ", "X", "E Q X"},
    };
    // One key reused for every case in turn (longer, then shorter) holds
    // what a fresh one does, and leaves a copy taken before it alone.
    QString reused;
    // Starts out null, which compares equal to the empty text expected in the first round.
    QString taken;
    for (const Case& c : cases) {
        EXPECT_EQ(MakeSecurityKey(QString::fromLatin1(c.board), QString::fromLatin1(c.code)), QLatin1String(c.key))
            << "'" << c.board << "' '" << c.code << "'";
        // This overload writes into an existing string, so leftovers of a longer key, such as "
        // SBER" before "EQ  ", would show up here.
        MakeSecurityKey(reused, QString::fromLatin1(c.board), QString::fromLatin1(c.code));
        EXPECT_EQ(reused, QLatin1String(c.key)) << "reused for '" << c.board << "' '" << c.code << "'";
        // The previous case is reached by stepping back from the address of c, which works because
        // the loop takes its elements by reference.
        EXPECT_EQ(taken, QLatin1String((&c == cases) ? "" : (&c)[-1].key)) << "the copy taken before";
        // QString shares its data on assignment, so the next write into reused has to detach first
        // or it would change taken too.
        taken = reused;
    }
}

} // namespace
