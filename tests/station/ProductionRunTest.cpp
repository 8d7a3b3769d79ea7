// Whole production runs of the station's windows on a bench of twelve drives, started from the
// command line as the program entry starts them, until the program ends: the counts, the day
// log, the marker files and the summaries of a run where every port passes; one port failing
// at each step of the main flow while the other eleven pass; the run's time limit with a slow
// drive and the cut-off with a drive that hangs; and a configuration that cannot be saved.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/ConfigFile.h"
#include "device/DriveScan.h"
#include "engine/PortRunSummary.h"
#include "engine/PortWorkerEnd.h"
#include "engine/PortWorkers.h"
#include "engine/RunState.h"
#include "engine/StepCodes.h"
#include "engine/VendorLibraryScan.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "station/PortControls.h"
#include "tests/station/StationBench.h"
#include "tests/support/Golden.h"
#include "tests/support/CommandLineRunTest.h"
#include "tests/support/bench/FixtureBenches.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDrives = 12;

// Twelve drives, and the bench sections given (faults).
std::string TwelveDrives(const std::string& sections = "") { return test_support::RunDrives(kDrives, "", sections); }

// A fault of a pretest entry on one library drive index.
std::string MakerFault(int number, const std::string& entry, int slot, const std::string& fail) {
  return platform::Format("[MakerFault%d]\nEntry=%s\nSlot=%d\nFail=%s\n", number, entry.c_str(), slot, fail.c_str());
}

class ProductionRunTest : public test_support::CommandLineRunTest {
 protected:
  ProductionRunTest() { SetOption("OPTION", "SaveSNIni", 1); }

  // The lines of the day log after its header, dates and times masked.
  static std::vector<std::string> MaskedDayLogLines() {
    std::vector<std::string> lines = DayLogLines();
    for (std::string& line : lines) {
      line = test_support::ReplaceShaped(line, test_support::kDateAndTimeShape, "yyyy/mm/dd hh:mm:ss");
    }
    return lines;
  }
  std::string DayLogText() const {
    std::string text;
    for (const std::string& line : MaskedDayLogLines()) text += line + "\n";
    return text;
  }

  // What every port's summary says, one line a port: result, the codes and the counts.
  static std::string SummariesText() {
    std::string text;
    for (int port = 0; port < kUiPortCount; ++port) {
      const PortRunSummary& s = PortRunSummaries[port];
      text += platform::Format("port %d result %u step %02X error %02X call %02X status %02X %02X bad %u spare %u\n", port,
                               s.Result, s.MajorStepCode, s.SubErrorCode, s.DllApiCode, s.DllStatus, s.DllReturnCode,
                               s.PretestBadCount, s.SpareBlockCount);
    }
    return text;
  }

  // The port's codes from its summary, its day-log line and the line computer's result code.
  struct PortOutcome {
    uint32_t result;
    uint8_t step, error, call, returnCode;
  };
  static PortOutcome OutcomeOf(int port) {
    const PortRunSummary& s = PortRunSummaries[port];
    return {s.Result, s.MajorStepCode, s.SubErrorCode, s.DllApiCode, s.DllReturnCode};
  }

  std::vector<std::string> MarkerFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder())) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with("_PASS.ini") || name.ends_with("_FAIL.ini")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

};

TEST_F(ProductionRunTest, EveryPortOfTwelvePassesAndTheProgramEnds) {
  EXPECT_TRUE(RunFromCommandLine(TwelveDrives()).empty());
  EXPECT_EQ(TotalTestCount, 12u);
  EXPECT_EQ(PassCount, 12u);
  EXPECT_EQ(FailCount, 0u);
  EXPECT_EQ(MainForm->LB_Status_PassFailCount.Caption(), "Total Test:12     Pass:12     Fail:0");
  EXPECT_TRUE(test_support::MatchesGolden(DayLogText(), "station/runs/twelve-pass-daylog.txt"));
  EXPECT_TRUE(test_support::MatchesGolden(SummariesText(), "station/runs/twelve-pass-summaries.txt"));
  std::vector<std::string> markers;
  for (int n = 1; n <= kDrives; ++n) markers.push_back(platform::Format("AA%018d_PASS.ini", n));
  EXPECT_EQ(MarkerFiles(), markers);
  for (int port = 0; port < kUiPortCount; ++port) {
    EXPECT_EQ(PortThreads[port], nullptr);
    EXPECT_EQ(LinePortResults[port], 0);
  }
  // The libraries of the run are freed, the timers off, the elapsed time shown, the
  // configuration saved and the command line's configuration name kept.
  EXPECT_EQ(PretestDllHandle, nullptr);
  EXPECT_FALSE(MainForm->TM_WaitInitializeCardFinish.Enabled());
  EXPECT_FALSE(MainForm->TM_FailTimeOut.Enabled());
  EXPECT_FALSE(MainForm->TM_InitialCardSpendTime.Enabled());
  EXPECT_TRUE(test_support::HasShape(MainForm->Edit_InitialCardTime.Text(), "## hrs, ## mins, ## secs"))
      << MainForm->Edit_InitialCardTime.Text();
  EXPECT_EQ(platform::IniFile(InFolder("System.ini")).ReadString("INITIAL", "IniName", ""), "Default");
  EXPECT_TRUE(MainForm->PL_FormBase.Enabled());
}

