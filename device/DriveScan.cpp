/*
 * Binds the drives of a scan to the station's controller objects, and finds a single bridge drive
 * again by its USB place. The station scan fills the objects from index 0 without gaps. The bridge
 * look-up works on a device list and controller object of its own, leaving the station's
 * untouched, and FindBridgeDiskNumber is built on UseBridgeDrive.
 */
#include "device/DriveScan.h"

#include <algorithm>
#include <memory>
#include <vector>

AspiLib AspiDeviceList;
QV5813RN ControllerObjects[kControllerObjectCount];
uint8_t UsbBridgeMode = 0;

namespace {
constexpr uint32_t kInboxScanFlags = SCAN_INBOX_NVME;
constexpr uint32_t kInboxScanTimeoutSeconds = 15;
constexpr uint32_t kStationScanFlags = SCAN_USB_NVME_BRIDGE | SCAN_MINIPORT_NVME;
constexpr uint32_t kStationScanTimeoutSeconds = 10;
// Only the bridge's drives are looked at, so that no other port's drive is probed (or its
// driver resumed) while its worker runs.
constexpr uint32_t kBridgeLookupScanFlags = SCAN_USB_NVME_BRIDGE;
}  // namespace

int ScanNvmeDevices(bool useInboxDriver) {
  return ScanNvmeDevices(AspiDeviceList, ControllerObjects, useInboxDriver, UsbBridgeMode);
}

int ScanNvmeDevices(AspiLib& list, std::span<QV5813RN, kControllerObjectCount> controllers, bool useInboxDriver,
                    uint8_t& usbBridgeMode) {
  // Detached before the list is reset, so that no object stays bound to a device of the old scan.
  for (QV5813RN& controller : controllers) controller.Detach();
  list.ResetAll();
  if (useInboxDriver) {
    list.Scan(kInboxScanFlags, kInboxScanTimeoutSeconds);
  } else {
    list.Scan(kStationScanFlags, kStationScanTimeoutSeconds);
  }
  int bound = 0;
  std::vector<uint32_t> boundIds;
  for (uint32_t d = 0; d < list.Count() && bound < kControllerObjectCount; ++d) {
    QV5813RN& controller = controllers[bound];
    if (!controller.Detect(list.Device(d))) continue;
    if (controller.GetDeviceFlags() & DEVICE_USB_NVME_BRIDGE) usbBridgeMode = 1;
    uint32_t id = controller.GetControllerId();
    // A repeated id leaves `bound` as it is, so the same object is offered the next device: ids 7,
    // 7, 9 fill objects 0 and 1 and return 2.
    if (std::find(boundIds.begin(), boundIds.end(), id) != boundIds.end()) {
      // A second path to a drive already bound.
      controller.Detach();
      continue;
    }
    boundIds.push_back(id);
    controller.SetTimeout(kBoundDriveTimeoutSeconds);
    ++bound;
  }
  return bound;
}

std::optional<uint32_t> FindBridgeDiskNumber(uint32_t bridgeInfoWord, const std::function<bool(QV5813RN&)>& accept) {
  std::optional<uint32_t> disk;
  // The number is read inside the callback, since the look-up's list is gone once UseBridgeDrive
  // returns.
  UseBridgeDrive(bridgeInfoWord, accept, [&disk](QV5813RN& found) { disk = found.BoundDevice()->GetDiskNumber(); });
  return disk;
}

bool UseBridgeDrive(uint32_t bridgeInfoWord, const std::function<bool(QV5813RN&)>& accept,
                    const std::function<void(QV5813RN&)>& use) {
  auto list = std::make_unique<AspiLib>();
  list->Scan(kBridgeLookupScanFlags, kStationScanTimeoutSeconds);
  for (uint32_t d = 0; d < list->Count(); ++d) {
    StorageDevice& device = *list->Device(d);
    // A drive with a volume is listed by its letter, which names its disk as well.
    if ((device.GetFlags() & DEVICE_USB_NVME_BRIDGE) == 0 || !device.IsDisk()) continue;
    if (UsbPlaceWord(device.GetUsbInfo()) != (bridgeInfoWord & kUsbPlaceWordMask)) continue;
    QV5813RN found;
    if (found.Detect(&device) && accept(found)) {
      // Runs while both `list` and `found` exist; `use` must not keep the reference. The first
      // accepted drive ends the search.
      use(found);
      return true;
    }
  }
  return false;
}
