#pragma once
// Lengths that the maker's libraries take in 512-byte sectors.

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kLibrarySectorSize = 512;

// The sectors that hold `bytes`: a partial last sector counts whole.
constexpr uint32_t SectorsFor(size_t bytes) {
  return static_cast<uint32_t>(bytes / kLibrarySectorSize + (bytes % kLibrarySectorSize != 0 ? 1 : 0));
}
