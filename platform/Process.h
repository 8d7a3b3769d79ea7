#pragma once
// Starting a program with arguments, without a shell in between, and waiting for it.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Process {
 public:
  // Starts the program at `path` (a station file name) with the given arguments, in the
  // working folder given (a station folder name; empty: this process's current folder); nullopt
  // with the last error set when it cannot be started.
  static std::optional<Process> Start(const std::string& path, const std::vector<std::string>& arguments,
                                      const std::string& workingFolder = {});

  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  ~Process();

  // True when the program has ended within the time-out (station milliseconds).
  bool Wait(uint32_t timeoutMilliseconds);
  // The exit code of an ended program; -1 when it was ended by a signal.
  int ExitCode() const { return exitCode_; }
  void Kill();

 private:
  explicit Process(pid_t pid) : pid_(pid) {}
  bool Reap(bool block);

  pid_t pid_ = -1;
  bool ended_ = false;
  int exitCode_ = -1;
};

// Starts the program and waits for its end; the exit code, or nullopt when it did not start.
std::optional<int> RunProcessAndWait(const std::string& path, const std::vector<std::string>& arguments);

}  // namespace platform
