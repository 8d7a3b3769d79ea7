#pragma once
// The main window's title, worked out from the station options and the pretest library's
// version; MainTitle.cpp puts it on the window.

#include <optional>
#include <string>
#include <string_view>

#include "config/SystemIni.h"

struct MPTitle {
  std::string title;
  // The release tag of the caption (its six characters from the 17th on), and whether
  // MI_Version shows it (not in the clear-SMART tool).
  std::string toolVersion;
  bool versionMenuShown = false;
  // The library's version text (at most 15 characters), when it was asked for and given.
  std::optional<std::string> pretestVersion;
};

// `caption` is the window's caption ("QV5813RN RUReze" and the release tag); `libraryVersion`
// what the pretest library's version entry gave (nullopt when it failed); `firmwareFolder`
// below `appDir`, as System.ini chose it.
MPTitle BuildMPTitle(std::string_view caption, const __SYSTEM_INI& options, std::optional<std::string> libraryVersion,
                     std::string_view firmwareFolder, std::string_view appDir);
