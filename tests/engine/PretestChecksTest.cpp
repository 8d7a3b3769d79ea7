// The pretest's checks: the flash layout, the RDT result (from the library or the info block),
// the grade mix and the program speeds as tables over plain data, and the checks that call the
// pretest library on a bench drive through the bound stand-ins.

#include "engine/PretestChecks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/DriveInfoBlock.h"
#include "platform/ByteOrder.h"
#include "tests/maker/StandInTest.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ::testing::ElementsAre;

// Builds drive information that is zero except for the given bytes, each an offset and a value.
// The offsets are not checked, so they must lie inside DriveInfoBlock.
Bytes DriveInfo(std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
  Bytes info(sizeof(DriveInfoBlock));
  for (auto [offset, value] : bytes) info[offset] = value;
  return info;
}


TEST(FlashConfigurationTest, ChannelMapMustBeFullAndCeMapOneOfFive) {
  struct Case {
    uint8_t channels, ces, error;
  } cases[] = {
      {0x0F, 1, 0},    {0x0F, 3, 0},    {0x0F, 5, 0},    {0x0F, 9, 0},    {0x0F, 15, 0},
      {0x0F, 7, 0x2A}, {0x0F, 0, 0x2A}, {0x0F, 2, 0x2A}, {0x07, 1, 0x29}, {0xFF, 7, 0x29},
  };
  // The channel map is judged first: with 0xFF and 7 both maps are wrong, and the error is 0x29
  // for the channels, not 0x2A for the CEs.
  for (const Case& c : cases) {
    EXPECT_EQ(FlashConfigurationError(DriveInfo({{16, c.channels}, {17, c.ces}})), c.error)
        << int(c.channels) << "/" << int(c.ces);
  }
}

// An RDT result block of a finished run without fails, program-time maxima per die as given.
std::unique_ptr<RdtResultBlock> FinishedRdt(uint16_t slcTime = 500, uint16_t tlcTime = 2000) {
  // The block is too big to pass around by value and starts out zeroed, so every die without a
  // time below reads 0 and there are no fail flags.
  auto block = std::make_unique<RdtResultBlock>();
  std::memcpy(block->Signature, kRdtSignature, sizeof kRdtSignature);
  block->Finished = 1;
  // Only the first die gets a time. The values reported by the check are compared with this die,
  // whatever other dies a case slows down.
  block->SlcProgramTimeMax[0][0][0] = slcTime;
  block->TlcProgramTimeMax[0][0][0] = tlcTime;
  return block;
}