// The sample bench's batch run: the drive with letter F is listed first, on port 0, then the
// others in disk order. The run start clears its boot sectors and keeps every drive on its port,
// so each port's day-log line and summary are those of the drive the port showed.
TEST_F(ProductionRunTest, TheBatchRunLogsEachDriveUnderThePortThatShowedIt) {
  EXPECT_TRUE(RunFromCommandLine(*platform::ReadTextFile(test_support::BuiltProgramFolder() + "Bench.ini")).empty());
  EXPECT_EQ(PassCount, 12u);
  constexpr uint32_t kShownDisks[kUiPortCount] = {4, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  for (int port = 0; port < kUiPortCount; ++port) {
    SCOPED_TRACE(port);
    const std::string serial = station_test::ProgrammedSerialOfDisk(*bench_, kShownDisks[port]);
    ASSERT_FALSE(serial.empty());
    const std::optional<std::string> line = DayLogLineOf(port);
    ASSERT_TRUE(line.has_value());
    EXPECT_NE(line->find(serial), std::string::npos) << *line;
    EXPECT_EQ(PortRunSummaries[port].Result, kSummaryPass);
  }
}

// On the USB-bridge bench the libraries reach every drive through its bridge and every port
// passes.
TEST_F(ProductionRunTest, EveryPortOfTheUsbBridgeBenchPasses) {
  EXPECT_TRUE(RunFromCommandLine(test_support::SampleUsbBridgeBench()).empty());
  EXPECT_EQ(UsbBridgeMode, 1);
  EXPECT_EQ(TotalTestCount, 12u);
  EXPECT_EQ(PassCount, 12u) << SummariesText();
  for (int port = 0; port < kUiPortCount; ++port) EXPECT_EQ(OutcomeOf(port).result, kSummaryPass) << port;
  // The serials of the run went into the drives through their bridges.
  for (uint32_t disk = 1; disk <= kDrives; ++disk) {
    ASSERT_TRUE(bench_->NvmeDriveOfDisk(disk)->Programmed()) << disk;
    EXPECT_EQ(bench_->NvmeDriveOfDisk(disk)->Programmed()->serial, platform::Format("AA%018u", disk)) << disk;
  }
}

// A drive that fails its SRAM test on the USB-bridge bench (the libraries' drive 5, disk 6, on
// the second hub's second port: UI port 5) fails its port alone.
TEST_F(ProductionRunTest, OneFailingPortOfTheUsbBridgeBenchFailsAlone) {
  EXPECT_TRUE(
      RunFromCommandLine(test_support::SampleUsbBridgeBench(MakerFault(0, "QvxPtestSramTest", 5, "status:0x44,0x55")))
          .empty());
  EXPECT_EQ(PassCount, 11u);
  EXPECT_EQ(FailCount, 1u) << SummariesText();
  for (int port = 0; port < kUiPortCount; ++port) {
    EXPECT_EQ(OutcomeOf(port).result, port == 5 ? kSummaryFail : kSummaryPass) << port;
  }
  EXPECT_EQ(OutcomeOf(5).step, kStepDoPretest);
  EXPECT_EQ(OutcomeOf(5).returnCode, 0x55);
}

void LaterStepSwitches(ProductionRunTest& test);

// With the read-back compares of the MP info and info block, the QC, the lane check and a copy
// compare with its format after it, every port passes them.
TEST_F(ProductionRunTest, TheLaterStepsPassOnEveryPort) {
  LaterStepSwitches(*this);
  EXPECT_TRUE(RunFromCommandLine(TwelveDrives()).empty());
  EXPECT_EQ(PassCount, 12u) << SummariesText();
  for (const std::string& line : MaskedDayLogLines()) {
    EXPECT_TRUE(line.ends_with("  Pass         Pass     Pass      Pass")) << line;
  }
}

// A run that programs the RDT firmware into drives whose firmware then reports itself as that
// one passes the RDT firmware's QC on every port.
TEST_F(ProductionRunTest, TheRdtFirmwaresQcPassesOnEveryPort) {
  SetConfig("TESTPROCEDURE", "ProgramRDT", "1");
  SetConfig("TESTPROCEDURE", "DoQC", "1");
  EXPECT_TRUE(RunFromCommandLine(test_support::RunDrives(kDrives, "IspVersion=Q1000-RDT\n")).empty());
  EXPECT_EQ(PassCount, 12u) << SummariesText();
}

// The configuration is saved at the run's end; one that cannot be written is told in one
// message, and the rest of the end still runs: the program ends with the command line's
// configuration name stored.
TEST_F(ProductionRunTest, AConfigurationThatCannotBeSavedIsToldAndTheRunStillEnds) {
  bench_ = &UseBench(TwelveDrives());
  std::vector<std::string> messages = OkEachMessage(1, [&] {
    CreateForms({"/s", "Default.ini"});
    // The first show reads the configuration and starts the run; then its file gives way to a
    // folder, before the run's end is polled.
    MainForm->Show();
    fs::remove(InFolder("Config/Default.ini"));
    fs::create_directory(InFolder("Config/Default.ini"));
    WaitUntilTheProgramEnds();
  });
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].starts_with("Unable to write to " + InFolder("Config/Default.ini"))) << messages[0];
  EXPECT_EQ(PassCount, 12u);
  EXPECT_FALSE(MainForm->TM_FailTimeOut.Enabled());
  EXPECT_EQ(platform::IniFile(InFolder("System.ini")).ReadString("INITIAL", "IniName", ""), "Default");
}

