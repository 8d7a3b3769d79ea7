/*
 * Checks that the shared random generator repeats itself from a seed and keeps to its bound, and
 * that debug traces are kept only between switching capture on and off.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/DebugOutput.h"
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
  // With 2000 draws each of the 36 values is expected about 55 times, so a missing one means that
  // it cannot be drawn.
  EXPECT_EQ(seen.size(), 36u);
  EXPECT_EQ(platform::RandomBelow(0), 0u);
}

TEST(DebugOutputTest, TracesGoNowhereUntilCaptured) {
  platform::OutputDebugString("[RUReze] lost");
  platform::DebugOutputCapture();
  platform::DebugPrintf("[RS232] %s %d", "COM", 3);
  platform::OutputDebugString("[RUReze] kept");
  // Taking the traces also empties the store, so the last check sees only what came later.
  EXPECT_EQ(platform::TakeCapturedDebugOutput(), (std::vector<std::string>{"[RS232] COM 3", "[RUReze] kept"}));
  platform::DebugOutputOff();
  platform::OutputDebugString("[RUReze] lost again");
  EXPECT_TRUE(platform::TakeCapturedDebugOutput().empty());
}

}  // namespace
