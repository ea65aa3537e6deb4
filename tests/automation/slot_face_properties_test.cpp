// The client entry object's slot properties over real sessions: what each
// get reads, when a put fires PropertyChanged and what the event carries,
// and what a SlotID of no slot gives.
#include "automation/SlotFace.h"
#include "platform/automation/ObjectFactory.h"
#include "session/GatewayClient.h"
#include "session/Login.h"
#include "session/Request.h"
#include "session/RequestSocket.h"
#include "support/SessionTerminal.h"
#include "tests/core/support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

// A put goes through the face to the session of slot 0, and the tests follow it to the matching
// get, the session's own fields, the host's records and the sink's event lines. The get gives what
// the session kept while the event carries what the client passed, so the two can differ, and
// several tests check both sides. Sessions are made for slots 0 and 1 of 32, which leaves ids such
// as 5 and 31 in range but without one. The sink gathers events until cleared, so tests that look
// at one step alone clear it first.
class SlotFacePropertiesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Borrowed from the terminal, which is declared before this pointer and outlives its use
        // in the tests.
        session = &term.Session(0);
        term.Session(1);
        ASSERT_EQ(CreateObject(face), S_OK);
        uint32_t cookie = 0;
        ASSERT_EQ(face->Advise(sink, &cookie), S_OK);
    }

    // Thirty-two slots make 31 the highest id, the value get_MaxSlotID is checked against.
    fake::SessionTerminal term{32};
    CRequestSocket* session = nullptr;
    ObjectRef<CSlotFace> face;
    std::shared_ptr<fake::FaceSink> sink = std::make_shared<fake::FaceSink>();
};

TEST_F(SlotFacePropertiesTest, CaptionIsKeptTrimmedWhileTheEventCarriesTheTextAsGiven)
{
    EXPECT_EQ(face->put_Caption(0, QStringLiteral("  A  ")), S_OK);
    QString caption;
    EXPECT_EQ(face->get_Caption(0, &caption), S_OK);
    EXPECT_EQ(caption, u"A");
    EXPECT_EQ(sink->Lines(),
              QStringList{QStringLiteral("PropertyChanged(%1,0,\"Caption\",\"  A  \")").arg(face->OpenID())});
    // The slot's row, window titles and the slot selector were renewed.
    EXPECT_TRUE(term.host.Calls().contains(QStringLiteral("titles 0")));
    EXPECT_TRUE(term.host.Calls().contains(QStringLiteral("slot combo")));

    // Both records are emptied, so the checks below see only the second put. "A" equals the
    // trimmed text already kept, so it must cause neither an event nor a renewal of titles.
    sink->Clear();
    term.host.ClearCalls();
    EXPECT_EQ(face->put_Caption(0, QStringLiteral("A")), S_OK);
    EXPECT_TRUE(sink->Lines().isEmpty());
    EXPECT_TRUE(term.host.Calls().isEmpty());
}

TEST_F(SlotFacePropertiesTest, PutsFireOnChangeOrAlwaysAsEachPropertySays)
{
    // Each put runs twice with the same value. One event means the property fires only on a
    // change, so the value must differ from the starting one; two events mean it fires on every
    // put.
    struct Case {
        const char* name;
        std::function<HResult()> put;
        int eventsAfterTwoPuts;
    };
    // AppVisible has to stay last: the check after the loop reads the lines that its round leaves
    // in the sink.
    const Case cases[] = {
        {"Server", [&] { return face->put_Server(0, QStringLiteral("127.0.0.1:7800")); }, 1},
        {"Login", [&] { return face->put_Login(0, QStringLiteral("trader")); }, 1},
        {"KeyName", [&] { return face->put_KeyName(0, QStringLiteral("pubkey")); }, 1},
        {"Filter1", [&] { return face->put_Filter1(0, QStringLiteral("EQBR")); }, 1},
        {"Depth", [&] { return face->put_Depth(0, 20); }, 1},
        {"MaxOrderbookSize", [&] { return face->put_MaxOrderbookSize(0, 50); }, 1},
        {"Description", [&] { return face->put_Description(0, QStringLiteral("desk 3")); }, 1},
        {"Timer2", [&] { return face->put_Timer2(0, 2500); }, 1},
        {"NoResponseTimeout", [&] { return face->put_NoResponseTimeout(0, 0); }, 2},
        {"LockedRefresh", [&] { return face->put_LockedRefresh(0, -1); }, 2},
        {"AppVisible", [&] { return face->put_AppVisible(-1); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink->Clear();
        EXPECT_EQ(c.put(), S_OK);
        EXPECT_EQ(c.put(), S_OK);
        const QStringList lines = sink->Lines();
        // An assertion and not an expectation, because lines[0] is read next and must exist.
        ASSERT_EQ(lines.size(), c.eventsAfterTwoPuts) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("\"%1\"").arg(QLatin1String(c.name))));
    }
    // AppVisible names no slot.
    EXPECT_TRUE(sink->Lines()[0].startsWith(QStringLiteral("PropertyChanged(%1,-1,").arg(face->OpenID())));
}

