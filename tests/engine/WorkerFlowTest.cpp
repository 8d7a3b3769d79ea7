// The worker on the bench running the frame of the main flow (every optional group off):
// the pass, each failure of the frame's steps with its codes, a stop request, the work memory
// that runs out, the device lines, the operator page's compact result and the trace file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/InitCardFlow.h"
#include "engine/StepCodes.h"
#include "engine/WorkerFlows.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "tests/engine/WorkerBench.h"
#include "tests/support/Golden.h"
#include "tests/support/OutOfMemory.h"

namespace {

using engine_test::MiniportDrives;
using test_support::EntryFault;

class WorkerFlowTest : public engine_test::WorkerBenchTest {
 protected:
  // What the port's display got of one kind, in order.
  template <class T>
  std::vector<T> Shown(int port) const { return display_.ShownOfKind<T>(port); }
  std::vector<std::string> PretestCalls() const { return pretest_.CalledEntries(); }
};

TEST_F(WorkerFlowTest, FrameOfTheMainFlowPasses) {
  UseDrives(MiniportDrives(1, "Model=QV5813 Test Drive\nFirmware=FW000001\nCapacity=1953525168\n"));
  auto worker = MakeWorker(0);
  RunToEnd(*worker);

  const PortMPContext& context = PortMPContexts[0];
  EXPECT_TRUE(worker->Result);
  EXPECT_EQ(context.MajorStepCode, kStepUpdateDeviceInformation);
  EXPECT_EQ(context.SubErrorCode | context.DllApiCode | context.DllStatus | context.DllReturnCode, 0);
  EXPECT_EQ(context.PortReportRecord.FinalResult, 1u);
  EXPECT_EQ(worker->DriveRunMode, 2);
  EXPECT_EQ(context.Running, 0);
  EXPECT_EQ(context.Finished, 1);
  EXPECT_EQ(RunningPortMask, 0u);
  EXPECT_NE(context.PortReportRecord.EndTime.wYear, 0);
  for (uint8_t* buffer : context.WorkBuffers) EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(PretestCalls(), (std::vector<std::string>{"QvxPtestCheckRunMode", "QVXGetHXPtestDllVersion",
                                                      "QvxNVMeIdentifyDevice", "QvxPtestReadDriveInfo",
                                                      "QvxPtestCheckRunMode", "QvxPtestReadDriveInfo"}));
  EXPECT_EQ(platform::FileSize(TestResultFolder + "/Port0_StatusTable.bin"), 1024000);

  // No step of the frame shows a status, only the result line at its end; the device lines
  // come from the drive.
  const std::vector<PortStatus> statuses = Shown<PortStatus>(0);
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_TRUE(statuses[0].Text.starts_with("Pass! Firmware : ")) << statuses[0].Text;
  EXPECT_EQ(statuses[0].Progress, 100);
  const std::vector<DeviceInformation> lines = Shown<DeviceInformation>(0);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].DeviceLabel, "[Port0]FW Rev:FW000001\rMN:QV5813 Test Drive" + std::string(23, ' ') + "\rSN:DRIVE1" +
                                      std::string(14, ' '));
  EXPECT_EQ(lines[0].DeviceButtonCaption, "QV5813 Tes\n\rDisk0:1000GB\n\r ");
  EXPECT_EQ(lines[0].Mode, (DeviceInformation::RunMode{"ISP", PortColor::Black}));
  EXPECT_TRUE(Shown<CompactResult>(0).empty());
}


