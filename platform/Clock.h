#pragma once
// The station's one clock: local time, the millisecond tick count and sleeps. It runs at real
// speed, or faster by a factor; tests step it instead: station time then stands still while a
// station thread runs and jumps ahead when every one of them waits on the clock, so a wait of
// seconds costs nothing and the station's own work costs no station time, however busy the
// machine is. Tests may also set the local time to a chosen moment from which it runs on.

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

// The real duration of a span of station time on the running clock.
std::chrono::nanoseconds RealDuration(uint32_t milliseconds);

enum class ClockMode {
  Running,  // station time follows real time at the clock's speed
  Stepped,  // station time moves only when every thread that takes part waits on the clock
};

// Test controls. The clock stays continuous: changing its speed or mode never makes it jump.
void SetClockSpeed(double factor);
double ClockSpeed();
// The calling thread takes part in the clock from then on.
void SetClockMode(ClockMode mode);
ClockMode CurrentClockMode();
// The local time becomes the given moment now and runs on from it; the tick count is unchanged.
void SetLocalTime(const SystemTime& now);
// Back to the host's local time, running at real speed.
void ResetClock();

}  // namespace platform
