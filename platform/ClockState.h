#pragma once
// The station clock's state, behind one lock: the time base, the taking-part threads that run
// and the waits going on. Internal to platform/ (Clock.cpp and ClockScheduler.cpp).
//
// The thread checker sees neither the lock nor what is done under it (ClockLock): taking it
// would order, for the checker, any two threads that read the time or sleep.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/ClockScheduler.h"
#include "platform/UnseenByThreadChecker.h"

namespace platform::clock_detail {

struct Waiter {
  WaitSpec spec;
  bool counted = false;  // its thread takes part in the clock
  bool woken = false;
  WaitEnd end = WaitEnd::Deadline;
  std::condition_variable cv;
};

struct Alarm {
  uint64_t id;
  int64_t at;
};

struct ClockState {
  using Steady = std::chrono::steady_clock;

  std::mutex mutex;
  bool stepped = false;
  double speed = 1.0;
  // Running: station time is stationAnchor at realAnchor and runs on at `speed`.
  // Stepped: station time is stationAnchor.
  Steady::time_point realAnchor = Steady::now();
  int64_t stationAnchor = 0;
  // The wall clock is station time plus this (ns since the epoch, UTC).
  int64_t wallAtStart = 0;
  int running = 0;  // taking-part threads that do not wait on the clock
  int outsideWaits = 0;  // host waits and watches of something outside the station's threads
  // Stepped: the last step, and the next one while it waits for its real time.
  Steady::time_point lastStepReal = Steady::now();
  int64_t lastStepStation = 0;
  bool stepPending = false;
  Steady::time_point stepAt;
  // Since when no taking-part thread runs; and whether, as the last step found, only the
  // window timers' alarms are left to wait for.
  Steady::time_point allWaitingSince = Steady::now();
  bool idle = false;
  std::vector<Waiter*> waiters;
  std::vector<Alarm> alarms;
  uint64_t nextAlarmId = 1;
  bool messageWakePending = false;

  int64_t Now() const {
    if (stepped) return stationAnchor;
    const auto real = std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now() - realAnchor);
    return stationAnchor + static_cast<int64_t>(static_cast<double>(real.count()) * speed);
  }
  // The real duration of a span of station time at the clock's speed.
  std::chrono::nanoseconds RealSpan(int64_t station) const {
    const double real = static_cast<double>(station) / speed;
    return std::chrono::nanoseconds(real > 1e17 ? static_cast<int64_t>(1e17) : static_cast<int64_t>(real));
  }
  // The real moment at which the running clock reaches the station time.
  Steady::time_point RealTimeOf(int64_t station) const {
    if (station == kNever) return Steady::time_point::max();
    const double real = static_cast<double>(station - stationAnchor) / speed;
    if (real > 1e17) return Steady::time_point::max();
    return realAnchor + std::chrono::nanoseconds(static_cast<int64_t>(real));
  }
  // Station time goes on from now at the current speed, or stands still.
  void Reanchor() {
    stationAnchor = Now();
    realAnchor = Steady::now();
    lastStepReal = realAnchor;
    lastStepStation = stationAnchor;
    stepPending = false;
  }

  void End(Waiter& waiter, WaitEnd end);
  int64_t EffectiveDeadline(const Waiter& waiter) const;
  // Stepped, with no taking-part thread running: to the earliest deadline, ending its waits,
  // once the clock's speed allows it.
  void Step();
  // The step that waited for its real time, once that has come.
  void StepIfDue();
  void LeaveRunning();
  // Every wait looks again at its deadline.
  void WakeAllToLookAgain();
  void TakePartLocked();
};

// Never destroyed: threads that outlive the program's static objects still use it.
ClockState& TheClockState();

// The clock's lock, held from construction to destruction, hidden from the thread checker
// together with everything the thread does meanwhile.
class ClockLock {
 public:
  explicit ClockLock(ClockState& state) : lock_(state.mutex) {}
  ClockLock(const ClockLock&) = delete;
  ClockLock& operator=(const ClockLock&) = delete;
  // For the condition variables of the waits.
  std::unique_lock<std::mutex>& Held() { return lock_; }

 private:
  UnseenByThreadChecker unseen_;  // begins before the lock is taken, ends after it is given back
  std::unique_lock<std::mutex> lock_;
};

}  // namespace platform::clock_detail
