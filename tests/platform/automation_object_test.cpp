// Reference counting, two-stage creation and creation by ProgID of the
// automation objects.
#include "platform/automation/ObjectFactory.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records what happened to it, in order, in a journal the test keeps.
class Probe : public AutomationObject {
public:
    // The second argument is the result FinalConstruct will give, so a test can make creation fail
    // after the constructor has succeeded.
    explicit Probe(std::vector<std::string>* journal, HResult construct = S_OK)
        : m_journal(journal), m_construct(construct)
    {
        m_journal->push_back("constructed");
    }
    ~Probe() override { m_journal->push_back("destroyed"); }

    HResult FinalConstruct() override
    {
        // The count is written down at this moment because the test must show that the creator
        // already holds a reference. Without one, a reference taken and dropped inside
        // FinalConstruct would destroy the object halfway through its creation.
        m_journal->push_back("final construct, count " + std::to_string(RefCount()));
        return m_construct;
    }
    void FinalRelease() override
    {
        // By now the last reference is gone, so TryAddRef has to refuse. If it succeeded, someone
        // could hold an object that is about to be deleted.
        m_journal->push_back(TryAddRef() ? "revived" : "final release, not revived");
    }
    const char* ClassName() const override { return "Probe"; }

private:
    // Not owned. The destructor still writes here, so the journal must be declared before the
    // references and outlive them.
    std::vector<std::string>* m_journal;
    HResult m_construct;
};

struct Plain : AutomationObject {
    const char* ClassName() const override { return "Plain"; }
};

struct ThrowsBadAlloc : AutomationObject {
    // The exception leaves the constructor, so no object exists to release, and creation has to
    // turn it into a result code.
    ThrowsBadAlloc() { throw std::bad_alloc(); }
    const char* ClassName() const override { return "ThrowsBadAlloc"; }
};

struct ThrowsMemoryException : AutomationObject {
    ThrowsMemoryException() { throw CMemoryException(); }
    const char* ClassName() const override { return "ThrowsMemoryException"; }
};

} // namespace

TEST(AutomationObjectTest, CreatorHoldsTheOnlyReferenceThroughFinalConstructAndLastReleaseRunsFinalReleaseFirst)
{
    std::vector<std::string> journal;
    // The live count covers the whole process, so the tests compare it with its value at the start
    // and do not expect zero.
    const int64_t liveBefore = AutomationObject::LiveCount();
    {
        ObjectRef<Probe> probe;
        ASSERT_EQ(CreateObject(probe, &journal), S_OK);
        EXPECT_EQ(probe->RefCount(), 1u);
        EXPECT_EQ(AutomationObject::LiveCount(), liveBefore + 1);

        ObjectRef<Probe> second = probe;
        EXPECT_EQ(probe->RefCount(), 2u);
        second.reset();
        // The two entries are the constructor and FinalConstruct. Dropping the second reference
        // took the count from 2 to 1 and added nothing.
        EXPECT_EQ(journal.size(), 2u) << "a release that is not the last one destroys nothing";
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"constructed", "final construct, count 1",
                                                 "final release, not revived", "destroyed"}));
    EXPECT_EQ(AutomationObject::LiveCount(), liveBefore);
}

TEST(AutomationObjectTest, FailedCreationGivesItsResultAndLeavesNothingAlive)
{
    const int64_t liveBefore = AutomationObject::LiveCount();
    std::vector<std::string> journal;
    ObjectRef<Probe> probe;
    // The constructor succeeds and FinalConstruct then gives E_FAIL. That code reaches the caller
    // unchanged, the reference stays empty and the half-made object is destroyed.
    EXPECT_EQ(CreateObject(probe, &journal, E_FAIL), E_FAIL);
    EXPECT_FALSE(probe);
    EXPECT_EQ(journal.back(), "destroyed");

    ObjectRef<ThrowsBadAlloc> a;
    EXPECT_EQ(CreateObject(a), E_OUTOFMEMORY);
    ObjectRef<ThrowsMemoryException> b;
    // Both kinds of memory exception end in the same result code.
    EXPECT_EQ(CreateObject(b), E_OUTOFMEMORY);
    EXPECT_EQ(AutomationObject::LiveCount(), liveBefore);
}

TEST(AutomationObjectTest, ReferencesTakenAndDroppedOnManyThreadsDestroyOnce)
{
    std::vector<std::string> journal;
    ObjectRef<Probe> probe;
    ASSERT_EQ(CreateObject(probe, &journal), S_OK);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The threads get a plain pointer, which stays valid because probe holds a reference until
        // after the joins. Each pass takes and drops two references, 160000 over the four threads,
        // and one lost update would leave a final count other than 1.
        threads.emplace_back([p = probe.get()] {
            for (int i = 0; i < 20000; ++i) {
                ObjectRef<Probe> held(p);
                ObjectRef<Probe> copy = held;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(probe->RefCount(), 1u);
    probe.reset();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "destroyed"), 1);
}

TEST(AutomationObjectTest, FactoryCreatesByEitherProgIdAndReportsWhatItCannotCreate)
{
    ObjectFactory factory;
    factory.Register(QStringLiteral("Vormlink"), QStringLiteral("Plain"), ObjectFactory::CreatorOf<Plain>());
    // A null creator still reserves the name: the id is listed, but creating it gives E_NOTIMPL
    // instead of the unregistered-class error.
    factory.Register(QStringLiteral("Vormlink"), QStringLiteral("Control"), nullptr);
    EXPECT_EQ(factory.ProgIds(), (QList<QString>{"Vormlink.Plain.1", "Vormlink.Control.1"}));

    // The id matches with or without its version suffix and in either letter case, but the
    // unregistered suffix .2 below is refused.
    for (const char* id : {"Vormlink.Plain.1", "Vormlink.Plain", "vormlink.plain.1"}) {
        ObjectRef<AutomationObject> object;
        EXPECT_EQ(factory.CreateInstance(QString::fromLatin1(id), &object), S_OK) << id;
        ASSERT_TRUE(object) << id;
        EXPECT_STREQ(object->ClassName(), "Plain");
        EXPECT_EQ(object->RefCount(), 1u) << "the caller holds the first reference";
    }

    ObjectRef<AutomationObject> object;
    // Filled first so that the failed call after it has something to clear. A caller must not be
    // left with an old object beside an error code.
    ASSERT_EQ(factory.CreateInstance(QStringLiteral("Vormlink.Plain"), &object), S_OK);
    EXPECT_EQ(factory.CreateInstance(QStringLiteral("Vormlink.Plain.2"), &object), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(object) << "the result is cleared before anything is tried";
    EXPECT_EQ(factory.CreateInstance(QStringLiteral("Vormlink.Control.1"), &object), E_NOTIMPL);
    EXPECT_EQ(factory.CreateInstance(QStringLiteral("Vormlink.Plain.1"), nullptr), E_POINTER);
}