TEST_F(WorkerFlowTest, EachFailureOfTheFrameEndsTheFlowWithItsCodes) {
  struct Case {
    const char* what;
    const char* failingEntry;  // null: none
    uint32_t after;            // calls of it that pass first
    bool stopRequested;
    uint8_t step, error, api, status0, status1;
    bool passed;
  } cases[] = {
      {"run mode", "QvxPtestCheckRunMode", 0, false, 0x01, 0x02, 0x01, 0x06, 0x01, false},
      {"stop", nullptr, 0, true, 0xF0, 0x90, 0x00, 0x00, 0x00, false},
      // The device lines' own failures leave the flow passed.
      {"identify", "QvxNVMeIdentifyDevice", 0, false, 0x63, 0x24, 0x1C, 0x03, 0x02, true},
      {"drive information", "QvxPtestReadDriveInfo", 0, false, 0x63, 0x25, 0x1D, 0x04, 0x00, true},
      {"run mode of the device lines", "QvxPtestCheckRunMode", 1, false, 0x63, 0x02, 0x01, 0x05, 0x07, true},
  };
  UseDrives(MiniportDrives(1));
  for (const Case& test : cases) {
    engine_test::ClearContext(PortMPContexts[0], 0);
    pretest_.ClearFaults();
    pretest_.ClearCalls();
    if (test.failingEntry) {
      pretest_.AddFault(EntryFault(test.failingEntry, -1, kMakerFaultFail, test.status0, test.status1, 0, test.after));
    }
    auto worker = MakeWorker(0);
    worker->StopRequest = test.stopRequested;
    RunToEnd(*worker);
    const PortMPContext& context = PortMPContexts[0];
    EXPECT_EQ(worker->Result, test.passed) << test.what;
    EXPECT_EQ(context.MajorStepCode, test.step) << test.what;
    EXPECT_EQ(context.SubErrorCode, test.error) << test.what;
    EXPECT_EQ(context.DllApiCode, test.api) << test.what;
    EXPECT_EQ(context.DllStatus, test.status0) << test.what;
    EXPECT_EQ(context.DllReturnCode, test.status1) << test.what;
    EXPECT_EQ(context.PortReportRecord.FinalResult, test.passed ? 1u : 2u) << test.what;
    EXPECT_EQ(context.Finished, 1) << test.what;
    // The closing sequence ran on every path: the drive information read last, the dump
    // under the outcome's name, the memory freed.
    EXPECT_EQ(pretest_.CalledEntries().back(), "QvxPtestReadDriveInfo") << test.what;
    EXPECT_TRUE(platform::FileExists(test.passed ? TestResultFolder + "/Port0_StatusTable.bin"
                                                 : TestResultFolder + "/Fail/Port0_Fail__StatusTable.bin"))
        << test.what;
    for (uint8_t* buffer : context.WorkBuffers) EXPECT_EQ(buffer, nullptr) << test.what;
    platform::DeleteFile(TestResultFolder + "/Port0_StatusTable.bin");
  }
}

TEST_F(WorkerFlowTest, AStopRequestIsSeenOnlyAtTheStopCheck) {
  UseDrives(MiniportDrives(1));
  auto worker = MakeWorker(0);
  worker->StopRequest = true;
  RunToEnd(*worker);
  // No drive command of the flow ran: only the closing read of the drive information.
  EXPECT_EQ(pretest_.CalledEntries(), std::vector<std::string>{"QvxPtestReadDriveInfo"});
  EXPECT_TRUE(Shown<DeviceInformation>(0).empty());
}

TEST_F(WorkerFlowTest, WorkMemoryThatRunsOutFailsThePortWithItsCode) {
  struct Case {
    size_t failingFrom;
    bool statusTable;  // the status table was had, so the closing steps can use it
  } cases[] = {{4000000, true}, {0, false}};
  UseDrives(MiniportDrives(1));
  for (const Case& test : cases) {
    engine_test::ClearContext(PortMPContexts[0], 0);
    pretest_.ClearCalls();
    auto worker = MakeWorker(0);
    {
      test_support::ScopedOutOfMemory outOfMemory(test.failingFrom);
      RunToEnd(*worker);
    }
    const PortMPContext& context = PortMPContexts[0];
    EXPECT_FALSE(worker->Result);
    EXPECT_EQ(context.MajorStepCode, kStepInitMemory);
    EXPECT_EQ(context.SubErrorCode, kErrorInitMemory);
    EXPECT_EQ(context.DllApiCode, 0);
    for (uint8_t* buffer : context.WorkBuffers) EXPECT_EQ(buffer, nullptr);
    // Without a status table no library call is made at all.
    EXPECT_EQ(pretest_.CalledEntries(),
              test.statusTable ? std::vector<std::string>{"QvxPtestReadDriveInfo"} : std::vector<std::string>{});
    EXPECT_EQ(platform::FileExists(TestResultFolder + "/Fail/Port0_Fail__StatusTable.bin"), test.statusTable);
    platform::DeleteFile(TestResultFolder + "/Fail/Port0_Fail__StatusTable.bin");
  }
  // Each run: the step's own status, then the result line.
  const PortStatus failed{5, "Init Memory Fail", PortColor::Red};
  const PortStatus result{0, "Init Memory Fail(01)/(01) Malloc MEM Fail", PortColor::Red};
  EXPECT_EQ(Shown<PortStatus>(0), (std::vector<PortStatus>{failed, result, failed, result}));
}

