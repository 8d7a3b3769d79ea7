// A port whose worker hangs in a library call past the run's cut-off: the run ends without it,
// telling the step it hung in alike in the day log, the summary and the line computer's code;
// the next run leaves the port and everything its worker reads alone while the other ports run
// as usual; and the worker shows nothing and reaches no drive when its call returns at last,
// even after the next run put another drive at its port. A cut-off that lands as a flow has
// returned counts the port as its worker recorded it, and so does one whose fixture board stops
// answering its indicator commands after the flows returned, which marks each light it could not
// set and holds no later run; a board that never answers holds a bounded number of requests
// over run after run. A worker left behind after its flow keeps its port's outcome for the ends
// that read it: the RDT read's stored result and the formatting of its drive by the serial the
// run gave it.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <ranges>
#include <string>
#include <vector>

#include "device/BoardRequest.h"
#include "device/DriveScan.h"
#include "engine/PortMPContext.h"
#include "engine/PortRunSummary.h"
#include "engine/PortWorkerEnd.h"
#include "engine/PortWorkers.h"
#include "engine/PretestReport.h"
#include "engine/RdtResultBlock.h"
#include "engine/RunState.h"
#include "engine/StepCodes.h"
#include "engine/WorkerResultText.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "platform/FixedText.h"
#include "platform/Format.h"
#include "platform/Thread.h"
#include "sim/NvmeDrive.h"
#include "sim/RdtResult.h"
#include "station/PortControls.h"
#include "tests/support/CommandLineRunTest.h"
#include "tests/support/StandInLibraries.h"

namespace {

constexpr int kHangingPort = 5;  // UI port 5: disk 6, the libraries' drive 5

// A pretest entry that hangs on one library drive until its drive goes or the test releases it.
std::string HangingEntry(const std::string& entry, int slot) {
  return platform::Format("[MakerFault0]\nEntry=%s\nSlot=%d\nFail=hang\n", entry.c_str(), slot);
}

// A pretest entry on one library drive that answers only after `ms` of station time.
std::string SlowEntry(const std::string& entry, int slot, uint32_t ms) {
  return platform::Format("[MakerFault0]\nEntry=%s\nSlot=%d\nFail=slow:%u\n", entry.c_str(), slot, ms);
}


std::string DeviceNameOf(const QV5813RN& controller) {
  char name[50] = {};
  controller.GetDeviceName(name);
  return name;
}

std::vector<uint8_t> BytesOf(const PortMPContext& context) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&context);
  return {bytes, bytes + sizeof context};
}

// Runs from the window on the sample configuration, with no time limit and a cut-off that the
// test lets come once every other port has ended: the drive that hangs is left behind then. The
// drives stay powered after each run, so the hang lasts until the test releases it.
class AbandonedWorkerTest : public test_support::CommandLineRunTest {
 protected:
  static constexpr int kCutOffSeconds = 36000;

  AbandonedWorkerTest() { SetOption("OPTION", "ForceCutOffTimeOut", kCutOffSeconds); }
  ~AbandonedWorkerTest() override {
    // A test that failed halfway may leave its run going: released, its workers end while the
    // messages flow.
    pretest_.ReleaseHangs();
    WaitUntil([] { return RunningPorts() == 0; });
    DoNotPowerOff = 0;
  }

  TMainForm& ShowStation(const std::string& bench) {
    bench_ = &UseBench(bench);
    TMainForm& form = CreateForms();
    ShowMainForm();
    DoNotPowerOff = 1;
    return form;
  }
  // Keeps the messages flowing until the condition holds; false after an hour of station time.
  static bool WaitUntil(const std::function<bool()>& condition) {
    const uint32_t start = platform::GetTickCount();
    while (!condition()) {
      if (platform::GetTickCount() - start > kLongestRunMs) return false;
      Delay(10);
    }
    return true;
  }
  static bool RunEnded(TMainForm& form) {
    return WaitUntil([&form] { return !form.TM_WaitInitializeCardFinish.Enabled(); });
  }

  test_support::StandInLibrary pretest_{kPretestLibraryName};
};

