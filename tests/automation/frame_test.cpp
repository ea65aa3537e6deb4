// The frame around the automation objects: the classes clients create by
// ProgID, the creation and release lines, and the process lists through which
// events reach live objects.
#include "automation/AutomationClasses.h"
#include "automation/ComEventSwitches.h"
#include "automation/ObjectLists.h"
#include "automation/SfxObjects.h"
#include "automation/Slot.h"
#include "automation/SlotFace.h"
#include "automation/SlotTable.h"
#include "core/EventList.h"
#include "tests/core/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QMutexLocker>
#include <QStringList>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The order counts: the first test compares these names, with their ProgID prefix and version
// added, one by one with what the factory lists. SlotBox belongs here although creating it is
// expected to fail.
const char* const kClasses[] = {"SfxBoard",   "SfxSecurity", "SfxOrder",   "SfxTrade",  "SfxIndex",
                                "SfxMessage", "SfxNews",     "SfxFirm",    "SfxPositions", "SfxClient",
                                "SlotTable",  "SlotTables",  "Slot",       "Slots",     "SlotFace",
                                "SfxDefaultBind", "SfxLSecurity", "SlotBox"};

// The texts of the event records written since construction.
class LogWatch {
public:
    // Remembers how long the shared record list is now, so records left by earlier tests stay out
    // of Lines(). This relies on the list not being shortened while the watch is in use.
    LogWatch()
    {
        QMutexLocker lock(&EventListLock);
        m_start = EventList.size();
    }
    // Copies the texts under the list's lock, because other threads may append records meanwhile.
    // It consumes nothing, so a later call returns the same lines plus newer ones.
    QStringList Lines() const
    {
        QMutexLocker lock(&EventListLock);
        QStringList lines;
        for (size_t i = m_start; i < EventList.size(); ++i)
            lines.append(EventList[i]->EVENT);
        return lines;
    }

private:
    size_t m_start = 0;
};

// The switches outlive a single test, so they are cleared on both sides: before, against leftovers
// from elsewhere, and after, so that a test that stops at a failed ASSERT leaves none on.
class SwitchesOff : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        // Casting the index reaches every switch only as long as the enum's values run from 0 to
        // kComSwitchCount - 1 without gaps.
        for (int i = 0; i < kComSwitchCount; ++i)
            SetComSwitch(ComSwitch(i), 0);
    }
};

using FrameTest = SwitchesOff;

// Compares by identity, and looks through Snapshot() rather than Count(), so an object that is in
// the list but not yet referenced gives false.
template <class T>
bool Listed(const AutomationList<T>& list, const T* object)
{
    for (const auto& ref : list.Snapshot()) {
        if (ref.get() == object)
            return true;
    }
    return false;
}

} // namespace

TEST_F(FrameTest, EveryClassIsCreatableByItsProgIdsExceptTheControl)
{
    const ObjectFactory& factory = AutomationFactory();
    QList<QString> expected;
    for (const char* name : kClasses)
        expected.append(QStringLiteral("Vormlink.%1.1").arg(QLatin1String(name)));
    EXPECT_EQ(factory.ProgIds(), expected) << "the order the bridge offers the classes in";

    // A baseline rather than zero, since objects from elsewhere in the process may still be alive.
    const int64_t liveBefore = AutomationObject::LiveCount();
    for (const char* name : kClasses) {
        for (const QString& id : {QStringLiteral("Vormlink.%1.1").arg(QLatin1String(name)),
                                  QStringLiteral("Vormlink.%1").arg(QLatin1String(name))}) {
            // Declared inside the loop so that each object is released before the next is created;
            // the final LiveCount() comparison depends on it.
            ObjectRef<AutomationObject> object;
            const HResult hr = factory.CreateInstance(id, &object);
            if (QLatin1String(name) == QLatin1String("SlotBox")) {
                EXPECT_EQ(hr, E_NOTIMPL) << "no control hosts here";
                EXPECT_FALSE(object);
                // The reference is empty here, so the ClassName() check below must be skipped.
                continue;
            }
            ASSERT_EQ(hr, S_OK) << id.toStdString();
            EXPECT_STREQ(object->ClassName(), name);
        }
    }
    EXPECT_EQ(AutomationObject::LiveCount(), liveBefore) << "released again, every one";
}

