// The pretest stand-in's RDT report: the block of each drive's RDT result, as the station reads it.

#include <cstring>
#include <memory>
#include <vector>

#include "engine/RdtResultBlock.h"
#include "tests/maker/StandInTest.h"

namespace maker_test {
namespace {

// Turns RDT keys of a bench description into the result block that the library hands out, and
// reads that block with the engine's own functions. ReportOf builds a new bench, opens its one
// drive and runs the report check, so a test can call it repeatedly with different keys. The dump
// test expects the same block, byte for byte, inside the system-block dump. Malformed keys are
// refused earlier, while the bench is being built.
class StandInRdtResultTest : public StandInTest {
 protected:
  // The block of disk 1 with the keys, or nullptr when the report check failed.
  std::unique_ptr<RdtResultBlock> ReportOf(const std::string& keys) {
    UseMiniportDrives(1, keys);
    EXPECT_EQ(OpenDrives(), 1);
    auto block = std::make_unique<RdtResultBlock>();
    std::vector<uint8_t> badBlocks(262144), parameters(1024), seed(8192);
    // A failed check is an expected outcome, not a test failure. The status bytes stay as the
    // entry left them, so the caller can still read the reason after getting nullptr.
    if (!DllEntryPoints.dll_QvxPtestCheckRDTReport(Slot(0), reinterpret_cast<uint8_t*>(block.get()), badBlocks.data(),
                                                   parameters.data(), seed.data(), Status())) {
      return nullptr;
    }
    EXPECT_EQ(StatusBytes(), std::make_pair(uint8_t{0}, uint8_t{0}));
    return block;
  }
};

TEST_F(StandInRdtResultTest, EveryKeyReachesItsField) {
  auto block = ReportOf(
      "Rdt=1\nRdtFinished=0\nRdtFailFlags=0x8012\nRdtMaxTemperature=66\nRdtRunTime=12,3599\n"
      "RdtMaxEcc=1,2,3\nRdtSettings=0x10,0x87,0,0,1,40,60,85,10,0,2,0,3,0,4,0\n"
      "RdtSlcProgramTimes=300,301\nRdtTlcProgramTimes=5,9,7\n"
      "RdtBadBlocks=1:2:2:3:1:1:2:0xFE:0x456:291:60:1, 0:0:0:0:0:0:0:0:77\n");
  ASSERT_TRUE(block);
  EXPECT_TRUE(HasRDTSignature(*block));
  EXPECT_FALSE(IsRDTFinished(*block));
  EXPECT_FALSE(IsRDTResultPass(*block));
  // 0x8012 is 0x8000 + 0x10 + 0x02, one bit for each of the three flags.
  EXPECT_EQ(block->FailFlags, kRdtFailFlashTimeOut | kRdtFailTotalOverThreshold | kRdtFailVdtError);
  EXPECT_EQ(block->MaxTemperature, 66);
  EXPECT_EQ(block->RunHours, 12);
  EXPECT_EQ(block->RunSecondsInHour, 3599);
  // No RdtFailCounts key is given, so the counts follow from the two RdtBadBlocks records: one
  // erase and one read failure, 2 in total.
  EXPECT_EQ(block->TotalFailCount, 2);
  EXPECT_EQ(block->EraseFailCount, 1);
  EXPECT_EQ(block->ReadFailCount, 1);
  EXPECT_EQ(block->MaxEccBits[0][0][2], 3);
  // RdtSettings lists single bytes in block order, so a threshold of two bytes takes two values,
  // low byte first: 10,0 gives 10 and the closing 4,0 gives a read threshold of 4.
  EXPECT_EQ(block->SlcLoopCount, 0x10);
  EXPECT_EQ(block->TestItems, kRdtTestErase | kRdtTestProgram | kRdtTestRead | kRdtWriteAllThenRead);
  EXPECT_EQ(block->ReferenceMode, 1);
  EXPECT_EQ(block->TemperatureThreshold, 85);
  EXPECT_EQ(block->TotalFailThreshold, 10);
  EXPECT_EQ(block->ReadFailThreshold, 4);
  EXPECT_EQ(block->SlcProgramTimeMax[0][0][1], 301);
  uint32_t slcMax, tlcMax;
  uint8_t flags;
  EXPECT_FALSE(CheckRDTMaxEcc(*block, false, 0, true, 8, slcMax, tlcMax, flags));
  // Two of the three RdtTlcProgramTimes values are packed into one number, the first (5) in the
  // high word and the third (7) in the low word: 327,687. The 9 between them is not part of it.
  EXPECT_EQ(tlcMax, 5u << 16 | 7);
  const RdtBadBlockRecord first = block->BadBlocks[0];
  EXPECT_EQ(first.FailType, 2);
  // Pairs of key values share a byte, one nibble each: 3:1 becomes 0x31 here and 1:2 becomes 0x12
  // in LunPlane.
  EXPECT_EQ(first.ChannelCe, 0x31);
  EXPECT_EQ(first.LunPlane, 0x12);
  EXPECT_EQ(first.MaxEccBits, kRdtEccUncorrectable);
  EXPECT_EQ(first.Block, 0x456);
  EXPECT_EQ(first.Page, 291);
  EXPECT_EQ(first.Temperature, 60);
  EXPECT_EQ(first.TimeOut, 1);
  // A record may stop early: this one ends at its block number and leaves out page, temperature
  // and time-out.
  EXPECT_EQ(block->BadBlocks[1].Block, 77);
}

TEST_F(StandInRdtResultTest, StatesOfTheResult) {
  auto passed = ReportOf("Rdt=1\n");
  ASSERT_TRUE(passed);
  EXPECT_TRUE(HasRDTSignature(*passed) && IsRDTFinished(*passed) && IsRDTResultPass(*passed));
  EXPECT_EQ(RdtBadBlockRecordsInUse(*passed), 0u);

  // The report check still succeeds without a signature, so a returned block alone does not prove
  // a valid result; HasRDTSignature has to be asked as well.
  auto unsigned_ = ReportOf("Rdt=1\nRdtSignature=0\n");
  ASSERT_TRUE(unsigned_);
  EXPECT_FALSE(HasRDTSignature(*unsigned_));

  // Given counts replace those derived from the records, and the total is taken as written: 5000,
  // although one record is listed and the other counts add up to 6.
  auto overfull = ReportOf("Rdt=1\nRdtFailCounts=5000,1,2,3\nRdtBadBlocks=0:1\n");
  ASSERT_TRUE(overfull);
  EXPECT_EQ(overfull->TotalFailCount, 5000);
  EXPECT_EQ(overfull->ProgramFailCount, 2);
  // The records in use are capped at 4096, so a loop over them stays within the table even when
  // the total says 5000.
  EXPECT_EQ(RdtBadBlockRecordsInUse(*overfull), 4096u);

  EXPECT_FALSE(ReportOf("Rdt=0\n"));
  EXPECT_EQ(StatusBytes(), std::make_pair(kCheckFailed, uint8_t{2}));  // Cannot Find RDT Block
}

// The system-block dump: the drive's RDT result inside the dumped info block at byte 67 x byte
// 191 x 512 of its drive information (32 sectors a page), only when it ends within the 4 MB dump.
TEST_F(StandInRdtResultTest, TheDumpedInfoBlockCarriesTheResultAtItsPage) {
  const struct {
    const char* keys;
    size_t offset;  // 0: not in the dump
    uint8_t flags;
  } cases[] = {
      {"Rdt=1\nRdtInfoBlockPage=3\n", 3 * 16384, 0x01},
      {"Rdt=1\nRdtInfoBlockPage=0\n", 0, 0x01},
      {"Rdt=1\nRdtInfoBlockPage=200\n", 200 * 16384, 0x01},
      {"Rdt=1\nRdtInfoBlockPage=250\n", 0, 0x00},  // 4,096,000 + 163,840 reaches past the dump
      {"Rdt=0\nRdtInfoBlockPage=3\n", 0, 0x00},
  };
  for (const auto& test : cases) {
    // Must come before the bench of this case, because ReportOf installs a bench of its own. It
    // uses only Rdt=1, so the comparison below also shows that the page key does not alter the
    // result.
    std::unique_ptr<RdtResultBlock> report = ReportOf("Rdt=1\n");
    UseMiniportDrives(1, test.keys);
    ASSERT_EQ(OpenDrives(), 1);
    std::vector<uint8_t> systemInfo(1024), dump(4 * 1024 * 1024), isp(294912), side(256), bad(16384);
    // Starts at a value no case expects, so a flag byte that the entry left unwritten would show,
    // even where 0x00 is expected.
    uint8_t flags = 0xEE;
    ASSERT_TRUE(DllEntryPoints.dll_QvxPtestDumpSysBlock(Slot(0), systemInfo.data(), dump.data(), isp.data(),
                                                        side.data(), bad.data(), &flags, Status()))
        << test.keys;
    EXPECT_EQ(flags, test.flags) << test.keys;
    // The flags decide, not the offset: page 0 puts the block at offset 0, the same offset the
    // cases without a block use. Page 200 starts at 3,276,800 and ends at 3,440,640, within the
    // 4,194,304 bytes.
    const bool placed = test.flags != 0;
    const auto* at = reinterpret_cast<const RdtResultBlock*>(dump.data() + test.offset);
    EXPECT_EQ(HasRDTSignature(*at), placed) << test.keys;
    if (placed) {
      EXPECT_EQ(std::memcmp(at, report.get(), sizeof *at), 0) << test.keys;
    }
  }
}

TEST_F(StandInRdtResultTest, BadKeysAreRefused) {
  // In turn: a value too large for a byte, a run time without its seconds, a record field that is
  // no number, and a settings list that is too long.
  for (const char* keys : {"Rdt=1\nRdtMaxEcc=256\n", "Rdt=1\nRdtRunTime=1\n", "Rdt=1\nRdtBadBlocks=1:x\n",
                           "Rdt=1\nRdtSettings=" "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n"})
    EXPECT_THROW(UseMiniportDrives(1, keys), sim::BenchError) << keys;
}

}  // namespace
}  // namespace maker_test
