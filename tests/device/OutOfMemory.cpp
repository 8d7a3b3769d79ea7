#include "tests/device/OutOfMemory.h"

#include <atomic>
#include <new>

namespace {
std::atomic<bool> outOfMemory{false};
}

namespace device_test {

ScopedOutOfMemory::ScopedOutOfMemory() { outOfMemory = true; }
ScopedOutOfMemory::~ScopedOutOfMemory() { outOfMemory = false; }

}  // namespace device_test

// The replaceable non-throwing array allocation of the whole test executable: it fails while
// memory is out, and otherwise takes the memory from the throwing form, which the sanitizers
// pair with the array deallocation.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (outOfMemory) return nullptr;
  try {
    return ::operator new[](size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