TEST_F(AbandonedWorkerTest, TheNextRunLeavesAHangingPortAloneAndItsWorkerEndsUnseen) {
  TMainForm& form = ShowStation(test_support::RunDrives(12, "", HangingEntry("QvxPtestSramTest", kHangingPort)));
  form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart);
  InitQvxDiskThread* const hanging = PortThreads[kHangingPort].get();
  ASSERT_NE(hanging, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return RunningPorts() == PortBit(kHangingPort) && pretest_.HangingCalls() == 1; }));
  ElapsedSeconds = kCutOffSeconds + 1;
  ASSERT_TRUE(RunEnded(form));
  EXPECT_EQ(PassCount, 11u);
  EXPECT_EQ(FailCount, 1u);
  // The line computer, the summary and the day log all name the step it hangs in.
  EXPECT_EQ(LinePortResults[kHangingPort], kStepDoPretest);
  EXPECT_EQ(PortRunSummaries[kHangingPort].Result, kSummaryFail);
  EXPECT_EQ(PortRunSummaries[kHangingPort].MajorStepCode, kStepDoPretest);
  EXPECT_EQ(PortRunSummaries[kHangingPort].SubErrorCode, kErrorStopRequest);
  const std::optional<std::string> line = DayLogLineOf(kHangingPort);
  ASSERT_TRUE(line.has_value());
  EXPECT_TRUE(line->ends_with("3090(0000)\t")) << *line;
  ASSERT_TRUE(AbandonedWorkerRunning(kHangingPort));
  const toolkit::Label& row = *PortContextControls[kHangingPort].DeviceStatusLabel;
  EXPECT_TRUE(row.Caption().ends_with("\r\n(TimeOut:Device No Response So Force to Stop)"));

  // The main thread changes a record that the worker reads, and the next run loads its files,
  // binds the libraries and opens their drives again.
  const int32_t formatPowerOnDelay = SystemIniSetting.FormatPowerOnDelay;
  SystemIniSetting.FormatPowerOnDelay = formatPowerOnDelay + 1000;
  const std::vector<uint8_t> context = BytesOf(PortMPContexts[kHangingPort]);
  form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart);
  EXPECT_EQ(PortThreads[kHangingPort], nullptr);
  ASSERT_TRUE(RunEnded(form));
  EXPECT_EQ(PassCount, 22u);
  EXPECT_EQ(FailCount, 1u) << "the hanging port sits the run out";
  EXPECT_TRUE(BytesOf(PortMPContexts[kHangingPort]) == context);
  EXPECT_EQ(hanging->Run().Options.FormatPowerOnDelay, formatPowerOnDelay);
  EXPECT_TRUE(AbandonedWorkerRunning(kHangingPort));
  EXPECT_EQ(pretest_.HangingCalls(), 1u);

  // Released, the call fails and the worker ends its flow, showing nothing on its row.
  const std::string shown = row.Caption();
  pretest_.ReleaseHangs();
  ASSERT_TRUE(WaitUntil([] { return !AbandonedWorkerRunning(); }));
  EXPECT_EQ(row.Caption(), shown);
  EXPECT_EQ(RunningPorts(), 0u);
}

