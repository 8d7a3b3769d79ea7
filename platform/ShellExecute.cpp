#include "platform/ShellExecute.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/Clock.h"
#include "platform/ClockScheduler.h"
#include "platform/DeviceIo.h"
#include "platform/ErrorCodes.h"
#include "platform/Files.h"
#include "platform/LastError.h"
#include "platform/Paths.h"
#include "platform/Process.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kPollInterval{5};

// A host program started by posix_spawn. A wait polls, so that asking whether it has ended
// never waits behind another thread's wait.
class HostProgram : public RunningProgram {
 public:
  explicit HostProgram(Process process) : process_(std::move(process)) {}
  bool HasEnded() override {
    std::lock_guard lock(mutex_);
    return process_.Wait(0);
  }
  bool Wait(uint32_t timeoutMilliseconds) override {
    // The lock is taken inside HasEnded for each poll and released between polls, so a long wait
    // does not hold it.
    return clock_detail::PollOutside(timeoutMilliseconds, kPollInterval, [this] { return HasEnded(); });
  }

 private:
  std::mutex mutex_;
  Process process_;
};

// The programs started here that may still run, with their images.
struct RunningImage {
  fs::path image;
  std::shared_ptr<RunningProgram> program;
};
std::mutex runningMutex;
std::vector<RunningImage> runningImages;

// The path made absolute and normal; empty when it cannot be (an empty path, no current folder).
fs::path Comparable(const fs::path& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  // Normalizing works on the text alone: "/a/b/../c" becomes "/a/c", and symbolic links are not
  // followed.
  return error ? fs::path() : absolute.lexically_normal();
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> arguments;
  std::string current;
  // inArgument is kept apart from the text so that a pair of quotes with nothing between them
  // still yields an empty argument.
  bool inArgument = false, quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\\') {
      size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
      // Three backslashes and a quote give one backslash and a literal quote; two give one
      // backslash, and the quote opens or closes a group.
      if (i < line.size() && line[i] == '"') {
        current.append(backslashes / 2, '\\');
        if (backslashes % 2) {
          current += '"';
        } else {
          quoted = !quoted;
        }
      } else {
        current.append(backslashes, '\\');
        // The run ended one character too far, and the loop's own step would skip that character.
        --i;
      }
      inArgument = true;
    } else if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArgument) arguments.push_back(std::exchange(current, {}));
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  // The last argument has no blank after it to end it; a quote left open also ends here.
  if (inArgument) arguments.push_back(current);
  return arguments;
}

bool ShellExecuteEx(ShellExecuteInfo& info) {
  // Cleared first, so that a failed call does not leave the process of an earlier one.
  info.hProcess.reset();
  if (info.lpFile.empty()) return FailWith(ERROR_FILE_NOT_FOUND);
  std::string name = NormalizeSeparators(info.lpFile);
  // A leading slash or a colon in second place, as in "C:/x", marks a full path. Otherwise "bin/a"
  // with the folder "/opt" becomes "/opt/bin/a".
  bool relative = !name.starts_with("/") && !(name.size() > 1 && name[1] == ':');
  if (relative && !info.lpDirectory.empty()) name = NormalizeSeparators(info.lpDirectory + "/" + name);
  fs::path program = ResolvePath(name);
  std::shared_ptr<DeviceBackend> backend = InstalledDeviceBackend();
  ProgramBackend* programs = backend ? backend->Programs() : nullptr;
  if (!FileExists(program.string()) && !(programs && programs->IsSystemProgram(program))) {
    return FailWith(ERROR_FILE_NOT_FOUND);
  }

  std::error_code currentFolderError;
  // With the error code given, a missing current folder yields an empty path instead of an
  // exception.
  const fs::path workingFolder = info.lpDirectory.empty() ? fs::current_path(currentFolderError)
                                                          : ResolvePath(NormalizeSeparators(info.lpDirectory));
  std::vector<std::string> arguments = SplitCommandLine(info.lpParameters);
  std::shared_ptr<RunningProgram> started;
  if (programs && programs->Provides(program)) {
    started = programs->Start(program, info.lpParameters, arguments, workingFolder, info.nShow);
  } else if (auto process = Process::Start(program.string(), arguments, workingFolder.string())) {
    // Only these two errors of a failed host start are translated; others, and those of a backend
    // start, reach the caller unchanged.
    started = std::make_shared<HostProgram>(std::move(*process));
  } else if (GetLastError() == ERROR_GEN_FAILURE || GetLastError() == ERROR_ACCESS_DENIED) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
  }
  if (!started) return false;
  {
    std::lock_guard lock(runningMutex);
    // Recorded even when the caller does not keep the process, and before the move below, which
    // would leave a null pointer to record.
    runningImages.push_back({Comparable(program), started});
  }
  if (info.fMask & SEE_MASK_NOCLOSEPROCESS) info.hProcess = std::move(started);
  return true;
}

bool IsRunningProgramImage(const fs::path& hostPath) {
  fs::path wanted = Comparable(hostPath);
  // A path that could not be made absolute was recorded as empty too, and must not match another
  // such path.
  if (wanted.empty()) return false;
  std::lock_guard lock(runningMutex);
  // Ended programs are removed before the search, so that their files no longer count as in use.
  std::erase_if(runningImages, [](RunningImage& running) { return running.program->HasEnded(); });
  return std::any_of(runningImages.begin(), runningImages.end(),
                     [&wanted](const RunningImage& running) { return running.image == wanted; });
}

}  // namespace platform
