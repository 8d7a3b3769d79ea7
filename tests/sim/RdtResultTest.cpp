/*
 * Checks the 163840-byte block built from an RDT result and the parser for bad-block text. The
 * first two tests encode a filled result and read it back at fixed offsets, so moving a field
 * breaks them. The third feeds text straight to the parser, and no state is shared.
 */
#include "sim/RdtResult.h"

#include <gtest/gtest.h>

#include "platform/ByteOrder.h"

namespace {

TEST(RdtResultTest, BlockCarriesEveryFieldAtItsOffset) {
  sim::RdtResult result;
  result.finished = false;
  result.failFlags = 0x8012;
  result.maxTemperature = 71;
  result.runHours = 3;
  result.runSecondsInHour = 125;
  result.maxEcc = {7, 8};
  result.settings = std::vector<uint8_t>(33, 0x5A);
  result.slcProgramTimes = {0x1234};
  result.tlcProgramTimes = std::vector<uint16_t>(64, 0x0800);
  // The second value is the fail type: 2, 0, 1, 2 here, hence the read count of 2 below.
  result.badBlocks = {{1, 2, 2, 3, 1, 1, 2, 0xFE, 0x0456, 0x0123, 60, 1}, {0, 0, 0}, {0, 1, 0}, {0, 2, 2}};
  const std::vector<uint8_t> block = sim::RdtResultBlockBytes(result);
  ASSERT_EQ(block.size(), 163840u);
  EXPECT_EQ(std::string(block.begin(), block.begin() + 4), "RDT@");
  EXPECT_EQ(block[8], 0);
  EXPECT_EQ(block[9], 71);
  EXPECT_EQ(platform::LoadLe16(block, 10), 0x8012);
  EXPECT_EQ(platform::LoadLe16(block, 12), 3);
  EXPECT_EQ(platform::LoadLe16(block, 14), 125);
  EXPECT_EQ(platform::LoadLe16(block, 32), 4);  // total, erase, program and read counts follow the records
  EXPECT_EQ(platform::LoadLe16(block, 34), 1);
  EXPECT_EQ(platform::LoadLe16(block, 36), 1);
  EXPECT_EQ(platform::LoadLe16(block, 38), 2);
  EXPECT_EQ(block[48], 7);
  EXPECT_EQ(block[49], 8);
  EXPECT_EQ(block[656], 0x5A);
  EXPECT_EQ(block[688], 0x5A);
  EXPECT_EQ(block[689], 0);
  EXPECT_EQ(platform::LoadLe16(block, 2080), 0x1234);
  EXPECT_EQ(platform::LoadLe16(block, 2208 + 126), 0x0800);
  const std::vector<uint8_t> first(block.begin() + 32768, block.begin() + 32768 + 16);
  // Small fields share bytes: channel 3 is the high nibble of 0x31. Block 0x0456 is stored low
  // byte first.
  EXPECT_EQ(first, (std::vector<uint8_t>{1, 2, 2, 0x31, 0x12, 0xFE, 0x56, 0x04, 0x23, 0x01, 60, 0, 0, 0, 0, 1}));
  EXPECT_EQ(block[32768 + 3 * 32 + 1], 2);
}

TEST(RdtResultTest, StoredCountsAndTheBlocksCapacity) {
  sim::RdtResult result;
  result.signature = false;
  // A count set here is stored as given, not recounted from the 4100 records.
  result.totalFails = 5000;
  result.eraseFails = 9;
  // Records take 32 bytes from offset 32768, so (163840 - 32768) / 32 = 4096 fit and four are
  // dropped.
  result.badBlocks.resize(4100, sim::RdtBadBlock{.loop = 7});
  const std::vector<uint8_t> block = sim::RdtResultBlockBytes(result);
  ASSERT_EQ(block.size(), 163840u);
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(platform::LoadLe16(block, 32), 5000);
  EXPECT_EQ(platform::LoadLe16(block, 34), 9);
  EXPECT_EQ(platform::LoadLe16(block, 36), 0);
  EXPECT_EQ(block[163840 - 32], 7);  // the last record the block holds
}

TEST(RdtResultTest, BadBlockRecordsOfABenchDescription) {
  // Values may be hex or decimal; the second record stops after its block, so its page stays 0.
  auto parsed = sim::ParseRdtBadBlocks("1:2:2:3:1:1:2:0xFE:0x456:291:60:1, 0:1:0:0:0:0:0:5:12");
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->size(), 2u);
  EXPECT_EQ((*parsed)[0].channel, 3);
  EXPECT_EQ((*parsed)[0].maxEcc, 0xFE);
  EXPECT_EQ((*parsed)[0].block, 0x456);
  EXPECT_EQ((*parsed)[0].page, 291);
  EXPECT_EQ((*parsed)[0].timeOut, 1);
  EXPECT_EQ((*parsed)[1].failType, 1);
  EXPECT_EQ((*parsed)[1].block, 12);
  EXPECT_EQ((*parsed)[1].page, 0);
  EXPECT_EQ(sim::ParseRdtBadBlocks("")->size(), 0u);
  // Channel 16 overflows its nibble, 65536 a 16-bit block, and the last text has 13 values for 12
  // fields.
  for (const char* bad : {"1:x", "1::2", "1,", "0:0:0:16", "0:0:0:0:0:0:0:0:65536", "256", "1:2:3:4:5:6:7:8:9:10:11:12:13"})
    EXPECT_FALSE(sim::ParseRdtBadBlocks(bad)) << bad;
}

}  // namespace
