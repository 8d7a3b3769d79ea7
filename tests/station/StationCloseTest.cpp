// Closing the station while it is busy: during a run of twelve drives, by each way a close comes
// (the window's frame, the program's own close, the line computer's "CLOSE_AP", the frame with
// the line server's TCP link connected); with a drive that hangs until the run's cut-off, or
// without a cut-off, or inside its copy compare; during the halt of a command-line run; and
// during the fixture endurance loop. A run is stopped as at its time limit (and cut off once the
// close has waited its bound), its end writes every port's day-log line, and then the program
// ends.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/SystemIni.h"
#include "engine/MPFileStore.h"
#include "engine/PortWorkerEnd.h"
#include "engine/PortWorkers.h"
#include "engine/RunState.h"
#include "engine/VendorLibraries.h"
#include "maker/MakerTestEntries.h"
#include "platform/Files.h"
#include "platform/SerialPort.h"
#include "platform/Thread.h"
#include "engine/StepCodes.h"
#include "tests/support/AbandonedWorkers.h"
#include "tests/support/CommandLineRunTest.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/bench/FixtureBenches.h"
#include "toolkit/Application.h"
#include "toolkit/Operator.h"

namespace {

using toolkit::Operator;

constexpr uint32_t kAllTwelvePorts = 0xFFF;
// A worker stopped by its stop request ends its day-log line with the stop codes.
constexpr const char* kStoppedLineEnd = "F090(0000)\t";

std::string MakerFault(const std::string& entry, const std::string& slot, const std::string& fail) {
  return "[MakerFault0]\nEntry=" + entry + "\n" + slot + "Fail=" + fail + "\nTimes=0\n";
}

class StationCloseTest : public test_support::CommandLineRunTest {
 protected:
  // The station's default cut-off (160 seconds) would end a run on a busy host before its
  // workers did.
  StationCloseTest() { SetOption("OPTION", "ForceCutOffTimeOut", 36000); }
  ~StationCloseTest() override {
    platform::SetSerialPortMap("");
    test_support::ResetTestClock();
  }

  TMainForm& ShowStation(const std::string& bench, std::vector<std::string> arguments = {}) {
    bench_ = &UseBench(bench);
    TMainForm& form = CreateForms(std::move(arguments));
    ShowMainForm();
    return form;
  }
  static bool Terminated() { return toolkit::Application::Instance().Terminated(); }
  // Lets the station run until the condition holds, for at most a minute of station time, and
  // at least five real seconds for what comes through the serial line.
  static bool RunUntil(const std::function<bool()>& condition) {
    const uint32_t start = platform::GetTickCount();
    const auto realEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
      if (platform::GetTickCount() - start > 60000 && std::chrono::steady_clock::now() > realEnd) return false;
      Delay(10);
    }
    return true;
  }
  // What a run leaves once the program has ended: no worker, no library, no run-file buffers.
  static void ExpectNothingLeft() {
    for (const auto& worker : PortThreads) EXPECT_EQ(worker, nullptr);
    EXPECT_EQ(RunningPortMask, 0u);
    EXPECT_EQ(PretestDllHandle, nullptr);
    EXPECT_FALSE(IspImageBuffersAllocated(MPFileStore));
  }

  test_support::PseudoTerminal lineComputer;
  test_support::LoopbackServer lineServer;
};

