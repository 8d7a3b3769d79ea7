// The parameter page's format group and the device panel's hidden namespace split, on the
// window over the simulated bench; and the format group's Start after a run on the USB-bridge
// bench whose formatting let the system number the disks anew.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/SystemIni.h"
#include "device/PortMap.h"
#include "engine/PortRunSummary.h"
#include "station/TMainForm.h"
#include "tests/station/RunBench.h"
#include "tests/support/MainFormTest.h"
#include "tests/support/bench/FixtureBenches.h"
#include "toolkit/Operator.h"

namespace {

using toolkit::Operator;
using Volume = sim::Machine::VolumeState;

std::vector<Volume> VolumesOfDiskOn(sim::Machine& machine, uint32_t disk) {
  std::vector<Volume> volumes;
  for (const Volume& volume : machine.Volumes()) {
    if (volume.disk == disk) volumes.push_back(volume);
  }
  return volumes;
}

class DriveFormatControlsTest : public test_support::MainFormTest {
 protected:
  TMainForm& ShowOn(const std::string& systemVolumes) {
    bench_ = &UseBench("[Disk0]\nKind=SystemDisk\nVolumes=" + systemVolumes +
             "\n[Disk1]\nKind=NvmeMiniport\nVolumes=G\n[Disk2]\nKind=NvmeMiniport\n");
    // The format group is shown only on a station set to format.
    WriteFile("System.ini", "[OPTION]\r\nFormatEnable=1\r\n");
    TMainForm& form = CreateForms();
    ShowMainForm();
    EXPECT_TRUE(PortHasDrive(PortMap[0]));
    EXPECT_TRUE(Operator::ChoosePage(form.PC_Main, form.parameterPage.TS_Parameter));
    return form;
  }
  std::vector<Volume> VolumesOfDisk(uint32_t disk) { return VolumesOfDiskOn(machine(), disk); }
  sim::Machine& machine() { return *bench_; }

  sim::Machine* bench_ = nullptr;
};

TEST_F(DriveFormatControlsTest, StartFormatsTheDriveOfPortZeroAndRescans) {
  TMainForm& form = ShowOn("C");
  form.parameterPage.ParameterItemEnableOrNot(form, true);  // unlocked, as by the password
  ASSERT_FALSE(form.parameterPage.CB_Format.Checked());
  ASSERT_TRUE(Operator::Click(form.parameterPage.CB_Format));
  ASSERT_TRUE(Operator::Click(form.parameterPage.RB_NTFS));
  const uint32_t disk = PortMap[0].DiskNumber;
  ASSERT_TRUE(Operator::Click(form.parameterPage.BTN_FormatDisk));
  EXPECT_EQ(VolumesOfDisk(disk), (std::vector<Volume>{{'D', disk, "ntfs", ""}}));
  EXPECT_EQ(machine().DiskFormattingRuns().size(), 1u);
  ASSERT_FALSE(machine().InstallerRuns().empty());
  EXPECT_EQ(machine().InstallerRuns().back().arguments.front(), "restart");
  EXPECT_TRUE(PortHasDrive(PortMap[0]));  // found again by the rescan
}

TEST_F(DriveFormatControlsTest, WithNoLetterFreeStartFormatsNothingButStillRescans) {
  TMainForm& form = ShowOn("CDEFHIJKLMNOPQRSTUVWXYZ");
  const size_t installerRuns = machine().InstallerRuns().size();
  ASSERT_TRUE(Operator::Click(form.parameterPage.BTN_FormatDisk));
  EXPECT_TRUE(machine().DiskFormattingRuns().empty());
  EXPECT_EQ(machine().InstallerRuns().size(), installerRuns + 1);
}

TEST_F(DriveFormatControlsTest, FormatBoxEnablesTheFileSystemAndLabel) {
  TMainForm& form = ShowOn("C");
  ParameterPage& page = form.parameterPage;
  for (bool ticked : {true, false, true}) {
    page.CB_Format.SetChecked(ticked);
    for (toolkit::Control* control : std::initializer_list<toolkit::Control*>{
             &page.RB_FAT32, &page.RB_NTFS, &page.RB_exFAT, &page.LB_FormatLabel, &page.EDT_FormatLabel}) {
      EXPECT_EQ(control->Enabled(), ticked) << control->Name();
    }
  }
}

TEST_F(DriveFormatControlsTest, Label3SplitsTheShownDrive) {
  TMainForm& form = ShowOn("C");
  const struct {
    int item;
    uint8_t percentage;
  } cases[] = {{3, 30}, {6, 100}};
  for (const auto& row : cases) {
    form.parameterPage.CMB_SlcNsPercentage.SetItemIndex(row.item);
    CurrentPortMask = PortBit(1);
    ASSERT_TRUE(form.Label3.OnDblClick);
    form.Label3.OnDblClick(form.Label3);
    sim::NvmeDrive& shown = *machine().NvmeDriveOfDisk(PortMap[1].DiskNumber);
    EXPECT_EQ(shown.SlcPercentage(), row.percentage);
    EXPECT_FALSE(machine().NvmeDriveOfDisk(PortMap[0].DiskNumber)->SlcPercentage());
    // One SLC namespace of a third of the drive at 100 %.
    if (row.percentage == 100) {
      EXPECT_TRUE(shown.Namespaces().at(1).slc);
    }
  }
}

// A run of port 0 on the USB-bridge bench with the format box ticked, the drives kept on and no
// rescan after it: the worker's format power cycle lets the system number the disks anew, port
// 0's drive (disk 1) becoming disk 2 and port 1's drive disk 1, and the worker formats its drive
// as disk 2. The port map still names disk 1 for port 0.
class FormatDiskAfterBridgeRunTest : public station_test::RunBenchTest {
 protected:
  ~FormatDiskAfterBridgeRunTest() override { DoNotPowerOff = 0; }