TEST(RdtResultCheckTest, SignatureEndTimesAndFailFlagsInTurn) {
  // The limits are 800 for SLC and 3000 for TLC, which the default times of 500 and 2000 keep.
  const RdtCheckSettings timesChecked{true, true, true, 800, true, 3000};
  struct Case {
    const char* name;
    // Each case spoils one thing in a block that would otherwise pass, so its error can only come
    // from that change.
    void (*change)(RdtResultBlock&);
    RdtCheckSettings settings;
    uint8_t error;
    uint32_t slc, tlc, tlc2;
    uint8_t extra;
    uint16_t failFlags;
  } cases[] = {
      {"pass", [](RdtResultBlock&) {}, timesChecked, 0, 500, 2000, 0, 0, 0},
      {"no signature", [](RdtResultBlock& b) { b.Signature[3] = 0; }, timesChecked, 0x2C, 0, 0, 0, 0, 0},
      {"not finished", [](RdtResultBlock& b) { b.Finished = 2; }, timesChecked, 0x2B, 0, 0, 0, 0, 0},
      {"slow SLC", [](RdtResultBlock& b) { b.SlcProgramTimeMax[1][2][3] = 900; }, timesChecked, 0x41, 500, 2000, 0,
       1, 0},
      {"slow TLC", [](RdtResultBlock& b) { b.TlcProgramTimeMax[0][0][1] = 3100; }, timesChecked, 0x41, 500, 2000, 0,
       2, 0},
      {"slow, times not checked", [](RdtResultBlock& b) { b.SlcProgramTimeMax[1][2][3] = 900; },
       {true, false, true, 800, true, 3000}, 0, 0, 0, 0, 0, 0},
      {"fail flags", [](RdtResultBlock& b) { b.FailFlags = 0x0012; }, timesChecked, 0x21, 500, 2000, 0, 0, 0x0012},
      {"fail flags without time check", [](RdtResultBlock& b) { b.FailFlags = 0x8000; }, RdtCheckSettings{}, 0x21, 0,
       0, 0, 0, 0x8000},
  };
  for (const Case& c : cases) {
    // A new block for each case, since the change made by the case before would otherwise still be
    // in it.
    std::unique_ptr<RdtResultBlock> block = FinishedRdt();
    c.change(*block);
    RdtCheckValues values;
    // The steps run in order and stop at the first error. Without a signature or a finished run,
    // no times are reported. A slow die gives 0x41 with extra 1 for SLC or 2 for TLC, while the
    // reported times stay 500 and 2000. Fail flags come last, so the times are already filled in
    // when 0x21 is returned.
    EXPECT_EQ(CheckRdtResultBlock(*block, c.settings, values), c.error) << c.name;
    EXPECT_EQ(values.SlcTProgResult, c.slc) << c.name;
    EXPECT_EQ(values.TlcTProgResult, c.tlc) << c.name;
    EXPECT_EQ(values.TlcTProgResult2, c.tlc2) << c.name;
    EXPECT_EQ(values.ResultExtra, c.extra) << c.name;
    EXPECT_EQ(values.RdtFailFlags, c.failFlags) << c.name;
  }
}

TEST(RdtResultCheckTest, ResultSizeBelow160KbIsTheBlock) {
  // The size is given in KB and never falls below one block of 160 x 1024 = 163,840 bytes. Above
  // that it counts as given: 256 x 1024 = 262,144.
  EXPECT_EQ(RdtResultBytes(0), 163840u);
  EXPECT_EQ(RdtResultBytes(159), 163840u);
  EXPECT_EQ(RdtResultBytes(160), 163840u);
  EXPECT_EQ(RdtResultBytes(256), 262144u);
}

// The RDT result in the info block, without reading the drive information: found where bytes 67
// and 191 of the drive information place it, and only inside the dump and the result buffer.
TEST(InfoBlockRdtResultTest, FoundOnlyWhereTheDriveInformationPlacesItInsideTheBuffers) {
  constexpr size_t kDumpBytes = 4 * 1024 * 1024;
  // The offset is sectors per page x page x 512. Sectors 32 and page 250 give 4,096,000, inside
  // the dump, but 163,840 more bytes end at 4,259,840, past its 4,194,304. With 255 and 255 even
  // the start is outside. A size of 200 KB needs 204,800 bytes of result buffer.
  struct Case {
    const char* name;
    uint8_t flag, pageSectors, page;
    uint32_t sizeKb;
    size_t resultBuffer;
    uint8_t error;
  } cases[] = {
      {"at page 2 of 32 sectors", 0x01, 32, 2, 0, 163840, 0},
      {"at the start", 0x03, 0, 9, 0, 163840, 0x2C},  // the block placed there has no signature
      {"flag bit 0 clear", 0x02, 32, 2, 0, 163840, 0x2C},
      {"beyond the dump", 0x01, 255, 255, 0, 163840, 0x2C},
      {"ends past the dump", 0x01, 32, 250, 0, 163840, 0x2C},
      {"larger than the result buffer", 0x01, 32, 2, 200, 163840, 0x2C},
      {"a larger buffer", 0x01, 32, 2, 200, 204800, 0},
  };
  for (const Case& c : cases) {
    Bytes dump(kDumpBytes);
    std::unique_ptr<RdtResultBlock> block = FinishedRdt();
    // Page 2 of 32 sectors lies at byte 32,768. The block is there in every case, so a refusal
    // comes from the placement or the sizes and not from a missing block.
    std::memcpy(dump.data() + 32 * 2 * 512, block.get(), sizeof *block);
    Bytes driveInfo = DriveInfo({{67, c.pageSectors}, {191, c.page}});
    Bytes result(c.resultBuffer);
    RdtCheckValues values;
    // The last buffer argument is false, so the drive information is used as passed in and the
    // empty LibraryPort is enough.
    CheckOutcome outcome = CheckISPReadRDTResultForRefRDTBad(
        c.flag, LibraryPort{}, {driveInfo, dump, result, c.sizeKb, false}, RdtCheckSettings{}, values);
    EXPECT_EQ(outcome, (CheckOutcome{c.error, 0})) << c.name;
    if (c.error == 0) {
      // On success the block has also been copied into the result buffer.
      EXPECT_EQ(std::memcmp(result.data(), block.get(), sizeof *block), 0) << c.name;
    }
  }
}

