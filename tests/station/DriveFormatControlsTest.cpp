// The parameter page's format group and the device panel's hidden namespace split, on the
// window over the simulated bench.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/PortMap.h"
#include "station/TMainForm.h"
#include "tests/support/MainFormTest.h"
#include "toolkit/Operator.h"

namespace {

using toolkit::Operator;
using Volume = sim::Machine::VolumeState;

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
  std::vector<Volume> VolumesOfDisk(uint32_t disk) {
    std::vector<Volume> volumes;
    for (const Volume& volume : machine().Volumes()) {
      if (volume.disk == disk) volumes.push_back(volume);
    }
    return volumes;
  }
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

}  // namespace
