/*
 * Implements recursive mutexes shared by name. Create finds or makes the State in a registry of
 * weak pointers, so a State lives only while something still refers to it. Wait and Release then
 * work on that State alone, under its own mutex.
 */
#include "platform/NamedMutex.h"

#include <map>
#include <mutex>
#include <thread>

#include "platform/ClockCondition.h"
#include "platform/LastError.h"

namespace platform {

inline constexpr uint32_t ERROR_NOT_OWNER = 288;

struct NamedMutex::State {
  std::string name;
  std::mutex mutex;
  ClockCondition released;
  std::thread::id owner;
  // Waits not yet released; owner names a thread only while this is above zero.
  unsigned count = 0;
};

namespace {

std::mutex registryMutex;
std::map<std::string, std::weak_ptr<NamedMutex::State>>& Registry() {
  static std::map<std::string, std::weak_ptr<NamedMutex::State>> registry;
  return registry;
}

}  // namespace

NamedMutex NamedMutex::Create(const std::string& name, bool initialOwner) {
  NamedMutex result;
  {
    std::lock_guard lock(registryMutex);
    auto& slot = Registry()[name];
    // An expired entry gives null here, so a name whose last holder is gone starts afresh as a new
    // mutex.
    result.state_ = slot.lock();
    result.alreadyExisted_ = result.state_ != nullptr;
    if (!result.state_) {
      result.state_ = std::make_shared<State>();
      result.state_->name = name;
      slot = result.state_;
    }
  }
  // Only the creator gets initial ownership; a caller that opened an existing name must still call
  // Wait.
  if (initialOwner && !result.alreadyExisted_) result.Wait();
  return result;
}

const std::string& NamedMutex::Name() const {
  static const std::string none;
  return state_ ? state_->name : none;
}

WaitResult NamedMutex::Wait(uint32_t timeoutMilliseconds) const {
  State& state = *state_;
  const auto self = std::this_thread::get_id();
  std::unique_lock lock(state.mutex);
  auto available = [&] { return state.count == 0 || state.owner == self; };
  if (!state.released.WaitFor(lock, timeoutMilliseconds, available)) return WaitResult::Timeout;
  state.owner = self;
  ++state.count;
  return WaitResult::Signaled;
}

bool NamedMutex::Release() const {
  State& state = *state_;
  {
    std::lock_guard lock(state.mutex);
    if (state.count == 0 || state.owner != std::this_thread::get_id()) return FailWith(ERROR_NOT_OWNER);
    // After two waits by the owner, the first Release leaves 1 and keeps ownership; the second
    // reaches 0 and wakes a waiter.
    if (--state.count > 0) return true;
    state.owner = std::thread::id();
  }
  state.released.NotifyOne();
  return true;
}

}  // namespace platform