// A slot is channel x 4 + CE. With CE map 0x01 only slots 0, 4, 8 and 12 hold dies, so the 2 in
// slot 8 is an error, while the 7s in the slots between are ignored.
TEST(DieGradeTest, EveryPresentDieAgainstTheFirstAbsentOnesMarked) {
  struct Case {
    const char* name;
    uint8_t channels, ces;
    size_t gradeBytes;
    std::vector<uint8_t> grades;  // first byte of the dies in slot order
    uint8_t error;
  } cases[] = {
      {"four dies 01 01 02 01", 0x0F, 0x01, 16, {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1}, 0x39},
      {"all alike", 0x0F, 0x0F, 16, std::vector<uint8_t>(16, 3), 0},
      {"only the absent die differs", 0x0F, 0x01, 16, {1, 7, 7, 7, 1, 7, 7, 7, 1, 7, 7, 7, 1}, 0},
      {"eight-byte grades", 0x03, 0x03, 8, {4, 4, 0, 0, 4, 5}, 0x39},
  };
  for (const Case& c : cases) {
    Bytes buffer(kGradeBufferBytes);
    // The grades start at byte 1024 of the buffer, one every gradeBytes bytes. In the eight-byte
    // case the 5 in slot 5 is therefore at byte 1024 + 40.
    for (size_t slot = 0; slot < c.grades.size(); ++slot) buffer[1024 + slot * c.gradeBytes] = c.grades[slot];
    Bytes map(kGradeDieMapBytes);
    EXPECT_EQ(MapDieGrades(buffer, c.channels, c.ces, c.gradeBytes, map), c.error) << c.name;
    // The map is checked even where the grades differ, since it has to be complete in that case
    // too.
    for (size_t channel = 0; channel < 4; ++channel) {
      for (size_t ce = 0; ce < 4; ++ce) {
        const size_t slot = channel * 4 + ce;
        const bool present = (c.channels >> channel & 1) && (c.ces >> ce & 1);
        // A map entry is 16 bytes whatever the grade size. Of an eight-byte grade, or of the X
        // marks standing in for it, the upper eight bytes stay zero.
        Bytes expected(16);
        if (present) {
          std::copy_n(buffer.begin() + 1024 + static_cast<long>(slot * c.gradeBytes), c.gradeBytes, expected.begin());
        } else {
          std::fill_n(expected.begin(), c.gradeBytes, 'X');
        }
        EXPECT_EQ(Bytes(map.begin() + static_cast<long>(slot * 16), map.begin() + static_cast<long>(slot * 16 + 16)),
                  expected)
            << c.name << " slot " << slot;
      }
    }
  }
  // The grade size depends on the flash maker, and it has to be right because it is also the
  // distance between two dies in the buffer.
  EXPECT_EQ(GradeBytesOfFlashMaker(0x89), 8u);
  EXPECT_EQ(GradeBytesOfFlashMaker(0x2C), 16u);
  // The part name decides whether grades are compared at all. A part that is turned down here
  // never reaches the library call.
  EXPECT_TRUE(UsesGradeCheck("B16A_TLC_512Gb"));
  EXPECT_TRUE(UsesGradeCheck("B17A_TLC_512Gb"));
  EXPECT_TRUE(UsesGradeCheck("B27A_TLC_512Gb"));
  EXPECT_FALSE(UsesGradeCheck("TSB_bics3_256Gb"));
}

