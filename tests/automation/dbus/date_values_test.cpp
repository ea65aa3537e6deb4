// Dates a client puts, over the bus: every date of the contracts (the
// record objects' date properties, the time properties of the slot and
// table objects, the entry object's time setters, a stop order's end) takes
// a day count or a text of a date and time; anything else is answered
// InvalidArgs and the date reads as it did. A typo used to be taken for
// 1 January 2000, and "12.5" for 12 May 2000, each reported as success.
#include "BusFixture.h"

#include "automation/dbus/factoryproxy.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using namespace bus;

namespace {

const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString kPrefix = QStringLiteral("org.vormlink.Terminal.");

// Day counts (UTC, the terminal's zone here).
constexpr double k15March1030 = 45366.4375;    // 15.03.2024 10:30
constexpr double k16March1100 = 45367.458333333336;
constexpr double k17March = 45368.0;
constexpr double k18March = 45369.0;

// The date properties of the record objects, by class, as clients know them.
const std::map<QString, QStringList> kRecordDates = {
    {QStringLiteral("SfxSecurity"),
     {QStringLiteral("PrevDate"), QStringLiteral("NextCoupon"), QStringLiteral("ModTime"), QStringLiteral("ExecTerm"),
      QStringLiteral("Time"), QStringLiteral("MatDate"), QStringLiteral("BuyBackDate"), QStringLiteral("Cancellation"),
      QStringLiteral("SettleDate"), QStringLiteral("MinCurrLastTime")}},
    {QStringLiteral("SfxOrder"), {QStringLiteral("Time"), QStringLiteral("EndTime")}},
    {QStringLiteral("SfxTrade"), {QStringLiteral("TradeTime")}},
    {QStringLiteral("SfxMessage"), {QStringLiteral("Time")}},
    {QStringLiteral("SfxNews"), {QStringLiteral("Time")}},
};
// The time properties of the other objects (of the contract's type "v").
const std::map<QString, QStringList> kObjectTimes = {
    {QStringLiteral("Slot"), {QStringLiteral("StartTime"), QStringLiteral("EndTime")}},
    {QStringLiteral("SlotTable"), {QStringLiteral("StartTime"), QStringLiteral("EndTime")}},
};

QVariant Wrapped(const QVariant& v)
{
    return QVariant::fromValue(QDBusVariant(v));
}

// Values that name no date: texts that are none, numbers of no date the
// terminal can keep, and a truth value.
const std::vector<std::pair<const char*, QVariant>> kNoDates = {
    {"'abc'", QStringLiteral("abc")},
    {"'12.5'", QStringLiteral("12.5")},
    {"'45366.4375'", QStringLiteral("45366.4375")},
    {"''", QString()},
    {"'31.02.2024'", QStringLiteral("31.02.2024")},
    {"'15.03.2024 25:00'", QStringLiteral("15.03.2024 25:00")},
    {"'2024-03-15x'", QStringLiteral("2024-03-15x")},
    {"1.0 (31.12.1899)", 1.0},
    {"-3.5", -3.5},
    {"true", true},
};
// Values that do, and the day count each reads back as.
const std::vector<std::tuple<const char*, QVariant, double>> kDates = {
    {"'16.03.2024 11:00:00'", QStringLiteral("16.03.2024 11:00:00"), k16March1100},
    {"'2024-03-17'", QStringLiteral("2024-03-17"), k17March},
    {"45369 as an integer", 45369, k18March},
    {"45366.4375", k15March1030, k15March1030},
};

// A date as its day count; nothing (an empty array) is day 0.
double DayCount(const QVariant& value)
{
    const QVariant plain = Plain(value);
    if (plain.userType() == QMetaType::QVariantList && plain.toList().isEmpty())
        return 0;
    bool ok = false;
    const double days = plain.toDouble(&ok);
    return ok ? days : std::nan("");
}

class DateValues : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Day counts read back as the terminal's local time: one zone for both.
        qputenv("TZ", "UTC");
        s_gateway = StartGateway(0).release();
        ASSERT_NE(s_gateway, nullptr);
        WriteProfile(s_gateway->Port());
        s_terminal = new Terminal;
        ASSERT_TRUE(s_terminal->Start()) << "the terminal did not take the name";
    }
    static void TearDownTestSuite()
    {
        if (s_terminal)
            s_terminal->Stop();
        delete s_terminal;
        s_terminal = nullptr;
        if (s_gateway)
            s_gateway->Stop();
        delete s_gateway;
        s_gateway = nullptr;
    }

    QString Create(const QString& cls) { return CreateObjectPath(m_factory, cls); }
    static QDBusMessage Call(const QString& path, const QString& iface, const QString& method, const QVariantList& args)
    {
        return CallMethod(path, iface, method, args);
    }
    static QDBusMessage Set(const QString& path, const QString& cls, const QString& name, const QVariant& value)
    {
        return Call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                    {kPrefix + cls, name, Wrapped(value)});
    }
    static double Get(const QString& path, const QString& cls, const QString& name)
    {
        const QDBusMessage got = Call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                      {kPrefix + cls, name});
        EXPECT_EQ(got.type(), QDBusMessage::ReplyMessage) << got.errorName().toStdString();
        return DayCount(got.arguments().value(0));
    }

    // Puts every value into the date through `put` and reads it through
    // `get`: refusals keep the date, dates are taken.
    static void CheckDate(const std::function<QDBusMessage(const QVariant&)>& put, const std::function<double()>& get)
    {
        const QDBusMessage first = put(k15March1030);
        ASSERT_EQ(first.type(), QDBusMessage::ReplyMessage) << first.errorName().toStdString();
        ASSERT_NEAR(get(), k15March1030, 1e-6);
        for (const auto& [what, value] : kNoDates) {
            SCOPED_TRACE(what);
            EXPECT_EQ(put(value).errorName().toStdString(), kInvalidArgs.toStdString());
            EXPECT_NEAR(get(), k15March1030, 1e-6) << "the date stays as it was";
        }
        for (const auto& [what, value, days] : kDates) {
            SCOPED_TRACE(what);
            const QDBusMessage taken = put(value);
            EXPECT_EQ(taken.type(), QDBusMessage::ReplyMessage) << taken.errorName().toStdString();
            EXPECT_NEAR(get(), days, 1e-6);
        }
        // Day 0 is no date, as the terminal reads one.
        EXPECT_EQ(put(0.0).type(), QDBusMessage::ReplyMessage);
        EXPECT_EQ(get(), 0.0);
    }

    static inline gateway::CLocalGateway* s_gateway = nullptr;
    static inline Terminal* s_terminal = nullptr;
    VlFactoryProxy m_factory{kService, kRoot, Bus()};
};