// Three drives, the format box ticked: port 0's drive hangs in its pretest and the cut-off leaves
// its worker behind; the run's end formats the two others, whose drive letters now list them
// first. The next start clears their boot sectors and its rescan keeps every drive on its port:
// the hanging drive sits out on port 0 and the two others run and pass. A scan that maps anew
// then puts the hanging drive on port 2: it sits out there, no second worker reaches it, and the
// drives on ports 0 and 1 run.
TEST_F(AbandonedWorkerTest, TheDriveOfAWorkerLeftBehindSitsOutWhereverAScanPutsIt) {
  constexpr const char* kStillWaits = "Not Run: Last Run Still Waits For This Device";
  TMainForm& form = ShowStation(test_support::RunDrives(3, "", HangingEntry("QvxPtestSramTest", 0)));
  // The run's end stops the drivers; the next start resumes them and rescans, finding the volumes.
  DoNotPowerOff = 0;
  form.parameterPage.CB_Format.SetVisible(true);
  form.parameterPage.CB_Format.SetChecked(true);
  const uint32_t hangingDisk = PortMap[0].DiskNumber;
  const size_t volumesBefore = bench_->Volumes().size();
  form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart);
  ASSERT_TRUE(WaitUntil([&] { return RunningPorts() == PortBit(0) && pretest_.HangingCalls() == 1; }));
  ElapsedSeconds = kCutOffSeconds + 1;
  ASSERT_TRUE(RunEnded(form));
  ASSERT_TRUE(AbandonedWorkerRunning(0));
  ASSERT_EQ(bench_->Volumes().size(), volumesBefore + 2) << "the two drives that passed were formatted";

  bench_->Log().Clear();
  form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart);
  EXPECT_EQ(bench_->Log().Entries(sim::Layer::Scsi, 0x2A).size(), 2u) << "the boot sectors of both formatted drives";
  EXPECT_EQ(PortMap[0].DiskNumber, hangingDisk);
  EXPECT_EQ(PortThreads[0], nullptr);
  EXPECT_NE(PortThreads[1], nullptr);
  EXPECT_NE(PortThreads[2], nullptr);
  EXPECT_EQ(PortContextControls[0].DeviceStatusLabel->Caption(), kStillWaits);
  // Formatted again and left on, the two drives are listed first by the scan below.
  DoNotPowerOff = 1;
  ASSERT_TRUE(RunEnded(form));
  EXPECT_EQ(PassCount, 4u);
  EXPECT_EQ(pretest_.HangingCalls(), 1u) << "no second worker called on the hanging drive";

  form.stationScan.BTN_InitSystemHddClick(form);
  ASSERT_EQ(PortMap[2].DiskNumber, hangingDisk);
  form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart);
  EXPECT_EQ(PortThreads[2], nullptr);
  EXPECT_EQ(PortContextControls[2].DeviceStatusLabel->Caption(), kStillWaits);
  EXPECT_NE(PortThreads[0], nullptr);
  EXPECT_NE(PortThreads[1], nullptr);
  ASSERT_TRUE(RunEnded(form));
  EXPECT_EQ(PassCount, 6u);
  EXPECT_EQ(pretest_.HangingCalls(), 1u);
  EXPECT_TRUE(AbandonedWorkerRunning(0));
}

// Port 2's run-mode check answers only after ten minutes of station time. The run's cut-off
// leaves its worker behind; then disk 1 goes, the rescan maps disks 2 to 4 onto ports 0 to 2
// and the next run's drive open puts disk 4 in the libraries' slot 2, while disk 3, now on port
// 1, sits that run out and port 2 is not selected (its slot's call would be slow again). When the call returns at last, its own read of disk 3 is all that reached a drive: the
// flow ends before its next step (the MPISP download), its later library calls find no drive,
// and its hold on disk 3 stays its own.
TEST_F(AbandonedWorkerTest, AWorkerLeftBehindReachesNoDriveWhenItsCallReturnsAfterTheNextRun) {
  constexpr int kSlowPort = 2;
  TMainForm& form = ShowStation(test_support::RunDrives(4, "", SlowEntry("QvxPtestCheckRunMode", kSlowPort, 600000)));
  form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart);
  ASSERT_TRUE(WaitUntil([] { return RunningPorts() == PortBit(kSlowPort); }));
  ElapsedSeconds = kCutOffSeconds + 1;
  ASSERT_TRUE(RunEnded(form));
  ASSERT_TRUE(AbandonedWorkerRunning(kSlowPort));
  EXPECT_EQ(LinePortResults[kSlowPort], kStepInitMemory);

  bench_->SetDiskPresent(1, false);
  form.stationScan.BTN_InitSystemHddClick(form);
  ASSERT_TRUE(PortHasDrive(PortMap[kSlowPort]));
  EXPECT_EQ(DeviceNameOf(*PortMap[kSlowPort].Controller), "PHYSICALDRIVE4");
  SelectedPortMask &= ~PortBit(kSlowPort);
  form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart);
  EXPECT_EQ(PortThreads[1], nullptr);
  ASSERT_TRUE(RunEnded(form));
  EXPECT_EQ(PassCount, 4u) << "three ports of the first run, one of the next";
  ASSERT_TRUE(AbandonedWorkerRunning(kSlowPort));

  bench_->Log().Clear();
  pretest_.ClearCalls();
  ASSERT_TRUE(WaitUntil([] { return !AbandonedWorkerRunning(); }));
  const std::vector<sim::LogEntry> commands = bench_->Log().Entries(sim::Layer::Nvme);
  ASSERT_EQ(commands.size(), 1u) << "only the returning call's own command";
  EXPECT_EQ(commands[0].Nvme().cdw12 & 0xFF, 0x40u) << "the flash-ID read of the run-mode check";
  EXPECT_EQ(commands[0].device, R"(\\.\Scsi13:)") << "the worker still holds its own drive, disk 3";
  for (const MakerCallRecord& call : pretest_.Calls()) {
    EXPECT_EQ(call.slot, -1) << call.entry;
    EXPECT_NE(std::string(call.entry), "QvxPtestDownloadMpisp");
  }
  EXPECT_FALSE(pretest_.Calls().empty()) << "the flow's close still ran";
  EXPECT_EQ(RunningPorts(), 0u);
}

