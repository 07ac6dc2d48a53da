// The growable slot array of the sprite list.
#include "host/PPtrArray.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace {

// Checks how the array grows, fails and empties. Writing through at() at index count appends, and
// a farther index enlarges the storage and raises count to index + 1. With growStep 0 the capacity
// goes up by 10 as far as 30, then by half of itself rounded down, as in 45 + 22 = 67; the 68th
// element forces the last step to 100.
TEST(PPtrArray, GrowsInAutomaticSteps) {
  PPtrArray array;
  std::vector<std::uint32_t> capacities;
  for (std::uint32_t i = 0; i < 68; ++i) {
    array.at(array.count) = i;
    if (capacities.empty() || capacities.back() != array.capacity) capacities.push_back(array.capacity);
  }
  EXPECT_EQ((std::vector<std::uint32_t>{10, 20, 30, 45, 67, 100}), capacities);
  EXPECT_EQ(68u, array.count);
  for (std::uint32_t i = 0; i < 68; ++i) EXPECT_EQ(i, array.data[i]);  // kept across every growth
}

TEST(PPtrArray, ReachesAFarIndexInWholeSteps) {
  struct Case {
    std::uint32_t growStep, index, capacity;
  };
  // The capacity is the first multiple of the step that holds index + 1 slots: index 20 with step
  // 7 needs 21, exactly three steps.
  const Case cases[] = {{0, 0, 10}, {0, 9, 10}, {0, 10, 20}, {0, 35, 40}, {7, 0, 7}, {7, 20, 21}};
  for (const Case& c : cases) {
    PPtrArray array;
    array.growStep = c.growStep;
    array.at(c.index) = 1;
    EXPECT_EQ(c.capacity, array.capacity) << c.growStep << " " << c.index;
    EXPECT_EQ(c.index + 1, array.count);
  }
}

TEST(PPtrArray, ASizeBeyond32BitsIsAnAllocationFailureAndChangesNothing) {
  PPtrArray array;
  array.at(0) = 42;
  EXPECT_THROW(array.at(0xFFFFFFF0u), std::bad_alloc);
  EXPECT_EQ(10u, array.capacity);
  EXPECT_EQ(1u, array.count);
  EXPECT_EQ(42u, array.data[0]);
  // grow() reports by returning false what at() turns into an exception.
  EXPECT_FALSE(array.grow(0xFFFFFFF0u));
}

struct Counted {
  explicit Counted(int& deaths) : deaths(deaths) {}
  virtual ~Counted() { ++deaths; }
  int& deaths;
};

TEST(PPtrArray, DeleteAllDestroysEveryObjectAndKeepsTheStorage) {
  int deaths = 0;
  PPtrArray array;
  for (int i = 0; i < 3; ++i) array.at(array.count) = reinterpret_cast<PPtrArray::Slot>(new Counted(deaths));
  array.at(array.count) = 0;  // a null slot is skipped
  array.deleteAll<Counted>();
  EXPECT_EQ(3, deaths);
  EXPECT_EQ(0u, array.count);
  EXPECT_EQ(10u, array.capacity);
}

}  // namespace
