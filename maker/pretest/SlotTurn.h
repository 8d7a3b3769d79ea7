#pragma once
// One call at a time on a slot. A caller that finds the slot taken waits for its turn on the
// station clock, not on a lock that the first caller holds across the station time its commands
// take: a stepped clock then moves on, the first call ends and hands the slot over. Lockable, so
// std::lock_guard takes a turn for a scope.

#include <mutex>

#include "platform/ClockCondition.h"

namespace maker {

class SlotTurn {
 public:
  void lock();
  void unlock();

 private:
  std::mutex mutex_;
  platform::ClockCondition given_;
  bool taken_ = false;
};

}  // namespace maker
