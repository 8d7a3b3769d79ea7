/*
 * Checks the descriptors that name a bit, a bit range, a byte or a little-endian word in a raw
 * block, by reading and writing through them on a fixed pattern. It also checks list lookup by an
 * index that may be out of range.
 */
#include "engine/BlockField.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Block = std::array<uint8_t, 8>;
constexpr Block kPattern = {0xA5, 0x3C, 0xF0, 0x0F, 0x81, 0x42, 0x18, 0xE7};

// Each field read from the pattern, then written with a value wider than itself: only its own
// bits change, to the value's low bits, and the bytes around it stay.
TEST(BlockFieldTest, AFieldReadsAndWritesOnlyItsOwnBits) {
  struct Case {
    const char* name;
    BlockField field;
    uint32_t read;
    Block written;  // after writing FFFFFFFEh
  } cases[] = {
      {"flag", BlockField::Flag(1, 2), 1, {0xA5, 0x38, 0xF0, 0x0F, 0x81, 0x42, 0x18, 0xE7}},
      {"bits", BlockField::Bits(0, 4, 3), 0x2, {0xE5, 0x3C, 0xF0, 0x0F, 0x81, 0x42, 0x18, 0xE7}},
      {"byte", BlockField::U8(7), 0xE7, {0xA5, 0x3C, 0xF0, 0x0F, 0x81, 0x42, 0x18, 0xFE}},
      {"u16 at an odd offset", BlockField::U16(3), 0x810F, {0xA5, 0x3C, 0xF0, 0xFE, 0xFF, 0x42, 0x18, 0xE7}},
      {"u32", BlockField::U32(4), 0xE7184281, {0xA5, 0x3C, 0xF0, 0x0F, 0xFE, 0xFF, 0xFF, 0xFF}},
      {"flag of a word", BlockField::WordFlag(4, 14), 1, {0xA5, 0x3C, 0xF0, 0x0F, 0x81, 0x02, 0x18, 0xE7}},
      {"next word of a row", BlockField::U16(0).Next(2), 0x4281, {0xA5, 0x3C, 0xF0, 0x0F, 0xFE, 0xFF, 0x18, 0xE7}},
      {"placed inside another block", BlockField::U8(1).At(5), 0x18, {0xA5, 0x3C, 0xF0, 0x0F, 0x81, 0x42, 0xFE, 0xE7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Block block = kPattern;
    EXPECT_EQ(ReadField(block, c.field), c.read);
    WriteField(block, c.field, 0xFFFFFFFE);
    EXPECT_EQ(block, c.written);
    // Shifting the mask down gives the largest value the field can hold. The three-bit field keeps
    // 6 of FFFFFFFEh.
    EXPECT_EQ(ReadField(block, c.field), 0xFFFFFFFE & (c.field.Mask() >> c.field.bit));
  }
  Block block = kPattern;
  WriteFlag(block, BlockField::Flag(2, 0), true);
  WriteFlag(block, BlockField::Flag(2, 7), false);
  // 0xF0 with bit 0 set is 0xF1, and with bit 7 cleared 0x71.
  EXPECT_EQ(block[2], 0x71);
  EXPECT_TRUE(ReadFlag(block, BlockField::Flag(2, 0)));
}

TEST(BlockFieldTest, AListEntryExistsOnlyForAnIndexInsideTheList) {
  constexpr std::array<uint16_t, 3> list = {575, 550, 525};
  EXPECT_EQ(ListEntry(list, 0), 575);
  EXPECT_EQ(ListEntry(list, 2), 525);
  // 3 is the first index past the end; it and -1 give an empty result instead of reading outside
  // the array.
  EXPECT_EQ(ListEntry(list, 3), std::nullopt);
  EXPECT_EQ(ListEntry(list, -1), std::nullopt);
}

}  // namespace
