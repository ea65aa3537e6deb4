// The client entry object's slot control over real sessions: Open, Close,
// Connect, Disconnect, SelectTimer, GetSlot and the window requests.
#include "automation/ObjectLists.h"
#include "automation/SfeResult.h"
#include "automation/Slot.h"
#include "automation/SlotFace.h"
#include "platform/Profile.h"
#include "platform/automation/ObjectFactory.h"
#include "session/PasswordDigest.h"
#include "session/RequestSocket.h"
#include "support/SessionTerminal.h"
#include "tests/core/support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

// Each test starts with a terminal of eight slots, of which 0, 1 and 7 have sessions, and one sink
// advised on a new face object. A test calls the face as a client would, then looks at the
// HResult, the SFE code written through the out pointer, and the traces left in the sink, the
// session or the host's call list. The two results are separate: most refusals here return S_OK
// and tell the reason only in the SFE code. States are set by hand without a gateway, and the
// tests that do so return slot 0 to SS_DISCONNECTED at their end.
class SlotFaceMethodsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Ids 5 and 6 lie within the eight slots but get no session; the wrong-slot checks below
        // depend on that gap.
        for (int slot : {0, 1, 7})
            term.Session(slot);
        ASSERT_EQ(CreateObject(face), S_OK);
        uint32_t cookie = 0;
        ASSERT_EQ(face->Advise(sink, &cookie), S_OK);
        // The id appears in every event line, so it is read once here, before a test builds its
        // expected text.
        id = face->OpenID();
    }

    // Fills the face's OpenID into the %1 place: with id 3, "Closed(%1,1)" becomes "Closed(3,1)".
    // It is of use only after SetUp has read the id.
    QString Line(const char* format) const { return QString::fromLatin1(format).arg(id); }

    // Declared before the face, so it is destroyed after it and the fixture's reference to the
    // face is released while the terminal still exists.
    fake::SessionTerminal term{8};
    ObjectRef<CSlotFace> face;
    std::shared_ptr<fake::FaceSink> sink = std::make_shared<fake::FaceSink>();
    int id = 0;
};

TEST_F(SlotFaceMethodsTest, OpenFiresOpenedAndTheFormatAndSynchronizedOnlyForAReadySlot)
{
    // One printf format per slot field, in the order ID, Caption, Server, Login, State, the four
    // traffic totals as 64-bit numbers, then Connects.
    const QString tenFormats = QStringLiteral(
        "[\"%d\",\"%s\",\"%s\",\"%s\",\"%s\",\"%I64d\",\"%I64d\",\"%I64d\",\"%I64d\",\"%d\"]");
    struct Case {
        int state;
        QStringList expected;
    };
    const Case cases[] = {
        {SS_READY,
         {Line("Opened(%1,0)"), Line("Format(%1,0,") + tenFormats + u')', Line("Synchronized(%1,0)")}},
        {SS_DISCONNECTED, {Line("Opened(%1,0)"), Line("Format(%1,0,") + tenFormats + u')'}},
        {SS_LOADING_MTE, {Line("Opened(%1,0)"), Line("Format(%1,0,") + tenFormats + u')'}},
    };
    // The slot is not closed between cases, so the second and third also show that a repeated Open
    // succeeds and fires Opened and Format again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // Cleared before SetState, not after it: the exact comparison below therefore also shows
        // that setting the state fires nothing by itself.
        sink->Clear();
        term.Session(0).SetState(c.state);
        int32_t code = -1;
        EXPECT_EQ(face->Open(0, &code), S_OK);
        EXPECT_EQ(code, SFE_OK);
        EXPECT_EQ(sink->Lines(), c.expected);
        EXPECT_TRUE(face->IsSlotOpened(0));
    }
    term.Session(0).SetState(SS_DISCONNECTED);
}

TEST_F(SlotFaceMethodsTest, CloseOfANeverOpenedSlotStillFiresClosed)
{
    // Slot 1 has a session but was never opened. Close does not treat that as an error, so a
    // client gets its Closed event either way.
    int32_t code = -1;
    EXPECT_EQ(face->Close(1, &code), S_OK);
    EXPECT_EQ(code, SFE_OK);
    EXPECT_EQ(sink->Lines(), QStringList{Line("Closed(%1,1)")});
    EXPECT_FALSE(face->IsSlotOpened(1));
}

