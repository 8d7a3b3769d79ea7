// Stop and restart after a run on the simulated fixture, and the other starters of a run: the
// finish prompt's choice, the QC and FFU buttons, and the close path that gives a finished run's
// drives their power back; and what run completion leaves for them: the drives formatted or
// switched off (and brought back by the next scan or start, also after a cut-off, the window
// taking no input meanwhile, as during a restart), the restart and stop buttons or the finish
// prompt, the automatic repeat.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <set>
#include <string>
#include <vector>

#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "engine/PortMPContext.h"
#include "engine/PortRunSummary.h"
#include "platform/DebugOutput.h"
#include "platform/FixedText.h"
#include "station/PortControls.h"
#include "station/PortMapping.h"
#include "station/StationScan.h"
#include "station/TFM_MPFinishPopChangeDevice.h"
#include "tests/station/PowerStationTest.h"
#include "tests/support/bench/FixtureBenches.h"
#include "toolkit/Operator.h"
#include "toolkit/Timer.h"

namespace {

using namespace station_test;

constexpr int kFixtureDrives = 10;

class RunStopRestartTest : public PowerStationTest {
 protected:
  ~RunStopRestartTest() override {
    QcRunMode = FfuRunMode = 0;
    DoNotPowerOff = 0;
  }

  TMainForm& ShowFixture(const std::string& bench = test_support::kFourSlotFixture) {
    TMainForm& form = Show(bench);
    UseSampleRunFiles(form);
    return form;
  }
  // The cut-off of a run on a station that keeps its drives on after a run, forced while port 5's
  // run-mode check takes half a minute: the fixture switched off, and that port's worker left
  // behind.
  TMainForm& CutOffARunThatKeepsItsDrivesOn(const std::string& bench) {
    constexpr uint32_t kCutOffSeconds = 36000;
    TMainForm& form = ShowFixture(bench + "[MakerFault0]\nEntry=QvxPtestCheckRunMode\nSlot=5\nFail=slow:30000\n");
    DoNotPowerOff = 1;
    SystemIniSetting.ForceCutOffTimeOut = kCutOffSeconds;
    form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart);
    while (std::popcount(RunningPorts()) > 1) Delay(10);
    EXPECT_EQ(std::popcount(RunningPorts()), 1);
    ElapsedSeconds = kCutOffSeconds + 1;
    WaitForRunCompletion(form);
    EXPECT_TRUE(StopAllOnError);
    EXPECT_EQ(PassCount, kFixtureDrives - 1u);
    EXPECT_EQ(PresentDisks(1, kFixtureDrives), 0);
    return form;
  }
  // The start after that cut-off finds the fixture it switched off and passes its good drives.
  void ExpectTheNextStartPassesTheGoodDrives(TMainForm& form) {
    StartAndFinishRun(form);
    EXPECT_EQ(PresentDisks(1, kFixtureDrives), kFixtureDrives);
    EXPECT_EQ(PassCount, 2u * (kFixtureDrives - 1));
    EXPECT_EQ(FailCount, 1u);
  }

  void StartAndFinishRun(TMainForm& form) {
    form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart);
    WaitForRunCompletion(form);
  }
  // The run's end is polled by the main thread after the last worker cleared its bit.
  static void WaitForRunCompletion(TMainForm& form) {
    while (form.TM_WaitInitializeCardFinish.Enabled()) Delay(10);
  }
  // What run completion leaves, for the tests that come there another way: the fixture off, the
  // next-run buttons shown.
  void EndRun(TMainForm& form) {
    form.BTN_PowerOffClick(form.BTN_PowerOff);
    MPRunFinished = 1;
    TesterPowerRestored = 0;
    form.BTN_Restart.SetVisible(true);
    form.BTN_Stop.SetVisible(true);
  }
  static void ExpectStartControls(TMainForm& form) {
    EXPECT_FALSE(form.BTN_Restart.Visible());
    EXPECT_FALSE(form.BTN_Stop.Visible());
    EXPECT_TRUE(form.BTN_PowerOn.Visible());
    EXPECT_TRUE(form.BTN_PowerOff.Visible());
    EXPECT_TRUE(form.GroupBox_PCIeTesterPower.Visible());
    EXPECT_EQ(form.LB_Status1.Caption(), "");
  }
};

