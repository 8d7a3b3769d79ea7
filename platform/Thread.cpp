#include "platform/Thread.h"


namespace platform {

Thread::Thread(std::function<void()> body) : body_(std::move(body)), thread_([this] { Run(); }) {}

Thread::~Thread() {
  {
    std::lock_guard lock(mutex_);
    if (!resumed_) cancelled_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void Thread::Run() {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return resumed_ || cancelled_; });
    if (cancelled_) return;
  }
  body_();
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
}

void Thread::Resume() {
  {
    std::lock_guard lock(mutex_);
    resumed_ = true;
  }
  changed_.notify_all();
}

bool Thread::Started() const {
  std::lock_guard lock(mutex_);
  return resumed_;
}

bool Thread::Finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

bool Thread::WaitFor(uint32_t timeoutMilliseconds) {
  std::unique_lock lock(mutex_);
  auto done = [this] { return finished_; };
  if (timeoutMilliseconds == INFINITE) {
    changed_.wait(lock, done);
    return true;
  }
  return changed_.wait_for(lock, RealDuration(timeoutMilliseconds), done);
}

}  // namespace platform
