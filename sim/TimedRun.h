#pragma once
// A run of a stand-in program that ends when the station clock reaches a set tick.

#include <cstdint>

#include "platform/Clock.h"
#include "platform/ShellExecute.h"

namespace sim {

class TimedRun : public platform::RunningProgram {
 public:
  explicit TimedRun(uint64_t endTick) : endTick_(endTick) {}
  bool HasEnded() override { return platform::GetTickCount64() >= endTick_; }
  bool Wait(uint32_t timeoutMilliseconds) override {
    const uint64_t now = platform::GetTickCount64();
    if (now >= endTick_) return true;
    const uint64_t left = endTick_ - now;
    if (timeoutMilliseconds != platform::INFINITE && timeoutMilliseconds < left) {
      platform::Sleep(timeoutMilliseconds);
      return false;
    }
    platform::Sleep(static_cast<uint32_t>(left));
    return true;
  }

 private:
  uint64_t endTick_;
};

}  // namespace sim
