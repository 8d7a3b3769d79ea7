/*
 * Copies whole blocks between a caller's span and a map keyed by block address, where a missing
 * key stands for a block of zeros.
 */
#include "sim/BlockStore.h"

#include <algorithm>
#include <cstring>

namespace sim {

void BlockStore::Read(uint64_t lba, std::span<uint8_t> out) const {
  for (size_t offset = 0; offset + blockSize_ <= out.size(); offset += blockSize_, ++lba) {
    auto found = blocks_.find(lba);
    if (found == blocks_.end()) {
      std::memset(out.data() + offset, 0, blockSize_);
    } else {
      std::memcpy(out.data() + offset, found->second.data(), blockSize_);
    }
  }
}

void BlockStore::Write(uint64_t lba, std::span<const uint8_t> data) {
  for (size_t offset = 0; offset + blockSize_ <= data.size(); offset += blockSize_, ++lba) {
    const uint8_t* block = data.data() + offset;
    if (std::all_of(block, block + blockSize_, [](uint8_t byte) { return byte == 0; })) {
      // Dropping zero blocks keeps the map sparse: overwriting a range with zeros frees its
      // entries and lowers StoredBlocks.
      blocks_.erase(lba);
    } else {
      blocks_[lba].assign(block, block + blockSize_);
    }
  }
}

}  // namespace sim
