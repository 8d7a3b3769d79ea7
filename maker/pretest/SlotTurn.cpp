/*
 * Keeps the turn as a flag; the mutex guards just that flag and is free during the turn.
 */
#include "maker/pretest/SlotTurn.h"

#include "platform/Clock.h"

namespace maker {

void SlotTurn::lock() {
  std::unique_lock held(mutex_);
  given_.WaitFor(held, platform::INFINITE, [this] { return !taken_; });
  taken_ = true;
}

void SlotTurn::unlock() {
  {
    std::lock_guard held(mutex_);
    taken_ = false;
  }
  given_.NotifyOne();
}

}  // namespace maker
