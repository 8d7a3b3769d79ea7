#pragma once
// The calls a stand-in library took, in order, for the tests to read (MakerTestEntries.h): kept
// only while recording is on, which only a test turns on.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include <type_traits>

#include "maker/MakerTestEntries.h"

namespace maker {

// An argument as recorded: numbers as they are, pointers as their addresses.
template <typename T>
uint64_t RecordedArgument(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<uintptr_t>(value);
  } else {
    return static_cast<uint64_t>(value);
  }
}

class CallRecorder {
 public:
  void SetRecording(bool on);
  // Keeps the call while recording is on.
  void Record(std::string_view entry, int32_t slot, std::span<const uint64_t> arguments);
  uint32_t Count();
  bool At(uint32_t index, MakerCallRecord& record);
  void Clear();

 private:
  std::mutex mutex_;
  std::atomic<bool> recording_{false};
  std::vector<MakerCallRecord> calls_;
};

}  // namespace maker
