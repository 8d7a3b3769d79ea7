#pragma once
// The fixture of tests that create the station's windows as the program entry does
// (CreateStationForms): a fresh program folder with the layouts and the maker stand-ins of the
// build, the System.ini, configurations and bench that the test writes, the command line it
// gives, and the station's run-state globals as at program start; at its end a worker that a
// run left behind is ended before anything is torn down. Header only: the station's test
// executable links it.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/SystemIni.h"
#include "config/TestProcedure.h"
#include "device/CommonServices.h"
#include "device/DriveScan.h"
#include "device/PlxDriver.h"
#include "device/PortMap.h"
#include "device/TesterBoards.h"
#include "engine/MPFileStore.h"
#include "engine/PretestReport.h"
#include "engine/RunState.h"
#include "engine/VendorLibraries.h"
#include "platform/DeviceIo.h"
#include "sim/Bench.h"
#include "station/CommandLine.h"
#include "station/StationForms.h"
#include "station/TMainForm.h"
#include "tests/support/AbandonedWorkers.h"
#include "tests/support/StandInLibraries.h"
#include "tests/support/toolkit/ToolkitTest.h"
#include "toolkit/Application.h"

namespace test_support {

class MainFormTest : public ToolkitTest {
 protected:
  MainFormTest() {
    ResetStation();
    for (const char* library : {kPretestLibraryName, kCommandLibraryName}) {
      std::filesystem::create_directories(std::filesystem::path(InFolder(library)).parent_path());
      std::filesystem::create_symlink(BuiltProgramFolder() + library, InFolder(library));
    }
  }
  ~MainFormTest() override {
    // A worker left behind in a bench command that hangs ends once the bench answers.
    if (machine_) machine_->Faults().ReleaseHangs();
    EndAbandonedWorkers();
    toolkit::Application::Instance().DestroyForms();
    FreeVendorLibraries();
    ResetStation();
    platform::InstallDeviceBackend(nullptr);
    AppDir.clear();
  }

  // Builds the bench from its description (sim/README.md) and installs it.
  sim::Machine& UseBench(const std::string& description) {
    WriteFile("Bench.ini", description);
    machine_ = sim::LoadBench(InFolder("Bench.ini"));
    platform::InstallDeviceBackend(machine_);
    return *machine_;
  }

  // A program folder without the maker's libraries.
  void RemoveStandIns() const {
    for (const char* library : {kPretestLibraryName, kCommandLibraryName}) std::filesystem::remove(InFolder(library));
  }

  // Creates the station's windows with these arguments after the program's name.
  TMainForm& CreateForms(std::vector<std::string> arguments = {}) {
    KeepCommandLine(std::move(arguments));
    CreateStationForms();
    return *MainForm;
  }

  // Shows the main window as the message loop does, and lets its pending messages run.
  void ShowMainForm() {
    MainForm->Show();
    toolkit::Application::Instance().ProcessMessages();
  }

 private:
  void ResetStation() {
    AppDir = Folder();
    KeepCommandLine({});
    SystemIniSetting = __SYSTEM_INI{};
    MPParameter.Clear();
    ClearMPFileStore();
    DailyLogPath.clear();
    FreeRdtResultMemory();
    ReleaseTesterBoards();
    // The switch records of the last bridge-driver read (the tester type).
    std::fill(std::begin(BridgeSwitchInfos), std::end(BridgeSwitchInfos), platform::BridgeSwitchInfo{});
    StartupFailed = 0;
    FirstShowDone = 0;
    AutoRunMode = 0;
    NoCloseAfterRun = 0;
    std::fill(std::begin(PortMap), std::end(PortMap), PortMapEntry{});
    SelectedPortMask = 0;
    CurrentPortMask = 0;
    ScannedPortMask = 0;
    RunningPortMask = 0;
    for (QV5813RN& controller : ControllerObjects) controller.Detach();
    AspiDeviceList.ResetAll();
    UsbBridgeMode = 0;
    ThreadMapMutex = ThreadLedMutex = ThreadFormatMutex = platform::NamedMutex{};
  }

  std::shared_ptr<sim::Machine> machine_;
};

}  // namespace test_support