  TMainForm& RunPortZeroWithFormat() {
    WriteFile("System.ini", "[OPTION]\r\nFormatEnable=1\r\n");
    TMainForm& form = Show(test_support::SampleUsbBridgeBench());
    portZeroDrive_ = bench_->NvmeDriveOfDisk(1);
    portOneDrive_ = bench_->NvmeDriveOfDisk(2);
    bench_->SwapDiskNumbersAtNextPowerCycle(1, 2);
    DoNotPowerOff = 1;
    SelectedPortMask = PortBit(0);
    form.parameterPage.CB_Format.SetChecked(true);
    EXPECT_TRUE(Start(form).empty());
    while (form.TM_WaitInitializeCardFinish.Enabled()) Delay(10);
    EXPECT_EQ(PortRunSummaries[0].Result, kSummaryPass);
    EXPECT_EQ(bench_->NvmeDriveOfDisk(2), portZeroDrive_);
    EXPECT_EQ(bench_->NvmeDriveOfDisk(1), portOneDrive_);
    EXPECT_EQ(PortMap[0].DiskNumber, 1u);
    const std::vector<sim::DiskFormattingRun> runs = bench_->DiskFormattingRuns();
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_TRUE(!runs.empty() && runs[0].script.starts_with("Select disk 2\r\n"));
    EXPECT_TRUE(Operator::ChoosePage(form.PC_Main, form.parameterPage.TS_Parameter));
    form.parameterPage.RB_NTFS.SetChecked(true);
    return form;
  }
  std::vector<Volume> VolumesOfDisk(uint32_t disk) { return VolumesOfDiskOn(*bench_, disk); }

  sim::NvmeDrive* portZeroDrive_ = nullptr;
  sim::NvmeDrive* portOneDrive_ = nullptr;
};

TEST_F(FormatDiskAfterBridgeRunTest, StartFormatsPortZerosDriveByItsNewNumber) {
  TMainForm& form = RunPortZeroWithFormat();
  EXPECT_TRUE(OkEachMessage(0, [&] { Operator::Click(form.parameterPage.BTN_FormatDisk); }).empty());
  const std::vector<sim::DiskFormattingRun> runs = bench_->DiskFormattingRuns();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(runs[1].script.starts_with("Select disk 2\r\n")) << runs[1].script;
  EXPECT_EQ(VolumesOfDisk(2), (std::vector<Volume>{{'E', 2, "ntfs", ""}}));
  EXPECT_TRUE(VolumesOfDisk(1).empty());
}

// Port 0's drive gone from its place: Start says so and formats no disk, least of all the one
// that holds the number the port map keeps.
TEST_F(FormatDiskAfterBridgeRunTest, StartRefusesWhenPortZerosDriveIsNotFoundAgain) {
  TMainForm& form = RunPortZeroWithFormat();
  bench_->SetDiskPresent(2, false);
  EXPECT_EQ(OkEachMessage(1, [&] { Operator::Click(form.parameterPage.BTN_FormatDisk); }),
            (std::vector<std::string>{"The drive of Port 0 was not found again. Nothing is formatted!"}));
  EXPECT_EQ(bench_->DiskFormattingRuns().size(), 1u);
  EXPECT_TRUE(VolumesOfDisk(1).empty());
  ASSERT_FALSE(bench_->InstallerRuns().empty());
  EXPECT_EQ(bench_->InstallerRuns().back().arguments.front(), "restart");
}

}  // namespace
