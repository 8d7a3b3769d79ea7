#pragma once
// The logical blocks of a simulated medium, stored sparsely: a block never written reads as
// zeros, so a drive of terabytes costs only what the tests write to it.

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace sim {

class BlockStore {
 public:
  BlockStore(uint64_t blockCount, uint32_t blockSize) : blockCount_(blockCount), blockSize_(blockSize) {}

  uint64_t BlockCount() const { return blockCount_; }
  uint32_t BlockSize() const { return blockSize_; }
  bool InRange(uint64_t lba, uint64_t count) const { return lba <= blockCount_ && count <= blockCount_ - lba; }

  // Whole blocks from `lba` on; the span's length is a multiple of the block size and in range.
  void Read(uint64_t lba, std::span<uint8_t> out) const;
  void Write(uint64_t lba, std::span<const uint8_t> data);
  void Clear() { blocks_.clear(); }
  size_t StoredBlocks() const { return blocks_.size(); }

 private:
  uint64_t blockCount_;
  uint32_t blockSize_;
  std::map<uint64_t, std::vector<uint8_t>> blocks_;
};

}  // namespace sim
