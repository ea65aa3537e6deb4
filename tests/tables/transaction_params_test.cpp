// Parameter text of transactions: one segment per input field in description
// order, each exactly its field's size; widths, implied decimals, blanks for
// values the dialog left empty, "#" for numbers that do not fit, the
// market-maker letter, and refusals (a text that would be cut, a record of
// the wrong class).
#include "core/iface/MicexIface.h"
#include "platform/Exceptions.h"
#include "tables/rows/KeyRows.h"
#include "tables/rows/MessageRows.h"
#include "tables/rows/Order.h"
#include "tables/rows/Pair.h"
#include "tables/rows/Security.h"
#include "tables/rows/TransactionParams.h"
#include "tools/testkit/IfaceWriter.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Fields = std::vector<std::pair<const char*, int>>;

// A description holding the one transaction with these input fields.
std::unique_ptr<CMicexIface> Describe(const char* transaction, const Fields& fields)
{
    // The description is built as plain data, written out to bytes and read back through
    // CMicexIface::Load, so the object handed to the tests has gone through the loader and nothing
    // in it is set by hand.
    testkit::IfaceDescription d;
    d.name = QStringLiteral("Trading");
    testkit::TransactionDescription t;
    t.name = QString::fromLatin1(transaction);
    // The order of this list becomes the order of the transaction's input fields, and so the order
    // of the segments in the expected text.
    for (const auto& [name, size] : fields) {
        testkit::FieldDescription f;
        f.name = QString::fromLatin1(name);
        f.size = size;
        t.input.push_back(f);
    }
    d.transactions = {t};
    const QByteArray bytes = testkit::WriteIfaceDescription(d);
    auto iface = std::make_unique<CMicexIface>();
    // Load gets a begin and a past-the-end pointer into a local buffer. The buffer dies when this
    // function returns, so the returned description must not depend on it after the load.
    iface->Load(bytes.constData(), bytes.constData() + bytes.size());
    return iface;
}

// The callback sets just the values a case is about and leaves the rest as the constructor made
// them. Cases with an empty callback therefore rest on those defaults: a new order must give
// "0000000000" for QUANTITY and HIDDEN, five wide each. The result is handed back as the base
// class because the encoder takes a CItem and has to tell the class for itself.
std::unique_ptr<CItem> Order(const std::function<void(CLOrder&)>& fill)
{
    auto o = std::make_unique<CLOrder>();
    fill(*o);
    return o;
}

// The prices of a pair are doubles holding the real value, such as 101.25, while the prices of an
// order are whole numbers scaled by PriceDecimals. That is why the cases for moving orders have
// their own rules for cutting a price.
std::unique_ptr<CItem> Pair(double price, double price2 = 0)
{
    auto p = std::make_unique<CLPair>();
    p->PRICE = price;
    p->PRICE2 = price2;
    return p;
}

// The transaction name goes into the description and the table code goes to the encoder. They are
// kept apart so that a case can make them disagree: a description that holds just ORDER, asked for
// the STOPORDER code, must give an empty text.
struct Case {
    const char* name;
    const char* transaction;
    int32_t tableCode;
    Fields fields;
    // A function that makes the record, not the record itself: the vector copies its elements out
    // of the braced list, and a unique_ptr member would make Case impossible to copy.
    std::function<std::unique_ptr<CItem>()> source;
    // Passed to the encoder as it is. With 1 an order price gets its point from the record's
    // PriceDecimals, with 0 the stored digits go out alone: 12345 with two decimals in nine
    // characters is "000123.45" or "000012345".
    int32_t decimals;
    // All segments joined with no separator, so it has to be read with the field widths at hand.
    // An empty string means that no parameter text is produced at all, and it also switches off
    // the check of field names in the test loop.
    const char* expected;
};

// The letters A to Y, 25 characters with no trailing blanks: five more than the BROKERREF field of
// 20 can take, so none of the excess may be dropped quietly.
const QString k25 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY");

