#pragma once
// Sizes of what the station hands the maker's libraries: lengths in 512-byte sectors, and the
// status table that is the last argument of every call on a drive.

#include <cstddef>
#include <cstdint>

#include "config/SystemIni.h"

inline constexpr uint32_t kLibrarySectorSize = 512;

// The sectors that hold `bytes`: a partial last sector counts whole.
constexpr uint32_t SectorsFor(size_t bytes) {
  return static_cast<uint32_t>(bytes / kLibrarySectorSize + (bytes % kLibrarySectorSize != 0 ? 1 : 0));
}

// The bytes of a bad-block status buffer for each flash block.
inline constexpr size_t kBadBlockStatusBytesPerBlock = 64;

// The sectors of what several steps hand over whole: a bad-block status buffer (256 KB), the
// bad-block bitmap (1 KB) and the MP info block.
inline constexpr uint32_t kBadBlockStatusSectors = 0x200;
inline constexpr uint32_t kBitmapSectors = 2;
inline constexpr uint32_t kMPInfoSectors = 16;

// The status table of one caller: [OPTION] StatusBinSize megabytes, 1,024,000 bytes below 1.
inline constexpr size_t kDefaultStatusTableBytes = 1024000;
constexpr size_t StatusTableBytes(const __SYSTEM_INI& options) {
  return options.StatusBinSize < 1 ? kDefaultStatusTableBytes : size_t(options.StatusBinSize) * 1048576;
}