TEST_F(FrameTest, CreationAndReleaseLinesFollowTheSwitches)
{
    // Either switch alone must bring out the lines; the Reset() at the top of each pass keeps
    // Create from still being on when AllEvents is tried.
    for (ComSwitch on : {ComSwitch::Create, ComSwitch::AllEvents}) {
        Reset();
        SetComSwitch(on, 1);
        LogWatch log;
        ObjectRef<CSlotFace> face;
        ObjectRef<CSlot> slot;
        ObjectRef<CSlotTable> table;
        // Created and released like the others but absent from the expected lines: four objects,
        // six lines.
        ObjectRef<CSfxOrder> record;
        ASSERT_EQ(CreateObject(face), S_OK);
        ASSERT_EQ(CreateObject(slot), S_OK);
        ASSERT_EQ(CreateObject(table), S_OK);
        ASSERT_EQ(CreateObject(record), S_OK);
        // The ids are read while the objects live, for use after their release. They can't be
        // written as constants, because they depend on how many objects were made earlier in the
        // process.
        const int32_t faceId = face->OpenID();
        const int32_t slotId = slot->OpenID();
        // The release line starts with the slot's number at that moment, so it reads "3:" where
        // the creation line had "*:".
        slot->SetSlotID(3);
        table->Binding().m_nGeneratedID = 17;  // the last TableID it had; a closed table has TableID 0
        face.reset();
        slot.reset();
        table.reset();
        record.reset();
        EXPECT_EQ(log.Lines(), (QStringList{QStringLiteral("*: SlotFace::Create (OpenID=%1)").arg(faceId),
                                            QStringLiteral("*: Slot::Create (OpenID=%1)").arg(slotId),
                                            QStringLiteral("*: SlotTable::Create (TableID=0)"),
                                            QStringLiteral("*: SlotFace::Release (OpenID=%1)").arg(faceId),
                                            QStringLiteral("3: Slot::Release (OpenID=%1)").arg(slotId),
                                            QStringLiteral("*: SlotTable::Release (TableID=17)")}))
            << ComSwitchName(on).toStdString();
    }

    Reset();
    for (ComSwitch other : {ComSwitch::Common, ComSwitch::Advise, ComSwitch::AllFires, ComSwitch::FireOther})
        SetComSwitch(other, 1);
    LogWatch log;
    ObjectRef<CSlotFace> face;
    ObjectRef<CSlotTable> table;
    ASSERT_EQ(CreateObject(face), S_OK);
    ASSERT_EQ(CreateObject(table), S_OK);
    face.reset();
    table.reset();
    EXPECT_TRUE(log.Lines().isEmpty()) << "with ComAllEvents and ComCreate off, no line";
}

TEST_F(FrameTest, ObjectsAreListedWhileAliveAndWalkedOnlyWhileReferenced)
{
    ObjectRef<CSlotFace> a, b;
    ASSERT_EQ(CreateObject(a), S_OK);
    ASSERT_EQ(CreateObject(b), S_OK);
    // Holds a reference to each object it found until the test ends, which the last check relies
    // on.
    const auto walk = SlotFaceList().Snapshot();
    ASSERT_GE(walk.size(), 2u);
    EXPECT_EQ(walk[walk.size() - 2].get(), a.get()) << "construction order";
    EXPECT_EQ(walk.back().get(), b.get());

    // Constructed, not yet referenced: in the list, but no walk revives it.
    CSlotFace* bare = new CSlotFace();
    EXPECT_EQ(SlotFaceList().Count(), walk.size() + 1);
    EXPECT_FALSE(Listed(SlotFaceList(), bare));
    // Takes the first reference, which makes the object visible to walks and also sees to its
    // release at the end.
    ObjectRef<CSlotFace> held(bare);
    EXPECT_TRUE(Listed(SlotFaceList(), bare));

    const size_t before = SlotFaceList().Count();
    a.reset();
    EXPECT_EQ(SlotFaceList().Count(), before) << "the walk above still holds it";
}

TEST_F(FrameTest, ConcurrentCreationReleaseAndWalksLeaveEmptyListsAndNoObjects)
{
    SetComSwitch(ComSwitch::Create, 1);  // the lines are written from every thread too
    const int64_t liveBefore = AutomationObject::LiveCount();
    const size_t faces = SlotFaceList().Count(), slotObjects = SlotList().Count(), tableObjects = SlotTableList().Count();
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        // Each of the three threads makes 300 objects of each class, dropping them at the end of
        // every pass, so lists grow and shrink while the walkers read them.
        threads.emplace_back([] {
            for (int i = 0; i < 300; ++i) {
                ObjectRef<CSlotFace> f;
                ObjectRef<CSlot> s;
                ObjectRef<CSlotTable> st;
                CreateObject(f);
                CreateObject(s);
                CreateObject(st);
            }
        });
    }
    // Walkers deliver to what they find; a delivery may itself create and
    // release objects, as a client's event handler may.
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&stop] {
            while (!stop.load()) {
                // The loop runs over the snapshot's own references, so a face stays usable here
                // even if its creating thread has just let it go.
                for (const auto& face : SlotFaceList().Snapshot()) {
                    EXPECT_GT(face->OpenID(), 0);
                    ObjectRef<CSlotTable> made;
                    CreateObject(made);
                }
                for (const auto& slot : SlotList().Snapshot())
                    EXPECT_GE(slot->SlotID(), 0);
                for (const auto& table : SlotTableList().Snapshot())
                    EXPECT_GE(table->Binding().m_nTableID, 0);
            }
        });
    }
    // Threads 0 to 2 are the creators and end by themselves. The walkers loop until stop is set,
    // so setting it only after these joins keeps them walking through all of the creation.
    for (int t = 0; t < 3; ++t)
        threads[size_t(t)].join();
    stop = true;
    for (size_t t = 3; t < threads.size(); ++t)
        threads[t].join();

    // Exact only after every thread is joined: a walker's snapshot could otherwise still hold the
    // last reference to an object.
    EXPECT_EQ(SlotFaceList().Count(), faces);
    EXPECT_EQ(SlotList().Count(), slotObjects);
    EXPECT_EQ(SlotTableList().Count(), tableObjects);
    EXPECT_EQ(AutomationObject::LiveCount(), liveBefore);
}
