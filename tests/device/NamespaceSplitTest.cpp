// The namespace commands and the split of a drive into an SLC and a TLC namespace: the sizes in
// 64 bits, the splits of 0 %, 50 % and 100 % and of a 4 TiB drive as the simulated controller
// keeps them, and a refused or failed command reported with the split ended there.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device/AdminCommandBuilders.h"
#include "device/NamespaceCommands.h"
#include "device/NamespaceSplit.h"
#include "tests/device/CommandTestBench.h"

namespace {

using device_test::kFourTebibytesOfBlocks;
using device_test::kInboxDisk;
using device_test::kLargeDisk;
using device_test::kMiniportDisk;
using sim::FaultKind;
using sim::Layer;
using Step = NamespaceSplitStep;

// Checks the size calculation on its own, then runs whole splits against a simulated drive. A
// split takes its capacity from namespace 1 and its granularity from the drive information,
// computes the two sizes and sends format, detach, delete, percentage, create and attach in that
// order, recording a step and a code for the commands it sends. The tests compare this outcome
// with the namespaces the drive then holds and with the command log. A split changes the simulated
// drive, so tests that loop over rows load a fresh bench for each.
TEST(CalcNamespaceSizesTest, SizesOfEachPercentageIn64Bits) {
  // In the mixed rows TLC is total / 100 * (100 - percentage), divided first and then rounded down
  // to 8. SLC is a third of what that leaves before the rounding, rounded down to the granularity.
  // For 999 at 50 with 16: 9 * 50 = 450 gives a TLC of 448, and (999 - 450) / 3 = 183 gives an SLC
  // of 176. At 0 % TLC is the whole total, and at 100 % SLC is a third of it, neither rounded to
  // the granularity.
  struct Case {
    uint64_t total;
    uint32_t percentage;
    uint64_t granularity, slc, tlc;
  } cases[] = {
      {1000000, 25, 8, 83328, 750000},
      {1000003, 30, 1024, 99328, 700000},
      {999, 50, 16, 176, 448},
      {1000000, 0, 8, 0, 1000000},
      {1000000, 100, 8, 333333, 0},
      {1000, 50, 1024, 166, 496},  // an SLC size below the granularity stays
      // 4 TiB of 512-byte blocks: the capacity and the TLC size need more than 32 bits.
      {kFourTebibytesOfBlocks, 25, 4096, 715825152, 6442450872},
      {kFourTebibytesOfBlocks, 50, 4096, 1431654400, 4294967248},
      {kFourTebibytesOfBlocks, 100, 4096, 2863311530, 0},
      {kFourTebibytesOfBlocks, 0, 0, 0, kFourTebibytesOfBlocks},  // no granularity needed
  };
  for (const Case& c : cases) {
    // Starting at 1 shows that a size of 0 is really written and not just left over.
    uint64_t slc = 1, tlc = 1;
    ASSERT_TRUE(CalcNamespaceSizes(c.total, &slc, &tlc, c.percentage, c.granularity)) << c.total << " " << c.percentage;
    EXPECT_EQ(slc, c.slc) << c.total << " " << c.percentage;
    EXPECT_EQ(tlc, c.tlc) << c.total << " " << c.percentage;
  }
  // A refused call must leave both outputs as they were. Granularity 0 is refused at 50 %,
  // although the last row above accepts it at 0 %, where no SLC size is rounded.
  uint64_t slc = 7, tlc = 7;
  EXPECT_FALSE(CalcNamespaceSizes(1000000, &slc, &tlc, 101, 8));
  EXPECT_FALSE(CalcNamespaceSizes(1000000, &slc, &tlc, 50, 0));
  EXPECT_EQ(slc, 7u);
  EXPECT_EQ(tlc, 7u);
}

class NamespaceSplitTest : public device_test::CommandBenchTest {
 protected:
  std::vector<uint8_t> IdentifyNamespace(QV5813RN& controller, uint32_t nsid) {
    std::vector<uint8_t> identify(4096);
    // This has to be EXPECT, because ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(controller.ReadIdentify(identify.data(), nsid, false));
    return identify;
  }
  std::vector<Step> Steps(const NamespaceSplitOutcome& outcome) {
    std::vector<Step> steps;
    for (const NamespaceCommandOutcome& command : outcome.commands) steps.push_back(command.step);
    return steps;
  }
};

TEST_F(NamespaceSplitTest, SplitsBecomeTheDrivesNamespaces) {
  struct Case {
    uint32_t disk, percentage;
    uint64_t capacity, slc, tlc;
  } cases[] = {
      {kMiniportDisk, 0, 2000000, 0, 2000000},
      {kMiniportDisk, 50, 2000000, 332800, 1000000},  // (2,000,000 - 1,000,000) / 3 in 1,024s
      {kMiniportDisk, 100, 2000000, 666666, 0},
      {kLargeDisk, 50, kFourTebibytesOfBlocks, 1431654400, 4294967248},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "disk " << c.disk << ", " << c.percentage << " %");
    QV5813RN& controller = Bound(c.disk);
    NamespaceSplitOutcome outcome = SplitNamespacesByPercent(&controller, c.percentage);
    EXPECT_TRUE(outcome.created);
    EXPECT_EQ(outcome.stoppedAt, Step::None);
    EXPECT_EQ(outcome.capacity, c.capacity);
    EXPECT_EQ(outcome.slcBlocks, c.slc);
    EXPECT_EQ(outcome.tlcBlocks, c.tlc);

    // One namespace of the whole capacity at 0 %, one SLC namespace at 100 %: no create of a
    // namespace that cannot be.
    const auto& namespaces = Drive(c.disk).Namespaces();
    // Listed in the order of the namespace ids: the SLC namespace is created first and becomes 1,
    // TLC becomes 2. At 0 % the TLC namespace takes id 1.
    std::vector<std::pair<uint64_t, bool>> expected;
    if (c.percentage == 0) expected = {{c.tlc, false}};
    if (c.percentage == 50) expected = {{c.slc, true}, {c.tlc, false}};
    if (c.percentage == 100) expected = {{c.slc, true}};
    ASSERT_EQ(namespaces.size(), expected.size());
    uint32_t nsid = 1;
    for (const auto& [blocks, slc] : expected) {
      const sim::SimNamespace& ns = namespaces.at(nsid);
      EXPECT_EQ(ns.media.BlockCount(), blocks) << nsid;
      EXPECT_EQ(ns.slc, slc) << nsid;
      EXPECT_TRUE(ns.attached) << nsid;
      std::vector<uint8_t> identify = IdentifyNamespace(controller, nsid);
      uint64_t nsze = 0;
      // The size in blocks is the first 8 bytes of the identify data; memcpy reads it without
      // needing the buffer to be aligned.
      std::memcpy(&nsze, identify.data(), 8);
      EXPECT_EQ(nsze, blocks) << nsid;
      ++nsid;
    }
    EXPECT_EQ(Drive(c.disk).SlcPercentage(), c.percentage);
    // Delete and create share opcode 0x0D, so a split of 50 % logs three entries and the other two
    // percentages log two.
    EXPECT_EQ(Log().Entries(Layer::Nvme, 0x0D).size(), 1 + expected.size());  // the delete, the creates

    // The first split's detach of namespace 2 meets none and is let pass.
    std::vector<Step> steps{Step::FormatAll, Step::Detach1, Step::Detach2, Step::DeleteAll, Step::Percentage,
                            Step::Create1};
    if (expected.size() == 2) steps.push_back(Step::Create2);
    steps.push_back(Step::Attach1);
    if (expected.size() == 2) steps.push_back(Step::Attach2);
    EXPECT_EQ(Steps(outcome), steps);
    // Index 2 is the detach of namespace 2. Its error is recorded but doesn't stop the split,
    // since a drive with one namespace is a normal start.
    EXPECT_EQ(outcome.commands[2].code, kCommandStatusError);
    // The first three rows use the same disk. Without a fresh bench the 100 % row would take its
    // capacity from the SLC namespace of the row before, 332,800 blocks instead of 2,000,000.
    UseBench(device_test::kCommandBench);
  }
}

