#include "devinfo/IDTablePageReads.h"

#include <vector>

#include "device/PortMap.h"
#include "device/VendorCommandBuilders.h"

namespace {

constexpr uint32_t kNamespaceId = 1;
constexpr uint32_t kAllNamespaces = 0xFFFFFFFF;
constexpr uint8_t kSmartLogId = 0x02;
constexpr uint8_t kVendorLogId = 0xC6;

}  // namespace

bool ReadIdentifyControllerPage(QV5813RN& drive, std::span<uint8_t, kIdentifyDataBytes> data) {
  return drive.ReadIdentify(data.data(), 0, true);
}

bool ReadIdentifyNamespacePage(QV5813RN& drive, std::span<uint8_t, kIdentifyNamespaceBytes> data) {
  return drive.ReadIdentify(data.data(), kNamespaceId, false);
}

bool ReadSmartPage(QV5813RN& drive, std::span<uint8_t, kSmartLogBytes> page) {
  return drive.ReadLogPage(page.data(), kSmartLogId, page.size(), kAllNamespaces) == 0;
}

bool ReadVendorLogC6Page(QV5813RN& drive, std::span<uint8_t, kVendorLogC6Bytes> page) {
  return drive.ReadLogPage(page.data(), kVendorLogId, page.size(), kAllNamespaces) == 0;
}

std::optional<PageReadFailure> CheckIspMode(QV5813RN& drive) {
  std::vector<uint8_t> flashId(kFlashIdBlockLength);
  if (drive.ReadFlashId(flashId.data(), kFlashIdBlockLength, 0) != 0) {
    return PageReadFailure{"Command Error", "Read Flash ID command fail!"};
  }
  if (flashId[kFlashIdRunModeOffset] != kRunModeIsp) return PageReadFailure{"FW Mode Error", "It's not ISP mode!"};
  return std::nullopt;
}
