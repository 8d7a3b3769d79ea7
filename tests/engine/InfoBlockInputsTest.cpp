/*
 * Checks the inputs of the info block: sector counts derived from the bitmap table and the RDT
 * size, the run-length code of the data types, and the parameter table file that many workers
 * write at once.
 */
#include "engine/InfoBlockInputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "device/CommonServices.h"
#include "platform/Files.h"
#include "tests/support/TestEnvironment.h"

namespace {

TEST(InfoBlockInputsTest, SectorCountsOfTheBitmapAndTheRdtResult) {
  // One sector serves eight blocks, rounded up: 9 blocks need 2 sectors, and 0xFFFF need 8192.
  const std::pair<uint16_t, uint32_t> bitmaps[] = {{0, 0}, {1, 1}, {8, 1}, {9, 2}, {2048, 256}, {0xFFFF, 8192}};
  for (auto [blocks, sectors] : bitmaps) {
    std::array<uint8_t, 1024> table{};
    // The block count is stored low byte first.
    table[0x32] = static_cast<uint8_t>(blocks);
    table[0x33] = static_cast<uint8_t>(blocks >> 8);
    EXPECT_EQ(InfoBlockBitmapSectors(table), sectors) << blocks;
  }
  struct RdtCase {
    int32_t fw2;
    uint32_t sizeKb, sectors;
  };
  // Without Fw2Firmware the result is 320 whatever the size. With it, two sectors per KB count,
  // but at least 320: 159 KB would give 318 and is raised.
  for (const RdtCase& c : {RdtCase{0, 200, 320}, RdtCase{1, 159, 320}, RdtCase{1, 160, 320}, RdtCase{1, 200, 400}}) {
    __SYSTEM_INI options{};
    options.Fw2Firmware = c.fw2;
    EXPECT_EQ(InfoBlockRdtSectors(options, c.sizeKb), c.sectors) << c.fw2 << " " << c.sizeKb;
  }
}

TEST(InfoBlockInputsTest, TheDataTypeCodeIsKeptOnlyWhenItFits) {
  std::array<uint8_t, 8192> block{};
  block.fill(0xEE);
  std::vector<uint8_t> types(600, 3);  // (3,255)(3,255)(3,90) FF 00
  ASSERT_TRUE(StoreDataTypeCode(types, block));
  const uint8_t expected[] = {3, 255, 3, 255, 3, 90, 0xFF, 0x00};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), block.begin() + 0x1350));
  EXPECT_EQ(block[0x1350 + 8], 0xEE);
  std::array<uint8_t, 8192> before = block;
  std::vector<uint8_t> varied(100);
  // A hundred runs of length one double in size as pairs of value and count.
  for (size_t i = 0; i < varied.size(); ++i) varied[i] = static_cast<uint8_t>(i);  // 200 bytes of code
  EXPECT_FALSE(StoreDataTypeCode(varied, block));
  EXPECT_EQ(block, before);
}

class LinuxToolParameterTableTest : public test_support::StationFolderTest {};

TEST_F(LinuxToolParameterTableTest, TwelveWorkersAtOnceLeaveOneWholeTable) {
  AppDir = Folder();
  platform::CreateDirectory(AppDir + "File For Linux Tool");
  // Each worker writes a single byte value of its own, so a file mixed from two workers would show
  // two values.
  test_support::RunOnStationThreads(12, [](int port) {
    std::array<uint8_t, 1024> table;
    table.fill(static_cast<uint8_t>(port + 1));
    for (int round = 0; round < 20; ++round) EXPECT_TRUE(WriteLinuxToolParameterTable(table));
  });
  const auto file = platform::ReadFileBytes(AppDir + "File For Linux Tool/ParameterTable.bin");
  ASSERT_TRUE(file.has_value());
  const std::vector<uint8_t>& written = *file;
  ASSERT_EQ(written.size(), 1024u);
  EXPECT_TRUE(std::all_of(written.begin(), written.end(), [&](uint8_t b) { return b == written[0]; }));
  AppDir.clear();
}

}  // namespace
