#include "device/FirmwareFiles.h"

#include <span>
#include <string>

#include "device/CommonServices.h"
#include "device/MessageFunctions.h"
#include "device/FlashType.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/LastError.h"

namespace {

constexpr std::string_view kFirmwareFolder = "Firmware/";
constexpr std::string_view kLinuxToolFolder = "File For Linux Tool/";

// Copies over the destination, which a read-only copy of an earlier run does not block; the
// copy is left writable, whatever the source's attribute. A failure shows the copy message.
bool CopyImage(const std::string& source, const std::string& destination) {
  if (platform::IsReadOnly(destination)) platform::SetReadOnly(destination, false);
  if (platform::CopyFile(source, destination)) {
    platform::SetReadOnly(destination, false);
    return true;
  }
  const uint32_t error = platform::GetLastError();
  ShowErrorMessage(platform::Format("Can't copy file from %s to %s, s32ErrorCode = %d\r\n", source.c_str(),
                                          destination.c_str(), static_cast<int>(error)));
  return false;
}

// The source of a single image: empty when the code has no folder for it, so the copy fails.
std::string ImageSource(std::string_view folder, std::string_view name) {
  return folder.empty() ? std::string() : GetExeFolder() + std::string(folder) + std::string(name);
}

std::string FirmwareDestination(std::string_view name) { return GetExeFolder() + std::string(kFirmwareFolder) + std::string(name); }

}  // namespace

bool CopyIspFirmwareFiles(int code, int rdtSet) {
  const std::string_view folder = FlashTypeFolder(code);
  if (folder.empty()) return true;
  const std::span<const std::string_view> names =
      rdtSet == 1 ? std::span<const std::string_view>(kRdtIspImageNames) : std::span<const std::string_view>(kIspImageNames);
  for (std::string_view name : names) {
    const std::string source = ImageSource(folder, name);
    if (!platform::FileExists(source)) continue;
    if (!CopyImage(source, FirmwareDestination(name))) return false;
    if (!CopyImage(source, GetExeFolder() + std::string(kLinuxToolFolder) + std::string(name))) return false;
  }
  return true;
}

bool CopyLightSwitchBin(int code) {
  const std::string_view folder = code == kSlcModeFlashType ? std::string_view() : FlashTypeFolder(code);
  return CopyImage(ImageSource(folder, kLightSwitchImageName), FirmwareDestination(kLightSwitchImageName));
}

bool CopyRxBistImage(int code, int mpispImage) {
  const std::string_view name = mpispImage != 0 ? kRxMpIspImageName : kRxBistImageName;
  const std::string_view folder = HasRxImages(code) ? FlashTypeFolder(code) : std::string_view();
  return CopyImage(ImageSource(folder, name), FirmwareDestination(name));
}
