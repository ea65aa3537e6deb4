// Automation values: the type numbers clients see, texts that may be null,
// object references that keep objects alive, and dates as day counts.
#include "platform/automation/OleDate.h"
#include "platform/automation/ObjectFactory.h"
#include "platform/automation/Variant.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The smallest concrete object; its name lets a test recognise it through a base class reference.
struct Thing : AutomationObject {
    const char* ClassName() const override { return "Thing"; }
};

} // namespace

TEST(VariantTest, EachKindReportsTheTypeNumberClientsKnow)
{
    struct Case {
        Variant value;
        VarType type;
        // The numbers are those of OLE Automation's VARENUM; 0x200C is the array flag 0x2000
        // combined with 12, the variant type.
        uint16_t number;
    };
    const Case cases[] = {
        {Variant(), VarType::Empty, 0},
        {Variant::I2(-2), VarType::I2, 2},
        {Variant::I4(-4), VarType::I4, 3},
        {Variant::R8(0.5), VarType::R8, 5},
        {Variant::Date(45366.4375), VarType::Date, 7},
        {Variant::Text(QString()), VarType::BStr, 8},
        {Variant::Object({}), VarType::Dispatch, 9},
        {Variant::Bool(true), VarType::Bool, 11},
        {Variant::NullUnknownValue(), VarType::Unknown, 13},
        {Variant::UI1(255), VarType::UI1, 17},
        {Variant::I8(INT64_C(-8000000000)), VarType::I8, 20},
        {Variant::FromArray({Variant::I4(1)}), VarType::ArrayOfVariant, 0x200C},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.Type(), c.type) << c.number;
        EXPECT_EQ(uint16_t(c.value.Type()), c.number);
    }
    // Rows are picked by position: 10 is the I8 and 1 the I2, so a row inserted before them shifts
    // both. The I8 value doesn't fit in 32 bits, so a narrowing would show.
    ASSERT_NE(cases[10].value.If<int64_t>(), nullptr);
    EXPECT_EQ(*cases[10].value.If<int64_t>(), INT64_C(-8000000000));
    EXPECT_EQ(cases[1].value.If<int32_t>(), nullptr) << "an I2 is not read as an I4";
}

TEST(VariantTest, NullAndEmptyTextsDifferAndArraysCompareByElements)
{
    // QString's own == treats null and empty as equal, so Variant has to tell them apart itself.
    EXPECT_FALSE(Variant::Text(QString()) == Variant::Text(QStringLiteral("")));
    EXPECT_TRUE(Variant::Text(QString()) == Variant::Text(QString()));
    EXPECT_FALSE(Variant::I2(1) == Variant::I4(1));

    // The nested array makes the comparison go down more than one level.
    const Variant a = Variant::FromArray({Variant::Text(QStringLiteral("ID")), Variant::FromArray({Variant::I4(2)})});
    Variant b = a;
    EXPECT_TRUE(a == b);
    ASSERT_NE(b.Items(), nullptr);
    EXPECT_EQ(b.Items()->size(), 2u);
    b.Clear();
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(a.Items()->size(), 2u) << "copies are independent";
}

TEST(VariantTest, ObjectReferenceLivesAsLongAsAVariantHoldsIt)
{
    // The live count covers objects made elsewhere too, so the checks are relative to this
    // starting value.
    const int64_t liveBefore = AutomationObject::LiveCount();
    Variant copy;
    {
        ObjectRef<Thing> thing;
        ASSERT_EQ(CreateObject(thing), S_OK);
        const Variant v = Variant::Object(thing);
        copy = v;
        // The three references are thing, v and copy.
        EXPECT_EQ(thing->RefCount(), 3u);
    }
    // thing and v are gone here, so copy alone keeps the object alive.
    EXPECT_EQ(AutomationObject::LiveCount(), liveBefore + 1);
    ASSERT_NE(copy.If<ObjectRef<AutomationObject>>(), nullptr);
    EXPECT_STREQ((*copy.If<ObjectRef<AutomationObject>>())->ClassName(), "Thing");
    copy.Clear();
    EXPECT_EQ(AutomationObject::LiveCount(), liveBefore);
}

TEST(OleDateTest, PartsAndDayCountsConvertBothWays)
{
    struct Case {
        DateParts parts;
        double days;
    };
    // The whole part counts days from 1899-12-30 and the fraction is the time of day: .4375 * 24
    // is 10.5 hours, or 10:30.
    const Case cases[] = {
        {{2024, 3, 15, 10, 30, 0}, 45366.4375},
        {{1899, 12, 30, 0, 0, 0}, 0.0},
        {{1899, 12, 31, 0, 0, 0}, 1.0},
        {{1899, 12, 29, 6, 0, 0}, -1.25},  // before the origin the time still runs forward
        {{1970, 1, 1, 0, 0, 0}, 25569.0},
        {{9999, 12, 31, 0, 0, 0}, 2958465.0},
        {{100, 1, 1, 0, 0, 0}, -657434.0},
    };
    for (const Case& c : cases) {
        // NAN equals nothing, so a conversion that returns true without writing its result fails
        // the comparison below.
        double days = NAN;
        ASSERT_TRUE(OleDateFromParts(c.parts, days)) << c.days;
        EXPECT_DOUBLE_EQ(days, c.days);
        DateParts back;
        // Converts the table's value, not the one just computed, so each direction is checked on
        // its own.
        ASSERT_TRUE(PartsFromOleDate(c.days, back)) << c.days;
        EXPECT_EQ(back, c.parts) << c.days;
    }

    DateParts p;
    // 86399.6 seconds is 23:59:59.6 on 15 March; rounding gives 24:00:00, which must become
    // midnight of the 16th.
    ASSERT_TRUE(PartsFromOleDate(45366.0 + 86399.6 / 86400.0, p));
    EXPECT_EQ(p, (DateParts{2024, 3, 16, 0, 0, 0})) << "rounded to the second, carried into the next day";

    double days = 0;
    // Refused in turn: a day the month lacks, a year below 100 and hour 24, which isn't carried
    // into the next day.
    EXPECT_FALSE(OleDateFromParts({2024, 2, 30, 0, 0, 0}, days));
    EXPECT_FALSE(OleDateFromParts({99, 12, 31, 0, 0, 0}, days));
    EXPECT_FALSE(OleDateFromParts({2024, 1, 1, 24, 0, 0}, days));
    // One day past 9999-12-31, the last day in the table above.
    EXPECT_FALSE(PartsFromOleDate(2958466.0, p));
    EXPECT_FALSE(PartsFromOleDate(NAN, p));
}
