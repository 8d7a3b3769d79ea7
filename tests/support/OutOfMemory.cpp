#include "tests/support/OutOfMemory.h"

#include <atomic>
#include <limits>
#include <new>

namespace {
constexpr size_t kMemoryEnough = std::numeric_limits<size_t>::max();
std::atomic<size_t> failingFromSize{kMemoryEnough};
}  // namespace

namespace test_support {

ScopedOutOfMemory::ScopedOutOfMemory(size_t fromSize) { failingFromSize = fromSize; }
ScopedOutOfMemory::~ScopedOutOfMemory() { failingFromSize = kMemoryEnough; }

}  // namespace test_support

// The replaceable non-throwing array allocation of the whole test executable: it fails while
// memory is out, and otherwise takes the memory from the throwing form, which the sanitizers
// pair with the array deallocation.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (size >= failingFromSize) return nullptr;
  try {
    return ::operator new[](size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
