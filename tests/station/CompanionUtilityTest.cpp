// The ID-table page in the main window: the page change fills its port list, and the port
// strip's device-information buttons start the companion utility with its settings file.

#include "station/CompanionUtility.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/DriveScan.h"
#include "device/PortMap.h"
#include "platform/Clock.h"
#include "sim/Machine.h"
#include "station/TMainForm.h"
#include "tests/support/MainFormTest.h"
#include "toolkit/Operator.h"

namespace {

using toolkit::Operator;

constexpr const char* kTwoDrives =
    "[Disk0]\nKind=NvmeMiniport\n[Disk1]\nKind=NvmeMiniport\n[CompanionUtility]\nRunMs=5000\n";

class CompanionUtilityTest : public test_support::MainFormTest {
 protected:
  CompanionUtilityTest() {
    machine_ = &UseBench(kTwoDrives);
    UsbBridgeMode = 0;
    ScanNvmeDevices(false);
    MapDrives();
  }
  ~CompanionUtilityTest() override {
    for (PortMapEntry& entry : PortMap) entry = {};
    for (QV5813RN& controller : ControllerObjects) controller.Detach();
    AspiDeviceList.ResetAll();
  }
  // UI port 0 holds the drive of controller object 1.
  static void MapDrives() {
    for (PortMapEntry& entry : PortMap) entry = {};
    PortMap[0].Controller = &ControllerObjects[1];
  }
  // The simulated machine runs its stand-in for any file of the utility's name.
  void InstallUtility() { WriteFile("LkTool/Lathkits_5813.exe", "the utility"); }
  bool Exists(const std::string& relative) { return std::filesystem::exists(InFolder(relative)); }
  std::vector<sim::CompanionToolRun> Runs() const { return machine_->CompanionToolRuns(); }

  sim::Machine* machine_ = nullptr;
};

TEST_F(CompanionUtilityTest, RunsOnlyWithADriveAndTheUtilityFromItsFolderWithItsSettings) {
  const std::filesystem::path currentFolder = std::filesystem::current_path();
  OpenLathkit(0);
  EXPECT_FALSE(Exists("LkTool/AP_Setting.cfg")) << "no utility";
  InstallUtility();
  for (int port : {1, -1, 12}) OpenLathkit(port);
  EXPECT_FALSE(Exists("LkTool/AP_Setting.cfg")) << "no drive";
  EXPECT_TRUE(Runs().empty());

  const uint64_t start = platform::GetTickCount64();
  OpenLathkit(0);
  EXPECT_GE(platform::GetTickCount64() - start, 5000u) << "the station waits for the utility's end";
  const std::string settings =
      "[Setting]\r\nMPMode=1\r\nDevice=PHYSICALDRIVE1\r\nSheetCnt=7\r\nActiveSheet=SSD Info\r\n"
      "SheetName_0=Read Flash ID\r\nSheetName_1=ID Table Controller\r\nSheetName_2=ID Table Namespace\r\n"
      "SheetName_3=Mark Bad Info\r\nSheetName_4=Flash Diagnosis\r\nSheetName_5=Card Info\r\n"
      "SheetName_6=SSD Info\r\n";
  EXPECT_EQ(ReadFile("LkTool/AP_Setting.cfg"), settings);
  const std::vector<sim::CompanionToolRun> runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(std::filesystem::equivalent(runs[0].program, InFolder("LkTool/Lathkits_5813.exe")));
  EXPECT_EQ(runs[0].arguments, (std::vector<std::string>{"", ""})) << "two empty arguments";
  EXPECT_TRUE(std::filesystem::equivalent(runs[0].workingFolder, InFolder("LkTool")));
  EXPECT_EQ(runs[0].settings, settings) << "written before the start";
  EXPECT_EQ(std::filesystem::current_path(), currentFolder);
}

TEST_F(CompanionUtilityTest, TheMainWindowsIdTablePageListsThePortsAndStartsTheUtility) {
  InstallUtility();
  TMainForm& form = CreateForms();
  ShowMainForm();
  MapDrives();  // as a scan of the first show may have mapped them otherwise
  ASSERT_TRUE(Operator::ChoosePage(form.PC_Main, form.TS_IDTable));
  ASSERT_EQ(form.idTablePage.ComboBox_DiskIndex.ItemCount(), 1);
  EXPECT_EQ(form.idTablePage.ComboBox_DiskIndex.Item(0), "Port 0");
  // A rescan from the main page maps both drives in scan order and fills the list again.
  ASSERT_TRUE(Operator::ChoosePage(form.PC_Main, form.TS_MultiDevice));
  ASSERT_TRUE(Operator::Click(form.stationScan.SBT_ScanDevice));
  ASSERT_EQ(form.idTablePage.ComboBox_DiskIndex.ItemCount(), 2);
  EXPECT_EQ(form.idTablePage.ComboBox_DiskIndex.Item(1), "Port 1");
  ASSERT_TRUE(Operator::Click(form.Find<toolkit::SpeedButton>("TSB_DeviceInformation2")));
  EXPECT_EQ(Runs().size(), 1u);
  char device[64] = {};
  PortMap[1].Controller->GetDeviceName(device);
  EXPECT_NE(ReadFile("LkTool/AP_Setting.cfg").find("Device=" + std::string(device) + "\r\n"), std::string::npos);
}

}  // namespace
