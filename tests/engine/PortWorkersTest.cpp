// The run start's engine part on the bench: twelve workers created suspended that start only
// together, each on its own port's context and handle slot; the ports left out; the end order
// of every worker under the run's mutexes; the indicator each port sets on the fixture; the
// run options copied from their sources; and the workers that a run's end leaves behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <thread>
#include <variant>

#include "device/TesterBoards.h"
#include "tests/support/bench/FixtureBenches.h"
#include "engine/PortWorkerEnd.h"
#include "tests/engine/WorkerBench.h"

namespace {

using engine_test::MiniportDrives;

class PortWorkersTest : public engine_test::WorkerBenchTest {
 protected:
  void CreateWorkers(int ports) {
    for (int port = 0; port < ports; ++port) {
      ASSERT_TRUE(CreatePortWorker(port, &DriveHandleInfo.slots[port], display_)) << port;
    }
  }
  // Workers on ports 0 and 1 of `drives` drives, started; back once port 0 has ended and port 1's
  // run-mode check hangs.
  void StartWithPortOneHanging(int drives) {
    UseDrives(MiniportDrives(drives));
    pretest_.AddFault(test_support::EntryFault("QvxPtestCheckRunMode", 1, kMakerFaultHang));
    CreateWorkers(2);
    ResumePortWorkers();
    ASSERT_TRUE(PortThreads[0]->WaitFor(platform::INFINITE));
    while (pretest_.HangingCalls() == 0) platform::Sleep(1);
  }
  void WaitForAll() {
    for (auto& worker : PortThreads) {
      if (worker) {
        ASSERT_TRUE(worker->WaitFor(platform::INFINITE));
      }
    }
  }
};

TEST_F(PortWorkersTest, TwelveWorkersStartTogetherEachOnItsOwnPort) {
  UseDrives(MiniportDrives(12));
  CreateWorkers(kUiPortCount);
  // All set up and none has run: no drive was touched, no context is running.
  EXPECT_EQ(RunningPortMask, 0xFFFu);
  EXPECT_EQ(TotalTestCount, 12u);
  EXPECT_TRUE(pretest_.CalledEntries().empty());
  for (int port = 0; port < kUiPortCount; ++port) {
    EXPECT_FALSE(PortThreads[port]->Started());
    EXPECT_EQ(PortMPContexts[port].HandleSlot, &DriveHandleInfo.slots[port]);
    EXPECT_EQ(PortMPContexts[port].PortReportRecord.PortIndex, static_cast<uint32_t>(port));
    EXPECT_NE(PortMPContexts[port].PortReportRecord.StartTime.wYear, 0);
  }

  ResumePortWorkers();
  WaitForAll();
  EXPECT_EQ(RunningPorts(), 0u);
  for (int port = 0; port < kUiPortCount; ++port) {
    EXPECT_TRUE(PortThreads[port]->Result) << port;
    EXPECT_EQ(PortMPContexts[port].Finished, 1) << port;
    // Each port's device lines name the drive of its own handle slot.
    // The device lines, then the result line.
    const auto shown = display_.ShownOn(port);
    ASSERT_EQ(shown.size(), 2u) << port;
    const std::string& label = std::get<DeviceInformation>(shown[0]).DeviceLabel;
    EXPECT_NE(label.find("SN:DRIVE" + std::to_string(port + 1) + " "), std::string::npos) << label;
  }
}

TEST_F(PortWorkersTest, PortsWithoutAnOpenHandleSlotGetNoWorker) {
  UseDrives(MiniportDrives(2));
  EXPECT_FALSE(CreatePortWorker(0, nullptr, display_));
  EXPECT_FALSE(CreatePortWorker(0, &DriveHandleInfo.slots[2], display_));  // beyond the open's two drives
  EXPECT_EQ(PortThreads[0], nullptr);
  EXPECT_EQ(RunningPortMask, 0u);
  EXPECT_EQ(TotalTestCount, 0u);

  // An RDT read is no test of its own: the port runs uncounted.
  PortMPContexts[1].ReadRdtResultRun = 1;
  EXPECT_TRUE(CreatePortWorker(1, &DriveHandleInfo.slots[1], display_));
  EXPECT_EQ(TotalTestCount, 0u);
  EXPECT_EQ(RunningPortMask, 0x2u);
}

TEST_F(PortWorkersTest, AWorkerWithoutItsBitIsDroppedUnrun) {
  UseDrives(MiniportDrives(2));
  CreateWorkers(2);
  RunningPortMask &= ~1u;
  ResumePortWorkers();
  WaitForAll();
  EXPECT_EQ(PortThreads[0], nullptr);
  ASSERT_NE(PortThreads[1], nullptr);
  EXPECT_EQ(PortMPContexts[0].Finished, 0);
  EXPECT_EQ(PortMPContexts[1].Finished, 1);
}

TEST_F(PortWorkersTest, APortWhoseBitIsClearHasSetItsIndicatorAndFinished) {
  UseDrives(MiniportDrives(12));
  CreateWorkers(kUiPortCount);
  // Half the ports are stopped at once, so ends come at different times.
  for (int port = 0; port < kUiPortCount; port += 2) PortThreads[port]->StopRequest = true;
  ResumePortWorkers();
  uint32_t seen = 0;
  while (seen != 0xFFFu) {
    {
      platform::NamedMutexLock lock(ThreadMapMutex);
      for (int port = 0; port < kUiPortCount; ++port) {
        const uint32_t bit = PortBit(port);
        if ((seen & bit) || (RunningPortMask & bit)) continue;
        seen |= bit;
        EXPECT_EQ(PortMPContexts[port].Finished, 1) << port;
        EXPECT_EQ(PortMPContexts[port].Running, 0) << port;
        EXPECT_EQ(PortThreads[port]->Result.load(), port % 2 == 1) << port;
      }
    }
    platform::Sleep(1);
  }
  WaitForAll();
}

// The indicator of port number UI port + 1 by the device layer's slot rule: on four-slot
// boards port number 4 (UI port 3) lights board 1, slot 4, which is not the port's own slot.
TEST_F(PortWorkersTest, EachPortLightsTheIndicatorOfItsPortNumber) {
  UseDrives(test_support::kFourSlotFixture);
  ReleaseTesterBoards();
  ASSERT_TRUE(InitTesterBoards());
  struct Case {
    uint32_t port;
    int boardDisk;
    uint32_t slot;
  } cases[] = {{0, 20, 1}, {2, 20, 3}, {3, 21, 4}, {6, 21, 7}, {7, 22, 0}, {9, 22, 2}};
  for (const Case& test : cases) {
    for (bool pass : {true, false}) {
      // The port's flow runs on the first drive; a stop request fails it.
      auto context = std::make_unique<PortMPContext>();
      context->UiPortIndex = test.port;
      context->HandleSlot = &DriveHandleInfo.slots[0];
      InitQvxDiskThread worker(display_);
      worker.SetPortContext(context.get());
      worker.SetRunSnapshot(TakeRunSnapshot(PortBit(test.port)));
      worker.StopRequest = !pass;
      worker.Resume();
      ASSERT_TRUE(worker.WaitFor(platform::INFINITE));
      ASSERT_EQ(worker.Result, pass);
      EXPECT_EQ(Bench().Indicator(test.boardDisk, test.slot), pass ? sim::SlotIndicator::Pass : sim::SlotIndicator::Fail)
          << test.port;
    }
  }
  ReleaseTesterBoards();
  ClosePlxDevice();
}

TEST(RunOptionsTest, EachOptionComesFromItsOwnSource) {
  struct Case {
    const char* name;
    std::function<void(__SYSTEM_INI&, _TestProcedureStruct&, RunOptionSources&)> set;
    uint8_t PortMPContext::*field;
  };
  const Case cases[] = {
      {"DoPretest", [](auto&, auto& c, auto&) { c.DoPretest = 1; }, &PortMPContext::DoPretest},
      {"ProgramISP", [](auto&, auto& c, auto&) { c.ProgramISP = 1; }, &PortMPContext::ProgramISP},
      {"DownloadSPI", [](auto&, auto& c, auto&) { c.DownloadSPI = 1; }, &PortMPContext::DownloadSPI},
      {"ProgramRDT", [](auto&, auto& c, auto&) { c.ProgramRDT = 1; }, &PortMPContext::ProgramRDT},
      {"CheckRDTResult", [](auto&, auto& c, auto&) { c.CheckRDTResult = 1; }, &PortMPContext::CheckRDTResult},
      {"CheckTProg", [](auto&, auto& c, auto&) { c.CheckTProg = 1; }, &PortMPContext::CheckTProg},
      {"SetPMIC", [](auto& o, auto&, auto&) { o.SetPMIC = 1; }, &PortMPContext::SetPMIC},
      {"DoNotCheckFlashConfiguration", [](auto& o, auto&, auto&) { o.DoNotCheckFlashConfiguration = 1; },
       &PortMPContext::DoNotCheckFlashConfiguration},
      {"ReadRdtResultRun", [](auto&, auto& c, auto&) { c.ReadRdtResultRun = 1; }, &PortMPContext::ReadRdtResultRun},
      {"DoClearSmart", [](auto& o, auto&, auto&) { o.DoClearSmart = 1; }, &PortMPContext::DoClearSmart},
      {"TestWritePerformance", [](auto&, auto& c, auto&) { c.TestWritePerformance = 1; },
       &PortMPContext::TestWritePerformance},
      {"EnShallowEraseChk", [](auto& o, auto&, auto&) { o.EnShallowEraseChk = 1; }, &PortMPContext::EnShallowEraseChk},
      {"QcRunMode", [](auto&, auto&, auto& s) { s.QcRunMode = 1; }, &PortMPContext::QcRunMode},
      {"DoQC", [](auto&, auto& c, auto&) { c.DoQC = 1; }, &PortMPContext::DoQC},
      {"ShowMoreIDEMA", [](auto& o, auto&, auto&) { o.ShowMoreIDEMA = 1; }, &PortMPContext::ShowMoreIDEMA},
      {"DoCopyCompare", [](auto&, auto& c, auto&) { c.DoCopyCompare = 1; }, &PortMPContext::DoCopyCompare},
      {"CheckPCIeLane", [](auto&, auto& c, auto&) { c.CheckPCIeLane = 1; }, &PortMPContext::CheckPCIeLane},
      {"KeepRDTResult", [](auto&, auto& c, auto&) { c.KeepRDTResult = 1; }, &PortMPContext::KeepRDTResult},
      {"EnableDebugLog", [](auto& o, auto&, auto&) { o.EnableDebugLog = 1; }, &PortMPContext::EnableDebugLog},
      {"DoEraseSysBlock", [](auto& o, auto&, auto&) { o.DoEraseSysBlock = 1; }, &PortMPContext::DoEraseSysBlock},
      {"OnlyCheckB1xSameGrade", [](auto& o, auto&, auto&) { o.OnlyCheckB1xSameGrade = 1; },
       &PortMPContext::OnlyCheckB1xSameGrade},
      {"CheckB1xMix", [](auto& o, auto&, auto&) { o.CheckB1xMix = 1; }, &PortMPContext::CheckB1xMix},
      {"KMBMPMode", [](auto& o, auto&, auto&) { o.KMBMPMode = 1; }, &PortMPContext::KMBMPMode},
      {"Halvard", [](auto& o, auto&, auto&) { o.Halvard = 1; }, &PortMPContext::Halvard},
      {"Brevik", [](auto& o, auto&, auto&) { o.Brevik = 1; }, &PortMPContext::Brevik},
      {"FWAuthentication", [](auto& o, auto&, auto&) { o.FWAuthentication = 1; }, &PortMPContext::FWAuthentication},
      {"DownloadRXMPISP", [](auto&, auto& c, auto&) { c.DownloadRXMPISP = 1; }, &PortMPContext::DownloadRXMPISP},
      {"LoadA2", [](auto& o, auto&, auto&) { o.LoadA2 = 1; }, &PortMPContext::LoadA2},
      {"ShowSmartTemperature", [](auto& o, auto&, auto&) { o.ShowSmartTemperature = 1; },
       &PortMPContext::ShowSmartTemperature},
      {"FfuRunMode", [](auto&, auto&, auto& s) { s.FfuRunMode = 1; }, &PortMPContext::FfuRunMode},
      {"RomCodeTagBound", [](auto& o, auto&, auto&) { o.RomCodeTagBound = 1; }, &PortMPContext::RomCodeTagBound},
      {"SlcTProgSorting", [](auto&, auto& c, auto&) { c.SlcTProgSorting = 1; }, &PortMPContext::SlcTProgSorting},
      {"TlcTProgSorting", [](auto&, auto& c, auto&) { c.TlcTProgSorting = 1; }, &PortMPContext::TlcTProgSorting},
      {"SlcNsPercentageCheck", [](auto&, auto& c, auto&) { c.SlcNsPercentageCheck = 1; },
       &PortMPContext::SlcNsPercentageCheck},
  };
  auto context = std::make_unique<PortMPContext>();
  const auto optionBytes = [&context] {
    std::vector<uint8_t> bytes;
    for (const uint8_t* byte = &context->DoPretest; byte <= &context->SlcNsPercentageCheck; ++byte) {
      if (byte != &context->RomIsA1) bytes.push_back(*byte);
    }
    return bytes;
  };
  for (const Case& test : cases) {
    __SYSTEM_INI options{};
    _TestProcedureStruct config;
    config.Clear();
    RunOptionSources sources{options, config};
    test.set(options, config, sources);
    context->RomIsA1 = 7;  // not a run option: stays
    CopyRunOptionsToPortContext(*context, sources);
    std::vector<uint8_t> bytes = optionBytes();
    EXPECT_EQ((*context).*test.field, 1) << test.name;
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 1), 1) << test.name;
    EXPECT_EQ(context->RomIsA1, 7) << test.name;
  }

  __SYSTEM_INI options{};
  options.RDTResultSize = 200;
  _TestProcedureStruct config;
  config.Clear();
  config.PretestOption = 3;
  config.SLCTProgTime = 800;
  config.TLCTProgTime = 3000;
  config.SlcNsPercentage = 50;
  config.ClearCopyCompare = 1;
  config.MB = 64;
  CopyRunOptionsToPortContext(*context, {options, config, 0, 0, 12});
  EXPECT_EQ(context->PretestOption, 3u);
  EXPECT_EQ(context->TesterType, 12u);
  EXPECT_EQ(context->RDTResultSize, 200u);
  EXPECT_EQ(context->SLCTProgTime, 800u);
  EXPECT_EQ(context->TLCTProgTime, 3000u);
  EXPECT_EQ(context->SlcNsPercentage, 50u);
  EXPECT_EQ(std::memcmp(context->CopyCompareBlock, &config.ClearCopyCompare, sizeof context->CopyCompareBlock), 0);
}

}  // namespace

