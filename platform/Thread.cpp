/*
 * Holds a new thread at a gate until Resume or the destructor opens it. The three flags change
 * under mutex_, and each change is followed by a notification through changed_.
 */
#include "platform/Thread.h"

namespace platform {

// thread_ is declared last, so Run finds the other members already constructed.
Thread::Thread(std::function<void()> body) : body_(std::move(body)), thread_([this] { Run(); }) {}

Thread::~Thread() {
  {
    std::lock_guard lock(mutex_);
    if (!resumed_) cancelled_ = true;
  }
  changed_.NotifyAll();
  // Waits through changed_ first, so that join has only the thread's last steps left to wait for.
  WaitFor(INFINITE);
  thread_.join();
}

void Thread::Run() {
  part_.Adopt();
  {
    std::unique_lock lock(mutex_);
    changed_.WaitFor(lock, INFINITE, [this] { return resumed_ || cancelled_; });
    if (cancelled_) {
      finished_ = true;
      lock.unlock();
      changed_.NotifyAll();
      return;
    }
  }
  body_();
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  changed_.NotifyAll();
}

void Thread::Resume() {
  {
    std::lock_guard lock(mutex_);
    resumed_ = true;
  }
  changed_.NotifyAll();
}

bool Thread::Started() const {
  std::lock_guard lock(mutex_);
  return resumed_;
}

bool Thread::Finished() const {
  std::lock_guard lock(mutex_);
  return finished_ && !cancelled_;
}

bool Thread::WaitFor(uint32_t timeoutMilliseconds) {
  std::unique_lock lock(mutex_);
  return changed_.WaitFor(lock, timeoutMilliseconds, [this] { return finished_; });
}

}  // namespace platform