TEST_F(RunStopRestartTest, TheFormatBoxFormatsEveryDriveAfterThePowerCycleAndAFailedDriveKeepsItsLine) {
  // The libraries fail the run mode check of one drive, which still answers the rescan.
  TMainForm& form =
      ShowFixture(test_support::kFourSlotFixture + "[MakerFault0]\nEntry=QvxPtestCheckRunMode\nSlot=0\nFail=status:0x44,0x55\n");
  DoNotPowerOff = 1;  // the formatted volumes stay to be looked at
  form.parameterPage.CB_Format.SetVisible(true);
  form.parameterPage.CB_Format.SetChecked(true);
  form.parameterPage.RB_NTFS.SetChecked(true);
  StartAndFinishRun(form);
  EXPECT_EQ(FailCount, 1u);
  const std::vector<sim::DiskFormattingRun> runs = bench_->DiskFormattingRuns();
  ASSERT_EQ(runs.size(), size_t{kFixtureDrives});
  for (const sim::DiskFormattingRun& run : runs) EXPECT_TRUE(run.completed) << run.error;
  size_t ntfsVolumes = 0;
  for (const sim::Machine::VolumeState& volume : bench_->Volumes()) ntfsVolumes += volume.fileSystem == "ntfs";
  EXPECT_EQ(ntfsVolumes, size_t{kFixtureDrives});
  int passLines = 0;
  for (int port = 0; port < kUiPortCount; ++port) {
    const toolkit::Label* label = PortContextControls[port].DeviceStatusLabel;
    if (!label || !PortContextControls[port].Gauge) continue;
    if (PortRunSummaries[port].Result == kSummaryFail) {
      EXPECT_NE(label->Caption().find("Fail"), std::string::npos) << label->Caption();
    } else if (PortRunSummaries[port].Result == kSummaryPass) {
      EXPECT_EQ(label->Caption().rfind("Pass! Firmware : ", 0), 0u) << label->Caption();
      ++passLines;
    }
  }
  EXPECT_EQ(passLines, kFixtureDrives - 1);
  CloseStation();
}

// A drive that does not come back after the power cycle (disk 2, on UI port 1) is not
// formatted, and no other disk in its place: its row says so, the other drives are formatted.
TEST_F(RunStopRestartTest, ADriveThatDoesNotComeBackIsNotFormattedNorAnyOtherDisk) {
  TMainForm& form = ShowFixture();
  bench_->LoseDiskAtNextPowerOff(2);
  DoNotPowerOff = 1;
  form.parameterPage.CB_Format.SetVisible(true);
  form.parameterPage.CB_Format.SetChecked(true);
  form.parameterPage.RB_NTFS.SetChecked(true);
  StartAndFinishRun(form);
  EXPECT_EQ(PassCount, uint32_t{kFixtureDrives});
  std::set<int> formatted;
  for (const sim::DiskFormattingRun& run : bench_->DiskFormattingRuns()) {
    EXPECT_TRUE(run.completed) << run.error;
    formatted.insert(std::stoi(run.script.substr(run.script.find("Select disk ") + 12)));
  }
  EXPECT_EQ(formatted, (std::set<int>{1, 3, 4, 5, 6, 7, 8, 9, 10}));
  // The system disk's C: and the USB stick's E: are as the bench made them.
  std::set<char> untouched;
  for (const sim::Machine::VolumeState& volume : bench_->Volumes()) {
    if ((volume.disk == 0 || volume.disk == 13) && volume.fileSystem.empty()) untouched.insert(volume.letter);
  }
  EXPECT_EQ(untouched, (std::set<char>{'C', 'E'}));
  EXPECT_EQ(PortContextControls[1].DeviceStatusLabel->Caption(),
            "Not formatted: the drive was not found again after the power cycle");
  EXPECT_EQ(PortContextControls[0].DeviceStatusLabel->Caption().rfind("Pass! Firmware : ", 0), 0u);
  CloseStation();
}