TEST_F(DateValues, EveryDatePropertyTakesOnlyADayCountOrADateText)
{
    std::map<QString, QStringList> all = kRecordDates;
    all.insert(kObjectTimes.begin(), kObjectTimes.end());
    for (const auto& [cls, names] : all) {
        const QString path = Create(cls);
        ASSERT_FALSE(path.isEmpty()) << cls.toStdString();
        for (const QString& name : names) {
            SCOPED_TRACE((cls + u'.' + name).toStdString());
            CheckDate([&](const QVariant& v) { return Set(path, cls, name, v); },
                      [&] { return Get(path, cls, name); });
        }
    }
}

// The entry object's setters of a slot's times, a method each.
TEST_F(DateValues, TheEntryObjectsTimeSettersTakeOnlyDates)
{
    const QString face = Create(QStringLiteral("SlotFace"));
    ASSERT_FALSE(face.isEmpty());
    const QString iface = kPrefix + QStringLiteral("SlotFace");
    for (const QString& name : {QStringLiteral("StartTime"), QStringLiteral("EndTime")}) {
        SCOPED_TRACE(name.toStdString());
        CheckDate([&](const QVariant& v) { return Call(face, iface, QStringLiteral("Set") + name, {0, Wrapped(v)}); },
                  [&] {
                      const QDBusMessage got = Call(face, iface, QStringLiteral("Get") + name, {0});
                      EXPECT_EQ(got.type(), QDBusMessage::ReplyMessage) << got.errorName().toStdString();
                      return DayCount(got.arguments().value(1));
                  });
    }
}