// Both workers' flows have returned, one passed and one failed, but neither has cleared its bit
// when the cut-off lands (the fixture's indicator lock is held): the run's end waits for them
// and counts each port as its worker recorded it, in the counts, the marker files, the line
// computer's codes, the summaries and the day log.
TEST_F(AbandonedWorkerTest, ACutOffLandingAsTheFlowsReturnCountsEachPortAsItsWorkerRecordedIt) {
  SetOption("OPTION", "SaveSNIni", 1);
  TMainForm& form =
      ShowStation(test_support::RunDrives(2, "", "[MakerFault0]\nEntry=QvxPtestSramTest\nSlot=1\nFail=status:3,0x81\n"));
  std::atomic<bool> held{false}, armed{false};
  platform::Thread indicatorHolder([&] {
    platform::NamedMutexLock lock(ThreadLedMutex);
    held = true;
    while (!armed) platform::Sleep(10);
    while (RunningPorts() != 0) platform::Sleep(10);
    platform::Sleep(1000);
  });
  indicatorHolder.Resume();
  ASSERT_TRUE(WaitUntil([&] { return held.load(); }));
  form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart);
  ASSERT_TRUE(WaitUntil([] { return PortThreads[0]->FlowEnded() && PortThreads[1]->FlowEnded(); }));
  EXPECT_EQ(RunningPorts(), 0b11u);
  armed = true;
  ElapsedSeconds = kCutOffSeconds + 1;
  ASSERT_TRUE(RunEnded(form));
  ASSERT_TRUE(indicatorHolder.WaitFor(platform::INFINITE));
  EXPECT_TRUE(StopAllOnError) << "the cut-off ended the run";

  EXPECT_EQ(PassCount, 1u);
  EXPECT_EQ(FailCount, 1u);
  EXPECT_EQ(LinePortResults[0], 0);
  EXPECT_EQ(LinePortResults[1], kStepDoPretest);
  EXPECT_EQ(PortRunSummaries[0].Result, kSummaryPass);
  EXPECT_EQ(PortRunSummaries[1].Result, kSummaryFail);
  EXPECT_EQ(PortRunSummaries[1].MajorStepCode, kStepDoPretest);
  ASSERT_TRUE(DayLogLineOf(0).has_value());
  EXPECT_TRUE(DayLogLineOf(0)->ends_with("Pass")) << *DayLogLineOf(0);
  ASSERT_TRUE(DayLogLineOf(1).has_value());
  EXPECT_TRUE(DayLogLineOf(1)->ends_with("3007(0681)\t")) << *DayLogLineOf(1) << " (the SRAM test's codes)";
  const std::string serial0(platform::FieldText(PortMPContexts[0].SerialText));
  const std::string serial1(platform::FieldText(PortMPContexts[1].SerialText));
  EXPECT_TRUE(platform::FileExists(InFolder(serial0 + "_PASS.ini")));
  EXPECT_TRUE(platform::FileExists(InFolder(serial1 + "_FAIL.ini")));
  EXPECT_FALSE(platform::FileExists(InFolder(serial0 + "_FAIL.ini")));
  for (int port : {0, 1}) {
    EXPECT_FALSE(PortContextControls[port].DeviceStatusLabel->Caption().ends_with("Force to Stop)")) << port;
  }
  EXPECT_FALSE(AbandonedWorkerRunning());
}

// Holds the indicator lock that every worker takes after its flow, from the test's thread, until
// the test releases it: the workers whose flows have returned then wait there, and a run's end
// that comes meanwhile leaves them behind with their results.
class HeldIndicatorLock {
 public:
  HeldIndicatorLock() { ThreadLedMutex.Wait(); }
  ~HeldIndicatorLock() { Release(); }
  void Release() {
    if (held_) ThreadLedMutex.Release();
    held_ = false;
  }

 private:
  bool held_ = true;
};