// A port left out of the run (disk 2 with its volume F:, on UI port 1) keeps its drive as it
// was: the run's end formats only the drives whose workers ran.
TEST_F(RunStopRestartTest, TheFormatBoxLeavesTheDriveOfADeselectedPortAsItWas) {
  using test_support::DiskSection;
  TMainForm& form = ShowFixture(test_support::kOtherDisks + test_support::FixtureDrives(1, 1) +
                                DiskSection(2, "Kind=NvmeMiniport\nSerial=FIX2\nVolumes=F\n") +
                                test_support::FixtureDrives(3, 10) + test_support::FixtureBoard(20, "QV447", "1,2,3,4") +
                                test_support::FixtureBoard(21, "QV447", "5,6,7,8") +
                                test_support::FixtureBoard(22, "QV447", "9,-,10") +
                                test_support::PcieSwitch(0, "8748", "-,-,1,2,-,-,4,3") +
                                test_support::PcieSwitch(1, "8748", "-,-,5,6,-,-,8,7") +
                                test_support::PcieSwitch(2, "8748", "-,-,9,-,-,-,-,10"));
  DoNotPowerOff = 1;
  form.parameterPage.CB_Format.SetVisible(true);
  form.parameterPage.CB_Format.SetChecked(true);
  ASSERT_EQ(PortMap[1].DiskNumber, 2u);
  SelectedPortMask &= ~PortBit(1);
  const auto volumesOfDisk2 = [this] {
    std::vector<sim::Machine::VolumeState> volumes;
    for (const sim::Machine::VolumeState& volume : bench_->Volumes()) {
      if (volume.disk == 2) volumes.push_back(volume);
    }
    return volumes;
  };
  const std::vector<sim::Machine::VolumeState> before = volumesOfDisk2();
  ASSERT_EQ(before.size(), 1u);
  StartAndFinishRun(form);
  EXPECT_EQ(PassCount, uint32_t{kFixtureDrives - 1});
  std::set<int> formatted;
  for (const sim::DiskFormattingRun& run : bench_->DiskFormattingRuns()) {
    formatted.insert(std::stoi(run.script.substr(run.script.find("Select disk ") + 12)));
  }
  EXPECT_EQ(formatted, (std::set<int>{1, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(volumesOfDisk2(), before);
  EXPECT_EQ(PortContextControls[1].DeviceStatusLabel->Caption().find("Pass!"), std::string::npos);
  CloseStation();
}

TEST_F(RunStopRestartTest, TheRunEndsWithTheDrivesSwitchedOffUnlessKeptOn) {
  for (const bool keepOn : {false, true}) {
    SCOPED_TRACE(keepOn ? "kept on" : "switched off");
    TMainForm& form = ShowFixture();
    DoNotPowerOff = keepOn ? 1 : 0;
    form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart);
    WaitForRunCompletion(form);
    EXPECT_EQ(PassCount, uint32_t{kFixtureDrives});
    EXPECT_EQ(PresentDisks(1, kFixtureDrives), keepOn ? kFixtureDrives : 0);
    EXPECT_TRUE(form.BTN_Restart.Visible());
    EXPECT_TRUE(form.BTN_Stop.Visible());
    DoNotPowerOff = 0;
    CloseStation();
  }
}

// The repeat starts the next run at the end of the last one; that run has its time limit.
TEST_F(RunStopRestartTest, TheRepeatedRunHasItsTimeLimit) {
  TMainForm& form = ShowFixture();
  SystemIniSetting.ShowRepeatMP = 1;
  form.CheckBox_RepeatMP.SetChecked(true);
  form.parameterPage.Edit_FailTimeOut.SetText("600");
  platform::CopyToField(MPParameter.FailTimeOut, "600");
  form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart);
  while (TotalTestCount < 2u * kFixtureDrives) Delay(10);
  form.CheckBox_RepeatMP.SetChecked(false);
  EXPECT_EQ(PassCount, uint32_t{kFixtureDrives});
  EXPECT_TRUE(form.TM_WaitInitializeCardFinish.Enabled());
  EXPECT_TRUE(form.TM_FailTimeOut.Enabled());
  WaitForRunCompletion(form);
  EXPECT_EQ(PassCount, 2u * kFixtureDrives);
  EXPECT_EQ(TotalTestCount, 2u * kFixtureDrives);
  EXPECT_FALSE(form.TM_FailTimeOut.Enabled());
}

// With the finish prompt the run's end asks what comes next instead of showing the buttons.
TEST_F(RunStopRestartTest, TheFinishPromptIsShownAtTheRunsEnd) {
  TMainForm& form = ShowFixture();
  SystemIniSetting.ShowChangeDeviceDialog = 1;
  TFM_MPFinishPopChangeDevice& prompt = *FM_MPFinishPopChangeDevice;
  int shown = 0;
  prompt.OnShow = [&prompt, &shown](toolkit::Component&) {
    ++shown;
    prompt.FormShow(prompt);
    prompt.Stop.Click();
  };
  form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart);
  WaitForRunCompletion(form);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(PresentDisks(1, kFixtureDrives), 0);
  EXPECT_FALSE(form.BTN_Restart.Visible());
  ASSERT_TRUE(form.TM_DeviceChangeDialog.Enabled());
  // The stop gives the drives their power back and waits for the operator.
  Delay(300);
  EXPECT_EQ(PresentDisks(1, kFixtureDrives), kFixtureDrives);
  EXPECT_EQ(TotalTestCount, uint32_t{kFixtureDrives});
  EXPECT_EQ(TesterPowerRestored, 1);
  SystemIniSetting.ShowChangeDeviceDialog = 0;
}

TEST_F(RunStopRestartTest, RestartPowersTheFixtureOnAndStartsTheNextRun) {
  TMainForm& form = ShowFixture();
  StartAndFinishRun(form);
  ASSERT_EQ(TotalTestCount, uint32_t{kFixtureDrives});
  EndRun(form);
  ASSERT_EQ(PresentDisks(1, kFixtureDrives), 0);

  bench_->Log().Clear();
  form.BTN_Restart.Click();
  EXPECT_EQ(PresentDisks(1, kFixtureDrives), kFixtureDrives);
  // The power-on sequence: the slots, the driver told, the PCI information restored and updated,
  // then the system re-enumerates.
  EXPECT_LT(FirstIndexOf(sim::Layer::Scsi, kFixtureOpcode, kSlotPowerCommand),
            FirstIndexOf(sim::Layer::IoControl, kPlxPostPowerOn));
  EXPECT_LT(FirstIndexOf(sim::Layer::IoControl, kPlxPostPowerOn), FirstIndexOf(sim::Layer::IoControl, kPlxRestorePci));
  EXPECT_LT(FirstIndexOf(sim::Layer::IoControl, kPlxRestorePci), FirstIndexOf(sim::Layer::IoControl, kPlxUpdatePci));
  EXPECT_LT(FirstIndexOf(sim::Layer::IoControl, kPlxUpdatePci), FirstIndexOf(sim::Layer::DeviceTree, 1));
  EXPECT_FALSE(form.BTN_Restart.Visible());
  EXPECT_FALSE(form.BTN_Stop.Visible());
  EXPECT_FALSE(form.BTN_MultiDeviceStart.Visible());  // a run is going
  WaitForRunEnd();
  EXPECT_EQ(TotalTestCount, 2u * kFixtureDrives);
}

