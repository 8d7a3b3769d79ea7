#pragma once
// The window of an assembly-line station over a bench of plain drives, with the program
// folder's sample System.ini, configuration and run files, ready for a run: the fixture of the
// line-computer link tests.

#include <chrono>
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
 public:
  // Plain drives 1 to count beside the system disk.
  static std::string PlainDrives(int count) {
    std::string bench = DiskSection(0, "Kind=SystemDisk\n");
    for (int n = 1; n <= count; ++n) {
      bench += DiskSection(n, "Kind=NvmeMiniport\nSerial=LINE" + std::to_string(n) + "\n");
    }
    return bench;
  }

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

  TMainForm& Show(int drives) {
    UseBench(PlainDrives(drives));
    TMainForm& form = CreateForms();
    ShowMainForm();
    return form;
  }

  // Lets the window's messages run until the condition holds; false once a minute of station
  // time and ten seconds of real time have both passed. What the line's far end sends and takes
  // goes through the host, and while the station waits on it the stepped clock runs up to 1000
  // times faster than real time: a minute of station time alone can be over in well under a
  // second, before the bytes have come through a busy host.
  static bool RunUntil(const std::function<bool()>& condition) {
    const auto realEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!RunMessagesUntil(condition)) {
      if (std::chrono::steady_clock::now() > realEnd) return false;
    }
    return true;
  }

  // The workers report through the main thread, so it keeps the messages flowing meanwhile.
  static void WaitForRunEnd() {
    RunUntil([] { return RunningPorts() == 0; });
  }
};

}  // namespace test_support