// A stop order whose end names no date is refused before anything is sent;
// one with a date goes on to the usual checks (here: no such security).
TEST_F(DateValues, AStopOrderWithAnEndThatIsNoDateIsRefused)
{
    const QString slot = Create(QStringLiteral("Slot"));
    ASSERT_FALSE(slot.isEmpty());
    auto stopOrder = [&](const QVariant& end) {
        return Call(slot, kPrefix + QStringLiteral("Slot"), QStringLiteral("AddStopOrder"),
                    {QStringLiteral("ACC"), QStringLiteral("B"), QStringLiteral("L"), QStringLiteral("S"),
                     QStringLiteral(" "), QStringLiteral("P"), QStringLiteral("NONE"), QStringLiteral("NONE"),
                     QString(), QStringLiteral("P"), Wrapped(end), 10.0, 11.0, 1, QString(), QString()});
    };
    for (const auto& [what, value] : kNoDates) {
        SCOPED_TRACE(what);
        EXPECT_EQ(stopOrder(value).errorName().toStdString(), kInvalidArgs.toStdString());
    }
    for (const auto& [what, value, days] : kDates) {
        SCOPED_TRACE(what);
        const QDBusMessage answer = stopOrder(value);
        EXPECT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorName().toStdString();
    }
}

// The lists above are every date the contracts hold: of the record
// objects' writable numbers only these take a date's text, and the other
// objects have no further writable value of a variant type.
TEST_F(DateValues, TheDatesCheckedAreEveryDateOfTheContracts)
{
    for (const QString& cls : {QStringLiteral("SfxBoard"), QStringLiteral("SfxSecurity"), QStringLiteral("SfxOrder"),
                               QStringLiteral("SfxTrade"), QStringLiteral("SfxIndex"), QStringLiteral("SfxMessage"),
                               QStringLiteral("SfxNews"), QStringLiteral("SfxFirm"), QStringLiteral("SfxPositions"),
                               QStringLiteral("SfxClient"), QStringLiteral("Slot"), QStringLiteral("SlotTable"),
                               QStringLiteral("Slots"), QStringLiteral("SlotTables"), QStringLiteral("SlotFace")}) {
        SCOPED_TRACE(cls.toStdString());
        const bool record = cls.startsWith(QLatin1String("Sfx"));
        const QStringList expected = record ? kRecordDates.count(cls) ? kRecordDates.at(cls) : QStringList()
                                            : kObjectTimes.count(cls) ? kObjectTimes.at(cls) : QStringList();
        const QString path = Create(cls);
        ASSERT_FALSE(path.isEmpty());
        QStringList dates;
        QXmlStreamReader reader(ContractFile(cls));
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("property"))
                continue;
            const auto a = reader.attributes();
            if (a.value(QLatin1String("access")) != QLatin1String("readwrite"))
                continue;
            const QString name = a.value(QLatin1String("name")).toString();
            const QString type = a.value(QLatin1String("type")).toString();
            if (record && type == QLatin1String("d")) {
                // A date takes a date's text; any other number refuses a text.
                const QDBusMessage set = Set(path, cls, name, QStringLiteral("15.03.2024"));
                if (set.type() == QDBusMessage::ReplyMessage)
                    dates << name;
                else
                    EXPECT_EQ(set.errorName().toStdString(), kInvalidArgs.toStdString()) << name.toStdString();
            } else if (!record && type == QLatin1String("v")) {
                dates << name;
            }
        }
        EXPECT_EQ(QSet<QString>(dates.begin(), dates.end()), QSet<QString>(expected.begin(), expected.end()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (const int code = RunUnderPrivateBus(argc, argv); code >= 0)
        return code;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
