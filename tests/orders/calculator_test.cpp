// The calculator's figures from the order window's values and the client's
// rows: market estimates, change texts, value mode, maximum amounts and the
// money position.
#include "orders/Calculator.h"
#include "support/OrderFixture.h"
#include "tables/rows/Holding.h"
#include "tables/rows/Positions.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orderfixture;

namespace {

// The calculator reads its rows through pointers in the inputs, so changing security or position
// between two calls changes the second result. Position and holding stay unlinked until a test
// sets them. Prices and money are whole hundredths: 2500 is 25.00 and 1'000'000 is 10000.00.
class CalculatorTest : public testing::Test {
protected:
    CalculatorTest() : security(MakeSecurity(QStringLiteral("TQBR"), QStringLiteral("GAZP")))
    {
        security.LOTSIZE = 10;
        security.WAPRICE = 2000;
        in.security = &security;
        in.price = 2500;  // 25.00
        in.amount = 10;
        position.OPENBAL = 1'000'000;
        position.CURRENTPOS = 900'000;
        position.COMMISSION = 300;
        position.COMMISSION2 = 100;
        position.PLANNEDCOMMISSION = 500;
        position.PLANNEDCOMMISSION2 = 200;
    }

    PinnedEnvironment env;
    CLSecurity security;
    CLPositions position;
    CLHolding holding;
    CalculatorInputs in;
};

TEST_F(CalculatorTest, ValueModeComputesTheAmountFromTheOrderValue)
{
    in.position = &position;
    in.valueMode = true;
    // The typed value is read with its thousands separator. It drives the amount here, so no order
    // value is computed back and shown.
    in.orderValueText = QStringLiteral("100,000.00");
    const CalculatorFigures f = ComputeCalculator(in);
    EXPECT_TRUE(f.positionFound);
    EXPECT_TRUE(f.amountChanged);
    EXPECT_EQ(f.amount, 400);  // 100000 / 25 / 10
    EXPECT_FALSE(f.orderValueShown);

    // A zero divider leaves no value for a lot, so the amount comes out as 0.
    security.LOTDIVIDER = 0;
    const CalculatorFigures none = ComputeCalculator(in);
    EXPECT_EQ(none.amount, 0);
}

TEST_F(CalculatorTest, OrderValueCommissionAndMoneyPosition)
{
    in.position = &position;
    in.exchangeFeeRate = 0.1;
    in.tariffRate = 0.4;
    in.precisePositions = true;
    const CalculatorFigures f = ComputeCalculator(in);
    EXPECT_TRUE(f.orderValueShown);
    EXPECT_EQ(f.orderValueText, QStringLiteral("2500.00"));  // 10 lots x 10 x 25.00
    // The exact figure is 0.0125, cut to two decimals in the text.
    EXPECT_EQ(f.orderCommissionText, QStringLiteral("0.01"));  // (0.1 + 0.4) x 2500 / 1000 / 100
    EXPECT_EQ(f.openMoneyText, QStringLiteral("10000.00"));
    EXPECT_EQ(f.currentMoneyText, QStringLiteral("9000.00"));
    EXPECT_EQ(f.commissionText, QStringLiteral("4.00"));
    // Planned commission is what is still to come: 500 + 200 less the 300 + 100 already charged
    // leaves 300, or 3.00.
    EXPECT_EQ(f.plannedCommissionText, QStringLiteral("3.00"));
}

TEST_F(CalculatorTest, MaximumAmountsNeedAHoldingAndALotValue)
{
    in.position = &position;
    in.holding = &holding;
    holding.OPENBAL = 70;
    holding.CURRENTPOS = 60;
    in.maxLots = 50;
    CalculatorFigures f = ComputeCalculator(in);
    EXPECT_EQ(f.openSharesText, QStringLiteral("70"));
    EXPECT_EQ(f.currentSharesText, QStringLiteral("60"));
    EXPECT_EQ(f.maxAmountText, QStringLiteral("50"));
    // The order's own 10 lots are taken off the maximum of 50. A lot is worth 250.00, which gives
    // the two values below.
    EXPECT_EQ(f.availAmountText, QStringLiteral("40"));
    EXPECT_EQ(f.maxValueText, QStringLiteral("12500.00"));
    EXPECT_EQ(f.availValueText, QStringLiteral("10000.00"));
    EXPECT_TRUE(MaxAmountButtonEnabled(f.maxAmountText, false));
    EXPECT_FALSE(MaxAmountButtonEnabled(f.maxAmountText, true));

    in.maxLots = -1;  // not applicable: no maximum, a negative availability
    f = ComputeCalculator(in);
    EXPECT_EQ(f.maxAmountText, QString());
    // The availability is still worked out, as -1 - 10, while the blank maximum keeps the button
    // off.
    EXPECT_EQ(f.availAmountText, QStringLiteral("-11"));
    EXPECT_FALSE(MaxAmountButtonEnabled(f.maxAmountText, false));

    security.LOTDIVIDER = 0;  // no lot value
    f = ComputeCalculator(in);
    EXPECT_EQ(f.availAmountText, QString());
    EXPECT_EQ(f.orderValueText, QStringLiteral("0.00"));
}

TEST_F(CalculatorTest, WithoutAPositionOnlyTheSharesFollow)
{
    in.holding = &holding;
    holding.OPENBAL = 5;
    const CalculatorFigures f = ComputeCalculator(in);
    EXPECT_FALSE(f.positionFound);
    EXPECT_EQ(f.openSharesText, QStringLiteral("5"));
    EXPECT_EQ(f.orderValueText, QString());

    // The holding is still linked; the flag alone withholds the shares, so an empty text need not
    // mean that there is no holding.
    in.clientFigures = false;
    const CalculatorFigures withheld = ComputeCalculator(in);
    EXPECT_FALSE(withheld.clientFigures);
    EXPECT_EQ(withheld.openSharesText, QString());
}

TEST_F(CalculatorTest, MarketOrderIsEstimatedAtTheOppositeQuote)
{
    // Kind 0 is a market order, so the 25.00 in the inputs is not used. A buy is estimated at
    // OFFER and a sell at BID, and the change is measured against WAPRICE: 2100 to 2000 is +5%.
    in.orderKind = 0;
    security.OFFER = 2100;
    security.BID = 1900;
    CalculatorFigures f = ComputeCalculator(in);
    EXPECT_EQ(f.marketPriceText, QStringLiteral("21.00"));
    EXPECT_EQ(f.changeText, QStringLiteral("+5.00%"));
    in.side = 1;
    f = ComputeCalculator(in);
    EXPECT_EQ(f.marketPriceText, QStringLiteral("19.00"));
    EXPECT_EQ(f.changeText, QStringLiteral("-5.00%"));

    // No quote: "Market" is shown, the last price estimates.
    security.BID = 0;
    security.LAST = 2200;
    f = ComputeCalculator(in);
    EXPECT_EQ(f.marketPriceText, QStringLiteral("Market"));
    EXPECT_EQ(f.changeText, QStringLiteral("+10.00%"));
}

// A price typed far past the reference: the change is worked out without
// overflowing, and one beyond what the text can hold shows nothing.
TEST_F(CalculatorTest, AHugeTypedPriceGivesItsChangeOrNoneWithoutOverflow)
{
    security.WAPRICE = 2000;
    in.price = 999999999077322;
    // The price difference times 10000 is near 1e19, above the int64_t limit of about 9.2e18,
    // though the change itself, 49999999953766.10 percent, still fits.
    const QString change = ComputeCalculator(in).changeText;
    EXPECT_TRUE(change.startsWith(QLatin1Char('+')) && change.endsWith(QLatin1Char('%'))) << change.toStdString();
    EXPECT_TRUE(change.contains(QStringLiteral("766.10"))) << change.toStdString();
    security.WAPRICE = 1;
    // With a reference of 1 the change is about 4.6e22 hundredths of a percent, which no 64-bit
    // integer holds.
    in.price = std::numeric_limits<int64_t>::max() / 2;
    EXPECT_EQ(ComputeCalculator(in).changeText, QString());
}

TEST_F(CalculatorTest, ChangeTextsNeedAReferenceAndAPrice)
{
    in.stopMode = true;
    in.triggerPrice = 1800;
    CalculatorFigures f = ComputeCalculator(in);
    EXPECT_EQ(f.changeText, QStringLiteral("+25.00%"));
    EXPECT_EQ(f.triggerChangeText, QStringLiteral("-10.00%"));
    // OPEN takes over as the reference once WAPRICE is zero. Equal prices give 0.00% without a
    // sign, whereas a zero reference or a zero price gives no text.
    security.WAPRICE = 0;
    security.OPEN = 2500;
    EXPECT_EQ(ComputeCalculator(in).changeText, QStringLiteral("0.00%"));
    security.OPEN = 0;
    EXPECT_EQ(ComputeCalculator(in).changeText, QString());
    security.OPEN = 2500;
    in.price = 0;
    EXPECT_EQ(ComputeCalculator(in).changeText, QString());
}

TEST_F(CalculatorTest, BondsAreValuedAtFacePercentPlusAccruedInterest)
{
    security.TYPE = QStringLiteral("B");
    // The face value is in whole units but the accrued interest in hundredths: 99.50 percent of
    // 1000 is 995.00, and 12.34 is added before multiplying by 2.
    security.FACEVALUE = 1000.0;
    security.ACCRUEDINT = 1234;  // 12.34
    security.LOTSIZE = 1;
    in.price = 9950;  // 99.50 percent
    in.amount = 2;
    in.position = &position;
    EXPECT_EQ(ComputeCalculator(in).orderValueText, QStringLiteral("2014.68"));  // 2 x (995.00 + 12.34)
}

} // namespace
