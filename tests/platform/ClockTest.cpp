#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

class ClockTest : public ::testing::Test {
 protected:
  ~ClockTest() override {
    platform::ResetClock();
    platform::SetClockSpeed(test_speed_);
  }
  double test_speed_ = platform::ClockSpeed();
};

TEST_F(ClockTest, FastClockMakesStationWaitsShort) {
  platform::SetClockSpeed(1000.0);
  auto realStart = std::chrono::steady_clock::now();
  uint64_t tickStart = platform::GetTickCount64();
  platform::Sleep(10000);  // ten station seconds
  auto real = std::chrono::steady_clock::now() - realStart;
  EXPECT_GE(platform::GetTickCount64() - tickStart, 10000u);
  EXPECT_LT(real, std::chrono::seconds(1));
}

TEST_F(ClockTest, ChangingTheSpeedKeepsTheTickCountContinuous) {
  uint64_t before = platform::GetTickCount64();
  platform::SetClockSpeed(1.0);
  uint64_t after = platform::GetTickCount64();
  EXPECT_GE(after, before);
  EXPECT_LT(after - before, 100u);
}

TEST_F(ClockTest, LocalTimeRunsOnFromASetMoment) {
  platform::SetClockSpeed(1000.0);
  platform::SetLocalTime({2026, 3, 0, 5, 23, 59, 58, 0});
  platform::SystemTime now = platform::GetLocalTime();
  EXPECT_EQ(now.wYear, 2026);
  EXPECT_EQ(now.wMonth, 3);
  EXPECT_EQ(now.wDay, 5);
  EXPECT_EQ(now.wDayOfWeek, 4);  // a Thursday
  EXPECT_EQ(now.wHour, 23);
  platform::Sleep(3000);
  now = platform::GetLocalTime();
  EXPECT_EQ(now.wDay, 6);
  EXPECT_EQ(now.wHour, 0);
}

}  // namespace
