#pragma once
// Station file names on the host. The station writes relative names with "/" below its
// program folder; every file function of the platform also accepts "\", doubled separators
// and names in another case than on disk, and turns drive-rooted names ("C:\x.set") into
// names below the system folder.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// Raised when the executable's own path cannot be read: the station has no folder to work in.
class ProgramFolderNotFound : public std::runtime_error {
 public:
  explicit ProgramFolderNotFound(const std::string& reason);
};

// The folder of the executable that the link names, with a trailing "/"; ProgramFolderNotFound
// when the link cannot be read.
std::string ExecutableFolder(const std::string& link = "/proc/self/exe");

// The folder of the running executable, with a trailing "/" (ProgramFolderNotFound when it
// cannot be found). Tests may point it elsewhere.
std::string ProgramFolder();
void SetProgramFolder(std::string folder);

// The folder that stands for the root of the workstation's system drive. It is the setting
// STATION_SYSTEM_FOLDER of the environment, else the program folder; tests may set it.
std::string SystemFolder();
void SetSystemFolder(std::string folder);

// The host path of a station file name: separators unified and folded, a drive root mapped
// into the system folder, each missing component matched without regard to case.
std::filesystem::path ResolvePath(std::string_view name);

// The name's separators unified to "/" and runs of them folded; nothing else changes.
std::string NormalizeSeparators(std::string_view name);

// Case-insensitive comparison of 8-bit names, as the station's file system does it.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// True when a name matches a wildcard pattern ("*.ini", "Port?.txt") without regard to case.
bool MatchesPattern(std::string_view name, std::string_view pattern);

}  // namespace platform