namespace {

// A worker whose library call hangs on its drive is abandoned at the run's end: its port takes
// part in no run until it has ended, and it is released then with its work memory.
TEST_F(PortWorkersTest, AWorkerThatDoesNotAnswerIsAbandonedUntilItEnds) {
  ASSERT_NO_FATAL_FAILURE(StartWithPortOneHanging(2));

  const uint32_t endStart = platform::GetTickCount();
  EXPECT_TRUE(EndPortWorker(0, endStart).has_value());
  EXPECT_NE(PortThreads[0], nullptr);  // the caller destroys a finished worker
  EXPECT_FALSE(EndPortWorker(1, endStart).has_value());
  EXPECT_EQ(PortThreads[1], nullptr);
  EXPECT_TRUE(AbandonedWorkerRunning(1));
  EXPECT_FALSE(AbandonedWorkerRunning(0));
  EXPECT_FALSE(CreatePortWorker(1, &DriveHandleInfo.slots[1], display_));

  pretest_.ReleaseHangs();
  while (AbandonedWorkerRunning()) platform::Sleep(1);
  for (uint8_t* buffer : PortMPContexts[1].WorkBuffers) EXPECT_EQ(buffer, nullptr);
  EXPECT_TRUE(CreatePortWorker(1, &DriveHandleInfo.slots[1], display_));
}

// The libraries get the address of the port's slot in DriveHandleInfo itself. Once the run's end
// leaves a worker behind, its calls take a slot of its own that holds no drive: the next run's
// drive open, which puts another drive in the port's slot, draws none of them to that drive.
TEST_F(PortWorkersTest, LibraryCallsTakeThePortsSlotUntilTheWorkerIsLeftBehind) {
  ASSERT_NO_FATAL_FAILURE(StartWithPortOneHanging(3));
  int onSlot[2] = {};
  for (const MakerCallRecord& call : pretest_.Calls()) {
    if (call.slot < 0) continue;  // the calculations take no slot
    EXPECT_EQ(call.arguments[0], reinterpret_cast<uint64_t>(&DriveHandleInfo.slots[call.slot])) << call.entry;
    if (call.slot < 2) ++onSlot[call.slot];
  }
  EXPECT_GT(onSlot[0], 1);
  EXPECT_EQ(onSlot[1], 1) << "the run-mode check that hangs";

  ASSERT_FALSE(EndPortWorker(1, platform::GetTickCount()).has_value());
  Bench().SetDiskPresent(1, false);
  ASSERT_NE(ScanDevicesByVendorLibraries(false, ShowOperatorMessage), 0);
  ASSERT_NE(DriveHandleInfo.slots[1], 0u) << "disk 3 is the library's drive 1 now";
  pretest_.ClearCalls();
  Log().Clear();
  pretest_.ReleaseHangs();
  while (AbandonedWorkerRunning()) platform::Sleep(1);
  const std::vector<MakerCallRecord> calls = pretest_.Calls();
  EXPECT_FALSE(calls.empty()) << "the flow's close still calls the library";
  for (const MakerCallRecord& call : calls) {
    EXPECT_EQ(call.slot, -1) << call.entry;
    EXPECT_NE(call.arguments[0], reinterpret_cast<uint64_t>(&DriveHandleInfo.slots[1])) << call.entry;
  }
  EXPECT_TRUE(Log().Entries(sim::Layer::Nvme).empty()) << "nothing reached a drive";
}

}  // namespace