TEST_F(StationCloseTest, AClosingDuringARunOfTwelveDrivesStopsTheRunAndFollowsItsEnd) {
  enum class Way { Frame, OwnClose, LineComputer, FrameWithTcpLink };
  const struct {
    const char* what;
    Way way;
  } cases[] = {
      {"the window's frame", Way::Frame},
      {"the program's own close", Way::OwnClose},
      {"CLOSE_AP of the line computer", Way::LineComputer},
      {"the frame, the TCP link connected", Way::FrameWithTcpLink},
  };
  // Every worker's run-mode check takes twenty seconds of station time, and the whole run many
  // minutes: a close comes while the workers are in that check, and each stops at the next.
  const std::string bench =
      test_support::RunDrives(kUiPortCount, "LatencyMs=20\n", MakerFault("QvxPtestCheckRunMode", "", "slow:20000"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!DailyLogPath.empty()) std::filesystem::remove(DailyLogPath);
    const bool lineStation = c.way == Way::LineComputer;
    SetOption("OPTION", "KMBMPMode", lineStation);
    SetOption("RS232", "EnableUART", lineStation);
    SetOption("RS232", "ComportIndex", 2);
    platform::SetSerialPortMap(lineStation ? "COM3=" + lineComputer.DeviceName() : "");
    SetOption("FUNCTION", "ENABLENETCONNECT", c.way == Way::FrameWithTcpLink);
    SetOption("TCP/IP", "Port", lineServer.Port());
    TMainForm& form = ShowStation(bench);
    if (c.way == Way::FrameWithTcpLink) {
      form.tcpLink.Button_ConnectTCPIP.Click();
      ASSERT_TRUE(lineServer.Accept());
    }

    if (lineStation) {
      ASSERT_TRUE(form.serialLink.PortOpen());
      lineComputer.Send("START_TEST 111111111111");
      ASSERT_TRUE(RunUntil([] { return RunningPorts() == kAllTwelvePorts; }));
      lineComputer.Send("CLOSE_AP");
    } else {
      form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart);
      ASSERT_EQ(RunningPorts(), kAllTwelvePorts);
      if (c.way == Way::OwnClose) {
        form.Close();
      } else {
        ASSERT_TRUE(Operator::CloseWindow(form));
      }
      // The close waits for the run's end, which only the window's poll can bring.
      EXPECT_FALSE(Terminated());
      EXPECT_TRUE(form.CloseRequested());
      EXPECT_TRUE(form.Visible());
      EXPECT_NE(PretestDllHandle, nullptr);
    }

    WaitUntilTheProgramEnds();
    const std::vector<std::string> lines = DayLogLines();
    ASSERT_EQ(lines.size(), size_t{kUiPortCount});
    std::string reply = "00 ";
    for (const std::string& line : lines) {
      EXPECT_TRUE(line.ends_with(kStoppedLineEnd)) << line;
      reply += "F0 ";
    }
    EXPECT_EQ(PassCount + FailCount, uint32_t{kUiPortCount});
    ExpectNothingLeft();
    if (lineStation) {
      EXPECT_EQ(lineComputer.Receive(), reply);
    }
    if (c.way == Way::FrameWithTcpLink) {
      EXPECT_FALSE(form.tcpLink.ClientSocketTCPIP.Active());
    }

    toolkit::Application::Instance().DestroyForms();
    FirstShowDone = 0;
  }
}

// A drive that hangs keeps its worker from the stop check: the close waits for the run's
// cut-off, which switches the fixture off, and not for that worker.
TEST_F(StationCloseTest, AHangingDriveHoldsTheCloseOnlyUntilTheCutOff) {
  constexpr int kCutOffSeconds = 30;
  SetOption("OPTION", "ForceCutOffTimeOut", kCutOffSeconds);
  TMainForm& form =
      ShowStation(test_support::kTwelvePortFixture + MakerFault("QvxPtestCheckRunMode", "Slot=5\n", "hang"));
  form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart);
  // The close comes once the drive's call hangs.
  auto* hangingCalls = reinterpret_cast<MakerTestHangingCalls_t*>(PretestDllHandle->Symbol("MakerTestHangingCalls"));
  ASSERT_NE(hangingCalls, nullptr);
  ASSERT_TRUE(RunUntil([&] { return hangingCalls() == 1; }));
  ASSERT_TRUE(Operator::CloseWindow(form));
  WaitUntilTheProgramEnds();
  EXPECT_TRUE(StopAllOnError);
  EXPECT_GT(ElapsedSeconds, uint32_t{kCutOffSeconds});
  const std::vector<std::string> lines = DayLogLines();
  ASSERT_EQ(lines.size(), size_t{kUiPortCount});
  for (size_t port = 0; port < lines.size(); ++port) {
    if (port != 5) {
      EXPECT_TRUE(lines[port].ends_with(kStoppedLineEnd)) << lines[port];
    }
  }
  for (const auto& worker : PortThreads) EXPECT_EQ(worker, nullptr);
  // Without power the hanging call returns, and a worker left behind ends by itself.
  EXPECT_TRUE(RunUntil([] { return !AbandonedWorkerRunning(); }));
}

