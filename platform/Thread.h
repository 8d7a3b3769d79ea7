#pragma once
// A thread that is created suspended and runs its body once it is resumed, so a set of
// workers can be prepared one by one and then started together.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/Clock.h"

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
  std::thread::id Id() const { return thread_.get_id(); }

 private:
  void Run();

  std::function<void()> body_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool resumed_ = false;
  bool cancelled_ = false;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace platform
