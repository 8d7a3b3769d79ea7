#pragma once
// The window of an assembly-line station over a bench of plain drives, with the program
// folder's sample System.ini, configuration and run files, ready for a run: the fixture of the
// line-computer link tests.

#include <filesystem>
#include <functional>
#include <string>

#include "config/SystemIni.h"
#include "engine/PortWorkers.h"
#include "engine/RunState.h"
#include "platform/SerialPort.h"
#include "tests/support/MainFormTest.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/bench/FixtureBenches.h"
#include "toolkit/Application.h"

namespace test_support {

class LineComputerBench : public MainFormTest {
 protected:
  LineComputerBench() {
    namespace fs = std::filesystem;
    for (const char* folder : {"Firmware", "Tables", "DriveSetting", "FlashDB", "Config"}) {
      fs::copy(fs::path(BuiltProgramFolder()) / folder, InFolder(folder),
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    fs::copy_file(BuiltProgramFolder() + "System.ini", InFolder("System.ini"));
  }
  ~LineComputerBench() override {
    WaitForRunEnd();
    toolkit::Application::Instance().DestroyForms();
    for (auto& worker : PortThreads) worker.reset();
    IspImageSize = IspCore1Size = 0;
    platform::SetSerialPortMap("");
  }

  // Plain drives 1 to count beside the system disk.
  static std::string PlainDrives(int count) {
    std::string bench = DiskSection(0, "Kind=SystemDisk\n");
    for (int n = 1; n <= count; ++n) {
      bench += DiskSection(n, "Kind=NvmeMiniport\nSerial=LINE" + std::to_string(n) + "\n");
    }
    return bench;
  }

  TMainForm& Show(int drives) {
    UseBench(PlainDrives(drives));
    TMainForm& form = CreateForms();
    ShowMainForm();
    return form;
  }

  // Lets the window's messages run until the condition holds.
  static bool RunUntil(const std::function<bool()>& condition) { return RunMessagesUntil(condition); }

  // The workers report through the main thread, so it keeps the messages flowing meanwhile.
  static void WaitForRunEnd() {
    RunUntil([] { return RunningPorts() == 0; });
  }
};

}  // namespace test_support