// A drive that never answers ends neither its step nor its copy compare, and nothing switches
// its power off on this bench: a close still ends, once it has waited its bound, without a
// cut-off and with a drive hanging inside its copy compare (whose hold of the cut-off lasts only
// while it moves on); and a command-line run with such a drive ends at its cut-off. The drive's
// day-log line names the step it hung in.
TEST_F(StationCloseTest, AClosingOrARunEndsWhateverADriveHangsIn) {
  const std::string runModeHang = MakerFault("QvxPtestCheckRunMode", "Slot=1\n", "hang");
  const std::string copyCompareHang = MakerFault("QvxNVMeWriteLba", "Slot=1\nAfter=10\n", "hang");
  const struct {
    const char* what;
    int cutOffSeconds;
    const std::string& fault;
    bool close;  // else a command-line run
    uint8_t hungStep;
  } cases[] = {
      {"a close, no cut-off, the run-mode check hangs", 0, runModeHang, true, kStepInitMemory},
      {"a close, the copy compare hangs", 36000, copyCompareHang, true, kStepCopyCompare},
      {"a command-line run, the copy compare hangs", 40, copyCompareHang, false, kStepCopyCompare},
  };
  SetConfig("TESTPROCEDURE", "DoCopyCompare", "1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!DailyLogPath.empty()) std::filesystem::remove(DailyLogPath);
    SetOption("OPTION", "ForceCutOffTimeOut", c.cutOffSeconds);
    const std::string bench = test_support::RunDrives(2, "", c.fault);
    if (c.close) {
      TMainForm& form = ShowStation(bench);
      form.BTN_MultiDeviceStartClick(form.BTN_MultiDeviceStart);
      auto* hangingCalls = reinterpret_cast<MakerTestHangingCalls_t*>(PretestDllHandle->Symbol("MakerTestHangingCalls"));
      ASSERT_TRUE(RunUntil([&] { return hangingCalls() == 1 && RunningPorts() == PortBit(1); }));
      ASSERT_TRUE(Operator::CloseWindow(form));
      WaitUntilTheProgramEnds();
    } else {
      RunFromCommandLine(bench);
    }
    const std::vector<std::string> lines = DayLogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].ends_with(platform::Format("%02X90(0000)\t", c.hungStep))) << lines[1];
    EXPECT_TRUE(AbandonedWorkerRunning(1));
    ExpectNothingLeft();
    test_support::EndAbandonedWorkers();
    toolkit::Application::Instance().DestroyForms();
    FirstShowDone = 0;
  }
}

// A command-line run with "/noClose" halts at its end while the halt file exists; a close of the
// window ends the halt, the run's end goes on, and the program ends.
TEST_F(StationCloseTest, AClosingDuringTheHaltEndsItAndTheProgram) {
  const std::string halt = InFolder("HaltOnError.dbg");
  TMainForm* form = nullptr;
  // The outside controller: it closes the window once the station halts.
  platform::Thread controller([&] {
    for (int wait = 0; wait < 6000 && !platform::FileExists(halt); ++wait) platform::Sleep(100);
    toolkit::Application::Instance().Synchronize([&] { Operator::CloseWindow(*form); });
  });
  bench_ = &UseBench(test_support::RunDrives(2));
  form = &CreateForms({"/s", "Default.ini", "/noClose"});
  controller.Resume();
  ShowMainForm();
  WaitUntilTheProgramEnds();
  EXPECT_TRUE(controller.WaitFor(platform::INFINITE));
  EXPECT_TRUE(platform::FileExists(halt));
  EXPECT_EQ(PassCount, 2u);
  EXPECT_EQ(DayLogLines().size(), 2u);
  ExpectNothingLeft();
}

// The endurance loop of the debug group switches the fixture off and on until it is told to
// stop; a close ends it, with the fixture on, and then the program.
TEST_F(StationCloseTest, AClosingDuringTheEnduranceLoopEndsItAndTheProgram) {
  TMainForm& form = ShowStation(test_support::kFourSlotFixture);
  platform::Thread closer([&form] {
    platform::Sleep(20000);
    toolkit::Application::Instance().Synchronize([&form] { Operator::CloseWindow(form); });
  });
  closer.Resume();
  form.Button_TestTesterClick(form.Button_TestTester);
  EXPECT_TRUE(form.CloseRequested());
  EXPECT_TRUE(bench_->DiskPresent(1));
  WaitUntilTheProgramEnds();
  EXPECT_TRUE(closer.WaitFor(platform::INFINITE));
  EXPECT_EQ(PretestDllHandle, nullptr);
}

}  // namespace