TEST_F(NamespaceSplitTest, ASplitDriveCanBeSplitAgain) {
  // The capacity to split is namespace 1's: after a split of 0 % still the whole drive.
  QV5813RN& controller = Bound(kMiniportDisk);
  ASSERT_TRUE(SplitNamespacesByPercent(&controller, 0).created);
  ASSERT_TRUE(SplitNamespacesByPercent(&controller, 30).created);
  NamespaceSplitOutcome again = SplitNamespacesByPercent(&controller, 10);
  EXPECT_TRUE(again.created);
  // The split of 30 % left two namespaces, so this time the detach of namespace 2 finds one and
  // succeeds too.
  for (const NamespaceCommandOutcome& command : again.commands) EXPECT_EQ(command.code, 0);
  // At 30 % TLC takes 1,400,000 of the 2,000,000 blocks; a third of the rest is 200,000, rounded
  // down to 195 * 1,024 = 199,680.
  EXPECT_EQ(again.capacity, 199680u);  // the SLC namespace of the split before
}

TEST_F(NamespaceSplitTest, ACommandThatTheSystemDriverRefusesIsReportedAndEndsTheSplit) {
  QV5813RN& controller = Bound(kInboxDisk);
  NamespaceSplitOutcome outcome = SplitNamespacesByPercent(&controller, 50);
  EXPECT_FALSE(outcome.created);
  EXPECT_EQ(outcome.stoppedAt, Step::FormatAll);
  EXPECT_EQ(outcome.code, kCommandTransportFailed);
  // Identify and the drive information went; no namespace command was carried.
  for (const sim::LogEntry& entry : Log().Entries(Layer::Nvme)) {
    // 0x06 is the identify and 0xC2 the drive information.
    EXPECT_TRUE(entry.code == 0x06 || entry.code == 0xC2) << entry.code;
  }
  EXPECT_EQ(Drive(kInboxDisk).Namespaces().at(1).media.BlockCount(), 2000000u);

  int code = 0;
  EXPECT_FALSE(NVMeDetachNamespace(&controller, 1, &code));
  EXPECT_EQ(code, kCommandTransportFailed);
}

