// How the sessions' notices reach client entry objects and slot objects:
// which objects each notice addresses, what the events carry, the lines the
// firing writes, and the road of notices raised on a worker to the
// user-interface thread.
#include "automation/ComEventSwitches.h"
#include "automation/SfeResult.h"
#include "automation/Slot.h"
#include "automation/SlotFace.h"
#include "core/EventList.h"
#include "platform/automation/ObjectFactory.h"
#include "session/RequestSocket.h"
#include "support/SessionTerminal.h"
#include "tests/core/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QMutexLocker>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Drives the notices by hand and compares what two recording sinks heard. Each test starts with
// one client entry object and one slot object, each with a sink already advised, raises notices
// through a session or through the terminal's notices, and compares the recorded lines, names or
// stamps. The client entry object starts with no slot opened, so a test that wants its connection
// events calls Open first. A notice raised on the test's own thread with nothing queued is
// recorded before the call returns; after a worker has raised some, the test must pump events
// first.
class EventFiringTest : public testing::Test {
protected:
    void SetUp() override
    {
        term.Session(0);
        term.Session(1);
        ASSERT_EQ(CreateObject(face), S_OK);
        uint32_t cookie = 0;
        ASSERT_EQ(face->Advise(faceSink, &cookie), S_OK);
        ASSERT_EQ(CreateObject(slot), S_OK);
        ASSERT_EQ(slot->Advise(slotSink, &cookie), S_OK);
        id = face->OpenID();
    }
    // The switches outlive a test, and a test may leave one on, as the firing-lines test leaves
    // AllFires, or stop at a failed assertion before turning it off. All are cleared here so that
    // the next test starts with none.
    void TearDown() override
    {
        for (int i = 0; i < kComSwitchCount; ++i)
            SetComSwitch(ComSwitch(i), 0);
    }

    // Fills in only the lowest-numbered place marker, so a format that also holds %2 comes back
    // with it still open for a further arg() by the caller.
    QString F(const char* format) const { return QString::fromLatin1(format).arg(id); }
    // The sink is emptied after opening, so a test's expected lines start with its own notices. A
    // failed assertion here leaves only this helper; the test body goes on.
    void Open(int slotId)
    {
        int32_t code = -1;
        ASSERT_EQ(face->Open(slotId, &code), S_OK);
        faceSink->Clear();
    }

    // Declared before the objects so that it is destroyed after them: members go in reverse order.
    fake::SessionTerminal term{4};
    ObjectRef<CSlotFace> face;
    ObjectRef<CSlot> slot;
    std::shared_ptr<fake::FaceSink> faceSink = std::make_shared<fake::FaceSink>();
    std::shared_ptr<fake::SlotSink> slotSink = std::make_shared<fake::SlotSink>();
    int id = 0;
};

TEST_F(EventFiringTest, ASlotObjectHearsItsSlotFromCreationButNoUpdateWithoutFields)
{
    CRequestSocket& s0 = term.Session(0);
    CRequestSocket& s1 = term.Session(1);
    s0.FireConnected(1);
    s0.FireConnected(0);
    // Slot 1's connection must leave no line: the slot object follows slot 0 without having been
    // told to.
    s1.FireConnected(1);
    s0.FireSynchronized();
    s0.FireRequested();
    s0.FireReplied();
    term.notices.FireParsed(0, AutomationTimeStamp());
    // No field names are set yet, so this must add no Update line; the same call further down
    // does, once they are set.
    s0.UpdateConnectionRow();
    s0.FireDisconnected(1);
    const QString connectId = QString::number(slot->ConnectID());
    EXPECT_EQ(slotSink->Lines(), (QStringList{
                                     QStringLiteral("Connected(0,%1)").arg(connectId),
                                     QStringLiteral("Connected(0,0)"),
                                     QStringLiteral("Synchronized(0)"),
                                     QStringLiteral("Requested(0)"),
                                     QStringLiteral("Replied(0)"),
                                     QStringLiteral("Parsed(0)"),
                                     QStringLiteral("Disconnected(0,%1)").arg(connectId),
                                 }));
    // Were the ID 0, the lines of the successful and the failed connection above would read alike
    // and the comparison would prove little.
    EXPECT_NE(slot->ConnectID(), 0);
    // None of it reached the client entry object, which has no slot opened.
    EXPECT_TRUE(faceSink->Lines().isEmpty());

    slotSink->Clear();
    slot->SetFieldNames(QStringLiteral("ID,Caption"));
    s0.m_strCaption = QStringLiteral("Main");
    s0.UpdateConnectionRow();
    EXPECT_EQ(slotSink->Lines(), QStringList{QStringLiteral("Update(0,[0,\"Main\"])")});
}

