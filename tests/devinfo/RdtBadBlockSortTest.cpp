/*
 * Checks the sort of the bad-block records in an RdtResultBlock, and the compare-and-swap of two
 * of them. Most tests build a block with NumberedBlock, fill the key's field, sort, and let
 * OriginalOrder read the stamps back, so an expected list names the old positions in their new
 * order. The capacity test checks the Block values themselves instead.
 */
#include "devinfo/RdtBadBlockSort.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Each record carries its original position in byte 11 (moved with the record by the sort)
// and its slot number in byte 16 (left in place).
std::unique_ptr<RdtResultBlock> NumberedBlock(uint32_t records) {
  auto block = std::make_unique<RdtResultBlock>();
  for (uint32_t i = 0; i < records; ++i) {
    // One byte holds the position, so the stamps tell at most 256 records apart.
    block->BadBlocks[i].Unshown11[0] = static_cast<uint8_t>(i);
    block->BadBlocks[i].Unused16[0] = static_cast<uint8_t>(i);
  }
  return block;
}

std::vector<int> OriginalOrder(const RdtResultBlock& block, uint32_t records) {
  std::vector<int> order;
  for (uint32_t i = 0; i < records; ++i) {
    order.push_back(block.BadBlocks[i].Unshown11[0]);
    // Checked here so that each test that reads the order also proves the slot number did not
    // travel with its record.
    EXPECT_EQ(block.BadBlocks[i].Unused16[0], i) << "bytes 16-31 stay in their slot";
  }
  return order;
}

TEST(RdtBadBlockSortTest, EachKeyComparesItsOwnField) {
  // Sets the key's field to the value and the neighbouring field (the other nibble, or the
  // next byte) to the opposite order, so only the key's own field can decide.
  using Setter = std::function<void(RdtBadBlockRecord&, uint8_t value)>;
  struct Case {
    int key;
    Setter set;
  };
  // With value 3 the Block case stores 0x306 and with value 1 it stores 0x108: the low byte runs
  // against the high one, so comparing the low byte alone would reverse the order. The nibble
  // cases work alike: channel 3 is stored as 0x36, channel 1 as 0x18.
  const Case cases[] = {
      {kRdtSortFailType, [](RdtBadBlockRecord& r, uint8_t v) { r.FailType = v; r.Mode = 9 - v; }},
      {kRdtSortLoopNumber, [](RdtBadBlockRecord& r, uint8_t v) { r.LoopNumber = v; r.FailType = 9 - v; }},
      {kRdtSortMode, [](RdtBadBlockRecord& r, uint8_t v) { r.Mode = v; r.ChannelCe = 9 - v; }},
      {kRdtSortBlock, [](RdtBadBlockRecord& r, uint8_t v) { r.Block = 0x100 * v + 9 - v; }},
      {kRdtSortPage, [](RdtBadBlockRecord& r, uint8_t v) { r.Page = 0x100 * v + 9 - v; r.Block = 9 - v; }},
      {kRdtSortMaxEcc, [](RdtBadBlockRecord& r, uint8_t v) { r.MaxEccBits = 0xF0 + v; r.LunPlane = 9 - v; }},
      {kRdtSortChannel, [](RdtBadBlockRecord& r, uint8_t v) { r.ChannelCe = v << 4 | (9 - v); }},
      {kRdtSortChipEnable, [](RdtBadBlockRecord& r, uint8_t v) { r.ChannelCe = (9 - v) << 4 | v; }},
      {kRdtSortLun, [](RdtBadBlockRecord& r, uint8_t v) { r.LunPlane = v << 4 | (9 - v); }},
      {kRdtSortPlane, [](RdtBadBlockRecord& r, uint8_t v) { r.LunPlane = (9 - v) << 4 | v; }},
      {kRdtSortTemperature, [](RdtBadBlockRecord& r, uint8_t v) { r.Temperature = 0x80 + v; r.MaxEccBits = 9 - v; }},
      {kRdtSortTimeOut, [](RdtBadBlockRecord& r, uint8_t v) { r.TimeOut = v; r.Temperature = 9 - v; }},
  };
  // Ascending, the values 0, 1, 2, 3, 4 sit at positions 4, 1, 3, 0, 2, which is the list expected
  // for each key.
  const uint8_t values[] = {3, 1, 4, 2, 0};
  for (const Case& c : cases) {
    auto block = NumberedBlock(5);
    for (int i = 0; i < 5; ++i) c.set(block->BadBlocks[i], values[i]);
    SortRDTBadBlocks(*block, 5, c.key);
    EXPECT_EQ(OriginalOrder(*block, 5), (std::vector<int>{4, 1, 3, 0, 2})) << "key " << c.key;
  }
}