// On the system's own NVMe driver the end of a run or of an RDT read switches the fixture off by
// that driver's method; the next run brings it back by the inbox-driver power-on.
class InboxDriverRunTest : public RunStopRestartTest {
 protected:
  void UseSystemNvmeDriver() {
    WriteFile("System.ini", "[OPTION]\r\nShowUseInboxDriver=1\r\n[FUNCTION]\r\nUseInboxDriver=1\r\n");
  }
  TMainForm& ShowInboxDriverFixture() {
    UseSystemNvmeDriver();
    TMainForm& form = ShowFixture(test_support::OnInboxDriver(test_support::kFourSlotFixture));
    EXPECT_EQ(StationScan::CountPortsWithDevice(), kFixtureDrives);
    return form;
  }
  TMainForm& ShowAfterARun() {
    TMainForm& form = ShowInboxDriverFixture();
    StartAndFinishRun(form);
    EXPECT_EQ(PassCount, uint32_t{kFixtureDrives});
    ExpectFixtureOff();
    return form;
  }
  // The fixture off; the trace of what brings it back is taken from here on.
  void ExpectFixtureOff() {
    EXPECT_EQ(PresentDisks(1, kFixtureDrives), 0);
    platform::DebugOutputCapture();
  }
  static bool InboxDriverPowerOnRan() {
    const std::vector<std::string> trace = platform::TakeCapturedDebugOutput();
    return std::any_of(trace.begin(), trace.end(),
                       [](const std::string& line) { return line.starts_with("Power ON s32TotalNVMeDiskSysQty"); });
  }
};

TEST_F(InboxDriverRunTest, RestartPowersTheFixtureOnAndTheNextRunPassesItsDrives) {
  TMainForm& form = ShowAfterARun();
  form.BTN_Restart.Click();
  EXPECT_TRUE(InboxDriverPowerOnRan());
  EXPECT_EQ(PresentDisks(1, kFixtureDrives), kFixtureDrives);
  WaitForRunCompletion(form);
  EXPECT_EQ(PassCount, 2u * kFixtureDrives);
  EXPECT_EQ(FailCount, 0u);
}

// The power-on maps the drives anew and selects every port; the start still runs only the
// ports it was given, each drive on the port it had.
TEST_F(InboxDriverRunTest, AStartAfterARunPowersTheFixtureOnAndRunsOnlyTheSelectedPorts) {
  TMainForm& form = ShowAfterARun();
  const PortPlaces places = PlacesOfMappedPorts();
  SelectedPortMask = PortBit(0) | PortBit(5);
  StartAndFinishRun(form);
  EXPECT_TRUE(InboxDriverPowerOnRan());
  EXPECT_EQ(PlacesOfMappedPorts(), places);
  EXPECT_EQ(TotalTestCount, kFixtureDrives + 2u);
  EXPECT_EQ(PassCount, kFixtureDrives + 2u);
}

TEST_F(InboxDriverRunTest, AStartAfterAnRdtReadPowersTheFixtureOnAndPassesItsDrives) {
  TMainForm& form = ShowInboxDriverFixture();
  SystemIniSetting.ReadRDTThenPowerOff = 1;
  form.PC_Main.ChosenByOperator(form.TS_RDT);
  form.rdtPage.Button_ShowRDTResult.Click();
  while (MPParameter.ReadRdtResultRun || RunningPorts() != 0) Delay(10);
  ExpectFixtureOff();
  RdtPowerOffPending = 0;
  StartAndFinishRun(form);
  EXPECT_TRUE(InboxDriverPowerOnRan());
  EXPECT_EQ(PassCount, uint32_t{kFixtureDrives});
}

// The same cut-off on the system's own NVMe driver: the next start brings the fixture back by
// that driver's power-on.
TEST_F(InboxDriverRunTest, AStartAfterACutOffOnAStationThatKeepsItsDrivesOnBringsTheFixtureBack) {
  UseSystemNvmeDriver();
  TMainForm& form = CutOffARunThatKeepsItsDrivesOn(test_support::OnInboxDriver(test_support::kFourSlotFixture));
  ExpectFixtureOff();
  ExpectTheNextStartPassesTheGoodDrives(form);
  EXPECT_TRUE(InboxDriverPowerOnRan());
}

