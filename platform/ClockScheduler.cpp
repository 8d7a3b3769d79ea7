#include "platform/ClockScheduler.h"

#include <algorithm>
#include <condition_variable>
#include <thread>
#include <vector>

#include "platform/ClockState.h"

namespace platform::clock_detail {

namespace {

using Steady = std::chrono::steady_clock;
using Nanos = std::chrono::nanoseconds;

// How long a host call blocks at a time while the clock is stepped.
constexpr Nanos kSteppedSlice = std::chrono::milliseconds(1);

// While a stepped station idles, with nothing but its window timers to wait for, its steps come
// at least this much real time after everything began to wait, and the main thread's message
// waits look at the window system no more often: the station sleeps between its timers' ticks.
constexpr Nanos kIdlePause = std::chrono::milliseconds(20);

// The calling thread's part. Plain flags, readable until the thread's very end (static
// destructors of the main thread included); the part ends with the thread.
thread_local bool taking = false;
thread_local bool partEnded = false;

struct PartEnd {
  ~PartEnd() {
    if (!taking) return;
    ClockState& state = TheClockState();
    ClockLock lock(state);
    taking = false;
    partEnded = true;
    state.LeaveRunning();
  }
  // Set as the thread takes part: touching the object makes the thread construct it, and so
  // destroy it at its end.
  bool armed = false;
};
thread_local PartEnd partEnd;

// Under the state's lock.
void TakePart(ClockState& state) {
  if (taking || partEnded) return;
  taking = true;
  partEnd.armed = true;
  ++state.running;
}

}  // namespace

void ClockState::End(Waiter& waiter, WaitEnd end) {
  waiter.woken = true;
  waiter.end = end;
  if (waiter.counted) ++running;
  waiter.cv.notify_one();
}

int64_t ClockState::EffectiveDeadline(const Waiter& waiter) const {
  int64_t deadline = waiter.spec.deadline;
  if (waiter.spec.messages) {
    for (const Alarm& alarm : alarms) deadline = std::min(deadline, alarm.at);
  }
  return deadline;
}

void ClockState::Step() {
  int64_t next = kNever;
  // Idle: no thread waits for a time of its own and nothing outside is waited for or watched,
  // so only the window timers' alarms are left.
  idle = outsideWaits == 0;
  for (const Waiter* waiter : waiters) {
    if (waiter->woken) continue;
    next = std::min(next, EffectiveDeadline(*waiter));
    if (waiter->spec.deadline != kNever) idle = false;
  }
  if (next == kNever) return;
  const Steady::time_point now = Steady::now();
  if (next > stationAnchor) {
    // While something outside the station's threads is waited for or watched (a peer, a device,
    // another process), never faster than the clock's speed: the outside gets the real time it
    // had on the running clock. An idle station's time passes no faster either, and no step
    // comes sooner than a pause after everything began to wait.
    Steady::time_point allowed = Steady::time_point::min();
    if (outsideWaits > 0 || idle) allowed = lastStepReal + RealSpan(next - lastStepStation);
    if (idle) allowed = std::max(allowed, allWaitingSince + kIdlePause);
    if (now < allowed) {
      if (!stepPending || allowed != stepAt) {
        stepPending = true;
        stepAt = allowed;
        for (Waiter* waiter : waiters) waiter->cv.notify_one();
      }
      return;
    }
    stationAnchor = next;
    lastStepReal = now;
    lastStepStation = next;
  }
  stepPending = false;
  for (Waiter* waiter : waiters) {
    if (!waiter->woken && EffectiveDeadline(*waiter) <= stationAnchor) End(*waiter, WaitEnd::Deadline);
  }
}

void ClockState::StepIfDue() {
  if (stepped && stepPending && running == 0 && Steady::now() >= stepAt) Step();
}

void ClockState::LeaveRunning() {
  if (--running == 0) allWaitingSince = Steady::now();
  if (stepped && running == 0) Step();
}

void ClockState::WakeAllToLookAgain() {
  for (Waiter* waiter : waiters) waiter->cv.notify_one();
  if (stepped && running == 0) Step();
}

void ClockState::TakePartLocked() { TakePart(*this); }

int64_t NowNanos() {
  ClockState& state = TheClockState();
  ClockLock lock(state);
  TakePart(state);
  return state.Now();
}

int64_t DeadlineAfter(uint32_t milliseconds) {
  if (milliseconds == 0xFFFFFFFF) return kNever;
  return NowNanos() + int64_t{milliseconds} * 1000000;
}

bool Stepped() {
  ClockState& state = TheClockState();
  ClockLock lock(state);
  return state.stepped;
}

namespace {

// When a wait begun at `begun` ends for its real slice (never without one): later while a
// stepped station idles.
Steady::time_point SliceEnd(const ClockState& state, const Waiter& waiter, Steady::time_point begun) {
  if (!waiter.spec.realSlice) return Steady::time_point::max();
  const bool idle = state.stepped && state.idle && state.running == 0;
  return begun + (idle ? std::max(*waiter.spec.realSlice, kIdlePause) : *waiter.spec.realSlice);
}

// Blocks until the waiter has ended, under the state's lock.
void Block(ClockState& state, std::unique_lock<std::mutex>& lock, Waiter& waiter) {
  const Steady::time_point begun = Steady::now();
  while (!waiter.woken) {
    const Steady::time_point sliceEnd = SliceEnd(state, waiter, begun);
    Steady::time_point until = sliceEnd;
    if (state.stepped) {
      // A step waiting for its real time is taken by a waiter once it has come, or by the
      // last running thread to wait.
      if (state.stepPending && state.running == 0) {
        if (Steady::now() >= state.stepAt) {
          state.Step();
          continue;
        }
        until = std::min(until, state.stepAt);
      }
    } else {
      until = std::min(until, state.RealTimeOf(state.EffectiveDeadline(waiter)));
    }
    if (until == Steady::time_point::max()) {
      waiter.cv.wait(lock);
    } else {
      waiter.cv.wait_until(lock, until);
    }
    if (waiter.woken) break;
    // A step that has come goes before the slice's end: it may end this wait too.
    state.StepIfDue();
    if (waiter.woken) break;
    if (!state.stepped && state.Now() >= state.EffectiveDeadline(waiter)) state.End(waiter, WaitEnd::Deadline);
    if (!waiter.woken && Steady::now() >= SliceEnd(state, waiter, begun)) state.End(waiter, WaitEnd::Slice);
  }
}

// The wait up to its end, with the caller's lock given back once the wait is registered.
WaitEnd WaitUnderClockLock(const WaitSpec& spec, std::unique_lock<std::mutex>* callerLock, bool& callerUnlocked) {
  ClockState& state = TheClockState();
  ClockLock lock(state);
  TakePart(state);
  if (spec.deadline <= state.Now()) return WaitEnd::Deadline;
  if (spec.messages && state.messageWakePending) {
    state.messageWakePending = false;
    return WaitEnd::Notified;
  }
  Waiter waiter;
  waiter.spec = spec;
  waiter.counted = taking;
  state.waiters.push_back(&waiter);
  if (callerLock != nullptr) {
    // The caller's lock orders the caller's threads: the checker sees it.
    SeenByThreadChecker seen;
    callerLock->unlock();
    callerUnlocked = true;
  }
  if (waiter.counted) state.LeaveRunning();
  Block(state, lock.Held(), waiter);
  std::erase(state.waiters, &waiter);
  return waiter.end;
}

}  // namespace

WaitEnd Wait(const WaitSpec& spec, std::unique_lock<std::mutex>* callerLock) {
  bool callerUnlocked = false;
  const WaitEnd end = WaitUnderClockLock(spec, callerLock, callerUnlocked);
  if (callerUnlocked) callerLock->lock();
  return end;
}

void Notify(const void* condition, bool all) {
  ClockState& state = TheClockState();
  ClockLock lock(state);
  for (Waiter* waiter : state.waiters) {
    if (waiter->woken || waiter->spec.condition != condition) continue;
    state.End(*waiter, WaitEnd::Notified);
    if (!all) return;
  }
}

HostWait::HostWait(int64_t deadline) {
  ClockState& state = TheClockState();
  ClockLock lock(state);
  waiter_ = std::make_unique<Waiter>();
  waiter_->spec.deadline = deadline;
  TakePart(state);
  waiter_->counted = taking;
  if (deadline <= state.Now()) {
    waiter_->woken = true;
    waiter_->end = WaitEnd::Deadline;
    return;
  }
  state.waiters.push_back(waiter_.get());
  ++state.outsideWaits;
  if (waiter_->counted) state.LeaveRunning();
}

HostWait::~HostWait() {
  ClockState& state = TheClockState();
  ClockLock lock(state);
  if (std::erase(state.waiters, waiter_.get()) > 0) --state.outsideWaits;
  if (!waiter_->woken && waiter_->counted) ++state.running;
  waiter_.reset();
}

bool PollOutside(uint32_t timeoutMilliseconds, std::chrono::nanoseconds interval, const std::function<bool()>& done) {
  const int64_t deadline = DeadlineAfter(timeoutMilliseconds);
  for (;;) {
    if (done()) return true;
    HostWait wait(deadline);
    if (wait.Expired()) return done();
    const std::optional<Nanos> slice = wait.Slice();
    std::this_thread::sleep_for(slice ? std::min(*slice, interval) : interval);
  }
}

OutsideWatch::OutsideWatch() {
  ClockState& state = TheClockState();
  ClockLock lock(state);
  ++state.outsideWaits;
}

OutsideWatch::~OutsideWatch() {
  ClockState& state = TheClockState();
  ClockLock lock(state);
  --state.outsideWaits;
}

bool HostWait::Expired() const {
  ClockState& state = TheClockState();
  ClockLock lock(state);
  state.StepIfDue();
  return (waiter_->woken && waiter_->end == WaitEnd::Deadline) || state.Now() >= waiter_->spec.deadline;
}

std::optional<std::chrono::nanoseconds> HostWait::Slice() const {
  ClockState& state = TheClockState();
  ClockLock lock(state);
  if (state.stepped) return kSteppedSlice;
  if (waiter_->spec.deadline == kNever) return std::nullopt;
  return std::max(Nanos::zero(), std::chrono::duration_cast<Nanos>(state.RealTimeOf(waiter_->spec.deadline) - Steady::now()));
}

ParticipantToken::ParticipantToken() {
  ClockState& state = TheClockState();
  ClockLock lock(state);
  ++state.running;
}

ParticipantToken::~ParticipantToken() {
  if (!owned_) return;
  ClockState& state = TheClockState();
  ClockLock lock(state);
  state.LeaveRunning();
}

void ParticipantToken::Adopt() {
  ClockState& state = TheClockState();
  ClockLock lock(state);
  if (!owned_) return;
  owned_ = false;
  if (taking) {
    state.LeaveRunning();  // the thread took part already: the token's part is not needed
    return;
  }
  taking = true;
  partEnd.armed = true;
}

uint64_t AddAlarm(int64_t at) {
  ClockState& state = TheClockState();
  ClockLock lock(state);
  const uint64_t id = state.nextAlarmId++;
  state.alarms.push_back({id, at});
  return id;
}

void MoveAlarm(uint64_t id, int64_t at) {
  ClockState& state = TheClockState();
  ClockLock lock(state);
  for (Alarm& alarm : state.alarms) {
    if (alarm.id == id) alarm.at = at;
  }
}

void RemoveAlarm(uint64_t id) {
  ClockState& state = TheClockState();
  ClockLock lock(state);
  std::erase_if(state.alarms, [id](const Alarm& alarm) { return alarm.id == id; });
}

void WakeMessageWait() {
  ClockState& state = TheClockState();
  ClockLock lock(state);
  for (Waiter* waiter : state.waiters) {
    if (waiter->spec.messages && !waiter->woken) {
      state.End(*waiter, WaitEnd::Notified);
      return;
    }
  }
  state.messageWakePending = true;
}

}  // namespace platform::clock_detail
