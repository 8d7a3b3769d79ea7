// The main window's timers and small tools on the simulated bench with the test clock: the
// key-program warning blinking from the window's creation, the repeat switch, the halt file's
// wait and the maximum-payload-size probe. (The companion utility: CompanionUtilityTest.cpp.)

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include "platform/Thread.h"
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
#include "station/HaltFile.h"
#include "station/TMainForm.h"
#include "tests/support/MainFormTest.h"
#include "tests/support/TestEnvironment.h"
#include "toolkit/Color.h"
#include "toolkit/Operator.h"

namespace {

using toolkit::Operator;

constexpr const char* kTwoPayloadDrives =
    "[Disk0]\nKind=NvmeMiniport\nMaxPayloadSize=128\n[Disk1]\nKind=NvmeMiniport\nMaxPayloadSize=512\n";

class RunToolsTest : public test_support::MainFormTest {
 protected:
  ~RunToolsTest() override {
    for (PortMapEntry& entry : PortMap) entry = {};
    for (QV5813RN& controller : ControllerObjects) controller.Detach();
    AspiDeviceList.ResetAll();
    platform::DebugOutputOff();
  }
  // The bench's two drives found.
  void UseTwoDrives(const std::string& more) {
    UseBench(kTwoPayloadDrives + more);
    UsbBridgeMode = 0;
    EXPECT_EQ(ScanNvmeDevices(false), 2);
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
  platform::Thread controller([&] {
    platform::Sleep(3000);
    sizeWhileHalted = static_cast<int64_t>(std::filesystem::file_size(halt));
    platform::Sleep(3000);
    std::filesystem::remove(halt);
  });
  const uint64_t start = platform::GetTickCount64();
  controller.Resume();
  WaitWhileHaltOnErrorFile([] { return false; });
  const uint64_t halted = platform::GetTickCount64() - start;
  controller.WaitFor(platform::INFINITE);
  EXPECT_GE(halted, 6000u);
  EXPECT_EQ(sizeWhileHalted, 0) << "the file is emptied";
  EXPECT_EQ(form.LB_Status1.Caption(), "") << "the window's timers ran meanwhile";

  // Without a file there is no halt.
  std::filesystem::create_directory(halt);
  const uint64_t again = platform::GetTickCount64();
  WaitWhileHaltOnErrorFile([] { return false; });
  EXPECT_LT(platform::GetTickCount64() - again, 2000u);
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