TEST_F(EventFiringTest, AClientEntryObjectHearsConnectionsOfOpenedSlotsAndUpdatesWhileItHasFields)
{
    CRequestSocket& s0 = term.Session(0);
    s0.FireConnected(1);
    EXPECT_TRUE(faceSink->Lines().isEmpty()) << "slot 0 not opened";

    Open(0);
    // 0 is a failed connection and reaches the client as code 5 with its text; 1 is a successful
    // one and arrives as code 0. The request raised below has no line in the expected list, since
    // this object does not hear requests.
    s0.FireConnected(0);
    s0.FireConnected(1);
    s0.FireSynchronized();
    s0.FireRequested();
    s0.FireDisconnected(1);
    EXPECT_EQ(faceSink->Lines(), (QStringList{
                                     F("Connected(%1,0,5,\"Slot connecting failed\")"),
                                     F("Connected(%1,0,0,\"%2\")").arg(GetSfeMessage(0)),
                                     F("Synchronized(%1,0)"),
                                     F("Disconnected(%1,0,0,\"%2\")").arg(GetSfeMessage(0)),
                                 }));

    // Closed, the slot's connection events stop; its status updates do not,
    // while the object keeps status fields for the slot.
    int32_t code = -1;
    face->Close(0, &code);
    ASSERT_EQ(face->put_FieldNames(0, QStringLiteral("ID, Connects, TotalIn")), S_OK);
    faceSink->Clear();
    s0.m_nConnections = 2;
    // Too large for 32 bits, so the value must arrive as a 64-bit one, which the expected line
    // shows as I8.
    s0.m_nRecvBytes = 5000000000LL;
    s0.FireConnected(1);
    s0.UpdateConnectionRow();
    EXPECT_EQ(faceSink->Lines(), QStringList{F("Update(%1,0,[0,2,I8 5000000000])")});

    // A list that names no field: no Update at all.
    ASSERT_EQ(face->put_FieldNames(0, QStringLiteral(";")), S_OK);
    faceSink->Clear();
    s0.UpdateConnectionRow();
    EXPECT_TRUE(faceSink->Lines().isEmpty());
}

TEST_F(EventFiringTest, NoticesRaisedOnAWorkerArriveOnTheUserInterfaceThreadInOrder)
{
    Open(0);
    slot->SetFieldNames(QStringLiteral("State"));
    CRequestSocket& s0 = term.Session(0);
    std::thread worker([&] {
        s0.FireConnected(1);
        s0.FireRequested();
        s0.FireReplied();
        s0.FireSynchronized();
        s0.FireRequested();
        s0.FireReplied();
    });
    // Joined before any event is processed, so all six notices are raised and still waiting when
    // the sink is checked.
    worker.join();
    EXPECT_TRUE(slotSink->Lines().isEmpty()) << "nothing is delivered on the worker";

    // Raised here while the worker's are still queued: it waits behind them.
    s0.FireDisconnected(1);
    EXPECT_TRUE(slotSink->Lines().isEmpty());

    // Six from the worker and the one raised here. The status field set above adds no Update,
    // since nothing updates the connection row.
    ASSERT_TRUE(PumpUntil([&] { return slotSink->Lines().size() == 7; }));
    EXPECT_EQ(slotSink->Names(), (QStringList{"Connected", "Requested", "Replied", "Synchronized", "Requested",
                                              "Replied", "Disconnected"}));
    EXPECT_EQ(faceSink->Names(), (QStringList{"Connected", "Synchronized", "Disconnected"}));
    EXPECT_TRUE(slotSink->AllOn(QThread::currentThread()));
    EXPECT_TRUE(faceSink->AllOn(QThread::currentThread()));
    // Stamped where raised, not where delivered: each reply follows its request.
    ASSERT_EQ(slotSink->stamps.size(), 4u);
    // Two requests and two replies carry stamps. Equal ones are allowed, as two notices may be
    // raised within one tick of the clock.
    EXPECT_LE(slotSink->stamps[0], slotSink->stamps[1]);
    EXPECT_LE(slotSink->stamps[1], slotSink->stamps[2]);
    EXPECT_LE(slotSink->stamps[2], slotSink->stamps[3]);

    // Nothing queued any more: the next one is delivered at once.
    s0.FireDisconnected(1);
    EXPECT_EQ(slotSink->Lines().size(), 8);
}

