#pragma once
// A condition variable on the station clock: its waits are waits on the clock, so a stepped
// clock moves on while every thread waits and a notified thread counts as running at once, and
// its time-outs are station milliseconds. The rules are a condition variable's: change what
// `done` looks at under the lock, notify after.

#include <cstdint>
#include <mutex>

#include "platform/ClockScheduler.h"

namespace platform {

class ClockCondition {
 public:
  ClockCondition() = default;
  ClockCondition(const ClockCondition&) = delete;
  ClockCondition& operator=(const ClockCondition&) = delete;

  // Waits until `done()` holds or the time-out has passed (INFINITE: no limit); `done` is
  // called with the lock held. Returns what `done()` gave last.
  template <class Done>
  bool WaitFor(std::unique_lock<std::mutex>& lock, uint32_t timeoutMilliseconds, Done done) {
    clock_detail::WaitSpec spec;
    spec.condition = this;
    spec.deadline = clock_detail::DeadlineAfter(timeoutMilliseconds);
    while (!done()) {
      if (clock_detail::Wait(spec, &lock) == clock_detail::WaitEnd::Deadline) return done();
    }
    return true;
  }
  void NotifyOne() { clock_detail::Notify(this, false); }
  void NotifyAll() { clock_detail::Notify(this, true); }
};

}  // namespace platform