TEST(ProgramSpeedTest, FactorFromTheDriveInformation) {
  // Bytes 72 and 73 are one number, low byte first: 0x00 and 0x40 make 0x4000, or 16,384.
  EXPECT_EQ(ProgramSpeedFactor(DriveInfo({{67, 3}, {72, 0x00}, {73, 0x40}})), 24u);  // 3 x 16,384 / 2048
  // A factor of 0 would rate every die at speed 0, so 12 is used in its place. The next case
  // reaches 0 by integer division and gets the same value.
  EXPECT_EQ(ProgramSpeedFactor(DriveInfo({{67, 0}, {72, 0x00}, {73, 0x40}})), 12u);
  EXPECT_EQ(ProgramSpeedFactor(DriveInfo({{67, 1}, {72, 0xFF}, {73, 0x07}})), 12u);  // 2047 / 2048 is 0
}

TEST(ProgramSpeedTest, EveryTimedDieRatedAndEverySlowOneFound) {
  // A speed is 1,000,000 x factor / time, rounded down: 24,000,000 / 1200 = 20,000 and 24,000,000
  // / 1300 = 18,461. A speed equal to the requirement passes, and one below it gives 0x33.
  struct Case {
    const char* name;
    std::vector<std::pair<size_t, uint32_t>> times;  // entry, microseconds
    int64_t required;
    uint8_t error;
    std::vector<std::pair<size_t, uint32_t>> speeds;
  } cases[] = {
      {"1200 at k 24", {{0, 1200}}, 20000, 0, {{0, 20000}}},
      {"just too slow", {{0, 1200}}, 20001, 0x33, {{0, 20000}}},
      {"the last die slow", {{0, 1000}, {127, 1300}}, 19000, 0x33, {{0, 24000}, {127, 18461}}},
      {"no times", {}, 50000, 0, {}},
      {"no requirement", {{5, 900000}}, 0, 0, {{5, 26}}},
  };
  for (const Case& c : cases) {
    // The filler 0xEE shows which speeds were written. A die with time 0 was not timed: its entry
    // keeps the filler, and it cannot fail the requirement.
    Bytes times(kProgramTimeTableBytes), speeds(kProgramTimeTableBytes, 0xEE);
    for (auto [entry, time] : c.times) platform::StoreLe32(times, entry * 4, time);
    EXPECT_EQ(RateProgramSpeeds(times, 24, c.required, speeds), c.error) << c.name;
    Bytes expected(kProgramTimeTableBytes, 0xEE);
    for (auto [entry, speed] : c.speeds) platform::StoreLe32(expected, entry * 4, speed);
    // The whole table is compared, so a slow die must not stop the rating of the others.
    EXPECT_EQ(speeds, expected) << c.name;
  }
  // The largest factor a drive information gives (255 x 65,535 / 2048) over 1 microsecond is
  // beyond 32 bits: held at the most a speed holds.
  Bytes times(kProgramTimeTableBytes), speeds(kProgramTimeTableBytes);
  platform::StoreLe32(times, 0, 1);
  // 8159 x 1,000,000 is 8,159,000,000, while 32 bits end at 4,294,967,295. Without the cap the
  // speed would wrap and look far slower.
  EXPECT_EQ(RateProgramSpeeds(times, 8159, 0, speeds), 0);
  Bytes expected(kProgramTimeTableBytes);
  platform::StoreLe32(expected, 0, UINT32_MAX);
  EXPECT_EQ(speeds, expected);
}

TEST(GpioCheckFlagsTest, Bits3And0OfByte208OredIntoTheFeatureWord) {
  // Flags of 0xF9 add only 0x09, so the other bits of the byte must be masked off. Bits already
  // set in the word stay set, even when the flags are 0.
  struct Case {
    uint8_t flags;
    uint32_t before, after;
  } cases[] = {{0x00, 0x100, 0x100}, {0x01, 0x100, 0x101}, {0x08, 0x100, 0x108}, {0xF9, 0x100, 0x109},
               {0x06, 0x000, 0x000}, {0x09, 0x009, 0x009}};
  for (const Case& c : cases) {
    // The table is larger than the word at 0x6C needs, because the function is given a whole table
    // of this size.
    Bytes table(6 * 1024);
    platform::StoreLe32(table, 0x6C, c.before);
    ApplyGpioCheckFlags(DriveInfo({{208, c.flags}}), table);
    EXPECT_EQ(platform::LoadLe32(table, 0x6C), c.after) << int(c.flags);
  }
}