TEST_F(WorkerFlowTest, FailedCapacityReadShowsNoSize) {
  UseDrives(MiniportDrives(1, "Model=QV5813 Test Drive\nSerial=SERIAL9999999\n"));
  // The library's Identify passes; the namespace's Identify after it fails.
  Bench().Faults().Add(sim::FaultRule{.layer = sim::Layer::Nvme, .code = 0x06, .after = 1, .times = 0,
                                      .kind = sim::FaultKind::NvmeStatus, .sc = 2});
  auto worker = MakeWorker(0);
  RunToEnd(*worker);
  EXPECT_EQ(Shown<DeviceInformation>(0).back().DeviceButtonCaption, "QV5813 Tes\n\rDisk0:0GB\n\r ");
}

TEST_F(WorkerFlowTest, DeviceLinesFromTheRunsDataAndByTesterType) {
  struct Case {
    uint32_t testerType;
    const char* label;
    const char* button;
  } cases[] = {
      {12, "[Port2]FW Rev:FWREV001\rMN:Model From Page\rSN:SN0001", "Model From\n\rDisk2:1GB\n\r "},
      {4, "[Port1]FW Rev:FWREV001\rMN:Model From Page\rSN:SN0001", "Model From\n\rDisk1:1GB\n\r "},
  };
  // An RDT firmware in ISP mode; the library's version read fails, so the identity is the run's.
  UseDrives(MiniportDrives(2, "RunMode=2\nIspVersion=Q1000-RDT\n"));
  pretest_.AddFault(EntryFault("QVXGetHXPtestDllVersion", -1, kMakerFaultFail));
  for (const Case& test : cases) {
    engine_test::ClearContext(PortMPContexts[1], 1);
    PortMPContext& context = PortMPContexts[1];
    context.TesterType = test.testerType;
    std::strcpy(context.FwRevisionText, "FWREV001");
    std::strcpy(context.ModelText, "Model From Page");
    std::strcpy(context.SerialText, "SN0001");
    auto worker = MakeWorker(1);
    RunToEnd(*worker);
    const DeviceInformation lines = Shown<DeviceInformation>(1).back();
    EXPECT_EQ(lines.DeviceLabel, test.label);
    EXPECT_EQ(lines.DeviceButtonCaption, test.button);
    EXPECT_EQ(lines.Mode, (DeviceInformation::RunMode{"RDT", PortColor::Blue}));
  }
}

TEST_F(WorkerFlowTest, OperatorPageShowsOnlyTheCompactResult) {
  UseDrives(MiniportDrives(1));
  SystemIniSetting.StatusBinSize = 0;
  struct Case {
    const char* failingEntry;
    size_t memoryFrom;  // SIZE_MAX: enough
    CompactResult expected;
  } cases[] = {
      {nullptr, SIZE_MAX, {"Pass", PortColor::Green, PortColor::Lime}},
      {"QvxPtestCheckRunMode", SIZE_MAX, {"Error: 1/ 2", PortColor::White, PortColor::Red}},
      {nullptr, 4000000, {"Error: 1/ 1", PortColor::White, PortColor::Red}},
  };
  for (const Case& test : cases) {
    engine_test::ClearContext(PortMPContexts[0], 0);
    PortMPContexts[0].KMBMPMode = 1;
    pretest_.ClearFaults();
    if (test.failingEntry) pretest_.AddFault(EntryFault(test.failingEntry, -1, kMakerFaultFail));
    auto worker = MakeWorker(0);
    {
      std::optional<test_support::ScopedOutOfMemory> outOfMemory;
      if (test.memoryFrom != SIZE_MAX) outOfMemory.emplace(test.memoryFrom);
      RunToEnd(*worker);
    }
    EXPECT_EQ(Shown<CompactResult>(0).back(), test.expected);
  }
  EXPECT_TRUE(Shown<PortStatus>(0).empty());  // not even "Init Memory Fail"
}

