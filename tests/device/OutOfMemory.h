#pragma once
// Runs out of memory on purpose: while a ScopedOutOfMemory lives, every allocation with
// `new (std::nothrow)[]` of the test executable fails, as the station's packets allocate.

namespace device_test {

class ScopedOutOfMemory {
 public:
  ScopedOutOfMemory();
  ~ScopedOutOfMemory();
  ScopedOutOfMemory(const ScopedOutOfMemory&) = delete;
  ScopedOutOfMemory& operator=(const ScopedOutOfMemory&) = delete;
};

}  // namespace device_test
