#pragma once
// Starting a program as the system's shell does it: a file with a parameter line, in a working
// folder, in a window or hidden, optionally keeping the process to wait for it. The installed device backend may run a
// stand-in of its own in place of a host program (ProgramBackend); any other file is started as
// a host program, its parameter line split into arguments as the system splits a command line,
// without a shell in between. While a started program runs, its file is in use: it can be
// neither deleted nor written (Files.h), as the system keeps a running program's image.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr uint32_t SEE_MASK_NOCLOSEPROCESS = 0x00000040;
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;

// A started program.
class RunningProgram {
 public:
  virtual ~RunningProgram() = default;
  virtual bool HasEnded() = 0;
  // True when the program has ended within the time-out (station milliseconds; INFINITE waits
  // as long as it runs).
  virtual bool Wait(uint32_t timeoutMilliseconds) = 0;
};

// The stand-ins of outside programs that a backend runs itself.
class ProgramBackend {
 public:
  virtual ~ProgramBackend() = default;
  // Whether the backend runs the program with that file (a host path) in place of the host.
  virtual bool Provides(const std::filesystem::path& program) = 0;
  // Whether the program is one of the operating system's own that the backend runs without a
  // file of it on the host (the system folder holds none).
  virtual bool IsSystemProgram(const std::filesystem::path&) { return false; }
  // Starts it with the parameter line and the arguments split from it, in the working folder (a
  // host path); null with the last error set when it cannot be started.
  virtual std::unique_ptr<RunningProgram> Start(const std::filesystem::path& program, const std::string& parameters,
                                                const std::vector<std::string>& arguments,
                                                const std::filesystem::path& workingFolder, int show) = 0;
};

// SHELLEXECUTEINFO, with the fields the station fills.
struct ShellExecuteInfo {
  uint32_t fMask = 0;
  std::string lpFile;        // a station file name
  std::string lpParameters;  // the parameter line
  std::string lpDirectory;   // the program's working folder, where a relative file name is also
                             // looked up; empty: the current folder
  int nShow = SW_SHOWNORMAL;
  std::shared_ptr<RunningProgram> hProcess;  // out, with SEE_MASK_NOCLOSEPROCESS
};

// Starts the program; false with the last error set (ERROR_FILE_NOT_FOUND for a missing file
// that is no system program of the backend, ERROR_BAD_EXE_FORMAT for a file that is no program).
bool ShellExecuteEx(ShellExecuteInfo& info);

// A parameter line split as the system splits a command line: blanks separate arguments,
// double quotes group them, a backslash escapes a quote (2n backslashes before a quote stand for
// n, 2n + 1 for n and a literal quote).
std::vector<std::string> SplitCommandLine(std::string_view line);

// Whether the host file is the image of a program started here that still runs.
bool IsRunningProgramImage(const std::filesystem::path& hostPath);

}  // namespace platform
