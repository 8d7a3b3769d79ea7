/*
 * Simulates starts of the companion program: Start logs the request, captures the settings file,
 * records the run and returns a TimedRun that is given the run's end tick. The mutex guards the
 * run time and the list of runs.
 */
#include "sim/CompanionTool.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "sim/TimedRun.h"

namespace sim {

namespace {

constexpr const char* kCompanionProgram = "Lathkits_5813.exe";
constexpr const char* kSettingsName = "AP_Setting.cfg";

}  // namespace

CompanionTool::CompanionTool(CommandLog& log) : log_(log) {}

void CompanionTool::SetRunMs(uint32_t ms) {
  std::lock_guard lock(mutex_);
  runMs_ = ms;
}

bool CompanionTool::Provides(const std::filesystem::path& program) {
  // Compares the file name alone, ignoring case, so the program's folder does not matter.
  return platform::EqualsIgnoreCase(program.filename().string(), kCompanionProgram);
}

std::unique_ptr<platform::RunningProgram> CompanionTool::Start(const std::filesystem::path& program,
                                                               const std::string& parameters,
                                                               const std::vector<std::string>& arguments,
                                                               const std::filesystem::path& workingFolder, int) {
  LogEntry entry;
  entry.layer = Layer::Program;
  entry.device = program.string();
  entry.text = parameters;
  log_.Add(entry);
  CompanionToolRun run{program.string(), parameters, arguments, workingFolder.string(), std::nullopt, 0, 0};
  // An unreadable file leaves settings empty, which differs from a file with no text.
  if (auto settings = platform::ReadFileBytes((workingFolder / kSettingsName).string())) {
    run.settings = std::string(settings->begin(), settings->end());
  }
  // Locked after the file is read, so slow disk access does not hold up Runs or SetRunMs. A later
  // SetRunMs leaves this run's end unchanged.
  std::lock_guard lock(mutex_);
  run.startTick = platform::GetTickCount64();
  run.endTick = run.startTick + runMs_;
  runs_.push_back(run);
  return std::make_unique<TimedRun>(run.endTick);
}

std::vector<CompanionToolRun> CompanionTool::Runs() {
  std::lock_guard lock(mutex_);
  return runs_;
}

}  // namespace sim
