/*
 * Has worker threads compete for a mutex or a flag while the test thread checks the outcome. A
 * started body is joined with WaitFor before the locals it captured by reference are used again or
 * go away. Expected time-outs are kept to 20 or 50 ticks, and the joins wait without limit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "platform/NamedMutex.h"
#include "platform/Thread.h"

namespace {

TEST(NamedMutexTest, OneNameIsOneMutexOwnedRecursivelyByItsThread) {
  auto first = platform::NamedMutex::Create("ThreadMap-test");
  auto second = platform::NamedMutex::Create("ThreadMap-test");
  EXPECT_FALSE(first.AlreadyExisted());
  EXPECT_TRUE(second.AlreadyExisted());

  ASSERT_EQ(first.Wait(), platform::WaitResult::Signaled);
  ASSERT_EQ(second.Wait(0), platform::WaitResult::Signaled);  // same owner, same mutex
  // Starts as the opposite of the expected Timeout, so a contender that never ran fails the check.
  platform::WaitResult other = platform::WaitResult::Signaled;
  platform::Thread contender([&] { other = second.Wait(50); });
  contender.Resume();
  ASSERT_TRUE(contender.WaitFor(platform::INFINITE));
  EXPECT_EQ(other, platform::WaitResult::Timeout);

  // Two waits through two handles count as two holds, so the mutex is free after the second
  // release and the third one fails.
  EXPECT_TRUE(first.Release());
  EXPECT_TRUE(second.Release());
  EXPECT_FALSE(first.Release());  // not owned any more
  platform::Thread taker([&] { other = second.Wait(50); second.Release(); });
  taker.Resume();
  ASSERT_TRUE(taker.WaitFor(platform::INFINITE));
  EXPECT_EQ(other, platform::WaitResult::Signaled);
}

TEST(NamedMutexTest, GuardsACounterAcrossTwelveThreads) {
  auto mutex = platform::NamedMutex::Create("ThreadLed-test");
  int counter = 0;
  std::vector<std::unique_ptr<platform::Thread>> workers;
  for (int i = 0; i < 12; ++i) {
    workers.push_back(std::make_unique<platform::Thread>([&] {
      for (int n = 0; n < 1000; ++n) {
        platform::NamedMutexLock lock(mutex);
        // A plain int: without the lock, lost updates would leave the sum below 12 x 1000.
        ++counter;
      }
    }));
  }
  for (auto& worker : workers) worker->Resume();
  for (auto& worker : workers) ASSERT_TRUE(worker->WaitFor(platform::INFINITE));
  EXPECT_EQ(counter, 12000);
}

TEST(ThreadTest, RunsOnlyOnceResumedAndNeverWhenDroppedSuspended) {
  std::atomic<int> runs{0};
  {
    platform::Thread neverResumed([&] { ++runs; });
  }
  EXPECT_EQ(runs, 0);

  platform::Thread worker([&] { ++runs; });
  platform::Sleep(20);
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(worker.Started());
  worker.Resume();
  EXPECT_TRUE(worker.WaitFor(platform::INFINITE));
  EXPECT_TRUE(worker.Finished());
  EXPECT_EQ(runs, 1);
}

TEST(ThreadTest, WaitForTimesOutWhileTheBodyRuns) {
  std::atomic<bool> release{false};
  platform::Thread worker([&] {
    while (!release) platform::Sleep(1);
  });
  worker.Resume();
  EXPECT_FALSE(worker.WaitFor(20));
  // Must come before the unlimited wait, which would otherwise never end.
  release = true;
  EXPECT_TRUE(worker.WaitFor(platform::INFINITE));
}

}  // namespace
