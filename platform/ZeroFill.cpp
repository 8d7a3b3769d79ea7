/*
 * Clears a buffer either with memset alone or by dropping its whole pages and clearing just the
 * two ends. NewZeroed applies this to a fresh allocation.
 */
#include "platform/ZeroFill.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <new>

namespace platform {

namespace {

// Below this a plain clear costs less than the system call.
constexpr size_t kPagesGivenBackFrom = 64 * 1024;

}  // namespace

void ZeroFill(std::span<uint8_t> heapBytes) {
  if (heapBytes.empty()) return;
  uint8_t* const begin = heapBytes.data();
  uint8_t* const end = begin + heapBytes.size();
  const auto pageSize = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  // Rounds the start up and the end down to page bounds: with 4096-byte pages, 0x1010 to 0x12010
  // gives 0x2000 to 0x12000.
  const uintptr_t firstPage = (reinterpret_cast<uintptr_t>(begin) + pageSize - 1) & ~(pageSize - 1);
  const uintptr_t lastPageEnd = reinterpret_cast<uintptr_t>(end) & ~(pageSize - 1);
  // Small buffers, those without a whole page and a refused madvise all fall back to clearing
  // every byte.
  if (heapBytes.size() < kPagesGivenBackFrom || firstPage >= lastPageEnd ||
      ::madvise(reinterpret_cast<void*>(firstPage), lastPageEnd - firstPage, MADV_DONTNEED) != 0) {
    std::memset(begin, 0, heapBytes.size());
    return;
  }
  std::memset(begin, 0, firstPage - reinterpret_cast<uintptr_t>(begin));
  std::memset(reinterpret_cast<uint8_t*>(lastPageEnd), 0, reinterpret_cast<uintptr_t>(end) - lastPageEnd);
}

uint8_t* NewZeroed(size_t size) {
  uint8_t* const bytes = new (std::nothrow) uint8_t[size];
  if (bytes != nullptr) ZeroFill(std::span(bytes, size));
  return bytes;
}

}  // namespace platform
