/*
 * Puts bad-block records into ascending order of one chosen field by comparing and exchanging
 * neighbours inside the block. The sort repeats passes over the pairs until one exchanges nothing.
 */
#include "devinfo/RdtBadBlockSort.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

std::optional<uint32_t> SortValue(const RdtBadBlockRecord& record, int key) {
  switch (key) {
    case kRdtSortFailType: return record.FailType;
    case kRdtSortLoopNumber: return record.LoopNumber;
    case kRdtSortMode: return record.Mode;
    case kRdtSortBlock: return record.Block;
    case kRdtSortPage: return record.Page;
    case kRdtSortMaxEcc: return record.MaxEccBits;
    // Two values share a byte: 0x23 is channel 2 and chip enable 3. LUN and plane are packed the
    // same way.
    case kRdtSortChannel: return record.ChannelCe >> 4;
    case kRdtSortChipEnable: return record.ChannelCe & 0x0F;
    case kRdtSortLun: return record.LunPlane >> 4;
    case kRdtSortPlane: return record.LunPlane & 0x0F;
    case kRdtSortTemperature: return record.Temperature;
    case kRdtSortTimeOut: return record.TimeOut;
    default: return std::nullopt;  // kRdtSortNone and unknown keys
  }
}

}  // namespace

bool CompareSwapRDTBadBlock(RdtResultBlock& block, uint32_t i, uint32_t j, int key) {
  if (i >= kMaxRdtBadBlockRecords || j >= kMaxRdtBadBlockRecords) return false;
  RdtBadBlockRecord& first = block.BadBlocks[i];
  RdtBadBlockRecord& second = block.BadBlocks[j];
  const std::optional<uint32_t> firstValue = SortValue(first, key);
  // Whether there is a value depends on the key alone, so the second one exists when the first
  // does. Equal values are not exchanged, which keeps the sort stable.
  if (!firstValue || *firstValue <= *SortValue(second, key)) return false;
  uint8_t kept[kRdtBadBlockRecordBytesSorted];
  std::memcpy(kept, &first, sizeof kept);
  std::memcpy(&first, &second, sizeof kept);
  std::memcpy(&second, kept, sizeof kept);
  return true;
}

void SortRDTBadBlocks(RdtResultBlock& block, uint32_t count, int key) {
  count = std::min(count, kMaxRdtBadBlockRecords);
  // Written as pass + 1 < count because count - 1 would wrap for an unsigned 0.
  for (uint32_t pass = 0; pass + 1 < count; ++pass) {
    bool exchanged = false;
    for (uint32_t i = 0; i + 1 < count - pass; ++i) exchanged |= CompareSwapRDTBadBlock(block, i, i + 1, key);
    if (!exchanged) return;
  }
}
