#pragma once
// The in-process stand-in of the operating system's disk-formatting tool ("diskpart.exe" in the
// system folder's "Windows/System32"): the simulated machine runs it whenever the station starts
// that program, with no file of it on the host. Started as "/s <script>", it reads the script
// and applies it to the machine's disks line by line, as the tool does: "select disk <n>",
// "clean" (the disk's volumes go), "convert mbr", "create partition primary",
// "format quick fs=<fat32|ntfs|exfat> [label=<text>]" and "assign letter=<c-z>" (the new volume
// appears with that letter). A line it does not know, a disk that is not there, a command out of
// order or a letter in use ends the script there, with the changes made so far. Each run is
// recorded with its script and outcome, and lasts a set time of station milliseconds.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ShellExecute.h"
#include "sim/CommandLog.h"

namespace sim {

// What the tool changes on the machine.
class FormattableDisks {
 public:
  virtual ~FormattableDisks() = default;
  virtual bool DiskExists(uint32_t disk) = 0;
  // Every volume of the disk removed.
  virtual void RemoveVolumes(uint32_t disk) = 0;
  // A volume on the disk; false when the letter is taken.
  virtual bool AddVolume(uint32_t disk, char letter, const std::string& fileSystem, const std::string& label) = 0;
};

struct DiskFormattingRun {
  std::string parameters;
  std::string script;      // the script's text as read; empty when it could not be read
  bool completed = false;  // every line was applied
  std::string error;       // the line that ended it, and why
  uint64_t startTick = 0, endTick = 0;
};

class DiskFormattingTool : public platform::ProgramBackend {
 public:
  DiskFormattingTool(CommandLog& log, FormattableDisks& disks);

  // How long each run takes, in station milliseconds.
  void SetRunMs(uint32_t ms);

  bool Provides(const std::filesystem::path& program) override;
  bool IsSystemProgram(const std::filesystem::path& program) override;
  std::unique_ptr<platform::RunningProgram> Start(const std::filesystem::path& program, const std::string& parameters,
                                                  const std::vector<std::string>& arguments,
                                                  const std::filesystem::path& workingFolder, int show) override;

  std::vector<DiskFormattingRun> Runs();

 private:
  // Applies the script; the empty text when it ran whole, else the reason it stopped.
  std::string Apply(const std::string& script);

  std::mutex mutex_;
  CommandLog& log_;
  FormattableDisks& disks_;
  uint32_t runMs_ = 2000;
  std::vector<DiskFormattingRun> runs_;
};

}  // namespace sim
