#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/MessagePump.h"
#include "platform/NamedMutex.h"
#include "platform/Thread.h"
#include "tests/support/TestEnvironment.h"

namespace {

class ClockTest : public ::testing::Test {
 protected:
  ~ClockTest() override { test_support::ResetTestClock(); }
};

uint64_t Now() { return platform::GetTickCount64(); }

TEST_F(ClockTest, TheRunningClockMakesStationWaitsShort) {
  platform::SetClockMode(platform::ClockMode::Running);
  platform::SetClockSpeed(1000.0);
  auto realStart = std::chrono::steady_clock::now();
  uint64_t tickStart = Now();
  platform::Sleep(10000);  // ten station seconds
  auto real = std::chrono::steady_clock::now() - realStart;
  EXPECT_GE(Now() - tickStart, 10000u);
  // A clock that did not run faster would take the whole ten seconds, however idle the machine;
  // the running clock takes ten milliseconds, so only a machine stalled for seconds comes near.
  EXPECT_LT(real, std::chrono::seconds(10));
}

// Twenty station seconds have run since the last anchor when the speed and the mode change: a
// change that counted them anew at the new speed would take the clock back by most of them. The
// clock may move on meanwhile by no more than the real time the changes took allows.
TEST_F(ClockTest, ChangingTheSpeedOrTheModeKeepsTheTickCountContinuous) {
  platform::SetClockMode(platform::ClockMode::Running);
  platform::SetClockSpeed(1000.0);
  const uint64_t anchored = Now();
  while (Now() - anchored < 20000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto realBefore = std::chrono::steady_clock::now();
  const uint64_t before = Now();
  platform::SetClockSpeed(1.0);
  platform::SetClockMode(platform::ClockMode::Stepped);
  const uint64_t after = Now();
  const auto realTaken = std::chrono::steady_clock::now() - realBefore;
  EXPECT_GE(after, before);
  const auto allowed = std::chrono::duration_cast<std::chrono::milliseconds>(realTaken * 1000).count() + 1;
  EXPECT_LE(after - before, static_cast<uint64_t>(allowed));
}

TEST_F(ClockTest, LocalTimeRunsOnFromASetMoment) {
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

// On the stepped clock a thread's work costs no station time, however long it takes, and the
// waits of all threads end exactly at their deadlines.
TEST_F(ClockTest, SteppedTimeStandsStillWhileAThreadWorksAndJumpsWhenAllWait) {
  const uint64_t start = Now();
  platform::Thread busy([] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    while (std::chrono::steady_clock::now() < end) {
    }
  });
  busy.Resume();
  ASSERT_TRUE(busy.WaitFor(platform::INFINITE));
  EXPECT_EQ(Now(), start) << "50 real milliseconds of work";

  platform::Thread first([] { platform::Sleep(3000); });
  platform::Thread second([] { platform::Sleep(5000); });
  first.Resume();
  second.Resume();
  ASSERT_TRUE(first.WaitFor(platform::INFINITE));
  EXPECT_EQ(Now() - start, 3000u);
  ASSERT_TRUE(second.WaitFor(platform::INFINITE));
  EXPECT_EQ(Now() - start, 5000u);
}

// Many threads sleeping and handing a mutex round: every wait ends on time and the clock ends
// exactly where the longest thread's sleeps add up to.
TEST_F(ClockTest, SteppedTimeAddsUpTheSleepsOfManyThreads) {
  auto mutex = platform::NamedMutex::Create("ClockTest-round");
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  const uint64_t start = Now();
  std::vector<std::unique_ptr<platform::Thread>> threads;
  std::vector<int> late(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.push_back(std::make_unique<platform::Thread>([&, t] {
      uint64_t due = Now();
      for (int round = 0; round < kRounds; ++round) {
        const uint32_t sleep = 1 + static_cast<uint32_t>((t * 7 + round * 3) % 5);
        platform::Sleep(sleep);
        due += sleep;
        if (Now() != due) ++late[t];
        platform::NamedMutexLock lock(mutex);
      }
    }));
  }
  for (auto& thread : threads) thread->Resume();
  for (auto& thread : threads) ASSERT_TRUE(thread->WaitFor(platform::INFINITE));
  EXPECT_EQ(late, std::vector<int>(kThreads, 0));
  uint64_t longest = 0;
  for (int t = 0; t < kThreads; ++t) {
    uint64_t sum = 0;
    for (int round = 0; round < kRounds; ++round) sum += 1 + static_cast<uint32_t>((t * 7 + round * 3) % 5);
    longest = std::max(longest, sum);
  }
  EXPECT_EQ(Now() - start, longest);
}

// A timed wait ends at its time-out; a release hands the mutex over at once, with no station
// time passing in between.
TEST_F(ClockTest, SteppedWaitsEndAtTheirTimeOutOrAtOnceWhenReleased) {
  auto mutex = platform::NamedMutex::Create("ClockTest-mutex");
  platform::Thread holder([&] {
    platform::NamedMutexLock lock(mutex);
    platform::Sleep(1000);
  });
  const uint64_t start = Now();
  holder.Resume();
  platform::Sleep(1);
  EXPECT_EQ(mutex.Wait(400), platform::WaitResult::Timeout);
  EXPECT_EQ(Now() - start, 401u);
  EXPECT_EQ(mutex.Wait(), platform::WaitResult::Signaled);
  EXPECT_EQ(Now() - start, 1000u);
  mutex.Release();
  ASSERT_TRUE(holder.WaitFor(platform::INFINITE));
}

// The main thread's wait for messages ends at a message alarm: a window timer's tick.
TEST_F(ClockTest, AMessageWaitEndsAtItsAlarm) {
  const uint64_t start = Now();
  platform::MessageAlarm alarm;
  alarm.Set(start + 250);
  while (Now() < start + 250) platform::WaitForMessages(static_cast<uint32_t>(start + 1000 - Now()));
  EXPECT_EQ(Now() - start, 250u);
}

// With nothing but a message alarm left to wait for, the stepped clock still steps to it, but
// no faster than its speed: an idle station's time does not race ahead of real time.
TEST_F(ClockTest, AnIdleSteppedClockKeepsToItsSpeed) {
  platform::SetClockSpeed(10.0);
  platform::Sleep(1);  // a step now, from which the speed counts
  const uint64_t start = Now();
  const auto realStart = std::chrono::steady_clock::now();
  platform::MessageAlarm alarm;
  alarm.Set(start + 1000);
  while (Now() < start + 1000) platform::WaitForMessages(platform::INFINITE);
  EXPECT_GE(std::chrono::steady_clock::now() - realStart, std::chrono::milliseconds(100));
  EXPECT_EQ(Now() - start, 1000u);
}

}  // namespace