// Numbers are padded with zeros on the left, after the sign if there is one: -5 with two decimals
// in six characters is "-00.05". A number that does not fit fills its whole field with "#". The
// point counts towards the width, so 12345 with two decimals needs six characters and fails in
// five. The same happens when the decimals alone are too many: 5 with eight decimals would be
// 0.00000005, ten characters for a field of six.
std::vector<Case> Cases()
{
    using TC = int32_t;
    // Orders and stop orders share field names but not sources. For ORDER both ENDTIME and
    // ORDERENDTIME carry the record's ORDERENDTIME, while STOPORDER takes ENDTIME from the terms,
    // hence "0000000005" before "1700000000". A time of 4294967296 + 100 has ten digits and would
    // fit in eleven characters, yet "#" is expected: its low 32 bits are 100, and a cut value
    // would look like a valid time.
    const TC ORDER = TableCode::ORDER, STOP = TableCode::STOPORDER, NEG = TableCode::NEGDEAL,
             MOVE = TableCode::MOVE_ORDERS;
    // Both prices get the same value so that one source serves orders, repo orders, deals and stop
    // orders. The first three follow the decimals flag; a stop order writes 000012345 for PRICE
    // and for ALERTPRICE whether the flag is on or off.
    const auto price12345 = [] { return Order([](CLOrder& o) { o.PRICE = 12345; o.Terms().ALERTPRICE = 12345; o.PriceDecimals = 2; }); };
    return {
        // Implied decimals.
        {"order price, decimals on", "ORDER", ORDER, {{"PRICE", 9}}, price12345, 1, "000123.45"},
        {"order price, decimals off", "ORDER", ORDER, {{"PRICE", 9}}, price12345, 0, "000012345"},
        {"negative price", "ORDER", ORDER, {{"PRICE", 6}},
         [] { return Order([](CLOrder& o) { o.PRICE = -5; o.PriceDecimals = 2; }); }, 1, "-00.05"},
        {"repo order like an order", "CCP_REPO_ORDER", TableCode::CCP_REPO_ORDER, {{"PRICE", 9}}, price12345, 1,
         "000123.45"},
        {"stop order prices are whole", "STOPORDER", STOP, {{"PRICE", 9}, {"ALERTPRICE", 9}}, price12345, 1,
         "000012345000012345"},
        {"stop order prices, decimals off", "STOPORDER", STOP, {{"PRICE", 9}, {"ALERTPRICE", 9}}, price12345, 0,
         "000012345000012345"},
        {"negotiated deal price with decimals", "NEGDEAL", NEG, {{"PRICE", 9}}, price12345, 1, "000123.45"},
        // Zero quantities: deals leave them blank, orders send zeros.
        {"deal zero quantity and hidden", "NEGDEAL", NEG, {{"QUANTITY", 5}, {"HIDDEN", 5}},
         [] { return Order([](CLOrder&) {}); }, 0, "          "},
        {"deal negative quantity", "REPO_NEGDEAL", TableCode::REPO_NEGDEAL, {{"QUANTITY", 5}},
         [] { return Order([](CLOrder& o) { o.QUANTITY = -3; }); }, 0, "     "},
        {"deal quantity", "EXT_REPO_NEGDEAL", TableCode::EXT_REPO_NEGDEAL, {{"QUANTITY", 5}, {"HIDDEN", 5}},
         [] { return Order([](CLOrder& o) { o.QUANTITY = 40; o.HIDDEN = 7; }); }, 0, "0004000007"},
        {"order zero quantity and hidden", "ORDER", ORDER, {{"QUANTITY", 5}, {"HIDDEN", 5}},
         [] { return Order([](CLOrder&) {}); }, 0, "0000000000"},
        // Presence texts.
        {"repo rate without presence", "NEGDEAL", NEG, {{"REPORATE", 6}},
         [] { return Order([](CLOrder& o) { o.Terms().REPORATE = 725; o.PriceDecimals = 2; }); }, 1, "      "},
        {"repo rate 0 with presence", "NEGDEAL", NEG, {{"REPORATE", 6}},
         [] { return Order([](CLOrder& o) { o.Entry().RepoRateText = QStringLiteral("0"); o.PriceDecimals = 2; }); }, 1,
         "000.00"},
        {"present repo values", "CCP_REPO_NEGDEAL", TableCode::CCP_REPO_NEGDEAL,
         {{"PRICE2", 7}, {"REPOTERM", 3}, {"STARTDISCOUNT", 6}, {"REFUNDRATE", 4}, {"REPOORDERVALUE", 8},
          {"LOWERDISCOUNT", 5}, {"UPPERDISCOUNT", 5}},
         [] {
             // The expected text splits by width into 0101.50, 007, 012.50, 0012, 05000000, five
             // blanks and -0.01. In this deal each of the values goes out when its presence text
             // is filled. What that text says does not matter: "x" serves as well as "101.50".
             return Order([](CLOrder& o) {
                 // The two decimals apply to PRICE2 and to the discounts, so 1250 becomes 012.50.
                 // The term, the refund rate and the order value are written whole, so a refund
                 // rate of 12 is 0012 and not 0.12.
                 o.PriceDecimals = 2;
                 o.PRICE2 = 10150, o.Entry().Price2Text = QStringLiteral("101.50");
                 o.Terms().REPOTERM = 7, o.Entry().RepoTermText = QStringLiteral("7");
                 o.Terms().STARTDISCOUNT = 1250, o.Entry().StartDiscountText = QStringLiteral("x");
                 o.Terms().REFUNDRATE = 12, o.Entry().RefundRateText = QStringLiteral("x");
                 // The record's ORDERVALUE is what fills the field named REPOORDERVALUE. Seven
                 // digits in eight characters leave one leading zero.
                 o.ORDERVALUE = 5000000, o.Entry().OrderValueText = QStringLiteral("x");
                 o.Terms().LOWERDISCOUNT = 5;  // no presence text: blank
                 // A present value below zero is still written. The sign, the zero, the point and
                 // two decimals take all five characters, so this is also the narrowest field in
                 // which it fits.
                 o.Terms().UPPERDISCOUNT = -1, o.Entry().UpperDiscountText = QStringLiteral("x");
             });
         },
         1, "0101.50007012.50001205000000     -0.01"},
        {"order value needs its presence text", "ORDER", ORDER, {{"ORDERVALUE", 6}, {"HIDDEN", 3}},
         [] { return Order([](CLOrder& o) { o.ORDERVALUE = 99; o.HIDDEN = 4; }); }, 0, "      004"},
        {"deal blank-only fields", "NEGDEAL", NEG, {{"ACCEPTEDQUOTENO", 4}, {"ACCEPTEDORDERNO", 3}, {"SECCODE", 4}},
         [] { return Order([](CLOrder& o) { o.SECCODE = QStringLiteral("SBER"); o.ORDERNO = 5; }); }, 0,
         "       SBER"},
        // Texts and letters.
        {"texts are blank-padded", "ORDER", ORDER,
         {{"SECBOARD", 4}, {"SECCODE", 6}, {"BUYSELL", 1}, {"ACCOUNT", 5}, {"CLIENTCODE", 4}, {"ISSUECODE", 3}},
         [] {
             // By width the result is "TQ  ", "SBER  ", "B", "L01  ", "C1  " and three blanks for
             // ISSUECODE, which the callback does not set. Texts are padded on the right, the
             // opposite side from numbers.
             return Order([](CLOrder& o) {
                 o.SECBOARD = QStringLiteral("TQ");
                 o.SECCODE = QStringLiteral("SBER");
                 o.BUYSELL = QStringLiteral("B");
                 o.ACCOUNT = QStringLiteral("L01");
                 o.CLIENTCODE = QStringLiteral("XX");  // the decoded code is not what goes out
                 // This is the value that fills the CLIENTCODE field. Giving the two members
                 // different texts is what shows a mix-up between them.
                 o.TxClientCode = QStringLiteral("C1");
             });
         },
         0, "TQ  SBER  BL01  C1     "},
        {"trailing blanks may be cut", "ORDER", ORDER, {{"BROKERREF", 3}},
         [] { return Order([](CLOrder& o) { o.BROKERREF = QStringLiteral("AB     "); }); }, 0, "AB "},
        {"market maker Y", "ORDER", ORDER, {{"MMORDER", 1}, {"SECBOARD", 2}},
         [] { return Order([](CLOrder& o) { o.Terms().MARKETMAKER = QStringLiteral("Y"); o.SECBOARD = QStringLiteral("EQ"); }); },
         0, "MEQ"},
        {"market maker N", "STOPORDER", STOP, {{"MMORDER", 1}},
         [] { return Order([](CLOrder& o) { o.Terms().MARKETMAKER = QStringLiteral("N"); }); }, 0, " "},
        {"market maker y", "ORDER", ORDER, {{"MMORDER", 1}},
         [] { return Order([](CLOrder& o) { o.Terms().MARKETMAKER = QStringLiteral("y"); }); }, 0, " "},
        {"market maker empty", "ORDER", ORDER, {{"MMORDER", 1}}, [] { return Order([](CLOrder&) {}); }, 0, " "},
        // Times.
        {"order end time in both fields", "ORDER", ORDER, {{"ENDTIME", 11}, {"ORDERENDTIME", 11}},
         [] { return Order([](CLOrder& o) { o.ORDERENDTIME = 1700000000; o.Terms().ENDTIME = 5; }); }, 0,
         "0170000000001700000000"},
        {"stop order end time", "STOPORDER", STOP, {{"ENDTIME", 10}, {"ORDERENDTIME", 10}},
         [] { return Order([](CLOrder& o) { o.ORDERENDTIME = 1700000000; o.Terms().ENDTIME = 5; }); }, 0,
         "00000000051700000000"},
        {"negative time", "ORDER", ORDER, {{"ENDTIME", 6}},
         [] { return Order([](CLOrder& o) { o.ORDERENDTIME = -60; }); }, 0, "-00060"},
        {"time past 32 bits is never cut", "ORDER", ORDER, {{"ORDERENDTIME", 11}},
         [] { return Order([](CLOrder& o) { o.ORDERENDTIME = 4294967296LL + 100; }); }, 0, "###########"},
        // Overflow.
        {"quantity too wide", "ORDER", ORDER, {{"QUANTITY", 5}},
         [] { return Order([](CLOrder& o) { o.QUANTITY = 1234567; }); }, 0, "#####"},
        {"price too wide with its point", "ORDER", ORDER, {{"PRICE", 5}},
         [] { return Order([](CLOrder& o) { o.PRICE = 12345; o.PriceDecimals = 2; }); }, 1, "#####"},
        {"fewer digits than decimals", "ORDER", ORDER, {{"PRICE", 6}},
         [] { return Order([](CLOrder& o) { o.PRICE = 5; o.PriceDecimals = 8; }); }, 1, "######"},
        // Fields no table names: blanks in their place.
        {"unnamed field in order", "ORDER", ORDER, {{"SECBOARD", 4}, {"ACTIVATIONTIME", 6}, {"BUYSELL", 1}},
         [] { return Order([](CLOrder& o) { o.SECBOARD = QStringLiteral("TQBR"); o.BUYSELL = QStringLiteral("S"); }); },
         0, "TQBR      S"},
        // Withdrawals.
        {"withdraw deal", "WD_NEGDEAL", TableCode::WD_NEGDEAL, {{"DEALNO", 12}, {"USERID", 6}, {"FIRMID", 5}},
         [] {
             // DEALNO is filled from the record's ORDERNO. The number is past 32 bits on purpose:
             // cut to its low half it would be 705032705, which would fit the field just as well
             // and pass for another deal.
             return Order([](CLOrder& o) {
                 o.ORDERNO = 5000000001LL;
                 o.USERID = QStringLiteral("MU01");
                 o.FIRMID = QStringLiteral("F1");
             });
         },
         0, "005000000001MU01  F1   "},
        {"withdraw order takes only the number", "WD_ORDER_BY_NUMBER", TableCode::WD_ORDER_BY_NUMBER,
         {{"ORDERNO", 8}, {"USERID", 4}},
         [] { return Order([](CLOrder& o) { o.ORDERNO = 77; o.USERID = QStringLiteral("U"); }); }, 0,
         "00000077    "},
        {"withdraw stop order", "WD_STOPORDER_BY_NUMBER", TableCode::WD_STOPORDER_BY_NUMBER, {{"ORDERNO", 4}},
         [] {
             // The helper for orders makes a CLOrder, so the stop order is built here directly.
             // Withdrawing takes its number from a CLStopOrder, while the activation case that
             // follows passes a CLOrder.
             auto s = std::make_unique<CLStopOrder>();
             s->ORDERNO = 12;
             return std::unique_ptr<CItem>(std::move(s));
         },
         0, "0012"},
        {"activate stop order", "STOPORDER_ACTIVATE", TableCode::STOPORDER_ACTIVATE, {{"ORDERNO", 4}},
         [] { return Order([](CLOrder& o) { o.ORDERNO = 13; }); }, 0, "0013"},
        // Messages.
        {"send message", "MESSAGE_SEND", TableCode::MESSAGE_SEND,
         {{"URGENCY", 1}, {"USERIDTO", 5}, {"FIRMIDTO", 5}, {"MESSAGE", 8}, {"MESSAGENO", 4}},
         [] {
             // USERIDTO comes from CLIENTIDTO and MESSAGE from MSGTEXT. Both recipients are
             // numbers and so are padded with zeros, 00012 and 00345, although their fields sound
             // like texts. "hi there" fills its eight characters exactly.
             auto m = std::make_unique<CLMessage>();
             m->URGENCY = QStringLiteral("U");
             m->CLIENTIDTO = 12;
             m->FIRMIDTO = 345;
             m->MSGTEXT = QStringLiteral("hi there");
             // When a message is sent, the MESSAGENO field carries the number of the message being
             // answered, hence the closing 0009.
             m->REPLYTO = 9;
             // The message's own number is set to a value that would fit the field too, so that
             // using it in place of REPLYTO would show as 1000.
             m->MESSAGENO = 1000;
             return std::unique_ptr<CItem>(std::move(m));
         },
         0, "U0001200345hi there0009"},
        {"delete message", "MESSAGE_DELETE", TableCode::MESSAGE_DELETE, {{"MESSAGENO", 4}, {"URGENCY", 1}},
         [] {
             // Deleting takes the opposite choice from sending: MESSAGENO is now the message's own
             // number, 0031, and the 9 in REPLYTO must not appear.
             auto m = std::make_unique<CLMessage>();
             m->MESSAGENO = 31;
             m->REPLYTO = 9;
             // URGENCY is filled, but this transaction has no use for it, so its one character
             // stays blank. The field still takes its place in the text.
             m->URGENCY = QStringLiteral("U");
             return std::unique_ptr<CItem>(std::move(m));
         },
         0, "0031 "},
        // Instruments and players.
        {"add instrument", "INSTRUMENT_ADD", TableCode::INSTRUMENT_ADD, {{"SECBOARD", 4}, {"SECCODE", 6}, {"DEPOID", 4}},
         [] {
             auto s = std::make_unique<CLSecurity>();
             s->SECBOARD = QStringLiteral("TQBR");
             s->SECCODE = QStringLiteral("GAZP");
             // DEPOCODE is what goes into the DEPOID field, padded to "D1  ".
             s->DEPOCODE = QStringLiteral("D1");
             return std::unique_ptr<CItem>(std::move(s));
         },
         0, "TQBRGAZP  D1  "},
        {"delete instrument", "INSTRUMENT_DELETE", TableCode::INSTRUMENT_DELETE, {{"SECCODE", 4}},
         [] {
             auto s = std::make_unique<CLSecurity>();
             s->SECCODE = QStringLiteral("LKOH");
             return std::unique_ptr<CItem>(std::move(s));
         },
         0, "LKOH"},
        {"register player", "REGISTER_PLAYER", TableCode::REGISTER_PLAYER,
         {{"LOGIN", 5}, {"PASSWORD", 8}, {"FULLNAME", 6}, {"NICKNAME", 4}, {"DOCUMENT", 3}, {"SERIES", 2},
          {"NUMBER", 3}, {"EMAIL", 7}, {"CATEGORY", 2}},
         [] {
             // The password goes out as the text it is given, at its full eight characters. The
             // shorter texts are padded on the right, "ivan " and "P  ".
             auto p = std::make_unique<CLPlayer>();
             p->LOGIN = QStringLiteral("ivan");
             p->PASSWORD = QStringLiteral("0a1b2c3d");
             p->FULLNAME = QStringLiteral("Ivanov");
             p->NICKNAME = QStringLiteral("Bear");
             p->DOCUMENT = QStringLiteral("P");
             p->SERIES = QStringLiteral("45");
             p->NUMBER = QStringLiteral("123");
             p->EMAIL = QStringLiteral("i@x.ru");
             // The category is a number among texts, so it is padded with a zero on the left: 02.
             p->CATEGORY = 2;
             return std::unique_ptr<CItem>(std::move(p));
         },
         0, "ivan 0a1b2c3dIvanovBearP  45123i@x.ru 02"},
        // Moving orders.
        {"move orders", "MOVE_ORDERS", MOVE,
         {{"MODE", 1}, {"ORDERNO", 6}, {"PRICE", 12}, {"QUANTITY", 4}, {"EXTREF", 3}, {"ORDERNO2", 6},
          {"PRICE2", 9}, {"QUANTITY2", 4}, {"EXTREF2", 3}},
         [] {
             // The record holds two legs, and the fields with a 2 at the end must come from the
             // second. Different values in each leg, 11 and 12, 5 and 6, a and b, make a swap
             // visible.
             auto p = std::make_unique<CLPair>();
             p->MODE = 1;
             p->ORDERNO = 11;
             // A double price is written with five decimals from the left edge and padded with
             // blanks, so twelve characters hold "101.25000" and three blanks. In a narrower field
             // zeros at the end may be dropped, down to the point: 101.25 in six, "101." in four.
             // A digit other than zero may not: 101.256 in six gives "######", and so does a whole
             // part that is too wide or a value that is not finite, each over its own width.
             p->PRICE = 101.25;
             p->QUANTITY = 5;
             p->EXTREF = QStringLiteral("a");
             p->ORDERNO2 = 12;
             // The minus sign takes a character of its own and no zeros are put after it:
             // "-0.50000" and one blank fill the nine characters.
             p->PRICE2 = -0.5;
             p->QUANTITY2 = 6;
             p->EXTREF2 = QStringLiteral("b");
             return std::unique_ptr<CItem>(std::move(p));
         },
         0, "1000011101.25000   0005a  000012-0.50000 0006b  "},
        {"move price cut by its zeros", "MOVE_ORDERS", MOVE, {{"PRICE", 6}}, [] { return Pair(101.25); }, 0,
         "101.25"},
        {"move price cut to its point", "MOVE_ORDERS", MOVE, {{"PRICE", 4}}, [] { return Pair(101.0); }, 0, "101."},
        {"move price that would lose a digit", "MOVE_ORDERS", MOVE, {{"PRICE", 6}}, [] { return Pair(101.256); }, 0,
         "######"},
        {"move price whose whole part does not fit", "MOVE_ORDERS", MOVE, {{"PRICE", 4}}, [] { return Pair(12345.0); },
         0, "####"},
        {"move price not a number", "MOVE_ORDERS", MOVE, {{"PRICE", 5}, {"PRICE2", 3}},
         [] { return Pair(std::nan(""), INFINITY); }, 0, "########"},
        // No parameter text.
        {"set board", "SET_BOARD", TableCode::SET_BOARD, {{"SECBOARD", 4}}, [] { return Order([](CLOrder&) {}); }, 0,
         ""},
        {"withdraw orders", "WD_ORDERS", TableCode::WD_ORDERS, {{"SECBOARD", 4}},
         [] { return Order([](CLOrder&) {}); }, 0, ""},
        {"check order", "CHECK_ORDER", TableCode::CHECK_ORDER, {{"PRICE", 4}}, [] { return Order([](CLOrder&) {}); },
         0, ""},
        {"transaction not in the description", "ORDER", TableCode::STOPORDER, {{"PRICE", 4}},
         [] { return Order([](CLOrder&) {}); }, 0, ""},
        {"table code outside the transactions", "ORDER", TableCode::ORDERS, {{"PRICE", 4}},
         [] { return Order([](CLOrder&) {}); }, 0, ""},
    };
}

} // namespace

