/*
 * Turns file names with backslashes, drive letters and arbitrary case into paths on the host, and
 * supplies the program and system folders. ResolvePath normalises separators, puts the system
 * folder in place of a drive root, then looks up the components one by one, ignoring case where
 * the exact spelling is missing. The folder overrides are guarded by folderMutex, and folders are
 * returned with a trailing slash so that names can be appended directly.
 */
#include "platform/Paths.h"

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::mutex folderMutex;
std::string programFolderOverride;
std::string systemFolderOverride;

// An empty folder would become "/", the root, so the setters handle empty, which removes the
// override, before calling this.
std::string WithTrailingSlash(std::string folder) {
  folder = NormalizeSeparators(folder);
  if (folder.empty() || folder.back() != '/') folder.push_back('/');
  return folder;
}

// Expects normalised separators: "C:" and "C:/x" are drive-rooted, "C:x" is not.
bool IsDriveRooted(std::string_view name) {
  return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
         (name.size() == 2 || name[2] == '/');
}

// The entry of a folder whose name equals the component without regard to case.
bool FindEntryIgnoringCase(const fs::path& folder, std::string_view component, fs::path& found) {
  std::error_code error;
  // With the error code passed in, a missing or unreadable folder ends the loop instead of
  // throwing, and counts as not found. If several entries differ only in case, the first in
  // directory order wins.
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error), end; !error && it != end;
       it.increment(error)) {
    std::string name = it->path().filename().string();
    if (EqualsIgnoreCase(name, component)) {
      found = folder / name;
      return true;
    }
  }
  return false;
}

}  // namespace

ProgramFolderNotFound::ProgramFolderNotFound(const std::string& reason)
    : std::runtime_error("The program's own folder cannot be found: " + reason) {}

std::string ExecutableFolder(const std::string& link) {
  std::error_code error;
  fs::path exe = fs::read_symlink(link, error);
  if (error) throw ProgramFolderNotFound(link + ": " + error.message());
  return WithTrailingSlash(exe.parent_path().string());
}

std::string ProgramFolder() {
  std::lock_guard lock(folderMutex);
  if (!programFolderOverride.empty()) return programFolderOverride;
  // Found once, on the first call without an override; if ExecutableFolder throws, the next such
  // call tries again.
  static const std::string executableFolder = ExecutableFolder();
  return executableFolder;
}

void SetProgramFolder(std::string folder) {
  std::lock_guard lock(folderMutex);
  programFolderOverride = folder.empty() ? std::string() : WithTrailingSlash(std::move(folder));
}

std::string SystemFolder() {
  {
    // The lock must end with this block: ProgramFolder takes folderMutex itself, and a std::mutex
    // cannot be locked twice by one thread.
    std::lock_guard lock(folderMutex);
    if (!systemFolderOverride.empty()) return systemFolderOverride;
  }
  if (const char* setting = std::getenv("STATION_SYSTEM_FOLDER"); setting && *setting)
    return WithTrailingSlash(setting);
  return ProgramFolder();
}

void SetSystemFolder(std::string folder) {
  std::lock_guard lock(folderMutex);
  systemFolderOverride = folder.empty() ? std::string() : WithTrailingSlash(std::move(folder));
}

std::string NormalizeSeparators(std::string_view name) {
  std::string result;
  result.reserve(name.size());
  for (char c : name) {
    if (c == '\\') c = '/';
    // Runs collapse to one slash, also at the start: "\\host\a" becomes "/host/a".
    if (c == '/' && !result.empty() && result.back() == '/') continue;
    result.push_back(c);
  }
  return result;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  // Iterative wildcard match with backtracking to the last "*".
  size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
  auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      // Lets the last "*" take one more character and retries behind it. For "aab" against "*ab",
      // the first "a" matches, the second fails against "b", so matching resumes at the second "a"
      // and succeeds.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

fs::path ResolvePath(std::string_view name) {
  std::string text = NormalizeSeparators(name);
  // Drops "C:/" because SystemFolder ends in a slash: "C:\Data\a.ini" becomes the system folder
  // followed by "Data/a.ini". The min covers a bare "C:", where substr(3) would throw.
  if (IsDriveRooted(text)) text = SystemFolder() + text.substr(std::min<size_t>(3, text.size()));
  fs::path path(text);
  std::error_code error;
  // symlink_status examines the link itself, so a link with a missing target still counts as
  // existing.
  if (path.empty() || fs::exists(fs::symlink_status(path, error))) return path;

  // Walk the components; keep each one that exists as written, else look for it in another case.
  fs::path resolved = path.root_path();
  fs::path relative = path.relative_path();
  auto it = relative.begin();
  for (; it != relative.end(); ++it) {
    const std::string component = it->string();
    if (component.empty() || component == "." || component == "..") {
      resolved /= *it;
      continue;
    }
    fs::path candidate = resolved / *it;
    if (fs::exists(fs::symlink_status(candidate, error))) {
      resolved = candidate;
      continue;
    }
    fs::path found;
    // The first component without a match ends the search; it and the rest are appended below as
    // written, so a file yet to be created still gets the real spelling of its existing folders.
    if (!FindEntryIgnoringCase(resolved, component, found)) break;
    resolved = found;
  }
  for (; it != relative.end(); ++it) resolved /= *it;
  return resolved;
}

}  // namespace platform