TEST_F(RunStopRestartTest, StopPowersTheFixtureOnAndWaitsForTheOperator) {
  TMainForm& form = ShowFixture();
  StartAndFinishRun(form);
  EndRun(form);
  form.portPanels.ResetDeviceButtons();
  form.DisableFormBase();

  form.BTN_Stop.Click();
  EXPECT_EQ(PresentDisks(1, kFixtureDrives), kFixtureDrives);
  EXPECT_EQ(StationScan::CountPortsWithDevice(), kFixtureDrives);
  EXPECT_EQ(TesterPowerRestored, 1);
  EXPECT_EQ(MPRunFinished, 0);
  ExpectStartControls(form);
  EXPECT_TRUE(form.BTN_MultiDeviceStart.Visible());
  EXPECT_TRUE(form.portPanels.PL_Device.Enabled());
  EXPECT_TRUE(form.PL_FormBase.Enabled());
  EXPECT_EQ(RunningPorts(), 0u);
  EXPECT_EQ(TotalTestCount, uint32_t{kFixtureDrives});
}

TEST_F(RunStopRestartTest, TheOperatorPagesRestartAndStopAreTheMainPagesOnes) {
  TMainForm& form = ShowFixture();
  StartAndFinishRun(form);
  EndRun(form);
  form.operatorPage.Button_KMBStop.Click();
  EXPECT_EQ(PresentDisks(1, kFixtureDrives), kFixtureDrives);
  EXPECT_EQ(TesterPowerRestored, 1);
  EXPECT_EQ(TotalTestCount, uint32_t{kFixtureDrives});

  EndRun(form);
  form.operatorPage.Button_KMBRestart.Click();
  EXPECT_EQ(PresentDisks(1, kFixtureDrives), kFixtureDrives);
  WaitForRunEnd();
  EXPECT_EQ(TotalTestCount, 2u * kFixtureDrives);
}

TEST_F(RunStopRestartTest, WithDoNotPowerOffNeitherTouchesThePower) {
  TMainForm& form = ShowFixture();
  DoNotPowerOff = 1;
  StartAndFinishRun(form);
  form.BTN_Restart.SetVisible(true);
  form.BTN_Stop.SetVisible(true);
  bench_->Log().Clear();
  form.BTN_Restart.Click();
  WaitForRunEnd();
  EXPECT_EQ(TotalTestCount, 2u * kFixtureDrives);
  EXPECT_EQ(FirstIndexOf(sim::Layer::Scsi, kFixtureOpcode, kSlotPowerCommand), bench_->Log().Size());
  EXPECT_EQ(Count(sim::Layer::IoControl, kPlxPostPowerOn), 0u);
  EXPECT_EQ(Count(sim::Layer::DeviceTree, 1), 0u);

  form.BTN_Stop.SetVisible(true);
  form.portPanels.ResetDeviceButtons();
  bench_->Log().Clear();
  form.BTN_Stop.Click();
  EXPECT_EQ(FirstIndexOf(sim::Layer::Scsi, kFixtureOpcode, kSlotPowerCommand), bench_->Log().Size());
  EXPECT_EQ(Count(sim::Layer::DeviceTree, 1), 0u);
  EXPECT_FALSE(form.BTN_Stop.Visible());
  EXPECT_TRUE(form.BTN_MultiDeviceStart.Visible());
  EXPECT_FALSE(form.portPanels.PL_Device.Enabled());  // the device panel stays as the run left it
}

TEST_F(RunStopRestartTest, NeitherStopNorRestartActsWhileAWorkerRuns) {
  // Every worker's run-mode check takes twenty seconds of station time.
  TMainForm& form = ShowFixture(test_support::kFourSlotFixture +
                                "[MakerFault0]\nEntry=QvxPtestCheckRunMode\nFail=slow:20000\nTimes=0\n");
  form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart);
  ASSERT_NE(RunningPorts(), 0u);
  bench_->Log().Clear();
  form.BTN_Stop.Click();
  form.BTN_Restart.Click();
  form.BTN_PowerOff.Click();
  EXPECT_EQ(FirstIndexOf(sim::Layer::Scsi, kFixtureOpcode, kSlotPowerCommand), bench_->Log().Size());
  EXPECT_EQ(Count(sim::Layer::DeviceTree, 1), 0u);
  EXPECT_EQ(PresentDisks(1, kFixtureDrives), kFixtureDrives);
  WaitForRunEnd();
  EXPECT_EQ(TotalTestCount, uint32_t{kFixtureDrives});
}

