// The station's program entry: the simulated bench behind the devices, the application, the
// station's windows in their order, and the message loop.

#include <cstdio>
#include <exception>

#include "platform/DeviceIo.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "sim/Bench.h"
#include "station/CommandLine.h"
#include "station/StationForms.h"
#include "toolkit/Application.h"

int main(int argc, char** argv) {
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
      platform::InstallDeviceBackend(sim::LoadBench(bench));
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s\n", error.what());
      return 1;
    }
  }
  toolkit::Application application(argc, argv);
  KeepCommandLine(argc, argv);
  try {
    CreateStationForms();
    application.Run();
  } catch (...) {
    application.HandleException(std::current_exception());
  }
  application.DestroyForms();
  return 0;
}
