#pragma once
// The station clock's core, shared by its sleeps, its condition variable, its waits on things
// outside the station's threads and the main thread's message waits: station time and the
// waits of the threads that take part in it.
//
// A thread takes part from its first use of the clock (a platform::Thread from its creation)
// to its end. While the clock runs, station time follows real time at the clock's speed. While
// it is stepped, station time stands still as long as one taking-part thread runs; once every
// one of them waits on the clock, it jumps to the earliest deadline among their waits and ends
// those waits, at once, or no faster than the clock's speed while something outside the
// station's threads is waited for or the station idles (nothing but the window timers' alarms
// is left to wait for; it then also pauses briefly before each step, so an idle station
// sleeps). A thread that blocks outside the clock counts as running.
// Internal to platform/ and toolkit/.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace platform::clock_detail {

inline constexpr int64_t kNever = INT64_MAX;

// Station nanoseconds since the clock started.
int64_t NowNanos();
// The station time `milliseconds` from now; kNever for INFINITE.
int64_t DeadlineAfter(uint32_t milliseconds);
bool Stepped();

struct WaitSpec {
  // Ends the wait when notified under this key; null: no notify ends it.
  const void* condition = nullptr;
  int64_t deadline = kNever;
  // Also ends after this much real time: a wait that must look at something the clock does
  // not see (the window system's events, a device, another process).
  std::optional<std::chrono::nanoseconds> realSlice;
  // The main thread's message wait: ends at the message alarms and at WakeMessageWait too.
  bool messages = false;
};

enum class WaitEnd { Deadline, Notified, Slice };

struct Waiter;

// One wait of the calling thread. A caller's lock is released once the wait is registered (so
// a notify that follows is not lost) and taken again before the return.
WaitEnd Wait(const WaitSpec& spec, std::unique_lock<std::mutex>* callerLock = nullptr);
// Ends the waits under the key: the first one, or all.
void Notify(const void* condition, bool all);

// The calling thread counts as waiting until the deadline from construction to destruction,
// while it blocks in a host call; it never sleeps in here.
class HostWait {
 public:
  explicit HostWait(int64_t deadline);
  ~HostWait();
  HostWait(const HostWait&) = delete;
  HostWait& operator=(const HostWait&) = delete;
  bool Expired() const;
  // How long the host call may block: to the deadline while the clock runs (none: no limit), a
  // real millisecond at a time while it is stepped.
  std::optional<std::chrono::nanoseconds> Slice() const;

 private:
  std::unique_ptr<Waiter> waiter_;
};

// Looks at something outside the station's threads (another process) every `interval` of real
// time until `done()` holds or the time-out passes (station milliseconds, INFINITE: none), as a
// HostWait; returns what `done()` gave last.
bool PollOutside(uint32_t timeoutMilliseconds, std::chrono::nanoseconds interval, const std::function<bool()>& done);

// While one exists, a peer outside the station's threads is watched (the far end of a socket
// that the main thread's loop watches): the stepped clock runs no faster than its speed, as
// during a HostWait.
class OutsideWatch {
 public:
  OutsideWatch();
  ~OutsideWatch();
  OutsideWatch(const OutsideWatch&) = delete;
  OutsideWatch& operator=(const OutsideWatch&) = delete;
};

// A new thread takes part from the moment its creator makes the token, so station time cannot
// pass before the thread's first wait; the thread adopts the token as it starts. A token that
// no thread adopted gives its part back.
class ParticipantToken {
 public:
  ParticipantToken();
  ~ParticipantToken();
  ParticipantToken(const ParticipantToken&) = delete;
  ParticipantToken& operator=(const ParticipantToken&) = delete;
  void Adopt();

 private:
  bool owned_ = true;
};

// The main thread's message alarms (the window timers' next ticks), in station nanoseconds.
uint64_t AddAlarm(int64_t at);
void MoveAlarm(uint64_t id, int64_t at);
void RemoveAlarm(uint64_t id);
// Ends the main thread's message wait, or the next one when none is going on.
void WakeMessageWait();

}  // namespace platform::clock_detail
