#pragma once
// The in-process stand-in of the maker's driver-installer tool ("HwSetup.exe"): the simulated
// machine runs it in place of a host program whenever the station starts a file of that name.
// It refuses a file that is not the carried image for the machine's system (ERROR_BAD_EXE_FORMAT),
// records each run with its parameter line and arguments, runs for a set time of station
// milliseconds (its file is in use meanwhile) and, for "restart", "rescan" and "chgproperty",
// has the machine re-enumerate its device tree when it ends.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ShellExecute.h"
#include "sim/CommandLog.h"

namespace sim {

struct InstallerRun {
  std::string program;  // the host path started
  std::string parameters;
  std::vector<std::string> arguments;
  int show = 0;
  uint64_t startTick = 0, endTick = 0;
};

class InstallerTool : public platform::ProgramBackend {
 public:
  // `for64BitSystem` tells which build the machine runs; `reenumerateAt` has the machine
  // re-enumerate its devices when the tick count reaches the given one.
  InstallerTool(CommandLog& log, std::function<bool()> for64BitSystem,
                std::function<void(uint64_t)> reenumerateAt);

  // How long each run takes, in station milliseconds.
  void SetRunMs(uint32_t ms);

  bool Provides(const std::filesystem::path& program) override;
  std::unique_ptr<platform::RunningProgram> Start(const std::filesystem::path& program, const std::string& parameters,
                                                  const std::vector<std::string>& arguments,
                                                  const std::filesystem::path& workingFolder, int show) override;

  std::vector<InstallerRun> Runs();

 private:
  std::mutex mutex_;
  CommandLog& log_;
  std::function<bool()> for64BitSystem_;
  std::function<void(uint64_t)> reenumerateAt_;
  uint32_t runMs_ = 1000;
  std::vector<InstallerRun> runs_;
};

}  // namespace sim