// The checks that call the pretest library, on one bench drive.
class PretestLibraryChecksTest : public maker_test::StandInTest {
 protected:
  // Status() is the place where a failing library call leaves its two status bytes, which
  // StatusBytes() reads back in the tests.
  LibraryPort Port() { return {&DllEntryPoints, Slot(0), Status()}; }
  PretestFiles Files() {
    // The trace lines and dumps are collected in memory instead of files. Both callbacks capture
    // `this`, so the returned object must not outlive the fixture.
    return {[this](std::string_view line) { trace_.emplace_back(line); },
            [this](std::string_view name, std::span<const uint8_t> bytes, bool passed) {
              dumps_.push_back(std::string(name) + (passed ? " pass " : " fail ") + std::to_string(bytes.size()));
            }};
  }
  // Makes a library entry fail with status bytes 0x44 and 0x55, values the tests look for to see
  // that a failure's status was passed on.
  void FailEntry(const std::string& entry, uint32_t after = 0) {
    pretest_.AddFault(test_support::EntryFault(entry, -1, kMakerFaultFail, 0x44, 0x55, 0, after, 1));
  }
  std::vector<std::string> trace_;
  std::vector<std::string> dumps_;
  Bytes driveSettingTable_ = Bytes(6 * 1024);
  Bytes parameterTable_ = Bytes(1024);
};

TEST_F(PretestLibraryChecksTest, FlashConfigurationOfTheDrive) {
  struct Case {
    const char* keys;
    CheckOutcome outcome;
  } cases[] = {
      {"", {}},
      {"CeMask=0x0F\n", {}},
      {"CeMask=7\n", {0x2A, 0}},
      {"ChannelMask=3\n", {0x29, 0}},
  };
  for (const Case& c : cases) {
    // Each case gets a new drive, which has to be opened again before the port's slot can be used.
    UseMiniportDrives(1, c.keys);
    ASSERT_EQ(OpenDrives(), 1);
    EXPECT_EQ(DoCheckDeviceFlashConfiguration(Port()), c.outcome) << c.keys;
  }
  FailEntry("QvxPtestReadDriveInfo");
  // The drive is still the one with the wrong channel map, yet the result is 0x25 and not 0x29:
  // when the read fails, the layout is not judged. The second value is the number of the call that
  // failed.
  EXPECT_EQ(DoCheckDeviceFlashConfiguration(Port()), (CheckOutcome{0x25, 0x1D}));
  EXPECT_EQ(StatusBytes(), std::make_pair(uint8_t{0x44}, uint8_t{0x55}));
}