TEST_F(RunStopRestartTest, RestartWithOneSlotBoardsThatAreGoneIsRefused) {
  TMainForm& form = ShowFixture(test_support::kNoFixture);
  OneSlotTesterPresent = 1;
  form.BTN_Restart.SetVisible(true);
  form.BTN_Stop.SetVisible(true);
  EXPECT_EQ(OkEachMessage(1, [&] { form.BTN_Restart.Click(); }),
            std::vector<std::string>{"Cannot find 1 slot tester 447"});
  EXPECT_EQ(OneSlotTesterPresent, 0);
  EXPECT_EQ(form.LB_Status1.Caption(), "");
  EXPECT_TRUE(form.BTN_Restart.Visible());
  EXPECT_TRUE(form.BTN_Stop.Visible());
  EXPECT_EQ(RunningPorts(), 0u);
  EXPECT_EQ(TotalTestCount, 0u);
}

// A drive behind a one-slot power board.
std::string OneSlotBoardBench() {
  return test_support::DiskSection(0, "Kind=SystemDisk\n") + test_support::DiskSection(1, "Kind=NvmeMiniport\n") +
         test_support::DiskSection(2, "Kind=PowerBoard\nSlots=1\n");
}

TEST_F(RunStopRestartTest, RestartAndStopOnOneSlotBoards) {
  TMainForm& form = ShowFixture(OneSlotBoardBench());
  ASSERT_EQ(OneSlotTesterPresent, 1);
  StartAndFinishRun(form);
  form.PowerOffOneSlot447Tester();
  ASSERT_FALSE(bench_->DiskPresent(1));

  form.BTN_Restart.Click();
  EXPECT_TRUE(bench_->DiskPresent(1));
  WaitForRunCompletion(form);
  EXPECT_EQ(TotalTestCount, 2u);

  form.PowerOffOneSlot447Tester();
  form.GroupBox_OneSlotPower.SetVisible(false);
  form.BTN_Stop.Click();
  EXPECT_TRUE(bench_->DiskPresent(1));
  EXPECT_EQ(StationScan::CountPortsWithDevice(), 1);
  EXPECT_TRUE(form.GroupBox_OneSlotPower.Visible());
  EXPECT_EQ(TotalTestCount, 2u);
}

// The run's end switches the one-slot boards off; a start with no restart or stop between
// powers them on first, as the restart does, and its drive runs and passes.
TEST_F(RunStopRestartTest, AStartAfterARunOnOneSlotBoardsPowersThemOnFirst) {
  TMainForm& form = ShowFixture(OneSlotBoardBench());
  ASSERT_EQ(OneSlotTesterPresent, 1);
  StartAndFinishRun(form);
  ASSERT_FALSE(bench_->DiskPresent(1));
  StartAndFinishRun(form);
  EXPECT_EQ(TotalTestCount, 2u);
  EXPECT_EQ(PassCount, 2u);
  EXPECT_EQ(FailCount, 0u);
}

