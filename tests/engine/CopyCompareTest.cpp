/*
 * Runs DoCopyCompare on one simulated NVMe drive and checks the sectors it leaves, the library
 * calls it makes, its status lines and its failure codes. Tests that run it first prepare the
 * drive with UseDrive, then put their settings into port 0's CopyCompareBlock with SetRange.
 * Errors come from faults on library calls or on the NVMe layer, or from display_.OnCall, which
 * lets a test act at the moment the worker shows something. The call record, the faults and the
 * failure codes outlive a run, so loops reset the ones they depend on before they run again.
 */
#include "engine/CopyCompare.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/CommonServices.h"
#include "engine/StepCodes.h"
#include "engine/WorkMemory.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "tests/engine/WorkerBench.h"

namespace {

using engine_test::MiniportDrives;
using test_support::EntryFault;

constexpr int32_t kPatternCount = 9;  // the eight of the list, and one outside it

class CopyCompareTest : public engine_test::WorkerBenchTest {
 protected:
  // Builds the bench for port 0, whose drive is disk 1. A fatal assertion here leaves only this
  // helper, not the test that called it, so a failed InitMemory is reported but the test body
  // still goes on.
  void UseDrive(const std::string& keys = "") {
    UseDrives(MiniportDrives(1, keys));
    ForceDirectories(AppDir + "Log File/CopyCompareFail");
    worker_ = MakeWorker(0);
    ASSERT_TRUE(InitMemory(PortMPContexts[0], SystemIniSetting));
  }
  // Copies the settings as raw bytes into the port's block, where DoCopyCompare finds them. Range
  // type 1 takes the size from mb and type 0 from percentage; the value of the other one has no
  // effect on the range, as RangeInSectors shows.
  void SetRange(int32_t pattern, int32_t rangeType, int32_t percentage, int32_t mb) {
    const CopyCompareSettings settings{1, pattern, rangeType, percentage, mb};
    std::memcpy(PortMPContexts[0].CopyCompareBlock, &settings, sizeof settings);
  }
  sim::NvmeDrive& Drive() { return *Bench().NvmeDriveOfDisk(1); }
  // Reads the simulated namespace directly instead of through a library entry, so looking at a
  // sector adds nothing to the calls that LbaCalls counts.
  std::vector<uint8_t> Sector(uint64_t lba) {
    std::vector<uint8_t> sector(512);
    Drive().Namespace(1)->Read(lba, sector);
    return sector;
  }
  // The first sectors and sector counts of the calls of one LBA entry.
  std::vector<std::pair<uint64_t, uint64_t>> LbaCalls(const std::string& entry) {
    // Failed calls are in the record too, so the size of the result counts retries as well as the
    // chunks that passed.
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    for (const MakerCallRecord& call : pretest_.Calls()) {
      if (entry == call.entry) calls.emplace_back(call.arguments[2], call.arguments[3]);
    }
    return calls;
  }
  std::vector<std::string> StatusTexts() { return display_.StatusTexts(0); }
  // Has the drive's sector change once the read pass begins: a sector that went bad after it
  // was written.
  void CorruptSectorWhenReadPassStarts(uint64_t lba) {
    // The hook stays installed and acts once in each later run, at the first status line of the
    // read pass: later lines start with (250/ or higher and do not match. Flipping the sector
    // before that point would be useless, because the write pass would overwrite it.
    display_.OnCall = [this, lba](int, const test_support::RecordingPortDisplay::Shown& shown) {
      const auto* status = std::get_if<PortStatus>(&shown);
      if (status == nullptr || status->Text.rfind("Copy Compare Read && Compare (0/", 0) != 0) return;
      std::vector<uint8_t> sector = Sector(lba);
      // One flipped bit differs from the written data whatever the pattern put there, so the
      // mismatch does not depend on the pattern.
      sector[17] ^= 0x01;
      Drive().Namespace(1)->Write(lba, sector);
    };
  }
  std::string FailFile(const std::string& name) { return AppDir + "Log File/CopyCompareFail/" + name; }

