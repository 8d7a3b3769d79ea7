/*
 * Checks that the random generator repeats its sequence when seeded again and that bounded draws
 * stay in range.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/Random.h"

namespace {

TEST(RandomTest, ASeedRepeatsTheSequence) {
  platform::SeedRandom(1234);
  uint32_t a = platform::Random32(), b = platform::Random32();
  platform::SeedRandom(1234);
  EXPECT_EQ(platform::Random32(), a);
  EXPECT_EQ(platform::Random32(), b);
}

TEST(RandomTest, BoundedValuesStayBelowTheBound) {
  std::set<uint32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    uint32_t value = platform::RandomBelow(36);
    ASSERT_LT(value, 36u);
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 36u);
  // No value lies below zero, so a bound of 0 is a special case that gives 0.
  EXPECT_EQ(platform::RandomBelow(0), 0u);
}

}  // namespace
