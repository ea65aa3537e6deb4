// The option index of the options market and the commission lookup of the
// tariff plans: days to expiry, the pairing of calls with puts, the plan
// names that find a plan, and the bands a rate is read from.
#include "support/SessionHarness.h"

#include "tables/rows/KeyRows.h"
#include "tables/rows/Security.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>

namespace {

// These tests fill the replicas of slot 0 by hand and read the answers back through the slot's own
// lookups. Option rows go into m_SECURITIES and then through IndexOption before FindOption is
// asked for the other side of a pair. Plans and band rows go into m_TARIFF_PLANS and m_TARIFFS,
// and BuildTariffBands must run over them before GetTariffRate has anything to read. Expiry times
// are seconds since the epoch, measured from local midnight.
int64_t TodayMidnight()
{
    return QDate::currentDate().startOfDay().toSecsSinceEpoch();
}

// The caller still has to append the row to m_SECURITIES and index it. SECCODE joins underlying,
// strike and type, so Option("SIM5", 'C', expiry, 100000) becomes SIM5100000C; expiry and style do
// not show in it.
CLSecurity* Option(const char* underlying, char type, int64_t expiry, int32_t strike, uint8_t style = 0)
{
    auto* row = new CLSecurity();
    row->FUTCODE = QString::fromLatin1(underlying);
    row->CALLPUT = uint8_t(type);
    row->EXECTERM = expiry;
    row->STRIKE = strike;
    row->STYLE = style;
    row->SECCODE = QStringLiteral("%1%2%3").arg(QString::fromLatin1(underlying)).arg(strike).arg(QLatin1Char(type));
    return row;
}

class Tariffs : public ::testing::Test {
protected:
    CLTariffPlan* AddPlan(const QString& name, bool deleted = false)
    {
        auto* plan = new CLTariffPlan();
        plan->TARIFFID = name;
        if (deleted)
            plan->m_nState |= kStateDeleted;
        m_s.m_TARIFF_PLANS.AddTail(plan);
        return plan;
    }
    // The threshold is the lowest amount the rate applies to. A row added here has no effect on
    // rates until BuildTariffBands runs for its plan.
    CLTariff* AddBand(const QString& plan, int64_t threshold, int32_t rate, bool deleted = false)
    {
        auto* band = new CLTariff();
        band->TARIFFID = plan;
        band->VALUE = threshold;
        band->COMMISSIONRATE = rate;
        if (deleted)
            band->m_nState |= kStateDeleted;
        m_s.m_TARIFFS.AddTail(band);
        return band;
    }

