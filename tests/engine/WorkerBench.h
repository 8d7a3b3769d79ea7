#pragma once
// The bench of the worker tests: drives of the served controller on the maker's miniport, the
// maker stand-ins loaded and bound with their drive list open, the drives bound to the
// controller objects and mapped onto the UI ports in order, and the run's mutexes. Contexts are
// cleared before and after each test (after a worker left behind has ended), with the run-state
// globals the workers touch.

#include <memory>
#include <string>
#include "tests/support/TestEnvironment.h"
#include <vector>

#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/CommonServices.h"
#include "device/DriveScan.h"
#include "device/MessageFunctions.h"
#include "device/PortMap.h"
#include "engine/InitQvxDiskThread.h"
#include "engine/MPFileStore.h"
#include "engine/PortMPContext.h"
#include "engine/PortWorkers.h"
#include "engine/RunState.h"
#include "engine/VendorLibraries.h"
#include "engine/VendorLibraryScan.h"
#include "engine/WorkMemory.h"
#include "tests/support/AbandonedWorkers.h"
#include "tests/support/RecordingPortDisplay.h"
#include "tests/support/StandInLibraries.h"
#include "tests/support/bench/BenchTest.h"

namespace engine_test {

// `count` drives on the maker's miniport, disks 1 to count, each with its serial "DRIVE<n>"
// and the keys given; a system disk beside them.
inline std::string MiniportDrives(int count, const std::string& keys = "") {
  std::string bench = "[Disk0]\nKind=SystemDisk\n";
  for (int n = 1; n <= count; ++n) {
    bench += "[Disk" + std::to_string(n) + "]\nKind=NvmeMiniport\nSerial=DRIVE" + std::to_string(n) + "\n" + keys;
  }
  return bench;
}

// A context as the main window's first show leaves it: zero, with its port and port-map entry.
inline void ClearContext(PortMPContext& context, int port) {
  FreeMemory(context);
  context.~PortMPContext();
  new (&context) PortMPContext();
  context.UiPortIndex = static_cast<uint32_t>(port);
  context.PortMapEntry = &PortMap[port];
}

inline void ClearRunState() {
  for (auto& worker : PortThreads) worker.reset();
  for (int port = 0; port < kUiPortCount; ++port) {
    ClearContext(PortMPContexts[port], port);
    PortMap[port] = PortMapEntry{};
  }
  RunningPortMask = 0;
  TotalTestCount = 0;
  AutoRunMode = 0;
  TestResultFolder.clear();
}

class WorkerBenchTest : public test_support::BenchTest {
 protected:
  WorkerBenchTest() : pretest_(kPretestLibraryName), command_(kCommandLibraryName) {
    SystemIniSetting = __SYSTEM_INI{};
    CreateRunMutexes();
    ClearRunState();
  }
  ~WorkerBenchTest() override {
    test_support::EndAbandonedWorkers();
    ClearRunState();
    FreeVendorLibraries();
    for (QV5813RN& controller : ControllerObjects) controller.Detach();
    AppDir.clear();
  }

  // The bench installed, the libraries loaded (their open lists the drives), the drives bound
  // and mapped onto ports 0 to n-1, and the program folder with its trace folder the test's.
  void UseDrives(const std::string& bench) {
    UseBench(bench);
    AppDir = test_support::BuiltProgramFolder();
    ASSERT_TRUE(LoadVendorLibraries(ShowOperatorMessage));
    const int bound = ScanNvmeDevices(false);
    for (int port = 0; port < bound; ++port) PortMap[port].Controller = &ControllerObjects[port];
    AppDir = Folder();
    ForceDirectories(AppDir + "Log File/Trace");
    TestResultFolder = AppDir + "TestResult/Run";
    ForceDirectories(TestResultFolder + "/Fail");
    pretest_.ClearCalls();
  }

  // A worker on the port's context with library handle slot `port` and a snapshot of the
  // station's records now, not yet resumed.
  std::unique_ptr<InitQvxDiskThread> MakeWorker(int port) {
    auto worker = std::make_unique<InitQvxDiskThread>(display_);
    PortMPContext& context = PortMPContexts[port];
    context.HandleSlot = &DriveHandleInfo.slots[port];
    worker->SetPortContext(&context);
    worker->SetRunSnapshot(TakeRunSnapshot(PortBit(port)));
    return worker;
  }
  // Runs the worker to its end, its port's bit set and the records taken as the run start
  // sets and takes them.
  void RunToEnd(InitQvxDiskThread& worker) {
    RunningPortMask |= PortBit(worker.Port());
    worker.SetRunSnapshot(TakeRunSnapshot(RunningPortMask));
    worker.Resume();
    ASSERT_TRUE(worker.WaitFor(platform::INFINITE));
  }

  test_support::StandInLibrary pretest_;
  test_support::StandInLibrary command_;
  test_support::RecordingPortDisplay display_;
};

// The bench of a flow step's tests: workers on the ports, the step run on a thread of its own
// as the port's worker runs it (on the station's records as they are when it starts), and the
// pretest library's calls of each port.
class WorkerStepBenchTest : public WorkerBenchTest {
 protected:
  WorkerStepBenchTest() { MPParameter = _TestProcedureStruct{}; }
  ~WorkerStepBenchTest() override {
    NextCase();
    MPParameter = _TestProcedureStruct{};
  }

  // The ports of the case before cleared away.
  void NextCase() {
    for (auto& worker : workers_) worker.reset();
    ClearRunState();
  }
  bool RunStep(bool (*step)(InitQvxDiskThread&), int port) {
    workers_[port]->SetRunSnapshot(TakeRunSnapshot(PortBit(port)));
    bool passed = false;
    test_support::RunOnStationThreads(1, [&](int) { passed = step(*workers_[port]); });
    return passed;
  }
  // The pretest entries called on the port's slot, and the calculations (no slot) among them.
  std::vector<std::string> CallsOf(int port) const {
    std::vector<std::string> calls;
    for (const MakerCallRecord& call : pretest_.Calls()) {
      if (call.slot == port || call.slot == -1) calls.emplace_back(call.entry);
    }
    return calls;
  }

  std::unique_ptr<InitQvxDiskThread> workers_[kUiPortCount];
};

}  // namespace engine_test
