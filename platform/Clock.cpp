#include "platform/Clock.h"

#include <ctime>
#include <mutex>
#include <thread>

namespace platform {

namespace {

using Steady = std::chrono::steady_clock;
using Nanos = std::chrono::nanoseconds;

int64_t HostWallNanos() {
  return std::chrono::duration_cast<Nanos>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Station time runs from 0 at start-up at `speed` times real time; the wall clock is station
// time plus `wallAtStart` (ns since the epoch, UTC).
struct ClockState {
  std::mutex mutex;
  Steady::time_point realAnchor = Steady::now();
  Nanos stationAnchor{0};  // station time at realAnchor
  double speed = 1.0;
  int64_t wallAtStart = HostWallNanos();

  Nanos Now() const {
    auto real = Steady::now() - realAnchor;
    return stationAnchor + Nanos(static_cast<int64_t>(static_cast<double>(real.count()) * speed));
  }
  void Reanchor() {
    stationAnchor = Now();
    realAnchor = Steady::now();
  }
};

ClockState& State() {
  static ClockState state;
  return state;
}

int64_t WallNanos() {
  ClockState& state = State();
  std::lock_guard lock(state.mutex);
  return state.wallAtStart + state.Now().count();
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

SystemTime GetLocalTime() { return BreakDown(WallNanos(), true); }

SystemTime GetSystemTimeUtc() { return BreakDown(WallNanos(), false); }

uint64_t GetTickCount64() {
  ClockState& state = State();
  std::lock_guard lock(state.mutex);
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(state.Now()).count());
}

uint32_t GetTickCount() { return static_cast<uint32_t>(GetTickCount64()); }

std::chrono::nanoseconds RealDuration(uint32_t milliseconds) {
  return Nanos(static_cast<int64_t>(static_cast<double>(milliseconds) * 1e6 / ClockSpeed()));
}

void Sleep(uint32_t milliseconds) { std::this_thread::sleep_for(RealDuration(milliseconds)); }

void SetClockSpeed(double factor) {
  if (factor <= 0) return;
  ClockState& state = State();
  std::lock_guard lock(state.mutex);
  state.Reanchor();
  state.speed = factor;
}

double ClockSpeed() {
  ClockState& state = State();
  std::lock_guard lock(state.mutex);
  return state.speed;
}

void SetLocalTime(const SystemTime& now) {
  std::tm tm{};
  tm.tm_year = now.wYear - 1900;
  tm.tm_mon = now.wMonth - 1;
  tm.tm_mday = now.wDay;
  tm.tm_hour = now.wHour;
  tm.tm_min = now.wMinute;
  tm.tm_sec = now.wSecond;
  tm.tm_isdst = -1;
  int64_t wall = static_cast<int64_t>(std::mktime(&tm)) * 1000000000 + int64_t{now.wMilliseconds} * 1000000;
  ClockState& state = State();
  std::lock_guard lock(state.mutex);
  state.wallAtStart = wall - state.Now().count();
}

void ResetClock() {
  ClockState& state = State();
  std::lock_guard lock(state.mutex);
  state.Reanchor();
  state.speed = 1.0;
  state.wallAtStart = HostWallNanos() - state.stationAnchor.count();
}

}  // namespace platform
