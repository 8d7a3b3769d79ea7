#pragma once
// The station's one clock: local time, the millisecond tick count and sleeps. Tests run it
// faster than real time by a factor, so a wait of seconds in the station costs milliseconds,
// and may set the local time to a chosen moment from which it runs on.

#include <chrono>
#include <cstdint>

namespace platform {

// A time-out that never expires.
inline constexpr uint32_t INFINITE = 0xFFFFFFFF;

// A local date and time, field by field (the station's system-time record).
struct SystemTime {
  uint16_t wYear = 0;
  uint16_t wMonth = 0;      // 1 to 12
  uint16_t wDayOfWeek = 0;  // 0 = Sunday
  uint16_t wDay = 0;        // 1 to 31
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;
};
static_assert(sizeof(SystemTime) == 16);

SystemTime GetLocalTime();
SystemTime GetSystemTimeUtc();
// Milliseconds since the clock started; the 32-bit count wraps after 49.7 days.
uint32_t GetTickCount();
uint64_t GetTickCount64();
void Sleep(uint32_t milliseconds);

// The real duration of a span of station time, for timed waits on host primitives.
std::chrono::nanoseconds RealDuration(uint32_t milliseconds);

// Test controls. The clock stays continuous: changing the speed never makes it jump.
void SetClockSpeed(double factor);
double ClockSpeed();
// The local time becomes the given moment now and runs on from it; the tick count is unchanged.
void SetLocalTime(const SystemTime& now);
// Back to the host's local time at real speed.
void ResetClock();

}  // namespace platform