TEST(RdtBadBlockSortTest, NoSortingKeepsTheStoredOrder) {
  // Keys 13 and -1 must behave like kRdtSortNone. The int{} gives the braced list one element
  // type, without which the loop would not compile.
  for (int key : {int{kRdtSortNone}, 13, -1}) {
    auto block = NumberedBlock(4);
    // The values fall from 4 to 1, so an ascending sort by either field would reverse the records
    // and be noticed.
    for (int i = 0; i < 4; ++i) block->BadBlocks[i].FailType = block->BadBlocks[i].Block = 4 - i;
    SortRDTBadBlocks(*block, 4, key);
    EXPECT_EQ(OriginalOrder(*block, 4), (std::vector<int>{0, 1, 2, 3})) << "key " << key;
  }
}

TEST(RdtBadBlockSortTest, EqualKeysKeepTheirOrder) {
  auto block = NumberedBlock(3);
  const uint8_t failTypes[] = {2, 0, 2};
  for (int i = 0; i < 3; ++i) block->BadBlocks[i].FailType = failTypes[i];
  SortRDTBadBlocks(*block, 3, kRdtSortFailType);
  // Record 1 moves to the front, and records 0 and 2, both of fail type 2, stay in that order; an
  // unstable sort could give 1, 2, 0.
  EXPECT_EQ(OriginalOrder(*block, 3), (std::vector<int>{1, 0, 2}));
}

TEST(RdtBadBlockSortTest, CountsFromNoneToAboveTheBlocksCapacity) {
  struct Case {
    uint32_t count;
    uint32_t sorted;  // the records that end in ascending order
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{4096, 4096}, Case{5000, 4096}}) {
    auto block = std::make_unique<RdtResultBlock>();
    // Distinct values falling from 5000 to 905 let the check below demand a strict ascent.
    for (uint32_t i = 0; i < kMaxRdtBadBlockRecords; ++i) block->BadBlocks[i].Block = static_cast<uint16_t>(5000 - i);
    SortRDTBadBlocks(*block, c.count, kRdtSortBlock);
    // Written as i + 1 < sorted because sorted - 1 would wrap around for the unsigned count 0.
    for (uint32_t i = 0; i + 1 < c.sorted; ++i)
      ASSERT_LT(block->BadBlocks[i].Block, block->BadBlocks[i + 1].Block) << "count " << c.count << " at " << i;
    if (c.sorted < kMaxRdtBadBlockRecords) {  // the records past the count are untouched
      // With count 2, for example, slot 2 must still hold 4998, although it is smaller than both
      // sorted records.
      EXPECT_EQ(block->BadBlocks[c.sorted].Block, 5000 - c.sorted) << "count " << c.count;
    }
  }
}

TEST(RdtBadBlockSortTest, CompareSwapExchangesOnlyWhenTheFirstIsGreater) {
  auto block = NumberedBlock(2);
  block->BadBlocks[0].Page = 7;
  block->BadBlocks[1].Page = 7;
  EXPECT_FALSE(CompareSwapRDTBadBlock(*block, 0, 1, kRdtSortPage));
  block->BadBlocks[0].Page = 8;
  EXPECT_TRUE(CompareSwapRDTBadBlock(*block, 0, 1, kRdtSortPage));
  EXPECT_EQ(OriginalOrder(*block, 2), (std::vector<int>{1, 0}));
  // Index 4096 is one past the last record, so the pair must be refused with false.
  EXPECT_FALSE(CompareSwapRDTBadBlock(*block, 4095, 4096, kRdtSortPage));
}

}  // namespace
