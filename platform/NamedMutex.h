#pragma once
// Named mutexes with the station's semantics: creating a name that exists opens the same
// mutex; the owning thread may wait on it again (each wait needs its release); a wait takes a
// time-out in station milliseconds. The names live in this process.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Clock.h"

namespace platform {

enum class WaitResult { Signaled, Timeout };

class NamedMutex {
 public:
  // Creates the mutex or opens the existing one of that name.
  static NamedMutex Create(const std::string& name, bool initialOwner = false);

  NamedMutex() = default;
  bool IsValid() const { return state_ != nullptr; }
  bool AlreadyExisted() const { return alreadyExisted_; }
  const std::string& Name() const;

  WaitResult Wait(uint32_t timeoutMilliseconds = INFINITE) const;
  // False (ERROR_NOT_OWNER) when the calling thread does not own it.
  bool Release() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
  bool alreadyExisted_ = false;
};

// Holds a named mutex for a scope (waiting without limit).
class NamedMutexLock {
 public:
  explicit NamedMutexLock(const NamedMutex& mutex) : mutex_(mutex) { mutex_.Wait(); }
  ~NamedMutexLock() { mutex_.Release(); }
  NamedMutexLock(const NamedMutexLock&) = delete;
  NamedMutexLock& operator=(const NamedMutexLock&) = delete;

 private:
  const NamedMutex& mutex_;
};

}  // namespace platform
