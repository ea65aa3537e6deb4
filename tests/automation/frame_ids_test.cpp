// The numbering of client entry objects and slot objects from the start of
// a process. The numbers are never reused, so any object another test made
// first would shift them: the numbering is watched in a fresh run of this
// program that makes nothing else first.
#include "automation/Slot.h"
#include "automation/SlotFace.h"
#include "platform/automation/ObjectFactory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

TEST(FrameIdsTest, OpenIdsCountFromOnePerClassAndAreNeverReused)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto numbering = [] {
        ObjectRef<CSlotFace> first, second, third;
        const bool made = CreateObject(first) == S_OK && CreateObject(second) == S_OK;
        const int a = made ? first->OpenID() : -1;
        const int b = made ? second->OpenID() : -1;
        first.reset();
        const int c = CreateObject(third) == S_OK ? third->OpenID() : -1;

        ObjectRef<CSlotFace> fourth, fifth;
        ObjectRef<CSlot> slot;
        const bool more = CreateObject(fourth) == S_OK && CreateObject(fifth) == S_OK && CreateObject(slot) == S_OK;
        // Slot objects have a sequence of their own.
        std::fprintf(stderr, "faces %d %d %d slot %d at %d\n", a, b, c, more ? slot->OpenID() : -1,
                     more ? slot->SlotID() : -1);
        std::fflush(stderr);
        _exit(0);
    };
    EXPECT_EXIT(numbering(), ::testing::ExitedWithCode(0), "faces 1 2 3 slot 1 at 0\n");
}
