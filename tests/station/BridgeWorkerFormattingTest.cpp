// The workers' formatting on the USB-bridge bench while the system numbers the disks anew: ports 0
// and 1 run with the format box ticked and the drives kept on, and port 0's format power cycle
// lets the system swap the numbers of disks 1 and 2, so that each port's drive goes by the
// other's number from then on. Port 1's drive takes a station millisecond for each command, so
// that port 0 reaches its formatting first.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/SystemIni.h"
#include "device/PortMap.h"
#include "engine/PortRunSummary.h"
#include "station/PortControls.h"
#include "station/TMainForm.h"
#include "tests/station/RunBench.h"
#include "tests/support/bench/FixtureBenches.h"

namespace {

using Volume = sim::Machine::VolumeState;

class BridgeWorkerFormattingTest : public station_test::RunBenchTest {
 protected:
  ~BridgeWorkerFormattingTest() override { DoNotPowerOff = 0; }

  TMainForm& ShowWithRenumbering() {
    WriteFile("System.ini", "[OPTION]\r\nFormatEnable=1\r\n");
    std::string bench = test_support::SampleUsbBridgeBench();
    const std::string portOneSection = "[Disk2]\n";
    bench.insert(bench.find(portOneSection) + portOneSection.size(), "LatencyMs=1\n");
    TMainForm& form = Show(bench);
    portZeroDrive_ = bench_->NvmeDriveOfDisk(1);
    portOneDrive_ = bench_->NvmeDriveOfDisk(2);
    bench_->SwapDiskNumbersAtNextPowerCycle(1, 2);
    DoNotPowerOff = 1;
    SelectedPortMask = PortBit(0) | PortBit(1);
    form.parameterPage.CB_Format.SetChecked(true);
    return form;
  }
  // The volumes the format gave the drive, by whatever number it goes now.
  std::vector<Volume> FormattedVolumesOf(const sim::NvmeDrive* drive) {
    std::vector<Volume> volumes;
    for (const Volume& volume : bench_->Volumes()) {
      if (!volume.fileSystem.empty() && bench_->NvmeDriveOfDisk(volume.disk) == drive) volumes.push_back(volume);
    }
    return volumes;
  }
  std::vector<std::string> FormattingScripts() {
    std::vector<std::string> scripts;
    for (const sim::DiskFormattingRun& run : bench_->DiskFormattingRuns()) scripts.push_back(run.script);
    return scripts;
  }
  // Until the window has handled the run's end.
  static void WaitForRunEndHandled(TMainForm& form) {
    while (form.TM_WaitInitializeCardFinish.Enabled()) Delay(10);
  }
  std::string StatusOf(int port) { return PortContextControls[port].DeviceStatusLabel->Caption(); }

  sim::NvmeDrive* portZeroDrive_ = nullptr;
  sim::NvmeDrive* portOneDrive_ = nullptr;
};

// Each port power-cycles its own drive once and formats it by the number it has now: port 0's
// drive as disk 2, port 1's as disk 1.
TEST_F(BridgeWorkerFormattingTest, EachPortCyclesAndFormatsItsOwnDrive) {
  TMainForm& form = ShowWithRenumbering();
  ASSERT_TRUE(Start(form).empty());
  WaitForRunEndHandled(form);
  EXPECT_EQ(PortRunSummaries[0].Result, kSummaryPass);
  EXPECT_EQ(PortRunSummaries[1].Result, kSummaryPass);
  EXPECT_EQ(bench_->NvmeDriveOfDisk(2), portZeroDrive_);
  EXPECT_EQ(bench_->NvmeDriveOfDisk(1), portOneDrive_);
  EXPECT_EQ(bench_->PowerOffsOf(*portZeroDrive_), 1u);
  EXPECT_EQ(bench_->PowerOffsOf(*portOneDrive_), 1u);
  const std::vector<std::string> scripts = FormattingScripts();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_TRUE(scripts[0].starts_with("Select disk 2\r\n")) << scripts[0];
  EXPECT_TRUE(scripts[1].starts_with("Select disk 1\r\n")) << scripts[1];
  EXPECT_EQ(FormattedVolumesOf(portZeroDrive_).size(), 1u);
  EXPECT_EQ(FormattedVolumesOf(portOneDrive_).size(), 1u);
  for (const int port : {0, 1}) EXPECT_EQ(StatusOf(port).rfind("Pass!", 0), 0u) << StatusOf(port);
}

// Port 1's drive goes away while port 0's power cycle runs: port 1 finds no drive at its place
// and sends nothing to the disk that its map's number names now, port 0's drive, which is cycled
// and formatted once, by port 0.
TEST_F(BridgeWorkerFormattingTest, APortWhoseDriveIsGoneTouchesNoOtherDrive) {
  TMainForm& form = ShowWithRenumbering();
  ASSERT_TRUE(Start(form).empty());
  // Port 0 holds the formatting's lock from its power-off until the drive has been on for the
  // whole power-on delay, so port 1 looks for its drive only after this.
  while (bench_->PowerOffsOf(*portZeroDrive_) == 0 && RunningPorts() != 0) Delay(10);
  bench_->SetDiskPresent(bench_->NvmeDriveOfDisk(2) == portOneDrive_ ? 2 : 1, false);
  WaitForRunEndHandled(form);
  EXPECT_EQ(bench_->PowerOffsOf(*portZeroDrive_), 1u);
  EXPECT_EQ(bench_->PowerOffsOf(*portOneDrive_), 0u);
  const std::vector<std::string> scripts = FormattingScripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_TRUE(scripts[0].starts_with("Select disk 2\r\n")) << scripts[0];
  EXPECT_EQ(FormattedVolumesOf(portZeroDrive_).size(), 1u);
  EXPECT_EQ(StatusOf(0).rfind("Pass!", 0), 0u) << StatusOf(0);
  // The drive is gone: the port's last step cannot read it either.
  EXPECT_EQ(StatusOf(1).find("Pass!"), std::string::npos) << StatusOf(1);
}

}  // namespace
