#pragma once
// Runs out of memory on purpose: while a ScopedOutOfMemory lives, every allocation with
// `new (std::nothrow)[]` of the test executable of at least `fromSize` bytes fails, as the
// station's packets and work buffers allocate.

#include <cstddef>

namespace test_support {

class ScopedOutOfMemory {
 public:
  explicit ScopedOutOfMemory(size_t fromSize = 0);
  ~ScopedOutOfMemory();
  ScopedOutOfMemory(const ScopedOutOfMemory&) = delete;
  ScopedOutOfMemory& operator=(const ScopedOutOfMemory&) = delete;
};

}  // namespace test_support