// Each case gets a description of its own holding one transaction, so the widths of one case
// cannot affect another. Some cases expect no text although the transaction is described and has a
// field: setting the board, withdrawing orders in bulk and checking an order.
TEST(TransactionParams, EncodesEachFieldIntoItsWidth)
{
    for (const Case& c : Cases()) {
        // All cases fail on the same few lines, so the case name has to be added to the failure
        // message to tell them apart.
        SCOPED_TRACE(c.name);
        const std::unique_ptr<CMicexIface> iface = Describe(c.transaction, c.fields);
        // The field names are ones the dictionary knows in that transaction,
        // except those a case leaves unnamed on purpose.
        static const QStringList unnamed{QStringLiteral("ORDER/ACTIVATIONTIME"),
                                         QStringLiteral("WD_ORDER_BY_NUMBER/USERID"),
                                         QStringLiteral("MESSAGE_DELETE/URGENCY")};
        const CMicexMessage* t = iface->FindTransaction(QString::fromLatin1(c.transaction));
        // The test on t keeps a failed lookup from being dereferenced. Cases that expect an empty
        // text are skipped, since no field of theirs is written.
        for (qsizetype i = 0; t && *c.expected && i < t->GetInFields().GetCount(); ++i) {
            const CMicexField* f = t->GetInFields().GetAt(i);
            // The exemption is by transaction and field together, because a name may be known in
            // one place and not in another: USERID must have a code in WD_NEGDEAL but is excused
            // in WD_ORDER_BY_NUMBER.
            if (!unnamed.contains(t->m_strName + QLatin1Char('/') + f->m_strName)) {
                // Without this a misspelt field name could go unnoticed in the cases that expect
                // blanks, such as the two quote and order numbers before SBER in the deal.
                EXPECT_NE(f->m_nCode, 0) << f->m_strName.toStdString();
            }
        }
        const std::unique_ptr<CItem> source = c.source();
        const QString text = BuildTransactionParams(*iface, c.tableCode, *source, c.decimals);
        EXPECT_EQ(text, QString::fromLatin1(c.expected));
        // This checks the table as well as the encoder: an expected string typed one blank short
        // would be caught here even if the texts agreed. For the sent message the widths 1, 5, 5,
        // 8 and 4 add up to 23.
        if (!text.isEmpty()) {
            int total = 0;
            for (const auto& field : c.fields)
                total += field.second;
            EXPECT_EQ(text.size(), total);
        }
    }
}