bool EveryWorkersFlowReturned() {
  return std::ranges::all_of(PortThreads, [](const auto& worker) { return !worker || worker->FlowEnded(); });
}

std::vector<uint8_t> BytesOf(const RdtResultBlock& block) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&block);
  return {bytes, bytes + sizeof block};
}

// An RDT read on the twelve-port fixture, port 2's system-block dump failing: the cut-off comes
// once every flow has returned, while each worker waits for the indicator lock, so the read's end
// leaves all twelve behind. Each port keeps what its own flow read: port 2 its failure and an
// empty result block, the others their drives' results; the RDT page shows port 2's failure.
TEST_F(AbandonedWorkerTest, AnRdtReadWhoseWorkersAreLeftBehindKeepsWhatEachPortRead) {
  constexpr int kFailingPort = 2;
  SetOption("OPTION", "ReadRDTThenPowerOff", 1);
  TMainForm& form = ShowStation(test_support::TwelvePortFixture("Rdt=1\nRdtInfoBlockPage=2\nRdtFailFlags=0x40\n") +
                                platform::Format("[MakerFault0]\nEntry=QvxPtestDumpSysBlock\nSlot=%d\nFail=status:3,2\n",
                                                 kFailingPort));
  form.PC_Main.ChosenByOperator(form.TS_RDT);
  HeldIndicatorLock indicatorLock;
  form.rdtPage.Button_ShowRDTResult.Click();
  ASSERT_TRUE(MPParameter.ReadRdtResultRun);
  ASSERT_EQ(RunningPorts(), 0xFFFu);
  ASSERT_TRUE(WaitUntil(EveryWorkersFlowReturned));
  ElapsedSeconds = kCutOffSeconds + 1;
  ASSERT_TRUE(WaitUntil([] { return !MPParameter.ReadRdtResultRun; }));
  const bool leftBehind = std::ranges::all_of(std::views::iota(0, kUiPortCount), AbandonedWorkerRunning);
  indicatorLock.Release();
  EXPECT_TRUE(leftBehind);

  for (int port = 0; port < kUiPortCount; ++port) {
    SCOPED_TRACE(port);
    const RdtReadStatusRecord& status = PortRdtReadStatus[port];
    ASSERT_NE(StoredRdtResult(port), nullptr);
    const std::vector<uint8_t> stored = BytesOf(*StoredRdtResult(port));
    if (port == kFailingPort) {
      EXPECT_EQ(status.ReadResult, 0x26);
      EXPECT_STREQ(status.FailureText, "Dump SysBlock Fail(0x03/0x02)");
      EXPECT_TRUE(std::ranges::all_of(stored, [](uint8_t byte) { return byte == 0; }));
    } else {
      EXPECT_EQ(status.ReadResult, kRdtReadSucceeded);
      const sim::NvmeDrive& drive = *bench_->NvmeDriveOfDisk(static_cast<uint32_t>(port) + 1);
      EXPECT_TRUE(stored == sim::RdtResultBlockBytes(*drive.Settings().rdtResult));
    }
  }
  form.rdtPage.ComboBox_RDTDiskIndex.ChosenByOperator(kFailingPort);
  EXPECT_EQ(form.rdtPage.Edit_RDTResult.Text(), "Dump SysBlock Fail(0x03/0x02)");
  EXPECT_EQ(form.rdtPage.Edit_RDTResult.FontColor(), toolkit::colors::Red);
  EXPECT_TRUE(WaitUntil([] { return !AbandonedWorkerRunning(); }));
}

