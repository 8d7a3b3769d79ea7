/*
 * Gives wall time, tick counts and sleeps from one shared station time, and lets tests bend it.
 * Wall time is station time plus an offset, so setting the date moves the offset and leaves ticks
 * and deadlines alone. Changes of speed or mode first fix the station time reached so far, then
 * wake the waits to work out their ends again.
 */
#include "platform/Clock.h"

#include <ctime>
#include <mutex>
#include <thread>

#include "platform/ClockScheduler.h"
#include "platform/ClockState.h"

namespace platform {

namespace {

using clock_detail::ClockLock;
using clock_detail::ClockState;
using clock_detail::TheClockState;
using Nanos = std::chrono::nanoseconds;

int64_t HostWallNanos() {
  return std::chrono::duration_cast<Nanos>(std::chrono::system_clock::now().time_since_epoch()).count();
}

int64_t WallNanos() {
  ClockState& state = TheClockState();
  ClockLock lock(state);
  // Even a thread that merely reads the time counts as running from here on, which holds back a
  // stepped clock until it waits or ends.
  state.TakePartLocked();
  return state.wallAtStart + state.Now();
}

SystemTime BreakDown(int64_t wallNanos, bool local) {
  std::time_t seconds = static_cast<std::time_t>(wallNanos / 1000000000);
  std::tm tm{};
  if (local) {
    localtime_r(&seconds, &tm);
  } else {
    gmtime_r(&seconds, &tm);
  }
  SystemTime time;
  time.wYear = static_cast<uint16_t>(tm.tm_year + 1900);
  time.wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
  time.wDayOfWeek = static_cast<uint16_t>(tm.tm_wday);
  time.wDay = static_cast<uint16_t>(tm.tm_mday);
  time.wHour = static_cast<uint16_t>(tm.tm_hour);
  time.wMinute = static_cast<uint16_t>(tm.tm_min);
  time.wSecond = static_cast<uint16_t>(tm.tm_sec);
  time.wMilliseconds = static_cast<uint16_t>((wallNanos / 1000000) % 1000);
  return time;
}

}  // namespace

namespace clock_detail {

ClockState& TheClockState() {
  static ClockState* state = [] {
    auto* created = new ClockState;
    created->wallAtStart = HostWallNanos();
    return created;
  }();
  return *state;
}

}  // namespace clock_detail

SystemTime GetLocalTime() { return BreakDown(WallNanos(), true); }

SystemTime GetSystemTimeUtc() { return BreakDown(WallNanos(), false); }

uint64_t GetTickCount64() { return static_cast<uint64_t>(clock_detail::NowNanos() / 1000000); }

uint32_t GetTickCount() { return static_cast<uint32_t>(GetTickCount64()); }

std::chrono::nanoseconds RealDuration(uint32_t milliseconds) {
  // At speed 10, 1000 station ms give 100 real ms. INFINITE is converted like a number.
  return Nanos(static_cast<int64_t>(static_cast<double>(milliseconds) * 1e6 / ClockSpeed()));
}

void Sleep(uint32_t milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  clock_detail::WaitSpec spec;
  spec.deadline = clock_detail::DeadlineAfter(milliseconds);
  // The deadline is absolute, so another round does not lengthen the sleep.
  while (clock_detail::Wait(spec) != clock_detail::WaitEnd::Deadline) {
  }
}

void SetClockSpeed(double factor) {
  if (factor <= 0) return;
  ClockState& state = TheClockState();
  ClockLock lock(state);
  // Must come before the new speed, which would otherwise apply to time already passed: 10 s after
  // the anchor, going from 1 to 2 would jump to 20 s.
  state.Reanchor();
  state.speed = factor;
  state.WakeAllToLookAgain();
}

double ClockSpeed() {
  ClockState& state = TheClockState();
  ClockLock lock(state);
  return state.speed;
}

void SetClockMode(ClockMode mode) {
  ClockState& state = TheClockState();
  ClockLock lock(state);
  // With the caller counted as running, the wake-up below cannot step the clock under it.
  state.TakePartLocked();
  state.Reanchor();
  state.stepped = mode == ClockMode::Stepped;
  state.WakeAllToLookAgain();
}

ClockMode CurrentClockMode() { return clock_detail::Stepped() ? ClockMode::Stepped : ClockMode::Running; }

void SetLocalTime(const SystemTime& now) {
  std::tm tm{};
  tm.tm_year = now.wYear - 1900;
  tm.tm_mon = now.wMonth - 1;
  tm.tm_mday = now.wDay;
  tm.tm_hour = now.wHour;
  tm.tm_min = now.wMinute;
  tm.tm_sec = now.wSecond;
  // Lets mktime decide from the time zone whether summer time applies.
  tm.tm_isdst = -1;
  int64_t wall = static_cast<int64_t>(std::mktime(&tm)) * 1000000000 + int64_t{now.wMilliseconds} * 1000000;
  ClockState& state = TheClockState();
  ClockLock lock(state);
  // With 5 s on the clock and 100 s chosen, the offset is 95 s; a second later the wall reads 101
  // s.
  state.wallAtStart = wall - state.Now();
}

void ResetClock() {
  ClockState& state = TheClockState();
  ClockLock lock(state);
  state.Reanchor();
  state.stepped = false;
  state.speed = 1.0;
  state.wallAtStart = HostWallNanos() - state.stationAnchor;
  state.WakeAllToLookAgain();
}

}  // namespace platform