// Texts are treated more strictly than numbers. A number that does not fit becomes "#" and the
// call still returns, but a text that would lose anything other than trailing blanks makes the
// whole call throw, as does a record of a class the transaction cannot be built from.
TEST(TransactionParams, RefusesTextsThatWouldBeCutAndRecordsOfAnotherClass)
{
    // No expected text is needed here, since a case passes by not returning one.
    struct Refusal {
        const char* name;
        const char* transaction;
        int32_t tableCode;
        Fields fields;
        std::function<std::unique_ptr<CItem>()> source;
    } cases[] = {
        {"broker reference of 25 in 20", "ORDER", TableCode::ORDER, {{"SECBOARD", 4}, {"BROKERREF", 20}},
         [] { return Order([](CLOrder& o) { o.BROKERREF = k25; }); }},
        {"account one character too long", "STOPORDER", TableCode::STOPORDER, {{"ACCOUNT", 3}},
         [] { return Order([](CLOrder& o) { o.ACCOUNT = QStringLiteral("L012"); }); }},
        {"message text", "MESSAGE_SEND", TableCode::MESSAGE_SEND, {{"MESSAGE", 4}},
         [] {
             auto m = std::make_unique<CLMessage>();
             // Five characters for a field of four, the smallest excess, with a last letter that
             // is not a blank.
             m->MSGTEXT = QStringLiteral("hello");
             return std::unique_ptr<CItem>(std::move(m));
         }},
        {"order from a message", "ORDER", TableCode::ORDER, {{"PRICE", 4}},
         [] { return std::unique_ptr<CItem>(std::make_unique<CLMessage>()); }},
        {"move orders from an order", "MOVE_ORDERS", TableCode::MOVE_ORDERS, {{"PRICE", 4}},
         [] { return Order([](CLOrder&) {}); }},
        {"player from a rating", "REGISTER_PLAYER", TableCode::REGISTER_PLAYER, {{"LOGIN", 4}},
         [] { return std::unique_ptr<CItem>(std::make_unique<CLRating>()); }},
        {"instrument from an order", "INSTRUMENT_ADD", TableCode::INSTRUMENT_ADD, {{"SECCODE", 4}},
         [] { return Order([](CLOrder&) {}); }},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<CMicexIface> iface = Describe(c.transaction, c.fields);
        const std::unique_ptr<CItem> source = c.source();
        // An exception of another type is not caught here. It would leave the loop, and the cases
        // after it would not run.
        try {
            BuildTransactionParams(*iface, c.tableCode, *source, 1);
            // Reached when the call returns normally. The failure does not stop the test, so the
            // remaining cases are still tried.
            ADD_FAILURE() << "no refusal";
        } catch (const CInvalidArgException& e) {
            // Some explanation must come with the refusal, but its wording is left free.
            EXPECT_FALSE(e.GetErrorMessage().isEmpty());
        }
    }
}
