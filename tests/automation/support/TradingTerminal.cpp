/*
 * Builds the descriptions, rows and slot that the transaction tests run against. Two descriptions
 * are written to bytes and read back through CMicexIface, so the field widths given here decide
 * the parameter text a transaction sends. The terminal's constructor hangs both on one slot and
 * then fills that slot's replicas. Await completes the path by running this thread's events until
 * a transaction's future finishes.
 */
#include "support/TradingTerminal.h"

#include "tests/session/support/SessionHarness.h"
#include "tools/testkit/IfaceWriter.h"

#include <gtest/gtest.h>

namespace fake {

using testkit::F;

namespace {

// Each constant is a one-character value, a blank, then a label: "B Buy" is the value B. In "
// Queue" the first blank is the value itself and the second the separator, so both must stay.
testkit::EnumTypeDescription Enum(const char* name, QStringList constants)
{
    testkit::EnumTypeDescription e;
    e.name = QString::fromLatin1(name);
    e.width = 1;
    e.constants = std::move(constants);
    return e;
}

// Both descriptions take their common order types from here and differ in the sides they allow,
// which lets a test tell which description a check consulted.
std::vector<testkit::EnumTypeDescription> OrderEnums(QStringList buySell)
{
    return {Enum("TBuySell", std::move(buySell)), Enum("TMktLimit", {"L Limit", "M Market"}),
            Enum("TSplitFlag", {"S Split", "O Once"}), Enum("TImmCancel", {"  Queue", "N Fill", "W Cancel"}),
            Enum("TEntryType", {"P Put", "W Wait"})};
}

std::unique_ptr<CMicexIface> Load(const testkit::IfaceDescription& d)
{
    const QByteArray bytes = testkit::WriteIfaceDescription(d);
    auto iface = std::make_unique<CMicexIface>();
    iface->Load(bytes.constData(), bytes.constData() + bytes.size());
    return iface;
}

} // namespace

std::unique_ptr<CMicexIface> LoadTradingIface()
{
    testkit::IfaceDescription d;
    d.name = QStringLiteral("Exchange");
    d.enumTypes = OrderEnums({"B Buy", "S Sell"});
    // Two types with different letters serve the market maker flag: the transaction tests pass Y
    // from this one and T from the next.
    d.enumTypes.push_back(Enum("TYesNo", {"Y Yes", "N No"}));
    d.enumTypes.push_back(Enum("TBoolChar", {"T True", "F False"}));
    // NEWSNO has no trailing true, unlike the first field of the other tables, and the news rows
    // loaded by the constructor repeat number 3.
    d.tables = {
        testkit::TableDescription{QStringLiteral("SECURITIES"), {}, testkit::TableClearable, {},
            {F("SECBOARD", 4, 26, true), F("SECCODE", 12, 26, true), F("MARKETCODE", 4, 26), F("SHORTNAME", 10, 26),
             F("LAST", 4, 18), F("ROWSTATE", 1, 16), F("DECIMALS", 4, 18)}},
        testkit::TableDescription{QStringLiteral("TRDACC"), {}, 0, {},
            {F("TRDACCID", 12, 26, true), F("FIRMID", 12, 26)}},
        testkit::TableDescription{QStringLiteral("ORDERS"), {}, 0, {},
            {F("ORDERNO", 8, 19, true), F("SECBOARD", 4, 26), F("SECCODE", 12, 26), F("BUYSELL", 1, 26),
             F("PRICE", 4, 18), F("PRICE2", 4, 18), F("QUANTITY", 8, 19), F("ALERTPRICE", 4, 18),
             F("ROWSTATE", 1, 16)}},
        testkit::TableDescription{QStringLiteral("STOPORDERS"), {}, 0, {},
            {F("ORDERNO", 8, 19, true), F("SECBOARD", 4, 26), F("SECCODE", 12, 26), F("ROWSTATE", 1, 16)}},
        testkit::TableDescription{QStringLiteral("BCMESSAGES"), {}, 0, {},
            {F("MESSAGENO", 4, 18, true), F("FROMUSER", 12, 26), F("URGENCY", 1, 26), F("MSGTEXT", 40, 26)}},
        testkit::TableDescription{QStringLiteral("NEWS"), {}, 0, {},
            {F("NEWSNO", 4, 18), F("SUBJECT", 20, 26)}},
    };
    // The widths fix the layout of the parameter text, because values are joined without
    // separators: price 12345 at width 9 in ORDER goes out as 000012345. Changing a width or the
    // field order changes the texts the tests compare.
    d.transactions = {
        testkit::TransactionDescription{QStringLiteral("ORDER"), {},
            {F("ACCOUNT", 12, 0), F("BUYSELL", 1, 0), F("MKTLIMIT", 1, 0), F("SPLITFLAG", 1, 0),
             F("IMMCANCEL", 1, 0), F("SECBOARD", 4, 0), F("SECCODE", 12, 0), F("PRICE", 9, 0), F("QUANTITY", 10, 0),
             F("HIDDEN", 10, 0), F("MMORDER", 1, 0), F("BROKERREF", 20, 0), F("EXTREF", 12, 0)}},
        testkit::TransactionDescription{QStringLiteral("WD_ORDER_BY_NUMBER"), {}, {F("ORDERNO", 12, 0)}},
        testkit::TransactionDescription{QStringLiteral("MOVE_ORDERS"), {},
            {F("MODE", 1, 0), F("ORDERNO", 12, 0), F("PRICE", 10, 0), F("QUANTITY", 10, 0), F("EXTREF", 12, 0),
             F("ORDERNO2", 12, 0), F("PRICE2", 10, 0), F("QUANTITY2", 10, 0), F("EXTREF2", 12, 0)}},
        testkit::TransactionDescription{QStringLiteral("MESSAGE_SEND"), {},
            {F("URGENCY", 1, 0), F("USERIDTO", 6, 0), F("FIRMIDTO", 6, 0), F("MESSAGE", 40, 0),
             F("MESSAGENO", 8, 0)}},
    };
    return Load(d);
}

std::unique_ptr<CMicexIface> LoadBrokerIface()
{
    testkit::IfaceDescription d;
    d.name = QStringLiteral("Broker");
    // With S left out, a sell passes as an order but is refused as a stop order.
    d.enumTypes = OrderEnums({"B Buy"});
    d.enumTypes.push_back(Enum("TStopType", {"L StopLoss", "P TakeProfit"}));
    // ORDER is not among these, so a slot given this description as its exchange answers a new
    // order as not implemented.
    d.transactions = {
        testkit::TransactionDescription{QStringLiteral("STOPORDER"), {},
            {F("ACCOUNT", 12, 0), F("BUYSELL", 1, 0), F("SECBOARD", 4, 0), F("SECCODE", 12, 0), F("PRICE", 9, 0),
             F("QUANTITY", 10, 0), F("ALERTPRICE", 9, 0), F("STOPTYPE", 1, 0)}},
        testkit::TransactionDescription{QStringLiteral("WD_STOPORDER_BY_NUMBER"), {}, {F("ORDERNO", 12, 0)}},
        testkit::TransactionDescription{QStringLiteral("STOPORDER_ACTIVATE"), {}, {F("ORDERNO", 12, 0)}},
    };
    return Load(d);
}

SfeReply Await(const SfeFuture& future)
{
    // EXPECT rather than ASSERT, because a function that returns a value cannot use the fatal
    // macros. A timeout is recorded and the code goes on to the fallback reply.
    EXPECT_TRUE(PumpUntil([&] { return future.isFinished(); })) << "the transaction never finished";
    // The result is read only from a future that has finished and holds one. Otherwise the caller
    // gets a reply with E_FAIL, so a later check for S_OK fails too.
    if (future.isFinished() && future.resultCount() > 0)
        return future.result();
    SfeReply failed;
    failed.hr = E_FAIL;
    return failed;
}

TradingTerminal::TradingTerminal()
{
    // exchange and broker are already loaded here by their member initialisers. Both are declared
    // before host, so they outlive the slot that points at them.
    EnsureApplication();
    host.Install();
    // This is the only slot added, so a call on slot 1 can be tested as a wrong slot.
    slot = &host.AddSlot(*exchange);
    slot->brokerIface = broker.get();
    slot->LoadSecurityValues({{{QStringLiteral("SECBOARD"), "TQBR"}, {QStringLiteral("SECCODE"), "SBER"},
                               {QStringLiteral("DECIMALS"), 2}},
                              {{QStringLiteral("SECBOARD"), "TQBR"}, {QStringLiteral("SECCODE"), "GAZP"}}});
    LoadRows(slot->AddReplica("TRDACC"), {{{QStringLiteral("TRDACCID"), "ACC1"}}});
    // Order 6 names a security that was not among the values loaded above, and it leaves side and
    // quantity unset.
    LoadRows(slot->AddReplica("ORDERS"),
             {{{QStringLiteral("ORDERNO"), 5}, {QStringLiteral("SECBOARD"), "TQBR"}, {QStringLiteral("SECCODE"), "SBER"},
               {QStringLiteral("BUYSELL"), "S"}, {QStringLiteral("PRICE"), 12345}, {QStringLiteral("PRICE2"), 250},
               {QStringLiteral("QUANTITY"), 7}, {QStringLiteral("ALERTPRICE"), 12000}},
              {{QStringLiteral("ORDERNO"), 6}, {QStringLiteral("SECBOARD"), "TQBR"}, {QStringLiteral("SECCODE"), "NONE"},
               {QStringLiteral("PRICE"), 500}}});
    // The only stop order, so any other number, such as 78, is not found.
    LoadRows(slot->AddReplica("STOPORDERS"),
             {{{QStringLiteral("ORDERNO"), 77}, {QStringLiteral("SECBOARD"), "TQBR"},
               {QStringLiteral("SECCODE"), "SBER"}}});
    // Message 11 has no sender and no text, so readers also meet a row with unset fields.
    LoadRows(slot->AddReplica("BCMESSAGES"),
             {{{QStringLiteral("MESSAGENO"), 10}, {QStringLiteral("FROMUSER"), "ADMIN"}, {QStringLiteral("URGENCY"), "U"},
               {QStringLiteral("MSGTEXT"), "Market opens late"}},
              {{QStringLiteral("MESSAGENO"), 11}, {QStringLiteral("URGENCY"), "N"}}});
    LoadRows(slot->AddReplica("NEWS"), {{{QStringLiteral("NEWSNO"), 3}, {QStringLiteral("SUBJECT"), "First"}},
                                        {{QStringLiteral("NEWSNO"), 4}, {QStringLiteral("SUBJECT"), "Other"}},
                                        {{QStringLiteral("NEWSNO"), 3}, {QStringLiteral("SUBJECT"), "Second"}}});
}

} // namespace fake