using RunTimeLimitTest = ProductionRunTest;

// The run's time limit asks every worker to stop; a port whose drive is slow sees the request at
// its next stop check and fails with the stop codes, while the others have passed in time.
TEST_F(RunTimeLimitTest, ASlowPortStopsWithTheStopCodes) {
  SetConfig("TESTPROCEDURE", "FailTimeOut", "60");
  const uint32_t start = platform::GetTickCount();
  EXPECT_TRUE(RunFromCommandLine(TwelveDrives(MakerFault(0, "QvxPtestSramTest", 5, "slow:120000"))).empty());
  const uint32_t took = platform::GetTickCount() - start;
  EXPECT_EQ(PassCount, 11u);
  EXPECT_EQ(FailCount, 1u) << SummariesText();
  const PortOutcome outcome = OutcomeOf(5);
  EXPECT_EQ(outcome.result, kSummaryFail);
  EXPECT_EQ(outcome.step, kStepStopRequest);
  EXPECT_EQ(outcome.error, kErrorStopRequest);
  // The slow call ran to its end before the stop check saw the request of second 62.
  EXPECT_GE(took, 120000u);
  EXPECT_TRUE(MaskedDayLogLines()[5].ends_with("F090(0000)\t"));
}

// A drive that hangs in a library call keeps its worker from the stop check. At the cut-off the
// fixture is switched off and the run ends without waiting for it: the port fails, the other ports
// pass, and the program ends. The power-off takes the hanging drive away, so the call returns and
// the worker ends by itself: either before the run's end looked at it (then with its own failure)
// or later, left to end (then with the stop codes and a row that says why).
class CutOffTest : public RunTimeLimitTest {
 protected:
  // Port 5's drive hangs in its SRAM test until the cut-off at second 90.
  void RunWithAHangingDrive() {
    SetConfig("TESTPROCEDURE", "FailTimeOut", "60");
    SetOption("OPTION", "ForceCutOffTimeOut", 90);
    EXPECT_TRUE(
        RunFromCommandLine(test_support::kTwelvePortFixture + MakerFault(0, "QvxPtestSramTest", 5, "hang")).empty());
    EXPECT_EQ(PassCount, 11u);
    EXPECT_EQ(FailCount, 1u) << SummariesText();
    EXPECT_TRUE(StopAllOnError);
    EXPECT_TRUE(MainForm->stationScan.Label_DriveCountMismatch.Visible());
    EXPECT_GE(ElapsedSeconds, 91u);
    EXPECT_LE(ElapsedSeconds, 95u);
    EXPECT_EQ(PortThreads[5], nullptr);
  }
  static void WaitForTheAbandonedWorker() {
    const uint32_t waitStart = platform::GetTickCount();
    while (AbandonedWorkerRunning() && platform::GetTickCount() - waitStart < 60000) Delay(10);
    EXPECT_FALSE(AbandonedWorkerRunning());
    EXPECT_EQ(RunningPortMask, 0u);
  }
};