// The operator's Scan Device after a run's end that switched the drives off: the scan switches
// them back on first and finds them, and the next run passes them. A scan with nothing left off
// touches no power.
TEST_F(RunStopRestartTest, AScanAfterARunsEndFindsTheDrivesItSwitchedOff) {
  const struct Case {
    const char* what;
    std::string bench;
    int drives;
  } cases[] = {
      {"fixture", test_support::kFourSlotFixture, kFixtureDrives},
      {"one-slot board", OneSlotBoardBench(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMainForm& form = ShowFixture(c.bench);
    StartAndFinishRun(form);
    ASSERT_EQ(PresentDisks(1, c.drives), 0);
    ASSERT_TRUE(toolkit::Operator::Click(form.stationScan.SBT_ScanDevice));
    EXPECT_EQ(PresentDisks(1, c.drives), c.drives);
    EXPECT_EQ(StationScan::CountPortsWithDevice(), c.drives);
    EXPECT_EQ(std::popcount(SelectedPortMask), c.drives);

    bench_->Log().Clear();
    ASSERT_TRUE(toolkit::Operator::Click(form.stationScan.SBT_ScanDevice));
    EXPECT_EQ(FirstIndexOf(sim::Layer::Scsi, kFixtureOpcode, kSlotPowerCommand), bench_->Log().Size());
    EXPECT_EQ(FirstIndexOf(sim::Layer::Scsi, kOneSlotOpcode), bench_->Log().Size());
    EXPECT_EQ(StationScan::CountPortsWithDevice(), c.drives);

    StartAndFinishRun(form);
    EXPECT_EQ(PassCount, 2u * c.drives);
    EXPECT_EQ(FailCount, 0u);
    CloseStation();
  }
}

// While the station switches drives back on, the window takes no input: inside the power-on's
// waits of a scan after a run's end or the operator's Power Off, of a Restart, or of a Start after
// Power Off, a timer's clicks on what was offered (Restart and Stop after a run, the Start that a
// page switch enables after Power Off, the power buttons, a scan) are not taken, and no run
// starts under the power-on. Afterwards the window is given back and the run started from it, or
// by it, passes every drive, each keeping its pass line. One drive is slow, so that a run started
// inside would still run when the power-on's rescan redraws the rows.
TEST_F(RunStopRestartTest, NothingIsTakenWhileTheStationSwitchesTheDrivesOn) {
  enum class Action { Scan, Restart, Start };
  const struct Case {
    const char* what;
    bool afterPowerOff;
    Action action;
  } cases[] = {
      {"a scan after a run's end", false, Action::Scan},
      {"a scan after Power Off and a page switch", true, Action::Scan},
      {"a restart", false, Action::Restart},
      {"a start after Power Off and a page switch", true, Action::Start},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMainForm& form = ShowFixture(test_support::kFourSlotFixture +
                                  "[MakerFault0]\nEntry=QvxPtestCheckRunMode\nSlot=5\nFail=slow:3000\nTimes=0\n");
    StartAndFinishRun(form);
    if (c.afterPowerOff) {
      ASSERT_TRUE(toolkit::Operator::Click(form.BTN_Stop));
      ASSERT_TRUE(toolkit::Operator::Click(form.BTN_PowerOff));
      ASSERT_TRUE(toolkit::Operator::ChoosePage(form.PC_Main, form.TS_IDTable));
      ASSERT_TRUE(toolkit::Operator::ChoosePage(form.PC_Main, form.TS_MultiDevice));
    }
    ASSERT_EQ(PresentDisks(1, kFixtureDrives), 0);
    toolkit::Button& next = c.afterPowerOff ? form.BTN_MultiDeviceStart : form.BTN_Restart;
    ASSERT_TRUE(next.CanTakeInput());
    const std::vector<toolkit::Control*> clicked = {&form.BTN_Restart, &form.BTN_Stop,
                                                    &form.BTN_MultiDeviceStart, &form.BTN_PowerOn,
                                                    &form.BTN_PowerOff, &form.stationScan.SBT_ScanDevice};

    // Clicks once the power-on's waits have begun.
    toolkit::Timer clicker(form, "TM_ClickInsideThePowerOn", nullptr);
    clicker.SetInterval(10);
    bool clickedInside = false;
    std::vector<std::string> taken;
    clicker.OnTimer = [&](toolkit::Component&) {
      if (form.LB_Status1.Caption() != "Wait tester power on") return;
      clicker.SetEnabled(false);
      clickedInside = true;
      for (toolkit::Control* control : clicked) {
        if (toolkit::Operator::Click(*control)) taken.push_back(control->Name());
      }
    };
    clicker.SetEnabled(true);
    toolkit::Control& first =
        c.action == Action::Scan ? static_cast<toolkit::Control&>(form.stationScan.SBT_ScanDevice) : next;
    ASSERT_TRUE(toolkit::Operator::Click(first));
    clicker.SetEnabled(false);
    EXPECT_TRUE(clickedInside);
    EXPECT_EQ(taken, std::vector<std::string>{});
    if (c.action == Action::Scan) {
      EXPECT_EQ(TotalTestCount, uint32_t{kFixtureDrives});
      EXPECT_FALSE(form.TM_WaitInitializeCardFinish.Enabled());
      EXPECT_EQ(StationScan::CountPortsWithDevice(), kFixtureDrives);
      EXPECT_TRUE(form.PL_FormBase.Enabled());
      ASSERT_TRUE(toolkit::Operator::Click(next));
    }
    WaitForRunCompletion(form);
    EXPECT_EQ(PassCount, 2u * kFixtureDrives);
    EXPECT_EQ(FailCount, 0u);
    for (int port = 0; port < kUiPortCount; ++port) {
      if (PortRunSummaries[port].Result != kSummaryPass) continue;
      const std::string line = PortContextControls[port].DeviceStatusLabel->Caption();
      EXPECT_EQ(line.rfind("Pass! Firmware : ", 0), 0u) << port << ": " << line;
    }
    CloseStation();
  }
}

// A drive whose run-mode check takes half a minute, on a station that keeps its drives on after
// a run: the cut-off switches the fixture off and leaves that drive's worker behind, the power
// stays off past the run's end, and the next start switches the fixture back on, so that its good
// drives run and pass.
TEST_F(RunStopRestartTest, AStartAfterACutOffOnAStationThatKeepsItsDrivesOnBringsTheFixtureBack) {
  ExpectTheNextStartPassesTheGoodDrives(CutOffARunThatKeepsItsDrivesOn(test_support::kFourSlotFixture));
}

TEST_F(RunStopRestartTest, TheFinishPromptsChoiceIsTakenUpByTheTimer) {
  struct Case {
    const char* button;
    bool runStarted;
  } cases[] = {{"Button_Restart", true}, {"Stop", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    TMainForm& form = ShowFixture();
    StartAndFinishRun(form);
    EndRun(form);
    const uint32_t before = TotalTestCount;
    TFM_MPFinishPopChangeDevice& prompt = *FM_MPFinishPopChangeDevice;
    prompt.OnShow = [&prompt, &c](toolkit::Component&) {
      prompt.FormShow(prompt);
      dynamic_cast<toolkit::Button*>(prompt.FindComponent(c.button))->Click();
    };
    prompt.ShowModal();
    ASSERT_TRUE(form.TM_DeviceChangeDialog.Enabled());
    // The chosen sequence runs once, 250 ms later.
    Delay(300);
    EXPECT_FALSE(form.TM_DeviceChangeDialog.Enabled());
    EXPECT_EQ(PresentDisks(1, kFixtureDrives), kFixtureDrives);
    WaitForRunEnd();
    EXPECT_EQ(TotalTestCount, before + (c.runStarted ? kFixtureDrives : 0));
    EXPECT_EQ(TesterPowerRestored, c.runStarted ? 0 : 1);
    CloseStation();
  }
}

// The prompt's Restart falls due while a scan switches the drives on: it is taken up once the scan
// is done, not under it, and its run passes every drive.
TEST_F(RunStopRestartTest, TheFinishPromptsRestartWaitsForAScanThatSwitchesTheDrivesOn) {
  TMainForm& form = ShowFixture();
  SystemIniSetting.ShowChangeDeviceDialog = 1;
  TFM_MPFinishPopChangeDevice& prompt = *FM_MPFinishPopChangeDevice;
  prompt.OnShow = [&prompt](toolkit::Component&) {
    prompt.FormShow(prompt);
    prompt.Button_Restart.Click();
  };
  StartAndFinishRun(form);
  ASSERT_TRUE(form.TM_DeviceChangeDialog.Enabled());
  ASSERT_EQ(PresentDisks(1, kFixtureDrives), 0);
  // The power-on's waits take longer than the prompt's 250 ms.
  ASSERT_TRUE(toolkit::Operator::Click(form.stationScan.SBT_ScanDevice));
  EXPECT_EQ(TotalTestCount, uint32_t{kFixtureDrives});
  EXPECT_TRUE(form.TM_DeviceChangeDialog.Enabled());
  while (form.TM_DeviceChangeDialog.Enabled()) Delay(10);
  WaitForRunCompletion(form);
  EXPECT_EQ(TotalTestCount, 2u * kFixtureDrives);
  EXPECT_EQ(PassCount, 2u * kFixtureDrives);
  SystemIniSetting.ShowChangeDeviceDialog = 0;
}

TEST_F(RunStopRestartTest, QcStaysForLaterRunsUntilFfuClearsIt) {
  TMainForm& form = ShowFixture();
  DoNotPowerOff = 1;  // the drives stay on from one run to the next
  SystemIniSetting.DoClearSmart = 1;
  SystemIniSetting.DoEraseSysBlock = 1;
  form.Button_QC.Click();
  WaitForRunCompletion(form);
  EXPECT_EQ(QcRunMode, 1);
  EXPECT_EQ(FfuRunMode, 0);
  EXPECT_EQ(SystemIniSetting.DoClearSmart, 0);
  EXPECT_EQ(SystemIniSetting.DoEraseSysBlock, 0);
  EXPECT_EQ(PortMPContexts[0].QcRunMode, 1);
  EXPECT_EQ(TotalTestCount, uint32_t{kFixtureDrives});

  // The Start button's next run is a QC run again.
  StartAndFinishRun(form);
  EXPECT_EQ(PortMPContexts[0].QcRunMode, 1);

  SystemIniSetting.DoClearSmart = 1;
  form.Button_FFU.SetVisible(true);
  form.Button_FFU.Click();
  EXPECT_FALSE(form.Button_FFU.Visible());  // hidden with the other start controls during the run
  WaitForRunCompletion(form);
  EXPECT_EQ(QcRunMode, 0);
  EXPECT_EQ(FfuRunMode, 0);  // only the started ports keep it
  EXPECT_EQ(PortMPContexts[0].QcRunMode, 0);
  EXPECT_EQ(PortMPContexts[0].FfuRunMode, 1);
  EXPECT_EQ(SystemIniSetting.DoClearSmart, 0);
  EXPECT_EQ(TotalTestCount, 3u * kFixtureDrives);
}

TEST_F(RunStopRestartTest, ClosingAfterAFinishedRunGivesTheDrivesTheirPowerBack) {
  struct Case {
    const char* what;
    uint8_t finished, restored, rdtPending;
    bool poweredOn;
  } cases[] = {
      {"a finished run, power not restored", 1, 0, 0, true},
      {"a finished run, power restored", 1, 1, 0, false},
      {"an RDT read left the drives off", 0, 0, 1, true},
      {"no run", 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMainForm& form = ShowFixture();
    SystemIniSetting.ReadRDTThenPowerOff = 1;
    form.BTN_PowerOffClick(form.BTN_PowerOff);
    MPRunFinished = c.finished;
    TesterPowerRestored = c.restored;
    RdtPowerOffPending = c.rdtPending;
    form.Close();
    EXPECT_EQ(PresentDisks(1, kFixtureDrives), c.poweredOn ? kFixtureDrives : 0);
    CloseStation();
    RdtPowerOffPending = 0;
  }
}

}  // namespace
