// The numbering of client entry objects and slot objects from the start of
// a process. Alone in its program: the numbers are never reused, so any
// object another test made first would shift them.
#include "automation/Slot.h"
#include "automation/SlotFace.h"
#include "platform/automation/ObjectFactory.h"

#include <gtest/gtest.h>

TEST(FrameIdsTest, OpenIdsCountFromOnePerClassAndAreNeverReused)
{
    ObjectRef<CSlotFace> first, second, third;
    ASSERT_EQ(CreateObject(first), S_OK);
    ASSERT_EQ(CreateObject(second), S_OK);
    EXPECT_EQ(first->OpenID(), 1);
    EXPECT_EQ(second->OpenID(), 2);
    first.reset();
    ASSERT_EQ(CreateObject(third), S_OK);
    EXPECT_EQ(third->OpenID(), 3);

    ObjectRef<CSlotFace> fourth, fifth;
    ASSERT_EQ(CreateObject(fourth), S_OK);
    ASSERT_EQ(CreateObject(fifth), S_OK);
    ObjectRef<CSlot> slot;
    ASSERT_EQ(CreateObject(slot), S_OK);
    EXPECT_EQ(slot->OpenID(), 1) << "slot objects have a sequence of their own";
    EXPECT_EQ(slot->SlotID(), 0);
}