TEST_F(CutOffTest, TheCutOffSwitchesOffAHangingDriveAndEndsTheRun) {
  RunWithAHangingDrive();
  const PortOutcome outcome = OutcomeOf(5);
  EXPECT_EQ(outcome.result, kSummaryFail);
  // The line computer hears the step the drive hung in, whichever way its worker ended.
  EXPECT_EQ(LinePortResults[5], kStepDoPretest);
  if (outcome.step == kStepStopRequest) {
    EXPECT_EQ(outcome.error, kErrorStopRequest);
    EXPECT_TRUE(PortContextControls[5].DeviceStatusLabel->Caption().ends_with(
        "\r\n(TimeOut:Device No Response So Force to Stop)"));
    EXPECT_TRUE(MaskedDayLogLines()[5].ends_with("F090(0000)\t"));
  }
  WaitForTheAbandonedWorker();
}

// With copy compare configured, the ports that have finished theirs do not hold the cut-off
// back: it ends the run of the hanging drive all the same.
TEST_F(CutOffTest, WithCopyCompareTheCutOffEndsTheRunAllTheSame) {
  SetConfig("TESTPROCEDURE", "DoCopyCompare", "1");
  SetConfig("CopyCompare", "RangeType", "1");
  SetConfig("CopyCompare", "MB", "1");
  RunWithAHangingDrive();
  EXPECT_EQ(OutcomeOf(5).result, kSummaryFail);
  WaitForTheAbandonedWorker();
}

// One port (UI port 5, disk 6, the libraries' drive 5) fails at one step of the main flow; the
// eleven others pass. The step's switches are set in the configuration and station options.
struct FailingStep {
  const char* name;
  void (*prepare)(ProductionRunTest& test);
  const char* fault;  // bench sections
  uint8_t step, error, call, returnCode;
};

// Vendor commands of drive 6 that fail with an NVMe status.
std::string VendorFault(const char* command) {
  return std::string("[Fault0]\nDevice=PHYSICALDRIVE6\nOn=nvme:") + command + "\nFail=status:0,6\n";
}

#define SLOT5_FAULT(entry, after) \
  "[MakerFault0]\nEntry=" entry "\nSlot=5\nFail=status:0x44,0x55\nAfter=" #after "\n"

void NoSwitches(ProductionRunTest&) {}
// The read-back compares, the QC, the lane check and a copy compare of one megabyte after the
// ISP-mode check.
void LaterStepSwitches(ProductionRunTest& test) {
  test.SetConfig("TESTPROCEDURE", "CheckPCIeLane", "1");
  test.SetConfig("TESTPROCEDURE", "DoCopyCompare", "1");
  test.SetConfig("CopyCompare", "RangeType", "1");
  test.SetConfig("CopyCompare", "MB", "1");
  test.SetConfig("TESTPROCEDURE", "DoQC", "1");
  test.SetOption("FUNCTION", "CheckMPInfoAndInfoBlockData", 1);
}

void EfuseSwitches(ProductionRunTest& test) {
  test.SetOption("OPTION", "ShowEfuseSecurity", 1);
  test.SetConfig("TESTPROCEDURE", "DownloadEfuseKey", "1");
  test.SetConfig("TESTPROCEDURE", "ProgramEfuseKey", "1");
  test.SetConfig("TESTPROCEDURE", "ProgramProductionKey", "1");
}
void PsidSwitches(ProductionRunTest& test) {
  test.SetOption("OPTION", "ShowSupportPSID", 1);  // shows the PSID button
  test.SetConfig("PSID", "PSIDCheck", "1");
  test.SetConfig("PSID", "PSIDInfo", "PSID0123456789ABCDEFGHIJKLMNOPQR");
  test.SetConfig("PSID", "MSIDInfo", "MSID0123456789AB");
}

class FailingStepTest : public ProductionRunTest, public ::testing::WithParamInterface<FailingStep> {};

