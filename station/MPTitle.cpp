/*
 * Builds the window title from the caption, the options and the pretest library's version, and
 * hands back the version texts with it. BuildMPTitle settles the special cases and leaves the
 * layout of an ordinary title to TitleWithVersion, where the first matching option decides the
 * suffix. Nothing outside the returned record is changed.
 */
#include "station/MPTitle.h"

#include "platform/Format.h"

namespace {
constexpr size_t kReleaseTagPosition = 16, kReleaseTagLength = 6, kVersionTextLength = 15;
constexpr std::string_view kClearSmartToolTitle = "QV5813RN Clear Smart Tool V1.0";
constexpr std::string_view kFixedTitle = "QV5813RN RUReze";
constexpr std::string_view kMarloPrefix = "MARLO_";

// The firmware folder's own part, after the program folder; "/" separators.
bool FirmwareFamilyIs(std::string_view firmwareFolder, std::string_view appDir, std::string_view family) {
  // The program folder is cut off first, so a family name in its own path cannot match: with
  // appDir "C:/MP/", "C:/MP/Firmware/TSB1" is searched as "Firmware/TSB1".
  std::string_view own = firmwareFolder.substr(0, appDir.size()) == appDir ? firmwareFolder.substr(appDir.size())
                                                                           : firmwareFolder;
  return own.find(family) != std::string_view::npos;
}

std::string TitleWithVersion(const std::string& caption, const __SYSTEM_INI& options, const std::string& version,
                             std::string_view firmwareFolder, std::string_view appDir) {
  const char* shown = caption.c_str();
  if (options.Fw2Firmware && !options.ChannelFW2) {
    return platform::Format("%s_Marlo     DLL(%s)", shown, version.c_str());
  }
  if (options.Fw2Firmware) {
    // Only a leading MARLO_ is replaced, so MARLO_12 becomes FW2_12 and other versions stay as
    // they are.
    std::string fw2 = version.rfind(kMarloPrefix, 0) == 0 ? "FW2_" + version.substr(kMarloPrefix.size()) : version;
    return platform::Format("%s_FW2       DLL(%s)", shown, fw2.c_str());
  }
  if (options.Halvard && options.Brevik) return platform::Format("%s_Brevik      DLL(%s)", shown, version.c_str());
  if (options.Halvard) {
    return platform::Format(options.Halvard2 ? "%s_Halvard2    DLL(%s)" : "%s_Halvard     DLL(%s)", shown,
                            version.c_str());
  }
  if (FirmwareFamilyIs(firmwareFolder, appDir, "Firmware/TSB") ||
      FirmwareFamilyIs(firmwareFolder, appDir, "Firmware/RX")) {
    return platform::Format("%s FW1  DLL(%s)", shown, version.c_str());
  }
  return platform::Format("%s  DLL(%s)", shown, version.c_str());
}
}  // namespace

MPTitle BuildMPTitle(std::string_view caption, const __SYSTEM_INI& options, std::optional<std::string> libraryVersion,
                     std::string_view firmwareFolder, std::string_view appDir) {
  MPTitle result;
  std::string captionText(caption);
  // Checked because substr throws when it starts past the end; a caption of 18 characters yields
  // its last 2.
  if (captionText.size() > kReleaseTagPosition) {
    result.toolVersion = captionText.substr(kReleaseTagPosition, kReleaseTagLength);
  }
  if (options.ENABLECLEARSMARTTOOL) {
    result.title = kClearSmartToolTitle;
    return result;
  }
  result.title = captionText;
  result.versionMenuShown = true;
  if (libraryVersion) {
    result.pretestVersion = libraryVersion->substr(0, kVersionTextLength);
    result.title = TitleWithVersion(captionText, options, *result.pretestVersion, firmwareFolder, appDir);
  }
  // Set last, so it replaces the title but keeps the version texts found above.
  if (options.FixedMPTitle) result.title = kFixedTitle;
  return result;
}