  std::unique_ptr<InitQvxDiskThread> worker_;
};

TEST_F(CopyCompareTest, EveryPatternPassesOnACleanDriveAndCatchesACorruptSector) {
  UseDrive();
  for (int32_t pattern = 0; pattern < kPatternCount; ++pattern) {
    SCOPED_TRACE(pattern);
    PortMPContext& context = PortMPContexts[0];
    // The corrupt run at the end of the preceding pattern left its mismatch code here.
    context.SubErrorCode = 0;
    bool markedRunning = false;
    display_.OnCall = [&](int, const test_support::RecordingPortDisplay::Shown&) {
      // Overwritten at each display call, so after the run it holds the flag as it was when the
      // worker last showed something.
      markedRunning = worker_->CopyCompareRunning;
    };
    SetRange(pattern, 1, 0, 1);  // 1 MB: 16 chunks
    ASSERT_TRUE(DoCopyCompare(*worker_));
    // Marked while it ran, not after.
    EXPECT_TRUE(markedRunning);
    EXPECT_FALSE(worker_->CopyCompareRunning);
    std::vector<uint8_t> expected(kCopyCompareChunkBytes);
    // Pattern 7 is not compared with a freshly filled buffer, here or below; for it the test
    // relies on the two dump files differing in the one corrupt byte.
    if (pattern != 7) {
      FillCopyComparePattern(pattern, std::span<uint8_t, kCopyCompareChunkBytes>(expected));
      // 1 MB is 2,048 sectors, so sector 2047 is the last one of the sixteenth chunk and must
      // equal the last 512 bytes of a single chunk's pattern.
      EXPECT_EQ(Sector(2047), std::vector<uint8_t>(expected.end() - 512, expected.end()));
    }
    EXPECT_EQ(Sector(2048), std::vector<uint8_t>(512, 0));  // beyond the range

    // This replaces the hook above, which refers to the local markedRunning.
    CorruptSectorWhenReadPassStarts(1000);
    EXPECT_FALSE(DoCopyCompare(*worker_));
    EXPECT_EQ(context.SubErrorCode, kErrorCopyCompareMismatch);
    EXPECT_EQ(context.DllApiCode, 0);
    // Sector 1000 lies in the chunk of 128 sectors that starts at 7 x 128 = 896, which is 0x380.
    // The name carries the chunk's first sector, not the corrupt one.
    const auto read = platform::ReadFileBytes(FailFile("DRIVE1_LBA0x380_ReadBuffer.bin"));
    const auto written = platform::ReadFileBytes(FailFile("DRIVE1_WriteBuffer.bin"));
    ASSERT_TRUE(read && written);
    ASSERT_EQ(read->size(), kCopyCompareChunkBytes);
    ASSERT_EQ(written->size(), kCopyCompareChunkBytes);
    // 104 sectors into the chunk, then byte 17: 53,265.
    const size_t corrupt = (1000 - 896) * 512 + 17;
    for (size_t i = 0; i < read->size(); ++i) {
      ASSERT_EQ((*read)[i] ^ (*written)[i], i == corrupt ? 1 : 0) << i;
    }
    if (pattern != 7) {
      EXPECT_EQ(*written, expected);
    }
  }
}

TEST_F(CopyCompareTest, MismatchFileNamesTheChunksFirstSector) {
  UseDrive();
  // Sector 128000 is exactly 1000 x 128, the start of a chunk, so the hexadecimal name 0x1F400 is
  // that sector itself.
  SetRange(3, 1, 0, 63);  // 129,024 sectors
  CorruptSectorWhenReadPassStarts(128000);
  EXPECT_FALSE(DoCopyCompare(*worker_));
  EXPECT_TRUE(platform::FileExists(FailFile("DRIVE1_LBA0x1F400_ReadBuffer.bin")));
  EXPECT_TRUE(platform::FileExists(FailFile("DRIVE1_WriteBuffer.bin")));

  // Another port of the run has the drive's serial too: the files name the port as well.
  platform::CopyToField(PortMPContexts[0].SerialText, "DRIVE1");
  platform::CopyToField(PortMPContexts[1].SerialText, "DRIVE1");
  // The mask 0x3 covers ports 0 and 1. The snapshot is taken after both serials are set, so the
  // worker can see that they share one.
  worker_->SetRunSnapshot(TakeRunSnapshot(0x3));
  CorruptSectorWhenReadPassStarts(128000);
  EXPECT_FALSE(DoCopyCompare(*worker_));
  EXPECT_TRUE(platform::FileExists(FailFile("DRIVE1_Port0_LBA0x1F400_ReadBuffer.bin")));
  EXPECT_TRUE(platform::FileExists(FailFile("DRIVE1_Port0_WriteBuffer.bin")));
}

TEST_F(CopyCompareTest, RangeInSectors) {
  const struct {
    int32_t rangeType, percentage, mb;
    uint64_t namespaceSectors, sectors;
  } cases[] = {
      {1, 0, 50, 2000000, 102400},
      {0, 1, 0, 1000215216, 10002152},  // 78,141 chunks: the last 104 sectors are not tested
      {1, 0, 4096, 1000, 8388608},
      {0, 100, 0, 1000, 1000},
  };
  for (const auto& row : cases) {
    const CopyCompareSettings settings{1, 0, row.rangeType, row.percentage, row.mb};
    EXPECT_EQ(CopyCompareSectors(settings, row.namespaceSectors), row.sectors);
  }
}

TEST_F(CopyCompareTest, StatusLineEvery250Chunks) {
  UseDrive();
  // The lines count chunks already done and come at multiples of 250 below 800, so there is none
  // for the finished pass. One write per chunk also shows that nothing was retried.
  SetRange(0, 1, 0, 50);  // 800 chunks
  ASSERT_TRUE(DoCopyCompare(*worker_));
  const std::vector<std::string> expected = {
      "Copy Compare",
      "Copy Compare Write (0/800)",
      "Copy Compare Write (250/800)",
      "Copy Compare Write (500/800)",
      "Copy Compare Write (750/800)",
      "Copy Compare Read && Compare (0/800)",
      "Copy Compare Read && Compare (250/800)",
      "Copy Compare Read && Compare (500/800)",
      "Copy Compare Read && Compare (750/800)",
  };
  EXPECT_EQ(StatusTexts(), expected);
  EXPECT_EQ(LbaCalls("QvxNVMeWriteLba").size(), 800u);
}

TEST_F(CopyCompareTest, ChunksAtTheNamespaceEnd) {
  UseDrive("Capacity=1000\n");
  SetRange(2, 1, 0, 1);  // 2,048 sectors of a 1,000-sector namespace
  EXPECT_FALSE(DoCopyCompare(*worker_));
  const auto writes = LbaCalls("QvxNVMeWriteLba");
  ASSERT_GE(writes.size(), 9u);
  // The eighth chunk is cut to the 104 sectors left before sector 1000. The ninth starts beyond
  // the end and is sent at full length, which is what makes the drive refuse it.
  EXPECT_EQ(writes[7], (std::pair<uint64_t, uint64_t>{896, 104}));
  EXPECT_EQ(writes[8], (std::pair<uint64_t, uint64_t>{1024, 128}));
  // The drive refuses a chunk past its end, and its retries.
  EXPECT_EQ(writes.size(), 8u + 6u);
  EXPECT_EQ(PortMPContexts[0].SubErrorCode, kErrorCopyCompareWrite);
}

// Three calls pass before the fault starts. With five failures the sixth attempt succeeds, giving
// 16 + 5 = 21 calls; with six the chunk is given up after 3 + 6 = 9 calls and the run ends there.
TEST_F(CopyCompareTest, FailuresAreRetriedFiveTimes) {
  UseDrive();
  const struct {
    const char* entry;
    uint32_t failures;
    uint8_t error, api;
  } cases[] = {
      {"QvxNVMeWriteLba", 5, 0, 0},
      {"QvxNVMeWriteLba", 6, kErrorCopyCompareWrite, kApiWriteLba},
      {"QvxNVMeReadLba", 5, 0, 0},
      {"QvxNVMeReadLba", 6, kErrorCopyCompareRead, kApiReadLba},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.entry) + " " + std::to_string(row.failures));
    PortMPContext& context = PortMPContexts[0];
    ResetFailureRecord(context);
    pretest_.ClearFaults();
    // LbaCalls counts over the whole record, so calls of the preceding row would spoil the totals.
    pretest_.ClearCalls();
    SetRange(4, 1, 0, 1);
    pretest_.AddFault(EntryFault(row.entry, -1, kMakerFaultFail, 0x12, 0x34, 0, 3, row.failures));
    EXPECT_EQ(DoCopyCompare(*worker_), row.error == 0);
    EXPECT_EQ(context.SubErrorCode, row.error);
    EXPECT_EQ(context.DllApiCode, row.api);
    EXPECT_EQ(LbaCalls(row.entry).size(), row.error ? 3u + 6u : 16u + row.failures);
  }
}

