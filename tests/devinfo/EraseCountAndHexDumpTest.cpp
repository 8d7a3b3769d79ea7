// The erase-count rows and the hex dump.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devinfo/EraseCountPrint.h"
#include "devinfo/HexDump.h"

namespace {

// Entries are two bytes, low byte first. 0xFFFF is the bad mark; otherwise the top bit is left out
// of the count: 0x8005 gives 5 and 0xFFFE gives 0x7FFE = 32766. 0x1234, with that bit clear, gives
// 4660.
TEST(EraseCountPrintTest, OneRowPerBlockWithTheCountOrTheBadMark) {
  const std::vector<uint8_t> table = {0x05, 0x80, 0xFF, 0xFF, 0xFE, 0xFF, 0x34, 0x12, 0x00, 0x00};
  IdTableRows rows;
  EraseCountPrint(table, 4, rows);
  EXPECT_EQ(rows, (IdTableRows{{"Block 0", "5"}, {"Block 1", "Marked Bad or no exist"}, {"Block 2", "32766"},
                               {"Block 3", "4660"}}));
  IdTableRows bounded;
  // Asks for 4096 blocks, but ten bytes hold five entries.
  EraseCountPrint(table, 4096, bounded);
  EXPECT_EQ(bounded.size(), 5u) << "no more blocks than the table holds";
}

struct DumpCase {
  size_t length;
  size_t lines;
  std::string last;
};

class HexDumpTest : public testing::TestWithParam<DumpCase> {};

// Bytes 0, 1, 2, ... with the printable range's edges at 1Fh, 20h, 7Eh, 7Fh, 80h.
std::vector<uint8_t> Counting(size_t length) {
  std::vector<uint8_t> data(length);
  // The cast wraps after FFh, so the last line of a 4096-byte dump again shows F0 to FF.
  for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i);
  return data;
}

TEST_P(HexDumpTest, SixteenBytesALine) {
  const std::vector<std::string> lines = HexDumpLines(Counting(GetParam().length));
  ASSERT_EQ(lines.size(), GetParam().lines);
  // A full line has 4 offset digits, 16 times a blank and two digits, 3 blanks and 16 characters:
  // 4 + 48 + 3 + 16 = 71. The last line is left out because a short one is not padded.
  for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 71u) << i;
  if (!lines.empty()) {
    EXPECT_EQ(lines.back(), GetParam().last);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, HexDumpTest,
    testing::Values(DumpCase{0, 0, ""}, DumpCase{1, 1, "0000 00   ."},
                    DumpCase{16, 1, "0000 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F   ................"},
                    DumpCase{17, 2, "0010 10   ."},
                    DumpCase{4096, 256, "0FF0 F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF   ................"}));

TEST(HexDumpTest, ThePrintableRangeRunsFrom20hTo7Fh) {
  // 0x90 bytes make nine lines, and line n starts at byte n * 16. The characters start at column 4
  // + 48 + 3 = 55.
  const std::vector<std::string> lines = HexDumpLines(Counting(0x90));
  EXPECT_EQ(lines[1].substr(55), "................");
  EXPECT_EQ(lines[2].substr(55), " !\"#$%&'()*+,-./");
  EXPECT_EQ(lines[7].substr(55), "pqrstuvwxyz{|}~\x7F");
  EXPECT_EQ(lines[8].substr(55), "................");
}

}  // namespace
