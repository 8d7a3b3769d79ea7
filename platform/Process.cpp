/*
 * Runs host programs as child processes through posix_spawn and collects their exit status. Start
 * turns a station file name into an absolute host path and returns a Process that holds the
 * child's pid. Wait then polls Reap on the station clock until the child has ended, while Kill
 * ends it by force; both learn the exit code through Reap.
 */
#include "platform/Process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/Clock.h"
#include "platform/ClockScheduler.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/Paths.h"

extern char** environ;

namespace platform {

namespace {
// How often a wait looks whether the process has ended.
constexpr std::chrono::milliseconds kPollInterval{5};
}  // namespace

std::optional<Process> Process::Start(const std::string& path, const std::vector<std::string>& arguments,
                                      const std::string& workingFolder) {
  // Absolute, since the child looks the program up after it changed its folder.
  std::error_code absoluteError;
  std::string program = std::filesystem::absolute(ResolvePath(path), absoluteError).string();
  if (absoluteError) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  std::vector<std::string> argvText;
  argvText.push_back(program);
  argvText.insert(argvText.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into argvText, so that vector must not change from here until the spawn
  // call is done.
  for (auto& text : argvText) argv.push_back(text.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  const std::string folder = workingFolder.empty() ? std::string() : ResolvePath(workingFolder).string();
  if (!folder.empty()) ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  // posix_spawn returns its error number instead of setting errno, so the code below converts this
  // value.
  int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    SetLastError(ErrorCodeFromErrno(error));
    return std::nullopt;
  }
  return Process(pid);
}

// The source gives up the pid, so its destructor leaves the child alone.
Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), ended_(other.ended_), exitCode_(other.exitCode_) {}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    pid_ = std::exchange(other.pid_, -1);
    ended_ = other.ended_;
    exitCode_ = other.exitCode_;
  }
  return *this;
}

Process::~Process() {
  // A program that has ended is reaped; one that still runs is left running.
  if (pid_ > 0 && !ended_) Reap(false);
}

bool Process::Reap(bool block) {
  int status = 0;
  pid_t result;
  do {
    // With WNOHANG a child that still runs gives 0, which the caller sees as false.
    result = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result != pid_) return false;
  // Once reaped, the pid may go to another process; ended_ keeps Wait, Kill and the destructor
  // from using it again.
  ended_ = true;
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

bool Process::Wait(uint32_t timeoutMilliseconds) {
  if (ended_ || pid_ <= 0) return true;
  return clock_detail::PollOutside(timeoutMilliseconds, kPollInterval, [this] { return Reap(false); });
}

void Process::Kill() {
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    // Blocks until the killed child is reaped, so it does not stay behind as a zombie.
    Reap(true);
  }
}

std::optional<int> RunProcessAndWait(const std::string& path, const std::vector<std::string>& arguments) {
  auto process = Process::Start(path, arguments);
  if (!process) return std::nullopt;
  process->Wait(INFINITE);
  return process->ExitCode();
}

}  // namespace platform
