// Arrays of a row's values given back after use: their values go at once,
// their room comes back with the next array taken, and no more room is kept
// than the limit.
#include "automation/RowArrays.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

Variant::Array Filled(size_t count, const QString& text)
{
    Variant::Array array;
    array.reserve(count);
    for (size_t i = 0; i < count; ++i)
        array.push_back(Variant::Text(text));
    return array;
}

} // namespace

TEST(RowArraysTest, AnArrayGivenBackLosesItsValuesAndItsRoomIsTakenAgain)
{
    row_arrays::DropKept();
    const QString text = QStringLiteral("value %1").arg(1);
    std::vector<Variant::Array> spent;
    spent.push_back(Filled(23, text));
    const Variant* room = spent.back().data();
    // Given back on another thread, as the sender gives them.
    std::thread([&] { row_arrays::GiveBack(spent); }).join();
    EXPECT_TRUE(spent.empty());
    EXPECT_TRUE(text.isDetached()) << "the values still hold the text";
    EXPECT_EQ(row_arrays::Kept(), 1u);

    const Variant::Array taken = row_arrays::Take();
    EXPECT_TRUE(taken.empty());
    EXPECT_GE(taken.capacity(), 23u);
    EXPECT_EQ(taken.data(), room);
    EXPECT_EQ(row_arrays::Kept(), 0u);
    // Nothing kept: a new array.
    EXPECT_EQ(row_arrays::Take().capacity(), 0u);
}

TEST(RowArraysTest, NoMoreRoomIsKeptThanTheLimitAndArraysWithoutRoomAreNotKept)
{
    row_arrays::DropKept();
    constexpr size_t kSize = 1000;
    std::vector<Variant::Array> spent;
    for (size_t i = 0; i < row_arrays::kKeptValues / kSize + 10; ++i)
        spent.push_back(Filled(kSize, QStringLiteral("x")));
    spent.emplace_back();
    row_arrays::GiveBack(spent);
    EXPECT_EQ(row_arrays::Kept(), row_arrays::kKeptValues / kSize);
    row_arrays::DropKept();
    EXPECT_EQ(row_arrays::Kept(), 0u);
}
