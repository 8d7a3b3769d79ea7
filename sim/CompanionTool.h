#pragma once
// The in-process stand-in of the companion utility ("Lathkits_5813.exe", the engineers' drive
// tool that the station starts for one port's drive): the simulated machine runs it in place of
// a host program whenever the station starts a file of that name. Like the real one, it reads its
// settings file "AP_Setting.cfg" from its working folder when it starts; it records each start
// with that file's text and runs for a set time of station milliseconds.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ShellExecute.h"
#include "sim/CommandLog.h"

namespace sim {

struct CompanionToolRun {
  std::string program;  // the host path started
  std::string parameters;
  std::vector<std::string> arguments;
  std::string workingFolder;            // a host path
  std::optional<std::string> settings;  // the settings file's text at the start; none when missing
  uint64_t startTick = 0, endTick = 0;
};

class CompanionTool : public platform::ProgramBackend {
 public:
  explicit CompanionTool(CommandLog& log);

  // How long each run takes, in station milliseconds.
  void SetRunMs(uint32_t ms);

  bool Provides(const std::filesystem::path& program) override;
  std::unique_ptr<platform::RunningProgram> Start(const std::filesystem::path& program, const std::string& parameters,
                                                  const std::vector<std::string>& arguments,
                                                  const std::filesystem::path& workingFolder, int show) override;

  std::vector<CompanionToolRun> Runs();

 private:
  std::mutex mutex_;
  CommandLog& log_;
  uint32_t runMs_ = 1000;
  std::vector<CompanionToolRun> runs_;
};

}  // namespace sim