    CSessionEnvironment m_env;
    // A reference into m_env, so it has to be declared after it: members are initialised in
    // declaration order.
    CRequestSocket& m_s = m_env.Slot(0);
};

TEST_F(Tariffs, DaysToExpiryCountWholeDaysFromTodaysMidnight)
{
    const int64_t midnight = TodayMidnight();
    // Taken from the calendar instead of adding 86400, because a day on which the clocks change is
    // not 86400 seconds long.
    const int64_t tomorrow = QDate::currentDate().addDays(1).startOfDay().toSecsSinceEpoch();
    // Part days are cut towards zero: 13 hours ahead gives 0, and 36 hours back is -1.5 days and
    // gives -1, not -2.
    struct Case {
        const char* what;
        int64_t expiry;
        int32_t days;
    } const cases[] = {
        {"tomorrow 00:00", tomorrow, 1},
        {"later today", midnight + 13 * 3600, 0},
        {"36 hours before today's midnight", midnight - 36 * 3600, -1},
        {"ten days on", QDate::currentDate().addDays(10).startOfDay().toSecsSinceEpoch() + 60, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLSecurity* row = Option("SIM5", 'C', c.expiry, 100000);
        m_s.m_SECURITIES.AddTail(row);
        // IndexOption writes the day count into the row itself, which is why the check reads the
        // row and needs no lookup.
        m_s.IndexOption(row);
        EXPECT_EQ(row->DaysToExpiry, c.days);
    }
    m_s.IndexOption(nullptr);   // nothing to index, nothing happens
}

TEST_F(Tariffs, OptionsPairByEverythingButTheirType)
{
    // FindOption answers for market 5; the loop at the end shows the same call failing for 0, 1
    // and 4.
    m_s.m_nMarketId = 5;
    const int64_t expiry = TodayMidnight() + 30 * 86400;
    CLSecurity* call = Option("SIM5", 'C', expiry, 100000);
    CLSecurity* put = Option("SIM5", 'P', expiry, 100000);
    CLSecurity* otherStrike = Option("SIM5", 'P', expiry, 105000);
    // This put and the call below share the strike 110000 and differ in style as well as type, so
    // only the style can keep them from pairing.
    CLSecurity* otherStyle = Option("SIM5", 'P', expiry, 110000, 0x02);
    CLSecurity* callOtherStyle = Option("SIM5", 'C', expiry, 110000, 0x00);
    for (CLSecurity* row : {call, put, otherStrike, otherStyle, callOtherStyle}) {
        m_s.m_SECURITIES.AddTail(row);
        m_s.IndexOption(row);
    }
    EXPECT_EQ(m_s.FindOption(call, QLatin1Char('P')), put);
    EXPECT_EQ(m_s.FindOption(put, QLatin1Char('C')), call);
    EXPECT_EQ(m_s.FindOption(call, QLatin1Char('C')), call);
    EXPECT_EQ(m_s.FindOption(otherStrike, QLatin1Char('C')), nullptr) << "no call at that strike";
    EXPECT_EQ(m_s.FindOption(callOtherStyle, QLatin1Char('P')), nullptr) << "the style bit is part of the key";
    EXPECT_EQ(m_s.FindOption(nullptr, QLatin1Char('P')), nullptr);

    // Another market finds nothing, though the index still holds the rows.
    for (int market : {0, 1, 4}) {
        m_s.m_nMarketId = market;
        EXPECT_EQ(m_s.FindOption(call, QLatin1Char('P')), nullptr) << "market " << market;
    }
}

TEST_F(Tariffs, PlanNamesFindThePlanWithoutRegardToCaseOrTrailingBlanks)
{
    // The deleted plan goes in first, so a lookup that overlooked the deleted state would return
    // it in place of the live "vip".
    CLTariffPlan* gone = AddPlan(QStringLiteral("VIP"), true);
    CLTariffPlan* standard = AddPlan(QStringLiteral("DEFAULT"));
    CLTariffPlan* vip = AddPlan(QStringLiteral("vip"));
    // An empty name stands for DEFAULT, but an unknown one such as GOLD does not fall back to it.
    // Trailing blanks and tabs are ignored, a leading blank is not. Selector 0 passes over the
    // deleted VIP, selector 1 returns it.
    struct Case {
        QString name;
        int selector;
        CLTariffPlan* plan;
    } const cases[] = {
        {QString(), 0, standard},
        {QStringLiteral("DEFAULT"), 0, standard},
        {QStringLiteral("default \t"), 0, standard},
        {QStringLiteral(" DEFAULT"), 0, nullptr},
        {QStringLiteral("VIP"), 0, vip},
        {QStringLiteral("VIP"), 1, gone},
        {QStringLiteral("GOLD"), 0, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_s.FindTariffPlan(c.name, c.selector), c.plan) << '"' << c.name.toStdString() << "\" " << c.selector;
}

TEST_F(Tariffs, BandsAreSortedStablyFromThePlansLiveRows)
{
    AddPlan(QStringLiteral("DEFAULT"));
    AddPlan(QStringLiteral("OLD"), true);
    // The highest threshold is added first, so the rates below come out right only if the build
    // sorts.
    CLTariff* high = AddBand(QStringLiteral("DEFAULT"), 5000, 10);
    AddBand(QStringLiteral("DEFAULT"), 0, 30);
    AddBand(QStringLiteral("default "), 1000, 20);
    AddBand(QStringLiteral("DEFAULT"), 1000, 25, true);   // deleted: no band
    AddBand(QStringLiteral("DEFAULT"), 5000, 7);          // same threshold as an earlier row: after it
    AddBand(QStringLiteral("OTHER"), 0, 99);
    AddBand(QStringLiteral("OLD"), 0, 50);

    const int64_t rowSeq = m_s.m_TARIFFS.m_nRowSeq;
    // The empty name builds DEFAULT. Four rows qualify: 5000/10, 0/30, 1000/20 and 5000/7, the
    // third although its plan name is written "default ".
    m_s.BuildTariffBands(QString());
    EXPECT_EQ(m_s.m_TARIFFS.m_nRowSeq, rowSeq + 4) << "one stamp per band row";
    EXPECT_GT(high->m_nRowSeq, rowSeq);

    // The last band whose threshold does not exceed the amount gives the rate: 999 still pays 30,
    // 1000 pays 20. At 5000 two bands qualify and the later row wins with 7. Below the first
    // threshold the rate is 0.
    struct Case {
        int64_t amount;
        int32_t rate;
    } const cases[] = {{-1, 0}, {0, 30}, {999, 30}, {1000, 20}, {4999, 20}, {5000, 7}, {10000, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(m_s.GetTariffRate(QStringLiteral("DEFAULT"), c.amount), c.rate) << c.amount;

    // A plan that is not there, or only deleted, changes nothing.
    m_s.BuildTariffBands(QStringLiteral("OLD"));
    m_s.BuildTariffBands(QStringLiteral("NONE"));
    EXPECT_EQ(m_s.m_TARIFFS.m_nRowSeq, rowSeq + 4);
    // OLD does have a live band row with rate 50, but its plan is deleted, so no band was built
    // from it.
    EXPECT_EQ(m_s.GetTariffRate(QStringLiteral("OLD"), 100), 0);
    EXPECT_EQ(m_s.GetTariffRate(QStringLiteral("NONE"), 100), 0);
}

TEST_F(Tariffs, BandsOutliveTheRowsTheyWereBuiltFrom)
{
    AddPlan(QStringLiteral("DEFAULT"));
    AddBand(QStringLiteral("DEFAULT"), 0, 30);
    AddBand(QStringLiteral("DEFAULT"), 1000, 20);
    m_s.BuildTariffBands(QStringLiteral("DEFAULT"));
    // A TARIFFS block that clears the replica frees its rows; the rates read
    // until the next build are those of the last build.
    m_s.m_TARIFFS.RemoveAllRows();
    EXPECT_EQ(m_s.GetTariffRate(QString(), 1500), 20);
    // The DEFAULT plan row is still there, so this build goes ahead and replaces the old bands
    // with an empty set, unlike a build for a missing plan.
    m_s.BuildTariffBands(QString());
    EXPECT_EQ(m_s.GetTariffRate(QString(), 1500), 0) << "no bands once the plan has no rows";
}

} // namespace
