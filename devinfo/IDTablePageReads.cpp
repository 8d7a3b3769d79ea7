/*
 * Wraps the drive's read commands so that the page reads report plain true or false, and supplies
 * the firmware-mode check that comes before an erase-count read.
 */
#include "devinfo/IDTablePageReads.h"

#include "device/AdminCommandBuilders.h"
#include "device/FlashIdBlock.h"

namespace {

constexpr uint32_t kNamespaceId = 1;

}  // namespace

bool ReadIdentifyControllerPage(QV5813RN& drive, std::span<uint8_t, sizeof(IdentifyController)> data) {
  // ReadIdentify itself returns true for success, while the log-page reads below return 0 and have
  // to be compared.
  return drive.ReadIdentify(data.data(), 0, true);
}

bool ReadIdentifyNamespacePage(QV5813RN& drive, std::span<uint8_t, sizeof(IdentifyNamespace)> data) {
  return drive.ReadIdentify(data.data(), kNamespaceId, false);
}

bool ReadSmartPage(QV5813RN& drive, std::span<uint8_t, sizeof(SmartHealthLog)> page) {
  return drive.ReadLogPage(page.data(), kSmartHealthLogId, page.size(), kAllNamespaces) == 0;
}

bool ReadVendorLogC6Page(QV5813RN& drive, std::span<uint8_t, sizeof(VendorLogC6)> page) {
  return drive.ReadLogPage(page.data(), kVendorLogC6Id, page.size(), kAllNamespaces) == 0;
}

std::optional<PageReadFailure> CheckIspMode(QV5813RN& drive) {
  FlashIdBlock flashId{};
  if (drive.ReadFlashId(&flashId, sizeof flashId, 0) != 0) {
    return PageReadFailure{"Command Error", "Read Flash ID command fail!"};
  }
  // Any mode other than ISP is refused, ROM mode included; an empty result means the read may go
  // on.
  if (flashId.runMode != kRunModeIsp) return PageReadFailure{"FW Mode Error", "It's not ISP mode!"};
  return std::nullopt;
}
