// The deal window's rules: settlement kinds and codes by board, field
// states, the OK rule, directions, the repo value's decimals and the build
// of the deal transactions against the gateway's exchange description.
#include "orders/DealRules.h"
#include "support/OrderFixture.h"
#include "tables/rows/AccountRows.h"
#include "tables/rows/Settlement.h"
#include "tools/testkit/IfaceWriter.h"

#include <gtest/gtest.h>

#include <deque>

using namespace orderfixture;

namespace {

// The more specific beginning has to win: RPMA gives 3, while RPST and a bare R give 2. Kinds 1
// and 4 lead to the same transaction, so the kind cannot be told back from its name. CCP mode
// overrides the kind; without it, 0 and -1 have no transaction.
TEST(SettleKind, ByTheBoardsBeginning)
{
    struct Case {
        const char* board;
        int kind;
        const char* transaction;
    };
    const Case cases[] = {{"RPMA", 3, "EXT_REPO_NEGDEAL"}, {"RPST", 2, "REPO_NEGDEAL"}, {"PSAU", 1, "NEGDEAL"},
                          {"PTEQ", 4, "NEGDEAL"},          {"EQBR", 1, "NEGDEAL"},      {"R", 2, "REPO_NEGDEAL"}};
    for (const Case& c : cases) {
        EXPECT_EQ(SettleKindOfBoard(QString::fromLatin1(c.board)), c.kind) << c.board;
        EXPECT_EQ(ChooseDealTransaction(false, c.kind), QString::fromLatin1(c.transaction)) << c.board;
        EXPECT_EQ(ChooseDealTransaction(true, c.kind), QStringLiteral("CCP_REPO_NEGDEAL")) << c.board;
    }
    EXPECT_EQ(ChooseDealTransaction(false, 0), QString());
    EXPECT_EQ(ChooseDealTransaction(false, -1), QString());
}

TEST(SettleKind, SecurityBoardBeforeBoardTextAndDerivativesAlwaysOne)
{
    CLSecurity s = MakeSecurity(QStringLiteral("RPMA"), QStringLiteral("SU26"));
    // The security's own board, RPMA, wins over the text PTEQ. The text counts when there is no
    // security, and with neither the kind is -1.
    EXPECT_EQ(DetermineSettleKind(1, &s, QStringLiteral("PTEQ")).kind, 3);
    EXPECT_EQ(DetermineSettleKind(1, nullptr, QStringLiteral("PTEQ")).kind, 4);
    EXPECT_EQ(DetermineSettleKind(1, nullptr, QString()).kind, -1);
    // These markets take kind 1 even though the security's RPMA would give 3, and they do not ask
    // for the codes to be refilled.
    for (int market : {4, 5}) {
        const SettleKind k = DetermineSettleKind(market, &s, QString());
        EXPECT_EQ(k.kind, 1);
        EXPECT_FALSE(k.refillCodes);
    }
}

TEST(SettleCodes, EachKindAdmitsItsOwnCodes)
{
    struct Case {
        const char* code;
        int kind;
        bool ccp;
        const char* board;
        bool admitted;
    };
    // Kind, board and mode all take part: Rb passes for kind 3 but not 2, and B0 passes on EQBR
    // but not on PSAU. Kind -1 lets even XX through, whereas kind 0 admits T0 in CCP mode but
    // turns B0 down outside it.
    const Case cases[] = {
        {"R0", 2, false, "RPST", true},  {"R1", 2, false, "RPST", true},  {"Rb", 2, false, "RPST", false},
        {"RX1", 2, false, "RPST", false}, {"Rb", 3, false, "RPMA", true}, {"Rb1", 3, false, "RPMA", true},
        {"S0", 3, false, "RPMA", true},  {"Z0", 3, false, "RPMA", true},  {"SX", 3, false, "RPMA", false},
        {"R0", 3, false, "RPMA", false}, {"B0", 1, false, "EQBR", true},  {"B0", 1, false, "PSAU", false},
        {"T0", 1, false, "PSAU", true},  {"Y1", 1, false, "EQBR", false}, {"Y2", 4, false, "PTEQ", true},
        {"T0", 4, false, "PTEQ", false}, {"Y2", 2, true, "RPST", false},  {"Y1", 2, true, "RPST", true},
        {"T0", 0, true, "", true},       {"XX", -1, false, "", true},     {"B0", 0, false, "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettleCodeAdmitted(QString::fromLatin1(c.code), c.kind, c.ccp, QString::fromLatin1(c.board)),
                  c.admitted)
            << c.code << " kind " << c.kind << (c.ccp ? " ccp" : "");
}

TEST(SettleCodes, TheListKeepsReplicaOrderAndSelectsTheCode)
{
    std::deque<CLSettleCode> rows;
    CObListEx replica;
    for (const char* code : {"B0", "R1", "T0", "R0", "Rb"}) {
        rows.emplace_back();
        rows.back().SETTLECODE = QString::fromLatin1(code);
        replica.AddTail(&rows.back());
    }
    SettleCodeChoice c = SelectSettleCodes(replica, 2, false, QStringLiteral("RPST"), QStringLiteral("R0"));
    ASSERT_EQ(c.rows.size(), 2u);
    EXPECT_EQ(c.rows[0]->SETTLECODE, QStringLiteral("R1"));
    // The index counts within the filtered list, not the replica: R0 is fourth in the replica but
    // second here.
    EXPECT_EQ(c.selected, 1);
    // Kind -1 filters nothing, and a code that is not found gives -1 as the selection rather than
    // the first row. Kind 0 leaves the list empty.
    c = SelectSettleCodes(replica, -1, false, QString(), QStringLiteral("ZZ"));
    EXPECT_EQ(c.rows.size(), 5u);
    EXPECT_EQ(c.selected, -1);
    EXPECT_TRUE(SelectSettleCodes(replica, 0, false, QString(), QString()).rows.empty());
}

TEST(DealFields, EnablingByKindModeAndAcceptance)
{
    DealFieldInputs in;
    in.hasSecurity = true;
    // Kind 2 opens the two prices and the two rates; kind 3 opens the repo value, the discounts
    // and the term instead of the prices.
    in.kind = 2;
    DealFieldStates c = ComputeDealFields(in);
    EXPECT_TRUE(c.price.enabled && c.price2.enabled && c.repoRate.enabled && c.refundRate.enabled);
    EXPECT_FALSE(c.repoValue.enabled || c.startDiscount.enabled || c.repoTerm.enabled);

    in.kind = 3;
    c = ComputeDealFields(in);
    EXPECT_FALSE(c.price.enabled || c.price2.enabled);
    EXPECT_TRUE(c.repoValue.enabled && c.startDiscount.enabled && c.upperDiscount.enabled && c.repoTerm.enabled);

    // The kind is still 3. Accepting a loaded deal makes its values read-only, so they can be seen
    // but not edited, while choices such as side, board and security are disabled.
    in.acceptMode = true;
    in.loaded = true;
    c = ComputeDealFields(in);
    EXPECT_TRUE(c.repoValue.readOnly && c.startDiscount.readOnly && c.lowerDiscount.readOnly);
    EXPECT_FALSE(c.sides.enabled);
    EXPECT_TRUE(c.amount.readOnly && c.price.readOnly);
    EXPECT_FALSE(c.confirmatorAndSettle.enabled);
    EXPECT_FALSE(c.boardAndSecurity.enabled);
    EXPECT_TRUE(c.acceptLabels);

    // Fresh inputs, so that acceptance does not carry over. Even with kind 1, CCP mode opens the
    // repo rate, value and term, and it both disables and blanks the price.
    DealFieldInputs ccp;
    ccp.hasSecurity = true;
    ccp.kind = 1;
    ccp.ccpMode = true;
    c = ComputeDealFields(ccp);
    EXPECT_FALSE(c.price.enabled);
    EXPECT_TRUE(c.price.blank);
    EXPECT_TRUE(c.repoRate.enabled && c.repoValue.enabled && c.repoTerm.enabled);
    EXPECT_FALSE(c.startDiscount.enabled);

    c = ComputeDealFields(DealFieldInputs{});
    EXPECT_FALSE(c.amount.enabled);
    EXPECT_TRUE(c.amount.blank && c.price.blank);
}

TEST(DealOk, TheFurtherConditionOfEachKind)
{
    // One set of inputs is carried through the test, so what earlier steps filled in is still
    // there. Kind 3 wants a start discount beside the repo value; kind 2 is satisfied by neither
    // and waits for an amount.
    DealOkInputs in;
    in.defTrdAccId = QStringLiteral("L01");
    in.accountText = QStringLiteral("C1");
    in.hasSecurity = true;
    in.kind = 3;
    in.repoValue = 1000;  // 10.00
    EXPECT_FALSE(DealOkEnabled(in));
    in.startDiscountText = QStringLiteral("5");
    EXPECT_TRUE(DealOkEnabled(in));

    in.kind = 2;
    EXPECT_FALSE(DealOkEnabled(in));
    in.amount = 1;
    EXPECT_TRUE(DealOkEnabled(in));
    in.kind = 0;
    EXPECT_FALSE(DealOkEnabled(in));

    // The kind is still 0, which was refused a moment ago, so the mode changes the answer. An
    // account text is required here too.
    in.ccpMode = true;
    in.amount = 0;
    EXPECT_TRUE(DealOkEnabled(in));  // Repo Value alone
    in.accountText.clear();
    EXPECT_FALSE(DealOkEnabled(in));
}

TEST(DealDirections, LoadedAndOfferedDeals)
{
    // The second argument swaps the sides. Accepting turns them as well, since the accepting party
    // stands opposite the offer: 1 loads as a sell, is accepted as a buy, and with the swap
    // becomes a sell again.
    EXPECT_EQ(LoadedDealDirection(0, false), kSideBuy);
    EXPECT_EQ(LoadedDealDirection(1, false), kSideSell);
    EXPECT_EQ(LoadedDealDirection(1, true), kSideBuy);
    EXPECT_EQ(LoadedDealDirection(0, true), kSideSell);
    // An offer to sell opens as a buy (in CCP mode the buttons read reversed).
    EXPECT_EQ(AcceptedDealDirection(1, false), kSideBuy);
    EXPECT_EQ(AcceptedDealDirection(0, false), kSideSell);
    EXPECT_EQ(AcceptedDealDirection(1, true), kSideSell);
    EXPECT_EQ(AcceptedDealDirection(-1, true), kSideBuy);

    CLSecurity s = MakeSecurity(QStringLiteral("PSEQ"), QStringLiteral("GAZP"));
    s.PREVPRICE = 900;
    EXPECT_EQ(DealPriceOfSecurity(s), 900);
    // LAST takes precedence; PREVPRICE stands in until there is one.
    s.LAST = 950;
    EXPECT_EQ(DealPriceOfSecurity(s), 950);
}

// Writes a description with a single table to bytes and loads it, so that REPOVALUE is found with
// the type asked for. The caller owns the interface; in the calls below the temporary lives until
// the end of the full expression, so the pointer from get() stays valid during the call.
std::unique_ptr<CMicexIface> NegDealsWithRepoValueOfType(int type)
{
    testkit::IfaceDescription d;
    d.name = QStringLiteral("CLIENT");
    testkit::TableDescription t;
    t.name = QStringLiteral("NEGDEALS");
    t.output = {testkit::F("ORDERNO", 8, 19, true), testkit::F("REPOVALUE", type >= 20 && type <= 21 ? 4 : 8, type)};
    d.tables.push_back(t);
    const QByteArray bytes = testkit::WriteIfaceDescription(d);
    auto iface = std::make_unique<CMicexIface>();
    iface->Load(bytes.constData(), bytes.constData() + bytes.size());
    return iface;
}

TEST(DealRepoValue, ReadInTwoDecimalsByTheFieldsType)
{
    PinnedEnvironment env;
    CLSecurity s = MakeSecurity(QStringLiteral("RPMA"), QStringLiteral("SU26"), 4);
    EXPECT_EQ(RepoValueInTwoDecimals(123456, NegDealsWithRepoValueOfType(20).get(), &s), 123456);
    // Type 23 takes its decimals from the security, here 4, and surplus digits are cut, not
    // rounded: 12.3456 becomes 12.34. Without a security it counts as having no decimals, so
    // 123456 is multiplied by 100.
    EXPECT_EQ(RepoValueInTwoDecimals(123456, NegDealsWithRepoValueOfType(23).get(), &s), 1234);  // 12.3456
    EXPECT_EQ(RepoValueInTwoDecimals(123456, NegDealsWithRepoValueOfType(23).get(), nullptr), 12345600);
    EXPECT_EQ(RepoValueInTwoDecimals(123456, NegDealsWithRepoValueOfType(19).get(), &s), 12345600);  // no decimals
    EXPECT_EQ(RepoValueInTwoDecimals(123456, &BrokerIface(), &s), 1234);  // the gateway's: the security's
    CMicexIface none;
    EXPECT_EQ(RepoValueInTwoDecimals(123456, &none, &s), 1234);  // no field: the security's
}

TEST(DealTexts, ConfirmatorEntriesAndCaption)
{
    CLFirm firm;
    firm.FIRMID = QStringLiteral("MC0001  ");
    firm.FIRMNAME = QStringLiteral("Broker One");
    // The second argument decides whether the identifier precedes the name: 1 leaves it out, 4
    // includes it. Padding is trimmed, a blank name leaves the identifier alone, and when both are
    // blank there is no entry at all, which is not the same as an empty text.
    EXPECT_EQ(FirmEntryText(firm, 1), QStringLiteral("Broker One"));
    EXPECT_EQ(FirmEntryText(firm, 4), QStringLiteral("MC0001 - Broker One"));
    firm.FIRMNAME = QStringLiteral("  ");
    EXPECT_EQ(FirmEntryText(firm, 5), QStringLiteral("MC0001"));
    firm.FIRMID = QStringLiteral("   ");
    EXPECT_FALSE(FirmEntryText(firm, 5));

    EXPECT_EQ(DealWindowCaption(QStringLiteral("01"), true, DealWindowMode::Accept, false, kSideBuy),
              QStringLiteral("01: Accept/Reject Address Order (Buy)"));
    EXPECT_EQ(DealWindowCaption(QStringLiteral("01"), true, DealWindowMode::Add, true, kSideSell),
              QStringLiteral("01: Add CCP Repo Address Order (Sell)"));
    // While the second argument is false, mode and side are left out of the caption.
    EXPECT_EQ(DealWindowCaption(QStringLiteral("01"), false, DealWindowMode::Change, true, kSideSell),
              QStringLiteral("01: Waiting..."));
}

// Holds a deal that is complete enough to build, so each test changes just what it is about. The
// entry points at the fixture's security and firm, and the session supplies the description by
// which parameters are laid out.
class DealBuildTest : public testing::Test {
protected:
    DealBuildTest() : security(MakeSecurity(QStringLiteral("RPMA"), QStringLiteral("SU26")))
    {
        session = GatewaySession();
        firm.FIRMID = QStringLiteral("MC0002");
        entry.security = &security;
        entry.confirmator = &firm;
        entry.accountIdText = QStringLiteral("L01-00000F00");
        entry.clientCode = QStringLiteral("C1");
        entry.matchRef = QStringLiteral("M42");
        entry.settleCodeText = QStringLiteral("Rb1");
        entry.price = 10050;
        entry.amount = 5;
    }

    // Cuts one field out of the built parameters by the exchange's description of the transaction.
    // The fallback text keeps a field that was not found apart from one that was sent blank.
    QString Field(const QString& transaction, const OrderBuild& b, const char* field) const
    {
        return ParamField(ExchangeIface(), transaction, b.params, QString::fromLatin1(field))
            .value_or(QStringLiteral("<none>"));
    }

    PinnedEnvironment env;
    CLSecurity security;
    CLFirm firm;
    OrderSessionValues session;
    DealEntry entry;
};

TEST_F(DealBuildTest, RepoDealCarriesItsFieldsAndOnlyTheTypedOptionalOnes)
{
    const QString ext = QStringLiteral("EXT_REPO_NEGDEAL");
    // Optional values travel in pairs: the text decides whether a field is sent, the number
    // supplies what is sent. The start discount below therefore goes out as spaces despite its
    // extreme number, because its text is blank.
    entry.repoRate = 750;
    entry.repoRateText = QStringLiteral("7.50");
    entry.repoValue = 100000;
    entry.repoValueText = QStringLiteral("1000.00");
    entry.startDiscount = std::numeric_limits<int32_t>::min();  // a loaded deal's absent discount
    entry.startDiscountText = QStringLiteral(" ");
    entry.lowerDiscount = 1000;
    entry.lowerDiscountText = QStringLiteral("10");
    entry.direction = kSideSell;
    entry.issueCode = QStringLiteral("ISS");
    const OrderBuild b = BuildDealParams(ext, entry, session);
    ASSERT_TRUE(b.ok) << b.error.toStdString();
    EXPECT_EQ(b.order.OrderClass, QStringLiteral("A"));
    EXPECT_EQ(Field(ext, b, "BUYSELL"), QStringLiteral("S"));
    EXPECT_EQ(Field(ext, b, "CPFIRMID").trimmed(), QStringLiteral("MC0002"));
    EXPECT_EQ(Field(ext, b, "MATCHREF").trimmed(), QStringLiteral("M42"));
    EXPECT_EQ(Field(ext, b, "SETTLECODE").trimmed(), QStringLiteral("Rb1"));
    EXPECT_EQ(Field(ext, b, "BROKERREF").trimmed(), QStringLiteral("C1/"));
    // Numbers go out as digits without a point, padded with zeros to the field's width: 100.50 is
    // held as 10050 and becomes 000010050.
    EXPECT_EQ(Field(ext, b, "PRICE"), QStringLiteral("000010050"));
    EXPECT_EQ(Field(ext, b, "QUANTITY"), QStringLiteral("0000000005"));
    EXPECT_EQ(Field(ext, b, "REPORATE"), QStringLiteral("000000750"));
    EXPECT_EQ(Field(ext, b, "REPOORDERVALUE"), QStringLiteral("0000000000100000"));
    EXPECT_EQ(Field(ext, b, "LOWERDISCOUNT"), QStringLiteral("000001000"));
    EXPECT_EQ(Field(ext, b, "STARTDISCOUNT").trimmed(), QString());
    EXPECT_EQ(Field(ext, b, "UPPERDISCOUNT").trimmed(), QString());
    EXPECT_EQ(Field(ext, b, "PRICE2").trimmed(), QString());
    EXPECT_EQ(Field(ext, b, "BLOCKSECURITIES"), QStringLiteral("N"));
}

TEST_F(DealBuildTest, CcpDealGoesOutWithTheOppositeSide)
{
    entry.ccpMode = true;
    const QString ccp = ChooseDealTransaction(true, 3);
    OrderBuild b = BuildDealParams(ccp, entry, session);
    ASSERT_TRUE(b.ok);
    // The entry's direction was not set and starts as a buy, so S is the reversed side. The repo
    // deal above sends kSideSell as S, without the reversal.
    EXPECT_EQ(Field(ccp, b, "BUYSELL"), QStringLiteral("S"));
    entry.direction = kSideSell;
    entry.amount = 0;
    b = BuildDealParams(ccp, entry, session);
    EXPECT_EQ(Field(ccp, b, "BUYSELL"), QStringLiteral("B"));
    EXPECT_EQ(Field(ccp, b, "QUANTITY").trimmed(), QString());  // blank below 1
}

TEST_F(DealBuildTest, MissingInputsAndOversizedValuesFail)
{
    const QString deal = QStringLiteral("NEGDEAL");
    DealEntry e = entry;
    e.confirmator = nullptr;
    EXPECT_EQ(BuildDealParams(deal, e, session).error, QStringLiteral("Not Supported"));
    e = entry;
    e.accountIdText.clear();
    EXPECT_FALSE(BuildDealParams(deal, e, session).ok);
    e = entry;
    e.security = nullptr;
    EXPECT_FALSE(BuildDealParams(deal, e, session).ok);
    e = entry;
    // 2 to the power of 32 would become 0 if it were narrowed to 32 bits, so the build has to
    // notice the size first and name the field.
    e.price2 = int64_t(1) << 32;
    e.price2Text = QStringLiteral("42949672.96");
    const OrderBuild big = BuildDealParams(QStringLiteral("REPO_NEGDEAL"), e, session);
    EXPECT_FALSE(big.ok);
    EXPECT_TRUE(big.error.contains(QLatin1String("PRICE2")));
    e.price2Text.clear();  // not typed: not sent, so no failure
    EXPECT_TRUE(BuildDealParams(QStringLiteral("REPO_NEGDEAL"), e, session).ok);
    EXPECT_FALSE(BuildDealParams(QString(), entry, session).ok);
}

TEST_F(DealBuildTest, RejectSendsTheDealNumberAndBlanks)
{
    CLOrder offered;
    offered.ORDERNO = 555;
    offered.USERID = QStringLiteral("USER7");
    offered.FIRMID = QStringLiteral("MC0009");
    entry.sourceOrder = &offered;
    const OrderBuild b = BuildDealParams(QStringLiteral("WD_NEGDEAL"), entry, session);
    ASSERT_TRUE(b.ok);
    // Twelve digits for the number, then 24 blanks: the offered deal's user and firm are not
    // passed on, nor are the entry's own values.
    EXPECT_EQ(b.params, QStringLiteral("000000000555") + QString(24, QLatin1Char(' ')));

    OrderSessionValues noDescription = session;
    CMicexIface empty;
    noDescription.exchange = &empty;
    EXPECT_FALSE(BuildDealParams(QStringLiteral("WD_NEGDEAL"), entry, noDescription).ok);
}

TEST_F(DealBuildTest, SendingAnnouncesTheDealByItsType)
{
    RecordingSender sender;
    // The last argument, when true, holds the sending back: the build still runs and reports
    // success, so three deals are executed but two are sent. The announced order takes its number
    // from the result and leaves the security code empty.
    OrderExecution x = ExecuteDeal(QStringLiteral("NEGDEAL"), entry, session, &sender, false);
    EXPECT_GE(x.result, 0);
    ASSERT_EQ(sender.ownOrders.size(), 1u);
    EXPECT_EQ(sender.ownOrders[0].OrderClass, QStringLiteral("A"));
    EXPECT_EQ(sender.ownOrders[0].ORDERNO, x.result);
    EXPECT_TRUE(sender.ownOrders[0].SECCODE.isEmpty());

    x = ExecuteDeal(QStringLiteral("REPO_NEGDEAL"), entry, session, &sender, false);
    EXPECT_EQ(sender.ownOrders.back().OrderClass, QString());

    x = ExecuteDeal(QStringLiteral("NEGDEAL"), entry, session, &sender, true);
    EXPECT_EQ(x.text, QStringLiteral("Successfull"));
    EXPECT_EQ(x.build.order.OrderClass, QStringLiteral("A"));
    EXPECT_EQ(sender.sent.size(), 2u);
}

} // namespace
