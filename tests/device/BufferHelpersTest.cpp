/*
 * Pins down the edge cases of the buffer helpers: searches over bytes, dwords and records, bit
 * counts, flags in the drive information block and the run-length encoder. A failed search gives
 * nullptr or -1. The encoder returns the encoded length, -1 when the output is too small, and 0
 * when input or output is empty.
 */
#include "device/BufferHelpers.h"

#include <gtest/gtest.h>

#include <vector>

#include "device/DriveInfoBlock.h"

namespace {

std::span<const uint8_t> TextBytes(const char* text, size_t size) {
  return std::span(reinterpret_cast<const uint8_t*>(text), size);
}

TEST(BufferHelpersTest, MemorySearchFindsPatternsUpToTheEnd) {
  const char buffer[] = "abcdefXY";
  auto whole = TextBytes(buffer, 8);
  EXPECT_EQ(MemorySearch(whole, 0, TextBytes("XY", 2)), whole.data() + 6);
  // Offset 6 is the last place where two bytes fit into eight; from 7 only the Y is left, and 9
  // lies past the end.
  EXPECT_EQ(MemorySearch(whole, 6, TextBytes("XY", 2)), whole.data() + 6);
  EXPECT_EQ(MemorySearch(whole, 7, TextBytes("XY", 2)), nullptr);
  EXPECT_EQ(MemorySearch(whole, 0, TextBytes("XZ", 2)), nullptr);
  EXPECT_EQ(MemorySearch(whole, 9, TextBytes("a", 1)), nullptr);
  // Zero bytes on both sides end the comparison as a match.
  const char withNul[] = {'k', 'e', 'y', 0, 'A', 'B'};
  EXPECT_EQ(MemorySearch(TextBytes(withNul, 6), 0, TextBytes("key\0ZZ", 6)), reinterpret_cast<const uint8_t*>(withNul));
}

TEST(BufferHelpersTest, IndexSearches) {
  const uint32_t values[] = {5, 7, 7};
  EXPECT_EQ(FindDwordIndex(values, 7), 1);
  EXPECT_EQ(FindDwordIndex(values, 9), -1);
  EXPECT_EQ(FindDwordIndex({}, 5), -1);
  const char table[] = "aaaabbbbcccc";
  // With records of 4 bytes, "cccc" fills bytes 8 to 11 and is record 2; a count of 2 stops the
  // search before it.
  EXPECT_EQ(FindRecordIndex(table, 3, "cccc", 4), 2);
  EXPECT_EQ(FindRecordIndex(table, 2, "cccc", 4), -1);
  EXPECT_EQ(FindRecordIndex(table, 3, "cccc", 513), -1);
}

TEST(BufferHelpersTest, BitCounts) {
  // Zeros count only below the highest set bit: 0x0A is 1010 in binary and has two, 1 has none,
  // and 0 has none either.
  struct Case {
    uint32_t value;
    bool ones;
    int count;
  } cases[] = {
      {0x0A, false, 2}, {0x0A, true, 2}, {0, true, 0}, {0, false, 0}, {0xFFFFFFFF, true, 32},
      {0x80000000, false, 31}, {1, false, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CountBits(c.value, c.ones), c.count) << c.value;
  // The byte version counts zeros over all eight bits, so 0x01 has seven.
  EXPECT_EQ(CountByteBits(0x01, false), 7);
  EXPECT_EQ(CountByteBits(0xF0, true), 4);
}

TEST(BufferHelpersTest, DriveInformationFlags) {
  std::vector<uint8_t> block(sizeof(DriveInfoBlock), 0);
  EXPECT_FALSE(IsRdtDriveInfo(block));
  block[518] = 'R';
  block[519] = 'D';
  block[520] = 'T';
  block[208] = 0x08;
  EXPECT_TRUE(IsRdtDriveInfo(block));
  EXPECT_FALSE(DriveInfoFlag208Bit0(block));
  EXPECT_TRUE(DriveInfoFlag208Bit3(block));
  // The first 520 bytes end just before the T at offset 520, so the mark is incomplete.
  EXPECT_FALSE(IsRdtDriveInfo(std::span(block).first(520)));
}

// The output is pairs of value and run length, closed by FF 00. A run holds at most 255, so 300
// zeros become 255 + 45, written 00 FF 00 2D. The closing pair counts towards the capacity: four
// input bytes need exactly 6.
TEST(RleEncodeTest, EncodesRunsAndRefusesTooSmallBuffers) {
  struct Case {
    std::vector<uint8_t> input;
    size_t capacity;
    int result;
    std::vector<uint8_t> encoded;
  } cases[] = {
      {{0x41, 0x41, 0x41, 0x42}, 16, 6, {0x41, 0x03, 0x42, 0x01, 0xFF, 0x00}},
      {std::vector<uint8_t>(300, 0), 16, 6, {0x00, 0xFF, 0x00, 0x2D, 0xFF, 0x00}},
      {{0x07}, 16, 4, {0x07, 0x01, 0xFF, 0x00}},
      {std::vector<uint8_t>(255, 0xFF), 16, 4, {0xFF, 0xFF, 0xFF, 0x00}},
      {{0x41, 0x41, 0x41, 0x42}, 6, 6, {0x41, 0x03, 0x42, 0x01, 0xFF, 0x00}},
      {{0x41, 0x41, 0x41, 0x42}, 5, -1, {}},
      {{}, 16, 0, {}},
  };
  for (const auto& c : cases) {
    // No expected encoding contains 0xEE, so a byte the encoder failed to write shows up.
    std::vector<uint8_t> out(c.capacity, 0xEE);
    int result = RleEncode(c.input, out);
    EXPECT_EQ(result, c.result);
    if (result > 0) {
      EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + result), c.encoded);
    }
  }
  std::vector<uint8_t> data = {1};
  EXPECT_EQ(RleEncode(data, {}), 0);
}

}  // namespace
