// Each kind of fault injected into the bench reaches the storage device's caller as the
// failure result of the request.

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "device/StorageDevice.h"
#include "platform/Clock.h"
#include "platform/Thread.h"
#include "tests/device/DeviceBench.h"

namespace {

using sim::FaultKind;
using sim::Layer;

class InjectedFaultTest : public test_support::BenchTest {
 protected:
  void SetUp() override { UseBench(device_test::kEveryKindBench); }

  bool Identify(StorageDevice& device, NvmePacketBuffer& buffer) {
    buffer.Packet()->NVMeCmd.cdw0 = 0x06;
    buffer.Packet()->NVMeCmd.cdw10 = 1;
    return device.SendNvmeCommand(buffer.Packet(), 4096, 0, true, true);
  }
};

TEST_F(InjectedFaultTest, NvmeFaultsOnEachTransport) {
  struct Case {
    uint32_t disk, scanFlags;
    FaultKind kind;
    bool carried;    // what SendNvmeCommand reports
    uint16_t status;  // the completion's status field when carried
  } cases[] = {
      {4, 0x500, FaultKind::NvmeStatus, true, platform::NvmeStatusField(1, 0x0B)},
      {5, 0x500, FaultKind::NvmeStatus, true, platform::NvmeStatusField(1, 0x0B)},
      {3, 0x200, FaultKind::NvmeStatus, false, 0},  // the system driver fails the query
      {4, 0x500, FaultKind::Transport, false, 0},
      {5, 0x500, FaultKind::Transport, false, 0},    // the bridge reports no valid completion
      {3, 0x200, FaultKind::Transport, false, 0},
      {4, 0x500, FaultKind::Refuse, false, 0},
      {5, 0x500, FaultKind::Refuse, false, 0},
      {5, 0x500, FaultKind::Timeout, false, 0},
  };
  for (const Case& c : cases) {
    StorageDevice device;
    ASSERT_TRUE(device.OpenPhysicalDrive(c.disk, c.scanFlags));
    Bench().Faults().Add({.layer = Layer::Nvme, .code = 0x06, .kind = c.kind, .sct = 1, .sc = 0x0B});
    NvmePacketBuffer buffer(4096);
    EXPECT_EQ(Identify(device, buffer), c.carried) << c.disk << " " << int(c.kind);
    if (c.carried) {
      EXPECT_EQ(buffer.Packet()->CplEntry.status, c.status);
    }
    // The fault struck once: the next identify goes through.
    NvmePacketBuffer again(4096);
    EXPECT_TRUE(Identify(device, again)) << c.disk << " " << int(c.kind);
    EXPECT_EQ(again.Packet()->CplEntry.status, 0);
  }
}

TEST_F(InjectedFaultTest, BadIdentifyDataLeavesTheIdentityEmpty) {
  Bench().Faults().Add({.device = "PHYSICALDRIVE4", .layer = Layer::Nvme, .code = 0x06, .after = 1,
                        .kind = FaultKind::BadData});
  StorageDevice device;
  ASSERT_TRUE(device.OpenPhysicalDrive(4, 0x500));  // the probe's identify passes, the identity's is zero
  EXPECT_STREQ(device.GetSerial(), "");
  EXPECT_STREQ(device.GetModel(), "");
}

TEST_F(InjectedFaultTest, ScsiFaultsFailTheRequestAndATimeOutWaitsForTheDevicesTimeout) {
  StorageDevice stick;
  ASSERT_TRUE(stick.OpenPhysicalDrive(2, 0x0001));
  stick.SetTimeout(10);
  uint8_t inquiry[56];
  for (FaultKind kind : {FaultKind::Refuse, FaultKind::CheckCondition, FaultKind::Transport, FaultKind::Timeout}) {
    Bench().Faults().Add({.device = "\\\\.\\PHYSICALDRIVE2", .layer = Layer::Scsi, .code = 0x12, .kind = kind,
                          .senseKey = 0x02, .asc = 0x04});
    uint32_t start = platform::GetTickCount();
    EXPECT_FALSE(stick.Inquiry(inquiry)) << int(kind);
    if (kind == FaultKind::Timeout) {
      EXPECT_GE(platform::GetTickCount() - start, 10000u);
    }
  }
  EXPECT_TRUE(stick.Inquiry(inquiry));
  // A check condition on READ CAPACITY gives no capacity.
  Bench().Faults().Add({.layer = Layer::Scsi, .code = 0x25, .kind = FaultKind::CheckCondition, .senseKey = 0x02,
                        .asc = 0x3A});
  uint64_t blocks = 7;
  EXPECT_FALSE(stick.ReadCapacity(&blocks, nullptr));
  EXPECT_EQ(blocks, 0u);
}

// A hang on the CDB's second byte: the open's INQUIRYs, with other second bytes, pass the bench
// description's rule; with its byte a request blocks until the test releases the hangs, then
// fails.
TEST_F(InjectedFaultTest, AHangingScsiCommandBlocksUntilTheHangsAreReleased) {
  UseBench("[Disk2]\nKind=UsbStick\n[Fault1]\nOn=scsi:0x12:0x02\nFail=hang\nTimes=0\n");
  StorageDevice stick;
  ASSERT_TRUE(stick.OpenPhysicalDrive(2, 0x0001));
  Bench().Faults().Add({.layer = Layer::Scsi, .code = 0x12, .subCode = 0x00, .kind = FaultKind::Hang});
  std::atomic<bool> answered{false}, result{true};
  platform::Thread asking([&] {
    uint8_t inquiry[56];
    result = stick.Inquiry(inquiry);
    answered = true;
  });
  asking.Resume();
  while (Bench().Faults().HangingRequests() == 0) platform::Sleep(1);
  platform::Sleep(1000);
  EXPECT_FALSE(answered);
  Bench().Faults().ReleaseHangs();
  ASSERT_TRUE(asking.WaitFor(platform::INFINITE));
  EXPECT_FALSE(result);
  EXPECT_EQ(Bench().Faults().HangingRequests(), 0u);
}

TEST_F(InjectedFaultTest, RulesStrikeAfterANumberOfCallsForANumberOfCalls) {
  StorageDevice stick;
  ASSERT_TRUE(stick.OpenPhysicalDrive(2, 0x0001));
  Bench().Faults().Add({.layer = Layer::Scsi, .code = 0x12, .after = 1, .times = 2, .kind = FaultKind::Refuse});
  uint8_t inquiry[56];
  std::vector<bool> results;
  for (int i = 0; i < 5; ++i) results.push_back(stick.Inquiry(inquiry));
  EXPECT_EQ(results, (std::vector<bool>{true, false, false, true, true}));
}

// An NVMe rule with a sub-command strikes only the commands whose CDW12 low byte is that one.
TEST_F(InjectedFaultTest, AnNvmeRuleWithASubCommandStrikesOnlyThatSubCommand) {
  UseBench("[Disk4]\nKind=NvmeMiniport\nPort=4\n[Fault1]\nOn=nvme:0x06:0x05\nFail=status:1,0x0B\n");
  StorageDevice device;
  ASSERT_TRUE(device.OpenPhysicalDrive(4, 0x500));
  std::vector<uint16_t> statuses;
  for (uint32_t sub : {0x105u, 0x00u, 0x05u, 0x05u}) {
    NvmePacketBuffer buffer(4096);
    buffer.Packet()->NVMeCmd.cdw12 = sub;
    ASSERT_TRUE(Identify(device, buffer));
    statuses.push_back(buffer.Packet()->CplEntry.status);
  }
  const uint16_t failed = platform::NvmeStatusField(1, 0x0B);
  EXPECT_EQ(statuses, (std::vector<uint16_t>{failed, 0, 0, 0}));
}

TEST_F(InjectedFaultTest, FaultsOfTheBenchDescriptionAndOnOpens) {
  UseBench(R"([Disk2]
Kind=UsbStick
[Disk4]
Kind=NvmeMiniport
Port=4
[Fault1]
Device=Scsi4:
On=control:0xE0001C14
Fail=error:5
[Fault2]
Device=PHYSICALDRIVE2
On=open
Fail=error:32
Times=0
)");
  StorageDevice stick;
  EXPECT_FALSE(stick.OpenPhysicalDrive(2, 0x0001));
  StorageDevice drive;
  ASSERT_TRUE(drive.OpenPhysicalDrive(4, 0x500));
  ASSERT_TRUE(drive.OpenScsiPortByAddress());
  EXPECT_FALSE(drive.SendQvxCtrlCode(0xE0001C14));
  EXPECT_TRUE(drive.SendQvxCtrlCode(0xE0001C14));
  drive.Close();
}

// The classification resumes a stopped miniport driver once and asks the drive again until it
// answers, for up to a second.
TEST_F(InjectedFaultTest, StoppedMiniportIsResumedOnceByTheClassification) {
  struct Case {
    const char* what;
    uint32_t failedIdentifies;  // after the resume; 0: none, UINT32_MAX: every one
    bool listed;
    uint32_t waitedMs;
  } cases[] = {
      {"answers at once", 0, true, 0},
      {"answers at its fourth identify", 3, true, 300},
      {"never answers", UINT32_MAX, false, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseBench(device_test::kEveryKindBench);
    if (c.failedIdentifies != 0) {
      const uint32_t times = c.failedIdentifies == UINT32_MAX ? 0 : c.failedIdentifies;
      Bench().Faults().Add(
          {.device = "Scsi11:", .layer = Layer::Nvme, .code = 0x06, .times = times, .kind = FaultKind::Transport});
    }
    StorageDevice device;
    const uint32_t start = platform::GetTickCount();
    EXPECT_EQ(device.OpenPhysicalDrive(11, 0x500), c.listed);
    EXPECT_EQ(platform::GetTickCount() - start, c.waitedMs);
    auto resumes = Log().Entries(Layer::MiniportControl, 0xE0001C14);
    ASSERT_EQ(resumes.size(), 1u);
    EXPECT_EQ(resumes[0].device, "\\\\.\\Scsi11:");
  }
  // A resume that the driver refuses leaves the drive unlisted.
  UseBench(device_test::kEveryKindBench);
  Bench().Faults().Add({.layer = Layer::MiniportControl, .code = 0xE0001C14, .kind = FaultKind::Refuse});
  StorageDevice refused;
  EXPECT_FALSE(refused.OpenPhysicalDrive(11, 0x500));
}

}  // namespace