// The format box ticked, both workers wait for the indicator lock after their flows when the
// cut-off comes, and the run's end leaves them behind: it still finds each drive again after the
// power cycle by the serial the run gave it, formats it, and shows the pass line of its worker.
TEST_F(AbandonedWorkerTest, TheRunEndFormatsTheDrivesOfWorkersLeftBehindAfterTheirFlows) {
  TMainForm& form = ShowStation(test_support::RunDrives(2));
  form.parameterPage.CB_Format.SetVisible(true);
  form.parameterPage.CB_Format.SetChecked(true);
  HeldIndicatorLock indicatorLock;
  form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart);
  ASSERT_EQ(RunningPorts(), 0b11u);
  ASSERT_TRUE(WaitUntil(EveryWorkersFlowReturned));
  std::vector<std::string> passLines;
  for (int port : {0, 1}) passLines.push_back(MainFlowPassText(PortThreads[port]->Context()));
  ElapsedSeconds = kCutOffSeconds + 1;
  ASSERT_TRUE(RunEnded(form));
  const bool leftBehind = AbandonedWorkerRunning(0) && AbandonedWorkerRunning(1);
  indicatorLock.Release();
  EXPECT_TRUE(leftBehind);

  EXPECT_EQ(PassCount, 2u);
  const std::vector<sim::DiskFormattingRun> runs = bench_->DiskFormattingRuns();
  ASSERT_EQ(runs.size(), 2u);
  for (const sim::DiskFormattingRun& run : runs) EXPECT_TRUE(run.completed) << run.error;
  for (int port : {0, 1}) {
    SCOPED_TRACE(port);
    char serial[20] = {};
    PortMap[port].Controller->GetSerialNumber(serial, sizeof serial);
    EXPECT_NE(std::string(serial, sizeof serial).substr(0, 5), platform::Format("RUN%02d", port + 1))
        << "the run gave the drive its serial";
    EXPECT_EQ(PortContextControls[port].DeviceStatusLabel->Caption(), passLines[port]);
  }
  EXPECT_TRUE(WaitUntil([] { return !AbandonedWorkerRunning(); }));
}

// The slot indicator commands of single slots that the fixture boards were sent.
size_t SlotIndicatorCommands(const sim::CommandLog& log) {
  return std::ranges::count_if(log.Entries(sim::Layer::Scsi, 0xF0), [](const sim::LogEntry& entry) {
    return entry.command[1] == 0x43 && entry.command[2] != 0x05 && entry.command[2] != 0x06;
  });
}

// The light of a port on the twelve-port fixture: board 0 (disk 20) holds every port's, at slot
// (port number) mod 8.
sim::SlotIndicator SlotLightOf(sim::Machine& bench, int port) { return bench.Indicator(20, (port + 1) % 8); }

// The twelve-port fixture's board stops answering the first two indicator commands after the
// flows returned, each worker's in turn while the others wait for the indicator lock (the run's
// end cannot begin before both are taken: the second worker still runs, and the cut-off comes
// only then). Holding two unanswered requests, the board is sent nothing more: the other
// workers' commands and the run end's own (its power-off, the lights the workers could not set)
// fail at once. Each port's line-computer code, summary and day-log line are what its flow
// recorded, and every row says that its light was not set, in whatever order the workers and
// the run's end met the board. Once the board answers, a Restart lights each drive's slot by its
// own worker, the failing port's with the fail light.
TEST_F(AbandonedWorkerTest, AFixtureIndicatorThatHangsMarksEveryUnsetLightAndHoldsNoLaterRun) {
  constexpr int kFailingPort = 5;  // slot 6, which no other port shares
  TMainForm& form = ShowStation(
      test_support::kTwelvePortFixture +
      platform::Format("[MakerFault0]\nEntry=QvxPtestSramTest\nSlot=%d\nFail=status:3,0x81\n", kFailingPort));
  // As on a line: the run's end switches the fixture off, and a Restart switches it on.
  DoNotPowerOff = 0;
  // The workers wait for the indicator lock until every flow has returned.
  ThreadLedMutex.Wait();
  form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart);
  const uint32_t started = RunningPorts();
  const bool flowsReturned = WaitUntil([] {
    return std::ranges::all_of(PortThreads, [](const auto& worker) { return worker && worker->FlowEnded(); });
  });
  bench_->Faults().Add({.device = "PHYSICALDRIVE20", .layer = sim::Layer::Scsi, .code = 0xF0, .subCode = 0x43,
                        .times = kBoardUnansweredRequestLimit, .kind = sim::FaultKind::Hang});
  ThreadLedMutex.Release();
  ASSERT_EQ(started, 0xFFFu);
  ASSERT_TRUE(flowsReturned);
  ASSERT_TRUE(WaitUntil([&] { return bench_->Faults().HangingRequests() == kBoardUnansweredRequestLimit; }));
  ElapsedSeconds = kCutOffSeconds + 1;
  ASSERT_TRUE(RunEnded(form));

  EXPECT_EQ(PassCount, 11u);
  EXPECT_EQ(FailCount, 1u);
  for (int port = 0; port < kUiPortCount; ++port) {
    SCOPED_TRACE(port);
    const std::optional<std::string> line = DayLogLineOf(port);
    ASSERT_TRUE(line.has_value());
    EXPECT_TRUE(line->ends_with(port == kFailingPort ? "3007(0681)\t" : "Pass")) << *line;
    EXPECT_EQ(LinePortResults[port], port == kFailingPort ? kStepDoPretest : 0);
    EXPECT_EQ(PortRunSummaries[port].Result, port == kFailingPort ? kSummaryFail : kSummaryPass);
    const std::string& row = PortContextControls[port].DeviceStatusLabel->Caption();
    EXPECT_FALSE(row.ends_with("Force to Stop)")) << row;
    EXPECT_TRUE(row.ends_with("\r\n(Slot Light Not Set: Tester Board No Response)")) << row;
  }
  EXPECT_EQ(bench_->Faults().HangingRequests(), kBoardUnansweredRequestLimit);
  ASSERT_TRUE(WaitUntil([] { return !AbandonedWorkerRunning(); }));

  bench_->Faults().ReleaseHangs();
  ASSERT_TRUE(WaitUntil([] { return !BoardRequestsUnanswered(); }));
  const size_t commandsBefore = SlotIndicatorCommands(bench_->Log());
  form.BTN_RestartClick(form.BTN_Restart);
  ASSERT_TRUE(RunEnded(form));
  EXPECT_EQ(PassCount, 22u);
  EXPECT_EQ(FailCount, 2u);
  EXPECT_EQ(SlotIndicatorCommands(bench_->Log()) - commandsBefore, 12u) << "each worker lit its own slot";
  for (int port = 0; port < kUiPortCount; ++port) {
    SCOPED_TRACE(port);
    EXPECT_EQ(SlotLightOf(*bench_, port), port == kFailingPort ? sim::SlotIndicator::Fail : sim::SlotIndicator::Pass);
    const std::string& row = PortContextControls[port].DeviceStatusLabel->Caption();
    EXPECT_EQ(row.find("Slot Light Not Set"), std::string::npos) << row;
  }
}