TEST_F(NamespaceSplitTest, AFailedCommandEndsTheSplitThereAndIsReported) {
  struct Case {
    const char* what;
    uint8_t opcode;
    // The number of commands with this opcode let through before the fault. The delete and the
    // first create use up two of 0x0D, so the second create fails; the two detaches use up two of
    // 0x15, so the first attach fails.
    uint32_t after;
    FaultKind kind;
    Step stoppedAt;
    int code;
    bool drivesNamespacesKept;  // nothing destructive was sent
  } cases[] = {
      {"the drive information cannot be read", 0xC2, 0, FaultKind::NvmeStatus, Step::DriveInformation,
       kCommandStatusError, true},
      {"the format does not reach the drive", 0x80, 0, FaultKind::Transport, Step::FormatAll, kCommandTransportFailed,
       true},
      {"the percentage fails", 0xC0, 0, FaultKind::NvmeStatus, Step::Percentage, kCommandStatusError, false},
      {"the second create fails", 0x0D, 2, FaultKind::NvmeStatus, Step::Create2, kCommandStatusError, false},
      {"the first attach fails", 0x15, 2, FaultKind::NvmeStatus, Step::Attach1, kCommandStatusError, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseBench(device_test::kCommandBench);
    QV5813RN& controller = Bound(kMiniportDisk);
    FailNvme(c.opcode, c.kind, 0, 0x06, c.after);
    NamespaceSplitOutcome outcome = SplitNamespacesByPercent(&controller, 50);
    EXPECT_FALSE(outcome.created);
    EXPECT_EQ(outcome.stoppedAt, c.stoppedAt);
    EXPECT_EQ(outcome.code, c.code);
    // A failure while reading the drive information comes before the first recorded command, and
    // back() on an empty vector is undefined.
    if (!outcome.commands.empty()) {
      EXPECT_EQ(outcome.commands.back().step, c.stoppedAt);
    }
    // The count is tested first because at(1) throws once the namespace has been deleted.
    EXPECT_EQ(Drive(kMiniportDisk).Namespaces().count(1) == 1 && Drive(kMiniportDisk).Namespaces().at(1).attached,
              c.drivesNamespacesKept);
  }
}

TEST_F(NamespaceSplitTest, NoGranularityOrNoDriveStopsBeforeAnyCommand) {
  UseBench(R"([Disk0]
Kind=NvmeMiniport
Granularity=0
)");
  QV5813RN& controller = Bound(0);
  NamespaceSplitOutcome outcome = SplitNamespacesByPercent(&controller, 50);
  EXPECT_EQ(outcome.stoppedAt, Step::Granularity);
  EXPECT_TRUE(outcome.commands.empty());
  // The percentage is checked ahead of the granularity, which is still 0 here.
  EXPECT_EQ(SplitNamespacesByPercent(&controller, 101).stoppedAt, Step::Arguments);
  QV5813RN unbound;
  EXPECT_EQ(SplitNamespacesByPercent(&unbound, 50).stoppedAt, Step::Controller);
  EXPECT_EQ(SplitNamespacesByPercent(nullptr, 50).stoppedAt, Step::Controller);
  EXPECT_EQ(Log().Entries(Layer::Nvme).size(), 2u);  // the identify and the drive information

  // With namespace 1 gone there is no capacity to split.
  ASSERT_TRUE(NVMeDeleteAllNamespaces(&controller));
  Log().Clear();
  // The granularity is 0 here as well, yet the split stops at the capacity, so the capacity is
  // looked at first. The single log entry below is that read.
  EXPECT_EQ(SplitNamespacesByPercent(&controller, 50).stoppedAt, Step::Capacity);
  EXPECT_EQ(Log().Entries(Layer::Nvme).size(), 1u);
}

TEST_F(NamespaceSplitTest, EveryCommandFunctionRefusesANullControllerWithoutSending) {
  // Valid create data, so the null controller is the one reason left for the create to be refused.
  const auto data = BuildNamespaceCreateData(8, false);
  int code = 0;
  EXPECT_FALSE(NVMeFormatAllNamespaces(nullptr, &code));
  EXPECT_EQ(code, kCommandBadArguments);
  EXPECT_FALSE(NVMeDetachNamespace(nullptr, 1));
  EXPECT_FALSE(NVMeAttachNamespace(nullptr, 1));
  EXPECT_FALSE(NVMeDeleteAllNamespaces(nullptr));
  EXPECT_FALSE(NVMeCreateNamespace(nullptr, 1, &data, sizeof data));
  EXPECT_FALSE(NVMeVendorCommandC0(nullptr, 50));
  EXPECT_EQ(Log().Size(), 0u);
}

}  // namespace