TEST_F(PretestLibraryChecksTest, GradeMixOfTheDrivesDies) {
  struct Case {
    const char* keys;
    const char* part;
    CheckOutcome outcome;
    std::vector<std::string> calls;
  } cases[] = {
      {"CeMask=0x0F\nDieGrades=2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2\n", "B16A_TLC_512Gb", {}, {"QvxPtestDistinguishGrade",
       "QvxPtestReadDriveInfo"}},
      {"DieGrades=1,9,9,9,1,9,9,9,2,9,9,9,1\n", "B16A_TLC_512Gb", {0x39, 0}, {"QvxPtestDistinguishGrade",
       "QvxPtestReadDriveInfo"}},
      {"DieGrades=1,1,1,1,2\n", "TSB_bics3_256Gb", {}, {}},
  };
  for (const Case& c : cases) {
    UseMiniportDrives(1, c.keys);
    ASSERT_EQ(OpenDrives(), 1);
    // Opening the drives may call the library too, so the record is cleared to leave just the
    // calls of the check itself.
    pretest_.ClearCalls();
    trace_.clear();
    dumps_.clear();
    // The map starts with a filler, so the part without a grade check shows that its map is
    // cleared and not merely left alone.
    Bytes map(kGradeDieMapBytes, 0xAA);
    EXPECT_EQ(DistinguishB1xGrade(Port(), driveSettingTable_, parameterTable_.data(), c.part, map, Files()),
              c.outcome)
        << c.keys;
    EXPECT_EQ(pretest_.CalledEntries(), c.calls) << c.keys;
    if (c.calls.empty()) {
      EXPECT_EQ(map, Bytes(kGradeDieMapBytes)) << "cleared";
      EXPECT_TRUE(trace_.empty() && dumps_.empty());
    } else {
      EXPECT_THAT(trace_, ElementsAre("       <13-1>QvxPtestDistinguishGrade()\r\n"));
      // The dump says pass even for the drive with mixed grades: it reports the library call,
      // which worked, and not the comparison that follows.
      EXPECT_THAT(dumps_, ElementsAre("B1xGrade.bin pass 2048"));
    }
  }
}

TEST_F(PretestLibraryChecksTest, GradeCallsFailingInTurn) {
  UseMiniportDrives(1);
  ASSERT_EQ(OpenDrives(), 1);
  struct Case {
    const char* entry;
    uint32_t after;
    CheckOutcome outcome;
    size_t dumps;
  } cases[] = {{"QvxPtestDistinguishGrade", 0, {0x38, 0x27}, 0}, {"QvxPtestReadDriveInfo", 0, {0x25, 0x1D}, 1}};
  for (const Case& c : cases) {
    // Without this, the first case's fault would still be set and the second case would never
    // reach its own entry.
    pretest_.ClearFaults();
    dumps_.clear();
    FailEntry(c.entry, c.after);
    Bytes map(kGradeDieMapBytes);
    EXPECT_EQ(DistinguishB1xGrade(Port(), driveSettingTable_, parameterTable_.data(), "B16A_TLC_512Gb", map, Files()),
              c.outcome)
        << c.entry;
    EXPECT_EQ(StatusBytes(), std::make_pair(uint8_t{0x44}, uint8_t{0x55})) << c.entry;
    EXPECT_EQ(dumps_.size(), c.dumps) << c.entry;
  }
}

TEST_F(PretestLibraryChecksTest, WritePerformanceOfTheProgramTimesTheLibraryReported) {
  // 16 KB pages of 32 sectors: k = 32 x 16,384 / 2048 = 256, so 1,000,000 x 256 / t.
  UseMiniportDrives(1, "ProgramTimes=1000,2000,0,0,0,0,0,0,4000\n");
  ASSERT_EQ(OpenDrives(), 1);
  Bytes times(kProgramTimeTableBytes);
  // The times come from the library, as they would in a run, and every case below rates the same
  // table.
  ASSERT_EQ(DllEntryPoints.dll_QvxPtestChkProgTime(Slot(0), times.data(), 1, parameterTable_.data(), Status()), 1);
  struct Case {
    const char* requirement;
    uint8_t error;
  } cases[] = {{"64000", 0}, {"64001", 0x33}, {"128001", 0x33}, {"", 0}, {"  500MB", 0}};
  // The slowest die took 4000, so its speed is 256,000,000 / 4000 = 64,000. That meets a
  // requirement of 64000 and misses 64001. An empty text requires nothing, and leading blanks and
  // a unit are passed over, so the last text counts as 500.
  for (const Case& c : cases) {
    Bytes driveInfo(sizeof(DriveInfoBlock)), speeds(kProgramTimeTableBytes);
    EXPECT_EQ(CheckWritePerformance(Port(), driveInfo, c.requirement, times, speeds), (CheckOutcome{c.error, 0}))
        << c.requirement;
    EXPECT_EQ(driveInfo[67], 32) << "the drive information is the context's";
    EXPECT_EQ(platform::LoadLe32(speeds, 0), 256000u);
    EXPECT_EQ(platform::LoadLe32(speeds, 4), 128000u);
    // The die was not timed, so the zero that the buffer started with is still there.
    EXPECT_EQ(platform::LoadLe32(speeds, 8), 0u);
    EXPECT_EQ(platform::LoadLe32(speeds, 32), 64000u);  // channel 0, CE 1, die 0
  }
  FailEntry("QvxPtestReadDriveInfo");
  // Bytes 67 and 73 give the factor 3 x 16,384 / 2048 = 24. The slowest die then reaches
  // 24,000,000 / 4000 = 6000, which is below 7000. The drive's own factor of 256 would have
  // passed.
  Bytes driveInfo = DriveInfo({{67, 3}, {73, 0x40}}), speeds(kProgramTimeTableBytes);
  EXPECT_EQ(CheckWritePerformance(Port(), driveInfo, "7000", times, speeds), (CheckOutcome{0x33, 0}))
      << "a failed read is not looked at: k = 24 of the buffer as it was";
  EXPECT_EQ(platform::LoadLe32(speeds, 0), 24000u);
}