TEST_F(EventFiringTest, NoticesOfAWorkerStillRaisingArriveWholeAndInOrder)
{
    // The user-interface thread delivers the worker's notices while the
    // worker goes on raising more, before anything joins the two threads:
    // each notice, made on the worker, is read here with only the queue
    // between them, so it must carry its stamps over by itself.
    Open(0);
    // Holds the worker back until its first notice was delivered, so that the remaining ones are
    // raised while this thread is already delivering.
    std::atomic<bool> firstArrived{false};
    constexpr int kRounds = 100;
    std::thread worker([&] {
        term.notices.FireConnected(0, 1);
        const QDeadlineTimer deadline(testwait::kHangMs);
        while (!firstArrived.load() && !deadline.hasExpired())
            std::this_thread::yield();
        for (int i = 0; i < kRounds; ++i) {
            // The stamps run on without a gap: round 2 gives 6, 7 and 8. A lost, swapped or
            // repeated notice therefore shows in the comparison of stamps.
            term.notices.FireRequested(0, 3.0 * i);
            term.notices.FireReplied(0, 3.0 * i + 1);
            term.notices.FireParsed(0, 3.0 * i + 2);
        }
        term.notices.FireSynchronized(0);
    });
    const bool first = PumpUntil([&] { return !slotSink->Lines().isEmpty(); });
    // Set even if nothing arrived, so that the worker stops waiting and can be joined.
    firstArrived.store(true);
    // One Connected, three notices for each of the 100 rounds and one Synchronized: 302.
    const bool all = PumpUntil([&] { return slotSink->Lines().size() == 2 + 3 * kRounds; });
    // Joined before the assertion, which returns on failure: destroying a thread still joinable
    // would end the whole process.
    worker.join();
    ASSERT_TRUE(first && all) << slotSink->Lines().size() << " notices arrived";

    QStringList expected{"Connected"};
    std::vector<double> stamps;
    for (int i = 0; i < kRounds; ++i) {
        expected << "Requested" << "Replied" << "Parsed";
        for (int k = 0; k < 3; ++k)
            stamps.push_back(3.0 * i + k);
    }
    expected << "Synchronized";
    EXPECT_EQ(slotSink->Names(), expected);
    EXPECT_EQ(slotSink->stamps, stamps);
    EXPECT_EQ(faceSink->Names(), (QStringList{"Connected", "Synchronized"}));
    EXPECT_TRUE(slotSink->AllOn(QThread::currentThread()));
}

TEST_F(EventFiringTest, FiringLinesFollowTheirSwitches)
{
    // Copies the texts under the list's lock, so that the comparisons work on a copy without
    // holding it.
    auto logged = [] {
        QStringList lines;
        QMutexLocker lock(&EventListLock);
        for (const auto& record : EventList)
            lines.append(record->EVENT);
        return lines;
    };
    // Lines already in the list are skipped by count, so only those written from here on are
    // compared.
    const qsizetype before = logged().size();
    // Of the four events fired under this switch only AddRow writes a line; UpdateRow gets its
    // line later, under AllFires.
    SetComSwitch(ComSwitch::FireAddRow, 1);
    CProxy_ISlotFaceEvents& events = face->Events();
    events.Fire_TableOpened(id, 2, 17);
    events.Fire_AddRow(id, 2, 17, 5, Variant());
    events.Fire_UpdateRow(id, 2, 17, 5, Variant());
    events.Fire_Update(id, 2, Variant());
    SetComSwitch(ComSwitch::FireAddRow, 0);
    SetComSwitch(ComSwitch::FireOther, 1);
    events.Fire_Disconnected(id, 2, 0, QStringLiteral("OK"));
    events.Fire_TableError(id, 2, 17, 13, QStringLiteral("Wrong Table ID"));
    SetComSwitch(ComSwitch::FireOther, 0);
    SetComSwitch(ComSwitch::AllFires, 1);
    events.Fire_UpdateRow(id, 2, 17, 6, Variant());

    EXPECT_EQ(logged().mid(before), (QStringList{
                                        QStringLiteral("2: Fire_AddRow (TableID=17, RowID=5)"),
                                        F("2: Fire_Disonnected (OpenID=%1, RetCode=0, ResultMsg='OK')"),
                                        QStringLiteral("2: Fire_UpdateRow (TableID=17, RowID=6)"),
                                    }));
    // Every sink was called all the same.
    EXPECT_EQ(faceSink->Names(), (QStringList{"TableOpened", "AddRow", "UpdateRow", "Update", "Disconnected",
                                              "TableError", "UpdateRow"}));
}

TEST_F(EventFiringTest, ObjectsReleasedOrCreatedByAHandlerDoNotDisturbTheWalk)
{
    Open(0);
    ObjectRef<CSlotFace> second;
    ASSERT_EQ(CreateObject(second), S_OK);
    auto secondSink = std::make_shared<fake::FaceSink>();
    uint32_t cookie = 0;
    second->Advise(secondSink, &cookie);
    int32_t code = -1;
    second->Open(0, &code);
    secondSink->Clear();

    // The first object's handler drops the second one and makes a third.
    ObjectRef<CSlotFace> third;
    // Records the event first and then runs the action, so the objects are released and created
    // while the notice is still being delivered.
    struct Dropper : fake::FaceSink {
        std::function<void()> action;
        void Synchronized(int32_t OpenID, int32_t SlotID) override
        {
            FaceSink::Synchronized(OpenID, SlotID);
            if (action)
                action();
        }
    };
    auto dropper = std::make_shared<Dropper>();
    dropper->action = [&] {
        second.reset();
        CreateObject(third);
    };
    // A further sink on the first object, beside the one from SetUp.
    face->Advise(dropper, &cookie);
    term.Session(0).FireSynchronized();
    EXPECT_EQ(dropper->Names(), QStringList{"Synchronized"});
    // The second object was in the walk's snapshot: it still heard this one.
    EXPECT_EQ(secondSink->Names(), QStringList{"Synchronized"});
    // Shows that the action ran; the new object has opened no slot, whatever the others had open.
    ASSERT_TRUE(third);
    EXPECT_FALSE(third->IsSlotOpened(0));
}

} // namespace
