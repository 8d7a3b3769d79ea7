// The main window's timers and small tools on the simulated bench with the test clock: the
// key-program warning blinking from the window's creation, the repeat switch, the halt file's
// wait, the companion utility's settings and start, and the maximum-payload-size probe.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "config/ParameterPage.h"
#include "config/SystemIni.h"
#include "device/CommonServices.h"
#include "device/DriveScan.h"
#include "device/PortMap.h"
#include "engine/RunState.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "station/CompanionUtility.h"
#include "station/HaltFile.h"
#include "station/TMainForm.h"
#include "tests/support/MainFormTest.h"
#include "toolkit/Color.h"
#include "toolkit/Operator.h"

namespace {

using toolkit::Operator;

constexpr const char* kTwoDrives =
    "[Disk0]\nKind=NvmeMiniport\nMaxPayloadSize=128\n[Disk1]\nKind=NvmeMiniport\nMaxPayloadSize=512\n"
    "[CompanionUtility]\nRunMs=5000\n";

class RunToolsTest : public test_support::MainFormTest {
 protected:
  ~RunToolsTest() override {
    for (PortMapEntry& entry : PortMap) entry = {};
    for (QV5813RN& controller : ControllerObjects) controller.Detach();
    AspiDeviceList.ResetAll();
    platform::DebugOutputOff();
  }
  // The bench's two drives found, the second one on UI port 0.
  sim::Machine& UseTwoDrives(const std::string& more = "") {
    sim::Machine& machine = UseBench(kTwoDrives + more);
    UsbBridgeMode = 0;
    EXPECT_EQ(ScanNvmeDevices(false), 2);
    PortMap[0].Controller = &ControllerObjects[1];
    return machine;
  }
  // Lets the station clock run until the warning timer has ticked up to `count`.
  static void WaitForTick(int32_t count) {
    for (int i = 0; i < 1000 && WarningBlinkCount < count; ++i) Delay(100);
  }
};

TEST_F(RunToolsTest, TheKeyProgramWarningBlinksOnTheWindowsOwnTimer) {
  WriteFile("System.ini", "[OPTION]\r\nShowEfuseSecurity=1\r\n");
  TMainForm& form = CreateForms();
  ShowMainForm();
  ASSERT_TRUE(form.parameterPage.TM_WarningTimer.Enabled());
  form.parameterPage.CB_ProgramProductionKey.SetChecked(true);
  toolkit::Label& warning = form.parameterPage.LB_WarningSecurityKeyProgram;
  WarningBlinkCount = 0;
  // The first fifteen ticks blink in red: shown on odd counts.
  std::vector<bool> shownAt(15);
  for (int32_t count = 1; count < 15; ++count) {
    WaitForTick(count);
    if (WarningBlinkCount != count) continue;  // a tick passed unseen
    shownAt[count] = warning.Visible();
    EXPECT_EQ(warning.Visible(), count % 2 == 1) << count;
    EXPECT_EQ(warning.FontColor(), toolkit::colors::Red);
  }
  EXPECT_NE(std::count(shownAt.begin(), shownAt.end(), true), 0);
  // The next fifteen show it steadily in maroon.
  WaitForTick(17);
  EXPECT_TRUE(warning.Visible());
  EXPECT_EQ(warning.FontColor(), toolkit::colors::Maroon);
  WaitForTick(18);
  EXPECT_TRUE(warning.Visible());
  WarningBlinkCount = 0;
}

TEST_F(RunToolsTest, TheRepeatSwitchSetsTheRepeatFlag) {
  TMainForm& form = CreateForms();
  ShowMainForm();
  form.CheckBox_RepeatMP.Show();
  ASSERT_TRUE(Operator::Click(form.CheckBox_RepeatMP));
  EXPECT_EQ(RepeatMPChecked, 1);
  ASSERT_TRUE(Operator::Click(form.CheckBox_RepeatMP));
  EXPECT_EQ(RepeatMPChecked, 0);
}

TEST_F(RunToolsTest, TheHaltFileHoldsTheStationWithItsWindowRespondingUntilTheFileIsGone) {
  TMainForm& form = CreateForms();
  ShowMainForm();
  const std::string halt = InFolder("HaltOnError.dbg");
  WriteFile("HaltOnError.dbg", "old");
  form.LB_Status1.SetCaption("status");
  form.TM_ClearStatus.SetEnabled(true);
  int64_t sizeWhileHalted = -1;
  std::thread controller([&] {
    platform::Sleep(3000);
    sizeWhileHalted = static_cast<int64_t>(std::filesystem::file_size(halt));
    platform::Sleep(3000);
    std::filesystem::remove(halt);
  });
  const uint64_t start = platform::GetTickCount64();
  WaitWhileHaltOnErrorFile();
  const uint64_t halted = platform::GetTickCount64() - start;
  controller.join();
  EXPECT_GE(halted, 6000u);
  EXPECT_EQ(sizeWhileHalted, 0) << "the file is emptied";
  EXPECT_EQ(form.LB_Status1.Caption(), "") << "the window's timers ran meanwhile";

  // Without a file there is no halt.
  std::filesystem::create_directory(halt);
  const uint64_t again = platform::GetTickCount64();
  WaitWhileHaltOnErrorFile();
  EXPECT_LT(platform::GetTickCount64() - again, 2000u);
}

TEST_F(RunToolsTest, TheCompanionUtilityStartsFromItsFolderWithItsSettingsForThePortsDrive) {
  sim::Machine& machine = UseTwoDrives();
  CreateForms();
  const std::filesystem::path currentFolder = std::filesystem::current_path();
  OpenLathkit(0);
  EXPECT_FALSE(std::filesystem::exists(InFolder("LkTool/AP_Setting.cfg"))) << "no utility";
  WriteFile("LkTool/Lathkits_5813.exe", "the utility");
  OpenLathkit(1);
  OpenLathkit(-1);
  OpenLathkit(12);
  EXPECT_FALSE(std::filesystem::exists(InFolder("LkTool/AP_Setting.cfg"))) << "no drive";
  EXPECT_TRUE(machine.CompanionToolRuns().empty());

  const uint64_t start = platform::GetTickCount64();
  OpenLathkit(0);
  EXPECT_GE(platform::GetTickCount64() - start, 5000u) << "the station waits for the utility's end";
  const std::string settings =
      "[Setting]\r\nMPMode=1\r\nDevice=PHYSICALDRIVE1\r\nSheetCnt=7\r\nActiveSheet=SSD Info\r\n"
      "SheetName_0=Read Flash ID\r\nSheetName_1=ID Table Controller\r\nSheetName_2=ID Table Namespace\r\n"
      "SheetName_3=Mark Bad Info\r\nSheetName_4=Flash Diagnosis\r\nSheetName_5=Card Info\r\n"
      "SheetName_6=SSD Info\r\n";
  EXPECT_EQ(ReadFile("LkTool/AP_Setting.cfg"), settings);
  const std::vector<sim::CompanionToolRun> runs = machine.CompanionToolRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(std::filesystem::equivalent(runs[0].program, InFolder("LkTool/Lathkits_5813.exe")));
  EXPECT_EQ(runs[0].arguments, (std::vector<std::string>{"", ""}));
  EXPECT_TRUE(std::filesystem::equivalent(runs[0].workingFolder, InFolder("LkTool")));
  EXPECT_EQ(runs[0].settings, settings) << "written before the start";
  EXPECT_EQ(std::filesystem::current_path(), currentFolder);
}

TEST_F(RunToolsTest, TheMaximumPayloadSizeOfTheLastDriveReadIsShownAndAFailedReadIsSkipped) {
  // The first probe's second read fails.
  UseTwoDrives("[Fault0]\nOn=control:0xE0001E44\nFail=error:31\nAfter=1\n");
  TMainForm& form = CreateForms();
  ShowMainForm();
  platform::DebugOutputCapture();
  form.Button_GetMPSClick(form.Button_GetMPS);
  EXPECT_EQ(form.Label_MPS.Caption(), "MPS: 0x80");
  form.Button_GetMPSClick(form.Button_GetMPS);
  EXPECT_EQ(form.Label_MPS.Caption(), "MPS: 0x200");
  std::vector<std::string> traces;
  for (const std::string& line : platform::TakeCapturedDebugOutput()) {
    if (line.starts_with("[RUReze]:DataMaxPayloadSize")) traces.push_back(line);
  }
  EXPECT_EQ(traces, (std::vector<std::string>{"[RUReze]:DataMaxPayloadSize = 0x80", "[RUReze]:DataMaxPayloadSize = 0x80",
                                              "[RUReze]:DataMaxPayloadSize = 0x200"}));
}

}  // namespace
