#pragma once
// The data test at the end of the main flow: a 64 KB pattern written over a range of the
// drive's first namespace through the pretest library's sector writes, read back and compared,
// and the namespace formatted afterwards so that the drive leaves the station empty. A
// mismatch leaves the written and the read data as files under "Log File/CopyCompareFail".

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/PortMPContext.h"

class InitQvxDiskThread;

inline constexpr uint8_t kErrorCopyCompareWrite = 0xA0;
inline constexpr uint8_t kErrorCopyCompareRead = 0xA1;
inline constexpr uint8_t kErrorCopyCompareMismatch = 0xA2;
inline constexpr uint8_t kErrorCleanCopyCompare = 0xA3;
inline constexpr uint8_t kApiWriteLba = 0x24;
inline constexpr uint8_t kApiReadLba = 0x25;

inline constexpr uint32_t kCopyCompareChunkSectors = 128;
inline constexpr size_t kCopyCompareChunkBytes = kCopyCompareChunkSectors * 512;

// The run's copy-compare settings, as the configuration's group lies in the context.
struct CopyCompareSettings {
  uint32_t ClearCopyCompare;  // format after the compare
  int32_t Pattern;            // 0 "0~255", 1 00h, 2 FFh, 3 55h, 4 AAh, 5 5Ah, 6 A5h, 7 random; else 00h
  int32_t RangeType;          // 0: Percentage of the namespace, else MB
  int32_t Percentage;
  int32_t MB;
};
static_assert(sizeof(CopyCompareSettings) == kCopyCompareBlockSize);
CopyCompareSettings CopyCompareSettingsOf(const PortMPContext& context);

// The 64 KB pattern buffer of a compare.
void FillCopyComparePattern(int32_t pattern, std::span<uint8_t, kCopyCompareChunkBytes> buffer);
// The sectors the compare covers: a percentage of the namespace size or MB megabytes.
uint64_t CopyCompareSectors(const CopyCompareSettings& settings, uint64_t namespaceSectors);
// Whether a chunk read back holds the pattern: the compare loop of the read pass.
bool ChunkMatchesPattern(std::span<const uint8_t> read, std::span<const uint8_t> pattern);

// The write and read-back compare; true when the whole range held the pattern. The worker's
// CopyCompareRunning is set while it runs.
bool DoCopyCompare(InitQvxDiskThread& worker);
// The namespace formatted after the compare; true when the library did it.
bool CleanCopyCompare(InitQvxDiskThread& worker);
