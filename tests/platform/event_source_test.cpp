// The connection list of an event interface: cookies, their reuse, and
// firing while sinks come and go.
#include "platform/automation/EventSource.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct Sink {
    virtual ~Sink() = default;
    virtual HResult OnEvent(int value) = 0;
};

struct RecordingSink : Sink {
    explicit RecordingSink(int id, std::vector<std::pair<int, int>>* calls, HResult result = S_OK)
        : id(id), calls(calls), result(result)
    {}
    HResult OnEvent(int value) override
    {
        // The call is recorded before the hook runs, so whatever the hook causes comes after this
        // entry in the list.
        calls->push_back({id, value});
        if (during)
            during();
        return result;
    }
    int id;
    std::vector<std::pair<int, int>>* calls;
    HResult result;
    // Lets a test connect and disconnect sinks from inside a firing. Left empty, it does nothing.
    std::function<void()> during;
};

using Calls = std::vector<std::pair<int, int>>;

} // namespace

TEST(EventSourceTest, CookiesArePositionsAndTheFirstFreePositionIsTakenAgain)
{
    EventSource<Sink> source;
    Calls calls;
    auto sink = [&](int id) { return std::make_shared<RecordingSink>(id, &calls); };
    uint32_t a = 0, b = 0, c = 0;
    ASSERT_EQ(source.Advise(sink(1), &a), S_OK);
    ASSERT_EQ(source.Advise(sink(2), &b), S_OK);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    ASSERT_EQ(source.Unadvise(1), S_OK);
    ASSERT_EQ(source.Advise(sink(3), &c), S_OK);
    // A cookie is the position counted from 1. Releasing cookie 1 frees the first position, and
    // the next connection takes it rather than cookie 3.
    EXPECT_EQ(c, 1u);

    // Room for four, then doubled: the fifth connection gets cookie 5.
    uint32_t d = 0, e = 0, f = 0;
    ASSERT_EQ(source.Advise(sink(4), &d), S_OK);
    ASSERT_EQ(source.Advise(sink(5), &e), S_OK);
    EXPECT_EQ(source.Room(), 4u);
    ASSERT_EQ(source.Advise(sink(6), &f), S_OK);
    EXPECT_EQ(f, 5u);
    EXPECT_EQ(source.Room(), 8u);

    source.Fire([](Sink& s) { s.OnEvent(7); });
    // Sink 3 is called first because it sits in the position sink 1 left, although sink 2 was
    // connected earlier.
    EXPECT_EQ(calls, (Calls{{3, 7}, {2, 7}, {4, 7}, {5, 7}, {6, 7}})) << "position order";
}

TEST(EventSourceTest, BadCookiesAndMissingPointersAreRefused)
{
    EventSource<Sink> source;
    Calls calls;
    // Starts at a value no call here gives out, so the refused connection can be seen to write 0.
    uint32_t cookie = 99;
    EXPECT_EQ(source.Advise(nullptr, &cookie), E_POINTER);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(source.Advise(std::make_shared<RecordingSink>(1, &calls), nullptr), E_POINTER);

    ASSERT_EQ(source.Advise(std::make_shared<RecordingSink>(1, &calls), &cookie), S_OK);
    ASSERT_EQ(source.Unadvise(cookie), S_OK);
    struct Case {
        uint32_t cookie;
        const char* what;
    };
    // Each case misses in its own way: already released, below the first cookie, beyond the room,
    // and inside the room but unused. All must give the same error.
    for (const Case& c : {Case{cookie, "the same cookie twice"}, Case{0, "cookie 0"},
                          Case{uint32_t(source.Room() + 1), "one past the end"}, Case{2, "an empty position"}})
        EXPECT_EQ(source.Unadvise(c.cookie), CONNECT_E_NOCONNECTION) << c.what;
    EXPECT_FALSE(source.HasConnections());
}

TEST(EventSourceTest, FiringIgnoresErrorsAndSeesOnlyTheSinksConnectedWhenItStarted)
{
    EventSource<Sink> source;
    Calls calls;
    auto failing = std::make_shared<RecordingSink>(1, &calls, E_FAIL);
    auto second = std::make_shared<RecordingSink>(2, &calls);
    uint32_t failingCookie = 0, secondCookie = 0, lateCookie = 0;
    ASSERT_EQ(source.Advise(failing, &failingCookie), S_OK);
    ASSERT_EQ(source.Advise(second, &secondCookie), S_OK);

    // The first sink's handler drops the second sink and adds another.
    std::weak_ptr<Sink> watchSecond = second;
    // Gives up the test's own hold, so that only the source keeps this sink alive and the weak
    // pointer can show when it is let go.
    second.reset();
    bool changed = false;
    failing->during = [&] {
        // The change is made once only. In the second firing cookie 2 belongs to sink 3, and
        // running this again would disconnect it.
        if (std::exchange(changed, true))
            return;
        ASSERT_EQ(source.Unadvise(secondCookie), S_OK);
        ASSERT_EQ(source.Advise(std::make_shared<RecordingSink>(3, &calls), &lateCookie), S_OK);
    };
    source.Fire([](Sink& s) { s.OnEvent(1); });
    // The firing works from the sinks that were connected at its start, so changing the list from
    // a handler neither skips a sink nor calls a new one early.
    EXPECT_EQ(calls, (Calls{{1, 1}, {2, 1}}))
        << "the dropped sink is still called for this event, the new one is not";
    EXPECT_TRUE(watchSecond.expired()) << "the firing's hold on the dropped sink ends with it";
    EXPECT_EQ(lateCookie, 2u) << "the emptied position was free again";

    calls.clear();
    source.Fire([](Sink& s) { s.OnEvent(2); });
    // Sink 1 returned E_FAIL to the first event and is still called. Sink 3 now has the second
    // position.
    EXPECT_EQ(calls, (Calls{{1, 2}, {3, 2}})) << "a sink that failed keeps receiving";
}