TEST_F(PretestLibraryChecksTest, GpioCheckFlagsOfTheDriveIntoTheTable) {
  UseMiniportDrives(1, "GpioFlags=9\n");
  ASSERT_EQ(OpenDrives(), 1);
  platform::StoreLe32(driveSettingTable_, 0x6C, 0x40);
  SetGpioCheckFlags(Port(), driveSettingTable_);
  // The flags are ORed in, so the bit already set survives: 0x40 with 0x09 gives 0x49.
  EXPECT_EQ(platform::LoadLe32(driveSettingTable_, 0x6C), 0x49u);
  FailEntry("QvxPtestReadDriveInfo");
  // Puts the word back to its value before the flags, so the last check can tell whether the
  // failed read added them again.
  platform::StoreLe32(driveSettingTable_, 0x6C, 0x40);
  SetGpioCheckFlags(Port(), driveSettingTable_);
  EXPECT_EQ(platform::LoadLe32(driveSettingTable_, 0x6C), 0x40u);
}

TEST_F(PretestLibraryChecksTest, InfoBlockRdtResultPlacedByTheDrivesOwnInformation) {
  UseMiniportDrives(1, "RdtInfoBlockPage=3\n");
  ASSERT_EQ(OpenDrives(), 1);
  // The drive information starts empty. The block can be found only if the check fills it from the
  // drive, which the true in the buffer argument asks for.
  Bytes dump(4 * 1024 * 1024), result(sizeof(RdtResultBlock)), driveInfo(sizeof(DriveInfoBlock));
  std::unique_ptr<RdtResultBlock> block = FinishedRdt();
  // With a fail flag set, the expected error is 0x21. It can come only from the block itself,
  // while a block that is not found gives 0x2C.
  block->FailFlags = 0x0040;
  // Page 3 of 32 sectors puts the block at byte 49,152.
  std::memcpy(dump.data() + 32 * 3 * 512, block.get(), sizeof *block);
  pretest_.ClearCalls();
  RdtCheckValues values;
  EXPECT_EQ(CheckISPReadRDTResultForRefRDTBad(0x01, Port(), {driveInfo, dump, result, 0, true}, RdtCheckSettings{},
                                              values),
            (CheckOutcome{0x21, 0}));
  EXPECT_EQ(values.RdtFailFlags, 0x0040);
  // The information is read once, through the vendor command entry and not through
  // QvxPtestReadDriveInfo, which the other checks use.
  EXPECT_THAT(pretest_.CalledEntries(), ElementsAre("QvxDataInVendorCmdReadDriveInfo"));

  // The buffer still holds the information from the call before, enough to find the block. The
  // error 0x25 shows that old data is not used after a failed read.
  FailEntry("QvxDataInVendorCmdReadDriveInfo");
  EXPECT_EQ(CheckISPReadRDTResultForRefRDTBad(0x01, Port(), {driveInfo, dump, result, 0, true}, RdtCheckSettings{},
                                              values),
            (CheckOutcome{0x25, 0}))
      << "no call number, no status";
}

}  // namespace