TEST_F(SlotFacePropertiesTest, FlagsReadOneAndTheEventCarriesTheValueAsGiven)
{
    // -1 is the automation value for true. The session keeps it as 1, which the get returns, while
    // the event still shows I2 -1.
    EXPECT_EQ(face->put_Protected(0, -1), S_OK);
    int16_t flag = 0;
    EXPECT_EQ(face->get_Protected(0, &flag), S_OK);
    EXPECT_EQ(flag, 1);
    // value(0) gives an empty string when no event came, so a missing event fails the comparison
    // without an index out of range.
    EXPECT_EQ(sink->Lines().value(0), QStringLiteral("PropertyChanged(%1,0,\"Protected\",I2 -1)").arg(face->OpenID()));
    // Another true value is no change.
    EXPECT_EQ(face->put_Protected(0, 1), S_OK);
    // Still the one event of the first put: -1 and 1 are compared as flags, not as numbers.
    EXPECT_EQ(sink->Lines().size(), 1);

    // The same holds for a number that is neither 1 nor -1: 2 is stored and read as 1.
    EXPECT_EQ(face->put_LockedRefresh(0, 2), S_OK);
    EXPECT_EQ(face->get_LockedRefresh(0, &flag), S_OK);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(session->m_bLockedRefresh, 1);
}

TEST_F(SlotFacePropertiesTest, ATimerPutAtItsValueLeavesTheRefreshModeAlone)
{
    // Neither timer selected and the slot current: applying the refresh
    // mode puts the slot's refresh indicator out.
    session->m_bFastRefresh = 0;
    session->m_bSlowRefresh = 0;
    term.env.m_host.m_nCurrentSlot = 0;
    // The icon records and the change count serve as markers for the refresh mode being applied:
    // both must stand still after the first put and grow after the second.
    const size_t icons = term.env.m_host.m_connectionIcons.size();
    const int changes = session->m_nChangeCount.load();

    // Puts back the value the session already has, whatever its default is, so the test does not
    // depend on that number.
    EXPECT_EQ(face->put_Timer1(0, session->m_nPeriod1), S_OK);
    EXPECT_TRUE(sink->Lines().isEmpty());
    EXPECT_EQ(term.env.m_host.m_connectionIcons.size(), icons);
    EXPECT_EQ(session->m_nChangeCount.load(), changes);

    // Must differ from the session's starting period, or this put would be no change either.
    EXPECT_EQ(face->put_Timer1(0, 750), S_OK);
    EXPECT_EQ(session->m_nPeriod1, 750);
    EXPECT_EQ(sink->Lines(), QStringList{QStringLiteral("PropertyChanged(%1,0,\"Timer1\",750)").arg(face->OpenID())});
    EXPECT_GT(term.env.m_host.m_connectionIcons.size(), icons);
    EXPECT_GT(session->m_nChangeCount.load(), changes);
}

