#pragma once
// Zeroing of large work buffers without paying for the pages that nobody touches: the whole
// pages of the buffer are given back to the system, which hands each one out again, filled with
// zeros, when it is next read or written; the bytes before the first and after the last whole
// page are cleared in place. The buffer must be heap memory (operator new, malloc): private
// anonymous pages, the only kind that the system refills with zeros.

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

void ZeroFill(std::span<uint8_t> heapBytes);

// `size` bytes from new[], zeroed as above; null when the memory cannot be had. Freed with delete[].
uint8_t* NewZeroed(size_t size);

}  // namespace platform
