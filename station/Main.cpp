// The station's program entry: the simulated bench behind the devices, the application, the
// station's windows in their order, the message loop, and the program's end.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string_view>
#include <utility>

#include "device/MessageBoxes.h"
#include "engine/PortWorkerEnd.h"
#include "platform/Clock.h"
#include "platform/DeviceIo.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "sim/Bench.h"
#include "station/CommandLine.h"
#include "station/StationForms.h"
#include "toolkit/Application.h"

namespace {

// The clock of the tests that run the program itself: stepped, at most this much faster than
// real time.
constexpr double kSteppedClockSpeed = 1000.0;

}  // namespace

int main(int argc, char** argv) {
  if (const char* clock = std::getenv("STATION_CLOCK"); clock && std::string_view(clock) == "stepped") {
    platform::SetClockSpeed(kSteppedClockSpeed);
    platform::SetClockMode(platform::ClockMode::Stepped);
  }
  std::string folder;
  try {
    folder = platform::ProgramFolder();
  } catch (const platform::ProgramFolderNotFound& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  // The devices of this build are the simulated bench described beside the program.
  std::string bench = folder + "Bench.ini";
  if (platform::FileExists(bench)) {
    try {
      std::shared_ptr<sim::Machine> machine = sim::LoadBench(bench);
      // Nothing in the program reads what the bench was asked: a day of runs would only fill it.
      machine->Log().SetRecording(false);
      platform::InstallDeviceBackend(std::move(machine));
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s\n", error.what());
      return 1;
    }
  }
  toolkit::Application application(argc, argv);
  UseMessageBoxes();
  KeepCommandLine(argc, argv);
  try {
    CreateStationForms();
    application.Run();
  } catch (...) {
    application.HandleException(std::current_exception());
  }
  // A worker that its run abandoned may still be in a library call on its drive: the program
  // then ends without tearing down the windows, the libraries and the bench under it.
  if (AbandonedWorkerRunning()) {
    std::fflush(nullptr);
    std::_Exit(ProgramExitCode());
  }
  application.DestroyForms();
  return ProgramExitCode();
}
