// One-slot power boards and the drives behind the maker's USB-NVMe bridge, switched from the main
// window on the simulated bench: the boards found, the drives that vanish and return, the
// drivers stopped before the power goes, and the bridge's waits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/RunState.h"
#include "platform/Clock.h"
#include "station/FixtureSwitching.h"
#include "station/StationScan.h"
#include "tests/station/StationBench.h"
#include "tests/station/PowerStationTest.h"
#include "tests/support/bench/FixtureBenches.h"

namespace {

using namespace station_test;
using test_support::DiskSection;

// Drives 1 and 2, fed by the boards at disks 3 and 4.
const std::string kOneSlotStation = DiskSection(0, "Kind=SystemDisk\n") + DiskSection(1, "Kind=NvmeMiniport\n") +
                                    DiskSection(2, "Kind=NvmeMiniport\n") +
                                    DiskSection(3, "Kind=PowerBoard\nSlots=1\n") +
                                    DiskSection(4, "Kind=PowerBoard\nSlots=2\n");

class OneSlotAndBridgePowerTest : public station_test::PowerStationTest {
 protected:
  // Asks the simulated drive itself for its power state. The drive pointer is used unchecked, so
  // the disk number must name an NVMe drive of the current bench.
  bool DrivePowered(int disk) { return bench_->NvmeDriveOfDisk(disk)->Powered(); }
};

TEST_F(OneSlotAndBridgePowerTest, OnlyTheFirstTwelveBoardsAreUsed) {
  std::string bench = DiskSection(0, "Kind=SystemDisk\n");
  // Disks 2 to 14 make thirteen boards, one more than the table takes. Numbering from 2 also keeps
  // disk number and record index apart: record 0 must hold PhysicalDrive2 and record 11
  // PhysicalDrive13, which leaves disk 14 out.
  for (int disk = 2; disk <= 14; ++disk) bench += DiskSection(disk, "Kind=PowerBoard\n");
  bench_ = &UseBench(bench);
  // The table outlives a single search, so it is emptied first; a record left from before could
  // otherwise pass for a found board.
  ClearOneSlotTesterTable();
  // The result is a found flag, not a count: it is 1 with thirteen boards.
  EXPECT_EQ(FindOneSlotTesters(), 1);
  for (int record = 0; record < kOneSlotTesterCount; ++record) {
    EXPECT_EQ(OneSlotTesterTable[record].found, 1u) << record;
    EXPECT_EQ(std::string(OneSlotTesterTable[record].path), "\\\\.\\PhysicalDrive" + std::to_string(record + 2));
  }
}

TEST_F(OneSlotAndBridgePowerTest, TheOneSlotBoardsSwitchTheirDrivesOffAndOn) {
  TMainForm& form = Show(kOneSlotStation);
  ASSERT_EQ(OneSlotTesterPresent, 1);
  EXPECT_TRUE(form.GroupBox_OneSlotPower.Visible());
  // The two NVMe drives count as ports, the boards at disks 3 and 4 do not.
  ASSERT_EQ(StationScan::CountPortsWithDevice(), 2);

  // Drops what the start-up scan logged, so the order and the counts below belong to the power-off
  // click alone.
  bench_->Log().Clear();
  form.Button_OneSlot447PowerOffClick(form.Button_OneSlot447PowerOff);
  EXPECT_FALSE(bench_->DiskPresent(1));
  EXPECT_FALSE(bench_->DiskPresent(2));
  // Compares the first entry of each kind: a driver stop must come before the first board command,
  // while the drives still have power.
  EXPECT_LT(FirstIndexOf(sim::Layer::MiniportControl, kStopDriver), FirstIndexOf(sim::Layer::Scsi, kOneSlotOpcode));
  // One command for each of the two boards.
  EXPECT_EQ(bench_->Log().Entries(sim::Layer::Scsi, kOneSlotOpcode).size(), 2u);
  EXPECT_FALSE(form.BTN_MultiDeviceStart.Enabled());
  EXPECT_FALSE(form.Button_OneSlot447PowerOff.Enabled());
  EXPECT_TRUE(form.Button_OneSlot447PowerOn.Enabled());
  EXPECT_EQ(form.LB_Status1.Caption(), "");

  bench_->Log().Clear();
  const uint64_t start = platform::GetTickCount64();
  form.Button_OneSlot447PowerOnClick(form.Button_OneSlot447PowerOn);
  // A lower bound only: the click must not return before the drives have had 5.5 seconds to come
  // back.
  EXPECT_GE(platform::GetTickCount64() - start, 5500u);
  EXPECT_TRUE(bench_->DiskPresent(1));
  EXPECT_TRUE(bench_->DiskPresent(2));
  EXPECT_EQ(StationScan::CountPortsWithDevice(), 2);
  EXPECT_EQ(form.stationScan.LB_Status_TesterType.Caption(), "1 Slot Tester");
  // Power first, then the drivers.
  EXPECT_LT(FirstIndexOf(sim::Layer::Scsi, kOneSlotOpcode), FirstIndexOf(sim::Layer::MiniportControl, kResumeDriver));
  // Stops the test here when no installer ran, because back() on an empty list is undefined.
  ASSERT_FALSE(bench_->InstallerRuns().empty());
  EXPECT_EQ(bench_->InstallerRuns().back().parameters, "chgproperty \"10B58748\"");
  EXPECT_TRUE(form.Button_OneSlot447PowerOff.Enabled());
  EXPECT_TRUE(form.BTN_MultiDeviceStart.Enabled());
  EXPECT_EQ(OneSlotTesterPresent, 1);
}

TEST_F(OneSlotAndBridgePowerTest, WithoutABoardThePowerOnIsRefused) {
  TMainForm& form = Show(test_support::kNoFixture);
  EXPECT_FALSE(form.GroupBox_OneSlotPower.Visible());
  // Sets the flag by hand although this bench has no board. The click must search again, not rely
  // on the flag, and leave it at 0.
  OneSlotTesterPresent = 1;
  EXPECT_EQ(OkEachMessage(1, [&] { form.Button_OneSlot447PowerOnClick(form.Button_OneSlot447PowerOn); }),
            std::vector<std::string>{"Cannot find 1 slot tester 447"});
  EXPECT_EQ(OneSlotTesterPresent, 0);
  EXPECT_EQ(form.LB_Status1.Caption(), "");
  EXPECT_TRUE(bench_->Log().Entries(sim::Layer::Scsi, kOneSlotOpcode).empty());
}

// Three drives behind the bridge on a tester hub, and a drive on the maker's miniport beside them.
std::string BridgeStation() {
  // Disks 1 to 3 sit on the hub and disk 5 is the direct drive, so four ports have a device.
  return station_test::UsbTesterHubDrives({1, 2, 3}) + DiskSection(5, "Kind=NvmeMiniport\n");
}

TEST_F(OneSlotAndBridgePowerTest, TheBridgeDrivesAreSwitchedAndTheDirectDriveIsNot) {
  TMainForm& form = Show(BridgeStation());
  ASSERT_EQ(UsbBridgeMode, 1);
  ASSERT_EQ(StationScan::CountPortsWithDevice(), 4);
  // The USB-bridge method wins over the inbox-driver one.
  SystemIniSetting.UseInboxDriver = 1;
  bench_->Log().Clear();
  form.BTN_PowerOffClick(form.BTN_PowerOff);
  for (int disk = 1; disk <= 3; ++disk) EXPECT_FALSE(DrivePowered(disk)) << disk;
  EXPECT_TRUE(DrivePowered(5));
  // One entry for each bridge drive; the direct drive adds none.
  EXPECT_EQ(bench_->Log().Entries(sim::Layer::Gpio, 2).size(), 3u);
  EXPECT_TRUE(bench_->Log().Entries(sim::Layer::Scsi, kFixtureOpcode).empty());
  EXPECT_EQ(form.LB_Status1.Caption(), "power off complete!!");
  EXPECT_TRUE(form.BTN_PowerOn.Enabled());
  EXPECT_FALSE(form.BTN_PowerOff.Enabled());
  EXPECT_FALSE(form.portPanels.PL_Device.Enabled());

  // (The inbox driver's scan would not see drives behind a bridge.)
  SystemIniSetting.UseInboxDriver = 0;
  // Set beforehand so that the 0 expected below shows the power-on clearing it.
  MPRunFinished = 1;
  form.BTN_PowerOnClick(form.BTN_PowerOn);
  for (int disk = 1; disk <= 3; ++disk) EXPECT_TRUE(DrivePowered(disk)) << disk;
  EXPECT_EQ(StationScan::CountPortsWithDevice(), 4);
  EXPECT_EQ(TesterPowerRestored, 1);
  EXPECT_EQ(MPRunFinished, 0);
  EXPECT_EQ(form.LB_Status1.Caption(), "");
  EXPECT_TRUE(form.BTN_PowerOff.Enabled());
  EXPECT_TRUE(form.BTN_MultiDeviceStart.Visible());
  EXPECT_TRUE(form.BTN_MultiDeviceStart.Enabled());
  EXPECT_TRUE(form.GroupBox_PCIeTesterPower.Visible());
  EXPECT_TRUE(form.portPanels.PL_Device.Enabled());
}

TEST_F(OneSlotAndBridgePowerTest, TheBridgePowerOnWaitsItsDelay) {
  struct Case {
    int delaySeconds;
    uint64_t waitMs;
  } cases[] = {{0, 5500}, {3, 5500}, {4, 4000}, {30, 30000}};
  Show(BridgeStation());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delaySeconds);
    const uint64_t start = platform::GetTickCount64();
    UsbBridgePortsPowerOn(c.delaySeconds);
    const uint64_t waited = platform::GetTickCount64() - start;
    EXPECT_GE(waited, c.waitMs);
    // The one-second margin still tells the waits apart: the 4-second case must end before 5000
    // ms, so a 5500 ms wait would fail it.
    EXPECT_LT(waited, c.waitMs + 1000);
  }
  const uint64_t start = platform::GetTickCount64();
  UsbBridgePortsPowerOff();
  EXPECT_GE(platform::GetTickCount64() - start, 1000u);
}

}  // namespace