// Covers both kinds of bad id: 5 is in range but has no session, while -1 and 8 lie outside 0 to
// 7.
TEST_F(SlotFaceMethodsTest, MethodsOnASlotIdOfNoSlot)
{
    int32_t code = -1;
    QString text;
    EXPECT_EQ(face->Open(5, &code), S_OK);
    EXPECT_EQ(code, SFE_WRONGSLOTID);
    // Reset before each call; otherwise the SFE_WRONGSLOTID of the call before would satisfy the
    // next check even if nothing were written.
    code = -1;
    EXPECT_EQ(face->Close(-1, &code), S_OK);
    EXPECT_EQ(code, SFE_WRONGSLOTID);
    code = -1;
    EXPECT_EQ(face->Connect(8, QStringLiteral("h"), QStringLiteral("l"), QStringLiteral("p"), &text, &code), S_OK);
    EXPECT_EQ(code, SFE_WRONGSLOTID);
    EXPECT_EQ(text, u"Wrong Slot ID");
    code = -1;
    EXPECT_EQ(face->SelectTimer(8, 1, &code), S_OK);
    EXPECT_EQ(code, SFE_WRONGSLOTID);
    EXPECT_TRUE(sink->Lines().isEmpty());

    // GetSlot has no SFE code, so the refusal is the HResult itself. It also overwrites the out
    // value: the I4 put in here comes back with type Unknown.
    Variant slot = Variant::I4(3);
    EXPECT_EQ(face->GetSlot(5, &slot), E_INVALIDARG);
    EXPECT_EQ(slot.Type(), VarType::Unknown);
    EXPECT_EQ(face->Open(0, nullptr), E_POINTER);
    EXPECT_EQ(face->Connect(0, QString(), QString(), QString(), nullptr, &code), E_POINTER);
}

TEST_F(SlotFaceMethodsTest, ConnectOnASlotThatIsNotDisconnectedChangesNothing)
{
    CRequestSocket& s = term.Session(0);
    // A known old value, so that a write made before the state check would show in the session;
    // the profile entry below is the same check for the stored settings.
    s.m_strServer = QStringLiteral("old:7800");
    s.SetState(SS_READY);
    int32_t code = -1;
    QString text;
    EXPECT_EQ(face->Connect(0, QStringLiteral("new:7800"), QStringLiteral("me"), QStringLiteral("pw"), &text, &code),
              S_OK);
    EXPECT_EQ(code, SFE_ALREADYCONNECTED);
    EXPECT_EQ(text, GetSfeMessage(SFE_ALREADYCONNECTED));
    EXPECT_EQ(s.m_strServer, u"old:7800");
    EXPECT_FALSE(term.env.m_profile->HasEntry(QStringLiteral("Initialization\\00"), QStringLiteral("RemoteServer")));
    s.SetState(SS_DISCONNECTED);
}

TEST_F(SlotFaceMethodsTest, ConnectWritesTheConnectionValuesKeepsTheDigestInMemoryAndStartsTheSession)
{
    // The section ends in the slot number as two digits: slot 7 gives "07", slot 1 gives "01".
    struct Case {
        int slot;
        const char* password;
        const char* section;
    };
    // The port is one nobody listens on: the worker's attempts fail until
    // the session is closed.
    for (const Case& c : {Case{7, "secret", "Initialization\\07"}, Case{1, "", "Initialization\\01"}}) {
        SCOPED_TRACE(c.slot);
        CRequestSocket& s = term.Session(c.slot);
        // The address passed to Connect names no port, so the session's own port 1 must stay and
        // be the one written as RemotePort. The secure flag and key name are likewise no arguments
        // of Connect and reach the profile from the session.
        s.m_nRemotePort = 1;
        s.m_bSecureConnection = 1;
        s.m_strPublicKeyName = QStringLiteral("key.dat");
        int32_t code = -1;
        QString text;
        EXPECT_EQ(face->Connect(c.slot, QStringLiteral("127.0.0.1"), QStringLiteral("trader"),
                                QString::fromLatin1(c.password), &text, &code),
                  S_OK);
        EXPECT_EQ(code, SFE_OK);
        EXPECT_EQ(text, GetSfeMessage(SFE_OK));

        const CProfile& profile = *term.env.m_profile;
        const QString section = QString::fromLatin1(c.section);
        EXPECT_EQ(profile.GetProfileString(section, QStringLiteral("RemoteServer")), u"127.0.0.1");
        EXPECT_EQ(profile.GetProfileInt(section, QStringLiteral("RemotePort"), 0), 1);
        EXPECT_EQ(profile.GetProfileString(section, QStringLiteral("Login")), u"trader");
        EXPECT_EQ(profile.GetProfileInt(section, QStringLiteral("SecureConnection"), 0), 1);
        EXPECT_EQ(profile.GetProfileString(section, QStringLiteral("PublicKeyName")), u"key.dat");
        EXPECT_FALSE(profile.HasEntry(section, QStringLiteral("Pass")));

        // The empty password of the second case is hashed as well, so it too must leave a 16-byte
        // digest and not an empty one.
        QByteArray expected;
        ASSERT_TRUE(HashString(QString::fromLatin1(c.password), expected));
        EXPECT_EQ(s.m_passwordDigest.size(), 16);
        EXPECT_EQ(s.m_passwordDigest, expected);
        EXPECT_NE(s.GetState(), SS_DISCONNECTED) << "the session was started";
        EXPECT_EQ(term.env.m_host.m_nConnectDialogs, 0) << "no connect dialog for a client's start";
        s.CloseSession(0);
    }
}

