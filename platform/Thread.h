#pragma once
// A thread that is created suspended and runs its body once it is resumed, so a set of
// workers can be prepared one by one and then started together. It takes part in the station
// clock from its creation to its end; waiting for it is a wait on the clock.

#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/Clock.h"
#include "platform/ClockCondition.h"

namespace platform {

class Thread {
 public:
  explicit Thread(std::function<void()> body);
  // Joins a thread that was resumed; one that never was ends without running its body.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  void Resume();
  bool Started() const;
  bool Finished() const;
  // True when the body has finished within the time-out (station milliseconds, or INFINITE).
  bool WaitFor(uint32_t timeoutMilliseconds);

 private:
  void Run();

  std::function<void()> body_;
  mutable std::mutex mutex_;
  ClockCondition changed_;
  bool resumed_ = false;
  bool cancelled_ = false;
  bool finished_ = false;
  clock_detail::ParticipantToken part_;
  std::thread thread_;
};

}  // namespace platform