TEST_F(WorkerFlowTest, TraceOfTheFrameWithTheMaskedPsid) {
  UseDrives(MiniportDrives(1));
  for (int run = 0; run < 2; ++run) {
    engine_test::ClearContext(PortMPContexts[0], 0);
    PortMPContext& context = PortMPContexts[0];
    context.EnableDebugLog = 1;
    std::strcpy(context.SerialText, "SN000123");
    std::strcpy(context.PsidText, "PSID0123456789ABCDEF0123456789AB");
    auto worker = MakeWorker(0);
    RunToEnd(*worker);
  }
  const platform::SystemTime today = platform::GetLocalTime();
  const std::string path = platform::Format("%sLog File/Trace/%04d%02d%02d_Port0_Trace.txt", AppDir.c_str(), today.wYear,
                                            today.wMonth, today.wDay);
  // Two runs of one day: one header, the second run's lines appended.
  EXPECT_TRUE(test_support::MatchesGolden(platform::ReadTextFile(path).value_or(""), "engine/traces/MainFrame.txt"));
}

// The automatic run of the Halvard mode: each port's main flow appends its line to the result
// file, also when the ports end at the same time; the run start clears the file.
TEST_F(WorkerFlowTest, EachPortOfAnAutomaticRunLeavesItsLineInTheResultFile) {
  UseDrives(MiniportDrives(3));
  WriteFile("InitCardResult.log", "Success");
  ClearAutoRunResult();
  AutoRunMode = 1;
  pretest_.AddFault(EntryFault("QvxPtestCheckRunMode", 1, kMakerFaultFail, 0x06, 0x01, 0, 0, 1));
  std::vector<std::unique_ptr<InitQvxDiskThread>> workers;
  for (int port = 0; port < 3; ++port) {
    PortMPContexts[port].Halvard = 1;
    workers.push_back(MakeWorker(port));
    RunningPortMask |= PortBit(port);
  }
  for (auto& worker : workers) worker->Resume();
  for (auto& worker : workers) ASSERT_TRUE(worker->WaitFor(platform::INFINITE));
  const std::string text = ReadFile("InitCardResult.log");
  std::vector<std::string> lines;
  for (std::string_view line : platform::SplitLines(text)) lines.emplace_back(line);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"Port0:Success", "Port1:Fail", "Port2:Success"}));
}

TEST_F(WorkerFlowTest, NoTraceWithoutTheDebugLog) {
  UseDrives(MiniportDrives(1));
  auto worker = MakeWorker(0);
  RunToEnd(*worker);
  EXPECT_TRUE(platform::ListFolder(AppDir + "Log File/Trace").empty());
  EXPECT_TRUE(worker->TracePath.empty());
}

TEST(WorkerFlowSelectionTest, FirstSetRunModeChoosesTheFlow) {
  struct Case {
    uint8_t PortMPContext::*set[2];
    WorkerFlow expected;
  } cases[] = {
      {{nullptr, nullptr}, WorkerFlow::Main},
      {{&PortMPContext::ReadRdtResultRun, &PortMPContext::QcRunMode}, WorkerFlow::RdtResultRead},
      {{&PortMPContext::QcRunMode, &PortMPContext::DoClearSmart}, WorkerFlow::QcOnly},
      {{&PortMPContext::DoClearSmart, &PortMPContext::DownloadSPI}, WorkerFlow::ClearSmart},
      {{&PortMPContext::DoEraseSysBlock, &PortMPContext::FfuRunMode}, WorkerFlow::EraseSystemBlock},
      {{&PortMPContext::FfuRunMode, &PortMPContext::DownloadSPI}, WorkerFlow::FirmwareUpdate},
      {{&PortMPContext::DownloadSPI, &PortMPContext::DoPretest}, WorkerFlow::SpiDownload},
      {{&PortMPContext::DoPretest, &PortMPContext::ProgramISP}, WorkerFlow::Main},
  };
  auto context = std::make_unique<PortMPContext>();
  for (const Case& test : cases) {
    engine_test::ClearContext(*context, 0);
    for (auto field : test.set) {
      if (field) (*context).*field = 1;
    }
    EXPECT_EQ(SelectWorkerFlow(*context), test.expected);
  }
}

}  // namespace