TEST_F(SlotFaceMethodsTest, DisconnectPostsTheCloseWhateverTheState)
{
    // Slot 0 was never connected here, yet the call answers SFE_OK and the close request still
    // reaches the host.
    int32_t code = -1;
    QString text;
    EXPECT_EQ(face->Disconnect(0, &text, &code), S_OK);
    EXPECT_EQ(code, SFE_OK);
    EXPECT_TRUE(term.host.Calls().contains(QStringLiteral("close session 0")));
}

TEST_F(SlotFaceMethodsTest, SelectTimerSetsTheSelectionOrRefusesAnUnknownTimer)
{
    CRequestSocket& s = term.Session(0);
    struct Case {
        int timer;
        int32_t code;
        int fast;
        int slow;
    };
    s.m_bFastRefresh = 1;
    s.m_bSlowRefresh = 0;
    // The cases share one session, so their order counts. The two refused ids must leave the
    // starting 1/0, then 2 turns it to 0/1, 1 turns it back, and 0 clears both.
    const Case cases[] = {
        {3, SFE_WRONGTIMERID, 1, 0}, {-1, SFE_WRONGTIMERID, 1, 0}, {2, SFE_OK, 0, 1},
        {1, SFE_OK, 1, 0},           {0, SFE_OK, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timer);
        int32_t code = -1;
        EXPECT_EQ(face->SelectTimer(0, c.timer, &code), S_OK);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(s.m_bFastRefresh, c.fast);
        EXPECT_EQ(s.m_bSlowRefresh, c.slow);
    }
}

TEST_F(SlotFaceMethodsTest, GetSlotHandsOutANewSlotObjectTheClientOwns)
{
    // Counts are compared with this one, so objects already in the list do not matter.
    const size_t before = SlotList().Count();
    Variant value;
    EXPECT_EQ(face->GetSlot(7, &value), S_OK);
    ASSERT_EQ(value.Type(), VarType::Dispatch);
    const auto* object = value.If<ObjectRef<AutomationObject>>();
    // A plain pointer that adds no reference, so the count of 1 below is the one held by the
    // variant.
    auto* slot = dynamic_cast<CSlot*>(object->get());
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->SlotID(), 7);
    EXPECT_EQ(slot->RefCount(), 1u);
    EXPECT_EQ(SlotList().Count(), before + 1);
    // Drops the last reference, which destroys the object and takes it off the list; slot must not
    // be used from here on.
    value.Clear();
    EXPECT_EQ(SlotList().Count(), before);
}

TEST_F(SlotFaceMethodsTest, WindowRequestsGoToTheHost)
{
    int32_t code = -1;
    EXPECT_EQ(face->SetAppVisible(0, &code), S_OK);
    EXPECT_EQ(code, SFE_OK);
    EXPECT_EQ(face->SetAppVisible(0, &code), S_OK);
    EXPECT_EQ(face->SetSlotVisible(0, 0, &code), S_OK);
    EXPECT_EQ(face->SetSlotVisible(0, 0, &code), S_OK);
    EXPECT_EQ(code, SFE_OK);
    // Slot 6 has no session, so this call must leave only its code: no event for it appears in the
    // lines below.
    EXPECT_EQ(face->SetSlotVisible(6, 0, &code), S_OK);
    EXPECT_EQ(code, SFE_WRONGSLOTID);
    EXPECT_EQ(face->CloseApp(), S_OK);
    EXPECT_EQ(face->QuitApp(), S_OK);

    // The full list is compared, so it also shows that both hide requests reach the host and that
    // the slot calls add no entry.
    EXPECT_EQ(term.host.Calls(), (QStringList{QStringLiteral("hide app"), QStringLiteral("hide app"),
                                              QStringLiteral("close app"), QStringLiteral("quit app")}));
    // AppVisible fires every time, SlotVisible only when it changes.
    EXPECT_EQ(sink->Lines(), (QStringList{Line("PropertyChanged(%1,-1,\"AppVisible\",I2 0)"),
                                          Line("PropertyChanged(%1,-1,\"AppVisible\",I2 0)"),
                                          Line("PropertyChanged(%1,0,\"SlotVisible\",I2 0)")}));
    EXPECT_EQ(term.Session(0).m_bWindowsShown, 0);
}

} // namespace