TEST_F(CopyCompareTest, MismatchIsReadAgainFiveTimes) {
  UseDrive();
  // A mismatch is met by reading the chunk again. Five bad reads leave the sixth to match; six use
  // up the attempts and the mismatch is recorded.
  for (uint32_t badReads : {5u, 6u}) {
    SCOPED_TRACE(badReads);
    PortMPContext& context = PortMPContexts[0];
    ResetFailureRecord(context);
    Bench().Faults().Clear();
    SetRange(2, 1, 0, 1);
    // The first two chunks read back well, then the reads come back as zeros.
    Bench().Faults().Add(sim::FaultRule{.layer = sim::Layer::Nvme, .code = 0x02, .after = 2, .times = badReads,
                                        .kind = sim::FaultKind::BadData});
    EXPECT_EQ(DoCopyCompare(*worker_), badReads == 5);
    EXPECT_EQ(context.SubErrorCode, badReads == 5 ? 0 : kErrorCopyCompareMismatch);
  }
}

TEST_F(CopyCompareTest, IdentifyFailureAndStopRequest) {
  UseDrive();
  PortMPContext& context = PortMPContexts[0];
  SetRange(0, 1, 0, 1);
  // The worker identifies the device more than once: 0 fails the first call and 1 lets it pass and
  // fails the second, both with the same codes.
  for (uint32_t after : {0u, 1u}) {
    ResetFailureRecord(context);
    pretest_.ClearFaults();
    pretest_.AddFault(EntryFault("QvxNVMeIdentifyDevice", -1, kMakerFaultFail, 0x12, 0x34, 0, after, 1));
    EXPECT_FALSE(DoCopyCompare(*worker_));
    EXPECT_EQ(context.SubErrorCode, kErrorIdentifyDevice);
    EXPECT_EQ(context.DllApiCode, kApiIdentifyDevice);
    EXPECT_EQ(context.DllStatus, 0x12);
  }
  pretest_.ClearFaults();
  pretest_.ClearCalls();
  ResetFailureRecord(context);
  // Set before the run, the request ends it without a single write and is recorded as a step and
  // an error of its own.
  worker_->StopRequest = true;
  EXPECT_FALSE(DoCopyCompare(*worker_));
  EXPECT_EQ(context.MajorStepCode, kStepStopRequest);
  EXPECT_EQ(context.SubErrorCode, kErrorStopRequest);
  EXPECT_TRUE(LbaCalls("QvxNVMeWriteLba").empty());
}

TEST_F(CopyCompareTest, CleanFormatsTheNamespace) {
  UseDrive();
  const uint32_t formats = Drive().FormatCount();
  EXPECT_TRUE(CleanCopyCompare(*worker_));
  EXPECT_EQ(Drive().FormatCount(), formats + 1);
  // The library's format failure is reported under the cleaning step's own error code.
  pretest_.AddFault(EntryFault("QvxNVMeFormat", -1, kMakerFaultFail));
  EXPECT_FALSE(CleanCopyCompare(*worker_));
  EXPECT_EQ(PortMPContexts[0].SubErrorCode, kErrorCleanCopyCompare);
}

}  // namespace
