/*
 * Plays the driver installer without starting a host process. Provides claims a program by its
 * file name; Start then checks the file's bytes, records the run and returns an object built with
 * the tick at which the run ends. The mutex guards the run time and the list of runs, of which
 * Runs returns a copy.
 */
#include "sim/InstallerTool.h"

#include "platform/Clock.h"
#include "platform/ErrorCodes.h"
#include "platform/Files.h"
#include "platform/LastError.h"
#include "platform/Paths.h"
#include "sim/StandInImages.h"
#include "sim/TimedRun.h"

namespace sim {

namespace {

// The commands after which the tool has the system look for devices again.
constexpr const char* kReenumeratingCommands[] = {"restart", "rescan", "chgproperty"};

}  // namespace

InstallerTool::InstallerTool(CommandLog& log, std::function<bool()> for64BitSystem,
                             std::function<void(uint64_t)> reenumerateAt)
    : log_(log), for64BitSystem_(std::move(for64BitSystem)), reenumerateAt_(std::move(reenumerateAt)) {}

void InstallerTool::SetRunMs(uint32_t ms) {
  std::lock_guard lock(mutex_);
  // Applies to later starts; a run under way keeps the end tick that Start computed.
  runMs_ = ms;
}

bool InstallerTool::Provides(const std::filesystem::path& program) {
  // The folder does not matter here, and neither does the content, which Start checks.
  return platform::EqualsIgnoreCase(program.filename().string(), CarriedFileName(CarriedProgram::DriverInstaller));
}

std::unique_ptr<platform::RunningProgram> InstallerTool::Start(const std::filesystem::path& program,
                                                               const std::string& parameters,
                                                               const std::vector<std::string>& arguments,
                                                               const std::filesystem::path&, int show) {
  LogEntry entry;
  entry.layer = Layer::Program;
  entry.device = program.string();
  entry.text = parameters;
  // Logged before the image check, so a refused start appears in the log but not in Runs.
  log_.Add(entry);
  auto image = platform::ReadFileBytes(program.string());
  // The system's width is asked anew at each start, and an unreadable file is refused like one
  // with the wrong bytes.
  if (!image || *image != StandInImage(CarriedProgram::DriverInstaller, for64BitSystem_())) {
    platform::SetLastError(platform::ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  std::lock_guard lock(mutex_);
  uint64_t start = platform::GetTickCount64();
  runs_.push_back({program.string(), parameters, arguments, show, start, start + runMs_});
  bool reenumerates = false;
  for (const char* command : kReenumeratingCommands) {
    // Only the first argument counts as the command; "rescan" in a later place has no effect.
    reenumerates |= !arguments.empty() && platform::EqualsIgnoreCase(arguments.front(), command);
  }
  // Uses the tick at which the run ends: a start at 5000 with a run time of 1000 gives 6000 for
  // both. The callback runs with mutex_ held, so it must not call a method of this tool that
  // locks.
  if (reenumerates) reenumerateAt_(start + runMs_);
  return std::make_unique<TimedRun>(start + runMs_);
}

std::vector<InstallerRun> InstallerTool::Runs() {
  std::lock_guard lock(mutex_);
  return runs_;
}

}  // namespace sim
