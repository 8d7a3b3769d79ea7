// The ID-table page in the main window: the page change fills its port list, and the port
// strip's device-information buttons start the companion utility with its settings file.

#include "station/CompanionUtility.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "device/DriveScan.h"
#include "device/PortMap.h"
#include "station/TMainForm.h"
#include "tests/support/MainFormTest.h"
#include "toolkit/Operator.h"

namespace {

using toolkit::Operator;

constexpr const char* kTwoDrives = "[Disk0]\nKind=NvmeMiniport\n[Disk1]\nKind=NvmeMiniport\n";

// A stand-in of the utility: notes its arguments beside itself.
constexpr const char* kUtilityScript = "#!/bin/sh\necho \"$#:$1:$2\" > \"$(dirname \"$0\")/started.txt\"\n";

class CompanionUtilityTest : public test_support::MainFormTest {
 protected:
  CompanionUtilityTest() {
    UseBench(kTwoDrives);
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
  void InstallUtility() {
    WriteFile("LkTool/Lathkits_5813.exe", kUtilityScript);
    std::filesystem::permissions(InFolder("LkTool/Lathkits_5813.exe"), std::filesystem::perms::owner_all);
  }
  bool Exists(const std::string& relative) { return std::filesystem::exists(InFolder(relative)); }
};

TEST_F(CompanionUtilityTest, RunsOnlyWithADriveAndTheUtility) {
  OpenLathkit(0);
  EXPECT_FALSE(Exists("LkTool/AP_Setting.cfg")) << "no utility";
  InstallUtility();
  OpenLathkit(1);
  EXPECT_FALSE(Exists("LkTool/AP_Setting.cfg")) << "no drive on port 1";
  OpenLathkit(0);
  EXPECT_EQ(ReadFile("LkTool/started.txt"), "2::\n") << "two empty arguments";
  EXPECT_EQ(ReadFile("LkTool/AP_Setting.cfg"),
            "[Setting]\r\nMPMode=1\r\nDevice=PHYSICALDRIVE1\r\nSheetCnt=7\r\nActiveSheet=SSD Info\r\n"
            "SheetName_0=Read Flash ID\r\nSheetName_1=ID Table Controller\r\nSheetName_2=ID Table Namespace\r\n"
            "SheetName_3=Mark Bad Info\r\nSheetName_4=Flash Diagnosis\r\nSheetName_5=Card Info\r\n"
            "SheetName_6=SSD Info\r\n");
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
  EXPECT_EQ(ReadFile("LkTool/started.txt"), "2::\n");
  char device[64] = {};
  PortMap[1].Controller->GetDeviceName(device);
  EXPECT_NE(ReadFile("LkTool/AP_Setting.cfg").find("Device=" + std::string(device) + "\r\n"), std::string::npos);
}

}  // namespace