// A two-drive fixture whose board stops answering every command after a run in which it
// answered, over ten runs (Restarts): each run ends within what the run with the board took and
// the board's unanswered requests' bounds, passes both drives, the board never holds more than
// its limit of unanswered requests, and the trace names the board.
TEST_F(AbandonedWorkerTest, ABoardThatNeverAnswersHoldsABoundedNumberOfRequestsOverTenRuns) {
  constexpr int kRuns = 10;
  TMainForm& form = ShowStation(test_support::kTwoDriveFixture);
  // The run with the board leaves the drives on, as the silent board's runs do: it switches
  // nothing off.
  const uint32_t answeredStart = platform::GetTickCount();
  form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart);
  ASSERT_TRUE(RunEnded(form));
  // One bound to spare, for what a Restart and the run end's power-off cost beyond that run.
  const uint32_t runBoundMs =
      platform::GetTickCount() - answeredStart + (kBoardUnansweredRequestLimit + 1) * kBoardRequestBoundMs;
  DoNotPowerOff = 0;

  bench_->Faults().Add(
      {.device = "PHYSICALDRIVE20", .layer = sim::Layer::Scsi, .code = 0xF0, .times = 0, .kind = sim::FaultKind::Hang});
  platform::DebugOutputCapture();
  for (int run = 1; run <= kRuns; ++run) {
    SCOPED_TRACE(run);
    const uint32_t start = platform::GetTickCount();
    form.BTN_RestartClick(form.BTN_Restart);
    ASSERT_TRUE(RunEnded(form));
    EXPECT_LE(platform::GetTickCount() - start, runBoundMs);
    EXPECT_EQ(PassCount, 2u * (run + 1));
    EXPECT_EQ(FailCount, 0u);
    EXPECT_LE(bench_->Faults().HangingRequests(), kBoardUnansweredRequestLimit);
  }
  const std::vector<std::string> trace = platform::TakeCapturedDebugOutput();
  platform::DebugOutputOff();
  EXPECT_TRUE(std::ranges::any_of(trace, [](const std::string& line) {
    return line.starts_with("[Tester]Board \\\\.\\PHYSICALDRIVE20 did not answer F0 ");
  }));
  bench_->Faults().ReleaseHangs();
  ASSERT_TRUE(WaitUntil([] { return !BoardRequestsUnanswered(); }));
}

}  // namespace