TEST_F(SlotFacePropertiesTest, NoResponseTimeoutEnablesWithAPositiveValueAndDisablesKeepingTheTime)
{
    EXPECT_EQ(face->put_NoResponseTimeout(0, 45), S_OK);
    int32_t value = 0;
    EXPECT_EQ(face->get_NoResponseTimeout(0, &value), S_OK);
    EXPECT_EQ(value, 45);
    // A value that is not positive switches the timeout off. The get then answers 0, though the
    // session still holds the 45 seconds set before, as the last check shows.
    EXPECT_EQ(face->put_NoResponseTimeout(0, -5), S_OK);
    EXPECT_EQ(face->get_NoResponseTimeout(0, &value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(session->m_nNoResponseReconnect, 45);
}

TEST_F(SlotFacePropertiesTest, FieldNamesChangeFiresThePropertyThenTheFormatOfTheNewList)
{
    QString names;
    EXPECT_EQ(face->get_FieldNames(0, &names), S_OK);
    EXPECT_EQ(names, u"*");
    // 31 is the last id in range, so the refusal comes from the empty slot and not from the range.
    EXPECT_EQ(face->get_FieldNames(31, &names), S_FALSE) << "slot 31 has no session in this terminal";

    // Mixes a comma with a space and a semicolon, and both must separate names. The formats follow
    // the order of the list: State as %s, ID as %d, Login as %s.
    EXPECT_EQ(face->put_FieldNames(0, QStringLiteral("State, ID;Login")), S_OK);
    const int id = face->OpenID();
    EXPECT_EQ(sink->Lines(), (QStringList{
                                 QStringLiteral("PropertyChanged(%1,0,\"FieldNames\",\"State, ID;Login\")").arg(id),
                                 QStringLiteral("Format(%1,0,[\"%s\",\"%d\",\"%s\"])").arg(id),
                             }));
    sink->Clear();
    // A list that names no status field fires the property, and no format.
    EXPECT_EQ(face->put_FieldNames(0, QStringLiteral("Nothing")), S_OK);
    EXPECT_EQ(sink->Names(), QStringList{QStringLiteral("PropertyChanged")});
}

// Takes a login reply built by hand along the path of a real one: the header text is parsed,
// ReadAcceptedLogin turns it into LoginValues, and ApplyLogin stores these in the session, from
// which the gets read.
TEST_F(SlotFacePropertiesTest, LoginReplyValuesAreReadAsTheSessionKeepsThem)
{
    CReply reply;
    reply.m_sText = QStringLiteral(
        "TimeZone: -10800\nSubscribed: 65537\nVersion: 6.1\nServer: MICEX\nBrokerRef: R1/desk\n"
        "IcebergSupport: 1\nIcebergMaxHiddenRatio: 9\nIcebergMinVisibleValue: 2.5\n");
    reply.ParseHeaders();
    // Set on the reply directly, since the session id is not among the headers in the text.
    reply.m_nSessionID = 4711;
    CGatewayClient client;
    LoginValues values;
    ASSERT_TRUE(ReadAcceptedLogin(client, values, reply));
    session->ApplyLogin(values);

    int32_t number = 0;
    EXPECT_EQ(face->get_ServerTimeZone(0, &number), S_OK);
    // The header gives seconds with the opposite sign: -10800 / 3600 is -3, which is read as 3.
    EXPECT_EQ(number, 3);
    EXPECT_EQ(face->get_SessionID(0, &number), S_OK);
    EXPECT_EQ(number, 4711);
    EXPECT_EQ(face->get_IcebergMaxHiddenRatio(0, &number), S_OK);
    EXPECT_EQ(number, 9);
    int16_t subscribed = 0;
    EXPECT_EQ(face->get_Subscribed(0, &subscribed), S_OK);
    // 65537 is 65536 + 1, so cutting it to 16 bits leaves 1.
    EXPECT_EQ(subscribed, 1) << "the low 16 bits of the value";
    double ratio = 0;
    EXPECT_EQ(face->get_IcebergMinVisibleValue(0, &ratio), S_OK);
    EXPECT_DOUBLE_EQ(ratio, 2.5);
    QString text;
    EXPECT_EQ(face->get_ServerVersion(0, &text), S_OK);
    EXPECT_EQ(text, u"6.1");
    EXPECT_EQ(face->get_ServerType(0, &text), S_OK);
    EXPECT_EQ(text, u"MICEX");
    EXPECT_EQ(face->get_BrokerRef(0, &text), S_OK);
    EXPECT_EQ(text, u"R1/desk");
    Variant time;
    EXPECT_EQ(face->get_SystemTime(0, &time), S_OK);
    EXPECT_TRUE(time.IsEmpty()) << "no server time yet";
}

TEST_F(SlotFacePropertiesTest, StartTimeFiresOnlyForAnotherTimeAndCarriesTheVariantAsGiven)
{
    // Passed as text, which the session turns into a time. The event must show this text unchanged
    // and not a date formatted anew.
    const Variant text = Variant::Text(QStringLiteral("15.3.2024 10:30:00"));
    EXPECT_EQ(face->put_StartTime(0, text), S_OK);
    EXPECT_NE(session->m_nStartTime, 0);
    Variant read;
    EXPECT_EQ(face->get_StartTime(0, &read), S_OK);
    EXPECT_EQ(read.Type(), VarType::Date);
    // The type differs from the first put but the time does not, so the single line expected below
    // proves that times are compared, not variants.
    EXPECT_EQ(face->put_StartTime(0, read), S_OK) << "the same time as a date";
    EXPECT_EQ(sink->Lines(),
              QStringList{QStringLiteral("PropertyChanged(%1,0,\"StartTime\",\"15.3.2024 10:30:00\")").arg(face->OpenID())});
}

TEST_F(SlotFacePropertiesTest, ASlotIdOfNoSlotLeavesTheOutValueAndGivesFalse)
{
    int32_t maxId = 0;
    EXPECT_EQ(face->get_MaxSlotID(&maxId), S_OK);
    EXPECT_EQ(maxId, 31);

    // 32 and -1 are outside the range, 5 is inside it without a session; all three must behave
    // alike.
    for (const int32_t slot : {32, -1, 5}) {
        SCOPED_TRACE(slot);
        // Marker values that a get would overwrite, so that after the S_FALSE results it shows
        // whether anything was written.
        QString text = QStringLiteral("untouched");
        int32_t number = -7;
        int16_t flag = -7;
        Variant date = Variant::I4(-7);
        EXPECT_EQ(face->get_Caption(slot, &text), S_FALSE);
        EXPECT_EQ(face->get_State(slot, &text), S_FALSE);
        EXPECT_EQ(face->get_FieldNames(slot, &text), S_FALSE);
        EXPECT_EQ(face->get_Timer1(slot, &number), S_FALSE);
        EXPECT_EQ(face->get_Protected(slot, &flag), S_FALSE);
        EXPECT_EQ(face->get_StartTime(slot, &date), S_FALSE);
        EXPECT_EQ(face->put_Caption(slot, QStringLiteral("X")), S_FALSE);
        EXPECT_EQ(text, u"untouched");
        EXPECT_EQ(number, -7);
        EXPECT_EQ(flag, -7);
        EXPECT_EQ(date, Variant::I4(-7));

        // These two differ from the gets above: they return S_OK and write a value even without a
        // slot, 0 for the UID and the fixed list for the names. They run after the marker checks
        // because they overwrite number and text.
        EXPECT_EQ(face->get_UID(slot, &number), S_OK);
        EXPECT_EQ(number, 0);
        EXPECT_EQ(face->get_AllFieldNames(slot, &text), S_OK);
        EXPECT_EQ(text, u"ID,Caption,Server,Login,State,TotalIn,TotalOut,RealIn,RealOut,Connects");
    }
    EXPECT_TRUE(sink->Lines().isEmpty());
    EXPECT_EQ(face->get_Caption(0, nullptr), E_POINTER);
    // Slot 32 alone would give S_OK here, so E_POINTER shows that the pointer is checked even when
    // there is no slot.
    EXPECT_EQ(face->get_UID(32, nullptr), E_POINTER);
}

TEST_F(SlotFacePropertiesTest, UidCountsTheSlotsRowRefreshes)
{
    int32_t before = 0;
    EXPECT_EQ(face->get_UID(0, &before), S_OK);
    // A changed server text renews the slot's row once, hence exactly one step in the count; the
    // starting count itself is not assumed.
    face->put_Server(0, QStringLiteral("elsewhere"));
    int32_t after = 0;
    EXPECT_EQ(face->get_UID(0, &after), S_OK);
    EXPECT_EQ(after, before + 1);
}

} // namespace
