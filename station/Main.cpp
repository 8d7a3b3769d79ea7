// The station's program entry.

#include <cstdio>
#include <exception>

#include "platform/DeviceIo.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "sim/Bench.h"

int main() {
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
  std::printf("NVMe production station, program folder %s\n", platform::ProgramFolder().c_str());
  return 0;
}