TEST_P(FailingStepTest, OnePortFailsWithTheStepsCodesWhileElevenPass) {
  const FailingStep& c = GetParam();
  c.prepare(*this);
  const std::string fault = std::string(c.fault).starts_with("nvme:") ? VendorFault(c.fault + 5) : c.fault;
  EXPECT_TRUE(RunFromCommandLine(TwelveDrives(fault)).empty());
  EXPECT_EQ(PassCount, 11u);
  EXPECT_EQ(FailCount, 1u) << SummariesText();
  for (int port = 0; port < kUiPortCount; ++port) {
    const PortOutcome outcome = OutcomeOf(port);
    if (port != 5) {
      EXPECT_EQ(outcome.result, kSummaryPass) << port;
      EXPECT_EQ(outcome.step, kStepUpdateDeviceInformation) << port;
      continue;
    }
    EXPECT_EQ(outcome.result, kSummaryFail);
    EXPECT_EQ(outcome.step, c.step);
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(outcome.call, c.call);
    EXPECT_EQ(outcome.returnCode, c.returnCode);
    EXPECT_EQ(LinePortResults[port], c.step);
  }
  const std::vector<std::string> lines = MaskedDayLogLines();
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_TRUE(lines[5].ends_with(platform::Format("%02X%02X(%02X%02X)\t", c.step, c.error, c.call, c.returnCode)))
      << lines[5];
  EXPECT_TRUE(platform::FileExists(InFolder("AA000000000000000006_FAIL.ini")));
  EXPECT_TRUE(platform::FileExists(InFolder("AA000000000000000005_PASS.ini")));
}

INSTANTIATE_TEST_SUITE_P(
    MainFlowSteps, FailingStepTest,
    ::testing::Values(
        FailingStep{"RunMode", NoSwitches, SLOT5_FAULT("QvxPtestCheckRunMode", 0), 0x01, 0x02, 0x01, 0x55},
        FailingStep{"DownloadMpisp", NoSwitches, SLOT5_FAULT("QvxPtestReadDriveInfo", 0), 0x20, 0x25, 0x1D, 0x55},
        FailingStep{"Pretest", NoSwitches, SLOT5_FAULT("QvxPtestSramTest", 0), 0x30, 0x07, 0x06, 0x55},
        FailingStep{"DownloadIsp", NoSwitches, SLOT5_FAULT("QvxPtestDownloadIsp", 0), 0x40, 0x16, 0x16, 0x55},
        FailingStep{"WriteInfoBlock", NoSwitches, SLOT5_FAULT("QvxPtestSaveInfoBlock", 0), 0x50, 0x1B, 0x19, 0x55},
        FailingStep{"WriteMpInfo", NoSwitches, SLOT5_FAULT("QvxPtestWriteMpInfo", 0), 0x51, 0x1C, 0x1A, 0x55},
        FailingStep{"DownloadEfuseKey", EfuseSwitches, "nvme:0xC1:0x85", 0x52, 0x42, 0xF0, 0x00},
        FailingStep{"ProgramEfuseKey", EfuseSwitches, "nvme:0xC0:0x0C", 0x53, 0x43, 0xF0, 0x00},
        FailingStep{"ResetCpu", NoSwitches, SLOT5_FAULT("QvxPtestResetDrive", 0), 0x60, 0x1D, 0x1B, 0x55},
        FailingStep{"CheckIspMode", NoSwitches, SLOT5_FAULT("QvxPtestCheckRunMode", 3), 0x61, 0x1E, 0x01, 0x55},
        FailingStep{"CopyCompare", LaterStepSwitches,
                    "[MakerFault0]\nEntry=QvxNVMeWriteLba\nSlot=5\nFail=status:0x44,0x55\nTimes=0\n", 0x64, 0xA0, 0x24,
                    0x00},
        FailingStep{"CleanCopyCompare", LaterStepSwitches,
                    "[MakerFault0]\nEntry=QvxNVMeFormat\nSlot=5\nFail=status:0x44,0x55\nTimes=0\n", 0x64, 0xA3, 0x00,
                    0x00},
        FailingStep{"SetPsidMsid", PsidSwitches, "nvme:0xC1:0xCC", 0x66, 0x42, 0xF0, 0x00},
        FailingStep{"ProgramProductionFlag", EfuseSwitches, "nvme:0xC0:0x07", 0x54, 0x44, 0xF0, 0x00}),
    [](const ::testing::TestParamInfo<FailingStep>& info) { return std::string(info.param.name); });

}  // namespace
